#include "platform/pdf/Pdf_p.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace Pdf {

namespace {

// The slant of a face drawn oblique for want of an italic: the shear FreeType
// gives synthesised italics.
constexpr double ObliqueShear = 0.2126;
// A synthesised bold stroke's width, in ems: each side grows by half.
constexpr double BoldStroke = 1.0 / 24;
// How far, in thousandths of the size, a glyph may stand from where the
// layout put it before it is moved there.
constexpr double DriftAllowed = 3;

bool Trivial(const Frame &frame)
{
    return !frame.HasPageClip && !frame.HasLocalClip && frame.T.isIdentity();
}

// Colour components as PDF numbers (0 to 1).
void Components(Out &out, QRgb color)
{
    const int r = qRed(color), g = qGreen(color), b = qBlue(color);
    if (r == g && g == b) {
        out.Num(r / 255.0);
        return;
    }
    out.Num(r / 255.0).Raw(' ').Num(g / 255.0).Raw(' ').Num(b / 255.0);
}

bool Grey(QRgb color)
{
    return qRed(color) == qGreen(color) && qGreen(color) == qBlue(color);
}

// Whether two rectangles of positive size share any area (touching edges
// share none).
inline bool Overlap(const QRectF &a, const QRectF &b)
{
    return a.x() < b.x() + b.width() && b.x() < a.x() + a.width() && a.y() < b.y() + b.height() &&
           b.y() < a.y() + a.height();
}

// A fill colour no drawing sets: the fill is a pattern.
constexpr QRgb PatternFill = 0x00000001;

} // namespace

Content::Content(Writer &writer, double pointsPerPixel, double pageHeightPoints) : m_writer(writer)
{
    // Pixels from the paper's top-left corner, y downwards.
    m_out.Num(pointsPerPixel).Raw(" 0 0 ").Num(-pointsPerPixel).Raw(" 0 ").Num(pageHeightPoints).Raw(" cm\n");
    m_base = QTransform(pointsPerPixel, 0, 0, -pointsPerPixel, 0, pageHeightPoints);
}

void Content::Use(const Frame &frame)
{
    if (m_inFrame) {
        if (frame.Serial == m_frame.Serial && frame.T == m_frame.T)
            return;
    } else if (Trivial(frame)) {
        return;
    }
    Flush();
    if (m_inFrame) {
        m_out.Raw("Q\n");
        m_state = m_outer;
        m_inFrame = false;
    }
    if (!Trivial(frame))
        Open(frame);
}

void Content::Open(const Frame &frame)
{
    m_out.Raw("q\n");
    m_outer = m_state;
    m_inFrame = true;
    m_frame = frame;
    if (frame.HasPageClip) {
        AppendPath(frame.PageClip);
        m_out.Raw(frame.PageClip.fillRule() == Qt::OddEvenFill ? "W* n\n" : "W n\n");
    }
    if (!frame.T.isIdentity()) {
        Matrix(frame.T);
        m_out.Raw(" cm\n");
    }
    if (frame.HasLocalClip) {
        if (frame.LocalClip.isEmpty())
            m_out.Raw("0 0 0 0 re");
        for (const QRect &r : frame.LocalClip) {
            m_out.Int(r.x()).Raw(' ').Int(r.y()).Raw(' ').Int(r.width()).Raw(' ').Int(r.height()).Raw(" re\n");
        }
        m_out.Raw("W n\n");
    }
}

void Content::Matrix(const QTransform &m)
{
    m_out.Num(m.m11()).Raw(' ').Num(m.m12()).Raw(' ').Num(m.m21()).Raw(' ').Num(m.m22()).Raw(' ');
    m_out.Num(m.dx()).Raw(' ').Num(m.dy());
}

void Content::EndText()
{
    if (!m_inText)
        return;
    m_out.Raw("ET\n");
    m_inText = false;
}

void Content::FlushBatch(size_t index)
{
    Batch batch = std::move(m_batches[index]);
    m_batches.erase(m_batches.begin() + qsizetype(index));
    EndText();
    SetFill(batch.Color);
    // A fill each: readers snap a lone rectangle's edges to their pixels.
    for (const QRectF &r : batch.Rects)
        m_out.Num(r.x()).Raw(' ').Num(r.y()).Raw(' ').Num(r.width()).Raw(' ').Num(r.height()).Raw(" re f\n");
}

void Content::Touch(const QRectF &box, const QRgb *except, bool all)
{
    // Inside a clip of its own nothing is batched, and the batches there
    // were lie outside it (PushClip), where nothing drawn inside reaches.
    if (!m_saved.empty() && !all)
        return;
    for (size_t i = m_batches.size(); i-- > 0;) {
        const Batch &batch = m_batches[i];
        if (!all && ((except && batch.Color == *except) || !Overlap(batch.Bounds, box)))
            continue;
        bool overlaps = all;
        for (auto r = batch.Rects.crbegin(); !overlaps && r != batch.Rects.crend(); ++r)
            overlaps = Overlap(*r, box);
        if (overlaps)
            FlushBatch(i);
    }
}

void Content::Flush()
{
    Touch(QRectF(), nullptr, true);
    EndText();
}

void Content::SetAlpha(int fillAlpha, int strokeAlpha)
{
    const int key = (fillAlpha << 8) | strokeAlpha;
    if (m_state.Alpha == key)
        return;
    m_state.Alpha = key;
    m_out.Raw("/A").Int(m_writer.AlphaResource(fillAlpha, strokeAlpha)).Raw(" gs\n");
}

void Content::SetFill(QRgb color)
{
    if ((m_state.Alpha >> 8) != qAlpha(color))
        SetAlpha(qAlpha(color), m_state.Alpha & 0xFF);
    if ((m_state.Fill & 0xFFFFFF) == (color & 0xFFFFFF) && m_state.Fill != PatternFill)
        return;
    m_state.Fill = color | 0xFF000000;
    Components(m_out, color);
    m_out.Raw(Grey(color) ? " g\n" : " rg\n");
}

void Content::SetStroke(QRgb color)
{
    if ((m_state.Alpha & 0xFF) != qAlpha(color))
        SetAlpha(m_state.Alpha >> 8, qAlpha(color));
    if ((m_state.Stroke & 0xFFFFFF) == (color & 0xFFFFFF))
        return;
    m_state.Stroke = color | 0xFF000000;
    Components(m_out, color);
    m_out.Raw(Grey(color) ? " G\n" : " RG\n");
}

void Content::SetLine(double width, int cap, int join, const std::vector<double> &dashes, double phase)
{
    if (m_state.Width != width) {
        m_state.Width = width;
        m_out.Num(width).Raw(" w\n");
    }
    if (m_state.Cap != cap) {
        m_state.Cap = cap;
        m_out.Int(cap).Raw(" J\n");
    }
    if (m_state.Join != join) {
        m_state.Join = join;
        m_out.Int(join).Raw(" j\n");
    }
    std::vector<double> key = dashes;
    if (!dashes.empty())
        key.push_back(phase);
    int index = -1;
    for (size_t i = 0; i < m_dashes.size(); ++i)
        if (m_dashes[i] == key)
            index = int(i);
    if (index < 0) {
        m_dashes.push_back(key);
        index = int(m_dashes.size() - 1);
    }
    if (m_state.Dash != index) {
        m_state.Dash = index;
        m_out.Raw('[');
        for (size_t i = 0; i < dashes.size(); ++i) {
            if (i)
                m_out.Raw(' ');
            m_out.Num(dashes[i]);
        }
        m_out.Raw("] ").Num(dashes.empty() ? 0 : phase).Raw(" d\n");
    }
}

void Content::FillRect(double x, double y, double w, double h, QRgb color)
{
    if (w <= 0 || h <= 0)
        return;
    const QRectF r(x, y, w, h);
    // Inside a clip of its own, or see-through (where a second coat shows):
    // drawn at once.
    if (!m_saved.empty() || qAlpha(color) != 255) {
        Touch(r, nullptr, false);
        EndText();
        SetFill(color);
        m_out.Num(x).Raw(' ').Num(y).Raw(' ').Num(w).Raw(' ').Num(h).Raw(" re f\n");
        return;
    }
    // Fills of one colour wait in a batch, and whatever they do not overlap
    // may be drawn before them: the page looks the same, with the colour set
    // once and adjoining pieces of a line merged.
    Touch(r, &color, false);
    Batch *batch = nullptr;
    for (Batch &b : m_batches)
        if (b.Color == color)
            batch = &b;
    if (!batch) {
        m_batches.push_back({color, {}, QRectF()});
        batch = &m_batches.back();
    }
    std::vector<QRectF> &rects = batch->Rects;
    bool done = false;
    const size_t from = rects.size() > MergeWindow ? rects.size() - MergeWindow : 0;
    for (size_t i = rects.size(); i-- > from && !done;) {
        QRectF &q = rects[i];
        if (q.contains(r)) {
            done = true;
        } else if (q.top() == r.top() && q.height() == r.height() && q.left() <= r.right() && r.left() <= q.right()) {
            q = q.united(r); // along a row, touching or overlapping
            done = true;
        } else if (q.left() == r.left() && q.width() == r.width() && q.top() <= r.bottom() && r.top() <= q.bottom()) {
            q = q.united(r);
            done = true;
        }
    }
    if (!done)
        rects.push_back(r);
    batch->Bounds = batch->Bounds.isNull() ? r : batch->Bounds.united(r);
    if (rects.size() >= MaxBatch)
        FlushBatch(size_t(batch - m_batches.data()));
}

void Content::AppendPath(const QPainterPath &path)
{
    const int n = path.elementCount();
    QPointF start;
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            start = e;
            m_out.Num(e.x).Raw(' ').Num(e.y).Raw(" m\n");
            break;
        case QPainterPath::LineToElement:
            m_out.Num(e.x).Raw(' ').Num(e.y).Raw(" l\n");
            // Back at its start: a closed figure, joined there.
            if (QPointF(e) == start && (i + 1 == n || path.elementAt(i + 1).type == QPainterPath::MoveToElement))
                m_out.Raw("h\n");
            break;
        case QPainterPath::CurveToElement:
            if (i + 2 < n) {
                const QPainterPath::Element c2 = path.elementAt(i + 1);
                const QPainterPath::Element end = path.elementAt(i + 2);
                m_out.Num(e.x).Raw(' ').Num(e.y).Raw(' ').Num(c2.x).Raw(' ').Num(c2.y).Raw(' ');
                m_out.Num(end.x).Raw(' ').Num(end.y).Raw(" c\n");
                i += 2;
            }
            break;
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
}

void Content::FillPath(const QPainterPath &path, QRgb color)
{
    if (path.isEmpty())
        return;
    Touch(path.controlPointRect(), nullptr, false);
    EndText();
    SetFill(color);
    AppendPath(path);
    m_out.Raw(path.fillRule() == Qt::OddEvenFill ? "f*\n" : "f\n");
}

void Content::StrokePath(const QPainterPath &path, QRgb color, double width, int cap, int join,
                         const std::vector<double> &dashes, double phase)
{
    if (path.isEmpty())
        return;
    Touch(path.controlPointRect().adjusted(-5 * width, -5 * width, 5 * width, 5 * width), nullptr, false);
    EndText();
    SetStroke(color);
    SetLine(width, cap, join, dashes, phase);
    AppendPath(path);
    m_out.Raw("S\n");
}

void Content::FillStrokePath(const QPainterPath &path, QRgb fill, QRgb stroke, double width, int cap, int join,
                             const std::vector<double> &dashes)
{
    if (path.isEmpty())
        return;
    Touch(path.controlPointRect().adjusted(-5 * width, -5 * width, 5 * width, 5 * width), nullptr, false);
    EndText();
    SetFill(fill);
    SetStroke(stroke);
    SetLine(width, cap, join, dashes, 0);
    AppendPath(path);
    m_out.Raw(path.fillRule() == Qt::OddEvenFill ? "B*\n" : "B\n");
}

void Content::HatchPath(const QPainterPath &path, int style, QRgb color)
{
    if (path.isEmpty())
        return;
    Touch(path.controlPointRect(), nullptr, false);
    EndText();
    // A pattern lies in the page's default space, whatever the drawing's.
    const QTransform toPage = (m_inFrame ? m_frame.T : QTransform()) * m_base;
    const int pattern = m_writer.PatternResource(style, color, toPage);
    m_out.Raw("/Pattern cs/P").Int(pattern).Raw(" scn\n");
    m_state.Fill = PatternFill;
    AppendPath(path);
    m_out.Raw(path.fillRule() == Qt::OddEvenFill ? "f*\n" : "f\n");
}

void Content::HatchRect(const QRectF &r, int style, QRgb color)
{
    QPainterPath path;
    path.addRect(r);
    HatchPath(path, style, color);
}

QRectF Content::TextBox(const ShapedText &text, const QTransform &placement)
{
    QRectF box;
    for (const GlyphRun &run : text.Runs) {
        QRectF ink = run.Ink;
        if (run.Bold)
            ink.adjust(-run.Size * BoldStroke, -run.Size * BoldStroke, run.Size * BoldStroke, run.Size * BoldStroke);
        if (run.Oblique) {
            const double lean = ObliqueShear * qMax(qAbs(ink.top()), qAbs(ink.bottom()));
            ink.adjust(-lean, 0, lean, 0);
        }
        if (run.Underline || run.StrikeOut)
            ink |= QRectF(run.X.empty() ? 0 : run.X.front(), run.Y + qMin(run.StrikeOutY, run.UnderlineY) - run.LineThickness,
                          run.Width, qAbs(run.UnderlineY - run.StrikeOutY) + 2 * run.LineThickness);
        box |= ink;
    }
    return placement.mapRect(box);
}

void Content::ShowText(const ShapedText &text, const QTransform &placement, QRgb color)
{
    if (text.Runs.empty())
        return;
    Touch(TextBox(text, placement), nullptr, false);
    if (!m_inText) {
        m_out.Raw("BT\n");
        m_inText = true;
        m_hasTextMatrix = false;
    }
    SetFill(color);
    Fonts &fonts = m_writer.FontSet();
    bool decorated = false;
    for (const GlyphRun &run : text.Runs) {
        decorated = decorated || run.Underline || run.StrikeOut || run.Font < 0;
        if (run.Font < 0)
            CarryText(run, placement);
        if (run.Cids.empty() || run.Size <= 0 || run.Font < 0)
            continue;
        if (m_state.Font != run.Font || m_state.FontSize != run.Size) {
            m_state.Font = run.Font;
            m_state.FontSize = run.Size;
            m_out.Raw("/F").Int(run.Font).Raw(' ').Num(run.Size).Raw(" Tf\n");
        }
        const int render = run.Bold ? 2 : 0;
        if (run.Bold) {
            SetStroke(color);
            SetLine(run.Size * BoldStroke, 0, 1, {}, 0);
        }
        if (m_state.Render != render) {
            m_state.Render = render;
            m_out.Int(render).Raw(" Tr\n");
        }
        // Text space (y up) onto the run's baseline at its first glyph.
        const QTransform slant(1, 0, run.Oblique ? ObliqueShear : 0, -1, 0, 0);
        MoveText(slant * QTransform::fromTranslate(run.X.front(), run.Y) * placement);

        // Glyphs where the layout put them: where a glyph's origin is not
        // where the one before left off, the difference in thousandths of
        // the size. The widths are whole thousandths: a few of drift (a
        // hundredth of a pixel or so) are let be. A glyph whose characters
        // the font's map cannot give goes out alone, in a span that says
        // them: where it stands, so that readers order them as the line.
        const double unit = run.Size / 1000;
        double at = 0; // thousandths from the run's first origin
        std::string glyphs;
        bool adjusted = false;
        Out array;
        const auto flush = [&] {
            if (adjusted) {
                if (!glyphs.empty())
                    array.Literal(glyphs);
                m_out.Raw('[').Raw(array.Data).Raw("]TJ\n");
            } else if (!glyphs.empty()) {
                m_out.Literal(glyphs).Raw("Tj\n");
            }
            glyphs.clear();
            array.Data.clear();
            adjusted = false;
        };
        for (size_t i = 0; i < run.Cids.size(); ++i) {
            const bool spanned = i < run.Actual.size() && !run.Actual[i].isEmpty();
            if (spanned) {
                flush();
                m_out.Raw("/Span<</ActualText ").TextString(run.Actual[i]).Raw(">>BDC\n");
            }
            const double want = (run.X[i] - run.X.front()) / unit;
            const long long gap = std::llround(want - at);
            if (std::abs(want - at) >= DriftAllowed) {
                if (!glyphs.empty())
                    array.Literal(glyphs);
                glyphs.clear();
                array.Int(-gap);
                at += double(gap);
                adjusted = true;
            }
            glyphs.push_back(char(run.Cids[i] >> 8));
            glyphs.push_back(char(run.Cids[i] & 0xFF));
            at += fonts.Width(run.Font, run.Cids[i]);
            if (spanned) {
                flush();
                m_out.Raw("EMC\n");
            }
        }
        flush();
    }
    if (!decorated)
        return;
    EndText();
    for (const GlyphRun &run : text.Runs) {
        const auto line = [&](double below) {
            QPainterPath path;
            path.addRect(QRectF(run.X.empty() ? 0 : run.X.front(), run.Y + below - run.LineThickness / 2,
                                run.Width, run.LineThickness));
            FillPath(placement.map(path), color);
        };
        if (run.Font < 0)
            FillPath(placement.map(run.Outline), color);
        if (run.Underline)
            line(run.UnderlineY);
        if (run.StrikeOut)
            line(run.StrikeOutY);
    }
}

void Content::MoveText(const QTransform &matrix)
{
    const bool sameLinear = m_hasTextMatrix && matrix.m11() == m_textMatrix.m11() &&
                            matrix.m12() == m_textMatrix.m12() && matrix.m21() == m_textMatrix.m21() &&
                            matrix.m22() == m_textMatrix.m22();
    if (sameLinear) {
        // Moved along the same axes: the offset in text space.
        const QTransform linear(matrix.m11(), matrix.m12(), matrix.m21(), matrix.m22(), 0, 0);
        const QPointF delta =
            linear.inverted().map(QPointF(matrix.dx() - m_textMatrix.dx(), matrix.dy() - m_textMatrix.dy()));
        m_out.Num(delta.x()).Raw(' ').Num(delta.y()).Raw(" Td\n");
    } else {
        Matrix(matrix);
        m_out.Raw(" Tm\n");
    }
    m_textMatrix = matrix;
    m_hasTextMatrix = true;
}

void Content::CarryText(const GlyphRun &run, const QTransform &placement)
{
    if (run.Carrier < 0 || run.Size <= 0 || run.CarrierWidth <= 0 || run.X.empty())
        return;
    // Readers take a gap as wide as the text's size for the edge of a
    // column, and the boxes of a face for a script that has none are a
    // size wide, spaces included: the carrier is shown half again as large
    // (and as much narrower), so that the words read as one line.
    const double size = run.Size * 1.5;
    if (m_state.Font != run.Carrier || m_state.FontSize != size) {
        m_state.Font = run.Carrier;
        m_state.FontSize = size;
        m_out.Raw("/F").Int(run.Carrier).Raw(' ').Num(size).Raw(" Tf\n");
    }
    if (m_state.Render != 3) {
        m_state.Render = 3;
        m_out.Raw("3 Tr\n");
    }
    // Each glyph as wide as from its origin to the next origin to its right
    // (the run's end for the last): readers then see no gaps. A run's
    // glyphs may stand in either order.
    std::vector<double> origins;
    for (size_t i = 0; i < run.X.size() && i < run.Actual.size(); ++i)
        if (!run.Actual[i].isEmpty())
            origins.push_back(run.X[i]);
    // Spaces read from the gaps they leave.
    const auto blank = [](const QString &chars) { return chars.trimmed().isEmpty(); };
    std::sort(origins.begin(), origins.end());
    const double end = *std::min_element(run.X.begin(), run.X.end()) + run.Width;
    const char code[2] = {char(run.CarrierCid >> 8), char(run.CarrierCid & 0xFF)};
    for (size_t i = 0; i < run.X.size() && i < run.Actual.size(); ++i) {
        if (blank(run.Actual[i]))
            continue;
        const auto next = std::upper_bound(origins.begin(), origins.end(), run.X[i]);
        const double advance = qMax((next != origins.end() ? *next : end) - run.X[i], run.CarrierWidth * size / 1000 / 100);
        MoveText(QTransform(1, 0, 0, -1, 0, 0) * QTransform::fromTranslate(run.X[i], run.Y) * placement);
        m_out.Num(100 * advance / (run.CarrierWidth * size / 1000)).Raw(" Tz\n");
        m_out.Raw("/Span<</ActualText ").TextString(run.Actual[i]).Raw(">>BDC\n");
        m_out.Literal(std::string_view(code, 2)).Raw("Tj\nEMC\n");
    }
    m_out.Raw("100 Tz\n");
}

void Content::PushClip(const QRectF &r)
{
    Touch(r, nullptr, false);
    EndText();
    m_out.Raw("q ").Num(r.x()).Raw(' ').Num(r.y()).Raw(' ').Num(r.width()).Raw(' ').Num(r.height()).Raw(" re W n\n");
    m_saved.push_back(m_state);
}

void Content::PopClip()
{
    if (m_saved.empty())
        return;
    EndText();
    m_out.Raw("Q\n");
    m_state = m_saved.back();
    m_saved.pop_back();
}

quint64 Content::NewClipSerial()
{
    static std::atomic<quint64> serial{0};
    return ++serial;
}

void Content::DrawImage(int object, const QRectF &r)
{
    Touch(r, nullptr, false);
    EndText();
    m_out.Raw("q ").Num(r.width()).Raw(" 0 0 ").Num(-r.height()).Raw(' ').Num(r.x()).Raw(' ').Num(r.y() + r.height());
    m_out.Raw(" cm/I").Int(object).Raw(" Do Q\n");
}

std::string Content::Finish()
{
    while (!m_saved.empty())
        PopClip();
    Flush();
    if (m_inFrame)
        m_out.Raw("Q\n");
    m_inFrame = false;
    return std::move(m_out.Data);
}

} // namespace Pdf
