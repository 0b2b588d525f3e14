// SPDX-License-Identifier: MIT
#pragma once

// One reversal of the whole document: asks for confirmation, shows the host's progress dialog
// while the task runs and reports the outcome. Lives until the next reverse command deletes it;
// the host access it is given is held until the command's end, and dropped then.

#include "core/khostaccess.h"
#include "tasks/kprogresssession.h"

#include "ikpagesoperacallback.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

class KLiteContentDlg;
class KPdfReversePageTask;

class KReversePageMgr final : public QObject, public IKPdfCancelExec
{
    Q_OBJECT
public:
    KReversePageMgr();
    ~KReversePageMgr() override;

    // The command's application and document; without a document askAndReverse does nothing.
    void setHost(const KHostAccess& host) { m_host = host; }
    const KHostAccess& host() const { return m_host; }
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

    KHostAccess m_host;
    QPointer<KLiteContentDlg> m_confirmDialog;
    KProgressSession m_progress;
    KPdfReversePageTask* m_task = nullptr; // Qt child
    QDateTime m_startTime;
    QString m_entrance;
};
