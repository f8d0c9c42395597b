// What a sheet control has without any call of its maker's: the clipboard,
// sorting, filtering and grouping, the filter dialogs; and the page lines
// that follow what those services do to the rows.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QSpinBox>

#include "model/VorColumn.h"
#include "platform/Clipboard.h"
#include "platform/Prompts.h"
#include "services/ServiceSheets.h"
#include "services/filter/AutoFilter.h"
#include "services/filter/FilterDialogs.h"
#include "services/group/Grouping.h"
#include "sheet/TitleBar.h"
#include "sheet/interaction_support.h"
#include "stream/Template.h"
#include "support/PageLinks.h"

namespace {

QStringList Texts(const TSheetModel &sheet, int col)
{
    return ColumnTexts(sheet, col);
}

} // namespace

TEST(GridServices, APlainSheetControlHasItsServices)
{
    QGuiApplication::clipboard()->clear();
    TVorGrid grid;
    grid.SetGridType(gtExcel);
    grid.SetRows(4);
    grid.SetCols(2);
    grid.SetOptions(WithOption(grid.GetOptions(), vgoShowFilter, true));
    Interaction::ShowActive(grid, QSize(400, 300));
    TSheetModel &sheet = grid.Model();
    FillColumn(sheet, 0, {"b", "a", "d", "c"});
    FillColumn(sheet, 1, {"2", "1", "4", "3"});
    ScriptedPrompts prompts;

    // Ctrl+C copies, Ctrl+X empties what it copied, Ctrl+V brings it back
    // elsewhere.
    grid.SetSelectionQuiet(TGridRange{0, 0, 1, 1});
    Interaction::Key(grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clipboard::Text(), QStringLiteral("b\t2\r\na\t1\r\n"));
    EXPECT_TRUE(Clipboard::HasFormat(QStringLiteral("VorGridFormat")));
    Interaction::Key(grid, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(Texts(sheet, 0), (QStringList{"", "", "d", "c"}));
    grid.ClearSelection();
    grid.SetCurrentCellQuiet(2, 0);
    Interaction::Key(grid, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Texts(sheet, 0), (QStringList{"", "", "b", "a"}));
    EXPECT_EQ(Texts(sheet, 1), (QStringList{"", "", "2", "1"}));
    EXPECT_EQ(prompts.CallCount(), 0) << "no message that the clipboard is missing";

    // Sorting from the title bar's seam, grouping behind the model's seam.
    FillColumn(sheet, 0, {"d", "c"});
    FillColumn(sheet, 1, {"4", "3"});
    ASSERT_TRUE(sheet.DataMutation().SortByColumn(1, 1));
    EXPECT_EQ(Texts(sheet, 0), (QStringList{"a", "b", "c", "d"}));
    ASSERT_TRUE(TGrouping(sheet).GroupRows(QStringLiteral("0:ASC:False"), -1, true));
    EXPECT_TRUE(sheet.DataBinding().IsGrouped());
    EXPECT_TRUE(sheet.DataBinding().IsGroupLockedCell(0, 1));
    sheet.DataMutation().ClearGrouping();
    EXPECT_FALSE(sheet.DataBinding().IsGrouped());

    // The filter menu's "(前 10 个...)" runs its dialog.
    TVorGrid list;
    list.SetGridType(gtExcel);
    list.SetRows(4);
    list.SetCols(1);
    list.SetOptions(WithOption(list.GetOptions(), vgoShowFilter, true));
    Interaction::ShowActive(list, QSize(300, 200));
    FillColumn(list.Model(), 0, {"4", "1", "3", "2"});
    prompts.AnswerDialog([](QDialog &d) {
        static_cast<TfrmFilterTop10 &>(d).udValue->setValue(2);
        return int(QDialog::Accepted);
    });
    list.ColumnTitlePanel()->FilterMenuClick(0, 1);
    EXPECT_EQ(prompts.DialogTitles(), (QList<QString>{"自动筛选前 10 个"}));
    EXPECT_EQ(list.Model().GetColumn(0)->GetFilterKind(), 1);
    int shown = 0;
    for (int row = 0; row < 4; ++row)
        shown += list.Model().RowAxis().Size(row) > 0 ? 1 : 0;
    EXPECT_EQ(shown, 2);
    QGuiApplication::clipboard()->clear();
}

TEST(GridServices, PageLinesFollowEachServiceOnce)
{
    // 40 rows of 18 pixels, pages 200 pixels high: 4 pages.
    auto grid = MakeListSheet(40, 2);
    TSheetModel &sheet = grid->Model();
    for (int row = 0; row < 40; ++row) {
        sheet.EnsureCell(row, 0)->SetText(QString(QChar(u'a' + row % 4)));
        sheet.EnsureCell(row, 1)->SetText(QString::number(40 - row));
    }
    int asked = 0;
    LinkCountedPages(*grid, 300, 200, asked);
    grid->SetShowPagesLine(true);
    ASSERT_EQ(grid->PageLines().Rects().size(), 4u);

    struct Step
    {
        const char *Name;
        std::function<void()> Apply;
        size_t Pages;
    };
    const Step steps[] = {
        // Sorting moves rows of one height: the same pages, asked again.
        {"sort", [&] { ASSERT_TRUE(sheet.DataMutation().SortByColumn(1, 1)); }, 4},
        // Half the rows filtered away.
        {"filter",
         [&] {
             TVorColumn &column = *sheet.GetColumn(1);
             column.SetFilterKind(2);
             column.GetCustomFilter().Operator1 = 3;
             column.GetCustomFilter().Value1 = QStringLiteral("20");
             column.GetCustomFilter().NumericCompare = 1;
             TAutoFilter(sheet).ApplyFilters();
         },
         2},
        // Four headers and a grand total show, the rest collapses.
        {"group", [&] { ASSERT_TRUE(TGrouping(sheet).GroupRows(QStringLiteral("0"), -1, true)); }, 1},
        {"expand", [&] { TGrouping(sheet).ExpandGroup(0); }, 2},
        {"regroup without the grand total", [&] { TGrouping(sheet).SetShowGroupFooter(false); }, 1},
    };
    for (const Step &step : steps) {
        const int before = asked;
        step.Apply();
        EXPECT_EQ(asked, before + 1) << step.Name;
        EXPECT_EQ(grid->PageLines().Rects(), PagesOf(sheet, 300, 200)) << step.Name;
        EXPECT_EQ(grid->PageLines().Rects().size(), step.Pages) << step.Name;
    }

    // A pasted block brings its row's height.
    auto plain = MakeListSheet(20, 2);
    LinkCountedPages(*plain, 300, 200, asked);
    plain->SetShowPagesLine(true);
    plain->EnsureCell(0, 0)->SetText(QStringLiteral("tall"));
    plain->SetRowHeight(0, 150);
    plain->SetSelectionQuiet(TGridRange{0, 0, 0, 1});
    ASSERT_TRUE(plain->CopyToClipboard());
    plain->ClearSelection();
    plain->SetCurrentCellQuiet(1, 0);
    const int before = asked;
    plain->PasteFromClipboard(false);
    EXPECT_EQ(plain->Model().RowAxis().Size(1), 150);
    EXPECT_EQ(asked, before + 1);
    EXPECT_EQ(plain->PageLines().Rects(), PagesOf(plain->Model(), 300, 200));
    EXPECT_EQ(plain->PageLines().Rects().size(), 4u);
    QGuiApplication::clipboard()->clear();
}

// The list services' seam binds no field: a template's common records are
// stored without the setters, as on a sheet without services.
TEST(GridServices, ASheetControlWithItsServicesLoadsCommonRecordsDirectly)
{
    TVorGrid source;
    source.SetRows(30);
    source.SetCols(3);
    TSheetModel &sheet = source.Model();
    for (int row = 0; row < 30; ++row) {
        for (int col = 0; col < 3; ++col) {
            TCellInfo *cell = sheet.EnsureCell(row, col);
            cell->SetText(QString::number(row * 3 + col));
            cell->SetBackColor(TColor{0x00ccffcc});
        }
    }
    TVorGrid loaded;
    const TTemplateLoadResult result = loaded.ReadTemplateBytes(source.SaveToBytes());
    ASSERT_TRUE(result.Whole());
    EXPECT_EQ(result.CellsRead, 90);
    EXPECT_EQ(result.CellsReadDirectly, 90);
    EXPECT_EQ(Texts(loaded.Model(), 2), Texts(sheet, 2));
    ASSERT_NE(loaded.Model().GetCell(29, 2), nullptr);
    EXPECT_EQ(loaded.Model().GetCell(29, 2)->GetBackColor(), TColor{0x00ccffcc});
}
