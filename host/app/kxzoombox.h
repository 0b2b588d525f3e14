// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// The zoom box of the status bar: fit width, fit page and the zoom steps of a KPageView, or a
// percentage typed in; shows what the view shows. GUI thread.

#include <QComboBox>
#include <QPointer>

class KPageView;

class KxZoomBox final : public QComboBox
{
    Q_OBJECT
public:
    explicit KxZoomBox(KPageView* view, QWidget* parent = nullptr);

    // "Fit width", "Fit page" or "150 %" as the view shows it now.
    static QString textFor(const KPageView* view);

private:
    void showZoom();
    void apply(int index);
    void applyText();

    QPointer<KPageView> m_view;
};
