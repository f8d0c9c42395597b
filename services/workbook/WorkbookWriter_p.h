#pragma once

// What the workbook writer keeps of a sheet until SaveAs writes it.

#include <QByteArray>
#include <QHash>
#include <QString>

#include <type_traits>
#include <vector>

#include "services/workbook/WorkbookWriter.h"

// Codes of the writer's own, small enough for one byte each.
enum class TXlsxHAlign : qint8 { General, Left, Center, Right, Fill, Justify, CenterAcross, Distributed };
enum class TXlsxVAlign : qint8 { Default, Top, Center, Bottom, Justify, Distributed };
enum class TXlsxLine : quint8 { None, Continuous, Dash, Dot, DashDot, DashDotDot, SlantDashDot, Double };
enum class TXlsxWeight : quint8 { Hairline, Thin, Medium, Thick };
enum class TXlsxUnderline : quint8 { None, Single, Double, SingleAccounting, DoubleAccounting };

// Sides of a cell in the writer's arrays.
enum TXlsxSide { xsLeft, xsTop, xsRight, xsBottom };

// The look of one cell. Compared and hashed byte for byte: every byte is a
// field (no padding), so two equal looks share one format in the file.
struct TXlsxStyle
{
    static constexpr quint32 AutoColor = 0xFF000000u;

    quint32 FontColor = AutoColor; // 0x00BBGGRR, or automatic
    quint32 FillColor = 0xFFFFFF;
    quint32 BorderColor[4] = {0, 0, 0, 0};
    quint16 FontName = 0;    // index into the sheet's font names; 0 the standard font
    quint16 NumFormat = 0;   // index into the sheet's number formats; 0 General
    quint16 FontSize = 1100; // hundredths of a point
    TXlsxHAlign HAlign = TXlsxHAlign::General;
    TXlsxVAlign VAlign = TXlsxVAlign::Default;
    quint8 FontFlags = 0; // FontBold | FontItalic | FontStrike, underline above
    quint8 Flags = 0;     // Wrap | Shrink
    quint8 Solid = 0;     // 1: filled with FillColor
    TXlsxLine Line[4] = {TXlsxLine::None, TXlsxLine::None, TXlsxLine::None, TXlsxLine::None};
    TXlsxWeight Weight[4] = {TXlsxWeight::Thin, TXlsxWeight::Thin, TXlsxWeight::Thin, TXlsxWeight::Thin};
    quint8 Spare = 0;

    static constexpr quint8 FontBold = 1, FontItalic = 2, FontStrike = 4, UnderlineShift = 3;
    static constexpr quint8 Wrap = 1, Shrink = 2;

    TXlsxUnderline Underline() const { return TXlsxUnderline(FontFlags >> UnderlineShift); }
    void SetUnderline(TXlsxUnderline u) { FontFlags = quint8((FontFlags & 7) | (quint8(u) << UnderlineShift)); }
    bool operator==(const TXlsxStyle &other) const;
};
static_assert(std::has_unique_object_representations_v<TXlsxStyle>, "TXlsxStyle is compared byte for byte");
size_t qHash(const TXlsxStyle &style, size_t seed = 0);

enum class TXlsxKind : quint8 { Blank, Number, Text, Formula };

struct TXlsxCell
{
    TXlsxStyle Style;
    TXlsxKind Kind = TXlsxKind::Blank;
    bool Used = false;          // written, at least as a formatted blank
    bool NumericResult = false; // a formula's result is Number, else Result
    quint8 Spare = 0;
    qint32 Text = -1;   // into the sheet's texts: the text, or the formula without "="
    qint32 Result = -1; // into the sheet's texts: a formula's text result
    double Number = 0;
};

struct TXlsxMerge
{
    int Row1, Col1, Row2, Col2; // 0-based, inclusive
};

struct TXlsxCommentData
{
    int Row, Col; // 0-based
    QString Text; // as the cell's texts are kept (TXlsxSheetData::Texts)
    bool Visible = false;
};

struct TXlsxPictureData
{
    int Row, Col; // 0-based anchor cell
    QByteArray Png;
    double LeftPoints = 0; // offset from the anchor's top-left corner
    double TopPoints = 0;
};

struct TXlsxSheetData
{
    // The cells of rows 0 .. Height - 1 and columns 0 .. Width - 1, row
    // after row; touching a cell past them lengthens or widens the table.
    std::vector<TXlsxCell> Cells;
    int Width = 0;
    int Height = 0;
    std::vector<double> ColumnWidths; // characters; negative: default
    std::vector<double> RowHeights;   // points; negative: default
    std::vector<TXlsxMerge> Merges;
    std::vector<TXlsxCommentData> Comments;
    QHash<quint64, int> CommentAt; // (row << 16 | col) -> Comments
    std::vector<TXlsxPictureData> Pictures;
    int SelectedRow = 0;
    int SelectedCol = 0;
    // The texts of cells as the sheet gave them, each no longer than a cell
    // holds (XlsxKeptText); cells point into it. They are escaped only as
    // SaveAs hands them to the library, so that their escaped form, up to
    // seven times as long, is held once (by the library) and the sheet's
    // own texts are shared rather than copied.
    std::vector<QString> Texts;

    // Interned texts of the styles: index 0 is the standard font and
    // General.
    std::vector<QString> FontNames;
    QHash<QString, quint16> FontNameIndex;
    std::vector<QString> NumFormats;
    QHash<QString, quint16> NumFormatIndex;

    TXlsxSheetData();
    // Room for rows x cols cells, made at once.
    void Reserve(int rows, int cols);
    // The cell at (row, col), 0-based; nil past the table.
    const TXlsxCell *Find(int row, int col) const
    {
        return row < Height && col < Width ? &Cells[size_t(row) * size_t(Width) + size_t(col)] : nullptr;
    }
    // The cell at (row, col), 0-based, marked used.
    TXlsxCell &Touch(int row, int col)
    {
        // An export sets one cell's properties one after the other.
        if (row == m_lastRow && col == m_lastCol)
            return *m_lastCell;
        return TouchNew(row, col);
    }
    qint32 AddText(QString text)
    {
        Texts.push_back(std::move(text));
        return qint32(Texts.size() - 1);
    }
    quint16 InternFontName(const QString &name);
    quint16 InternNumFormat(const QString &format);
    // The index of the text format "@".
    quint16 TextFormat() const { return m_textFormat; }

private:
    TXlsxCell &TouchNew(int row, int col);
    void Widen(int width);

    int m_lastRow = -1;
    int m_lastCol = -1;
    TXlsxCell *m_lastCell = nullptr;
    // The last texts interned, asked for again for most cells.
    QString m_lastFontName;
    quint16 m_lastFontIndex = 0;
    QString m_lastNumFormat;
    quint16 m_lastNumFormatIndex = 0;
    quint16 m_textFormat = 0;
};

// The standard font of new workbooks and the width of its digits, which
// column widths in characters count in (pixels at 96 dots per inch).
constexpr const char *XlsxStandardFont = "Calibri";
constexpr double XlsxStandardFontSize = 11;
constexpr int XlsxDigitWidth = 7;
constexpr int XlsxColumnPadding = 5;
constexpr double XlsxMaxColumnWidth = 255;
constexpr double XlsxMaxRowHeight = 409;
constexpr int XlsxMaxRows = 1048576;
constexpr int XlsxMaxCols = 16384;
// Of a cell's text or comment, and of a formula, in UTF-16 units as the
// workbook's readers count them (a formula without its "=").
constexpr int XlsxMaxTextLength = 32767;
constexpr int XlsxMaxFormulaLength = 8192;

// The part of a text that a cell keeps: its first XlsxMaxTextLength units,
// never half of a pair (the text itself, shared, when it is not longer).
QString XlsxKeptText(const QString &text);
// A kept text as the workbook's XML takes it, UTF-8: what XML cannot hold
// (control characters other than tab and line feed, NUL among them, U+FFFE,
// U+FFFF, half of a surrogate pair) in the format's escape "_xHHHH_", and
// the "_" of an escape's form in the text itself as "_x005F_", so that
// readers give back every unit. XlsxTextSize tells its UTF-8 bytes and the
// characters they hold (as the library counts them) without making it;
// XlsxTextInto writes it into out, which has room for its bytes.
struct TXlsxTextSize
{
    qsizetype Bytes = 0;
    qsizetype Characters = 0;
};
TXlsxTextSize XlsxTextSize(QStringView kept);
void XlsxTextInto(QStringView kept, char *out);
// Why a formula (without its "=") cannot go into a workbook as it is.
TXlsxWritten::TFormula XlsxFormulaFit(QStringView formula);

// Pixels (96 per inch) of a column width in characters, as spreadsheet
// programs lay columns out: below one character the padding shrinks with it.
int XlsxColumnPixels(double characters);
