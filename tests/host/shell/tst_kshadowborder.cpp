// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kshadowborder.h"

#include "foliotest.h"

#include <QDialog>

// Checks that a KShadowBorder surrounds its host by the shadow width on each side and keeps up as
// the host moves, resizes, shows and hides. Most cases pass one QDialog as both host and parent,
// which gives a border that is a window of its own; the embedded case passes a separate parent and
// true, which gives a plain child widget. What gets drawn is checked through initStyleOption() and
// through rendered pixels. The tests do not delete a border themselves, since it goes with its
// parent.
class tst_KShadowBorder : public QObject
{
    Q_OBJECT
private slots:
    void followsTheHostWindow_data();
    void followsTheHostWindow();
    void showsAndHidesWithTheHost();
    void fillsTheStyleOption();
    void maximisedHostDrawsNoShadow();
    void embeddedBorderLiesUnderItsHost();
    void paintsAFadingSquareShadowAndAFrame();
    void isDeletedWithItsParent();
};

void tst_KShadowBorder::followsTheHostWindow_data()
{
    QTest::addColumn<int>("width");
    QTest::addRow("20") << 20;
    QTest::addRow("0") << 0;
    QTest::addRow("negative counts as 0") << -4;
}

void tst_KShadowBorder::followsTheHostWindow()
{
    QFETCH(int, width);
    // The margin to expect. Width 20 puts the border of the 300 by 120 host at 180, 130 with size
    // 340 by 160; width -4 counts as 0, so border and host geometry are equal.
    const int s = qMax(0, width);
    QDialog host;
    host.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    host.setGeometry(200, 150, 300, 120);
    auto* border = new KShadowBorder(&host, &host, false, width);
    QVERIFY(border->isWindow());
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // Retried because the window system may report the host's final geometry some time after it is
    // exposed.
    QTRY_COMPARE(border->geometry(), host.geometry().adjusted(-s, -s, s, s));

    host.move(260, 90);
    QTRY_COMPARE(border->geometry(), host.geometry().adjusted(-s, -s, s, s));
    host.resize(410, 230);
    QTRY_COMPARE(border->geometry(), host.geometry().adjusted(-s, -s, s, s));
    QCOMPARE(border->borderGeometry(), border->geometry());
}

void tst_KShadowBorder::showsAndHidesWithTheHost()
{
    QDialog host;
    host.resize(100, 80);
    auto* border = new KShadowBorder(&host, &host, false, 20);
    QVERIFY(!border->isVisible());
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QTRY_VERIFY(border->isVisible());
    host.hide();
    QTRY_VERIFY(!border->isVisible());
    // Showing a second time proves that hiding did not cut the border off from its host.
    host.show();
    QTRY_VERIFY(border->isVisible());
}

void tst_KShadowBorder::fillsTheStyleOption()
{
    QDialog host;
    host.resize(300, 120);
    KShadowBorder* border = new KShadowBorder(&host, &host, false, 20);
    border->setTitleHeight(32);
    border->setShadowOpacity(0.5);
    border->setActiveFrame(true);
    border->setPlainFrame(false);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    KStyleOptionShadowBorder option;
    border->initStyleOption(&option);
    QCOMPARE(option.type, int(KStyleOptionShadowBorder::Type));
    // In the border's own coordinates: 300 + 2 * 20 = 340 wide and 120 + 2 * 20 = 160 high, with
    // the host starting 20 in from the left and top.
    QCOMPARE(option.rect, QRect(0, 0, 340, 160));
    QCOMPARE(option.hostRect, QRect(20, 20, 300, 120));
    QCOMPARE(option.shadowWidth, 20);
    QCOMPARE(option.titleHeight, 32);
    QCOMPARE(option.opacity, 0.5);
    QVERIFY(option.drawShadow);
    QVERIFY(option.activeFrame);
    QVERIFY(!option.plainFrame);
    // Opacity above 1.0 is cut down to 1.0, so 3.0 reads back as 1.0.
    border->setShadowOpacity(3.0);
    QCOMPARE(border->shadowOpacity(), 1.0);
}

// The shadow width is still 20 here; it is the host's maximised state that must turn drawShadow
// off.
void tst_KShadowBorder::maximisedHostDrawsNoShadow()
{
    QDialog host;
    auto* border = new KShadowBorder(&host, &host, false, 20);
    host.showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QTRY_VERIFY(host.isMaximized());
    KStyleOptionShadowBorder option;
    border->initStyleOption(&option);
    QVERIFY(!option.drawShadow);
}

void tst_KShadowBorder::embeddedBorderLiesUnderItsHost()
{
    QWidget parent;
    parent.resize(400, 300);
    auto* host = new QWidget(&parent);
    host->setGeometry(50, 40, 100, 60);
    auto* border = new KShadowBorder(host, &parent, true, 8);
    QVERIFY(!border->isWindow());
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    // Eight pixels out on each side: 50 - 8 = 42, 40 - 8 = 32, 100 + 16 = 116, 60 + 16 = 76.
    QTRY_COMPARE(border->geometry(), QRect(42, 32, 116, 76));
    host->move(70, 10);
    QTRY_COMPARE(border->geometry(), QRect(62, 2, 116, 76));
    // Stacked directly under the host.
    const QObjectList kids = parent.children();
    // Qt keeps child widgets in stacking order, lowest first. The border was created after the
    // host and would lie above it unless it were moved down.
    QCOMPARE(kids.indexOf(border) + 1, kids.indexOf(host));
}

// The 100 by 60 host with a shadow of 20 gives a 140 by 100 image. On the middle row, columns 0 to
// 19 are shadow, column 20 is the frame line and column 60 lies inside the host.
void tst_KShadowBorder::paintsAFadingSquareShadowAndAFrame()
{
    QDialog host;
    host.resize(100, 60);
    auto* border = new KShadowBorder(&host, &host, false, 20);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QTRY_VERIFY(border->isVisible());
    QImage image(border->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground keeps Qt from filling the background, so pixels
    // the border does not paint stay transparent.
    border->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const int midY = image.height() / 2;
    const int outer = qAlpha(image.pixel(0, midY));
    const int inner = qAlpha(image.pixel(19, midY));
    QVERIFY2(outer < inner, qPrintable(QStringLiteral("%1 %2").arg(outer).arg(inner)));
    // Column 19 touches the host. The exact alpha ties down the default opacity and the fade,
    // which the comparison with column 0 alone would not.
    QCOMPARE(inner, 31);
    // The frame line in the default border colour, on the host's edge.
    QCOMPARE(QColor(image.pixel(20, midY)).rgb(), QColor(0xde, 0xde, 0xe0).rgb());
    // Inside the host nothing is painted.
    QCOMPARE(qAlpha(image.pixel(60, midY)), 0);
}

void tst_KShadowBorder::isDeletedWithItsParent()
{
    auto* host = new QDialog;
    // The QPointer turns null when the border is destroyed, so it can be tested after the host is
    // gone.
    QPointer<KShadowBorder> border = new KShadowBorder(host, host, false, 20);
    delete host;
    QVERIFY(!border);
}

FOLIO_TEST_MAIN(tst_KShadowBorder)
#include "tst_kshadowborder.moc"
