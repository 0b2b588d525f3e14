// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// Draws pages of a PDF file or of a document's state snapshot for thumbnails, on a worker thread.
// It opens its own instance of it (a snapshot from memory), so drawing never waits for the GUI's
// KPdfHostDocument or a page operation on it, and it uses the calling thread's own MuPDF context.
// Meant to be owned by one worker thread; calls from several threads are serialised.

#include "kpdfrgbimage.h"
#include "kpdfstatesnapshot.h"
#include "pdf_global.h"

#include <QByteArray>
#include <QSizeF>
#include <QString>

#include <memory>

class KPdfPageRendererPrivate;

class HOST_PDF_EXPORT KPdfPageRenderer final
{
public:
    // `password` opens an encrypted file (kept in memory only).
    explicit KPdfPageRenderer(const QString& path, const QByteArray& password = QByteArray());
    // Opens the snapshot's bytes (kept alive while the renderer lives) with its password.
    explicit KPdfPageRenderer(const KPdfStateSnapshotPtr& snapshot);
    ~KPdfPageRenderer();
    KPdfPageRenderer(const KPdfPageRenderer&) = delete;
    KPdfPageRenderer& operator=(const KPdfPageRenderer&) = delete;

    // False when the file could not be opened; errorString() tells why.
    bool isValid() const;
    QString errorString() const;
    int pageCount() const;

    // Page `pageIndex` scaled so that its longer side is `maxSidePixels` (1..8192), RGB on
    // white. A null image when the page cannot be drawn; then errorString() tells why.
    KPdfRgbImage render(int pageIndex, int maxSidePixels);

private:
    std::unique_ptr<KPdfPageRendererPrivate> const d;
};
