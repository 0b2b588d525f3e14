// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// An ordered parameter map for feeding shell dialogs in tests: pairs kept in the order added,
// lookups find the first pair of a key, references not counted.

#include "irostringsmap.h"

#include <QPair>
#include <QString>
#include <QVector>

// Answers the map interface from a vector of string pairs held in memory. Lookup by key goes
// through indexOf, a linear search, and the found position then picks the value. Calls that fail
// on a bad index or key return before touching the output, so callers must check the result first.
class TestStringsMap final : public IROStringsMap
{
public:
    TestStringsMap() = default;
    TestStringsMap(std::initializer_list<QPair<QString, QString>> pairs) : m_pairs(pairs) {}

    void add(const QString& key, const QString& value) { m_pairs.append({key, value}); }

    HRESULT QueryInterface(const KIID& iid, void** object) override
    {
        // Both known ids get the same pointer; for other ids the output is set to null along with
        // the error.
        const bool known = iid == kiidOf<IUnknown>() || iid == kiidOf<IROStringsMap>();
        *object = known ? static_cast<IROStringsMap*>(this) : nullptr;
        return known ? S_OK : E_NOINTERFACE;
    }
    // The fixed counts never reach 0 and nothing deletes the object, so its owner must keep it
    // alive as long as someone holds a pointer.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT getCount(std::uint32_t* count) override
    {
        *count = std::uint32_t(m_pairs.size());
        return S_OK;
    }
    HRESULT reserved1() override { return E_NOTIMPL; }
    std::uint32_t reserved2() override { return 0xFFFFFFFFu; }
    HRESULT toString(BSTR* text) override
    {
        // The pairs a, 1 and b, 2 give "a=1\r\nb=2\r\n". Nothing is escaped, and an empty map
        // gives an empty string.
        QString all;
        for (const auto& p : m_pairs)
            all += p.first + QLatin1Char('=') + p.second + QStringLiteral("\r\n");
        *text = kBstrFromQString(all);
        return S_OK;
    }
    HRESULT keyAt(std::uint32_t index, BSTR* key) override
    {
        // With 2 pairs, indexes 0 and 1 pass and 2 is refused.
        if (index >= std::uint32_t(m_pairs.size()))
            return KROSTRINGSMAP_E_INDEX;
        *key = kBstrFromQString(m_pairs.at(int(index)).first);
        return S_OK;
    }
    HRESULT valueAt(std::uint32_t index, BSTR* value) override
    {
        if (index >= std::uint32_t(m_pairs.size()))
            return KROSTRINGSMAP_E_INDEX;
        *value = kBstrFromQString(m_pairs.at(int(index)).second);
        return S_OK;
    }
    HRESULT value(LPCWSTR key, BSTR* value) override
    {
        // If "Style" was added twice, the first value is returned and the later one stays
        // reachable through valueAt.
        const std::int32_t i = indexOf(key);
        if (i < 0)
            return E_FAIL;
        *value = kBstrFromQString(m_pairs.at(i).second);
        return S_OK;
    }
    std::int32_t indexOf(LPCWSTR key) override
    {
        const QString k = kQStringFromWide(key);
        for (int i = 0; i < m_pairs.size(); ++i)
            if (m_pairs.at(i).first == k)
                return i;
        return -1;
    }

private:
    QVector<QPair<QString, QString>> m_pairs;
};
