#pragma once

#include "platform/text/AnsiText.h"

// A point label keeps at most this many bytes: the block stores its length
// in one byte.
constexpr int MaxChartLabelBytes = 255;

// The longest head of text of at most limit bytes that ends between two code
// page 936 characters.
AnsiString CutAnsiAtCharBoundary(const AnsiString &text, int limit);

// Fonts of a chart are drawn at most this large (points).
constexpr int MaxChartFontSize = 200;
