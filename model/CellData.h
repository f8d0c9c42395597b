#pragma once

#include <QString>

#include "model/CellRec.h"

// Attribute numbers of TCellData: bit n of AssignedAttrs marks attribute n as
// overridden.
enum TCellDataAttr : quint8 {
    cdHorAlignment = 0,
    cdVerAlignment = 1,
    cdBackColor = 2,
    cdFontSize = 3,
    cdFontBold = 4,
    cdFontItalic = 5,
    cdFontStrikeOut = 6,
    cdFontUnderline = 7,
    cdFontCharset = 8,
    cdFontName = 9,
    cdWordWrap = 10,
    cdBiasColor = 11,
    cdTopLine = 12,
    cdLeftLine = 13,
    cdRightLine = 14,
    cdBottomLine = 15,
    cdDigits = 16,
    cdThousandSept = 17,
    cdLeftFrame = 18,
    cdTopFrame = 19,
    cdRightFrame = 20,
    cdBottomFrame = 21,
    cdTileGraphic = 22,
    cdStretch = 23,
    cdStretchFine = 24,
    cdVerticalText = 25,
    cdLeftFrameWidth = 26,
    cdTopFrameWidth = 27,
    cdRightFrameWidth = 28,
    cdBottomFrameWidth = 29,
    cdLeftFrameColor = 30,
    cdTopFrameColor = 31,
    cdRightFrameColor = 32,
    cdBottomFrameColor = 33,
    cdLeftFrameStyle = 34,
    cdTopFrameStyle = 35,
    cdRightFrameStyle = 36,
    cdBottomFrameStyle = 37,
    cdBiasDirection = 38,
    cdBiasWidth = 39,
    cdBiasStyle = 40,
    cdTransparentColor = 41,
    cdTransparent = 42,
    cdTextLMargin = 43,
    cdTextTMargin = 44,
    cdTextRMargin = 45,
    cdTextBMargin = 46,
    cdGraphicHorAlign = 47,
    cdGraphicVerAlign = 48,
    cdGraphicLMargin = 49,
    cdGraphicTMargin = 50,
    cdGraphicRMargin = 51,
    cdGraphicBMargin = 52,
    cdCtl3D = 53,
    cdCursor = 54,
    cdHint = 55,
    cdBrushStyle = 56,
    cdTrimZero = 57,
    cdFontColor = 58,
    cdFontAngle = 59,
    cdShrinkToFit = 60,
    cdPrintable = 61,
    cdPrintCurrencyLine = 62,
    cdVerticalTextSpace = 63,
};

// What an OnGetCellData handler overrides for one paint, measurement or print
// of one cell. The user of the record clears it, lets the handler fill it, and
// then takes an attribute from it only where its bit is set. The values below
// are only what a handler finds when it sets a bit without writing the value.
// Font attributes (3-9, 58) replace single parts of the cell's font.
class TCellData
{
public:
    quint64 AssignedAttrs = 0;

    TAlignment HorAlignment = taLeftJustify;
    TVerAlignment VerAlignment = vtaCenter;
    TColor BackColor = clWhite;
    qint32 FontSize = 8; // points
    bool FontBold = false;
    bool FontItalic = false;
    bool FontStrikeOut = false;
    bool FontUnderline = false;
    quint8 FontCharset = 1;
    QString FontName = QStringLiteral("MS Sans Serif");
    bool WordWrap = false;
    TColor BiasColor = clBlack;
    bool TopLine = true;
    bool LeftLine = true;
    bool RightLine = true;
    bool BottomLine = true;
    qint32 Digits = 2;
    bool ThousandSept = false;
    bool LeftFrame = false;
    bool TopFrame = false;
    bool RightFrame = false;
    bool BottomFrame = false;
    bool TileGraphic = false;
    bool Stretch = false;
    bool StretchFine = false;
    bool VerticalText = false;
    qint32 LeftFrameWidth = 1;
    qint32 TopFrameWidth = 1;
    qint32 RightFrameWidth = 1;
    qint32 BottomFrameWidth = 1;
    TColor LeftFrameColor = clBlack;
    TColor TopFrameColor = clBlack;
    TColor RightFrameColor = clBlack;
    TColor BottomFrameColor = clBlack;
    TPenStyle LeftFrameStyle = psSolid;
    TPenStyle TopFrameStyle = psSolid;
    TPenStyle RightFrameStyle = psSolid;
    TPenStyle BottomFrameStyle = psSolid;
    TBiasDirection BiasDirection = bdDown;
    qint32 BiasWidth = 1;
    TPenStyle BiasStyle = psSolid;
    TColor TransparentColor = clBlack;
    bool Transparent = false;
    quint16 TextLMargin = 3;
    quint16 TextTMargin = 2;
    quint16 TextRMargin = 4;
    quint16 TextBMargin = 2;
    TAlignment GraphicHorAlign = taCenter;
    TVerAlignment GraphicVerAlign = vtaCenter;
    quint16 GraphicLMargin = 4;
    quint16 GraphicTMargin = 2;
    quint16 GraphicRMargin = 4;
    quint16 GraphicBMargin = 2;
    bool Ctl3D = false;
    TCursor Cursor = crDefault;
    QString Hint;
    TBrushStyle BrushStyle = bsSolid;
    bool TrimZero = false;
    TColor FontColor = clBlack;
    qint32 FontAngle = 0; // degrees
    bool ShrinkToFit = false;
    bool Printable = false;
    bool PrintCurrencyLine = false;
    qint32 VerticalTextSpace = 0;

    // Empties the set; the values stay but are no longer consulted.
    void Clear() { AssignedAttrs = 0; }
    bool IsAssigned(int attr) const { return attr >= 0 && attr < 64 && ((AssignedAttrs >> attr) & 1u) != 0; }
    void Assign(int attr) { AssignedAttrs |= quint64(1) << (attr & 63); }
};
