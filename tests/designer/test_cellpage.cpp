/*
 * Drives the inspector's cell page over a real grid, in both directions. Loading fills the rows
 * from a cell object, or from the column defaults where the position has none; an edit typed into
 * a row is committed by the inspector and goes through the page to the current cell and, for many
 * properties, the selection. The shared context links the parts: it holds the grid, the form, the
 * callbacks and the flags for loading, applying and modified. The fixture must fill it before the
 * pages are built. Dialogs and message boxes are answered by scripted prompts, so no test waits
 * for a user.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QFontDatabase>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "designer/pages/CellPage.h"
#include "designer/pages/DesignContext.h"
#include "designer/pages/InspectorPages.h"
#include "inspector/InspForm.h"
#include "inspector/Inspector.h"
#include "model/CellInfo.h"
#include "platform/Dpi.h"
#include "platform/Exception.h"
#include "platform/Prompts.h"
#include "platform/fonts/FontDialog.h"
#include "platform/fonts/FontMapper.h"
#include "platform/fonts/FontNames.h"
#include "sheet/VorGrids.h"
#include "support/model/ModelDamageLog.h"

namespace {

// Counts the positions that really have a cell object. The list can hold null entries, so its
// GetCount alone would not show whether reading a position had created a cell.
int CellObjects(const TVorGrid &grid)
{
    int count = 0;
    for (int i = 0; i < grid.GetCellList().GetCount(); ++i)
        count += grid.GetCellList().GetItem(i) != nullptr;
    return count;
}

// A designer's worth of parts: a sheet, the inspector window, the context
// and the pages built over them.
class CellPageTest : public ::testing::Test
{
protected:
    // The grid, the form and the tool bar callback go into the context before Build, so the pages
    // are built over a filled context. Eight columns and ten rows leave room for the farthest
    // position used below, (6, 6).
    void SetUp() override
    {
        grid.SetCols(8);
        grid.SetRows(10);
        context.Grid = &grid;
        context.InspForm = &form;
        // Stands in for the tool bar: it counts the refreshes and keeps the alignment of the cell
        // handed over, or -1 for a null cell, which no alignment ordinal can be mistaken for.
        context.SyncToolbar = [this](TCellInfo *cell) {
            ++toolbarSyncs;
            toolbarAlignment = cell ? int(cell->GetHorAlignment()) : -1;
        };
        pages.Build();
    }

    TInspector &Insp() { return *form.CellInspector; }
    // Gives -1 for a name the inspector has no row for; Edit checks for that, RowText does not.
    int RowIndex(const QString &name) const { return form.CellInspector->PropNames().indexOf(name); }
    // Types text into a row as the user would and commits it.
    void Edit(const QString &name, const QString &text)
    {
        const int index = RowIndex(name);
        // A failed ASSERT leaves only this helper, not the calling test, which goes on with its
        // own checks.
        ASSERT_GE(index, 0) << name.toStdString();
        Insp().SelectRow(index);
        Insp().Editor()->setText(text);
        // QLineEdit::setText clears the modified flag, which typing would have set, so it is
        // raised by hand before the commit.
        Insp().Editor()->setModified(true);
        Insp().Commit();
    }
    QString RowText(const QString &name) const { return form.CellInspector->GetValueText(RowIndex(name)); }
    // Both ends are inclusive: (2, 1, 4, 4) is three rows by four columns. The current cell stays
    // where it is, so tests can place it inside or outside the selection.
    void Select(int top, int left, int bottom, int right) { grid.SetSelectionQuiet({top, left, bottom, right}); }

    ScriptedPrompts prompts;
    TVorGrid grid;
    TfrmInspForm form{nullptr};
    TDesignContext context;
    // Declared after the context, form and grid it works on. Members are destroyed in reverse
    // order, so the pages go first and never outlive what they refer to.
    TInspectorPages pages{context};
    int toolbarSyncs = 0;
    int toolbarAlignment = -1;
};

TEST_F(CellPageTest, RowsCarryTheirNamesCaptionsKindsAndStartValues)
{
    // One entry for each inspector row, in display order, since the loop below compares by index.
    // A null Text means the start value is not compared, as for BackColor.
    struct Row
    {
        const char *Name;
        const char *Caption;
        TPropKinds Kind;
        const char *Text;
    };
    const Row rows[] = {
        {"AutoHeight", "自动高度", pkBoolean, "False"},   {"BackColor", "背景颜色", pkColor, nullptr},
        {"CellType", "单元格类型", pkList, "ctEdit"},     {"Checked", "选中", pkBoolean, "False"},
        {"Cols", "列数", pkInteger, "1"},                 {"ComboItemHeight", "下拉列表高度", pkInteger, "13"},
        {"Ctl3D", "立体外观", pkBoolean, "False"},        {"FixCell", "锁定单元格", pkBoolean, "False"},
        {"Font", "字体", pkEditor, "(TFont)"},            {"Frame", "边框", pkGroup, "(Frame)"},
        {"FrameColor", "边框颜色", pkGroup, "(FrameColor)"}, {"FrameStyle", "边框风格", pkGroup, "(FrameStyle)"},
        {"FrameWidth", "边框宽度", pkGroup, "(FrameWidth)"}, {"Graphic", "图像", pkEditor, "(TGraphic)"},
        {"GraphicMargin", "图像边距", pkGroup, "(GraphicMargin)"}, {"Hint", "提示", pkString, ""},
        {"HorAlignment", "水平对齐", pkList, "taLeftJustify"}, {"ItemIndex", "列表框索引", pkInteger, "-1"},
        {"Items", "列表框内容", pkEditor, "(TStrings)"},  {"Line", "边线", pkGroup, "(Line)"},
        {"MaxLength", "最大长度", pkInteger, "0"},        {"Name", "名称", pkString, ""},
        {"Printable", "可打印", pkBoolean, "True"},       {"ReadOnly", "只读", pkBoolean, "False"},
        {"Rows", "行数", pkInteger, "1"},                 {"Tag", "标记", pkString, ""},
        {"Text", "文本", pkString, ""},                   {"TextMargin", "文本边距", pkGroup, "(TextMargin)"},
        {"VerAlignment", "垂直对齐", pkList, "vtaCenter"}, {"VerticalText", "垂直输出文本", pkBoolean, "False"},
        {"VerticalTextSpace", "垂直文本间距", pkInteger, "3"}, {"WordWrap", "自动换行", pkBoolean, "False"},
    };
    // Stops the test on a differing count, because the loop runs to Insp().Count() and would read
    // past the end of the table if the inspector had more rows.
    ASSERT_EQ(Insp().Count(), int(std::size(rows)));
    for (int i = 0; i < Insp().Count(); ++i) {
        SCOPED_TRACE(rows[i].Name);
        EXPECT_EQ(Insp().PropNames()[i], QLatin1String(rows[i].Name));
        EXPECT_EQ(Insp().GetCaption(i), QString::fromUtf8(rows[i].Caption));
        EXPECT_EQ(Insp().GetProp(i)->Kind, rows[i].Kind);
        if (rows[i].Text) {
            EXPECT_EQ(Insp().GetValueText(i), QString::fromUtf8(rows[i].Text));
        }
        // Groups start collapsed; dialog and group rows have no default.
        EXPECT_EQ(Insp().GetProp(i)->Collapsed, rows[i].Kind == pkGroup);
        if (rows[i].Kind == pkGroup || rows[i].Kind == pkEditor) {
            EXPECT_FALSE(Insp().GetProp(i)->DefaultValue.isValid());
        }
    }
    EXPECT_EQ(Insp().GetNameColumnWidth(), 110);
    // The pick lists carry the ordinals behind the names.
    const TProp *cellType = Insp().GetProp(RowIndex("CellType"));
    // The optional must hold a value before it is dereferenced below. Ten names mean ordinals 0 to
    // 9, so the last entry must carry 9; the refusal test uses 10 as the first ordinal past the
    // end.
    ASSERT_TRUE(cellType->Values.has_value());
    EXPECT_EQ(cellType->Names.size(), 10);
    EXPECT_EQ(cellType->Values->at(9).toInt(), 9);
}

TEST_F(CellPageTest, LoaderShowsColumnDefaultsOfAnEmptyPositionWithoutCreatingACell)
{
    // Only the column gets these values. Position (4, 2) has no cell object, so finding them in
    // the rows shows that the loader fell back to the column.
    grid.GetColumn(2)->SetHorAlignment(taCenter);
    grid.GetColumn(2)->SetBackColor(0x123456);
    grid.EnsureCell(1, 1)->SetText(QStringLiteral("肝"));
    const int cellsBefore = CellObjects(grid);

    // The position is passed in as arguments; the grid's current cell moves there only afterwards.
    pages.AfterSelectCell(4, 2);
    grid.SetCurrentCellQuiet(4, 2);
    EXPECT_EQ(CellObjects(grid), cellsBefore);
    EXPECT_EQ(RowText("HorAlignment"), "taCenter");
    EXPECT_EQ(grid.GetCell(4, 2), nullptr);
    EXPECT_EQ(Insp().GetValue(RowIndex("BackColor")).toInt(), 0x123456);
    // The counter has been running since before Build, so exactly one refresh means that building
    // the pages caused none.
    EXPECT_EQ(toolbarSyncs, 1);
    // A loading flag left up would make the page drop every later edit.
    EXPECT_FALSE(context.InspectorLoading);

    // A cell object shows its own values; the loader never reaches a setter.
    TCellInfo *cell = grid.EnsureCell(1, 1);
    cell->SetName(QStringLiteral("Liver"));
    cell->SetRows(2);
    grid.SetCurrentCellQuiet(1, 1);
    // Takes no position, so the current cell has to be set first.
    pages.LoadCellPages();
    EXPECT_EQ(RowText("Text"), QStringLiteral("肝"));
    EXPECT_EQ(RowText("Name"), "Liver");
    EXPECT_EQ(RowText("Rows"), "2");
    EXPECT_FALSE(context.Modified);
}

TEST_F(CellPageTest, AnEditOnASelectionChangesExactlyThoseCellsInOneBracket)
{
    // Each row edit is checked on the 3 x 4 selection rows 2-4, columns 1-4,
    // with the current cell inside it.
    struct Case
    {
        const char *Row;
        const char *Typed;
        // Asked of every existing cell, outside the selection too, so that a change spilling over
        // is noticed.
        std::function<bool(TCellInfo &)> Holds;
    };
    const Case cases[] = {
        {"BackColor", "$00FF00", [](TCellInfo &c) { return c.GetBackColor() == 0x00FF00; }},
        {"CellType", "ctCheckBox", [](TCellInfo &c) { return c.GetCellType() == ctCheckBox; }},
        {"HorAlignment", "taRightJustify", [](TCellInfo &c) { return c.GetHorAlignment() == taRightJustify; }},
        {"WordWrap", "True", [](TCellInfo &c) { return c.GetWordWrap(); }},
        {"Text", "结论", [](TCellInfo &c) { return c.GetText() == QStringLiteral("结论"); }},
        {"VerticalTextSpace", "7", [](TCellInfo &c) { return c.GetVerticalTextSpace() == 7; }},
        {"MaxLength", "12", [](TCellInfo &c) { return c.GetMaxLength() == 12; }},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.Row);
        // Each case starts from an emptied sheet; otherwise cells written by the case before would
        // still be there to be counted.
        grid.ClearGrid();
        grid.SetCols(8);
        grid.SetRows(10);
        grid.SetCurrentCellQuiet(3, 2);
        Select(2, 1, 4, 4);
        context.Modified = false;
        // Created after the grid is set up, so that it records only the repaints of the edit
        // itself.
        TModelDamageLog damage(grid.Model());
        Edit(QLatin1String(test.Row), QString::fromUtf8(test.Typed));
        EXPECT_TRUE(context.Modified);
        // Back at zero, the update bracket opened for the edit has been closed again.
        EXPECT_EQ(grid.GetUpdateCount(), 0);
        // One repaint of the whole sheet, no cell painted alone.
        EXPECT_EQ(damage.Damage().WholeGrid, 1);
        EXPECT_TRUE(damage.Damage().Cells.isEmpty());
        int changed = 0;
        for (int r = 0; r < grid.GetRows(); ++r)
            for (int c = 0; c < grid.GetCols(); ++c) {
                TCellInfo *cell = grid.GetCell(r, c);
                // Inside the selection a missing object or an unchanged value fails at once.
                // Outside, a changed cell raises the count instead: 3 x 4 gives 12, and one stray
                // cell would make it 13.
                const bool inside = r >= 2 && r <= 4 && c >= 1 && c <= 4;
                if (cell && test.Holds(*cell))
                    ++changed;
                else
                    EXPECT_FALSE(inside) << r << "," << c;
            }
        EXPECT_EQ(changed, 12);
    }
}

TEST_F(CellPageTest, ScopesOfTheSetters)
{
    grid.SetCurrentCellQuiet(1, 1);
    Select(1, 1, 3, 3);

    // Spans and names change the current cell only.
    Edit("Rows", "2");
    Edit("Name", "Title");
    EXPECT_EQ(grid.GetCell(1, 1)->GetRows(), 2);
    EXPECT_EQ(grid.GetCell(1, 1)->GetName(), "Title");
    // The far corner of the selection has not even been given a cell object.
    EXPECT_EQ(grid.GetCell(3, 3), nullptr);

    // A current cell outside the selection changes as well as the selection.
    grid.SetCurrentCellQuiet(6, 6);
    Select(0, 5, 0, 6);
    Edit("Tag", "t");
    EXPECT_EQ(grid.GetCell(6, 6)->GetTag(), "t");
    EXPECT_EQ(grid.GetCell(0, 5)->GetTag(), "t");
    EXPECT_EQ(grid.GetCell(0, 6)->GetTag(), "t");

    // Without a selection only the current cell; the alignment refreshes
    // the tool bar from it.
    grid.ClearSelection();
    // Earlier edits may have refreshed the tool bar, so the count starts again for this one.
    toolbarSyncs = 0;
    Edit("HorAlignment", "taCenter");
    EXPECT_EQ(grid.GetCell(6, 6)->GetHorAlignment(), taCenter);
    // This cell exists since the Tag edit above; its untouched alignment shows that the cleared
    // selection no longer counts.
    EXPECT_EQ(grid.GetCell(0, 5)->GetHorAlignment(), taLeftJustify);
    EXPECT_EQ(toolbarSyncs, 1);
    EXPECT_EQ(toolbarAlignment, int(taCenter));
}

TEST_F(CellPageTest, EmptyPasswordCharShowsHashZeroAndClearsTheSelection)
{
    // No Cell-page row carries it: the dispatcher's entry is reached by name.
    grid.SetCurrentCellQuiet(0, 0);
    Select(0, 0, 1, 1);
    TCellPage &page = pages.CellPage();
    // Set on all four cells first, so that the zeros checked later must come from a write and not
    // from freshly created cells.
    page.Apply("passwordchar", QStringLiteral("*"));
    for (int r = 0; r <= 1; ++r)
        for (int c = 0; c <= 1; ++c)
            EXPECT_EQ(grid.GetCell(r, c)->GetPasswordChar(), '*');
    page.Apply("passwordchar", QString());
    for (int r = 0; r <= 1; ++r)
        for (int c = 0; c <= 1; ++c)
            EXPECT_EQ(grid.GetCell(r, c)->GetPasswordChar(), 0);
}

TEST_F(CellPageTest, RefusedValuesChangeNothingAndKeepTheRowText)
{
    grid.SetCurrentCellQuiet(2, 2);
    Select(2, 2, 3, 3);
    TCellPage &page = pages.CellPage();
    // Ordinals typed past an enumeration's end are refused before any cell
    // changes, as the inspector refuses them in its own pick lists.
    struct Case
    {
        const char *Name;
        QVariant Value;
    };
    // Two kinds of refusal: ordinals outside their enumeration, such as cell type 10 where 9 is
    // the last, and texts that do not convert to a colour, number or truth value.
    const Case refused[] = {
        {"celltype", 10},       {"valuetype", 13},         {"horalignment", -1}, {"veralignment", 3},
        {"biasdirection", 2},   {"leftframestyle", 7},     {"brushstyle", 8},    {"cursor", -23},
        {"backcolor", "green"}, {"maxlength", "many"},     {"increment", "x"},   {"wordwrap", "perhaps"},
    };
    for (const Case &test : refused) {
        SCOPED_TRACE(test.Name);
        EXPECT_THROW(page.Apply(QLatin1String(test.Name), test.Value), EConvertError);
        // The value has to be checked before the cell is fetched for writing, since creating an
        // empty object would already change the sheet. The throw must leave no update bracket open
        // either.
        EXPECT_EQ(grid.GetCell(2, 2), nullptr);
        EXPECT_EQ(grid.GetUpdateCount(), 0);
    }
    // Through the inspector the row keeps its text.
    const int index = RowIndex("VerticalTextSpace");
    Edit("VerticalTextSpace", "wide");
    // Here the refusal does not escape from Commit as an exception; the row simply shows its start
    // value again.
    EXPECT_EQ(Insp().GetValueText(index), "3");
    EXPECT_EQ(grid.GetCell(2, 2), nullptr);
}

TEST_F(CellPageTest, GuardsAndTheMissingCurrentCell)
{
    // No current cell: the box, no change, not modified.
    Edit("Text", "x");
    // LastCall is only meaningful once a call was recorded, so a missing box ends the test here.
    ASSERT_EQ(prompts.CallCount(), 1);
    EXPECT_EQ(prompts.LastCall().Text, QStringLiteral("必须选择一个或多个单元格"));
    EXPECT_EQ(prompts.LastCall().Caption, QStringLiteral("提示"));
    EXPECT_EQ(prompts.LastCall().Flags & MB_ICONINFORMATION, MB_ICONINFORMATION);
    EXPECT_FALSE(context.Modified);
    EXPECT_EQ(CellObjects(grid), 0);

    // While the designer writes into the page nothing reaches the sheet.
    grid.SetCurrentCellQuiet(0, 0);
    context.InspectorLoading = true;
    Edit("Text", "y");
    EXPECT_EQ(grid.GetCell(0, 0), nullptr);
    // Lowered again, or the alignment edit below would be ignored as well.
    context.InspectorLoading = false;

    // ApplyingChange is up while an edit is applied, and down after it.
    bool sawApplying = false;
    // The alignment edit refreshes the tool bar while it is being applied, which makes this
    // callback a place to look at the flag from inside the edit.
    context.SyncToolbar = [&](TCellInfo *) { sawApplying = context.ApplyingChange; };
    Edit("HorAlignment", "taCenter");
    EXPECT_TRUE(sawApplying);
    EXPECT_FALSE(context.ApplyingChange);
    EXPECT_EQ(grid.GetCell(0, 0)->GetHorAlignment(), taCenter);
}

TEST_F(CellPageTest, ItemAndFontEditorsReachTheSelection)
{
    grid.SetCurrentCellQuiet(0, 0);
    Select(0, 0, 0, 2);
    prompts.AnswerDialog([](QDialog &) { return int(QDialog::Rejected); });
    pages.CellPage().EditCellItems();
    EXPECT_FALSE(context.Modified);
    EXPECT_EQ(grid.GetCell(0, 2), nullptr);

    int focusReturns = 0;
    context.FocusGrid = [&] { ++focusReturns; };
    // With this callback set, the font comes from it instead of a dialog: it changes the font in
    // place, and its result stands for OK or Cancel.
    context.ChooseFont = [](FontData &font) {
        font.Size = 14;
        return true;
    };
    pages.CellPage().EditCellFont();
    EXPECT_TRUE(context.Modified);
    for (int c = 0; c <= 2; ++c)
        EXPECT_EQ(grid.GetCell(0, c)->GetFont().Size, 14);
    // Cancel still gives the focus back.
    context.ChooseFont = [](FontData &) { return false; };
    pages.CellPage().EditCellFont();
    // One return for OK and one for Cancel. The items dialog ran before the counter was installed
    // and is not included.
    EXPECT_EQ(focusReturns, 2);
}

// The 字体 "…" opens the program's font dialog on the cell's own face: OK
// without a choice leaves the cell's font as it was (every field), and a
// face chosen reaches the cell, and the selection, by its name.
TEST_F(CellPageTest, TheFontDialogOpensOnTheCellsFaceAndGivesBackItsName)
{
    QString own; // a family only this machine has
    // Takes the first family outside the template faces, ignoring case; once own is filled the
    // condition stays false. A machine without such a family fails the assertion below.
    for (const QString &family : QFontDatabase::families())
        if (own.isEmpty() && !FontNames::TemplateFaces().contains(family, Qt::CaseInsensitive))
            own = FontNames::FamilyName(family);
    ASSERT_FALSE(own.isEmpty());
    grid.SetCurrentCellQuiet(1, 1);
    for (const QString &face : {QStringLiteral("宋体"), QStringLiteral("黑体"), QStringLiteral("Arial"), own}) {
        SCOPED_TRACE(face.toStdString());
        FontData font = grid.EnsureCell(1, 1)->GetFont();
        font.Name = face;
        font.Size = face == QStringLiteral("黑体") ? -14 : 11; // a cell height, and points
        font.Style = fsItalic;
        grid.EnsureCell(1, 1)->SetFont(font);
        context.Modified = false;
        // Runs while EditCellFont has the dialog open, so it has to be queued before that call.
        // ChooseFont is not set in this test, which is why the real font dialog appears.
        prompts.AnswerDialog([&](QDialog &dialog) {
            // A cast to a reference throws std::bad_cast if some other dialog was opened, instead
            // of letting the checks run on the wrong one.
            auto &chooser = dynamic_cast<TFontDialog &>(dialog);
            EXPECT_EQ(chooser.Panel->edtFontName->text(), face);
            EXPECT_TRUE(chooser.Panel->lstFontName->currentItem() &&
                        chooser.Panel->lstFontName->currentItem()->text() == face);
            EXPECT_EQ(chooser.Panel->pnlFontExample->DrawnFont().family(), FontMapper::FamilyFor(face));
            EXPECT_EQ(chooser.Panel->pnlFontExample->DrawnFont().pixelSize(),
                      FontMapper::ToQFont(font, ScreenDpi::Y()).pixelSize());
            chooser.btnOK->click();
            return chooser.result();
        });
        pages.CellPage().EditCellFont();
        // Compares the whole font, so a height of -14 must come back as -14 and not converted to
        // points.
        EXPECT_EQ(grid.GetCell(1, 1)->GetFont(), font);
    }

    // 黑体 chosen for a 宋体 cell and its selection.
    FontData song = grid.GetCell(1, 1)->GetFont();
    // The loop ended on the machine's own family, so this copy still has size 11 and italics; only
    // the face is replaced.
    song.Name = QStringLiteral("宋体");
    grid.GetCell(1, 1)->SetFont(song);
    Select(1, 1, 1, 2);
    prompts.AnswerDialog([&](QDialog &dialog) {
        auto &chooser = dynamic_cast<TFontDialog &>(dialog);
        QListWidget *list = chooser.Panel->lstFontName;
        const auto hei = list->findItems(QStringLiteral("黑体"), Qt::MatchExactly);
        // ASSERT cannot be used here, because its bare return does not fit a lambda that returns a
        // value. If the face is missing, the name checks after the dialog fail instead.
        if (hei.size() == 1) {
            list->setCurrentItem(hei.first());
            // setCurrentItem does not emit itemClicked, so the signal is sent by hand to act as
            // the user's click.
            Q_EMIT list->itemClicked(hei.first());
        }
        chooser.btnOK->click();
        return chooser.result();
    });
    pages.CellPage().EditCellFont();
    EXPECT_TRUE(context.Modified);
    for (int col = 1; col <= 2; ++col) {
        EXPECT_EQ(grid.GetCell(1, col)->GetFont().Name, QStringLiteral("黑体")) << col;
        // Column 2 was never given a font of its own. Size 11 and italics arriving there show that
        // the selection receives the full font, not just the new face.
        EXPECT_EQ(grid.GetCell(1, col)->GetFont().Size, song.Size) << col;
        EXPECT_TRUE(grid.GetCell(1, col)->GetFont().IsItalic()) << col;
    }
    EXPECT_EQ(prompts.DialogTitles().last(), QStringLiteral("字体"));
}

} // namespace
