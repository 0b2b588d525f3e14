// SPDX-License-Identifier: MIT
#pragma once

#include "core/kpageshandle.h"

#include <QString>

class KDelePagesHandle final : public KPagesHandle
{
public:
    void handle(KAppContext& context) override;

    // The entrance's name in usage events: "tab_page" for any number the table does not list.
    static QString entranceName(const KAppContext& context);
    // The message that refuses a selection of every page.
    static QString allPagesRefusal();
};
