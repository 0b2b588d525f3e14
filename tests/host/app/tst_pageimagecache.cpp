// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kpageimagecache.h"

#include <QtTest>

// The page view's cache of drawn pages: bounded in bytes, least recently shown out first, the
// pages in view kept.
class tst_PageImageCache : public QObject
{
    Q_OBJECT
private slots:
    void evictsTheLeastRecentlyShown_data();
    void evictsTheLeastRecentlyShown();
    void replacingAPageCountsItOnce();

private:
    // 100 x 100 RGB32: 40,000 bytes.
    static QImage image() { return QImage(100, 100, QImage::Format_RGB32); }
    static constexpr qint64 OnePage = 100 * 100 * 4;
};

void tst_PageImageCache::evictsTheLeastRecentlyShown_data()
{
    QTest::addColumn<int>("touched"); // shown again before page 3 comes, or -1
    QTest::addColumn<QPoint>("kept"); // first and last page kept
    QTest::addColumn<QVector<int>>("left");
    // Room for two pages; pages 0, 1 and 2 come in that order, then page 3.
    QTest::addRow("oldest out") << -1 << QPoint(-1, -1) << QVector<int>{2, 3};
    QTest::addRow("shown again stays") << 0 << QPoint(-1, -1) << QVector<int>{0, 3};
    // The kept pages fill the room: any other goes as it comes.
    QTest::addRow("kept pages stay") << -1 << QPoint(0, 1) << QVector<int>{0, 1};
    QTest::addRow("kept page and the newest") << -1 << QPoint(1, 1) << QVector<int>{1, 3};
}

void tst_PageImageCache::evictsTheLeastRecentlyShown()
{
    QFETCH(int, touched);
    QFETCH(QPoint, kept);
    QFETCH(QVector<int>, left);
    KPageImageCache cache;
    cache.setLimit(2 * OnePage);
    cache.setKeptRange(kept.x(), kept.y());
    cache.insert(0, 100, image());
    cache.insert(1, 100, image());
    if (touched >= 0)
        cache.touch(touched);
    cache.insert(2, 100, image());
    if (touched >= 0)
        cache.touch(touched);
    cache.insert(3, 100, image());
    QVector<int> cached;
    for (int page = 0; page < 4; ++page)
        if (cache.find(page))
            cached << page;
    QCOMPARE(cached, left);
    QCOMPARE(cache.bytes(), left.size() * OnePage);
}

void tst_PageImageCache::replacingAPageCountsItOnce()
{
    KPageImageCache cache;
    cache.insert(4, 100, image());
    cache.insert(4, 200, QImage(200, 200, QImage::Format_RGB32));
    QCOMPARE(cache.bytes(), 4 * OnePage);
    QCOMPARE(cache.find(4)->side, 200);
    cache.clear();
    QCOMPARE(cache.bytes(), 0);
    QVERIFY(!cache.find(4));
}

QTEST_APPLESS_MAIN(tst_PageImageCache)
#include "tst_pageimagecache.moc"
