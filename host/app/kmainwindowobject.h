// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// The main window as the module sees it (IKMainWindow, the application's active main window).
// A reference-counted object of its own that only points at the widget, so the module may keep
// a reference past the window's life: Widget() is null once the window is gone.

#include "ikapplication.h"
#include "ikpdfview.h"
#include "kcomptr.h"

#include <QAtomicInt>
#include <QPointer>
#include <QVector>
#include <QWidget>

class KMainWindowObject final : public IKMainWindow
{
public:
    // Created with one reference, held by the returned pointer.
    static KComPtr<KMainWindowObject> create(QWidget* window);

    HRESULT QueryInterface(const KIID& iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    QWidget* Widget() override { return m_window; }
    // Recorded only; the reference host has nothing to do on these notifications yet.
    HRESULT PostNotify(const tqoPdfMainWindowNotify& notify) override;

    // The codes posted so far, oldest first.
    QVector<int> postedNotifications() const { return m_notifications; }

private:
    explicit KMainWindowObject(QWidget* window) : m_window(window) {}
    ~KMainWindowObject() = default;

    QAtomicInt m_refs{1};
    QPointer<QWidget> m_window;
    QVector<int> m_notifications;
};
