// SPDX-License-Identifier: MIT
#pragma once

// The module's entry object. The host obtains it from GetAppEntryObject, calls trigger by name
// for every page command and deletes it when done. While at least one entry object lives, the
// module's translation is installed.

#include "kappcontext.h"

#include <QObject>

class KPdfOperaterAccessor;

class pdfPageObject : public QObject
{
    Q_OBJECT
public:
    pdfPageObject();
    ~pdfPageObject() override;

    // The host calls this by name. `app` is not used and may be null.
    Q_INVOKABLE void trigger(KAppObj app, KAppContext context);

    KPdfOperaterAccessor* accessor() const { return m_accessor; }
    void setAccessor(KPdfOperaterAccessor* accessor) { m_accessor = accessor; }

    // Entry objects alive in this module.
    static quint32 liveCount();

private:
    KPdfOperaterAccessor* m_accessor = nullptr; // owned (and a Qt child)
};

extern "C" __attribute__((visibility("default"))) QObject* GetAppEntryObject();
