// SPDX-License-Identifier: AGPL-3.0-or-later
// folio: a small PDF page editor, the reference host of the page-commands module.
//   folio [FILE.pdf]          the editor window (on the file)
//   folio --lang de ...       any of these in another language than the system's
//   folio --tour FILE.pdf     headless: open, run the merge command twice, report, exit
//   folio run ACTION [options] IN.pdf -o OUT.pdf
//                             headless: one page command through the module's dialogs

#include "katomicfile.h"
#include "kfoliomainwindow.h"
#include "kfoliorun.h"
#include "kfolioscreenshots.h"
#include "kfoliotour.h"
#include "kapptranslators.h"
#include "kpdfblankdetector.h"
#include "kxapplication.h"

#include <QCommandLineParser>
#include <QTextStream>

#include <cstdio>
#include <cstring>

namespace {

bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// "folio run ACTION ...": a command of its own with its own options, parsed apart from the
// window's.
bool isRunCommand(int argc, char** argv)
{
    return argc > 1 && !std::strcmp(argv[1], "run");
}

// Whether the command line asks for something that shows no window (decided before the
// application object exists, since that needs a platform).
bool isHeadless(int argc, char** argv)
{
    if (isRunCommand(argc, argv))
        return true;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (!std::strcmp(a, "--tour") || !std::strcmp(a, "--help") || !std::strcmp(a, "-h") ||
            !std::strcmp(a, "--help-all") || !std::strcmp(a, "--version") || !std::strcmp(a, "-v"))
            return true;
    }
    return false;
}

// Headless runs promise one line per failure: the platform's and Qt's own chatter (offscreen
// size hints, a missing runtime folder) is dropped unless $FOLIO_VERBOSE is set; our own
// categories ("folio.*") and fatal messages still go through.
void quietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const bool ours = context.category && !std::strncmp(context.category, "folio.", 6);
    if (type == QtFatalMsg || type == QtCriticalMsg || ours)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

// Takes "--lang X" / "--lang=X" out of `args` (so that "folio run" and the window both accept
// it) and returns X.
QString takeLanguage(QStringList& args)
{
    QString language;
    for (int i = 1; i < args.size();) {
        if (args.at(i) == QLatin1String("--lang") && i + 1 < args.size()) {
            language = args.at(i + 1);
            args.erase(args.begin() + i, args.begin() + i + 2);
        } else if (args.at(i).startsWith(QLatin1String("--lang="))) {
            language = args.at(i).mid(7);
            args.removeAt(i);
        } else {
            ++i;
        }
    }
    return language;
}

int runWindow(const QStringList& files)
{
    KFolioMainWindow window;
    window.loadModule();
    window.show();
    if (!files.isEmpty())
        window.openFile(files.first());
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    KPdfBlankDetector::prepareProcess();
    KAtomicFile::installSignalCleanup();
    const bool headless = isHeadless(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !hasDisplay()) {
        if (!headless) {
            std::fputs("folio: no display; run headless with: folio --tour FILE.pdf\n", stderr);
            return 1;
        }
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    // A run puts no window on a screen (the module's dialogs are answered unseen): the plainest
    // platform plug-in does, without the fonts and services of the others and without a
    // display, whatever the session offers (starting the offscreen one took 6 ms more, a fifth
    // of a small run).
    if (isRunCommand(argc, argv))
        qputenv("QT_QPA_PLATFORM", "minimal");
    if (isRunCommand(argc, argv) && qEnvironmentVariableIsEmpty("FOLIO_VERBOSE"))
        qInstallMessageHandler(quietMessages);
    // Icons drawn for the screen's scale (QT_SCALE_FACTOR=1.5 and the like), not scaled up.
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    KxApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    app.translator()->setLocale(KAppTranslators::chosenLocale(takeLanguage(arguments)));
    app.translator()->installHostTranslation();

    if (isRunCommand(argc, argv)) {
        QTextStream out(stdout);
        QTextStream err(stderr);
        return KFolioRun::run(arguments.mid(2), out, err, true);
    }

    QCommandLineParser parser;
    parser.setApplicationDescription(QCoreApplication::translate(
        "main",
        "A small PDF page editor. Without options it opens its window, on FILE when given.\n"
        "The page commands come from libfolioshift.so in folio's library folder "
        "(or $FOLIO_MODULE_PATH).\n"
        "\n"
        "Headless page commands:\n"
        "  folio run ACTION [options] IN.pdf -o OUT.pdf\n"
        "ACTION is reverse, merge, delete, insert, delete-blank, detect-blank, move, rotate,\n"
        "extract or duplicate;\n"
        "folio run --help lists the options and exit codes."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption tour(
        QStringLiteral("tour"),
        QCoreApplication::translate(
            "main", "Run headless on FILE: print its page count, run the merge command "
                    "twice and print the merge panel's state and the usage events "
                    "after each. Exit status 0, 1 when FILE cannot be opened, 2 when "
                    "the page commands cannot be loaded."));
    parser.addOption(tour);
    const QCommandLineOption raw(
        QStringLiteral("raw"),
        QCoreApplication::translate("main", "With --tour: print the usage events' fields as "
                                            "they were posted (key=value)."));
    parser.addOption(raw);
    const QCommandLineOption screenshots(
        QStringLiteral("screenshots"),
        QCoreApplication::translate(
            "main", "Write the README's pictures of the empty window, of the window on FILE "
                    "and of the reverse command in progress (on BIG.pdf when given) into "
                    "FOLDER (needs a display, Xvfb will do; the reversed file large enough "
                    "for the progress dialog to show)."),
        QStringLiteral("FOLDER"));
    parser.addOption(screenshots);
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QCoreApplication::translate("main", "The PDF file to open."),
                                 QStringLiteral("[FILE.pdf]"));
    const QCommandLineOption lang(
        QStringLiteral("lang"),
        QCoreApplication::translate("main", "Show the window and the page commands in LANGUAGE "
                                            "(de, zh_CN, en) instead of the system's."),
        QStringLiteral("LANGUAGE"));
    parser.addOption(lang);
    parser.process(app);

    const QStringList files = parser.positionalArguments();
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (parser.isSet(tour)) {
        if (files.size() != 1) {
            err << "folio: --tour needs exactly one FILE.pdf" << Qt::endl;
            return 1;
        }
        return KFolioTour::run(files.first(), out, err, QString(), parser.isSet(raw));
    }
    if (parser.isSet(screenshots)) {
        if (files.size() != 1 && files.size() != 2) {
            err << "folio: --screenshots needs FILE.pdf [BIG.pdf]" << Qt::endl;
            return 1;
        }
        return KFolioScreenshots::run(parser.value(screenshots), files.first(),
                                      files.value(1, files.first()));
    }
    if (files.size() > 1) {
        err << "folio: one FILE at a time" << Qt::endl;
        return 1;
    }
    return runWindow(files);
}
