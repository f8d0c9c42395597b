#pragma once

#include <QImage>
#include <QRect>

#include <memory>

#include "model/CellData.h"
#include "model/CellRec.h"
#include "render/CornerJoins.h"
#include "render/LayoutMap.h"

class Canvas;
class Picture;
#include <QStringList>
class QWidget;
class RecordingCanvas;
class TCellInfo;
class TSheetModel;
class TVorColumn;
class TVorPrint;
struct FontData;

// Where a region of the sheet goes: its origin in sheet pixels at the print
// zoom (SrcX, SrcY), the canvas point it lands on (DstX, DstY), the
// printer-to-screen ratios, and black-and-white printing. A point (x, y) of
// the region (sheet pixels minus the origin) lands on DstX + RoundHalfAway(x
// x ScaleX), DstY + RoundHalfAway(y x ScaleY).
struct TPrintRenderContext
{
    int SrcX = 0;
    int SrcY = 0;
    int DstX = 0;
    int DstY = 0;
    double ScaleX = 1.0;
    double ScaleY = 1.0;
    bool Mono = false;

    // Sheet pixels to canvas pixels, each edge on its own.
    QRect ToDevice(const QRect &sheetRect) const;
    // Region units (sheet pixels minus the origin) to canvas pixels.
    TLayoutMap Map() const { return {DstX, DstY, ScaleX, ScaleY}; }
};

// Rows and columns that meet a region, inclusive.
struct TPrintCellRange
{
    int FirstRow = 0;
    int FirstCol = 0;
    int LastRow = -1;
    int LastCol = -1;
};

enum class TPrintLineKind : quint8 { Horizontal = 1, Vertical = 2 };

// The print renderer: paints the cells of one region of a sheet onto a page
// canvas (a printer, a PDF page, a page image or a recording) cell by cell,
// with print rules of its own: attributes through the effective-attribute
// family (the application's OnGetCellData first, then the cell, then its
// column), white cells left unfilled, black-and-white printing, lines and
// frames stroked at the printer's scale with the page's corner joins, and
// OnDrawCell drawn through a recorded page. Text placement, display formats,
// currency columns, marks and pictures are render/'s, laid out in region
// units and mapped to the canvas (TLayoutMap).
//
// One renderer paints one region; the page painter makes one per region.
// Files: PrintRenderer.cpp (range, cell loop, cells), PrintAttributes.cpp
// (the effective attributes), PrintBorders.cpp (lines, frames, joins),
// PrintText.cpp (text), PrintContent.cpp (content, fills, controls).
class TPrintRenderer
{
public:
    // printerCanvas: canvas is the printer's own (pens follow DirectToPrinter).
    TPrintRenderer(const TVorPrint &print, TSheetModel &sheet, const TPrintRenderContext &context,
                   bool printerCanvas = false);
    ~TPrintRenderer();
    TPrintRenderer(const TPrintRenderer &) = delete;
    TPrintRenderer &operator=(const TPrintRenderer &) = delete;

    // The rows and columns whose rectangles meet a region of width x height
    // at the context's origin, found by binary search.
    TPrintCellRange CellRange(int width, int height) const;
    // Every cell of range, each merged span once (by its top-left-most cell
    // inside the range), then the controls anchored to cells.
    void RenderCells(Canvas &canvas, const TPrintCellRange &range);
    void RenderControls(Canvas &canvas, int width, int height);

    // One cell object over its merged span (a covered cell through its
    // master), and one position without a cell object.
    void DrawCell(Canvas &canvas, const TCellInfo *cell);
    void DrawListCell(Canvas &canvas, int row, int col);

    // Lines and frames; span and rect in sheet pixels.
    void DrawCellBorders(Canvas &canvas, const QRect &span, int row, int col);
    void DrawListCellBorders(Canvas &canvas, const QRect &rect, int row, int col, bool topOn, bool bottomOn);
    // A line from p1 to p2 (region units) of the pen's width in strokes (1 to
    // 3), each stroke Trunc(ScaleX) wide; the join values (device pixels)
    // grow away from zero by half the scale. Coordinates are truncated.
    void DrawScaledLine(Canvas &canvas, QPoint p1, QPoint p2, TPrintLineKind kind, int startDX, int startDY,
                        int endDX, int endDY);

    // --- effective attributes: the record's value when the sheet has an
    // OnGetCellData handler and it assigns the attribute (a nil record asks
    // the handler into a scratch record), else the cell object's, else the
    // column's or a fixed value.
#define VOR_PRINT_ATTRIBUTE(Name, Type, ...) Type Effective##Name(int row, int col, const TCellData *record);
#include "print/PrintAttributes_p.h"
#undef VOR_PRINT_ATTRIBUTE
    // The colour a switched-off line is drawn in: the fill of (row, col).
    TColor EffectiveFillColor(int row, int col, const TCellData *record);
    bool LeftNeighbourIsCtl3D(int row, int col);
    bool UpperNeighbourIsCtl3D(int row, int col);

    // The override record of the cell being drawn.
    const TCellData &CellRecord() const { return *m_record1; }
    // Offsets of one line end by the page's joins; record nil: asked.
    int Join(TLineEnd end, int row, int col, const TCellData *record);

private:
    // Fills Dest as a cell's step "fill" says; cell nil: a position.
    void Fill(Canvas &canvas, int row, int col, const QRect &sheetRect, QRect dest, TColor fill, TColor hatchColor);
    // The part of the sheet's background picture under src (sheet pixels).
    void DrawBackgroundPiece(Canvas &canvas, const QRect &src, const QRect &dest);
    void DrawOnDrawCell(Canvas &canvas, int row, int col, const QRect &sheetRect, const QRect &dest,
                        const FontData &font, bool viaBitmap, bool &handled);
    // Check box, radio items or picture of a cell object; true when the
    // picture came from the bound database field (no text is printed then).
    bool DrawCellContent(Canvas &canvas, const TCellInfo *cell);
    // The same for a position, by its column; answers its cell type.
    TCellType DrawListCellContent(Canvas &canvas, int row, int col, bool &fromField);
    // The picture box of (row, col) in region units: rect less the graphic
    // margins.
    QRect PictureBox(int row, int col, const QRect &sheetRect);
    void DrawCheckMark(Canvas &canvas, int row, int col, const QRect &box, bool checked);
    void DrawRadio(Canvas &canvas, const QRect &box, const QStringList &items, int checked, const FontData &font);
    // The picture the sources give; true when it came from the field.
    bool DrawPicture(Canvas &canvas, int row, int col, const QRect &box, const Picture *picture, int imageIndex);
    // Text of a cell object, from the diagonal on.
    void DrawCellText(Canvas &canvas, const TCellInfo *cell, TColor fill);
    void DrawListText(Canvas &canvas, int row, int col, const TVorColumn &column, const QRect &sheetRect);
    void DrawDiagonal(Canvas &canvas, const TCellInfo *cell, const QRect &span, const QRect &dest);
    void DrawRichText(Canvas &canvas, const TCellInfo *cell, const QRect &textBox, TColor fill);
    // One block of display text in t (canvas pixels), or digit columns.
    void DrawTextBlock(Canvas &canvas, QString text, QRect t, TAlignment hor, TVerAlignment ver, int angle,
                       bool shrink, TValueType valueType, double amount, bool linesOn, const QRect &inner,
                       quint8 passwordChar);
    // A control at its top-left corner at (sheet pixels at the print zoom),
    // its size zoomed; width x height: the region.
    void DrawControl(Canvas &canvas, QWidget *control, QPoint at, int width, int height);
    // The font of a cell (its own or the sheet's) with the record's overrides,
    // sized for print: at the render scale, or at scaleY canvas pixels per
    // sheet pixel.
    void SelectFont(Canvas &canvas, const FontData &font, const TCellData *record);
    void SelectFont(Canvas &canvas, const FontData &font, const TCellData *record, double scaleY);
    // The measuring canvas of vertical text: the font at the screen's
    // resolution.
    Canvas &Measure(const FontData &font, const TCellData *record);
    // The record asked for (row, col) when record is nil.
    const TCellData *Overrides(int row, int col, const TCellData *record);
    int Z(int value) const; // the print zoom on a length, truncated
    QRect Region(const QRect &sheetRect) const
    {
        return sheetRect.translated(-m_context.SrcX, -m_context.SrcY);
    }
    const QImage &TileBitmap();
    bool IsDataRow(int row) const;

    const TVorPrint &m_print;
    TSheetModel &m_sheet;
    TPrintRenderContext m_context;
    TLayoutMap m_map;
    bool m_printerCanvas;
    // The drawn cell's record, the scratch of fills and joins, the family's
    // own scratch.
    std::unique_ptr<TCellData> m_record1;
    std::unique_ptr<TCellData> m_record2;
    std::unique_ptr<TCellData> m_record3;
    TPrintJoinRules m_joinRules;
    std::unique_ptr<TCornerJoins> m_joins;
    std::unique_ptr<RecordingCanvas> m_measure;
    QImage m_tileBitmap;
    bool m_tileReady = false;
};
