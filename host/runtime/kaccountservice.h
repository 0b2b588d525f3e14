// SPDX-License-Identifier: MIT
#pragma once

// The signed-in account as far as usage events need it. Signed out by default.

#include "runtime_global.h"

#include <QStringList>

class HOST_RUNTIME_EXPORT KAccountService
{
public:
    bool hasAccount() const { return m_hasAccount; }
    bool isSignedIn() const { return m_signedIn; }
    bool hasMembership() const { return m_hasMembership; }
    QStringList membershipIds() const { return m_memberships; }

    void signIn(const QStringList& memberships = {}, bool membershipRecord = true);
    void signOut();

private:
    bool m_hasAccount = false;
    bool m_signedIn = false;
    bool m_hasMembership = false;
    QStringList m_memberships;
};
