// SPDX-License-Identifier: MIT
#include "kxshelldialogfactory.h"

#include "ishelldialog.h"

#include <QHash>
#include <QMutex>

namespace {
// Keeps dialog creators by number in two tables, one for modules and one for the host, and builds
// dialogs from them. The registering calls fill the tables, a repeated number replacing the
// earlier entry, and createDialog looks a creator up and runs it. The process shares one registry,
// whose mutex guards the tables.
struct Registry
{
    QMutex lock;
    QHash<int, KxShellDialogFactory::Creator> creators;
    QHash<int, KxShellDialogFactory::HostCreator> hostCreators;
};

Registry& registry()
{
    static Registry r;
    return r;
}
} // namespace

void KxShellDialogFactory::registerDialog(int id, Creator creator)
{
    Registry& r = registry();
    QMutexLocker locker(&r.lock);
    r.creators.insert(id, creator);
}

void KxShellDialogFactory::unregisterDialog(int id, Creator creator)
{
    Registry& r = registry();
    QMutexLocker locker(&r.lock);
    // The comparison protects a successor: if B has replaced A under number 7, A's later
    // unregistering leaves B in place.
    auto it = r.creators.find(id);
    if (it != r.creators.end() && it.value() == creator)
        r.creators.erase(it);
}

void KxShellDialogFactory::registerHostDialog(int id, HostCreator creator)
{
    Registry& r = registry();
    QMutexLocker locker(&r.lock);
    r.hostCreators.insert(id, std::move(creator));
}

bool KxShellDialogFactory::isRegistered(int id)
{
    Registry& r = registry();
    QMutexLocker locker(&r.lock);
    return r.creators.contains(id) || r.hostCreators.contains(id);
}

IShellDialogInit* KxShellDialogFactory::createDialog(int id, QWidget* parent, IROStringsMap* params,
                                                     IKPdfCancelExec* cancel)
{
    // Copied out under the lock and called after it, so a creator can use this factory itself
    // without deadlocking on the non-recursive mutex.
    Creator creator = nullptr;
    HostCreator hostCreator;
    {
        Registry& r = registry();
        QMutexLocker locker(&r.lock);
        creator = r.creators.value(id, nullptr);
        if (!creator)
            hostCreator = r.hostCreators.value(id);
    }
    // Module dialogs win: a module may replace a host dialog of the same number.
    if (creator)
        return creator(parent);
    if (hostCreator)
        return hostCreator(parent, params, cancel);
    return nullptr;
}
