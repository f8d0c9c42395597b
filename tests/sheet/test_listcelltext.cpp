/*
 * Checks the text the cell painter draws at position (1, 1) when no cell object exists there. The
 * fixture feeds the text through OnGetText from the member shown, so a test changes shown or the
 * column, calls Paint, and reads the calls recorded on the canvas. Paint clears the canvas first,
 * so what Named returns belongs to the latest drawing. Single-line text is looked for under
 * TextRect and wrapped text under DrawText. The tests also cover the events that override the
 * column, row fitting, amounts and drawing by the application.
 */
#include <gtest/gtest.h>

#include "model/CellData.h"
#include "model/VorColumn.h"
#include "platform/canvas/RecordingCanvas.h"
#include "render/CellPainter.h"
#include "sheet/VorGrids.h"
#include "support/ViewPaint.h"

// The display text of positions without a cell object. Cells are 80 x 30,
// text margins 3 on every side; the position's text comes from OnGetText as
// it would from a bound field.
namespace {

class ListCellText : public ::testing::Test
{
protected:
    ListCellText()
    {
        grid.SetCols(3);
        grid.SetRows(3);
        for (int i = 0; i < 3; ++i) {
            grid.SetColWidth(i, 80);
            grid.SetRowHeight(i, 30);
        }
        grid.resize(400, 300);
        column = grid.GetColumn(1);
        column->SetTextLMargin(3);
        column->SetTextTMargin(3);
        column->SetTextRMargin(3);
        column->SetTextBMargin(3);
        // The handler reads shown at the time of painting, so a test can assign a new text without
        // installing it again. Other positions keep whatever text they came with.
        grid.OnGetText = [this](TObject *, int row, int col, QString &text) {
            if (row == 1 && col == 1)
                text = shown;
        };
        r = grid.CellRect(1, 1);
        // With 3 pixels off every side of an 80 x 30 cell, the text box is 74 x 24. It is worked
        // out once, so a test that changes margins or row height can't go on comparing with it.
        box = QRect(r.left() + 3, r.top() + 3, r.width() - 6, r.height() - 6);
    }
    // Returns the painter's own answer: true means the row was given a new height and the drawing
    // stopped, false means the position was painted.
    bool Paint()
    {
        canvas.ClearCalls();
        return grid.CellPainter().DrawListCell(canvas, 1, 1, TViewPaint(grid).Target, false);
    }
    QList<RecordingCanvas::Call> Named(const char *name) const { return canvas.CallsNamed(QLatin1String(name)); }
    // Measures on the canvas that is painted on, with the sheet's font, so the expected positions
    // come from the same metrics as the drawn ones.
    int Width(const QString &text)
    {
        canvas.SetFont(grid.GetFont());
        return canvas.TextWidth(text);
    }
    int Height(const QString &text)
    {
        canvas.SetFont(grid.GetFont());
        return canvas.TextHeight(text);
    }

    TVorGrid grid;
    TVorColumn *column = nullptr;
    QString shown = QStringLiteral("AB");
    QRect r;
    QRect box; // r less the text margins
    RecordingCanvas canvas{QRect(0, 0, 1000, 1000), 96, 96};
};

} // namespace

TEST_F(ListCellText, SingleLinePlacedByTheColumnsAlignmentsAndClippedToThePosition)
{
    ASSERT_EQ(grid.GetCell(1, 1), nullptr);
    const int w = Width(shown);
    const int h = Height(shown);
    struct Case
    {
        TAlignment Hor;
        TVerAlignment Ver;
        // The expected top-left of the text. QRect::right() is the last pixel inside, hence the +
        // 1 before the width is taken off. In the 74-pixel box a text 20 wide would start 54
        // pixels in when right-justified and (74 - 20) / 2 = 27 pixels in when centred.
        QPoint At;
    } const cases[] = {
        {taLeftJustify, vtaTop, {box.left(), box.top()}},
        {taRightJustify, vtaTop, {box.right() + 1 - w, box.top()}},
        {taCenter, vtaCenter, {box.left() + (box.width() - w) / 2, box.top() + (box.height() - h) / 2}},
        {taLeftJustify, vtaBottom, {box.left(), box.bottom() + 1 - h}},
    };
    for (const Case &c : cases) {
        column->SetHorAlignment(c.Hor);
        column->SetVerAlignment(c.Ver);
        EXPECT_FALSE(Paint());
        const auto texts = Named("TextRect");
        ASSERT_EQ(texts.size(), 1) << int(c.Hor) << int(c.Ver);
        EXPECT_EQ(texts[0].Text, shown);
        EXPECT_EQ(texts[0].Point, c.At) << int(c.Hor) << int(c.Ver);
        // Clipped to the text box, one pixel wider on both sides.
        EXPECT_EQ(texts[0].Rect, box.adjusted(-1, 0, 1, 0));
    }

    // The application's alignment event and the record's override have the
    // last word, in that order.
    column->SetHorAlignment(taLeftJustify);
    column->SetVerAlignment(vtaTop);
    // The handler changes the horizontal alignment alone, so the text moves to the right edge
    // while the column's top alignment still holds.
    grid.OnGetAlignment = [](TObject *, int, int, TAlignment &hor, TVerAlignment &) { hor = taRightJustify; };
    EXPECT_FALSE(Paint());
    EXPECT_EQ(Named("TextRect").value(0).Point, QPoint(box.right() + 1 - w, box.top()));
    // OnGetAlignment is still installed and still asks for the right edge, so a centred text shows
    // that the record's value is applied after it. Assign names the field the record supplies.
    grid.OnGetCellData = [](TObject *, int, int, TCellData &data) {
        data.HorAlignment = taCenter;
        data.Assign(cdHorAlignment);
    };
    EXPECT_FALSE(Paint());
    EXPECT_EQ(Named("TextRect").value(0).Point, QPoint(box.left() + (box.width() - w) / 2, box.top()));
}

TEST_F(ListCellText, FontColourAndFormattingComeFromSheetColumnAndRecord)
{
    // The sheet's font, the record's colour over it; hyperlink columns are blue.
    grid.OnGetCellData = [](TObject *, int, int, TCellData &data) {
        data.FontColor = clRed;
        data.Assign(cdFontColor);
        data.FontBold = true;
        data.Assign(cdFontBold);
    };
    Paint();
    auto texts = Named("TextRect");
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0].Font.Color, TColor(clRed));
    EXPECT_TRUE(texts[0].Font.Style & fsBold);
    EXPECT_EQ(texts[0].Font.Name, grid.GetFont().Name);
    EXPECT_EQ(texts[0].Brush.Style, bsClear) << "text leaves the background alone";
    // The record's red goes over the other colours, so it has to be removed before the hyperlink
    // blue can show.
    grid.OnGetCellData = nullptr;
    column->SetCellType(ctHyperLink);
    Paint();
    EXPECT_EQ(Named("TextRect").value(0).Font.Color, TColor(clBlue));
    column->SetCellType(ctEdit);

    // The column's password character masks the formatted text.
    column->SetPasswordChar('*');
    Paint();
    // One mask character stands for each character of the text: "AB" becomes two asterisks.
    EXPECT_EQ(Named("TextRect").value(0).Text, QStringLiteral("**"));
    column->SetPasswordChar(0);

    // Nothing at all for an empty text, nor in a text box of 1 pixel.
    shown.clear();
    Paint();
    EXPECT_TRUE(Named("TextRect").isEmpty());
    // The text is put back first, so that the missing drawing below is due to the margins and not
    // to an empty text.
    shown = QStringLiteral("AB");
    column->SetTextLMargin(40);
    // Margins of 40 and 39 leave 80 - 79 = 1 pixel of width for the text.
    column->SetTextRMargin(39);
    Paint();
    EXPECT_TRUE(Named("TextRect").isEmpty());
}

TEST_F(ListCellText, RadioItemsShowNoText)
{
    column->SetCellType(ctRadioButton);
    // The caption "X" differs from the position's text "AB", so the loop below can tell the two
    // apart and does not object to a caption drawn through TextRect.
    column->SetItems(QStringList{QStringLiteral("X")});
    Paint();
    for (const auto &call : Named("TextRect"))
        EXPECT_NE(call.Text, shown);
    EXPECT_TRUE(Named("DrawText").isEmpty());
}

TEST_F(ListCellText, WrappedTextClippedToTheTextBox)
{
    column->SetWordWrap(true);
    column->SetHorAlignment(taRightJustify);
    column->SetVerAlignment(vtaTop);
    EXPECT_FALSE(Paint());
    const auto texts = Named("DrawText");
    ASSERT_FALSE(texts.isEmpty());
    // Wrapped text may be measured with DrawText before it is drawn, so the last call is the one
    // that paints.
    const auto &drawn = texts.last();
    EXPECT_EQ(drawn.Text, shown);
    // Unlike single-line text, which is clipped one pixel wider on both sides, wrapped text is
    // clipped to the box itself.
    EXPECT_EQ(drawn.ClipBox, box);
    EXPECT_EQ(drawn.Rect.left(), box.left());
    EXPECT_EQ(drawn.Rect.top(), box.top());
    EXPECT_TRUE(drawn.Flags & DT_WORDBREAK);
    EXPECT_TRUE(drawn.Flags & DT_RIGHT);
    EXPECT_TRUE(Named("TextRect").isEmpty());
}

TEST_F(ListCellText, AutoHeightRowFitsItsTextBeforeDrawing)
{
    column->SetAutoHeight(true);
    // Enough words to need several lines in a 74-pixel text box.
    shown = QStringLiteral("one two three four five six seven eight nine ten");
    // This first paint finds the row too low at 30 pixels, raises it and gives up, because the
    // rectangles it started with no longer match the row.
    EXPECT_TRUE(Paint()) << "the row changed height: the paint stops";
    EXPECT_GT(grid.RowHeight(1), 30);
    // With DT_CALCRECT, DrawText works out the rectangle and draws nothing, so these calls may
    // appear in a stopped paint.
    for (const auto &call : Named("DrawText"))
        EXPECT_EQ(call.Flags & DT_CALCRECT, DT_CALCRECT) << "only measured, not drawn";

    // At its fitted height the row is painted and not changed again.
    const int fitted = grid.RowHeight(1);
    r = grid.CellRect(1, 1);
    // The second paint has to answer false. If fitting changed the height again, a caller that
    // repaints after each change would not come to an end.
    EXPECT_FALSE(Paint());
    EXPECT_EQ(grid.RowHeight(1), fitted);
    const auto drawn = Named("DrawText");
    ASSERT_FALSE(drawn.isEmpty());
    EXPECT_EQ(drawn.last().Flags & DT_CALCRECT, 0);
    EXPECT_EQ(drawn.last().Text, shown);

    // Off the sheet's own surfaces rows are never fitted.
    grid.SetRowHeight(1, 30);
    canvas.ClearCalls();
    const TPrintGeometry geometry(grid.Model());
    TPaintTarget page;
    // A target with print geometry stands for a page instead of the sheet's own view.
    page.Geometry = &geometry;
    EXPECT_FALSE(grid.CellPainter().DrawListCell(canvas, 1, 1, page, false));
    EXPECT_EQ(grid.RowHeight(1), 30);
}

TEST_F(ListCellText, EmptyAmountShowsItsDigitColumnsWithoutDigits)
{
    column->SetValueType(vtCurrency);
    shown.clear();
    Paint();
    // Counts the lines for an empty currency amount. The position's ordinary border lines are in
    // the count too, so it means something only beside the count for a plain column below.
    const int linesEmpty = Named("LineTo").size();
    for (const auto &call : Named("TextRect"))
        EXPECT_TRUE(call.Text.trimmed().isEmpty() || call.Text == grid.Model().GetCurrencySymbol())
            << call.Text.toStdString();

    // The same column with an amount draws the same columns and its digits.
    column->SetValueType(vtString);
    Paint();
    const int linesPlain = Named("LineTo").size();
    EXPECT_GT(linesEmpty, linesPlain) << "digit column lines are drawn";
    column->SetValueType(vtCurrency);
    shown = QStringLiteral("12.5");
    Paint();
    // Digits may come one by one and through either text call, so they are gathered from both and
    // looked up without regard to order or spacing.
    QString digits;
    for (const auto &call : canvas.Calls())
        if (call.Name == QLatin1String("TextOut") || call.Name == QLatin1String("TextRect"))
            digits += call.Text;
    EXPECT_TRUE(digits.contains(QLatin1Char('1')) && digits.contains(QLatin1Char('2')) &&
                digits.contains(QLatin1Char('5')))
        << digits.toStdString();
}

TEST_F(ListCellText, AnApplicationThatDrawsThePositionLeavesOnlyItsLinesToThePainter)
{
    QRect given;
    bool handle = true;
    // Both locals are captured by reference: given brings the rectangle out, and changing handle
    // later switches the same handler from drawing the position itself to declining it.
    grid.OnDrawCell = [&](TObject *, int row, int col, Canvas &, const QRect &rect, bool &handled) {
        if (row == 1 && col == 1)
            given = rect;
        handled = handle;
    };
    Paint();
    EXPECT_EQ(given, r) << "the whole rectangle, not the fill";
    EXPECT_TRUE(Named("TextRect").isEmpty()) << "no text over the application's drawing";
    EXPECT_FALSE(Named("LineTo").isEmpty()) << "the lines still come";

    handle = false;
    Paint();
    EXPECT_EQ(Named("TextRect").value(0).Text, shown) << "not handled: the text as usual";
}
