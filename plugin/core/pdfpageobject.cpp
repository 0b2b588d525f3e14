// SPDX-License-Identifier: MIT
#include "pdfpageobject.h"

#include "kmoduletranslation.h"
#include "kpageshandleagent.h"
#include "kpdfoperateraccessor.h"

// Touched only on the host's GUI thread.
namespace {
// Counts the live entry objects and ties the module's translation to them: the first one made
// installs it, the last one destroyed removes it. Each entry object forwards its triggers to its
// own accessor.
quint32 g_liveEntryObjects = 0;
bool g_translationInstalled = false;
} // namespace

pdfPageObject::pdfPageObject() = default;

pdfPageObject::~pdfPageObject()
{
    // The translation goes before the object tree is torn down.
    if (g_liveEntryObjects > 0 && --g_liveEntryObjects == 0) {
        g_translationInstalled = false;
        uninstallModuleTranslation(QStringLiteral("folioshift"));
    }
    // Deleting a child takes it off its parent's list, so QObject's destructor does not delete it
    // a second time.
    delete m_accessor;
    m_accessor = nullptr;
}

void pdfPageObject::trigger(KAppObj /*app*/, KAppContext context)
{
    if (m_accessor)
        m_accessor->execute(KAppContext(context));
}

quint32 pdfPageObject::liveCount() { return g_liveEntryObjects; }

QObject* GetAppEntryObject()
{
    auto* entry = new pdfPageObject;
    ++g_liveEntryObjects;
    if (!g_translationInstalled) {
        g_translationInstalled = true;
        installModuleTranslation(QStringLiteral("folioshift"), QStringLiteral("folioshift.qm"));
    }
    // The entry is the accessor's Qt parent, while the accessor owns the agent.
    auto* accessor = new KPdfOperaterAccessor(entry);
    accessor->setAgent(new KPagesHandleAgent);
    entry->setAccessor(accessor);
    return entry;
}
