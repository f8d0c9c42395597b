/*
 * Lays an amount out right to left, one character per column, with a running x in layout pixels
 * marking the right edge of the column being filled. Each step takes one colour for the line at
 * the column's left edge, maps positions to canvas pixels only when drawing, then moves x one
 * width left. Once the text and symbol are placed, the same x and colour sequence carry on through
 * the empty columns.
 */
#include "render/CurrencyColumns.h"

#include "platform/canvas/Canvas.h"

#include <cmath>

namespace {

const char16_t CapitalDigits[] = u"零壹贰叁肆伍陆柒捌玖";

// The colour of each column's left line, column by column from the right.
class TLineColors
{
public:
    explicit TLineColors(const TCurrencyColumns &c) : m_columns(c), m_group(c.Decimals), m_special(c.DecimalColor) {}
    TColor Next()
    {
        // With Decimals 2 the first call gives SeparatorColor and the second DecimalColor; the
        // group then becomes 3, so calls 5, 8 and 11 give ThousandColor.
        if (m_count + 1 == m_group) {
            const TColor color = m_special;
            m_count = 0;
            m_special = m_columns.ThousandColor;
            m_group = 3;
            return color;
        }
        ++m_count;
        return m_columns.SeparatorColor;
    }

private:
    const TCurrencyColumns &m_columns;
    int m_group;
    TColor m_special;
    int m_count = 0;
};

} // namespace

void DrawCurrencyDigits(Canvas &canvas, const TCurrencyColumns &c, double value, const QString &text)
{
    const int w = c.ColumnWidth;
    if (w <= 0)
        return; // the columns would never reach the left edge
    const auto device = [&](int x) { return c.DstX + int(std::lround(x * c.ScaleX)); };
    const auto layoutWidth = [&](const QString &s) {
        const int width = canvas.TextWidth(s);
        // At ScaleX 5 a glyph 30 canvas pixels wide counts as 6 layout units.
        return c.ScaleX == 1.0 || c.ScaleX <= 0 ? width : int(std::lround(width / c.ScaleX));
    };
    const int clipLeft = c.Clip.left();
    // One sample glyph sets the inset for every digit: width 6 in a column of 12 gives (12 - 6) /
    // 2 + 1 = 4.
    const int inset = (w - layoutWidth(c.Capitals ? QStringLiteral("壹") : QStringLiteral("9"))) / 2 + 1;
    const TColor savedPen = canvas.GetPen().Color;
    TLineColors colors(c);
    const auto drawLine = [&](int x, TColor color) {
        if (!c.LinesOn || device(x) < clipLeft)
            return;
        canvas.SetPenColor(color);
        if (c.Line) {
            c.Line(canvas, x);
            return;
        }
        canvas.MoveTo(device(x), c.LineTop);
        canvas.LineTo(device(x), c.LineBottom);
    };

    int x = c.Right;
    if (value != 0) {
        for (qsizetype i = text.size() - 1; i >= 0; --i) {
            const QChar ch = text[i];
            if (ch == QLatin1Char(',')) {
                // Commas take neither a column nor a colour, so the grouping follows digits alone.
                continue;
            }
            if (ch == QLatin1Char('.')) {
                if (!c.LinesOn)
                    canvas.TextRect(c.Clip, device(x - 1), c.TextY, c.Mask.isNull() ? QString(ch) : QString(c.Mask));
                continue;
            }
            drawLine(x - w, colors.Next());
            // Columns left of the clip show nothing; their colours still count.
            if (device(x) > clipLeft) {
                QString shown(ch);
                if (!c.Mask.isNull())
                    shown = QString(c.Mask);
                else if (c.Capitals && ch >= QLatin1Char('0') && ch <= QLatin1Char('9'))
                    shown = QString(QChar(CapitalDigits[ch.unicode() - u'0']));
                canvas.TextRect(c.Clip, device(x - w + inset), c.TextY, shown);
            }
            x -= w;
        }
        if (!c.Symbol.isEmpty()) {
            drawLine(x - w, colors.Next());
            canvas.TextRect(c.Clip, device(x - w + (w - layoutWidth(c.Symbol)) / 2 + 1), c.TextY, c.Symbol);
            x -= w;
        }
    }
    // The empty columns and their lines reach the left edge.
    while (c.LinesOn && device(x) > clipLeft) {
        // Taken before x moves, continuing the count where the digits stopped; for an amount of 0
        // it starts here.
        const TColor color = colors.Next();
        x -= w;
        drawLine(x, color);
    }
    canvas.SetPenColor(savedPen);
}
