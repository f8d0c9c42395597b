/*
 * Paints small pictures and the two zoom cursors with QPainter, so no image files are loaded. Each
 * picture starts as a transparent image of fixed size from Blank, is built up from plain shapes
 * and is returned by value. Shared helpers draw the sheet of paper, the arrows and the magnifying
 * glass at pixel positions that the caller gives. The sheet and the glass leave their own pen and
 * brush on the painter, so a caller sets its colours again before drawing on. Positions are
 * written for one image size and have to change with it.
 */
#include "print/PrintGlyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {
// A new QImage holds undefined pixels, so it must be filled before painting.
QImage Blank(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A sheet of paper with a folded corner and a few lines of text, its number
// written on it when given.
void DrawSheet(QPainter &p, const QRect &r, const QString &number)
{
    // The lower bound keeps the corner visible on small sheets: 10 wide gives 3 instead of 2,
    // while 22 wide gives 5.
    const int fold = qMax(3, r.width() / 4);
    QPolygon outline;
    outline << r.topLeft() << QPoint(r.right() - fold, r.top()) << QPoint(r.right(), r.top() + fold)
            << r.bottomRight() << r.bottomLeft();
    p.setPen(QColor(64, 64, 64));
    p.setBrush(Qt::white);
    p.drawPolygon(outline);
    p.drawLine(r.right() - fold, r.top(), r.right() - fold, r.top() + fold);
    p.drawLine(r.right() - fold, r.top() + fold, r.right(), r.top() + fold);
    if (!number.isEmpty()) {
        QFont font = p.font();
        font.setPixelSize(qMax(7, r.height() / 2));
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(r.adjusted(1, fold / 2, 0, 0), Qt::AlignCenter, number);
    }
}

void Arrow(QPainter &p, int x, int y, int dir, int size)
{
    // A solid triangle pointing left (dir -1) or right (dir 1) with its tip at x.
    QPolygon tri;
    tri << QPoint(x, y) << QPoint(x - dir * size, y - size) << QPoint(x - dir * size, y + size);
    p.drawPolygon(tri);
}

// The tip is at x and y; dir -1 points up and 1 down. A tip at 7,3 with size 4 pointing up has its
// base at y 7, from x 3 to 11.
void VerticalArrow(QPainter &p, int x, int y, int dir, int size)
{
    QPolygon tri;
    tri << QPoint(x, y) << QPoint(x - size, y - dir * size) << QPoint(x + size, y - dir * size);
    p.drawPolygon(tri);
}

// A null sign leaves the lens empty, a plus draws both strokes and any other sign only the
// horizontal one.
void DrawMagnifier(QPainter &p, int x, int y, int lens, QChar sign)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(QColor(230, 240, 255));
    p.drawEllipse(QRect(x, y, lens, lens));
    p.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap));
    const int handle = x + lens - lens / 7;
    p.drawLine(handle, y + lens - lens / 7, handle + lens / 2, y + lens + lens / 3);
    if (!sign.isNull()) {
        p.setPen(QPen(Qt::black, 2));
        const int c = x + lens / 2, m = y + lens / 2, a = lens / 4;
        p.drawLine(c - a, m, c + a, m);
        if (sign == QLatin1Char('+'))
            p.drawLine(c, m - a, c, m + a);
    }
}

QCursor MagnifierCursor(QChar sign)
{
    QImage image = Blank(32, 32);
    QPainter p(&image);
    DrawMagnifier(p, 2, 2, 14, sign);
    p.end();
    // The hot spot is the centre of the lens, which starts at 2 and is 14 wide: 2 + 7 = 9. It has
    // to move with the lens.
    return QCursor(QPixmap::fromImage(image), 9, 9);
}
} // namespace

namespace PrintGlyphs {

QImage Tool(TToolGlyph glyph)
{
    QImage image = Blank(16, 16);
    QPainter p(&image);
    const QColor ink(0, 0, 0);
    p.setPen(ink);
    p.setBrush(ink);
    switch (glyph) {
    case TToolGlyph::Print:
        p.setBrush(Qt::white);
        // With a one-pixel pen drawRect covers one pixel more than the given width and height, so
        // this is 8 by 6.
        p.drawRect(4, 1, 7, 5);
        p.setBrush(QColor(192, 192, 192));
        p.drawRect(1, 6, 13, 6);
        p.setBrush(Qt::white);
        p.drawRect(4, 10, 7, 4);
        p.setPen(QColor(0, 160, 0));
        p.drawPoint(12, 8);
        break;
    case TToolGlyph::PageSetup:
        DrawSheet(p, QRect(2, 1, 10, 13), QString());
        p.setPen(QColor(0, 0, 160));
        for (int y = 5; y <= 11; y += 2)
            p.drawLine(4, y, 9, y);
        p.setPen(QColor(160, 0, 0));
        p.drawLine(13, 3, 13, 14);
        p.drawLine(12, 3, 14, 3);
        p.drawLine(12, 14, 14, 14);
        break;
    case TToolGlyph::Magnifier:
        // The painter has to be ended before its image is replaced. The new begin resets pen and
        // brush, which DrawMagnifier sets itself.
        p.end();
        image = Blank(16, 16);
        p.begin(&image);
        DrawMagnifier(p, 1, 1, 9, QChar());
        break;
    case TToolGlyph::First:
        p.drawRect(3, 3, 1, 9);
        Arrow(p, 5, 7, -1, 5);
        // The base of this triangle reaches x 15, the last column of the image.
        Arrow(p, 10, 7, -1, 5);
        break;
    case TToolGlyph::Prior:
        Arrow(p, 5, 7, -1, 5);
        break;
    case TToolGlyph::Next:
        Arrow(p, 10, 7, 1, 5);
        break;
    case TToolGlyph::Last:
        Arrow(p, 6, 7, 1, 5);
        Arrow(p, 11, 7, 1, 5);
        p.drawRect(12, 3, 1, 9);
        break;
    case TToolGlyph::Exit:
        p.setBrush(QColor(150, 90, 40));
        p.drawRect(3, 1, 9, 13);
        p.setBrush(Qt::black);
        p.drawRect(5, 3, 5, 9);
        p.setPen(QColor(240, 200, 0));
        p.drawPoint(9, 8);
        break;
    case TToolGlyph::PageUp:
        VerticalArrow(p, 7, 3, -1, 4);
        VerticalArrow(p, 7, 8, -1, 4);
        break;
    case TToolGlyph::PageDown:
        VerticalArrow(p, 7, 8, 1, 4);
        VerticalArrow(p, 7, 13, 1, 4);
        break;
    }
    return image;
}

QCursor ZoomInCursor()
{
    return MagnifierCursor(QLatin1Char('+'));
}

QCursor ZoomOutCursor()
{
    return MagnifierCursor(QLatin1Char('-'));
}

QImage Printer()
{
    QImage image = Blank(18, 16);
    QPainter p(&image);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(5, 1, 8, 5);
    p.setBrush(QColor(128, 128, 128));
    p.drawRect(1, 6, 15, 6);
    p.setBrush(Qt::white);
    p.drawRect(5, 10, 8, 4);
    p.setPen(QColor(0, 200, 0));
    p.drawPoint(14, 8);
    return image;
}

QImage Collate()
{
    QImage image = Blank(74, 53);
    QPainter p(&image);
    for (int copy = 0; copy < 2; ++copy) {
        const int x = copy * 38;
        // From 3 down to 1, so that page 1 is painted last and lies on top. The second set ends at
        // 38 + 12 + 22 = 72, within the 74 pixels.
        for (int page = 3; page >= 1; --page) {
            const int offset = (page - 1) * 6;
            DrawSheet(p, QRect(x + offset, offset, 22, 28 + 0), QString::number(page));
        }
    }
    return image;
}

QImage NonCollate()
{
    QImage image = Blank(92, 40);
    QPainter p(&image);
    // One pile per page with two copies each, the front copy painted last.
    for (int page = 1; page <= 3; ++page) {
        const int x = (page - 1) * 31;
        for (int copy = 1; copy >= 0; --copy)
            DrawSheet(p, QRect(x + copy * 6, copy * 6, 22, 28), QString::number(page));
    }
    return image;
}

QImage TrueType()
{
    QImage image = Blank(13, 11);
    QPainter p(&image);
    const auto tee = [&p](int x, int y, const QColor &color) {
        p.setPen(color);
        p.drawLine(x, y, x + 6, y);
        p.drawLine(x, y, x, y + 1);
        p.drawLine(x + 6, y, x + 6, y + 1);
        p.drawLine(x + 3, y, x + 3, y + 7);
        p.drawLine(x + 2, y + 7, x + 4, y + 7);
    };
    tee(0, 0, QColor(128, 128, 128));
    // Drawn after the grey one, so it covers it where they cross. Its foot is at 3 + 7 = 10, the
    // image's last row.
    tee(5, 3, Qt::black);
    return image;
}

} // namespace PrintGlyphs
