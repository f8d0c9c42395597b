#pragma once

#include "platform/Color.h"

// The colour a current or selected cell shows instead of `color`: white
// becomes the focus colour itself; any other colour is blended, each of its
// red, green and blue bytes becoming round(0.4 x byte + 0.6 x the focus
// colour's byte). The cell's bytes are taken as stored (a system colour is
// not resolved); the focus colour is taken as shown.
TColor FocusBlend(TColor color, TColor focusColor);

// The blend alone, white included: frames and background pictures of
// highlighted cells.
TColor BlendWithFocusColor(TColor color, TColor focusColor);
