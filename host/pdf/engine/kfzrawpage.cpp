// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kfzrawpage_p.h"

#include "kfzsyntax_p.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstring>
#include <unordered_map>

// Numbers are turned into floats by MuPDF's own fz_atof, the function its lexer uses for reals
// written with at most nine characters before the point: a box read here is the box MuPDF reads.

namespace {

using kfzsyntax::isRegular;
using kfzsyntax::isWhite;

// Reads page dictionaries, page tree nodes, whole plain objects and object stream headers straight
// from bytes. The lexer cuts the bytes into tokens, which are ranges and not copies; readDict
// hands each key to a callback that reads its value, skipValue passes over values nobody asked
// for, and plainValue builds MuPDF objects. Whatever is not plainly written ends in false or null.
// Since every next() moves the position on, the order of the conditions in the && chains is the
// order of the tokens in the data and must not change.
class Lexer
{
public:
    // No reader accepts End or Bad, so each loop over tokens stops there, which also matters
    // because a Bad token need not move the position.
    enum Kind { End, Bad, Regular, Name, String, DictOpen, DictClose, ArrayOpen, ArrayClose };
    struct Token
    {
        Kind kind = End;
        std::size_t begin = 0;
        std::size_t end = 0;
    };

    Lexer(const char* data, std::size_t size, std::size_t pos)
        : m_data(reinterpret_cast<const unsigned char*>(data)), m_size(size), m_pos(pos)
    {
    }

    std::size_t pos() const { return m_pos; }
    const char* data() const { return reinterpret_cast<const char*>(m_data); }
    void setPos(std::size_t pos) { m_pos = pos; }

    Token next()
    {
        m_pos = kfzsyntax::skipWhiteAndComments(m_data, m_size, m_pos);
        Token t;
        t.begin = m_pos;
        if (m_pos >= m_size)
            return t;
        const unsigned char c = m_data[m_pos];
        if (c == '(') {
            t.kind = kfzsyntax::skipLiteralString(m_data, m_size, &m_pos) ? String : Bad;
        } else if (c == '<' && m_pos + 1 < m_size && m_data[m_pos + 1] == '<') {
            m_pos += 2;
            t.kind = DictOpen;
        } else if (c == '<') {
            // The digits of a hex string are not checked, as no reader here uses the contents of a
            // string; only a missing '>' makes it Bad.
            while (++m_pos < m_size && m_data[m_pos] != '>') {
            }
            t.kind = m_pos < m_size ? String : Bad;
            ++m_pos;
        } else if (c == '>') {
            t.kind = m_pos + 1 < m_size && m_data[m_pos + 1] == '>' ? DictClose : Bad;
            m_pos += 2;
        } else if (c == '[') {
            ++m_pos;
            t.kind = ArrayOpen;
        } else if (c == ']') {
            ++m_pos;
            t.kind = ArrayClose;
        } else if (c == '/') {
            ++m_pos;
            m_pos = kfzsyntax::skipRegular(m_data, m_size, m_pos);
            t.kind = Name;
        } else if (c == '{' || c == '}' || c == ')') {
            t.kind = Bad; // no PostScript procedures in a page dictionary
        } else {
            m_pos = kfzsyntax::skipRegular(m_data, m_size, m_pos);
            t.kind = Regular;
        }
        // An unclosed '<' or a lone '>' as the last byte leaves m_pos one past the data, so the
        // end is cut to m_size and the token's range stays inside it.
        t.end = m_pos < m_size ? m_pos : m_size;
        return t;
    }

    // `text` for a Name is given without its slash: "Type" matches the five bytes "/Type". The
    // lengths are compared first, so "/TypeX" does not match.
    bool is(const Token& t, Kind kind, const char* text) const
    {
        const std::size_t skip = kind == Name ? 1 : 0;
        const std::size_t n = std::strlen(text);
        return t.kind == kind && t.end - t.begin == n + skip &&
               std::memcmp(m_data + t.begin + skip, text, n) == 0;
    }

    // In a PDF name '#' starts a hex escape, so "/Typ#65" is the same name as "/Type" though its
    // bytes differ.
    bool hasHash(const Token& t) const
    {
        return std::memchr(m_data + t.begin, '#', t.end - t.begin) != nullptr;
    }

    // An integer of at most nine digits with an optional '-': MuPDF reads it exactly.
    bool integer(const Token& t, int* value) const
    {
        if (t.kind != Regular)
            return false;
        std::size_t i = t.begin;
        const bool negative = m_data[i] == '-';
        if (negative)
            ++i;
        // Refuses a lone '-' and more than nine digits; the largest value left, 999999999, fits an
        // int, so the sum below cannot overflow.
        if (i == t.end || t.end - i > 9)
            return false;
        int v = 0;
        for (; i < t.end; ++i) {
            if (m_data[i] < '0' || m_data[i] > '9')
                return false;
            v = v * 10 + (m_data[i] - '0');
        }
        *value = negative ? -v : v;
        return true;
    }

    // An integer as above, or a real of digits around one point, with an optional '-' and at
    // most nine characters before the point.
    bool number(const Token& t, float* value) const
    {
        int i = 0;
        if (integer(t, &i)) {
            *value = float(i);
            return true;
        }
        const std::size_t n = t.end - t.begin;
        // At most 31 characters, which leaves room in `text` for the terminating zero that fz_atof
        // needs.
        if (t.kind != Regular || n >= 32)
            return false;
        char text[32];
        std::memcpy(text, m_data + t.begin, n);
        text[n] = 0;
        std::size_t k = text[0] == '-' ? 1 : 0;
        std::size_t point = 0;
        bool digit = false;
        for (std::size_t j = k; j < n; ++j) {
            if (text[j] == '.' && !point)
                point = j;
            else if (text[j] >= '0' && text[j] <= '9')
                digit = true;
            else
                return false;
        }
        // `point` is an index into the text, sign included: "-12345678.5" has it at 9 and passes,
        // "-123456789.5" has it at 10 and is refused. In ".5" it is 0, which counts as no point,
        // so that is refused too.
        if (!digit || !point || point > 9)
            return false;
        *value = fz_atof(text);
        return true;
    }

private:
    const unsigned char* m_data;
    std::size_t m_size;
    std::size_t m_pos;
};

using Token = Lexer::Token;

// Words that can't be a value by themselves. Meeting one where a value is due means that the value
// is missing or a reference is broken.
bool isKeyword(const Lexer& lex, const Token& t)
{
    return lex.is(t, Lexer::Regular, "obj") || lex.is(t, Lexer::Regular, "endobj") ||
           lex.is(t, Lexer::Regular, "stream") || lex.is(t, Lexer::Regular, "endstream") ||
           lex.is(t, Lexer::Regular, "R");
}

// Skips one value starting with `t` (a reference is one value); false where the object is not
// plainly written.
bool skipValue(Lexer& lex, const Token& t, int depth)
{
    // Each nested container is one more recursive call, so this bounds the stack that hostile or
    // damaged nesting can use.
    if (depth > 32)
        return false;
    switch (t.kind) {
    case Lexer::Name:
    case Lexer::String:
        return true;
    case Lexer::DictOpen:
        for (;;) {
            const Token key = lex.next();
            if (key.kind == Lexer::DictClose)
                return true;
            if (key.kind != Lexer::Name || !skipValue(lex, lex.next(), depth + 1))
                return false;
        }
    case Lexer::ArrayOpen:
        for (;;) {
            const Token item = lex.next();
            if (item.kind == Lexer::ArrayClose)
                return true;
            if (!skipValue(lex, item, depth + 1))
                return false;
        }
    case Lexer::Regular: {
        if (isKeyword(lex, t))
            return false;
        int n = 0;
        if (lex.integer(t, &n)) {
            // An integer may begin a reference, which takes two more tokens to tell. In "[0 0 612
            // 792]" the first 0 is followed by 0 and 612, not by R, so the position goes back to
            // just after the first 0 and the next item is read from there.
            const std::size_t back = lex.pos();
            const Token gen = lex.next();
            if (lex.integer(gen, &n) && lex.is(lex.next(), Lexer::Regular, "R"))
                return true;
            lex.setPos(back);
        }
        return true;
    }
    default:
        return false;
    }
}

// Fills the first four numbers of an array. Further numbers must still be plain but are dropped,
// and with fewer than four the rest of `box` keeps what it held. A reference as an element fails,
// since R is no number.
bool readBox(Lexer& lex, float* box)
{
    if (lex.next().kind != Lexer::ArrayOpen)
        return false;
    for (int i = 0;; ++i) {
        const Token t = lex.next();
        if (t.kind == Lexer::ArrayClose)
            return true;
        float v = 0;
        if (!lex.number(t, &v))
            return false;
        if (i < 4)
            box[i] = v;
    }
}

} // namespace

namespace {

// The entries of the dictionary at the lexer's position, up to its ">>": `entry(key, once)`
// reads each value and says whether it is plainly written; `once(bit)` is false for an entry
// met before (which one counts is MuPDF's business). The bits seen go to `seen`.
template <class Entry> bool readDict(Lexer& lex, unsigned* seen, Entry entry)
{
    if (lex.next().kind != Lexer::DictOpen)
        return false;
    *seen = 0;
    // Sets the bit and answers true the first time, false after that, so a callback that returns
    // this result refuses a dictionary with the same key twice.
    const auto once = [seen](unsigned bit) {
        if (*seen & bit)
            return false;
        *seen |= bit;
        return true;
    };
    for (;;) {
        const Token key = lex.next();
        if (key.kind == Lexer::DictClose)
            return true;
        // A key with an escape could be one of the wanted names in disguise and would be skipped
        // as unknown, so the whole dictionary is refused. The callback must consume exactly one
        // value, or the next token would not be a key.
        if (key.kind != Lexer::Name || lex.hasHash(key) || !entry(key, once))
            return false;
    }
}

// Collects the entries in a local page, so `*out` changes only on success. /Type /Page and a
// /Parent reference must both be there; boxes and rotation may be missing, and `has` tells which
// were found.
bool readPageDict(Lexer& lex, KFzRawPage* out)
{
    KFzRawPage page;
    // These bits share `seen` with the KFzRawPage flags, so they must not overlap them.
    enum : unsigned { Type = 16, Parent = 32, UserUnit = 64 };
    unsigned seen = 0;
    const bool plain = readDict(lex, &seen, [&](const Token& key, const auto& once) {
        if (lex.is(key, Lexer::Name, "Type")) {
            if (!once(Type) || !lex.is(lex.next(), Lexer::Name, "Page"))
                return false;
        } else if (lex.is(key, Lexer::Name, "Parent")) {
            // The generation of the parent must be an integer for the reference to be well formed,
            // but only the object number is kept.
            int g = 0;
            if (!once(Parent) || !lex.integer(lex.next(), &page.parent) ||
                !lex.integer(lex.next(), &g) || !lex.is(lex.next(), Lexer::Regular, "R"))
                return false;
        } else if (lex.is(key, Lexer::Name, "MediaBox")) {
            if (!once(KFzRawPage::MediaBox) || !readBox(lex, page.mediaBox))
                return false;
        } else if (lex.is(key, Lexer::Name, "CropBox")) {
            if (!once(KFzRawPage::CropBox) || !readBox(lex, page.cropBox))
                return false;
        } else if (lex.is(key, Lexer::Name, "Rotate")) {
            // Only an integer will do: "90.0" or a reference makes the page one for MuPDF to read.
            if (!once(KFzRawPage::Rotate) || !lex.integer(lex.next(), &page.rotate))
                return false;
        } else if (lex.is(key, Lexer::Name, "UserUnit")) {
            float unit = 1;
            if (!once(UserUnit) || !lex.number(lex.next(), &unit))
                return false;
            page.userUnit = unit;
        } else if (!skipValue(lex, lex.next(), 0)) {
            return false;
        }
        return true;
    });
    if (!plain || !(seen & Type) || !(seen & Parent))
        return false;
    // Type, Parent and UserUnit are masked out, leaving just the flags that `has` is meant to
    // carry.
    page.has = seen & (KFzRawPage::MediaBox | KFzRawPage::CropBox | KFzRawPage::Rotate);
    *out = page;
    return true;
}

} // namespace

// Expects "num gen obj", the dictionary and "endobj" from `offset` on. Comparing both numbers
// catches an offset that leads to some other object, and asking for "endobj" refuses a dictionary
// followed by a stream. `*out` is untouched on failure.
bool kfzReadRawPage(const char* data, std::size_t size, std::size_t offset, int num, int gen,
                    KFzRawPage* out)
{
    if (!data || offset >= size)
        return false;
    Lexer lex(data, size, offset);
    int value = 0;
    KFzRawPage page;
    if (!lex.integer(lex.next(), &value) || value != num || !lex.integer(lex.next(), &value) ||
        value != gen || !lex.is(lex.next(), Lexer::Regular, "obj") || !readPageDict(lex, &page) ||
        !lex.is(lex.next(), Lexer::Regular, "endobj"))
        return false;
    *out = page;
    return true;
}

namespace {

// Writes straight into `*out`, so after a failure it may be half filled and must not be used.
// /Count is taken as written, even if negative, and isn't compared with the kids.
bool readNodeDict(Lexer& lex, KFzRawNode* out)
{
    enum : unsigned { Type = 1, Kids = 2, Count = 4 };
    unsigned seen = 0;
    out->kids.clear();
    const bool plain = readDict(lex, &seen, [&](const Token& key, const auto& once) {
        if (lex.is(key, Lexer::Name, "Type"))
            return once(Type) && lex.is(lex.next(), Lexer::Name, "Pages");
        if (lex.is(key, Lexer::Name, "Count"))
            return once(Count) && lex.integer(lex.next(), &out->count);
        if (!lex.is(key, Lexer::Name, "Kids"))
            return skipValue(lex, lex.next(), 0);
        if (!once(Kids) || lex.next().kind != Lexer::ArrayOpen)
            return false;
        for (;;) {
            const Token t = lex.next();
            if (t.kind == Lexer::ArrayClose)
                return true;
            int kid = 0;
            int gen = 0;
            // Each kid has to be a reference: "[4 0 R 7 0 R]" gives 4 and 7, while a dictionary
            // written in place fails the node. The generation is checked but not kept.
            if (!lex.integer(t, &kid) || kid <= 0 || !lex.integer(lex.next(), &gen) || gen < 0 ||
                !lex.is(lex.next(), Lexer::Regular, "R"))
                return false;
            out->kids.push_back(kid);
        }
    });
    // All three entries are required, so a node that lacks its /Count is refused and not read as
    // one with count 0.
    return plain && seen == (Type | Kids | Count);
}

} // namespace

bool kfzReadRawNode(const char* data, std::size_t size, std::size_t offset, int num, int gen,
                    KFzRawNode* out, bool* truncated)
{
    if (truncated)
        *truncated = false;
    if (!data || offset >= size)
        return false;
    Lexer lex(data, size, offset);
    int value = 0;
    if (lex.integer(lex.next(), &value) && value == num && lex.integer(lex.next(), &value) &&
        value == gen && lex.is(lex.next(), Lexer::Regular, "obj") && readNodeDict(lex, out) &&
        lex.is(lex.next(), Lexer::Regular, "endobj"))
        return true;
    // A failure with the lexer at the end may be due to too few bytes and not to the object
    // itself, and this lets the caller tell the two apart. A null `data` or an offset past the end
    // does not count as truncated.
    if (truncated)
        *truncated = lex.pos() >= size;
    return false;
}

namespace {

// One value of a plain object into `out` (kept); false where it is not plain. Inside fz_try:
// plain values only, every container attached to its parent as soon as it exists.
constexpr int kPlainDepth = 32;

// Builds the value with a stack of open containers in place of recursion. For "<< /A [1 2] >>" the
// dictionary becomes the root at depth 1, /A waits in `keys`, the array is put under it at depth 2
// and takes 1 and 2, and the two closing tokens bring the depth back to 0, which ends the loop.
int plainValue(fz_context* ctx, pdf_document* doc, Lexer& lex, const Token& first, pdf_obj** out)
{
    // Open containers are borrowed: the root reaches them all. A waiting key is owned here until
    // its value arrives.
    pdf_obj* containers[kPlainDepth];
    pdf_obj* keys[kPlainDepth];
    int depth = 0;
    int ok = 1;
    pdf_obj* root = nullptr;
    // MuPDF reports errors by longjmp; without fz_var the values set inside fz_try might be lost
    // by the time the cleanup reads them.
    fz_var(depth);
    fz_var(ok);
    fz_var(root);
    fz_try(ctx)
    {
        Token t = first;
        for (bool done = false; ok && !done;) {
            pdf_obj* value = nullptr;
            bool made = false; // `value` holds one (PDF_NULL is a null pointer)
            const bool inDict = depth > 0 && pdf_is_dict(ctx, containers[depth - 1]);
            // A null key in an open dictionary means that a key or ">>" is due. With a key
            // waiting, ">>" falls through to the switch and is refused, as in "<< /A >>".
            if (inDict && !keys[depth - 1]) {
                // A key, or the end of the dictionary.
                if (t.kind == Lexer::DictClose) {
                    --depth;
                    done = depth == 0;
                } else if (t.kind != Lexer::Name || lex.hasHash(t) || t.end - t.begin > 127) {
                    ok = 0;
                } else {
                    char name[128];
                    // The limit of 127 counts the slash, so at most 126 characters and the
                    // terminating zero go into the 128 bytes.
                    std::memcpy(name, lex.data() + t.begin + 1, t.end - t.begin - 1);
                    name[t.end - t.begin - 1] = 0;
                    keys[depth - 1] = pdf_new_name(ctx, name);
                }
                if (ok && !done)
                    t = lex.next();
                continue;
            }
            switch (t.kind) {
            case Lexer::DictOpen:
            case Lexer::ArrayOpen:
                // `containers` and `keys` have kPlainDepth slots, so one more level would write
                // past them.
                if (depth == kPlainDepth) {
                    ok = 0;
                    break;
                }
                value = t.kind == Lexer::DictOpen ? pdf_new_dict(ctx, doc, 4)
                                                  : pdf_new_array(ctx, doc, 4);
                made = true;
                break;
            case Lexer::ArrayClose:
                if (depth == 0 || inDict) {
                    ok = 0;
                    break;
                }
                --depth;
                done = depth == 0;
                break;
            case Lexer::Name: {
                if (lex.hasHash(t) || t.end - t.begin > 127) {
                    ok = 0;
                    break;
                }
                char name[128];
                std::memcpy(name, lex.data() + t.begin + 1, t.end - t.begin - 1);
                name[t.end - t.begin - 1] = 0;
                value = pdf_new_name(ctx, name);
                made = true;
                break;
            }
            case Lexer::Regular: {
                int n = 0;
                float f = 0;
                made = true;
                if (lex.is(t, Lexer::Regular, "true")) {
                    value = PDF_TRUE;
                } else if (lex.is(t, Lexer::Regular, "false")) {
                    value = PDF_FALSE;
                } else if (lex.is(t, Lexer::Regular, "null")) {
                    value = PDF_NULL;
                } else if (lex.integer(t, &n)) {
                    // "num gen R" is one value.
                    const std::size_t back = lex.pos();
                    int g = 0;
                    // Object 0 is never a valid target, so "0 0 R" is not taken as a reference:
                    // both zeros become integers and the R then fails the object.
                    if (n > 0 && lex.integer(lex.next(), &g) && g >= 0 &&
                        lex.is(lex.next(), Lexer::Regular, "R")) {
                        value = pdf_new_indirect(ctx, doc, n, g);
                    } else {
                        lex.setPos(back);
                        value = pdf_new_int(ctx, n);
                    }
                } else if (lex.number(t, &f)) {
                    value = pdf_new_real(ctx, f);
                } else {
                    ok = 0;
                }
                break;
            }
            default:
                ok = 0; // strings, the end, anything odd
            }
            if (!ok)
                break;
            if (made) {
                // From the token: a type test of MuPDF would resolve a reference.
                const bool container = t.kind == Lexer::DictOpen || t.kind == Lexer::ArrayOpen;
                // The first value is the root. A scalar is complete at once, while a container
                // goes on until its own closing token.
                if (depth == 0) {
                    root = value;
                    done = !container;
                } else if (inDict) {
                    pdf_obj* key = keys[depth - 1];
                    // Emptying the slot makes the next round expect a key again.
                    keys[depth - 1] = nullptr;
                    if (container)
                        pdf_keep_obj(ctx, value); // kept by `containers` below
                    pdf_dict_put_drop(ctx, containers[depth - 1], key, value);
                    pdf_drop_obj(ctx, key);
                    if (container)
                        pdf_drop_obj(ctx, value); // the parent holds it
                } else {
                    pdf_array_push_drop(ctx, containers[depth - 1], value);
                }
                if (container) {
                    containers[depth] = value;
                    keys[depth] = nullptr;
                    ++depth;
                }
            }
            if (!done)
                t = lex.next();
        }
    }
    fz_always(ctx)
    {
        // Only keys still waiting for a value are left to drop. After a success the depth is 0 and
        // nothing is done; the slots of arrays are skipped, as they hold no key.
        for (int i = 0; i < depth; ++i)
            if (pdf_is_dict(ctx, containers[i]))
                pdf_drop_obj(ctx, keys[i]);
    }
    fz_catch(ctx)
    {
        ok = 0;
    }
    if (!ok) {
        // Dropping the root frees what was built so far, since each container hangs from it.
        pdf_drop_obj(ctx, root);
        return 0;
    }
    *out = root;
    return 1;
}

} // namespace

// The caller owns the object returned. Null stands for a refusal, but also for an object that is a
// plain `null`, because PDF_NULL is a null pointer. With `stored`, `num` and `gen` are not
// checked, as an object inside an object stream has no header of its own.
pdf_obj* kfzParsePlainObject(fz_context* ctx, pdf_document* doc, const char* data, std::size_t size,
                             std::size_t offset, int num, int gen, bool stored)
{
    if (!data || offset >= size)
        return nullptr;
    Lexer lex(data, size, offset);
    if (!stored) {
        int value = 0;
        if (!lex.integer(lex.next(), &value) || value != num || !lex.integer(lex.next(), &value) ||
            value != gen || !lex.is(lex.next(), Lexer::Regular, "obj"))
            return nullptr;
    }
    pdf_obj* obj = nullptr;
    if (!plainValue(ctx, doc, lex, lex.next(), &obj))
        return nullptr;
    // A stream's dictionary is not the whole object.
    if (!stored && !lex.is(lex.next(), Lexer::Regular, "endobj")) {
        pdf_drop_obj(ctx, obj);
        return nullptr;
    }
    return obj;
}

// In an object stream there is neither "num gen obj" nor "endobj", so the page ends with its
// dictionary and nothing here confirms its number: the caller must pass the right offset.
bool kfzReadRawStoredPage(const char* data, std::size_t size, std::size_t offset, KFzRawPage* out)
{
    if (!data || offset >= size)
        return false;
    Lexer lex(data, size, offset);
    return readPageDict(lex, out);
}

// Reads `count` pairs of object number and offset: "11 0 12 57" maps 11 to 0 and 12 to 57. Offsets
// are stored as written, which in PDF means relative to the stream's /First. `*out` is not cleared
// first, and pairs read before a failure stay in it.
bool kfzReadObjectStreamHeader(const char* data, std::size_t size, int count, int objects,
                               std::unordered_map<int, std::size_t>* out)
{
    Lexer lex(data, size, 0);
    for (int i = 0; i < count; ++i) {
        int num = 0;
        int offset = 0;
        if (!lex.integer(lex.next(), &num) || !lex.integer(lex.next(), &offset) || offset < 0)
            return false;
        // The test comes after the offset has been read, so a skipped number still uses up its
        // whole pair and the next one starts in the right place.
        if (num <= 0 || num >= objects)
            continue;                           // MuPDF skips these too
        out->emplace(num, std::size_t(offset)); // the first one counts, as in MuPDF
    }
    return true;
}
