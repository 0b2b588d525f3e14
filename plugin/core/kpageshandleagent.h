// SPDX-License-Identifier: MIT
#pragma once

// Owns one handler per action for the life of its entry object. The table is filled once, in
// the constructor, and never changes.

#include <QObject>

#include <map>
#include <memory>

class KPagesHandle;

class KPagesHandleAgent : public QObject
{
    Q_OBJECT
public:
    KPagesHandleAgent();
    ~KPagesHandleAgent() override;

    // The handler registered for `action`, or null.
    KPagesHandle* getHandle(int action) const;

private:
    std::map<int, std::unique_ptr<KPagesHandle>> m_handles;
};
