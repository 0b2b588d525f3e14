#include "core/kpageshandleagent.h"
#include "core/kpdfoperateraccessor.h"
#include "operations/blankpages/kdelemptypageshandle.h"
#include "operations/delete/kdelepageshandle.h"
#include "operations/insert/kinsertblankpageshandle.h"
#include "operations/merge/kmergepagepageshandle.h"
#include "operations/reverse/kreversepagepageshandle.h"

#include "foliotest.h"
#include "kappcontext.h"

#include <typeinfo>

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
};

void tst_Dispatch::readsTheAction_data()
{
    QTest::addColumn<QVariant>("value"); // invalid = key absent
    QTest::addColumn<int>("action");
    QTest::addRow("absent") << QVariant() << 0;
    QTest::addRow("int") << QVariant(2) << 2;
    QTest::addRow("numeric text") << QVariant(QStringLiteral("2")) << 2;
    QTest::addRow("text") << QVariant(QStringLiteral("delete")) << 0;
    QTest::addRow("negative") << QVariant(-1) << -1;
    QTest::addRow("double") << QVariant(4.0) << 4;
}

void tst_Dispatch::readsTheAction()
{
    QFETCH(QVariant, value);
    QFETCH(int, action);
    KAppContext context;
    if (value.isValid())
        context.setValue(QStringLiteral("action"), value);
    QCOMPARE(KPdfOperaterAccessor::actionOf(context), action);
}

void tst_Dispatch::mapsActionsToHandlers_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("handler"); // empty = none
    QTest::addRow("insert") << 1 << typeid(KInsertBlankPagesHandle).name();
    QTest::addRow("delete") << 2 << typeid(KDelePagesHandle).name();
    QTest::addRow("blank pages") << 3 << typeid(KDelemptyPagesHandle).name();
    QTest::addRow("reverse") << 4 << typeid(KReversePagePagesHandle).name();
    QTest::addRow("merge") << 5 << typeid(KMergePagePagesHandle).name();
    QTest::addRow("zero") << 0 << QString();
    QTest::addRow("six") << 6 << QString();
    QTest::addRow("minus one") << -1 << QString();
}

void tst_Dispatch::mapsActionsToHandlers()
{
    QFETCH(int, action);
    QFETCH(QString, handler);
    KPagesHandleAgent agent;
    KPagesHandle* h = agent.getHandle(action);
    if (handler.isEmpty()) {
        QVERIFY(!h);
    } else {
        QVERIFY(h);
        QCOMPARE(QString(typeid(*h).name()), handler);
    }
}

void tst_Dispatch::agentsDoNotShareHandlers()
{
    KPagesHandleAgent a;
    KPagesHandleAgent b;
    for (int action = 1; action <= 5; ++action)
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
        QVERIFY(accessor.execute(context));
    }
    QVERIFY(accessor.execute(KAppContext()));
}

FOLIO_TEST_MAIN(tst_Dispatch)
#include "tst_dispatch.moc"
