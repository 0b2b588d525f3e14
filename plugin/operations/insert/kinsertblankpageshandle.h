/*
 * Declares the command that opens the insert dialog for blank pages.
 */
#pragma once

#include "core/kpageshandle.h"

class KInsertBlankPagesHandle final : public KPagesHandle
{
public:
    void handle(KAppContext& context) override;
};
