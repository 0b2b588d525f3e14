// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// The signals of a KPdfHostView (a COM object, so not a QObject itself). Lives on the thread that
// created the view, normally the GUI thread.

#include "pdf_global.h"

#include <QObject>

class HOST_PDF_EXPORT KPdfViewNotifier final : public QObject
{
    Q_OBJECT
public:
    explicit KPdfViewNotifier(QObject* parent = nullptr);

signals:
    // The module asked the view to redraw (2 after a deletion).
    void refreshRequested(int how);
    // A notification was posted to the view.
    void notificationPosted(int code);
    void currentPageChanged(int page);
};
