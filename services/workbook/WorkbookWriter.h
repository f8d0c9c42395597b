#pragma once

#include <QString>

#include <memory>

#include "platform/Color.h"

class QImage;
class Variant;
struct TXlsxSheetData;

// A workbook writer with the shape of the spreadsheet program's automation
// objects that the export drives: an application that adds a workbook, its
// active sheet, columns and rows with their sizes, ranges with alignment,
// font, interior, borders, comments, number format, value and formula, and
// pictures moved from the selection's corner. Everything is kept in memory
// and written as one ".xlsx" file by SaveAs (libxlsxwriter).
//
// Rows and columns are numbered from 1, as the object model numbers them.
// Sizes are the object model's: column widths in characters of the standard
// font, widths and heights in points (72 per inch, 96 pixels to 72 points
// as the workbook format counts them). Colours are RGB colours of the
// platform (0x00BBGGRR); a system colour must be resolved before it is
// handed here (it is written as black otherwise).
//
// Anything the workbook format cannot hold is brought within its bounds as
// it is set (rows beyond 1048576, columns beyond 16384, widths and heights
// out of range), never refused half-way through an export.

class TXlsxWorksheet;

// What a setter kept of what it was given, where the workbook format holds
// less than the sheet.
struct TXlsxWritten
{
    // The text (or a comment) was longer than a cell holds (32,767 UTF-16
    // units): its first TextKept characters (a surrogate pair counts one)
    // were written.
    bool TextCut = false;
    qint64 TextKept = 0;
    // Why a formula was not written: the cell holds its result as a
    // constant instead.
    enum TFormula : quint8 {
        FormulaWritten,
        FormulaTooLong,    // longer than the format's 8,192 characters
        FormulaCharacters, // characters a workbook's formulas cannot carry
    };
    TFormula Formula = FormulaWritten;
};

class TXlsxFont;
class TXlsxInterior;
class TXlsxBorder;
class TXlsxComment;

// One rectangular range of a sheet (Range, Cells). A handle: it stays valid
// as long as its sheet.
class TXlsxRange
{
public:
    TXlsxFont Font() const;
    TXlsxInterior Interior() const;
    // Borders(index), index xl::EdgeLeft .. xl::EdgeRight.
    TXlsxBorder Borders(int index) const;
    TXlsxComment AddComment() const;

    // Merges the range into one cell (a single cell stays as it is).
    void Merge() const;
    // xl::Left, xl::Right, xl::Center, xl::General ...
    void SetHorizontalAlignment(int alignment) const;
    // xl::Top, xl::Bottom, xl::Center ...
    void SetVerticalAlignment(int alignment) const;
    void SetWrapText(bool on) const;
    void SetShrinkToFit(bool on) const;
    // A number format code; "@" keeps values as text, "" is General.
    void SetNumberFormatLocal(const QString &format) const;
    // As typed into a cell: under the text format "@" the text as it is;
    // otherwise a decimal number (optionally signed, with "," between
    // groups of three digits and a trailing "%") becomes that number and
    // any other text stays text. An empty text empties the cell. A text
    // longer than a cell holds keeps its first characters (TextCut).
    TXlsxWritten SetValue(const QString &text) const;
    // A formula with or without its leading "="; result is what the
    // workbook shows until it is recalculated (a spreadsheet program
    // computes it itself on opening when told to). A formula the format
    // cannot carry as it is (longer than 8,192 characters; holding a
    // control character, half of a surrogate pair, U+FFFE, U+FFFF or the
    // form of an escape "_xHHHH_", which readers of formulas take in
    // different ways) would come back as another formula: the cell gets
    // result as its constant instead, and Formula says why.
    TXlsxWritten SetFormula(const QString &formula, const Variant &result) const;
    // Makes the range's first cell the place where pictures are inserted.
    void Select() const;

    int Row() const { return m_row1; }
    int Column() const { return m_col1; }

private:
    friend class TXlsxWorksheet;
    friend class TXlsxFont;
    friend class TXlsxInterior;
    friend class TXlsxBorder;
    TXlsxRange(TXlsxSheetData &sheet, int row1, int col1, int row2, int col2);
    template <typename Fn>
    void ForEachCell(Fn &&fn) const;

    TXlsxSheetData *m_sheet;
    int m_row1, m_col1, m_row2, m_col2;
};

// Range.Font
class TXlsxFont
{
public:
    void SetName(const QString &name);
    void SetSize(double points);
    void SetColor(TColor color);
    void SetBold(bool on);
    void SetItalic(bool on);
    void SetStrikethrough(bool on);
    // xl::UnderlineStyle*.
    void SetUnderline(int style);

private:
    friend class TXlsxRange;
    explicit TXlsxFont(const TXlsxRange &range) : m_range(range) {}
    TXlsxRange m_range;
};

// Range.Interior
class TXlsxInterior
{
public:
    void SetColor(TColor color);
    // xl::Solid fills with the colour; xl::PatternNone takes the fill away.
    void SetPattern(int pattern);

private:
    friend class TXlsxRange;
    explicit TXlsxInterior(const TXlsxRange &range) : m_range(range) {}
    TXlsxRange m_range;
};

// Range.Borders(index) for one edge. The line style alone decides whether
// the edge shows: colour and weight wait for a style other than
// xl::LineStyleNone.
class TXlsxBorder
{
public:
    void SetColor(TColor color);
    void SetLineStyle(int style);
    void SetWeight(int weight);

private:
    friend class TXlsxRange;
    TXlsxBorder(const TXlsxRange &range, int side) : m_range(range), m_side(side) {}
    TXlsxRange m_range;
    int m_side;
};

// The comment of a range's first cell.
class TXlsxComment
{
public:
    void SetVisible(bool on);
    // A text longer than a comment holds keeps its first characters
    // (TextCut).
    TXlsxWritten SetText(const QString &text);

private:
    friend class TXlsxRange;
    TXlsxComment(TXlsxSheetData &sheet, int index) : m_sheet(&sheet), m_index(index) {}
    TXlsxSheetData *m_sheet;
    int m_index;
};

inline TXlsxFont TXlsxRange::Font() const
{
    return TXlsxFont(*this);
}
inline TXlsxInterior TXlsxRange::Interior() const
{
    return TXlsxInterior(*this);
}

// A picture inserted on the sheet (the selection's ShapeRange).
class TXlsxPicture
{
public:
    void IncrementLeft(double points);
    void IncrementTop(double points);

private:
    friend class TXlsxWorksheet;
    TXlsxPicture(TXlsxSheetData &sheet, int index) : m_sheet(sheet), m_index(index) {}
    TXlsxSheetData &m_sheet;
    int m_index;
};

// The workbook's one worksheet (ActiveSheet, Worksheets(1)).
class TXlsxWorksheet
{
public:
    TXlsxWorksheet();
    ~TXlsxWorksheet();
    TXlsxWorksheet(const TXlsxWorksheet &) = delete;
    TXlsxWorksheet &operator=(const TXlsxWorksheet &) = delete;

    // Columns(col).ColumnWidth, in characters of the standard font; a
    // negative width is taken as 0, a width over 255 as 255. 0 hides the
    // column.
    void SetColumnWidth(int col, double characters);
    double ColumnWidth(int col) const;
    // Columns(col).Width: the column's width in points.
    double ColumnWidthPoints(int col) const;
    // Rows(row).RowHeight in points, within 0 .. 409; 0 hides the row.
    void SetRowHeight(int row, double points);
    double RowHeight(int row) const;

    // Room for the cells of rows 1..rows and columns 1..cols, made at once
    // before they are written one by one.
    void ReserveCells(int rows, int cols);
    // Cells of rows row1..row2 and columns col1..col2 (in any order).
    TXlsxRange Range(int row1, int col1, int row2, int col2);
    TXlsxRange Cells(int row, int col) { return Range(row, col, row, col); }
    // Pictures.Insert: a picture of the image at its pixel size, at the
    // selected cell's top-left corner.
    TXlsxPicture InsertPicture(const QImage &image);

    TXlsxSheetData &Data() { return *m_data; }

private:
    std::unique_ptr<TXlsxSheetData> m_data;
};

// A workbook added to the application (Workbooks.Add).
class TXlsxWorkbook
{
public:
    TXlsxWorkbook();
    ~TXlsxWorkbook();

    TXlsxWorksheet &ActiveSheet() { return m_sheet; }
    // Writes the workbook to fileName: into a new file beside it first,
    // which then takes the name's place, so that a failure leaves a file
    // that was there before as it was. Throws EWriteError on failure.
    void SaveAs(const QString &fileName);
    // Saved and Close: nothing to ask and nothing to free here; kept so
    // that the export reads like the calls it makes.
    void SetSaved(bool saved) { m_saved = saved; }
    bool GetSaved() const { return m_saved; }
    void Close() {}

private:
    TXlsxWorksheet m_sheet;
    bool m_saved = false;
};

// The application of the export: the standard font and one workbook.
class TXlsxApplication
{
public:
    TXlsxApplication();
    ~TXlsxApplication();

    // Workbooks.Add
    TXlsxWorkbook &AddWorkbook();
    QString StandardFont() const;
    double StandardFontSize() const;
    // Workbooks.Close and Quit: the workbook goes.
    void CloseWorkbooks();
    void Quit() { CloseWorkbooks(); }

private:
    std::unique_ptr<TXlsxWorkbook> m_workbook;
};
