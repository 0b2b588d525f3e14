// SPDX-License-Identifier: AGPL-3.0-or-later
// KPdfPageList: the page operations on the list alone, unit by unit.

#include "foliotest.h"

#include "kpdfpagelist.h"

#include <memory>
#include <stdexcept>

namespace {

// A list of pages numbered 1..n (their object numbers).
KPdfPageList numbered(int n)
{
    // Index i - 1 holds number i, so a test row that names index 2 means the page labelled 3.
    QVector<KPdfPageList::Entry> entries;
    for (int i = 1; i <= n; ++i)
        entries << KPdfPageList::Entry{i, 0, QSizeF(100, 100)};
    return KPdfPageList(entries);
}

// Joins the object numbers with spaces, so a whole page order is compared as one string. Numbers
// from 1000 up are pages made by an insertion and read as B; the copies made by duplicating or
// replacing stay at 102 to 106 and keep their number.
QString labels(const KPdfPageList& list)
{
    QStringList out;
    for (const KPdfPageList::Entry& e : list.entries())
        out << (e.num >= 1000 ? QStringLiteral("B") : QString::number(e.num));
    return out.join(QLatin1Char(' '));
}

// Stops before unit `stopAt` (0-based); -1 never.
KPdfPageList::Units stopping(int stopAt, QVector<int>* reports)
{
    // The count lives on the heap because the lambda captures by value and is const: a plain int
    // could not be raised, and copies of the callback would count separately. With stopAt 2 the
    // answers are yes, yes, no; with -1 the count is not touched.
    auto asked = std::make_shared<int>(0);
    KPdfPageList::Units units;
    units.proceed = [stopAt, asked] { return stopAt < 0 || (*asked)++ < stopAt; };
    // Keeps the done count and ignores the total. The vector is written through the pointer, so it
    // has to outlive the operation.
    units.progress = [reports](int done, int) { reports->append(done); };
    return units;
}

} // namespace

// QtTest runs each test slot once per row of the _data slot named after it, and each run builds a
// new list, so rows cannot affect one another. As the class sits in a .cpp file, Q_OBJECT needs
// the moc include at the end.
class TestPdfPageList : public QObject
{
    Q_OBJECT

private slots:
    void removes_data();
    void removes();
    void reverses_data();
    void reverses();
    void inserts_data();
    void inserts();
    void insertLeavesListWhenMakingFails();
    void moves_data();
    void moves();
    void duplicatesAndReplaces_data();
    void duplicatesAndReplaces();
};

// A position counts in the list as it was before the move, and the moved pages land in front of
// the page found there. Position 6 in a list of six is therefore the end.
void TestPdfPageList::moves_data()
{
    QTest::addColumn<QVector<int>>("indices");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("stopAt");
    QTest::addColumn<QString>("expected");
    QTest::addRow("a run forward") << QVector<int>{1, 2} << 5 << -1 << "1 4 5 2 3 6";
    QTest::addRow("scattered back") << QVector<int>{3, 5} << 1 << -1 << "1 4 6 2 3 5";
    // The target, index 2, is itself moved. Of the pages before it only 2 stays, so 1 3 5 go
    // behind 2 and in front of 4.
    QTest::addRow("before one of them") << QVector<int>{0, 2, 4} << 2 << -1 << "2 1 3 5 4 6";
    QTest::addRow("to the end") << QVector<int>{0} << 6 << -1 << "2 3 4 5 6 1";
    QTest::addRow("in place") << QVector<int>{2, 3} << 3 << -1 << "1 2 3 4 5 6";
    // One page is one unit: page 1 has gone to the end, while 3 and 5 keep their places.
    QTest::addRow("stopped after one") << QVector<int>{0, 2, 4} << 6 << 1 << "2 3 4 5 6 1";
    QTest::addRow("stopped at once") << QVector<int>{0, 2, 4} << 6 << 0 << "1 2 3 4 5 6";
}

void TestPdfPageList::moves()
{
    QFETCH(QVector<int>, indices);
    QFETCH(int, position);
    QFETCH(int, stopAt);
    QFETCH(QString, expected);
    KPdfPageList list = numbered(6);
    QVector<int> reports;
    const KPdfPageList::Outcome outcome = list.move(
        std::vector<int>(indices.begin(), indices.end()), position, stopping(stopAt, &reports));
    QCOMPARE(labels(list), expected);
    // The total is what was asked for, even when the operation stops early.
    QCOMPARE(outcome.total, indices.size());
    // A row with a stopAt must name more pages than that number; otherwise the refusal is not
    // reached and the operation counts as finished.
    QCOMPARE(outcome.stopped(), stopAt >= 0);
    QCOMPARE(reports.size(), outcome.done);
}

// The indices refer to the list before any change. A copy goes directly behind its source, so the
// index of page 6 must not slip when copies of 2 and 3 come in ahead of it.
void TestPdfPageList::duplicatesAndReplaces_data()
{
    QTest::addColumn<bool>("duplicate");
    QTest::addColumn<int>("stopAt");
    QTest::addColumn<QString>("expected");
    // Pages 2, 3 and 6; a made page is the page's number plus 100.
    QTest::addRow("duplicate") << true << -1 << "1 2 102 3 103 4 5 6 106";
    QTest::addRow("duplicate, stopped after two") << true << 2 << "1 2 102 3 103 4 5 6";
    QTest::addRow("replace") << false << -1 << "1 102 103 4 5 106";
    QTest::addRow("replace, stopped after one") << false << 1 << "1 102 3 4 5 6";
}

void TestPdfPageList::duplicatesAndReplaces()
{
    QFETCH(bool, duplicate);
    QFETCH(int, stopAt);
    QFETCH(QString, expected);
    KPdfPageList list = numbered(6);
    QVector<int> reports;
    const auto make = [](const KPdfPageList::Entry& e) {
        KPdfPageList::Entry made = e;
        made.num += 100;
        return made;
    };
    const std::vector<int> indices{1, 2, 5};
    const KPdfPageList::Outcome outcome =
        duplicate ? list.duplicate(indices, make, stopping(stopAt, &reports))
                  : list.replace(indices, make, stopping(stopAt, &reports));
    QCOMPARE(labels(list), expected);
    QCOMPARE(outcome.stopped(), stopAt >= 0);
    QCOMPARE(reports.size(), outcome.done);
    // A make that throws leaves the list as it was.
    KPdfPageList other = numbered(6);
    // The second call throws, when one page has already been made. Neither operation may have
    // touched the list by then.
    int made = 0;
    const auto failing = [&made](const KPdfPageList::Entry& e) {
        if (++made == 2)
            throw std::runtime_error("no");
        return e;
    };
    QVERIFY_EXCEPTION_THROWN(duplicate ? other.duplicate(indices, failing, {})
                                       : other.replace(indices, failing, {}),
                             std::runtime_error);
    QCOMPARE(labels(other), QStringLiteral("1 2 3 4 5 6"));
}

// Pages go lowest index first, and the indices keep their original meaning: stopped after two,
// pages 1 and 3 are gone and 5 is still there.
void TestPdfPageList::removes_data()
{
    QTest::addColumn<QVector<int>>("indices");
    QTest::addColumn<int>("stopAt");
    QTest::addColumn<QString>("expected");
    QTest::addRow("all asked") << QVector<int>{0, 2, 4} << -1 << "2 4 6";
    QTest::addRow("stopped after two") << QVector<int>{0, 2, 4} << 2 << "2 4 5 6";
    QTest::addRow("stopped at once") << QVector<int>{0, 2, 4} << 0 << "1 2 3 4 5 6";
}

void TestPdfPageList::removes()
{
    QFETCH(QVector<int>, indices);
    QFETCH(int, stopAt);
    QFETCH(QString, expected);
    KPdfPageList list = numbered(6);
    QVector<int> reports;
    const KPdfPageList::Outcome outcome =
        list.remove(std::vector<int>(indices.begin(), indices.end()), stopping(stopAt, &reports));
    QCOMPARE(labels(list), expected);
    QCOMPARE(outcome.total, indices.size());
    QCOMPARE(outcome.stopped(), stopAt >= 0);
    QCOMPARE(reports.size(), outcome.done);
}

// The caller gives the number of swaps, half the pages from first to last, rounded down: 5 pages
// need 2 and the middle one stays. A unit is one swap, so stopping after one exchanges only pages
// 1 and 6.
void TestPdfPageList::reverses_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("swaps");
    QTest::addColumn<int>("stopAt");
    QTest::addColumn<QString>("expected");
    QTest::addRow("odd") << 5 << 0 << 4 << 2 << -1 << "5 4 3 2 1";
    QTest::addRow("even") << 6 << 0 << 5 << 3 << -1 << "6 5 4 3 2 1";
    QTest::addRow("one page") << 1 << 0 << 0 << 0 << -1 << "1";
    QTest::addRow("stopped after one") << 6 << 0 << 5 << 3 << 1 << "6 2 3 4 5 1";
    QTest::addRow("part") << 6 << 1 << 4 << 2 << -1 << "1 5 4 3 2 6";
}

void TestPdfPageList::reverses()
{
    QFETCH(int, count);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, swaps);
    QFETCH(int, stopAt);
    QFETCH(QString, expected);
    KPdfPageList list = numbered(count);
    QVector<int> reports;
    list.reverse(first, last, swaps, stopping(stopAt, &reports));
    QCOMPARE(labels(list), expected);
}

// A point is the index of the page to insert after, with -1 for the front, and count pages go in
// at each point.
void TestPdfPageList::inserts_data()
{
    QTest::addColumn<QVector<int>>("points");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("stopAt");
    QTest::addColumn<QString>("expected");
    QTest::addRow("before first") << QVector<int>{-1} << 2 << -1 << "B B 1 2 3";
    QTest::addRow("after each") << QVector<int>{0, 1, 2} << 1 << -1 << "1 B 2 B 3 B";
    // Equal points are not merged: each brings its own page.
    QTest::addRow("same point twice") << QVector<int>{1, 1} << 1 << -1 << "1 2 B B 3";
    // The unit is a single page, not a point. Two points with two pages make four units, and the
    // third is the first page behind page 3.
    QTest::addRow("stopped after three") << QVector<int>{-1, 2} << 2 << 3 << "B B 1 2 3 B";
    QTest::addRow("stopped at once") << QVector<int>{0} << 2 << 0 << "1 2 3";
}

void TestPdfPageList::inserts()
{
    QFETCH(QVector<int>, points);
    QFETCH(int, count);
    QFETCH(int, stopAt);
    QFETCH(QString, expected);
    KPdfPageList list = numbered(3);
    int made = 0;
    QVector<int> reports;
    const KPdfPageList::Outcome outcome = list.insert(
        std::vector<int>(points.begin(), points.end()), count,
        [&made] {
            return KPdfPageList::Entry{1000 + made++, 0, QSizeF(5, 5)};
        },
        stopping(stopAt, &reports));
    QCOMPARE(labels(list), expected);
    // The maker runs once per page that ends up in the list, and not at all when stopped at once.
    QCOMPARE(outcome.done, made);
    QCOMPARE(reports.size(), made);
}

// Two pages at each of two points need four calls and the third throws, after the first point's
// pages are complete. Even those must not show in the list.
void TestPdfPageList::insertLeavesListWhenMakingFails()
{
    KPdfPageList list = numbered(3);
    int made = 0;
    bool threw = false;
    try {
        list.insert({0, 1}, 2,
                    [&made] {
                        if (made == 2)
                            throw std::runtime_error("no more");
                        return KPdfPageList::Entry{1000 + made++, 0, QSizeF(5, 5)};
                    },
                    {});
    } catch (const std::runtime_error&) {
        threw = true;
    }
    QVERIFY(threw);
    QCOMPARE(labels(list), QStringLiteral("1 2 3"));
}

FOLIO_TEST_MAIN(TestPdfPageList)
#include "tst_pdfpagelist.moc"
