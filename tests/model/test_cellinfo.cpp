/*
 * Exercises a single cell of a TSheetModel: where its style record takes its first values from,
 * and what a write to its text, font, picture or rich text sets off elsewhere in the sheet. A test
 * gets its cell through EnsureCell, acts on it, and reads the outcome from the cell's getters,
 * from the ModelDamageLog that collects repaints, or from a FakeSeam that answers as the data
 * binding. Repaints add up in the log, so a test that counts them clears it after its setup. The
 * fixture is built anew for each test, so no sheet state carries over.
 */
#include <gtest/gtest.h>

#include "model/SheetModel.h"
#include "platform/ByteStream.h"
#include "platform/Exception.h"
#include "platform/picture/Picture.h"
#include "support/model/Consistency.h"
#include "support/model/FakeRichEdit.h"
#include "support/model/ModelDamageLog.h"
#include "support/model/PictureBytes.h"

#include <set>

namespace {

// Binding answers for one cell, and a record of what was written through.
class FakeSeam : public TGridDataBinding, public TGridDataMutation
{
public:
    // With -1 the fake matches no real cell. WriteFieldText looks at Row and Col only, so a test
    // can leave Kind at None and still have its writes recorded.
    int Row = -1, Col = -1;
    TDataFieldKind Kind = TDataFieldKind::None;
    bool Detail = false;
    QString FieldText;
    QStringList Written;
    // Makes a write to the matching cell throw before it is recorded, so Written does not grow.
    bool Refuse = false;

    // Detail decides which query carries Kind: this one by cell, or ColumnFieldKind by column. The
    // other then answers None, so one cell is never master and detail at once.
    TDataFieldKind MasterFieldKind(int row, int col) const override
    {
        return !Detail && row == Row && col == Col ? Kind : TDataFieldKind::None;
    }
    bool IsDetailDataCell(int row, int col) const override { return Detail && row == Row && col == Col; }
    // Has no row to look at, so it answers for the whole column; IsDetailDataCell narrows that
    // down to the one row.
    TDataFieldKind ColumnFieldKind(int col) const override
    {
        return Detail && col == Col ? Kind : TDataFieldKind::None;
    }
    bool MasterFieldText(int row, int col, QString &text) const override
    {
        // In detail mode MasterFieldKind answers None, so this returns false there too and leaves
        // the caller's text untouched.
        if (MasterFieldKind(row, col) == TDataFieldKind::None)
            return false;
        text = FieldText;
        return true;
    }
    bool WriteFieldText(int row, int col, const QString &text) override
    {
        // The position is tested before Refuse, so a refusing seam still lets the other cells of
        // the sheet take their texts.
        if (row != Row || col != Col)
            return false;
        if (Refuse)
            throw Exception("field is read-only");
        Written.append(text);
        return true;
    }
};

class CellTest : public ::testing::Test
{
protected:
    TSheetModel sheet;
    // Initialised from the sheet, so it has to be declared after it; members are destroyed in
    // reverse order, which ends the log before the sheet it watches.
    TModelDamageLog damage{sheet};
    TVorColumn &Column(int c) { return *sheet.GetColumn(c); }
    TCellInfo &Cell(int r, int c) { return *sheet.EnsureCell(r, c); }
    // Counts single-cell repaints only. A repaint of the whole grid is kept apart in WholeGrid and
    // does not raise this number.
    int CellRepaints() const { return int(damage.Damage().Cells.size()); }
    FakeSeam &InstallSeam()
    {
        auto seam = std::make_unique<FakeSeam>();
        // Taken before the move, which empties the pointer. The reference is good only as long as
        // the sheet holds on to the seam.
        FakeSeam &ref = *seam;
        sheet.SetDataSeams(std::move(seam));
        return ref;
    }
};

} // namespace

TEST_F(CellTest, StyleRecordStartsFromTheColumnAndAnswersTheSame)
{
    Column(1).SetWordWrap(true);
    Column(1).SetReadOnly(true);
    Column(1).SetBackColor(clYellow);
    Column(1).SetHorAlignment(taRightJustify);
    Column(1).SetTag("col");
    TCellInfo &cell = Cell(2, 1);
    EXPECT_FALSE(cell.HasStyle());
    EXPECT_TRUE(cell.GetWordWrap());
    EXPECT_TRUE(cell.GetReadOnly());
    EXPECT_EQ(cell.GetBackColor(), clYellow);
    EXPECT_EQ(cell.GetHorAlignment(), taRightJustify);
    EXPECT_FALSE(cell.HasStyle()) << "getters never create the record";

    // Writing one property forces the record into being. The four column values must be copied
    // into it, or setting a tag would change how the cell looks. The column's tag is "col", so
    // reading "own" shows the cell's write winning.
    cell.SetTag("own");
    ASSERT_TRUE(cell.HasStyle());
    EXPECT_TRUE(cell.GetWordWrap());
    EXPECT_TRUE(cell.GetReadOnly());
    EXPECT_EQ(cell.GetBackColor(), clYellow);
    EXPECT_EQ(cell.GetHorAlignment(), taRightJustify);
    EXPECT_EQ(cell.GetTag(), "own");
}

TEST_F(CellTest, NewRecordHasLinesNoFramesAndNoMerge)
{
    TCellInfo &cell = Cell(0, 0);
    // Makes the record without writing a property, so what follows reads the untouched starting
    // values.
    cell.EnsureCellStyle();
    const TCellRec &rec = *cell.GetStyleRecord();
    for (quint32 line : {cfTopLine, cfLeftLine, cfRightLine, cfBottomLine, cfShown})
        EXPECT_TRUE(rec.Flag(line));
    for (quint32 frame : {cfTopFrame, cfLeftFrame, cfRightFrame, cfBottomFrame, cfChecked, cfCtl3D})
        EXPECT_FALSE(rec.Flag(frame));
    EXPECT_EQ(rec.LeftFrameWidth + rec.TopFrameWidth + rec.RightFrameWidth + rec.BottomFrameWidth, 4);
    // ORing the four colours gives 0 only if each one is 0, so one comparison covers all four
    // sides.
    EXPECT_EQ(rec.LeftFrameColor | rec.TopFrameColor | rec.RightFrameColor | rec.BottomFrameColor, 0);
    EXPECT_EQ(rec.Rows, 1);
    EXPECT_EQ(rec.Cols, 1);
    // Row, column and item 0 are real positions, so -1 has to stand for no merge master, no
    // selected item and no next tab cell.
    EXPECT_EQ(rec.MergeMasterRow, -1);
    EXPECT_EQ(rec.MergeMasterCol, -1);
    EXPECT_EQ(rec.ItemIndex, -1);
    EXPECT_EQ(rec.TabNextRow, -1);
    EXPECT_EQ(rec.TabNextCol, -1);
    EXPECT_EQ(rec.Value, Variant::FromInteger(0));
    // Column defaults that a record copies.
    EXPECT_TRUE(rec.Flag(cfThousandSept));
    EXPECT_TRUE(rec.Flag(cfDirectInput));
    EXPECT_TRUE(rec.StyleFlag(csPrintable));
    EXPECT_EQ(rec.Digits, 2);
    EXPECT_EQ(rec.ComboItemHeight, 13);
    EXPECT_EQ(rec.TextLMargin, 3);
    EXPECT_EQ(rec.TextRMargin, 4);
    EXPECT_EQ(rec.VerticalTextSpace, 3);
    EXPECT_EQ(rec.GetIncrement(), 1.0L);
    EXPECT_EQ(rec.BackColor, clWhite);
    EXPECT_EQ(rec.Format(fmVerAlignment), quint32(vtaCenter));
    EXPECT_EQ(rec.Format(fmGraphicHorAlign), quint32(taCenter));
}

TEST_F(CellTest, BoundFieldsChooseTheCellTypeOfANewRecord)
{
    FakeSeam &seam = InstallSeam();
    seam.Row = 1;
    seam.Col = 0;
    struct Case
    {
        TDataFieldKind Kind;
        bool Detail;
        TCellType Expected;
    };
    const Case cases[] = {
        {TDataFieldKind::Boolean, false, ctCheckBox}, {TDataFieldKind::DateTime, false, ctDate},
        {TDataFieldKind::Other, false, ctCombo},      {TDataFieldKind::Boolean, true, ctCheckBox},
        {TDataFieldKind::DateTime, true, ctDate},     {TDataFieldKind::Other, true, ctCombo},
        {TDataFieldKind::None, false, ctCombo},
    };
    // ctCombo differs from both ctCheckBox and ctDate, so a ctCombo result shows that the type
    // came from the column. Boolean and DateTime fields override it, for master and detail cells
    // alike; Other and None do not.
    Column(0).SetCellType(ctCombo);
    for (const Case &c : cases) {
        seam.Kind = c.Kind;
        seam.Detail = c.Detail;
        // The type is chosen when the record is made. Without freeing the cell, the record of the
        // previous case would stay and answer for this one.
        sheet.FreeCell(1, 0);
        TCellInfo &cell = Cell(1, 0);
        cell.EnsureCellStyle();
        EXPECT_EQ(cell.GetCellType(), c.Expected) << int(c.Kind) << " detail " << c.Detail;
    }
}

TEST_F(CellTest, CheckedValuesMakeACheckBoxOnlyWithoutARecord)
{
    FakeSeam &seam = InstallSeam();
    seam.Row = 0;
    seam.Col = 2;
    seam.Kind = TDataFieldKind::Other;
    Column(2).SetValueChecked("Y");
    Column(2).SetValueUnChecked("N");
    TCellInfo &cell = Cell(0, 2);
    // Without a record the answer is worked out on each call, and the column's checked and
    // unchecked values turn it into a check box. EnsureCellStyle then fixes the type in the
    // record, where those values play no part, so the answer changes although nothing was set.
    EXPECT_EQ(cell.GetCellType(), ctCheckBox);
    cell.EnsureCellStyle();
    EXPECT_EQ(cell.GetCellType(), ctEdit);
}

TEST_F(CellTest, SettersRepaintOnlyOutsideTheUpdateBracket)
{
    TCellInfo &cell = Cell(1, 1);
    damage.Clear();
    cell.SetBackColor(clRed);
    EXPECT_EQ(CellRepaints(), 1);
    EXPECT_EQ(damage.Damage().Cells.first(), QPoint(1, 1));
    cell.SetBackColor(clRed);
    EXPECT_EQ(CellRepaints(), 1) << "an equal value changes nothing";
    cell.SetTag("quiet");
    EXPECT_EQ(CellRepaints(), 1) << "Tag does not affect the display";

    // Neither write inside the bracket logs the cell, so the count stays at 1. EndUpdate makes up
    // for both with a single repaint of the whole grid, while the values themselves are stored at
    // once.
    sheet.BeginUpdate();
    cell.SetBackColor(clBlue);
    cell.SetWordWrap(true);
    EXPECT_EQ(CellRepaints(), 1);
    sheet.EndUpdate();
    EXPECT_EQ(cell.GetBackColor(), clBlue);
    EXPECT_TRUE(cell.GetWordWrap());
    EXPECT_EQ(damage.Damage().WholeGrid, 1);
}

TEST_F(CellTest, AlignmentWriteTouchesOnlyItsBits)
{
    TCellInfo &cell = Cell(0, 0);
    cell.SetCellType(ctCombo);
    cell.EnsureCellStyle();
    // Value type, alignment and cell type share one packed word. Setting a neighbour directly in
    // the record shows whether the alignment setter masks its own bits or overwrites the word.
    cell.GetStyleRecord()->SetFormat(fmValueType, vtCurrency);
    cell.SetHorAlignment(taCenter);
    EXPECT_EQ(cell.GetHorAlignment(), taCenter);
    EXPECT_EQ(cell.GetValueType(), vtCurrency);
    EXPECT_EQ(cell.GetCellType(), ctCombo);
}

TEST_F(CellTest, SameTextDoesNothing)
{
    TCellInfo &cell = Cell(0, 0);
    int changes = 0;
    sheet.Events().OnChange = [&](TObject *, int, int) { ++changes; };
    cell.SetText("=A2+1");
    EXPECT_EQ(changes, 1);
    damage.Clear();
    // Counted after the first write, so any later pass must come from the second. An equal text
    // has to return before the event, the repaint and the recalculation.
    const int passes = sheet.Formulas().PassCount();
    cell.SetText("=A2+1");
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(damage.Damage().IsEmpty());
    EXPECT_EQ(sheet.Formulas().PassCount(), passes);
    EXPECT_EQ(sheet.Formulas().Cells().GetCount(), 1);
}

TEST_F(CellTest, FormulaTextsJoinAndLeaveTheFormulaList)
{
    TCellInfo &cell = Cell(0, 0);
    int updates = 0;
    sheet.Events().OnUpdateData = [&](TObject *sender, int row, int col) {
        EXPECT_EQ(sender, sheet.Sender()) << "a sheet without a control names none";
        EXPECT_EQ(row, 0);
        EXPECT_EQ(col, 0);
        ++updates;
    };
    // The cell is A1 itself, so this formula refers to its own cell; it joins the list all the
    // same.
    cell.SetText("=A1+1");
    EXPECT_EQ(sheet.Formulas().Cells().IndexOf(&cell), 0);
    cell.SetText("=B1");
    EXPECT_EQ(sheet.Formulas().Cells().GetCount(), 1) << "no duplicates";
    cell.SetText("12");
    EXPECT_EQ(sheet.Formulas().Cells().GetCount(), 0);
    // The list was emptied by "12" just before, so a count of 0 here means that this text did not
    // join it.
    cell.SetText("==A1");
    EXPECT_EQ(sheet.Formulas().Cells().GetCount(), 0) << "two equals signs make plain text";
    // OnUpdateData fires once per changed text, formula or not: four writes, four calls.
    EXPECT_EQ(updates, 4);
}

TEST_F(CellTest, TextReplacesCornerTextsOnlyWhenNotEmpty)
{
    TCellInfo &cell = Cell(0, 0);
    cell.EnsureCellStyle();
    cell.GetStyleRecord()->SetLeftText("L");
    cell.GetStyleRecord()->SetRightText("R");
    // "x" clears both corner texts, so the empty text after it finds nothing left to clear.
    cell.SetText("x");
    cell.SetText("");
    EXPECT_EQ(cell.GetLeftText(), "");
    EXPECT_EQ(cell.GetRightText(), "");
    cell.GetStyleRecord()->SetLeftText("L");
    // The text is already empty, so this write is an equal one and does nothing. The "y" after it
    // makes the next empty text a real change, and only that one shows that an empty text spares
    // the corner texts.
    cell.SetText("");
    cell.SetText("y");
    cell.GetStyleRecord()->SetLeftText("L");
    cell.SetText("");
    EXPECT_EQ(cell.GetLeftText(), "L") << "an empty text keeps the corner texts";
}

TEST_F(CellTest, ComboTextSelectsItsItemWithoutRegardToCase)
{
    TCellInfo &cell = Cell(0, 0);
    cell.SetCellType(ctCombo);
    cell.SetItems({"a", "b"});
    // "c" comes after "a" on purpose: the index has to drop from 0 to -1 and not stay at the last
    // match.
    const std::pair<const char *, int> cases[] = {{"b", 1}, {"B", 1}, {"a", 0}, {"c", -1}};
    for (auto [text, index] : cases) {
        cell.SetText(text);
        // The field is read as well as the getter, which proves that SetText stored the index and
        // the getter did not merely look it up.
        EXPECT_EQ(cell.GetStyleRecord()->ItemIndex, index) << text;
        EXPECT_EQ(cell.GetItemIndex(), index) << text;
    }
}

TEST_F(CellTest, LoadingStoresTextWithoutEventsOrWriteThrough)
{
    FakeSeam &seam = InstallSeam();
    seam.Row = 0;
    seam.Col = 3;
    int changes = 0;
    sheet.Events().OnChange = [&](TObject *, int, int) { ++changes; };
    // The indicator sits on the cell's own column, where a typed text resets it to -1. A text set
    // while loading must leave it, since loading is no edit by the user.
    sheet.SetSortIndicatorCol(3);

    TCellInfo &cell = Cell(0, 3);
    sheet.SetLoading(true);
    cell.SetText("loaded");
    sheet.SetLoading(false);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(seam.Written.isEmpty());
    EXPECT_EQ(sheet.GetSortIndicatorCol(), 3);

    cell.SetText("typed");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(seam.Written, QStringList{"typed"});
    EXPECT_EQ(sheet.GetSortIndicatorCol(), -1);
}

TEST_F(CellTest, BoundCellsShowTheirField)
{
    FakeSeam &seam = InstallSeam();
    seam.Row = 1;
    seam.Col = 1;
    seam.Kind = TDataFieldKind::Other;
    seam.FieldText = "from field";
    TCellInfo &bound = Cell(1, 1);
    // The seam accepts this write, but GetText asks the binding first and gets FieldText, so the
    // written text is not what shows.
    bound.SetText("ignored");
    EXPECT_EQ(bound.GetText(), "from field");

    TCellInfo &dangling = Cell(2, 2);
    dangling.SetText("stored");
    // Once a field name is set, the stored text no longer shows. The seam has no field for this
    // cell, so the answer is empty instead of "stored".
    dangling.SetFieldName("NoSuchField");
    EXPECT_EQ(dangling.GetText(), "");
}

TEST_F(CellTest, RefusedWriteThroughKeepsTheText)
{
    FakeSeam &seam = InstallSeam();
    seam.Row = 0;
    seam.Col = 0;
    TCellInfo &cell = Cell(0, 0);
    cell.SetText("before");
    // Switched on only now, so that "before" gets stored. Kind stays None, so GetText reads the
    // cell's own text and shows that the failed write did not replace it.
    seam.Refuse = true;
    EXPECT_THROW(cell.SetText("after"), Exception);
    EXPECT_EQ(cell.GetText(), "before");
}

TEST_F(CellTest, FontStartsAsTheSheetFontAndRepaintsOnChange)
{
    TCellInfo &cell = Cell(0, 0);
    EXPECT_FALSE(cell.HasFont());
    // Reading the font gives the cell one of its own, so HasFont turns true after a mere getter
    // call. The style getters behave differently and create nothing.
    EXPECT_EQ(cell.GetFont().Name, "Tahoma");
    EXPECT_TRUE(cell.HasFont());
    damage.Clear();
    FontData font = cell.GetFont();
    font.Size = 14;
    cell.SetFont(font);
    EXPECT_EQ(CellRepaints(), 1);
    // Loading holds back the repaint but not the value: the bold style must be there afterwards.
    sheet.SetLoading(true);
    font.Style = fsBold;
    cell.SetFont(font);
    sheet.SetLoading(false);
    EXPECT_EQ(CellRepaints(), 1) << "no repaint while loading";
    EXPECT_EQ(cell.GetFont().Style, fsBold);
}

TEST_F(CellTest, ChangingAComboPickListResetsTheIndex)
{
    Column(0).SetItems({"x", "y"});
    TCellInfo &cell = Cell(0, 0);
    cell.SetCellType(ctRadioButton);
    EXPECT_EQ(cell.GetItems(), (QStringList{"x", "y"})) << "copied from the column";
    cell.GetStyleRecord()->ItemIndex = 1;
    damage.Clear();
    cell.SetItems({"p"});
    EXPECT_EQ(cell.GetStyleRecord()->ItemIndex, 1) << "radio buttons keep their index";
    EXPECT_EQ(CellRepaints(), 1);

    cell.SetCellType(ctCombo);
    // Index 0 would be valid in the new list too, so reading -1 afterwards shows a true reset and
    // not a range check.
    cell.GetStyleRecord()->ItemIndex = 0;
    cell.SetItems({"q", "r"});
    EXPECT_EQ(cell.GetStyleRecord()->ItemIndex, -1);
}

TEST_F(CellTest, PictureCopiesTheColumnsAndRepaintsOnChange)
{
    ASSERT_TRUE(Column(0).GetPicture().LoadFromBytes(BitmapBytes(4, 3)));
    TCellInfo &cell = Cell(0, 0);
    EXPECT_EQ(cell.GetGraphic().Size(), QSize(4, 3));
    damage.Clear();
    // Changes the cell's picture in place, without a setter of the cell; the repaint comes from
    // the picture's change hook.
    ASSERT_TRUE(cell.GetGraphic().LoadFromBytes(BitmapBytes(2, 2)));
    EXPECT_EQ(CellRepaints(), 1);
    EXPECT_EQ(Column(0).GetPicture().Size(), QSize(4, 3)) << "the column's picture is not shared";

    Picture other;
    ASSERT_TRUE(other.LoadFromBytes(BitmapBytes(5, 5)));
    damage.Clear();
    cell.SetGraphic(other);
    EXPECT_EQ(CellRepaints(), 1) << "one repaint for an assignment";
    EXPECT_EQ(cell.GetGraphic().Size(), QSize(5, 5));
    // The assigned picture was a free-standing one. Had SetGraphic taken over its hook along with
    // the image, this change would go unnoticed.
    cell.GetGraphic().Clear();
    EXPECT_EQ(CellRepaints(), 2) << "the change hook survives SetGraphic";
}

TEST_F(CellTest, RichTextRoundTripThroughTheCellType)
{
    // Lives until the end of the test. Without an installed control a rich cell shows its stored
    // text, as a later test checks.
    RichEditInstalled richEdit;
    TCellInfo &cell = Cell(0, 0);
    cell.SetText("abc");
    cell.SetCellType(ctRichEdit);
    // The fake writes its RTF as {rtf|font|text}, so this one string shows both the text that was
    // converted and the font used.
    EXPECT_EQ(cell.GetRichText(), QByteArray("{rtf|Tahoma|abc}"));
    EXPECT_EQ(cell.GetText(), "abc");
    cell.SetRichTextBytes("{rtf|Tahoma|rich}");
    EXPECT_EQ(cell.GetText(), "rich") << "a rich cell answers its RTF's plain text";
    // Leaving the rich type turns the RTF back into plain text, so the cell keeps "rich" and not
    // the older "abc". The bytes are emptied, yet HasRichText still answers true: it does not
    // promise any content.
    cell.SetCellType(ctEdit);
    EXPECT_EQ(cell.GetText(), "rich");
    EXPECT_TRUE(cell.HasRichText());
    EXPECT_TRUE(cell.GetRichText().isEmpty());

    MemoryStream stream;
    stream.WriteBytes("head");
    cell.SetRichTextBytes("{rtf}");
    cell.SaveRichText(stream);
    EXPECT_EQ(stream.Data(), QByteArray("head{rtf}"));
}

TEST_F(CellTest, RichTextOfATextWriteUsesTheCellFont)
{
    RichEditInstalled richEdit;
    TCellInfo &cell = Cell(0, 0);
    cell.SetCellType(ctRichEdit);
    // The font must be set before the text, because the RTF is made during SetText with the font
    // the cell has then.
    FontData font = cell.GetFont();
    font.Name = "SimHei";
    cell.SetFont(font);
    cell.SetText("hello");
    EXPECT_EQ(cell.GetRichText(), QByteArray("{rtf|SimHei|hello}"));
}

TEST_F(CellTest, WithoutARichTextControlRichCellsShowTheirStoredText)
{
    TCellInfo &cell = Cell(0, 0);
    cell.SetText("plain");
    cell.SetCellType(ctRichEdit);
    EXPECT_EQ(cell.GetText(), "plain");
    EXPECT_FALSE(cell.HasRichText());
}

TEST_F(CellTest, RichEditPoolKeepsThreeControls)
{
    RichEditInstalled richEdit;
    std::vector<ICellRichEdit *> seen;
    // Each level asks for a control from inside the callback of the level above, while that one is
    // still in use. Depth 4 therefore needs four controls at the same time. A std::function is
    // used so that the lambda can call itself by name.
    std::function<void(int)> nest = [&](int depth) {
        sheet.WithCellTextRichEdit([&](ICellRichEdit *control) {
            seen.push_back(control);
            if (depth > 1)
                nest(depth - 1);
        });
    };
    nest(4);
    EXPECT_EQ(richEdit.Created, 4);
    // The set drops repeated pointers, so a size of 4 means that no control was lent out twice
    // while in use.
    EXPECT_EQ(std::set<ICellRichEdit *>(seen.begin(), seen.end()).size(), 4u);
    // Of the four controls three stay in the pool, just enough for this depth, so Created must not
    // rise.
    nest(3);
    EXPECT_EQ(richEdit.Created, 4) << "three pooled controls are reused";
}

TEST_F(CellTest, DestroyedCellsLeaveTheSheetsLists)
{
    // Must not be followed after FreeCell. The name index, the formula list and the merge list all
    // lead to the cell by pointer, so an entry left behind would dangle.
    TCellInfo *cell = &Cell(1, 1);
    cell->SetName("Gone");
    cell->SetText("=A1");
    sheet.Merges().Add(cell);
    sheet.FreeCell(1, 1);
    EXPECT_EQ(sheet.CellByName("gone"), nullptr);
    EXPECT_EQ(sheet.Formulas().Cells().GetCount(), 0);
    EXPECT_EQ(sheet.Merges().Masters().GetCount(), 0);
    ExpectConsistent(sheet);
}

TEST_F(CellTest, RichTextStreamsAppendAndEmptyCellsLoadNothing)
{
    TCellInfo &cell = Cell(1, 1);
    MemoryStream out(QByteArray("head"));
    // Position 1 tells appending from writing in place: a write at the position would overwrite
    // "ead".
    out.SetPosition(1);
    cell.SaveRichText(out);
    EXPECT_EQ(out.Data(), "head") << "no rich text, nothing written";

    FakeRichEdit editor;
    editor.SetPlainText("stale");
    cell.LoadRichTextIntoEditor(&editor);
    EXPECT_EQ(editor.PlainText(), "") << "a cell without rich text empties the control";
    // Both directions accept a null control and do nothing, so the cell still has no rich text
    // afterwards.
    cell.LoadRichTextIntoEditor(nullptr);
    cell.SaveRichTextFromEditor(nullptr);
    EXPECT_FALSE(cell.HasRichText());

    editor.SetPlainText("body");
    cell.SaveRichTextFromEditor(&editor);
    ASSERT_TRUE(cell.HasRichText());
    out.SetPosition(1);
    cell.SaveRichText(out);
    EXPECT_EQ(out.Data(), "head" + cell.GetRichText()) << "appended at the end, wherever the position was";

    FakeRichEdit reader;
    cell.LoadRichTextIntoEditor(&reader);
    EXPECT_EQ(reader.PlainText(), "body");
}

TEST_F(CellTest, ValueAndNumericResultWithoutARecord)
{
    TCellInfo &cell = Cell(0, 0);
    EXPECT_EQ(cell.GetCellValue(), Variant::FromInteger(0));
    damage.Clear();
    // The damage was cleared before the first flag write, so the later check covers both the
    // unchanged and the changed flag.
    cell.SetNumericResult(false);
    EXPECT_FALSE(cell.HasStyle()) << "an unchanged flag creates no record";
    cell.SetNumericResult(true);
    EXPECT_TRUE(cell.GetNumericResult());
    EXPECT_TRUE(damage.Damage().IsEmpty()) << "the flag does not repaint";
    cell.SetText("7");
    EXPECT_FALSE(cell.GetNumericResult()) << "a typed text is no formula result";
}

TEST_F(CellTest, CopyingACellKeepsTheTargetsPlace)
{
    TCellInfo &source = Cell(0, 0);
    source.SetBackColor(clRed);
    source.SetText("copy me");
    source.SetTag("t");
    FontData font = source.GetFont();
    font.Size = 20;
    source.SetFont(font);
    source.SetItems({"i"});

    TCellInfo &target = Cell(1, 1);
    target.SetName("Keep");
    // SetName has already made the record, which is why the pointer can be used without a check.
    target.GetStyleRecord()->Cols = 1;
    target.AssignCell(&source);
    EXPECT_EQ(target.GetBackColor(), clRed);
    EXPECT_EQ(target.GetText(), "copy me");
    EXPECT_EQ(target.GetTag(), "t");
    EXPECT_EQ(target.GetFont().Size, 20);
    EXPECT_EQ(target.GetItems(), QStringList{"i"});
    EXPECT_EQ(target.GetName(), "Keep");
    EXPECT_EQ(sheet.GetUpdateCount(), 0);

    // A source without a record resets the target to its column's defaults.
    TCellInfo &plain = Cell(2, 1);
    // Set after the target got its record, and the target is red by now, so aqua can only come
    // from the column as it is at the moment of copying. Both cells lie in column 1.
    Column(1).SetBackColor(clAqua);
    target.AssignCell(&plain);
    EXPECT_EQ(target.GetBackColor(), clAqua);
    EXPECT_EQ(target.GetName(), "Keep");
    EXPECT_EQ(target.GetFont(), sheet.GetFont()) << "own font kept, equal to the sheet's";
    EXPECT_TRUE(target.GetItems().isEmpty());
    ExpectConsistent(sheet);
}

TEST_F(CellTest, CopyingACellKeepsTheTargetsRichTextSpanAndName)
{
    TCellInfo &targetCell = *sheet.EnsureCell(1, 1);
    targetCell.SetName(QStringLiteral("Kept"));
    targetCell.SetRows(2);
    targetCell.SetCols(2);
    targetCell.SetRichTextBytes("{rtf kept}");
    TCellInfo &from = *sheet.EnsureCell(4, 4);
    from.SetText(QStringLiteral("plain"));
    // The source spans two rows but one column, so a target that still has two columns has kept
    // its own span.
    from.SetRows(2);
    targetCell.AssignCell(&from);
    EXPECT_EQ(targetCell.GetRichText(), QByteArray("{rtf kept}"));
    EXPECT_EQ(targetCell.GetRows(), 2);
    EXPECT_EQ(targetCell.GetCols(), 2);
    EXPECT_EQ(targetCell.GetName(), QStringLiteral("Kept"));
    EXPECT_EQ(targetCell.GetText(), QStringLiteral("plain"));
    ExpectConsistent(sheet);
}

TEST_F(CellTest, AFailingCopyStillLowersTheUpdateCount)
{
    FakeSeam &seam = InstallSeam();
    seam.Row = 1;
    seam.Col = 1;
    // Only cell (1, 1) refuses, so the source takes its text normally and the exception comes from
    // the text write inside AssignCell.
    seam.Refuse = true;
    TCellInfo &source = Cell(0, 0);
    source.SetText("x");
    source.SetBackColor(clRed);
    TCellInfo &target = Cell(1, 1);
    EXPECT_THROW(target.AssignCell(&source), Exception);
    EXPECT_EQ(sheet.GetUpdateCount(), 0);
    damage.Clear();
    // Green differs from both white and the copied red, so this is a real change wherever the copy
    // stopped. With the update count still raised, the cell would not be logged.
    target.SetBackColor(clGreen);
    EXPECT_EQ(CellRepaints(), 1) << "the sheet is not left locked";
}
