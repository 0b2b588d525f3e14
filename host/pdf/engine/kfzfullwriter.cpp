// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kfzfullwriter.h"

#include "kfileoutput.h"
#include "kfzcontext.h"
#include "kfzdocument.h"
#include "kfzerror.h"
#include "kfzsyntax_p.h"

#include <QFile>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <exception>
#include <functional>
#include <new>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

// As in kfzdocument.cpp: inside fz_try only C calls and plain values. The raw reading below
// calls no MuPDF function at all.

namespace {

using kfzsyntax::isDelimiter;
using kfzsyntax::isRegular;
using kfzsyntax::isWhite;

// The tokens of PDF object syntax, enough to follow nesting, find references and see where an
// object ends. Strings and names are skipped, not decoded.
class RawLexer
{
public:
    enum Kind { End, Bad, Integer, Word, Name, String, Open, Close };
    struct Token
    {
        Kind kind = End;
        std::size_t begin = 0;
        std::size_t end = 0;
        long long value = 0; // Integer only
    };

    RawLexer(const char* data, std::size_t size, std::size_t pos)
        : m_data(reinterpret_cast<const unsigned char*>(data)), m_size(size), m_pos(pos)
    {
    }

    std::size_t pos() const { return m_pos; }

    bool wordIs(const Token& t, const char* word) const
    {
        const std::size_t n = std::strlen(word);
        return t.kind == Word && t.end - t.begin == n &&
               std::memcmp(m_data + t.begin, word, n) == 0;
    }

    bool nameIs(const Token& t, const char* name) const
    {
        const std::size_t n = std::strlen(name);
        return t.kind == Name && t.end - t.begin == n + 1 &&
               std::memcmp(m_data + t.begin + 1, name, n) == 0;
    }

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
        } else if (c == '<') {
            if (m_pos + 1 < m_size && m_data[m_pos + 1] == '<') {
                m_pos += 2;
                t.kind = Open;
            } else {
                while (++m_pos < m_size && m_data[m_pos] != '>') {
                }
                t.kind = m_pos < m_size ? String : Bad;
                ++m_pos;
            }
        } else if (c == '>') {
            t.kind = m_pos + 1 < m_size && m_data[m_pos + 1] == '>' ? Close : Bad;
            m_pos += 2;
        } else if (c == '[' || c == '{') {
            ++m_pos;
            t.kind = Open;
        } else if (c == ']' || c == '}') {
            ++m_pos;
            t.kind = Close;
        } else if (c == ')') {
            t.kind = Bad;
        } else if (c == '/') {
            ++m_pos;
            m_pos = kfzsyntax::skipRegular(m_data, m_size, m_pos);
            t.kind = Name;
        } else {
            m_pos = kfzsyntax::skipRegular(m_data, m_size, m_pos);
            t.kind = Word;
            // Object and generation numbers: plain digits, at most ten of them.
            const std::size_t n = m_pos - t.begin;
            if (n <= 10) {
                long long v = 0;
                std::size_t i = t.begin;
                for (; i < m_pos && m_data[i] >= '0' && m_data[i] <= '9'; ++i)
                    v = v * 10 + (m_data[i] - '0');
                if (i == m_pos) {
                    t.kind = Integer;
                    t.value = v;
                }
            }
        }
        t.end = std::min(m_pos, m_size);
        return t;
    }

private:
    const unsigned char* m_data;
    std::size_t m_size;
    std::size_t m_pos;
};

// Where one object lies in the source and what it refers to.
struct RawObject
{
    std::size_t begin = 0;
    std::size_t end = 0; // just after "endobj"
    std::size_t dataBegin = 0;
    std::size_t dataEnd = 0;
    bool lengthRecovered = false; // /Length was wrong: the object must be written anew
    long long directLength = -1;
    int lengthRef = -1; // object number of an indirect /Length
};

// Whether "endstream endobj" follows the stream data ending at `dataEnd`; `end` is then set
// to just after "endobj".
bool streamEndsAt(const char* data, std::size_t size, std::size_t dataEnd, std::size_t* end)
{
    RawLexer tail(data, size, dataEnd);
    const RawLexer::Token es = tail.next();
    const RawLexer::Token eo = tail.next();
    if (!tail.wordIs(es, "endstream") || !tail.wordIs(eo, "endobj"))
        return false;
    *end = eo.end;
    return true;
}

// Reads "num gen obj ... endobj" at `ofs`, appending the object numbers it refers to. For a
// stream whose /Length is indirect, `length(num)` gives its value (negative when unknown).
template <class LengthOf>
bool readRawObject(const char* data, std::size_t size, std::size_t ofs, int num, int gen,
                   LengthOf length, RawObject* out, std::vector<int>* refs)
{
    const std::size_t refsBefore = refs->size();
    const auto fail = [&] {
        refs->resize(refsBefore);
        return false;
    };
    RawLexer lex(data, size, ofs);
    const RawLexer::Token n = lex.next();
    const RawLexer::Token g = lex.next();
    const RawLexer::Token obj = lex.next();
    if (n.kind != RawLexer::Integer || n.value != num || g.kind != RawLexer::Integer ||
        g.value != gen || !lex.wordIs(obj, "obj"))
        return fail();
    out->begin = n.begin;

    int depth = 0;
    long long index = 0;     // of the current token
    long long lengthAt = -1; // index of the token after a top-level /Length
    RawLexer::Token last, beforeLast;
    long long lastIndex = -1;
    int topLevel = 0;
    for (;; ++index) {
        const RawLexer::Token t = lex.next();
        // One value stands between "obj" and "endobj" (three tokens for a reference).
        if (depth == 0 && t.kind != RawLexer::Close && !lex.wordIs(t, "endobj") &&
            !lex.wordIs(t, "stream") && ++topLevel > 3)
            return fail();
        switch (t.kind) {
        case RawLexer::End:
        case RawLexer::Bad:
            return fail();
        case RawLexer::Open:
            ++depth;
            break;
        case RawLexer::Close:
            if (--depth < 0)
                return fail();
            break;
        case RawLexer::Name:
            if (depth == 1 && lex.nameIs(t, "Length"))
                lengthAt = index + 1;
            break;
        case RawLexer::Integer:
            if (index == lengthAt)
                out->directLength = t.value;
            break;
        case RawLexer::Word:
            if (lex.wordIs(t, "obj") || lex.wordIs(t, "endstream") ||
                (depth > 0 && (lex.wordIs(t, "endobj") || lex.wordIs(t, "stream"))))
                return fail(); // a missing "endobj" or ">>": MuPDF's reading of it is printed
            if (lex.wordIs(t, "R") && last.kind == RawLexer::Integer &&
                beforeLast.kind == RawLexer::Integer) {
                if (beforeLast.value <= 0x7fffffff)
                    refs->push_back(int(beforeLast.value));
                if (lastIndex - 1 == lengthAt) {
                    out->directLength = -1;
                    out->lengthRef = int(beforeLast.value);
                }
            } else if (depth == 0 && lex.wordIs(t, "endobj")) {
                out->end = t.end;
                return true;
            } else if (depth == 0 && lex.wordIs(t, "stream")) {
                if (topLevel != 1)
                    return fail();
                std::size_t p = t.end;
                if (p < size && data[p] == '\r')
                    ++p;
                if (p < size && data[p] == '\n')
                    ++p;
                out->dataBegin = p;
                const long long len =
                    out->lengthRef >= 0 ? length(out->lengthRef) : out->directLength;
                if (len >= 0 && (unsigned long long)len <= size - p) {
                    if (streamEndsAt(data, size, p + std::size_t(len), &out->end)) {
                        out->dataEnd = p + std::size_t(len);
                        return true;
                    }
                    // The length is right but what ends the object is damaged: MuPDF reads the
                    // data by its length, and its reading is printed.
                    RawLexer tail(data, size, p + std::size_t(len));
                    if (tail.wordIs(tail.next(), "endstream"))
                        return fail();
                }
                // A wrong /Length (common in damaged files): the data ends at the first
                // "endstream" that an "endobj" follows, less the line end before it.
                static const char keyword[] = "endstream";
                for (const char* at = data + p;;) {
                    at = static_cast<const char*>(
                        memmem(at, std::size_t(data + size - at), keyword, sizeof keyword - 1));
                    if (!at)
                        return fail();
                    std::size_t dataEnd = std::size_t(at - data);
                    if (streamEndsAt(data, size, dataEnd, &out->end)) {
                        if (dataEnd > p && data[dataEnd - 1] == '\n')
                            --dataEnd;
                        if (dataEnd > p && data[dataEnd - 1] == '\r')
                            --dataEnd;
                        out->dataEnd = dataEnd;
                        out->lengthRecovered = true;
                        return true;
                    }
                    at += sizeof keyword - 1;
                }
            }
            break;
        case RawLexer::String:
            break;
        }
        beforeLast = last;
        last = t;
        lastIndex = index;
    }
}

struct EntryInfo
{
    char type = 0; // 0 / 'f' free, 'n' in use, 'o' in an object stream
    int gen = 0;
    long long ofs = 0; // for 'o': the object stream's number
    int index = 0;     // for 'o': the object's place in its object stream
    bool changed = false;
};

EntryInfo entryOf(fz_context* ctx, pdf_document* doc, int num)
{
    EntryInfo info;
    fz_try(ctx)
    {
        pdf_xref_entry* e = pdf_get_xref_entry(ctx, doc, num);
        if (e) {
            info.type = e->type;
            info.gen = e->type == 'o' ? 0 : e->gen;
            info.index = e->type == 'o' ? e->gen : 0;
            info.ofs = e->ofs;
            // Only an incremental section holds what changed since opening (and until the
            // first change there is none).
            info.changed =
                doc->num_incremental_sections > 0 && pdf_xref_is_incremental(ctx, doc, num);
        }
    }
    fz_catch(ctx)
    {
        info.type = 0;
    }
    return info;
}

// The references inside a direct object (indirect ones are not followed: their objects are
// visited by number). Calls no function that resolves, so nothing can throw.
void collectRefs(fz_context* ctx, pdf_obj* obj, std::vector<int>* refs, int depth)
{
    if (!obj || depth > 200)
        return;
    if (pdf_is_indirect(ctx, obj)) {
        refs->push_back(pdf_to_num(ctx, obj));
    } else if (pdf_is_dict(ctx, obj)) {
        const int n = pdf_dict_len(ctx, obj);
        for (int i = 0; i < n; ++i)
            collectRefs(ctx, pdf_dict_get_val(ctx, obj, i), refs, depth + 1);
    } else if (pdf_is_array(ctx, obj)) {
        const int n = pdf_array_len(ctx, obj);
        for (int i = 0; i < n; ++i)
            collectRefs(ctx, pdf_array_get(ctx, obj, i), refs, depth + 1);
    }
}

// A token that begins with one of these needs a space after a regular character.
bool startsRegular(char c)
{
    return isRegular((unsigned char)c);
}

void appendSeparated(std::string* out, const char* text, std::size_t length)
{
    if (length > 0 && !out->empty() && startsRegular(out->back()) && startsRegular(text[0]))
        out->push_back(' ');
    out->append(text, length);
}

void appendInteger(std::string* out, long long v)
{
    char digits[24];
    char* end = digits + sizeof digits;
    char* p = end;
    unsigned long long u = v < 0 ? 0ull - (unsigned long long)v : (unsigned long long)v;
    do {
        *--p = char('0' + u % 10);
        u /= 10;
    } while (u);
    if (v < 0)
        *--p = '-';
    appendSeparated(out, p, std::size_t(end - p));
}

// The shortest digits that read back as the same float, without an exponent (PDF has none)
// and, as MuPDF writes them, without a zero before the point (".5", "-.25").
void appendReal(std::string* out, float f)
{
    if (!std::isfinite(f))
        f = 0;
    char digits[64];
    const std::to_chars_result r =
        std::to_chars(digits, digits + sizeof digits, f, std::chars_format::fixed);
    if (r.ec != std::errc()) {
        appendSeparated(out, "0", 1);
        return;
    }
    char* begin = digits;
    const std::size_t sign = digits[0] == '-' ? 1 : 0;
    if (r.ptr - digits > std::ptrdiff_t(sign + 1) && digits[sign] == '0' &&
        digits[sign + 1] == '.') {
        digits[sign] = digits[0];
        ++begin; // "0.5" -> ".5", "-0.5" -> "-.5"
    }
    appendSeparated(out, begin, std::size_t(r.ptr - begin));
}

void appendName(std::string* out, const char* name)
{
    out->push_back('/');
    static const char hex[] = "0123456789ABCDEF";
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
        const unsigned char c = *p;
        if (c < 0x21 || c > 0x7e || c == '#' || isDelimiter(c)) {
            out->push_back('#');
            out->push_back(hex[c >> 4]);
            out->push_back(hex[c & 15]);
        } else {
            out->push_back(char(c));
        }
    }
}

void appendString(std::string* out, const unsigned char* data, std::size_t length)
{
    static const char hex[] = "0123456789ABCDEF";
    std::size_t binary = 0;
    for (std::size_t i = 0; i < length; ++i)
        if ((data[i] < 0x20 && !std::strchr("\n\r\t\b\f", data[i])) || data[i] > 0x7e)
            ++binary;
    if (binary > 0) {
        out->push_back('<');
        for (std::size_t i = 0; i < length; ++i) {
            out->push_back(hex[data[i] >> 4]);
            out->push_back(hex[data[i] & 15]);
        }
        out->push_back('>');
        return;
    }
    out->push_back('(');
    for (std::size_t i = 0; i < length; ++i) {
        const char c = char(data[i]);
        switch (c) {
        case '(':
        case ')':
        case '\\':
            out->push_back('\\');
            out->push_back(c);
            break;
        case '\n':
            out->append("\\n");
            break;
        case '\r':
            out->append("\\r");
            break;
        case '\t':
            out->append("\\t");
            break;
        case '\b':
            out->append("\\b");
            break;
        case '\f':
            out->append("\\f");
            break;
        default:
            out->push_back(c);
        }
    }
    out->push_back(')');
}

// An unencrypted object in PDF syntax, its references added to `refs`: what pdf_print_obj
// writes, without its per-character output calls (most of a page command's save printed
// thousands of nodes and pages). Only reads direct objects (an indirect one is never
// resolved), so nothing here throws through MuPDF. False when it nests deeper than any real
// object: MuPDF's printer then takes over.
bool printPlain(fz_context* ctx, pdf_obj* obj, std::string* out, std::vector<int>* refs,
                int depth = 0)
{
    if (depth > 100)
        return false;
    // Every type test but this one resolves a reference: it comes first.
    if (obj && pdf_is_indirect(ctx, obj)) {
        const int num = pdf_to_num(ctx, obj);
        appendInteger(out, num);
        appendInteger(out, pdf_to_gen(ctx, obj));
        appendSeparated(out, "R", 1);
        refs->push_back(num);
    } else if (!obj || pdf_is_null(ctx, obj)) {
        appendSeparated(out, "null", 4);
    } else if (pdf_is_bool(ctx, obj)) {
        if (pdf_to_bool(ctx, obj))
            appendSeparated(out, "true", 4);
        else
            appendSeparated(out, "false", 5);
    } else if (pdf_is_int(ctx, obj)) {
        appendInteger(out, pdf_to_int64(ctx, obj));
    } else if (pdf_is_real(ctx, obj)) {
        appendReal(out, pdf_to_real(ctx, obj));
    } else if (pdf_is_name(ctx, obj)) {
        appendName(out, pdf_to_name(ctx, obj));
    } else if (pdf_is_string(ctx, obj)) {
        appendString(out, reinterpret_cast<const unsigned char*>(pdf_to_str_buf(ctx, obj)),
                     pdf_to_str_len(ctx, obj));
    } else if (pdf_is_array(ctx, obj)) {
        out->push_back('[');
        const int n = pdf_array_len(ctx, obj);
        for (int i = 0; i < n; ++i)
            if (!printPlain(ctx, pdf_array_get(ctx, obj, i), out, refs, depth + 1))
                return false;
        out->push_back(']');
    } else if (pdf_is_dict(ctx, obj)) {
        out->append("<<");
        const int n = pdf_dict_len(ctx, obj);
        for (int i = 0; i < n; ++i) {
            pdf_obj* key = pdf_dict_get_key(ctx, obj, i);
            if (!pdf_is_name(ctx, key))
                continue;
            appendName(out, pdf_to_name(ctx, key));
            if (!printPlain(ctx, pdf_dict_get_val(ctx, obj, i), out, refs, depth + 1))
                return false;
        }
        out->append(">>");
    } else {
        return false;
    }
    return true;
}

// Whether a stream names its own crypt filter (then the file's key does not apply to it).
bool hasOwnCryptFilter(fz_context* ctx, pdf_obj* dict)
{
    pdf_obj* filter = pdf_dict_get(ctx, dict, PDF_NAME(Filter));
    if (pdf_name_eq(ctx, filter, PDF_NAME(Crypt)))
        return true;
    const int n = pdf_array_len(ctx, filter);
    for (int i = 0; i < n; ++i)
        if (pdf_name_eq(ctx, pdf_array_get(ctx, filter, i), PDF_NAME(Crypt)))
            return true;
    return false;
}

// Whether the file's key applies to the data of stream `dict`: not with its own crypt filter,
// nor for metadata the file leaves readable.
bool encryptsStream(fz_context* ctx, pdf_crypt* crypt, pdf_obj* dict)
{
    if (!crypt || hasOwnCryptFilter(ctx, dict))
        return false;
    return pdf_crypt_encrypt_metadata(ctx, crypt) ||
           !pdf_name_eq(ctx, pdf_dict_get(ctx, dict, PDF_NAME(Type)), PDF_NAME(Metadata));
}

// Appends the bytes of `buffer` (owned) to `out` and drops it, also when appending throws.
void appendAndDrop(fz_context* ctx, fz_buffer* buffer, std::string* out)
{
    try {
        out->append(reinterpret_cast<const char*>(buffer->data), buffer->len);
    } catch (...) {
        fz_drop_buffer(ctx, buffer);
        throw;
    }
    fz_drop_buffer(ctx, buffer);
}

void writeToOutput(fz_context* ctx, void* out, const unsigned char* data, std::size_t n)
{
    fz_write_data(ctx, static_cast<fz_output*>(out), data, n);
}

// The /Perms entry of a revision 5 or 6 dictionary: the permissions encrypted with the file
// key (MuPDF keeps the entry only for files it encrypts itself).
void permsEntry(fz_context* ctx, pdf_crypt* crypt, unsigned char out[16])
{
    const unsigned char* kept = pdf_crypt_permissions_encryption(ctx, crypt);
    bool empty = true;
    for (int i = 0; i < 16; ++i)
        empty = empty && kept[i] == 0;
    if (!empty) {
        std::memcpy(out, kept, 16);
        return;
    }
    const std::uint32_t p = std::uint32_t(pdf_crypt_permissions(ctx, crypt));
    const unsigned char metadata = pdf_crypt_encrypt_metadata(ctx, crypt) ? 'T' : 'F';
    const unsigned char block[16] = {static_cast<unsigned char>(p),
                                     static_cast<unsigned char>(p >> 8),
                                     static_cast<unsigned char>(p >> 16),
                                     static_cast<unsigned char>(p >> 24),
                                     0xff,
                                     0xff,
                                     0xff,
                                     0xff,
                                     metadata,
                                     'a',
                                     'd',
                                     'b',
                                     0,
                                     0,
                                     0,
                                     0};
    // One block of CBC with a zero vector is the ECB the entry is made with.
    unsigned char iv[16] = {};
    fz_aes aes;
    fz_aes_setkey_enc(&aes, pdf_crypt_key(ctx, crypt), 256);
    fz_aes_crypt_cbc(&aes, FZ_AES_ENCRYPT, 16, iv, block, out);
}

// A copy of the encryption dictionary `dict` with the password entries the key was made from.
// MuPDF takes them from the file when it opens it, but a repair can read the dictionary again
// later as if it were encrypted, and garble them.
pdf_obj* encryptionDictionary(fz_context* ctx, pdf_crypt* crypt, pdf_obj* dict)
{
    pdf_obj* copy = pdf_copy_dict(ctx, dict);
    fz_try(ctx)
    {
        const int revision = pdf_crypt_revision(ctx, crypt);
        const std::size_t hashes = revision >= 5 ? 48 : 32;
        pdf_dict_put_string(ctx, copy, PDF_NAME(O),
                            reinterpret_cast<const char*>(pdf_crypt_owner_password(ctx, crypt)),
                            hashes);
        pdf_dict_put_string(ctx, copy, PDF_NAME(U),
                            reinterpret_cast<const char*>(pdf_crypt_user_password(ctx, crypt)),
                            hashes);
        if (revision >= 5) {
            pdf_dict_put_string(
                ctx, copy, PDF_NAME(OE),
                reinterpret_cast<const char*>(pdf_crypt_owner_encryption(ctx, crypt)), 32);
            pdf_dict_put_string(
                ctx, copy, PDF_NAME(UE),
                reinterpret_cast<const char*>(pdf_crypt_user_encryption(ctx, crypt)), 32);
            unsigned char perms[16];
            permsEntry(ctx, crypt, perms);
            pdf_dict_put_string(ctx, copy, PDF_NAME(Perms), reinterpret_cast<const char*>(perms),
                                16);
        }
    }
    fz_catch(ctx)
    {
        pdf_drop_obj(ctx, copy);
        fz_rethrow(ctx);
    }
    return copy;
}

// One object as MuPDF holds it, printed with its stream's raw bytes; false when it cannot be
// loaded. With `crypt`, its strings and stream data are encrypted with that key for `num` and
// `gen`; `givenData` is the stream's data as it stands in the file (already encrypted for the
// same number and generation), MuPDF's decrypted reading of it otherwise.
bool printObject(fz_context* ctx, pdf_document* doc, int num, int gen, pdf_crypt* crypt,
                 std::string* text, std::vector<int>* refs, const char* givenData = nullptr,
                 std::size_t givenLength = 0, pdf_crypt* encryptionOf = nullptr)
{
    if (!crypt && !encryptionOf && !givenData) {
        pdf_obj* plain = nullptr;
        fz_buffer* held = nullptr;
        int stream = 1;
        fz_var(plain);
        fz_var(held);
        fz_var(stream);
        fz_try(ctx)
        {
            plain = pdf_load_object(ctx, doc, num);
            stream = pdf_obj_num_is_stream(ctx, doc, num);
            // A stream whose data is in memory (a merged page's, a changed one) and whose
            // /Length is the number of its bytes, as MuPDF's way below would write it.
            if (stream && pdf_is_dict(ctx, plain)) {
                const pdf_xref_entry* entry = pdf_get_xref_entry(ctx, doc, num);
                pdf_obj* length = pdf_dict_get(ctx, plain, PDF_NAME(Length));
                if (entry && entry->stm_buf && length && !pdf_is_indirect(ctx, length) &&
                    pdf_is_int(ctx, length) &&
                    pdf_to_int64(ctx, length) == int64_t(entry->stm_buf->len))
                    held = fz_keep_buffer(ctx, entry->stm_buf);
            }
        }
        fz_catch(ctx)
        {
            if (fz_caught(ctx) == FZ_ERROR_MEMORY) {
                pdf_drop_obj(ctx, plain);
                fz_drop_buffer(ctx, held);
                KFzError::throwCaught(ctx);
            }
            stream = 1; // MuPDF's way below says what is wrong
        }
        if (plain && (!stream || held)) {
            const std::size_t known = refs->size();
            bool printed = false;
            try {
                text->clear();
                appendInteger(text, num);
                appendInteger(text, gen);
                text->append(" obj\n");
                printed = printPlain(ctx, plain, text, refs);
                if (printed && held) {
                    text->append("\nstream\n");
                    text->append(reinterpret_cast<const char*>(held->data), held->len);
                    text->append("\nendstream\nendobj\n");
                } else if (printed) {
                    text->append("\nendobj\n");
                } else {
                    refs->resize(known);
                }
            } catch (...) {
                pdf_drop_obj(ctx, plain);
                fz_drop_buffer(ctx, held);
                throw;
            }
            fz_drop_buffer(ctx, held);
            if (printed) {
                pdf_drop_obj(ctx, plain);
                return true;
            }
        } else {
            fz_drop_buffer(ctx, held);
        }
        pdf_drop_obj(ctx, plain);
    }
    const char* data = givenData;
    std::size_t dataLength = givenLength;
    int encryptData = 0;
    fz_var(data);
    fz_var(dataLength);
    fz_var(encryptData);
    pdf_obj* obj = nullptr;
    pdf_obj* dict = nullptr;
    fz_buffer* raw = nullptr;
    fz_buffer* printed = nullptr;
    fz_output* out = nullptr;
    int ok = 0;
    fz_var(obj);
    fz_var(dict);
    fz_var(raw);
    fz_var(printed);
    fz_var(out);
    fz_var(ok);
    fz_try(ctx)
    {
        obj = pdf_load_object(ctx, doc, num);
        if (encryptionOf && pdf_is_dict(ctx, obj)) {
            pdf_obj* loaded = obj;
            obj = encryptionDictionary(ctx, encryptionOf, loaded);
            pdf_drop_obj(ctx, loaded);
        }
        printed = fz_new_buffer(ctx, 256);
        out = fz_new_output_with_buffer(ctx, printed);
        fz_write_printf(ctx, out, "%d %d obj\n", num, gen);
        if (pdf_obj_num_is_stream(ctx, doc, num)) {
            if (!data) {
                raw = pdf_load_raw_stream_number(ctx, doc, num);
                data = reinterpret_cast<const char*>(raw->data);
                dataLength = raw->len;
                encryptData = encryptsStream(ctx, crypt, obj);
            }
            const std::size_t written =
                encryptData ? pdf_encrypted_len(ctx, crypt, num, gen, dataLength) : dataLength;
            dict = pdf_copy_dict(ctx, obj);
            pdf_dict_put_int(ctx, dict, PDF_NAME(Length), int64_t(written));
            pdf_print_encrypted_obj(ctx, out, dict, 1, 0, crypt, num, gen);
            fz_write_string(ctx, out, "\nstream\n");
            if (encryptData)
                pdf_encrypt_data(ctx, crypt, num, gen, writeToOutput, out,
                                 reinterpret_cast<const unsigned char*>(data), dataLength);
            else
                fz_write_data(ctx, out, data, dataLength);
            fz_write_string(ctx, out, "\nendstream\nendobj\n");
        } else {
            pdf_print_encrypted_obj(ctx, out, obj, 1, 0, crypt, num, gen);
            fz_write_string(ctx, out, "\nendobj\n");
        }
        fz_close_output(ctx, out);
        ok = 1;
    }
    fz_always(ctx)
    {
        fz_drop_output(ctx, out);
        pdf_drop_obj(ctx, dict);
        fz_drop_buffer(ctx, raw);
    }
    fz_catch(ctx)
    {
        if (fz_caught(ctx) == FZ_ERROR_MEMORY) {
            pdf_drop_obj(ctx, obj);
            fz_drop_buffer(ctx, printed);
            KFzError::throwCaught(ctx);
        }
    }
    if (ok) {
        try {
            text->assign(reinterpret_cast<const char*>(printed->data), printed->len);
            collectRefs(ctx, obj, refs, 0);
        } catch (...) {
            pdf_drop_obj(ctx, obj);
            fz_drop_buffer(ctx, printed);
            throw;
        }
    }
    pdf_drop_obj(ctx, obj);
    fz_drop_buffer(ctx, printed);
    return ok != 0;
}

// The value of a small integer object (an indirect stream length); -1 when it is not one.
long long integerObject(fz_context* ctx, pdf_document* doc, int num)
{
    long long value = -1;
    pdf_obj* obj = nullptr;
    fz_var(obj);
    fz_var(value);
    fz_try(ctx)
    {
        obj = pdf_load_object(ctx, doc, num);
        if (pdf_is_int(ctx, obj))
            value = pdf_to_int64(ctx, obj);
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, obj);
    }
    fz_catch(ctx)
    {
        value = -1;
    }
    return value;
}

// Objects printed anew go into new object streams of at most this many.
constexpr std::size_t kPackedObjects = 200;
// Threads a save shares out deflating and reading object streams to.
constexpr std::size_t kPackingThreads = 8;
// Fewer object streams than this are read as the walk meets them, on the saving thread.
constexpr std::size_t kPrefetchedStreams = 8;

bool isStreamObject(fz_context* ctx, pdf_document* doc, int num)
{
    int stream = 1;
    fz_var(stream);
    fz_try(ctx)
    {
        stream = pdf_obj_num_is_stream(ctx, doc, num);
    }
    fz_catch(ctx)
    {
        stream = 1;
    }
    return stream != 0;
}

// The number of objects object stream `num` holds (its /N); -1 when it cannot be read.
int objectStreamSize(fz_context* ctx, pdf_document* doc, int num)
{
    int value = -1;
    pdf_obj* obj = nullptr;
    fz_var(obj);
    fz_var(value);
    fz_try(ctx)
    {
        obj = pdf_load_object(ctx, doc, num);
        pdf_obj* n = pdf_dict_get(ctx, obj, PDF_NAME(N));
        if (pdf_is_int(ctx, n))
            value = pdf_to_int(ctx, n);
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, obj);
    }
    fz_catch(ctx)
    {
        value = -1;
    }
    return value;
}

struct TrailerInfo
{
    int size = 0;
    int root = 0;
    int info = 0;
    int encrypt = 0; // the encryption dictionary's number, when it is indirect
    int rootGen = 0;
    int infoGen = 0;
    int encryptGen = 0;
    std::string id;          // printed /ID array, or empty
    std::string encryptDict; // printed encryption dictionary, when it is direct
};

// `obj` printed as PDF text (unencrypted) into `printed`, a new buffer.
fz_buffer* printDirect(fz_context* ctx, pdf_obj* obj)
{
    fz_buffer* printed = fz_new_buffer(ctx, 128);
    fz_output* out = nullptr;
    fz_var(out);
    fz_try(ctx)
    {
        out = fz_new_output_with_buffer(ctx, printed);
        pdf_print_obj(ctx, out, obj, 1, 0);
        fz_close_output(ctx, out);
    }
    fz_always(ctx)
    {
        fz_drop_output(ctx, out);
    }
    fz_catch(ctx)
    {
        fz_drop_buffer(ctx, printed);
        fz_rethrow(ctx);
    }
    return printed;
}

fz_buffer* printEncryptionDictionary(fz_context* ctx, pdf_crypt* crypt, pdf_obj* dict)
{
    pdf_obj* copy = encryptionDictionary(ctx, crypt, dict);
    fz_buffer* printed = nullptr;
    fz_try(ctx)
    {
        printed = printDirect(ctx, copy);
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, copy);
    }
    fz_catch(ctx)
    {
        fz_rethrow(ctx);
    }
    return printed;
}

TrailerInfo trailerOf(fz_context* ctx, pdf_document* doc)
{
    TrailerInfo t;
    fz_buffer* id = nullptr;
    fz_buffer* encrypt = nullptr;
    fz_var(id);
    fz_var(encrypt);
    fz_try(ctx)
    {
        t.size = pdf_xref_len(ctx, doc);
        pdf_obj* trailer = pdf_trailer(ctx, doc);
        pdf_obj* root = pdf_dict_get(ctx, trailer, PDF_NAME(Root));
        pdf_obj* info = pdf_dict_get(ctx, trailer, PDF_NAME(Info));
        t.root = pdf_is_indirect(ctx, root) ? pdf_to_num(ctx, root) : 0;
        t.info = pdf_is_indirect(ctx, info) ? pdf_to_num(ctx, info) : 0;
        t.rootGen = pdf_to_gen(ctx, root);
        t.infoGen = pdf_to_gen(ctx, info);
        pdf_obj* ids = pdf_dict_get(ctx, trailer, PDF_NAME(ID));
        if (pdf_is_array(ctx, ids) && !pdf_is_indirect(ctx, ids))
            id = printDirect(ctx, ids);
        // The key of an encrypted file comes from its encryption dictionary and first /ID:
        // both are written as they are.
        pdf_obj* dict = pdf_dict_get(ctx, trailer, PDF_NAME(Encrypt));
        if (doc->crypt && pdf_is_indirect(ctx, dict)) {
            t.encrypt = pdf_to_num(ctx, dict);
            t.encryptGen = pdf_to_gen(ctx, dict);
        } else if (doc->crypt && pdf_is_dict(ctx, dict))
            encrypt = printEncryptionDictionary(ctx, doc->crypt, dict);
    }
    fz_catch(ctx)
    {
        fz_drop_buffer(ctx, id);
        fz_drop_buffer(ctx, encrypt);
        KFzError::throwCaught(ctx);
    }
    try {
        if (id)
            t.id.assign(reinterpret_cast<const char*>(id->data), id->len);
        if (encrypt)
            t.encryptDict.assign(reinterpret_cast<const char*>(encrypt->data), encrypt->len);
    } catch (...) {
        fz_drop_buffer(ctx, id);
        fz_drop_buffer(ctx, encrypt);
        throw;
    }
    fz_drop_buffer(ctx, id);
    fz_drop_buffer(ctx, encrypt);
    return t;
}

// How each kept object is written.
enum class How : char {
    Left,      // not reached: a free entry
    Raw,       // the source's bytes [begin, end)
    Recovered, // printed anew around the stream data at [begin, end) of the source
    Printed,   // MuPDF's printing of it
    InStream,  // left where it is, in object stream `container`, which is copied too
    Rebuilt,   // an object stream of which some objects are gone or changed, written anew
};

struct Kept
{
    std::size_t begin = 0;
    std::size_t end = 0;
    int gen = 0;
    int container = 0;
    int index = 0;
    How how = How::Left;
};

// The references of object `num` as MuPDF holds it; false when it cannot be loaded.
bool loadedRefs(fz_context* ctx, pdf_document* doc, int num, std::vector<int>* refs)
{
    pdf_obj* obj = nullptr;
    int ok = 0;
    fz_var(obj);
    fz_var(ok);
    fz_try(ctx)
    {
        obj = pdf_load_object(ctx, doc, num);
        ok = 1;
    }
    fz_catch(ctx)
    {
        if (fz_caught(ctx) == FZ_ERROR_MEMORY)
            KFzError::throwCaught(ctx);
    }
    if (ok) {
        try {
            collectRefs(ctx, obj, refs, 0);
        } catch (...) {
            pdf_drop_obj(ctx, obj);
            throw;
        }
    }
    pdf_drop_obj(ctx, obj);
    return ok != 0;
}

// The references of every object inside one object stream, read from its decoded data with
// RawLexer instead of having MuPDF parse every object (most of a copy's time on files whose
// pages live in object streams). Each object's references are those between its offset and
// the next object's; reading too many only keeps more objects.
struct StreamRefs
{
    bool ok = false;
    std::vector<int> nums;         // the object at each index, as the stream's header gives it
    std::vector<std::size_t> from; // per index: its first reference in `refs`; one more at the end
    std::vector<int> refs;
};

// The decoded data of stream `num` and its /N and /First; null when it cannot be read.
fz_buffer* objectStreamData(fz_context* ctx, pdf_document* doc, int num, int* n, int* first)
{
    fz_buffer* data = nullptr;
    pdf_obj* obj = nullptr;
    fz_var(data);
    fz_var(obj);
    fz_try(ctx)
    {
        obj = pdf_load_object(ctx, doc, num);
        *n = pdf_dict_get_int(ctx, obj, PDF_NAME(N));
        *first = pdf_dict_get_int(ctx, obj, PDF_NAME(First));
        data = pdf_load_stream_number(ctx, doc, num);
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, obj);
    }
    fz_catch(ctx)
    {
        if (fz_caught(ctx) == FZ_ERROR_MEMORY)
            KFzError::throwCaught(ctx);
        data = nullptr;
    }
    return data;
}

// The threads a save shares work out to: at most kPackingThreads.
std::size_t sharedThreads()
{
    return std::max<std::size_t>(
        1, std::min<std::size_t>(kPackingThreads, std::thread::hardware_concurrency()));
}

// Of those, one for every four items, so that a few items stay on the calling thread.
std::size_t workersFor(std::size_t items)
{
    return std::max<std::size_t>(1, std::min(sharedThreads(), (items + 3) / 4));
}

// Runs work(0) .. work(workers - 1) at once, work(0) on the calling thread; the first exception
// any of them threw is thrown here once all have ended.
void runShared(std::size_t workers, const std::function<void(std::size_t)>& work)
{
    std::vector<std::exception_ptr> failures(workers);
    const auto guarded = [&](std::size_t w) {
        try {
            work(w);
        } catch (...) {
            failures[w] = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(workers);
    try {
        for (std::size_t w = 1; w < workers; ++w)
            helpers.emplace_back(guarded, w);
    } catch (...) {
        for (std::thread& t : helpers)
            t.join();
        throw;
    }
    guarded(0);
    for (std::thread& t : helpers)
        t.join();
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

// The references of each object in an object stream's decoded data (`n` objects, the first at
// `first`); not ok when the data is not plainly written. Pure: any thread.
StreamRefs refsInObjectStream(const char* data, std::size_t size, int n, int first)
{
    StreamRefs out;
    if (n <= 0 || first < 0 || std::size_t(first) > size)
        return out;
    // The header: n pairs "number offset".
    std::vector<std::size_t> offsets;
    offsets.reserve(std::size_t(n));
    out.nums.reserve(std::size_t(n));
    RawLexer header(data, std::size_t(first), 0);
    for (int i = 0; i < n; ++i) {
        const RawLexer::Token num = header.next();
        const RawLexer::Token ofs = header.next();
        if (num.kind != RawLexer::Integer || ofs.kind != RawLexer::Integer ||
            num.value > 0x7fffffff || std::size_t(ofs.value) > size - std::size_t(first))
            return out;
        out.nums.push_back(int(num.value));
        offsets.push_back(std::size_t(first) + std::size_t(ofs.value));
    }
    // Each object ends where the next one (by offset) begins.
    std::vector<std::size_t> sorted = offsets;
    std::sort(sorted.begin(), sorted.end());
    out.from.reserve(std::size_t(n) + 1);
    for (int i = 0; i < n; ++i) {
        out.from.push_back(out.refs.size());
        const std::size_t begin = offsets[std::size_t(i)];
        const auto next = std::upper_bound(sorted.begin(), sorted.end(), begin);
        const std::size_t end = next == sorted.end() ? size : *next;
        RawLexer lex(data, end, begin);
        RawLexer::Token last, beforeLast;
        for (;;) {
            const RawLexer::Token t = lex.next();
            if (t.kind == RawLexer::End)
                break;
            if (t.kind == RawLexer::Bad)
                return StreamRefs();
            if (lex.wordIs(t, "R") && last.kind == RawLexer::Integer &&
                beforeLast.kind == RawLexer::Integer && beforeLast.value <= 0x7fffffff)
                out.refs.push_back(int(beforeLast.value));
            beforeLast = last;
            last = t;
        }
    }
    out.from.push_back(out.refs.size());
    out.ok = true;
    return out;
}

StreamRefs readStreamRefs(fz_context* ctx, pdf_document* doc, int container)
{
    int n = 0;
    int first = 0;
    fz_buffer* buffer = objectStreamData(ctx, doc, container, &n, &first);
    if (!buffer)
        return StreamRefs();
    struct Drop
    {
        fz_context* ctx;
        fz_buffer* buffer;
        ~Drop() { fz_drop_buffer(ctx, buffer); }
    } drop{ctx, buffer};
    return refsInObjectStream(reinterpret_cast<const char*>(buffer->data), buffer->len, n, first);
}

// `n` bytes of FlateDecode data decoded by MuPDF's filter, as pdf_load_stream decodes a stream
// with that one filter; false when MuPDF fails. Any thread (its own context).
bool inflated(const unsigned char* data, std::size_t n, std::string* out)
{
    fz_context* ctx = KFzContext::get();
    fz_stream* memory = nullptr;
    fz_stream* flate = nullptr;
    fz_buffer* decoded = nullptr;
    fz_var(memory);
    fz_var(flate);
    fz_var(decoded);
    fz_try(ctx)
    {
        memory = fz_open_memory(ctx, data, n);
        flate = fz_open_flated(ctx, memory, 15);
        decoded = fz_read_all(ctx, flate, 4 * n + 64);
    }
    fz_always(ctx)
    {
        fz_drop_stream(ctx, flate);
        fz_drop_stream(ctx, memory);
    }
    fz_catch(ctx)
    {
        fz_drop_buffer(ctx, decoded);
        if (fz_caught(ctx) == FZ_ERROR_MEMORY)
            KFzError::throwCaught(ctx);
        return false;
    }
    out->clear();
    appendAndDrop(ctx, decoded, out);
    return true;
}

// An object stream to read references from: its stored data (decrypted, still compressed) and
// its /N and /First. Null data where it is not one FlateDecode stream without parameters.
struct StoredObjectStream
{
    int num = 0;
    int n = 0;
    int first = 0;
    fz_buffer* data = nullptr;
};

StoredObjectStream storedObjectStream(fz_context* ctx, pdf_document* doc, int num)
{
    StoredObjectStream s;
    s.num = num;
    pdf_obj* obj = nullptr;
    fz_var(obj);
    fz_var(s);
    fz_try(ctx)
    {
        obj = pdf_load_object(ctx, doc, num);
        if (pdf_name_eq(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Type)), PDF_NAME(ObjStm)) &&
            pdf_name_eq(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Filter)), PDF_NAME(FlateDecode)) &&
            !pdf_dict_get(ctx, obj, PDF_NAME(DecodeParms))) {
            s.n = pdf_dict_get_int(ctx, obj, PDF_NAME(N));
            s.first = pdf_dict_get_int(ctx, obj, PDF_NAME(First));
            s.data = pdf_load_raw_stream_number(ctx, doc, num);
        }
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, obj);
    }
    fz_catch(ctx)
    {
        if (fz_caught(ctx) == FZ_ERROR_MEMORY)
            KFzError::throwCaught(ctx);
        s.data = nullptr;
    }
    return s;
}

// The references of every unchanged object stream that unchanged objects are kept in, into
// `refs` (by the stream's number): decoded and read on up to kPackingThreads threads, a batch
// at a time. Decoding them was most of finding what a file with object streams refers to. One
// that is not plainly one FlateDecode stream is left for readStreamRefs.
void prefetchStreamRefs(fz_context* ctx, pdf_document* doc, int count,
                        std::unordered_map<int, StreamRefs>* refs)
{
    std::vector<char> isContainer(static_cast<std::size_t>(count), 0);
    std::vector<int> containers;
    for (int num = 1; num < count; ++num) {
        const EntryInfo entry = entryOf(ctx, doc, num);
        if (entry.type != 'o' || entry.changed || entry.ofs <= 0 || entry.ofs >= count ||
            isContainer[std::size_t(entry.ofs)])
            continue;
        isContainer[std::size_t(entry.ofs)] = 1;
        containers.push_back(int(entry.ofs));
    }
    if (containers.size() < kPrefetchedStreams)
        return; // read as the walk meets them
    const std::size_t threads = sharedThreads();
    std::sort(containers.begin(), containers.end());
    const std::size_t batch = 32 * threads;
    std::vector<StoredObjectStream> stored;
    std::vector<StreamRefs> found;
    for (std::size_t at = 0; at < containers.size(); at += batch) {
        const std::size_t size = std::min(batch, containers.size() - at);
        stored.clear();
        for (std::size_t i = 0; i < size; ++i) {
            const int num = containers[at + i];
            if (entryOf(ctx, doc, num).type == 'n' && !entryOf(ctx, doc, num).changed)
                stored.push_back(storedObjectStream(ctx, doc, num));
        }
        found.assign(stored.size(), StreamRefs());
        const std::size_t workers = workersFor(stored.size());
        try {
            runShared(workers, [&](std::size_t w) {
                std::string decoded;
                for (std::size_t i = w; i < stored.size(); i += workers) {
                    const StoredObjectStream& s = stored[i];
                    if (s.data && inflated(s.data->data, s.data->len, &decoded))
                        found[i] = refsInObjectStream(decoded.data(), decoded.size(), s.n, s.first);
                }
            });
        } catch (...) {
            for (StoredObjectStream& s : stored)
                fz_drop_buffer(ctx, s.data);
            throw;
        }
        for (StoredObjectStream& s : stored)
            fz_drop_buffer(ctx, s.data);
        for (std::size_t i = 0; i < stored.size(); ++i)
            if (found[i].ok)
                refs->emplace(stored[i].num, std::move(found[i]));
    }
}

void appendDecimal(std::string* out, unsigned long long v, int width)
{
    char digits[24];
    for (int i = width - 1; i >= 0; --i) {
        digits[i] = char('0' + v % 10);
        v /= 10;
    }
    out->append(digits, std::size_t(width));
}

void appendRef(std::string* out, const char* key, int num, int gen)
{
    out->append(key);
    out->append(" ");
    out->append(std::to_string(num));
    out->append(" ");
    out->append(std::to_string(gen));
    out->append(" R");
}

// The trailer's entries (without /Size), as both kinds of cross-reference section carry them;
// /Info only when `withInfo`.
std::string trailerEntries(const TrailerInfo& trailer, bool withInfo)
{
    std::string out;
    appendRef(&out, "/Root", trailer.root, trailer.rootGen);
    if (withInfo && trailer.info > 0)
        appendRef(&out, "/Info", trailer.info, trailer.infoGen);
    if (trailer.encrypt > 0)
        appendRef(&out, "/Encrypt", trailer.encrypt, trailer.encryptGen);
    else if (!trailer.encryptDict.empty())
        out.append("/Encrypt").append(trailer.encryptDict);
    if (!trailer.id.empty())
        out.append("/ID").append(trailer.id);
    return out;
}

// The same for a full rewrite: the generations it writes, /Info when it is kept.
std::string trailerEntries(TrailerInfo trailer, const std::vector<Kept>& kept)
{
    const int count = int(kept.size());
    trailer.rootGen = kept[std::size_t(trailer.root)].gen;
    const bool withInfo = trailer.info > 0 && trailer.info < count &&
                          kept[std::size_t(trailer.info)].how != How::Left;
    if (withInfo)
        trailer.infoGen = kept[std::size_t(trailer.info)].gen;
    if (trailer.encrypt > 0 && trailer.encrypt < count)
        trailer.encryptGen = kept[std::size_t(trailer.encrypt)].gen;
    return trailerEntries(trailer, withInfo);
}

// For each number, the next free one after it (0 ends the list): the free entries form one
// list through entry 0.
std::vector<int> freeList(const std::vector<Kept>& kept)
{
    const int count = int(kept.size());
    std::vector<int> nextOf(std::size_t(count), 0);
    int nextFree = 0;
    for (int num = count - 1; num >= 0; --num) {
        if (num == 0 || kept[std::size_t(num)].how == How::Left) {
            nextOf[std::size_t(num)] = nextFree;
            nextFree = num;
        }
    }
    return nextOf;
}

// A classic table and trailer at `xref`.
std::string xrefTable(const TrailerInfo& trailer, const std::vector<Kept>& kept,
                      const std::vector<unsigned long long>& offsets, unsigned long long xref)
{
    const int count = int(kept.size());
    const std::vector<int> nextOf = freeList(kept);
    std::string out;
    out.reserve(std::size_t(count) * 20 + 256);
    out.append("xref\n0 ");
    out.append(std::to_string(count));
    out.append("\n");
    for (int num = 0; num < count; ++num) {
        const Kept& k = kept[std::size_t(num)];
        if (num > 0 && k.how != How::Left) {
            appendDecimal(&out, offsets[std::size_t(num)], 10);
            out.push_back(' ');
            appendDecimal(&out, (unsigned)k.gen, 5);
            out.append(" n\r\n");
        } else {
            appendDecimal(&out, (unsigned)nextOf[std::size_t(num)], 10);
            out.append(num == 0 ? " 65535 f\r\n" : " 00000 f\r\n");
        }
    }
    out.append("trailer\n<</Size ");
    out.append(std::to_string(count));
    out.append(trailerEntries(trailer, kept));
    out.append(">>\nstartxref\n");
    out.append(std::to_string(xref));
    out.append("\n%%EOF\n");
    return out;
}

// Room for `n` bytes deflated.
size_t deflateBound(fz_context* ctx, size_t n)
{
    size_t bound = 0;
    fz_var(bound);
    fz_try(ctx)
    {
        bound = fz_deflate_bound(ctx, n);
    }
    fz_catch(ctx)
    {
        KFzError::throwCaught(ctx);
    }
    return bound;
}

// `n` bytes at `source` deflated into `dest` (room for `capacity`); the length written.
size_t deflateInto(fz_context* ctx, unsigned char* dest, size_t capacity,
                   const unsigned char* source, size_t n, fz_deflate_level level)
{
    size_t length = capacity;
    fz_var(length);
    fz_try(ctx)
    {
        fz_deflate(ctx, dest, &length, source, n, level);
    }
    fz_catch(ctx)
    {
        KFzError::throwCaught(ctx);
    }
    return length;
}

// A cross-reference stream's rows (`rowSize` bytes each) as its data: each row given as its
// difference from the one before (PNG's "Up" predictor), then deflated at the fastest level.
// Neighbouring rows differ in a byte or two, so the data shrinks to a few percent of the rows;
// deflating the rows as they are at the default level took 50 ms for 60,000 objects.
std::string packedRows(fz_context* ctx, const std::vector<unsigned char>& rows, std::size_t rowSize)
{
    const std::size_t count = rowSize ? rows.size() / rowSize : 0;
    std::vector<unsigned char> predicted(count * (rowSize + 1));
    for (std::size_t i = 0; i < count; ++i) {
        unsigned char* out = predicted.data() + i * (rowSize + 1);
        const unsigned char* row = rows.data() + i * rowSize;
        const unsigned char* above = i > 0 ? row - rowSize : nullptr;
        out[0] = 2; // Up
        for (std::size_t b = 0; b < rowSize; ++b)
            out[1 + b] = static_cast<unsigned char>(row[b] - (above ? above[b] : 0));
    }
    std::vector<unsigned char> packed(deflateBound(ctx, predicted.size()));
    const size_t length = deflateInto(ctx, packed.data(), packed.size(), predicted.data(),
                                      predicted.size(), FZ_DEFLATE_BEST_SPEED);
    return std::string(reinterpret_cast<const char*>(packed.data()), length);
}

// The entries that go with packedRows.
std::string packedRowsFilter(std::size_t rowSize)
{
    return "/Filter/FlateDecode/DecodeParms<</Predictor 12/Columns " + std::to_string(rowSize) +
           ">>";
}

// A cross-reference stream (object `count`, at `xref`), which can name objects inside object
// streams; compressed, and never encrypted.
std::string xrefStream(fz_context* ctx, const TrailerInfo& trailer, const std::vector<Kept>& kept,
                       const std::vector<unsigned long long>& offsets, unsigned long long xref)
{
    const int count = int(kept.size());
    const int size = count + 1;
    unsigned long long widest = std::max<unsigned long long>(xref, (unsigned long long)size);
    int width = 1;
    while (width < 8 && (widest >> (8 * width)) != 0)
        ++width;
    const std::size_t row = std::size_t(1 + width + 2);
    const std::vector<int> nextOf = freeList(kept);
    std::vector<unsigned char> rows(row * std::size_t(size), 0);
    const auto put = [&](int num, int type, unsigned long long f2, unsigned f3) {
        unsigned char* r = rows.data() + row * std::size_t(num);
        r[0] = static_cast<unsigned char>(type);
        for (int i = 0; i < width; ++i)
            r[1 + i] = static_cast<unsigned char>(f2 >> (8 * (width - 1 - i)));
        r[1 + width] = static_cast<unsigned char>(f3 >> 8);
        r[2 + width] = static_cast<unsigned char>(f3);
    };
    for (int num = 0; num < count; ++num) {
        const Kept& k = kept[std::size_t(num)];
        if (num == 0 || k.how == How::Left)
            put(num, 0, (unsigned long long)nextOf[std::size_t(num)], num == 0 ? 65535 : 0);
        else if (k.how == How::InStream)
            put(num, 2, (unsigned long long)k.container, unsigned(k.index));
        else
            put(num, 1, offsets[std::size_t(num)], unsigned(k.gen));
    }
    put(count, 1, xref, 0);

    const std::string packed = packedRows(ctx, rows, row);

    std::string out;
    out.append(std::to_string(count));
    out.append(" 0 obj\n<</Type/XRef/Size ");
    out.append(std::to_string(size));
    out.append("/W[1 ");
    out.append(std::to_string(width));
    out.append(" 2]");
    out.append(trailerEntries(trailer, kept));
    out.append(packedRowsFilter(row));
    out.append("/Length ");
    out.append(std::to_string(packed.size()));
    out.append(">>\nstream\n");
    out.append(packed);
    out.append("\nendstream\nendobj\nstartxref\n");
    out.append(std::to_string(xref));
    out.append("\n%%EOF\n");
    return out;
}

// Object `num` printed at the end of `bodies`, by our printer or, where it declines, MuPDF's;
// false when it cannot be loaded.
bool appendMember(fz_context* ctx, pdf_document* doc, int num, std::string* bodies,
                  std::vector<int>* refs)
{
    pdf_obj* obj = nullptr;
    fz_var(obj);
    fz_try(ctx)
    {
        obj = pdf_load_object(ctx, doc, num);
    }
    fz_catch(ctx)
    {
        if (fz_caught(ctx) == FZ_ERROR_MEMORY)
            KFzError::throwCaught(ctx);
        return false;
    }
    const std::size_t at = bodies->size();
    refs->clear();
    bool plain = false;
    try {
        plain = printPlain(ctx, obj, bodies, refs);
    } catch (...) {
        pdf_drop_obj(ctx, obj);
        throw;
    }
    if (plain) {
        pdf_drop_obj(ctx, obj);
        return true;
    }
    bodies->resize(at);
    fz_buffer* printed = nullptr;
    fz_output* out = nullptr;
    fz_var(printed);
    fz_var(out);
    fz_try(ctx)
    {
        printed = fz_new_buffer(ctx, 256);
        out = fz_new_output_with_buffer(ctx, printed);
        pdf_print_obj(ctx, out, obj, 1, 0);
        fz_close_output(ctx, out);
    }
    fz_always(ctx)
    {
        fz_drop_output(ctx, out);
        pdf_drop_obj(ctx, obj);
    }
    fz_catch(ctx)
    {
        fz_drop_buffer(ctx, printed);
        KFzError::throwCaught(ctx);
    }
    appendAndDrop(ctx, printed, bodies);
    return true;
}

// The decoded data of an object stream holding `members` (in that order): "num offset" of each,
// then, from `*first` on, the members printed; false when a member cannot be loaded.
bool printMembers(fz_context* ctx, pdf_document* doc, const std::vector<int>& members,
                  std::string* data, std::size_t* first)
{
    std::string bodies;
    std::vector<int> ignored;
    data->clear();
    data->reserve(16 * members.size() + 16);
    bodies.reserve(128 * members.size() + 16);
    for (int member : members) {
        appendInteger(data, member);
        appendInteger(data, (long long)bodies.size());
        data->push_back(' ');
        if (!appendMember(ctx, doc, member, &bodies, &ignored))
            return false;
        bodies.push_back('\n');
    }
    *first = data->size();
    data->append(bodies);
    return true;
}

// `data` deflated at the default level. Any thread (its own context).
std::string deflated(const std::string& data)
{
    fz_context* ctx = KFzContext::get();
    const std::size_t bound = deflateBound(ctx, data.size());
    std::string out(bound, '\0');
    out.resize(deflateInto(ctx, reinterpret_cast<unsigned char*>(&out[0]), bound,
                           reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                           FZ_DEFLATE_DEFAULT));
    return out;
}

// Object stream `num` as written: its dictionary and `packed` (deflated data whose members
// begin at `first`), with `crypt` encrypted.
std::string objectStreamText(fz_context* ctx, int num, int gen, int n, std::size_t first,
                             const std::string& packed, pdf_crypt* crypt)
{
    const auto* data = reinterpret_cast<const unsigned char*>(packed.data());
    fz_buffer* printed = nullptr;
    fz_output* out = nullptr;
    fz_var(printed);
    fz_var(out);
    fz_try(ctx)
    {
        const std::size_t written =
            crypt ? pdf_encrypted_len(ctx, crypt, num, gen, packed.size()) : packed.size();
        printed = fz_new_buffer(ctx, written + 128);
        out = fz_new_output_with_buffer(ctx, printed);
        fz_write_printf(ctx, out,
                        "%d %d obj\n<</Type/ObjStm/N %d/First %zu/Filter/FlateDecode/Length "
                        "%zu>>\nstream\n",
                        num, gen, n, first, written);
        if (crypt)
            pdf_encrypt_data(ctx, crypt, num, gen, writeToOutput, out, data, packed.size());
        else
            fz_write_data(ctx, out, data, packed.size());
        fz_write_string(ctx, out, "\nendstream\nendobj\n");
        fz_close_output(ctx, out);
    }
    fz_always(ctx)
    {
        fz_drop_output(ctx, out);
    }
    fz_catch(ctx)
    {
        fz_drop_buffer(ctx, printed);
        KFzError::throwCaught(ctx);
    }
    std::string text;
    appendAndDrop(ctx, printed, &text);
    return text;
}

// Every object stream of `rebuilt` (container: members, each at its index there) as written,
// into `texts`; false when a member cannot be loaded. Its other objects are gone from the
// document or written on their own: readers warn about an object stream that holds an object
// the table places elsewhere. The members are printed here (MuPDF's objects are one thread's at
// a time) and the streams deflated on up to kPackingThreads threads, a batch at a time so that
// only a batch's decoded data is held at once: deflating was most of writing them.
bool packObjectStreams(fz_context* ctx, pdf_document* doc,
                       const std::unordered_map<int, std::vector<int>>& rebuilt,
                       const std::vector<Kept>& kept, pdf_crypt* crypt,
                       std::unordered_map<int, std::string>* texts)
{
    std::vector<int> containers;
    containers.reserve(rebuilt.size());
    for (const auto& entry : rebuilt)
        containers.push_back(entry.first);
    std::sort(containers.begin(), containers.end());
    const std::size_t threads = sharedThreads();
    const std::size_t batch = 32 * threads;
    std::vector<std::string> data;
    std::vector<std::size_t> firsts;
    std::vector<std::string> packed;
    for (std::size_t at = 0; at < containers.size(); at += batch) {
        const std::size_t count = std::min(batch, containers.size() - at);
        data.assign(count, std::string());
        firsts.assign(count, 0);
        packed.assign(count, std::string());
        for (std::size_t i = 0; i < count; ++i)
            if (!printMembers(ctx, doc, rebuilt.at(containers[at + i]), &data[i], &firsts[i]))
                return false;
        const std::size_t workers = workersFor(count);
        runShared(workers, [&](std::size_t w) {
            for (std::size_t i = w; i < count; i += workers) {
                packed[i] = deflated(data[i]);
                data[i] = std::string();
            }
        });
        for (std::size_t i = 0; i < count; ++i) {
            const int num = containers[at + i];
            (*texts)[num] =
                objectStreamText(ctx, num, kept[std::size_t(num)].gen, int(rebuilt.at(num).size()),
                                 firsts[i], packed[i], crypt);
            packed[i] = std::string();
        }
    }
    return true;
}

} // namespace

bool KFzFullWriter::canWrite(KFzDocument& document)
{
    pdf_document* doc = document.get();
    // A repaired encrypted document is printed whole (see write).
    return !document.sourceBytes().isEmpty() && doc->file &&
           (!doc->repair_attempted || doc->crypt) && doc->xref_base == 0;
}

bool KFzFullWriter::write(KFzDocument& document, const QString& path)
{
    if (!canWrite(document))
        return false;
    fz_context* ctx = KFzContext::get();
    pdf_document* doc = document.get();
    const QByteArray& source = document.sourceBytes();
    const char* data = source.constData();
    const std::size_t size = std::size_t(source.size());

    const TrailerInfo trailer = trailerOf(ctx, doc);
    if (trailer.root <= 0 || trailer.root >= trailer.size)
        throw KFzError(FZ_ERROR_GENERIC, "the document has no catalog");
    const int count = trailer.size;

    std::vector<Kept> kept(static_cast<std::size_t>(count));
    // Objects are written under their own numbers, so the bytes of an unchanged one, encrypted
    // for its number and generation with the file's key, stay valid as they are (an object
    // stream's too, and with it every object inside); whatever is printed anew is encrypted
    // with the same key. The encryption dictionary never is.
    pdf_crypt* crypt = doc->crypt;
    std::vector<int> pending{trailer.root};
    if (trailer.info > 0 && trailer.info < count)
        pending.push_back(trailer.info);
    if (trailer.encrypt > 0 && trailer.encrypt < count)
        pending.push_back(trailer.encrypt);
    std::vector<char> seen(static_cast<std::size_t>(count), 0);
    for (int num : pending)
        seen[std::size_t(num)] = 1;
    std::vector<int> refs;
    // Offsets found by a repair scan are guesses: nothing of such a file is copied raw.
    const bool copyRaw = !doc->repair_attempted;
    const auto lengthOf = [ctx, doc](int num) { return integerObject(ctx, doc, num); };
    // An object that cannot be read ends the copy (the caller's way round works on a copy of
    // the document) rather than have MuPDF repair this one.
    const KFzDocument::NoRepair noRepair(document);
    bool inStreams = false;
    std::unordered_map<int, StreamRefs> streamRefs;
    if (copyRaw)
        prefetchStreamRefs(ctx, doc, count, &streamRefs);

    while (!pending.empty()) {
        const int num = pending.back();
        pending.pop_back();
        const EntryInfo entry = entryOf(ctx, doc, num);
        if (entry.type != 'n' && entry.type != 'o')
            continue; // free: a reference to it reads as null
        Kept& k = kept[std::size_t(num)];
        k.gen = entry.gen;
        refs.clear();
        RawObject raw;
        if (copyRaw && entry.type == 'n' && !entry.changed && entry.ofs > 0 &&
            (unsigned long long)entry.ofs < size &&
            readRawObject(data, size, std::size_t(entry.ofs), num, entry.gen, lengthOf, &raw,
                          &refs)) {
            // A wrong /Length: the dictionary is printed anew with the data's real length.
            k.how = raw.lengthRecovered ? How::Recovered : How::Raw;
            k.begin = raw.lengthRecovered ? raw.dataBegin : raw.begin;
            k.end = raw.lengthRecovered ? raw.dataEnd : raw.end;
        } else if (copyRaw && entry.type == 'o' && !entry.changed && entry.ofs > 0 &&
                   entry.ofs < count && entry.ofs != num &&
                   entryOf(ctx, doc, int(entry.ofs)).type == 'n') {
            // The object stream goes along as it is, whichever way it is written itself.
            auto found = streamRefs.find(int(entry.ofs));
            if (found == streamRefs.end())
                found = streamRefs.emplace(int(entry.ofs), readStreamRefs(ctx, doc, int(entry.ofs)))
                            .first;
            const StreamRefs& held = found->second;
            const std::size_t at = std::size_t(entry.index);
            if (held.ok && at < held.nums.size() && held.nums[at] == num)
                refs.insert(refs.end(), held.refs.begin() + std::ptrdiff_t(held.from[at]),
                            held.refs.begin() + std::ptrdiff_t(held.from[at + 1]));
            else if (!loadedRefs(ctx, doc, num, &refs))
                return false;
            k.how = How::InStream;
            k.container = int(entry.ofs);
            k.index = entry.index;
            refs.push_back(k.container);
            inStreams = true;
        } else {
            if (!loadedRefs(ctx, doc, num, &refs))
                return false;
            k.how = How::Printed;
        }
        for (int r : refs) {
            if (r > 0 && r < count && !seen[std::size_t(r)]) {
                seen[std::size_t(r)] = 1;
                pending.push_back(r);
            }
        }
    }

    if (kept[std::size_t(trailer.root)].how == How::Left)
        throw KFzError(FZ_ERROR_GENERIC, "the document's catalog cannot be read");
    // Without its encryption dictionary nothing of an encrypted file could be read.
    if (crypt && trailer.encryptDict.empty() &&
        (trailer.encrypt <= 0 || trailer.encrypt >= count ||
         kept[std::size_t(trailer.encrypt)].how == How::Left))
        return false;
    // An object stream is copied when it still holds all it held, else written anew with what
    // it keeps (numbered in order).
    std::unordered_map<int, std::vector<int>> rebuilt;
    if (inStreams) {
        std::unordered_map<int, int> held;
        for (int num = 1; num < count; ++num) {
            const Kept& k = kept[std::size_t(num)];
            if (k.how == How::InStream)
                ++held[k.container];
        }
        for (const auto& [container, n] : held) {
            if (kept[std::size_t(container)].how == How::Left)
                return false;
            if (objectStreamSize(ctx, doc, container) != n)
                rebuilt.emplace(container, std::vector<int>());
        }
        for (int num = 1; num < count && !rebuilt.empty(); ++num) {
            Kept& k = kept[std::size_t(num)];
            if (k.how != How::InStream)
                continue;
            const auto it = rebuilt.find(k.container);
            if (it == rebuilt.end())
                continue;
            k.index = int(it->second.size());
            it->second.push_back(num);
        }
        for (const auto& [container, members] : rebuilt)
            kept[std::size_t(container)].how = How::Rebuilt;
        // What is printed anew goes into new object streams too (numbered after the rest), so
        // that the file stays its size: every object but streams, the encryption dictionary
        // and objects of a later generation.
        std::vector<int> loose;
        for (int num = 1; num < count; ++num) {
            const Kept& k = kept[std::size_t(num)];
            if (k.how == How::Printed && k.gen == 0 && num != trailer.encrypt &&
                !isStreamObject(ctx, doc, num))
                loose.push_back(num);
        }
        for (std::size_t first = 0; first < loose.size(); first += kPackedObjects) {
            const std::size_t end = std::min(loose.size(), first + kPackedObjects);
            const int container = int(kept.size());
            Kept stream;
            stream.how = How::Rebuilt;
            kept.push_back(stream);
            std::vector<int>& members = rebuilt[container];
            for (std::size_t i = first; i < end; ++i) {
                Kept& k = kept[std::size_t(loose[i])];
                k.how = How::InStream;
                k.container = container;
                k.index = int(i - first);
                members.push_back(loose[i]);
            }
        }
    }
    const int written = int(kept.size());
    std::unordered_map<int, std::string> packed;
    if (!rebuilt.empty() && !packObjectStreams(ctx, doc, rebuilt, kept, crypt, &packed))
        return false;

    // The objects go to the file as they come: the body is never held whole. Pieces are
    // flushed after the header and after the body.
    KFileStream out(path);
    const int version = std::max(pdf_version(ctx, doc), inStreams ? 15 : 10);
    char header[64];
    std::snprintf(header, sizeof header, "%%PDF-%d.%d\n%%\xC2\xB5\xC2\xB6\n\n", version / 10,
                  version % 10);
    out.append(header, std::strlen(header));
    out.flush();
    std::vector<unsigned long long> offsets(std::size_t(written), 0);
    std::string text;
    std::vector<int> ignored;
    for (int num = 1; num < written; ++num) {
        const Kept& k = kept[std::size_t(num)];
        if (k.how == How::Left || k.how == How::InStream)
            continue;
        offsets[std::size_t(num)] = out.offset();
        if (k.how == How::Raw) {
            out.append(data + k.begin, k.end - k.begin);
            out.append("\n", 1);
            continue;
        }
        if (k.how == How::Rebuilt) {
            const auto packedText = packed.find(num);
            out.append(packedText->second);
            packed.erase(packedText);
            continue;
        }
        const bool recovered = k.how == How::Recovered;
        ignored.clear();
        if (!printObject(ctx, doc, num, k.gen, num == trailer.encrypt ? nullptr : crypt, &text,
                         &ignored, recovered ? data + k.begin : nullptr,
                         recovered ? k.end - k.begin : 0, num == trailer.encrypt ? crypt : nullptr))
            return false;
        out.append(text);
    }
    out.flush();
    const unsigned long long xref = out.offset();
    out.append(inStreams ? xrefStream(ctx, trailer, kept, offsets, xref)
                         : xrefTable(trailer, kept, offsets, xref));
    out.close();
    return true;
}

namespace {

// Where the bytes of an update go: a file, written as they come, or memory.
class Sink
{
public:
    virtual ~Sink() = default;
    virtual void append(const char* data, std::size_t size) = 0;
    virtual unsigned long long offset() const = 0;
    void append(const std::string& text) { append(text.data(), text.size()); }
};

class FileSink final : public Sink
{
public:
    explicit FileSink(const QString& path) : m_file(path) {}
    void append(const char* data, std::size_t size) override { m_file.append(data, size); }
    unsigned long long offset() const override { return m_file.offset(); }
    void close() { m_file.close(); }

private:
    KFileStream m_file;
};

class BytesSink final : public Sink
{
public:
    explicit BytesSink(QByteArray* bytes) : m_bytes(bytes) {}
    void append(const char* data, std::size_t size) override
    {
        if (size > std::size_t(std::numeric_limits<int>::max() - m_bytes->size()))
            throw std::bad_alloc();
        m_bytes->append(data, int(size));
    }
    unsigned long long offset() const override { return (unsigned long long)m_bytes->size(); }

private:
    QByteArray* m_bytes;
};

// Up to `capacity` bytes of the document's file from `at`; 0 at its end.
std::size_t readSource(fz_context* ctx, fz_stream* file, int64_t at, unsigned char* buffer,
                       std::size_t capacity)
{
    std::size_t n = 0;
    fz_var(n);
    fz_try(ctx)
    {
        fz_seek(ctx, file, at, SEEK_SET);
        n = fz_read(ctx, file, buffer, capacity);
    }
    fz_catch(ctx)
    {
        KFzError::throwCaught(ctx);
    }
    return n;
}

// The entry of object `num` in the document's incremental section: 0 when it has none there.
char updateEntry(fz_context* ctx, pdf_document* doc, int num, int* gen)
{
    char type = 0;
    int g = 0;
    fz_var(type);
    fz_var(g);
    fz_try(ctx)
    {
        if (pdf_xref_is_incremental(ctx, doc, num)) {
            const pdf_xref_entry* e = pdf_get_xref_entry_no_null(ctx, doc, num);
            // A changed object keeps the type it had, 'o' for one from an object stream.
            type = e->type == 'n' || e->type == 'o' ? 'n' : 'f';
            // For such an object the field is its place in the stream; its generation is 0.
            g = e->type == 'o' ? 0 : e->gen;
        }
    }
    fz_catch(ctx)
    {
        if (fz_caught(ctx) == FZ_ERROR_MEMORY)
            KFzError::throwCaught(ctx);
        type = 0;
    }
    *gen = g;
    return type;
}

struct UpdateRow
{
    int num = 0;
    char type = 0; // 'n' at `ofs`, 'o' in object stream `ofs` at `index`, 'f' free
    unsigned long long ofs = 0;
    int gen = 0;
    int index = 0;
};

// The update's rows joined into few subsections: a short gap between two changed objects is
// filled with the entries the earlier sections give the objects in it (MuPDF's reader looks an
// object up through the subsections one by one). A table cannot list objects inside object
// streams; a stream can.
std::vector<std::pair<std::size_t, std::size_t>> joinRows(fz_context* ctx, pdf_document* doc,
                                                          std::vector<UpdateRow>* rows, bool stream)
{
    const int longestGap = 64;
    std::vector<UpdateRow> joined;
    std::vector<std::pair<std::size_t, std::size_t>> runs; // [first, end) in `joined`
    joined.reserve(rows->size());
    for (std::size_t i = 0; i < rows->size(); ++i) {
        const UpdateRow& row = (*rows)[i];
        bool head = i == 0;
        if (!head && row.num != joined.back().num + 1) {
            const std::size_t before = joined.size();
            const int from = joined.back().num + 1;
            head = row.num - from > longestGap;
            for (int num = from; !head && num < row.num; ++num) {
                const EntryInfo e = entryOf(ctx, doc, num);
                if (e.type == 'n' && e.ofs > 0)
                    joined.push_back(UpdateRow{num, 'n', (unsigned long long)e.ofs, e.gen, 0});
                else if (stream && e.type == 'o' && e.ofs > 0)
                    joined.push_back(UpdateRow{num, 'o', (unsigned long long)e.ofs, 0, e.index});
                else
                    head = true;
            }
            if (head)
                joined.resize(before);
        }
        if (head) {
            if (!runs.empty())
                runs.back().second = joined.size();
            runs.push_back({joined.size(), 0});
        }
        joined.push_back(row);
    }
    if (!runs.empty())
        runs.back().second = joined.size();
    *rows = std::move(joined);
    return runs;
}

std::string updateTable(const std::vector<UpdateRow>& rows,
                        const std::vector<std::pair<std::size_t, std::size_t>>& runs,
                        const std::string& trailer, unsigned long long xref)
{
    std::string out;
    out.reserve(rows.size() * 20 + runs.size() * 16 + trailer.size() + 64);
    out.append("xref\n");
    for (const auto& [first, end] : runs) {
        out.append(std::to_string(rows[first].num));
        out.append(" ");
        out.append(std::to_string(end - first));
        out.append("\n");
        for (std::size_t i = first; i < end; ++i) {
            const UpdateRow& row = rows[i];
            appendDecimal(&out, row.type == 'n' ? row.ofs : 0, 10);
            out.push_back(' ');
            appendDecimal(&out, (unsigned)row.gen, 5);
            out.append(row.type == 'n' ? " n\r\n" : " f\r\n");
        }
    }
    out.append("trailer\n<<").append(trailer).append(">>\nstartxref\n");
    out.append(std::to_string(xref));
    out.append("\n%%EOF\n");
    return out;
}

std::string updateStream(fz_context* ctx, int num, std::vector<UpdateRow> rows,
                         std::vector<std::pair<std::size_t, std::size_t>> runs,
                         const std::string& trailer, unsigned long long xref)
{
    // The stream lists itself.
    if (!runs.empty() && rows.back().num + 1 == num)
        runs.back().second += 1;
    else
        runs.push_back({rows.size(), rows.size() + 1});
    rows.push_back(UpdateRow{num, 'n', xref, 0, 0});
    unsigned long long widest = 1;
    for (const UpdateRow& row : rows)
        widest = std::max(widest, row.ofs);
    int width = 1;
    while (width < 8 && (widest >> (8 * width)) != 0)
        ++width;
    const std::size_t rowSize = std::size_t(1 + width + 2);
    std::vector<unsigned char> rowBytes(rowSize * rows.size(), 0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const UpdateRow& row = rows[i];
        unsigned char* r = rowBytes.data() + rowSize * i;
        const unsigned long long f2 = row.type == 'f' ? 0 : row.ofs;
        const unsigned f3 = unsigned(row.type == 'o' ? row.index : row.gen);
        r[0] = static_cast<unsigned char>(row.type == 'n' ? 1 : row.type == 'o' ? 2 : 0);
        for (int k = 0; k < width; ++k)
            r[1 + k] = static_cast<unsigned char>(f2 >> (8 * (width - 1 - k)));
        r[1 + width] = static_cast<unsigned char>(f3 >> 8);
        r[2 + width] = static_cast<unsigned char>(f3);
    }
    const std::string packed = packedRows(ctx, rowBytes, rowSize);
    std::string out;
    out.append(std::to_string(num));
    out.append(" 0 obj\n<</Type/XRef");
    out.append(trailer);
    out.append("/W[1 ");
    out.append(std::to_string(width));
    out.append(" 2]/Index[");
    for (const auto& [first, end] : runs) {
        out.append(std::to_string(rows[first].num));
        out.append(" ");
        out.append(std::to_string(end - first));
        out.append(" ");
    }
    out.append("]");
    out.append(packedRowsFilter(rowSize));
    out.append("/Length ");
    out.append(std::to_string(packed.size()));
    out.append(">>\nstream\n");
    out.append(packed);
    out.append("\nendstream\nendobj\nstartxref\n");
    out.append(std::to_string(xref));
    out.append("\n%%EOF\n");
    return out;
}

// The bytes the document was opened from, then one update with every object its incremental
// section holds, and one cross-reference section of the kind the file ends with.
unsigned long long writeUpdate(KFzDocument& document, Sink* sink)
{
    fz_context* ctx = KFzContext::get();
    pdf_document* doc = document.get();
    const QByteArray& source = document.sourceBytes();
    if (!source.isEmpty()) {
        sink->append(source.constData(), std::size_t(source.size()));
    } else {
        std::vector<unsigned char> chunk(256 * 1024);
        int64_t at = 0;
        for (;;) {
            const std::size_t n = readSource(ctx, doc->file, at, chunk.data(), chunk.size());
            if (n == 0)
                break;
            sink->append(reinterpret_cast<const char*>(chunk.data()), n);
            at += int64_t(n);
        }
    }
    const unsigned long long kept = sink->offset();
    sink->append("\n", 1);

    const TrailerInfo trailer = trailerOf(ctx, doc);
    const int count = trailer.size;
    pdf_crypt* crypt = doc->crypt;
    const bool stream = doc->has_xref_streams != 0;
    std::vector<UpdateRow> rows;
    std::string text;
    std::vector<int> ignored;
    for (int num = 1; num < count; ++num) {
        int gen = 0;
        const char type = updateEntry(ctx, doc, num, &gen);
        if (!type)
            continue;
        UpdateRow row{num, type, 0, gen, 0};
        if (type == 'n') {
            row.ofs = sink->offset();
            ignored.clear();
            // An object that does not load is written as null, as readers take it.
            if (!printObject(ctx, doc, num, gen, num == trailer.encrypt ? nullptr : crypt, &text,
                             &ignored))
                text = std::to_string(num) + " " + std::to_string(gen) + " obj\nnull\nendobj\n";
            sink->append(text);
        }
        rows.push_back(row);
    }
    std::vector<std::pair<std::size_t, std::size_t>> runs = joinRows(ctx, doc, &rows, stream);

    std::string entries = "/Size " + std::to_string(stream ? count + 1 : count);
    entries += "/Prev " + std::to_string(doc->startxref);
    entries += trailerEntries(trailer, true);
    const unsigned long long xref = sink->offset();
    sink->append(stream ? updateStream(ctx, count, std::move(rows), std::move(runs), entries, xref)
                        : updateTable(rows, runs, entries, xref));
    return kept;
}

} // namespace

bool KFzFullWriter::canAppendUpdate(KFzDocument& document)
{
    pdf_document* doc = document.get();
    return (doc->file || !document.sourceBytes().isEmpty()) && !doc->repair_attempted &&
           doc->xref_base == 0 && doc->startxref > 0;
}

unsigned long long KFzFullWriter::appendUpdate(KFzDocument& document, const QString& path)
{
    FileSink sink(path);
    const unsigned long long kept = writeUpdate(document, &sink);
    sink.close();
    return kept;
}

QByteArray KFzFullWriter::updateBytes(KFzDocument& document)
{
    QByteArray bytes;
    BytesSink sink(&bytes);
    writeUpdate(document, &sink);
    return bytes;
}
