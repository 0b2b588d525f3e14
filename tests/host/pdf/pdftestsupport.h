// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// Helpers shared by the document-engine tests: independent tools (pdftotext, qpdf) to read
// results back, and a page-operation callback that pauses or cancels at a chosen unit.

#include "ikpagesoperacallback.h"

#include <QByteArray>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace pdftest {

// What the document's progress reports must be for an operation that did `done` of `total`
// units: rising percents (each report a higher percent than the one before, but for a last report
// of a stopped operation, which names the units done), ending at `done`; none when nothing was
// done. Empty when they are, else what is wrong.
inline QString checkReports(const std::vector<std::pair<int, int>>& reports, int done, int total)
{
    if (done == 0)
        return reports.empty() ? QString() : QStringLiteral("reports without a unit done");
    if (reports.empty())
        return QStringLiteral("no report");
    int lastPercent = 0;
    int lastDone = 0;
    for (size_t i = 0; i < reports.size(); ++i) {
        const auto [current, of] = reports[i];
        const int percent = int(qint64(current) * 100 / of);
        const bool lastOfStopped = i + 1 == reports.size() && done < total;
        if (of != total || current <= lastDone || (percent <= lastPercent && !lastOfStopped))
            return QStringLiteral("report %1 (%2, %3) does not rise").arg(i).arg(current).arg(of);
        lastPercent = percent;
        lastDone = current;
    }
    if (reports.back().first != done)
        return QStringLiteral("the last report names %1 units, not %2")
            .arg(reports.back().first)
            .arg(done);
    return QString();
}

inline bool hasTool(const char* name)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty();
}

// Runs a tool to its end (or 60 s); its standard output, empty on failure.
inline QByteArray runTool(const QString& program, const QStringList& arguments,
                          int* exitCode = nullptr)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return QByteArray();
    }
    if (exitCode)
        *exitCode = p.exitCode();
    return p.readAllStandardOutput();
}

// Page `page` (1-based) as pdftotext reads it: "7" for a page showing "Page 7", "B" for a page
// without text, the raw text otherwise.
inline QString pageLabel(const QString& path, int page)
{
    const QString n = QString::number(page);
    const QString text = QString::fromUtf8(runTool(QStringLiteral("pdftotext"),
                                                   {QStringLiteral("-f"), n, QStringLiteral("-l"),
                                                    n, path, QStringLiteral("-")}))
                             .simplified();
    if (text.isEmpty())
        return QStringLiteral("B");
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^Page (\\d+)$")).match(text);
    return m.hasMatch() ? m.captured(1) : text;
}

// Every page's label, separated by spaces: "1 B B 2 3".
inline QString pageLabels(const QString& path, int pages)
{
    QStringList out;
    for (int i = 1; i <= pages; ++i)
        out << pageLabel(path, i);
    return out.join(QLatin1Char(' '));
}

inline int qpdfPageCount(const QString& path)
{
    int code = -1;
    const QByteArray out =
        runTool(QStringLiteral("qpdf"), {QStringLiteral("--show-npages"), path}, &code);
    return code == 0 ? out.trimmed().toInt() : -1;
}

// qpdf --check: 0 for a clean file (3 would be warnings).
inline int qpdfCheck(const QString& path, QByteArray* output = nullptr)
{
    int code = -1;
    const QByteArray out =
        runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}, &code);
    if (output)
        *output = out;
    return code;
}

// The arguments that give qpdf a file's password (none for an empty one).
inline QStringList qpdfPassword(const QByteArray& password)
{
    return password.isEmpty()
               ? QStringList()
               : QStringList{QStringLiteral("--password=") + QString::fromUtf8(password)};
}

// qpdf --check of a file that may need a password: 0 for a clean file.
inline int qpdfCheckWith(const QString& path, const QByteArray& password,
                         QByteArray* output = nullptr)
{
    int code = -1;
    const QByteArray out = runTool(
        QStringLiteral("qpdf"), qpdfPassword(password) << QStringLiteral("--check") << path, &code);
    if (output)
        *output = out;
    return code;
}

// Every page's label (see pageLabel) of a file that may need a password, in order.
inline QStringList pageLabelList(const QString& path, int pages, const QByteArray& password)
{
    QStringList out;
    for (int i = 1; i <= pages; ++i) {
        const QString n = QString::number(i);
        QStringList arguments{QStringLiteral("-f"), n, QStringLiteral("-l"), n};
        if (!password.isEmpty())
            arguments << QStringLiteral("-upw") << QString::fromUtf8(password);
        const QString text = QString::fromUtf8(runTool(QStringLiteral("pdftotext"),
                                                       arguments << path << QStringLiteral("-")))
                                 .simplified();
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^Page (\\d+)$")).match(text);
        out << (text.isEmpty() ? QStringLiteral("B") : m.hasMatch() ? m.captured(1) : text);
    }
    return out;
}

// The decoded content of each page, in order, as qpdf decrypts and uncompresses it: its QDF
// form marks every content stream with the page it belongs to. Empty when qpdf fails.
inline QList<QByteArray> pageContents(const QString& path, const QByteArray& password = {})
{
    int code = -1;
    const QByteArray qdf =
        runTool(QStringLiteral("qpdf"),
                qpdfPassword(password)
                    << QStringLiteral("--qdf") << QStringLiteral("--object-streams=disable")
                    << QStringLiteral("--decrypt") << path << QStringLiteral("-"),
                &code);
    QList<QByteArray> pages;
    if (code != 0 && code != 3)
        return pages;
    static const QByteArray marker = "%% Contents for page ";
    for (int at = qdf.indexOf(marker); at >= 0; at = qdf.indexOf(marker, at + 1)) {
        const int page = qdf.mid(at + marker.size(), 12).split('\n').value(0).trimmed().toInt();
        const int begin = qdf.indexOf("\nstream\n", at);
        const int end = begin < 0 ? -1 : qdf.indexOf("\nendstream", begin + 8);
        if (page <= 0 || end < 0)
            return QList<QByteArray>();
        while (pages.size() < page)
            pages << QByteArray();
        pages[page - 1] += qdf.mid(begin + 8, end - begin - 8);
    }
    return pages;
}

// qpdf's account of a file's security (revision, permissions, methods, key length, which
// password `password` is), the same for two files whose security is the same.
inline QByteArray qpdfEncryption(const QString& path, const QByteArray& password)
{
    const QStringList given = qpdfPassword(password);
    return runTool(QStringLiteral("qpdf"),
                   given + QStringList{QStringLiteral("--show-encryption"), path}) +
           runTool(QStringLiteral("qpdf"),
                   given + QStringList{QStringLiteral("--json=2"),
                                       QStringLiteral("--json-key=encrypt"), path});
}

// Pauses or cancels the operation once `at` units are done; records the progress reports. The
// units are counted by the checks the document makes before each one (waitIfPaused, then
// isCanceled), not by the reports, which the document thins out.
// Reference counting does nothing: the test owns the object.
class Callback final : public IKPagesOperaCallback
{
public:
    enum class Action { None, Pause, Cancel };
    explicit Callback(Action action = Action::None, int at = -1) : m_action(action), m_at(at) {}

    HRESULT QueryInterface(const KIID&, void** object) override
    {
        if (object)
            *object = nullptr;
        return E_NOTIMPL;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }

    void onProgress(int current, int total) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reports.push_back({current, total});
        m_changed.notify_all();
    }
    bool isCanceled() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_canceled;
    }
    void waitIfPaused() override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Before unit m_checks + 1, with m_checks units done.
        if (m_checks++ == m_at) {
            if (m_action == Action::Pause)
                m_paused = true;
            if (m_action == Action::Cancel)
                m_canceled = true;
        }
        if (!m_paused)
            return;
        m_waiting = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !m_paused; });
        m_waiting = false;
    }
    void cancel() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_canceled = true;
        m_paused = false;
        m_changed.notify_all();
    }
    void setPaused(bool paused) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_paused = paused;
        m_changed.notify_all();
    }

    // Blocks until the operation waits in its pause, or `ms` passed; true when it waits.
    bool waitUntilPaused(int ms)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(ms),
                                  [this] { return m_waiting; });
    }
    std::vector<std::pair<int, int>> reports() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_reports;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    Action m_action;
    int m_at;
    int m_checks = 0;
    bool m_paused = false;
    bool m_waiting = false;
    bool m_canceled = false;
    std::vector<std::pair<int, int>> m_reports;
};

} // namespace pdftest
