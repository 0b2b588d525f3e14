// SPDX-License-Identifier: AGPL-3.0-or-later
#include "operations/insert/kxpdfinsertpagesdialog.h"

#include "foliotest.h"
#include "khostapplication.h"
#include "kpdffixtures.h"
#include "kpdfhostdocument.h"
#include "kpdfhostview.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

// The insert dialog's page-size part without a command: presets, typed sizes, direction and
// the clamp of the sides, on a prepared dialog of an A4 document (595 x 842 points).
class tst_InsertPagesDialog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void picksPresetsInTheirDirection_data();
    void picksPresetsInTheirDirection();
    void typedSizesFindTheirPreset_data();
    void typedSizesFindTheirPreset();
    void directionSwapsTheSides_data();
    void directionSwapsTheSides();
    void clampsTheSidesOnFocus_data();
    void clampsTheSidesOnFocus();
    void preparesFromTheDocumentAndTheRequest();

private:
    // Finds a widget by its type and its qtspyName property, not by its object name. It returns
    // the first match, or null when no child of that type has the name.
    template <class T> T* child(const char* name) const
    {
        for (T* w : m_dialog->findChildren<T*>())
            if (w->property("qtspyName").toString() == QLatin1String(name))
                return w;
        return nullptr;
    }
    QString sizeText() const
    {
        return child<QLineEdit>("edtPageWidth")->text() + QLatin1Char('x') +
               child<QLineEdit>("edtPageHeight")->text();
    }
    // setText() does not send editingFinished, so the signal is sent by hand to act as a user who
    // has finished typing.
    void type(const char* edit, const QString& text)
    {
        child<QLineEdit>(edit)->setText(text);
        emit child<QLineEdit>(edit)->editingFinished();
    }

    QTemporaryDir m_dir;
    KComPtr<KHostApplication> m_app;
    KComPtr<KPdfHostDocument> m_document;
    KPdfPagesOperaParam m_request;
    KxPdfInsertPagesDialog* m_dialog = nullptr;
};

// Runs before each test. The document and the application have to be in place before the dialog is
// prepared, because its default size and page count come from the open document.
void tst_InsertPagesDialog::init()
{
    const QString path = m_dir.filePath(QStringLiteral("a4.pdf"));
    QVERIFY(KPdfFixtures::writeNumberedPdf(path, 4, QSizeF(595, 842)));
    QString error;
    m_document = KPdfHostDocument::open(path, &error);
    QVERIFY2(m_document, qPrintable(error));
    m_app = KHostApplication::create();
    m_app->setDocument(m_document.get(), static_cast<IKPdfView*>(m_document->view()),
                       m_document->frame());
    static_cast<KxApplication*>(qApp)->setCoreApplication(m_app.get());
    m_request = KPdfPagesOperaParam();
    m_request.kind = KPdfOperaBlankPages;
    m_request.range.isList = true;
    // Zero-based and out of order on purpose; the dialog has to show these pages as 1-3.
    m_request.range.pages = {2, 0, 1};
    m_dialog = new KxPdfInsertPagesDialog(nullptr);
    // The dialog receives the address of m_request, which is a member and so stays valid for as
    // long as the dialog lives.
    QCOMPARE(m_dialog->Set_UserData(&m_request), S_OK);
}

// The dialog goes first, while the application and document it was prepared from still exist. It
// is given back with Release() and the pointer is cleared, so that a later init() that stops early
// cannot lead to a second release.
void tst_InsertPagesDialog::cleanup()
{
    if (m_dialog)
        m_dialog->Release();
    m_dialog = nullptr;
    static_cast<KxApplication*>(qApp)->setCoreApplication(nullptr);
    m_app.reset();
    m_document.reset();
}

// The entries of the size list are 0 for the document's own size, 1 to 6 for A1 to A6, 7 to 12 for
// B1 to B6 and 13 for the custom size. Sizes are in millimetres, width first.
void tst_InsertPagesDialog::picksPresetsInTheirDirection_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("size");
    QTest::addRow("A1") << 1 << "594x841";
    QTest::addRow("A4") << 4 << "210x297";
    QTest::addRow("A6") << 6 << "105x148";
    QTest::addRow("B1") << 7 << "707x1000";
    QTest::addRow("B6") << 12 << "125x176";
    // Points are turned into millimetres and rounded down: 595 / 72 * 25.4 is about 209.9 and
    // becomes 209, so this entry differs from A4 with its 210.
    QTest::addRow("document's size") << 0 << "209x297";
}

void tst_InsertPagesDialog::picksPresetsInTheirDirection()
{
    QFETCH(int, entry);
    QFETCH(QString, size);
    auto* direction = child<QComboBox>("cbInsertDirection");
    direction->setCurrentIndex(1); // transverse first: a preset puts it back
    auto* presets = child<QComboBox>("cbPageSize");
    presets->setCurrentIndex(entry);
    // Setting the index from code does not send activated, which stands for a choice made by the
    // user, so the test sends it.
    emit presets->activated(entry);
    QCOMPARE(sizeText(), size);
    QCOMPARE(direction->currentIndex(), 0);
}

// Direction 0 is upright and 1 is across. A preset is found with its sides swapped too: 297 x 210
// is A4 across. The last column is empty where a preset matches, and the custom entry is then not
// checked.
void tst_InsertPagesDialog::typedSizesFindTheirPreset_data()
{
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("direction");
    QTest::addColumn<QString>("custom");
    QTest::addRow("A4 across") << "297"
                               << "210" << 4 << 1 << "";
    QTest::addRow("B5 upright") << "176"
                                << "250" << 11 << 0 << "";
    QTest::addRow("custom") << "300"
                            << "400" << 13 << 0 << "The custom(300x400mm)";
    QTest::addRow("custom across") << "400"
                                   << "300" << 13 << 1 << "The custom(400x300mm)";
}

void tst_InsertPagesDialog::typedSizesFindTheirPreset()
{
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(int, entry);
    QFETCH(int, direction);
    QFETCH(QString, custom);
    // The width is set without a signal and only the height is finished, so the search for a
    // preset runs once, with both new sides in place.
    child<QLineEdit>("edtPageWidth")->setText(width);
    type("edtPageHeight", height);
    auto* presets = child<QComboBox>("cbPageSize");
    QCOMPARE(presets->currentIndex(), entry);
    QCOMPARE(child<QComboBox>("cbInsertDirection")->currentIndex(), direction);
    if (!custom.isEmpty()) {
        QCOMPARE(presets->itemText(13), custom);
        QVERIFY(!presets->itemData(13, Qt::SizeHintRole).isValid()); // listed now
    }
}

void tst_InsertPagesDialog::directionSwapsTheSides_data()
{
    QTest::addColumn<QString>("size");
    QTest::addColumn<int>("direction");
    QTest::addColumn<QString>("after");
    QTest::addRow("upright to across") << "210x297" << 1 << "297x210";
    QTest::addRow("across to upright") << "297x210" << 0 << "210x297";
    // With equal sides a swap changes nothing, so the text stays as it is.
    QTest::addRow("square stays") << "300x300" << 1 << "300x300";
}

void tst_InsertPagesDialog::directionSwapsTheSides()
{
    QFETCH(QString, size);
    QFETCH(int, direction);
    QFETCH(QString, after);
    const QStringList sides = size.split(QLatin1Char('x'));
    child<QLineEdit>("edtPageWidth")->setText(sides.at(0));
    child<QLineEdit>("edtPageHeight")->setText(sides.at(1));
    auto* combo = child<QComboBox>("cbInsertDirection");
    // Blocks the combo's signals while it is put on the opposite direction; otherwise that change
    // could already swap the sides. The direct call below is then the only swap.
    const QSignalBlocker block(combo);
    combo->setCurrentIndex(direction == 0 ? 1 : 0);
    m_dialog->onCbInsertDirection(direction);
    QCOMPARE(sizeText(), after);
}

// Each side is held between 1 and 5080 mm. An empty edit counts as too small and becomes 1.
void tst_InsertPagesDialog::clampsTheSidesOnFocus_data()
{
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QString>("clamped");
    QTest::addRow("zero width") << "0"
                                << "297"
                                << "1x297";
    QTest::addRow("empty height") << "210"
                                  << ""
                                  << "210x1";
    QTest::addRow("6000 width") << "6000"
                                << "297"
                                << "5080x297";
    QTest::addRow("both out") << "99999"
                              << "0"
                              << "5080x1";
}

void tst_InsertPagesDialog::clampsTheSidesOnFocus()
{
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(QString, clamped);
    child<QLineEdit>("edtPageWidth")->setText(width);
    child<QLineEdit>("edtPageHeight")->setText(height);
    QFocusEvent out(QEvent::FocusOut);
    // Only the width edit loses the focus, yet both sides must be clamped, as the rows with a bad
    // height show.
    QCoreApplication::sendEvent(child<QLineEdit>("edtPageWidth"), &out);
    QCOMPARE(sizeText(), clamped);
    QCOMPARE(m_dialog->customSize(),
             QSize(clamped.section('x', 0, 0).toInt(), clamped.section('x', 1, 1).toInt()));
    // And the size a confirm sends is inside the limits whatever the edits hold.
    child<QLineEdit>("edtPageWidth")->setText(QStringLiteral("0"));
    child<QLineEdit>("edtPageHeight")->setText(QStringLiteral("70000"));
    // No focus event came after these texts, so the limits are applied here as well. The 0 becomes
    // 1 mm, about 2.83 points, and 70000 becomes 5080 mm, which is 200 inches or 14400 points.
    QCOMPARE(m_dialog->confirmedSizePoints(), QSizeF(1.0f * 72.0f / 25.4f, 14400.0f));
}

void tst_InsertPagesDialog::preparesFromTheDocumentAndTheRequest()
{
    // The document's size in whole millimetres, the pages as one-based text, the page count.
    QCOMPARE(child<QComboBox>("cbPageSize")->itemText(0),
             QStringLiteral("Default document size (209x297mm)"));
    QCOMPARE(sizeText(), QStringLiteral("209x297"));
    // The request's 2, 0, 1 is sorted, counted from one and joined into a range.
    QCOMPARE(child<QLineEdit>("edtDesPageNum")->text(), QStringLiteral("1-3"));
    QCOMPARE(child<QLabel>("lbTotalPages")->text(), QStringLiteral("(4 pages in total)"));
    QCOMPARE(child<QSpinBox>("sbInsertCount")->value(), 1);
    QCOMPARE(child<QSpinBox>("sbInsertCount")->maximum(), 1000);
    // Without a stored size the custom entry is kept out of the open list.
    QCOMPARE(child<QComboBox>("cbPageSize")->itemData(13, Qt::SizeHintRole).toSize(), QSize(0, 0));
    QCOMPARE(m_dialog->objectName(), QStringLiteral("KxPdfInsertPagesDialog"));
    // The request asks for blank pages, so the dialog is not in its file mode.
    QVERIFY(!m_dialog->isFileMode());
}

FOLIO_TEST_MAIN(tst_InsertPagesDialog)
#include "tst_insertpagesdialog.moc"
