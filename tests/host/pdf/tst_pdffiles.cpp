// SPDX-License-Identifier: AGPL-3.0-or-later
// Files on disk while saving: the target's mode, owner and kind, symbolic links, the longest
// names, faults of write, fsync and rename (injected by the faultfs library into a child
// process), and saves ended by a signal.

#include "foliotest.h"

#include "katomicfile.h"
#include "kpdffixtures.h"
#include "kpdfhostdocument.h"
#include "pdftestsupport.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Tests what a PDF save does to the files on disk. In-process tests open a copy of a numbered
// fixture, reverse its pages, save it and then inspect mode, owner, contents and folder listing.
// The fault and signal tests run a child program instead, with a preloaded library that fails or
// stalls one chosen call. callCounts() first runs the same command line without faults to learn
// how often each call occurs, and callNumber() turns "first", "middle" or "last" into a position.
// The tests share one base file and one work folder, which init() empties, so leftover names show
// up in a plain listing.
const int kPages = 1500;

// A file that cannot be opened reads as empty, the same as an empty file. Two failed reads
// therefore compare equal, so a comparison means something only when one side is known to hold
// data.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool copyFile(const QString& from, const QString& to)
{
    // QFile::copy() refuses to overwrite, so an earlier copy has to go first. It also carries over
    // the source's permissions; setting them afterwards starts each copy at 0644, whatever the
    // source has.
    QFile::remove(to);
    return QFile::copy(from, to) &&
           QFile(to).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

// Uses lstat(), so for a symbolic link this is the mode of the link itself; pass the real file to
// learn its mode. The mask drops the file type and keeps the set-id and sticky bits. A failed
// lookup gives -1 once converted to int, which matches no expected mode.
mode_t modeOf(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777)
                                                                  : mode_t(-1);
}

// Every name in `folder`, hidden ones and FIFOs too.
QStringList entries(const QString& folder)
{
    // Sorted by name, so that tests can compare the result with a literal list written in that
    // order.
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList temporaries(const QString& folder)
{
    QStringList found;
    for (const QString& name : entries(folder)) {
        if (KAtomicFile::isTemporaryName(name))
            found << name;
    }
    return found;
}

// Whether `path` shows the base fixture's pages reversed: its first and last pages.
bool showsReversedPages(const QString& path, int pages)
{
    // Page i of the fixture is labelled i, so with 1500 pages the reversed file shows "1500" on
    // page 1 and "1" on page 1500. The count and the qpdf check catch a file whose two end pages
    // are right but whose structure is not.
    return pdftest::pageLabel(path, 1) == QString::number(pages) &&
           pdftest::pageLabel(path, pages) == QStringLiteral("1") &&
           pdftest::qpdfPageCount(path) == pages && pdftest::qpdfCheck(path) == 0;
}

// Maps a row's mode name to the call under test. "incremental" ignores `target` and writes to the
// document's own file, so callers pass that same path. "copying" has no branch of its own: it
// reaches saveAs() with the compact argument false, as any other name would.
bool saveIn(KPdfHostDocument* document, const QString& mode, const QString& target,
            const KPdfHostDocument::SaveOptions& options, QString* error,
            KPdfHostDocument::SaveFailure* failure)
{
    if (mode == QLatin1String("incremental"))
        return document->save(options, error, failure);
    if (mode == QLatin1String("incremental-as"))
        return document->saveIncrementalAs(target, options, error, failure);
    return document->saveAs(target, mode == QLatin1String("compact"), options, error, failure);
}

// A process id that no process has: a child that has ended and been reaped.
pid_t deadPid()
{
    // The child leaves through _exit(), so it does not run the exit handlers inherited from the
    // test program. Until waitpid() reaps it, the ended child would still occupy its id as a
    // zombie and could pass for a live process.
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// The saves: save(), saveAs() compact and not, saveIncrementalAs().
const char* const kModes[] = {"incremental", "compact", "copying", "incremental-as"};

} // namespace

// QtTest runs the private slots as tests: initTestCase() once, init() before each row, and a slot
// ending in _data to fill the rows of the test it is named after. The private helpers below serve
// the tests that need a child process.
class TestPdfFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void keepsTheTargetsMode_data();
    void keepsTheTargetsMode();
    void keepsTheTargetsOwner_data();
    void keepsTheTargetsOwner();
    void refusesAReadOnlyTargetUnlessAllowed_data();
    void refusesAReadOnlyTargetUnlessAllowed();
    void refusesATargetThatIsNotARegularFile_data();
    void refusesATargetThatIsNotARegularFile();
    void writesThroughASymbolicLink_data();
    void writesThroughASymbolicLink();
    void savesUnderTheLongestFileName_data();
    void savesUnderTheLongestFileName();
    void incrementalSaveToAnotherFileAppendsToTheSourceBytes();
    void removesOnlyLeftoversOfEndedSaves_data();
    void removesOnlyLeftoversOfEndedSaves();

    void failedCallLeavesTheTargetAsItWas_data();
    void failedCallLeavesTheTargetAsItWas();
    void folioRunReportsAFailedCall_data();
    void folioRunReportsAFailedCall();
    void signalRemovesTheTemporaryFile_data();
    void signalRemovesTheTemporaryFile();
    void killedRunLeavesTheTargetAndALeftoverTheNextSaveRemoves();

private:
    // A child process with the fault library preloaded on the work folder.
    QProcess* startWithFaults(const QString& program, const QStringList& arguments,
                              const QString& faults, const QString& countFile = QString());
    // Returns the exit code, or -1 if the child timed out or was ended by a signal, so neither can
    // be mistaken for a reported failure.
    int runWithFaults(const QString& program, const QStringList& arguments, const QString& faults,
                      QByteArray* errors, const QString& countFile = QString());
    // How often each call happens on files of the work folder in a run without faults (made
    // once for each command line); `prepare` is called before the run and again after it.
    QHash<QString, int> callCounts(const QString& program, const QStringList& arguments,
                                   const std::function<void()>& prepare);
    // Called with a mode and a path; the tests expect exit code 0 for a good save and 1 for a
    // failed one.
    QString driver() const { return QStringLiteral(FOLIO_PDFSAVEDRIVER); }
    QString folio() const { return foliotest::binDirectory() + QStringLiteral("/folio"); }
    QString work(const QString& name) const { return m_work + QLatin1Char('/') + name; }

    QTemporaryDir m_dir;
    // The parent folder is made canonical before "/work" is added, because canonicalPath() gives
    // an empty string for a path that does not exist, and this folder is first created by init().
    QString m_work; // emptied before each test
    QString m_base; // kPages pages, "Page i" on page i
    // The reference for "the file was not touched": tests compare the bytes on disk with these
    // after a refused or failed save.
    QByteArray m_baseBytes;
    // The outer key is the command line, the inner key the name of the call. Rows that use the
    // same paths find their entry here and skip the run without faults.
    QHash<QString, QHash<QString, int>> m_counts;
};

// A failure here makes QtTest skip the test functions, so a missing tool or fault library shows up
// once and not as a failure in each row.
void TestPdfFiles::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(pdftest::hasTool("qpdf") && pdftest::hasTool("pdftotext"));
    QVERIFY2(QFile::exists(QStringLiteral(FOLIO_FAULTFS)), FOLIO_FAULTFS);
    m_base = m_dir.filePath(QStringLiteral("base.pdf"));
    QVERIFY(KPdfFixtures::writeNumberedPdf(m_base, kPages, QSizeF(595, 842)));
    m_baseBytes = readAll(m_base);
    // The fault library compares the paths the kernel reports: no symbolic link in them.
    m_work = QDir(m_dir.path()).canonicalPath() + QStringLiteral("/work");
}

// Besides QtTest, the `prepare` functions call this too, since a child's run changes the folder in
// the middle of a test.
void TestPdfFiles::init()
{
    QDir(m_work).removeRecursively();
    QVERIFY(QDir().mkpath(m_work));
}

// Returns without waiting for the child. The caller deletes the process; being a child object of
// the test, it is still released with it when a failed check returns early.
QProcess* TestPdfFiles::startWithFaults(const QString& program, const QStringList& arguments,
                                        const QString& faults, const QString& countFile)
{
    auto* process = new QProcess(this);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(FOLIO_FAULTFS));
    env.insert(QStringLiteral("FOLIO_FAULT_DIR"), m_work);
    // The form is call:action:number. "write:ENOSPC:3" fails the third write with ENOSPC, and
    // "write:stall:3" holds it. An empty string asks for no fault.
    env.insert(QStringLiteral("FOLIO_FAULT"), faults);
    env.insert(QStringLiteral("FOLIO_FAULT_COUNT"), countFile);
    // Tests compare message text, so the child must not pick up the language of the machine it
    // runs on.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    // Lets the child start on a machine without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Under AddressSanitizer the preloaded library comes before its runtime, and the leak
    // checker's list of suppressions would be a second line on stderr.
    const auto append = [&env](const QString& name, const QString& option) {
        // These variables hold lists separated by colons. Options already set in the environment
        // are kept: "detect_leaks=1" becomes "detect_leaks=1:verify_asan_link_order=0".
        const QString value = env.value(name);
        env.insert(name, value.isEmpty() ? option : value + QLatin1Char(':') + option);
    };
    append(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("verify_asan_link_order=0"));
    append(QStringLiteral("LSAN_OPTIONS"), QStringLiteral("print_suppressions=0"));
    process->setProcessEnvironment(env);
    process->start(program, arguments);
    return process;
}

// Runs the child to its end, for at most a minute. `errors` may be null when the caller does not
// need stderr; otherwise it is filled even if the child had to be killed.
int TestPdfFiles::runWithFaults(const QString& program, const QStringList& arguments,
                                const QString& faults, QByteArray* errors, const QString& countFile)
{
    QProcess* process = startWithFaults(program, arguments, faults, countFile);
    const bool finished = process->waitForFinished(60000);
    if (!finished) {
        // The second wait collects the killed child, so that it is not still working in the folder
        // when the caller looks at it.
        process->kill();
        process->waitForFinished(10000);
    }
    if (errors)
        *errors = process->readAllStandardError();
    const int code =
        finished && process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    delete process;
    return code;
}

// Fills the cache on the first request for a command line. On later ones only the final prepare()
// runs, so the caller finds fresh files either way.
QHash<QString, int> TestPdfFiles::callCounts(const QString& program, const QStringList& arguments,
                                             const std::function<void()>& prepare)
{
    const QString key = program + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
    if (!m_counts.contains(key)) {
        prepare();
        // Lies beside the work folder, not in it, so emptying that folder leaves the counts alone
        // and listings do not show the file.
        const QString countFile = m_dir.filePath(QStringLiteral("counts"));
        // Without this, a run that wrote no counts would be credited with those of the run before.
        QFile::remove(countFile);
        QByteArray errors;
        const int code = runWithFaults(program, arguments, QString(), &errors, countFile);
        QHash<QString, int> counts;
        if (code == 0) {
            // Each line holds a name and a number, such as "write 12". The empty piece after the
            // last newline has one part, not two, and is passed over.
            for (const QByteArray& line : readAll(countFile).split('\n')) {
                const QList<QByteArray> parts = line.split(' ');
                if (parts.size() == 2)
                    counts.insert(QString::fromLatin1(parts[0]), parts[1].toInt());
            }
        } else {
            // The empty table is stored as well, so a command line that failed is not run again.
            // Its counts then read as 0, which the callers' checks on the count reject.
            qWarning("run without faults failed (%d): %s", code, errors.constData());
        }
        m_counts.insert(key, counts);
    }
    // The run above has already saved over the files; the caller's own run must start from the
    // same state as the counted one.
    prepare();
    return m_counts.value(key);
}

void TestPdfFiles::keepsTheTargetsMode_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("permissions");
    for (const char* mode : kModes) {
        // 0664 is the telling value: under a umask of 022 a file merely created with that mode
        // would come out as 0644, so the row passes only if the mode is set explicitly. 0751 does
        // the same for the execute bits.
        for (const int permissions : {0600, 0640, 0751, 0664})
            QTest::addRow("%s %o", mode, permissions) << QString::fromLatin1(mode) << permissions;
    }
}

// Two rules in one test: a save over an existing file keeps its mode, and a save to a new name
// takes the default one.
void TestPdfFiles::keepsTheTargetsMode()
{
    QFETCH(QString, mode);
    QFETCH(int, permissions);
    const QString path = work(QStringLiteral("doc.pdf"));
    QVERIFY(copyFile(m_base, path));
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(permissions)), 0);
    QString error;
    KComPtr<KPdfHostDocument> document = KPdfHostDocument::open(path, &error);
    QVERIFY2(document, qPrintable(error));
    QCOMPARE(document->ReversePages(0, kPages - 1, kPages / 2, nullptr), S_OK);
    QVERIFY2(saveIn(document.get(), mode, path, {}, &error, nullptr), qPrintable(error));
    QCOMPARE(int(modeOf(path)), permissions);
    QVERIFY(showsReversedPages(path, kPages));
    // With doc.pdf as the only entry, no temporary file stayed behind, hidden ones included.
    QCOMPARE(entries(m_work), QStringList{QStringLiteral("doc.pdf")});
    // A new file gets what the umask leaves of 0666.
    if (mode != QLatin1String("incremental")) {
        // "incremental" is left out because it can write only to the document's own file, never to
        // a new name.
        const QString fresh = work(QStringLiteral("new.pdf"));
        QVERIFY2(saveIn(document.get(), mode, fresh, {}, &error, nullptr), qPrintable(error));
        // umask() returns the old mask only while setting a new one, so the old one is put back at
        // once. With a mask of 022 the new file is expected to have 0666 & ~022 = 0644.
        const mode_t mask = ::umask(022);
        ::umask(mask);
        QCOMPARE(int(modeOf(fresh)), int(0666 & ~mask));
    }
}

void TestPdfFiles::keepsTheTargetsOwner_data()
{
    QTest::addColumn<QString>("mode");
    for (const char* mode : kModes)
        QTest::addRow("%s", mode) << QString::fromLatin1(mode);
}

void TestPdfFiles::keepsTheTargetsOwner()
{
    if (::geteuid() != 0)
        QSKIP("only root can give a file to another user");
    QFETCH(QString, mode);
    const QString path = work(QStringLiteral("doc.pdf"));
    QVERIFY(copyFile(m_base, path));
    // The two ids differ from each other, so a save that mixed up user and group would fail the
    // checks below.
    QCOMPARE(::chown(QFile::encodeName(path).constData(), 4321, 4322), 0);
    QString error;
    KComPtr<KPdfHostDocument> document = KPdfHostDocument::open(path, &error);
    QVERIFY2(document, qPrintable(error));
    QCOMPARE(document->ReversePages(0, kPages - 1, kPages / 2, nullptr), S_OK);
    QVERIFY2(saveIn(document.get(), mode, path, {}, &error, nullptr), qPrintable(error));
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    QCOMPARE(int(st.st_uid), 4321);
    QCOMPARE(int(st.st_gid), 4322);
    QVERIFY(showsReversedPages(path, kPages));
}

void TestPdfFiles::refusesAReadOnlyTargetUnlessAllowed_data()
{
    // Borrows the table with the single column "mode", one row for each entry of kModes. Other
    // tests below do the same, so a column added there reaches them too.
    keepsTheTargetsOwner_data();
}

// Refuses first, then allows, on the same open document: the refused attempts must leave the
// reversed pages in memory, because the last save still has to write them.
void TestPdfFiles::refusesAReadOnlyTargetUnlessAllowed()
{
    QFETCH(QString, mode);
    const QString path = work(QStringLiteral("doc.pdf"));
    QVERIFY(copyFile(m_base, path));
    // Root is not skipped here, although the kernel lets root write to a 0444 file. The refusal
    // must therefore come from looking at the mode, not from a failed open.
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    QString error;
    KComPtr<KPdfHostDocument> document = KPdfHostDocument::open(path, &error);
    QVERIFY2(document, qPrintable(error));
    QCOMPARE(document->ReversePages(0, kPages - 1, kPages / 2, nullptr), S_OK);

    KPdfHostDocument::SaveFailure failure = KPdfHostDocument::SaveFailure::None;
    QVERIFY(!saveIn(document.get(), mode, path, {}, &error, &failure));
    QCOMPARE(error, QStringLiteral("cannot save doc.pdf: doc.pdf is read-only"));
    QCOMPARE(int(failure), int(KPdfHostDocument::SaveFailure::ReadOnlyTarget));
    QCOMPARE(readAll(path), m_baseBytes);
    QVERIFY(!document->save(&error)); // the plain overload refuses too
    QCOMPARE(readAll(path), m_baseBytes);

    KPdfHostDocument::SaveOptions options;
    // Permits the overwrite without loosening the file: the target must be 0444 again afterwards.
    options.overwriteReadOnly = true;
    QVERIFY2(saveIn(document.get(), mode, path, options, &error, &failure), qPrintable(error));
    QCOMPARE(int(failure), int(KPdfHostDocument::SaveFailure::None));
    QCOMPARE(int(modeOf(path)), 0444);
    QVERIFY(showsReversedPages(path, kPages));
    QCOMPARE(entries(m_work), QStringList{QStringLiteral("doc.pdf")});
}

void TestPdfFiles::refusesATargetThatIsNotARegularFile_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("kind");
    // "incremental" is missing because it ignores the target and would simply save doc.pdf.
    for (const char* mode : {"compact", "copying", "incremental-as"}) {
        for (const char* kind : {"fifo", "folder", "device node", "link to a fifo"})
            QTest::addRow("%s %s", mode, kind)
                << QString::fromLatin1(mode) << QString::fromLatin1(kind);
    }
}

void TestPdfFiles::refusesATargetThatIsNotARegularFile()
{
    QFETCH(QString, mode);
    QFETCH(QString, kind);
    const QString path = work(QStringLiteral("doc.pdf"));
    QVERIFY(copyFile(m_base, path));
    const QString target = work(QStringLiteral("target"));
    const QByteArray name = QFile::encodeName(target);
    // Never a real device: a save that went wrong would replace it.
    if (kind == QLatin1String("fifo")) {
        // Opening a FIFO for writing normally blocks until a reader appears, so a save that opened
        // the target before checking its kind would hang here.
        QCOMPARE(::mkfifo(name.constData(), 0644), 0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(target));
    } else if (kind == QLatin1String("device node")) {
        if (::geteuid() != 0)
            QSKIP("only root makes device nodes");
        QCOMPARE(::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)), 0); // like /dev/null
    } else {
        QCOMPARE(::mkfifo(QFile::encodeName(work(QStringLiteral("fifo"))).constData(), 0644), 0);
        QCOMPARE(::symlink("fifo", name.constData()), 0);
    }
    // Taken with lstat() so that, for the link, it describes the link and not the FIFO behind it.
    // An equal inode number afterwards shows that the entry was not replaced by a new file of the
    // same kind.
    struct stat before;
    QCOMPARE(::lstat(name.constData(), &before), 0);

    QString error;
    KComPtr<KPdfHostDocument> document = KPdfHostDocument::open(path, &error);
    QVERIFY2(document, qPrintable(error));
    QCOMPARE(document->ReversePages(0, kPages - 1, kPages / 2, nullptr), S_OK);
    KPdfHostDocument::SaveFailure failure = KPdfHostDocument::SaveFailure::None;
    QVERIFY(!saveIn(document.get(), mode, target, {}, &error, &failure));
    QCOMPARE(error, QStringLiteral("cannot save target: target is not a regular file"));
    QCOMPARE(int(failure), int(KPdfHostDocument::SaveFailure::Other));
    struct stat after;
    QCOMPARE(::lstat(name.constData(), &after), 0);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_ino, before.st_ino);
    // A refused save must not move the document to the new path.
    QCOMPARE(document->filePath(), path);
    QStringList names{QStringLiteral("doc.pdf"), QStringLiteral("target")};
    if (kind == QLatin1String("link to a fifo")) {
        struct stat fifo;
        QCOMPARE(::lstat(QFile::encodeName(work(QStringLiteral("fifo"))).constData(), &fifo), 0);
        QVERIFY(S_ISFIFO(fifo.st_mode));
        // Position 1 keeps the expected list in name order: doc.pdf, fifo, target.
        names.insert(1, QStringLiteral("fifo"));
    }
    QCOMPARE(entries(m_work), names);
}

void TestPdfFiles::writesThroughASymbolicLink_data()
{
    keepsTheTargetsOwner_data();
}

void TestPdfFiles::writesThroughASymbolicLink()
{
    QFETCH(QString, mode);
    const QString real = work(QStringLiteral("sub/real.pdf"));
    QVERIFY(QDir().mkpath(work(QStringLiteral("sub"))));
    QVERIFY(copyFile(m_base, real));
    // Differs from the 0644 that copyFile() sets, so the check below proves that the mode was
    // taken from the file behind the link.
    QCOMPARE(::chmod(QFile::encodeName(real).constData(), 0600), 0);
    const QString link = work(QStringLiteral("link.pdf"));
    // The link is relative and resolves against the folder that holds it, here the work folder.
    QCOMPARE(::symlink("sub/real.pdf", QFile::encodeName(link).constData()), 0);
    QString error;
    KComPtr<KPdfHostDocument> document = KPdfHostDocument::open(link, &error);
    QVERIFY2(document, qPrintable(error));
    QCOMPARE(document->ReversePages(0, kPages - 1, kPages / 2, nullptr), S_OK);
    QVERIFY2(saveIn(document.get(), mode, link, {}, &error, nullptr), qPrintable(error));
    // Had the save renamed its new file over the link, link.pdf would now be a regular file and
    // this would be an empty string.
    QCOMPARE(QFile::symLinkTarget(link), real);
    QCOMPARE(int(modeOf(real)), 0600);
    QVERIFY(showsReversedPages(real, kPages));
    QCOMPARE(entries(m_work), (QStringList{QStringLiteral("link.pdf"), QStringLiteral("sub")}));
    // The folder of the real file is listed as well, since a temporary file could have been left
    // there instead of beside the link.
    QCOMPARE(entries(work(QStringLiteral("sub"))), QStringList{QStringLiteral("real.pdf")});
}

void TestPdfFiles::savesUnderTheLongestFileName_data()
{
    keepsTheTargetsOwner_data();
}

void TestPdfFiles::savesUnderTheLongestFileName()
{
    QFETCH(QString, mode);
    // 251 letters and ".pdf" make 255 bytes, the longest name common Linux file systems accept. A
    // temporary name built by adding to the target's name would be too long, so it has to be
    // formed independently.
    const QString name = QString(251, QLatin1Char('n')) + QStringLiteral(".pdf");
    QCOMPARE(name.size(), 255);
    const QString path = work(name);
    QVERIFY(copyFile(m_base, path));
    QString error;
    KComPtr<KPdfHostDocument> document = KPdfHostDocument::open(path, &error);
    QVERIFY2(document, qPrintable(error));
    QCOMPARE(document->ReversePages(0, kPages - 1, kPages / 2, nullptr), S_OK);
    QVERIFY2(saveIn(document.get(), mode, path, {}, &error, nullptr), qPrintable(error));
    QVERIFY(showsReversedPages(path, kPages));
    QCOMPARE(entries(m_work), QStringList{name});
}

// The target already exists with other contents and its own mode: the contents must give way to
// the source's bytes plus the appended part, while the mode stays.
void TestPdfFiles::incrementalSaveToAnotherFileAppendsToTheSourceBytes()
{
    const QString in = work(QStringLiteral("in.pdf"));
    const QString out = work(QStringLiteral("out.pdf"));
    QVERIFY(copyFile(m_base, in));
    QVERIFY(copyFile(foliotest::dataFile(QStringLiteral("sample.pdf")), out));
    QCOMPARE(::chmod(QFile::encodeName(out).constData(), 0640), 0);
    QString error;
    KComPtr<KPdfHostDocument> document = KPdfHostDocument::open(in, &error);
    QVERIFY2(document, qPrintable(error));
    QCOMPARE(document->ReversePages(0, kPages - 1, kPages / 2, nullptr), S_OK);
    // Starts as Other so that the check for None passes only if a successful save sets it.
    KPdfHostDocument::SaveFailure failure = KPdfHostDocument::SaveFailure::Other;
    QVERIFY2(document->saveIncrementalAs(out, {}, &error, &failure), qPrintable(error));
    QCOMPARE(int(failure), int(KPdfHostDocument::SaveFailure::None));
    const QByteArray written = readAll(out);
    QVERIFY(written.size() > m_baseBytes.size());
    // The source's bytes come first and unchanged, with the new data after them; that is what sets
    // this save apart from a rewrite.
    QVERIFY(written.startsWith(m_baseBytes));
    QVERIFY(showsReversedPages(out, kPages));
    QCOMPARE(int(modeOf(out)), 0640);
    QCOMPARE(readAll(in), m_baseBytes);
    // After a successful save under another name, the document belongs to the new file, while the
    // source keeps its bytes.
    QCOMPARE(document->filePath(), out);
    QCOMPARE(entries(m_work), (QStringList{QStringLiteral("in.pdf"), QStringLiteral("out.pdf")}));
}

// A leftover goes only if its name has the exact form, nobody holds a lock on it, and its process
// has ended or the file is old. A lock protects it even when the process has ended and the file is
// two days old. A live process protects a fresh file, but not one of two days.
void TestPdfFiles::removesOnlyLeftoversOfEndedSaves_data()
{
    QTest::addColumn<QString>("name"); // %1: the process id
    QTest::addColumn<QString>("process");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<int>("ageDays");
    QTest::addColumn<bool>("removed");
    const QString ours = QStringLiteral(".folio-%1-a1B2c3.tmp");
    QTest::addRow("ended process") << ours << "ended" << false << 0 << true;
    QTest::addRow("ended process, still locked") << ours << "ended" << true << 0 << false;
    QTest::addRow("ended process, locked, old") << ours << "ended" << true << 2 << false;
    QTest::addRow("this process") << ours << "this" << false << 0 << false;
    QTest::addRow("another live process") << ours << "parent" << false << 0 << false;
    QTest::addRow("another live process, old") << ours << "parent" << false << 2 << true;
    // The misnamed rows use an ended process, no lock and an old file, so the name alone is what
    // keeps them.
    QTest::addRow("not our name: short suffix")
        << QStringLiteral(".folio-%1-a1B2c.tmp") << "ended" << false << 2 << false;
    QTest::addRow("not our name: other ending")
        << QStringLiteral(".folio-%1-a1B2c3.pdf") << "ended" << false << 2 << false;
    QTest::addRow("not our name: no dot")
        << QStringLiteral("folio-%1-a1B2c3.tmp") << "ended" << false << 2 << false;
}

void TestPdfFiles::removesOnlyLeftoversOfEndedSaves()
{
    QFETCH(QString, name);
    QFETCH(QString, process);
    QFETCH(bool, locked);
    QFETCH(int, ageDays);
    QFETCH(bool, removed);
    const pid_t pid = process == QLatin1String("ended")  ? deadPid()
                      : process == QLatin1String("this") ? ::getpid()
                                                         : ::getppid();
    // Puts the id in the place of %1: for process 1234 the first row's file is
    // .folio-1234-a1B2c3.tmp.
    const QString path = work(name.arg(qint64(pid)));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("partial");
        // Sends the buffered bytes to the file before its time is set; written later, on close,
        // they would move the modification time back to now.
        f.flush();
        if (ageDays > 0)
            QVERIFY(f.setFileTime(QDateTime::currentDateTimeUtc().addDays(-ageDays),
                                  QFileDevice::FileModificationTime));
    }
    // Opened in the unlocked rows too, which shows that a file merely being open does not protect
    // it. A flock() belongs to this one opening of the file, so it conflicts with a lock attempted
    // through another, even within the same process.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    if (locked)
        QCOMPARE(::flock(fd, LOCK_EX), 0);
    QCOMPARE(KAtomicFile::removeLeftovers(m_work), removed ? 1 : 0);
    ::close(fd);
    QCOMPARE(QFile::exists(path), !removed);
}

// For each mode, 3 calls, 3 errors and 3 positions give 27 rows, and the two close rows make 29:
// 116 in all for the four modes.
void TestPdfFiles::failedCallLeavesTheTargetAsItWas_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("when");
    for (const char* mode : kModes) {
        for (const char* call : {"write", "fsync", "rename"}) {
            for (const char* error : {"ENOSPC", "EIO", "EACCES"}) {
                for (const char* when : {"first", "middle", "last"})
                    QTest::addRow("%s: %s %s, %s call", mode, call, error, when)
                        << QString::fromLatin1(mode) << QString::fromLatin1(call)
                        << QString::fromLatin1(error) << QString::fromLatin1(when);
            }
        }
        // A close that reports a lost write: the writer's and the replacement's own (the first
        // close is the one of opening the file, which loses nothing).
        for (const char* when : {"next to last", "last"})
            QTest::addRow("%s: close EIO, %s call", mode, when)
                << QString::fromLatin1(mode) << QStringLiteral("close") << QStringLiteral("EIO")
                << QString::fromLatin1(when);
    }
}

// Which of `count` calls: the first, the one in the middle, the next to last, the last.
static int callNumber(const QString& when, int count)
{
    if (when == QLatin1String("first"))
        return 1;
    if (when == QLatin1String("next to last"))
        return count - 1;
    // The middle is rounded up: call 3 of 5, 2 of 4, 2 of 3, and 1 of 2.
    return when == QLatin1String("last") ? count : (count + 1) / 2;
}

// Whether that call is one an earlier row of the table (first, middle, last) already failed.
static bool sameAsAnEarlierRow(const QString& when, int count)
{
    // With one call, first, middle and last are all call 1, so only "first" runs. With two, the
    // middle is call 1 again, and "first" and "last" run. From three on the numbers differ and
    // nothing is skipped.
    const int n = callNumber(when, count);
    if (when == QLatin1String("middle"))
        return n == 1;
    if (when == QLatin1String("last"))
        return n == 1 || n == callNumber(QStringLiteral("middle"), count);
    return false;
}

// Fails one call of the driver's save and expects a one-line message, the old bytes in the target
// and an otherwise empty folder.
void TestPdfFiles::failedCallLeavesTheTargetAsItWas()
{
    QFETCH(QString, mode);
    QFETCH(QString, call);
    QFETCH(QString, error);
    QFETCH(QString, when);
    const QString path = work(QStringLiteral("doc.pdf"));
    const QStringList arguments{mode, path};
    const int count =
        callCounts(driver(), arguments, [&] { init(), copyFile(m_base, path); }).value(call);
    // Also stops the test when the run without faults failed, since its counts are then missing
    // and read as 0.
    QVERIFY2(count > 0, "the save makes no such call");
    // Three writes are needed for a middle one with data before and after it. The "copying" save
    // is exempt and may make fewer.
    if (call == QLatin1String("write"))
        QVERIFY2(mode == QLatin1String("copying") || count >= 3, "too few writes for the table");

    if (sameAsAnEarlierRow(when, count))
        QSKIP("the save makes this call fewer than three times: an earlier row failed it");
    QByteArray errors;
    // arg(call, error) fills %1 and %2 in one pass and arg(n) then fills %3, giving for instance
    // "fsync:EIO:1".
    const int n = callNumber(when, count);
    const int code = runWithFaults(driver(), arguments,
                                   QStringLiteral("%1:%2:%3").arg(call, error).arg(n), &errors);
    QCOMPARE(code, 1);
    // Trimming removes the newline that ends the message, so one found below means a second line.
    // The user should not see the temporary file's name either, as it says nothing about the
    // target.
    const QString message = QString::fromLocal8Bit(errors).trimmed();
    QVERIFY2(message.startsWith(QStringLiteral("cannot save doc.pdf: ")), qPrintable(message));
    QVERIFY2(!message.contains(QLatin1Char('\n')) && !message.contains(QStringLiteral(".folio-")),
             qPrintable(message));
    QCOMPARE(readAll(path), m_baseBytes);
    QCOMPARE(entries(m_work), QStringList{QStringLiteral("doc.pdf")});
}

void TestPdfFiles::folioRunReportsAFailedCall_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("when");
    for (const char* call : {"write", "fsync", "rename"}) {
        for (const char* error : {"ENOSPC", "EIO", "EACCES"}) {
            for (const char* when : {"first", "middle", "last"})
                QTest::addRow("%s %s, %s call", call, error, when)
                    << QString::fromLatin1(call) << QString::fromLatin1(error)
                    << QString::fromLatin1(when);
        }
    }
}

// The same promise through the command line program, which reports a failed save with exit code 3
// and its own name before the message. Here source and target are different files, and both must
// keep their bytes.
void TestPdfFiles::folioRunReportsAFailedCall()
{
    QFETCH(QString, call);
    QFETCH(QString, error);
    QFETCH(QString, when);
    const QString in = work(QStringLiteral("in.pdf"));
    const QString out = work(QStringLiteral("out.pdf"));
    const auto prepare = [&] {
        init();
        copyFile(m_base, in);
        copyFile(foliotest::dataFile(QStringLiteral("sample.pdf")), out);
    };
    const QStringList arguments{QStringLiteral("run"), QStringLiteral("reverse"), in,
                                QStringLiteral("-o"), out};
    const int count = callCounts(folio(), arguments, prepare).value(call);
    QVERIFY2(count > 0, "the save makes no such call");
    // Read only after callCounts(), which rebuilds the folder; before it, out.pdf would not exist
    // yet.
    const QByteArray before = readAll(out);

    if (sameAsAnEarlierRow(when, count))
        QSKIP("the save makes this call fewer than three times: an earlier row failed it");
    QByteArray errors;
    const int n = callNumber(when, count);
    const int code = runWithFaults(folio(), arguments,
                                   QStringLiteral("%1:%2:%3").arg(call, error).arg(n), &errors);
    QCOMPARE(code, 3);
    const QString message = QString::fromLocal8Bit(errors).trimmed();
    QVERIFY2(message.startsWith(QStringLiteral("folio: cannot save out.pdf: ")),
             qPrintable(message));
    QVERIFY2(!message.contains(QLatin1Char('\n')) && !message.contains(QStringLiteral(".folio-")),
             qPrintable(message));
    QCOMPARE(readAll(out), before);
    QCOMPARE(readAll(in), m_baseBytes);
    QCOMPARE(entries(m_work), (QStringList{QStringLiteral("in.pdf"), QStringLiteral("out.pdf")}));
}

void TestPdfFiles::signalRemovesTheTemporaryFile_data()
{
    QTest::addColumn<int>("signal");
    QTest::addRow("TERM") << int(SIGTERM);
    QTest::addRow("INT") << int(SIGINT);
    QTest::addRow("HUP") << int(SIGHUP);
}

// A signal that can be caught must still let the program delete its temporary file. The command
// line is that of folioRunReportsAFailedCall(), so its counts are reused if that test ran first.
void TestPdfFiles::signalRemovesTheTemporaryFile()
{
    QFETCH(int, signal);
    const QString in = work(QStringLiteral("in.pdf"));
    const QString out = work(QStringLiteral("out.pdf"));
    const auto prepare = [&] {
        init();
        copyFile(m_base, in);
        copyFile(foliotest::dataFile(QStringLiteral("sample.pdf")), out);
    };
    const QStringList arguments{QStringLiteral("run"), QStringLiteral("reverse"), in,
                                QStringLiteral("-o"), out};
    const int writes = callCounts(folio(), arguments, prepare).value(QStringLiteral("write"));
    // With three writes the stalled one is the second, so at least one has already put data into
    // the temporary file and at least one is still to come.
    QVERIFY(writes >= 3);
    const QByteArray before = readAll(out);

    // The middle write waits for the signal.
    QProcess* process =
        startWithFaults(folio(), arguments, QStringLiteral("write:stall:%1").arg((writes + 1) / 2));
    QVERIFY(process->waitForStarted(10000));
    // Waits for a temporary file with data in it, so the signal cannot arrive before there is
    // anything to remove. The size is looked at only once there is exactly one such file.
    QTRY_VERIFY_WITH_TIMEOUT(temporaries(m_work).size() == 1 &&
                                 QFileInfo(work(temporaries(m_work).value(0))).size() > 0,
                             30000);
    QCOMPARE(::kill(pid_t(process->processId()), signal), 0);
    QVERIFY(process->waitForFinished(30000));
    // QProcess reports CrashExit for a process ended by a signal. The program must clean up and
    // still die of the signal, not exit with a code of its own.
    QCOMPARE(process->exitStatus(), QProcess::CrashExit);
    QCOMPARE(readAll(out), before);
    QCOMPARE(entries(m_work), (QStringList{QStringLiteral("in.pdf"), QStringLiteral("out.pdf")}));
    delete process;
}

// SIGKILL cannot be caught, so here the temporary file does stay behind. The test follows it from
// the kill to its removal by a later save.
void TestPdfFiles::killedRunLeavesTheTargetAndALeftoverTheNextSaveRemoves()
{
    const QString in = work(QStringLiteral("big.pdf"));
    const QString out = work(QStringLiteral("out.pdf"));
    const auto prepare = [&] {
        init();
        QProcess mkpdf;
        // Far more pages than the base fixture, so that the file being written has passed a
        // million bytes by its middle write, as the wait below requires.
        mkpdf.start(foliotest::binDirectory() + QStringLiteral("/mkpdf"),
                    {QStringLiteral("--pages"), QStringLiteral("20000"), in});
        if (!mkpdf.waitForFinished(60000))
            mkpdf.kill();
        copyFile(foliotest::dataFile(QStringLiteral("sample.pdf")), out);
    };
    const QStringList arguments{QStringLiteral("run"), QStringLiteral("reverse"), in,
                                QStringLiteral("-o"), out};
    const int writes = callCounts(folio(), arguments, prepare).value(QStringLiteral("write"));
    QVERIFY(writes >= 3);
    const QByteArray before = readAll(out);
    // readAll() also gives nothing for a missing file, so without this check the comparisons with
    // `before` could pass on two failed reads.
    QVERIFY(!before.isEmpty());

    // Held at its middle write, so that the kill always finds it writing.
    QProcess* process =
        startWithFaults(folio(), arguments, QStringLiteral("write:stall:%1").arg((writes + 1) / 2));
    QVERIFY(process->waitForStarted(10000));
    // Kept in a variable because processId() gives 0 once the process has ended, and the
    // leftover's name is checked against it later.
    const pid_t pid = pid_t(process->processId());
    QTRY_VERIFY_WITH_TIMEOUT(temporaries(m_work).size() == 1 &&
                                 QFileInfo(work(temporaries(m_work).value(0))).size() > 1000000,
                             30000);
    QCOMPARE(::kill(pid, SIGKILL), 0);
    QVERIFY(process->waitForFinished(30000));
    delete process;
    QCOMPARE(readAll(out), before);
    const QStringList left = temporaries(m_work);
    QCOMPARE(left.size(), 1);
    // The id in the name is what lets a later save tell that the process which wrote the file has
    // ended.
    QVERIFY2(left.first().startsWith(QStringLiteral(".folio-%1-").arg(qint64(pid))),
             qPrintable(left.first()));

    // The next save to the folder, of another file, removes it.
    const QString other = work(QStringLiteral("other.pdf"));
    QVERIFY(copyFile(m_base, other));
    QString error;
    KComPtr<KPdfHostDocument> document = KPdfHostDocument::open(other, &error);
    QVERIFY2(document, qPrintable(error));
    // The document is saved without any change, so the removal must not depend on there being
    // edits to write.
    QVERIFY2(document->save(&error), qPrintable(error));
    QCOMPARE(entries(m_work), (QStringList{QStringLiteral("big.pdf"), QStringLiteral("other.pdf"),
                                           QStringLiteral("out.pdf")}));
    QCOMPARE(readAll(out), before);
}

// The class with Q_OBJECT is defined in this source file and not in a header, so the generated moc
// file has to be included after it.
FOLIO_TEST_MAIN(TestPdfFiles)
#include "tst_pdffiles.moc"
