// The workbook export: sheets written into ".xlsx" files and checked twice,
// by our own reader and by LibreOffice converting them to CSV.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "model/VorColumn.h"
#include "platform/picture/Picture.h"
#include "richtext/CellRichEdit.h"
#include "services/clipboard/ClipboardText.h"
#include "services/workbook/ExcelConstants.h"
#include "services/workbook/WorkbookExchange.h"
#include "services/workbook/WorkbookReader.h"
#include "sheet/VorGrids.h"
#include "support/model/RowEdits.h"
#include "test_workbook_support.h"

namespace {

// Every test gets its own temporary directory, so the tests can reuse fixed file names such as
// "out.xlsx" without meeting each other's files. The usual path is: build a grid, call
// ExportAndRead, then query the returned sheet. Grid rows and columns count from 0 while the
// reader's Cells, RowHeight and ColumnWidth count from 1, so grid cell (r, c) is looked up as
// Cells(r + 1, c + 1), plus a row for a title or a column title bar above the data.
class WorkbookExport : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test goes on to
    // write files without a usable directory.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Joins names only: it neither creates nor checks anything. AFailedExportLeavesTheOldFile
    // relies on that to get a path into a folder that does not exist.
    QString Path(const QString &name) const { return m_dir.filePath(name); }

    // Exports grid and opens the result with our reader.
    TReadWorksheet &ExportAndRead(TCustomVorGrid &grid, const TWorkbookExportOptions &options = {})
    {
        QString error;
        // The name is fixed, so a second call in one test overwrites the first workbook.
        // RichTextListsGoOutWithTheirLabels depends on it as well: it opens "out.xlsx" again by
        // name to hand the same file to LibreOffice.
        const QString path = Path(QStringLiteral("out.xlsx"));
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and would not
        // compile in a function that returns a reference. After a failed export the code therefore
        // still runs on into Open.
        EXPECT_TRUE(ExportToExcel(grid, path, options, &error)) << error.toStdString();
        // The assignment destroys the workbook of the previous call, and with it the sheet that
        // call returned. A test that exports in a loop must take the new reference each round and
        // must not keep the old one.
        m_book = TReadWorkbook::Open(path);
        EXPECT_EQ(m_book->SheetCount(), 1);
        return *m_book->Sheets(1);
    }

    static void SetText(TCustomVorGrid &grid, int row, int col, const QString &text)
    {
        grid.EnsureCell(row, col)->SetText(text);
    }

    // Removes the directory with all its files when the fixture is destroyed. Members go in
    // reverse order of declaration, so m_book is released before its file disappears; keep the two
    // in this order.
    QTemporaryDir m_dir;
    std::unique_ptr<TReadWorkbook> m_book;
};

TEST_F(WorkbookExport, ValuesTakeTheNumberFormatTheirTextCalls)
{
    // text, value type, digits, thousands, the workbook's shown text, its
    // value, whether it is held as text
    struct Case
    {
        const char *Text;
        TValueType Type;
        int Digits;
        bool Thousands;
        const char *Shown;
        const char *Value;
    };
    // For vtFloat, Digits 2 gives two decimals (1234.5 shows as 1234.50), but for vtPercent Digits
    // 3 gives one (0.256 shows as 25.6%). The negative long number has fifteen digits and reaches
    // sixteen characters with its sign. For the texts that stay as they are, shown text and value
    // are the same, so a lost or rounded digit would fail both checks.
    const Case cases[] = {
        {"报告", vtString, 2, false, "报告", "报告"},
        // Leading zeros of a number are dropped, as a number.
        {"007", vtString, 2, false, "7", "7"},
        // Sixteen digits and more stay text.
        {"1234567890123456", vtString, 2, false, "1234567890123456", "1234567890123456"},
        {"-123456789012345", vtString, 2, false, "-123456789012345", "-123456789012345"},
        {"1234.5", vtFloat, 2, true, "1,234.50", "1234.5"},
        {"1234.5", vtFloat, 2, false, "1234.50", "1234.5"},
        {"0.256", vtPercent, 3, false, "25.6%", "0.256"},
        {"70000", vtInteger, 0, true, "70,000", "70000"},
        {"2009-09-08", vtString, 2, false, "2009-09-08", "2009-09-08"},
        {"$FF", vtString, 2, false, "$FF", "$FF"},
    };
    TVorGrid grid;
    // One column with a row for each case. The row count comes from the table, so a new case needs
    // no other change, and case i is read back in workbook row i + 1.
    grid.SetCols(1);
    grid.SetRows(int(std::size(cases)));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        TCellInfo &cell = *grid.EnsureCell(i, 0);
        cell.SetText(QString::fromUtf8(cases[i].Text));
        cell.SetValueType(cases[i].Type);
        cell.SetDigits(cases[i].Digits);
        cell.SetThousandSept(cases[i].Thousands);
    }
    TReadWorksheet &ws = ExportAndRead(grid);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const TReadRange cell = ws.Cells(i + 1, 1);
        EXPECT_EQ(cell.Text(), QString::fromUtf8(cases[i].Shown)) << cases[i].Text;
        EXPECT_EQ(cell.Value(), QString::fromUtf8(cases[i].Value)) << cases[i].Text;
    }
}

TEST_F(WorkbookExport, OnExportCellKeepsANumberAsText)
{
    TVorGrid grid;
    grid.SetCols(2);
    grid.SetRows(1);
    SetText(grid, 0, 0, QStringLiteral("007"));
    SetText(grid, 0, 1, QStringLiteral("008"));
    // The handler decides for both columns of the row: true for column 0 keeps "007" with its
    // zeros, false for column 1 lets "008" go as the number 8. One export thus shows the flag's
    // effect and the result without it.
    grid.OnExportCell = [](TObject *, int, int col, bool &isString) { isString = col == 0; };
    TReadWorksheet &ws = ExportAndRead(grid);
    EXPECT_EQ(ws.Cells(1, 1).Text(), QStringLiteral("007"));
    EXPECT_EQ(ws.Cells(1, 2).Text(), QStringLiteral("8"));
}

TEST_F(WorkbookExport, FormulasMoveDownByTheRowsAboveTheSheet)
{
    struct Case
    {
        QString Title;
        TGridType Type;
        const char *Expected;
    };
    // A title adds one row above the sheet and gtGrid adds one for the column titles. With both,
    // =A1+A2 moves down by two and becomes =A3+A4; with neither it stays as written. The
    // references have to follow, or the formula would add up the title rows.
    const Case cases[] = {
        {QString(), gtInvoice, "=A1+A2"},
        {QStringLiteral("标题"), gtInvoice, "=A2+A3"},
        {QStringLiteral("标题"), gtGrid, "=A3+A4"},
        {QString(), gtGrid, "=A2+A3"},
    };
    for (const Case &c : cases) {
        TVorGrid grid;
        grid.SetGridType(c.Type);
        grid.SetCols(2);
        grid.SetRows(2);
        SetText(grid, 0, 0, QStringLiteral("3"));
        SetText(grid, 1, 0, QStringLiteral("4"));
        SetText(grid, 0, 1, QStringLiteral("=A1+A2"));
        TWorkbookExportOptions options;
        options.Title = c.Title;
        TReadWorksheet &ws = ExportAndRead(grid, options);
        // Repeats the shift independently of the export: 0, 1 or 2 rows. The formula stands in the
        // first data row, second column, hence Cells(headerRows + 1, 2).
        const int headerRows = (c.Title.isEmpty() ? 0 : 1) + (c.Type == gtGrid ? 1 : 0);
        const TReadRange formula = ws.Cells(headerRows + 1, 2);
        EXPECT_TRUE(formula.HasFormula());
        EXPECT_EQ(formula.Formula(), QString::fromUtf8(c.Expected));
        // The workbook shows the sheet's result until it is recalculated.
        EXPECT_EQ(formula.Text(), QStringLiteral("7"));
        if (!c.Title.isEmpty()) {
            EXPECT_EQ(ws.Cells(1, 1).Text(), c.Title);
            // The title is written once and merged over as many columns as the sheet has, here 2.
            EXPECT_EQ(ws.Cells(1, 1).MergeAreaColumns(), 2);
        }
    }
}

TEST_F(WorkbookExport, ColumnTitlesOfAGridSheetGoAboveItsRows)
{
    TVorGrid grid;
    grid.SetGridType(gtGrid);
    grid.SetCols(2);
    grid.SetRows(1);
    grid.SetTitleHeight(30);
    TVorColumnTitle &title = *grid.GetColumn(1)->GetTitle();
    // The same "007" in an ordinary cell would lose its zeros, as
    // ValuesTakeTheNumberFormatTheirTextCalls shows. It is chosen here so that a caption treated
    // as a number would be noticed.
    title.SetCaption(QStringLiteral("007"));
    title.SetAlignment(taRightJustify);
    title.SetColor(clYellow);
    grid.GetColumn(0)->GetTitle()->SetColor(clWhite);
    SetText(grid, 0, 1, QStringLiteral("x"));
    TReadWorksheet &ws = ExportAndRead(grid);
    // The caption stays text; the bar's height is the row's.
    const TReadRange caption = ws.Cells(1, 2);
    EXPECT_EQ(caption.Text(), QStringLiteral("007"));
    EXPECT_EQ(caption.HorizontalAlignment(), xl::Right);
    EXPECT_EQ(caption.VerticalAlignment(), xl::Center);
    EXPECT_EQ(caption.Interior().Color, clYellow);
    // White counts as no fill, for column titles as for cells, so the colour index is checked and
    // not the colour.
    EXPECT_EQ(ws.Cells(1, 1).Interior().ColorIndex, xl::ColorIndexNone);
    // Heights change from pixels to points at 72 points for 96 pixels: 30 * 72 / 96 = 22.5.
    EXPECT_EQ(ws.RowHeight(1), 22.5);
    EXPECT_EQ(ws.Cells(2, 2).Text(), QStringLiteral("x"));
}

// A sheet bound to a dataset whose detail records show in rows 1 and 2 of
// column 0, and whose cell (0, 1) shows a master field.
class DetailRecordsSeam : public TGridDataBinding
{
public:
    bool HasActiveDataSet() const override { return true; }
    bool DataSetHoldsRecords() const override { return true; }
    // Rows 1 and 2 of column 0 give the record indexes 0 and 1; -1 stands for a cell without a
    // record. IsDetailDataCell is derived from this result, so the two answers cannot disagree.
    int RecordIndexOfRow(int row, int col) const override { return col == 0 && row >= 1 ? row - 1 : -1; }
    bool IsDetailDataCell(int row, int col) const override { return RecordIndexOfRow(row, col) >= 0; }
    bool DetailFieldText(int row, int col, QString &text) const override
    {
        text = QStringLiteral("记录%1").arg(row);
        return true;
    }
    // A false return leaves text untouched and says that no master field is shown here. Only cell
    // (0, 1) gets a field, which makes (0, 0) the cell that neither a record nor a field fills.
    bool MasterFieldText(int row, int col, QString &text) const override
    {
        if (row != 0 || col != 1)
            return false;
        text = QStringLiteral("主表");
        return true;
    }
};

TEST_F(WorkbookExport, BoundCellsExportWhatTheyShow)
{
    TVorGrid grid;
    grid.SetCols(2);
    grid.SetRows(3);
    // This stored text must not reach the workbook: the same cell shows the master field, and the
    // export is expected to write "主表" in its place.
    grid.EnsureCell(0, 1)->SetText(QStringLiteral("stored"));
    grid.Model().SetDataBinding(std::make_shared<DetailRecordsSeam>());
    TReadWorksheet &ws = ExportAndRead(grid);
    EXPECT_EQ(ws.Cells(1, 2).Text(), QStringLiteral("主表"));
    EXPECT_EQ(ws.Cells(2, 1).Text(), QStringLiteral("记录1"));
    EXPECT_EQ(ws.Cells(3, 1).Text(), QStringLiteral("记录2"));
    // Cell (0, 0) has no record, no master field and no text of its own, so it must come out empty
    // and not borrow a neighbour's value.
    EXPECT_EQ(ws.Cells(1, 1).Text(), QString());
}

TEST_F(WorkbookExport, LeftOutLinesTakeTheirReferencesWithThem)
{
    // Row 1 and column B are hidden and left out: references move past
    // them, ranges keep what was written, a reference to a left-out cell
    // has nothing to point at.
    TVorGrid grid;
    grid.SetCols(4);
    grid.SetRows(4);
    // Both switches are needed: without them hidden lines are still written, at zero size, as
    // HiddenLinesAreWrittenAtZeroSizeWhenAskedFor shows, and no reference would have to move.
    grid.SetExportHiddenRow(false);
    grid.SetExportHiddenCol(false);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            SetText(grid, r, c, QString::number(r * 10 + c));
    // Grid row 1 is row 2 in formula names. With it and column B gone, C3 becomes B2 and the range
    // A1:C3 shrinks to A1:B2. B3 lay in the dropped column and A2 in the dropped row, so each
    // turns into #REF!. The formula's own cell moves from D4 to C3, which is why it is read at
    // Cells(3, 3).
    SetText(grid, 3, 3, QStringLiteral("=SUM(A1:C3)+C3-B3+A2"));
    grid.GetColumn(1)->SetVisible(false);
    HideRow(grid.Model(), 1);
    TReadWorksheet &ws = ExportAndRead(grid);
    EXPECT_EQ(ws.UsedRangeRows(), 3);
    EXPECT_EQ(ws.UsedRangeColumns(), 3);
    // The loop stores r * 10 + c, so a value tells where it came from: 22 is grid cell (2, 2).
    EXPECT_EQ(ws.Cells(2, 2).Text(), QStringLiteral("22")); // C3 went to B2
    EXPECT_EQ(ws.Cells(3, 3).Formula(), QStringLiteral("=SUM(A1:B2)+B2-#REF!+#REF!"));
}

TEST_F(WorkbookExport, HiddenLinesAreWrittenAtZeroSizeWhenAskedFor)
{
    TVorGrid grid;
    grid.SetCols(3);
    grid.SetRows(3);
    SetText(grid, 0, 2, QStringLiteral("c"));
    SetText(grid, 2, 0, QStringLiteral("r"));
    // The export switches for hidden lines stay at their defaults here. Hidden lines then keep
    // their place with size 0, so the cells after them do not shift: "c" is still in column 3 and
    // "r" in row 3.
    grid.GetColumn(1)->SetVisible(false);
    HideRow(grid.Model(), 1);
    TReadWorksheet &ws = ExportAndRead(grid);
    EXPECT_EQ(ws.ColumnWidth(2), 0);
    EXPECT_EQ(ws.RowHeight(2), 0);
    EXPECT_EQ(ws.Cells(1, 3).Text(), QStringLiteral("c"));
    EXPECT_EQ(ws.Cells(3, 1).Text(), QStringLiteral("r"));
}

TEST_F(WorkbookExport, SizesComeBackAsPixelsAndStayWithinTheWorkbooksBounds)
{
    // Column pixels, row pixels; the widths' calibration gives them back
    // exactly; a narrow column stays narrow, not negative; a tall row stops
    // at 409 points.
    TVorGrid grid;
    grid.SetCols(4);
    grid.SetRows(3);
    // The second column, at 3 pixels, is the one that could turn negative if a fixed padding were
    // taken off its width; 64 and 200 check the same conversion at ordinary sizes.
    const int widths[] = {64, 3, 11, 200};
    for (int c = 0; c < 4; ++c)
        grid.SetColWidth(c, widths[c]);
    grid.SetRowHeight(0, 18);
    // 700 pixels would be 525 points, beyond the 409 a row may have, so the height is cut to 409.
    // The other two rows convert plainly: 18 pixels give 13.5 points and 1 pixel gives 0.75.
    grid.SetRowHeight(1, 700);
    grid.SetRowHeight(2, 1);
    TReadWorksheet &ws = ExportAndRead(grid);
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(ws.ColumnWidth(c + 1) / 72.0 * 96, widths[c], 0.01) << c;
    EXPECT_NEAR(ws.RowHeight(1), 13.5, 1e-9);
    EXPECT_NEAR(ws.RowHeight(2), 409, 1e-9);
    EXPECT_NEAR(ws.RowHeight(3), 0.75, 1e-9);
}

TEST_F(WorkbookExport, PasswordCellsExportTheirMask)
{
    TVorGrid grid;
    grid.SetCols(1);
    grid.SetRows(1);
    TCellInfo &cell = *grid.EnsureCell(0, 0);
    // Two Chinese characters and two digits make four characters, and the mask has one sign for
    // each. The text itself must not appear in the file, because anyone who opens the workbook
    // could read it there.
    cell.SetText(QStringLiteral("秘密12"));
    cell.SetPasswordChar('*');
    TReadWorksheet &ws = ExportAndRead(grid);
    EXPECT_EQ(ws.Cells(1, 1).Text(), QStringLiteral("****"));
}

TEST_F(WorkbookExport, MergesFontsFillsAndComments)
{
    TVorGrid grid;
    grid.SetCols(3);
    grid.SetRows(3);
    TCellInfo &master = *grid.EnsureCell(0, 0);
    master.SetText(QStringLiteral("合并"));
    master.SetCols(2);
    master.SetRows(2);
    master.SetHorAlignment(taCenter);
    master.SetVerAlignment(vtaTop);
    master.SetWordWrap(true);
    FontData font;
    font.Name = QStringLiteral("黑体");
    font.Size = 14;
    font.Color = clRed;
    font.Style = fsBold | fsItalic | fsUnderline | fsStrikeOut;
    master.SetFont(font);
    // A system colour has no fixed RGB value of its own and has to be resolved before it is
    // written. The check below expects 12632256, which is 0xC0C0C0, equal parts of 192.
    master.SetBackColor(clBtnFace);
    master.SetHint(QStringLiteral("批注"));
    TCellInfo &other = *grid.EnsureCell(2, 2);
    other.SetText(QStringLiteral("x"));
    other.SetBackColor(clInfoBk); // a system colour, resolved
    other.SetShrinkToFit(true);

    TReadWorksheet &ws = ExportAndRead(grid);
    const TReadRange a1 = ws.Cells(1, 1);
    EXPECT_EQ(a1.MergeAreaRows(), 2);
    EXPECT_EQ(a1.MergeAreaColumns(), 2);
    EXPECT_EQ(a1.HorizontalAlignment(), xl::Center);
    EXPECT_EQ(a1.VerticalAlignment(), xl::Top);
    EXPECT_TRUE(a1.WrapText());
    const TReadFont f = a1.Font();
    EXPECT_EQ(f.Name, QStringLiteral("黑体"));
    EXPECT_EQ(f.Size, 14);
    EXPECT_EQ(f.Color, clRed);
    EXPECT_TRUE(f.Bold && f.Italic && f.Strikethrough);
    EXPECT_EQ(f.Underline, xl::UnderlineStyleSingle);
    EXPECT_EQ(a1.Interior().Color, TColor(12632256));
    EXPECT_TRUE(a1.HasComment());
    EXPECT_EQ(a1.CommentText(), QStringLiteral("批注"));

    const TReadRange c3 = ws.Cells(3, 3);
    EXPECT_EQ(c3.Interior().Color, ColorToRGB(clInfoBk));
    EXPECT_TRUE(c3.ShrinkToFit());
    // White cells get no fill at all.
    EXPECT_EQ(ws.Cells(3, 1).Interior().ColorIndex, xl::ColorIndexNone);
    EXPECT_FALSE(ws.Cells(3, 1).HasComment());
}

TEST_F(WorkbookExport, AMergedCellsValueStandsInItsFirstCellAlone)
{
    // A text, a number and a formula over merges: the cells a merge covers
    // hold nothing, so that unmerging shows no copies.
    TVorGrid grid;
    grid.SetCols(3);
    grid.SetRows(3);
    struct Merge
    {
        int Row, Col, Rows, Cols;
        const char *Text;
    };
    // The three merges cover all nine cells: the title takes row 0, the number a 2 x 2 block below
    // it, the formula the rest of column 2. Each cell of the sheet is therefore either the first
    // cell of a merge or covered by one.
    const Merge merges[] = {{0, 0, 1, 3, "标题"}, {1, 0, 2, 2, "12.5"}, {1, 2, 2, 1, "=1+2"}};
    for (const Merge &m : merges) {
        TCellInfo &cell = *grid.EnsureCell(m.Row, m.Col);
        cell.SetText(QString::fromUtf8(m.Text));
        cell.SetRows(m.Rows);
        cell.SetCols(m.Cols);
    }
    TReadWorksheet &ws = ExportAndRead(grid);
    const char *expected[3][3] = {{"标题", "", ""}, {"12.5", "", "3"}, {"", "", ""}};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const TReadRange cell = ws.Cells(r + 1, c + 1);
            EXPECT_EQ(cell.Value(), QString::fromUtf8(expected[r][c])) << r << "," << c;
            // Exactly one cell may hold the formula. A copy in the covered cell below it would
            // show the same 3 and be easy to miss by eye, so the formula flag is checked for each
            // cell besides its value.
            EXPECT_EQ(cell.HasFormula(), r == 1 && c == 2) << r << "," << c;
        }
    }
    EXPECT_EQ(ws.Cells(1, 1).MergeAreaColumns(), 3);
    EXPECT_EQ(ws.Cells(2, 1).MergeAreaRows(), 2);

    // A plain return and not GTEST_SKIP: the checks with our own reader have already run, and a
    // skip would report the whole test as not done.
    if (!LibreOfficeAvailable())
        return;
    // LibreOffice shows each value once, in the merge's first cell.
    const QString path = Path(QStringLiteral("merged.xlsx"));
    ASSERT_TRUE(ExportToExcel(grid, path));
    const QList<QStringList> cells = LibreOfficeCells(path, m_dir.path());
    // The third row holds nothing but covered cells, so the test accepts the CSV with or without
    // it. The ASSERT protects the two index accesses that follow.
    ASSERT_GE(cells.size(), 2);
    EXPECT_EQ(cells[0], QStringList({QStringLiteral("标题"), QString(), QString()}));
    EXPECT_EQ(cells[1], QStringList({QStringLiteral("12.5"), QString(), QStringLiteral("3")}));
}

TEST_F(WorkbookExport, FramesFollowTheStyleAndWeightTable)
{
    // frame style, width -> line style, weight as read back
    struct Case
    {
        TPenStyle Style;
        int Width;
        int Line;
        int Weight;
    };
    // psClear and psInsideFrame have no line style of their own here: both come out as continuous,
    // at the weight of their width. Widths 1, 2 and 3 give thin, medium and thick.
    const Case cases[] = {
        {psSolid, 1, xl::Continuous, xl::Thin},  {psSolid, 2, xl::Continuous, xl::Medium},
        {psSolid, 3, xl::Continuous, xl::Thick}, {psDash, 1, xl::Dash, xl::Thin},
        {psDash, 2, xl::Dash, xl::Medium},       {psDot, 1, xl::Dot, xl::Thin},
        {psDashDot, 1, xl::DashDot, xl::Thin},   {psDashDotDot, 2, xl::DashDotDot, xl::Medium},
        {psClear, 1, xl::Continuous, xl::Thin},  {psInsideFrame, 3, xl::Continuous, xl::Thick},
    };
    TVorGrid grid;
    grid.SetCols(1);
    // Twice as many rows as cases, with an empty row after each framed cell. Neighbouring cells
    // share an edge, so without the gap one case's bottom frame could be taken for the top edge of
    // the next, and the check for no top border would fail.
    grid.SetRows(int(std::size(cases)) * 2);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        TCellInfo &cell = *grid.EnsureCell(i * 2, 0);
        cell.SetBottomFrame(true);
        cell.SetBottomFrameStyle(cases[i].Style);
        cell.SetBottomFrameWidth(cases[i].Width);
        cell.SetBottomFrameColor(clBlue);
    }
    TReadWorksheet &ws = ExportAndRead(grid);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const TReadBorder bottom = ws.Cells(i * 2 + 1, 1).Borders(xl::EdgeBottom);
        EXPECT_EQ(bottom.LineStyle, cases[i].Line) << i;
        EXPECT_EQ(bottom.Weight, cases[i].Weight) << i;
        EXPECT_EQ(bottom.Color, clBlue) << i;
        // Plain lines are no borders unless grid lines are exported.
        EXPECT_EQ(ws.Cells(i * 2 + 1, 1).Borders(xl::EdgeTop).LineStyle, xl::LineStyleNone) << i;
    }
}

TEST_F(WorkbookExport, GridLinesAndCoveredCellsGetTheirEdges)
{
    // With grid lines every edge is a thin line, black where the cell draws
    // its line, and a merged 2 x 2 cell's covered cells keep their edges.
    TVorGrid grid;
    grid.SetCols(3);
    grid.SetRows(3);
    TCellInfo &master = *grid.EnsureCell(0, 0);
    master.SetCols(2);
    master.SetRows(2);
    // Cell (1, 1) is covered by the merge that starts at (0, 0). Its own right frame is the outer
    // right edge of the merged block in that row, so it has to be written although the cell shows
    // no content.
    TCellInfo &covered = *grid.EnsureCell(1, 1);
    covered.SetRightFrame(true);
    covered.SetRightFrameColor(clGreen);
    covered.SetRightFrameWidth(2);
    // Turning off the cell's left line does not remove the border when grid lines are exported:
    // the last check still expects a continuous line on that edge. It checks the style alone, not
    // the colour.
    grid.EnsureCell(2, 2)->SetLeftLine(false);
    TWorkbookExportOptions options;
    options.ExportGridLines = true;
    TReadWorksheet &ws = ExportAndRead(grid, options);
    const TReadBorder right = ws.Cells(2, 2).Borders(xl::EdgeRight);
    EXPECT_EQ(right.LineStyle, xl::Continuous);
    EXPECT_EQ(right.Weight, xl::Medium);
    EXPECT_EQ(right.Color, clGreen);
    const TReadBorder plain = ws.Cells(1, 3).Borders(xl::EdgeTop);
    EXPECT_EQ(plain.LineStyle, xl::Continuous);
    EXPECT_EQ(plain.Weight, xl::Thin);
    EXPECT_EQ(plain.Color, clBlack);
    EXPECT_EQ(ws.Cells(3, 3).Borders(xl::EdgeLeft).LineStyle, xl::Continuous);
}

TEST_F(WorkbookExport, PicturesAndCheckBoxesBecomePicturesAtTheirCells)
{
    TVorGrid grid;
    grid.SetCols(3);
    grid.SetRows(3);
    grid.SetColWidth(1, 80);
    grid.SetRowHeight(1, 60);
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::red);
    TCellInfo &pictureCell = *grid.EnsureCell(1, 1);
    pictureCell.GetGraphic().AssignImage(image);
    // A check box has no picture set by the test, yet it is expected as the second picture, at the
    // cell it belongs to.
    grid.EnsureCell(2, 0)->SetCellType(ctCheckBox);
    TReadWorksheet &ws = ExportAndRead(grid);
    ASSERT_EQ(ws.PictureCount(), 2);
    // Pictures are numbered from 0, but their rows and columns count from 1 as cells do: grid cell
    // (1, 1) is row 2, column 2.
    EXPECT_EQ(ws.PictureRow(0), 2);
    EXPECT_EQ(ws.PictureColumn(0), 2);
    EXPECT_EQ(ws.PictureRow(1), 3);
    EXPECT_EQ(ws.PictureColumn(1), 1);
}

TEST_F(WorkbookExport, AFailedExportLeavesTheOldFile)
{
    const QString path = Path(QStringLiteral("kept.xlsx"));
    {
        // The inner block closes the file before the export runs, so its bytes are on disk and no
        // open handle stands in the way of replacing it.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the old workbook");
    }
    TVorGrid grid;
    grid.SetCols(2);
    grid.SetRows(2);
    SetText(grid, 1, 1, QStringLiteral("x"));
    int calls = 0;
    // Throws at the third request for a text, so the export has begun its work when it breaks.
    // ExportToExcel must catch the exception, return false and pass on its message as the error.
    grid.OnGetText = [&](TObject *, int, int, QString &) {
        if (++calls == 3)
            throw std::runtime_error("failed half-way");
    };
    std::vector<std::pair<int, int>> progress;
    grid.OnImportExportProgress = [&](TObject *, int count, int pos) { progress.emplace_back(count, pos); };
    QString error;
    EXPECT_FALSE(ExportToExcel(grid, path, {}, &error));
    EXPECT_EQ(error, QStringLiteral("failed half-way"));
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("the old workbook"));
    // Nothing else was left behind, and the end was still reported.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    ASSERT_FALSE(progress.empty());
    // The last report must have position equal to count even after a failure; otherwise a progress
    // display that closes at the end would stay open.
    EXPECT_EQ(progress.back().first, progress.back().second);

    // Done again without the failure, the new workbook replaces the old.
    grid.OnGetText = nullptr;
    EXPECT_TRUE(ExportToExcel(grid, path));
    EXPECT_EQ(TReadWorkbook::Open(path)->Sheets(1)->Cells(2, 2).Text(), QStringLiteral("x"));
    EXPECT_FALSE(ExportToExcel(grid, Path(QStringLiteral("no/such/folder/x.xlsx"))));
}

TEST_F(WorkbookExport, ProgressCountsColumnsRowsAndCells)
{
    TVorGrid grid;
    grid.SetCols(3);
    grid.SetRows(4);
    std::vector<int> positions;
    int total = 0;
    grid.OnImportExportProgress = [&](TObject *, int count, int pos) {
        total = count;
        positions.push_back(pos);
    };
    ASSERT_TRUE(ExportToExcel(grid, Path(QStringLiteral("p.xlsx"))));
    // One step for each of the 3 columns, then for each of the 4 rows one step for the row and one
    // for each of its 3 cells: 3 + 4 * 4 = 19.
    EXPECT_EQ(total, 3 + 4 * (3 + 1));
    // There are 20 reports for 19 steps: positions 1 to 19 in order, then 19 once more as the
    // closing report.
    ASSERT_EQ(int(positions.size()), total + 1);
    for (int i = 0; i < total; ++i)
        EXPECT_EQ(positions[size_t(i)], i + 1);
    EXPECT_EQ(positions.back(), total);
}

// Texts that XML cannot hold, or that look like the format's escapes, or
// longer than a workbook cell: one row each, the text in column A and as
// the hint of column B.
struct THostileText
{
    const char *Name;
    QString Text;
    // A null string means that the cell keeps the whole text. The tests ask isNull and not
    // isEmpty, so a text cut to nothing could still be told apart from one left alone.
    QString Kept; // what a workbook cell holds of it
};

std::vector<THostileText> HostileTexts()
{
    const qsizetype limit = TReadWorkbook::MaxCellChars;
    // One character beyond the basic plane takes two UTF-16 units. After limit - 1 letters its
    // first unit would still fit and its second would not, so cutting by units alone would leave
    // half of a pair; the expected text ends before it.
    const QString pair = QStringLiteral("\U0001F600");
    return {
        {"plain", QStringLiteral("正常"), QStringLiteral("正常")},
        {"NUL", QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b"), {}},
        {"control characters", QStringLiteral("\x01\x02\x08\x0B\x0C\x0E\x1F\x7F|"), {}},
        {"line ends", QStringLiteral("a\r\nb\rc\nd\te"), {}},
        {"U+FFFE", QString(QChar(0xFFFE)), {}},
        {"U+FFFF", QStringLiteral("x") + QChar(0xFFFF) + QStringLiteral("y"), {}},
        {"an escape's look", QStringLiteral("_x0041_"), {}},
        {"an escaped underscore's look", QStringLiteral("_x005F_x0041__X0042_"), {}},
        {"underscores", QStringLiteral("a_x_b__xx_"), {}},
        {"beyond the basic plane", pair + QStringLiteral("\U00020000"), {}},
        // Characters of one to four bytes in UTF-8, at the edges of each.
        {"every length in UTF-8", QStringLiteral("\u007F\u0080é\u07FF\u0800中\uFFFD\U00010000\U0010FFFF"), {}},
        {"longer than a cell", QString(40000, u'x'), QString(limit, u'x')},
        // A character of two units is kept whole or not at all.
        {"a pair across the limit", QString(limit - 1, u'x') + pair, QString(limit - 1, u'x')},
        // The limit counts the text's own characters, not their escapes
        // ("_x0000_" for each NUL).
        {"many NULs", QString(20000, u'x') + QString(3000, QChar(u'\0')), {}},
        {"23,000 NULs", QString(23000, QChar(u'\0')), {}},
        {"40,000 NULs", QString(40000, QChar(u'\0')), QString(limit, QChar(u'\0'))},
        // Half of a surrogate pair is a unit of the text like any other.
        {"half of a pair", QChar(0xD800) + QStringLiteral("lone high"), {}},
        {"the other half", QStringLiteral("x") + QChar(0xDC00) + QStringLiteral("y"), {}},
    };
}

// Half of a surrogate pair stands alone somewhere in the text.
bool HasHalfAPair(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high unit followed by a low one is a whole pair, and the extra step passes over its
        // second unit, which would otherwise be judged as standing alone. The size test comes
        // first, so a high unit at the very end is not compared with anything beyond the text and
        // counts as a half.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return true;
    }
    return false;
}

TEST_F(WorkbookExport, WhatXmlCannotHoldIsEscapedAndWhatACellCannotHoldIsTold)
{
    const std::vector<THostileText> texts = HostileTexts();
    TVorGrid grid;
    grid.SetCols(2);
    grid.SetRows(int(texts.size()));
    for (int r = 0; r < int(texts.size()); ++r) {
        SetText(grid, r, 0, texts[size_t(r)].Text);
        // The same text goes out as a comment on column B, so both ways of writing text are
        // checked for escaping and for the limit.
        grid.EnsureCell(r, 1)->SetHint(texts[size_t(r)].Text);
    }
    const QString path = Path(QStringLiteral("hostile.xlsx"));
    const TWorkbookExportResult result = ExportWorkbook(grid, path);
    ASSERT_TRUE(result.Saved) << result.Error.toStdString();

    // The export tells the cells it cut; the import reads every character
    // back, and all the texts of the workbook.
    std::vector<std::pair<int, int>> cutTexts, cutComments;
    for (const TCutCell &cell : result.Cut.Listed(TCutPart::Text))
        cutTexts.emplace_back(cell.Row, cell.Col);
    for (const TCutCell &cell : result.Cut.Listed(TCutPart::Comment))
        cutComments.emplace_back(cell.Row, cell.Col);
    std::vector<std::pair<int, int>> longTexts, longComments;
    for (int r = 0; r < int(texts.size()); ++r) {
        // Selects the rows whose kept text differs from the original. The plain text has a Kept of
        // its own but an equal one, so it is not expected among the cut cells. Three rows remain,
        // each cut once as text and once as comment, which makes a Count of 6.
        if (!texts[size_t(r)].Kept.isNull() && texts[size_t(r)].Kept != texts[size_t(r)].Text) {
            longTexts.emplace_back(r, 0);
            longComments.emplace_back(r, 1);
        }
    }
    EXPECT_EQ(cutTexts, longTexts);
    EXPECT_EQ(cutComments, longComments);
    EXPECT_EQ(result.Cut.Count(), qint64(longTexts.size() * 2));
    // Each told with the characters it kept.
    for (const TCutPart part : {TCutPart::Text, TCutPart::Comment}) {
        for (const TCutCell &cell : result.Cut.Listed(part)) {
            EXPECT_EQ(cell.Limit, TReadWorkbook::MaxCellChars);
            EXPECT_EQ(cell.Kept, CharacterCount(texts[size_t(cell.Row)].Kept)) << texts[size_t(cell.Row)].Name;
        }
    }

    TVorGrid back;
    const TWorkbookImportResult imported = ImportWorkbook(back, path);
    ASSERT_TRUE(imported.Whole) << imported.Error.toStdString();
    // The texts were cut on the way out, so what the file holds fits a cell and the import has
    // nothing left to shorten.
    EXPECT_TRUE(imported.Cut.IsEmpty());
    for (int r = 0; r < int(texts.size()); ++r) {
        const THostileText &t = texts[size_t(r)];
        const QString kept = t.Kept.isNull() ? t.Text : t.Kept;
        const TCellInfo *cell = back.GetCell(r, 0);
        ASSERT_TRUE(cell) << t.Name;
        EXPECT_EQ(cell->GetText().size(), kept.size()) << t.Name;
        // Comparing inside EXPECT_TRUE keeps texts of many thousand characters, some of them NULs,
        // out of the failure message; the size check before it already says how far the two
        // differ.
        EXPECT_TRUE(cell->GetText() == kept) << t.Name;
        ASSERT_TRUE(back.GetCell(r, 1)) << t.Name;
        EXPECT_TRUE(back.GetCell(r, 1)->GetHint() == kept) << t.Name;
    }
}

TEST_F(WorkbookExport, LibreOfficeReadsTheHostileTextsAsWritten)
{
    if (!LibreOfficeAvailable())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    const std::vector<THostileText> texts = HostileTexts();
    TVorGrid grid;
    grid.SetCols(1);
    grid.SetRows(int(texts.size()));
    for (int r = 0; r < int(texts.size()); ++r)
        SetText(grid, r, 0, texts[size_t(r)].Text);
    const QString path = Path(QStringLiteral("hostile-lo.xlsx"));
    ASSERT_TRUE(ExportWorkbook(grid, path).Saved);
    const QList<QStringList> cells = LibreOfficeCells(path, m_dir.path());
    // Each text has to arrive as one CSV record although some contain line ends. If one broke its
    // record in two, every later row would be compared with the wrong text.
    ASSERT_EQ(cells.size(), qsizetype(texts.size()));
    for (int r = 0; r < int(texts.size()); ++r) {
        const THostileText &t = texts[size_t(r)];
        // LibreOffice's cells break lines with a line feed alone.
        QString kept = t.Kept.isNull() ? t.Text : t.Kept;
        // The pairs go first: replacing single carriage returns before them would turn each "\r\n"
        // into two line feeds.
        kept.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        ASSERT_FALSE(cells[r].isEmpty()) << t.Name;
        if (HasHalfAPair(t.Text)) {
            // LibreOffice has no place for half of a pair: it shows "?"
            // (our own import gives the unit back).
            EXPECT_TRUE(cells[r][0].contains(u'?')) << t.Name;
            continue;
        }
        EXPECT_EQ(cells[r][0].size(), kept.size()) << t.Name;
        EXPECT_TRUE(cells[r][0] == kept) << t.Name;
    }
}

// Formulas a workbook can or cannot carry as they are: the text of each
// cell, what it exports as (its formula, or its value), and why not.
struct TExportedFormula
{
    const char *Name;
    QString Text;
    QString Back;        // what our import gives back
    QString LibreOffice; // what LibreOffice shows (a formula's result)
    TCutPart Part;       // Text: none told
};

std::vector<TExportedFormula> ExportedFormulas()
{
    // Starts with 2 characters and grows by 2 up to 9,000. That is 8,999 after the "=", over the
    // limit of 8,192, and 4,500 ones, hence the value 4500.
    QString sum = QStringLiteral("=1");
    while (sum.size() < 8999)
        sum += QStringLiteral("+1");
    // 8,192 characters after its "=" (LibreOffice counts its formulas'
    // tokens too: "1+1+..." that long is too many for it).
    QString longest = QStringLiteral("=11");
    while (longest.size() < 8193)
        longest += QStringLiteral("+11");
    const QChar half(0xD800);
    // The literals with \x01 are split before the "b", which would otherwise be read as a further
    // hex digit of the escape. Back equals Text where the formula itself is carried, and is its
    // computed value where it is not.
    return {
        {"a plain one", QStringLiteral("=1+2"), QStringLiteral("=1+2"), QStringLiteral("3"), TCutPart::Text},
        {"tab and line feed in texts", QStringLiteral("=\"a\tb\"&\"c\nd\""), QStringLiteral("=\"a\tb\"&\"c\nd\""),
         QStringLiteral("a\tbc\nd"), TCutPart::Text},
        {"as long as the format allows", longest, longest, QStringLiteral("30041"), TCutPart::Text},
        // Longer: LibreOffice would show Err:512, our import a cut formula.
        {"longer than the format allows", sum, QStringLiteral("4500"), QStringLiteral("4500"), TCutPart::Formula},
        // Escapes in formulas read back as written by some programs and
        // decoded by others.
        {"a control character",
         QStringLiteral("=\"a\x01"
                        "b\""),
         QStringLiteral("a\x01"
                        "b"),
         QStringLiteral("a\x01"
                        "b"),
         TCutPart::FormulaCharacters},
        {"a carriage return", QStringLiteral("=\"a\rb\""), QStringLiteral("a\rb"), QStringLiteral("a\rb"),
         TCutPart::FormulaCharacters},
        {"an escape's form", QStringLiteral("=\"_x0041_\""), QStringLiteral("_x0041_"), QStringLiteral("_x0041_"),
         TCutPart::FormulaCharacters},
        // The sheet's own value of it has a "?" for the half.
        {"half of a pair", QStringLiteral("=\"x") + half + QStringLiteral("y\""), QStringLiteral("x?y"),
         QStringLiteral("x?y"), TCutPart::FormulaCharacters},
    };
}

// A formula that goes as its value: a text value longer than a cell holds
// is cut as any text is, and told as cut.
TEST_F(WorkbookExport, AFormulasTextValueTooLongForACellIsCutAndTold)
{
    TVorGrid grid;
    grid.SetCols(2);
    grid.SetRows(1);
    SetText(grid, 0, 0, QString(20000, u'a'));
    QString formula = QStringLiteral("=A1&A1");
    // Appending empty texts takes the formula over 8,192 characters without changing its value.
    // That value is twice A1, 40,000 characters, so the cell breaks both limits: the formula is
    // replaced by its value, and the value is then cut.
    while (formula.size() <= 8200)
        formula += QStringLiteral("&\"\"");
    SetText(grid, 0, 1, formula);
    ASSERT_EQ(grid.GetCell(0, 1)->GetCellValue().AsWide().size(), 40000);
    const TWorkbookExportResult result = ExportWorkbook(grid, Path(QStringLiteral("long-value.xlsx")));
    ASSERT_TRUE(result.Saved) << result.Error.toStdString();
    ASSERT_EQ(result.Cut.Listed(TCutPart::Formula).size(), size_t(1));
    const auto cut = result.Cut.Listed(TCutPart::Text);
    // One entry also shows that A1, with its 20,000 characters, went out whole.
    ASSERT_EQ(cut.size(), size_t(1));
    EXPECT_EQ(cut.front().Row, 0);
    EXPECT_EQ(cut.front().Col, 1);
}

TEST_F(WorkbookExport, AFormulaAWorkbookCannotCarryGoesAsItsValueAndIsTold)
{
    const std::vector<TExportedFormula> formulas = ExportedFormulas();
    TVorGrid grid;
    grid.SetCols(1);
    grid.SetRows(int(formulas.size()));
    for (int r = 0; r < int(formulas.size()); ++r)
        SetText(grid, r, 0, formulas[size_t(r)].Text);
    const QString path = Path(QStringLiteral("formulas.xlsx"));
    const TWorkbookExportResult result = ExportWorkbook(grid, path);
    ASSERT_TRUE(result.Saved) << result.Error.toStdString();
    for (const TCutPart part : {TCutPart::Formula, TCutPart::FormulaCharacters}) {
        std::vector<int> told, expected;
        for (const TCutCell &cell : result.Cut.Listed(part)) {
            told.push_back(cell.Row);
            EXPECT_EQ(cell.Col, 0);
            EXPECT_EQ(cell.Limit, 8192);
        }
        for (int r = 0; r < int(formulas.size()); ++r)
            if (formulas[size_t(r)].Part == part)
                expected.push_back(r);
        EXPECT_EQ(told, expected) << int(part);
    }
    // One formula is too long and four hold characters that a workbook formula cannot carry. None
    // of their values is long enough to be cut, so nothing is added under TCutPart::Text.
    EXPECT_EQ(result.Cut.Count(), 5);

    TVorGrid back;
    const TWorkbookImportResult imported = ImportWorkbook(back, path);
    ASSERT_TRUE(imported.Whole) << imported.Error.toStdString();
    EXPECT_TRUE(imported.Cut.IsEmpty());
    for (int r = 0; r < int(formulas.size()); ++r) {
        const TCellInfo *cell = back.GetCell(r, 0);
        ASSERT_TRUE(cell) << formulas[size_t(r)].Name;
        EXPECT_TRUE(cell->GetText() == formulas[size_t(r)].Back) << formulas[size_t(r)].Name;
    }
}

TEST_F(WorkbookExport, LibreOfficeShowsWhatTheFormulasComputeOrTheirValues)
{
    if (!LibreOfficeAvailable())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    const std::vector<TExportedFormula> formulas = ExportedFormulas();
    TVorGrid grid;
    grid.SetCols(1);
    grid.SetRows(int(formulas.size()));
    for (int r = 0; r < int(formulas.size()); ++r)
        SetText(grid, r, 0, formulas[size_t(r)].Text);
    const QString path = Path(QStringLiteral("formulas-lo.xlsx"));
    ASSERT_TRUE(ExportWorkbook(grid, path).Saved);
    const QList<QStringList> cells = LibreOfficeCells(path, m_dir.path());
    ASSERT_EQ(cells.size(), qsizetype(formulas.size()));
    for (int r = 0; r < int(formulas.size()); ++r) {
        const TExportedFormula &f = formulas[size_t(r)];
        ASSERT_FALSE(cells[r].isEmpty()) << f.Name;
        // Line ends aside: LibreOffice shows a carriage return of a cell
        // that does not wrap as nothing.
        const auto lines = [](QString text) { return text.remove(u'\r').remove(u'\n'); };
        EXPECT_TRUE(lines(cells[r][0]) == lines(f.LibreOffice)) << f.Name << ": " << cells[r][0].left(40).toStdString();
    }
}

// A rich-text cell's numbered and bulleted items leave the sheet as it
// shows them, each after its label ("a)", "•", "(1)"): in a workbook and in
// the clipboard's text alike, and LibreOffice reads the labels back. A
// cell without a list goes as its text.
TEST_F(WorkbookExport, RichTextListsGoOutWithTheirLabels)
{
    // \ls1 on a paragraph picks its list through the override table, which leads to the list with
    // id 1; without both tables the number would name no list. The level counts in lower-case
    // letters from 1 and puts ")" after each.
    const QByteArray letters =
        "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc4\\levelstartat1{\\leveltext\\'02\\'00);}"
        "{\\levelnumbers\\'01;}}\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}";
    const struct
    {
        const char *Name;
        QByteArray Rtf;
        QStringList Shown;
    } cases[] = {
        {"a) b) c)", letters + "\\pard\\ls1 first\\par\\pard\\ls1 second\\par\\pard\\ls1 third\\par",
         {"a) first", "b) second", "c) third"}},
        {"bullets and numbers",
         "\\pard{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}dot\\par\\pard plain\\par"
         "\\pard{\\*\\pn\\pnlvlbody\\pndec{\\pntxtb (}{\\pntxta )}}one\\par two\\par",
         {"• dot", "plain", "(1) one", "(2) two"}},
        {"no list", "\\pard plain\\par second\\par", {"plain", "second"}},
    };
    // Rich-text cells give their text through the rich-text control.
    struct RichEditInstalled
    {
        // The factory is static and outlives the test. Installing it in a constructor and clearing
        // it in the destructor leaves nothing behind for later tests, even if this one returns
        // early. Declared before the grid, it is also cleared only after the grid and its
        // rich-text cells are gone.
        RichEditInstalled() { InstallCellRichEditFactory(); }
        ~RichEditInstalled() { TSheetModel::SetCellRichEditFactory(nullptr); }
    } installed;
    TVorGrid grid;
    grid.SetRows(1);
    grid.SetCols(3);
    for (int c = 0; c < 3; ++c) {
        TCellInfo &cell = *grid.EnsureCell(0, c);
        cell.SetCellType(ctRichEdit);
        // Each case holds only the body; the header and the closing brace are added here. In the
        // second case "two" has no \pard of its own, so it keeps the numbering of "one" and counts
        // on to (2).
        cell.SetRichTextBytes("{\\rtf1\\ansi\\ansicpg936 " + cases[c].Rtf + '}');
    }
    const TReadWorksheet &sheet = ExportAndRead(grid);
    const QString path = Path(QStringLiteral("out.xlsx"));
    const QList<QStringList> office =
        LibreOfficeAvailable() ? LibreOfficeCells(path, m_dir.path()) : QList<QStringList>();
    const auto lines = [](QString text) { return text.remove(u'\r').split(u'\n'); };
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(cases[c].Name);
        const QString shown = cases[c].Shown.join(QStringLiteral("\r\n"));
        const QString written = sheet.Cells(1, c + 1).Value();
        EXPECT_EQ(lines(written), cases[c].Shown) << written.toStdString();
        // The range is the single cell (0, c). The clipboard text ends its row with a line end, so
        // one more "\r\n" is expected after the last item than the cell itself shows.
        const QString copied = BuildClipboardTexts(grid.Model(), TGridRange{0, c, 0, c}).Unicode;
        EXPECT_EQ(copied, shown + QStringLiteral("\r\n")) << copied.toStdString();
        if (!office.isEmpty()) {
            // value() gives an empty result for a missing row or column where an index would fail,
            // so a short CSV shows up as a failed comparison and not as a crash.
            EXPECT_EQ(lines(office.value(0).value(c)), cases[c].Shown) << office.value(0).value(c).toStdString();
        }
    }
}

TEST_F(WorkbookExport, LibreOfficeReadsTheSameCells)
{
    if (!LibreOfficeAvailable())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    TVorGrid grid;
    grid.SetCols(4);
    grid.SetRows(4);
    // The sheet is written without its title, so its formulas name the rows as they are here: B2
    // is 35, which gives 36 for =B2+1, and B3 is "007", which counts as 7 and gives 42 for the
    // sum. The text with a quote and a comma checks that such characters survive the way through
    // CSV.
    const char *texts[4][4] = {
        {"姓名", "年龄", "身高", "备注"},
        {"张三", "35", "172.5", "=B2+1"},
        {"李四", "007", "1234567890123456", "引号\"和,逗号"},
        {"", "1234.5", "0.256", "=SUM(B2:B3)"},
    };
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            SetText(grid, r, c, QString::fromUtf8(texts[r][c]));
    TCellInfo &money = *grid.EnsureCell(3, 1);
    money.SetValueType(vtFloat);
    money.SetThousandSept(true);
    TCellInfo &percent = *grid.EnsureCell(3, 2);
    percent.SetValueType(vtPercent);
    percent.SetDigits(3);
    TWorkbookExportOptions options;
    // The title moves everything down a row, so the expected table has five rows. The formulas'
    // references have to move as well, or 36 and 42 would come out differently.
    options.Title = QStringLiteral("检查报告");
    const QString path = Path(QStringLiteral("lo.xlsx"));
    ASSERT_TRUE(ExportToExcel(grid, path, options));

    const QList<QStringList> cells = LibreOfficeCells(path, m_dir.path());
    const char *expected[5][4] = {
        {"检查报告", "", "", ""},        {"姓名", "年龄", "身高", "备注"},
        {"张三", "35", "172.5", "36"},   {"李四", "7", "1234567890123456", "引号\"和,逗号"},
        {"", "1,234.50", "25.6%", "42"},
    };
    ASSERT_EQ(cells.size(), 5);
    for (int r = 0; r < 5; ++r) {
        // Checked before the inner loop reads four cells by index; the title row too must have all
        // four fields, three of them empty.
        ASSERT_EQ(cells[r].size(), 4) << r;
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(cells[r][c], QString::fromUtf8(expected[r][c])) << r << "," << c;
    }
}

} // namespace
