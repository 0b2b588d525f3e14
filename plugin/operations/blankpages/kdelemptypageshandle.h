#pragma once

#include "core/kpageshandle.h"

class KDelemptyPagesHandle final : public KPagesHandle
{
public:
    void handle(KAppContext& context) override;
};
