// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kfolioemptyhint.h"

#include "kfolioicons.h"

#include <QAction>
#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Lays a prompt with an open button over another widget. It is a sibling of the covered widget,
// not a child, so it watches that widget's events and copies its geometry to stay on top. Texts
// and picture are set in retranslate(), which runs again on show and on language or palette
// changes.
KFolioEmptyHint::KFolioEmptyHint(QWidget* covered, QAction* open)
    : QWidget(covered->parentWidget()), m_covered(covered), m_action(open)
{
    setProperty("qtspyName", QStringLiteral("FolioEmptyHint"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    // Drops reach the window under it.
    setAcceptDrops(false);

    auto* layout = new QVBoxLayout(this);
    // With 1 part of stretch above and 2 below, the content sits higher than the middle: 300 spare
    // pixels split into 100 and 200.
    layout->addStretch(1);
    m_icon = new QLabel(this);
    m_icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_icon);
    m_text = new QLabel(this);
    m_text->setProperty("qtspyName", QStringLiteral("FolioEmptyHintText"));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    m_text->setForegroundRole(QPalette::Text);
    QFont larger = m_text->font();
    larger.setPointSizeF(larger.pointSizeF() * 1.25);
    m_text->setFont(larger);
    layout->addWidget(m_text);
    layout->addSpacing(8);
    auto* row = new QHBoxLayout;
    m_open = new QPushButton(this);
    m_open->setProperty("qtspyName", QStringLiteral("FolioEmptyHintOpen"));
    m_open->setIcon(KFolioIcons::icon(QStringLiteral("document-open")));
    row->addStretch(1);
    row->addWidget(m_open);
    row->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(2);
    connect(m_open, &QPushButton::clicked, m_action, &QAction::trigger);

    retranslate();
    covered->installEventFilter(this);
    follow();
}

QString KFolioEmptyHint::text() const
{
    return m_text->text();
}

void KFolioEmptyHint::retranslate()
{
    // Sized in logical pixels, rendered in device pixels: a font height of 16 at ratio 2 gives a
    // side of 64 and a 128 pixel picture, still laid out as 64.
    const int side = 4 * fontMetrics().height();
    const qreal ratio = devicePixelRatioF();
    QPixmap picture = KFolioIcons::icon(QStringLiteral("document-open"))
                          .pixmap(QSize(side, side) * ratio, QIcon::Disabled);
    picture.setDevicePixelRatio(ratio);
    m_icon->setPixmap(picture);
    const QString keys = m_action->shortcut().toString(QKeySequence::NativeText);
    m_text->setText(keys.isEmpty() ? tr("Open a PDF file or drop one here")
                                   : tr("Open a PDF file (%1) or drop one here").arg(keys));
    m_open->setText(tr("Open a PDF file..."));
}

void KFolioEmptyHint::follow()
{
    if (!m_covered)
        return;
    // Both widgets share a parent, so the geometry needs no mapping between coordinates.
    setGeometry(m_covered->geometry());
    raise();
}

bool KFolioEmptyHint::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_covered && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        follow();
    // The event is only observed, so the covered widget still handles it.
    return QWidget::eventFilter(watched, event);
}

void KFolioEmptyHint::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    retranslate(); // drawn for the screen it is shown on
    follow();
}

void KFolioEmptyHint::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A change event can arrive before the constructor has made the button, the last of the
    // widgets retranslate() fills.
    if (m_open &&
        (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange))
        retranslate();
}
