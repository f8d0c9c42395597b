#pragma once

#include <QtGlobal>

#include <memory>
#include <vector>

#include "render/CellPainter.h"

// What a paint shared out in stripes keeps from one paint to the next
// (VorGrid_Paint.cpp); the control owns one.
struct TStripePaint
{
    // One painter per stripe: painters keep per-cell state while they draw.
    std::vector<std::unique_ptr<TCellPainter>> Painters;
    // The pass before the stripes: it fits the rows in view, as painting
    // would, and looks for rich-text cells, which only this thread paints.
    bool PrePassActive = false;
    bool PrePassFoundRichText = false;
    // The handler generation at which a stripe last met a handler: the view
    // paints on this thread until handlers change.
    quint64 RefusedAt = quint64(-1);
    // Pictures past a paint's budget were told since the template was read:
    // the paints that follow, which may still refuse them, tell no more.
    bool PicturesRefusedTold = false;
    // How many pictures the last paint left for want of its budget: the
    // view paints again while each paint leaves fewer.
    int PicturesDeferred = 0;
};
