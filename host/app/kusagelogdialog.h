// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// Help > Usage log: the usage events recorded by the host's usage-event service in this session,
// oldest first, with their fields; new events are added while the dialog is open.

#include <QDialog>

class KDcInfoC;
class QTreeWidget;

class KUsageLogDialog final : public QDialog
{
    Q_OBJECT
public:
    // `service` is not owned; null shows an empty list.
    explicit KUsageLogDialog(KDcInfoC* service, QWidget* parent = nullptr);

    int eventCount() const;
    void reload();

private:
    KDcInfoC* m_service;
    QTreeWidget* m_list;
};
