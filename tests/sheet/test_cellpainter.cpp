#include <gtest/gtest.h>

#include "platform/canvas/RecordingCanvas.h"
#include "render/CellPainter.h"
#include "sheet/VorGrids.h"
#include "support/ViewPaint.h"
#include "support/platform/fonts/TestFonts.h"

// What the cell painter draws for one cell, read from the recording canvas.
// The test font is 黑体 9 pt at 96 dpi: a 12-pixel cell, ASCII characters 6
// pixels wide, ideographs 12. Cells are 100 x 30 with the default text
// margins (left 3, top 2, right 4, bottom 2).
namespace {

class CellPainterTest : public ::testing::Test
{
protected:
    CellPainterTest()
    {
        grid.SetFont(GbTestFont());
        grid.SetCols(4);
        grid.SetRows(6);
        for (int c = 0; c < grid.GetCols(); ++c)
            grid.SetColWidth(c, 100);
        for (int r = 0; r < grid.GetRows(); ++r)
            grid.SetRowHeight(r, 30);
        grid.resize(600, 300);
    }

    // Paints the cell at (row, col) as the paint loop does on the sheet's
    // own surface; answers what was drawn.
    QList<RecordingCanvas::Call> Paint(int row, int col, bool onGrid = true)
    {
        canvas.ClearCalls();
        const TViewPaint view(grid);
        const TPrintGeometry page(grid.Model());
        TPaintTarget target = view.Target;
        if (!onGrid) {
            target.Geometry = &page;
            target.View = nullptr;
        }
        stopped = grid.CellPainter().PaintCell(canvas, grid.EnsureCell(row, col), target);
        return canvas.Calls();
    }
    QList<RecordingCanvas::Call> Named(const QList<RecordingCanvas::Call> &calls, const char *name)
    {
        QList<RecordingCanvas::Call> out;
        for (const RecordingCanvas::Call &call : calls)
            if (call.Name == QLatin1String(name))
                out.append(call);
        return out;
    }
    QStringList Texts(const QList<RecordingCanvas::Call> &calls)
    {
        QStringList texts;
        for (const RecordingCanvas::Call &call : Named(calls, "TextRect"))
            texts.append(call.Text);
        return texts;
    }

    TVorGrid grid;
    RecordingCanvas canvas{QRect(0, 0, 1000, 1000), 96, 96};
    bool stopped = false;
};

} // namespace

TEST_F(CellPainterTest, SingleLineTextIsPlacedByItsAlignments)
{
    TCellInfo *cell = grid.EnsureCell(1, 1);
    cell->SetText(QStringLiteral("abc")); // 18 x 12
    const QRect r = grid.CellRect(1, 1);
    const int l = r.left(), t = r.top(), rt = r.left() + r.width(), b = r.top() + r.height();
    struct Case
    {
        TAlignment Hor;
        TVerAlignment Ver;
        QPoint At;
    };
    const Case cases[] = {
        {taLeftJustify, vtaTop, {l + 3, t + 2}},
        {taRightJustify, vtaBottom, {rt - 4 - 18, b - 2 - 12}},
        {taCenter, vtaCenter, {l + 3 + (93 - 18) / 2, t + 2 + (26 - 12) / 2}},
    };
    for (const Case &c : cases) {
        cell->SetHorAlignment(c.Hor);
        cell->SetVerAlignment(c.Ver);
        const QList<RecordingCanvas::Call> texts = Named(Paint(1, 1), "TextRect");
        ASSERT_EQ(texts.size(), 1);
        EXPECT_EQ(texts[0].Point, c.At);
        EXPECT_EQ(texts[0].Text, "abc");
        // Clipped to the text box widened by a pixel on both sides.
        EXPECT_EQ(texts[0].Rect, MakeRect(l + 2, t + 2, rt - 3, b - 2));
        EXPECT_EQ(texts[0].Brush.Style, bsClear);
    }
}

TEST_F(CellPainterTest, TheApplicationOverridesTextAlignmentAndLook)
{
    TCellInfo *cell = grid.EnsureCell(0, 0);
    cell->SetText(QStringLiteral("abc"));
    const QRect r = grid.CellRect(0, 0);
    grid.OnGetText = [](TObject *, int, int, QString &text) { text += QStringLiteral("!"); };
    grid.OnGetAlignment = [](TObject *, int, int, TAlignment &hor, TVerAlignment &ver) {
        hor = taRightJustify;
        ver = vtaTop;
    };
    QList<RecordingCanvas::Call> texts = Named(Paint(0, 0), "TextRect");
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0].Text, "abc!");
    EXPECT_EQ(texts[0].Point, QPoint(r.left() + r.width() - 4 - 24, r.top() + 2));

    // The override record comes last: alignment, margins, colour and font.
    grid.OnGetCellData = [](TObject *, int, int, TCellData &data) {
        data.Assign(cdHorAlignment);
        data.HorAlignment = taLeftJustify;
        data.Assign(cdTextLMargin);
        data.TextLMargin = 10;
        data.Assign(cdBackColor);
        data.BackColor = clYellow;
        data.Assign(cdFontBold);
        data.FontBold = true;
    };
    const QList<RecordingCanvas::Call> calls = Paint(0, 0);
    texts = Named(calls, "TextRect");
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0].Point.x(), r.left() + 10);
    EXPECT_TRUE(texts[0].Font.IsBold());
    ASSERT_FALSE(Named(calls, "FillRect").isEmpty());
    EXPECT_EQ(Named(calls, "FillRect")[0].Brush.Color, clYellow);
    EXPECT_EQ(Named(calls, "FillRect")[0].Rect, r.adjusted(1, 1, 0, 0)) << "the grid lines left and above stay";
}

TEST_F(CellPainterTest, TurnedShrunkAndVerticalText)
{
    TCellInfo *cell = grid.EnsureCell(2, 0);
    cell->SetText(QStringLiteral("abcde")); // 30 x 12
    cell->SetHorAlignment(taLeftJustify);
    cell->SetVerAlignment(vtaTop);
    cell->SetFontAngle(90);
    const QRect r = grid.CellRect(2, 0);
    QList<RecordingCanvas::Call> texts = Named(Paint(2, 0), "TextRect");
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0].Font.Orientation, 900);
    // The turned box is 12 x 30; the text's origin lies at its bottom-left.
    EXPECT_EQ(texts[0].Point, QPoint(r.left() + 3, r.top() + 2 + 30));

    cell->SetFontAngle(0);
    cell->SetShrinkToFit(true);
    cell->SetText(QStringLiteral("一二三四五六七八九十")); // 120 wide in a 93-pixel box
    texts = Named(Paint(2, 0), "TextRect");
    ASSERT_EQ(texts.size(), 1);
    EXPECT_LT(texts[0].Font.Size, 9);
    EXPECT_EQ(texts[0].Font.Orientation, 0);

    cell->SetShrinkToFit(false);
    cell->SetFontAngle(45);
    cell->SetVerticalText(true);
    cell->SetVerticalTextSpace(0);
    cell->SetText(QStringLiteral("一(二"));
    texts = Named(Paint(2, 0), "TextRect");
    ASSERT_EQ(texts.size(), 3) << "one call per character; vertical text takes no angle";
    EXPECT_EQ(texts[1].Font.Orientation, 2700);
    EXPECT_EQ(texts[0].Point, QPoint(r.left() + 3, r.top() + 2));
    // 12 + 6 fill the first column of 26; the last character starts the
    // second, 2 pixels over, centred in the 18-pixel block.
    EXPECT_EQ(texts[2].Point, QPoint(r.left() + 3 + 12 + 2, r.top() + 2 + 3));
}

TEST_F(CellPainterTest, CurrencyCellsDrawTheirDigitsInColumns)
{
    grid.SetCurrencyDigits(2);
    grid.SetCurrencyCellWidth(12);
    TCellInfo *cell = grid.EnsureCell(1, 2);
    cell->SetValueType(vtCurrency);
    cell->SetText(QStringLiteral("12.5"));
    const QRect r = grid.CellRect(1, 2);
    QList<RecordingCanvas::Call> calls = Paint(1, 2);
    // 12.5 as "12.50", right to left.
    EXPECT_EQ(Texts(calls), QStringList({"0", "5", "2", "1"}));
    const QList<RecordingCanvas::Call> texts = Named(calls, "TextRect");
    // The lowest column ends 2 pixels right of the widened text box.
    const int right = r.left() + r.width() - 4 + 1 + 2;
    EXPECT_EQ(texts[0].Point.x(), right - 12 + 4);
    EXPECT_EQ(texts[1].Point.x(), right - 24 + 4);
    // Lines over the frame box (one pixel in from the cell's edges), the
    // second one the decimal line.
    QList<RecordingCanvas::Call> lines;
    for (const RecordingCanvas::Call &call : Named(calls, "LineTo"))
        if (call.From.x() == call.Point.x() && call.Point.x() < right && call.Point.x() > r.left())
            lines.append(call);
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines[0].Point.x(), right - 12);
    EXPECT_EQ(lines[1].Pen.Color, grid.GetCurrencyDecimalSeparatorColor());
    EXPECT_EQ(lines[4].Pen.Color, grid.GetCurrencyThousandSeparatorColor());
    EXPECT_EQ(lines[0].From.y(), r.top() + 1);
    EXPECT_EQ(lines[0].Point.y(), r.top() + r.height() - 1);

    // Capitals, and an amount that is no number: only the lines.
    cell->SetValueType(vtChineseCurrency);
    EXPECT_EQ(Texts(Paint(1, 2)), QStringList({"零", "伍", "贰", "壹"}));
    cell->SetText(QStringLiteral("abc"));
    calls = Paint(1, 2);
    EXPECT_TRUE(Texts(calls).isEmpty());
    EXPECT_FALSE(Named(calls, "LineTo").isEmpty());
    // A column width of 0 draws no columns, and the width stays as set.
    cell->SetText(QStringLiteral("12.5"));
    grid.SetCurrencyCellWidth(0);
    calls = Paint(1, 2);
    EXPECT_TRUE(Texts(calls).isEmpty());
    EXPECT_EQ(grid.GetCurrencyCellWidth(), 0);
}

TEST_F(CellPainterTest, ADiagonalWithCornerTextsReplacesTheText)
{
    TCellInfo *cell = grid.EnsureCell(3, 1);
    cell->SetText(QStringLiteral("normal"));
    cell->SetLeftText(QStringLiteral("项目"));
    cell->SetRightText(QStringLiteral("日期"));
    const QRect r = grid.CellRect(3, 1);
    const int rt = r.left() + r.width(), b = r.top() + r.height();
    QList<RecordingCanvas::Call> calls = Paint(3, 1);
    QList<RecordingCanvas::Call> texts = Named(calls, "TextRect");
    ASSERT_EQ(texts.size(), 2);
    // Down: the left text at the bottom-left, the right one at the top-right.
    EXPECT_EQ(texts[0].Text, QStringLiteral("项目"));
    EXPECT_EQ(texts[0].Point, QPoint(r.left() + 3, b - 2 - 12));
    EXPECT_EQ(texts[1].Point, QPoint(rt - 4 - 24, r.top() + 2));
    EXPECT_EQ(texts[0].Rect, r);
    const QList<RecordingCanvas::Call> lines = Named(calls, "LineTo");
    bool diagonal = false;
    for (const RecordingCanvas::Call &line : lines)
        diagonal = diagonal || (line.From == QPoint(r.left() + 1, r.top() + 1) && line.Point == QPoint(rt, b - 1));
    EXPECT_TRUE(diagonal) << "from the top-left to the bottom-right, its end pixel included";

    // Up: the left text at the top-left.
    cell->SetBiasDirection(bdUp);
    cell->SetRightText(QString());
    texts = Named(Paint(3, 1), "TextRect");
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0].Point, QPoint(r.left() + 3, r.top() + 2));
}

TEST_F(CellPainterTest, WrappedTextIsDrawnAsOneBlock)
{
    TCellInfo *cell = grid.EnsureCell(0, 3);
    cell->SetWordWrap(true);
    cell->SetVerAlignment(vtaBottom);
    cell->SetText(QStringLiteral("一二三四五六七八九十")); // two lines of seven and three
    const QRect r = grid.CellRect(0, 3);
    const QList<RecordingCanvas::Call> draws = Named(Paint(0, 3), "DrawText");
    ASSERT_EQ(draws.size(), 2) << "measured, then drawn";
    EXPECT_TRUE(draws[0].Flags & DT_CALCRECT);
    EXPECT_EQ(draws[1].Flags, DT_LEFT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
    EXPECT_EQ(draws[1].Rect.top(), r.top() + r.height() - 2 - 24);
    EXPECT_EQ(draws[1].ClipBox,
              MakeRect(r.left() + 3, r.top() + 2, r.left() + r.width() - 4, r.top() + r.height() - 2));
    EXPECT_FALSE(stopped);
}

TEST_F(CellPainterTest, NumericResultsAreCutToTheirDigits)
{
    TCellInfo *cell = grid.EnsureCell(4, 0);
    struct Case
    {
        const char *Formula;
        int Digits;
        const char *Shown;
    };
    const Case cases[] = {
        {"=3.14159", 2, "3.14"},
        {"=3.14159", 0, "3."},
        {"=0.00000015", 2, "1.5E-7"},
    };
    for (const Case &c : cases) {
        cell->SetText(QString::fromUtf8(c.Formula));
        cell->EvaluateCellFormula();
        cell->SetDigits(c.Digits);
        EXPECT_EQ(Texts(Paint(4, 0)), QStringList(QString::fromUtf8(c.Shown))) << c.Formula;
    }
    // The override record's Digits decides where it is assigned.
    cell->SetText(QStringLiteral("=3.14159"));
    cell->EvaluateCellFormula();
    grid.OnGetCellData = [](TObject *, int, int, TCellData &data) {
        data.Assign(cdDigits);
        data.Digits = 3;
    };
    EXPECT_EQ(Texts(Paint(4, 0)), QStringList("3.141")) << "cut, not rounded";
}

TEST_F(CellPainterTest, MasksLinksAndHiddenTexts)
{
    TCellInfo *cell = grid.EnsureCell(2, 2);
    cell->SetText(QStringLiteral("secret"));
    cell->SetPasswordChar('*');
    EXPECT_EQ(Texts(Paint(2, 2)), QStringList("******"));

    cell->SetPasswordChar(0);
    cell->SetCellType(ctHyperLink);
    const QList<RecordingCanvas::Call> texts = Named(Paint(2, 2), "TextRect");
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0].Font.Color, clBlue);

    // A group footer leaves the columns left of its level blank.
    cell->SetCellType(ctEdit);
    grid.GetRowInfo(2)->Kind = 2;
    grid.GetRowInfo(2)->Level = 3;
    EXPECT_TRUE(Texts(Paint(2, 2)).isEmpty());
    grid.GetRowInfo(2)->Kind = 0;

    // A text box of one pixel shows nothing.
    cell->SetTextLMargin(50);
    cell->SetTextRMargin(49);
    EXPECT_TRUE(Texts(Paint(2, 2)).isEmpty());
}

TEST_F(CellPainterTest, CheckBoxCellsShowNoText)
{
    // A cell bound to a Boolean field shows its mark, not its text, in both
    // layouts.
    class TBooleanField : public TGridDataBinding
    {
    public:
        TDataFieldKind MasterFieldKind(int row, int col) const override
        {
            return row == 1 && col == 0 ? TDataFieldKind::Boolean : TDataFieldKind::None;
        }
    };
    grid.Model().SetDataSeams(std::make_unique<TBooleanField>());
    TCellInfo *cell = grid.EnsureCell(1, 0);
    cell->SetText(QStringLiteral("True"));
    QList<RecordingCanvas::Call> calls = Paint(1, 0);
    EXPECT_TRUE(Texts(calls).isEmpty());
    cell->SetWordWrap(true);
    calls = Paint(1, 0);
    EXPECT_TRUE(Named(calls, "DrawText").isEmpty());
    EXPECT_TRUE(Texts(calls).isEmpty());
}

TEST_F(CellPainterTest, BackgroundsPatternsAndTheDrawCellHook)
{
    TCellInfo *cell = grid.EnsureCell(0, 1);
    cell->SetText(QStringLiteral("x"));
    cell->SetBackColor(0x00C0FF);
    cell->SetBrushStyle(bsClear);
    QList<RecordingCanvas::Call> calls = Paint(0, 1);
    ASSERT_FALSE(Named(calls, "FillRect").isEmpty());
    EXPECT_EQ(Named(calls, "FillRect")[0].Brush, (CanvasBrush{0x00C0FF, bsSolid})) << "clear counts as solid";

    cell->SetBrushStyle(bsDiagCross);
    cell->SetBiasColor(clNavy);
    calls = Paint(0, 1);
    ASSERT_EQ(Named(calls, "Rectangle").size(), 1);
    EXPECT_EQ(Named(calls, "Rectangle")[0].Brush, (CanvasBrush{clNavy, bsDiagCross}));
    EXPECT_EQ(Named(calls, "Rectangle")[0].Pen.Style, psClear);

    // A handled cell: the handler's drawing, clipped to the fill rectangle,
    // then only the frame and the comment mark.
    cell->SetBrushStyle(bsSolid);
    cell->SetHint(QStringLiteral("a comment"));
    QRect given;
    grid.OnDrawCell = [&](TObject *, int, int, Canvas &c, const QRect &rect, bool &handled) {
        given = rect;
        EXPECT_EQ(c.ClipBox(), rect);
        handled = true;
    };
    calls = Paint(0, 1);
    EXPECT_EQ(given, grid.CellRect(0, 1).adjusted(1, 1, 0, 0));
    EXPECT_TRUE(Texts(calls).isEmpty());
    EXPECT_EQ(Named(calls, "Polygon").size(), 1) << "the comment mark";

    // Not handled: the cell is painted normally over the handler's drawing.
    grid.OnDrawCell = [](TObject *, int, int, Canvas &, const QRect &, bool &) {};
    EXPECT_EQ(Texts(Paint(0, 1)), QStringList("x"));
    // The comment mark only on the sheet's own surfaces.
    EXPECT_TRUE(Named(Paint(0, 1, false), "Polygon").isEmpty());
}
