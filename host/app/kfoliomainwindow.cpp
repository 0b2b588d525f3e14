// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kfoliomainwindow.h"

#include "ikpagesoperacallback.h"
#include "ikpdfprogresshost.h"
#include "ishelldialog.h"
#include "kcoreapplication.h"
#include "kpdfdocumentnotifier.h"
#include "kdcinfoc.h"
#include "kdocumentjob.h"
#include "kfoliocommands.h"
#include "kfolioeditstate.h"
#include "kfolioemptyhint.h"
#include "kfolioicons.h"
#include "kfoliotoolrow.h"
#include "kfoliohost.h"
#include "khostapplication.h"
#include "kmergepaneldock.h"
#include "kpageactions.h"
#include "kmergepanelmodel.h"
#include "kmoduleloader.h"
#include "kpagerenderqueue.h"
#include "kpageview.h"
#include "kpdfhostdocument.h"
#include "kpdfhostview.h"
#include "kpdfviewnotifier.h"
#include "ksettings.h"
#include "kthumbnaillistmodel.h"
#include "kthumbnailpanemodel.h"
#include "kusagelogdialog.h"
#include "kxdialogmanager.h"
#include "kxpassworddialog.h"
#include "kxthumbnailview.h"
#include "kpagearranger.h"
#include "kxzoombox.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QApplication>
#include <QPointer>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QScrollBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QFile>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

// Thumbnails fit this box (device-independent pixels).
const QSize ThumbnailBox(120, 160);
// The page view asks for its pages at the size it shows them; this box is not used by it.
const QSize PageBox(1600, 1600);
// The page view's workers, and the requests it keeps waiting (in view and one screen ahead).
constexpr int PageWorkers = 2;
constexpr int PageQueueCapacity = 128;
// Waiting thumbnail requests beyond this are dropped, oldest first (fast scrolling).
constexpr int ThumbnailQueueCapacity = 256;

int thumbnailWorkers()
{
    // Half the processor's threads, held between 1 and 4: 2 give 1, 6 give 3, 16 give 4. A single
    // one would give 0 workers without the lower bound.
    return std::clamp(QThread::idealThreadCount() / 2, 1, 4);
}

// "1-3, 5, 9-12"; runs of the ascending list `pages`, one-based.
QString formatRuns(const QVector<int>& pages, int maxRuns, bool* truncated)
{
    QStringList runs;
    *truncated = false;
    // Each round takes one run: i is its first entry and j moves on to its last.
    // {0,1,2,4,8,9,10,11} gives 0 to 2, then 4, then 8 to 11, which reads "1-3, 5, 9-12". The list
    // has to be ascending without duplicates, as selectedPages() returns it.
    for (int i = 0; i < pages.size();) {
        int j = i;
        while (j + 1 < pages.size() && pages[j + 1] == pages[j] + 1)
            ++j;
        // Tested before a run is added, so a list with exactly maxRuns runs does not count as
        // truncated. With maxRuns 2 the example above stops at "1-3, 5".
        if (runs.size() == maxRuns) {
            *truncated = true;
            break;
        }
        runs << (i == j ? QString::number(pages[i] + 1)
                        : QStringLiteral("%1-%2").arg(pages[i] + 1).arg(pages[j] + 1));
        i = j + 1;
    }
    return runs.join(QStringLiteral(", "));
}

QString firstPdf(const QMimeData* mime)
{
    if (!mime || !mime->hasUrls())
        return QString();
    // Only the name's ending is checked here, not the content; a file that is no PDF fails later
    // when it is read. Both the drag and the drop use this function, so they agree on what is
    // accepted. Web addresses are passed over, as are files after the first match.
    for (const QUrl& url : mime->urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        if (path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
            return path;
    }
    return QString();
}

void setSpyName(QObject* object, const char* name)
{
    // The name is more than a label: applyLook() finds an action's icon, texts and use counter by
    // it. An action has to be named before applyLook() runs to get them.
    object->setProperty("qtspyName", QString::fromLatin1(name));
}

// Tries at the password before the window gives up on a file.
constexpr int PasswordTries = 3;

// How long a save (or an undo) runs before its progress dialog shows.
constexpr int JobProgressDelayMs = 500;

// The save's (or undo's) progress dialog asks this when its Cancel, close button or Escape is
// pressed: the work goes on to its end. Owned by the caller, not reference counted.
class NoCancel final : public IKPdfCancelExec
{
public:
    // Answers for the two interfaces the class has and clears `object` for others, as COM callers
    // expect. No reference is added, since the object's life does not depend on a count.
    HRESULT QueryInterface(const KIID& iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == kiidOf<IUnknown>() || iid == kiidOf<IKPdfCancelExec>()) {
            *object = static_cast<IKPdfCancelExec*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Fixed numbers that do not reach 0: the object is a local of runJob(), and no Release() may
    // end it.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    std::int32_t cancel() override { return 1; }
};

} // namespace

int KFolioMainWindow::toolbarEntrance(int command)
{
    // Gives 0 for a command without a row, as do the two lookups below.
    const KFolioCommand* row = KFolioCommands::find(command);
    return row ? row->toolbarEntrance : 0;
}

int KFolioMainWindow::thumbnailEntrance(int command)
{
    const KFolioCommand* row = KFolioCommands::find(command);
    return row ? row->thumbnailEntrance : 0;
}

int KFolioMainWindow::floatToolEntrance(int command)
{
    const KFolioCommand* row = KFolioCommands::find(command);
    return row ? row->floatToolEntrance : 0;
}

KFolioMainWindow::KFolioMainWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FolioMainWindow"));
    setSpyName(this, "FolioMainWindow");
    setAcceptDrops(true);
    resize(1100, 780);

    // The order of these steps matters. The signal handlers connected in createWidgets() reach the
    // document through m_host. createActions() attaches its keys to the thumbnail list and the
    // page view, createMenus() places the finished actions, and applyLook() needs all actions
    // named and the page toolbar made. The update calls come last because they touch all of these.
    m_host = new KFolioHost(this, this);
    createWidgets();
    createActions();
    createMenus();
    applyLook();
    updateTitle();
    updateActions();
    updateStatus();
}

// The widgets let go of the document first; the host then tears the module down.
KFolioMainWindow::~KFolioMainWindow()
{
    closeDocument();
    // As a child the host would be deleted only in the base class's destructor, after this class's
    // own members are gone. Deleting it here lets its teardown run while the window is still
    // whole.
    delete m_host;
    m_host = nullptr;
}

KModuleLoader* KFolioMainWindow::moduleLoader() const
{
    return m_host->moduleLoader();
}

KPdfHostDocument* KFolioMainWindow::document() const
{
    return m_host->document();
}

KHostApplication* KFolioMainWindow::hostApplication() const
{
    return m_host->hostApplication();
}

KFolioEditState* KFolioMainWindow::editState() const
{
    return m_host->editState();
}

KMainWindowObject* KFolioMainWindow::mainWindowObject() const
{
    return m_host->mainWindowObject();
}

KxDialogManager* KFolioMainWindow::dialogManager() const
{
    return m_host->dialogManager();
}

// The look: icons and tool tips, the file toolbar, the tool row's order by use, the hint shown
// while no document is open.
void KFolioMainWindow::applyLook()
{
    m_fileToolBar = new QToolBar(tr("File"), this);
    m_fileToolBar->setObjectName(QStringLiteral("FolioFileToolbar"));
    setSpyName(m_fileToolBar, "FolioFileToolbar");
    m_fileToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (QAction* action : {m_openAction, m_saveAction, m_undoAction, m_redoAction})
        m_fileToolBar->addAction(action);
    // The file toolbar goes in front of the page toolbar, so createMenus() must have made that one
    // already.
    insertToolBar(m_pageToolBar, m_fileToolBar);
    for (QToolBar* bar : {m_fileToolBar, m_pageToolBar})
        bar->setMovable(false);

    // Every action of the window, the other parts' too, by its automation name.
    KFolioIcons::decorateActions(this);

    // A use of a command from any place counts for its button in the tool row.
    for (QAction* action : findChildren<QAction*>()) {
        // Includes the tool row's own buttons, the thumbnail menu's entries and the key-only
        // actions, so all ways to start a command add to the same counter. Actions the tool row
        // has no name for are left unconnected.
        const QString name = KFolioToolRow::commandName(action->property("qtspyName").toString());
        if (!name.isEmpty())
            connect(action, &QAction::triggered, m_floatTool,
                    [name] { KFolioToolRow::noteUse(name); });
    }
    // Uses are counted at once, but the buttons change places only here and when a document opens,
    // not under the user's pointer after a click.
    m_floatTool->arrange();
    connect(this, &KFolioMainWindow::documentOpened, m_floatTool, &KFolioToolRow::arrange);

    // Replacing one document by another emits documentClosed and then documentOpened without
    // returning to the event loop, so the hint is shown and hidden again before it can be painted.
    m_emptyHint = new KFolioEmptyHint(m_pageView, m_openAction);
    connect(this, &KFolioMainWindow::documentOpened, m_emptyHint, &QWidget::hide);
    connect(this, &KFolioMainWindow::documentClosed, m_emptyHint, &QWidget::show);
}

QToolBar* KFolioMainWindow::thumbnailFloatTool() const
{
    return m_floatTool;
}

void KFolioMainWindow::createWidgets()
{
    m_splitter = new QSplitter(Qt::Horizontal, this);
    setSpyName(m_splitter, "FolioSplitter");

    m_model = new KThumbnailListModel(this);
    m_model->setThumbnailSize(ThumbnailBox);
    m_model->setDevicePixelRatio(devicePixelRatioF());

    // The splitter is only the first parent; the list moves into the pane with the tool row
    // further down.
    m_list = new KxThumbnailView(m_splitter);
    setSpyName(m_list, "FolioThumbnailList");
    m_list->setObjectName(QStringLiteral("FolioThumbnailList"));
    m_list->setViewMode(QListView::IconMode);
    m_list->setMovement(QListView::Static);
    m_list->setFlow(QListView::LeftToRight);
    m_list->setWrapping(true);
    m_list->setResizeMode(QListView::Adjust);
    // Uniform items and batched layout: no per-item size queries, so 20,000 pages lay out fast
    // and only painted items ask for their thumbnail.
    m_list->setUniformItemSizes(true);
    m_list->setLayoutMode(QListView::Batched);
    m_list->setBatchSize(500);
    m_list->setIconSize(ThumbnailBox);
    // A cell is 144 wide, and 160 plus the text height plus 16 high, which leaves room for a line
    // of text under the picture.
    m_list->setGridSize(ThumbnailBox + QSize(24, m_list->fontMetrics().height() + 16));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Static items turn dragging off: the pages are dragged to be arranged, not the items.
    m_list->setDragEnabled(true);
    m_list->setAcceptDrops(true);
    m_list->viewport()->setAcceptDrops(true);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // At least 168 wide: one column of 144 and some space for the scroll bar and frame.
    m_list->setMinimumWidth(ThumbnailBox.width() + 48);
    QPalette palette = m_list->palette();
    palette.setColor(QPalette::Base, QColor(0xee, 0xee, 0xee));
    m_list->setPalette(palette);
    m_list->setModel(m_model);
    // eventFilter() watches the list's focus, from which the module's view of the thumbnail pane
    // is kept up to date.
    m_list->installEventFilter(this);
    setSpyName(m_list->viewport(), "FolioThumbnailViewport");
    setSpyName(m_list->verticalScrollBar(), "FolioThumbnailScrollBar");

    // The thumbnails with a small tool row under them.
    auto* pane = new QWidget(m_splitter);
    setSpyName(pane, "FolioThumbnailPane");
    auto* paneLayout = new QVBoxLayout(pane);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    paneLayout->setSpacing(0);
    m_list->setParent(pane);
    paneLayout->addWidget(m_list, 1);
    m_floatTool = new KFolioToolRow(pane);
    setSpyName(m_floatTool, "FolioThumbnailFloatTool");
    paneLayout->addWidget(m_floatTool);

    // The page with the notice bar above it.
    auto* pageArea = new QWidget(m_splitter);
    setSpyName(pageArea, "FolioPageArea");
    auto* pageLayout = new QVBoxLayout(pageArea);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    createNoticeBar(pageArea);
    pageLayout->addWidget(m_noticeBar);
    m_pageView = new KPageView(pageArea);
    pageLayout->addWidget(m_pageView, 1);
    // The order sets the indexes used next: 0 is the thumbnails, 1 the page area. With stretch
    // factors 0 and 1, a window made wider gives the extra width to the page.
    m_splitter->addWidget(pane);
    m_splitter->addWidget(pageArea);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    // The first number is 2 * (120 + 24) + 40 = 328: two thumbnail columns and some space for the
    // scroll bar and frame.
    m_splitter->setSizes({2 * (ThumbnailBox.width() + 24) + 40, 700});
    setCentralWidget(m_splitter);

    m_mergeDock = new KMergePanelDock(this);
    addDockWidget(Qt::RightDockWidgetArea, m_mergeDock);
    m_mergeDock->hide();

    setSpyName(statusBar(), "FolioStatusBar");
    m_pageCountLabel = new QLabel(this);
    setSpyName(m_pageCountLabel, "FolioStatusPageCount");
    m_pageCountLabel->setContentsMargins(12, 0, 6, 0);
    m_selectionLabel = new QLabel(this);
    setSpyName(m_selectionLabel, "FolioStatusSelection");
    m_selectionLabel->setContentsMargins(12, 0, 12, 0);
    statusBar()->addPermanentWidget(m_selectionLabel);
    statusBar()->addPermanentWidget(m_pageCountLabel);

    // Taken after setModel(), which gives the list a new selection model; connections made to an
    // earlier one would not fire.
    QItemSelectionModel* selection = m_list->selectionModel();
    connect(selection, &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection&, const QItemSelection&) { onListSelectionChanged(); });
    // An invalid index has row -1, so a lost current page arrives in onListCurrentChanged() as -1.
    connect(selection, &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                onListCurrentChanged(current.row());
            });
    connect(m_list, &QWidget::customContextMenuRequested, this, &KFolioMainWindow::onThumbnailMenu);
    connect(m_list, &KxThumbnailView::pagesDropped, this, &KFolioMainWindow::onPagesDropped);
}

// Above the page: what the user should know about the open file (a repaired file), until
// closed or another file is opened.
void KFolioMainWindow::createNoticeBar(QWidget* parent)
{
    m_noticeBar = new QFrame(parent);
    setSpyName(m_noticeBar, "FolioNoticeBar");
    m_noticeBar->setFrameShape(QFrame::StyledPanel);
    // A child widget does not paint its own window colour without this, and the bar would show the
    // colour of the page area.
    m_noticeBar->setAutoFillBackground(true);
    QPalette noticePalette = m_noticeBar->palette();
    // Background and text are set together. With the background alone, the light text of a dark
    // theme would stand on pale yellow.
    noticePalette.setColor(QPalette::Window, QColor(0xff, 0xf4, 0xce));
    noticePalette.setColor(QPalette::WindowText, QColor(0x3d, 0x2e, 0x00));
    m_noticeBar->setPalette(noticePalette);
    auto* noticeLayout = new QHBoxLayout(m_noticeBar);
    noticeLayout->setContentsMargins(10, 4, 4, 4);
    m_noticeText = new QLabel(m_noticeBar);
    setSpyName(m_noticeText, "FolioNoticeText");
    m_noticeText->setWordWrap(true);
    noticeLayout->addWidget(m_noticeText, 1);
    auto* noticeClose = new QToolButton(m_noticeBar);
    setSpyName(noticeClose, "FolioNoticeClose");
    noticeClose->setText(QStringLiteral("\u00d7"));
    noticeClose->setToolTip(tr("Close this notice"));
    noticeClose->setAutoRaise(true);
    noticeLayout->addWidget(noticeClose);
    // The text stays in the label. noticeText() goes by whether the bar is hidden, so a closed
    // notice reads as empty.
    connect(noticeClose, &QToolButton::clicked, m_noticeBar, &QWidget::hide);
    m_noticeBar->hide();
}

void KFolioMainWindow::createActions()
{
    m_openAction = new QAction(tr("&Open..."), this);
    setSpyName(m_openAction, "FolioActionOpen");
    m_openAction->setShortcut(QKeySequence::Open);
    connect(m_openAction, &QAction::triggered, this, &KFolioMainWindow::onOpen);

    m_closeAction = new QAction(tr("&Close"), this);
    setSpyName(m_closeAction, "FolioActionClose");
    m_closeAction->setShortcut(QKeySequence::Close);
    connect(m_closeAction, &QAction::triggered, this, [this] { requestCloseDocument(); });

    m_saveAction = new QAction(tr("&Save"), this);
    setSpyName(m_saveAction, "FolioActionSave");
    m_saveAction->setShortcut(QKeySequence::Save);
    connect(m_saveAction, &QAction::triggered, this, [this] { save(); });

    m_saveAsAction = new QAction(tr("Save &As..."), this);
    setSpyName(m_saveAsAction, "FolioActionSaveAs");
    // Without a desktop's platform theme the standard Save As keys are empty.
    const QList<QKeySequence> saveAsKeys = QKeySequence::keyBindings(QKeySequence::SaveAs);
    m_saveAsAction->setShortcuts(
        saveAsKeys.isEmpty() ? QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}
                             : saveAsKeys);
    connect(m_saveAsAction, &QAction::triggered, this, &KFolioMainWindow::onSaveAs);

    m_undoAction = new QAction(tr("&Undo"), this);
    setSpyName(m_undoAction, "FolioActionUndo");
    m_undoAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    connect(m_undoAction, &QAction::triggered, this, [this] { undo(); });

    m_redoAction = new QAction(tr("&Redo"), this);
    setSpyName(m_redoAction, "FolioActionRedo");
    m_redoAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    connect(m_redoAction, &QAction::triggered, this, [this] { redo(); });

    m_quitAction = new QAction(tr("&Quit"), this);
    setSpyName(m_quitAction, "FolioActionQuit");
    m_quitAction->setShortcut(QKeySequence::Quit);
    m_quitAction->setMenuRole(QAction::QuitRole);
    // Goes through close(), so closeEvent() can refuse or ask about unsaved changes. It closes
    // this window only; others stay open.
    connect(m_quitAction, &QAction::triggered, this, &QWidget::close);

    m_usageLogAction = new QAction(tr("&Usage log..."), this);
    setSpyName(m_usageLogAction, "FolioActionUsageLog");
    connect(m_usageLogAction, &QAction::triggered, this, &KFolioMainWindow::onShowUsageLog);

    m_diagnosticsLogAction = new QAction(tr("&Diagnostics log..."), this);
    setSpyName(m_diagnosticsLogAction, "FolioActionDiagnosticsLog");
    connect(m_diagnosticsLogAction, &QAction::triggered, this, [this] {
        // The dialog is not modal and deletes itself when closed, so each use of the action makes
        // a new one.
        QDialog* dialog = createDiagnosticsLogDialog();
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
    });

    m_aboutAction = new QAction(tr("&About folio"), this);
    setSpyName(m_aboutAction, "FolioActionAbout");
    connect(m_aboutAction, &QAction::triggered, this, &KFolioMainWindow::onAbout);

    // Every page command from its row: the Page menu and toolbar, the thumbnails' context
    // menu, the tool row under them, the keys.
    for (size_t i = 0; i < KFolioCommands::all().size(); ++i) {
        // The index i ties a row to its place in m_pageActions and m_thumbnailActions.
        // pageAction(), thumbnailAction() and the toolbar's button names count on that match, so
        // the arrays must be filled in table order.
        const KFolioCommand& row = KFolioCommands::all()[i];
        const int command = row.command;
        const QString name = QLatin1String(row.spyName);

        auto* page = new QAction(tr(row.text), this);
        setSpyName(page, qPrintable(QStringLiteral("FolioAction%1").arg(name)));
        // The values are captured by copy, as the loop's variables are gone when the action fires.
        // The menu, the context menu, the tool row and the key run the same command and differ
        // only in the entrance number they pass to the module.
        connect(page, &QAction::triggered, this,
                [this, command, index = row.toolbarEntrance] { triggerCommand(command, index); });
        // Shown in the menus; the key acts wherever the window has the focus, unless the command
        // has an action of its own for it.
        page->setShortcut(row.shortcut());
        // Two enabled actions with the same key in one window make it ambiguous, and neither is
        // triggered. With this context the menu entry only displays the key, and the separate
        // action made below is the one that answers it.
        if (row.shortcutEntrance)
            page->setShortcutContext(Qt::WidgetShortcut); // label only
        m_pageActions[i] = page;

        auto* thumbnail = new QAction(tr(row.text), this);
        setSpyName(thumbnail, qPrintable(QStringLiteral("FolioThumbAction%1").arg(name)));
        connect(thumbnail, &QAction::triggered, this,
                [this, command, index = row.thumbnailEntrance] { triggerCommand(command, index); });
        m_thumbnailActions[i] = thumbnail;

        if (row.shortcutEntrance) {
            // The key acts wherever the pages have the focus.
            auto* key = new QAction(tr(row.text), this);
            setSpyName(key, qPrintable(QStringLiteral("FolioAction%1Shortcut").arg(name)));
            key->setShortcut(row.shortcut());
            key->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            connect(key, &QAction::triggered, this, [this, command, index = row.shortcutEntrance] {
                triggerCommand(command, index);
            });
            // One action sits on both widgets, so the key works with the focus in the thumbnails
            // or in the page and does nothing elsewhere, for example while typing in the merge
            // panel.
            m_list->addAction(key);
            m_pageView->addAction(key);
            m_shortcutActions << key;
            if (command == KActionDeletePages)
                m_deleteShortcut = key;
        }
    }
    // Must run before createMenus(): it also makes the New Window action that opens the File menu.
    createArrangeActions();
}

void KFolioMainWindow::createMenus()
{
    setSpyName(menuBar(), "FolioMenuBar");
    QMenu* file = menuBar()->addMenu(tr("&File"));
    setSpyName(file, "FolioMenuFile");
    file->addAction(m_newWindowAction);
    file->addAction(m_openAction);
    m_recentMenu = file->addMenu(tr("Open &Recent"));
    setSpyName(m_recentMenu, "FolioMenuRecent");
    file->addAction(m_saveAction);
    file->addAction(m_saveAsAction);
    file->addAction(m_closeAction);
    file->addSeparator();
    file->addAction(m_quitAction);
    updateRecentMenu();

    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    setSpyName(edit, "FolioMenuEdit");
    edit->addAction(m_undoAction);
    edit->addAction(m_redoAction);

    createViewMenu();

    QMenu* page = menuBar()->addMenu(tr("&Page"));
    setSpyName(page, "FolioMenuPage");
    for (QAction* action : m_pageActions)
        page->addAction(action);
    page->addSeparator();
    for (QAction* action : m_arrangeActions)
        page->addAction(action);

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    setSpyName(help, "FolioMenuHelp");
    help->addAction(m_usageLogAction);
    help->addAction(m_diagnosticsLogAction);
    help->addAction(m_aboutAction);

    m_pageToolBar = addToolBar(tr("Page"));
    m_pageToolBar->setObjectName(QStringLiteral("FolioPageToolbar"));
    setSpyName(m_pageToolBar, "FolioPageToolbar");
    m_pageToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (size_t i = 0; i < m_pageActions.size(); ++i) {
        m_pageToolBar->addAction(m_pageActions[i]);
        // The button exists only once its action is in the toolbar, so it can be named no earlier
        // than here.
        if (QWidget* button = m_pageToolBar->widgetForAction(m_pageActions[i]))
            setSpyName(button,
                       qPrintable(QStringLiteral("FolioButton%1")
                                      .arg(QLatin1String(KFolioCommands::all()[i].spyName))));
    }

    // The float tool: the commands that work on the thumbnails' selection, without taking the
    // focus from them (the selection is read from the pane only while it has the focus).
    for (const KFolioCommand& row : KFolioCommands::all()) {
        // Commands not meant for the tool row get no button; they stay reachable from the menus
        // and the page toolbar.
        if (!row.inFloatTool)
            continue;
        const int command = row.command;
        const QString name = QLatin1String(row.spyName);
        // The tool row owns these actions and no member array lists them. updateActions() reaches
        // them through the row's actions().
        QAction* action = m_floatTool->addAction(tr(row.text));
        setSpyName(action, qPrintable(QStringLiteral("FolioFloatAction%1").arg(name)));
        connect(action, &QAction::triggered, this,
                [this, command, index = row.floatToolEntrance] { triggerCommand(command, index); });
        if (QWidget* button = m_floatTool->widgetForAction(action)) {
            button->setFocusPolicy(Qt::NoFocus);
            setSpyName(button, qPrintable(QStringLiteral("FolioFloatButton%1").arg(name)));
        }
    }

    m_thumbnailMenu = new QMenu(this);
    setSpyName(m_thumbnailMenu, "FolioThumbnailMenu");
    for (QAction* action : m_thumbnailActions)
        m_thumbnailMenu->addAction(action);
    m_thumbnailMenu->addSeparator();
    // An action exists for each arranging command, but only those whose row says so go into the
    // menu. Both arrays are in table order, so one index serves for both.
    for (size_t i = 0; i < m_arrangeThumbnailActions.size(); ++i)
        if (KFolioCommands::arrange()[i].inThumbnailMenu)
            m_thumbnailMenu->addAction(m_arrangeThumbnailActions[i]);
}

// The View menu, the zoom box and the page position in the status bar, and the page view kept in
// step with the thumbnails: scrolling the view moves the thumbnails' current page (and the
// selection with it while it is a single page); choosing a thumbnail scrolls the view to it.
void KFolioMainWindow::createViewMenu()
{
    QMenu* view = menuBar()->addMenu(tr("&View"));
    setSpyName(view, "FolioMenuView");
    // The page view is the receiver in these connections, so they end with it.
    const auto add = [this, view](const QString& text, const char* spyName,
                                  const QList<QKeySequence>& keys, auto slot) {
        auto* action = new QAction(text, this);
        setSpyName(action, spyName);
        action->setShortcuts(keys);
        connect(action, &QAction::triggered, m_pageView, slot);
        view->addAction(action);
        return action;
    };
    // Ctrl and the equals key is a second way in because on many keyboards plus needs Shift on
    // that same key.
    m_zoomInAction =
        add(tr("Zoom &In"), "FolioActionZoomIn",
            {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)},
            [this] { m_pageView->zoomIn(); });
    m_zoomOutAction =
        add(tr("Zoom &Out"), "FolioActionZoomOut", {QKeySequence(Qt::CTRL | Qt::Key_Minus)},
            [this] { m_pageView->zoomOut(); });
    view->addSeparator();
    m_fitPageAction =
        add(tr("Fit &Page"), "FolioActionFitPage", {QKeySequence(Qt::CTRL | Qt::Key_0)},
            [this] { m_pageView->setZoomMode(KPageView::FitPage); });
    m_actualSizeAction =
        add(tr("&Actual Size"), "FolioActionActualSize", {QKeySequence(Qt::CTRL | Qt::Key_1)},
            [this] { m_pageView->setZoom(1.0); });
    m_fitWidthAction =
        add(tr("Fit &Width"), "FolioActionFitWidth", {QKeySequence(Qt::CTRL | Qt::Key_2)},
            [this] { m_pageView->setZoomMode(KPageView::FitWidth); });
    m_fitPageAction->setCheckable(true);
    m_fitWidthAction->setCheckable(true);

    m_pagePositionLabel = new QLabel(this);
    setSpyName(m_pagePositionLabel, "FolioStatusPage");
    m_pagePositionLabel->setContentsMargins(12, 0, 6, 0);
    statusBar()->addPermanentWidget(m_pagePositionLabel);
    m_zoomBox = new KxZoomBox(m_pageView, this);
    statusBar()->addPermanentWidget(m_zoomBox);

    // The zoom the user chose last, kept between sessions.
    KSettings settings;
    // Mode and percentage are stored apart: "fixed" with 150 restores a zoom of 1.5. A missing or
    // unknown mode gives fit width. This happens before zoomChanged is connected, so restoring the
    // choice does not write it back.
    const QString mode = settings.value(QStringLiteral("folio/pageView/zoomMode")).toString();
    const int percent = settings.value(QStringLiteral("folio/pageView/zoom"), 100).toInt();
    if (mode == QLatin1String("fitPage"))
        m_pageView->setZoomMode(KPageView::FitPage);
    else if (mode == QLatin1String("fixed"))
        m_pageView->setZoom(percent / 100.0);
    else
        m_pageView->setZoomMode(KPageView::FitWidth);
    const auto showZoom = [this] {
        m_fitPageAction->setChecked(m_pageView->zoomMode() == KPageView::FitPage);
        m_fitWidthAction->setChecked(m_pageView->zoomMode() == KPageView::FitWidth);
        const qreal zoom = m_pageView->zoom();
        // The zoom is a computed fraction and may end up slightly beside its limit; the small
        // margin keeps the button from staying on for a step that does nothing.
        m_zoomInAction->setEnabled(zoom < KPageView::MaxZoom - 1e-6);
        m_zoomOutAction->setEnabled(zoom > KPageView::MinZoom + 1e-6);
    };
    showZoom();
    // Written when the choice changes, not on every fit a resize makes.
    auto stored = std::make_shared<QString>();
    // `stored` is shared so that it outlives this function; the lambda keeps it. It starts empty,
    // so the first change after start-up is written once, whatever it is.
    connect(m_pageView, &KPageView::zoomChanged, this, [this, showZoom, stored] {
        showZoom();
        const KPageView::ZoomMode zoomMode = m_pageView->zoomMode();
        const QString mode = zoomMode == KPageView::FitPage    ? QStringLiteral("fitPage")
                             : zoomMode == KPageView::FitWidth ? QStringLiteral("fitWidth")
                                                               : QStringLiteral("fixed");
        // The comparison text is "fitPage", "fitWidth" or, for a zoom of 1.25, "fixed125". A
        // resize in a fit mode alters the zoom but not this text, while each new fixed percentage
        // does alter it.
        const int percent = int(std::lround(m_pageView->zoom() * 100));
        const QString choice =
            zoomMode == KPageView::FixedZoom ? mode + QString::number(percent) : mode;
        if (choice == *stored)
            return;
        *stored = choice;
        KSettings store;
        store.setValue(QStringLiteral("folio/pageView/zoomMode"), mode);
        // A fit mode leaves the stored percentage alone, so the last fixed zoom remains in the
        // settings.
        if (zoomMode == KPageView::FixedZoom)
            store.setValue(QStringLiteral("folio/pageView/zoom"), percent);
    });

    connect(m_pageView, &KPageView::currentPageChanged, this, [this](int page) {
        updatePagePosition();
        // The last test ends the round trip: choosing a thumbnail scrolls the page view, which
        // reports that same page back. The range test drops a page the list has no row for, as can
        // happen while the two are being filled one after the other.
        if (page < 0 || page >= m_model->rowCount() || page == currentPage())
            return;
        const QModelIndex index = m_model->index(page);
        // A selection of several pages the user made stays; a single page follows.
        const auto flags = selectedPages().size() > 1 ? QItemSelectionModel::NoUpdate
                                                      : QItemSelectionModel::ClearAndSelect;
        m_list->selectionModel()->setCurrentIndex(index, flags);
        m_list->scrollTo(index);
    });
}

void KFolioMainWindow::updatePagePosition()
{
    // Pages count from 0 inside and from 1 on screen: page 4 of a document of 10 reads "Page 5 of
    // 10". With no document, no pages or no current page the label is empty.
    const int count = m_host->document() ? m_host->document()->pageCount() : 0;
    const int page = m_pageView->currentPage();
    m_pagePositionLabel->setText(
        count > 0 && page >= 0 ? tr("Page %1 of %2").arg(page + 1).arg(count) : QString());
}

void KFolioMainWindow::setInteractive(bool interactive)
{
    // When off, no message box or file dialog of this window opens. Questions are answered from
    // the preset m_savePromptAnswer and m_replaceReadOnlyAnswer, and errors are reported through
    // lastError, the status bar and errorOccurred only.
    m_interactive = interactive;
    m_mergeDock->setInteractive(interactive);
}

bool KFolioMainWindow::loadModule(const QString& path)
{
    const bool loaded = m_host->loadModule(path);
    if (loaded) {
        statusBar()->showMessage(
            tr("Page commands loaded from %1")
                .arg(QDir::toNativeSeparators(m_host->moduleLoader()->modulePath())),
            5000);
    } else {
        // This message has no time-out, unlike the one for success: it stays until another
        // replaces it, as it explains why the page commands are greyed out.
        const QString message =
            tr("Page commands are not available: %1").arg(m_host->moduleLoader()->errorString());
        statusBar()->showMessage(message);
        std::fprintf(stderr, "folio: %s\n", qPrintable(message));
    }
    // Needed after a failure too, because loading drops the module that was there before.
    updateActions();
    return loaded;
}

bool KFolioMainWindow::isModuleLoaded() const
{
    return m_host->moduleLoader()->isLoaded();
}

KPdfHostView* KFolioMainWindow::view() const
{
    return m_host->view();
}

bool KFolioMainWindow::openFile(const QString& path, const QByteArray& password)
{
    // Replaces the open document without asking about unsaved changes; callers for whom these
    // matter go through openAfterAsking(). The new file is read before the old document is closed,
    // so a failure leaves the window as it was. readDocument() has already reported the failure.
    m_lastOpenFailure = KPdfHostDocument::OpenFailure::None;
    if (refusedWhileBusy(
            tr("Cannot open %1 while a page command is running").arg(QFileInfo(path).fileName()),
            tr("Cannot open %1 while the document is being saved").arg(QFileInfo(path).fileName())))
        return false;
    bool cancelled = false;
    KComPtr<KPdfHostDocument> document = readDocument(path, password, &cancelled);
    if (!document)
        return false;
    closeDocument();
    installDocument(std::move(document), path);
    return true;
}

// Open..., Open Recent and a drop: the new file is read (and its password asked for) first,
// and the open document is only closed, after the save prompt, once there is one to replace it.
void KFolioMainWindow::openAfterAsking(const QString& path)
{
    m_lastOpenFailure = KPdfHostDocument::OpenFailure::None;
    if (refusedWhileBusy(
            tr("Cannot open %1 while a page command is running").arg(QFileInfo(path).fileName()),
            tr("Cannot open %1 while the document is being saved").arg(QFileInfo(path).fileName())))
        return;
    bool cancelled = false;
    KComPtr<KPdfHostDocument> document = readDocument(path, QByteArray(), &cancelled);
    // The order avoids a needless question: a file that cannot be read does not lead to the save
    // prompt. requestCloseDocument() also checks for running work again, since a password dialog
    // may have run an event loop in between. If closing is refused, the new document is simply
    // released.
    if (!document || !requestCloseDocument())
        return;
    installDocument(std::move(document), path);
}

KComPtr<KPdfHostDocument>
KFolioMainWindow::readDocument(const QString& path, const QByteArray& password, bool* cancelled)
{
    *cancelled = false;
    const QString name = QFileInfo(path).fileName().isEmpty() ? path : QFileInfo(path).fileName();
    QString error;
    KPdfHostDocument::OpenFailure failure = KPdfHostDocument::OpenFailure::None;
    KComPtr<KPdfHostDocument> document = KFolioHost::readDocument(path, password, &error, &failure);
    // Asks only when the caller gave no password. In a window that is not interactive, a protected
    // file fails here with NeedsPassword and no dialog.
    if (!document && failure == KPdfHostDocument::OpenFailure::NeedsPassword && m_interactive &&
        password.isEmpty())
        document = askForPassword(path, &error, cancelled);
    if (document)
        return document;
    if (*cancelled) {
        // The user chose not to open it: no error box, the open document stays.
        m_lastOpenFailure = KPdfHostDocument::OpenFailure::NeedsPassword;
        m_lastError = tr("%1 was not opened: it needs a password").arg(name);
        statusBar()->showMessage(m_lastError, 5000);
        return document;
    }
    // askForPassword() may have stored a more exact reason, while `failure` still holds
    // NeedsPassword from the first read. After three wrong tries the stored WrongPassword wins and
    // chooses the message. This relies on the callers resetting the member to None before they
    // start.
    if (m_lastOpenFailure == KPdfHostDocument::OpenFailure::None)
        m_lastOpenFailure = failure;
    // Our own words for a password: MuPDF's say nothing about what to do.
    if (m_lastOpenFailure == KPdfHostDocument::OpenFailure::NeedsPassword)
        error = tr("cannot open %1: the file needs a password").arg(name);
    else if (m_lastOpenFailure == KPdfHostDocument::OpenFailure::WrongPassword)
        error = tr("cannot open %1: the password is wrong").arg(name);
    reportError(error.isEmpty() ? tr("cannot open %1").arg(QDir::toNativeSeparators(path)) : error);
    return document;
}

// Up to three tries; between them the dialog says the password was wrong.
KComPtr<KPdfHostDocument> KFolioMainWindow::askForPassword(const QString& path, QString* error,
                                                           bool* cancelled)
{
    // One dialog serves all tries, so the message about a wrong password appears where the user
    // typed it.
    KxPasswordDialog dialog(QFileInfo(path).fileName(), this);
    for (int attempt = 1; attempt <= PasswordTries; ++attempt) {
        if (dialog.exec() != QDialog::Accepted) {
            *cancelled = true;
            return KComPtr<KPdfHostDocument>();
        }
        KPdfHostDocument::OpenFailure failure = KPdfHostDocument::OpenFailure::None;
        KComPtr<KPdfHostDocument> document =
            KPdfHostDocument::open(path, dialog.password(), error, &failure);
        // The password is wiped from the dialog as soon as it has been used, whether or not it was
        // right.
        dialog.clearPassword();
        if (document)
            return document;
        // Anything but a wrong password, such as a file that has become unreadable, would not be
        // cured by another try. The reader's text in `error` goes back to readDocument().
        if (failure != KPdfHostDocument::OpenFailure::WrongPassword) {
            m_lastOpenFailure = failure;
            return document;
        }
        // After try 1 two are left, after try 2 one. After try 3 the loop ends, so the message set
        // then is not shown.
        const int left = PasswordTries - attempt;
        dialog.setMessage(left == 1 ? tr("The password is wrong. One more try.")
                                    : tr("The password is wrong. %1 more tries.").arg(left));
    }
    m_lastOpenFailure = KPdfHostDocument::OpenFailure::WrongPassword;
    return KComPtr<KPdfHostDocument>();
}

void KFolioMainWindow::installDocument(KComPtr<KPdfHostDocument> document, const QString& path)
{
    m_lastError.clear();
    m_lastOpenFailure = KPdfHostDocument::OpenFailure::None;
    m_host->installDocument(std::move(document));
    static quint64 serial = 0;
    // The counter is shared by all windows of the process. documentKey() combines it with the
    // document's address, so a new document that lands at the address of a freed one still gets a
    // different key.
    m_documentSerial = ++serial;

    const QString file =
        m_host->document()->filePath().isEmpty() ? path : m_host->document()->filePath();
    // Asked again for each document, since the window may have moved to a screen with another
    // ratio since the last one.
    m_model->setDevicePixelRatio(devicePixelRatioF());
    // The list gets its rows before bindDocument() compares and passes on selections. A selection
    // could not be shown in a list that still has no pages.
    setRenderSource(currentRenderSource());
    bindDocument();
    addRecentFile(file);

    // Nothing is selected yet, so this also selects the first page. The binding is in place by
    // now, and the selection reaches the thumbnail pane the module reads.
    if (m_host->document()->pageCount() > 0)
        setCurrentPage(0);
    updateTitle();
    updateActions();
    updateStatus();
    if (m_host->document()->wasRepaired()) {
        const int pages = m_host->document()->pageCount();
        showNotice(
            tr("This file was damaged and has been repaired; check the pages before "
               "saving over it") +
            (pages == 1 ? tr(" (1 page recovered)") : tr(" (%1 pages recovered)").arg(pages)));
    }
    const QStringList warnings = m_host->document()->warnings();
    // The bar holds one text: for a repaired file without pages this one replaces the notice about
    // the repair.
    if (m_host->document()->pageCount() == 0)
        showNotice(tr("%1 has no pages; insert or merge pages to fill it")
                       .arg(QFileInfo(path).fileName()));
    if (warnings.isEmpty())
        statusBar()->showMessage(tr("Opened %1").arg(QFileInfo(path).fileName()), 5000);
    else
        statusBar()->showMessage(
            tr("Opened %1, repaired: %2").arg(QFileInfo(path).fileName(), warnings.first()));
    // Sent last, when title, actions and pages already show the new document.
    emit documentOpened(path);
}

void KFolioMainWindow::showNotice(const QString& text)
{
    m_noticeText->setText(text);
    m_noticeBar->show();
}

QString KFolioMainWindow::noticeText() const
{
    // isHidden() is true only for a widget hidden itself. isVisible() would also be false while
    // the whole window is not on screen, and the notice of a window never shown could not be read.
    return m_noticeBar->isHidden() ? QString() : m_noticeText->text();
}

bool KFolioMainWindow::isBusy() const
{
    // Joins three kinds of work that do not know of each other: module commands and a busy
    // document in the host, a merge in the dock, and this window's own jobs in runJob().
    return m_host->isBusy() || m_mergeDock->isMerging() || m_job != Job::None;
}

// Shown in the status bar, not in a box: the command's own progress dialog is up, or the save's
// is about to be.
bool KFolioMainWindow::refusedWhileBusy(const QString& message, const QString& whileSaving)
{
    if (!isBusy())
        return false;
    // The saving text is used only for a save. During an undo, a redo or an arranging step the
    // general message appears.
    m_lastError = m_job == Job::Save ? whileSaving : message;
    statusBar()->showMessage(m_lastError, 5000);
    emit errorOccurred(m_lastError);
    return true;
}

void KFolioMainWindow::bindDocument()
{
    KPdfHostView* view = m_host->document()->view();
    KThumbnailPaneModel* pane = view->thumbnailPane();
    pane->setShown(true);
    // Handed over at the start because no focus event comes for a focus the list already has.
    pane->setFocus(m_list->hasFocus());
    pane->setSelection(selectedPages());
    // The connections are collected so that closeDocument() can cut them. The document may outlive
    // its time in this window, for instance while another window copies pages from it.
    m_documentConnections << connect(pane, &KThumbnailPaneModel::selectionChanged, this,
                                     &KFolioMainWindow::onPaneSelectionChanged)
                          << connect(view->notifier(), &KPdfViewNotifier::currentPageChanged, this,
                                     [this](int page) {
                                         // Stops an echo: onListCurrentChanged() sets the page in
                                         // this same view, which reports it back here.
                                         if (page != currentPage())
                                             setCurrentPage(page);
                                     })
                          << connect(view->notifier(), &KPdfViewNotifier::refreshRequested, this,
                                     [this](int) { scheduleRefresh(); });
    // The document's own signals arrive queued from the worker that changed the pages.
    KPdfDocumentNotifier* notifier = m_host->document()->notifier();
    m_documentConnections << connect(notifier, &KPdfDocumentNotifier::pagesChanged, this,
                                     &KFolioMainWindow::scheduleRefresh)
                          << connect(notifier, &KPdfDocumentNotifier::historyChanged, this,
                                     &KFolioMainWindow::updateActions)
                          << connect(notifier, &KPdfDocumentNotifier::modifiedChanged, this,
                                     [this](bool) {
                                         updateTitle();
                                         updateActions();
                                     })
                          // The pages a detection found stay marked, with their scores, while
                          // the command asks about them; it clears them when it returns.
                          << connect(notifier, &KPdfDocumentNotifier::blankDetectionFinished, this,
                                     &KFolioMainWindow::showDetectedBlankPages)
                          << connect(notifier, &KPdfDocumentNotifier::saved, this,
                                     [this](const QString& path) {
                                         updateTitle();
                                         updateActions();
                                         addRecentFile(path);
                                     });
    // The handler calls into this window; the host takes it off again in its closeDocument().
    m_host->document()->setSavePromptHandler([this] { return answerSavePrompt(); });
    m_mergeDock->setModel(view->mergePanel());
    m_mergeDock->setDocument(m_host->document());
    // Dragged pages carry this key. onPagesDropped() tells by it whether to move pages within the
    // document or copy them from another window.
    m_list->setDocumentKey(documentKey());
}

void KFolioMainWindow::closeDocument()
{
    if (!m_host->document())
        return;
    // Cut first, so that nothing announced while the document is taken apart comes back into the
    // window.
    for (const QMetaObject::Connection& c : qAsConst(m_documentConnections))
        disconnect(c);
    m_documentConnections.clear();
    m_list->setDocumentKey(QByteArray());
    m_cutPages.clear();
    // The dock and the list let go before m_host->closeDocument(), as they work with objects that
    // belong to the document or its view.
    m_mergeDock->setDocument(nullptr);
    m_mergeDock->setModel(nullptr);
    // The model first, so the list lets go of the pages before the document goes.
    m_model->clear();
    m_pageView->setPages({}, nullptr);
    // Every queue, the retired ones too, lets go of the document before the host closes it.
    qDeleteAll(findChildren<KPageRenderQueue*>(QString(), Qt::FindDirectChildrenOnly));
    // Both pointed at queues deleted on the line above; setRenderSource() would otherwise call
    // retire() on them when the next document opens.
    m_thumbnailQueue = nullptr;
    m_pageQueue = nullptr;
    m_host->closeDocument();
    m_noticeBar->hide();
    updateTitle();
    updateActions();
    updateStatus();
    emit documentClosed();
}

// Several signals may announce one change (the module's refresh, the document's pages): one
// refresh, once the event loop is back.
// While an undo or a redo runs on its worker, the refresh waits for its end: pagesRefreshed comes
// once the step has returned, as it did when steps ran on the GUI thread.
void KFolioMainWindow::scheduleRefresh()
{
    if (m_job != Job::None) {
        m_refreshAfterJob = true;
        return;
    }
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QTimer::singleShot(0, this, [this] {
        if (!m_refreshPending)
            return; // refreshed already (an arranging command shows its result at once)
        m_refreshPending = false;
        // A job may have started after this was scheduled: runJob() turns an event loop of its
        // own, and this timer can fire in it. The refresh is then handed on to the job's end.
        if (m_job != Job::None)
            m_refreshAfterJob = true;
        else
            refreshPages();
    });
}

// What the render queues read: the document's current state in memory, asked for only when a
// page is first drawn. The queue holds the document while it lives.
KPageRenderQueue::Source KFolioMainWindow::currentRenderSource()
{
    KComPtr<KPdfHostDocument> document(m_host->document());
    return [document](bool* busy) { return document->stateSnapshot(busy); };
}

void KFolioMainWindow::setRenderSource(const KPageRenderQueue::Source& source)
{
    // The new queues are handed to the model and the page view before the old ones are retired, so
    // neither view is left asking a retired queue. An empty source gives both views null queues.
    // The queues are children of the window, which is how closeDocument() finds them.
    KPageRenderQueue* thumbnails = nullptr;
    KPageRenderQueue* pages = nullptr;
    if (source) {
        // The size is in device pixels: at ratio 2 the box of 120x160 becomes 240x320, so
        // thumbnails stay sharp.
        thumbnails = new KPageRenderQueue(source, ThumbnailBox * devicePixelRatioF(),
                                          thumbnailWorkers(), ThumbnailQueueCapacity, this);
        pages = new KPageRenderQueue(source, PageBox, PageWorkers, PageQueueCapacity, this);
        thumbnails->followVisibility(m_list);
        pages->followVisibility(m_pageView);
    }
    const int count = m_host->document()->pageCount();
    m_model->setPages(count, thumbnails);
    // The page view gets the sizes of all pages up front, so it can lay out and scroll the whole
    // document before a page has been rendered.
    QVector<QSizeF> sizes(count);
    for (int i = 0; i < count; ++i)
        sizes[i] = m_host->document()->pageSize(i);
    m_pageView->setPages(sizes, pages);
    // Their workers may be freeing a parsed state of the whole document: not waited for here.
    if (m_thumbnailQueue)
        m_thumbnailQueue->retire();
    if (m_pageQueue)
        m_pageQueue->retire();
    m_thumbnailQueue = thumbnails;
    m_pageQueue = pages;
}

// Pages changed (an operation, undo, redo, a save): page count, thumbnails and the page view
// follow; the selection keeps what still exists.
void KFolioMainWindow::refreshPages()
{
    m_refreshPending = false;
    if (!m_host->document())
        return;
    // Both are read before setRenderSource() gives the list new rows, as the selection may not
    // survive that.
    int current = currentPage();
    QVector<int> selected = selectedPages();
    // Set by runArrange(), which knows where the pages it worked on now stand. The flag serves for
    // one refresh; without it the same page numbers stay selected, whatever pages now bear them.
    if (m_selectAfterRefresh) {
        m_selectAfterRefresh = false;
        selected = m_selectionAfterRefresh;
        if (!selected.isEmpty())
            current = selected.first();
    }
    // The pages a cut marked may be elsewhere now.
    m_cutPages.clear();
    setRenderSource(currentRenderSource());
    const int count = m_host->document()->pageCount();
    // With {3, 9} selected and 8 pages left, only 3 is kept.
    QVector<int> kept;
    for (int page : selected)
        if (page < count)
            kept << page;
    selectPages(kept);
    // Clamped to the new range: page 9 of what are now 8 pages becomes 7, and no current page (-1)
    // becomes 0. The selection is set before this, so the current page moves without altering it;
    // if nothing was kept, the current page becomes the selection.
    if (count > 0)
        setCurrentPage(std::clamp(current, 0, count - 1));
    if (!kept.isEmpty())
        m_list->scrollTo(m_model->index(kept.first()));
    // Told directly, because the list sends no change signal when the current row is the same as
    // before.
    m_pageView->setCurrentPage(currentPage());
    m_mergeDock->setDocumentPageCount(count);
    updateTitle();
    updateActions();
    updateStatus();
    emit pagesRefreshed();
}

bool KFolioMainWindow::save()
{
    return m_host->document() && saveTo(m_host->document()->filePath(), false);
}

bool KFolioMainWindow::saveAs(const QString& path)
{
    return m_host->document() && !path.isEmpty() && saveTo(path, true);
}

bool KFolioMainWindow::saveTo(const QString& path, bool full)
{
    // Asks only about this window's own jobs, not about isBusy(). A module command may be running
    // here: its save prompt reaches answerSavePrompt(), which calls save(), and a check for
    // running commands would refuse the very save it asked for.
    if (refusedWhileWorking())
        return false;
    KPdfHostDocument::SaveOptions options;
    QString error;
    KPdfHostDocument::SaveFailure failure = KPdfHostDocument::SaveFailure::None;
    bool saved = runSave(path, full, options, &error, &failure);
    // The first attempt does not overwrite a read-only file. Only that one failure leads to a
    // question, and only a yes to a second attempt with overwriteReadOnly set. A no counts as the
    // user's choice and gets a status message, not an error box.
    if (!saved && failure == KPdfHostDocument::SaveFailure::ReadOnlyTarget) {
        if (!confirmReplaceReadOnly(path)) {
            m_lastError = tr("Not saved: %1 is read-only").arg(QFileInfo(path).fileName());
            statusBar()->showMessage(m_lastError, 5000);
            return false;
        }
        options.overwriteReadOnly = true;
        saved = runSave(path, full, options, &error, &failure);
    }
    if (!saved) {
        reportError(error);
        return false;
    }
    statusBar()->showMessage(tr("Saved %1").arg(QFileInfo(path).fileName()), 5000);
    updateTitle();
    updateActions();
    // The document's path is asked for again, as a full save makes the new file the document's
    // own.
    if (full)
        addRecentFile(m_host->document()->filePath());
    emit documentSaved(m_host->document()->filePath());
    return true;
}

bool KFolioMainWindow::refusedWhileWorking()
{
    if (m_job == Job::None)
        return false;
    m_lastError = m_job == Job::Save ? tr("The document is being saved; wait for the save to end")
                  : m_job == Job::Arrange ? tr("Wait for the pages to be arranged")
                                          : tr("Wait for the undo or redo to end");
    statusBar()->showMessage(m_lastError, 5000);
    emit errorOccurred(m_lastError);
    return true;
}

bool KFolioMainWindow::runSave(const QString& path, bool full,
                               const KPdfHostDocument::SaveOptions& options, QString* error,
                               KPdfHostDocument::SaveFailure* failure)
{
    // Sent for each attempt, so a save repeated over a read-only file announces itself twice.
    emit saveStarted(path);
    // The work captures copies of path and options because it runs on another thread. Its error
    // text and failure kind come back through the job, which copies them out once the work has
    // ended.
    return runJob(
        Job::Save, tr("Saving"), tr("Saving %1...").arg(QFileInfo(path).fileName()),
        [path, full, options](KPdfHostDocument* document, QString* why,
                              KPdfHostDocument::SaveFailure* kind) {
            // An incremental save writes to the document's own file and does not use `path`.
            // save() passes that same file's path, which then serves for the messages.
            return full ? document->saveAs(path, true, options, why, kind)
                        : document->save(options, why, kind);
        },
        error, failure);
}

// The work runs on a worker while the event loop goes on: the window paints and moves, refuses
// commands, Open, Close, a drop and Quit meanwhile (isBusy()), and shows the host's progress
// dialog once the work has taken JobProgressDelayMs. Returns when the work has ended.
bool KFolioMainWindow::runJob(Job kind, const QString& title, const QString& message,
                              KDocumentJob::Work work, QString* error,
                              KPdfHostDocument::SaveFailure* failure)
{
    KDocumentJob job;
    // The window runs one job at a time. The member is tested first, so a second job is not even
    // started. A document that does not accept the job gives the same answer.
    if (m_job != Job::None || !job.start(m_host->document(), std::move(work))) {
        *error = tr("%1 is not possible now").arg(title);
        *failure = KPdfHostDocument::SaveFailure::Other;
        return false;
    }
    // Set before any event can be handled. From here on isBusy() is true, and commands, Open and
    // Close are refused although the event loop runs.
    m_job = kind;
    updateActions();

    // Locals are destroyed in reverse order, so the dialog is released before the cancel object it
    // was given. `noCancel` has to stay declared above `dialog`.
    NoCancel noCancel;
    KComPtr<IShellDialog> dialog;
    QEventLoop loop;
    QTimer delay;
    delay.setSingleShot(true);
    // A job that ends within the delay shows no dialog. Creating the dialog takes time, so the job
    // is tested once more before ShowModal(): a dialog opened after the end would have nobody left
    // to close it. ShowModal() does not return until the handler below closes the dialog.
    connect(&delay, &QTimer::timeout, this, [&] {
        dialog = createJobProgress(title, message, &noCancel);
        std::int32_t result = 0;
        if (dialog && job.isRunning())
            dialog->ShowModal(&result);
    });
    // With the loop as receiver, the handler runs on this thread and not on the worker. It stops
    // the timer so no dialog comes late, closes one that is up, which ends its inner event loop,
    // and then lets the outer loop end.
    connect(&job, &KDocumentJob::finished, &loop, [&] {
        delay.stop();
        if (dialog)
            dialog->Close();
        loop.quit();
    });
    delay.start(JobProgressDelayMs);
    // The application quitting ends every event loop; the work still goes to its end.
    while (job.isRunning())
        loop.exec();

    // Reset before the calls below: updateActions() would keep everything disabled, and
    // scheduleRefresh() would put the refresh off again for a job that is over.
    m_job = Job::None;
    updateActions();
    if (m_refreshAfterJob) {
        m_refreshAfterJob = false;
        scheduleRefresh();
    }
    *error = job.errorString();
    *failure = job.failure();
    return job.succeeded();
}

// The host's progress dialog: a bar that only says work goes on (neither the writer nor the
// history reports steps), and no Cancel (see KDocumentJob).
KComPtr<IShellDialog> KFolioMainWindow::createJobProgress(const QString& title,
                                                          const QString& message,
                                                          IKPdfCancelExec* cancel)
{
    KComPtr<IShellDialog> dialog;
    // Without a dialog the work still runs to its end; the user just sees no progress. A success
    // status with a null pointer is treated as a failure too.
    if (kFailed(m_host->dialogManager()->CreateShellDialog(KDlgHostProgress, nullptr, 0, 0, cancel,
                                                           dialog.put())) ||
        !dialog)
        return KComPtr<IShellDialog>();
    if (KComPtr<IKPdfProgressHost> progress = dialog.query<IKPdfProgressHost>()) {
        progress->SetTitle(title);
        progress->SetMessage(message);
        progress->SetRange(0, 0);
        progress->SetPrepareFlag(0);
    }
    return dialog;
}

bool KFolioMainWindow::confirmReplaceReadOnly(const QString& path)
{
    if (!m_interactive)
        return m_replaceReadOnlyAnswer;
    QMessageBox box(QMessageBox::Warning, tr("folio"),
                    tr("%1 is read-only. Replace it anyway?").arg(QFileInfo(path).fileName()),
                    QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("FolioReadOnlyPrompt"));
    setSpyName(&box, "FolioReadOnlyPrompt");
    QPushButton* replace = box.addButton(tr("&Replace"), QMessageBox::AcceptRole);
    setSpyName(replace, "FolioReadOnlyReplace");
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    setSpyName(cancel, "FolioReadOnlyCancel");
    // Enter and Escape both mean Cancel here, so the read-only file is replaced only by choosing
    // Replace on purpose.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == replace;
}

void KFolioMainWindow::onSaveAs()
{
    if (!m_host->document() || !m_interactive)
        return;
    // Starts from the current path. If the user picks that same file, saveAs() still writes it in
    // full and not incrementally.
    const QString path = askForPdfPath(tr("Save PDF as"), m_host->document()->filePath());
    if (!path.isEmpty())
        saveAs(path);
}

bool KFolioMainWindow::undo()
{
    return stepHistory(false);
}

bool KFolioMainWindow::redo()
{
    return stepHistory(true);
}

// On a worker too: a step may wait for a render worker that is writing the state just changed.
bool KFolioMainWindow::stepHistory(bool forward)
{
    // Without a document nothing happens and nothing is said; during another job the reason goes
    // to the status bar.
    if (!m_host->document() || refusedWhileWorking())
        return false;
    QString error;
    KPdfHostDocument::SaveFailure ignored = KPdfHostDocument::SaveFailure::None;
    // The document's change signals arrive while the job runs and are kept in m_refreshAfterJob.
    // The refresh they lead to comes on a later turn of the event loop, so on return the
    // thumbnails may still show the old pages; pagesRefreshed tells when they are current.
    const bool stepped = runJob(
        Job::History, forward ? tr("Redo") : tr("Undo"),
        forward ? tr("Redoing...") : tr("Undoing..."),
        [forward](KPdfHostDocument* document, QString* why, KPdfHostDocument::SaveFailure*) {
            return forward ? document->redo(why) : document->undo(why);
        },
        &error, &ignored);
    // A step that fails gets a status message only: no box, and no errorOccurred.
    if (!stepped) {
        m_lastError = error;
        statusBar()->showMessage(error, 5000);
        return false;
    }
    // "Merged." spoke of pages that are no longer there (or are back).
    m_mergeDock->clearStatus();
    return true;
}

KFolioMainWindow::SaveChoice KFolioMainWindow::askToSave(const QString& question)
{
    if (!m_interactive)
        return m_savePromptAnswer;
    QMessageBox box(QMessageBox::Question, tr("folio"), question, QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("FolioSavePrompt"));
    setSpyName(&box, "FolioSavePrompt");
    QPushButton* saveButton = box.addButton(tr("&Save"), QMessageBox::AcceptRole);
    setSpyName(saveButton, "FolioSavePromptSave");
    QPushButton* discard = box.addButton(tr("&Don't save"), QMessageBox::DestructiveRole);
    setSpyName(discard, "FolioSavePromptDiscard");
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    setSpyName(cancel, "FolioSavePromptCancel");
    // Enter saves and Escape cancels, so neither key throws changes away.
    box.setDefaultButton(saveButton);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == saveButton)
        return SaveChanges;
    if (box.clickedButton() == discard)
        return DiscardChanges;
    return CancelClose;
}

// The document's save prompt, as the module's merge command asks it: 2 stops the command.
int KFolioMainWindow::answerSavePrompt()
{
    // 1 lets the command go on, 2 stops it. An unchanged document needs no question. After Save
    // the answer depends on the outcome: a save that failed gives 2, so the command does not work
    // on changes the user wanted on disk first.
    if (!m_host->document() || !m_host->document()->isModified())
        return 1;
    switch (askToSave(tr("The pages of %1 were changed. Save them first?")
                          .arg(QFileInfo(m_host->document()->filePath()).fileName()))) {
    case SaveChanges:
        return save() ? 1 : 2;
    case DiscardChanges:
        return 1;
    case CancelClose:
        break;
    }
    return 2;
}

bool KFolioMainWindow::requestCloseDocument()
{
    // With nothing open there is nothing to lose: the answer is true, and callers such as
    // closeEvent() can go on.
    if (!m_host->document())
        return true;
    if (refusedWhileBusy(tr("Cannot close the document while a page command is running"),
                         tr("Cannot close the document while it is being saved")))
        return false;
    if (m_host->document()->isModified()) {
        switch (askToSave(tr("Save the changes to %1 before closing?")
                              .arg(QFileInfo(m_host->document()->filePath()).fileName()))) {
        case SaveChanges:
            // A save that fails or is declined calls the closing off, and the document stays open
            // with its changes.
            if (!save())
                return false;
            break;
        case DiscardChanges:
            break;
        case CancelClose:
            return false;
        }
    }
    closeDocument();
    return true;
}

void KFolioMainWindow::closeEvent(QCloseEvent* event)
{
    // Checked here before requestCloseDocument() so the message speaks of quitting, and so that a
    // busy window without a document is held back too.
    if (refusedWhileBusy(tr("Cannot quit while a page command is running"),
                         tr("Cannot quit while the document is being saved"))) {
        event->ignore();
        return;
    }
    if (!requestCloseDocument()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

QStringList KFolioMainWindow::recentFiles() const
{
    // Read from the settings each time and not kept in the window, so a file opened in another
    // window of the process is in the list as well.
    return KSettings().value(QStringLiteral("folio/recentFiles")).toStringList();
}

void KFolioMainWindow::addRecentFile(const QString& path)
{
    if (!m_remembersRecentFiles)
        return;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList files = recentFiles();
    // Taken out and put in front: opening c with the list a, b, c gives c, a, b without a
    // duplicate. Paths are made absolute first, so one file reached by two relative paths is one
    // entry.
    files.removeAll(absolute);
    files.prepend(absolute);
    while (files.size() > MaxRecentFiles)
        files.removeLast();
    KSettings settings;
    settings.setValue(QStringLiteral("folio/recentFiles"), files);
    updateRecentMenu();
}

void KFolioMainWindow::updateRecentMenu()
{
    if (!m_recentMenu)
        return;
    m_recentMenu->clear();
    const QStringList files = recentFiles();
    int n = 0;
    for (const QString& path : files) {
        // The number becomes the entry's mnemonic, so a digit key picks a file while the menu is
        // open.
        QAction* action =
            m_recentMenu->addAction(tr("&%1 %2").arg(++n).arg(QDir::toNativeSeparators(path)));
        setSpyName(action, qPrintable(QStringLiteral("FolioActionRecent%1").arg(n)));
        connect(action, &QAction::triggered, this, [this, path] { openAfterAsking(path); });
    }
    m_recentMenu->setEnabled(!files.isEmpty());
}

void KFolioMainWindow::highlightPages(const QVector<int>& pages, const QVector<double>& scores)
{
    QHash<int, double> marks;
    // Scores go with pages by position. A page without one is marked with -1: pages {2, 5} with
    // scores {0.9} give 2 the score 0.9 and 5 the score -1.
    for (int i = 0; i < pages.size(); ++i)
        marks.insert(pages[i], i < scores.size() ? scores[i] : -1.0);
    m_model->setHighlights(marks);
    // The pages may come in any order, so the smallest is looked up to show the first mark in the
    // document.
    if (!pages.isEmpty())
        m_list->scrollTo(m_model->index(*std::min_element(pages.begin(), pages.end())));
}

void KFolioMainWindow::clearHighlightedPages()
{
    m_model->setHighlights({});
}

QVector<int> KFolioMainWindow::highlightedPages() const
{
    // The keys of a hash come in no fixed order.
    QVector<int> pages = m_model->highlights().keys().toVector();
    std::sort(pages.begin(), pages.end());
    return pages;
}

void KFolioMainWindow::showDetectedBlankPages()
{
    KPdfHostDocument* document = m_host->document();
    // The signal may arrive when no command of this window is running. triggerCommand() takes the
    // marks away at its end, so marks set outside a command would stay.
    if (!document || m_host->commandDepth() == 0)
        return;
    const QVector<int> pages = document->blankPages();
    const QVector<double> all = document->blankPageScores();
    // The two lists are built differently: `pages` holds page numbers, while `all` is indexed by
    // page. Pages {1, 3} with scores {0.1, 0.98, 0.2, 0.99} give {0.98, 0.99}.
    QVector<double> scores;
    for (int page : pages)
        scores << all.value(page, -1.0);
    highlightPages(pages, scores);
}

bool KFolioMainWindow::triggerCommand(int command, int index, const QVariantMap& extra)
{
    if (refusedWhileBusy(tr("Cannot start a page command while another one is running"),
                         tr("Cannot start a page command while the document is being saved")))
        return false;
    // Only adding pages makes sense in a document without any.
    if (m_host->document() && m_host->document()->pageCount() == 0 &&
        command != KActionInsertPages && command != KActionMergePages) {
        m_lastError =
            tr("%1 has no pages").arg(QFileInfo(m_host->document()->filePath()).fileName());
        statusBar()->showMessage(m_lastError, 10000);
        emit errorOccurred(m_lastError);
        return false;
    }
    // Compared after the command: a higher count means the module had the editor's content saved
    // instead of doing its work.
    const int commits = m_host->editState()->commitCount();
    QString error;
    // A guarded pointer, since the widget may be deleted while the command's dialogs are up. Focus
    // goes back only to a widget still visible in this window.
    const QPointer<QWidget> focus = QApplication::focusWidget();
    const bool triggered = m_host->triggerCommand(command, index, extra, &error);
    // The command's dialogs have closed: the window takes the keys again (Ctrl+S, Ctrl+Z)
    // without waiting for the window manager.
    if (isVisible()) {
        raise();
        activateWindow();
        if (focus && focus->window() == this && focus->isVisible())
            focus->setFocus(Qt::ActiveWindowFocusReason);
    }
    // The detected pages were marked for the command's question only.
    if (command == KActionDeleteBlankPages)
        clearHighlightedPages();
    if (!triggered) {
        m_lastError = error;
        statusBar()->showMessage(m_lastError, 5000);
        return false;
    }
    updateStatus();
    // The module refuses a document that forbids changing its pages without a word.
    if (m_host->document() && (m_host->document()->GetPermissionFlags() & 1024u) == 0) {
        // The call still counts as triggered and the function returns true; the refusal shows only
        // in m_lastError, the status bar and the signal.
        m_lastError = tr("%1 does not allow changing its pages")
                          .arg(QFileInfo(m_host->document()->filePath()).fileName());
        statusBar()->showMessage(m_lastError, 10000);
        emit errorOccurred(m_lastError);
    }
    // Saving the editor's content ends the command before it starts: say what comes next.
    if (m_host->editState()->commitCount() != commits)
        statusBar()->showMessage(tr("The editor's content is saved; start the command again"),
                                 10000);
    return true;
}

QAction* KFolioMainWindow::pageAction(int command) const
{
    for (size_t i = 0; i < KFolioCommands::all().size(); ++i)
        if (KFolioCommands::all()[i].command == command)
            return m_pageActions[i];
    return nullptr;
}

QAction* KFolioMainWindow::thumbnailAction(int command) const
{
    for (size_t i = 0; i < KFolioCommands::all().size(); ++i)
        if (KFolioCommands::all()[i].command == command)
            return m_thumbnailActions[i];
    return nullptr;
}

QString KFolioMainWindow::pageCountText() const
{
    return m_pageCountLabel->text();
}

QString KFolioMainWindow::pagePositionText() const
{
    return m_pagePositionLabel->text();
}

QString KFolioMainWindow::selectionText() const
{
    return m_selectionLabel->text();
}

QVector<int> KFolioMainWindow::selectedPages() const
{
    // The selection model keeps ranges in the order they were made, and these may overlap. Sorting
    // and removing duplicates gives the ascending, zero-based list that formatRuns(),
    // refreshPages() and the arranging commands depend on.
    QVector<int> pages;
    const QItemSelection selection = m_list->selectionModel()->selection();
    for (const QItemSelectionRange& range : selection)
        for (int row = range.top(); row <= range.bottom(); ++row)
            pages << row;
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    return pages;
}

void KFolioMainWindow::selectPages(const QVector<int>& pages)
{
    // Neighbouring pages are joined into ranges and selected in one call: {1, 2, 3, 7} becomes 1
    // to 3 and 7. The list then reports one change instead of one for each page, which counts in a
    // document of thousands.
    QVector<int> sorted = pages;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    QItemSelection selection;
    const int count = m_model->rowCount();
    for (int i = 0; i < sorted.size();) {
        int j = i;
        while (j + 1 < sorted.size() && sorted[j + 1] == sorted[j] + 1)
            ++j;
        // A run that reaches outside the document is left out as a whole, which is why
        // refreshPages() drops the missing pages before it calls this.
        if (sorted[i] >= 0 && sorted[j] < count)
            selection.select(m_model->index(sorted[i]), m_model->index(sorted[j]));
        i = j + 1;
    }
    // An empty list of pages clears the selection.
    m_list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

int KFolioMainWindow::currentPage() const
{
    const QModelIndex current = m_list->selectionModel()->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void KFolioMainWindow::setCurrentPage(int page)
{
    // A page outside the document is ignored, and with an empty list so is every number.
    if (page < 0 || page >= m_model->rowCount())
        return;
    const QModelIndex index = m_model->index(page);
    // A page with nothing selected becomes the selection, as a click would make it.
    const auto flags = m_list->selectionModel()->hasSelection()
                           ? QItemSelectionModel::NoUpdate
                           : QItemSelectionModel::ClearAndSelect;
    // This makes the list report a new current page, and onListCurrentChanged() carries it to the
    // host's view and the page view.
    m_list->selectionModel()->setCurrentIndex(index, flags);
    m_list->scrollTo(index);
}

QDialog* KFolioMainWindow::createUsageLogDialog()
{
    auto* core = KCoreApplication::instance();
    return new KUsageLogDialog(core ? core->getDcInfo() : nullptr, this);
}

void KFolioMainWindow::onOpen()
{
    if (!m_interactive)
        return;
    const QString path = QFileDialog::getOpenFileName(this, tr("Open PDF"), QString(),
                                                      tr("PDF files (*.pdf);;All files (*)"));
    if (!path.isEmpty())
        openAfterAsking(path);
}

void KFolioMainWindow::onShowUsageLog()
{
    QDialog* dialog = createUsageLogDialog();
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

QDialog* KFolioMainWindow::createDiagnosticsLogDialog()
{
    auto* dialog = new QDialog(this);
    setSpyName(dialog, "FolioDiagnosticsLog");
    dialog->setWindowTitle(tr("Diagnostics log"));
    auto* layout = new QVBoxLayout(dialog);
    auto* text = new QPlainTextEdit(dialog);
    setSpyName(text, "FolioDiagnosticsText");
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The text is read once, when the dialog is made; entries added later show only in a new
    // dialog. A file that cannot be opened is treated as one that does not exist yet.
    QFile file(QDir(KSettings::storeDirectory()).filePath(QStringLiteral("diagnostics.jsonl")));
    if (file.open(QIODevice::ReadOnly | QIODevice::Text))
        text->setPlainText(QString::fromUtf8(file.readAll()));
    else
        text->setPlaceholderText(tr("Nothing has been recorded."));
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    setSpyName(buttons->button(QDialogButtonBox::Close), "FolioDiagnosticsClose");
    // The Close button of a button box has the reject role, so it is rejected() that fires and not
    // accepted().
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog->resize(720, 360);
    return dialog;
}

void KFolioMainWindow::onAbout()
{
    if (!m_interactive)
        return;
    QMessageBox::about(
        this, tr("About folio"),
        tr("<p><b>folio</b> %1</p><p>A small PDF page editor: the reference host of the "
           "folioshift page commands.</p><p>Page commands: %2</p>")
            .arg(QCoreApplication::applicationVersion(),
                 m_host->moduleLoader()->isLoaded()
                     ? QDir::toNativeSeparators(m_host->moduleLoader()->modulePath())
                     : m_host->moduleLoader()->errorString().toHtmlEscaped()));
}

void KFolioMainWindow::onListSelectionChanged()
{
    if (KPdfHostView* v = view()) {
        // The flag keeps the pane's own selectionChanged from coming back through
        // onPaneSelectionChanged() while the list is the one that changed.
        m_syncingSelection = true;
        v->thumbnailPane()->setSelection(selectedPages());
        m_syncingSelection = false;
    }
    updateStatus();
    // Most arranging commands need selected pages, so their state follows the selection.
    updateArrangeActions(hasDocument() && m_job == Job::None);
}

void KFolioMainWindow::onListCurrentChanged(int row)
{
    // The host's view is told of real pages only, while the page view also gets -1 and so learns
    // that there is no current page.
    if (KPdfHostView* v = view()) {
        if (row >= 0)
            v->setCurrentPage(row);
    }
    m_pageView->setCurrentPage(row);
}

// The host or the module changed the pane's selection: show it.
void KFolioMainWindow::onPaneSelectionChanged(const QVector<int>& pages)
{
    // Two guards: the flag stops the echo of a change that began in the list, and the comparison
    // skips one that would change nothing.
    if (m_syncingSelection || pages == selectedPages())
        return;
    m_syncingSelection = true;
    // onListSelectionChanged() runs inside this call and passes the same pages back to the pane;
    // the flag stops them from going round again.
    selectPages(pages);
    m_syncingSelection = false;
    updateStatus();
}

void KFolioMainWindow::onThumbnailMenu(const QPoint& pos)
{
    if (!m_host->document())
        return;
    const QModelIndex index = m_list->indexAt(pos);
    // A right click on a page outside the selection selects that page alone. On a selected page
    // the whole selection stays, so the menu's command works on all of it.
    if (index.isValid() && !m_list->selectionModel()->isSelected(index))
        m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    // The position counts from the viewport and not from the list's frame, so it is mapped from
    // there.
    m_thumbnailMenu->popup(m_list->viewport()->mapToGlobal(pos));
}

void KFolioMainWindow::reportError(const QString& message)
{
    // The text is stored and the signal sent before the box opens, because the box blocks until it
    // is closed. Listeners do not have to wait for the user.
    m_lastError = message;
    statusBar()->showMessage(message, 10000);
    emit errorOccurred(message);
    if (m_interactive)
        QMessageBox::warning(this, tr("folio"), message);
}

void KFolioMainWindow::updateTitle()
{
    if (!m_host->document()) {
        setWindowTitle(tr("folio"));
        return;
    }
    const QString name = QFileInfo(m_host->document()->filePath()).fileName();
    setWindowTitle(m_host->document()->isModified() ? tr("*%1 - folio").arg(name)
                                                    : tr("%1 - folio").arg(name));
}

void KFolioMainWindow::updateActions()
{
    const bool open = bool(m_host->document());
    // While a save or an undo runs only what the user may still want to see stays on.
    const bool idle = open && m_job == Job::None;
    // Three levels build on each other: a document is open, no job runs on it, and a module is
    // loaded. The module's commands need all three; saving, undo and arranging do not need the
    // module.
    const bool commands = idle && m_host->moduleLoader()->isLoaded();
    // Stays on during a job: requestCloseDocument() then refuses and says why, which a greyed-out
    // entry could not do.
    m_closeAction->setEnabled(open);
    m_mergeDock->setEnabled(m_job == Job::None);
    // `idle` includes an open document, so the test before && also keeps this from calling into a
    // null document. Undo and redo below rely on the same.
    m_saveAction->setEnabled(idle && m_host->document()->isModified());
    m_saveAsAction->setEnabled(idle);
    const bool canUndo = idle && m_host->document()->canUndo();
    const bool canRedo = idle && m_host->document()->canRedo();
    m_undoAction->setEnabled(canUndo);
    m_undoAction->setText(canUndo ? tr("&Undo %1").arg(m_host->document()->undoText())
                                  : tr("&Undo"));
    m_redoAction->setEnabled(canRedo);
    m_redoAction->setText(canRedo ? tr("&Redo %1").arg(m_host->document()->redoText())
                                  : tr("&Redo"));
    for (QAction* action : m_pageActions)
        action->setEnabled(commands);
    for (QAction* action : m_thumbnailActions)
        action->setEnabled(commands);
    for (QAction* action : m_floatTool->actions())
        action->setEnabled(commands);
    for (QAction* action : qAsConst(m_shortcutActions))
        action->setEnabled(commands);
    updateArrangeActions(idle);
}

void KFolioMainWindow::updateStatus()
{
    updatePagePosition();
    if (!m_host->document()) {
        m_pageCountLabel->setText(tr("No document"));
        m_selectionLabel->clear();
        return;
    }
    const int count = m_host->document()->pageCount();
    m_pageCountLabel->setText(count == 1 ? tr("1 page") : tr("%1 pages").arg(count));
    const QVector<int> pages = selectedPages();
    if (pages.isEmpty()) {
        m_selectionLabel->setText(tr("No pages selected"));
        return;
    }
    bool truncated = false;
    // Up to six runs are spelled out. With seven or more the label gives only the number of pages,
    // as a list cut short would look complete.
    const QString runs = formatRuns(pages, 6, &truncated);
    if (pages.size() == 1)
        m_selectionLabel->setText(tr("Selected: page %1").arg(runs));
    else if (truncated)
        m_selectionLabel->setText(tr("Selected: %1 pages").arg(pages.size()));
    else
        m_selectionLabel->setText(tr("Selected: %1 pages (%2)").arg(pages.size()).arg(runs));
}

void KFolioMainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (!firstPdf(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        QMainWindow::dragEnterEvent(event);
}

void KFolioMainWindow::dropEvent(QDropEvent* event)
{
    const QString path = firstPdf(event->mimeData());
    if (path.isEmpty()) {
        QMainWindow::dropEvent(event);
        return;
    }
    // Tested here so the drag's source learns that the drop was refused. openAfterAsking() tests
    // again, since a command may start before the queued call runs.
    if (refusedWhileBusy(
            tr("Cannot open %1 while a page command is running").arg(QFileInfo(path).fileName()),
            tr("Cannot open %1 while the document is being saved")
                .arg(QFileInfo(path).fileName()))) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Opened after the drop has finished, so a message box does not run inside the drag.
    QMetaObject::invokeMethod(
        this, [this, path] { openAfterAsking(path); }, Qt::QueuedConnection);
}

// The thumbnail pane's focus, as the view reports it (state 4). A menu, a popup or a dialog
// taking over for a moment leaves it with the pane, as the command it starts expects.
bool KFolioMainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        if (KPdfHostView* v = view()) {
            if (event->type() == QEvent::FocusIn) {
                v->thumbnailPane()->setFocus(true);
            } else {
                // Only a move of the focus to another widget takes it from the pane. For the three
                // other reasons the pane stays focused, and a command picked from a menu still
                // finds the thumbnails' selection.
                const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
                if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason &&
                    reason != Qt::MenuBarFocusReason)
                    v->thumbnailPane()->setFocus(false);
            }
        }
    }
    // The focus events are only watched here and go on to the list as usual.
    return QMainWindow::eventFilter(watched, event);
}

// --- Arranging pages by hand -------------------------------------------------------------------
// The window's own commands (KFolioCommands::arrange()): each runs on a worker through runJob(),
// is one undo step of the document, and shows its result before it returns.

namespace {

QString arrangeFailure(const QString& what, HRESULT hr)
{
    // Cast to unsigned and padded to eight hex digits: a failure code is negative as a signed
    // number, and this way 0x80004005 appears in its usual form.
    return QCoreApplication::translate("KFolioMainWindow", "%1 failed (error 0x%2)")
        .arg(what)
        .arg(quint32(hr), 8, 16, QLatin1Char('0'));
}

// The engine's status as the job's outcome.
bool arrangeSucceeded(HRESULT hr, const QString& what, QString* why)
{
    if (!kFailed(hr))
        return true;
    *why = arrangeFailure(what, hr);
    return false;
}

} // namespace

void KFolioMainWindow::createArrangeActions()
{
    for (size_t i = 0; i < KFolioCommands::arrange().size(); ++i) {
        const KFolioArrangeCommand& row = KFolioCommands::arrange()[i];
        const KArrangeCommand command = row.command;
        const QString name = QLatin1String(row.spyName);

        // Each row gives a menu action that shows the key, a context menu action without one and,
        // where keyOnPages is set, a third that answers the key in the thumbnails and the page.
        // Only one of them reacts to the key, as otherwise it would be ambiguous.
        auto* menu = new QAction(tr(row.text), this);
        setSpyName(menu, qPrintable(QStringLiteral("FolioAction%1").arg(name)));
        menu->setShortcut(QKeySequence(row.key));
        if (row.keyOnPages)
            menu->setShortcutContext(Qt::WidgetShortcut); // label only
        connect(menu, &QAction::triggered, this, [this, command] { triggerArrange(command); });
        m_arrangeActions[i] = menu;

        auto* thumbnail = new QAction(tr(row.text), this);
        setSpyName(thumbnail, qPrintable(QStringLiteral("FolioThumbAction%1").arg(name)));
        connect(thumbnail, &QAction::triggered, this, [this, command] { triggerArrange(command); });
        m_arrangeThumbnailActions[i] = thumbnail;

        if (row.keyOnPages) {
            auto* key = new QAction(tr(row.text), this);
            setSpyName(key, qPrintable(QStringLiteral("FolioAction%1Shortcut").arg(name)));
            key->setShortcut(QKeySequence(row.key));
            key->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            connect(key, &QAction::triggered, this, [this, command] { triggerArrange(command); });
            m_list->addAction(key);
            m_pageView->addAction(key);
            m_arrangeShortcuts << key;
        }
    }

    m_clearCutAction = new QAction(tr("Forget the cut pages"), this);
    setSpyName(m_clearCutAction, "FolioActionClearCut");
    // updateArrangeActions() keeps this action off while no pages are cut, so Escape is not taken
    // from other uses in these widgets.
    m_clearCutAction->setShortcut(QKeySequence(Qt::Key_Escape));
    m_clearCutAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(m_clearCutAction, &QAction::triggered, this, &KFolioMainWindow::clearCut);
    m_list->addAction(m_clearCutAction);
    m_pageView->addAction(m_clearCutAction);

    m_newWindowAction = new QAction(tr("&New Window"), this);
    setSpyName(m_newWindowAction, "FolioActionNewWindow");
    m_newWindowAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    connect(m_newWindowAction, &QAction::triggered, this, [this] { openNewWindow(); });
}

// Enabled with a document and a selection, while nothing else runs; paste also needs cut pages
// and Escape a cut to forget.
void KFolioMainWindow::updateArrangeActions(bool idle)
{
    // The selection signals are connected before the actions exist, so this may be called too
    // early; there is nothing to update then.
    if (!m_arrangeActions[0])
        return;
    // `idle` covers this window's jobs only, so module commands and merging are asked about here.
    const bool ready = idle && !m_host->isBusy() && !m_mergeDock->isMerging();
    const bool selection = ready && !selectedPages().isEmpty();
    for (size_t i = 0; i < KFolioCommands::arrange().size(); ++i) {
        const KArrangeCommand command = KFolioCommands::arrange()[i].command;
        // Paste is the one command that looks at the cut pages and the current page, where they
        // are to go, and not at the selection.
        const bool enabled = command == KArrangeCommand::Paste
                                 ? ready && !m_cutPages.isEmpty() && currentPage() >= 0
                                 : selection;
        m_arrangeActions[i]->setEnabled(enabled);
        m_arrangeThumbnailActions[i]->setEnabled(enabled);
    }
    // The keys stay on without a selection; the commands behind them check for one themselves.
    for (QAction* key : qAsConst(m_arrangeShortcuts))
        key->setEnabled(ready);
    m_clearCutAction->setEnabled(!m_cutPages.isEmpty());
    // The list takes dropped pages only while an arranging command could run.
    m_list->setAcceptsPages(ready);
}

QAction* KFolioMainWindow::arrangeAction(KArrangeCommand command) const
{
    for (size_t i = 0; i < KFolioCommands::arrange().size(); ++i)
        if (KFolioCommands::arrange()[i].command == command)
            return m_arrangeActions[i];
    return nullptr;
}

QAction* KFolioMainWindow::arrangeThumbnailAction(KArrangeCommand command) const
{
    for (size_t i = 0; i < KFolioCommands::arrange().size(); ++i)
        if (KFolioCommands::arrange()[i].command == command)
            return m_arrangeThumbnailActions[i];
    return nullptr;
}

void KFolioMainWindow::triggerArrange(KArrangeCommand command)
{
    // There is no default case, so a compiler that checks enums can warn when a command is added
    // and not handled here.
    switch (command) {
    case KArrangeCommand::MoveUp:
        moveSelection(-1);
        break;
    case KArrangeCommand::MoveDown:
        moveSelection(1);
        break;
    case KArrangeCommand::Cut:
        cutSelection();
        break;
    case KArrangeCommand::Paste:
        pasteCutPages();
        break;
    case KArrangeCommand::RotateClockwise:
        rotateSelection(90);
        break;
    case KArrangeCommand::RotateCounterClockwise:
        rotateSelection(-90);
        break;
    case KArrangeCommand::Duplicate:
        duplicateSelection();
        break;
    case KArrangeCommand::Extract:
        onExtract();
        break;
    }
}

// Refused in the status bar, as the module's commands are: no document, busy, no pages.
bool KFolioMainWindow::refusedArrange()
{
    // Refused without a message: with no document the actions are disabled anyway.
    if (!m_host->document())
        return true;
    if (refusedWhileBusy(tr("Cannot arrange pages while a page command is running"),
                         tr("Cannot arrange pages while the document is being saved")))
        return true;
    return false;
}

bool KFolioMainWindow::runArrange(const QString& title, const QString& message,
                                  KDocumentJob::Work work, const QVector<int>& selectAfter,
                                  bool changesPages)
{
    // Checked before the work starts, so a document that forbids changes is not touched.
    // Extracting passes false for changesPages and is let through, as it only reads.
    if (changesPages && (m_host->document()->GetPermissionFlags() & 1024u) == 0) {
        m_lastError = tr("%1 does not allow changing its pages")
                          .arg(QFileInfo(m_host->document()->filePath()).fileName());
        statusBar()->showMessage(m_lastError, 10000);
        emit errorOccurred(m_lastError);
        return false;
    }
    QString error;
    KPdfHostDocument::SaveFailure failure = KPdfHostDocument::SaveFailure::None;
    if (!runJob(Job::Arrange, title, message, std::move(work), &error, &failure)) {
        m_lastError = error;
        statusBar()->showMessage(error, 10000);
        emit errorOccurred(error);
        return false;
    }
    m_lastError.clear();
    if (changesPages) {
        // At once, not when the queued refresh comes: the caller sees the arranged pages.
        m_selectAfterRefresh = true;
        m_selectionAfterRefresh = selectAfter;
        // Uses the selection set above. If runJob() has scheduled a refresh, this call clears its
        // flag and the timer finds nothing to do. A change signal that arrives later causes one
        // more refresh, which keeps the selection.
        refreshPages();
        m_mergeDock->clearStatus();
    }
    return true;
}

bool KFolioMainWindow::movePages(const QVector<int>& pages, int position)
{
    if (refusedArrange())
        return false;
    const QVector<int> moved = KPageArranger::normalized(pages);
    const int count = m_host->document()->pageCount();
    // Looking at the first and last page is enough only because normalized() returns the pages in
    // ascending order. A position equal to the page count is allowed: it means after the last
    // page.
    if (moved.isEmpty() || moved.first() < 0 || moved.last() >= count || position < 0 ||
        position > count) {
        m_lastError = tr("No pages to move");
        statusBar()->showMessage(m_lastError, 5000);
        return false;
    }
    // Dropped where they are: nothing to undo.
    if (KPageArranger::isNoMove(moved, position))
        return true;
    return runArrange(
        tr("Move pages"), tr("Moving pages..."),
        [moved, position](KPdfHostDocument* document, QString* why,
                          KPdfHostDocument::SaveFailure*) {
            return arrangeSucceeded(document->movePages(moved, position, nullptr),
                                    tr("Moving pages"), why);
        },
        KPageArranger::movedTo(moved, position));
}

bool KFolioMainWindow::moveSelection(int step)
{
    if (refusedArrange())
        return false;
    const QVector<int> pages = selectedPages();
    const int position = KPageArranger::stepPosition(pages, step, m_host->document()->pageCount());
    if (position < 0)
        return false; // at the top or the bottom already
    return movePages(pages, position);
}

bool KFolioMainWindow::rotateSelection(int degrees)
{
    if (refusedArrange())
        return false;
    const QVector<int> pages = selectedPages();
    // Only quarter turns are passed on. -90 % 90 is 0 as well, so turning the other way is
    // accepted.
    if (pages.isEmpty() || degrees % 90 != 0)
        return false;
    // Turning moves no page, so the same page numbers are selected afterwards.
    return runArrange(
        tr("Rotate pages"), tr("Rotating pages..."),
        [pages, degrees](KPdfHostDocument* document, QString* why, KPdfHostDocument::SaveFailure*) {
            return arrangeSucceeded(document->rotatePages(pages, degrees, nullptr),
                                    tr("Rotating pages"), why);
        },
        pages);
}

bool KFolioMainWindow::duplicateSelection()
{
    if (refusedArrange())
        return false;
    const QVector<int> pages = selectedPages();
    if (pages.isEmpty())
        return false;
    // Inserted copies shift the pages behind them, so the old numbers would select the wrong
    // pages; duplicatesOf() supplies the ones to select.
    return runArrange(
        tr("Duplicate pages"), tr("Duplicating pages..."),
        [pages](KPdfHostDocument* document, QString* why, KPdfHostDocument::SaveFailure*) {
            return arrangeSucceeded(document->duplicatePages(pages, nullptr),
                                    tr("Duplicating pages"), why);
        },
        KPageArranger::duplicatesOf(pages));
}

bool KFolioMainWindow::extractSelection(const QString& path)
{
    if (refusedArrange() || path.isEmpty())
        return false;
    const QVector<int> pages = selectedPages();
    if (pages.isEmpty())
        return false;
    // Would replace the open document's file with a part of it.
    const QFileInfo target(path);
    const QFileInfo own(m_host->document()->filePath());
    // The first test compares the paths as written. The second follows symbolic links, so a link
    // to the open file is caught too. It needs an existing target, because the canonical path of a
    // missing file is empty and two empty ones would compare equal.
    if (target.absoluteFilePath() == own.absoluteFilePath() ||
        (target.exists() && target.canonicalFilePath() == own.canonicalFilePath())) {
        reportError(tr("Cannot extract pages into %1: it is the open document; choose another file")
                        .arg(target.fileName()));
        return false;
    }
    // With changesPages false there is no permission check and no refresh, and the selection stays
    // as it is.
    const bool written = runArrange(
        tr("Extract pages"), tr("Writing %1...").arg(target.fileName()),
        [pages, path](KPdfHostDocument* document, QString* why, KPdfHostDocument::SaveFailure*) {
            return document->extractPages(pages, path, why);
        },
        pages, false);
    if (written)
        statusBar()->showMessage(
            pages.size() == 1
                ? tr("Extracted 1 page to %1").arg(target.fileName())
                : tr("Extracted %1 pages to %2").arg(pages.size()).arg(target.fileName()),
            5000);
    return written;
}

void KFolioMainWindow::onExtract()
{
    if (!m_host->document() || !m_interactive || selectedPages().isEmpty())
        return;
    const QFileInfo own(m_host->document()->filePath());
    // completeBaseName() drops only the last ending: report.v2.pdf suggests "report.v2
    // (extract).pdf" in the same folder.
    const QString suggested =
        own.dir().filePath(tr("%1 (extract).pdf").arg(own.completeBaseName()));
    const QString path = askForPdfPath(tr("Extract pages as"), suggested);
    if (!path.isEmpty())
        extractSelection(path);
}

// The file dialog of Save As, for Save As and for extracting pages: `suggested` as the file
// name, replacing a file asked about first.
QString KFolioMainWindow::askForPdfPath(const QString& title, const QString& suggested)
{
    QFileDialog dialog(this, title, suggested, tr("PDF files (*.pdf);;All files (*)"));
    dialog.setObjectName(QStringLiteral("FolioFileDialog"));
    setSpyName(&dialog, "FolioFileDialog");
    // In this mode the dialog asks before an existing file is replaced. AnyFile, set next, lets
    // the user type a name that does not exist yet.
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

bool KFolioMainWindow::copyPagesFrom(KFolioMainWindow* source, const QVector<int>& pages,
                                     int position)
{
    if (refusedArrange())
        return false;
    // Stays null without a source, and also when the source is this window: onPagesDropped() sends
    // pages of the same document to movePages(). The test below turns null into a refusal.
    KComPtr<KPdfHostDocument> from(source && source != this ? source->document() : nullptr);
    const QVector<int> copied = KPageArranger::normalized(pages);
    if (!from || copied.isEmpty() || copied.first() < 0 || copied.last() >= from->pageCount()) {
        m_lastError = tr("The pages to copy are no longer there");
        statusBar()->showMessage(m_lastError, 5000);
        emit errorOccurred(m_lastError);
        return false;
    }
    // A job or command in the other window may be changing the pages while they are read, so it
    // has to be idle as well.
    if (source->isBusy()) {
        m_lastError = tr("Cannot copy pages from %1 while it is busy")
                          .arg(QFileInfo(from->filePath()).fileName());
        statusBar()->showMessage(m_lastError, 5000);
        emit errorOccurred(m_lastError);
        return false;
    }
    // A position outside the document is moved to its start or end, unlike in movePages(), which
    // refuses it.
    const int at = std::clamp(position, 0, m_host->document()->pageCount());
    // `from` holds the source here, on the GUI thread, until the copy has returned: the worker
    // never lets go of the last reference (the source window may close meanwhile).
    KPdfHostDocument* borrowed = from.get();
    return runArrange(
        tr("Copy pages"), tr("Copying pages..."),
        [borrowed, copied, at](KPdfHostDocument* document, QString* why,
                               KPdfHostDocument::SaveFailure*) {
            return arrangeSucceeded(document->copyPagesFrom(borrowed, copied, at, nullptr),
                                    tr("Copying pages"), why);
        },
        KPageArranger::block(at, copied.size()));
}

void KFolioMainWindow::cutSelection()
{
    if (refusedArrange())
        return;
    // Nothing leaves the document yet: the pages are only remembered and marked, and paste moves
    // them. A second cut replaces the first, and cutting with nothing selected clears it. The
    // numbers hold only until the pages change, so refreshPages() forgets them.
    m_cutPages = selectedPages();
    m_model->setCutPages(QSet<int>(m_cutPages.begin(), m_cutPages.end()));
    if (!m_cutPages.isEmpty())
        statusBar()->showMessage(
            tr("Pages cut: select a page and paste to move them before it (Escape forgets them)"),
            10000);
    updateArrangeActions(m_job == Job::None);
}

bool KFolioMainWindow::pasteCutPages()
{
    // With nothing cut this ends quietly, before refusedArrange() could put a message in the
    // status bar.
    if (m_cutPages.isEmpty() || refusedArrange())
        return false;
    const int position = currentPage();
    if (position < 0)
        return false;
    // Copied first, since clearCut() empties the member. The cut is over after this, even if the
    // move is then refused or fails.
    const QVector<int> pages = m_cutPages;
    clearCut();
    return movePages(pages, position);
}

void KFolioMainWindow::clearCut()
{
    m_cutPages.clear();
    m_model->setCutPages({});
    updateArrangeActions(hasDocument() && m_job == Job::None);
}

void KFolioMainWindow::onPagesDropped(const KPageDragData& data, int position)
{
    if (data.document == documentKey()) {
        movePages(data.pages, position);
        return;
    }
    // Keys are looked up among the windows of this process. None matches if the document has been
    // closed or replaced since the drag began, and the drop is refused.
    KFolioMainWindow* source = findByDocumentKey(data.document);
    if (!source) {
        m_lastError = tr("The pages to copy are no longer there");
        statusBar()->showMessage(m_lastError, 5000);
        emit errorOccurred(m_lastError);
        return;
    }
    copyPagesFrom(source, data.pages, position);
}

QByteArray KFolioMainWindow::documentKey() const
{
    KPdfHostDocument* document = m_host->document();
    // The key changes with each document installed in the window, even for the same file opened
    // twice, so a drag begun earlier does not match by chance.
    return document ? KPageDragData::keyOf(document, m_documentSerial) : QByteArray();
}

KFolioMainWindow* KFolioMainWindow::findByDocumentKey(const QByteArray& key)
{
    // A window without a document has an empty key too and would match here.
    if (key.isEmpty())
        return nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<KFolioMainWindow*>(widget))
            if (window->documentKey() == key)
                return window;
    return nullptr;
}

KFolioMainWindow* KFolioMainWindow::openNewWindow()
{
    // The window has no parent, so it does not close with this one; it deletes itself when closed.
    auto* window = new KFolioMainWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The settings are passed on before the module is loaded and the window shown, so a window
    // opened from one that is not interactive asks nothing either.
    window->setInteractive(m_interactive);
    window->setRemembersRecentFiles(m_remembersRecentFiles);
    // Each window has its own host and loader, so the module is loaded for the new window by the
    // path in use here.
    if (isModuleLoaded())
        window->loadModule(moduleLoader()->modulePath());
    window->resize(size());
    window->move(pos() + QPoint(40, 40));
    window->show();
    return window;
}

// The module's commands reach the host of the window the user works in.
void KFolioMainWindow::changeEvent(QEvent* event)
{
    // Activation alone is not enough while a command runs, since makeCurrent() then does nothing.
    // The host calls it again when this window starts a command.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        m_host->makeCurrent();
    QMainWindow::changeEvent(event);
}
