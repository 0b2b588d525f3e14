// SPDX-License-Identifier: MIT
#pragma once

// The rich tool tip of the module's dialogs: a speech bubble with a bold title, a text, an
// optional picture beside, above or below the text, and an optional help link.
// One tip exists at a time (instance()); showing a new one replaces the old. A tip shows after
// a short delay, closes after its expiry time, on any mouse release, wheel, leave or window
// deactivation, and when the mouse leaves its anchor's area; F1 opens its help link.
// Tips delete themselves (deleteLater); they are children of their anchor's window, so they
// never outlive it. GUI thread only.

#include <QBasicTimer>
#include <QColor>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <memory>

class KxPdfToolTipLinkLabel;
struct KxPdfToolTipUi;

// Picture positions.
enum KTipPicturePosition {
    KTipPictureLeft = 1,
    KTipPictureRight = 2,
    KTipPictureAbove = 3,
    KTipPictureBelow = 4
};

// Shows a tip at the global `pos` for `anchor` (which may be null). A non-null `anchorRect`
// (in anchor coordinates) is the area in which the tip stays open; it needs an anchor.
// maxContentWidth <= 0: no limit. `below` puts the bubble under the anchor, arrow up.
void showToolTip(const QPoint& pos, const QString& title, const QString& content,
                 const QString& linkText, const QString& picture, int picturePosition,
                 const QString& helpUrl, QWidget* anchor, const QRect& anchorRect,
                 bool below = false, const QColor& titleColor = QColor(36, 47, 68),
                 const QColor& contentColor = QColor(76, 76, 76), int maxContentWidth = 0,
                 const QColor& bubbleColor = QColor(255, 255, 255), bool centre = false,
                 bool clamp = false);

class KxPdfToolTipWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text)
public:
    KxPdfToolTipWidget(const QString& title, const QString& content, const QString& linkText,
                       const QString& picture, int picturePosition, const QString& helpUrl,
                       const QColor& titleColor, const QColor& contentColor, int maxContentWidth,
                       const QColor& bubbleColor, bool below, QWidget* parent);
    ~KxPdfToolTipWidget() override;

    // The current tip, or null.
    static KxPdfToolTipWidget* instance();

    // Title followed by the content text.
    QString text() const;
    QString title() const { return m_title; }
    QString content() const { return m_content; }
    QWidget* anchor() const { return m_anchor; }
    QRect anchorRect() const { return m_anchorRect; }
    bool isBelow() const { return m_below; }
    int picturePosition() const { return m_picturePosition; }
    // True from showToolTip until the tip appears.
    bool isShowPending() const { return m_showTimer.isActive(); }
    bool isExpiring() const { return m_expireTimer.isActive(); }

    void setTipContent(const QString& title, const QString& content, const QString& linkText,
                       const QString& picture, int picturePosition, const QString& helpUrl,
                       int maxContentWidth);
    // Refuses (with a warning) a non-null rect without a widget.
    void setTipRect(QWidget* anchor, const QRect& rect);
    void placeTip(const QPoint& pos, QWidget* anchor, const QPoint& offset, bool adjust,
                  bool centre, bool clamp);
    void startShowTimer(int msec);
    void stopShowTimer();
    // Clears the help link, closes the tip and deletes it later.
    void hideTipImmediately();

    // Layout pieces, for inspection.
    KxPdfToolTipUi* form() const { return m_ui.get(); }
    KxPdfToolTipLinkLabel* linkLabel() const { return m_linkLabel; }

public slots:
    void styleSheetParentDestroyed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrangeLayout(bool pictureFound);
    void showNow();
    bool outsideAnchorRect(const QPoint& globalPos) const;

    QBasicTimer m_hideTimer;
    QBasicTimer m_expireTimer;
    QBasicTimer m_showTimer;
    QPointer<QWidget> m_styleSheetParent;
    QPointer<QWidget> m_anchor;
    QRect m_anchorRect;
    QString m_title;
    QString m_content;
    QString m_linkText;
    QString m_linkUrl;
    QString m_picture;
    int m_picturePosition = 0;
    KxPdfToolTipLinkLabel* m_linkLabel = nullptr;
    std::unique_ptr<KxPdfToolTipUi> m_ui;
    bool m_below = false;
    QColor m_bubbleColor;
};
