#include "platform/canvas/Canvas.h"

#include "platform/canvas/CanvasFonts.h"
#include "platform/Dpi.h"
#include "platform/fonts/FontMapper.h"

#include <QFontMetrics>
#include <QtMath>

#include <cmath>

namespace {

// Ideographs, kana, Hangul and full-width forms: a line may break before or
// after any of them, as East Asian word-break allows.
bool IsBreakAnywhere(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xAC00 && u <= 0xD7AF) || (u >= 0xF900 && u <= 0xFAFF) ||
           (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFFEF);
}

bool IsSpace(QChar c)
{
    return c == QLatin1Char(' ');
}

const QString Ellipsis = QStringLiteral("...");

// Lines of at most this many units are drawn whole: cutting them would save
// little, and never changes a pixel of a line that fits its cell.
constexpr qsizetype MinCutLength = 256;
// Units kept beyond the margin on either side of a cut, so that a shaper
// that looks at neighbouring characters sees those of the whole line.
constexpr qsizetype CutContext = 16;

bool IsJoiner(char16_t u)
{
    return u == 0x200C || u == 0x200D;
}

// Directions that make the bidirectional algorithm reorder characters:
// right-to-left letters, Arabic numbers and explicit embeddings, overrides
// and isolates.
bool Reorders(QChar::Direction direction)
{
    switch (direction) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirAN:
    case QChar::DirLRE:
    case QChar::DirLRO:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirPDF:
    case QChar::DirLRI:
    case QChar::DirRLI:
    case QChar::DirFSI:
    case QChar::DirPDI:
        return true;
    default:
        return false;
    }
}

bool IsExplicit(QChar::Direction direction)
{
    return Reorders(direction) && direction != QChar::DirR && direction != QChar::DirAL && direction != QChar::DirAN;
}

// The code point at unit i (a whole pair where i holds its high half).
char32_t CodePointAt(const QString &text, qsizetype i)
{
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(c, text[i + 1]);
    return c.unicode();
}

// How the line's characters may be cut apart. Plain: anywhere but inside a
// character and its marks and joiners. Between letters: only between two
// left-to-right letters of a line whose first strong character is one, which
// keeps every reordered run whole and where it was. Whole: not at all.
enum class TCuts { Plain, BetweenLetters, Whole };

// Whether a unit may stand for a character that reorders: the blocks of the
// right-to-left scripts and their presentation forms, the directional marks
// and controls, and surrogates (the supplementary planes have right-to-left
// scripts too). Every other unit's direction is left to right or weak.
bool MayReorder(char16_t u)
{
    return (u >= 0x0590 && u <= 0x08FF) || (u >= 0x200E && u <= 0x200F) || (u >= 0x202A && u <= 0x202E) ||
           (u >= 0x2066 && u <= 0x2069) || (u >= 0xD800 && u <= 0xDFFF) || (u >= 0xFB1D && u <= 0xFDFF) ||
           (u >= 0xFE70 && u <= 0xFEFF);
}

TCuts CutsOf(const QString &text)
{
    bool reorders = false;
    bool firstStrongSeen = false;
    bool startsLeftToRight = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (firstStrongSeen && !MayReorder(u))
            continue;
        const char32_t code = CodePointAt(text, i);
        if (code > 0xFFFF)
            ++i;
        const QChar::Direction direction = QChar::direction(code);
        if (IsExplicit(direction))
            return TCuts::Whole;
        reorders = reorders || Reorders(direction);
        if (!firstStrongSeen && (direction == QChar::DirL || direction == QChar::DirR || direction == QChar::DirAL)) {
            firstStrongSeen = true;
            startsLeftToRight = direction == QChar::DirL;
        }
    }
    if (!reorders)
        return TCuts::Plain;
    return startsLeftToRight ? TCuts::BetweenLetters : TCuts::Whole;
}

// Whether the line may be cut between units k - 1 and k (0 < k < size).
bool MayCutAt(const QString &text, qsizetype k, TCuts cuts)
{
    const QChar c = text[k];
    if (c.isLowSurrogate() || IsJoiner(c.unicode()) || IsJoiner(text[k - 1].unicode()))
        return false;
    const char32_t code = CodePointAt(text, k);
    if (QChar::isMark(code))
        return false;
    if (cuts == TCuts::Plain)
        return true;
    const QChar before = text[k - 1];
    const char32_t codeBefore = before.isLowSurrogate() && k >= 2 ? CodePointAt(text, k - 2) : before.unicode();
    return QChar::direction(code) == QChar::DirL && QChar::direction(codeBefore) == QChar::DirL;
}

// Strips "&" prefixes: "&&" is a literal "&"; "&x" underlines x.
QString StripPrefixes(const QString &text, int &prefixIndex)
{
    QString out;
    out.reserve(text.size());
    prefixIndex = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
                out += QLatin1Char('&');
                ++i;
            } else if (i + 1 < text.size()) {
                prefixIndex = int(out.size());
            }
            continue;
        }
        out += text[i];
    }
    return out;
}

QStringList SplitParagraphs(const QString &text)
{
    QStringList out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\r') || text[i] == QLatin1Char('\n')) {
            out.append(text.mid(start, i - start));
            if (text[i] == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    // A break at the very end starts no further line.
    if (start < text.size() || out.isEmpty())
        out.append(text.mid(start));
    return out;
}

} // namespace

Canvas::Canvas() : m_dpiX(ScreenDpi::X()), m_dpiY(ScreenDpi::Y()) {}

Canvas::~Canvas() = default;

void Canvas::SetDpi(int dpiX, int dpiY)
{
    m_dpiX = dpiX > 0 ? dpiX : ScreenDpi::X();
    m_dpiY = dpiY > 0 ? dpiY : ScreenDpi::Y();
    m_prepared.reset();
}

void Canvas::SetFont(const FontData &font)
{
    if (font == m_font)
        return;
    // Colour and orientation are applied when drawing; the prepared font stays.
    const bool sameFace = font.Name == m_font.Name && font.Size == m_font.Size &&
                          font.PixelHeight == m_font.PixelHeight && font.PixelHeightSize == m_font.PixelHeightSize &&
                          font.Style == m_font.Style &&
                          font.Pitch == m_font.Pitch;
    m_font = font;
    if (!sameFace)
        m_prepared.reset();
}

const PreparedFont &Canvas::Prepared() const
{
    if (!m_prepared)
        m_prepared = PreparedFont::Get(m_font, m_dpiY);
    return *m_prepared;
}

const QFont &Canvas::DrawingFont() const
{
    return Prepared().Font();
}

std::vector<int> Canvas::Advances(const QString &text, bool expandTabs) const
{
    const PreparedFont &font = Prepared();
    const int tabWidth = qMax(1, 8 * font.Metrics().AverageCharWidth);
    int x = 0;
    std::vector<int> advances(size_t(text.size()), 0);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            advances[size_t(i)] = font.PairAdvance(text[i].unicode(), text[i + 1].unicode());
            ++i;
        } else if (text[i] == QLatin1Char('\t')) {
            advances[size_t(i)] = expandTabs ? (x / tabWidth + 1) * tabWidth - x : font.Advance(u' ');
        } else {
            advances[size_t(i)] = font.Advance(text[i].unicode());
        }
        x += advances[size_t(i)];
    }
    return advances;
}

int Canvas::TextWidth(const QString &text) const
{
    return Prepared().Width(text);
}

int Canvas::TextHeight(const QString &) const
{
    return Prepared().Metrics().Height();
}

QSize Canvas::TextExtent(const QString &text) const
{
    return QSize(TextWidth(text), TextHeight(text));
}

int Canvas::FontAscent() const
{
    return Prepared().Metrics().Ascent;
}

void Canvas::BreakLines(const QString &source, int maxWidth, int format, std::vector<TextLine> &lines) const
{
    const bool singleLine = format & DT_SINGLELINE;
    const bool wordBreak = (format & DT_WORDBREAK) && !singleLine;
    const bool editControl = format & DT_EDITCONTROL;
    QStringList paragraphs;
    if (singleLine) {
        QString flat = source;
        flat.remove(QLatin1Char('\r'));
        flat.remove(QLatin1Char('\n'));
        paragraphs.append(flat);
    } else {
        paragraphs = SplitParagraphs(source);
    }

    for (const QString &paragraph : paragraphs) {
        int prefixIndex = -1;
        QString text = (format & DT_NOPREFIX) ? paragraph : StripPrefixes(paragraph, prefixIndex);
        const std::vector<int> advances = Advances(text, format & DT_EXPANDTABS);
        auto widthOf = [&](qsizetype from, qsizetype to) {
            int w = 0;
            for (qsizetype i = from; i < to; ++i)
                w += advances[size_t(i)];
            return w;
        };
        auto addLine = [&](qsizetype from, qsizetype to) {
            // Spaces where a line was broken are not part of it.
            qsizetype end = to;
            while (wordBreak && end > from && IsSpace(text[end - 1]))
                --end;
            TextLine line;
            line.Text = text.mid(from, end - from);
            line.Width = widthOf(from, end);
            if (prefixIndex >= from && prefixIndex < end)
                line.PrefixIndex = int(prefixIndex - from);
            lines.push_back(line);
        };

        if (!wordBreak) {
            addLine(0, text.size());
            continue;
        }
        qsizetype start = 0;
        while (start < text.size()) {
            int width = 0;
            qsizetype breakAt = -1; // a line may end before this index
            qsizetype i = start;
            qsizetype end = text.size();
            for (; i < text.size(); ++i) {
                const QChar c = text[i];
                if (i > start && (IsBreakAnywhere(c) || IsBreakAnywhere(text[i - 1]) || IsSpace(text[i - 1])))
                    breakAt = i;
                width += advances[size_t(i)];
                if (width <= maxWidth || i == start || IsSpace(c))
                    continue;
                if (breakAt > start) {
                    end = breakAt;
                } else if (editControl) {
                    end = i; // a word wider than the line is broken where it overflows
                } else {
                    // The word overflows up to its end.
                    qsizetype j = i + 1;
                    while (j < text.size() && !IsSpace(text[j]) && !IsBreakAnywhere(text[j]) &&
                           !IsBreakAnywhere(text[j - 1]))
                        ++j;
                    end = j;
                }
                break;
            }
            if (i >= text.size())
                end = text.size();
            addLine(start, end);
            start = end;
            while (start < text.size() && IsSpace(text[start]))
                ++start;
        }
    }

    if (format & DT_END_ELLIPSIS) {
        const int ellipsisWidth = TextWidth(Ellipsis);
        for (TextLine &line : lines) {
            if (line.Width <= maxWidth)
                continue;
            const std::vector<int> advances = Advances(line.Text, format & DT_EXPANDTABS);
            int width = 0;
            qsizetype keep = 0;
            while (keep < line.Text.size() && width + advances[size_t(keep)] + ellipsisWidth <= maxWidth)
                width += advances[size_t(keep++)];
            line.Text = line.Text.left(keep) + Ellipsis;
            line.Width = width + ellipsisWidth;
            if (line.PrefixIndex >= keep)
                line.PrefixIndex = -1;
        }
    }
}

bool Canvas::ShowablePart(int left, int right, int &x, QString &text, int *prefixIndex) const
{
    const qsizetype n = text.size();
    if (n <= MinCutLength)
        return false;
    const PreparedFont &font = Prepared();
    // Advances as Width and Advances (without expanded tabs) give them.
    const auto advanceAt = [&](qsizetype i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate())
            return font.PairAdvance(c.unicode(), text[i + 1].unicode());
        if (c.isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate())
            return 0;
        return font.Advance(c == QLatin1Char('\t') ? u' ' : c.unicode());
    };
    // Glyphs reach past their advances by far less than a line's height.
    const qint64 margin = 2 * qint64(font.Metrics().Height()) + 16;
    const qint64 from = qint64(left) - margin;
    const qint64 to = qint64(qMax(left, right)) + margin;

    // The first unit whose cell reaches past `from`, and the first that
    // starts at or beyond `to`.
    qint64 pos = x;
    qsizetype first = 0;
    while (first < n && pos + advanceAt(first) <= from)
        pos += advanceAt(first++);
    qsizetype end = first;
    qint64 endPos = pos;
    while (end < n && endPos < to)
        endPos += advanceAt(end++);
    if (first <= CutContext && end + CutContext >= n)
        return false;

    const TCuts cuts = CutsOf(text);
    if (cuts == TCuts::Whole)
        return false;
    qsizetype start = qMax<qsizetype>(0, first - CutContext);
    while (start > 0 && !MayCutAt(text, start, cuts))
        --start;
    qsizetype stop = qMin(n, end + CutContext);
    while (stop < n && !MayCutAt(text, stop, cuts))
        ++stop;
    if (start == 0 && stop == n)
        return false;
    for (qsizetype i = start; i < first; ++i)
        pos -= advanceAt(i);
    x = int(pos);
    text = text.mid(start, stop - start);
    if (prefixIndex && *prefixIndex >= 0)
        *prefixIndex = *prefixIndex >= start && *prefixIndex < stop ? int(*prefixIndex - start) : -1;
    return true;
}

void Canvas::CutToShown(TextLine &line, const QRect &shown, int format) const
{
    if (m_font.Orientation % 3600 != 0 || ((format & DT_EXPANDTABS) && line.Text.contains(QLatin1Char('\t'))))
        return;
    ShowablePart(shown.left(), shown.left() + qMax(0, shown.width()), line.X, line.Text, &line.PrefixIndex);
}

void Canvas::CutLineToShown(const QRect &shown, int &x, int y, int &along, QString &text) const
{
    along = 0;
    const int orientation = m_font.Orientation % 3600;
    if (orientation == 0) {
        ShowablePart(shown.left(), shown.left() + qMax(0, shown.width()), x, text);
        return;
    }
    // Where the corners of shown fall along the turned baseline, measured
    // from (x, y): a glyph whose advance lies outside that span cannot
    // reach into shown.
    const double radians = qDegreesToRadians(orientation / 10.0);
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    double low = 0;
    double high = 0;
    bool firstCorner = true;
    for (const QPoint corner : {shown.topLeft(), QPoint(shown.left() + shown.width(), shown.top()),
                                QPoint(shown.left(), shown.top() + shown.height()),
                                QPoint(shown.left() + shown.width(), shown.top() + shown.height())}) {
        const double u = (corner.x() - x) * c - (corner.y() - y) * s;
        low = firstCorner ? u : qMin(low, u);
        high = firstCorner ? u : qMax(high, u);
        firstCorner = false;
    }
    constexpr double Reach = 1e9; // far beyond any canvas, well inside an int
    ShowablePart(int(std::floor(qBound(-Reach, low, Reach))), int(std::ceil(qBound(-Reach, high, Reach))), along,
                 text);
}

int Canvas::LayoutText(const QString &source, QRect &rect, int format, std::vector<TextLine> &lines) const
{
    lines.clear();
    const PreparedFont &font = Prepared();
    const FontMapper::TextMetrics metrics = font.Metrics();
    const int lineHeight = metrics.Height();
    const bool singleLine = format & DT_SINGLELINE;
    const bool editControl = format & DT_EDITCONTROL;
    const int maxWidth = rect.width();

    if (source.isEmpty()) {
        if (format & DT_CALCRECT)
            rect = QRect(rect.topLeft(), QSize(0, 0));
        return 0;
    }

    // The lines depend on the text, the font, the flags that break and cut
    // them and, where they are broken or cut, the width: kept by those.
    const int breakFlags =
        format & (DT_SINGLELINE | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_EXPANDTABS | DT_END_ELLIPSIS);
    const bool widthMatters = ((format & DT_WORDBREAK) && !singleLine) || (format & DT_END_ELLIPSIS);
    const PreparedFont::TLayoutKey key{source, widthMatters ? maxWidth : 0, breakFlags};
    if (const std::vector<TextLine> *broken = font.Lines(key)) {
        lines = *broken;
    } else {
        BreakLines(source, maxWidth, format, lines);
        font.KeepLines(key, lines);
    }

    const int totalHeight = int(lines.size()) * lineHeight;
    int y = rect.top();
    if (singleLine && (format & DT_VCENTER))
        y = rect.top() + (rect.height() - lineHeight) / 2;
    else if (singleLine && (format & DT_BOTTOM))
        y = BottomEdge(rect) - lineHeight;
    int widest = 0;
    for (TextLine &line : lines) {
        widest = qMax(widest, line.Width);
        if (format & DT_CENTER)
            line.X = rect.left() + (maxWidth - line.Width) / 2;
        else if (format & DT_RIGHT)
            line.X = RightEdge(rect) - line.Width;
        else
            line.X = rect.left();
        line.Y = y;
        y += lineHeight;
    }
    const int result =
        singleLine && (format & (DT_VCENTER | DT_BOTTOM)) ? lines.front().Y + lineHeight - rect.top() : totalHeight;
    if (format & DT_CALCRECT) {
        rect.setWidth(widest);
        rect.setHeight(totalHeight);
    } else if (editControl && !(format & DT_NOCLIP)) {
        // As an edit control shows it: a last line that would be cut off by
        // the rectangle's bottom is left out (the first line always shows).
        while (lines.size() > 1 && lines.back().Y + lineHeight > BottomEdge(rect))
            lines.pop_back();
    }
    return result;
}

Canvas::ClipState Canvas::SaveClip() const
{
    return m_clip;
}

void Canvas::RestoreClip(const ClipState &state)
{
    m_clip = state;
    ClipChanged();
}

void Canvas::IntersectClipRect(const QRect &r)
{
    const QRegion rect(r.normalized());
    m_clip.Region = m_clip.Active ? m_clip.Region.intersected(rect) : QRegion(Bounds()).intersected(rect);
    m_clip.Active = true;
    ClipChanged();
}

void Canvas::ExcludeClipRect(const QRect &r)
{
    const QRegion rect(r.normalized());
    m_clip.Region = (m_clip.Active ? m_clip.Region : QRegion(Bounds())).subtracted(rect);
    m_clip.Active = true;
    ClipChanged();
}

void Canvas::SelectClipRect(const QRect &r)
{
    m_clip.Region = QRegion(r.normalized());
    m_clip.Active = true;
    ClipChanged();
}

void Canvas::SelectClipRegion(const QRegion &region)
{
    m_clip.Region = region;
    m_clip.Active = true;
    ClipChanged();
}

void Canvas::RemoveClip()
{
    m_clip = ClipState();
    ClipChanged();
}

QRect Canvas::ClipBox() const
{
    const QRect bounds = Bounds();
    return m_clip.Active ? m_clip.Region.boundingRect().intersected(bounds) : bounds;
}
