// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// The merge-pages side panel, bound to the view's KMergePanelModel (shown and hidden as the
// model says, showing the model's source, telling the model when the user closes it). The user
// adds PDF files, orders them, chooses after which page of the document their pages go and
// merges: a KMergeJob does the merge on a worker thread (one undo step) while the panel shows
// progress and offers Cancel; the result arrives queued on the GUI thread.
//
// GUI thread. The document is borrowed (setDocument); the window clears it before the document
// goes, and the destructor waits for a merge, or a count of the files' pages, still running.

#include "kmergepanelmodel.h"

#include <QDockWidget>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <thread>
#include <vector>

class KMergeJob;
class KPdfHostDocument;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;

class KMergePanelDock final : public QDockWidget
{
    Q_OBJECT
public:
    explicit KMergePanelDock(QWidget* parent = nullptr);
    ~KMergePanelDock() override;

    // Follows `model` (not owned; null: the panel is hidden and unbound).
    void setModel(KMergePanelModel* model);
    KMergePanelModel* model() const { return m_model; }
    // The document merged into (borrowed; null while nothing is open).
    void setDocument(KPdfHostDocument* document);

    // Whether the model wants the panel shown (the widget may still be hidden with its window).
    bool isPanelShown() const;
    QString sourceText() const;

    // The files to merge, in merge order.
    QStringList files() const;
    // Appends the files; one that cannot be opened is left out, with the reason in
    // lastError(). The count added.
    int addFiles(const QStringList& paths);
    // The same, with the files' pages counted on a worker (opening a long file takes a while):
    // the files join the list when filesAdded() arrives; Add and Merge wait meanwhile. False
    // when a count is already running.
    bool addFilesLater(const QStringList& paths);
    bool isCounting() const { return bool(m_counter); }
    void removeFile(int row);
    // Moves the file at `row` one place up (-1) or down (+1).
    void moveFile(int row, int by);
    void clearFiles();
    // The pages of every file listed.
    int sourcePageCount() const;

    // After which page of the document the merged pages go: 0 = in front, the page count = at
    // the end (the default, also after the page count changes).
    int position() const;
    void setPosition(int afterPage);
    void setDocumentPageCount(int count);

    // Starts merging the listed files into the document; false (and lastError()) when nothing
    // can start: no document, no file, a merge already running, or no merge in this build.
    bool merge();
    // Clears the last merge's outcome (after an undo or a redo).
    void clearStatus();
    QString statusText() const;
    bool isMerging() const;
    void cancelMerge();
    QString lastError() const { return m_error; }

    // Asks for files in a file dialog (the Add... button); off in non-interactive windows.
    void setInteractive(bool interactive) { m_interactive = interactive; }

signals:
    void mergeStarted();
    void mergeProgress(int done, int total);
    // `ok` false with a one-line `message` on failure or cancel. The document's pages are
    // final (and its signals sent) when this arrives.
    void mergeFinished(bool ok, const QString& message);
    // addFilesLater() has added `added` of its files.
    void filesAdded(int added);

protected:
    void closeEvent(QCloseEvent* event) override;
    // PDF files dropped on the file list join it (the list's own moves stay as they are).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onShownChanged(bool shown);
    void onSourceChanged(const QString& source);
    // A file and its pages (negative: it cannot be opened, and why).
    struct Counted
    {
        QString path;
        int pages = -1;
        QString error;
    };
    static Counted count(const QString& path);
    int addCounted(const std::vector<Counted>& files);
    void onCounted(const std::vector<Counted>& files);
    void onAdd();
    void onProgress(int done, int total);
    void onFinished(long result, bool canceled);
    void updateButtons();

    QPointer<KMergePanelModel> m_model;
    KPdfHostDocument* m_document = nullptr;
    QLabel* m_sourceLabel;
    QListWidget* m_files;
    QPushButton* m_addButton;
    QPushButton* m_removeButton;
    QPushButton* m_upButton;
    QPushButton* m_downButton;
    QSpinBox* m_position;
    QPushButton* m_mergeButton;
    QPushButton* m_cancelButton;
    QProgressBar* m_progress;
    QLabel* m_status;
    bool m_interactive = true;
    bool m_positionTouched = false;
    QString m_error;
    KMergeJob* m_job = nullptr;
    std::unique_ptr<std::thread> m_counter;
};
