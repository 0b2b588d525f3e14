// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kapplication.h"

#include "kdrawhelper.h"
#include "ktoolbutton.h"
#include "kvelkstyle.h"

#include "foliotest.h"
#include "kcoreapplication.h"

#include <QStyleHintReturnVariant>

namespace {
// Counts the theme-change events that reach it.
class ThemeProbe : public QWidget
{
public:
    int m_changes = 0;

protected:
    bool event(QEvent* e) override
    {
        // The event is consumed here, while ObjectProbe below counts it and then passes it on to
        // its base class.
        if (e->type() == KApplication::ThemeChangeEvent) {
            ++m_changes;
            return true;
        }
        return QWidget::event(e);
    }
};

// A receiver that is no widget; it cannot go into the theme-change widget list and is reached
// through the skin's icon colour groups instead.
class ObjectProbe : public QObject
{
public:
    int m_changes = 0;
    bool event(QEvent* e) override
    {
        if (e->type() == KApplication::ThemeChangeEvent)
            ++m_changes;
        return QObject::event(e);
    }
};
} // namespace

// Tests the application-wide services, the scaling helpers of the style and the tool button. Most
// of the state involved is static and outlives a single test, which is why cleanup() matters.
class tst_KApplication : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void themeChangeReachesRegisteredWidgetsOnce();
    void deletedWidgetsAreDropped();
    void iconColorGroupObjectsHearThemeChanges();
    void fundamentalStyleHintIsCleared();
    void linkUrlOpensThroughTheOpener();
    void currentMainWindowPrefersTheHostWindow();
    void localeIntegers_data();
    void localeIntegers();
    void scaleFactorHelpers_data();
    void scaleFactorHelpers();
    void velkStyleAnswersItsCustomHints();
    void toolButtonKnowsWhetherItWasPressed();
};

// QtTest runs this after each test, failed ones included. Without it a forced scale factor, an
// opener or a loaded theme would carry over into the next test.
void tst_KApplication::cleanup()
{
    // 0 ends the override, so the factor comes from the screen again.
    KVelkStyle::setScaleFactorForTesting(0);
    KApplication::setUrlOpener({});
    KApplication::setLinkUrl(QString());
    KDrawHelper::clearTheme();
}

void tst_KApplication::themeChangeReachesRegisteredWidgetsOnce()
{
    // The number is part of the contract: code that compares against the plain value would miss
    // the event if it moved. It lies in the range Qt leaves to user events.
    QCOMPARE(int(KApplication::ThemeChangeEvent), 32778);
    ThemeProbe a, b, unregistered;
    KApplication::addThemeChangeWidget(&a);
    KApplication::addThemeChangeWidget(&a); // once only
    KApplication::addThemeChangeWidget(&b);
    QSignalSpy changed(KApplication::skin(), &KAppSkin::themeChanged);
    QTemporaryFile theme;
    QVERIFY(theme.open());
    theme.write(R"({"KMainwindow": {"mainborder": "#000000"}})");
    // Closing writes out the buffered text so that loadTheme can read it by name; the file itself
    // stays until the QTemporaryFile is destroyed.
    theme.close();
    QVERIFY(KApplication::loadTheme(theme.fileName()));
    QCOMPARE(a.m_changes, 1);
    QCOMPARE(b.m_changes, 1);
    QCOMPARE(unregistered.m_changes, 0);
    QCOMPARE(changed.count(), 1);
    // After this only a may go on counting: it reaches 2 while b stays at 1.
    KApplication::removeThemeChangeWidget(&b);
    KApplication::notifyThemeChanged();
    QCOMPARE(a.m_changes, 2);
    QCOMPARE(b.m_changes, 1);
    // A theme that fails to load must not send the event, so a stays at 2.
    QVERIFY(!KApplication::loadTheme(QStringLiteral("/nonexistent.json")));
    QCOMPARE(a.m_changes, 2);
    // a is still registered and about to go out of scope; b was taken out above.
    KApplication::removeThemeChangeWidget(&a);
}

void tst_KApplication::deletedWidgetsAreDropped()
{
    auto* gone = new ThemeProbe;
    KApplication::addThemeChangeWidget(gone);
    delete gone;
    KApplication::notifyThemeChanged(); // must not touch it
    // Getting this far is the actual check, since a notification to the deleted widget would have
    // accessed freed memory.
    QVERIFY(true);
}

void tst_KApplication::iconColorGroupObjectsHearThemeChanges()
{
    KAppSkin* skin = KApplication::skin();
    QVERIFY(skin);
    ObjectProbe tree;
    // The group name is kept with the object and can be read back. Registering also makes the
    // object hear theme changes, as the count below shows.
    skin->regIconColorGroupObject(&tree, QStringLiteral("KxPdfTreeWidget"));
    QCOMPARE(skin->iconColorGroup(&tree), QStringLiteral("KxPdfTreeWidget"));
    KApplication::notifyThemeChanged();
    QCOMPARE(tree.m_changes, 1);
}

void tst_KApplication::fundamentalStyleHintIsCleared()
{
    QWidget w;
    w.setProperty("fundamentalStyle", 1);
    KApplication::skin()->clearFundamentalStyleHint(&w);
    // The property must be removed, not set to 0 or false: a property with any such value would
    // still be valid.
    QVERIFY(!w.property("fundamentalStyle").isValid());
    // Null is accepted and does nothing.
    KApplication::skin()->clearFundamentalStyleHint(nullptr);
}

void tst_KApplication::linkUrlOpensThroughTheOpener()
{
    QList<QUrl> opened;
    // Records the URL, so no browser starts. It captures a local by reference and must not be
    // called after this test; cleanup() takes it out.
    KApplication::setUrlOpener([&opened](const QUrl& u) {
        opened.append(u);
        return true;
    });
    QVERIFY(!KApplication::openUrl()); // no link
    KApplication::setLinkUrl(QStringLiteral("https://example.org/help"));
    QCOMPARE(KApplication::linkUrl(), QStringLiteral("https://example.org/help"));
    QVERIFY(KApplication::openUrl());
    QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/help"))});
}

void tst_KApplication::currentMainWindowPrefersTheHostWindow()
{
    QWidget window;
    KCoreApplication::instance()->setMainWindow(&window);
    QCOMPARE(KApplication::currentMainWindow(), &window);
    // The window is a local, so it is unregistered before it dies. With no host window the answer
    // falls back to Qt's active window, which may be null.
    KCoreApplication::instance()->setMainWindow(nullptr);
    QCOMPARE(KApplication::currentMainWindow(), QApplication::activeWindow());
}

void tst_KApplication::localeIntegers_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("expected");
    QTest::addRow("tool-tip expiry") << "TOOLTIP_EXPIRE_TIME" << 10000;
    // The default of -3 is unlike the known entry's value, so the row shows that an unknown name
    // returns the caller's default.
    QTest::addRow("unknown gives the default") << "NO_SUCH_VALUE" << -3;
}

void tst_KApplication::localeIntegers()
{
    QFETCH(QString, name);
    QFETCH(int, expected);
    QCOMPARE(KApplication::localeInt(name, -3), expected);
}

// Each row gives both ways of turning a scaled value into an integer. 1.25 times 2 is 2.5, which
// rounds to 3 and truncates to 2; 1.5 times 3 is 4.5, giving 5 and 4.
void tst_KApplication::scaleFactorHelpers_data()
{
    QTest::addColumn<double>("factor");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("rounded");
    QTest::addColumn<int>("truncated");
    QTest::addRow("1.0") << 1.0 << 4 << 4 << 4;
    QTest::addRow("1.25, 2") << 1.25 << 2 << 3 << 2;
    QTest::addRow("1.5, 12") << 1.5 << 12 << 18 << 18;
    QTest::addRow("1.5, 3") << 1.5 << 3 << 5 << 4;
    QTest::addRow("2.0, -3") << 2.0 << -3 << -6 << -6;
}

void tst_KApplication::scaleFactorHelpers()
{
    QFETCH(double, factor);
    QFETCH(int, value);
    QFETCH(int, rounded);
    QFETCH(int, truncated);
    KVelkStyle::setScaleFactorForTesting(factor);
    QCOMPARE(KVelkStyle::scaleFactor(), factor);
    QCOMPARE(KVelkStyle::dpiScaled(value), rounded);
    QCOMPARE(KVelkStyle::dpiScaledInt(value), truncated);
    // The qreal overload neither rounds nor truncates: 3 at 1.5 stays 4.5.
    QCOMPARE(KVelkStyle::dpiScaled(qreal(value)), qreal(value) * factor);
    // Sizes and margins truncate each component separately. With 3 at 1.5 the size 3 by 6 becomes
    // 4 by 9.
    QCOMPARE(KVelkStyle::dpiScaledSize(QSize(value, 2 * value)),
             QSize(truncated, KVelkStyle::dpiScaledInt(2 * value)));
    QCOMPARE(KVelkStyle::dpiScaledMargins(QMargins(value, 0, value, 0)),
             QMargins(truncated, 0, truncated, 0));
    KVelkStyle::setScaleFactorForTesting(0);
    QCOMPARE(KVelkStyle::scaleFactor(), 1.0); // the offscreen screen at 96 dpi
}

void tst_KApplication::velkStyleAnswersItsCustomHints()
{
    KVelkStyle style;
    // These hints are not members of QStyle's own enum, hence the cast.
    QCOMPARE(style.styleHint(QStyle::StyleHint(KVelkStyle::SH_ToolTipShowDelay)),
             KVelkStyle::toolTipShowDelay());
    QStyleHintReturnVariant size;
    // The returned 1 only says that the hint was answered; the size itself comes back through the
    // variant.
    QCOMPARE(style.styleHint(QStyle::StyleHint(KVelkStyle::SH_ToolTipExtraSize), nullptr, nullptr,
                             &size),
             1);
    QCOMPARE(size.variant.toSize(), KVelkStyle::toolTipExtraSize());
}

void tst_KApplication::toolButtonKnowsWhetherItWasPressed()
{
    QWidget window;
    auto* button = new KToolButton(&window);
    button->resize(40, 20);
    QObject command;
    command.setProperty("postInfoSrc", QStringLiteral("pdf_box_select_float"));
    button->setCommand(&command);
    QCOMPARE(button->command(), &command);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!button->isPressed());
    QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QVERIFY(button->isPressed());
    QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QVERIFY(!button->isPressed());
    // Only the left button counts as a press.
    QTest::mousePress(button, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    QVERIFY(!button->isPressed());
    // Releases the right button again, so that no press is left open when the window goes.
    QTest::mouseRelease(button, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
}

FOLIO_TEST_MAIN(tst_KApplication)
#include "tst_kapplication.moc"
