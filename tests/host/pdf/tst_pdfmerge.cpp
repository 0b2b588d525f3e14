// SPDX-License-Identifier: AGPL-3.0-or-later
// Merging through the document, saved and read back with qpdf and pdftotext: what the merged
// pages carry (annotations, links, form fields, outline entries), sources with nothing to merge,
// pages written as direct dictionaries, and drawing and blank-page detection of such files.

#include "foliotest.h"

#include "kpdfblankdetector.h"
#include "kpdffixtures.h"
#include "kpdfhostdocument.h"
#include "kpdfmergeoperation.h"
#include "kpdfpagerenderer.h"
#include "kpdfpagesoperaparam.h"
#include "pdftestsupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

using pdftest::Callback;

namespace {

// A PDF file of the given objects (object i + 1 is objects[i]) and its cross-reference table,
// written by hand: MuPDF would make every page an object of its own.
QByteArray handWrittenPdf(const QList<QByteArray>& objects)
{
    QByteArray out = "%PDF-1.7\n";
    QList<int> offsets;
    // The offset is taken before the object is written, so it points at the object's number. The
    // first one is always 9, the length of the header line.
    for (int i = 0; i < objects.size(); ++i) {
        offsets << out.size();
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    // Taken before the table is added: startxref has to give the byte at which the word xref
    // begins.
    const int xref = out.size();
    // The table starts with entry 0, the head of the free list, so it has one entry more than
    // there are objects: five objects give "0 6".
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // Readers find entries by position, so each must be exactly 20 bytes: ten digits, a space,
    // five digits, a space, the letter n, a space and a line end. Offset 9 becomes "0000000009
    // 00000 n ".
    for (int offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    // The root is fixed at object 1, so the first element of the list must be the catalog. /Size
    // counts entry 0 as well.
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

// A stream object's text with /Length set to the size of data alone; the line end in front of
// endstream is not counted. Further dictionary entries come in through dict, and empty data gives
// a valid stream of length 0.
QByteArray stream(const QByteArray& data, const QByteArray& dict = QByteArray())
{
    return "<< /Length " + QByteArray::number(data.size()) + " " + dict + " >>\nstream\n" + data +
           "\nendstream";
}

// Gives the content stream and not the page. It draws with /F1, which the page's resources must
// define, and puts the text into a PDF string without escaping, so the text must hold no
// unbalanced parentheses and no backslashes.
QByteArray textPage(const QByteArray& text)
{
    return stream("BT /F1 24 Tf 72 700 Td (" + text + ") Tj ET");
}

// A page dictionary whose contents are the object of the given number. It refers to object 2 as
// its parent and object 3 as its font, so each list that uses it must put the page tree second and
// a font third. annots is the text of an array; when it is empty the entry is left out.
QByteArray page(int contents, const QByteArray& annots = QByteArray())
{
    return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 "
           "R >> >> /Contents " +
           QByteArray::number(contents) + " 0 R" +
           (annots.isEmpty() ? QByteArray() : " /Annots " + annots) + " >>";
}

// Helvetica is one of the standard PDF fonts, so no font file has to be embedded.
const QByteArray kFont = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

// Three pages; page 1 links to page 3 directly, page 2 through a named destination, page 3 to
// a web address. The outline: page 1, page 3 (named, with a child on page 2), the web address.
QByteArray linksPdf()
{
    // The references are plain numbers, so an object's place in this list matters: 4 to 6 are the
    // pages, 7 to 9 their contents, 10 to 12 the links, 13 the outline and 14 to 17 its items.
    // Inserting one shifts all that follow. The outline's /Count of 4 is three top items and one
    // open child.
    return handWrittenPdf({
        "<< /Type /Catalog /Pages 2 0 R /Outlines 13 0 R /Names << /Dests << /Names [(third) [6 "
        "0 R /Fit]] >> >> >>",
        "<< /Type /Pages /Kids [4 0 R 5 0 R 6 0 R] /Count 3 >>",
        kFont,
        page(7, "[10 0 R]"),
        page(8, "[11 0 R]"),
        page(9, "[12 0 R]"),
        textPage("Link one"),
        textPage("Link two"),
        textPage("Link three"),
        "<< /Type /Annot /Subtype /Link /Rect [72 600 200 640] /Border [0 0 0] /P 4 0 R /Dest [6 "
        "0 R /XYZ 0 792 0] >>",
        "<< /Type /Annot /Subtype /Link /Rect [72 600 200 640] /Border [0 0 0] /P 5 0 R /A << /S "
        "/GoTo /D (third) >> >>",
        "<< /Type /Annot /Subtype /Link /Rect [72 600 200 640] /Border [0 0 0] /P 6 0 R /A << /S "
        "/URI /URI (https://example.org/) >> >>",
        "<< /Type /Outlines /First 14 0 R /Last 16 0 R /Count 4 >>",
        "<< /Title (One) /Parent 13 0 R /Next 15 0 R /Dest [4 0 R /Fit] >>",
        "<< /Title (Three) /Parent 13 0 R /Prev 14 0 R /Next 16 0 R /A << /S /GoTo /D (third) >> "
        "/First 17 0 R /Last 17 0 R /Count 1 >>",
        "<< /Title (Web) /Parent 13 0 R /Prev 15 0 R /A << /S /URI /URI (https://example.org/) >> "
        ">>",
        "<< /Title (Two) /Parent 15 0 R /Dest [5 0 R /Fit] >>",
    });
}

// One page with a filled text field "name" and a field "address" whose kid "city" is filled,
// each with its appearance (so pdftotext shows the values), or without one for MuPDF to make.
QByteArray formPdf(bool appearances = true)
{
    // The box is 200 by 24, the size of both widgets' rectangles (72 to 272 across, 500 to 524 and
    // 400 to 424 up), so the appearance is drawn unscaled.
    const QByteArray ap = "/Resources << /Font << /Helv 3 0 R >> >> /Type /XObject /Subtype "
                          "/Form /BBox [0 0 200 24]";
    // Without appearances, objects 7 and 10 are still written but nothing refers to them, so the
    // other numbers hold in both variants.
    const QByteArray name = appearances ? " /AP << /N 7 0 R >>" : "";
    const QByteArray city = appearances ? " /AP << /N 10 0 R >>" : "";
    // /Fields lists the top of each field: 6 is field and widget in one, 8 has no widget of its
    // own and reaches 9 through /Kids. The full name joins the parts, which makes the second one
    // "address.city".
    return handWrittenPdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [6 0 R 8 0 R] /DA (/Helv 0 Tf 0 g) "
        "/DR << /Font << /Helv 3 0 R >> >>" +
            QByteArray(appearances ? "" : " /NeedAppearances true") + " >> >>",
        "<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        page(5, "[6 0 R 9 0 R]"),
        textPage("Form page"),
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Alice) /Rect [72 500 272 524] /P "
        "4 0 R /F 4 /DA (/Helv 12 Tf 0 g)" +
            name + " >>",
        stream("/Tx BMC BT /Helv 12 Tf 2 6 Td (Alice) Tj ET EMC", ap),
        "<< /T (address) /FT /Tx /Kids [9 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /T (city) /Parent 8 0 R /V (Paris) /Rect [72 400 272 "
        "424] /P 4 0 R /F 4 /DA (/Helv 12 Tf 0 g)" +
            city + " >>",
        stream("/Tx BMC BT /Helv 12 Tf 2 6 Td (Paris) Tj ET EMC", ap),
    });
}

// Three pages "Page 1" to "Page 3"; page 2 is a direct dictionary inside /Kids.
QByteArray directPdf()
{
    // The contents are out of page order: object 4 draws stream 7, "Page 1"; the page inside /Kids
    // draws stream 6, "Page 2"; object 5 draws stream 8, "Page 3". Having no object number, the
    // middle page cannot be named by a reference.
    return handWrittenPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [4 0 R << /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
        "/Resources << /Font << /F1 3 0 R >> >> /Contents 6 0 R >> 5 0 R] /Count 3 >>",
        kFont,
        page(7),
        page(8),
        textPage("Page 2"),
        textPage("Page 1"),
        textPage("Page 3"),
    });
}

// One page whose outline goes round in circles, whose widget's field is its own grandparent,
// and whose link's action follows itself.
QByteArray tangledPdf()
{
    // The loops are item 7 as its own first child, item 8 leading back to 7 through /Next, 9 and
    // 10 as each other's parent, and action 12 as its own /Next. A walk that does not remember
    // where it has been would not end on any of them.
    return handWrittenPdf({
        "<< /Type /Catalog /Pages 2 0 R /Outlines 6 0 R /AcroForm << /Fields [10 0 R] >> >>",
        "<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
        kFont,
        page(5, "[9 0 R 11 0 R]"),
        textPage("Tangled"),
        "<< /Type /Outlines /First 7 0 R /Last 8 0 R /Count 2 >>",
        "<< /Title (A) /Parent 6 0 R /Next 8 0 R /First 7 0 R /Last 7 0 R /Count 1 /Dest [4 0 R "
        "/Fit] >>",
        "<< /Title (B) /Parent 6 0 R /Prev 7 0 R /Next 7 0 R /Dest [4 0 R /Fit] >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (w) /V (x) /Parent 10 0 R /Rect [72 500 272 "
        "524] /P 4 0 R >>",
        "<< /T (f) /Parent 9 0 R /Kids [9 0 R] >>",
        "<< /Type /Annot /Subtype /Link /Rect [72 600 200 640] /P 4 0 R /A 12 0 R >>",
        "<< /S /URI /URI (https://example.org/) /Next 12 0 R >>",
    });
}

// A well-formed file whose page tree says it holds nothing, unlike lostPagesPdf(), whose tree
// promises a page.
QByteArray emptyPdf()
{
    return handWrittenPdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"});
}

// Two pages; the second is an object the file does not have.
QByteArray halfLostPdf()
{
    // The list has five objects, so the reference to 9 leads nowhere while /Count still says 2.
    return handWrittenPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                           "<< /Type /Pages /Kids [4 0 R 9 0 R] /Count 2 >>", kFont, page(5),
                           textPage("Kept")});
}

// A page tree whose only page is an object the file does not have.
QByteArray lostPagesPdf()
{
    return handWrittenPdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [9 0 R] /Count 1 >>"});
}

// The text of one page, counted from 1, read from pdftotext's standard output. Line breaks and the
// form feed at the end are folded into single spaces or dropped, so a page fits on one line and an
// empty page gives an empty string.
QString pageText(const QString& path, int page)
{
    const QString n = QString::number(page);
    return QString::fromUtf8(pdftest::runTool(QStringLiteral("pdftotext"),
                                              {QStringLiteral("-f"), n, QStringLiteral("-l"), n,
                                               path, QStringLiteral("-")}))
        .simplified();
}

// What qpdf reads in a saved file, one line per page and one for the outline:
//   "<text> | link>p6 | uri | field name=Alice"   (an annotation's kind and where it goes)
//   "outline: One>p4 Three>p6 (Two>p5) Web"
// A link or outline item whose destination is no page of the file reads ">?".
QStringList describe(const QString& path)
{
    // The sections are limited to those read below. The stream data is not among them: the page
    // text comes from pdftotext.
    const QByteArray json =
        pdftest::runTool(QStringLiteral("qpdf"),
                         {QStringLiteral("--json=2"), QStringLiteral("--json-key=pages"),
                          QStringLiteral("--json-key=qpdf"), QStringLiteral("--json-key=acroform"),
                          QStringLiteral("--json-key=outlines"), path});
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    // In version 2 of qpdf's JSON this entry is an array of two: facts about the file, then the
    // map of objects.
    const QJsonObject objects = root.value(QStringLiteral("qpdf")).toArray().at(1).toObject();
    // Gives a dictionary whether it was written in place or by reference: "4 0 R" is looked up as
    // "obj:4 0 R". A reference to nothing, or to something other than a dictionary, gives an empty
    // object, so callers can ask on without checking.
    const auto object = [&objects](const QJsonValue& v) {
        return v.isString() ? objects.value(QStringLiteral("obj:") + v.toString())
                                  .toObject()
                                  .value(QStringLiteral("value"))
                                  .toObject()
                            : v.toObject();
    };
    // Page object to its place in the file, counted from 1, so that destinations can be told as
    // page numbers instead of object numbers, which change from save to save.
    QHash<QString, int> position;
    const QJsonArray pages = root.value(QStringLiteral("pages")).toArray();
    for (const QJsonValue& p : pages)
        position.insert(p.toObject().value(QStringLiteral("object")).toString(),
                        p.toObject().value(QStringLiteral("pageposfrom1")).toInt());
    QHash<QString, QString> fields; // widget object -> "name=value"
    for (const QJsonValue& f : root.value(QStringLiteral("acroform"))
                                   .toObject()
                                   .value(QStringLiteral("fields"))
                                   .toArray()) {
        const QJsonObject o = f.toObject();
        QString value = o.value(QStringLiteral("value")).toString();
        // qpdf marks text strings with "u:"; "u:Alice" is kept as "Alice".
        if (value.startsWith(QLatin1String("u:")))
            value = value.mid(2);
        // Keyed by the widget and not by the field, because a page's annotation list names
        // widgets.
        fields.insert(o.value(QStringLiteral("annotation"))
                          .toObject()
                          .value(QStringLiteral("object"))
                          .toString(),
                      o.value(QStringLiteral("fullname")).toString() + QLatin1Char('=') + value);
    }
    // An explicit destination is an array that begins with the page. A named one is a string, so
    // its array is empty and it reads ">?" even where the name exists; this is how the tests tell
    // the two kinds apart.
    const auto target = [&](const QJsonValue& dest) {
        const QString page = dest.toArray().at(0).toString();
        return position.contains(page) ? QStringLiteral(">p%1").arg(position.value(page))
                                       : QStringLiteral(">?");
    };

    QStringList lines;
    for (const QJsonValue& p : pages) {
        const QString ref = p.toObject().value(QStringLiteral("object")).toString();
        QStringList parts{pageText(path, position.value(ref))};
        QJsonValue list = object(QJsonValue(ref)).value(QStringLiteral("/Annots"));
        // The annotation list may itself be an object of its own. object() gives dictionaries
        // only, so the array is fetched here by hand.
        if (list.isString())
            list = objects.value(QStringLiteral("obj:") + list.toString())
                       .toObject()
                       .value(QStringLiteral("value"));
        const QJsonArray annots = list.toArray();
        for (const QJsonValue& a : annots) {
            const QJsonObject annot = object(a);
            const QString subtype = annot.value(QStringLiteral("/Subtype")).toString();
            // Empty if the link has no action. A link with neither destination nor action would
            // still add an empty part and leave a " | " at the end of the line, so one that has
            // been removed cannot be mistaken for one that was merely emptied.
            const QJsonObject action = object(annot.value(QStringLiteral("/A")));
            if (subtype == QLatin1String("/Link")) {
                if (annot.contains(QStringLiteral("/Dest")))
                    parts << QStringLiteral("link") + target(annot.value(QStringLiteral("/Dest")));
                else if (action.value(QStringLiteral("/S")).toString() == QLatin1String("/GoTo"))
                    parts << QStringLiteral("link") + target(action.value(QStringLiteral("/D")));
                else
                    parts << action.value(QStringLiteral("/S")).toString().mid(1).toLower();
            } else if (subtype == QLatin1String("/Widget")) {
                // Looked up by the widget's reference; a widget that the form does not list reads
                // "field ?".
                parts << QStringLiteral("field ") + fields.value(a.toString(), QStringLiteral("?"));
            } else {
                parts << subtype.mid(1).toLower();
            }
        }
        lines << parts.join(QStringLiteral(" | "));
    }
    // Held in a std::function because the lambda has to call itself for the children.
    std::function<QStringList(const QJsonArray&)> outline = [&](const QJsonArray& items) {
        QStringList out;
        for (const QJsonValue& v : items) {
            const QJsonObject o = v.toObject();
            QString item = o.value(QStringLiteral("title")).toString();
            // An item without a destination, such as one that opens a web address, is given by its
            // title alone.
            if (!o.value(QStringLiteral("dest")).toArray().isEmpty())
                item += target(o.value(QStringLiteral("dest")));
            out << item;
            const QStringList kids = outline(o.value(QStringLiteral("kids")).toArray());
            // Children follow their parent in brackets: a child "Two" on page 5 gives "(Two>p5)"
            // behind "Three>p6".
            if (!kids.isEmpty())
                out << QLatin1Char('(') + kids.join(QLatin1Char(' ')) + QLatin1Char(')');
        }
        return out;
    };
    // This line is there even without an outline and then reads "outline: " with the space, which
    // the expected lists must contain as well.
    lines << QStringLiteral("outline: ") +
                 outline(root.value(QStringLiteral("outlines")).toArray()).join(QLatin1Char(' '));
    return lines;
}

// Per page, the stored (still encoded) data of every stream it reaches through its own entries
// (contents, resources, annotations), as qpdf reads the file: each object once, in the order of
// a walk by sorted keys, stopping at other pages, the tree and the catalog. Two files whose
// pages carry the same streams byte for byte give the same lists. Empty when qpdf fails.
QList<QByteArray> pageStreams(const QString& path)
{
    int code = -1;
    const QByteArray json =
        pdftest::runTool(QStringLiteral("qpdf"),
                         {QStringLiteral("--json=2"), QStringLiteral("--json-stream-data=inline"),
                          QStringLiteral("--decode-level=none"), QStringLiteral("--json-key=pages"),
                          QStringLiteral("--json-key=qpdf"), path},
                         &code);
    QList<QByteArray> out;
    // qpdf ends with 3 when it has warnings but did its work, and some fixtures are odd enough for
    // that.
    if (code != 0 && code != 3)
        return out;
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    const QJsonObject objects = root.value(QStringLiteral("qpdf")).toArray().at(1).toObject();
    // Matches "12 0 R" and the like. Names start with a slash and strings with a prefix in this
    // JSON, so neither is taken for a reference.
    static const QRegularExpression reference(QStringLiteral("^\\d+ \\d+ R$"));
    // Ends the walk in circular structures and counts a stream once on a page that uses it twice.
    QSet<QString> seen;
    QByteArray data;
    std::function<void(const QJsonValue&)> walk = [&](const QJsonValue& v) {
        if (v.isArray()) {
            for (const QJsonValue& item : v.toArray())
                walk(item);
            return;
        }
        if (v.isObject()) {
            const QJsonObject dict = v.toObject();
            const QString type = dict.value(QStringLiteral("/Type")).toString();
            // An annotation can lead to its own page or to the target of a link; without this stop
            // one page's list would take in the streams of others.
            if (type == QLatin1String("/Page") || type == QLatin1String("/Pages") ||
                type == QLatin1String("/Catalog"))
                return;
            // QJsonObject goes through its keys in sorted order, so the result does not depend on
            // how a writer ordered the entries or numbered the objects. /Parent leads upwards and
            // is left out.
            for (auto it = dict.begin(); it != dict.end(); ++it)
                if (it.key() != QLatin1String("/Parent"))
                    walk(it.value());
            return;
        }
        const QString ref = v.toString();
        // Numbers, booleans and null give an empty string here and end the walk too.
        if (!reference.match(ref).hasMatch() || seen.contains(ref))
            return;
        seen.insert(ref);
        const QJsonObject object = objects.value(QStringLiteral("obj:") + ref).toObject();
        if (object.contains(QStringLiteral("stream"))) {
            const QJsonObject stream = object.value(QStringLiteral("stream")).toObject();
            // The brackets keep the bounds visible: "ab" and "c" give "[ab][c]", not the same as
            // "a" and "bc". A stream without data still leaves "[]".
            data +=
                "[" +
                QByteArray::fromBase64(stream.value(QStringLiteral("data")).toString().toLatin1()) +
                "]";
            // A form's own resources hang from its stream dictionary and may hold further streams.
            walk(stream.value(QStringLiteral("dict")));
        } else {
            walk(object.value(QStringLiteral("value")));
        }
    };
    for (const QJsonValue& p : root.value(QStringLiteral("pages")).toArray()) {
        const QString ref = p.toObject().value(QStringLiteral("object")).toString();
        // Started anew for each page, so a font or image shared by two pages counts for both. The
        // page itself is marked as seen from the start.
        seen = {ref};
        data.clear();
        const QJsonObject page = objects.value(QStringLiteral("obj:") + ref)
                                     .toObject()
                                     .value(QStringLiteral("value"))
                                     .toObject();
        // The entries are walked one by one, because walk() turns back at a dictionary of type
        // /Page and would give nothing for the page as a whole.
        for (auto it = page.begin(); it != page.end(); ++it)
            if (it.key() != QLatin1String("/Parent"))
                walk(it.value());
        out << data;
    }
    return out;
}

// Pages whose streams are written in the ways a reader must take as they are: data ending in
// bytes that look like line ends, "\r\n" around the data, a /Length of its own object, a
// compressed form drawn by the page, an image, no data at all.
QByteArray streamsPdf()
{
    const QByteArray form = "BT /F1 18 Tf 0 0 Td (Drawn form) Tj ET\n";
    // /FlateDecode expects the zlib data itself, and qCompress() writes four bytes in front of it.
    const QByteArray packed = qCompress(form).mid(4); // without Qt's length in front
    // Object 10 holds this text's length, so /Length has to be looked up before the end of the
    // data is known.
    const QByteArray elsewhere = "BT /F1 24 Tf 72 700 Td (Length elsewhere) Tj ET";
    const QByteArray returns = "BT /F1 24 Tf 72 700 Td (Carriage return) Tj ET";
    // Objects 4 to 7 and 16 are the pages. The first one's data ends in three line-end bytes that
    // belong to it, so a reader trimming there would change it. The image is four pixels of one
    // byte each, all white space, and its size must stay four. The last page draws stream 15,
    // which is empty.
    return handWrittenPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [4 0 R 5 0 R 6 0 R 7 0 R 16 0 R] /Count 5 >>",
        kFont,
        page(8),
        page(9),
        page(11),
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> "
        "/XObject << /X1 13 0 R /Im1 14 0 R >> >> /Contents 12 0 R >>",
        stream("BT /F1 24 Tf 72 700 Td (Plain) Tj ET\n\r\n"),
        "<< /Length 10 0 R >>\nstream\n" + elsewhere + "\nendstream",
        QByteArray::number(elsewhere.size()),
        "<< /Length " + QByteArray::number(returns.size()) + " >>\nstream\r\n" + returns +
            "\r\nendstream",
        stream("q 1 0 0 1 72 650 cm /X1 Do Q q 100 0 0 50 72 500 cm /Im1 Do Q BT /F1 24 Tf 72 700 "
               "Td (Form and image) Tj ET"),
        stream(packed, "/Type /XObject /Subtype /Form /BBox [0 0 300 40] /Filter /FlateDecode "
                       "/Resources << /Font << /F1 3 0 R >> >>"),
        stream("\n\r \t", "/Type /XObject /Subtype /Image /Width 4 /Height 1 "
                          "/BitsPerComponent 8 /ColorSpace /DeviceGray"),
        stream(QByteArray()),
        page(15),
    });
}

} // namespace

// Writes source files once, merges copies of them through the document and judges the result by
// what qpdf and pdftotext read in the saved file, not by what the document says of itself.
// initTestCase() fills the directory and checks two of the sources, openCopy() gives a test a
// document it may change, saved() writes it in one of two ways, and describe() or pageStreams()
// turns the file into text or bytes to compare. Most tests do this for both kinds of save, as an
// incremental save adds to the old file and a full one writes a new one.
class TestPdfMerge : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void mergedPagesKeepWhatTheyCarry_data();
    void mergedPagesKeepWhatTheyCarry();
    void tangledStructuresEndAndKeepThePage();
    void stoppedMergeDropsLinksToPagesLeftBehind();
    void undoPutsBackTheFormAndOutline();
    void refusesSourcesWithNothingToMerge_data();
    void refusesSourcesWithNothingToMerge();
    void directPageDictionariesSurviveEveryCommand_data();
    void directPageDictionariesSurviveEveryCommand();
    void drawsAndDetectsPagesWithLinksAndFields_data();
    void drawsAndDetectsPagesWithLinksAndFields();
    void mergedStreamsKeepTheirBytes_data();
    void mergedStreamsKeepTheirBytes();

private:
    // A path and nothing more; the file need not exist yet, as with merged.pdf, which is first
    // used as an output name.
    QString fixture(const QString& name) const { return m_dir.filePath(name); }
    // A fresh copy of fixture `name`, opened.
    KComPtr<KPdfHostDocument> openCopy(const QString& name);
    // Saves `doc` (the incremental save over its file, or a full one to a new file) and checks
    // the result with qpdf; its path, or empty after a failure.
    QString saved(KPdfHostDocument* doc, bool full);

    // Removed with all copies and outputs when the test object goes.
    QTemporaryDir m_dir;
    // Shared by openCopy() and saved(), so no name comes twice: work1-n2.pdf may be followed by
    // full2.pdf.
    int m_copies = 0;
};

void TestPdfMerge::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Skipping here skips all the tests of the class, as they cannot read their results without
    // both tools.
    if (!pdftest::hasTool("pdftotext") || !pdftest::hasTool("qpdf"))
        QSKIP("needs pdftotext and qpdf");
    QString error;
    // The plain target of most merges: two numbered pages, with no links, fields or outline.
    QVERIFY2(KPdfFixtures::writeNumberedPdf(fixture(QStringLiteral("n2.pdf")), 2, QSizeF(612, 792),
                                            &error),
             qPrintable(error));
    const QList<QPair<QString, QByteArray>> files{
        {QStringLiteral("links.pdf"), linksPdf()},
        {QStringLiteral("form.pdf"), formPdf()},
        {QStringLiteral("direct.pdf"), directPdf()},
        {QStringLiteral("empty.pdf"), emptyPdf()},
        {QStringLiteral("lost.pdf"), lostPagesPdf()},
        {QStringLiteral("bare-form.pdf"), formPdf(false)},
        {QStringLiteral("tangled.pdf"), tangledPdf()},
        {QStringLiteral("half-lost.pdf"), halfLostPdf()},
        {QStringLiteral("streams.pdf"), streamsPdf()},
    };
    for (const auto& f : files) {
        QFile file(fixture(f.first));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A short write would leave a damaged fixture. The file is closed at the end of each turn,
        // which also puts the data on disk before qpdf reads it.
        QCOMPARE(file.write(f.second), qint64(f.second.size()));
    }
    int code = -1;
    // The same pages again, with qpdf gathering the objects that are not streams into compressed
    // object streams, so a merge has to unpack them to find the pages.
    pdftest::runTool(QStringLiteral("qpdf"),
                     {QStringLiteral("--object-streams=generate"),
                      fixture(QStringLiteral("streams.pdf")),
                      fixture(QStringLiteral("streams-packed.pdf"))},
                     &code);
    QVERIFY(code == 0 || code == 3);
    // The fixtures as qpdf reads them: what a merge must keep.
    QCOMPARE(describe(fixture(QStringLiteral("links.pdf"))),
             QStringList({QStringLiteral("Link one | link>p3"), QStringLiteral("Link two | link>?"),
                          QStringLiteral("Link three | uri"),
                          QStringLiteral("outline: One>p1 Three>p3 (Two>p2) Web")}));
    // The values stand in the page text because the widgets' appearances are drawn. If this fails,
    // the fixture or the tools are at fault and not the merge.
    QCOMPARE(describe(fixture(QStringLiteral("form.pdf"))),
             QStringList({QStringLiteral("Form page Alice Paris | field name=Alice | field "
                                         "address.city=Paris"),
                          QStringLiteral("outline: ")}));
}

// Works on a copy since saved() may write over the document's own file. Gives an empty pointer if
// the copy or the open fails, so callers check it first.
KComPtr<KPdfHostDocument> TestPdfMerge::openCopy(const QString& name)
{
    const QString copy = m_dir.filePath(QStringLiteral("work%1-%2").arg(++m_copies).arg(name));
    // QFile::copy() does not overwrite, so it depends on the number in the name being new.
    if (!QFile::copy(fixture(name), copy))
        return {};
    QString error;
    KComPtr<KPdfHostDocument> doc = KPdfHostDocument::open(copy, &error);
    if (!doc)
        qWarning("%s", qPrintable(error));
    return doc;
}

QString TestPdfMerge::saved(KPdfHostDocument* doc, bool full)
{
    QString error;
    // For the incremental save this is the file the document was opened from, and the check below
    // reads that same file.
    QString path = doc->filePath();
    if (full) {
        path = m_dir.filePath(QStringLiteral("full%1.pdf").arg(++m_copies));
        if (!doc->saveAs(path, false, &error)) {
            qWarning("save as failed: %s", qPrintable(error));
            return QString();
        }
    } else if (!doc->save(&error)) {
        qWarning("save failed: %s", qPrintable(error));
        return QString();
    }
    QByteArray check;
    // Any result but 0 counts as a failed save, so a test never goes on to compare a file that
    // qpdf objects to.
    if (pdftest::qpdfCheck(path, &check) != 0) {
        qWarning("qpdf --check: %s", check.constData());
        return QString();
    }
    return path;
}

// The expected lists hold a line for each page and one for the outline, as describe() writes them.
// A named link that belongs to the target still reads ">?", since the target keeps its names; a
// merged one gets a page number.
void TestPdfMerge::mergedPagesKeepWhatTheyCarry_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("sources");
    // The number of target pages that come before the merged ones: 0 puts them in front, 2 behind
    // both pages of n2.pdf.
    QTest::addColumn<int>("position");
    QTest::addColumn<QStringList>("expected");

    // Named destinations become explicit ones: the target has no such names.
    QTest::addRow("links at the end") << QStringLiteral("n2.pdf") << QStringList{"links.pdf"} << 2
                                      << QStringList{"Page 1",
                                                     "Page 2",
                                                     "Link one | link>p5",
                                                     "Link two | link>p5",
                                                     "Link three | uri",
                                                     "outline: One>p3 Three>p5 (Two>p4) Web"};
    // The three merged pages take places 1 to 3, so the link to the source's third page goes to 3,
    // where the row before gives 2 + 3 = 5.
    QTest::addRow("links in front") << QStringLiteral("n2.pdf") << QStringList{"links.pdf"} << 0
                                    << QStringList{"Link one | link>p3",
                                                   "Link two | link>p3",
                                                   "Link three | uri",
                                                   "Page 1",
                                                   "Page 2",
                                                   "outline: One>p1 Three>p3 (Two>p2) Web"};
    // The sources follow one another in the order given: the form takes page 2 and the links pages
    // 3 to 5, so the form's page shifts the targets as well.
    QTest::addRow("form and links")
        << QStringLiteral("n2.pdf") << QStringList{"form.pdf", "links.pdf"} << 1
        << QStringList{"Page 1",
                       "Form page Alice Paris | field name=Alice | field address.city=Paris",
                       "Link one | link>p5",
                       "Link two | link>p5",
                       "Link three | uri",
                       "Page 2",
                       "outline: One>p3 Three>p5 (Two>p4) Web"};
    // Fields of one name would be one field: the merged ones are renamed, values kept.
    QTest::addRow("form into itself")
        << QStringLiteral("form.pdf") << QStringList{"form.pdf", "form.pdf"} << 1
        << QStringList{"Form page Alice Paris | field name=Alice | field address.city=Paris",
                       "Form page Alice Paris | field name_2=Alice | field address_2.city=Paris",
                       "Form page Alice Paris | field name_3=Alice | field address_3.city=Paris",
                       "outline: "};
    // A page the source cannot give comes in empty, as the document would show it.
    QTest::addRow("a page lost") << QStringLiteral("n2.pdf") << QStringList{"half-lost.pdf"} << 1
                                 << QStringList{"Page 1", "Kept", "", "Page 2", "outline: "};
    // The target's outline comes first; the links of each copy go to its own pages.
    QTest::addRow("links into links")
        << QStringLiteral("links.pdf") << QStringList{"links.pdf"} << 3
        << QStringList{"Link one | link>p3",
                       "Link two | link>?",
                       "Link three | uri",
                       "Link one | link>p6",
                       "Link two | link>p6",
                       "Link three | uri",
                       "outline: One>p1 Three>p3 (Two>p2) Web One>p4 Three>p6 (Two>p5) Web"};
}

void TestPdfMerge::mergedPagesKeepWhatTheyCarry()
{
    QFETCH(QString, target);
    QFETCH(QStringList, sources);
    QFETCH(int, position);
    QFETCH(QStringList, expected);
    // Each kind of save gets its own copy, because a second merge into the same document would add
    // the pages again.
    for (bool full : {false, true}) {
        KComPtr<KPdfHostDocument> doc = openCopy(target);
        QVERIFY(doc);
        QStringList files;
        for (const QString& s : sources)
            files << fixture(s);
        // Without a callback nothing can stop the merge, so the result must be plain success.
        QCOMPARE(doc->mergePages(files, position, nullptr), S_OK);
        const QString path = saved(doc.get(), full);
        QVERIFY(!path.isEmpty());
        QCOMPARE(describe(path), expected);
    }
}

void TestPdfMerge::tangledStructuresEndAndKeepThePage()
{
    // Cycles end the walks: the outline keeps each item once, the widget becomes a field of its
    // own, the link keeps its action.
    KComPtr<KPdfHostDocument> doc = openCopy(QStringLiteral("n2.pdf"));
    QVERIFY(doc);
    QCOMPARE(doc->mergePages({fixture(QStringLiteral("tangled.pdf"))}, 2, nullptr), S_OK);
    // One merge, saved twice in a row: first into the working file and then, from the same
    // document, into a new one.
    for (bool full : {false, true}) {
        const QString path = saved(doc.get(), full);
        QVERIFY(!path.isEmpty());
        const QStringList lines = describe(path);
        // Two pages of the target, the merged one and the outline.
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.at(2).section(QLatin1Char('|'), 0, 0).trimmed(), QStringLiteral("Tangled"));
        // The link and the field are looked for one at a time, so the order of the page's
        // annotations is left open.
        QVERIFY2(lines.at(2).contains(QLatin1String("| uri")), qPrintable(lines.at(2)));
        QVERIFY2(lines.at(2).contains(QLatin1String("| field w=x")), qPrintable(lines.at(2)));
        // Item A is its own child and also follows B, yet it must come once, and without brackets.
        QCOMPARE(lines.at(3), QStringLiteral("outline: A>p3 B>p3"));
    }
}

void TestPdfMerge::stoppedMergeDropsLinksToPagesLeftBehind()
{
    // Cancelled after two of the three pages: the link to page 3 and the outline entry for it
    // go (the entry's child stays, under an entry that goes nowhere); the rest is kept.
    KComPtr<KPdfHostDocument> doc = openCopy(QStringLiteral("n2.pdf"));
    QVERIFY(doc);
    Callback cancel(Callback::Action::Cancel, 2);
    // The abort is reported although the two pages already merged stay: 2 + 2 makes the count of 4
    // below.
    QCOMPARE(doc->mergePages({fixture(QStringLiteral("links.pdf"))}, 2, &cancel), E_ABORT);
    QCOMPARE(doc->pageCount(), 4);
    const QString path = saved(doc.get(), false);
    QVERIFY(!path.isEmpty());
    // Both links led to the third source page, one directly and one by name, so neither page shows
    // a link part. "Three" has lost its page number, while its child goes to page 4, where the
    // second source page landed.
    QCOMPARE(describe(path), QStringList({"Page 1", "Page 2", "Link one", "Link two",
                                          "outline: One>p3 Three (Two>p4) Web"}));
}

void TestPdfMerge::undoPutsBackTheFormAndOutline()
{
    KComPtr<KPdfHostDocument> doc = openCopy(QStringLiteral("links.pdf"));
    QVERIFY(doc);
    // At position 0 the form's page becomes page 1, the merged links pages 2 to 4, and the
    // document's own pages move to 5 to 7.
    QCOMPARE(
        doc->mergePages({fixture(QStringLiteral("form.pdf")), fixture(QStringLiteral("links.pdf"))},
                        0, nullptr),
        S_OK);
    QString error;
    QVERIFY2(doc->undo(&error), qPrintable(error));
    // Both saves come between undo and redo, so saving must not use up the step that the redo
    // below needs.
    for (bool full : {false, true}) {
        const QString path = saved(doc.get(), full);
        QVERIFY(!path.isEmpty());
        QCOMPARE(describe(path),
                 QStringList({"Link one | link>p3", "Link two | link>?", "Link three | uri",
                              "outline: One>p1 Three>p3 (Two>p2) Web"}));
        // The merged fields left with their pages.
        const QByteArray json =
            pdftest::runTool(QStringLiteral("qpdf"), {QStringLiteral("--json=2"),
                                                      QStringLiteral("--json-key=acroform"), path});
        // The document had no form before the merge, so undo has to take away the form dictionary
        // itself and not just empty its field list.
        QVERIFY2(json.contains("\"hasacroform\": false"), json.constData());
    }
    QVERIFY2(doc->redo(&error), qPrintable(error));
    const QString path = saved(doc.get(), true);
    QVERIFY(!path.isEmpty());
    // The two sets of links keep apart: the merged pages point to 4 and the document's own to 7,
    // whose named link still reads ">?". The document's outline comes before the merged one
    // although its pages come later.
    QCOMPARE(describe(path),
             QStringList({"Form page Alice Paris | field name=Alice | field address.city=Paris",
                          "Link one | link>p4", "Link two | link>p4", "Link three | uri",
                          "Link one | link>p7", "Link two | link>?", "Link three | uri",
                          "outline: One>p5 Three>p7 (Two>p6) Web One>p2 Three>p4 (Two>p3) Web"}));
}

void TestPdfMerge::refusesSourcesWithNothingToMerge_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("message");
    // The two messages differ by what the page tree claims: empty.pdf says it has no pages,
    // lost.pdf promises one that is not there.
    QTest::addRow("no pages") << QStringLiteral("empty.pdf")
                              << QStringLiteral("cannot merge empty.pdf: it has no pages");
    QTest::addRow("no page recovered")
        << QStringLiteral("lost.pdf")
        << QStringLiteral("cannot merge lost.pdf: no page could be recovered");
}

void TestPdfMerge::refusesSourcesWithNothingToMerge()
{
    QFETCH(QString, source);
    QFETCH(QString, message);
    QString error;
    // Failure is -1 and not 0, so a caller cannot take it for a count.
    QCOMPARE(KPdfMergeOperation::pageCount(fixture(source), &error), -1);
    QCOMPARE(error, message);

    // Nothing changes, even with a good source before it.
    KComPtr<KPdfHostDocument> doc = openCopy(QStringLiteral("n2.pdf"));
    QVERIFY(doc);
    // A negative HRESULT is a failure. The good source stands first, so its pages would show in
    // the count below if sources were taken in before all of them had been looked at.
    QVERIFY(doc->mergePages({fixture(QStringLiteral("links.pdf")), fixture(source)}, 2, nullptr) <
            0);
    QCOMPARE(doc->pageCount(), 2);
    // A refused merge must not leave an undo step that would undo nothing.
    QVERIFY(!doc->canUndo());
    QVERIFY(!doc->isModified());

    const QString output = m_dir.filePath(QStringLiteral("refused-%1").arg(source));
    QVERIFY(!KPdfMergeOperation::mergeFiles(fixture(QStringLiteral("n2.pdf")), {fixture(source)}, 2,
                                            output, false, &error));
    QCOMPARE(error, message);
    // The refusal has to come before the output is created, so no half-written file is left.
    QVERIFY(!QFile::exists(output));
}

// The expected text is one label per page: the number printed on it, or B for a blank one. Page 2
// is the page without an object of its own, so it has to turn up in each row.
void TestPdfMerge::directPageDictionariesSurviveEveryCommand_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("expected");
    QTest::addRow("none") << QStringLiteral("none") << QStringLiteral("1 2 3");
    QTest::addRow("reverse") << QStringLiteral("reverse") << QStringLiteral("3 2 1");
    QTest::addRow("delete") << QStringLiteral("delete") << QStringLiteral("2 3");
    // The blank page comes behind the page with index 0, that is, between 1 and 2.
    QTest::addRow("insert") << QStringLiteral("insert") << QStringLiteral("1 B 2 3");
    QTest::addRow("merge into it") << QStringLiteral("merge") << QStringLiteral("1 2 3 1 2 3");
    QTest::addRow("merged elsewhere") << QStringLiteral("merged") << QStringLiteral("1 2 1 2 3");
    QTest::addRow("undo") << QStringLiteral("undo") << QStringLiteral("1 2 3");
}

void TestPdfMerge::directPageDictionariesSurviveEveryCommand()
{
    QFETCH(QString, command);
    QFETCH(QString, expected);
    for (bool full : {false, true}) {
        // One row merges the direct page into an ordinary file; the others change the file that
        // holds it.
        KComPtr<KPdfHostDocument> doc =
            openCopy(command == QLatin1String("merged") ? QStringLiteral("n2.pdf")
                                                        : QStringLiteral("direct.pdf"));
        QVERIFY(doc);
        const QString direct = fixture(QStringLiteral("direct.pdf"));
        HRESULT hr = S_OK;
        if (command == QLatin1String("none")) {
            // saved as opened
        } else if (command == QLatin1String("reverse") || command == QLatin1String("undo")) {
            // Indexes 0 to 2, both ends included, which is all three pages. The undo row does the
            // same and takes it back further down.
            hr = doc->ReversePages(0, 2, 1, nullptr);
        } else if (command == QLatin1String("delete")) {
            KPdfPagesOperaParam p;
            p.kind = KPdfOperaDeletePages;
            p.range.isList = true;
            // The index counts from 0, so page 1 goes and the page written in place moves to the
            // front.
            p.range.pages = {0};
            hr = doc->DeletePages(&p, nullptr);
        } else if (command == QLatin1String("insert")) {
            KPdfInsertPagesRequest r;
            r.count = 1;
            r.param.kind = KPdfOperaBlankPages;
            r.param.range.isList = true;
            r.param.range.pages = {0};
            r.setSizePoints(612, 792);
            hr = doc->InsertBlankPages(&r, nullptr);
        } else {
            // Serves both merge rows. The position is the page count, so the source goes behind
            // the last page: after three pages in one row and after two in the other.
            hr = doc->mergePages({direct}, doc->pageCount(), nullptr);
        }
        QCOMPARE(hr, S_OK);
        if (command == QLatin1String("undo")) {
            QString error;
            QVERIFY2(doc->undo(&error), qPrintable(error));
        }
        const QString path = saved(doc.get(), full);
        QVERIFY(!path.isEmpty());
        // The number of pages is read from the saved file and not from the document, so a wrong
        // count in the written page tree shows up too.
        QCOMPARE(pdftest::pageLabels(path, pdftest::qpdfPageCount(path)), expected);
    }
}

void TestPdfMerge::drawsAndDetectsPagesWithLinksAndFields_data()
{
    QTest::addColumn<QString>("file");
    QTest::addRow("links") << QStringLiteral("links.pdf");
    QTest::addRow("filled form") << QStringLiteral("form.pdf");
    QTest::addRow("form without appearances") << QStringLiteral("bare-form.pdf");
    // Not among the fixtures written at the start: the test makes it when it comes to this row.
    QTest::addRow("merged") << QStringLiteral("merged.pdf");
}

void TestPdfMerge::drawsAndDetectsPagesWithLinksAndFields()
{
    // Under LeakSanitizer, a page's annotations kept by a page load show up here.
    QFETCH(QString, file);
    if (file == QLatin1String("merged.pdf")) {
        QString error;
        // Both forms go in behind the first page of links.pdf. They have the same field names, and
        // one comes without appearances, so all the cases of the other rows meet in one file.
        QVERIFY2(KPdfMergeOperation::mergeFiles(fixture(QStringLiteral("links.pdf")),
                                                {fixture(QStringLiteral("bare-form.pdf")),
                                                 fixture(QStringLiteral("form.pdf"))},
                                                1, fixture(file), false, &error),
                 qPrintable(error));
    }
    KPdfPageRenderer renderer(fixture(file));
    QVERIFY2(renderer.isValid(), qPrintable(renderer.errorString()));
    // A null image is how render() tells of a failure. Each page is drawn, as its links and fields
    // are met when it is loaded.
    for (int i = 0; i < renderer.pageCount(); ++i)
        QVERIFY2(!renderer.render(i, 64).isNull(), qPrintable(renderer.errorString()));

    QFile in(fixture(file));
    QVERIFY(in.open(QIODevice::ReadOnly));
    KPdfBlankDetector::Settings settings;
    settings.threads = 1;
    // First on the bytes of the file alone, with no document involved and neither of the last two
    // arguments given.
    const KPdfBlankDetector::Result result =
        KPdfBlankDetector::detect(in.readAll(), settings, nullptr, nullptr);
    QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
    // Each page has text on it, so a blank one in the result would mean that its contents were not
    // read.
    QVERIFY(result.blankPages.isEmpty());

    // The document's own detection hands the detector the pages' objects.
    KComPtr<KPdfHostDocument> doc = openCopy(file);
    QVERIFY(doc);
    QVector<int> blank;
    Callback callback;
    // Then through the document, on a copy of the same file; both ways must find nothing.
    QCOMPARE(doc->DetectEmptyPages(&blank, &callback), S_OK);
    QVERIFY(blank.isEmpty());
}

void TestPdfMerge::mergedStreamsKeepTheirBytes_data()
{
    QTest::addColumn<QString>("source");
    QTest::addRow("streams written by hand") << QStringLiteral("streams.pdf");
    // Pages and resources inside object streams, the streams compressed by qpdf.
    QTest::addRow("object streams") << QStringLiteral("streams-packed.pdf");
    // Merging n2.pdf into a copy of itself; the comparison below goes by position, so equal pages
    // are no trouble.
    QTest::addRow("numbered pages") << QStringLiteral("n2.pdf");
}

// Every stream a merged page carries is the source's, byte for byte as stored, and its content
// reads the same.
void TestPdfMerge::mergedStreamsKeepTheirBytes()
{
    QFETCH(QString, source);
    const QList<QByteArray> expected = pageStreams(fixture(source));
    const QList<QByteArray> contents = pdftest::pageContents(fixture(source));
    // pageStreams() gives an empty list when qpdf fails, and the loop below would then compare
    // nothing and pass.
    QVERIFY(!expected.isEmpty());
    QCOMPARE(contents.size(), expected.size());
    for (bool full : {false, true}) {
        KComPtr<KPdfHostDocument> doc = openCopy(QStringLiteral("n2.pdf"));
        QVERIFY(doc);
        // Between the two pages of the target, so the merged pages have a neighbour on either side
        // that must not be mixed up with them.
        QCOMPARE(doc->mergePages({fixture(source)}, 1, nullptr), S_OK);
        const QString path = saved(doc.get(), full);
        QVERIFY(!path.isEmpty());
        const QList<QByteArray> streams = pageStreams(path);
        // The target's two pages are added: the five pages of streams.pdf give seven lists.
        QCOMPARE(streams.size(), expected.size() + 2);
        // List 0 is the target's first page, so source page i is found at i + 1.
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(streams.at(i + 1), expected.at(i));
        // The same stretch, leaving out the target's page at each end.
        QCOMPARE(pdftest::pageContents(path).mid(1, contents.size()), contents);
    }
}

// Runs with a core application and no GUI, so the tests need no display even though they draw
// pages.
QTEST_GUILESS_MAIN(TestPdfMerge)
#include "tst_pdfmerge.moc"
