// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kthumbnaillistmodel.h"

#include "foliotest.h"
#include "kpagerenderqueue.h"

#include <QPixmap>
#include <QSignalSpy>

// The thumbnail pane's model: rows per page, lazy thumbnails, placeholders and the cache.
class tst_ThumbnailListModel : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void hasARowPerPage();
    void showsOneBasedPageNumbers_data();
    void showsOneBasedPageNumbers();
    void asksForAThumbnailOnlyWhenPainted();
    void replacesThePlaceholderWhenTheThumbnailArrives();
    void marksPagesThatCannotBeDrawn();
    void forgetsThumbnailsOnReset();
    void evictsBeyondItsCacheLimit();
    void worksWithoutAQueue();

private:
    // Reading Qt::DecorationRole is what makes the model ask the queue for a thumbnail, so several
    // tests call this for that side effect and drop the pixmap.
    QPixmap decoration(int row) const
    {
        return m_model->index(row).data(Qt::DecorationRole).value<QPixmap>();
    }

    // Declared before m_model, so member destruction, which runs in reverse, also takes the model
    // down before the queue it points to.
    std::unique_ptr<KPageRenderQueue> m_queue;
    std::unique_ptr<KThumbnailListModel> m_model;
};

// Qt Test runs this before each test function and data row, so request counts and the thumbnail
// cache start from nothing.
void tst_ThumbnailListModel::init()
{
    m_queue = std::make_unique<KPageRenderQueue>(foliotest::dataFile(QStringLiteral("sample.pdf")),
                                                 QSize(60, 80), 2, 64);
    m_model = std::make_unique<KThumbnailListModel>();
    m_model->setThumbnailSize(QSize(60, 80));
    // The model gets a plain pointer; m_queue keeps the ownership.
    m_model->setPages(12, m_queue.get());
}

void tst_ThumbnailListModel::cleanup()
{
    // The model goes first because it was given a pointer to the queue in init(); the other order
    // would leave it pointing to a destroyed object.
    m_model.reset();
    m_queue.reset();
}

void tst_ThumbnailListModel::hasARowPerPage()
{
    QCOMPARE(m_model->rowCount(), 12);
    QCOMPARE(m_model->pageCount(), 12);
    QCOMPARE(m_model->rowCount(m_model->index(0)), 0); // a list, not a tree
    QVERIFY(m_model->flags(m_model->index(3)).testFlag(Qt::ItemIsSelectable));
    QVERIFY(!m_model->flags(m_model->index(3)).testFlag(Qt::ItemIsEditable));
}

void tst_ThumbnailListModel::showsOneBasedPageNumbers_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::addRow("first") << 0 << "1";
    QTest::addRow("middle") << 6 << "7";
    QTest::addRow("last") << 11 << "12";
}

void tst_ThumbnailListModel::showsOneBasedPageNumbers()
{
    QFETCH(int, row);
    QFETCH(QString, text);
    QCOMPARE(m_model->index(row).data().toString(), text);
    QCOMPARE(m_model->index(row).data(KThumbnailListModel::PageIndexRole).toInt(), row);
    // Rows 100, 106 and 111 lie past the 12 pages, and must give an invalid QVariant rather than a
    // page number.
    QVERIFY(!m_model->index(row + 100).data().isValid());
}

void tst_ThumbnailListModel::asksForAThumbnailOnlyWhenPainted()
{
    // Text, tool tips and the rest never draw anything.
    for (int row = 0; row < 12; ++row) {
        m_model->index(row).data(Qt::DisplayRole);
        m_model->index(row).data(Qt::ToolTipRole);
        m_model->index(row).data(KThumbnailListModel::ThumbnailReadyRole);
    }
    QCOMPARE(m_queue->requestedCount(), 0);
    decoration(4);
    QCOMPARE(m_queue->requestedCount(), 1);
    // Both outcomes are accepted, since the page may still be in the queue or its thumbnail may
    // already have arrived.
    QVERIFY(m_queue->isPending(4) || m_model->hasThumbnail(4));
}

void tst_ThumbnailListModel::replacesThePlaceholderWhenTheThumbnailArrives()
{
    // Both spies exist before decoration(2) starts the request, so no signal can be missed.
    QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);
    QSignalSpy ready(m_model.get(), &KThumbnailListModel::thumbnailReady);
    const QPixmap placeholder = decoration(2);
    QVERIFY(!placeholder.isNull());
    QVERIFY(!m_model->index(2).data(KThumbnailListModel::ThumbnailReadyRole).toBool());
    QVERIFY(ready.wait(10000));
    QCOMPARE(ready.first().at(0).toInt(), 2);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex().row(), 2);
    QVERIFY(m_model->hasThumbnail(2));
    QVERIFY(m_model->index(2).data(KThumbnailListModel::ThumbnailReadyRole).toBool());
    const QPixmap thumbnail = decoration(2);
    // Differing cache keys show that the second paint got another pixmap, not the placeholder
    // again.
    QVERIFY(thumbnail.cacheKey() != placeholder.cacheKey());
    // The page is fitted into 60x80, so one side may be shorter.
    QVERIFY(thumbnail.width() <= 60 && thumbnail.height() <= 80);
    // From the cache: no second request.
    QCOMPARE(m_queue->requestedCount(), 1);
}

void tst_ThumbnailListModel::marksPagesThatCannotBeDrawn()
{
    KPageRenderQueue broken(foliotest::dataFile(QStringLiteral("no-such-file.pdf")), QSize(60, 80),
                            1, 8);
    m_model->setPages(3, &broken);
    QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);
    const QPixmap waiting = decoration(1);
    // A page that cannot be drawn is announced by dataChanged, so the view repaints and picks up
    // the pixmap for a failed page.
    QVERIFY(changed.wait(10000));
    const QPixmap failed = decoration(1);
    QVERIFY(!failed.isNull());
    QVERIFY(failed.cacheKey() != waiting.cacheKey());
    QVERIFY(!m_model->hasThumbnail(1));
    // Not asked for again and again.
    QCOMPARE(broken.requestedCount(), 1);
    // The local queue is destroyed when this function returns, while m_model lives on until
    // cleanup(), so the model is cleared first.
    m_model->clear();
}

void tst_ThumbnailListModel::forgetsThumbnailsOnReset()
{
    QSignalSpy ready(m_model.get(), &KThumbnailListModel::thumbnailReady);
    decoration(0);
    QVERIFY(ready.wait(10000));
    QVERIFY(m_model->hasThumbnail(0));
    QSignalSpy reset(m_model.get(), &QAbstractItemModel::modelReset);
    m_model->setPages(5, m_queue.get());
    QCOMPARE(reset.count(), 1);
    QCOMPARE(m_model->rowCount(), 5);
    // Row 0 still exists among the 5 pages and the queue is the same, so a missing thumbnail means
    // that the cache was emptied.
    QVERIFY(!m_model->hasThumbnail(0));
}

void tst_ThumbnailListModel::evictsBeyondItsCacheLimit()
{
    // A 60x80 thumbnail costs about 18 KiB: room for two.
    m_model->setCacheLimit(40);
    QSignalSpy ready(m_model.get(), &KThumbnailListModel::thumbnailReady);
    for (int row = 0; row < 6; ++row)
        decoration(row);
    // The macro keeps the event loop running while it polls, which lets the thumbnails arrive; the
    // cache is measured after all six have.
    QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 6, 10000);
    // At 4 bytes a pixel, 60x80 takes 19200 bytes or 18.75 KiB: two make 37.5, within the limit of
    // 40, and three make 56.25.
    QVERIFY(m_model->cachedCount() <= 2);
    // Without this lower bound, a cache that kept nothing would pass too.
    QVERIFY(m_model->cachedCount() >= 1);
}

void tst_ThumbnailListModel::worksWithoutAQueue()
{
    m_model->setPages(4, nullptr);
    // With no queue to ask, painting still yields a placeholder instead of a null pixmap.
    QVERIFY(!decoration(0).isNull());
    QCOMPARE(m_model->index(3).data().toString(), QStringLiteral("4"));
    m_model->clear();
    QCOMPARE(m_model->rowCount(), 0);
}

FOLIO_TEST_MAIN(tst_ThumbnailListModel)
#include "tst_thumbnaillistmodel.moc"
