// SPDX-License-Identifier: MIT
#include "kpdfreversepagetask.h"

#include "ikdocument.h"
#include "kcomptr.h"

KPdfReversePageTask::KPdfReversePageTask(QObject* parent) : KPdfPageOperaTaskBase(parent) {}

KPdfReversePageTask::~KPdfReversePageTask()
{
    cancelAndWait();
}

bool KPdfReversePageTask::start(const KHostAccess& host)
{
    if (!host.application())
        return false;
    return post(host, [this] {
        m_lastCurrent.store(0);
        m_hostStatus.store(S_OK);
    });
}

std::int32_t KPdfReversePageTask::Run()
{
    IKDocument* document = host().document();
    if (!document) {
        m_hostStatus.store(E_FAIL);
        return 2;
    }
    runHostCall([&] {
        const std::int32_t pages = document->GetPageCount();
        const HRESULT status = document->ReversePages(0, pages - 1, pages / 2, callback());
        m_hostStatus.store(status);
        return status;
    });
    return 3;
}

void KPdfReversePageTask::Finish()
{
    if (isCanceled()) {
        // The document's restore runs with the cancel state cleared, so it is not cut short.
        reset();
        if (IKDocument* document = host().document()) {
            KComPtr<IKDocAction> restorer;
            if (kSucceeded(document->GetReverseRestorer(restorer.put())) && restorer)
                restorer->Invoke();
        }
        cancel();
    }
    // Signalled before the running flag clears: the owner cannot delete the task under us.
    emit sigReversePageFinished();
    KPdfPageOperaTaskBase::Finish();
}

void KPdfReversePageTask::onProgress(int current, int total)
{
    m_lastCurrent.store(current);
    emit sigUpdateProgress(current, total);
}
