// SPDX-License-Identifier: AGPL-3.0-or-later
#include "ui/kxpdftooltipwidget.h"
#include "ui/kxpdftooltipwidget_p.h"

#include "foliotest.h"
#include "kapplication.h"
#include "kfeatureconfig.h"
#include "ktoolbutton.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Drives the tool tip through showToolTip() and checks where it lands, when it appears, what it
// shows and what makes it go away. Most tests request a tip, fetch it through
// KxPdfToolTipWidget::instance(), wait for the show delay and then inspect the widget or its
// form(); placesTheTip() instead calls the placement function kTipPosition() on plain numbers.
// There is one current tip at a time, and it deletes itself when hidden, so tests that outlive it
// hold it in a QPointer and wait for that to turn null. The current tip, the URL opener and the
// link URL are shared between tests, and cleanup() resets them.
KxPdfToolTipWidget* showPlain(const QPoint& pos, const QString& title = QStringLiteral("Title"),
                              QWidget* anchor = nullptr, const QRect& rect = QRect())
{
    showToolTip(pos, title, QStringLiteral("Some content"), QString(), QString(), 0, QString(),
                anchor, rect);
    return KxPdfToolTipWidget::instance();
}

// Takes the full geometry, not the available one, so areas reserved by a taskbar or panel count as
// usable for the tip.
QRect screenRect()
{
    return QGuiApplication::primaryScreen()->geometry();
}

} // namespace

// Qt Test runs the private slots in the order declared here, and a slot with a _data partner once
// for each row of that partner's table.
class tst_ToolTipWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void placesTheTip_data();
    void placesTheTip();
    void endsAtTheScreensRightEdge();
    void showsAfterTheDelayAndExpires();
    void keepsOneTipAtATime();
    void emptyTitleHidesTheVisibleTip();
    void boxSelectButtonKeepsItsTip();
    void showsNothingWithoutTitleAndContent();
    void refusesARectWithoutAnAnchor();
    void arrangesThePicture_data();
    void arrangesThePicture();
    void turnsHashesIntoLineBreaks_data();
    void turnsHashesIntoLineBreaks();
    void hidesOnUserInput_data();
    void hidesOnUserInput();
    void hidesWhenTheMouseLeavesTheAnchorRect();
    void showsAndOpensTheHelpLink();
    void f1OpensTheHelpLink();
    void limitsTheContentWidth();
};

void tst_ToolTipWidget::initTestCase()
{
    // The short show delay of the animated host keeps the suite fast.
    KFeatureConfig::setSupport(QStringLiteral("AnimalExtendButton"), true);
}

// Runs after every test and every data row, also when a check failed, so a tip left on screen
// cannot leak into the next one.
void tst_ToolTipWidget::cleanup()
{
    // Deleting null is harmless when no tip is left. The check below relies on the destructor
    // clearing the current instance, not just on the memory being freed.
    delete KxPdfToolTipWidget::instance();
    QCOMPARE(KxPdfToolTipWidget::instance(), nullptr);
    // The openers set by the link tests capture a local list by reference, so they must not stay
    // installed once those tests have returned.
    KApplication::setUrlOpener({});
    KApplication::setLinkUrl(QString());
}

void tst_ToolTipWidget::placesTheTip_data()
{
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<QRect>("anchor");
    QTest::addColumn<QRect>("parent");
    QTest::addColumn<bool>("adjust");
    QTest::addColumn<bool>("below");
    QTest::addColumn<bool>("centre");
    QTest::addColumn<bool>("clamp");
    QTest::addColumn<QPoint>("placed");

    // Tip 200 x 80 on an 800 x 600 screen; the adjustment shifts left by 200 * 0.2 + 7 - aw / 2.
    const QRect none;
    // With this anchor the shift shrinks to 47 - 60 / 2 = 17, against 47 without an anchor.
    const QRect anchor(300, 300, 60, 20);
    QTest::addRow("free") << QPoint(100, 100) << none << none << true << false << false << false
                          << QPoint(53, 100);
    QTest::addRow("no adjustment")
        << QPoint(100, 100) << none << none << false << false << false << false << QPoint(100, 100);
    // 780 - 47 = 733 would end at 933, so the tip is pushed back to 800 - 200 = 600.
    QTest::addRow("right edge") << QPoint(780, 100) << none << none << true << false << false
                                << false << QPoint(600, 100);
    // 10 - 47 = -37 is off the screen and becomes 0.
    QTest::addRow("left edge") << QPoint(10, 100) << none << none << true << false << false << false
                               << QPoint(0, 100);
    // 590 + 80 passes the screen's 600, so the tip moves up to 600 - 80 = 520.
    QTest::addRow("bottom edge") << QPoint(100, 590) << none << none << true << false << false
                                 << false << QPoint(53, 520);
    QTest::addRow("top edge") << QPoint(100, -20) << none << none << true << false << false << false
                              << QPoint(53, 0);
    // The position lies outside the anchor, so only the shift changes: 100 - 17 = 83, and y stays
    // as asked.
    QTest::addRow("beside the anchor")
        << QPoint(100, 100) << anchor << none << true << false << false << false << QPoint(83, 100);
    // The position lies inside the anchor, so the tip is placed from the anchor's corner and not
    // from the position: x is 300 - 17 = 283 and y is 300 - 80 = 220, which puts the tip's lower
    // edge on the anchor's top.
    QTest::addRow("over the anchor goes above") << QPoint(310, 305) << anchor << none << true
                                                << false << false << false << QPoint(283, 220);
    // y is the anchor's bottom(), which QRect counts inclusively: 300 + 20 - 1 = 319.
    QTest::addRow("below flag") << QPoint(310, 305) << anchor << none << true << true << false
                                << false << QPoint(283, 319);
    // x = 222 puts the tip's middle at 322, slightly left of the anchor's middle at 330; the usual
    // 17 pixel shift would have given 283.
    QTest::addRow("centred") << QPoint(310, 305) << anchor << none << true << false << true << false
                             << QPoint(222, 220);
    // The area spans x 250 to 450, so a 200 wide tip fits only at 250. The expected 233 is that
    // 250 less the shift of 17, so the shift still counts after clamping and the tip starts left
    // of the area.
    QTest::addRow("clamped into the parent")
        << QPoint(310, 305) << anchor << QRect(250, 0, 200, 600) << true << false << false << true
        << QPoint(233, 220);
    // A null area leaves nothing to clamp to, so the result equals that of the row over the
    // anchor.
    QTest::addRow("clamp without a parent")
        << QPoint(310, 305) << anchor << none << true << false << false << true << QPoint(283, 220);
}

// Uses a made-up screen and a fixed tip size, so the results do not depend on the display or the
// fonts of the machine running the test.
void tst_ToolTipWidget::placesTheTip()
{
    QFETCH(QPoint, pos);
    QFETCH(QRect, anchor);
    QFETCH(QRect, parent);
    QFETCH(bool, adjust);
    QFETCH(bool, below);
    QFETCH(bool, centre);
    QFETCH(bool, clamp);
    QFETCH(QPoint, placed);
    KTipPlacement t;
    t.position = pos;
    t.tipSize = QSize(200, 80);
    t.screen = QRect(0, 0, 800, 600);
    t.anchor = anchor;
    t.clampArea = parent;
    t.adjust = adjust;
    t.below = below;
    t.centre = centre;
    t.clamp = clamp;
    QCOMPARE(kTipPosition(t), placed);
}

// Asks for a tip five pixels from the right edge, where it cannot fit. Both sides of the
// comparison use QRect's inclusive right(), so equality means the last pixel columns coincide; the
// left edge check rules out a tip as wide as the screen.
void tst_ToolTipWidget::endsAtTheScreensRightEdge()
{
    const QRect screen = screenRect();
    KxPdfToolTipWidget* tip = showPlain(QPoint(screen.right() - 5, screen.center().y()));
    QVERIFY(tip);
    QTRY_VERIFY(tip->isVisible());
    QCOMPARE(tip->geometry().right(), screen.right());
    QVERIFY(tip->geometry().left() > screen.left());
}

void tst_ToolTipWidget::showsAfterTheDelayAndExpires()
{
    KxPdfToolTipWidget* tip = showPlain(QPoint(100, 100));
    QVERIFY(tip);
    QCOMPARE(tip->objectName(), QStringLiteral("KxPdfToolTipWidget"));
    // Qt::ToolTip is 0xD and Qt::FramelessWindowHint is 0x800. The mask drops any other flags, so
    // this demands every bit of those two and ignores the rest.
    QCOMPARE(int(tip->windowFlags() & (Qt::ToolTip | Qt::FramelessWindowHint)), 0x80D);
    QVERIFY(tip->isShowPending());
    QVERIFY(!tip->isVisible());
    // The expiry is already armed while the tip still waits to be shown.
    QVERIFY(tip->isExpiring());
    QTRY_VERIFY(tip->isVisible());
    QVERIFY(!tip->isShowPending());

    // Without the animated host the style's delay applies; the tip still shows by itself.
    KFeatureConfig::setSupport(QStringLiteral("AnimalExtendButton"), false);
    // The feature is switched back right after the request, before any check, because a failing
    // check returns from the function and would leave the later tests with the longer delay.
    QPointer<KxPdfToolTipWidget> slow = showPlain(QPoint(100, 100), QStringLiteral("Slow"));
    KFeatureConfig::setSupport(QStringLiteral("AnimalExtendButton"), true);
    QVERIFY(slow && slow->isShowPending());
    QTRY_VERIFY(slow && slow->isVisible());
    // The text property is the title followed directly by the content, with no separator.
    QCOMPARE(slow->property("text").toString(), QStringLiteral("SlowSome content"));
}

void tst_ToolTipWidget::keepsOneTipAtATime()
{
    QPointer<KxPdfToolTipWidget> first = showPlain(QPoint(100, 100), QStringLiteral("First"));
    QTRY_VERIFY(first && first->isVisible());
    QPointer<KxPdfToolTipWidget> second = showPlain(QPoint(300, 300), QStringLiteral("Second"));
    QVERIFY(second);
    QVERIFY(first != second);
    // The new tip becomes the current one at once, while the old one may need the event loop to be
    // deleted; hence the plain check here and the waiting one for first.
    QCOMPARE(KxPdfToolTipWidget::instance(), second.data());
    QTRY_VERIFY(first.isNull());
    QTRY_VERIFY(second->isVisible());
    // A tip that has not shown yet is replaced as well.
    QPointer<KxPdfToolTipWidget> third = showPlain(QPoint(200, 200), QStringLiteral("Third"));
    // Requested without returning to the event loop, so the third tip is still pending when this
    // one replaces it.
    QPointer<KxPdfToolTipWidget> fourth = showPlain(QPoint(200, 200), QStringLiteral("Fourth"));
    QTRY_VERIFY(second.isNull() && third.isNull());
    QCOMPARE(KxPdfToolTipWidget::instance(), fourth.data());
}

// The call still passes "Some content", so an empty title alone is enough to take down a tip that
// is showing.
void tst_ToolTipWidget::emptyTitleHidesTheVisibleTip()
{
    QPointer<KxPdfToolTipWidget> tip = showPlain(QPoint(100, 100));
    QTRY_VERIFY(tip && tip->isVisible());
    showPlain(QPoint(100, 100), QString());
    QTRY_VERIFY(tip.isNull());
    QCOMPARE(KxPdfToolTipWidget::instance(), nullptr);
}

// An empty title normally hides the tip, but not while the tip's anchor is a tool button whose
// command carries this postInfoSrc value. The second half changes only that property and repeats
// the same call, which shows that the property is read at the time of the request and not when the
// tip is made.
void tst_ToolTipWidget::boxSelectButtonKeepsItsTip()
{
    QWidget window;
    window.resize(300, 200);
    auto* button = new KToolButton(&window);
    button->setGeometry(10, 10, 40, 24);
    QObject command;
    command.setProperty("postInfoSrc", QStringLiteral("pdf_box_select_float"));
    button->setCommand(&command);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QPointer<KxPdfToolTipWidget> tip =
        showPlain(button->mapToGlobal(QPoint(5, 5)), QStringLiteral("Box select"), button);
    QTRY_VERIFY(tip && tip->isVisible());
    showPlain(QPoint(100, 100), QString());
    QCOMPARE(KxPdfToolTipWidget::instance(), tip.data());
    QVERIFY(tip->isVisible());

    command.setProperty("postInfoSrc", QStringLiteral("other"));
    showPlain(QPoint(100, 100), QString());
    QTRY_VERIFY(tip.isNull());
}

// The check does not wait, so no tip may be created even for a moment.
void tst_ToolTipWidget::showsNothingWithoutTitleAndContent()
{
    showToolTip(QPoint(10, 10), QString(), QString(), QString(), QString(), 0, QString(), nullptr,
                QRect());
    QCOMPARE(KxPdfToolTipWidget::instance(), nullptr);
}

void tst_ToolTipWidget::refusesARectWithoutAnAnchor()
{
    // Must precede the call that warns. Qt Test also fails the test if the announced message never
    // arrives.
    QTest::ignoreMessage(
        QtWarningMsg, "KxPdfToolTipWidget::setTipRect: Cannot pass null m_widget if rect is set");
    KxPdfToolTipWidget* tip =
        showPlain(QPoint(100, 100), QStringLiteral("T"), nullptr, QRect(0, 0, 10, 10));
    QVERIFY(tip);
    // Only the anchor data is refused; the tip itself is still created.
    QCOMPARE(tip->anchor(), nullptr);
    QVERIFY(tip->anchorRect().isNull());
}

// In the arrangement column a comma means side by side and a slash means stacked, in visual order.
void tst_ToolTipWidget::arrangesThePicture_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("arrangement");
    // Position 3 would stack the picture above the text, but without a loadable file the tip falls
    // back to the side by side form holding only the text.
    QTest::addRow("missing file: text only") << "absent" << 3 << "text";
    QTest::addRow("no picture: text only") << "" << 1 << "text";
    QTest::addRow("left") << "sample" << 1 << "picture,text";
    QTest::addRow("any other position is left") << "sample" << 9 << "picture,text";
    QTest::addRow("right") << "sample" << 2 << "text,picture";
    QTest::addRow("above") << "sample" << 3 << "picture/text";
    QTest::addRow("below") << "sample" << 4 << "text/picture";
}

void tst_ToolTipWidget::arrangesThePicture()
{
    QFETCH(QString, picture);
    QFETCH(int, position);
    QFETCH(QString, arrangement);
    showToolTip(QPoint(100, 100), QStringLiteral("T"), QStringLiteral("C"), QString(), picture,
                position, QString(), nullptr, QRect());
    KxPdfToolTipWidget* tip = KxPdfToolTipWidget::instance();
    QVERIFY(tip);
    const KxPdfToolTipUi& ui = *tip->form();

    // Reads the content rows back as "a,b" (side by side) or "a/b" (stacked).
    auto name = [&ui](QLayoutItem* item) -> QString {
        if (item->widget() == ui.contentLabel || item->widget() == ui.contentLabel2)
            return QStringLiteral("text");
        if (item->layout() == ui.verticalLayout_pic || item->layout() == ui.horizontalLayout_pic)
            return QStringLiteral("picture");
        // Items that are neither text nor picture give an empty name, which the row loop below
        // skips.
        return QString();
    };
    QStringList row;
    for (int i = 0; i < ui.horizontalLayout_content->count(); ++i)
        if (!name(ui.horizontalLayout_content->itemAt(i)).isEmpty())
            row << name(ui.horizontalLayout_content->itemAt(i));
    QStringList column;
    // indexOf() gives -1 for a layout that is not inserted, so the stacked column counts only when
    // it really sits at index 2 of the main layout.
    if (ui.verticalLayout->indexOf(ui.verticalLayout_content) == 2)
        for (int i = 0; i < ui.verticalLayout_content->count(); ++i)
            column << name(ui.verticalLayout_content->itemAt(i));
    // The column wins when it has entries; otherwise the row describes the arrangement.
    const QString actual =
        !column.isEmpty() ? column.join(QLatin1Char('/')) : row.join(QLatin1Char(','));
    QCOMPARE(actual, arrangement);

    const bool stacked = arrangement.contains(QLatin1Char('/'));
    const bool withPicture = arrangement.contains(QLatin1String("picture"));
    // The form has two sets of widgets: contentLabel and picWidget for side by side, contentLabel2
    // and picWidget2 for stacked. isHidden() is used because the tip is still waiting for its
    // delay, and isVisible() would be false for every child of a window that is not shown.
    QCOMPARE(!ui.contentLabel->isHidden(), !stacked);
    QCOMPARE(!ui.contentLabel2->isHidden(), stacked);
    QCOMPARE(!ui.picWidget->isHidden(), withPicture && !stacked);
    QCOMPARE(!ui.picWidget2->isHidden(), withPicture && stacked);
    if (withPicture)
        QCOMPARE((stacked ? ui.picWidget2 : ui.picWidget)->minimumSize(), QSize(24, 16));
    QVERIFY(ui.line->isHidden());
    // The requested number is kept as given: 9 is laid out like 1 but still reads back as 9.
    QCOMPARE(tip->picturePosition(), position);
}

void tst_ToolTipWidget::turnsHashesIntoLineBreaks_data()
{
    QTest::addColumn<QString>("application");
    QTest::addColumn<QString>("shown");
    QTest::addRow("other application") << "folio"
                                       << "one\r\ntwo";
    QTest::addRow("pdf keeps hashes") << "pdf"
                                      << "one#two";
}

void tst_ToolTipWidget::turnsHashesIntoLineBreaks()
{
    QFETCH(QString, application);
    QFETCH(QString, shown);
    const QString saved = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(application);
    showToolTip(QPoint(100, 100), QStringLiteral("T"), QStringLiteral("one#two"), QString(),
                QString(), 0, QString(), nullptr, QRect());
    // Restored before the first check, since a failing check would return and leave the wrong name
    // for later tests. It also means the name has to be evaluated inside showToolTip().
    QCoreApplication::setApplicationName(saved);
    KxPdfToolTipWidget* tip = KxPdfToolTipWidget::instance();
    QVERIFY(tip);
    QCOMPARE(tip->form()->contentLabel->text(), shown);
    // Both labels receive the converted text, whichever of them the layout shows, while content()
    // keeps the original string.
    QCOMPARE(tip->form()->contentLabel2->text(), shown);
    QCOMPARE(tip->content(), QStringLiteral("one#two"));
}

void tst_ToolTipWidget::hidesOnUserInput_data()
{
    QTest::addColumn<int>("type");
    QTest::addRow("release anywhere") << int(QEvent::MouseButtonRelease);
    QTest::addRow("wheel") << int(QEvent::Wheel);
    QTest::addRow("leave") << int(QEvent::Leave);
    QTest::addRow("deactivation") << int(QEvent::WindowDeactivate);
}

// Sends each event to an unrelated widget that is never shown. The tip can only react if it
// watches the whole application's events and not just its own.
void tst_ToolTipWidget::hidesOnUserInput()
{
    QFETCH(int, type);
    QWidget elsewhere;
    QPointer<KxPdfToolTipWidget> tip = showPlain(QPoint(100, 100));
    QTRY_VERIFY(tip && tip->isVisible());
    if (type == QEvent::MouseButtonRelease) {
        QMouseEvent e(QEvent::MouseButtonRelease, QPointF(1, 1), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
        QApplication::sendEvent(&elsewhere, &e);
    } else if (type == QEvent::Wheel) {
        QWheelEvent e(QPointF(1, 1), QPointF(1, 1), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&elsewhere, &e);
    } else {
        // The leave and deactivation rows need only the type, so a plain QEvent will do.
        QEvent e{QEvent::Type(type)};
        QApplication::sendEvent(&elsewhere, &e);
    }
    // The tip must be out of sight as soon as the event has been delivered; its deletion may
    // follow later, which the next line waits for.
    QVERIFY(!tip || !tip->isVisible());
    QTRY_VERIFY(tip.isNull());
}

// The rect is in the anchor's own coordinates. (20, 20) lies inside its 50 x 50 and keeps the tip;
// (120, 20) is outside it but still within the 200 x 100 widget, so it is the rect and not the
// widget's edge that decides.
void tst_ToolTipWidget::hidesWhenTheMouseLeavesTheAnchorRect()
{
    QWidget anchor;
    anchor.resize(200, 100);
    anchor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&anchor));
    QPointer<KxPdfToolTipWidget> tip = showPlain(anchor.mapToGlobal(QPoint(10, 10)),
                                                 QStringLiteral("T"), &anchor, QRect(0, 0, 50, 50));
    QVERIFY(tip);
    QCOMPARE(tip->anchor(), &anchor);
    QTRY_VERIFY(tip->isVisible());
    auto move = [&anchor](const QPoint& local) {
        QMouseEvent e(QEvent::MouseMove, local, anchor.mapToGlobal(local), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&anchor, &e);
    };
    move(QPoint(20, 20));
    QVERIFY(tip && tip->isVisible());
    move(QPoint(120, 20));
    QTRY_VERIFY(tip.isNull());
}

void tst_ToolTipWidget::showsAndOpensTheHelpLink()
{
    QList<QUrl> opened;
    KApplication::setUrlOpener([&opened](const QUrl& url) {
        opened << url;
        return true;
    });
    showToolTip(QPoint(100, 100), QStringLiteral("T"), QStringLiteral("C"),
                QStringLiteral("Learn more"), QString(), 0, QStringLiteral("https://help.test/x"),
                nullptr, QRect());
    KxPdfToolTipWidget* tip = KxPdfToolTipWidget::instance();
    QVERIFY(tip);
    QCOMPARE(KApplication::linkUrl(), QStringLiteral("https://help.test/x"));
    const KxPdfToolTipUi& ui = *tip->form();
    QCOMPARE(ui.line->objectName(), QStringLiteral("tipLine_solid"));
    QVERIFY(!ui.line->isHidden());
    // The separator comes directly after the content, which takes index 2 when stacked.
    QCOMPARE(ui.verticalLayout->indexOf(ui.line), 3);
    QVERIFY(!ui.linkPicWidget->isHidden());
    QVERIFY(!tip->linkLabel()->isHidden());
    QCOMPARE(ui.horizontalLayout_link->indexOf(tip->linkLabel()), 1);
    QTRY_VERIFY(tip->isVisible());

    // The press alone must open the link; no release is sent. The checks after it read only the
    // local list and the application's link URL, not the tip, which may be going away by then.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(tip->linkLabel(), &press);
    QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://help.test/x"))});
    // Opening the link also clears the stored URL, so it cannot be opened a second time from
    // there.
    QCOMPARE(KApplication::linkUrl(), QString());
}

// The link text is empty here, so F1 has to work from the URL alone, without a link label to
// click.
void tst_ToolTipWidget::f1OpensTheHelpLink()
{
    QList<QUrl> opened;
    KApplication::setUrlOpener([&opened](const QUrl& url) {
        opened << url;
        return true;
    });
    showToolTip(QPoint(100, 100), QStringLiteral("T"), QStringLiteral("C"), QString(), QString(), 0,
                QStringLiteral("https://help.test/f1"), nullptr, QRect());
    KxPdfToolTipWidget* tip = KxPdfToolTipWidget::instance();
    QTRY_VERIFY(tip->isVisible());
    QTest::keyClick(tip, Qt::Key_F1);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(KApplication::linkUrl(), QString());
}

// The last argument caps the content width at 80 pixels. The expected size is measured with the
// label's own font, because the wrapping depends on it, and with a practically unlimited height so
// that only the width constrains the text.
void tst_ToolTipWidget::limitsTheContentWidth()
{
    const QString text = QStringLiteral("a rather long line of words that must wrap somewhere");
    showToolTip(QPoint(100, 100), QStringLiteral("T"), text, QString(), QString(), 0, QString(),
                nullptr, QRect(), false, Qt::black, Qt::darkGray, 80);
    KxPdfToolTipWidget* tip = KxPdfToolTipWidget::instance();
    QVERIFY(tip);
    QLabel* label = tip->form()->contentLabel;
    QVERIFY(label->wordWrap());
    const QSize measured =
        QFontMetrics(label->font())
            .boundingRect(QRect(0, 0, 80, QWIDGETSIZE_MAX), Qt::TextWordWrap, text)
            .size();
    QCOMPARE(label->minimumSize(), measured);
    // Equal minimum and maximum sizes pin the label, so the layout can neither stretch it nor
    // squeeze the wrapped lines.
    QCOMPARE(label->maximumSize(), measured);
    QCOMPARE(tip->form()->contentLabel2->maximumSize(), measured);
    // Wrapped onto several lines.
    QVERIFY(measured.height() > 2 * QFontMetrics(label->font()).height());
}

FOLIO_TEST_MAIN(tst_ToolTipWidget)
#include "tst_tooltipwidget.moc"
