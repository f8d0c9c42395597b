#include "platform/canvas/Canvas.h"

#include <QHash>
#include <QPainter>

#include <cmath>

// Focus rectangles and frame controls in the classic 3-D look, drawn with the
// system colours of the fixed palette.

namespace {

QColor Sys(TColor color)
{
    return ToQColor(color);
}

// Rectangle edges, 1 pixel wide, inside r: top and left in one colour, bottom
// and right in the other.
void Edge(QPainter &p, const QRect &r, const QColor &topLeft, const QColor &bottomRight)
{
    p.fillRect(QRect(r.left(), r.top(), r.width() - 1, 1), topLeft);
    p.fillRect(QRect(r.left(), r.top(), 1, r.height() - 1), topLeft);
    p.fillRect(QRect(r.left(), r.top() + r.height() - 1, r.width(), 1), bottomRight);
    p.fillRect(QRect(r.left() + r.width() - 1, r.top(), 1, r.height()), bottomRight);
}

QRect Square(const QRect &r)
{
    const int side = qMin(r.width(), r.height());
    return QRect(r.left() + (r.width() - side) / 2, r.top() + (r.height() - side) / 2, side, side);
}

// The check mark in a 13-pixel box: seven columns three pixels tall, down
// from column 3 to 5 and up again to column 9. Scaled to other boxes.
void CheckGlyph(QPainter &p, const QRect &box, const QColor &color)
{
    static const int tops[7] = {5, 6, 7, 6, 5, 4, 3};
    const double f = box.width() / 13.0;
    for (int i = 0; i < 7; ++i) {
        const int gx = 3 + i;
        const int x0 = box.left() + int(gx * f + 0.5), x1 = box.left() + int((gx + 1) * f + 0.5);
        const int y0 = box.top() + int(tops[i] * f + 0.5), y1 = box.top() + int((tops[i] + 3) * f + 0.5);
        p.fillRect(QRect(x0, y0, qMax(1, x1 - x0), qMax(1, y1 - y0)), color);
    }
}

void CheckBox(QPainter &p, const QRect &area, int state)
{
    const QRect box = Square(area);
    if (box.width() < 4)
        return;
    const bool inactive = state & DFCS_INACTIVE;
    const bool grey = (state & DFCS_BUTTON3STATE) && (state & DFCS_CHECKED);
    QRect inside;
    if (state & (DFCS_FLAT | DFCS_MONO)) {
        const QColor border = (state & DFCS_MONO) ? QColor(Qt::black) : Sys(clBtnShadow);
        Edge(p, box, border, border);
        inside = box.adjusted(1, 1, -1, -1);
    } else {
        Edge(p, box, Sys(clBtnShadow), Sys(clBtnHighlight));
        Edge(p, box.adjusted(1, 1, -1, -1), Sys(cl3DDkShadow), Sys(cl3DLight));
        inside = box.adjusted(2, 2, -2, -2);
    }
    if (grey) {
        // Half-tone interior of the third state.
        p.fillRect(inside, Sys(clBtnHighlight));
        for (int y = inside.top(); y < inside.top() + inside.height(); ++y)
            for (int x = inside.left() + ((inside.left() + y) & 1); x < inside.left() + inside.width(); x += 2)
                p.fillRect(QRect(x, y, 1, 1), Sys(clBtnFace));
    } else {
        p.fillRect(inside, (inactive || (state & DFCS_PUSHED)) ? Sys(clBtnFace) : Sys(clWindow));
    }
    if (state & DFCS_CHECKED)
        CheckGlyph(p, box, (inactive || grey) ? Sys(clBtnShadow) : Sys(clWindowText));
}

void Arc(QPainter &p, const QRect &r, int startDegrees, const QColor &color)
{
    p.setPen(QPen(color, 0));
    p.drawArc(QRect(r.left(), r.top(), r.width() - 1, r.height() - 1), startDegrees * 16, 180 * 16);
}

void RadioButton(QPainter &p, const QRect &area, int state)
{
    const QRect box = Square(area);
    if (box.width() < 4)
        return;
    const bool inactive = state & DFCS_INACTIVE;
    const QColor interior = (inactive || (state & DFCS_PUSHED)) ? Sys(clBtnFace) : Sys(clWindow);
    p.setPen(Qt::NoPen);
    p.setBrush(interior);
    p.drawEllipse(QRect(box.left() + 1, box.top() + 1, box.width() - 3, box.height() - 3));
    p.setBrush(Qt::NoBrush);
    if (state & (DFCS_FLAT | DFCS_MONO)) {
        const QColor border = (state & DFCS_MONO) ? QColor(Qt::black) : Sys(clBtnShadow);
        Arc(p, box, 45, border);
        Arc(p, box, 225, border);
    } else {
        Arc(p, box, 45, Sys(clBtnShadow));
        Arc(p, box, 225, Sys(clBtnHighlight));
        const QRect inner = box.adjusted(1, 1, -1, -1);
        Arc(p, inner, 45, Sys(cl3DDkShadow));
        Arc(p, inner, 225, Sys(cl3DLight));
    }
    if (state & DFCS_CHECKED) {
        // A dot of a third of the box, centred.
        const int dot = qMax(2, (box.width() + 1) / 3);
        const int offset = (box.width() - dot) / 2;
        p.setPen(Qt::NoPen);
        p.setBrush(inactive ? Sys(clBtnShadow) : Sys(clWindowText));
        p.drawEllipse(QRect(box.left() + offset, box.top() + offset, dot - 1, dot - 1));
        p.fillRect(QRect(box.left() + offset, box.top() + offset + 1, dot, dot - 2), p.brush());
        p.fillRect(QRect(box.left() + offset + 1, box.top() + offset, dot - 2, dot), p.brush());
    }
}

void PushButton(QPainter &p, const QRect &r, int state)
{
    if (r.width() < 2 || r.height() < 2)
        return;
    p.fillRect(r, Sys(clBtnFace));
    if (state & (DFCS_FLAT | DFCS_MONO)) {
        const QColor border = (state & DFCS_MONO) ? QColor(Qt::black) : Sys(clBtnShadow);
        Edge(p, r, border, border);
    } else if (state & DFCS_PUSHED) {
        Edge(p, r, Sys(cl3DDkShadow), Sys(clBtnHighlight));
        Edge(p, r.adjusted(1, 1, -1, -1), Sys(clBtnShadow), Sys(cl3DLight));
    } else {
        Edge(p, r, Sys(clBtnHighlight), Sys(cl3DDkShadow));
        Edge(p, r.adjusted(1, 1, -1, -1), Sys(cl3DLight), Sys(clBtnShadow));
    }
}

} // namespace

void QPainterCanvas::DrawFocusRect(const QRect &source)
{
    const QRect r = source.normalized();
    if (r.isEmpty())
        return;
    m_painter.save();
    m_painter.setBackgroundMode(Qt::TransparentMode);
    if (!m_rasterOps) {
        QPen pen(Sys(clGray), 0, Qt::DotLine);
        m_painter.setPen(pen);
        m_painter.setBrush(Qt::NoBrush);
        m_painter.drawRect(QRect(r.left(), r.top(), r.width() - 1, r.height() - 1));
        m_painter.restore();
        return;
    }
    // Pixels of the frame alternate between the brush colour and the text
    // colour, each combined with the screen by exclusive or.
    m_painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    const QColor even = ToQColor(m_brush.Color);
    const QColor odd = ToQColor(m_font.Color);
    const int right = RightEdge(r) - 1, bottom = BottomEdge(r) - 1;
    auto dot = [&](int x, int y) { m_painter.fillRect(QRect(x, y, 1, 1), ((x + y) & 1) ? odd : even); };
    for (int x = r.left(); x <= right; ++x) {
        dot(x, r.top());
        if (bottom != r.top())
            dot(x, bottom);
    }
    for (int y = r.top() + 1; y < bottom; ++y) {
        dot(r.left(), y);
        if (right != r.left())
            dot(right, y);
    }
    m_painter.restore();
}

void DrawButtonControl(QPainter &painter, const QRect &r, int state)
{
    if (state & DFCS_BUTTONPUSH)
        PushButton(painter, r, state);
    else if (state & DFCS_BUTTONRADIO)
        RadioButton(painter, r, state);
    else
        CheckBox(painter, r, state);
}

namespace {

// Radio and check marks drawn once per size and state: a sheet of radio cells
// would otherwise draw their arcs again for every item on every paint. Without
// smoothing and at whole pixels the marks only cover pixels fully, so the
// image put down over the cell is the same as the mark drawn on it. The
// half-tone of a checked third state follows the pixels' parity on the
// surface, so it is drawn in place.
bool MarkFromImage(const QPainter &painter, const QRect &r, int state)
{
    if ((state & DFCS_BUTTONPUSH) || ((state & DFCS_BUTTON3STATE) && (state & DFCS_CHECKED)))
        return false;
    if (r.isEmpty() || r.width() > 256 || r.height() > 256 || painter.testRenderHint(QPainter::Antialiasing))
        return false;
    const QTransform &transform = painter.transform();
    return transform.type() <= QTransform::TxTranslate && transform.dx() == std::floor(transform.dx()) &&
           transform.dy() == std::floor(transform.dy());
}

const QImage &CachedMark(const QSize &size, int state)
{
    thread_local QHash<quint64, QImage> marks;
    const quint64 key =
        (quint64(quint32(state)) << 32) | (quint64(quint16(size.width())) << 16) | quint16(size.height());
    if (auto found = marks.constFind(key); found != marks.constEnd())
        return found.value();
    if (marks.size() >= 64)
        marks.clear();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        DrawButtonControl(painter, image.rect(), state);
    }
    return marks.insert(key, std::move(image)).value();
}

} // namespace

void QPainterCanvas::DrawFrameControl(const QRect &source, int type, int state)
{
    if (type != DFC_BUTTON)
        return;
    const QRect r = source.normalized();
    if (MarkFromImage(m_painter, r, state)) {
        const QPainter::CompositionMode mode = m_painter.compositionMode();
        m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        m_painter.drawImage(r.topLeft(), CachedMark(r.size(), state));
        m_painter.setCompositionMode(mode);
        return;
    }
    m_painter.save();
    m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter.setBackgroundMode(Qt::TransparentMode);
    DrawButtonControl(m_painter, r, state);
    m_painter.restore();
}
