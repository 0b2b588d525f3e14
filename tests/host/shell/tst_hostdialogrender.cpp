// SPDX-License-Identifier: AGPL-3.0-or-later
#include "khostdialogs.h"
#include "klitecontentdlg.h"
#include "kdrawhelper.h"
#include "kshadowborder.h"
#include "kxdialogmanager.h"

#include "foliotest.h"
#include "ikpdfprogresshost.h"
#include "kcomptr.h"
#include "teststringsmap.h"

#include <QDir>
#include <QPainter>

// Renders the host's dialogs to PNG files (for the documentation and for looking at them),
// under $FOLIO_RENDER_DIR or the build folder's "renders/".
class tst_HostDialogRender : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void rendersTheMessageDialog_data();
    void rendersTheMessageDialog();
    void rendersTheProgressDialog();
    void rendersTheLiteContentDialog();

private:
    // The dialog over a light backdrop with its shadow, as a user sees it.
    bool save(QWidget* dialog, const QString& name);
    QString m_dir;
};

void tst_HostDialogRender::initTestCase()
{
    // Done once before the tests, since two of them create their dialogs by number through the
    // manager.
    registerHostDialogs();
    m_dir = qEnvironmentVariable("FOLIO_RENDER_DIR",
                                 foliotest::binDirectory() + QStringLiteral("/../renders"));
    // mkpath also succeeds when the folder already exists, so repeated runs pass.
    QVERIFY(QDir().mkpath(m_dir));
}

// Draws the shadow and the dialog into one image and writes it as name.png in m_dir. Returns false
// if the window never appears or the file can't be written, which the callers turn into a test
// failure.
bool tst_HostDialogRender::save(QWidget* dialog, const QString& name)
{
    dialog->show();
    if (!QTest::qWaitForWindowExposed(dialog))
        return false;
    // The size must be final before the border is built and the image is measured from it.
    dialog->adjustSize();
    KShadowBorder border(dialog, nullptr, false, 20);
    border.updateFromHost();
    const int s = border.shadowWidth();
    // The shadow needs room on both sides: if s were 20, a 400 x 200 dialog would give a 440 x 240
    // image.
    QImage image(dialog->size() + QSize(2 * s, 2 * s), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0xf3, 0xf4, 0xf6));
    // Window background is left out of the flags here so that the light fill stays visible around
    // the shadow. The dialog is painted afterwards, shifted by s, so it lies on top.
    border.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    dialog->render(&image, QPoint(s, s), QRegion(),
                   QWidget::DrawWindowBackground | QWidget::DrawChildren);
    dialog->hide();
    return image.save(m_dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

void tst_HostDialogRender::rendersTheMessageDialog_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<bool>("no");
    QTest::addColumn<QString>("style");
    // The first column becomes the file name, so it must differ in each row or one picture would
    // overwrite another.
    QTest::addRow("ok") << "host-message-ok" << false << false << "";
    QTest::addRow("cancel") << "host-message-cancel" << true << false << "";
    QTest::addRow("warning") << "host-message-warning" << true << false << "Warning";
    QTest::addRow("save or continue") << "host-message-no" << false << true << "Warning";
}

void tst_HostDialogRender::rendersTheMessageDialog()
{
    QFETCH(QString, name);
    QFETCH(bool, cancel);
    QFETCH(bool, no);
    QFETCH(QString, style);
    // Declared before manager and dialog, so it is destroyed after both. That matters because the
    // map doesn't count references.
    TestStringsMap map{
        {QStringLiteral("Tips"),
         no ? QStringLiteral("The contents of the current editor have not been saved, and the "
                             "deletion of the page will result in the loss of the edited content.")
            : QStringLiteral("The selected pages will be deleted.")}};
    if (cancel)
        map.add(QStringLiteral("ShowCancel"), QStringLiteral("true"));
    // Options are added when wanted and otherwise left out, not set to "false". The "ok" row
    // passes just Tips, while "save or continue" passes Tips, ShowNo, OKTips, NoTips and Style.
    if (no) {
        map.add(QStringLiteral("ShowNo"), QStringLiteral("true"));
        map.add(QStringLiteral("OKTips"), QStringLiteral("Save"));
        map.add(QStringLiteral("NoTips"), QStringLiteral("Continue to delete"));
    }
    if (!style.isEmpty())
        map.add(QStringLiteral("Style"), style);
    KComPtr<KxDialogManager> manager = KComPtr<KxDialogManager>::adopt(KxDialogManager::create());
    KComPtr<IShellDialog> dialog;
    QVERIFY(kSucceeded(manager->CreateShellDialog(16392, &map, 0, 0, nullptr, dialog.put())));
    QWidget* w = nullptr;
    dialog->_Handle(&w);
    QVERIFY(save(w, name));
}

void tst_HostDialogRender::rendersTheProgressDialog()
{
    KComPtr<KxDialogManager> manager = KComPtr<KxDialogManager>::adopt(KxDialogManager::create());
    KComPtr<IShellDialog> dialog;
    QVERIFY(kSucceeded(manager->CreateShellDialog(16401, nullptr, 0, 0, nullptr, dialog.put())));
    KComPtr<IKPdfProgressHost> progress = dialog.query<IKPdfProgressHost>();
    progress->SetTitle(QStringLiteral("Is Deleting"));
    progress->SetMessage(QStringLiteral("Is Deleting"));
    // The range comes before the value, so that 42 lies within 0 to 100 when it is set.
    progress->SetRange(0, 100);
    progress->SetPrepareFlag(1);
    progress->SetValue(42, 0);
    QWidget* w = nullptr;
    dialog->_Handle(&w);
    QVERIFY(save(w, QStringLiteral("host-progress")));
}

void tst_HostDialogRender::rendersTheLiteContentDialog()
{
    // Built directly on the stack, without the manager, so its own address goes to save().
    KLiteContentDlg dialog(nullptr, 0);
    dialog.setTitle(QStringLiteral("delete empty pages"));
    dialog.setTitleIcon(KDrawHelper::loadIcon(QStringLiteral("deletepagetip")));
    dialog.setContent(
        QStringLiteral("Are there currently 3 empty pages? Are you sure you want to delete them?"));
    // Texts are set for buttons 0 and 2; button 1 is left as the constructor made it.
    dialog.setButtonText(0, QStringLiteral("delete now"));
    dialog.setButtonText(2, QStringLiteral("cancel"));
    QVERIFY(save(&dialog, QStringLiteral("lite-content")));
}

// The class with Q_OBJECT is defined in this .cpp, so the moc output has to be included here,
// after the class.
FOLIO_TEST_MAIN(tst_HostDialogRender)
#include "tst_hostdialogrender.moc"
