// SPDX-License-Identifier: MIT
#include "ui/kxpdftooltipwidget.h"

#include "ui/kxpdftooltipwidget_p.h"

#include "kapplication.h"
#include "kdrawhelper.h"
#include "kfeatureconfig.h"
#include "ktoolbutton.h"
#include "kvelkstyle.h"

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScreen>
#include <QSpacerItem>
#include <QStyle>
#include <QStyleHintReturnMask>
#include <QStyleOption>
#include <QToolTip>
#include <QVBoxLayout>

// Invariant: s_instance is the one tip alive (or null); a new tip deletes the old one in its
// constructor, and every tip clears s_instance when it goes.

namespace {

// Shows one rich tooltip at a time: title, text, optional picture and optional help link in a
// bubble with an arrow. showToolTip() retires a visible tip, builds a new one, ties it to its
// anchor, places it and starts the show delay; timers and an application-wide event filter later
// close it and schedule its deletion. The constructor fills the form before placeTip() runs,
// because placement needs the final size. The link address is handed to KApplication with the
// content and cleared by the paths that close the tip.
KxPdfToolTipWidget* s_instance = nullptr;

// The host's "res:" pictures live under the same path in our resources.
const QString kPicturePath = QStringLiteral(":/images/tip/%1.png");
const QString kHelpIcon = QStringLiteral(":/icons/16x16/Help.png");
constexpr int kAnimatedShowDelay = 10;
constexpr int kDefaultExpireTime = 10000;
// Language identifier of Traditional Chinese (Taiwan), whose help lives at a configured address.
constexpr int kLanguageZhTw = 1028;

// Tells just one case apart: 0 stands for every other locale, and setTipContent() compares with
// the Taiwan value alone. A default-constructed QLocale follows QLocale::setDefault(), so it can
// differ from the system's setting.
int applicationLanguageId()
{
    const QLocale locale;
    if (locale.language() == QLocale::Chinese && locale.country() == QLocale::Taiwan)
        return kLanguageZhTw;
    return 0;
}

// QLayout::removeWidget looks at one level only.
bool takeWidget(QLayout* layout, QWidget* widget)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == widget) {
            // This deletes the layout item, not the widget, which stays a child of the tip and can
            // be inserted again.
            delete layout->takeAt(i);
            return true;
        }
        if (item->layout() && takeWidget(item->layout(), widget))
            return true;
    }
    return false;
}

// The right and bottom edges are corrected before the left and top ones, so a tip larger than the
// area keeps its top left corner visible. With an area 100 wide from 0 and a tip 120 wide at 10, x
// first becomes -20 and then 0.
QPoint clampInto(QPoint p, const QSize& size, const QRect& area)
{
    if (p.x() + size.width() > area.x() + area.width())
        p.setX(area.x() + area.width() - size.width());
    if (p.x() < area.x())
        p.setX(area.x());
    if (p.y() + size.height() > area.y() + area.height())
        p.setY(area.y() + area.height() - size.height());
    if (p.y() < area.y())
        p.setY(area.y());
    return p;
}

} // namespace

// ---- placement ------------------------------------------------------------------------------

QPoint kTipPosition(const KTipPlacement& t)
{
    QPoint p = t.position + t.offset;
    const int w = t.tipSize.width();
    const int h = t.tipSize.height();
    if (t.adjust) {
        // The tip is moved off the anchor only if it would cover part of it; otherwise the
        // requested position stands, apart from the arrow shift and the screen limit below.
        if (!t.anchor.isNull() && t.anchor.intersects(QRect(p, t.tipSize))) {
            p = t.below ? t.anchor.bottomLeft() : t.anchor.topLeft() - QPoint(0, h);
            if (t.centre)
                p.setX(t.anchor.center().x() - (w - 20) / 2);
            if (t.clamp && !t.clampArea.isNull())
                p = clampInto(p, t.tipSize, t.clampArea);
        }
        // Bring the arrow (a fifth into the bubble) over the anchor's middle.
        p.rx() -= int(w * 0.2 + 7 - t.anchor.width() / 2);
    }
    // The screen limit comes last, so it overrides the earlier steps, and it holds even when
    // adjust is false.
    return clampInto(p, t.tipSize, t.screen);
}

// ---- form -----------------------------------------------------------------------------------

void KxPdfToolTipUi::setupUi(QWidget* tip)
{
    // Only this outer layout is given the tip as its parent. The rows are created without one and
    // get it when they are added to another layout, which is what the destructor's parent check
    // relies on.
    verticalLayout = new QVBoxLayout(tip);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(6);

    horizontalLayout_title = new QHBoxLayout;
    horizontalLayout_title->setObjectName(QStringLiteral("horizontalLayout_title"));
    horizontalLayout_title->setSpacing(6);
    titleLabel = new QLabel(tip);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    QFont bold = titleLabel->font();
    bold.setBold(true);
    titleLabel->setFont(bold);
    horizontalLayout_title->addWidget(titleLabel);
    verticalLayout->addLayout(horizontalLayout_title);

    horizontalLayout_content = new QHBoxLayout;
    horizontalLayout_content->setObjectName(QStringLiteral("horizontalLayout_content"));
    horizontalLayout_content->setSpacing(10);
    verticalLayout_pic = new QVBoxLayout;
    verticalLayout_pic->setObjectName(QStringLiteral("verticalLayout_pic"));
    verticalLayout_pic->setSpacing(6);
    picWidget = new KxPdfToolTipImage(tip);
    picWidget->setObjectName(QStringLiteral("picWidget"));
    verticalLayout_pic->addWidget(picWidget);
    // The expanding spacer takes the spare height, so the picture stays at the top beside a longer
    // text. arrangeLayout() puts the picture back at index 0 to keep it ahead of the spacer.
    picSpacer = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
    verticalLayout_pic->addItem(picSpacer);
    horizontalLayout_content->addLayout(verticalLayout_pic);
    contentLabel = new QLabel(tip);
    contentLabel->setObjectName(QStringLiteral("contentLabel"));
    contentLabel->setStyleSheet(QStringLiteral("color: rgb(76, 76, 76);"));
    horizontalLayout_content->addWidget(contentLabel);
    verticalLayout->addLayout(horizontalLayout_content);

    // A second label and picture serve the stacked arrangement, while contentLabel and picWidget
    // serve the side-by-side one. arrangeLayout() shows widgets from only one of the two sets.
    verticalLayout_content = new QVBoxLayout;
    verticalLayout_content->setObjectName(QStringLiteral("verticalLayout_content"));
    verticalLayout_content->setSpacing(10);
    contentLabel2 = new QLabel(tip);
    contentLabel2->setObjectName(QStringLiteral("contentLabel2"));
    verticalLayout_content->addWidget(contentLabel2);
    horizontalLayout_pic = new QHBoxLayout;
    horizontalLayout_pic->setObjectName(QStringLiteral("horizontalLayout_pic"));
    horizontalLayout_pic->setSpacing(6);
    picWidget2 = new KxPdfToolTipImage(tip);
    picWidget2->setObjectName(QStringLiteral("picWidget2"));
    horizontalLayout_pic->addWidget(picWidget2);
    picSpacer2 = new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_pic->addItem(picSpacer2);
    verticalLayout_content->addLayout(horizontalLayout_pic);
    verticalLayout->addLayout(verticalLayout_content);

    line = new QFrame(tip);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    verticalLayout->addWidget(line);

    horizontalLayout_link = new QHBoxLayout;
    horizontalLayout_link->setObjectName(QStringLiteral("horizontalLayout_link"));
    horizontalLayout_link->setSpacing(6);
    linkPicWidget = new KxPdfToolTipImage(tip);
    linkPicWidget->setObjectName(QStringLiteral("linkPicWidget"));
    horizontalLayout_link->addWidget(linkPicWidget);
    linkSpacer = new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_link->addItem(linkSpacer);
    verticalLayout->addLayout(horizontalLayout_link);

    retranslateUi(tip);
}

void KxPdfToolTipUi::retranslateUi(QWidget* tip)
{
    tip->setWindowTitle(QCoreApplication::translate("KxPdfToolTipUi", "KToolTipWidget"));
    titleLabel->setText(QCoreApplication::translate("KxPdfToolTipUi", "Infotip"));
    contentLabel->setText(QCoreApplication::translate("KxPdfToolTipUi", "Infotip"));
    contentLabel2->setText(QCoreApplication::translate("KxPdfToolTipUi", "Infotip"));
}

// ---- link label and image -------------------------------------------------------------------

KxPdfToolTipLinkLabel::KxPdfToolTipLinkLabel(QWidget* tip) : QLabel(tip), m_tip(tip)
{
    QFont f = font();
    f.setWeight(75);
    f.setKerning(true);
    setFont(f);
    const QColor link =
        KDrawHelper::getColorFromTheme(QStringLiteral("KxPdfToolTipWidget"),
                                       QStringLiteral("m_linkText"), QColor(65, 127, 249), true);
    setStyleSheet(QStringLiteral("color: rgb(%1, %2, %3)")
                      .arg(link.red())
                      .arg(link.green())
                      .arg(link.blue()));
}

void KxPdfToolTipLinkLabel::enterEvent(QEvent* event)
{
    setCursor(Qt::PointingHandCursor);
    QLabel::enterEvent(event);
}

void KxPdfToolTipLinkLabel::mousePressEvent(QMouseEvent* event)
{
    // No address is passed: setTipContent() has handed it to KApplication beforehand. It is
    // cleared on the next line, so the two calls must keep this order. The tip itself closes on
    // the mouse release that follows, through eventFilter().
    KApplication::openUrl();
    KApplication::setLinkUrl(QString());
    event->accept();
}

KxPdfToolTipImage::KxPdfToolTipImage(QWidget* parent) : QWidget(parent) {}

bool KxPdfToolTipImage::setImage(const QString& path)
{
    m_path = path;
    m_pixmap = QFile::exists(path) ? QPixmap(path) : QPixmap();
    if (m_pixmap.isNull()) {
        // The host ships some of its pictures as SVG only.
        const QIcon icon = KApplication::loadIcon(path);
        // An icon that lists no available sizes is rendered at 16 x 16.
        if (!icon.isNull())
            m_pixmap = icon.pixmap(icon.availableSizes().value(0, QSize(16, 16)));
    }
    // Without a picture the minimum falls back to zero, so an earlier picture's size does not
    // linger. The return value lets setTipContent() choose a layout without a picture.
    setMinimumSize(m_pixmap.isNull() ? QSize(0, 0) : m_pixmap.size());
    update();
    return !m_pixmap.isNull();
}

void KxPdfToolTipImage::paintEvent(QPaintEvent*)
{
    if (m_pixmap.isNull())
        return;
    QPainter painter(this);
    // The pixmap is stretched over the whole widget; the minimum size from setImage() keeps a
    // layout from squeezing it below its natural size.
    painter.drawPixmap(rect(), m_pixmap);
}

// ---- the tip --------------------------------------------------------------------------------

void showToolTip(const QPoint& pos, const QString& title, const QString& content,
                 const QString& linkText, const QString& picture, int picturePosition,
                 const QString& helpUrl, QWidget* anchor, const QRect& anchorRect, bool below,
                 const QColor& titleColor, const QColor& contentColor, int maxContentWidth,
                 const QColor& bubbleColor, bool centre, bool clamp)
{
    // A tip that is still waiting for its show delay is not visible and skips this block; if a new
    // tip is built, its constructor deletes the waiting one.
    if (KxPdfToolTipWidget* current = KxPdfToolTipWidget::instance();
        current && current->isVisible()) {
        current->stopShowTimer();
        // While a tip is visible, an empty title is a request to hide it: the call ends here even
        // if content was given.
        if (title.isEmpty()) {
            // The floating box-select button keeps its tip while other tips are asked away.
            auto* button = qobject_cast<KToolButton*>(current->anchor());
            if (button && button->command() &&
                button->command()->property("postInfoSrc").toString() ==
                    QLatin1String("pdf_box_select_float"))
                return;
            current->hideTipImmediately();
            return;
        }
        current->hideTipImmediately();
    }
    if (title.isEmpty() && content.isEmpty())
        return;

    // Nobody keeps this pointer. The tip schedules its own deletion when it closes, and with an
    // anchor, the anchor's window is its parent and takes it along if it is destroyed earlier.
    auto* tip = new KxPdfToolTipWidget(title, content, linkText, picture, picturePosition, helpUrl,
                                       titleColor, contentColor, maxContentWidth, bubbleColor,
                                       below, anchor ? anchor->window() : nullptr);
    tip->setTipRect(anchor, anchorRect);
    tip->placeTip(pos, anchor, QPoint(), true, centre, clamp);
    tip->setObjectName(QStringLiteral("KxPdfToolTipWidget"));
    tip->startShowTimer(KFeatureConfig::support(QStringLiteral("AnimalExtendButton"))
                            ? kAnimatedShowDelay
                            : KVelkStyle::toolTipShowDelay());
}

KxPdfToolTipWidget::KxPdfToolTipWidget(const QString& title, const QString& content,
                                       const QString& linkText, const QString& picture,
                                       int picturePosition, const QString& helpUrl,
                                       const QColor& titleColor, const QColor& contentColor,
                                       int maxContentWidth, const QColor& bubbleColor, bool below,
                                       QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint), m_ui(new KxPdfToolTipUi),
      m_below(below), m_bubbleColor(bubbleColor)
{
    // The old tip must go before the assignment, because its destructor resets s_instance. It may
    // already have a deferred delete pending, which Qt discards along with the object. Pointers
    // obtained earlier from instance() are invalid from here on.
    delete s_instance;
    s_instance = this;

    setAttribute(Qt::WA_TranslucentBackground);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setOffset(0, 0);
    shadow->setColor(Qt::gray);
    // The blur reaches as far as the 10-pixel rim that paintEvent() leaves round the bubble. The
    // shadow has to fit in that rim, since nothing can be drawn outside the window.
    shadow->setBlurRadius(10);
    setGraphicsEffect(shadow);

    // The link label is not part of the form: it sits in no layout until arrangeLayout() inserts
    // it for a non-empty link text.
    m_linkLabel = new KxPdfToolTipLinkLabel(this);
    m_ui->setupUi(this);
    m_ui->linkPicWidget->setImage(kHelpIcon);
    m_ui->titleLabel->setStyleSheet(QStringLiteral("color: %1;").arg(titleColor.name()));
    m_ui->contentLabel->setStyleSheet(QStringLiteral("color: %1;").arg(contentColor.name()));
    m_ui->contentLabel2->setStyleSheet(QStringLiteral("color: %1;").arg(contentColor.name()));
    m_ui->contentLabel->setMinimumWidth(KVelkStyle::dpiScaled(30));
    m_ui->contentLabel2->setMinimumWidth(KVelkStyle::dpiScaled(30));
    m_ui->contentLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setPalette(QToolTip::palette());
    // Being installed on the application, the filter also sees events meant for other widgets,
    // which is how a click or wheel turn elsewhere ends the tip. Qt drops the filter when the tip
    // is destroyed.
    qApp->installEventFilter(this);
    // The hint runs from 0 to 255 and the window opacity from 0 to 1: 255 gives 1.0 and 204 gives
    // 0.8. showNow() uses the value set here as the end of its fade.
    setWindowOpacity(style()->styleHint(QStyle::SH_ToolTipLabel_Opacity, nullptr, this) / 255.0);
    setMouseTracking(true);

    setTipContent(title, content, linkText, picture, picturePosition, helpUrl, maxContentWidth);
}

KxPdfToolTipWidget::~KxPdfToolTipWidget()
{
    // Rows the arrangement left out have no parent layout to delete them.
    for (QLayout* row : std::initializer_list<QLayout*>{
             m_ui->verticalLayout_pic, m_ui->horizontalLayout_pic, m_ui->verticalLayout_content,
             m_ui->horizontalLayout_link}) {
        // A row that still has a parent is deleted along with that parent, so deleting it here as
        // well would free it too early.
        if (!row->parent())
            delete row;
    }
    if (s_instance == this)
        s_instance = nullptr;
}

KxPdfToolTipWidget* KxPdfToolTipWidget::instance()
{
    return s_instance;
}

QString KxPdfToolTipWidget::text() const
{
    return m_title + m_content;
}

void KxPdfToolTipWidget::setTipContent(const QString& title, const QString& content,
                                       const QString& linkText, const QString& picture,
                                       int picturePosition, const QString& helpUrl,
                                       int maxContentWidth)
{
    m_title = title;
    m_content = content;
    m_linkText = linkText;
    m_picture = picture;
    m_picturePosition = picturePosition;

    m_linkUrl =
        applicationLanguageId() == kLanguageZhTw
            ? KFeatureConfig::value(QStringLiteral("TipHelpAddress"), QStringLiteral("value"))
                  .toString()
            : helpUrl;
    KApplication::setLinkUrl(m_linkUrl);

    if (!title.isEmpty()) {
        m_ui->titleLabel->setText(title);
        m_ui->titleLabel->show();
    }
    m_ui->horizontalLayout_title->setContentsMargins(
        KVelkStyle::dpiScaledMargins(QMargins(11, 0, 11, 0)));

    QString text = content;
    // Under any application name but "pdf", '#' in the content marks a line break: "a#b" is shown
    // on two lines.
    if (QCoreApplication::applicationName() != QLatin1String("pdf"))
        text.replace(QLatin1Char('#'), QLatin1String("\r\n"));
    m_ui->contentLabel->setText(text);
    m_ui->contentLabel2->setText(text);

    const QString path = kPicturePath.arg(picture);
    // An empty picture name counts as not found without trying to load anything. The result for
    // picWidget2 is not needed, because it loads the same path and picWidget's answer already
    // decides the layout.
    const bool found = !picture.isEmpty() && m_ui->picWidget->setImage(path);
    m_ui->picWidget2->setImage(path);
    m_linkLabel->setText(linkText);

    arrangeLayout(found);

    // The value is an upper limit, not a fixed width: the labels get the size of the wrapped text.
    // With a limit of 300, a text that needs only 120 gets a label 120 wide, while a longer one
    // wraps and grows in height. Zero or less leaves the labels at their natural size.
    if (maxContentWidth > 0) {
        const QFontMetrics metrics(m_ui->contentLabel->font());
        const QSize size =
            metrics
                .boundingRect(QRect(0, 0, maxContentWidth, QWIDGETSIZE_MAX), Qt::TextWordWrap, text)
                .size();
        for (QLabel* label : {m_ui->contentLabel, m_ui->contentLabel2}) {
            label->setWordWrap(true);
            label->setFixedSize(size);
        }
    }

    // This has to follow the arrangement and the label sizes, since sizeHint() depends on both.
    // placeTip() then works with the resulting size.
    resize(sizeHint() + KVelkStyle::toolTipExtraSize());
    // The lifetime begins when the content is set, not when the tip appears, so the show delay
    // counts against it.
    m_expireTimer.start(
        KApplication::localeInt(QStringLiteral("TOOLTIP_EXPIRE_TIME"), kDefaultExpireTime), this);
    m_hideTimer.stop();
}

void KxPdfToolTipWidget::arrangeLayout(bool pictureFound)
{
    KxPdfToolTipUi& ui = *m_ui;
    // The widgets come out first, while the picture and link rows are still attached: takeWidget()
    // searches downwards from verticalLayout and could not reach into a detached row. Starting
    // from an emptied form lets this method run again for new content.
    for (QWidget* w : std::initializer_list<QWidget*>{ui.picWidget, ui.picWidget2, ui.contentLabel,
                                                      ui.contentLabel2, ui.line, ui.linkPicWidget,
                                                      m_linkLabel}) {
        takeWidget(ui.verticalLayout, w);
        w->hide();
    }
    // removeItem() detaches a row without deleting it. The branches below put back the rows they
    // need, and the destructor deletes those left over.
    ui.horizontalLayout_content->removeItem(ui.verticalLayout_pic);
    ui.verticalLayout_content->removeItem(ui.horizontalLayout_pic);
    ui.verticalLayout->removeItem(ui.horizontalLayout_link);

    if (!pictureFound) {
        ui.horizontalLayout_content->insertWidget(0, ui.contentLabel);
        ui.contentLabel->show();
    } else if (m_picturePosition == KTipPictureRight) {
        ui.horizontalLayout_content->addWidget(ui.contentLabel);
        ui.verticalLayout_pic->insertWidget(0, ui.picWidget);
        ui.horizontalLayout_content->addLayout(ui.verticalLayout_pic);
        ui.contentLabel->show();
        ui.picWidget->show();
    } else if (m_picturePosition == KTipPictureAbove || m_picturePosition == KTipPictureBelow) {
        ui.horizontalLayout_pic->insertWidget(0, ui.picWidget2);
        if (m_picturePosition == KTipPictureAbove) {
            ui.verticalLayout_content->addLayout(ui.horizontalLayout_pic);
            ui.verticalLayout_content->addWidget(ui.contentLabel2);
        } else {
            ui.verticalLayout_content->addWidget(ui.contentLabel2);
            ui.verticalLayout_content->addLayout(ui.horizontalLayout_pic);
        }
        ui.contentLabel2->show();
        ui.picWidget2->show();
    } else {
        // Any position other than right, above or below ends up here, with the picture to the left
        // of the text.
        ui.verticalLayout_pic->insertWidget(0, ui.picWidget);
        ui.horizontalLayout_content->addLayout(ui.verticalLayout_pic);
        ui.horizontalLayout_content->addWidget(ui.contentLabel);
        ui.contentLabel->show();
        ui.picWidget->show();
    }

    if (!m_linkText.isEmpty()) {
        ui.line->setObjectName(QStringLiteral("tipLine_solid"));
        // Index 3 comes after the rows that stay in place: title, content and
        // verticalLayout_content. Without a link text, the line, the icon and the link label stay
        // hidden and outside the layout.
        ui.verticalLayout->insertWidget(3, ui.line);
        ui.horizontalLayout_link->insertWidget(0, ui.linkPicWidget);
        ui.horizontalLayout_link->insertWidget(1, m_linkLabel);
        m_linkLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        ui.verticalLayout->addLayout(ui.horizontalLayout_link);
        ui.line->show();
        ui.linkPicWidget->show();
        m_linkLabel->show();
    }

    // The margins must exceed the 10 to 12 pixels that paintEvent() keeps clear at the edges for
    // the shadow and the arrow, or the text would run over the bubble's border.
    ui.verticalLayout->setContentsMargins(KVelkStyle::dpiScaledMargins(QMargins(12, 20, 12, 20)));
    const QMargins row = KVelkStyle::dpiScaledMargins(QMargins(11, 0, 11, 0));
    ui.horizontalLayout_title->setContentsMargins(row);
    ui.horizontalLayout_content->setContentsMargins(row);
    ui.horizontalLayout_link->setContentsMargins(row);
    ui.verticalLayout_content->setContentsMargins(0, 0, 0, 0);
}

void KxPdfToolTipWidget::setTipRect(QWidget* anchor, const QRect& rect)
{
    // The rectangle is in the anchor's coordinates, as outsideAnchorRect() reads it, so it means
    // nothing without an anchor and both are reset.
    if (!rect.isNull() && !anchor) {
        qWarning("KxPdfToolTipWidget::setTipRect: Cannot pass null m_widget if rect is set");
        m_anchor = nullptr;
        m_anchorRect = QRect();
        return;
    }
    m_anchor = anchor;
    m_anchorRect = rect;
}

void KxPdfToolTipWidget::placeTip(const QPoint& pos, QWidget* anchor, const QPoint& offset,
                                  bool adjust, bool centre, bool clamp)
{
    if (anchor) {
        // Lets the anchor's style sheet reach the tip's labels.
        setProperty("_q_stylesheet_parent", QVariant::fromValue(anchor));
        // The sheet holds no rule. Setting it makes Qt resolve the tip's style again, now with the
        // property above in place, so the order of the two calls matters.
        setStyleSheet(QStringLiteral("/* */"));
        // A repeated call for the same anchor must not add a second connection.
        if (m_styleSheetParent != anchor) {
            m_styleSheetParent = anchor;
            connect(anchor, &QObject::destroyed, this,
                    &KxPdfToolTipWidget::styleSheetParentDestroyed);
        }
    }

    // screenAt() returns null for a point outside every screen, hence the fallback to the primary
    // one. With no screen at all, the area becomes the tip's own size at the origin, and the tip
    // ends up at (0, 0).
    const QScreen* screen = anchor ? anchor->screen() : QGuiApplication::screenAt(pos);
    if (!screen)
        screen = QGuiApplication::primaryScreen();

    KTipPlacement t;
    t.position = pos;
    t.offset = offset;
    t.tipSize = size();
    t.screen = screen ? screen->geometry() : QRect(QPoint(0, 0), size());
    if (anchor) {
        t.anchor = QRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
        // For an anchor without a parent the area is left unset, and kTipPosition() then skips
        // this limit even if clamp is true.
        if (QWidget* p = anchor->parentWidget())
            t.clampArea = QRect(p->mapToGlobal(QPoint(0, 0)), p->size());
    }
    t.adjust = adjust;
    t.below = m_below;
    t.centre = centre;
    t.clamp = clamp;
    move(kTipPosition(t));
}

void KxPdfToolTipWidget::startShowTimer(int msec)
{
    m_showTimer.start(qMax(0, msec), this);
}

void KxPdfToolTipWidget::stopShowTimer()
{
    m_showTimer.stop();
}

void KxPdfToolTipWidget::hideTipImmediately()
{
    m_hideTimer.stop();
    m_expireTimer.stop();
    m_showTimer.stop();
    KApplication::setLinkUrl(QString());
    close();
    // Deletion is deferred because eventFilter() and mouseMoveEvent() call this method and carry
    // on with the tip afterwards; a direct delete would destroy the object under them.
    deleteLater();
}

void KxPdfToolTipWidget::styleSheetParentDestroyed()
{
    setProperty("_q_stylesheet_parent", QVariant());
    m_styleSheetParent = nullptr;
}

void KxPdfToolTipWidget::showNow()
{
    if (QApplication::isEffectEnabled(Qt::UI_FadeTooltip)) {
        // The target has to be read before the opacity is set to zero, or the fade would end at an
        // invisible tip.
        const qreal target = windowOpacity();
        setWindowOpacity(0.0);
        show();
        // The animation deletes itself when it finishes and, as a child of the tip, also goes if
        // the tip is destroyed in the middle of the fade.
        auto* fade = new QPropertyAnimation(this, "windowOpacity", this);
        fade->setDuration(150);
        fade->setStartValue(0.0);
        fade->setEndValue(target);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        show();
    }
}

void KxPdfToolTipWidget::timerEvent(QTimerEvent* event)
{
    const int id = event->timerId();
    // A stopped timer reports an id that no timer event carries, so it cannot match here.
    if (id == m_hideTimer.timerId() || id == m_expireTimer.timerId()) {
        m_hideTimer.stop();
        m_expireTimer.stop();
        KApplication::setLinkUrl(QString());
        close();
        deleteLater();
        return;
    }
    if (id == m_showTimer.timerId()) {
        // The timer repeats until it is stopped; left running, it would start the fade again after
        // every interval.
        m_showTimer.stop();
        if (s_instance)
            s_instance->showNow();
        return;
    }
    QWidget::timerEvent(event);
}

bool KxPdfToolTipWidget::outsideAnchorRect(const QPoint& globalPos) const
{
    // Without an anchor or a rectangle no point counts as outside, so mouse moves do not hide the
    // tip. Otherwise, with an anchor at (100, 100) and a rectangle of 40 x 20 at its origin, the
    // global point (150, 110) maps to (50, 10) and is outside.
    if (!m_anchor || m_anchorRect.isNull())
        return false;
    return !m_anchorRect.contains(m_anchor->mapFromGlobal(globalPos));
}

bool KxPdfToolTipWidget::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
        KApplication::setLinkUrl(QString());
        close();
        deleteLater();
        break;
    // These count for whichever widget receives them, not only for the anchor or the tip.
    case QEvent::Leave:
    case QEvent::WindowDeactivate:
    case QEvent::Wheel:
        hideTipImmediately();
        break;
    case QEvent::MouseMove:
        // Only moves delivered to the anchor itself are checked here; moves over the tip go
        // through mouseMoveEvent().
        if (watched == m_anchor.data() &&
            outsideAnchorRect(static_cast<QMouseEvent*>(event)->globalPos()))
            hideTipImmediately();
        break;
    default:
        break;
    }
    // Returning false passes the event on to its receiver, so the click that closes a tip still
    // does its work there.
    return false;
}

void KxPdfToolTipWidget::mousePressEvent(QMouseEvent* event)
{
    m_hideTimer.stop();
    m_expireTimer.stop();
    QWidget::mousePressEvent(event);
}

void KxPdfToolTipWidget::mouseMoveEvent(QMouseEvent* event)
{
    // While the pointer moves over the tip, its lifetime no longer runs out. From then on it stays
    // until one of the events in eventFilter() or the check below closes it.
    m_hideTimer.stop();
    m_expireTimer.stop();
    if (outsideAnchorRect(event->globalPos()))
        hideTipImmediately();
    QWidget::mouseMoveEvent(event);
}

void KxPdfToolTipWidget::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        // F1 does the same as a press on the link label, with the same order of opening first and
        // clearing after.
        KApplication::openUrl();
        KApplication::setLinkUrl(QString());
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void KxPdfToolTipWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_bubbleColor);

    const int w = width();
    const int h = height();
    // The arrow is computed from the anchor's middle in the tip's own coordinates, so it still
    // points there after the screen limit has shifted the tip. Without an anchor it sits a fifth
    // of the way in.
    const int x = m_anchor ? mapFromGlobal(m_anchor->mapToGlobal(m_anchor->rect().center())).x()
                           : qRound(w * 0.2);
    QPainterPath bubble;
    QPolygon arrow;
    if (!m_below) {
        // With the tip above the anchor, the arrow hangs from the lower edge. For a tip of 200 x
        // 80 the bubble spans y from 10 to 68, and the arrow runs from 68 to its point at 78. The
        // other branch mirrors this, with the point at y = 2.
        bubble.addRoundedRect(QRectF(10, 10, w - 20, h - 22), 4, 4);
        arrow << QPoint(x - 7, h - 12) << QPoint(x, h - 2) << QPoint(x + 8, h - 12);
    } else {
        bubble.addRoundedRect(QRectF(10, 12, w - 20, h - 22), 4, 4);
        arrow << QPoint(x - 7, 12) << QPoint(x, 2) << QPoint(x + 8, 12);
    }
    bubble.addPolygon(arrow);
    bubble.closeSubpath();
    // simplified() merges the arrow and the rounded rectangle into one outline, so no antialiased
    // seam shows where they touch.
    painter.drawPath(bubble.simplified());
}

void KxPdfToolTipWidget::resizeEvent(QResizeEvent* event)
{
    // The mask depends on the widget's size, so it is asked for again on each resize. A style that
    // wants no mask answers 0 and the window keeps its full shape.
    QStyleHintReturnMask mask;
    QStyleOption option;
    option.initFrom(this);
    if (style()->styleHint(QStyle::SH_ToolTip_Mask, &option, this, &mask))
        setMask(mask.region);
    QWidget::resizeEvent(event);
}
