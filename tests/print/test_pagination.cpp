/*
 * Checks how the print component cuts a sheet into page rectangles, and how pages, records, titles
 * and repeated lines are derived from them. The fixture shapes a sheet from lists of row heights
 * and column widths, forces a fresh count and compares the rectangles, which are in sheet pixels.
 * Later tests paint pages onto a recording canvas and read back the texts drawn. The count is
 * cached in the component, so a test that changes its input behind the component's back must
 * invalidate the pages before counting. The last test binds the component to a grid control
 * instead of a bare sheet.
 */
#include <gtest/gtest.h>

#include <vector>

#include "model/SheetModel.h"
#include "platform/canvas/CanvasTypes.h"
#include "platform/Exception.h"
#include "platform/canvas/RecordingCanvas.h"
#include "print/VorPrint.h"
#include "sheet/VorGrids.h"

// Without a printer the page is 793 x 1122 pixels and 15 mm margins take 113
// pixels off each axis: every page offers 680 x 1009 sheet pixels.
namespace {
// One row of the splitter's table: the sheet's shape and the page rectangles expected from it, in
// the order they print.
struct PaginationCase
{
    const char *name;
    std::vector<int> rowHeights; // one entry per row
    std::vector<int> colWidths;
    std::vector<QRect> pages;
    // The most pixels a page may leave empty so that a crossing row moves whole to the next page;
    // a row that would waste more is cut at the page end. With 200, a waste of 9 moves the row.
    int vertSpace = 200;
};

std::vector<int> Repeat(int count, int size)
{
    return std::vector<int>(size_t(count), size);
}

// The first list is taken by value because it is appended to and returned; the caller's list stays
// as it was.
std::vector<int> Join(std::vector<int> a, const std::vector<int> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The sheet is declared before the component that points to it, so the component is destroyed
// first.
class PaginationTest : public ::testing::Test
{
protected:
    // Rows and columns must exist before their sizes are set. An empty list gives a sheet without
    // rows or columns.
    void Shape(const std::vector<int> &rows, const std::vector<int> &cols)
    {
        sheet.SetGridType(gtExcel);
        sheet.SetRows(int(rows.size()));
        sheet.SetCols(int(cols.size()));
        for (size_t r = 0; r < rows.size(); ++r)
            sheet.SetRowHeight(int(r), rows[r]);
        for (size_t c = 0; c < cols.size(); ++c)
            sheet.SetColWidth(int(c), cols[c]);
        print.SetSheet(&sheet);
    }

    // PageCount() does the splitting and PageRects() hands out its result, so the three calls must
    // stay in this order. Without the first, PageCount() could answer from its cache.
    std::vector<QRect> Pages()
    {
        print.InvalidatePages();
        print.PageCount();
        return print.PageRects();
    }

    TSheetModel sheet;
    TVorPrint print;
};
} // namespace

TEST_F(PaginationTest, PageRectanglesAcrossAndDown)
{
    // Pages end at the last whole line that fits: 60 rows of 20 stop at 1000 because the next row
    // would reach 1020, past 1009. Columns of 100 stop at 600 within 680. In the {20, 2500, 20}
    // case, moving the tall row would waste 989 pixels, more than 200, so it is cut at 1009 and
    // 2018. In the {1000, 1500} case the tall row wastes 9, so it moves to 1000 first and is then
    // cut 1009 further on, at 2009.
    const PaginationCase cases[] = {
        {"fits on one page", Repeat(10, 20), Repeat(5, 100), {MakeRect(0, 0, 500, 200)}},
        {"a row crossing the page end with little room moves whole",
         Repeat(60, 20),
         Repeat(5, 100),
         {MakeRect(0, 0, 500, 1000), MakeRect(0, 1000, 500, 1200)}},
        {"with more room than the break space it is cut at the page end",
         Repeat(60, 20),
         Repeat(5, 100),
         {MakeRect(0, 0, 500, 1009), MakeRect(0, 1009, 500, 1200)},
         5},
        // Row 50 (1000..1020) crosses the limit 1009 and wastes 9 pixels.
        {"a row that wastes exactly the break space moves whole",
         Repeat(60, 20),
         Repeat(5, 100),
         {MakeRect(0, 0, 500, 1000), MakeRect(0, 1000, 500, 1200)},
         9},
        {"one pixel less break space cuts it",
         Repeat(60, 20),
         Repeat(5, 100),
         {MakeRect(0, 0, 500, 1009), MakeRect(0, 1009, 500, 1200)},
         8},
        {"columns across: the crossing column moves to the second band",
         Repeat(10, 20),
         Repeat(10, 100),
         {MakeRect(0, 0, 600, 200), MakeRect(600, 0, 1000, 200)}},
        {"pages run across, then down",
         Repeat(60, 20),
         Repeat(10, 100),
         {MakeRect(0, 0, 600, 1000), MakeRect(600, 0, 1000, 1000), MakeRect(0, 1000, 600, 1200),
          MakeRect(600, 1000, 1000, 1200)}},
        {"a row taller than a page is cut into page-high slices",
         {20, 2500, 20},
         Repeat(5, 100),
         {MakeRect(0, 0, 500, 1009), MakeRect(0, 1009, 500, 2018), MakeRect(0, 2018, 500, 2540)}},
        {"an over-tall row that begins a page is cut, never moved again",
         {1000, 1500},
         Repeat(5, 100),
         {MakeRect(0, 0, 500, 1000), MakeRect(0, 1000, 500, 2009), MakeRect(0, 2009, 500, 2500)}},
        {"an over-wide column is cut too",
         Repeat(5, 20),
         {600, 1500},
         {MakeRect(0, 0, 600, 100), MakeRect(600, 0, 1280, 100), MakeRect(1280, 0, 1960, 100),
          MakeRect(1960, 0, 2100, 100)}},
        {"a column of no width makes no break of its own",
         Repeat(5, 20),
         Join(Join(Repeat(6, 100), {0}), Repeat(4, 100)),
         {MakeRect(0, 0, 600, 100), MakeRect(600, 0, 1000, 100)}},
    };
    for (const PaginationCase &c : cases) {
        SCOPED_TRACE(c.name);
        Shape(c.rowHeights, c.colWidths);
        // Set for each case, so one with a space of 5, 8 or 9 does not leak into the next.
        print.SetVertSpaceToBreak(c.vertSpace);
        EXPECT_EQ(Pages(), c.pages);
    }
}

TEST_F(PaginationTest, TitleRowsShortenThePagesBelowTheFirstRowOfPages)
{
    // 110 rows of 20 make 2200 pixels. The first pages hold 50 rows up to 1000 and show the title
    // rows in place. Below, the repeated 40 pixels leave 969, which is 48 rows or 960, so the
    // second break is at 1960.
    Shape(Repeat(110, 20), Repeat(10, 100));
    print.SetTitleRows(2);
    const std::vector<QRect> expected = {MakeRect(0, 0, 600, 1000),    MakeRect(600, 0, 1000, 1000),
                                         MakeRect(0, 1000, 600, 1960), MakeRect(600, 1000, 1000, 1960),
                                         MakeRect(0, 1960, 600, 2200), MakeRect(600, 1960, 1000, 2200)};
    EXPECT_EQ(Pages(), expected);
    EXPECT_EQ(print.HorzBandCount(), 2);
    EXPECT_EQ(print.VertBandCount(), 3);
    EXPECT_EQ(print.PageCount(), 6);
    // There is one title rectangle for each band across, each as wide as its band, and both are
    // taken from the top 40 pixels.
    EXPECT_EQ(print.TitleRowRects(), (std::vector<QRect>{MakeRect(0, 0, 600, 40), MakeRect(600, 0, 1000, 40)}));
}

TEST_F(PaginationTest, RepeatedColumnsAndFooterRowsNarrowThePages)
{
    // The last column and the last two rows are repeated as footers, so the body is 1400 x 1160
    // pixels.
    Shape(Repeat(60, 20), Repeat(15, 100));
    print.SetTitleColumns(1);
    print.SetFooterColumns(1);
    print.SetFooterRows(2);
    // Width 680 - 100 (footer column); after the first band the title column
    // takes another 100. Height 1009 - 40 (footer rows).
    const std::vector<QRect> pages = Pages();
    // Across, 580 pixels take 5 columns up to 500, then 480 take 4 at a time: 900, 1300 and the
    // remaining 1400. Down, 969 pixels take 48 rows up to 960, and the last 10 rows end at 1160.
    const std::vector<QRect> expected = {
        MakeRect(0, 0, 500, 960),      MakeRect(500, 0, 900, 960),      MakeRect(900, 0, 1300, 960),
        MakeRect(1300, 0, 1400, 960),  MakeRect(0, 960, 500, 1160),     MakeRect(500, 960, 900, 1160),
        MakeRect(900, 960, 1300, 1160), MakeRect(1300, 960, 1400, 1160)};
    EXPECT_EQ(pages, expected);
    // Repeated columns follow the bands down, one rectangle for each height range; the footer rows
    // further on follow the bands across.
    EXPECT_EQ(print.TitleColRects(), (std::vector<QRect>{MakeRect(0, 0, 100, 960), MakeRect(0, 960, 100, 1160)}));
    EXPECT_EQ(print.FooterColRects(),
              (std::vector<QRect>{MakeRect(1400, 0, 1500, 960), MakeRect(1400, 960, 1500, 1160)}));
    EXPECT_EQ(print.FooterRowRects(),
              (std::vector<QRect>{MakeRect(0, 1160, 500, 1200), MakeRect(500, 1160, 900, 1200),
                                  MakeRect(900, 1160, 1300, 1200), MakeRect(1300, 1160, 1400, 1200)}));
}

TEST_F(PaginationTest, RepeatedLinesThatLeaveNoRoomRaiseTheirMessages)
{
    struct Case
    {
        int titleRows, footerRows, titleCols, footerCols;
        const char *message;
    };
    // Each case lets the repeated lines use up all 10 rows or all 5 columns, alone or together as
    // in 5 + 5 and 3 + 2. Ten rows of 20 are just 200 pixels and would fit on the page, but no
    // line is left for the body.
    const Case cases[] = {
        {10, 0, 0, 0, "The total row height specified by the \"TitleRows\" property is too High"},
        {0, 10, 0, 0, "The total row height specified by the \"FooterRows\" property is too High"},
        {5, 5, 0, 0, "The total row height specified by the \"TitleRows\" and \"FooterRows\" property is too High"},
        {0, 0, 5, 0, "The total column width specified by the \"TitleColumns\" property is too long"},
        {0, 0, 0, 5, "The total column width specified by the \"FooterColumns\" property is too long"},
        {0, 0, 3, 2,
         "The total column width specified by the \"TitleColumns\" and \"FooterColumns\" property is too long"},
    };
    for (const Case &c : cases) {
        Shape(Repeat(10, 20), Repeat(5, 100));
        // All four counts are set each time, zeros included, to clear what the case before left
        // behind.
        print.SetTitleRows(c.titleRows);
        print.SetFooterRows(c.footerRows);
        print.SetTitleColumns(c.titleCols);
        print.SetFooterColumns(c.footerCols);
        int finished = 0;
        // Counts the finish event, which is expected exactly once even when the pagination throws.
        print.OnPrintFinish = [&](TVorPrint *) { ++finished; };
        try {
            Pages();
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const Exception &error) {
            EXPECT_EQ(error.Message(), QString::fromUtf8(c.message));
        }
        EXPECT_EQ(finished, 1);
        // The handler holds a reference to the loop's own counter, so it must go before that
        // counter does.
        print.OnPrintFinish = nullptr;
    }
    std::vector<QRect> list;
    // A print area of no width is refused with an exception; here just the type is checked.
    EXPECT_THROW(print.CalcPageBreaks(list, QRect(0, 0, 0, 100)), Exception); // "可打印区域太小"
}

TEST_F(PaginationTest, SheetWithoutRowsOrColumnsHasNoPages)
{
    // Asking for a title row on a sheet without rows gives no pages rather than the "too High"
    // error.
    Shape({}, Repeat(5, 100));
    print.SetTitleRows(1);
    EXPECT_EQ(print.PageCount(), 0);
    Shape(Repeat(5, 20), {});
    print.InvalidatePages();
    EXPECT_EQ(print.PageCount(), 0);
    // A component with no sheet bound answers 0 as well.
    TVorPrint unbound;
    EXPECT_EQ(unbound.PageCount(), 0);
}

TEST_F(PaginationTest, PageBreaksAskedForByTheSheet)
{
    Shape(Repeat(10, 20), Repeat(5, 100));
    int asked = -1;
    // The handler reads asked by reference, so changing the variable moves the break without
    // setting a new handler. At -1 no row asks.
    sheet.Events().OnGetPageBreak = [&](TObject *, int row, bool &toBreak) { toBreak = row == asked; };
    asked = 5;
    // The break falls above the row that asked: row 5 starts at 5 x 20 = 100.
    EXPECT_EQ(Pages(), (std::vector<QRect>{MakeRect(0, 0, 500, 100), MakeRect(0, 100, 500, 200)}));
    // Below a hidden row the page begins with the row that asked, and a
    // hidden row's own break falls where it lies, not a row higher.
    sheet.SetRowHeight(4, 0);
    // With row 4 hidden, row 5 starts at 4 x 20 = 80 and the sheet ends at 180.
    EXPECT_EQ(Pages(), (std::vector<QRect>{MakeRect(0, 0, 500, 80), MakeRect(0, 80, 500, 180)}));
    // The hidden row 4 also lies at 80, so its own request gives the same two pages.
    asked = 4;
    EXPECT_EQ(Pages(), (std::vector<QRect>{MakeRect(0, 0, 500, 80), MakeRect(0, 80, 500, 180)}));
}

TEST_F(PaginationTest, RecordsMapGlobalPagesToTheirRecordAndPage)
{
    Shape(Repeat(60, 20), Repeat(5, 100)); // two pages per record
    print.OnGetRecordCount = [](TVorPrint *, int &count) { count = 3; };
    std::vector<int> shown;
    print.OnPrintRecord = [&](TVorPrint *, int record) { shown.push_back(record); };
    EXPECT_EQ(print.PageCount(), 6);
    // Counting shows each record once, because a record's data may change the pages it needs.
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2}));
    ASSERT_NE(print.PageMapEntry(3), nullptr);
    // The record is counted from 0, the page within it from 1, and the last number is that
    // record's page count. Page 3 of the job is therefore page 1 of 2 of record 1.
    EXPECT_EQ(*print.PageMapEntry(3), (TPageMapEntry{1, 1, 2}));
    ASSERT_NE(print.PageMapEntry(4), nullptr);
    EXPECT_EQ(*print.PageMapEntry(4), (TPageMapEntry{1, 2, 2}));
    EXPECT_EQ(print.PageMapEntry(7), nullptr);

    // page goes in as the page of the whole job and comes back as the page within its record;
    // count receives that record's total. 3 becomes 1 of 2.
    int page = 3, count = 0;
    print.LocatePage(page, count);
    EXPECT_EQ(page, 1);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(shown.back(), 1) << "the record of the page is shown again";
    // The count is cached until a setting changes.
    print.PageCount();
    // Three records from the first count and one from LocatePage() make 4; the cached PageCount()
    // has added none.
    EXPECT_EQ(shown.size(), 4u);
    // Setting a footer marks the pages dirty even when it equals the present one.
    print.SetPageFooter(print.GetPageFooter());
    EXPECT_TRUE(print.GetPagesDirty());
    print.SetPrintZoom(100);
    // Counts again and so clears the dirty mark, which lets the next zoom change be judged on its
    // own.
    print.PageCount();
    print.SetPrintZoom(90);
    EXPECT_FALSE(print.GetPagesDirty()) << "the zoom alone leaves the pages";

    print.OnGetRecordCount = [](TVorPrint *, int &count) { count = 0; };
    // The cached 6 must be dropped so that the new handler is asked; no records means no pages.
    print.InvalidatePages();
    EXPECT_EQ(print.PageCount(), 0);
}

TEST_F(PaginationTest, APageOfAnyRecordShowsItsRecordAndCountsItsPagesWithinIt)
{
    Shape(Repeat(60, 20), Repeat(5, 100)); // two pages per record
    TFooterParams footer;
    // The first pair counts within the record, the second over the whole job: page 3 reads "1/2
    // 3/6".
    footer.MiddleText = QStringLiteral("[OWNERPAGE#]/[OWNERTOTALPAGES] [PAGE#]/[TOTALPAGES]");
    print.SetPageFooter(footer);
    print.OnGetRecordCount = [](TVorPrint *, int &count) { count = 3; };
    std::vector<int> shown;
    print.OnPrintRecord = [&](TVorPrint *, int record) { shown.push_back(record); };
    ASSERT_EQ(print.PageCount(), 6);
    struct Case
    {
        // The page number of the whole job, from 1, as PaintPage() takes it.
        int Page;
        std::vector<int> Shown; // records shown to paint it
        const char *Footer;
    };
    // The count leaves no record loaded, so even the last record (the one
    // counted last) is shown again for its pages.
    const Case cases[] = {
        {6, {2}, "2/2 6/6"}, {5, {}, "1/2 5/6"}, {3, {1}, "1/2 3/6"}, {4, {}, "2/2 4/6"}, {1, {0}, "1/2 1/6"},
    };
    // Records the drawing calls instead of drawing, so that the texts of a page can be read back.
    RecordingCanvas canvas(QRect(0, 0, 800, 1200), 96, 96);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Page);
        // Cleared for each page so that just the records shown by this paint remain. Page 6 loads
        // record 2, and page 5 belongs to the same record and loads nothing.
        shown.clear();
        canvas.ClearCalls();
        print.PaintPage(c.Page, canvas, QRect(0, 0, 680, 1009));
        EXPECT_EQ(shown, c.Shown);
        QStringList texts;
        // The cells are empty, so the footer is the one text expected here.
        for (const RecordingCanvas::Call &call : canvas.CallsNamed(QStringLiteral("DrawText")))
            texts << call.Text;
        EXPECT_EQ(texts, QStringList(QString::fromLatin1(c.Footer)));
    }
}

TEST_F(PaginationTest, TwoPageColumnsKeepTheLastPageOfAnOddCount)
{
    // 150 rows of 20 pixels are three page rectangles down; side by side in
    // two page columns they make two pages, the second holding the third.
    Shape(Repeat(150, 20), Repeat(3, 100));
    // Each page rectangle holds 50 rows, so rows 10, 60 and 120 put one marker into each of the
    // three.
    sheet.EnsureCell(10, 0)->SetText(QStringLiteral("first"));
    sheet.EnsureCell(60, 0)->SetText(QStringLiteral("second"));
    sheet.EnsureCell(120, 0)->SetText(QStringLiteral("third"));
    print.SetPageColumns(2);
    // PageCount() counts sheets of paper while PageRects() keeps the single rectangles: three in
    // two columns need two sheets, the odd one included.
    EXPECT_EQ(print.PageCount(), 2);
    EXPECT_EQ(print.PageRects().size(), 3u);
    const QStringList pages[] = {{"first", "second"}, {"third"}};
    RecordingCanvas canvas(QRect(0, 0, 800, 1200), 96, 96);
    for (int page = 1; page <= 2; ++page) {
        canvas.ClearCalls();
        print.PaintPage(page, canvas, QRect(0, 0, 680, 1009));
        // Cell texts are looked for under TextRect, in the order they were drawn, which also shows
        // that the left column is painted before the right.
        QStringList texts;
        for (const RecordingCanvas::Call &call : canvas.CallsNamed(QStringLiteral("TextRect")))
            texts << call.Text;
        EXPECT_EQ(texts, pages[page - 1]) << page;
    }
}

TEST_F(PaginationTest, PageHeaderHeightStacksItsTextOverTheDetailTexts)
{
    Shape(Repeat(10, 20), Repeat(5, 100));
    TPageHeaderParams header = print.GetPageHeader();
    header.Font.Size = 16;
    const QString main = QStringLiteral("检查报告");
    const QString detail = QStringLiteral("姓名");
    const QString twoLines = detail + QStringLiteral("\r\n") + detail;
    // Heights are measured with the component rather than written down, because they depend on the
    // fonts installed.
    const int mainHeight = print.SectionTextHeight(main, header.Font);
    const int detailHeight = print.SectionTextHeight(detail, header.DetailFont);
    // If both heights were equal, the cases below could not tell the main text's share from a
    // detail's.
    ASSERT_GT(mainHeight, detailHeight);
    ASSERT_EQ(print.SectionTextHeight(twoLines, header.DetailFont), 2 * detailHeight);
    struct Case
    {
        const char *Name;
        QString Text, Left, Middle, Right;
        int Height;
    };
    // The main text adds its height and 20, details without it add theirs and 10. With both, the
    // tallest detail is added to the main height and the 20, not to a further 10.
    const Case cases[] = {
        {"nothing", {}, {}, {}, {}, 0},
        {"its text alone", main, {}, {}, {}, mainHeight + 20},
        {"details alone", {}, detail, {}, {}, detailHeight + 10},
        {"text over the tallest detail", main, detail, {}, twoLines, 2 * detailHeight + mainHeight + 20},
        {"the middle detail counts too", main, {}, twoLines, detail, 2 * detailHeight + mainHeight + 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // All four texts are replaced so that nothing of the last case counts towards this height.
        header.Text = c.Text;
        header.LeftText = c.Left;
        header.MiddleText = c.Middle;
        header.RightText = c.Right;
        print.SetPageHeader(header);
        EXPECT_EQ(print.PageHeaderHeight(), c.Height);
    }
}

TEST_F(PaginationTest, ReportTitleTakesRoomOnTheFirstRowOfPagesOnly)
{
    Shape(Repeat(150, 20), Repeat(5, 100));
    TTitleParams title = print.GetReportTitle();
    title.Text = QStringLiteral("检查报告");
    print.SetReportTitle(title);
    const int titleHeight = print.ReportTitleHeight();
    // With a title under 10 pixels the first page would still hold 50 rows, and the test could not
    // tell it from a later page.
    ASSERT_GT(titleHeight, 10);
    const std::vector<QRect> pages = Pages();
    // Stops before pages[1] is read if there are too few.
    ASSERT_GE(pages.size(), 3u);
    // The first page has 1009 - title pixels, later pages the whole 1009.
    const int firstLimit = 1009 - titleHeight;
    // The integer division rounds down to whole rows: a title of 30 would leave 979, which is 48
    // rows or 960 pixels.
    EXPECT_EQ(pages[0].height(), firstLimit / 20 * 20);
    EXPECT_EQ(pages[1].height(), 1000);
}

TEST_F(PaginationTest, PageLinesOfTheSheetUseTheSplitter)
{
    Shape(Repeat(60, 20), Repeat(10, 100));
    // Starts with a stray rectangle to show that the list is replaced, not added to.
    std::vector<QRect> lines{QRect(1, 1, 1, 1)};
    // The result is not the size of the list: it is 2 here, while two bands across and two down
    // give four rectangles.
    EXPECT_EQ(print.FillPageRects(lines), 2);
    EXPECT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3], MakeRect(600, 1000, 1000, 1200));
}

TEST(PrintBinding, SheetControlShowsThePagesAndUnbindsWhenItGoes)
{
    TVorPrint print;
    // Held by pointer so that the test can destroy the control while a component is still bound to
    // it.
    auto grid = std::make_unique<TVorGrid>(nullptr);
    grid->Model().SetGridType(gtExcel);
    grid->SetRows(100);
    print.SetVorGrid(grid.get());
    EXPECT_EQ(print.GetSheet(), &grid->Model());
    grid->SetShowPagesLine(true);
    // 100 x 18 = 1800 pixels, more than one page of 1009 and less than two.
    EXPECT_EQ(grid->PageLines().Rects().size(), 2u) << "100 rows of 18 pixels need two pages";
    // The print zoom is passed on to the bound sheet's own zoom.
    print.SetPrintZoom(50);
    EXPECT_EQ(grid->Model().GetZoomPercent(), 50);
    print.SetPrintZoom(100);

    // Another component takes the sheet over; the first no longer fills
    // its page lines.
    TVorPrint other;
    // Unbinding gives up the link to the grid's page lines; the next SetVorGrid() sets it up again
    // for the other component.
    print.SetVorGrid(nullptr);
    EXPECT_FALSE(grid->PageLines().HasPrintLink());
    other.SetVorGrid(grid.get());
    EXPECT_TRUE(grid->PageLines().HasPrintLink());
    // Destroying the control must clear both the grid and the sheet in the component, or
    // PageCount() would reach into a model that is gone.
    grid.reset();
    EXPECT_EQ(other.GetVorGrid(), nullptr);
    EXPECT_EQ(other.GetSheet(), nullptr);
    EXPECT_EQ(other.PageCount(), 0);
}
