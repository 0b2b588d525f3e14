// SPDX-License-Identifier: AGPL-3.0-or-later
#include "klitecontentdlg.h"

#include "kdrawhelper.h"

#include "foliotest.h"
#include "kmodaldialoghelper.h"

#include <QPushButton>

// Answers a KLiteContentDlg through a UI driver and checks the number exec() returns, then its
// texts, button visibility, index limits and title dragging. Most modal cases go through
// runAnswered(), which puts a KModalDialogHelper in place before exec() blocks; the helper's
// callback then clicks or presses a key while the dialog runs. Slots ending in _data supply the
// rows that the slot of the same name fetches. Each case builds its own dialog, so no settings
// carry over from one to the next.
class tst_KLiteContentDlg : public QObject
{
    Q_OBJECT
private slots:
    void buttonsGiveTheirDefaultResults_data();
    void buttonsGiveTheirDefaultResults();
    void customResultsReplaceTheDefaults_data();
    void customResultsReplaceTheDefaults();
    void acceptedFiresForResultOne();
    void textsAndVisibilityAreSettable();
    void buttonsOutsideTheRangeAreIgnored();
    void titleDragMovesTheDialogOnlyWhenEnabled_data();
    void titleDragMovesTheDialogOnlyWhenEnabled();
    void deleteOnCloseDialogGoesAway();
};

namespace {
// A non-zero key takes precedence and the widget name is then unused; with key 0 the named widget
// is clicked. The return value is whatever exec() gives for that answer.
int runAnswered(KLiteContentDlg& dialog, const QString& widget, int key = 0)
{
    // Has to exist before exec(), which does not return until something answers the dialog.
    // Capturing by reference works because the helper is destroyed before the parameters it refers
    // to.
    KModalDialogHelper helper(QStringLiteral("KLiteContentDlg"),
                              [&](QWidget* w, KUiDriver& driver) {
                                  if (key)
                                      driver.pressKey(w, QString(), key);
                                  else
                                      driver.click(w, widget);
                              });
    return dialog.exec();
}
} // namespace

// Button 1 has no row: a fresh dialog keeps it hidden, as textsAndVisibilityAreSettable() checks.
void tst_KLiteContentDlg::buttonsGiveTheirDefaultResults_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");
    QTest::addRow("button 0") << "liteButton0" << 0 << 1;
    QTest::addRow("button 2") << "liteButton2" << 0 << 0;
    QTest::addRow("title close") << "liteClose" << 0 << 2;
    // Escape must match the title close button. QDialog's own reject() would give 0, the result of
    // button 2, and fail this row.
    QTest::addRow("Escape") << "" << int(Qt::Key_Escape) << 2;
    QTest::addRow("Return presses button 0") << "" << int(Qt::Key_Return) << 1;
}

void tst_KLiteContentDlg::buttonsGiveTheirDefaultResults()
{
    QFETCH(QString, widget);
    QFETCH(int, key);
    QFETCH(int, expected);
    // Declared before the dialog so that the dialog is destroyed first. A Qt parent deletes the
    // children it still has, which must not happen to one on the stack.
    QWidget parent;
    KLiteContentDlg dialog(&parent, 0);
    dialog.setContent(QStringLiteral("current document's page count is 3"));
    QCOMPARE(runAnswered(dialog, widget, key), expected);
}

void tst_KLiteContentDlg::customResultsReplaceTheDefaults_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<int>("expected");
    QTest::addRow("button 0 gives 11") << "liteButton0" << 11;
    QTest::addRow("button 1 gives 12") << "liteButton1" << 12;
    QTest::addRow("button 2 gives 13") << "liteButton2" << 13;
    QTest::addRow("close gives 14") << "liteClose" << 14;
}

// The results 11 to 14 differ from each other and from the defaults 0, 1 and 2, so both a mix-up
// between buttons and a default left in place show up as a wrong number.
void tst_KLiteContentDlg::customResultsReplaceTheDefaults()
{
    QFETCH(QString, widget);
    QFETCH(int, expected);
    KLiteContentDlg dialog(nullptr, 0);
    // Button 1 starts hidden and has to be shown before the driver can click it.
    dialog.setButtonVisible(1, true);
    dialog.setButtonResult(0, 11);
    dialog.setButtonResult(1, 12);
    dialog.setButtonResult(2, 13);
    dialog.setCloseButtonResult(14);
    QCOMPARE(runAnswered(dialog, widget), expected);
}

// Runs the same dialog twice. Result 1 raises the count to 1, and result 0 must leave it there, so
// accepted() follows the result and not the mere closing of the dialog.
void tst_KLiteContentDlg::acceptedFiresForResultOne()
{
    KLiteContentDlg dialog(nullptr, 0);
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    QCOMPARE(runAnswered(dialog, QStringLiteral("liteButton0")), 1);
    QCOMPARE(accepted.count(), 1);
    QCOMPARE(runAnswered(dialog, QStringLiteral("liteButton2")), 0);
    QCOMPARE(accepted.count(), 1);
}

void tst_KLiteContentDlg::textsAndVisibilityAreSettable()
{
    KLiteContentDlg dialog(nullptr, 0);
    dialog.setTitle(QStringLiteral("delete empty pages"));
    dialog.setTitleIcon(KDrawHelper::loadIcon(QStringLiteral("deletepagetip")));
    dialog.setContent(QStringLiteral("Are there currently 2 empty pages?"));
    dialog.setButtonText(0, QStringLiteral("delete now"));
    dialog.setButtonText(2, QStringLiteral("cancel"));
    // Button 2 is hidden on request, while button 1 is left alone and must be hidden from the
    // start.
    dialog.setButtonVisible(2, false);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(KUiDriver::text(&dialog, QStringLiteral("liteTitle")),
             QStringLiteral("delete empty pages"));
    QCOMPARE(KUiDriver::text(&dialog, QStringLiteral("liteContent")),
             QStringLiteral("Are there currently 2 empty pages?"));
    QCOMPARE(dialog.getButton(0)->text(), QStringLiteral("delete now"));
    QVERIFY(KUiDriver::isVisible(&dialog, QStringLiteral("liteTitleIcon")));
    QVERIFY(KUiDriver::isVisible(&dialog, QStringLiteral("liteButton0")));
    QVERIFY(!KUiDriver::isVisible(&dialog, QStringLiteral("liteButton1")));
    QVERIFY(!KUiDriver::isVisible(&dialog, QStringLiteral("liteButton2")));
    // findChildren() searches the whole tree below the dialog, so a widget added at any depth
    // without a qtspyName fails here, with its class name in the message.
    for (QWidget* w : dialog.findChildren<QWidget*>())
        QVERIFY2(!w->property("qtspyName").toString().isEmpty(), w->metaObject()->className());
}

void tst_KLiteContentDlg::buttonsOutsideTheRangeAreIgnored()
{
    KLiteContentDlg dialog(nullptr, 0);
    QVERIFY(!dialog.getButton(3));
    QVERIFY(!dialog.getButton(-1));
    dialog.setButtonResult(5, 9);
    // -1 stands for an index that has no button. The defaults read next show that the write to
    // index 5 did not land on a valid button or on the close result.
    QCOMPARE(dialog.buttonResult(5), -1);
    QCOMPARE(dialog.buttonResult(0), 1);
    QCOMPARE(dialog.buttonResult(2), 0);
    QCOMPARE(dialog.closeButtonResult(), 2);
}

void tst_KLiteContentDlg::titleDragMovesTheDialogOnlyWhenEnabled_data()
{
    QTest::addColumn<bool>("hitTest");
    QTest::addRow("enabled") << true;
    QTest::addRow("disabled") << false;
}

void tst_KLiteContentDlg::titleDragMovesTheDialogOnlyWhenEnabled()
{
    QFETCH(bool, hitTest);
    KLiteContentDlg dialog(nullptr, 0);
    dialog.setTitle(QStringLiteral("reverse page"));
    dialog.setTitleHitTest(hitTest);
    dialog.move(100, 100);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Read back after the window is exposed, since a window manager may place it somewhere other
    // than 100, 100. The final check is relative to this point.
    const QPoint start = dialog.pos();
    QWidget* title = KUiDriver::findChild(&dialog, QStringLiteral("liteTitle"));
    QVERIFY(title);
    const QPoint local(5, 5);
    const QPoint global = title->mapToGlobal(local);
    // The events are sent straight to the title label without moving the pointer, so both the
    // local and the global position have to be supplied and kept in step.
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(title, &press);
    // A move has no button that changed, hence NoButton first, but the left button is still
    // reported as held, which is what makes it a drag.
    QMouseEvent move(QEvent::MouseMove, local + QPoint(30, 20), global + QPoint(30, 20),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(title, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, local + QPoint(30, 20), global + QPoint(30, 20),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(title, &release);
    // From 100, 100 an enabled drag ends at 130, 120; a disabled one leaves the dialog where it
    // was.
    QCOMPARE(dialog.pos(), hitTest ? start + QPoint(30, 20) : start);
}

void tst_KLiteContentDlg::deleteOnCloseDialogGoesAway()
{
    // On the heap because WA_DeleteOnClose makes Qt delete the dialog itself.
    auto* dialog = new KLiteContentDlg(nullptr, 0);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<KLiteContentDlg> guard(dialog);
    KModalDialogHelper helper(QStringLiteral("KLiteContentDlg"), [](QWidget* w, KUiDriver& driver) {
        driver.click(w, QStringLiteral("liteClose"));
    });
    QCOMPARE(dialog->exec(), 2);
    // Only the guard may be read after exec(), as the dialog may already be gone. Retrying runs
    // the event loop, so a deferred deletion passes too.
    QTRY_VERIFY(!guard);
}

FOLIO_TEST_MAIN(tst_KLiteContentDlg)
#include "tst_klitecontentdlg.moc"
