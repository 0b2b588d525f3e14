#include "kmergepaneldock.h"

#include "kmergepanelmodel.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

KMergePanelDock::KMergePanelDock(QWidget* parent) : QDockWidget(tr("Merge pages"), parent)
{
    setObjectName(QStringLiteral("FolioMergePanel"));
    setProperty("qtspyName", QStringLiteral("FolioMergePanel"));
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);

    auto* content = new QWidget(this);
    content->setProperty("qtspyName", QStringLiteral("FolioMergePanelContent"));
    auto* layout = new QVBoxLayout(content);

    m_sourceLabel = new QLabel(content);
    m_sourceLabel->setProperty("qtspyName", QStringLiteral("FolioMergeSourceLabel"));
    layout->addWidget(m_sourceLabel);

    auto* filesLabel = new QLabel(tr("Files to merge"), content);
    filesLabel->setProperty("qtspyName", QStringLiteral("FolioMergeFilesLabel"));
    layout->addWidget(filesLabel);

    m_files = new QListWidget(content);
    m_files->setProperty("qtspyName", QStringLiteral("FolioMergeFileList"));
    m_files->setSelectionMode(QAbstractItemView::ExtendedSelection);
    filesLabel->setBuddy(m_files);
    layout->addWidget(m_files, 1);

    auto* buttons = new QHBoxLayout;
    m_addButton = new QPushButton(tr("Add..."), content);
    m_addButton->setProperty("qtspyName", QStringLiteral("FolioMergeAddButton"));
    m_removeButton = new QPushButton(tr("Remove"), content);
    m_removeButton->setProperty("qtspyName", QStringLiteral("FolioMergeRemoveButton"));
    buttons->addWidget(m_addButton);
    buttons->addWidget(m_removeButton);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    setWidget(content);

    connect(m_addButton, &QPushButton::clicked, this, &KMergePanelDock::onAdd);
    connect(m_removeButton, &QPushButton::clicked, this, &KMergePanelDock::onRemove);
    connect(m_files, &QListWidget::itemSelectionChanged, this, &KMergePanelDock::updateButtons);

    onSourceChanged(QString());
    updateButtons();
    hide();
}

KMergePanelDock::~KMergePanelDock() = default;

void KMergePanelDock::setModel(KMergePanelModel* model)
{
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    m_files->clear();
    if (model) {
        connect(model, &KMergePanelModel::shownChanged, this, &KMergePanelDock::onShownChanged);
        connect(model, &KMergePanelModel::sourceChanged, this, &KMergePanelDock::onSourceChanged);
        // The model goes with its document: the panel then closes quietly.
        connect(model, &QObject::destroyed, this, [this] {
            onSourceChanged(QString());
            hide();
        });
    }
    onSourceChanged(model ? model->source() : QString());
    setVisible(model && model->isShown());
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
        r << m_files->item(i)->data(Qt::UserRole).toString();
    return r;
}

void KMergePanelDock::addFiles(const QStringList& paths)
{
    for (const QString& path : paths) {
        auto* item = new QListWidgetItem(QFileInfo(path).fileName(), m_files);
        item->setData(Qt::UserRole, path);
        item->setToolTip(path);
    }
    updateButtons();
}

void KMergePanelDock::closeEvent(QCloseEvent* event)
{
    // The title bar's close button: the model decides, and its signal hides us.
    if (m_model && m_model->isShown()) {
        m_model->hide();
        event->accept();
        return;
    }
    QDockWidget::closeEvent(event);
}

void KMergePanelDock::onShownChanged(bool shown)
{
    setVisible(shown);
    if (shown)
        raise();
}

void KMergePanelDock::onSourceChanged(const QString& source)
{
    m_sourceLabel->setText(source.isEmpty() ? tr("Source: none") : tr("Source: %1").arg(source));
    m_sourceLabel->setProperty("folioSource", source);
}

void KMergePanelDock::onAdd()
{
    if (!m_interactive)
        return;
    const QStringList paths = QFileDialog::getOpenFileNames(this, tr("Files to merge"), QString(),
                                                            tr("PDF files (*.pdf);;All files (*)"));
    addFiles(paths);
}

void KMergePanelDock::onRemove()
{
    qDeleteAll(m_files->selectedItems());
    updateButtons();
}

void KMergePanelDock::updateButtons()
{
    m_addButton->setEnabled(m_model != nullptr);
    m_removeButton->setEnabled(!m_files->selectedItems().isEmpty());
}
