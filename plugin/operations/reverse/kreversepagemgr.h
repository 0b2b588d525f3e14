#pragma once

// One reversal of the whole document: asks for confirmation, shows the host's progress dialog
// while the task runs and reports the outcome. Lives until the next reverse command deletes it.

#include "ikpagesoperacallback.h"
#include "kcomptr.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

class IShellDialog;
class KLiteContentDlg;
class KPdfReversePageTask;

class QEventLoop;

class KReversePageMgr final : public QObject, public IKPdfCancelExec
{
    Q_OBJECT
public:
    KReversePageMgr();
    ~KReversePageMgr() override;

    void setEntrance(const QString& entrance) { m_entrance = entrance; }
    QString entrance() const { return m_entrance; }

    // Returns when the dialog is closed and, after a confirmation, the reversal has ended.
    void askAndReverse();

    // IKPdfCancelExec: the host's progress dialog asks to stop; the reversal is cancelled at
    // once and its original order put back.
    HRESULT QueryInterface(const KIID&, void** object) override;
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    std::int32_t cancel() override;

    KPdfReversePageTask* task() const { return m_task; }

private:
    void runReverse();
    void onReverseProgress(int current, int total);
    void onReverseFinished();

    QPointer<KLiteContentDlg> m_confirmDialog;
    KComPtr<IShellDialog> m_progressDialog;
    KPdfReversePageTask* m_task = nullptr; // Qt child
    QDateTime m_startTime;
    QString m_entrance;
    bool m_finished = false;
    QEventLoop* m_waitLoop = nullptr; // while runReverse waits for the task's end
};
