#pragma once

#include <QRect>

#include <functional>
#include <vector>

class Canvas;
class TCustomVorGrid;

// The lines a sheet draws over its cells where printed pages end: one
// outline per page, in blue, over everything else of a paint. The pages
// come from the print component linked to the sheet; without one there are
// none.
class TPageLines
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
    // pages are forgotten.
    void Refresh();
    const std::vector<QRect> &Rects() const { return m_rects; }
    // The outlines in client pixels onto canvas (the sheet's own surface),
    // when they are switched on and there are pages.
    void Draw(Canvas &canvas) const;

private:
    TCustomVorGrid &m_grid;
    TFillPageRects m_fill;
    std::vector<QRect> m_rects;
};
