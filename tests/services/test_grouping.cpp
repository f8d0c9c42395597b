// Grouping rows into an outline: header, footer and grand-total rows checked
// row by row (kinds, texts, formulas, visibility), regrouping, collapse and
// expand, refusals.

#include <gtest/gtest.h>

#include "model/VorColumn.h"
#include "platform/Exception.h"
#include "platform/picture/Picture.h"
#include "platform/Prompts.h"
#include "services/ServiceSheets.h"
#include "services/group/Grouping.h"
#include "services/sort/RowSort.h"
#include "support/GridConsistency.h"

namespace {

class GroupingTest : public ::testing::Test
{
protected:
    std::unique_ptr<TVorGrid> grid;
    TSheetModel *sheet = nullptr;

    void Make(int rows, int cols)
    {
        grid = MakeListSheet(rows, cols);
        sheet = &grid->Model();
        sheet->SetOptions(WithOption(sheet->GetOptions(), vgoAutoCalFormula, true));
    }
    QString Text(int row, int col) const
    {
        const TCellInfo *cell = sheet->GetCell(row, col);
        return cell ? cell->GetText() : QString();
    }
    double Value(int row, int col) const { return sheet->GetCell(row, col)->GetCellValue().AsDouble(); }
    TGrouping Grouping() { return TGrouping(*sheet); }

    // Four rows of two keys grouped with footers and a grand total, checked
    // row by row.
    void GroupFourRowsWithTotals()
    {
        Make(4, 2);
        FillColumn(*sheet, 0, {"B", "A", "B", "A"});
        FillColumn(*sheet, 1, {"1", "2", "3", "4"});
        sheet->GetColumn(1)->SetFormulaType(ftSum);
        ASSERT_TRUE(Grouping().GroupRows(QStringLiteral("0:ASC:True"), -1, true));
        EXPECT_EQ(RowKinds(*sheet), (QStringList{"H1", "D-", "D-", "F1-", "H1", "D-", "D-", "F1-", "T"}));
        EXPECT_EQ(ColumnTexts(*sheet, 0), (QStringList{"A", "A", "A", "", "B", "B", "B", "", ""}));
        EXPECT_EQ(ColumnTexts(*sheet, 1),
                  (QStringList{"", "2", "4", "=Sum(B2:B3)", "", "1", "3", "=Sum(B6:B7)", "=Sum(B1:B8)"}));
    }
};

} // namespace

TEST_F(GroupingTest, HeadersFootersAndTheGrandTotalRowByRow)
{
    GroupFourRowsWithTotals();
    // Nested headers and footers count nothing in a total.
    EXPECT_EQ(Value(3, 1), 6);
    EXPECT_EQ(Value(7, 1), 4);
    EXPECT_EQ(Value(8, 1), 10);
    EXPECT_TRUE(sheet->GetCell(3, 1)->GetNumericResult());
    // The header's title spans the row and carries the collapsed glyph.
    const TCellInfo *title = sheet->GetCell(0, 0);
    EXPECT_EQ(title->GetCols(), 2);
    EXPECT_TRUE(title->HasGraphic());
    EXPECT_EQ(title->GetTextLMargin(), 18);
    EXPECT_EQ(title->GetGraphicHorAlign(), taLeftJustify);

    EXPECT_TRUE(Grouping().IsGrouped());
    EXPECT_TRUE(sheet->GetGrouped());
    EXPECT_EQ(Grouping().GroupFirstRow(), 0);
    EXPECT_EQ(Grouping().GroupLastRow(), 7);
    EXPECT_TRUE(sheet->GetColumn(0)->GetGrouped());
    EXPECT_FALSE(sheet->GetColumn(1)->GetGrouped());
    EXPECT_EQ(sheet->GetSortIndicatorCol(), -1);
    // What editing and painting ask.
    EXPECT_TRUE(Grouping().IsGroupLockedCell(1, 0));
    EXPECT_FALSE(Grouping().IsGroupLockedCell(1, 1));
    EXPECT_TRUE(Grouping().IsGroupLockedCell(8, 1));
    EXPECT_FALSE(Grouping().IsCellTextShown(1, 0));
    EXPECT_TRUE(Grouping().IsCellTextShown(1, 1));
    EXPECT_FALSE(Grouping().IsCellTextShown(3, 0));
    EXPECT_TRUE(sheet->GroupingHidesText(2, 0));
    int expanded = -1;
    int level = -2;
    EXPECT_EQ(Grouping().GetGroupRowInfo(4, expanded, level), 1);
    EXPECT_EQ(expanded, 0);
    EXPECT_EQ(level, 0);
    EXPECT_EQ(Grouping().GetGroupRowInfo(99, expanded, level), 0);
    EXPECT_EQ(level, -1);
    EXPECT_FALSE(Grouping().NotGroupedOrFiltered());
    // Rows and columns can no longer be inserted.
    ScriptedPrompts prompts;
    sheet->InsertRows(1, 1, false);
    EXPECT_EQ(sheet->GetRows(), 9);
    ExpectConsistent(*sheet);
}

TEST_F(GroupingTest, AGroupingAfterOneOfMoreKeysAndRowsReadsOnlyItsOwn)
{
    // A grouping keeps its working arrays for the next: a later grouping of
    // fewer rows by fewer keys must sort by its own key alone.
    Make(40, 3);
    QStringList first;
    QStringList second;
    for (int r = 0; r < 40; ++r) {
        first.append(QString::number(r % 3));
        second.append(QString::number(r % 5));
    }
    FillColumn(*sheet, 0, first);
    FillColumn(*sheet, 1, second);
    ASSERT_TRUE(Grouping().GroupRows(QStringLiteral("0:ASC:True;1:DESC:True"), -1, true));

    GroupFourRowsWithTotals();
    ExpectConsistent(*sheet);
}

TEST_F(GroupingTest, KeysCompareExactlyAndDeeperLevelsOpenWithTheirParent)
{
    Make(3, 2);
    FillColumn(*sheet, 0, {"a", "A", "a"});
    sheet->SetShowGroupFooter(false);
    // A key alone is ascending with footers.
    ASSERT_TRUE(Grouping().GroupRows(QStringLiteral("0"), -1, true));
    EXPECT_EQ(RowKinds(*sheet), (QStringList{"H1", "D-", "D-", "F1-", "H1", "D-", "F1-"}));
    EXPECT_EQ(Text(0, 0), QStringLiteral("a"));
    EXPECT_EQ(Text(4, 0), QStringLiteral("A"));
    EXPECT_EQ(Grouping().GroupLastRow(), 6) << "no grand total: the outline's last row";

    Make(3, 3);
    FillColumn(*sheet, 0, {"X", "X", "Y"});
    FillColumn(*sheet, 1, {"p", "q", "q"});
    FillColumn(*sheet, 2, {"1", "1", "1"});
    ASSERT_TRUE(Grouping().GroupRows(QStringLiteral("0:ASC:False;1:ASC:False;2:ASC:False"), -1, true));
    EXPECT_EQ(RowKinds(*sheet),
              (QStringList{"H1", "H2-", "H3-", "D-", "H2-", "H3-", "D-", "H1", "H2-", "H3-", "D-", "T"}));
    EXPECT_EQ(Text(4, 1), QStringLiteral("q"));
    EXPECT_EQ(Text(5, 2), QStringLiteral("1"));
    EXPECT_EQ(sheet->GetCell(5, 2)->GetCols(), 1) << "a title spans from its level's column to the last";
    EXPECT_EQ(sheet->GetCell(4, 1)->GetCols(), 2);
}

TEST_F(GroupingTest, KeyColumnsMoveLeftAndTheSortColumnOrdersInsideGroups)
{
    Make(4, 3);
    FillColumn(*sheet, 0, {"3", "1", "2", "4"});
    FillColumn(*sheet, 2, {"k", "j", "k", "j"});
    sheet->SetShowGroupFooter(false);
    ASSERT_TRUE(Grouping().GroupRows(QStringLiteral("2:DESC:False"), 0, false));
    // Column C went first; the former column A (now B) sorts descending
    // inside each group, and carries the indicator.
    EXPECT_EQ(ColumnTexts(*sheet, 0), (QStringList{"k", "k", "k", "j", "j", "j"}));
    EXPECT_EQ(ColumnTexts(*sheet, 1), (QStringList{"", "3", "2", "", "4", "1"}));
    EXPECT_EQ(sheet->GetSortIndicatorCol(), 1);
    EXPECT_EQ(sheet->GetSortDirection(), 0);
    EXPECT_TRUE(sheet->GetColumn(0)->GetGrouped());
    EXPECT_FALSE(sheet->GetColumn(0)->GetGroupAscending());
    EXPECT_FALSE(sheet->GetColumn(1)->GetGrouped());

    // A sort of the grouped sheet regroups in the new direction.
    ASSERT_TRUE(TRowSort(*sheet).SortByColumn(1, true));
    EXPECT_EQ(ColumnTexts(*sheet, 1), (QStringList{"", "2", "3", "", "1", "4"}));
    EXPECT_EQ(sheet->GetRows(), 6) << "the headers were used again";
    ExpectConsistent(*sheet);
}

TEST_F(GroupingTest, GroupingAgainReusesRowsAndDropsTheRest)
{
    Make(4, 2);
    FillColumn(*sheet, 0, {"B", "A", "B", "A"});
    FillColumn(*sheet, 1, {"1", "2", "3", "4"});
    sheet->GetColumn(1)->SetFormulaType(ftSum);
    ASSERT_TRUE(Grouping().GroupRows(QStringLiteral("0:ASC:True"), -1, true));
    ASSERT_EQ(sheet->GetRows(), 9);
    ASSERT_TRUE(Grouping().GroupRows(QStringLiteral("0:DESC:False"), -1, true));
    EXPECT_EQ(RowKinds(*sheet), (QStringList{"H1", "D-", "D-", "H1", "D-", "D-", "T"}));
    EXPECT_EQ(ColumnTexts(*sheet, 0), (QStringList{"B", "B", "B", "A", "A", "A", ""}));
    EXPECT_EQ(ColumnTexts(*sheet, 1), (QStringList{"", "1", "3", "", "2", "4", "=Sum(B1:B6)"}));
    EXPECT_EQ(Value(6, 1), 10);
    EXPECT_FALSE(sheet->GetColumn(0)->GetGroupFooter());
    // The footer summary kind regroups the sheet.
    sheet->GetColumn(1)->SetFormulaType(ftCount);
    EXPECT_EQ(Text(6, 1), QStringLiteral("4"));
    ExpectConsistent(*sheet);
}

TEST_F(GroupingTest, FooterSummaries)
{
    Make(4, 4);
    FillColumn(*sheet, 0, {"g", "g", "g", "h"});
    FillColumn(*sheet, 1, {"a", "b", "a", "a"});
    FillColumn(*sheet, 2, {"2", "x", "4", "5"});
    FillColumn(*sheet, 3, {"2", "7", "4", "5"});
    sheet->GetColumn(1)->SetFormulaType(ftCount);
    sheet->GetColumn(2)->SetFormulaType(ftAvg);
    sheet->GetColumn(3)->SetFormulaType(ftMax);
    ASSERT_TRUE(Grouping().GroupRows(QStringLiteral("0:ASC:True;1:ASC:True"), -1, true));
    EXPECT_EQ(RowKinds(*sheet), (QStringList{"H1", "H2-", "D-", "D-", "F2-", "H2-", "D-", "F2-", "F1-", "H1", "H2-",
                                             "D-", "F2-", "F1-", "T"}));
    // A footer shows nothing in the columns of its own and outer levels:
    // level 2 leaves column B empty, level 1 fills it.
    EXPECT_EQ(Text(4, 1), QString());
    EXPECT_EQ(Text(8, 1), QStringLiteral("3"));
    // Counts count every data row; averages take other texts as 0.
    EXPECT_EQ(Text(4, 2), QStringLiteral("3"));
    EXPECT_EQ(Text(8, 2), QStringLiteral("2"));
    EXPECT_EQ(Text(14, 1), QStringLiteral("4"));
    EXPECT_EQ(Text(14, 2), QStringLiteral("2.75"));
    EXPECT_EQ(Text(4, 3), QStringLiteral("=Max(D3:D4)"));
    EXPECT_EQ(Text(8, 3), QStringLiteral("=Max(D2:D8)"));
    EXPECT_EQ(Value(4, 3), 4);
    EXPECT_EQ(Value(8, 3), 7);
    EXPECT_EQ(Text(14, 3), QStringLiteral("=Max(D1:D14)"));
    EXPECT_EQ(Value(14, 3), 7);
}

TEST_F(GroupingTest, CollapseAndExpand)
{
    Make(4, 2);
    FillColumn(*sheet, 0, {"g", "g", "g", "h"});
    FillColumn(*sheet, 1, {"a", "b", "a", "a"});
    sheet->SetShowGroupFooter(false);
    ASSERT_TRUE(Grouping().GroupRows(QStringLiteral("0:ASC:False;1:ASC:True"), -1, true));
    ASSERT_EQ(RowKinds(*sheet), (QStringList{"H1", "H2-", "D-", "D-", "F2-", "H2-", "D-", "F2-", "H1", "H2-", "D-",
                                             "F2-"}));
    Grouping().ExpandGroup(0);
    EXPECT_EQ(RowKinds(*sheet), (QStringList{"H1", "H2", "D-", "D-", "F2-", "H2", "D-", "F2-", "H1", "H2-", "D-",
                                             "F2-"}));
    EXPECT_TRUE(Grouping().IsGroupExpanded(0));
    EXPECT_EQ(sheet->GetRowInfo(5)->GroupEndLevel, 1) << "the last row that shows closes the group";
    Grouping().ExpandGroup(5);
    EXPECT_EQ(RowKinds(*sheet).mid(0, 8), (QStringList{"H1", "H2", "D-", "D-", "F2-", "H2", "D", "F2"}));
    // The inner group ends at its footer, the outer one there as well.
    EXPECT_EQ(sheet->GetRowInfo(7)->GroupEndLevel, 1);
    EXPECT_EQ(sheet->GetRowInfo(4)->GroupEndLevel, 2);
    // Collapsing the outer group hides the inner one as well; expanding it
    // again shows the inner group that is still expanded.
    Grouping().CollapseGroup(0);
    EXPECT_EQ(RowKinds(*sheet).mid(0, 8), (QStringList{"H1", "H2-", "D-", "D-", "F2-", "H2-", "D-", "F2-"}));
    EXPECT_EQ(sheet->TotalRowHeight(), 2 * 18);
    Grouping().ExpandGroup(0);
    EXPECT_EQ(RowKinds(*sheet).mid(0, 8), (QStringList{"H1", "H2", "D-", "D-", "F2-", "H2", "D", "F2"}));
    // The current cell on a header toggles its group.
    grid->SetCurrentCellQuiet(8, 0);
    Grouping().ToggleCurrentGroup(grid->GetCurrentRow(), grid->GetCurrentCol());
    EXPECT_TRUE(Grouping().IsGroupExpanded(8));
    Grouping().ToggleCurrentGroup(grid->GetCurrentRow(), grid->GetCurrentCol());
    EXPECT_FALSE(Grouping().IsGroupExpanded(8));
    // Data rows are no headers.
    Grouping().ExpandGroup(2);
    EXPECT_FALSE(Grouping().IsGroupExpanded(2));
}

TEST_F(GroupingTest, RefusalsChangeNothing)
{
    Make(4, 3);
    FillColumn(*sheet, 2, {"b", "a", "b", "a"});
    const auto unchanged = [&](const char *why) {
        EXPECT_EQ(ColumnTexts(*sheet, 2), (QStringList{"b", "a", "b", "a"})) << why;
        EXPECT_EQ(sheet->GetRows(), 4) << why;
        EXPECT_FALSE(Grouping().IsGrouped()) << why;
        EXPECT_FALSE(sheet->GetColumn(2)->GetGrouped()) << why;
    };
    EXPECT_FALSE(Grouping().GroupRows(QString(), -1, true));
    EXPECT_FALSE(Grouping().GroupRows(QStringLiteral("3:ASC:True"), -1, true));
    EXPECT_FALSE(Grouping().GroupRows(QStringLiteral("2:ASC:True;2:DESC:True"), -1, true));
    unchanged("invalid keys");
    EXPECT_THROW(Grouping().GroupRows(QStringLiteral("x:ASC:True"), -1, true), EConvertError);
    unchanged("a key that is no number");
    sheet->SetSortEndRow(0);
    EXPECT_FALSE(Grouping().GroupRows(QStringLiteral("2"), -1, true));
    sheet->SetSortEndRow(-1);
    unchanged("a range of one row");

    // Grouping while a sort runs (from a handler) does not even move the key
    // column.
    bool refused = false;
    sheet->Events().OnGetText = [&](TObject *, int, int, QString &) {
        refused = !Grouping().GroupRows(QStringLiteral("2:ASC:True"), -1, true);
    };
    ASSERT_TRUE(TRowSort(*sheet).SortByColumn(0, true));
    EXPECT_TRUE(refused);
    sheet->Events().OnGetText = nullptr;
    unchanged("a sort under way");
}

TEST_F(GroupingTest, RowsMergedInTheKeyColumnAreNotGrouped)
{
    Make(4, 2);
    FillColumn(*sheet, 0, {"b", "", "a", ""});
    // Blocks of two rows in every column: sorting takes them, grouping not.
    for (int row : {0, 2})
        for (int col : {0, 1})
            sheet->EnsureCell(row, col)->SetRows(2);
    ScriptedPrompts prompts;
    EXPECT_FALSE(Grouping().GroupRows(QStringLiteral("0"), -1, true));
    EXPECT_EQ(prompts.CallCount(), 0);
    EXPECT_EQ(sheet->GetRows(), 4);
    EXPECT_EQ(ColumnTexts(*sheet, 0), (QStringList{"b", "", "a", ""}));
}

// Rows merged across the key column from the column before it are no
// single rows of the key: grouping by it is refused quietly, and the sheet
// stays as it was.
TEST_F(GroupingTest, RowsMergedAcrossTheKeyColumnAreNotGrouped)
{
    Make(4, 3);
    FillColumn(*sheet, 0, {"b", "a", "b", "a"});
    FillColumn(*sheet, 1, {"", "", "", ""});
    FillColumn(*sheet, 2, {"1", "2", "3", "4"});
    for (int row = 0; row < 4; ++row)
        sheet->EnsureCell(row, 0)->SetCols(2);
    ScriptedPrompts prompts;
    EXPECT_FALSE(Grouping().GroupRows(QStringLiteral("1"), -1, true));
    EXPECT_EQ(prompts.CallCount(), 0);
    EXPECT_EQ(sheet->GetRows(), 4);
    EXPECT_FALSE(Grouping().IsGrouped());
    EXPECT_EQ(ColumnTexts(*sheet, 0), (QStringList{"b", "a", "b", "a"}));
    EXPECT_EQ(ColumnTexts(*sheet, 2), (QStringList{"1", "2", "3", "4"}));
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(sheet->GetCell(row, 0)->GetCols(), 2) << row;
        EXPECT_FALSE(sheet->GetCell(row, 1)->IsShownCell()) << row;
    }
}

TEST_F(GroupingTest, WithoutAHandlerTheOutlineIsTheOneTheItemsGive)
{
    // Without a compare handler the keys sort as compact columns; a handler
    // that keeps every answer sends the same grouping through the items.
    // Both give one outline, row by row, on a list long enough for the
    // quicksort pass: a text key with repeats and case, a number key read
    // from OnGetText (no cells in that column), a sort column with equal
    // values, and a second grouping that reuses the first one's rows.
    constexpr int Rows = 600;
    const QStringList words = {"乙", "a", "A", "甲", "b"};
    const auto build = [&](bool withHandler) {
        auto g = MakeListSheet(Rows, 4);
        TSheetModel &s = g->Model();
        QStringList text, sortKey, ids;
        for (int i = 0; i < Rows; ++i) {
            text << words[(i * 7) % words.size()];
            sortKey << QString::number((i * 11) % 7);
            ids << QString::number(i);
        }
        FillColumn(s, 0, text);
        FillColumn(s, 2, sortKey);
        FillColumn(s, 3, ids);
        // Column 1 reads its number from the row's id.
        s.Events().OnGetText = [&s](TObject *, int row, int col, QString &out) {
            if (col == 1)
                if (const TCellInfo *id = s.GetCell(row, 3); id && !id->GetText().isEmpty())
                    out = QString::number(id->GetText().toInt() % 3);
        };
        s.GetColumn(3)->SetFormulaType(ftSum);
        if (withHandler)
            s.Events().OnSortCompareFunc = [](TObject *, int, const QString &, const QString &, int &) {};
        return g;
    };
    auto plain = build(false);
    auto items = build(true);
    for (const QString &keys : {QStringLiteral("0:ASC:True;1:DESC:True"), QStringLiteral("0:DESC:True;1:ASC:False")}) {
        ASSERT_TRUE(TGrouping(plain->Model()).GroupRows(keys, 2, false)) << keys.toStdString();
        ASSERT_TRUE(TGrouping(items->Model()).GroupRows(keys, 2, false)) << keys.toStdString();
        const TSheetModel &a = plain->Model();
        const TSheetModel &b = items->Model();
        ASSERT_EQ(a.GetRows(), b.GetRows()) << keys.toStdString();
        EXPECT_EQ(RowKinds(a), RowKinds(b)) << keys.toStdString();
        for (int col = 0; col < a.GetCols(); ++col)
            EXPECT_EQ(ColumnTexts(a, col), ColumnTexts(b, col)) << keys.toStdString() << " column " << col;
        ExpectConsistent(*plain);
    }
}

TEST_F(GroupingTest, RegroupingByAnotherFirstKeyUndoesTheOldTitles)
{
    // The first grouping's titles span every column, over the new key.
    Make(4, 3);
    FillColumn(*sheet, 0, {"B", "A", "B", "A"});
    FillColumn(*sheet, 1, {"x", "y", "y", "x"});
    FillColumn(*sheet, 2, {"1", "2", "3", "4"});
    sheet->GetColumn(2)->SetFormulaType(ftSum);
    ASSERT_TRUE(Grouping().GroupRows(QStringLiteral("0:ASC:True"), -1, true));
    ASSERT_EQ(sheet->GetRows(), 9);
    ASSERT_EQ(sheet->GetCell(0, 0)->GetCols(), 3);

    ASSERT_TRUE(Grouping().GroupRows(QStringLiteral("1:DESC:True"), -1, true));
    EXPECT_EQ(RowKinds(*sheet), (QStringList{"H1", "D-", "D-", "F1-", "H1", "D-", "D-", "F1-", "T"}));
    EXPECT_EQ(sheet->GetRows(), 9) << "the headers and footers were used again";
    // Column B went first; the titles are the new key's, and no old title
    // text, glyph or margin is left in a header row.
    EXPECT_EQ(ColumnTexts(*sheet, 0), (QStringList{"y", "y", "y", "", "x", "x", "x", "", ""}));
    EXPECT_EQ(ColumnTexts(*sheet, 1), (QStringList{"", "A", "B", "", "", "A", "B", "", ""}));
    EXPECT_EQ(ColumnTexts(*sheet, 2),
              (QStringList{"", "2", "3", "=Sum(C2:C3)", "", "4", "1", "=Sum(C6:C7)", "=Sum(C1:C8)"}));
    EXPECT_EQ(Value(3, 2), 5);
    EXPECT_EQ(Value(8, 2), 10);
    const auto showsPicture = [&](int row, int col) {
        const TCellInfo *cell = sheet->GetCell(row, col);
        return cell && cell->OwnGraphic() && !cell->OwnGraphic()->IsEmpty();
    };
    for (int row : {0, 4}) {
        EXPECT_EQ(sheet->GetCell(row, 0)->GetCols(), 3) << row;
        EXPECT_TRUE(showsPicture(row, 0)) << row;
        EXPECT_FALSE(showsPicture(row, 1) || showsPicture(row, 2)) << row;
    }
    for (int row = 0; row < sheet->GetRows(); ++row) {
        if (const TCellInfo *cell = sheet->GetCell(row, 1)) {
            EXPECT_NE(cell->GetTextLMargin(), 18) << "an old title's margin in row " << row;
        }
    }
    EXPECT_TRUE(sheet->GetColumn(0)->GetGrouped());
    EXPECT_FALSE(sheet->GetColumn(0)->GetGroupAscending());
    EXPECT_FALSE(sheet->GetColumn(1)->GetGrouped());
    ExpectConsistent(*sheet);

    // Two levels, then the second key alone.
    ASSERT_TRUE(Grouping().GroupRows(QStringLiteral("0:ASC:False;1:ASC:False"), -1, true));
    ASSERT_TRUE(Grouping().GroupRows(QStringLiteral("1:ASC:False"), -1, true));
    EXPECT_EQ(RowKinds(*sheet), (QStringList{"H1", "D-", "D-", "H1", "D-", "D-", "T"}));
    EXPECT_EQ(ColumnTexts(*sheet, 0), (QStringList{"A", "A", "A", "B", "B", "B", ""}));
    ExpectConsistent(*sheet);
}

TEST_F(GroupingTest, SwitchingTheGrandTotalOnAndOffRegroupsWithOneTotalRow)
{
    Make(4, 2);
    FillColumn(*sheet, 0, {"B", "A", "B", "A"});
    FillColumn(*sheet, 1, {"1", "2", "3", "4"});
    sheet->GetColumn(1)->SetFormulaType(ftSum);
    sheet->SetShowGroupFooter(false);
    ASSERT_TRUE(Grouping().GroupRows(QStringLiteral("0:ASC:False"), -1, true));
    ASSERT_EQ(RowKinds(*sheet), (QStringList{"H1", "D-", "D-", "H1", "D-", "D-"}));
    for (int round = 0; round < 2; ++round) {
        Grouping().SetShowGroupFooter(true);
        EXPECT_EQ(RowKinds(*sheet), (QStringList{"H1", "D-", "D-", "H1", "D-", "D-", "T"})) << round;
        EXPECT_EQ(Text(6, 1), QStringLiteral("=Sum(B1:B6)")) << round;
        EXPECT_EQ(Value(6, 1), 10) << round;
        EXPECT_EQ(Grouping().GroupLastRow(), 5) << round;
        Grouping().SetShowGroupFooter(false);
        EXPECT_EQ(RowKinds(*sheet), (QStringList{"H1", "D-", "D-", "H1", "D-", "D-"})) << round;
        EXPECT_EQ(Grouping().GroupLastRow(), 5) << round;
        ExpectConsistent(*sheet);
    }
}

TEST_F(GroupingTest, LeftoverRowsGoAsOneBlockAndTheRowsBelowFollow)
{
    // The range ends above two rows of its own: a value and a formula that
    // reads it, and a formula above the range that reads the whole range.
    Make(7, 3);
    sheet->SetSortBeginRow(1);
    sheet->SetSortEndRow(4);
    FillColumn(*sheet, 0, {"b", "a", "b", "c"}, 1);
    FillColumn(*sheet, 1, {"1", "2", "3", "4"}, 1);
    sheet->GetColumn(1)->SetFormulaType(ftSum);
    sheet->EnsureCell(0, 2)->SetText(QStringLiteral("=Sum(B2:B5)"));
    sheet->EnsureCell(5, 1)->SetText(QStringLiteral("40"));
    sheet->EnsureCell(6, 2)->SetText(QStringLiteral("=B6*2"));
    ASSERT_TRUE(Grouping().GroupRows(QStringLiteral("0:ASC:True"), -1, true));
    ASSERT_EQ(sheet->GetRows(), 14);
    ASSERT_EQ(Text(13, 2), QStringLiteral("=B13*2"));

    // Without footers three rows are left over, and the grand total takes
    // one of them; the range now reaches to the grand total.
    sheet->SetSortEndRow(11);
    ASSERT_TRUE(Grouping().GroupRows(QStringLiteral("0:ASC:False"), -1, true));
    EXPECT_EQ(RowKinds(*sheet), (QStringList{"D", "H1", "D-", "H1", "D-", "D-", "H1", "D-", "T", "D", "D"}));
    EXPECT_EQ(ColumnTexts(*sheet, 1),
              (QStringList{"", "", "2", "", "1", "3", "", "4", "=Sum(B2:B8)", "40", ""}));
    EXPECT_EQ(Value(8, 1), 10);
    EXPECT_EQ(Text(10, 2), QStringLiteral("=B10*2"));
    EXPECT_EQ(Value(10, 2), 80);
    EXPECT_EQ(Text(0, 2), QStringLiteral("=Sum(B2:B5)"));
    ExpectConsistent(*sheet);
}

TEST_F(GroupingTest, TheSummariesAndEveryOtherFormulaFollowTheNewRows)
{
    // A formula above the range follows the row it reads; a data row's
    // formula is summed by its footer.
    Make(5, 3);
    sheet->SetSortBeginRow(1);
    FillColumn(*sheet, 0, {"B", "A", "B", "A"}, 1);
    FillColumn(*sheet, 1, {"1", "2", "=10+2", "4"}, 1);
    sheet->GetColumn(1)->SetFormulaType(ftSum);
    sheet->EnsureCell(0, 2)->SetText(QStringLiteral("=B4*100"));
    sheet->RecalcFormulas(true);
    ASSERT_EQ(Value(0, 2), 1200);
    ASSERT_TRUE(Grouping().GroupRows(QStringLiteral("0:ASC:True"), -1, true));

    ASSERT_EQ(RowKinds(*sheet), (QStringList{"D", "H1", "D-", "D-", "F1-", "H1", "D-", "D-", "F1-", "T"}));
    EXPECT_EQ(ColumnTexts(*sheet, 1),
              (QStringList{"", "", "2", "4", "=Sum(B3:B4)", "", "1", "=10+2", "=Sum(B7:B8)", "=Sum(B2:B9)"}));
    EXPECT_EQ(Text(0, 2), QStringLiteral("=B8*100"));
    EXPECT_EQ(Value(0, 2), 1200);
    EXPECT_EQ(Value(4, 1), 6);
    EXPECT_EQ(Value(8, 1), 13);
    EXPECT_EQ(Value(9, 1), 19);
    ExpectConsistent(*sheet);
}
