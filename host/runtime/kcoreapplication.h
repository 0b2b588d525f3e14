// SPDX-License-Identifier: MIT
#pragma once

// The running host application: the services every part of the host and the module reach
// through the application object. Create exactly one (normally as a KxApplication).

#include "runtime_global.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <memory>

class KAppTranslators;
class KDcInfoC;
class KAccountService;
class KInfoCollectConfig;

class HOST_RUNTIME_EXPORT KCoreApplication : public QApplication
{
    Q_OBJECT
public:
    KCoreApplication(int& argc, char** argv);
    ~KCoreApplication() override;

    // The running application, or null when there is none or it is not a KCoreApplication.
    static KCoreApplication* instance();

    KAppTranslators* translator() const;
    KDcInfoC* getDcInfo() const;
    KAccountService* accountService() const;
    KInfoCollectConfig* infoCollect() const;

    // "<major>.<minor>.<patch>" of the host; names the settings group of this version.
    static QString productVersion();

    QWidget* mainWindow() const;
    void setMainWindow(QWidget* window);

private:
    struct Private;
    std::unique_ptr<Private> const d;
};
