// SPDX-License-Identifier: MIT
#pragma once

// Drives the user interface the way a user would, for tests and tours: finds widgets by their
// "qtspyName" property (or, failing that, their object name), types, selects, clicks and reads.
//
// Every wait has a time-out (defaultTimeout() when none is given). A wait that fails records
// lastError() and, unless setCloseModalsOnFailure(false), closes every modal window that is open
// (rejecting dialogs, innermost first) so the test that opened them gets control back instead
// of hanging. Waits spin the event loop; nothing sleeps. GUI thread only.

#include "automation_global.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;

class HOST_AUTOMATION_EXPORT KUiDriver
{
public:
    explicit KUiDriver(int defaultTimeoutMs = 5000);
    ~KUiDriver();

    int defaultTimeout() const;
    void setDefaultTimeout(int ms);
    bool closeModalsOnFailure() const;
    void setCloseModalsOnFailure(bool enabled);
    // The reason of the last failure; empty after a success.
    QString lastError() const;

    // "qtspyName", else objectName.
    static QString spyName(const QObject* object);
    static bool matches(const QObject* object, const QString& name);

    // Lookups without waiting. Top levels must be visible; children are searched recursively.
    static QWidget* findTopLevel(const QString& name);
    static QWidget* findChild(const QWidget* root, const QString& name);
    // "Top/child/grandchild": the first part names a visible top level, each further part a
    // descendant of the previous one.
    static QWidget* findPath(const QString& path);

    // Waits until the predicate holds; false on time-out (and the failure rules above).
    bool waitUntil(const std::function<bool()>& predicate, int timeoutMs = -1,
                   const QString& what = QString());
    QWidget* waitForTopLevel(const QString& name, int timeoutMs = -1);
    // A visible descendant of root.
    QWidget* waitForChild(QWidget* root, const QString& name, int timeoutMs = -1);
    QWidget* waitForPath(const QString& path, int timeoutMs = -1);
    // The active modal widget, optionally with a name.
    QWidget* waitForModal(const QString& name = QString(), int timeoutMs = -1);
    bool waitForHidden(QWidget* widget, int timeoutMs = -1);

    // Acting on a visible, enabled descendant of root (root itself when name is empty).
    // Each waits for the widget and answers false when it does not appear in time.
    bool click(QWidget* root, const QString& name, int timeoutMs = -1);
    // Replaces (or appends to) the text of a QLineEdit, QTextEdit, QPlainTextEdit or QSpinBox by
    // key events, then presses nothing else.
    bool typeText(QWidget* root, const QString& name, const QString& text, bool replace = true,
                  int timeoutMs = -1);
    bool selectComboText(QWidget* root, const QString& name, const QString& text,
                         int timeoutMs = -1);
    bool selectComboIndex(QWidget* root, const QString& name, int index, int timeoutMs = -1);
    bool setChecked(QWidget* root, const QString& name, bool checked, int timeoutMs = -1);
    bool pressKey(QWidget* root, const QString& name, int key,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier, int timeoutMs = -1);
    // Drags with the left button from `from` on `source` to `to` on `target` (each in its own
    // coordinates; the same widget or another window's): a press and moves on the source start
    // its drag (QDrag); the driver then plays the window system's part, as an offscreen
    // platform does not (its drags end at once): enter, moves and the drop go to the widget
    // under the pointer that takes drops, then the release. False when the widgets do not show
    // in time, no drag started or the drop was not taken. For offscreen platforms only: a real
    // one runs the drag itself.
    bool drag(QWidget* source, const QPoint& from, QWidget* target, const QPoint& to,
              int timeoutMs = -1);

    // Reading, without waiting: the text of a label, button, line edit, text edit, combo box or
    // window title; null when there is no such widget.
    static QString text(const QWidget* root, const QString& name);
    // Visible to the user: the widget exists and is visible (its window shown).
    static bool isVisible(const QWidget* root, const QString& name);
    // Not explicitly hidden: true for a widget that would show with its window.
    static bool isShownWithWindow(const QWidget* root, const QString& name);

    // Rejects (or closes) every open modal window, innermost first; the count closed.
    static int closeModals();

private:
    bool fail(const QString& why);

    int m_timeout;
    bool m_closeModals = true;
    QString m_error;
};
