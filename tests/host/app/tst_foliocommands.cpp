// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kfoliomainwindow.h"

#include "foliotest.h"
#include "kcoreapplication.h"
#include "kdcinfoc.h"
#include "ksettings.h"
#include "kfolioeditstate.h"
#include "kmergepaneldock.h"
#include "kmergepanelmodel.h"
#include "kmodaldialoghelper.h"
#include "kmoduleloader.h"
#include "kpageactions.h"
#include "kpageview.h"
#include "kpdfdocumentnotifier.h"
#include "kpdffixtures.h"
#include "kpdfhostdocument.h"
#include "kpdfhostview.h"
#include "kthumbnaillistmodel.h"
#include "kthumbnailpanemodel.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QMessageBox>
#include <QMimeData>
#include <QListView>
#include <QMenu>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// Answers folio's password dialog each time it shows, from a list (an empty entry presses
// Cancel; past the list it cancels), and records the message the dialog showed each time. A
// message box after the last try is recorded and closed.
class PasswordAnswerer final : public QObject
{
public:
    // Construct this right before the call that opens the file. That call blocks in the dialog's
    // own event loop, where the timer still fires every 10 ms, so the dialog is answered from
    // inside the blocked call. Polling ends when the object goes out of scope.
    explicit PasswordAnswerer(const QStringList& answers) : m_answers(answers)
    {
        // The connection uses a member function pointer, so the class works without Q_OBJECT even
        // though poll() is a plain private method.
        connect(&m_timer, &QTimer::timeout, this, &PasswordAnswerer::poll);
        m_timer.start(10);
    }
    int asked() const { return m_messages.size(); }
    QStringList messages() const { return m_messages; }
    QStringList boxes() const { return m_boxes; }

private:
    void poll()
    {
        // Clicking and typing can run the event loop, which lets the timer fire again before the
        // current answer is finished. Without this flag one dialog could be recorded twice and use
        // up two answers.
        if (m_acting)
            return;
        m_acting = true;
        // The message box is looked for first, through the active modal widget, because it comes
        // up after the password dialog has used its tries. done() ends it with the Ok result,
        // without needing to find a button.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            m_boxes << box->text();
            box->done(QMessageBox::Ok);
        } else if (QWidget* dialog =
                       KUiDriver::findTopLevel(QStringLiteral("FolioPasswordDialog"))) {
            // A hidden message label is recorded as an empty string, whatever text it holds. The
            // first question, asked before any wrong try, is therefore expected as "" in the test
            // data.
            m_messages << (KUiDriver::isVisible(dialog, QStringLiteral("FolioPasswordMessage"))
                               ? KUiDriver::text(dialog, QStringLiteral("FolioPasswordMessage"))
                               : QString());
            // The message was appended just above, so the list's size is the number of the current
            // question. With the answers {"guess", "secret"}, the first question has size 1 and
            // takes index 0, the second has size 2 and takes index 1, and a third would get an
            // empty string.
            const QString answer = m_messages.size() <= m_answers.size()
                                       ? m_answers.at(m_messages.size() - 1)
                                       : QString();
            // An empty answer stands for Cancel, so a test cannot use this class to submit an
            // empty password.
            if (answer.isEmpty()) {
                m_driver.click(dialog, QStringLiteral("FolioPasswordCancel"));
            } else {
                m_driver.typeText(dialog, QStringLiteral("FolioPasswordEdit"), answer);
                m_driver.click(dialog, QStringLiteral("FolioPasswordOk"));
            }
        }
        m_acting = false;
    }

    QStringList m_answers;
    QStringList m_messages;
    QStringList m_boxes;
    KUiDriver m_driver;
    QTimer m_timer;
    // True while poll() is handling a dialog. It is touched from the timer's thread alone, so a
    // plain bool is enough.
    bool m_acting = false;
};

// Holds a page operation on its worker thread after its first unit until released (or for
// at most 20 s, so a test that never releases it still ends).
class OperationGate
{
public:
    // Runs on the worker thread. Calls with a number other than 1 return at once, so later units
    // of the operation pass straight through. The wait tests m_released, so a release that came
    // before the hold is not lost, and once released the gate stays open: every later hold(1)
    // returns without waiting.
    void hold(int done)
    {
        if (done != 1)
            return;
        // Set before the wait begins, so a timer on the window's thread can see that the worker
        // has arrived and start its checks while the operation is stopped.
        m_held = true;
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wake.wait_for(lock, std::chrono::seconds(20), [this] { return m_released; });
    }
    bool isHeld() const { return m_held; }
    // Can be called more than once. The tests release from their probe and again afterwards, so
    // the worker gets free even if the probe did not run to its end. The flag is changed under the
    // mutex so that the waiting thread cannot miss the wake-up between testing it and going to
    // sleep.
    void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_wake.notify_all();
    }

private:
    // Atomic because the worker writes it and the window's thread reads it without taking the
    // mutex.
    std::atomic<bool> m_held{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    // Guarded by m_mutex. It goes from false to true once and is not reset, so each test needs a
    // gate of its own.
    bool m_released = false;
};

} // namespace

// The window with the real module, as a user works with it offscreen: thumbnails clicked,
// commands from the toolbar and the thumbnail menu, the module's dialogs answered by their
// qtspyName, undo, save; the saved file's pages read back with pdftotext.
class tst_FolioCommands : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test finds these slots by name: initTestCase runs once, init and cleanup run around each
    // test and around each of its data rows, and a slot ending in _data supplies the rows for the
    // test it is named after.
    void initTestCase();
    void init();
    void cleanup();

    void reverseFromTheToolbarUndoAndSave();
    void reverseFromTheThumbnailMenuAndRedo();
    void deleteFromEachEntranceDeletesTheSelection_data();
    void deleteFromEachEntranceDeletesTheSelection();
    void deleteKeyDeletesAndUndoBringsEveryPageBack();
    void insertOpensAtTheSelection_data();
    void insertOpensAtTheSelection();
    void insertIsOneUndoStepAndSaves();
    void mergeCommandTogglesThePanel();
    void mergePanelMergesFilesAsOneUndoStep();
    void mergePanelOrdersItsFiles_data();
    void mergePanelOrdersItsFiles();
    void closingAModifiedDocumentAsks_data();
    void closingAModifiedDocumentAsks();
    void savePromptOfTheMergeCommandCanCancel();
    void highlightsPagesWithTheirScores();
    void saveAsWritesAFullFileAndRemembersIt();
    void closingTheWindowLeavesNoCopyOfTheDocument();
    void thumbnailsShowTheChangedPages();
    void asksForThePasswordOfAnEncryptedFile_data();
    void asksForThePasswordOfAnEncryptedFile();
    void damagedFileShowsANoticeAboveThePage();
    void busyWindowRefusesOpenCloseDropAndQuit_data();
    void busyWindowRefusesOpenCloseDropAndQuit();
    void savingTheEditorContentCommitsIt();
    void readOnlyTargetIsReplacedOnlyWhenConfirmed_data();
    void readOnlyTargetIsReplacedOnlyWhenConfirmed();
    void savingKeepsTheWindowResponsiveAndRefusesCommands_data();
    void savingKeepsTheWindowResponsiveAndRefusesCommands();

private:
    QString numbered(int pages);
    QString encrypted(int pages);
    QStringList pageTitles(const QString& file);
    bool reverseWith(QAction* action);
    static QString pdfText(const QString& file);
    void clickThumbnail(int page, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    static QStringList titles(std::initializer_list<int> numbers);

    // Holds the files of all tests in the class. It is declared before the window so that it is
    // destroyed after it, and the folder is removed with it.
    QTemporaryDir m_dir;
    std::unique_ptr<KFolioMainWindow> m_window;
};

// Under AddressSanitizer the process's data segment holds the sanitizer's shadow memory, far
// above any machine's memory: the insert dialog's memory check would refuse every insertion.
// The threshold the module reads (its settings group) is set out of the way for these tests.
static void liftMemoryThreshold()
{
    // The value is 2^62, which still fits a signed 64-bit integer. It is written under nested
    // groups, the product version outermost, and has to be in place before a window loads the
    // module.
    KSettings settings;
    settings.beginGroup(KCoreApplication::productVersion());
    settings.beginGroup(QStringLiteral("pdf"));
    settings.beginGroup(QStringLiteral("Application Settings"));
    settings.setValue(QStringLiteral("pdfmemorythreshold"), QStringLiteral("4611686018427387904"));
}

// Sets the threshold first, since init() loads the module right after this for the first test.
void tst_FolioCommands::initTestCase()
{
    liftMemoryThreshold();
    QVERIFY(m_dir.isValid());
}

// Each test and each data row gets a new window with the module freshly loaded, so undo history
// and selection do not carry over. Interactive mode is off, which makes the window use preset
// answers in place of its own prompts; tests that want a prompt switch it on for that step.
// Waiting for exposure matters because the tests click at positions in the window and check what
// is visible.
void tst_FolioCommands::init()
{
    m_window = std::make_unique<KFolioMainWindow>();
    m_window->setInteractive(false);
    QVERIFY2(m_window->loadModule(foliotest::binDirectory() + QStringLiteral("/libfolioshift.so")),
             qPrintable(m_window->moduleLoader()->errorString()));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

// Also runs after a failed check has left a test early, so a dialog may still be up; it is closed
// before the window under it is destroyed. A test that has already reset the window is fine, since
// resetting an empty pointer does nothing.
void tst_FolioCommands::cleanup()
{
    KUiDriver::closeModals();
    m_window.reset();
}

// A fresh copy each time: the tests save over it.
QString tst_FolioCommands::numbered(int pages)
{
    // The serial is shared by all tests, so names do not repeat within a run: numbered(5) may give
    // doc5-1.pdf and a following numbered(2) then gives doc2-2.pdf. The page size is A4 in points,
    // and page n carries the text "Page n", which pageTitles() reads back.
    static int serial = 0;
    const QString path = m_dir.filePath(QStringLiteral("doc%1-%2.pdf").arg(pages).arg(++serial));
    KPdfFixtures::writeNumberedPdf(path, pages, QSizeF(595, 842));
    return path;
}

// A numbered file with the open password "secret" (owner password "owner").
QString tst_FolioCommands::encrypted(int pages)
{
    // The last four characters are ".pdf", so doc3-7.pdf becomes doc3-7-secret.pdf beside the
    // plain file. The word "secret" in the name matters to the test that searches the settings for
    // the password.
    const QString plain = numbered(pages);
    const QString path = plain.left(plain.size() - 4) + QStringLiteral("-secret.pdf");
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"),
               {QStringLiteral("--encrypt"), QStringLiteral("secret"), QStringLiteral("owner"),
                QStringLiteral("256"), QStringLiteral("--"), plain, path});
    // An empty path tells the caller that qpdf could not be started, took longer than 30 s or
    // ended with a nonzero code. Callers must check for it before opening the file.
    if (!qpdf.waitForFinished(30000) || qpdf.exitCode() != 0)
        return QString();
    return path;
}

// Builds the expected value for pageTitles(). The numbers are the 1-based ones printed on the
// pages, while selections and model rows count from 0.
QStringList tst_FolioCommands::titles(std::initializer_list<int> numbers)
{
    QStringList r;
    for (int n : numbers)
        r << QStringLiteral("Page %1").arg(n);
    return r;
}

// Gives the printed title of each page in file order. A file that pdftotext cannot read gives an
// empty list, because the exit code is not looked at; the held-save test uses this to see that its
// target does not exist yet. The password option lets the same helper read encrypted and plain
// files.
QStringList tst_FolioCommands::pageTitles(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-upw"), QStringLiteral("secret"), file, QStringLiteral("-")});
    if (!p.waitForFinished(30000))
        return {};
    QStringList result;
    // pdftotext ends each page with a form feed, so splitting there gives one part per page, and
    // skipping empty parts drops the one after the last feed. It also drops pages without any
    // text: a file with two blank pages among three numbered ones gives three titles. A page with
    // text but no title gives an empty string and keeps its place.
    for (const QString& page :
         QString::fromUtf8(p.readAllStandardOutput()).split(QChar('\f'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("Page \\d+")).match(page);
        result << (m.hasMatch() ? m.captured(0) : QString());
    }
    return result;
}

// The page counts from 0. The list is scrolled first because visualRect() is in viewport
// coordinates, and a click at a point outside the viewport would not reach the thumbnail. With
// Control the click adds a page to the selection, with Shift it extends the selection from the
// last clicked page.
void tst_FolioCommands::clickThumbnail(int page, Qt::KeyboardModifiers modifiers)
{
    QListView* list = m_window->thumbnailList();
    const QModelIndex index = list->model()->index(page, 0);
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers,
                      list->visualRect(index).center());
}

// Runs the reverse command from `action`, confirming the module's question; true once the
// pages were refreshed.
bool tst_FolioCommands::reverseWith(QAction* action)
{
    // The spy and the dialog helper both have to exist before the action is triggered. The
    // module's question is modal, so trigger() does not return until the helper has clicked its
    // button.
    QSignalSpy refreshed(m_window.get(), &KFolioMainWindow::pagesRefreshed);
    KModalDialogHelper confirm(QStringLiteral("KLiteContentDlg"),
                               [](QWidget* dialog, KUiDriver& driver) {
                                   driver.click(dialog, QStringLiteral("liteButton0"));
                               });
    action->trigger();
    // The signal may already have arrived while trigger() was running. wait() only notices later
    // emissions, so the count is checked first; waiting alone would then run into its 10 s limit
    // and report a failure.
    return confirm.done() && (refreshed.count() > 0 || refreshed.wait(10000));
}

void tst_FolioCommands::reverseFromTheToolbarUndoAndSave()
{
    const QString file = numbered(5);
    QVERIFY(m_window->openFile(file));
    // Two of the five pages are selected, yet the file saved at the end holds all five in reverse
    // order: the selection does not limit what is reversed.
    clickThumbnail(1);
    clickThumbnail(3, Qt::ControlModifier);
    QCOMPARE(m_window->selectedPages(), (QVector<int>{1, 3}));

    QAction* reverse = m_window->pageAction(KActionReversePages);
    QVERIFY(m_window->pageToolBar()->actions().contains(reverse));
    QVERIFY(reverseWith(reverse));
    QVERIFY(m_window->document()->isModified());
    QVERIFY(m_window->windowTitle().startsWith(QLatin1Char('*')));
    QVERIFY(m_window->undoAction()->isEnabled());
    QCOMPARE(m_window->undoAction()->text(), QStringLiteral("&Undo Reverse pages"));
    QVERIFY(m_window->saveAction()->isEnabled());

    // Undo, then reverse again, then save: the file holds the reversed order.
    QSignalSpy refreshed(m_window.get(), &KFolioMainWindow::pagesRefreshed);
    // Undo goes back to the state on disk, so the document counts as unmodified again and redo
    // becomes available. Reversing anew from there gives one reversal in total, which is why the
    // saved order is 5 to 1 and not the original.
    m_window->undoAction()->trigger();
    QVERIFY(refreshed.wait(10000));
    QVERIFY(!m_window->document()->isModified());
    QVERIFY(m_window->redoAction()->isEnabled());
    QVERIFY(reverseWith(reverse));
    QCOMPARE(m_window->thumbnailModel()->rowCount(), 5);

    QSignalSpy saved(m_window.get(), &KFolioMainWindow::documentSaved);
    m_window->saveAction()->trigger();
    // No waiting is needed here: saving runs its work to the end before the action returns, so the
    // signal has been emitted by now.
    QCOMPARE(saved.count(), 1);
    QVERIFY(!m_window->document()->isModified());
    QVERIFY(!m_window->windowTitle().startsWith(QLatin1Char('*')));
    QCOMPARE(pageTitles(file), titles({5, 4, 3, 2, 1}));
}

void tst_FolioCommands::reverseFromTheThumbnailMenuAndRedo()
{
    const QString file = numbered(4);
    QVERIFY(m_window->openFile(file));
    clickThumbnail(0);
    // Shift extends from the page clicked before, so clicks on 0 and 2 select 0, 1 and 2.
    clickThumbnail(2, Qt::ShiftModifier);
    QCOMPARE(m_window->selectedPages(), (QVector<int>{0, 1, 2}));
    QAction* reverse = m_window->thumbnailAction(KActionReversePages);
    QVERIFY(m_window->thumbnailMenu()->actions().contains(reverse));
    QVERIFY(reverseWith(reverse));
    // Undo followed by redo has to end in the reversed state. Had the redo done nothing, the
    // document would stay unmodified and the check below would time out.
    QVERIFY(m_window->undo());
    QVERIFY(m_window->redo());
    QTRY_VERIFY_WITH_TIMEOUT(m_window->document()->isModified(), 5000);
    const QString out = m_dir.filePath(QStringLiteral("menu-reversed.pdf"));
    QVERIFY(m_window->saveAs(out));
    QCOMPARE(pageTitles(out), titles({4, 3, 2, 1}));
    // The file opened is untouched.
    QCOMPARE(pageTitles(file), titles({1, 2, 3, 4}));
}

// Every page's whole text, as pdftotext reads it.
QString tst_FolioCommands::pdfText(const QString& file)
{
    // Unlike pageTitles() this keeps all the text and its layout, form feeds included, so
    // comparing two results covers the content and the order of the pages together. It passes no
    // password and is meant for plain files.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("pdftotext failed");
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Each row pairs an action, found by its qtspyName property, with the source string the module
// should report for it. The row name is only a label in the test output.
void tst_FolioCommands::deleteFromEachEntranceDeletesTheSelection_data()
{
    QTest::addColumn<QString>("action"); // its qtspyName
    QTest::addColumn<QString>("source"); // the entrance the module names
    QTest::addRow("Page menu and toolbar") << "FolioActionDelete"
                                           << "toolbar_page";
    QTest::addRow("thumbnail menu") << "FolioThumbActionDelete"
                                    << "thumbnail_menu";
    QTest::addRow("tool row") << "FolioFloatActionDelete"
                              << "thumbnail_list";
    QTest::addRow("Delete key") << "FolioActionDeleteShortcut"
                                << "shortcut";
}

// The dialog gets the thumbnails' selection from every entrance, and the module is told where
// the command came from.
void tst_FolioCommands::deleteFromEachEntranceDeletesTheSelection()
{
    QFETCH(QString, action);
    QFETCH(QString, source);
    QAction* command = nullptr;
    // The actions are children of the window and are searched by a dynamic property, because the
    // float and shortcut ones are not reached through pageAction() or thumbnailAction() here. A
    // null result means that no action carries the name.
    for (QAction* a : m_window->findChildren<QAction*>())
        if (a->property("qtspyName").toString() == action)
            command = a;
    QVERIFY2(command, qPrintable(action));
    const QString file = numbered(6);
    QVERIFY(m_window->openFile(file));
    clickThumbnail(1);
    clickThumbnail(3, Qt::ControlModifier);
    clickThumbnail(4, Qt::ControlModifier);
    QCOMPARE(m_window->selectedPages(), (QVector<int>{1, 3, 4}));
    KDcInfoC* usage = KCoreApplication::instance()->getDcInfo();
    // Opening the file and selecting pages may have recorded events already. Clearing them here
    // lets the check below ask for exactly one event from this command.
    usage->clear();

    QSignalSpy refreshed(m_window.get(), &KFolioMainWindow::pagesRefreshed);
    KModalDialogHelper confirm(QStringLiteral("KxPdfDeletePagesDialog"),
                               [](QWidget* dialog, KUiDriver& driver) {
                                   driver.click(dialog, QStringLiteral("QPushBtn_btnOk"));
                               });
    command->trigger();
    QVERIFY(confirm.done());
    QVERIFY(refreshed.count() > 0 || refreshed.wait(10000));
    const QList<KUsageEvent> entered =
        usage->events(QStringLiteral("pdf_addevalue_deletepage_enter"));
    QCOMPARE(entered.size(), 1);
    QCOMPARE(entered.first().fields.value(QStringLiteral("source")), source);
    // Rows 1, 3 and 4 are the pages titled 2, 4 and 5, so three of the six pages remain and the
    // saved copy reads 1, 3, 6. The opened file keeps all six, because the result goes to another
    // path.
    QCOMPARE(m_window->thumbnailModel()->rowCount(), 3);
    QCOMPARE(m_window->undoAction()->text(), QStringLiteral("&Undo Delete pages"));
    const QString out = m_dir.filePath(QStringLiteral("deleted-%1.pdf").arg(action));
    QVERIFY(m_window->saveAs(out));
    QCOMPARE(pageTitles(out), titles({1, 3, 6}));
    QCOMPARE(pageTitles(file), titles({1, 2, 3, 4, 5, 6}));
}

// Delete on the thumbnails, OK in the module's dialog: the pages go and the thumbnails show it
// at once; Ctrl+Z brings every page back with its content, as one step.
void tst_FolioCommands::deleteKeyDeletesAndUndoBringsEveryPageBack()
{
    const QString file = numbered(5);
    QVERIFY(m_window->openFile(file));
    KThumbnailListModel* model = m_window->thumbnailModel();
    // Takes the picture out of the model as an image, since images can be compared pixel by pixel
    // with ==. It should be called only once hasThumbnail() is true for that page, as thumbnails
    // are drawn after the file has opened.
    const auto picture = [model](int page) {
        return model->index(page).data(Qt::DecorationRole).value<QPixmap>().toImage();
    };
    QTRY_VERIFY_WITH_TIMEOUT(model->hasThumbnail(0) && model->hasThumbnail(4), 10000);
    // The pictures of all five pages before the deletion, used twice: to see the third page move
    // to the front and to see every page come back after undo.
    QVector<QImage> before;
    for (int page = 0; page < 5; ++page) {
        QTRY_VERIFY_WITH_TIMEOUT(model->hasThumbnail(page), 10000);
        before << picture(page);
    }
    // If neighbouring pages looked the same, comparing pictures would prove nothing about which
    // page is shown where.
    QVERIFY(before[1] != before[2]);
    clickThumbnail(0);
    clickThumbnail(1, Qt::ShiftModifier);
    QCOMPARE(m_window->selectedPages(), (QVector<int>{0, 1}));
    // Key presses act on the focused widget of the active window, and an offscreen window does not
    // become active by being shown. Without this the Delete key could miss the command it is bound
    // to.
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QTRY_VERIFY(m_window->thumbnailList()->hasFocus());

    KModalDialogHelper confirm(QStringLiteral("KxPdfDeletePagesDialog"),
                               [](QWidget* dialog, KUiDriver& driver) {
                                   driver.click(dialog, QStringLiteral("QPushBtn_btnOk"));
                               });
    QTest::keyClick(m_window->thumbnailList(), Qt::Key_Delete);
    QVERIFY(confirm.done());
    QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), 3, 10000);
    QCOMPARE(m_window->document()->pageCount(), 3);
    // The first two pages are gone, so row 0 must now show what row 2 showed before. Checking the
    // picture as well as the row count catches a list that shrank but kept its old drawings.
    QTRY_VERIFY_WITH_TIMEOUT(model->hasThumbnail(0) && picture(0) == before[2], 10000);
    QVERIFY(m_window->document()->isModified());
    const QString deleted = m_dir.filePath(QStringLiteral("key-deleted.pdf"));
    QVERIFY(m_window->saveAs(deleted));
    QCOMPARE(pageTitles(deleted), titles({3, 4, 5}));

    // Where the user is after the dialog: the window active, the thumbnails focused.
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_window->thumbnailList()->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(m_window->thumbnailList(), Qt::Key_Z, Qt::ControlModifier);
    QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), 5, 10000);
    // Two pages were deleted by one command. With undo disabled after a single Ctrl+Z, the
    // deletion is known to be one step.
    QVERIFY(!m_window->undoAction()->isEnabled());
    for (int page = 0; page < 5; ++page)
        QTRY_VERIFY_WITH_TIMEOUT(model->hasThumbnail(page) && picture(page) == before[page], 10000);
    const QString restored = m_dir.filePath(QStringLiteral("key-restored.pdf"));
    QVERIFY(m_window->saveAs(restored));
    QCOMPARE(pageTitles(restored), titles({1, 2, 3, 4, 5}));
    // The opened file was not written to during the test, as both saves went to other paths, so it
    // can serve as the reference for the full text.
    QCOMPARE(pdfText(restored), pdfText(file));
}

// Every place Insert is offered opens the module's dialog with the selected pages as its
// insertion points.
void tst_FolioCommands::insertOpensAtTheSelection_data()
{
    // Three rows name an action to look up and trigger. The value "shortcut" is handled apart in
    // the test, which sends the keys to the thumbnail list.
    QTest::addColumn<QString>("from"); // an action's qtspyName, or "shortcut"
    QTest::addRow("toolbar") << "FolioActionInsert";
    QTest::addRow("thumbnail menu") << "FolioThumbActionInsert";
    QTest::addRow("tool row") << "FolioFloatActionInsert";
    QTest::addRow("Ctrl+Shift+I") << "shortcut";
}

void tst_FolioCommands::insertOpensAtTheSelection()
{
    QFETCH(QString, from);
    QVERIFY(m_window->openFile(numbered(5)));
    clickThumbnail(1);
    clickThumbnail(3, Qt::ControlModifier);
    QCOMPARE(m_window->selectedPages(), (QVector<int>{1, 3}));

    // Filled from inside the dialog's callback while the command is still running. It is compared
    // afterwards, so the dialog is closed by Cancel whatever the text was.
    QString pages;
    KModalDialogHelper dialog(QStringLiteral("KxPdfInsertPagesDialog"),
                              [&](QWidget* d, KUiDriver& driver) {
                                  pages = KUiDriver::text(d, QStringLiteral("edtDesPageNum"));
                                  driver.click(d, QStringLiteral("btnCancel"));
                              });
    if (from == QLatin1String("shortcut")) {
        QTest::keyClick(m_window->thumbnailList(), Qt::Key_I,
                        Qt::ControlModifier | Qt::ShiftModifier);
    } else {
        QAction* action = nullptr;
        for (QAction* a : m_window->findChildren<QAction*>())
            if (a->property("qtspyName").toString() == from)
                action = a;
        QVERIFY(action);
        action->trigger();
    }
    QVERIFY(dialog.done());
    // The dialog shows page numbers counted from 1, so the selected rows 1 and 3 appear as "2,4".
    // The row count below stays at 5 because the dialog was cancelled.
    QCOMPARE(pages, QStringLiteral("2,4"));
    QCOMPARE(m_window->thumbnailModel()->rowCount(), 5);
}

void tst_FolioCommands::insertIsOneUndoStepAndSaves()
{
    const QString file = numbered(3);
    QVERIFY(m_window->openFile(file));
    clickThumbnail(1);
    QSignalSpy refreshed(m_window.get(), &KFolioMainWindow::pagesRefreshed);
    KModalDialogHelper dialog(
        QStringLiteral("KxPdfInsertPagesDialog"), [&](QWidget* d, KUiDriver& driver) {
            driver.selectComboIndex(d, QStringLiteral("cbPageSize"), 4);
            // Two pages are asked for at one selected place, so three pages become five.
            driver.typeText(d, QStringLiteral("sbInsertCount"), QStringLiteral("2"));
            driver.click(d, QStringLiteral("btnOk"));
        });
    m_window->pageAction(KActionInsertPages)->trigger();
    QVERIFY(dialog.done());
    // The new pages are in the thumbnails at once.
    QVERIFY(refreshed.count() > 0 || refreshed.wait(10000));
    QCOMPARE(m_window->thumbnailModel()->rowCount(), 5);
    QCOMPARE(m_window->undoAction()->text(), QStringLiteral("&Undo Insert pages"));
    QVERIFY(m_window->undo());
    QTRY_COMPARE_WITH_TIMEOUT(m_window->thumbnailModel()->rowCount(), 3, 5000);
    // A single undo removed both new pages and left nothing more to undo, which shows that the
    // insertion was recorded as one step.
    QVERIFY(!m_window->document()->canUndo());
    QVERIFY(m_window->redo());
    QTRY_COMPARE_WITH_TIMEOUT(m_window->thumbnailModel()->rowCount(), 5, 5000);
    const QString out = m_dir.filePath(QStringLiteral("inserted.pdf"));
    QVERIFY(m_window->saveAs(out));
    // The two blank pages have no text; qpdf counts them.
    QCOMPARE(pageTitles(out), titles({1, 2, 3}));
    // pageTitles() skips pages without text and cannot tell whether the blank pages were written,
    // so the page count is read from the file by a separate tool.
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--show-npages"), out});
    QVERIFY(qpdf.waitForFinished(30000));
    QCOMPARE(qpdf.readAllStandardOutput().trimmed(), QByteArray("5"));
}

void tst_FolioCommands::mergeCommandTogglesThePanel()
{
    QVERIFY(m_window->openFile(numbered(3)));
    KMergePanelDock* panel = m_window->mergePanel();
    // The two actions share one panel. The toolbar's opens it, the thumbnail menu's then closes
    // it, and the same action opens it again. The source must follow the action that opened the
    // panel last, so it changes from page_tab to thumbnail_list.
    m_window->pageAction(KActionMergePages)->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible(), 5000);
    QCOMPARE(panel->model()->source(), QStringLiteral("page_tab"));
    m_window->thumbnailAction(KActionMergePages)->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!panel->isVisible(), 5000);
    m_window->thumbnailAction(KActionMergePages)->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible(), 5000);
    QCOMPARE(panel->model()->source(), QStringLiteral("thumbnail_list"));
}

void tst_FolioCommands::mergePanelMergesFilesAsOneUndoStep()
{
    const QString file = numbered(3);
    QVERIFY(m_window->openFile(file));
    m_window->pageAction(KActionMergePages)->trigger();
    KMergePanelDock* panel = m_window->mergePanel();
    QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible(), 5000);
    // addFiles() returns the number of files it accepted. The position is a count of pages that
    // stay in front: 3 puts the new pages after the last one, and 1 puts them after the first,
    // giving 1, then 1 and 2 from the added file, then 2 and 3.
    QCOMPARE(panel->addFiles({numbered(2)}), 1);
    QCOMPARE(panel->position(), 3); // at the end by default
    panel->setPosition(1);
    QSignalSpy finished(panel, &KMergePanelDock::mergeFinished);
    // merge() only reports that the work has started. The outcome comes later with mergeFinished,
    // whose first argument is true on success, so the spy must be in place before the call.
    QVERIFY(panel->merge());
    QVERIFY(finished.wait(20000));
    QCOMPARE(finished.first().at(0).toBool(), true);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->thumbnailModel()->rowCount(), 5, 5000);
    QVERIFY(m_window->save());
    QCOMPARE(pageTitles(file), titles({1, 1, 2, 2, 3}));
    // Undo is used after saving, so this also checks that the save keeps the history. The document
    // goes back to 3 pages while the file on disk stays merged.
    QVERIFY(m_window->undo());
    QTRY_COMPARE_WITH_TIMEOUT(m_window->thumbnailModel()->rowCount(), 3, 5000);
}

void tst_FolioCommands::mergePanelOrdersItsFiles_data()
{
    QTest::addColumn<bool>("later");
    QTest::addRow("counted at once") << false;
    // As the Add... button adds them: counted on a worker, Add and Merge waiting meanwhile.
    QTest::addRow("counted on a worker") << true;
}

void tst_FolioCommands::mergePanelOrdersItsFiles()
{
    QFETCH(bool, later);
    QVERIFY(m_window->openFile(numbered(2)));
    m_window->view()->mergePanel()->show();
    KMergePanelDock* panel = m_window->mergePanel();
    const QString a = numbered(1);
    const QString b = numbered(3);
    const QString junk = m_dir.filePath(QStringLiteral("junk.pdf"));
    // A file that exists but is not a PDF. It sits between two good ones to show that a bad file
    // is left out without stopping those after it.
    QFile f(junk);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("no pdf");
    f.close();
    if (later) {
        QSignalSpy added(panel, &KMergePanelDock::filesAdded);
        QVERIFY(panel->addFilesLater({a, junk, b}));
        // The count arrives through the event loop: until then nothing else starts.
        QVERIFY(panel->isCounting());
        QVERIFY(!panel->addFilesLater({a}));
        QVERIFY(!panel->merge());
        QVERIFY(added.wait(20000));
        // Two of the three files are accepted. The call refused while counting is not queued
        // either: the file list checked below holds each good file once.
        QCOMPARE(added.first().at(0).toInt(), 2);
        QVERIFY(!panel->isCounting());
    } else {
        QCOMPARE(panel->addFiles({a, junk, b}), 2);
    }
    QVERIFY(panel->lastError().contains(QStringLiteral("junk.pdf")));
    // One page from the first file and three from the second; the rejected file adds none.
    QCOMPARE(panel->sourcePageCount(), 4);
    // The arguments are a row and an offset: row 1 moves up by one, which turns {a, b} into {b,
    // a}. Removing row 0 then takes away b.
    panel->moveFile(1, -1);
    QCOMPARE(panel->files(), (QStringList{b, a}));
    panel->removeFile(0);
    QCOMPARE(panel->files(), (QStringList{a}));
}

// The last column is what the file on disk holds afterwards. Only the save row changes it; both
// other answers leave the original order, whether or not the document closes.
void tst_FolioCommands::closingAModifiedDocumentAsks_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QStringList>("saved");
    QTest::addRow("cancel keeps it open") << "FolioSavePromptCancel" << false << titles({1, 2, 3});
    QTest::addRow("don't save closes") << "FolioSavePromptDiscard" << true << titles({1, 2, 3});
    QTest::addRow("save saves and closes") << "FolioSavePromptSave" << true << titles({3, 2, 1});
}

void tst_FolioCommands::closingAModifiedDocumentAsks()
{
    QFETCH(QString, button);
    QFETCH(bool, closed);
    QFETCH(QStringList, saved);
    const QString file = numbered(3);
    QVERIFY(m_window->openFile(file));
    QVERIFY(reverseWith(m_window->pageAction(KActionReversePages)));
    // Interactive mode is switched on only after the reversal and off again after the close, so
    // that the save prompt is the only window prompt this test has to answer.
    m_window->setInteractive(true);
    bool result = false;
    {
        KModalDialogHelper prompt(
            QStringLiteral("FolioSavePrompt"),
            [button](QWidget* dialog, KUiDriver& driver) { driver.click(dialog, button); });
        // Blocks inside the modal prompt until the helper has clicked. The helper lives in the
        // inner block so that it is gone before the results are compared.
        result = m_window->requestCloseDocument();
    }
    m_window->setInteractive(false);
    QCOMPARE(result, closed);
    QCOMPARE(m_window->hasDocument(), !closed);
    QCOMPARE(pageTitles(file), saved);
}

void tst_FolioCommands::savePromptOfTheMergeCommandCanCancel()
{
    QVERIFY(m_window->openFile(numbered(3)));
    QVERIFY(reverseWith(m_window->pageAction(KActionReversePages)));
    m_window->setInteractive(true);
    {
        KModalDialogHelper prompt(QStringLiteral("FolioSavePrompt"),
                                  [](QWidget* dialog, KUiDriver& driver) {
                                      driver.click(dialog, QStringLiteral("FolioSavePromptCancel"));
                                  });
        m_window->pageAction(KActionMergePages)->trigger();
    }
    m_window->setInteractive(false);
    // Answered 2: the panel stays closed.
    QVERIFY(!m_window->view()->mergePanel()->isShown());
    // Unattended windows answer with their preset choice.
    m_window->setSavePromptAnswer(KFolioMainWindow::DiscardChanges);
    m_window->pageAction(KActionMergePages)->trigger();
    QVERIFY(m_window->view()->mergePanel()->isShown());
}

void tst_FolioCommands::highlightsPagesWithTheirScores()
{
    QVERIFY(m_window->openFile(numbered(6)));
    // Pages and scores are matched by position, so row 4 gets 12.5 and row 1 gets 0.0.
    // highlightedPages() gives the rows in ascending order, whatever the order passed in. A score
    // of zero still counts as highlighted: row 1 has a background colour until the highlights are
    // cleared.
    m_window->highlightPages({4, 1}, {12.5, 0.0});
    QCOMPARE(m_window->highlightedPages(), (QVector<int>{1, 4}));
    KThumbnailListModel* model = m_window->thumbnailModel();
    QVERIFY(model->index(4).data(KThumbnailListModel::HighlightedRole).toBool());
    QVERIFY(!model->index(2).data(KThumbnailListModel::HighlightedRole).toBool());
    QCOMPARE(model->index(4).data(KThumbnailListModel::ScoreRole).toDouble(), 12.5);
    QVERIFY(model->index(4).data(Qt::ToolTipRole).toString().contains(QStringLiteral("12.5 ppm")));
    QVERIFY(model->index(1).data(Qt::BackgroundRole).isValid());
    m_window->clearHighlightedPages();
    QVERIFY(m_window->highlightedPages().isEmpty());
    QVERIFY(!model->index(1).data(Qt::BackgroundRole).isValid());
}

void tst_FolioCommands::saveAsWritesAFullFileAndRemembersIt()
{
    const QString file = numbered(4);
    QVERIFY(m_window->openFile(file));
    QVERIFY(reverseWith(m_window->pageAction(KActionReversePages)));
    const QString out = m_dir.filePath(QStringLiteral("saved-as.pdf"));
    QVERIFY(m_window->saveAs(out));
    // After saving under a new name the document belongs to that file, so a later plain save would
    // go there and not to the file first opened.
    QCOMPARE(m_window->document()->filePath(), out);
    QCOMPARE(m_window->recentFiles().value(0), QFileInfo(out).absoluteFilePath());
    QVERIFY(m_window->recentMenu()->isEnabled());
    QProcess check;
    // qpdf reads through the file's structure and ends with 0 only when it finds neither errors
    // nor warnings, which a readable text layer alone would not show.
    check.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), out});
    QVERIFY(check.waitForFinished(30000));
    QCOMPARE(check.exitCode(), 0);
    QCOMPARE(pageTitles(out), titles({4, 3, 2, 1}));
}

// Thumbnails of a changed document are drawn from its state in memory: no copy of the document
// goes to the temporary folder, while it is edited nor once the window is gone.
void tst_FolioCommands::closingTheWindowLeavesNoCopyOfTheDocument()
{
    // Created before TMPDIR is changed, so it sits in the usual temporary place. From then on,
    // temporary files made by this process through Qt go into this folder, where they can be
    // listed.
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    // The variable belongs to the whole process and would affect the tests after this one. A guard
    // is used because a failing QVERIFY returns from the function at once. An empty old value is
    // treated as not set.
    const auto restore = qScopeGuard([&] {
        if (oldTemp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", oldTemp);
    });
    // Hidden files are listed too, because temporary files often have names starting with a dot.
    // Folders are not listed.
    const auto copies = [&] {
        return QDir(temp.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    };

    QVERIFY(m_window->openFile(numbered(4)));
    QAction* reverse = m_window->pageAction(KActionReversePages);
    QVERIFY(reverseWith(reverse));
    QVERIFY(reverseWith(reverse));
    QCOMPARE(copies(), QStringList());
    // The window is destroyed here, ahead of cleanup(), so that files left behind at closing would
    // show in the second comparison.
    m_window.reset();
    QCOMPARE(copies(), QStringList());
}

// Drawn from the state in memory after each change: reversed, then undone.
void tst_FolioCommands::thumbnailsShowTheChangedPages()
{
    QVERIFY(m_window->openFile(numbered(4)));
    KThumbnailListModel* model = m_window->thumbnailModel();
    const auto picture = [model](int page) {
        return model->index(page).data(Qt::DecorationRole).value<QPixmap>().toImage();
    };
    QTRY_VERIFY_WITH_TIMEOUT(model->hasThumbnail(0) && model->hasThumbnail(3), 10000);
    const QImage first = picture(0);
    const QImage last = picture(3);
    // The first and last page must look different, or the swapped pictures checked after the
    // reversal would match without anything having been redrawn.
    QVERIFY(first != last);

    QVERIFY(reverseWith(m_window->pageAction(KActionReversePages)));
    // The condition is tried again until it holds, since old pictures may still be shown while the
    // new ones are drawn on a worker. Both ends are compared crosswise: row 0 must show the old
    // last page and row 3 the old first one.
    QTRY_VERIFY_WITH_TIMEOUT(model->hasThumbnail(0) && model->hasThumbnail(3) &&
                                 picture(0) == last && picture(3) == first,
                             10000);
    QString error;
    // Undo is called on the document and not on the window, so the thumbnails have to follow the
    // document's own change.
    QVERIFY2(m_window->document()->undo(&error), qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(model->hasThumbnail(0) && picture(0) == first, 10000);
}

// In each row the messages list has one entry per question asked, so its length also checks how
// often the dialog came up. The first entry is empty because nothing has gone wrong yet. After
// "guess" two tries are left, after a second wrong answer one, and after the third there is no
// further question.
void tst_FolioCommands::asksForThePasswordOfAnEncryptedFile_data()
{
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QStringList>("messages"); // what the dialog said each time it asked

    QTest::addRow("right at once") << QStringList{"secret"} << true << QStringList{""};
    QTest::addRow("the owner's") << QStringList{"owner"} << true << QStringList{""};
    QTest::addRow("wrong, then right") << QStringList{"guess", "secret"} << true
                                       << QStringList{"", "The password is wrong. 2 more tries."};
    QTest::addRow("cancel") << QStringList{""} << false << QStringList{""};
    QTest::addRow("wrong, then cancel") << QStringList{"guess", ""} << false
                                        << QStringList{"", "The password is wrong. 2 more tries."};
    QTest::addRow("three wrong") << QStringList{"a", "b", "c"} << false
                                 << QStringList{"", "The password is wrong. 2 more tries.",
                                                "The password is wrong. One more try."};
}

void tst_FolioCommands::asksForThePasswordOfAnEncryptedFile()
{
    QFETCH(QStringList, answers);
    QFETCH(bool, opened);
    QFETCH(QStringList, messages);
    // A document is open before the attempt, so that a refused or cancelled password can be shown
    // to leave it in place.
    const QString previous = numbered(2);
    QVERIFY(m_window->openFile(previous));
    const QString file = encrypted(3);
    QVERIFY(!file.isEmpty());

    m_window->setInteractive(true);
    bool result = false;
    QStringList boxes;
    QStringList asked;
    {
        // openFile() returns only after the last dialog has closed, and the answerer must live
        // through that whole call. Its records are copied out before it is destroyed at the end of
        // the block.
        PasswordAnswerer answerer(answers);
        result = m_window->openFile(file);
        asked = answerer.messages();
        boxes = answerer.boxes();
    }
    m_window->setInteractive(false);
    QCOMPARE(result, opened);
    QCOMPARE(asked, messages);
    QVERIFY(m_window->hasDocument());
    if (opened) {
        QCOMPARE(m_window->document()->filePath(), file);
        QCOMPARE(m_window->document()->pageCount(), 3);
        // The thumbnails are drawn with the password too.
        QTRY_VERIFY_WITH_TIMEOUT(m_window->thumbnailModel()->hasThumbnail(0), 10000);
        QVERIFY(boxes.isEmpty());
        // The password is not among the recent files, nor in the settings.
        QFile settings(QDir(foliotest::settingsDirectory()).filePath(QStringLiteral("folio.ini")));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        const QByteArray stored = settings.readAll();
        // The recent files hold this file's name, which contains "secret" itself, so a search for
        // the bare word would match it. With a line break after it, the search finds a stored
        // value that ends in the password. The owner password is in no file name and can be
        // searched for as it is.
        QVERIFY(!stored.contains("secret\n") && !stored.contains("owner"));
        return;
    }
    // Not opened: the document before it is still open, as it was.
    QCOMPARE(m_window->document()->filePath(), previous);
    QCOMPARE(m_window->thumbnailModel()->rowCount(), 2);
    // Only the row with three wrong answers uses up all the tries. It ends in a message box and
    // the WrongPassword failure, while cancelling shows no box and leaves the error text that a
    // password is needed.
    if (answers.size() == 3) {
        QCOMPARE(boxes, QStringList{QStringLiteral("cannot open %1: the password is wrong")
                                        .arg(QFileInfo(file).fileName())});
        QCOMPARE(m_window->lastOpenFailure(), KPdfHostDocument::OpenFailure::WrongPassword);
    } else {
        QVERIFY(boxes.isEmpty());
        QVERIFY2(m_window->lastError().contains(QLatin1String("needs a password")),
                 qPrintable(m_window->lastError()));
    }
}

void tst_FolioCommands::damagedFileShowsANoticeAboveThePage()
{
    const QString whole = numbered(3);
    const QString cut = m_dir.filePath(QStringLiteral("cut-short.pdf"));
    {
        QFile in(whole);
        QFile out(cut);
        QVERIFY(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
        // Keeps just the first 700 bytes. A PDF has its cross-reference table and trailer at the
        // end, so the copy lacks them and can only be opened by repair.
        out.write(in.read(700));
    }
    QFrame* bar = m_window->noticeBar();
    QVERIFY(m_window->openFile(whole));
    QVERIFY(!bar->isVisible());

    QVERIFY(m_window->openFile(cut));
    QVERIFY(m_window->document()->wasRepaired());
    QVERIFY(bar->isVisible());
    const QString text = KUiDriver::text(bar, QStringLiteral("FolioNoticeText"));
    // The whole sentence is matched from start to end, in its singular and plural form, and the
    // number is captured so that it can be compared with the page count of the repaired document.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^This file was damaged and has been repaired; check the "
                                          "pages before saving over it \\((\\d+) pages? "
                                          "recovered\\)$"))
            .match(text);
    QVERIFY2(m.hasMatch(), qPrintable(text));
    QCOMPARE(m.captured(1).toInt(), m_window->document()->pageCount());
    QCOMPARE(m_window->noticeText(), text);
    // Above the page view.
    QVERIFY(bar->mapTo(m_window.get(), QPoint(0, 0)).y() <
            m_window->pageView()->mapTo(m_window.get(), QPoint(0, 0)).y());

    KUiDriver driver;
    // Closing the notice clears its text as well as hiding the bar. The document itself stays
    // open.
    QVERIFY(driver.click(bar, QStringLiteral("FolioNoticeClose")));
    QVERIFY(!bar->isVisible());
    QVERIFY(m_window->noticeText().isEmpty());

    // A sound file after a damaged one shows no notice.
    QVERIFY(m_window->openFile(cut));
    QVERIFY(bar->isVisible());
    QVERIFY(m_window->openFile(whole));
    QVERIFY(!bar->isVisible());
}

// While the reversal is held on its worker, the window refuses what would take the document
// away from it; once it has finished, everything works again.
void tst_FolioCommands::busyWindowRefusesOpenCloseDropAndQuit_data()
{
    QTest::addColumn<bool>("merge");
    QTest::addColumn<QStringList>("pages"); // after the command
    QTest::addRow("reverse") << false << titles({5, 4, 3, 2, 1});
    // The two-page file is added twice and the panel's position is left at its default, the end,
    // so the five own pages are followed by 1, 2, 1, 2.
    QTest::addRow("merge") << true << titles({1, 2, 3, 4, 5, 1, 2, 1, 2});
}

void tst_FolioCommands::busyWindowRefusesOpenCloseDropAndQuit()
{
    QFETCH(bool, merge);
    QFETCH(QStringList, pages);
    const QString file = numbered(5);
    const QString other = numbered(2);
    QVERIFY(m_window->openFile(file));
    KPdfHostDocument* document = m_window->document();
    KMergePanelDock* panel = m_window->mergePanel();
    // The panel is opened and filled before the hook is set, so that only the merge itself can be
    // held by the gate.
    if (merge) {
        m_window->pageAction(KActionMergePages)->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible(), 5000);
        QCOMPARE(panel->addFiles({other, other}), 2);
    }
    OperationGate gate;
    // The hook gets the number of finished units and a second value that is not used here. It
    // refers to the gate on this function's stack, so it is taken off again once the operation is
    // over.
    document->setOperationUnitHookForTesting([&gate](int done, int) { gate.hold(done); });

    // What the probe saw, checked after the operation. Each starting value is the one that would
    // fail the test, so a probe that did not run cannot pass as a refusal.
    struct Seen
    {
        bool checked = false;
        bool busy = false;
        bool opened = true;
        QString openError;
        bool closed = true;
        bool dropAccepted = true;
        bool quit = true;
        KPdfHostDocument* documentAfter = nullptr;
    } seen;
    QTimer probe;
    // Runs on the window's thread while the worker is stopped. Results are stored and not checked
    // here, because a failing QVERIFY would return only from this lambda and skip the release,
    // leaving the worker to wait out its limit.
    connect(&probe, &QTimer::timeout, this, [&] {
        if (seen.checked || !gate.isHeld())
            return;
        // Marked before the attempts, since some of them can run the event loop and let the timer
        // fire again in the middle.
        seen.checked = true;
        seen.busy = m_window->isBusy();
        seen.opened = m_window->openFile(other);
        seen.openError = m_window->lastError();
        seen.closed = m_window->requestCloseDocument();
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(other)});
        // The event starts as not accepted, so it is accepted afterwards only if the window took
        // the drop. It is sent straight to the window, without a real drag.
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        drop.setAccepted(false);
        QCoreApplication::sendEvent(m_window.get(), &drop);
        seen.dropAccepted = drop.isAccepted();
        m_window->closeAction()->trigger();
        // The close action returns no result, so its effect is read from the document. Either way
        // of closing that succeeded makes the value true.
        seen.closed = seen.closed || !m_window->hasDocument();
        m_window->quitAction()->trigger();
        seen.quit = !m_window->isVisible();
        // Lets anything the attempts may have posted take effect before the document is looked at,
        // so that a close delayed through the event loop would be noticed.
        QCoreApplication::processEvents();
        seen.documentAfter = m_window->document();
        gate.release();
    });
    probe.start(10);
    if (merge) {
        QSignalSpy finished(panel, &KMergePanelDock::mergeFinished);
        QVERIFY(panel->merge());
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.first().at(0).toBool(), true);
    } else {
        QVERIFY(reverseWith(m_window->pageAction(KActionReversePages)));
    }
    gate.release();
    probe.stop();
    // An empty function takes the hook off, so the save and the open below are not sent to the
    // gate, which ends with this function.
    document->setOperationUnitHookForTesting({});

    QVERIFY(seen.checked);
    QVERIFY(seen.busy);
    QVERIFY(!seen.opened);
    QVERIFY2(seen.openError.contains(QLatin1String("page command is running")),
             qPrintable(seen.openError));
    QVERIFY(!seen.closed);
    QVERIFY(!seen.dropAccepted);
    QVERIFY(!seen.quit);
    // The same pointer shows that the document was neither replaced nor reopened while the command
    // ran.
    QCOMPARE(seen.documentAfter, document);
    QCOMPARE(m_window->document(), document);
    QVERIFY(m_window->isVisible());

    // The reversal finished, and the window works again.
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isBusy(), 10000);
    QVERIFY(m_window->saveAs(m_dir.filePath(QStringLiteral("after-busy.pdf"))));
    QCOMPARE(pageTitles(m_dir.filePath(QStringLiteral("after-busy.pdf"))), pages);
    QVERIFY(m_window->openFile(other));
    QCOMPARE(m_window->document()->pageCount(), 2);
}

// The module asks about unsaved editor content; "Save" commits it, the command stops, and
// started again it runs without the question.
void tst_FolioCommands::savingTheEditorContentCommitsIt()
{
    const QString file = numbered(4);
    QVERIFY(m_window->openFile(file));
    // Sets up the state of an editor with unsaved content without doing any real editing: one
    // piece of content, modified, with an active editor.
    KPdfEditingKnobs knobs;
    knobs.unsavedContent = 1;
    knobs.modified = true;
    knobs.hasActiveEditor = true;
    m_window->document()->setEditingKnobs(knobs);
    QAction* reverse = m_window->pageAction(KActionReversePages);
    {
        KModalDialogHelper ask(QStringLiteral("KxHostMessageDialog"), [](QWidget* dialog,
                                                                         KUiDriver& driver) {
            QCOMPARE(KUiDriver::text(dialog, QStringLiteral("btnYesOK")), QStringLiteral("Save"));
            driver.click(dialog, QStringLiteral("btnYesOK"));
        });
        reverse->trigger();
        QVERIFY(ask.done());
    }
    // The commit must have happened once and must have reset the knobs, as the next run relies on
    // it to get past the question.
    QCOMPARE(m_window->editState()->commitCount(), 1);
    QVERIFY2(
        m_window->statusBar()->currentMessage().contains(QLatin1String("start the command again")),
        qPrintable(m_window->statusBar()->currentMessage()));
    const KPdfEditingKnobs after = m_window->document()->editingKnobs();
    QCOMPARE(after.unsavedContent, 0);
    QVERIFY(!after.modified);
    // Saving stopped the command: the pages are as they were.
    QVERIFY(!m_window->document()->isModified());

    {
        // Watches for a dialog that should not come, for at most 1000 ms, and is told that staying
        // away is no failure. If the question did appear, it would be closed and done() would turn
        // true, which the check below rejects. The helper inside reverseWith() waits for a
        // different dialog, so the two do not interfere.
        KModalDialogHelper noQuestion(
            QStringLiteral("KxHostMessageDialog"),
            [](QWidget* dialog, KUiDriver& driver) {
                driver.click(dialog, QStringLiteral("btnClose"));
            },
            1000);
        noQuestion.setExpectAction(false);
        QVERIFY(reverseWith(reverse));
        QVERIFY(!noQuestion.done());
    }
    QVERIFY(m_window->save());
    QCOMPARE(pageTitles(file), titles({4, 3, 2, 1}));
}

void tst_FolioCommands::readOnlyTargetIsReplacedOnlyWhenConfirmed_data()
{
    QTest::addColumn<bool>("saveAs");
    QTest::addColumn<bool>("replace");
    QTest::addRow("save, replace") << false << true;
    QTest::addRow("save, cancel") << false << false;
    QTest::addRow("save as, replace") << true << true;
    QTest::addRow("save as, cancel") << true << false;
}

void tst_FolioCommands::readOnlyTargetIsReplacedOnlyWhenConfirmed()
{
    QFETCH(bool, saveAs);
    QFETCH(bool, replace);
    const auto makeReadOnly = [](const QString& path) {
        return QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    };
    {
        // The document's saves tell a read-only target apart only where the host's file layer
        // does; without that there is nothing to confirm.
        const QString probe = numbered(1);
        // A throwaway one-page file is saved over itself after its write permission is removed,
        // and the reported failure shows whether this build makes the distinction. If not, the
        // test is skipped, not failed.
        QVERIFY(makeReadOnly(probe));
        QString error;
        KPdfHostDocument::SaveFailure failure = KPdfHostDocument::SaveFailure::None;
        KComPtr<KPdfHostDocument> document = KPdfHostDocument::open(probe, &error);
        QVERIFY(document);
        document->saveAs(probe, true, KPdfHostDocument::SaveOptions(), &error, &failure);
        if (failure != KPdfHostDocument::SaveFailure::ReadOnlyTarget)
            QSKIP("saving does not refuse read-only targets in this build");
    }

    const QString file = numbered(3);
    QVERIFY(m_window->openFile(file));
    QVERIFY(reverseWith(m_window->pageAction(KActionReversePages)));
    // A plain save targets the opened file, while save-as targets another file of two pages. Its
    // titles are read beforehand, so the cancel rows can check that the content is unchanged.
    const QString target = saveAs ? numbered(2) : file;
    const QStringList before = pageTitles(target);
    // Done after the file has been opened and changed, so only the save meets the read-only
    // target.
    QVERIFY(makeReadOnly(target));

    m_window->setInteractive(true);
    bool saved = false;
    {
        KModalDialogHelper prompt(
            QStringLiteral("FolioReadOnlyPrompt"), [replace](QWidget* dialog, KUiDriver& driver) {
                driver.click(dialog, replace ? QStringLiteral("FolioReadOnlyReplace")
                                             : QStringLiteral("FolioReadOnlyCancel"));
            });
        saved = saveAs ? m_window->saveAs(target) : m_window->save();
        QVERIFY(prompt.done());
    }
    m_window->setInteractive(false);
    // The save's result, the file's content and the modified mark must agree: replacing gives
    // true, the new order and an unmodified document; cancelling gives false, the old content and
    // changes still waiting to be saved.
    QCOMPARE(saved, replace);
    QCOMPARE(pageTitles(target), replace ? titles({3, 2, 1}) : before);
    QCOMPARE(m_window->document()->isModified(), !replace);
    if (!replace)
        QVERIFY2(m_window->lastError().contains(QLatin1String("read-only")),
                 qPrintable(m_window->lastError()));
}

void tst_FolioCommands::savingKeepsTheWindowResponsiveAndRefusesCommands_data()
{
    QTest::addColumn<QString>("work");
    QTest::addRow("save as") << "save as";
    QTest::addRow("save") << "save";
    // Undo runs on a worker the same way (a step may wait for the thumbnails' state).
    QTest::addRow("undo") << "undo";
}

// The save (or undo) is held on its worker until the window has shown it goes on: a timer ticks,
// the progress dialog shows, and everything that would change or take the document is refused.
void tst_FolioCommands::savingKeepsTheWindowResponsiveAndRefusesCommands()
{
    QFETCH(QString, work);
    const bool saveAs = work == QLatin1String("save as");
    const bool undo = work == QLatin1String("undo");
    const QString file = numbered(6);
    const QString other = numbered(2);
    // For undo the target is the opened file, which that work does not write. It is used there
    // only to check that the file on disk stays as it was.
    const QString target = saveAs ? m_dir.filePath(QStringLiteral("held-save.pdf")) : file;
    QVERIFY(m_window->openFile(file));
    QVERIFY(reverseWith(m_window->pageAction(KActionReversePages)));
    KPdfHostDocument* document = m_window->document();
    OperationGate gate;
    // This hook passes no unit number, so 1 is given to make the first call wait. Since a released
    // gate stays open, the later save and undo in this test go through without stopping, although
    // the hook is still set.
    document->setHoldHookForTesting([&gate] { gate.hold(1); });
    // Declared after the gate and so run before the gate is destroyed, also when a check fails
    // early. The worker is let go first and the hook is taken off second.
    const auto unhook = qScopeGuard([&] {
        gate.release();
        document->setHoldHookForTesting({});
    });

    // Counts how often the window's thread handles a 1 ms timer. If the save blocked that thread,
    // the count would stand still and the probe could not run either.
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
    ticker.start(1);
    struct Seen
    {
        bool checked = false;
        // The tick count when the probe first found the worker held; -1 means not yet. Later ticks
        // are measured from it.
        int ticksWhenHeld = -1;
        bool busy = false;
        bool commandRefused = false;
        QString commandError;
        bool secondSaveRefused = false;
        bool undoRefused = false;
        bool openRefused = false;
        bool closeRefused = false;
        bool dropRefused = false;
        bool quitRefused = false;
        bool saveActionsOff = false;
        bool cancelOff = false;
        QStringList titlesMeanwhile;
    } seen;
    QTimer probe;
    connect(&probe, &QTimer::timeout, this, [&] {
        if (seen.checked || !gate.isHeld())
            return;
        if (seen.ticksWhenHeld < 0)
            seen.ticksWhenHeld = ticks;
        // The dialog shows once the save has taken a while, over a window that still runs.
        QWidget* progress = KUiDriver::findTopLevel(QStringLiteral("KxHostProgressDialog"));
        // The probe returns and tries again until 20 more ticks have passed and the progress
        // dialog is visible. If the hold began at tick 7, the checks start at tick 27 or later.
        // Doing them sooner would not show that the window kept running.
        if (ticks < seen.ticksWhenHeld + 20 || !progress || !progress->isVisible())
            return;
        seen.checked = true;
        seen.busy = m_window->isBusy();
        QWidget* cancel = KUiDriver::findChild(progress, QStringLiteral("btnCancel"));
        seen.cancelOff = cancel && !cancel->isEnabled();
        seen.saveActionsOff = !m_window->saveAsAction()->isEnabled() &&
                              !m_window->pageAction(KActionReversePages)->isEnabled() &&
                              !m_window->mergePanel()->isEnabled();
        // The command is called directly because its action is disabled during the save and
        // triggering a disabled action does nothing. This tests the refusal behind the button as
        // well.
        seen.commandRefused = !m_window->triggerCommand(
            KActionReversePages, m_window->toolbarEntrance(KActionReversePages));
        seen.commandError = m_window->lastError();
        // Uses a path of its own, so that a save let through by mistake would leave a file; its
        // absence is checked after the work has ended.
        seen.secondSaveRefused = !m_window->saveAs(m_dir.filePath(QStringLiteral("second.pdf")));
        seen.undoRefused = !m_window->undo();
        seen.openRefused = !m_window->openFile(other);
        seen.closeRefused = !m_window->requestCloseDocument();
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(other)});
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        drop.setAccepted(false);
        QCoreApplication::sendEvent(m_window.get(), &drop);
        seen.dropRefused = !drop.isAccepted();
        m_window->quitAction()->trigger();
        seen.quitRefused = m_window->isVisible() && m_window->document() == document;
        // The target is untouched until the save has written and checked its file.
        seen.titlesMeanwhile = pageTitles(target);
        gate.release();
    });
    probe.start(5);
    QSignalSpy started(m_window.get(), &KFolioMainWindow::saveStarted);
    QSignalSpy refreshed(m_window.get(), &KFolioMainWindow::pagesRefreshed);
    // All three calls return only when the work is done, and they handle events meanwhile. That is
    // what lets the probe run in the middle of the call and open the gate.
    const bool done = undo     ? m_window->undo()
                      : saveAs ? m_window->saveAs(target)
                               : m_window->save();
    probe.stop();
    ticker.stop();

    QVERIFY2(done, qPrintable(m_window->lastError()));
    // Undo is held in the same way but is not a save, so saveStarted must not be emitted for it.
    QCOMPARE(started.count(), undo ? 0 : 1);
    QVERIFY(seen.checked);
    QVERIFY(seen.busy);
    QVERIFY(seen.cancelOff);
    QVERIFY(seen.saveActionsOff);
    QVERIFY(seen.commandRefused);
    if (!undo)
        QVERIFY2(seen.commandError.contains(QLatin1String("being saved")),
                 qPrintable(seen.commandError));
    QVERIFY(seen.secondSaveRefused);
    QVERIFY(seen.undoRefused);
    QVERIFY(seen.openRefused);
    QVERIFY(seen.closeRefused);
    QVERIFY(seen.dropRefused);
    QVERIFY(seen.quitRefused);
    // With save-as the target does not exist during the hold, so reading it gives no titles. In
    // the other two cases it still holds the order from before the reversal.
    QCOMPARE(seen.titlesMeanwhile, saveAs ? QStringList() : titles({1, 2, 3, 4, 5, 6}));
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("second.pdf"))));

    // Saved, by content, and the window works again.
    QVERIFY(!m_window->isBusy());
    QVERIFY(!KUiDriver::findTopLevel(QStringLiteral("KxHostProgressDialog")) ||
            !KUiDriver::findTopLevel(QStringLiteral("KxHostProgressDialog"))->isVisible());
    QCOMPARE(m_window->document(), document);
    QVERIFY(m_window->saveAsAction()->isEnabled());
    if (undo) {
        // The thumbnails follow once the step has returned, never inside it.
        QCOMPARE(refreshed.count(), 0);
        // The signal arrives through the event loop after undo() has returned, which is why the
        // count just before is 0 and waiting works here.
        QVERIFY(refreshed.wait(10000));
        // Undone: the pages as they were, saved to check them.
        QVERIFY(!document->isModified());
        const QString undone = m_dir.filePath(QStringLiteral("undone.pdf"));
        QVERIFY(m_window->saveAs(undone));
        QCOMPARE(pageTitles(undone), titles({1, 2, 3, 4, 5, 6}));
        return;
    }
    QCOMPARE(document->filePath(), target);
    QVERIFY(!document->isModified());
    QProcess check;
    check.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), target});
    QVERIFY(check.waitForFinished(30000));
    QCOMPARE(check.exitCode(), 0);
    QCOMPARE(pageTitles(target), titles({6, 5, 4, 3, 2, 1}));
    // The history outlives the save, so the reversal can still be undone after it has been
    // written.
    QVERIFY(m_window->undo());
}

// The moc file is included after this because the test class, with its Q_OBJECT, is defined in a
// source file and not in a header; its generated code has to be compiled where the class is known.
FOLIO_TEST_MAIN(tst_FolioCommands)
#include "tst_foliocommands.moc"
