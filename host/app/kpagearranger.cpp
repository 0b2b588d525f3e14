// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kpagearranger.h"

#include <QDataStream>
#include <QMimeData>

#include <algorithm>
#include <numeric>

namespace KPageArranger {

// std::unique drops only equal neighbours, hence the sort first: 5, 2, 5 becomes 2, 5.
QVector<int> normalized(QVector<int> pages)
{
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    return pages;
}

// `pages` must be ascending. `position` counts before the move, so the moved pages ahead of it are
// subtracted: 1, 3 to position 4 land at 2, 3.
QVector<int> movedTo(const QVector<int>& pages, int position)
{
    const int before = int(std::lower_bound(pages.begin(), pages.end(), position) - pages.begin());
    return block(position - before, pages.size());
}

// Pages 2, 3 stay put for positions 2, 3 and 4. Scattered pages always move, as they close up into
// a block.
bool isNoMove(const QVector<int>& pages, int position)
{
    return pages.isEmpty() || movedTo(pages, position) == pages;
}

// The result is a position for movedTo(), or -1 at the edge. Down needs last + 2: pages 2, 3 give
// 5, landing at 3, 4.
int stepPosition(const QVector<int>& pages, int step, int count)
{
    if (pages.isEmpty())
        return -1;
    if (step < 0)
        return pages.first() > 0 ? pages.first() - 1 : -1;
    return pages.last() + 1 < count ? pages.last() + 2 : -1;
}

// Each copy follows its original, shifted by the copies before it: 1, 3 give 2, 5.
QVector<int> duplicatesOf(const QVector<int>& pages)
{
    QVector<int> copies;
    copies.reserve(pages.size());
    for (int i = 0; i < pages.size(); ++i)
        copies << pages[i] + i + 1;
    return copies;
}

QVector<int> block(int position, int count)
{
    QVector<int> pages(std::max(0, count));
    std::iota(pages.begin(), pages.end(), position);
    return pages;
}

} // namespace KPageArranger

const char* KPageDragData::mimeType()
{
    return "application/x-folio-pages";
}

// An address can be reused by a later document; the serial tells them apart.
QByteArray KPageDragData::keyOf(const void* document, quint64 serial)
{
    return QByteArray::number(quintptr(document), 16) + ':' + QByteArray::number(serial);
}

QMimeData* KPageDragData::toMimeData() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // fromMimeData() must read the fields in this same order.
    out << process << document << pages;
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(mimeType()), bytes);
    return mime;
}

KPageDragData KPageDragData::fromMimeData(const QMimeData* mime)
{
    KPageDragData data;
    if (!mime || !mime->hasFormat(QString::fromLatin1(mimeType())))
        return data;
    QDataStream in(mime->data(QString::fromLatin1(mimeType())));
    in >> data.process >> data.document >> data.pages;
    if (in.status() != QDataStream::Ok)
        return KPageDragData();
    // Sorting makes first() the smallest, so one check finds any negative page.
    data.pages = KPageArranger::normalized(data.pages);
    if (!data.pages.isEmpty() && data.pages.first() < 0)
        return KPageDragData();
    return data;
}
