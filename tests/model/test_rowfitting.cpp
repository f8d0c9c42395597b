// Row fitting: rows whose cells have AutoHeight take the height their text
// needs, the text being the position's display text; hidden rows stay
// hidden. And the text-height measurer itself.

#include <gtest/gtest.h>

#include "model/RowFitting.h"
#include "model/SheetModel.h"
#include "model/VorColumn.h"

namespace {

// Measures 20 pixels a line (CR LF separated) and keeps what it was asked.
class FittingTest : public ::testing::Test
{
protected:
    FittingTest()
    {
        sheet.SetRows(5);
        sheet.SetCols(3);
        fitting.SetMeasure([this](int row, int col, const QString &text) {
            measured.append(QStringLiteral("%1,%2:%3").arg(row).arg(col).arg(text));
            return 20 * int(text.split(QStringLiteral("\r\n")).size());
        });
    }
    TCellInfo &Cell(int row, int col) { return *sheet.EnsureCell(row, col); }
    void Hide(int row)
    {
        TGridRow record = sheet.GetRowRecord(row);
        record.Height = 0;
        record.Visible = false;
        sheet.SetRowRecord(row, record);
        sheet.RecalcPositions(TAxisKind::Rows, 0);
    }

    TSheetModel sheet;
    TRowFitting fitting{sheet};
    QStringList measured;
};

TEST_F(FittingTest, ARowTakesTheTallestTextOfItsFittedCells)
{
    Cell(1, 0).SetAutoHeight(true);
    Cell(1, 0).SetText(QStringLiteral("a\r\nb\r\nc"));
    Cell(1, 2).SetText(QStringLiteral("1\r\n2\r\n3\r\n4")); // not fitted
    EXPECT_TRUE(fitting.AutoFitRowHeight(1));
    EXPECT_EQ(sheet.RowHeight(1), 60);
    EXPECT_EQ(sheet.RowBottom(4), 4 * 18 + 60);
    EXPECT_FALSE(fitting.AutoFitRowHeight(1)) << "already fitted";
    // Clearing the text shrinks it to an empty cell's height.
    Cell(1, 0).SetText(QString());
    EXPECT_TRUE(fitting.AutoFitRowHeight(1));
    EXPECT_EQ(sheet.RowHeight(1), 20);
    // A row without fitted positions keeps its height.
    EXPECT_FALSE(fitting.AutoFitRowHeight(2));
    EXPECT_EQ(sheet.RowHeight(2), 18);
}

TEST_F(FittingTest, ColumnsFitThePositionsWithoutCellObjectsAndCoveredCellsAreLeftOut)
{
    sheet.GetColumn(1)->SetAutoHeight(true);
    EXPECT_TRUE(fitting.IsFitted(0, 1));
    EXPECT_FALSE(fitting.IsFitted(0, 0));
    Cell(2, 0).SetAutoHeight(true);
    sheet.MergeCells(2, 0, 2, 1);
    EXPECT_TRUE(fitting.IsFitted(2, 0));
    EXPECT_FALSE(fitting.IsFitted(2, 1)) << "covered by the merge";
    // The display text is measured: a formula by its value, a quoted "="
    // as written.
    Cell(3, 1).SetText(QStringLiteral("=1+1"));
    Cell(4, 1).SetText(QStringLiteral("'=1"));
    measured.clear();
    fitting.AutoFitRowHeight(3);
    fitting.AutoFitRowHeight(4);
    EXPECT_EQ(measured, (QStringList{"3,1:2", "4,1:=1"}));
}

TEST_F(FittingTest, AColumnFitsEveryRowAtOnce)
{
    Cell(0, 2).SetAutoHeight(true);
    Cell(0, 2).SetText(QStringLiteral("x\r\ny"));
    Cell(3, 2).SetAutoHeight(true);
    Cell(3, 2).SetText(QStringLiteral("x\r\ny\r\nz"));
    EXPECT_TRUE(fitting.AutoFitRowsOfColumn(2));
    EXPECT_EQ(sheet.RowHeight(0), 40);
    EXPECT_EQ(sheet.RowHeight(3), 60);
    EXPECT_EQ(sheet.RowBottom(4), 40 + 18 + 18 + 60 + 18);
    EXPECT_EQ(sheet.GetPageHeight(), sheet.RowBottom(4) + sheet.GetTopMargin() + sheet.GetBottomMargin());
    EXPECT_FALSE(sheet.GetAutoFitting());
    EXPECT_FALSE(fitting.AutoFitRowsOfColumn(2));
    EXPECT_FALSE(fitting.AutoFitRowsOfColumn(0)) << "a column without fitted cells";
}

TEST_F(FittingTest, AHiddenRowStaysHiddenAndOnlyItsStoredHeightChanges)
{
    Cell(2, 0).SetAutoHeight(true);
    Cell(2, 0).SetText(QStringLiteral("a\r\nb"));
    Hide(2);
    EXPECT_TRUE(fitting.AutoFitRowHeight(2));
    EXPECT_FALSE(sheet.IsRowVisible(2));
    EXPECT_EQ(sheet.RowAxis().Size(2), 0);
    EXPECT_EQ(sheet.RowHeight(2), 40) << "shown with this height once it shows again";
    EXPECT_EQ(sheet.RowBottom(4), 4 * 18);
    Cell(2, 0).SetText(QStringLiteral("a\r\nb\r\nc"));
    sheet.GetColumn(0)->SetAutoHeight(true);
    EXPECT_TRUE(fitting.AutoFitRowsOfColumn(0));
    EXPECT_FALSE(sheet.IsRowVisible(2));
    EXPECT_EQ(sheet.RowHeight(2), 60);
}

// A column closed to nothing (hidden, or narrowed to no width) no longer
// sizes its rows: every row it fitted is fitted again at once, rows that no
// paint reaches too, and the sheet's height follows. A template being read
// keeps the heights it stores.
TEST(ColumnRefit, AColumnClosedToNothingRefitsEveryRowItSized)
{
    struct Case
    {
        const char *Name;
        void (*Close)(TVorColumn &column);
        bool Loading;
    };
    const Case cases[] = {
        {"hidden", [](TVorColumn &column) { column.SetVisible(false); }, false},
        {"no width", [](TVorColumn &column) { column.SetWidth(0); }, false},
        {"no width in units", [](TVorColumn &column) { column.SetPhyWidth(0); }, false},
        {"hidden while read", [](TVorColumn &column) { column.SetVisible(false); }, true},
        {"no width while read", [](TVorColumn &column) { column.SetWidth(0); }, true},
    };
    const QString words = QStringLiteral("many words that wrap over several lines of this narrow cell");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TSheetModel sheet;
        sheet.SetRows(40);
        sheet.SetCols(2);
        for (const int row : {2, 37}) {
            sheet.EnsureCell(row, 1)->SetAutoHeight(true);
            sheet.EnsureCell(row, 1)->SetText(words);
        }
        ASSERT_TRUE(TRowFitting(sheet).AutoFitRowsOfColumn(1));
        const int tall = sheet.RowHeight(37);
        ASSERT_GT(tall, 2 * sheet.GetDefaultRowHeight());
        const int fittedBottom = sheet.RowBottom(39);

        sheet.SetLoading(c.Loading);
        c.Close(*sheet.GetColumn(1));
        sheet.SetLoading(false);
        const int expected = c.Loading ? tall : sheet.GetDefaultRowHeight();
        EXPECT_EQ(sheet.RowHeight(2), expected);
        EXPECT_EQ(sheet.RowHeight(37), expected);
        const int bottom = c.Loading ? fittedBottom : 40 * sheet.GetDefaultRowHeight();
        EXPECT_EQ(sheet.RowBottom(39), bottom);
        EXPECT_EQ(sheet.GetPageHeight(), bottom + sheet.GetTopMargin() + sheet.GetBottomMargin() + sheet.ShadowWidth());
    }
}

TEST(CellTextHeight, MeasuresWrappedTextWithinTheCellsLimits)
{
    TSheetModel sheet;
    sheet.SetRows(4);
    sheet.SetCols(2);
    TSheetModel &measure = sheet;
    const int oneLine = measure.CalcCellTextHeight(0, 0, QStringLiteral("short"));
    EXPECT_EQ(oneLine, sheet.GetDefaultRowHeight()) << "never below the default row height";
    // A text far wider than the 60-pixel column wraps onto several lines.
    const QString words = QStringLiteral("many words that wrap over several lines of this narrow cell");
    const int wrapped = measure.CalcCellTextHeight(0, 0, words);
    EXPECT_GT(wrapped, 2 * oneLine);
    // A wider column needs fewer lines.
    sheet.GetColumn(0)->SetWidth(240);
    EXPECT_LT(measure.CalcCellTextHeight(0, 0, words), wrapped);
    // A least height wins over a smaller measure.
    sheet.EnsureCell(1, 0)->SetMinAutoHeight(40);
    EXPECT_EQ(measure.CalcCellTextHeight(1, 0, QStringLiteral("x")), 40);
    // A cell without width measures the default height.
    sheet.GetColumn(1)->SetWidth(0);
    EXPECT_EQ(measure.CalcCellTextHeight(0, 1, words), sheet.GetDefaultRowHeight());
    // A two-row merge: the first row needs what is left after the second.
    sheet.GetColumn(0)->SetWidth(60);
    sheet.MergeCells(2, 0, 3, 0);
    const int spanned = measure.CalcCellTextHeight(2, 0, words);
    EXPECT_EQ(spanned, qMax(sheet.GetDefaultRowHeight(), wrapped - 18));
    EXPECT_EQ(measure.CalcCellTextHeight(-1, 0, words), sheet.GetDefaultRowHeight());
}

} // namespace
