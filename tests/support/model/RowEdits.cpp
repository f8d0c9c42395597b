/*
 * Changes row records by copy, edit and write back, and turns cells into texts that show where
 * each one went.
 */
#include "support/model/RowEdits.h"

#include "model/SheetModel.h"

void EditRowRecord(TSheetModel &sheet, int row, const std::function<void(TGridRow &record)> &edit)
{
    // The edit works on a copy; the sheet keeps its old record until SetRowRecord.
    TGridRow record = sheet.GetRowRecord(row);
    edit(record);
    sheet.SetRowRecord(row, record);
    // Has to follow the write, or the positions would be worked out from the old height.
    sheet.RecalcPositions(TAxisKind::Rows, 0);
}

void HideRow(TSheetModel &sheet, int row)
{
    EditRowRecord(sheet, row, [](TGridRow &record) {
        record.Height = 0;
        record.PhyHeight = 0;
        record.Visible = false;
    });
}

void FillPositions(TSheetModel &sheet, int rows, int cols)
{
    // Sized first, so that each (r, c) below lies inside the sheet.
    sheet.SetRows(rows);
    sheet.SetCols(cols);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c)
            sheet.EnsureCell(r, c)->SetText(QString("%1,%2").arg(r).arg(c));
    }
}

QString TextAt(const TSheetModel &sheet, int r, int c)
{
    const TCellInfo *cell = sheet.GetCell(r, c);
    // The dash tells a missing cell from one with empty text.
    return cell ? cell->GetText() : QString("-");
}

QStringList RowTexts(const TSheetModel &sheet, int r)
{
    QStringList texts;
    for (int c = 0; c < sheet.GetCols(); ++c)
        texts.append(TextAt(sheet, r, c));
    return texts;
}

QStringList ColTexts(const TSheetModel &sheet, int c)
{
    QStringList texts;
    for (int r = 0; r < sheet.GetRows(); ++r)
        texts.append(TextAt(sheet, r, c));
    return texts;
}
