// SPDX-License-Identifier: AGPL-3.0-or-later
#include "ui/kxpdfmetrostyledialog.h"
#include "ui/kxpdfradiusshadowborder.h"

#include "foliotest.h"
#include "kmodaldialoghelper.h"
#include "kshadowborder.h"
#include "ktoolbutton.h"

#include <QPushButton>

namespace {

// Exercises a frameless dialog base class through the small TestDialog subclass: its flags and
// border, its handling of Escape and Return, dragging, recentring over a resized parent, and
// filtering of tool button releases. Each test builds its own dialog, so no state passes between
// tests. Mouse drags go through sendMouse, which delivers events synchronously, so the position
// can be checked on the next line. Counters in the widget subclasses show whether an event reached
// a widget at all, which signals alone could not tell.
class TestDialog : public KxPdfMetroStyleDialog
{
public:
    explicit TestDialog(QWidget* parent = nullptr, bool withShadow = true, int radius = 4)
        : KxPdfMetroStyleDialog(parent, withShadow, radius)
    {
        // A fixed size keeps the grab point (30, 20) and the button rectangles used below inside
        // the dialog.
        resize(200, 120);
    }

protected:
    int dialogId() override { return KDlgDeletePages; }
};

// Lets a test wait until the parent has really received its resize before looking at the dialog's
// position.
class ResizeCounter : public QWidget
{
public:
    int resizes = 0;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        // Qt runs event filters before this handler, so once the count rises, any filter on the
        // widget has already seen the resize.
        ++resizes;
        QWidget::resizeEvent(event);
    }
};

// Counts the releases that get past every filter to the button itself.
class CountingToolButton : public KToolButton
{
public:
    using KToolButton::KToolButton;
    int releases = 0;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A release swallowed by an event filter never gets here, so the count stays unchanged.
        ++releases;
        KToolButton::mouseReleaseEvent(event);
    }
};

void sendMouse(QWidget* target, QEvent::Type type, const QPoint& global, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    // The local point is computed from where the target is now, so it shifts as the dialog moves
    // while the global point stays as given. With the dialog already at start + (15, 7), a global
    // point of start + (25, 60) becomes local (10, 53).
    QMouseEvent event(type, target->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

} // namespace

class tst_MetroStyleDialog : public QObject
{
    Q_OBJECT
private slots:
    void isAFramelessPluginDialog();
    void choosesTheBorderByRadius_data();
    void choosesTheBorderByRadius();
    void escapeRejectsWithEight();
    void escapeEndsTheModalShowWithEight();
    void returnEmitsAcceptedDialogOnce_data();
    void returnEmitsAcceptedDialogOnce();
    void dragsWithTheLeftButton();
    void pressAtTheOriginStartsNoDrag();
    void rightButtonNeverDrags();
    void releaseEndsTheDrag();
    void recentresOnTheParentsResize();
    void swallowsReleasesOnUnpressedToolButtons();
    void leavesLaterToolButtonsUnfiltered();
};

void tst_MetroStyleDialog::isAFramelessPluginDialog()
{
    TestDialog dialog;
    // Qt::Dialog is 0x3, which includes the Window bit, and FramelessWindowHint is 0x800. The mask
    // drops any other hints, so these may vary without failing the test.
    QCOMPARE(int(dialog.windowFlags() & (Qt::Dialog | Qt::FramelessWindowHint)), 0x803);
    QVERIFY(dialog.hasMouseTracking());
    QCOMPARE(dialog.Get_PluginFlag(), 1);
    // TestDialog has no Q_OBJECT, so the meta-object reports the nearest base class that has one.
    QCOMPARE(QString::fromLatin1(dialog.metaObject()->className()),
             QStringLiteral("KxPdfMetroStyleDialog"));
}

// An empty class name stands for no border at all. The rows sit on both sides of the boundary: 0
// and below give the plain border, 1 and above the rounded one.
void tst_MetroStyleDialog::choosesTheBorderByRadius_data()
{
    QTest::addColumn<bool>("withShadow");
    QTest::addColumn<int>("radius");
    QTest::addColumn<QString>("borderClass");
    QTest::addRow("no shadow") << false << 4 << QString();
    QTest::addRow("radius 0: host border") << true << 0 << "KShadowBorder";
    QTest::addRow("radius -1: host border") << true << -1 << "KShadowBorder";
    QTest::addRow("radius 1: rounded border") << true << 1 << "KxPdfRadiusShadowBorder";
    QTest::addRow("radius 2: rounded border") << true << 2 << "KxPdfRadiusShadowBorder";
}

void tst_MetroStyleDialog::choosesTheBorderByRadius()
{
    QFETCH(bool, withShadow);
    QFETCH(int, radius);
    QFETCH(QString, borderClass);
    TestDialog dialog(nullptr, withShadow, radius);
    KShadowBorder* border = dialog.shadowBorder();
    if (borderClass.isEmpty()) {
        QCOMPARE(border, nullptr);
        return;
    }
    // QVERIFY returns from the test on failure, so the dereferences that follow never see a null
    // border.
    QVERIFY(border);
    QCOMPARE(QString::fromLatin1(border->metaObject()->className()), borderClass);
    QCOMPARE(border->parent(), &dialog);
    QCOMPARE(border->shadowWidth(), 20);
    QCOMPARE(border->hostWidget(), &dialog);
    const bool rounded = borderClass == QLatin1String("KxPdfRadiusShadowBorder");
    // Translucency must go with the rounded border only; the plain border has to leave the
    // attribute off.
    QCOMPARE(dialog.testAttribute(Qt::WA_TranslucentBackground), rounded);
    if (rounded) {
        QCOMPARE(border->property("qtspyName").toString(), borderClass);
        // The cast relies on the class name comparison above, which ends the test on a mismatch.
        QCOMPARE(static_cast<KxPdfRadiusShadowBorder*>(border)->radius(), radius);
    }
}

void tst_MetroStyleDialog::escapeRejectsWithEight()
{
    TestDialog dialog;
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QCOMPARE(rejected.count(), 1);
    QVERIFY(!dialog.isVisible());
    // The code is 8 and not QDialog::Rejected, which is 0, even though rejected() is still emitted
    // once.
    QCOMPARE(dialog.result(), 8);
}

void tst_MetroStyleDialog::escapeEndsTheModalShowWithEight()
{
    TestDialog dialog;
    // Starts at a value the dialog should not return, so the 8 below must have been written by
    // ShowModal.
    std::int32_t result = -1;
    // Has to be set up before ShowModal, because the Escape must arrive while that call is still
    // running.
    KModalDialogHelper closer(QString(),
                              [](QWidget* d, KUiDriver&) { QTest::keyClick(d, Qt::Key_Escape); });
    QCOMPARE(dialog.ShowModal(&result), S_OK);
    QCOMPARE(result, 8);
}

void tst_MetroStyleDialog::returnEmitsAcceptedDialogOnce_data()
{
    QTest::addColumn<int>("key");
    // Qt gives the main Return key and the keypad Enter key different codes, so each needs its own
    // row.
    QTest::addRow("Return") << int(Qt::Key_Return);
    QTest::addRow("Enter") << int(Qt::Key_Enter);
}

void tst_MetroStyleDialog::returnEmitsAcceptedDialogOnce()
{
    QFETCH(int, key);
    TestDialog dialog;
    // QDialog's own handler would click a default button; the key must not get there.
    auto* button = new QPushButton(QStringLiteral("default"), &dialog);
    button->setDefault(true);
    QSignalSpy clicked(button, &QPushButton::clicked);
    QSignalSpy accepted(&dialog, &KxPdfMetroStyleDialog::acceptedDialog);
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClick(&dialog, Qt::Key(key));
    QCOMPARE(accepted.count(), 1);
    QCOMPARE(clicked.count(), 0);
    // The key only announces acceptance: the dialog neither finishes nor hides.
    QCOMPARE(finished.count(), 0);
    QVERIFY(dialog.isVisible());
}

void tst_MetroStyleDialog::dragsWithTheLeftButton()
{
    TestDialog dialog;
    dialog.move(100, 100);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Read back after exposure, since the window system may not honour the requested (100, 100).
    const QPoint start = dialog.pos();
    const QPoint grab = start + QPoint(30, 20);
    sendMouse(&dialog, QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
    sendMouse(&dialog, QEvent::MouseMove, grab + QPoint(15, 7), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(dialog.pos(), start + QPoint(15, 7));
    // Offsets count from the press, not from the previous move. Adding the moves up would give
    // start + (10, 47) instead of start + (-5, 40).
    sendMouse(&dialog, QEvent::MouseMove, grab + QPoint(-5, 40), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(dialog.pos(), start + QPoint(-5, 40));
}

void tst_MetroStyleDialog::pressAtTheOriginStartsNoDrag()
{
    TestDialog dialog;
    dialog.move(100, 100);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QPoint start = dialog.pos();
    // global - pos() == (0, 0) reads as "no drag".
    sendMouse(&dialog, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    sendMouse(&dialog, QEvent::MouseMove, start + QPoint(20, 20), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(dialog.pos(), start);
}

void tst_MetroStyleDialog::rightButtonNeverDrags()
{
    TestDialog dialog;
    dialog.move(100, 100);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QPoint start = dialog.pos();
    const QPoint grab = start + QPoint(30, 20);
    sendMouse(&dialog, QEvent::MouseButtonPress, grab, Qt::RightButton, Qt::RightButton);
    sendMouse(&dialog, QEvent::MouseMove, grab + QPoint(10, 10), Qt::NoButton, Qt::RightButton);
    QCOMPARE(dialog.pos(), start);
    // Even after a left press, moves with only the right button held do not drag.
    sendMouse(&dialog, QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
    // The left press has stored a grab offset of (30, 20), so what holds the dialog still here is
    // the button state carried by the move.
    sendMouse(&dialog, QEvent::MouseMove, grab + QPoint(10, 10), Qt::NoButton, Qt::RightButton);
    QCOMPARE(dialog.pos(), start);
}

void tst_MetroStyleDialog::releaseEndsTheDrag()
{
    TestDialog dialog;
    dialog.move(100, 100);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QPoint start = dialog.pos();
    const QPoint grab = start + QPoint(30, 20);
    sendMouse(&dialog, QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
    sendMouse(&dialog, QEvent::MouseButtonRelease, grab, Qt::LeftButton, Qt::NoButton);
    // The move still claims the left button is held, so only the earlier release can have ended
    // the drag.
    sendMouse(&dialog, QEvent::MouseMove, grab + QPoint(10, 10), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(dialog.pos(), start);
}

void tst_MetroStyleDialog::recentresOnTheParentsResize()
{
    ResizeCounter parent;
    parent.setGeometry(50, 60, 400, 300);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    TestDialog dialog(&parent);
    // Put away from the centre first, so that a centred position later can only come from the
    // resize.
    dialog.move(0, 0);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // Taken after both windows are shown, because showing a widget delivers a resize event of its
    // own.
    const int before = parent.resizes;
    parent.resize(600, 500);
    QTRY_COMPARE(parent.resizes, before + 1);
    // QRect::center() rounds down: (299, 249) for the 600 by 500 parent and (99, 59) for the 200
    // by 120 dialog. The dialog therefore lands at the parent's origin plus (200, 190).
    const QPoint expected =
        parent.mapToGlobal(QPoint(0, 0)) + parent.rect().center() - dialog.rect().center();
    QCOMPARE(dialog.pos(), expected);

    // Wherever it was moved, the next resize brings it back.
    dialog.move(5, 5);
    parent.resize(500, 400);
    QTRY_COMPARE(parent.resizes, before + 2);
    QCOMPARE(dialog.pos(),
             parent.mapToGlobal(QPoint(0, 0)) + parent.rect().center() - dialog.rect().center());
}

void tst_MetroStyleDialog::swallowsReleasesOnUnpressedToolButtons()
{
    TestDialog dialog;
    // Created before the dialog is shown, unlike the button in leavesLaterToolButtonsUnfiltered.
    auto* button = new CountingToolButton(&dialog);
    button->setGeometry(10, 10, 40, 24);
    QSignalSpy clicked(button, &QToolButton::clicked);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // A press that began elsewhere: the release alone must not reach the button.
    QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(button->releases, 0);
    QCOMPARE(clicked.count(), 0);

    // A full click presses the button first, so its release passes the filter. The totals become
    // 1, not 2, since the lone release was never counted.
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(button->releases, 1);
    QCOMPARE(clicked.count(), 1);
}

void tst_MetroStyleDialog::leavesLaterToolButtonsUnfiltered()
{
    TestDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Added after the show, this button gets even a release without a press, which pins down that
    // filtering covers only buttons present earlier.
    auto* late = new CountingToolButton(&dialog);
    late->setGeometry(10, 10, 40, 24);
    // A child added to an already visible parent stays hidden until it is shown explicitly.
    late->show();
    QTest::mouseRelease(late, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(late->releases, 1);
}

// The moc include below is needed because the Q_OBJECT class is declared in this source file.
FOLIO_TEST_MAIN(tst_MetroStyleDialog)
#include "tst_metrostyledialog.moc"
