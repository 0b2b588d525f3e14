// SPDX-License-Identifier: AGPL-3.0-or-later
#include "operations/delete/kdeletepagesrange.h"

#include <QElapsedTimer>
#include <QtTest>

using Verdict = KDeletePagesRange::Verdict;
// Feeds page-list texts to the static functions of KDeletePagesRange and compares the verdict and
// the parsed pages with a table of expected results. The checks run in two parts: small texts
// compare validate() with matchesPattern(), hasChainedRange() and parse(), so the functions cannot
// drift apart, while texts built from MaxLength test the cap and the running time. No state is
// shared between the tests; each row carries its own text and page count. The metatype declaration
// lets a Verdict travel as a column of the test data.
Q_DECLARE_METATYPE(KDeletePagesRange::Verdict)

class tst_DeletePagesRange : public QObject
{
    Q_OBJECT
private slots:
    void checksAndParsesTheTypedText_data();
    void checksAndParsesTheTypedText();
    void capsTheTextLength();
    void longTextsAnswerWithinAKeystroke_data();
    void longTextsAnswerWithinAKeystroke();
};

// Qt Test runs this before the slot of the same name and then calls that slot once per row. The
// values of a row must follow the columns in order and type, and QFETCH finds them by column name.
void tst_DeletePagesRange::checksAndParsesTheTypedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pageCount");
    QTest::addColumn<Verdict>("verdict");
    QTest::addColumn<QVector<int>>("pages");

    const QVector<int> none;
    // A document of 10 pages.
    QTest::addRow("list and range")
        << "1,3,5-9" << 10 << Verdict::Valid << QVector<int>{1, 3, 5, 6, 7, 8, 9};
    // The ends may come in either order, but the pages come out ascending: 9-5 gives 5 to 9.
    QTest::addRow("descending range")
        << "9-5" << 10 << Verdict::Valid << QVector<int>{5, 6, 7, 8, 9};
    QTest::addRow("repeated page") << "3,3" << 10 << Verdict::Valid << QVector<int>{3};
    // The escape takes exactly four hex digits, so the 3 after it is a page number and the text
    // reads as pages 1 and 3.
    QTest::addRow("full-width comma")
        << QStringLiteral("1\uFF0C3") << 10 << Verdict::Valid << QVector<int>{1, 3};
    QTest::addRow("every page") << "1-10" << 10 << Verdict::Valid
                                << QVector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Pages keep the order of their first mention: 4-6 gives 4, 5, 6, then 1-8 adds only 1, 2, 3,
    // 7, 8, and the last 6 adds nothing.
    QTest::addRow("ranges overlapping")
        << "4-6,1-8,6" << 10 << Verdict::Valid << QVector<int>{4, 5, 6, 1, 2, 3, 7, 8};
    QTest::addRow("same page both ends") << "7-7" << 10 << Verdict::Valid << QVector<int>{7};
    QTest::addRow("past the end") << "11" << 10 << Verdict::OutOfRange << none;
    QTest::addRow("range past the end") << "8-11" << 10 << Verdict::OutOfRange << none;
    // Zero is refused by the pattern itself, so it is Malformed and not OutOfRange, whatever the
    // page count.
    QTest::addRow("zero") << "0" << 10 << Verdict::Malformed << none;
    QTest::addRow("leading zero") << "01" << 10 << Verdict::Malformed << none;
    QTest::addRow("zero after separator") << "1,02" << 10 << Verdict::Malformed << none;
    QTest::addRow("chained range") << "1-3-5" << 10 << Verdict::ChainedRange << none;
    QTest::addRow("chained after a list") << "2,4-6-8" << 10 << Verdict::ChainedRange << none;
    QTest::addRow("trailing comma") << "1," << 10 << Verdict::Malformed << none;
    QTest::addRow("leading comma") << ",1" << 10 << Verdict::Malformed << none;
    QTest::addRow("double comma") << "1,,2" << 10 << Verdict::Malformed << none;
    QTest::addRow("blank") << "1 2" << 10 << Verdict::Malformed << none;
    QTest::addRow("letter") << "a" << 10 << Verdict::Malformed << none;
    QTest::addRow("sign") << "-1" << 10 << Verdict::Malformed << none;
    // A number is cut to its first seven digits, here 1234567, which is still far past page 10.
    QTest::addRow("eight digits cut to seven") << "12345678" << 10 << Verdict::OutOfRange << none;
    QTest::addRow("eight digits in range") << "1-12345678" << 10 << Verdict::OutOfRange << none;
    QTest::addRow("empty") << "" << 10 << Verdict::Empty << none;
    // The cut leaves 1234567, a page of a large enough document.
    QTest::addRow("eight digits, large document")
        << "12345678" << 2000000 << Verdict::Valid << QVector<int>{1234567};
    QTest::addRow("document without pages") << "1" << 0 << Verdict::OutOfRange << none;
}

void tst_DeletePagesRange::checksAndParsesTheTypedText()
{
    QFETCH(QString, text);
    QFETCH(int, pageCount);
    QFETCH(Verdict, verdict);
    QFETCH(QVector<int>, pages);

    // The vector starts with a stray 42, so a valid result that was appended instead of replacing
    // the old content would fail the comparison.
    QVector<int> parsed{42};
    QCOMPARE(KDeletePagesRange::validate(text, pageCount, &parsed), verdict);
    if (verdict == Verdict::Valid) {
        QCOMPARE(parsed, pages);
        QVERIFY(KDeletePagesRange::matchesPattern(text));
        QVERIFY(!KDeletePagesRange::hasChainedRange(text));
        QVector<int> again;
        QVERIFY(KDeletePagesRange::parse(text, pageCount, &again));
        QCOMPARE(again, pages);
    }
    // The pattern is what separates these two verdicts: a Malformed text fails it, while an
    // OutOfRange text passes it and is refused only by the page count.
    if (verdict == Verdict::Malformed)
        QVERIFY(!KDeletePagesRange::matchesPattern(text));
    if (verdict == Verdict::OutOfRange) {
        QVERIFY(KDeletePagesRange::matchesPattern(text));
        QVERIFY(!KDeletePagesRange::parse(text, pageCount, &parsed));
    }
}

void tst_DeletePagesRange::capsTheTextLength()
{
    // The text grows by two from a length of one, so its length is odd at each step. It can land
    // exactly on the cap only while MaxLength is odd, which the size check below confirms.
    QString text = QStringLiteral("1");
    while (text.size() < KDeletePagesRange::MaxLength - 1)
        text += QStringLiteral(",1");
    QCOMPARE(text.size(), KDeletePagesRange::MaxLength);
    QVector<int> pages;
    QCOMPARE(KDeletePagesRange::validate(text, 10, &pages), Verdict::Valid);
    QCOMPARE(pages, QVector<int>{1});
    // One more digit turns the last item into 11. That page is also past the end of 10 pages, yet
    // the length decides the verdict.
    text += QStringLiteral("1");
    QCOMPARE(KDeletePagesRange::validate(text, 10, &pages), Verdict::TooLong);
    QVERIFY(!KDeletePagesRange::parse(text, 10, &pages));
}

// Texts near the length cap that make a naive check quadratic (every page tested against the
// list so far) or make the patterns backtrack, against a large document.
void tst_DeletePagesRange::longTextsAnswerWithinAKeystroke_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Verdict>("verdict");
    QTest::addColumn<int>("pages");

    // Each added piece is 8 characters long and names the same 20000 pages again, so the result
    // must stay at 20000 entries.
    QString ranges = QStringLiteral("1-20000");
    while (ranges.size() + 8 <= KDeletePagesRange::MaxLength)
        ranges += QStringLiteral(",20000-1");
    QTest::addRow("the whole document, named again and again") << ranges << Verdict::Valid << 20000;
    QTest::addRow("one huge range") << "1-300000" << Verdict::OutOfRange << -1;
    // The letter sits on the last allowed position, so the text passes the length cap and the
    // pattern has to read all the digits before it fails.
    QTest::addRow("digits, then a letter")
        << QString(KDeletePagesRange::MaxLength - 1, QLatin1Char('1')) + QLatin1Char('a')
        << Verdict::Malformed << -1;
    QString separators;
    while (separators.size() + 2 <= KDeletePagesRange::MaxLength - 1)
        separators += QStringLiteral("1-");
    QTest::addRow("ranges, then a blank")
        << separators + QLatin1Char(' ') << Verdict::Malformed << -1;
    // Two numbers and a hyphen stay just under the cap. Cut to seven digits, each is 9999999, past
    // the 20000 pages used by the test.
    QString digitsRange = QString(KDeletePagesRange::MaxLength / 2 - 2, QLatin1Char('9'));
    QTest::addRow("two long numbers")
        << digitsRange + QLatin1Char('-') + digitsRange << Verdict::OutOfRange << -1;
}

void tst_DeletePagesRange::longTextsAnswerWithinAKeystroke()
{
    QFETCH(QString, text);
    QFETCH(Verdict, verdict);
    QFETCH(int, pages);

    QElapsedTimer timer;
    timer.start();
    QVector<int> parsed;
    QCOMPARE(KDeletePagesRange::validate(text, 20000, &parsed), verdict);
    // A naive walk takes seconds here; the bound is loose for a loaded machine.
    QVERIFY2(timer.elapsed() < 500, qPrintable(QString::number(timer.elapsed())));
    // A count of -1 marks rows with a refused text, where the size of the result is not checked.
    if (pages >= 0)
        QCOMPARE(parsed.size(), pages);
}

QTEST_APPLESS_MAIN(tst_DeletePagesRange)
#include "tst_deletepagesrange.moc"
