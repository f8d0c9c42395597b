#pragma once

// What the workbook reader keeps of a workbook and its sheets, and the
// package it reads them from.

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "services/workbook/NumberFormat.h"
#include "services/workbook/WorkbookReader.h"

class QXmlStreamReader;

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
    double Number = 0;   // Number, Bool (0 or 1)
    qint32 Str = -1;     // SharedString: into the shared strings; String, Error: into the sheet's
    qint32 Formula = -1; // into the sheet's formulas
};

struct TReadColumns
{
    int Min, Max; // 0-based, inclusive
    double Width; // characters as stored (padding included)
    bool Hidden;
};

struct TReadRowInfo
{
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

struct TReadSheetData
{
    QString Name;
    std::vector<TReadCell> Cells;
    QHash<quint64, qint32> Index; // CellKey -> Cells
    std::vector<QString> Strings;
    std::vector<QString> Formulas;
    std::vector<TReadColumns> Columns;
    QHash<quint32, TReadRowInfo> RowInfo;
    double DefaultRowHeight = 15;
    bool RowsHiddenByDefault = false;
    double DefaultColumnPixels = 64;
    std::vector<TReadMerge> Merges;
    QHash<quint64, qint32> MergeAt; // top-left CellKey -> Merges
    // Merges by their first row, and the tallest one's height: the merges
    // that can hold a row start at most that many rows above it.
    std::vector<qint32> MergesByRow;
    int TallestMerge = 0;
    QHash<quint64, QString> Comments;
    // Top-left anchor cells of the sheet's pictures (0-based).
    std::vector<std::pair<int, int>> Pictures;
    bool Damaged = false;
    // The used range, 0-based inclusive; LastRow -1 when nothing is used.
    int FirstRow = 0, FirstCol = 0, LastRow = -1, LastCol = -1;

    const TReadCell *Find(int row, int col) const;
    // The merge that holds (row, col), nil when none.
    const TReadMerge *MergeOf(int row, int col) const;
    // The used range from the cells, merges and comments read.
    void ComputeUsedRange(const TReadStyles &styles);
};

class TXlsxPackage;

struct TSheetRef
{
    QString Name;
    QString Part; // the sheet's part name, empty for sheets without cells (charts)
};

struct TReadBookData
{
    std::vector<QString> SharedStrings;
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

// The zip package of an ".xlsx" file, its parts read through
// QXmlStreamReader within one budget of inflated bytes.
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
    bool Parse(const QString &part, const std::function<void(QXmlStreamReader &xml)> &read, bool &damaged);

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

// Reading XML by local names, whatever prefixes the file uses.
bool XmlIs(const QXmlStreamReader &xml, const char16_t *name);
QString XmlAttr(const QXmlStreamReader &xml, const char16_t *name);
// The text of the current element and everything inside it.
QString XmlElementText(QXmlStreamReader &xml);
// "_xHHHH_" escapes of the format turned into their characters.
QString DecodeEscapes(const QString &text);
// Cell reference "AB12" to 0-based row and column; false when malformed or
// outside the format's 1048576 rows and 16384 columns.
bool ParseCellReference(QStringView ref, int &row, int &col);
bool ParseRangeReference(QStringView ref, int &row1, int &col1, int &row2, int &col2);

// The parts of a package (XlsxParts.cpp).
void ReadXlsxBook(TReadBookData &book);
std::unique_ptr<TReadSheetData> ReadXlsxSheet(TReadBookData &book, const TSheetRef &ref);
// The values of an ".xls" file (XlsLegacy.cpp); throws EReadError.
void ReadXlsBook(const QString &fileName, TReadBookData &book);
