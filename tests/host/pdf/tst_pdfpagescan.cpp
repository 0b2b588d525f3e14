// SPDX-License-Identifier: AGPL-3.0-or-later
// Opening reads every page's box in one pass over the page tree, from the file's bytes where the
// page is plainly written: it must read what MuPDF reads, whatever the page says or inherits.

#include "foliotest.h"

#include "kfzdocument.h"
#include "kfzpagearrange.h"
#include "kfzpagetree.h"
#include "kfzwarningcapture.h"
#include "kfzwriter.h"
#include "kpdffixtures.h"
#include "pdftestsupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {

// A PDF of the objects 2.. given (1 is the catalog, its /Pages 2 0 R), with a correct table.
QByteArray pdfOf(const QList<QByteArray>& objects)
{
    // Each offset is noted just before its object is written, so the table points at the first
    // digit of "N 0 obj". Object numbers are list positions plus one once the catalog is in front.
    QByteArray out = "%PDF-1.7\n";
    QList<int> offsets;
    QList<QByteArray> all = objects;
    all.prepend("<< /Type /Catalog /Pages 2 0 R >>");
    for (int i = 0; i < all.size(); ++i) {
        offsets << out.size();
        out += QByteArray::number(i + 1) + " 0 obj\n" + all.at(i) + "\nendobj\n";
    }
    const int xref = out.size();
    // The table has one entry more than there are objects, because entry 0 heads the free list.
    // /Size in the trailer is the same number.
    out += "xref\n0 " + QByteArray::number(all.size() + 1) + "\n0000000000 65535 f \n";
    // Cross-reference entries have a fixed width of 20 bytes: ten digits of offset, then ten more
    // for the generation, the letter n and the separators. The zero padding is therefore required.
    for (int o : offsets)
        out += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(all.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

// The same file with objects 3.. stored in one object stream (uncompressed) and an xref stream;
// the catalog and the root stay outside it, so that reading them loads none of the pages.
QByteArray packedPdfOf(const QList<QByteArray>& objects)
{
    QByteArray out = "%PDF-1.7\n";
    const int stored = objects.size() - 1; // objects 3..
    // The catalog and the given objects take the numbers 1 to size + 1. For a root and one page
    // that is 1 to 3, so the object stream becomes 4 and the xref stream 5, with one object
    // stored.
    const int stream = objects.size() + 2;
    const int xref = stream + 1;
    QList<qint64> offsets; // of objects 1, 2 and the stream
    // Calls must come in the order 1, 2, stream, since the table below picks the offsets by
    // position.
    const auto plain = [&out, &offsets](int num, const QByteArray& body) {
        offsets << out.size();
        out += QByteArray::number(num) + " 0 obj\n" + body + "\nendobj\n";
    };
    plain(1, "<< /Type /Catalog /Pages 2 0 R >>");
    plain(2, objects.first());
    QByteArray header;
    QByteArray data;
    for (int i = 0; i < stored; ++i) {
        // The header holds pairs of object number and offset, and offsets count from the start of
        // the data, not of the header. The first pair is always "3 0"; the next offset is the
        // length of object 3 plus its newline.
        header += QByteArray::number(i + 3) + ' ' + QByteArray::number(data.size()) + ' ';
        data += objects.at(i + 1) + '\n';
    }
    header += '\n';
    const QByteArray content = header + data;
    // /First is the header's length, which is where the data begins and what the stored offsets
    // are relative to. Header and data are thus built in full before this dictionary is written.
    plain(stream, "<< /Type /ObjStm /N " + QByteArray::number(stored) + " /First " +
                      QByteArray::number(header.size()) + " /Length " +
                      QByteArray::number(content.size()) + " >>\nstream\n" + content +
                      "\nendstream");
    const qint64 xrefAt = out.size();
    QByteArray table;
    // One row is seven bytes, matching /W [1 4 2] below: the type, a four-byte field and a
    // two-byte field, both with the high byte first.
    const auto entry = [&table](int type, qint64 field, int second) {
        table += char(type);
        for (int shift = 24; shift >= 0; shift -= 8)
            table += char((field >> shift) & 0xff);
        table += char((second >> 8) & 0xff);
        table += char(second & 0xff);
    };
    // Rows carry no object number; their order gives it. They must run 0, 1, 2, the stored
    // objects, the object stream, the xref stream, without a gap.
    entry(0, 0, 0xffff);
    entry(1, offsets.at(0), 0);
    entry(1, offsets.at(1), 0);
    // Type 2 rows give the number of the containing stream and the index within it, instead of a
    // file offset and a generation.
    for (int i = 0; i < stored; ++i)
        entry(2, stream, i);
    entry(1, offsets.at(2), 0);
    // The xref stream lists itself, so its offset is taken before the table is finished. That is
    // also why it is written by hand below and not through plain().
    entry(1, xrefAt, 0);
    out += QByteArray::number(xref) + " 0 obj\n<< /Type /XRef /Size " +
           QByteArray::number(xref + 1) + " /W [1 4 2] /Root 1 0 R /Length " +
           QByteArray::number(table.size()) + " >>\nstream\n" + table +
           "\nendstream\nendobj\nstartxref\n" + QByteArray::number(xrefAt) + "\n%%EOF\n";
    return out;
}

// One page (3) under the root (2): the root's extra entries and the page's.
QList<QByteArray> onePage(const QByteArray& root, const QByteArray& page)
{
    // Entries put on the root are there for the page to inherit; entries on the page override
    // them.
    return {"<< /Type /Pages /Kids [3 0 R] /Count 1 " + root + " >>",
            "<< /Type /Page /Parent 2 0 R " + page + " >>"};
}

// The result of one allPageBounds() call with its outputs side by side, so that two readings can
// be compared field by field.
struct Read
{
    QVector<QRectF> bounds;
    std::vector<int> objects;
    std::vector<QSizeF> sizes;
    // Left empty when the tree is not plain enough for the scan; the tests use that as the sign of
    // which way the pages were read.
    std::vector<int> generations;
    int unreadable = -1;
};

Read readAll(KFzDocument& doc)
{
    Read r;
    r.bounds = doc.allPageBounds(&r.unreadable, &r.objects, &r.sizes, &r.generations);
    return r;
}

} // namespace

// Most tests here read one tree in two ways and compare the results, so a difference between the
// byte scan and MuPDF fails even where no expected value is written down.
class TestPdfPageScan : public QObject
{
    Q_OBJECT

private slots:
    void readsWhatMuPdfReads_data();
    void readsWhatMuPdfReads();
    void pageListTakesTheScan();
    void checkAfterSavingLeavesPagesUnloaded_data();
    void checkAfterSavingLeavesPagesUnloaded();
    void nodesReadFromTheBytesAreWhatMuPdfParses_data();
    void nodesReadFromTheBytesAreWhatMuPdfParses();
};

void TestPdfPageScan::readsWhatMuPdfReads_data()
{
    QTest::addColumn<QList<QByteArray>>("objects");
    QTest::addColumn<QSizeF>("first"); // page 1's size, rotation applied
    // Whether the scan accepts the tree, seen from a filled list of generations. Sizes must be
    // right either way.
    QTest::addColumn<bool>("sound");

    // Covers the trees of a single page directly under the root, all of which the scan must
    // accept.
    const auto page = [](const char* name, const QByteArray& root, const QByteArray& entries,
                         QSizeF size) {
        QTest::addRow("%s", name) << onePage(root, entries) << size << true;
    };
    page("own box", "", "/MediaBox [0 0 595 842]", QSizeF(595, 842));
    // The expected values are float literals because the box is read in single precision; the
    // double 595.276 is a slightly different number.
    page("reals", "", "/MediaBox [0 0 595.276 841.89]", QSizeF(595.276f, 841.89f));
    // The width is 300.5 + 0.5 = 301 and the height 400 + 10.25 = 410.25. A number may start with
    // its point, even after a minus sign.
    page("negative and point-first reals", "", "/MediaBox [-.5 -10.25 300.5 400]",
         QSizeF(301, 410.25));
    page("corners swapped", "", "/MediaBox [595 842 0 0]", QSizeF(595, 842));
    page("box from the root", "/MediaBox [0 0 300 400]", "", QSizeF(300, 400));
    page("own box over the root's", "/MediaBox [0 0 300 400]", "/MediaBox [0 0 10 20]",
         QSizeF(10, 20));
    // The crop box decides the size: 310 - 10 = 300 and 420 - 20 = 400.
    page("crop box", "", "/MediaBox [0 0 600 800] /CropBox [10 20 310 420]", QSizeF(300, 400));
    page("crop box from the root", "/CropBox [0 0 100 200]", "/MediaBox [0 0 600 800]",
         QSizeF(100, 200));
    // A crop box that does not meet the media box leaves nothing to show, so the media box counts.
    page("crop box outside", "", "/MediaBox [0 0 100 100] /CropBox [200 200 300 300]",
         QSizeF(100, 100));
    page("rotate 90", "", "/MediaBox [0 0 300 400] /Rotate 90", QSizeF(400, 300));
    page("rotate -90", "", "/MediaBox [0 0 300 400] /Rotate -90", QSizeF(400, 300));
    page("rotate 45 snaps to 90", "", "/MediaBox [0 0 300 400] /Rotate 45", QSizeF(400, 300));
    // 400 is 40 past a full turn and snaps down to 0, so the sides stay; 45 above snaps up to 90
    // and swaps them. 630 is 360 + 270 and swaps them too.
    page("rotate 400", "", "/MediaBox [0 0 300 400] /Rotate 400", QSizeF(300, 400));
    page("rotate 630", "", "/MediaBox [0 0 300 400] /Rotate 630", QSizeF(400, 300));
    page("rotate from the root", "/Rotate 270", "/MediaBox [0 0 300 400]", QSizeF(400, 300));
    page("own rotate over the root's", "/Rotate 90", "/MediaBox [0 0 300 400] /Rotate 0",
         QSizeF(300, 400));
    page("real rotate", "", "/MediaBox [0 0 300 400] /Rotate 90.0", QSizeF(400, 300));
    page("user unit, real", "", "/MediaBox [0 0 300 400] /UserUnit 2.0", QSizeF(600, 800));
    page("user unit, integer", "", "/MediaBox [0 0 300 400] /UserUnit 2", QSizeF(600, 800));
    // A side shorter than one point is raised to one.
    page("box under a point", "", "/MediaBox [0 0 0.5 0.5]", QSizeF(1, 1));
    // A box that cannot be used falls back to US Letter, 612 x 792. The same goes for a missing
    // box and one with fewer than four numbers, while a fifth number is ignored.
    page("empty box", "", "/MediaBox []", QSizeF(612, 792));
    page("no box", "", "", QSizeF(612, 792));
    page("three numbers", "", "/MediaBox [0 0 500]", QSizeF(612, 792));
    page("five numbers", "", "/MediaBox [0 0 300 400 9]", QSizeF(300, 400));
    // Near this value floats lie 128 apart, so the width is really 1234567936. The float literal
    // rounds the same way; a double would miss by 45.5.
    page("ten digits before the point", "", "/MediaBox [0 0 1234567890.5 400]",
         QSizeF(1234567890.5f, 400));
    // #42 is the letter B, so this is a plain /MediaBox to a PDF reader. Comparing raw key bytes
    // would miss it and take the root's 300 x 400.
    page("escaped key", "/MediaBox [0 0 300 400]", "/Media#42ox [0 0 100 200]", QSizeF(100, 200));
    // The last entry wins when a key is repeated.
    page("twice the same key", "", "/MediaBox [0 0 100 100] /MediaBox [0 0 200 300]",
         QSizeF(200, 300));
    page("a box by reference", "", "/MediaBox 4 0 R", QSizeF(612, 792)); // no object 4
    // The 1 x 1 box sits in a comment and must not be read. The escaped parenthesis, the inner
    // pair and the nested dictionaries must each be skipped to their true end, or the real box
    // after them is lost.
    page("strings, comments and nested values", "",
         "/Info (a \\) string >> with (nested) parens) % a comment /MediaBox [0 0 1 1]\n"
         "/Hex <414243> /Resources << /Font << /F1 9 0 R >> /A [1 2 (x) [3 /N] << >>] >> "
         "/MediaBox [0 0 300 400] /B true /C null",
         QSizeF(300, 400));
    page("no space between tokens", "", "/MediaBox[0 0 250 350]/Rotate 180", QSizeF(250, 350));

    QTest::addRow("indirect box")
        << QList<QByteArray>{"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox 4 0 R >>", "[0 0 200 300]"}
        << QSizeF(200, 300) << true;
    // #65 is the letter e, which makes the type /Page.
    QTest::addRow("escaped type")
        << QList<QByteArray>{"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Pag#65 /Parent 2 0 R /MediaBox [0 0 200 300] >>"}
        << QSizeF(200, 300) << true;
    // Each entry is inherited by itself from the nearest ancestor that has it: the box from node
    // 3, the rotation from the root. So 300 x 400 is turned to 400 x 300.
    QTest::addRow("inherited through a node")
        << QList<QByteArray>{"<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 100 100] "
                             "/Rotate 90 >>",
                             "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R] /Count 1 "
                             "/MediaBox [0 0 300 400] >>",
                             "<< /Type /Page /Parent 3 0 R >>"}
        << QSizeF(400, 300) << true;
    // The page inherits from the node its /Parent names, not from the one it hangs under.
    QTest::addRow("parent elsewhere")
        << QList<QByteArray>{"<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 100 100] >>",
                             "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R] /Count 1 "
                             "/MediaBox [0 0 300 400] >>",
                             "<< /Type /Page /Parent 2 0 R >>"}
        << QSizeF(100, 100) << true;
    // Node 3 hangs under the root but names its sibling 5 as parent. Page 4 finds a box on node 3
    // itself, so the sibling's 50 x 60 must not appear.
    QTest::addRow("node naming another parent")
        << QList<QByteArray>{"<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>",
                             "<< /Type /Pages /Parent 5 0 R /Kids [4 0 R] /Count 1 "
                             "/MediaBox [0 0 300 400] >>",
                             "<< /Type /Page /Parent 3 0 R >>",
                             "<< /Type /Pages /Parent 2 0 R /Kids [6 0 R] /Count 1 "
                             "/MediaBox [0 0 50 60] >>",
                             "<< /Type /Page /Parent 5 0 R >>"}
        << QSizeF(300, 400) << true;

    // Trees MuPDF's readers could read apart: the slower readers take them.
    QTest::addRow("count too high")
        << QList<QByteArray>{"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                             "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R] /Count 2 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>",
                             "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 30 40] >>"}
        << QSizeF(30, 40) << false;
    // Node 3 lists the root as its kid. Reading must end despite the cycle, and it still yields an
    // entry with the default size.
    QTest::addRow("loop")
        << QList<QByteArray>{"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Pages /Parent 2 0 R /Kids [2 0 R] /Count 1 >>"}
        << QSizeF(612, 792) << false;
    // A page written inside /Kids is no object of its own, so there is no object number to record
    // for it.
    QTest::addRow("page written in place")
        << QList<QByteArray>{"<< /Type /Pages /Kids [<< /Type /Page /MediaBox [0 0 50 60] >>] "
                             "/Count 1 >>"}
        << QSizeF(50, 60) << false;
    // The counts agree with the /Kids lists, but object 9 does not exist.
    QTest::addRow("missing kid in a nested tree")
        << QList<QByteArray>{"<< /Type /Pages /Kids [3 0 R] /Count 2 >>",
                             "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 9 0 R] /Count 2 >>",
                             "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 70 80] >>"}
        << QSizeF(70, 80) << false;
    QTest::addRow("kid without a type")
        << QList<QByteArray>{"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Parent 2 0 R /MediaBox [0 0 70 80] >>"}
        << QSizeF(70, 80) << false;
    // The count is right, yet two positions share one object.
    QTest::addRow("same page twice")
        << QList<QByteArray>{"<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 2 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 70 80] >>"}
        << QSizeF(70, 80) << false;
}

// The scan from the bytes (openMemory) against MuPDF reading the same file (open: no bytes, so
// every page goes through pdf_page_obj_transform), page by page and exactly.
void TestPdfPageScan::readsWhatMuPdfReads()
{
    QFETCH(QList<QByteArray>, objects);
    QFETCH(QSizeF, first);
    QFETCH(bool, sound);
    const QByteArray bytes = pdfOf(objects);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("scan.pdf"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
    // Closed before the path is opened again, so that every byte has reached the file.
    file.close();

    std::unique_ptr<KFzDocument> fromBytes = KFzDocument::openMemory(bytes);
    std::unique_ptr<KFzDocument> fromFile = KFzDocument::open(path);
    const Read raw = readAll(*fromBytes);
    const Read mupdf = readAll(*fromFile);
    // Two empty results would compare equal and prove nothing; this also makes the front() calls
    // below valid.
    QVERIFY(!raw.bounds.isEmpty());
    QCOMPARE(raw.bounds, mupdf.bounds);
    QCOMPARE(raw.objects, mupdf.objects);
    QCOMPARE(raw.sizes, mupdf.sizes);
    QCOMPARE(raw.unreadable, mupdf.unreadable);
    QCOMPARE(raw.generations, mupdf.generations);
    // Checks both directions: a plain tree must not drop to the slower readers, and a doubtful one
    // must not be accepted.
    QCOMPARE(!raw.generations.empty(), sound);
    // The same pages stored in an object stream: read from the stream's decoded data.
    if (sound && objects.size() > 1) {
        std::unique_ptr<KFzDocument> fromStream = KFzDocument::openMemory(packedPdfOf(objects));
        const Read stored = readAll(*fromStream);
        QCOMPARE(stored.bounds, mupdf.bounds);
        QCOMPARE(stored.sizes, mupdf.sizes);
        QCOMPARE(stored.objects, mupdf.objects);
        QCOMPARE(stored.unreadable, mupdf.unreadable);
        // An object inside an object stream has generation 0 by definition, so the expected list
        // is zeros, one per page.
        QCOMPARE(stored.generations, std::vector<int>(mupdf.generations.size(), 0));
    }
    // The expected size comes from the table and not from either reader, so a mistake both readers
    // share is caught too. The tolerance is for single-precision arithmetic.
    QVERIFY2(qAbs(raw.sizes.front().width() - first.width()) < 1e-3 &&
                 qAbs(raw.sizes.front().height() - first.height()) < 1e-3,
             qPrintable(QStringLiteral("%1 x %2")
                            .arg(raw.sizes.front().width())
                            .arg(raw.sizes.front().height())));
}

// The list the first command builds from the scan is the list a fresh read of the tree gives.
void TestPdfPageScan::pageListTakesTheScan()
{
    // The pages are objects 4, 5 and 6, in that order. The first inherits the root's box and its
    // node's rotation, the second only the rotation, the third only the root's box, which it
    // crops.
    QList<QByteArray> objects{"<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 3 "
                              "/MediaBox [0 0 100 200] >>",
                              "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 2 "
                              "/Rotate 90 >>",
                              "<< /Type /Page /Parent 3 0 R >>",
                              "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 300 400] >>",
                              "<< /Type /Page /Parent 2 0 R /CropBox [0 0 50 50] >>"};
    const QByteArray bytes = pdfOf(objects);
    std::unique_ptr<KFzDocument> scanned = KFzDocument::openMemory(bytes);
    const Read r = readAll(*scanned);
    // One generation per page shows that the scan accepted the tree, which the list built from it
    // relies on.
    QCOMPARE(r.generations.size(), std::size_t(3));
    const KPdfPageList fromScan = KFzPageTree::list(*scanned, r.objects, r.sizes, r.generations);
    // A second document from the same bytes, so that nothing the scan left loaded can influence
    // the plain reading.
    std::unique_ptr<KFzDocument> plain = KFzDocument::openMemory(bytes);
    const KPdfPageList fromTree = KFzPageTree::list(*plain);
    QVERIFY(fromScan == fromTree);
    // Equal lists could still be wrong together, so the sizes are spelled out: 100 x 200 and 300 x
    // 400 turned, then the crop box.
    QCOMPARE(fromScan.sizes(),
             (QVector<QSizeF>{QSizeF(200, 100), QSizeF(400, 300), QSizeF(50, 50)}));
}

void TestPdfPageScan::checkAfterSavingLeavesPagesUnloaded_data()
{
    QTest::addColumn<int>("fanout"); // 0: every page under the root
    QTest::addRow("flat") << 0;
    QTest::addRow("nested") << 10;
}

// A page command and the check after a full save hold no more of the document in memory than
// they must: MuPDF keeps every page it parses for the document's life (0.4 GB for a million
// pages), so the check reads only its sample; and the nodes a command changes are held once.
void TestPdfPageScan::checkAfterSavingLeavesPagesUnloaded()
{
    QFETCH(int, fanout);
    constexpr int kPages = 12000; // well above the check's sample of 2,000 pages
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString in = dir.filePath(QStringLiteral("in.pdf"));
    const QString out = dir.filePath(QStringLiteral("out.pdf"));
    QString why;
    QVERIFY2(fanout == 0 ? KPdfFixtures::writeNumberedPdf(in, kPages, QSizeF(200, 300), &why)
                         : KPdfFixtures::writeNestedPdf(in, kPages, fanout, QSizeF(200, 300), &why),
             qPrintable(why));
    QFile file(in);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Opened from memory because the scan needs the bytes; going through MuPDF would load the very
    // pages this test counts.
    std::unique_ptr<KFzDocument> doc = KFzDocument::openMemory(file.readAll());
    const Read r = readAll(*doc);
    QCOMPARE(r.generations.size(), std::size_t(kPages));
    KPdfPageList list = KFzPageTree::list(*doc, r.objects, r.sizes, r.generations);
    // Turns the whole document round, so every node's kids change and write() has the most to do.
    // The labels at the end show the result.
    list.reverse(0, kPages - 1, kPages / 2, {});
    // Taken after the list is built and before it is written, so the comparison below sees only
    // what write() adds.
    const int read = doc->loadedObjects();
    KFzPageTree::write(*doc, list);
    // Every node changes; MuPDF's copies of them as they were are not kept.
    const int loaded = doc->loadedObjects();
    QCOMPARE(loaded, read);

    KFzWriter writer(*doc);
    writer.setOutputFile(out);
    // A full save writes the whole document anew instead of appending the changes to the old
    // bytes.
    writer.setIncremental(false);
    writer.setCheckedPages(kPages);
    // The bound after this is 6,000 objects: 2,000 sampled pages with a content stream each come
    // to about 4,000, while loading every page would add 12,000 or so.
    QVERIFY2(writer.write(&why), qPrintable(why));
    // The sample's pages and their content streams, and no more.
    QVERIFY2(doc->loadedObjects() - loaded < kPages / 2,
             qPrintable(QStringLiteral("%1 objects loaded").arg(doc->loadedObjects() - loaded)));
    // qpdf reads the output independently of MuPDF, so a file that only MuPDF accepts does not
    // pass.
    QCOMPARE(pdftest::qpdfCheck(out), 0);
    QCOMPARE(pdftest::qpdfPageCount(out), kPages);
    // Labels carry the old page numbers: after the reversal page 1 shows 12000, page 4567 shows
    // 7434 and the last shows 1.
    for (int page : {1, 4567, kPages})
        QCOMPARE(pdftest::pageLabel(out, page), QString::number(kPages + 1 - page));
}

// No application object is created, so nothing in these tests may need one. The macro can stand
// before the last definitions because the class already declares them.
QTEST_APPLESS_MAIN(TestPdfPageScan)
void TestPdfPageScan::nodesReadFromTheBytesAreWhatMuPdfParses_data()
{
    QTest::addColumn<QByteArray>("entries"); // of the node between the root and the page
    QTest::addRow("boxes and rotation")
        << QByteArray("/MediaBox [-10.5 0 300.25 400] /CropBox [0 0 200 300] /Rotate 90");
    // Objects 9 and 10 are not in the file; the references have to be kept as references, not
    // resolved.
    QTest::addRow("resources by reference and in place")
        << QByteArray("/Resources << /Font << /F1 9 0 R /F2 10 0 R >> /ProcSet [/PDF /Text] >>");
    // The comment ends at the newline, so /D still belongs to the node.
    QTest::addRow("booleans, null, nesting, a comment")
        << QByteArray("/A [true false null [1 -2 3.5 [/N]] << /B 1 /C << >> >>] % note\n/D []");
    QTest::addRow("null in a dictionary") << QByteArray("/N null /M [0 0 300 400]");
    // Within the array, 1 is a number of its own and 2 0 R is a reference. Telling them apart
    // takes a look ahead past two integers, and names and brackets end a token without a space.
    QTest::addRow("written tightly") << QByteArray("/X[1 2 0 R/Y<</Z 3>>]/W -4/V 0.125");
    // Exponents are not part of PDF's number syntax, so here the value depends on the reader and
    // only MuPDF's own reading is right.
    QTest::addRow("reals MuPDF reads its own way") << QByteArray("/R [.5 -.25 1e3 +2]");
    QTest::addRow("a string") << QByteArray("/T (a node)");
    // #61 is the letter a, so MuPDF holds this key as /MediaBox.
    QTest::addRow("an escaped name") << QByteArray("/Medi#61Box [0 0 300 400]");
}

// A node inside an object stream is built from the stream's data when the tree is read. When
// MuPDF later parses that stream (here for the page's rotation) it compares every object it
// already holds with its own reading of it, and warns where they differ.
void TestPdfPageScan::nodesReadFromTheBytesAreWhatMuPdfParses()
{
    QFETCH(QByteArray, entries);
    // The page has its own box, so rows whose node entries hold no box still give a readable page.
    const QList<QByteArray> objects{"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                    "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R] /Count 1 " +
                                        entries + " >>",
                                    "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 300 400] >>"};
    // Packed, so that node 3 and page 4 share one object stream while the root stays outside it.
    std::unique_ptr<KFzDocument> doc = KFzDocument::openMemory(packedPdfOf(objects));
    // In place before the tree is read, so that warnings from the reading and from the later parse
    // are both collected.
    KFzWarningCapture capture;
    // This has to come first: the node must already be held when the stream is parsed, or there is
    // nothing to compare.
    QCOMPARE(readAll(*doc).bounds.size(), 1);
    // Called for its side effect alone; asking about object 4, the page, makes MuPDF parse the
    // stream. The answer is not used.
    KFzPageArrange::rotation(*doc, 4);
    const QStringList warnings = capture.take();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
}

#include "tst_pdfpagescan.moc"
