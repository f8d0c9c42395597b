#pragma once

// Private part of the cell record: the direct reading of records into new
// cells. Only the template reader and CellRecordDirect.cpp (which also holds
// the paste reader of CellRecord.h) include it.

#include <QtGlobal>

#include <memory>
#include <vector>

#include "model/CellInfo.h"

class TSheetModel;
class TVorColumn;
struct TCellRec;

// Reads cell records of a template, or of a pasted block, straight into the
// cells the reader creates for them, without going through the cell's
// setters.
//
// A record read through the setters into a new cell ends as a plain function
// of the record's bytes, the cell's column and the sheet's font: every setter
// on a new cell of a sheet being loaded stores its value (the record first
// filled from the column), and none of the side effects that setters have
// (merges, conversions, bound data, repaints) can happen. That holds for the
// common records: format version 9 or later, whole, without pick list,
// picture, rich text, corner texts, name, merge span, pick-list index or
// rich-text type, on a sheet bound to no data. Those this reader stores
// directly; any other it leaves to the setters, and so does a chunk for a
// cell that exists already.
//
// A paste differs from a template in four ways, which the paste mode keeps:
// it reads a record without a style record ("Cel_") whole, so the cell gets
// one; it stores the tag and mask the record gives whatever they are; it
// gives the record's column width and row height to the sheet; and its lines
// and frames go through the edge setters, which carry them to the cells
// across each side (TCellInfo::SetRecordEdges). The paste mode is off on a
// grouped sheet, whose edge setters compare with lines drawn otherwise than
// stored.
class TDirectCellReader
{
public:
    enum class TSource { Template, Paste };

    TDirectCellReader(TSheetModel &sheet, int version, TSource source = TSource::Template);
    ~TDirectCellReader();
    TDirectCellReader(const TDirectCellReader &) = delete;
    TDirectCellReader &operator=(const TDirectCellReader &) = delete;

    // Whether records can be read directly at all (version, bound data).
    bool Enabled() const { return m_enabled; }
    // Whether the record of size bytes at data, for a cell of column col, is
    // of the common kind.
    bool Takes(int col, const char *data, qsizetype size) const;
    // Template: reads the record into cell, which the reader has just
    // created. False, with nothing changed, when the record is not of the
    // common kind.
    bool Read(TCellInfo &cell, const char *data, qsizetype size);
    // Paste: the same, the sizes given to the sheet when applySizes;
    // leaveRight, leaveBelow: the cell across that side is pasted after this
    // one (SetRecordEdges), and is given the side this record leaves it when
    // this reader reads it.
    bool ReadPasted(TCellInfo &cell, const char *data, qsizetype size, bool applySizes, bool leaveRight,
                    bool leaveBelow);

private:
    struct TParsed;
    // Check: the record's kind only, its texts passed over unread.
    enum class TParse { Check, Store };
    bool Parse(const TVorColumn &column, const char *data, qsizetype size, TParsed &record, TParse parse) const;
    void Store(TCellInfo &cell, const TVorColumn &column, const TParsed &record);
    static TCellEdges EdgesOf(const TParsed &record);
    // Gives the cell the record a new cell of its column starts with, made
    // once per column.
    void GiveStartRecord(TCellInfo &cell);

    TSheetModel &m_sheet;
    TSource m_source;
    bool m_enabled;
    std::vector<std::unique_ptr<TCellRec>> m_columnRecords;
    // Paste: the sides of a record read with leaveRight or leaveBelow, kept
    // for the cell it left (at Row, Col) until that cell is read: the last
    // record's for the cell on its right, and by column the previous row's
    // for the cells below them.
    struct TSidesGiven
    {
        int Row = -1;
        int Col = -1;
        TCellEdges Edges;
    };
    TSidesGiven m_givenLeft;
    std::vector<TSidesGiven> m_givenAbove;
};
