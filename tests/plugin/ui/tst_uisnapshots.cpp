// SPDX-License-Identifier: AGPL-3.0-or-later
// Renders the module's message dialog and tool tip to PNG files for a visual check. The files go
// to $FOLIO_UI_SNAPSHOT_DIR, else to the build folder's ui-snapshots/.

#include "ui/krostringsmapimpl.h"
#include "ui/kxmessagedialog.h"
#include "ui/kxpdftooltipwidget.h"

#include "foliotest.h"
#include "kfeatureconfig.h"
#include "kshadowborder.h"

#include <QDir>
#include <QPainter>

namespace {

// Shows the real message dialog and tool tip, grabs them as pixmaps, paints them onto a light
// background and saves the result as PNG files for a person to look at. The automatic checks are
// few: the windows must appear, the files must save and the dialog image must not be blank.
// initTestCase() creates the folder from snapshotDir() before any test writes to it, and
// composite() builds the image for both kinds of window.
QString snapshotDir()
{
    // An unset variable and one set to nothing both read as empty, and both fall back to the
    // folder compiled in through the macro.
    const QString env = qEnvironmentVariable("FOLIO_UI_SNAPSHOT_DIR");
    return env.isEmpty() ? QStringLiteral(FOLIO_UI_SNAPSHOT_DIR) : env;
}

// A window and, when it has one, its shadow border, on a light desk so the shadow shows.
QImage composite(QWidget* window, QWidget* border, int shadowWidth)
{
    // With a border the image takes the border's size and the window sits inset by the shadow
    // width. Without one, 40 extra pixels leave a margin of 20 on each side.
    const QSize size = border ? border->size() : window->size() + QSize(40, 40);
    const QPoint at = border ? QPoint(shadowWidth, shadowWidth) : QPoint(20, 20);
    QImage image(size, QImage::Format_ARGB32);
    image.fill(QColor(0xf3, 0xf4, 0xf6));
    QPainter painter(&image);
    if (border)
        painter.drawPixmap(0, 0, border->grab());
    // Drawn after the border, so the window covers the border's middle and only the shadow around
    // it stays visible.
    painter.drawPixmap(at, window->grab());
    return image;
}

// Samples every second pixel in both directions and stops at the first that differs from the desk
// colour. The colour passed in has to match the fill in composite(), or an empty image would count
// as drawn.
bool hasInk(const QImage& image, const QColor& desk)
{
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (image.pixelColor(x, y) != desk)
                return true;
    return false;
}

} // namespace

class tst_UiSnapshots : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void rendersTheMessageDialog_data();
    void rendersTheMessageDialog();
    void rendersATooltip();
};

void tst_UiSnapshots::initTestCase()
{
    QVERIFY(QDir().mkpath(snapshotDir()));
    KFeatureConfig::setSupport(QStringLiteral("AnimalExtendButton"), true);
    qInfo("snapshots in %s", qPrintable(snapshotDir()));
}

void tst_UiSnapshots::rendersTheMessageDialog_data()
{
    // Each pairs list alternates key and value; the file name is joined to the snapshot folder.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("pairs");
    QTest::addRow("ok only") << "message-ok.png" << QStringList{"Tips", "The pages were deleted."};
    QTest::addRow("ok and cancel")
        << "message-ok-cancel.png"
        << QStringList{
               "Title",      "Delete pages",
               "Tips",       "Delete pages 2-4 of this document? This cannot be undone once saved.",
               "ShowCancel", "true",
               "OKTips",     "Delete"};
    QTest::addRow("warning") << "message-warning.png"
                             << QStringList{
                                    "Style",      "Warning",
                                    "Tips",       "You cannot delete every page of a document.",
                                    "ShowCancel", "true"};
}

void tst_UiSnapshots::rendersTheMessageDialog()
{
    QFETCH(QString, file);
    QFETCH(QStringList, pairs);
    KROStringsMapImpl map;
    // Steps over two strings at a time, so eight strings make four entries; the bound would drop a
    // last key without a value.
    for (int i = 0; i + 1 < pairs.size(); i += 2)
        map.setValue(pairs.at(i), pairs.at(i + 1));
    KxMessageDialog dialog;
    // The map is handed over before initialize(), and being declared before the dialog it also
    // outlives it.
    dialog.Set_ObjParam(&map);
    dialog.initialize();
    dialog.move(100, 100);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    KShadowBorder* border = dialog.shadowBorder();
    QVERIFY(border);
    // The border is a widget of its own and may appear later than the dialog, so grabbing waits
    // for it.
    QTRY_VERIFY(border->isVisible());
    const QImage image = composite(&dialog, border, border->shadowWidth());
    QVERIFY(hasInk(image, QColor(0xf3, 0xf4, 0xf6)));
    const QString path = snapshotDir() + QLatin1Char('/') + file;
    QVERIFY(image.save(path));
    qInfo("%s", qPrintable(path));
    dialog.done(KDlgResultCancel);
}

void tst_UiSnapshots::rendersATooltip()
{
    QWidget window;
    window.resize(360, 240);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    showToolTip(window.mapToGlobal(QPoint(60, 200)), QStringLiteral("Page range"),
                QStringLiteral("Type pages and ranges, for example 1-3,5,8."),
                QStringLiteral("Learn more"), QString(), 0, QStringLiteral("https://example.org"),
                &window, QRect(), false);
    KxPdfToolTipWidget* tip = KxPdfToolTipWidget::instance();
    QVERIFY(tip);
    QTRY_VERIFY(tip->isVisible());
    // The tip is drawn without a border, so it gets the plain 20 pixel margin.
    const QImage image = composite(tip, nullptr, 0);
    const QString path = snapshotDir() + QStringLiteral("/tooltip.png");
    QVERIFY(image.save(path));
    qInfo("%s", qPrintable(path));
    // This class has no cleanup slot, so the test removes its tip itself, while the anchor window
    // still exists.
    delete tip;
}

FOLIO_TEST_MAIN(tst_UiSnapshots)
#include "tst_uisnapshots.moc"
