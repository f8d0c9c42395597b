#include "grid/VorGrids.h"

#include "platform/CanvasTypes.h"

#include <exception>

// The update bracket: while UpdateCount is above 0 setters store without
// repainting and formulas wait; the outermost EndUpdate recalculates and
// repaints once.

void TCustomVorGrid::BeginUpdate()
{
    // The focus look is taken off before the sheet changes under it.
    RedrawOldFocusCell();
    ++m_updateCount;
}

void TCustomVorGrid::EndUpdate()
{
    if (m_updateCount > 0) {
        UnlockUpdate(); // recalculates when it reaches 0
    } else {
        // Unbalanced: the count stays at 0 and the sheet still repaints.
        m_updateCount = 0;
        RecalcFormulas(false);
    }
    // An inner level closes without any repaint or layout: that waits for the
    // outermost one.
    if (m_updateCount == 0)
        FinishUpdate();
}

void TCustomVorGrid::EndUpdateNoRecalc()
{
    if (m_updateCount > 0)
        --m_updateCount;
    else
        m_updateCount = 0;
    if (m_updateCount == 0)
        FinishUpdate();
}

void TCustomVorGrid::LayOutRowsFrom(int row)
{
    RecalcPositions(1, row);
    const bool suppressed = m_suppressScrollSync;
    m_suppressScrollSync = true;
    UpdatePageHeight();
    UpdateScrollBars();
    m_suppressScrollSync = suppressed;
    UpdateLeftTop();
    if (m_showPagesLine)
        RefreshPageLines();
}

void TCustomVorGrid::FinishUpdate()
{
    if (m_deferredRowLayout) {
        m_deferredRowLayout = false;
        LayOutRowsFrom(0);
        RepositionEmbeddedObjects();
    }
    LayoutTitlePanels();
    InvalidateGrid();
}

void TCustomVorGrid::UnlockUpdate()
{
    if (m_updateCount <= 0)
        return;
    if (--m_updateCount == 0)
        RecalcFormulas(false);
}

void TCustomVorGrid::RecalcFormulas(bool force)
{
    if (m_updateCount > 0)
        return;
    if (!force && !HasOption(vgoAutoCalFormula))
        return;
    ++m_formulaPassCount;
    RunFormulaPass();
}

TCustomVorGrid::TUpdateGuard::TUpdateGuard(TCustomVorGrid &grid, Mode mode)
    : m_grid(grid), m_mode(mode), m_uncaught(std::uncaught_exceptions())
{
    if (mode == End)
        grid.BeginUpdate();
    else
        ++grid.m_updateCount;
}

TCustomVorGrid::TUpdateGuard::~TUpdateGuard() noexcept(false)
{
    // While an exception passes, the count only falls back: recalculating or
    // repainting a half-changed sheet could throw a second time.
    if (std::uncaught_exceptions() > m_uncaught) {
        if (m_grid.m_updateCount > 0)
            --m_grid.m_updateCount;
        return;
    }
    switch (m_mode) {
    case Lower:
        if (m_grid.m_updateCount > 0)
            --m_grid.m_updateCount;
        break;
    case Unlock:
        m_grid.UnlockUpdate();
        break;
    case End:
        m_grid.EndUpdate();
        break;
    }
}

// --- repaint requests
//
// Every request becomes an update of an exact client rectangle; the record in
// m_damage lists what was asked for, for tests. Nothing reaches the window
// while an update bracket is open: the closing EndUpdate repaints everything.

namespace {
constexpr qsizetype MaxRecordedDamage = 4096;
} // namespace

void TCustomVorGrid::LimitDamage()
{
    if (m_damage.Cells.size() + m_damage.Ranges.size() + m_damage.RowsFrom.size() + m_damage.ColsFrom.size() +
            m_damage.Rects.size() < MaxRecordedDamage)
        return;
    // Only the record collapses: the widget already holds the exact
    // rectangles.
    m_damage.Cells.clear();
    m_damage.Ranges.clear();
    m_damage.RowsFrom.clear();
    m_damage.ColsFrom.clear();
    m_damage.Rects.clear();
    ++m_damage.WholeGrid;
}

bool TCustomVorGrid::InvalidateClientRect(const QRect &rect, bool /*erase*/)
{
    const QRect clipped = rect.intersected(QRect(QPoint(0, 0), size()));
    if (clipped.isEmpty())
        return false;
    if (m_updateCount > 0)
        return true;
    m_damage.Rects.append(clipped);
    LimitDamage();
    update(clipped);
    return true;
}

void TCustomVorGrid::InvalidateRectInflated(const QRect &rect)
{
    if (!WindowExists() || rect.isNull())
        return;
    RedrawOldFocusCell();
    InvalidateClientRect(rect.adjusted(-2, -2, 2, 2));
}

void TCustomVorGrid::InvalidateCellSpan(int row, int col)
{
    if (m_updateCount > 0)
        return;
    m_damage.Cells.append(QPoint(col, row));
    LimitDamage();
    InvalidateRectInflated(CellSpanRect(row, col));
}

void TCustomVorGrid::InvalidateRange(const TGridRange &range)
{
    if (m_updateCount > 0 || range.IsEmpty())
        return;
    m_damage.Ranges.append(range);
    LimitDamage();
    // A range kept from before a deletion may reach past the sheet.
    const int top = qMax(0, qMin(range.Top, range.Bottom));
    const int left = qMax(0, qMin(range.Left, range.Right));
    const int bottom = qMin(m_rows - 1, qMax(range.Top, range.Bottom));
    const int right = qMin(m_cols - 1, qMax(range.Left, range.Right));
    if (top > bottom || left > right)
        return;
    // The corners may lie on both sides of the frozen band, so the area is
    // the bounding box of the two corner cells.
    const QRect first = CellBounds(top, left, true);
    const QRect last = CellBounds(bottom, right, true);
    InvalidateRectInflated(MakeRect(qMin(first.left(), last.left()), qMin(first.top(), last.top()),
                                    qMax(RightEdge(first), RightEdge(last)),
                                    qMax(BottomEdge(first), BottomEdge(last))));
}

// From the row (column) on to the end of the client area; merges that reach
// into it from above (the left) are repainted whole.
void TCustomVorGrid::InvalidateFromRow(int row)
{
    if (m_updateCount > 0)
        return;
    row = qMax(row, 0);
    m_damage.RowsFrom.append(row);
    LimitDamage();
    const int top = VisibleMergeTopEdge(row) + m_topMargin + m_originY;
    InvalidateRectInflated(MakeRect(0, top, width(), height()));
}

void TCustomVorGrid::InvalidateFromCol(int col)
{
    if (m_updateCount > 0)
        return;
    col = qMax(col, 0);
    m_damage.ColsFrom.append(col);
    LimitDamage();
    const int left = VisibleMergeLeftEdge(col) + m_leftMargin + m_originX;
    InvalidateRectInflated(MakeRect(left, 0, width(), height()));
}

void TCustomVorGrid::InvalidateGrid()
{
    if (m_updateCount > 0)
        return;
    ++m_damage.WholeGrid;
    update();
}

void TCustomVorGrid::InvalidateColumnTitleBar()
{
    if (m_loading || m_updateCount > 0)
        return;
    ++m_damage.ColumnTitleBar;
}
