// SPDX-License-Identifier: MIT
#pragma once

// Pieces of the rich tool tip: its form, the link label, the picture widget and the placement
// arithmetic (pure, so it can be checked without a screen).

#include <QLabel>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

class QFrame;
class QHBoxLayout;
class QSpacerItem;
class QVBoxLayout;
class KxPdfToolTipImage;

struct KxPdfToolTipUi
{
    QVBoxLayout* verticalLayout = nullptr;
    QHBoxLayout* horizontalLayout_title = nullptr;
    QLabel* titleLabel = nullptr;
    QHBoxLayout* horizontalLayout_content = nullptr;
    QVBoxLayout* verticalLayout_pic = nullptr;
    KxPdfToolTipImage* picWidget = nullptr;
    QSpacerItem* picSpacer = nullptr;
    QLabel* contentLabel = nullptr;
    QVBoxLayout* verticalLayout_content = nullptr;
    QLabel* contentLabel2 = nullptr;
    QHBoxLayout* horizontalLayout_pic = nullptr;
    KxPdfToolTipImage* picWidget2 = nullptr;
    QSpacerItem* picSpacer2 = nullptr;
    QFrame* line = nullptr;
    QHBoxLayout* horizontalLayout_link = nullptr;
    KxPdfToolTipImage* linkPicWidget = nullptr;
    QSpacerItem* linkSpacer = nullptr;

    void setupUi(QWidget* tip);
    void retranslateUi(QWidget* tip);
};

class KxPdfToolTipLinkLabel : public QLabel
{
    Q_OBJECT
public:
    explicit KxPdfToolTipLinkLabel(QWidget* tip);

protected:
    void enterEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QWidget* m_tip = nullptr;
};

// Paints its picture over its whole rectangle; its minimum size is the picture's.
class KxPdfToolTipImage : public QWidget
{
    Q_OBJECT
public:
    explicit KxPdfToolTipImage(QWidget* parent = nullptr);

    // False (and an empty picture) when the file cannot be read.
    bool setImage(const QString& path);
    QString imagePath() const { return m_path; }
    bool hasImage() const { return !m_pixmap.isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_path;
    QPixmap m_pixmap;
};

// Where a tip of `tipSize` goes for a request at `position`, all in global coordinates.
struct KTipPlacement
{
    QPoint position;
    QPoint offset;
    QSize tipSize;
    QRect screen;
    QRect anchor;    // the anchor's global rectangle; null without an anchor
    QRect clampArea; // the anchor's parent's global rectangle; null without one
    bool adjust = true;
    bool below = false;
    bool centre = false;
    bool clamp = false;
};

QPoint kTipPosition(const KTipPlacement& placement);
