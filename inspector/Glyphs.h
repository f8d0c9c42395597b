#pragma once

#include <QImage>

class Canvas;

// The small pictures of the inspector and the drop-down buttons, drawn in code
// so that they look the same everywhere. Each is an opaque bitmap whose
// background colour is the pixel its user takes as transparent.
namespace Glyphs {

QImage Dot();           // "..." of the editor button; key pixel (0, 0)
QImage DropDownArrow(); // arrow of the inspector's list button; key pixel (0, 0)
QImage Line();          // dotted separator tile, 90 x 1, opaque
QImage Expand();        // boxed minus of an expanded group, 9 x 11; key pixel (0, 0)
QImage Close();         // boxed plus of a collapsed group, 9 x 11; key pixel (0, 0)
QImage Down();          // arrow of a drop-down button; key pixel: bottom left
QImage Brush();         // picture of a colour button, 16 x 16; key pixel (0, 0)
QImage AboutPicture();  // picture of the about box, 32 x 32, opaque

// The image with every pixel of the colour at key made fully transparent.
QImage Masked(const QImage &image, QPoint key);

} // namespace Glyphs
