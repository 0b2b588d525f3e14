// SPDX-License-Identifier: MIT
#pragma once

#include "kpdfemptypagesmgr.h"
#include "core/kpageshandle.h"

#include <QPointer>
#include <QString>

// Action 3: finds the blank pages of the active document (or takes the list the host gives
// in "emptyPageData"), shows the result and deletes them once the user confirms. One manager
// serves every run; returns when the run is over.
class KDelemptyPagesHandle final : public KPagesHandle
{
public:
    ~KDelemptyPagesHandle() override;
    void handle(KAppContext& context) override;

    // The entrance's name in usage events: "tab_page_menu" for any number the table does not list.
    static QString entranceName(const KAppContext& context);

    KPdfEmptyPagesmgr* manager() const { return m_manager; }

private:
    QPointer<KPdfEmptyPagesmgr> m_manager;
};
