// Reading one worksheet into the sheet, through the workbook reader's
// automation-shaped objects (WorkbookReader.h).

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

#include "model/SheetModel.h"
#include "platform/Dpi.h"
#include "platform/Exception.h"
#include "services/workbook/ExcelConstants.h"
#include "services/workbook/WorkbookExchange.h"
#include "services/workbook/WorkbookExchange_p.h"
#include "services/workbook/WorkbookReader.h"
#include "sheet/VorGrids.h"

namespace {

// Points to screen pixels, rounded with ties to even, and 3 pixels more.
int PixelsOfPoints(double points, int dpi)
{
    return int(std::nearbyint(points / 72.0 * dpi)) + 3;
}

void ImportCellBorder(TCellInfo &cell, const TReadRange &range, int edge, TColor lineColor, bool filled)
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
    if (none && filled) {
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

bool ImportFromExcel(TCustomVorGrid &grid, const QString &fileName, const TWorkbookImportOptions &options,
                     QString *error)
{
    TSheetModel &sheet = grid.Model();
    TReentryGuard::TScope cellLock(sheet.CellGuard());
    bool cleared = false;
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
                throw EReadError(QStringLiteral("The workbook has no worksheet %1").arg(options.SheetIndex + 1));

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
                throw EReadError(
                    QStringLiteral("The worksheet's %1 rows of %2 columns do not fit a sheet").arg(rows).arg(cols));

            progress.SetTotal(qint64(rows) + cols + qint64(rows) * cols);

            sheet.SetColor(clWhite);
            const int dpi = ScreenDpi::X();
            cleared = true;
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

            const TColor lineColor = sheet.GetLineColor();
            const TImportCellEvent &onImportCell = sheet.Events().OnImportCell;
            for (int r = 0; r < grid.GetRows() && r < rows; ++r) {
                for (int c = 0; c < cols; ++c) {
                    TCellInfo *cell = grid.EnsureCell(r, c);
                    if (!cell)
                        continue;
                    const int wsRow = firstRow + r;
                    const int wsCol = firstCol + c;
                    const TReadRange range = ws->Cells(wsRow + 1, wsCol + 1);
                    const TReadInterior interior = range.Interior();
                    if (cell->IsShownCell()) {
                        bool handled = false;
                        QString value;
                        if (onImportCell) {
                            value = range.Formula();
                            onImportCell(sheet.Sender(), wsRow, wsCol, value, handled);
                        }
                        if (!handled) {
                            value = range.HasFormula() ? range.Formula() : range.Text();
                            if (value.isEmpty())
                                value = range.Value();
                        }
                        if (range.HasComment())
                            cell->SetHint(range.CommentText());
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
                        font.Size = int(std::nearbyint(f.Size));
                        font.Color = f.Color;
                        font.Style = (f.Bold ? fsBold : 0) | (f.Italic ? fsItalic : 0) |
                                     (f.Strikethrough ? fsStrikeOut : 0) |
                                     (f.Underline == xl::UnderlineStyleSingle ? fsUnderline : 0);
                        cell->SetFont(font);
                        cell->SetBackColor(interior.Color);
                    }
                    progress.ProcessEvents();
                    const bool filled = interior.ColorIndex != xl::ColorIndexNone;
                    for (int edge : {xl::EdgeLeft, xl::EdgeTop, xl::EdgeRight, xl::EdgeBottom})
                        ImportCellBorder(*cell, range, edge, lineColor, filled);
                    progress.Step();
                }
            }
            finished = true;
        } catch (const std::exception &e) {
            if (error)
                *error = QString::fromUtf8(e.what());
        } catch (...) {
            if (error)
                *error = QStringLiteral("The workbook could not be read");
        }
    }
    if (finished || cleared) {
        grid.Scroller().ResetPositions();
        grid.UpdateLeftTop();
        if (grid.GetShowPagesLine())
            grid.RefreshPageLines();
        grid.InvalidateRowTitleBar();
        grid.InvalidateColumnTitleBar();
        grid.InvalidateGrid();
    }
    return finished;
}
