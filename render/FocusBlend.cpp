#include "render/FocusBlend.h"

namespace {

// round((2 x own + 3 x focus) / 5): the exact blend never falls on a half.
quint32 BlendByte(quint32 own, quint32 focus)
{
    return (2 * (2 * own + 3 * focus) + 5) / 10;
}

} // namespace

TColor FocusBlend(TColor color, TColor focusColor)
{
    return color == clWhite ? ColorToRGB(focusColor) : BlendWithFocusColor(color, focusColor);
}

TColor BlendWithFocusColor(TColor color, TColor focusColor)
{
    const quint32 focus = quint32(ColorToRGB(focusColor));
    const quint32 own = quint32(color);
    quint32 result = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        result |= BlendByte((own >> shift) & 0xFF, (focus >> shift) & 0xFF) << shift;
    return TColor(result);
}
