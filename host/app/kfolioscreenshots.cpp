// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kfolioscreenshots.h"

#include "kfoliomainwindow.h"
#include "kpdfhostdocument.h"
#include "kpagearranger.h"
#include "kthumbnaillistmodel.h"
#include "kuidriver.h"
#include "kxthumbnailview.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QListView>
#include <QMimeData>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <memory>

namespace {

// Drives a real main window through a fixed series of states and saves a PNG of each, cut out of
// the primary screen. run() shows the window and waits until it is exposed, then takes it empty,
// with a file's thumbnails drawn, under a simulated page drag, and while the reverse command shows
// its progress. Later steps build on the document and view the earlier ones left, and a failed
// step ends the run with the pictures written so far left in the folder. Every picture goes
// through grabScreenArea(), pictureName() and savePicture(), which narrows wide ones.
bool savePicture(QPixmap picture, const QString& path)
{
    // A pixmap's width is in device pixels, so the limit grows with the scale: at 1.5 it is 1440,
    // and a grab 1650 pixels wide is reduced to that with its proportions kept.
    const int widest = qRound(960 * picture.devicePixelRatioF());
    if (picture.width() > widest)
        picture = picture.scaledToWidth(widest, Qt::SmoothTransformation);
    return picture.save(path, "PNG", 9);
}

// "folio-window.png" at 100 %, "folio-window-150.png" at 150 %.
QString pictureName(const QString& base, const QWidget* window)
{
    const int percent = qRound(window->devicePixelRatioF() * 100);
    return percent == 100 ? base + QStringLiteral(".png")
                          : QStringLiteral("%1-%2.png").arg(base).arg(percent);
}

// The window and the dialogs over it, as the screen shows them.
QPixmap grabScreenArea(const QWidget* window)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    // Grabbing the screen instead of rendering the widget is what brings separate top-level
    // dialogs into the picture. Without a screen the pixmap is null, and saving it fails.
    const QRect area = window->frameGeometry();
    return screen ? screen->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                  : QPixmap();
}

// Arranging by hand: pages 2-3 dragged over the thumbnails, the line after page 5 where they
// would go. The drag hovers as the window system would deliver it (the picture needs no pointer).
bool arrangingPicture(KFolioMainWindow& window, const QDir& out)
{
    // Page indexes are zero-based here: 1 and 2 are pages 2 and 3.
    window.selectPages({1, 2});
    window.setCurrentPage(1);
    KxThumbnailView* view = window.thumbnailView();
    KPageDragData data;
    data.process = QCoreApplication::applicationPid();
    data.document = window.documentKey();
    data.pages = window.selectedPages();
    // The drag events keep only a plain pointer to this data, so it must outlive both of them.
    std::unique_ptr<QMimeData> mime(data.toMimeData());
    const QRect fifth = view->visualRect(view->model()->index(4, 0));
    // Row 4 is page 5; a point 4 pixels inside its right edge lies past its middle, so the drop
    // line belongs after it.
    const QPoint pos(fifth.right() - 4, fifth.center().y());
    QDragEnterEvent enter(pos, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &enter);
    QDragMoveEvent move(pos, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &move);
    // The line must be on the screen before the grab: repaint() draws at once, and processing
    // events lets the window system catch up.
    view->viewport()->repaint();
    QCoreApplication::processEvents();
    // Position 5 means before row 5, that is, after page 5. With the line anywhere else no picture
    // is written and the step fails.
    const bool saved =
        view->dropIndicatorPosition() == 5 &&
        savePicture(grabScreenArea(&window),
                    out.filePath(pictureName(QStringLiteral("folio-arrange"), &window)));
    // Sent even when the picture failed, so the view does not stay in the middle of a drag.
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(view->viewport(), &leave);
    return saved;
}

} // namespace

int KFolioScreenshots::run(const QString& folder, const QString& pdfPath, const QString& bigPdfPath)
{
    const auto fail = [](const QString& why) {
        std::fprintf(stderr, "folio: screenshots: %s\n", qPrintable(why));
        return 1;
    };
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("cannot create %1").arg(folder));
    KFolioMainWindow window;
    window.setRemembersRecentFiles(false);
    window.setInteractive(false);
    window.loadModule();
    window.resize(1100, 720);
    window.move(0, 0);
    window.show();
    KUiDriver driver(30000);
    // show() makes isVisible() true before anything is on the screen; only an exposed window can
    // be grabbed from it.
    if (!driver.waitUntil(
            [&window] {
                return window.isVisible() && window.windowHandle() &&
                       window.windowHandle()->isExposed();
            },
            10000, QStringLiteral("the window")))
        return fail(QStringLiteral("the window was not shown"));
    // The status bar's word on where the module was loaded from names the build folder.
    window.statusBar()->clearMessage();
    // Lets the status bar repaint without its message before the grab.
    QCoreApplication::processEvents();
    const QDir out(folder);
    if (!savePicture(grabScreenArea(&window),
                     out.filePath(pictureName(QStringLiteral("folio-empty"), &window))))
        return fail(QStringLiteral("cannot write the empty window's picture"));

    if (!window.openFile(pdfPath))
        return fail(window.lastError());
    window.selectPages({1, 2, 5});
    window.setCurrentPage(1);

    // Asks the model afresh at each call, so the same check serves the second file too. Only the
    // first eight rows count; a three-page file is done after three.
    const auto drawn = [&window] {
        KThumbnailListModel* model = window.thumbnailModel();
        for (int page = 0; page < std::min(8, model->rowCount()); ++page)
            if (!model->hasThumbnail(page))
                return false;
        return true;
    };
    if (!driver.waitUntil(drawn, 30000, QStringLiteral("thumbnails")))
        return fail(QStringLiteral("the thumbnails were not drawn in time"));
    QCoreApplication::processEvents();
    if (!savePicture(grabScreenArea(&window),
                     out.filePath(pictureName(QStringLiteral("folio-window"), &window))))
        return fail(QStringLiteral("cannot write the window's picture"));
    if (!arrangingPicture(window, out))
        return fail(QStringLiteral("cannot write the picture of arranging pages"));
    // With one path for both, the document already open is the one to be reversed.
    if (bigPdfPath != pdfPath) {
        if (!window.openFile(bigPdfPath))
            return fail(window.lastError());
        window.selectPages({1, 2, 5});
        if (!driver.waitUntil(drawn, 30000, QStringLiteral("thumbnails")))
            return fail(QStringLiteral("the thumbnails were not drawn in time"));
    }

    // The command: confirm the question, then take the progress dialog once it moves.
    bool progressTaken = false;
    // triggerCommand() below returns only after the command's dialogs are done, so they have to be
    // answered from a timer that fires while it runs.
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, &watcher, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible())
                continue;
            const QString name = KUiDriver::spyName(w);
            if (name == QLatin1String("KLiteContentDlg") &&
                !w->property("folioAnswered").toBool()) {
                // The dialog may still be visible at the next tick, 15 ms later; the mark keeps it
                // from being clicked twice.
                w->setProperty("folioAnswered", true);
                // The click is queued so that the dialog does not close while this loop is still
                // walking the top-level widgets.
                if (auto* b = qobject_cast<QAbstractButton*>(
                        KUiDriver::findChild(w, QStringLiteral("liteButton0"))))
                    QMetaObject::invokeMethod(b, "click", Qt::QueuedConnection);
            } else if (name == QLatin1String("KxHostProgressDialog") && !progressTaken) {
                auto* bar = qobject_cast<QProgressBar*>(
                    KUiDriver::findChild(w, QStringLiteral("progressBar")));
                // Below 20 the flag stays false and the next tick looks again, so the picture
                // shows a bar that has visibly moved.
                if (bar && bar->value() >= 20) {
                    progressTaken = savePicture(
                        grabScreenArea(&window),
                        out.filePath(pictureName(QStringLiteral("folio-progress"), &window)));
                }
            }
        }
    });
    watcher.start(15);
    window.triggerCommand(KActionReversePages,
                          KFolioMainWindow::toolbarEntrance(KActionReversePages));
    watcher.stop();
    if (!progressTaken)
        return fail(QStringLiteral("the progress dialog did not show; use a larger file"));
    return 0;
}
