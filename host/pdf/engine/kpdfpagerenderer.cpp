// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kpdfpagerenderer.h"

#include "kfzdocument.h"
#include "kfzerror.h"
#include "kfzpage.h"
#include "kfzpixmap.h"
#include "kfzwarningcapture.h"

#include <QFileInfo>

#include <algorithm>
#include <mutex>

// Keeps one opened document with its page count and latest error text behind a mutex, and draws
// single pages from it as RGB images. Both constructors open through the same helper, which turns
// exceptions into stored text, so a failed opening shows as a missing document rather than a
// throw. Drawing then returns a null image at once; a page that fails to draw leaves the document
// open for the next call.
class KPdfPageRendererPrivate
{
public:
    mutable std::mutex mutex;
    std::unique_ptr<KFzDocument> document;
    int pageCount = 0;
    QString error;
    // Holds the bytes the document reads from.
    KPdfStateSnapshotPtr snapshot;

    template <class Open> void open(Open&& openDocument, const QString& name)
    {
        // Damaged files warn while opening; the document already reported that.
        KFzWarningCapture quiet;
        try {
            document = openDocument();
            pageCount = document->pageCount();
        } catch (const KFzError& e) {
            // Counting the pages can throw after the document was assigned, so it is dropped here
            // to keep a non-null document meaning that both steps succeeded.
            document.reset();
            error = QStringLiteral("cannot open %1: %2").arg(name, e.message());
        } catch (const std::bad_alloc&) {
            document.reset();
            error = QStringLiteral("cannot open %1: out of memory").arg(name);
        }
    }
};

KPdfPageRenderer::KPdfPageRenderer(const QString& path, const QByteArray& password)
    : d(std::make_unique<KPdfPageRendererPrivate>())
{
    d->open([&] { return KFzDocument::open(path, password); }, QFileInfo(path).fileName());
}

KPdfPageRenderer::KPdfPageRenderer(const KPdfStateSnapshotPtr& snapshot)
    : d(std::make_unique<KPdfPageRendererPrivate>())
{
    if (!snapshot || snapshot->isNull()) {
        d->error = QStringLiteral("no document to draw");
        return;
    }
    // Stored before opening, because a document opened from memory goes on reading these bytes.
    d->snapshot = snapshot;
    if (snapshot->bytes.isEmpty())
        d->open([&] { return KFzDocument::open(snapshot->path, snapshot->password); },
                QFileInfo(snapshot->path).fileName());
    else
        d->open([&] { return KFzDocument::openMemory(snapshot->bytes, snapshot->password); },
                QStringLiteral("the document"));
}

KPdfPageRenderer::~KPdfPageRenderer()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    // Members are destroyed in reverse order of declaration, which would release the snapshot
    // before the document reading from it; closing the document here first prevents that.
    d->document.reset();
}

bool KPdfPageRenderer::isValid() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->document != nullptr;
}

QString KPdfPageRenderer::errorString() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->error;
}

int KPdfPageRenderer::pageCount() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->pageCount;
}

KPdfRgbImage KPdfPageRenderer::render(int pageIndex, int maxSidePixels)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    // The error text from the failed opening is left in place for the caller.
    if (!d->document)
        return {};
    if (pageIndex < 0 || pageIndex >= d->pageCount) {
        d->error = QStringLiteral("no page %1").arg(pageIndex + 1);
        return {};
    }
    const int maxSide = std::clamp(maxSidePixels, 1, 8192);
    KFzWarningCapture quiet;
    try {
        std::unique_ptr<KFzPage> page = KFzPage::load(*d->document, pageIndex);
        const QRectF bounds = page->bounds();
        const qreal longer = std::max(bounds.width(), bounds.height());
        // Written as a negated comparison so that a NaN length is refused too; isEmpty() catches a
        // page with height but no width. Both keep the division below meaningful.
        if (!(longer > 0) || bounds.isEmpty()) {
            d->error = QStringLiteral("page %1 has no area").arg(pageIndex + 1);
            return {};
        }
        // A page of 612 x 792 points with a limit of 200 gets 200 / 792, about 0.253, so its
        // shorter side comes to roughly 155 pixels.
        const float scale = float(maxSide / longer);
        std::unique_ptr<KFzPixmap> pixmap = page->renderRgb(scale);
        KPdfRgbImage image = pixmap->toRgbImage();
        if (image.isNull())
            d->error = QStringLiteral("page %1 gave no image").arg(pageIndex + 1);
        // Success does not clear an earlier error, so the text describes this call only when the
        // image is null.
        return image;
    } catch (const KFzError& e) {
        d->error = QStringLiteral("cannot draw page %1: %2").arg(pageIndex + 1).arg(e.message());
    } catch (const std::bad_alloc&) {
        d->error = QStringLiteral("cannot draw page %1: out of memory").arg(pageIndex + 1);
    }
    return {};
}
