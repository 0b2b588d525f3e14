// SPDX-License-Identifier: MIT
#pragma once

// The rules of the insert-pages dialog that need no widget: the destination text as page
// indices, the page-size presets, the limits of a page side, the unit conversions, the stored
// custom size and the file groups of the file mode. Pure functions; any thread.

#include <QSize>
#include <QString>
#include <QVector>

#include <array>

// Whole millimetres; 5080 mm is 14400 points, the largest side PDF readers accept.
constexpr int kMinPageSideMm = 1;
constexpr int kMaxPageSideMm = 5080;
// Insertion points of one insertion.
constexpr int kMaxInsertionPoints = 50;
// Pages at each insertion point.
constexpr int kMinInsertCount = 1;
constexpr int kMaxInsertCount = 1000;

// Page-number filters of parsePageNumbers.
enum KPageNumberFilter : int {
    KPageNumbersAll = 0,
    KPageNumbersOdd = 1,
    KPageNumbersEven = 2,
};

// One-based page numbers and ranges ("1,8,1-10", "12-10", "5-") as zero-based indices, in the
// order the text gives them, each index once. Every number must lie in 1..maximum (a maximum of
// 0 or less accepts none); one number past it, a malformed part or two separators in a row make
// the whole result empty. Em dashes and fullwidth commas count as "-" and ",". A number of 8 or
// more digits counts by its first 7. Runs in time linear in the text and the pages it names.
QVector<int> parsePageNumbers(const QString& text, int filter, int maximum);

// The combo box entries 1 to 12: A1-A6 and B1-B6, portrait, in millimetres.
struct KInsertPagePreset
{
    const char* text;
    int width;
    int height;
};
constexpr int kFirstPresetIndex = 1;
constexpr int kLastPresetIndex = 12;
constexpr int kDefaultSizeIndex = 0;
constexpr int kCustomSizeIndex = 13;
const std::array<KInsertPagePreset, 12>& insertPagePresets();
// The preset of combo index 1..12; an invalid size for any other index.
QSize presetSize(int index);
// The first preset whose size is (width, height) in either direction; -1 when none is.
int presetIndexForSize(int width, int height);

// A side in whole millimetres brought into 1..5080.
int clampPageSideMm(int millimetres);
QSize clampPageSizeMm(const QSize& size);

// Single precision, in this order: millimetres * 72 / 25.4 (210 mm gives 595.27557 points) and
// points * 25.4 / 72.
float millimetresToPoints(float millimetres);
float pointsToMillimetres(float points);

// The remembered custom size "W;H" (empty parts skipped). A value without both parts, or with
// a part that is not a number, leaves `current`.
QSize parseStoredCustomSize(const QString& value, const QSize& current);
QString formatStoredCustomSize(const QString& width, const QString& height);

// The file group (1 to 8, as text) of a path by its suffix, for the file mode's record; empty
// when no group lists it. A substring test, as the groups are written: "htm" is group 8 and no
// suffix at all is group 1.
QString fileTypeIndex(const QString& path);
