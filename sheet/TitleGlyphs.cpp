/*
 * Draws the small pictures of the title bars and drop-down buttons in code and keeps them in one
 * table. Each helper paints a picture on a transparent image, and TitleGlyph picks from the table
 * by the enumerator's value. The first call draws all nine; later calls return references to the
 * same images.
 */
#include "sheet/TitleGlyphs.h"

#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <QTransform>

#include <array>

namespace {

QImage Blank(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so whatever the painter leaves alone must be
    // cleared here.
    image.fill(Qt::transparent);
    return image;
}

// A filter button 11 x 11: a face with a raised (or pressed) edge and a
// small triangle; a column that filters shows its triangle in blue.
QImage FilterButton(bool down, bool filtered)
{
    QImage image = Blank(11, 11);
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, 11, 11), QColor(0xF0, 0xF0, 0xF0));
    const QColor light = down ? QColor(0x80, 0x80, 0x80) : Qt::white;
    const QColor dark = down ? Qt::white : QColor(0x80, 0x80, 0x80);
    painter.setPen(light);
    painter.drawLine(0, 0, 10, 0);
    painter.drawLine(0, 0, 0, 10);
    // Drawn second, so the shared corners (10, 0) and (0, 10) take this colour.
    painter.setPen(dark);
    painter.drawLine(10, 0, 10, 10);
    painter.drawLine(0, 10, 10, 10);
    // Held down, the triangle moves one pixel right and down: its tip goes from (5, 8) to (6, 9).
    const int shift = down ? 1 : 0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(filtered ? QColor(0x00, 0x00, 0xFF) : Qt::black);
    painter.drawPolygon(
        QPolygon({QPoint(2 + shift, 4 + shift), QPoint(9 + shift, 4 + shift), QPoint(5 + shift, 8 + shift)}));
    return image;
}

// The sort indicator: a grey triangle 9 wide in a 9 x 9 picture.
QImage SortArrow(bool up)
{
    QImage image = Blank(9, 9);
    QPainter painter(&image);
    // Without a pen only the interior is filled, so a corner at x = 9 ends the fill at pixel 8,
    // inside the picture.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x60, 0x60, 0x60));
    if (up)
        painter.drawPolygon(QPolygon({QPoint(4, 3), QPoint(0, 8), QPoint(9, 8)}));
    else
        painter.drawPolygon(QPolygon({QPoint(0, 3), QPoint(9, 3), QPoint(4, 8)}));
    return image;
}

// The drop place marker: a red arrow with a dark outline, 11 x 14.
QImage DropArrow(bool down)
{
    QImage image = Blank(11, 14);
    QPainter painter(&image);
    const QPolygon arrow(
        {QPoint(3, 0), QPoint(7, 0), QPoint(7, 7), QPoint(10, 7), QPoint(5, 13), QPoint(0, 7), QPoint(3, 7)});
    painter.setPen(QColor(0x80, 0x00, 0x00));
    painter.setBrush(QColor(0xE0, 0x20, 0x20));
    painter.drawPolygon(arrow);
    painter.end();
    if (down)
        return image;
    QTransform turn;
    // A negative angle turns counter-clockwise, so the down arrow points right and the picture
    // becomes 14 x 11.
    turn.rotate(-90);
    return image.transformed(turn);
}

QImage DropDownArrow()
{
    QImage image = Blank(7, 4);
    for (int y = 0; y < 4; ++y) {
        // Each row loses a pixel at both ends: 7, 5, 3, then 1.
        for (int x = y; x < 7 - y; ++x)
            image.setPixelColor(x, y, Qt::black);
    }
    return image;
}

} // namespace

const QImage &TitleGlyph(TTitleGlyph glyph)
{
    // The order must follow TTitleGlyph: SortUp is 4 and finds SortArrow(true) fifth. A new
    // enumerator needs its picture at the matching place and a larger array.
    static const std::array<QImage, 9> glyphs = {
        FilterButton(false, false),
        FilterButton(true, false),
        FilterButton(false, true),
        FilterButton(true, true),
        SortArrow(true),
        SortArrow(false),
        DropArrow(true),
        DropArrow(false),
        DropDownArrow(),
    };
    return glyphs[size_t(glyph)];
}
