// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kmergepaneldock.h"

#include "kmergejob.h"
#include "kmergepanelmodel.h"
#include "kpdfhostdocument.h"
#include "kpdfmergeoperation.h"

#include <QCloseEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>

namespace {

// Each list row carries its file's absolute path and page count under these two roles, so
// reordering rows keeps both together and files() and sourcePageCount() need no second list kept
// in step.
constexpr int PathRole = Qt::UserRole;
constexpr int PagesRole = Qt::UserRole + 1;
// The document's permission bit for inserting, deleting and rotating pages.
constexpr std::uint32_t AssemblePermission = 1024u;

// The name goes into a dynamic property, apart from objectName, which in this panel only the dock
// itself sets.
void setSpyName(QObject* object, const char* name)
{
    object->setProperty("qtspyName", QString::fromLatin1(name));
}

// Keeps the local files whose name ends in .pdf, in upper or lower case. Only the name is looked
// at; whether a file really opens is found out later by count().
QStringList droppedPdfs(const QMimeData* mime)
{
    QStringList paths;
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile() &&
            url.toLocalFile().endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
            paths << url.toLocalFile();
    return paths;
}

} // namespace

KMergePanelDock::KMergePanelDock(QWidget* parent) : QDockWidget(tr("Merge pages"), parent)
{
    // QMainWindow::saveState() and restoreState() find a dock by its object name, so changing this
    // one would lose its saved place.
    setObjectName(QStringLiteral("FolioMergePanel"));
    setSpyName(this, "FolioMergePanel");
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);

    m_job = new KMergeJob(this);
    connect(m_job, &KMergeJob::progress, this, &KMergePanelDock::onProgress);
    connect(m_job, &KMergeJob::finished, this, &KMergePanelDock::onFinished);

    auto* content = new QWidget(this);
    setSpyName(content, "FolioMergePanelContent");
    auto* layout = new QVBoxLayout(content);

    m_sourceLabel = new QLabel(content);
    setSpyName(m_sourceLabel, "FolioMergeSourceLabel");
    layout->addWidget(m_sourceLabel);

    auto* filesLabel = new QLabel(tr("Files to merge, in order"), content);
    setSpyName(filesLabel, "FolioMergeFilesLabel");
    layout->addWidget(filesLabel);

    m_files = new QListWidget(content);
    setSpyName(m_files, "FolioMergeFileList");
    m_files->setSelectionMode(QAbstractItemView::SingleSelection);
    m_files->setDragDropMode(QAbstractItemView::InternalMove);
    // Drag events over the rows go to the viewport and not to the list itself, so the filter sits
    // on both and eventFilter() accepts either.
    m_files->installEventFilter(this);
    m_files->viewport()->installEventFilter(this);
    filesLabel->setBuddy(m_files);
    layout->addWidget(m_files, 1);

    auto* buttons = new QHBoxLayout;
    m_addButton = new QPushButton(tr("Add..."), content);
    setSpyName(m_addButton, "FolioMergeAddButton");
    m_removeButton = new QPushButton(tr("Remove"), content);
    setSpyName(m_removeButton, "FolioMergeRemoveButton");
    m_upButton = new QPushButton(tr("Up"), content);
    setSpyName(m_upButton, "FolioMergeUpButton");
    m_downButton = new QPushButton(tr("Down"), content);
    setSpyName(m_downButton, "FolioMergeDownButton");
    for (QPushButton* b : {m_addButton, m_removeButton, m_upButton, m_downButton})
        buttons->addWidget(b);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    auto* positionRow = new QHBoxLayout;
    auto* positionLabel = new QLabel(tr("Put the pages after page"), content);
    setSpyName(positionLabel, "FolioMergePositionLabel");
    m_position = new QSpinBox(content);
    setSpyName(m_position, "FolioMergePosition");
    // A spin box shows this text at its minimum, so 0 reads as "none (in front)". The range stays
    // 0 to 0 until setDocumentPageCount() widens it.
    m_position->setSpecialValueText(tr("none (in front)"));
    m_position->setRange(0, 0);
    positionLabel->setBuddy(m_position);
    positionRow->addWidget(positionLabel);
    positionRow->addWidget(m_position, 1);
    layout->addLayout(positionRow);

    m_progress = new QProgressBar(content);
    setSpyName(m_progress, "FolioMergeProgress");
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->hide();
    layout->addWidget(m_progress);

    m_status = new QLabel(content);
    setSpyName(m_status, "FolioMergeStatus");
    m_status->setWordWrap(true);
    layout->addWidget(m_status);

    auto* actions = new QHBoxLayout;
    m_mergeButton = new QPushButton(tr("Merge"), content);
    setSpyName(m_mergeButton, "FolioMergeButton");
    m_mergeButton->setDefault(true);
    m_cancelButton = new QPushButton(tr("Cancel"), content);
    setSpyName(m_cancelButton, "FolioMergeCancelButton");
    actions->addStretch(1);
    actions->addWidget(m_mergeButton);
    actions->addWidget(m_cancelButton);
    layout->addLayout(actions);
    setWidget(content);

    connect(m_addButton, &QPushButton::clicked, this, &KMergePanelDock::onAdd);
    connect(m_removeButton, &QPushButton::clicked, this,
            [this] { removeFile(m_files->currentRow()); });
    connect(m_upButton, &QPushButton::clicked, this,
            [this] { moveFile(m_files->currentRow(), -1); });
    connect(m_downButton, &QPushButton::clicked, this,
            [this] { moveFile(m_files->currentRow(), +1); });
    connect(m_mergeButton, &QPushButton::clicked, this, [this] { merge(); });
    connect(m_cancelButton, &QPushButton::clicked, this, &KMergePanelDock::cancelMerge);
    // A change made by the user marks the position as chosen. setDocumentPageCount() blocks this
    // signal, so its own adjustments do not count as a choice.
    connect(m_position, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this] { m_positionTouched = true; });
    connect(m_files, &QListWidget::itemSelectionChanged, this, &KMergePanelDock::updateButtons);
    // A drag inside the list can change the selected file's row without changing the selection,
    // and Up and Down depend on that row.
    connect(m_files->model(), &QAbstractItemModel::rowsMoved, this,
            &KMergePanelDock::updateButtons);

    onSourceChanged(QString());
    updateButtons();
    hide();
}

KMergePanelDock::~KMergePanelDock()
{
    // The job and the count post to this panel; they end before it goes.
    m_job->stop();
    // A count cannot be canceled, so this waits until the remaining files have been read.
    // Destroying a thread that is still joinable would end the process. A result already queued
    // for the panel is dropped by Qt along with it.
    if (m_counter)
        m_counter->join();
}

// Unbinds the old model before binding the new one, so a model no longer followed cannot show or
// hide the panel. The file list and the status belong to the earlier binding and are cleared,
// though clearFiles() leaves the list alone while a merge runs.
void KMergePanelDock::setModel(KMergePanelModel* model)
{
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    clearFiles();
    m_status->clear();
    if (model) {
        connect(model, &KMergePanelModel::shownChanged, this, &KMergePanelDock::onShownChanged);
        connect(model, &KMergePanelModel::sourceChanged, this, &KMergePanelDock::onSourceChanged);
        // The model goes with its document: the panel then closes quietly.
        connect(model, &QObject::destroyed, this, [this] {
            onSourceChanged(QString());
            hide();
        });
    }
    // The signals tell only of later changes, so the state the model already has is taken over by
    // hand.
    onSourceChanged(model ? model->source() : QString());
    setVisible(model && model->isShown());
    updateButtons();
}

// The running merge is ended first, since it works on the old document. Resetting the touched flag
// then makes setDocumentPageCount() choose the end: a new document of 12 pages gives the range 0
// to 12 and the position 12.
void KMergePanelDock::setDocument(KPdfHostDocument* document)
{
    m_job->stop();
    m_document = document;
    m_positionTouched = false;
    setDocumentPageCount(document ? document->pageCount() : 0);
    // stop() sends no finished(), so onFinished() will not hide the bar for a merge ended here.
    m_progress->hide();
    updateButtons();
}

bool KMergePanelDock::isPanelShown() const
{
    return m_model && m_model->isShown();
}

QString KMergePanelDock::sourceText() const
{
    return m_sourceLabel->text();
}

QStringList KMergePanelDock::files() const
{
    QStringList r;
    for (int i = 0; i < m_files->count(); ++i)
        r << m_files->item(i)->data(PathRole).toString();
    return r;
}

// Static and writing only to its own result, so that the worker in addFilesLater() can call it
// without touching the panel. A negative page count marks a failure, with the reason in `error`.
KMergePanelDock::Counted KMergePanelDock::count(const QString& path)
{
    Counted file;
    file.path = path;
    file.pages = KPdfMergeOperation::pageCount(path, &file.error);
    return file;
}

// Opens every file on the calling thread and returns only when all are counted; addFilesLater()
// ends in the same addCounted() without that wait.
int KMergePanelDock::addFiles(const QStringList& paths)
{
    std::vector<Counted> files;
    for (const QString& path : paths)
        files.push_back(count(path));
    return addCounted(files);
}

// Works on widgets, so it must run on the GUI thread. One bad file does not stop the others: its
// reason is collected and the loop goes on. A path given twice gets two rows, and its pages count
// twice.
int KMergePanelDock::addCounted(const std::vector<Counted>& files)
{
    int added = 0;
    QStringList errors;
    for (const Counted& file : files) {
        if (file.pages < 0) {
            errors << file.error;
            continue;
        }
        // Spelled out for one page: without a translation %n leaves "(s)" as it is.
        const QString name = QFileInfo(file.path).fileName();
        // Passing the list as parent appends the item and hands its ownership to the list.
        auto* item = new QListWidgetItem(file.pages == 1
                                             ? tr("%1 (1 page)").arg(name)
                                             : tr("%1 (%n pages)", nullptr, file.pages).arg(name),
                                         m_files);
        item->setData(PathRole, QFileInfo(file.path).absoluteFilePath());
        item->setData(PagesRole, file.pages);
        item->setToolTip(QDir::toNativeSeparators(QFileInfo(file.path).absoluteFilePath()));
        ++added;
    }
    // With no errors this is empty, which also takes away the "Reading..." text.
    m_error = errors.join(QStringLiteral("; "));
    m_status->setText(m_error);
    // An existing selection is kept; only when no row is current does the last one added become
    // it.
    if (added > 0 && m_files->currentRow() < 0)
        m_files->setCurrentRow(m_files->count() - 1);
    updateButtons();
    return added;
}

// A non-null m_counter means a count is under way, from here until onCounted() resets it. It
// refuses a second count, blocks merge() and keeps the buttons disabled.
bool KMergePanelDock::addFilesLater(const QStringList& paths)
{
    if (m_counter)
        return false;
    m_status->setText(paths.size() == 1 ? tr("Reading 1 file...")
                                        : tr("Reading %n files...", nullptr, int(paths.size())));
    // The worker has its own copy of the paths and gathers the results locally. The queued call
    // carries them to the panel's thread, where the list may be changed.
    m_counter = std::make_unique<std::thread>([this, paths] {
        std::vector<Counted> files;
        for (const QString& path : paths)
            files.push_back(count(path));
        QMetaObject::invokeMethod(
            this, [this, files] { onCounted(files); }, Qt::QueuedConnection);
    });
    updateButtons();
    return true;
}

// Posting this call was the worker's last step, so join() hardly waits; it must still come before
// reset(), as destroying a joinable thread ends the process. The reset comes before addCounted()
// so that updateButtons() there already sees the panel idle.
void KMergePanelDock::onCounted(const std::vector<Counted>& files)
{
    if (!m_counter)
        return;
    m_counter->join();
    m_counter.reset();
    emit filesAdded(addCounted(files));
}

// A row out of range is ignored, including the -1 that currentRow() gives when nothing is
// selected. takeItem() passes ownership to the caller, hence the delete.
void KMergePanelDock::removeFile(int row)
{
    if (row < 0 || row >= m_files->count() || m_job->isRunning())
        return;
    delete m_files->takeItem(row);
    updateButtons();
}

// `to` is the row in the finished list, which also fits the insert after the item was taken out:
// moving row 0 of A, B, C by +1 leaves B, C and inserts at 1, giving B, A, C.
void KMergePanelDock::moveFile(int row, int by)
{
    const int to = row + by;
    if (row < 0 || row >= m_files->count() || to < 0 || to >= m_files->count() ||
        m_job->isRunning())
        return;
    QListWidgetItem* item = m_files->takeItem(row);
    m_files->insertItem(to, item);
    // The moved file stays current, so pressing Up or Down again moves the same one further.
    m_files->setCurrentRow(to);
    updateButtons();
}

void KMergePanelDock::clearFiles()
{
    if (m_job->isRunning())
        return;
    m_files->clear();
    updateButtons();
}

// Adds up the counts stored when the files were added; the files are not opened again.
int KMergePanelDock::sourcePageCount() const
{
    int pages = 0;
    for (int i = 0; i < m_files->count(); ++i)
        pages += m_files->item(i)->data(PagesRole).toInt();
    return pages;
}

int KMergePanelDock::position() const
{
    return m_position->value();
}

// The spin box clamps the value to its range. The flag is set here as well because setting the
// value it already has sends no valueChanged.
void KMergePanelDock::setPosition(int afterPage)
{
    m_position->setValue(afterPage);
    m_positionTouched = true;
}

// A position at the end follows the end; any other stays, clamped to the new range. With 10 pages
// growing to 13, position 10 becomes 13 and a chosen 4 stays 4; shrinking to 2 pages turns that 4
// into 2.
void KMergePanelDock::setDocumentPageCount(int count)
{
    // Read before setRange(), which changes the maximum compared with here.
    const bool atEnd = !m_positionTouched || m_position->value() == m_position->maximum();
    const QSignalBlocker block(m_position);
    m_position->setRange(0, std::max(0, count));
    if (atEnd)
        m_position->setValue(m_position->maximum());
}

// Each check that fails leaves its reason in both lastError() and the status line and starts
// nothing. True means the merge was handed to the job; how it ended comes later through
// onFinished().
bool KMergePanelDock::merge()
{
    const auto refuse = [this](const QString& why) {
        m_error = why;
        m_status->setText(why);
        return false;
    };
    if (!m_document)
        return refuse(tr("No document is open."));
    if (m_job->isRunning())
        return refuse(tr("A merge is running."));
    if (m_counter)
        return refuse(tr("The files are still being read."));
    if (m_files->count() == 0)
        return refuse(tr("Add the files to merge first."));
    // The permission to assemble is the one reverse, insert and delete ask for too.
    if ((m_document->GetPermissionFlags() & AssemblePermission) == 0)
        return refuse(tr("%1 does not allow changing its pages.")
                          .arg(QFileInfo(m_document->filePath()).fileName()));

    const int position = m_position->value();
    m_error.clear();
    const int pages = sourcePageCount();
    m_status->setText(pages == 1 ? tr("Merging 1 page...")
                                 : tr("Merging %n pages...", nullptr, pages));
    m_progress->setValue(0);
    m_progress->show();
    m_job->start(m_document, files(), position);
    // Comes after start(), because the button states follow the job's isRunning().
    updateButtons();
    emit mergeStarted();
    return true;
}

// While a merge or a count runs, the status line describes that work and is kept.
void KMergePanelDock::clearStatus()
{
    if (m_job->isRunning() || m_counter)
        return;
    m_error.clear();
    m_status->clear();
}

QString KMergePanelDock::statusText() const
{
    return m_status->text();
}

bool KMergePanelDock::isMerging() const
{
    return m_job->isRunning();
}

// Only asks the job to end. The panel changes back when onFinished() arrives.
void KMergePanelDock::cancelMerge()
{
    m_job->cancel();
}

void KMergePanelDock::closeEvent(QCloseEvent* event)
{
    // The title bar's close button: the model decides, and its signal hides us.
    if (m_model && m_model->isShown()) {
        m_model->hide();
        event->accept();
        return;
    }
    // Reached without a model, or when the model already says hidden and has nothing to be told.
    QDockWidget::closeEvent(event);
}

bool KMergePanelDock::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((watched != m_files && watched != m_files->viewport()) ||
        (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop))
        return QDockWidget::eventFilter(watched, event);
    // The enter and move events derive from QDropEvent, so one cast serves all three types.
    auto* drop = static_cast<QDropEvent*>(event);
    // The list's own rows being dragged: the list must handle these itself for reordering to work.
    if (drop->source() == m_files)
        return QDockWidget::eventFilter(watched, event);
    const QStringList paths = droppedPdfs(drop->mimeData());
    // Taken here either way: a drop the list cannot use must not reach the window, which
    // would open it in place of the document.
    const bool usable = !paths.isEmpty() && m_model && !m_job->isRunning() && !m_counter;
    drop->setDropAction(usable ? Qt::CopyAction : Qt::IgnoreAction);
    drop->accept();
    // Enter and move only settle which action is offered; files are added on the drop itself.
    if (usable && type == QEvent::Drop)
        addFilesLater(paths);
    return true;
}

void KMergePanelDock::onShownChanged(bool shown)
{
    setVisible(shown);
    if (shown)
        raise();
}

// An empty source hides the label, and a name not known here gets the general wording. The
// untranslated name stays readable in the folioSource property.
void KMergePanelDock::onSourceChanged(const QString& source)
{
    // The module names the place the command came from; the user reads where they clicked.
    QString place;
    if (source == QLatin1String("page_tab"))
        place = tr("Opened from the Page toolbar");
    else if (source == QLatin1String("thumbnail_list"))
        place = tr("Opened from the thumbnails");
    else if (!source.isEmpty())
        place = tr("Opened from a page command");
    m_sourceLabel->setText(place);
    m_sourceLabel->setVisible(!place.isEmpty());
    m_sourceLabel->setProperty("folioSource", source);
}

// The "All files" filter lets through names that a drop would refuse; count() then decides whether
// they open. A canceled dialog gives an empty list and starts no count.
void KMergePanelDock::onAdd()
{
    if (!m_interactive)
        return;
    const QStringList paths = QFileDialog::getOpenFileNames(this, tr("Files to merge"), QString(),
                                                            tr("PDF files (*.pdf);;All files (*)"));
    if (!paths.isEmpty())
        addFilesLater(paths);
}

// The product is taken in 64 bits, since done * 100 could overflow an int. The division rounds
// down: 3 of 8 shows 37. `total` must be above 0.
void KMergePanelDock::onProgress(int done, int total)
{
    m_progress->setValue(int(qint64(done) * 100 / total));
    emit mergeProgress(done, total);
}

// Only S_OK counts as success: the list is emptied and the position goes back to following the
// end. After a failure or a cancel both stay, so the same merge can be started again.
void KMergePanelDock::onFinished(long result, bool canceled)
{
    const HRESULT hr = HRESULT(result);
    m_progress->hide();
    QString message;
    if (hr == S_OK) {
        m_files->clear();
        m_positionTouched = false;
        message = tr("Merged.");
    } else {
        message = KMergeJob::failureText(result, canceled);
    }
    // The touched flag was reset above on success, so this moves the position to the new end.
    if (m_document)
        setDocumentPageCount(m_document->pageCount());
    m_error = hr == S_OK ? QString() : message;
    m_status->setText(message);
    updateButtons();
    // Sent last, so that a receiver finds the status, the error and the position already up to
    // date.
    emit mergeFinished(hr == S_OK, hr == S_OK ? QString() : message);
}

// Works out every button from the current state, so it must be called after any change to the job,
// the count, the list or the selection. With three files and row 2 current, Up is on and Down is
// off, since 2 + 1 < 3 fails.
void KMergePanelDock::updateButtons()
{
    const bool idle = !m_job->isRunning() && !m_counter;
    const int row = m_files->currentRow();
    m_addButton->setEnabled(m_model != nullptr && idle);
    m_removeButton->setEnabled(idle && row >= 0);
    m_upButton->setEnabled(idle && row > 0);
    m_downButton->setEnabled(idle && row >= 0 && row + 1 < m_files->count());
    m_position->setEnabled(idle);
    m_mergeButton->setEnabled(idle && m_document && m_files->count() > 0);
    m_cancelButton->setEnabled(m_job->isRunning());
}
