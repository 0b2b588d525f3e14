// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kpdffixtures.h"

#include "kfzdocument.h"
#include "kfzerror.h"
#include "kfzwriter.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <new>

namespace {

// Writes text as a PDF literal string for a WinAnsi font. Parentheses and backslashes would end or
// alter the string, so they are escaped. Codes 0xa0 to 0xff agree with Latin-1 and go out as three
// octal digits, so U+00E9 becomes \351. Anything else, a line break included, turns into a
// question mark.
QByteArray pdfString(const QString& text)
{
    QByteArray out;
    out.reserve(text.size() + 2);
    out += '(';
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u == '(' || u == ')' || u == '\\') {
            out += '\\';
            out += char(u);
        } else if (u >= 0x20 && u < 0x7f) {
            out += char(u);
        } else if (u >= 0xa0 && u <= 0xff) {
            out += '\\' + QByteArray::number(u, 8);
        } else {
            out += '?';
        }
    }
    out += ')';
    return out;
}

QByteArray num(qreal v)
{
    // Fixed notation, because PDF numbers have no exponent form.
    return QByteArray::number(v, 'f', 2);
}

} // namespace

// Builds the page's content stream from title, small text and marks, in that order, so marks paint
// over the text. It names the font /F1, which the page's resources have to supply. A page with
// none of the three gives an empty stream.
QByteArray KPdfFixtures::pageContent(const Page& page)
{
    const qreal w = page.size.width();
    const qreal h = page.size.height();
    QByteArray out;
    if (!page.title.isEmpty()) {
        // On 612 x 792 the size is 612 / 7 = 87.43. "Page 1" has 6 characters, so its width is
        // taken as 288.5 and it starts at x = 161.74, y = 396.
        const qreal size = std::clamp(std::min(w, h) / 7.0, 8.0, 96.0);
        // Helvetica averages a little over half an em per character.
        const qreal width = 0.55 * size * page.title.size();
        // A title wider than the page starts at the left edge instead of at a negative x.
        out += "BT /F1 " + num(size) + " Tf " + num(std::max(0.0, (w - width) / 2)) + ' ' +
               num(h / 2) + " Td " + pdfString(page.title) + " Tj ET\n";
    }
    if (!page.text.isEmpty()) {
        const QStringList lines = page.text.split(QLatin1Char('\n'));
        const qreal size = std::clamp(std::min(w, h) / 50.0, 4.0, 12.0);
        // Baseline of the first line, high enough for the lines below it to stay on the page.
        // Three lines at size 12 start at 36 + 50.4 = 86.4, and the last sits at 52.8.
        qreal y = std::min(h / 4, 36.0 + lines.size() * size * 1.4);
        out += "BT /F1 " + num(size) + " Tf\n";
        out += num(std::min(w / 8, 72.0)) + ' ' + num(y) + " Td\n";
        // Td is relative to the start of the current line, so each step moves down by 1.4 times
        // the size, 16.8 points at size 12.
        for (const QString& line : lines)
            out += pdfString(line) + " Tj 0 " + num(-size * 1.4) + " Td\n";
        out += "ET\n";
    }
    if (!page.marks.isEmpty())
        out += page.marks + '\n';
    return out;
}

namespace {

// A PDF file written by hand, object by object, with its cross-reference table.
class KHandWrittenPdf
{
public:
    // Hands out a number before the body exists, so objects can refer to each other in both
    // directions, as pages and their tree do. Counting starts at 1 because entry 0 heads the
    // table's free list.
    int reserve() { return ++m_last; }
    void object(int num, const QByteArray& body)
    {
        // Objects may be written in another order than their numbers were reserved, so the list
        // grows to fit the number given.
        if (m_offsets.size() <= num)
            m_offsets.resize(num + 1);
        // Taken before appending: the offset has to be that of the object's first digit.
        m_offsets[num] = m_out.size();
        m_out += QByteArray::number(num) + " 0 obj\n" + body + "\nendobj\n";
    }
    void stream(int num, const QByteArray& dictionary, const QByteArray& data)
    {
        // /Length counts the data alone; the line break before endstream lies outside it.
        object(num, "<< " + dictionary + " /Length " + QByteArray::number(data.size()) +
                        " >>\nstream\n" + data + "\nendstream");
    }
    // Appends the cross-reference table and trailer. Each reserved number needs its object written
    // by now, because the entries from 1 up are all marked as in use.
    QByteArray finish(int root, const QByteArray& fileId)
    {
        m_offsets.resize(m_last + 1);
        // startxref has to give the position of the xref keyword, so this is read before the table
        // is appended.
        const qint64 xref = m_out.size();
        m_out += "xref\n0 " + QByteArray::number(m_offsets.size()) + "\n0000000000 65535 f \n";
        // Each entry is exactly 20 bytes, counting the space and line feed at its end; readers
        // find an entry by multiplying with that length.
        for (int i = 1; i < m_offsets.size(); ++i)
            m_out += QByteArray::number(m_offsets[i]).rightJustified(10, '0') + " 00000 n \n";
        m_out += "trailer\n<< /Size " + QByteArray::number(m_offsets.size()) + " /Root " +
                 QByteArray::number(root) + " 0 R";
        // The ID is a pair, and both halves are equal for a newly created file. Hex form spares
        // escaping of arbitrary bytes.
        if (!fileId.isEmpty())
            m_out += " /ID [<" + fileId.toHex() + "> <" + fileId.toHex() + ">]";
        m_out += " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
        return m_out;
    }

private:
    // The header is in the buffer from the start, so buffer positions are file offsets.
    QByteArray m_out = "%PDF-1.7\n";
    QVector<qint64> m_offsets;
    int m_last = 0;
};

QByteArray ref(int num)
{
    return QByteArray::number(num) + " 0 R";
}

// A square annotation at (100,100)-(200,200) with a blue frame as its normal appearance; flag
// Print (4) or Hidden (2). Returns the annotation's number.
int addSquareAnnotation(KHandWrittenPdf& pdf, int flags)
{
    const int form = pdf.reserve();
    // The form's box is 100 x 100 like the annotation's /Rect, so the appearance is placed without
    // scaling. A 4 wide stroke centred 2 inside the edge just reaches the box's border.
    pdf.stream(form, "/Type /XObject /Subtype /Form /BBox [0 0 100 100]",
               "0 0 1 RG 4 w 2 2 96 96 re S");
    const int annot = pdf.reserve();
    pdf.object(annot, "<< /Type /Annot /Subtype /Square /Rect [100 100 200 200] /F " +
                          QByteArray::number(flags) + " /AP << /N " + ref(form) + " >> >>");
    return annot;
}

} // namespace

// The pages are written by hand into memory, then once through the engine's writer, which
// compresses the streams as any saved file has them.
bool KPdfFixtures::writePdf(const QString& path, const QVector<Page>& pages,
                            const QByteArray& fileId, QString* errorMessage)
{
    KHandWrittenPdf pdf;
    // These four are numbered first because the page bodies refer to the tree and the resources.
    // They become 1 to 4; the first page is 5 and its content 6.
    const int catalog = pdf.reserve();
    const int tree = pdf.reserve();
    const int font = pdf.reserve();
    const int resources = pdf.reserve();
    pdf.object(font, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding "
                     "/WinAnsiEncoding >>");
    pdf.object(resources, "<< /Font << /F1 " + ref(font) + " >> >>");
    QByteArray kids;
    for (const Page& p : pages) {
        const int page = pdf.reserve();
        const int content = pdf.reserve();
        pdf.stream(content, QByteArray(), pageContent(p));
        // 0 stands for no annotation, and /Annots is then left out.
        const int flags = p.annotation == Page::Annotation::Visible  ? 4
                          : p.annotation == Page::Annotation::Hidden ? 2
                                                                     : 0;
        QByteArray body = "<< /Type /Page /Parent " + ref(tree) + " /MediaBox [0 0 " +
                          QByteArray::number(float(p.size.width())) + ' ' +
                          QByteArray::number(float(p.size.height())) + "] /Rotate " +
                          QByteArray::number(((p.rotation % 360) + 360) % 360) + " /Resources " +
                          ref(resources) + " /Contents " + ref(content);
        if (flags)
            body += " /Annots [" + ref(addSquareAnnotation(pdf, flags)) + ']';
        pdf.object(page, body + " >>");
        kids += ref(page) + ' ';
    }
    // Written after the loop, when the kids are known. The tree is flat: each page hangs directly
    // under this node.
    pdf.object(tree, "<< /Type /Pages /Count " + QByteArray::number(pages.size()) + " /Kids [" +
                         kids + "] >>");
    pdf.object(catalog, "<< /Type /Catalog /Pages " + ref(tree) + " >>");
    const QByteArray bytes = pdf.finish(catalog, fileId);

    // Filled by the writer or by a handler below; the failing paths all meet at the message after
    // the try block.
    QString why;
    try {
        std::unique_ptr<KFzDocument> document = KFzDocument::openMemory(bytes);
        KFzWriter writer(*document);
        writer.setOutputFile(path);
        writer.setIncremental(false);
        writer.setCompact(true);
        if (writer.write(&why))
            return true;
    } catch (const KFzError& e) {
        why = e.message();
    } catch (const std::bad_alloc&) {
        why = QStringLiteral("out of memory");
    }
    if (errorMessage)
        *errorMessage = QStringLiteral("cannot write %1: %2").arg(path, why);
    return false;
}

bool KPdfFixtures::writeNumberedPdf(const QString& path, int pageCount, const QSizeF& pointsSize,
                                    QString* errorMessage)
{
    // A negative count is treated as 0, since a vector cannot have a negative size.
    QVector<Page> pages(std::max(0, pageCount));
    for (int i = 0; i < pages.size(); ++i) {
        pages[i].size = pointsSize;
        pages[i].title = QStringLiteral("Page %1").arg(i + 1);
    }
    return writePdf(path, pages, QByteArray(), errorMessage);
}

// Writes a page tree of several levels in which each node has at most `fanout` kids and all pages
// lie at the same depth. The bytes go straight to the file, not through the engine's writer as in
// writePdf, so the nesting stays exactly as built here. Pages get their box and font by
// inheritance alone.
bool KPdfFixtures::writeNestedPdf(const QString& path, int pageCount, int fanout,
                                  const QSizeF& pointsSize, QString* errorMessage)
{
    const auto refuse = [&](const QString& why) {
        if (errorMessage)
            *errorMessage = QStringLiteral("cannot write %1: %2").arg(path, why);
        return false;
    };
    // A fan-out of 1 would keep the level width unchanged below, and the loop would not reach a
    // single root.
    if (pageCount < 1 || fanout < 2)
        return refuse(QStringLiteral("needs a page and a fan-out of 2 or more"));

    // Objects: 1 catalog, 2 font, then the tree nodes level by level, then pages and contents.
    struct Node
    {
        int num;
        int parent;
        QVector<int> kids;
        int count;
    };
    QVector<QVector<Node>> levels;
    // Numbers 1 and 2 belong to the catalog and the font.
    int next = 3;
    // The leaves' parents first: ceil(pages / fanout) nodes, then upwards to one root.
    int width = (pageCount + fanout - 1) / fanout;
    QVector<int> widths;
    // Each round divides by the fan-out, rounding up, and prepends, so the root comes first. 10
    // pages with a fan-out of 3 give widths 4, 2, 1, stored as 1, 2, 4.
    for (;;) {
        widths.prepend(width);
        if (width == 1)
            break;
        width = (width + fanout - 1) / fanout;
    }
    // Numbers run on from level to level. In the example the root is 3, the next level 4 and 5,
    // the bottom 6 to 9, and firstPage is 10.
    for (int w : qAsConst(widths)) {
        QVector<Node> level;
        for (int i = 0; i < w; ++i)
            level << Node{next++, 0, {}, 0};
        levels << level;
    }
    const int firstPage = next;
    // Link each level to the one above it.
    for (int l = 1; l < levels.size(); ++l)
        for (int i = 0; i < levels[l].size(); ++i) {
            // Node i hangs under node i / fanout of the level above: with a fan-out of 3, nodes 0
            // to 2 go under node 0 and node 3 under node 1.
            Node& parent = levels[l - 1][i / fanout];
            levels[l][i].parent = parent.num;
            parent.kids << levels[l][i].num;
        }
    QVector<Node>& bottom = levels.last();
    // A page takes two numbers, its own and then its content's, so page index 9 of the example is
    // object 28 with content 29.
    for (int p = 0; p < pageCount; ++p)
        bottom[p / fanout].kids << firstPage + 2 * p;
    for (Node& n : bottom)
        n.count = n.kids.size();
    // /Count is the number of pages beneath a node, not of its direct kids, so the sums run
    // upwards from the bottom. The example has 3, 3, 3, 1 at the bottom, then 9 and 1, then 10 at
    // the root.
    for (int l = levels.size() - 2; l >= 0; --l)
        for (int i = 0; i < levels[l].size(); ++i) {
            int count = 0;
            // The bound stops at the level's end, since the last parent may have fewer kids than
            // the fan-out.
            for (int k = i * fanout; k < std::min(int(levels[l + 1].size()), (i + 1) * fanout); ++k)
                count += levels[l + 1][k].count;
            levels[l][i].count = count;
        }

    QByteArray out = "%PDF-1.4\n";
    // One slot per object plus the unused slot 0: 10 + 2 * 10 = 30 in the example.
    QVector<qint64> offsets(firstPage + 2 * pageCount, 0);
    const auto object = [&](int num, const QByteArray& body) {
        offsets[num] = out.size();
        out += QByteArray::number(num) + " 0 obj\n" + body + "\nendobj\n";
    };
    const int root = levels.first().first().num;
    object(1, "<< /Type /Catalog /Pages " + QByteArray::number(root) + " 0 R >>");
    object(2, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    const QByteArray box = "[0 0 " + num(pointsSize.width()) + ' ' + num(pointsSize.height()) + ']';
    for (int l = 0; l < levels.size(); ++l)
        for (const Node& n : qAsConst(levels[l])) {
            QByteArray kids;
            for (int k : n.kids)
                kids += QByteArray::number(k) + " 0 R ";
            // The dictionary stays open here; each branch of the box choice below closes it. With
            // a single level the root is also the pages' direct parent, so it then carries the
            // real box and font.
            QByteArray body =
                "<< /Type /Pages /Count " + QByteArray::number(n.count) + " /Kids [" + kids + "]";
            // Parent 0 marks the root, which must not have a /Parent.
            if (n.parent)
                body += " /Parent " + QByteArray::number(n.parent) + " 0 R";
            // The pages carry no attributes of their own. Their real ones sit on the nodes
            // below the root; the root has a different box and no resources, so a page that
            // lost its inherited values on the way would show it.
            if (l == 0 && levels.size() > 1)
                body += " /MediaBox [0 0 300 300] >>";
            else
                body +=
                    " /MediaBox " + box + " /Rotate 0 /Resources << /Font << /F1 2 0 R >> >> >>";
            object(n.num, body);
        }
    for (int p = 0; p < pageCount; ++p) {
        const int pageNum = firstPage + 2 * p;
        Page page;
        page.size = pointsSize;
        page.title = QStringLiteral("Page %1").arg(p + 1);
        const QByteArray content = pageContent(page);
        // The same p / fanout as when the kids were linked, so /Parent and /Kids agree.
        object(pageNum, "<< /Type /Page /Parent " + QByteArray::number(bottom[p / fanout].num) +
                            " 0 R /Contents " + QByteArray::number(pageNum + 1) + " 0 R >>");
        object(pageNum + 1, "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" +
                                content + "\nendstream");
    }
    const qint64 xref = out.size();
    out += "xref\n0 " + QByteArray::number(offsets.size()) + "\n0000000000 65535 f \n";
    for (int i = 1; i < offsets.size(); ++i)
        out += QByteArray::number(offsets[i]).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(offsets.size()) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    QFile f(path);
    // A short write counts as a failure too, not just a file that won't open.
    if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size())
        return refuse(f.errorString());
    return true;
}

// Sample pages, each paired with whether it is to count as blank. The marks are raw content
// operators and may use /F1, so the pages need resources such as writePdf gives them. mixedPages
// picks from the list by index, so reordering it changes which pages of its documents are blank.
QVector<KPdfFixtures::LabelledPage> KPdfFixtures::labelledBlankKinds()
{
    using A = Page::Annotation;
    const auto page = [](const QByteArray& marks, const QString& title = QString(),
                         A annotation = A::None) {
        Page p;
        p.marks = marks;
        p.title = title;
        p.annotation = annotation;
        return p;
    };
    // The length is passed explicitly because the data starts with a zero byte, at which a plain C
    // string would end.
    const QByteArray image = QByteArray("q 40 0 0 40 280 400 cm BI /W 2 /H 2 /CS /G /BPC 8 ID ") +
                             QByteArray("\x00\x40\x80\x20", 4) + " EI Q";
    // For g and G, 0 is black and 1 is white: 1 g paints invisibly on white paper and 0.95 g
    // barely shows.
    return {
        {"nothing", true, page({})},
        {"text", false, page({}, QStringLiteral("Page 2"))},
        {"white rectangle", true, page("1 g 50 50 495 742 re f")},
        {"white text", true, page("1 g BT /F1 36 Tf 100 400 Td (Invisible) Tj ET")},
        {"faint speck", true, page("0.95 g 300 420 3 3 re f")},
        {"faint patch", true, page("0.93 g 200 300 150 150 re f")},
        {"mark in the margin", true, page("0 g 5 5 8 8 re f")},
        {"page number", false, page("0 g BT /F1 10 Tf 292 30 Td (8) Tj ET")},
        {"thin line", false, page("0 G 0.5 w 100 421 m 495 421 l S")},
        {"dark dot", false, page("0 g 297 420 2 2 re f")},
        {"visible annotation", false, page({}, {}, A::Visible)},
        {"hidden annotation", true, page({}, {}, A::Hidden)},
        {"image", false, page(image)},
        {"grey scribble", false, page("0.5 G 2 w 100 100 m 400 600 l S")},
    };
}

// Builds a repeatable mix: one page in twenty is a labelled kind, the others carry a number and
// small text, and some of those also graphics or an image. The indices of the blank ones are
// returned through `blank`, if given; for 100 pages they are 11, 51, 71 and 91.
QVector<KPdfFixtures::Page> KPdfFixtures::mixedPages(int pageCount, QVector<int>* blank)
{
    const QVector<LabelledPage> kinds = labelledBlankKinds();
    const QByteArray graphics =
        "q 0 0 0.6 RG 2 w 72 560 m 300 700 l 540 560 l S 0.8 0.2 0.2 rg 120 470 200 70 re f "
        "0.1 0.5 0.1 RG 1 w 300 260 m 350 400 420 180 520 330 c S 0.4 g 80 200 m 180 200 l "
        "130 290 l h f Q";
    QByteArray hex;
    // The sum stays at or below 0xff, so each of the 1024 samples is exactly two hex digits. Hex
    // also keeps raw bytes that could read as the closing EI out of the stream.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            hex += QByteArray::number(0x40 + ((x * 3 + y * 2) & 0xbf), 16).rightJustified(2, '0');
    const QByteArray image =
        "q 180 0 0 180 216 470 cm BI /W 32 /H 32 /CS /G /BPC 8 /F /AHx ID " + hex + "> EI Q";
    const QString text = QStringLiteral("A benchmark document of %1 pages, made for timing page "
                                        "operations.\nEvery page shows its number in large type "
                                        "and three lines of small text.\nSome pages also carry "
                                        "vector graphics or an image.")
                             .arg(pageCount);
    QVector<Page> pages(std::max(pageCount, 0));
    if (blank)
        blank->clear();
    for (int i = 0; i < pages.size(); ++i) {
        Page& p = pages[i];
        if (i % 20 == 11) {
            // Index 11 takes kind 0, 31 kind 1, and so on; after the 14 kinds, index 291 starts
            // again with kind 0.
            const LabelledPage& kind = kinds[(i / 20) % kinds.size()];
            p = kind.page;
            // Only kinds that have a title get the page number; adding one to the others would
            // make a blank page visible.
            if (!p.title.isEmpty())
                p.title = QStringLiteral("Page %1").arg(i + 1);
            if (kind.blank && blank)
                *blank << i;
        } else {
            p.title = QStringLiteral("Page %1").arg(i + 1);
            p.text = text;
            if (i % 10 == 3)
                p.marks = graphics;
            else if (i % 10 == 6)
                p.marks = image;
        }
        // Set after the branches, because copying a kind replaces the whole page, its size
        // included.
        p.size = QSizeF(612, 792);
    }
    return pages;
}
