// SPDX-License-Identifier: MIT
#include "kinsertpagesrules.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace {

// An unknown filter value accepts no number, so parsePageNumbers returns an empty result for it.
// Callers pass numbers of 1 or more, so the remainder is 0 or 1.
bool filterAccepts(int filter, int number)
{
    switch (filter) {
    case KPageNumbersAll:
        return true;
    case KPageNumbersOdd:
        return number % 2 == 1;
    case KPageNumbersEven:
        return number % 2 == 0;
    default:
        return false;
    }
}

// A number as the dialog reads it: at most its first 7 digits.
int readNumber(const QString& digits)
{
    // Seven digits give at most 9999999, which fits an int, so the conversion cannot overflow.
    return digits.left(7).toInt();
}

} // namespace

// Works in two passes: the whole text is checked for form first, then the parts are expanded. A
// malformed last part therefore rejects the text before any page is collected.
QVector<int> parsePageNumbers(const QString& input, int filter, int maximum)
{
    QVector<int> result;
    if (input.isEmpty())
        return result;
    QString text = input;
    // Replaced before the separator test, so that an em dash next to a comma also counts as two
    // separators in a row.
    text.replace(QChar(0x2014), QLatin1Char('-'));
    text.replace(QChar(0xFF0C), QLatin1Char(','));

    static const QRegularExpression doubled(QStringLiteral("[-,]{2}"));
    // Anchored at the very ends: "$" alone would also match before a final line feed.
    static const QRegularExpression part(QRegularExpression::anchoredPattern(
        QStringLiteral("([1-9]+[0-9]*-[1-9]+[0-9]*)|([1-9]+[0-9]*-)|([1-9]+[0-9]*)")));
    // Rejects "1--3" and "1,-3". A single comma at either end passes, since it only yields an
    // empty part, which is skipped below.
    if (text.contains(doubled))
        return result;
    const QStringList parts = text.split(QLatin1Char(','));
    for (const QString& p : parts)
        if (!p.isEmpty() && !part.match(p).hasMatch())
            return result;
    // Must come before the vector below, whose size would be huge if a negative maximum were
    // converted to size_t.
    if (maximum < 1)
        return result; // no page to name

    // Which indices the result holds already: one look-up per number, not one per entry.
    std::vector<bool> taken(std::size_t(maximum), false);
    for (QString p : parts) {
        if (p.isEmpty())
            continue;
        // "5-" loses its dash and names page 5 alone; it is not a range open to the last page.
        if (p.endsWith(QLatin1Char('-')))
            p.chop(1);
        const int dash = p.indexOf(QLatin1Char('-'));
        const int a = readNumber(dash < 0 ? p : p.left(dash));
        const int b = dash < 0 ? a : readNumber(p.mid(dash + 1));
        // One number out of bounds discards the pages collected so far as well. The check also
        // keeps n - 1 inside the taken vector.
        if (std::min(a, b) < 1 || std::max(a, b) > maximum)
            return QVector<int>();
        // A falling range keeps its order: "12-10" gives the indices 11, 10, 9.
        const int step = a <= b ? 1 : -1;
        // The end test sits at the bottom so that b itself is included and a single number, where
        // a equals b, runs once.
        for (int n = a;; n += step) {
            // With "1,8,1-10" and no filter, 0 and 7 come first and the range then adds 1 to 6, 8
            // and 9.
            if (filterAccepts(filter, n) && !taken[std::size_t(n - 1)]) {
                taken[std::size_t(n - 1)] = true;
                result << n - 1;
            }
            if (n == b)
                break;
        }
    }
    return result;
}

const std::array<KInsertPagePreset, 12>& insertPagePresets()
{
    static const std::array<KInsertPagePreset, 12> presets{{
        {"A1 (594x841mm)", 594, 841},
        {"A2 (420x594mm)", 420, 594},
        {"A3 (297x420mm)", 297, 420},
        {"A4 (210x297mm)", 210, 297},
        {"A5 (148x210mm)", 148, 210},
        {"A6 (105x148mm)", 105, 148},
        {"B1 (707x1000mm)", 707, 1000},
        {"B2 (500x707mm)", 500, 707},
        {"B3 (353x500mm)", 353, 500},
        {"B4 (250x353mm)", 250, 353},
        {"B5 (176x250mm)", 176, 250},
        {"B6 (125x176mm)", 125, 176},
    }};
    return presets;
}

QSize presetSize(int index)
{
    if (index < kFirstPresetIndex || index > kLastPresetIndex)
        return QSize();
    const KInsertPagePreset& p = insertPagePresets()[std::size_t(index - kFirstPresetIndex)];
    return QSize(p.width, p.height);
}

int presetIndexForSize(int width, int height)
{
    // Presets are stored in portrait, so both directions are compared: 297 by 210 finds index 4,
    // just as 210 by 297 does.
    for (int i = kFirstPresetIndex; i <= kLastPresetIndex; ++i) {
        const QSize s = presetSize(i);
        if ((s.width() == width && s.height() == height) ||
            (s.width() == height && s.height() == width))
            return i;
    }
    return -1;
}

int clampPageSideMm(int millimetres)
{
    return std::clamp(millimetres, kMinPageSideMm, kMaxPageSideMm);
}

QSize clampPageSizeMm(const QSize& size)
{
    return QSize(clampPageSideMm(size.width()), clampPageSideMm(size.height()));
}

float millimetresToPoints(float millimetres)
{
    return millimetres * 72.0f / 25.4f;
}

float pointsToMillimetres(float points)
{
    return points * 25.4f / 72.0f;
}

QSize parseStoredCustomSize(const QString& value, const QSize& current)
{
    // Parts after the second are ignored, and the numbers are returned as they stand, without
    // bringing them into the page limits.
    const QStringList parts = value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (parts.size() < 2)
        return current;
    bool okWidth = false;
    bool okHeight = false;
    const int width = parts.at(0).toInt(&okWidth);
    const int height = parts.at(1).toInt(&okHeight);
    if (!okWidth || !okHeight)
        return current;
    return QSize(width, height);
}

QString formatStoredCustomSize(const QString& width, const QString& height)
{
    return QStringLiteral("%1;%2").arg(width, height);
}

QString fileTypeIndex(const QString& path)
{
    static const QStringList groups = {
        QStringLiteral("*.pdf"),
        QStringLiteral("*.txt,*.text"),
        QStringLiteral("*.jpg,*.jpeg,*.jpe"),
        QStringLiteral("*.png"),
        QStringLiteral("*.gif"),
        QStringLiteral("*.bmp"),
        QStringLiteral("*.tif,*.tiff"),
        QStringLiteral("*.html,*.htm,*.shtml"),
    };
    // Only the last suffix counts, in lower case. "photo.jpeg" becomes "*.jpeg", found in the
    // third group, so the result is "3".
    const QString pattern = QStringLiteral("*.") + QFileInfo(path).suffix().toLower();
    for (int i = 0; i < groups.size(); ++i)
        if (groups.at(i).contains(pattern, Qt::CaseInsensitive))
            return QString::number(i + 1);
    return QString();
}
