// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kmergepanelmodel.h"

KMergePanelModel::KMergePanelModel(QObject* parent) : QObject(parent) {}

void KMergePanelModel::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    // Stored before the signal, so a directly connected slot that calls isShown() already reads
    // the new value.
    m_shown = shown;
    emit shownChanged(shown);
}

void KMergePanelModel::setSource(const QString& source)
{
    if (m_source == source)
        return;
    // Same order as in setShown().
    m_source = source;
    emit sourceChanged(source);
}
