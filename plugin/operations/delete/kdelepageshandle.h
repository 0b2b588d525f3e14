#pragma once

#include "core/kpageshandle.h"

class KDelePagesHandle final : public KPagesHandle
{
public:
    void handle(KAppContext& context) override;
};
