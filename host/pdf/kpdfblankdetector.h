#pragma once

// Finds the blank pages of a PDF file held in memory. A page is blank when nothing visible is on
// it: either it paints nothing at all inside the margin (found without rendering), or, drawn in
// grey at a low resolution, the share of its inner area covered by ink stays below a threshold.
// White paint and faint specks leave no ink; text, a thin line or a small dark dot do.
//
// Pages are drawn in parallel: each worker thread opens its own instance of the file with its own
// MuPDF context. The callbacks run on the calling thread only.

#include "pdf_global.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <functional>

class HOST_PDF_EXPORT KPdfBlankDetector final
{
public:
    struct Settings
    {
        double threshold = 1.0;     // ink in parts per million of the inner area; below is blank
        double marginPoints = 18.0; // ignored along every edge (scanner borders, punch holes)
        int resolution = 50;        // dots per inch of the drawing
        int threads = 0;            // worker threads; 0 = one per processor

        // From the host's settings store, group "BlankPages" (keys "threshold", "margin",
        // "resolution", "threads"); a missing or unusable value keeps its default.
        static Settings fromSettingsStore();
    };

    struct Result
    {
        QVector<int> blankPages; // ascending
        // Per page: ink in parts per million of the inner area (0 when nothing is painted), or
        // -1 when the page was not examined (cancelled) or could not be drawn.
        QVector<double> scores;
        bool canceled = false;
        QString error; // set when the file could not be opened
    };

    // A page counts as ink where its grey darkness reaches 1/8 (so 12.5 % grey or darker).
    static constexpr int kInkDarkness = 32;

    // `progress(done, total)` is called as pages finish (pages, not percent); `canceled()` is
    // asked as often and stops the workers when it answers true. Either may be null.
    static Result detect(const QByteArray& pdf, const Settings& settings,
                         const std::function<void(int, int)>& progress,
                         const std::function<bool()>& canceled);

    KPdfBlankDetector() = delete;
};
