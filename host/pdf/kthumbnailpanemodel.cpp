// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kthumbnailpanemodel.h"

#include <algorithm>

KThumbnailPaneModel::KThumbnailPaneModel(QObject* parent) : QObject(parent) {}

void KThumbnailPaneModel::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    // Stored before the signal, so a slot that calls isShown() sees the new state.
    m_shown = shown;
    emit shownChanged(shown);
}

void KThumbnailPaneModel::setFocus(bool focus)
{
    if (m_focus == focus)
        return;
    m_focus = focus;
    emit focusChanged(focus);
}

void KThumbnailPaneModel::setSelection(const QVector<int>& pages)
{
    QVector<int> sorted = pages;
    // std::unique removes adjacent repeats only, so sorting comes first: 3, 1, 3 becomes 1, 3.
    // Comparing the normalized list keeps the same pages in another order from emitting.
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    if (sorted == m_selection)
        return;
    m_selection = sorted;
    emit selectionChanged(m_selection);
}

void KThumbnailPaneModel::trimToPageCount(int count)
{
    QVector<int> kept;
    for (int page : qAsConst(m_selection))
        if (page < count)
            kept << page;
    // Goes through setSelection, so the signal fires just when a page was dropped; a count of 3
    // keeps indices 0 to 2.
    setSelection(kept);
}

KPdfPageSelection KThumbnailPaneModel::pageSelection() const
{
    KPdfPageSelection selection;
    if (m_selection.isEmpty())
        return selection;
    selection.isList = true;
    selection.pages.assign(m_selection.cbegin(), m_selection.cend());
    return selection;
}
