#pragma once

#include <QRect>

#include <functional>
#include <memory>

#include "model/SheetAxis.h"
#include "sheet/ScrollBarAdapter.h"

class QScrollBar;
class QWidget;
class TSheetModel;

// What the scroller needs of the view it scrolls, and nothing more: the
// widget (its size, style and visibility; the bars are its children), the
// sheet it shows, the scroll state that only the scroller moves, where its
// frozen and scrolling areas lie, and what a move asks of it.
class IScrolledView
{
public:
    virtual QWidget &Widget() = 0;
    virtual TSheetModel &Model() = 0;
    virtual const TSheetModel &Model() const = 0;
    // False once the view is being destroyed.
    virtual bool WindowExists() const = 0;

    // The scroll origin (client pixels of the page's top-left corner) and
    // the first scrolling row and column.
    virtual int GetOriginX() const = 0;
    virtual int GetOriginY() const = 0;
    virtual int GetTopRow() const = 0;
    virtual int GetLeftCol() const = 0;
    virtual void SetScrollState(int originX, int originY, int topRow, int leftCol) = 0;

    // Client rectangle of a cell (frozenRule: frozen lines where they stay
    // put); the left and top edges of the scrolling area; the right and
    // bottom edges of the frozen area.
    virtual QRect CellBounds(int row, int col, bool frozenRule) const = 0;
    virtual int ScrollAreaLeft() const = 0;
    virtual int ScrollAreaTop() const = 0;
    virtual int FrozenAreaRight() const = 0;
    virtual int FrozenAreaBottom() const = 0;

    // What a move asks of the view: the editor committed and closed first,
    // the focus look taken off, the title bars placed and repainted, the
    // editor following its cell afterwards.
    virtual void HideEditor() = 0;
    virtual void RedrawOldFocusCell() = 0;
    virtual void LayoutTitlePanels() = 0;
    virtual void InvalidateRowTitleBar() = 0;
    virtual void ViewMoved() = 0;

protected:
    ~IScrolledView() = default;
};

// Scrolling of the sheet in whole pixels. A horizontal and a vertical scroll
// position move the scroll origin (OriginX = LeftSpace - horizontal position,
// OriginY = TopSpace - vertical position), which the control's geometry
// reads. Each bar keeps the window system's numbers (range, page, position;
// ScrollBarAdapter.h); its page is the client extent along its axis and its
// range the page's extent beyond the client, so that the maximum position is
// the excess.
//
// In the gtExcel and gtGrid layouts positions snap so that the first
// scrolling row (column) starts at the edge of the scrolling area; frozen
// rows and columns stay put. The visible range (TopRow .. RightCol and the
// frozen range) is recomputed here after every move.
//
// Client pixels throughout; the client area is the control less the bars
// that show.
class TGridScroller
{
public:
    explicit TGridScroller(IScrolledView &view);
    ~TGridScroller();
    TGridScroller(const TGridScroller &) = delete;
    TGridScroller &operator=(const TGridScroller &) = delete;

    TScrollBarAdapter &Bar(TScrollBarKind kind) { return kind == TScrollBarKind::Horz ? *m_horz : *m_vert; }
    const TScrollBarAdapter &Bar(TScrollBarKind kind) const { return kind == TScrollBarKind::Horz ? *m_horz : *m_vert; }

    // --- the client area (the control less the bars that show)
    int ClientWidth() const;
    int ClientHeight() const;
    QRect ClientRect() const { return QRect(0, 0, ClientWidth(), ClientHeight()); }
    // Client rectangle of a cell without the hidden rule (frozenRule: frozen
    // lines where they stay put), as the view places it.
    QRect CellBounds(int row, int col, bool frozenRule) const { return m_view.CellBounds(row, col, frozenRule); }
    // The left (top) edge of the scrolling area, client pixels.
    int ScrollAreaLeft() const { return m_view.ScrollAreaLeft(); }
    int ScrollAreaTop() const { return m_view.ScrollAreaTop(); }
    // The scroll origin along the axis: the client x (Cols) or y (Rows) of
    // the page's left (top) edge.
    int Origin(TAxisKind axis) const;
    // Width of a vertical bar (height of a horizontal one).
    int BarExtent() const;
    // Places the bars at the right and bottom edges.
    void PlaceBars();

    // --- scroll bars
    // Both ranges from the page's extent and the client size; nothing before
    // the control was first shown or while already running.
    void UpdateScrollBars();
    // Bar kind's position := pos, clamped to 0 .. its maximum position. The
    // origin follows at the next scroll message.
    void SetScrollPosition(int pos, TScrollBarKind kind);
    int ScrollPos(TScrollBarKind kind) const { return Bar(kind).Pos(); }
    int ScrollRangeMax(TScrollBarKind kind) const { return Bar(kind).RangeMax(); }
    int MaxScrollPos(TScrollBarKind kind) const { return Bar(kind).MaxPos(); }
    // A scroll message: commits and hides the editor, moves the bar by the
    // code and re-derives the origin and the visible range.
    void Scroll(TScrollBarKind kind, TScrollCode code, int trackPos = 0);
    // Pulls the position back into a range that shrank; true when it moved.
    bool ClampScrollPosition(TScrollBarKind kind);
    // Both positions 0, the origin at the spaces (type, spaces, title bars
    // or frozen lines changed).
    void ResetPositions();
    // The ScrollBars style changed: bars allowed or not; inside an update
    // bracket the sheet goes back to the top first.
    void ScrollBarsChanged();
    // A wheel turned: each notch (120 eighths of a degree) scrolls a line.
    // With lines given, the vertical notches go there instead (true: a line
    // down) and the sheet stays where it is vertically.
    void Wheel(int deltaX, int deltaY, const std::function<void(bool down)> &lines = {});

    // --- scrolling a cell into view
    bool ScrollCellIntoView(int row, int col);

    // --- the visible range
    // Recomputes TopRow, LeftCol, BottomRow, RightCol and the frozen range;
    // OnLeftTopChange when TopRow or LeftCol changed.
    void UpdateLeftTop();
    // The first scrolling row and column in view, as the view keeps them.
    int TopRow() const { return m_view.GetTopRow(); }
    int LeftCol() const { return m_view.GetLeftCol(); }
    int BottomRow() const { return m_bottomRow; }
    int RightCol() const { return m_rightCol; }
    int FrozenTopRow() const { return m_frozenTopRow; }
    int FrozenLeftCol() const { return m_frozenLeftCol; }
    int FrozenBottomRow() const { return m_frozenBottomRow; }
    int FrozenRightCol() const { return m_frozenRightCol; }
    // Resets the whole visible range to 0.
    void ClearVisibleRange();

    // --- position searches (bisection over the cumulative edges)
    // The row (axis Rows) or column whose client rectangle holds pos, between
    // low (negative: 0) and high (negative: the last); a pos exactly on a far
    // edge gives the next line, at most high; -1 when none. unscrolled: the
    // rectangles at the scroll origin for every line (no frozen rule).
    int LineAtPosition(TAxisKind axis, int pos, int high, int low, bool unscrolled) const;

    // --- life
    // The control was shown for the first time: ranges are computed from now on.
    void Shown();
    bool NotShownYet() const { return m_notShownYet; }
    // The control's size changed.
    void Resized();
    bool SuppressScrollSync() const { return m_suppressScrollSync; }
    void SetSuppressScrollSync(bool on) { m_suppressScrollSync = on; }
    bool ScrollRepainting() const { return m_scrollRepainting; }
    bool HorzBarShown() const { return m_horzBarShown; }
    bool VertBarShown() const { return m_vertBarShown; }
    // The bar of the last scroll message.
    TScrollBarKind ScrollKind() const { return m_scrollKind; }

private:
    static TAxisKind AxisOf(TScrollBarKind kind)
    {
        return kind == TScrollBarKind::Vert ? TAxisKind::Rows : TAxisKind::Cols;
    }
    bool HasBar(TScrollBarKind kind) const;
    bool SnapsToLines() const;
    bool Locked() const;
    // Client rectangle of line i along the axis (row i in column 0, column
    // i in row 0), without the hidden rule; scrolled: with the frozen rule.
    QRect LineRect(TAxisKind axis, int index, bool frozenRule) const;
    int Near(TAxisKind axis, const QRect &r) const;
    int Far(TAxisKind axis, const QRect &r) const;
    int LineCount(TAxisKind axis) const;
    int LineSize(TAxisKind axis, int index) const;
    int ClientExtent(TAxisKind axis) const;
    int Space(TAxisKind axis) const;
    void SetOrigin(TAxisKind axis, int origin);
    int ScrollAreaNear(TAxisKind axis) const;
    int FirstScrollingLine(TAxisKind axis) const;
    // Extent of the page along the bar's axis (the page of the bar).
    int PageExtent(TScrollBarKind kind) const;
    void SetRangeForExcess(TScrollBarKind kind, int excess);

    // --- HandleScroll and its parts
    bool HandleScroll(TScrollBarKind kind, TScrollCode code, int trackPos);
    int LineAmount(TAxisKind axis, bool up) const;
    int PageAmount(TAxisKind axis, bool up) const;
    bool SheetFits(TAxisKind axis) const;
    // The first scrolling line at the edge of the scrolling area for a
    // tentative position (gtExcel/gtGrid only).
    int Snapped(TScrollBarKind kind, int pos);
    void SnapCurrentToLineStart(TScrollBarKind kind);
    void SetWithExtension(TScrollBarKind kind, int pos);
    // Scrolls so that the cell's far edge (rect r along the axis) meets the
    // client's far edge with the first line starting cleanly.
    void ScrollFarEdgeIntoView(TScrollBarKind kind, const QRect &r);

    TSheetModel &Sheet() { return m_view.Model(); }
    const TSheetModel &Sheet() const { return m_view.Model(); }

    IScrolledView &m_view;
    std::unique_ptr<TScrollBarAdapter> m_horz;
    std::unique_ptr<TScrollBarAdapter> m_vert;
    bool m_notShownYet = true;
    bool m_scrollBarsUpdating = false;
    bool m_scrollRepainting = false;
    bool m_suppressScrollSync = false;
    bool m_horzBarShown = false;
    bool m_vertBarShown = false;
    TScrollBarKind m_scrollKind = TScrollBarKind::Horz;
    int m_bottomRow = 0;
    int m_rightCol = 0;
    int m_frozenTopRow = 0;
    int m_frozenLeftCol = 0;
    int m_frozenBottomRow = 0;
    int m_frozenRightCol = 0;
    int m_wheelX = 0; // eighths of a degree not yet turned into lines
    int m_wheelY = 0;
};
