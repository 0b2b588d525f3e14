// SPDX-License-Identifier: AGPL-3.0-or-later
#include "core/kpageselection.h"

#include <QtTest>

#include <initializer_list>

namespace {
// Builds the list form; first and last keep their default values.
KPdfPageSelection listOf(std::initializer_list<int> pages)
{
    KPdfPageSelection s;
    s.isList = true;
    s.pages.assign(pages.begin(), pages.end());
    return s;
}
// Builds the range form, with zero-based ends that both belong to the range.
KPdfPageSelection rangeOf(int first, int last)
{
    KPdfPageSelection s;
    s.first = first;
    s.last = last;
    return s;
}
} // namespace

// Lets table columns and QFETCH carry the type. The macro specializes a Qt template, so it has to
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(KPdfPageSelection)

class tst_PageSelection : public QObject
{
    Q_OBJECT
private slots:
    void formatsAndCounts_data();
    void formatsAndCounts();
    void emptyFormsFormatAsNothing_data();
    void emptyFormsFormatAsNothing();
    void copyAssignmentKeepsTheSource();
    void moveAssignmentTakesThePages();
};

void tst_PageSelection::formatsAndCounts_data()
{
    QTest::addColumn<KPdfPageSelection>("selection");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");

    QTest::addRow("single") << listOf({4}) << "5" << 1;
    QTest::addRow("run") << listOf({0, 1, 2}) << "1-3" << 3;
    // Pages are stored from 0 and shown from 1. Sorted, the list is 0, 1, 2, 2, 4, 6, 7, which
    // gives 1-3, 5 and 7-8. The count is 7 and not 6, because the repeated page 2 is counted
    // twice.
    QTest::addRow("unsorted with duplicates") << listOf({6, 0, 1, 2, 4, 7, 2}) << "1-3,5,7-8" << 7;
    QTest::addRow("gaps") << listOf({1, 3}) << "2,4" << 2;
    QTest::addRow("duplicate run") << listOf({3, 3, 4}) << "4-5" << 3;
    QTest::addRow("run then single then run") << listOf({9, 10, 11, 20, 30, 31}) << "10-12,21,31-32" << 6;
    QTest::addRow("range") << rangeOf(2, 5) << "3-6" << 4;
    // A range writes both ends even if they are equal, whereas a list with one page gives a single
    // number.
    QTest::addRow("one-page range") << rangeOf(3, 3) << "4-4" << 1;
}

void tst_PageSelection::formatsAndCounts()
{
    QFETCH(KPdfPageSelection, selection);
    QFETCH(QString, text);
    QFETCH(int, count);
    QVERIFY(!selection.isEmpty());
    QCOMPARE(formatPageSelection(selection), text);
    QCOMPARE(pageSelectionCount(selection), count);
}

void tst_PageSelection::emptyFormsFormatAsNothing_data()
{
    QTest::addColumn<KPdfPageSelection>("selection");
    QTest::addRow("fresh") << KPdfPageSelection();
    QTest::addRow("empty list") << listOf({});
    // A negative end on either side makes the whole range empty, whatever the other end holds.
    QTest::addRow("no first") << rangeOf(-1, 4);
    QTest::addRow("no last") << rangeOf(2, -1);
}

void tst_PageSelection::emptyFormsFormatAsNothing()
{
    QFETCH(KPdfPageSelection, selection);
    QVERIFY(selection.isEmpty());
    QCOMPARE(formatPageSelection(selection), QString());
}

void tst_PageSelection::copyAssignmentKeepsTheSource()
{
    KPdfPageSelection source = listOf({1, 2, 3});
    KPdfPageSelection target = rangeOf(0, 9);
    target = source;
    QCOMPARE(target, source);
    QCOMPARE(source.pages.size(), size_t(3));

    target = target; // self-assignment changes nothing
    QCOMPARE(target, source);
}

void tst_PageSelection::moveAssignmentTakesThePages()
{
    KPdfPageSelection source = listOf({5, 6});
    // Filling the range fields of a list as well shows that the move carries every field, not just
    // those its form uses.
    source.first = 5;
    source.last = 6;
    KPdfPageSelection target = listOf({1, 2, 3, 4});
    target = std::move(source);
    QCOMPARE(target.first, 5);
    QCOMPARE(target.last, 6);
    QVERIFY(target.isList);
    QCOMPARE(target.pages, (std::vector<std::int32_t>{5, 6}));
    QVERIFY(source.pages.empty()); // NOLINT: the moved-from state is part of the contract
    // Plain numbers are copied by a move, so the source keeps 5 here although its pages are gone.
    QCOMPARE(source.first, 5);
}

// No application object is created, as the code tested here needs no event loop.
QTEST_APPLESS_MAIN(tst_PageSelection)
#include "tst_pageselection.moc"
