#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "model/CellRec.h"
#include "platform/Color.h"
#include "render/PaintTarget.h"

class Canvas;
class TCellData;
class TCellInfo;
class TCornerJoins;
class TRichEditPool;
class TSheetModel;
struct CanvasPen;
enum class TCellSide : quint8;

// Paints the cells of one sheet from its model: a cell object over its
// merged span, or a position without one from its column. Painting is a
// function of the model (read through const: the cell accessors with their
// column fallback, the application's OnGetCellData overrides and paint
// events), the geometry and the view state its caller gives in the paint
// target, and the canvas, which may be a view's back buffer, a bitmap or a
// page. Nothing is created or changed on the way: what a row fitting its
// text or an editor following its cell needs is asked of the view.
//
// The steps of a cell, in order: background (colour, focus colour, pattern
// or background picture, focus rectangle on a view's canvas), OnDrawCell,
// 3-D box or graphic and lines, comment mark, then the diagonal with its
// corner texts, rich text, or the display text (wrapped, single-line,
// turned, shrunk, vertical, or in currency digit columns).
//
// Thread contract: one painter paints on one thread at a time; several
// painters (one per stripe) may paint one model at once. Everything a paint
// writes (the override records, corner joins, caches, rich-text controls)
// is the painter's own. Application handlers are raised on the painter's
// thread; behind a stripe's THandlerBarrier they are refused instead, and
// the stripe is painted again on the user-interface thread.
//
// Files: CellPainter.cpp (the cell's steps), CellPainter_Text.cpp (display
// text and its placement), CellLines.cpp (grid lines and frames),
// CellGraphics.cpp (graphics, marks, background picture, raised edges;
// which picture a cell shows: CellPictures.h),
// CellRichText.cpp (rich text through the painting pool),
// ListCellPainter.cpp (positions without a cell object), PrintGeometry.cpp.
class TCellPainter
{
public:
    explicit TCellPainter(const TSheetModel &sheet);
    ~TCellPainter();
    TCellPainter(const TCellPainter &) = delete;
    TCellPainter &operator=(const TCellPainter &) = delete;

    // Paints a cell object completely over target.Geometry's span of it; a
    // covered cell paints its merge master over the whole span. Nothing
    // while the update bracket is open on a view's canvas. True only when the
    // view fitted the cell's row to its wrapped text instead of drawing it:
    // the caller stops painting, the height change repaints.
    bool PaintCell(Canvas &canvas, const TCellInfo *cell, const TPaintTarget &target);
    // The same for the selection painted while the mouse drags a range, on
    // a view's canvas (target.View is required): the highlight is decided by
    // the caller, and no editor follows.
    bool PaintCellDirect(Canvas &canvas, const TCellInfo *cell, bool highlight, const TPaintTarget &target);
    // A position without a cell object, from its column; selected: it shows
    // as selected on a view's canvas.
    bool DrawListCell(Canvas &canvas, int row, int col, const TPaintTarget &target, bool selected);

    // One side of a frame from start to end, both included: the pen's width
    // (1 to 3) in parallel 1-pixel lines, the second one pixel before the
    // line (above or left of it), the third one pixel after it.
    enum class TLineOrientation : quint8 { Horizontal = 1, Vertical = 2 };
    static void DrawFrameLine(Canvas &canvas, QPoint start, QPoint end, TLineOrientation orientation);
    // The same with the end left out: the lines that clear what a thick
    // frame left outside the table.
    static void DrawTableEdgeLine(Canvas &canvas, QPoint start, QPoint end, TLineOrientation orientation);

    // Lines and frames of a position without a cell object in r (canvas
    // pixels); a top (bottom) line that grouping hides is painted over.
    void DrawListCellFrame(Canvas &canvas, const QRect &r, int row, int col, bool bottomAllowed, bool topAllowed,
                           bool blackLines, bool highlight);
    // The corner joins of this sheet's cells.
    TCornerJoins &Joins();

    // The cell's picture, check mark or radio items (CellGraphics.cpp) in
    // rect (canvas pixels); markRect: where it went, relative to rect (empty
    // when nothing was drawn); true when it showed a picture of the cell's
    // bound field. Both read the sheet's paint override record, which the
    // caller fills for the position first (the workbook export draws cells'
    // pictures this way to put them into workbooks).
    bool DrawCellGraphic(Canvas &canvas, const TCellInfo *cell, const QRect &rect, QRect &markRect);
    // A position's check box, radio items or picture in r (canvas pixels);
    // answers its cell type, where the content went relative to r, and
    // whether it showed the picture of its bound field (blobShown).
    TCellType DrawListCellContent(Canvas &canvas, int row, int col, const QRect &r, QRect &placement, bool &blobShown);

    // The rich-text controls that lay out rich-text cells while they are
    // painted (at most 5 kept).
    TRichEditPool &PaintRichEditPool() { return *m_paintRichEditPool; }

    // A painter of one stripe of a view that several threads paint at once.
    // What must happen on the user-interface thread is left to it: a row
    // that may have to fit its wrapped text is noted (the view fits it
    // afterwards) and the text drawn as it is; a rich-text cell stops the
    // painting (true), and the view paints again on its own thread.
    void SetStripe(bool on) { m_stripe = on; }
    struct TPendingFit
    {
        int Row = 0;
        int Col = 0;
        QString Text; // as it would be wrapped
    };
    // The rows noted since the last call, in the order they were met.
    std::vector<TPendingFit> TakePendingFits();

private:
    struct TCellPaint;      // the state of one cell being painted
    struct TSideStroke;     // one side of a frame as it will be drawn
    struct TSingleLineLook; // the layout of one line of display text
    enum class TMode : quint8 { Loop, Direct };

    bool Paint(Canvas &canvas, const TCellInfo *cell, const TPaintTarget &target, TMode mode, bool directHighlight);
    void PaintBackground(Canvas &canvas, TCellPaint &p);
    // Text steps (CellPainter_Text.cpp).
    bool PaintText(Canvas &canvas, TCellPaint &p);
    void DrawDiagonal(Canvas &canvas, const TCellPaint &p);
    QString SingleLineText(TCellPaint &p, bool hidden, bool checkBound);
    QString WrappedText(const TCellInfo *cell, const TCellData &data, bool hidden);
    void DrawSingleLine(Canvas &canvas, TCellPaint &p, QString text, QRect textBox);
    void DrawSingleLineText(Canvas &canvas, const TSingleLineLook &look, QString text, QRect textBox);
    // Word-wrapped text of a cell object in r (canvas pixels); on a view's
    // canvas a row whose automatic height no longer fits is fitted first,
    // and then nothing is drawn (answers true).
    bool DrawWrappedCellText(Canvas &canvas, const TCellInfo *cell, const QRect &r, const TPaintView *view);
    // The same for a position without a cell object: text (already its
    // display form) wrapped in r less the column's text margins, aligned by
    // horAlignment and the column's vertical alignment (the application's
    // OnGetAlignment and overrides have the last word).
    bool DrawListCellText(Canvas &canvas, int row, int col, TAlignment horAlignment, const QRect &r,
                          const QString &text, const TPaintView *view);
    // The display text of a position without a cell object, after its
    // content (ListCellText.cpp); true when its row changed height instead.
    bool PaintListText(Canvas &canvas, int row, int col, const QRect &r, const TPaintView *view);
    bool BoundAsCheckBox(const TCellInfo *cell) const;
    QRect FrameBox(const TCellPaint &p) const;
    // Lines and frames of the cell's span (CellLines.cpp).
    void DrawCellFrame(Canvas &canvas, const TCellPaint &p);
    void StrokeSide(Canvas &canvas, const CanvasPen &painterPen, const TSideStroke &side, bool blackLines,
                    bool highlight);
    static void TouchUpCorners(Canvas &canvas, const QRect &r, const int (&offsets)[4][2]);
    // The colour a side that is off takes from the area right of (below) a
    // sub-cell; neighbourColour: it came from a neighbour on the right.
    TColor NeighbourColour(const TCellInfo *sub, TCellSide side, const TCellPaint &p, bool &neighbourColour);
    // The sheet's background picture under rect, drawn into dest; origin:
    // canvas pixels of the picture's origin.
    void DrawBackgroundPart(Canvas &canvas, const QRect &rect, QPoint origin, bool blended, const QRect &dest);
    // The rich text of a ctRichEdit cell in its text box.
    void DrawRichText(Canvas &canvas, const TCellPaint &p, const QRect &textBox);
    // The fill of a cell or list position next to a raised (3-D) neighbour
    // or a title bar starts one pixel further in.
    bool HasRaisedLeftEdge(int row, int col);
    bool HasRaisedTopEdge(int row, int col);
    bool IsRaised(int row, int col);

    static bool IsCurrent(const TPaintView *view, int row, int col);
    // The row fitting of wrapped text: asked of the view at once, or noted
    // on a stripe.
    bool FitOrNoteRow(const TPaintView *view, int row, int col, const QString &text);
    // The override record of the cell being painted, filled for it.
    const TCellData &AskCellData(int row, int col);

    const TSheetModel &m_sheet;
    // The application's overrides: of the cell being painted, and of the
    // neighbours its edges ask about.
    std::unique_ptr<TCellData> m_paintData;
    std::unique_ptr<TCellData> m_layoutData;
    std::unique_ptr<TCornerJoins> m_joins; // made on first use
    // The background picture at its natural size and its copy blended with
    // the focus colour, kept until the picture or the focus colour changes.
    struct TBackgroundCache;
    std::unique_ptr<TBackgroundCache> m_background;
    const TBackgroundCache &Background();
    std::unique_ptr<TRichEditPool> m_paintRichEditPool;
    bool m_stripe = false;
    std::vector<TPendingFit> m_pendingFits;
};
