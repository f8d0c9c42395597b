#pragma once

// The export's rules (and the import's reading of number formats back into
// value types), apart from the sheet and the writer, so that tests can check
// them on their own.

#include <QString>

#include <vector>

#include "model/GridTypes.h"
#include "platform/Color.h"

// A text the workbook gets as a number: a floating-point number (blanks
// around it allowed), an unsigned 32-bit number (decimal, or "$" and
// hexadecimal digits) or a signed 32-bit integer.
bool IsNumericExportText(const QString &text);
// Longer than a workbook keeps digits of: 15 characters, 16 with a sign.
bool IsLongNumericText(const QString &text);
// A colour as the workbook gets it: the button face as silver, every other
// system colour as the screen shows it.
TColor ExportColor(TColor color);
// A cell frame's pen style to the workbook's line style.
int ExportLineStyle(int frameStyle);
// The number format of a numeric cell's value type: what the sheet shows
// ("0.00", "#,##0", "0.0%" ...), "" (General) where it has no workbook form.
QString ValueTypeNumberFormat(TValueType type, int digits, bool thousands, bool trimZero);
// The value type that shows numbers as a number format code does, where the
// sheet has one: "0", "0.00", "#,##0.0", "0%", "#,##0.00%" ... (fixed
// decimals, grouped or not, as percent or not) give vtFloat or vtPercent
// with their digits and thousands flag. False for every other code.
bool ValueTypeOfNumberFormat(const QString &code, TValueType &type, int &digits, bool &thousands);

// Sheet rows (or columns) to workbook rows (columns), 0-based, when hidden
// lines are left out.
class TLineMap
{
public:
    explicit TLineMap(int count);
    void Keep(int line, int target);
    // After every Keep: the counts that lines past the sheet need.
    void Finish();
    // The target of a line; -1 for a line that was left out. Lines past the
    // sheet keep their distance from its end.
    int Target(int line) const;
    // The target of the first kept line at or after (last at or before) the
    // line; -1 when there is none.
    int TargetAtOrAfter(int line) const;
    int TargetAtOrBefore(int line) const;

private:
    std::vector<int> m_target;
    std::vector<int> m_keptBefore;
    int m_kept = 0;
};

// A formula with its references moved to the workbook's rows and columns:
// rows through rows (then down by rowOffset, the rows above the sheet),
// columns through cols. A range keeps its lines that were written; a range
// or single cell none of whose lines was written becomes #REF!. Texts that
// are no formula come back unchanged.
QString RemapFormula(const QString &formula, const TLineMap &rows, const TLineMap &cols, int rowOffset);
