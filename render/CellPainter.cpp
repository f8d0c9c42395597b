/*
 * Paints one cell from start to end: picks the cell object that stands for the position, asks the
 * application for its overrides, sets pen, brush and font, then runs background, OnDrawCell,
 * graphic, lines and text in that order. Paint carries the state of the cell in a TCellPaint that
 * the steps share. The override record behind p.Data is a single member refilled by AskCellData,
 * so it must not be refilled before the text step is done. A true result can come only from
 * PaintText and tells the caller to stop painting.
 */
#include "render/CellPainter.h"

#include "model/RichEditPool.h"
#include "model/SheetModel.h"
#include "model/TextHelpers.h"
#include "platform/canvas/Canvas.h"
#include "platform/picture/Picture.h"
#include "render/CellPainter_p.h"
#include "render/CornerJoins.h"
#include "render/FocusBlend.h"
#include "render/TextOutput.h"

// Rich-text controls kept for painting; a paint nested deeper than this
// gets a temporary control.
constexpr int PaintRichEditPoolLimit = 5;

TCellPainter::TCellPainter(const TSheetModel &sheet)
    : m_sheet(sheet), m_paintData(std::make_unique<TCellData>()), m_layoutData(std::make_unique<TCellData>()),
      m_paintRichEditPool(std::make_unique<TRichEditPool>(PaintRichEditPoolLimit))
{
}

TCellPainter::~TCellPainter() = default;

// A page or a bitmap has no view, so nothing on it is ever current.
bool TCellPainter::IsCurrent(const TPaintView *view, int row, int col)
{
    return view && view->CurrentRow == row && view->CurrentCol == col;
}

const TCellData &TCellPainter::AskCellData(int row, int col)
{
    TCellData &data = *m_paintData;
    // The record is reused from cell to cell; clearing it first keeps one cell's overrides from
    // showing up in the next. DrawWrappedCellText reads the same record straight from m_paintData.
    data.Clear();
    if (m_sheet.Events().OnGetCellData)
        m_sheet.Events().OnGetCellData(m_sheet.Sender(), row, col, data);
    return data;
}

bool TCellPainter::PaintCell(Canvas &canvas, const TCellInfo *cell, const TPaintTarget &target)
{
    return Paint(canvas, cell, target, TMode::Loop, false);
}

bool TCellPainter::PaintCellDirect(Canvas &canvas, const TCellInfo *cell, bool highlight, const TPaintTarget &target)
{
    // A covered cell is refused here, while PaintCell passes it on to its merge master.
    if (!cell || !cell->IsShownCell() || !target.View)
        return false;
    return Paint(canvas, cell, target, TMode::Direct, highlight);
}

bool TCellPainter::Paint(Canvas &canvas, const TCellInfo *cell, const TPaintTarget &target, TMode mode,
                         bool directHighlight)
{
    Q_ASSERT(target.Geometry);
    // An open update bracket holds back only loop painting on a view. Pages, bitmaps and the drag
    // selection go on painting.
    if (!cell || !target.Geometry || (mode == TMode::Loop && target.View && m_sheet.GetUpdateCount() > 0))
        return false;

    TCellPaint p;
    p.View = target.View;
    p.OnGrid = target.View != nullptr;
    p.BlackLines = mode == TMode::Loop && target.BlackLines;
    p.BackgroundOrigin = target.BackgroundOrigin;
    const TGridRange selection = p.View ? p.View->Selection : TGridRange();
    const auto isSelected = [&](const TCellInfo *c) {
        return !selection.IsEmpty() && selection.Contains(c->GetRow(), c->GetCol());
    };
    p.Current = IsCurrent(p.View, cell->GetRow(), cell->GetCol());
    // Decided for the cell that was asked for, before a covered cell is swapped for its master. If
    // the master is (2,2) and the covered cell (3,3) is current, the whole span is still painted
    // as current.
    p.Highlight = mode == TMode::Direct ? directHighlight : p.Current || isSelected(cell);
    if (!cell->IsShownCell()) {
        const TCellInfo *master = m_sheet.GetCell(cell->GetMergeMasterRow(), cell->GetMergeMasterCol());
        if (!master)
            return false;
        cell = master;
        p.Current = p.Current || IsCurrent(p.View, cell->GetRow(), cell->GetCol());
        // In direct mode the caller's choice of highlight stands, whatever the selection says.
        if (mode == TMode::Loop)
            p.Highlight = p.Highlight || p.Current || isSelected(cell);
    }
    p.Cell = cell;
    p.Row = cell->GetRow();
    p.Col = cell->GetCol();

    const TCellData &data = AskCellData(p.Row, p.Col);
    p.Data = &data;

    p.R = target.Geometry->SpanRect(p.Row, p.Col);
    // On a view the first pixel column and row of the span are left to the grid lines: a span at
    // (10,20) of 50 x 18 is filled from (11,21) at 49 x 17.
    p.Fill = p.OnGrid ? p.R.adjusted(1, 1, 0, 0) : p.R;

    if (mode == TMode::Loop && p.View && p.View->EditorOpen && p.View->Requests)
        p.View->Requests->EditorCellPainted(p.Row, p.Col);
    // Colours: the cell's, as the application changes it for data rows, then
    // as its override says.
    canvas.SetBrushStyle(bsSolid);
    canvas.SetPenStyle(psSolid);
    canvas.SetPenMode(pmCopy);
    TColor color = cell->GetBackColor();
    const TRowInfo *rowInfo = m_sheet.GetRowInfo(p.Row);
    // The handler may change the colour in place, and only for rows of kind 0. A cdBackColor
    // override is applied after it and wins.
    if (m_sheet.Events().OnDrawCellColor && rowInfo && rowInfo->Kind == 0)
        m_sheet.Events().OnDrawCellColor(m_sheet.Sender(), p.Row, p.Col, color);
    color = p.Pick(cdBackColor, data.BackColor, color);
    if (p.BlackLines) {
        canvas.SetPen({clBlack, 1, psSolid, pmCopy});
        canvas.SetBrushColor(clWhite);
    } else {
        canvas.SetPen({m_sheet.GetLineColor(), 1, psSolid, pmCopy});
        const bool focused = mode == TMode::Direct ? p.Highlight : p.Highlight && p.OnGrid;
        canvas.SetBrushColor(focused ? FocusBlend(color, m_sheet.GetFocusColor()) : color);
    }
    p.BrushColor = canvas.GetBrush().Color;

    // The font: the cell's own or the sheet's, with the parts the
    // application overrides; hyperlinks are blue.
    FontData font = cell->OwnFont() ? *cell->OwnFont() : m_sheet.GetFont();
    ApplyFontOverrides(data, font);
    if (cell->GetCellType() == ctHyperLink)
        font.Color = clBlue;
    canvas.SetFont(font);

    // Black-line output without a view gets no background at all: no colour, pattern or picture.
    if (!(p.BlackLines && !p.OnGrid))
        PaintBackground(canvas, p);

    if (m_sheet.Events().OnDrawCell) {
        // The handler draws clipped to p.Fill, clear of the grid line pixels. The line steps below
        // still need the line pen set above, so it is put back together with the clip.
        const CanvasPen pen = canvas.GetPen();
        const Canvas::ClipState clip = canvas.SaveClip();
        canvas.IntersectClipRect(p.Fill);
        bool handled = false;
        m_sheet.Events().OnDrawCell(m_sheet.Sender(), p.Row, p.Col, canvas, p.Fill, handled);
        canvas.RestoreClip(clip);
        canvas.SetPen(pen);
        // A handled cell skips the 3-D box, graphic and text, but keeps its lines and comment
        // mark.
        if (handled) {
            DrawCellFrame(canvas, p);
            if (p.OnGrid && m_sheet.HasOption(vgoShowHintSymbol) &&
                !p.Pick(cdHint, data.Hint, cell->GetHint()).isEmpty())
                DrawCommentMark(canvas, p.R);
            return false;
        }
    }

    // A raised cell gets a 3-D box instead of lines and frames.
    QRect markRect;
    bool fieldPicture = false;
    if (p.Pick(cdCtl3D, data.Ctl3D, cell->GetCtl3D())) {
        // Only the 3-D box moves in beside a raised neighbour; the graphic is still placed in the
        // full span.
        QRect box = p.R;
        if (HasRaisedTopEdge(p.Row, p.Col))
            box.setTop(box.top() + 1);
        if (HasRaisedLeftEdge(p.Row, p.Col))
            box.setLeft(box.left() + 1);
        Draw3DBox(canvas, box, canvas.GetBrush().Color);
        fieldPicture = DrawCellGraphic(canvas, cell, p.R, markRect);
    } else {
        // The graphic goes first so that the lines and frames end up on top of it.
        fieldPicture = DrawCellGraphic(canvas, cell, p.R, markRect);
        DrawCellFrame(canvas, p);
    }

    if (p.OnGrid && m_sheet.HasOption(vgoShowHintSymbol) && !p.Pick(cdHint, data.Hint, cell->GetHint()).isEmpty())
        DrawCommentMark(canvas, p.R);

    // A picture from the bound field or radio items take the place of the text.
    if (fieldPicture || cell->GetCellType() == ctRadioButton)
        return false;
    return PaintText(canvas, p);
}

void TCellPainter::PaintBackground(Canvas &canvas, TCellPaint &p)
{
    const TCellData &data = *p.Data;
    const TColor brushColor = canvas.GetBrush().Color;
    // A clear brush counts as solid, so the cell is filled with its colour instead of showing what
    // was on the canvas before.
    TBrushStyle style = p.Pick(cdBrushStyle, data.BrushStyle, p.Cell->GetBrushStyle());
    if (style == bsClear)
        style = bsSolid;
    const Picture &background = m_sheet.GetBackGround();
    // A usable background picture replaces both colour and pattern, even for a fill outside the
    // canvas, where nothing is drawn.
    if (!background.IsEmpty() && background.Width() > 0 && background.Height() > 0) {
        // Scrolled with the sheet or fixed to the window; highlighted cells
        // show it blended with the focus colour.
        if (p.Fill.intersects(canvas.Bounds()))
            DrawBackgroundPart(canvas, p.Fill, p.BackgroundOrigin, !p.BlackLines && p.Highlight && p.OnGrid, p.Fill);
    } else if (style != bsSolid) {
        // The cell colour goes down first and the pattern over it in the bias colour. The pen is
        // off meanwhile, so that Rectangle adds no outline.
        canvas.SetBrushStyle(bsSolid);
        canvas.FillRect(p.Fill);
        canvas.SetBrush({p.Pick(cdBiasColor, data.BiasColor, p.Cell->GetBiasColor()), style});
        canvas.SetPenStyle(psClear);
        canvas.Rectangle(p.Fill);
        canvas.SetPenStyle(psSolid);
        canvas.SetBrushStyle(bsSolid);
    } else {
        canvas.SetBrushStyle(bsSolid);
        canvas.FillRect(p.Fill);
    }
    // The focus rectangle is the view's: never on a page or a bitmap.
    if (p.Current && p.OnGrid) {
        canvas.SetBrushColor(clWhite);
        canvas.DrawFocusRect(p.Fill);
    }
    // The pattern and the focus rectangle change the brush colour, and the 3-D box later reads it
    // from the canvas.
    canvas.SetBrushColor(brushColor);
}
