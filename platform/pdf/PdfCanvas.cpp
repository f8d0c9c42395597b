#include "platform/pdf/PdfCanvas_p.h"

#include "platform/canvas/CanvasFonts.h"
#include "platform/fonts/FontMapper.h"
#include "platform/picture/Picture.h"

#include <QPainter>
#include <QPixmap>

#include <numeric>

namespace {

QRgb Rgb(TColor color)
{
    return ToQColor(color).rgb();
}

// Width, height and colour components of a baseline or progressive JPEG,
// from its frame header; false when the bytes hold none.
bool JpegFrame(const QByteArray &bytes, int &width, int &height, int &components)
{
    const auto at = [&](qsizetype i) { return i < bytes.size() ? int(uchar(bytes[i])) : -1; };
    if (at(0) != 0xFF || at(1) != 0xD8)
        return false;
    qsizetype p = 2;
    while (p + 4 <= bytes.size()) {
        if (at(p) != 0xFF)
            return false;
        const int marker = at(p + 1);
        if (marker == 0xFF) {
            ++p;
            continue;
        }
        const int length = (at(p + 2) << 8) | at(p + 3);
        if (length < 2)
            return false;
        // Start of frame: baseline, extended or progressive (not lossless
        // or arithmetic-coded, which readers of PDFs need not know).
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            if (p + 10 > bytes.size())
                return false;
            height = (at(p + 5) << 8) | at(p + 6);
            width = (at(p + 7) << 8) | at(p + 8);
            components = at(p + 9);
            return width > 0 && height > 0;
        }
        if (marker == 0xDA || marker == 0xD9)
            return false;
        p += 2 + length;
    }
    return false;
}

} // namespace

PdfCanvas::PdfCanvas(QPainter &painter, Pdf::Content &content, Pdf::Shaper &shaper, int dpiX, int dpiY)
    : QPainterCanvas(painter, dpiX, dpiY), m_content(content), m_shaper(shaper)
{
    m_frame.T = painter.combinedTransform();
    m_hasBaseClip = painter.hasClipping();
    if (m_hasBaseClip)
        m_baseClip = painter.clipRegion();
    m_frame.HasLocalClip = m_hasBaseClip;
    m_frame.LocalClip = m_baseClip;
    m_frame.Serial = Pdf::Content::NewClipSerial();
}

PdfCanvas::~PdfCanvas() = default;

void PdfCanvas::ClipChanged()
{
    // The painter keeps the clip too, for what is drawn through it.
    QPainterCanvas::ClipChanged();
    if (m_clip.Active) {
        m_frame.HasLocalClip = true;
        m_frame.LocalClip = m_hasBaseClip ? m_clip.Region.intersected(m_baseClip) : m_clip.Region;
    } else {
        m_frame.HasLocalClip = m_hasBaseClip;
        m_frame.LocalClip = m_baseClip;
    }
    m_frame.Serial = Pdf::Content::NewClipSerial();
}

Pdf::Content &PdfCanvas::Begin()
{
    m_content.Use(m_frame);
    return m_content;
}

Pdf::Shaper::FontTexts &PdfCanvas::Texts()
{
    if (!m_texts || m_textsFont.Name != m_font.Name || m_textsFont.Size != m_font.Size ||
        m_textsFont.PixelsAt(DpiY()) != m_font.PixelsAt(DpiY()) || m_textsFont.Style != m_font.Style ||
        m_textsFont.Pitch != m_font.Pitch) {
        m_texts = &m_shaper.Texts(m_font, DpiY());
        m_textsFont = m_font;
    }
    return *m_texts;
}

void PdfCanvas::LineTo(int x, int y)
{
    const QPoint from = m_penPos;
    const QPoint to(x, y);
    m_penPos = to;
    if (m_pen.Style == psClear || m_pen.Mode == pmNop || from == to)
        return;
    if (m_pen.Width > 1) {
        // Wide pens draw solid, with round ends and joins.
        QPainterPath path;
        path.moveTo(from);
        path.lineTo(to);
        Begin().StrokePath(path, Rgb(m_pen.Color), m_pen.Width, 1, 1);
        return;
    }
    ThinLine(from, to);
}

void PdfCanvas::ThinLine(QPoint from, QPoint to, int phase)
{
    Pdf::Content &content = Begin();
    const QRgb penColor = Rgb(m_pen.Color);
    const bool opaqueGaps = m_brush.Style == bsSolid;
    const QRgb gapColor = Rgb(m_brush.Color);
    const std::vector<int> pattern =
        m_pen.Style != psSolid && m_pen.Style != psInsideFrame ? ThinPenDashes(m_pen.Style) : std::vector<int>();
    const int patternLength = std::accumulate(pattern.begin(), pattern.end(), 0);
    // Only what can show is drawn: a line costs what it shows, however far
    // its ends lie.
    const QRect visible = ClipBox().adjusted(-1, -1, 1, 1);

    if (from.x() != to.x() && from.y() != to.y()) {
        // Slanted: a stroke from the first pixel's centre to the end's, the
        // dashes measured along the major axis as the pixels step.
        const double steps = qMax(qAbs(to.x() - from.x()), qAbs(to.y() - from.y()));
        const double length = std::hypot(double(to.x() - from.x()), double(to.y() - from.y()));
        QPainterPath path;
        path.moveTo(QPointF(from) + QPointF(0.5, 0.5));
        path.lineTo(QPointF(to) + QPointF(0.5, 0.5));
        std::vector<double> dashes;
        for (const int d : pattern)
            dashes.push_back(d * length / steps);
        if (!dashes.empty() && opaqueGaps)
            content.StrokePath(path, gapColor, 1, 0, 0);
        content.StrokePath(path, penColor, 1, 0, 0, dashes);
        return;
    }
    const bool horizontal = from.y() == to.y();
    // On a page stretched onto the paper the pixel left out is the paper's,
    // not the page's: the end pixel shows but for its last device pixel
    // (endReach: how much of it, in canvas pixels).
    const double scale = horizontal ? std::abs(m_frame.T.m11()) : std::abs(m_frame.T.m22());
    const double endReach = scale > 1 ? 1 - 1 / scale : 0;
    if (patternLength == 0) {
        // One run from the start, the end left out.
        const QRect run =
            horizontal ? MakeRect(qMin(from.x(), to.x() + 1), from.y(), qMax(from.x() + 1, to.x()), from.y() + 1)
                       : MakeRect(from.x(), qMin(from.y(), to.y() + 1), from.x() + 1, qMax(from.y() + 1, to.y()));
        QRectF reaching(run);
        if (horizontal && to.x() > from.x())
            reaching.setRight(reaching.right() + endReach);
        else if (horizontal)
            reaching.setLeft(reaching.left() - endReach);
        else if (to.y() > from.y())
            reaching.setBottom(reaching.bottom() + endReach);
        else
            reaching.setTop(reaching.top() - endReach);
        const QRectF shown = reaching & QRectF(visible);
        content.FillRect(shown.x(), shown.y(), shown.width(), shown.height(), penColor);
        return;
    }
    // Pixel i of the line (0 = the start) lies at start + i * step; the
    // pattern counts from the start.
    const int step = horizontal ? (to.x() > from.x() ? 1 : -1) : (to.y() > from.y() ? 1 : -1);
    const qint64 steps = horizontal ? qAbs(qint64(to.x()) - from.x()) : qAbs(qint64(to.y()) - from.y());
    const int across = horizontal ? from.y() : from.x();
    if (across < (horizontal ? visible.top() : visible.left()) ||
        across > (horizontal ? visible.bottom() : visible.right()))
        return;
    const qint64 start = horizontal ? from.x() : from.y();
    const qint64 low = horizontal ? visible.left() : visible.top();
    const qint64 high = horizontal ? visible.right() : visible.bottom();
    qint64 first = step > 0 ? low - start : start - high;
    qint64 last = step > 0 ? high - start : start - low;
    first = qMax<qint64>(first, 0);
    // The end pixel (i = steps) shows as far as endReach.
    last = qMin<qint64>(last, endReach > 0 ? steps : steps - 1);
    const auto isDash = [&](qint64 i) {
        int at = int((i + phase) % patternLength);
        for (size_t k = 0; k < pattern.size(); ++k) {
            if (at < pattern[k])
                return k % 2 == 0;
            at -= pattern[k];
        }
        return true;
    };
    qint64 runFirst = first;
    for (qint64 i = first; i <= last + 1; ++i) {
        if (i <= last && i > runFirst && isDash(i) == isDash(runFirst))
            continue;
        if (i > runFirst) {
            const bool dash = isDash(runFirst);
            const qint64 a = start + step * runFirst;
            const qint64 b = start + step * (i - 1);
            double lo = double(qMin(a, b));
            double len = double(qAbs(b - a) + 1);
            if (i - 1 == steps) {
                len -= 1 - endReach;
                if (step < 0)
                    lo += 1 - endReach;
            }
            if (dash || opaqueGaps) {
                const QRgb color = dash ? penColor : gapColor;
                if (horizontal)
                    content.FillRect(lo, across, len, 1, color);
                else
                    content.FillRect(across, lo, 1, len, color);
            }
        }
        runFirst = i;
    }
}

void PdfCanvas::Rectangle(const QRect &source)
{
    const QRect r = source.normalized();
    if (r.isEmpty())
        return;
    Pdf::Content &content = Begin();
    const QRgb brush = Rgb(m_brush.Color);
    const auto fillBrush = [&](const QRectF &area) {
        if (area.isEmpty() || m_brush.Style == bsClear || m_pen.Mode == pmNop)
            return;
        if (m_brush.Style == bsSolid)
            content.FillRect(area.x(), area.y(), area.width(), area.height(), brush);
        else
            content.HatchRect(area, m_brush.Style - bsHorizontal, brush);
    };
    if (m_pen.Style == psClear || m_pen.Mode == pmNop) {
        fillBrush(QRectF(r.left(), r.top(), r.width() - 1, r.height() - 1));
        return;
    }
    const QRgb pen = Rgb(m_pen.Color);
    if (m_pen.Width <= 1) {
        // The outline on the first and last column and row inside r, the
        // brush within.
        fillBrush(QRectF(r.left() + 1, r.top() + 1, r.width() - 2, r.height() - 2));
        const int right = r.left() + r.width() - 1;
        const int bottom = r.top() + r.height() - 1;
        if (m_pen.Style == psSolid || m_pen.Style == psInsideFrame) {
            content.FillRect(r.left(), r.top(), r.width(), 1, pen);
            content.FillRect(r.left(), bottom, r.width(), 1, pen);
            content.FillRect(r.left(), r.top() + 1, 1, r.height() - 2, pen);
            content.FillRect(right, r.top() + 1, 1, r.height() - 2, pen);
            return;
        }
        // Round from the top-left corner, the dashes running on from a
        // pixel before it, as the screen's stroker lays them; the last
        // pixel closes the figure at its start.
        const QPoint corners[4] = {r.topLeft(), QPoint(right, r.top()), QPoint(right, bottom),
                                   QPoint(r.left(), bottom)};
        const std::vector<int> dashes = ThinPenDashes(m_pen.Style);
        const int period = std::accumulate(dashes.begin(), dashes.end(), 0);
        int phase = period - 1;
        for (int k = 0; k < 4; ++k) {
            ThinLine(corners[k], corners[(k + 1) % 4], phase);
            phase += k % 2 ? r.height() - 1 : r.width() - 1;
        }
        int at = period > 0 ? phase % period : 0;
        bool closing = true;
        for (size_t k = 0; k < dashes.size(); ++k) {
            if (at < dashes[k]) {
                closing = k % 2 == 0;
                break;
            }
            at -= dashes[k];
        }
        if (closing)
            content.FillRect(r.left(), r.top(), 1, 1, pen);
        return;
    }
    QRectF path(r.left(), r.top(), r.width() - 1, r.height() - 1);
    if (m_pen.Style == psInsideFrame) {
        const qreal inset = (m_pen.Width - 1) / 2.0;
        path.adjust(inset, inset, -inset, -inset);
    }
    QPainterPath figure;
    figure.addRect(path);
    if (m_brush.Style == bsSolid) {
        content.FillStrokePath(figure, brush, pen, m_pen.Width, 1, 0);
        return;
    }
    if (m_brush.Style != bsClear)
        content.HatchPath(figure, m_brush.Style - bsHorizontal, brush);
    content.StrokePath(figure, pen, m_pen.Width, 1, 0);
}

void PdfCanvas::FillRect(const QRect &source)
{
    if (m_brush.Style == bsClear || source.isEmpty())
        return;
    const QRect r = source.normalized();
    Pdf::Content &content = Begin();
    if (m_brush.Style == bsSolid)
        content.FillRect(r.x(), r.y(), r.width(), r.height(), Rgb(m_brush.Color));
    else
        content.HatchRect(r, m_brush.Style - bsHorizontal, Rgb(m_brush.Color));
}

void PdfCanvas::FrameRect(const QRect &source)
{
    const QRect r = source.normalized();
    if (m_brush.Style == bsClear || r.isEmpty())
        return;
    if (m_brush.Style != bsSolid) {
        QPainterCanvas::FrameRect(source);
        return;
    }
    Pdf::Content &content = Begin();
    const QRgb color = Rgb(m_brush.Color);
    content.FillRect(r.left(), r.top(), r.width(), 1, color);
    content.FillRect(r.left(), r.top() + r.height() - 1, r.width(), 1, color);
    content.FillRect(r.left(), r.top(), 1, r.height(), color);
    content.FillRect(r.left() + r.width() - 1, r.top(), 1, r.height(), color);
}

void PdfCanvas::SetPixel(int x, int y, TColor color)
{
    Begin().FillRect(x, y, 1, 1, Rgb(color));
}

void PdfCanvas::DrawTextCell(int x, int y, const QString &text, bool expandTabs, int prefixIndex, bool opaque,
                             int along)
{
    Pdf::Content &content = Begin();
    const PreparedFont &prepared = Prepared();
    const FontMapper::TextMetrics &metrics = prepared.Metrics();
    const bool hasTabs = text.contains(QLatin1Char('\t'));
    std::vector<int> advances;
    if (hasTabs || prefixIndex >= 0)
        advances = Advances(text, expandTabs);

    // Turned text is drawn about its reference point.
    QTransform place;
    const bool turned = m_font.Orientation % 3600 != 0;
    if (turned) {
        place.translate(x, y);
        place.rotate(-m_font.Orientation / 10.0);
        x = along;
        y = 0;
    }
    const auto fill = [&](const QRect &r, QRgb color) {
        if (!turned) {
            content.FillRect(r.x(), r.y(), r.width(), r.height(), color);
            return;
        }
        QPainterPath path;
        path.addRect(r);
        content.FillPath(place.map(path), color);
    };
    if (opaque) {
        const int width = hasTabs ? std::accumulate(advances.begin(), advances.end(), 0) : prepared.Width(text);
        fill(QRect(x, y, width, metrics.Height()), Rgb(m_brush.Color));
    }
    const QRgb color = Rgb(m_font.Color);
    const int baseline = y + metrics.Ascent;
    Pdf::Shaper::FontTexts &texts = Texts();
    const auto drawRun = [&](int runX, const QString &run) {
        content.ShowText(texts.Shape(run), QTransform::fromTranslate(runX, baseline) * place, color);
    };
    ForEachTabRun(x, text, hasTabs, advances, drawRun);
    if (const QRect underline = PrefixUnderline(x, baseline, text, advances, prefixIndex); !underline.isEmpty())
        fill(underline, color);
}

void PdfCanvas::TextRect(const QRect &source, int x, int y, const QString &whole)
{
    const QRect r = source.normalized();
    Pdf::Content &content = Begin();
    if (m_brush.Style != bsClear) {
        // The background colour follows the brush only while it is solid;
        // under a hatch it was the inverse of the brush colour.
        const TColor rgb = ColorToRGB(m_brush.Color);
        content.FillRect(r.x(), r.y(), r.width(), r.height(),
                         Rgb(m_brush.Style == bsSolid ? rgb : TColor(~rgb & 0xFFFFFF)));
    }
    // A page's text is what shows of it: the cut part extracts as it prints.
    QString text = whole;
    int along = 0;
    CutLineToShown(r & Bounds(), x, y, along, text);
    // Glyphs inside r need no clip of their own: unlike pixels on a
    // screen, outlines spill nothing past their bounds.
    if (m_font.Orientation % 3600 == 0) {
        const PreparedFont &prepared = Prepared();
        const QRect ink = prepared.InkBounds(text);
        const QRect cell(x - 2, y - 2, prepared.Width(text) + 4, prepared.Metrics().Height() + 4);
        if (ink.isNull() ? r.contains(cell) : ink.isEmpty() || r.contains(ink.translated(x, y))) {
            DrawTextCell(x, y, text, false, -1, false, along);
            return;
        }
    }
    content.PushClip(r);
    DrawTextCell(x, y, text, false, -1, false, along);
    content.PopClip();
}

int PdfCanvas::DrawText(const QString &text, QRect &rect, int format)
{
    std::vector<TextLine> lines;
    const int height = LayoutText(text, rect, format, lines);
    if (format & DT_CALCRECT)
        return height;
    Pdf::Content &content = Begin();
    const bool clip = !(format & DT_NOCLIP);
    if (clip)
        content.PushClip(rect.normalized());
    const QRect shown = clip ? rect.normalized() & Bounds() : Bounds();
    for (TextLine &line : lines) {
        CutToShown(line, shown, format);
        DrawTextCell(line.X, line.Y, line.Text, format & DT_EXPANDTABS, line.PrefixIndex, m_brush.Style == bsSolid);
    }
    if (clip)
        content.PopClip();
    return height;
}

void PdfCanvas::DrawPicture(const QRect &r, const Picture &picture)
{
    // A JPEG goes into the file as it is, unless no reader should be asked
    // to decode it.
    int width = 0, height = 0, components = 0;
    if (picture.GetKind() == Picture::Kind::Jpeg && !r.isEmpty() && picture.WithinDecodeLimits() &&
        JpegFrame(picture.Bytes(), width, height, components) && (components == 1 || components == 3)) {
        Pdf::Content &content = Begin();
        content.DrawImage(content.Doc().JpegObject(picture.Bytes(), width, height, components), QRectF(r));
        return;
    }
    QPainterCanvas::DrawPicture(r, picture);
}

void PdfCanvas::StretchDraw(const QRect &r, const QImage &image)
{
    if (image.isNull() || r.isEmpty())
        return;
    Pdf::Content &content = Begin();
    content.DrawImage(content.Doc().ImageObject(image, image.rect()), QRectF(r.normalized()));
}

void PdfCanvas::Draw(int x, int y, const QPixmap &pixmap)
{
    if (pixmap.isNull())
        return;
    const QImage image = pixmap.toImage();
    const qreal ratio = pixmap.devicePixelRatio();
    Pdf::Content &content = Begin();
    content.DrawImage(content.Doc().ImageObject(image, image.rect()),
                      QRectF(x, y, image.width() / ratio, image.height() / ratio));
}

void PdfCanvas::Draw(int x, int y, const QImage &image)
{
    if (image.isNull())
        return;
    const qreal ratio = image.devicePixelRatio();
    Pdf::Content &content = Begin();
    content.DrawImage(content.Doc().ImageObject(image, image.rect()),
                      QRectF(x, y, image.width() / ratio, image.height() / ratio));
}

void PdfCanvas::CopyRect(const QRect &dest, const QImage &image, const QRect &source)
{
    const QRect part = source.normalized() & image.rect();
    if (part.isEmpty() || dest.isEmpty())
        return;
    Pdf::Content &content = Begin();
    // Only the part of the source inside the image shows, where Qt would
    // place it in dest.
    const QRectF s = source.normalized();
    const double fx = dest.width() / s.width();
    const double fy = dest.height() / s.height();
    const QRectF target(dest.x() + (part.x() - s.x()) * fx, dest.y() + (part.y() - s.y()) * fy, part.width() * fx,
                        part.height() * fy);
    content.DrawImage(content.Doc().ImageObject(image, part), target);
}
