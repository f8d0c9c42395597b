// What a printed cell shows between its fill and its text (check box, radio
// items, picture), the controls anchored to cells, and the column-title row
// of a gtGrid sheet. Placement and drawing are render/'s, laid out in region
// units and mapped onto the page.

#include "print/PrintRenderer_p.h"

#include <QPainter>
#include <QWidget>

#include "model/SheetModel.h"
#include "model/TextHelpers.h"
#include "model/VorColumn.h"
#include "platform/canvas/Canvas.h"
#include "platform/picture/Picture.h"
#include "print/VorPrint.h"
#include "render/CellMarks.h"
#include "render/CellPictures.h"
#include "sheet/AnchoredControls.h"
#include "sheet/VorGrids.h"

// The room left for a cell's mark or picture: its region rectangle less the four graphic margins,
// each zoomed by Z. The margins are read with m_record1, so the record has to be filled before the
// call. The box is not yet on the page; the drawing functions bring in m_map for that.
QRect TPrintRenderer::PictureBox(int row, int col, const QRect &sheetRect)
{
    const TCellData *rec1 = m_record1.get();
    const QRect r = Region(sheetRect);
    return MakeRect(r.left() + Z(EffectiveGraphicLMargin(row, col, rec1)),
                    r.top() + Z(EffectiveGraphicTMargin(row, col, rec1)),
                    RightEdge(r) - Z(EffectiveGraphicRMargin(row, col, rec1)),
                    BottomEdge(r) - Z(EffectiveGraphicBMargin(row, col, rec1)));
}

// Places a square of 11 zoomed units in the box by the cell's graphic alignment, and only then
// maps it to the page.
void TPrintRenderer::DrawCheckMark(Canvas &canvas, int row, int col, const QRect &box, bool checked)
{
    const int s = Z(11);
    const QRect square = PlaceBox(box, s, s, int(EffectiveGraphicHorAlign(row, col, m_record1.get())),
                                  int(EffectiveGraphicVerAlign(row, col, m_record1.get())));
    // Squared on the page even where the two scales differ.
    DrawCheckBoxMark(canvas, m_map.Rect(square), checked ? 1 : 0, true, true, false, false);
}

void TPrintRenderer::DrawRadio(Canvas &canvas, const QRect &box, const QStringList &items, int checked,
                               const FontData &font)
{
    if (items.isEmpty())
        return;
    SelectFont(canvas, font, m_record1.get());
    // The items are drawn from the page scales, so the zoom is multiplied into both: ScaleX 4 at
    // 150 percent passes 6.
    const double zoom = m_sheet.GetZoomPercent() / 100.0;
    DrawRadioItems(canvas, m_map.Rect(box), items, checked, m_context.ScaleX * zoom, m_context.ScaleY * zoom);
}

// Returns true only when a picture was drawn and ChooseCellPicture marked it as coming from the
// database field. False covers no picture, a failed read and a picture from elsewhere, so it does
// not mean that nothing was drawn.
bool TPrintRenderer::DrawPicture(Canvas &canvas, int row, int col, const QRect &box, const Picture *picture,
                                 int imageIndex)
{
    TCellPictureChoice choice;
    try {
        choice = ChooseCellPicture(m_sheet, picture, row, col, imageIndex);
    } catch (...) {
        // A failing read of the database field prints no picture; the text
        // follows.
        return false;
    }
    if (!choice.Shown)
        return false;
    const TCellData *rec1 = m_record1.get();
    const QSize natural = choice.Shown->Size();
    TPictureLook look;
    look.Stretch = EffectiveStretch(row, col, rec1);
    look.Fine = EffectiveStretchFine(row, col, rec1);
    look.Tile = EffectiveTileGraphic(row, col, rec1);
    look.Transparent = EffectiveTransparent(row, col, rec1);
    look.TransparentColor = EffectiveTransparentColor(row, col, rec1);
    look.HorAlign = int(EffectiveGraphicHorAlign(row, col, rec1));
    look.VerAlign = int(EffectiveGraphicVerAlign(row, col, rec1));
    // Zoomed like the box, so that both are in the same units when the picture is placed.
    look.Natural = QSize(Z(natural.width()), Z(natural.height()));
    // Unstretched tiles keep the picture's own size.
    if (!look.Stretch)
        look.TileSize = natural;
    DrawPictureInBox(canvas, *choice.Shown, box, look, m_map);
    return choice.FromField;
}

// Draws by cell type and passes on DrawPicture's answer. Check boxes and radio items return false,
// as does a cell with an empty span, for which nothing is drawn.
bool TPrintRenderer::DrawCellContent(Canvas &canvas, const TCellInfo *cell)
{
    const QRect span = cell->SpanRectForPrint();
    if (span.isEmpty())
        return false;
    const int row = cell->GetRow();
    const int col = cell->GetCol();
    const QRect box = PictureBox(row, col, span);
    switch (cell->GetCellType()) {
    case ctCheckBox:
        DrawCheckMark(canvas, row, col, box, cell->GetChecked());
        return false;
    case ctRadioButton: {
        const Canvas::ClipState clip = canvas.SaveClip();
        DrawRadio(canvas, box, cell->ShownItems(), cell->GetItemIndex(),
                  cell->OwnFont() ? *cell->OwnFont() : m_sheet.GetFont());
        canvas.RestoreClip(clip);
        return false;
    }
    default:
        break;
    }
    // Black-and-white printing leaves a cell object's pictures out.
    if (m_context.Mono)
        return false;
    const Picture *picture = cell->OwnGraphic();
    // The cell's own picture goes before its column's. The pointer can still be null afterwards;
    // the image index is then what is left to choose by.
    if (!picture) {
        const TVorColumn *column = m_sheet.GetColumn(col);
        picture = column ? &column->GetPicture() : nullptr;
    }
    return DrawPicture(canvas, row, col, box, picture, cell->GetImageIndex());
}

// The counterpart of DrawCellContent for a position without a cell object, with items, picture and
// image index taken from the column. Returns the type, ctEdit when there is no column, and sets
// fromField on every path.
TCellType TPrintRenderer::DrawListCellContent(Canvas &canvas, int row, int col, bool &fromField)
{
    fromField = false;
    const TVorColumn *column = m_sheet.GetColumn(col);
    if (!column)
        return ctEdit;
    const TCellType type = m_sheet.DefaultCellType(row, col);
    const QRect box = PictureBox(row, col, m_sheet.CellRectForPrint(row, col));
    switch (type) {
    case ctCheckBox: {
        // Starts false, so the box prints unticked if FieldBoolValue leaves it alone.
        bool checked = false;
        m_sheet.DataSeam().FieldBoolValue(row, col, checked);
        DrawCheckMark(canvas, row, col, box, checked);
        return type;
    }
    case ctRadioButton:
        // Positions are never chosen: no item is checked.
        DrawRadio(canvas, box, column->GetItems(), -1, m_sheet.GetFont());
        return type;
    default:
        break;
    }
    fromField = DrawPicture(canvas, row, col, box, &column->GetPicture(), column->GetImageIndex());
    return type;
}

// Draws the controls, charts and OLE objects anchored to the live grid. Their places are read from
// the grid on screen and translated to the print sheet, so without a grid nothing is drawn.
void TPrintRenderer::RenderControls(Canvas &canvas, int width, int height)
{
    TCustomVorGrid *grid = m_print.GetVorGrid();
    if (!grid)
        return;
    TAnchoredControls &anchored = grid->Anchored();
    // The handler may refuse a control by clearing needPrint; without a handler it is printed. The
    // cast is there because m_print is const here while the handler takes a plain pointer.
    const auto asked = [&](QWidget *control) {
        bool needPrint = true;
        if (m_print.OnPrintUserControl)
            m_print.OnPrintUserControl(const_cast<TVorPrint *>(&m_print), control, needPrint);
        return needPrint;
    };
    const auto print = [&](QWidget *control) {
        if (!control)
            return;
        const QRect bounds = control->geometry();
        int row = -1;
        int col = -1;
        const TCellInfo *cell = grid->CellAtPointExact(bounds.topLeft(), row, col);
        QPoint at; // sheet pixels at the print zoom
        if (row >= 0 && col >= 0) {
            // The control keeps its offset inside the cell under its top-left
            // corner, scaled by the print zoom.
            if (cell && !cell->IsShownCell()) {
                row = cell->GetMergeMasterRow();
                col = cell->GetMergeMasterCol();
            }
            const TCellInfo *anchor = m_sheet.GetCell(row, col);
            const QRect span = anchor ? anchor->SpanRectForPrint() : m_sheet.CellRectForPrint(row, col);
            // The screen rectangle of the same row and column that span was taken for. A control
            // at x 110 over a cell at 100 lies 10 inside it, which is 15 at 150 percent.
            const QRect client = grid->CellSpanRect(row, col);
            at = span.topLeft() + QPoint(Z(bounds.left() - client.left()), Z(bounds.top() - client.top()));
        } else {
            // In no cell (beside or below the sheet, in a page margin): its
            // own place from the top-left of row 0 and column 0, zoomed.
            // Client x of column 0 as the sheet is scrolled now.
            const QPoint origin(grid->GetOriginX() + grid->GetLeftMargin(), grid->GetOriginY() + grid->GetTopMargin());
            at = QPoint(Z(bounds.left() - origin.x()), Z(bounds.top() - origin.y()));
        }
        DrawControl(canvas, control, at, width, height);
    };
    for (int i = 0; i < anchored.EmbeddedControlCount(); ++i)
        if (QWidget *control = anchored.GetEmbeddedControl(i); control && asked(control))
            print(control);
    for (int i = 0; i < anchored.ChartCount(); ++i)
        if (QWidget *control = anchored.GetChart(i); control && asked(control))
            print(control);
    // OLE objects are printed without asking OnPrintUserControl. A null entry is caught inside
    // print.
    for (int i = 0; i < anchored.OleObjectCount(); ++i)
        print(anchored.GetOleObject(i));
}

void TPrintRenderer::DrawControl(Canvas &canvas, QWidget *control, QPoint at, int width, int height)
{
    const QRect r = Region(QRect(at, QSize(Z(control->width()), Z(control->height()))));
    // Only at 100 percent is a control off the page dropped here; at other zooms it is still
    // grabbed and drawn.
    if (m_sheet.GetZoomPercent() == 100 && !r.intersects(QRect(0, 0, width, height)))
        return;
    const QRect dest = m_map.Rect(r);
    if (dest.width() <= 0 || dest.height() <= 0)
        return;
    // The control paints itself at its own size; the page stretches it.
    const QPixmap image = control->grab();
    canvas.StretchDraw(dest, image.toImage());
}

void TVorPrint::DrawColumnTitleRow(Canvas &canvas, const QRect &dest, int srcX)
{
    if (!m_sheet)
        return;
    const auto scaled = [](int v, double scale) { return int(RoundHalfAway(static_cast<long double>(v) * scale)); };
    for (int c = 0; c < m_sheet->GetCols(); ++c) {
        const TVorColumn *column = m_sheet->GetColumn(c);
        const TVorColumnTitle *title = column ? column->GetTitle() : nullptr;
        if (!title)
            continue;
        const QRect cell = m_sheet->CellRectForPrint(0, c);
        const int left = scaled(cell.left() - srcX, m_scaleX) + dest.left();
        // Each edge is rounded on its own instead of adding a rounded width, so columns that touch
        // on the sheet also touch on the page. At scale 1.25, edges at 10 and 20 become 13 and 25.
        const int right = scaled(RightEdge(cell) - srcX, m_scaleX) + dest.left();
        const int top = dest.top();
        const int bottom = top + scaled(m_sheet->GetTitleHeight(), m_scaleY);
        const QRect r = MakeRect(left, top, right, bottom);
        canvas.SetBrush({title->GetColor(), bsSolid});
        canvas.SetPen({m_colorPrinter ? m_sheet->GetTitleLineColor() : TColor(clBlack), 1, psSolid, pmCopy});
        if (m_colorPrinter)
            canvas.FillRect(r);
        canvas.MoveTo(left, bottom);
        canvas.LineTo(left, top);
        canvas.LineTo(right, top);
        canvas.LineTo(right, bottom);
        canvas.LineTo(left, bottom);
        const QString caption = title->GetCaption();
        // The frame is already drawn, so a title with an empty caption still shows its box.
        if (caption.isEmpty() || r.width() <= 0 || r.height() <= 0)
            continue;
        canvas.SetBrushStyle(bsClear);
        // A copy, so forcing it to black leaves the column's own title font alone.
        FontData font = title->GetFont();
        if (!m_colorPrinter)
            font.Color = clBlack;
        SelectPrintFont(canvas, font, m_scaleY);
        QRect box = r;
        int format = DT_VCENTER | DT_SINGLELINE;
        switch (title->GetAlignment()) {
        case taLeftJustify:
            // Two page pixels of padding, not scaled with the page. Left alignment needs no flag,
            // as DT_LEFT is 0.
            box.setLeft(box.left() + 2);
            break;
        case taRightJustify:
            box.setRight(box.right() - 2);
            format |= DT_RIGHT;
            break;
        case taCenter:
            format |= DT_CENTER;
            break;
        }
        canvas.DrawText(caption, box, format);
    }
}
