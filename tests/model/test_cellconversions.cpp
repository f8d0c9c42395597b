/*
 * Tests the setters that do more than store a value: value types and digits rewrite the text,
 * check states and combo texts go out to a bound data field, and corner texts and the 3D look
 * change other properties as well. A small in-memory field stands in for the data source; it keeps
 * what was written, so a later read through the cell returns it. The fixture gathers change and
 * update events as text in the order they are raised. Table-driven tests build a new sheet per
 * case so that no type, record or binding carries over.
 */
#include <gtest/gtest.h>

#include "model/SheetModel.h"
#include "platform/Exception.h"
#include "support/model/ModelDamageLog.h"
#include "support/model/Options.h"

#include <functional>

namespace {

// One bound cell at (Row, Col): a master field, or with Detail a detail
// record's column field. Records what the cell writes through.
class FieldSeam : public TGridDataBinding, public TGridDataMutation
{
public:
    // The fields are public so that a test can arrange the binding and read back the result. The
    // defaults bind cell (1, 1) as a master field.
    int Row = 1, Col = 1;
    TDataFieldKind Kind = TDataFieldKind::Other;
    // Chooses which half of the interface answers: the master methods turn the cell away when this
    // is set, the detail methods when it is not.
    bool Detail = false;
    QString Text;
    bool BoolValue = false;
    QString EditMask;
    QStringList Written; // texts, and "true"/"false" for Booleans
    // Makes both write methods throw before they record or store anything.
    bool Refuse = false;

    bool At(int row, int col) const { return row == Row && col == Col; }
    TDataFieldKind MasterFieldKind(int row, int col) const override
    {
        return !Detail && At(row, col) ? Kind : TDataFieldKind::None;
    }
    bool IsDetailDataCell(int row, int col) const override { return Detail && At(row, col); }
    TDataFieldKind ColumnFieldKind(int col) const override
    {
        // There is no row to compare, so the answer holds for the whole column, unlike the other
        // lookups.
        return Detail && col == Col ? Kind : TDataFieldKind::None;
    }
    bool MasterFieldText(int row, int col, QString &text) const override
    {
        // False means that the cell is not bound here, and the caller's text is left as it was.
        if (Detail || !At(row, col))
            return false;
        text = Text;
        return true;
    }
    bool DetailFieldText(int row, int col, QString &text) const override
    {
        if (!Detail || !At(row, col))
            return false;
        text = Text;
        return true;
    }
    // The one bound detail cell belongs to record 0; -1 means that no record lies there.
    int RecordIndexOfRow(int row, int col) const override { return Detail && At(row, col) ? 0 : -1; }
    bool WriteFieldText(int row, int col, const QString &text) override
    {
        // The address is checked before the refusal, so an unbound cell gets false even while
        // writes are refused, and the exception is kept for the bound one.
        if (!At(row, col))
            return false;
        if (Refuse)
            throw Exception("field is read-only");
        // The text is both logged and stored: the log shows how often and with what the cell
        // wrote, and the stored text lets the next read see it.
        Written.append(text);
        Text = text;
        return true;
    }
    bool FieldBoolValue(int row, int col, bool &value) const override
    {
        // A field of another kind has no Boolean value to offer, so the cell has to judge it by
        // its text.
        if (!At(row, col) || Kind != TDataFieldKind::Boolean)
            return false;
        value = BoolValue;
        return true;
    }
    bool WriteFieldBool(int row, int col, bool value) override
    {
        if (!At(row, col))
            return false;
        if (Refuse)
            throw Exception("field is read-only");
        // Logged as a word so that Boolean and text writes share one list and can be compared with
        // one expectation.
        Written.append(value ? "true" : "false");
        BoolValue = value;
        return true;
    }
    bool FieldEditMask(int row, int col, QString &mask) const override
    {
        // The mask does not depend on Kind, Detail or Refuse, so it can be read and set for any
        // binding of this cell.
        if (!At(row, col))
            return false;
        mask = EditMask;
        return true;
    }
    bool SetFieldEditMask(int row, int col, const QString &mask) override
    {
        if (!At(row, col))
            return false;
        EditMask = mask;
        return true;
    }
};

// Keeps a sheet, its damage log and the events together. The log is declared after the sheet it
// refers to, so it is built later and destroyed earlier.
class ConversionTest : public ::testing::Test
{
protected:
    TSheetModel sheet;
    TModelDamageLog damage{sheet};
    QStringList events;

    void SetUp() override
    {
        // Set before a test writes any text, so the texts beginning with "=" are handled under
        // this option from the start.
        SetOption(sheet, vgoAutoCalFormula, false);
        sheet.Events().OnChange = [this](TObject *, int r, int c) {
            events << QString("change %1,%2").arg(r).arg(c);
        };
        sheet.Events().OnUpdateData = [this](TObject *, int r, int c) {
            events << QString("update %1,%2").arg(r).arg(c);
        };
    }
    TCellInfo &Cell(int r, int c) { return *sheet.EnsureCell(r, c); }
    bool Repainted() const { return !damage.Damage().Cells.isEmpty(); }
    FieldSeam &Bind()
    {
        // The reference has to be taken before the move, which leaves the pointer empty. The sheet
        // owns the seam from then on, so the reference is good for as long as the sheet keeps it.
        auto seam = std::make_unique<FieldSeam>();
        FieldSeam &ref = *seam;
        sheet.SetDataSeams(std::move(seam));
        return ref;
    }
};

} // namespace

TEST_F(ConversionTest, ValueTypesRewriteTheStoredText)
{
    struct Case
    {
        const char *Text;
        TValueType Type;
        const char *Expected;
    };
    // A text that does not fit its type is replaced and not rounded: "12.7" as vtInteger gives
    // "0", not "12". An unfit vtWord gives an empty text instead, and a text starting with "="
    // stays untouched.
    const Case cases[] = {
        {"12.7", vtInteger, "0"},
        {"12.7", vtFloat, "12.7"},
        {"42", vtInteger, "42"},
        {"-5", vtWord, ""},
        {"7", vtWord, "7"},
        {"-5", vtNegInt, "-5"},
        {"5", vtNegInt, "0"},
        {"abc", vtFloat, "0"},
        {"3", vtCurrency, "3"},
        {"-2.5", vtPosFloat, "0"},
        {"2.5", vtPosFloat, "2.5"},
        {"2.5", vtNegFloat, "0"},
        {"-2.5", vtNegFloat, "-2.5"},
        {"0.1", vtFloat, "0.1"},
        {"1e20", vtFloat, "1E20"},
        {"abc", vtPercent, "abc"},
        {"abc", vtChineseDate, "abc"},
        {"x", vtString, "x"},
        {"=A1+1", vtInteger, "=A1+1"},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(testing::Message() << test.Text << " as " << int(test.Type));
        TSheetModel fresh;
        TCellInfo &cell = *fresh.EnsureCell(1, 1);
        // The text must be there before the type, because it is the type setter that converts what
        // is stored.
        cell.SetText(test.Text);
        // Start from a type that converts nothing.
        cell.SetValueType(vtPercent);
        cell.SetValueType(test.Type);
        EXPECT_EQ(cell.GetText(), QString(test.Expected));
        EXPECT_EQ(cell.GetValueType(), test.Type);
    }
}

TEST_F(ConversionTest, ValueTypeOfAnEmptyOrLoadingCellOnlyStoresTheType)
{
    TCellInfo &empty = Cell(1, 1);
    damage.Clear();
    empty.SetValueType(vtFloat);
    EXPECT_EQ(empty.GetValueType(), vtFloat);
    EXPECT_FALSE(Repainted());

    TCellInfo &loaded = Cell(2, 2);
    // Outside loading this pair would end as "0", as the table above shows. While the sheet is
    // loading the type is stored and the text stays as it was read.
    loaded.SetText("12.7");
    sheet.SetLoading(true);
    loaded.SetValueType(vtInteger);
    sheet.SetLoading(false);
    EXPECT_EQ(loaded.GetText(), "12.7");
    EXPECT_EQ(loaded.GetValueType(), vtInteger);
}

TEST_F(ConversionTest, DigitsReformatNumericText)
{
    // Stored is kept apart from Digits because the setter clamps: -3 is stored as 0 and 300 as
    // 255.
    struct Case
    {
        const char *Text;
        TValueType Type;
        int Digits;
        const char *Expected;
        int Stored;
    };
    // Text that is no number counts as zero, so "" with 3 digits becomes "0.000" and "abc" with 1
    // becomes "0.0". The sign rule of a type is not applied here: "2" under vtNegFloat stays "2".
    // Integer and string types and formulas keep their text and store the digits alone. With 300
    // digits the text shows far fewer decimals than the 255 that are stored.
    const Case cases[] = {
        {"", vtFloat, 3, "0.000", 3},      {"1.23456", vtCurrency, 3, "1.235", 3},
        {"abc", vtPosFloat, 1, "0.0", 1},  {"2", vtNegFloat, 0, "2", 0},
        {"-7", vtNegInt, 4, "-7.0000", 4}, {"1.5", vtInteger, 4, "1.5", 4},
        {"1.5", vtString, 4, "1.5", 4},    {"=A1", vtFloat, 4, "=A1", 4},
        {"1.5", vtFloat, -3, "2", 0},      {"1", vtFloat, 300, "1.000000000000000000", 255},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(testing::Message() << test.Text << " digits " << test.Digits);
        TSheetModel fresh;
        SetOption(fresh, vgoAutoCalFormula, false);
        TCellInfo &cell = *fresh.EnsureCell(1, 1);
        cell.SetText(test.Text);
        // The record has to exist before its format can be written directly. The type setter would
        // convert first and turn a positive text under vtNegFloat into "0" before the digits were
        // applied.
        cell.EnsureCellStyle();
        cell.GetStyleRecord()->SetFormat(fmValueType, test.Type); // no conversion on the way
        cell.SetDigits(test.Digits);
        EXPECT_EQ(cell.GetText(), QString(test.Expected));
        EXPECT_EQ(cell.GetDigits(), test.Stored);
    }
}

TEST_F(ConversionTest, SameDigitsStillCreateTheRecordButChangeNothing)
{
    TCellInfo &cell = Cell(1, 1);
    // The type goes to the column, so the cell can take it by fallback. Digits of 2 equal the
    // column's, and the text stays "1.5" instead of becoming "1.50".
    sheet.GetColumn(1)->SetValueType(vtFloat);
    cell.SetText("1.5");
    damage.Clear();
    cell.SetDigits(2); // the column's value
    EXPECT_TRUE(cell.HasStyle());
    EXPECT_EQ(cell.GetText(), "1.5");
    EXPECT_FALSE(Repainted());
}

TEST_F(ConversionTest, CheckStateReadsAndWritesTheBoundField)
{
    struct Case
    {
        const char *Name;
        TDataFieldKind Kind;
        bool Detail;
        const char *CheckedText, *UncheckedText;
        // Whole lists are compared, so a second write of the same value would fail the case as
        // well.
        QStringList WrittenOn, WrittenOff;
    };
    // The kind of the field comes before the texts: a Boolean field gets "true" although "Y" is
    // set. Without texts a string field gets the words "true" and "false".
    const Case cases[] = {
        {"string field with texts", TDataFieldKind::Other, false, "Y", "N", {"Y"}, {"N"}},
        {"string field without texts", TDataFieldKind::Other, false, "", "", {"true"}, {"false"}},
        {"Boolean field", TDataFieldKind::Boolean, false, "Y", "N", {"true"}, {"false"}},
        {"detail record field", TDataFieldKind::Other, true, "Y", "N", {"Y"}, {"N"}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.Name);
        TSheetModel fresh;
        auto owned = std::make_unique<FieldSeam>();
        FieldSeam &seam = *owned;
        seam.Kind = test.Kind;
        seam.Detail = test.Detail;
        // Starts the field at the unchecked text, so the first read is false and the first
        // SetChecked is a change.
        seam.Text = "N";
        fresh.SetDataSeams(std::move(owned));
        TCellInfo &cell = *fresh.EnsureCell(1, 1);
        cell.SetValueChecked(test.CheckedText);
        cell.SetValueUnChecked(test.UncheckedText);
        EXPECT_FALSE(cell.GetChecked());

        cell.SetChecked(true);
        EXPECT_EQ(seam.Written, test.WrittenOn);
        EXPECT_TRUE(cell.GetChecked()) << "the field now reads checked";
        seam.Written.clear();
        cell.SetChecked(false);
        EXPECT_EQ(seam.Written, test.WrittenOff);
        EXPECT_FALSE(cell.GetChecked());
    }
}

TEST_F(ConversionTest, ABoundCheckReadsTheFieldNotTheStoredBit)
{
    FieldSeam &seam = Bind();
    TCellInfo &cell = Cell(1, 1);
    cell.SetValueChecked("Y");
    cell.SetValueUnChecked("N");
    seam.Text = "Y";
    EXPECT_TRUE(cell.GetChecked());
    // The field says checked while the cell's own bit is still clear, which shows that the getter
    // went to the field.
    EXPECT_FALSE(cell.GetStyleRecord()->Flag(cfChecked));
    seam.Text = "anything else";
    EXPECT_FALSE(cell.GetChecked());

    // A refused write leaves the stored bit changed and reports the failure.
    seam.Refuse = true;
    EXPECT_THROW(cell.SetChecked(true), Exception);
    // The bit was clear before this call, so finding it set means that it was written before the
    // field refused.
    EXPECT_TRUE(cell.GetStyleRecord()->Flag(cfChecked));
}

TEST_F(ConversionTest, CheckingACheckBoxRaisesTheChangeEvents)
{
    TCellInfo &box = Cell(1, 1);
    box.SetCellType(ctCheckBox);
    damage.Clear();
    box.SetChecked(true);
    EXPECT_TRUE(box.GetChecked());
    EXPECT_TRUE(Repainted());
    // The order matters: the change event comes first, then the update event, once each.
    EXPECT_EQ(events, (QStringList{"change 1,1", "update 1,1"}));

    events.clear();
    box.SetChecked(true);
    EXPECT_TRUE(events.isEmpty()) << "no change, no events";

    // The state must still be stored while loading, although the handlers stay silent.
    sheet.SetLoading(true);
    box.SetChecked(false);
    sheet.SetLoading(false);
    EXPECT_FALSE(box.GetChecked());
    EXPECT_TRUE(events.isEmpty()) << "a template being read raises nothing";

    TCellInfo &plain = Cell(2, 2);
    damage.Clear();
    plain.SetChecked(true);
    EXPECT_TRUE(plain.GetChecked());
    EXPECT_FALSE(Repainted()) << "only a check box shows the state";
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(ConversionTest, TheMaskOfABoundCellLivesInItsField)
{
    TCellInfo &plain = Cell(2, 2);
    sheet.GetColumn(2)->SetMask("000");
    EXPECT_EQ(plain.GetMask(), "000");
    plain.SetMask("999");
    EXPECT_EQ(plain.GetMask(), "999");
    EXPECT_EQ(sheet.GetColumn(2)->GetMask(), "000");

    // Binding comes after the checks of the unbound cell. The seam answers for (1, 1), so cell (2,
    // 2) is not affected by it.
    FieldSeam &seam = Bind();
    seam.EditMask = "AA";
    TCellInfo &bound = Cell(1, 1);
    EXPECT_EQ(bound.GetMask(), "AA");
    bound.SetMask("LL");
    EXPECT_EQ(seam.EditMask, "LL");
    EXPECT_FALSE(bound.HasStyle()) << "the cell keeps no mask of its own";
}

TEST_F(ConversionTest, ComboIndexShowsAndWritesItsItem)
{
    FieldSeam &seam = Bind();
    seam.Row = 1;
    seam.Col = 1;
    TCellInfo &combo = Cell(1, 1);
    combo.SetCellType(ctCombo);
    // The list has to be filled before an index is set, because the index is limited to the list:
    // 7 with three items becomes 2, the last item.
    combo.SetItems({"a", "b", "c"});
    damage.Clear();
    combo.SetItemIndex(7);
    EXPECT_EQ(combo.GetStyleRecord()->ItemIndex, 2);
    EXPECT_EQ(combo.GetItemIndex(), 2);
    EXPECT_EQ(combo.GetText(), "c");
    EXPECT_EQ(seam.Written, QStringList{"c"});
    EXPECT_TRUE(Repainted());
    EXPECT_TRUE(events.isEmpty()) << "a combo raises no change events";

    // The handler changes the text on its way into the cell, so "a" is stored as "A" and no longer
    // equals the item exactly.
    sheet.Events().OnSetText = [](TObject *, int, int, QString &text) { text = text.toUpper(); };
    combo.SetItemIndex(0);
    EXPECT_EQ(combo.GetText(), "A");
    EXPECT_EQ(combo.GetItemIndex(), 0) << "found without regard to case";
    // Any index below the list ends as -1, no selection, and the text is emptied with it.
    combo.SetItemIndex(-5);
    EXPECT_EQ(combo.GetStyleRecord()->ItemIndex, -1);
    EXPECT_EQ(combo.GetText(), "");
}

TEST_F(ConversionTest, RadioIndexRaisesTheChangeEvents)
{
    TCellInfo &radio = Cell(2, 2);
    radio.SetCellType(ctRadioButton);
    radio.SetText("keep");
    radio.SetItems({"x", "y"});
    // Cleared after the set-up so that the list compared below holds just what the index raised.
    events.clear();
    radio.SetItemIndex(1);
    EXPECT_EQ(radio.GetItemIndex(), 1);
    EXPECT_EQ(radio.GetText(), "keep") << "the text is a combo's only";
    EXPECT_EQ(events, (QStringList{"change 2,2", "update 2,2"}));

    events.clear();
    TCellInfo &empty = Cell(3, 3);
    empty.SetCellType(ctRadioButton);
    // Without items there is no position to select, so the request leaves the index at -1 and
    // counts as no change.
    empty.SetItemIndex(1);
    EXPECT_EQ(empty.GetItemIndex(), -1) << "no pick list, no index";
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(ConversionTest, CornerTextsReplaceTheText)
{
    TCellInfo &cell = Cell(1, 1);
    cell.SetText("body");
    events.clear();
    cell.SetLeftText("");
    EXPECT_EQ(cell.GetText(), "body") << "an empty corner text leaves the text";
    cell.SetLeftText("lower");
    EXPECT_EQ(cell.GetText(), "");
    EXPECT_EQ(cell.GetLeftText(), "lower");
    EXPECT_EQ(events, (QStringList{"change 1,1", "update 1,1"})) << "emptied through the text setter";
    // By now the body text is already empty. The second corner text sits beside the first and does
    // not push it out.
    cell.SetRightText("upper");
    EXPECT_EQ(cell.GetRightText(), "upper");
    EXPECT_EQ(cell.GetLeftText(), "lower");
    // The exclusion works both ways: giving a body text drops both corner texts.
    cell.SetText("plain again");
    EXPECT_EQ(cell.GetLeftText(), "");
    EXPECT_EQ(cell.GetRightText(), "");
}

TEST_F(ConversionTest, ThreeDLookSetsEveryEdgeAndTheBackground)
{
    TCellInfo &cell = Cell(2, 2);
    // The brush and the width are set to values the 3D look must override, to bsSolid and 1.
    cell.SetBrushStyle(bsCross);
    cell.SetLeftFrameWidth(3);
    cell.SetCtl3D(true);
    EXPECT_TRUE(cell.GetCtl3D());
    EXPECT_EQ(cell.GetBrushStyle(), bsSolid);
    EXPECT_EQ(cell.GetBackColor(), clBtnFace);
    EXPECT_TRUE(cell.GetLeftFrame() && cell.GetTopFrame() && cell.GetRightFrame() && cell.GetBottomFrame());
    EXPECT_EQ(cell.GetLeftFrameWidth(), 1);
    // Whatever update brackets the setter opened must be closed again, or the sheet would stay
    // locked.
    EXPECT_EQ(sheet.GetUpdateCount(), 0);
    // The neighbours carry the matching opposite sides.
    EXPECT_TRUE(sheet.GetCell(2, 1)->GetRightFrame());
    // A shared edge has one look from both sides: white along the left and top of the cell, gray
    // along the right and bottom, so the cell below gets gray for its top.
    EXPECT_EQ(sheet.GetCell(2, 1)->GetRightFrameColor(), clWhite);
    EXPECT_TRUE(sheet.GetCell(3, 2)->GetTopFrame());
    EXPECT_EQ(sheet.GetCell(3, 2)->GetTopFrameColor(), clGray);

    cell.SetCtl3D(false);
    // Switching off takes away the frames and sets the background to white, but the edge colours
    // of the 3D look stay.
    EXPECT_FALSE(cell.GetCtl3D());
    EXPECT_EQ(cell.GetBackColor(), clWhite);
    const TColor colors[] = {cell.GetLeftFrameColor(), cell.GetTopFrameColor(), cell.GetRightFrameColor(),
                             cell.GetBottomFrameColor()};
    EXPECT_EQ(colors[0], clWhite);
    EXPECT_EQ(colors[1], clWhite);
    EXPECT_EQ(colors[2], clGray);
    EXPECT_EQ(colors[3], clGray);
    EXPECT_FALSE(cell.GetLeftFrame() || cell.GetTopFrame() || cell.GetRightFrame() || cell.GetBottomFrame());
    EXPECT_TRUE(cell.GetLeftLine() && cell.GetTopLine() && cell.GetRightLine() && cell.GetBottomLine());
    // Frame widths are kept between 1 and 3, so a sum of 3 over three sides means that each of
    // them is 1.
    EXPECT_EQ(cell.GetTopFrameWidth() + cell.GetRightFrameWidth() + cell.GetBottomFrameWidth(), 3);
    EXPECT_FALSE(sheet.GetCell(2, 1)->GetRightFrame());
}
