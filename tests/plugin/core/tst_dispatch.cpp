// SPDX-License-Identifier: AGPL-3.0-or-later
#include "core/kpageshandleagent.h"
#include "core/kpdfoperateraccessor.h"
#include "operations/blankpages/kdelemptypageshandle.h"
#include "operations/delete/kdelepageshandle.h"
#include "operations/insert/kinsertblankpageshandle.h"
#include "operations/merge/kmergepagepageshandle.h"
#include "operations/reverse/kreversepagepageshandle.h"

#include "foliotest.h"
#include "kappcontext.h"
#include "kpageactions.h"

#include <typeinfo>

// Checks the way from a command's context to its page handler: the action number is read from the
// context, an agent maps it to a handler, and the handler names the place the command came from.
// The tables cover values at and beyond both ends of the action range, absent keys and values of
// other types. One test runs the whole chain through KPdfOperaterAccessor without a host. The
// tests share no state; each builds its own contexts and agents.
class tst_Dispatch : public QObject
{
    Q_OBJECT
private slots:
    void readsTheAction_data();
    void readsTheAction();
    void mapsActionsToHandlers_data();
    void mapsActionsToHandlers();
    void agentsDoNotShareHandlers();
    void unknownActionsDoNothing();
    void handlersNameTheirEntrances_data();
    void handlersNameTheirEntrances();
};

void tst_Dispatch::readsTheAction_data()
{
    QTest::addColumn<QVariant>("value"); // invalid = key absent
    QTest::addColumn<int>("action");
    QTest::addRow("absent") << QVariant() << 0;
    QTest::addRow("int") << QVariant(2) << 2;
    // Text that holds a number counts as that number, while other text reads as 0, the same as an
    // absent key. A caller can't tell these two apart from action 0.
    QTest::addRow("numeric text") << QVariant(QStringLiteral("2")) << 2;
    QTest::addRow("text") << QVariant(QStringLiteral("delete")) << 0;
    // Negative values come through unchanged and are not clamped to 0. It is the handler lookup
    // that has to turn -1 away.
    QTest::addRow("negative") << QVariant(-1) << -1;
    QTest::addRow("double") << QVariant(4.0) << 4;
}

void tst_Dispatch::readsTheAction()
{
    QFETCH(QVariant, value);
    QFETCH(int, action);
    KAppContext context;
    // An invalid variant leaves the key out altogether, which is a different case from storing an
    // empty value under it.
    if (value.isValid())
        context.setValue(QStringLiteral("action"), value);
    QCOMPARE(KPdfOperaterAccessor::actionOf(context), action);
}

void tst_Dispatch::mapsActionsToHandlers_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("handler"); // empty = none
    // The type's name stands in for the type, as text fits a table column. Its spelling depends on
    // the compiler, so it may only be compared with another typeid name from the same build, never
    // with a literal.
    QTest::addRow("insert") << int(KActionInsertPages) << typeid(KInsertBlankPagesHandle).name();
    QTest::addRow("delete") << int(KActionDeletePages) << typeid(KDelePagesHandle).name();
    QTest::addRow("blank pages") << int(KActionDeleteBlankPages)
                                 << typeid(KDelemptyPagesHandle).name();
    QTest::addRow("reverse") << int(KActionReversePages) << typeid(KReversePagePagesHandle).name();
    QTest::addRow("merge") << int(KActionMergePages) << typeid(KMergePagePagesHandle).name();
    // An absent or unreadable action reads as 0, so 0 must stay without a handler or such a
    // context would start an operation.
    QTest::addRow("zero") << 0 << QString();
    QTest::addRow("six") << 6 << QString();
    QTest::addRow("minus one") << -1 << QString();
}

void tst_Dispatch::mapsActionsToHandlers()
{
    QFETCH(int, action);
    QFETCH(QString, handler);
    KPagesHandleAgent agent;
    // The test does not delete the handler and uses it only while the agent is alive.
    KPagesHandle* h = agent.getHandle(action);
    if (handler.isEmpty()) {
        QVERIFY(!h);
    } else {
        QVERIFY(h);
        // The pointer must be dereferenced: typeid(*h) gives the class of the actual object,
        // whereas typeid(h) would give the pointer type for every action. The check for null has
        // to come first, because typeid throws on a dereferenced null pointer.
        QCOMPARE(QString(typeid(*h).name()), handler);
    }
}

void tst_Dispatch::agentsDoNotShareHandlers()
{
    KPagesHandleAgent a;
    KPagesHandleAgent b;
    // This relies on the action values running from KActionInsertPages to KActionMergePages
    // without a gap. A number in between with no handler would compare null with null and fail the
    // test.
    for (int action = KActionInsertPages; action <= KActionMergePages; ++action)
        QVERIFY(a.getHandle(action) != b.getHandle(action));
}

void tst_Dispatch::unknownActionsDoNothing()
{
    // No host at all: every action must return quietly.
    KPdfOperaterAccessor accessor(nullptr);
    accessor.setAgent(new KPagesHandleAgent);
    for (int action : {-1, 0, 1, 2, 3, 4, 5, 6}) {
        KAppContext context;
        context.setValue(QStringLiteral("action"), action);
        // The result is true for numbers without a handler as well as for the five known actions,
        // so true does not mean that pages were changed.
        QVERIFY(accessor.execute(context));
    }
    // With no action key the context reads as action 0 and ends the same way.
    QVERIFY(accessor.execute(KAppContext()));
}

void tst_Dispatch::handlersNameTheirEntrances_data()
{
    QTest::addColumn<int>("action");
    // A variant column keeps an absent index apart from a stored number, including 0.
    QTest::addColumn<QVariant>("index"); // invalid = absent
    QTest::addColumn<QString>("name");
    const int insert = KActionInsertPages;
    QTest::addRow("insert, thumbnail menu")
        << insert << QVariant(KInsertFromThumbnailMenu) << "thumbnail_rightmenu";
    QTest::addRow("insert, float tool")
        << insert << QVariant(KInsertFromThumbnailFloatTool) << "tab_page_Thumbnail_floattool";
    QTest::addRow("insert, page tab thumbnails")
        << insert << QVariant(KInsertFromPageTabThumbnailMenu) << "tab_page_Thumbnail_rightmenu";
    QTest::addRow("insert, insert tab") << insert << QVariant(KInsertFromInsertTab) << "tab_insert";
    QTest::addRow("insert, dropped file")
        << insert << QVariant(KInsertFromDroppedFile) << "draginsertfile";
    QTest::addRow("insert, context menu")
        << insert << QVariant(KInsertFromContextMenu) << "rightmenu";
    QTest::addRow("insert, toolbar")
        << insert << QVariant(KInsertFromPageToolbar) << "toolbar_page";
    QTest::addRow("insert, thumbnails")
        << insert << QVariant(KInsertFromThumbnailList) << "thumbnail_list";
    // Insert falls back to tab_page for an unknown index and for a missing one, so that name alone
    // does not prove that a known entrance was used.
    QTest::addRow("insert, 7") << insert << QVariant(7) << "tab_page";
    QTest::addRow("insert, absent") << insert << QVariant() << "tab_page";
    const int del = KActionDeletePages;
    QTest::addRow("delete, page tab") << del << QVariant(KDeleteFromPageTab) << "tab_page";
    QTest::addRow("delete, toolbar") << del << QVariant(KDeleteFromPageToolbar) << "toolbar_page";
    QTest::addRow("delete, shortcut") << del << QVariant(KDeleteFromShortcut) << "shortcut";
    QTest::addRow("delete, thumbnail menu")
        << del << QVariant(KDeleteFromThumbnailMenu) << "thumbnail_menu";
    QTest::addRow("delete, thumbnails")
        << del << QVariant(KDeleteFromThumbnailList) << "thumbnail_list";
    QTest::addRow("delete, page tab menu")
        << del << QVariant(KDeleteFromPageTabMenu) << "tab_page_menu";
    // The fallback is the same name that KDeleteFromPageTab gives, so an unknown index looks like
    // the page tab.
    QTest::addRow("delete, 7") << del << QVariant(7) << "tab_page";
    QTest::addRow("delete, absent") << del << QVariant() << "tab_page";
    const int blank = KActionDeleteBlankPages;
    QTest::addRow("blank pages, page tab menu")
        << blank << QVariant(KDeleteBlankFromPageTabMenu) << "tab_page_menu";
    QTest::addRow("blank pages, thumbnails")
        << blank << QVariant(KDeleteBlankFromThumbnailList) << "thumbnail_list";
    QTest::addRow("blank pages, page bottom")
        << blank << QVariant(KDeleteBlankFromPageBottom) << "pagebottom";
    // The fallback differs by command: here a missing index gives the page tab menu's name, not
    // tab_page.
    QTest::addRow("blank pages, absent") << blank << QVariant() << "tab_page_menu";
    const int reverse = KActionReversePages;
    QTest::addRow("reverse, page tab") << reverse << QVariant(KReverseFromPageTab) << "page_tab";
    QTest::addRow("reverse, thumbnails")
        << reverse << QVariant(KReverseFromThumbnailList) << "thumbnail_list";
    // Reverse has no fallback name: an index it does not know gives an empty string. Merge does
    // the same for a missing index.
    QTest::addRow("reverse, 4") << reverse << QVariant(4) << "";
    const int merge = KActionMergePages;
    QTest::addRow("merge, page tab") << merge << QVariant(KMergeFromPageTab) << "page_tab";
    QTest::addRow("merge, thumbnails")
        << merge << QVariant(KMergeFromThumbnailList) << "thumbnail_list";
    QTest::addRow("merge, absent") << merge << QVariant() << "";
}

// The same number names different places for different commands.
void tst_Dispatch::handlersNameTheirEntrances()
{
    QFETCH(int, action);
    QFETCH(QVariant, index);
    QFETCH(QString, name);
    KAppContext context;
    if (index.isValid())
        context.setValue(QStringLiteral("index"), index);
    QString named;
    // Each handler class has its own static entranceName(), so the action picks the class here. An
    // action without a case would leave the name empty and still pass a row that expects an empty
    // name, so a new action needs its own case.
    switch (action) {
    case KActionInsertPages:
        named = KInsertBlankPagesHandle::entranceName(context);
        break;
    case KActionDeletePages:
        named = KDelePagesHandle::entranceName(context);
        break;
    case KActionDeleteBlankPages:
        named = KDelemptyPagesHandle::entranceName(context);
        break;
    case KActionReversePages:
        named = KReversePagePagesHandle::entranceName(context);
        break;
    case KActionMergePages:
        named = KMergePagePagesHandle::entranceName(context);
        break;
    }
    QCOMPARE(named, name);
}

FOLIO_TEST_MAIN(tst_Dispatch)
#include "tst_dispatch.moc"
