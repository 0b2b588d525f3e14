// SPDX-License-Identifier: AGPL-3.0-or-later
#include "foliotest.h"
#include "ksettings.h"
#include "ksremonitorrecord.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <dlfcn.h>

// The diagnostics plug-in, loaded by absolute path the way the module will load it.
class tst_Diagnostics : public QObject
{
    Q_OBJECT
private slots:
    void recordsGoToTheLog();
};

void tst_Diagnostics::recordsGoToTheLog()
{
    const QByteArray path = (foliotest::binDirectory() + QStringLiteral("/plugins/libfolio_diagnostics.so")).toLocal8Bit();
    // RTLD_NOW resolves the plug-in's functions at once, so an undefined one fails here and not at
    // the first call; RTLD_LOCAL keeps its symbols from libraries loaded later.
    void* library = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    QVERIFY2(library, dlerror());
    auto post = reinterpret_cast<KSREMonitorPostFunction>(dlsym(library, "SREMonitorPost"));
    QVERIFY(post);

    const QString log = KSettings::storeDirectory() + QStringLiteral("/diagnostics.jsonl");
    // Lines from an earlier run would upset the exact count below.
    QFile::remove(log);
    KSREMonitorRecord record;
    record.module = QStringLiteral("pdfpagedelete");
    record.function = QStringLiteral("doDeletePages");
    // The double space is deliberate test data: the message must come back unchanged.
    record.message = QStringLiteral("doc is  null");
    post(&record);
    post(nullptr); // ignored

    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // One record ends in a newline, so splitting gives the record and an empty tail. A third
    // element would mean that the null post had written something.
    QCOMPARE(lines.size(), 2);
    const QJsonObject line = QJsonDocument::fromJson(lines.at(0)).object();
    QCOMPARE(line.value("module").toString(), record.module);
    QCOMPARE(line.value("function").toString(), record.function);
    QCOMPARE(line.value("message").toString(), record.message);
    QCOMPARE(line.value("values").toString(), QStringLiteral("0,4,3"));
    // post points into the library and must not be called after this.
    dlclose(library);
}

FOLIO_TEST_MAIN(tst_Diagnostics)
#include "tst_diagnostics.moc"
