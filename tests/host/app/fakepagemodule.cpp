// SPDX-License-Identifier: AGPL-3.0-or-later
// A stand-in for the page-commands module: its entry object records every trigger call on the
// application object's dynamic properties, where the test reads them.

#include "kappcontext.h"

#include <QCoreApplication>
#include <QObject>
#include <QVariant>

class FakePageEntry final : public QObject
{
    Q_OBJECT
public:
    FakePageEntry() { addLive(1); }
    ~FakePageEntry() override { addLive(-1); }

    Q_INVOKABLE void trigger(KAppObj app, KAppContext context)
    {
        QCoreApplication* a = QCoreApplication::instance();
        a->setProperty("fakeModuleContext", QVariant(context.params()));
        a->setProperty("fakeModuleAppObject", QVariant::fromValue(app.object()));
        a->setProperty("fakeModuleCalls", a->property("fakeModuleCalls").toInt() + 1);
    }

private:
    static void addLive(int delta)
    {
        QCoreApplication* a = QCoreApplication::instance();
        a->setProperty("fakeModuleLive", a->property("fakeModuleLive").toInt() + delta);
    }
};

extern "C" Q_DECL_EXPORT QObject* GetAppEntryObject()
{
    return new FakePageEntry;
}

#include "fakepagemodule.moc"
