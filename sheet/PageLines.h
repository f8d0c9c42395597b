#pragma once

#include <QRect>

#include <functional>
#include <vector>

#include "model/SheetObserver.h"

class Canvas;
class TCustomVorGrid;

// The lines a sheet draws over its cells where printed pages end: one
// outline per page, in blue, over everything else of a paint. The pages
// come from the print component linked to the sheet; without one there are
// none.
//
// The pages follow the layout: a change of the sheet's sizes (lines resized,
// shown or hidden, inserted, deleted or moved; sorting, grouping, filtering)
// makes them stale, and stale pages are asked for again once the change is
// complete, that is when no update bracket is open any more: a bracket full
// of changes costs one pagination at its end. Hidden lines wait until they
// are switched on, which asks anyway.
class TPageLines : public TSheetObserver
{
public:
    // Fills the page rectangles (sheet offsets: pixels from the top-left of
    // row 0 and column 0, margins left out), as the linked print component
    // lays the pages out.
    using TFillPageRects = std::function<void(std::vector<QRect> &rects)>;

    explicit TPageLines(TCustomVorGrid &grid);

    // Links a print component (nil: none); its pages show at the next
    // refresh.
    void SetPrintLink(TFillPageRects fill) { m_fill = std::move(fill); }
    bool HasPrintLink() const { return bool(m_fill); }
    // Asks the linked print component for its pages again; without one the
    // pages are forgotten. True when they differ from the pages before.
    bool Refresh();
    // Something the pages depend on changed: they are asked for again now,
    // or at the end of the update bracket that is open.
    void Invalidate();
    bool IsStale() const { return m_stale; }
    const std::vector<QRect> &Rects() const { return m_rects; }
    // The outlines in client pixels onto canvas (the sheet's own surface),
    // when they are switched on and there are pages.
    void Draw(Canvas &canvas) const;

    // --- TSheetObserver
    void LayoutChanged(TLayoutChange change) override;

private:
    // Stale pages that show are asked for when no bracket is open.
    void Settle();

    TCustomVorGrid &m_grid;
    TFillPageRects m_fill;
    std::vector<QRect> m_rects;
    bool m_stale = false;
};
