// SPDX-License-Identifier: MIT
#include "kcoreapplication.h"

#include "kaccountservice.h"
#include "kapptranslators.h"
#include "kdcinfoc.h"
#include "kinfocollectconfig.h"

// Builds the application object and owns the host's services as members of one private struct. The
// getters hand out plain pointers into it, which are valid only as long as the application. The
// struct is created after the QApplication base and destroyed before it, so the translators can
// still be removed from a living application. The main window is not owned, and its pointer turns
// null when the window is deleted.
struct KCoreApplication::Private
{
    KAppTranslators translators;
    KDcInfoC dcInfo;
    KAccountService account;
    KInfoCollectConfig infoCollect;
    QPointer<QWidget> mainWindow;
};

KCoreApplication::KCoreApplication(int& argc, char** argv)
    : QApplication(argc, argv), d(new Private)
{
    setOrganizationName(QStringLiteral("folioshift"));
    setApplicationName(QStringLiteral("folio"));
    setApplicationVersion(productVersion());
}

// Defined here because unique_ptr needs the complete Private to delete it.
KCoreApplication::~KCoreApplication() = default;

KCoreApplication* KCoreApplication::instance()
{
    return qobject_cast<KCoreApplication*>(QCoreApplication::instance());
}

KAppTranslators* KCoreApplication::translator() const { return &d->translators; }
KDcInfoC* KCoreApplication::getDcInfo() const { return &d->dcInfo; }
KAccountService* KCoreApplication::accountService() const { return &d->account; }
KInfoCollectConfig* KCoreApplication::infoCollect() const { return &d->infoCollect; }

QString KCoreApplication::productVersion() { return QStringLiteral("1.0.0"); }

QWidget* KCoreApplication::mainWindow() const { return d->mainWindow; }
void KCoreApplication::setMainWindow(QWidget* window) { d->mainWindow = window; }
