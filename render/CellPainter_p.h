#pragma once

// The state of one cell's paint, shared by the painter's files.

#include "model/CellData.h"
#include "render/CellPainter.h"

class TCellInfo;

struct TCellPainter::TCellPaint
{
    TCellInfo *Cell = nullptr; // the merge master when a covered cell was asked
    int Row = 0;
    int Col = 0;
    const TCellData *Data = nullptr; // the painting record, filled for Row, Col
    QRect R;                         // the span in canvas pixels
    QRect Fill;                      // what the background covers
    bool Current = false;
    bool Highlight = false;
    bool OnGrid = true;
    bool BlackLines = false;
    int XOff = 0;
    int YOff = 0;
    TColor BrushColor = clWhite; // the fill colour, focus colour included

    // The record's value of an attribute when the handler assigned it, else
    // the cell's own.
    template <class T>
    T Pick(int attr, const T &overridden, const T &own) const
    {
        return Data->IsAssigned(attr) ? overridden : own;
    }
};
