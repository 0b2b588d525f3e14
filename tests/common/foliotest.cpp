// SPDX-License-Identifier: AGPL-3.0-or-later
#include "foliotest.h"

#include "kmodaldialoghelper.h"
#include "ksettings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace foliotest {

// The folder is created on the first call and shared by every later one, so all callers in a run
// see the same path.
static QTemporaryDir& settingsDir()
{
    static QTemporaryDir dir;
    return dir;
}

QString settingsDirectory() { return settingsDir().path(); }

QString dataFile(const QString& name) { return QStringLiteral(FOLIO_TEST_DATA_DIR "/") + name; }

QString corpusDirectory() { return QDir::cleanPath(QStringLiteral(FOLIO_CORPUS_DIR)); }

QString binDirectory() { return QStringLiteral(FOLIO_BIN_DIR); }

void watchStrayDialogs(int seconds)
{
    // Needs the application object to exist: it owns the timer, whose ticks also arrive inside a
    // modal dialog's own event loop.
    auto* timer = new QTimer(qApp);
    struct Seen
    {
        // Becomes null when the dialog is destroyed, so a later dialog at the same address still
        // counts as new.
        QPointer<QWidget> dialog;
        QElapsedTimer since;
    };
    auto seen = std::make_shared<Seen>();
    QObject::connect(timer, &QTimer::timeout, [seen, seconds] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != seen->dialog) {
            seen->dialog = modal;
            seen->since.start();
            return;
        }
        // With no dialog the test stops at !modal, before reading a clock that may never have
        // started. With seconds = 30, the limit is 30000 ms from the tick that first saw the
        // dialog.
        if (!modal || seen->since.elapsed() < qint64(seconds) * 1000)
            return;
        QString text = modal->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            text += QStringLiteral(": ") + box->text();
        std::fprintf(stderr, "a %s stayed open for %d s without a test answering it (%s)\n",
                     modal->metaObject()->className(), seconds, qPrintable(text));
        // _Exit flushes no stdio buffers, so the message goes out first.
        std::fflush(stderr);
        std::_Exit(3);
    });
    timer->start(1000);
}

void prepareEnvironment()
{
    // A platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    KSettings::setStoreDirectory(settingsDirectory());
    qputenv("FOLIO_SETTINGS_DIR", settingsDirectory().toLocal8Bit());
    // A dialog a test meant to answer and did not fails the test.
    KModalDialogHelper::setFailureReporter(failRunningTest);
}

void failRunningTest(const QString& message)
{
    // The reported location is this line, so the message must identify the failure.
    QTest::qFail(qPrintable(message), __FILE__, __LINE__);
}

} // namespace foliotest
