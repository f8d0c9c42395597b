/*
 * Builds a sheet control for a test, writes strings down one column, and reads a column or the
 * kinds of all rows back as string lists that a test can compare in one step.
 */
#include "services/ServiceSheets.h"

std::unique_ptr<TVorGrid> MakeListSheet(int rows, int cols)
{
    auto grid = std::make_unique<TVorGrid>();
    grid->SetGridType(gtExcel);
    grid->SetDefaultRowHeight(18);
    grid->SetCols(cols);
    grid->SetRows(rows);
    return grid;
}

void FillColumn(TSheetModel &sheet, int col, const QStringList &texts, int from)
{
    for (int i = 0; i < texts.size(); ++i)
        sheet.EnsureCell(from + i, col)->SetText(texts[i]);
}

QStringList ColumnTexts(const TSheetModel &sheet, int col, int from, int to)
{
    if (to < 0)
        to = sheet.GetRows() - 1;
    QStringList texts;
    for (int row = from; row <= to; ++row) {
        const TCellInfo *cell = sheet.GetCell(row, col);
        // A missing cell still adds an empty string, so entry i of the result belongs to row from
        // + i.
        texts.append(cell ? cell->GetText() : QString());
    }
    return texts;
}

QStringList RowKinds(const TSheetModel &sheet)
{
    QStringList kinds;
    for (int row = 0; row < sheet.GetRows(); ++row) {
        const TRowInfo *info = sheet.GetRowInfo(row);
        QString kind;
        switch (info->Kind) {
        case 0:
            kind = QStringLiteral("D");
            break;
        case 1:
            kind = QStringLiteral("H%1").arg(info->Level);
            break;
        case 2:
            kind = QStringLiteral("F%1").arg(info->Level);
            break;
        default:
            kind = QStringLiteral("T");
            break;
        }
        // Hidden is read from the row axis and not from the row info: a level 2 footer of size 0
        // gives "F2-".
        if (sheet.RowAxis().Size(row) == 0)
            kind += QLatin1Char('-');
        kinds.append(kind);
    }
    return kinds;
}
