/*
 * Computes the upright box that encloses rotated text, and lays a cell's own font settings over a
 * base font. The box functions all end in RotatedTextBox and differ in rounding and in whether the
 * caller gets the size back or just the offsets. Angles are degrees, counter-clockwise with y
 * pointing up.
 */
#include "model/TextHelpers.h"

#include "model/CellData.h"
#include "platform/fonts/FontData.h"
#include "platform/print/UnitConversions.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

constexpr double DegToRad = 3.14159265358979323846 / 180.0;

int RoundNearest(double value)
{
    return int(std::lround(value));
}

// The page's rounding: four decimals first, so that a corner the sine puts a
// hair below a half (sin 30 x 37 = 18.4999...) lands where the exact figure
// does.
int RoundForPrint(double value)
{
    return int(RoundHalfAway(static_cast<long double>(value)));
}

} // namespace

void RotatedTextBox(int &width, int &height, int angle, int &xOffset, int &yOffset, TBoxRounding rounding)
{
    const auto round = rounding == TBoxRounding::Print ? RoundForPrint : RoundNearest;
    xOffset = 0;
    yOffset = 0;
    // The slope below divides by width. An empty text keeps its height unrotated and gets zero
    // offsets.
    if (width == 0)
        return;
    // Corners of the box with its top-left at the origin: (0, 0), the end of
    // the top edge, the bottom-left and the bottom-right (the diagonal).
    const double a = angle;
    const double diagonal = std::hypot(double(width), double(height));
    // The diagonal's angle relative to the top edge, negative because the box hangs below it.
    const double phi = std::atan(-double(height) / double(width)) / DegToRad;
    const double angles[3] = {a, a + 270.0, a + phi};
    const double lengths[3] = {double(width), double(height), diagonal};
    int xs[4] = {0, 0, 0, 0};
    int ys[4] = {0, 0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        xs[i + 1] = round(lengths[i] * std::cos(angles[i] * DegToRad));
        ys[i + 1] = round(lengths[i] * std::sin(angles[i] * DegToRad));
    }
    // For 40 x 20 at 90 degrees the corners are (0,0), (0,40), (20,0) and (20,40), giving width
    // 20, height 40, xOffset 0 and yOffset 40.
    const auto [minX, maxX] = std::minmax_element(std::begin(xs), std::end(xs));
    const auto [minY, maxY] = std::minmax_element(std::begin(ys), std::end(ys));
    width = *maxX - *minX;
    height = *maxY - *minY;
    // The origin is one of the corners, so the minimum is never positive and the maximum never
    // negative: the offsets run from the box's left and top edges to the text's origin.
    xOffset = std::abs(*minX);
    yOffset = *maxY;
}

void RotatedTextBoxXY(int width, int height, int angle, int &xOffset, int &yOffset, TBoxRounding rounding)
{
    // Width and height are copies here, so the rotated size is dropped and the caller's values
    // stay.
    RotatedTextBox(width, height, angle, xOffset, yOffset, rounding);
}

void PrintRotatedTextBox(int &width, int &height, int angle, int &xOffset, int &yOffset)
{
    RotatedTextBox(width, height, angle, xOffset, yOffset, TBoxRounding::Print);
}

void PrintRotatedTextBoxXY(int width, int height, int angle, int &xOffset, int &yOffset)
{
    PrintRotatedTextBox(width, height, angle, xOffset, yOffset);
}

// Of the full-width forms just the colon counts; full-width brackets give false.
bool IsSidewaysChar(QChar c)
{
    switch (c.unicode()) {
    case u'(':
    case u')':
    case u'[':
    case u']':
    case u'{':
    case u'}':
    case u'<':
    case u'>':
    case u':':
    case u'\uFF1A': // full-width colon
        return true;
    default:
        return false;
    }
}

void ApplyFontOverrides(const TCellData &data, FontData &font)
{
    if (data.AssignedAttrs == 0)
        return;
    if (data.IsAssigned(cdFontSize))
        font.Size = data.FontSize;
    // An assigned attribute that is off clears its bit, so a cell can remove bold from a bold base
    // font; an unassigned one leaves the bit alone.
    const auto style = [&](int attr, bool on, TFontStyle bit) {
        if (data.IsAssigned(attr))
            font.Style = on ? (font.Style | bit) : (font.Style & ~bit);
    };
    style(cdFontBold, data.FontBold, fsBold);
    style(cdFontItalic, data.FontItalic, fsItalic);
    style(cdFontStrikeOut, data.FontStrikeOut, fsStrikeOut);
    style(cdFontUnderline, data.FontUnderline, fsUnderline);
    if (data.IsAssigned(cdFontCharset))
        font.Charset = data.FontCharset;
    if (data.IsAssigned(cdFontName))
        font.Name = data.FontName;
    if (data.IsAssigned(cdFontColor))
        font.Color = data.FontColor;
}
