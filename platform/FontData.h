#pragma once

#include "platform/Color.h"

#include <QString>

enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = int;

enum TFontPitch : quint8 { fpDefault, fpVariable, fpFixed };

constexpr quint8 DEFAULT_CHARSET = 1;
constexpr quint8 GB2312_CHARSET = 134;

// A font kept as data (what templates store); FontMapper turns it into a QFont
// only for drawing.
struct FontData
{
    QString Name = QStringLiteral("宋体");
    int Size = 9; // points
    quint8 Charset = DEFAULT_CHARSET;
    TColor Color = clWindowText;
    TFontStyles Style = 0;
    TFontPitch Pitch = fpDefault;
    int Orientation = 0; // tenths of a degree, counter-clockwise

    // The character height in screen pixels, negative as the original kept it:
    // -round(Size x dpi / 72).
    int Height() const;
    void SetHeight(int height);

    bool IsBold() const { return Style & fsBold; }
    bool IsItalic() const { return Style & fsItalic; }
    bool IsUnderline() const { return Style & fsUnderline; }
    bool IsStrikeOut() const { return Style & fsStrikeOut; }

    bool operator==(const FontData &) const = default;
};
