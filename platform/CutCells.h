#pragma once

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

// Cells whose content a reader or a writer kept only in part, because the
// format it read or wrote holds no more (a workbook cell 32,767 characters,
// a workbook formula 8,192, a template text 4,194,304 units) or because the
// program keeps no more (the merges of a workbook sheet). Nothing about such
// a cell is damaged: the file is sound, the content was longer than the
// other side allows. The template save, the workbook export and the workbook
// import fill one each, so that the caller can tell the user which cells
// were cut, what of them, and what was kept.

// What of a cell was cut. The texts of a cell keep their first characters;
// the formula parts keep none of the formula and the cell holds its value.
enum class TCutPart : quint8 {
    Text,    // its text (in a workbook: its value as text)
    Comment, // its comment (the cell's hint)
    // The texts only a template keeps: its tag, pick list (one text, an
    // item to a line), edit mask, the texts beside its own, its name, the
    // bound field's name, the values of a checked and an unchecked box, and
    // the name of its own font.
    Tag,
    Items,
    Mask,
    LeftText,
    RightText,
    Name,
    FieldName,
    CheckedValues,
    FontName,
    // Its formula, longer than the format's limit (Limit): not kept, the
    // cell holds its value.
    Formula,
    // Its formula holds characters that a workbook's formulas cannot carry
    // (control characters, half of a surrogate pair, or an escape's form):
    // not written, the cell holds its value.
    FormulaCharacters,
    // Its formula, shared from another cell, not taken: what sharing added
    // to the sheet's formulas came to more than Limit characters; the cell
    // holds its value.
    SheetFormulas,
    // Its formula is an array formula (one formula computed over a range at
    // once), which no formula of the sheet can be: not kept, the cell holds
    // its value.
    ArrayFormula,
    // The merge that starts at the cell, past the Limit merges a sheet
    // keeps: the cells are not merged.
    Merge,
};

struct TCutCell
{
    int Row; // 0-based, of the sheet the user sees
    int Col;
    TCutPart Part;
    qint64 Limit; // the bound, in the format's units (UTF-16 units of a text)
    qint64 Kept;  // characters kept (a surrogate pair counts one); 0 where nothing of it is kept
};

// The characters of a text as a reader counts them: a surrogate pair is one.
inline qint64 CharacterCount(QStringView text)
{
    qint64 count = text.size();
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (text[i].isHighSurrogate() && text[i + 1].isLowSurrogate()) {
            --count;
            ++i;
        }
    return count;
}

class TCutCells
{
public:
    // Of each part, the cells listed one by one; further ones are only
    // counted, so that a sheet of millions of cut cells costs no more than
    // this.
    static constexpr size_t MaxListed = 1000;
    static constexpr int PartCount = int(TCutPart::Merge) + 1;

    void Add(int row, int col, TCutPart part, qint64 limit, qint64 kept = 0)
    {
        const size_t index = size_t(part);
        ++m_counts[index];
        m_leastKept[index] = std::min(m_leastKept[index], kept);
        m_mostKept[index] = std::max(m_mostKept[index], kept);
        if (m_listed[index].size() < MaxListed)
            m_listed[index].push_back(TCutCell{row, col, part, limit, kept});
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
    // The fewest and the most characters kept of any cell cut in that part,
    // listed or not (0 when none was).
    qint64 LeastKept(TCutPart part) const { return Count(part) > 0 ? m_leastKept[size_t(part)] : 0; }
    qint64 MostKept(TCutPart part) const { return m_mostKept[size_t(part)]; }

private:
    std::array<std::vector<TCutCell>, PartCount> m_listed;
    std::array<qint64, PartCount> m_counts = {};
    std::array<qint64, PartCount> m_leastKept = MaxArray();
    std::array<qint64, PartCount> m_mostKept = {};

    static constexpr std::array<qint64, PartCount> MaxArray()
    {
        std::array<qint64, PartCount> values = {};
        values.fill(std::numeric_limits<qint64>::max());
        return values;
    }
};
