// SPDX-License-Identifier: AGPL-3.0-or-later
// libFuzzer target: bytes as the delete dialog's range text (UTF-8) against a document whose
// page count the first two bytes give. The check and the parse must not crash, must agree with
// each other and, on short texts, with a plain reading of the same rules; every input must
// answer well within a keystroke (run with -timeout / -report_slow_units). See README.md.

#include "kdeletepagesrange.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// FOLIO_FUZZ_SLOW_MS=n makes an input that takes longer than n ms a fault (for runs on a quiet
// machine; libFuzzer's own limits count whole seconds).
const long g_slowMs = [] {
    const char* value = std::getenv("FOLIO_FUZZ_SLOW_MS");
    return value ? std::strtol(value, nullptr, 10) : 0L;
}();

void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool isNumber(const QString& piece)
{
    if (piece.isEmpty() || piece[0] < QLatin1Char('1') || piece[0] > QLatin1Char('9'))
        return false;
    for (QChar c : piece)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// The rules read plainly, for short texts: quadratic, and no regular expressions.
KDeletePagesRange::Verdict plainVerdict(const QString& text, int pageCount, QVector<int>* pages)
{
    using Verdict = KDeletePagesRange::Verdict;
    pages->clear();
    if (text.isEmpty())
        return Verdict::Empty;
    QString unified = text;
    unified.replace(QChar(0xFF0C), QLatin1Char(','));
    const QStringList parts = unified.split(QLatin1Char(','));
    bool chained = false;
    for (const QString& part : parts) {
        const QStringList pieces = part.split(QLatin1Char('-'));
        for (const QString& piece : pieces)
            if (!isNumber(piece))
                return Verdict::Malformed;
        chained = chained || pieces.size() > 2;
    }
    if (chained)
        return Verdict::ChainedRange;
    for (const QString& part : parts) {
        const QStringList pieces = part.split(QLatin1Char('-'));
        int low = pieces[0].left(7).toInt();
        int high = pieces.size() == 2 ? pieces[1].left(7).toInt() : low;
        if (low > high)
            std::swap(low, high);
        for (int page = low; page <= high; ++page) {
            if (pages->contains(page))
                continue;
            if (page > pageCount)
                return Verdict::OutOfRange;
            pages->append(page);
        }
    }
    return Verdict::Valid;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const int pageCount = (data[0] | (data[1] << 8)) % 30001; // 0 .. 30000
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 2), int(size - 2));

    const auto started = std::chrono::steady_clock::now();
    QVector<int> pages;
    const KDeletePagesRange::Verdict verdict = KDeletePagesRange::validate(text, pageCount, &pages);
    QVector<int> parsed;
    const bool parsedOk = KDeletePagesRange::parse(text, pageCount, &parsed);
    const auto elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - started)
                               .count();
    if (g_slowMs > 0 && elapsedMs > g_slowMs) {
        std::fprintf(stderr, "slow input: %lld ms for %d characters\n", (long long)elapsedMs,
                     int(text.size()));
        std::abort();
    }

    if (verdict == KDeletePagesRange::Verdict::Valid) {
        check(parsedOk && parsed == pages);
        check(KDeletePagesRange::matchesPattern(text));
        QSet<int> seen;
        for (int page : pages) {
            check(page >= 1 && page <= pageCount);
            check(!seen.contains(page));
            seen.insert(page);
        }
    }
    if (verdict == KDeletePagesRange::Verdict::OutOfRange)
        check(!parsedOk);

    // Beside the plain reading, on texts short enough for it (the range ends are small).
    if (text.size() <= 48 && pageCount <= 200) {
        QVector<int> plainPages;
        const KDeletePagesRange::Verdict plain = plainVerdict(text, pageCount, &plainPages);
        check(plain == verdict);
        if (plain == KDeletePagesRange::Verdict::Valid)
            check(plainPages == pages);
    }
    return 0;
}
