// SPDX-License-Identifier: MIT
#pragma once

#include "core/kpageshandle.h"

#include <QString>

class KMergePagePagesHandle final : public KPagesHandle
{
public:
    void handle(KAppContext& context) override;

    // "page_tab", "thumbnail_list", or empty for any other "index".
    static QString entranceName(const KAppContext& context);
};
