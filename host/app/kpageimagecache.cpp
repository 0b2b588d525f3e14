// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kpageimagecache.h"

#include <algorithm>

// Holds drawn page images within a byte budget, using a map from page to slot and a list of page
// numbers in order of use. Each slot keeps an iterator to its own list node, so map and list have
// to change together, and m_bytes has to match the images held. Inserting an image or setting a
// limit ends in trim(), which evicts from the back of the list.
const KPageImageCache::Entry* KPageImageCache::find(int page) const
{
    const auto it = m_pages.find(page);
    return it == m_pages.end() ? nullptr : &it->second.entry;
}

void KPageImageCache::insert(int page, int side, const QImage& image)
{
    const auto it = m_pages.find(page);
    if (it != m_pages.end()) {
        m_bytes -= it->second.entry.image.sizeInBytes();
        m_used.erase(it->second.used);
        m_pages.erase(it);
    }
    m_used.push_front(page);
    m_pages.emplace(page, Slot{Entry{image, side}, m_used.begin()});
    m_bytes += image.sizeInBytes();
    trim();
}

void KPageImageCache::touch(int page)
{
    const auto it = m_pages.find(page);
    if (it != m_pages.end())
        m_used.splice(m_used.begin(), m_used, it->second.used);
}

void KPageImageCache::setKeptRange(int first, int last)
{
    m_keptFirst = first;
    m_keptLast = last;
}

void KPageImageCache::setLimit(qint64 bytes)
{
    m_limit = std::max<qint64>(0, bytes);
    trim();
}

void KPageImageCache::clear()
{
    m_pages.clear();
    m_used.clear();
    m_bytes = 0;
}

void KPageImageCache::trim()
{
    auto it = m_used.end();
    while (m_bytes > m_limit && it != m_used.begin()) {
        --it;
        const int page = *it;
        if (page >= m_keptFirst && page <= m_keptLast)
            continue;
        const auto slot = m_pages.find(page);
        m_bytes -= slot->second.entry.image.sizeInBytes();
        m_pages.erase(slot);
        // erase() returns the node behind the removed one, so the next --it lands on the neighbour
        // used more recently.
        it = m_used.erase(it);
    }
}
