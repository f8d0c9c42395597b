#pragma once

#include "platform/CutCells.h"
#include "stream/StreamStrings.h"

#include <memory>
#include <vector>

class ByteStream;
class MemoryStream;
class TCellInfo;
class TByteSink;
class TDirectCellReader;
class TSheetModel;

// The cell record: one cell as a tagged, self-contained byte record, the
// payload of the template's cell chunks and of the private clipboard block.
// It holds the cell's texts, pick list, picture, font, every style value, its
// column's width and its row's height, and its rich text.

// Empties stream, writes the record ("Cell" with a style record, "Cel_"
// without) and leaves the position at 0.
void WriteCellRecord(const TCellInfo &cell, MemoryStream &stream);
// The record of any position: its cell object's, else a "Cell" record made
// from the column's defaults and the position's data.
void WriteListCellRecord(TSheetModel &sheet, int row, int col, MemoryStream &stream);
// What of a record was written cut: a text longer than a stream string
// holds (MaxStreamTextLength units) keeps its first units, and a formula
// that long is not written at all (cut, it would compute something else):
// the record holds the cell's value as its text instead. Kept: the
// characters kept of a text (a surrogate pair counts one).
struct TRecordCut
{
    TCutPart Part;
    qint64 Kept;
};
using TRecordCuts = std::vector<TRecordCut>;

// The same records appended at the end of a byte sink (stream/Template_p.h);
// cuts, when given, gets what was written cut.
void AppendCellRecord(const TCellInfo &cell, TByteSink &out, TRecordCuts *cuts = nullptr);
void AppendListCellRecord(TSheetModel &sheet, int row, int col, TByteSink &out, TRecordCuts *cuts = nullptr);

// Read one record from the stream's position (the record ends where the
// stream does) through the cell's setters, under the update lock. A wrong tag
// or a record that ends early stops the reading quietly, keeping what was
// applied. applySizes: the record's column width and row height are given to
// the sheet. version: the format version of the stream the record comes from.
// The template reader leaves a "Cel_" record on a cell without a style record
// to its column defaults; the paste reader applies every record whole. The
// template reader answers false for a damaged record (a field cut in two, a
// count beyond the record or below 0); sizes, font sizes and distances it
// gives are kept within what the sheet draws.
bool ReadCellRecordFromFile(TCellInfo &cell, ByteStream &stream, bool applySizes, int version = CurrentFormatVersion);
void ReadCellRecord(TCellInfo &cell, ByteStream &stream, bool applySizes, int version = CurrentFormatVersion);
// Text, LeftText and RightText only.
void ReadCellTextRecord(TCellInfo &cell, ByteStream &stream, int version = CurrentFormatVersion);

// The records of a pasted block read straight into the cells the paste makes
// for them, where that ends in the same cells as ReadCellRecord does: a
// record of the common kind (stream/CellRecord_p.h) for a position without a
// cell, on a sheet that binds no fields and is not grouped.
class TPastedRecordReader
{
public:
    explicit TPastedRecordReader(TSheetModel &sheet);
    ~TPastedRecordReader();
    TPastedRecordReader(const TPastedRecordReader &) = delete;
    TPastedRecordReader &operator=(const TPastedRecordReader &) = delete;

    // Whether the sheet takes records directly at all.
    bool Enabled() const;
    // Whether the record of size bytes at data, for a cell of column col, is
    // of the kind read directly.
    bool Takes(int col, const char *data, qsizetype size) const;
    // Reads it into cell, just made at its place; false, with nothing
    // changed, for a record of another kind. applySizes: the record's column
    // width and row height go to the sheet. leaveRight, leaveBelow: the cell
    // across that side is pasted after this one and sets the shared side;
    // when this reader reads it, it first gets the side this record left it,
    // as the setters would have given it.
    bool Read(TCellInfo &cell, const char *data, qsizetype size, bool applySizes, bool leaveRight, bool leaveBelow);

private:
    std::unique_ptr<TDirectCellReader> m_direct;
};
