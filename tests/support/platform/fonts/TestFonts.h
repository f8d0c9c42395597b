#pragma once

#include "platform/fonts/FontData.h"

// The font that tests of text geometry measure with: 黑体 9 pt, a GB face
// whose substitute keeps the GB faces' fixed advances (every ASCII character
// half an em, every ideograph a full em) and their cell one em high. At 96
// dpi: a 12-pixel cell, ASCII characters 6 pixels wide, ideographs 12.
// (The default face, 宋体, sets Latin letters with advances of their own.)
inline FontData GbTestFont()
{
    FontData font;
    font.Name = QStringLiteral("黑体");
    return font;
}
