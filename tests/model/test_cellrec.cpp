/*
 * Pins down the packed words of TCellRec and the set of overrides in TCellData. A TBitField places
 * a value inside a 32-bit word and reads it back, so the table of expected words fixes the layout
 * bit by bit.
 */
#include <gtest/gtest.h>

#include "model/CellData.h"
#include "model/CellRec.h"

TEST(CellRec, PackedFieldsSitAtTheirBitRanges)
{
    struct Case
    {
        TBitField Field;
        quint32 Value;
        quint32 Word;
    };
    // Each word is the value shifted to its place: vtChineseDate is 12 and starts at bit 10, which
    // gives 12288. The st fields belong to a second word; stBiasDirection at bit 12 would
    // otherwise fall inside the value type.
    const Case cases[] = {
        {fmHorAlignment, taCenter, 0x2},
        {fmVerAlignment, vtaCenter, 0x20},
        {fmGraphicHorAlign, taRightJustify, 0x40},
        {fmGraphicVerAlign, vtaBottom, 0x100},
        {fmValueType, vtChineseDate, 12u << 10},
        {fmCellType, ctMemo, 9u << 14},
        {fmTopFrameStyle, psInsideFrame, 6u << 18},
        {fmLeftFrameStyle, psDot, 2u << 22},
        {fmRightFrameStyle, psClear, 5u << 26},
        {stBottomFrameStyle, psDash, 1u},
        {stBiasStyle, psDashDotDot, 4u << 4},
        {stBrushStyle, bsDiagCross, 7u << 8},
        {stBiasDirection, bdUp, 1u << 12},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.Field.With(0, c.Value), c.Word) << int(c.Field.Shift);
        EXPECT_EQ(c.Field.Get(c.Word), c.Value);
    }
}

TEST(CellRec, WritingOneFieldLeavesTheRestOfTheWord)
{
    TCellRec rec;
    rec.SetFormat(fmValueType, vtCurrency);
    rec.SetFormat(fmCellType, ctCombo);
    rec.SetFormat(fmHorAlignment, taRightJustify);
    // Replaces a value that is not zero, so the old bits must be cleared first; ORing would mix
    // the two.
    rec.SetFormat(fmHorAlignment, taCenter);
    EXPECT_EQ(rec.Format(fmHorAlignment), quint32(taCenter));
    EXPECT_EQ(rec.Format(fmValueType), quint32(vtCurrency));
    EXPECT_EQ(rec.Format(fmCellType), quint32(ctCombo));
    rec.SetFlag(cfShown, true);
    rec.SetStyleFlag(csNumericResult, true);
    rec.SetFlag(cfShown, false);
    EXPECT_EQ(rec.CellFlags, 0u);
    EXPECT_EQ(rec.CellStyle, quint32(csNumericResult));
}

TEST(CellData, StartsEmptyAndClearForgetsOverrides)
{
    TCellData data;
    for (int n = 0; n < 64; ++n)
        EXPECT_FALSE(data.IsAssigned(n)) << n;
    EXPECT_EQ(data.VerAlignment, vtaCenter);
    EXPECT_EQ(data.BackColor, clWhite);
    EXPECT_EQ(data.FontName, "MS Sans Serif");
    EXPECT_EQ(data.TextRMargin, 4);
    EXPECT_EQ(data.GraphicHorAlign, taCenter);
    data.Assign(cdBackColor);
    data.BackColor = clRed;
    data.Assign(cdVerticalTextSpace);
    // Back colour is number 2 and vertical text space number 63, the last of the 64, so the set
    // has to be wider than 32 bits.
    EXPECT_TRUE(data.IsAssigned(2));
    EXPECT_TRUE(data.IsAssigned(63));
    EXPECT_FALSE(data.IsAssigned(3));
    data.Clear();
    EXPECT_FALSE(data.IsAssigned(2));
    EXPECT_FALSE(data.IsAssigned(63));
    EXPECT_EQ(data.BackColor, clRed) << "values stay, only the set is emptied";
}
