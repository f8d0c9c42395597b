#pragma once

#include "render/PaintTarget.h"
#include "sheet/ViewGeometry.h"
#include "sheet/VorGrids.h"

// What a view's own paint hands its painters (its client rectangles, its
// current cell, selection and editor), for tests that call a painter
// directly. The state is taken when it is made.
struct TViewPaint
{
    explicit TViewPaint(const TCustomVorGrid &grid) : Geometry(grid), View(grid.PaintViewState())
    {
        Target.Geometry = &Geometry;
        Target.View = &View;
        Target.BackgroundOrigin = grid.BackgroundOrigin();
    }
    TViewPaint(const TViewPaint &) = delete;
    TViewPaint &operator=(const TViewPaint &) = delete;

    TViewGeometry Geometry;
    TPaintView View;
    TPaintTarget Target;
};
