// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kmergejob.h"

#include "ikpagesoperacallback.h"
#include "kpdfhostdocument.h"

#include <QMetaObject>
#include <QPointer>

#include <atomic>

// The merge's callback, on the worker: progress goes to the job queued; cancel sets a flag the
// document reads between pages. Owned by the job, not reference counted.
class KMergeJob::Callback final : public IKPagesOperaCallback
{
public:
    explicit Callback(KMergeJob* job) : m_job(job) {}

    HRESULT QueryInterface(const KIID& iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == kiidOf<IUnknown>() || iid == kiidOf<IKPagesOperaCallback>()) {
            *object = static_cast<IKPagesOperaCallback*>(this);
            // No reference is added: the job alone decides how long this object lives.
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Fixed values, since nothing is counted; Release() never reports zero or deletes.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }

    void onProgress(int current, int total) override
    {
        // The queued call captures the job, not this callback, which may already be destroyed when
        // the call runs.
        KMergeJob* job = m_job;
        QMetaObject::invokeMethod(
            job,
            [job, current, total] {
                // Progress still queued when the merge ends is dropped here, as is a total of
                // zero.
                if (job->isRunning() && total > 0)
                    emit job->progress(current, total);
            },
            Qt::QueuedConnection);
    }
    bool isCanceled() override { return m_canceled.load(); }
    void waitIfPaused() override {}
    void cancel() override { m_canceled.store(true); }
    void setPaused(bool) override {}

private:
    KMergeJob* m_job;
    std::atomic<bool> m_canceled{false};
};

KMergeJob::KMergeJob(QObject* parent) : QObject(parent) {}

KMergeJob::~KMergeJob()
{
    stop();
}

bool KMergeJob::start(KPdfHostDocument* document, const QStringList& paths, int afterPage)
{
    // One merge at a time: m_worker stays set until onFinished() or stop() has joined the thread.
    if (m_worker || !document)
        return false;
    m_callback = std::make_unique<Callback>(this);
    // The plain pointer stays valid for the worker because m_callback is reset only after the
    // join.
    IKPagesOperaCallback* callback = m_callback.get();
    // Held for the worker's whole run: the owner may drop its own reference meanwhile.
    document->AddRef();
    m_worker = std::make_unique<std::thread>([this, document, paths, afterPage, callback] {
        const HRESULT hr = document->mergePages(paths, afterPage, callback);
        document->Release();
        // Queued over to the job's thread, because onFinished() joins the worker and a thread
        // cannot join itself.
        QMetaObject::invokeMethod(
            this, [this, hr] { onFinished(long(hr)); }, Qt::QueuedConnection);
    });
    return true;
}

void KMergeJob::cancel()
{
    // Only sets the flag and does not wait; finished() still follows once the worker returns.
    if (m_worker && m_callback)
        m_callback->cancel();
}

void KMergeJob::stop()
{
    if (!m_worker)
        return;
    // Cancelling first shortens the wait: join() blocks until mergePages() returns. The callback
    // goes last, as the worker uses it until then.
    m_callback->cancel();
    m_worker->join();
    m_worker.reset();
    m_callback.reset();
}

void KMergeJob::onFinished(long result)
{
    // No worker means stop() joined it while this call was queued; finished() is then not emitted.
    if (!m_worker)
        return;
    m_worker->join();
    m_worker.reset();
    // Read before the callback is destroyed. Worker and callback are both cleared before the
    // signal, so a slot may start the next merge.
    const bool canceled = m_callback && m_callback->isCanceled();
    m_callback.reset();
    emit finished(result, canceled);
}

QString KMergeJob::failureText(long result, bool canceled)
{
    const HRESULT hr = HRESULT(result);
    if (canceled || hr == E_ABORT)
        return tr("Merge cancelled; the pages merged so far stay (Undo takes them out).");
    // The unsigned cast prints a failure code as eight hex digits, such as 80004005, instead of a
    // negative number.
    return tr("The files could not be merged (error 0x%1).")
        .arg(quint32(hr), 8, 16, QLatin1Char('0'));
}
