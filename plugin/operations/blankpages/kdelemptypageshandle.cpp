// SPDX-License-Identifier: MIT
#include "kdelemptypageshandle.h"

#include "kpdfemptypagesmgr.h"
#include "core/khostaccess.h"
#include "core/kpageoperationcheck.h"
#include "usage/kusageevent.h"

#include "kappcontext.h"
#include "kpageactions.h"

#include <QMetaType>
#include <QVector>

// Handles the command that deletes blank pages: it reports the entrance, runs the common page
// check, then hands the work to a manager kept between commands. The manager either receives the
// host's page list or detects the pages itself. Since it can be busy in a nested event loop, a
// busy manager is neither started again nor deleted directly.
KDelemptyPagesHandle::~KDelemptyPagesHandle()
{
    if (!m_manager)
        return;
    // A run still under way unwinds through its nested loops first.
    if (m_manager->isBusy())
        m_manager->deleteLater();
    else
        delete m_manager;
}

namespace {
// The host's list as QVector<int>; another type converted where Qt can, else empty.
QVector<int> emptyPageData(QVariant value)
{
    const int vectorType = qMetaTypeId<QVector<int>>();
    if (value.userType() == vectorType)
        return value.value<QVector<int>>();
    if (value.userType() == QMetaType::QVariantList) {
        QVector<int> pages;
        for (const QVariant& item : value.toList()) {
            bool ok = false;
            const int page = item.toInt(&ok);
            // One item that is not a number voids the whole list: 2, "x", 5 gives no pages rather
            // than 2 and 5, so a damaged list never deletes a part of itself.
            if (!ok)
                return {};
            pages << page;
        }
        return pages;
    }
    if (value.convert(vectorType))
        return value.value<QVector<int>>();
    return {};
}
} // namespace

QString KDelemptyPagesHandle::entranceName(const KAppContext& context)
{
    return KHostAccess::entranceName(context,
                                     {{KDeleteBlankFromPageTabMenu, "tab_page_menu"},
                                      {KDeleteBlankFromThumbnailList, "thumbnail_list"},
                                      {KDeleteBlankFromPageBottom, "pagebottom"}},
                                     "tab_page_menu");
}

void KDelemptyPagesHandle::handle(KAppContext& context)
{
    const KHostAccess host = KHostAccess::current();
    if (!host.document())
        return;

    const QString entrance = entranceName(context);
    // Sent before the check, so commands that are then refused are counted too.
    postUsageEventWithUserType(QStringLiteral("pdf_func_source"),
                               {{QStringLiteral("funcname"), QStringLiteral("deleteblankpage")},
                                {QStringLiteral("source"), entrance},
                                {QStringLiteral("type"), QStringLiteral("addvalue")}});

    if (!checkPageOperationAllowed(host, KPageOperationDelete))
        return;

    // The QPointer turns null if the manager was destroyed elsewhere, and a new one is then made.
    if (!m_manager)
        m_manager = new KPdfEmptyPagesmgr(host.mainWindow());
    // A second command while a run is under way: that run goes on, this one starts nothing.
    if (m_manager->isBusy())
        return;
    m_manager->setHost(host);
    m_manager->setPosition(entrance);

    // The key's presence decides, not its content: an empty or unreadable list still goes to
    // showDetectResult and starts no detection.
    if (context.contains(QStringLiteral("emptyPageData"))) {
        m_manager->showDetectResult(emptyPageData(context.value(QStringLiteral("emptyPageData"))));
    } else {
        m_manager->startDetect();
    }
}
