// SPDX-License-Identifier: MIT
#pragma once

// A page command. The dispatch hands each call its own copy of the context, so a handler may
// change it freely.

class KAppContext;

class KPagesHandle
{
public:
    virtual ~KPagesHandle() = default;
    virtual void handle(KAppContext& context) = 0;
};
