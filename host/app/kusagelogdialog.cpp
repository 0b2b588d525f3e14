// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kusagelogdialog.h"

#include "kdcinfoc.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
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
    // With no service the file name stays empty, which selects the note without a path.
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

    // Each posted event rebuilds the whole list; the direct call below shows those recorded before
    // the dialog opened. The service is kept as a plain pointer, so it must outlive any use of
    // reload().
    if (service)
        connect(service, &KDcInfoC::eventPosted, this, &KUsageLogDialog::reload);
    reload();
}

int KUsageLogDialog::eventCount() const
{
    return m_list->topLevelItemCount();
}

namespace {

// QHash keeps no fixed order of its keys; sorting makes the same fields read the same way in each
// row and tool tip.
QStringList sortedKeys(const QHash<QString, QString>& fields)
{
    QStringList keys = fields.keys();
    std::sort(keys.begin(), keys.end());
    return keys;
}

} // namespace

QString KUsageLogDialog::fieldLabel(const QString& key)
{
    // The stem must end in a letter, so an optional underscore before the number is left out of it
    // and all the trailing digits go to the number: "num_12" gives "num" and "12".
    static const QRegularExpression numbered(QStringLiteral("^([a-z_]*[a-z])_?([0-9]+)$"));
    const QRegularExpressionMatch match = numbered.match(key);
    if (match.hasMatch()) {
        const QString stem = match.captured(1);
        const QString number = match.captured(2);
        if (stem == QLatin1String("button"))
            return tr("button %1").arg(number);
        // The stem gets its own label first: "page_sum2" becomes "pages in all 2". The stem holds
        // no digits, so the recursion goes one level deep.
        return QStringLiteral("%1 %2").arg(fieldLabel(stem), number);
    }
    if (key == QLatin1String("funcname"))
        return tr("command");
    if (key == QLatin1String("dialogname"))
        return tr("dialog");
    if (key == QLatin1String("failreason"))
        return tr("reason");
    if (key == QLatin1String("_user_type"))
        return tr("user");
    if (key == QLatin1String("win_operate"))
        return tr("window action");
    if (key == QLatin1String("page_sum"))
        return tr("pages in all");
    if (key == QLatin1String("position_sum"))
        return tr("positions in all");
    if (key == QLatin1String("pagesize"))
        return tr("page size");
    if (key == QLatin1String("num"))
        return tr("number");
    // Any other key: its words, without the underscores.
    QString words = key;
    words.replace(QLatin1Char('_'), QLatin1Char(' '));
    // Trimming removes the spaces left by outer underscores: "_file_size" becomes "file size".
    return words.trimmed();
}

QString KUsageLogDialog::fieldsInWords(const QHash<QString, QString>& fields,
                                       const QString& separator)
{
    QStringList parts;
    for (const QString& key : sortedKeys(fields)) {
        const QString value = fields.value(key);
        // An empty value is spelled out, so a label never stands with nothing after it. Label and
        // value go into one arg() call, so a "%1" inside a label or value is not taken for a
        // placeholder.
        parts << (value.isEmpty() ? tr("%1: (none)").arg(fieldLabel(key))
                                  : tr("%1: %2").arg(fieldLabel(key), value));
    }
    return parts.join(separator);
}

QString KUsageLogDialog::rawFields(const QHash<QString, QString>& fields, const QString& separator)
{
    QStringList parts;
    for (const QString& key : sortedKeys(fields))
        parts << QStringLiteral("%1=%2").arg(key, fields.value(key));
    return parts.join(separator);
}

void KUsageLogDialog::reload()
{
    // Clearing deletes the old items, and comes before the null check so that a dialog without a
    // service shows an empty list.
    m_list->clear();
    if (!m_service)
        return;
    for (const KUsageEvent& event : m_service->events()) {
        // Passing m_list as the parent appends the item and hands over its ownership, so the rows
        // keep the order of events().
        auto* item = new QTreeWidgetItem(
            m_list, {event.time.toLocalTime().toString(QStringLiteral("HH:mm:ss")), event.name,
                     fieldsInWords(event.fields)});
        // The fields as they were posted, for whoever reads the log file beside it.
        item->setToolTip(2, rawFields(event.fields, QStringLiteral("\n")));
    }
    // Sized once the rows are in, so the widths fit their text; the last column stretches over
    // what remains. Scrolling down then brings the last event into view.
    m_list->resizeColumnToContents(0);
    m_list->resizeColumnToContents(1);
    m_list->scrollToBottom();
}
