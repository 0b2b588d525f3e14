// SPDX-License-Identifier: MIT
#pragma once

#include "core/kpageshandle.h"

#include "kreversepagemgr.h"

#include <QPointer>

class KReversePagePagesHandle final : public KPagesHandle
{
public:
    ~KReversePagePagesHandle() override;
    void handle(KAppContext& context) override;

    // "page_tab", "thumbnail_list", or empty for any other "index".
    static QString entranceName(const KAppContext& context);

    KReversePageMgr* manager() const { return m_manager; }

private:
    QPointer<KReversePageMgr> m_manager; // the last manager started; deleted by the next command
};
