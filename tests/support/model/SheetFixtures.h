#pragma once

// Sheets, cells and columns with every stored value away from its default,
// for the round trips of the record and template formats.

class TCellInfo;
class TSheetModel;
class TVorColumn;

// Every sheet setting away from its default, on the invoice layout (which has
// margins and spaces of its own).
void SetEverySetting(TSheetModel &sheet);

// Gives every attribute of the column a value other than its default; seed
// makes columns differ from each other.
void SetEveryColumnAttribute(TVorColumn &column, int seed);

// Text, pick list, picture, font and every style value of a cell set away
// from the defaults; the cell spans two rows and two columns. LeftText,
// RightText and FieldName are left to SetCornerTexts, as a cell with them
// shows no text of its own.
void SetEveryCellAttribute(TCellInfo &cell);

// The corner texts, the field name and a back colour.
void SetCornerTexts(TCellInfo &cell);
