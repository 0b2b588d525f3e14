#pragma once

#include "core/kpageshandle.h"

class KReversePagePagesHandle final : public KPagesHandle
{
public:
    void handle(KAppContext& context) override;
};
