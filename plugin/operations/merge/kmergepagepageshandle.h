#pragma once

#include "core/kpageshandle.h"

class KMergePagePagesHandle final : public KPagesHandle
{
public:
    void handle(KAppContext& context) override;
};
