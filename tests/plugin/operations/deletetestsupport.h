// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// What the delete command's tests share: the main window the module parents its windows to,
// a gate that holds a page operation after one unit, selections, page titles, and the
// answer of the delete dialog.

#include "ikapplication.h"
#include "kcomptr.h"
#include "kmodaldialoghelper.h"
#include "kpdfhostdocument.h"
#include "kpdfpageselection.h"

#include <QAtomicInt>
#include <QProcess>
#include <QRegularExpression>
#include <QPointer>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace deletetest {

// The first three names are what tests pass to KModalDialogHelper to pick the dialog an answer is
// meant for. Being const at namespace scope, the strings have internal linkage, so several test
// programs or sources can include this header without clashing definitions.
const QString kDialog = QStringLiteral("KxPdfDeletePagesDialog");
const QString kMessage = QStringLiteral("KxHostMessageDialog");
const QString kProgress = QStringLiteral("KxHostProgressDialog");
const QString kAllPages = QStringLiteral("can not delete all pages.Must keep at least one page.");
const QString kEnterNumber = QStringLiteral("Please enter a valid page number");
const QString kDeleteFailed = QStringLiteral("The pages could not be deleted.");

// The main window the module parents its windows to.
class MainWindow final : public IKMainWindow
{
public:
    // The new object already counts one reference, and adopt() takes over that one. With the
    // constructor and destructor private, the object lives on the heap and ends through Release().
    static KComPtr<MainWindow> create(QWidget* widget)
    {
        return KComPtr<MainWindow>::adopt(new MainWindow(widget));
    }
    HRESULT QueryInterface(const KIID& iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        // Both ids yield the same IKMainWindow pointer, and the reference added here belongs to
        // the caller. An unknown id clears the caller's pointer before failing, so no stale value
        // is left in it.
        if (iid == kiidOf<IUnknown>() || iid == kiidOf<IKMainWindow>()) {
            *object = static_cast<IKMainWindow*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // fetchAndAddOrdered returns the count before the addition, hence the + 1 to report the new
    // one.
    ULONG AddRef() override { return ULONG(m_refs.fetchAndAddOrdered(1) + 1); }
    ULONG Release() override
    {
        // The new count is kept in a local because the object may be gone by the return: from 1
        // the fetch gives 1, left becomes 0 and the object deletes itself.
        const int left = m_refs.fetchAndAddOrdered(-1) - 1;
        if (left == 0)
            delete this;
        return ULONG(left);
    }
    QWidget* Widget() override { return m_widget; }
    HRESULT PostNotify(const tqoPdfMainWindowNotify&) override { return S_OK; }

private:
    explicit MainWindow(QWidget* widget) : m_widget(widget) {}
    ~MainWindow() = default;
    QAtomicInt m_refs{1};
    // Not owned. The QPointer turns null when the widget is destroyed, so Widget() then returns
    // null instead of a dangling pointer.
    QPointer<QWidget> m_widget;
};

// Holds a page operation after one unit until released, or after 10 s.
class UnitGate
{
public:
    // The hook keeps a pointer to this gate, so the gate must outlive the last unit the document
    // reports. A unit that is never reported, such as -1, makes the gate count without holding.
    void holdAt(KPdfHostDocument* document, int unit)
    {
        document->setOperationUnitHookForTesting([this, unit](int done, int) {
            // Stored before the comparison and outside the lock, so unitsDone() already shows the
            // held unit's number while the operation stands still.
            m_done = done;
            if (done != unit)
                return;
            std::unique_lock<std::mutex> guard(m_lock);
            m_held = true;
            // The wait gives up the lock, so held() and release() can run meanwhile. The predicate
            // covers spurious wake-ups and a release that came first; as m_released is not reset,
            // a released gate does not hold again.
            m_changed.wait_for(guard, std::chrono::seconds(10), [this] { return m_released; });
        });
    }
    bool held()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_held;
    }
    int unitsDone() const { return m_done.load(); }
    void release()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_released = true;
        m_changed.notify_all();
    }
    // A failed QVERIFY leaves the test early; releasing here keeps the operation from sitting out
    // the 10 s.
    ~UnitGate() { release(); }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_released = false;
    std::atomic<int> m_done{0};
};

// The "Page N" title of every page, in order, from a compacted copy at `path` that qpdf finds
// sound; empty when the copy cannot be written or checked.
inline QStringList savedPageTitles(KPdfHostDocument* document, const QString& path)
{
    QString error;
    if (!document->saveAs(path, true, &error)) {
        qWarning() << "save failed:" << error;
        return {};
    }
    QProcess check;
    check.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    // Covers a qpdf that did not start, one that ran past 30 s, and one that reported a problem
    // through its exit code.
    if (!check.waitForFinished(30000) || check.exitCode() != 0) {
        qWarning() << "qpdf --check:" << check.readAllStandardOutput();
        return {};
    }
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(30000))
        return {};
    QStringList result;
    // pdftotext ends a page with a form feed, so "Page 1\f" and "Page 2\f" in a row split into two
    // titles and an empty tail, which is skipped. A page that yields no characters at all is
    // skipped in the same way.
    const QStringList pages =
        QString::fromUtf8(p.readAllStandardOutput()).split(QChar('\f'), Qt::SkipEmptyParts);
    for (const QString& page : pages) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("Page (\\d+)")).match(page);
        // A page with text but no title adds a null string, so the titles after it keep their
        // positions.
        result << (m.hasMatch() ? m.captured(0) : QString());
    }
    return result;
}

// Both ends are included and count from 1: titles(1, 6) gives six titles. A `from` above `to`
// gives an empty list.
inline QStringList titles(int from, int to)
{
    QStringList r;
    for (int i = from; i <= to; ++i)
        r << QStringLiteral("Page %1").arg(i);
    return r;
}

// The deleted numbers count from 1, like the titles: titlesExcept(6, {2, 3, 4}) leaves Page 1,
// Page 5 and Page 6.
inline QStringList titlesExcept(int count, const QVector<int>& deleted)
{
    QStringList r;
    for (int i = 1; i <= count; ++i)
        if (!deleted.contains(i))
            r << QStringLiteral("Page %1").arg(i);
    return r;
}

// The pages are zero-based and keep the given order, so a test can hand over an unsorted list such
// as {4, 1, 2}.
inline KPdfPageSelection listSelection(const std::vector<std::int32_t>& pages)
{
    KPdfPageSelection s;
    s.isList = true;
    s.pages = pages;
    return s;
}

// Zero-based with both ends included: (1, 3) is the three pages shown to the user as 2-4. isList
// keeps its default.
inline KPdfPageSelection rangeSelection(int first, int last)
{
    KPdfPageSelection s;
    s.first = first;
    s.last = last;
    return s;
}

// Answers the delete dialog: keeps the selection, or types `range` key by key; then OK.
inline KModalDialogHelper::Action chooseAndConfirm(const QString& range,
                                                   QPointer<QWidget>* seen = nullptr)
{
    // The text is captured by value because the action runs after this function has returned.
    // `seen` is a plain pointer, so the caller's QPointer must outlive the action.
    return [range, seen](QWidget* dialog, KUiDriver& driver) {
        if (seen)
            *seen = dialog;
        // Null and empty differ: a null range leaves the dialog's mode alone, while an empty one
        // switches to the range mode and types nothing.
        if (!range.isNull()) {
            QVERIFY(driver.click(dialog, QStringLiteral("QRadioBtn_inputPagesBtn")));
            if (!range.isEmpty())
                QVERIFY(driver.typeText(dialog, QStringLiteral("QTextEdit_inputPage"), range));
        }
        QVERIFY(driver.click(dialog, QStringLiteral("QPushBtn_btnOk")));
    };
}

} // namespace deletetest

// Lets the type be a column in QTest data tables and be read by QFETCH. The macro has to stand at
// global scope, outside the namespace above.
Q_DECLARE_METATYPE(KPdfPageSelection)
