// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kfoliomainwindow.h"

#include "foliotest.h"
#include "kfoliocommands.h"
#include "kfolioemptyhint.h"
#include "kfolioicons.h"
#include "kfoliotoolrow.h"
#include "kmoduleloader.h"
#include "ksettings.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>

// How the window looks offscreen: an icon and a tool tip for every command, the tool row under
// the thumbnails (all commands while there is room, most used first), the empty-window hint.
class tst_FolioLook : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void everyCommandHasAnIcon_data();
    void everyCommandHasAnIcon();
    void everyActionInTheMenusHasAnIcon();
    void iconsAreDrawnAtTheSizeAsked_data();
    void iconsAreDrawnAtTheSizeAsked();
    void iconsFollowThePalette();
    void unknownIconNameGivesANullIcon();
    void toolTipsSayWhatACommandDoes_data();
    void toolTipsSayWhatACommandDoes();
    void toolRowShowsEveryCommandAtANormalWidth();
    void toolRowShowsTextWhenThereIsRoom();
    void toolRowKeepsEveryCommandWhenMoreAreAdded_data();
    void toolRowKeepsEveryCommandWhenMoreAreAdded();
    void toolRowStartsInMenuOrder();
    void toolRowPutsTheMostUsedFirst();
    void emptyHintShowsOnlyWithoutADocument();
    void emptyHintOpensAFile();

private:
    static QString sample() { return foliotest::dataFile(QStringLiteral("sample.pdf")); }
    static QStringList commandNames();
    QAction* action(const QString& spyName) const;
    void makeWindow();

    // init() builds it before each test function and each data row, and cleanup() destroys it, so
    // no action or widget pointer taken from it may be kept from one test to the next.
    std::unique_ptr<KFolioMainWindow> m_window;
};

// The names come in the order of KFolioCommands::all(), so an index into this list is also an
// index into that table. The tool tip data relies on this.
QStringList tst_FolioLook::commandNames()
{
    QStringList names;
    for (const KFolioCommand& row : KFolioCommands::all())
        names << QLatin1String(row.spyName);
    return names;
}

// Searches all descendants of the window and returns the first action with that qtspyName, or null
// when there is none.
QAction* tst_FolioLook::action(const QString& spyName) const
{
    for (QAction* a : m_window->findChildren<QAction*>())
        if (a->property("qtspyName").toString() == spyName)
            return a;
    return nullptr;
}

// Also called in the middle of toolRowPutsTheMostUsedFirst() to get a second window. It waits for
// the window to be exposed because the tests read visibility and geometry, which mean little
// before the first layout.
void tst_FolioLook::makeWindow()
{
    m_window = std::make_unique<KFolioMainWindow>();
    m_window->setInteractive(false);
    m_window->setRemembersRecentFiles(false);
    QVERIFY2(m_window->loadModule(QStringLiteral(FOLIO_FAKE_MODULE)),
             qPrintable(m_window->moduleLoader()->errorString()));
    m_window->resize(1100, 780);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void tst_FolioLook::init()
{
    // Use counts are kept in the settings and outlive the window. They have to go before
    // makeWindow(), or the new row would start with the order earned in an earlier test.
    KSettings().remove(QStringLiteral("folio/commandUses"));
    makeWindow();
}

void tst_FolioLook::cleanup()
{
    m_window.reset();
}

// A table command gives one row per place that offers it. Merge, which is in the tool row, gives
// FolioActionMerge, FolioThumbActionMerge and FolioFloatActionMerge; a command without inFloatTool
// gives the first two forms.
void tst_FolioLook::everyCommandHasAnIcon_data()
{
    QTest::addColumn<QString>("spyName");
    for (const char* name :
         {"FolioActionOpen", "FolioActionSave", "FolioActionSaveAs", "FolioActionClose",
          "FolioActionQuit", "FolioActionUndo", "FolioActionRedo", "FolioActionUsageLog",
          "FolioActionDiagnosticsLog", "FolioActionAbout"})
        QTest::addRow("%s", name) << QString::fromLatin1(name);
    for (const KFolioCommand& row : KFolioCommands::all()) {
        for (const char* place : {"FolioAction", "FolioThumbAction", "FolioFloatAction"}) {
            if (!row.inFloatTool && qstrcmp(place, "FolioFloatAction") == 0)
                continue;
            const QString name = QLatin1String(place) + QLatin1String(row.spyName);
            QTest::addRow("%s", qPrintable(name)) << name;
        }
    }
}

void tst_FolioLook::everyCommandHasAnIcon()
{
    QFETCH(QString, spyName);
    QAction* command = action(spyName);
    QVERIFY2(command, qPrintable(spyName));
    QVERIFY(!command->icon().isNull());
    // One icon per command, wherever it is offered.
    QCOMPARE(command->icon().name(), KFolioIcons::nameForAction(spyName));
}

// Whatever the window's menus offer, also commands added elsewhere, carries an icon; the Open
// Recent list's entries are file names and have none.
void tst_FolioLook::everyActionInTheMenusHasAnIcon()
{
    // The list is a work queue. It starts with the thumbnail menu and the menus of the menu bar,
    // and submenus are appended as they are met, so nested menus are walked too. A submenu's own
    // entry is checked like any other entry.
    QList<QMenu*> menus{m_window->thumbnailMenu()};
    for (QAction* top : m_window->menuBar()->actions())
        if (top->menu())
            menus << top->menu();
    int checked = 0;
    while (!menus.isEmpty()) {
        QMenu* menu = menus.takeFirst();
        if (menu == m_window->recentMenu())
            continue;
        for (QAction* entry : menu->actions()) {
            if (entry->isSeparator())
                continue;
            if (entry->menu())
                menus << entry->menu();
            QVERIFY2(!entry->icon().isNull(), qPrintable(entry->text()));
            ++checked;
        }
    }
    // Without a lower bound the test would pass on empty menus. Each table command counts twice,
    // for its FolioAction and its FolioThumbAction form, and ten more entries must come from
    // elsewhere: a table of 5 commands would need at least 20.
    QVERIFY(checked >= 2 * int(KFolioCommands::all().size()) + 10);
}

void tst_FolioLook::iconsAreDrawnAtTheSizeAsked_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("side");
    for (const QString& name : KFolioIcons::names())
        for (int side : {16, 24, 36, 48})
            QTest::addRow("%s %d", qPrintable(name), side) << name << side;
}

// Drawn from the SVG at each size: at 150 % a 24 px icon is 36 pixels, not 24 scaled up.
void tst_FolioLook::iconsAreDrawnAtTheSizeAsked()
{
    QFETCH(QString, name);
    QFETCH(int, side);
    const QIcon icon = KFolioIcons::icon(name);
    QVERIFY2(!icon.isNull(), qPrintable(name));
    // QIcon::pixmap() may return less than the size asked for when the icon has nothing larger, so
    // the size is compared before any pixel is counted.
    const QImage image = icon.pixmap(QSize(side, side)).toImage();
    QCOMPARE(image.size(), QSize(side, side));
    int inked = 0;
    // Counts the pixels that are more than half opaque. For side 24 the count must lie between 13
    // and 431, since 24 / 2 is 12 and 24 * 24 * 3 / 4 is 432 and both bounds are exclusive.
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            inked += qAlpha(image.pixel(x, y)) > 128;
    // Lines, not a blot and not nothing.
    QVERIFY2(inked > side / 2 && inked < side * side * 3 / 4, qPrintable(QString::number(inked)));
}

// The lines take the palette's text colour: dark on a light palette, light on a dark one.
void tst_FolioLook::iconsFollowThePalette()
{
    const QPalette before = QApplication::palette();
    // Mean lightness, 0 to 255, of the fully opaque pixels; blended edge pixels are left out so
    // they do not shift the mean. It is -1 when no pixel is opaque. The icon is asked for anew in
    // each call, so each result belongs to the palette set just before.
    const auto lightness = [] {
        const QImage image =
            KFolioIcons::icon(QStringLiteral("application-exit")).pixmap(48, 48).toImage();
        qint64 sum = 0, count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) == 255) {
                    sum += QColor(image.pixel(x, y)).lightness();
                    ++count;
                }
        return count ? sum / count : -1;
    };
    QPalette light = before;
    light.setColor(QPalette::WindowText, Qt::black);
    light.setColor(QPalette::Base, Qt::white);
    QApplication::setPalette(light);
    const qint64 onLight = lightness();
    QPalette dark = before;
    dark.setColor(QPalette::WindowText, Qt::white); // the page fill's colour in the SVGs
    dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
    QApplication::setPalette(dark);
    const qint64 onDark = lightness();
    // The palette belongs to the whole application. It is put back before the check because a
    // failing QVERIFY2 returns at once and would leave the dark palette to the tests that follow.
    QApplication::setPalette(before);
    // The first condition rules out an icon without opaque pixels: with onLight at -1, an onDark
    // of 80 would pass the second condition alone.
    QVERIFY2(onLight >= 0 && onDark > onLight + 60,
             qPrintable(QStringLiteral("%1 %2").arg(onLight).arg(onDark)));
}

void tst_FolioLook::unknownIconNameGivesANullIcon()
{
    // everyCommandHasAnIcon() depends on this. If an unknown name gave some fallback icon, its
    // null check could not catch a misspelt name.
    QVERIFY(KFolioIcons::icon(QStringLiteral("no-such-icon")).isNull());
    QVERIFY(KFolioIcons::nameForAction(QStringLiteral("FolioActionNoSuchCommand")).isEmpty());
    // The names the window's other commands may use are there already.
    for (const char* name :
         {"pages-move-up", "pages-move-down", "pages-cut", "pages-paste", "rotate-clockwise",
          "rotate-counterclockwise", "pages-extract", "pages-duplicate", "window-new", "zoom-in",
          "zoom-out", "zoom-fit-width", "zoom-fit-page", "zoom-original"})
        QVERIFY2(!KFolioIcons::icon(QLatin1String(name)).isNull(), name);
    // Their names in the window.
    for (const auto& [action, icon] : std::initializer_list<std::pair<const char*, const char*>>{
             {"FolioActionRotateClockwise", "rotate-clockwise"},
             {"FolioThumbActionRotateCounterClockwise", "rotate-counterclockwise"},
             {"FolioActionCutPages", "pages-cut"},
             {"FolioActionPastePages", "pages-paste"},
             {"FolioActionMoveUp", "pages-move-up"},
             {"FolioActionNewWindow", "window-new"},
             {"FolioActionActualSize", "zoom-original"}})
        QCOMPARE(KFolioIcons::nameForAction(QLatin1String(action)), QLatin1String(icon));
}

void tst_FolioLook::toolTipsSayWhatACommandDoes_data()
{
    QTest::addColumn<QString>("spyName");
    for (const char* name : {"FolioActionOpen", "FolioActionSave", "FolioActionSaveAs",
                             "FolioActionUndo", "FolioActionRedo"})
        QTest::addRow("%s", name) << QString::fromLatin1(name);
    for (const QString& name : commandNames()) {
        QTest::addRow("FolioAction%s", qPrintable(name)) << QStringLiteral("FolioAction") + name;
        // The position of the name in commandNames() picks the row of the table, whose command id
        // find() turns back into a row. The result is dereferenced, so find() must know each
        // command listed in all().
        if (KFolioCommands::find(KFolioCommands::all()[commandNames().indexOf(name)].command)
                ->inFloatTool)
            QTest::addRow("FolioFloatAction%s", qPrintable(name))
                << QStringLiteral("FolioFloatAction") + name;
    }
}

void tst_FolioLook::toolTipsSayWhatACommandDoes()
{
    QFETCH(QString, spyName);
    QAction* command = action(spyName);
    QVERIFY2(command, qPrintable(spyName));
    const QString tip = command->toolTip();
    // Reduces the menu text to its bare words: "&Open..." becomes "Open", and the tip must then
    // have at least 13 characters. text() returns a copy, so the action keeps its mnemonic and
    // dots.
    const QString label = command->text().remove(QLatin1Char('&')).remove(QStringLiteral("..."));
    QVERIFY2(tip.compare(label, Qt::CaseInsensitive) != 0 && tip.size() > label.size() + 8,
             qPrintable(tip));
    // The tip is the description followed by the shortcut in brackets, if the command has one. The
    // status tip further down is the description alone.
    QVERIFY2(tip.startsWith(KFolioIcons::descriptionForAction(spyName)), qPrintable(tip));
    const QString keys = command->shortcut().toString(QKeySequence::NativeText);
    if (!keys.isEmpty())
        QVERIFY2(tip.endsWith(QStringLiteral("(%1)").arg(keys)), qPrintable(tip));
    QCOMPARE(command->statusTip(), KFolioIcons::descriptionForAction(spyName));
}

// The row under the thumbnails of a window at its first size: every command has its button,
// none is behind the row's extension button.
void tst_FolioLook::toolRowShowsEveryCommandAtANormalWidth()
{
    QVERIFY(m_window->openFile(sample()));
    KFolioToolRow* row = m_window->toolRow();
    QVERIFY(row->isVisible());
    QVERIFY(row->actions().size() >= 4);
    // Opening the file can change the layout, which settles in the event loop, so the width is
    // polled. The checks after it assume that at least the icons fit.
    QTRY_VERIFY(row->width() >= row->widthWithIconsOnly());
    for (QAction* command : row->actions()) {
        QWidget* button = row->widgetForAction(command);
        QVERIFY2(button && button->isVisible(), qPrintable(command->text()));
        // A button's geometry is in the row's coordinates, hence rect() and not geometry() of the
        // row. A button that is visible but partly cut off fails here.
        QVERIFY(row->rect().contains(button->geometry()));
    }
    // QToolBar gives its extension button this internal object name and shows it when some actions
    // do not fit.
    for (QToolButton* button : row->findChildren<QToolButton*>())
        if (button->objectName() == QLatin1String("qt_toolbar_ext_button"))
            QVERIFY(!button->isVisible());
}

// With room for them the buttons carry their labels; narrow again, icons only, all still shown.
void tst_FolioLook::toolRowShowsTextWhenThereIsRoom()
{
    QVERIFY(m_window->openFile(sample()));
    KFolioToolRow* row = m_window->toolRow();
    auto* splitter = m_window->findChild<QSplitter*>();
    QVERIFY(splitter);
    QVERIFY(row->widthWithText() > row->widthWithIconsOnly());
    // The window gets 600 pixels more than the labels need and the two panes ask for 540 more, so
    // the first pane can have its full width with 40 to spare. The window has to grow first, since
    // the splitter can only share out what it has.
    m_window->resize(row->widthWithText() + 600, 780);
    splitter->setSizes({row->widthWithText() + 40, 500});
    QTRY_COMPARE(row->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    splitter->setSizes({row->widthWithIconsOnly() + 10, 1000});
    QTRY_COMPARE(row->toolButtonStyle(), Qt::ToolButtonIconOnly);
    // Going back to icons only must not shrink them as well: there are 10 pixels more than the
    // icons need at their normal size.
    QCOMPARE(row->iconSize().width(), int(KFolioToolRow::IconSide));
    for (QAction* command : row->actions())
        QTRY_VERIFY(row->widgetForAction(command)->isVisible());
}

// With the four commands the row has of its own, these give rows of 8 and 12 buttons.
void tst_FolioLook::toolRowKeepsEveryCommandWhenMoreAreAdded_data()
{
    QTest::addColumn<int>("added");
    QTest::addRow("4 more") << 4;
    QTest::addRow("8 more") << 8;
}

// The arranging commands join the row: at the window's first size it still shows all of them,
// with smaller icons where it must.
void tst_FolioLook::toolRowKeepsEveryCommandWhenMoreAreAdded()
{
    QFETCH(int, added);
    QVERIFY(m_window->openFile(sample()));
    KFolioToolRow* row = m_window->toolRow();
    // Short names such as Cut must be known to nameForAction() as well as the longer CutPages used
    // by the window's actions; a name it does not know would give a null icon below.
    const QStringList more{"MoveUp",  "MoveDown",  "Cut",        "Paste",
                           "Extract", "Duplicate", "RotateLeft", "RotateRight"};
    for (const QString& name : more.mid(0, added)) {
        QAction* extra = row->addAction(name);
        extra->setProperty("qtspyName", QStringLiteral("FolioFloatAction") + name);
        extra->setIcon(KFolioIcons::icon(
            KFolioIcons::nameForAction(QStringLiteral("FolioFloatAction") + name)));
        QVERIFY(!extra->icon().isNull());
    }
    QCOMPARE(row->actions().size(), 4 + added);
    for (QAction* command : row->actions())
        QTRY_VERIFY2(row->widgetForAction(command)->isVisible(), qPrintable(command->text()));
    for (QToolButton* button : row->findChildren<QToolButton*>())
        if (button->objectName() == QLatin1String("qt_toolbar_ext_button"))
            QVERIFY(!button->isVisible());
}

// Relies on init() having cleared the counts: with all of them at zero each command ties with the
// others.
void tst_FolioLook::toolRowStartsInMenuOrder()
{
    QStringList inMenuOrder;
    for (const KFolioCommand& row : KFolioCommands::all())
        if (row.inFloatTool)
            inMenuOrder << QLatin1String(row.spyName);
    QCOMPARE(m_window->toolRow()->order(), inMenuOrder);
}

// Uses from any place count; the order changes when a document is opened (not under the
// pointer) and is kept for the next window. Ties keep the menu order.
void tst_FolioLook::toolRowPutsTheMostUsedFirst()
{
    // The first open comes before any use is counted, so it cannot apply the new order. Afterwards
    // Reverse has 3 uses, Merge 2 (one from the row, one from the menu), Insert 1 and Delete 0,
    // which gives the expected order.
    QVERIFY(m_window->openFile(sample()));
    for (int i = 0; i < 3; ++i)
        action(QStringLiteral("FolioFloatActionReverse"))->trigger();
    action(QStringLiteral("FolioFloatActionMerge"))->trigger();
    action(QStringLiteral("FolioActionMerge"))->trigger(); // the Page menu's
    action(QStringLiteral("FolioThumbActionInsert"))->trigger();
    QCOMPARE(KFolioToolRow::useCount(QStringLiteral("Reverse")), 3);
    QCOMPARE(KFolioToolRow::useCount(QStringLiteral("Merge")), 2);
    const QStringList expected{QStringLiteral("Reverse"), QStringLiteral("Merge"),
                               QStringLiteral("Insert"), QStringLiteral("Delete")};
    // The uses are counted by now but the row still stands as it was; opening the same file once
    // more is enough to reorder it.
    QVERIFY(m_window->toolRow()->order() != expected);

    QVERIFY(m_window->openFile(sample()));
    QCOMPARE(m_window->toolRow()->order(), expected);
    // Its buttons keep their names and leave the focus with the thumbnails.
    for (QAction* command : m_window->toolRow()->actions()) {
        QWidget* button = m_window->toolRow()->widgetForAction(command);
        QCOMPARE(button->property("qtspyName").toString(),
                 QStringLiteral("FolioFloatButton") +
                     KFolioToolRow::commandName(command->property("qtspyName").toString()));
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    }
    // The old window goes first. makeWindow() alone would build the new one before the assignment
    // destroys the old, and the order has to come from what the closed window left in the
    // settings.
    m_window.reset();
    makeWindow();
    QCOMPARE(m_window->toolRow()->order(), expected);
}

// The same hint object is followed through a fresh window, an open document, a closed one and a
// failed open, so it must be shown and hidden rather than deleted and made again.
void tst_FolioLook::emptyHintShowsOnlyWithoutADocument()
{
    KFolioEmptyHint* hint = m_window->emptyHint();
    QVERIFY(hint);
    QVERIFY(hint->isVisible());
    QVERIFY2(hint->text().contains(QStringLiteral("Ctrl+O")), qPrintable(hint->text()));
    QVERIFY(hint->text().contains(QStringLiteral("drop")));
    // It covers the page area.
    QCOMPARE(hint->geometry(), reinterpret_cast<QWidget*>(m_window->pageView())->geometry());

    QVERIFY(m_window->openFile(sample()));
    QVERIFY(!hint->isVisible());
    m_window->closeDocument();
    QVERIFY(hint->isVisible());
    // A file that cannot be opened leaves it as it was.
    QVERIFY(!m_window->openFile(QStringLiteral("no-such-file.pdf")));
    QVERIFY(hint->isVisible());
}

void tst_FolioLook::emptyHintOpensAFile()
{
    QAction* open = action(QStringLiteral("FolioActionOpen"));
    QVERIFY(open);
    // The spy has to exist before the click. Exactly one signal means the button goes through the
    // Open action instead of opening files by itself, and that it is not connected twice.
    QSignalSpy triggered(open, &QAction::triggered);
    QPushButton* button = m_window->emptyHint()->openButton();
    QCOMPARE(button->property("qtspyName").toString(), QStringLiteral("FolioEmptyHintOpen"));
    QVERIFY(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(triggered.count(), 1);
}

FOLIO_TEST_MAIN(tst_FolioLook)
#include "tst_foliolook.moc"
