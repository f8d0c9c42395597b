#pragma once

#include <QByteArray>

class TSheetModel;

// The private clipboard block ("VorGridFormat"): the tag "Cells", the copied
// rectangle (top row, left column, bottom row, right column as int32), then
// for every cell row by row an int32 length and its cell record.

// The block of rows x cols cells from (top, left); empty when a count is not
// positive or a corner lies outside the sheet. Positions without a cell
// object get one, so that every record is a cell's own.
QByteArray SaveCellBlock(TSheetModel &sheet, int top, int left, int cols, int rows);

// How a paste of whole records reads them: straight into the cells it makes
// where that ends in the same cells (Direct), or each through the cells'
// setters (Setters, to compare the two).
enum class TPasteReading { Direct, Setters };

// Reads a block into the sheet with its top-left cell at (row, col): whole
// records (their column widths and row heights too when applySizes), or
// only their texts (valuesOnly). Cells that would fall outside the sheet are
// passed over: their records are checked with the others but not kept, so
// that a paste costs what lands, whatever the block claims. A block with another tag, a rectangle cut short, a length
// that reaches past its end or more cells than its bytes can hold is refused
// whole and the sheet stays as it was; false then, and for a position
// outside the sheet.
// readDirectly: set to the number of records that went straight in.
bool LoadCellBlock(TSheetModel &sheet, const QByteArray &block, int row, int col, bool applySizes, bool valuesOnly,
                   TPasteReading reading = TPasteReading::Direct, int *readDirectly = nullptr);
