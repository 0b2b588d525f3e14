// SPDX-License-Identifier: AGPL-3.0-or-later
// Encrypted files in every layout through both saves: what each page shows, and the file's
// security, read back by qpdf and pdftotext; open passwords; and the check after writing,
// which must refuse a written file whose pages do not show what the document shows.

#include "foliotest.h"

#include "kfzdocument.h"
#include "kfzwriter.h"
#include "kpdffixtures.h"
#include "kpdfhostdocument.h"
#include "pdftestsupport.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <algorithm>

using pdftest::Callback;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// qpdf's arguments for each kind of key; RC4 needs --allow-weak-crypto to be written at all.
QStringList keyArguments(const QString& key)
{
    if (key == QLatin1String("rc4-40"))
        return {QStringLiteral("40")};
    if (key == QLatin1String("rc4-128"))
        return {QStringLiteral("128"), QStringLiteral("--use-aes=n")};
    if (key == QLatin1String("aes-128"))
        return {QStringLiteral("128"), QStringLiteral("--use-aes=y")};
    return {QStringLiteral("256")};
}

QStringList layoutArguments(const QString& layout)
{
    if (layout == QLatin1String("object streams"))
        return {QStringLiteral("--object-streams=generate")};
    if (layout == QLatin1String("linearized"))
        return {QStringLiteral("--linearize")};
    return {};
}

const QStringList kKeys{QStringLiteral("rc4-40"), QStringLiteral("rc4-128"),
                        QStringLiteral("aes-128"), QStringLiteral("aes-256")};
// "damaged": the plain layout cut before its last startxref, which MuPDF repairs on opening.
const QStringList kLayouts{QStringLiteral("plain"), QStringLiteral("object streams"),
                           QStringLiteral("linearized"), QStringLiteral("damaged")};

// What the written-file hook puts in place of the file written (see spoilWrittenFile).
QString g_spoiler;
QByteArray g_spoilFrom;
QByteArray g_spoilTo;

// Replaces every `g_spoilFrom` in the written file with `g_spoilTo`, or the whole file with
// `g_spoiler`'s bytes: a writer that lost or changed a page's content, not its page count.
void spoilWrittenFile(const QString& path)
{
    QByteArray bytes = g_spoiler.isEmpty() ? readAll(path) : readAll(g_spoiler);
    if (!g_spoilFrom.isEmpty())
        bytes.replace(g_spoilFrom, g_spoilTo);
    writeAll(path, bytes);
}

// What the tools read from a fixture, read once: the fixtures do not change while the test runs.
template <class Read> auto readOnce(const QString& path, const QByteArray& password, Read read)
{
    static QHash<QString, decltype(read())> cache;
    const QString key = path + QLatin1Char('\n') + QString::fromLatin1(password.toHex());
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.insert(key, read());
    return *it;
}

QList<QByteArray> fixtureContents(const QString& path, const QByteArray& password = {})
{
    return readOnce(path, password, [&] { return pdftest::pageContents(path, password); });
}

QStringList fixtureLabels(const QString& path, int pages, const QByteArray& password = {})
{
    return readOnce(path, password, [&] { return pdftest::pageLabelList(path, pages, password); });
}

QByteArray fixtureEncryption(const QString& path, const QByteArray& password)
{
    return readOnce(path, password, [&] { return pdftest::qpdfEncryption(path, password); });
}

} // namespace

class TestPdfEncryption : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void editsAndSavesKeepContentAndSecurity_data();
    void editsAndSavesKeepContentAndSecurity();
    void refusesAMissingOrWrongPassword_data();
    void refusesAMissingOrWrongPassword();
    void contentCheckRefusesASpoiledFile_data();
    void contentCheckRefusesASpoiledFile();
    void fullSaveReadsADamagedStreamEndByItsLength();
    void removingTheSecurityWritesAPlainFile_data();
    void removingTheSecurityWritesAPlainFile();

private:
    QString fixture(const QString& key, const QString& layout, bool openPassword) const;

    QTemporaryDir m_dir;
    QString m_plain;
    QString m_extra;
};

QString TestPdfEncryption::fixture(const QString& key, const QString& layout,
                                   bool openPassword) const
{
    QString name = key + QLatin1Char('-') + layout + (openPassword ? "-secret" : "") + ".pdf";
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    return m_dir.filePath(name);
}

void TestPdfEncryption::initTestCase()
{
    QVERIFY(m_dir.isValid());
    if (!pdftest::hasTool("pdftotext") || !pdftest::hasTool("qpdf"))
        QSKIP("needs pdftotext and qpdf");
    m_plain = m_dir.filePath(QStringLiteral("plain.pdf"));
    m_extra = m_dir.filePath(QStringLiteral("extra.pdf"));
    QString error;
    QVERIFY2(KPdfFixtures::writeNumberedPdf(m_plain, 5, QSizeF(595, 842), &error),
             qPrintable(error));
    QVector<KPdfFixtures::Page> extra(3);
    for (int i = 0; i < extra.size(); ++i)
        extra[i].title = QStringLiteral("Extra %1").arg(i + 1);
    QVERIFY2(KPdfFixtures::writePdf(m_extra, extra, QByteArray(), &error), qPrintable(error));
    for (const bool openPassword : {false, true}) {
        for (const QString& key : kKeys) {
            for (const QString& layout : kLayouts) {
                int code = -1;
                const QStringList arguments =
                    QStringList{QStringLiteral("--allow-weak-crypto"), QStringLiteral("--encrypt"),
                                openPassword ? QStringLiteral("secret") : QString(),
                                QStringLiteral("owner")} +
                    keyArguments(key) + QStringList{QStringLiteral("--")} +
                    layoutArguments(layout) +
                    QStringList{m_plain, fixture(key, layout, openPassword)};
                pdftest::runTool(QStringLiteral("qpdf"), arguments, &code);
                QCOMPARE(code, 0);
                const QString path = fixture(key, layout, openPassword);
                if (layout == QLatin1String("damaged")) {
                    const QByteArray bytes = readAll(path);
                    QVERIFY(bytes.lastIndexOf("startxref") > 0);
                    QVERIFY(writeAll(path, bytes.left(bytes.lastIndexOf("startxref"))));
                }
            }
        }
    }
}

void TestPdfEncryption::cleanup()
{
    KFzDocument::setWrittenFileHook(nullptr);
    g_spoiler.clear();
    g_spoilFrom.clear();
    g_spoilTo.clear();
    QDir(m_dir.filePath(QStringLiteral("work"))).removeRecursively();
}

void TestPdfEncryption::editsAndSavesKeepContentAndSecurity_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<bool>("openPassword");
    QTest::addColumn<QString>("save");
    QTest::addColumn<QString>("operation");
    const QStringList saves{QStringLiteral("full"), QStringLiteral("compact"),
                            QStringLiteral("incremental")};
    // Reverse the encrypted file; merge a plain file into it; merge it into a plain file.
    const QStringList operations{QStringLiteral("reverse"), QStringLiteral("merge into"),
                                 QStringLiteral("merge from")};
    for (const bool openPassword : {false, true}) {
        for (const QString& key : kKeys) {
            // The open password on the strongest key only: the key is what differs.
            if (openPassword && key != QLatin1String("aes-256"))
                continue;
            for (const QString& layout : kLayouts) {
                for (const QString& save : saves) {
                    for (const QString& operation : operations) {
                        // A merge source is opened without a password: "merge from" a file
                        // with an open password would repeat the row without one.
                        if (openPassword && operation == QLatin1String("merge from"))
                            continue;
                        QTest::addRow("%s%s %s %s %s", qPrintable(key),
                                      openPassword ? " secret" : "", qPrintable(layout),
                                      qPrintable(save), qPrintable(operation))
                            << key << layout << openPassword << save << operation;
                    }
                }
            }
        }
    }
}

// Every page shows after the save what it showed before (pdftotext and qpdf's decoded content
// streams), the file is sound (qpdf --check) and its security is what it was: revision,
// permissions, methods, key length, and both passwords still open it as what they were.
void TestPdfEncryption::editsAndSavesKeepContentAndSecurity()
{
    QFETCH(QString, key);
    QFETCH(QString, layout);
    QFETCH(bool, openPassword);
    QFETCH(QString, save);
    QFETCH(QString, operation);
    const QString encrypted = fixture(key, layout, openPassword);
    const QByteArray password = openPassword ? QByteArray("secret") : QByteArray();
    const bool intoEncrypted = operation != QLatin1String("merge from");
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("work")));
    const QString path = m_dir.filePath(QStringLiteral("work/doc.pdf"));
    QVERIFY(QFile::copy(intoEncrypted ? encrypted : m_plain, path));
    const QByteArray docPassword = intoEncrypted ? password : QByteArray();

    QString error;
    KPdfHostDocument::OpenFailure failure = KPdfHostDocument::OpenFailure::Other;
    KComPtr<KPdfHostDocument> doc = KPdfHostDocument::open(path, docPassword, &error, &failure);
    QVERIFY2(doc, qPrintable(error));
    QCOMPARE(failure, KPdfHostDocument::OpenFailure::None);
    QCOMPARE(doc->wasRepaired(), intoEncrypted && layout == QLatin1String("damaged"));

    const QString original = intoEncrypted ? encrypted : m_plain;
    QList<QByteArray> contents = fixtureContents(original, docPassword);
    QCOMPARE(contents.size(), 5);
    QStringList labels = fixtureLabels(original, 5, docPassword);
    QCOMPARE(labels, (QStringList{"1", "2", "3", "4", "5"}));
    Callback callback;
    if (operation == QLatin1String("reverse")) {
        QCOMPARE(doc->ReversePages(0, 4, 2, &callback), S_OK);
        std::reverse(contents.begin(), contents.end());
        std::reverse(labels.begin(), labels.end());
    } else {
        // Merge works only on files without an open password: the source is opened without.
        const QString source = intoEncrypted ? m_extra : fixture(key, layout, false);
        QCOMPARE(doc->mergePages({source}, 5, &callback), S_OK);
        contents += fixtureContents(source);
        labels += fixtureLabels(source, intoEncrypted ? 3 : 5);
    }

    QString out = path;
    if (save == QLatin1String("incremental")) {
        QVERIFY2(doc->save(&error), qPrintable(error));
    } else {
        out = m_dir.filePath(QStringLiteral("work/out.pdf"));
        QVERIFY2(doc->saveAs(out, save == QLatin1String("compact"), &error), qPrintable(error));
    }
    const int pages = labels.size();
    QByteArray check;
    QVERIFY2(pdftest::qpdfCheckWith(out, docPassword, &check) == 0, check.constData());
    QCOMPARE(pdftest::pageLabelList(out, pages, docPassword), labels);
    QCOMPARE(pdftest::pageContents(out, docPassword), contents);

    // The user's password (or none) and the owner's open it as they opened the original.
    QCOMPARE(pdftest::qpdfEncryption(out, docPassword), fixtureEncryption(original, docPassword));
    if (intoEncrypted) {
        const QByteArray owner = pdftest::qpdfEncryption(out, "owner");
        QVERIFY2(owner.contains("Supplied password is owner password"), owner.constData());
        QCOMPARE(owner, fixtureEncryption(original, "owner"));
    }
    if (openPassword) {
        // Without the password the file does not open.
        QVERIFY(pdftest::qpdfCheckWith(out, QByteArray()) != 0);
        QVERIFY(pdftest::qpdfCheckWith(out, "wrong") != 0);
    }
    // The saved file opens again with the same password.
    doc.reset();
    KComPtr<KPdfHostDocument> again = KPdfHostDocument::open(out, docPassword, &error, &failure);
    QVERIFY2(again, qPrintable(error));
    QCOMPARE(again->pageCount(), pages);
}

void TestPdfEncryption::refusesAMissingOrWrongPassword_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<int>("failure");
    for (const QString& layout : kLayouts) {
        const QByteArray l = layout.toLatin1();
        QTest::addRow("%s none", l.constData())
            << layout << QByteArray() << int(KPdfHostDocument::OpenFailure::NeedsPassword);
        QTest::addRow("%s wrong", l.constData())
            << layout << QByteArray("Secret") << int(KPdfHostDocument::OpenFailure::WrongPassword);
        QTest::addRow("%s user", l.constData())
            << layout << QByteArray("secret") << int(KPdfHostDocument::OpenFailure::None);
        QTest::addRow("%s owner", l.constData())
            << layout << QByteArray("owner") << int(KPdfHostDocument::OpenFailure::None);
    }
}

void TestPdfEncryption::refusesAMissingOrWrongPassword()
{
    QFETCH(QString, layout);
    QFETCH(QByteArray, password);
    QFETCH(int, failure);
    const QString path = fixture(QStringLiteral("aes-256"), layout, true);
    const QByteArray before = readAll(path);
    QString error;
    KPdfHostDocument::OpenFailure got = KPdfHostDocument::OpenFailure::Other;
    KComPtr<KPdfHostDocument> doc = KPdfHostDocument::open(path, password, &error, &got);
    QCOMPARE(int(got), failure);
    QCOMPARE(bool(doc), failure == int(KPdfHostDocument::OpenFailure::None));
    if (doc) {
        QCOMPARE(doc->pageCount(), 5);
        QCOMPARE(doc->password(), password);
    } else {
        QVERIFY(!error.isEmpty());
        // The password given is never repeated in a message.
        if (!password.isEmpty())
            QVERIFY2(!error.contains(QString::fromLatin1(password)), qPrintable(error));
    }
    QCOMPARE(readAll(path), before);
}

void TestPdfEncryption::contentCheckRefusesASpoiledFile_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("save");
    QTest::addColumn<QString>("spoil");
    // A page's text changed inside its uncompressed content stream, or another file of the same
    // page count in place of the one written.
    for (const QString& save :
         {QStringLiteral("full"), QStringLiteral("compact"), QStringLiteral("incremental")}) {
        const QByteArray s = save.toLatin1();
        if (save != QLatin1String("compact"))
            QTest::addRow("plain %s one page changed", s.constData())
                << QStringLiteral("plain") << save << QStringLiteral("text");
        QTest::addRow("plain %s another file", s.constData())
            << QStringLiteral("plain") << save << QStringLiteral("file");
        QTest::addRow("aes-256 objstm %s another file", s.constData())
            << QStringLiteral("aes-256") << save << QStringLiteral("file");
    }
}

// The written file has the right page count and is sound, but one page (or every page) shows
// something else: the save fails, names the page, and the target stays as it was.
void TestPdfEncryption::contentCheckRefusesASpoiledFile()
{
    QFETCH(QString, source);
    QFETCH(QString, save);
    QFETCH(QString, spoil);
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("work")));
    const QString path = m_dir.filePath(QStringLiteral("work/doc.pdf"));
    if (source == QLatin1String("plain")) {
        // Uncompressed, so that a page's text can be changed in place.
        int code = -1;
        pdftest::runTool(
            QStringLiteral("qpdf"),
            {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), m_plain, path},
            &code);
        QCOMPARE(code, 0);
        QVERIFY(readAll(path).contains("(Page 3)"));
    } else {
        QVERIFY(QFile::copy(fixture(source, QStringLiteral("object streams"), false), path));
    }
    // Another sound file of five pages, in the reverse order.
    const QString other = m_dir.filePath(QStringLiteral("work/other.pdf"));
    int code = -1;
    pdftest::runTool(QStringLiteral("qpdf"),
                     {m_plain, QStringLiteral("--pages"), m_plain, QStringLiteral("5-1"),
                      QStringLiteral("--"), other},
                     &code);
    QCOMPARE(code, 0);

    QString error;
    KComPtr<KPdfHostDocument> doc = KPdfHostDocument::open(path, &error);
    QVERIFY2(doc, qPrintable(error));
    Callback callback;
    QCOMPARE(doc->ReversePages(0, 1, 1, &callback), S_OK);
    const QString target = save == QLatin1String("incremental")
                               ? path
                               : m_dir.filePath(QStringLiteral("work/out.pdf"));
    if (target != path)
        QVERIFY(writeAll(target, "the file that was there"));
    const QByteArray before = readAll(target);

    if (spoil == QLatin1String("text")) {
        g_spoilFrom = "(Page 3)";
        g_spoilTo = "(Page 8)";
    } else {
        g_spoiler = other;
    }
    KFzDocument::setWrittenFileHook(spoilWrittenFile);
    const bool saved = save == QLatin1String("incremental")
                           ? doc->save(&error)
                           : doc->saveAs(target, save == QLatin1String("compact"), &error);
    KFzDocument::setWrittenFileHook(nullptr);
    QVERIFY(!saved);
    QVERIFY2(error.contains(QLatin1String("does not show what the document shows")),
             qPrintable(error));
    QCOMPARE(readAll(target), before);
    QStringList left =
        QDir(m_dir.filePath(QStringLiteral("work"))).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    QStringList expected{QStringLiteral("doc.pdf"), QStringLiteral("other.pdf")};
    if (target != path)
        expected << QStringLiteral("out.pdf");
    QCOMPARE(left, expected);
    // Without the spoiling, the same save succeeds.
    const bool savedNow = save == QLatin1String("incremental")
                              ? doc->save(&error)
                              : doc->saveAs(target, save == QLatin1String("compact"), &error);
    QVERIFY2(savedNow, qPrintable(error));
}

// A content stream whose length is right but whose "endobj" is damaged: the full save once took
// the data up to the next object's end (the page drew the next page's text too), which only the
// content check noticed. Now the data ends where its length says, as MuPDF reads it.
void TestPdfEncryption::fullSaveReadsADamagedStreamEndByItsLength()
{
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("work")));
    const QString path = m_dir.filePath(QStringLiteral("work/doc.pdf"));
    int code = -1;
    pdftest::runTool(
        QStringLiteral("qpdf"),
        {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), m_plain, path},
        &code);
    QCOMPARE(code, 0);
    const QList<QByteArray> contents = pdftest::pageContents(path);
    QCOMPARE(contents.size(), 5);
    QByteArray bytes = readAll(path);
    const int end = bytes.indexOf("endstream\nendobj");
    QVERIFY(end > 0);
    bytes.replace(end, 16, "endstream\nen)obj");
    QVERIFY(writeAll(path, bytes));

    QString error;
    KComPtr<KPdfHostDocument> doc = KPdfHostDocument::open(path, &error);
    QVERIFY2(doc, qPrintable(error));
    const QString out = m_dir.filePath(QStringLiteral("work/out.pdf"));
    QVERIFY2(doc->saveAs(out, false, &error), qPrintable(error));
    QCOMPARE(pdftest::qpdfCheck(out), 0);
    QCOMPARE(pdftest::pageContents(out), contents);
    QCOMPARE(pdftest::pageLabelList(out, 5, QByteArray()), (QStringList{"1", "2", "3", "4", "5"}));
}

void TestPdfEncryption::removingTheSecurityWritesAPlainFile_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<bool>("compact");
    for (const QString& layout : kLayouts) {
        QTest::addRow("%s full", qPrintable(layout)) << layout << false;
        QTest::addRow("%s compact", qPrintable(layout)) << layout << true;
    }
}

// On request a full save writes the document decrypted: no password needed, every page as it
// was.
void TestPdfEncryption::removingTheSecurityWritesAPlainFile()
{
    QFETCH(QString, layout);
    QFETCH(bool, compact);
    const QString source = fixture(QStringLiteral("aes-256"), layout, true);
    const QList<QByteArray> contents = pdftest::pageContents(source, "secret");
    QCOMPARE(contents.size(), 5);
    std::unique_ptr<KFzDocument> doc = KFzDocument::openMemory(readAll(source), "secret");
    QVERIFY(doc->isEncrypted());
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("work")));
    const QString out = m_dir.filePath(QStringLiteral("work/out.pdf"));
    KFzWriter writer(*doc);
    writer.setOutputFile(out);
    writer.setIncremental(false);
    writer.setCompact(compact);
    writer.setSecurity(KFzDocument::Security::Remove);
    writer.setCheckedPages(5);
    QString why;
    QVERIFY2(writer.write(&why), qPrintable(why));
    QCOMPARE(pdftest::qpdfCheck(out), 0);
    QVERIFY(pdftest::qpdfEncryption(out, QByteArray()).contains("File is not encrypted"));
    QCOMPARE(pdftest::pageContents(out), contents);
    QCOMPARE(pdftest::pageLabelList(out, 5, QByteArray()), (QStringList{"1", "2", "3", "4", "5"}));
    QVERIFY(!KFzDocument::open(out)->isEncrypted());
}

FOLIO_TEST_MAIN(TestPdfEncryption)
#include "tst_pdfencryption.moc"
