// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kfoliotour.h"

#include "foliotest.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

// folio's command line: the headless tour (in process and as the real executable) and --help.
class tst_FolioTour : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void badFileEndsWithOneLine_data();
    void badFileEndsWithOneLine();
    void missingModuleEndsTheTour();
    void executableRefusesABadFile();
    void executableTourRunsTheMergeCommandTwice();
    void tourPrintsRawFieldsOnlyWhenAsked();
    void tourScriptRunsTheTour();
    void helpDescribesTheOptions();
    void executableDoesNotLinkTheModule();

private:
    // The result of one child process. The exit code stays -1 when the program did not start or
    // ran past the time limit, and is -2 after a crash, so neither can be mistaken for a code that
    // folio returned itself.
    struct Run
    {
        int exitCode = -1;
        QStringList out;
        QStringList err;
    };
    Run runFolio(const QString& program, const QStringList& arguments);
    static QString folio() { return foliotest::binDirectory() + QStringLiteral("/folio"); }
    static QString sample() { return foliotest::dataFile(QStringLiteral("sample.pdf")); }

    // Shared by all runs and removed with the test object. QTemporaryDir creates its folder for
    // the owner alone, which Qt demands of a runtime folder.
    QTemporaryDir m_runtimeDir;
};

void tst_FolioTour::initTestCase()
{
    QVERIFY(m_runtimeDir.isValid());
}

// Runs folio offscreen with its own settings folder; stdout and stderr as lines.
tst_FolioTour::Run tst_FolioTour::runFolio(const QString& program, const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("FOLIO_SETTINGS_DIR"), foliotest::settingsDirectory());
    // Qt warns on stderr without one; the tour's stderr is checked line by line.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir.path());
    // A value inherited from the calling shell must not reach folio and change the outcome.
    env.remove(QStringLiteral("FOLIO_MODULE_PATH"));
    // Under AddressSanitizer: Qt's offscreen platform leaves its screen behind at exit, and the
    // leak report would land on the stderr checked here. Leaks are checked in process.
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    // A later entry in the colon-separated list overrides an earlier one, so the caller's options
    // stay and only the leak check is switched off.
    env.insert(QStringLiteral("ASAN_OPTIONS"), asan.isEmpty()
                                                   ? QStringLiteral("detect_leaks=0")
                                                   : asan + QStringLiteral(":detect_leaks=0"));
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    Run run;
    // A program that cannot be started ends up here as well. The caller then gets the untouched
    // Run: -1 and two empty lists.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    // Empty parts are skipped, so the newline at the end adds no entry and size() counts only
    // lines that hold text.
    const auto lines = [](const QByteArray& bytes) {
        return QString::fromLocal8Bit(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };
    run.out = lines(process.readAllStandardOutput());
    run.err = lines(process.readAllStandardError());
    return run;
}

void tst_FolioTour::badFileEndsWithOneLine_data()
{
    // One path does not exist; the other is a readable file with the wrong content. Both have to
    // end in the same way.
    QTest::addColumn<QString>("path");
    QTest::addRow("missing") << foliotest::dataFile(QStringLiteral("no-such-file.pdf"));
    QTest::addRow("not a PDF") << QStringLiteral(FOLIO_SOURCE_DIR "/tools/tour.sh");
}

// Calls the tour in process with strings in place of the standard streams. A QTextStream over a
// QString writes straight into it, so the strings can be read without a flush.
void tst_FolioTour::badFileEndsWithOneLine()
{
    QFETCH(QString, path);
    QString out;
    QString err;
    QTextStream outStream(&out);
    QTextStream errStream(&err);
    QCOMPARE(KFolioTour::run(path, outStream, errStream, QStringLiteral(FOLIO_FAKE_MODULE)),
             int(KFolioTour::CannotOpen));
    QVERIFY(out.isEmpty());
    // One newline in the whole text means that the message is a single line and nothing comes
    // after it.
    QCOMPARE(err.count(QLatin1Char('\n')), 1);
    QVERIFY2(err.startsWith(QStringLiteral("folio: cannot open")), qPrintable(err));
}

// The document is opened and reported before the module is tried, so its line is already in `out`
// when the tour ends with NoModule.
void tst_FolioTour::missingModuleEndsTheTour()
{
    QString out;
    QString err;
    QTextStream outStream(&out);
    QTextStream errStream(&err);
    QCOMPARE(KFolioTour::run(sample(), outStream, errStream,
                             foliotest::binDirectory() + "/no-such-module.so"),
             int(KFolioTour::NoModule));
    QCOMPARE(out, QStringLiteral("opened %1: 12 pages\n").arg(sample()));
}

void tst_FolioTour::executableRefusesABadFile()
{
    const Run run = runFolio(folio(), {QStringLiteral("--tour"),
                                       foliotest::dataFile(QStringLiteral("no-such-file.pdf"))});
    QCOMPARE(run.exitCode, 1);
    QVERIFY(run.out.isEmpty());
    QCOMPARE(run.err.size(), 1);
    // The full path was passed, yet the bare file name follows "cannot open" directly.
    QVERIFY2(run.err.first().startsWith(QStringLiteral("folio: cannot open no-such-file.pdf")),
             qPrintable(run.err.first()));
}

void tst_FolioTour::executableTourRunsTheMergeCommandTwice()
{
    const Run run = runFolio(folio(), {QStringLiteral("--tour"), sample()});
    // Only this code leads to a skip; a failure of another kind still fails in the comparison
    // below.
    if (run.exitCode == KFolioTour::NoModule)
        QSKIP(qPrintable(QStringLiteral("the page commands module is not usable yet: ") +
                         run.err.join(' ')));
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err.join('\n')));
    QVERIFY(run.out.size() >= 3);
    QCOMPARE(run.out.first(), QStringLiteral("opened %1: 12 pages").arg(sample()));
    // filter() keeps the matching lines in their order. The first command shows the panel and the
    // second hides it again, so exactly these two lines are expected.
    const QStringList panel = run.out.filter(QStringLiteral("merge panel: "));
    QCOMPARE(panel, (QStringList{"merge panel: shown (Opened from the Page toolbar)",
                                 "merge panel: hidden"}));
    // Each command posts its usage event after it, before the next panel line.
    const int firstPanel = run.out.indexOf(panel.at(0));
    const int secondPanel = run.out.indexOf(panel.at(1));
    QVERIFY(run.out.mid(firstPanel + 1, secondPanel - firstPanel - 1)
                .filter("usage event: pdf_func_source")
                .size() == 1);
    QVERIFY(run.out.mid(secondPanel + 1).filter("usage event: pdf_func_source").size() == 1);
    const QStringList events = run.out.filter(QStringLiteral("usage event: "));
    QCOMPARE(events.filter(QStringLiteral("source: page_tab")).size(), 2);
    // Without --raw each event is printed in words, as "key: value"; the check for "=" proves that
    // no raw field slipped in.
    QCOMPARE(events.filter(QStringLiteral("command: ")).size(), events.size());
    QVERIFY2(events.filter(QStringLiteral("=")).isEmpty(), qPrintable(events.join('\n')));
}

void tst_FolioTour::tourPrintsRawFieldsOnlyWhenAsked()
{
    const Run run =
        runFolio(folio(), {QStringLiteral("--tour"), sample(), QStringLiteral("--raw")});
    if (run.exitCode == KFolioTour::NoModule)
        QSKIP(qPrintable(QStringLiteral("the page commands module is not usable yet: ") +
                         run.err.join(' ')));
    QCOMPARE(run.exitCode, 0);
    const QStringList events = run.out.filter(QStringLiteral("usage event: "));
    QCOMPARE(events.size(), 2);
    // The space before funcname and source makes the whole key match, not just the end of a longer
    // one.
    for (const QString& event : events)
        QVERIFY2(event.startsWith(QStringLiteral("usage event: pdf_func_source ")) &&
                     event.contains(QStringLiteral(" funcname=mergepage")) &&
                     event.contains(QStringLiteral(" source=page_tab")),
                 qPrintable(event));
}

void tst_FolioTour::tourScriptRunsTheTour()
{
    // The script has to pass on folio's exit code 1 and add no error line of its own. Called
    // without arguments, it ends with 2 and a usage text instead.
    const Run run = runFolio(QStringLiteral("/bin/sh"),
                             {QStringLiteral(FOLIO_SOURCE_DIR "/tools/tour.sh"), folio(),
                              foliotest::dataFile(QStringLiteral("no-such-file.pdf"))});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err.size(), 1);
    const Run usage =
        runFolio(QStringLiteral("/bin/sh"), {QStringLiteral(FOLIO_SOURCE_DIR "/tools/tour.sh")});
    QCOMPARE(usage.exitCode, 2);
    QVERIFY(usage.err.first().contains(QStringLiteral("usage")));
}

void tst_FolioTour::helpDescribesTheOptions()
{
    const Run run = runFolio(folio(), {QStringLiteral("--help")});
    QCOMPARE(run.exitCode, 0);
    // Only standard output is searched, so help printed as an error would fail.
    const QString text = run.out.join('\n');
    QVERIFY2(text.contains(QStringLiteral("--tour")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("FILE")));
}

// folio loads the module at run time, as the real host does; it must never need it to start.
void tst_FolioTour::executableDoesNotLinkTheModule()
{
    if (QStandardPaths::findExecutable(QStringLiteral("readelf")).isEmpty())
        QSKIP("readelf is not installed");
    QProcess readelf;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The C locale keeps readelf's wording untranslated for the pattern below.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    readelf.setProcessEnvironment(env);
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), folio()});
    QVERIFY(readelf.waitForFinished(30000));
    QCOMPARE(readelf.exitCode(), 0);
    // Only the NEEDED entries: the run path and the file's own name hold the checkout's path,
    // which may well contain "folioshift".
    QStringList needed;
    // `(NEEDED) Shared library: [libhost_pdf.so]` gives libhost_pdf.so; entries of other kinds do
    // not match.
    const QRegularExpression entry(QStringLiteral("\\(NEEDED\\).*\\[(.+)\\]"));
    for (const QString& line :
         QString::fromLocal8Bit(readelf.readAllStandardOutput()).split('\n')) {
        const QRegularExpressionMatch m = entry.match(line);
        if (m.hasMatch())
            needed << m.captured(1);
    }
    // This also proves that the pattern found something. With an empty list the loop below would
    // pass without checking a single name.
    QVERIFY2(needed.contains(QStringLiteral("libhost_pdf.so")), qPrintable(needed.join(' ')));
    for (const QString& library : needed)
        QVERIFY2(!library.contains(QStringLiteral("folioshift")), qPrintable(library));
}

FOLIO_TEST_MAIN(tst_FolioTour)
#include "tst_foliotour.moc"
