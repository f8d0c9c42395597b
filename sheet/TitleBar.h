#pragma once

#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include "model/CellRec.h"
#include "platform/Color.h"

class Canvas;
class QMenu;
class TCustomVorGrid;
class TInnerPanel;
struct FontData;

// The two title bars of a sheet in the gtExcel and gtGrid layouts.
enum class TTitleBarKind : quint8 { Columns = 0, Rows = 1 };

// One header cell of a title bar, into rect (exclusive right and bottom;
// the cell's right and bottom lines are drawn on those edges). filled: the
// colour the area already has (-1: unknown). gridOffset: where the bar's
// (0, 0) lies in the grid's client pixels, for OnDrawTitle.
struct TTitleCell
{
    QRect Rect;
    bool ColumnBar = true; // column titles and the corner box
    bool Selected = false;
    const QImage *SortGlyph = nullptr;
    const QImage *FilterGlyph = nullptr;
    TColor TitleColor = clBtnFace;
    const FontData *Font = nullptr;
    TAlignment Alignment = taCenter;
    bool BottomAligned = false;
    QString Text;
    TColor LineColor = clGray;
};
void DrawTitleCell(TCustomVorGrid &grid, Canvas &canvas, const TTitleCell &cell, TColor filled, QPoint gridOffset);
// Where DrawTitleCell puts a filter glyph in a title of rect.
QRect FilterGlyphRect(const QRect &rect, bool withSortGlyph);

// The marker that shows where a dragged title will be dropped: a small
// window of the arrow's shape that never takes the focus. A release on it
// is the title bar's release.
class TDragControl : public QWidget
{
public:
    TDragControl(TInnerPanel &bar, const QImage &arrow);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    TInnerPanel &m_bar;
    QImage m_arrow;
};

// A title bar: the column letters, numbers or titles with their sort and
// filter glyphs across the top (with the select-all corner), or the row
// numbers down the left. A press selects whole columns or rows, a click
// sorts, a drag moves the column or row, the filter button opens the
// auto-filter menu, and the borders resize as the grid's own do.
//
// The column-title bar lies at the grid's client (0, 0), so its pixels are
// the grid's; the row-title bar lies below the column-title bar. A line of
// grid extent [a, b) is titled in [a + 1, b) with its closing line at b.
class TInnerPanel : public QWidget
{
public:
    TInnerPanel(TCustomVorGrid &grid, TTitleBarKind kind);
    ~TInnerPanel() override;

    TCustomVorGrid &Grid() const { return m_grid; }
    TTitleBarKind Kind() const { return m_kind; }
    bool IsColumnBar() const { return m_kind == TTitleBarKind::Columns; }

    // --- state of a press
    QPoint PressPoint() const { return m_pressPoint; }
    int PressedRow() const { return m_pressedRow; }
    int PressedCol() const { return m_pressedCol; }
    int FilterMenuCol() const { return m_filterMenuCol; }
    bool Pressed() const { return m_pressed; }
    bool Dragging() const { return m_dragging; }
    bool FilterButtonDown() const { return m_filterButtonDown; }
    QPoint ArrowPos() const { return m_arrowPos; }
    TDragControl *DragArrow() const { return m_dragArrow; }
    QMenu *FilterMenu() const;

    // --- what a title shows
    // The column (row) is among wholly selected columns (rows) and selecting
    // them is on (vgoAutoSelectCol, vgoAutoSelectRow).
    bool ColumnSelected(int col) const;
    bool RowSelected(int row) const;
    bool AllSelected() const;
    // The sort glyph of a column title; nil without one.
    const QImage *SortGlyph(int col) const;
    const QImage *FilterGlyph(int col) const;
    // The title of a column (row) in bar pixels; empty when it does not show.
    QRect TitleRect(int line) const;
    // The filter button of a column title (bar pixels).
    QRect FilterButtonRect(int col) const;
    // Grid client pixels of a bar point.
    QPoint ToGrid(QPoint point) const { return point + pos(); }

    // --- painting
    void Paint(Canvas &canvas);
    // The bar as it paints now.
    QImage Render();
    // Repaints the title area of rect (grid client pixels).
    void RedrawGridRect(const QRect &rect);

    // --- the filter menu
    // Creates it once: "(全部)", "(前 10 个...)", "(自定义...)", "(空白)",
    // "(非空白)", radio items of kinds 0 to 4.
    void BuildFilterMenu();
    // An item of the filter menu for column col was chosen.
    void FilterMenuClick(int col, int kind);

    // --- input, in bar pixels (the widget's events come here; tests too)
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint point);
    void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, QPoint point);
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint point);
    void Click();
    // True when it fitted a column (the press goes no further).
    bool DblClick(QPoint point);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void PaintColumnBar(Canvas &canvas);
    void PaintRowBar(Canvas &canvas);
    void DrawColumnTitle(Canvas &canvas, int col, const QRect &cell);
    void DrawRowTitle(Canvas &canvas, int row, const QRect &cell, const QString &text);
    void DrawPressedFrame(Canvas &canvas);
    // The area no title covers, in BackColor and then OnDrawTitle.
    void FillEmpty(Canvas &canvas, const QRect &rect);
    // The grid extent [near, far) of a line; empty when hidden or outside.
    bool LineExtent(int line, int &nearEdge, int &farEdge) const;
    // The row and column at a grid point as RowColAtPoint clamps it; true
    // when the bar's own line (a column for the column bar) is found, even
    // where no line of the other axis shows (-1 there).
    bool LinesAt(QPoint gridPoint, int &row, int &col) const;
    void MoveDragArrow();
    // Column (row) selection by pressing titles applies.
    bool SelectsLines() const;

    TCustomVorGrid &m_grid;
    TTitleBarKind m_kind;
    QPoint m_pressPoint{-1, -1};
    int m_pressedRow = -1;
    int m_pressedCol = -1;
    int m_filterMenuCol = -1;
    bool m_pressed = false;
    QPoint m_selectOrigin{-1, -1};
    bool m_filterButtonDown = false;
    QPoint m_titleOrigin{-1, -1};
    QPoint m_arrowPos{-1, -1};
    bool m_dragging = false;
    // Owned by the bar (its children); created on first use.
    QPointer<TDragControl> m_dragArrow;
    QPointer<QMenu> m_filterMenu;
    // The column whose filter menu is open.
    int m_menuCol = -1;
    QImage m_backBitmap;
};
