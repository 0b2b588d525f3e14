// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kfoliomainwindow.h"

#include "foliotest.h"
#include "kcoreapplication.h"
#include "kmergepaneldock.h"
#include "kmergepanelmodel.h"
#include "kmodaldialoghelper.h"
#include "kmoduleloader.h"
#include "kpageactions.h"
#include "kpageview.h"
#include "kpdffixtures.h"
#include "kpdfhostdocument.h"
#include "ksettings.h"
#include "kxhostprogressdialog.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QUrl>

// What a new user meets in the window, with the real module: drops, the keys after a
// command's dialog, the words of the merge panel and the messages of odd files.
class tst_FolioEditor : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls initTestCase() once, and init() and cleanup() around each test function. For a
    // function with a _data() partner that means around each row, so no row sees the document,
    // focus or panel state of the one before.
    void initTestCase();
    void init();
    void cleanup();

    void droppingOnAModifiedDocumentAsks_data();
    void droppingOnAModifiedDocumentAsks();
    void droppingOnTheMergeListAddsTheFile();
    void keysWorkRightAfterTheReverseQuestion();
    void saveAsHasItsKeysWithoutADesktop();
    void folioRunLeavesOpenRecentAlone();
    void mergePanelSpeaksTheUsersWords_data();
    void mergePanelSpeaksTheUsersWords();
    void undoClearsTheMergedMessage();
    void diagnosticsLogHasACloseButton();
    void emptyFileIsNamedEmpty();
    void fileWithoutPagesSaysSo();
    void forbiddenAssemblyIsExplained();
    void mergedFilesKeepTheirBookmarks();
    void progressDoesNotRepeatItsTitle_data();
    void progressDoesNotRepeatItsTitle();

private:
    // noAssembly(), withBookmark() and pageText() report failure with an empty string rather than
    // an assertion, because QVERIFY returns from a function without a value. Callers have to check
    // the result themselves.
    QString numbered(int pages);
    QString noAssembly(int pages);
    QString withBookmark();
    bool reverseAll();
    void dropOn(QWidget* target, const QString& path);
    static QString pageText(const QString& file);

    // One directory serves the whole run, so file names must not clash: numbered() adds a serial,
    // and the fixed names such as empty.pdf are each used by a single test.
    QTemporaryDir m_dir;
    std::unique_ptr<KFolioMainWindow> m_window;
};

void tst_FolioEditor::initTestCase()
{
    // Out of AddressSanitizer's way (its shadow memory looks like a full machine).
    KSettings settings;
    // This has to be stored before init() loads the module for the first test. The value written
    // below is 2^62, which still fits a signed 64-bit integer.
    settings.beginGroup(KCoreApplication::productVersion());
    settings.setValue(QStringLiteral("pdf/Application Settings/pdfmemorythreshold"),
                      QStringLiteral("4611686018427387904"));
    // A failure here stops the whole run, since QtTest skips the test functions when
    // initTestCase() fails.
    QVERIFY(m_dir.isValid());
}

void tst_FolioEditor::init()
{
    m_window = std::make_unique<KFolioMainWindow>();
    // Tests start with interaction off. droppingOnAModifiedDocumentAsks() switches it on just
    // around the drop that has to raise the save prompt.
    m_window->setInteractive(false);
    QVERIFY2(m_window->loadModule(foliotest::binDirectory() + QStringLiteral("/libfolioshift.so")),
             qPrintable(m_window->moduleLoader()->errorString()));
    m_window->show();
    // The focus and keyboard tests need a window that is really on screen, so no test starts
    // before it is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void tst_FolioEditor::cleanup()
{
    // A failed check leaves its test early and can leave a dialog open. Dialogs are closed while
    // the window still exists, and only then is the window destroyed.
    KUiDriver::closeModals();
    m_window.reset();
}

QString tst_FolioEditor::numbered(int pages)
{
    // The serial keeps counting over the whole run. As the first two calls, numbered(3) and
    // numbered(2) would give doc3-1.pdf and doc2-2.pdf, and two calls with the same page count
    // still get different files.
    static int serial = 0;
    const QString path = m_dir.filePath(QStringLiteral("doc%1-%2.pdf").arg(pages).arg(++serial));
    KPdfFixtures::writeNumberedPdf(path, pages, QSizeF(595, 842));
    return path;
}

// Opens without a password, but forbids inserting, deleting and rotating pages.
QString tst_FolioEditor::noAssembly(int pages)
{
    const QString plain = numbered(pages);
    // Dropping four characters removes ".pdf", so doc3-7.pdf becomes doc3-7-locked.pdf beside the
    // plain file.
    const QString path = plain.left(plain.size() - 4) + QStringLiteral("-locked.pdf");
    QProcess qpdf;
    // The "--" closes the list of encryption options; the two arguments after it are the input and
    // the output file.
    qpdf.start(QStringLiteral("qpdf"),
               {QStringLiteral("--encrypt"), QString(), QStringLiteral("owner"),
                QStringLiteral("256"), QStringLiteral("--assemble=n"), QStringLiteral("--"), plain,
                path});
    // waitForFinished() is false both when qpdf cannot be started and when it takes longer than 30
    // seconds. Any nonzero exit code counts as failure too.
    if (!qpdf.waitForFinished(30000) || qpdf.exitCode() != 0)
        return QString();
    return path;
}

QString tst_FolioEditor::pageText(const QString& file)
{
    QProcess p;
    // The "-" sends the text to standard output. simplified() then turns line ends and the form
    // feeds between pages into single spaces, so a whole document compares as one line, such as
    // "Page 1 Chapter page Page 2".
    p.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    if (!p.waitForFinished(30000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

// Reverses every page, confirming the module's question.
bool tst_FolioEditor::reverseAll()
{
    // A selection left by the test could narrow the command, so it is cleared first.
    m_window->selectPages({});
    // The spy must exist before the trigger, because the refresh may come while trigger() is still
    // running. wait() notices only later signals, which is why the return line looks at count()
    // first.
    QSignalSpy refreshed(m_window.get(), &KFolioMainWindow::pagesRefreshed);
    // The helper is set up before the trigger as well: a modal question keeps trigger() from
    // returning until something clicks its button.
    KModalDialogHelper confirm(QStringLiteral("KLiteContentDlg"),
                               [](QWidget* dialog, KUiDriver& driver) {
                                   driver.click(dialog, QStringLiteral("liteButton0"));
                               });
    m_window->pageAction(KActionReversePages)->trigger();
    return confirm.done() && (refreshed.count() > 0 || refreshed.wait(10000));
}

// A drop as the platform delivers it: to the widget under the pointer, passed on to its
// parents while nobody takes it.
void tst_FolioEditor::dropOn(QWidget* target, const QString& path)
{
    // The mime data can live on the stack because sendEvent() delivers synchronously; both events
    // are finished before it goes out of scope.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    const QPoint pos = target->rect().center();
    QDragEnterEvent enter(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // The enter event has to come first. QApplication offers it to the target and then to its
    // parents, remembers the widget that accepts it, and hands the drop to that widget. Without an
    // accepted enter the drop reaches nobody.
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

void tst_FolioEditor::droppingOnAModifiedDocumentAsks_data()
{
    // "button" is the object name clicked in the prompt, "replaced" the expected outcome, and
    // "onThePage" selects the page view instead of the window as the drop target.
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<bool>("onThePage");
    QTest::addRow("cancel keeps the changes") << "FolioSavePromptCancel" << false << false;
    QTest::addRow("don't save opens the dropped file") << "FolioSavePromptDiscard" << true << false;
    QTest::addRow("dropped on the page, cancel") << "FolioSavePromptCancel" << false << true;
    QTest::addRow("dropped on the page, don't save") << "FolioSavePromptDiscard" << true << true;
}

void tst_FolioEditor::droppingOnAModifiedDocumentAsks()
{
    QFETCH(QString, button);
    QFETCH(bool, replaced);
    QFETCH(bool, onThePage);
    const QString first = numbered(3);
    const QString dropped = numbered(2);
    QVERIFY(m_window->openFile(first));
    // Reversing gives the document an unsaved change, the condition for the prompt. It is done
    // before interaction is switched on.
    QVERIFY(reverseAll());
    m_window->setInteractive(true);
    KModalDialogHelper prompt(
        QStringLiteral("FolioSavePrompt"),
        [button](QWidget* dialog, KUiDriver& driver) { driver.click(dialog, button); });
    // Created after the first file was opened, so a count of 1 can only come from the dropped one.
    QSignalSpy opened(m_window.get(), &KFolioMainWindow::documentOpened);
    dropOn(onThePage ? static_cast<QWidget*>(m_window->pageView()) : m_window.get(), dropped);
    QTRY_VERIFY_WITH_TIMEOUT(prompt.done(), 5000);
    // The dropped file may finish opening after the prompt has closed, so this case waits for the
    // signal. After a cancel there is no signal to wait for.
    if (replaced)
        QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, 5000);
    m_window->setInteractive(false);
    // The page counts differ on purpose: the three-page file stays, still modified, after a
    // cancel, while the two-page file replaces it, unmodified, after a discard.
    QCOMPARE(m_window->document()->filePath(), replaced ? dropped : first);
    QCOMPARE(m_window->document()->isModified(), !replaced);
    QCOMPARE(m_window->document()->pageCount(), replaced ? 2 : 3);
}

void tst_FolioEditor::droppingOnTheMergeListAddsTheFile()
{
    const QString file = numbered(3);
    const QString added = numbered(2);
    QVERIFY(m_window->openFile(file));
    KMergePanelDock* panel = m_window->mergePanel();
    m_window->pageAction(KActionMergePages)->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible(), 5000);
    auto* list = panel->findChild<QListWidget*>();
    QVERIFY(list);
    QSignalSpy filesAdded(panel, &KMergePanelDock::filesAdded);
    QSignalSpy opened(m_window.get(), &KFolioMainWindow::documentOpened);
    // In an item view the viewport, not the list itself, lies under the pointer, so a real drop
    // arrives there.
    dropOn(list->viewport(), added);
    // The file may be added during the drop or later; checking the count before waiting covers
    // both.
    QVERIFY(filesAdded.count() > 0 || filesAdded.wait(10000));
    QCOMPARE(panel->files(), QStringList{added});
    QCOMPARE(list->item(0)->text(), QFileInfo(added).fileName() + QStringLiteral(" (2 pages)"));
    // The document stays, and so does the panel (nothing was opened, even later).
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(opened.count(), 0);
    QCOMPARE(m_window->document()->filePath(), file);
    QVERIFY(panel->isVisible());
}

void tst_FolioEditor::keysWorkRightAfterTheReverseQuestion()
{
    QVERIFY(m_window->openFile(numbered(4)));
    // This widget holds the focus before the question opens, and the same one must have it again
    // once the question is closed.
    QWidget* focus = m_window->thumbnailList();
    focus->setFocus();
    QVERIFY(reverseAll());
    QVERIFY(m_window->document()->isModified());
    // No menu opened in between: the window has the keys again.
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), static_cast<QWidget*>(m_window.get()),
                              2000);
    QCOMPARE(QApplication::focusWidget(), focus);
    QSignalSpy refreshed(m_window.get(), &KFolioMainWindow::pagesRefreshed);
    // The key goes to the focused widget instead of triggering the undo action directly, so the
    // test fails if the shortcut cannot be reached from there. Reversing was the only change, so
    // one undo makes the document unmodified.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->document()->isModified(), 10000);
}

void tst_FolioEditor::saveAsHasItsKeysWithoutADesktop()
{
    const QKeySequence keys(Qt::CTRL | Qt::SHIFT | Qt::Key_S);
    // The action may have several shortcuts. This one must be among them, and the next check wants
    // it first, since shortcut() returns the first of the list.
    QVERIFY(m_window->saveAsAction()->shortcuts().contains(keys));
    QCOMPARE(m_window->saveAsAction()->shortcut().toString(QKeySequence::NativeText),
             keys.toString(QKeySequence::NativeText));
    QVERIFY(m_window->openFile(numbered(2)));
    // Window shortcuts fire only in the active window, so activation is requested and awaited
    // before the key is sent.
    m_window->activateWindow();
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), static_cast<QWidget*>(m_window.get()),
                              2000);
    QSignalSpy triggered(m_window->saveAsAction(), &QAction::triggered);
    QTest::keyClick(m_window.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    // keyClick() delivers the key synchronously, so no wait is needed. A count of 0 would also
    // result from an ambiguous shortcut, which Qt does not trigger.
    QCOMPARE(triggered.count(), 1);
}

void tst_FolioEditor::folioRunLeavesOpenRecentAlone()
{
    // The child process gets a settings directory of its own, so the list read at the end holds
    // nothing from this process or from the user's settings.
    QTemporaryDir store;
    QVERIFY(store.isValid());
    const QString input = numbered(3);
    const QString output = m_dir.filePath(QStringLiteral("run-out.pdf"));
    QProcess folio;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FOLIO_SETTINGS_DIR"), store.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    folio.setProcessEnvironment(env);
    folio.start(
        foliotest::binDirectory() + QStringLiteral("/folio"),
        {QStringLiteral("run"), QStringLiteral("reverse"), input, QStringLiteral("-o"), output});
    QVERIFY(folio.waitForFinished(60000));
    QCOMPARE(folio.exitCode(), 0);
    // Reversing three pages puts page 3 first; "Page 3" is six characters long.
    QCOMPARE(pageText(output).left(6), QStringLiteral("Page 3"));
    // The store keeps its usual file name and only the directory differs, so the name is taken
    // from storeFile() and joined to the temporary path.
    QSettings written(store.path() + QStringLiteral("/") +
                          QFileInfo(KSettings::storeFile()).fileName(),
                      QSettings::IniFormat);
    QVERIFY(written.value(QStringLiteral("folio/recentFiles")).toStringList().isEmpty());
}

void tst_FolioEditor::mergePanelSpeaksTheUsersWords_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("count");
    // One page checks the singular and seventeen the plural; the test also rejects the catch-all
    // form "(s)".
    QTest::addRow("one page") << 1 << "(1 page)";
    QTest::addRow("seventeen pages") << 17 << "(17 pages)";
}

void tst_FolioEditor::mergePanelSpeaksTheUsersWords()
{
    QFETCH(int, pages);
    QFETCH(QString, count);
    QVERIFY(m_window->openFile(numbered(2)));
    KMergePanelDock* panel = m_window->mergePanel();
    m_window->pageAction(KActionMergePages)->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible(), 5000);
    const QString source = panel->sourceText();
    // An underscore would mean that an internal identifier reached the text shown to the user.
    QVERIFY2(!source.contains(QLatin1Char('_')), qPrintable(source));
    QVERIFY2(source.contains(QLatin1String("toolbar")), qPrintable(source));
    // addFiles() returns how many files were added, so 1 means the file was accepted and item 0
    // exists for the checks below.
    QCOMPARE(panel->addFiles({numbered(pages)}), 1);
    auto* list = panel->findChild<QListWidget*>();
    QVERIFY(list->item(0)->text().endsWith(count));
    QVERIFY(!list->item(0)->text().contains(QLatin1String("(s)")));
}

void tst_FolioEditor::undoClearsTheMergedMessage()
{
    QVERIFY(m_window->openFile(numbered(2)));
    KMergePanelDock* panel = m_window->mergePanel();
    m_window->pageAction(KActionMergePages)->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible(), 5000);
    QCOMPARE(panel->addFiles({numbered(1)}), 1);
    QSignalSpy finished(panel, &KMergePanelDock::mergeFinished);
    // merge() only reports that the work has started; the outcome is the first argument of
    // mergeFinished. wait() sees only signals sent after it is called, so this relies on the merge
    // finishing after merge() has returned.
    QVERIFY(panel->merge());
    QVERIFY(finished.wait(20000));
    QVERIFY(finished.first().at(0).toBool());
    QCOMPARE(panel->statusText(), QStringLiteral("Merged."));
    QVERIFY(m_window->undo());
    // Two pages plus one merged page made three; the undo goes back to two, and the panel must not
    // go on claiming a merge that no longer exists.
    QCOMPARE(m_window->document()->pageCount(), 2);
    QCOMPARE(panel->statusText(), QString());
}

void tst_FolioEditor::diagnosticsLogHasACloseButton()
{
    std::unique_ptr<QDialog> dialog(m_window->createDiagnosticsLogDialog());
    dialog->show();
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    QVERIFY(buttons);
    QPushButton* close = buttons->button(QDialogButtonBox::Close);
    QVERIFY(close && close->isVisible());
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    // QDialogButtonBox gives its Close button the reject role, so closing ends in Rejected, not
    // Accepted.
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
}

void tst_FolioEditor::emptyFileIsNamedEmpty()
{
    const QString empty = m_dir.filePath(QStringLiteral("empty.pdf"));
    QFile file(empty);
    // Opening for writing and closing at once creates a file of zero bytes.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(m_window->openFile(numbered(2)));
    // A document is opened first to show that a failed open leaves it in place: it still has its
    // two pages afterwards.
    QVERIFY(!m_window->openFile(empty));
    QCOMPARE(m_window->lastError(),
             QStringLiteral("cannot open empty.pdf: the file is empty, not a PDF file"));
    QCOMPARE(m_window->document()->pageCount(), 2);
}

void tst_FolioEditor::fileWithoutPagesSaysSo()
{
    const QString none = m_dir.filePath(QStringLiteral("nopages.pdf"));
    // "--empty" makes qpdf start from a valid PDF without pages. Unlike a file of zero bytes it
    // can be opened, so the window reports it with a notice and not an error.
    QCOMPARE(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--empty"), none}), 0);
    QVERIFY(m_window->openFile(none));
    QCOMPARE(m_window->document()->pageCount(), 0);
    QVERIFY2(m_window->noticeText().contains(QLatin1String("has no pages")),
             qPrintable(m_window->noticeText()));
    // Reverse refuses at once, in the status bar; no question about "0 pages" opens.
    KModalDialogHelper question(
        QStringLiteral("KLiteContentDlg"),
        [](QWidget* dialog, KUiDriver& driver) {
            driver.click(dialog, QStringLiteral("liteButton0"));
        },
        500);
    // Here the dialog must stay away, so the helper is told not to expect its action, and done()
    // has to remain false.
    question.setExpectAction(false);
    QVERIFY(!m_window->triggerCommand(KActionReversePages,
                                      KFolioMainWindow::toolbarEntrance(KActionReversePages)));
    QVERIFY(!question.done());
    QCOMPARE(m_window->lastError(), QStringLiteral("nopages.pdf has no pages"));
    QCOMPARE(m_window->statusBar()->currentMessage(), m_window->lastError());
}

void tst_FolioEditor::forbiddenAssemblyIsExplained()
{
    const QString locked = noAssembly(3);
    QVERIFY(!locked.isEmpty());
    QVERIFY(m_window->openFile(locked));
    const QString why =
        QFileInfo(locked).fileName() + QStringLiteral(" does not allow changing its pages");

    // Reverse: the module refuses; the window says why.
    KModalDialogHelper any(
        QString(), [](QWidget*, KUiDriver&) { KUiDriver::closeModals(); }, 2000);
    // No dialog is required at this point. What counts is checked after the command: the document
    // is unmodified and the status bar gives the reason.
    any.setExpectAction(false);
    m_window->triggerCommand(KActionReversePages,
                             KFolioMainWindow::toolbarEntrance(KActionReversePages));
    QVERIFY(!m_window->document()->isModified());
    QCOMPARE(m_window->statusBar()->currentMessage(), why);

    // Merge refuses it too, and the document stays as it was.
    KMergePanelDock* panel = m_window->mergePanel();
    QVERIFY(panel->addFiles({numbered(1)}) == 1);
    // The refusal comes back from merge() itself, so there is no mergeFinished to wait for. The
    // panel shows the same sentence as the status bar, with a full stop added.
    QVERIFY(!panel->merge());
    QCOMPARE(panel->statusText(), why + QLatin1Char('.'));
    QCOMPARE(m_window->document()->pageCount(), 3);
    QVERIFY(!m_window->document()->isModified());
}

// One page with the text "Chapter page" and one bookmark, "Chapter one", pointing at it.
QString tst_FolioEditor::withBookmark()
{
    const QByteArray stream = "BT /F1 24 Tf 72 700 Td (Chapter page) Tj ET";
    // Position in this list decides the object number: entry 0 becomes object 1, the catalog, and
    // entry 6 becomes object 7, the font. The "n 0 R" references depend on that order, so a new
    // object belongs at the end.
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R /Outlines 5 0 R /PageMode /UseOutlines >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
        "/Resources << /Font << /F1 7 0 R >> >> >>",
        "<< /Length " + QByteArray::number(stream.size()) + " >>\nstream\n" + stream +
            "\nendstream",
        "<< /Type /Outlines /First 6 0 R /Last 6 0 R /Count 1 >>",
        "<< /Title (Chapter one) /Parent 5 0 R /Dest [3 0 R /Fit] >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    QByteArray pdf = "%PDF-1.7\n";
    QList<int> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        // The offset is taken before the object is appended, so it points at its first byte. The
        // header line is 9 bytes long, which puts object 1 at offset 9.
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    // startxref needs the position of the word "xref", so it is saved before the table is
    // appended.
    const int xref = pdf.size();
    // Seven objects make eight entries, as entry 0 is the head of the free list. Every entry must
    // be exactly 20 bytes, hence the ten-digit padding and the space before the line end: offset 9
    // becomes "0000000009 00000 n ".
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (int offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    const QString path = m_dir.filePath(QStringLiteral("bookmarked.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        return QString();
    return path;
}

void tst_FolioEditor::mergedFilesKeepTheirBookmarks()
{
    const QString added = withBookmark();
    QVERIFY(!added.isEmpty());
    QVERIFY(m_window->openFile(numbered(2)));
    KMergePanelDock* panel = m_window->mergePanel();
    m_window->pageAction(KActionMergePages)->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible(), 5000);
    QCOMPARE(panel->addFiles({added}), 1);
    // Position 1 inserts after the first page, so the added page becomes page 2 of three.
    panel->setPosition(1);
    QSignalSpy finished(panel, &KMergePanelDock::mergeFinished);
    QVERIFY(panel->merge());
    QVERIFY(finished.wait(20000));
    QVERIFY(finished.first().at(0).toBool());
    const QString out = m_dir.filePath(QStringLiteral("merged-bookmarks.pdf"));
    // The result is saved because qpdf and pdftotext check it from outside, as separate programs.
    QVERIFY(m_window->saveAs(out));

    QProcess check;
    check.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), out});
    QVERIFY(check.waitForFinished(30000));
    QCOMPARE(check.exitCode(), 0);
    QCOMPARE(pageText(out), QStringLiteral("Page 1 Chapter page Page 2"));
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"),
               {QStringLiteral("--json=2"), QStringLiteral("--json-key=outlines"), out});
    QVERIFY(qpdf.waitForFinished(30000));
    const QJsonArray outlines =
        QJsonDocument::fromJson(qpdf.readAllStandardOutput()).object().value("outlines").toArray();
    // The host document brings no bookmarks, so the single entry must come from the added file.
    // Unreadable JSON would give an empty array and fail here, before first() is called on it.
    QCOMPARE(outlines.size(), 1);
    const QJsonObject item = outlines.first().toObject();
    QCOMPARE(item.value("title").toString(), QStringLiteral("Chapter one"));
    // The bookmark follows its page: page 2 of the merged file.
    QCOMPARE(item.value("destpageposfrom1").toInt(), 2);
}

void tst_FolioEditor::progressDoesNotRepeatItsTitle_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("shown");
    QTest::addRow("the title again") << "Reverse pages" << false;
    QTest::addRow("words of its own") << "Reversing 3 pages..." << true;
}

void tst_FolioEditor::progressDoesNotRepeatItsTitle()
{
    QFETCH(QString, message);
    QFETCH(bool, shown);
    // The dialog is on the stack although it has the window as parent. That works because it is
    // destroyed at the end of the test, before cleanup() deletes the window.
    KxHostProgressDialog dialog(m_window.get(), nullptr);
    QCOMPARE(dialog.SetTitle(QStringLiteral("Reverse pages")), S_OK);
    QCOMPARE(dialog.SetMessage(message), S_OK);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Visibility is tested only after the dialog is exposed, since a child widget does not count
    // as visible while its window is hidden.
    QCOMPARE(KUiDriver::isVisible(&dialog, QStringLiteral("progressText")), shown);
    // The order of the two calls does not matter.
    KxHostProgressDialog later(m_window.get(), nullptr);
    later.SetMessage(message);
    later.SetTitle(QStringLiteral("Reverse pages"));
    later.show();
    QVERIFY(QTest::qWaitForWindowExposed(&later));
    QCOMPARE(KUiDriver::isVisible(&later, QStringLiteral("progressText")), shown);
}

// The moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file and
// not in a header.
FOLIO_TEST_MAIN(tst_FolioEditor)
#include "tst_folioeditor.moc"
