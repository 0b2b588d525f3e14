// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// The inside of KPdfHostDocument, shared with the page operations built on it.
//
// Locks, never nested except in this order: m_docMutex (the MuPDF document; held by the one
// thread working on it) before m_snapshotMutex and m_stateMutex (held only to copy small values).
// The GUI takes only the last two, so it never waits for a page operation.
//
// A page operation (and undo, redo, saving, blank-page detection) first turns m_state from idle
// to busy, or refuses at once; so at most one runs, and m_docMutex is never waited for long.
// m_pages, the history and the pending restore belong to whoever holds m_docMutex; the GUI sees
// them only through the snapshot, which the operation replaces before it ends.

#include "kpdfhostdocument.h"

#include "kfzdocument.h"
#include "kfzpagearrange.h"
#include "kpdfdocumentnotifier.h"
#include "kpdfhostframe.h"
#include "kpdfhostview.h"
#include "kpdfpagelist.h"
#include "kpdfstatesnapshot.h"

#include <QRectF>
#include <QVector>

#include <atomic>
#include <mutex>

class KPdfHostDocumentPrivate
{
public:
    explicit KPdfHostDocumentPrivate(KPdfHostDocument* q);

    // The page count and sizes as the GUI sees them, and the state of the history.
    struct Snapshot
    {
        QVector<QSizeF> pageSizes;
        bool canUndo = false;
        bool canRedo = false;
        QString undoText;
        QString redoText;
        bool modified = false;
        QVector<double> blankScores;
        QVector<int> blankPages;
        // What the threads that draw the pages read, made when first asked for; reset when the
        // pages change.
        KPdfStateSnapshotPtr state;
    };
    Snapshot snapshot() const;
    void setSnapshot(Snapshot snapshot);

    // A page's own /Rotate changed in place by a step (the page keeps its object, so links and
    // bookmarks to it stay).
    struct Rotation
    {
        int num = 0;
        KFzPageArrange::OwnRotation before;
        KFzPageArrange::OwnRotation after;
    };

    // One undo step: the page list before and after an operation, and the rotations it wrote.
    struct Step
    {
        QString text;
        KPdfPageList before;
        KPdfPageList after;
        std::vector<Rotation> rotations;
    };

    // Holds the document for one operation: busy state and m_docMutex; refused (false) while
    // another operation runs. On leaving, publishes the snapshot, goes idle and then signals.
    class Operation;

    HRESULT deletePages(const KPdfPagesOperaParam* request, IKPagesOperaCallback* callback);
    HRESULT insertBlankPages(const KPdfInsertPagesRequest* request, IKPagesOperaCallback* callback);
    HRESULT reversePages(std::int32_t first, std::int32_t last, std::int32_t swaps,
                         IKPagesOperaCallback* callback);
    HRESULT restoreCancelledReversal();
    HRESULT mergePages(const QStringList& files, int position, IKPagesOperaCallback* callback);
    HRESULT movePages(const QVector<int>& pages, int position, IKPagesOperaCallback* callback);
    HRESULT rotatePages(const QVector<int>& pages, int degrees, IKPagesOperaCallback* callback);
    HRESULT duplicatePages(const QVector<int>& pages, IKPagesOperaCallback* callback);
    HRESULT copyPagesFrom(KPdfHostDocument* source, const QVector<int>& pages, int position,
                          IKPagesOperaCallback* callback);
    bool extractPages(const QVector<int>& pages, const QString& path, QString* error);
    QByteArray currentStateBytes(QString* error);
    // Under m_docMutex: the snapshot of the current state, made once (see stateSnapshot()).
    KPdfStateSnapshotPtr lockedStateSnapshot(QString* error);
    HRESULT detectEmptyPages(QVector<int>* pages, IKPagesOperaCallback* callback);
    bool undo(QString* error);
    bool redo(QString* error);
    bool stepHistory(bool forward, QString* error);
    // Under m_docMutex, in a save, an undo or a redo: the tests' hook, if any.
    void callHoldHook() const;
    bool save(const QString& target, bool full, bool compact,
              const KPdfHostDocument::SaveOptions& options, QString* error,
              KPdfHostDocument::SaveFailure* failure);

    // The progress and cancel checks between units of one operation, through `callback` (may be
    // null). The tests' unit hook hears every unit. The callback hears a unit when its percent
    // rose and kProgressInterval has passed since the last one it heard, the last unit always,
    // and, when the operation stops early, the last unit done (when the Progress goes): so its
    // reports rise, reach the total when the work is whole, and come at most every few
    // milliseconds.
    class Progress;
    // Under m_docMutex: the flat page list, made on first use.
    void ensurePageList();
    // The pages' object numbers in order as this document keeps them, for the check after
    // writing; empty where one is unknown or a repair since opening may have changed them.
    std::vector<int> pageObjects() const;
    // Under m_docMutex: writes `after` as the page list and records the step (with the
    // rotations already written in place, if any).
    void commit(const QString& text, const KPdfPageList& after,
                std::vector<Rotation> rotations = {});
    // Under m_docMutex: writes each rotation's `before` (backwards) or `after`.
    void applyRotations(const std::vector<Rotation>& rotations, bool forward);
    // Under m_docMutex: the snapshot of the current state.
    Snapshot makeSnapshot() const;

    // Parts handed out by the document; their reference count is the document's.
    class SelectionProvider;
    class EditAction;
    class Editor;
    class PendingState;
    class DocAction;
    class RestoreAction;

    KPdfHostDocument* const q;
    QString m_path;
    QString m_openedPath;
    QStringList m_warnings;
    bool m_repaired = false;
    QString m_fileId;
    // The SHA-256 of the file as opened: from the bytes m_fz was opened from, when first asked
    // for (it costs tens of milliseconds on a large file), or computed at opening for a file too
    // large to hold.
    QString integrity() const;
    mutable std::once_flag m_integrityOnce;
    mutable QString m_integrity;
    std::uint32_t m_permissions = 0xFFFFFFFCu;

    std::mutex m_docMutex;
    std::unique_ptr<KFzDocument> m_fz;
    bool m_hasPageList = false;
    // The pages' object numbers as opened (0 where unknown), until m_pages takes over.
    std::vector<int> m_openedPageObjects;
    // Their sizes as the page list reads them, while the document is as opened.
    std::vector<QSizeF> m_openedPageSizes;
    // Their generations, when opening found the page tree sound (else empty).
    std::vector<int> m_openedPageGenerations;
    // Whether the page tree has no page or node written in place inside /Kids (opening found
    // it sound, or a save made them objects of their own), while no repair came in between.
    bool m_kidsIndirect = false;
    KPdfPageList m_pages;
    std::vector<Step> m_history;
    std::size_t m_historyIndex = 0; // steps applied
    // The history index of the state last saved; -1 when that state cannot come back.
    long m_savedIndex = 0;
    // After a cancelled reversal: the order before it, valid while the history is at
    // m_restoreIndex.
    bool m_restorePending = false;
    KPdfPageList m_restoreList;
    std::size_t m_restoreIndex = 0;
    std::atomic<bool> m_cancelDetection{false};
    QVector<double> m_blankScores;
    QVector<int> m_blankPages;
    // For the signals at the end of an operation.
    bool m_pagesTouched = false;
    bool m_detectionDone = false;

    mutable std::mutex m_snapshotMutex;
    Snapshot m_snapshot;
    std::atomic<std::int32_t> m_state{KDocStateIdle};

    mutable std::mutex m_stateMutex; // also guards m_path, which a save may change
    KPdfEditingKnobs m_knobs;
    KPdfPageSelection m_selection;
    std::function<int()> m_savePrompt;
    std::function<void(int, int)> m_unitHook;
    std::function<void()> m_holdHook;

    std::unique_ptr<SelectionProvider> m_selectionProvider;
    std::unique_ptr<EditAction> m_editAction;
    std::unique_ptr<Editor> m_editor;
    std::unique_ptr<PendingState> m_pendingState;
    std::unique_ptr<DocAction> m_currentEditObject;
    std::unique_ptr<DocAction> m_preparer;
    std::unique_ptr<RestoreAction> m_restorer;
    KPdfDocumentNotifier m_notifier;

    KComPtr<KPdfHostView> m_view;
    KComPtr<KPdfHostFrame> m_frame;

    ~KPdfHostDocumentPrivate();
};
