#pragma once

// Chart blocks written byte by byte, field after field, independently of the
// block writer, for the chart tests.

#include <QByteArray>
#include <QList>
#include <QtEndian>

#include <cstring>

#include "platform/text/AnsiText.h"
#include "support/model/Bytes.h"

namespace ChartBytes {

// Code page 936 bytes of a text in this source file.
inline QByteArray G(const char *utf8)
{
    return ToAnsi(QString::fromUtf8(utf8));
}

inline Bytes &U16(Bytes &b, quint16 v)
{
    return b.I16(qint16(v));
}

inline Bytes &Pen(Bytes &b, qint32 color, quint8 mode, quint8 style, quint8 visible, qint32 width)
{
    return b.I32(color).U8(mode).U8(style).U8(visible).I32(width);
}

inline Bytes &Font(Bytes &b, const QByteArray &name, qint32 size, quint8 charset, qint32 color, quint8 bold,
                   quint8 italic, quint8 underline, quint8 strikeOut)
{
    return b.A(name).I32(size).U8(charset).I32(color).U8(bold).U8(italic).U8(underline).U8(strikeOut);
}

// AdjustFrame, Alignment, Brush.Color, Brush.Style, Visible, text, font.
inline Bytes &Title(Bytes &b, quint8 alignment, qint32 brushColor, const QByteArray &text, qint32 fontColor)
{
    b.U8(1).U8(alignment).I32(brushColor).U8(1).U8(1).A(text);
    return Font(b, "Arial", 10, 134, fontColor, 1, 0, 0, 0);
}

// Brush.Color, Brush.Style, Color, Pen, Size.
inline Bytes &Wall(Bytes &b, qint32 brushColor, qint32 color, qint32 size)
{
    b.I32(brushColor).U8(0).I32(color);
    Pen(b, 0x111111, 4, 0, 1, 1);
    return b.I32(size);
}

// An axis whose flags and formats tell it from the others.
inline Bytes &Axis(Bytes &b, quint8 automatic, const QByteArray &valuesFormat, qint32 labelsAngle, quint32 maximumBits,
                   const QByteArray &caption, quint8 visible)
{
    b.U8(automatic).U8(automatic).U8(automatic);
    Pen(b, 0x000001, 4, 0, 1, 2);                    // Axis
    b.A(valuesFormat).A("yyyy-mm-dd").U8(1);         // AxisValuesFormat, DateTimeFormat, ExactDateTime
    Pen(b, 0x808080, 4, 2, 1, 1);                    // Grid
    b.U8(0).I32(0).U8(0).U8(1).I32(labelsAngle);    // GridCentered, Increment, Inverted, Labels, LabelsAngle
    Font(b, "Tahoma", 8, 1, 0, 0, 0, 0, 0);          // LabelsFont
    b.U8(0).U8(1).I32(10).I32(0).U8(0).U8(0);        // MultiLine, OnAxis, Separation, Size, Style, Logarithmic
    b.I32(qint32(maximumBits)).I32(0).I32(3).I32(2); // Maximum, Minimum, MinorTickCount, MinorTickLength
    Pen(b, 0x000002, 4, 0, 1, 1);                    // MinorTicks
    b.U8(1).I32(0).I32(4).U8(1);                     // RoundFirstLabel, TickInnerLength, TickLength, OnLabelsOnly
    Pen(b, 0x000003, 4, 0, 1, 1);                    // Ticks
    Pen(b, 0x000004, 4, 0, 1, 1);                    // TicksInner
    b.I32(90).A(caption);                            // Title.Angle, Title.Caption
    Font(b, "Arial", 9, 1, 0x0000FF, 0, 1, 0, 0);    // Title.Font
    return b.I32(0).U8(visible);                     // TitleSize, Visible
}

// A whole property block; "NewChart" with DrawBorder, or "OldChart".
inline QByteArray Properties(bool newChart)
{
    Bytes b;
    b.I32(0x00F0F0F0).U8(1).U8(1).U8(0).U8(0).U8(1).U8(1); // Color .. Legend.Visible
    b.I32(320).I32(200).U8(1);                              // Width, Height, Frame.Visible
    Title(b, 2, 0xFFFFFF, G("检查统计\r\n第二行"), 0xFF0000);
    Title(b, 0, 0xEEEEEE, G("脚注"), 0x0000FF);
    b.U8(0).U8(1).U8(3).U8(1).U8(0).I32(8).U8(0); // View3DWalls .. AutoSize
    b.I32(0x20000000);                             // BackColor
    Wall(b, 0xFFFFFF, 0x00E0E0, 0);                // BackWall
    b.U8(0).I32(1).U8(0).I32(0);                   // BevelInner, BevelWidth, BorderStyle, BorderWidth
    if (newChart)
        b.Raw("NewChart").U8(1);
    else
        b.Raw("OldChart");
    Axis(b, 1, "#,##0.###", 0, 0, G("日期"), 1);     // BottomAxis
    Wall(b, 0xC0C0C0, 0x20000000, 5);             // BottomWall
    b.I32(15).U8(0);                               // Chart3DPercent, Cursor
    Axis(b, 1, "0", 0, 0, "", 0);                  // DepthAxis
    Pen(b, 0x000000, 4, 0, 1, 1);                  // Frame
    b.U8(1).I32(0xFFFFFF).I32(0x00FFFF).U8(1);     // Gradient
    b.A(G("提示"));                                     // Hint
    Axis(b, 0, "0.00", 45, 0x42C80000, G("数值"), 1); // LeftAxis: not automatic, maximum 100 as a float
    Wall(b, 0xAAAAAA, 0x20000000, 3);             // LeftWall
    b.U8(3).I32(0xFFFFFF).I32(12);                 // Legend.Alignment, Color, ColorWidth
    Pen(b, 0, 4, 0, 0, 1);                         // Legend.DividingLines
    b.I32(0);                                      // Legend.FirstValue
    Font(b, G("宋体"), 9, 134, 0, 0, 0, 0, 0);        // Legend.Font
    Pen(b, 0, 4, 0, 1, 1);                         // Legend.Frame
    b.I32(2).U8(0).U8(0).U8(1).I32(0).I32(3).U8(1).I32(10).I32(1).U8(1); // HorizMargin .. Visible
    b.I32(5).I32(6).I32(7).I32(8);                 // Margins: bottom, left, right, top
    b.I32(0).U8(0).I32(1);                         // MaxPointsPerPage, Monochrome, Page
    Axis(b, 1, "#", 0, 0, "", 1);                  // RightAxis
    b.U8(1).U8(0);                                 // ScaleLastPage, ShowHint
    Axis(b, 1, "#", 0, 0, "", 1);                  // TopAxis
    b.I32(345).I32(0).U8(1).I32(345).I32(0).I32(0).I32(100); // View3DOptions
    return b;
}

// A series block of a kind: marks, colours, titles, formats, axis bindings.
inline QByteArray Series(quint8 kind, qint32 color, const QByteArray &title, quint8 yMandatory, quint8 marksVisible = 0)
{
    Bytes b;
    b.U8(kind).U8(marksVisible).U8(2).I32(8); // kind, Marks.Visible, Style, ArrowLength
    Pen(b, 0xFFFFFF, 4, 0, 1, 1);             // Marks.Arrow
    b.I32(0x80FFFF).U8(0);                    // Marks.BackColor, Clip
    Font(b, "Arial", 8, 1, 0, 0, 0, 0, 0);    // Marks.Font
    b.U8(0);                                  // Marks.Transparent
    Pen(b, 0, 4, 0, 1, 1);                    // Marks.Frame
    b.A("##0.## %").I32(color).U8(1).A(title).A("#,##0.###"); // PercentFormat .. ValueFormat
    b.U8(0).U8(1).U8(yMandatory).U8(0).U8(0).U8(1);            // VertAxis .. HorizAxis
    return b;
}

inline QByteArray Chart(const QByteArray &properties, const QList<QByteArray> &series, const QByteArray &points)
{
    Bytes b;
    U16(b, 0x3060);
    U16(b, 0x0120);
    b.Block(properties).I32(qint32(series.size()));
    for (const QByteArray &s : series)
        b.Block(s);
    return b.Raw(points);
}

// Point blocks of a line series with labels and a colour of its own, a
// Gantt series with its end values and next tasks, and a horizontal bar
// series (main values X, stored in front).
inline QByteArray HandPoints()
{
    Bytes b;
    // Line: labels and colours, no X values: the indexes are X.
    b.U8(4 | 2).I32(3);
    b.Dbl(12.5).I32(0x20000000).U8(2).Raw(G("一"));
    b.Dbl(-3).I32(0x00FF00).U8(3).Raw("abc");
    b.Dbl(7).I32(0x20000000).U8(0);
    // Gantt: X values (start), main value (row), label, end and next task.
    b.U8(4 | 1).I32(2);
    b.Dbl(1.5).Dbl(0).U8(1).Raw("A").Dbl(4).Dbl(1);
    b.Dbl(4).Dbl(1).U8(1).Raw("B").Dbl(6.25).Dbl(-1);
    // Horizontal bars: the main value is X.
    b.U8(4).I32(2);
    b.Dbl(30).U8(0);
    b.Dbl(45).U8(0);
    return b;
}

inline QByteArray HandBlock(bool newChart = true)
{
    return Chart(Properties(newChart),
                 {Series(0, 0x0000FF, G("收缩压"), 1, 1), Series(9, 0x00FF00, G("日程"), 1), Series(4, 0xFF0000, "", 0)},
                 HandPoints());
}

} // namespace ChartBytes
