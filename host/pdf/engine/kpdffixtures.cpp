/*
 * Writes PDF files from short page descriptions by two routes that share pageContent for the
 * drawing operators. writePdf builds the document with MuPDF objects under a flat page tree and
 * saves it through KFzWriter; writeNumberedPdf fills in the pages and goes the same way.
 * writeNestedPdf composes the bytes itself, which gives it control over the depth of the page tree
 * and the place of inherited attributes. The MuPDF helpers end each fz_catch in
 * KFzError::throwCaught, and writePdf turns a KFzError into false and a message.
 */
#include "kpdffixtures.h"

#include "kfzcontext.h"
#include "kfzdocument.h"
#include "kfzerror.h"
#include "kfzwriter.h"
#include "kfzpagewalk_p.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <QFile>
#include <QStringList>

#include <algorithm>

namespace {

// Builds a literal string for a font with WinAnsiEncoding, which agrees with Unicode in the two
// ranges let through here. Everything else becomes a question mark, line breaks and the euro sign
// included.
QByteArray pdfString(const QString& text)
{
    QByteArray out;
    out.reserve(text.size() + 2);
    out += '(';
    for (const QChar c : text) {
        const ushort u = c.unicode();
        // A bare parenthesis could end the string early or leave it open, and a backslash would
        // start an escape.
        if (u == '(' || u == ')' || u == '\\') {
            out += '\\';
            out += char(u);
        } else if (u >= 0x20 && u < 0x7f) {
            out += char(u);
        } else if (u >= 0xa0 && u <= 0xff) {
            // From 0xa0 (240) to 0xff (377) the octal form has three digits, so a digit that
            // follows in the text cannot join the escape: U+00E9 becomes \351.
            out += '\\' + QByteArray::number(u, 8);
        } else {
            out += '?';
        }
    }
    out += ')';
    return out;
}

// Fixed notation, because PDF numbers have no exponent form; the decimal point does not depend on
// the locale.
QByteArray num(qreal v)
{
    return QByteArray::number(v, 'f', 2);
}

} // namespace

// Title, text and marks follow in painting order, so marks cover the other two. The operators need
// a font named /F1 in the page's resources and a page box that starts at the origin. A page with
// none of the three gives an empty stream.
QByteArray KPdfFixtures::pageContent(const Page& page)
{
    const qreal w = page.size.width();
    const qreal h = page.size.height();
    QByteArray out;
    if (!page.title.isEmpty()) {
        // On a 612 x 792 page this gives 612 / 7 = 87.43 points.
        const qreal size = std::clamp(std::min(w, h) / 7.0, 8.0, 96.0);
        // Helvetica averages a little over half an em per character.
        const qreal width = 0.55 * size * page.title.size();
        // At 87.43 points "Page 1" is taken as 288.5 wide and starts at x = 161.74. A title wider
        // than the page starts at 0 and runs off the right edge.
        out += "BT /F1 " + num(size) + " Tf " + num(std::max(0.0, (w - width) / 2)) + ' ' +
               num(h / 2) + " Td " + pdfString(page.title) + " Tj ET\n";
    }
    if (!page.text.isEmpty()) {
        const QStringList lines = page.text.split(QLatin1Char('\n'));
        const qreal size = std::clamp(std::min(w, h) / 50.0, 4.0, 12.0);
        // Baseline of the first line, high enough for the block to stay above the bottom 36
        // points, but at most a quarter up the page. At size 12 on a height of 792, three lines
        // start at 86.4; from ten lines on the cap of 198 holds and the block reaches lower.
        qreal y = std::min(h / 4, 36.0 + lines.size() * size * 1.4);
        out += "BT /F1 " + num(size) + " Tf\n";
        out += num(std::min(w / 8, 72.0)) + ' ' + num(y) + " Td\n";
        // Td moves from the start of the current line, not from the end of the shown text, so an x
        // of 0 keeps the left margin. An empty line still moves down.
        for (const QString& line : lines)
            out += pdfString(line) + " Tj 0 " + num(-size * 1.4) + " Td\n";
        out += "ET\n";
    }
    // Copied unchanged, so the marks must be valid content operators themselves.
    if (!page.marks.isEmpty())
        out += page.marks + '\n';
    return out;
}

namespace {

// The shared resources: the standard Helvetica font as /F1. Returns a new reference.
pdf_obj* addResources(fz_context* ctx, pdf_document* doc)
{
    pdf_obj* font = nullptr;
    pdf_obj* resources = nullptr;
    // fz_try is built on setjmp: without fz_var, a pointer set inside the block could have a stale
    // value in the clean-up after an error.
    fz_var(font);
    fz_var(resources);
    fz_try(ctx)
    {
        font = pdf_add_new_dict(ctx, doc, 4);
        pdf_dict_put(ctx, font, PDF_NAME(Type), PDF_NAME(Font));
        pdf_dict_put(ctx, font, PDF_NAME(Subtype), PDF_NAME(Type1));
        pdf_dict_put_name(ctx, font, PDF_NAME(BaseFont), "Helvetica");
        pdf_dict_put(ctx, font, PDF_NAME(Encoding), PDF_NAME(WinAnsiEncoding));
        resources = pdf_add_new_dict(ctx, doc, 1);
        pdf_obj* fonts = pdf_dict_put_dict(ctx, resources, PDF_NAME(Font), 1);
        pdf_dict_puts(ctx, fonts, "F1", font);
    }
    fz_always(ctx)
    {
        // Dropped on success too: the resources dictionary holds its own reference to the font.
        pdf_drop_obj(ctx, font);
    }
    fz_catch(ctx)
    {
        pdf_drop_obj(ctx, resources);
        // Throwing is possible here because MuPDF has already left its try block. A C++ exception
        // from inside fz_try would skip that and upset the context's error stack.
        KFzError::throwCaught(ctx);
    }
    return resources;
}

// The root of the page tree (borrowed).
pdf_obj* pageTreeRoot(fz_context* ctx, pdf_document* doc)
{
    pdf_obj* root = nullptr;
    fz_var(root);
    fz_try(ctx)
    {
        root = kfzPageTreeRoot(ctx, doc);
    }
    fz_catch(ctx)
    {
        KFzError::throwCaught(ctx);
    }
    // Tested after the block, since this throw must not leave from inside fz_try.
    if (!root)
        throw KFzError(FZ_ERROR_GENERIC, "the new document has no page tree");
    return root;
}

// Appends one page to the root's /Kids. pdf_insert_page would find the end of the tree again for
// every page, which makes thousands of pages take seconds; a flat tree is valid PDF.
// A square annotation at (100,100)-(200,200) with a blue frame as its normal appearance; flag
// Print (4) or Hidden (2).
void addSquareAnnotation(fz_context* ctx, pdf_document* doc, pdf_obj* page, int flags)
{
    // The stroke is 4 wide and centred on its path, so a square from 2 to 98 just fills the 0 to
    // 100 box. The annotation's rectangle has the same size, so the frame is moved but not scaled.
    static const char appearance[] = "0 0 1 RG 4 w 2 2 96 96 re S";
    fz_buffer* buffer = nullptr;
    pdf_obj* form = nullptr;
    pdf_obj* stream = nullptr;
    pdf_obj* annot = nullptr;
    fz_var(buffer);
    fz_var(form);
    fz_var(stream);
    fz_var(annot);
    fz_try(ctx)
    {
        // The length leaves out the terminating null, which is not part of the content.
        buffer = fz_new_buffer_from_copied_data(
            ctx, reinterpret_cast<const unsigned char*>(appearance), sizeof appearance - 1);
        form = pdf_new_dict(ctx, doc, 4);
        pdf_dict_put(ctx, form, PDF_NAME(Type), PDF_NAME(XObject));
        pdf_dict_put(ctx, form, PDF_NAME(Subtype), PDF_NAME(Form));
        pdf_dict_put_rect(ctx, form, PDF_NAME(BBox), fz_make_rect(0, 0, 100, 100));
        // The 0 marks the data as uncompressed; `form` serves as the stream's dictionary.
        stream = pdf_add_stream(ctx, doc, buffer, form, 0);
        annot = pdf_new_dict(ctx, doc, 6);
        pdf_dict_put(ctx, annot, PDF_NAME(Type), PDF_NAME(Annot));
        pdf_dict_put(ctx, annot, PDF_NAME(Subtype), PDF_NAME(Square));
        pdf_dict_put_rect(ctx, annot, PDF_NAME(Rect), fz_make_rect(100, 100, 200, 200));
        pdf_dict_put_int(ctx, annot, PDF_NAME(F), flags);
        pdf_obj* ap = pdf_dict_put_dict(ctx, annot, PDF_NAME(AP), 1);
        pdf_dict_put(ctx, ap, PDF_NAME(N), stream);
        pdf_obj* annots = pdf_dict_put_array(ctx, page, PDF_NAME(Annots), 1);
        // pdf_add_object returns a new reference, which the pushing call takes over.
        pdf_array_push_drop(ctx, annots, pdf_add_object(ctx, doc, annot));
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, annot);
        pdf_drop_obj(ctx, stream);
        pdf_drop_obj(ctx, form);
        fz_drop_buffer(ctx, buffer);
    }
    fz_catch(ctx)
    {
        KFzError::throwCaught(ctx);
    }
}

// Links the page both ways, by /Parent and /Kids, and raises the tree's /Count; all three must
// agree for readers to find the page. `tree` must be the flat root, as no other node's count is
// updated. With flags of 0 no annotation is added.
void appendPage(fz_context* ctx, pdf_document* doc, pdf_obj* tree, pdf_obj* resources, fz_rect box,
                int rotation, const char* content, size_t length, int annotationFlags)
{
    fz_buffer* buffer = nullptr;
    pdf_obj* page = nullptr;
    fz_var(buffer);
    fz_var(page);
    fz_try(ctx)
    {
        buffer = fz_new_buffer_from_copied_data(
            ctx, reinterpret_cast<const unsigned char*>(content), length);
        // This creates the page object without putting it into the page tree, hence the steps
        // below.
        page = pdf_add_page(ctx, doc, box, rotation, resources, buffer);
        pdf_dict_put(ctx, page, PDF_NAME(Parent), tree);
        if (annotationFlags)
            addSquareAnnotation(ctx, doc, page, annotationFlags);
        pdf_array_push(ctx, pdf_dict_get(ctx, tree, PDF_NAME(Kids)), page);
        pdf_dict_put_int(ctx, tree, PDF_NAME(Count),
                         pdf_dict_get_int(ctx, tree, PDF_NAME(Count)) + 1);
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, page);
        fz_drop_buffer(ctx, buffer);
    }
    fz_catch(ctx)
    {
        KFzError::throwCaught(ctx);
    }
}

// Has to run before the document is saved. The length is passed along, so the id may hold zero
// bytes.
void setFileId(fz_context* ctx, pdf_document* doc, const char* id, size_t length)
{
    fz_try(ctx)
    {
        // MuPDF keeps the first string when saving and writes a fresh second one.
        pdf_obj* ids = pdf_dict_put_array(ctx, pdf_trailer(ctx, doc), PDF_NAME(ID), 2);
        pdf_array_push_string(ctx, ids, id, length);
        pdf_array_push_string(ctx, ids, id, length);
    }
    fz_catch(ctx)
    {
        KFzError::throwCaught(ctx);
    }
}

} // namespace

bool KPdfFixtures::writePdf(const QString& path, const QVector<Page>& pages,
                            const QByteArray& fileId, QString* errorMessage)
{
    // Drops the shared resources before the document goes.
    struct Resources
    {
        fz_context* ctx;
        pdf_obj* obj;
        ~Resources() { pdf_drop_obj(ctx, obj); }
    };
    try {
        fz_context* ctx = KFzContext::get();
        std::unique_ptr<KFzDocument> document = KFzDocument::create();
        pdf_document* doc = document->get();
        // Locals are destroyed in reverse order, so this must stay declared after `document`.
        const Resources resources{ctx, addResources(ctx, doc)};
        pdf_obj* tree = pageTreeRoot(ctx, doc);
        for (const Page& p : pages) {
            const QByteArray content = pageContent(p);
            const fz_rect box = fz_make_rect(0, 0, float(p.size.width()), float(p.size.height()));
            const int flags = p.annotation == Page::Annotation::Visible  ? 4
                              : p.annotation == Page::Annotation::Hidden ? 2
                                                                         : 0;
            // C++ keeps the sign in a remainder, hence the second step: -90 becomes 270, and 450
            // becomes 90.
            appendPage(ctx, doc, tree, resources.obj, box, ((p.rotation % 360) + 360) % 360,
                       content.constData(), std::size_t(content.size()), flags);
        }
        if (!fileId.isEmpty())
            setFileId(ctx, doc, fileId.constData(), std::size_t(fileId.size()));
        KFzWriter writer(*document);
        writer.setOutputFile(path);
        writer.setIncremental(false);
        writer.setCompact(true);
        QString why;
        // Thrown so that a failed save gets the same message and return value as a MuPDF error.
        if (!writer.write(&why))
            throw KFzError(FZ_ERROR_GENERIC, why.toStdString());
    } catch (const KFzError& e) {
        if (errorMessage)
            *errorMessage = QStringLiteral("cannot write %1: %2").arg(path, e.message());
        return false;
    }
    return true;
}

// A negative count is treated as 0.
bool KPdfFixtures::writeNumberedPdf(const QString& path, int pageCount, const QSizeF& pointsSize,
                                    QString* errorMessage)
{
    QVector<Page> pages(std::max(0, pageCount));
    for (int i = 0; i < pages.size(); ++i) {
        pages[i].size = pointsSize;
        pages[i].title = QStringLiteral("Page %1").arg(i + 1);
    }
    return writePdf(path, pages, QByteArray(), errorMessage);
}

// Example used below: 10 pages with a fan-out of 3 give levels of 1, 2 and 4 nodes. The root is
// object 3, the next level 4 and 5, the bottom 6 to 9; pages take the even numbers 10 to 28, each
// followed by its contents.
bool KPdfFixtures::writeNestedPdf(const QString& path, int pageCount, int fanout,
                                  const QSizeF& pointsSize, QString* errorMessage)
{
    const auto refuse = [&](const QString& why) {
        if (errorMessage)
            *errorMessage = QStringLiteral("cannot write %1: %2").arg(path, why);
        return false;
    };
    // Other values would keep the loop over the widths from ending: a fan-out of 1 never narrows a
    // level, and no pages give a width stuck at 0. A fan-out of 0 would divide by zero.
    if (pageCount < 1 || fanout < 2)
        return refuse(QStringLiteral("needs a page and a fan-out of 2 or more"));

    // Objects: 1 catalog, 2 font, then the tree nodes level by level, then pages and contents.
    struct Node
    {
        int num;
        // 0 means none, which marks the root; no node has that object number.
        int parent;
        // Object numbers of child nodes, or of pages on the bottom level.
        QVector<int> kids;
        // Pages anywhere below the node, not its direct children.
        int count;
    };
    QVector<QVector<Node>> levels;
    int next = 3;
    // The leaves' parents first: ceil(pages / fanout) nodes, then upwards to one root.
    int width = (pageCount + fanout - 1) / fanout;
    QVector<int> widths;
    for (;;) {
        // Widths are found from the bottom up but stored root first, so that numbering starts at
        // the root.
        widths.prepend(width);
        if (width == 1)
            break;
        width = (width + fanout - 1) / fanout;
    }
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
            // Children of one parent are neighbours: node i hangs under i / fanout. The count loop
            // below relies on the same grouping.
            Node& parent = levels[l - 1][i / fanout];
            levels[l][i].parent = parent.num;
            parent.kids << levels[l][i].num;
        }
    QVector<Node>& bottom = levels.last();
    for (int p = 0; p < pageCount; ++p)
        bottom[p / fanout].kids << firstPage + 2 * p;
    for (Node& n : bottom)
        n.count = n.kids.size();
    // Goes upwards because each sum needs finished counts below it. In the example the bottom
    // holds 3, 3, 3 and 1 pages, so nodes 4 and 5 get 9 and 1, and the root 10.
    for (int l = levels.size() - 2; l >= 0; --l)
        for (int i = 0; i < levels[l].size(); ++i) {
            int count = 0;
            for (int k = i * fanout; k < std::min(int(levels[l + 1].size()), (i + 1) * fanout); ++k)
                count += levels[l + 1][k].count;
            levels[l][i].count = count;
        }

    QByteArray out = "%PDF-1.4\n";
    // Indexed by object number; entry 0 stays unused, as the table's first line is written
    // separately.
    QVector<qint64> offsets(firstPage + 2 * pageCount, 0);
    // Notes where the object starts before appending it. Each number from 1 up must pass through
    // here once, or its table entry would point to offset 0.
    const auto object = [&](int num, const QByteArray& body) {
        offsets[num] = out.size();
        out += QByteArray::number(num) + " 0 obj\n" + body + "\nendobj\n";
    };
    const int root = levels.first().first().num;
    object(1, "<< /Type /Catalog /Pages " + QByteArray::number(root) + " 0 R >>");
    object(2, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    const QByteArray box = "[0 0 " + num(pointsSize.width()) + ' ' + num(pointsSize.height()) + ']';
    // With a single level the root is also the pages' parent, so it then carries the real
    // attributes.
    for (int l = 0; l < levels.size(); ++l)
        for (const Node& n : qAsConst(levels[l])) {
            QByteArray kids;
            for (int k : n.kids)
                kids += QByteArray::number(k) + " 0 R ";
            QByteArray body =
                "<< /Type /Pages /Count " + QByteArray::number(n.count) + " /Kids [" + kids + "]";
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
        object(pageNum, "<< /Type /Page /Parent " + QByteArray::number(bottom[p / fanout].num) +
                            " 0 R /Contents " + QByteArray::number(pageNum + 1) + " 0 R >>");
        // /Length counts the content alone, without the line breaks next to the stream keywords.
        object(pageNum + 1, "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" +
                                content + "\nendstream");
    }
    const qint64 xref = out.size();
    out += "xref\n0 " + QByteArray::number(offsets.size()) + "\n0000000000 65535 f \n";
    // Entries must be exactly 20 bytes, the space before the line break included, since readers
    // may jump straight to one by its number.
    for (int i = 1; i < offsets.size(); ++i)
        out += QByteArray::number(offsets[i]).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(offsets.size()) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    QFile f(path);
    // Opening truncates an existing file, and a short write counts as a failure.
    if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size())
        return refuse(f.errorString());
    return true;
}
