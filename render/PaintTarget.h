#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

#include "model/GridTypes.h"

class TSheetModel;

// What a cell painter is told by its caller: where every cell lies on the
// surface it paints, and, on a view's own canvas, that view's state. The
// painters read the sheet model through const only; everything that belongs
// to one surface or one view comes in here.

// Where the cells of a sheet lie on one surface, in the canvas's pixels.
//
// Thread contract: SpanRect is called by every painting thread at once (the
// stripes of a full repaint); an implementation only reads.
class TCellGeometry
{
public:
    virtual ~TCellGeometry() = default;
    // The merged span of (row, col) as the surface shows it (a covered
    // position answers its master's span, a position without a cell object
    // its own rectangle); empty where the surface shows nothing of it.
    virtual QRect SpanRect(int row, int col) const = 0;
};

// The cells as a page shows them: their print rectangles (sheet pixels at
// the print zoom from the top-left of row 0 and column 0, no margins and no
// scroll; TCellInfo::SpanRectForPrint, TSheetModel::CellRectForPrint) moved
// by -source, scaled, and moved to dest. Each edge is scaled on its own
// (halves away from zero), so that neighbours keep sharing their edges.
class TPrintGeometry : public TCellGeometry
{
public:
    explicit TPrintGeometry(const TSheetModel &sheet, QPoint source = QPoint(), QPoint dest = QPoint(),
                            double scaleX = 1.0, double scaleY = 1.0);
    QRect SpanRect(int row, int col) const override;
    // Where the sheet's point `sheetPoint` (print-zoom pixels) lands.
    QPoint Map(QPoint sheetPoint) const;

private:
    const TSheetModel &m_sheet;
    QPoint m_source;
    QPoint m_dest;
    double m_scaleX;
    double m_scaleY;
};

// What a painter asks back of the view whose own canvas it paints.
//
// Thread contract: called on the user-interface thread only. A painter of a
// stripe (TCellPainter::SetStripe) never calls it: it notes what it would
// have asked, and the view asks on its own thread once the stripes are done.
class TPaintRequests
{
public:
    virtual ~TPaintRequests() = default;
    // The text of (row, col) no longer fits its row, which sizes itself to
    // its text: true when the row's height changed, and the paint stops
    // there (the change repaints what follows).
    virtual bool FitRowToText(int row, int col, const QString &text) = 0;
    // The paint reached the cell (row, col) while the view's in-place editor
    // is open; an editor bound to it follows the cell's new place.
    virtual void EditorCellPainted(int row, int col) = 0;
};

// The state of the view whose own canvas is painted: filled on the
// user-interface thread before a paint, read by every painting thread.
struct TPaintView
{
    // The current cell (-1: none): drawn with the focus colour and the focus
    // rectangle.
    int CurrentRow = -1;
    int CurrentCol = -1;
    // The selected range (the range being dragged while a drag runs); cells
    // inside take the focus colour. Empty: none.
    TGridRange Selection;
    // The view's in-place editor is open.
    bool EditorOpen = false;
    // Nil: nothing is asked back (rows keep their heights).
    TPaintRequests *Requests = nullptr;
};

// Where and how a painter draws.
struct TPaintTarget
{
    // Required: where every cell lies on the canvas.
    const TCellGeometry *Geometry = nullptr;
    // The view whose own canvas this is (its back buffer, or the control
    // drawn on directly): fills leave the grid line left of and above a cell,
    // the current and selected cells take the focus colour and the current
    // cell its focus rectangle, the comment mark shows, and wrapped text may
    // fit its row. Nil for every other surface (bitmaps of a cell, pages):
    // they get none of that.
    const TPaintView *View = nullptr;
    // Canvas pixels of the origin of the sheet's background picture (which
    // is tiled or placed once from there).
    QPoint BackgroundOrigin;
    // Print style: black lines, a white background, and no fill at all on a
    // surface that is not a view's own.
    bool BlackLines = false;

    bool OnView() const { return View != nullptr; }
};
