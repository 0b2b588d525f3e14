// SPDX-License-Identifier: AGPL-3.0-or-later
#include "foliotest.h"
#include "kcoreapplication.h"
#include "ksettings.h"
#include "kdcinfoc.h"
#include "kfoliohost.h"
#include "khostapplication.h"
#include "kmainwindowobject.h"
#include "kmodaldialoghelper.h"
#include "kpageactions.h"
#include "kpdffixtures.h"
#include "kpdfhostdocument.h"
#include "kpdfhostview.h"
#include "kpdfpagesoperaparam.h"
#include "kthumbnailpanemodel.h"
#include "kxdialogmanager.h"
#include "kxshelldialogfactory.h"
#include "ishelldialog.h"
#include "../host/shell/teststringsmap.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <numeric>

// The insert command end to end: the real module loaded by path into the reference host, its
// dialog answered through the automation driver, real PDF files; the result read back with qpdf
// (page sizes) and pdftotext (page texts) from a saved copy.
class tst_InsertCommand : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs initTestCase once before the first test, init and cleanup around each test
    // function and each data row, and cleanupTestCase once at the end. The module and the host
    // window are therefore shared by the tests, while the document, the hook and the stored size
    // are set up anew for each.
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    // QtTest pairs this with the slot of the same name without the suffix and runs that slot once
    // per row.
    void insertsBlankPagesWhereAsked_data();
    void insertsBlankPagesWhereAsked();
    void tooManySelectedPointsShowTheTips();
    void tooManyTypedPointsShowTheTips();
    void fiftyTypedPointsAreInserted();
    void rememberesTheCustomSize();
    void oneSidedStoredSizeKeepsTheCurrentOne();
    void clampsAStoredSizeAtConfirm();
    void invalidDestinationKeepsTheDialogOpen();
    void cancelInProgressKeepsWhatWasInserted();
    void cancelBeforeTheProgressShowsStopsTheInsertion();
    void escapeBeforeTheProgressShowsIsIgnored();
    void failedInsertionIsReported();
    void silentModeInsertsWithoutADialog();
    void silentModeEndsWhenNothingStarts();
    void fileModeEndsAtUnknownAction();
    void fileModeWithInvalidPagesShowsNoWarning();
    void clipboardSlotDeletesOnlyItsOwnFiles();
    void viewInExclusiveModeOnlyNotifies();
    void thumbnailMenuPostsItsEventFirst();

private:
    struct Choice
    {
        int preset = -1;        // page-size entry; -1 leaves it
        // The width decides for both: with an empty width the height is not typed either.
        QString width, height;  // typed sizes; empty leaves them
        bool landscape = false; // "The transverse"
        int count = 1;
        int destination = 2; // 0 first page, 1 last page, 2 pages
        // Used with destination 2 alone; the other destinations leave the page edit as it is.
        QString pages;       // typed when not null
        bool before = false;
    };
    // Fills in the insert dialog and clicks OK. A QVERIFY that fails in here leaves only this
    // helper; the calling test is marked as failed but goes on.
    static void answer(QWidget* dialog, KUiDriver& driver, const Choice& choice);

    bool openFixture(int pages);
    // Takes zero-based page indexes, while the page texts and the dialog's page edit count from 1.
    void select(const std::vector<std::int32_t>& pages);
    // "Page N" for a page of the fixture, "blank WxH" (points, two decimals) for any other page.
    QStringList layout();
    static QString blank(int widthMm, int heightMm);
    QStringList eventNames() const;
    QList<KUsageEvent> events(const QString& name) const
    {
        return KCoreApplication::instance()->getDcInfo()->events(name);
    }
    // The modal dialog runs inside this call, so a test must construct its KModalDialogHelper
    // before it triggers the command and can check done() only afterwards.
    bool trigger(int index = KInsertFromPageToolbar)
    {
        QString error;
        return m_host->triggerCommand(KActionInsertPages, index, QVariantMap(), &error);
    }
    // Holds the document's next operation after `unit` units until released.
    void holdAt(int unit);
    void release();
    void setStoredCustomSize(const QString& value);
    KComPtr<IShellDialog> createDialog();

    // Declared before m_host, which is built on the raw pointer to this widget: members are
    // destroyed in reverse order, so the host goes first.
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<KFolioHost> m_host;
    QTemporaryDir m_dir;
    // Guards m_release, which the operation hook reads and the test sets; m_released wakes the
    // hook when it changes.
    std::mutex m_lock;
    std::condition_variable m_released;
    bool m_release = false;
    // The unit at which the hook stopped, or -1 as long as it has not. Atomic because the hook
    // writes it while the test polls it without taking m_lock.
    std::atomic<int> m_heldAt{-1};
};

// Under AddressSanitizer the process's data segment holds the sanitizer's shadow memory, far
// above any machine's memory: the insert dialog's memory check would refuse every insertion.
// The threshold the module reads (its settings group) is set out of the way for these tests.
static void liftMemoryThreshold()
{
    KSettings settings;
    settings.beginGroup(KCoreApplication::productVersion());
    settings.beginGroup(QStringLiteral("pdf"));
    settings.beginGroup(QStringLiteral("Application Settings"));
    // The number is 2 to the power of 62, which still fits a signed 64-bit integer. It has to go
    // into these nested groups, product version, then pdf, then Application Settings.
    settings.setValue(QStringLiteral("pdfmemorythreshold"), QStringLiteral("4611686018427387904"));
}

void tst_InsertCommand::initTestCase()
{
    // Done before the module is loaded, so the raised value is already stored whenever the module
    // comes to read it.
    liftMemoryThreshold();
    m_window = std::make_unique<QWidget>();
    m_window->resize(800, 700);
    m_window->show();
    m_host = std::make_unique<KFolioHost>(m_window.get());
    // eventNames() and events() read the usage events back from memory, so without this the event
    // checks would have nothing to look at.
    m_host->keepUsageEventsInMemory();
    // When this check fails, QtTest skips the tests that follow, since none of them can work
    // without the module.
    QVERIFY2(m_host->loadModule(foliotest::binDirectory() + QStringLiteral("/libfolioshift.so")),
             qPrintable(m_host->moduleError()));
    // The module registers its dialog when it is loaded.
    QVERIFY(KxShellDialogFactory::isRegistered(KDlgInsertPages));
}

void tst_InsertCommand::init()
{
    // A flag left true by the previous test's release() would satisfy the hook's wait at once, and
    // holdAt() would no longer hold anything.
    m_release = false;
    // A unit left over from an earlier test, such as 1 or 40, would make waitUntil succeed before
    // the new operation had reached it.
    m_heldAt = -1;
    // A custom size typed in one test is remembered by the settings and would otherwise show up in
    // the dialog of the next.
    setStoredCustomSize(QString());
}

void tst_InsertCommand::cleanup()
{
    // The order matters. A test that failed early may have left the operation waiting in the hook,
    // so it is let go first; then the hook is removed, the thread pool is shut down, and only then
    // is the document closed, when no operation should be using it any more.
    release();
    // There is no document when openFixture() failed, and cleanup still runs then.
    if (KPdfHostDocument* document = m_host->document())
        document->setOperationUnitHookForTesting({});
    m_host->hostApplication()->shutdownThreadPool(10000);
    m_host->closeDocument();
}

void tst_InsertCommand::cleanupTestCase()
{
    // The host holds a plain pointer to the window, so it has to be gone before the window is.
    m_host.reset();
    m_window.reset();
}

// Opens a document whose pages carry the texts "Page 1", "Page 2" and so on, by which layout()
// recognises them. Returns false on failure, so callers wrap it in QVERIFY.
bool tst_InsertCommand::openFixture(int pages)
{
    // The file is named after its page count and written only once, so tests with equal counts
    // share it. They change the open document and save to another path, which keeps the fixture as
    // written.
    const QString path = m_dir.filePath(QStringLiteral("pages%1.pdf").arg(pages));
    if (!QFileInfo::exists(path) && !KPdfFixtures::writeNumberedPdf(path, pages, QSizeF(595, 842)))
        return false;
    QString error;
    KPdfHostDocument::OpenFailure failure;
    if (!m_host->openFile(path, QByteArray(), &error, &failure)) {
        qWarning() << error;
        return false;
    }
    m_host->setCurrentPage(0);
    // Drops whatever opening the file has recorded, so that the exact event lists compared later
    // contain just what the test itself caused.
    KCoreApplication::instance()->getDcInfo()->clear();
    return true;
}

void tst_InsertCommand::select(const std::vector<std::int32_t>& pages)
{
    // Selects by an explicit list of indexes, as if the user had marked these pages before calling
    // the command.
    KPdfPageSelection selection;
    selection.isList = true;
    selection.pages = pages;
    m_host->document()->setDocumentSelection(selection);
}

// The value has the form "width;height" in millimetres, for example "99999;0". Tests also pass
// malformed values on purpose, so nothing is checked or completed here.
void tst_InsertCommand::setStoredCustomSize(const QString& value)
{
    KComPtr<IKPdfCommandHost> commands;
    // The host hands out the interface as an untyped pointer; put() gives the address inside the
    // smart pointer where it is stored.
    m_host->hostApplication()->QueryService(kiidOf<IKPdfCommandHost>(),
                                            reinterpret_cast<void**>(commands.put()));
    QVERIFY(commands);
    QCOMPARE(commands->SetSetting(KSettingInsertNewPageCustomSize, value), S_OK);
}

// Creates the dialog directly, without the command around it, for the modes that the toolbar
// command does not reach. The result may be null, so callers check it before use.
KComPtr<IShellDialog> tst_InsertCommand::createDialog()
{
    KComPtr<IShellDialog> dialog;
    m_host->dialogManager()->CreateShellDialog(KDlgInsertPages, nullptr, 0, 0, nullptr,
                                               dialog.put());
    return dialog;
}

void tst_InsertCommand::holdAt(int unit)
{
    // The hook is called with the units done so far and ignores the total. It acts on an exact
    // match only, so the operation runs freely before and after that unit.
    m_host->document()->setOperationUnitHookForTesting([this, unit](int done, int) {
        if (done != unit)
            return;
        // Published before the wait starts: a test that sees this value knows that the operation
        // has reached the unit and will go no further until released.
        m_heldAt = done;
        std::unique_lock<std::mutex> guard(m_lock);
        // The predicate covers both a release() that came before the wait and a spurious wake-up.
        // The ten-second limit lets the operation go on if a test never releases it, so that the
        // run does not hang.
        m_released.wait_for(guard, std::chrono::seconds(10), [this] { return m_release; });
    });
}

void tst_InsertCommand::release()
{
    // The flag is set under the lock so that the hook cannot check it, find it false and fall
    // asleep just after the notification. It stays true until the next init(), so an operation can
    // be held only once per test.
    std::lock_guard<std::mutex> guard(m_lock);
    m_release = true;
    m_released.notify_all();
}

QString tst_InsertCommand::blank(int widthMm, int heightMm)
{
    // Millimetres to points, at 72 points to 25.4 mm. For A4, 210 mm gives 595.28 and 297 mm gives
    // 841.89. The result is formatted with two decimals just as layout() does it, because the two
    // are compared as strings.
    const float w = float(widthMm) * 72.0f / 25.4f;
    const float h = float(heightMm) * 72.0f / 25.4f;
    return QStringLiteral("blank %1x%2").arg(double(w), 0, 'f', 2).arg(double(h), 0, 'f', 2);
}

// Saves a copy, lets external tools read it, and describes each page in one string. Every failure
// returns an empty list, which cannot match the non-empty layouts the tests expect. Needs qpdf and
// pdftotext on the search path; if one cannot be started, waitForFinished returns false.
QStringList tst_InsertCommand::layout()
{
    const QString out = m_dir.filePath(QStringLiteral("check.pdf"));
    QString error;
    if (!m_host->document()->saveAs(out, true, &error)) {
        qWarning() << "save failed:" << error;
        return {};
    }
    QProcess qpdf;
    // Version 2 of qpdf's JSON output, limited to two keys: the page list, which gives the order
    // and the object references, and the objects themselves.
    qpdf.start(QStringLiteral("qpdf"),
               {QStringLiteral("--json=2"), QStringLiteral("--json-key=pages"),
                QStringLiteral("--json-key=qpdf"), out});
    if (!qpdf.waitForFinished(30000))
        return {};
    const QJsonObject json = QJsonDocument::fromJson(qpdf.readAllStandardOutput()).object();
    // In this format the "qpdf" value is an array: a header with general data at index 0 and the
    // map of all objects at index 1.
    const QJsonObject objects = json.value(QStringLiteral("qpdf")).toArray().at(1).toObject();
    // Resolves a reference such as "5 0 R" through the key "obj:5 0 R". An unknown reference gives
    // an empty object, not an error.
    const auto dict = [&](const QString& ref) {
        return objects.value(QStringLiteral("obj:") + ref)
            .toObject()
            .value(QStringLiteral("value"))
            .toObject();
    };
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), out, QStringLiteral("-")});
    if (!text.waitForFinished(30000))
        return {};
    // pdftotext ends each page with a form feed, so piece i is the text of page i. The empty piece
    // after the last form feed does no harm, because the loop below runs over qpdf's page list.
    const QStringList texts = QString::fromUtf8(text.readAllStandardOutput()).split(QChar('\f'));
    QStringList pages;
    const QJsonArray list = json.value(QStringLiteral("pages")).toArray();
    for (int i = 0; i < list.size(); ++i) {
        // A page with this text came from the fixture, and its whole match, such as "Page 12",
        // becomes the entry. Pages without it count as inserted and are described by their size.
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("Page (\\d+)")).match(texts.value(i));
        if (m.hasMatch()) {
            pages << m.captured(0);
            continue;
        }
        // The box may be inherited from a page-tree node.
        QJsonObject node = dict(list.at(i).toObject().value(QStringLiteral("object")).toString());
        // Climbs until a node has a box or has no parent, so a page without its own box gets the
        // nearest inherited one.
        while (!node.contains(QStringLiteral("/MediaBox")) &&
               node.contains(QStringLiteral("/Parent")))
            node = dict(node.value(QStringLiteral("/Parent")).toString());
        // The box holds two corners, left, bottom, right and top, so the size is the difference
        // and not simply the last two numbers.
        const QJsonArray box = node.value(QStringLiteral("/MediaBox")).toArray();
        pages << QStringLiteral("blank %1x%2")
                     .arg(box.at(2).toDouble() - box.at(0).toDouble(), 0, 'f', 2)
                     .arg(box.at(3).toDouble() - box.at(1).toDouble(), 0, 'f', 2);
    }
    // The structure of the saved file is checked too: qpdf returns a non-zero code for warnings as
    // well as errors, so a file that merely reads back correctly is not enough.
    QProcess check;
    check.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), out});
    if (!check.waitForFinished(30000) || check.exitCode() != 0) {
        qWarning() << "qpdf --check:" << check.readAllStandardOutput();
        return {};
    }
    return pages;
}

// Names in the order of recording. Comparing the whole list checks the order and also that nothing
// else was recorded.
QStringList tst_InsertCommand::eventNames() const
{
    QStringList names;
    for (const KUsageEvent& e : KCoreApplication::instance()->getDcInfo()->events())
        names << e.name;
    return names;
}

void tst_InsertCommand::answer(QWidget* dialog, KUiDriver& driver, const Choice& choice)
{
    if (choice.preset >= 0)
        driver.selectComboIndex(dialog, QStringLiteral("cbPageSize"), choice.preset);
    if (!choice.width.isEmpty()) {
        for (const auto& [name, value] :
             {std::pair<QString, QString>{QStringLiteral("edtPageWidth"), choice.width},
              std::pair<QString, QString>{QStringLiteral("edtPageHeight"), choice.height}}) {
            auto* edit = qobject_cast<QLineEdit*>(KUiDriver::findChild(dialog, name));
            QVERIFY(edit);
            // Focused first, as a user clicks into it: the edit settles its value on focus, and
            // the driver empties it before it types.
            edit->setFocus(Qt::MouseFocusReason);
            driver.typeText(dialog, name, value);
            // Emitted by hand so that the dialog takes over the typed value now, without depending
            // on Return or on a change of focus.
            emit edit->editingFinished();
        }
    }
    if (choice.landscape)
        driver.selectComboIndex(dialog, QStringLiteral("cbInsertDirection"), 1);
    driver.typeText(dialog, QStringLiteral("sbInsertCount"), QString::number(choice.count));
    // The order has to match the numbers of Choice::destination, which is used as the index.
    const char* radios[] = {"btnDesFirstPage", "btnDesLastPage", "btnDesSpecPages"};
    driver.click(dialog, QString::fromLatin1(radios[choice.destination]));
    // Typed after the "pages" button has been clicked, so that the edit belongs to the chosen
    // destination. Null means leave the edit alone, which is different from an empty string.
    if (choice.destination == 2 && !choice.pages.isNull())
        driver.typeText(dialog, QStringLiteral("edtDesPageNum"), choice.pages);
    driver.selectComboIndex(dialog, QStringLiteral("cbDesPosition"), choice.before ? 1 : 0);
    // The click starts the insertion but nothing here waits for its end. Tests that need to act
    // during the insertion go on in their callback after this returns.
    driver.click(dialog, QStringLiteral("btnOk"));
}

// Both ends are included: titles(3, 4) gives two entries, titles(5, 5) one, and a start above the
// end gives none.
static QStringList titles(int from, int to)
{
    QStringList r;
    for (int i = from; i <= to; ++i)
        r << QStringLiteral("Page %1").arg(i);
    return r;
}

static QStringList repeat(const QString& page, int count)
{
    QStringList r;
    for (int i = 0; i < count; ++i)
        r << page;
    return r;
}

void tst_InsertCommand::insertsBlankPagesWhereAsked_data()
{
    // The column names and types must agree with the QFETCH lines of the test, and each row must
    // fill the columns in this order.
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("preset");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("destination");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("before");
    QTest::addColumn<QStringList>("expected");

    const QString a4 = blank(210, 297);
    // Page numbers refer to the document before the insertion: the blank page after page 2 does
    // not shift what "4" means, so the second one follows the original page 4.
    QTest::addRow("A4 after pages 2 and 4")
        << 5 << 4 << ""
        << "" << false << 1 << 2 << "2,4" << false
        << (titles(1, 2) << a4 << titles(3, 4) << a4 << titles(5, 5));
    // The count applies to each point, so two pages before each of two points add four in all.
    // Landscape swaps the sides of A5, from 148 x 210 to 210 x 148.
    QTest::addRow("A5 landscape, two before pages 1 and 3")
        << 4 << 5 << ""
        << "" << true << 2 << 2 << "1,3" << true
        << (repeat(blank(210, 148), 2)
            << titles(1, 2) << repeat(blank(210, 148), 2) << titles(3, 4));
    QTest::addRow("B5, three before the first page")
        << 3 << 11 << ""
        << "" << false << 3 << 0 << QString() << true
        << (repeat(blank(176, 250), 3) << titles(1, 3));
    QTest::addRow("A6 after the first page") << 3 << 6 << ""
                                             << "" << false << 1 << 0 << QString() << false
                                             << (titles(1, 1) << blank(105, 148) << titles(2, 3));
    QTest::addRow("A1 after the last page") << 3 << 1 << ""
                                            << "" << false << 2 << 1 << QString() << false
                                            << (titles(1, 3) << repeat(blank(594, 841), 2));
    // "Before" works for the last page as well: with ten pages the new one becomes the tenth and
    // the old page 10 the eleventh.
    QTest::addRow("last page, before: after the one before it")
        << 10 << 4 << ""
        << "" << false << 1 << 1 << QString() << true << (titles(1, 9) << a4 << titles(10, 10));
    // A range written backwards is accepted and means the same pages: "5-3" inserts after pages 3,
    // 4 and 5.
    QTest::addRow("typed custom size after a descending range")
        << 6 << -1 << "300"
        << "400" << false << 1 << 2 << "5-3" << false
        << (titles(1, 3) << blank(300, 400) << titles(4, 4) << blank(300, 400) << titles(5, 5)
                         << blank(300, 400) << titles(6, 6));
    // The fixture's 595 points are 209.9 mm, which the dialog cuts to the whole number 209. The
    // new page is therefore 592.44 points wide, slightly narrower than its neighbours.
    QTest::addRow("document's own size by default")
        << 2 << -1 << ""
        << "" << false << 1 << 2 << "1" << false
        << (titles(1, 1) << QStringLiteral("blank %1x%2")
                                .arg(double(float(209) * 72.0f / 25.4f), 0, 'f', 2)
                                .arg(double(float(297) * 72.0f / 25.4f), 0, 'f', 2)
                         << titles(2, 2));
}

void tst_InsertCommand::insertsBlankPagesWhereAsked()
{
    QFETCH(int, pages);
    QFETCH(int, preset);
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(bool, landscape);
    QFETCH(int, count);
    QFETCH(int, destination);
    QFETCH(QString, typed);
    QFETCH(bool, before);
    QFETCH(QStringList, expected);
    QVERIFY(openFixture(pages));

    Choice choice;
    choice.preset = preset;
    choice.width = width;
    choice.height = height;
    choice.landscape = landscape;
    choice.count = count;
    choice.destination = destination;
    choice.pages = typed;
    choice.before = before;
    // The callback runs while trigger() is executing the dialog, so choice is captured by
    // reference and has to outlive that call.
    KModalDialogHelper helper(
        QStringLiteral("KxPdfInsertPagesDialog"),
        [&](QWidget* dialog, KUiDriver& driver) { answer(dialog, driver, choice); });
    QVERIFY(trigger());
    QVERIFY(helper.done());
    // Read before the undo below, which removes the pages again.
    QCOMPARE(layout(), expected);

    // One undo step puts the document back.
    QCOMPARE(m_host->document()->undoText(), QStringLiteral("Insert pages"));
    // One undo must be enough even with several insertion points: afterwards the page count is the
    // old one and nothing is left to undo.
    QVERIFY(m_host->document()->undo());
    QCOMPARE(m_host->document()->pageCount(), pages);
    QVERIFY(!m_host->document()->canUndo());

    QCOMPARE(eventNames(), (QStringList{"pdf_addevalue_insertpage_blankpage_enter",
                                        "pdf_addevalue_insertpage_blankpage_settings",
                                        "pdf_addevalue_insertpage_blankpage_winoperate",
                                        "pdf_addevalue_insertpage_fromfile_result"}));
    // value(0) of an empty list gives a default event, so a missing event makes the comparison
    // fail instead of crashing the test.
    QCOMPARE(events("pdf_addevalue_insertpage_blankpage_enter").value(0).fields.value("source"),
             QStringLiteral("toolbar_page"));
    // The tests in this file see three values here: "1" when the insertion succeeded, "0" when it
    // failed and "2" when it was cancelled.
    QCOMPARE(events("pdf_addevalue_insertpage_fromfile_result").value(0).fields.value("loading"),
             QStringLiteral("1"));
    // This is the count typed for one point, not the total: the A5 row reports 2 although four
    // pages are added.
    QCOMPARE(
        events("pdf_addevalue_insertpage_blankpage_settings").value(0).fields.value("page_sum"),
        QString::number(count));
    QVERIFY(m_host->mainWindowObject()->postedNotifications().contains(1080));
}

void tst_InsertCommand::tooManySelectedPointsShowTheTips()
{
    QVERIFY(openFixture(60));
    // Indexes 0 to 50, that is pages 1 to 51, one more than the limit of 50 allows.
    std::vector<std::int32_t> points(51);
    std::iota(points.begin(), points.end(), 0);
    select(points);
    QString tips;
    KModalDialogHelper helper(QStringLiteral("KxHostTipsDialog"),
                              [&](QWidget* dialog, KUiDriver& driver) {
                                  tips = KUiDriver::text(dialog, QStringLiteral("TipContent"));
                                  driver.click(dialog, QStringLiteral("btnOK"));
                              });
    QVERIFY(trigger());
    QVERIFY(helper.done());
    QCOMPARE(tips,
             QStringLiteral(
                 "You have selected too many insertion points(>50). Please batches operations"));
    // The selection is checked before the insert dialog opens, so there is neither an "enter"
    // event nor any other event of that dialog.
    QCOMPARE(eventNames(), QStringList{"pdf_addevalue_insertpage_fromfile_limittips"});
    QCOMPARE(events("pdf_addevalue_insertpage_fromfile_limittips").value(0).fields.value("click"),
             QStringLiteral("1"));
    QCOMPARE(layout(), titles(1, 60));
}

void tst_InsertCommand::tooManyTypedPointsShowTheTips()
{
    QVERIFY(openFixture(60));
    Choice choice;
    // 51 points again, but typed. They are known only on OK, so here the tips appear on top of the
    // open insert dialog.
    choice.pages = QStringLiteral("1-51");
    bool tipsShown = false;
    KModalDialogHelper tips(QStringLiteral("KxHostTipsDialog"),
                            [&](QWidget* dialog, KUiDriver& driver) {
                                tipsShown = true;
                                driver.click(dialog, QStringLiteral("btnOK"));
                            });
    KModalDialogHelper helper(QStringLiteral("KxPdfInsertPagesDialog"),
                              [&](QWidget* dialog, KUiDriver& driver) {
                                  answer(dialog, driver, choice);
                                  // Nothing started: the dialog is still open for another choice.
                                  QVERIFY(driver.waitUntil([&] { return tipsShown; }, 5000));
                                  QVERIFY(dialog->isVisible());
                                  // The dialog stays open after the tips, and trigger() returns
                                  // only when it is closed.
                                  driver.click(dialog, QStringLiteral("btnCancel"));
                              });
    QVERIFY(trigger());
    QVERIFY(helper.done());
    QVERIFY(tips.done());
    QCOMPARE(layout(), titles(1, 60));
    // No insertion was started, so none may be reported as finished.
    QVERIFY(!eventNames().contains(QStringLiteral("pdf_addevalue_insertpage_fromfile_result")));
}

// The other side of the limit: exactly 50 points are accepted. Each page is followed by one A4
// page, which makes 100 pages.
void tst_InsertCommand::fiftyTypedPointsAreInserted()
{
    QVERIFY(openFixture(50));
    Choice choice;
    choice.preset = 4;
    choice.pages = QStringLiteral("1-50");
    KModalDialogHelper helper(
        QStringLiteral("KxPdfInsertPagesDialog"),
        [&](QWidget* dialog, KUiDriver& driver) { answer(dialog, driver, choice); });
    QVERIFY(trigger());
    QVERIFY(helper.done());
    QStringList expected;
    for (int i = 1; i <= 50; ++i)
        expected << QStringLiteral("Page %1").arg(i) << blank(210, 297);
    QCOMPARE(layout(), expected);
}

void tst_InsertCommand::rememberesTheCustomSize()
{
    QVERIFY(openFixture(2));
    Choice choice;
    choice.width = QStringLiteral("300");
    choice.height = QStringLiteral("400");
    choice.pages = QStringLiteral("1");
    QString customText;
    KModalDialogHelper first(
        QStringLiteral("KxPdfInsertPagesDialog"),
        [&](QWidget* dialog, KUiDriver& driver) { answer(dialog, driver, choice); });
    QVERIFY(trigger());
    QVERIFY(first.done());

    // Starts as a valid value, so the check for an invalid one below also proves that the callback
    // really read the item.
    QVariant listed = QStringLiteral("unset");
    KModalDialogHelper second(QStringLiteral("KxPdfInsertPagesDialog"), [&](QWidget* dialog,
                                                                            KUiDriver& driver) {
        auto* combo =
            qobject_cast<QComboBox*>(KUiDriver::findChild(dialog, QStringLiteral("cbPageSize")));
        QVERIFY(combo);
        // Entry 13 is the custom size. It is read before it is selected, to see what the dialog
        // offered on its own.
        customText = combo->itemText(13);
        listed = combo->itemData(13, Qt::SizeHintRole);
        driver.selectComboIndex(dialog, QStringLiteral("cbPageSize"), 13);
        // The document already has three pages from the first run, the blank one being the second,
        // so "3" is the old page 2 and the new page goes to the end.
        driver.typeText(dialog, QStringLiteral("edtDesPageNum"), QStringLiteral("3"));
        driver.click(dialog, QStringLiteral("btnOk"));
    });
    QVERIFY(trigger());
    QVERIFY(second.done());
    QCOMPARE(customText, QStringLiteral("The custom(300x400mm)"));
    QVERIFY(!listed.isValid()); // listed in the open combo box
    QCOMPARE(layout(), (titles(1, 1) << blank(300, 400) << titles(2, 2) << blank(300, 400)));
}

void tst_InsertCommand::oneSidedStoredSizeKeepsTheCurrentOne()
{
    QVERIFY(openFixture(2));
    // The width alone, without the separator and the height.
    setStoredCustomSize(QStringLiteral("300"));
    QString customText;
    KModalDialogHelper helper(QStringLiteral("KxPdfInsertPagesDialog"), [&](QWidget* dialog,
                                                                            KUiDriver& driver) {
        auto* combo =
            qobject_cast<QComboBox*>(KUiDriver::findChild(dialog, QStringLiteral("cbPageSize")));
        QVERIFY(combo);
        customText = combo->itemText(13);
        driver.click(dialog, QStringLiteral("btnCancel"));
    });
    QVERIFY(trigger());
    QVERIFY(helper.done());
    // The document's own size (595 x 842 points), not "300x0".
    QCOMPARE(customText, QStringLiteral("The custom(209x297mm)"));
}

void tst_InsertCommand::clampsAStoredSizeAtConfirm()
{
    QVERIFY(openFixture(2));
    setStoredCustomSize(QStringLiteral("99999;0"));
    KModalDialogHelper helper(
        QStringLiteral("KxPdfInsertPagesDialog"), [&](QWidget* dialog, KUiDriver& driver) {
            // Selects the stored size without typing anything, so the limits have to be applied
            // when OK is clicked and not by the edits.
            driver.selectComboIndex(dialog, QStringLiteral("cbPageSize"), 13);
            driver.typeText(dialog, QStringLiteral("edtDesPageNum"), QStringLiteral("2"));
            driver.click(dialog, QStringLiteral("btnOk"));
        });
    // A host that refused the page would end in the failure message.
    bool failed = false;
    KModalDialogHelper failure(
        QStringLiteral("KxHostMessageDialog"),
        [&](QWidget* d, KUiDriver& driver) {
            failed = true;
            driver.click(d, QStringLiteral("btnYesOK"));
        },
        3000);
    // The message box must not appear. The helper only waits for it, answers it if it comes so
    // that the test does not hang, and does not count its absence as an error.
    failure.setExpectAction(false);
    QVERIFY(trigger());
    QVERIFY(helper.done());
    QVERIFY(!failed);
    // Both sides are brought into range: 99999 mm becomes 5080 mm, which is 14400 points, and 0
    // becomes 1 mm.
    QCOMPARE(layout(), (titles(1, 2) << blank(5080, 1)));
}

void tst_InsertCommand::invalidDestinationKeepsTheDialogOpen()
{
    QVERIFY(openFixture(5));
    bool stillOpen = false;
    bool markShown = false;
    KModalDialogHelper helper(
        QStringLiteral("KxPdfInsertPagesDialog"), [&](QWidget* dialog, KUiDriver& driver) {
            Choice choice;
            // Page 7 does not exist in a document of five pages.
            choice.pages = QStringLiteral("7");
            answer(dialog, driver, choice);
            stillOpen = dialog->isVisible();
            markShown = KUiDriver::isVisible(dialog, QStringLiteral("lbInvalidPageNum"));
            // Closed with the title bar button and not with Cancel, which is why the event below
            // carries "2"; thumbnailMenuPostsItsEventFirst uses Cancel and gets "1".
            driver.click(dialog, QStringLiteral("QPushBtn_close"));
        });
    QVERIFY(trigger());
    QVERIFY(helper.done());
    QVERIFY(stillOpen);
    QVERIFY(markShown);
    QCOMPARE(layout(), titles(1, 5));
    QCOMPARE(events("pdf_addevalue_insertpage_blankpage_winoperate").value(0).fields.value("click"),
             QStringLiteral("2"));
}

void tst_InsertCommand::cancelInProgressKeepsWhatWasInserted()
{
    QVERIFY(openFixture(3));
    // Two points with 100 pages each make 200 pages. Held after unit 40, the insertion is still at
    // the first point, so the result is known exactly.
    holdAt(40);
    KModalDialogHelper dialog(QStringLiteral("KxPdfInsertPagesDialog"),
                              [&](QWidget* d, KUiDriver& driver) {
                                  Choice choice;
                                  choice.preset = 4;
                                  choice.count = 100;
                                  choice.pages = QStringLiteral("1,3");
                                  answer(d, driver, choice);
                              });
    // All three helpers are armed before trigger(), because the dialogs follow one another inside
    // that single call: insert, progress, question.
    KModalDialogHelper progress(
        QStringLiteral("KxHostProgressDialog"),
        [&](QWidget* d, KUiDriver& driver) {
            // Cancel is clicked only once the operation stands still, otherwise the number of
            // inserted pages would depend on timing.
            QVERIFY(driver.waitUntil([&] { return m_heldAt.load() == 40; }, 10000));
            driver.click(d, QStringLiteral("btnCancel"));
        },
        15000);
    QString question;
    KModalDialogHelper ask(
        QStringLiteral("InsertCancelQuestion"),
        [&](QWidget* d, KUiDriver& driver) {
            question = KUiDriver::text(d, QStringLiteral("TipContent"));
            driver.click(d, QStringLiteral("btnYesOK"));
            // Released after the question has been answered, so the operation finds the
            // cancellation when it continues and adds no page 41.
            release();
        },
        15000);
    QVERIFY(trigger());
    QVERIFY(dialog.done());
    QVERIFY(progress.done());
    QVERIFY(ask.done());
    // The command returned only after its insertion had ended.
    QCOMPARE(m_host->document()->GetState(), std::int32_t(KDocStateIdle));
    QVERIFY(question.startsWith(QStringLiteral("Are you sure to terminate the insert operation?")));
    const QStringList pages = layout();
    QCOMPARE(pages.mid(0, 1), titles(1, 1));
    // What had been inserted stays: page 1, then the 40 blank pages, then pages 2 and 3, and
    // nothing after page 3.
    QCOMPARE(pages.mid(1, 40), repeat(blank(210, 297), 40));
    QCOMPARE(pages.mid(41), titles(2, 3));
    const QList<KUsageEvent> results = events("pdf_addevalue_insertpage_fromfile_result");
    QCOMPARE(results.size(), 1);
    QCOMPARE(results.value(0).fields.value("loading"), QStringLiteral("2"));
}

void tst_InsertCommand::cancelBeforeTheProgressShowsStopsTheInsertion()
{
    QVERIFY(openFixture(3));
    // Held at the very first unit, so that the insertion has certainly begun but is far from its
    // end when Cancel is clicked.
    holdAt(1);
    KModalDialogHelper dialog(
        QStringLiteral("KxPdfInsertPagesDialog"), [&](QWidget* d, KUiDriver& driver) {
            Choice choice;
            choice.preset = 4;
            choice.count = 500;
            choice.pages = QStringLiteral("1");
            answer(d, driver, choice);
            QVERIFY(driver.waitUntil([&] { return m_heldAt.load() == 1; }, 10000));
            // Well within the first 500 ms: no progress dialog yet.
            driver.click(d, QStringLiteral("btnCancel"));
            // Only after the click, so that the cancellation is in place before the operation can
            // go on.
            release();
        });
    QVERIFY(trigger());
    QVERIFY(dialog.done());
    QCOMPARE(m_host->document()->GetState(), std::int32_t(KDocStateIdle));
    const QStringList pages = layout();
    // How many pages get in before the stop is not fixed, so the test demands only fewer than all
    // 500, with the three original pages still in their places.
    QVERIFY2(pages.size() < 3 + 500, qPrintable(QString::number(pages.size())));
    QCOMPARE(pages.first(), QStringLiteral("Page 1"));
    QCOMPARE(pages.mid(pages.size() - 2), titles(2, 3));
}

void tst_InsertCommand::escapeBeforeTheProgressShowsIsIgnored()
{
    QVERIFY(openFixture(3));
    holdAt(1);
    bool stillOpen = false;
    KModalDialogHelper dialog(
        QStringLiteral("KxPdfInsertPagesDialog"), [&](QWidget* d, KUiDriver& driver) {
            Choice choice;
            choice.preset = 4;
            choice.count = 2;
            choice.pages = QStringLiteral("1");
            answer(d, driver, choice);
            // Escape has to arrive while the insertion is running. Without the hold, two pages
            // could be finished and the dialog closed before the key is pressed.
            QVERIFY(driver.waitUntil([&] { return m_heldAt.load() == 1; }, 10000));
            driver.pressKey(d, QString(), Qt::Key_Escape);
            // Read before the release, because the dialog closes by itself once the insertion has
            // ended.
            stillOpen = d->isVisible();
            release();
        });
    QVERIFY(trigger());
    QVERIFY(dialog.done());
    QVERIFY(stillOpen);
    QCOMPARE(layout(), (titles(1, 1) << repeat(blank(210, 297), 2) << titles(2, 3)));
}

void tst_InsertCommand::failedInsertionIsReported()
{
    QVERIFY(openFixture(3));
    // Throws at the first unit reported, as if memory had run out in the middle of the operation.
    // The command has to turn this into a message and not let the exception escape.
    m_host->document()->setOperationUnitHookForTesting([](int, int) { throw std::bad_alloc(); });
    QString message;
    KModalDialogHelper dialog(QStringLiteral("KxPdfInsertPagesDialog"),
                              [&](QWidget* d, KUiDriver& driver) {
                                  Choice choice;
                                  choice.preset = 4;
                                  choice.pages = QStringLiteral("2");
                                  answer(d, driver, choice);
                              });
    KModalDialogHelper failure(
        QStringLiteral("KxHostMessageDialog"),
        [&](QWidget* d, KUiDriver& driver) {
            message = KUiDriver::text(d, QStringLiteral("TipContent"));
            driver.click(d, QStringLiteral("btnYesOK"));
        },
        10000);
    QVERIFY(trigger());
    QVERIFY(dialog.done());
    QVERIFY(failure.done());
    QCOMPARE(message, QStringLiteral("The pages could not be inserted."));
    QCOMPARE(events("pdf_addevalue_insertpage_fromfile_result").value(0).fields.value("loading"),
             QStringLiteral("0"));
    // Removed before layout() saves the document, so that the hook cannot throw again there. The
    // page list then shows that the failed insertion left nothing behind.
    m_host->document()->setOperationUnitHookForTesting({});
    QCOMPARE(layout(), titles(1, 3));
}

void tst_InsertCommand::silentModeInsertsWithoutADialog()
{
    QVERIFY(openFixture(3));
    KComPtr<IShellDialog> dialog = createDialog();
    QVERIFY(dialog);
    TestStringsMap params{{QStringLiteral("Position"), QStringLiteral("0")},
                          {QStringLiteral("InsertSilence"), QStringLiteral("true")}};
    KPdfPagesOperaParam request;
    request.kind = KPdfOperaBlankPages;
    request.range.isList = true;
    // Index -1 stands for the place before the first page.
    request.range.pages = {-1};
    // The parameters and the request are handed over by address, so both are locals that live
    // until ShowModal has returned.
    dialog->Set_ObjParam(&params);
    QCOMPARE(dialog->Set_UserData(&request), S_OK);
    QWidget* widget = nullptr;
    dialog->_Handle(&widget);
    bool everShown = false;
    QTimer watch;
    // ShowModal blocks this function, so a timer running in its event loop looks every 5 ms
    // whether the widget has become visible.
    connect(&watch, &QTimer::timeout, this, [&] { everShown = everShown || widget->isVisible(); });
    watch.start(5);
    std::int32_t result = 0;
    QCOMPARE(dialog->ShowModal(&result), S_OK);
    // A silent run reports success through the result just as a confirmed dialog would.
    QCOMPARE(result, 1);
    QVERIFY(!everShown);
    // Before the first page, the first page's size.
    QCOMPARE(layout(), (QStringList{blank(209, 297)} << titles(1, 3)));
}

void tst_InsertCommand::silentModeEndsWhenNothingStarts()
{
    QVERIFY(openFixture(3));
    KComPtr<IShellDialog> dialog = createDialog();
    QVERIFY(dialog);
    TestStringsMap params{{QStringLiteral("InsertSilence"), QStringLiteral("true")}};
    KPdfPagesOperaParam request;
    request.kind = KPdfOperaBlankPages;
    request.range.isList = true;
    request.range.pages = {9}; // page 10 of 3: an invalid destination
    dialog->Set_ObjParam(&params);
    QCOMPARE(dialog->Set_UserData(&request), S_OK);
    QWidget* widget = nullptr;
    dialog->_Handle(&widget);
    // Should the wait not end, this ends it (and the test fails) instead of hanging the run.
    bool rescued = false;
    // The widget is the timer's context object, so Qt drops the call when the widget is destroyed,
    // and it cannot fire during a later test.
    QTimer::singleShot(10000, widget, [&] {
        rescued = true;
        QMetaObject::invokeMethod(widget, "sigQuit");
    });
    std::int32_t result = 0;
    // The call itself succeeds even though nothing was inserted; what counts is that it returns
    // without the rescue timer.
    QCOMPARE(dialog->ShowModal(&result), S_OK);
    QVERIFY(!rescued);
    QCOMPARE(layout(), titles(1, 3));
}

void tst_InsertCommand::fileModeEndsAtUnknownAction()
{
    QVERIFY(openFixture(3));
    KComPtr<IShellDialog> dialog = createDialog();
    QVERIFY(dialog);
    TestStringsMap params{{QStringLiteral("Position"), QStringLiteral("5")},
                          {QStringLiteral("FilterIndex"), QStringLiteral("3")}};
    KPdfPagesOperaParam request;
    request.kind = KPdfOperaPagesFromFile;
    // The file is only named, with an upper-case extension, and not created by this test.
    request.text = m_dir.filePath(QStringLiteral("Scan.JPG"));
    request.range.isList = true;
    request.range.pages = {1};
    dialog->Set_ObjParam(&params);
    QCOMPARE(dialog->Set_UserData(&request), S_OK);
    QString warning;
    // Starts as true, so that false at the end proves that the callback looked.
    bool panelShown = true;
    KModalDialogHelper helper(
        QStringLiteral("KxPdfInsertPagesDialog"), [&](QWidget* d, KUiDriver& driver) {
            panelShown = KUiDriver::isShownWithWindow(d, QStringLiteral("blankPagePanel"));
            // The request holds index 1, the edit shows the page number 2.
            QCOMPARE(KUiDriver::text(d, QStringLiteral("edtDesPageNum")), QStringLiteral("2"));
            // Constructed inside the callback but before the click, because the warning opens from
            // within that click and blocks it until it is answered.
            KModalDialogHelper unknown(QStringLiteral("InsertUnknownActionWarning"),
                                       [&](QWidget* w, KUiDriver& inner) {
                                           Q_UNUSED(inner);
                                           warning = qobject_cast<QMessageBox*>(w)->text();
                                           static_cast<QDialog*>(w)->accept();
                                       });
            driver.click(d, QStringLiteral("btnOk"));
            QVERIFY(unknown.done());
            QVERIFY(d->isVisible()); // it stays open: cancel or close only
            driver.click(d, QStringLiteral("btnCancel"));
        });
    std::int32_t result = 0;
    dialog->ShowModal(&result);
    QVERIFY(helper.done());
    QVERIFY(!panelShown);
    QCOMPARE(warning, QStringLiteral("Unknown action"));
    QCOMPARE(layout(), titles(1, 3));
    // The dialog was created directly and not by the command, so there is no "enter" event. The
    // result, "2" for cancelled, comes before the event for the clicked button.
    QCOMPARE(eventNames(), (QStringList{"pdf_addevalue_insertpage_fromfile_result",
                                        "pdf_addevalue_insertpage_fromfile_winoperate"}));
    QCOMPARE(events("pdf_addevalue_insertpage_fromfile_result").value(0).fields.value("loading"),
             QStringLiteral("2"));
}

void tst_InsertCommand::fileModeWithInvalidPagesShowsNoWarning()
{
    QVERIFY(openFixture(3));
    KComPtr<IShellDialog> dialog = createDialog();
    QVERIFY(dialog);
    TestStringsMap params{{QStringLiteral("Position"), QStringLiteral("5")}};
    KPdfPagesOperaParam request;
    request.kind = KPdfOperaPagesFromFile;
    request.text = QStringLiteral("file.pdf");
    dialog->Set_ObjParam(&params);
    QCOMPARE(dialog->Set_UserData(&request), S_OK);
    bool markShown = false;
    // Rejects the warning if it does appear, so that the test fails at the last check instead of
    // blocking.
    KModalDialogHelper unknown(
        QStringLiteral("InsertUnknownActionWarning"),
        [](QWidget* w, KUiDriver&) { static_cast<QDialog*>(w)->reject(); }, 1000);
    unknown.setExpectAction(false);
    KModalDialogHelper helper(
        QStringLiteral("KxPdfInsertPagesDialog"), [&](QWidget* d, KUiDriver& driver) {
            driver.typeText(d, QStringLiteral("edtDesPageNum"), QStringLiteral("9"));
            driver.click(d, QStringLiteral("btnOk"));
            markShown = KUiDriver::isVisible(d, QStringLiteral("lbInvalidPageNum"));
            driver.click(d, QStringLiteral("btnCancel"));
        });
    std::int32_t result = 0;
    dialog->ShowModal(&result);
    QVERIFY(helper.done());
    QVERIFY(markShown);
    // The page numbers are checked before the action: an invalid page shows the mark and ends
    // there, so the warning for an unknown action is not reached.
    QVERIFY(!unknown.done());
}

void tst_InsertCommand::clipboardSlotDeletesOnlyItsOwnFiles()
{
    QVERIFY(openFixture(3));
    // Someone else's file, handed to the slot by name.
    const QString foreign = m_dir.filePath(QStringLiteral("foreign.pdf"));
    // pages3.pdf exists because openFixture(3) has just opened it.
    QVERIFY(QFile::copy(m_dir.filePath(QStringLiteral("pages3.pdf")), foreign));
    const QString other = m_dir.filePath(QStringLiteral("other.pdf"));
    QVERIFY(QFile::copy(foreign, other));
    QString own;
    {
        // The scope releases the dialog at its end, which is the moment its temporary file has to
        // disappear.
        KComPtr<IShellDialog> dialog = createDialog();
        QVERIFY(dialog);
        QWidget* widget = nullptr;
        dialog->_Handle(&widget);
        // A name passed to the slot does not make the file the dialog's own. Two foreign names in
        // a row also cover the case that a new name replaces an earlier one.
        QVERIFY(
            QMetaObject::invokeMethod(widget, "onNewClipBoardFileFinish", Q_ARG(QString, foreign)));
        QVERIFY(
            QMetaObject::invokeMethod(widget, "onNewClipBoardFileFinish", Q_ARG(QString, other)));
        QVERIFY(
            QMetaObject::invokeMethod(widget, "createClipboardFile", Q_RETURN_ARG(QString, own)));
        QVERIFY(QFileInfo::exists(own));
        // Puts real PDF content under the dialog's own file name, as a finished clipboard export
        // would. The old file is removed first because QFile::rename does not overwrite an
        // existing one.
        QVERIFY(QFile::copy(foreign, own + QStringLiteral(".copy")));
        QFile::remove(own);
        QVERIFY(QFile::rename(own + QStringLiteral(".copy"), own));
        QVERIFY(QMetaObject::invokeMethod(widget, "onNewClipBoardFileFinish", Q_ARG(QString, own)));
    }
    // Polled and not checked once, since the deletion may come only when the event loop runs
    // again.
    QTRY_VERIFY(!QFileInfo::exists(own)); // the dialog's own temporary file goes with it
    QVERIFY(QFileInfo::exists(foreign));
    QVERIFY(QFileInfo::exists(other));
}

void tst_InsertCommand::viewInExclusiveModeOnlyNotifies()
{
    QVERIFY(openFixture(3));
    m_host->view()->setExclusiveMode(true);
    QVERIFY(trigger());
    // Switched back before the checks, so that a failing one does not leave the shared view in
    // this mode.
    m_host->view()->setExclusiveMode(false);
    QVERIFY(m_host->view()->postedNotifications().contains(795));
    // The command counts as handled, yet no dialog opens and not even the "enter" event is
    // recorded.
    QCOMPARE(eventNames(), QStringList());
}

void tst_InsertCommand::thumbnailMenuPostsItsEventFirst()
{
    QVERIFY(openFixture(3));
    KModalDialogHelper helper(
        QStringLiteral("KxPdfInsertPagesDialog"),
        [](QWidget* d, KUiDriver& driver) { driver.click(d, QStringLiteral("btnCancel")); });
    QVERIFY(trigger(KInsertFromThumbnailMenu));
    QVERIFY(helper.done());
    // The same command as from the toolbar, but with the thumbnail event in front of the usual
    // ones and another source in the "enter" event.
    QCOMPARE(eventNames(),
             (QStringList{"pdf_basicfunc_thumbnail", "pdf_addevalue_insertpage_blankpage_enter",
                          "pdf_addevalue_insertpage_blankpage_winoperate"}));
    QCOMPARE(events("pdf_addevalue_insertpage_blankpage_enter").value(0).fields.value("source"),
             QStringLiteral("thumbnail_rightmenu"));
    QCOMPARE(events("pdf_addevalue_insertpage_blankpage_winoperate").value(0).fields.value("click"),
             QStringLiteral("1"));
    QCOMPARE(layout(), titles(1, 3));
}

// The class uses Q_OBJECT inside a .cpp file, so the meta-object code generated for it has to be
// included at the end of this same file.
FOLIO_TEST_MAIN(tst_InsertCommand)
#include "tst_insertcommand.moc"
