// SPDX-License-Identifier: AGPL-3.0-or-later
// pdfsavedriver MODE FILE [--force]: opens FILE, reverses its pages and saves over it, for the
// tests that run a save in a process of its own (with faults injected, or killed half-way).
//   incremental     save(): the original bytes and an update after them
//   compact         saveAs(FILE, compact): a full rewrite by MuPDF's writer
//   copying         saveAs(FILE, not compact): the full rewrite that copies unchanged objects
//   incremental-as  saveIncrementalAs(FILE): what save() writes, through the call that can
//                   name another target
// --force allows a read-only FILE. Exit 0; 1 with the error as one line on stderr; 2 for bad use.

#include "katomicfile.h"
#include "kpdfhostdocument.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    KAtomicFile::installSignalCleanup();
    const QStringList args = app.arguments().mid(1);
    const QString mode = args.value(0);
    const QString path = args.value(1);
    const QStringList modes{QStringLiteral("incremental"), QStringLiteral("compact"),
                            QStringLiteral("copying"), QStringLiteral("incremental-as")};
    if (path.isEmpty() || !modes.contains(mode)) {
        std::fprintf(stderr, "usage: pdfsavedriver %s FILE [--force]\n",
                     qPrintable(modes.join(QLatin1Char('|'))));
        return 2;
    }
    QString error;
    KComPtr<KPdfHostDocument> document = KPdfHostDocument::open(path, &error);
    if (!document) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const int pages = document->pageCount();
    if (pages > 1 && document->ReversePages(0, pages - 1, pages / 2, nullptr) != S_OK) {
        std::fputs("the pages were not reversed\n", stderr);
        return 1;
    }
    KPdfHostDocument::SaveOptions options;
    options.overwriteReadOnly = args.contains(QStringLiteral("--force"));
    bool saved;
    if (mode == QLatin1String("incremental"))
        saved = document->save(options, &error);
    else if (mode == QLatin1String("incremental-as"))
        saved = document->saveIncrementalAs(path, options, &error);
    else
        saved = document->saveAs(path, mode == QLatin1String("compact"), options, &error);
    if (!saved) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
