#pragma once

#include <QPoint>

#include "render/PaintTarget.h"

class TCustomVorGrid;

// A view's cells on a canvas: the control's client rectangles of their spans
// (TCustomVorGrid::CellSpanRect: scrolled, frozen bands cutting merges) less
// the canvas's offset from the client area.
class TViewGeometry : public TCellGeometry
{
public:
    explicit TViewGeometry(const TCustomVorGrid &grid, int xOff = 0, int yOff = 0);
    QRect SpanRect(int row, int col) const override;

private:
    const TCustomVorGrid &m_grid;
    QPoint m_offset;
};
