// SPDX-License-Identifier: MIT
#include "kdeletepagesrange.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace {

const QChar kFullWidthComma(0xFF0C);

// The accepted language is that of "^(([1-9]+[0-9]*)+[,，-]?)*((([1-9]+[0-9]*)+)$)" and, for
// chains, "(([1-9]+[0-9]*)+-([1-9]+[0-9]*)+-)+" searched in a text the first accepts. Those
// nest quantifiers and backtrack exponentially on a long run of digits; these describe the
// same texts with possessive quantifiers, and the chain search starts only at a number's
// first digit, so both are linear.
const QRegularExpression& wholePattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("\\A[1-9][0-9]*+(?:[,\\x{FF0C}-][1-9][0-9]*+)*+\\z"));
    return pattern;
}

const QRegularExpression& chainPattern()
{
    static const QRegularExpression pattern(QStringLiteral("(?<![0-9])[0-9]++-[0-9]++-"));
    return pattern;
}

// The smallest page not taken yet at or above a number, with path halving: walking a range
// skips every page taken before in near constant time, so a text naming the same pages over
// and over still costs one step per page and per part.
class KUntakenPages
{
public:
    explicit KUntakenPages(int lastPage) : m_next(std::size_t(lastPage) + 2)
    {
        for (std::size_t i = 0; i < m_next.size(); ++i)
            m_next[i] = int(i);
    }
    int firstFrom(int page)
    {
        while (m_next[std::size_t(page)] != page) {
            int& link = m_next[std::size_t(page)];
            link = m_next[std::size_t(link)];
            page = link;
        }
        return page;
    }
    void take(int page) { m_next[std::size_t(page)] = page + 1; }

private:
    std::vector<int> m_next; // 0 .. lastPage + 1; lastPage + 1 is never taken
};

// A page number of the text: its first MaxDigits digits; 0 when it is none.
int pageNumber(const QStringRef& piece)
{
    if (piece.isEmpty())
        return 0;
    bool ok = false;
    const int number = piece.left(KDeletePagesRange::MaxDigits).toInt(&ok);
    return ok && number > 0 ? number : 0;
}

} // namespace

KDeletePagesRange::Verdict KDeletePagesRange::validate(const QString& text, int pageCount,
                                                       QVector<int>* pages)
{
    if (text.isEmpty())
        return Verdict::Empty;
    if (text.size() > MaxLength)
        return Verdict::TooLong;
    if (!matchesPattern(text))
        return Verdict::Malformed;
    if (hasChainedRange(text))
        return Verdict::ChainedRange;
    QVector<int> parsed;
    const bool ok = parse(text, pageCount, &parsed);
    if (pages)
        *pages = parsed;
    return ok ? Verdict::Valid : Verdict::OutOfRange;
}

bool KDeletePagesRange::matchesPattern(const QString& text)
{
    return text.size() <= MaxLength && wholePattern().match(text).hasMatch();
}

bool KDeletePagesRange::hasChainedRange(const QString& text)
{
    return chainPattern().match(text).hasMatch();
}

bool KDeletePagesRange::parse(const QString& text, int pageCount, QVector<int>* pages)
{
    QVector<int> result;
    if (pages)
        pages->clear();
    if (pageCount < 1 || text.isEmpty() || text.size() > MaxLength)
        return false;

    // No number of the text goes past MaxDigits digits, so neither do the pages taken.
    KUntakenPages untaken(std::min(pageCount, 9999999));
    int partStart = 0;
    bool ok = true;
    while (ok && partStart <= text.size()) {
        int partEnd = partStart;
        while (partEnd < text.size() && text[partEnd] != QLatin1Char(',') &&
               text[partEnd] != kFullWidthComma)
            ++partEnd;
        const QStringRef part = text.midRef(partStart, partEnd - partStart);
        partStart = partEnd + 1;

        const QVector<QStringRef> pieces = part.split(QLatin1Char('-'));
        if (pieces.size() == 1) {
            const int page = pageNumber(pieces[0]);
            if (page < 1 || page > pageCount) {
                ok = false;
            } else if (untaken.firstFrom(page) == page) {
                result.append(page);
                untaken.take(page);
            }
        } else if (pieces.size() == 2) {
            int low = pageNumber(pieces[0]);
            int high = pageNumber(pieces[1]);
            if (low > high)
                std::swap(low, high);
            if (low < 1 || high > pageCount) {
                ok = false;
            } else {
                for (int page = untaken.firstFrom(low); page <= high;
                     page = untaken.firstFrom(page + 1)) {
                    result.append(page);
                    untaken.take(page);
                }
            }
        } else {
            ok = false;
        }
    }
    if (pages)
        *pages = result;
    return ok;
}
