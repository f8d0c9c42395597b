// Reading one worksheet into the sheet, through the workbook reader's
// automation-shaped objects (WorkbookReader.h).

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <optional>

#include "model/CellRefs.h"
#include "model/SheetModel.h"
#include "platform/Dpi.h"
#include "platform/Exception.h"
#include "services/workbook/ExcelConstants.h"
#include "services/workbook/WorkbookExport_p.h"
#include "services/workbook/WorkbookExchange.h"
#include "services/workbook/WorkbookExchange_p.h"
#include "services/workbook/WorkbookReader.h"
#include "sheet/VorGrids.h"

namespace {

// Points to screen pixels, rounded with ties to even, and 3 pixels more.
// The reader keeps sizes within the format's; the bound here keeps any
// other reader's out of the integer's reach.
int PixelsOfPoints(double points, int dpi)
{
    const double pixels = std::clamp(points, 0.0, 1e6) / 72.0 * dpi;
    return int(std::nearbyint(pixels)) + 3;
}

// The grid line on the edge is off in the cell and in the cell across it
// (or the edge is the sheet's own), for a cell that spans no other.
bool LineOffOnBothSides(const TSheetModel &sheet, const TCellInfo &cell, int edge)
{
    if (cell.GetRows() != 1 || cell.GetCols() != 1)
        return false;
    const int row = cell.GetRow(), col = cell.GetCol();
    switch (edge) {
    case xl::EdgeLeft: {
        const TCellInfo *across = col > 0 ? sheet.GetCell(row, col - 1) : nullptr;
        return !cell.GetLeftLine() && (col == 0 || (across && !across->GetRightLine()));
    }
    case xl::EdgeTop: {
        const TCellInfo *across = row > 0 ? sheet.GetCell(row - 1, col) : nullptr;
        return !cell.GetTopLineRaw() && (row == 0 || (across && !across->GetBottomLineRaw()));
    }
    case xl::EdgeRight: {
        const TCellInfo *across = col + 1 < sheet.GetCols() ? sheet.GetCell(row, col + 1) : nullptr;
        return !cell.GetRightLine() && (col + 1 >= sheet.GetCols() || (across && !across->GetLeftLine()));
    }
    case xl::EdgeBottom: {
        const TCellInfo *across = row + 1 < sheet.GetRows() ? sheet.GetCell(row + 1, col) : nullptr;
        return !cell.GetBottomLineRaw() && (row + 1 >= sheet.GetRows() || (across && !across->GetTopLineRaw()));
    }
    default:
        return false;
    }
}

void ImportCellBorder(const TSheetModel &sheet, TCellInfo &cell, const TReadRange &range, int edge, TColor lineColor,
                      bool filled)
{
    const TReadBorder border = range.Borders(edge);
    const int width = border.Weight == xl::Medium ? 2 : border.Weight == xl::Thick ? 3 : 1;
    bool none = false;
    TPenStyle style = psSolid;
    switch (border.LineStyle) {
    case xl::Dash:
        style = psDash;
        break;
    case xl::Dot:
        style = psDot;
        break;
    case xl::DashDot:
        style = psDashDot;
        break;
    case xl::DashDotDot:
        style = psDashDotDot;
        break;
    case xl::LineStyleNone:
        none = true;
        break;
    default:
        break;
    }
    // The sheet's line colour as the screen shows it: a thin black border
    // on a sheet whose lines are black is no frame.
    if (!none && border.Color != ColorToRGB(lineColor)) {
        switch (edge) {
        case xl::EdgeLeft:
            cell.SetLeftFrame(true);
            cell.SetLeftFrameColor(border.Color);
            cell.SetLeftFrameWidth(width);
            cell.SetLeftFrameStyle(style);
            break;
        case xl::EdgeTop:
            cell.SetTopFrame(true);
            cell.SetTopFrameColor(border.Color);
            cell.SetTopFrameWidth(width);
            cell.SetTopFrameStyle(style);
            break;
        case xl::EdgeRight:
            cell.SetRightFrame(true);
            cell.SetRightFrameColor(border.Color);
            cell.SetRightFrameWidth(width);
            cell.SetRightFrameStyle(style);
            break;
        case xl::EdgeBottom:
            cell.SetBottomFrame(true);
            cell.SetBottomFrameColor(border.Color);
            cell.SetBottomFrameWidth(width);
            cell.SetBottomFrameStyle(style);
            break;
        default:
            break;
        }
    }
    // A filled cell without a border on the edge shows no grid line there.
    // The line is shared with the cell across the edge: when both already
    // leave it out (the neighbour read before this cell switched it off
    // for both), there is nothing to change.
    if (none && filled && !LineOffOnBothSides(sheet, cell, edge)) {
        switch (edge) {
        case xl::EdgeLeft:
            cell.SetLeftLine(false);
            break;
        case xl::EdgeTop:
            cell.SetTopLine(false);
            break;
        case xl::EdgeRight:
            cell.SetRightLine(false);
            break;
        case xl::EdgeBottom:
            cell.SetBottomLine(false);
            break;
        default:
            break;
        }
    }
}

// Takes one worksheet position into the sheet: its value, comment, merge,
// look and borders. Positions without a cell object get one only when they
// have something to take.
class TCellImporter
{
public:
    TCellImporter(TCustomVorGrid &grid, const TReadWorksheet &ws, qint64 formulaBudget, TWorkbookImportResult &result)
        : m_grid(grid), m_sheet(grid.Model()), m_ws(ws), m_formulasLeft(std::max<qint64>(formulaBudget, 0)),
          m_budget(formulaBudget), m_result(result), m_cut(result.Cut)
    {
        m_lineColor = m_sheet.GetLineColor();
    }

    // r, c: the sheet's; wsRow, wsCol: the worksheet's (0-based). held:
    // the worksheet has something there (a cell, a comment, a merge).
    void Import(int r, int c, int wsRow, int wsCol, bool held)
    {
        const TImportCellEvent &onImportCell = m_sheet.Events().OnImportCell;
        const TReadRange range = m_ws.Cells(wsRow + 1, wsCol + 1);
        TCellInfo *cell = m_grid.GetCell(r, c);
        // Merges give every position they cover a cell object: a position
        // without one lies under none.
        const bool shown = !cell || cell->IsShownCell();
        bool handled = false;
        QString value;
        // The formula, once, when the cell takes it.
        std::optional<QString> formula;
        const auto takeFormula = [&]() -> const QString & {
            if (!formula)
                formula = TakeFormula(range, r, c);
            return *formula;
        };
        if (shown && onImportCell) {
            value = range.HasFormula() && !takeFormula().isEmpty() ? *formula : range.Value();
            onImportCell(m_sheet.Sender(), wsRow, wsCol, value, handled);
        }
        // A position with nothing of its own keeps no cell object, unless
        // the handler gave it a value.
        if (!held && (!handled || value.isEmpty()))
            return;
        // A number under a format the sheet can show as a value type takes
        // that type and keeps its value; any other shows as the workbook
        // shows it.
        TValueType type = vtString;
        int digits = 0;
        bool thousands = false;
        const bool typed = shown && !handled &&
                           (range.ValueIsNumber() || (range.HasFormula() && range.Value().isEmpty())) &&
                           ValueTypeOfNumberFormat(range.NumberFormat(), type, digits, thousands);
        if (shown && !handled) {
            const bool byFormula = range.HasFormula() && !takeFormula().isEmpty();
            value = byFormula ? *formula : typed ? range.Value() : range.Text();
            if (value.isEmpty())
                value = range.Value();
            // A cell holds no more than the format's own limit (a number
            // format may show more than the value has).
            constexpr qsizetype limit = TReadWorkbook::MaxCellChars;
            bool cut = !byFormula && range.TextCut();
            if (value.size() > limit) {
                value.truncate(value[limit - 1].isHighSurrogate() ? limit - 1 : limit);
                cut = true;
            }
            if (cut)
                m_cut.Add(r, c, TCutPart::Text, limit, CharacterCount(value));
            // A value is the workbook's text, whatever it looks like: one
            // that stands in a formula's place ("=A1*2" computed) or a
            // string cell's "=A1*2" shows as it is and computes nothing.
            if (!byFormula)
                value = LiteralText(value);
        }
        if (shown && range.FormulaLost())
            NoteLostFormula(r, c);
        // A value the damage cut short matters where the cell takes no
        // formula to compute it again.
        if (shown && range.ValueLost() && !(range.HasFormula() && !takeFormula().isEmpty()))
            m_result.LostValues.Add(r, c);
        if (shown && range.CommentLost())
            m_result.LostComments.Add(r, c);
        // A cell that ends up with nothing (a formula it did not take, no
        // value, no comment, merge or look of its own) gets no cell object:
        // a sheet part may name millions of such cells in a few bytes.
        if (!cell && !handled && value.isEmpty() && !range.HasComment() && !range.HasOwnLook() &&
            range.MergeAreaRows() == 1 && range.MergeAreaColumns() == 1)
            return;
        if (!cell)
            cell = m_grid.EnsureCell(r, c);
        if (!cell)
            return;
        const TReadInterior interior = range.Interior();
        if (shown) {
            if (range.HasComment()) {
                const QString comment = range.CommentText();
                cell->SetHint(comment);
                if (range.CommentCut())
                    m_cut.Add(r, c, TCutPart::Comment, TReadWorkbook::MaxCellChars, CharacterCount(comment));
            }
            if (typed) {
                // Before the text: the type's own setters would round it.
                cell->SetValueType(type);
                cell->SetDigits(digits);
                cell->SetThousandSept(thousands);
            }
            cell->SetText(value);
            cell->SetCellType(ctEdit);
            cell->SetCols(range.MergeAreaColumns());
            cell->SetRows(range.MergeAreaRows());
            switch (range.HorizontalAlignment()) {
            case xl::Left:
                cell->SetHorAlignment(taLeftJustify);
                break;
            case xl::Right:
                cell->SetHorAlignment(taRightJustify);
                break;
            case xl::Center:
                cell->SetHorAlignment(taCenter);
                break;
            default:
                break;
            }
            switch (range.VerticalAlignment()) {
            case xl::Top:
                cell->SetVerAlignment(vtaTop);
                break;
            case xl::Bottom:
                cell->SetVerAlignment(vtaBottom);
                break;
            case xl::Center:
                cell->SetVerAlignment(vtaCenter);
                break;
            default:
                break;
            }
            cell->SetWordWrap(range.WrapText());
            cell->SetShrinkToFit(range.ShrinkToFit());
            const TReadFont f = range.Font();
            FontData font = cell->GetFont();
            if (!f.Name.isEmpty())
                font.Name = f.Name;
            font.Size = int(std::nearbyint(std::clamp(f.Size, 0.0, 4096.0)));
            font.Color = f.Color;
            font.Style = (f.Bold ? fsBold : 0) | (f.Italic ? fsItalic : 0) | (f.Strikethrough ? fsStrikeOut : 0) |
                         (f.Underline == xl::UnderlineStyleSingle ? fsUnderline : 0);
            cell->SetFont(font);
            cell->SetBackColor(interior.Color);
        }
        const bool filled = interior.ColorIndex != xl::ColorIndexNone;
        for (int edge : {xl::EdgeLeft, xl::EdgeTop, xl::EdgeRight, xl::EdgeBottom})
            ImportCellBorder(m_sheet, *cell, range, edge, m_lineColor, filled);
    }

    // The merges the reader left out, each told at its first position in
    // the range (0-based worksheet rows and columns from firstRow, firstCol).
    void ReportMergesLeftOut(int firstRow, int firstCol, int lastRow, int lastCol)
    {
        for (const TReadWorksheet::TPosition &p :
             m_ws.MergesLeftOutIn(firstRow + 1, firstCol + 1, lastRow + 1, lastCol + 1))
            m_cut.Add(p.Row - 1 - firstRow, p.Col - 1 - firstCol, TCutPart::Merge, TReadWorkbook::MaxMerges);
    }

private:
    void NoteLostFormula(int r, int c)
    {
        if (m_result.LostFormulas.size() < TCutCells::MaxListed)
            m_result.LostFormulas.push_back(TWorkbookImportResult::TPlace{r, c});
        ++m_result.LostFormulaCount;
    }

    // The formula the cell at (r, c) takes; empty when it takes its value
    // instead, which is reported. A formula the file writes out is always
    // taken when the format holds it; the budget is charged only with what
    // sharing adds (the formulas moved to the cells that share them, kept
    // or not), so that a few bytes naming one long formula from millions of
    // cells cost no more than the budget.
    QString TakeFormula(const TReadRange &range, int r, int c)
    {
        constexpr qsizetype limit = TReadWorkbook::MaxFormulaChars;
        // Computed as an ordinary formula, an array formula gives another
        // value ("=A1:A3*2" shows 0): the cell keeps the workbook's.
        if (range.HasArray()) {
            m_cut.Add(r, c, TCutPart::ArrayFormula, 0);
            return QString();
        }
        const bool shares = range.SharesFormula();
        if (shares && m_formulasLeft <= 0) {
            m_cut.Add(r, c, TCutPart::SheetFormulas, m_budget);
            return QString();
        }
        bool tooLong = false;
        QString formula = range.Formula(&tooLong);
        if (shares)
            m_formulasLeft -= tooLong ? limit + 1 : formula.size();
        if (tooLong) {
            m_cut.Add(r, c, TCutPart::Formula, limit);
            return QString();
        }
        if (shares && m_formulasLeft < 0) {
            // Spent: no cell after this one takes a shared formula either,
            // so that no formula is moved for nothing.
            m_formulasLeft = 0;
            m_cut.Add(r, c, TCutPart::SheetFormulas, m_budget);
            return QString();
        }
        return formula;
    }

    TCustomVorGrid &m_grid;
    TSheetModel &m_sheet;
    const TReadWorksheet &m_ws;
    TColor m_lineColor = clBlack;
    qint64 m_formulasLeft; // characters that sharing may still add
    qint64 m_budget;
    TWorkbookImportResult &m_result;
    TCutCells &m_cut;
};

// The update bracket of the import, closed on every way out.
class TUpdateBracket
{
public:
    explicit TUpdateBracket(TCustomVorGrid &grid) : m_grid(grid) { m_grid.BeginUpdate(); }
    ~TUpdateBracket()
    {
        try {
            m_grid.EndUpdate();
        } catch (...) {
            // A formula that fails while the sheet recalculates after the
            // import leaves its cell as the formula pass left it.
        }
    }

private:
    TCustomVorGrid &m_grid;
};

} // namespace

TWorkbookImportResult ImportWorkbook(TCustomVorGrid &grid, const QString &fileName,
                                     const TWorkbookImportOptions &options)
{
    TSheetModel &sheet = grid.Model();
    TReentryGuard::TScope cellLock(sheet.CellGuard());
    TWorkbookImportResult result;
    bool finished = false;
    {
        grid.HideEditor();
        TUpdateBracket bracket(grid);
        QCoreApplication::processEvents();
        // Reports the end on every way out.
        TExchangeProgress progress(grid, options.ProgressBar);
        try {
            std::unique_ptr<TReadWorkbook> workbook = TReadWorkbook::Open(fileName);
            TReadWorksheet *ws = workbook->Sheets(std::max(options.SheetIndex, 0) + 1);
            if (!ws)
                throw EReadError(QStringLiteral("工作簿没有第 %1 个工作表").arg(options.SheetIndex + 1));

            TBusyCursor cursor;
            // The last used row and column, 0-based like the range asked for.
            const int lastUsedRow = ws->UsedRangeRows() + ws->UsedRangeRow() - 2;
            const int lastUsedCol = ws->UsedRangeColumns() + ws->UsedRangeColumn() - 2;
            const int firstRow = std::clamp(options.FirstRow, 0, lastUsedRow);
            const int firstCol = std::clamp(options.FirstCol, 0, lastUsedCol);
            int lastRow = options.LastRow < 0 || options.LastRow > lastUsedRow ? lastUsedRow : options.LastRow;
            int lastCol = options.LastCol < 0 || options.LastCol > lastUsedCol ? lastUsedCol : options.LastCol;
            lastRow = std::max(lastRow, firstRow);
            lastCol = std::max(lastCol, firstCol);
            const int rows = lastRow - firstRow + 1;
            const int cols = lastCol - firstCol + 1;
            if (!TSheetModel::CountsFit(rows, cols))
                throw EReadError(QStringLiteral("工作表的 %1 行 %2 列超出了表格的容量").arg(rows).arg(cols));

            progress.SetTotal(qint64(rows) + cols + qint64(rows) * cols);

            result.SheetChanged = true;
            if (options.PrepareSheet)
                options.PrepareSheet();
            sheet.SetColor(clWhite);
            const int dpi = ScreenDpi::X();
            grid.ClearGrid();
            grid.SetRows(rows);
            grid.SetCols(cols);

            for (int c = 0; c < cols; ++c) {
                grid.SetColWidth(c, PixelsOfPoints(ws->ColumnWidth(firstCol + c + 1), dpi));
                progress.ProcessEvents();
                progress.Step();
            }
            for (int r = 0; r < rows; ++r) {
                grid.SetRowHeight(r, PixelsOfPoints(ws->RowHeight(firstRow + r + 1), dpi));
                progress.ProcessEvents();
                progress.Step();
            }

            // The positions that hold something, row by row; the others
            // stay without a cell object (their steps are passed over).
            const std::vector<TReadWorksheet::TPosition> held =
                ws->PositionsIn(firstRow + 1, firstCol + 1, lastRow + 1, lastCol + 1);
            TCellImporter importer(grid, *ws, options.FormulaBudget, result);
            const qint64 cellsFrom = qint64(rows) + cols;
            const auto importAt = [&](int r, int c, bool isHeld) {
                progress.SetPosition(cellsFrom + qint64(r) * cols + c);
                importer.Import(r, c, firstRow + r, firstCol + c, isHeld);
                progress.ProcessEvents();
                progress.Step();
            };
            if (sheet.Events().OnImportCell) {
                // The handler answers for every position, held or not.
                size_t next = 0;
                for (int r = 0; r < grid.GetRows() && r < rows; ++r) {
                    for (int c = 0; c < cols; ++c) {
                        const bool isHeld = next < held.size() && held[next].Row == firstRow + r + 1 &&
                                            held[next].Col == firstCol + c + 1;
                        if (isHeld)
                            ++next;
                        importAt(r, c, isHeld);
                    }
                }
            } else {
                for (const TReadWorksheet::TPosition &p : held)
                    importAt(p.Row - 1 - firstRow, p.Col - 1 - firstCol, true);
            }
            importer.ReportMergesLeftOut(firstRow, firstCol, lastRow, lastCol);
            // What a damaged part held up to the damage is in the sheet;
            // the rest of it is not.
            if (workbook->Damaged()) {
                result.Damaged = true;
                result.Error = QStringLiteral("工作簿已损坏，损坏的部分没有读入");
            }
            finished = true;
        } catch (const std::exception &e) {
            result.Error = QString::fromUtf8(e.what());
        } catch (...) {
            result.Error = QStringLiteral("无法读入工作簿");
        }
    }
    result.Whole = finished && !result.Damaged;
    if (finished || result.SheetChanged) {
        grid.Scroller().ResetPositions();
        grid.UpdateLeftTop();
        if (grid.GetShowPagesLine())
            grid.RefreshPageLines();
        grid.InvalidateRowTitleBar();
        grid.InvalidateColumnTitleBar();
        grid.InvalidateGrid();
    }
    return result;
}

bool ImportFromExcel(TCustomVorGrid &grid, const QString &fileName, const TWorkbookImportOptions &options,
                     QString *error)
{
    const TWorkbookImportResult result = ImportWorkbook(grid, fileName, options);
    if (error)
        *error = result.Error;
    return result.Whole;
}
