// SPDX-License-Identifier: MIT
#pragma once

// Inserts blank pages into the command's document on a pool worker: one host call with the
// request and the task's callback; percents by the rule of the task base; one end signal per
// run. The dialog that owns it (its Qt parent) keeps it, and so itself, alive until that signal
// has arrived; the destructor cancels a run still going and waits for it.

#include "tasks/kpdfpageoperataskbase.h"

#include "kpdfpagesoperaparam.h"

#include <QString>

class KPdfInsertPagesTask final : public KPdfPageOperaTaskBase
{
    Q_OBJECT
public:
    explicit KPdfInsertPagesTask(QObject* parent);
    ~KPdfInsertPagesTask() override;

    // The document (through the command's host access) of the next run. A different document
    // while a run goes on cancels that run. GUI thread.
    void setDocument(const KHostAccess& host);
    // Copies the request and posts the run: false without an application, a document or a pool.
    // While a run goes on it refuses at once, keeping the running request, rather than wait for
    // the host call. GUI thread.
    bool setRequest(const KPdfInsertPagesRequest& request);
    bool start();
    // The owner cancels with cancelTask(): the callback's own cancel() is the host's.

    KPdfInsertPagesRequest request() const;
    // The path newClipBoardFileFinish carries after the next successful run; cleared by every
    // run.
    void setClipboardFile(const QString& path);

    std::int32_t Run() override;

signals:
    void onInsertPageDone(bool ok);
    void onCancled();
    void progressUpdate(int percent);
    void newClipBoardFileFinish(const QString& path);

protected:
    void progressPercent(int percent) override;

private:
    KHostAccess m_next;               // the document of the next run
    KPdfInsertPagesRequest m_request; // guarded by the task lock
    bool m_clipboardFlag = false;     // guarded by the task lock
    QString m_clipboardPath;          // guarded by the task lock
};
