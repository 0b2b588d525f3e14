#include "kreversepagepageshandle.h"

#include "kreversepagemgr.h"
#include "core/kpageoperationcheck.h"
#include "usage/kusageevent.h"

#include "ikapplication.h"
#include "ikdocument.h"
#include "kappcontext.h"
#include "kcomptr.h"
#include "kxapplication.h"

// The last manager is not deleted here: it may still be finishing when the entry object goes.
KReversePagePagesHandle::~KReversePagePagesHandle() = default;

void KReversePagePagesHandle::handle(KAppContext& context)
{
    IKApplication* app = KxApplication::coreApplication();
    if (!app)
        return;
    {
        KComPtr<IKDocument> document;
        if (kFailed(app->GetActiveDocument(document.put())) || !document)
            return;
    }

    QString entrance;
    const int index = context.value(QStringLiteral("index")).toInt();
    if (index == 12)
        entrance = QStringLiteral("page_tab");
    else if (index == 13)
        entrance = QStringLiteral("thumbnail_list");

    postUsageEventWithUserType(QStringLiteral("pdf_func_source"),
                               {{QStringLiteral("funcname"), QStringLiteral("reversepage")},
                                {QStringLiteral("source"), entrance},
                                {QStringLiteral("type"), QStringLiteral("addevalue")}});

    if (!checkPageOperationAllowed(app, KPageOperationReverse))
        return;

    if (m_manager)
        m_manager->deleteLater();
    m_manager = new KReversePageMgr;
    m_manager->setEntrance(entrance);
    m_manager->askAndReverse();
}
