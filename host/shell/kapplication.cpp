// SPDX-License-Identifier: MIT
#include "kapplication.h"

#include "kdrawhelper.h"

#include "kcoreapplication.h"

#include <QApplication>
#include <QDesktopServices>
#include <QWidget>

namespace {
// Keeps the shell's shared state in one static object and serves the skin, help link and theme
// notifications from it. A theme change runs from loadTheme() through notifyThemeChanged() to the
// registered widgets, then to the skin's objects, and last to the themeChanged signal. Widgets,
// objects and the skin are held by QPointer, so destroyed ones read as null instead of dangling.
struct ShellState
{
    QVector<QPointer<QWidget>> themeWidgets;
    QString linkUrl;
    std::function<bool(const QUrl&)> opener;
    QPointer<KAppSkin> skin;
};

ShellState& state()
{
    static ShellState s;
    return s;
}

constexpr int kToolTipExpireMs = 10000;
} // namespace

KAppSkin::KAppSkin(QObject* parent) : QObject(parent) {}

KAppSkin::~KAppSkin() = default;

void KAppSkin::regIconColorGroupObject(QObject* object, const QString& group)
{
    if (!object)
        return;
    // Set before the duplicate check, so registering an object again moves it to the new group
    // without adding a second entry.
    object->setProperty("iconColorGroup", group);
    for (const QPointer<QObject>& o : qAsConst(m_objects))
        if (o == object)
            return;
    m_objects.append(object);
}

QString KAppSkin::iconColorGroup(const QObject* object) const
{
    return object ? object->property("iconColorGroup").toString() : QString();
}

void KAppSkin::clearFundamentalStyleHint(QWidget* widget)
{
    if (widget)
        widget->setProperty("fundamentalStyle", QVariant());
}

void KAppSkin::notifyObjects()
{
    // Entries of destroyed objects have turned null; this is the one place where they leave the
    // list.
    m_objects.removeAll(QPointer<QObject>());
    const auto objects = m_objects;
    for (const QPointer<QObject>& o : objects) {
        // A handler called earlier in this loop may have deleted the object.
        if (!o)
            continue;
        QEvent event(KApplication::ThemeChangeEvent);
        QCoreApplication::sendEvent(o, &event);
    }
}

KAppSkin* KApplication::skin()
{
    ShellState& s = state();
    // The skin is a child of qApp and dies with it. The pointer then reads null, and the next call
    // under a new application builds a fresh skin.
    if (!s.skin && qApp)
        s.skin = new KAppSkin(qApp);
    return s.skin;
}

QIcon KApplication::loadIcon(const QString& name)
{
    return KDrawHelper::loadIcon(name);
}

void KApplication::addThemeChangeWidget(QWidget* widget)
{
    if (!widget)
        return;
    auto& widgets = state().themeWidgets;
    for (const QPointer<QWidget>& w : qAsConst(widgets))
        if (w == widget)
            return;
    widgets.append(widget);
}

void KApplication::removeThemeChangeWidget(QWidget* widget)
{
    state().themeWidgets.removeAll(QPointer<QWidget>(widget));
}

bool KApplication::loadTheme(const QString& path)
{
    if (!KDrawHelper::loadTheme(path))
        return false;
    notifyThemeChanged();
    return true;
}

void KApplication::notifyThemeChanged()
{
    auto& widgets = state().themeWidgets;
    widgets.removeAll(QPointer<QWidget>());
    // A widget may register or go away while handling the event: walk a copy.
    const auto copy = widgets;
    for (const QPointer<QWidget>& w : copy) {
        if (!w)
            continue;
        QEvent event(ThemeChangeEvent);
        QCoreApplication::sendEvent(w, &event);
    }
    // Runs after the widgets have had their event; without an application object there is no skin
    // and this step is skipped.
    if (KAppSkin* s = skin()) {
        s->notifyObjects();
        emit s->themeChanged();
    }
}

void KApplication::setLinkUrl(const QString& url)
{
    state().linkUrl = url;
}

QString KApplication::linkUrl()
{
    return state().linkUrl;
}

bool KApplication::openUrl()
{
    const QString link = state().linkUrl;
    if (link.isEmpty())
        return false;
    const QUrl url = QUrl::fromUserInput(link);
    if (!url.isValid())
        return false;
    // A set opener decides alone: when it returns false, the desktop service is not tried.
    if (state().opener)
        return state().opener(url);
    return QDesktopServices::openUrl(url);
}

void KApplication::setUrlOpener(std::function<bool(const QUrl&)> opener)
{
    state().opener = std::move(opener);
}

QWidget* KApplication::currentMainWindow()
{
    if (KCoreApplication* app = KCoreApplication::instance())
        if (QWidget* w = app->mainWindow())
            return w;
    // activeWindow() belongs to QApplication, so the cast keeps non-widget programs away from it.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) ? QApplication::activeWindow()
                                                                     : nullptr;
}

int KApplication::localeInt(const QString& name, int def)
{
    if (name == QLatin1String("TOOLTIP_EXPIRE_TIME"))
        return kToolTipExpireMs;
    return def;
}
