// SPDX-License-Identifier: AGPL-3.0-or-later
#include "operations/insert/kinsertpagesrules.h"

#include <QtTest>

#include <numeric>

// The insert dialog's rules without a widget: destination texts, presets, limits, units and the
// file groups.
class tst_InsertPagesRules : public QObject
{
    Q_OBJECT
private slots:
    void parsesDestinationTexts_data();
    void parsesDestinationTexts();
    void filtersOddAndEvenPages_data();
    void filtersOddAndEvenPages();
    void parsesLongTextsInLinearTime();
    void findsPresetsInEitherDirection_data();
    void findsPresetsInEitherDirection();
    void clampsPageSides_data();
    void clampsPageSides();
    void convertsMillimetresToPoints_data();
    void convertsMillimetresToPoints();
    void readsTheStoredCustomSize_data();
    void readsTheStoredCustomSize();
    void classifiesFilesBySuffix_data();
    void classifiesFilesBySuffix();
};

using Indices = QVector<int>;

// Both ends belong to the result and the direction follows the arguments: span(0, 2) gives 0, 1, 2
// and span(2, 0) gives 2, 1, 0. Equal arguments give a list of one.
static Indices span(int from, int to)
{
    Indices r;
    for (int i = from; from <= to ? i <= to : i >= to; i += from <= to ? 1 : -1)
        r << i;
    return r;
}

void tst_InsertPagesRules::parsesDestinationTexts_data()
{
    // QFETCH looks a column up by name and type at run time, so a renamed or retyped column has to
    // change here and in the test function together.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<Indices>("expected");

    // Texts count pages from 1, results from 0. Here 1 gives index 0 and 8 gives 7; the range then
    // adds 1 to 6, leaves out 7, which is already there, and ends with 8 and 9. The first mention
    // of a page fixes its place.
    QTest::addRow("sample, repeats skipped")
        << "1,8,1-10" << 20 << (Indices{0, 7} + span(1, 6) + Indices{8, 9});
    QTest::addRow("one page") << "5" << 10 << Indices{4};
    QTest::addRow("empty end parts skipped") << ",3,5," << 10 << Indices{2, 4};
    // Two commas in a row are two separators in a row, like "3--5".
    QTest::addRow("double comma") << "3,,5" << 10 << Indices{};
    // A dash with nothing after it is dropped at the end of the text, so this is page 5 alone. A
    // dash straight after a comma, as in "3,-5" below, refuses the whole text.
    QTest::addRow("trailing dash") << "5-" << 10 << Indices{4};
    QTest::addRow("descending range") << "12-10" << 20 << Indices{11, 10, 9};
    QTest::addRow("descending 10-8") << "10-8" << 10 << Indices{9, 8, 7};
    QTest::addRow("range then overlap") << "1-3,2-5" << 10 << Indices{0, 1, 2, 3, 4};
    QTest::addRow("em dash") << QString::fromUtf8("2\u20144") << 10 << Indices{1, 2, 3};
    QTest::addRow("fullwidth comma") << QString::fromUtf8("2\uFF0C4") << 10 << Indices{1, 3};
    QTest::addRow("last page") << "10" << 10 << Indices{9};
    QTest::addRow("empty text") << "" << 10 << Indices{};
    QTest::addRow("comma dash") << "3,-5" << 10 << Indices{};
    QTest::addRow("double dash") << "3--5" << 10 << Indices{};
    QTest::addRow("double comma dash") << "3,,-5" << 10 << Indices{};
    QTest::addRow("zero") << "0" << 10 << Indices{};
    QTest::addRow("leading zero") << "03" << 10 << Indices{};
    QTest::addRow("letter") << "3a" << 10 << Indices{};
    QTest::addRow("space after comma") << "1, 2" << 10 << Indices{};
    QTest::addRow("space inside") << "1 -2" << 10 << Indices{};
    // In a regular expression a dollar anchor also matches just before a final line feed. This row
    // makes sure that such a text is refused, even though "48-" alone has the accepted form of
    // "5-".
    QTest::addRow("final line feed") << "48-\n" << 100 << Indices{};
    QTest::addRow("line feed inside") << "4\n8" << 100 << Indices{};
    QTest::addRow("past the end") << "7" << 5 << Indices{};
    QTest::addRow("range past the end") << "4-7" << 5 << Indices{};
    // A text is taken whole or not at all: 1 and 2 fit the maximum of 5, but 99 does not, so
    // nothing is returned.
    QTest::addRow("one bad number empties all") << "1,2,99" << 5 << Indices{};
    QTest::addRow("maximum 0 accepts nothing") << "1" << 0 << Indices{};
    QTest::addRow("maximum 0, range") << "1-3" << 0 << Indices{};
    QTest::addRow("negative maximum") << "1" << -4 << Indices{};
    // Just the first seven digits count: 123456789 is read as page 1234567, which is within the
    // maximum and gives index 1234566.
    QTest::addRow("9 digits count by 7") << "123456789" << 2000000 << Indices{1234566};
    // The cut comes before the check against the maximum. 12345678 becomes 1234567, one more than
    // this maximum, and is refused; the next row raises the maximum by one and the same text
    // passes.
    QTest::addRow("8 digits past the end") << "12345678" << 1234566 << Indices{};
    QTest::addRow("8 digits cut to the last page") << "12345678" << 1234567 << Indices{1234566};
    // The far end of a range is not trimmed to the maximum: 9999999 is above 20000, so even the
    // pages that exist are left out.
    QTest::addRow("7-digit range past 20000") << "1-9999999" << 20000 << Indices{};
    // This row and the next stand on both sides of 50 entries and show that the list is not cut
    // there.
    QTest::addRow("51 points") << "1-51" << 60 << span(0, 50);
    QTest::addRow("50 points") << "1-50" << 60 << span(0, 49);
}

void tst_InsertPagesRules::parsesDestinationTexts()
{
    QFETCH(QString, text);
    QFETCH(int, maximum);
    QFETCH(Indices, expected);
    // The lists are compared element by element, so a wrong order fails just as a missing page
    // does.
    QCOMPARE(parsePageNumbers(text, KPageNumbersAll, maximum), expected);
}

void tst_InsertPagesRules::filtersOddAndEvenPages_data()
{
    // The filter is a plain int so that the last row can pass 7, a value outside the three named
    // filters, which selects nothing.
    QTest::addColumn<int>("filter");
    QTest::addColumn<Indices>("expected");
    QTest::addRow("all") << int(KPageNumbersAll) << span(0, 5);
    // Odd and even refer to the page numbers in the text, not to the indices: pages 1, 3 and 5
    // come back as 0, 2 and 4.
    QTest::addRow("odd") << int(KPageNumbersOdd) << Indices{0, 2, 4};
    QTest::addRow("even") << int(KPageNumbersEven) << Indices{1, 3, 5};
    QTest::addRow("other") << 7 << Indices{};
}

void tst_InsertPagesRules::filtersOddAndEvenPages()
{
    QFETCH(int, filter);
    QFETCH(Indices, expected);
    QCOMPARE(parsePageNumbers(QStringLiteral("1-6"), filter, 6), expected);
    // The maximum comes before the filter: an even number past the end still empties the odd list.
    QCOMPARE(parsePageNumbers(QStringLiteral("1,8"), KPageNumbersOdd, 6), Indices{});
}

void tst_InsertPagesRules::parsesLongTextsInLinearTime()
{
    // 100,000 single pages and a range over all of them: a look-up per number against the list
    // so far would take many seconds.
    QStringList parts;
    for (int i = 1; i <= 100000; ++i)
        parts << QString::number(i);
    // The descending range names pages that are all in the list by then. It must add nothing, so
    // the size stays at 100,000 and the last entry is still page 100,000 from the single numbers.
    parts << QStringLiteral("100000-1");
    QElapsedTimer clock;
    // Started after the parts are built, so that the time covers the join, the parse and the quick
    // checks below, but not the making of 100,000 strings.
    clock.start();
    const Indices pages = parsePageNumbers(parts.join(QLatin1Char(',')), KPageNumbersAll, 100000);
    QCOMPARE(pages.size(), 100000);
    QCOMPARE(pages.front(), 0);
    QCOMPARE(pages.back(), 99999);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // QSKIP leaves the function at this point. The checks of the content above have run by then;
    // what is left out is the time bound.
    QSKIP("the time bound holds for optimised builds only");
#endif
    // About 50 ms here; a look-up in the list so far takes 1.5 s.
    QVERIFY2(clock.elapsed() < 750, qPrintable(QString::number(clock.elapsed())));
}

void tst_InsertPagesRules::findsPresetsInEitherDirection_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // Presets count from 1 in the order of the texts below, so B1, the seventh, has index 7. A
    // size that matches none gives -1.
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    const char* texts[] = {"A1 (594x841mm)", "A2 (420x594mm)", "A3 (297x420mm)",  "A4 (210x297mm)",
                           "A5 (148x210mm)", "A6 (105x148mm)", "B1 (707x1000mm)", "B2 (500x707mm)",
                           "B3 (353x500mm)", "B4 (250x353mm)", "B5 (176x250mm)",  "B6 (125x176mm)"};
    // Runs in parallel with the texts: entry i of both describes the same preset, in millimetres
    // with the shorter side first. A new preset needs an entry in both and a higher loop bound.
    const int sizes[][2] = {{594, 841}, {420, 594}, {297, 420},  {210, 297},
                            {148, 210}, {105, 148}, {707, 1000}, {500, 707},
                            {353, 500}, {250, 353}, {176, 250},  {125, 176}};
    for (int i = 0; i < 12; ++i) {
        QTest::addRow("%s portrait", texts[i]) << sizes[i][0] << sizes[i][1] << i + 1 << texts[i];
        // The sides are swapped but the expected index is the same: 841 x 594 must be found as A1
        // just like 594 x 841.
        QTest::addRow("%s landscape", texts[i]) << sizes[i][1] << sizes[i][0] << i + 1 << texts[i];
    }
    QTest::addRow("custom 300x400") << 300 << 400 << -1 << "";
    QTest::addRow("zero") << 0 << 0 << -1 << "";
}

void tst_InsertPagesRules::findsPresetsInEitherDirection()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, index);
    QFETCH(QString, text);
    QCOMPARE(presetIndexForSize(width, height), index);
    // Rows without a preset carry -1, which must not reach the subtraction and the cast to an
    // unsigned index below.
    if (index > 0) {
        // The list itself starts at 0 while preset indices start at 1, hence the subtraction:
        // index 4 reads entry 3, A4.
        QCOMPARE(QString::fromLatin1(insertPagePresets()[std::size_t(index - 1)].text), text);
        const QSize size = presetSize(index);
        QVERIFY(size.width() < size.height()); // every preset is portrait
        // Sorting the sides turns a landscape row back into portrait, so one comparison serves
        // both directions.
        QCOMPARE(QSize(std::min(width, height), std::max(width, height)), size);
    }
    // Valid indices are 1 to 12. The values just outside, 0 and 13, must give an invalid size and
    // not read past the list.
    QVERIFY(!presetSize(0).isValid());
    QVERIFY(!presetSize(13).isValid());
}

void tst_InsertPagesRules::clampsPageSides_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("clamped");
    // Sides are held between 1 and 5080 mm, both included, so zero and negative values become 1
    // and not an empty page.
    QTest::addRow("zero") << 0 << 1;
    QTest::addRow("negative") << -5 << 1;
    QTest::addRow("one") << 1 << 1;
    QTest::addRow("A4 width") << 210 << 210;
    QTest::addRow("largest") << 5080 << 5080;
    QTest::addRow("6000") << 6000 << 5080;
    QTest::addRow("stored 99999") << 99999 << 5080;
}

void tst_InsertPagesRules::clampsPageSides()
{
    QFETCH(int, side);
    QFETCH(int, clamped);
    QCOMPARE(clampPageSideMm(side), clamped);
    // The size version clamps side by side: 6000 x 210 becomes 5080 x 210, with the height
    // untouched.
    QCOMPARE(clampPageSizeMm(QSize(side, 210)), QSize(clamped, 210));
}

void tst_InsertPagesRules::convertsMillimetresToPoints_data()
{
    QTest::addColumn<float>("millimetres");
    QTest::addColumn<float>("points");
    QTest::addRow("210") << 210.0f << 595.27557f;
    QTest::addRow("297") << 297.0f << 841.88977f;
    // The largest side comes out even: 5080 / 25.4 is 200 inches, and 200 * 72 is 14400 points.
    QTest::addRow("5080") << 5080.0f << 14400.0f;
    QTest::addRow("1") << 1.0f << 2.8346457f;
}

void tst_InsertPagesRules::convertsMillimetresToPoints()
{
    QFETCH(float, millimetres);
    QFETCH(float, points);
    // Single precision in this order: the float the host gets is exactly this one.
    QCOMPARE(millimetresToPoints(millimetres), millimetres * 72.0f / 25.4f);
    // Near 14400 neighbouring floats lie about 0.001 apart, so for the largest side this bound
    // accepts just the one value. For the smaller sizes it leaves room for a rounding step.
    QVERIFY2(std::abs(millimetresToPoints(millimetres) - points) < 0.0001f,
             qPrintable(QString::number(double(millimetresToPoints(millimetres)), 'f', 6)));
    // The way back starts from the rounded table value and rounds again, so its tolerance is ten
    // times wider.
    QVERIFY(std::abs(pointsToMillimetres(points) - millimetres) < 0.001f);
}

void tst_InsertPagesRules::readsTheStoredCustomSize_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QSize>("expected");
    QTest::addRow("both parts") << "300;400" << QSize(300, 400);
    // Empty parts are dropped before the first two are read, so stray separators do not shift the
    // height into the width.
    QTest::addRow("empty parts skipped") << ";300;;400" << QSize(300, 400);
    // The expected 210 x 297 here is the current size that the test passes in as the fallback.
    QTest::addRow("one part keeps the current size") << "300" << QSize(210, 297);
    QTest::addRow("one part and a separator") << "300;" << QSize(210, 297);
    // One unreadable part discards the pair: the valid 400 is not combined with the current width.
    QTest::addRow("not a number") << "wide;400" << QSize(210, 297);
    // Reading does not limit the values. Passed on to clampPageSizeMm, this pair would become 5080
    // x 1.
    QTest::addRow("out of range is kept for the clamp") << "99999;0" << QSize(99999, 0);
}

void tst_InsertPagesRules::readsTheStoredCustomSize()
{
    QFETCH(QString, stored);
    QFETCH(QSize, expected);
    QCOMPARE(parseStoredCustomSize(stored, QSize(210, 297)), expected);
    // The same text as in the first row, so what is written here can be read back as 300 x 400.
    QCOMPARE(formatStoredCustomSize(QStringLiteral("300"), QStringLiteral("400")),
             QStringLiteral("300;400"));
}

void tst_InsertPagesRules::classifiesFilesBySuffix_data()
{
    QTest::addColumn<QString>("path");
    // The group is a number kept as text, which leaves the empty string free to mean an unknown
    // suffix.
    QTest::addColumn<QString>("group");
    QTest::addRow("pdf") << "/tmp/a.pdf"
                         << "1";
    QTest::addRow("upper-case jpg") << "Scan.JPG"
                                    << "3";
    // No suffix and an unknown suffix are different cases: the first falls into the same group as
    // a pdf, the second, in the last row, has no group.
    QTest::addRow("no suffix") << "README"
                               << "1";
    QTest::addRow("single t") << "notes.t"
                              << "2";
    QTest::addRow("htm") << "page.htm"
                         << "8";
    QTest::addRow("tiff") << "x.tiff"
                          << "7";
    QTest::addRow("unknown") << "x.docx"
                             << "";
}

void tst_InsertPagesRules::classifiesFilesBySuffix()
{
    QFETCH(QString, path);
    QFETCH(QString, group);
    QCOMPARE(fileTypeIndex(path), group);
}

// Runs without an application object, so tests added here cannot rely on an event loop or on
// widgets.
QTEST_APPLESS_MAIN(tst_InsertPagesRules)
#include "tst_insertpagesrules.moc"
