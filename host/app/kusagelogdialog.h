// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// Help > Usage log: the usage events recorded by the host's usage-event service in this session,
// oldest first, with their fields in words ("button 1: 3"); a field's tool tip holds the event's
// fields as they were posted (key=value). New events are added while the dialog is open.

#include <QDialog>
#include <QHash>
#include <QString>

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

    // One field's key in a user's words: "button1" is "button 1", "funcname" "command".
    static QString fieldLabel(const QString& key);
    // Every field as "label: value", sorted by key and joined by `separator`.
    static QString fieldsInWords(const QHash<QString, QString>& fields,
                                 const QString& separator = QStringLiteral(", "));
    // Every field as it was posted: "key=value", sorted by key and joined by `separator`.
    static QString rawFields(const QHash<QString, QString>& fields,
                             const QString& separator = QStringLiteral(", "));

private:
    KDcInfoC* m_service;
    QTreeWidget* m_list;
};
