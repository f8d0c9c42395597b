#pragma once

// The state of one cell's paint, shared by the painter's files.

#include "model/CellData.h"
#include "platform/picture/Picture.h"
#include "render/CellPainter.h"
#include "render/CellSides_p.h"

#include <QImage>

class TCellInfo;

struct TCellPainter::TCellPaint
{
    const TCellInfo *Cell = nullptr; // the merge master when a covered cell was asked
    int Row = 0;
    int Col = 0;
    const TCellData *Data = nullptr; // the painting record, filled for Row, Col
    QRect R;                         // the span in canvas pixels
    QRect Fill;                      // what the background covers
    bool Current = false;
    bool Highlight = false;
    bool OnGrid = true; // on a view's own canvas
    bool BlackLines = false;
    const TPaintView *View = nullptr; // nil off a view's canvas
    QPoint BackgroundOrigin;
    TColor BrushColor = clWhite; // the fill colour, focus colour included

    // The record's value of an attribute when the handler assigned it, else
    // the cell's own.
    template <class T>
    T Pick(int attr, const T &overridden, const T &own) const
    {
        return Data->IsAssigned(attr) ? overridden : own;
    }
};

struct TCellPainter::TSideStroke
{
    TSideLook Look;
    bool Line = true;          // drawn as a line or frame; false: painted over
    TColor OffColor = clWhite; // the colour it is painted over in
    QPoint From;
    QPoint To;
    TLineOrientation Orientation = TLineOrientation::Horizontal;
    int StartJoin = 0; // corner joins at the top (left) and bottom (right) end
    int EndJoin = 0;
};

struct TCellPainter::TBackgroundCache
{
    // The picture Plain was drawn from; empty until it was drawn whole (a
    // paint that refused to make it tries again next time).
    Picture Shown;
    TColor FocusColor = clNone;
    QImage Plain;   // the picture at its natural size
    QImage Blended; // the same blended with the focus colour
};

// How one line of display text is laid out, whatever it belongs to: a cell
// object or a position without one.
struct TCellPainter::TSingleLineLook
{
    TAlignment Hor = taLeftJustify;
    TVerAlignment Ver = vtaTop;
    int Space = 0; // between the characters of vertical text
    bool Shrink = false;
    bool Vertical = false;
    int Angle = 0;
    TValueType ValueType = vtString;
    quint8 PasswordChar = 0;
    QRect LineRect; // where the lines of currency digit columns run
    // A currency text is read as an amount and shown with the sheet's
    // decimals; false: shown as it is (an empty text gives empty columns).
    bool FormatAmount = true;
};
