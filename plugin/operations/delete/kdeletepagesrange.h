// SPDX-License-Identifier: MIT
#pragma once

// The range text of the delete dialog ("1,3,5-9"): its check while the user types and its
// parse into one-based page numbers. Pure functions, any thread. Every text answers in time
// linear in its length plus the page count: the text is capped, the patterns cannot backtrack
// and each page is taken at most once however often the ranges name it.

#include <QString>
#include <QVector>

class KDeletePagesRange final
{
public:
    // Longer texts are refused outright (QLineEdit's own default limit).
    static constexpr int MaxLength = 32767;
    // A number of more digits is read from its first seven.
    static constexpr int MaxDigits = 7;

    enum class Verdict {
        Valid,
        Empty,        // nothing typed yet: no error shown, confirming is refused
        TooLong,      // over MaxLength
        Malformed,    // not numbers joined by single ',', '，' (U+FF0C) or '-'
        ChainedRange, // "1-3-5"
        OutOfRange,   // a page past the document's end
    };

    // The whole check: empty, length, patterns, then the parse. `pages` gets the parse's
    // result when it ran (may be null).
    static Verdict validate(const QString& text, int pageCount, QVector<int>* pages = nullptr);

    // Numbers without leading zero, joined by single separators, ending with a number.
    static bool matchesPattern(const QString& text);
    // Some range goes on past its end ("2-4-6").
    static bool hasChainedRange(const QString& text);

    // The distinct page numbers the text names, in the order it names them, a range walked
    // upwards from its smaller end. False when a number is past `pageCount` or a part is not a
    // number or a range of two; `pages` is then incomplete.
    static bool parse(const QString& text, int pageCount, QVector<int>* pages);

    KDeletePagesRange() = delete;
};
