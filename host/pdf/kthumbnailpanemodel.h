// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// The thumbnail pane (side pane 7) as data: whether it is shown, whether it has the keyboard
// focus, and which pages are selected in it. The app's thumbnail widget writes it; the view
// answers the module's queries from it. GUI thread only.

#include "pdf_global.h"

#include "kpdfpageselection.h"

#include <QObject>
#include <QVector>

class HOST_PDF_EXPORT KThumbnailPaneModel final : public QObject
{
    Q_OBJECT
public:
    explicit KThumbnailPaneModel(QObject* parent = nullptr);

    bool isShown() const { return m_shown; }
    void setShown(bool shown);

    bool hasFocus() const { return m_focus; }
    void setFocus(bool focus);

    // Zero-based page indices, ascending, without repeats.
    QVector<int> selection() const { return m_selection; }
    // Takes any order and repeats; stores them sorted and distinct.
    void setSelection(const QVector<int>& pages);
    void clearSelection() { setSelection({}); }
    // Drops selected pages at `count` and above (after pages were deleted).
    void trimToPageCount(int count);

    // The selection as the module reads it: the list form of the selected pages, or the empty
    // record (no range, no list) when nothing is selected.
    KPdfPageSelection pageSelection() const;

signals:
    void shownChanged(bool shown);
    void focusChanged(bool focus);
    void selectionChanged(const QVector<int>& pages);

private:
    bool m_shown = true;
    bool m_focus = false;
    QVector<int> m_selection;
};
