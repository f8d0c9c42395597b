// Sorting a sheet's rows by one column: numbers and texts both ways, rows
// moving whole (sizes, records, cells, formulas), merged blocks, refusals,
// the sort range, the title bar and the indicator.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "model/CellInfo.h"
#include "model/VorColumn.h"
#include "platform/Prompts.h"
#include "platform/text/TextOrder.h"
#include "services/ServiceSheets.h"
#include "services/sort/RowSort.h"
#include "sheet/TitleBar.h"
#include "support/GridConsistency.h"
#include "support/model/RowEdits.h"

namespace {

QStringList Ids(int count)
{
    QStringList ids;
    for (int i = 0; i < count; ++i)
        ids.append(QStringLiteral("r%1").arg(i));
    return ids;
}

} // namespace

TEST(Sorting, ColumnsSortByNumberOrByTextBothWays)
{
    struct Case
    {
        QStringList Texts;
        bool Ascending;
        QStringList Expected;
    };
    const QList<Case> cases = {
        {{"10", "9", "", "100"}, true, {"", "9", "10", "100"}},
        {{"10", "9", "", "100"}, false, {"100", "10", "9", ""}},
        {{"2.5", "-1", "1e1", " 3 "}, true, {"-1", "2.5", " 3 ", "1e1"}},
        // One text that is no number: the whole column sorts as text.
        {{"10", "9", "", "100", "abc"}, true, {"", "10", "100", "9", "abc"}},
        {{"王五", "b", "李四", "A", "张三"}, true, {"A", "b", "李四", "王五", "张三"}},
        {{"王五", "b", "李四", "A", "张三"}, false, {"张三", "王五", "李四", "b", "A"}},
    };
    for (const Case &c : cases) {
        auto grid = MakeListSheet(int(c.Texts.size()), 2);
        TSheetModel &sheet = grid->Model();
        FillColumn(sheet, 0, c.Texts);
        FillColumn(sheet, 1, Ids(int(c.Texts.size())));
        ASSERT_TRUE(TRowSort(sheet).SortByColumn(0, c.Ascending));
        EXPECT_EQ(ColumnTexts(sheet, 0), c.Expected) << c.Texts.join('|').toStdString();
        // The other cells went with their rows.
        for (int row = 0; row < sheet.GetRows(); ++row)
            EXPECT_EQ(sheet.GetCell(row, 1)->GetText(),
                      QStringLiteral("r%1").arg(c.Texts.indexOf(sheet.GetCell(row, 0)->GetText())));
        EXPECT_EQ(sheet.GetSortIndicatorCol(), 0);
        EXPECT_EQ(sheet.GetSortDirection(), c.Ascending ? 1 : 0);
        ExpectConsistent(sheet);
    }
}

TEST(Sorting, EqualKeysKeepTheOrderTheSortGivesThem)
{
    auto grid = MakeListSheet(17, 2);
    TSheetModel &sheet = grid->Model();
    FillColumn(sheet, 0, QStringList(17, QStringLiteral("同")));
    FillColumn(sheet, 1, Ids(17));
    ASSERT_TRUE(TRowSort(sheet).SortByColumn(0, true));
    EXPECT_EQ(ColumnTexts(sheet, 1), (QStringList{"r0", "r15", "r14", "r13", "r12", "r11", "r10", "r9", "r8", "r7",
                                                  "r6", "r5", "r4", "r3", "r2", "r1", "r16"}));
}

TEST(Sorting, RowsTakeTheirSizesRecordsAndFormulasAlong)
{
    auto grid = MakeListSheet(5, 3);
    TSheetModel &sheet = grid->Model();
    sheet.SetOptions(WithOption(sheet.GetOptions(), vgoAutoCalFormula, true));
    FillColumn(sheet, 0, {"3", "1", "2", "", ""});
    // Each row's formula reads its own row; the total names one cell.
    FillColumn(sheet, 1, {"=A1*10", "=A2*10", "=A3*10"});
    sheet.EnsureCell(4, 2)->SetText(QStringLiteral("=B2"));
    for (int row = 0; row < 3; ++row) {
        sheet.SetRowHeight(row, 20 + row);
        EditRowRecord(sheet, row, [&](TGridRow &r) { r.RecordNo = 7 + row; });
    }
    sheet.SetSortEndRow(2);
    ASSERT_TRUE(TRowSort(sheet).SortByColumn(0, true));
    EXPECT_EQ(ColumnTexts(sheet, 0), (QStringList{"1", "2", "3", "", ""}));
    EXPECT_EQ(ColumnTexts(sheet, 1, 0, 2), (QStringList{"=A1*10", "=A2*10", "=A3*10"}));
    EXPECT_EQ(sheet.GetCell(0, 1)->GetCellValue().AsDouble(), 10);
    EXPECT_EQ(sheet.GetCell(2, 1)->GetCellValue().AsDouble(), 30);
    // The total follows the cell it named (row 2's, now row 1).
    EXPECT_EQ(sheet.GetCell(4, 2)->GetText(), QStringLiteral("=B1"));
    EXPECT_EQ(sheet.GetCell(4, 2)->GetCellValue().AsDouble(), 10);
    EXPECT_EQ(sheet.RowHeight(0), 21);
    EXPECT_EQ(sheet.RowHeight(1), 22);
    EXPECT_EQ(sheet.RowHeight(2), 20);
    EXPECT_EQ(sheet.GetRowInfo(0)->RecordNo, 8);
    EXPECT_EQ(sheet.GetRowInfo(2)->RecordNo, 7);
    EXPECT_EQ(sheet.RowBottom(2), 63);
    EXPECT_TRUE(sheet.GetDataRowsNumbered());
    ExpectConsistent(sheet);
}

TEST(Sorting, MergedBlocksSortAsBlocks)
{
    auto grid = MakeListSheet(6, 2);
    TSheetModel &sheet = grid->Model();
    FillColumn(sheet, 0, {"c", "", "a", "", "b", ""});
    FillColumn(sheet, 1, {"C", "c2", "A", "a2", "B", "b2"});
    // Every column of each block's first row is merged over both rows.
    for (int row : {0, 2, 4})
        for (int col : {0, 1})
            sheet.EnsureCell(row, col)->SetRows(2);
    ASSERT_TRUE(TRowSort(sheet).SortByColumn(0, true));
    EXPECT_EQ(ColumnTexts(sheet, 0), (QStringList{"a", "", "b", "", "c", ""}));
    // The covered rows stay where they are.
    EXPECT_EQ(ColumnTexts(sheet, 1), (QStringList{"A", "c2", "B", "a2", "C", "b2"}));
    EXPECT_EQ(sheet.GetCell(2, 0)->GetRows(), 2);
    EXPECT_EQ(sheet.GetCell(3, 0)->GetMergeMasterRow(), 2);
    ExpectConsistent(sheet);
}

TEST(Sorting, UnequalMergesAreRefusedWithAWarning)
{
    struct Case
    {
        const char *Name;
        std::function<void(TSheetModel &)> Merge;
    };
    const QList<Case> cases = {
        {"a merge that enters the range from above",
         [](TSheetModel &s) {
             s.SetSortBeginRow(1);
             s.EnsureCell(0, 1)->SetRows(2);
         }},
        {"blocks of two and three rows",
         [](TSheetModel &s) {
             s.EnsureCell(0, 0)->SetRows(2);
             s.EnsureCell(0, 1)->SetRows(2);
             s.EnsureCell(2, 0)->SetRows(3);
             s.EnsureCell(2, 1)->SetRows(3);
         }},
    };
    for (const Case &c : cases) {
        ScriptedPrompts prompts;
        auto grid = MakeListSheet(5, 2);
        TSheetModel &sheet = grid->Model();
        FillColumn(sheet, 0, {"e", "d", "c", "b", "a"});
        c.Merge(sheet);
        const QStringList before = ColumnTexts(sheet, 0);
        EXPECT_FALSE(TRowSort(sheet).SortByColumn(0, true)) << c.Name;
        EXPECT_EQ(ColumnTexts(sheet, 0), before) << c.Name;
        ASSERT_EQ(prompts.CallCount(), 1) << c.Name;
        EXPECT_EQ(prompts.LastCall().Text, QStringLiteral("此操作需要合并单元格具有相同大小。"));
        EXPECT_EQ(prompts.LastCall().Caption, QStringLiteral("提示"));
        EXPECT_EQ(prompts.LastCall().Flags & MB_ICONMASK, MB_ICONWARNING);
        EXPECT_EQ(sheet.GetSortIndicatorCol(), -1);
    }
}

TEST(Sorting, InvalidColumnsAndASortUnderWayChangeNothing)
{
    auto grid = MakeListSheet(4, 2);
    TSheetModel &sheet = grid->Model();
    FillColumn(sheet, 0, {"4", "3", "2", "1"});
    EXPECT_FALSE(TRowSort(sheet).SortByColumn(2, true));
    EXPECT_FALSE(TRowSort(sheet).SortByColumn(-1, true));
    // A handler that sorts again while the sort reads the rows.
    int nested = 0;
    sheet.Events().OnGetText = [&](TObject *, int, int, QString &) {
        if (TRowSort(sheet).SortByColumn(0, false))
            ++nested;
    };
    EXPECT_TRUE(TRowSort(sheet).SortByColumn(1, true)); // column 1 has no cells: OnGetText reads it
    EXPECT_EQ(nested, 0);
    sheet.Events().OnGetText = nullptr;
    EXPECT_TRUE(TRowSort(sheet).SortByColumn(0, true));
}

TEST(Sorting, TheRangeIsBoundedAndSortsOnlyItsRows)
{
    auto grid = MakeListSheet(6, 1);
    TSheetModel &sheet = grid->Model();
    sheet.SetSortEndRow(100);
    EXPECT_EQ(sheet.GetSortEndRow(), 5);
    sheet.SetSortEndRow(-7);
    EXPECT_EQ(sheet.GetSortEndRow(), -1);
    sheet.SetSortBeginRow(-3);
    EXPECT_EQ(sheet.GetSortBeginRow(), 0);
    FillColumn(sheet, 0, {"f", "e", "d", "c", "b", "a"});
    sheet.SetSortBeginRow(1);
    sheet.SetSortEndRow(4);
    ASSERT_TRUE(TRowSort(sheet).SortByColumn(0, true));
    EXPECT_EQ(ColumnTexts(sheet, 0), (QStringList{"f", "b", "c", "d", "e", "a"}));
}

TEST(Sorting, TheTitleBarSortsAndShowsTheIndicator)
{
    auto grid = MakeListSheet(3, 3);
    TVorGrid &g = *grid;
    g.SetOptions(WithOption(g.GetOptions(), vgoSorting, true));
    g.resize(400, 300);
    g.show();
    TSheetModel &sheet = g.Model();
    FillColumn(sheet, 1, {"2", "3", "1"});
    FillColumn(sheet, 2, {"b", "a", "c"});
    TInnerPanel &bar = *g.ColumnTitlePanel();
    const auto click = [&](int col) {
        const QPoint at = bar.TitleRect(col).center();
        bar.MouseDown(Qt::LeftButton, Qt::NoModifier, at);
        bar.Click();
        bar.MouseUp(Qt::LeftButton, Qt::NoModifier, at);
    };
    click(1);
    EXPECT_EQ(ColumnTexts(sheet, 1), (QStringList{"1", "2", "3"}));
    EXPECT_NE(bar.SortGlyph(1), nullptr);
    click(1);
    EXPECT_EQ(ColumnTexts(sheet, 1), (QStringList{"3", "2", "1"}));
    EXPECT_EQ(g.GetSortDirection(), 0);
    // Another column keeps the direction.
    click(2);
    EXPECT_EQ(ColumnTexts(sheet, 2), (QStringList{"c", "b", "a"}));
    EXPECT_EQ(g.GetSortIndicatorCol(), 2);
    EXPECT_EQ(bar.SortGlyph(1), nullptr);
    EXPECT_NE(bar.SortGlyph(2), nullptr);
}

TEST(Sorting, WithoutAHandlerRowsSortAsTheItemsDo)
{
    // Without a compare handler the rows sort as compact entries; a handler
    // that keeps every answer sends the same sort through the items and
    // their comparison. Both give one order, equal keys included, on a list
    // long enough for the quicksort pass: numbers with repeats and blanks,
    // and a column that reads as numbers for 1,800 rows (some of them from
    // OnGetText, for rows without a cell there) before texts with repeats,
    // case and Chinese turn it to text order.
    constexpr int Rows = 2500;
    const QStringList words = {"张三", "b", "B", "李四", "a", "王五", "10", "", "Ab"};
    QStringList numbers, mixed, ids;
    for (int i = 0; i < Rows; ++i) {
        numbers << (i % 9 == 4 ? QString() : QString::number((i * 37) % 60));
        mixed << (i < 1800 ? QString::number((i * 13) % 40) : words[(i * 7) % words.size()]);
        ids << QStringLiteral("r%1").arg(i);
    }
    const auto fromHandler = [](int id) { return id % 11 == 5; }; // no cell in column 1
    const auto build = [&](bool withHandler, int &asked) {
        auto grid = MakeListSheet(Rows, 3);
        TSheetModel &sheet = grid->Model();
        FillColumn(sheet, 0, numbers);
        FillColumn(sheet, 2, ids);
        for (int i = 0; i < Rows; ++i)
            if (!fromHandler(i))
                sheet.EnsureCell(i, 1)->SetText(mixed[i]);
        // The text of a row without a cell follows the row (its id).
        sheet.Events().OnGetText = [&sheet, &mixed, &asked](TObject *, int row, int col, QString &text) {
            ++asked;
            if (col == 1)
                text = mixed[sheet.GetCell(row, 2)->GetText().mid(1).toInt()];
        };
        if (withHandler)
            sheet.Events().OnSortCompareFunc = [](TObject *, int, const QString &, const QString &, int &) {};
        return grid;
    };
    for (int col : {0, 1}) {
        for (bool ascending : {true, false}) {
            int askedPlain = 0;
            int askedItems = 0;
            auto plain = build(false, askedPlain);
            auto items = build(true, askedItems);
            askedPlain = askedItems = 0;
            ASSERT_TRUE(TRowSort(plain->Model()).SortByColumn(col, ascending));
            ASSERT_TRUE(TRowSort(items->Model()).SortByColumn(col, ascending));
            const QStringList order = ColumnTexts(plain->Model(), 2);
            EXPECT_EQ(order, ColumnTexts(items->Model(), 2)) << col << ascending;
            // Every row without a cell was asked for its text once.
            const int expectedAsks = col == 1 ? int(std::count_if(ids.begin(), ids.end(), [&](const QString &id) {
                return fromHandler(id.mid(1).toInt());
            }))
                                              : 0;
            EXPECT_EQ(askedPlain, expectedAsks) << col << ascending;
            // And the order is the column's order.
            const bool numeric = col == 0;
            for (int row = 0; row + 1 < Rows; ++row) {
                const int a = order[row].mid(1).toInt();
                const int b = order[row + 1].mid(1).toInt();
                const QString x = col == 0 ? numbers[a] : mixed[a];
                const QString y = col == 0 ? numbers[b] : mixed[b];
                const int c = numeric ? (x.toDouble() < y.toDouble() ? -1 : (x.toDouble() > y.toDouble() ? 1 : 0))
                                      : TextOrder::Compare(x, y);
                ASSERT_LE(ascending ? c : -c, 0) << col << ascending << " row " << row;
            }
            ExpectConsistent(*plain);
        }
    }
}

TEST(Sorting, LongColumnsSortAsTheItemsDo)
{
    // Long columns are read, sorted and placed by several threads at once;
    // the rows must end as the items put them, one thread asking a handler
    // that keeps every answer: numbers with repeats, blanks and positions
    // without a cell, and a column that reads as numbers for 30,000 rows
    // before texts turn it to text order.
    constexpr int Rows = 40000;
    QStringList numbers, mixed, ids;
    for (int i = 0; i < Rows; ++i) {
        numbers << (i % 9 == 4 ? QString() : QString::number((i * 37) % 600 - 100));
        mixed << (i < 30000 ? QString::number((i * 13) % 400) : QStringLiteral("王%1").arg(i % 50));
        ids << QStringLiteral("r%1").arg(i);
    }
    const auto build = [&](bool withHandler) {
        auto grid = MakeListSheet(Rows, 3);
        TSheetModel &sheet = grid->Model();
        for (int i = 0; i < Rows; ++i)
            if (i % 13 != 6) // no cell: an empty text
                sheet.EnsureCell(i, 0)->SetText(numbers[i]);
        FillColumn(sheet, 1, mixed);
        FillColumn(sheet, 2, ids);
        if (withHandler)
            sheet.Events().OnSortCompareFunc = [](TObject *, int, const QString &, const QString &, int &) {};
        return grid;
    };
    for (int col : {0, 1}) {
        for (bool ascending : {true, false}) {
            SCOPED_TRACE(::testing::Message() << "column " << col << (ascending ? " ascending" : " descending"));
            auto plain = build(false);
            auto items = build(true);
            ASSERT_TRUE(TRowSort(plain->Model()).SortByColumn(col, ascending));
            ASSERT_TRUE(TRowSort(items->Model()).SortByColumn(col, ascending));
            const QStringList order = ColumnTexts(plain->Model(), 2);
            ASSERT_EQ(order, ColumnTexts(items->Model(), 2));
            // Whole rows moved: each row's cells still belong together.
            for (int row = 0; row < Rows; row += 97) {
                const int id = order[row].mid(1).toInt();
                EXPECT_EQ(plain->Model().GetCell(row, 1)->GetText(), mixed[id]);
                EXPECT_EQ(plain->Model().GetCell(row, 1)->GetRow(), row);
            }
            ExpectConsistent(*plain);
        }
    }
}

TEST(Sorting, ASortStartedByAHandlerOfAnotherSortKeepsBothApart)
{
    // Sorts keep their working arrays from one to the next; a sort that a
    // handler starts while another sheet sorts must work on arrays of its
    // own, and both sheets end up in order.
    constexpr int Rows = 40;
    QStringList numbers, ids, reversed;
    for (int i = 0; i < Rows; ++i) {
        numbers << QString::number((i * 17) % Rows);
        ids << QStringLiteral("r%1").arg(i);
        reversed << QString::number(Rows - i);
    }
    auto other = MakeListSheet(Rows, 1);
    FillColumn(other->Model(), 0, reversed);
    auto grid = MakeListSheet(Rows, 3);
    TSheetModel &sheet = grid->Model();
    FillColumn(sheet, 0, numbers);
    FillColumn(sheet, 2, ids);
    int nested = 0;
    // Column 1 has no cells: its text is the row's number, read through the
    // handler, which sorts the other sheet the first time it is asked.
    sheet.Events().OnGetText = [&](TObject *, int row, int col, QString &text) {
        if (col != 1)
            return;
        text = sheet.GetCell(row, 0)->GetText();
        if (nested++ == 0) {
            EXPECT_TRUE(TRowSort(other->Model()).SortByColumn(0, true));
        }
    };
    ASSERT_TRUE(TRowSort(sheet).SortByColumn(1, false));
    for (int row = 0; row < Rows; ++row) {
        EXPECT_EQ(sheet.GetCell(row, 0)->GetText(), QString::number(Rows - 1 - row));
        EXPECT_EQ(other->Model().GetCell(row, 0)->GetText(), QString::number(row + 1));
    }
    ExpectConsistent(*grid);
    ExpectConsistent(*other);
}
