// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// The signals of a KPdfHostDocument (a COM object, so not a QObject itself). Lives on the thread
// that opened the document, normally the GUI thread. Page operations run on worker threads and
// emit from there, so receivers on the GUI thread get every signal queued; read the new state
// from the document's snapshot (pageCount(), pageSize(), canUndo() ...) when it arrives.

#include "pdf_global.h"

#include <QObject>
#include <QString>

class HOST_PDF_EXPORT KPdfDocumentNotifier final : public QObject
{
    Q_OBJECT
public:
    explicit KPdfDocumentNotifier(QObject* parent = nullptr);

signals:
    // The page list changed: an operation (also one cancelled part-way), undo, redo, or the
    // restore after a cancelled reversal.
    void pagesChanged();
    // canUndo(), canRedo() or their texts changed.
    void historyChanged();
    // isModified() changed.
    void modifiedChanged(bool modified);
    // save() or saveAs() wrote `path`.
    void saved(const QString& path);
    // A blank-page detection ended; blankPageScores() holds its scores.
    void blankDetectionFinished();
};
