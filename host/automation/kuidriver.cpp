// SPDX-License-Identifier: MIT
#include "kuidriver.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QDrag>
#include <QMimeData>

namespace {
// Depth-first, so the nearest matching descendant in creation order wins.
QWidget* findIn(const QWidget* root, const QString& name)
{
    // All siblings are tested before any of them is searched deeper, so a direct child wins over a
    // grandchild. Beyond that the order is by branch: a match deep under the first child beats a
    // shallower one under the second.
    const auto children = root->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* child : children)
        if (KUiDriver::matches(child, name))
            return child;
    for (QWidget* child : children)
        if (QWidget* found = findIn(child, name))
            return found;
    return nullptr;
}

QWidget* resolve(QWidget* root, const QString& name)
{
    // Callers pass a QPointer that turns null when the root dies during a wait; the answer is then
    // null on each pass and the wait runs into its time-out.
    if (!root)
        return nullptr;
    return name.isEmpty() ? root : KUiDriver::findChild(root, name);
}

// isVisible() is false as soon as one ancestor is hidden, so a widget on a covered tab page does
// not count as usable.
bool usable(const QWidget* w)
{
    return w && w->isVisible() && w->isEnabled();
}

// A left click in the middle of `widget`, as press and release through the application, so
// event filters on the way see both. The press may close (or delete) the widget.
void sendClick(QWidget* widget)
{
    QPointer<QWidget> guard(widget);
    // Integer centre: a widget of 100 x 20 is clicked at (49, 9).
    const QPoint pos = widget->rect().center();
    const QPoint global = widget->mapToGlobal(pos);
    QMouseEvent press(QEvent::MouseButtonPress, pos, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    // Handlers of the press run inside sendEvent(), so the widget may be gone here and must not be
    // sent the release.
    if (!guard)
        return;
    // The buttons argument is the state after the event: left is down after the press, nothing is
    // down after the release.
    QMouseEvent release(QEvent::MouseButtonRelease, pos, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

// A key press and release. A press that is not spontaneous goes to the shortcuts first
// (QApplication does that), so an action's shortcut fires as if typed.
void sendKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers,
             const QString& text = QString())
{
    QPointer<QWidget> guard(widget);
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(widget, &press);
    if (!guard)
        return;
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(widget, &release);
}

// The key that types `c` on a plain keyboard; Qt's codes of printable ASCII are the upper-case
// characters themselves.
int keyFor(QChar c)
{
    // For example 'a' (0x61) gives 0x41, which is Qt::Key_A, and '7' gives its own code. 'a' and
    // 'A' share one key; only the text of the event tells them apart.
    const ushort u = c.unicode();
    if (u == '\n' || u == '\r')
        return Qt::Key_Return;
    if (u == '\t')
        return Qt::Key_Tab;
    if (u == '\b')
        return Qt::Key_Backspace;
    if (u >= 0x20 && u < 0x7f)
        return c.toUpper().unicode();
    // Other characters, such as accented letters, have no key here. Text editors still insert
    // them, because they take the event's text and not its key.
    return Qt::Key_unknown;
}
} // namespace

namespace {
// `button` is the one that changed and `buttons` those held afterwards, so a move during a drag
// passes NoButton and LeftButton.
void sendMouse(QWidget* widget, QEvent::Type type, const QPoint& pos, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// What the window system does while a drag hovers over one of our windows: the deepest widget
// under the point that takes drops gets enter, moves and the drop (QWidgetWindow's rules).
class DropTarget
{
public:
    // The data is only borrowed and must outlive this object, as each event sent passes the
    // pointer on.
    DropTarget(const QMimeData* mime, Qt::DropActions actions) : m_mime(mime), m_actions(actions) {}
    // Sends a leave only if a widget is still being hovered; after a delivered drop m_widget is
    // null and nothing more is sent.
    ~DropTarget() { leave(); }

    void moveTo(QWidget* window, const QPoint& global)
    {
        // childAt() finds nothing on bare window area or outside the window; the window itself
        // then stands in as the widget under the point.
        QWidget* widget = window->childAt(window->mapFromGlobal(global));
        if (!widget)
            widget = window;
        // A child that takes no drops passes them to its nearest ancestor that does. The climb
        // stops at the window, which is checked separately below.
        while (widget && !widget->isWindow() && !widget->acceptDrops())
            widget = widget->parentWidget();
        if (widget && !widget->acceptDrops())
            widget = nullptr;
        // Changing widgets means a leave for the old one before the enter for the new one. Staying
        // on the same widget skips both and sends just the move.
        if (widget != m_widget) {
            leave();
            m_widget = widget;
            if (!widget)
                return;
            QDragEnterEvent enter(widget->mapFromGlobal(global), m_actions, m_mime, Qt::LeftButton,
                                  Qt::NoModifier);
            QCoreApplication::sendEvent(widget, &enter);
            m_accepted = enter.isAccepted();
            m_action = enter.dropAction();
        }
        // Null when nothing under the point takes drops, or when the enter handler deleted the
        // widget.
        if (!m_widget)
            return;
        QDragMoveEvent move(m_widget->mapFromGlobal(global), m_actions, m_mime, Qt::LeftButton,
                            Qt::NoModifier);
        // The move starts out with the previous answer, so a widget that accepted the enter and
        // does not handle moves stays accepted. A handler that ignores a move withdraws the
        // acceptance, and a later move may give it back.
        if (m_accepted) {
            move.accept();
            move.setDropAction(m_action);
        }
        QCoreApplication::sendEvent(m_widget, &move);
        m_accepted = move.isAccepted();
        m_action = move.dropAction();
    }

    bool drop(const QPoint& global)
    {
        // The answer to the last move decides: without an accepting widget no drop event is sent
        // at all.
        if (!m_widget || !m_accepted)
            return false;
        QDropEvent event(m_widget->mapFromGlobal(global), m_actions, m_mime, Qt::LeftButton,
                         Qt::NoModifier);
        event.setDropAction(m_action);
        QCoreApplication::sendEvent(m_widget, &event);
        // Cleared so that the destructor does not send a leave after the drop.
        m_widget = nullptr;
        return event.isAccepted();
    }

private:
    void leave()
    {
        if (!m_widget)
            return;
        QDragLeaveEvent event;
        QCoreApplication::sendEvent(m_widget, &event);
        m_widget = nullptr;
    }

    const QMimeData* m_mime;
    Qt::DropActions m_actions;
    // Guarded because the handlers of the events sent here may delete the widget.
    QPointer<QWidget> m_widget;
    bool m_accepted = false;
    Qt::DropAction m_action = Qt::IgnoreAction;
};

// Number of steps between start and end; the loop in drag() visits both ends, so 8 steps make 9
// positions.
constexpr int DragMoves = 8;
} // namespace

bool KUiDriver::drag(QWidget* source, const QPoint& from, QWidget* target, const QPoint& to,
                     int timeoutMs)
{
    // The source must be enabled to react to the press, while the target only has to be visible.
    if (!waitUntil([&] { return usable(source) && target && target->isVisible(); }, timeoutMs,
                   QStringLiteral("the widgets of a drag")))
        return false;
    // Drags already present under the source's window are noted first, so that the new one can be
    // told apart by comparison. This finds only drags whose parent is a widget of that window or
    // the window itself.
    const QList<QDrag*> before = source->window()->findChildren<QDrag*>();
    sendMouse(source, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // Just past the distance at which widgets begin a drag: with a distance of 10, start is 12,
    // and the moves go to (12, 0) and then (12, 12) from the press.
    const int start = QApplication::startDragDistance() + 2;
    const QPoint away = from + QPoint(start, start);
    sendMouse(source, QEvent::MouseMove, from + QPoint(start, 0), Qt::NoButton, Qt::LeftButton);
    sendMouse(source, QEvent::MouseMove, away, Qt::NoButton, Qt::LeftButton);
    // The drag the moves started: its object stays until the event loop deletes it.
    QDrag* started = nullptr;
    for (QDrag* drag : source->window()->findChildren<QDrag*>())
        if (!before.contains(drag))
            started = drag;
    // The release goes out before failing, so the source is not left believing that the button is
    // still down.
    if (!started || !started->mimeData()) {
        sendMouse(source, QEvent::MouseButtonRelease, away, Qt::LeftButton, Qt::NoButton);
        return fail(QStringLiteral("drag: pressing and moving started no drag"));
    }
    // A copy by format, since the QDrag owns its data and takes it along when it is deleted. The
    // receiver sees a plain QMimeData: anything a subclass holds beyond its formats is not carried
    // over.
    QMimeData mime;
    for (const QString& format : started->mimeData()->formats())
        mime.setData(format, started->mimeData()->data(format));
    const Qt::DropActions actions = started->supportedActions();

    bool dropped = false;
    {
        // The inner block ends the hover before the release below: if the drop was not delivered,
        // the destructor sends the leave there.
        DropTarget dropTarget(&mime, actions);
        const QPoint a = source->mapToGlobal(away);
        const QPoint b = target->mapToGlobal(to);
        // Walks the straight line from a to b. With x from 100 to 180, step 3 is at 130 and step 8
        // exactly at 180. Steps 0 to 3 are looked up in the source's window and 4 to 8 in the
        // target's, so a drag between two windows changes over halfway whatever their positions on
        // screen.
        for (int i = 0; i <= DragMoves; ++i)
            dropTarget.moveTo(i < DragMoves / 2 ? source->window() : target->window(),
                              a + (b - a) * i / DragMoves);
        dropped = dropTarget.drop(b);
    }
    sendMouse(target, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    if (!dropped)
        return fail(QStringLiteral("drag: the drop was not taken"));
    m_error.clear();
    return true;
}

KUiDriver::KUiDriver(int defaultTimeoutMs) : m_timeout(defaultTimeoutMs) {}

KUiDriver::~KUiDriver() = default;

int KUiDriver::defaultTimeout() const
{
    return m_timeout;
}
void KUiDriver::setDefaultTimeout(int ms)
{
    m_timeout = ms;
}
bool KUiDriver::closeModalsOnFailure() const
{
    return m_closeModals;
}
void KUiDriver::setCloseModalsOnFailure(bool enabled)
{
    m_closeModals = enabled;
}
QString KUiDriver::lastError() const
{
    return m_error;
}

QString KUiDriver::spyName(const QObject* object)
{
    if (!object)
        return QString();
    // An unset property reads as an empty string and falls through to the object name.
    const QString spy = object->property("qtspyName").toString();
    return spy.isEmpty() ? object->objectName() : spy;
}

bool KUiDriver::matches(const QObject* object, const QString& name)
{
    // An empty name matches nothing; otherwise it would match every widget that was never named.
    if (!object || name.isEmpty())
        return false;
    // Either name will do, even when both are set: with property "ok" and object name "button1"
    // both match, though spyName() reports only "ok".
    return object->property("qtspyName").toString() == name || object->objectName() == name;
}

QWidget* KUiDriver::findTopLevel(const QString& name)
{
    // The active modal window first: a name shared by several windows means the one in front.
    if (QWidget* modal = QApplication::activeModalWidget())
        if (modal->isVisible() && matches(modal, name))
            return modal;
    const auto tops = QApplication::topLevelWidgets();
    for (QWidget* w : tops)
        if (w->isVisible() && matches(w, name))
            return w;
    return nullptr;
}

QWidget* KUiDriver::findChild(const QWidget* root, const QString& name)
{
    return root ? findIn(root, name) : nullptr;
}

QWidget* KUiDriver::findPath(const QString& path)
{
    // Empty parts are dropped, so "/Main//ok/" is the same as "Main/ok" and findChild() never gets
    // an empty name.
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return nullptr;
    QWidget* w = findTopLevel(parts.first());
    // Each step keeps the first match and never goes back: "Main/page/ok" fails if the first
    // "page" has no "ok", even if another one does. Visibility of these parts is not checked here;
    // waitForPath() checks the last one.
    for (int i = 1; w && i < parts.size(); ++i)
        w = findChild(w, parts.at(i));
    return w;
}

bool KUiDriver::waitUntil(const std::function<bool()>& predicate, int timeoutMs,
                          const QString& what)
{
    // Negative means the default. Zero means a single look at the predicate, without processing
    // events.
    const int timeout = timeoutMs < 0 ? m_timeout : timeoutMs;
    QDeadlineTimer deadline(timeout);
    // The tick wakes the blocking processEvents below so the deadline is seen even when idle.
    QTimer tick;
    tick.start(10);
    for (;;) {
        // Tested before the deadline, so a condition that came true during the last round of
        // events still counts.
        if (predicate()) {
            m_error.clear();
            return true;
        }
        if (deadline.hasExpired())
            break;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // processEvents() leaves deleteLater() requests pending, so they are carried out here.
        // Widgets can therefore die during any wait, which is why the callers hold them in
        // QPointers.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return fail(QStringLiteral("timed out after %1 ms waiting for %2")
                    .arg(timeout)
                    .arg(what.isEmpty() ? QStringLiteral("a condition") : what));
}

QWidget* KUiDriver::waitForTopLevel(const QString& name, int timeoutMs)
{
    QPointer<QWidget> found;
    // The outcome of the wait needs no check: `found` is set only in the pass that ends it and is
    // null after a time-out.
    waitUntil([&] { return (found = findTopLevel(name)) != nullptr; }, timeoutMs,
              QStringLiteral("top-level window \"%1\"").arg(name));
    return found;
}

QWidget* KUiDriver::waitForChild(QWidget* root, const QString& name, int timeoutMs)
{
    QPointer<QWidget> guard(root);
    QPointer<QWidget> found;
    // The description is put together before the wait begins, while the root's name can still be
    // read.
    waitUntil(
        [&] {
            if (!guard)
                return false;
            // Only the first match is looked at; while that one is hidden the wait goes on, even
            // if another widget of the same name is visible.
            QWidget* w = findChild(guard, name);
            if (w && w->isVisible())
                found = w;
            return found != nullptr;
        },
        timeoutMs,
        QStringLiteral("\"%1\" in \"%2\"")
            .arg(name, guard ? spyName(guard) : QStringLiteral("(gone)")));
    return found;
}

QWidget* KUiDriver::waitForPath(const QString& path, int timeoutMs)
{
    QPointer<QWidget> found;
    waitUntil(
        [&] {
            // The whole path is looked up again on each pass, so windows and widgets created
            // during the wait are found.
            QWidget* w = findPath(path);
            if (w && w->isVisible())
                found = w;
            return found != nullptr;
        },
        timeoutMs, QStringLiteral("\"%1\"").arg(path));
    return found;
}

QWidget* KUiDriver::waitForModal(const QString& name, int timeoutMs)
{
    QPointer<QWidget> found;
    waitUntil(
        [&] {
            QWidget* m = QApplication::activeModalWidget();
            if (m && m->isVisible() && (name.isEmpty() || matches(m, name)))
                found = m;
            return found != nullptr;
        },
        timeoutMs,
        name.isEmpty() ? QStringLiteral("a modal window")
                       : QStringLiteral("modal \"%1\"").arg(name));
    return found;
}

bool KUiDriver::waitForHidden(QWidget* widget, int timeoutMs)
{
    QPointer<QWidget> guard(widget);
    // A deleted widget counts as hidden, and so does a null one, for which the wait succeeds at
    // once.
    return waitUntil([&] { return !guard || !guard->isVisible(); }, timeoutMs,
                     QStringLiteral("\"%1\" to hide").arg(spyName(widget)));
}

bool KUiDriver::click(QWidget* root, const QString& name, int timeoutMs)
{
    QPointer<QWidget> target;
    QPointer<QWidget> guard(root);
    // The widget is looked up anew on each pass and used right after the last one, with no events
    // processed in between. If the click opens a dialog with exec(), this method returns only
    // after that dialog has closed, so whatever operates the dialog must be scheduled beforehand.
    if (!waitUntil([&] { return usable(target = resolve(guard, name)); }, timeoutMs,
                   QStringLiteral("\"%1\" to be clickable").arg(name)))
        return false;
    // Real mouse events, so event filters on the way see the press and the release.
    sendClick(target);
    return true;
}

bool KUiDriver::typeText(QWidget* root, const QString& name, const QString& text, bool replace,
                         int timeoutMs)
{
    QPointer<QWidget> target;
    QPointer<QWidget> guard(root);
    if (!waitUntil([&] { return usable(target = resolve(guard, name)); }, timeoutMs,
                   QStringLiteral("\"%1\" to take text").arg(name)))
        return false;
    QWidget* keyTarget = target;
    // Clearing and moving the cursor are done directly on the widget; only the new text travels as
    // key events, so validators and key filters see it character by character.
    if (auto* edit = qobject_cast<QLineEdit*>(target)) {
        if (replace)
            edit->clear();
        else
            edit->end(false);
    } else if (auto* te = qobject_cast<QTextEdit*>(target)) {
        if (replace)
            te->clear();
        te->moveCursor(QTextCursor::End);
    } else if (auto* pe = qobject_cast<QPlainTextEdit*>(target)) {
        if (replace)
            pe->clear();
        pe->moveCursor(QTextCursor::End);
    } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(target)) {
        if (replace)
            spin->clear();
    } else {
        return fail(QStringLiteral("\"%1\" takes no text").arg(name));
    }
    // With a Tab or shortcut reason a line edit would select its whole text and the first key
    // would replace it, which would spoil appending.
    keyTarget->setFocus(Qt::OtherFocusReason);
    QPointer<QWidget> keyGuard(keyTarget);
    for (const QChar c : text) {
        // A key may close and delete the widget, as Return can in a dialog. The remaining
        // characters are then dropped and the call still succeeds.
        if (!keyGuard)
            break;
        sendKey(keyTarget, keyFor(c), Qt::NoModifier, QString(c));
    }
    return true;
}

bool KUiDriver::selectComboText(QWidget* root, const QString& name, const QString& text,
                                int timeoutMs)
{
    QPointer<QComboBox> combo;
    QPointer<QWidget> guard(root);
    // A widget of that name that is no combo box casts to null, so the wait continues until the
    // time-out instead of failing at once.
    if (!waitUntil([&] { return usable(combo = qobject_cast<QComboBox*>(resolve(guard, name))); },
                   timeoutMs, QStringLiteral("combo box \"%1\"").arg(name)))
        return false;
    // findText() compares the whole text with case, and the first of several equal entries wins.
    const int index = combo->findText(text);
    if (index < 0)
        return fail(QStringLiteral("combo box \"%1\" has no entry \"%2\"").arg(name, text));
    return selectComboIndex(root, name, index, timeoutMs);
}

bool KUiDriver::selectComboIndex(QWidget* root, const QString& name, int index, int timeoutMs)
{
    QPointer<QComboBox> combo;
    QPointer<QWidget> guard(root);
    if (!waitUntil([&] { return usable(combo = qobject_cast<QComboBox*>(resolve(guard, name))); },
                   timeoutMs, QStringLiteral("combo box \"%1\"").arg(name)))
        return false;
    if (index < 0 || index >= combo->count())
        return fail(QStringLiteral("combo box \"%1\" has no entry %2").arg(name).arg(index));
    // The popup is left out (it needs a window system); the signals a user's choice emits are not.
    combo->setCurrentIndex(index);
    // Sent even if the index was already current, as when a user picks the same entry again;
    // setCurrentIndex() signals only a change.
    emit combo->activated(index);
    emit combo->textActivated(combo->itemText(index));
    return true;
}

bool KUiDriver::setChecked(QWidget* root, const QString& name, bool checked, int timeoutMs)
{
    QPointer<QAbstractButton> button;
    QPointer<QWidget> guard(root);
    if (!waitUntil(
            [&] { return usable(button = qobject_cast<QAbstractButton*>(resolve(guard, name))); },
            timeoutMs, QStringLiteral("check button \"%1\"").arg(name)))
        return false;
    if (!button->isCheckable())
        return fail(QStringLiteral("\"%1\" is not checkable").arg(name));
    // A button already in the wanted state is left alone, as a click would toggle it away. The
    // click comes first because setChecked() emits toggled() but not clicked().
    if (button->isChecked() != checked)
        sendClick(button);
    if (button && button->isChecked() != checked)
        button->setChecked(checked); // radio buttons in an exclusive group cannot uncheck by click
    return true;
}

bool KUiDriver::pressKey(QWidget* root, const QString& name, int key,
                         Qt::KeyboardModifiers modifiers, int timeoutMs)
{
    QPointer<QWidget> target;
    QPointer<QWidget> guard(root);
    // Being visible is enough here, so unlike click() this also sends to a disabled widget.
    if (!waitUntil([&] { return (target = resolve(guard, name)) && target->isVisible(); },
                   timeoutMs, QStringLiteral("\"%1\" for a key").arg(name)))
        return false;
    // The events carry no text: a letter reaches shortcuts and key handlers but inserts nothing
    // into an editor, which is what typeText() is for.
    sendKey(target, key, modifiers);
    return true;
}

QString KUiDriver::text(const QWidget* root, const QString& name)
{
    const QWidget* w = name.isEmpty() ? root : findChild(root, name);
    if (!w)
        return QString();
    if (auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    // The text comes as it was set, with its mnemonic mark: "&Save" and not "Save".
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    if (auto* t = qobject_cast<const QTextEdit*>(w))
        return t->toPlainText();
    if (auto* p = qobject_cast<const QPlainTextEdit*>(w))
        return p->toPlainText();
    if (auto* c = qobject_cast<const QComboBox*>(w))
        return c->currentText();
    // Includes the prefix and suffix of the spin box, for example "5 mm".
    if (auto* s = qobject_cast<const QAbstractSpinBox*>(w))
        return s->text();
    return w->windowTitle();
}

bool KUiDriver::isVisible(const QWidget* root, const QString& name)
{
    const QWidget* w = name.isEmpty() ? root : findChild(root, name);
    return w && w->isVisible();
}

bool KUiDriver::isShownWithWindow(const QWidget* root, const QString& name)
{
    const QWidget* w = name.isEmpty() ? root : findChild(root, name);
    // The root itself counts even while hidden. For others each parent below the root matters too:
    // a widget inside a hidden panel gives false.
    return w && (w == root || w->isVisibleTo(root));
}

int KUiDriver::closeModals()
{
    int closed = 0;
    // Bounded: a window that refuses to close is hidden instead, and the loop cannot spin.
    for (int guard = 0; guard < 32; ++guard) {
        // Asked again on each pass, since closing the innermost window makes the one beneath it
        // active. A message box over a dialog takes two passes and returns 2.
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            break;
        // reject() makes a dialog's exec() return Rejected, though only once control has unwound
        // to it, not during this loop.
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        if (QApplication::activeModalWidget() == modal)
            modal->hide();
        ++closed;
    }
    return closed;
}

bool KUiDriver::fail(const QString& why)
{
    m_error = why;
    // Applies to every failure and not just to time-outs: a missing combo box entry also closes
    // the dialog being driven, so callers should not rely on its pointers afterwards.
    if (m_closeModals)
        closeModals();
    return false;
}
