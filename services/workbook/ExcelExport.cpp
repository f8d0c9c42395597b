// Writing a sheet into a workbook, through the workbook writer's
// automation-shaped objects (WorkbookWriter.h).

#include <QCoreApplication>
#include <QHash>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>

#include "model/BoundText.h"
#include "model/CellRefs.h"
#include "model/SheetModel.h"
#include "model/VorColumn.h"
#include "platform/canvas/Canvas.h"
#include "platform/Dpi.h"
#include "platform/Exception.h"
#include "platform/text/NumberText.h"
#include "platform/picture/Picture.h"
#include "render/CellPainter.h"
#include "services/common/ListTexts.h"
#include "services/workbook/ExcelConstants.h"
#include "services/workbook/WorkbookExchange.h"
#include "services/workbook/WorkbookExchange_p.h"
#include "services/workbook/WorkbookExport_p.h"
#include "services/workbook/WorkbookWriter.h"
#include "services/workbook/WorkbookWriter_p.h"
#include "sheet/VorGrids.h"

// --- helpers shared with the tests

bool IsNumericExportText(const QString &text)
{
    // A letter past the hexadecimal digits, or any character beyond ASCII,
    // rules a number out without reading one.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // The letters a to f are let through because "$" texts use them and "e" can mark an
        // exponent. Words such as "nan" and "inf" fall here on their "n" and never reach the
        // number readers below.
        if (u > 127 || (u >= u'g' && u <= u'z') || (u >= u'G' && u <= u'Z'))
            return false;
    }
    // Plain decimals, the common case, need no reading either.
    {
        // One leading sign is stepped over, then digits and at most one point may follow. "-12.5",
        // ".5" and "5." all pass, while a second sign, a second point, a blank or a letter ends
        // the shortcut and leaves the text to the readers below.
        qsizetype i = text.startsWith(u'-') || text.startsWith(u'+') ? 1 : 0;
        int digits = 0;
        bool point = false;
        bool plain = true;
        for (; i < text.size() && plain; ++i) {
            const char16_t u = text[i].unicode();
            if (u >= u'0' && u <= u'9')
                ++digits;
            else if (u == u'.' && !point)
                point = true;
            else
                plain = false;
        }
        // At least one digit is required, otherwise an empty text, a lone "-" or a lone "." would
        // count as a number.
        if (plain && digits > 0)
            return true;
    }
    double value = 0;
    if (TryStrToFloat(text, value))
        return true;
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // Unsigned 32-bit numbers, decimal or "$" and hexadecimal digits.
    bool ok = false;
    // "$FF" is read as the hexadecimal digits "FF", giving 255. The 64-bit read lets a value above
    // 0xFFFFFFFF be noticed and turned down here instead of wrapping.
    if (t.startsWith(u'$')) {
        const qulonglong v = t.mid(1).toULongLong(&ok, 16);
        if (ok && v <= 0xFFFFFFFFull && t.size() > 1)
            return true;
    }
    int signedValue = 0;
    return TryStrToInt(t, signedValue);
}

// Tells whether a number is too long for the 15 significant digits a workbook number keeps. It
// counts characters, not digits: a leading sign is allowed for, but a decimal point counts, so
// "-123456789012345" is not long while "1234567890123456" and "0.12345678901234" are.
// ExportWorkbook writes long ones as text so that no digits are lost.
bool IsLongNumericText(const QString &text)
{
    const QString t = text.trimmed();
    const bool sign = t.startsWith(u'-') || t.startsWith(u'+');
    return t.size() > (sign ? 16 : 15);
}

// The button face has to be tested before ColorToRGB, which would otherwise answer with the colour
// of the current screen. The fixed value is 0xC0C0C0, the same in all three channels.
TColor ExportColor(TColor color)
{
    // The button face (silver when exported) and every other system colour
    // as the screen shows it: a workbook holds no system colours.
    if (color == clBtnFace)
        return TColor(12632256);
    return ColorToRGB(color);
}

// Style 0 and any value not listed come out as a continuous line. ExportCellBorder relies on this
// when it passes 0 for a plain grid line.
int ExportLineStyle(int frameStyle)
{
    switch (frameStyle) {
    case 1:
        return xl::Dash;
    case 2:
        return xl::Dot;
    case 3:
        return xl::DashDot;
    case 4:
        return xl::DashDotDot;
    default:
        return xl::Continuous;
    }
}

// Builds the number format code for a value type; an empty result means General. With digits 2 and
// thousands set, vtFloat gives "#,##0.00". A percent shows two decimals fewer than its digits, so
// 4 digits without grouping give "0.00%" and 0 to 2 digits give "0%". Integer types get a code
// only when they are grouped, and their digits are ignored.
QString ValueTypeNumberFormat(TValueType type, int digits, bool thousands, bool trimZero)
{
    // The sheet shows these types as numbers with fixed decimals, grouped
    // or not; a format that trims zeros has no workbook form and stays
    // General.
    digits = std::clamp(digits, 0, 30);
    const QString whole = thousands ? QStringLiteral("#,##0") : QStringLiteral("0");
    auto withDecimals = [&](int count) -> QString { return count > 0 ? whole + u'.' + QString(count, u'0') : whole; };
    switch (type) {
    case vtWord:
    case vtInteger:
    case vtNegInt:
        return thousands ? whole : QString();
    case vtFloat:
    case vtPosFloat:
    case vtNegFloat:
    case vtCurrency:
        return trimZero ? QString() : withDecimals(digits);
    case vtPercent:
        return trimZero ? QString() : withDecimals(std::max(digits - 2, 0)) + u'%';
    default:
        return QString();
    }
}

// Reads back the codes ValueTypeNumberFormat makes: "#,##0.00" gives vtFloat with 2 digits and
// thousands, "0%" gives vtPercent with 2 digits. The way back is not exact for integers: "#,##0"
// written for vtInteger returns as vtFloat with 0 digits. On false, type and digits are untouched,
// but thousands has already been set.
bool ValueTypeOfNumberFormat(const QString &code, TValueType &type, int &digits, bool &thousands)
{
    QStringView rest(code);
    thousands = rest.startsWith(QLatin1String("#,##0"));
    if (thousands)
        rest = rest.mid(5);
    else if (rest.startsWith(u'0'))
        rest = rest.mid(1);
    else
        return false;
    // The percent sign is taken off before the decimals are counted, so that "0.00%" leaves just
    // ".00" for the loop.
    const bool percent = rest.endsWith(u'%');
    if (percent)
        rest.chop(1);
    int decimals = 0;
    if (rest.startsWith(u'.')) {
        rest = rest.mid(1);
        while (rest.startsWith(u'0')) {
            rest = rest.mid(1);
            ++decimals;
        }
        // A point with no zeros after it, as in "0.", is not a code of this form.
        if (decimals == 0)
            return false;
    }
    // Whatever is left over, such as the "#" of "0.0#" or a second section after ";", means a
    // richer format than the sheet's types can hold. The limit of 30 is the one
    // ValueTypeNumberFormat clamps to.
    if (!rest.isEmpty() || decimals > 30)
        return false;
    type = percent ? vtPercent : vtFloat;
    // The sheet's percent shows two decimals fewer than its digits.
    digits = percent ? decimals + 2 : decimals;
    return true;
}

// A target of -1 marks a line as left out, so a line counts as dropped until Keep names it.
// m_keptBefore has one entry more than there are lines, to hold the total after the last one. A
// negative count makes an empty map.
TLineMap::TLineMap(int count)
    : m_target(size_t(std::max(count, 0)), -1), m_keptBefore(size_t(std::max(count, 0)) + 1, 0)
{
}

// The line must lie within the count given to the constructor. The searches below take targets to
// rise with the lines, which ExportWorkbook ensures by handing them out from a running counter.
void TLineMap::Keep(int line, int target)
{
    m_target[size_t(line)] = target;
}

// Has to run after the last Keep and before lines past the sheet are looked up, since Target uses
// m_kept for those. With targets 0, -1, 1 the running counts become 0, 0, 1, 2 and m_kept is 2.
void TLineMap::Finish()
{
    int kept = 0;
    for (size_t i = 0; i < m_target.size(); ++i) {
        m_keptBefore[i] = kept;
        if (m_target[i] >= 0)
            ++kept;
    }
    m_keptBefore[m_target.size()] = kept;
    m_kept = kept;
}

int TLineMap::Target(int line) const
{
    if (line < 0)
        return -1;
    if (size_t(line) < m_target.size())
        return m_target[size_t(line)];
    // Lines past the sheet keep their distance from its end.
    return m_kept + (line - int(m_target.size()));
}

int TLineMap::TargetAtOrAfter(int line) const
{
    for (int i = std::max(line, 0); size_t(i) < m_target.size(); ++i)
        if (m_target[size_t(i)] >= 0)
            return m_target[size_t(i)];
    return line >= int(m_target.size()) ? Target(line) : -1;
}

int TLineMap::TargetAtOrBefore(int line) const
{
    if (size_t(std::max(line, 0)) >= m_target.size())
        return Target(line);
    for (int i = line; i >= 0; --i)
        if (m_target[size_t(i)] >= 0)
            return m_target[size_t(i)];
    return -1;
}

// Rewrites the cell references of a formula for the lines that were written and copies all other
// pieces unchanged. Parsed rows count from 1 and are lowered by 1 for the map, while columns are
// used as they come. Say the second of three rows is left out and rowOffset is 1: a reference to
// row 3 has target 1, then 2 with the offset, which is workbook row 3 counted from 1. A reference
// to row 2 becomes #REF!.
QString RemapFormula(const QString &formula, const TLineMap &rows, const TLineMap &cols, int rowOffset)
{
    if (!StartsAsFormula(formula))
        return formula;
    const QList<TFormulaPiece> pieces = SplitFormulaPieces(formula.mid(1));
    // Also answers false for an index past the end, so callers may look ahead. A piece that fails
    // to convert is treated as no cell and is copied as it stands, and row 0 is refused because
    // the map lookups subtract 1.
    auto cellAt = [&](qsizetype i, int &row, int &col) {
        if (i < 0 || i >= pieces.size())
            return false;
        try {
            return FormulaPieceCell(pieces, i, row, col) && row >= 1;
        } catch (const EConvertError &) {
            return false;
        }
    };
    auto write = [&](const QString &text, int row, int col) -> QString {
        // The blanks around a reference stay where they were.
        const QStringView core = TrimBlanks(text);
        // This works because core is a view into text itself: for " A1 " the pointers differ by 1,
        // so one blank is kept before the new name and one after it.
        const qsizetype lead = core.data() - text.constData();
        return text.left(lead) + CellName(row, col) + text.mid(lead + core.size());
    };
    const QString broken = QStringLiteral("#REF!");
    QString result = QStringLiteral("=");
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        int row1 = 0, col1 = 0;
        if (!cellAt(i, row1, col1)) {
            result += pieces[i].Text;
            continue;
        }
        int row2 = 0, col2 = 0;
        // A range takes three pieces in a row: cell, ":" and cell. The size test must come first,
        // as it guards the access to the next piece.
        const bool range = i + 2 < pieces.size() && pieces[i + 1].Kind == TFormulaPiece::Separator &&
                           pieces[i + 1].Text == QLatin1String(":") && cellAt(i + 2, row2, col2);
        if (range) {
            // A range keeps the lines of it that were written.
            const int top = rows.TargetAtOrAfter(std::min(row1, row2) - 1);
            // The corners are ordered with min and max first, so a range written from its lower
            // right to its upper left is remapped too and comes out top left first.
            const int bottom = rows.TargetAtOrBefore(std::max(row1, row2) - 1);
            const int left = cols.TargetAtOrAfter(std::min(col1, col2));
            const int right = cols.TargetAtOrBefore(std::max(col1, col2));
            if (top < 0 || bottom < top || left < 0 || right < left || qint64(bottom) + rowOffset >= INT_MAX) {
                result += broken;
            } else {
                result += write(pieces[i].Text, top + rowOffset, left) + u':' +
                          write(pieces[i + 2].Text, bottom + rowOffset, right);
            }
            // Skips the ":" and the second corner, which are already dealt with; the loop's own
            // step moves past the first corner.
            i += 2;
            continue;
        }
        // A single cell that was left out has no place in the workbook.
        const int row = rows.Target(row1 - 1);
        const int col = cols.Target(col1);
        // The sum is made in 64 bits because a reference far past the sheet's end, mapped by
        // distance, could overflow an int once the header rows are added.
        if (row < 0 || col < 0 || qint64(row) + rowOffset >= INT_MAX)
            result += broken;
        else
            result += write(pieces[i].Text, row + rowOffset, col);
    }
    return result;
}

// --- the export

namespace {

// Widths and heights to the workbook's units, within what it takes.
double ColumnCharacters(int pixels, double base, double perCharacter)
{
    if (pixels <= 0 || perCharacter <= 0)
        return 0;
    // With a base of 5 pixels and 7 per character, 75 pixels give 10 characters. A 6 pixel column
    // would give 1/7 here, so the formula below makes it 6/12 = 0.5 instead. Both formulas give
    // exactly 1 at 12 pixels, so there is no jump between them.
    double characters = (pixels - base) / perCharacter;
    // Below one character the padding shrinks with the column: a narrow
    // column keeps its pixels instead of coming out negative.
    if (characters < 1)
        characters = pixels / (base + perCharacter);
    return std::clamp(characters, 0.0, 255.0);
}

// There are 72 points to an inch, so 20 pixels at 96 dpi make 15 points. A height above 409
// points, the most a workbook row takes, is cut to that.
double RowPoints(int pixels, int dpi)
{
    return std::clamp(pixels * 72.0 / dpi, 0.0, 409.0);
}

int HorizontalOf(TAlignment alignment)
{
    switch (alignment) {
    case taRightJustify:
        return xl::Right;
    case taCenter:
        return xl::Center;
    default:
        return xl::Left;
    }
}

// Anything but top and bottom is centred, whereas HorizontalOf falls back to the left.
int VerticalOf(TVerAlignment alignment)
{
    switch (alignment) {
    case vtaTop:
        return xl::Top;
    case vtaBottom:
        return xl::Bottom;
    default:
        return xl::Center;
    }
}

void ApplyFont(const TXlsxRange &range, const FontData &font)
{
    TXlsxFont f = range.Font();
    f.SetName(font.Name);
    f.SetSize(font.Size);
    f.SetColor(ExportColor(font.Color));
    f.SetBold(font.IsBold());
    f.SetItalic(font.IsItalic());
    f.SetStrikethrough(font.IsStrikeOut());
    f.SetUnderline(font.IsUnderline() ? xl::UnderlineStyleSingle : 1);
}

// One side of a cell as ExportCellBorder needs it. The frame's colour, width and style count only
// while both Line and Frame are set.
struct TEdge
{
    int Index; // xl::Edge*
    bool Line;
    bool Frame;
    TColor FrameColor;
    int FrameWidth;
    int FrameStyle;
};

// Picks the border of one side. A framed line uses the frame's colour, width and style. Any other
// side gets a thin continuous line if grid lines are exported, even when the cell itself has no
// line there, and the style "none" if they are not.
void ExportCellBorder(const TXlsxRange &range, const TEdge &edge, bool gridLines, TColor lineColor)
{
    TXlsxBorder border = range.Borders(edge.Index);
    int width = 1;
    bool hasFrame = false;
    if (edge.Line && edge.Frame) {
        border.SetColor(ExportColor(edge.FrameColor));
        width = edge.FrameWidth;
        hasFrame = true;
    } else if (edge.Line) {
        border.SetColor(gridLines ? clBlack : ExportColor(lineColor));
    } else if (!gridLines) {
        border.SetLineStyle(xl::LineStyleNone);
        return;
    }
    if (hasFrame || gridLines)
        border.SetLineStyle(ExportLineStyle(hasFrame ? edge.FrameStyle : 0));
    else
        border.SetLineStyle(xl::LineStyleNone);
    // A frame width other than 1 to 3 leaves the weight as the border already has it.
    switch (width) {
    case 1:
        border.SetWeight(xl::Thin);
        break;
    case 2:
        border.SetWeight(xl::Medium);
        break;
    case 3:
        border.SetWeight(xl::Thick);
        break;
    default:
        break;
    }
}

// The text the export writes for a position: its cell object's text as it
// shows (a bound master field's display text, a rich text's with its items'
// labels), else the display text of a detail record's field shown there.
QString CellSourceText(TSheetModel &sheet, int row, int col)
{
    if (TCellInfo *cell = sheet.GetCell(row, col))
        return ShownCellText(*cell, cell->GetText());
    return BoundPositionText(sheet.DataBinding(), row, col);
}

// Whether drawing the position's graphic can show anything: painting every
// cell into a bitmap only to find it empty would cost more than the export.
bool MayShowGraphic(const TSheetModel &sheet, const TCellInfo &cell)
{
    // The tests err towards true: a check box or radio button always draws something, and with
    // blob fields shown automatically any cell might hold a picture. A wrong true costs one
    // needless bitmap, while a wrong false would lose a picture.
    const TCellType type = cell.GetCellType();
    if (type == ctCheckBox || type == ctRadioButton)
        return true;
    if (sheet.GetAutoShowBlobField())
        return true;
    if (sheet.GetImages() && cell.GetImageIndex() >= 0)
        return true;
    // The column's picture is looked at only when the cell has none of its own. An own picture of
    // empty size therefore hides the column's and gives false.
    const Picture *picture = cell.OwnGraphic();
    if (!picture) {
        const TVorColumn *column = sheet.GetColumn(cell.GetCol());
        picture = column ? &column->GetPicture() : nullptr;
    }
    return picture && !picture->Size().isEmpty();
}

} // namespace

// Runs in passes: measure a character, map the columns, map the rows, write the headings, then
// write the cells. Both maps must be finished before the first cell, because a formula may refer
// to any later row or column. Exceptions thrown inside the try block do not reach the caller: they
// end up in Error, with Saved left unset and the list of cuts emptied.
TWorkbookExportResult ExportWorkbook(TCustomVorGrid &grid, const QString &fileName,
                                     const TWorkbookExportOptions &options)
{
    TWorkbookExportResult result;
    TSheetModel &sheet = grid.Model();
    QCoreApplication::processEvents();
    TXlsxApplication application;
    // Stays null until AddWorkbook has succeeded, which is how the clean-up at the end knows
    // whether there is a workbook to close. Both objects are declared outside the try block so
    // that the clean-up can reach them.
    TXlsxWorkbook *workbook = nullptr;
    try {
        workbook = &application.AddWorkbook();
        TXlsxWorksheet &ws = workbook->ActiveSheet();
        application.StandardFont();
        application.StandardFontSize();

        TBusyCursor cursor;
        const int rowCount = sheet.GetRows();
        const int colCount = sheet.GetCols();
        TExchangeProgress progress(grid, options.ProgressBar);
        // One step per column, one per row and one per position: 3 columns and 10 rows give 3 + 10
        // * 4 = 43. Lines and cells that are left out step as well, or the bar would stop short of
        // its end.
        progress.SetTotal(qint64(colCount) + qint64(rowCount) * (colCount + 1));

        // How wide a character of the standard font is, in screen pixels.
        const int dpi = ScreenDpi::X();
        // Column 1 serves as a ruler, set to one character and then to two. The difference is the
        // width of a character and the rest is padding: 9 and 14.25 points at 96 dpi are 12 and 19
        // pixels, so perCharacter is 7 and base is 5. The loop below then sets the column's real
        // width.
        ws.SetColumnWidth(1, 1);
        const double first = ws.ColumnWidthPoints(1) / 72.0 * dpi;
        ws.SetColumnWidth(1, 2);
        const double second = ws.ColumnWidthPoints(1) / 72.0 * dpi;
        const double perCharacter = second - first;
        const double base = first - perCharacter;

        // Which workbook column and row each sheet column and row goes to.
        TLineMap colMap(colCount);
        int exportedCols = 0;
        for (int c = 0; c < colCount; ++c) {
            const bool visible = sheet.IsColVisible(c);
            if (visible || sheet.GetExportHiddenCol()) {
                // The map gets the zero-based target; after the increment exportedCols is the same
                // column counted from 1, as the writer wants it. A hidden column that is exported
                // keeps its place with width 0.
                colMap.Keep(c, exportedCols++);
                ws.SetColumnWidth(exportedCols, visible ? ColumnCharacters(sheet.ColWidth(c), base, perCharacter) : 0);
            }
            progress.ProcessEvents();
            progress.Step();
        }
        colMap.Finish();

        const bool gridType = sheet.GetGridType() == gtGrid;
        // The number of workbook rows above the data, at most one for the title and one for the
        // column captions. Row heights, cell positions and remapped formulas all add it, so with
        // both present the first written sheet row is workbook row 3.
        const int headerRows = (options.Title.isEmpty() ? 0 : 1) + (gridType ? 1 : 0);
        if (gridType && sheet.GetTitleHeight() > 0)
            ws.SetRowHeight(options.Title.isEmpty() ? 1 : 2, RowPoints(sheet.GetTitleHeight(), dpi));

        TLineMap rowMap(rowCount);
        int exportedRows = 0;
        for (int r = 0; r < rowCount; ++r) {
            const bool visible = sheet.IsRowVisible(r);
            if (visible || sheet.GetExportHiddenRow()) {
                rowMap.Keep(r, exportedRows++);
                ws.SetRowHeight(exportedRows + headerRows, visible ? RowPoints(sheet.RowHeight(r), dpi) : 0);
            }
            progress.ProcessEvents();
            progress.Step();
        }
        rowMap.Finish();
        // Keeps the title's range valid when no column is exported.
        const int lastCol = std::max(exportedCols, 1);
        ws.ReserveCells(exportedRows + headerRows, exportedCols);

        if (!options.Title.isEmpty()) {
            const TXlsxRange a1 = ws.Cells(1, 1);
            a1.SetNumberFormatLocal(QStringLiteral("@"));
            a1.SetValue(options.Title);
            if (options.TitleFont)
                ApplyFont(a1, *options.TitleFont);
            // The merge spans just the columns that were written, and the title sits in its first
            // cell.
            const TXlsxRange titleRange = ws.Range(1, 1, 1, lastCol);
            titleRange.SetHorizontalAlignment(xl::Center);
            titleRange.SetVerticalAlignment(xl::Center);
            titleRange.Merge();
        }

        if (gridType) {
            const int titleRow = options.Title.isEmpty() ? 1 : 2;
            for (int c = 0; c < colCount; ++c) {
                const int target = colMap.Target(c);
                const TVorColumn *column = sheet.GetColumn(c);
                if (target < 0 || !column)
                    continue;
                const TVorColumnTitle &title = *column->GetTitle();
                const TXlsxRange range = ws.Cells(titleRow, target + 1);
                range.SetNumberFormatLocal(QStringLiteral("@"));
                range.SetValue(title.GetCaption());
                ApplyFont(range, title.GetFont());
                range.SetHorizontalAlignment(HorizontalOf(title.GetAlignment()));
                range.SetVerticalAlignment(xl::Center);
                // White counts as no fill, so the workbook's own gridlines stay visible behind the
                // caption. Cell backgrounds below follow the same rule.
                if (title.GetColor() != clWhite) {
                    range.Interior().SetColor(ExportColor(title.GetColor()));
                    range.Interior().SetPattern(xl::Solid);
                }
            }
        }

        // Positions without a cell object read their column's defaults
        // through one scratch cell.
        TCellInfo scratch(&sheet, 0, 0);
        TCellPainter painter(sheet);
        const bool gridLines = options.ExportGridLines;
        const TColor lineColor = sheet.GetLineColor();
        const QString textFormat = QStringLiteral("@");
        // Number formats by value type, digits and flags, made once each.
        QHash<int, QString> valueFormats;

        for (int r = 0; r < rowCount; ++r) {
            const int targetRow = rowMap.Target(r);
            for (int c = 0; c < colCount; ++c) {
                const int targetCol = colMap.Target(c);
                if (targetRow < 0 || targetCol < 0) {
                    progress.Step();
                    continue;
                }
                TCellInfo *own = sheet.GetCell(r, c);
                // From here on cell is never null, while own stays null for a position without a
                // cell object. Code that must tell the two apart tests own.
                TCellInfo *cell = own;
                if (!cell) {
                    scratch.SetRow(r);
                    scratch.SetCol(c);
                    cell = &scratch;
                }
                const int excelRow = targetRow + headerRows + 1;
                const int excelCol = targetCol + 1;

                // Content, format and picture are written for shown cells only. The others, such
                // as those covered by a merge, go straight on to their borders.
                if (cell->IsShownCell()) {
                    // The picture the cell shows, drawn into a bitmap of its
                    // merged rectangle.
                    QRect pictureRect;
                    QImage bitmap;
                    if (MayShowGraphic(sheet, *cell)) {
                        const QRect span = sheet.CellSpanBounds(r, c);
                        // Spans above 67,108,864 pixels, 256 MB at 4 bytes each, are exported
                        // without their picture. The product is made in 64 bits so that a huge
                        // merge cannot overflow the test.
                        if (!span.isEmpty() && qint64(span.width()) * span.height() <= 64ll << 20) {
                            bitmap = QImage(span.size(), QImage::Format_RGB32);
                            bitmap.fill(Qt::white);
                            // The painter ends with this block, so the drawing is complete before
                            // the bitmap is copied from further down.
                            QPainter qp(&bitmap);
                            QPainterCanvas canvas(qp);
                            // This record is shared by the whole sheet, so it is cleared before
                            // the handler fills it; otherwise data from an earlier cell could show
                            // up in this one.
                            TCellData &data = sheet.GetPaintCellData();
                            data.Clear();
                            if (sheet.Events().OnGetCellData)
                                sheet.Events().OnGetCellData(sheet.Sender(), r, c, data);
                            const QRect rect(QPoint(0, 0), span.size());
                            if (own) {
                                painter.DrawCellGraphic(canvas, own, rect, pictureRect);
                            } else {
                                bool blobShown = false;
                                painter.DrawListCellContent(canvas, r, c, rect, pictureRect, blobShown);
                            }
                        }
                    }

                    // The cell's range over its merged span, as far as its
                    // lines were written.
                    const int lastRow = rowMap.TargetAtOrBefore(r + cell->GetRows() - 1);
                    const int lastColumn = colMap.TargetAtOrBefore(c + cell->GetCols() - 1);
                    // For a cell spanning three rows whose last is left out, the range ends at the
                    // second. Taking the larger value keeps the range at one cell or more even if
                    // a span count is below 1.
                    const TXlsxRange range = ws.Range(excelRow, excelCol, std::max(lastRow, targetRow) + headerRows + 1,
                                                      std::max(lastColumn, targetCol) + 1);
                    range.Merge();
                    range.SetHorizontalAlignment(
                        HorizontalOf(own ? own->GetHorAlignment() : sheet.DefaultHorAlignment(r, c)));
                    range.SetVerticalAlignment(VerticalOf(cell->GetVerAlignment()));
                    ApplyFont(range, cell->HasFont() ? *cell->OwnFont() : sheet.GetFont());
                    range.SetWrapText(cell->GetWordWrap() || cell->GetAutoHeight());
                    range.SetShrinkToFit(cell->GetShrinkToFit());
                    const TColor back = cell->GetBackColor();
                    if (back != clWhite) {
                        range.Interior().SetColor(ExportColor(back));
                        range.Interior().SetPattern(xl::Solid);
                    }
                    const QString hint = cell->GetHint();
                    if (!hint.isEmpty()) {
                        TXlsxComment comment = range.AddComment();
                        comment.SetVisible(false);
                        const TXlsxWritten written = comment.SetText(hint);
                        if (written.TextCut)
                            result.Cut.Add(r, c, TCutPart::Comment, XlsxMaxTextLength, written.TextKept);
                    }

                    QString text = CellSourceText(sheet, r, c);
                    if (sheet.Events().OnGetText)
                        sheet.Events().OnGetText(sheet.Sender(), r, c, text);
                    // Masking comes after OnGetText so that a text supplied by the handler is
                    // masked too. The formula and number tests below then see the masked text, as
                    // does the value that is written.
                    if (cell->GetPasswordChar() != 0)
                        TSheetModel::MaskText(cell->GetPasswordChar(), text);

                    const bool formula = StartsAsFormula(text);
                    const bool numeric = IsNumericExportText(text);
                    // Plain text and numbers too long to keep their digits get the text format.
                    // OnExportCell is asked only about the rest, that is formulas and shorter
                    // numbers, and can still turn those into text.
                    if ((!formula && !numeric) || (numeric && IsLongNumericText(text))) {
                        range.SetNumberFormatLocal(textFormat);
                    } else {
                        bool isString = false;
                        if (sheet.Events().OnExportCell)
                            sheet.Events().OnExportCell(sheet.Sender(), r, c, isString);
                        if (isString) {
                            range.SetNumberFormatLocal(textFormat);
                        } else {
                            const TValueType type = cell->GetValueType();
                            const int digits = std::clamp(cell->GetDigits(), 0, 255);
                            const bool thousands = cell->GetThousandSept();
                            const bool trimZero = cell->GetTrimZero();
                            // Packs the four inputs of the format into one int: the type in the
                            // low 8 bits, the digits in the next 8, then one bit for each flag.
                            // Clamping the digits to 255 keeps them from running into the flags.
                            const int key = type | digits << 8 | int(thousands) << 16 | int(trimZero) << 17;
                            auto format = valueFormats.constFind(key);
                            if (format == valueFormats.constEnd())
                                format =
                                    valueFormats.insert(key, ValueTypeNumberFormat(type, digits, thousands, trimZero));
                            range.SetNumberFormatLocal(*format);
                        }
                    }
                    // The value goes into the merge's first cell alone: the
                    // cells it covers hold nothing of their own (a value set
                    // on the whole range would repeat in each of them).
                    const TXlsxRange first = ws.Cells(excelRow, excelCol);
                    TXlsxWritten written;
                    // The formula may come from the handler or from bound data, so there may be no
                    // cell object to take a value from; an empty Variant is passed then.
                    if (formula)
                        written = first.SetFormula(RemapFormula(text, rowMap, colMap, headerRows),
                                                   own ? own->GetCellValue() : Variant());
                    else
                        // The text the sheet shows: a "'" that keeps a
                        // text such as "'=A1*2" from being a formula is the
                        // sheet's own mark, not part of the text.
                        written = first.SetValue(StripLiteralQuote(text));
                    // Cuts are recorded by the sheet's own row and column, not the workbook's, so
                    // they can be traced back to the source cell even when lines were left out.
                    if (written.Formula == TXlsxWritten::FormulaTooLong)
                        result.Cut.Add(r, c, TCutPart::Formula, XlsxMaxFormulaLength);
                    else if (written.Formula == TXlsxWritten::FormulaCharacters)
                        result.Cut.Add(r, c, TCutPart::FormulaCharacters, XlsxMaxFormulaLength);
                    if (written.TextCut)
                        result.Cut.Add(r, c, TCutPart::Text, XlsxMaxTextLength, written.TextKept);

                    if (!pictureRect.isEmpty()) {
                        // The selection must come first: the inserted picture is placed at the
                        // selected range, and the two shifts below then move it to its spot inside
                        // the cell. An offset of 8 pixels at 96 dpi is 6 points.
                        range.Select();
                        const QImage cut = bitmap.copy(pictureRect);
                        TXlsxPicture picture = ws.InsertPicture(cut);
                        picture.IncrementTop(pictureRect.top() * 72.0 / dpi);
                        picture.IncrementLeft(pictureRect.left() * 72.0 / dpi);
                    }
                }

                // Edges of the single workbook cell, covered cells too.
                const TXlsxRange single = ws.Cells(excelRow, excelCol);
                const TEdge edges[4] = {
                    {xl::EdgeLeft, cell->GetLeftLine(), cell->GetLeftFrame(), cell->GetLeftFrameColor(),
                     cell->GetLeftFrameWidth(), int(cell->GetLeftFrameStyle())},
                    {xl::EdgeTop, cell->GetTopLine(), cell->GetTopFrame(), cell->GetTopFrameColor(),
                     cell->GetTopFrameWidth(), int(cell->GetTopFrameStyle())},
                    {xl::EdgeRight, cell->GetRightLine(), cell->GetRightFrame(), cell->GetRightFrameColor(),
                     cell->GetRightFrameWidth(), int(cell->GetRightFrameStyle())},
                    {xl::EdgeBottom, cell->GetBottomLine(), cell->GetBottomFrame(), cell->GetBottomFrameColor(),
                     cell->GetBottomFrameWidth(), int(cell->GetBottomFrameStyle())},
                };
                for (const TEdge &edge : edges)
                    ExportCellBorder(single, edge, gridLines, lineColor);
                progress.ProcessEvents();
                progress.Step();
            }
        }

        // Saved is set only after the file is written and everything is closed, so an exception in
        // any of these steps is reported as a failure.
        workbook->SaveAs(fileName);
        workbook->SetSaved(true);
        workbook->Close();
        application.CloseWorkbooks();
        application.Quit();
        result.Saved = true;
        return result;
    } catch (const std::exception &e) {
        result.Error = QString::fromUtf8(e.what());
    } catch (...) {
        result.Error = QStringLiteral("无法写出工作簿");
    }
    // Reached only after an exception. The workbook is marked as saved before it is closed, so the
    // half-made content is dropped.
    if (workbook) {
        workbook->SetSaved(true);
        workbook->Close();
    }
    application.CloseWorkbooks();
    application.Quit();
    // Nothing was written: nothing was cut.
    result.Cut = TCutCells();
    return result;
}

// A shorter form of ExportWorkbook for callers that need only success and a message. The error
// pointer may be null; on success it receives an empty text, which clears an older message. The
// list of cut texts is not passed on, so a caller that must report cuts has to use ExportWorkbook.
bool ExportToExcel(TCustomVorGrid &grid, const QString &fileName, const TWorkbookExportOptions &options, QString *error)
{
    const TWorkbookExportResult result = ExportWorkbook(grid, fileName, options);
    if (error)
        *error = result.Error;
    return result.Saved;
}
