#pragma once

#include <QString>

class TCellInfo;
class TSheetModel;

// How sorting, grouping and filtering read the rows of a list: one text per
// position and, from it, a number.

// The text of (row, col): a shown cell object's text; for a position without
// a cell object, the detail record's field text of a bound data cell, else
// what OnGetText answers (empty without a handler). A position covered by
// another cell's merge reads empty and sets `covered`.
QString ListText(const TSheetModel &sheet, int row, int col, bool &covered);
// The same text without a copy where a cell holds it: the cell's stored text,
// or `text` filled with what the position shows. Valid while the cell and
// `text` stay as they are.
const QString &ListTextView(const TSheetModel &sheet, int row, int col, QString &text, bool &covered);

// Walks that read row after row ask for the cell of a row some steps ahead
// (and its text a few steps later), so that memory latency overlaps the work.
void PrefetchListCell(const TSheetModel &sheet, int row, int col);
void PrefetchListText(const TSheetModel &sheet, int row, int col);

// The text that leaves the sheet (copying, exporting): the cell object's
// text as it shows (ShownCellText), else the detail record's field text of
// a bound data cell, else empty; then OnGetText when it is assigned.
QString ExportText(const TSheetModel &sheet, int row, int col);
// A cell's text (text, which its GetText gave) as the cell shows it: a
// rich-text cell's own text with the labels of its numbered and bulleted
// items ("a) first"), which the text of a rich-text control leaves out;
// any other text as it is.
QString ShownCellText(const TCellInfo &cell, const QString &text);

// The text as a number, as TryStrToFloat reads it (plain number texts
// without the general reader's copies).
bool ReadNumber(const QString &text, double &value);

// A list text as a number: a number text, or an empty text (which counts as
// 0 and keeps a column numeric); anything else is no number.
enum class TListNumber : quint8 { Number, Empty, NotNumber };
TListNumber ReadListNumber(const QString &text, double &value);
