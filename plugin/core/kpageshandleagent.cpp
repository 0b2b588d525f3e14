#include "kpageshandleagent.h"

#include "kpageshandle.h"
#include "operations/blankpages/kdelemptypageshandle.h"
#include "operations/delete/kdelepageshandle.h"
#include "operations/insert/kinsertblankpageshandle.h"
#include "operations/merge/kmergepagepageshandle.h"
#include "operations/reverse/kreversepagepageshandle.h"

KPagesHandleAgent::KPagesHandleAgent()
{
    m_handles.emplace(1, std::make_unique<KInsertBlankPagesHandle>());
    m_handles.emplace(2, std::make_unique<KDelePagesHandle>());
    m_handles.emplace(3, std::make_unique<KDelemptyPagesHandle>());
    m_handles.emplace(4, std::make_unique<KReversePagePagesHandle>());
    m_handles.emplace(5, std::make_unique<KMergePagePagesHandle>());
}

KPagesHandleAgent::~KPagesHandleAgent() = default;

KPagesHandle* KPagesHandleAgent::getHandle(int action) const
{
    auto it = m_handles.find(action);
    return it == m_handles.end() ? nullptr : it->second.get();
}
