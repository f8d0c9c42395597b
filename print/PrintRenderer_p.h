#pragma once

#include <QRect>

class Canvas;
class TSheetModel;

// Where a region of the sheet goes: its origin in sheet pixels at the print
// zoom (SrcX, SrcY), the canvas point it lands on (DstX, DstY), the
// printer-to-screen ratios, and black-and-white printing. A point (x, y) of
// the region lands on DstX + RoundHalfAway(x x ScaleX), DstY +
// RoundHalfAway(y x ScaleY).
struct TPrintRenderContext
{
    int SrcX = 0;
    int SrcY = 0;
    int DstX = 0;
    int DstY = 0;
    double ScaleX = 1.0;
    double ScaleY = 1.0;
    bool Mono = false;

    QRect ToDevice(const QRect &sheetRect) const;
};

// Rows and columns that meet a region, inclusive.
struct TPrintCellRange
{
    int FirstRow = 0;
    int FirstCol = 0;
    int LastRow = -1;
    int LastCol = -1;
};

// Paints the cells of one region of a sheet onto a page canvas.
class TPrintRenderer
{
public:
    TPrintRenderer(TSheetModel &sheet, const TPrintRenderContext &context) : m_sheet(sheet), m_context(context) {}

    // The rows and columns whose rectangles meet a region of width x height
    // at the context's origin, found by binary search.
    TPrintCellRange CellRange(int width, int height) const;
    // Every cell of range, each merged span once (by its top-left-most cell
    // inside the range).
    void RenderCells(Canvas &canvas, const TPrintCellRange &range);

private:
    TSheetModel &m_sheet;
    TPrintRenderContext m_context;
};
