// SPDX-License-Identifier: AGPL-3.0-or-later
// The least a process with Qt Widgets does: create a QApplication (offscreen platform unless
// QT_QPA_PLATFORM says otherwise) and exit; with "module PATH" also load the page commands module
// as the app does (every symbol resolved) and create its entry object.
#include <QApplication>
#include <QLibrary>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool module = argc == 3 && std::strcmp(argv[1], "module") == 0;
    if (!module && !(argc == 2 && std::strcmp(argv[1], "widgets") == 0)) {
        std::fprintf(stderr, "usage: %s widgets | module PATH\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    if (module) {
        QLibrary library(QString::fromLocal8Bit(argv[2]));
        library.setLoadHints(QLibrary::ResolveAllSymbolsHint | QLibrary::PreventUnloadHint);
        if (!library.load()) {
            std::fprintf(stderr, "%s\n", qPrintable(library.errorString()));
            return 1;
        }
        using Entry = QObject* (*)();
        auto entry = reinterpret_cast<Entry>(library.resolve("GetAppEntryObject"));
        if (!entry || !entry()) {
            std::fprintf(stderr, "%s: no entry object\n", argv[2]);
            return 1;
        }
    }
    return 0;
}
