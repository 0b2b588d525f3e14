// SPDX-License-Identifier: MIT
#include "ui/krostringsmapimpl.h"

// Implements the string map interface over a vector of pairs kept in insertion order. Lookups by
// key go through find(), a linear search, and the index it returns selects the pair. Methods with
// an out-parameter reject a null one before doing anything else. kMapValue() is the reading side
// and works through the interface alone, so it takes any implementation.
HRESULT KROStringsMapImpl::QueryInterface(const KIID& iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid == kiidOf<IROStringsMap>() || iid == kiidOf<IUnknown>()) {
        *object = static_cast<IROStringsMap*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT KROStringsMapImpl::getCount(std::uint32_t* count)
{
    if (!count)
        return E_POINTER;
    *count = std::uint32_t(m_pairs.size());
    return S_OK;
}

HRESULT KROStringsMapImpl::toString(BSTR* text)
{
    if (!text)
        return E_POINTER;
    // Every pair ends with a line break, the last one too: a=1 and b=2 give "a=1\r\nb=2\r\n". An
    // equals sign inside a key or value is not escaped, and an empty map gives an empty text.
    QString all;
    for (const auto& pair : m_pairs)
        all += pair.first + QLatin1Char('=') + pair.second + QLatin1String("\r\n");
    *text = kBstrFromQString(all);
    return S_OK;
}

HRESULT KROStringsMapImpl::keyAt(std::uint32_t index, BSTR* key)
{
    if (!key)
        return E_POINTER;
    // Compared as unsigned before the cast to int, so at() receives a valid index.
    if (index >= std::uint32_t(m_pairs.size()))
        return KROSTRINGSMAP_E_INDEX;
    *key = kBstrFromQString(m_pairs.at(int(index)).first);
    return S_OK;
}

HRESULT KROStringsMapImpl::valueAt(std::uint32_t index, BSTR* value)
{
    if (!value)
        return E_POINTER;
    if (index >= std::uint32_t(m_pairs.size()))
        return KROSTRINGSMAP_E_INDEX;
    *value = kBstrFromQString(m_pairs.at(int(index)).second);
    return S_OK;
}

HRESULT KROStringsMapImpl::value(LPCWSTR key, BSTR* value)
{
    if (!value)
        return E_POINTER;
    const int i = find(kQStringFromWide(key));
    // The out-parameter is left untouched for an absent key.
    if (i < 0)
        return E_FAIL;
    *value = kBstrFromQString(m_pairs.at(i).second);
    return S_OK;
}

std::int32_t KROStringsMapImpl::indexOf(LPCWSTR key)
{
    return find(kQStringFromWide(key));
}

void KROStringsMapImpl::setValue(LPCWSTR key, LPCWSTR value)
{
    setValue(kQStringFromWide(key), kQStringFromWide(value));
}

void KROStringsMapImpl::setValue(const QString& key, const QString& value)
{
    // Null and empty are one thing to the readers.
    m_pairs.append({key.isNull() ? QString(QLatin1String("")) : key,
                    value.isNull() ? QString(QLatin1String("")) : value});
}

QString KROStringsMapImpl::valueOf(const QString& key) const
{
    const int i = find(key);
    // Stored values are never null, so isNull() on the result tells an absent key from an empty
    // value.
    return i < 0 ? QString() : m_pairs.at(i).second;
}

int KROStringsMapImpl::find(const QString& key) const
{
    // The comparison is exact and case-sensitive. A null key equals an empty one in QString, so it
    // finds a pair stored under "".
    for (int i = 0; i < m_pairs.size(); ++i)
        if (m_pairs.at(i).first == key)
            return i;
    return -1;
}

QString kMapValue(IROStringsMap* map, const QString& key)
{
    if (!map)
        return QString();
    KBstr value;
    const KBstr wideKey(key);
    // A null BSTR stands for the empty string, so pass a terminated empty one for "".
    const char16_t empty[1] = {0};
    // Any failure code, not just that of an absent key, reads as a null string.
    if (kFailed(map->value(wideKey.get() ? wideKey.get() : empty, value.put())))
        return QString();
    return value.toQString();
}
