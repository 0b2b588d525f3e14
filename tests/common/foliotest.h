// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// What every test executable shares: a KxApplication with its settings store in a temporary
// folder (so no test reads or writes the user's settings), and paths to the fixtures.

#include "kxapplication.h"

#include <QString>
#include <QTemporaryDir>
#include <QtTest>

namespace foliotest {

// The temporary settings folder of this test run.
QString settingsDirectory();
// A fixture under tests/data.
QString dataFile(const QString& name);
// The damaged PDFs of the shared corpus.
QString corpusDirectory();
// The folder with the built binaries (module, app).
QString binDirectory();

// Prepares the environment before the application object exists.
void prepareEnvironment();

// Fails the running test with `message`: what KModalDialogHelper reports through in the tests
// (prepareEnvironment sets it).
void failRunningTest(const QString& message);

// Ends the run with a message when a modal dialog stays open for `seconds`: a dialog no test
// answers (an error box after a failure, say) would otherwise hold the run until ctest kills it.
void watchStrayDialogs(int seconds = 30);

} // namespace foliotest

#define FOLIO_TEST_MAIN(TestObject)                                                              \
    int main(int argc, char** argv)                                                              \
    {                                                                                            \
        foliotest::prepareEnvironment();                                                         \
        KxApplication app(argc, argv);                                                           \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                 \
        foliotest::watchStrayDialogs();                                                          \
        TestObject tc;                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                               \
        return QTest::qExec(&tc, argc, argv);                                                    \
    }
