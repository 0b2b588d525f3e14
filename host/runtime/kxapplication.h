// SPDX-License-Identifier: MIT
#pragma once

// The application object of the PDF component: KxApplication::coreApplication() is the entry
// to every host interface.

#include "kcoreapplication.h"

class IKApplication;

class HOST_RUNTIME_EXPORT KxApplication : public KCoreApplication
{
    Q_OBJECT
public:
    KxApplication(int& argc, char** argv);
    ~KxApplication() override;

    // The running application's IKApplication, or null. The pointer is borrowed: it stays valid
    // while the application object lives and the interface stays set; callers that keep it
    // take their own reference.
    static IKApplication* coreApplication();

    // Sets (or clears, with null) the interface behind coreApplication(); takes a reference.
    void setCoreApplication(IKApplication* app);

private:
    IKApplication* m_app = nullptr;
};
