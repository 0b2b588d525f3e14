#include "kfoliorun.h"

#include "kcoreapplication.h"
#include "kdcinfoc.h"
#include "kfoliomainwindow.h"
#include "kmergepaneldock.h"
#include "kpdfhostdocument.h"
#include "kpdfmergeoperation.h"
#include "kuidriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct ActionInfo
{
    const char* name;
    int command; // 0: not available yet
    const char* summary;
};

const ActionInfo Actions[] = {
    {"reverse", KActionReversePages,
     "reverse the order of all pages (confirms the module's question)"},
    {"merge", KActionMergePages,
     "open the merge-pages panel and merge the --add files after page --at"},
    {"delete", 0, "delete the --pages (not available yet)"},
    {"insert", 0, "insert blank pages after the --pages (not available yet)"},
    {"delete-blank", 0, "delete the blank pages (not available yet)"},
    {"detect-blank", 0, "print the blank pages, one-based (not available yet)"},
};

const ActionInfo* findAction(const QString& name)
{
    for (const ActionInfo& a : Actions)
        if (name == QLatin1String(a.name))
            return &a;
    return nullptr;
}

// Progress lines on stderr, only once the work has taken a while, and only when the percent
// moved on.
class ProgressPrinter
{
public:
    ProgressPrinter(QTextStream& err, const QString& what) : m_err(err), m_what(what)
    {
        m_clock.start();
    }
    void report(int percent)
    {
        if (m_clock.elapsed() < 1000 || percent < m_last + 10 || percent > 100)
            return;
        m_last = percent - percent % 10;
        m_err << "folio: " << m_what << ": " << percent << "%" << Qt::endl;
    }

private:
    QTextStream& m_err;
    QString m_what;
    QElapsedTimer m_clock;
    int m_last = -10;
};

// Watches for the module's dialogs while a command runs and answers them from the event loop
// they spin: the question is confirmed, a message is a refusal (printed, then closed), the
// progress dialog is reported on stderr.
class DialogAnswerer
{
public:
    DialogAnswerer(QTextStream& err, const QString& action) : m_err(err), m_progress(err, action)
    {
        m_action = action;
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { poll(); });
        m_timer.start(10);
    }

    bool refused() const { return !m_refusal.isEmpty(); }
    QString refusal() const { return m_refusal; }
    bool confirmed() const { return m_confirmed; }

private:
    static void clickLater(QWidget* button)
    {
        if (auto* b = qobject_cast<QAbstractButton*>(button))
            QMetaObject::invokeMethod(b, "click", Qt::QueuedConnection);
    }

    void poll()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible())
                continue;
            const QString name = KUiDriver::spyName(w);
            if (name == QLatin1String("KLiteContentDlg") && !m_answered.contains(w)) {
                m_answered << w;
                m_confirmed = true;
                clickLater(KUiDriver::findChild(w, QStringLiteral("liteButton0")));
            } else if (name == QLatin1String("KxHostMessageDialog") && !m_answered.contains(w)) {
                m_answered << w;
                m_refusal = KUiDriver::text(w, QStringLiteral("TipContent")).simplified();
                m_err << "folio: " << m_action << ": " << m_refusal << Qt::endl;
                QWidget* button = KUiDriver::findChild(w, QStringLiteral("btnYesOK"));
                if (!button || !button->isVisible())
                    button = KUiDriver::findChild(w, QStringLiteral("btnClose"));
                clickLater(button);
            } else if (name == QLatin1String("KxHostProgressDialog")) {
                if (auto* bar = qobject_cast<QProgressBar*>(
                        KUiDriver::findChild(w, QStringLiteral("progressBar")))) {
                    const int span = std::max(1, bar->maximum() - bar->minimum());
                    m_progress.report((bar->value() - bar->minimum()) * 100 / span);
                }
            }
        }
        m_answered.removeAll(nullptr);
    }

    QTextStream& m_err;
    QString m_action;
    ProgressPrinter m_progress;
    QTimer m_timer;
    QList<QPointer<QWidget>> m_answered;
    QString m_refusal;
    bool m_confirmed = false;
};

QString lastFuncResult(const QString& funcname)
{
    KCoreApplication* core = KCoreApplication::instance();
    if (!core)
        return QString();
    const QList<KUsageEvent> events = core->getDcInfo()->events(QStringLiteral("pdf_func_result"));
    for (auto it = events.crbegin(); it != events.crend(); ++it)
        if (it->fields.value(QStringLiteral("funcname")) == funcname)
            return it->fields.value(QStringLiteral("result"));
    return QString();
}

// Whether both names lead to one file (device and inode: through symbolic and hard links too).
bool isSameFile(const QString& a, const QString& b)
{
    struct stat sa;
    struct stat sb;
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 ||
        ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Why OUT may not be replaced, or empty. Read-only by its mode, not by access(): root may
// write anything, and still should not replace a file marked read-only without being told.
QString targetProblem(const QString& target, bool force, bool* readOnly)
{
    *readOnly = false;
    struct stat st;
    if (::stat(QFile::encodeName(target).constData(), &st) != 0)
        return QString(); // a new file
    const QString name = QFileInfo(target).fileName();
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("cannot write %1: it is not a regular file").arg(name);
    if (force)
        return QString();
    if ((st.st_mode & 0222) == 0 || ::access(QFile::encodeName(target).constData(), W_OK) != 0) {
        *readOnly = true;
        return QStringLiteral("cannot write %1: the file is read-only (--force replaces it)")
            .arg(name);
    }
    return QString();
}

// The first line of `path` ("-": standard input), without its line end.
bool readPasswordFile(const QString& path, QByteArray* password, QString* error)
{
    QFile file;
    bool opened = false;
    if (path == QLatin1String("-")) {
        opened = file.open(stdin, QIODevice::ReadOnly);
    } else {
        file.setFileName(path);
        opened = file.open(QIODevice::ReadOnly);
    }
    if (!opened) {
        *error = QStringLiteral("cannot read the password file %1: %2")
                     .arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    QByteArray line = file.readLine(64 * 1024);
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    *password = line;
    return true;
}

// Every file to merge opens, and without a password (none can be given for them).
int checkMergeSources(const QStringList& files, QString* error)
{
    for (const QString& file : files) {
        if (KPdfMergeOperation::pageCount(file, error) >= 0)
            continue;
        QString ignored;
        KPdfHostDocument::OpenFailure why = KPdfHostDocument::OpenFailure::None;
        KPdfHostDocument::open(file, QByteArray(), &ignored, &why);
        if (why == KPdfHostDocument::OpenFailure::NeedsPassword) {
            *error = QStringLiteral("cannot merge %1: the file needs a password; files with an "
                                    "open password cannot be merged")
                         .arg(QFileInfo(file).fileName());
            return KFolioRun::NoPassword;
        }
        return KFolioRun::CannotOpen;
    }
    return KFolioRun::Succeeded;
}

QString pagesText(int pages)
{
    return pages == 1 ? QStringLiteral("1 page") : QStringLiteral("%1 pages").arg(pages);
}

// merge: the module's command opened the panel; the files go in, and the merge runs to its end.
int runMerge(KFolioMainWindow& window, const QStringList& adds, int position,
             const QString& actionName, QTextStream& err)
{
    const auto failWith = [&err](int code, const QString& line) {
        err << "folio: " << line << Qt::endl;
        return code;
    };
    KMergePanelDock* panel = window.mergePanel();
    if (!panel->isPanelShown())
        return failWith(KFolioRun::Refused,
                        QStringLiteral("merge: the merge-pages panel did not open"));
    if (panel->addFiles(adds) != adds.size())
        return failWith(KFolioRun::CannotOpen, panel->lastError());
    panel->setPosition(position);
    ProgressPrinter progress(err, actionName);
    QEventLoop loop;
    bool ok = false;
    QString message;
    QObject::connect(
        panel, &KMergePanelDock::mergeProgress, &loop,
        [&progress](int done, int total) { progress.report(int(qint64(done) * 100 / total)); });
    QObject::connect(panel, &KMergePanelDock::mergeFinished, &loop,
                     [&](bool success, const QString& why) {
                         ok = success;
                         message = why;
                         loop.quit();
                     });
    if (!panel->merge())
        return failWith(KFolioRun::Refused, QStringLiteral("merge: %1").arg(panel->lastError()));
    loop.exec();
    if (!ok)
        return failWith(KFolioRun::Refused, QStringLiteral("merge: %1").arg(message));
    return KFolioRun::Succeeded;
}

} // namespace

QString KFolioRun::helpText()
{
    QString text = QStringLiteral(
        "Usage: folio run ACTION [options] IN.pdf -o OUT.pdf\n"
        "\n"
        "Runs one page command headless, through the page-commands module and its dialogs,\n"
        "and writes the result to OUT.pdf. IN.pdf is only read.\n"
        "\n"
        "Actions:\n");
    for (const ActionInfo& a : Actions)
        text += QStringLiteral("  %1%2\n")
                    .arg(QLatin1String(a.name), -14)
                    .arg(QLatin1String(a.summary));
    text += QStringLiteral(
        "\n"
        "Options:\n"
        "  -o, --output OUT.pdf  where the result goes (required); its folder must exist\n"
        "  --pages RANGE         the pages selected in the thumbnail pane, one-based, as the\n"
        "                        page dialogs accept them: 1,3,5-9\n"
        "  --add FILE.pdf        merge: a file whose pages are merged; repeat for more, in order\n"
        "  --at N                merge: put the pages after page N (0: in front; default: at\n"
        "                        the end)\n"
        "  --incremental         write IN's bytes followed by one incremental update instead\n"
        "                        of a full, compact file\n"
        "  --password-file FILE  IN's open password: the first line of FILE (- reads it from\n"
        "                        standard input); it stays out of the process list\n"
        "  --password PW         the same, on the command line (seen by other users' ps)\n"
        "  --strict              refuse an IN that is damaged (MuPDF repaired it when opening)\n"
        "                        instead of going on with a warning\n"
        "  --force               replace OUT even when it is read-only\n"
        "  --module PATH         the page-commands module (default: libfolioshift.so beside\n"
        "                        folio, or $FOLIO_MODULE_PATH)\n"
        "  -h, --help            this text\n"
        "\n"
        "IN and OUT must be different files (also through links). Files to merge cannot\n"
        "have an open password. A damaged IN is processed with a warning line on standard\n"
        "error (\"warning: IN is damaged; repaired, N pages recovered\").\n"
        "\n"
        "Progress goes to standard error on long work. Exit status: 0 done; 1 bad usage;\n"
        "2 a file cannot be opened (or IN is damaged, with --strict); 3 OUT cannot be\n"
        "written (its folder is missing, it is read-only without --force, or it is not a\n"
        "regular file); 4 the command refused, failed or was cancelled; 5 the module cannot\n"
        "be loaded; 6 IN needs a password and none was given, the password is wrong, or a\n"
        "file to merge needs a password.\n"
        "On a failure one line says why and nothing is written.\n");
    return text;
}

bool KFolioRun::parsePages(const QString& text, int pageCount, QVector<int>* pages, QString* error)
{
    static const QRegularExpression part(QStringLiteral("^\\s*(\\d+)\\s*(?:-\\s*(\\d+)\\s*)?$"));
    QVector<int> out;
    const QStringList parts = text.split(QLatin1Char(','));
    for (const QString& p : parts) {
        const QRegularExpressionMatch m = part.match(p);
        if (!m.hasMatch()) {
            *error = QStringLiteral("'%1' is not a page or a range like 5-9").arg(p.trimmed());
            return false;
        }
        const int first = m.captured(1).toInt();
        const int last = m.captured(2).isEmpty() ? first : m.captured(2).toInt();
        if (first < 1 || last < first) {
            *error = QStringLiteral("'%1' is not a page range").arg(p.trimmed());
            return false;
        }
        if (last > pageCount) {
            *error =
                QStringLiteral("page %1 is beyond the last page (%2)").arg(last).arg(pageCount);
            return false;
        }
        for (int i = first; i <= last; ++i)
            out << i - 1;
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    *pages = out;
    return true;
}

int KFolioRun::run(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    const auto failWith = [&err](int code, const QString& line) {
        err << "folio: " << line << Qt::endl;
        return code;
    };

    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")}, QString(),
                                    QStringLiteral("OUT.pdf"));
    const QCommandLineOption pagesOption(QStringLiteral("pages"), QString(),
                                         QStringLiteral("RANGE"));
    const QCommandLineOption add(QStringLiteral("add"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption at(QStringLiteral("at"), QString(), QStringLiteral("N"));
    const QCommandLineOption incremental(QStringLiteral("incremental"), QString());
    const QCommandLineOption module(QStringLiteral("module"), QString(), QStringLiteral("PATH"));
    const QCommandLineOption passwordOption(QStringLiteral("password"), QString(),
                                            QStringLiteral("PW"));
    const QCommandLineOption passwordFile(QStringLiteral("password-file"), QString(),
                                          QStringLiteral("FILE"));
    const QCommandLineOption strict(QStringLiteral("strict"), QString());
    const QCommandLineOption force(QStringLiteral("force"), QString());
    parser.addOptions({help, output, pagesOption, add, at, incremental, module, passwordOption,
                       passwordFile, strict, force});
    if (!parser.parse(QStringList{QStringLiteral("folio run")} + arguments))
        return failWith(BadUsage, parser.errorText() + QStringLiteral(" (see folio run --help)"));
    if (parser.isSet(help)) {
        out << helpText();
        out.flush();
        return Succeeded;
    }

    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 2)
        return failWith(BadUsage,
                        QStringLiteral("run needs ACTION and IN.pdf (see folio run --help)"));
    const QString actionName = positional.at(0);
    const ActionInfo* action = findAction(actionName);
    if (!action)
        return failWith(
            BadUsage, QStringLiteral("unknown action '%1' (see folio run --help)").arg(actionName));
    if (!action->command)
        return failWith(BadUsage,
                        QStringLiteral("'%1' is not available in this build yet").arg(actionName));
    const QString input = positional.at(1);
    if (!parser.isSet(output))
        return failWith(BadUsage, QStringLiteral("-o OUT.pdf is missing"));
    const QString target = QFileInfo(parser.value(output)).absoluteFilePath();
    const QString targetName = QFileInfo(target).fileName();
    const QStringList adds = parser.values(add);
    const bool isMerge = action->command == KActionMergePages;
    if (isMerge && adds.isEmpty())
        return failWith(BadUsage, QStringLiteral("merge needs at least one --add FILE.pdf"));
    if (!isMerge && (!adds.isEmpty() || parser.isSet(at)))
        return failWith(BadUsage, QStringLiteral("--add and --at belong to merge"));
    int position = -1;
    if (parser.isSet(at)) {
        bool ok = false;
        position = parser.value(at).toInt(&ok);
        if (!ok || position < 0)
            return failWith(BadUsage, QStringLiteral("--at needs a page number, 0 or more"));
    }
    if (parser.isSet(passwordOption) && parser.isSet(passwordFile))
        return failWith(BadUsage, QStringLiteral("give --password or --password-file, not both"));
    QByteArray password = parser.value(passwordOption).toUtf8();
    if (parser.isSet(passwordFile)) {
        QString error;
        if (!readPasswordFile(parser.value(passwordFile), &password, &error))
            return failWith(CannotOpen, error);
    }

    // Checked before anything is opened, so nothing is written on these failures.
    const QFileInfo inputInfo(input);
    const QString inputName = inputInfo.fileName();
    if (inputInfo.exists() && (inputInfo.absoluteFilePath() == target || isSameFile(input, target)))
        return failWith(
            BadUsage,
            QStringLiteral("%1 must not be %2: IN is never written").arg(targetName, inputName));
    const QString folder = QFileInfo(target).absolutePath();
    if (!QFileInfo(folder).isDir())
        return failWith(CannotWrite, QStringLiteral("cannot write %1: the folder %2 does not exist")
                                         .arg(targetName, QDir::toNativeSeparators(folder)));
    bool readOnly = false;
    const QString targetRefusal = targetProblem(target, parser.isSet(force), &readOnly);
    if (!targetRefusal.isEmpty())
        return failWith(CannotWrite, targetRefusal);
    {
        QString error;
        const int code = checkMergeSources(adds, &error);
        if (code != Succeeded)
            return failWith(code, error);
    }

    KFolioMainWindow window;
    window.setInteractive(false);
    window.setRemembersRecentFiles(false);

    if (!window.openFile(input, password)) {
        switch (window.lastOpenFailure()) {
        case KPdfHostDocument::OpenFailure::NeedsPassword:
            return failWith(NoPassword, QStringLiteral("cannot open %1: the file needs a password "
                                                       "(give it with --password-file)")
                                            .arg(inputName));
        case KPdfHostDocument::OpenFailure::WrongPassword:
            return failWith(NoPassword,
                            QStringLiteral("cannot open %1: the password is wrong").arg(inputName));
        default:
            break;
        }
        return failWith(CannotOpen, window.lastError());
    }
    KPdfHostDocument* document = window.document();
    const int pageCount = document->pageCount();
    if (document->wasRepaired()) {
        if (parser.isSet(strict))
            return failWith(CannotOpen, QStringLiteral("%1 is damaged (repaired when opened, %2 "
                                                       "recovered); --strict refuses it")
                                            .arg(inputName, pagesText(pageCount)));
        err << "folio: warning: " << inputName << " is damaged; repaired, " << pagesText(pageCount)
            << " recovered" << Qt::endl;
    }

    if (parser.isSet(pagesOption)) {
        QVector<int> pages;
        QString error;
        if (!parsePages(parser.value(pagesOption), pageCount, &pages, &error))
            return failWith(BadUsage, QStringLiteral("--pages: %1").arg(error));
        window.selectPages(pages);
        if (!pages.isEmpty())
            window.setCurrentPage(pages.first());
    }
    if (isMerge && position > pageCount)
        return failWith(
            BadUsage,
            QStringLiteral("--at %1: %2 has %3 pages").arg(position).arg(inputName).arg(pageCount));
    if (position < 0)
        position = pageCount;

    // The window reports a module that does not load on stderr itself.
    if (!window.loadModule(parser.value(module)))
        return NoModule;

    const int entrance = KFolioMainWindow::toolbarEntrance(action->command);
    {
        DialogAnswerer answerer(err, actionName);
        if (!window.triggerCommand(action->command, entrance))
            return failWith(NoModule, window.lastError());
        if (answerer.refused())
            return Refused;

        if (action->command == KActionReversePages) {
            const QString result = lastFuncResult(QStringLiteral("reversepage"));
            if (!answerer.confirmed()) {
                // The module refuses some cases without a word; say what the host can see.
                const bool assembly = (document->GetPermissionFlags() & 1024u) != 0;
                return failWith(Refused,
                                assembly ? QStringLiteral("reverse: refused by the page commands")
                                         : QStringLiteral("reverse: refused: %1 does not allow "
                                                          "changing its pages")
                                               .arg(inputName));
            }
            if (result != QLatin1String("success"))
                return failWith(Refused,
                                result.isEmpty()
                                    ? QStringLiteral("reverse: the pages were not reversed")
                                    : QStringLiteral("reverse: cancelled"));
        } else if (isMerge) {
            const int merged = runMerge(window, adds, position, actionName, err);
            if (merged != Succeeded)
                return merged;
        }
    }

    KPdfHostDocument::SaveOptions options;
    options.overwriteReadOnly = parser.isSet(force);
    QString error;
    KPdfHostDocument::SaveFailure failure = KPdfHostDocument::SaveFailure::None;
    // --incremental: IN's bytes and one update, written to OUT the same safe way.
    const bool saved = parser.isSet(incremental)
                           ? document->saveIncrementalAs(target, options, &error, &failure)
                           : document->saveAs(target, true, options, &error, &failure);
    if (!saved) {
        if (failure == KPdfHostDocument::SaveFailure::ReadOnlyTarget)
            return failWith(CannotWrite,
                            QStringLiteral("cannot write %1: the file is read-only (--force "
                                           "replaces it)")
                                .arg(targetName));
        return failWith(CannotWrite, error);
    }
    out << "folio: " << actionName << ": wrote " << QDir::toNativeSeparators(target) << " ("
        << document->pageCount() << " pages)" << Qt::endl;
    return Succeeded;
}
