/*
 * Draws a small picture for a pick-list value and paints it beside the item's text. DrawItem runs
 * the whole path: LookOfRow turns a row name into a names list and a transparent pixel, Picture
 * draws the item's value, Transparent clears the background, and the canvas receives the result.
 * Pictures are drawn anew on each call and not kept. A value's position in its PageValues list
 * selects the drawing, so the style tables here must stay in step with those lists.
 */
#include "designer/pages/PickListPictures.h"

#include "designer/pages/PageValues.h"
#include "platform/canvas/Canvas.h"

#include <QPainter>
#include <QPainterPath>

namespace PickListPictures {

namespace {

const QRgb Paper = qRgb(255, 255, 255);

QImage Blank(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Paper);
    return image;
}

QImage BiasPicture(bool down)
{
    QImage image = Blank(20, 20);
    QPainter p(&image);
    p.setPen(QPen(Qt::black, 1));
    // The one-pixel outline covers 3 to 16 both ways, so the diagonals end in its corners; the
    // list's transparent pixel (3, 2) lies just above it, on paper.
    p.drawRect(3, 3, 13, 13);
    if (down)
        p.drawLine(3, 3, 16, 16);
    else
        p.drawLine(3, 16, 16, 3);
    return image;
}

QImage PenPicture(int style)
{
    QImage image = Blank(43, 20);
    if (style == 5) // psClear draws nothing
        return image;
    // Indexed by position in PenStyleNames, so style must be 0 to 6. Entry 5 only fills its place,
    // as that style has returned already; entry 6 is a solid line two pixels wide.
    static const Qt::PenStyle styles[] = {Qt::SolidLine,      Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                          Qt::DashDotDotLine, Qt::NoPen,    Qt::SolidLine};
    QPainter p(&image);
    p.setPen(QPen(Qt::black, style == 6 ? 2 : 1, styles[style], Qt::FlatCap));
    p.drawLine(2, 10, 40, 10);
    return image;
}

QImage BrushPicture(int style)
{
    QImage image = Blank(20, 20);
    static const Qt::BrushStyle styles[] = {Qt::SolidPattern, Qt::NoBrush,   Qt::HorPattern,   Qt::VerPattern,
                                            Qt::FDiagPattern, Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    QPainter p(&image);
    p.setPen(QPen(Qt::black, 1));
    // Style 0 fills in gray, so the black frame stays visible around it.
    p.setBrush(QBrush(style == 0 ? Qt::gray : Qt::black, styles[style]));
    p.drawRect(2, 2, 15, 15);
    return image;
}

QImage CursorPicture(int index)
{
    // Heights differ for a few cursors; the background stays at (0, 0).
    static const QStringList &names = PageValues::CursorNames();
    const QString &name = names.at(index);
    int width = 26, height = 22;
    if (name == QLatin1String("crDrag"))
        height = 27;
    else if (name == QLatin1String("crHandPoint"))
        height = 23;
    else if (name == QLatin1String("crMultiDrag") || name == QLatin1String("crSQLWait"))
        height = 30;
    QImage image = Blank(width, height);
    // Plain paper still has a size: the item shows nothing, yet its text moves right like that of
    // other cursors.
    if (name == QLatin1String("crNone"))
        return image;
    QPainter p(&image);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    // An arrow for every cursor, with a mark of its kind beside it.
    QPolygon arrow;
    arrow << QPoint(3, 2) << QPoint(3, 15) << QPoint(6, 12) << QPoint(9, 18) << QPoint(11, 17) << QPoint(8, 11)
          << QPoint(12, 11);
    p.drawPolygon(arrow);
    p.setBrush(Qt::black);
    p.setFont(QFont(QStringLiteral("Sans"), 6));
    // Skips the "cr" prefix and takes two letters: crDrag is marked "Dr".
    p.drawText(QRect(13, 2, width - 13, height - 4), Qt::AlignCenter, name.mid(2, 2));
    return image;
}

} // namespace

// Writes look only on a match; on false it keeps what the caller had in it.
bool LookOfRow(const QString &rowName, TListLook &look)
{
    const QString name = rowName.trimmed();
    auto is = [&](const char *n) { return name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
    if (is("BiasDirection"))
        look = {&PageValues::BiasDirectionNames(), 26, 22, QPoint(3, 2)};
    else if (is("BiasStyle"))
        look = {&PageValues::PenStyleNames(), 22, 50, QPoint(0, 0)};
    else if (is("BrushStyle"))
        look = {&PageValues::BrushStyleNames(), 30, 30, QPoint(1, 0)};
    else if (is("TopFrameStyle") || is("LeftFrameStyle") || is("RightFrameStyle") || is("BottomFrameStyle"))
        look = {&PageValues::PenStyleNames(), 22, 50, QPoint(0, 0)};
    else if (is("Cursor"))
        look = {&PageValues::CursorNames(), 32, 30, QPoint(0, 0)};
    else
        return false;
    return true;
}

QImage Picture(const QString &valueName)
{
    auto indexIn = [&](const QStringList &names) {
        for (int i = 0; i < names.size(); ++i)
            if (names[i].compare(valueName, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    // The lists are searched in turn and the first match wins; a name found in none of them ends
    // as a null image.
    int i = indexIn(PageValues::BiasDirectionNames());
    if (i >= 0)
        return BiasPicture(i == 0);
    if ((i = indexIn(PageValues::PenStyleNames())) >= 0)
        return PenPicture(i);
    if ((i = indexIn(PageValues::BrushStyleNames())) >= 0)
        return BrushPicture(i);
    if ((i = indexIn(PageValues::CursorNames())) >= 0)
        return CursorPicture(i);
    return QImage();
}

QImage Transparent(const QImage &picture, QPoint pixel)
{
    QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    if (!image.rect().contains(pixel))
        return image;
    // Alpha is forced to opaque on both sides, so only the colours are compared. Pixels inside a
    // drawing go too if they match, such as the arrow's white body.
    const QRgb key = image.pixel(pixel) | 0xFF000000u;
    for (int y = 0; y < image.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] | 0xFF000000u) == key)
                line[x] = 0;
    }
    return image;
}

int DrawItem(Canvas &canvas, const QString &rowName, int itemIndex, bool selected, const QRect &rect)
{
    TListLook look;
    if (!LookOfRow(rowName, look) || itemIndex < 0 || itemIndex >= look.Names->size())
        return 0;
    QImage picture = Picture(look.Names->at(itemIndex));
    if (picture.isNull())
        return 0;
    // White paper turns black and black lines turn white, so the key becomes black and the
    // background still drops out.
    if (selected)
        picture.invertPixels();
    // The transparent colour is read after the inversion, as the list shows it.
    const QImage shown = Transparent(picture, look.TransparentPixel);
    canvas.Draw(rect.left() + 1, rect.top() + (rect.height() - shown.height()) / 2, shown);
    // One pixel of space on either side: a picture 20 wide moves the text by 22.
    return shown.width() + 2;
}

} // namespace PickListPictures
