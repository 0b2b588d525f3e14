// SPDX-License-Identifier: AGPL-3.0-or-later
#include "core/kpageselection.h"

#include "foliotest.h"
#include "khostapplication.h"
#include "kpdfhostdocument.h"
#include "kpdfhostview.h"
#include "kthumbnailpanemodel.h"

// Reading the selection from the reference host: the document's own selection, the current page
// by default, and the thumbnail pane's last word when it has focus.
class tst_ReadPageSelection : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void withoutAFrameTheRecordStaysEmpty();
    void defaultsToTheCurrentPage();
    void takesTheDocumentSelection();
    void thumbnailPaneHasTheLastWord_data();
    void thumbnailPaneHasTheLastWord();

private:
    // Each call starts with a fresh record, so nothing from an earlier read can hide a field that
    // was not filled in.
    KPdfPageSelection read(bool paneFlag = false)
    {
        KPdfPageSelection s;
        readPageSelection(s, m_app.get(), paneFlag);
        return s;
    }
    KComPtr<KHostApplication> m_app;
    KComPtr<KPdfHostDocument> m_document;
};

void tst_ReadPageSelection::init()
{
    QString error;
    m_document = KPdfHostDocument::open(foliotest::dataFile(QStringLiteral("sample.pdf")), &error);
    QVERIFY2(m_document, qPrintable(error));
    m_app = KHostApplication::create();
    m_app->setDocument(m_document.get(), static_cast<IKPdfView*>(m_document->view()), m_document->frame());
}

void tst_ReadPageSelection::cleanup()
{
    // The application goes first, since it was given pointers to the document, its view and its
    // frame.
    m_app.reset();
    m_document.reset();
}

void tst_ReadPageSelection::withoutAFrameTheRecordStaysEmpty()
{
    m_app->setDocument(nullptr, nullptr, nullptr);
    QVERIFY(read().isEmpty());
    KPdfPageSelection none;
    // A null application is accepted and leaves the record as it was.
    readPageSelection(none, nullptr, false);
    QVERIFY(none.isEmpty());
}

void tst_ReadPageSelection::defaultsToTheCurrentPage()
{
    m_document->view()->setCurrentPage(3);
    const KPdfPageSelection s = read();
    QVERIFY(s.isList);
    // With nothing selected, the current page comes back as a list of one. Index 3 is shown as
    // page 4.
    QCOMPARE(s.pages, (std::vector<std::int32_t>{3}));
    QCOMPARE(pageSelectionCount(s), 1);
    QCOMPARE(formatPageSelection(s), QStringLiteral("4"));
}

void tst_ReadPageSelection::takesTheDocumentSelection()
{
    KPdfPageSelection range;
    range.first = 2;
    range.last = 5;
    m_document->setDocumentSelection(range);
    const KPdfPageSelection s = read();
    // The selection keeps its form: a range is not turned into a list. Indexes 2 to 5 give 5 - 2 +
    // 1 = 4 pages, shown as 3-6.
    QCOMPARE(s, range);
    QCOMPARE(pageSelectionCount(s), 4);
    QCOMPARE(formatPageSelection(s), QStringLiteral("3-6"));
}

void tst_ReadPageSelection::thumbnailPaneHasTheLastWord_data()
{
    QTest::addColumn<bool>("focus");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QVector<int>>("paneSelection");
    QTest::addColumn<QString>("text");
    // An empty selection in the focused pane counts as an answer: the result is empty and does not
    // fall back to the current page.
    QTest::addRow("focused, nothing selected") << true << true << QVector<int>{} << "";
    // The pane's order does not matter: 3 and 1 are shown as 2,4.
    QTest::addRow("focused, two pages") << true << true << QVector<int>{3, 1} << "2,4";
    // Focus alone is not enough, and neither is being shown, as the next row has it. In both cases
    // the pane is passed over and the current page 0 gives the text 1.
    QTest::addRow("focused but hidden") << true << false << QVector<int>{3, 1} << "1";
    QTest::addRow("shown without focus") << false << true << QVector<int>{3, 1} << "1";
}

void tst_ReadPageSelection::thumbnailPaneHasTheLastWord()
{
    QFETCH(bool, focus);
    QFETCH(bool, shown);
    QFETCH(QVector<int>, paneSelection);
    QFETCH(QString, text);
    KThumbnailPaneModel* pane = m_document->view()->thumbnailPane();
    // Page 0 is not in any pane selection of the table, so the text 1 can only come from the
    // fallback.
    m_document->view()->setCurrentPage(0);
    pane->setSelection(paneSelection);
    pane->setShown(shown);
    pane->setFocus(focus);
    // The one place that passes true; the other tests read with the flag off.
    const KPdfPageSelection s = read(true);
    QCOMPARE(formatPageSelection(s), text);
    QCOMPARE(s.isEmpty(), text.isEmpty());
}

FOLIO_TEST_MAIN(tst_ReadPageSelection)
#include "tst_readpageselection.moc"
