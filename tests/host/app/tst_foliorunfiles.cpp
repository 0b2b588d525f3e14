// SPDX-License-Identifier: AGPL-3.0-or-later
// What `folio run` touches on disk, seen by strace: a 20,000-page reverse reads its input once and
// writes nothing but its output (a temporary file beside it, renamed over it). Thumbnails are
// drawn from memory, and only when a page is shown, so a headless run draws nothing: it starts
// no render worker (they name themselves "folio-render") and writes no temporary file.

#include "foliotest.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

// Runs the real folio executable under strace and sorts the logged system calls into lists, which
// the one test case then compares with what a reverse may do. runTool starts each child process
// and reduces it to an exit code and its joined output, and under tells which folder a path lies
// in. The case first builds a private folder tree and points folio's settings, cache, temporary
// and runtime folders into it, so that each write shows its purpose by where it lands. The log is
// read once, line by line; the lists and the output's content are checked only after that.
class tst_FolioRunFiles : public QObject
{
    Q_OBJECT
private slots:
    void reverseWritesOnlyItsOutput();
};

namespace {

// Blocks until the program ends, for at most 240 seconds. `code` becomes the exit code after a
// normal exit, -2 after a crash, and -1 when the wait failed, which covers a program that could
// not be started as well as a timeout. Standard error is appended to standard output, so a caller
// that compares the whole text also sees warnings.
QByteArray runTool(const QString& program, const QStringList& arguments, int* code,
                   const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    if (!p.waitForFinished(240000)) {
        // kill() only sends the signal; the second wait collects the child, so that the QProcess
        // is not destroyed while it still runs.
        p.kill();
        p.waitForFinished(5000);
        *code = -1;
        return QByteArray();
    }
    *code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    return p.readAllStandardOutput() + p.readAllStandardError();
}

// A plain text comparison, so both paths must be absolute and clean. The added slash keeps
// neighbours out: /r/tmpfile is not under /r/tmp, and neither is /r/tmp itself.
bool under(const QString& path, const QString& folder)
{
    return path.startsWith(folder + QLatin1Char('/'));
}

} // namespace

void tst_FolioRunFiles::reverseWritesOnlyItsOutput()
{
    if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
        QSKIP("needs strace (Debian's strace package)");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Canonical: strace prints the paths folio passes, folio gets them from here.
    const QString root = QDir(dir.path()).canonicalPath();
    const QString work = root + QStringLiteral("/work");
    const QString temp = root + QStringLiteral("/tmp");
    const QString settings = root + QStringLiteral("/settings");
    const QString cache = root + QStringLiteral("/cache");
    for (const QString& folder : {work, temp, settings, cache, root + QStringLiteral("/runtime")})
        QVERIFY(QDir().mkpath(folder));
    // Qt takes a runtime folder only when it is private.
    QVERIFY(QFile::setPermissions(root + QStringLiteral("/runtime"), QFileDevice::ReadOwner |
                                                                         QFileDevice::WriteOwner |
                                                                         QFileDevice::ExeOwner));
    const QString input = work + QStringLiteral("/big.pdf");
    const QString output = work + QStringLiteral("/out.pdf");
    const QString trace = root + QStringLiteral("/trace.txt");
    int code = -1;
    // mkpdf runs outside strace, so its own writing of the input cannot show up in the trace.
    const QByteArray made =
        runTool(foliotest::binDirectory() + QStringLiteral("/mkpdf"),
                {QStringLiteral("--pages"), QStringLiteral("20000"), input}, &code);
    QVERIFY2(code == 0, made.constData());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("FOLIO_SETTINGS_DIR"), settings);
    env.insert(QStringLiteral("TMPDIR"), temp);
    env.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
    env.remove(QStringLiteral("FOLIO_MODULE_PATH"));
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    // LeakSanitizer cannot work in a process that is already being traced, as folio is here. The
    // options are a colon-separated list in which a later entry wins, so appending keeps the
    // caller's other settings.
    env.insert(QStringLiteral("ASAN_OPTIONS"), asan.isEmpty()
                                                   ? QStringLiteral("detect_leaks=0")
                                                   : asan + QStringLiteral(":detect_leaks=0"));
    // strace ends with the exit status of the program it traced, so `code` is folio's own result.
    // Without -f the calls of other threads and child processes would be missing, and -o keeps the
    // trace out of the text shown on failure.
    const QByteArray ran =
        runTool(QStringLiteral("strace"),
                {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), trace,
                 QStringLiteral("-e"),
                 QStringLiteral("trace=open,openat,creat,rename,renameat,renameat2,prctl"),
                 foliotest::binDirectory() + QStringLiteral("/folio"), QStringLiteral("run"),
                 QStringLiteral("reverse"), input, QStringLiteral("-o"), output},
                &code, env);
    QVERIFY2(code == 0, ran.constData());

    QFile log(trace);
    QVERIFY(log.open(QIODevice::ReadOnly | QIODevice::Text));
    // The result has to be a number, so failed opens (= -1 ENOENT) do not match. `openat(AT_FDCWD,
    // "/r/work/big.pdf", O_RDONLY|O_CLOEXEC) = 7` gives openat, the path and O_RDONLY|O_CLOEXEC.
    // The flags are optional because creat has a mode in their place.
    const QRegularExpression openCall(QStringLiteral(
        "\\b(open|openat|creat)\\((?:AT_FDCWD, )?\"([^\"]*)\"(?:, ([A-Z_|]+))?.*= (\\d+)"));
    const QRegularExpression renameCall(QStringLiteral(
        "\\brename(?:at2?)?\\((?:AT_FDCWD, )?\"([^\"]*)\", (?:AT_FDCWD, )?\"([^\"]*)\".*= 0"));
    int inputOpens = 0;
    QStringList written;     // opened for writing, outside the output's folder
    QStringList temporaries; // opened for writing beside the output
    QStringList settingsFiles;
    QStringList renames;
    QStringList threadNames;
    const QRegularExpression nameCall(QStringLiteral("\\bprctl\\(PR_SET_NAME, \"([^\"]*)\""));
    while (!log.atEnd()) {
        const QString line = QString::fromUtf8(log.readLine()).trimmed();
        const QRegularExpressionMatch named = nameCall.match(line);
        if (named.hasMatch()) {
            threadNames << named.captured(1);
            continue;
        }
        const QRegularExpressionMatch open = openCall.match(line);
        if (open.hasMatch()) {
            const QString path = QDir::cleanPath(QDir(work).absoluteFilePath(open.captured(2)));
            const QString flags = open.captured(3);
            const bool writes = open.captured(1) == QLatin1String("creat") ||
                                flags.contains(QLatin1String("O_WRONLY")) ||
                                flags.contains(QLatin1String("O_RDWR")) ||
                                flags.contains(QLatin1String("O_CREAT"));
            // Counted before the filter below, which drops opens that only read.
            if (path == input)
                ++inputOpens;
            if (!writes || under(path, QStringLiteral("/dev")) ||
                under(path, QStringLiteral("/proc")))
                continue;
            // The input is excluded here so that opening it for writing falls through to `written`
            // and fails the test.
            if (QFileInfo(path).path() == work && path != input)
                temporaries << path;
            else if (under(path, settings))
                settingsFiles << path;
            else if (!under(path, cache)) // fontconfig's, when the system's cache is stale
                written << path;
            continue;
        }
        const QRegularExpressionMatch rename = renameCall.match(line);
        if (rename.hasMatch())
            renames << QFileInfo(rename.captured(1)).fileName() + QStringLiteral(" -> ") +
                           QDir::cleanPath(QDir(work).absoluteFilePath(rename.captured(2)));
    }
    QVERIFY2(!threadNames.contains(QStringLiteral("folio-render")),
             qPrintable(threadNames.join(QStringLiteral(", "))));
    QCOMPARE(inputOpens, 1);
    QCOMPARE(written, QStringList());
    QCOMPARE(QDir(temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
    // A failed QCOMPARE leaves the test, so this count also guards the first() calls that follow.
    QCOMPARE(renames.size(), 1);
    QVERIFY2(renames.first().endsWith(QStringLiteral(" -> ") + output),
             qPrintable(renames.first()));
    temporaries.removeDuplicates();
    QCOMPARE(temporaries.size(), 1);
    // The one rename must start from the one temporary file. The space after the name stops a
    // longer name with the same beginning from passing.
    QVERIFY2(renames.first().startsWith(QFileInfo(temporaries.first()).fileName() + ' '),
             qPrintable(temporaries.first()));
    QCOMPARE(QDir(work).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("big.pdf"), QStringLiteral("out.pdf")}));
    // Not even the usage log: the run's events stay in memory.
    settingsFiles.removeDuplicates();
    QCOMPARE(settingsFiles, QStringList());

    // The output is the reversed file.
    const QByteArray first =
        runTool(QStringLiteral("pdftotext"),
                {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                 QStringLiteral("1"), output, QStringLiteral("-")},
                &code);
    // simplified() removes the line ends and the form feed that pdftotext puts after a page. Input
    // page n belongs at 20001 - n, so 20000 comes first and, below, 1 comes last.
    QCOMPARE(QString::fromUtf8(first).simplified(), QStringLiteral("Page 20000"));
    const QByteArray last =
        runTool(QStringLiteral("pdftotext"),
                {QStringLiteral("-f"), QStringLiteral("20000"), QStringLiteral("-l"),
                 QStringLiteral("20000"), output, QStringLiteral("-")},
                &code);
    QCOMPARE(QString::fromUtf8(last).simplified(), QStringLiteral("Page 1"));
    const QByteArray pages =
        runTool(QStringLiteral("qpdf"), {QStringLiteral("--show-npages"), output}, &code);
    // The two end pages alone would not reveal extra pages after number 20000.
    QCOMPARE(pages.trimmed(), QByteArray("20000"));
}

FOLIO_TEST_MAIN(tst_FolioRunFiles)
#include "tst_foliorunfiles.moc"
