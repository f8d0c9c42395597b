/*
 * Scrolls a sheet by two scroll bars and works out which rows and columns are in view. Requests
 * from the bars, and from the wheel unless its caller takes the lines over, go to Scroll:
 * HandleScroll moves the bar first, then the view's origin is derived from it as the axis space
 * less the bar position. Setting a bar position alone therefore moves nothing on screen until
 * Scroll runs. Outside invoice pages positions are snapped to line starts, which is measured by
 * putting a trial origin into the view and restoring it afterwards. UpdateScrollBars fits the
 * ranges to the page size and does nothing until Shown has cleared m_notShownYet.
 */
#include "sheet/GridScroller.h"

#include <QApplication>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>

#include "model/AxisSteps.h"
#include "platform/canvas/CanvasTypes.h"
#include "model/SheetModel.h"

namespace {

// Rows (columns) a page scrolls by: the first line found and the 17 after it.
constexpr int PageLines = 18;
// An invoice page scrolls at least this many pixels a line or a page.
constexpr int InvoiceMinStep = 18;
// Above this many rows (columns) an invoice page stops following a dragged thumb.
constexpr int InvoiceTrackingLimit = 4999;
// A wheel notch, in eighths of a degree.
constexpr int WheelNotch = 120;

// The bars have the flat classic look of the desktop the templates come from.
// It also costs a fraction of what gradient styles cost to draw, and a full
// repaint of the sheet repaints its bars. Shared by every sheet; owned by the
// application. Nil where the platform has no such style (the bars then take
// the sheet's).
QStyle *BarStyle()
{
    // The guarded pointer turns null when the application deletes the style, so a later
    // application object gets a new one instead of a dangling pointer.
    static QPointer<QStyle> style;
    if (!style && qApp) {
        style = QStyleFactory::create(QStringLiteral("Windows"));
        if (style)
            style->setParent(qApp);
    }
    return style;
}

} // namespace

// The view is asked for its widget and its sheet's settings already here, so it must be able to
// answer before it hands itself over. The bars are children of its widget.
TGridScroller::TGridScroller(IScrolledView &view) : m_view(view)
{
    auto *horz = new QScrollBar(Qt::Horizontal, &view.Widget());
    auto *vert = new QScrollBar(Qt::Vertical, &view.Widget());
    // QWidget::setStyle takes no ownership, which is why one style can serve both bars and outlive
    // them.
    if (QStyle *style = BarStyle()) {
        horz->setStyle(style);
        vert->setStyle(style);
    }
    m_horz = std::make_unique<TScrollBarAdapter>(
        horz, [this](TScrollCode code, int track) { Scroll(TScrollBarKind::Horz, code, track); });
    m_vert = std::make_unique<TScrollBarAdapter>(
        vert, [this](TScrollCode code, int track) { Scroll(TScrollBarKind::Vert, code, track); });
    // Comes last because the client size it measures depends on both adapters.
    ScrollBarsChanged();
}

TGridScroller::~TGridScroller() = default;

// --- the client area

int TGridScroller::BarExtent() const
{
    // Measures with the style the bars are drawn in; the widget's own style could give another
    // thickness and leave a gap or an overlap.
    const QStyle *bars = BarStyle();
    const QStyle *style = bars ? bars : m_view.Widget().style();
    return style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &m_view.Widget());
}

int TGridScroller::ClientWidth() const
{
    // A widget 400 pixels wide with a shown 17 pixel bar has a client width of 383. The lower
    // limit of 0 covers a widget narrower than its bar.
    return qMax(0, m_view.Widget().width() - (m_vert->IsShown() ? BarExtent() : 0));
}

int TGridScroller::ClientHeight() const
{
    return qMax(0, m_view.Widget().height() - (m_horz->IsShown() ? BarExtent() : 0));
}

void TGridScroller::PlaceBars()
{
    // Each bar stops where the client area ends, so with both shown the corner between them stays
    // free. The result depends on which bars show, so this has to run again after a range change.
    const int extent = BarExtent();
    if (QScrollBar *bar = m_vert->Bar())
        bar->setGeometry(m_view.Widget().width() - extent, 0, extent, ClientHeight());
    if (QScrollBar *bar = m_horz->Bar())
        bar->setGeometry(0, m_view.Widget().height() - extent, ClientWidth(), extent);
}

// --- axes

bool TGridScroller::HasBar(TScrollBarKind kind) const
{
    const TScrollStyle style = Sheet().GetScrollBars();
    return style == ssBoth || (kind == TScrollBarKind::Horz ? style == ssHorizontal : style == ssVertical);
}

bool TGridScroller::SnapsToLines() const
{
    return Sheet().GetGridType() != gtInvoice;
}

bool TGridScroller::Locked() const
{
    // An open update holds back repaints and the resync in UpdateScrollBars, but Scroll still
    // moves the bar and the origin.
    return Sheet().GetUpdateCount() > 0;
}

QRect TGridScroller::LineRect(TAxisKind axis, int index, bool frozenRule) const
{
    // A row is measured by its cell in column 0 and a column by its cell in row 0, so the edge
    // across the axis means nothing to callers.
    return axis == TAxisKind::Rows ? m_view.CellBounds(index, 0, frozenRule) : m_view.CellBounds(0, index, frozenRule);
}

int TGridScroller::Near(TAxisKind axis, const QRect &r) const
{
    return axis == TAxisKind::Rows ? r.top() : r.left();
}

int TGridScroller::Far(TAxisKind axis, const QRect &r) const
{
    return axis == TAxisKind::Rows ? BottomEdge(r) : RightEdge(r);
}

int TGridScroller::LineCount(TAxisKind axis) const
{
    return axis == TAxisKind::Rows ? Sheet().GetRows() : Sheet().GetCols();
}

int TGridScroller::LineSize(TAxisKind axis, int index) const
{
    return m_view.Model().Axis(axis).Size(index);
}

int TGridScroller::ClientExtent(TAxisKind axis) const
{
    return axis == TAxisKind::Rows ? ClientHeight() : ClientWidth();
}

int TGridScroller::Space(TAxisKind axis) const
{
    return axis == TAxisKind::Rows ? Sheet().GetTopSpace() : Sheet().GetLeftSpace();
}

int TGridScroller::Origin(TAxisKind axis) const
{
    return axis == TAxisKind::Rows ? m_view.GetOriginY() : m_view.GetOriginX();
}

void TGridScroller::SetOrigin(TAxisKind axis, int origin)
{
    // SetScrollState takes the whole state at once; the other axis and the first lines are passed
    // back unchanged.
    if (axis == TAxisKind::Rows)
        m_view.SetScrollState(m_view.GetOriginX(), origin, m_view.GetTopRow(), m_view.GetLeftCol());
    else
        m_view.SetScrollState(origin, m_view.GetOriginY(), m_view.GetTopRow(), m_view.GetLeftCol());
}

int TGridScroller::ScrollAreaNear(TAxisKind axis) const
{
    return axis == TAxisKind::Rows ? m_view.ScrollAreaTop() : m_view.ScrollAreaLeft();
}

int TGridScroller::FirstScrollingLine(TAxisKind axis) const
{
    return axis == TAxisKind::Rows ? m_view.GetTopRow() : m_view.GetLeftCol();
}

int TGridScroller::PageExtent(TScrollBarKind kind) const
{
    if (kind == TScrollBarKind::Vert)
        return ClientHeight();
    // The horizontal page is measured as if the vertical bar showed, so that
    // the vertical bar coming never leaves the last columns out of reach.
    return qMax(0, ClientWidth() - (m_vert->IsShown() ? 0 : BarExtent()));
}

// Sets the range so that the last position equals the excess: an excess of 300 with an extent of
// 500 gives a range of 800 and a page of 501, and 800 - 501 + 1 is 300 again. No excess empties
// the range.
void TGridScroller::SetRangeForExcess(TScrollBarKind kind, int excess)
{
    const int extent = PageExtent(kind);
    if (excess > 0)
        Bar(kind).SetRange(excess + extent, extent + 1);
    else
        Bar(kind).SetRange(0, 0);
}

// --- scroll bars

void TGridScroller::UpdateScrollBars()
{
    // The second flag stops re-entry: settling the positions below calls into the view and may
    // fire OnLeftTopChange, either of which can lead back here.
    if (m_notShownYet || m_scrollBarsUpdating)
        return;
    // Read before the ranges change, since a new range may move the position; settle puts these
    // back.
    const int oldH = m_horz->Pos();
    const int oldV = m_vert->Pos();
    const QSize clientBefore(ClientWidth(), ClientHeight());
    const auto excessX = [&] {
        return qMax(0, Sheet().GetPageWidth() + Sheet().GetLeftSpace() + Sheet().GetRightSpace() - ClientWidth());
    };
    const auto excessY = [&] {
        return qMax(0, Sheet().GetPageHeight() + Sheet().GetTopSpace() + Sheet().GetBottomSpace() - ClientHeight());
    };
    // The order matters: the horizontal range can bring a bar that lowers the client height, so
    // the vertical excess is computed after it. If the vertical bar then changes the client width,
    // the horizontal excess is computed once more.
    int excessH = excessX();
    if (HasBar(TScrollBarKind::Horz))
        SetRangeForExcess(TScrollBarKind::Horz, excessH);
    const int widthBefore = ClientWidth();
    const int excessV = excessY();
    if (HasBar(TScrollBarKind::Vert))
        SetRangeForExcess(TScrollBarKind::Vert, excessV);
    if (ClientWidth() != widthBefore) { // the vertical bar came or went
        excessH = excessX();
        if (HasBar(TScrollBarKind::Horz))
            SetRangeForExcess(TScrollBarKind::Horz, excessH);
    }
    PlaceBars();

    {
        m_scrollBarsUpdating = true;
        struct TDone
        {
            // Clears the flag on leaving the block by whatever path, an exception included; a flag
            // left set would turn off later updates.
            bool &Flag;
            ~TDone() { Flag = false; }
        } done{m_scrollBarsUpdating};
        // While locked, hidden or suppressed, old positions are not restored and the sheet is not
        // scrolled; an axis that has lost its excess still returns to its start.
        const bool sync = !Locked() && m_view.Widget().isVisible() && !m_suppressScrollSync;
        const auto settle = [&](TScrollBarKind kind, int excess, bool wasShown, int oldPos) {
            const TAxisKind axis = AxisOf(kind);
            // The axis has just stopped overflowing: its bar goes to 0 and its origin back to the
            // leading space. Otherwise the old position is restored and Resync snaps it and moves
            // the origin along.
            if (excess == 0 && wasShown) {
                Bar(kind).SetPos(0);
                SetOrigin(axis, Space(axis));
                m_view.LayoutTitlePanels();
                UpdateLeftTop();
                if (sync)
                    m_view.Widget().update();
            } else if (sync) {
                SetScrollPosition(oldPos, kind);
                Scroll(kind, TScrollCode::Resync);
            }
        };
        settle(TScrollBarKind::Horz, excessH, m_horzBarShown, oldH);
        settle(TScrollBarKind::Vert, excessV, m_vertBarShown, oldV);
    }
    // Stored after settle, which needs the previous values to notice that an excess has gone. They
    // record the excess, not whether the sheet allows a bar.
    m_horzBarShown = excessH > 0;
    m_vertBarShown = excessV > 0;
    // Needed even after a resync: Scroll returns early when the origin stays the same, yet a
    // changed client size can alter the last visible line.
    UpdateLeftTop();
    // A bar that came or went changed the client area the title bars span.
    if (QSize(ClientWidth(), ClientHeight()) != clientBefore)
        m_view.LayoutTitlePanels();
}

// Moves the bar alone. A caller that wants the sheet to follow has to call Scroll afterwards, as
// ScrollCellIntoView does with Resync.
void TGridScroller::SetScrollPosition(int pos, TScrollBarKind kind)
{
    if (!m_view.WindowExists())
        return;
    Bar(kind).SetPos(pos);
}

// Brings bars and origin back to the start together, without needing a window. The first row and
// column are kept, nothing is repainted and no event fires; UpdateLeftTop finds the lines anew.
void TGridScroller::ResetPositions()
{
    m_horz->SetPos(0);
    m_vert->SetPos(0);
    m_view.SetScrollState(Sheet().GetLeftSpace(), Sheet().GetTopSpace(), m_view.GetTopRow(), m_view.GetLeftCol());
}

void TGridScroller::ScrollBarsChanged()
{
    // During an open update UpdateScrollBars does not resync the positions; here both axes go to
    // position 0 first, provided the window exists.
    if (Locked()) {
        Scroll(TScrollBarKind::Horz, TScrollCode::Top);
        Scroll(TScrollBarKind::Vert, TScrollCode::Top);
    }
    m_horz->SetAllowed(HasBar(TScrollBarKind::Horz));
    m_vert->SetAllowed(HasBar(TScrollBarKind::Vert));
    if (!HasBar(TScrollBarKind::Horz))
        m_horz->SetRange(0, 0);
    if (!HasBar(TScrollBarKind::Vert))
        m_vert->SetRange(0, 0);
    PlaceBars();
    UpdateScrollBars();
}

// Pulls the origin back when the sheet has become shorter than its scroll position, and tells
// whether it had to. With a space of 10 and an origin of -290 the position is 300; a maximum of
// 250 makes the origin -240 and the answer true. Within the maximum the origin stays and the bar
// is set to match it. It neither repaints nor updates the first visible lines.
bool TGridScroller::ClampScrollPosition(TScrollBarKind kind)
{
    const TAxisKind axis = AxisOf(kind);
    const int maxPos = MaxScrollPos(kind);
    const int current = Space(axis) - Origin(axis);
    const int pos = qMin(maxPos, current);
    SetOrigin(axis, Space(axis) - pos);
    Bar(kind).SetPos(pos);
    return maxPos < current;
}

void TGridScroller::Wheel(int deltaX, int deltaY, const std::function<void(bool down)> &lines)
{
    const auto line = [&](bool down) {
        if (lines)
            lines(down);
        else
            Scroll(TScrollBarKind::Vert, down ? TScrollCode::LineDown : TScrollCode::LineUp);
    };
    // Parts of a notch add up across events, as fine wheels and touchpads send small deltas: three
    // of 50 make 150, which scrolls one line up and leaves 30 for the next event.
    m_wheelY += deltaY;
    // Wheel down (a negative delta) scrolls down a line.
    for (; m_wheelY <= -WheelNotch; m_wheelY += WheelNotch)
        line(true);
    for (; m_wheelY >= WheelNotch; m_wheelY -= WheelNotch)
        line(false);
    m_wheelX += deltaX;
    for (; m_wheelX <= -WheelNotch; m_wheelX += WheelNotch)
        Scroll(TScrollBarKind::Horz, TScrollCode::LineDown);
    for (; m_wheelX >= WheelNotch; m_wheelX -= WheelNotch)
        Scroll(TScrollBarKind::Horz, TScrollCode::LineUp);
}

// --- scroll messages

void TGridScroller::Scroll(TScrollBarKind kind, TScrollCode code, int trackPos)
{
    if (!m_view.WindowExists() || code == TScrollCode::EndScroll)
        return;
    // The editor is hidden before anything is computed, so even a request that moves nothing
    // closes it.
    m_view.HideEditor();
    m_scrollKind = kind;
    // False means the request is to be ignored, such as a thumb drag the sheet does not follow. On
    // true the bar holds the new position, possibly the old one.
    if (!HandleScroll(kind, code, trackPos))
        return;
    const TAxisKind axis = AxisOf(kind);
    // With a space of 10 and a bar position of 45 the origin becomes -35. An unchanged origin ends
    // here, which spares the layout, the repaint and the ViewMoved notice.
    const int origin = Space(axis) - Bar(kind).Pos();
    if (origin == Origin(axis))
        return;
    SetOrigin(axis, origin);
    UpdateLeftTop();
    m_scrollRepainting = true;
    m_view.LayoutTitlePanels();
    if (!Locked() && m_view.Widget().isVisible())
        m_view.Widget().update();
    m_scrollRepainting = false;
    m_view.ViewMoved();
}

// Returns the size of the line that a step has to pass, found by its position at the edge. With
// the edge at 40 and a row spanning 30 to 50, both directions find that row and give 20. Hidden
// lines are skipped, as their size of 0 would make a step without movement. The result is 0 when
// no line lies beyond the edge.
int TGridScroller::LineAmount(TAxisKind axis, bool up) const
{
    // The edge of the scrolling area: below (right of) the frozen lines and
    // the title bar; the client edge on an invoice page.
    const int edge =
        Sheet().GetGridType() == gtInvoice
            ? 0
            : (axis == TAxisKind::Rows ? Sheet().RowBottom(Sheet().FrozenRowCount() - 1) + Sheet().GetTitleHeight()
                                       : Sheet().ColRight(Sheet().FrozenColCount() - 1) + Sheet().GetTitleWidth());
    const int count = LineCount(axis);
    const int first = FirstScrollingLine(axis);
    int amount = 0;
    if (up) {
        for (int i = qMin(first, count - 1); i >= 0; --i) {
            if (LineSize(axis, i) > 0 && Near(axis, LineRect(axis, i, true)) < edge) {
                amount = LineSize(axis, i);
                break;
            }
        }
    } else {
        for (int i = qMax(first, 0); i < count; ++i) {
            if (LineSize(axis, i) > 0 && Far(axis, LineRect(axis, i, true)) > edge) {
                amount = LineSize(axis, i);
                break;
            }
        }
    }
    return amount;
}

// Finds the starting line as LineAmount does, then adds up to 18 line sizes from it. Hidden lines
// count among the 18 but add nothing, and the sheet's end cuts the sum short: going up from row 5
// with rows of 20 gives six rows, 120 pixels.
int TGridScroller::PageAmount(TAxisKind axis, bool up) const
{
    const int edge =
        Sheet().GetGridType() == gtInvoice
            ? 0
            : (axis == TAxisKind::Rows ? Sheet().RowBottom(Sheet().FrozenRowCount() - 1) + Sheet().GetTitleHeight()
                                       : Sheet().ColRight(Sheet().FrozenColCount() - 1) + Sheet().GetTitleWidth());
    const int count = LineCount(axis);
    const int first = FirstScrollingLine(axis);
    int found = -1;
    if (up) {
        for (int i = qMin(first, count - 1); i >= 0 && found < 0; --i) {
            if (LineSize(axis, i) > 0 && Near(axis, LineRect(axis, i, true)) < edge)
                found = i;
        }
    } else {
        for (int i = qMax(first, 0); i < count && found < 0; ++i) {
            if (LineSize(axis, i) > 0 && Far(axis, LineRect(axis, i, true)) > edge)
                found = i;
        }
    }
    if (found < 0)
        return 0;
    int amount = 0;
    for (int n = 0; n < PageLines; ++n) {
        const int i = up ? found - n : found + n;
        if (i < 0 || i >= count)
            break;
        amount += LineSize(axis, i);
    }
    return amount;
}

// Measured at the present origin, so it also holds for a long sheet already scrolled to its end.
// HandleScroll uses it to refuse further movement forward. Invoice pages answer false so that they
// can scroll on past their last line.
bool TGridScroller::SheetFits(TAxisKind axis) const
{
    if (Sheet().GetGridType() == gtInvoice)
        return false;
    const int count = LineCount(axis);
    if (count == 0)
        return true;
    return Far(axis, LineRect(axis, count - 1, true)) <= ClientExtent(axis);
}

// Returns pos moved to the start of the line at the edge of the scrolling area. With no frozen
// lines or space and rows of 20, position 50 lies inside row 2 and becomes 40.
int TGridScroller::Snapped(TScrollBarKind kind, int pos)
{
    if (!SnapsToLines())
        return pos;
    const TAxisKind axis = AxisOf(kind);
    const int savedOrigin = Origin(axis);
    // A trial origin: the line rectangles below are measured as if the sheet stood at pos. It must
    // be put back before returning, or Scroll would compare against the wrong origin.
    SetOrigin(axis, Space(axis) - pos);
    const int areaNear = ScrollAreaNear(axis);
    const int count = LineCount(axis);
    int first = LineAtPosition(axis, areaNear, -1, -1, true);
    if (first < 0)
        first = 0;
    // Example: ten rows of 20 in a client of 95 end at position 105, inside row 5. Rows 5 to 9
    // need 100 pixels, more than 95, so row 6 starts the view and the result is 120, beyond the
    // maximum; SetWithExtension then lengthens the range.
    if (pos == MaxScrollPos(kind)) {
        // At the end a line cut at the top would leave the last line
        // short: the next line starts the view.
        int rest = 0;
        for (int i = first; i < count; ++i)
            rest += LineSize(axis, i);
        if (rest > ClientExtent(axis) - areaNear)
            first = qMin(first + 1, count - 1);
    }
    if (first >= 0 && first < count)
        pos += Near(axis, LineRect(axis, first, true)) - areaNear;
    SetOrigin(axis, savedOrigin);
    return pos;
}

// Moves the bar back to the start of the line it stands in. Unlike Snapped it has no special rule
// for the end, since it serves the upward steps. The origin is restored here; Scroll derives the
// new one from the bar.
void TGridScroller::SnapCurrentToLineStart(TScrollBarKind kind)
{
    if (!SnapsToLines())
        return;
    const TAxisKind axis = AxisOf(kind);
    const int savedOrigin = Origin(axis);
    const int pos = Bar(kind).Pos();
    SetOrigin(axis, Space(axis) - pos);
    const int areaNear = ScrollAreaNear(axis);
    int first = LineAtPosition(axis, areaNear, -1, -1, true);
    if (first < 0)
        first = 0;
    int shift = 0;
    if (first < LineCount(axis)) {
        const int lineNear = Near(axis, LineRect(axis, first, true));
        shift = lineNear - areaNear;
    }
    SetOrigin(axis, savedOrigin);
    if (shift != 0)
        SetScrollPosition(pos + shift, kind);
}

void TGridScroller::SetWithExtension(TScrollBarKind kind, int pos)
{
    // A snapped end position may exceed the range, as 120 does with a maximum of 105. The range is
    // made to end at pos first, so that the bar can take it. The next UpdateScrollBars computes
    // the range from the page size again.
    if (SnapsToLines() && pos > MaxScrollPos(kind) && HasBar(kind))
        SetRangeForExcess(kind, pos);
    SetScrollPosition(pos, kind);
}

// Turns a scroll code into a bar position and leaves the origin to Scroll. True with an untouched
// bar is the answer for a forward request when the last line is already in view.
bool TGridScroller::HandleScroll(TScrollBarKind kind, TScrollCode code, int trackPos)
{
    const TAxisKind axis = AxisOf(kind);
    TScrollBarAdapter &bar = Bar(kind);
    if (code == TScrollCode::ThumbTrack) {
        if (!SnapsToLines()) {
            // Invoice pages follow the thumb pixel by pixel up to 4999 lines; from 5000 on the
            // drag is ignored here and ThumbPosition does the move.
            if (LineCount(axis) > InvoiceTrackingLimit)
                return false;
            SetScrollPosition(trackPos, kind);
            return true;
        }
        const bool tracking =
            kind == TScrollBarKind::Vert ? Sheet().GetVertScrollTracking() : Sheet().GetHorzScrollTracking();
        if (!tracking)
            return false;
    }
    if (code == TScrollCode::Bottom) {
        if (SheetFits(axis))
            return true;
        SetWithExtension(kind, Snapped(kind, bar.MaxPos()));
        return true;
    }

    int lineAmount = 0;
    int pageAmount = 0;
    // Relies on the order of TScrollCode: a line or page code placed after PageDown would get an
    // amount of 0.
    if (code <= TScrollCode::PageDown) {
        lineAmount = LineAmount(axis, code == TScrollCode::LineUp);
        pageAmount = PageAmount(axis, code == TScrollCode::PageUp);
        // An invoice page can scroll where there is no line to measure, such as its margins, so a
        // missing amount becomes 18 pixels instead of stopping the scroll.
        if (!SnapsToLines()) {
            lineAmount = lineAmount < 1 ? InvoiceMinStep : lineAmount;
            pageAmount = pageAmount < 1 ? InvoiceMinStep : pageAmount;
        }
    }
    switch (code) {
    case TScrollCode::LineUp:
        // With rows of 20 and the bar at 50, the cut row 2 gives a step of 20; position 30 lies in
        // row 1 and the snap makes it 20, so the view starts at a whole row.
        SetScrollPosition(bar.Pos() - lineAmount, kind);
        SnapCurrentToLineStart(kind);
        return true;
    case TScrollCode::LineDown:
        if (SheetFits(axis))
            return true;
        SetWithExtension(kind, bar.Pos() + lineAmount);
        return true;
    case TScrollCode::PageUp:
        SetScrollPosition(bar.Pos() - pageAmount, kind);
        SnapCurrentToLineStart(kind);
        return true;
    case TScrollCode::PageDown: {
        if (SheetFits(axis))
            return true;
        int pos = bar.Pos() + pageAmount;
        // A page beyond the end is cut back to the snapped end, which keeps the last line whole.
        if (pos > bar.MaxPos())
            pos = Snapped(kind, bar.MaxPos());
        SetWithExtension(kind, pos);
        return true;
    }
    case TScrollCode::ThumbPosition:
    case TScrollCode::ThumbTrack:
    case TScrollCode::Resync: {
        // Resync ignores trackPos and settles the sheet on the position the bar already has.
        // Dragging forward is refused once the last line shows; dragging back still works.
        const int pos = code == TScrollCode::Resync ? bar.Pos() : trackPos;
        if (pos > bar.Pos() && SheetFits(axis))
            return true;
        SetWithExtension(kind, Snapped(kind, pos));
        return true;
    }
    case TScrollCode::Top:
        SetScrollPosition(0, kind);
        return true;
    default:
        return true;
    }
}

// --- scrolling a cell into view

void TGridScroller::ScrollFarEdgeIntoView(TScrollBarKind kind, const QRect &r)
{
    const TAxisKind axis = AxisOf(kind);
    const int extent = ClientExtent(axis);
    // Puts the cell's far edge on the client's far edge: from position 40, a far edge at 530 in an
    // extent of 500 gives 70. With rows of 20 and no frozen lines that cuts row 3, so row 4 starts
    // the view and the position becomes 80.
    int pos = Bar(kind).Pos() + Far(axis, r) - extent;
    const int savedOrigin = Origin(axis);
    SetOrigin(axis, Space(axis) - pos);
    const int areaNear = ScrollAreaNear(axis);
    const int count = LineCount(axis);
    int first = LineAtPosition(axis, areaNear, -1, -1, true);
    if (first < 0)
        first = 0;
    if (first < count) {
        // A first line cut at the top gives way to the next one, so that the
        // cell stays whole and the view starts cleanly at a line.
        bool next = Near(axis, LineRect(axis, first, true)) < areaNear;
        if (!next && pos == MaxScrollPos(kind)) {
            int rest = 0;
            for (int i = first; i < count; ++i)
                rest += LineSize(axis, i);
            next = rest > extent - areaNear;
        }
        if (next)
            first = qMin(first + 1, count - 1);
        pos += Near(axis, LineRect(axis, first, true)) - areaNear;
    }
    // The trial origin has to go before Resync, as Scroll would otherwise see no difference and
    // skip the repaint.
    SetOrigin(axis, savedOrigin);
    SetScrollPosition(pos, kind);
    Scroll(kind, TScrollCode::Resync);
}

bool TGridScroller::ScrollCellIntoView(int row, int col)
{
    const bool rowValid = !Sheet().IsInvalidRow(row);
    const bool colValid = !Sheet().IsInvalidCol(col);
    if (!rowValid && !colValid)
        return false;
    const QRect r = m_view.CellBounds(rowValid ? row : 0, colValid ? col : 0, true);
    bool scrolled = false;

    // A frozen line in force is always in view: it does not scroll the sheet.
    if (rowValid && row >= Sheet().FrozenRowCount()) {
        if (r.top() > m_view.FrozenAreaBottom()) {
            if (BottomEdge(r) > ClientHeight()) {
                ScrollFarEdgeIntoView(TScrollBarKind::Vert, r);
                m_view.InvalidateRowTitleBar();
                scrolled = true;
            }
        } else if (r.top() < m_view.FrozenAreaBottom()) {
            // A cell starting exactly at the edge is in view already.
            m_view.RedrawOldFocusCell();
            // Brings the cell's start to the edge of the frozen area: at position 200, with that
            // edge at 40 and the cell's top at 10, the new position is 170.
            SetScrollPosition(ScrollPos(TScrollBarKind::Vert) + r.top() - m_view.FrozenAreaBottom(),
                              TScrollBarKind::Vert);
            Scroll(TScrollBarKind::Vert, TScrollCode::Resync);
            m_view.InvalidateRowTitleBar();
            scrolled = true;
        }
    }
    if (colValid && col >= Sheet().FrozenColCount()) {
        // The vertical scroll may have moved the origin: the rectangle again.
        const QRect c = m_view.CellBounds(rowValid ? row : 0, col, true);
        if (c.left() < m_view.FrozenAreaRight()) {
            m_view.RedrawOldFocusCell();
            SetScrollPosition(ScrollPos(TScrollBarKind::Horz) + c.left() - m_view.FrozenAreaRight(),
                              TScrollBarKind::Horz);
            Scroll(TScrollBarKind::Horz, TScrollCode::Resync);
            Sheet().InvalidateColumnTitleBar();
            scrolled = true;
        } else if (c.left() > m_view.FrozenAreaRight() && RightEdge(c) > ClientWidth()) {
            ScrollFarEdgeIntoView(TScrollBarKind::Horz, c);
            Sheet().InvalidateColumnTitleBar();
            scrolled = true;
        }
    }
    return scrolled;
}

// --- the visible range

int TGridScroller::LineAtPosition(TAxisKind axis, int pos, int high, int low, bool unscrolled) const
{
    // Finds the line covering pos between low and high; a negative bound stands for the first or
    // last line. Low above high, as when the whole axis is frozen, gives -1. Note that unscrolled
    // is handed to LineRect inverted, as its frozenRule.
    const int count = LineCount(axis);
    if (count == 0)
        return -1;
    if (low < 0)
        low = 0;
    if (high < 0 || high > count - 1)
        high = count - 1;
    if (low > high)
        return -1;
    // The first line whose far edge lies beyond pos: far edges grow along
    // the axis (0-pixel lines share the edge before them and are passed over).
    int lo = low;
    int hi = high;
    int found = -1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        if (Far(axis, LineRect(axis, mid, !unscrolled)) > pos) {
            found = mid;
            hi = mid - 1;
        } else {
            lo = mid + 1;
        }
    }
    if (found < 0)
        return Far(axis, LineRect(axis, high, !unscrolled)) == pos ? high : -1;
    // The position lies before the first line searched, for instance in the space ahead of the
    // sheet.
    if (Near(axis, LineRect(axis, found, !unscrolled)) > pos)
        return -1;
    return found;
}

// Forgets the visible lines but keeps the origin. OnLeftTopChange is not fired.
void TGridScroller::ClearVisibleRange()
{
    m_bottomRow = m_rightCol = 0;
    m_frozenTopRow = m_frozenLeftCol = m_frozenBottomRow = m_frozenRightCol = 0;
    m_view.SetScrollState(m_view.GetOriginX(), m_view.GetOriginY(), 0, 0);
}

void TGridScroller::UpdateLeftTop()
{
    const int oldTop = m_view.GetTopRow();
    const int oldLeft = m_view.GetLeftCol();
    const int rows = Sheet().GetRows();
    const int cols = Sheet().GetCols();
    const int fixRows = Sheet().FrozenRowCount();
    const int fixCols = Sheet().FrozenColCount();
    const bool frozenRows = fixRows > 0;
    const bool frozenCols = fixCols > 0;
    const bool invoice = Sheet().GetGridType() == gtInvoice;

    // The search starts behind the frozen lines. If it finds nothing these starting values stand,
    // and the limits below bring them into the sheet: three rows, all frozen, give 3 and then 2,
    // and an empty sheet gives 0.
    int top = frozenRows ? fixRows : 0;
    int left = frozenCols ? fixCols : 0;
    m_bottomRow = rows - 1;
    m_rightCol = cols - 1;
    const int x = frozenCols ? m_view.ScrollAreaLeft() : (invoice ? 0 : Sheet().GetLeftSpace());
    const int y = frozenRows ? m_view.ScrollAreaTop() : (invoice ? 0 : Sheet().GetTopSpace());
    const int foundTop = LineAtPosition(TAxisKind::Rows, y, -1, top, false);
    const int foundLeft = LineAtPosition(TAxisKind::Cols, x, -1, left, false);
    if (foundTop >= 0)
        top = foundTop;
    if (foundLeft >= 0)
        left = foundLeft;
    top = qMax(0, qMin(top, rows - 1));
    left = qMax(0, qMin(left, cols - 1));
    // Lines that do not show just before the first line count as in view.
    left = FirstOfHiddenRunBefore(m_view.Model().ColAxis(), left);
    top = FirstOfHiddenRunBefore(m_view.Model().RowAxis(), top);
    m_view.SetScrollState(m_view.GetOriginX(), m_view.GetOriginY(), top, left);

    // The last line reaching the client's far edge.
    const auto lastInView = [&](TAxisKind axis, int first, int last) {
        const int extent = ClientExtent(axis);
        // Binary search for the first line that ends at or beyond the client's edge. In a client
        // of 500 with rows of 30 that is row 16, spanning 480 to 510. When all lines end sooner,
        // the last one is the answer.
        int lo = qMax(first, 0);
        int hi = last;
        int found = -1;
        while (lo <= hi) {
            const int mid = lo + (hi - lo) / 2;
            if (Far(axis, LineRect(axis, mid, true)) >= extent) {
                found = mid;
                hi = mid - 1;
            } else {
                lo = mid + 1;
            }
        }
        if (found >= 0 && Near(axis, LineRect(axis, found, true)) < extent)
            return found;
        return last;
    };
    if (rows > 0)
        m_bottomRow = lastInView(TAxisKind::Rows, top, rows - 1);
    if (cols > 0)
        m_rightCol = lastInView(TAxisKind::Cols, left, cols - 1);

    if (frozenRows || frozenCols) {
        m_frozenTopRow = m_frozenLeftCol = m_frozenBottomRow = m_frozenRightCol = 0;
        if (frozenRows) {
            m_frozenBottomRow = fixRows - 1;
            m_frozenTopRow = qMax(0, LineAtPosition(TAxisKind::Rows, 0, fixRows - 1, 0, false));
            m_frozenBottomRow = lastInView(TAxisKind::Rows, m_frozenTopRow, fixRows - 1);
        }
        if (frozenCols) {
            m_frozenRightCol = fixCols - 1;
            m_frozenLeftCol = qMax(0, LineAtPosition(TAxisKind::Cols, 0, fixCols - 1, 0, false));
            m_frozenRightCol = lastInView(TAxisKind::Cols, m_frozenLeftCol, fixCols - 1);
        }
    }

    const TNotifyEvent &leftTopChange = Sheet().Events().OnLeftTopChange;
    // Fired last, when the new first lines and ranges are stored, so a handler that asks for them
    // gets the new values.
    if ((top != oldTop || left != oldLeft) && leftTopChange)
        leftTopChange(Sheet().Sender());
}

// --- life

void TGridScroller::Shown()
{
    if (!m_notShownYet)
        return;
    // Cleared before the call, because UpdateScrollBars returns at once while it is set.
    m_notShownYet = false;
    UpdateScrollBars();
}

void TGridScroller::Resized()
{
    // The bars are moved and the visible lines found directly, since UpdateScrollBars can be
    // skipped here while loading or suppressed, and returns early before the first show.
    PlaceBars();
    UpdateLeftTop();
    if (!m_suppressScrollSync && !Sheet().GetLoading())
        UpdateScrollBars();
    m_view.LayoutTitlePanels();
    m_view.Widget().update();
    m_view.ViewMoved();
}
