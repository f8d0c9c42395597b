/*
 * Draws turned text, raised boxes and comment marks, and shrinks a font to a given width. The
 * drawing helpers put back the font, or the pen and brush, that they change. ShrinkFontToFit
 * instead leaves the smaller font selected, for the caller to draw with and to reset.
 */
#include "render/TextOutput.h"

#include "model/TextHelpers.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/CanvasTypes.h"
#include "platform/fonts/FontData.h"

#include <cstdlib>

FontData CreateRotatedFont(const FontData &font, int angle)
{
    FontData rotated = font;
    // Orientation counts tenths of a degree: 270 degrees become 2700.
    rotated.Orientation = angle * 10;
    if (rotated.Name.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0)
        rotated.Name = QStringLiteral("MS Sans Serif");
    return rotated;
}

void DrawRotatedText(Canvas &canvas, const QRect &clip, int x, int y, const QString &text, int angle,
                     TBoxRounding rounding)
{
    const FontData upright = canvas.GetFont();
    int dx = 0;
    int dy = 0;
    // The text is measured while the upright font is still selected; dx and dy then move the
    // drawing point so that the turned box starts at (x, y).
    RotatedTextBoxXY(canvas.TextWidth(text), canvas.TextHeight(text), angle, dx, dy, rounding);
    canvas.SetFont(CreateRotatedFont(upright, angle));
    canvas.TextRect(clip, x + dx, y + dy, text);
    canvas.SetFont(upright);
}

void ShrinkFontToFit(Canvas &canvas, const QString &text, const QRect &rect, TShrinkStep step)
{
    const int available = rect.width();
    int width = canvas.TextWidth(text);
    // A width of zero must leave here, as the width is the divisor below.
    if (width <= available - 2 || width <= 0)
        return;
    // The proportional step cannot grow the font because the text is wider
    // than the room for it.
    FontData font = canvas.GetFont();
    const bool pixels = step == TShrinkStep::Pixels;
    const int size = pixels ? font.PixelsAt(canvas.DpiY()) : std::abs(font.Size);
    // Size 12, text 100 wide and room for 62 give 12 * 60 / 100 = 7. Without room the result is 0,
    // raised to 1.
    int unit = qBound(1, int(qint64(size) * qMax(0, available - 2) / width), qMax(1, size));
    const auto select = [&] {
        if (pixels)
            font.SetPixelHeight(unit);
        else
            font.Size = unit;
        canvas.SetFont(font);
    };
    select();
    width = canvas.TextWidth(text);
    while (width > available && unit > 1) {
        --unit;
        select();
        const int narrower = canvas.TextWidth(text);
        if (narrower == width)
            break;
        width = narrower;
    }
}

void Draw3DBox(Canvas &canvas, const QRect &rect, TColor color, bool edgesOutside)
{
    const CanvasPen pen = canvas.GetPen();
    const CanvasBrush brush = canvas.GetBrush();
    canvas.SetBrush({color, bsSolid});
    canvas.FillRect(rect);
    const int left = rect.left();
    const int top = rect.top();
    const int right = RightEdge(rect) - (edgesOutside ? 0 : 1);
    const int bottom = BottomEdge(rect) - (edgesOutside ? 0 : 1);
    canvas.SetPen({clWhite, 1, psSolid, pmCopy});
    canvas.MoveTo(left, bottom);
    canvas.LineTo(left, top);
    canvas.LineTo(right, top);
    canvas.SetPenColor(clGray);
    canvas.LineTo(right, bottom);
    // The line goes on to left - 1 so that grey also covers the bottom-left corner, where the
    // white line began, with a LineTo that leaves out its end point.
    canvas.LineTo(left - 1, bottom);
    canvas.SetPen(pen);
    canvas.SetBrush(brush);
}

void DrawCommentMark(Canvas &canvas, const QRect &cellRect)
{
    const CanvasPen pen = canvas.GetPen();
    const CanvasBrush brush = canvas.GetBrush();
    const int right = RightEdge(cellRect);
    const int top = cellRect.top();
    canvas.SetPen({clRed, 1, psSolid, pmCopy});
    canvas.SetBrush({clRed, bsSolid});
    // For a right edge of 100 and a top of 20 the corners are (95, 21), (99, 21) and (99, 25), one
    // pixel below the cell's top.
    canvas.Polygon(QPolygon({QPoint(right - 5, top + 1), QPoint(right - 1, top + 1), QPoint(right - 1, top + 5)}));
    canvas.SetPen(pen);
    canvas.SetBrush(brush);
}
