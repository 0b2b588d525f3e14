// SPDX-License-Identifier: MIT
#pragma once

// The host application's shell services: the skin, icons, theme-change notification, the
// current help link and the current main window. Static functions on the GUI thread; the skin
// lives as long as the QApplication.

#include "shell_global.h"

#include <QEvent>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVector>

#include <functional>

class QWidget;

class HOST_SHELL_EXPORT KAppSkin : public QObject
{
    Q_OBJECT
public:
    explicit KAppSkin(QObject* parent = nullptr);
    ~KAppSkin() override;

    // Puts `object` in an icon colour group: it gets the dynamic property "iconColorGroup" and
    // the theme-change event like the widgets of KApplication::addThemeChangeWidget.
    void regIconColorGroupObject(QObject* object, const QString& group);
    QString iconColorGroup(const QObject* object) const;

    // Drops the host style's basic look from `widget` (its "fundamentalStyle" hint), so a
    // style sheet alone decides it.
    void clearFundamentalStyleHint(QWidget* widget);

signals:
    // After the theme changed and every registered object got the event.
    void themeChanged();

private:
    friend class KApplication;
    void notifyObjects();

    QVector<QPointer<QObject>> m_objects;
};

class HOST_SHELL_EXPORT KApplication
{
public:
    // Sent (not posted) to every registered widget when the theme changes.
    static constexpr QEvent::Type ThemeChangeEvent = QEvent::Type(32778);

    // The skin, or null without a QApplication.
    static KAppSkin* skin();
    // KDrawHelper::loadIcon.
    static QIcon loadIcon(const QString& name);

    static void addThemeChangeWidget(QWidget* widget);
    static void removeThemeChangeWidget(QWidget* widget);
    // Loads a theme (KDrawHelper::loadTheme) and tells the widgets; false when it cannot be read.
    static bool loadTheme(const QString& path);
    // Sends ThemeChangeEvent to every registered widget and object, then emits themeChanged.
    static void notifyThemeChanged();

    // The current help link.
    static void setLinkUrl(const QString& url);
    static QString linkUrl();
    // Opens the current help link; false when it is empty or cannot be opened.
    static bool openUrl();
    // Replaces QDesktopServices::openUrl (tests); an empty function restores it.
    static void setUrlOpener(std::function<bool(const QUrl&)> opener);

    // The host main window (KCoreApplication::mainWindow()), else the active window, else null.
    static QWidget* currentMainWindow();

    // A localisation integer of the host: "TOOLTIP_EXPIRE_TIME" (10000 ms); `def` otherwise.
    static int localeInt(const QString& name, int def = 0);
};
