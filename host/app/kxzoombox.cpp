// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kxzoombox.h"

#include "kpageview.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QVariant>

#include <cmath>

namespace {

// The item data of the two fit entries; the steps carry their percentage.
constexpr int FitWidthItem = -1;
// Both markers are negative, so they cannot be mistaken for a percentage in apply().
constexpr int FitPageItem = -2;

// Formats the list entries as well as the text from textFor(); showZoom() finds a step by
// comparing the two, so they must stay identical.
QString percentText(int percent)
{
    return KxZoomBox::tr("%1 %").arg(percent);
}

} // namespace

KxZoomBox::KxZoomBox(KPageView* view, QWidget* parent) : QComboBox(parent), m_view(view)
{
    setProperty("qtspyName", QStringLiteral("FolioZoomBox"));
    setEditable(true);
    // Otherwise Return would add each typed percentage to the list.
    setInsertPolicy(QComboBox::NoInsert);
    setFocusPolicy(Qt::ClickFocus);
    setToolTip(tr("Zoom of the page view"));
    addItem(tr("Fit width"), FitWidthItem);
    addItem(tr("Fit page"), FitPageItem);
    for (int percent : KPageView::zoomSteps())
        addItem(percentText(percent), percent);
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // As low as a line of the status bar: it does not make the bar taller.
    setFrame(false);
    setMaximumHeight(fontMetrics().height());
    // Sent for a choice by the user, not for setCurrentIndex(), so showZoom() cannot trigger
    // apply().
    connect(this, QOverload<int>::of(&QComboBox::activated), this, &KxZoomBox::apply);
    connect(lineEdit(), &QLineEdit::returnPressed, this, &KxZoomBox::applyText);
    connect(view, &KPageView::zoomChanged, this, &KxZoomBox::showZoom);
    showZoom();
}

QString KxZoomBox::textFor(const KPageView* view)
{
    switch (view->zoomMode()) {
    case KPageView::FitWidth:
        return tr("Fit width");
    case KPageView::FitPage:
        return tr("Fit page");
    case KPageView::FixedZoom:
        break;
    }
    // Rounded to a whole percentage: a zoom of 1.254 reads "125 %".
    return percentText(int(std::lround(view->zoom() * 100)));
}

void KxZoomBox::showZoom()
{
    // The pointer turns null when the view is destroyed before the box.
    if (!m_view)
        return;
    const QSignalBlocker block(this);
    const QString text = textFor(m_view);
    const int index = findText(text);
    // A zoom that is not among the steps gives index -1, which empties the edit; the text
    // therefore has to be set after the index.
    setCurrentIndex(index);
    setEditText(text);
}

void KxZoomBox::apply(int index)
{
    if (!m_view || index < 0)
        return;
    const int data = itemData(index).toInt();
    if (data == FitWidthItem)
        m_view->setZoomMode(KPageView::FitWidth);
    else if (data == FitPageItem)
        m_view->setZoomMode(KPageView::FitPage);
    else
        m_view->setZoom(data / 100.0);
    // Called even if the view sent no zoomChanged(), so the box ends up with the view's actual
    // state.
    showZoom();
}

// "90", "90 %", "90%": a fixed zoom; anything else shows the zoom again.
void KxZoomBox::applyText()
{
    if (!m_view)
        return;
    // "90 %" captures 90 and sets 0.9; "12.5" and "abc" do not match. Four digits at most keep the
    // number well within an int.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^\\s*(\\d{1,4})\\s*%?\\s*$")).match(currentText());
    if (m.hasMatch())
        m_view->setZoom(m.captured(1).toInt() / 100.0);
    showZoom();
}
