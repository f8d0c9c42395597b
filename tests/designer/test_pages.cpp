#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QTabWidget>

#include "inspector/InspForm.h"
#include "inspector/Inspector.h"
#include "designer/pages/ColumnPage.h"
#include "designer/pages/DesignContext.h"
#include "designer/pages/GridPage.h"
#include "designer/pages/InspectorGroups.h"
#include "designer/pages/InspectorPages.h"
#include "designer/pages/PickListPictures.h"
#include "designer/pages/ReportPage.h"
#include "model/CellInfo.h"
#include "model/VorColumn.h"
#include "platform/Exception.h"
#include "platform/Prompts.h"
#include "platform/canvas/Canvas.h"
#include "print/VorPrint.h"
#include "services/group/Grouping.h"
#include "sheet/VorGrids.h"
#include "support/model/ModelDamageLog.h"

namespace {

class PagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        grid.SetCols(8);
        grid.SetRows(10);
        print.SetVorGrid(&grid);
        context.Grid = &grid;
        context.Print = &print;
        context.InspForm = &form;
        pages.Build();
    }

    static int Index(const TInspector &insp, const QString &name)
    {
        for (int i = 0; i < insp.Count(); ++i)
            if (insp.PropNames()[i].trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    static void Edit(TInspector &insp, const QString &name, const QString &text)
    {
        const int index = Index(insp, name);
        ASSERT_GE(index, 0) << name.toStdString();
        insp.SelectRow(index);
        insp.Editor()->setText(text);
        insp.Editor()->setModified(true);
        insp.Commit();
    }
    static QString Text(const TInspector &insp, const QString &name) { return insp.GetValueText(Index(insp, name)); }
    // Toggles a group row as a click on its box would.
    static void Toggle(TInspector &insp, const QString &name)
    {
        const int index = Index(insp, name);
        ASSERT_GE(index, 0);
        bool collapsed = insp.GetProp(index)->Collapsed;
        insp.OnExpand(&insp, index, insp.PropNames()[index], collapsed);
        const_cast<TProp *>(insp.GetProp(index))->Collapsed = collapsed;
    }

    ScriptedPrompts prompts;
    TVorGrid grid;
    TVorPrint print;
    TfrmInspForm form{nullptr};
    TDesignContext context;
    TInspectorPages pages{context};
};

TEST_F(PagesTest, ColumnPageLoadsTheCurrentColumnAndWalksTheSelectedColumns)
{
    TInspector &insp = *form.ColumnInspector;
    EXPECT_EQ(insp.Count(), 53);
    EXPECT_FALSE(form.PageControl1->isTabVisible(form.PageControl1->indexOf(form.TabColumn)));

    grid.GetColumn(3)->SetDigits(4);
    grid.GetColumn(3)->GetTitle()->SetCaption(QStringLiteral("结果"));
    grid.SetCurrentCellQuiet(1, 3);
    pages.LoadCellPages();
    EXPECT_EQ(Text(insp, "Digits"), "4");
    EXPECT_EQ(Text(insp, "PasswordChar"), "#0");
    EXPECT_EQ(Text(insp, "ValueType"), "vtString");

    // Columns 2..5 selected, current cell in column 3: one repaint, four widths.
    grid.SetSelectionQuiet({0, 2, 4, 5});
    TModelDamageLog damage(grid.Model());
    Edit(insp, "Width", "77");
    for (int col = 0; col < 8; ++col)
        EXPECT_EQ(grid.GetColumn(col)->GetWidth() == 77, col >= 2 && col <= 5) << col;
    EXPECT_EQ(damage.Damage().WholeGrid, 1);
    EXPECT_TRUE(context.Modified);

    // An empty PasswordChar shows "#0" and clears the columns' character.
    for (int col = 2; col <= 5; ++col)
        grid.GetColumn(col)->SetPasswordChar('*');
    pages.ColumnPage().Apply("passwordchar", QString());
    EXPECT_EQ(Text(insp, "PasswordChar"), "#0");
    for (int col = 2; col <= 5; ++col)
        EXPECT_EQ(grid.GetColumn(col)->GetPasswordChar(), 0);

    // FieldName renames the current column and captions every selected one.
    pages.ColumnPage().Apply("fieldname", QStringLiteral("LiverSize"));
    EXPECT_EQ(grid.GetColumn(3)->GetFieldName(), "LiverSize");
    EXPECT_EQ(grid.GetColumn(3)->GetName(), "LiverSize");
    EXPECT_EQ(grid.GetColumn(2)->GetName(), QString());
    for (int col = 2; col <= 5; ++col)
        EXPECT_EQ(grid.GetColumn(col)->GetTitle()->GetCaption(), "LiverSize");

    // Enumerations typed as numbers are range-checked.
    EXPECT_THROW(pages.ColumnPage().Apply("formulatype", 6), EConvertError);
    EXPECT_THROW(pages.ColumnPage().Apply("alignment", 3), EConvertError);
    EXPECT_EQ(grid.GetColumn(3)->GetFormulaType(), ftNone);
}

TEST_F(PagesTest, ColumnEditsWithoutACurrentCellAreRefused)
{
    for (const char *name : {"formulatype", "valuechecked", "valueunchecked", "fieldname"}) {
        SCOPED_TRACE(name);
        const int before = prompts.CallCount();
        pages.ColumnPage().Apply(QLatin1String(name), QStringLiteral("1"));
        EXPECT_EQ(prompts.CallCount(), before + 1);
        EXPECT_EQ(prompts.LastCall().Text, QStringLiteral("必须选择一个列"));
    }
    EXPECT_EQ(grid.GetColumn(0)->GetFormulaType(), ftNone);
    EXPECT_EQ(grid.GetColumn(0)->GetValueChecked(), QString());
    // The picker does nothing without a data source.
    grid.SetCurrentCellQuiet(0, 0);
    pages.ColumnPage().PickColumnFieldName();
    EXPECT_TRUE(prompts.DialogTitles().isEmpty());
}

TEST_F(PagesTest, OptionFlagsMapBitByBit)
{
    TInspector &insp = *form.GridInspector;
    pages.LoadGridPage();
    Toggle(insp, "Options");
    // 29 rows in alphabetical order below the group row.
    const int group = Index(insp, "Options");
    QStringList names;
    for (int i = group + 1; i <= group + VorGridOptionCount; ++i)
        names << insp.PropNames()[i].trimmed();
    QStringList sorted = names;
    sorted.sort();
    EXPECT_EQ(names, sorted);
    EXPECT_EQ(names.size(), VorGridOptionCount);

    for (int bit = 0; bit < VorGridOptionCount; ++bit) {
        const QString name = TGridPage::OptionName(TVorGridOption(bit));
        SCOPED_TRACE(name.toStdString());
        const TVorGridOptions before = grid.GetOptions();
        const bool was = (before >> bit) & 1u;
        EXPECT_EQ(Text(insp, name), was ? "True" : "False");
        Edit(insp, name, was ? "False" : "True");
        EXPECT_EQ(grid.GetOptions(), before ^ (1u << bit));
        // The plain name reaches the same bit.
        pages.GridPage().Apply(name.mid(3).toLower(), was);
        EXPECT_EQ(grid.GetOptions(), before);
    }
    EXPECT_EQ(grid.GetOptions() >> VorGridOptionCount, 0u);
}

TEST_F(PagesTest, GridPageCountsAskFirstAndUnitReloadsThePages)
{
    TInspector &insp = *form.GridInspector;
    pages.LoadGridPage();
    EXPECT_EQ(Text(insp, "Cols"), "8");
    grid.EnsureCell(0, 0)->SetText("x");

    prompts.Answer(IDNO);
    Edit(insp, "Cols", "8");
    EXPECT_EQ(prompts.LastCall().Text, QStringLiteral("该设置将会清空表格的内容，还要继续吗？"));
    EXPECT_EQ(prompts.LastCall().Flags & MB_YESNO, MB_YESNO);
    EXPECT_TRUE(context.Modified);
    EXPECT_EQ(Text(insp, "Cols"), "8");
    EXPECT_NE(grid.GetCell(0, 0), nullptr);

    prompts.Answer(IDYES);
    Edit(insp, "Rows", "12");
    EXPECT_EQ(grid.GetRows(), 12);
    EXPECT_FALSE(context.InspectorLoading);

    // A unit change shows sizes in the unit in the tool bar boxes.
    QString widthBox;
    context.SetSizeBoxes = [&](const QString &, const QString &width) { widthBox = width; };
    grid.SetCurrentCellQuiet(0, 0);
    pages.GridPage().Apply("unittype", int(utMillimeter));
    EXPECT_EQ(grid.GetUnitType(), utMillimeter);
    EXPECT_TRUE(widthBox.contains('.'));
    EXPECT_THROW(pages.GridPage().Apply("unittype", 3), EConvertError);

    // Stored-only values change no painting.
    TModelDamageLog damage(grid.Model());
    pages.GridPage().Apply("horzscrolltracking", true);
    pages.GridPage().Apply("movedirenter", int(mdRight));
    EXPECT_TRUE(grid.GetHorzScrollTracking());
    EXPECT_EQ(grid.GetMoveDirEnter(), mdRight);
    EXPECT_TRUE(damage.Damage().IsEmpty());
}

// The page as built carries no ShowGroupFooter row; a row of that name
// switches the grand-total row of a grouped sheet at once, both ways.
TEST_F(PagesTest, ShowGroupFooterRowRegroupsWithAndWithoutTheGrandTotal)
{
    TInspector &insp = *form.GridInspector;
    insp.AddProperty("ShowGroupFooter", false, pkBoolean);
    grid.SetRows(4);
    const char *wards[] = {"B", "A", "B", "A"};
    for (int row = 0; row < 4; ++row) {
        grid.EnsureCell(row, 0)->SetText(QLatin1String(wards[row]));
        grid.EnsureCell(row, 1)->SetText(QString::number(row + 1));
    }
    grid.GetColumn(1)->SetFormulaType(ftSum);
    ASSERT_TRUE(TGrouping(grid.Model()).GroupRows(QStringLiteral("0:ASC:False"), -1, true));
    const auto grandTotalRows = [this] {
        int count = 0;
        for (int row = 0; row < grid.GetRows(); ++row)
            count += grid.Model().GetRowInfo(row)->Kind == rkGrandTotal;
        return count;
    };
    ASSERT_EQ(grid.GetRows(), 7);
    ASSERT_EQ(grandTotalRows(), 1);
    pages.LoadGridPage();
    EXPECT_EQ(Text(insp, "ShowGroupFooter"), "True");

    Edit(insp, "ShowGroupFooter", "False");
    EXPECT_FALSE(grid.GetShowGroupFooter());
    EXPECT_TRUE(context.Modified);
    EXPECT_EQ(grid.GetRows(), 6);
    EXPECT_EQ(grandTotalRows(), 0);
    EXPECT_TRUE(grid.GetGrouped());

    Edit(insp, "ShowGroupFooter", "True");
    EXPECT_TRUE(grid.GetShowGroupFooter());
    ASSERT_EQ(grid.GetRows(), 7);
    EXPECT_EQ(grid.Model().GetRowInfo(6)->Kind, rkGrandTotal);
    EXPECT_EQ(grid.GetCell(6, 1)->GetText(), "=Sum(B1:B6)");
}

TEST_F(PagesTest, ReportPageCaptionsFollowWhatTheRowsDo)
{
    TInspector &insp = *form.ReportInspector;
    // Title rows repeat at the top, footer rows at the bottom; the row names
    // stay those the wizard writes by.
    EXPECT_EQ(insp.GetCaption(Index(insp, "TitleRows")), QStringLiteral("固定打印首行数"));
    EXPECT_EQ(insp.GetCaption(Index(insp, "FooterRows")), QStringLiteral("固定打印尾行数"));

    print.SetTitleRows(2);
    auto header = print.GetPageHeader();
    header.Text = QStringLiteral("超声报告");
    print.SetPageHeader(header);
    pages.LoadReportPage();
    EXPECT_EQ(Text(insp, "TitleRows"), "2");

    Toggle(insp, "PageHeader");
    EXPECT_EQ(Text(insp, "PageHeader_Text"), QStringLiteral("超声报告"));
    EXPECT_EQ(insp.GetCaption(Index(insp, "PageHeader_Text")), QStringLiteral("    Text"));
    Edit(insp, "PageHeader_Text", QStringLiteral("检查所见"));
    EXPECT_EQ(print.GetPageHeader().Text, QStringLiteral("检查所见"));
    EXPECT_TRUE(context.Modified);

    // The wizard's writes reach no setter; a name without a row is skipped.
    context.Modified = false;
    pages.SetReportValue("TitleRows", 5);
    pages.SetReportValue("PrintZoom", 80);
    EXPECT_EQ(Text(insp, "TitleRows"), "5");
    EXPECT_EQ(print.GetTitleRows(), 2);
    EXPECT_EQ(print.GetPrintZoom(), 100);
    EXPECT_FALSE(context.Modified);

    // Cancelling a section font leaves the font and Modified alone.
    const FontData before = print.GetPageFooter().Font;
    context.ChooseFont = [](FontData &font) {
        font.Size = 30;
        return false;
    };
    pages.ReportPage().EditPageFooterFont();
    EXPECT_EQ(print.GetPageFooter().Font, before);
    EXPECT_FALSE(context.Modified);
}

TEST_F(PagesTest, GroupsInsertTheirChildrenWithCurrentValuesAndTakeThemAway)
{
    struct Case
    {
        TInspector *Insp;
        const char *Group;
        int Children;
        const char *FirstChild;
    };
    grid.SetCurrentCellQuiet(2, 1);
    const Case cases[] = {
        {form.CellInspector, "Frame", 4, "BottomFrame"},
        {form.CellInspector, "FrameStyle", 4, "BottomFrameStyle"},
        {form.CellInspector, "TextMargin", 4, "TextBMargin"},
        {form.ColumnInspector, "Title", 4, "Alignment"},
        {form.GridInspector, "Margin", 4, "BottomMargin"},
        {form.GridInspector, "Options", 29, "vgoAlwaysShowEditor"},
        {form.ReportInspector, "PageFooter", 5, "PageFooter_Color"},
        {form.ReportInspector, "PageHeader", 8, "PageHeader_Align"},
        {form.ReportInspector, "PageMargins", 4, "PageMargins_Bottom"},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.Group);
        const int before = test.Insp->Count();
        const int group = Index(*test.Insp, test.Group);
        Toggle(*test.Insp, test.Group);
        EXPECT_EQ(test.Insp->Count(), before + test.Children);
        EXPECT_EQ(test.Insp->PropNames()[group + 1].trimmed(), QLatin1String(test.FirstChild));
        EXPECT_FALSE(test.Insp->GetProp(group)->Collapsed);
        Toggle(*test.Insp, test.Group);
        EXPECT_EQ(test.Insp->Count(), before);
    }

    // Expanding on a position without a cell object shows the column's
    // defaults and creates no cell.
    grid.GetColumn(1)->SetTextLMargin(9);
    Toggle(*form.CellInspector, "TextMargin");
    EXPECT_EQ(Text(*form.CellInspector, "TextLMargin"), "9");
    EXPECT_EQ(grid.GetCell(2, 1), nullptr);
    // The children are rows the dispatcher knows.
    Edit(*form.CellInspector, "TextLMargin", "5");
    EXPECT_EQ(grid.GetCell(2, 1)->GetTextLMargin(), 5);
}

TEST_F(PagesTest, ObjectBoxNamesWhatThePageShows)
{
    grid.SetCurrentCellQuiet(3, 2);
    form.PageControl1->setCurrentWidget(form.TabCell);
    pages.RefreshObjectBox();
    ASSERT_EQ(form.cbbObject->count(), 1);
    EXPECT_EQ(form.cbbObject->currentText(), "Cells(3,2)");
    // Switching pages refreshes the box.
    form.PageControl1->setCurrentWidget(form.TabGrid);
    EXPECT_EQ(form.cbbObject->count(), 0);
    form.PageControl1->setCurrentWidget(form.TabCell);
    EXPECT_EQ(form.cbbObject->currentText(), "Cells(3,2)");
}

TEST_F(PagesTest, PickListPicturesByRowName)
{
    struct Case
    {
        const char *Row;
        int Height;
        int Extra;
    };
    const Case cases[] = {{"BiasDirection", 26, 22}, {"  biasstyle", 22, 50}, {"BrushStyle", 30, 30},
                          {"    TopFrameStyle", 22, 50}, {"Cursor", 32, 30}, {"HorAlignment", 13, 0}};
    for (const Case &test : cases) {
        int height = 13, extra = 0;
        TInspectorGroups::MeasureItem(QLatin1String(test.Row), height, extra);
        EXPECT_EQ(height, test.Height) << test.Row;
        EXPECT_EQ(extra, test.Extra) << test.Row;
    }
    // Every value has a picture of the given size, its background at the
    // pixel its list names.
    EXPECT_EQ(PickListPictures::Picture("psDash").size(), QSize(43, 20));
    EXPECT_EQ(PickListPictures::Picture("BSCROSS").size(), QSize(20, 20));
    EXPECT_EQ(PickListPictures::Picture("crDrag").size(), QSize(26, 27));
    EXPECT_EQ(PickListPictures::Picture("crHandPoint").size(), QSize(26, 23));

    // A selected item is drawn inverted; a list without pictures draws nothing.
    QImage plain(60, 30, QImage::Format_RGB32), selected(60, 30, QImage::Format_RGB32);
    plain.fill(Qt::white);
    selected.fill(Qt::white);
    int offset = 0;
    {
        QPainter painter(&plain);
        QPainterCanvas canvas(painter);
        TInspectorGroups::DrawItem(canvas, "BrushStyle", 0, false, QRect(0, 0, 60, 30), offset);
    }
    EXPECT_EQ(offset, 22);
    {
        QPainter painter(&selected);
        QPainterCanvas canvas(painter);
        TInspectorGroups::DrawItem(canvas, "BrushStyle", 0, true, QRect(0, 0, 60, 30), offset);
    }
    // Inside the filled square: grey, and inverted when selected.
    const QRgb inside = plain.pixel(1 + 8, 5 + 8);
    const QRgb insideSelected = selected.pixel(1 + 8, 5 + 8);
    EXPECT_EQ(qRed(inside) + qRed(insideSelected), 255);
    int untouched = 7;
    const QImage before = plain;
    {
        QPainter painter(&plain);
        QPainterCanvas canvas(painter);
        TInspectorGroups::DrawItem(canvas, "HorAlignment", 0, false, QRect(0, 0, 60, 30), untouched);
    }
    EXPECT_EQ(untouched, 7);
    EXPECT_EQ(plain, before);
}

} // namespace

#include "richtext/TextAttributes.h"
#include "richtext/VorRichEdit.h"

namespace {

TEST(RichAttributes, NeverOutliveTheirEditor)
{
    TDesignContext context;
    TVorGrid grid;
    // No rich editor open: nothing captured.
    context.RichAttributes.Capture(grid);
    EXPECT_FALSE(context.RichAttributes.IsSet());

    auto editor = std::make_unique<TVorRichEdit>();
    editor->setPlainText(QStringLiteral("肝脏"));
    editor->selectAll();
    context.RichAttributes.Capture(editor.get());
    ASSERT_TRUE(context.RichAttributes.IsSet());
    context.RichAttributes.Get()->SetColor(0x0000FF);
    EXPECT_EQ(editor->SelectionTextAttributes().GetColor(), 0x0000FF);

    // The editor goes: the reference answers none instead of a freed object.
    editor.reset();
    EXPECT_FALSE(context.RichAttributes.IsSet());
    EXPECT_EQ(context.RichAttributes.Get(), nullptr);
}

} // namespace

namespace {

TEST(InspectorPagesLife, TheWindowMayOutliveThePages)
{
    ScriptedPrompts prompts;
    TVorGrid grid;
    grid.SetCols(2);
    grid.SetRows(2);
    TfrmInspForm form(nullptr);
    {
        TDesignContext context;
        context.Grid = &grid;
        context.InspForm = &form;
        TInspectorPages pages(context);
        pages.Build();
    }
    // An edit in the window after the pages went reaches nothing.
    TInspector &insp = *form.CellInspector;
    insp.SelectRow(insp.PropNames().indexOf("Text"));
    insp.Editor()->setText("x");
    insp.Editor()->setModified(true);
    insp.Commit();
    EXPECT_FALSE(insp.OnChange);
    EXPECT_FALSE(insp.OnExpand);
    EXPECT_EQ(grid.GetCell(0, 0), nullptr);
}

} // namespace

// A row shows what its setter left: a count the sheet cannot hold is refused
// with a message naming the largest it can, and a value a setter did not
// take, or kept within its bounds, does not stay on the row as if taken.
TEST_F(PagesTest, EachRowShowsWhatItsSetterLeftNotWhatWasTyped)
{
    grid.SetCurrentCellQuiet(1, 1);
    pages.LoadCellPages();
    pages.LoadGridPage();
    const QString mostRows = QString::number(std::min<qint64>(TVorGrid::MaxRows, TVorGrid::MaxCells / 8));
    const QString mostCols = QString::number(std::min<qint64>(TVorGrid::MaxCols, TVorGrid::MaxCells / 10));
    const struct
    {
        const char *Name;
        TInspector *TfrmInspForm::*Page;
        const char *Typed;
        std::function<int()> Held; // what the sheet holds afterwards
        QString Refusal;           // the message; none when empty
    } cases[] = {
        {"Rows", &TfrmInspForm::GridInspector, "99999999", [&] { return grid.GetRows(); },
         QStringLiteral("行数必须在 0 到 %1 之间。").arg(mostRows)},
        {"Rows", &TfrmInspForm::GridInspector, "-1", [&] { return grid.GetRows(); },
         QStringLiteral("行数必须在 0 到 %1 之间。").arg(mostRows)},
        {"Cols", &TfrmInspForm::GridInspector, "99999", [&] { return grid.GetCols(); },
         QStringLiteral("列数必须在 0 到 %1 之间。").arg(mostCols)},
        {"DefaultRowHeight", &TfrmInspForm::GridInspector, "-5", [&] { return grid.GetDefaultRowHeight(); }, {}},
        {"Rows", &TfrmInspForm::CellInspector, "99999", [&] { return grid.GetCell(1, 1)->GetRows(); }, {}},
        {"ItemIndex", &TfrmInspForm::CellInspector, "50", [&] { return grid.GetCell(1, 1)->GetItemIndex(); }, {}},
        {"Width", &TfrmInspForm::ColumnInspector, "-5", [&] { return grid.GetColumn(1)->GetWidth(); }, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Name << " " << c.Typed);
        TInspector &insp = *(form.*c.Page);
        const int rows = grid.GetRows();
        const int cols = grid.GetCols();
        prompts.Reset();
        prompts.SetDefaultAnswer(IDYES);
        Edit(insp, c.Name, c.Typed);
        EXPECT_EQ(Text(insp, c.Name), QString::number(c.Held()));
        EXPECT_NE(Text(insp, c.Name), QLatin1String(c.Typed));
        if (c.Refusal.isEmpty())
            continue;
        // Refused before the question about clearing the sheet.
        ASSERT_EQ(prompts.CallCount(), 1);
        EXPECT_EQ(prompts.LastCall().Text, c.Refusal);
        EXPECT_EQ(grid.GetRows(), rows);
        EXPECT_EQ(grid.GetCols(), cols);
    }
    // Both ends of the range are taken.
    for (const auto &[name, count] : {std::pair{"Cols", mostCols}, std::pair{"Rows", QStringLiteral("0")}}) {
        SCOPED_TRACE(name);
        prompts.Reset();
        prompts.SetDefaultAnswer(IDYES);
        Edit(*form.GridInspector, name, count);
        ASSERT_EQ(prompts.CallCount(), 1);
        EXPECT_EQ(prompts.LastCall().Text, QStringLiteral("该设置将会清空表格的内容，还要继续吗？"));
        EXPECT_EQ(Text(*form.GridInspector, name), count);
    }
    EXPECT_EQ(QString::number(grid.GetCols()), mostCols);
    EXPECT_EQ(grid.GetRows(), 0);
}

// The load that ends a bulk command belongs to the command: an error in it
// reaches the command's caller, and a command that an error leaves midway
// closes its scope, so that what follows loads the pages at once.
TEST_F(PagesTest, ABulkScopeReportsThePagesItCouldNotLoad)
{
    int loads = 0;
    bool broken = false;
    context.SyncToolbar = [&](TCellInfo *) {
        ++loads;
        if (broken)
            throw Exception(QStringLiteral("工具栏无法刷新"));
    };
    grid.SetCurrentCellQuiet(1, 1);
    {
        TInspectorPages::TBulkScope outer(pages);
        {
            TInspectorPages::TBulkScope inner(pages);
            pages.AfterSelectCell(1, 1);
            inner.End();
        }
        EXPECT_EQ(loads, 0);
        outer.End();
        EXPECT_EQ(loads, 1);
    }
    {
        TInspectorPages::TBulkScope bulk(pages);
        pages.AfterSelectCell(1, 1);
        broken = true;
        EXPECT_THROW(bulk.End(), Exception);
    }
    broken = false;
    pages.AfterSelectCell(2, 2);
    EXPECT_EQ(loads, 3);
    try {
        TInspectorPages::TBulkScope bulk(pages);
        pages.AfterSelectCell(1, 1);
        throw std::runtime_error("命令失败");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(loads, 3); // nothing loaded over the error
    pages.AfterSelectCell(1, 1);
    EXPECT_EQ(loads, 4);
}
