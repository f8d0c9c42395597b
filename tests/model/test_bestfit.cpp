/*
 * Checks the width that BestFitWidth gives a column, by measuring the same texts on a separate
 * canvas. The fixture sets up 4 rows and 3 columns with empty captions, so the cells decide the
 * width until a test sets a caption. Plain cells ask for their longest line plus margins, wrapped
 * and auto-height cells widen the column in steps until the text fits the row's height, and the
 * title sets a lower bound.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "model/SheetModel.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/CanvasTypes.h"
#include "support/model/Consistency.h"

namespace {

// Measures text the way a screen canvas does, for the expected widths.
class Measure
{
public:
    // Text is only measured here and never drawn, so 16 by 16 pixels are enough.
    explicit Measure(const FontData &font)
        : m_image(16, 16, QImage::Format_RGB32), m_painter(&m_image), m_canvas(m_painter)
    {
        m_canvas.SetFont(font);
    }
    int Width(const QString &text) const { return m_canvas.TextWidth(text); }
    // Height of text word-wrapped into width pixels.
    int WrappedHeight(const QString &text, int width)
    {
        QRect rect(0, 0, width, 1000);
        // DT_CALCRECT makes the call return the height without drawing; the rectangle's width
        // decides where the words break.
        return m_canvas.DrawText(text, rect, DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX | DT_EDITCONTROL);
    }

private:
    // The order of these members matters: each is built on the one before and destroyed ahead of
    // it, so the painter never outlives its image.
    QImage m_image;
    QPainter m_painter;
    QPainterCanvas m_canvas;
};

class BestFitTest : public ::testing::Test
{
protected:
    TSheetModel sheet;

    void SetUp() override
    {
        // This type takes the title bound from the caption; TitleGivesTheLowerBound shows that
        // gtExcel differs.
        sheet.SetGridType(gtGrid);
        sheet.SetRows(4);
        sheet.SetCols(3);
        for (int col = 0; col < 3; ++col)
            sheet.GetColumn(col)->GetTitle()->SetCaption(QString());
    }

    void Set(int row, int col, const QString &text) { sheet.EnsureCell(row, col)->SetText(text); }
    // What a cell's text needs beside its own width; a title needs a fixed 4 pixels instead.
    int Margins(int col) const
    {
        return sheet.GetColumn(col)->GetTextLMargin() + sheet.GetColumn(col)->GetTextRMargin();
    }
};

} // namespace

TEST_F(BestFitTest, PlainTextTakesItsLongestLine)
{
    const QString longest = "the longest line of them all";
    Set(0, 0, "short");
    // The break makes two lines, of which the wider counts; measured as a single line the text
    // would give a larger width.
    Set(1, 0, "first\r\n" + longest);
    Set(2, 0, "a medium text");
    TVorColumn *column = sheet.GetColumn(0);
    column->BestFitWidth();
    const Measure measure(sheet.GetFont());
    EXPECT_EQ(column->GetWidth(), Margins(0) + measure.Width(longest));
    ExpectConsistent(sheet);

    // Narrowing works the same way.
    Set(1, 0, "x");
    // The medium text in row 2 is now the longest, so the width must be worked out afresh and not
    // only grow.
    column->BestFitWidth();
    EXPECT_EQ(column->GetWidth(), Margins(0) + measure.Width("a medium text"));
}

TEST_F(BestFitTest, WrappedCellWidensUntilItFits)
{
    const QString text = "several words that wrap over many lines in a narrow column";
    TCellInfo *cell = sheet.EnsureCell(1, 1);
    cell->SetText(text);
    cell->SetWordWrap(true);
    TVorColumn *column = sheet.GetColumn(1);
    const int before = column->GetWidth();
    const int rowHeight = sheet.RowHeight(1);
    Measure measure(sheet.GetFont());
    // The text must be too tall at the first width, or there would be no widening to test.
    ASSERT_GT(measure.WrappedHeight(text, before), rowHeight);

    column->BestFitWidth();
    const int textWidth = column->GetWidth() - Margins(1);
    EXPECT_GT(column->GetWidth(), before);
    EXPECT_LE(measure.WrappedHeight(text, textWidth), rowHeight) << "fits once widened";
    // If the search stopped at a text width of 100, it had found 97 too narrow just before.
    EXPECT_GT(measure.WrappedHeight(text, textWidth - 3), rowHeight) << "the narrowest width in 3-pixel steps";

    // A text that already fits keeps the column's width.
    cell->SetText("ok");
    // 90 is more than "ok" needs. A plain cell would shrink the column to its text, but a wrapped
    // one leaves it alone.
    column->SetWidth(90);
    column->BestFitWidth();
    EXPECT_EQ(column->GetWidth(), 90);
}

TEST_F(BestFitTest, WideningEndsWhenOneLineIsTallerThanTheRow)
{
    const QString text = "a text that can never fit a row this low";
    TCellInfo *cell = sheet.EnsureCell(0, 2);
    cell->SetText(text);
    cell->SetAutoHeight(true);
    // At 4 pixels the row is lower than one line, so no width can make the text fit and the search
    // needs another end: the text standing on one line.
    sheet.SetRowHeight(0, 4);
    TVorColumn *column = sheet.GetColumn(2);
    column->BestFitWidth();
    const int oneLine = Measure(sheet.GetFont()).Width(text);
    EXPECT_GE(column->GetWidth(), oneLine + Margins(2));
    // The last step may overshoot by less than 3 pixels: where 200 are needed, 200, 201 and 202
    // pass.
    EXPECT_LT(column->GetWidth(), oneLine + Margins(2) + 3);
}

TEST_F(BestFitTest, TitleGivesTheLowerBound)
{
    TVorColumn *column = sheet.GetColumn(2);
    column->GetTitle()->SetCaption("A rather long column caption");
    Set(0, 2, "x");
    column->BestFitWidth();
    const Measure title(column->GetTitle()->GetFont());
    EXPECT_EQ(column->GetWidth(), title.Width("A rather long column caption") + 4);

    // Other layouts bound by the column number instead of the caption.
    sheet.SetGridType(gtExcel);
    Set(0, 2, "a text wider than the digit");
    column->BestFitWidth();
    EXPECT_EQ(column->GetWidth(), Margins(2) + Measure(sheet.GetFont()).Width("a text wider than the digit"));
    Set(0, 2, "");
    column->BestFitWidth();
    // The expected number is the column's index, 2. With an empty cell, the larger of the bare
    // margins and the digit plus 4 remains.
    EXPECT_EQ(column->GetWidth(), qMax(Margins(2), title.Width("2") + 4));
}

TEST_F(BestFitTest, CellsMergedOverColumnsAreNotMeasured)
{
    for (int row = 0; row < sheet.GetRows(); ++row) {
        Set(row, 0, "a long text merged over two columns");
        // Merging in every row leaves columns 0 and 1 without a single unmerged cell, so only the
        // title can set their widths.
        sheet.MergeCells(row, 0, row, 1);
    }
    ASSERT_TRUE(sheet.CheckConsistency().isEmpty());
    for (int col = 0; col < 2; ++col) {
        SCOPED_TRACE(col);
        TVorColumn *column = sheet.GetColumn(col);
        column->GetTitle()->SetCaption("Title");
        column->BestFitWidth();
        EXPECT_EQ(column->GetWidth(), Measure(column->GetTitle()->GetFont()).Width("Title") + 4);
    }
}
