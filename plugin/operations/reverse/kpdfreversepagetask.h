// SPDX-License-Identifier: MIT
#pragma once

// Reverses the order of all pages of the command's document on a pool worker. After a cancelled
// run it asks the document to put the original order back. Every progress report is signalled
// as it comes.

#include "tasks/kpdfpageoperataskbase.h"

#include <atomic>

class KPdfReversePageTask final : public KPdfPageOperaTaskBase
{
    Q_OBJECT
public:
    explicit KPdfReversePageTask(QObject* parent);
    ~KPdfReversePageTask() override;

    // Submits the task for the document `host` holds: false without an application, while it
    // runs, or without a pool.
    bool start(const KHostAccess& host);

    // The current count of the last progress report.
    int lastCurrent() const { return m_lastCurrent.load(); }
    // The status of the document's reversal; meaningful after sigReversePageFinished.
    HRESULT hostStatus() const { return m_hostStatus.load(); }

    std::int32_t Run() override;
    void Finish() override;
    void onProgress(int current, int total) override;

signals:
    void sigUpdateProgress(int current, int total);
    void sigReversePageFinished();

private:
    std::atomic<int> m_lastCurrent{0};
    std::atomic<HRESULT> m_hostStatus{S_OK};
};
