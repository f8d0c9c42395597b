#include "platform/canvas/Canvas.h"

#include "platform/canvas/CanvasFonts.h"
#include "platform/fonts/FontMapper.h"
#include "platform/picture/Picture.h"

#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPicture>
#include <QPixmap>

#include <array>
#include <utility>
#include <vector>
#include <numeric>

namespace {

// Qt's raster engine shares a textured fill (a hatch) of 96 scanlines or
// more out over a thread pool of its own and waits for it on a semaphore.
// Filled in bands of fewer rows, it stays on the thread that paints: a view
// painted in stripes has shared its work out already (Qt's pool would only
// add threads to it), and the thread checker can follow our own workers but
// not Qt's hand-over. The pattern is laid from the brush origin, not from the
// band, so the pixels are those of one fill.
constexpr int HatchBandRows = 64;

bool IsHatch(TBrushStyle style)
{
    return style >= bsHorizontal && style <= bsDiagCross;
}

// Calls fill(band) for the bands of at most HatchBandRows rows that make up
// area, top to bottom.
template <class F>
void InBands(const QRect &area, F fill)
{
    for (int top = area.top(); top <= area.bottom(); top += HatchBandRows)
        fill(QRect(area.left(), top, area.width(), qMin(HatchBandRows, area.bottom() + 1 - top)));
}

QPainter::CompositionMode ModeOf(TPenMode mode)
{
    switch (mode) {
    case pmBlack:
        return QPainter::RasterOp_ClearDestination;
    case pmWhite:
        return QPainter::RasterOp_SetDestination;
    case pmNot:
        return QPainter::RasterOp_NotDestination;
    case pmNotCopy:
        return QPainter::RasterOp_NotSource;
    case pmMergePenNot:
        return QPainter::RasterOp_SourceOrNotDestination;
    case pmMaskPenNot:
        return QPainter::RasterOp_SourceAndNotDestination;
    case pmMergeNotPen:
        return QPainter::RasterOp_NotSourceOrDestination;
    case pmMaskNotPen:
        return QPainter::RasterOp_NotSourceAndDestination;
    case pmMerge:
        return QPainter::RasterOp_SourceOrDestination;
    case pmNotMerge:
        return QPainter::RasterOp_NotSourceAndNotDestination;
    case pmMask:
        return QPainter::RasterOp_SourceAndDestination;
    case pmNotMask:
        return QPainter::RasterOp_NotSourceOrNotDestination;
    case pmXor:
        return QPainter::RasterOp_SourceXorDestination;
    case pmNotXor:
        return QPainter::RasterOp_NotSourceXorDestination;
    default:
        return QPainter::CompositionMode_SourceOver;
    }
}

QBrush MakeBrush(const CanvasBrush &brush)
{
    static const Qt::BrushStyle hatches[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                             Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    switch (brush.Style) {
    case bsClear:
        return QBrush(Qt::NoBrush);
    case bsSolid:
        return QBrush(ToQColor(brush.Color));
    default:
        return QBrush(ToQColor(brush.Color), hatches[brush.Style - bsHorizontal]);
    }
}

// A solid rectangle without state left behind. Engines that keep no state
// of their own (raster) fill it directly; the others (a page record, PDF)
// record every pen and brush change, and the painter's own fillRect sets and
// restores both around each rectangle: there the pen and brush are set only
// when they differ, and stay for the next one (every drawing call of the
// canvas sets what it draws with).
void FillSolid(QPainter &painter, const QRect &r, const QColor &color)
{
    const QPaintEngine *engine = painter.paintEngine();
    if (!engine || engine->isExtended()) {
        painter.fillRect(r, color);
        return;
    }
    if (r.isEmpty())
        return;
    if (painter.pen().style() != Qt::NoPen)
        painter.setPen(Qt::NoPen);
    if (painter.brush().style() != Qt::SolidPattern || painter.brush().color() != color)
        painter.setBrush(color);
    painter.drawRect(r);
}

// The pixels a wide pen with round ends covers around a horizontal or
// vertical line, as the painter strokes it without antialiasing: per row
// (column) across the line, how far the run reaches before its start and
// past its end. A line between whole pixels covers the same pattern
// wherever it lies, so each width is stroked once, on a line long enough
// that its ends do not touch, and copied as one run per row after that.
struct WideLinePattern
{
    static constexpr int Length = 64; // the stroked line; shorter lines are stroked
    int Width = 0;
    bool Vertical = false;
    int First = 0; // offset of the first row (column) from the line's axis
    std::vector<std::pair<int, int>> Reach; // before the start, past the end
};

const WideLinePattern &WidePattern(int width, bool vertical)
{
    // One per painting thread: the worker threads of a striped repaint.
    thread_local std::vector<WideLinePattern> patterns;
    for (const WideLinePattern &p : patterns)
        if (p.Width == width && p.Vertical == vertical)
            return p;
    WideLinePattern pattern;
    pattern.Width = width;
    pattern.Vertical = vertical;
    const int margin = width + 4;
    const int length = WideLinePattern::Length;
    QImage image(vertical ? 2 * margin + 1 : length + 2 * margin + 1, vertical ? length + 2 * margin + 1 : 2 * margin + 1,
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        QPen pen(Qt::black);
        pen.setWidth(width);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        const QPoint start(margin, margin);
        painter.drawLine(start, vertical ? start + QPoint(0, length) : start + QPoint(length, 0));
    }
    bool any = false;
    for (int across = -margin; across <= margin; ++across) {
        int low = -1, high = -1;
        for (int along = 0; along < length + 2 * margin + 1; ++along) {
            const QPoint at = vertical ? QPoint(margin + across, along) : QPoint(along, margin + across);
            if (qGray(image.pixel(at)) < 128) {
                if (low < 0)
                    low = along;
                high = along;
            }
        }
        if (low < 0) {
            if (any)
                break;
            continue;
        }
        if (!any)
            pattern.First = across;
        any = true;
        pattern.Reach.emplace_back(margin - low, high - (margin + length));
    }
    patterns.push_back(std::move(pattern));
    return patterns.back();
}

// Sets pen unless the painter has it already (each change is recorded on
// pages and PDFs).
void UsePen(QPainter &painter, const QPen &pen)
{
    if (painter.pen() != pen)
        painter.setPen(pen);
}

} // namespace

std::vector<int> ThinPenDashes(TPenStyle style)
{
    switch (style) {
    case psDash:
        return {18, 6};
    case psDot:
        return {3, 3};
    case psDashDot:
        return {9, 6, 3, 6};
    case psDashDotDot:
        return {9, 3, 3, 3, 3, 3};
    default:
        return {};
    }
}

// Pen, brush, pen mode and background for one figure, undone afterwards.
// Dash gaps take the brush colour under a solid brush, as they did when the
// background mode followed the brush; pen modes need a raster surface and draw
// as plain copies elsewhere.
class QPainterCanvas::FigureScope
{
public:
    FigureScope(QPainterCanvas &canvas, bool usePen, bool useBrush) : m_painter(canvas.m_painter)
    {
        m_painter.save();
        const CanvasPen &pen = canvas.m_pen;
        if (usePen && pen.Style != psClear && pen.Mode != pmNop) {
            const int width = qMax(1, pen.Width);
            QPen qpen(ToQColor(pen.Color));
            if (width == 1) {
                qpen.setCosmetic(true);
                qpen.setWidth(1);
                // A flat cap leaves out the last pixel of a thin line.
                qpen.setCapStyle(Qt::FlatCap);
                qpen.setJoinStyle(Qt::MiterJoin);
                if (const std::vector<int> dashes = ThinPenDashes(pen.Style); !dashes.empty())
                    qpen.setDashPattern(QList<qreal>(dashes.begin(), dashes.end()));
            } else {
                // Wide pens draw solid, with round ends and joins.
                qpen.setWidth(width);
                qpen.setCapStyle(Qt::RoundCap);
                qpen.setJoinStyle(Qt::RoundJoin);
            }
            m_painter.setPen(qpen);
        } else {
            m_painter.setPen(Qt::NoPen);
        }
        m_painter.setBrush(useBrush && pen.Mode != pmNop ? MakeBrush(canvas.m_brush) : QBrush(Qt::NoBrush));
        if (canvas.m_brush.Style == bsSolid) {
            m_painter.setBackgroundMode(Qt::OpaqueMode);
            m_painter.setBackground(ToQColor(canvas.m_brush.Color));
        } else {
            m_painter.setBackgroundMode(Qt::TransparentMode);
        }
        if (canvas.m_rasterOps)
            m_painter.setCompositionMode(ModeOf(pen.Mode));
    }
    ~FigureScope() { m_painter.restore(); }

private:
    QPainter &m_painter;
};

QPainterCanvas::QPainterCanvas(QPainter &painter, int dpiX, int dpiY) : m_painter(painter)
{
    SetDpi(dpiX, dpiY);
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    m_painter.setRenderHint(QPainter::TextAntialiasing, true);
    m_rasterOps = painter.paintEngine() && painter.paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
    // Screen images copy text drawn once; pages and printers get real text.
    m_textImages = TargetImage() != nullptr;
    m_hasBaseClip = painter.hasClipping();
    if (m_hasBaseClip)
        m_baseClip = painter.clipRegion();
}

QPainterCanvas::~QPainterCanvas() = default;

QRect QPainterCanvas::Bounds() const
{
    QPaintDevice *device = m_painter.device();
    if (!device || device->devType() == QInternal::Picture)
        return QRect(-0x1FFFFFF, -0x1FFFFFF, 0x3FFFFFE, 0x3FFFFFE); // a page record grows as it is drawn
    const QRect deviceRect(0, 0, device->width(), device->height());
    QRect bounds = m_painter.combinedTransform().inverted().mapRect(deviceRect);
    if (m_hasBaseClip)
        bounds &= m_baseClip.boundingRect();
    return bounds;
}

QImage *QPainterCanvas::TargetImage() const
{
    QPaintDevice *device = m_painter.device();
    return device && device->devType() == QInternal::Image ? static_cast<QImage *>(device) : nullptr;
}

void QPainterCanvas::ClipChanged()
{
    if (m_clip.Active) {
        m_painter.setClipRegion(m_hasBaseClip ? m_clip.Region.intersected(m_baseClip) : m_clip.Region);
    } else if (m_hasBaseClip) {
        m_painter.setClipRegion(m_baseClip);
    } else {
        m_painter.setClipping(false);
    }
}

void QPainterCanvas::LineTo(int x, int y)
{
    const QPoint from = m_penPos;
    const QPoint to(x, y);
    m_penPos = to;
    if (m_pen.Style == psClear || m_pen.Mode == pmNop || from == to)
        return;
    if (m_pen.Width > 1) {
        // Wide pens draw solid with round ends, as a figure's pen does; a
        // border is thousands of these on a page, so no save and restore
        // around each (RestState leaves the plain state every call expects).
        RestState();
        const QPainter::CompositionMode mode =
            m_rasterOps ? ModeOf(m_pen.Mode) : QPainter::CompositionMode_SourceOver;
        if (mode != QPainter::CompositionMode_SourceOver)
            m_painter.setCompositionMode(mode);
        // On an image, a line along an axis is copied from its width's
        // pattern: the painter's stroke of a wide round-ended pen fills an
        // outline, thousands of times on a page image at a printer's scale.
        const bool alongAxis = from.x() == to.x() || from.y() == to.y();
        const int length = qAbs(to.x() - from.x()) + qAbs(to.y() - from.y());
        const QImage *target = TargetImage();
        if (alongAxis && length >= WideLinePattern::Length && mode == QPainter::CompositionMode_SourceOver && target &&
            target->devicePixelRatio() == 1.0 && m_painter.deviceTransform().type() <= QTransform::TxTranslate &&
            !m_painter.testRenderHint(QPainter::Antialiasing)) {
            const bool vertical = from.x() == to.x();
            const WideLinePattern &pattern = WidePattern(m_pen.Width, vertical);
            const QColor color = ToQColor(m_pen.Color);
            const int start = vertical ? qMin(from.y(), to.y()) : qMin(from.x(), to.x());
            const int end = start + length;
            const int axis = vertical ? from.x() : from.y();
            for (size_t i = 0; i < pattern.Reach.size(); ++i) {
                const int across = axis + pattern.First + int(i);
                const int low = start - pattern.Reach[i].first;
                const int high = end + pattern.Reach[i].second;
                m_painter.fillRect(vertical ? QRect(across, low, 1, high - low + 1) : QRect(low, across, high - low + 1, 1),
                                   color);
            }
            return;
        }
        QPen qpen(ToQColor(m_pen.Color));
        qpen.setWidth(m_pen.Width);
        qpen.setCapStyle(Qt::RoundCap);
        qpen.setJoinStyle(Qt::RoundJoin);
        UsePen(m_painter, qpen);
        m_painter.drawLine(from, to);
        if (mode != QPainter::CompositionMode_SourceOver)
            m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        return;
    }
    DrawThinLine(from, to);
}

// A 1-pixel line stepped from its start towards its end, the end left out
// whichever way the line runs (the painter's own lines leave out the pixel
// at their right or lower end instead). Pixels are filled in runs along the
// major axis; a styled pen's gaps take the brush colour under a solid brush.
void QPainterCanvas::DrawThinLine(QPoint from, QPoint to)
{
    RestState();
    const QPainter::CompositionMode mode = m_rasterOps ? ModeOf(m_pen.Mode) : QPainter::CompositionMode_SourceOver;
    if (mode != QPainter::CompositionMode_SourceOver)
        m_painter.setCompositionMode(mode);
    const QColor penColor = ToQColor(m_pen.Color);
    const bool opaqueGaps = m_brush.Style == bsSolid;
    const QColor gapColor = ToQColor(m_brush.Color);
    // The dash pattern in pixels (on, off, ...); none for a solid pen.
    std::array<int, 8> pattern{};
    int patternSize = 0;
    int patternLength = 0;
    if (m_pen.Style != psSolid && m_pen.Style != psInsideFrame) {
        for (const int length : ThinPenDashes(m_pen.Style)) {
            if (patternSize == int(pattern.size()))
                break;
            pattern[size_t(patternSize++)] = length;
            patternLength += length;
        }
    }
    // Whether pixel i of the line (0 = the start) belongs to a dash.
    const auto isDash = [&](qint64 i) {
        if (patternLength == 0)
            return true;
        int at = int(i % patternLength);
        for (int k = 0; k < patternSize; ++k) {
            if (at < pattern[size_t(k)])
                return k % 2 == 0;
            at -= pattern[size_t(k)];
        }
        return true;
    };

    const auto done = [&] {
        if (mode != QPainter::CompositionMode_SourceOver)
            m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    };
    // Only the pixels that can show are walked: a line costs what it shows,
    // however far its ends lie (a pixel to spare for scaled painters).
    const QRect visible = ClipBox().adjusted(-1, -1, 1, 1);

    if (patternLength == 0 && (from.x() == to.x() || from.y() == to.y())) {
        // A solid line along an axis: one run from the start, the end left out.
        const QRect run =
            from.y() == to.y()
                ? MakeRect(qMin(from.x(), to.x() + 1), from.y(), qMax(from.x() + 1, to.x()), from.y() + 1)
                : MakeRect(from.x(), qMin(from.y(), to.y() + 1), from.x() + 1, qMax(from.y() + 1, to.y()));
        FillSolid(m_painter, run & visible, penColor);
        done();
        return;
    }
    const qint64 dx = qAbs(qint64(to.x()) - from.x());
    const qint64 dy = qAbs(qint64(to.y()) - from.y());
    const int sx = to.x() > from.x() ? 1 : -1;
    const int sy = to.y() > from.y() ? 1 : -1;
    const bool xMajor = dx >= dy;
    const qint64 steps = xMajor ? dx : dy;
    const qint64 minorSteps = xMajor ? dy : dx;
    // Pixel i (0 = the start) lies i steps along the major axis and
    // MinorAt(i) along the minor one: the error term starts at steps / 2,
    // loses minorSteps a pixel and gains steps whenever it runs out.
    const qint64 half = steps / 2;
    const auto minorAt = [&](qint64 i) { return qint64((__int128(i) * minorSteps - half + steps - 1) / steps); };
    // The pixels i in [first, last] that fall inside `visible` on both axes
    // (each coordinate moves one way only along the line).
    const int majorFrom = xMajor ? from.x() : from.y();
    const int minorFrom = xMajor ? from.y() : from.x();
    const int majorSign = xMajor ? sx : sy;
    const int minorSign = xMajor ? sy : sx;
    const qint64 majorLow = xMajor ? visible.left() : visible.top();
    const qint64 majorHigh = xMajor ? visible.right() : visible.bottom();
    const qint64 minorLow = xMajor ? visible.top() : visible.left();
    const qint64 minorHigh = xMajor ? visible.bottom() : visible.right();
    qint64 first = majorSign > 0 ? majorLow - majorFrom : majorFrom - majorHigh;
    qint64 last = majorSign > 0 ? majorHigh - majorFrom : majorFrom - majorLow;
    first = qMax<qint64>(first, 0);
    last = qMin<qint64>(last, steps - 1);
    // Minor offsets the visible rows (columns) allow, as counts of steps.
    const qint64 minorFirst = minorSign > 0 ? minorLow - minorFrom : minorFrom - minorHigh;
    const qint64 minorLast = minorSign > 0 ? minorHigh - minorFrom : minorFrom - minorLow;
    // The first pixel whose minor count reaches `count`, within [low, high + 1].
    const auto firstReaching = [&](qint64 count, qint64 low, qint64 high) {
        while (low <= high) {
            const qint64 mid = low + (high - low) / 2;
            if (minorAt(mid) >= count)
                high = mid - 1;
            else
                low = mid + 1;
        }
        return low;
    };
    if (first <= last) {
        first = qMax(first, firstReaching(minorFirst, first, last));
        last = qMin(last, firstReaching(minorLast + 1, first, last) - 1);
    }
    if (first > last) {
        done();
        return;
    }
    // A run: pixels on one row (x-major) or column (y-major), all dash or all gap.
    QPoint runStart = from;
    int runLength = 0;
    bool runDash = true;
    const auto flush = [&] {
        if (runLength == 0)
            return;
        // The run's pixels from its first one onwards, leftwards or upwards
        // for a line that runs that way.
        const int left = xMajor && sx < 0 ? runStart.x() - runLength + 1 : runStart.x();
        const int top = !xMajor && sy < 0 ? runStart.y() - runLength + 1 : runStart.y();
        const QRect run = xMajor ? QRect(left, top, runLength, 1) : QRect(left, top, 1, runLength);
        if (runDash)
            FillSolid(m_painter, run, penColor);
        else if (opaqueGaps)
            FillSolid(m_painter, run, gapColor);
        runLength = 0;
    };
    const qint64 minorStart = minorAt(first);
    QPoint p = xMajor ? QPoint(int(from.x() + sx * first), int(from.y() + sy * minorStart))
                      : QPoint(int(from.x() + sx * minorStart), int(from.y() + sy * first));
    qint64 error = half - first * minorSteps + minorStart * steps;
    for (qint64 i = first; i <= last; ++i) {
        const bool dash = isDash(i);
        if (runLength > 0 && dash != runDash)
            flush();
        if (runLength == 0) {
            runStart = p;
            runDash = dash;
        }
        ++runLength;
        // Step along the major axis; the minor one follows when the error
        // term runs out.
        error -= minorSteps;
        if (xMajor)
            p.rx() += sx;
        else
            p.ry() += sy;
        if (error < 0) {
            error += steps;
            flush();
            if (xMajor)
                p.ry() += sy;
            else
                p.rx() += sx;
        }
    }
    flush();
    done();
}

void QPainterCanvas::Polyline(const QPolygon &points)
{
    if (points.size() < 2)
        return;
    FigureScope scope(*this, true, false);
    m_painter.drawPolyline(points);
}

void QPainterCanvas::Polygon(const QPolygon &points)
{
    if (points.size() < 2)
        return;
    FigureScope scope(*this, true, true);
    m_painter.drawPolygon(points, Qt::OddEvenFill);
}

void QPainterCanvas::Rectangle(const QRect &source)
{
    const QRect r = source.normalized();
    if (r.isEmpty())
        return;
    if (m_pen.Style == psClear || m_pen.Mode == pmNop) {
        FigureScope scope(*this, false, true);
        const QRect fill(r.left(), r.top(), r.width() - 1, r.height() - 1);
        if (IsHatch(m_brush.Style))
            InBands(fill, [&](const QRect &band) { m_painter.drawRect(band); });
        else
            m_painter.drawRect(fill);
        return;
    }
    FigureScope scope(*this, true, true);
    if (m_pen.Width <= 1) {
        // The outline runs on the first and last column and row inside r.
        m_painter.drawRect(QRect(r.left(), r.top(), r.width() - 1, r.height() - 1));
    } else {
        QRectF path(r.left(), r.top(), r.width() - 1, r.height() - 1);
        if (m_pen.Style == psInsideFrame) {
            const qreal inset = (m_pen.Width - 1) / 2.0;
            path.adjust(inset, inset, -inset, -inset);
        }
        QPen pen = m_painter.pen();
        pen.setJoinStyle(Qt::MiterJoin);
        m_painter.setPen(pen);
        m_painter.drawRect(path);
    }
}

void QPainterCanvas::Ellipse(const QRect &source)
{
    const QRect r = source.normalized();
    if (r.isEmpty())
        return;
    const bool usePen = m_pen.Style != psClear;
    FigureScope scope(*this, usePen, true);
    QRectF box(r.left(), r.top(), r.width() - 1, r.height() - 1);
    if (usePen && m_pen.Width > 1 && m_pen.Style == psInsideFrame) {
        const qreal inset = (m_pen.Width - 1) / 2.0;
        box.adjust(inset, inset, -inset, -inset);
    }
    m_painter.drawEllipse(box);
}

void QPainterCanvas::FillRect(const QRect &r)
{
    if (m_brush.Style == bsClear || r.isEmpty())
        return;
    RestState();
    if (m_brush.Style == bsSolid) {
        FillSolid(m_painter, r.normalized(), ToQColor(m_brush.Color));
    } else {
        const QBrush brush = MakeBrush(m_brush);
        InBands(r.normalized(), [&](const QRect &band) { m_painter.fillRect(band, brush); });
    }
}

void QPainterCanvas::RestState()
{
    if (m_painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (m_painter.backgroundMode() != Qt::TransparentMode)
        m_painter.setBackgroundMode(Qt::TransparentMode);
}

void QPainterCanvas::FrameRect(const QRect &source)
{
    const QRect r = source.normalized();
    if (m_brush.Style == bsClear || r.isEmpty())
        return;
    m_painter.save();
    m_painter.setBackgroundMode(Qt::TransparentMode);
    m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QBrush brush = MakeBrush(m_brush);
    m_painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), brush);
    m_painter.fillRect(QRect(r.left(), r.top() + r.height() - 1, r.width(), 1), brush);
    m_painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), brush);
    m_painter.fillRect(QRect(r.left() + r.width() - 1, r.top(), 1, r.height()), brush);
    m_painter.restore();
}

void QPainterCanvas::SetPixel(int x, int y, TColor color)
{
    m_painter.save();
    m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter.fillRect(QRect(x, y, 1, 1), ToQColor(color));
    m_painter.restore();
}

TColor QPainterCanvas::GetPixel(int x, int y) const
{
    const QImage *image = TargetImage();
    if (!image)
        return clNone;
    const QPoint p = m_painter.combinedTransform().map(QPoint(x, y));
    if (!image->rect().contains(p))
        return clNone;
    return FromQColor(QColor::fromRgb(image->pixel(p)));
}

void QPainterCanvas::DrawTextCell(int x, int y, const QString &text, bool expandTabs, int prefixIndex, bool opaque,
                                  int along)
{
    const PreparedFont &prepared = Prepared();
    const FontMapper::TextMetrics &metrics = prepared.Metrics();
    const bool hasTabs = text.contains(QLatin1Char('\t'));
    // Per-character advances only where the text needs them placed by hand.
    std::vector<int> advances;
    if (hasTabs || prefixIndex >= 0)
        advances = Advances(text, expandTabs);

    const bool turned = m_font.Orientation % 3600 != 0;
    if (turned) {
        m_painter.save();
        m_painter.translate(x, y);
        m_painter.rotate(-m_font.Orientation / 10.0);
        x = along;
        y = 0;
    }
    if (m_painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (m_painter.backgroundMode() != Qt::TransparentMode)
        m_painter.setBackgroundMode(Qt::TransparentMode);
    if (opaque) {
        const int width = hasTabs ? std::accumulate(advances.begin(), advances.end(), 0) : prepared.Width(text);
        FillSolid(m_painter, QRect(x, y, width, metrics.Height()), ToQColor(m_brush.Color));
    }
    if (!hasTabs && prefixIndex < 0 && !turned && DrawTextImage(x, y, text, nullptr))
        return;
    UsePen(m_painter, QPen(ToQColor(m_font.Color)));
    // Each run is shaped once per font and drawn from its glyphs, with its
    // baseline Ascent below the top of the text cell.
    const int baseline = y + metrics.Ascent;
    // A page record keeps text as text: its engine would turn glyph runs
    // into outlines, many times larger and slower to record.
    const bool record = m_painter.device() && m_painter.device()->devType() == QInternal::Picture;
    if (record && m_painter.font() != DrawingFont())
        m_painter.setFont(DrawingFont());
    const auto drawRun = [&](int runX, const QString &run) {
        if (record) {
            m_painter.drawText(QPointF(runX, baseline), run);
            return;
        }
        const PreparedFont::TShapedText &shaped = prepared.Shaped(run);
        const QPointF origin(runX, baseline - shaped.Ascent);
        for (const QGlyphRun &glyphs : shaped.Runs)
            m_painter.drawGlyphRun(origin, glyphs);
    };
    ForEachTabRun(x, text, hasTabs, advances, drawRun);
    if (const QRect underline = PrefixUnderline(x, baseline, text, advances, prefixIndex); !underline.isEmpty())
        m_painter.fillRect(underline, ToQColor(m_font.Color));
    if (turned)
        m_painter.restore();
}

bool QPainterCanvas::DrawTextImage(int x, int y, const QString &text, const QRect *clip)
{
    if (!m_textImages || text.isEmpty() || m_font.Orientation % 3600 != 0 ||
        m_painter.transform().type() > QTransform::TxTranslate || text.contains(QLatin1Char('\t')))
        return false;
    const PreparedFont::TTextImage *image = Prepared().TextImage(text, ToQColor(m_font.Color).rgb());
    if (!image)
        return false;
    QRect dest(QPoint(x, y) + image->Offset, image->Image.size());
    QRect source(QPoint(0, 0), image->Image.size());
    if (clip) {
        const QRect part = dest & *clip;
        if (part.isEmpty())
            return true;
        source = part.translated(-dest.topLeft());
        dest = part;
    }
    RestState();
    m_painter.drawImage(dest.topLeft(), image->Image, source);
    return true;
}

void QPainterCanvas::TextOut(int x, int y, const QString &whole)
{
    m_penPos = QPoint(x + TextWidth(whole), y);
    QString text = whole;
    int along = 0;
    CutLineToShown(Bounds(), x, y, along, text);
    DrawTextCell(x, y, text, false, -1, m_brush.Style == bsSolid, along);
}

void QPainterCanvas::TextRect(const QRect &source, int x, int y, const QString &whole)
{
    const QRect r = source.normalized();
    if (m_brush.Style != bsClear) {
        // The background colour follows the brush only while it is solid;
        // under a hatch it was the inverse of the brush colour.
        const TColor rgb = ColorToRGB(m_brush.Color);
        if (m_painter.compositionMode() != QPainter::CompositionMode_SourceOver)
            m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        FillSolid(m_painter, r, ToQColor(m_brush.Style == bsSolid ? rgb : (~rgb & 0xFFFFFF)));
    }
    QString text = whole;
    int along = 0;
    CutLineToShown(r & Bounds(), x, y, along, text);
    if (DrawTextImage(x, y, text, &r))
        return;
    // A text cell well inside r (glyphs may reach a little past their
    // advances), or glyphs well inside it, need no clip of their own: on
    // pages and PDFs every clip is recorded, and undone, around the text.
    if (m_font.Orientation % 3600 == 0) {
        const PreparedFont &prepared = Prepared();
        const QRect cell(x - 2, y - 2, prepared.Width(text) + 4, prepared.Metrics().Height() + 4);
        const auto inkInside = [&] {
            const QRect ink = prepared.InkBounds(text);
            return !ink.isNull() && r.contains(ink.translated(x, y).adjusted(-2, -2, 2, 2));
        };
        if (r.contains(cell) || inkInside()) {
            DrawTextCell(x, y, text, false, -1, false, along);
            return;
        }
    }
    m_painter.save();
    m_painter.setClipRect(r, Qt::IntersectClip);
    DrawTextCell(x, y, text, false, -1, false, along);
    m_painter.restore();
}

int QPainterCanvas::DrawText(const QString &text, QRect &rect, int format)
{
    std::vector<TextLine> lines;
    const int height = LayoutText(text, rect, format, lines);
    if (format & DT_CALCRECT)
        return height;
    m_painter.save();
    if (!(format & DT_NOCLIP))
        m_painter.setClipRect(rect.normalized(), Qt::IntersectClip);
    const QRect shown = (format & DT_NOCLIP) ? Bounds() : rect.normalized() & Bounds();
    for (TextLine &line : lines) {
        CutToShown(line, shown, format);
        DrawTextCell(line.X, line.Y, line.Text, format & DT_EXPANDTABS, line.PrefixIndex, m_brush.Style == bsSolid);
    }
    m_painter.restore();
    return height;
}

void QPainterCanvas::DrawPicture(const QRect &r, const Picture &picture)
{
    m_painter.save();
    m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    picture.Draw(m_painter, QRectF(r));
    m_painter.restore();
}

void QPainterCanvas::StretchDraw(const QRect &r, const QImage &image)
{
    m_painter.save();
    m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter.drawImage(QRectF(r), image);
    m_painter.restore();
}

void QPainterCanvas::Draw(int x, int y, const QPixmap &pixmap)
{
    m_painter.save();
    m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter.drawPixmap(x, y, pixmap);
    m_painter.restore();
}

void QPainterCanvas::Draw(int x, int y, const QImage &image)
{
    m_painter.save();
    m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter.drawImage(QPoint(x, y), image);
    m_painter.restore();
}

void QPainterCanvas::CopyRect(const QRect &dest, const QImage &image, const QRect &source)
{
    m_painter.save();
    m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter.drawImage(QRectF(dest), image, QRectF(source));
    m_painter.restore();
}
