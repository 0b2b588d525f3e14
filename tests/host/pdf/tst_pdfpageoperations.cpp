// SPDX-License-Identifier: AGPL-3.0-or-later
// The document's page operations on real files: each result read back page by page with
// pdftotext and checked with qpdf after saving; cancel and pause in the middle; the restore after
// a cancelled reversal; undo and redo; a nested page tree; a 20,000-page reversal.

#include "foliotest.h"

#include "kpdfdocumentnotifier.h"
#include "kpdffixtures.h"
#include "kpdfhostdocument.h"
#include "kpdfhostview.h"
#include "kpdfpagesoperaparam.h"
#include "kthumbnailpanemodel.h"
#include "pdftestsupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>

#include <future>
#include <limits>

using pdftest::Callback;

// Lets QVariant carry the request types, which the table columns and QFETCH need. The macro has to
// stand outside any namespace and ahead of the first use.
Q_DECLARE_METATYPE(KPdfPagesOperaParam)
Q_DECLARE_METATYPE(KPdfInsertPagesRequest)

namespace {

// An upper bound for waiting on a worker thread. It is used up only when something hangs, so it
// costs a passing run nothing.
constexpr int kWaitMs = 20000;

// The pages are 0-based indices, passed on in the order given and with repeats, so that the tests
// can check how the document copes with both.
KPdfPagesOperaParam deleteList(const std::vector<int>& pages, int kind = KPdfOperaDeletePages)
{
    KPdfPagesOperaParam p;
    p.kind = kind;
    p.range.isList = true;
    p.range.pages.assign(pages.begin(), pages.end());
    return p;
}

// Both ends belong to the range: 2 to 6 is five pages. isList is left at its default, which has to
// mean the first and last form.
KPdfPagesOperaParam deleteRange(int first, int last)
{
    KPdfPagesOperaParam p;
    p.kind = KPdfOperaDeletePages;
    p.range.first = first;
    p.range.last = last;
    return p;
}

// Each point is the 0-based index of the page to insert after, -1 being the front, and count
// applies to each point. Width and height are in PDF points.
KPdfInsertPagesRequest insertAfter(const std::vector<int>& points, int count, float w = 200,
                                   float h = 300)
{
    KPdfInsertPagesRequest r;
    r.count = count;
    r.param.kind = KPdfOperaBlankPages;
    r.param.range.isList = true;
    r.param.range.pages.assign(points.begin(), points.end());
    r.setSizePoints(w, h);
    return r;
}

// Lifts a pause when a check fails, so that the operation's thread can end.
struct Unblock
{
    Callback& callback;
    // It also runs when the test passes; the operation has ended by then, so the cancel stops
    // nothing.
    ~Unblock() { callback.cancel(); }
};

} // namespace

// The usual path through a test is openCopy(), one or more operations with a Callback, then
// savedLabels(), which compares the page order in the saved file and not just in memory. Each test
// works on its own copy, so saving in place leaves the fixtures unchanged for the others.
class TestPdfPageOperations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void deletesPages_data();
    void deletesPages();
    void refusesToDeleteEveryPage();
    void refusesInvalidRequests_data();
    void refusesInvalidRequests();
    void insertsBlankPages_data();
    void insertsBlankPages();
    void insertedPagesHaveTheRequestedSize();
    void reversesPages_data();
    void reversesPages();
    void reportsRisingProgressToTheLastUnit();
    void cancelKeepsUnitsDone_data();
    void cancelKeepsUnitsDone();
    void pauseHoldsTheDocumentBusy();
    void cancelWhilePaused();
    void restorerPutsOrderBackAfterCancelledReversal();
    void restorerDoesNothingAfterFinishedReversal();
    void undoAndRedoRestoreExactPageList();
    void newOperationDropsRedo();
    void cancelledOperationIsOneUndoStep();
    void signalsChangesQueued();
    void trimsThumbnailSelection();
    void flattensNestedTreeWithInheritedAttributes();
    void reversesTwentyThousandPagesQuickly();

private:
    // A fresh copy of fixture `name`, opened.
    KComPtr<KPdfHostDocument> openCopy(const QString& name);
    // Saves and reads the pages back; checks the file with qpdf on the way.
    QString savedLabels(KPdfHostDocument* doc);

    // Holds the fixtures and the working copies, and deletes them with the test object.
    QTemporaryDir m_dir;
    // Goes into the name of each copy, as QFile::copy() does not overwrite and many tests open the
    // same fixture.
    int m_copies = 0;
};

void TestPdfPageOperations::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A skip here, in initTestCase(), skips the whole class, so the tests themselves need not ask
    // for these tools.
    if (!pdftest::hasTool("pdftotext") || !pdftest::hasTool("qpdf"))
        QSKIP("needs pdftotext and qpdf");
    QString error;
    // Page i carries the label i, so after an operation the labels tell which original page stands
    // where.
    for (int n : {1, 5, 6, 10})
        QVERIFY2(KPdfFixtures::writeNumberedPdf(m_dir.filePath(QStringLiteral("n%1.pdf").arg(n)), n,
                                                QSizeF(612, 792), &error),
                 qPrintable(error));
    QVERIFY2(KPdfFixtures::writeNestedPdf(m_dir.filePath(QStringLiteral("nested.pdf")), 23, 3,
                                          QSizeF(400, 500), &error),
             qPrintable(error));
}

void TestPdfPageOperations::cleanup()
{
    // Each test's copies stay until the end; nothing to close here.
}

// Returns a null pointer when copying or opening fails, and callers check it with QVERIFY. That
// macro cannot be used in here, since it returns without a value.
KComPtr<KPdfHostDocument> TestPdfPageOperations::openCopy(const QString& name)
{
    const QString copy = m_dir.filePath(QStringLiteral("work%1-%2").arg(++m_copies).arg(name));
    if (!QFile::copy(m_dir.filePath(name), copy))
        return {};
    QString error;
    KComPtr<KPdfHostDocument> doc = KPdfHostDocument::open(copy, &error);
    if (!doc)
        qWarning("%s", qPrintable(error));
    return doc;
}

// A failure comes back as text in place of the labels, so the caller's QCOMPARE fails and prints
// the cause. The document is saved over its own file, which clears its modified flag: check
// isModified() before calling this.
QString TestPdfPageOperations::savedLabels(KPdfHostDocument* doc)
{
    QString error;
    if (!doc->save(&error))
        return QStringLiteral("save failed: ") + error;
    QByteArray check;
    if (pdftest::qpdfCheck(doc->filePath(), &check) != 0)
        return QStringLiteral("qpdf --check: ") + QString::fromUtf8(check);
    // Compares the file with the document before any text is read, so a lost page shows up as a
    // wrong count and not as a puzzling label.
    if (pdftest::qpdfPageCount(doc->filePath()) != doc->pageCount())
        return QStringLiteral("qpdf counts %1 pages").arg(pdftest::qpdfPageCount(doc->filePath()));
    return pdftest::pageLabels(doc->filePath(), doc->pageCount());
}

// Requests use 0-based indices and the expected labels start at 1: the list {1, 4} removes the
// pages labelled 2 and 5.
void TestPdfPageOperations::deletesPages_data()
{
    QTest::addColumn<KPdfPagesOperaParam>("request");
    QTest::addColumn<QString>("expected");
    QTest::addRow("list") << deleteList({1, 4}) << "1 3 4 6 7 8 9 10";
    // Index 9 appears twice but counts once: pages 1, 6 and 10 go, and seven remain.
    QTest::addRow("list, any order, repeats") << deleteList({9, 0, 9, 5}) << "2 3 4 5 7 8 9";
    QTest::addRow("range") << deleteRange(2, 6) << "1 2 8 9 10";
    QTest::addRow("one page") << deleteRange(9, 9) << "1 2 3 4 5 6 7 8 9";
    KPdfPagesOperaParam blank = deleteList({3, 7}, KPdfOperaDeleteBlankPages);
    // The blank-page deletion copies the selection's form; its pages are in the list anyway.
    blank.range.isList = false;
    blank.range.first = 0;
    blank.range.last = 8;
    // Going by the range here would delete pages 1 to 9 and leave only 10. For this kind the list
    // decides, even with isList false.
    QTest::addRow("blank pages, kind 15") << blank << "1 2 3 5 6 7 9 10";
}

void TestPdfPageOperations::deletesPages()
{
    QFETCH(KPdfPagesOperaParam, request);
    QFETCH(QString, expected);
    KComPtr<KPdfHostDocument> doc = openCopy(QStringLiteral("n10.pdf"));
    QVERIFY(doc);
    Callback callback;
    QCOMPARE(doc->DeletePages(&request, &callback), S_OK);
    // The labels are separated by single spaces, so the page count is the number of spaces plus
    // one.
    QCOMPARE(doc->GetPageCount(), expected.count(QLatin1Char(' ')) + 1);
    // State 0 means idle. The document has to be back there when the call returns, or the save
    // below would be refused.
    QCOMPARE(doc->GetState(), 0);
    QVERIFY(doc->isModified());
    QVERIFY(doc->canUndo());
    QCOMPARE(savedLabels(doc.get()), expected);
}

// Tries both forms of the request, as each names all five pages in its own way. The refusal must
// come before the first unit: no report, no undo step and no modified flag.
void TestPdfPageOperations::refusesToDeleteEveryPage()
{
    KComPtr<KPdfHostDocument> doc = openCopy(QStringLiteral("n5.pdf"));
    QVERIFY(doc);
    Callback callback;
    const KPdfPagesOperaParam all = deleteList({4, 3, 2, 1, 0});
    QVERIFY(kFailed(doc->DeletePages(&all, &callback)));
    const KPdfPagesOperaParam range = deleteRange(0, 4);
    QVERIFY(kFailed(doc->DeletePages(&range, &callback)));
    QCOMPARE(doc->GetPageCount(), 5);
    QVERIFY(!doc->canUndo());
    QVERIFY(!doc->isModified());
    QVERIFY(callback.reports().empty());
    QCOMPARE(savedLabels(doc.get()), QStringLiteral("1 2 3 4 5"));
}

// Each row fills the column of its own operation and passes an empty value for the others. The
// document has five pages, so valid indices run from 0 to 4.
void TestPdfPageOperations::refusesInvalidRequests_data()
{
    QTest::addColumn<int>("operation"); // 0 delete, 1 insert, 2 reverse
    QTest::addColumn<KPdfPagesOperaParam>("request");
    QTest::addColumn<KPdfInsertPagesRequest>("insert");
    QTest::addColumn<QVector<int>>("reverse");
    const KPdfInsertPagesRequest noInsert;
    const KPdfPagesOperaParam noDelete;
    // Index 2 is valid and 5 is one past the last. The request is refused as a whole and page 3
    // stays.
    QTest::addRow("delete past the end") << 0 << deleteList({2, 5}) << noInsert << QVector<int>();
    QTest::addRow("delete negative") << 0 << deleteList({-1}) << noInsert << QVector<int>();
    QTest::addRow("delete nothing") << 0 << deleteList({}) << noInsert << QVector<int>();
    QTest::addRow("delete backwards range") << 0 << deleteRange(3, 1) << noInsert << QVector<int>();
    // Refused at once, without walking two thousand million numbers.
    QTest::addRow("delete range to the largest index")
        << 0 << deleteRange(1, std::numeric_limits<std::int32_t>::max()) << noInsert
        << QVector<int>();
    KPdfInsertPagesRequest farInsert = insertAfter({}, 1);
    farInsert.param.range.isList = false;
    farInsert.param.range.first = 1;
    farInsert.param.range.last = std::numeric_limits<std::int32_t>::max();
    QTest::addRow("insert range to the largest index")
        << 1 << noDelete << farInsert << QVector<int>();
    // The list itself is valid, so only the kind can be the reason for the refusal.
    KPdfPagesOperaParam wrongKind = deleteList({1});
    wrongKind.kind = KPdfOperaPagesFromFile;
    QTest::addRow("delete, wrong kind") << 0 << wrongKind << noInsert << QVector<int>();
    QTest::addRow("insert past the end") << 1 << noDelete << insertAfter({5}, 1) << QVector<int>();
    // -1 is the lowest valid point, in front of the first page.
    QTest::addRow("insert before -1") << 1 << noDelete << insertAfter({-2}, 1) << QVector<int>();
    QTest::addRow("insert none") << 1 << noDelete << insertAfter({1}, 0) << QVector<int>();
    QTest::addRow("insert, zero width")
        << 1 << noDelete << insertAfter({1}, 1, 0, 300) << QVector<int>();
    QTest::addRow("insert, too high")
        << 1 << noDelete << insertAfter({1}, 1, 200, 20000) << QVector<int>();
    // Every ordered comparison with NaN is false, so a test for too small or too large does not
    // catch it unless written with that in mind.
    QTest::addRow("insert, not a number")
        << 1 << noDelete << insertAfter({1}, 1, std::nanf(""), 300) << QVector<int>();
    QTest::addRow("reverse past the end") << 2 << noDelete << noInsert << QVector<int>{0, 5, 2};
    // Five pages have two pairs. A third swap would reach the middle page.
    QTest::addRow("reverse, too many swaps") << 2 << noDelete << noInsert << QVector<int>{0, 4, 3};
    QTest::addRow("reverse, negative swaps") << 2 << noDelete << noInsert << QVector<int>{0, 4, -1};
}

void TestPdfPageOperations::refusesInvalidRequests()
{
    QFETCH(int, operation);
    QFETCH(KPdfPagesOperaParam, request);
    QFETCH(KPdfInsertPagesRequest, insert);
    QFETCH(QVector<int>, reverse);
    KComPtr<KPdfHostDocument> doc = openCopy(QStringLiteral("n5.pdf"));
    QVERIFY(doc);
    Callback callback;
    HRESULT hr = S_OK;
    if (operation == 0)
        hr = doc->DeletePages(&request, &callback);
    else if (operation == 1)
        hr = doc->InsertBlankPages(&insert, &callback);
    else
        hr = doc->ReversePages(reverse[0], reverse[1], reverse[2], &callback);
    // Refused as invalid: not run out of memory or failed half-way.
    QCOMPARE(hr, E_INVALIDARG);
    QCOMPARE(doc->GetPageCount(), 5);
    QVERIFY(!doc->canUndo());
    QCOMPARE(doc->GetState(), 0);
    // Saving after the refusal shows that the document is still usable and that nothing of the
    // request reaches the file.
    QCOMPARE(savedLabels(doc.get()), QStringLiteral("1 2 3 4 5"));
}

// The points refer to the page order before the insertion. With {0, 2} and two pages each, the
// second pair goes behind page 3, although the first pair has by then moved that page along.
void TestPdfPageOperations::insertsBlankPages_data()
{
    QTest::addColumn<KPdfInsertPagesRequest>("request");
    QTest::addColumn<QString>("expected");
    QTest::addRow("after two pages") << insertAfter({0, 2}, 2) << "1 B B 2 3 B B 4 5";
    QTest::addRow("before the first") << insertAfter({-1}, 2) << "B B 1 2 3 4 5";
    QTest::addRow("after the last") << insertAfter({4}, 1) << "1 2 3 4 5 B";
    QTest::addRow("any order") << insertAfter({3, -1}, 1) << "B 1 2 3 4 B 5";
    KPdfInsertPagesRequest range = insertAfter({}, 1);
    range.param.range.isList = false;
    range.param.range.first = 1;
    range.param.range.last = 2;
    // The range names the points, not the places of the new pages: points 1 and 2 get one page
    // each, behind pages 2 and 3.
    QTest::addRow("range of points") << range << "1 2 B 3 B 4 5";
}

void TestPdfPageOperations::insertsBlankPages()
{
    QFETCH(KPdfInsertPagesRequest, request);
    QFETCH(QString, expected);
    KComPtr<KPdfHostDocument> doc = openCopy(QStringLiteral("n5.pdf"));
    QVERIFY(doc);
    Callback callback;
    QCOMPARE(doc->InsertBlankPages(&request, &callback), S_OK);
    QCOMPARE(doc->GetPageCount(), expected.count(QLatin1Char(' ')) + 1);
    // Comes after the insertion, and the labels are read after it, so the notification must leave
    // the page list as it is.
    QCOMPARE(doc->NotifyPagesInserted(), S_OK);
    QCOMPARE(savedLabels(doc.get()), expected);
}

void TestPdfPageOperations::insertedPagesHaveTheRequestedSize()
{
    KComPtr<KPdfHostDocument> doc = openCopy(QStringLiteral("n5.pdf"));
    QVERIFY(doc);
    // A4 as the insert dialog computes it from millimetres.
    const float w = 210 * 72.0f / 25.4f;
    const float h = 297 * 72.0f / 25.4f;
    const KPdfInsertPagesRequest request = insertAfter({0}, 1, w, h);
    Callback callback;
    QCOMPARE(doc->InsertBlankPages(&request, &callback), S_OK);
    float gw = 0, gh = 0;
    // The page was inserted after index 0, so it is at index 1.
    QCOMPARE(doc->GetPageSize(1, &gw, &gh), S_OK);
    // QCOMPARE on floats allows a tiny relative difference.
    QCOMPARE(gw, w);
    QCOMPARE(gh, h);
    // The neighbouring page keeps its own size.
    QCOMPARE(doc->pageSize(0), QSizeF(612, 792));
    QString error;
    QVERIFY2(doc->save(&error), qPrintable(error));
    // pdfinfo counts pages from 1, so page 2 is index 1 here.
    const QByteArray info = pdftest::runTool(
        QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"),
                                    QStringLiteral("2"), doc->filePath()});
    // 210 mm gives 595.2756 points and 297 mm gives 841.8898; pdfinfo prints six significant
    // digits and drops the trailing zero.
    QVERIFY2(info.contains("595.276 x 841.89 pts"), info.constData());
    // Reopened, the size is what was asked for.
    KComPtr<KPdfHostDocument> again = KPdfHostDocument::open(doc->filePath(), &error);
    QVERIFY2(again, qPrintable(error));
    // The size has been through decimal text in the file, hence a tolerance and not an exact
    // match.
    QVERIFY(qAbs(again->pageSize(1).width() - w) < 0.01);
    QVERIFY(qAbs(again->pageSize(1).height() - h) < 0.01);
}

// The number of swaps is half the length of the range, rounded down. From index 1 to 3 that is one
// swap: pages 2 and 4 change places around 3.
void TestPdfPageOperations::reversesPages_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("swaps");
    QTest::addColumn<QString>("expected");
    QTest::addRow("5 pages") << "n5.pdf" << 0 << 4 << 2 << "5 4 3 2 1";
    QTest::addRow("6 pages") << "n6.pdf" << 0 << 5 << 3 << "6 5 4 3 2 1";
    QTest::addRow("1 page") << "n1.pdf" << 0 << 0 << 0 << "1";
    QTest::addRow("middle") << "n5.pdf" << 1 << 3 << 1 << "1 4 3 2 5";
}

void TestPdfPageOperations::reversesPages()
{
    QFETCH(QString, file);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, swaps);
    QFETCH(QString, expected);
    KComPtr<KPdfHostDocument> doc = openCopy(file);
    QVERIFY(doc);
    Callback callback;
    QCOMPARE(doc->ReversePages(first, last, swaps, &callback), S_OK);
    // checkReports() answers with an empty string when it finds nothing wrong, and otherwise with
    // text that QCOMPARE prints.
    QCOMPARE(pdftest::checkReports(callback.reports(), swaps, swaps), QString());
    // A reversal of one page succeeds without a swap, and must not leave an undo step that changes
    // nothing.
    QCOMPARE(doc->canUndo(), swaps > 0);
    QCOMPARE(savedLabels(doc.get()), expected);
}

// The first unit is heard at once; the last always.
void TestPdfPageOperations::reportsRisingProgressToTheLastUnit()
{
    KComPtr<KPdfHostDocument> doc = openCopy(QStringLiteral("n10.pdf"));
    QVERIFY(doc);
    Callback callback;
    const KPdfPagesOperaParam request = deleteList({7, 1, 3});
    QCOMPARE(doc->DeletePages(&request, &callback), S_OK);
    const std::vector<std::pair<int, int>> reports = callback.reports();
    QCOMPARE(pdftest::checkReports(reports, 3, 3), QString());
    // A report is the units done and the total. Three pages are deleted, so the first report is 1
    // of 3.
    QCOMPARE(reports.front(), std::make_pair(1, 3));
}

// The operations are numbered as in refusesInvalidRequests_data(): 0 delete, 1 insert, 2 reverse.
// The cancel comes with the report of unit number at; that unit is already done and is kept.
void TestPdfPageOperations::cancelKeepsUnitsDone_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<int>("at");
    QTest::addColumn<QString>("expected");
    // Deleting 2, 4, 6 and 8, lowest first: the first two go.
    QTest::addRow("delete") << 0 << 2 << "1 3 5 6 7 8 9 10";
    // Inserting two pages after page 1 and two after page 2: three are there.
    QTest::addRow("insert") << 1 << 3 << "1 B B 2 B 3 4 5 6 7 8 9 10";
    // Reversing ten pages: the first two pairs are swapped.
    QTest::addRow("reverse") << 2 << 2 << "10 9 3 4 5 6 7 8 2 1";
}

void TestPdfPageOperations::cancelKeepsUnitsDone()
{
    QFETCH(int, operation);
    QFETCH(int, at);
    QFETCH(QString, expected);
    KComPtr<KPdfHostDocument> doc = openCopy(QStringLiteral("n10.pdf"));
    QVERIFY(doc);
    Callback callback(Callback::Action::Cancel, at);
    HRESULT hr = S_OK;
    if (operation == 0) {
        const KPdfPagesOperaParam request = deleteList({1, 3, 5, 7});
        hr = doc->DeletePages(&request, &callback);
    } else if (operation == 1) {
        const KPdfInsertPagesRequest request = insertAfter({0, 1}, 2);
        hr = doc->InsertBlankPages(&request, &callback);
    } else {
        hr = doc->ReversePages(0, 9, 5, &callback);
    }
    QCOMPARE(hr, E_ABORT);
    // The last report is the unit that cancelled, while the total stays what was asked for: four
    // deletions, two points with two pages each, or five swaps.
    QCOMPARE(pdftest::checkReports(callback.reports(), at,
                                   operation == 0   ? 4
                                   : operation == 1 ? 4
                                                    : 5),
             QString());
    QCOMPARE(doc->GetState(), 0);
    // Although the call returns E_ABORT, the document has changed, so the part that was done must
    // be open to undo.
    QVERIFY(doc->canUndo());
    QCOMPARE(savedLabels(doc.get()), expected);
}

void TestPdfPageOperations::pauseHoldsTheDocumentBusy()
{
    KComPtr<KPdfHostDocument> doc = openCopy(QStringLiteral("n10.pdf"));
    QVERIFY(doc);
    Callback callback(Callback::Action::Pause, 2);
    // Runs on another thread because the call does not return while paused; the test needs its own
    // thread to question the document meanwhile.
    std::future<HRESULT> result =
        std::async(std::launch::async, [&] { return doc->ReversePages(0, 9, 5, &callback); });
    // Must be declared after the future. Locals are destroyed in reverse order, and a future from
    // std::async waits for its thread when destroyed: if a check fails, the cancel has to come
    // first or the test hangs.
    Unblock unblock{callback};
    QVERIFY(callback.waitUntilPaused(kWaitMs));

    // 2 is the state while paused, against 0 when idle.
    QCOMPARE(doc->GetState(), 2);
    // The GUI's queries answer from the snapshot; everything else refuses at once.
    QCOMPARE(doc->GetPageCount(), 10);
    QCOMPARE(doc->pageSize(9), QSizeF(612, 792));
    // A callback of its own for the refused calls: that it has no reports at the end shows that
    // none of them did a unit.
    Callback other;
    const KPdfPagesOperaParam request = deleteList({0});
    QVERIFY(kFailed(doc->DeletePages(&request, &other)));
    QVERIFY(kFailed(doc->ReversePages(0, 9, 5, &other)));
    const KPdfInsertPagesRequest insert = insertAfter({0}, 1);
    QVERIFY(kFailed(doc->InsertBlankPages(&insert, &other)));
    QVector<int> blank;
    QVERIFY(kFailed(doc->DetectEmptyPages(&blank, &other)));
    QString error;
    QVERIFY(!doc->save(&error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!doc->undo());
    QVERIFY(other.reports().empty());

    callback.setPaused(false);
    // The wait has a limit so that an operation that does not resume fails the test, where get()
    // alone would block.
    QCOMPARE(result.wait_for(std::chrono::milliseconds(kWaitMs)), std::future_status::ready);
    QCOMPARE(result.get(), S_OK);
    QCOMPARE(doc->GetState(), 0);
    // The full reversal shows that the refused calls left no trace and that the pause lost no
    // swap.
    QCOMPARE(savedLabels(doc.get()), QStringLiteral("10 9 8 7 6 5 4 3 2 1"));
}

// The pause comes after the first of five deletions. cancel() has to wake the waiting operation as
// well as stop it, and it must not do another unit on the way out: only page 1 is gone.
void TestPdfPageOperations::cancelWhilePaused()
{
    KComPtr<KPdfHostDocument> doc = openCopy(QStringLiteral("n10.pdf"));
    QVERIFY(doc);
    Callback callback(Callback::Action::Pause, 1);
    const KPdfPagesOperaParam request = deleteRange(0, 4);
    std::future<HRESULT> result =
        std::async(std::launch::async, [&] { return doc->DeletePages(&request, &callback); });
    // Declared after the future for the same reason as in pauseHoldsTheDocumentBusy().
    Unblock unblock{callback};
    QVERIFY(callback.waitUntilPaused(kWaitMs));
    callback.cancel();
    QCOMPARE(result.wait_for(std::chrono::milliseconds(kWaitMs)), std::future_status::ready);
    QCOMPARE(result.get(), E_ABORT);
    QCOMPARE(savedLabels(doc.get()), QStringLiteral("2 3 4 5 6 7 8 9 10"));
}

// Three of the five swaps are done, which leaves 10 9 8 4 5 6 7 3 2 1. The restorer is fetched
// after the cancelled call and takes those swaps back together with their undo step.
void TestPdfPageOperations::restorerPutsOrderBackAfterCancelledReversal()
{
    KComPtr<KPdfHostDocument> doc = openCopy(QStringLiteral("n10.pdf"));
    QVERIFY(doc);
    Callback callback(Callback::Action::Cancel, 3);
    QCOMPARE(doc->ReversePages(0, 9, 5, &callback), E_ABORT);
    QVERIFY(doc->isModified());
    KComPtr<IKDocAction> restorer;
    QCOMPARE(doc->GetReverseRestorer(restorer.put()), S_OK);
    QVERIFY(restorer);
    QCOMPARE(restorer->Invoke(), S_OK);
    // As if the reversal had never run.
    QVERIFY(!doc->canUndo());
    QVERIFY(!doc->isModified());
    QCOMPARE(savedLabels(doc.get()), QStringLiteral("1 2 3 4 5 6 7 8 9 10"));
    // A second call has nothing left to do.
    QCOMPARE(restorer->Invoke(), S_OK);
    QCOMPARE(doc->GetPageCount(), 10);
}

// A caller may fetch and invoke the restorer whatever the outcome. After a complete reversal it
// must keep both the new order and its undo step.
void TestPdfPageOperations::restorerDoesNothingAfterFinishedReversal()
{
    KComPtr<KPdfHostDocument> doc = openCopy(QStringLiteral("n5.pdf"));
    QVERIFY(doc);
    Callback callback;
    QCOMPARE(doc->ReversePages(0, 4, 2, &callback), S_OK);
    KComPtr<IKDocAction> restorer;
    QCOMPARE(doc->GetReverseRestorer(restorer.put()), S_OK);
    QCOMPARE(restorer->Invoke(), S_OK);
    QVERIFY(doc->canUndo());
    QCOMPARE(savedLabels(doc.get()), QStringLiteral("5 4 3 2 1"));
}

void TestPdfPageOperations::undoAndRedoRestoreExactPageList()
{
    KComPtr<KPdfHostDocument> doc = openCopy(QStringLiteral("n5.pdf"));
    QVERIFY(doc);
    QVERIFY(!doc->canUndo());
    QVERIFY(!doc->canRedo());
    // With no history undo() returns false and does nothing; redo() is checked in the same way at
    // the end.
    QVERIFY(!doc->undo());
    Callback callback;
    const KPdfPagesOperaParam del = deleteList({1});
    QCOMPARE(doc->DeletePages(&del, &callback), S_OK);
    const KPdfInsertPagesRequest ins = insertAfter({-1}, 1);
    QCOMPARE(doc->InsertBlankPages(&ins, &callback), S_OK);
    QCOMPARE(doc->ReversePages(0, 4, 2, &callback), S_OK);
    QCOMPARE(doc->undoText(), QStringLiteral("Reverse pages"));

    // states[i] is the order after i operations. Page 2 is deleted, a blank goes in front, then
    // the five pages are reversed.
    const QStringList states{"1 2 3 4 5", "1 3 4 5", "B 1 3 4 5", "5 4 3 1 B"};
    // Each step is saved before the next, so a save must keep the history: undo and redo go on
    // across it.
    for (int i = 2; i >= 0; --i) {
        QVERIFY(doc->undo());
        QCOMPARE(savedLabels(doc.get()), states[i]);
    }
    QVERIFY(!doc->canUndo());
    // With everything undone, the next redo is the first operation, not the last one undone from
    // the top.
    QCOMPARE(doc->redoText(), QStringLiteral("Delete pages"));
    for (int i = 1; i <= 3; ++i) {
        QVERIFY(doc->redo());
        QCOMPARE(savedLabels(doc.get()), states[i]);
    }
    QVERIFY(!doc->canRedo());
    QVERIFY(!doc->redo());
}

// The undone reversal leaves the history as soon as the deletion is made. One undo then empties
// it, which shows that the reversal is not still below the deletion.
void TestPdfPageOperations::newOperationDropsRedo()
{
    KComPtr<KPdfHostDocument> doc = openCopy(QStringLiteral("n5.pdf"));
    QVERIFY(doc);
    Callback callback;
    QCOMPARE(doc->ReversePages(0, 4, 2, &callback), S_OK);
    QVERIFY(doc->undo());
    QVERIFY(doc->canRedo());
    const KPdfPagesOperaParam del = deleteList({0});
    QCOMPARE(doc->DeletePages(&del, &callback), S_OK);
    QVERIFY(!doc->canRedo());
    QVERIFY(doc->undo());
    QVERIFY(!doc->canUndo());
    QCOMPARE(savedLabels(doc.get()), QStringLiteral("1 2 3 4 5"));
}

// The two deletions done before the cancel form a single step: 10 pages become 8, and one undo
// brings back 10. Redo repeats those two only, not the four that were requested.
void TestPdfPageOperations::cancelledOperationIsOneUndoStep()
{
    KComPtr<KPdfHostDocument> doc = openCopy(QStringLiteral("n10.pdf"));
    QVERIFY(doc);
    Callback callback(Callback::Action::Cancel, 2);
    const KPdfPagesOperaParam del = deleteList({0, 1, 2, 3});
    QCOMPARE(doc->DeletePages(&del, &callback), E_ABORT);
    QCOMPARE(doc->GetPageCount(), 8);
    QVERIFY(doc->undo());
    QVERIFY(!doc->canUndo());
    QCOMPARE(doc->GetPageCount(), 10);
    QVERIFY(doc->redo());
    QCOMPARE(savedLabels(doc.get()), QStringLiteral("3 4 5 6 7 8 9 10"));
}

void TestPdfPageOperations::signalsChangesQueued()
{
    KComPtr<KPdfHostDocument> doc = openCopy(QStringLiteral("n5.pdf"));
    QVERIFY(doc);
    // The spies are connected before the operation so that no signal is missed.
    QSignalSpy pages(doc->notifier(), &KPdfDocumentNotifier::pagesChanged);
    QSignalSpy history(doc->notifier(), &KPdfDocumentNotifier::historyChanged);
    QSignalSpy modified(doc->notifier(), &KPdfDocumentNotifier::modifiedChanged);
    QSignalSpy saved(doc->notifier(), &KPdfDocumentNotifier::saved);
    // On a worker, as the module runs it.
    Callback callback;
    std::async(std::launch::async, [&] { return doc->ReversePages(0, 4, 2, &callback); }).get();
    // get() has waited for the worker, but its signals may still be in the event queue.
    // QTRY_COMPARE runs the event loop while it waits; a plain QCOMPARE could look too early.
    QTRY_COMPARE(pages.count(), 1);
    QTRY_COMPARE(history.count(), 1);
    QTRY_COMPARE(modified.count(), 1);
    // Taking the entry out empties the spy, so the count of 1 after the save belongs to the save
    // alone.
    QCOMPARE(modified.takeFirst().at(0).toBool(), true);
    QString error;
    QVERIFY2(doc->save(&error), qPrintable(error));
    // The save runs on this thread and its signals have arrived when it returns, so no waiting is
    // needed.
    QCOMPARE(saved.count(), 1);
    QCOMPARE(saved.takeFirst().at(0).toString(), doc->filePath());
    QCOMPARE(modified.count(), 1);
    QCOMPARE(modified.takeFirst().at(0).toBool(), false);
    QVERIFY(!doc->isModified());
    QVERIFY(doc->undo());
    // This spy was not emptied: one signal is from the reversal and one from the undo.
    QCOMPARE(pages.count(), 2);
    QVERIFY(doc->isModified());
}

void TestPdfPageOperations::trimsThumbnailSelection()
{
    KComPtr<KPdfHostDocument> doc = openCopy(QStringLiteral("n10.pdf"));
    QVERIFY(doc);
    KThumbnailPaneModel* pane = doc->view()->thumbnailPane();
    // Indices 7 and 9 lie in the range to be deleted and 2 lies before it, so only 2 can stay
    // selected.
    pane->setSelection({2, 7, 9});
    doc->view()->setCurrentPage(9);
    Callback callback;
    const KPdfPagesOperaParam del = deleteRange(6, 9);
    std::async(std::launch::async, [&] { return doc->DeletePages(&del, &callback); }).get();
    QTRY_COMPARE(pane->selection(), QVector<int>{2});
    // Six pages are left and the current page 9 is gone, so the view falls back to the last index,
    // 5.
    QCOMPARE(doc->view()->currentPage(), 5);
}

// In a PDF page tree a page can take its resources and its box from a parent node. Reordering
// pages must not lose what they inherit, so the text and the size are both checked after a
// reversal and a deletion.
void TestPdfPageOperations::flattensNestedTreeWithInheritedAttributes()
{
    KComPtr<KPdfHostDocument> doc = openCopy(QStringLiteral("nested.pdf"));
    QVERIFY(doc);
    QCOMPARE(doc->GetPageCount(), 23);
    QCOMPARE(doc->pageSize(22), QSizeF(400, 500));
    Callback callback;
    QCOMPARE(doc->ReversePages(0, 22, 11, &callback), S_OK);
    // After the reversal index 0 is page 23 and index 22 is page 1. Without them the order runs
    // from 22 down to 2.
    const KPdfPagesOperaParam del = deleteList({0, 22});
    QCOMPARE(doc->DeletePages(&del, &callback), S_OK);
    QCOMPARE(doc->GetPageCount(), 21);
    QStringList expected;
    for (int i = 22; i >= 2; --i)
        expected << QString::number(i);
    // Text on every page means its inherited font came along.
    QCOMPARE(savedLabels(doc.get()), expected.join(QLatin1Char(' ')));
    // So did the box: the root's own would be 300 x 300.
    QString error;
    KComPtr<KPdfHostDocument> again = KPdfHostDocument::open(doc->filePath(), &error);
    QVERIFY2(again, qPrintable(error));
    for (int i = 0; i < again->pageCount(); ++i)
        QCOMPARE(again->pageSize(i), QSizeF(400, 500));
    // And after a full rewrite, which drops the old tree nodes.
    const QString full = m_dir.filePath(QStringLiteral("nested-full.pdf"));
    QVERIFY2(doc->saveAs(full, true, &error), qPrintable(error));
    QCOMPARE(pdftest::qpdfCheck(full), 0);
    QCOMPARE(pdftest::pageLabels(full, 21), expected.join(QLatin1Char(' ')));
}

void TestPdfPageOperations::reversesTwentyThousandPagesQuickly()
{
    // This file is written for this test alone, so it is opened directly and saved in place; the
    // checks below read the same path.
    const QString path = m_dir.filePath(QStringLiteral("n20000.pdf"));
    QString error;
    QVERIFY2(KPdfFixtures::writeNumberedPdf(path, 20000, QSizeF(612, 792), &error),
             qPrintable(error));
    KComPtr<KPdfHostDocument> doc = KPdfHostDocument::open(path, &error);
    QVERIFY2(doc, qPrintable(error));
    Callback callback;
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(doc->ReversePages(0, 19999, 10000, &callback), S_OK);
    // restart() returns the time so far and starts again from zero, so the save is measured on its
    // own. Both times are only printed, as a limit would depend on the machine.
    const qint64 reverseMs = timer.restart();
    QVERIFY2(doc->save(&error), qPrintable(error));
    const qint64 saveMs = timer.elapsed();
    qInfo("reversing 20,000 pages: %lld ms; incremental save: %lld ms", reverseMs, saveMs);
    // Heard when the percent rises, at most every few milliseconds: not once per swap.
    QCOMPARE(pdftest::checkReports(callback.reports(), 10000, 10000), QString());
    // One report for each percent from 0 to 100 makes 101 at most, for 10,000 swaps.
    QVERIFY2(callback.reports().size() <= 101,
             qPrintable(QString::number(callback.reports().size())));
    QCOMPARE(pdftest::qpdfPageCount(path), 20000);
    QCOMPARE(pdftest::pageLabel(path, 1), QStringLiteral("20000"));
    // In the reversed file page p shows 20001 - p, and 20001 - 12345 is 7656.
    QCOMPARE(pdftest::pageLabel(path, 12345), QStringLiteral("7656"));
    QCOMPARE(pdftest::pageLabel(path, 20000), QStringLiteral("1"));
    // Frees the space early. If a check fails first, the file goes with the temporary directory.
    QFile::remove(path);
}

FOLIO_TEST_MAIN(TestPdfPageOperations)
#include "tst_pdfpageoperations.moc"
