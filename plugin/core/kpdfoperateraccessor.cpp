// SPDX-License-Identifier: MIT
#include "kpdfoperateraccessor.h"

#include "kpageshandle.h"
#include "kpageshandleagent.h"

#include "kappcontext.h"

// Owns the agent and passes each command to the handler it finds for the action.
KPdfOperaterAccessor::KPdfOperaterAccessor(QObject* parent) : QObject(parent) {}

KPdfOperaterAccessor::~KPdfOperaterAccessor() { delete m_agent; }

void KPdfOperaterAccessor::setAgent(KPagesHandleAgent* agent)
{
    // Setting the same agent again must not delete it, as m_agent would then dangle.
    if (agent != m_agent) {
        delete m_agent;
        m_agent = agent;
    }
}

bool KPdfOperaterAccessor::execute(KAppContext context)
{
    KPagesHandle* handle = m_agent ? m_agent->getHandle(actionOf(context)) : nullptr;
    if (handle) {
        // The handler gets a copy it may change freely.
        KAppContext copy(context);
        handle->handle(copy);
    }
    return true;
}

int KPdfOperaterAccessor::actionOf(const KAppContext& context)
{
    const QString key = QStringLiteral("action");
    return context.contains(key) ? context.value(key).toInt() : 0;
}
