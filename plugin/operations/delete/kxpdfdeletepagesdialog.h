// SPDX-License-Identifier: MIT
#pragma once

// Shell dialog 16407: deletes the pages the command selected, or pages typed as a range text.
// The command sets its request (kind 2, the selection) as user data and shows the dialog
// modally; the dialog edits the request's pages, runs the deletion task, shows the host's
// progress dialog once a deletion has run for half a second, pauses and asks when the user
// cancels there, and closes when the task has ended: 1 after a deletion, 0 otherwise.
//
// ShowModal returns only after the task's end signal, also when the dialog's own loop ended
// early (it hides itself while the progress dialog shows), so the command's request and host
// access stay alive for the whole run. A failed deletion is said and reported, never closed as
// a success. GUI thread only; the task's signals arrive queued from a pool worker.

#include "core/khostaccess.h"
#include "tasks/kprogresssession.h"
#include "ui/kxpdfmetrostyledialog.h"

#include "ikpagesoperacallback.h"
#include "kcomptr.h"
#include "kpdfpagesoperaparam.h"

#include <QVector>

#include <memory>

class KxPdfDeletePagesTask;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpacerItem;
class QVBoxLayout;

class KxPdfDeletePagesDialog final : public KxPdfMetroStyleDialog
{
    Q_OBJECT
public:
    explicit KxPdfDeletePagesDialog(QWidget* parent = nullptr);
    ~KxPdfDeletePagesDialog() override;

    // The creator the module registers under 16407 while it is loaded; one reference for the
    // caller.
    static IShellDialogInit* createShellDialog(QWidget* parent);

    HRESULT ShowModal(std::int32_t* result) override;

    // What the progress dialog's cancel button calls: pauses, asks, then cancels or resumes.
    IKPdfCancelExec* cancelHandler() { return &m_cancelHandler; }
    KxPdfDeletePagesTask* task() const { return m_task.get(); }
    const QVector<int>& typedPages() const { return m_typedPages; }
    bool isDeleting() const { return m_progress.isRunning(); }

public slots:
    void onSelectPagesChecked(bool checked);
    void onInputPagesChecked(bool checked);
    void onCancle();
    void onConfirm();
    void onClose();
    void onDeleteCancles();
    void onDeleteDone(bool ok);
    void onProgressUpdate(int percent);
    void onSkinChanged();

private slots:
    void onInputPagesChanged(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    int dialogId() override;
    int dialogUserdataChanged() override;

private:
    class CancelHandler final : public IKPdfCancelExec
    {
    public:
        explicit CancelHandler(KxPdfDeletePagesDialog* dialog) : m_dialog(dialog) {}
        HRESULT QueryInterface(const KIID&, void** object) override;
        ULONG AddRef() override { return 2; }
        ULONG Release() override { return 1; }
        std::int32_t cancel() override { return m_dialog->askCancel(); }

    private:
        KxPdfDeletePagesDialog* m_dialog;
    };

    void buildLayout();
    void buildTitleBar();
    void buildChoiceRows();
    void buildHintRow();
    void buildButtonRow();
    void applyAdjustedLayout();
    void fitHighDpi();
    void initSelectionMode();
    void updatePageCounts();
    void setRangeRowEnabled(bool enabled);
    void setSelectionLabelsEnabled(bool enabled);
    int viewPageCount() const;
    bool inRangeMode() const;
    void postSettingsEvents(const QString& winOperate, bool operateFirst);
    void showMessage(const QString& tips, std::int32_t* result = nullptr, bool withCancel = false);
    void startDeletion();
    void beforeProgressShows();
    void endDeletion();
    std::int32_t askCancel();

    CancelHandler m_cancelHandler{this};
    std::unique_ptr<KxPdfDeletePagesTask> m_task;
    KPdfPagesOperaParam* m_request = nullptr; // the command's, alive while ShowModal runs
    KPdfPagesOperaParam m_savedRequest;
    std::int32_t m_currentPage = -1;
    KHostAccess m_host;           // taken when the request arrives, dropped at the end
    KProgressSession m_progress;  // the host's progress dialog and the wait for the task
    KComPtr<IShellDialog> m_self; // held while the progress dialog stands in for this one
    bool m_shownOnce = false;
    QVector<int> m_typedPages;
    bool m_confirmBusy = false;

    QWidget* m_titleBar = nullptr;
    QLabel* m_titleLabel = nullptr;
    QPushButton* m_closeButton = nullptr;
    QVBoxLayout* m_mainLayout = nullptr;
    QHBoxLayout* m_selectRow = nullptr;
    QHBoxLayout* m_rangeRow = nullptr;
    QHBoxLayout* m_hintRow = nullptr;
    QSpacerItem* m_modeSpacer = nullptr;
    QRadioButton* m_checkPagesButton = nullptr;
    QRadioButton* m_inputPagesButton = nullptr;
    QLabel* m_checkedLabel = nullptr;
    QLabel* m_totalLabel = nullptr;
    QLabel* m_rangeLabel = nullptr;
    QLineEdit* m_rangeEdit = nullptr;
    QLabel* m_pageCountLabel = nullptr;
    QPushButton* m_iconButton = nullptr;
    QLabel* m_errorLabel = nullptr;
    QLabel* m_emptyLabel = nullptr;
    QLabel* m_exampleLabel = nullptr;
    QPushButton* m_tipButton = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    bool m_adjusted = false;
};
