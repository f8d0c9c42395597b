#pragma once

#include <QByteArray>
#include <QtGlobal>

// One row of the sheet. Pixel values are screen pixels; the Phy values are the
// same sizes in the sheet's unit (pixels, millimetres or inches).
//
// Template files store rows as 56-byte records (little-endian):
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
    qint32 Kind = 0;          // 0 data row, 1 group header, 2 group footer (3 while built)
    qint32 Level = 0;         // header: group level + 1; footer: leading blank columns
    qint32 Expanded = 0;      // header: bit 0 set while expanded
    qint32 GroupEndLevel = 0; // last shown row of a group: level that closes here
    double PhyHeight = 0;
    double SavedPhyHeight = 0;

    // The 56-byte record. FromBytes reads the first 56 bytes of data and
    // answers false (leaving row unchanged) when fewer are given.
    QByteArray ToBytes() const;
    static bool FromBytes(const QByteArray &data, TGridRow &row);

    bool operator==(const TGridRow &) const = default;
};
