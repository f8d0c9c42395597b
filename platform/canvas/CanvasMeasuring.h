#pragma once

#include "platform/canvas/Canvas.h"

// A canvas that only measures: text extents and layouts with its font at its
// resolution, exactly as a drawing canvas of that resolution measures them.
// Every drawing call is ignored. For code that sizes text without a surface
// (row heights, column widths) and must not touch the screen.
class MeasuringCanvas : public Canvas
{
public:
    // dpi 0 takes the screen's.
    explicit MeasuringCanvas(int dpiX = 0, int dpiY = 0);
    ~MeasuringCanvas() override;

    QRect Bounds() const override;

    void LineTo(int x, int y) override;
    using Canvas::LineTo;
    void Polyline(const QPolygon &) override {}
    void Polygon(const QPolygon &) override {}
    void Rectangle(const QRect &) override {}
    void Ellipse(const QRect &) override {}
    void FillRect(const QRect &) override {}
    void FrameRect(const QRect &) override {}
    void SetPixel(int, int, TColor) override {}
    TColor GetPixel(int, int) const override { return clNone; }
    void TextOut(int x, int y, const QString &text) override;
    void TextRect(const QRect &, int, int, const QString &) override {}
    int DrawText(const QString &text, QRect &rect, int format) override;
    void DrawPicture(const QRect &, const Picture &) override {}
    void StretchDraw(const QRect &, const QImage &) override {}
    void Draw(int, int, const QPixmap &) override {}
    void Draw(int, int, const QImage &) override {}
    void CopyRect(const QRect &, const QImage &, const QRect &) override {}
    void DrawFocusRect(const QRect &) override {}
    void DrawFrameControl(const QRect &, int, int) override {}
};
