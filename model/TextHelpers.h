#pragma once

// Extent of text turned counter-clockwise by `angle` degrees (screen y points
// down). width and height are the unrotated text extent in pixels and become
// the bounding box of the turned text; xOffset and yOffset place the text's
// origin (its unrotated top-left corner) inside that box. A width of 0 changes
// nothing and gives offsets (0, 0).
void RotatedTextBox(int &width, int &height, int angle, int &xOffset, int &yOffset);
// The same when only the offsets are wanted.
void RotatedTextBoxXY(int width, int height, int angle, int &xOffset, int &yOffset);
