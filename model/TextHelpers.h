#pragma once

#include <QChar>

class TCellData;
struct FontData;

// How the corners of a turned box are rounded: to the nearest whole number
// on the screen, as the print engine rounds its lengths on a page
// (RoundHalfAway: four decimals first, then halves away from zero).
enum class TBoxRounding : quint8 { Nearest, Print };

// Extent of text turned counter-clockwise by `angle` degrees (screen y points
// down). width and height are the unrotated text extent in pixels and become
// the bounding box of the turned text; xOffset and yOffset place the text's
// origin (its unrotated top-left corner) inside that box. A width of 0 changes
// nothing and gives offsets (0, 0).
void RotatedTextBox(int &width, int &height, int angle, int &xOffset, int &yOffset,
                    TBoxRounding rounding = TBoxRounding::Nearest);
// The same when only the offsets are wanted.
void RotatedTextBoxXY(int width, int height, int angle, int &xOffset, int &yOffset,
                      TBoxRounding rounding = TBoxRounding::Nearest);
// The box as a page lays it out.
void PrintRotatedTextBox(int &width, int &height, int angle, int &xOffset, int &yOffset);
void PrintRotatedTextBoxXY(int width, int height, int angle, int &xOffset, int &yOffset);

// Brackets, angle brackets and colons lie on their side in vertical text
// (they are drawn turned by 270 degrees); every other character stands upright.
bool IsSidewaysChar(QChar c);

// The font attributes an OnGetCellData handler assigned (size, the four
// styles, charset, name, colour) replace those parts of font; each style bit
// is set or cleared on its own.
void ApplyFontOverrides(const TCellData &data, FontData &font);
