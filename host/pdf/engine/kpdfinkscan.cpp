// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kpdfinkscan.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Why the coarse drawing may say "ink" for the fine one.
//
// MuPDF draws by area coverage (17 x 15 samples per pixel for paths, exact coverage for glyphs,
// area-averaging when images are scaled down). The coarse grid is the fine one with every k x k
// block merged, so a coarse pixel's darkness is close to the mean darkness of its block, and the
// darkest fine pixel of the block is at least that mean. Two things break the equality:
// - strokes thinner than 0.2 pixel are widened to 0.2 pixel at either resolution, which can make
//   a hairline up to k times darker in the coarse drawing than its block's mean;
// - sampling, glyph rendering per size and glyph positions snapped to fractions of a pixel move a
//   little ink, possibly into a neighbouring block.
// A coarse pixel therefore only counts as proof when its darkness reaches 32 k (the widening)
// plus 64 (a quarter of the range for the rest), and only where its block and the eight around it
// lie inside the inner area; each such pixel proves one fine ink pixel in that 3 x 3 group of
// blocks, so n of them prove ceil(n / 9) distinct ones. A page is settled when that many fine ink
// pixels already reach the threshold; any other page (no ink, faint ink only, a few marks) is
// drawn at the full resolution, which decides. So is every page that uses blend modes or soft
// masks, where pixels do not mix by coverage.

namespace {

constexpr int kMaxSidePixels = 3000;
constexpr int kMaxFactor = 4; // beyond, a proving pixel would need more than full darkness

// Adds to `counts[i]` how many of the `n` bytes at `p` are at most `limits[i]`, for two limits in
// one read.
void countAtMost(const unsigned char* p, std::size_t n, const unsigned char limits[2],
                 long long counts[2])
{
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i lim0 = _mm_set1_epi8(char(limits[0]));
    const __m128i lim1 = _mm_set1_epi8(char(limits[1]));
    const __m128i zero = _mm_setzero_si128();
    while (n - i >= 16) {
        // Byte counters hold up to 255 blocks before they are summed.
        const std::size_t blocks = std::min<std::size_t>((n - i) / 16, 255);
        __m128i acc0 = zero;
        __m128i acc1 = zero;
        for (std::size_t b = 0; b < blocks; ++b, i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            acc0 = _mm_sub_epi8(acc0, _mm_cmpeq_epi8(_mm_min_epu8(v, lim0), v));
            acc1 = _mm_sub_epi8(acc1, _mm_cmpeq_epi8(_mm_min_epu8(v, lim1), v));
        }
        const __m128i sum0 = _mm_sad_epu8(acc0, zero);
        const __m128i sum1 = _mm_sad_epu8(acc1, zero);
        counts[0] += _mm_cvtsi128_si32(sum0) + _mm_extract_epi16(sum0, 4);
        counts[1] += _mm_cvtsi128_si32(sum1) + _mm_extract_epi16(sum1, 4);
    }
#endif
    for (; i < n; ++i) {
        counts[0] += p[i] <= limits[0];
        counts[1] += p[i] <= limits[1];
    }
}

int floorDiv(int a, int b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

int ceilDiv(int a, int b)
{
    return -floorDiv(-a, b);
}

long long areaOf(const fz_irect& r)
{
    return fz_is_empty_irect(r) ? 0 : (long long)(r.x1 - r.x0) * (r.y1 - r.y0);
}

// Draws `page` in grey on white into `samples` (one byte per pixel, rows of the area's width),
// covering `area` of the page scaled by `scale`. `filter`, when given, is a device that passes
// what it lets through on to `target` (the drawing). False on a MuPDF error.
bool drawGrey(fz_context* ctx, fz_page* page, float scale, fz_irect area, unsigned char* samples,
              fz_device* (*filter)(fz_context*, fz_device* target, void* state) = nullptr,
              void* state = nullptr, fz_cookie* cookie = nullptr)
{
    fz_pixmap* pix = nullptr;
    fz_device* draw = nullptr;
    fz_device* dev = nullptr;
    bool ok = false;
    fz_var(pix);
    fz_var(draw);
    fz_var(dev);
    fz_var(ok);
    fz_try(ctx)
    {
        pix = fz_new_pixmap_with_bbox_and_data(ctx, fz_device_gray(ctx), area, nullptr, 0, samples);
        fz_clear_pixmap_with_value(ctx, pix, 255);
        // The scale goes into the page's matrix, so that a filter sees pixels.
        draw = fz_new_draw_device(ctx, fz_identity, pix);
        dev = filter ? filter(ctx, draw, state) : fz_keep_device(ctx, draw);
        fz_run_page(ctx, page, dev, fz_scale(scale, scale), cookie);
        fz_close_device(ctx, dev);
        if (dev != draw)
            fz_close_device(ctx, draw);
        ok = true;
    }
    fz_always(ctx)
    {
        fz_drop_device(ctx, dev);
        fz_drop_device(ctx, draw);
        fz_drop_pixmap(ctx, pix);
    }
    fz_catch(ctx)
    {
        ok = false;
    }
    return ok;
}

// Whether nothing the page paints can make an ink pixel lighter: its only colours are dark (a grey
// of at most 0.6, an RGB colour that converts to such a grey, CMYK with at least 0.4 black),
// painted opaque in the normal way, and it has no images, shadings, forms, graphics
// states, colour spaces, Type 3 fonts, annotations or form fields. On such a page an ink pixel
// stays ink whatever comes after it (what covers it mixes two inks), so the drawing can stop
// once it holds its proofs: most pages of books and manuals are black text and rules, and were
// interpreted to the end only to see that nothing painted over the first line.
class InkOnlyScan
{
public:
    InkOnlyScan(const unsigned char* p, std::size_t n) : m_p(p), m_end(p + n) {}

    bool run()
    {
        while (skipSpace()) {
            const unsigned char c = *m_p;
            if (c == '(') {
                if (!skipString())
                    return false;
                m_operands = 0;
            } else if ((c == '<' || c == '>') && m_p + 1 < m_end && m_p[1] == c) {
                m_p += 2; // a dictionary (BDC, DP) holds no operator
                m_operands = 0;
            } else if (c == '<') {
                const void* close = std::memchr(m_p, '>', std::size_t(m_end - m_p));
                if (!close)
                    return false;
                m_p = static_cast<const unsigned char*>(close) + 1;
                m_operands = 0;
            } else if (c == '[' || c == ']') {
                ++m_p; // arrays (TJ, d) hold no operator
                m_operands = 0;
            } else if (c == '/') {
                ++m_p;
                skipRegular();
                m_operands = 0;
            } else if (c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9')) {
                number();
            } else if (!keyword()) {
                return false;
            }
        }
        return true;
    }

private:
    static bool isSpace(unsigned char c)
    {
        return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == 0;
    }
    static bool isDelimiter(unsigned char c)
    {
        return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
               c == '}' || c == '/' || c == '%';
    }

    // False at the end.
    bool skipSpace()
    {
        while (m_p < m_end) {
            if (isSpace(*m_p)) {
                ++m_p;
            } else if (*m_p == '%') {
                while (m_p < m_end && *m_p != '\n' && *m_p != '\r')
                    ++m_p;
            } else {
                return true;
            }
        }
        return false;
    }
    void skipRegular()
    {
        while (m_p < m_end && !isSpace(*m_p) && !isDelimiter(*m_p))
            ++m_p;
    }
    bool skipString()
    {
        int depth = 0;
        for (; m_p < m_end; ++m_p) {
            if (*m_p == '\\') {
                ++m_p;
            } else if (*m_p == '(') {
                ++depth;
            } else if (*m_p == ')' && --depth == 0) {
                ++m_p;
                return true;
            }
        }
        return false;
    }
    // Numbers are only read when a colour operator takes them.
    // A number ends at the first character that cannot be part of one: "1g" counts as 1 and the
    // operator g, the way a reader that splits it would paint it.
    void number()
    {
        const unsigned char* start = m_p;
        while (m_p < m_end &&
               (*m_p == '+' || *m_p == '-' || *m_p == '.' || (*m_p >= '0' && *m_p <= '9')))
            ++m_p;
        if (m_operands == kMaxOperands) {
            std::memmove(m_operand, m_operand + 1, sizeof m_operand[0] * (kMaxOperands - 1));
            --m_operands;
        }
        m_operand[m_operands++] = {start, std::size_t(m_p - start)};
    }
    float operand(int i) const
    {
        char text[32];
        const std::size_t n = std::min(m_operand[i].size, sizeof text - 1);
        std::memcpy(text, m_operand[i].start, n);
        text[n] = 0;
        return std::strtof(text, nullptr);
    }
    // Exactly `n` operands, each from 0 to 1, into `values`.
    bool components(int n, float* values) const
    {
        if (m_operands != n)
            return false;
        for (int i = 0; i < n; ++i) {
            values[i] = operand(i);
            if (!(values[i] >= 0.0f && values[i] <= 1.0f))
                return false;
        }
        return true;
    }
    bool darkGrey() const
    {
        float v;
        return components(1, &v) && v <= kDarkest;
    }
    // Dark by the plain weights and by luminance in linear light encoded with a gamma of 2.2 or
    // as L* (the ways a grey drawing may convert it), with room to spare below ink's limit.
    bool darkRgb() const
    {
        float c[3];
        if (!components(3, c))
            return false;
        const double plain = 0.30 * c[0] + 0.59 * c[1] + 0.11 * c[2];
        const double y = 0.2126 * std::pow(c[0], 2.2) + 0.7152 * std::pow(c[1], 2.2) +
                         0.0722 * std::pow(c[2], 2.2);
        const double gamma = std::pow(y, 1 / 2.2);
        const double lightness = y > 0.008856 ? 1.16 * std::cbrt(y) - 0.16 : 9.033 * y;
        return std::max({plain, gamma, lightness}) <= kDarkest;
    }
    bool darkCmyk() const
    {
        float c[4];
        return components(4, c) && c[3] >= 1.0f - kDarkest;
    }
    // False for an operator that may paint lighter than ink or that this scan cannot follow.
    bool keyword()
    {
        const unsigned char* op = m_p;
        skipRegular();
        const std::size_t n = std::size_t(m_p - op);
        bool fine = true;
        if (n == 0) {
            fine = false; // a stray delimiter
        } else if (n == 1) {
            if (op[0] == 'g' || op[0] == 'G')
                fine = darkGrey();
            else if (op[0] == 'k' || op[0] == 'K')
                fine = darkCmyk();
        } else if (n == 2) {
            const auto is = [op](const char* two) { return op[0] == two[0] && op[1] == two[1]; };
            if (is("rg") || is("RG"))
                fine = darkRgb();
            else
                fine = !(is("Do") || is("sh") || is("BI") || is("ID") || is("EI") || is("gs") ||
                         is("d0") || is("d1") || is("cs") || is("CS") || is("sc") || is("SC"));
        } else if (n == 3) {
            fine = std::memcmp(op, "scn", 3) != 0 && std::memcmp(op, "SCN", 3) != 0;
        }
        m_operands = 0;
        return fine;
    }

    struct Token
    {
        const unsigned char* start;
        std::size_t size;
    };
    // Ink is a grey of 0.875 or darker; a colour counts as dark up to this.
    static constexpr float kDarkest = 0.6f;
    static constexpr int kMaxOperands = 6;
    const unsigned char* m_p;
    const unsigned char* m_end;
    Token m_operand[kMaxOperands] = {};
    int m_operands = 0;
};

constexpr std::size_t kMaxScannedBytes = 8 * 1024 * 1024;

bool paintsOnlyInk(fz_context* ctx, fz_page* page)
{
    pdf_page* pdfPage = pdf_page_from_fz_page(ctx, page);
    if (!pdfPage || pdfPage->transparency)
        return false;
    bool only = false;
    fz_buffer* buffer = nullptr;
    fz_stream* stream = nullptr;
    fz_var(only);
    fz_var(buffer);
    fz_var(stream);
    fz_try(ctx)
    {
        bool fontsFine = true;
        pdf_obj* fonts = pdf_dict_get(ctx, pdf_page_resources(ctx, pdfPage), PDF_NAME(Font));
        const int count = pdf_dict_len(ctx, fonts);
        for (int i = 0; i < count && fontsFine; ++i)
            fontsFine = !pdf_name_eq(
                ctx, pdf_dict_get(ctx, pdf_dict_get_val(ctx, fonts, i), PDF_NAME(Subtype)),
                PDF_NAME(Type3));
        if (fontsFine && !pdf_first_annot(ctx, pdfPage) && !pdf_first_widget(ctx, pdfPage)) {
            stream = pdf_open_contents_stream(ctx, pdfPage->doc, pdf_page_contents(ctx, pdfPage));
            // A content stream too long to hold is drawn in full, as before.
            buffer = fz_new_buffer(ctx, 64 * 1024);
            unsigned char chunk[16 * 1024];
            bool held = true;
            for (std::size_t n; held && (n = fz_read(ctx, stream, chunk, sizeof chunk)) > 0;) {
                held = buffer->len + n <= kMaxScannedBytes;
                if (held)
                    fz_append_data(ctx, buffer, chunk, n);
            }
            only = held && InkOnlyScan(buffer->data, buffer->len).run();
        }
    }
    fz_always(ctx)
    {
        fz_drop_buffer(ctx, buffer);
        fz_drop_stream(ctx, stream);
    }
    fz_catch(ctx)
    {
        only = false;
    }
    return only;
}

// paintsOnlyInk for one page, worked out when first asked (most pages never ask).
struct InkOnlyQuery
{
    fz_context* ctx;
    fz_page* page;
    int answer = -1;

    static bool ask(void* query)
    {
        auto* q = static_cast<InkOnlyQuery*>(query);
        if (q->answer < 0)
            q->answer = paintsOnlyInk(q->ctx, q->page) ? 1 : 0;
        return q->answer == 1;
    }
};

// Once the coarse drawing holds enough proofs, drawing the rest of the page can only matter
// where it paints over them: a pixel's final value depends on nothing but the objects drawn over
// it. So the proofs are kept (a few pixels), and from then on an object is drawn only when its
// bounds come near one; anything else (usually the rest of the page) is left out, clipped parts
// included. Whatever is drawn over a proof is checked again once it lands in the drawing, and a
// proof painted over is dropped; when too few remain, the page goes to the full drawing, which
// decides. Proofs are only taken from a drawing nothing was left out of yet.

constexpr int kMaxTracked = 64; // larger thresholds draw the whole coarse page
// How far, in coarse pixels, MuPDF may paint outside an object's bounds (anti-aliasing, glyphs
// placed on fractions of a pixel, the least stroke width).
constexpr float kReach = 2.0f;

struct ProofState
{
    const unsigned char* samples = nullptr;
    fz_irect area{};         // the drawing
    fz_irect proving{};      // where a pixel can be a proof
    unsigned char limit = 0; // a proof is at most this bright
    int needed = 1;          // proofs that settle the page
    int keep = 1;            // proofs kept at most
    int tracked = 0;
    int xs[kMaxTracked] = {};
    int ys[kMaxTracked] = {};
    bool skipping = false; // enough proofs: only what comes near them is drawn
    bool lost = false;     // too few proofs left after skipping began: nothing counts any more
    // Objects that may land inside the proving area without settling the page before the drawing
    // gives up (and counts as lost); 0: no limit.
    int patience = 0;
    int landings = 0;
    fz_cookie* cookie = nullptr;
    // When set, asked once the proofs settle the page: true stops the drawing there (see
    // paintsOnlyInk). It answers the same for every drawing of the page.
    bool (*inkOnly)(void* page) = nullptr;
    void* page = nullptr;
};

struct ProofDevice
{
    fz_device super;
    fz_device* target;
    ProofState* state;
    int depth;      // clips, masks, groups and tiles passed on and still open
    int swallowing; // nesting inside a part left out; 0 when none
    fz_rect outer;  // bounds of what is open at depth 1
};

ProofDevice* proofDevice(fz_device* dev)
{
    return reinterpret_cast<ProofDevice*>(dev);
}

bool nearProof(const ProofState& s, fz_rect r)
{
    // Written so that NaN bounds count as near.
    for (int i = 0; i < s.tracked; ++i)
        if (!(r.x1 + kReach < float(s.xs[i]) || r.x0 - kReach > float(s.xs[i] + 1) ||
              r.y1 + kReach < float(s.ys[i]) || r.y0 - kReach > float(s.ys[i] + 1)))
            return true;
    return false;
}

// The pixels of `proving` within reach of `r`; false when there are none.
bool pixelsNear(const ProofState& s, fz_rect r, fz_irect* out)
{
    const auto clampTo = [](float v, int lo, int hi) {
        return v != v ? lo : int(std::clamp(v, float(lo), float(hi)));
    };
    out->x0 = clampTo(std::floor(r.x0 - kReach), s.proving.x0, s.proving.x1);
    out->y0 = clampTo(std::floor(r.y0 - kReach), s.proving.y0, s.proving.y1);
    out->x1 = clampTo(std::ceil(r.x1 + kReach), s.proving.x0, s.proving.x1);
    out->y1 = clampTo(std::ceil(r.y1 + kReach), s.proving.y0, s.proving.y1);
    if (r.x0 != r.x0 || r.y0 != r.y0 || r.x1 != r.x1 || r.y1 != r.y1)
        *out = s.proving;
    return out->x0 < out->x1 && out->y0 < out->y1;
}

unsigned char pixelAt(const ProofState& s, int x, int y)
{
    const int width = s.area.x1 - s.area.x0;
    return s.samples[std::size_t(y - s.area.y0) * std::size_t(width) + std::size_t(x - s.area.x0)];
}

bool settles(const ProofState& s)
{
    return s.tracked >= s.needed;
}

// Something with bounds `r` has just landed in the drawing.
void landed(ProofState& s, fz_rect r)
{
    if (s.lost)
        return;
    fz_irect near;
    if (!pixelsNear(s, r, &near))
        return;
    const auto inside = [&near](int x, int y) {
        return x >= near.x0 && x < near.x1 && y >= near.y0 && y < near.y1;
    };
    // Proofs in reach are looked at again: drop those painted over (and, before skipping, all of
    // them, as they are found again below).
    int kept = 0;
    for (int i = 0; i < s.tracked; ++i) {
        if (inside(s.xs[i], s.ys[i]) && (!s.skipping || pixelAt(s, s.xs[i], s.ys[i]) > s.limit))
            continue;
        s.xs[kept] = s.xs[i];
        s.ys[kept] = s.ys[i];
        ++kept;
    }
    s.tracked = kept;
    if (s.skipping) {
        if (!settles(s)) {
            s.lost = true;
            if (s.cookie)
                s.cookie->abort = 1;
        }
        return;
    }
    const int width = s.area.x1 - s.area.x0;
    for (int y = near.y0; y < near.y1 && s.tracked < s.keep; ++y) {
        const unsigned char* row =
            s.samples + std::size_t(y - s.area.y0) * std::size_t(width) - s.area.x0;
        for (int x = near.x0; x < near.x1 && s.tracked < s.keep; ++x)
            if (row[x] <= s.limit) {
                s.xs[s.tracked] = x;
                s.ys[s.tracked] = y;
                ++s.tracked;
            }
    }
    if (settles(s)) {
        s.skipping = true;
        if (s.inkOnly && s.inkOnly(s.page) && s.cookie)
            s.cookie->abort = 1;
    } else if (s.patience > 0 && ++s.landings >= s.patience) {
        s.lost = true;
        if (s.cookie)
            s.cookie->abort = 1;
    }
}

// Draws a painting object unless it is left out. Its bounds are only worked out when they
// matter: not inside a part left out, nor once the proofs are lost.
template <class Bounds, class Draw> void paint(ProofDevice* d, Bounds bounds, Draw draw)
{
    if (d->swallowing || d->state->lost)
        return;
    const fz_rect r = bounds();
    if (d->state->skipping && !nearProof(*d->state, r))
        return;
    draw();
    if (d->depth == 0)
        landed(*d->state, r);
}

// A clip, mask, group or tile begins; false when it is left out with all it holds.
template <class Bounds> bool opens(ProofDevice* d, Bounds bounds)
{
    if (d->swallowing || d->state->lost) {
        ++d->swallowing;
        return false;
    }
    const fz_rect r = bounds();
    if (d->state->skipping && !nearProof(*d->state, r)) {
        ++d->swallowing;
        return false;
    }
    if (d->depth++ == 0)
        d->outer = r;
    return true;
}

// The matching end; false when it belongs to a part left out.
bool closes(ProofDevice* d)
{
    if (d->swallowing) {
        --d->swallowing;
        return false;
    }
    return true;
}

void closed(ProofDevice* d)
{
    if (--d->depth == 0)
        landed(*d->state, d->outer);
}

// Bounds MuPDF cannot vouch for (a font without glyph boxes) are the whole plane.
fz_rect textBounds(fz_context* ctx, const fz_text* text, const fz_stroke_state* stroke,
                   fz_matrix ctm)
{
    for (const fz_text_span* span = text->head; span; span = span->next)
        if (span->font && !span->font->use_glyph_bbox)
            return fz_infinite_rect;
    return fz_bound_text(ctx, text, stroke, ctm);
}

fz_rect imageBounds(fz_matrix ctm)
{
    return fz_transform_rect(fz_unit_rect, ctm);
}

void proofFillPath(fz_context* ctx, fz_device* dev, const fz_path* path, int evenOdd, fz_matrix ctm,
                   fz_colorspace* cs, const float* color, float alpha, fz_color_params params)
{
    ProofDevice* d = proofDevice(dev);
    paint(
        d, [&] { return fz_bound_path(ctx, path, nullptr, ctm); },
        [&] { fz_fill_path(ctx, d->target, path, evenOdd, ctm, cs, color, alpha, params); });
}

void proofStrokePath(fz_context* ctx, fz_device* dev, const fz_path* path,
                     const fz_stroke_state* stroke, fz_matrix ctm, fz_colorspace* cs,
                     const float* color, float alpha, fz_color_params params)
{
    ProofDevice* d = proofDevice(dev);
    paint(
        d, [&] { return fz_bound_path(ctx, path, stroke, ctm); },
        [&] { fz_stroke_path(ctx, d->target, path, stroke, ctm, cs, color, alpha, params); });
}

// A text object can hold a whole paragraph (MuPDF gathers text until the state changes). Until
// the proofs settle the page, such a text is drawn a few glyphs at a time, each piece an object
// of its own: the draw device paints glyph after glyph either way, so the pixels are the same,
// and once the first pieces hold the proofs the rest are drawn only where they come near them.
// Only outside clips and groups, where every piece lands in the drawing at once.
constexpr int kGlyphsPerPiece = 24;

int glyphCount(const fz_text* text)
{
    int n = 0;
    for (const fz_text_span* span = text->head; span; span = span->next)
        n += span->len;
    return n;
}

void proofFillText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm,
                   fz_colorspace* cs, const float* color, float alpha, fz_color_params params)
{
    ProofDevice* d = proofDevice(dev);
    const auto fill = [&](const fz_text* t) {
        paint(
            d, [&] { return textBounds(ctx, t, nullptr, ctm); },
            [&] { fz_fill_text(ctx, d->target, t, ctm, cs, color, alpha, params); });
    };
    if (d->swallowing || d->state->lost || d->state->skipping || d->depth != 0 ||
        glyphCount(text) <= kGlyphsPerPiece) {
        fill(text);
        return;
    }
    // Pieces share the text's glyphs; the draw device keeps no reference to what it draws.
    for (const fz_text_span* span = text->head; span; span = span->next) {
        for (int at = 0; at < span->len; at += kGlyphsPerPiece) {
            fz_text_span part = *span;
            part.items = span->items + at;
            part.len = part.cap = std::min(kGlyphsPerPiece, span->len - at);
            part.next = nullptr;
            fz_text piece{1, &part, &part};
            fill(&piece);
        }
    }
}

void proofStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text,
                     const fz_stroke_state* stroke, fz_matrix ctm, fz_colorspace* cs,
                     const float* color, float alpha, fz_color_params params)
{
    ProofDevice* d = proofDevice(dev);
    paint(
        d, [&] { return textBounds(ctx, text, stroke, ctm); },
        [&] { fz_stroke_text(ctx, d->target, text, stroke, ctm, cs, color, alpha, params); });
}

void proofIgnoreText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm)
{
    ProofDevice* d = proofDevice(dev);
    if (!d->swallowing && !d->state->lost)
        fz_ignore_text(ctx, d->target, text, ctm);
}

void proofFillShade(fz_context* ctx, fz_device* dev, fz_shade* shade, fz_matrix ctm, float alpha,
                    fz_color_params params)
{
    ProofDevice* d = proofDevice(dev);
    paint(
        d, [&] { return fz_bound_shade(ctx, shade, ctm); },
        [&] { fz_fill_shade(ctx, d->target, shade, ctm, alpha, params); });
}

void proofFillImage(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, float alpha,
                    fz_color_params params)
{
    ProofDevice* d = proofDevice(dev);
    paint(
        d, [&] { return imageBounds(ctm); },
        [&] { fz_fill_image(ctx, d->target, image, ctm, alpha, params); });
}

void proofFillImageMask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm,
                        fz_colorspace* cs, const float* color, float alpha, fz_color_params params)
{
    ProofDevice* d = proofDevice(dev);
    paint(
        d, [&] { return imageBounds(ctm); },
        [&] { fz_fill_image_mask(ctx, d->target, image, ctm, cs, color, alpha, params); });
}

void proofClipPath(fz_context* ctx, fz_device* dev, const fz_path* path, int evenOdd, fz_matrix ctm,
                   fz_rect scissor)
{
    ProofDevice* d = proofDevice(dev);
    if (opens(d,
              [&] { return fz_intersect_rect(fz_bound_path(ctx, path, nullptr, ctm), scissor); }))
        fz_clip_path(ctx, d->target, path, evenOdd, ctm, scissor);
}

void proofClipStrokePath(fz_context* ctx, fz_device* dev, const fz_path* path,
                         const fz_stroke_state* stroke, fz_matrix ctm, fz_rect scissor)
{
    ProofDevice* d = proofDevice(dev);
    if (opens(d, [&] { return fz_intersect_rect(fz_bound_path(ctx, path, stroke, ctm), scissor); }))
        fz_clip_stroke_path(ctx, d->target, path, stroke, ctm, scissor);
}

void proofClipText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm,
                   fz_rect scissor)
{
    ProofDevice* d = proofDevice(dev);
    if (opens(d, [&] { return fz_intersect_rect(textBounds(ctx, text, nullptr, ctm), scissor); }))
        fz_clip_text(ctx, d->target, text, ctm, scissor);
}

void proofClipStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text,
                         const fz_stroke_state* stroke, fz_matrix ctm, fz_rect scissor)
{
    ProofDevice* d = proofDevice(dev);
    if (opens(d, [&] { return fz_intersect_rect(textBounds(ctx, text, stroke, ctm), scissor); }))
        fz_clip_stroke_text(ctx, d->target, text, stroke, ctm, scissor);
}

void proofClipImageMask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm,
                        fz_rect scissor)
{
    ProofDevice* d = proofDevice(dev);
    if (opens(d, [&] { return fz_intersect_rect(imageBounds(ctm), scissor); }))
        fz_clip_image_mask(ctx, d->target, image, ctm, scissor);
}

void proofPopClip(fz_context* ctx, fz_device* dev)
{
    ProofDevice* d = proofDevice(dev);
    if (!closes(d))
        return;
    fz_pop_clip(ctx, d->target);
    closed(d);
}

void proofBeginMask(fz_context* ctx, fz_device* dev, fz_rect area, int luminosity,
                    fz_colorspace* cs, const float* backdrop, fz_color_params params)
{
    ProofDevice* d = proofDevice(dev);
    if (opens(d, [&] { return area; }))
        fz_begin_mask(ctx, d->target, area, luminosity, cs, backdrop, params);
}

void proofEndMask(fz_context* ctx, fz_device* dev)
{
    ProofDevice* d = proofDevice(dev);
    if (!d->swallowing)
        fz_end_mask(ctx, d->target);
}

void proofBeginGroup(fz_context* ctx, fz_device* dev, fz_rect area, fz_colorspace* cs, int isolated,
                     int knockout, int blendmode, float alpha)
{
    ProofDevice* d = proofDevice(dev);
    if (opens(d, [&] { return area; }))
        fz_begin_group(ctx, d->target, area, cs, isolated, knockout, blendmode, alpha);
}

void proofEndGroup(fz_context* ctx, fz_device* dev)
{
    ProofDevice* d = proofDevice(dev);
    if (!closes(d))
        return;
    fz_end_group(ctx, d->target);
    closed(d);
}

int proofBeginTile(fz_context* ctx, fz_device* dev, fz_rect area, fz_rect view, float xstep,
                   float ystep, fz_matrix ctm, int id)
{
    ProofDevice* d = proofDevice(dev);
    // A tiling fills whatever the clip allows: its bounds are not worth working out.
    if (!opens(d, [&] { return fz_infinite_rect; }))
        return 1; // "cached": the pattern's content is not even run
    return fz_begin_tile_id(ctx, d->target, area, view, xstep, ystep, ctm, id);
}

void proofEndTile(fz_context* ctx, fz_device* dev)
{
    ProofDevice* d = proofDevice(dev);
    if (!closes(d))
        return;
    fz_end_tile(ctx, d->target);
    closed(d);
}

void proofRenderFlags(fz_context* ctx, fz_device* dev, int set, int clear)
{
    fz_render_flags(ctx, proofDevice(dev)->target, set, clear);
}

void proofSetDefaultColorspaces(fz_context* ctx, fz_device* dev, fz_default_colorspaces* cs)
{
    fz_set_default_colorspaces(ctx, proofDevice(dev)->target, cs);
}

void proofBeginLayer(fz_context* ctx, fz_device* dev, const char* name)
{
    fz_begin_layer(ctx, proofDevice(dev)->target, name);
}

void proofEndLayer(fz_context* ctx, fz_device* dev)
{
    fz_end_layer(ctx, proofDevice(dev)->target);
}

fz_device* newProofDevice(fz_context* ctx, fz_device* target, void* state)
{
    ProofDevice* d = fz_new_derived_device(ctx, ProofDevice);
    d->target = target;
    d->state = static_cast<ProofState*>(state);
    d->depth = 0;
    d->swallowing = 0;
    d->outer = fz_empty_rect;
    d->super.fill_path = proofFillPath;
    d->super.stroke_path = proofStrokePath;
    d->super.clip_path = proofClipPath;
    d->super.clip_stroke_path = proofClipStrokePath;
    d->super.fill_text = proofFillText;
    d->super.stroke_text = proofStrokeText;
    d->super.clip_text = proofClipText;
    d->super.clip_stroke_text = proofClipStrokeText;
    d->super.ignore_text = proofIgnoreText;
    d->super.fill_shade = proofFillShade;
    d->super.fill_image = proofFillImage;
    d->super.fill_image_mask = proofFillImageMask;
    d->super.clip_image_mask = proofClipImageMask;
    d->super.pop_clip = proofPopClip;
    d->super.begin_mask = proofBeginMask;
    d->super.end_mask = proofEndMask;
    d->super.begin_group = proofBeginGroup;
    d->super.end_group = proofEndGroup;
    d->super.begin_tile = proofBeginTile;
    d->super.end_tile = proofEndTile;
    d->super.render_flags = proofRenderFlags;
    d->super.set_default_colorspaces = proofSetDefaultColorspaces;
    d->super.begin_layer = proofBeginLayer;
    d->super.end_layer = proofEndLayer;
    return &d->super;
}

// Draws `area` at `scale` through the proof device: pixels of `proving` at most `limit` bright
// are proofs, `needed` of them settle the page. False on a MuPDF error.
bool drawProving(fz_context* ctx, fz_page* page, float scale, fz_irect area, fz_irect proving,
                 unsigned char limit, int needed, unsigned char* samples, ProofState* state,
                 InkOnlyQuery* inkOnly, int patience = 0)
{
    state->inkOnly = inkOnly ? &InkOnlyQuery::ask : nullptr;
    state->page = inkOnly;
    state->patience = patience;
    state->samples = samples;
    state->area = area;
    state->proving = proving;
    state->limit = limit;
    state->needed = needed;
    state->keep = std::min(kMaxTracked, needed + 2);
    fz_cookie cookie{};
    state->cookie = &cookie;
    const bool ok = drawGrey(ctx, page, scale, area, samples, newProofDevice, state, &cookie);
    state->cookie = nullptr;
    return ok;
}

} // namespace

KPdfInkScan::KPdfInkScan(const KPdfBlankDetector::Settings& settings) : m_settings(settings)
{
    // About 16 dpi for the coarse drawing: enough for body text to show solid pixels.
    if (settings.coarsePass)
        m_factor = std::clamp(settings.resolution / 16, 1, kMaxFactor);
}

double KPdfInkScan::inkOf(fz_context* ctx, fz_page* page)
{
    ++m_pages;
    fz_rect inner = fz_empty_rect;
    fz_try(ctx)
    {
        const fz_rect bounds = fz_bound_page(ctx, page);
        const float margin = float(m_settings.marginPoints);
        inner = bounds;
        inner.x0 += margin;
        inner.y0 += margin;
        inner.x1 -= margin;
        inner.y1 -= margin;
        if (fz_is_empty_rect(inner))
            inner = bounds;
    }
    fz_catch(ctx)
    {
        return -1;
    }

    float scale = float(m_settings.resolution) / 72.0f;
    const float longer = std::max(inner.x1 - inner.x0, inner.y1 - inner.y0);
    if (longer * scale > kMaxSidePixels)
        scale = kMaxSidePixels / longer;
    const fz_irect fine = fz_round_rect(fz_transform_rect(inner, fz_scale(scale, scale)));
    const long long fineArea = areaOf(fine);
    if (fineArea <= 0)
        return 0;
    if (m_pixels.size() < std::size_t(fineArea))
        m_pixels.resize(std::size_t(fineArea));

    // Blend modes and soft masks do not mix by coverage: such pages are only drawn in full.
    const pdf_page* pdfPage = pdf_page_from_fz_page(ctx, page);
    const int k = (pdfPage && pdfPage->transparency) ? 1 : m_factor;
    InkOnlyQuery inkOnly{ctx, page};
    if (k > 1) {
        // Coarse pixel i covers fine pixels k*i .. k*i+k-1 on both axes.
        const fz_irect coarse = {floorDiv(fine.x0, k), floorDiv(fine.y0, k), ceilDiv(fine.x1, k),
                                 ceilDiv(fine.y1, k)};
        if (m_pixels.size() < std::size_t(areaOf(coarse)))
            m_pixels.resize(std::size_t(areaOf(coarse)));
        // Where a coarse pixel's block and its neighbours' lie inside the fine area.
        const fz_irect proving = {ceilDiv(fine.x0, k) + 1, ceilDiv(fine.y0, k) + 1,
                                  floorDiv(fine.x1, k) - 1, floorDiv(fine.y1, k) - 1};
        const long long provingArea = areaOf(proving);
        const int darkness = std::min(255, 32 * k + 64);
        // n proofs prove ceil(n / 9) fine ink pixels.
        const auto proven = [fineArea](long long proofs) {
            return double((proofs + 8) / 9) * 1e6 / double(fineArea);
        };
        int needed = 1;
        while (needed <= kMaxTracked && proven(needed) < m_settings.threshold)
            needed += 9;
        if (provingArea > 0 && needed <= kMaxTracked) {
            // The first object that lands inside without settling the page ends this drawing:
            // on pages of body text a coarse pixel is seldom dark enough, and drawing on would
            // cost as much as the full drawing that follows (three times the work on manuals).
            ProofState state;
            if (!drawProving(ctx, page, scale / float(k), coarse, proving,
                             (unsigned char)(255 - darkness), needed, m_pixels.data(), &state,
                             &inkOnly, 1))
                return -1;
            if (state.skipping && !state.lost) {
                // Every proof still standing once the page is drawn: a lower bound of the ink.
                return proven(state.tracked);
            }
        } else {
            if (!drawGrey(ctx, page, scale / float(k), coarse, m_pixels.data()))
                return -1;
            if (provingArea > 0) {
                const int width = coarse.x1 - coarse.x0;
                const unsigned char limits[2] = {
                    (unsigned char)(255 - KPdfBlankDetector::kInkDarkness),
                    (unsigned char)(255 - darkness)};
                long long counts[2] = {0, 0}; // ink, proofs
                for (int y = proving.y0; y < proving.y1; ++y) {
                    const unsigned char* row = m_pixels.data() +
                                               std::size_t(y - coarse.y0) * std::size_t(width) +
                                               std::size_t(proving.x0 - coarse.x0);
                    countAtMost(row, std::size_t(proving.x1 - proving.x0), limits, counts);
                }
                const long long ink = counts[0];
                const long long proofs = counts[1];
                if (proofs > 0 && proven(proofs) >= m_settings.threshold)
                    return std::max(double(ink) * 1e6 / double(provingArea), proven(proofs));
            }
        }
    }

    ++m_finePasses;
    const auto inkLimit = (unsigned char)(255 - KPdfBlankDetector::kInkDarkness);
    // At full resolution an ink pixel is its own proof: once there are enough of them, the rest
    // of the page only needs drawing near them, as above. A page drawn in full gets its exact
    // score.
    const auto share = [fineArea](long long pixels) {
        return double(pixels) * 1e6 / double(fineArea);
    };
    int neededInk = 1;
    while (neededInk <= kMaxTracked && share(neededInk) < m_settings.threshold)
        ++neededInk;
    bool drawn = false;
    if (m_settings.coarsePass && neededInk <= kMaxTracked) {
        ProofState state;
        if (!drawProving(ctx, page, scale, fine, fine, inkLimit, neededInk, m_pixels.data(), &state,
                         &inkOnly))
            return -1;
        if (state.skipping && !state.lost)
            return share(state.tracked);
        // Nothing was left out unless proofs were lost after skipping began.
        drawn = !state.skipping;
    }
    if (!drawn && !drawGrey(ctx, page, scale, fine, m_pixels.data()))
        return -1;
    const unsigned char limits[2] = {inkLimit, inkLimit};
    long long counts[2] = {0, 0};
    countAtMost(m_pixels.data(), std::size_t(fineArea), limits, counts);
    return share(counts[0]);
}
