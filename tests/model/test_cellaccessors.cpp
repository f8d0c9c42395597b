/*
 * Checks cell property getters and setters against their fallback: a cell without a record reads
 * its column, and its first write gives it a record that starts from the column's values. One
 * table drives the long run of properties, with accessors wrapped in functions and values turned
 * into text so that different types fit one array. The remaining tests share a fixture whose
 * damage log watches its sheet, and cover clamping, constant defaults and repaints that depend on
 * other state. The log is cleared just before a write that is to be judged, because earlier writes
 * leave damage in it.
 */
#include <gtest/gtest.h>

#include "model/SheetModel.h"
#include "platform/picture/Picture.h"
#include "support/model/ModelDamageLog.h"
#include "support/model/Options.h"
#include "support/model/PictureBytes.h"

#include <functional>
#include <type_traits>

namespace {

// One text form for every property type, so one table holds them all.
template <class T>
QString Show(const T &value)
{
    // The branch is picked at compile time, so a type needs to support its own conversion and no
    // other. Enums, colours and Booleans end in the integer branch: true becomes "1" and psSolid
    // its ordinal.
    if constexpr (std::is_same_v<T, QString>)
        return value;
    else if constexpr (std::is_floating_point_v<T>)
        return QString::number(double(value));
    else
        return QString::number(qint64(value));
}
// Takes the "" literals of the table. A plain function wins over the template on an equal match;
// without it the template would treat the literal as a number.
QString Show(const char *value)
{
    return QString::fromUtf8(value);
}

// One row of the table. The accessors are type-erased and the three values are text, so a
// comparison works the same for a colour, a margin or a string.
struct AccessorCase
{
    const char *Name;
    std::function<void(TVorColumn &)> SetColumn;
    std::function<void(TCellInfo &)> SetOwn;
    std::function<QString(const TCellInfo &)> Get;
    QString Default; // a fresh column's value
    QString ColumnValue;
    QString OwnValue;
    // Expected result of the own-value write on a cell that already has a record. It is compared
    // with the damaged cells alone, not with other kinds of damage.
    bool Repaints;
};

// Property, the fresh column's value, a column value, a cell's own value,
// whether the cell's setter repaints.
// clang-format off
#define ACCESSOR(Prop, Default, ColumnValue, OwnValue, Repaints)                                                    \
    AccessorCase{#Prop,                                                                                               \
                 [](TVorColumn &c) { c.Set##Prop(ColumnValue); },                                                     \
                 [](TCellInfo &c) { c.Set##Prop(OwnValue); },                                                         \
                 [](const TCellInfo &c) { return Show(c.Get##Prop()); },                                              \
                 Show(Default), Show(ColumnValue), Show(OwnValue), Repaints}
// clang-format on

const AccessorCase AccessorCases[] = {
    ACCESSOR(AutoHeight, false, true, false, true),
    ACCESSOR(BackColor, clWhite, clYellow, clRed, true),
    ACCESSOR(BiasColor, clBlack, clRed, clBlue, true),
    ACCESSOR(BiasDirection, bdDown, bdUp, bdDown, true),
    ACCESSOR(BiasStyle, psSolid, psDot, psDash, true),
    ACCESSOR(BiasWidth, 1, 2, 3, true),
    ACCESSOR(BrushStyle, bsSolid, bsCross, bsClear, true),
    ACCESSOR(CellType, ctEdit, ctCombo, ctCheckBox, true),
    ACCESSOR(ComboItemHeight, 13, 20, 30, false),
    ACCESSOR(Cursor, crDefault, TCursor(-2), TCursor(-3), false),
    ACCESSOR(Digits, 2, 4, 0, true),
    ACCESSOR(DirectInput, true, false, true, false),
    ACCESSOR(FixCell, false, true, false, true),
    ACCESSOR(FontAngle, 0, 90, 45, true),
    ACCESSOR(GraphicHorAlign, taCenter, taLeftJustify, taRightJustify, true),
    ACCESSOR(GraphicVerAlign, vtaCenter, vtaTop, vtaBottom, true),
    ACCESSOR(GraphicLMargin, 4, 6, 7, true),
    ACCESSOR(GraphicTMargin, 2, 6, 7, true),
    ACCESSOR(GraphicRMargin, 4, 6, 7, true),
    ACCESSOR(GraphicBMargin, 2, 6, 7, true),
    ACCESSOR(Hint, "", QStringLiteral("column note"), QStringLiteral("cell note"), true),
    ACCESSOR(HorAlignment, taLeftJustify, taCenter, taRightJustify, true),
    ACCESSOR(ImageIndex, -1, 3, 4, false),
    ACCESSOR(Increment, 1.0L, 0.5L, 2.5L, false),
    ACCESSOR(Mask, "", QStringLiteral("999"), QStringLiteral("AAA"), false),
    ACCESSOR(MaxLength, 0, 10, 20, false),
    ACCESSOR(PasswordChar, quint8(0), quint8('*'), quint8('#'), true),
    ACCESSOR(Printable, true, false, true, false),
    ACCESSOR(PrintCurrencyLine, true, false, true, false),
    ACCESSOR(ReadOnly, false, true, false, false),
    ACCESSOR(ShrinkToFit, false, true, false, true),
    ACCESSOR(Stretch, false, true, false, true),
    ACCESSOR(StretchFine, false, true, false, true),
    ACCESSOR(Tag, "", QStringLiteral("col"), QStringLiteral("own"), false),
    ACCESSOR(TextLMargin, 3, 5, 8, true),
    ACCESSOR(TextTMargin, 2, 5, 8, true),
    ACCESSOR(TextRMargin, 4, 5, 8, true),
    ACCESSOR(TextBMargin, 2, 5, 8, true),
    ACCESSOR(ThousandSept, true, false, true, true),
    ACCESSOR(TileGraphic, false, true, false, true),
    ACCESSOR(Transparent, false, true, false, false), // no picture to show it
    ACCESSOR(TransparentColor, clBlack, clRed, clLime, false),
    ACCESSOR(TrimZero, false, true, false, true),
    ACCESSOR(ValueChecked, "", QStringLiteral("Y"), QStringLiteral("1"), true),
    ACCESSOR(ValueUnChecked, "", QStringLiteral("N"), QStringLiteral("0"), true),
    ACCESSOR(VerAlignment, vtaCenter, vtaTop, vtaBottom, true),
    ACCESSOR(VerticalText, false, true, false, true),
    ACCESSOR(VerticalTextSpace, 3, 5, 0, true),
    ACCESSOR(WordWrap, false, true, false, true),
};

// The log refers to the sheet, so it has to be declared after it: members are built in declaration
// order and destroyed in reverse.
class AccessorTest : public ::testing::Test
{
protected:
    TSheetModel sheet;
    TModelDamageLog damage{sheet};
    TCellInfo &Cell(int r, int c) { return *sheet.EnsureCell(r, c); }
    // Looks at single-cell damage. Ranges, table edges and the column or row lists of the log do
    // not count here.
    bool Repainted() const { return !damage.Damage().Cells.isEmpty(); }
};

} // namespace

// Without a record a cell reads its column; the record it gets on its first
// write starts from the column, so nothing changes until its own value is set.
TEST_F(AccessorTest, EveryPropertyFallsBackToItsColumnAndThenHoldsItsOwn)
{
    // AutoHeight shows why three values are needed: it goes false, true, false, so a getter that
    // skipped the column would fail in the second step and one stuck on the column in the last.
    for (const AccessorCase &test : AccessorCases) {
        SCOPED_TRACE(test.Name);
        // These locals hide the fixture's members. A new sheet for each case keeps one property's
        // column value and record from reaching the next.
        TSheetModel sheet;
        TModelDamageLog damage(sheet);
        TCellInfo &cell = *sheet.EnsureCell(1, 1);
        EXPECT_EQ(test.Get(cell), test.Default);
        test.SetColumn(*sheet.GetColumn(1));
        EXPECT_EQ(test.Get(cell), test.ColumnValue);
        EXPECT_FALSE(cell.HasStyle()) << "getters create nothing";

        cell.SetTabNextRow(4); // any write creates the record
        ASSERT_TRUE(cell.HasStyle());
        EXPECT_EQ(test.Get(cell), test.ColumnValue) << "the record starts from the column";

        // Creating the record may leave damage of its own, which must not be counted as the
        // setter's repaint.
        damage.Clear();
        test.SetOwn(cell);
        EXPECT_EQ(test.Get(cell), test.OwnValue);
        EXPECT_EQ(!damage.Damage().Cells.isEmpty(), test.Repaints);
        // Cell (2, 1) has no record and so reads column 1; it would show the own value if the
        // setter had written through to the column.
        EXPECT_EQ(test.Get(*sheet.EnsureCell(2, 1)), test.ColumnValue) << "the column is untouched";

        damage.Clear();
        // Here the whole log must be empty, which is stricter than the check of the cells above.
        test.SetOwn(cell);
        EXPECT_TRUE(damage.Damage().IsEmpty()) << "an equal value changes nothing";

        // Covers the other route: the property's own setter is the first write, so it has to
        // create the record and store its value in one call.
        TCellInfo &fresh = *sheet.EnsureCell(3, 1);
        test.SetOwn(fresh);
        EXPECT_TRUE(fresh.HasStyle());
        EXPECT_EQ(test.Get(fresh), test.OwnValue);
    }
}

TEST_F(AccessorTest, ConstantFallbacksWithoutARecord)
{
    const TCellInfo &cell = Cell(2, 2);
    EXPECT_EQ(cell.GetFieldName(), QString());
    EXPECT_EQ(cell.GetTabNextRow(), -1);
    EXPECT_EQ(cell.GetTabNextCol(), -1);
    EXPECT_FALSE(cell.GetCtl3D());
    EXPECT_EQ(cell.GetLeftText(), QString());
    EXPECT_EQ(cell.GetRightText(), QString());
    EXPECT_EQ(cell.GetName(), QString());
    EXPECT_EQ(cell.GetRows(), 1);
    EXPECT_EQ(cell.GetCols(), 1);
    EXPECT_EQ(cell.GetMergeMasterRow(), -1);
    EXPECT_EQ(cell.GetMergeMasterCol(), -1);
    EXPECT_FALSE(cell.GetNumericResult());
    EXPECT_FALSE(cell.GetChecked());
    EXPECT_EQ(cell.GetItemIndex(), -1);
    EXPECT_FALSE(cell.HasStyle());

    TCellInfo &tab = Cell(3, 3);
    // This write creates the record, so the next one changes a single field of an existing record
    // and its lack of a repaint can be judged alone.
    tab.SetTabNextCol(2);
    damage.Clear();
    tab.SetTabNextRow(5);
    EXPECT_EQ(tab.GetTabNextRow(), 5);
    EXPECT_EQ(tab.GetTabNextCol(), 2);
    EXPECT_FALSE(Repainted());
}

TEST_F(AccessorTest, RangesOfTheRecordAreKept)
{
    TCellInfo &cell = Cell(1, 1);
    // Bias widths run from 0 to 3. Too large a value is clamped, so 9 becomes 3, while a negative
    // one is dropped and leaves the stored 3.
    cell.SetBiasWidth(9);
    EXPECT_EQ(cell.GetBiasWidth(), 3);
    cell.SetBiasWidth(-1);
    EXPECT_EQ(cell.GetBiasWidth(), 3) << "negative widths are ignored";
    cell.SetBiasWidth(0);
    EXPECT_EQ(cell.GetBiasWidth(), 0);

    cell.SetMaxLength(12);
    cell.SetMaxLength(-5);
    EXPECT_EQ(cell.GetMaxLength(), 12);

    // Margins and the combo item height are held between 0 and 65535, the largest 16-bit value.
    // Unlike a bias width, a negative margin is clamped to 0 and not ignored.
    cell.SetTextLMargin(70000);
    EXPECT_EQ(cell.GetTextLMargin(), 65535);
    cell.SetGraphicBMargin(-3);
    EXPECT_EQ(cell.GetGraphicBMargin(), 0);
    cell.SetComboItemHeight(100000);
    EXPECT_EQ(cell.GetComboItemHeight(), 65535);

    // A clamped value equal to the stored one is no change.
    cell.SetBiasWidth(3);
    // Going from 0 to 3 was a real change, so its damage is removed first. The 4 then clamps to 3
    // and meets an equal value.
    damage.Clear();
    cell.SetBiasWidth(4);
    EXPECT_TRUE(damage.Damage().IsEmpty());
}

TEST_F(AccessorTest, TheCommentRepaintsOnlyWhereItsSymbolShows)
{
    TCellInfo &cell = Cell(1, 1);
    damage.Clear();
    cell.SetHint("shown");
    EXPECT_TRUE(Repainted());

    // With the symbol switched off the new text must still be stored, although nothing visible
    // changes.
    SetOption(sheet, vgoShowHintSymbol, false);
    damage.Clear();
    cell.SetHint("hidden");
    EXPECT_EQ(cell.GetHint(), "hidden");
    EXPECT_FALSE(Repainted());
}

TEST_F(AccessorTest, TransparencyRepaintsOnlyAVisiblePicture)
{
    TCellInfo &cell = Cell(1, 1);
    damage.Clear();
    // Both values really change here, so the missing repaint comes from the missing picture and
    // not from an equal value.
    cell.SetTransparent(true);
    cell.SetTransparentColor(clRed);
    EXPECT_FALSE(Repainted());

    Picture picture;
    // Stops the test if the bitmap does not load, since the checks below need a picture in the
    // cell.
    ASSERT_TRUE(picture.LoadFromBytes(BitmapBytes(4, 3)));
    cell.SetGraphic(picture);
    damage.Clear();
    // The cell was made transparent above, so false is a change; the same holds for the step from
    // clRed to clLime.
    cell.SetTransparent(false);
    EXPECT_TRUE(Repainted());
    damage.Clear();
    cell.SetTransparentColor(clLime);
    EXPECT_TRUE(Repainted());
}

TEST_F(AccessorTest, ACoveredCellStoresAutoHeightWithoutRepainting)
{
    TCellInfo &master = Cell(1, 1);
    master.SetCols(2);
    // Column 2 lies under the master's span, so this cell has a record but is not shown. The
    // master's own write at the end proves that the property does repaint on a shown cell.
    TCellInfo &covered = Cell(1, 2);
    damage.Clear();
    covered.SetAutoHeight(true);
    EXPECT_TRUE(covered.GetAutoHeight());
    EXPECT_FALSE(Repainted());
    master.SetAutoHeight(true);
    EXPECT_TRUE(Repainted());
}
