#pragma once

#include <QCursor>
#include <QImage>

// The pictures of the print windows, drawn in code so that they look alike
// everywhere; transparent where nothing is drawn.
namespace PrintGlyphs {

// Tool-bar pictures of the preview, 16 x 16.
enum class TToolGlyph { Print, PageSetup, Magnifier, First, Prior, Next, Last, Exit, PageUp, PageDown };
QImage Tool(TToolGlyph glyph);

// The magnifier cursors of the preview (hot spot in the lens).
QCursor ZoomInCursor();
QCursor ZoomOutCursor();

QImage Printer();     // printer list items, 18 x 16
QImage Collate();     // two collated copies of three pages, 74 x 53
QImage NonCollate();  // the same pages uncollated, 92 x 40
QImage TrueType();    // "TT" before TrueType faces in the font box, 13 x 11

} // namespace PrintGlyphs
