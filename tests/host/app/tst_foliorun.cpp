#include "kfoliorun.h"

#include "foliotest.h"
#include "kpdffixtures.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

// folio run: the real executable with the real module on generated files; the result's pages
// read back with poppler and qpdf, never with the engine that wrote them.
class tst_FolioRun : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void parsesPageRanges_data();
    void parsesPageRanges();
    void reversesALargeFile();
    void reverseWritesIncrementallyAfterTheInput();
    void mergesFilesAfterAPage();
    void failuresGiveOneLineAndWriteNothing_data();
    void failuresGiveOneLineAndWriteNothing();
    void helpDescribesActionsAndOptions();

private:
    struct Run
    {
        int exitCode = -1;
        QStringList out;
        QStringList err;
    };
    Run folio(const QStringList& arguments, int timeoutMs = 120000);
    QString numbered(int pages);
    static QString pageText(const QString& file, int page);
    static QByteArray sha(const QString& file);

    QTemporaryDir m_dir;
    QTemporaryDir m_runtimeDir;
};

void tst_FolioRun::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty());
    QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty());
}

tst_FolioRun::Run tst_FolioRun::folio(const QStringList& arguments, int timeoutMs)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("FOLIO_SETTINGS_DIR"), foliotest::settingsDirectory());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir.path());
    env.remove(QStringLiteral("FOLIO_MODULE_PATH"));
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), asan.isEmpty()
                                                   ? QStringLiteral("detect_leaks=0")
                                                   : asan + QStringLiteral(":detect_leaks=0"));
    process.setProcessEnvironment(env);
    process.start(foliotest::binDirectory() + QStringLiteral("/folio"),
                  QStringList{QStringLiteral("run")} + arguments);
    Run r;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        return r;
    }
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    r.out = QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    r.err = QString::fromUtf8(process.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    return r;
}

QString tst_FolioRun::numbered(int pages)
{
    const QString path = m_dir.filePath(QStringLiteral("numbered%1.pdf").arg(pages));
    if (!QFileInfo::exists(path))
        KPdfFixtures::writeNumberedPdf(path, pages, QSizeF(595, 842));
    return path;
}

// The "Page N" title of one page (one-based), as pdftotext reads it.
QString tst_FolioRun::pageText(const QString& file, int page)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
             QString::number(page), file, QStringLiteral("-")});
    if (!p.waitForFinished(60000))
        return QString();
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Page \\d+"))
                                          .match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(0) : QString();
}

QByteArray tst_FolioRun::sha(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result();
}

static int qpdfPages(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("qpdf"), {QStringLiteral("--show-npages"), file});
    return p.waitForFinished(60000) ? p.readAllStandardOutput().trimmed().toInt() : -1;
}

void tst_FolioRun::parsesPageRanges_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QVector<int>>("pages");
    QTest::addRow("single") << "3" << 5 << true << QVector<int>{2};
    QTest::addRow("list and run") << "1,3,5-7" << 9 << true << QVector<int>{0, 2, 4, 5, 6};
    QTest::addRow("repeats and spaces") << " 2 , 2-3 " << 5 << true << QVector<int>{1, 2};
    QTest::addRow("beyond the end") << "4-6" << 5 << false << QVector<int>{};
    QTest::addRow("zero") << "0" << 5 << false << QVector<int>{};
    QTest::addRow("backwards") << "5-2" << 5 << false << QVector<int>{};
    QTest::addRow("words") << "first" << 5 << false << QVector<int>{};
}

void tst_FolioRun::parsesPageRanges()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QFETCH(bool, ok);
    QFETCH(QVector<int>, pages);
    QVector<int> parsed;
    QString error;
    QCOMPARE(KFolioRun::parsePages(text, count, &parsed, &error), ok);
    if (ok)
        QCOMPARE(parsed, pages);
    else
        QVERIFY(!error.isEmpty());
}

void tst_FolioRun::reversesALargeFile()
{
    const QString in = numbered(20000);
    const QByteArray before = sha(in);
    const QString out = m_dir.filePath(QStringLiteral("reversed20000.pdf"));
    const Run r = folio({QStringLiteral("reverse"), in, QStringLiteral("-o"), out});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err.join('\n')));
    QCOMPARE(qpdfPages(out), 20000);
    QCOMPARE(pageText(out, 1), QStringLiteral("Page 20000"));
    QCOMPARE(pageText(out, 20000), QStringLiteral("Page 1"));
    QCOMPARE(pageText(out, 7001), QStringLiteral("Page 13000"));
    QCOMPARE(sha(in), before);
}

void tst_FolioRun::reverseWritesIncrementallyAfterTheInput()
{
    const QString in = numbered(5);
    QFile input(in);
    QVERIFY(input.open(QIODevice::ReadOnly));
    const QByteArray original = input.readAll();
    const QString out = m_dir.filePath(QStringLiteral("incremental.pdf"));
    const Run r = folio({QStringLiteral("reverse"), QStringLiteral("--incremental"), in,
                         QStringLiteral("-o"), out});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err.join('\n')));
    QFile result(out);
    QVERIFY(result.open(QIODevice::ReadOnly));
    QVERIFY(result.readAll().startsWith(original));
    QCOMPARE(pageText(out, 1), QStringLiteral("Page 5"));
    QCOMPARE(pageText(out, 5), QStringLiteral("Page 1"));
    // No temporary copy is left beside the result.
    QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral(".incremental.pdf*")},
                                          QDir::Files | QDir::Hidden),
             QStringList());
}

void tst_FolioRun::mergesFilesAfterAPage()
{
    const QString in = numbered(5);
    const QString three = numbered(3);
    const QString two = numbered(2);
    const QString out = m_dir.filePath(QStringLiteral("merged.pdf"));
    const Run r = folio({QStringLiteral("merge"), in, QStringLiteral("--add"), three,
                         QStringLiteral("--add"), two, QStringLiteral("--at"), QStringLiteral("2"),
                         QStringLiteral("-o"), out});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err.join('\n')));
    QCOMPARE(qpdfPages(out), 10);
    const QStringList expected{"Page 1", "Page 2", "Page 1", "Page 2", "Page 3",
                               "Page 1", "Page 2", "Page 3", "Page 4", "Page 5"};
    QStringList got;
    for (int page = 1; page <= 10; ++page)
        got << pageText(out, page);
    QCOMPARE(got, expected);
    QProcess check;
    check.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), out});
    QVERIFY(check.waitForFinished(60000));
    QCOMPARE(check.exitCode(), 0);
}

void tst_FolioRun::failuresGiveOneLineAndWriteNothing_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says");

    QTest::addRow("not a pdf") << "reverse" << "junk.pdf" << "out.pdf" << QStringList() << 2
                               << "not a PDF file";
    QTest::addRow("missing input") << "reverse" << "missing.pdf" << "out.pdf" << QStringList()
                                   << 2 << "does not exist";
    QTest::addRow("missing output folder") << "reverse" << "numbered5.pdf" << "nowhere/out.pdf"
                                           << QStringList() << 3 << "does not exist";
    QTest::addRow("refused by permissions") << "reverse" << "locked.pdf" << "out.pdf"
                                            << QStringList() << 4 << "does not allow";
    QTest::addRow("bad merge source") << "merge" << "numbered5.pdf" << "out.pdf"
                                      << QStringList{"--add", "junk.pdf"} << 2 << "junk.pdf";
    QTest::addRow("merge position beyond the end")
        << "merge" << "numbered5.pdf" << "out.pdf"
        << QStringList{"--add", "numbered5.pdf", "--at", "9"} << 1 << "5 pages";
    QTest::addRow("bad range") << "reverse" << "numbered5.pdf" << "out.pdf"
                               << QStringList{"--pages", "2-9"} << 1 << "beyond the last page";
    QTest::addRow("unknown action") << "shuffle" << "numbered5.pdf" << "out.pdf" << QStringList()
                                    << 1 << "unknown action";
}

void tst_FolioRun::failuresGiveOneLineAndWriteNothing()
{
    QFETCH(QString, action);
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(QStringList, extra);
    QFETCH(int, exitCode);
    QFETCH(QString, says);

    numbered(5);
    const QString junk = m_dir.filePath(QStringLiteral("junk.pdf"));
    {
        QFile f(junk);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("this is no PDF\n");
    }
    const QString locked = m_dir.filePath(QStringLiteral("locked.pdf"));
    if (!QFileInfo::exists(locked)) {
        QProcess qpdf;
        qpdf.start(QStringLiteral("qpdf"),
                   {QStringLiteral("--encrypt"), QString(), QStringLiteral("owner"),
                    QStringLiteral("256"), QStringLiteral("--assemble=n"), QStringLiteral("--"),
                    m_dir.filePath(QStringLiteral("numbered5.pdf")), locked});
        QVERIFY(qpdf.waitForFinished(30000));
        QCOMPARE(qpdf.exitCode(), 0);
    }
    QStringList arguments{action};
    for (const QString& e : extra)
        arguments << (e.endsWith(QLatin1String(".pdf")) ? m_dir.filePath(e) : e);
    const QString in = m_dir.filePath(input);
    const QString out = m_dir.filePath(output);
    const QByteArray before = sha(in);
    arguments << in << QStringLiteral("-o") << out;

    const Run r = folio(arguments, 60000);
    QCOMPARE(r.exitCode, exitCode);
    QCOMPARE(r.err.size(), 1);
    QVERIFY2(r.err.first().startsWith(QLatin1String("folio: ")), qPrintable(r.err.first()));
    QVERIFY2(r.err.first().contains(says), qPrintable(r.err.first()));
    QVERIFY(!QFileInfo::exists(out));
    QCOMPARE(sha(in), before);
    // Nor a temporary file in the output's folder.
    QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral(".out.pdf*")},
                                          QDir::Files | QDir::Hidden),
             QStringList());
}

void tst_FolioRun::helpDescribesActionsAndOptions()
{
    const Run r = folio({QStringLiteral("--help")});
    QCOMPARE(r.exitCode, 0);
    const QString text = r.out.join('\n');
    for (const char* word : {"reverse", "merge", "delete-blank", "--pages", "--add", "--at",
                             "--incremental", "-o, --output", "Exit status"})
        QVERIFY2(text.contains(QLatin1String(word)), word);
}

FOLIO_TEST_MAIN(tst_FolioRun)
#include "tst_foliorun.moc"
