#pragma once

// The merge-pages side panel, bound to the view's KMergePanelModel: shown and hidden as the
// model says, showing the model's source, and telling the model when the user closes it. The
// list of files to merge is kept here for now; merging itself is not done yet. GUI thread.

#include "kmergepanelmodel.h"

#include <QDockWidget>
#include <QPointer>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;

class KMergePanelDock final : public QDockWidget
{
    Q_OBJECT
public:
    explicit KMergePanelDock(QWidget* parent = nullptr);
    ~KMergePanelDock() override;

    // Follows `model` (not owned; null: the panel is hidden and unbound).
    void setModel(KMergePanelModel* model);
    KMergePanelModel* model() const { return m_model; }

    // Whether the model wants the panel shown (the widget may still be hidden with its window).
    bool isPanelShown() const;
    QString sourceText() const;

    QStringList files() const;
    void addFiles(const QStringList& paths);
    // Asks for files in a file dialog (the Add... button); off in non-interactive windows.
    void setInteractive(bool interactive) { m_interactive = interactive; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void onShownChanged(bool shown);
    void onSourceChanged(const QString& source);
    void onAdd();
    void onRemove();
    void updateButtons();

    QPointer<KMergePanelModel> m_model;
    QLabel* m_sourceLabel;
    QListWidget* m_files;
    QPushButton* m_addButton;
    QPushButton* m_removeButton;
    bool m_interactive = true;
};
