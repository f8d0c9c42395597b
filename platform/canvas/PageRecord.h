#pragma once

#include "platform/canvas/Canvas.h"

#include <QImage>
#include <QPixmap>
#include <QSize>

#include <cstdint>
#include <memory>
#include <vector>

// A page's drawing calls, kept to be played later onto another canvas: what
// the print loop stretches onto a printer and what a cell's own drawing
// handler leaves behind. It keeps the canvas calls themselves (texts as
// texts, lines as lines) with the pen, brush, font and clip each one was
// drawn with, so recording costs little more than the calls and playing
// back draws exactly what drawing directly would have drawn.
//
// A record plays onto a canvas of the resolution it was recorded at; the
// target's painter does any stretching (PrintDevice::BeginPageImage).
class PageRecord
{
public:
    // size: the page in the record's own pixels; without one the page
    // grows as it is drawn.
    explicit PageRecord(QSize size = QSize()) : m_size(size) {}

    int CallCount() const { return int(m_calls.size()); }

    // Draws every recorded call onto target. The record's clip lies inside
    // target's clip as it stands; target's pen, brush, font, pen position
    // and clip are as before afterwards.
    void Play(Canvas &target) const;

private:
    friend class PageRecordCanvas;

    enum class Op : uint8_t {
        LineTo,
        Polyline,
        Polygon,
        Rectangle,
        Ellipse,
        FillRect,
        FrameRect,
        SetPixel,
        TextOut,
        TextRect,
        DrawText,
        DrawPicture,
        StretchDraw,
        DrawPixmap,
        DrawImage,
        CopyRect,
        DrawFocusRect,
        DrawFrameControl,
        Deferred,
    };
    // One call; Item indexes the texts, polygons, images, pixmaps or
    // pictures as the operation says. The state indexes name the pen,
    // brush, font and clip in force (the tables below).
    struct Call
    {
        Op Kind;
        QRect Rect;   // rectangle argument; CopyRect: the destination
        QPoint Point; // point argument; LineTo: the end
        QPoint From;  // LineTo: the pen position; CopyRect: source top-left
        QSize Extent; // CopyRect: the source size
        int Flags = 0;
        int Type = 0;
        int Item = -1;
        uint32_t Pen = 0, Brush = 0, Font = 0, Clip = 0;
    };

    QSize m_size;
    std::vector<Call> m_calls;
    std::vector<CanvasPen> m_pens;
    std::vector<CanvasBrush> m_brushes;
    std::vector<FontData> m_fonts;
    std::vector<Canvas::ClipState> m_clips; // [0] is no clip
    std::vector<QString> m_texts;
    std::vector<QPolygon> m_polygons;
    std::vector<QImage> m_images;
    std::vector<QPixmap> m_pixmaps;
    std::vector<std::shared_ptr<const Picture>> m_pictures;
    std::vector<std::function<void(Canvas &)>> m_deferred;
};

// The canvas that records into a page record. Text is measured as on a screen
// canvas of the same resolution, so layouts come out as they will be played.
class PageRecordCanvas : public Canvas
{
public:
    // dpi 0 takes the screen's. The record's calls are appended to.
    explicit PageRecordCanvas(PageRecord &record, int dpiX = 0, int dpiY = 0);
    ~PageRecordCanvas() override;

    QRect Bounds() const override;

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
    // Kept, and run with the canvas the record is played onto.
    void DrawDeferred(const std::function<void(Canvas &target)> &draw) override;

protected:
    void ClipChanged() override;

private:
    // A new call carrying the state in force.
    PageRecord::Call &Add(PageRecord::Op kind);
    int AddText(const QString &text);

    PageRecord &m_record;
    uint32_t m_clipIndex = 0; // the record's entry of the clip in force
};
