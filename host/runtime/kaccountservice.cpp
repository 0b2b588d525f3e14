// SPDX-License-Identifier: MIT
#include "kaccountservice.h"

// Keeps the sign-in state in four fields that signIn and signOut replace together, so no
// membership outlives a sign-out.
void KAccountService::signIn(const QStringList& memberships, bool membershipRecord)
{
    m_hasAccount = true;
    m_signedIn = true;
    m_hasMembership = membershipRecord;
    m_memberships = memberships;
}

void KAccountService::signOut()
{
    m_hasAccount = false;
    m_signedIn = false;
    m_hasMembership = false;
    m_memberships.clear();
}
