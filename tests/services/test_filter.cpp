// The auto-filter: the column predicate (top-N, custom conditions, blanks),
// the filtering pass over a sheet's rows, and the two dialogs the title bar's
// filter menu opens.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "model/VorColumn.h"
#include "platform/Prompts.h"
#include "services/ServiceSheets.h"
#include "services/filter/AutoFilter.h"
#include "services/filter/FilterDialogs.h"
#include "services/group/Grouping.h"
#include "sheet/TitleBar.h"

namespace {

// The texts of the rows that show.
QStringList Shown(const TSheetModel &sheet, int col)
{
    // A row counts as showing when its height on the row axis is above zero, so rows hidden by a
    // filter and rows closed by hand both drop out. A showing row without a cell still adds an
    // empty text, which keeps the list's length equal to the number of visible rows; a null
    // QString compares equal to "".
    QStringList texts;
    for (int row = 0; row < sheet.GetRows(); ++row)
        if (sheet.RowAxis().Size(row) > 0)
            texts.append(sheet.GetCell(row, col) ? sheet.GetCell(row, col)->GetText() : QString());
    return texts;
}

// Puts a complete two-condition filter on the column. All six settings are written each time, so a
// column reused from an earlier case keeps nothing of the old conditions. An operator of 0 means
// that the condition is absent.
void SetCustom(TVorColumn &column, int op1, const QString &value1, bool andJoin, int op2, const QString &value2,
               bool numeric)
{
    column.SetFilterKind(2);
    // This must stay a reference: the assignments below write straight into the column's own
    // filter.
    TCustomFilter &f = column.GetCustomFilter();
    f.Operator1 = quint8(op1);
    f.Value1 = value1;
    f.AndJoin = andJoin ? 1 : 0;
    f.Operator2 = quint8(op2);
    f.Value2 = value2;
    f.NumericCompare = numeric ? 1 : 0;
}

} // namespace

// Checks one condition on its own, without a sheet. The operator codes are the positions in the
// custom dialog's lists, so 3 is 大于 and 12 is 不包含, and 13 is the first code past the end.
TEST(AutoFilter, CustomConditions)
{
    struct Case
    {
        int Op;
        const char *Text;
        const char *Operand;
        bool Numeric;
        bool Accepted;
    };
    const QList<Case> cases = {
        {3, "12", "10", true, true},      // 大于, numbers
        {3, "9", "10", true, false},
        {3, "9", "10", false, true},      // as text "9" comes after "10"
        {3, "abc", "x", true, false},     // no numbers: 0 > 1
        {1, "", "", true, false},         // equal: row 0, operand -1
        {2, "x", "y", true, false},       // not equal: both 0
        {5, "abc", "", true, false},      // less: 0 < -1
        {4, "5", "5", true, true},
        {6, "5.0", "5", true, true},
        {1, "ABC", "abc", false, true},   // ASCII letters without case
        {1, "ab", "abc", false, false},   // lengths differ
        {1, "张三", "张三", false, true},
        {2, "张三", "李四", false, true},
        {7, "Abcdef", "aBC", false, true}, // 始于
        {8, "Abcdef", "aBC", false, false},
        {7, "张三丰", "张三", false, true},
        {9, "report.TXT", ".txt", false, true}, // 止于
        {9, "xt", ".txt", false, false},
        {10, "report.doc", ".txt", false, true},
        {11, "Report", "port", false, true},  // 包含 is case-sensitive
        {11, "Report", "Port", false, false},
        {11, "Report", "", false, false},
        {12, "Report", "Port", false, true},
        {13, "anything", "", false, true},    // unknown operators pass
    };
    // The texts are narrow UTF-8 literals, so they are decoded explicitly to keep the Chinese
    // cases intact.
    for (const Case &c : cases)
        EXPECT_EQ(CustomConditionAccepts(c.Op, QString::fromUtf8(c.Text), QString::fromUtf8(c.Operand), c.Numeric),
                  c.Accepted)
            << c.Op << " " << c.Text << " " << c.Operand;
}

// Checks how a column's two conditions join, then how the filter kind picks the rule: 2 custom, 3
// blanks, 4 non-blanks.
TEST(AutoFilter, ColumnPredicate)
{
    TSheetModel sheet;
    TVorColumn &column = *sheet.GetColumn(0);
    struct Case
    {
        int Op1;
        int Op2;
        bool And;
        const char *Text;
        bool Accepted;
    };
    // 大于 3 / 小于 7 joined.
    const QList<Case> cases = {
        {3, 5, true, "5", true}, {3, 5, true, "8", false}, {3, 5, false, "8", true}, {3, 5, false, "x", true},
        {0, 5, true, "8", false}, // only the second counts
        {0, 5, true, "6", true},  {0, 0, true, "x", true}, // no condition: every row
        {3, 0, false, "2", false},
    };
    for (const Case &c : cases) {
        SetCustom(column, c.Op1, "3", c.And, c.Op2, "7", true);
        EXPECT_EQ(TAutoFilter::ColumnFilterAccepts(column, c.Text, nullptr, false, 10), c.Accepted)
            << c.Op1 << "/" << c.Op2 << " " << c.Text;
    }
    // The custom conditions set in the loop are still on the column; changing the kind is enough
    // to stop them from being used.
    column.SetFilterKind(3);
    EXPECT_TRUE(TAutoFilter::ColumnFilterAccepts(column, "", nullptr, false, 10));
    EXPECT_FALSE(TAutoFilter::ColumnFilterAccepts(column, "x", nullptr, false, 10));
    column.SetFilterKind(4);
    EXPECT_FALSE(TAutoFilter::ColumnFilterAccepts(column, "", nullptr, false, 10));
    // A kind outside the known ones rejects the text, the opposite of an unknown operator inside a
    // custom filter, which passes.
    column.SetFilterKind(9);
    EXPECT_FALSE(TAutoFilter::ColumnFilterAccepts(column, "x", nullptr, false, 10));
}

TEST(AutoFilter, TopNKeepsTheThresholdAndEverythingEqualToIt)
{
    struct Case
    {
        QStringList Texts;
        bool Largest;
        bool Items;
        int Count;
        QStringList Shown;
    };
    // The count picks a threshold from the sorted values, and rows are then compared with it, so
    // ties can exceed the count. Largest 1 of 5, 9, 9, 2, 7 gives threshold 9 and keeps both
    // nines. Results are in row order, not sorted: the smallest 2 give threshold 5 and show as 5,
    // 2. A count of 0 keeps nothing, and a count beyond the number of rows keeps all of them.
    const QList<Case> cases = {
        {{"5", "9", "9", "2", "7"}, true, true, 3, {"9", "9", "7"}},
        {{"5", "9", "9", "2", "7"}, false, true, 2, {"5", "2"}},
        {{"5", "9", "9", "2", "7"}, true, true, 1, {"9", "9"}},
        // An empty text counts as 0 in the list but reads -1 among the
        // largest and +1 among the smallest.
        {{"", "-5", "3"}, true, true, 2, {"3"}},
        {{"", "-5", "3", "0"}, false, true, 2, {"-5", "0"}},
        {{"b", "c", "a", "c"}, true, true, 2, {"c", "c"}},
        // Texts against the threshold in the list's own order (li, wang, zhang).
        {{"李", "张", "王"}, false, true, 1, {"李"}},
        {{"李", "张", "王"}, true, true, 2, {"张", "王"}},
        {{"5", "9", "2"}, true, true, 0, {}},
        {{"5", "9", "2"}, true, true, 10, {"5", "9", "2"}},
    };
    for (const Case &c : cases) {
        // Each case gets a new grid, so no row hidden by the case before can affect the result.
        // The grid must outlive the sheet reference, which points into it.
        auto grid = MakeListSheet(int(c.Texts.size()), 1);
        TSheetModel &sheet = grid->Model();
        FillColumn(sheet, 0, c.Texts);
        TVorColumn &column = *sheet.GetColumn(0);
        column.SetFilterKind(1);
        column.SetFilterTop(c.Largest);
        column.SetFilterTopIsItems(c.Items);
        column.SetFilterTopCount(c.Count);
        TAutoFilter(sheet).ApplyFilters();
        EXPECT_EQ(Shown(sheet, 0), c.Shown) << c.Texts.join(',').toStdString() << " top " << c.Count;
    }
}

// Ten percent of 25, 35 and 15 rows is 2.5, 3.5 and 1.5, which round to 2, 4 and 2. Plain rounding
// up would keep 3 of the 25 rows.
TEST(AutoFilter, TopPercentRoundsHalvesToEven)
{
    for (const auto &[rows, kept] : {std::pair{25, 2}, std::pair{35, 4}, std::pair{15, 2}}) {
        auto grid = MakeListSheet(rows, 1);
        TSheetModel &sheet = grid->Model();
        // The row numbers are all different, so there are no ties at the threshold and the number
        // of visible rows equals the rounded count.
        for (int row = 0; row < rows; ++row)
            sheet.EnsureCell(row, 0)->SetText(QString::number(row));
        TVorColumn &column = *sheet.GetColumn(0);
        column.SetFilterKind(1);
        column.SetFilterTop(true);
        column.SetFilterTopIsItems(false);
        column.SetFilterTopCount(10);
        TAutoFilter(sheet).ApplyFilters();
        EXPECT_EQ(Shown(sheet, 0).size(), kept) << rows << " rows";
    }
}

TEST(AutoFilter, RowsHideAndShowAgainWhenTheFilterGoes)
{
    auto grid = MakeListSheet(6, 2);
    TSheetModel &sheet = grid->Model();
    FillColumn(sheet, 0, {"张三", "", "李四", "", "王五", "x"});
    FillColumn(sheet, 1, {"1", "2", "3", "4", "5", "6"});
    // A row that the user closed to no height, and a group footer row.
    sheet.SetRowHeight(2, 0);
    sheet.GetRowInfo(5)->Kind = 2;
    int filtered = 0;
    // Counts the passes that ran to their end; the total is checked after the last one.
    sheet.Events().OnFiltered = [&](TObject *) { ++filtered; };
    sheet.GetColumn(0)->SetFilterKind(4);
    TAutoFilter(sheet).ApplyFilters();
    // Rows 1 and 3 are blank in column 0 and go. Row 2 has a text and passes the filter, but its
    // "3" is missing because its height was already 0.
    EXPECT_EQ(Shown(sheet, 1), (QStringList{"1", "5", "6"}));
    EXPECT_EQ(sheet.TotalRowHeight(), 3 * 18);
    EXPECT_FALSE(sheet.IsRowVisible(1));
    EXPECT_EQ(sheet.RowHeight(1), 18) << "the height to show it with is kept";
    sheet.GetColumn(1)->SetFilterKind(0);
    // The non-blank filter on column 0 stays active, so a row now also needs at least 3 in column
    // 1. That removes the row with "1".
    SetCustom(*sheet.GetColumn(1), 4, "3", true, 0, QString(), true);
    TAutoFilter(sheet).ApplyFilters();
    EXPECT_EQ(Shown(sheet, 1), (QStringList{"5", "6"})) << "every column must pass";

    // The result tells whether there was a filter to clear, so the second call returns false. The
    // filters live in the sheet's columns, not in the TAutoFilter, which is why a new temporary
    // object can be used for each step.
    EXPECT_TRUE(TAutoFilter(sheet).ClearFilters());
    EXPECT_FALSE(TAutoFilter(sheet).ClearFilters());
    // Clearing does not run a pass by itself here: the rows are checked after this call, and the
    // event count of 3 matches the three ApplyFilters calls alone.
    TAutoFilter(sheet).ApplyFilters();
    // Every row again, but the row closed by hand stays closed.
    EXPECT_EQ(Shown(sheet, 1), (QStringList{"1", "2", "4", "5", "6"}));
    EXPECT_EQ(filtered, 3);
}

TEST(AutoFilter, AVetoOrAGroupedSheetFiltersNothing)
{
    auto grid = MakeListSheet(3, 1);
    TSheetModel &sheet = grid->Model();
    FillColumn(sheet, 0, {"a", "", "b"});
    sheet.GetColumn(0)->SetFilterKind(3);
    // The handler receives canFilter by reference, and setting it to false stops the pass before
    // any row is hidden.
    sheet.Events().OnBeforeFilter = [](TObject *, bool &canFilter) { canFilter = false; };
    TAutoFilter(sheet).ApplyFilters();
    EXPECT_EQ(Shown(sheet, 0).size(), 3);
    // The veto has to go first, otherwise it would hide the effect of the grouped state tested
    // next.
    sheet.Events().OnBeforeFilter = nullptr;
    sheet.SetStoredGrouped(true, 0, 2);
    TAutoFilter(sheet).ApplyFilters();
    EXPECT_EQ(Shown(sheet, 0).size(), 3);
    sheet.SetStoredGrouped(false, -1, -1);
    // With the range starting at row 1, "a" in row 0 stays although it is not blank, while "b" in
    // row 2 is tested and hidden.
    sheet.SetFilterBeginRow(1);
    TAutoFilter(sheet).ApplyFilters();
    EXPECT_EQ(Shown(sheet, 0), (QStringList{"a", ""})) << "rows before the range stay";
}

TEST(FilterDialogs, TopTenDialogShowsItsDefaultsAndStoresTheChoice)
{
    TfrmFilterTop10 dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("自动筛选前 10 个"));
    EXPECT_EQ(dialog.size(), QSize(341, 96));
    EXPECT_EQ(dialog.cbbOption->currentText(), QStringLiteral("最大"));
    EXPECT_EQ(dialog.cbbOption->itemText(1), QStringLiteral("最小"));
    EXPECT_EQ(dialog.udValue->value(), 10);
    EXPECT_EQ(dialog.cbbRange->currentText(), QStringLiteral("项"));
    EXPECT_EQ(dialog.cbbRange->itemText(1), QStringLiteral("百分比"));
    EXPECT_EQ(dialog.btnOK->text(), QStringLiteral("确定"));
    EXPECT_EQ(dialog.btnCancel->text(), QStringLiteral("取消"));

    TSheetModel sheet;
    TVorColumn &column = *sheet.GetColumn(0);
    ScriptedPrompts prompts;
    // The answer is queued before the dialog is run and plays the user's part; its return value
    // becomes the dialog's result. The cast relies on kind 1 opening the top-N dialog.
    prompts.AnswerDialog([](QDialog &d) {
        auto &top = static_cast<TfrmFilterTop10 &>(d);
        EXPECT_EQ(top.udValue->value(), 10);
        top.cbbOption->setCurrentIndex(1);
        top.udValue->setValue(25);
        top.cbbRange->setCurrentIndex(1);
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(RunFilterDialog(column, 1, nullptr));
    // Index 1 in the lists is 最小 and 百分比, so both flags are stored as false.
    EXPECT_FALSE(column.GetFilterTop());
    EXPECT_EQ(column.GetFilterTopCount(), 25);
    EXPECT_FALSE(column.GetFilterTopIsItems());
    // Opened again on a top-N column it shows those settings.
    column.SetFilterKind(1);
    prompts.AnswerDialog([](QDialog &d) {
        auto &top = static_cast<TfrmFilterTop10 &>(d);
        EXPECT_EQ(top.cbbOption->currentIndex(), 1);
        EXPECT_EQ(top.udValue->value(), 25);
        EXPECT_EQ(top.cbbRange->currentIndex(), 1);
        top.udValue->setValue(3);
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(RunFilterDialog(column, 1, nullptr));
    EXPECT_EQ(column.GetFilterTopCount(), 25) << "cancel changes nothing";
    EXPECT_EQ(prompts.DialogTitles(), (QList<QString>{"自动筛选前 10 个", "自动筛选前 10 个"}));
}

TEST(FilterDialogs, CustomDialogListsTheOperatorsAndShowsTheFilter)
{
    TfrmCustomFilter dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("自定义自动筛选方式"));
    EXPECT_EQ(dialog.size(), QSize(414, 189));
    QStringList operators;
    for (int i = 0; i < dialog.cbbOption1->count(); ++i)
        operators.append(dialog.cbbOption1->itemText(i));
    // The order is part of the contract, since the list index is stored directly as the operator
    // code. Moving an entry would change the meaning of stored filters.
    EXPECT_EQ(operators, (QStringList{"", "等于", "不等于", "大于", "大于或等于", "小于", "小于或等于", "始于",
                                      "并非起始于", "止于", "并非结束于", "包含", "不包含"}));
    EXPECT_EQ(dialog.cbbOption2->count(), 13);
    EXPECT_EQ(dialog.cbbOption1->currentIndex(), 0);
    EXPECT_TRUE(dialog.rdbAnd->isChecked());
    EXPECT_EQ(dialog.rdbAnd->text(), QStringLiteral("与(&A)"));
    EXPECT_EQ(dialog.rdbOR->text(), QStringLiteral("或(&O)"));
    EXPECT_EQ(dialog.chbNumber->text(), QStringLiteral("按数值匹配"));
    EXPECT_EQ(dialog.lblShowRows->text(), QStringLiteral("显示行:"));

    TSheetModel sheet;
    TVorColumn &column = *sheet.GetColumn(0);
    // Starts from settings that differ from the dialog's defaults, such as the or-join, so the
    // checks in the answer show that the dialog loaded the column's filter.
    SetCustom(column, 2, "x", false, 0, QString(), false);
    ScriptedPrompts prompts;
    prompts.AnswerDialog([](QDialog &d) {
        auto &custom = static_cast<TfrmCustomFilter &>(d);
        EXPECT_EQ(custom.cbbOption1->currentText(), QStringLiteral("不等于"));
        EXPECT_EQ(custom.edtValue1->text(), QStringLiteral("x"));
        EXPECT_TRUE(custom.rdbOR->isChecked());
        custom.cbbOption2->setCurrentIndex(11);
        custom.edtValue2->setText(QStringLiteral("张"));
        custom.rdbAnd->setChecked(true);
        custom.chbNumber->setChecked(true);
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(RunFilterDialog(column, 2, nullptr));
    const TCustomFilter &f = column.GetCustomFilter();
    // The first operator was not touched in the dialog and must come back unchanged, while the
    // edited second condition, the join and the numeric flag take their new values.
    EXPECT_EQ(f.Operator1, 2);
    EXPECT_EQ(f.Operator2, 11);
    EXPECT_EQ(f.Value2, QStringLiteral("张"));
    EXPECT_EQ(f.AndJoin, 1);
    EXPECT_EQ(f.NumericCompare, 1);
}

TEST(FilterDialogs, TheTitleBarMenuRunsTheDialogAndFilters)
{
    auto grid = MakeListSheet(4, 2);
    TVorGrid &g = *grid;
    g.SetOptions(WithOption(g.GetOptions(), vgoShowFilter, true));
    g.resize(400, 300);
    g.show();
    TSheetModel &sheet = g.Model();
    FillColumn(sheet, 1, {"4", "1", "3", "2"});
    TInnerPanel &bar = *g.ColumnTitlePanel();
    ScriptedPrompts prompts;
    // Only the count is changed, so the defaults 最大 and 项 apply: the largest 2 of 4, 1, 3, 2 give
    // threshold 3.
    prompts.AnswerDialog([](QDialog &d) {
        static_cast<TfrmFilterTop10 &>(d).udValue->setValue(2);
        return int(QDialog::Accepted);
    });
    // The second argument is the menu entry: 1 opens the top-N dialog, 2 the custom one and 0
    // removes the filter. On acceptance the click both sets the column's kind and runs the pass,
    // so the test makes no ApplyFilters call.
    bar.FilterMenuClick(1, 1);
    EXPECT_EQ(sheet.GetColumn(1)->GetFilterKind(), 1);
    EXPECT_EQ(Shown(sheet, 1), (QStringList{"4", "3"}));
    // A cancelled dialog: no change, no pass.
    prompts.AnswerDialog([](QDialog &) { return int(QDialog::Rejected); });
    bar.FilterMenuClick(1, 2);
    EXPECT_EQ(sheet.GetColumn(1)->GetFilterKind(), 1);
    // "(全部)" shows every row again.
    bar.FilterMenuClick(1, 0);
    EXPECT_EQ(Shown(sheet, 1).size(), 4);
}
