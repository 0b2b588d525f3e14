// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// One state of a document as the threads that draw or scan it read it: the bytes of a PDF file of
// that state (implicitly shared, never copied), or, for a large file not changed since it was
// opened, its path; the password that opens it; each page's object number in it (0 where
// unknown). Made once per state and shared, read-only, through KPdfStateSnapshotPtr.

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

struct KPdfStateSnapshot
{
    QByteArray bytes;
    QString path; // only when `bytes` is empty
    QByteArray password;
    std::vector<int> pageObjects;

    bool isNull() const { return bytes.isEmpty() && path.isEmpty(); }
};

using KPdfStateSnapshotPtr = std::shared_ptr<const KPdfStateSnapshot>;
