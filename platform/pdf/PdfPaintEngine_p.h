#pragma once

#include "platform/pdf/Pdf_p.h"
#include "platform/pdf/PdfText_p.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPen>

#include <functional>

// A painter's drawing into a PDF page's content stream: paths, images and
// text (shaped again from the painter's text items, so that text stays
// text). Gradients and textures are left to the painter, which draws them
// as images.
class PdfPaintEngine : public QPaintEngine
{
public:
    // content: the page being drawn, asked for at every call.
    PdfPaintEngine(std::function<Pdf::Content *()> content, Pdf::Shaper &shaper);
    ~PdfPaintEngine() override;

    bool begin(QPaintDevice *device) override;
    bool end() override;
    void updateState(const QPaintEngineState &state) override;
    void drawRects(const QRectF *rects, int count) override;
    void drawLines(const QLineF *lines, int count) override;
    void drawPath(const QPainterPath &path) override;
    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override;
    void drawPoints(const QPointF *points, int count) override;
    void drawPixmap(const QRectF &r, const QPixmap &pixmap, const QRectF &source) override;
    void drawImage(const QRectF &r, const QImage &image, const QRectF &source,
                   Qt::ImageConversionFlags flags = Qt::AutoColor) override;
    void drawTextItem(const QPointF &p, const QTextItem &textItem) override;
    Type type() const override { return QPaintEngine::User; }

private:
    Pdf::Content *Begin();
    void Paint(const QPainterPath &path, bool fill, bool stroke);
    void ApplyClip(const QPainterPath &path, Qt::ClipOperation operation);
    QRgb WithOpacity(const QColor &color) const;

    std::function<Pdf::Content *()> m_content;
    Pdf::Shaper &m_shaper;
    Pdf::Frame m_frame;
    QPen m_pen;
    QBrush m_brush;
    qreal m_opacity = 1;
    bool m_clipEnabled = false;
    bool m_hasClip = false;
    QPainterPath m_clip; // in the page's pixels
};

// The paint device of a document's pages: a painter opened on it draws
// through PdfPaintEngine.
class PdfPaintDevice : public QPaintDevice
{
public:
    PdfPaintDevice(PdfPaintEngine &engine, QSize pixels, int dpi) : m_engine(engine), m_pixels(pixels), m_dpi(dpi) {}
    QPaintEngine *paintEngine() const override { return &m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    PdfPaintEngine &m_engine;
    QSize m_pixels;
    int m_dpi;
};
