// SPDX-License-Identifier: MIT
#pragma once

// The ordered parameter map handed to shell dialogs. A value in the caller's frame: it does not
// count references and must outlive every dialog call that receives it. Adding never replaces;
// lookups find the first pair with a key.

#include "irostringsmap.h"

#include <QPair>
#include <QString>
#include <QVector>

class KROStringsMapImpl final : public IROStringsMap
{
public:
    KROStringsMapImpl() = default;
    KROStringsMapImpl(const KROStringsMapImpl&) = default;
    KROStringsMapImpl& operator=(const KROStringsMapImpl&) = default;
    ~KROStringsMapImpl() = default;

    HRESULT QueryInterface(const KIID& iid, void** object) override;
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }

    HRESULT getCount(std::uint32_t* count) override;
    HRESULT reserved1() override { return E_NOTIMPL; }
    std::uint32_t reserved2() override { return 0xFFFFFFFFu; }
    HRESULT toString(BSTR* text) override;
    HRESULT keyAt(std::uint32_t index, BSTR* key) override;
    HRESULT valueAt(std::uint32_t index, BSTR* value) override;
    HRESULT value(LPCWSTR key, BSTR* value) override;
    std::int32_t indexOf(LPCWSTR key) override;

    // Appends one pair; a null key or value is stored as an empty string.
    void setValue(LPCWSTR key, LPCWSTR value);
    void setValue(const QString& key, const QString& value);

    int count() const { return m_pairs.size(); }
    // The first value stored under `key`, or a null string.
    QString valueOf(const QString& key) const;

private:
    int find(const QString& key) const;

    QVector<QPair<QString, QString>> m_pairs;
};

// Reads `key` from any map: the empty string when the key is absent or the map is null.
QString kMapValue(IROStringsMap* map, const QString& key);
