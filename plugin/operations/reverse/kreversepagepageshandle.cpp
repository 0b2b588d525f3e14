// SPDX-License-Identifier: MIT
#include "kreversepagepageshandle.h"

#include "kreversepagemgr.h"
#include "core/khostaccess.h"
#include "core/kpageoperationcheck.h"
#include "usage/kusageevent.h"

#include "kappcontext.h"
#include "kpageactions.h"

// The last manager is not deleted here: it may still be finishing when the entry object goes.
KReversePagePagesHandle::~KReversePagePagesHandle() = default;

QString KReversePagePagesHandle::entranceName(const KAppContext& context)
{
    return KHostAccess::entranceName(context, {{KReverseFromPageTab, "page_tab"},
                                               {KReverseFromThumbnailList, "thumbnail_list"}});
}

void KReversePagePagesHandle::handle(KAppContext& context)
{
    // Taken once, so the document test, the permission check and the reversal all use the same
    // host access, even if the current document changes meanwhile.
    const KHostAccess host = KHostAccess::current();
    if (!host.document())
        return;

    const QString entrance = entranceName(context);
    postUsageEventWithUserType(QStringLiteral("pdf_func_source"),
                               {{QStringLiteral("funcname"), QStringLiteral("reversepage")},
                                {QStringLiteral("source"), entrance},
                                {QStringLiteral("type"), QStringLiteral("addevalue")}});

    // The source event is already posted, so a refused command is counted too, and the previous
    // manager stays in place.
    if (!checkPageOperationAllowed(host, KPageOperationReverse))
        return;

    // Deletion is left to the event loop, since the previous manager may still be finishing.
    if (m_manager)
        m_manager->deleteLater();
    m_manager = new KReversePageMgr;
    // The host must be set before askAndReverse, which returns at once without a document.
    m_manager->setHost(host);
    m_manager->setEntrance(entrance);
    m_manager->askAndReverse();
}
