#include "grid/VorGrids.h"

#include <exception>

// The update bracket: while UpdateCount is above 0 setters store without
// repainting and formulas wait; the outermost EndUpdate recalculates and
// repaints once.

void TCustomVorGrid::BeginUpdate()
{
    ++m_updateCount;
}

void TCustomVorGrid::EndUpdate()
{
    if (m_updateCount > 0) {
        UnlockUpdate();
    } else {
        m_updateCount = 0;
        RecalcFormulas(false);
    }
    if (m_updateCount != 0)
        return;
    if (m_deferredRowLayout) {
        RecalcPositions(1, 0);
        UpdatePageHeight();
        m_deferredRowLayout = false;
    }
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

namespace {
constexpr qsizetype MaxRecordedDamage = 4096;
} // namespace

void TCustomVorGrid::LimitDamage()
{
    if (m_damage.Cells.size() + m_damage.Ranges.size() + m_damage.RowsFrom.size() +
            m_damage.ColsFrom.size() < MaxRecordedDamage)
        return;
    m_damage.Cells.clear();
    m_damage.Ranges.clear();
    m_damage.RowsFrom.clear();
    m_damage.ColsFrom.clear();
    InvalidateGrid();
}

void TCustomVorGrid::InvalidateCellSpan(int row, int col)
{
    m_damage.Cells.append(QPoint(col, row));
    LimitDamage();
}

void TCustomVorGrid::InvalidateRange(const TGridRange &range)
{
    if (m_updateCount > 0 || range.IsEmpty())
        return;
    m_damage.Ranges.append(range);
    LimitDamage();
}

void TCustomVorGrid::InvalidateFromRow(int row)
{
    if (m_updateCount == 0)
    {
        m_damage.RowsFrom.append(qMax(row, 0));
        LimitDamage();
    }
}

void TCustomVorGrid::InvalidateFromCol(int col)
{
    if (m_updateCount == 0)
    {
        m_damage.ColsFrom.append(qMax(col, 0));
        LimitDamage();
    }
}

void TCustomVorGrid::InvalidateGrid()
{
    ++m_damage.WholeGrid;
    update();
}

void TCustomVorGrid::InvalidateColumnTitleBar()
{
    if (m_loading || m_updateCount > 0)
        return;
    ++m_damage.ColumnTitleBar;
}
