// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// folio's editor window. The host the module talks to (host application, dialog manager,
// module loader, the open document) is its KFolioHost, with this window as the module's main
// window; the window adds the widgets, the prompts and the commands' menus and buttons.
//
// Needs a KxApplication. Several windows may share the process (File > New Window): each has
// its host, and the one the user activates or starts a command from is the one the module
// reaches (KFolioHost::makeCurrent()). GUI thread only. On the left, the thumbnail pane (bound
// both ways to the view's KThumbnailPaneModel: selection, focus, current page); in the middle,
// the page view (every page, scrolled and zoomed, its current page kept in step with the
// thumbnails); on the right, the merge-pages panel (bound to the view's KMergePanelModel).
// Thumbnails and the page are drawn on worker threads, only for what is painted.

#include "kcomptr.h"
#include "kdocumentjob.h"
#include "kfoliocommands.h"
#include "kpageactions.h"
#include "kpagerenderqueue.h"
#include "kpdfhostdocument.h"
#include "kxthumbnailview.h"

#include <QMainWindow>
#include <QMetaObject>
#include <QString>
#include <QVariantMap>
#include <QVector>

#include <array>
#include <memory>

class IKPdfCancelExec;
class IShellDialog;
class KFolioEditState;
class KFolioEmptyHint;
class KFolioToolRow;
class KFolioHost;
class KHostApplication;
class KMainWindowObject;
class KMergePanelDock;
class KModuleLoader;
class KPageRenderQueue;
class KPageView;
class KPdfHostDocument;
class KPdfHostView;
class KThumbnailListModel;
class KxDialogManager;
class QAction;
class QComboBox;
class QFrame;
class QItemSelection;
class QLabel;
class QListView;
class QMenu;
class QSplitter;
class QToolBar;

class KFolioMainWindow final : public QMainWindow
{
    Q_OBJECT
public:
    // Commands are the module's "action" numbers (KPageAction); they and the module's "index"
    // (the entrance) of each place a command starts from come from KFolioCommands:
    static int toolbarEntrance(int command);   // the Page toolbar and the Page menu
    static int thumbnailEntrance(int command); // the thumbnail pane's context menu

    explicit KFolioMainWindow(QWidget* parent = nullptr);
    ~KFolioMainWindow() override;

    // Interactive (default): failures to open appear in a message box. Non-interactive (the
    // headless tour, tests): only in the status bar, lastError() and errorOccurred; nothing
    // blocks. Also decides whether Open... and Add... show file dialogs.
    void setInteractive(bool interactive);
    bool isInteractive() const { return m_interactive; }
    // Whether opening and saving add the file to Open Recent (default). folio run and the tour
    // work on files the user did not open in the window, and leave the list alone.
    void setRemembersRecentFiles(bool remember) { m_remembersRecentFiles = remember; }

    // Loads the module (KModuleLoader::defaultModulePath() when `path` is empty), dropping the
    // one loaded before. A failure shows in the status bar and as one line on stderr; the window
    // works on without page commands.
    bool loadModule(const QString& path = QString());
    KModuleLoader* moduleLoader() const;
    bool isModuleLoaded() const;

    // Opens `path`, replacing the open document only on success. False, with lastError(), when
    // the file cannot be opened, and while a page command runs. An encrypted file opens with
    // `password`; without one an interactive window asks for it (three tries; Cancel leaves
    // the open document as it was), others refuse. The password stays in the document only.
    bool openFile(const QString& path, const QByteArray& password = QByteArray());
    // Why the last openFile() refused (None after a success, and for a refusal while busy).
    KPdfHostDocument::OpenFailure lastOpenFailure() const { return m_lastOpenFailure; }
    // Closes without asking (the caller decided).
    void closeDocument();
    // Closes after the save prompt when the pages were changed; false when the user cancels
    // and while a page command runs.
    bool requestCloseDocument();
    // A page command runs (the module's command has not returned, a merge is in progress, or
    // the document's state answers busy), or a save, an undo or a redo. Open, Close, a drop,
    // Quit and page commands are refused meanwhile.
    bool isBusy() const;
    // The bar above the page view that says the file was damaged and repaired when opening;
    // hidden otherwise, and closeable.
    QFrame* noticeBar() const { return m_noticeBar; }
    QString noticeText() const;
    bool hasDocument() const { return document() != nullptr; }
    // Borrowed; null when nothing is open.
    KPdfHostDocument* document() const;
    KPdfHostView* view() const;
    QString lastError() const { return m_lastError; }

    // Save: the document's incremental save over its file. Save As: a full, compact file at
    // `path`, written atomically; the document then belongs to `path`. False with lastError().
    // The file is written on a worker: both return when it has been written (or not), and the
    // event loop runs meanwhile (the host's progress dialog shows after half a second). While a
    // save runs, the window is busy: a second save, undo, redo and page commands are refused,
    // and so are Open, Close, a drop and Quit. Undo and redo run the same way.
    // A read-only target is replaced only once the user agreed (interactive: a message box
    // "FolioReadOnlyPrompt"; others: replaceReadOnlyAnswer(), no unless set).
    bool save();
    bool saveAs(const QString& path);
    // Undo and redo of the document's page operations, on a worker as saves are (a step started
    // just after a change waits for the thumbnails' state being written). pagesRefreshed comes
    // after they return.
    bool undo();
    bool redo();
    QAction* closeAction() const { return m_closeAction; }
    QAction* quitAction() const { return m_quitAction; }
    QAction* saveAction() const { return m_saveAction; }
    QAction* saveAsAction() const { return m_saveAsAction; }
    QAction* undoAction() const { return m_undoAction; }
    QAction* redoAction() const { return m_redoAction; }
    QMenu* recentMenu() const { return m_recentMenu; }
    // Newest first, at most MaxRecentFiles; kept in the settings store.
    QStringList recentFiles() const;
    static constexpr int MaxRecentFiles = 8;

    // The save prompt's answer: what the user chose when the window asked whether to save the
    // changed pages first. Interactive windows ask in a message box ("FolioSavePrompt");
    // others answer with savePromptAnswer() (Discard unless set).
    enum SaveChoice { SaveChanges, DiscardChanges, CancelClose };
    void setSavePromptAnswer(SaveChoice choice) { m_savePromptAnswer = choice; }
    SaveChoice savePromptAnswer() const { return m_savePromptAnswer; }
    void setReplaceReadOnlyAnswer(bool replace) { m_replaceReadOnlyAnswer = replace; }
    bool replaceReadOnlyAnswer() const { return m_replaceReadOnlyAnswer; }

    // Pages marked in the thumbnail pane (after a blank-page detection, say): highlighted, with
    // the score as the tool tip ("blank score: N ppm"). `scores` is per marked page, in the
    // order of `pages`, or empty. Cleared by clearHighlightedPages() and whenever the pages
    // change.
    void highlightPages(const QVector<int>& pages, const QVector<double>& scores = {});
    void clearHighlightedPages();
    QVector<int> highlightedPages() const;

    // Runs a page command in the module (synchronous; a modal dialog returns when closed).
    // False, with the reason in the status bar and lastError(), when no module is loaded.
    bool triggerCommand(int command, int index, const QVariantMap& extra = QVariantMap());

    KFolioHost* host() const { return m_host; }
    KHostApplication* hostApplication() const;
    // What commits the editor's unsaved content when the module's question is answered "Save".
    KFolioEditState* editState() const;
    KMainWindowObject* mainWindowObject() const;
    KxDialogManager* dialogManager() const;

    // The parts, for automation and tests.
    QListView* thumbnailList() const { return m_list; }
    KThumbnailListModel* thumbnailModel() const { return m_model; }
    KPageRenderQueue* thumbnailQueue() const { return m_thumbnailQueue; }
    KPageView* pageView() const { return m_pageView; }
    KMergePanelDock* mergePanel() const { return m_mergeDock; }
    QToolBar* pageToolBar() const { return m_pageToolBar; }
    // The small tool row under the thumbnails: most used commands first (KFolioToolRow).
    QToolBar* thumbnailFloatTool() const;
    KFolioToolRow* toolRow() const { return m_floatTool; }
    // Open, Save, Undo and Redo above the pages.
    QToolBar* fileToolBar() const { return m_fileToolBar; }
    // Over the page area while no document is open: how to start.
    KFolioEmptyHint* emptyHint() const { return m_emptyHint; }
    // The "index" of each command started from that row (insert has its own entrance).
    static int floatToolEntrance(int command);
    QMenu* thumbnailMenu() const { return m_thumbnailMenu; }
    // The toolbar / Page menu action and the thumbnail context-menu action of a command.
    QAction* pageAction(int command) const;
    QAction* thumbnailAction(int command) const;
    QAction* deleteShortcutAction() const { return m_deleteShortcut; }
    QAction* usageLogAction() const { return m_usageLogAction; }
    QAction* diagnosticsLogAction() const { return m_diagnosticsLogAction; }
    // Help > Diagnostics log: what the diagnostics plug-in recorded (diagnostics.jsonl).
    QDialog* createDiagnosticsLogDialog();
    QString pageCountText() const;
    // "Page N of M": the page view's current page.
    QString pagePositionText() const;
    QComboBox* zoomBox() const { return m_zoomBox; }
    QString selectionText() const;

    // The thumbnail pane's selection: zero-based, ascending.
    QVector<int> selectedPages() const;
    void selectPages(const QVector<int>& pages);
    int currentPage() const;
    void setCurrentPage(int page);

    // Help > Usage log, without running it modally (tests); the caller owns the dialog.
    QDialog* createUsageLogDialog();

    // Arranging pages by hand: the window's own commands, not the module's. Each runs on a
    // worker as saves do (the window stays responsive and busy meanwhile), is one undo step,
    // and returns once the thumbnails and the page show the result; the selection follows the
    // pages moved, copied or duplicated. False, with lastError(), when refused or failed.
    // `pages` zero-based in any order; `position` 0..page count, in the numbering before.
    bool movePages(const QVector<int>& pages, int position);
    // The selection one place up (-1) or down (+1), as one block.
    bool moveSelection(int step);
    bool rotateSelection(int degrees); // a multiple of 90, clockwise
    bool duplicateSelection();         // each copy right after its page
    // A new PDF of just the selected pages at `path` (not the document's own file); the
    // document stays as it is.
    bool extractSelection(const QString& path);
    // Copies `pages` of the document open in `source` (another window) before `position`.
    bool copyPagesFrom(KFolioMainWindow* source, const QVector<int>& pages, int position);
    // Cut marks the selected pages (drawn faded); paste moves them before the current page;
    // clearCut() (Escape) forgets them, and so does any change of the pages.
    void cutSelection();
    bool pasteCutPages();
    void clearCut();
    QVector<int> cutPages() const { return m_cutPages; }
    // The Page menu entry and the thumbnails' context-menu entry of an arranging command.
    QAction* arrangeAction(KArrangeCommand command) const;
    QAction* arrangeThumbnailAction(KArrangeCommand command) const;
    QAction* newWindowAction() const { return m_newWindowAction; }
    // File > New Window: another window of this process, with the same module; it deletes
    // itself when closed.
    KFolioMainWindow* openNewWindow();
    // What page drags from this window name as their document; empty when nothing is open.
    QByteArray documentKey() const;
    // The window of this process whose document has `key`, or null.
    static KFolioMainWindow* findByDocumentKey(const QByteArray& key);
    KxThumbnailView* thumbnailView() const { return m_list; }

signals:
    // The thumbnails now draw the document's current pages (after a page operation, an undo,
    // a save).
    void pagesRefreshed();
    // A save has started on its worker (saveStarted) and was written (documentSaved).
    void saveStarted(const QString& path);
    void documentSaved(const QString& path);
    void documentOpened(const QString& path);
    void documentClosed();
    void errorOccurred(const QString& message);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // After a detection during a command: its blank pages marked with their scores.
    void showDetectedBlankPages();
    void createWidgets();
    void createNoticeBar(QWidget* parent);
    void createActions();
    void createMenus();
    void createViewMenu();
    void updatePagePosition();
    void bindDocument();
    void refreshPages();
    void scheduleRefresh();
    void setRenderSource(const KPageRenderQueue::Source& source);
    KPageRenderQueue::Source currentRenderSource();
    SaveChoice askToSave(const QString& question);
    KComPtr<KPdfHostDocument> readDocument(const QString& path, const QByteArray& password,
                                           bool* cancelled);
    KComPtr<KPdfHostDocument> askForPassword(const QString& path, QString* error, bool* cancelled);
    void installDocument(KComPtr<KPdfHostDocument> document, const QString& path);
    void openAfterAsking(const QString& path);
    // What runs on a worker while the window waits in runJob().
    enum class Job { None, Save, History, Arrange };
    bool refusedWhileBusy(const QString& message, const QString& whileSaving);
    bool refusedWhileWorking();
    bool confirmReplaceReadOnly(const QString& path);
    bool saveTo(const QString& path, bool full);
    bool runSave(const QString& path, bool full, const KPdfHostDocument::SaveOptions& options,
                 QString* error, KPdfHostDocument::SaveFailure* failure);
    bool runJob(Job kind, const QString& title, const QString& message, KDocumentJob::Work work,
                QString* error, KPdfHostDocument::SaveFailure* failure);
    KComPtr<IShellDialog> createJobProgress(const QString& title, const QString& message,
                                            IKPdfCancelExec* cancel);
    bool stepHistory(bool forward);
    void showNotice(const QString& text);
    int answerSavePrompt();
    void addRecentFile(const QString& path);
    void updateRecentMenu();
    void onSaveAs();
    void reportError(const QString& message);
    void updateTitle();
    void updateActions();
    void updateStatus();

    void onOpen();
    void onShowUsageLog();
    void onAbout();
    void onListSelectionChanged();
    void onListCurrentChanged(int row);
    void onPaneSelectionChanged(const QVector<int>& pages);
    void onThumbnailMenu(const QPoint& pos);
    // Icons and tool tips of every command, the empty-window hint, the tool row's order.
    void applyLook();

    void createArrangeActions();
    void triggerArrange(KArrangeCommand command);
    void onPagesDropped(const KPageDragData& data, int position);
    void onExtract();
    QString askForPdfPath(const QString& title, const QString& suggested);
    bool refusedArrange();
    bool runArrange(const QString& title, const QString& message, KDocumentJob::Work work,
                    const QVector<int>& selectAfter, bool changesPages = true);
    void updateArrangeActions(bool commands);

    bool m_interactive = true;
    bool m_remembersRecentFiles = true;
    bool m_replaceReadOnlyAnswer = false;
    KPdfHostDocument::OpenFailure m_lastOpenFailure = KPdfHostDocument::OpenFailure::None;
    bool m_syncingSelection = false;
    bool m_refreshPending = false;
    Job m_job = Job::None; // running on a worker (runJob's event loop)
    bool m_refreshAfterJob = false;
    SaveChoice m_savePromptAnswer = DiscardChanges;
    QString m_lastError;

    KFolioHost* m_host = nullptr;
    QVector<QMetaObject::Connection> m_documentConnections;
    KPageRenderQueue* m_thumbnailQueue = nullptr;
    KPageRenderQueue* m_pageQueue = nullptr;
    // The edited document's pages as a file for the render queues; replaced on every change.

    QSplitter* m_splitter = nullptr;
    KxThumbnailView* m_list = nullptr;
    KThumbnailListModel* m_model = nullptr;
    KPageView* m_pageView = nullptr;
    QFrame* m_noticeBar = nullptr;
    QLabel* m_noticeText = nullptr;
    KMergePanelDock* m_mergeDock = nullptr;
    QToolBar* m_pageToolBar = nullptr;
    KFolioToolRow* m_floatTool = nullptr;
    QToolBar* m_fileToolBar = nullptr;
    KFolioEmptyHint* m_emptyHint = nullptr;
    QMenu* m_thumbnailMenu = nullptr;
    QLabel* m_pageCountLabel = nullptr;
    QLabel* m_selectionLabel = nullptr;
    QLabel* m_pagePositionLabel = nullptr;
    QComboBox* m_zoomBox = nullptr;
    QAction* m_zoomInAction = nullptr;
    QAction* m_zoomOutAction = nullptr;
    QAction* m_fitPageAction = nullptr;
    QAction* m_fitWidthAction = nullptr;
    QAction* m_actualSizeAction = nullptr;

    QAction* m_openAction = nullptr;
    QAction* m_closeAction = nullptr;
    QAction* m_saveAction = nullptr;
    QAction* m_saveAsAction = nullptr;
    QAction* m_undoAction = nullptr;
    QAction* m_redoAction = nullptr;
    QMenu* m_recentMenu = nullptr;
    QAction* m_quitAction = nullptr;
    QAction* m_usageLogAction = nullptr;
    QAction* m_diagnosticsLogAction = nullptr;
    QAction* m_aboutAction = nullptr;
    std::array<QAction*, 5> m_pageActions{};
    std::array<QAction*, 5> m_thumbnailActions{};
    QVector<QAction*> m_shortcutActions;
    QAction* m_deleteShortcut = nullptr;

    // Arranging pages by hand.
    std::array<QAction*, 8> m_arrangeActions{};
    std::array<QAction*, 8> m_arrangeThumbnailActions{};
    QVector<QAction*> m_arrangeShortcuts;
    QAction* m_clearCutAction = nullptr;
    QAction* m_newWindowAction = nullptr;
    QVector<int> m_cutPages;
    quint64 m_documentSerial = 0; // of the open document, in its page drags
    // The selection refreshPages() shows instead of the one before (the arranged pages).
    bool m_selectAfterRefresh = false;
    QVector<int> m_selectionAfterRefresh;
};
