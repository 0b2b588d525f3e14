#include "kpdfinkscan.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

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
// covering `area` of the page scaled by `scale`. False on a MuPDF error.
bool drawGrey(fz_context* ctx, fz_page* page, float scale, fz_irect area, unsigned char* samples)
{
    fz_pixmap* pix = nullptr;
    fz_device* dev = nullptr;
    bool ok = false;
    fz_var(pix);
    fz_var(dev);
    fz_var(ok);
    fz_try(ctx)
    {
        pix = fz_new_pixmap_with_bbox_and_data(ctx, fz_device_gray(ctx), area, nullptr, 0, samples);
        fz_clear_pixmap_with_value(ctx, pix, 255);
        dev = fz_new_draw_device(ctx, fz_scale(scale, scale), pix);
        fz_run_page(ctx, page, dev, fz_identity, nullptr);
        fz_close_device(ctx, dev);
        ok = true;
    }
    fz_always(ctx)
    {
        fz_drop_device(ctx, dev);
        fz_drop_pixmap(ctx, pix);
    }
    fz_catch(ctx)
    {
        ok = false;
    }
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
    if (k > 1) {
        // Coarse pixel i covers fine pixels k*i .. k*i+k-1 on both axes.
        const fz_irect coarse = {floorDiv(fine.x0, k), floorDiv(fine.y0, k), ceilDiv(fine.x1, k),
                                 ceilDiv(fine.y1, k)};
        if (m_pixels.size() < std::size_t(areaOf(coarse)))
            m_pixels.resize(std::size_t(areaOf(coarse)));
        // Where a coarse pixel's block and its neighbours' lie inside the fine area.
        const fz_irect proving = {ceilDiv(fine.x0, k) + 1, ceilDiv(fine.y0, k) + 1,
                                  floorDiv(fine.x1, k) - 1, floorDiv(fine.y1, k) - 1};
        if (!drawGrey(ctx, page, scale / float(k), coarse, m_pixels.data()))
            return -1;
        const long long provingArea = areaOf(proving);
        if (provingArea > 0) {
            const int width = coarse.x1 - coarse.x0;
            const int darkness = std::min(255, 32 * k + 64);
            const unsigned char limits[2] = {(unsigned char)(255 - KPdfBlankDetector::kInkDarkness),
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
            const double proven = double((proofs + 8) / 9) * 1e6 / double(fineArea);
            if (proofs > 0 && proven >= m_settings.threshold)
                return std::max(double(ink) * 1e6 / double(provingArea), proven);
        }
    }

    ++m_finePasses;
    if (!drawGrey(ctx, page, scale, fine, m_pixels.data()))
        return -1;
    const auto inkLimit = (unsigned char)(255 - KPdfBlankDetector::kInkDarkness);
    const unsigned char limits[2] = {inkLimit, inkLimit};
    long long counts[2] = {0, 0};
    countAtMost(m_pixels.data(), std::size_t(fineArea), limits, counts);
    return double(counts[0]) * 1e6 / double(fineArea);
}
