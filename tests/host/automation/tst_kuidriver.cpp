// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kuidriver.h"

#include "kmodaldialoghelper.h"

#include "foliotest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A small form: a line edit, a combo box, a check box, a label and a button that copies the
// edit's text into the label.
class Form : public QDialog
{
public:
    explicit Form(QWidget* parent = nullptr) : QDialog(parent)
    {
        // The driver looks widgets up by this dynamic property; several tests overwrite it to give
        // the form another name.
        setProperty("qtspyName", QStringLiteral("Form"));
        auto* layout = new QVBoxLayout(this);
        m_edit = new QLineEdit(this);
        m_edit->setProperty("qtspyName", QStringLiteral("edit"));
        m_combo = new QComboBox(this);
        m_combo->setObjectName(QStringLiteral("combo")); // found by object name
        m_combo->addItems({QStringLiteral("A4"), QStringLiteral("A3"), QStringLiteral("Letter")});
        m_check = new QCheckBox(QStringLiteral("odd pages"), this);
        m_check->setProperty("qtspyName", QStringLiteral("check"));
        m_label = new QLabel(this);
        m_label->setProperty("qtspyName", QStringLiteral("label"));
        m_button = new QPushButton(QStringLiteral("Copy"), this);
        m_button->setProperty("qtspyName", QStringLiteral("copy"));
        m_hidden = new QLabel(QStringLiteral("hidden"), this);
        m_hidden->setProperty("qtspyName", QStringLiteral("hidden"));
        // Hidden explicitly, so showing the form later does not bring this label up with the other
        // children.
        m_hidden->hide();
        // The casts give the braced list a single element type, without which the loop could not
        // deduce one.
        for (QWidget* w : {static_cast<QWidget*>(m_edit), static_cast<QWidget*>(m_combo),
                           static_cast<QWidget*>(m_check), static_cast<QWidget*>(m_label),
                           static_cast<QWidget*>(m_button), static_cast<QWidget*>(m_hidden)})
            layout->addWidget(w);
        connect(m_button, &QPushButton::clicked, this,
                [this] { m_label->setText(m_edit->text()); });
        // QComboBox emits activated for a user's choice but not for setCurrentIndex(), so
        // m_activated tells whether the driver acted like a user.
        connect(m_combo, QOverload<int>::of(&QComboBox::activated), this,
                [this](int i) { m_activated = i; });
    }

    QLineEdit* m_edit;
    QComboBox* m_combo;
    QCheckBox* m_check;
    QLabel* m_label;
    QPushButton* m_button;
    QLabel* m_hidden;
    // Stays -1 until an entry is activated; real indexes start at 0.
    int m_activated = -1;
};

} // namespace

// Tests the driver, which finds and operates widgets by name, and the helper, which runs a
// callback once an expected modal dialog is up. exec() blocks, so the modal tests create their
// helper first and let its callback run inside the dialog's event loop. Results come back through
// captured variables that are checked after exec() returns.
class tst_KUiDriver : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void findsTopLevelsAndChildrenBySpyNameOrObjectName();
    void findsAPath();
    void waitsForAWidgetThatAppearsLater();
    void typesSelectsChecksClicksAndReads();
    void refusesWhatItCannotDo();
    void failingWaitEndsWithinItsTimeOutAndClosesTheModal();
    void failingWaitCanLeaveModalsOpen();
    void helperAnswersTheModalDialog();
    void helperGivesUpWhenTheDialogNeverAppears();
    void helperReportsAnUnansweredDialogOnDestruction_data();
    void helperReportsAnUnansweredDialogOnDestruction();
    void closeModalsClosesNestedDialogsInnermostFirst();
};

// closeModals() closes what is open and returns how many dialogs that were, so a leftover is
// removed for the next test and still fails this one.
void tst_KUiDriver::cleanup()
{
    // Nothing a test opened may stay open for the next one.
    QCOMPARE(KUiDriver::closeModals(), 0);
}

void tst_KUiDriver::findsTopLevelsAndChildrenBySpyNameOrObjectName()
{
    Form form;
    QVERIFY(!KUiDriver::findTopLevel(QStringLiteral("Form"))); // not visible yet
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(KUiDriver::findTopLevel(QStringLiteral("Form")), &form);
    QCOMPARE(KUiDriver::findChild(&form, QStringLiteral("edit")), form.m_edit);
    QCOMPARE(KUiDriver::findChild(&form, QStringLiteral("combo")), form.m_combo);
    QVERIFY(!KUiDriver::findChild(&form, QStringLiteral("nothing")));
    // The combo box has no qtspyName property, so its object name is the fallback.
    QCOMPARE(KUiDriver::spyName(form.m_combo), QStringLiteral("combo"));
    QCOMPARE(KUiDriver::spyName(form.m_edit), QStringLiteral("edit"));
    QVERIFY(KUiDriver::isVisible(&form, QStringLiteral("edit")));
    QVERIFY(!KUiDriver::isVisible(&form, QStringLiteral("hidden")));
    QVERIFY(!KUiDriver::isShownWithWindow(&form, QStringLiteral("hidden")));
    QVERIFY(KUiDriver::isShownWithWindow(&form, QStringLiteral("edit")));
}

void tst_KUiDriver::findsAPath()
{
    Form form;
    // Created before the form is shown, so it becomes visible together with its parents.
    auto* inner = new QWidget(form.m_label);
    inner->setProperty("qtspyName", QStringLiteral("inner"));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(KUiDriver::findPath(QStringLiteral("Form/label/inner")), inner);
    // The same last name under the wrong parent must not match, so the steps of a path are taken
    // in order.
    QVERIFY(!KUiDriver::findPath(QStringLiteral("Form/edit/inner")));
    KUiDriver driver(1000);
    QCOMPARE(driver.waitForPath(QStringLiteral("Form/label/inner")), inner);
}

void tst_KUiDriver::waitsForAWidgetThatAppearsLater()
{
    Form form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QPointer<QLabel> late;
    // The timer fires while waitForChild() is waiting, which works because the wait keeps the
    // event loop running.
    QTimer::singleShot(50, &form, [&] {
        late = new QLabel(QStringLiteral("late"), &form);
        late->setProperty("qtspyName", QStringLiteral("late"));
        // A child added to a window that is already visible stays hidden until it is shown itself.
        late->show();
    });
    KUiDriver driver(3000);
    QWidget* found = driver.waitForChild(&form, QStringLiteral("late"));
    QVERIFY(found);
    QCOMPARE(found, late.data());
    QVERIFY(driver.lastError().isEmpty());

    // With the label as context object, the timer's call is dropped if the label is destroyed
    // first.
    QTimer::singleShot(30, late, [&] { late->hide(); });
    QVERIFY(driver.waitForHidden(late));
}

void tst_KUiDriver::typesSelectsChecksClicksAndReads()
{
    Form form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    KUiDriver driver(2000);
    QVERIFY(driver.typeText(&form, QStringLiteral("edit"), QStringLiteral("1,3,5-9")));
    QCOMPARE(form.m_edit->text(), QStringLiteral("1,3,5-9"));
    // Passing false keeps the text that is there and types after it; by default the old text is
    // replaced, as the next call shows by leaving just "2".
    QVERIFY(driver.typeText(&form, QStringLiteral("edit"), QStringLiteral(",12"), false));
    QCOMPARE(KUiDriver::text(&form, QStringLiteral("edit")), QStringLiteral("1,3,5-9,12"));
    QVERIFY(driver.typeText(&form, QStringLiteral("edit"), QStringLiteral("2")));
    QCOMPARE(form.m_edit->text(), QStringLiteral("2"));

    QVERIFY(driver.selectComboText(&form, QStringLiteral("combo"), QStringLiteral("Letter")));
    QCOMPARE(form.m_combo->currentIndex(), 2);
    // "Letter" is the third entry, index 2; the recorded signal shows that the choice was
    // activated and not merely set.
    QCOMPARE(form.m_activated, 2);
    QVERIFY(driver.selectComboIndex(&form, QStringLiteral("combo"), 1));
    QCOMPARE(KUiDriver::text(&form, QStringLiteral("combo")), QStringLiteral("A3"));

    QVERIFY(driver.setChecked(&form, QStringLiteral("check"), true));
    QVERIFY(form.m_check->isChecked());
    QVERIFY(driver.setChecked(&form, QStringLiteral("check"), false));
    QVERIFY(!form.m_check->isChecked());

    // The button's clicked handler copies the edit's text, by now "2", into the label.
    QVERIFY(driver.click(&form, QStringLiteral("copy")));
    QCOMPARE(KUiDriver::text(&form, QStringLiteral("label")), QStringLiteral("2"));
    QCOMPARE(KUiDriver::text(&form, QStringLiteral("copy")), QStringLiteral("Copy"));
}

void tst_KUiDriver::refusesWhatItCannotDo()
{
    Form form;
    // Shown with show() and not exec(), so the form is not modal, and a failing call that closes
    // modal dialogs leaves it up for the next check.
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // A short time-out, since the clicks below have to wait it out before they fail.
    KUiDriver driver(100);
    QVERIFY(!driver.selectComboText(&form, QStringLiteral("combo"), QStringLiteral("A5")));
    QVERIFY(driver.lastError().contains(QStringLiteral("A5")));
    // The combo box has three entries, so 2 is the last valid index.
    QVERIFY(!driver.selectComboIndex(&form, QStringLiteral("combo"), 7));
    QVERIFY(!driver.typeText(&form, QStringLiteral("label"), QStringLiteral("x")));
    // A plain push button is not checkable, so the request is refused instead of being turned into
    // a click.
    QVERIFY(!driver.setChecked(&form, QStringLiteral("copy"), true));
    form.m_button->setEnabled(false);
    QVERIFY(!driver.click(&form, QStringLiteral("copy"))); // disabled: times out
    QVERIFY(!driver.click(&form, QStringLiteral("hidden")));
    // A null string, unlike an empty one, tells a missing widget from one without text.
    QVERIFY(KUiDriver::text(&form, QStringLiteral("nothing")).isNull());
}

void tst_KUiDriver::failingWaitEndsWithinItsTimeOutAndClosesTheModal()
{
    Form form;
    form.setProperty("qtspyName", QStringLiteral("ModalForm"));
    QElapsedTimer clock;
    // These start with values that fail the checks below, so a callback that did not run cannot
    // pass for a success.
    bool found = true;
    QString error;
    int waited = -1;
    KModalDialogHelper helper(QStringLiteral("ModalForm"), [&](QWidget* dialog, KUiDriver& driver) {
        QElapsedTimer waitClock;
        waitClock.start();
        // The third argument replaces the driver's own time-out for this one wait.
        found = driver.waitForChild(dialog, QStringLiteral("missing"), 200) != nullptr;
        waited = int(waitClock.elapsed());
        error = driver.lastError();
    });
    helper.setExpectAction(true);
    clock.start();
    const int result = form.exec(); // returns only because the failing wait rejected it
    QVERIFY(!found);
    QCOMPARE(result, int(QDialog::Rejected));
    // The wait must use its full 200 ms; the upper bound is loose to allow for a slow machine.
    QVERIFY2(waited >= 200 && waited < 2000, qPrintable(QString::number(waited)));
    QVERIFY(clock.elapsed() < 5000);
    QVERIFY(error.contains(QStringLiteral("missing")));
    QVERIFY(helper.done());
    QVERIFY(helper.failed()); // the driver's failure is the helper's
    // The failure was wanted and has been checked, so the helper's destructor must not report it
    // as a test failure.
    helper.setExpectAction(false);
}

void tst_KUiDriver::failingWaitCanLeaveModalsOpen()
{
    Form form;
    form.setProperty("qtspyName", QStringLiteral("ModalForm"));
    bool stillOpen = false;
    KModalDialogHelper helper(QStringLiteral("ModalForm"), [&](QWidget* dialog, KUiDriver& driver) {
        // Without this, the failing wait would reject the dialog and exec() would return before
        // done(5) could set the result.
        driver.setCloseModalsOnFailure(false);
        driver.waitForChild(dialog, QStringLiteral("missing"), 50);
        stillOpen = dialog->isVisible();
        // 5 differs from both Rejected (0) and Accepted (1), so the result can only come from this
        // call.
        static_cast<QDialog*>(dialog)->done(5);
    });
    QCOMPARE(form.exec(), 5);
    QVERIFY(stillOpen);
    helper.setExpectAction(false);
}

void tst_KUiDriver::helperAnswersTheModalDialog()
{
    Form form;
    form.setProperty("qtspyName", QStringLiteral("ModalForm"));
    // The form's constructor connected its own handler first, and Qt runs slots in connection
    // order, so the label is filled before the dialog closes.
    connect(form.m_button, &QPushButton::clicked, &form, &QDialog::accept);
    KModalDialogHelper helper(QStringLiteral("ModalForm"), [](QWidget* dialog, KUiDriver& driver) {
        driver.typeText(dialog, QStringLiteral("edit"), QStringLiteral("7"));
        driver.click(dialog, QStringLiteral("copy"));
    });
    QCOMPARE(form.exec(), int(QDialog::Accepted));
    QVERIFY(helper.done());
    QVERIFY(!helper.failed());
    QCOMPARE(form.m_label->text(), QStringLiteral("7"));

    // The factory form, without a name: the active modal widget.
    std::unique_ptr<KModalDialogHelper> any(
        KModalDialogHelper::clickButton(QString(), QStringLiteral("copy")));
    // The same form is run a second time; its button is still connected to accept(), so one click
    // ends it.
    QCOMPARE(form.exec(), int(QDialog::Accepted));
    QVERIFY(any->done());
}

void tst_KUiDriver::helperGivesUpWhenTheDialogNeverAppears()
{
    Form other;
    other.setProperty("qtspyName", QStringLiteral("OtherForm"));
    KModalDialogHelper helper(
        QStringLiteral("ExpectedForm"),
        [](QWidget* dialog, KUiDriver&) { static_cast<QDialog*>(dialog)->accept(); }, 200);
    // Set before exec() because the helper is meant to fail, and its destructor would otherwise
    // report that.
    helper.setExpectAction(false);
    QElapsedTimer clock;
    clock.start();
    // The wrong dialog opens; the helper closes it after its time-out so exec returns.
    QCOMPARE(other.exec(), int(QDialog::Rejected));
    QVERIFY(clock.elapsed() >= 200);
    QVERIFY(clock.elapsed() < 5000);
    QVERIFY(helper.failed());
    // failed() and done() are separate: the helper gave up, and its action did not run on the
    // wrong dialog.
    QVERIFY(!helper.done());
    QVERIFY(helper.error().contains(QStringLiteral("ExpectedForm")));
}

namespace {
// recordReport() is a free function and can capture nothing, so it collects messages here; the
// test clears the list at the start of each row.
QStringList reported;
void recordReport(const QString& message)
{
    reported << message;
}
} // namespace

void tst_KUiDriver::helperReportsAnUnansweredDialogOnDestruction_data()
{
    // "appears" chooses whether the form carries the name the helper waits for, "expect" is passed
    // to setExpectAction(), and an empty "report" means that nothing may be reported.
    QTest::addColumn<bool>("appears");
    QTest::addColumn<bool>("expect");
    QTest::addColumn<QString>("report");
    QTest::addRow("never appears") << false << true << QStringLiteral("was not answered");
    QTest::addRow("action fails") << true << true << QStringLiteral("missing");
    QTest::addRow("not expected") << false << false << QString();
}

// The check in the destructor goes to the failure reporter, which the tests' environment makes
// a test failure; here it is recorded instead.
void tst_KUiDriver::helperReportsAnUnansweredDialogOnDestruction()
{
    QFETCH(bool, appears);
    QFETCH(bool, expect);
    QFETCH(QString, report);
    reported.clear();
    KModalDialogHelper::setFailureReporter(recordReport);
    {
        // The block makes the helper's destructor, which does the reporting, run while
        // recordReport() is still installed. The form is declared first so that it outlives the
        // helper.
        Form form;
        form.setProperty("qtspyName",
                         appears ? QStringLiteral("ModalForm") : QStringLiteral("OtherForm"));
        KModalDialogHelper helper(
            QStringLiteral("ModalForm"),
            [](QWidget* dialog, KUiDriver& driver) {
                // The form has no such child, so this wait fails after 50 ms and its error names
                // "missing".
                driver.waitForChild(dialog, QStringLiteral("missing"), 50);
            },
            200);
        helper.setExpectAction(expect);
        // Both ways end in a rejection: the failing wait closes the expected dialog, and the
        // helper closes a wrong one after its 200 ms.
        QCOMPARE(form.exec(), int(QDialog::Rejected));
    }
    // Put back before the checks below, since a failing check returns from the function at once.
    KModalDialogHelper::setFailureReporter(foliotest::failRunningTest);
    if (report.isEmpty()) {
        QVERIFY2(reported.isEmpty(), qPrintable(reported.join(QLatin1Char('\n'))));
    } else {
        QCOMPARE(reported.size(), 1);
        QVERIFY2(reported.first().contains(report), qPrintable(reported.first()));
    }
}

void tst_KUiDriver::closeModalsClosesNestedDialogsInnermostFirst()
{
    Form outer;
    outer.setProperty("qtspyName", QStringLiteral("Outer"));
    // Declared after its parent, so it is destroyed first and leaves the parent's child list;
    // otherwise the parent would try to delete an object on the stack.
    Form inner(&outer);
    inner.setProperty("qtspyName", QStringLiteral("Inner"));
    QStringList order;
    connect(&outer, &QDialog::rejected, &outer, [&] { order << QStringLiteral("outer"); });
    connect(&inner, &QDialog::rejected, &inner, [&] { order << QStringLiteral("inner"); });
    int innerResult = -1;
    // The calls nest: outer.exec() runs this callback, which starts inner.exec(), whose loop runs
    // closeAll's callback. There both dialogs are open, so closeModals() returns 2.
    KModalDialogHelper openInner(QStringLiteral("Outer"), [&](QWidget*, KUiDriver&) {
        // Lives in the callback's scope, which inner.exec() holds open until the dialog has been
        // answered.
        KModalDialogHelper closeAll(QStringLiteral("Inner"), [](QWidget*, KUiDriver&) {
            QCOMPARE(KUiDriver::closeModals(), 2);
        });
        innerResult = inner.exec();
    });
    QCOMPARE(outer.exec(), int(QDialog::Rejected));
    // inner.exec() returns inside the callback, so its result is stored before outer.exec() can
    // return.
    QCOMPARE(innerResult, int(QDialog::Rejected));
    // The extra parentheses keep the preprocessor from splitting the braced list at its comma.
    QCOMPARE(order, (QStringList{QStringLiteral("inner"), QStringLiteral("outer")}));
}

FOLIO_TEST_MAIN(tst_KUiDriver)
#include "tst_kuidriver.moc"
