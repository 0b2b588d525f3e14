// SPDX-License-Identifier: MIT
#pragma once

// Deletes the blank pages the detection found, through the delete-pages task with a request of
// kind 15 that always lists the pages. Refuses a list that names every page of the document.
// Shows the host's progress dialog after a delay; its cancel really stops the deletion, and the
// pages deleted by then are said in a message. deletePages returns when the deletion has ended:
// the window takes no input meanwhile, and the command's host access (so its document) is held
// until then.
//
// GUI thread. The progress dialog borrows this object's IKPdfCancelExec.

#include "core/khostaccess.h"
#include "tasks/kprogresssession.h"

#include "ikpagesoperacallback.h"
#include "kpdfpagesoperaparam.h"

#include <QDateTime>
#include <QObject>
#include <QVector>

#include <memory>

class KxPdfDeletePagesTask;

class KPdfDelEmptyPagesmgr final : public QObject, public IKPdfCancelExec
{
    Q_OBJECT
public:
    explicit KPdfDelEmptyPagesmgr(QObject* parent = nullptr);
    ~KPdfDelEmptyPagesmgr() override;

    void setHost(const KHostAccess& host) { m_host = host; }

    // Deletes `pages` (zero-based, as the host reported them) from the host's document.
    void deletePages(const QVector<int>& pages);

    // The request of the last deletion started.
    const KPdfPagesOperaParam& request() const { return m_request; }
    QVector<int> pages() const { return m_pages; }

    // IKPdfCancelExec: the progress dialog's cancel stops the deletion; always 0.
    HRESULT QueryInterface(const KIID&, void** object) override;
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    std::int32_t cancel() override;

    // Whether the list names every page of a document of `pageCount` pages: distinct pages
    // in range are counted, so duplicates or numbers beyond the end do not hide it.
    static bool namesEveryPage(const QVector<int>& pages, int pageCount);

public slots:
    void showProgressDialog();
    void onProgressUpdate(int value);
    void onDelectPageDone(bool ok);
    void deleProgressUpdate(int value);
    void onDeleteCancles();

private:
    bool runDeletion(const QVector<int>& pages);
    void finishRun(const QString& result, const QString& failReason);
    void showMessage(const QString& text);

    std::unique_ptr<KxPdfDeletePagesTask> m_task; // for one deletion; gone with its host access
    KProgressSession m_progress;
    QVector<int> m_pages;
    KPdfPagesOperaParam m_request;
    KHostAccess m_host;
    QDateTime m_startTime;
    bool m_done = false;
    bool m_cancelled = false; // the user cancelled the current deletion
    bool m_succeeded = false;
    bool m_deleting = false;
};
