#pragma once

#include "platform/canvas/Canvas.h"

#include <QList>
#include <QStringList>

// A canvas that draws nothing and logs every drawing and clipping call with
// its arguments and the pen, brush and font in force, for tests of what is
// drawn where. Text is measured as on a screen canvas of the same resolution,
// so layouts come out as they would be painted.
class RecordingCanvas : public Canvas
{
public:
    struct Call
    {
        QString Name; // the method: "TextOut", "DrawText", "FillRect", ...
        QRect Rect;   // rectangle argument (DrawText: the rectangle passed in)
        QPoint Point; // point argument (LineTo: the end; TextOut: the reference)
        QPoint From;  // LineTo: the pen position before
        QString Text;
        int Flags = 0; // DrawText format, frame-control state
        int Type = 0;  // frame-control type
        QPolygon Points;
        TColor Color = clNone; // SetPixel
        CanvasPen Pen;
        CanvasBrush Brush;
        FontData Font;
        QRect ClipBox; // the clip in force at the call
        // One readable line: "TextOut(10,20,\"abc\")".
        QString ToString() const;
    };

    // bounds: the surface recorded on; dpi 0 takes the screen's.
    explicit RecordingCanvas(const QRect &bounds = QRect(0, 0, 10000, 10000), int dpiX = 0, int dpiY = 0);
    ~RecordingCanvas() override;

    const QList<Call> &Calls() const { return m_calls; }
    // Calls of one method, in order.
    QList<Call> CallsNamed(const QString &name) const;
    // Every call's ToString, one per line.
    QStringList Log() const;
    void ClearCalls() { m_calls.clear(); }

    QRect Bounds() const override { return m_bounds; }

    void LineTo(int x, int y) override;
    using Canvas::LineTo;
    void Polyline(const QPolygon &points) override;
    void Polygon(const QPolygon &points) override;
    void Rectangle(const QRect &r) override;
    void Ellipse(const QRect &r) override;
    void FillRect(const QRect &r) override;
    void FrameRect(const QRect &r) override;
    void SetPixel(int x, int y, TColor color) override;
    TColor GetPixel(int x, int y) const override;
    void TextOut(int x, int y, const QString &text) override;
    void TextRect(const QRect &r, int x, int y, const QString &text) override;
    int DrawText(const QString &text, QRect &rect, int format) override;
    void DrawPicture(const QRect &r, const Picture &picture) override;
    void StretchDraw(const QRect &r, const QImage &image) override;
    void Draw(int x, int y, const QPixmap &pixmap) override;
    void Draw(int x, int y, const QImage &image) override;
    void CopyRect(const QRect &dest, const QImage &image, const QRect &source) override;
    void DrawFocusRect(const QRect &r) override;
    void DrawFrameControl(const QRect &r, int type, int state) override;

    void RestoreClip(const ClipState &state) override;
    void IntersectClipRect(const QRect &r) override;
    void ExcludeClipRect(const QRect &r) override;
    void SelectClipRect(const QRect &r) override;
    void SelectClipRegion(const QRegion &region) override;
    void RemoveClip() override;

private:
    Call &Record(const QString &name);

    QRect m_bounds;
    QList<Call> m_calls;
};
