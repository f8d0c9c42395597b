#pragma once

#include <QtGlobal>

#include <array>
#include <vector>

// Cells whose content a reader or a writer kept only in part, because the
// format it read or wrote holds no more (a workbook cell 32,767 characters,
// a workbook formula 8,192, a template text 4,194,304 units). Nothing about
// such a cell is damaged: the file is sound, the content was longer than the
// other side allows. The template save, the workbook export and the workbook
// import fill one each, so that the caller can tell the user which cells
// were cut and where the limit lay.

// What of a cell was cut.
enum class TCutPart : quint8 {
    Text,    // its text (in a workbook: its value as text)
    Comment, // its comment (the cell's hint)
    Formula, // its formula, kept up to the limit
    // Its formula, not taken at all: the formulas of its sheet together
    // were longer than the limit allows; the cell holds its value instead.
    SheetFormulas,
};

struct TCutCell
{
    int Row; // 0-based, of the sheet the user sees
    int Col;
    TCutPart Part;
    qint64 Limit; // the characters (UTF-16 units) that the limit keeps
};

class TCutCells
{
public:
    // Of each part, the cells listed one by one; further ones are only
    // counted, so that a sheet of millions of cut cells costs no more than
    // this.
    static constexpr size_t MaxListed = 1000;
    static constexpr int PartCount = 4;

    void Add(int row, int col, TCutPart part, qint64 limit)
    {
        const size_t index = size_t(part);
        ++m_counts[index];
        if (m_listed[index].size() < MaxListed)
            m_listed[index].push_back(TCutCell{row, col, part, limit});
    }
    bool IsEmpty() const { return Count() == 0; }
    // Every cut reported, listed or not (a cell cut in two parts counts
    // twice).
    qint64 Count() const
    {
        qint64 all = 0;
        for (const qint64 count : m_counts)
            all += count;
        return all;
    }
    qint64 Count(TCutPart part) const { return m_counts[size_t(part)]; }
    // The first MaxListed cells cut in that part, in the order reported.
    const std::vector<TCutCell> &Listed(TCutPart part) const { return m_listed[size_t(part)]; }

private:
    std::array<std::vector<TCutCell>, PartCount> m_listed;
    std::array<qint64, PartCount> m_counts = {};
};
