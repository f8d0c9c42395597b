// The print renderer's cell loop and its two cell painters: a cell object
// over its merged span, a position without a cell object from its column.

#include "print/PrintRenderer_p.h"

#include <QPainter>

#include "model/SheetModel.h"
#include "model/TextHelpers.h"
#include "model/VorColumn.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/CanvasTypes.h"
#include "platform/canvas/PageRecord.h"
#include "platform/picture/Picture.h"
#include "platform/canvas/RecordingCanvas.h"
#include "platform/print/UnitConversions.h"
#include "print/VorPrint.h"
#include "render/TextOutput.h"

namespace {
// Rounds to the nearest device pixel; 33 at scale 6.25 is 206.25 and gives 206.
int Scaled(int value, double scale)
{
    return int(RoundHalfAway(static_cast<long double>(value) * scale));
}

} // namespace

// Maps the edges rather than the position and size, so that neighbouring cells share an edge after
// rounding. At scale 6.3, cells 0-11 and 11-22 become 69 and 70 pixels wide and meet at 69;
// scaling the width 11 on its own would give 69 twice and leave a gap of one pixel before the next
// cell.
QRect TPrintRenderContext::ToDevice(const QRect &sheetRect) const
{
    return MakeRect(DstX + Scaled(sheetRect.left() - SrcX, ScaleX), DstY + Scaled(sheetRect.top() - SrcY, ScaleY),
                    DstX + Scaled(RightEdge(sheetRect) - SrcX, ScaleX),
                    DstY + Scaled(sheetRect.top() + sheetRect.height() - SrcY, ScaleY));
}

TPrintRenderer::TPrintRenderer(const TVorPrint &print, TSheetModel &sheet, const TPrintRenderContext &context,
                               bool printerCanvas)
    : m_print(print), m_sheet(sheet), m_context(context), m_map(context.Map()), m_printerCanvas(printerCanvas),
      m_record1(std::make_unique<TCellData>()), m_record2(std::make_unique<TCellData>()),
      m_record3(std::make_unique<TCellData>()), m_joins(std::make_unique<TCornerJoins>(sheet))
{
    // The flag is copied once, at construction, so a renderer for paper has to be built while
    // PrintPages has m_forPrinter set. m_joins receives the address of the rules, not a value made
    // for the call.
    m_joinRules.ForPrinter = print.m_forPrinter;
    m_joins->SetPrintRules(&m_joinRules);
}

// Defaulted here, where the types held by the unique_ptr members are complete and can be deleted.
TPrintRenderer::~TPrintRenderer() = default;

int TPrintRenderer::Z(int value) const
{
    return m_print.ZoomValue(value);
}

// Finds the cells touched by a region of this width and height whose origin is SrcX, SrcY. The
// first row and column come from a binary search, the last ones from a walk onwards; if no line
// reaches the far edge, the sheet's last one stays. An axis without lines returns -1 as its last
// index.
TPrintCellRange TPrintRenderer::CellRange(int width, int height) const
{
    TPrintCellRange range;
    const int rows = m_sheet.GetRows();
    const int cols = m_sheet.GetCols();
    range.LastRow = rows - 1;
    range.LastCol = cols - 1;
    if (rows < 1 || cols < 1)
        return range;
    // The first line whose extent holds the region's origin edge; a region
    // starting on a line's far edge begins with the next line.
    const auto firstLine = [](int count, const auto &extent) {
        // Extents are relative to the region's origin, so the wanted line has start <= 0 < end.
        // With rows 20 high and SrcY 40 they are -40..-20, -20..0 and 0..20: the middle row ends
        // exactly at 0, so row 2 is returned. The search relies on lines following one another in
        // order, and gives 0 if none holds the origin.
        int lo = 0, hi = count - 1;
        while (lo <= hi) {
            const int m = (lo + hi) / 2;
            const auto [start, end] = extent(m);
            if (start <= 0) {
                if (end > 0)
                    return m;
                if (end == 0)
                    return qMin(m + 1, count - 1);
            }
            if (end < 0)
                lo = m + 1;
            else if (start > 0)
                hi = m - 1;
        }
        return 0;
    };
    // Row extents are read from column 0 and column extents from row 0.
    const auto rowExtent = [&](int m) {
        const QRect r = m_sheet.CellRectForPrint(m, 0);
        return std::pair<int, int>(r.top() - m_context.SrcY, r.top() + r.height() - m_context.SrcY);
    };
    const auto colExtent = [&](int m) {
        const QRect r = m_sheet.CellRectForPrint(0, m);
        return std::pair<int, int>(r.left() - m_context.SrcX, RightEdge(r) - m_context.SrcX);
    };
    range.FirstRow = qMin(firstLine(rows, rowExtent), rows - 1);
    range.FirstCol = qMin(firstLine(cols, colExtent), cols - 1);
    for (int r = range.FirstRow; r < rows; ++r) {
        const auto [start, end] = rowExtent(r);
        // A row ending exactly on the region's edge is the last one: with height 60, the row
        // 40..60 closes the range and 60..80 stays out.
        if (start < height && end >= height) {
            range.LastRow = r;
            break;
        }
    }
    for (int c = range.FirstCol; c < cols; ++c) {
        const auto [start, end] = colExtent(c);
        if (start < width && end >= width) {
            range.LastCol = c;
            break;
        }
    }
    return range;
}

void TPrintRenderer::RenderCells(Canvas &canvas, const TPrintCellRange &range)
{
    canvas.SetPenMode(pmCopy);
    // Grid lines grow with the printer's resolution, 6 pixels at scale 6.25; the qMax below keeps
    // them at least one pixel wide when the scale rounds to 0.
    const int penWidth = int(RoundHalfAway(static_cast<long double>(m_context.ScaleX)));
    for (int row = range.FirstRow; row <= range.LastRow; ++row) {
        for (int col = range.FirstCol; col <= range.LastCol; ++col) {
            const TCellInfo *cell = m_sheet.GetCell(row, col);
            if (cell && !cell->IsShownCell()) {
                // A span is painted once, by its top-left-most cell inside
                // the range, even when its master lies outside.
                const int masterRow = cell->GetMergeMasterRow();
                // A cell is skipped when its left or upper neighbour in the span is also in the
                // range. For a span of rows 8-12 and columns 2-3 in a range starting at row 10,
                // column 0, cell (10, 2) paints; (10, 3) and (11, 2) do not. DrawCell then goes to
                // the master for the content and the full span.
                const int masterCol = cell->GetMergeMasterCol();
                if (col > masterCol && col - 1 >= range.FirstCol)
                    continue;
                if (row > masterRow && row - 1 >= range.FirstRow)
                    continue;
            }
            canvas.SetBrushStyle(bsSolid);
            // Set anew for each cell, because the painters below change pen and brush.
            canvas.SetPen({m_sheet.GetLineColor(), qMax(1, penWidth), psSolid, pmCopy});
            if (cell)
                DrawCell(canvas, cell);
            else
                DrawListCell(canvas, row, col);
        }
    }
}

void TPrintRenderer::SelectFont(Canvas &canvas, const FontData &font, const TCellData *record)
{
    SelectFont(canvas, font, record, m_context.ScaleY);
}

// Works on a copy, so overrides from the record never reach the cell's or the sheet's font. They
// count only while an OnGetCellData handler is set, since it is the one that fills the record.
// DrawOnDrawCell uses this for its recording as well as the page text.
void TPrintRenderer::SelectFont(Canvas &canvas, const FontData &font, const TCellData *record, double scaleY)
{
    FontData f = font;
    if (record && m_sheet.Events().OnGetCellData)
        ApplyFontOverrides(*record, f);
    m_print.SelectPrintFont(canvas, f, scaleY);
}

const QImage &TPrintRenderer::TileBitmap()
{
    if (!m_tileReady) {
        // Set before the picture is looked at, so that an empty one is not tried again for each
        // cell; the bitmap then stays null.
        m_tileReady = true;
        const Picture &picture = m_sheet.GetBackGround();
        const QSize size(Z(picture.Width()), Z(picture.Height()));
        if (!picture.IsEmpty() && size.width() > 0 && size.height() > 0) {
            m_tileBitmap = QImage(size, QImage::Format_RGB32);
            // The format has no alpha channel, so transparent parts of the picture come out white.
            m_tileBitmap.fill(Qt::white);
            QPainter painter(&m_tileBitmap);
            picture.Draw(painter, QRectF(QPointF(0, 0), QSizeF(size)));
        }
    }
    return m_tileBitmap;
}

void TPrintRenderer::DrawBackgroundPiece(Canvas &canvas, const QRect &src, const QRect &dest)
{
    const QImage &bitmap = TileBitmap();
    const int w = bitmap.width();
    const int h = bitmap.height();
    // Without a usable bitmap the cell gets the plain brush colour that the caller has set.
    if (w <= 0 || h <= 0) {
        canvas.FillRect(dest);
        return;
    }
    const bool tile = m_sheet.GetTileBackGround();
    // src and the bitmap share the sheet's plane: the picture's origin is the
    // top-left of cell (0, 0).
    QRect p = src;
    // Untiled, the picture lies once at the sheet's origin; a cell wholly outside it gets the
    // plain fill.
    if (!tile) {
        p = src & QRect(0, 0, w, h);
        if (p.isEmpty()) {
            canvas.FillRect(dest);
            return;
        }
    }
    // Rounds down for negative values too, where C++ division would round towards zero: -1 over 30
    // gives tile -1, not 0, and the remainder is 29.
    const auto floorDiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    const auto floorMod = [&](int a, int b) { return a - floorDiv(a, b) * b; };
    // Tile numbers of the first and last column needed: a piece from 25 to 65 with tiles 30 wide
    // takes tiles 0 to 2. The last pixel is 64, hence the -1; a piece ending at 60 would stop at
    // tile 1. x0 below becomes -25, so the first tile starts left of the cell.
    const int c0 = floorDiv(p.left(), w);
    const int c1 = floorDiv(RightEdge(p) - 1, w);
    const int r0 = floorDiv(p.top(), h);
    const int r1 = floorDiv(BottomEdge(p) - 1, h);
    // Tiles are drawn whole and may reach beyond the cell; the clip cuts them at its edges.
    const Canvas::ClipState clip = canvas.SaveClip();
    canvas.IntersectClipRect(dest);
    // Where a single picture covers the cell in part, the rest gets the brush colour first.
    if (!tile && (src.left() < 0 || RightEdge(src) > w || src.top() < 0 || BottomEdge(src) > h))
        canvas.FillRect(dest);
    // Tiles at their sheet size (the print zoom's) taken to the canvas: one
    // for one in the preview, stretched by the printer's scale on paper.
    const int x0 = (p.left() - src.left()) - floorMod(p.left(), w);
    const int y0 = (p.top() - src.top()) - floorMod(p.top(), h);
    const bool unscaled = m_context.ScaleX == 1.0 && m_context.ScaleY == 1.0;
    const QPoint origin = Region(src).topLeft();
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            const int x = x0 + (c - c0) * w;
            const int y = y0 + (r - r0) * h;
            if (unscaled)
                canvas.Draw(dest.left() + x, dest.top() + y, bitmap);
            else // edges mapped from the region, so that neighbouring cells' tiles meet
                canvas.StretchDraw(MakeRect(m_map.X(origin.x() + x), m_map.Y(origin.y() + y),
                                            m_map.X(origin.x() + x + w), m_map.Y(origin.y() + y + h)),
                                   bitmap);
        }
    }
    canvas.RestoreClip(clip);
}

void TPrintRenderer::Fill(Canvas &canvas, int row, int col, const QRect &sheetRect, QRect dest, TColor fill,
                          TColor hatchColor)
{
    // A clear style is treated as solid, so the cell's colour is still filled in.
    TBrushStyle style = EffectiveBrushStyle(row, col, m_record1.get());
    if (style == bsClear)
        style = bsSolid;
    // A background picture takes the place of colour and hatching alike, so the cell's own fill is
    // not painted then. The white test after it reads the canvas brush, which means that the
    // caller has to set the brush to the fill colour before calling.
    const Picture &background = m_sheet.GetBackGround();
    if (!background.IsEmpty() && background.Width() > 0 && background.Height() > 0) {
        if (m_sheet.GetGridType() == gtInvoice || !m_sheet.GetLockBackGround()) {
            DrawBackgroundPiece(canvas, sheetRect, dest);
        } else {
            const QImage &bitmap = TileBitmap();
            if (!bitmap.isNull())
                canvas.CopyRect(dest, bitmap, sheetRect);
        }
        return;
    }
    // White paper needs no white fill.
    if (canvas.GetBrush().Color == clWhite && style == bsSolid)
        return;
    // The fill of a 3D cell starts one sheet pixel further in, at the top and left.
    if (EffectiveCtl3D(row, col, m_record1.get()))
        dest.setTopLeft(dest.topLeft() + QPoint(m_map.W(1), m_map.H(1)));
    // A hatch brush paints only its lines, so the solid colour goes down first. The pen is cleared
    // meanwhile because Rectangle would otherwise outline the cell; solid pen and brush are put
    // back for the painters that follow.
    if (style != bsSolid) {
        canvas.SetBrush({fill, bsSolid});
        canvas.FillRect(dest);
        canvas.SetBrush({hatchColor, style});
        canvas.SetPenStyle(psClear);
        canvas.Rectangle(dest);
        canvas.SetPenStyle(psSolid);
        canvas.SetBrush({fill, bsSolid});
    } else {
        canvas.FillRect(dest);
    }
}

// Lets the application's OnDrawCell handler paint the cell and reports in handled whether it
// replaces the default drawing. If it does not, the caller carries on and paints over what the
// handler drew.
void TPrintRenderer::DrawOnDrawCell(Canvas &canvas, int row, int col, const QRect &sheetRect, const QRect &dest,
                                    const FontData &font, bool viaBitmap, bool &handled)
{
    handled = false;
    // The handler draws on a recorded page of the cell's size in sheet
    // pixels, which is then stretched over the cell on the page.
    PageRecord record(sheetRect.size());
    {
        PageRecordCanvas recording(record);
        SelectFont(recording, font, m_record1.get());
        m_sheet.Events().OnDrawCell(m_sheet.Sender(), row, col, recording,
                                    QRect(0, 0, sheetRect.width(), sheetRect.height()), handled);
    }
    // Tested after the event, so the handler is called and handled is set even for a cell without
    // area on the page; the divisions below need the sizes above zero.
    if (dest.width() <= 0 || dest.height() <= 0 || sheetRect.width() <= 0 || sheetRect.height() <= 0)
        return;
    const Canvas::ClipState clip = canvas.SaveClip();
    canvas.IntersectClipRect(dest);
    QImage image(dest.size(), QImage::Format_ARGB32_Premultiplied);
    // With viaBitmap the image is opaque white and covers the fill painted before it; otherwise
    // the fill shows through wherever the handler drew nothing.
    image.fill(viaBitmap ? Qt::white : Qt::transparent);
    {
        QPainter painter(&image);
        // A cell of 80 x 20 sheet pixels shown at 500 x 125 is replayed at 6.25 in both
        // directions, so text and lines are scaled as drawing commands, not as pixels.
        painter.scale(double(dest.width()) / sheetRect.width(), double(dest.height()) / sheetRect.height());
        QPainterCanvas target(painter);
        record.Play(target);
    }
    canvas.Draw(dest.left(), dest.top(), image);
    canvas.RestoreClip(clip);
}

// Paints in layers: fill, application drawing, content, borders, text. The order matters, as each
// layer covers the ones before it.
void TPrintRenderer::DrawCell(Canvas &canvas, const TCellInfo *cell)
{
    if (!cell)
        return;
    if (!cell->IsShownCell()) {
        // A covered cell of a span stands for its master, which holds the data; row and column
        // below are the master's, also for the events.
        cell = m_sheet.GetCell(cell->GetMergeMasterRow(), cell->GetMergeMasterCol());
        if (!cell)
            return;
    }
    const int row = cell->GetRow();
    const int col = cell->GetCol();
    TCellData &rec1 = *m_record1;
    // The record is shared by all cells, so values left from the previous one have to go before
    // the handler fills it.
    rec1.Clear();
    if (m_sheet.Events().OnGetCellData)
        m_sheet.Events().OnGetCellData(m_sheet.Sender(), row, col, rec1);

    canvas.SetBrushStyle(bsSolid);
    canvas.SetPenStyle(psSolid);
    canvas.SetPenMode(pmCopy);
    // Later sources win: the cell's own colour, then OnDrawCellColor, then a BackColor assigned by
    // OnGetCellData. DrawListCell has the last two the other way round.
    TColor fill = cell->GetBackColor();
    if (m_sheet.Events().OnDrawCellColor)
        m_sheet.Events().OnDrawCellColor(m_sheet.Sender(), row, col, fill);
    if (m_sheet.Events().OnGetCellData && rec1.IsAssigned(cdBackColor))
        fill = rec1.BackColor;
    // In mono, fill, hatch and 3D box are left out; lines are black and text is drawn against
    // white.
    const bool mono = m_context.Mono;
    if (mono) {
        canvas.SetPen({clBlack, 1, psSolid, pmCopy});
        canvas.SetBrushColor(clWhite);
    } else {
        canvas.SetPen({m_sheet.GetLineColor(), 1, psSolid, pmCopy});
        canvas.SetBrushColor(fill);
    }
    const QRect span = cell->SpanRectForPrint();
    const QRect dest = m_context.ToDevice(span);
    const bool printable = EffectivePrintable(row, col, &rec1);
    if (!mono && printable) {
        const TColor hatch = m_sheet.Events().OnGetCellData && rec1.IsAssigned(cdBiasColor) ? rec1.BiasColor
                                                                                              : cell->GetBiasColor();
        Fill(canvas, row, col, span, dest, fill, hatch);
    }
    const FontData cellFont = cell->OwnFont() ? *cell->OwnFont() : m_sheet.GetFont();
    if (m_sheet.Events().OnDrawCell && printable) {
        bool handled = false;
        DrawOnDrawCell(canvas, row, col, span, dest, cellFont, true, handled);
        if (handled) {
            DrawCellBorders(canvas, span, row, col);
            return;
        }
    }
    bool fromField = false;
    // Next to another 3D cell above or to the left, the box gives up one sheet pixel on that side.
    // A 3D cell gets this box in place of DrawCellBorders.
    if (EffectiveCtl3D(row, col, &rec1) && !mono && printable) {
        QRect box = dest;
        if (UpperNeighbourIsCtl3D(row, col))
            box.setTop(box.top() + m_map.H(1));
        if (LeftNeighbourIsCtl3D(row, col))
            box.setLeft(box.left() + m_map.W(1));
        Draw3DBox(canvas, box, EffectiveBackColor(row, col, &rec1), true);
        fromField = DrawCellContent(canvas, cell);
    } else {
        if (printable)
            fromField = DrawCellContent(canvas, cell);
        // Borders come after the content so that it cannot cover them, and are drawn for cells
        // that are not printable too.
        DrawCellBorders(canvas, span, row, col);
    }
    // Content that reports fromField has already taken the place of the text, and radio buttons
    // get none from here.
    if (!printable || fromField || cell->GetCellType() == ctRadioButton)
        return;
    // A clear brush keeps the text output from wiping out the fill behind the letters.
    canvas.SetBrushStyle(bsClear);
    DrawCellText(canvas, cell, mono ? TColor(clWhite) : fill);
}

// Paints a position that has no cell object, taking type and text from its column. It follows the
// layers of DrawCell, but lines depend on the print grid setting, and a position without a column
// stays empty.
void TPrintRenderer::DrawListCell(Canvas &canvas, int row, int col)
{
    const TVorColumn *column = m_sheet.GetColumn(col);
    if (!column)
        return;
    TCellData &rec1 = *m_record1;
    rec1.Clear();
    if (m_sheet.Events().OnGetCellData)
        m_sheet.Events().OnGetCellData(m_sheet.Sender(), row, col, rec1);
    const QRect r = m_sheet.CellRectForPrint(row, col);
    const QRect dest = m_context.ToDevice(r);
    canvas.SetPenMode(pmCopy);
    canvas.SetPenStyle(psSolid);
    canvas.SetBrushStyle(bsSolid);
    // Here the application's colour event has the last word, on every row.
    TColor fill = EffectiveBackColor(row, col, &rec1);
    if (m_sheet.Events().OnDrawCellColor)
        m_sheet.Events().OnDrawCellColor(m_sheet.Sender(), row, col, fill);
    const bool mono = m_context.Mono;
    if (mono) {
        canvas.SetPen({clBlack, 1, psSolid, pmCopy});
        canvas.SetBrushColor(clWhite);
    } else {
        canvas.SetPen({m_sheet.GetLineColor(), 1, psSolid, pmCopy});
        canvas.SetBrushColor(fill);
    }
    const bool printable = EffectivePrintable(row, col, &rec1);
    if (!mono && printable) {
        // There is no cell to supply a hatch colour, so black is used unless the record assigns
        // one.
        const TColor hatch =
            m_sheet.Events().OnGetCellData && rec1.IsAssigned(cdBiasColor) ? rec1.BiasColor : TColor(clBlack);
        Fill(canvas, row, col, r, dest, fill, hatch);
    }
    const bool gridLines = m_print.GetPrintGridLine();
    if (m_sheet.Events().OnDrawCell && printable) {
        bool handled = false;
        DrawOnDrawCell(canvas, row, col, r, dest, m_sheet.GetFont(), false, handled);
        if (handled) {
            // A handler that took over the cell replaces its content but not its grid lines.
            if (gridLines)
                DrawListCellBorders(canvas, r, row, col, m_sheet.CellTopLine(row, col),
                                    m_sheet.CellBottomLine(row, col));
            return;
        }
    }
    const bool topOn = m_sheet.CellTopLine(row, col);
    const bool bottomOn = m_sheet.CellBottomLine(row, col);
    bool fromField = false;
    // Starts as the column's type; DrawListCellContent returns the type it settled on, and that
    // one decides below whether text follows.
    TCellType type = column->GetCellType();
    if (EffectiveCtl3D(row, col, &rec1) && !mono && printable) {
        QRect box = dest;
        if (UpperNeighbourIsCtl3D(row, col))
            box.setTop(box.top() + m_map.H(1));
        if (LeftNeighbourIsCtl3D(row, col))
            box.setLeft(box.left() + m_map.W(1));
        // Without grid lines the 3D box is dropped as well, while the content is still drawn.
        if (gridLines)
            Draw3DBox(canvas, box, EffectiveBackColor(row, col, &rec1), true);
        type = DrawListCellContent(canvas, row, col, fromField);
    } else {
        if (printable)
            type = DrawListCellContent(canvas, row, col, fromField);
        // Drawn even when the position is not printable, so that the grid has no holes.
        if (gridLines)
            DrawListCellBorders(canvas, r, row, col, topOn, bottomOn);
    }
    if (fromField || type == ctRadioButton || !printable)
        return;
    // Receives the rectangle in sheet pixels, not the mapped dest.
    DrawListText(canvas, row, col, *column, r);
}
