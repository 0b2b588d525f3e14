// SPDX-License-Identifier: AGPL-3.0-or-later
// mkpdf: writes a PDF whose pages show their numbers.
//   mkpdf --sample tests/data/sample.pdf   (how the bundled sample was made)
//   mkpdf --pages 300 --size letter --id 00112233 out.pdf

#include "kpdffixtures.h"

#include <QCommandLineParser>
#include <QFile>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QTextStream>

namespace {

// Turns command line options into a list of pages and has KPdfFixtures write them as a PDF. The
// page list comes from the built-in sample, from a count and size, or from the mixed set, and
// these share one final write; a nested page tree is written on a path of its own that returns
// early. Exit code 2 means bad arguments, 1 a file that could not be written, and 0 success.
bool parseSize(const QString& text, QSizeF* size)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("a4")) {
        *size = QSizeF(595, 842);
        return true;
    }
    if (t == QLatin1String("letter")) {
        *size = QSizeF(612, 792);
        return true;
    }
    // The text is already trimmed and in lower case, so "612X792" matches too. The anchors refuse
    // signs, units and trailing text; "595.5x842" yields 595.5 and 842.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^(\\d+(?:\\.\\d+)?)x(\\d+(?:\\.\\d+)?)$")).match(t);
    if (!m.hasMatch())
        return false;
    *size = QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
    // Both sides must lie between 3 and 14400, limits included. The size has been stored by now,
    // so callers must go by the return value: "2x800" fills it and still fails.
    return size->width() >= 3 && size->height() >= 3 && size->width() <= 14400 &&
           size->height() <= 14400;
}

// Sets only title and text, so the page size is whatever a new Page starts with. Numbers shown on
// the pages begin at one, hence i + 1.
QVector<KPdfFixtures::Page> samplePages()
{
    const int count = 12;
    QVector<KPdfFixtures::Page> pages(count);
    for (int i = 0; i < count; ++i) {
        pages[i].title = QStringLiteral("Page %1").arg(i + 1);
        pages[i].text = QStringLiteral("folioshift sample document, page %1 of %2.\n"
                                       "Every page shows its number, so page commands can be "
                                       "checked by eye and with pdftotext.")
                            .arg(i + 1)
                            .arg(count);
    }
    return pages;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes a PDF whose pages show their numbers."));
    parser.addHelpOption();
    const QCommandLineOption sample(
        QStringLiteral("sample"),
        QStringLiteral("The bundled sample: 12 A4 pages with a little text."));
    const QCommandLineOption pages(QStringLiteral("pages"),
                                   QStringLiteral("Number of pages (default 1)."),
                                   QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption size(QStringLiteral("size"),
                                  QStringLiteral("a4, letter or WxH in points (default a4)."),
                                  QStringLiteral("size"), QStringLiteral("a4"));
    const QCommandLineOption id(QStringLiteral("id"), QStringLiteral("First /ID string, in hex."),
                                QStringLiteral("hex"));
    const QCommandLineOption fanout(
        QStringLiteral("fanout"),
        QStringLiteral("Nest the page tree: /Pages nodes of n kids each (default: all pages under "
                       "the root)."),
        QStringLiteral("n"));
    const QCommandLineOption mixed(
        QStringLiteral("mixed"),
        QStringLiteral("Letter pages with text, graphics and images, every 20th one of the "
                       "labelled blank-page kinds; the one-based numbers of the blank ones go to "
                       "file, one a line."),
        QStringLiteral("file"));
    parser.addOptions({sample, pages, size, id, fanout, mixed});
    parser.addPositionalArgument(QStringLiteral("output"),
                                 QStringLiteral("The PDF file to write."));
    // process() ends the program by itself for --help and for unknown options, so the code below
    // sees only options that were parsed.
    parser.process(app);

    if (parser.positionalArguments().size() != 1) {
        err << "mkpdf: give exactly one output file\n";
        return 2;
    }
    const QString out = parser.positionalArguments().constFirst();
    // Two hex digits make one byte, so --id 00112233 gives the four bytes 00 11 22 33.
    QByteArray fileId = QByteArray::fromHex(parser.value(id).toLatin1());
    // The sample carries a fixed identifier, as files from real writers do.
    if (parser.isSet(sample) && !parser.isSet(id))
        fileId = QByteArrayLiteral("folioshift-sample");

    QVector<KPdfFixtures::Page> list;
    // The sample is fixed, so this branch neither reads nor checks the page count, size, fanout
    // and mixed options.
    if (parser.isSet(sample)) {
        list = samplePages();
    } else {
        bool ok = false;
        const int n = parser.value(pages).toInt(&ok);
        QSizeF points;
        // toInt() returns 0 for text that is not a number, and 0 is an accepted count, so only the
        // flag tells the two apart.
        if (!ok || n < 0 || n > 1000000) {
            err << "mkpdf: bad page count " << parser.value(pages) << '\n';
            return 2;
        }
        if (!parseSize(parser.value(size), &points)) {
            err << "mkpdf: bad page size " << parser.value(size) << '\n';
            return 2;
        }
        if (parser.isSet(fanout)) {
            const int kids = parser.value(fanout).toInt(&ok);
            // At least two kids are needed for a tree to narrow towards its root: 300 pages at 10
            // kids each need 30 nodes, then 3, whereas one kid per node would never reduce the
            // count.
            if (!ok || kids < 2) {
                err << "mkpdf: bad fanout " << parser.value(fanout) << '\n';
                return 2;
            }
            QString error;
            if (!KPdfFixtures::writeNestedPdf(out, n, kids, points, &error)) {
                err << "mkpdf: " << error << '\n';
                return 1;
            }
            // The nested writer has already produced the whole file, so neither --id nor --mixed
            // plays a part on this path.
            return 0;
        }
        list.resize(n);
        for (int i = 0; i < n; ++i) {
            list[i].size = points;
            list[i].title = QStringLiteral("Page %1").arg(i + 1);
        }
        if (parser.isSet(mixed)) {
            QVector<int> blank;
            // Replaces the list built just above, so --size is still checked but does not shape
            // these pages.
            list = KPdfFixtures::mixedPages(n, &blank);
            QFile labels(parser.value(mixed));
            // The label file is opened before the PDF is written, so a bad path for it stops the
            // run without producing a PDF.
            if (!labels.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                err << "mkpdf: cannot write " << labels.fileName() << '\n';
                return 1;
            }
            // The collected indexes count from zero and the file counts from one, so index 19 is
            // written as 20.
            for (int page : qAsConst(blank))
                labels.write(QByteArray::number(page + 1) + '\n');
        }
    }

    QString error;
    // The sample, plain and mixed lists all end here. The writer reports failure through its
    // return value, with the reason in the error text.
    if (!KPdfFixtures::writePdf(out, list, fileId, &error)) {
        err << "mkpdf: " << error << '\n';
        return 1;
    }
    return 0;
}
