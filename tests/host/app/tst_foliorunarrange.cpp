// SPDX-License-Identifier: AGPL-3.0-or-later
#include "foliotest.h"
#include "kpdffixtures.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

// folio run move, rotate, extract and duplicate: the real executable on generated files; every
// page of the result read back with pdftotext, the rotation with pdfinfo, the file checked with
// qpdf; the errors and that nothing is written on them.
class tst_FolioRunArrange : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this once before the data-driven tests; a failure here keeps them all from
    // running, so it holds what every one of them relies on.
    void initTestCase();

    // Qt Test pairs each _data slot with the test of the same name and runs that test once for
    // each row the _data slot adds.
    void writesTheAskedPages_data();
    void writesTheAskedPages();
    void errorsWriteNothing_data();
    void errorsWriteNothing();
    void encryptedInputStaysEncrypted_data();
    void encryptedInputStaysEncrypted();
    void refusesAFileThatForbidsAssembly();
    void helpListsTheRows();
    void needsNoDisplay_data();
    void needsNoDisplay();

private:
    struct Run
    {
        // Stays -1 when the program did not start or did not finish in time; folio() sets -2 for a
        // crash. Neither equals an exit code the tests expect, so both show up as failures.
        int exitCode = -1;
        QStringList out;
        QStringList err;
    };
    // `platform`: QT_QPA_PLATFORM for the run; "xcb" also takes the display away.
    Run folio(const QStringList& arguments, const QString& platform = QStringLiteral("offscreen"));
    // Runs a helper program to its end, returns its standard output and stores the exit code in
    // `code`, or -1 with an empty string when it does not finish.
    static QString tool(const QString& program, const QStringList& arguments, int* code);
    static QString pageTitles(const QString& file);
    static QString rotations(const QString& file);
    static QByteArray sha(const QString& file);

    // Holds the input and every output, and is removed together with the test object.
    QTemporaryDir m_dir;
    QTemporaryDir m_runtimeDir;
    // One input for many rows, so no run may change it; writesTheAskedPages() compares its hash
    // before and after.
    QString m_input;
    // Raised before each output name is built, so no row meets a file left by an earlier one. The
    // checks that an output does not exist depend on that.
    int m_outputs = 0;
};

void tst_FolioRunArrange::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A missing tool is named here, instead of surfacing later as a wrong page list.
    for (const char* t : {"pdftotext", "pdfinfo", "qpdf"})
        QVERIFY2(!QStandardPaths::findExecutable(QLatin1String(t)).isEmpty(), t);
    m_input = m_dir.filePath(QStringLiteral("in.pdf"));
    // The expected rows are written for exactly six pages, and one expected message also quotes
    // the name in.pdf. Changing either means changing the tables.
    QVERIFY(KPdfFixtures::writeNestedPdf(m_input, 6, 2, QSizeF(595, 842)));
}

// Starts a fresh process for each call, with the system environment as the base and the settings
// below laid over it, then collects exit code and output lines.
tst_FolioRunArrange::Run tst_FolioRunArrange::folio(const QStringList& arguments,
                                                    const QString& platform)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    // Setting the platform alone would leave a developer's own display reachable, and xcb could
    // then start after all. Both variables must go for the run to be without a display.
    if (platform == QLatin1String("xcb")) {
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    }
    env.insert(QStringLiteral("FOLIO_SETTINGS_DIR"), foliotest::settingsDirectory());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir.path());
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // No module is needed: one that cannot load must not matter.
    env.insert(QStringLiteral("FOLIO_MODULE_PATH"), m_dir.filePath(QStringLiteral("none.so")));
    // Options already set are kept and the new one is appended after a colon: "abort_on_error=1"
    // becomes "abort_on_error=1:detect_leaks=0". Coming last, it also wins over an earlier
    // detect_leaks.
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), asan.isEmpty()
                                                   ? QStringLiteral("detect_leaks=0")
                                                   : asan + QStringLiteral(":detect_leaks=0"));
    process.setProcessEnvironment(env);
    process.start(foliotest::binDirectory() + QStringLiteral("/folio"),
                  QStringList{QStringLiteral("run")} + arguments);
    // The program sees end of file on standard input at once, so it can't sit waiting for an
    // answer until the timeout.
    process.closeWriteChannel();
    Run r;
    // Also false when the executable could not be started. The Run returned then still has exit
    // code -1 and no output.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished(5000);
        return r;
    }
    // QProcess gives a meaningful exit code only after a normal exit, so a crash is mapped to -2.
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    // Dropping empty parts removes the one after the final newline, so the number of entries is
    // the number of non-blank lines, which the tests compare exactly.
    r.out = QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    r.err = QString::fromUtf8(process.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    return r;
}

QString tst_FolioRunArrange::tool(const QString& program, const QStringList& arguments, int* code)
{
    QProcess p;
    p.start(program, arguments);
    // A hanging tool is killed and reaped before `p` goes out of scope, as a QProcess must not be
    // destroyed while its program runs.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(5000);
        *code = -1;
        return QString();
    }
    *code = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The number of each page's "Page N" title, in order: "1 4 5 2 3 6".
QString tst_FolioRunArrange::pageTitles(const QString& file)
{
    int code = -1;
    // pdftotext ends each page with a form feed, so six pages split into seven parts, the last of
    // them empty.
    QStringList pages =
        tool(QStringLiteral("pdftotext"), {file, QStringLiteral("-")}, &code).split(QChar('\f'));
    // The text is returned in place of a page list, so the caller's QCOMPARE shows it as the
    // actual value and fails.
    if (code != 0)
        return QStringLiteral("pdftotext failed");
    pages.removeLast(); // after the last form feed
    QStringList result;
    for (const QString& page : qAsConst(pages)) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("Page (\\d+)")).match(page);
        // A page without a title keeps its place as "-", so a lost title is not mistaken for a
        // lost page.
        result << (m.hasMatch() ? m.captured(1) : QStringLiteral("-"));
    }
    return result.join(QLatin1Char(' '));
}

// Each page's rotation as pdfinfo reads it: "90 0 90 0 0 0".
QString tst_FolioRunArrange::rotations(const QString& file)
{
    int code = -1;
    // Without -f and -l, pdfinfo reports on the first page only. A last page of 1000 is cut down
    // to the real page count, so the files here are covered whole.
    const QString info = tool(QStringLiteral("pdfinfo"),
                              {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                               QStringLiteral("1000"), file},
                              &code);
    QStringList result;
    // With MultilineOption ^ and $ match at each line, so a line such as "Page    2 rot:  270"
    // gives 270 and the size lines are passed over.
    const QRegularExpression rot(QStringLiteral("^Page\\s+\\d+ rot:\\s+(\\d+)$"),
                                 QRegularExpression::MultilineOption);
    for (auto it = rot.globalMatch(info); it.hasNext();)
        result << it.next().captured(1);
    // The exit code is looked at only here; whatever was matched is dropped when pdfinfo failed.
    return code == 0 ? result.join(QLatin1Char(' ')) : QStringLiteral("pdfinfo failed");
}

// Used to show that a run left its input alone. A file that can't be opened gives an empty array,
// which differs from any real digest of 32 bytes.
QByteArray tst_FolioRunArrange::sha(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result();
}

void tst_FolioRunArrange::writesTheAskedPages_data()
{
    // `pages` and `rotation` have the format that pageTitles() and rotations() return, one entry
    // for each page of the result.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("pages");
    QTest::addColumn<QString>("rotation");
    const QString none = QStringLiteral("0 0 0 0 0 0");
    // Place numbers refer to the input's numbering. Taking out 2 and 3 leaves 1 4 5 6, and they go
    // in behind the page titled 5, not behind the fifth one left: 1 4 5 2 3 6.
    QTest::addRow("move after") << QStringList{"move", "--pages", "2-3", "--after", "5"}
                                << "1 4 5 2 3 6" << none;
    QTest::addRow("move before") << QStringList{"move", "--pages", "5,6", "--before", "2"}
                                 << "1 5 6 2 3 4" << none;
    // 0 is a valid place for --after and means before page 1, whereas errorsWriteNothing_data()
    // expects --before 0 to be refused.
    QTest::addRow("move to the front")
        << QStringList{"move", "--pages", "4", "--after", "0"} << "4 1 2 3 5 6" << none;
    // Writing incrementally must give the same order as a full write. This row also covers the
    // highest valid place, after the last page.
    QTest::addRow("move, incremental")
        << QStringList{"move", "--incremental", "--pages", "1", "--after", "6"} << "2 3 4 5 6 1"
        << none;
    QTest::addRow("rotate 90") << QStringList{"rotate", "--pages", "1,3", "--by", "90"}
                               << "1 2 3 4 5 6"
                               << "90 0 90 0 0 0";
    // The input's pages start at 0, and a turn of -90 is read back as 270, since the result is
    // expected in the range 0 to 270.
    QTest::addRow("rotate -90") << QStringList{"rotate", "--pages", "2", "--by", "-90"}
                                << "1 2 3 4 5 6"
                                << "0 270 0 0 0 0";
    QTest::addRow("rotate 180") << QStringList{"rotate", "--pages", "4-6", "--by", "180"}
                                << "1 2 3 4 5 6"
                                << "0 0 0 180 180 180";
    // Pages keep the order of the input, and the rotation list shrinks with them: three pages,
    // three zeros.
    QTest::addRow("extract") << QStringList{"extract", "--pages", "2,4-5"} << "2 4 5"
                             << "0 0 0";
    QTest::addRow("extract one") << QStringList{"extract", "--pages", "3"} << "3"
                                 << "0";
    QTest::addRow("duplicate") << QStringList{"duplicate", "--pages", "2"} << "1 2 2 3 4 5 6"
                               << "0 0 0 0 0 0 0";
    // Each copy stands directly behind its own page, not at the end of the file: 1 1 2 3 4 5 6 6,
    // eight pages in all.
    QTest::addRow("duplicate several")
        << QStringList{"duplicate", "--pages", "1,6"} << "1 1 2 3 4 5 6 6"
        << "0 0 0 0 0 0 0 0";
}

// Checks one run from several sides: the exit code, the line printed, the pages and their
// rotation, the file's structure, and the input left as it was.
void tst_FolioRunArrange::writesTheAskedPages()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, pages);
    QFETCH(QString, rotation);
    // Taken before the run, to compare with the hash at the end.
    const QByteArray input = sha(m_input);
    const QString out = m_dir.filePath(QStringLiteral("out%1.pdf").arg(++m_outputs));
    const Run r = folio(arguments + QStringList{m_input, QStringLiteral("-o"), out});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err.join(QLatin1Char('\n'))));
    // The list has one blank fewer than pages: "2 4 5" has two blanks, so 3 pages. A list of one
    // page has none and gives 1.
    const int count = pages.count(QLatin1Char(' ')) + 1;
    // Comparing the whole list also proves that nothing else was printed. The three-argument arg()
    // fills all places in one pass, so a percent sign in the path is not taken for a place marker.
    QCOMPARE(r.out, QStringList{QStringLiteral("folio: %1: wrote %2 (%3)")
                                    .arg(arguments.first(), out,
                                         count == 1 ? QStringLiteral("1 page")
                                                    : QStringLiteral("%1 pages").arg(count))});
    QCOMPARE(pageTitles(out), pages);
    QCOMPARE(rotations(out), rotation);
    int code = -1;
    // qpdf exits with 0 only when it finds neither errors nor warnings, so a file that merely can
    // be repaired fails too.
    tool(QStringLiteral("qpdf"), {QStringLiteral("--check"), out}, &code);
    QCOMPARE(code, 0);
    QCOMPARE(sha(m_input), input);
}

void tst_FolioRunArrange::errorsWriteNothing_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    // Only the start of the error line, after "folio: "; the test accepts further words behind it.
    QTest::addColumn<QString>("message");
    QTest::addRow("move without a place")
        << QStringList{"move", "--pages", "2"} << 1 << "move needs --after N or --before N";
    // Exactly one place is required, so giving both gets the same message as giving none.
    QTest::addRow("move with both places")
        << QStringList{"move", "--pages", "2", "--after", "1", "--before", "3"} << 1
        << "move needs --after N or --before N";
    // With six pages, 6 is the last place accepted. The message names the file without its
    // directory.
    QTest::addRow("move after a page past the end")
        << QStringList{"move", "--pages", "2", "--after", "7"} << 1
        << "--after 7: in.pdf has 6 pages";
    QTest::addRow("move before page 0") << QStringList{"move", "--pages", "2", "--before", "0"} << 1
                                        << "--before needs a page number, 1 or more";
    // One bad number refuses the whole list; the valid page 2 is not moved on its own.
    QTest::addRow("a page past the end") << QStringList{"move", "--pages", "2,9", "--after", "1"}
                                         << 1 << "--pages: page 9 is beyond the last page (6)";
    QTest::addRow("a bad list") << QStringList{"duplicate", "--pages", "2;3"} << 1
                                << "--pages: '2;3' is not a page or a range like 5-9";
    // These page lists must count upwards, and 4-2 is an error rather than an empty or reversed
    // selection.
    QTest::addRow("a backward range")
        << QStringList{"extract", "--pages", "4-2"} << 1 << "--pages: '4-2' is not a page range";
    QTest::addRow("no pages") << QStringList{"rotate", "--by", "90"} << 1
                              << "rotate needs --pages RANGE";
    QTest::addRow("rotate by 45") << QStringList{"rotate", "--pages", "1", "--by", "45"} << 1
                                  << "rotate needs --by 90, -90 or 180";
    // This and the next rows check that an option of another command is refused instead of being
    // ignored.
    QTest::addRow("--by elsewhere")
        << QStringList{"duplicate", "--pages", "1", "--by", "90"} << 1 << "--by belongs to rotate";
    QTest::addRow("--after elsewhere")
        << QStringList{"extract", "--pages", "1", "--after", "2"} << 1 << "--after belongs to move";
    QTest::addRow("extract incremental") << QStringList{"extract", "--pages", "1", "--incremental"}
                                         << 1 << "--incremental does not belong to extract";
}

void tst_FolioRunArrange::errorsWriteNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    const QString out = m_dir.filePath(QStringLiteral("refused%1.pdf").arg(++m_outputs));
    const Run r = folio(arguments + QStringList{m_input, QStringLiteral("-o"), out});
    QCOMPARE(r.exitCode, exitCode);
    // Exactly one line of error, and the check also guards first() below, because a failed
    // QCOMPARE returns from the test.
    QCOMPARE(r.err.size(), 1);
    QVERIFY2(r.err.first().startsWith(QStringLiteral("folio: ") + message),
             qPrintable(r.err.first()));
    // The name is new for this row, so a file found here could only come from this run.
    QVERIFY(!QFileInfo::exists(out));
}

void tst_FolioRunArrange::encryptedInputStaysEncrypted_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("pages");
    QTest::addColumn<QString>("rotation");
    QTest::addRow("rotate") << QStringList{"rotate", "--pages", "2", "--by", "180"} << "1 2 3 4 5 6"
                            << "0 180 0 0 0 0";
    // Asked for as 5,1 but written as 1 5: extract follows the order of the document, not that of
    // the list.
    QTest::addRow("extract") << QStringList{"extract", "--pages", "5,1"} << "1 5"
                             << "0 0";
}

void tst_FolioRunArrange::encryptedInputStaysEncrypted()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, pages);
    QFETCH(QString, rotation);
    const QString locked = m_dir.filePath(QStringLiteral("locked.pdf"));
    int code = -1;
    // Made by the first row that runs and used again by the next, so each row also works when run
    // alone.
    if (!QFileInfo::exists(locked))
        tool(QStringLiteral("qpdf"),
             {QStringLiteral("--encrypt"), QStringLiteral("user"), QStringLiteral("owner"),
              QStringLiteral("256"), QStringLiteral("--"), m_input, locked},
             &code);
    // Tests for the file and not for `code`, which is still -1 when an earlier row made the file.
    QVERIFY(QFileInfo::exists(locked));
    const QString out = m_dir.filePath(QStringLiteral("out%1.pdf").arg(++m_outputs));
    // The password goes to folio as an option, since its standard input is closed.
    const Run r =
        folio(arguments + QStringList{QStringLiteral("--password"), QStringLiteral("user"), locked,
                                      QStringLiteral("-o"), out});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err.join(QLatin1Char('\n'))));
    // Without the password nothing reads it; with it, the asked pages.
    tool(QStringLiteral("qpdf"), {QStringLiteral("--check"), out}, &code);
    // A non-zero exit without the password shows that the output did not lose its encryption on
    // the way.
    QVERIFY(code != 0);
    tool(QStringLiteral("qpdf"),
         {QStringLiteral("--password=user"), QStringLiteral("--check"), out}, &code);
    QCOMPARE(code, 0);
    // The counter is not raised again, so the decrypted copy has the same number as the output it
    // comes from.
    const QString plain = m_dir.filePath(QStringLiteral("plain%1.pdf").arg(m_outputs));
    // pageTitles() and rotations() pass no password, so they need a decrypted copy to read.
    tool(QStringLiteral("qpdf"),
         {QStringLiteral("--password=user"), QStringLiteral("--decrypt"), out, plain}, &code);
    QCOMPARE(code, 0);
    QCOMPARE(pageTitles(plain), pages);
    QCOMPARE(rotations(plain), rotation);
}

void tst_FolioRunArrange::refusesAFileThatForbidsAssembly()
{
    const QString restricted = m_dir.filePath(QStringLiteral("noassembly.pdf"));
    int code = -1;
    // --assemble=n withdraws the permission to rearrange pages, and the double dash ends the
    // encryption options before the file names.
    tool(QStringLiteral("qpdf"),
         {QStringLiteral("--encrypt"), QString(), QStringLiteral("owner"), QStringLiteral("256"),
          QStringLiteral("--assemble=n"), QStringLiteral("--"), m_input, restricted},
         &code);
    QCOMPARE(code, 0);
    // All four commands must honour the permission, including extract, which only takes pages out
    // into a new file.
    for (const QStringList& arguments :
         {QStringList{"move", "--pages", "1", "--after", "3"},
          QStringList{"rotate", "--pages", "1", "--by", "90"},
          QStringList{"extract", "--pages", "1"}, QStringList{"duplicate", "--pages", "1"}}) {
        const QString out = m_dir.filePath(QStringLiteral("refused%1.pdf").arg(++m_outputs));
        const Run r = folio(arguments + QStringList{restricted, QStringLiteral("-o"), out});
        // A refusal by the document's permissions has its own exit code, 4, apart from the 1
        // expected for wrong arguments.
        QCOMPARE(r.exitCode, 4);
        QCOMPARE(r.err, QStringList{QStringLiteral("folio: %1: refused: noassembly.pdf does not "
                                                   "allow changing its pages")
                                        .arg(arguments.first())});
        QVERIFY(!QFileInfo::exists(out));
    }
}

void tst_FolioRunArrange::helpListsTheRows()
{
    const Run r = folio({QStringLiteral("--help")});
    QCOMPARE(r.exitCode, 0);
    const QString help = r.out.join(QLatin1Char('\n'));
    // Looks for the command at the start of a line, after two blanks and followed by one, so a
    // mention inside another row's text does not count.
    for (const char* row : {"move", "rotate", "extract", "duplicate"})
        QVERIFY2(help.contains(QRegularExpression(QStringLiteral("^  %1 ").arg(QLatin1String(row)),
                                                  QRegularExpression::MultilineOption)),
                 row);
    QVERIFY(help.contains(QStringLiteral("--after N")));
    QVERIFY(help.contains(QStringLiteral("--by DEGREES")));
}

void tst_FolioRunArrange::needsNoDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("titles");
    QTest::addRow("move") << QStringList{"move", "--pages", "1", "--after", "6"}
                          << QStringLiteral("2 3 4 5 6 1");
    QTest::addRow("rotate") << QStringList{"rotate", "--pages", "2", "--by", "90"}
                            << QStringLiteral("1 2 3 4 5 6");
    QTest::addRow("extract") << QStringList{"extract", "--pages", "3,5"} << QStringLiteral("3 5");
    QTest::addRow("duplicate") << QStringList{"duplicate", "--pages", "2"}
                               << QStringLiteral("1 2 2 3 4 5 6");
}

// The host's own operations show nothing: they run where the platform named cannot start (xcb
// without a display), as in a container or over ssh.
void tst_FolioRunArrange::needsNoDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, titles);
    const QString out = m_dir.filePath(QStringLiteral("nodisplay%1.pdf").arg(++m_outputs));
    // Passing "xcb" makes folio() remove the display variables too; a run that tried to start this
    // platform would fail.
    const Run r =
        folio(arguments + QStringList{m_input, QStringLiteral("-o"), out}, QStringLiteral("xcb"));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err.join(QLatin1Char('\n'))));
    QCOMPARE(pageTitles(out), titles);
}

FOLIO_TEST_MAIN(tst_FolioRunArrange)
#include "tst_foliorunarrange.moc"
