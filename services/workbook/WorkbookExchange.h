#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "platform/CutCells.h"
#include "platform/fonts/FontData.h"

class QProgressBar;
class TCustomVorGrid;

// Exchanging sheets with spreadsheet workbooks: the export writes a sheet
// into a new ".xlsx" workbook, the import reads one worksheet of an ".xlsx"
// workbook (or the values of a legacy ".xls" one) into the sheet. Both run
// on the user-interface thread, process pending events now and then while
// they work, show the busy cursor, report their steps through the sheet's
// OnImportExportProgress (Sender, Count, Pos; once more at the end with Pos
// = Count) and an optional progress bar, and show no message of their own.

// The extension the designer offers for exported workbooks.
inline constexpr char DefaultWorkbookExtension[] = ".xlsx";

struct TWorkbookExportOptions
{
    // A title row above the sheet, merged over its columns; none when empty.
    QString Title;
    // The title's font; the workbook's standard font without one.
    std::optional<FontData> TitleFont;
    // Every cell edge is written as a thin line (black where the cell draws
    // a grid line); otherwise only frames are.
    bool ExportGridLines = false;
    // Set to the steps' range and shown while the export runs.
    QProgressBar *ProgressBar = nullptr;
};

// How an export ended.
struct TWorkbookExportResult
{
    // The workbook was saved; otherwise a file that was there before is left
    // as it was.
    bool Saved = false;
    // Why the export failed.
    QString Error;
    // Cells (of the sheet) whose text or hint is longer than a workbook
    // cell holds (the workbook has their first 32,767 UTF-16 units, Kept
    // characters), and those whose formula the workbook cannot carry as it
    // is (TCutPart::Formula, TCutPart::FormulaCharacters): the workbook has
    // their values.
    TCutCells Cut;
};

// Writes the sheet (values, formulas, number formats, fonts, fills,
// borders, merges, column widths, row heights, comments and pictures) into
// the workbook fileName. What XML cannot hold in a text (control
// characters, NUL, U+FFFE, U+FFFF, half of a surrogate pair) goes in the
// format's own escape "_xHHHH_", and the "_" of an escape's form in the text
// itself as "_x005F_", so that every unit comes back. A text goes as the
// sheet shows it (a "'" that keeps it from being a formula is left out). A
// formula that a workbook cannot carry as it is goes as its value
// (TXlsxRange::SetFormula).
TWorkbookExportResult ExportWorkbook(TCustomVorGrid &grid, const QString &fileName,
                                     const TWorkbookExportOptions &options = {});
// The same, true when the workbook was saved; error, when given, gets the
// reason of a failure.
bool ExportToExcel(TCustomVorGrid &grid, const QString &fileName, const TWorkbookExportOptions &options = {},
                   QString *error = nullptr);

struct TWorkbookImportOptions
{
    // The worksheet's range to read, 0-based; -1 in the last two reads to
    // the last used row or column.
    int FirstRow = 0;
    int FirstCol = 0;
    int LastRow = -1;
    int LastCol = -1;
    // The worksheet, 0-based.
    int SheetIndex = 0;
    QProgressBar *ProgressBar = nullptr;
    // Called once the worksheet is found, before the sheet is cleared for
    // it: a program whose imports start from a sheet of its own puts it in
    // place here. A workbook that cannot be read leaves the sheet as it was.
    std::function<void()> PrepareSheet;
    // The characters that sharing may add to a sheet's formulas: a
    // worksheet may name one long formula from any number of cells (a
    // shared formula), each of which gets its own copy, moved to it. Each
    // copy made is charged, kept or not; formulas that the file writes out
    // at their cells are not. Past it, the cells sharing a formula take
    // their values and are reported cut.
    qint64 FormulaBudget = DefaultFormulaBudget;
    static constexpr qint64 DefaultFormulaBudget = qint64(16) << 20;
};

// How an import ended.
struct TWorkbookImportResult
{
    // The import ran to its end over a workbook without damage.
    bool Whole = false;
    // Some part of the workbook was damaged: the sheet holds what the parts
    // held up to their damage, and no more.
    bool Damaged = false;
    // Cells (of the sheet) that hold their content only in part: texts and
    // comments longer than the format's 32,767 characters (with the
    // characters kept); formulas longer than its 8,192, shared formulas
    // past FormulaBudget and array formulas (which the sheet cannot
    // compute), whose cells hold their values; and the first
    // cells of merges past the reader's TReadWorkbook::MaxMerges, left
    // unmerged. None of this is damage: the workbook is sound.
    TCutCells Cut;
    // Cells (of the sheet) whose formula the damage took (see
    // TReadRange::FormulaLost): each holds the value the workbook had read
    // for it, if any, and no formula. The first TCutCells::MaxListed of
    // them, row by row; LostFormulaCount counts them all.
    struct TPlace
    {
        int Row, Col;
    };
    std::vector<TPlace> LostFormulas;
    qint64 LostFormulaCount = 0;
    // Cells (of the sheet) whose value, or comment, the damage cut short (a
    // text in the cell, among the shared strings or the comments, or a
    // number): a part of one is another value, and none of it is kept. The
    // first TCutCells::MaxListed of them, row by row; Count counts them all.
    struct TLostCells
    {
        std::vector<TPlace> Places;
        qint64 Count = 0;
        void Add(int row, int col)
        {
            if (Places.size() < TCutCells::MaxListed)
                Places.push_back(TPlace{row, col});
            ++Count;
        }
    };
    TLostCells LostValues, LostComments;
    // The sheet was cleared for the import (it holds what was read, if
    // anything); otherwise it is as it was.
    bool SheetChanged = false;
    // Why the import failed, or what damage it found.
    QString Error;
};

// Clears the sheet and fills it from the worksheet: the sheet takes the
// range's size, column widths and row heights, and each cell its value (the
// formula of a formula cell, else the text the workbook shows, which stays a
// text also where it begins with "=": LiteralText), comment,
// merge, alignments, wrap and shrink flags, font, fill and borders; a
// number whose format the sheet has as a value type ("0.00", "#,##0", "0%"
// ...) keeps its value under that type, digits and thousands flag. Only
// positions that hold something get a cell object (with OnImportCell, also
// those it gives a value). A file that cannot be read as a workbook leaves
// the sheet as it was.
TWorkbookImportResult ImportWorkbook(TCustomVorGrid &grid, const QString &fileName,
                                     const TWorkbookImportOptions &options = {});
// The same, true when the import ran to its end over a workbook without
// damage; error gets the reason otherwise.
bool ImportFromExcel(TCustomVorGrid &grid, const QString &fileName, const TWorkbookImportOptions &options = {},
                     QString *error = nullptr);
