/*
 * Paints the row and column title bars of a grid and turns mouse input on them into selection,
 * title moves, sorting and filtering. Painting goes from paintEvent through Render and Paint to
 * one routine per bar, and from there to DrawTitleCell for the titles and the corner. MouseDown
 * records the pressed line; MouseMove, Click and MouseUp act on that record, so they depend on the
 * state it leaves. Title rectangles are in bar pixels, while LineExtent and LinesAt work in grid
 * client pixels; ToGrid and pos() convert between the two.
 */
#include "sheet/TitleBar.h"

#include <QActionGroup>
#include <QBitmap>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "model/CellRefs.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/CanvasTypes.h"
#include "sheet/GridMouse.h"
#include "sheet/GridScroller.h"
#include "sheet/GridSelection.h"
#include "sheet/TitleGlyphs.h"
#include "sheet/ViewCommands.h"
#include "sheet/VorGrids.h"

namespace {

// The look of a selected title.
constexpr TColor SelectedTitleColor = 0x002D4249;
// A drag moves the title once the pointer left the press by more than this.
constexpr int DragThreshold = 2;

// The index is the filter kind: BuildFilterMenu stores it in the menu item and FilterMenuClick
// hands it to SetFilterKind. Reordering the captions would give the items other filters, and the
// loop there counts to 5.
const char16_t *const FilterMenuCaptions[] = {u"(全部)", u"(前 10 个...)", u"(自定义...)", u"(空白)", u"(非空白)"};

// Drops the other modifier flags, such as the keypad one, so that the handlers see just these four
// keys.
Qt::KeyboardModifiers ShiftState(Qt::KeyboardModifiers modifiers)
{
    return modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

// Lets OnDrawTitle paint part of a bar: it draws in grid client pixels on
// an image of the part, which then goes onto the bar.
void PaintByEvent(TCustomVorGrid &grid, Canvas &canvas, const QRect &rect, TColor background, QPoint gridOffset)
{
    // Without a handler the caller's plain fill stays as the background.
    if (!grid.OnDrawTitle || rect.isEmpty())
        return;
    QImage part(rect.size(), QImage::Format_RGB32);
    part.fill(ToQColor(background));
    {
        // The scope ends the painter before the finished image is drawn onto the bar.
        QPainter painter(&part);
        const QRect gridRect = rect.translated(gridOffset);
        // Moves the grid position of the part to the image's origin. With a part at (0, 60) and an
        // offset of (0, 20), the handler is given (0, 80) and the painter shifts by (0, -80).
        painter.translate(-gridRect.topLeft());
        QPainterCanvas partCanvas(painter);
        grid.OnDrawTitle(&grid, partCanvas, gridRect);
    }
    canvas.Draw(rect.left(), rect.top(), part);
}

} // namespace

// --- one title

QRect FilterGlyphRect(const QRect &rect, bool withSortGlyph)
{
    const QImage &glyph = TitleGlyph(TTitleGlyph::FilterUp);
    // A sort glyph takes the right end, so the filter glyph then moves to the left one. For a
    // title from 100 to a right edge of 180 it starts at 167 alone and at 103 beside a sort glyph.
    // Painting and the hit test in MouseDown both use this rectangle and must keep doing so.
    const int left = withSortGlyph ? rect.left() + 3 : RightEdge(rect) - 13;
    return QRect(QPoint(left, BottomEdge(rect) - 12), glyph.size());
}

// Paints in layers: fill, the OnDrawTitle image, glyphs, border lines, text. The handler's image
// covers the whole rectangle, so whatever must stay visible over it has to come later. The filled
// argument names the colour already on the canvas, and the fill is skipped when it equals the
// brush; TColor(-1) means unknown and forces the fill.
void DrawTitleCell(TCustomVorGrid &grid, Canvas &canvas, const TTitleCell &cell, TColor filled, QPoint gridOffset)
{
    const QRect &r = cell.Rect;
    const TColor brush = cell.Selected ? SelectedTitleColor : cell.TitleColor;
    canvas.SetBrushStyle(bsSolid);
    canvas.SetPenWidth(1);
    canvas.SetPenStyle(psSolid);
    canvas.SetPenMode(pmCopy);
    canvas.SetBrushColor(brush);
    if (filled == TColor(-1) || filled != brush)
        canvas.FillRect(r);
    PaintByEvent(grid, canvas, r, brush, gridOffset);
    if (cell.SortGlyph)
        canvas.Draw(RightEdge(r) - 3 - cell.SortGlyph->width(), BottomEdge(r) - 3 - cell.SortGlyph->height(),
                    *cell.SortGlyph);
    if (cell.FilterGlyph) {
        const QRect at = FilterGlyphRect(r, cell.SortGlyph != nullptr);
        canvas.Draw(at.left(), at.top(), *cell.FilterGlyph);
    }
    const int right = RightEdge(r);
    const int bottom = BottomEdge(r);
    canvas.SetPenColor(cell.Selected ? clBlack : cell.LineColor);
    canvas.MoveTo(right, r.top());
    canvas.LineTo(right, bottom);
    canvas.MoveTo(right, bottom);
    canvas.LineTo(r.left() - 1, bottom);
    // Both lines are black by now; the white pass recolours just the one that separates neighbours
    // on this bar, the right line between columns or the bottom line between rows. The pixel where
    // the two lines meet stays black.
    if (cell.Selected) {
        canvas.SetPenColor(clWhite);
        if (cell.ColumnBar) {
            canvas.MoveTo(right, r.top());
            canvas.LineTo(right, bottom);
        } else {
            canvas.MoveTo(right - 1, bottom);
            canvas.LineTo(r.left() - 1, bottom);
        }
    }
    if (cell.Text.isEmpty() || r.width() <= 0 || r.height() <= 0 || !cell.Font)
        return;
    canvas.SetBrushStyle(bsClear);
    FontData font = *cell.Font;
    if (cell.Selected)
        font.Color = clWhite;
    canvas.SetFont(font);
    QRect textRect = r;
    // DT_NOPREFIX keeps an ampersand in a caption as a plain character instead of an underline
    // mark.
    int format = DT_SINGLELINE | DT_NOPREFIX | (cell.BottomAligned ? DT_BOTTOM : DT_VCENTER);
    switch (cell.Alignment) {
    // DT_LEFT is 0, so left alignment needs no flag, only the 2 pixel inset.
    case taLeftJustify:
        textRect.setLeft(r.left() + 2);
        break;
    case taRightJustify:
        textRect.setRight(r.right() - 2);
        format |= DT_RIGHT;
        break;
    default:
        format |= DT_CENTER;
        break;
    }
    canvas.DrawText(cell.Text, textRect, format);
}

// --- the drop place marker

TDragControl::TDragControl(TInnerPanel &bar, const QImage &arrow)
    : QWidget(&bar, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      m_bar(bar), m_arrow(arrow)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    resize(arrow.size());
    // The window has the arrow's shape: its transparent pixels are not part of it.
    setMask(QBitmap::fromImage(arrow.createAlphaMask()));
    // Parked at a negative position; MoveDragArrow moves it into place before it shows it.
    move(0, -100);
}

void TDragControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(0, 0, m_arrow);
}

// The arrow can lie under the pointer and receive the release that ends the drag. It is passed on
// in bar pixels, straight to MouseUp, so the bar raises no Click for it.
void TDragControl::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    const QPoint onBar = m_bar.mapFromGlobal(mapToGlobal(event->position().toPoint()));
    m_bar.MouseUp(event->button(), ShiftState(event->modifiers()), onBar);
}

// --- the bar

TInnerPanel::TInnerPanel(TCustomVorGrid &grid, TTitleBarKind kind) : QWidget(&grid), m_grid(grid), m_kind(kind)
{
    // paintEvent covers the whole bar with an image, so Qt need not erase it first. Mouse tracking
    // delivers moves without a held button too, which MouseMove passes on to the grid.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

TInnerPanel::~TInnerPanel() = default;

// A press and drag on a title can mean either selecting or moving. The moving option wins: with
// vgoColMoving set, a press on a column title selects nothing, even when multiple and automatic
// selection are on.
bool TInnerPanel::SelectsLines() const
{
    if (!m_grid.HasOption(vgoMultiSelect))
        return false;
    return IsColumnBar() ? m_grid.HasOption(vgoAutoSelectCol) && !m_grid.HasOption(vgoColMoving)
                         : m_grid.HasOption(vgoAutoSelectRow) && !m_grid.HasOption(vgoRowMoving);
}

// A column counts as selected only if the range spans all rows. In a grid of 10 rows, a range over
// rows 0 to 9 and columns 1 to 2 marks titles 1 and 2; a range ending at row 8 marks none.
bool TInnerPanel::ColumnSelected(int col) const
{
    const TGridRange sel = m_grid.GetSelection();
    return m_grid.HasOption(vgoAutoSelectCol) && !sel.IsEmpty() && col >= sel.Left && col <= sel.Right &&
           sel.Top == 0 && sel.Bottom == m_grid.GetRows() - 1;
}

bool TInnerPanel::RowSelected(int row) const
{
    const TGridRange sel = m_grid.GetSelection();
    return m_grid.HasOption(vgoAutoSelectRow) && !sel.IsEmpty() && row >= sel.Top && row <= sel.Bottom &&
           sel.Left == 0 && sel.Right == m_grid.GetCols() - 1;
}

// Unlike ColumnSelected and RowSelected this asks for no option, so the corner can show as
// selected while the titles do not.
bool TInnerPanel::AllSelected() const
{
    const TGridRange sel = m_grid.GetSelection();
    return !sel.IsEmpty() && sel.Top == 0 && sel.Left == 0 && sel.Bottom == m_grid.GetRows() - 1 &&
           sel.Right == m_grid.GetCols() - 1;
}

const QImage *TInnerPanel::SortGlyph(int col) const
{
    // The check for a negative column matters because the indicator column is -1 when nothing is
    // sorted, and -1 would otherwise match it.
    if (!m_grid.HasOption(vgoSorting) || col < 0 || col != m_grid.GetSortIndicatorCol())
        return nullptr;
    return &TitleGlyph(m_grid.GetSortDirection() != 0 ? TTitleGlyph::SortUp : TTitleGlyph::SortDown);
}

const QImage *TInnerPanel::FilterGlyph(int col) const
{
    const TVorColumn *column = m_grid.GetColumn(col);
    if (!m_grid.HasOption(vgoShowFilter) || !column)
        return nullptr;
    // The pressed look needs both the held button and the matching column. MouseUp clears the flag
    // before it repaints the title, which brings the raised glyph back.
    const bool down = m_filterButtonDown && col == m_filterMenuCol;
    if (column->GetFilterKind() != 0)
        return &TitleGlyph(down ? TTitleGlyph::FilteredDown : TTitleGlyph::FilteredUp);
    return &TitleGlyph(down ? TTitleGlyph::FilterDown : TTitleGlyph::FilterUp);
}

// Gives the line's edges in grid client pixels. On false the two outputs keep their old values, so
// callers either test the result or set the edges beforehand.
bool TInnerPanel::LineExtent(int line, int &nearEdge, int &farEdge) const
{
    const int count = IsColumnBar() ? m_grid.GetCols() : m_grid.GetRows();
    if (m_grid.GetRows() == 0 || m_grid.GetCols() == 0 || line < 0 || line >= count ||
        !(IsColumnBar() ? m_grid.IsColVisible(line) : m_grid.IsRowVisible(line)))
        return false;
    // The line's own extent: a title shows while its column (row) does,
    // whether or not the first row (column) is filtered out or hidden.
    const QRect cell =
        IsColumnBar() ? m_grid.Scroller().CellBounds(0, line, true) : m_grid.Scroller().CellBounds(line, 0, true);
    nearEdge = IsColumnBar() ? cell.left() : cell.top();
    farEdge = IsColumnBar() ? RightEdge(cell) : BottomEdge(cell);
    return true;
}

// The title starts one pixel after the near edge, since that pixel holds the closing line of the
// title before it. Edges of 40 and 100 give a title from 41 to 100, and the next one starts at
// 101. A line that does not show gives a null rectangle, which the painting code tests for.
QRect TInnerPanel::TitleRect(int line) const
{
    int nearEdge = 0;
    int farEdge = 0;
    if (!LineExtent(line, nearEdge, farEdge))
        return QRect();
    if (IsColumnBar())
        return MakeRect(nearEdge + 1, 0, farEdge, m_grid.GetTitleHeight());
    // Bar pixels: the row bar lies below the column bar.
    return MakeRect(0, nearEdge + 1 - y(), m_grid.GetTitleWidth(), farEdge - y());
}

// Fills both row and col, but only the bar's own axis decides the result, so the other one may be
// -1 even on true.
bool TInnerPanel::LinesAt(QPoint gridPoint, int &row, int &col) const
{
    // Each bar finds its own line on its own axis: the titles stay within
    // reach while every row (column) is filtered out or hidden.
    const TGridSelection &selection = m_grid.CellSelection();
    row = selection.LineAtPoint(TAxisKind::Rows, gridPoint);
    col = selection.LineAtPoint(TAxisKind::Cols, gridPoint);
    return IsColumnBar() ? col >= 0 : row >= 0;
}

QRect TInnerPanel::FilterButtonRect(int col) const
{
    return FilterGlyphRect(TitleRect(col), SortGlyph(col) != nullptr);
}

// --- painting

void TInnerPanel::paintEvent(QPaintEvent *)
{
    // The whole bar is rendered whatever part was asked for, then put on screen in one step, so no
    // half-drawn state shows.
    m_backBitmap = Render();
    QPainter painter(this);
    painter.drawImage(0, 0, m_backBitmap);
}

QImage TInnerPanel::Render()
{
    // A painter cannot work on an empty image, so a bar without width or height still gets one
    // pixel.
    QImage image(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    // Whatever no title covers shows the background, never stale memory.
    image.fill(ToQColor(m_grid.GetBackColor()));
    QPainter painter(&image);
    QPainterCanvas canvas(painter);
    Paint(canvas);
    return image;
}

void TInnerPanel::Paint(Canvas &canvas)
{
    if (m_grid.GetGridType() == gtInvoice)
        return;
    if (m_grid.GetRows() == 0 || m_grid.GetCols() == 0) {
        FillEmpty(canvas, rect());
        return;
    }
    if (IsColumnBar())
        PaintColumnBar(canvas);
    else
        PaintRowBar(canvas);
    // Drawn last, because the titles would otherwise paint over the frame.
    if (m_pressed)
        DrawPressedFrame(canvas);
}

void TInnerPanel::FillEmpty(Canvas &canvas, const QRect &area)
{
    if (area.isEmpty())
        return;
    canvas.SetBrushStyle(bsSolid);
    canvas.SetBrushColor(m_grid.GetBackColor());
    canvas.FillRect(area);
    // The handler may paint the area beyond the titles too; pos() turns bar pixels into the grid
    // pixels it expects.
    PaintByEvent(m_grid, canvas, area, m_grid.GetBackColor(), pos());
}

void TInnerPanel::DrawColumnTitle(Canvas &canvas, int col, const QRect &title)
{
    const TVorColumn *column = m_grid.GetColumn(col);
    if (!column)
        return;
    const TVorColumnTitle *info = column->GetTitle();
    TTitleCell cell;
    cell.Rect = title;
    cell.ColumnBar = true;
    cell.Selected = ColumnSelected(col);
    cell.SortGlyph = SortGlyph(col);
    cell.FilterGlyph = FilterGlyph(col);
    cell.TitleColor = info->GetColor();
    cell.Font = &info->GetFont();
    cell.LineColor = m_grid.GetTitleLineColor();
    const bool showIndex = m_grid.HasOption(vgoShowColIndex);
    if (m_grid.GetGridType() == gtExcel) {
        cell.Text = ColumnLettersW(col);
        cell.Alignment = taCenter;
        // With the column number shown, the letters move to the bottom to leave the top for it.
        cell.BottomAligned = showIndex;
    } else {
        cell.Text = info->GetCaption();
        cell.Alignment = info->GetAlignment();
    }
    DrawTitleCell(m_grid, canvas, cell, TColor(-1), pos());
    if (m_grid.GetGridType() == gtExcel && showIndex) {
        // The column number in small type at the title's top-left.
        const FontData saved = canvas.GetFont();
        FontData small;
        small.Name = QStringLiteral("Small Fonts");
        small.Size = 6;
        small.Color = cell.Selected ? clWhite : info->GetFont().Color;
        canvas.SetFont(small);
        canvas.SetBrushStyle(bsClear);
        canvas.TextOut(title.left() + 1, title.top(), QString::number(col + 1));
        canvas.SetFont(saved);
    }
}

void TInnerPanel::DrawRowTitle(Canvas &canvas, int row, const QRect &title, const QString &text)
{
    TTitleCell cell;
    cell.Rect = title;
    cell.ColumnBar = false;
    cell.Selected = RowSelected(row);
    cell.TitleColor = m_grid.GetTitleColor();
    cell.Font = &m_grid.GetFont();
    cell.Alignment = taCenter;
    cell.Text = text;
    cell.LineColor = m_grid.GetTitleLineColor();
    DrawTitleCell(m_grid, canvas, cell, TColor(-1), pos());
}

// Works from left to right: the corner, the frozen titles, the scrolled titles, then the empty
// rest. Each stage narrows the clip for itself and starts again from the saved one.
void TInnerPanel::PaintColumnBar(Canvas &canvas)
{
    const int titleWidth = m_grid.GetTitleWidth();
    const int titleHeight = m_grid.GetTitleHeight();
    const int cols = m_grid.GetCols();
    // The select-all corner.
    TTitleCell corner;
    corner.Rect = MakeRect(0, 0, titleWidth, titleHeight);
    corner.Selected = AllSelected();
    corner.TitleColor = m_grid.GetTitleColor();
    corner.LineColor = m_grid.GetTitleLineColor();
    DrawTitleCell(m_grid, canvas, corner, TColor(-1), pos());
    // Recolours the line below the corner. PaintRowBar picks white for its top line under the same
    // condition, so the two bars agree.
    if (corner.Selected) {
        canvas.SetPenColor(clWhite);
        canvas.MoveTo(0, titleHeight);
        canvas.LineTo(titleWidth, titleHeight);
    }
    // IntersectClipRect can only shrink the clip, so without going back to this state the scrolled
    // titles would be confined to the frozen part.
    const Canvas::ClipState saved = canvas.SaveClip();
    const int frozen = m_grid.FrozenColCount();
    const auto drawTitle = [&](int col) {
        const QRect title = TitleRect(col);
        if (!title.isNull() && title.left() < width() && RightEdge(title) >= 0)
            DrawColumnTitle(canvas, col, title);
    };
    if (frozen > 0) {
        // The frozen clip ends at ScrollAreaLeft() + 1, exactly where the scrolled clip begins, so
        // the last frozen title keeps its closing line and the two parts do not overlap.
        canvas.IntersectClipRect(MakeRect(0, 0, m_grid.ScrollAreaLeft() + 1, titleHeight + 1));
        for (int col = 0; col < frozen; ++col)
            drawTitle(col);
        canvas.RestoreClip(saved);
    }
    // Scrolled titles never paint over the corner or the frozen titles.
    canvas.IntersectClipRect(MakeRect(m_grid.ScrollAreaLeft() + 1, 0, width(), height()));
    const int last = cols - 1;
    // Starts no earlier than the first column that is not frozen, so no frozen title is drawn
    // twice. One column past GetRightCol() is tried as well; drawTitle drops it if it lies outside
    // the bar.
    for (int col = qMax(m_grid.GetLeftCol(), frozen); col <= qMin(m_grid.GetRightCol() + 1, last); ++col)
        drawTitle(col);
    // Right of the last column: its closing line, then the empty area.
    int nearEdge = 0;
    int farEdge = 0;
    int lastShown = last;
    // Hidden or filtered columns at the end have no extent, so the search walks back to one that
    // has. If none is left, lastShown becomes -1 and nothing is filled.
    while (lastShown >= 0 && !LineExtent(lastShown, nearEdge, farEdge))
        --lastShown;
    if (lastShown >= 0 && farEdge + 1 < width()) {
        canvas.RestoreClip(saved);
        // The clip keeps the fill off the frozen titles unless the last shown column is itself
        // frozen. With ScrollAreaLeft() at 100 and a far edge of 80, the fill starts at 101 after
        // a scrolled column and at 81 after a frozen one.
        canvas.IntersectClipRect(MakeRect(lastShown < frozen ? 0 : m_grid.ScrollAreaLeft() + 1, 0, width(), height()));
        FillEmpty(canvas, MakeRect(farEdge + 1, 0, width(), height()));
        canvas.SetPenColor(m_grid.GetTitleLineColor());
        canvas.MoveTo(farEdge, 0);
        canvas.LineTo(farEdge, titleHeight);
    }
    canvas.RestoreClip(saved);
}

// The same stages as PaintColumnBar along the other axis, without a corner. Vertical grid
// positions have y() taken off here, because this bar starts below the grid's top.
void TInnerPanel::PaintRowBar(Canvas &canvas)
{
    const int titleWidth = m_grid.GetTitleWidth();
    const int rows = m_grid.GetRows();
    canvas.SetPenColor(AllSelected() ? clWhite : m_grid.GetTitleLineColor());
    canvas.MoveTo(0, 0);
    canvas.LineTo(titleWidth + 1, 0);
    const Canvas::ClipState saved = canvas.SaveClip();
    const int frozen = m_grid.FrozenRowCount();
    const auto drawTitle = [&](int row) {
        const QRect title = TitleRect(row);
        if (!title.isNull() && title.top() < height() && BottomEdge(title) >= 0)
            DrawRowTitle(canvas, row, title, QString::number(row + 1));
    };
    const int areaTop = m_grid.ScrollAreaTop() - y();
    if (frozen > 0) {
        canvas.IntersectClipRect(MakeRect(0, 0, titleWidth + 1, areaTop + 1));
        for (int row = 0; row < frozen; ++row)
            drawTitle(row);
        canvas.RestoreClip(saved);
    }
    canvas.IntersectClipRect(MakeRect(0, areaTop + 1, width(), height()));
    const int last = rows - 1;
    for (int row = qMax(m_grid.GetTopRow(), frozen); row <= qMin(m_grid.GetBottomRow() + 1, last); ++row)
        drawTitle(row);
    int nearEdge = 0;
    int farEdge = 0;
    int lastShown = last;
    while (lastShown >= 0 && !LineExtent(lastShown, nearEdge, farEdge))
        --lastShown;
    const int bottom = farEdge - y();
    // The test of lastShown comes first since farEdge, and so bottom, means nothing when no row
    // shows.
    if (lastShown >= 0 && bottom + 1 < height()) {
        canvas.RestoreClip(saved);
        canvas.IntersectClipRect(MakeRect(0, lastShown < frozen ? 0 : areaTop + 1, width(), height()));
        FillEmpty(canvas, MakeRect(0, bottom + 1, width(), height()));
        canvas.SetPenColor(m_grid.GetTitleLineColor());
        canvas.MoveTo(titleWidth, bottom);
        canvas.LineTo(-1, bottom);
    }
    canvas.RestoreClip(saved);
}

void TInnerPanel::DrawPressedFrame(Canvas &canvas)
{
    const int line = IsColumnBar() ? m_pressedCol : m_pressedRow;
    // A selected title already stands out by its colour and gets no frame.
    if (line < 0 || (IsColumnBar() ? ColumnSelected(line) : RowSelected(line)))
        return;
    const QRect title = TitleRect(line);
    if (title.isNull())
        return;
    const bool current = line == (IsColumnBar() ? m_grid.GetCurrentCol() : m_grid.GetCurrentRow());
    const int right = RightEdge(title) - 1;
    const int bottom = BottomEdge(title) - 1;
    canvas.SetPenStyle(psSolid);
    canvas.SetPenWidth(1);
    canvas.SetPenColor(current ? clBlack : clGray);
    // The current line gets a single black edge at the left and top, another line two gray ones,
    // the second set one pixel further in. The white right and bottom edges are the same for both.
    for (int i = 0; i < (current ? 1 : 2); ++i) {
        canvas.MoveTo(title.left() + i, bottom);
        canvas.LineTo(title.left() + i, title.top() + i - 1);
        canvas.MoveTo(title.left() + i, title.top() + i);
        canvas.LineTo(right + 1, title.top() + i);
    }
    canvas.SetPenColor(clWhite);
    canvas.MoveTo(right, title.top());
    canvas.LineTo(right, bottom + 1);
    canvas.MoveTo(title.left(), bottom);
    canvas.LineTo(right + 1, bottom);
}

// Takes grid client pixels; whatever falls outside the bar is cut away before the repaint is asked
// for.
void TInnerPanel::RedrawGridRect(const QRect &rect)
{
    update(rect.translated(-pos()).intersected(this->rect()));
}

// --- input

void TInnerPanel::mousePressEvent(QMouseEvent *event)
{
    MouseDown(event->button(), ShiftState(event->modifiers()), event->position().toPoint());
    event->accept();
}

void TInnerPanel::mouseMoveEvent(QMouseEvent *event)
{
    MouseMove(event->buttons(), ShiftState(event->modifiers()), event->position().toPoint());
    event->accept();
}

void TInnerPanel::mouseReleaseEvent(QMouseEvent *event)
{
    // The click comes before the release, as the platform raises them.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Click();
    MouseUp(event->button(), ShiftState(event->modifiers()), event->position().toPoint());
    event->accept();
}

void TInnerPanel::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    // Qt sends the second press of a quick pair as a double click instead of a press. One that
    // hits no column border is therefore handled as a press, or it would be lost.
    if (!DblClick(point))
        MouseDown(event->button(), ShiftState(event->modifiers()), point);
    event->accept();
}

void TInnerPanel::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint point)
{
    m_selectOrigin = m_pressPoint = point;
    // Cleared for any button, so that Click and MouseUp cannot act on a title from an earlier
    // press. MouseUp leaves the pressed line set.
    m_pressedRow = m_pressedCol = m_filterMenuCol = -1;
    const QPoint p = ToGrid(point);
    // Borders come before titles. When sizing starts, no pressed line is recorded, so the release
    // neither clicks nor sorts.
    if (button == Qt::LeftButton && m_grid.Mouse().StartBorderSizing(p, false))
        return;
    if (button != Qt::LeftButton)
        return;
    const bool selects = SelectsLines();
    // Shift extends from the current cell: with current column 2, a press on column 5 selects
    // columns 2 to 5. Without a valid current cell the press selects its own line alone.
    const bool extend = shift.testFlag(Qt::ShiftModifier) && m_grid.CellSelection().HasValidCurrentCell();
    int row = -1;
    int col = -1;
    if (IsColumnBar()) {
        if (p.x() <= m_grid.GetTitleWidth()) {
            // The select-all corner.
            if (m_grid.HasOption(vgoAutoSelectCol) && m_grid.HasOption(vgoAutoSelectRow) &&
                m_grid.HasOption(vgoMultiSelect))
                m_grid.SelectRange(0, 0, m_grid.GetRows() - 1, m_grid.GetCols() - 1);
            return;
        }
        if (!LinesAt(p, row, col))
            return;
        const QRect title = TitleRect(col);
        // The target is one pixel larger than the glyph on each side. Returning here leaves
        // m_pressed unset, so a press on the glyph does not select, move or sort the column.
        if (m_grid.HasOption(vgoShowFilter) && FilterButtonRect(col).adjusted(-1, -1, 1, 1).contains(point)) {
            m_filterButtonDown = true;
            m_filterMenuCol = col;
            update(title);
            return;
        }
        m_pressedRow = row;
        m_pressedCol = col;
        m_pressed = true;
        m_dragging = false;
        // The drag arrow starts from the title's corner, not from the pointer.
        m_titleOrigin = m_arrowPos = title.topLeft();
        if (selects)
            m_grid.SelectRange(0, extend ? m_grid.GetCurrentCol() : col, m_grid.GetRows() - 1, col);
        update();
        return;
    }
    if (!LinesAt(p, row, col))
        return;
    const QRect title = TitleRect(row);
    m_pressedRow = row;
    m_pressedCol = col;
    m_pressed = true;
    m_dragging = false;
    m_titleOrigin = m_arrowPos = title.topLeft();
    if (selects)
        m_grid.SelectRange(extend ? m_grid.GetCurrentRow() : row, 0, row, m_grid.GetCols() - 1);
    update();
}

// A move does one of three things: extends the line selection, drags a title, or goes on to the
// grid. The first two need a pressed title and the left button, and SelectsLines keeps them apart.
void TInnerPanel::MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, QPoint point)
{
    const QPoint p = ToGrid(point);
    const bool leftHeld = buttons.testFlag(Qt::LeftButton);
    TInnerPanel *other = IsColumnBar() ? m_grid.RowTitlePanel() : m_grid.ColumnTitlePanel();
    const bool alongX = IsColumnBar();
    // While the pointer has not moved along the bar's axis, the selection made by MouseDown
    // stands, including one extended with Shift.
    const int moved = alongX ? point.x() - m_selectOrigin.x() : point.y() - m_selectOrigin.y();
    if (m_pressed && leftHeld && moved != 0 && SelectsLines()) {
        int row = -1;
        int col = -1;
        LinesAt(p, row, col);
        if (alongX) {
            m_grid.SelectRange(0, m_pressedCol, m_grid.GetRows() - 1, col);
            m_grid.ScrollCellIntoView(-1, col);
        } else {
            m_grid.SelectRange(m_pressedRow, 0, row, m_grid.GetCols() - 1);
            m_grid.ScrollCellIntoView(row, -1);
        }
        update();
        if (AllSelected() && other)
            other->update();
    } else if (m_pressed && leftHeld && m_grid.HasOption(alongX ? vgoColMoving : vgoRowMoving)) {
        const int distance = alongX ? point.x() - m_pressPoint.x() : point.y() - m_pressPoint.y();
        // A shake of up to 2 pixels is still a click that may sort; the third pixel starts the
        // drag. Once started, it lasts until the release, even if the pointer comes back.
        if (!m_dragging && qAbs(distance) > DragThreshold) {
            MoveDragArrow();
            m_dragging = true;
        }
        if (m_dragging) {
            // The arrow keeps the distance between press point and title corner. With the title at
            // 140 and the press at 150, a pointer at 170 puts the arrow at 160.
            m_arrowPos = m_titleOrigin + point - m_pressPoint;
            MoveDragArrow();
            return; // the grid does not see a title being dragged
        }
    }
    if (m_dragging)
        return;
    // Borders dragged from the bar run as the grid's own drags.
    QMouseEvent gridMove(QEvent::MouseMove, QPointF(p), QPointF(m_grid.mapToGlobal(p)), Qt::NoButton, buttons, shift);
    m_grid.Mouse().MouseMove(&gridMove);
}

void TInnerPanel::MoveDragArrow()
{
    // Created by the first drag and reused by later ones; the bar owns it as its parent.
    if (!m_dragArrow) {
        m_dragArrow =
            new TDragControl(*this, TitleGlyph(IsColumnBar() ? TTitleGlyph::ArrowDown : TTitleGlyph::ArrowRight));
    }
    // The arrow slides along one axis only, whatever the pointer does on the other, and is placed
    // in screen coordinates because it is a window of its own.
    const QPoint local = IsColumnBar() ? QPoint(m_arrowPos.x(), 0) : QPoint(0, m_arrowPos.y());
    m_dragArrow->move(mapToGlobal(local));
    if (!m_dragArrow->isVisible()) {
        m_dragArrow->show();
        update();
    }
}

void TInnerPanel::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers /*shift*/, QPoint point)
{
    bool sortNow = m_grid.HasOption(vgoSorting);
    const bool left = button == Qt::LeftButton;
    if (m_pressed) {
        m_pressed = false;
        // m_dragging is set only after MoveDragArrow has run, so the arrow exists here.
        if (m_dragging) {
            MoveDragArrow();
            m_dragArrow->hide();
            m_dragging = false;
            // The drop place follows the arrow, not the pointer.
            const QPoint p = ToGrid(m_arrowPos);
            int row = -1;
            int col = -1;
            LinesAt(p, row, col);
            const int target = IsColumnBar() ? col : row;
            const int from = IsColumnBar() ? m_pressedCol : m_pressedRow;
            if (target != -1 && from != -1 && target != from) {
                // The arrow's edge in the far half of the line puts the
                // title after it, in the near half before it.
                int nearEdge = 0;
                int farEdge = 0;
                LineExtent(target, nearEdge, farEdge);
                // For edges of 100 and 160 the middle is 130. The value of to is the title's index
                // after the move: dragging 5 back onto 2 gives 2 below 130 and 3 from there on,
                // while dragging 1 forward onto 4 gives 3 below 130 and 4 from there on.
                const int middle = farEdge - (farEdge - nearEdge) / 2;
                const int at = IsColumnBar() ? p.x() : p.y();
                const bool backward = IsColumnBar() ? point.x() < m_pressPoint.x() : point.y() < m_pressPoint.y();
                int to = target;
                if (backward && at >= middle)
                    to = target + 1;
                else if (!backward && at < middle)
                    to = target - 1;
                if (IsColumnBar())
                    m_grid.MoveCols(from, 1, to);
                else
                    m_grid.MoveRows(from, 1, to);
            }
            sortNow = false; // a drag never sorts
        }
    }
    if (IsColumnBar() && m_pressedCol != -1 && left) {
        update();
        if (sortNow) {
            // The first sort uses direction 1, and a further click on the same column switches
            // between 1 and 0. Another column takes over the direction in force. The indicator
            // changes only if SortByColumn reports success.
            int direction = m_grid.GetSortDirection();
            if (m_grid.GetSortIndicatorCol() == -1)
                direction = 1;
            else if (m_pressedCol == m_grid.GetSortIndicatorCol())
                direction = direction != 0 ? 0 : 1;
            if (m_grid.Model().DataMutation().SortByColumn(m_pressedCol, direction))
                m_grid.SetSortIndicator(m_pressedCol, direction);
        }
    } else if (!IsColumnBar() && m_pressedRow != -1 && left) {
        update();
    }
    if (IsColumnBar() && m_filterButtonDown && left && m_filterMenuCol != -1) {
        m_filterButtonDown = false;
        const int col = m_filterMenuCol;
        const QRect title = TitleRect(col);
        update(title);
        BuildFilterMenu();
        // The popup call returns at once, and the next press resets m_filterMenuCol, so the menu's
        // column is kept separately until an item is chosen.
        m_menuCol = col;
        const TVorColumn *column = m_grid.GetColumn(col);
        const QList<QAction *> items = m_filterMenu->actions();
        const int kind = column ? column->GetFilterKind() : 0;
        for (QAction *item : items)
            item->setChecked(item->data().toInt() == kind);
        const QPoint at(RightEdge(title) - TitleGlyph(TTitleGlyph::FilterDown).width() - 3, height());
        m_filterMenu->popup(mapToGlobal(at));
    }
    m_filterButtonDown = false;
    m_pressPoint = QPoint(-1, -1);
    // Called on every release, since the press may have started sizing a border instead of
    // pressing a title.
    m_grid.Mouse().EndBorderSizing(ToGrid(point), button);
}

void TInnerPanel::Click()
{
    // A press on the corner, a border or the filter glyph leaves the pressed column at -1, so it
    // raises no title click.
    if (IsColumnBar()) {
        if (m_pressedCol != -1 && m_grid.OnClickColumnTitle)
            m_grid.OnClickColumnTitle(&m_grid, m_pressedCol);
    } else if (m_pressedRow != -1 && m_grid.OnClickRowTitle) {
        m_grid.OnClickRowTitle(&m_grid, m_pressedRow);
    }
}

// True means the double click hit a column border, even if there is no column object to fit; the
// caller then does not treat it as a press.
bool TInnerPanel::DblClick(QPoint point)
{
    int col = -1;
    if (!m_grid.HasOption(vgoColSizing) || !m_grid.Mouse().BorderAt(TAxisKind::Cols, point, col))
        return false;
    if (TVorColumn *column = m_grid.GetColumn(col))
        column->BestFitWidth();
    return true;
}

// --- the filter menu

QMenu *TInnerPanel::FilterMenu() const
{
    return m_filterMenu;
}

// One menu serves all columns. Its items read m_menuCol when they are triggered, not when they are
// built, so MouseUp has to set it before the menu can be used.
void TInnerPanel::BuildFilterMenu()
{
    if (m_filterMenu)
        return;
    m_filterMenu = new QMenu(this);
    auto *group = new QActionGroup(m_filterMenu);
    group->setExclusive(true);
    for (int kind = 0; kind < 5; ++kind) {
        QAction *item = m_filterMenu->addAction(QString::fromUtf16(FilterMenuCaptions[kind]));
        item->setCheckable(true);
        item->setData(kind);
        group->addAction(item);
        QObject::connect(item, &QAction::triggered, this, [this, kind] { FilterMenuClick(m_menuCol, kind); });
    }
}

void TInnerPanel::FilterMenuClick(int col, int kind)
{
    TVorColumn *column = m_grid.GetColumn(col);
    if (!column)
        return;
    // The top-10 and custom filters take their settings from a dialog; a
    // cancelled dialog leaves the filter as it was.
    if ((kind == 1 || kind == 2) && !m_grid.ViewCommands().RunFilterDialog(m_grid, col, kind))
        return;
    // A changed kind swaps the glyph, so the title is repainted over the bar's full height.
    if (column->GetFilterKind() != kind) {
        column->SetFilterKind(quint8(kind));
        const QRect title = TitleRect(col);
        update(MakeRect(title.left(), 0, RightEdge(title), height()));
    }
    // Runs even if the kind stayed the same, because the dialog may have changed the settings of a
    // filter that was already on.
    m_grid.Model().DataMutation().ApplyFilters();
}
