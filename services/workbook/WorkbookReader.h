#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

#include "platform/Color.h"

struct TReadBookData;
struct TReadSheetData;
struct TReadCell;

// A workbook reader with the shape of the spreadsheet program's automation
// objects that the import drives: a workbook opened from a file, its sheets,
// each sheet's used range, column widths and row heights, and the cells'
// formula, text, value, number format, comment, merge area, alignment, wrap
// and shrink flags, font, interior and borders. ".xlsx" workbooks are read by
// our own reader (libzip, and libxml2's reader for the XML of the parts);
// legacy ".xls" workbooks give their values only (libfreexl).
//
// Rows and columns are numbered from 1, as the object model numbers them.
// Widths and heights are in points; colours are RGB colours of the platform
// (0x00BBGGRR). Alignments, line styles, weights and underlines are the
// object model's numbers (ExcelConstants.h).
//
// The reader never expands entities (a document type declaration stops the
// part that carries it), never opens anything outside the file, and takes
// memory in proportion to what the file really holds: declared counts and
// dimensions are not believed, every part is read with a budget, and what a
// damaged part held up to the damage is kept.

// Border of one edge (Borders(index)).
struct TReadBorder
{
    int LineStyle;
    int Weight;
    TColor Color;
};

// Range.Font
struct TReadFont
{
    QString Name;
    double Size;
    TColor Color;
    bool Bold;
    bool Italic;
    bool Strikethrough;
    int Underline;
};

// Range.Interior: Color is white and ColorIndex xl::ColorIndexNone without
// a fill.
struct TReadInterior
{
    TColor Color;
    int ColorIndex;
};

class TReadWorksheet;

// One cell of a sheet (Range of a single cell). A handle: valid as long as
// its workbook.
class TReadRange
{
public:
    // The formula with its "=", else the constant as text ("" when empty).
    // A formula that a sheet part shares among cells is kept once and moved
    // to this cell here. A formula longer than MaxFormulaChars, as written
    // or once moved here, is not given at all: the answer is empty and
    // tooLong, when given, is set (a cut formula would compute something
    // else; the cell has its value).
    QString Formula(bool *tooLong = nullptr) const;
    bool HasFormula() const;
    // The formula is one shared from another cell, which the file holds
    // once for all of them.
    bool SharesFormula() const;
    // The cell had a formula that the workbook's damage took: its text ended
    // inside the damage, or it is shared from a formula the damaged part
    // never came to. The cell has no formula here (a formula cut short
    // would compute something else), only its value when one was read.
    bool FormulaLost() const;
    // The formula is an array formula (Range.HasArray): one formula
    // computed over a range at once. Formula gives its text.
    bool HasArray() const;
    // The cell's value was cut short by the workbook's damage (or names a
    // string the workbook does not have): the cell has none of it.
    bool ValueLost() const;
    // The text the cell shows: its value under its number format.
    QString Text() const;
    // The value's text was longer than MaxCellChars and was cut there.
    bool TextCut() const;
    // The value as text: numbers in general form, TRUE or FALSE, errors as
    // their text; "" when empty.
    QString Value() const;
    // The value is a number (of a formula cell: its last result).
    bool ValueIsNumber() const;
    // The number format's code ("General", "0.00", "yyyy-mm-dd" ...).
    QString NumberFormat() const;
    bool HasComment() const;
    QString CommentText() const;
    // The comment was longer than MaxCellChars and was cut there.
    bool CommentCut() const;
    // The cell had a comment that the workbook's damage cut short: the cell
    // has none.
    bool CommentLost() const;
    // The merged range the cell lies in: its size (1 x 1 when not merged).
    int MergeAreaRows() const;
    int MergeAreaColumns() const;
    int HorizontalAlignment() const;
    int VerticalAlignment() const;
    bool WrapText() const;
    bool ShrinkToFit() const;
    TReadFont Font() const;
    TReadInterior Interior() const;
    // index: xl::EdgeLeft .. xl::EdgeRight.
    TReadBorder Borders(int index) const;
    // The cell looks otherwise than a cell that was never touched (a fill,
    // borders, a font, alignments, wrap or shrink, a number format).
    bool HasOwnLook() const;

private:
    friend class TReadWorksheet;
    TReadRange(const TReadWorksheet &sheet, int row, int col, const TReadCell *cell)
        : m_sheet(&sheet), m_row(row), m_col(col), m_cell(cell)
    {
    }
    const TReadWorksheet *m_sheet;
    int m_row, m_col;        // 0-based
    const TReadCell *m_cell; // nil: an empty cell of the default look
};

class TReadWorksheet
{
public:
    TReadWorksheet(const TReadBookData &book, std::unique_ptr<TReadSheetData> data);
    ~TReadWorksheet();

    QString Name() const;
    // UsedRange: first row and column (from 1) and counts; an empty sheet
    // uses A1 alone.
    int UsedRangeRow() const;
    int UsedRangeColumn() const;
    int UsedRangeRows() const;
    int UsedRangeColumns() const;
    // Columns(col).Width and Rows(row).RowHeight in points; 0 when hidden.
    double ColumnWidth(int col) const;
    double RowHeight(int row) const;
    // Cells(row, col); outside the format's rows and columns an empty cell.
    TReadRange Cells(int row, int col) const;
    // Cells the sheet holds (with a value or a look of their own).
    qsizetype CellCount() const;
    // The positions (from 1) in rows row1 .. row2 and columns col1 .. col2
    // that hold something: a cell, a comment (or one the damage took), and
    // of a merge the first of its positions there; row by row, each once.
    // What a walk over the rectangle would find, in proportion to what the
    // sheet holds.
    struct TPosition
    {
        int Row, Col;
    };
    std::vector<TPosition> PositionsIn(int row1, int col1, int row2, int col2) const;
    // The merges past the MaxMerges a sheet keeps, which are left unmerged:
    // of each that meets rows row1 .. row2 and columns col1 .. col2, its
    // first position there; row by row, each once.
    std::vector<TPosition> MergesLeftOutIn(int row1, int col1, int row2, int col2) const;
    // Shapes.Count of the pictures, and the cell (from 1) under a picture's
    // top-left corner.
    int PictureCount() const;
    int PictureRow(int index) const;
    int PictureColumn(int index) const;
    // Some part of the sheet was damaged or too large; what came before the
    // damage was kept.
    bool Damaged() const;

    const TReadBookData &Book() const { return m_book; }
    const TReadSheetData &Data() const { return *m_data; }

private:
    const TReadBookData &m_book;
    std::unique_ptr<TReadSheetData> m_data;
};

class TReadWorkbook
{
public:
    ~TReadWorkbook();

    // Workbooks.Open: ".xlsx" (a zip package) or ".xls" (a compound file),
    // told apart by their first bytes. Throws EReadError with a reason when
    // the file cannot be read as a workbook at all.
    static std::unique_ptr<TReadWorkbook> Open(const QString &fileName);
    // The same for the bytes of an ".xlsx" file; inflateBudget: the bytes
    // that all its parts may inflate to.
    static std::unique_ptr<TReadWorkbook> OpenXlsx(const QByteArray &bytes, qint64 inflateBudget = MaxInflatedBytes);

    int SheetCount() const;
    // Sheets(index), from 1; read on first use. Nil outside 1 .. SheetCount.
    TReadWorksheet *Sheets(int index);
    // Some part of the workbook was damaged (see TReadWorksheet::Damaged).
    bool Damaged() const;

    // Limits of the reader: the bytes of a file, the bytes all its parts
    // inflate to, and the cells of one sheet.
    static constexpr qint64 MaxFileBytes = 256ll << 20;
    static constexpr qint64 MaxInflatedBytes = 512ll << 20;
    static constexpr qint64 MaxCells = 4ll << 20;
    // The characters of one cell's text (and comment), the format's own
    // limit: a longer text (which some programs write) is cut there, and its
    // range says so (TextCut, CommentCut); the workbook is not damaged.
    static constexpr qsizetype MaxCellChars = 32767;
    // The characters of one formula, the format's own limit: a longer one
    // is not kept (TReadRange::Formula).
    static constexpr qsizetype MaxFormulaChars = 8192;
    // The merges of one sheet that the reader keeps: the program's own
    // limit, not the format's; further ones are told (MergesLeftOutIn).
    static constexpr qsizetype MaxMerges = 65536;

private:
    TReadWorkbook();
    std::unique_ptr<TReadBookData> m_book;
    std::vector<std::unique_ptr<TReadWorksheet>> m_sheets;
};
