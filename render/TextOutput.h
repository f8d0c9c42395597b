#pragma once

#include <QRect>
#include <QString>

#include "model/TextHelpers.h"
#include "platform/Color.h"

class Canvas;
struct FontData;

// Drawing helpers shared by the sheet's painters, its title bars and the
// print engine. Rectangles exclude their right and bottom edges.

// The font turned counter-clockwise by `angle` degrees about the top-left
// corner of each text cell. The dialog face "Default" is drawn as
// "MS Sans Serif".
FontData CreateRotatedFont(const FontData &font, int angle);

// Text at (x, y) turned by `angle` degrees, clipped to clip: the box of the
// turned text starts at (x, y), its corners rounded by rounding.
void DrawRotatedText(Canvas &canvas, const QRect &clip, int x, int y, const QString &text, int angle,
                     TBoxRounding rounding = TBoxRounding::Nearest);

// How ShrinkFontToFit steps: whole points (the screen's fonts), or pixels of
// character height at the canvas's resolution (a page's fonts, which carry
// pixel heights).
enum class TShrinkStep : quint8 { Points, Pixels };

// Makes the canvas font smaller until text fits rect's width: nothing when it
// is at least 2 pixels narrower already; else the size falls in proportion to
// the overflow (truncated), then one step at a time while the text is still
// wider. The font never grows, and the shrinking ends at the smallest size (a
// point, or a pixel) or when a step no longer narrows the text.
void ShrinkFontToFit(Canvas &canvas, const QString &text, const QRect &rect, TShrinkStep step = TShrinkStep::Points);

// A raised box: rect filled with color, a white edge at its left and top, a
// grey one at its right and bottom. Pen and brush are kept. The screen draws
// the grey edge on rect's last column and row; a page draws it on its right
// and bottom edges (edgesOutside), where the neighbour's box begins.
void Draw3DBox(Canvas &canvas, const QRect &rect, TColor color, bool edgesOutside = false);

// The red triangle in the top-right corner of a cell that has a hint.
void DrawCommentMark(Canvas &canvas, const QRect &cellRect);
