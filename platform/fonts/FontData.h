#pragma once

#include "platform/Color.h"

#include <QString>

#include <optional>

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
    // When above 0: a character height in pixels of the canvas the font is
    // drawn on, which wins over Size there for as long as Size is the size
    // it was set for (PixelHeightSize). A page sizes its zoomed fonts in
    // pixels, not in whole points; whoever then gives the font another size
    // (a drawing handler) gets that size. Templates never store it.
    int PixelHeight = 0;
    int PixelHeightSize = 0;

    // The character height in screen pixels, negative as templates keep it:
    // -round(Size x dpi / 72).
    int Height() const;
    void SetHeight(int height);
    void SetPixelHeight(int pixels)
    {
        PixelHeight = pixels;
        PixelHeightSize = Size;
    }
    // The character height drawn on a canvas of dpi dots per inch:
    // PixelHeight when it holds, else round(|Size| x dpi / 72).
    int PixelsAt(int dpi) const;

    bool IsBold() const { return Style & fsBold; }
    bool IsItalic() const { return Style & fsItalic; }
    bool IsUnderline() const { return Style & fsUnderline; }
    bool IsStrikeOut() const { return Style & fsStrikeOut; }

    bool operator==(const FontData &) const = default;
};

// The font sizes, in points, that a typed size may take.
inline constexpr int MinFontSize = 1;
inline constexpr int MaxFontSize = 1638;
// A typed font size: a decimal number of points ("12", "7.5"; blanks around
// it and a leading "+" allowed), taken as the nearest whole size (halves
// up), which is what a cell's font holds; it holds when that lies within
// MinFontSize .. MaxFontSize, else nothing.
std::optional<int> TypedFontSize(const QString &text);
// The same size to the half point, as rich text keeps it (RTF counts half
// points), within MinFontSize .. MaxFontSize; nothing where TypedFontSize
// gives nothing.
std::optional<double> TypedHalfPointSize(const QString &text);
// Whether characters typed at the end of text can still make it a size:
// "0" (on its way to "0.5"), "0." and "+" are sizes being typed, "1639"
// and "abc" can never become one.
bool FontSizeMayFollow(const QString &text);
// What the user is told of a typed size that is none: the sizes taken.
QString FontSizeRefusal(const QString &text);
// A size in points as a size box shows it: "8", "7.5".
QString FontSizeText(double points);
