// SPDX-License-Identifier: AGPL-3.0-or-later
// libFuzzer target: bytes as the insert dialog's destination text, with the page count and the
// filter taken from the first bytes, through parsePageNumbers; then the same bytes as a stored
// custom size and as a file name. A crash, a hang, a sanitizer finding or a broken promise of
// the parser (an index outside the document, an index twice, more indices than pages) is a
// fault. See tests/fuzz/README.md.

#include "operations/insert/kinsertpagesrules.h"

#include <QSet>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void fault(const char* what)
{
    std::fprintf(stderr, "fuzz_insertpages: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    // Up to 65,535 pages, and now and then none or a negative count.
    int maximum = int(data[0]) << 8 | int(data[1]);
    if (data[2] & 0x80)
        maximum = -maximum;
    const int filter = data[2] & 0x03;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 3), int(size - 3));

    const QVector<int> pages = parsePageNumbers(text, filter, maximum);
    if (maximum < 1 && !pages.isEmpty())
        fault("indices for a document without pages");
    if (pages.size() > std::max(maximum, 0))
        fault("more indices than pages");
    QSet<int> seen;
    for (int index : pages) {
        if (index < 0 || index >= maximum)
            fault("index outside the document");
        if (seen.contains(index))
            fault("index twice");
        seen.insert(index);
        if ((filter == KPageNumbersOdd && index % 2 != 0) ||
            (filter == KPageNumbersEven && index % 2 != 1))
            fault("index the filter rejects");
    }

    const QSize stored = parseStoredCustomSize(text, QSize(210, 297));
    const QSize clamped = clampPageSizeMm(stored);
    if (clamped.width() < kMinPageSideMm || clamped.width() > kMaxPageSideMm ||
        clamped.height() < kMinPageSideMm || clamped.height() > kMaxPageSideMm)
        fault("clamped side out of range");
    const QString group = fileTypeIndex(text);
    if (!group.isEmpty() && (group.toInt() < 1 || group.toInt() > 8))
        fault("file group out of range");
    return 0;
}
