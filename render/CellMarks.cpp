/*
 * Works out where a cell's check box, picture or radio items go and paints them on a canvas.
 * FittedPictureSize gives a picture's size, PlaceBox aligns a size inside a box, and
 * DrawPictureInBox joins the two, then tiles, clips or stretches. Picture boxes stay in layout
 * units until TLayoutMap converts them for drawing. Clip and brush changes are undone before
 * return, and the picture and radio functions hand back the rect they cover.
 */
#include "render/CellMarks.h"

#include <QImage>
#include <QPainter>

#include "platform/canvas/Canvas.h"
#include "platform/canvas/CanvasTypes.h"
#include "platform/picture/Picture.h"

// Align 1 means the far edge, 2 the middle, other values the near edge. In an extent of 20 a size
// of 11 starts at offset 9, 4 or 0. A box larger than its area starts before it: extent 10 and
// size 13 give -3, or -1 when centred.
QRect PlaceBox(const QRect &area, int width, int height, int horAlign, int verAlign)
{
    const auto place = [](int nearEdge, int extent, int size, int align) {
        switch (align) {
        case 1:
            return nearEdge + extent - size;
        case 2:
            return nearEdge + (extent - size) / 2; // C++ division rounds toward zero
        default:
            return nearEdge;
        }
    };
    return QRect(place(area.left(), area.width(), width, horAlign), place(area.top(), area.height(), height, verAlign),
                 width, height);
}

// A picture of 200 by 100 in a box of 50 by 50 has ratios 4 and 2; the larger one limits, so the
// width is 50 and the height 100 * 50 / 200 = 25. A very long, thin picture can round down to 0,
// and DrawPictureInBox then draws nothing.
QSize FittedPictureSize(QSize natural, QSize box, bool stretch, bool fine)
{
    if (!stretch)
        return natural;
    if (!fine)
        return box;
    if (box.width() <= 0 || box.height() <= 0 || natural.width() <= 0 || natural.height() <= 0)
        return QSize(0, 0);
    const double xs = double(natural.width()) / box.width();
    const double ys = double(natural.height()) / box.height();
    if (ys >= xs)
        return QSize(int(qint64(natural.width()) * box.height() / natural.height()), box.height());
    return QSize(box.width(), int(qint64(natural.height()) * box.width() / natural.width()));
}

void DrawCheckBoxMark(Canvas &canvas, QRect rect, int state, bool enabled, bool flat, bool pushed, bool hot)
{
    if (rect.width() > rect.height())
        rect = QRect(rect.left() + (rect.width() - rect.height()) / 2, rect.top(), rect.height(), rect.height());
    else if (rect.height() > rect.width())
        rect = QRect(rect.left(), rect.top() + (rect.height() - rect.width()) / 2, rect.width(), rect.width());
    int flags = DFCS_BUTTONCHECK;
    if (state == 1)
        flags |= DFCS_CHECKED;
    else if (state != 0)
        flags |= DFCS_CHECKED | DFCS_BUTTON3STATE;
    if (!enabled)
        flags |= DFCS_INACTIVE;
    if (pushed)
        flags |= DFCS_PUSHED;
    if (!flat) {
        canvas.DrawFrameControl(rect, DFC_BUTTON, flags);
        return;
    }
    // The 3-D box one pixel larger with its outer edge clipped away, then a
    // flat frame where that edge was.
    const Canvas::ClipState clip = canvas.SaveClip();
    // For a rect of 11 by 11 the control is drawn 13 by 13 and its middle 9 by 9 shows. The clip
    // has to be restored before FrameRect, whose one-pixel ring lies outside it.
    canvas.IntersectClipRect(rect.adjusted(1, 1, -1, -1));
    canvas.DrawFrameControl(rect.adjusted(-1, -1, 1, 1), DFC_BUTTON, flags);
    canvas.RestoreClip(clip);
    const CanvasBrush brush = canvas.GetBrush();
    canvas.SetBrush({hot ? TColor(clBtnFace) : TColor(clBtnShadow), bsSolid});
    canvas.FrameRect(rect);
    canvas.SetBrush(brush);
}

void DrawGraphicTiled(Canvas &canvas, const Picture &picture, const QRect &rect, int tileWidth, int tileHeight,
                      const TLayoutMap &map)
{
    if (picture.Width() <= 0 || picture.Height() <= 0 || tileWidth <= 0 || tileHeight <= 0 || rect.width() <= 0 ||
        rect.height() <= 0)
        return;
    // Only the tiles that can show are drawn, still laid from the rect's
    // top-left: a tall cell costs what is in view. A mapped rect (a page)
    // is composed whole and stretched onto the canvas in one piece.
    QRect shown = rect;
    if (map.IsIdentity()) {
        shown = rect & canvas.ClipBox();
        if (shown.isEmpty())
            return;
    }
    // With a rect starting at 0, tiles 20 high and rows 50 to 109 in view, firstRow is 2 and
    // lastRow 5, so the image runs from 40 to 120 or to the rect's edge. The - 1 stops a view that
    // ends exactly on a tile border from adding a tile.
    const int firstRow = (shown.top() - rect.top()) / tileHeight;
    const int firstCol = (shown.left() - rect.left()) / tileWidth;
    const int lastRow = (BottomEdge(shown) - 1 - rect.top()) / tileHeight;
    const int lastCol = (RightEdge(shown) - 1 - rect.left()) / tileWidth;
    const QPoint origin(rect.left() + firstCol * tileWidth, rect.top() + firstRow * tileHeight);
    const QRect area = MakeRect(origin.x(), origin.y(), qMin(RightEdge(rect), rect.left() + (lastCol + 1) * tileWidth),
                                qMin(BottomEdge(rect), rect.top() + (lastRow + 1) * tileHeight));
    QImage tiles(area.size(), QImage::Format_ARGB32_Premultiplied);
    tiles.fill(Qt::transparent);
    {
        // The block ends the painter before the image goes to the canvas. Tiles reaching past the
        // rect are cut by the image's own size.
        QPainter painter(&tiles);
        for (int r = 0; r <= lastRow - firstRow; ++r)
            for (int c = 0; c <= lastCol - firstCol; ++c)
                picture.Draw(painter, QRectF(c * tileWidth, r * tileHeight, tileWidth, tileHeight));
    }
    if (map.IsIdentity())
        canvas.Draw(area.left(), area.top(), tiles);
    else
        canvas.StretchDraw(map.Rect(area), tiles);
}

namespace {

// A bitmap with its transparent colour left out.
QImage TransparentImage(const Picture &picture, TColor transparentColor)
{
    // The picture's own pixels stay untouched, since scanLine detaches a shared image. The
    // comparison leaves out alpha, and a match becomes 0, fully transparent.
    QImage image = picture.Image().convertToFormat(QImage::Format_ARGB32);
    const QRgb key = ToQColor(transparentColor).rgb() & 0xFFFFFF;
    for (int y = 0; y < image.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0xFFFFFF) == key)
                line[x] = 0;
    }
    return image;
}

} // namespace

QRect DrawPictureInBox(Canvas &canvas, const Picture &picture, const QRect &box, const TPictureLook &look,
                       const TLayoutMap &map)
{
    if (picture.Width() <= 0 || picture.Height() <= 0)
        return QRect();
    const QSize natural = look.Natural.isValid() ? look.Natural : picture.Size();
    const QSize size = FittedPictureSize(natural, box.size(), look.Stretch, look.Fine);
    if (size.width() <= 0 || size.height() <= 0)
        return QRect();
    const bool transparent = look.Transparent && picture.GetKind() == Picture::Kind::Bitmap;
    const auto draw = [&](const QRect &target) {
        if (transparent)
            canvas.StretchDraw(target, TransparentImage(picture, look.TransparentColor));
        else
            canvas.DrawPicture(target, picture);
    };
    if (look.Tile) {
        const QSize tile = look.TileSize.isValid() ? look.TileSize : size;
        DrawGraphicTiled(canvas, picture, box, tile.width(), tile.height(), map);
        return map.Rect(box);
    }
    // A picture larger than its box is clipped, yet the rect returned is the unclipped one: 100
    // wide and centred in 60, it starts 20 before the box.
    if (!look.Stretch || look.Fine) {
        const QRect placed = map.Rect(PlaceBox(box, size.width(), size.height(), look.HorAlign, look.VerAlign));
        const Canvas::ClipState clip = canvas.SaveClip();
        canvas.IntersectClipRect(map.Rect(box));
        draw(placed);
        canvas.RestoreClip(clip);
        return placed;
    }
    draw(map.Rect(box));
    return map.Rect(box);
}

// A checkedIndex outside the list, such as -1, marks no item. Drawing is clipped to the box, but
// the rect returned is measured from the items and may be larger.
QRect DrawRadioItems(Canvas &canvas, const QRect &box, const QStringList &items, int checkedIndex, double unitX,
                     double unitY)
{
    if (items.isEmpty())
        return QRect();
    const auto ux = [&](int v) { return int(RoundHalfAway(static_cast<long double>(v) * unitX)); };
    const auto uy = [&](int v) { return int(RoundHalfAway(static_cast<long double>(v) * unitY)); };
    const Canvas::ClipState clip = canvas.SaveClip();
    canvas.IntersectClipRect(box);
    const TBrushStyle brushStyle = canvas.GetBrush().Style;
    canvas.SetBrushStyle(bsClear);
    int y = box.top();
    int bottom = y;
    int widest = 0;
    for (int i = 0; i < items.size(); ++i) {
        const QRect mark(box.left(), y, ux(RadioMarkSize), uy(RadioMarkSize));
        canvas.DrawFrameControl(mark, DFC_BUTTON, DFCS_BUTTONRADIO | (i == checkedIndex ? DFCS_CHECKED : 0));
        const int textHeight = canvas.TextHeight(items[i]);
        canvas.TextOut(box.left() + ux(17), y - (textHeight - ux(11)) / 2, items[i]);
        widest = qMax(widest, canvas.TextWidth(items[i]));
        bottom = y + mark.height();
        // At unit 1 items start RadioItemPitch apart. bottom keeps the last mark's lower edge, so
        // the gap after it is not part of the height returned.
        y = bottom + ux(RadioItemPitch - RadioMarkSize);
    }
    canvas.SetBrushStyle(brushStyle);
    canvas.RestoreClip(clip);
    return QRect(box.left(), box.top(), widest + ux(17), bottom - box.top());
}
