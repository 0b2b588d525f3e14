// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kfoliorun.h"

#include "foliotest.h"
#include "kcoreapplication.h"
#include "ksettings.h"
#include "kpdffixtures.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// Starts folio with a limit on the size of the files it writes: a write past it fails with
// EFBIG, as on a full disk (SIGXFSZ ignored, so the write fails instead of killing folio).
class LimitedProcess final : public QProcess
{
public:
    // In bytes, for each file separately; a negative value sets no limit. It must be set before
    // start(), because the child reads its copy while it is being set up.
    qint64 fileSizeLimit = -1;

protected:
    // QProcess calls this in the child after the fork and before folio is executed. An ignored
    // signal and a resource limit both survive the exec, so folio starts with them in force while
    // the test process itself is unaffected.
    void setupChildProcess() override
    {
        if (fileSizeLimit < 0)
            return;
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit;
        // The hard limit is lowered together with the soft one, so an ordinary process cannot
        // raise it again.
        limit.rlim_cur = rlim_t(fileSizeLimit);
        limit.rlim_max = rlim_t(fileSizeLimit);
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
};

// The app's own windows (all named Folio...) and any main window that receive an event while
// they live: a window built and never shown still gets its children's events.
class WindowRecorder final : public QObject
{
public:
    // The qtspyName of each recorded window, once. A main window without that property adds an
    // empty string, so the list is still not empty and the test notices it.
    QStringList windows;

protected:
    // Installed on the application object, it sees the events of all objects in the main thread
    // before they are delivered. It returns false on each path, so it only watches and the events
    // go on to their receivers.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        Q_UNUSED(event);
        // Plain QObjects pass through here too. The type test must come first, since the cast
        // holds for widgets alone.
        if (!watched->isWidgetType() || !static_cast<QWidget*>(watched)->isWindow())
            return false;
        const QString name = watched->property("qtspyName").toString();
        if (name.startsWith(QLatin1String("Folio")) || watched->inherits("QMainWindow")) {
            if (!windows.contains(name))
                windows << name;
        }
        return false;
    }
};

} // namespace

// folio run: the real executable with the real module on generated files; the result's pages
// read back with poppler and qpdf, never with the engine that wrote them.
class tst_FolioRun : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void parsesPageRanges_data();
    void parsesPageRanges();
    void reversesALargeFile();
    void reverseWritesIncrementallyAfterTheInput();
    void mergesFilesAfterAPage();
    void insertsBlankPagesAsTheCommandLineSays_data();
    void insertsBlankPagesAsTheCommandLineSays();
    void failuresGiveOneLineAndWriteNothing_data();
    void failuresGiveOneLineAndWriteNothing();
    void helpDescribesActionsAndOptions();
    void opensAnEncryptedInputWithItsPassword_data();
    void opensAnEncryptedInputWithItsPassword();
    void mergeRefusesASourceWithAPassword();
    void damagedInputWarnsOrIsRefusedWhenStrict_data();
    void damagedInputWarnsOrIsRefusedWhenStrict();
    void refusesTheInputAsOutputThroughLinks_data();
    void refusesTheInputAsOutputThroughLinks();
    void aFailedCommandIsNotReportedAsCancelled_data();
    void aFailedCommandIsNotReportedAsCancelled();
    void readOnlyOutputIsReplacedOnlyWithForce_data();
    void readOnlyOutputIsReplacedOnlyWithForce();
    void incrementalMessagesNameTheOutput_data();
    void incrementalMessagesNameTheOutput();
    void incrementalTakesTheLongestFileName();
    void leavesOpenRecentAlone();
    void findsAndDeletesTheBlankPages_data();
    void findsAndDeletesTheBlankPages();
    void runsWithoutAWindow_data();
    void runsWithoutAWindow();

private:
    // What one run of folio left behind. The defaults are what folio() returns for a run that did
    // not start or did not end in time.
    struct Run
    {
        // The process's own exit code, -1 when it did not finish, or -2 when it crashed. Real exit
        // codes are not negative, so neither can be mistaken for one.
        int exitCode = -1;
        // Lines of standard output without the empty ones, so an index counts the lines that have
        // text. The same holds for err.
        QStringList out;
        QStringList err;
    };
    Run folio(const QStringList& arguments, int timeoutMs = 120000,
              const QByteArray& input = QByteArray(), qint64 fileSizeLimit = -1);
    QString numbered(int pages);
    QString encrypted();
    QString cutShort();
    QStringList folderEntries() const;
    static QString pageText(const QString& file, int page);
    // "Page N" for a page with that text, else the page's box as "WxH" in points.
    static QStringList pageLayout(const QString& file);
    static QByteArray sha(const QString& file);

    // Shared by all tests of the class. Generated inputs stay here and are used again, so a test
    // must not change them and should write to a name of its own.
    QTemporaryDir m_dir;
    QTemporaryDir m_runtimeDir;
    // Shared by all runs, so the check in findsAndDeletesTheBlankPages() that it is empty also
    // covers what the runs of earlier tests left there.
    QTemporaryDir m_tempDir; // the runs' TMPDIR
};

void tst_FolioRun::findsAndDeletesTheBlankPages_data()
{
    QTest::addColumn<QString>("threads");
    QTest::addRow("one thread") << "1";
    QTest::addRow("every processor") << "0";
}

// detect-blank prints the labelled blank pages of a mixed file as a one-based range list;
// delete-blank leaves exactly the other pages, in order.
void tst_FolioRun::findsAndDeletesTheBlankPages()
{
    QFETCH(QString, threads);
    // A page without a title stays blank. The zero-based indexes 1, 2, 3 and 7 are pages 2, 3, 4
    // and 8 for the user, hence "2-4,8" below, and eight titles remain in kept.
    QVector<KPdfFixtures::Page> pages(12);
    QStringList kept;
    const QVector<int> blank{1, 2, 3, 7};
    for (int i = 0; i < pages.size(); ++i) {
        if (blank.contains(i))
            continue;
        pages[i].title = QStringLiteral("Page %1").arg(i + 1);
        kept << pages[i].title;
    }
    const QString in = m_dir.filePath(QStringLiteral("blanks.pdf"));
    QVERIFY(KPdfFixtures::writePdf(in, pages));

    Run detect = folio({QStringLiteral("detect-blank"), in, QStringLiteral("--threads"), threads,
                        QStringLiteral("--scores")});
    QCOMPARE(detect.exitCode, 0);
    QCOMPARE(detect.out.value(0), QStringLiteral("2-4,8"));
    // With --scores the range list is followed by one line for each page, 13 lines here. Index 2
    // is therefore the line of page 2: its number, a tab and the score, 0 for a page with nothing
    // on it.
    QCOMPARE(detect.out.size(), 1 + pages.size());
    QCOMPARE(detect.out.value(2), QStringLiteral("2\t0"));
    // The settings copy that carried --threads is gone, though the run took the short way out.
    QCOMPARE(
        QDir(m_tempDir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList());

    const QString out = m_dir.filePath(QStringLiteral("noblanks.pdf"));
    // The data row before this one wrote the same name. Without the removal its result could pass
    // for this run's.
    QFile::remove(out);
    Run del = folio({QStringLiteral("delete-blank"), in, QStringLiteral("-o"), out,
                     QStringLiteral("--threads"), threads});
    QCOMPARE(del.exitCode, 0);
    QStringList titles;
    for (int page = 1; page <= kept.size(); ++page)
        titles << pageText(out, page);
    QCOMPARE(titles, kept);
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--show-npages"), out});
    QVERIFY(qpdf.waitForFinished(30000));
    // The loop above stops after eight pages and would not notice a ninth that should have been
    // deleted; the page count does.
    QCOMPARE(qpdf.readAllStandardOutput().trimmed().toInt(), kept.size());

    // A thread count that is not a number is an error in the arguments, exit code 1, and not read
    // as 0, which the data rows use for every processor.
    Run wrong = folio(
        {QStringLiteral("detect-blank"), in, QStringLiteral("--threads"), QStringLiteral("x")});
    QCOMPARE(wrong.exitCode, 1);
}

// Under AddressSanitizer the process's data segment holds the sanitizer's shadow memory, far
// above any machine's memory: the insert dialog's memory check would refuse every insertion.
// The threshold the module reads (its settings group) is set out of the way for these tests.
static void liftMemoryThreshold()
{
    KSettings settings;
    // The groups nest in this order, product version, then pdf, then Application Settings. Another
    // order or version would write a key the module does not read.
    settings.beginGroup(KCoreApplication::productVersion());
    settings.beginGroup(QStringLiteral("pdf"));
    settings.beginGroup(QStringLiteral("Application Settings"));
    // The value is 2 to the power 62, which still fits a signed 64-bit number.
    settings.setValue(QStringLiteral("pdfmemorythreshold"), QStringLiteral("4611686018427387904"));
}

// Qt Test runs no test function when this one fails, so a missing pdftotext or qpdf is reported
// once here and not as a wrong result in each test that reads pages.
void tst_FolioRun::initTestCase()
{
    liftMemoryThreshold();
    QVERIFY(m_dir.isValid());
    QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty());
    QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty());
}

// Runs the built folio as a separate process with "run" in front of the arguments and waits for
// it. All runs share the settings, runtime and temporary folders set below. A null input writes
// nothing to the child; failures are reported through Run and not asserted here, so each test
// decides what it expects.
tst_FolioRun::Run tst_FolioRun::folio(const QStringList& arguments, int timeoutMs,
                                      const QByteArray& input, qint64 fileSizeLimit)
{
    LimitedProcess process;
    process.fileSizeLimit = fileSizeLimit;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // No display is needed, so the tests also run where no desktop session exists.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("FOLIO_SETTINGS_DIR"), foliotest::settingsDirectory());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir.path());
    env.insert(QStringLiteral("TMPDIR"), m_tempDir.path());
    // A module path set in the tester's shell would be inherited and could load another module
    // than the one under test.
    env.remove(QStringLiteral("FOLIO_MODULE_PATH"));
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    // A leak report would change the exit code and add lines to standard error, and both are
    // compared by the tests. Options already set are kept: "abort_on_error=1" becomes
    // "abort_on_error=1:detect_leaks=0".
    env.insert(QStringLiteral("ASAN_OPTIONS"), asan.isEmpty()
                                                   ? QStringLiteral("detect_leaks=0")
                                                   : asan + QStringLiteral(":detect_leaks=0"));
    process.setProcessEnvironment(env);
    process.start(foliotest::binDirectory() + QStringLiteral("/folio"),
                  QStringList{QStringLiteral("run")} + arguments);
    if (!input.isNull() && process.waitForStarted(10000))
        process.write(input);
    // Closed whether or not there was input: a run that reads standard input then reaches its end
    // instead of waiting until the timeout. Data already written is still delivered first.
    process.closeWriteChannel();
    Run r;
    // Also taken when the program could not be started. The second wait collects the killed
    // process before its QProcess is destroyed, and the caller gets exit code -1 with no output.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        return r;
    }
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    // Dropping empty parts removes the one after the last line break, so a size of 1 means exactly
    // one line of text.
    r.out = QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    r.err = QString::fromUtf8(process.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    return r;
}

QString tst_FolioRun::numbered(int pages)
{
    const QString path = m_dir.filePath(QStringLiteral("numbered%1.pdf").arg(pages));
    if (!QFileInfo::exists(path))
        KPdfFixtures::writeNumberedPdf(path, pages, QSizeF(595, 842));
    return path;
}

// numbered5.pdf with the open password "secret" (owner "owner"), AES-256.
QString tst_FolioRun::encrypted()
{
    // Made on the first call and kept. An empty string means that qpdf failed, which the callers
    // check before they use the path.
    const QString path = m_dir.filePath(QStringLiteral("secret5.pdf"));
    if (QFileInfo::exists(path))
        return path;
    QProcess qpdf;
    // qpdf takes the user password, the owner password and the key length by position, and "--"
    // ends the encryption options.
    qpdf.start(QStringLiteral("qpdf"),
               {QStringLiteral("--encrypt"), QStringLiteral("secret"), QStringLiteral("owner"),
                QStringLiteral("256"), QStringLiteral("--"), numbered(5), path});
    if (!qpdf.waitForFinished(30000) || qpdf.exitCode() != 0)
        return QString();
    return path;
}

// A 3-page file cut after its first 700 bytes: MuPDF repairs it and recovers what it can.
QString tst_FolioRun::cutShort()
{
    const QString whole = m_dir.filePath(QStringLiteral("whole3.pdf"));
    const QString path = m_dir.filePath(QStringLiteral("cut3.pdf"));
    // Made on the first call, from a file of its own rather than a shared numbered one. An empty
    // string tells the caller that it could not be made.
    if (QFileInfo::exists(path))
        return path;
    if (!KPdfFixtures::writeNumberedPdf(whole, 3, QSizeF(595, 842)))
        return QString();
    QFile in(whole);
    QFile out(path);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return QString();
    // A PDF keeps the cross-reference data that locates its objects at the end, so the first 700
    // bytes lack it and a reader has to search for the objects. The file is flushed and closed
    // when out leaves the scope, before the caller uses it.
    out.write(in.read(700));
    return path;
}

// Everything in the test folder, hidden files too: what a run leaves behind.
QStringList tst_FolioRun::folderEntries() const
{
    // Sorted by name, so lists taken before and after a run can be compared directly. QDir::System
    // adds links whose target is missing. Subfolders and their contents are not listed.
    return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// The "Page N" title of one page (one-based), as pdftotext reads it (with the password of
// encrypted() when the file has one).
QString tst_FolioRun::pageText(const QString& file, int page)
{
    // Returns an empty string for a page without a title, but also when pdftotext fails or takes
    // too long.
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-upw"), QStringLiteral("secret"), QStringLiteral("-f"),
             QString::number(page), QStringLiteral("-l"), QString::number(page), file,
             QStringLiteral("-")});
    if (!p.waitForFinished(60000))
        return QString();
    // The digits are matched greedily, so page 13000 gives "Page 13000" and not "Page 1". The
    // first match on the page counts.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Page \\d+"))
                                          .match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(0) : QString();
}

// Describes each page in one string, so a whole document can be compared with a list. Titles come
// from pdftotext, and the boxes of pages without a title from the JSON that qpdf prints for the
// file's objects.
QStringList tst_FolioRun::pageLayout(const QString& file)
{
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"),
               {QStringLiteral("--json=2"), QStringLiteral("--json-key=pages"),
                QStringLiteral("--json-key=qpdf"), file});
    if (!qpdf.waitForFinished(60000))
        return {};
    const QJsonObject json = QJsonDocument::fromJson(qpdf.readAllStandardOutput()).object();
    // In this JSON format "qpdf" is an array of a header and a map of all objects. The map's keys
    // are "obj:" and the reference, so a page listed as "7 0 R" is found under "obj:7 0 R".
    const QJsonObject objects = json.value(QStringLiteral("qpdf")).toArray().at(1).toObject();
    // A reference that is not in the map gives an empty object, without /MediaBox or /Parent,
    // which also ends the loop below.
    const auto dict = [&](const QString& ref) {
        return objects.value(QStringLiteral("obj:") + ref)
            .toObject()
            .value(QStringLiteral("value"))
            .toObject();
    };
    QStringList pages;
    const QJsonArray list = json.value(QStringLiteral("pages")).toArray();
    for (int i = 0; i < list.size(); ++i) {
        const QString text = pageText(file, i + 1);
        if (!text.isEmpty()) {
            pages << text;
            continue;
        }
        QJsonObject node = dict(list.at(i).toObject().value(QStringLiteral("object")).toString());
        // A page may inherit its box from the page tree, so the search goes up through /Parent
        // until a node has one. If even the root has none, the missing values count as 0 and the
        // page reads "0.00x0.00".
        while (!node.contains(QStringLiteral("/MediaBox")) &&
               node.contains(QStringLiteral("/Parent")))
            node = dict(node.value(QStringLiteral("/Parent")).toString());
        const QJsonArray box = node.value(QStringLiteral("/MediaBox")).toArray();
        // The corners are subtracted because a box need not start at the origin. [0 0 595 842]
        // gives "595.00x842.00"; two decimals absorb small rounding differences.
        pages << QStringLiteral("%1x%2")
                     .arg(box.at(2).toDouble() - box.at(0).toDouble(), 0, 'f', 2)
                     .arg(box.at(3).toDouble() - box.at(1).toDouble(), 0, 'f', 2);
    }
    return pages;
}

// An empty result means that the file could not be opened. A missing input thus compares equal
// before and after a run, which failuresGiveOneLineAndWriteNothing() uses for its missing file.
QByteArray tst_FolioRun::sha(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result();
}

// Gives -1 when qpdf does not finish, and 0 when it prints no number, as for a file it cannot
// read.
static int qpdfPages(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("qpdf"), {QStringLiteral("--show-npages"), file});
    return p.waitForFinished(60000) ? p.readAllStandardOutput().trimmed().toInt() : -1;
}

// Page numbers are one-based in the text and zero-based in the result: "5-7" gives 4, 5 and 6.
void tst_FolioRun::parsesPageRanges_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QVector<int>>("pages");
    QTest::addRow("single") << "3" << 5 << true << QVector<int>{2};
    QTest::addRow("list and run") << "1,3,5-7" << 9 << true << QVector<int>{0, 2, 4, 5, 6};
    // Spaces around numbers are allowed, and a page named twice appears once: " 2 , 2-3 " is pages
    // 2 and 3, so indexes 1 and 2.
    QTest::addRow("repeats and spaces") << " 2 , 2-3 " << 5 << true << QVector<int>{1, 2};
    // A range that runs past the end is refused as a whole and not cut to the pages that exist,
    // here 4 and 5.
    QTest::addRow("beyond the end") << "4-6" << 5 << false << QVector<int>{};
    QTest::addRow("zero") << "0" << 5 << false << QVector<int>{};
    QTest::addRow("backwards") << "5-2" << 5 << false << QVector<int>{};
    QTest::addRow("words") << "first" << 5 << false << QVector<int>{};
}

void tst_FolioRun::parsesPageRanges()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QFETCH(bool, ok);
    QFETCH(QVector<int>, pages);
    QVector<int> parsed;
    QString error;
    // A refusal must come with an error text. The contents of parsed are compared after a success
    // alone, so nothing is promised about them after a failure.
    QCOMPARE(KFolioRun::parsePages(text, count, &parsed, &error), ok);
    if (ok)
        QCOMPARE(parsed, pages);
    else
        QVERIFY(!error.isEmpty());
}

void tst_FolioRun::reversesALargeFile()
{
    const QString in = numbered(20000);
    const QByteArray before = sha(in);
    const QString out = m_dir.filePath(QStringLiteral("reversed20000.pdf"));
    const Run r = folio({QStringLiteral("reverse"), in, QStringLiteral("-o"), out});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err.join('\n')));
    QCOMPARE(qpdfPages(out), 20000);
    QCOMPARE(pageText(out, 1), QStringLiteral("Page 20000"));
    QCOMPARE(pageText(out, 20000), QStringLiteral("Page 1"));
    // Page p of the result is page 20001 - p of the input, so 7001 gives 13000. A page from inside
    // the file also catches an order that is right at both ends and wrong between them.
    QCOMPARE(pageText(out, 7001), QStringLiteral("Page 13000"));
    QCOMPARE(sha(in), before);
}

void tst_FolioRun::reverseWritesIncrementallyAfterTheInput()
{
    const QString in = numbered(5);
    QFile input(in);
    QVERIFY(input.open(QIODevice::ReadOnly));
    const QByteArray original = input.readAll();
    const QString out = m_dir.filePath(QStringLiteral("incremental.pdf"));
    const Run r = folio({QStringLiteral("reverse"), QStringLiteral("--incremental"), in,
                         QStringLiteral("-o"), out});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err.join('\n')));
    QFile result(out);
    QVERIFY(result.open(QIODevice::ReadOnly));
    // An incremental save appends its changes, so the input must appear in the result unchanged,
    // byte for byte, with the new page order coming after it.
    QVERIFY(result.readAll().startsWith(original));
    QCOMPARE(pageText(out, 1), QStringLiteral("Page 5"));
    QCOMPARE(pageText(out, 5), QStringLiteral("Page 1"));
    // No temporary copy is left beside the result.
    QCOMPARE(QDir(m_dir.path())
                 .entryList({QStringLiteral(".incremental.pdf*")}, QDir::Files | QDir::Hidden),
             QStringList());
}

void tst_FolioRun::mergesFilesAfterAPage()
{
    const QString in = numbered(5);
    const QString three = numbered(3);
    const QString two = numbered(2);
    const QString out = m_dir.filePath(QStringLiteral("merged.pdf"));
    // The added files go in after page 2, in the order of their --add options: three pages, then
    // two, then the remaining three of the input, 5 + 3 + 2 = 10 in all.
    const Run r =
        folio({QStringLiteral("merge"), in, QStringLiteral("--add"), three, QStringLiteral("--add"),
               two, QStringLiteral("--at"), QStringLiteral("2"), QStringLiteral("-o"), out});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err.join('\n')));
    QCOMPARE(qpdfPages(out), 10);
    const QStringList expected{"Page 1", "Page 2", "Page 1", "Page 2", "Page 3",
                               "Page 1", "Page 2", "Page 3", "Page 4", "Page 5"};
    QStringList got;
    for (int page = 1; page <= 10; ++page)
        got << pageText(out, page);
    QCOMPARE(got, expected);
    QProcess check;
    check.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), out});
    QVERIFY(check.waitForFinished(60000));
    // qpdf --check ends with 0 when it finds neither errors nor warnings; warnings alone would
    // give 3.
    QCOMPARE(check.exitCode(), 0);
}

// Whole millimetres to points as the dialog computes them, as the page box shows them.
static QString boxOf(int widthMm, int heightMm)
{
    // For A4, 210 * 72 / 25.4 is 595.28 and 297 * 72 / 25.4 is 841.89, so the result is
    // "595.28x841.89". It must have the same format as the strings of pageLayout(), which it is
    // compared with.
    return QStringLiteral("%1x%2")
        .arg(double(float(widthMm) * 72.0f / 25.4f), 0, 'f', 2)
        .arg(double(float(heightMm) * 72.0f / 25.4f), 0, 'f', 2);
}

static QStringList pagesOf(std::initializer_list<int> numbers)
{
    QStringList r;
    for (int n : numbers)
        r << QStringLiteral("Page %1").arg(n);
    return r;
}

void tst_FolioRun::insertsBlankPagesAsTheCommandLineSays_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("expected");
    const QString a4 = boxOf(210, 297);
    // The places count the pages of the input, not those already inserted: the second pair still
    // follows the original page 4, although that page is the sixth by then. The result has 5 + 4 =
    // 9 pages.
    QTest::addRow("A4, two after pages 2 and 4")
        << QStringList{"--size", "A4", "--count", "2", "--at", "2,4"}
        << (pagesOf({1, 2}) << a4 << a4 << pagesOf({3, 4}) << a4 << a4 << pagesOf({5}));
    // --landscape swaps the sides of B5, 176 by 250 mm, so the width becomes 250.
    QTest::addRow("B5 landscape before the first page")
        << QStringList{"--size", "B5", "--landscape", "--at", "first", "--before"}
        << (QStringList{boxOf(250, 176)} << pagesOf({1, 2, 3, 4, 5}));
    QTest::addRow("typed size after the last page")
        << QStringList{"--size", "300x400mm", "--at", "last"}
        << (pagesOf({1, 2, 3, 4, 5}) << boxOf(300, 400));
    // A range is a list of places, so one page goes before page 3 and another before page 4. The
    // size name is accepted in lower case, and its sides are whole millimetres.
    QTest::addRow("Letter before pages 3 to 4")
        << QStringList{"--size", "letter", "--at", "3-4", "--before"}
        << (pagesOf({1, 2}) << boxOf(216, 279) << pagesOf({3}) << boxOf(216, 279)
                            << pagesOf({4, 5}));
    // Without --size the page takes its size from the document in whole millimetres, with the
    // fraction dropped: 595 points are 209.9 mm and become 209, 842 points are 297.04 mm and
    // become 297.
    QTest::addRow("the document's size by default")
        << QStringList{"--at", "1"} << (pagesOf({1}) << boxOf(209, 297) << pagesOf({2, 3, 4, 5}));
}

void tst_FolioRun::insertsBlankPagesAsTheCommandLineSays()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, expected);
    const QString in = numbered(5);
    const QString out = m_dir.filePath(QStringLiteral("inserted.pdf"));
    QFile::remove(out);
    const QByteArray before = sha(in);
    const Run r = folio(QStringList{QStringLiteral("insert")} + options +
                        QStringList{in, QStringLiteral("-o"), out});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err.join('\n')));
    // Compares all of standard output, so any additional line fails too. The page count in the
    // message is that of the result, not of the inserted pages.
    QCOMPARE(r.out, QStringList{QStringLiteral("folio: insert: wrote %1 (%2 pages)")
                                    .arg(QDir::toNativeSeparators(out))
                                    .arg(expected.size())});
    QCOMPARE(qpdfPages(out), expected.size());
    // Checks the places, the number and the sizes of the new pages in one comparison, since blank
    // pages show up as their box and the others as their title.
    QCOMPARE(pageLayout(out), expected);
    QProcess check;
    check.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), out});
    QVERIFY(check.waitForFinished(60000));
    QCOMPARE(check.exitCode(), 0);
    QCOMPARE(sha(in), before);
}

// The exit codes tell the kinds of failure apart: 1 for wrong arguments, 2 for a file that cannot
// be read, 3 for an output that cannot be written, 4 for an operation that was refused. Files are
// named relative to the test folder and "says" is a part of the expected message.
void tst_FolioRun::failuresGiveOneLineAndWriteNothing_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says");

    QTest::addRow("not a pdf") << "reverse"
                               << "junk.pdf"
                               << "out.pdf" << QStringList() << 2 << "not a PDF file";
    QTest::addRow("missing input") << "reverse"
                                   << "missing.pdf"
                                   << "out.pdf" << QStringList() << 2 << "does not exist";
    // The missing folder must not be created for the result, which is why this is a failure of the
    // output.
    QTest::addRow("missing output folder")
        << "reverse"
        << "numbered5.pdf"
        << "nowhere/out.pdf" << QStringList() << 3 << "does not exist";
    QTest::addRow("refused by permissions") << "reverse"
                                            << "locked.pdf"
                                            << "out.pdf" << QStringList() << 4 << "does not allow";
    // The message has to name the source at fault and not the input, which is a good file here.
    QTest::addRow("bad merge source")
        << "merge"
        << "numbered5.pdf"
        << "out.pdf" << QStringList{"--add", "junk.pdf"} << 2 << "junk.pdf";
    QTest::addRow("merge position beyond the end")
        << "merge"
        << "numbered5.pdf"
        << "out.pdf" << QStringList{"--add", "numbered5.pdf", "--at", "9"} << 1 << "5 pages";
    QTest::addRow("bad range") << "reverse"
                               << "numbered5.pdf"
                               << "out.pdf" << QStringList{"--pages", "2-9"} << 1
                               << "beyond the last page";
    QTest::addRow("insert, page past the end")
        << "insert"
        << "numbered5.pdf"
        << "out.pdf" << QStringList{"--at", "7"} << 1 << "Invalid page numbers";
    QTest::addRow("insert, malformed pages")
        << "insert"
        << "numbered5.pdf"
        << "out.pdf" << QStringList{"--at", "3,,-5"} << 1 << "Invalid page numbers";
    // The input needs more than 51 pages, or the range itself would be invalid and end with 1.
    // With 60 pages the range is fine and the number of places, 51 against a limit of 50, is what
    // gets refused.
    QTest::addRow("insert, 51 places")
        << "insert"
        << "numbered60.pdf"
        << "out.pdf" << QStringList{"--at", "1-51"} << 4 << "too many insertion points(>50)";
    QTest::addRow("insert without --at")
        << "insert"
        << "numbered5.pdf"
        << "out.pdf" << QStringList{"--size", "A4"} << 1 << "needs --at";
    QTest::addRow("insert, unknown size")
        << "insert"
        << "numbered5.pdf"
        << "out.pdf" << QStringList{"--size", "A9", "--at", "1"} << 1 << "--size A9";
    // 6000 mm is over the limit, and the message must state the longest side that is allowed.
    QTest::addRow("insert, side too long")
        << "insert"
        << "numbered5.pdf"
        << "out.pdf" << QStringList{"--size", "6000x10mm", "--at", "1"} << 1 << "5080";
    QTest::addRow("insert, count 0")
        << "insert"
        << "numbered5.pdf"
        << "out.pdf" << QStringList{"--count", "0", "--at", "1"} << 1 << "1 to 1000";
    QTest::addRow("insert refused by permissions")
        << "insert"
        << "locked.pdf"
        << "out.pdf" << QStringList{"--at", "1"} << 4 << "does not allow";
    // An option that belongs to another action is an error and is not silently ignored.
    QTest::addRow("insert options on reverse")
        << "reverse"
        << "numbered5.pdf"
        << "out.pdf" << QStringList{"--count", "2"} << 1 << "belong to insert";
    QTest::addRow("unknown action") << "shuffle"
                                    << "numbered5.pdf"
                                    << "out.pdf" << QStringList() << 1 << "unknown action";
}

void tst_FolioRun::failuresGiveOneLineAndWriteNothing()
{
    QFETCH(QString, action);
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(QStringList, extra);
    QFETCH(int, exitCode);
    QFETCH(QString, says);

    // The rows name these files without making them. numbered(5) must also come before qpdf reads
    // that file for locked.pdf below.
    numbered(5);
    numbered(60);
    const QString junk = m_dir.filePath(QStringLiteral("junk.pdf"));
    {
        QFile f(junk);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("this is no PDF\n");
    }
    const QString locked = m_dir.filePath(QStringLiteral("locked.pdf"));
    if (!QFileInfo::exists(locked)) {
        QProcess qpdf;
        // --assemble=n withdraws the right to insert, delete or turn pages. The rows expect 4 for
        // this file, the code for a refusal, and not 6, the code for a missing password.
        qpdf.start(QStringLiteral("qpdf"),
                   {QStringLiteral("--encrypt"), QString(), QStringLiteral("owner"),
                    QStringLiteral("256"), QStringLiteral("--assemble=n"), QStringLiteral("--"),
                    m_dir.filePath(QStringLiteral("numbered5.pdf")), locked});
        QVERIFY(qpdf.waitForFinished(30000));
        QCOMPARE(qpdf.exitCode(), 0);
    }
    QStringList arguments{action};
    // File names among the additional arguments are moved into the test folder and the rest pass
    // unchanged: "junk.pdf" gets the folder's path, "--add" stays as it is.
    for (const QString& e : extra)
        arguments << (e.endsWith(QLatin1String(".pdf")) ? m_dir.filePath(e) : e);
    const QString in = m_dir.filePath(input);
    const QString out = m_dir.filePath(output);
    const QByteArray before = sha(in);
    arguments << in << QStringLiteral("-o") << out;

    const Run r = folio(arguments, 60000);
    QCOMPARE(r.exitCode, exitCode);
    // Exactly one line, so a failure must not be reported twice, and no warning of a library may
    // appear beside it.
    QCOMPARE(r.err.size(), 1);
    QVERIFY2(r.err.first().startsWith(QLatin1String("folio: ")), qPrintable(r.err.first()));
    QVERIFY2(r.err.first().contains(says), qPrintable(r.err.first()));
    // The rows share the name out.pdf and nothing removes it between them, so a file written by
    // one failing run makes the later rows fail as well.
    QVERIFY(!QFileInfo::exists(out));
    QCOMPARE(sha(in), before);
    // Nor a temporary file in the output's folder.
    QCOMPARE(
        QDir(m_dir.path()).entryList({QStringLiteral(".out.pdf*")}, QDir::Files | QDir::Hidden),
        QStringList());
}

void tst_FolioRun::helpDescribesActionsAndOptions()
{
    const Run r = folio({QStringLiteral("--help")});
    QCOMPARE(r.exitCode, 0);
    // Help that was asked for belongs on standard output with exit code 0; the same text on
    // standard error would fail here.
    const QString text = r.out.join('\n');
    for (const char* word : {"reverse", "merge", "insert", "--size", "--count", "--before",
                             "--landscape", "delete-blank", "--pages", "--add", "--at",
                             "--incremental", "-o, --output", "--password-file FILE",
                             "--password PW", "--strict", "--force", "Exit status", "6 IN needs"})
        QVERIFY2(text.contains(QLatin1String(word)), word);
}

// All problems with the password itself end with 6. A password file that cannot be read ends with
// 2 like other unreadable files, and giving both options ends with 1 even though both passwords
// are right.
void tst_FolioRun::opensAnEncryptedInputWithItsPassword_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("stdinText");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says");

    QTest::addRow("no password") << QStringList() << QByteArray() << 6
                                 << "cannot open secret5.pdf: the file needs a password (give it "
                                    "with --password-file)";
    QTest::addRow("wrong password") << QStringList{"--password", "guess"} << QByteArray() << 6
                                    << "cannot open secret5.pdf: the password is wrong";
    // wrong.txt holds the right password followed by a space. It must be refused: the line break
    // at the end is not part of the password, but a space is.
    QTest::addRow("wrong password file") << QStringList{"--password-file", "wrong.txt"}
                                         << QByteArray() << 6 << "the password is wrong";
    QTest::addRow("missing password file") << QStringList{"--password-file", "nowhere.txt"}
                                           << QByteArray() << 2 << "cannot read the password file";
    QTest::addRow("both") << QStringList{"--password", "secret", "--password-file", "pw.txt"}
                          << QByteArray() << 1 << "not both";
    QTest::addRow("password") << QStringList{"--password", "secret"} << QByteArray() << 0 << "";
    QTest::addRow("password file")
        << QStringList{"--password-file", "pw.txt"} << QByteArray() << 0 << "";
    QTest::addRow("password file, incremental")
        << QStringList{"--password-file", "pw.txt", "--incremental"} << QByteArray() << 0 << "";
    // The file name "-" stands for standard input, which folio() fills with this text and then
    // closes.
    QTest::addRow("standard input")
        << QStringList{"--password-file", "-"} << QByteArray("secret\n") << 0 << "";
    QTest::addRow("owner password")
        << QStringList{"--password", "owner"} << QByteArray() << 0 << "";
}

void tst_FolioRun::opensAnEncryptedInputWithItsPassword()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, stdinText);
    QFETCH(int, exitCode);
    QFETCH(QString, says);

    const QString in = encrypted();
    QVERIFY(!in.isEmpty());
    for (const auto& [name, text] :
         {std::pair<const char*, const char*>{"pw.txt", "secret\n"}, {"wrong.txt", "secret \n"}}) {
        QFile f(m_dir.filePath(QLatin1String(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QStringList arguments{QStringLiteral("reverse")};
    // Names of password files are moved into the test folder. "-" and the passwords do not end in
    // .txt and pass unchanged.
    for (const QString& o : options)
        arguments << (o.endsWith(QLatin1String(".txt")) ? m_dir.filePath(o) : o);
    const QString out = m_dir.filePath(QStringLiteral("secret-out.pdf"));
    QFile::remove(out);
    arguments << in << QStringLiteral("-o") << out;
    const Run r = folio(arguments, 60000, stdinText);
    QCOMPARE(r.exitCode, exitCode);
    // The password is in no message.
    for (const QString& line : r.err + r.out)
        QVERIFY2(!line.contains(QLatin1String("guess")) && !line.contains(QLatin1String("owner")),
                 qPrintable(line));
    if (exitCode != 0) {
        QCOMPARE(r.err.size(), 1);
        QVERIFY2(r.err.first().startsWith(QLatin1String("folio: ")), qPrintable(r.err.first()));
        QVERIFY2(r.err.first().contains(says), qPrintable(r.err.first()));
        QVERIFY(!QFileInfo::exists(out));
        return;
    }
    // A successful run leaves standard error empty, so opening with a password gives no notice or
    // warning.
    QVERIFY2(r.err.isEmpty(), qPrintable(r.err.join('\n')));
    // pageText() passes the user password each time, so this holds whether or not the result is
    // encrypted.
    QCOMPARE(pageText(out, 1), QStringLiteral("Page 5"));
    QCOMPARE(pageText(out, 5), QStringLiteral("Page 1"));
}

// Sources of a merge are not opened with a password: a protected one says so.
void tst_FolioRun::mergeRefusesASourceWithAPassword()
{
    const QString source = encrypted();
    QVERIFY(!source.isEmpty());
    const QString out = m_dir.filePath(QStringLiteral("merged-secret.pdf"));
    const Run r = folio({QStringLiteral("merge"), numbered(5), QStringLiteral("--add"), source,
                         QStringLiteral("-o"), out});
    // The same code as for a protected input, but the message must not suggest a password option,
    // as no option would help for a source.
    QCOMPARE(r.exitCode, 6);
    QCOMPARE(r.err, QStringList{"folio: cannot merge secret5.pdf: the file needs a password; "
                                "files with an open password cannot be merged"});
    QVERIFY(!QFileInfo::exists(out));
}

void tst_FolioRun::damagedInputWarnsOrIsRefusedWhenStrict_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addRow("full save") << QStringList() << 0;
    QTest::addRow("incremental") << QStringList{"--incremental"} << 0;
    QTest::addRow("strict") << QStringList{"--strict"} << 2;
    QTest::addRow("strict, incremental") << QStringList{"--strict", "--incremental"} << 2;
}

void tst_FolioRun::damagedInputWarnsOrIsRefusedWhenStrict()
{
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    const QString in = cutShort();
    QVERIFY(!in.isEmpty());
    const QString out = m_dir.filePath(QStringLiteral("repaired.pdf"));
    QFile::remove(out);
    const QByteArray before = sha(in);
    // Taken after cutShort() has made its files and the old result is gone, since both change the
    // folder. From here on only the run can add an entry.
    const QStringList entries = folderEntries();
    const Run r = folio(QStringList{QStringLiteral("reverse")} + options +
                        QStringList{in, QStringLiteral("-o"), out});
    QCOMPARE(r.exitCode, exitCode);
    // One line in both cases: the warning of a run that went through, or the refusal of a strict
    // one.
    QCOMPARE(r.err.size(), 1);
    QCOMPARE(sha(in), before);
    if (exitCode != 0) {
        QVERIFY2(r.err.first().startsWith(QLatin1String("folio: cut3.pdf is damaged")),
                 qPrintable(r.err.first()));
        QVERIFY2(r.err.first().contains(QLatin1String("--strict")), qPrintable(r.err.first()));
        QCOMPARE(folderEntries(), entries);
        return;
    }
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^folio: warning: cut3\\.pdf is damaged; repaired, "
                                          "(\\d+) pages? recovered$"))
            .match(r.err.first());
    QVERIFY2(m.hasMatch(), qPrintable(r.err.first()));
    // How many pages survive depends on the repair, so the number is not fixed here. It must be at
    // least one and must agree with the pages that are really in the result.
    const int recovered = m.captured(1).toInt();
    QVERIFY(recovered >= 1);
    QCOMPARE(qpdfPages(out), recovered);
    QProcess check;
    check.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), out});
    QVERIFY(check.waitForFinished(30000));
    // Exit code 2 of qpdf means errors. Warnings, code 3, are accepted for a file that comes from
    // a damaged one.
    QVERIFY2(check.exitCode() != 2, check.readAllStandardOutput().constData());
}

// In the rows ending in "-in", and in the linked folder row, source is set apart from in;
// elsewhere the input is linked.pdf and only the spelling or the link in OUT changes.
void tst_FolioRun::refusesTheInputAsOutputThroughLinks_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("incremental");
    QTest::addRow("same path") << "path" << false;
    QTest::addRow("dotted path") << "dotted" << false;
    QTest::addRow("symbolic link") << "symlink" << false;
    QTest::addRow("symbolic link, incremental") << "symlink" << true;
    QTest::addRow("hard link") << "hardlink" << false;
    QTest::addRow("hard link, incremental") << "hardlink" << true;
    QTest::addRow("IN a symbolic link to OUT") << "symlink-in" << false;
    QTest::addRow("IN a symbolic link to OUT, incremental") << "symlink-in" << true;
    QTest::addRow("IN a hard link of OUT") << "hardlink-in" << false;
    QTest::addRow("OUT through a .. path") << "parent" << false;
    QTest::addRow("OUT through a .. path past a linked folder") << "linked-folder" << false;
}

void tst_FolioRun::refusesTheInputAsOutputThroughLinks()
{
    QFETCH(QString, kind);
    QFETCH(bool, incremental);
    const QString in = m_dir.filePath(QStringLiteral("linked.pdf"));
    QFile::remove(in);
    // A copy, so that a run which did write over its input would spoil this file and not the
    // numbered5.pdf that other tests share.
    QVERIFY(QFile::copy(numbered(5), in));
    QString out = in;
    QString source = in;
    const QString link = m_dir.filePath(QStringLiteral("link-to-linked.pdf"));
    QFile::remove(link);
    if (kind == QLatin1String("dotted")) {
        // The same file under a different text, so comparing the two arguments as strings would
        // not be enough.
        out = m_dir.path() + QStringLiteral("/./linked.pdf");
    } else if (kind == QLatin1String("symlink")) {
        QVERIFY(QFile::link(in, link));
        out = link;
    } else if (kind == QLatin1String("hardlink")) {
        // Both names belong to one file and neither is a link to the other, so resolving the paths
        // still gives two different ones. Only the identity of the file itself shows that they are
        // the same.
        QCOMPARE(::link(QFile::encodeName(in).constData(), QFile::encodeName(link).constData()), 0);
        out = link;
    } else if (kind == QLatin1String("symlink-in")) {
        QVERIFY(QFile::link(in, link));
        source = link;
    } else if (kind == QLatin1String("hardlink-in")) {
        QCOMPARE(::link(QFile::encodeName(in).constData(), QFile::encodeName(link).constData()), 0);
        source = link;
    } else if (kind == QLatin1String("parent")) {
        // The folder must exist, because the system looks up "sub" before it follows "..".
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("sub")));
        out = m_dir.path() + QStringLiteral("/sub/../linked.pdf");
    } else if (kind == QLatin1String("linked-folder")) {
        // deep/inner/.. is deep, not the folder the link lies in.
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("deep/inner")));
        QFile::remove(m_dir.filePath(QStringLiteral("into-deep")));
        QVERIFY(QFile::link(m_dir.filePath(QStringLiteral("deep/inner")),
                            m_dir.filePath(QStringLiteral("into-deep"))));
        source = m_dir.filePath(QStringLiteral("deep/linked.pdf"));
        QFile::remove(source);
        QVERIFY(QFile::copy(in, source));
        // Cleaning this path as text would give linked.pdf in the test folder, which is a
        // different file from source. The system follows the link to deep/inner first, and ".."
        // then leads to deep, so OUT really is source.
        out = m_dir.path() + QStringLiteral("/into-deep/../linked.pdf");
    }
    const QByteArray before = sha(source);
    const QStringList entries = folderEntries();
    QStringList arguments{QStringLiteral("reverse"), source, QStringLiteral("-o"), out};
    if (incremental)
        arguments << QStringLiteral("--incremental");
    const Run r = folio(arguments, 60000);
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err.size(), 1);
    QVERIFY2(r.err.first().contains(QLatin1String("IN and OUT must be different files")),
             qPrintable(r.err.first()));
    QCOMPARE(sha(source), before);
    // In the linked folder row this is not the input but the file that the cleaned path would
    // name, so a write to the wrong place is noticed as well.
    QCOMPARE(sha(in), sha(numbered(5)));
    QCOMPARE(folderEntries(), entries);
}

void tst_FolioRun::aFailedCommandIsNotReportedAsCancelled_data()
{
    QTest::addColumn<bool>("incremental");
    QTest::addRow("full") << false;
    QTest::addRow("incremental") << true;
}

// The document refuses to reverse a file without pages: the module posts a failure that no
// one asked for, and the run says it failed.
void tst_FolioRun::aFailedCommandIsNotReportedAsCancelled()
{
    QFETCH(bool, incremental);
    const QString in = m_dir.filePath(QStringLiteral("nopages.pdf"));
    QFile::remove(in);
    // qpdf writes a valid file with no pages, so opening it succeeds and the failure can come from
    // the command alone. execute() waits for the end and returns the exit code.
    QCOMPARE(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--empty"), in}), 0);
    const QString out = m_dir.filePath(QStringLiteral("nopages-out.pdf"));
    QFile::remove(out);
    const QByteArray before = sha(in);
    const QStringList entries = folderEntries();
    QStringList arguments{QStringLiteral("reverse"), in, QStringLiteral("-o"), out};
    if (incremental)
        arguments << QStringLiteral("--incremental");
    const Run r = folio(arguments, 60000);
    QCOMPARE(r.exitCode, 4);
    QCOMPARE(r.err.size(), 1);
    QVERIFY2(r.err.first().contains(QLatin1String("reverse: failed")), qPrintable(r.err.first()));
    // "cancel" also covers "cancelled" and "canceled", whatever the spelling in the message.
    QVERIFY2(!r.err.first().contains(QLatin1String("cancel")), qPrintable(r.err.first()));
    QCOMPARE(sha(in), before);
    QCOMPARE(folderEntries(), entries);
}

void tst_FolioRun::readOnlyOutputIsReplacedOnlyWithForce_data()
{
    QTest::addColumn<bool>("incremental");
    QTest::addColumn<bool>("force");
    QTest::addRow("full, refused") << false << false;
    QTest::addRow("incremental, refused") << true << false;
    QTest::addRow("full, forced") << false << true;
    QTest::addRow("incremental, forced") << true << true;
}

void tst_FolioRun::readOnlyOutputIsReplacedOnlyWithForce()
{
    QFETCH(bool, incremental);
    QFETCH(bool, force);
    const QString out = m_dir.filePath(QStringLiteral("readonly.pdf"));
    // The row before may have left the file read-only. In the first row there is no file yet and
    // the call has no effect.
    QFile::setPermissions(out, QFile::ReadOwner | QFile::WriteOwner);
    QFile::remove(out);
    // The old file has three pages and the input five, so the page count below shows whether it
    // was really replaced.
    QVERIFY(QFile::copy(numbered(3), out));
    QVERIFY(QFile::setPermissions(out, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const QByteArray before = sha(out);
    QStringList arguments{QStringLiteral("reverse"), numbered(5), QStringLiteral("-o"), out};
    if (incremental)
        arguments << QStringLiteral("--incremental");
    if (force)
        arguments << QStringLiteral("--force");
    const QStringList entries = folderEntries();
    const Run r = folio(arguments, 60000);
    if (!force) {
        QCOMPARE(r.exitCode, 3);
        QCOMPARE(r.err, QStringList{"folio: cannot write readonly.pdf: the file is read-only "
                                    "(--force replaces it)"});
        // Neither the contents nor the folder may change. A working file made before the
        // permission check and left there would show up in the list.
        QCOMPARE(sha(out), before);
        QCOMPARE(folderEntries(), entries);
        return;
    }
    QVERIFY2(r.exitCode == 0, qPrintable(r.err.join('\n')));
    // With --force the full and the incremental save must both put the new file in place of the
    // read-only one.
    QCOMPARE(qpdfPages(out), 5);
    QCOMPARE(pageText(out, 1), QStringLiteral("Page 5"));
}

void tst_FolioRun::incrementalMessagesNameTheOutput_data()
{
    QTest::addColumn<bool>("copyFits");
    QTest::addColumn<QString>("says");
    // A full disk half-way through IN's bytes: OUT cannot be written, IN is fine.
    QTest::addRow("copying") << false << "folio: cannot save full.pdf: ";
    // IN's bytes fit, the update after them does not.
    QTest::addRow("saving") << true << "folio: cannot save full.pdf: ";
}

void tst_FolioRun::incrementalMessagesNameTheOutput()
{
    QFETCH(bool, copyFits);
    QFETCH(QString, says);
    const QString in = numbered(50);
    const qint64 size = QFileInfo(in).size();
    // For an input of 10000 bytes the limit is 10016 or 5000. The first lets the whole copy
    // through but just 16 bytes of the update; the second stops the copy half-way.
    const qint64 limit = copyFits ? size + 16 : size / 2;
    const QString out = m_dir.filePath(QStringLiteral("full.pdf"));
    QFile::remove(out);
    const QStringList entries = folderEntries();
    const Run r = folio(
        {QStringLiteral("reverse"), QStringLiteral("--incremental"), in, QStringLiteral("-o"), out},
        60000, QByteArray(), limit);
    // Both failures concern the output, so both end with 3, even the one that happens while the
    // input's bytes are being copied.
    QCOMPARE(r.exitCode, 3);
    QCOMPARE(r.err.size(), 1);
    QVERIFY2(r.err.first().startsWith(says), qPrintable(r.err.first()));
    // Names OUT only: no temporary name, no other file.
    QVERIFY2(!r.err.first().contains(QLatin1String("folio-")), qPrintable(r.err.first()));
    QVERIFY2(!r.err.first().contains(QLatin1String("numbered")), qPrintable(r.err.first()));
    QVERIFY(!QFileInfo::exists(out));
    // The part written before the limit was reached must be removed again, under whatever name it
    // was written.
    QCOMPARE(folderEntries(), entries);
}

// 255 bytes is the longest name a folder takes; the working copy beside OUT must still fit.
void tst_FolioRun::incrementalTakesTheLongestFileName()
{
    // 251 letters and the four of ".pdf" make 255. A working name formed by adding anything to
    // this one would be too long, and the file could not be created.
    const QString name = QString(251, QLatin1Char('n')) + QStringLiteral(".pdf");
    const QString out = m_dir.filePath(name);
    const Run r = folio({QStringLiteral("reverse"), QStringLiteral("--incremental"), numbered(5),
                         QStringLiteral("-o"), out});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err.join('\n')));
    QCOMPARE(pageText(out, 1), QStringLiteral("Page 5"));
    QVERIFY(QFile::remove(out));
}

// The files of a headless run are not the user's recent files.
void tst_FolioRun::leavesOpenRecentAlone()
{
    const QString out = m_dir.filePath(QStringLiteral("not-recent.pdf"));
    const Run r = folio({QStringLiteral("reverse"), numbered(5), QStringLiteral("-o"), out});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err.join('\n')));
    // Reads the file in the folder that folio() passes as FOLIO_SETTINGS_DIR, after the run has
    // ended and its settings are written. A missing entry gives an empty list, which passes.
    QSettings settings(QDir(foliotest::settingsDirectory()).filePath(QStringLiteral("folio.ini")),
                       QSettings::IniFormat);
    const QStringList recent = settings.value(QStringLiteral("folio/recentFiles")).toStringList();
    QVERIFY2(!recent.contains(out) && !recent.contains(numbered(5)), qPrintable(recent.join(',')));
}

void tst_FolioRun::runsWithoutAWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("firstPage");
    QTest::newRow("reverse") << QStringList{QStringLiteral("reverse")} << QStringLiteral("Page 5");
    // The file is made while the rows are built, so its path is complete before the test runs.
    // --at 0 puts the pages before the first one.
    QTest::newRow("merge") << QStringList{QStringLiteral("merge"), QStringLiteral("--add"),
                                          numbered(2), QStringLiteral("--at"), QStringLiteral("0")}
                           << QStringLiteral("Page 1");
    QTest::newRow("delete") << QStringList{QStringLiteral("delete"), QStringLiteral("--pages"),
                                           QStringLiteral("1-2")}
                            << QStringLiteral("Page 3");
}

// In this process, so the windows it makes can be seen: the module's dialogs, none of folio's.
void tst_FolioRun::runsWithoutAWindow()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, firstPage);
    const QString out = m_dir.filePath(QStringLiteral("nowindow-%1.pdf").arg(arguments.first()));
    QFile::remove(out);
    WindowRecorder recorder;
    // Must be in place before the run starts, as a window may receive its events while it is being
    // built.
    qApp->installEventFilter(&recorder);
    QString outText;
    QString errText;
    QTextStream outStream(&outText);
    QTextStream errStream(&errText);
    // Calls the same code as the executable but with streams of this test, so its messages end up
    // in errText for the check below. The module is given by its path, since this process is the
    // test and not folio.
    const int code = KFolioRun::run(
        arguments + QStringList{numbered(5), QStringLiteral("-o"), out, QStringLiteral("--module"),
                                foliotest::binDirectory() + QStringLiteral("/libfolioshift.so")},
        outStream, errStream);
    // Objects passed to deleteLater() wait for an event loop, and none is running here any more.
    // They are deleted now, while the recorder still listens, and do not live on into the next
    // data row.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    qApp->removeEventFilter(&recorder);
    QVERIFY2(code == KFolioRun::Succeeded, qPrintable(errText));
    QVERIFY2(recorder.windows.isEmpty(), qPrintable(recorder.windows.join(QLatin1Char(','))));
    // Deleting pages 1 and 2 makes page 3 the first, and reversing five pages makes it page 5, so
    // the run did its work and did not just end without a window.
    QCOMPARE(pageText(out, 1), firstPage);
}

FOLIO_TEST_MAIN(tst_FolioRun)
#include "tst_foliorun.moc"
