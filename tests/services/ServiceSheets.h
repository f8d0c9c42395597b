#pragma once

// Sheets for the data services' tests: a sheet control, filled and read back
// column by column.

#include <QString>
#include <QStringList>

#include <memory>

#include "model/SheetModel.h"
#include "sheet/VorGrids.h"

// A sheet control of rows x cols cells (gtExcel, every row 18 pixels); its
// sorting, filtering, grouping and clipboard are the services' own, as every
// sheet control's is.
std::unique_ptr<TVorGrid> MakeListSheet(int rows, int cols);

// Writes texts down column col from row `from`.
void FillColumn(TSheetModel &sheet, int col, const QStringList &texts, int from = 0);
// The texts of column col, rows from .. to (the last row for -1); a
// position without a cell object reads empty.
QStringList ColumnTexts(const TSheetModel &sheet, int col, int from = 0, int to = -1);
// The rows' kinds ("D" data, "H1" header of level 1, "F2" footer of level 2,
// "T" grand total), visibility marks ("-" hidden) appended.
QStringList RowKinds(const TSheetModel &sheet);
