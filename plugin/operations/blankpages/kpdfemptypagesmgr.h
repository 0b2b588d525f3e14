// SPDX-License-Identifier: MIT
#pragma once

// One blank-page command on the GUI thread: the detection with the host's delayed progress
// dialog, then the result dialogs (no blank page, or how many and whether to delete them), and
// on confirmation the deletion. The handler keeps one manager for all runs; each run is given
// the command's host access, held until the run has ended (the deletion with it) and dropped
// then. startDetect and showDetectResult return when the run is over.
//
// The progress dialog borrows this object's IKPdfCancelExec; the manager keeps it no longer than
// itself.

#include "kpdfdelemptypagesmgr.h"
#include "core/khostaccess.h"
#include "tasks/kprogresssession.h"

#include "ikpagesoperacallback.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QVector>

class KLiteContentDlg;
class KPdfDetectEmptyPagesTask;
class QWidget;

class KPdfEmptyPagesmgr final : public QObject, public IKPdfCancelExec
{
    Q_OBJECT
public:
    explicit KPdfEmptyPagesmgr(QWidget* mainWindow = nullptr);
    ~KPdfEmptyPagesmgr() override;

    void setHost(const KHostAccess& host) { m_host = host; }
    const KHostAccess& host() const { return m_host; }
    QString position() const { return m_position; }

    // Detects the blank pages of the host's document and shows the result. Does nothing while a
    // detection of this manager runs (a second command then: the first one's result is shown).
    void startDetect();
    // The result dialogs for `pages` (zero-based, as the host reported them), without a detection.
    void showDetectResult(const QVector<int>& pages);

    // A run is under way (detecting, asking or deleting).
    bool isBusy() const { return m_busy; }
    QVector<int> pages() const { return m_pages; }
    KPdfDetectEmptyPagesTask* task() const { return m_task; }
    KPdfDelEmptyPagesmgr* deletionManager() const { return m_deletion; }

    // IKPdfCancelExec: the progress dialog's cancel stops the detection; 0 when the dialog was
    // visible and is closed now, 1 otherwise.
    HRESULT QueryInterface(const KIID&, void** object) override;
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    std::int32_t cancel() override;

public slots:
    void showProgressDialog();
    void onProgressUpdate(int value);
    void onDetectPageDone(bool ok, const QVector<int>& pages);
    void detectProgressUpdate(int current, int total);
    void onDeleteCancles();
    void onDeleEmptyPages();
    void slotPromteResult(bool);
    void setPosition(const QString& position);

private:
    void runDetection();
    void showResultDialogs(const QVector<int>& pages);
    void showNoBlankDialog();
    void showConfirmDialog(int count);
    void showFailure(const QString& text);
    void endRun();

    KHostAccess m_host;
    KPdfDetectEmptyPagesTask* m_task; // child
    KProgressSession m_progress;
    QVector<int> m_pages;
    QPointer<KPdfDelEmptyPagesmgr> m_deletion; // child, made at the first confirmation
    QPointer<KLiteContentDlg> m_confirmDialog;
    QPointer<KLiteContentDlg> m_noBlankDialog;
    QWidget* m_mainWindow;
    QString m_position;
    QDateTime m_startTime;
    bool m_done = false;      // a successful result arrived: no late progress dialog
    bool m_detecting = false; // a detection of this manager is posted and has not ended
    bool m_cancelled = false; // the user cancelled the current detection
    bool m_resultOk = false;  // the outcome of the last detection
    bool m_busy = false;
};
