#include "sheet/PageLines.h"

#include <QPolygon>

#include "platform/canvas/Canvas.h"
#include "sheet/VorGrids.h"

TPageLines::TPageLines(TCustomVorGrid &grid) : m_grid(grid) {}

bool TPageLines::Refresh()
{
    m_stale = false;
    std::vector<QRect> rects;
    if (m_fill)
        m_fill(rects);
    if (rects == m_rects)
        return false;
    m_rects = std::move(rects);
    return true;
}

void TPageLines::Invalidate()
{
    m_stale = true;
    Settle();
}

void TPageLines::Settle()
{
    if (!m_stale || !m_grid.GetShowPagesLine() || m_grid.GetUpdateCount() > 0)
        return;
    // Lines of the old pages must not stay on screen.
    if (Refresh())
        m_grid.InvalidateGrid();
}

void TPageLines::LayoutChanged(TLayoutChange change)
{
    switch (change) {
    case TLayoutChange::Extent:
        Invalidate();
        break;
    case TLayoutChange::TitleBars:
        // Told whenever an update bracket has closed.
        Settle();
        break;
    case TLayoutChange::ScrollOrigin:
        break;
    }
}

void TPageLines::Draw(Canvas &canvas) const
{
    if (!m_grid.GetShowPagesLine() || m_rects.empty())
        return;
    // Pages scroll with the cells: sheet offsets move by the page margins
    // and the scroll origin.
    const int dx = m_grid.GetOriginX() + m_grid.GetLeftMargin();
    const int dy = m_grid.GetOriginY() + m_grid.GetTopMargin();
    canvas.SetPen({clBlue, 2, psSolid, pmCopy});
    for (const QRect &page : m_rects) {
        const int left = page.left() + dx;
        const int top = page.top() + dy;
        const int right = left + page.width();
        const int bottom = top + page.height();
        // One closed line: down the left side, along the bottom, up the
        // right side and back along the top.
        canvas.Polyline(QPolygon(
            {QPoint(left, top), QPoint(left, bottom), QPoint(right, bottom), QPoint(right, top), QPoint(left, top)}));
    }
}

// --- the sheet's side

void TCustomVorGrid::SetShowPagesLine(bool value)
{
    m_model->SetShowPagesLine(value);
    if (value)
        m_pageLines->Refresh();
    InvalidateGrid();
}

void TCustomVorGrid::RefreshPageLines()
{
    // Lines of the old pages must not stay on screen.
    if (m_pageLines->Refresh() && GetShowPagesLine())
        InvalidateGrid();
}

void TCustomVorGrid::InvalidatePageLines()
{
    m_pageLines->Invalidate();
}

void TCustomVorGrid::DrawPageLines(Canvas &canvas)
{
    m_pageLines->Draw(canvas);
}
