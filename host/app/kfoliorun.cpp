// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kfoliorun.h"

#include "kcoreapplication.h"
#include "katomicfile.h"
#include "kdcinfoc.h"
#include "kfoliocommands.h"
#include "kfoliohost.h"
#include "ikpagesoperacallback.h"
#include "kmergejob.h"
#include "kmergepanelmodel.h"
#include "kmodaldialoghelper.h"
#include "kpageactions.h"
#include "kpdfhostdocument.h"
#include "kpdfhostview.h"
#include "kpdfmergeoperation.h"
#include "ksettings.h"
#include "kthumbnailpanemodel.h"
#include "kuidriver.h"

#include <QCommandLineParser>
#include <QDir>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QSize>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

// What a row's steps work with: the command line as parsed, the host with IN open, the streams.
struct RunContext
{
    QTextStream& out;
    QTextStream& err;
    KFolioHost& host;
    QString actionName;
    QString inputName;
    QStringList adds; // merge: the files, in order
    int position = -1;
    bool scores = false; // detect-blank: every page's score too
    // insert: how the dialog is filled in
    int sizePreset = 0; // its page-size entry: 0 the document's size, 1-12 A1-A6 and B1-B6
    QSize sizeMm;       // typed sizes instead, when valid
    bool landscape = false;
    int count = 1;
    QString at; // "first", "last" or one-based pages
    bool before = false;
    bool typesRange = false; // delete: --range is typed into the dialog
    QString range;
    int pagesBefore = 0;
    // move, rotate, extract, duplicate: the --pages (zero-based, ascending), where a move goes
    // (--after N, or --before N as -N; INT_MIN: not given), the turn, and the target (written
    // by extract itself).
    QVector<int> pages = QVector<int>();
    int moveTo = 0;
    int degrees = 0;
    QString target = QString();
    bool written = false;

    int fail(int code, const QString& line) const
    {
        err << "folio: " << line << Qt::endl;
        return code;
    }
};

// How one dialog of the module is answered while its command runs.
enum class Answer {
    Confirm,      // the question: its first button
    Decline,      // the question: its cancel button when it has one, else its first
    Refusal,      // a message: the command refused; printed, then closed
    Progress,     // the progress dialog: its percent goes to stderr
    Insert,       // the insert dialog: filled in from the command line, then OK
    Tips,         // the host's tips: the command refused; printed, then closed
    DeleteChoice, // the delete dialog: the selection kept, or --range typed, then OK
};

struct DialogAnswer
{
    const char* dialog; // its qtspyName
    Answer how;
};

// What the module's dialogs said while the command ran.
struct Answers
{
    bool confirmed = false;
    QString refusal;
    QString question;        // the text of the last question
    int refusalCode = 4;     // KFolioRun::Refused
    QString invalidRange;    // the delete dialog's own words on --range
    bool notStarted = false; // the delete dialog stayed after OK
};

// One row per action. Adding an action is adding a row.
struct RunAction
{
    const char* name;
    int command; // KPageAction; 0: not available yet
    const char* summary;
    bool takesFiles; // --add and --at belong to it, and --add is required
    std::vector<DialogAnswer> dialogs;
    // After the command returned without a refusal: Succeeded, or the failure.
    int (*verdict)(RunContext& context, const Answers& answers);
    bool writesOutput = true;  // false: -o is not taken, nothing is written
    bool choosesPages = false; // --pages or --range is required; --range belongs to it
    // A host operation on the document instead of a module command: no module is loaded and
    // --pages is required.
    int (*hostOperation)(RunContext& context) = nullptr;
};

int judgeReverse(RunContext& context, const Answers& answers);
int runMerge(RunContext& context, const Answers& answers);
int judgeDeleteBlank(RunContext& context, const Answers& answers);
int printBlankPages(RunContext& context, const Answers& answers);
int judgeInsert(RunContext& context, const Answers& answers);
int judgeDelete(RunContext& context, const Answers& answers);
int runArrange(RunContext& context);

const std::vector<DialogAnswer> CommandDialogs = {
    {"KLiteContentDlg", Answer::Confirm},
    {"KxHostMessageDialog", Answer::Refusal},
    {"KxHostProgressDialog", Answer::Progress},
};

// Detection only: the question whether to delete is declined.
const std::vector<DialogAnswer> DetectDialogs = {
    {"KLiteContentDlg", Answer::Decline},
    {"KxHostMessageDialog", Answer::Refusal},
    {"KxHostProgressDialog", Answer::Progress},
};

const std::vector<DialogAnswer> InsertDialogs = {
    {"KxPdfInsertPagesDialog", Answer::Insert},
    {"KxHostTipsDialog", Answer::Tips},
    {"KxHostMessageDialog", Answer::Refusal},
    {"KxHostProgressDialog", Answer::Progress},
};

const std::vector<DialogAnswer> DeleteDialogs = {
    {"KxPdfDeletePagesDialog", Answer::DeleteChoice},
    {"KxHostMessageDialog", Answer::Refusal},
    {"KxHostProgressDialog", Answer::Progress},
};

const std::vector<RunAction>& actions()
{
    static const std::vector<RunAction> table = {
        {"reverse", KActionReversePages,
         "reverse the order of all pages (confirms the module's question)", false, CommandDialogs,
         judgeReverse},
        {"merge", KActionMergePages,
         "open the merge-pages panel and merge the --add files after page --at", true,
         CommandDialogs, runMerge},
        {"delete", KActionDeletePages,
         "delete the --pages, or the pages of --range as typed into the module's dialog", false,
         DeleteDialogs, judgeDelete, true, true},
        {"insert", KActionInsertPages,
         "insert --count blank pages of --size before or after the pages --at", false,
         InsertDialogs, judgeInsert},
        {"delete-blank", KActionDeleteBlankPages,
         "delete the blank pages (confirms the module's question)", false, CommandDialogs,
         judgeDeleteBlank},
        {"detect-blank", KActionDeleteBlankPages,
         "print the blank pages, one-based (with --scores every page's score); no -o", false,
         DetectDialogs, printBlankPages, false},
        {"move",
         0,
         "move the --pages, together and in order, --after or --before page N",
         false,
         {},
         nullptr,
         true,
         false,
         runArrange},
        {"rotate",
         0,
         "turn the --pages --by 90, -90 or 180 degrees (clockwise)",
         false,
         {},
         nullptr,
         true,
         false,
         runArrange},
        {"extract",
         0,
         "write only the --pages to OUT (IN's pages stay as they are)",
         false,
         {},
         nullptr,
         true,
         false,
         runArrange},
        {"duplicate",
         0,
         "put a copy of each of the --pages right after it",
         false,
         {},
         nullptr,
         true,
         false,
         runArrange},
    };
    return table;
}

const RunAction* findAction(const QString& name)
{
    for (const RunAction& a : actions())
        if (name == QLatin1String(a.name))
            return &a;
    return nullptr;
}

// Progress lines on stderr, only once the work has taken a while, and only when the percent
// moved on.
// Nobody sees a run's windows: they are shown (the dialogs' logic and the helpers want them
// visible) but never put on a screen, and nothing in them is painted.
class UnseenWindows final : public QObject
{
public:
    UnseenWindows() { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The show event comes before the window reaches the platform.
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow() && !widget->testAttribute(Qt::WA_DontShowOnScreen)) {
                widget->setAttribute(Qt::WA_DontShowOnScreen);
                widget->setUpdatesEnabled(false);
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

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

// The helpers that answer a row's dialogs through host/automation, from the modal loops the
// command spins. Every dialog is optional (a refusal, say, shows no progress), and a long
// command must not be cut short: no time-out while the command runs.
class DialogAnswers
{
public:
    DialogAnswers(const RunContext& context, const std::vector<DialogAnswer>& dialogs)
        : m_context(context), m_err(context.err), m_action(context.actionName),
          m_progress(context.err, m_action)
    {
        for (const DialogAnswer& d : dialogs) {
            const QString name = QString::fromLatin1(d.dialog);
            auto helper = std::make_unique<KModalDialogHelper>(
                name,
                [this, how = d.how](QWidget* w, KUiDriver& driver) { answer(how, w, driver); },
                NoTimeout);
            helper->setExpectAction(false);
            m_helpers.push_back(std::move(helper));
        }
    }

    const Answers& answers() const { return m_answers; }

private:
    static constexpr int NoTimeout = 24 * 3600 * 1000;
    // A button that does not become clickable: the driver closes the dialog rather than hang.
    static constexpr int ButtonWait = 5000;
    static constexpr int StartWait = 15000;

    void answer(Answer how, QWidget* dialog, KUiDriver& driver)
    {
        switch (how) {
        case Answer::Confirm:
            m_answers.confirmed = true;
            m_answers.question = KUiDriver::text(dialog, QStringLiteral("liteContent"));
            driver.click(dialog, QStringLiteral("liteButton0"), ButtonWait);
            break;
        case Answer::Decline: {
            m_answers.question = KUiDriver::text(dialog, QStringLiteral("liteContent"));
            const bool cancel = KUiDriver::isVisible(dialog, QStringLiteral("liteButton2"));
            driver.click(dialog,
                         cancel ? QStringLiteral("liteButton2") : QStringLiteral("liteButton0"),
                         ButtonWait);
            break;
        }
        case Answer::Insert:
            m_answers.confirmed = true;
            fillInsertDialog(dialog, driver);
            break;
        case Answer::Tips:
            m_answers.refusal = KUiDriver::text(dialog, QStringLiteral("TipContent")).simplified();
            m_err << "folio: " << m_action << ": " << m_answers.refusal << Qt::endl;
            driver.click(dialog, QStringLiteral("btnOK"), ButtonWait);
            break;
        case Answer::Refusal: {
            m_answers.refusal = KUiDriver::text(dialog, QStringLiteral("TipContent")).simplified();
            m_err << "folio: " << m_action << ": " << m_answers.refusal << Qt::endl;
            const bool ok = KUiDriver::isVisible(dialog, QStringLiteral("btnYesOK"));
            driver.click(dialog, ok ? QStringLiteral("btnYesOK") : QStringLiteral("btnClose"),
                         ButtonWait);
            break;
        }
        case Answer::DeleteChoice:
            chooseDeletion(dialog, driver);
            break;
        case Answer::Progress:
            if (auto* bar = qobject_cast<QProgressBar*>(
                    KUiDriver::findChild(dialog, QStringLiteral("progressBar")))) {
                QObject::connect(bar, &QProgressBar::valueChanged, bar, [this, bar](int value) {
                    const int span = std::max(1, bar->maximum() - bar->minimum());
                    m_progress.report((value - bar->minimum()) * 100 / span);
                });
            }
            break;
        }
    }

    // The insert dialog as the command line says; a destination the dialog marks invalid is
    // printed with the dialog's words, and the dialog closed.
    void fillInsertDialog(QWidget* dialog, KUiDriver& driver)
    {
        const RunContext& c = m_context;
        if (c.sizeMm.isValid()) {
            for (const auto& [name, side] :
                 {std::pair<QString, int>{QStringLiteral("edtPageWidth"), c.sizeMm.width()},
                  std::pair<QString, int>{QStringLiteral("edtPageHeight"), c.sizeMm.height()}}) {
                // Focused first, as a user clicks into it, so that typing replaces the value.
                if (QWidget* edit = KUiDriver::findChild(dialog, name))
                    edit->setFocus(Qt::MouseFocusReason);
                driver.typeText(dialog, name, QString::number(side), true, ButtonWait);
            }
        } else {
            driver.selectComboIndex(dialog, QStringLiteral("cbPageSize"), c.sizePreset, ButtonWait);
        }
        driver.selectComboIndex(dialog, QStringLiteral("cbInsertDirection"), c.landscape ? 1 : 0,
                                ButtonWait);
        driver.typeText(dialog, QStringLiteral("sbInsertCount"), QString::number(c.count), true,
                        ButtonWait);
        if (c.at == QLatin1String("first")) {
            driver.click(dialog, QStringLiteral("btnDesFirstPage"), ButtonWait);
        } else if (c.at == QLatin1String("last")) {
            driver.click(dialog, QStringLiteral("btnDesLastPage"), ButtonWait);
        } else {
            driver.click(dialog, QStringLiteral("btnDesSpecPages"), ButtonWait);
            driver.typeText(dialog, QStringLiteral("edtDesPageNum"), c.at, true, ButtonWait);
        }
        driver.selectComboIndex(dialog, QStringLiteral("cbDesPosition"), c.before ? 1 : 0,
                                ButtonWait);
        QPointer<QWidget> guard(dialog);
        driver.click(dialog, QStringLiteral("btnOk"), ButtonWait);
        if (guard && guard->isVisible() &&
            KUiDriver::isVisible(guard, QStringLiteral("lbInvalidPageNum"))) {
            m_answers.refusal = KUiDriver::text(guard, QStringLiteral("lbInvalidPageNum"));
            m_answers.refusalCode = KFolioRun::BadUsage;
            m_err << "folio: " << m_action << ": --at " << c.at << ": " << m_answers.refusal
                  << Qt::endl;
        }
        // A dialog still open without an insertion running (after the tips, a bad destination,
        // a busy document) has refused: it is closed and the command ends.
        if (guard && guard->isVisible() && !guard->property("inserting").toBool()) {
            if (m_answers.refusal.isEmpty()) {
                m_answers.refusal = QStringLiteral("the dialog did not start the insertion");
                m_err << "folio: " << m_action << ": " << m_answers.refusal << Qt::endl;
            }
            driver.click(guard, QStringLiteral("btnCancel"), ButtonWait);
        }
    }

    // The selection as the command passed it, or --range typed key by key as a user types it;
    // then OK. A text the dialog does not take, and a refusal of OK, close it with Cancel.
    void chooseDeletion(QWidget* dialog, KUiDriver& driver)
    {
        const QString ok = QStringLiteral("QPushBtn_btnOk");
        QPointer<QWidget> guard(dialog);
        if (m_context.typesRange) {
            if (!driver.click(dialog, QStringLiteral("QRadioBtn_inputPagesBtn"), ButtonWait))
                return;
            const QList<QLabel*> shown = visibleLabels(dialog);
            if (!driver.typeText(dialog, QStringLiteral("QTextEdit_inputPage"), m_context.range,
                                 true, ButtonWait))
                return;
            const QString taken = KUiDriver::text(dialog, QStringLiteral("QTextEdit_inputPage"));
            if (taken != m_context.range) {
                m_answers.invalidRange =
                    QStringLiteral("the dialog takes %1 of the %2 characters of the text")
                        .arg(taken.size())
                        .arg(m_context.range.size());
            } else if (QWidget* button = KUiDriver::findChild(dialog, ok);
                       !button || !button->isEnabled()) {
                m_answers.invalidRange = shownText(dialog, shown);
            }
            if (!m_answers.invalidRange.isEmpty()) {
                m_err << "folio: " << m_action << ": --range \"" << m_context.range
                      << "\": " << m_answers.invalidRange << Qt::endl;
                driver.click(dialog, QStringLiteral("QPushBtn_btnCancel"), ButtonWait);
                return;
            }
        }
        // A refusal shows (and is answered) inside the click; the dialog then stays open.
        driver.click(dialog, ok, ButtonWait);
        if (!m_answers.refusal.isEmpty()) {
            if (guard && guard->isVisible())
                driver.click(guard, QStringLiteral("QPushBtn_btnCancel"), ButtonWait);
            return;
        }
        // A deletion closes the dialog, or hides it behind the progress dialog, within half a
        // second; one that stays means OK did nothing, and nobody else would close it. The
        // driver's failure closes it.
        if (!driver.waitUntil([&guard] { return !guard || !guard->isVisible(); }, StartWait)) {
            m_answers.notStarted = true;
            m_err << "folio: " << m_action << ": the dialog did not start the deletion" << Qt::endl;
        }
    }

    static QList<QLabel*> visibleLabels(QWidget* dialog)
    {
        QList<QLabel*> labels;
        for (QLabel* label : dialog->findChildren<QLabel*>())
            if (label->isVisible())
                labels << label;
        return labels;
    }

    // What the dialog says about the text: its error label ("deleteRangeError"), else the words
    // of the labels it showed for the text.
    static QString shownText(QWidget* dialog, const QList<QLabel*>& before)
    {
        QStringList words;
        for (QLabel* label : visibleLabels(dialog))
            if (label->property("deleteRangeError").toBool())
                return label->text().simplified();
        for (QLabel* label : visibleLabels(dialog))
            if (!before.contains(label) && !label->text().trimmed().isEmpty())
                words << label->text().simplified();
        return words.isEmpty() ? QStringLiteral("the dialog does not take the text")
                               : words.join(QLatin1Char(' '));
    }

    const RunContext& m_context;
    QTextStream& m_err;
    QString m_action;
    ProgressPrinter m_progress;
    Answers m_answers;
    std::vector<std::unique_ptr<KModalDialogHelper>> m_helpers;
};

// The fields of the last result the module posted for `funcname` (empty: none posted).
QHash<QString, QString> lastFuncFields(const QString& funcname)
{
    KCoreApplication* core = KCoreApplication::instance();
    if (!core)
        return {};
    const QList<KUsageEvent> events = core->getDcInfo()->events(QStringLiteral("pdf_func_result"));
    for (auto it = events.crbegin(); it != events.crend(); ++it)
        if (it->fields.value(QStringLiteral("funcname")) == funcname)
            return it->fields;
    return {};
}

QString lastFuncResult(const QString& funcname)
{
    return lastFuncFields(funcname).value(QStringLiteral("result"));
}

// A "fail" the user asked for (a cancel) is not a failure of the command.
bool cancelledByUser(const QHash<QString, QString>& fields)
{
    return fields.value(QStringLiteral("failreason")) == QLatin1String("user cancel");
}

// OUT as the file the name leads to: its folder resolved (links, ".."), not cleaned by text,
// which would turn "link/../a.pdf" into a file in another folder. The name itself stays.
QString targetPath(const QString& name)
{
    const QFileInfo info(name);
    const QString folder = QDir(info.path()).canonicalPath();
    return folder.isEmpty() ? info.absoluteFilePath() : QDir(folder).filePath(info.fileName());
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

QString lastInsertResult()
{
    KCoreApplication* core = KCoreApplication::instance();
    if (!core)
        return QString();
    const QList<KUsageEvent> events =
        core->getDcInfo()->events(QStringLiteral("pdf_addevalue_insertpage_fromfile_result"));
    return events.isEmpty() ? QString() : events.last().fields.value(QStringLiteral("loading"));
}

int judgeInsert(RunContext& context, const Answers& answers)
{
    if (!answers.confirmed) {
        const bool assembly = (context.host.document()->GetPermissionFlags() & 1024u) != 0;
        return context.fail(KFolioRun::Refused,
                            assembly ? QStringLiteral("insert: refused by the page commands")
                                     : QStringLiteral("insert: refused: %1 does not allow "
                                                      "changing its pages")
                                           .arg(context.inputName));
    }
    const QString result = lastInsertResult();
    if (result == QLatin1String("1"))
        return KFolioRun::Succeeded;
    return context.fail(KFolioRun::Refused, result == QLatin1String("2")
                                                ? QStringLiteral("insert: cancelled")
                                                : QStringLiteral("insert: no pages were inserted"));
}

int judgeReverse(RunContext& context, const Answers& answers)
{
    const QHash<QString, QString> fields = lastFuncFields(QStringLiteral("reversepage"));
    const QString result = fields.value(QStringLiteral("result"));
    if (!answers.confirmed) {
        // The module refuses some cases without a word; say what the host can see.
        const bool assembly = (context.host.document()->GetPermissionFlags() & 1024u) != 0;
        return context.fail(KFolioRun::Refused,
                            assembly ? QStringLiteral("reverse: refused by the page commands")
                                     : QStringLiteral("reverse: refused: %1 does not allow "
                                                      "changing its pages")
                                           .arg(context.inputName));
    }
    if (result == QLatin1String("success"))
        return KFolioRun::Succeeded;
    if (result.isEmpty())
        return context.fail(KFolioRun::Refused,
                            QStringLiteral("reverse: the pages were not reversed"));
    if (cancelledByUser(fields))
        return context.fail(KFolioRun::Refused, QStringLiteral("reverse: cancelled"));
    return context.fail(KFolioRun::Refused,
                        QStringLiteral("reverse: failed: the pages of %1 could not be reversed")
                            .arg(context.inputName));
}

// One-based pages as a range list: "2,4-6".
QString rangeList(const QVector<int>& pages)
{
    QStringList parts;
    for (int i = 0; i < pages.size();) {
        int j = i;
        while (j + 1 < pages.size() && pages[j + 1] == pages[j] + 1)
            ++j;
        parts << (j == i ? QString::number(pages[i] + 1)
                         : QStringLiteral("%1-%2").arg(pages[i] + 1).arg(pages[j] + 1));
        i = j + 1;
    }
    return parts.join(QLatin1Char(','));
}

// detect-blank: the detection's verdict; the pages on the first line (or "none"), then with
// --scores one line per page: its number and its ink in parts per million (-1: not examined).
int printBlankPages(RunContext& context, const Answers&)
{
    if (lastFuncResult(QStringLiteral("deleteblankpage")) != QLatin1String("detectimesuccess"))
        return context.fail(KFolioRun::Refused,
                            QStringLiteral("detect-blank: the blank pages could not be found"));
    KPdfHostDocument* document = context.host.document();
    const QVector<int> pages = document->blankPages();
    context.out << (pages.isEmpty() ? QStringLiteral("none") : rangeList(pages)) << Qt::endl;
    if (context.scores) {
        const QVector<double> scores = document->blankPageScores();
        for (int i = 0; i < scores.size(); ++i)
            context.out << (i + 1) << '\t' << QString::number(scores[i], 'g', 6) << '\n';
        context.out.flush();
    }
    context.err << "folio: detect-blank: " << pagesText(pages.size()) << " of "
                << document->pageCount() << " blank" << Qt::endl;
    return KFolioRun::Succeeded;
}

// delete-blank: the blank pages went, or there was none to delete.
int judgeDeleteBlank(RunContext& context, const Answers& answers)
{
    const QHash<QString, QString> fields = lastFuncFields(QStringLiteral("deleteblankpage"));
    const QString result = fields.value(QStringLiteral("result"));
    if (result == QLatin1String("detectimesuccess")) {
        if (!context.host.document()->blankPages().isEmpty())
            return context.fail(KFolioRun::Refused,
                                QStringLiteral("delete-blank: the pages were not deleted"));
        context.err << "folio: delete-blank: " << answers.question << Qt::endl;
        return KFolioRun::Succeeded;
    }
    if (result != QLatin1String("success"))
        return context.fail(KFolioRun::Refused,
                            result.isEmpty()          ? QStringLiteral("delete-blank: refused")
                            : cancelledByUser(fields) ? QStringLiteral("delete-blank: cancelled")
                                                      : QStringLiteral("delete-blank: failed: the "
                                                                       "blank pages were not "
                                                                       "deleted"));
    return KFolioRun::Succeeded;
}

// delete: the dialog's success event, and the pages gone from the document.
int judgeDelete(RunContext& context, const Answers& answers)
{
    if (!answers.invalidRange.isEmpty() || answers.notStarted)
        return KFolioRun::Refused;
    KCoreApplication* core = KCoreApplication::instance();
    const bool succeeded =
        core &&
        !core->getDcInfo()->events(QStringLiteral("pdf_addevalue_deletepage_success")).isEmpty();
    const int pages = context.host.document()->pageCount();
    if (succeeded && pages < context.pagesBefore)
        return KFolioRun::Succeeded;
    if (pages < context.pagesBefore)
        return context.fail(KFolioRun::Refused,
                            QStringLiteral("delete: the deletion did not finish (%1 pages deleted)")
                                .arg(context.pagesBefore - pages));
    const bool assembly = (context.host.document()->GetPermissionFlags() & 1024u) != 0;
    return context.fail(KFolioRun::Refused,
                        assembly ? QStringLiteral("delete: the pages were not deleted")
                                 : QStringLiteral("delete: refused: %1 does not allow "
                                                  "changing its pages")
                                       .arg(context.inputName));
}

// merge: the module's command opened the panel; the files go in, and the merge runs to its end.
int runMerge(RunContext& context, const Answers&)
{
    KPdfHostView* view = context.host.view();
    if (!view->mergePanel()->isShown())
        return context.fail(KFolioRun::Refused,
                            QStringLiteral("merge: the merge-pages panel did not open"));
    // Every file opened before the window did (checkMergeSources); opening them again here
    // would cost as much as the merge's own reading of a file with object streams.
    QStringList paths;
    for (const QString& file : qAsConst(context.adds))
        paths << QFileInfo(file).absoluteFilePath();
    ProgressPrinter progress(context.err, context.actionName);
    KMergeJob job;
    QEventLoop loop;
    long result = 0;
    bool canceled = false;
    QObject::connect(&job, &KMergeJob::progress, &loop, [&progress](int done, int total) {
        progress.report(int(qint64(done) * 100 / total));
    });
    QObject::connect(&job, &KMergeJob::finished, &loop, [&](long hr, bool wasCanceled) {
        result = hr;
        canceled = wasCanceled;
        loop.quit();
    });
    job.start(context.host.document(), paths, context.position);
    loop.exec();
    if (HRESULT(result) != S_OK)
        return context.fail(
            KFolioRun::Refused,
            QStringLiteral("merge: %1").arg(KMergeJob::failureText(result, canceled)));
    return KFolioRun::Succeeded;
}

// Progress of a host operation on stderr.
class RunCallback final : public IKPagesOperaCallback
{
public:
    RunCallback(QTextStream& err, const QString& what) : m_progress(err, what) {}
    HRESULT QueryInterface(const KIID&, void** object) override
    {
        if (object)
            *object = nullptr;
        return E_NOTIMPL;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    void onProgress(int current, int total) override
    {
        if (total > 0)
            m_progress.report(int(qint64(current) * 100 / total));
    }
    bool isCanceled() override { return false; }
    void waitIfPaused() override {}
    void cancel() override {}
    void setPaused(bool) override {}

private:
    ProgressPrinter m_progress;
};

// move, rotate, extract, duplicate: the document's own page operations, called directly.
int runArrange(RunContext& context)
{
    KPdfHostDocument* document = context.host.document();
    const QString& action = context.actionName;
    const int count = document->pageCount();
    if ((document->GetPermissionFlags() & 1024u) == 0)
        return context.fail(KFolioRun::Refused,
                            QStringLiteral("%1: refused: %2 does not allow changing its pages")
                                .arg(action, context.inputName));
    if (action == QLatin1String("extract")) {
        QString error;
        if (!document->extractPages(context.pages, context.target, &error))
            return context.fail(KFolioRun::CannotWrite, error);
        context.written = true;
        context.out << "folio: extract: wrote " << QDir::toNativeSeparators(context.target) << " ("
                    << pagesText(context.pages.size()) << ")" << Qt::endl;
        return KFolioRun::Succeeded;
    }
    RunCallback callback(context.err, action);
    HRESULT result = E_NOTIMPL;
    if (action == QLatin1String("move")) {
        // --after N: before page index N; --before N: before page index N - 1.
        const bool before = context.moveTo < 0;
        const int page = before ? -context.moveTo : context.moveTo;
        if (page > count || (before && page < 1))
            return context.fail(KFolioRun::BadUsage, QStringLiteral("--%1 %2: %3 has %4")
                                                         .arg(before ? QStringLiteral("before")
                                                                     : QStringLiteral("after"))
                                                         .arg(page)
                                                         .arg(context.inputName, pagesText(count)));
        result = document->movePages(context.pages, before ? page - 1 : page, &callback);
    } else if (action == QLatin1String("rotate")) {
        result = document->rotatePages(context.pages, context.degrees, &callback);
    } else if (action == QLatin1String("duplicate")) {
        result = document->duplicatePages(context.pages, &callback);
    }
    if (result != S_OK)
        return context.fail(KFolioRun::Refused,
                            QStringLiteral("%1: failed: the pages of %2 were not changed")
                                .arg(action, context.inputName));
    return KFolioRun::Succeeded;
}

} // namespace

QString KFolioRun::helpText()
{
    QString text = QStringLiteral(
        "Usage: folio run ACTION [options] IN.pdf -o OUT.pdf\n"
        "\n"
        "Runs one page command headless, through the page-commands module and its dialogs,\n"
        "and writes the result to OUT.pdf. IN.pdf is only read. move, rotate, extract and\n"
        "duplicate are the host's own: they need no module.\n"
        "\n"
        "Actions:\n");
    for (const RunAction& a : actions())
        text += QStringLiteral("  %1%2\n")
                    .arg(QLatin1String(a.name), -14)
                    .arg(QLatin1String(a.summary));
    text += QStringLiteral(
        "\n"
        "Options:\n"
        "  -o, --output OUT.pdf  where the result goes (required); its folder must exist\n"
        "  --pages RANGE         the pages selected in the thumbnail pane, one-based, as the\n"
        "                        page dialogs accept them: 1,3,5-9\n"
        "  --range TEXT          delete: the pages typed into the dialog's page range instead\n"
        "                        of a selection, key by key; the dialog judges the text\n"
        "                        (1,3,5-9; 9-5 is 5-9; no blanks) and says what is wrong\n"
        "  --add FILE.pdf        merge: a file whose pages are merged; repeat for more, in order\n"
        "  --at N                merge: put the pages after page N (0: in front; default: at\n"
        "                        the end)\n"
        "  --at WHERE            insert: first, last, or one-based pages and ranges: \"3,8\",\n"
        "                        1-10 (at most 50 places); the pages go after them\n"
        "  --before              insert: before the pages --at instead\n"
        "  --after N, --before N move: put the pages after page N (0: in front), or before it\n"
        "  --by DEGREES          rotate: 90 (clockwise), -90 or 180\n"
        "  --size SIZE           insert: A1-A6, B1-B6, Letter (216x279mm) or WxHmm (1 to 5080\n"
        "                        mm a side); default: the size of the first page --at\n"
        "  --landscape           insert: the longer side across\n"
        "  --count N             insert: pages at each place, 1 to 1000 (default 1)\n"
        "  --incremental         write IN's bytes followed by one incremental update instead\n"
        "                        of a full, compact file\n"
        "  --password-file FILE  IN's open password: the first line of FILE (- reads it from\n"
        "                        standard input); it stays out of the process list\n"
        "  --password PW         the same, on the command line (seen by other users' ps)\n"
        "  --strict              refuse an IN that is damaged (MuPDF repaired it when opening)\n"
        "                        instead of going on with a warning\n"
        "  --force               replace OUT even when it is read-only\n"
        "  --scores              detect-blank: after the pages, every page's number and ink\n"
        "                        (parts per million of its inner area; -1: not examined)\n"
        "  --threads N           detect-blank, delete-blank: threads of the detection (0: every\n"
        "                        processor)\n"
        "  --module PATH         the page-commands module (default: libfolioshift.so in\n"
        "                        folio's library folder, or $FOLIO_MODULE_PATH)\n"
        "  -h, --help            this text\n"
        "\n"
        "IN and OUT must be different files (also through links). Files to merge cannot\n"
        "have an open password. A damaged IN is processed with a warning line on standard\n"
        "error (\"warning: IN is damaged; repaired, N pages recovered\").\n"
        "\n"
        "Progress goes to standard error on long work. Exit status: 0 done; 1 bad usage;\n"
        "2 a file cannot be opened (or IN is damaged, with --strict); 3 OUT cannot be\n"
        "written (its folder is missing, it is read-only without --force, or it is not a\n"
        "regular file); 4 the command refused, failed or was cancelled (delete: also a\n"
        "--range the dialog does not take, or every page chosen); 5 the module cannot\n"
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

namespace {

// The command line, parsed and checked on its own (nothing opened yet).
struct RunOptions
{
    const RunAction* action = nullptr;
    QString input;
    QString target = QString();
    QStringList adds;
    int position = -1;
    QString at;
    int sizePreset = 0;
    QSize sizeMm;
    bool landscape = false;
    int count = 1;
    bool before = false;
    bool hasPages = false;
    QString pages;
    bool hasRange = false;
    QString range;
    bool incremental = false;
    bool strict = false;
    bool force = false;
    QString module;
    QByteArray password;
    bool help = false;
    bool scores = false;
    int threads = -1; // -1: as the settings say
    int moveTo = 0;   // move: --after N as N, --before N as -N
    int degrees = 0;  // rotate: --by
};

// A4, b5, Letter or WxHmm: a preset entry of the insert dialog (1-12), or a size to type.
bool parseInsertSize(const QString& text, int* preset, QSize* sizeMm)
{
    static const QRegularExpression series(QStringLiteral("^([ABab])([1-6])$"));
    static const QRegularExpression typed(QStringLiteral("^(\\d{1,5})x(\\d{1,5})mm$"));
    if (const QRegularExpressionMatch m = series.match(text); m.hasMatch()) {
        *preset = (m.captured(1).toUpper() == QLatin1String("A") ? 0 : 6) + m.captured(2).toInt();
        return true;
    }
    if (text.compare(QLatin1String("letter"), Qt::CaseInsensitive) == 0) {
        *sizeMm = QSize(216, 279); // 8.5 x 11 inches in whole millimetres
        return true;
    }
    if (const QRegularExpressionMatch m = typed.match(text); m.hasMatch()) {
        const QSize size(m.captured(1).toInt(), m.captured(2).toInt());
        if (size.width() < 1 || size.width() > 5080 || size.height() < 1 || size.height() > 5080)
            return false;
        *sizeMm = size;
        return true;
    }
    return false;
}

int parseInsertOptions(const QString& at, bool hasAt, const QString& size, bool landscape,
                       const QString& count, bool hasCount, bool before, RunOptions* options,
                       QTextStream& err)
{
    const auto failWith = [&err](const QString& line) {
        err << "folio: " << line << Qt::endl;
        return KFolioRun::BadUsage;
    };
    if (!hasAt || at.isEmpty())
        return failWith(QStringLiteral("insert needs --at first, last or the pages, like \"3,8\""));
    if (!options->adds.isEmpty())
        return failWith(QStringLiteral("--add belongs to merge"));
    options->at = at;
    if (!size.isEmpty() && !parseInsertSize(size, &options->sizePreset, &options->sizeMm))
        return failWith(QStringLiteral("--size %1: give A1-A6, B1-B6, Letter or WxHmm with sides "
                                       "from 1 to 5080")
                            .arg(size));
    options->landscape = landscape;
    if (hasCount) {
        bool ok = false;
        options->count = count.toInt(&ok);
        if (!ok || options->count < 1 || options->count > 1000)
            return failWith(QStringLiteral("--count needs a number from 1 to 1000"));
    }
    options->before = before;
    return KFolioRun::Succeeded;
}

// move, rotate, extract, duplicate: their options, and none of theirs elsewhere.
int parseArrangeOptions(const QCommandLineParser& parser, bool moves,
                        const QCommandLineOption& beforePage, const QCommandLineOption& after,
                        const QCommandLineOption& by, const QCommandLineOption& pagesOption,
                        const QCommandLineOption& incremental, RunOptions* options,
                        QTextStream& err)
{
    const auto failWith = [&err](const QString& line) {
        err << "folio: " << line << Qt::endl;
        return KFolioRun::BadUsage;
    };
    const RunAction& action = *options->action;
    const QString name = QLatin1String(action.name);
    const bool rotates = name == QLatin1String("rotate");
    if (!moves && parser.isSet(after))
        return failWith(QStringLiteral("--after belongs to move"));
    if (!rotates && parser.isSet(by))
        return failWith(QStringLiteral("--by belongs to rotate"));
    if (!action.hostOperation)
        return KFolioRun::Succeeded;
    if (!parser.isSet(pagesOption))
        return failWith(QStringLiteral("%1 needs --pages RANGE, like 2,4-5").arg(name));
    if (moves) {
        const bool before = parser.isSet(beforePage);
        if (before == parser.isSet(after))
            return failWith(QStringLiteral("move needs --after N or --before N (one of them)"));
        bool ok = false;
        const int page = parser.value(before ? beforePage : after).toInt(&ok);
        if (!ok || page < (before ? 1 : 0))
            return failWith(before ? QStringLiteral("--before needs a page number, 1 or more")
                                   : QStringLiteral("--after needs a page number, 0 or more"));
        options->moveTo = before ? -page : page;
    }
    if (rotates) {
        bool ok = false;
        const int degrees = parser.value(by).toInt(&ok);
        if (!parser.isSet(by) || !ok || degrees == 0 || degrees % 90 != 0 || degrees < -270 ||
            degrees > 270)
            return failWith(QStringLiteral("rotate needs --by 90, -90 or 180"));
        options->degrees = degrees;
    }
    if (name == QLatin1String("extract") && parser.isSet(incremental))
        return failWith(QStringLiteral("--incremental does not belong to extract: it writes a new "
                                       "file of the pages"));
    return KFolioRun::Succeeded;
}

// Succeeded with `options`, or the failure (its line already on `err`).
int parseCommandLine(const QStringList& arguments, RunOptions* options, QTextStream& err)
{
    const auto failWith = [&err](int code, const QString& line) {
        err << "folio: " << line << Qt::endl;
        return code;
    };
    QCommandLineParser plain;
    plain.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")}, QString(),
                                    QStringLiteral("OUT.pdf"));
    const QCommandLineOption rangeOption(QStringLiteral("range"), QString(),
                                         QStringLiteral("TEXT"));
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
    const QCommandLineOption scores(QStringLiteral("scores"), QString());
    const QCommandLineOption threads(QStringLiteral("threads"), QString(), QStringLiteral("N"));
    const QCommandLineOption size(QStringLiteral("size"), QString(), QStringLiteral("SIZE"));
    const QCommandLineOption landscape(QStringLiteral("landscape"), QString());
    const QCommandLineOption count(QStringLiteral("count"), QString(), QStringLiteral("N"));
    const QCommandLineOption before(QStringLiteral("before"), QString());
    // move: --before takes a page; its command line is read again with this one.
    const QCommandLineOption beforePage(QStringLiteral("before"), QString(), QStringLiteral("N"));
    const QCommandLineOption after(QStringLiteral("after"), QString(), QStringLiteral("N"));
    const QCommandLineOption by(QStringLiteral("by"), QString(), QStringLiteral("DEGREES"));
    const QStringList commandLine = QStringList{QStringLiteral("folio run")} + arguments;
    QCommandLineParser moving;
    moving.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    moving.addOptions({help,      output,      pagesOption, rangeOption,    add,
                       at,        incremental, module,      passwordOption, passwordFile,
                       strict,    force,       scores,      threads,        size,
                       landscape, count,       beforePage,  after,          by});
    plain.addOptions({help,   output,         pagesOption,  rangeOption, add,   at,     incremental,
                      module, passwordOption, passwordFile, strict,      force, scores, threads,
                      size,   landscape,      count,        before,      after, by});
    bool parsed = plain.parse(commandLine);
    const bool moves = parsed && plain.positionalArguments().value(0) == QLatin1String("move");
    if (moves)
        parsed = moving.parse(commandLine);
    if (!parsed)
        return failWith(KFolioRun::BadUsage, (moves ? moving : plain).errorText() +
                                                 QStringLiteral(" (see folio run --help)"));
    const QCommandLineParser& parser = moves ? moving : plain;
    if (parser.isSet(help)) {
        options->help = true;
        return KFolioRun::Succeeded;
    }

    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 2)
        return failWith(KFolioRun::BadUsage,
                        QStringLiteral("run needs ACTION and IN.pdf (see folio run --help)"));
    const QString actionName = positional.at(0);
    const RunAction* action = findAction(actionName);
    if (!action)
        return failWith(
            KFolioRun::BadUsage,
            QStringLiteral("unknown action '%1' (see folio run --help)").arg(actionName));
    if (!action->command && !action->hostOperation)
        return failWith(KFolioRun::BadUsage,
                        QStringLiteral("'%1' is not available in this build yet").arg(actionName));
    options->action = action;
    options->input = positional.at(1);
    if (action->writesOutput && !parser.isSet(output))
        return failWith(KFolioRun::BadUsage, QStringLiteral("-o OUT.pdf is missing"));
    if (!action->writesOutput && parser.isSet(output))
        return failWith(
            KFolioRun::BadUsage,
            QStringLiteral("%1 writes nothing: -o does not belong to it").arg(actionName));
    if (action->writesOutput)
        options->target = targetPath(parser.value(output));
    const bool blankAction = action->command == KActionDeleteBlankPages;
    if (parser.isSet(scores) && action->writesOutput)
        return failWith(KFolioRun::BadUsage, QStringLiteral("--scores belongs to detect-blank"));
    options->scores = parser.isSet(scores);
    if (parser.isSet(threads)) {
        bool ok = false;
        options->threads = parser.value(threads).toInt(&ok);
        if (!blankAction)
            return failWith(KFolioRun::BadUsage,
                            QStringLiteral("--threads belongs to detect-blank and delete-blank"));
        if (!ok || options->threads < 0 || options->threads > 256)
            return failWith(KFolioRun::BadUsage,
                            QStringLiteral("--threads needs a number from 0 (every processor) "
                                           "to 256"));
    }
    options->adds = parser.values(add);
    if (action->takesFiles && options->adds.isEmpty())
        return failWith(KFolioRun::BadUsage,
                        QStringLiteral("%1 needs at least one --add FILE.pdf").arg(actionName));
    const bool inserts = action->command == KActionInsertPages;
    if (!inserts && (parser.isSet(size) || parser.isSet(landscape) || parser.isSet(count) ||
                     (parser.isSet(before) && !moves)))
        return failWith(KFolioRun::BadUsage,
                        QStringLiteral("--size, --landscape, --count and --before belong to "
                                       "insert"));
    if (inserts) {
        const int code = parseInsertOptions(
            parser.value(at), parser.isSet(at), parser.value(size), parser.isSet(landscape),
            parser.value(count), parser.isSet(count), parser.isSet(before), options, err);
        if (code != KFolioRun::Succeeded)
            return code;
    } else if (!action->takesFiles && (!options->adds.isEmpty() || parser.isSet(at))) {
        return failWith(KFolioRun::BadUsage, QStringLiteral("--add and --at belong to merge"));
    } else if (parser.isSet(at)) {
        bool ok = false;
        options->position = parser.value(at).toInt(&ok);
        if (!ok || options->position < 0)
            return failWith(KFolioRun::BadUsage,
                            QStringLiteral("--at needs a page number, 0 or more"));
    }
    if (const int code = parseArrangeOptions(parser, moves, beforePage, after, by, pagesOption,
                                             incremental, options, err);
        code != KFolioRun::Succeeded)
        return code;
    if (parser.isSet(passwordOption) && parser.isSet(passwordFile))
        return failWith(KFolioRun::BadUsage,
                        QStringLiteral("give --password or --password-file, not both"));
    options->password = parser.value(passwordOption).toUtf8();
    if (parser.isSet(passwordFile)) {
        QString error;
        if (!readPasswordFile(parser.value(passwordFile), &options->password, &error))
            return failWith(KFolioRun::CannotOpen, error);
    }
    options->hasPages = parser.isSet(pagesOption);
    options->pages = parser.value(pagesOption);
    options->hasRange = parser.isSet(rangeOption);
    options->range = parser.value(rangeOption);
    if (options->hasRange && !action->choosesPages)
        return failWith(KFolioRun::BadUsage, QStringLiteral("--range belongs to delete"));
    if (action->choosesPages && options->hasPages == options->hasRange)
        return failWith(
            KFolioRun::BadUsage,
            options->hasRange
                ? QStringLiteral("give --pages or --range, not both")
                : QStringLiteral("%1 needs --pages RANGE or --range TEXT").arg(actionName));
    options->incremental = parser.isSet(incremental);
    options->strict = parser.isSet(strict);
    options->force = parser.isSet(force);
    options->module = parser.value(module);
    return KFolioRun::Succeeded;
}

// Checked before anything is opened, so nothing is written on these failures.
int checkFiles(const RunOptions& options, QString* error)
{
    if (!options.action->writesOutput)
        return KFolioRun::Succeeded;
    const QFileInfo inputInfo(options.input);
    const QFileInfo targetInfo(options.target);
    const QString targetName = targetInfo.fileName();
    // An OUT that does not exist yet cannot be IN; one that does is compared where the names
    // lead (links and ".." resolved), then by device and inode (hard links).
    if (inputInfo.exists() && targetInfo.exists() &&
        (inputInfo.canonicalFilePath() == targetInfo.canonicalFilePath() ||
         KAtomicFile::isSameFile(options.input, options.target))) {
        *error = QStringLiteral("IN and OUT must be different files: %1 is %2, which is never "
                                "written")
                     .arg(targetName, inputInfo.fileName());
        return KFolioRun::BadUsage;
    }
    const QString folder = QFileInfo(options.target).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        *error = QStringLiteral("cannot write %1: the folder %2 does not exist")
                     .arg(targetName, QDir::toNativeSeparators(folder));
        return KFolioRun::CannotWrite;
    }
    bool readOnly = false;
    *error = targetProblem(options.target, options.force, &readOnly);
    if (!error->isEmpty())
        return KFolioRun::CannotWrite;
    return checkMergeSources(options.adds, error);
}

// IN opened in the host, with page 1 selected (as a window shows a file), then the --pages.
int openInput(const RunOptions& options, RunContext& context)
{
    QString error;
    KPdfHostDocument::OpenFailure failure = KPdfHostDocument::OpenFailure::None;
    if (!context.host.openFile(options.input, options.password, &error, &failure)) {
        switch (failure) {
        case KPdfHostDocument::OpenFailure::NeedsPassword:
            return context.fail(KFolioRun::NoPassword,
                                QStringLiteral("cannot open %1: the file needs a password "
                                               "(give it with --password-file)")
                                    .arg(context.inputName));
        case KPdfHostDocument::OpenFailure::WrongPassword:
            return context.fail(
                KFolioRun::NoPassword,
                QStringLiteral("cannot open %1: the password is wrong").arg(context.inputName));
        default:
            break;
        }
        return context.fail(KFolioRun::CannotOpen, error);
    }
    KPdfHostDocument* document = context.host.document();
    const int pageCount = document->pageCount();
    if (document->wasRepaired()) {
        if (options.strict)
            return context.fail(KFolioRun::CannotOpen,
                                QStringLiteral("%1 is damaged (repaired when opened, %2 "
                                               "recovered); --strict refuses it")
                                    .arg(context.inputName, pagesText(pageCount)));
        context.err << "folio: warning: " << context.inputName << " is damaged; repaired, "
                    << pagesText(pageCount) << " recovered" << Qt::endl;
    }
    QVector<int> pages = QVector<int>();
    if (pageCount > 0)
        pages << 0;
    if (options.hasPages && !KFolioRun::parsePages(options.pages, pageCount, &pages, &error))
        return context.fail(KFolioRun::BadUsage, QStringLiteral("--pages: %1").arg(error));
    if (options.hasPages)
        context.pages = pages;
    context.host.selectPages(pages);
    if (!pages.isEmpty())
        context.host.setCurrentPage(pages.first());
    // Chosen in the pane, as a user does: commands that read the selection read the pane's
    // while it has the focus, and the current page otherwise.
    if (options.hasPages)
        context.host.view()->thumbnailPane()->setFocus(true);
    if (options.action->takesFiles && context.position > pageCount)
        return context.fail(KFolioRun::BadUsage, QStringLiteral("--at %1: %2 has %3 pages")
                                                     .arg(context.position)
                                                     .arg(context.inputName)
                                                     .arg(pageCount));
    if (context.position < 0)
        context.position = pageCount;
    context.pagesBefore = pageCount;
    return KFolioRun::Succeeded;
}

// The module's command, its dialogs answered by the row, then the row's verdict.
int triggerAndJudge(const RunOptions& options, RunContext& context)
{
    if (options.action->hostOperation)
        return options.action->hostOperation(context);
    if (!context.host.loadModule(options.module)) {
        std::fprintf(stderr, "folio: Page commands are not available: %s\n",
                     qPrintable(context.host.moduleError()));
        return KFolioRun::NoModule;
    }
    const RunAction& action = *options.action;
    const int entrance = KFolioCommands::find(action.command)->toolbarEntrance;
    DialogAnswers answers(context, action.dialogs);
    QString error;
    if (!context.host.triggerCommand(action.command, entrance, QVariantMap(), &error))
        return context.fail(KFolioRun::NoModule, error);
    if (!answers.answers().refusal.isEmpty())
        return answers.answers().refusalCode;
    return action.verdict ? action.verdict(context, answers.answers()) : KFolioRun::Succeeded;
}

// OUT written atomically: a full, compact file, or with --incremental IN's bytes and one update.
int writeOutput(const RunOptions& options, RunContext& context)
{
    KPdfHostDocument::SaveOptions saveOptions;
    saveOptions.overwriteReadOnly = options.force;
    QString error;
    KPdfHostDocument::SaveFailure failure = KPdfHostDocument::SaveFailure::None;
    KPdfHostDocument* document = context.host.document();
    const bool saved =
        options.incremental
            ? document->saveIncrementalAs(options.target, saveOptions, &error, &failure)
            : document->saveAs(options.target, true, saveOptions, &error, &failure);
    if (!saved) {
        if (failure == KPdfHostDocument::SaveFailure::ReadOnlyTarget)
            return context.fail(KFolioRun::CannotWrite,
                                QStringLiteral("cannot write %1: the file is read-only (--force "
                                               "replaces it)")
                                    .arg(QFileInfo(options.target).fileName()));
        return context.fail(KFolioRun::CannotWrite, error);
    }
    context.out << "folio: " << context.actionName << ": wrote "
                << QDir::toNativeSeparators(options.target) << " ("
                << pagesText(document->pageCount()) << ")" << Qt::endl;
    return KFolioRun::Succeeded;
}

// The user's store already gives the detection `threads` (0 also when it says nothing): no copy.
bool storeHasThreads(int threads)
{
    const QVariant stored = KSettings().value(QStringLiteral("BlankPages/threads"));
    if (!stored.isValid())
        return threads == 0;
    bool ok = false;
    return stored.toInt(&ok) == threads && ok;
}

} // namespace

// One path for every action: parse, open, trigger, judge, write.
int KFolioRun::run(const QStringList& arguments, QTextStream& out, QTextStream& err,
                   bool exitWhenDone)
{
    RunOptions options;
    int code = parseCommandLine(arguments, &options, err);
    if (code != Succeeded)
        return code;
    if (options.help) {
        out << helpText();
        out.flush();
        return Succeeded;
    }
    QString error;
    code = checkFiles(options, &error);
    if (code != Succeeded) {
        err << "folio: " << error << Qt::endl;
        return code;
    }

    // --threads: the detection reads its settings from the store; a private copy of the store
    // carries the number, and the user's own store stays as it is.
    std::unique_ptr<QTemporaryDir> settingsCopy;
    if (options.threads >= 0 && !storeHasThreads(options.threads)) {
        const QString own = KSettings::storeFile();
        settingsCopy = std::make_unique<QTemporaryDir>();
        if (!settingsCopy->isValid()) {
            err << "folio: cannot make a settings folder for --threads" << Qt::endl;
            return CannotWrite;
        }
        KSettings::setStoreDirectory(settingsCopy->path());
        if (QFileInfo::exists(own))
            QFile::copy(own, KSettings::storeFile());
        KSettings store;
        store.setValue(QStringLiteral("BlankPages/threads"), options.threads);
        store.sync();
    }

    // The module's dialogs want the application's main window as their owner (the delete
    // dialog refuses to start without one): a window of this run, never shown. The host's own
    // operations show nothing and need none (a widget loads the platform's fonts).
    std::optional<QWidget> owner;
    std::optional<UnseenWindows> unseen;
    if (!options.action->hostOperation) {
        unseen.emplace();
        owner.emplace();
    }
    KFolioHost host(owner ? &*owner : nullptr);
    host.keepUsageEventsInMemory();
    RunContext context{out,
                       err,
                       host,
                       QLatin1String(options.action->name),
                       QFileInfo(options.input).fileName(),
                       options.adds,
                       options.position,
                       options.scores,
                       options.sizePreset,
                       options.sizeMm,
                       options.landscape,
                       options.count,
                       options.at,
                       options.before,
                       options.hasRange,
                       options.range};
    context.moveTo = options.moveTo;
    context.degrees = options.degrees;
    context.target = options.target;
    code = openInput(options, context);
    if (code == Succeeded)
        code = triggerAndJudge(options, context);
    if (code == Succeeded && options.action->writesOutput && !context.written)
        code = writeOutput(options, context);
    // Freeing a large document costs as much as a tenth of the run. OUT is written, synced and
    // renamed by now, the settings are written when each store goes out of scope, and the
    // settings copy of --threads is a folder to remove: that run takes the normal way out.
    // A detection writes neither OUT nor the user's settings: its verdict is printed, the
    // settings copy goes, and the run leaves the window, the fonts and the file to the system.
    const bool printsOnly = options.action->verdict == printBlankPages;
    if (exitWhenDone && !kUnderAddressSanitizer && code == Succeeded &&
        ((options.action->writesOutput && !settingsCopy) || printsOnly)) {
        settingsCopy.reset();
        out.flush();
        err.flush();
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}
