/*
 * Turns the calls of a QPainter into drawing on a PDF page's content. The painter reports its
 * changes through updateState, which keeps pen, brush, opacity, transform and clip; the draw
 * methods that follow read them. Shapes mostly become one path that goes through Paint, while
 * plain rectangles, points, images and texts go to the content directly. Before drawing, Begin
 * fetches the current content and hands it the frame, which holds the transform and the clip;
 * without a content the drawing is dropped. The device at the end answers the painter's questions
 * about size and resolution.
 */
#include "platform/pdf/PdfPaintEngine_p.h"

#include <QPixmap>
#include <QTextItem>

#include <cmath>

namespace {

// What the engine draws itself; the painter turns the rest (gradients,
// textures, raster operations) into images or plain drawing.
constexpr QPaintEngine::PaintEngineFeatures Features =
    QPaintEngine::PrimitiveTransform | QPaintEngine::PatternTransform | QPaintEngine::PixmapTransform |
    QPaintEngine::PatternBrush | QPaintEngine::PainterPaths | QPaintEngine::AlphaBlend | QPaintEngine::ConstantOpacity;

// The canvas's hatch index of a painter's pattern brush, or -1.
int HatchOf(Qt::BrushStyle style)
{
    // Styles not listed, SolidPattern among them, give -1, which Paint takes as a plain fill in
    // the brush's colour.
    switch (style) {
    case Qt::HorPattern:
        return 0;
    case Qt::VerPattern:
        return 1;
    case Qt::FDiagPattern:
        return 2;
    case Qt::BDiagPattern:
        return 3;
    case Qt::CrossPattern:
        return 4;
    case Qt::DiagCrossPattern:
        return 5;
    default:
        return -1;
    }
}

} // namespace

PdfPaintEngine::PdfPaintEngine(std::function<Pdf::Content *()> content, Pdf::Shaper &shaper)
    : QPaintEngine(Features), m_content(std::move(content)), m_shaper(shaper)
{
}

PdfPaintEngine::~PdfPaintEngine() = default;

bool PdfPaintEngine::begin(QPaintDevice *)
{
    // A new painter starts unclipped and untransformed. The path in m_clip may stay from the
    // painter before, but is not read while m_hasClip is false.
    m_frame = Pdf::Frame();
    m_frame.Serial = Pdf::Content::NewClipSerial();
    m_hasClip = false;
    m_clipEnabled = false;
    setActive(true);
    return true;
}

bool PdfPaintEngine::end()
{
    setActive(false);
    return true;
}

void PdfPaintEngine::ApplyClip(const QPainterPath &path, Qt::ClipOperation operation)
{
    switch (operation) {
    case Qt::NoClip:
        m_hasClip = false;
        break;
    case Qt::ReplaceClip:
        m_clip = path;
        m_hasClip = true;
        break;
    case Qt::IntersectClip:
        // With no clip set yet, the new path is the whole clip; intersecting with an empty m_clip
        // would leave nothing to draw in.
        m_clip = m_hasClip ? m_clip.intersected(path) : path;
        m_hasClip = true;
        break;
    }
}

void PdfPaintEngine::updateState(const QPaintEngineState &state)
{
    const DirtyFlags flags = state.state();
    if (flags & DirtyPen)
        m_pen = state.pen();
    if (flags & DirtyBrush)
        m_brush = state.brush();
    if (flags & DirtyOpacity)
        m_opacity = state.opacity();
    if (flags & DirtyTransform)
        m_frame.T = state.transform();
    bool clipChanged = false;
    // Switching the clip off leaves m_clip and m_hasClip as they are, so switching it on again
    // brings the same clip back.
    if (flags & DirtyClipEnabled) {
        m_clipEnabled = state.isClipEnabled();
        clipChanged = true;
    }
    // Clips are kept in the page's pixels, mapped by the transform they
    // were set under.
    if (flags & DirtyClipRegion) {
        // The region becomes a path of rectangles, since a rotated or sheared region can no longer
        // be held as one.
        QPainterPath path;
        path.addRegion(state.clipRegion());
        ApplyClip(state.transform().map(path), state.clipOperation());
        m_clipEnabled = state.clipOperation() != Qt::NoClip || m_clipEnabled;
        clipChanged = true;
    }
    if (flags & DirtyClipPath) {
        ApplyClip(state.transform().map(state.clipPath()), state.clipOperation());
        m_clipEnabled = state.clipOperation() != Qt::NoClip || m_clipEnabled;
        clipChanged = true;
    }
    // Every change of the clip takes a new serial, even when the path comes out the same; a change
    // of the transform alone keeps the serial.
    if (clipChanged) {
        m_frame.HasPageClip = m_clipEnabled && m_hasClip;
        m_frame.PageClip = m_frame.HasPageClip ? m_clip : QPainterPath();
        m_frame.Serial = Pdf::Content::NewClipSerial();
    }
}

// Asks for the content anew at each call, so no draw method may keep the pointer for a later one.
// Null means there is nowhere to draw, and callers must check for it.
Pdf::Content *PdfPaintEngine::Begin()
{
    Pdf::Content *content = m_content();
    if (content)
        content->Use(m_frame);
    return content;
}

QRgb PdfPaintEngine::WithOpacity(const QColor &color) const
{
    // Rounded, not cut off: an opaque colour at opacity 0.5 gives 127.5 and so 128.
    const int alpha = qBound(0, int(std::lround(color.alpha() * m_opacity)), 255);
    return qRgba(color.red(), color.green(), color.blue(), alpha);
}

// Fills first and strokes after, so that the outline lies over the edge of the fill.
void PdfPaintEngine::Paint(const QPainterPath &path, bool fill, bool stroke)
{
    Pdf::Content *content = Begin();
    if (!content || path.isEmpty())
        return;
    const Qt::BrushStyle brushStyle = m_brush.style();
    if (fill && brushStyle != Qt::NoBrush) {
        const int hatch = HatchOf(brushStyle);
        if (hatch >= 0)
            content->HatchPath(path, hatch, WithOpacity(m_brush.color()));
        else
            content->FillPath(path, WithOpacity(m_brush.color()));
    }
    if (!stroke || m_pen.style() == Qt::NoPen)
        return;
    // A cosmetic pen is as wide in the page's pixels whatever the transform.
    const double scale = std::sqrt(std::abs(m_frame.T.determinant()));
    double width = m_pen.widthF();
    const bool cosmetic = m_pen.isCosmetic() || width == 0;
    // The width is given in the painter's units, so the page's scale is divided out: under a
    // scaling by 2 the determinant is 4, scale is 2, and a pen of width 1 becomes 0.5. Uneven
    // scaling uses the geometric mean, and a transform that flattens everything counts as scale 1.
    if (cosmetic)
        width = qMax<qreal>(width, 1) / (scale > 0 ? scale : 1);
    // These are PDF's own numbers: caps 0 butt, 1 round, 2 square; joins 0 miter, 1 round, 2
    // bevel.
    const int cap = m_pen.capStyle() == Qt::RoundCap ? 1 : m_pen.capStyle() == Qt::SquareCap ? 2 : 0;
    const int join = m_pen.joinStyle() == Qt::RoundJoin ? 1 : m_pen.joinStyle() == Qt::BevelJoin ? 2 : 0;
    std::vector<double> dashes;
    if (m_pen.style() != Qt::SolidLine) {
        // Qt gives dashes in pen widths. An entry of 3 is 6 long for a pen 2 wide, but 3 for one
        // 0.5 wide, as the unit does not go below 1. A cosmetic width is already scaled down and
        // must stay below 1 here, or its dashes would grow with the transform.
        const double unit = qMax<double>(width, cosmetic ? width : 1);
        for (const qreal d : m_pen.dashPattern())
            dashes.push_back(d * unit);
    }
    content->StrokePath(path, WithOpacity(m_pen.color()), width, cap, join, dashes, m_pen.dashOffset() * width);
}

void PdfPaintEngine::drawRects(const QRectF *rects, int count)
{
    // Plain fills, the commonest, merge as the canvas's do.
    if (m_pen.style() == Qt::NoPen && m_brush.style() == Qt::SolidPattern) {
        Pdf::Content *content = Begin();
        if (!content)
            return;
        const QRgb color = WithOpacity(m_brush.color());
        for (int i = 0; i < count; ++i) {
            // A rectangle with a negative size is turned round: x 10 with width -4 becomes x 6
            // with width 4.
            const QRectF r = rects[i].normalized();
            content->FillRect(r.x(), r.y(), r.width(), r.height(), color);
        }
        return;
    }
    QPainterPath path;
    for (int i = 0; i < count; ++i)
        path.addRect(rects[i]);
    Paint(path, true, true);
}

void PdfPaintEngine::drawLines(const QLineF *lines, int count)
{
    QPainterPath path;
    for (int i = 0; i < count; ++i) {
        // Each line is a subpath of its own, so lines that meet get caps there and no join.
        path.moveTo(lines[i].p1());
        path.lineTo(lines[i].p2());
    }
    Paint(path, false, true);
}

void PdfPaintEngine::drawPath(const QPainterPath &path)
{
    Paint(path, true, true);
}

void PdfPaintEngine::drawPolygon(const QPointF *points, int count, PolygonDrawMode mode)
{
    if (count < 2)
        return;
    QPainterPath path;
    path.moveTo(points[0]);
    for (int i = 1; i < count; ++i)
        path.lineTo(points[i]);
    // Closing adds the last edge to the outline and joins it to the first; a polyline stays open
    // and is not filled.
    if (mode != PolylineMode)
        path.closeSubpath();
    path.setFillRule(mode == OddEvenMode ? Qt::OddEvenFill : Qt::WindingFill);
    Paint(path, mode != PolylineMode, true);
}

void PdfPaintEngine::drawPoints(const QPointF *points, int count)
{
    Pdf::Content *content = Begin();
    if (!content || m_pen.style() == Qt::NoPen)
        return;
    const double scale = std::sqrt(std::abs(m_frame.T.determinant()));
    double width = m_pen.widthF();
    if (m_pen.isCosmetic() || width == 0)
        width = qMax<qreal>(width, 1) / (scale > 0 ? scale : 1);
    QPainterPath path;
    // A point is a filled square centred on it: at x 10 with width 3 it spans 8.5 to 11.5.
    for (int i = 0; i < count; ++i)
        path.addRect(QRectF(points[i].x() - width / 2, points[i].y() - width / 2, width, width));
    content->FillPath(path, WithOpacity(m_pen.color()));
}

void PdfPaintEngine::drawPixmap(const QRectF &r, const QPixmap &pixmap, const QRectF &source)
{
    drawImage(r, pixmap.toImage(), source);
}

void PdfPaintEngine::drawImage(const QRectF &r, const QImage &image, const QRectF &source, Qt::ImageConversionFlags)
{
    Pdf::Content *content = Begin();
    if (!content || image.isNull() || r.isEmpty())
        return;
    // Rounded outwards to whole pixels, so a fractional source keeps its edge pixels and the
    // target may reach slightly past r.
    const QRect part = source.toAlignedRect() & image.rect();
    if (part.isEmpty())
        return;
    // Only the part of the source inside the image shows, where the painter
    // would place it.
    const double fx = r.width() / source.width();
    const double fy = r.height() / source.height();
    // A source from x -10, 100 wide, drawn 200 wide at x 0 has fx 2; if the image is 90 wide, all
    // of it lands at x 20, 180 wide.
    const QRectF target(r.x() + (part.x() - source.x()) * fx, r.y() + (part.y() - source.y()) * fy,
                        part.width() * fx, part.height() * fy);
    content->DrawImage(content->Doc().ImageObject(image, part), target);
}

void PdfPaintEngine::drawTextItem(const QPointF &p, const QTextItem &textItem)
{
    const QString text = textItem.text();
    if (text.isEmpty())
        return;
    Pdf::Content *content = Begin();
    if (!content)
        return;
    // The text is shaped again from its font and characters; p, the start of the baseline, becomes
    // the origin through the translation.
    const Pdf::ShapedText shaped = m_shaper.ShapeItem(textItem.font(), text);
    content->ShowText(shaped, QTransform::fromTranslate(p.x(), p.y()), WithOpacity(m_pen.color()));
}

int PdfPaintDevice::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
        return m_pixels.width();
    case PdmHeight:
        return m_pixels.height();
    case PdmWidthMM:
        // Pixels to inches to millimetres: 2550 pixels at 300 dpi are 215.9, answered as 216. The
        // resolution must not be 0.
        return int(std::lround(m_pixels.width() * 25.4 / m_dpi));
    case PdmHeightMM:
        return int(std::lround(m_pixels.height() * 25.4 / m_dpi));
    case PdmNumColors:
        return INT_MAX;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return m_dpi;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        // The same ratio of 1, in the fixed-point form Qt asks for here.
        return int(devicePixelRatioFScale());
    }
    return 0;
}
