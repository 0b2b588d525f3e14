// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// The merge-pages panel as data: shown or hidden, and the file it merges from. The module drives
// it through the view's IKMergePagesPanel; the app binds its side panel to the signals. GUI
// thread only.

#include "pdf_global.h"

#include <QObject>
#include <QString>

class HOST_PDF_EXPORT KMergePanelModel final : public QObject
{
    Q_OBJECT
public:
    explicit KMergePanelModel(QObject* parent = nullptr);

    bool isShown() const { return m_shown; }
    void show() { setShown(true); }
    void hide() { setShown(false); }
    void setShown(bool shown);

    QString source() const { return m_source; }
    void setSource(const QString& source);

signals:
    void shownChanged(bool shown);
    void sourceChanged(const QString& source);

private:
    bool m_shown = false;
    QString m_source;
};
