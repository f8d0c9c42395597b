/*
 * Moves the pen as drawing would and passes text layout to Canvas, painting nothing.
 */
#include "platform/canvas/CanvasMeasuring.h"

MeasuringCanvas::MeasuringCanvas(int dpiX, int dpiY)
{
    SetDpi(dpiX, dpiY);
}

MeasuringCanvas::~MeasuringCanvas() = default;

QRect MeasuringCanvas::Bounds() const
{
    // Left plus width is 0x1FFFFFF, so the box is centred on 0.
    return QRect(-0x1FFFFFF, -0x1FFFFFF, 0x3FFFFFE, 0x3FFFFFE);
}

void MeasuringCanvas::LineTo(int x, int y)
{
    m_penPos = QPoint(x, y);
}

void MeasuringCanvas::TextOut(int x, int y, const QString &text)
{
    m_penPos = QPoint(x + TextWidth(text), y);
}

int MeasuringCanvas::DrawText(const QString &text, QRect &rect, int format)
{
    // Filled by LayoutText, then dropped: only the height is returned.
    std::vector<TextLine> lines;
    return LayoutText(text, rect, format, lines);
}
