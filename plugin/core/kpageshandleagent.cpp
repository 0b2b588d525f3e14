// SPDX-License-Identifier: MIT
#include "kpageshandleagent.h"

#include "kpageshandle.h"
#include "operations/blankpages/kdelemptypageshandle.h"
#include "operations/delete/kdelepageshandle.h"
#include "operations/insert/kinsertblankpageshandle.h"
#include "operations/merge/kmergepagepageshandle.h"
#include "operations/reverse/kreversepagepageshandle.h"

#include "kpageactions.h"

// Maps action numbers to their handlers; every handler is built up front, so one instance serves
// all calls for its action and may keep state between them.
KPagesHandleAgent::KPagesHandleAgent()
{
    m_handles.emplace(KActionInsertPages, std::make_unique<KInsertBlankPagesHandle>());
    m_handles.emplace(KActionDeletePages, std::make_unique<KDelePagesHandle>());
    m_handles.emplace(KActionDeleteBlankPages, std::make_unique<KDelemptyPagesHandle>());
    m_handles.emplace(KActionReversePages, std::make_unique<KReversePagePagesHandle>());
    m_handles.emplace(KActionMergePages, std::make_unique<KMergePagePagesHandle>());
}

KPagesHandleAgent::~KPagesHandleAgent() = default;

// The pointer is borrowed: it stays valid only while the agent lives, and callers must not delete
// it.
KPagesHandle* KPagesHandleAgent::getHandle(int action) const
{
    auto it = m_handles.find(action);
    return it == m_handles.end() ? nullptr : it->second.get();
}
