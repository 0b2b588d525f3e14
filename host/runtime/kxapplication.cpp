// SPDX-License-Identifier: MIT
#include "kxapplication.h"

#include "ikapplication.h"

// Holds a counted reference to the host interface; coreApplication() finds it through the running
// application object.
KxApplication::KxApplication(int& argc, char** argv) : KCoreApplication(argc, argv) {}

KxApplication::~KxApplication() { setCoreApplication(nullptr); }

IKApplication* KxApplication::coreApplication()
{
    auto* app = qobject_cast<KxApplication*>(QCoreApplication::instance());
    return app ? app->m_app : nullptr;
}

void KxApplication::setCoreApplication(IKApplication* app)
{
    // The new reference comes first, so setting the same interface again cannot destroy it.
    if (app)
        app->AddRef();
    if (m_app)
        m_app->Release();
    m_app = app;
}
