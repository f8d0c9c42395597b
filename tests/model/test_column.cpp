/*
 * Checks how a column of the sheet model holds its attributes, hands them to its cells, and
 * reports changes of width, visibility, name and title to the sheet. The fixture tests share a
 * sheet, a prompt recorder and a damage log that counts repaint requests. A typical test creates
 * cells, clears the log, calls a column setter, then reads the cells, a style record or the log.
 * That order matters: the log must be cleared after the setup, and a cell needs its own record
 * before the setter runs if the pushed value is to be seen there. The last test builds its own
 * sheet, since it needs millimetres before the first width is set.
 */
#include <gtest/gtest.h>

#include "model/SheetModel.h"
#include "platform/picture/Picture.h"
#include "platform/Prompts.h"
#include "support/model/Consistency.h"
#include "support/model/FakeRichEdit.h"
#include "support/model/ModelDamageLog.h"
#include "support/model/PictureBytes.h"

namespace {

// Members are built in declaration order, so sheet has to come before damage, which is initialised
// from it. GoogleTest creates a new fixture for each test, so nothing carries over except static
// state such as the rich edit factory.
class ColumnTest : public ::testing::Test
{
protected:
    ScriptedPrompts prompts;
    TSheetModel sheet;
    TModelDamageLog damage{sheet};
    // The pointer is dereferenced without a check, so c must name an existing column.
    TVorColumn &Column(int c) { return *sheet.GetColumn(c); }
    TCellInfo &Cell(int r, int c) { return *sheet.EnsureCell(r, c); }
    // A cell from Cell has no record of its own and reads its attributes from the column. This one
    // owns a record, so a column setter has to write the value into it.
    TCellInfo &StyledCell(int r, int c)
    {
        TCellInfo &cell = Cell(r, c);
        cell.EnsureCellStyle();
        return cell;
    }
};

} // namespace

// Nothing is changed beforehand, so these are also the values that a cell without a record reads
// through its column.
TEST_F(ColumnTest, Defaults)
{
    const TVorColumn &c = Column(0);
    EXPECT_FALSE(c.GetAutoHeight());
    EXPECT_FALSE(c.GetWordWrap());
    EXPECT_TRUE(c.GetThousandSept());
    EXPECT_TRUE(c.GetDirectInput());
    EXPECT_FALSE(c.GetReadOnly());
    EXPECT_EQ(c.GetPasswordChar(), 0);
    EXPECT_EQ(c.GetIncrement(), 1.0L);
    EXPECT_EQ(c.GetImageIndex(), -1);
    EXPECT_EQ(c.GetDigits(), 2);
    EXPECT_EQ(c.GetComboItemHeight(), 13);
    EXPECT_EQ(c.GetBiasWidth(), 1);
    EXPECT_EQ(c.GetHorAlignment(), taLeftJustify);
    EXPECT_EQ(c.GetGraphicHorAlign(), taCenter);
    EXPECT_EQ(c.GetVerAlignment(), vtaCenter);
    EXPECT_EQ(c.GetGraphicVerAlign(), vtaCenter);
    EXPECT_EQ(c.GetCellType(), ctEdit);
    EXPECT_EQ(c.GetValueType(), vtString);
    EXPECT_EQ(c.GetBackColor(), clWhite) << "the sheet's Color";
    EXPECT_EQ(c.GetTextLMargin(), 3);
    EXPECT_EQ(c.GetTextTMargin(), 2);
    EXPECT_EQ(c.GetTextRMargin(), 4);
    EXPECT_EQ(c.GetTextBMargin(), 2);
    EXPECT_EQ(c.GetGraphicLMargin(), 4);
    EXPECT_EQ(c.GetGraphicTMargin(), 2);
    EXPECT_EQ(c.GetGraphicRMargin(), 4);
    EXPECT_EQ(c.GetGraphicBMargin(), 2);
    EXPECT_EQ(c.GetGroupIndex(), -1);
    EXPECT_EQ(c.GetFormulaType(), ftNone);
    EXPECT_EQ(c.GetFilterKind(), 0);
    EXPECT_TRUE(c.GetPrintable());
    EXPECT_TRUE(c.GetPrintCurrencyLine());
    EXPECT_EQ(c.GetVerticalTextSpace(), 3);
    EXPECT_EQ(c.GetName(), "");
    EXPECT_EQ(c.GetIndex(), 0);
    EXPECT_EQ(c.GetWidth(), 60);
    EXPECT_TRUE(c.GetVisible());
    EXPECT_EQ(c.GetTitle()->GetAlignment(), taCenter);
    EXPECT_EQ(c.GetTitle()->GetColor(), clBtnFace);
    EXPECT_EQ(c.GetTitle()->GetFont().Name, "Tahoma");
    EXPECT_EQ(Column(5).GetIndex(), 5);
    // The right edge is a running sum that includes the column itself: columns 0 to 5 at 60 give 6
    // x 60 = 360.
    EXPECT_EQ(Column(5).GetRightEdge(), 360);
}

// Digits goes from 5 back to 2, while the width of 80, the name and the caption survive the reset.
TEST_F(ColumnTest, ResetDefaultsKeepsWidthNameAndTitle)
{
    TVorColumn &c = Column(1);
    c.SetDigits(5);
    c.SetName("Amount");
    c.GetTitle()->SetCaption("Amount");
    c.SetWidth(80);
    c.ResetDefaults();
    EXPECT_EQ(c.GetDigits(), 2);
    EXPECT_EQ(c.GetName(), "Amount");
    EXPECT_EQ(c.GetTitle()->GetCaption(), "Amount");
    EXPECT_EQ(c.GetWidth(), 80);
}

TEST_F(ColumnTest, BracketedSetterPushesIntoStyledCellsAndRepaintsOnce)
{
    TCellInfo &styled = StyledCell(0, 2);
    // Centre differs from both the default left and the right alignment set below, so the
    // overwrite can be told from a value that was merely inherited.
    styled.SetHorAlignment(taCenter);
    TCellInfo &plain = Cell(1, 2);
    TCellInfo &otherColumn = StyledCell(0, 3);
    // Creating and styling the cells may already have logged damage; after this, the counts belong
    // to the column setter alone.
    damage.Clear();
    Column(2).SetHorAlignment(taRightJustify);
    EXPECT_EQ(styled.GetHorAlignment(), taRightJustify) << "the cell's own value is overwritten";
    EXPECT_EQ(plain.GetHorAlignment(), taRightJustify);
    // The plain cell shows the new alignment through its column. Pushing must not give it a
    // record, or it would stop being a cell that inherits.
    EXPECT_FALSE(plain.HasStyle());
    EXPECT_EQ(otherColumn.GetHorAlignment(), taLeftJustify);
    EXPECT_EQ(damage.Damage().WholeGrid, 1);
    EXPECT_TRUE(damage.Damage().Cells.isEmpty());
    // The update count is back at zero. A lock left open would suppress later repaints, as the
    // title test shows for BeginUpdate.
    EXPECT_EQ(sheet.GetUpdateCount(), 0);

    damage.Clear();
    Column(2).SetHorAlignment(taRightJustify);
    EXPECT_TRUE(damage.Damage().IsEmpty()) << "an equal value neither pushes nor repaints";
}

// Where the Defaults test fixes a default, the value given here differs from it, because a setter
// that receives an equal value does not push.
TEST_F(ColumnTest, EveryPushedAttributeReachesTheRecord)
{
    TCellInfo &cell = StyledCell(3, 1);
    TVorColumn &c = Column(1);
    c.SetVerAlignment(vtaBottom);
    c.SetGraphicHorAlign(taRightJustify);
    c.SetGraphicVerAlign(vtaTop);
    c.SetValueType(vtCurrency);
    c.SetBackColor(clYellow);
    c.SetBiasColor(clRed);
    c.SetBiasDirection(bdUp);
    c.SetBiasStyle(psDot);
    c.SetBrushStyle(bsCross);
    c.SetPasswordChar('*');
    c.SetThousandSept(false);
    c.SetTileGraphic(true);
    c.SetStretch(true);
    c.SetStretchFine(true);
    c.SetTransparent(true);
    c.SetTransparentColor(clLime);
    c.SetVerticalText(true);
    c.SetWordWrap(true);
    c.SetTrimZero(true);
    c.SetShrinkToFit(true);
    c.SetFontAngle(90);
    c.SetVerticalTextSpace(7);
    c.SetValueChecked("Y");
    c.SetValueUnChecked("N");
    c.SetImageIndex(4);
    // Splits the setters into two groups: those above may ask for a repaint, while those from here
    // to the next check must leave the log empty although they push into the record just the same.
    damage.Clear();
    c.SetComboItemHeight(20);
    c.SetCursor(-3);
    c.SetHint("hint");
    c.SetIncrement(0.5L);
    c.SetMask("999");
    c.SetMaxLength(8);
    c.SetPrintable(false);
    c.SetPrintCurrencyLine(false);
    c.SetTag("tag");
    c.SetReadOnly(true);
    c.SetFixCell(true);
    c.SetDirectInput(false);
    EXPECT_TRUE(damage.Damage().IsEmpty()) << "these attributes do not repaint";

    // The record is read directly. The cell's getters can fall back to the column, which would
    // hide a value that was not pushed.
    const TCellRec &r = *cell.GetStyleRecord();
    EXPECT_EQ(r.Format(fmVerAlignment), quint32(vtaBottom));
    EXPECT_EQ(r.Format(fmGraphicHorAlign), quint32(taRightJustify));
    EXPECT_EQ(r.Format(fmGraphicVerAlign), quint32(vtaTop));
    EXPECT_EQ(r.Format(fmValueType), quint32(vtCurrency));
    EXPECT_EQ(r.BackColor, clYellow);
    EXPECT_EQ(r.BiasColor, clRed);
    EXPECT_EQ(r.Style(stBiasDirection), quint32(bdUp));
    EXPECT_EQ(r.Style(stBiasStyle), quint32(psDot));
    EXPECT_EQ(r.Style(stBrushStyle), quint32(bsCross));
    EXPECT_EQ(r.PasswordChar, '*');
    EXPECT_FALSE(r.Flag(cfThousandSept));
    EXPECT_TRUE(r.Flag(cfTileGraphic) && r.Flag(cfStretch) && r.Flag(cfStretchFine));
    EXPECT_TRUE(r.Flag(cfTransparent) && r.Flag(cfVerticalText) && r.Flag(cfWordWrap));
    EXPECT_EQ(r.TransparentColor, clLime);
    EXPECT_TRUE(r.StyleFlag(csTrimZero) && r.StyleFlag(csShrinkToFit));
    EXPECT_EQ(r.FontAngle, 90);
    EXPECT_EQ(r.VerticalTextSpace, 7);
    EXPECT_EQ(r.GetValueChecked(), "Y");
    EXPECT_EQ(r.GetValueUnChecked(), "N");
    EXPECT_EQ(r.ImageIndex, 4);
    EXPECT_EQ(r.ComboItemHeight, 20);
    EXPECT_EQ(r.Cursor, -3);
    EXPECT_EQ(r.GetHint(), "hint");
    EXPECT_EQ(r.GetIncrement(), 0.5L);
    EXPECT_EQ(r.GetMask(), "999");
    EXPECT_EQ(r.MaxLength, 8);
    // Both flags are set to false above, so the "or" is false just when neither bit is left in the
    // record.
    EXPECT_FALSE(r.StyleFlag(csPrintable) || r.StyleFlag(csPrintCurrencyLine));
    EXPECT_EQ(r.GetTag(), "tag");
    EXPECT_TRUE(r.Flag(cfReadOnly) && r.Flag(cfFixCell));
    EXPECT_FALSE(r.Flag(cfDirectInput));
}

// The record keeps these numbers in narrow ranges: 0 to 255 for Digits, 0 to 3 for BiasWidth, 0 to
// 65535 for the margins and the item height. The column clamps before storing, so column and cell
// agree. Plain truncation to eight bits would turn 300 digits into 44, and 65536 cut to sixteen
// bits would become 0.
TEST_F(ColumnTest, ValuesAreClampedToTheCellFieldsRange)
{
    TCellInfo &cell = StyledCell(0, 0);
    TVorColumn &c = Column(0);
    struct Case
    {
        std::function<void(int)> Set;
        std::function<int()> Column;
        std::function<int()> Cell;
        int Given;
        int Stored;
    };
    // The lambdas below capture this reference, so the setters must write into the existing record
    // and not replace it.
    const TCellRec &r = *cell.GetStyleRecord();
    const Case cases[] = {
        {[&](int v) { c.SetDigits(v); }, [&] { return c.GetDigits(); }, [&] { return int(r.Digits); }, 300, 255},
        {[&](int v) { c.SetDigits(v); }, [&] { return c.GetDigits(); }, [&] { return int(r.Digits); }, -4, 0},
        {[&](int v) { c.SetBiasWidth(v); }, [&] { return c.GetBiasWidth(); }, [&] { return int(r.BiasWidth); }, 9, 3},
        {[&](int v) { c.SetBiasWidth(v); }, [&] { return c.GetBiasWidth(); }, [&] { return int(r.BiasWidth); }, -1, 0},
        {[&](int v) { c.SetTextLMargin(v); }, [&] { return c.GetTextLMargin(); }, [&] { return int(r.TextLMargin); },
         70000, 65535},
        {[&](int v) { c.SetTextBMargin(v); }, [&] { return c.GetTextBMargin(); }, [&] { return int(r.TextBMargin); },
         -5, 0},
        {[&](int v) { c.SetGraphicRMargin(v); }, [&] { return c.GetGraphicRMargin(); },
         [&] { return int(r.GraphicRMargin); }, 65536, 65535},
        {[&](int v) { c.SetComboItemHeight(v); }, [&] { return c.GetComboItemHeight(); },
         [&] { return int(r.ComboItemHeight); }, 100000, 65535},
        {[&](int v) { c.SetMaxLength(v); }, [&] { return c.GetMaxLength(); }, [&] { return int(r.MaxLength); }, -7, 0},
    };
    // The cases run in order on one column, so each starts from what the previous one stored:
    // Digits goes to 255 with 300, then to 0 with -4.
    for (const Case &t : cases) {
        t.Set(t.Given);
        EXPECT_EQ(t.Column(), t.Stored) << t.Given;
        EXPECT_EQ(t.Cell(), t.Stored) << t.Given;
    }
    // A new record of the column starts from the clamped values too.
    c.SetDigits(1000);
    // This cell gets its record after the setter ran, so the value comes from the column when the
    // record is made, not from a push.
    EXPECT_EQ(StyledCell(4, 0).GetStyleRecord()->Digits, 255);
}

// Names are compared without regard to case, so "AMOUNT" collides with "Amount". The refused
// column keeps its former name, here the empty one.
TEST_F(ColumnTest, DuplicateColumnNameIsRefused)
{
    Column(0).SetName("Amount");
    Column(1).SetName("AMOUNT");
    // An ASSERT, because LastCall below needs a recorded call to read.
    ASSERT_EQ(prompts.CallCount(), 1);
    EXPECT_EQ(prompts.LastCall().Text, QString::fromUtf8("名为 AMOUNT 的列已经存在"));
    EXPECT_EQ(prompts.LastCall().Caption, QString::fromUtf8("提示"));
    EXPECT_EQ(prompts.LastCall().Flags, MB_OK | MB_ICONINFORMATION);
    EXPECT_EQ(Column(1).GetName(), "");
    Column(0).SetName("amount");
    EXPECT_EQ(prompts.CallCount(), 2) << "a case-only rename finds its own key";
    EXPECT_EQ(Column(0).GetName(), "Amount");
    Column(2).SetName("");
    Column(3).SetName("");
    EXPECT_EQ(prompts.CallCount(), 2) << "any number of columns may be unnamed";
    ExpectConsistent(sheet);
}

// While the sheet loads, a duplicate is not refused and no prompt appears: the later column takes
// the name and the earlier one is left unnamed.
TEST_F(ColumnTest, ALoadingSheetMovesAColumnName)
{
    Column(0).SetName("Amount");
    sheet.SetLoading(true);
    Column(4).SetName("amount");
    sheet.SetLoading(false);
    EXPECT_EQ(prompts.CallCount(), 0);
    EXPECT_EQ(Column(0).GetName(), "");
    EXPECT_EQ(Column(4).GetName(), "amount");
    ExpectConsistent(sheet);
    Column(0).SetName("Amount2");
    // Cutting the sheet to three columns removes column 4 while it still holds a name; the
    // bookkeeping has to stay consistent after that too.
    sheet.SetCols(3);
    ExpectConsistent(sheet);
}

TEST_F(ColumnTest, RichTextTypeConvertsOnlyCellsWhoseTypeChanges)
{
    // The factory is static and thus shared by every sheet in the process, which is why the test
    // removes it again at its end.
    TSheetModel::SetCellRichEditFactory([] { return std::make_unique<FakeRichEdit>(); });
    TCellInfo &plain = Cell(0, 1);
    plain.SetText("plain");
    TCellInfo &rich = Cell(1, 1);
    // This cell is rich before the column changes. Converting it a second time would replace "Bold
    // Font" with the sheet's Tahoma.
    rich.SetCellType(ctRichEdit);
    rich.SetRichTextBytes("{rtf|Bold Font|formatted}");
    TCellInfo &styled = StyledCell(2, 1);
    styled.SetText("styled");

    Column(1).SetCellType(ctRichEdit);
    EXPECT_EQ(plain.GetRichText(), QByteArray("{rtf|Tahoma|plain}"));
    EXPECT_FALSE(plain.HasFont()) << "the sheet's font is used without giving the cell one";
    EXPECT_EQ(styled.GetCellType(), ctRichEdit);
    EXPECT_EQ(styled.GetRichText(), QByteArray("{rtf|Tahoma|styled}"));
    EXPECT_EQ(rich.GetRichText(), QByteArray("{rtf|Bold Font|formatted}")) << "already rich: kept";

    // The way back extracts the text from the rich bytes and clears them, so "{rtf|Tahoma|plain}"
    // becomes "plain" again.
    Column(1).SetCellType(ctEdit);
    EXPECT_EQ(plain.GetText(), "plain");
    EXPECT_TRUE(plain.GetRichText().isEmpty());
    EXPECT_EQ(styled.GetText(), "styled");
    EXPECT_EQ(sheet.GetUpdateCount(), 0);
    // Without this, later tests in the same process would keep creating fake editors.
    TSheetModel::SetCellRichEditFactory(nullptr);
}

TEST_F(ColumnTest, ItemsAndPictureReachOnlyCellsThatOwnOne)
{
    TCellInfo &owner = Cell(0, 0);
    // Called for its effect: asking for the list gives the cell one of its own, which the column's
    // push then reaches.
    owner.GetItems();
    TCellInfo &reader = Cell(1, 0);
    Column(0).SetItems({"a", "b"});
    EXPECT_EQ(owner.GetItems(), (QStringList{"a", "b"}));
    // Has to be checked before GetItems is called on this cell, since that call can create the
    // list.
    EXPECT_FALSE(reader.HasItems());
    EXPECT_EQ(reader.GetItems(), (QStringList{"a", "b"}));

    owner.GetGraphic();
    // The picture is loaded in place through a reference, with no column setter involved, and the
    // change must still arrive at the cell that owns a graphic.
    ASSERT_TRUE(Column(0).GetPicture().LoadFromBytes(BitmapBytes(3, 2)));
    EXPECT_EQ(owner.GetGraphic().Size(), QSize(3, 2));
    EXPECT_FALSE(Cell(2, 0).HasGraphic());

    Column(0).SetChangeLock(true);
    Column(0).SetItems({"z"});
    EXPECT_EQ(owner.GetItems(), (QStringList{"a", "b"})) << "ChangeLock stops the push";
    // Unlocking does not make up for the push that was held back: the list still reads "a", "b"
    // further down.
    Column(0).SetChangeLock(false);
    sheet.SetLoading(true);
    Column(0).SetItems({"y"});
    sheet.SetLoading(false);
    EXPECT_EQ(owner.GetItems(), (QStringList{"a", "b"})) << "no push while loading";
}

TEST_F(ColumnTest, WidthsKeepRightEdgesAndRaiseTheEvent)
{
    std::vector<int> changed;
    sheet.Events().OnColWidthChanged = [&](TObject *, int index) { changed.push_back(index); };
    Column(2).SetWidth(100);
    EXPECT_EQ(Column(2).GetWidth(), 100);
    // On a sheet measured in pixels the physical width equals the pixel width.
    EXPECT_EQ(Column(2).GetPhyWidth(), 100.0);
    // Five columns of 60 and one of 100 give 400.
    EXPECT_EQ(Column(5).GetRightEdge(), 400);
    EXPECT_EQ(sheet.GetPageWidth(), 460);
    sheet.SetLoading(true);
    // The event stays silent while loading, but the right edges must still be updated, which the
    // consistency check covers.
    Column(3).SetWidth(10);
    sheet.SetLoading(false);
    EXPECT_EQ(changed, std::vector<int>{2}) << "no event while loading";
    ExpectConsistent(sheet);

    // A negative width is raised to 0, and the column still counts as visible. Zero width and
    // hidden are separate states.
    Column(1).SetPhyWidth(-5);
    EXPECT_EQ(Column(1).GetWidth(), 0);
    EXPECT_EQ(Column(1).GetPhyWidth(), 0.0);
    EXPECT_TRUE(Column(1).GetVisible()) << "a zero width does not hide the column";
    ExpectConsistent(sheet);
}

// A hidden column reports width 0, so its 75 pixels have to be remembered elsewhere. Column 5 then
// ends at 5 x 60 = 300, and at 375 once the column is shown again. Hiding and showing raise the
// event once each.
TEST_F(ColumnTest, HidingAndShowingRestoresThePixelWidth)
{
    std::vector<int> changed;
    sheet.Events().OnColVisibleChanged = [&](TObject *, int index) { changed.push_back(index); };
    Column(1).SetWidth(75);
    Column(1).SetVisible(false);
    EXPECT_EQ(Column(1).GetWidth(), 0);
    EXPECT_EQ(Column(5).GetRightEdge(), 300);
    Column(1).SetVisible(true);
    EXPECT_EQ(Column(1).GetWidth(), 75);
    EXPECT_EQ(Column(5).GetRightEdge(), 375);
    EXPECT_EQ(changed, (std::vector<int>{1, 1}));
    ExpectConsistent(sheet);
}

// Going from 60 to 0 and from 0 to 30 each costs one recalculation, because a hidden line can
// change what a formula reads. From 30 to 40 nothing crosses zero, so no pass runs.
TEST_F(ColumnTest, WidthCrossingZeroRecalculatesFormulas)
{
    const int passes = sheet.Formulas().PassCount();
    Column(0).SetWidth(0);
    EXPECT_EQ(sheet.Formulas().PassCount(), passes + 1);
    Column(0).SetWidth(30);
    EXPECT_EQ(sheet.Formulas().PassCount(), passes + 2);
    Column(0).SetWidth(40);
    EXPECT_EQ(sheet.Formulas().PassCount(), passes + 2);
}

// Three setters ask for three title bar repaints. A change made while loading or inside
// BeginUpdate adds none, and EndUpdate does not add it to this count afterwards.
TEST_F(ColumnTest, TitleChangesRepaintTheTitleBarUnlessLoadingOrLocked)
{
    TVorColumnTitle &title = *Column(0).GetTitle();
    damage.Clear();
    title.SetCaption("Name");
    title.SetAlignment(taLeftJustify);
    title.SetColor(clRed);
    EXPECT_EQ(damage.Damage().ColumnTitleBar, 3);
    sheet.SetLoading(true);
    title.SetCaption("Other");
    sheet.SetLoading(false);
    sheet.BeginUpdate();
    title.SetCaption("Third");
    sheet.EndUpdate();
    EXPECT_EQ(damage.Damage().ColumnTitleBar, 3);
}

// Assigning a field name is enough to raise the flag, even though no dataset exists to bind the
// column to.
TEST_F(ColumnTest, FieldNameMarksTheLayoutAsTheUsers)
{
    EXPECT_FALSE(sheet.GetColumnsSetByUser());
    Column(0).SetFieldName("PatientName");
    EXPECT_EQ(Column(0).GetFieldName(), "PatientName");
    EXPECT_FALSE(Column(0).HasBoundField()) << "no dataset";
    EXPECT_TRUE(sheet.GetColumnsSetByUser());
}

// No cell is created here, so the column answers for the position whatever the row. A column index
// beyond the sheet falls back to ctEdit instead of failing.
TEST_F(ColumnTest, DefaultsByPositionComeFromTheColumn)
{
    Column(3).SetHorAlignment(taCenter);
    Column(3).SetCellType(ctDate);
    EXPECT_EQ(sheet.DefaultHorAlignment(99, 3), taCenter);
    EXPECT_EQ(sheet.DefaultCellType(0, 3), ctDate);
    EXPECT_EQ(sheet.DefaultCellType(0, 42), ctEdit);
}

TEST(ColumnUnits, HidingAndShowingOnAMillimetreSheetRestoresTheUnitWidth)
{
    // The unit as a loaded template leaves it.
    TSheetModel sheet;
    sheet.SetUnitTypeQuiet(utMillimeter);
    TVorColumn &column = *sheet.GetColumn(2);
    column.SetPhyWidth(20.0);
    EXPECT_EQ(column.GetWidth(), 76) << "96 x 20 / 25.4 = 75.59";
    EXPECT_EQ(column.GetSavedPhyWidth(), 20.0);
    column.SetVisible(false);
    EXPECT_EQ(column.GetWidth(), 0);
    EXPECT_EQ(column.GetPhyWidth(), 0.0);
    column.SetVisible(true);
    // The width is restored from the saved 20.0 mm, not from the pixels: 76 pixels would convert
    // back to about 20.11 mm.
    EXPECT_EQ(column.GetPhyWidth(), 20.0);
    EXPECT_EQ(column.GetWidth(), 76);

    column.SetWidth(60);
    // 60 x 25.4 / 96 = 15.875, so column widths keep their fraction, unlike the row height below.
    EXPECT_DOUBLE_EQ(column.GetPhyWidth(), 15.875);
    sheet.AppendCols(1, false);
    EXPECT_DOUBLE_EQ(sheet.GetColumn(6)->GetPhyWidth(), 15.875) << "unit width of the copied pixel width";
    sheet.InsertRows(1, 1, false);
    EXPECT_EQ(sheet.GetRowRecord(1).PhyHeight, 5.0) << "18 pixels are 4.76 mm, kept whole";
    ExpectConsistent(sheet);
}
