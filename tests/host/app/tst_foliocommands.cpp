#include "kfoliomainwindow.h"

#include "foliotest.h"
#include "kmergepaneldock.h"
#include "kmergepanelmodel.h"
#include "kmodaldialoghelper.h"
#include "kmoduleloader.h"
#include "kpdfdocumentnotifier.h"
#include "kpdffixtures.h"
#include "kpdfhostdocument.h"
#include "kpdfhostview.h"
#include "kthumbnaillistmodel.h"
#include "kthumbnailpanemodel.h"

#include <QAction>
#include <QListView>
#include <QMenu>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolBar>

// The window with the real module, as a user works with it offscreen: thumbnails clicked,
// commands from the toolbar and the thumbnail menu, the module's dialogs answered by their
// qtspyName, undo, save; the saved file's pages read back with pdftotext.
class tst_FolioCommands : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void reverseFromTheToolbarUndoAndSave();
    void reverseFromTheThumbnailMenuAndRedo();
    void mergeCommandTogglesThePanel();
    void mergePanelMergesFilesAsOneUndoStep();
    void mergePanelOrdersItsFiles();
    void closingAModifiedDocumentAsks_data();
    void closingAModifiedDocumentAsks();
    void savePromptOfTheMergeCommandCanCancel();
    void highlightsPagesWithTheirScores();
    void saveAsWritesAFullFileAndRemembersIt();
    void closingTheWindowLeavesNoCopyOfTheDocument();

private:
    QString numbered(int pages);
    QStringList pageTitles(const QString& file);
    bool reverseWith(QAction* action);
    void clickThumbnail(int page, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    static QStringList titles(std::initializer_list<int> numbers);

    QTemporaryDir m_dir;
    std::unique_ptr<KFolioMainWindow> m_window;
};

void tst_FolioCommands::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void tst_FolioCommands::init()
{
    m_window = std::make_unique<KFolioMainWindow>();
    m_window->setInteractive(false);
    QVERIFY2(m_window->loadModule(foliotest::binDirectory() + QStringLiteral("/libfolioshift.so")),
             qPrintable(m_window->moduleLoader()->errorString()));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void tst_FolioCommands::cleanup()
{
    KUiDriver::closeModals();
    m_window.reset();
}

// A fresh copy each time: the tests save over it.
QString tst_FolioCommands::numbered(int pages)
{
    static int serial = 0;
    const QString path = m_dir.filePath(QStringLiteral("doc%1-%2.pdf").arg(pages).arg(++serial));
    KPdfFixtures::writeNumberedPdf(path, pages, QSizeF(595, 842));
    return path;
}

QStringList tst_FolioCommands::titles(std::initializer_list<int> numbers)
{
    QStringList r;
    for (int n : numbers)
        r << QStringLiteral("Page %1").arg(n);
    return r;
}

QStringList tst_FolioCommands::pageTitles(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    if (!p.waitForFinished(30000))
        return {};
    QStringList result;
    for (const QString& page :
         QString::fromUtf8(p.readAllStandardOutput()).split(QChar('\f'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Page \\d+")).match(page);
        result << (m.hasMatch() ? m.captured(0) : QString());
    }
    return result;
}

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
    QSignalSpy refreshed(m_window.get(), &KFolioMainWindow::pagesRefreshed);
    KModalDialogHelper confirm(QStringLiteral("KLiteContentDlg"),
                               [](QWidget* dialog, KUiDriver& driver) {
                                   driver.click(dialog, QStringLiteral("liteButton0"));
                               });
    action->trigger();
    return confirm.done() && (refreshed.count() > 0 || refreshed.wait(10000));
}

void tst_FolioCommands::reverseFromTheToolbarUndoAndSave()
{
    const QString file = numbered(5);
    QVERIFY(m_window->openFile(file));
    clickThumbnail(1);
    clickThumbnail(3, Qt::ControlModifier);
    QCOMPARE(m_window->selectedPages(), (QVector<int>{1, 3}));

    QAction* reverse = m_window->pageAction(KFolioMainWindow::ReversePagesCommand);
    QVERIFY(m_window->pageToolBar()->actions().contains(reverse));
    QVERIFY(reverseWith(reverse));
    QVERIFY(m_window->document()->isModified());
    QVERIFY(m_window->windowTitle().startsWith(QLatin1Char('*')));
    QVERIFY(m_window->undoAction()->isEnabled());
    QCOMPARE(m_window->undoAction()->text(), QStringLiteral("&Undo Reverse pages"));
    QVERIFY(m_window->saveAction()->isEnabled());

    // Undo, then reverse again, then save: the file holds the reversed order.
    QSignalSpy refreshed(m_window.get(), &KFolioMainWindow::pagesRefreshed);
    m_window->undoAction()->trigger();
    QVERIFY(refreshed.wait(10000));
    QVERIFY(!m_window->document()->isModified());
    QVERIFY(m_window->redoAction()->isEnabled());
    QVERIFY(reverseWith(reverse));
    QCOMPARE(m_window->thumbnailModel()->rowCount(), 5);

    QSignalSpy saved(m_window.get(), &KFolioMainWindow::documentSaved);
    m_window->saveAction()->trigger();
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
    clickThumbnail(2, Qt::ShiftModifier);
    QCOMPARE(m_window->selectedPages(), (QVector<int>{0, 1, 2}));
    QAction* reverse = m_window->thumbnailAction(KFolioMainWindow::ReversePagesCommand);
    QVERIFY(m_window->thumbnailMenu()->actions().contains(reverse));
    QVERIFY(reverseWith(reverse));
    QVERIFY(m_window->undo());
    QVERIFY(m_window->redo());
    QTRY_VERIFY_WITH_TIMEOUT(m_window->document()->isModified(), 5000);
    const QString out = m_dir.filePath(QStringLiteral("menu-reversed.pdf"));
    QVERIFY(m_window->saveAs(out));
    QCOMPARE(pageTitles(out), titles({4, 3, 2, 1}));
    // The file opened is untouched.
    QCOMPARE(pageTitles(file), titles({1, 2, 3, 4}));
}

void tst_FolioCommands::mergeCommandTogglesThePanel()
{
    QVERIFY(m_window->openFile(numbered(3)));
    KMergePanelDock* panel = m_window->mergePanel();
    m_window->pageAction(KFolioMainWindow::MergePagesCommand)->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible(), 5000);
    QCOMPARE(panel->model()->source(), QStringLiteral("page_tab"));
    m_window->thumbnailAction(KFolioMainWindow::MergePagesCommand)->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!panel->isVisible(), 5000);
    m_window->thumbnailAction(KFolioMainWindow::MergePagesCommand)->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible(), 5000);
    QCOMPARE(panel->model()->source(), QStringLiteral("thumbnail_list"));
}

void tst_FolioCommands::mergePanelMergesFilesAsOneUndoStep()
{
    const QString file = numbered(3);
    QVERIFY(m_window->openFile(file));
    m_window->pageAction(KFolioMainWindow::MergePagesCommand)->trigger();
    KMergePanelDock* panel = m_window->mergePanel();
    QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible(), 5000);
    QCOMPARE(panel->addFiles({numbered(2)}), 1);
    QCOMPARE(panel->position(), 3); // at the end by default
    panel->setPosition(1);
    QSignalSpy finished(panel, &KMergePanelDock::mergeFinished);
    QVERIFY(panel->merge());
    QVERIFY(finished.wait(20000));
    QCOMPARE(finished.first().at(0).toBool(), true);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->thumbnailModel()->rowCount(), 5, 5000);
    QVERIFY(m_window->save());
    QCOMPARE(pageTitles(file), titles({1, 1, 2, 2, 3}));
    QVERIFY(m_window->undo());
    QTRY_COMPARE_WITH_TIMEOUT(m_window->thumbnailModel()->rowCount(), 3, 5000);
}

void tst_FolioCommands::mergePanelOrdersItsFiles()
{
    QVERIFY(m_window->openFile(numbered(2)));
    m_window->view()->mergePanel()->show();
    KMergePanelDock* panel = m_window->mergePanel();
    const QString a = numbered(1);
    const QString b = numbered(3);
    const QString junk = m_dir.filePath(QStringLiteral("junk.pdf"));
    QFile f(junk);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("no pdf");
    f.close();
    QCOMPARE(panel->addFiles({a, junk, b}), 2);
    QVERIFY(panel->lastError().contains(QStringLiteral("junk.pdf")));
    QCOMPARE(panel->sourcePageCount(), 4);
    panel->moveFile(1, -1);
    QCOMPARE(panel->files(), (QStringList{b, a}));
    panel->removeFile(0);
    QCOMPARE(panel->files(), (QStringList{a}));
}

void tst_FolioCommands::closingAModifiedDocumentAsks_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QStringList>("saved");
    QTest::addRow("cancel keeps it open") << "FolioSavePromptCancel" << false
                                          << titles({1, 2, 3});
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
    QVERIFY(reverseWith(m_window->pageAction(KFolioMainWindow::ReversePagesCommand)));
    m_window->setInteractive(true);
    bool result = false;
    {
        KModalDialogHelper prompt(QStringLiteral("FolioSavePrompt"),
                                  [button](QWidget* dialog, KUiDriver& driver) {
                                      driver.click(dialog, button);
                                  });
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
    QVERIFY(reverseWith(m_window->pageAction(KFolioMainWindow::ReversePagesCommand)));
    m_window->setInteractive(true);
    {
        KModalDialogHelper prompt(QStringLiteral("FolioSavePrompt"),
                                  [](QWidget* dialog, KUiDriver& driver) {
                                      driver.click(dialog, QStringLiteral("FolioSavePromptCancel"));
                                  });
        m_window->pageAction(KFolioMainWindow::MergePagesCommand)->trigger();
    }
    m_window->setInteractive(false);
    // Answered 2: the panel stays closed.
    QVERIFY(!m_window->view()->mergePanel()->isShown());
    // Unattended windows answer with their preset choice.
    m_window->setSavePromptAnswer(KFolioMainWindow::DiscardChanges);
    m_window->pageAction(KFolioMainWindow::MergePagesCommand)->trigger();
    QVERIFY(m_window->view()->mergePanel()->isShown());
}

void tst_FolioCommands::highlightsPagesWithTheirScores()
{
    QVERIFY(m_window->openFile(numbered(6)));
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
    QVERIFY(reverseWith(m_window->pageAction(KFolioMainWindow::ReversePagesCommand)));
    const QString out = m_dir.filePath(QStringLiteral("saved-as.pdf"));
    QVERIFY(m_window->saveAs(out));
    QCOMPARE(m_window->document()->filePath(), out);
    QCOMPARE(m_window->recentFiles().value(0), QFileInfo(out).absoluteFilePath());
    QVERIFY(m_window->recentMenu()->isEnabled());
    QProcess check;
    check.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), out});
    QVERIFY(check.waitForFinished(30000));
    QCOMPARE(check.exitCode(), 0);
    QCOMPARE(pageTitles(out), titles({4, 3, 2, 1}));
}

// Thumbnails of a changed document are drawn from a copy in the temporary folder; each change
// replaces the copy. None may stay behind once the window is gone, however soon it goes.
void tst_FolioCommands::closingTheWindowLeavesNoCopyOfTheDocument()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    const auto restore = qScopeGuard([&] {
        if (oldTemp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", oldTemp);
    });
    const auto copies = [&] {
        return QDir(temp.path()).entryList({QStringLiteral("folio-pages-*")}, QDir::Files);
    };

    QVERIFY(m_window->openFile(numbered(4)));
    QAction* reverse = m_window->pageAction(KFolioMainWindow::ReversePagesCommand);
    QVERIFY(reverseWith(reverse));
    QVERIFY(reverseWith(reverse));
    QVERIFY(!copies().isEmpty());
    m_window.reset();
    QCOMPARE(copies(), QStringList());
}

FOLIO_TEST_MAIN(tst_FolioCommands)
#include "tst_foliocommands.moc"
