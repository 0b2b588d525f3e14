// SPDX-License-Identifier: MIT
#pragma once

// The request records handed to the page-operation dialogs as user data and to the host's page
// operations. Field order and widths are part of the host contract.

#include "kcom.h"
#include "kpdfpageselection.h"

#include <QString>

#include <cstdint>
#include <cstring>
#include <utility>

// Request kinds.
enum KPdfPagesOperaKind : std::int32_t {
    KPdfOperaNone = -1,
    KPdfOperaBlankPages = 0,
    KPdfOperaPagesFromFile = 1,
    KPdfOperaDeletePages = 2,
    KPdfOperaDeleteBlankPages = 15,
};

struct KPdfPagesOperaParam
{
    std::int32_t kind = KPdfOperaNone;
    QString text;
    IUnknown* object = nullptr; // reference counted: every copy holds its own reference
    KPdfPageSelection range;
    std::int32_t value1 = 0;
    std::int32_t value2 = 0;

    KPdfPagesOperaParam() = default;
    KPdfPagesOperaParam(const KPdfPagesOperaParam& o)
        : kind(o.kind), text(o.text), object(o.object), range(o.range), value1(o.value1), value2(o.value2)
    {
        if (object)
            object->AddRef();
    }
    KPdfPagesOperaParam& operator=(const KPdfPagesOperaParam& o)
    {
        if (this != &o) {
            if (o.object)
                o.object->AddRef();
            if (object)
                object->Release();
            kind = o.kind;
            text = o.text;
            object = o.object;
            range = o.range;
            value1 = o.value1;
            value2 = o.value2;
        }
        return *this;
    }
    ~KPdfPagesOperaParam() { setObject(nullptr); }

    // Exchanges the object reference: the old one released, the new one added.
    void setObject(IUnknown* o)
    {
        if (o)
            o->AddRef();
        if (object)
            object->Release();
        object = o;
    }
};

// Blank pages to insert: count pages at each insertion point of param.range (an index after
// which the pages go, -1 = before the first page); the page size in points travels in
// param.value1 / value2 as the bit patterns of single-precision floats.
struct KPdfInsertPagesRequest
{
    std::int32_t count = 0;
    KPdfPagesOperaParam param;

    static std::int32_t floatBits(float f)
    {
        std::int32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        return bits;
    }
    static float bitsFloat(std::int32_t bits)
    {
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    float widthPoints() const { return bitsFloat(param.value1); }
    float heightPoints() const { return bitsFloat(param.value2); }
    void setSizePoints(float width, float height)
    {
        param.value1 = floatBits(width);
        param.value2 = floatBits(height);
    }
};

static_assert(sizeof(float) == sizeof(std::int32_t), "page sizes travel as 32-bit patterns");
