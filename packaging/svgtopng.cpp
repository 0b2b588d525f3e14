// SPDX-License-Identifier: AGPL-3.0-or-later
// svgtopng IN.svg SIZE OUT.png: the icon's PNG sizes for the desktop, rendered at build time.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

// Renders one SVG into a square PNG; exits with 0 on success, 2 for a wrong argument count and 1
// for unusable input or a failed save.
int main(int argc, char** argv)
{
    // Comes before the count check because Qt removes its own options, such as -platform
    // offscreen, from argc and argv.
    QGuiApplication app(argc, argv);
    if (argc != 4) {
        std::fputs("usage: svgtopng IN.svg SIZE OUT.png\n", stderr);
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    const int size = QByteArray(argv[2]).toInt();
    if (!renderer.isValid() || size <= 0) {
        std::fprintf(stderr, "svgtopng: cannot render %s at %s\n", argv[1], argv[2]);
        return 1;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialized pixels, which would show around the icon.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    return image.save(QString::fromLocal8Bit(argv[3]), "PNG") ? 0 : 1;
}
