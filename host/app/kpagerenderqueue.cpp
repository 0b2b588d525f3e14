// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kpagerenderqueue.h"

#include "kpdfpagerenderer.h"

#include <QEvent>
#include <QMetaObject>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <memory>

#include <pthread.h>

namespace {

// Wraps a path and password as a Source, so the workers treat a file and a document state alike.
// It never sets the busy flag, so state() accepts its first answer.
KPageRenderQueue::Source fileSource(const QString& path, const QByteArray& password)
{
    auto file = std::make_shared<KPdfStateSnapshot>();
    file->path = path;
    file->password = password;
    KPdfStateSnapshotPtr state = std::move(file);
    return [state](bool*) { return state; };
}

// How long a worker waits before asking a busy source again.
constexpr std::chrono::milliseconds kBusyRetry(20);

} // namespace

KPageRenderQueue::KPageRenderQueue(const QString& path, const QSize& box, int workers, int capacity,
                                   QObject* parent, const QByteArray& password)
    : QObject(parent), m_path(path), m_source(fileSource(path, password)),
      m_box(std::clamp(box.width(), 1, 8192), std::clamp(box.height(), 1, 8192)),
      m_capacity(std::max(1, capacity))
{
    start(workers);
}

// filePath() stays empty for a queue built this way. The box sides are held to 1..8192 and the
// capacity to at least 1, as for a file.
KPageRenderQueue::KPageRenderQueue(Source source, const QSize& box, int workers, int capacity,
                                   QObject* parent)
    : QObject(parent), m_source(std::move(source)),
      m_box(std::clamp(box.width(), 1, 8192), std::clamp(box.height(), 1, 8192)),
      m_capacity(std::max(1, capacity))
{
    start(workers);
}

void KPageRenderQueue::start(int workers)
{
    const int count = std::max(1, workers);
    // Set to the full count before the first thread starts; counted up one by one, it could fall
    // to 0 in workerEnded() while other workers were still to be started.
    m_running = count;
    m_threads.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        m_threads.emplace_back([this] {
            // Named for debuggers and profilers, and for the test that folio run starts none.
            pthread_setname_np(pthread_self(), "folio-render");
            work();
            workerEnded();
        });
}

// On the worker, as its last step (its renderer, and the state it parsed, already freed).
void KPageRenderQueue::workerEnded()
{
    // The decrement and the test of m_retired share the lock with retire(), so only one of the two
    // posts the deletion. The queued call runs on the queue's own thread, where the destructor
    // joins this worker before the mutex goes away.
    std::lock_guard<std::mutex> lock(m_lock);
    if (--m_running == 0 && m_retired)
        QMetaObject::invokeMethod(this, &QObject::deleteLater, Qt::QueuedConnection);
}

void KPageRenderQueue::retire()
{
    // Pages on their way are not delivered any more.
    blockSignals(true);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_retired)
            return;
        m_retired = true;
        m_stop = true;
        m_queue.clear();
        if (m_running == 0)
            QMetaObject::invokeMethod(this, &QObject::deleteLater, Qt::QueuedConnection);
    }
    m_wake.notify_all();
    // Takes the event filter off the followed widget, so a later show or hide no longer reaches
    // this queue.
    followVisibility(nullptr);
}

bool KPageRenderQueue::isRetired() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_retired;
}

KPageRenderQueue::~KPageRenderQueue()
{
    {
        // The flag changes under the lock, so a worker that has just tested its wait condition
        // cannot miss the wake-up that follows.
        std::lock_guard<std::mutex> lock(m_lock);
        m_stop = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    // Joined before QObject's destructor removes the calls the workers have posted to us.
    for (std::thread& t : m_threads)
        t.join();
}

void KPageRenderQueue::request(int page)
{
    request(page, 0);
}

void KPageRenderQueue::request(int page, int maxSide)
{
    if (page < 0 || maxSide < 0)
        return;
    // The cap also keeps the size within the low 16 bits that keyOf() leaves for it, so two pages
    // never share a key.
    maxSide = std::min(maxSide, 8192);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The insertion is the duplicate test as well: it fails while the same page and size is
        // waiting, being drawn or undelivered.
        if (m_stop || !m_pending.insert(keyOf(page, maxSide)).second)
            return;
        ++m_requested;
        m_queue.push_front({page, maxSide});
        // The back holds the oldest request. With a capacity of 2, asking for pages 1, 2, 3 leaves
        // 3, 2, and page 1 also loses its pending key so that it can be asked for again.
        while (int(m_queue.size()) > m_capacity) {
            m_pending.erase(keyOf(m_queue.back().page, m_queue.back().maxSide));
            m_queue.pop_back();
        }
    }
    m_wake.notify_one();
}

bool KPageRenderQueue::isPending(int page) const
{
    return isPending(page, 0);
}

bool KPageRenderQueue::isPending(int page, int maxSide) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Capped as in request(), so a question about size 10000 finds the request stored as 8192.
    return m_pending.count(keyOf(page, std::min(maxSide, 8192))) != 0;
}

void KPageRenderQueue::clear()
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Only waiting requests lose their keys; a page already taken by a worker keeps its key until
    // deliver() runs.
    for (const Request& r : m_queue)
        m_pending.erase(keyOf(r.page, r.maxSide));
    m_queue.clear();
}

void KPageRenderQueue::setSuspended(bool suspended)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_suspended = suspended;
    }
    if (!suspended)
        m_wake.notify_all();
}

bool KPageRenderQueue::isSuspended() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_suspended;
}

// Passing null stops following but leaves the suspended state as it is.
void KPageRenderQueue::followVisibility(QWidget* widget)
{
    if (m_followed)
        m_followed->removeEventFilter(this);
    m_followed = widget;
    if (!widget)
        return;
    widget->installEventFilter(this);
    setSuspended(!widget->isVisible());
}

bool KPageRenderQueue::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_followed && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        setSuspended(event->type() == QEvent::Hide);
    return QObject::eventFilter(watched, event);
}

// Counts requests when they are accepted, so those dropped later for capacity or by clear() are
// included.
int KPageRenderQueue::requestedCount() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_requested;
}

KPdfStateSnapshotPtr KPageRenderQueue::state()
{
    // Held through the whole wait: one worker asks the source while the others block here and then
    // find the remembered answer.
    std::lock_guard<std::mutex> asking(m_stateLock);
    if (m_stateAsked)
        return m_state;
    for (;;) {
        bool busy = false;
        KPdfStateSnapshotPtr state = m_source ? m_source(&busy) : nullptr;
        // A null answer without the busy flag is remembered too, so a source that has no state is
        // not asked again.
        if (state || !busy) {
            m_state = std::move(state);
            m_stateAsked = true;
            return m_state;
        }
        // m_lock is taken only for the pause, not during the source call, so the GUI thread can go
        // on queueing requests. Waiting on m_wake lets a stop cut the pause short.
        std::unique_lock<std::mutex> lock(m_lock);
        if (m_wake.wait_for(lock, kBusyRetry, [this] { return m_stop; }))
            return nullptr;
    }
}

void KPageRenderQueue::work()
{
    // Opened lazily: a worker that never gets a request never reads the file.
    std::unique_ptr<KPdfPageRenderer> renderer;
    for (;;) {
        Request next{-1, 0};
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_wake.wait(lock, [this] { return m_stop || (!m_suspended && !m_queue.empty()); });
            if (m_stop)
                return;
            next = m_queue.front();
            m_queue.pop_front();
        }
        if (!renderer) {
            KPdfStateSnapshotPtr snapshot = state();
            {
                // state() also returns null when the queue is stopping, so this has to be told
                // apart from a missing state before a renderer is built.
                std::lock_guard<std::mutex> lock(m_lock);
                if (m_stop)
                    return;
            }
            renderer = std::make_unique<KPdfPageRenderer>(snapshot);
        }
        const int page = next.page;
        const int side = next.maxSide;
        // For a box request the longer side of the box is used, which can overshoot the other one.
        // With a 200 x 300 box, a page of shape 595 x 842 comes out about 212 x 300 and is then
        // scaled down to about 200 x 283.
        QImage image =
            renderer->isValid()
                ? renderer->render(page, side > 0 ? side : std::max(m_box.width(), m_box.height()))
                      .toQImage()
                : QImage();
        if (side > 0)
            // The format the screen is painted in: drawn without a conversion on the GUI.
            image = image.convertToFormat(QImage::Format_RGB32);
        else if (!image.isNull() &&
                 (image.width() > m_box.width() || image.height() > m_box.height()))
            image = image.scaled(m_box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        const QString error = image.isNull() ? renderer->errorString() : QString();
        // Captures copies, since the renderer and the local values belong to this worker. The
        // pending key is left in place until the call runs on the queue's thread.
        QMetaObject::invokeMethod(
            this, [this, page, side, image, error] { deliver(page, side, image, error); },
            Qt::QueuedConnection);
    }
}

void KPageRenderQueue::deliver(int page, int maxSide, const QImage& image, const QString& error)
{
    {
        // The key goes before the signals, so a slot may ask for the same page again at once. The
        // lock is released before them because request() takes the same non-recursive mutex.
        std::lock_guard<std::mutex> lock(m_lock);
        m_pending.erase(keyOf(page, maxSide));
    }
    if (image.isNull())
        emit pageFailed(page, error);
    else if (maxSide > 0)
        emit pageDrawn(page, maxSide, image);
    else
        emit pageRendered(page, image);
}
