#pragma once

#include <QRect>
#include <QString>

#include <vector>

#include "model/CellRec.h"
#include "model/TextHelpers.h"
#include "render/LayoutMap.h"

class Canvas;

// Placing cell text: blocks of lines, word-wrapped text and vertical text.
// All sizes are measured with the canvas's current font; rectangles are in
// the canvas's pixels and exclude their right and bottom edges. The print
// engine measures the same way on its own canvases.

// A width x height box placed in rect: left, right or centred; top, bottom or
// centred. Centred boxes never start left of or above rect; right- and
// bottom-aligned boxes larger than rect do.
QRect AlignBoxInRect(const QRect &rect, int width, int height, TAlignment horAlignment, TVerAlignment verAlignment);

// The rectangle a block of text occupies in rect: the text split at its line
// breaks, each non-empty line as wide as it measures (the box of the turned
// line when angle mod 360 is not 0), the lines stacked; empty lines take no
// room. Placed as AlignBoxInRect places a box. rounding: the turned boxes'.
QRect MeasureTextBlock(const Canvas &canvas, const QString &text, int angle, TVerAlignment verAlignment,
                       TAlignment horAlignment, const QRect &rect, TBoxRounding rounding = TBoxRounding::Nearest);

// Word-wrapped text as an edit control shows it (no "&" prefixes; a word wider
// than the line breaks where it overflows).
int WrapFlags(TAlignment horAlignment);
// The height of text wrapped to box's width.
int WrappedTextHeight(Canvas &canvas, const QString &text, const QRect &box, TAlignment horAlignment);
// Draws text wrapped in box, clipped to it: at the top, the bottom (its top
// at box bottom - textHeight) or centred (rounded toward zero, so a text
// taller than the box is cut at both ends). textHeight is WrappedTextHeight's.
void DrawWrappedText(Canvas &canvas, const QString &text, const QRect &box, TAlignment horAlignment,
                     TVerAlignment verAlignment, int textHeight);

// Vertical text: characters stacked top to bottom in columns that run left
// to right, 2 pixels apart. Brackets and colons lie on their side (turned by
// 270 degrees, so they take their width as height); a space is 1 pixel high.
struct TVerticalText
{
    struct TGlyph
    {
        QString Text;   // one character (a surrogate pair stays together)
        int Width = 0;  // as it stands in the column
        int Height = 0; // what it takes of the column's height
        bool Sideways = false;
        bool Space = false;
    };
    struct TColumn
    {
        int First = 0; // index of its first glyph
        int Count = 0;
        int Height = 0;
    };
    std::vector<TGlyph> Glyphs;
    std::vector<TColumn> Columns;
    int ColumnWidth = 0; // the widest glyph
    int BlockHeight = 0; // the tallest column
    int BlockWidth() const;
};

// Splits text into columns for a rectangle `height` pixels high, `space`
// pixels between two characters of a column. A column ends after the
// character that fills it exactly or that alone is taller than the
// rectangle, and before a character that would overflow it.
TVerticalText LayoutVerticalText(const Canvas &canvas, const QString &text, int space, int height);
// Draws text in vertical columns placed in rect by the alignments, each
// character centred in its column and clipped to rect; the last column is
// centred vertically in the block. The columns are laid out in layout units,
// the characters measured on measure (nil: canvas itself), and mapped to the
// canvas by map: a page measures with its print font at the screen's
// resolution and draws at the printer's scale.
void DrawVerticalText(Canvas &canvas, int space, const QRect &rect, const QString &text, TAlignment horAlignment,
                      TVerAlignment verAlignment, const Canvas *measure = nullptr, const TLayoutMap &map = {});
