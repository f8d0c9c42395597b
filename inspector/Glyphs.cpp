#include "inspector/Glyphs.h"

#include <QPainter>

namespace Glyphs {

namespace {

// Background of the keyed glyphs: a colour none of them draws with.
constexpr QRgb Key = qRgb(255, 0, 255);
constexpr QRgb Ink = qRgb(0, 0, 0);

QImage Blank(int width, int height, QRgb fill = Key)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

void Box(QImage &image, int left, int top, int size, QRgb frame)
{
    for (int i = 0; i < size; ++i) {
        image.setPixel(left + i, top, frame);
        image.setPixel(left + i, top + size - 1, frame);
        image.setPixel(left, top + i, frame);
        image.setPixel(left + size - 1, top + i, frame);
    }
    for (int y = top + 1; y < top + size - 1; ++y)
        for (int x = left + 1; x < left + size - 1; ++x)
            image.setPixel(x, y, qRgb(255, 255, 255));
}

// Triangle pointing down, width w (odd), its top row at y.
void DownTriangle(QImage &image, int left, int top, int width)
{
    for (int row = 0; 2 * row < width; ++row)
        for (int x = left + row; x < left + width - row; ++x)
            image.setPixel(x, top + row, Ink);
}

} // namespace

QImage Dot()
{
    QImage image = Blank(8, 3);
    for (int dot = 0; dot < 3; ++dot)
        for (int y = 1; y < 3; ++y)
            for (int x = 0; x < 2; ++x)
                image.setPixel(dot * 3 + x, y, Ink);
    return image;
}

QImage DropDownArrow()
{
    QImage image = Blank(7, 5);
    DownTriangle(image, 0, 1, 7);
    return image;
}

QImage Line()
{
    QImage image = Blank(90, 1, qRgb(0xD4, 0xD0, 0xC8));
    for (int x = 0; x < 90; x += 2)
        image.setPixel(x, 0, qRgb(0x80, 0x80, 0x80));
    return image;
}

QImage Close()
{
    QImage image = Blank(9, 11);
    Box(image, 0, 1, 9, qRgb(0x80, 0x80, 0x80));
    for (int i = 2; i <= 6; ++i) {
        image.setPixel(i, 5, Ink);
        image.setPixel(4, i + 1, Ink);
    }
    return image;
}

QImage Expand()
{
    QImage image = Blank(9, 11);
    Box(image, 0, 1, 9, qRgb(0x80, 0x80, 0x80));
    for (int i = 2; i <= 6; ++i)
        image.setPixel(i, 5, Ink);
    return image;
}

QImage Down()
{
    QImage image = Blank(5, 4);
    DownTriangle(image, 0, 0, 5);
    return image;
}

QImage Brush()
{
    QImage image = Blank(16, 16);
    QPainter painter(&image);
    painter.setPen(QColor(Ink));
    // A paint pot tipped to the right with a drop under its spout.
    painter.drawLine(3, 4, 8, 1);
    painter.drawLine(8, 1, 12, 7);
    painter.drawLine(12, 7, 7, 10);
    painter.drawLine(7, 10, 3, 4);
    painter.fillRect(QRect(13, 8, 2, 3), QColor(Ink));
    return image;
}

QImage AboutPicture()
{
    QImage image = Blank(32, 32, qRgb(255, 255, 255));
    QPainter painter(&image);
    painter.setPen(QColor(0x2E, 0x5C, 0x8A));
    painter.drawRect(3, 2, 25, 27);
    for (int y = 8; y <= 24; y += 4)
        painter.drawLine(7, y, 24, y);
    painter.fillRect(QRect(7, 5, 10, 2), QColor(0x2E, 0x5C, 0x8A));
    return image;
}

QImage Masked(const QImage &image, QPoint key)
{
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    if (!result.rect().contains(key))
        return result;
    const QRgb keyColor = result.pixel(key) | 0xFF000000u;
    for (int y = 0; y < result.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x)
            if ((line[x] | 0xFF000000u) == keyColor)
                line[x] = 0;
    }
    return result;
}

} // namespace Glyphs
