// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// Writes small, real PDF files for tests, benchmarks and the bundled sample: each page shows a
// title (its number, say) in a large font and optionally a few lines of text, in the standard
// Helvetica font, so independent tools (pdftotext, qpdf) can read them back. Test support: the
// tests, the benchmarks and mkpdf link it; the shipped library does not hold it.

#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <QVector>

class KPdfFixtures final
{
public:
    struct Page
    {
        QSizeF size{595.0, 842.0}; // points (A4)
        int rotation = 0;          // /Rotate: 0, 90, 180 or 270
        QString title;             // large, centred
        QString text;              // small, near the bottom; '\n' separates lines
        QByteArray marks;          // raw content operators appended (Helvetica is /F1)
        enum class Annotation { None, Visible, Hidden };
        Annotation annotation = Annotation::None; // a square annotation with its appearance
    };

    // Writes `pages` as a new PDF file at `path`. When `fileId` is not empty it becomes the first
    // string of the trailer's /ID. Latin-1 text only; other characters are written as '?'.
    static bool writePdf(const QString& path, const QVector<Page>& pages,
                         const QByteArray& fileId = QByteArray(), QString* errorMessage = nullptr);

    // `pageCount` pages of `pointsSize`; page i shows "Page i+1".
    static bool writeNumberedPdf(const QString& path, int pageCount, const QSizeF& pointsSize,
                                 QString* errorMessage = nullptr);

    // Written by hand, without MuPDF: `pageCount` pages under a page tree `depth` levels deep
    // with `fanout` kids per node; MediaBox (`pointsSize`), Resources and Rotate 0 sit on the
    // intermediate nodes only and every page inherits them. Page i shows "Page i+1".
    static bool writeNestedPdf(const QString& path, int pageCount, int fanout,
                               const QSizeF& pointsSize, QString* errorMessage = nullptr);

    // The labelled kinds of page of the blank-page tests, one page each, in a fixed order:
    // what must count as blank (nothing, white paint, white text, a faint speck or patch, a mark
    // in the margin, a hidden annotation) and what must not (text, a page number, a thin line, a
    // small dark dot, a visible annotation, an image, a grey stroke).
    struct LabelledPage
    {
        const char* label;
        bool blank;
        Page page;
    };
    static QVector<LabelledPage> labelledBlankKinds();

    // A mixed document of `pageCount` Letter pages: every 20th page (from the 12th) is one of the
    // labelled kinds in turn; the others show their number, three lines of text and, every tenth,
    // vector graphics or, every tenth, an image. `blank` gets the labelled blank pages
    // (zero-based, ascending).
    static QVector<Page> mixedPages(int pageCount, QVector<int>* blank);

    // The content stream of one page (exposed for tests of the writer itself).
    static QByteArray pageContent(const Page& page);

    KPdfFixtures() = delete;
};
