#pragma once

#include <QtGlobal>

// The record of one row as template files store it: its sizes (held by the
// sheet's row axis) and its data and grouping fields (TRowInfo). Pixel values
// are screen pixels; the Phy values are the same sizes in the sheet's unit
// (pixels, millimetres or inches).
//
// The record is 56 bytes (little-endian, stream/RowRecord.h):
//   0 Height  4 BottomEdge  8 StoredHeight  12 Visible (byte, then 3 zero bytes)
//   16 RecordNo  20 Kind  24 Level  28 Expanded  32 GroupEndLevel  36 reserved (0)
//   40 PhyHeight (double)  48 SavedPhyHeight (double)
struct TGridRow
{
    static constexpr int RecordSize = 56;

    qint32 Height = 0;       // 0 while the row is hidden
    qint32 BottomEdge = 0;   // sum of Height over rows 0 .. this row
    qint32 StoredHeight = 0; // the height to show the row with; kept while hidden
    bool Visible = false;
    qint32 RecordNo = 0;      // bound sheets: 1-based dataset record shown; 0 none
    qint32 Kind = 0;          // 0 data row, 1 group header, 2 group footer, 3 grand total
    qint32 Level = 0;         // header: group level + 1; footer: leading blank columns
    qint32 Expanded = 0;      // header: bit 0 set while expanded
    qint32 GroupEndLevel = 0; // last shown row of a group: level that closes here
    double PhyHeight = 0;
    double SavedPhyHeight = 0;

    bool operator==(const TGridRow &) const = default;
};

// The data and grouping fields of a row as the sheet keeps them; its sizes
// live in the sheet's row axis. The meanings are those of TGridRow.
struct TRowInfo
{
    qint32 RecordNo = 0;
    qint32 Kind = 0;
    qint32 Level = 0;
    qint32 Expanded = 0;
    qint32 GroupEndLevel = 0;

    bool operator==(const TRowInfo &) const = default;
};
