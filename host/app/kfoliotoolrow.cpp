// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kfoliotoolrow.h"

#include "ksettings.h"

#include <QActionEvent>
#include <QLayout>
#include <QStyle>
#include <QStyleOptionToolBar>
#include <QToolButton>

#include <algorithm>

namespace {

// Keeps a toolbar's buttons sorted by how often their commands were used and fitted to the row's
// width. Use counts live in the settings, one key per command name: noteUse() raises them, and
// arrange() reads them and re-adds the actions in the new order. actionEvent() numbers actions as
// they are added, which settles ties. It also calls fitStyle(), as do resizes and changes of font,
// style or language, and fitStyle() picks text or icon size from the widths widthFor() measures.
const QString UsesGroup = QStringLiteral("folio/commandUses/");

QString spyNameOf(const QObject* object)
{
    return object->property("qtspyName").toString();
}

} // namespace

KFolioToolRow::KFolioToolRow(QWidget* parent) : QToolBar(parent)
{
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIconSize(QSize(IconSide, IconSide));
}

QString KFolioToolRow::commandName(const QString& spyName)
{
    // None of these is the start of another, so their order does not matter.
    // "FolioFloatActionMergePagesShortcut" gives "MergePages"; a name with no known prefix gives
    // an empty string.
    static const char* const prefixes[] = {"FolioThumbAction", "FolioFloatAction", "FolioAction"};
    for (const char* prefix : prefixes) {
        if (!spyName.startsWith(QLatin1String(prefix)))
            continue;
        QString name = spyName.mid(int(qstrlen(prefix)));
        if (name.endsWith(QLatin1String("Shortcut")))
            name.chop(8);
        return name;
    }
    return QString();
}

void KFolioToolRow::noteUse(const QString& name)
{
    // commandName() returns an empty name for actions it does not know; those are not counted.
    if (name.isEmpty())
        return;
    KSettings settings;
    settings.setValue(UsesGroup + name, settings.value(UsesGroup + name, 0).toInt() + 1);
}

int KFolioToolRow::useCount(const QString& name)
{
    return KSettings().value(UsesGroup + name, 0).toInt();
}

QStringList KFolioToolRow::order() const
{
    QStringList names;
    for (const QAction* action : actions())
        names << commandName(spyNameOf(action));
    return names;
}

void KFolioToolRow::arrange()
{
    const QList<QAction*> current = actions();
    QList<QAction*> sorted = current;
    QHash<QAction*, int> uses;
    {
        // The counts are read once, before sorting, so the comparison works on fixed values and
        // does not go to the settings.
        KSettings settings;
        for (QAction* action : current)
            uses.insert(action,
                        settings.value(UsesGroup + commandName(spyNameOf(action)), 0).toInt());
    }
    // More uses come first, then the earlier added: counts 3, 5, 3 for actions added as 0, 1, 2
    // give the order 1, 0, 2.
    std::stable_sort(sorted.begin(), sorted.end(), [&](QAction* a, QAction* b) {
        if (uses.value(a) != uses.value(b))
            return uses.value(a) > uses.value(b);
        return m_addedAt.value(a) < m_addedAt.value(b);
    });
    if (sorted == current)
        return;
    // Re-adding an action gives it a new button: each is prepared again.
    m_arranging = true;
    // removeAction() drops the button but does not delete the action. With m_arranging set,
    // actionEvent() leaves m_addedAt alone; otherwise the actions would be renumbered in order of
    // use and ties would lose their original order.
    for (QAction* action : current)
        removeAction(action);
    for (QAction* action : sorted) {
        addAction(action);
        prepareButton(action);
    }
    m_arranging = false;
    // Held back during the re-adding, the fit is done once here for the finished row.
    fitStyle();
}

void KFolioToolRow::actionEvent(QActionEvent* event)
{
    // The base class goes first, as it creates or removes the button that the measuring below
    // relies on.
    QToolBar::actionEvent(event);
    if (m_arranging)
        return;
    if (event->type() == QEvent::ActionAdded) {
        // The counter only goes up, so a number is not given out again after a removal.
        m_addedAt.insert(event->action(), m_added++);
    } else if (event->type() == QEvent::ActionRemoved) {
        m_addedAt.remove(event->action());
    }
    // Runs for changed actions too: a new text or visibility alters the width needed.
    fitStyle();
}

void KFolioToolRow::prepareButton(QAction* action)
{
    QWidget* button = widgetForAction(action);
    if (!button)
        return;
    button->setFocusPolicy(Qt::NoFocus);
    QString name = spyNameOf(action);
    // Both prefixes are 16 characters long, so only the middle word changes:
    // "FolioFloatActionMergePages" becomes "FolioFloatButtonMergePages".
    if (name.startsWith(QLatin1String("FolioFloatAction")))
        button->setProperty("qtspyName", name.replace(0, 16, QStringLiteral("FolioFloatButton")));
}

// What the layout needs for the buttons in `style`: their size hints, the spacing between them
// and the row's margins.
int KFolioToolRow::widthFor(Qt::ToolButtonStyle style, int iconSide) const
{
    QStyleOptionToolBar option;
    initStyleOption(&option);
    const int spacing = this->style()->pixelMetric(QStyle::PM_ToolBarItemSpacing, &option, this);
    const int margin = this->style()->pixelMetric(QStyle::PM_ToolBarItemMargin, &option, this) +
                       this->style()->pixelMetric(QStyle::PM_ToolBarFrameWidth, &option, this);
    int width = 2 * margin;
    int count = 0;
    for (QAction* action : actions()) {
        if (!action->isVisible())
            continue;
        auto* button = qobject_cast<QToolButton*>(widgetForAction(action));
        if (!button)
            continue;
        // A scratch button is measured in place of the real one, so a style can be tried without
        // switching the row to it.
        QToolButton probe;
        probe.setFont(button->font());
        probe.setIconSize(QSize(iconSide, iconSide));
        probe.setToolButtonStyle(style);
        probe.setDefaultAction(action);
        probe.setAutoRaise(true);
        width += probe.sizeHint().width();
        ++count;
    }
    // Gaps lie only between buttons: four buttons have three. The max() keeps an empty row from
    // subtracting one.
    return width + std::max(0, count - 1) * spacing;
}

int KFolioToolRow::widthWithText() const
{
    return widthFor(Qt::ToolButtonTextBesideIcon, IconSide);
}

int KFolioToolRow::widthWithIconsOnly() const
{
    return widthFor(Qt::ToolButtonIconOnly, IconSide);
}

void KFolioToolRow::fitStyle()
{
    if (m_arranging)
        return;
    Qt::ToolButtonStyle style = Qt::ToolButtonIconOnly;
    int side = IconSide;
    // If text needs 600 and icons 200, a row of 600 or more shows text, 200 to 599 the usual
    // icons, and less than 200 the small ones.
    if (width() >= widthWithText())
        style = Qt::ToolButtonTextBesideIcon;
    else if (width() < widthWithIconsOnly())
        side = SmallIconSide;
    // Style and size are set only when they differ, so a fit that changes nothing does not disturb
    // the layout.
    if (style != toolButtonStyle())
        setToolButtonStyle(style);
    if (iconSize() != QSize(side, side))
        setIconSize(QSize(side, side));
}

void KFolioToolRow::resizeEvent(QResizeEvent* event)
{
    QToolBar::resizeEvent(event);
    fitStyle();
}

void KFolioToolRow::changeEvent(QEvent* event)
{
    QToolBar::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::LanguageChange)
        fitStyle();
}
