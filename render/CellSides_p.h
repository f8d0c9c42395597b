#pragma once

// The line and frame of one side of a cell, as the cell and the
// application's overrides give it; shared by the frame painter and the
// corner joins.

#include "model/CellRec.h"
#include "platform/Color.h"

class TCellData;
class TCellInfo;
enum class TCellSide : quint8;

struct TSideLook
{
    bool Line = true;   // the grid line shows
    bool Frame = false; // a frame is set (drawn only where the line shows)
    int Width = 1;      // frame width in pixels
    TColor Color = clBlack;
    TPenStyle Style = psSolid;
};

// A cell object's side: each attribute from record when it assigns it, else
// from the cell. record may be nil.
TSideLook CellSideLook(const TCellInfo &cell, const TCellData *record, TCellSide side);
// A position without a cell object: lines on, no frame, black, solid, 1
// pixel unless record assigns otherwise.
TSideLook ListSideLook(const TCellData *record, TCellSide side);

TCellSide OppositeSide(TCellSide side);
