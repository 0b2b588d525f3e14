// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// A drawn page as plain bytes: 8-bit RGB, three bytes a pixel, rows packed and top row first.
// The document engine links QtCore only, so it hands pixels out in this form; where Qt Gui is
// linked, toQImage() wraps them without a copy.

#include <QByteArray>

#ifdef QT_GUI_LIB
#include <QImage>
#endif

struct KPdfRgbImage
{
    int width = 0;
    int height = 0;
    QByteArray pixels; // width * height * 3 bytes

    bool isNull() const { return width <= 0 || height <= 0 || pixels.size() < byteCount(); }
    int bytesPerLine() const { return width * 3; }
    int byteCount() const { return bytesPerLine() * height; }

#ifdef QT_GUI_LIB
    // A QImage::Format_RGB888 that shares these bytes (and keeps them alive); it copies them
    // only when written to.
    QImage toQImage() const
    {
        if (isNull())
            return QImage();
        auto* keep = new QByteArray(pixels);
        return QImage(
            reinterpret_cast<const uchar*>(keep->constData()), width, height, bytesPerLine(),
            QImage::Format_RGB888, [](void* bytes) { delete static_cast<QByteArray*>(bytes); },
            keep);
    }
#endif
};
