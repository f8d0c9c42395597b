#pragma once

// Private part of the cell record: the direct reading of template records
// into new cells. Only the template reader and CellRecordDirect.cpp include it.

#include <QtGlobal>

#include <memory>
#include <vector>

class TCellInfo;
class TSheetModel;
struct TCellRec;

// Reads cell records of a template straight into the cells the template
// reader creates for them, without going through the cell's setters.
//
// A record read through the setters into a new cell ends as a plain function
// of the record's bytes, the cell's column and the sheet's font: every setter
// on a new cell of a sheet being loaded stores its value (the record first
// filled from the column), and none of the side effects that setters have
// (merges, shared edges, conversions, bound data, repaints) can happen. That
// holds for the common records: format version 9 or later, whole, without
// pick list, picture, rich text, corner texts, name, merge span, pick-list
// index or rich-text type, on a sheet bound to no data. Those this reader
// stores directly; any other it leaves to the setters, and so does a chunk for
// a cell that exists already.
class TDirectCellReader
{
public:
    TDirectCellReader(TSheetModel &sheet, int version);
    ~TDirectCellReader();
    TDirectCellReader(const TDirectCellReader &) = delete;
    TDirectCellReader &operator=(const TDirectCellReader &) = delete;

    // Whether records can be read directly at all (version, bound data).
    bool Enabled() const { return m_enabled; }
    // Reads the record of size bytes at data into cell, which the reader has
    // just created. False, with nothing changed, when the record is not of the
    // common kind.
    bool Read(TCellInfo &cell, const char *data, qsizetype size);

private:
    // Gives the cell the record a new cell of its column starts with, made
    // once per column.
    void GiveStartRecord(TCellInfo &cell);

    TSheetModel &m_sheet;
    bool m_enabled;
    std::vector<std::unique_ptr<TCellRec>> m_columnRecords;
};
