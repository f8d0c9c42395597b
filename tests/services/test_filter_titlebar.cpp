// The auto-filter as the user drives it through the column-title bar: the
// filter button, the menu, the dialogs; afterwards the sheet must look as
// its unfiltered layout does above the cells and take clicks again.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <functional>

#include "model/VorColumn.h"
#include "platform/Prompts.h"
#include "services/ServiceSheets.h"
#include "services/filter/FilterDialogs.h"
#include "sheet/GridScroller.h"
#include "sheet/TitleBar.h"

namespace {

constexpr int Rows = 30;
constexpr int ColB = 1;
constexpr int ColC = 2;
constexpr int ColE = 4;

// A sheet wider and taller than its window. B holds 985 .. 1014 unsorted
// (first row 985, last row 1004), C a text in every other row, E 70 .. 129
// unsorted (first row 70, last row 93).
std::unique_ptr<TVorGrid> FilterSheet()
{
    auto grid = MakeListSheet(Rows, 12);
    grid->SetOptions(WithOption(WithOption(grid->GetOptions(), vgoShowFilter, true), vgoSorting, true));
    QStringList b;
    QStringList c;
    QStringList e;
    for (int i = 0; i < Rows; ++i) {
        b << QString::number(985 + (i * 11) % Rows);
        c << (i % 2 == 0 ? QStringLiteral("x") : QString());
        e << QString::number(70 + (i * 7) % 60);
    }
    FillColumn(grid->Model(), ColB, b);
    FillColumn(grid->Model(), ColC, c);
    FillColumn(grid->Model(), ColE, e);
    grid->resize(460, 300);
    grid->show();
    QApplication::setActiveWindow(grid.get());
    QApplication::processEvents();
    return grid;
}

// The column-title strip as the window shows it, up to `width`.
QImage TitleStrip(TVorGrid &grid, int width)
{
    QApplication::processEvents();
    return grid.grab(QRect(0, 0, width, grid.GetTitleHeight())).toImage().convertToFormat(QImage::Format_RGB32);
}

// Pixels of two strips that differ, outside `skip`, over their common width.
int DifferingPixels(const QImage &a, const QImage &b, const QRect &skip)
{
    int differing = 0;
    for (int y = 0; y < qMin(a.height(), b.height()); ++y)
        for (int x = 0; x < qMin(a.width(), b.width()); ++x)
            if (!skip.contains(x, y) && a.pixel(x, y) != b.pixel(x, y))
                ++differing;
    return differing;
}

// The vertical scroll bar shows and a click on its upper arrow reaches it.
bool VerticalBarReachable(QWidget &grid)
{
    for (QScrollBar *bar : grid.findChildren<QScrollBar *>())
        if (bar->orientation() == Qt::Vertical && bar->isVisible())
            return grid.childAt(bar->geometry().center().x(), bar->geometry().top() + 4) == bar;
    return false;
}

void ScrollColumns(TVorGrid &grid, int steps)
{
    for (int i = 0; i < qAbs(steps); ++i)
        grid.Scroller().Scroll(TScrollBarKind::Horz, steps > 0 ? TScrollCode::LineDown : TScrollCode::LineUp);
}

// Opens the filter menu of a column by its button, as a click does.
QMenu *OpenFilterMenu(TVorGrid &grid, int col)
{
    TInnerPanel &bar = *grid.ColumnTitlePanel();
    const QRect button = bar.FilterButtonRect(col);
    if (button.isEmpty())
        return nullptr;
    QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, button.center());
    QMenu *menu = bar.FilterMenu();
    return menu && menu->isVisible() ? menu : nullptr;
}

void ChooseItem(QMenu &menu, int kind)
{
    QAction *item = menu.actions().at(kind);
    QTest::mouseClick(&menu, Qt::LeftButton, Qt::NoModifier, menu.actionGeometry(item).center());
    QApplication::processEvents();
}

int CheckedItem(const QMenu &menu)
{
    for (QAction *item : menu.actions())
        if (item->isChecked())
            return item->data().toInt();
    return -1;
}

ScriptedPrompts::DialogScript CustomGreaterThan(const QString &operand)
{
    return [operand](QDialog &d) {
        auto &dialog = static_cast<TfrmCustomFilter &>(d);
        dialog.cbbOption1->setCurrentIndex(3); // "大于"
        dialog.edtValue1->setText(operand);
        dialog.chbNumber->setChecked(true);
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
        return dialog.result();
    };
}

int Confirm(QDialog &d)
{
    QTest::mouseClick(static_cast<TfrmFilterTop10 &>(d).btnOK, Qt::LeftButton);
    return d.result();
}

int Cancel(QDialog &d)
{
    for (QPushButton *button : d.findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("取消"))
            QTest::mouseClick(button, Qt::LeftButton);
    return d.result();
}

double Number(const QString &text)
{
    return text.toDouble();
}

} // namespace

TEST(FilterThroughTheTitleBar, EveryMenuItemLeavesTheTitlesInPlaceAndTheSheetTakingClicks)
{
    struct Case
    {
        const char *Name;
        bool SortFirst;  // the column's title clicked twice: sorted largest first
        int ScrolledBy;  // columns scrolled to the right before filtering
        int Col;
        int Kind;        // the menu item
        ScriptedPrompts::DialogScript Dialog;
        std::function<bool(const QString &)> Shows; // nil: every row shows
        bool Filters;    // the column filters afterwards
    };
    const Case cases[] = {
        {"(全部) on a sorted column", true, 0, ColB, 0, nullptr, nullptr, false},
        {"(前 10 个...) on an unsorted column", false, 0, ColB, 1, Confirm,
         [](const QString &t) { return Number(t) >= 1005; }, true},
        {"(自定义...) 大于 998 on a sorted column", true, 0, ColB, 2, CustomGreaterThan("998"),
         [](const QString &t) { return Number(t) > 998; }, true},
        {"(自定义...) E 大于 100, scrolled", false, 1, ColE, 2, CustomGreaterThan("100"),
         [](const QString &t) { return Number(t) > 100; }, true},
        {"(空白)", false, 0, ColC, 3, nullptr, [](const QString &t) { return t.isEmpty(); }, true},
        {"(非空白)", false, 0, ColC, 4, nullptr, [](const QString &t) { return !t.isEmpty(); }, true},
        {"(前 10 个...) cancelled", false, 0, ColB, 1, Cancel, nullptr, false},
        {"(自定义...) cancelled", true, 0, ColB, 2, Cancel, nullptr, false},
    };
    const auto run = [](const Case &c) {
        auto owned = FilterSheet();
        TVorGrid &grid = *owned;
        TInnerPanel &bar = *grid.ColumnTitlePanel();
        EXPECT_TRUE(VerticalBarReachable(grid));
        if (c.SortFirst) {
            QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, bar.TitleRect(c.Col).center());
            QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, bar.TitleRect(c.Col).center());
            ASSERT_EQ(grid.GetSortIndicatorCol(), c.Col);
        }
        ScrollColumns(grid, c.ScrolledBy);
        // The unfiltered layout, as it is and scrolled two columns further.
        const int width = grid.Scroller().ClientWidth();
        const QImage before = TitleStrip(grid, width);
        ScrollColumns(grid, 2);
        const QImage beforeScrolled = TitleStrip(grid, width);
        ScrollColumns(grid, -2);
        ASSERT_EQ(DifferingPixels(TitleStrip(grid, width), before, QRect()), 0);

        ScriptedPrompts prompts;
        if (c.Dialog)
            prompts.AnswerDialog(c.Dialog);
        QMenu *menu = OpenFilterMenu(grid, c.Col);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(CheckedItem(*menu), 0);
        ChooseItem(*menu, c.Kind);
        EXPECT_EQ(prompts.DialogTitles().size(), c.Dialog ? 1 : 0);
        EXPECT_EQ(grid.GetColumn(c.Col)->GetFilterKind() != 0, c.Filters);
        for (int row = 0; row < Rows; ++row) {
            const TCellInfo *cell = grid.GetCell(row, c.Col);
            const bool shows = !c.Shows || c.Shows(cell ? cell->GetText() : QString());
            EXPECT_EQ(grid.IsRowVisible(row), shows) << "row " << row;
        }

        // Above the cells the sheet looks as before, its filter button aside
        // (it shows the column filters), before and after scrolling.
        const QRect button = bar.FilterButtonRect(c.Col);
        const int shownWidth = qMin(width, grid.Scroller().ClientWidth());
        EXPECT_EQ(DifferingPixels(TitleStrip(grid, shownWidth), before, button), 0);
        ScrollColumns(grid, 2);
        EXPECT_EQ(DifferingPixels(TitleStrip(grid, shownWidth), beforeScrolled, bar.FilterButtonRect(c.Col)), 0);
        ScrollColumns(grid, -2);

        // A click on a cell makes it current ...
        int row = grid.GetTopRow();
        for (int shown = 0; row < Rows; ++row)
            if (grid.IsRowVisible(row) && ++shown == 2)
                break;
        ASSERT_LT(row, Rows);
        QTest::mouseClick(&grid, Qt::LeftButton, Qt::NoModifier, grid.CellRect(row, 3).center());
        EXPECT_EQ(QPoint(grid.GetCurrentCol(), grid.GetCurrentRow()), QPoint(3, row));
        // ... one on a title selects its column ...
        QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, bar.TitleRect(5).center());
        EXPECT_EQ(grid.GetSelection(), (TGridRange{0, 5, Rows - 1, 5}));
        // ... and the filter menu opens again, with the column's filter
        // checked, and "(全部)" shows every row again.
        menu = OpenFilterMenu(grid, c.Col);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(CheckedItem(*menu), c.Filters ? c.Kind : 0);
        ChooseItem(*menu, 0);
        for (int r = 0; r < Rows; ++r)
            EXPECT_TRUE(grid.IsRowVisible(r)) << "row " << r;
        EXPECT_TRUE(VerticalBarReachable(grid));
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        run(c);
    }
}
