// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kusagelogdialog.h"

#include "kdcinfoc.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

KUsageLogDialog::KUsageLogDialog(KDcInfoC* service, QWidget* parent)
    : QDialog(parent), m_service(service)
{
    setWindowTitle(tr("Usage log"));
    setProperty("qtspyName", QStringLiteral("FolioUsageLogDialog"));
    resize(640, 400);

    auto* layout = new QVBoxLayout(this);
    QString file = service ? service->logFile() : QString();
    auto* note = new QLabel(file.isEmpty()
                                ? tr("Usage events of this session.")
                                : tr("Usage events of this session, also written to %1.").arg(file),
                            this);
    note->setWordWrap(true);
    note->setProperty("qtspyName", QStringLiteral("FolioUsageLogNote"));
    layout->addWidget(note);

    m_list = new QTreeWidget(this);
    m_list->setProperty("qtspyName", QStringLiteral("FolioUsageLogList"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setHeaderLabels({tr("Time"), tr("Event"), tr("Fields")});
    m_list->header()->setStretchLastSection(true);
    layout->addWidget(m_list, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)
        ->setProperty("qtspyName", QStringLiteral("FolioUsageLogClose"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    if (service)
        connect(service, &KDcInfoC::eventPosted, this, &KUsageLogDialog::reload);
    reload();
}

int KUsageLogDialog::eventCount() const
{
    return m_list->topLevelItemCount();
}

void KUsageLogDialog::reload()
{
    m_list->clear();
    if (!m_service)
        return;
    for (const KUsageEvent& event : m_service->events()) {
        QStringList keys = event.fields.keys();
        std::sort(keys.begin(), keys.end());
        QStringList fields;
        for (const QString& key : keys)
            fields << QStringLiteral("%1=%2").arg(key, event.fields.value(key));
        auto* item = new QTreeWidgetItem(
            m_list, {event.time.toLocalTime().toString(QStringLiteral("HH:mm:ss")), event.name,
                     fields.join(QStringLiteral(", "))});
        item->setToolTip(2, fields.join(QLatin1Char('\n')));
    }
    m_list->resizeColumnToContents(0);
    m_list->resizeColumnToContents(1);
    m_list->scrollToBottom();
}
