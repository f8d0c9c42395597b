#pragma once

// What the workbook reader keeps of a workbook and its sheets, and the
// package it reads them from.

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <string_view>
#include <memory>
#include <vector>

#include "services/workbook/NumberFormat.h"
#include "services/workbook/WorkbookReader.h"

class TXmlPull;

// Sides in the reader's arrays.
enum TReadSide { rsLeft, rsTop, rsRight, rsBottom };

struct TReadFill
{
    bool Filled = false;
    TColor Color = clWhite;
    int ColorIndex = -4142; // xl::ColorIndexNone
};

struct TReadBorders
{
    TReadBorder Side[4] = {{-4142, 2, 0}, {-4142, 2, 0}, {-4142, 2, 0}, {-4142, 2, 0}};
};

// One cell format (an entry of cellXfs).
struct TReadXf
{
    int Font = 0;
    int Fill = 0;
    int Border = 0;
    int NumFmt = 0;
    int HAlign = 1;     // xl::General
    int VAlign = -4107; // xl::Bottom
    bool Wrap = false;
    bool Shrink = false;
};

struct TReadStyles
{
    std::vector<TReadFont> Fonts;
    std::vector<TReadFill> Fills;
    std::vector<TReadBorders> Borders;
    std::vector<TReadXf> Xfs;
    QHash<int, QString> NumFmtCodes;

    const TReadXf &Xf(quint32 index) const;
    const TReadFont &Font(int index) const;
    const TReadFill &Fill(int index) const;
    const TReadBorders &BordersOf(int index) const;
    // A cell of this format looks otherwise than one of the first (a cell
    // that was never touched).
    bool HasOwnLook(quint32 xf) const;
    // The code of a number format id: the workbook's own, else the
    // built-in one.
    QString FormatCode(int numFmtId) const;
    // The parsed format of a number format id, made on first use.
    const TNumberFormat &Format(int numFmtId) const;

private:
    mutable QHash<int, TNumberFormat> m_formats;
};

enum class TReadKind : quint8 { Blank, Number, SharedString, String, Bool, Error };

struct TReadCell
{
    quint32 Row = 0; // 0-based
    quint32 Col = 0;
    quint32 Xf = 0;
    TReadKind Kind = TReadKind::Blank;
    // The formula is one shared from another cell: its relative references
    // move by this cell's distance from the cell that wrote it. With
    // Formula -1: the cell names a group whose formula comes later in the
    // part (while it is read), or one the part never writes.
    bool SharesFormula = false;
    // The cell's formula was lost to damage: its element ended inside the
    // damage (cut short, it would compute something else), or it names a
    // group whose formula the part never wrote. Formula is -1; the cell has
    // its value when one was read.
    bool FormulaLost = false;
    // The cell's formula is an array formula: one computed over a range at
    // once (its text is kept as written).
    bool ArrayFormula = false;
    // The cell's value (its <v>, its inline text, or the shared string it
    // names) was cut short by the damage, or names a string the workbook
    // does not have: none of it is kept (a part of a value is another one).
    bool ValueLost = false;
    double Number = 0;   // Number, Bool (0 or 1)
    qint32 Str = -1;     // SharedString: into the shared strings; String, Error: into the sheet's
    qint32 Formula = -1; // into the sheet's formulas
};

// A formula as a sheet part writes it, kept once however many cells share
// it.
struct TReadFormula
{
    QString Text;             // without "="; empty when TooLong
    quint32 Row = 0, Col = 0; // the cell that wrote it, 0-based
    bool TooLong = false;     // longer than the format's limit: not kept
};

struct TReadColumns
{
    int Min, Max; // 0-based, inclusive
    double Width; // characters as stored (padding included)
    bool Hidden;
};

struct TReadRowInfo
{
    quint32 Row = 0;    // 0-based
    double Height = -1; // points; negative: the default
    bool Hidden = false;
};

struct TReadMerge
{
    int Row1, Col1, Row2, Col2; // 0-based, inclusive
};

constexpr quint64 CellKey(quint32 row, quint32 col)
{
    return (quint64(row) << 16) | col;
}

// The merges of a sheet, none meeting another, and where a cell finds the
// one that holds it: a tree over the rows whose every node keeps the merges
// that hold its middle row. Those hold one row in common, so no two of them
// share a column: a node answers a column by one binary search.
class TReadMergeIndex
{
public:
    // Keeps the merges that meet none before them, the earlier taken by
    // their first row, then by their order in the file; false when some were
    // left out. candidates: in the file's order.
    bool Build(std::vector<TReadMerge> candidates);
    const std::vector<TReadMerge> &Merges() const { return m_merges; }
    // The merge that holds (row, col), nil when none.
    const TReadMerge *Find(int row, int col) const;

private:
    struct TNode
    {
        int Middle;
        qint32 Before = -1, After = -1; // nodes of the merges wholly before and after the middle row
        quint32 First = 0, Count = 0;  // into m_byColumn
    };
    qint32 BuildNode(std::vector<qint32> &merges);

    std::vector<TReadMerge> m_merges;
    std::vector<TNode> m_nodes;
    std::vector<qint32> m_byColumn; // each node's merges by their first column
    qint32 m_root = -1;
};

struct TReadSheetData
{
    QString Name;
    // By row, then column: one cell for each position (AddCell, then
    // FinishCells).
    std::vector<TReadCell> Cells;
    std::vector<QString> Strings;
    std::vector<TReadFormula> Formulas;
    // Texts (of Strings) and comments (by CellKey) longer than a cell holds,
    // kept up to the format's limit.
    QSet<qint32> CutStrings;
    QSet<quint64> CutComments;
    // Comments (by CellKey) that the damage cut short: not kept.
    QSet<quint64> LostComments;
    std::vector<TReadColumns> Columns;
    // Column widths in pixels for all the format's columns, when the sheet
    // names any (FinishColumns); empty: every column the default.
    std::vector<float> ColumnPixels;
    // By row (FinishRows).
    std::vector<TReadRowInfo> RowInfo;
    double DefaultRowHeight = 15;
    bool RowsHiddenByDefault = false;
    double DefaultColumnPixels = 64;
    TReadMergeIndex Merges;
    // Merges past TReadWorkbook::MaxMerges, in the file's order: not kept,
    // only told.
    std::vector<TReadMerge> MergesLeftOut;
    QHash<quint64, QString> Comments;
    // Top-left anchor cells of the sheet's pictures (0-based).
    std::vector<std::pair<int, int>> Pictures;
    bool Damaged = false;
    // The used range, 0-based inclusive; LastRow -1 when nothing is used.
    int FirstRow = 0, FirstCol = 0, LastRow = -1, LastCol = -1;

    // A cell as it was read; a later one for the same position takes its
    // place. False when the sheet holds as many cells as a sheet may.
    bool AddCell(const TReadCell &cell);
    void FinishCells();
    bool AddRow(const TReadRowInfo &row);
    void FinishRows();
    // Column records to widths, at digitWidth pixels a character.
    void FinishColumns(int digitWidth);

    const TReadCell *Find(int row, int col) const;
    // The same, to change it (after FinishCells).
    TReadCell *FindToChange(int row, int col)
    {
        return const_cast<TReadCell *>(static_cast<const TReadSheetData *>(this)->Find(row, col));
    }
    // The merge that holds (row, col), nil when none.
    const TReadMerge *MergeOf(int row, int col) const { return Merges.Find(row, col); }
    // The used range from the cells, merges and comments read.
    void ComputeUsedRange(const TReadStyles &styles);

private:
    // Cells read since the last sort (their order as read).
    bool m_cellsSorted = true;
};

class TXlsxPackage;

struct TSheetRef
{
    QString Name;
    QString Part; // the sheet's part name; empty for chart sheets and for parts the package lacks
    bool Chart = false; // a chart sheet: no cells, and no part to read
};

struct TReadBookData
{
    std::vector<QString> SharedStrings;
    // Shared strings longer than a cell holds, kept up to the format's limit.
    // A string the damage cut short is not kept, nor any after it.
    QSet<qint32> CutSharedStrings;
    TReadStyles Styles;
    bool Date1904 = false;
    bool Damaged = false;
    // Pixels of a digit of the workbook's standard font (column widths count
    // in it).
    int DigitWidth = 7;
    std::vector<TSheetRef> SheetRefs;
    std::unique_ptr<TXlsxPackage> Package; // nil for ".xls"
    // Sheets of an ".xls" file, read at once.
    std::vector<std::unique_ptr<TReadSheetData>> LegacySheets;

    TReadBookData();
    ~TReadBookData();
};

// The zip package of an ".xlsx" file, its parts read through the XML pull
// reader (libxml2) within one budget of inflated bytes.
class TXlsxPackage
{
public:
    // Throws EReadError when the bytes are no zip archive. budget: the bytes
    // all parts together may inflate to.
    TXlsxPackage(const QByteArray &bytes, qint64 budget);
    ~TXlsxPackage();
    TXlsxPackage(const TXlsxPackage &) = delete;
    TXlsxPackage &operator=(const TXlsxPackage &) = delete;

    bool Has(const QString &part) const;
    // Runs read over the part's XML. False when the part is missing;
    // damaged set when the part could not be read to its end (broken zip
    // data, broken XML, a document type declaration, the budget spent), in
    // which case read saw what came before.
    bool Parse(const QString &part, const std::function<void(TXmlPull &xml)> &read, bool &damaged);

    struct TRelation
    {
        QString Id;
        QString Type;   // the last segment of the relationship type ("worksheet")
        QString Target; // the part name, resolved; empty for external targets
    };
    // The relationships of a part ("" for the package's own).
    std::vector<TRelation> Relations(const QString &part, bool &damaged);

private:
    struct TZip;
    std::unique_ptr<TZip> m_zip;
    qint64 m_budget;
};

// The text of the current element and everything inside it, read to the
// element's end.
QString XmlElementText(TXmlPull &xml);
// Reads to the end of the current element.
void XmlSkipElement(TXmlPull &xml);
// "_xHHHH_" escapes of the format turned into their UTF-16 units; half of
// a surrogate pair comes back as it was written.
QString DecodeEscapes(const QString &text);
// Holds a text to limit units, never cutting a surrogate pair in two; true
// when it was longer.
bool HoldText(QString &text, qsizetype limit);
// The formula of a cell that shares the formula written at another cell,
// its relative references moved by the distance between the two. The
// moving stops once more than stopAfter characters are made.
QString MoveFormula(const QString &formula, int rows, int cols, qsizetype stopAfter);
// Cell reference "AB12" to 0-based row and column; false when malformed or
// outside the format's 1048576 rows and 16384 columns.
bool ParseCellReference(QStringView ref, int &row, int &col);
bool ParseCellReference(std::string_view ref, int &row, int &col);
bool ParseRangeReference(std::string_view ref, int &row1, int &col1, int &row2, int &col2);

// The parts of a package (XlsxParts.cpp).
void ReadXlsxBook(TReadBookData &book);
std::unique_ptr<TReadSheetData> ReadXlsxSheet(TReadBookData &book, const TSheetRef &ref);
// The values of an ".xls" file (XlsLegacy.cpp); throws EReadError.
void ReadXlsBook(const QString &fileName, TReadBookData &book);
