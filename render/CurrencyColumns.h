#pragma once

#include <QRect>
#include <QString>

#include <functional>

#include "platform/Color.h"

class Canvas;

// An amount drawn like the amount fields of a printed voucher: from the right
// edge leftwards, one digit per column of equal width, with thin separator
// lines between the columns that continue, empty, to the left edge. The line
// left of the decimal columns and every third line after it take their own
// colours.
//
// Column edges are layout pixels, mapped to canvas pixels as
// DstX + round(ScaleX x edge): the screen maps them one to one; the print
// engine passes its zoomed columns and its printer scale.
struct TCurrencyColumns
{
    // Canvas pixels: every character is clipped to it, and no line is drawn
    // left of its left edge.
    QRect Clip;
    // Layout pixels: the right edge of the lowest column, and the width of
    // one column.
    int Right = 0;
    int ColumnWidth = 12;
    // Canvas pixels: the vertical extent of every separator line (the bottom
    // pixel left out) and the top of the characters.
    int LineTop = 0;
    int LineBottom = 0;
    int TextY = 0;
    int Decimals = 2; // columns right of the decimal line
    TColor SeparatorColor = clSilver;
    TColor DecimalColor = clRed;
    TColor ThousandColor = clGreen;
    bool Capitals = false; // digits as capital numerals
    QChar Mask;            // drawn for every character when not null
    QString Symbol;        // one column left of the highest digit
    // Without the lines the decimal point is written one pixel left of the
    // lowest integer column.
    bool LinesOn = true;
    int DstX = 0;
    double ScaleX = 1.0;
    // Draws one separator line at layout x in the pen colour set for it
    // (a page strokes its lines at the printer's scale); empty: a 1-pixel
    // line from LineTop to LineBottom.
    std::function<void(Canvas &canvas, int x)> Line;
};

// Characters sit inside their columns by their widths in layout units (the
// canvas's widths divided by ScaleX), so that a printer's larger glyphs do not
// push them out of their columns.
// value: the amount; text: it formatted with Decimals decimals ("%.*f").
// No digits and no symbol are drawn for an amount of 0; a minus sign takes a
// column of its own. A column width of 0 or less draws nothing at all.
void DrawCurrencyDigits(Canvas &canvas, const TCurrencyColumns &columns, double value, const QString &text);
