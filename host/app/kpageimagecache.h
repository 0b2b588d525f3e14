// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// The page view's drawn pages: at most limit() bytes of images, the least recently shown going
// first; pages in the kept range (in view and just ahead) stay whatever the limit, else they
// would be asked for again at once. Each image carries the size it was asked for. GUI thread.

#include <QImage>

#include <list>
#include <unordered_map>

class KPageImageCache final
{
public:
    struct Entry
    {
        QImage image;
        int side = 0; // the longer side asked for, in device pixels
    };

    // Null when `page` is not cached.
    const Entry* find(int page) const;
    // Replaces what `page` had; the page is then the most recently shown.
    void insert(int page, int side, const QImage& image);
    // `page` was shown again.
    void touch(int page);
    void setKeptRange(int first, int last);
    void setLimit(qint64 bytes);
    qint64 limit() const { return m_limit; }
    qint64 bytes() const { return m_bytes; }
    void clear();

private:
    void trim();

    struct Slot
    {
        Entry entry;
        std::list<int>::iterator used;
    };
    std::unordered_map<int, Slot> m_pages;
    std::list<int> m_used; // front: the most recently shown
    qint64 m_bytes = 0;
    qint64 m_limit = 192ll << 20;
    int m_keptFirst = -1;
    int m_keptLast = -1;
};
