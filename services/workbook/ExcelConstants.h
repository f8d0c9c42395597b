#pragma once

// The constants of the spreadsheet object model that workbook export and
// import speak, with the values the object model gives them. The workbook
// writer and reader take and answer these numbers, so that the code that
// drives them reads like the calls it stands in for.

namespace xl {

// Range.HorizontalAlignment
constexpr int General = 1;
constexpr int Left = -4131;
constexpr int Right = -4152;
constexpr int Center = -4108;
constexpr int Fill = 5;
constexpr int Justify = -4130;
constexpr int CenterAcrossSelection = 7;
constexpr int Distributed = -4117;

// Range.VerticalAlignment (Center and Justify and Distributed as above)
constexpr int Top = -4160;
constexpr int Bottom = -4107;

// Borders(index)
constexpr int EdgeLeft = 7;
constexpr int EdgeTop = 8;
constexpr int EdgeBottom = 9;
constexpr int EdgeRight = 10;

// Border.LineStyle
constexpr int Continuous = 1;
constexpr int Dash = -4115;
constexpr int Dot = -4118;
constexpr int DashDot = 4;
constexpr int DashDotDot = 5;
constexpr int SlantDashDot = 13;
constexpr int Double = -4119;
constexpr int LineStyleNone = -4142;

// Border.Weight
constexpr int Hairline = 1;
constexpr int Thin = 2;
constexpr int Medium = -4138;
constexpr int Thick = 4;

// Interior.Pattern and Interior.ColorIndex
constexpr int Solid = 1;
constexpr int PatternNone = -4142;
constexpr int ColorIndexNone = -4142;

// Font.Underline
constexpr int UnderlineStyleNone = -4142;
constexpr int UnderlineStyleSingle = 2;
constexpr int UnderlineStyleDouble = -4119;
constexpr int UnderlineStyleSingleAccounting = 4;
constexpr int UnderlineStyleDoubleAccounting = 5;

} // namespace xl
