// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// Finds the blank pages of a PDF file held in memory. A page is blank when, drawn in grey at a low
// resolution (50 dpi by default), the share of its inner area (the page less a margin) covered by
// ink pixels stays below a threshold. White paint and faint specks leave no ink; text, a thin
// line or a small dark dot do.
//
// The score is that share in parts per million. A page whose first mark proves plenty of ink is
// settled by a first drawing at a fraction of the resolution that can only prove ink (see
// KPdfInkScan); every other page is drawn at the full resolution, which decides. Either drawing
// stops drawing what cannot matter once it has proven enough ink. So the score of a blank page is
// exact, and that of a page with ink is what was proven: a lower bound, at least the threshold.
//
// Pages are drawn in parallel: each worker thread opens its own instance of the file with its own
// MuPDF context and draws a run of consecutive pages (they share fonts and images), taking over
// half of another worker's run when its own ends. The callbacks run on the calling thread only.

#include "pdf_global.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <functional>
#include <vector>

class HOST_PDF_EXPORT KPdfBlankDetector final
{
public:
    struct Settings
    {
        double threshold = 1.0;     // ink in parts per million of the inner area; below is blank
        double marginPoints = 18.0; // ignored along every edge (scanner borders, punch holes)
        int resolution = 50;        // dots per inch of the drawing
        int threads = 0;            // worker threads; 0 = one per processor
        // Settle clear cases early, with the same verdict: a lower resolution first, and nothing
        // drawn past a proof of ink.
        bool coarsePass = true;
        // What opens an encrypted file (the document's own password; never stored).
        QByteArray password;

        // From the host's settings store, group "BlankPages" (keys "threshold", "margin",
        // "resolution", "threads", "coarse"); a missing or unusable value keeps its default.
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

    // For a process that runs detections (folio, the benchmark's engine); call early in main().
    // Makes malloc grow each thread's heap in large steps: in small ones every step changes the
    // address space, which holds up every other thread's page faults, and a dozen workers drawing
    // pages then spend a fifth of their time waiting. Only address space until used; a heap also
    // keeps this much when trimmed.
    static void prepareProcess();

    // A page counts as ink where its grey darkness reaches 1/8 (so 12.5 % grey or darker).
    static constexpr int kInkDarkness = 32;

    // `progress(done, total)` is called as pages finish (pages, not percent); `canceled()` is
    // asked as often and stops the workers when it answers true. Either may be null.
    // `pageObjects`, when the caller knows them, are the object numbers of the file's pages in
    // order (it saves reading every page object to find them); ignored unless one per page.
    static Result detect(const QByteArray& pdf, const Settings& settings,
                         const std::function<void(int, int)>& progress,
                         const std::function<bool()>& canceled,
                         const std::vector<int>& pageObjects = {});

    KPdfBlankDetector() = delete;
};
