#include "kfoliomainwindow.h"

#include "kcoreapplication.h"
#include "kpdfdocumentnotifier.h"
#include "kdcinfoc.h"
#include "kfolioeditstate.h"
#include "khostdialogs.h"
#include "khostapplication.h"
#include "kmainwindowobject.h"
#include "kmergepaneldock.h"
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
#include "kxapplication.h"
#include "kxdialogmanager.h"
#include "kxpassworddialog.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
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
#include <cstdio>

namespace {

// Thumbnails fit this box (device-independent pixels).
const QSize ThumbnailBox(120, 160);
// The current page is drawn once at this size and scaled to the view.
const QSize PageBox(1600, 1600);
// Waiting thumbnail requests beyond this are dropped, oldest first (fast scrolling).
constexpr int ThumbnailQueueCapacity = 256;

int thumbnailWorkers()
{
    return std::clamp(QThread::idealThreadCount() / 2, 1, 4);
}

KPdfHostView* viewOf(const KComPtr<KPdfHostDocument>& document)
{
    return document ? document->view() : nullptr;
}

// "1-3, 5, 9-12"; runs of the ascending list `pages`, one-based.
QString formatRuns(const QVector<int>& pages, int maxRuns, bool* truncated)
{
    QStringList runs;
    *truncated = false;
    for (int i = 0; i < pages.size();) {
        int j = i;
        while (j + 1 < pages.size() && pages[j + 1] == pages[j] + 1)
            ++j;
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
    object->setProperty("qtspyName", QString::fromLatin1(name));
}

// Tries at the password before the window gives up on a file.
constexpr int PasswordTries = 3;

} // namespace

const std::array<KFolioMainWindow::CommandInfo, 5>& KFolioMainWindow::commands()
{
    static const std::array<CommandInfo, 5> table{{
        {KActionInsertPages, QT_TR_NOOP("Insert pages"), "Insert"},
        {KActionDeletePages, QT_TR_NOOP("Delete pages"), "Delete"},
        {KActionDeleteBlankPages, QT_TR_NOOP("Delete blank pages"), "DeleteBlank"},
        {KActionReversePages, QT_TR_NOOP("Reverse page order"), "Reverse"},
        {KActionMergePages, QT_TR_NOOP("Merge pages"), "Merge"},
    }};
    return table;
}

int KFolioMainWindow::toolbarEntrance(int command)
{
    switch (command) {
    case KActionInsertPages:
        return KInsertFromPageToolbar;
    case KActionDeletePages:
        return KDeleteFromPageToolbar;
    case KActionDeleteBlankPages:
        return KDeleteBlankFromPageTabMenu;
    case KActionReversePages:
        return KReverseFromPageTab;
    case KActionMergePages:
        return KMergeFromPageTab;
    default:
        return 0;
    }
}

int KFolioMainWindow::thumbnailEntrance(int command)
{
    switch (command) {
    case KActionInsertPages:
        return KInsertFromThumbnailMenu;
    case KActionDeletePages:
        return KDeleteFromThumbnailMenu;
    case KActionDeleteBlankPages:
        return KDeleteBlankFromThumbnailList;
    case KActionReversePages:
        return KReverseFromThumbnailList;
    case KActionMergePages:
        return KMergeFromThumbnailList;
    default:
        return 0;
    }
}

int KFolioMainWindow::floatToolEntrance(int command)
{
    switch (command) {
    case KActionInsertPages:
        return KInsertFromThumbnailFloatTool;
    case KActionDeletePages:
        return KDeleteFromThumbnailList;
    default:
        return thumbnailEntrance(command);
    }
}

KFolioMainWindow::KFolioMainWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FolioMainWindow"));
    setSpyName(this, "FolioMainWindow");
    setAcceptDrops(true);
    resize(1100, 780);

    m_loader = new KModuleLoader(this);
    setupHost();
    setupUsageLog();
    createWidgets();
    createActions();
    createMenus();
    updateTitle();
    updateActions();
    updateStatus();
}

// Teardown order matters: the module's objects go first, then the pool threads running its
// code, then the host application, and only then is the module's code unloaded.
KFolioMainWindow::~KFolioMainWindow()
{
    closeDocument();
    m_loader->releaseEntry();
    bool poolStopped = m_host->shutdownThreadPool();
    if (poolStopped)
        m_host->threadPoolData()->stopThreads = nullptr; // the hook is the module's code
    m_host->setMainWindow(nullptr);
    m_host->setDialogManager(nullptr);
    m_host->setEditState(nullptr);
    m_host->setEditSession(nullptr);
    m_editState.reset();
    if (auto* app = qobject_cast<KxApplication*>(QCoreApplication::instance())) {
        if (KxApplication::coreApplication() == static_cast<IKApplication*>(m_host.get()))
            app->setCoreApplication(nullptr);
    }
    if (auto* core = KCoreApplication::instance()) {
        if (core->mainWindow() == this)
            core->setMainWindow(nullptr);
    }
    m_host.reset();
    m_dialogs.reset();
    m_windowObject.reset();
    // A page operation still running past the time-out keeps its thread in the module's code:
    // then the module stays mapped.
    if (poolStopped)
        m_loader->unload();
    else
        std::fputs("folio: a page operation did not stop; the module stays loaded\n", stderr);
}

void KFolioMainWindow::setupHost()
{
    m_host = KHostApplication::create();
    if (auto* app = qobject_cast<KxApplication*>(QCoreApplication::instance()))
        app->setCoreApplication(m_host.get());
    registerHostDialogs();
    m_dialogs = KComPtr<KxDialogManager>::adopt(KxDialogManager::create());
    m_dialogs->setParentWidget(this);
    m_host->setDialogManager(m_dialogs.get());
    m_windowObject = KMainWindowObject::create(this);
    m_host->setMainWindow(m_windowObject.get());
    m_editState = KFolioEditState::create([this] { return m_document.get(); });
    m_host->setEditState(m_editState.get());
    m_host->setEditSession(static_cast<IKPdfEditSession*>(m_editState.get()));
    if (auto* core = KCoreApplication::instance())
        core->setMainWindow(this);
}

void KFolioMainWindow::setupUsageLog()
{
    auto* core = KCoreApplication::instance();
    if (!core)
        return;
    const QString directory = KSettings::storeDirectory();
    if (!QDir().mkpath(directory)) {
        std::fprintf(stderr,
                     "folio: cannot create the settings folder %s; usage events are not logged\n",
                     qPrintable(QDir::toNativeSeparators(directory)));
        return;
    }
    core->getDcInfo()->setLogFile(
        QDir(directory).absoluteFilePath(QStringLiteral("usage-events.jsonl")));
}

void KFolioMainWindow::createWidgets()
{
    m_splitter = new QSplitter(Qt::Horizontal, this);
    setSpyName(m_splitter, "FolioSplitter");

    m_model = new KThumbnailListModel(this);
    m_model->setThumbnailSize(ThumbnailBox);
    m_model->setDevicePixelRatio(devicePixelRatioF());

    m_list = new QListView(m_splitter);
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
    m_list->setGridSize(ThumbnailBox + QSize(24, m_list->fontMetrics().height() + 16));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setDragEnabled(false);
    m_list->setAcceptDrops(false);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setMinimumWidth(ThumbnailBox.width() + 48);
    QPalette palette = m_list->palette();
    palette.setColor(QPalette::Base, QColor(0xee, 0xee, 0xee));
    m_list->setPalette(palette);
    m_list->setModel(m_model);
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
    m_floatTool = new QToolBar(pane);
    setSpyName(m_floatTool, "FolioThumbnailFloatTool");
    m_floatTool->setIconSize(QSize(16, 16));
    m_floatTool->setToolButtonStyle(Qt::ToolButtonTextOnly);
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
    m_splitter->addWidget(pane);
    m_splitter->addWidget(pageArea);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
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

    QItemSelectionModel* selection = m_list->selectionModel();
    connect(selection, &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection&, const QItemSelection&) { onListSelectionChanged(); });
    connect(selection, &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                onListCurrentChanged(current.row());
            });
    connect(m_list, &QWidget::customContextMenuRequested, this, &KFolioMainWindow::onThumbnailMenu);
}

// Above the page: what the user should know about the open file (a repaired file), until
// closed or another file is opened.
void KFolioMainWindow::createNoticeBar(QWidget* parent)
{
    m_noticeBar = new QFrame(parent);
    setSpyName(m_noticeBar, "FolioNoticeBar");
    m_noticeBar->setFrameShape(QFrame::StyledPanel);
    m_noticeBar->setAutoFillBackground(true);
    QPalette noticePalette = m_noticeBar->palette();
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
    m_saveAsAction->setShortcut(QKeySequence::SaveAs);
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
    connect(m_quitAction, &QAction::triggered, this, &QWidget::close);

    m_usageLogAction = new QAction(tr("&Usage log..."), this);
    setSpyName(m_usageLogAction, "FolioActionUsageLog");
    connect(m_usageLogAction, &QAction::triggered, this, &KFolioMainWindow::onShowUsageLog);

    m_diagnosticsLogAction = new QAction(tr("&Diagnostics log..."), this);
    setSpyName(m_diagnosticsLogAction, "FolioActionDiagnosticsLog");
    connect(m_diagnosticsLogAction, &QAction::triggered, this, [this] {
        QDialog* dialog = createDiagnosticsLogDialog();
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
    });

    m_aboutAction = new QAction(tr("&About folio"), this);
    setSpyName(m_aboutAction, "FolioActionAbout");
    connect(m_aboutAction, &QAction::triggered, this, &KFolioMainWindow::onAbout);

    for (size_t i = 0; i < commands().size(); ++i) {
        const CommandInfo& info = commands()[i];
        const int command = info.command;

        auto* page = new QAction(tr(info.text), this);
        setSpyName(page,
                   qPrintable(QStringLiteral("FolioAction%1").arg(QLatin1String(info.spyName))));
        connect(page, &QAction::triggered, this,
                [this, command] { triggerCommand(command, toolbarEntrance(command)); });
        m_pageActions[i] = page;

        auto* thumbnail = new QAction(tr(info.text), this);
        setSpyName(
            thumbnail,
            qPrintable(QStringLiteral("FolioThumbAction%1").arg(QLatin1String(info.spyName))));
        connect(thumbnail, &QAction::triggered, this,
                [this, command] { triggerCommand(command, thumbnailEntrance(command)); });
        m_thumbnailActions[i] = thumbnail;

        // Shown in the menus; the keys act wherever the window has the focus. Delete has its
        // own action below, with the shortcut entrance.
        static const QKeySequence keys[] = {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I),
                                            QKeySequence(QKeySequence::Delete),
                                            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B),
                                            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R),
                                            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M)};
        page->setShortcut(keys[i]);
        if (command == KActionDeletePages)
            page->setShortcutContext(Qt::WidgetShortcut); // label only
    }

    // The Delete key deletes the selected pages wherever the pages have the focus.
    m_deleteShortcut = new QAction(tr("Delete pages"), this);
    setSpyName(m_deleteShortcut, "FolioActionDeleteShortcut");
    m_deleteShortcut->setShortcut(QKeySequence::Delete);
    m_deleteShortcut->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(m_deleteShortcut, &QAction::triggered, this,
            [this] { triggerCommand(KActionDeletePages, KDeleteFromShortcut); });
    m_list->addAction(m_deleteShortcut);
    m_pageView->addAction(m_deleteShortcut);
}

void KFolioMainWindow::createMenus()
{
    setSpyName(menuBar(), "FolioMenuBar");
    QMenu* file = menuBar()->addMenu(tr("&File"));
    setSpyName(file, "FolioMenuFile");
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

    QMenu* page = menuBar()->addMenu(tr("&Page"));
    setSpyName(page, "FolioMenuPage");
    for (QAction* action : m_pageActions)
        page->addAction(action);

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    setSpyName(help, "FolioMenuHelp");
    help->addAction(m_usageLogAction);
    help->addAction(m_diagnosticsLogAction);
    help->addAction(m_aboutAction);

    m_pageToolBar = addToolBar(tr("Page"));
    m_pageToolBar->setObjectName(QStringLiteral("FolioPageToolbar"));
    setSpyName(m_pageToolBar, "FolioPageToolbar");
    m_pageToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (size_t i = 0; i < m_pageActions.size(); ++i) {
        m_pageToolBar->addAction(m_pageActions[i]);
        if (QWidget* button = m_pageToolBar->widgetForAction(m_pageActions[i]))
            setSpyName(
                button,
                qPrintable(
                    QStringLiteral("FolioButton%1").arg(QLatin1String(commands()[i].spyName))));
    }

    // The float tool: the commands that work on the thumbnails' selection, without taking the
    // focus from them (the selection is read from the pane only while it has the focus).
    for (int command :
         {KActionInsertPages, KActionDeletePages, KActionReversePages, KActionMergePages}) {
        const CommandInfo& info = commands()[size_t(command - 1)];
        QAction* action = m_floatTool->addAction(tr(info.text));
        setSpyName(
            action,
            qPrintable(QStringLiteral("FolioFloatAction%1").arg(QLatin1String(info.spyName))));
        connect(action, &QAction::triggered, this,
                [this, command] { triggerCommand(command, floatToolEntrance(command)); });
        if (QWidget* button = m_floatTool->widgetForAction(action)) {
            button->setFocusPolicy(Qt::NoFocus);
            setSpyName(
                button,
                qPrintable(QStringLiteral("FolioFloatButton%1").arg(QLatin1String(info.spyName))));
        }
    }

    m_thumbnailMenu = new QMenu(this);
    setSpyName(m_thumbnailMenu, "FolioThumbnailMenu");
    for (QAction* action : m_thumbnailActions)
        m_thumbnailMenu->addAction(action);
}

void KFolioMainWindow::setInteractive(bool interactive)
{
    m_interactive = interactive;
    m_mergeDock->setInteractive(interactive);
}

bool KFolioMainWindow::loadModule(const QString& path)
{
    const bool loaded = m_loader->load(path);
    if (loaded) {
        statusBar()->showMessage(tr("Page commands loaded from %1")
                                     .arg(QDir::toNativeSeparators(m_loader->modulePath())),
                                 5000);
    } else {
        const QString message =
            tr("Page commands are not available: %1").arg(m_loader->errorString());
        statusBar()->showMessage(message);
        std::fprintf(stderr, "folio: %s\n", qPrintable(message));
    }
    updateActions();
    return loaded;
}

bool KFolioMainWindow::isModuleLoaded() const
{
    return m_loader->isLoaded();
}

KPdfHostView* KFolioMainWindow::view() const
{
    return viewOf(m_document);
}

bool KFolioMainWindow::openFile(const QString& path, const QByteArray& password)
{
    m_lastOpenFailure = KPdfHostDocument::OpenFailure::None;
    if (refusedWhileBusy(
            tr("Cannot open %1 while a page command is running").arg(QFileInfo(path).fileName())))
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
            tr("Cannot open %1 while a page command is running").arg(QFileInfo(path).fileName())))
        return;
    bool cancelled = false;
    KComPtr<KPdfHostDocument> document = readDocument(path, QByteArray(), &cancelled);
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
    KComPtr<KPdfHostDocument> document = KPdfHostDocument::open(path, password, &error, &failure);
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
    KxPasswordDialog dialog(QFileInfo(path).fileName(), this);
    for (int attempt = 1; attempt <= PasswordTries; ++attempt) {
        if (dialog.exec() != QDialog::Accepted) {
            *cancelled = true;
            return KComPtr<KPdfHostDocument>();
        }
        KPdfHostDocument::OpenFailure failure = KPdfHostDocument::OpenFailure::None;
        KComPtr<KPdfHostDocument> document =
            KPdfHostDocument::open(path, dialog.password(), error, &failure);
        dialog.clearPassword();
        if (document)
            return document;
        if (failure != KPdfHostDocument::OpenFailure::WrongPassword) {
            m_lastOpenFailure = failure;
            return document;
        }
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
    m_document = std::move(document);
    KPdfHostView* view = m_document->view();
    m_host->setDocument(m_document.get(), static_cast<IKPdfView*>(view), m_document->frame());

    const QString file = m_document->filePath().isEmpty() ? path : m_document->filePath();
    m_model->setDevicePixelRatio(devicePixelRatioF());
    setRenderSource(currentRenderSource());
    bindDocument();
    addRecentFile(file);

    if (m_document->pageCount() > 0)
        setCurrentPage(0);
    updateTitle();
    updateActions();
    updateStatus();
    if (m_document->wasRepaired()) {
        const int pages = m_document->pageCount();
        showNotice(
            tr("This file was damaged and has been repaired; check the pages before "
               "saving over it") +
            (pages == 1 ? tr(" (1 page recovered)") : tr(" (%1 pages recovered)").arg(pages)));
    }
    const QStringList warnings = m_document->warnings();
    if (warnings.isEmpty())
        statusBar()->showMessage(tr("Opened %1").arg(QFileInfo(path).fileName()), 5000);
    else
        statusBar()->showMessage(
            tr("Opened %1, repaired: %2").arg(QFileInfo(path).fileName(), warnings.first()));
    emit documentOpened(path);
}

void KFolioMainWindow::showNotice(const QString& text)
{
    m_noticeText->setText(text);
    m_noticeBar->show();
}

QString KFolioMainWindow::noticeText() const
{
    return m_noticeBar->isHidden() ? QString() : m_noticeText->text();
}

bool KFolioMainWindow::isBusy() const
{
    return m_commandDepth > 0 || m_mergeDock->isMerging() ||
           (m_document && m_document->GetState() == KDocStateBusy);
}

// Shown in the status bar, not in a box: the command's own progress dialog is up.
bool KFolioMainWindow::refusedWhileBusy(const QString& message)
{
    if (!isBusy())
        return false;
    m_lastError = message;
    statusBar()->showMessage(message, 5000);
    emit errorOccurred(message);
    return true;
}

void KFolioMainWindow::bindDocument()
{
    KPdfHostView* view = m_document->view();
    KThumbnailPaneModel* pane = view->thumbnailPane();
    pane->setShown(true);
    pane->setFocus(m_list->hasFocus());
    pane->setSelection(selectedPages());
    m_documentConnections << connect(pane, &KThumbnailPaneModel::selectionChanged, this,
                                     &KFolioMainWindow::onPaneSelectionChanged)
                          << connect(view->notifier(), &KPdfViewNotifier::currentPageChanged, this,
                                     [this](int page) {
                                         if (page != currentPage())
                                             setCurrentPage(page);
                                     })
                          << connect(view->notifier(), &KPdfViewNotifier::refreshRequested, this,
                                     [this](int) { scheduleRefresh(); });
    // The document's own signals arrive queued from the worker that changed the pages.
    KPdfDocumentNotifier* notifier = m_document->notifier();
    m_documentConnections << connect(notifier, &KPdfDocumentNotifier::pagesChanged, this,
                                     &KFolioMainWindow::scheduleRefresh)
                          << connect(notifier, &KPdfDocumentNotifier::historyChanged, this,
                                     &KFolioMainWindow::updateActions)
                          << connect(notifier, &KPdfDocumentNotifier::modifiedChanged, this,
                                     [this](bool) {
                                         updateTitle();
                                         updateActions();
                                     })
                          << connect(notifier, &KPdfDocumentNotifier::saved, this,
                                     [this](const QString& path) {
                                         updateTitle();
                                         updateActions();
                                         addRecentFile(path);
                                     });
    m_document->setSavePromptHandler([this] { return answerSavePrompt(); });
    m_mergeDock->setModel(view->mergePanel());
    m_mergeDock->setDocument(m_document.get());
}

void KFolioMainWindow::closeDocument()
{
    if (!m_document)
        return;
    m_host->setDocument(nullptr, nullptr, nullptr);
    for (const QMetaObject::Connection& c : qAsConst(m_documentConnections))
        disconnect(c);
    m_documentConnections.clear();
    m_mergeDock->setDocument(nullptr);
    m_mergeDock->setModel(nullptr);
    m_document->setSavePromptHandler(nullptr);
    // The model first, so the list lets go of the pages before the document goes.
    m_model->clear();
    m_pageView->setRenderQueue(nullptr);
    delete m_thumbnailQueue;
    m_thumbnailQueue = nullptr;
    delete m_pageQueue;
    m_pageQueue = nullptr;
    m_document.reset();
    m_noticeBar->hide();
    updateTitle();
    updateActions();
    updateStatus();
    emit documentClosed();
}

// Several signals may announce one change (the module's refresh, the document's pages): one
// refresh, once the event loop is back.
void KFolioMainWindow::scheduleRefresh()
{
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QTimer::singleShot(0, this, [this] {
        m_refreshPending = false;
        refreshPages();
    });
}

// What the render queues read: the document's current state in memory, asked for only when a
// page is first drawn. The queue holds the document while it lives.
KPageRenderQueue::Source KFolioMainWindow::currentRenderSource()
{
    KComPtr<KPdfHostDocument> document = m_document;
    return [document](bool* busy) { return document->stateSnapshot(busy); };
}

void KFolioMainWindow::setRenderSource(const KPageRenderQueue::Source& source)
{
    KPageRenderQueue* thumbnails = nullptr;
    KPageRenderQueue* pages = nullptr;
    if (source) {
        thumbnails = new KPageRenderQueue(source, ThumbnailBox * devicePixelRatioF(),
                                          thumbnailWorkers(), ThumbnailQueueCapacity, this);
        pages = new KPageRenderQueue(source, PageBox, 1, 1, this);
        thumbnails->followVisibility(m_list);
        pages->followVisibility(m_pageView);
    }
    m_model->setPages(m_document->pageCount(), thumbnails);
    m_pageView->setRenderQueue(pages);
    delete m_thumbnailQueue;
    delete m_pageQueue;
    m_thumbnailQueue = thumbnails;
    m_pageQueue = pages;
}

// Pages changed (an operation, undo, redo, a save): page count, thumbnails and the page view
// follow; the selection keeps what still exists.
void KFolioMainWindow::refreshPages()
{
    if (!m_document)
        return;
    const int current = currentPage();
    const QVector<int> selected = selectedPages();
    setRenderSource(currentRenderSource());
    const int count = m_document->pageCount();
    QVector<int> kept;
    for (int page : selected)
        if (page < count)
            kept << page;
    selectPages(kept);
    if (count > 0)
        setCurrentPage(std::clamp(current, 0, count - 1));
    m_pageView->setCurrentPage(currentPage());
    m_mergeDock->setDocumentPageCount(count);
    updateTitle();
    updateActions();
    updateStatus();
    emit pagesRefreshed();
}

bool KFolioMainWindow::save()
{
    return m_document && saveTo(m_document->filePath(), false);
}

bool KFolioMainWindow::saveAs(const QString& path)
{
    return m_document && !path.isEmpty() && saveTo(path, true);
}

bool KFolioMainWindow::saveTo(const QString& path, bool full)
{
    KPdfHostDocument::SaveOptions options;
    QString error;
    KPdfHostDocument::SaveFailure failure = KPdfHostDocument::SaveFailure::None;
    const auto write = [&] {
        return full ? m_document->saveAs(path, true, options, &error, &failure)
                    : m_document->save(options, &error, &failure);
    };
    bool saved = write();
    if (!saved && failure == KPdfHostDocument::SaveFailure::ReadOnlyTarget) {
        if (!confirmReplaceReadOnly(path)) {
            m_lastError = tr("Not saved: %1 is read-only").arg(QFileInfo(path).fileName());
            statusBar()->showMessage(m_lastError, 5000);
            return false;
        }
        options.overwriteReadOnly = true;
        saved = write();
    }
    if (!saved) {
        reportError(error);
        return false;
    }
    statusBar()->showMessage(tr("Saved %1").arg(QFileInfo(path).fileName()), 5000);
    updateTitle();
    updateActions();
    if (full)
        addRecentFile(m_document->filePath());
    emit documentSaved(m_document->filePath());
    return true;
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
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == replace;
}

void KFolioMainWindow::onSaveAs()
{
    if (!m_document || !m_interactive)
        return;
    const QString path = QFileDialog::getSaveFileName(
        this, tr("Save PDF as"), m_document->filePath(), tr("PDF files (*.pdf);;All files (*)"));
    if (!path.isEmpty())
        saveAs(path);
}

bool KFolioMainWindow::undo()
{
    if (!m_document)
        return false;
    QString error;
    if (!m_document->undo(&error)) {
        m_lastError = error;
        statusBar()->showMessage(error, 5000);
        return false;
    }
    return true;
}

bool KFolioMainWindow::redo()
{
    if (!m_document)
        return false;
    QString error;
    if (!m_document->redo(&error)) {
        m_lastError = error;
        statusBar()->showMessage(error, 5000);
        return false;
    }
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
    if (!m_document || !m_document->isModified())
        return 1;
    switch (askToSave(tr("The pages of %1 were changed. Save them first?")
                          .arg(QFileInfo(m_document->filePath()).fileName()))) {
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
    if (!m_document)
        return true;
    if (refusedWhileBusy(tr("Cannot close the document while a page command is running")))
        return false;
    if (m_document->isModified()) {
        switch (askToSave(tr("Save the changes to %1 before closing?")
                              .arg(QFileInfo(m_document->filePath()).fileName()))) {
        case SaveChanges:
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
    if (refusedWhileBusy(tr("Cannot quit while a page command is running"))) {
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
    return KSettings().value(QStringLiteral("folio/recentFiles")).toStringList();
}

void KFolioMainWindow::addRecentFile(const QString& path)
{
    if (!m_remembersRecentFiles)
        return;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList files = recentFiles();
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
    for (int i = 0; i < pages.size(); ++i)
        marks.insert(pages[i], i < scores.size() ? scores[i] : -1.0);
    m_model->setHighlights(marks);
    if (!pages.isEmpty())
        m_list->scrollTo(m_model->index(*std::min_element(pages.begin(), pages.end())));
}

void KFolioMainWindow::clearHighlightedPages()
{
    m_model->setHighlights({});
}

QVector<int> KFolioMainWindow::highlightedPages() const
{
    QVector<int> pages = m_model->highlights().keys().toVector();
    std::sort(pages.begin(), pages.end());
    return pages;
}

bool KFolioMainWindow::triggerCommand(int command, int index, const QVariantMap& extra)
{
    if (!m_loader->isLoaded()) {
        const QString reason =
            m_loader->errorString().isEmpty() ? tr("no module loaded") : m_loader->errorString();
        m_lastError = tr("Page commands are not available: %1").arg(reason);
        statusBar()->showMessage(m_lastError, 5000);
        return false;
    }
    // The module's command returns when its dialogs close and its work has ended.
    const int commits = m_editState->commitCount();
    ++m_commandDepth;
    const bool triggered = m_loader->trigger(command, index, extra);
    --m_commandDepth;
    if (!triggered) {
        m_lastError = m_loader->errorString();
        statusBar()->showMessage(m_lastError, 5000);
        return false;
    }
    updateStatus();
    // Saving the editor's content ends the command before it starts: say what comes next.
    if (m_editState->commitCount() != commits)
        statusBar()->showMessage(tr("The editor's content is saved; start the command again"),
                                 10000);
    return true;
}

QAction* KFolioMainWindow::pageAction(int command) const
{
    return command >= 1 && command <= 5 ? m_pageActions[size_t(command - 1)] : nullptr;
}

QAction* KFolioMainWindow::thumbnailAction(int command) const
{
    return command >= 1 && command <= 5 ? m_thumbnailActions[size_t(command - 1)] : nullptr;
}

QString KFolioMainWindow::pageCountText() const
{
    return m_pageCountLabel->text();
}

QString KFolioMainWindow::selectionText() const
{
    return m_selectionLabel->text();
}

QVector<int> KFolioMainWindow::selectedPages() const
{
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
    QVector<int> sorted = pages;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    QItemSelection selection;
    const int count = m_model->rowCount();
    for (int i = 0; i < sorted.size();) {
        int j = i;
        while (j + 1 < sorted.size() && sorted[j + 1] == sorted[j] + 1)
            ++j;
        if (sorted[i] >= 0 && sorted[j] < count)
            selection.select(m_model->index(sorted[i]), m_model->index(sorted[j]));
        i = j + 1;
    }
    m_list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

int KFolioMainWindow::currentPage() const
{
    const QModelIndex current = m_list->selectionModel()->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void KFolioMainWindow::setCurrentPage(int page)
{
    if (page < 0 || page >= m_model->rowCount())
        return;
    const QModelIndex index = m_model->index(page);
    // A page with nothing selected becomes the selection, as a click would make it.
    const auto flags = m_list->selectionModel()->hasSelection()
                           ? QItemSelectionModel::NoUpdate
                           : QItemSelectionModel::ClearAndSelect;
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
    QFile file(QDir(KSettings::storeDirectory()).filePath(QStringLiteral("diagnostics.jsonl")));
    if (file.open(QIODevice::ReadOnly | QIODevice::Text))
        text->setPlainText(QString::fromUtf8(file.readAll()));
    else
        text->setPlaceholderText(tr("Nothing has been recorded."));
    layout->addWidget(text);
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
                 m_loader->isLoaded() ? QDir::toNativeSeparators(m_loader->modulePath())
                                      : m_loader->errorString().toHtmlEscaped()));
}

void KFolioMainWindow::onListSelectionChanged()
{
    if (KPdfHostView* v = view()) {
        m_syncingSelection = true;
        v->thumbnailPane()->setSelection(selectedPages());
        m_syncingSelection = false;
    }
    updateStatus();
}

void KFolioMainWindow::onListCurrentChanged(int row)
{
    if (KPdfHostView* v = view()) {
        if (row >= 0)
            v->setCurrentPage(row);
    }
    m_pageView->setCurrentPage(row);
}

// The host or the module changed the pane's selection: show it.
void KFolioMainWindow::onPaneSelectionChanged(const QVector<int>& pages)
{
    if (m_syncingSelection || pages == selectedPages())
        return;
    m_syncingSelection = true;
    selectPages(pages);
    m_syncingSelection = false;
    updateStatus();
}

void KFolioMainWindow::onThumbnailMenu(const QPoint& pos)
{
    if (!m_document)
        return;
    const QModelIndex index = m_list->indexAt(pos);
    if (index.isValid() && !m_list->selectionModel()->isSelected(index))
        m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_thumbnailMenu->popup(m_list->viewport()->mapToGlobal(pos));
}

void KFolioMainWindow::reportError(const QString& message)
{
    m_lastError = message;
    statusBar()->showMessage(message, 10000);
    emit errorOccurred(message);
    if (m_interactive)
        QMessageBox::warning(this, tr("folio"), message);
}

void KFolioMainWindow::updateTitle()
{
    if (!m_document) {
        setWindowTitle(tr("folio"));
        return;
    }
    const QString name = QFileInfo(m_document->filePath()).fileName();
    setWindowTitle(m_document->isModified() ? tr("*%1 - folio").arg(name)
                                            : tr("%1 - folio").arg(name));
}

void KFolioMainWindow::updateActions()
{
    const bool open = bool(m_document);
    const bool commands = open && m_loader->isLoaded();
    m_closeAction->setEnabled(open);
    m_saveAction->setEnabled(open && m_document->isModified());
    m_saveAsAction->setEnabled(open);
    const bool canUndo = open && m_document->canUndo();
    const bool canRedo = open && m_document->canRedo();
    m_undoAction->setEnabled(canUndo);
    m_undoAction->setText(canUndo ? tr("&Undo %1").arg(m_document->undoText()) : tr("&Undo"));
    m_redoAction->setEnabled(canRedo);
    m_redoAction->setText(canRedo ? tr("&Redo %1").arg(m_document->redoText()) : tr("&Redo"));
    for (QAction* action : m_pageActions)
        action->setEnabled(commands);
    for (QAction* action : m_thumbnailActions)
        action->setEnabled(commands);
    for (QAction* action : m_floatTool->actions())
        action->setEnabled(commands);
    m_deleteShortcut->setEnabled(commands);
}

void KFolioMainWindow::updateStatus()
{
    if (!m_document) {
        m_pageCountLabel->setText(tr("No document"));
        m_selectionLabel->clear();
        return;
    }
    const int count = m_document->pageCount();
    m_pageCountLabel->setText(count == 1 ? tr("1 page") : tr("%1 pages").arg(count));
    const QVector<int> pages = selectedPages();
    if (pages.isEmpty()) {
        m_selectionLabel->setText(tr("No pages selected"));
        return;
    }
    bool truncated = false;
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
    if (refusedWhileBusy(
            tr("Cannot open %1 while a page command is running").arg(QFileInfo(path).fileName()))) {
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
                const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
                if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason &&
                    reason != Qt::MenuBarFocusReason)
                    v->thumbnailPane()->setFocus(false);
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
