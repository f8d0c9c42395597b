// The print renderer's cell loop, effective attributes, and lines and frames
// with their corner joins, read back from recorded canvases at the preview's
// scale (1.0) and a 600-dpi printer's (6.25).

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>

#include "model/SheetModel.h"
#include "platform/canvas/CanvasTypes.h"
#include "platform/print/PrintDevice.h"
#include "platform/canvas/RecordingCanvas.h"
#include "print/PrintRenderer_p.h"
#include "print/VorPrint.h"
#include "render/CornerJoins.h"

namespace {

class PrintRender : public ::testing::Test
{
protected:
    PrintRender()
    {
        sheet.SetGridType(gtExcel);
        sheet.SetCols(4);
        sheet.SetRows(6);
        for (int c = 0; c < 4; ++c)
            sheet.SetColWidth(c, 40);
        for (int r = 0; r < 6; ++r)
            sheet.SetRowHeight(r, 20);
        print.SetSheet(&sheet);
    }
    TPrintRenderContext Context(double scale, QPoint src = {}, QPoint dst = {}) const
    {
        return {src.x(), src.y(), dst.x(), dst.y(), scale, scale, false};
    }
    // The strokes (LineTo calls) drawn while painting (row, col).
    QList<RecordingCanvas::Call> Strokes(TPrintRenderer &renderer, int row, int col)
    {
        canvas.ClearCalls();
        canvas.SetPen({sheet.GetLineColor(), 1, psSolid, pmCopy});
        if (const TCellInfo *cell = sheet.GetCell(row, col))
            renderer.DrawCell(canvas, cell);
        else
            renderer.DrawListCell(canvas, row, col);
        return canvas.CallsNamed(QStringLiteral("LineTo"));
    }

    TSheetModel sheet;
    TVorPrint print;
    RecordingCanvas canvas{QRect(0, 0, 20000, 20000), 96, 96};
};

} // namespace

TEST_F(PrintRender, EffectiveAttributesTakeTheRecordThenTheCellThenTheColumnOrAFixedValue)
{
    sheet.GetColumn(1)->SetDigits(5);
    sheet.EnsureCell(0, 1)->SetDigits(3);
    sheet.EnsureCell(0, 1)->SetTopLine(false);
    TPrintRenderer renderer(print, sheet, Context(1.0));
    TCellData record;
    record.Assign(cdDigits);
    record.Digits = 7;

    // Without a handler a record passed in changes nothing.
    EXPECT_EQ(renderer.EffectiveDigits(0, 1, &record), 3);
    EXPECT_EQ(renderer.EffectiveDigits(1, 1, &record), 5); // no cell object: the column's
    EXPECT_FALSE(renderer.EffectiveTopLine(0, 1, nullptr));
    EXPECT_TRUE(renderer.EffectiveTopLine(1, 1, nullptr));   // fixed: grid lines on
    EXPECT_FALSE(renderer.EffectiveLeftFrame(1, 1, nullptr)); // fixed: no frame
    EXPECT_EQ(renderer.EffectiveLeftFrameWidth(1, 1, nullptr), 1);

    int asked = 0;
    sheet.Events().OnGetCellData = [&](TObject *, int row, int col, TCellData &data) {
        ++asked;
        if (row == 0 && col == 1) {
            data.Assign(cdTopLine);
            data.TopLine = true;
        }
        if (row == 1 && col == 1) {
            data.Assign(cdLeftFrame);
            data.LeftFrame = true;
        }
    };
    struct Case
    {
        int Row;
        bool PassRecord;
        int Digits;
    };
    for (const Case &c : {Case{0, true, 7}, Case{0, false, 3}, Case{1, true, 7}, Case{1, false, 5}})
        EXPECT_EQ(renderer.EffectiveDigits(c.Row, 1, c.PassRecord ? &record : nullptr), c.Digits) << c.Row;
    // A nil record asks the handler: its TopLine on wins over the cell's off.
    asked = 0;
    EXPECT_TRUE(renderer.EffectiveTopLine(0, 1, nullptr));
    EXPECT_TRUE(renderer.EffectiveLeftFrame(1, 1, nullptr));
    EXPECT_EQ(asked, 2);
}

TEST_F(PrintRender, FillColourAndRaisedNeighboursFollowTheirSources)
{
    sheet.EnsureCell(1, 1)->SetBackColor(clYellow);
    sheet.MergeCells(2, 0, 2, 1);
    sheet.EnsureCell(2, 0)->SetCtl3D(true);
    sheet.Events().OnDrawCellColor = [](TObject *, int, int, TColor &color) { color = clAqua; };
    TPrintRenderer renderer(print, sheet, Context(1.0));
    EXPECT_EQ(renderer.EffectiveFillColor(1, 1, nullptr), TColor(clAqua));
    TCellData record;
    record.Assign(cdBackColor);
    record.BackColor = clLime;
    sheet.Events().OnGetCellData = [](TObject *, int, int, TCellData &) {};
    // An assigned BackColor wins without asking OnDrawCellColor.
    EXPECT_EQ(renderer.EffectiveFillColor(1, 1, &record), TColor(clLime));
    // The left neighbour of (2, 2) is covered by the raised master (2, 0).
    EXPECT_TRUE(renderer.LeftNeighbourIsCtl3D(2, 2));
    EXPECT_FALSE(renderer.LeftNeighbourIsCtl3D(2, 0));
    EXPECT_FALSE(renderer.UpperNeighbourIsCtl3D(0, 0));
}

TEST_F(PrintRender, CellRangeStartsAfterAnEdgeAndPaintsASpanOncePerRegion)
{
    TPrintRenderer renderer(print, sheet, Context(1.0, {0, 40}));
    const TPrintCellRange range = renderer.CellRange(80, 40);
    // y 40 is row 1's bottom: the region begins with row 2.
    EXPECT_EQ(range.FirstRow, 2);
    EXPECT_EQ(range.LastRow, 3);
    EXPECT_EQ(range.FirstCol, 0);
    EXPECT_EQ(range.LastCol, 1);

    // A merge from row 1 to row 3 whose master lies above the region.
    sheet.MergeCells(1, 0, 3, 1);
    sheet.GetCell(1, 0)->SetText(QStringLiteral("span"));
    canvas.ClearCalls();
    renderer.RenderCells(canvas, range);
    const auto texts = canvas.CallsNamed(QStringLiteral("TextRect"));
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0].Text, QStringLiteral("span"));
    // Laid out over the master's span: row 1 starts 20 above the region.
    EXPECT_EQ(texts[0].Rect.top(), -20 + sheet.GetCell(1, 0)->GetTextTMargin());
}

TEST_F(PrintRender, OnPrintCellHearsTheRangeOnceBeforeAnyCell)
{
    QList<QRect> heard;
    print.OnPrintCell = [&](TVorPrint *, const QRect &area) { heard.append(area); };
    canvas.ClearCalls();
    print.RenderRegion(canvas, QRect(100, 100, 80, 40), 0, QRect(40, 20, 80, 40));
    ASSERT_EQ(heard.size(), 1);
    EXPECT_EQ(heard[0], MakeRect(1, 1, 2, 2)); // columns in Left/Right, rows in Top/Bottom
}

TEST_F(PrintRender, GridLinesAreStrokedAtTheScaleWithTruncatedEnds)
{
    // Cell (1, 1): x 40..80, y 20..40 in sheet pixels.
    sheet.EnsureCell(1, 1);
    struct Case
    {
        double Scale;
        QPoint Dst;
        QList<QPair<QPoint, QPoint>> Expected; // left, top, right, bottom
        int PenWidth;
    };
    // The preview (not printing) lengthens vertical lines by one unit at the
    // bottom; at 6.25 that unit is 6.25 pixels before truncation.
    const Case cases[] = {
        {1.0, {0, 0}, {{{40, 20}, {40, 41}}, {{40, 20}, {80, 20}}, {{80, 20}, {80, 41}}, {{40, 40}, {80, 40}}}, 1},
        {6.25, {10, 10}, {{{260, 135}, {260, 266}}, {{260, 135}, {510, 135}}, {{510, 135}, {510, 266}}, {{260, 260}, {510, 260}}}, 6},
    };
    for (const Case &c : cases) {
        TPrintRenderer renderer(print, sheet, Context(c.Scale, {}, c.Dst));
        const auto strokes = Strokes(renderer, 1, 1);
        ASSERT_EQ(strokes.size(), 4) << c.Scale;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(strokes[i].From, c.Expected[i].first) << c.Scale << " side " << i;
            EXPECT_EQ(strokes[i].Point, c.Expected[i].second) << c.Scale << " side " << i;
            EXPECT_EQ(strokes[i].Pen.Width, c.PenWidth);
            EXPECT_EQ(strokes[i].Pen.Color, sheet.GetLineColor());
        }
    }
}

// While printing, a page is recorded at the screen's scale for the paper:
// each stroke of a cell goes from the end its joins give to the other,
// truncated, and no further; which pixel of the paper a line leaves out is
// the playback's business, not the record's. Cell (1, 1): x 40..80, y
// 20..40.
TEST_F(PrintRender, WhilePrintingEachStrokeRunsBetweenTheEndsItsJoinsGive)
{
    using Stroke = QPair<QPoint, QPoint>;
    struct Case
    {
        const char *Name;
        std::function<void(TCellInfo &)> Setup;
        TColor Pen;             // the strokes of interest are drawn in this colour
        QList<Stroke> Expected; // all of them, in any order
    };
    const TColor red = clRed, blue = clBlue;
    const Case cases[] = {
        {"grid lines", [](TCellInfo &) {}, sheet.GetLineColor(),
         {{{40, 20}, {40, 40}}, {{40, 20}, {80, 20}}, {{80, 20}, {80, 40}}, {{40, 40}, {80, 40}}}},
        {"frames of one stroke on every side",
         [&](TCellInfo &cell) {
             cell.SetLeftFrame(true);
             cell.SetTopFrame(true);
             cell.SetRightFrame(true);
             cell.SetBottomFrame(true);
             cell.SetLeftFrameColor(red);
             cell.SetTopFrameColor(red);
             cell.SetRightFrameColor(red);
             cell.SetBottomFrameColor(red);
         },
         red,
         // Left and right: from one below the top frame to one above the
         // bottom one (the page's -1); top: from one left of the left frame,
         // off column 0; bottom: corner to corner.
         {{{40, 21}, {40, 39}}, {{39, 20}, {80, 20}}, {{80, 21}, {80, 39}}, {{40, 40}, {80, 40}}}},
        {"currency column lines",
         [&](TCellInfo &cell) {
             sheet.SetCurrencyCellWidth(10);
             sheet.SetCurrencyDigits(2);
             sheet.SetCurrencySeparatorColor(blue);
             sheet.SetCurrencyDecimalSeparatorColor(blue);
             sheet.SetCurrencyThousandSeparatorColor(blue);
             cell.SetValueType(vtCurrency);
             cell.SetPrintCurrencyLine(true);
             cell.SetText(QStringLiteral("12.5"));
         },
         blue,
         // From one above the inner rectangle (the span less its lines, y
         // 21..39) to its bottom edge, at the columns' left edges counted
         // from its right edge (79), while they lie right of the text box.
         {{{69, 20}, {69, 39}}, {{59, 20}, {59, 39}}, {{49, 20}, {49, 39}}}},
    };
    print.SetShowProgress(false);
    const auto order = [](const Stroke &a, const Stroke &b) {
        return std::make_tuple(a.first.x(), a.first.y(), a.second.x(), a.second.y()) <
               std::make_tuple(b.first.x(), b.first.y(), b.second.x(), b.second.y());
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        sheet.FreeCell(1, 1);
        c.Setup(*sheet.EnsureCell(1, 1));
        // The cell drawn as the print loop draws its pages.
        QList<Stroke> strokes;
        print.OnBeforePrintPage = [&](TVorPrint *, int, int) {
            TPrintRenderer renderer(print, sheet, Context(1.0));
            for (const RecordingCanvas::Call &call : Strokes(renderer, 1, 1))
                if (call.Pen.Color == c.Pen)
                    strokes.append({call.From, call.Point});
        };
        PrintDevice::Select(std::make_unique<RecordingPrintDevice>(600));
        print.RunPrintJob();
        PrintDevice::Select(nullptr);
        ASSERT_EQ(print.GetJobResult(), TPrintJobResult::Printed);
        QList<Stroke> expected = c.Expected;
        std::sort(strokes.begin(), strokes.end(), order);
        std::sort(expected.begin(), expected.end(), order);
        EXPECT_EQ(strokes, expected);
    }
}

TEST_F(PrintRender, AThickFrameRunsThroughItsCornerAndThinLinesStopAtIt)
{
    // A 3-stroke top frame meets a 1-stroke left frame at (1, 1)'s top-left.
    TCellInfo *cell = sheet.EnsureCell(1, 1);
    cell->SetTopFrame(true);
    cell->SetTopFrameWidth(3);
    cell->SetTopFrameColor(clRed);
    cell->SetLeftFrame(true);
    for (double scale : {1.0, 6.25}) {
        TPrintRenderer renderer(print, sheet, Context(scale));
        EXPECT_EQ(renderer.Join(TLineEnd::TopLeft, 1, 1, nullptr), -1);
        EXPECT_EQ(renderer.Join(TLineEnd::LeftTop, 1, 1, nullptr), 2);
        const auto strokes = Strokes(renderer, 1, 1);
        // Left, top (three strokes), right, bottom.
        ASSERT_EQ(strokes.size(), 6) << scale;
        const int w = int(scale);
        const int half = int(scale / 2);
        const RecordingCanvas::Call &top = strokes[1];
        EXPECT_EQ(top.Pen.Color, TColor(clRed));
        // The frame's start moves out by the join grown by half the scale;
        // its second stroke lies w above, the third w below.
        EXPECT_EQ(top.From.x(), int(scale * 40) - 1 - half) << scale;
        EXPECT_EQ(top.Point.x(), int(scale * 80)) << scale;
        EXPECT_EQ(strokes[2].From.y(), top.From.y() - w);
        EXPECT_EQ(strokes[3].From.y(), top.From.y() + w);
        // The thin left frame starts below the thick one.
        EXPECT_EQ(strokes[0].From.y(), int(scale * 20) + 2 + half) << scale;
    }
}

TEST_F(PrintRender, AJoinOfMinusOneMovesALineEndByFourPrinterPixels)
{
    // Bottom line of (1, 1) ends where a 2-stroke right frame crosses it.
    TCellInfo *cell = sheet.EnsureCell(1, 1);
    cell->SetRightFrame(true);
    cell->SetRightFrameWidth(2);
    TPrintRenderer renderer(print, sheet, Context(6.25));
    EXPECT_EQ(renderer.Join(TLineEnd::BottomRight, 1, 1, nullptr), -2);
    canvas.SetPen({clBlack, 1, psSolid, pmCopy});
    canvas.ClearCalls();
    renderer.DrawScaledLine(canvas, {0, 10}, {10, 10}, TPrintLineKind::Horizontal, 0, 0, -1, 0);
    const auto strokes = canvas.CallsNamed(QStringLiteral("LineTo"));
    ASSERT_EQ(strokes.size(), 1);
    EXPECT_EQ(strokes[0].Point.x(), 62 - 4);
    EXPECT_EQ(strokes[0].Pen.Width, 6);
}

TEST_F(PrintRender, ThePrinterPenIsAQuarterOfTheScaleWhenDrawingDirectly)
{
    print.SetDirectToPrinter(true);
    struct Case
    {
        bool PrinterCanvas;
        double Scale;
        int Width;
    };
    for (const Case &c : {Case{true, 6.25, 1}, Case{false, 6.25, 6}, Case{true, 4.0, 4}, Case{true, 12.5, 3}}) {
        TPrintRenderer renderer(print, sheet, Context(c.Scale), c.PrinterCanvas);
        canvas.SetPen({clBlack, 1, psSolid, pmCopy});
        canvas.ClearCalls();
        renderer.DrawScaledLine(canvas, {0, 0}, {5, 0}, TPrintLineKind::Horizontal, 0, 0, 0, 0);
        EXPECT_EQ(canvas.CallsNamed(QStringLiteral("LineTo")).at(0).Pen.Width, c.Width) << c.Scale;
        EXPECT_EQ(canvas.GetPen().Width, 1); // the caller's stroke count comes back
    }
}

TEST_F(PrintRender, PageJoinsDifferFromTheScreensOnlyAtThinCorners)
{
    struct Case
    {
        TLineEnd End;
        TCornerArms Arms;
        bool ForPrinter;
        bool FirstCol;
        int Page;
    };
    const auto arms = [](int own, int cont, int crossing, int neighbourCrossing) {
        TCornerArms a;
        a.Own = own;
        a.Continuation = cont;
        a.Crossing = crossing;
        a.NeighbourCrossing = neighbourCrossing;
        return a;
    };
    const Case cases[] = {
        // A thin crossing frame wins the left line's bottom end: -1 on paper,
        // 0 in the preview.
        {TLineEnd::LeftBottom, arms(0, 0, 1, 0), true, false, -1},
        {TLineEnd::LeftBottom, arms(0, 0, 1, 0), false, false, 0},
        // The top line winning thin lines starts one earlier off column 0.
        {TLineEnd::TopLeft, arms(1, 0, 0, 0), true, false, 0}, // no other arm: grid rule
        {TLineEnd::TopLeft, arms(1, 1, 0, 0), true, false, -1},
        {TLineEnd::TopLeft, arms(1, 1, 0, 0), true, true, 0},
        {TLineEnd::TopLeft, arms(0, 1, 0, 0), false, false, 0},
        {TLineEnd::TopLeft, arms(0, 1, 0, 0), true, false, 1},
        {TLineEnd::BottomLeft, arms(0, 0, 1, 0), false, false, 0},
        {TLineEnd::BottomLeft, arms(0, 0, 3, 0), false, false, 2},
        // The bottom line's continuation winning thin lines: it stops there.
        {TLineEnd::BottomRight, arms(0, 1, 0, 0), true, false, 0},
        {TLineEnd::BottomRight, arms(0, 2, 2, 0), true, false, -2},
        // Everywhere else as on the screen.
        {TLineEnd::RightTop, arms(1, 0, 3, 0), true, false, 2},
        {TLineEnd::TopRight, arms(1, 0, 3, 0), true, false, -2},
        {TLineEnd::RightBottom, arms(3, 0, 1, 0), true, false, 0},
    };
    for (const Case &c : cases) {
        TPrintJoinRules rules;
        rules.ForPrinter = c.ForPrinter;
        EXPECT_EQ(PrintCornerJoinOffset(c.End, c.Arms, rules, c.FirstCol), c.Page)
            << int(c.End) << " fp " << c.ForPrinter << " col0 " << c.FirstCol;
    }
    // Grid lines only: a side that is off stops one unit short of a shown line.
    TCornerArms off;
    off.OwnLine = false;
    off.OthersShown = true;
    EXPECT_EQ(PrintCornerJoinOffset(TLineEnd::LeftTop, off, {}, false), 1);
    EXPECT_EQ(PrintCornerJoinOffset(TLineEnd::LeftBottom, off, {}, false), -1);
}

TEST_F(PrintRender, OffSidesTakeTheFillBeyondThemAndFramesTheirOwnPen)
{
    TCellInfo *cell = sheet.EnsureCell(1, 1);
    cell->SetRightLine(false);
    sheet.EnsureCell(1, 2)->SetBackColor(clYellow);
    cell->SetLeftFrame(true);
    cell->SetLeftFrameStyle(psClear);
    TPrintRenderer renderer(print, sheet, Context(1.0));
    auto strokes = Strokes(renderer, 1, 1);
    ASSERT_GE(strokes.size(), 4);
    // A clear frame prints solid in the sheet's line colour.
    EXPECT_EQ(strokes[0].Pen.Color, sheet.GetLineColor());
    EXPECT_EQ(strokes[0].Pen.Style, psSolid);
    // The right side is off: painted in the neighbour's yellow, and the
    // bottom line ends one unit earlier.
    const RecordingCanvas::Call &right = strokes[strokes.size() - 2];
    EXPECT_EQ(right.Pen.Color, TColor(clYellow));
    const int plainEnd = 80 + renderer.Join(TLineEnd::BottomRight, 1, 1, nullptr);
    EXPECT_EQ(strokes.back().Point.x(), plainEnd - 1);

    // With grid lines off nothing at all is stroked, frames included.
    print.SetPrintGridLine(false);
    EXPECT_TRUE(Strokes(renderer, 1, 1).isEmpty());
}

TEST_F(PrintRender, BlackAndWhitePrintsNoFillsAndBlackLines)
{
    TCellInfo *cell = sheet.EnsureCell(1, 1);
    cell->SetBackColor(clYellow);
    cell->SetTopFrame(true);
    cell->SetTopFrameColor(clRed);
    cell->SetText(QStringLiteral("x"));
    TPrintRenderContext context = Context(1.0);
    for (bool mono : {false, true}) {
        context.Mono = mono;
        TPrintRenderer renderer(print, sheet, context);
        const auto strokes = Strokes(renderer, 1, 1);
        const auto fills = canvas.CallsNamed(QStringLiteral("FillRect"));
        EXPECT_EQ(fills.isEmpty(), mono);
        ASSERT_EQ(strokes.size(), 4);
        EXPECT_EQ(strokes[1].Pen.Color, mono ? TColor(clBlack) : TColor(clRed));
        EXPECT_EQ(strokes[0].Pen.Color, mono ? TColor(clBlack) : sheet.GetLineColor());
        const auto texts = canvas.CallsNamed(QStringLiteral("TextRect"));
        ASSERT_EQ(texts.size(), 1);
        if (mono) {
            EXPECT_EQ(texts[0].Font.Color, TColor(clBlack));
        }
    }
    // A white solid cell is never filled; a white hatched one is, and hatched.
    cell->SetBackColor(clWhite);
    TPrintRenderer renderer(print, sheet, Context(1.0));
    Strokes(renderer, 1, 1);
    EXPECT_TRUE(canvas.CallsNamed(QStringLiteral("FillRect")).isEmpty());
    cell->SetBrushStyle(bsCross);
    Strokes(renderer, 1, 1);
    EXPECT_EQ(canvas.CallsNamed(QStringLiteral("FillRect")).size(), 1);
    ASSERT_EQ(canvas.CallsNamed(QStringLiteral("Rectangle")).size(), 1);
    EXPECT_EQ(canvas.CallsNamed(QStringLiteral("Rectangle"))[0].Brush.Style, bsCross);
}
