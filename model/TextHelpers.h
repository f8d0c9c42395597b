#pragma once

#include <QChar>

class TCellData;
struct FontData;

// Extent of text turned counter-clockwise by `angle` degrees (screen y points
// down). width and height are the unrotated text extent in pixels and become
// the bounding box of the turned text; xOffset and yOffset place the text's
// origin (its unrotated top-left corner) inside that box. A width of 0 changes
// nothing and gives offsets (0, 0).
void RotatedTextBox(int &width, int &height, int angle, int &xOffset, int &yOffset);
// The same when only the offsets are wanted.
void RotatedTextBoxXY(int width, int height, int angle, int &xOffset, int &yOffset);

// Brackets, angle brackets and colons lie on their side in vertical text
// (they are drawn turned by 270 degrees); every other character stands upright.
bool IsSidewaysChar(QChar c);

// The font attributes an OnGetCellData handler assigned (size, the four
// styles, charset, name, colour) replace those parts of font; each style bit
// is set or cleared on its own.
void ApplyFontOverrides(const TCellData &data, FontData &font);
