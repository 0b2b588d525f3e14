// SPDX-License-Identifier: AGPL-3.0-or-later
#include "foliotest.h"
#include "kpdffixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

// folio run delete: the real executable answering the module's delete dialog, in both of its
// modes, on generated files; every page of the result read back with pdftotext, the file
// checked with qpdf.
class tst_FolioRunDelete : public QObject
{
    Q_OBJECT
private slots:
    // Checks the tools first, so that a missing one stops the tests here and not in the middle of
    // a comparison.
    void initTestCase();

    void deletesTheChosenPages_data();
    void deletesTheChosenPages();
    void refusalsGiveTheDialogsWordsAndWriteNothing_data();
    void refusalsGiveTheDialogsWordsAndWriteNothing();
    void helpNamesBothModes();

private:
    struct Run
    {
        // -1 means not started or not finished in time, -2 means crashed, as set in folio().
        int exitCode = -1;
        QStringList out;
        QStringList err;
    };
    Run folio(const QStringList& arguments);
    // Returns the path of an input with that many pages, shared by all rows that ask for the same
    // number.
    QString numbered(int pages);
    static QStringList pageTitles(const QString& file);
    static QStringList titles(const QString& numbers);
    static QByteArray sha(const QString& file);

    QTemporaryDir m_dir;
    QTemporaryDir m_runtimeDir;
    // Numbers the output files, so each row writes to a name that no earlier row has used.
    int m_outputs = 0;
};

void tst_FolioRunDelete::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty());
    QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty());
}

// Runs "folio run" with the given arguments in a controlled environment and returns its exit code
// and its non-blank output lines.
tst_FolioRunDelete::Run tst_FolioRunDelete::folio(const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("FOLIO_SETTINGS_DIR"), foliotest::settingsDirectory());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir.path());
    // The dialogs' own English texts, and the full-width comma through the command line.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
    // A module path set in the caller's environment must not decide which module answers the
    // dialog.
    env.remove(QStringLiteral("FOLIO_MODULE_PATH"));
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    // Appends to options already present, with a colon between them, and avoids a leading colon
    // when there are none.
    env.insert(QStringLiteral("ASAN_OPTIONS"), asan.isEmpty()
                                                   ? QStringLiteral("detect_leaks=0")
                                                   : asan + QStringLiteral(":detect_leaks=0"));
    process.setProcessEnvironment(env);
    process.start(foliotest::binDirectory() + QStringLiteral("/folio"),
                  QStringList{QStringLiteral("run")} + arguments);
    // Gives the program end of file on standard input, so it can't block there waiting for input.
    process.closeWriteChannel();
    Run r;
    // False on a timeout and also when the start failed; the Run then keeps its exit code of -1.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished(5000);
        return r;
    }
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    r.out = QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    r.err = QString::fromUtf8(process.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    return r;
}

QString tst_FolioRunDelete::numbered(int pages)
{
    const QString path = m_dir.filePath(QStringLiteral("numbered%1.pdf").arg(pages));
    // The file is written on first use only. That works because a delete must leave its input
    // unchanged, which both tests confirm by hash.
    if (!QFileInfo::exists(path))
        KPdfFixtures::writeNumberedPdf(path, pages, QSizeF(595, 842));
    return path;
}

// Each page's "Page N" title, in order, as pdftotext reads the pages (one form feed after each).
QStringList tst_FolioRunDelete::pageTitles(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    // The exit code is read only once the process has finished. On failure the one-entry list
    // makes the caller's comparison fail with a readable text.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {QStringLiteral("pdftotext failed")};
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QChar('\f'));
    pages.removeLast(); // after the last form feed
    QStringList result;
    for (const QString& page : qAsConst(pages)) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("Page \\d+")).match(page);
        // A page without a title still takes up an entry, so the number of pages stays right in
        // the comparison.
        result << (m.hasMatch() ? m.captured(0) : QStringLiteral("(no title)"));
    }
    return result;
}

// "1 2 5" -> Page 1, Page 2, Page 5.
QStringList tst_FolioRunDelete::titles(const QString& numbers)
{
    // Turns the short form of the tables into the form pageTitles() returns, so that the two lists
    // can be compared directly.
    QStringList r;
    for (const QString& n : numbers.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        r << QStringLiteral("Page %1").arg(n);
    return r;
}

QByteArray tst_FolioRunDelete::sha(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result();
}

void tst_FolioRunDelete::deletesTheChosenPages_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<QStringList>("options");
    // The titles that must be left, in order; pages keep the number they had in the input.
    QTest::addColumn<QString>("kept");
    // --pages selects in the thumbnail pane and the dialog deletes the selection.
    QTest::addRow("selection, a run") << 6 << QStringList{"--pages", "2-4"} << "1 5 6";
    // Out of ten pages, 1, 3 and 5 to 9 go, which leaves 2, 4 and 10. The same list is given to
    // --range further down and must leave the same pages.
    QTest::addRow("selection, scattered") << 10 << QStringList{"--pages", "1,3,5-9"} << "2 4 10";
    QTest::addRow("selection, the last page")
        << 10 << QStringList{"--pages", "10"} << "1 2 3 4 5 6 7 8 9";
    QTest::addRow("selection, incremental")
        << 6 << QStringList{"--pages", "1,6", "--incremental"} << "2 3 4 5";
    // --range is typed into the dialog's range field.
    QTest::addRow("range, list and run") << 10 << QStringList{"--range", "1,3,5-9"} << "2 4 10";
    // A typed range may run backwards: 9-5 deletes the same pages as 5-9.
    QTest::addRow("range, counting down") << 10 << QStringList{"--range", "9-5"} << "1 2 3 4 10";
    // A page named twice is deleted once. If the second 3 were applied after the first, page 4
    // would be lost as well.
    QTest::addRow("range, a page twice") << 5 << QStringList{"--range", "3,3"} << "1 2 4 5";
    // The comma is U+FF0C, written as an escape in a QStringLiteral, and must separate pages just
    // as the plain one does.
    QTest::addRow("range, full-width comma")
        << 5 << QStringList{QStringLiteral("--range"), QStringLiteral("1\uff0c3")} << "2 4 5";
    // Overlapping runs count as one set: 2-4 and 3-6 give 2 to 6, and with 10 that leaves 1 7 8 9.
    QTest::addRow("range, overlapping runs")
        << 10 << QStringList{"--range", "2-4,3-6,10"} << "1 7 8 9";
}

void tst_FolioRunDelete::deletesTheChosenPages()
{
    QFETCH(int, pages);
    QFETCH(QStringList, options);
    QFETCH(QString, kept);
    const QString in = numbered(pages);
    // Hashed before the run because the file is shared with other rows, which a changed input
    // would mislead.
    const QByteArray before = sha(in);
    const QString out = m_dir.filePath(QStringLiteral("out%1.pdf").arg(++m_outputs));
    const Run r = folio(QStringList{QStringLiteral("delete")} + options +
                        QStringList{in, QStringLiteral("-o"), out});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err.join('\n')));
    // A successful run must be silent on standard error, so a stray warning fails the test.
    QCOMPARE(r.err, QStringList());
    const QStringList expected = titles(kept);
    // The page count in the message is that of the result, not the number of pages deleted.
    QCOMPARE(r.out, QStringList{QStringLiteral("folio: delete: wrote %1 (%2 pages)")
                                    .arg(QDir::toNativeSeparators(out))
                                    .arg(expected.size())});
    QCOMPARE(pageTitles(out), expected);
    QProcess check;
    check.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), out});
    // The exit code below is meaningful only after the process has ended, so the wait has to
    // succeed first.
    QVERIFY(check.waitForFinished(60000));
    QVERIFY2(check.exitCode() == 0, check.readAllStandardOutput().constData());
    QCOMPARE(sha(in), before);
}

void tst_FolioRunDelete::refusalsGiveTheDialogsWordsAndWriteNothing_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    // The complete error output, compared for equality, so blanks and punctuation count.
    QTest::addColumn<QString>("says");
    const QString invalid = QStringLiteral("Please enter a valid page number");
    // No blank follows the first full stop. The text is compared exactly as it stands, so tidying
    // it here would break the rows that use it.
    const QString everyPage =
        QStringLiteral("folio: delete: can not delete all pages.Must keep at least one page.");
    // The dialog's live check: its error label's words, the text named.
    const auto typed = [&](const char* text) {
        // For "11" this gives: folio: delete: --range "11": Please enter a valid page number.
        return QStringLiteral("folio: delete: --range \"%1\": %2")
            .arg(QString::fromUtf8(text), invalid);
    };
    QTest::addRow("chained range") << 10 << QStringList{"--range", "1-3-5"} << 4 << typed("1-3-5");
    // With ten pages, 11 is the first number out of range. In this mode it gets the dialog's words
    // and exit code 4, while --pages has its own message and exit code 1.
    QTest::addRow("past the last page") << 10 << QStringList{"--range", "11"} << 4 << typed("11");
    QTest::addRow("leading zero") << 10 << QStringList{"--range", "01"} << 4 << typed("01");
    // A blank does not separate pages, so "1 2" is refused and not read as two pages.
    QTest::addRow("a blank") << 10 << QStringList{"--range", "1 2"} << 4 << typed("1 2");
    QTest::addRow("trailing comma") << 10 << QStringList{"--range", "1,"} << 4 << typed("1,");
    QTest::addRow("a word") << 10 << QStringList{"--range", "a"} << 4 << typed("a");
    // Confirmed empty: the dialog's message.
    QTest::addRow("empty range") << 10 << QStringList{"--range", ""} << 4
                                 << QStringLiteral("folio: delete: ") + invalid;
    // Every page: refused by the dialog (typed) or by the command (selected).
    QTest::addRow("every page typed") << 10 << QStringList{"--range", "10-1"} << 4 << everyPage;
    QTest::addRow("every page selected") << 5 << QStringList{"--pages", "1-5"} << 4 << everyPage;
    // In a file of one page, any valid selection is every page.
    QTest::addRow("the only page") << 1 << QStringList{"--pages", "1"} << 4 << everyPage;
    // folio's own checks, before anything opens.
    QTest::addRow("no pages chosen")
        << 5 << QStringList() << 1 << "folio: delete needs --pages RANGE or --range TEXT";
    QTest::addRow("both modes") << 5 << QStringList{"--pages", "1", "--range", "2"} << 1
                                << "folio: give --pages or --range, not both";
    // Page 6 is the first of 4-6 that a file of five pages lacks, and the message names it. Pages
    // 4 and 5 are not deleted on their own.
    QTest::addRow("selection past the end") << 5 << QStringList{"--pages", "4-6"} << 1
                                            << "folio: --pages: page 6 is beyond the last page (5)";
}

void tst_FolioRunDelete::refusalsGiveTheDialogsWordsAndWriteNothing()
{
    QFETCH(int, pages);
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QString, says);
    const QString in = numbered(pages);
    const QByteArray before = sha(in);
    const QString out = m_dir.filePath(QStringLiteral("refused%1.pdf").arg(++m_outputs));
    const Run r = folio(QStringList{QStringLiteral("delete")} + options +
                        QStringList{in, QStringLiteral("-o"), out});
    QCOMPARE(r.exitCode, exitCode);
    // One line and no more: the reason must not be repeated or come with other output.
    QCOMPARE(r.err, QStringList{says});
    QCOMPARE(r.out, QStringList());
    // The number in the name is new, so the file can't be left over from another row.
    QVERIFY(!QFileInfo::exists(out));
    QCOMPARE(sha(in), before);
    // Nor a temporary file beside it.
    QCOMPARE(
        QDir(m_dir.path()).entryList({QStringLiteral(".refused*")}, QDir::Files | QDir::Hidden),
        QStringList());
}

void tst_FolioRunDelete::helpNamesBothModes()
{
    const Run r = folio({QStringLiteral("--help")});
    QCOMPARE(r.exitCode, 0);
    const QString text = r.out.join('\n');
    // Anchored to the start of a line by MultilineOption, with any number of blanks before the
    // description, so a change of column width in the help does not matter.
    QVERIFY2(text.contains(QRegularExpression(QStringLiteral("^  delete +delete the --pages, "
                                                             "or the pages of --range"),
                                              QRegularExpression::MultilineOption)),
             qPrintable(text));
    QVERIFY(text.contains(QLatin1String("--range TEXT")));
    // The row must not also appear in a form that calls the command unavailable.
    QVERIFY(!text.contains(QLatin1String("delete the --pages (not available yet)")));
}

FOLIO_TEST_MAIN(tst_FolioRunDelete)
#include "tst_foliorundelete.moc"
