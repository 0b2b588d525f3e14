#pragma once

// The inside of KPdfHostDocument, shared with the page operations built on it.
//
// Locks, never nested except in this order: m_docMutex (the MuPDF document; held by the one
// thread working on it) before m_snapshotMutex and m_stateMutex (held only to copy small values).
// The GUI takes only the last two, so it never waits for a page operation.

#include "kpdfhostdocument.h"

#include "kfzdocument.h"
#include "kpdfhostframe.h"
#include "kpdfhostview.h"

#include <QRectF>
#include <QVector>

#include <atomic>
#include <mutex>

class KPdfHostDocumentPrivate
{
public:
    explicit KPdfHostDocumentPrivate(KPdfHostDocument* q);

    // The page count and sizes as the GUI sees them.
    struct Snapshot
    {
        QVector<QSizeF> pageSizes;
    };
    Snapshot snapshot() const;
    void setSnapshot(Snapshot snapshot);

    // Parts handed out by the document; their reference count is the document's.
    class SelectionProvider;
    class EditAction;
    class Editor;
    class PendingState;
    class DocAction;

    KPdfHostDocument* const q;
    QString m_path;
    QStringList m_warnings;
    QString m_fileId;
    QString m_integrity;
    std::uint32_t m_permissions = 0xFFFFFFFCu;

    std::mutex m_docMutex;
    std::unique_ptr<KFzDocument> m_fz;

    mutable std::mutex m_snapshotMutex;
    Snapshot m_snapshot;
    std::atomic<std::int32_t> m_state{KDocStateIdle};

    mutable std::mutex m_stateMutex;
    KPdfEditingKnobs m_knobs;
    KPdfPageSelection m_selection;
    std::function<int()> m_savePrompt;

    std::unique_ptr<SelectionProvider> m_selectionProvider;
    std::unique_ptr<EditAction> m_editAction;
    std::unique_ptr<Editor> m_editor;
    std::unique_ptr<PendingState> m_pendingState;
    std::unique_ptr<DocAction> m_currentEditObject;
    std::unique_ptr<DocAction> m_preparer;

    KComPtr<KPdfHostView> m_view;
    KComPtr<KPdfHostFrame> m_frame;

    ~KPdfHostDocumentPrivate();
};
