#pragma once

#include <QString>
#include <QStringList>

#include <functional>

#include "model/GridRow.h"

class TSheetModel;

// Changes a row's record as it is, the way grouping and filtering write it
// (no events, no repaint), then lays the rows out again.
void EditRowRecord(TSheetModel &sheet, int row, const std::function<void(TGridRow &record)> &edit);

// Hides a row the way grouping and filtering do: no height, stored height kept.
void HideRow(TSheetModel &sheet, int row);

// A sheet of rows x cols whose every cell holds its own position as text
// ("r,c"), to follow the cells through inserts and deletes.
void FillPositions(TSheetModel &sheet, int rows, int cols);
// The text of the cell at (r, c); "-" where there is no cell object.
QString TextAt(const TSheetModel &sheet, int r, int c);
QStringList RowTexts(const TSheetModel &sheet, int r);
QStringList ColTexts(const TSheetModel &sheet, int c);
