/*
 * Builds small PDF files from page descriptions: a size, a rotation, a centred title and a block
 * of small text. Each page's content stream is assembled as bytes first; then MuPDF objects are
 * created, with one font resource shared by all pages, and hung directly under the page tree root.
 * Each helper that calls MuPDF turns its errors into KFzError, which writePdf() catches and
 * reports as false with a message.
 */
#include "kpdffixtures.h"

#include "kfzcontext.h"
#include "kfzdocument.h"
#include "kfzerror.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <QStringList>

#include <algorithm>

namespace {

// Writes a PDF literal string. Brackets and backslashes are escaped, and U+00A0 to U+00FF become
// octal codes, which agree with the font's WinAnsiEncoding: U+00E9 gives \351. These codes have
// three digits, so a digit that follows is not read as part of them. Other characters become '?'.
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

// Fixed notation, because PDF numbers have no exponent form.
QByteArray num(qreal v)
{
    return QByteArray::number(v, 'f', 2);
}

} // namespace

// Title and text are separate BT/ET blocks, so each starts from a fresh text position. A page with
// neither gives an empty stream and paints nothing.
QByteArray KPdfFixtures::pageContent(const Page& page)
{
    const qreal w = page.size.width();
    const qreal h = page.size.height();
    QByteArray out;
    if (!page.title.isEmpty()) {
        // On a 612 x 792 page the size is 612 / 7 = 87.43; "Page 1" is then taken as 288.5 wide
        // and starts at x = 161.74. A title wider than the page starts at 0.
        const qreal size = std::clamp(std::min(w, h) / 7.0, 8.0, 96.0);
        // Helvetica averages a little over half an em per character.
        const qreal width = 0.55 * size * page.title.size();
        out += "BT /F1 " + num(size) + " Tf " + num(std::max(0.0, (w - width) / 2)) + ' ' +
               num(h / 2) + " Td " + pdfString(page.title) + " Tj ET\n";
    }
    if (!page.text.isEmpty()) {
        const QStringList lines = page.text.split(QLatin1Char('\n'));
        const qreal size = std::clamp(std::min(w, h) / 50.0, 4.0, 12.0);
        // Baseline of the first line, raised to make room for those below it: three lines at size
        // 12 start at 36 + 3 * 16.8 = 86.4. The limit of a quarter of the height means that a long
        // text runs off the bottom.
        qreal y = std::min(h / 4, 36.0 + lines.size() * size * 1.4);
        out += "BT /F1 " + num(size) + " Tf\n";
        out += num(std::min(w / 8, 72.0)) + ' ' + num(y) + " Td\n";
        // Td moves relative to the start of the current line, so each step only goes down.
        for (const QString& line : lines)
            out += pdfString(line) + " Tj 0 " + num(-size * 1.4) + " Td\n";
        out += "ET\n";
    }
    return out;
}

namespace {

// The shared resources: the standard Helvetica font as /F1. Returns a new reference.
pdf_obj* addResources(fz_context* ctx, pdf_document* doc)
{
    pdf_obj* font = nullptr;
    pdf_obj* resources = nullptr;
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
        // The dictionary takes its own reference, so ours to the font is dropped on success and on
        // failure.
        pdf_dict_puts(ctx, fonts, "F1", font);
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, font);
    }
    fz_catch(ctx)
    {
        // Only on failure; otherwise this reference passes to the caller.
        pdf_drop_obj(ctx, resources);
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
        root = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages");
    }
    fz_catch(ctx)
    {
        KFzError::throwCaught(ctx);
    }
    // Thrown outside fz_try: a C++ exception leaving that block would skip MuPDF's own unwinding
    // of its error stack.
    if (!root)
        throw KFzError(FZ_ERROR_GENERIC, "the new document has no page tree");
    return root;
}

// Appends one page to the root's /Kids. pdf_insert_page would find the end of the tree again for
// every page, which makes thousands of pages take seconds; a flat tree is valid PDF.
void appendPage(fz_context* ctx, pdf_document* doc, pdf_obj* tree, pdf_obj* resources, fz_rect box,
                int rotation, const char* content, size_t length)
{
    fz_buffer* buffer = nullptr;
    pdf_obj* page = nullptr;
    fz_var(buffer);
    fz_var(page);
    fz_try(ctx)
    {
        buffer = fz_new_buffer_from_copied_data(
            ctx, reinterpret_cast<const unsigned char*>(content), length);
        // pdf_add_page only creates the page object. /Parent, /Kids and /Count have to be set here
        // to link it into the tree.
        page = pdf_add_page(ctx, doc, box, rotation, resources, buffer);
        pdf_dict_put(ctx, page, PDF_NAME(Parent), tree);
        pdf_array_push(ctx, pdf_dict_get(ctx, tree, PDF_NAME(Kids)), page);
        pdf_dict_put_int(ctx, tree, PDF_NAME(Count),
                         pdf_dict_get_int(ctx, tree, PDF_NAME(Count)) + 1);
    }
    fz_always(ctx)
    {
        // The /Kids array holds its own reference to the page.
        pdf_drop_obj(ctx, page);
        fz_drop_buffer(ctx, buffer);
    }
    fz_catch(ctx)
    {
        KFzError::throwCaught(ctx);
    }
}

void setFileId(fz_context* ctx, pdf_document* doc, const char* id, size_t length)
{
    fz_try(ctx)
    {
        // MuPDF keeps the first string when saving and writes a fresh second one.
        pdf_obj* ids = pdf_dict_put_array(ctx, pdf_trailer(ctx, doc), PDF_NAME(ID), 2);
        // The explicit length allows zero bytes within the id.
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
        // Must stay declared after `document`: locals are destroyed in reverse order.
        const Resources resources{ctx, addResources(ctx, doc)};
        pdf_obj* tree = pageTreeRoot(ctx, doc);
        for (const Page& p : pages) {
            const QByteArray content = pageContent(p);
            const fz_rect box = fz_make_rect(0, 0, float(p.size.width()), float(p.size.height()));
            // Brings the rotation into 0 to 359, as % keeps the sign in C++: -90 becomes 270 and
            // 450 becomes 90.
            appendPage(ctx, doc, tree, resources.obj, box, ((p.rotation % 360) + 360) % 360,
                       content.constData(), std::size_t(content.size()));
        }
        if (!fileId.isEmpty())
            setFileId(ctx, doc, fileId.constData(), std::size_t(fileId.size()));
        document->save(path, true);
    } catch (const KFzError& e) {
        if (errorMessage)
            *errorMessage = QStringLiteral("cannot write %1: %2").arg(path, e.message());
        return false;
    }
    return true;
}

bool KPdfFixtures::writeNumberedPdf(const QString& path, int pageCount, const QSizeF& pointsSize,
                                    QString* errorMessage)
{
    // A negative count is treated as zero pages.
    QVector<Page> pages(std::max(0, pageCount));
    for (int i = 0; i < pages.size(); ++i) {
        pages[i].size = pointsSize;
        pages[i].title = QStringLiteral("Page %1").arg(i + 1);
    }
    return writePdf(path, pages, QByteArray(), errorMessage);
}
