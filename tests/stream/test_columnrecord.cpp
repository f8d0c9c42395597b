/*
 * Checks the layout of a column record, a four-byte length followed by a block, and how
 * ReadColumnRecord deals with old, short, long and damaged blocks. Tests set up a column in
 * source, take its bytes, often edit them at fixed offsets, and read them into target or a new
 * sheet. The length rules the outcome: if it fits, the reader succeeds and stops right behind the
 * block whatever the block holds; if not, the reader fails and uses up the stream. The title font
 * name set by the fixture is part of the layout, since offsets behind it depend on its length.
 */
#include <gtest/gtest.h>

#include "model/SheetModel.h"
#include "platform/ByteStream.h"
#include "platform/Prompts.h"
#include "stream/ColumnRecord.h"
#include "stream/StreamStrings.h"
#include "support/model/Bytes.h"
#include "support/model/Consistency.h"
#include "support/model/PropertyTables.h"
#include "support/model/RecordFields.h"
#include "support/model/SheetFixtures.h"

#include <QtEndian>

#include <random>

namespace {

// The result begins with the block length, which does not count itself: a plain column gives 4 +
// 234 = 238 bytes. The constants below count from the block, so the four bytes have to be dropped
// before using them.
QByteArray ColumnRecordBytes(const TVorColumn &column)
{
    MemoryStream stream;
    WriteColumnRecord(column, stream);
    return stream.Data();
}

// Offsets inside the block of a column whose strings are all empty and whose
// title font is "Arial".
constexpr int EndOfStoredWidth = 163;
// The field name starts here. While it is empty it takes only its four-byte length, so it ends at
// 191 + 4 = 195.
constexpr int EndOfFilterGroup = 191;
constexpr int EndOfFieldName = 195;
// Behind the field name come two group bytes, the empty Tag with four bytes and the formula type
// with one: 195 + 2 + 4 + 1 = 202.
constexpr int EndOfFormulaType = 202;
constexpr int EndOfTrimZero = 211;
// The unit width, a double, fills the last eight bytes, 226 to 233. A block shorter than 234 bytes
// therefore has no complete unit width.
constexpr int FullBlock = 234;

class ColumnRecord : public ::testing::Test
{
protected:
    // The title font's name is stored with its characters, so a name of another length would move
    // the fields behind it. Only the name is replaced; the rest of the font stays as the sheet set
    // it up.
    ColumnRecord()
    {
        for (TSheetModel *sheet : {&source, &target}) {
            for (int c = 0; c < sheet->GetCols(); ++c) {
                FontData font = sheet->GetColumn(c)->GetTitle()->GetFont();
                font.Name = QStringLiteral("Arial");
                sheet->GetColumn(c)->GetTitle()->SetFont(font);
            }
        }
    }

    // The block of source's column 0 (without its length).
    QByteArray Block() { return ColumnRecordBytes(*source.GetColumn(0)).mid(4); }

    // Reads length-prefixed bytes into target's column `col`; answers the
    // reader's result and checks where the stream was left.
    bool ReadInto(const QByteArray &record, int col = 0, int version = CurrentFormatVersion)
    {
        MemoryStream stream(record);
        const bool ok = ReadColumnRecord(*target.GetColumn(col), stream, version);
        // The position counts only after a success. For a plain block it has to be 4 + 234 = 238,
        // even if the tag is unknown, because the next column's record begins there.
        if (ok && record.size() >= 4) {
            EXPECT_EQ(stream.Position(), 4 + qFromLittleEndian<qint32>(record.constData()));
        }
        return ok;
    }

    ScriptedPrompts prompts;
    TSheetModel source;
    TSheetModel target;
};

TEST_F(ColumnRecord, PlainColumnIs234Bytes)
{
    const QByteArray record = ColumnRecordBytes(*source.GetColumn(0));
    EXPECT_EQ(record.size(), 4 + FullBlock);
    EXPECT_EQ(qFromLittleEndian<qint32>(record.constData()), FullBlock);
    EXPECT_EQ(record.mid(4, 4), QByteArray("_Col"));
}

// A round trip cannot tell a field order that writer and reader share from the
// right one: fields are checked at their offsets in the block.
TEST_F(ColumnRecord, FieldsSitAtTheirOffsets)
{
    // No string is set here: a single character in the Hint, for one, would push BrushStyle and
    // what follows it further back. The size check before the table guards that assumption.
    TVorColumn &c = *source.GetColumn(0);
    c.GetTitle()->SetAlignment(taCenter);
    c.GetTitle()->SetColor(0x102030);
    c.SetVerAlignment(vtaBottom);
    c.SetBackColor(0x112233);
    c.SetCellType(ctCombo);
    c.SetBiasColor(0x445566);
    c.SetDigits(3);
    c.SetMaxLength(12);
    c.SetBiasWidth(2);
    c.SetTransparentColor(0x00FFFF);
    c.SetComboItemHeight(20);
    c.SetGraphicHorAlign(taRightJustify);
    c.SetTextLMargin(9);
    c.SetGraphicLMargin(5);
    c.SetImageIndex(7);
    c.SetCursor(-5);
    c.SetBrushStyle(bsCross);
    c.SetFilterKind(2);
    c.GetCustomFilter().Operator2 = 4;
    c.SetFilterTopCount(9);
    c.SetFormulaType(ftAvg);
    c.SetFontAngle(45);
    c.SetVerticalTextSpace(6);
    const QByteArray b = Block();
    ASSERT_EQ(b.size(), FullBlock);
    using W = TFieldWidth;
    // Width and PhyWidth are compared with what the column answers, since the test does not set
    // them. The other entries expect fixed values, so they do not depend on the model's defaults
    // for a column's size.
    ExpectFieldsAt(b, {
                          {"Title.Alignment", 4, W::U8, taCenter},
                          {"Title.Color", 9, W::I32, 0x102030},
                          {"the title font's name length: \"Arial\"", 13, W::I32, 5},
                          {"VerAlignment", 37, W::U8, vtaBottom},
                          {"BackColor", 38, W::I32, 0x112233},
                          {"CellType", 49, W::U8, ctCombo},
                          {"BiasColor", 58, W::I32, 0x445566},
                          {"Digits", 63, W::I32, 3},
                          {"MaxLength", 69, W::I32, 12},
                          {"BiasWidth", 79, W::I32, 2},
                          {"TransparentColor", 84, W::I32, 0x00FFFF},
                          {"ComboItemHeight", 89, W::I32, 20},
                          {"GraphicHorAlign", 93, W::U8, taRightJustify},
                          // Text margins before graphic margins, unlike the
                          // cell record.
                          {"TextLMargin", 95, W::I32, 9},
                          {"GraphicLMargin", 111, W::I32, 5},
                          {"ImageIndex", 127, W::I32, 7},
                          {"Cursor", 131, W::I16, -5},
                          {"the int16 after Cursor", 133, W::I16, 0},
                          {"BrushStyle, after the empty Hint and the 10-byte Increment", 149, W::U8, bsCross},
                          {"Width", 150, W::I32, double(c.GetWidth())},
                          {"FilterKind", EndOfStoredWidth, W::I32, 2},
                          {"CustomFilter.Operator2", 176, W::I32, 4},
                          {"FilterTopCount", 186, W::I32, 9},
                          {"FormulaType", EndOfFormulaType - 1, W::U8, ftAvg},
                          {"FontAngle", 215, W::I32, 45},
                          {"VerticalTextSpace", 222, W::I32, 6},
                          {"PhyWidth", 226, W::F64, c.GetPhyWidth()},
                      });
}

TEST_F(ColumnRecord, RoundTripKeepsEveryAttributeAndEveryByte)
{
    TVorColumn &from = *source.GetColumn(0);
    SetEveryColumnAttribute(from, 1);
    // Set after SetEveryColumnAttribute so that the width is known whatever the helper chose.
    // Column 0 is the first one, so its right edge has to come out as 75 too.
    from.SetWidth(75);
    const QByteArray record = ColumnRecordBytes(from);

    ASSERT_TRUE(ReadInto(record));
    ExpectSameColumn(from, *target.GetColumn(0));
    EXPECT_EQ(target.GetColumn(0)->GetRightEdge(), 75);
    // Writing the column again catches a field that ExpectSameColumn does not compare. It works
    // because the title font is already Arial; a name that the reader replaces would change the
    // bytes.
    EXPECT_EQ(ColumnRecordBytes(*target.GetColumn(0)), record);
    EXPECT_EQ(prompts.CallCount(), 0);
}

// In a VCol block the Tag is an int32 at 195 + 2 = 197, and the reader turns the number 7 into the
// text 7. Under _Col the same four bytes would be the length of a string.
TEST_F(ColumnRecord, OldTagStoresItsNumericTagAsText)
{
    QByteArray block = Block();
    block.replace(0, 4, "VCol");
    // The Tag field sits behind the two group bytes; an empty wide string and
    // an int32 take the same four bytes.
    qToLittleEndian<qint32>(7, block.data() + EndOfFieldName + 2);
    ASSERT_TRUE(ReadInto(Bytes().Block(block)));
    EXPECT_EQ(target.GetColumn(0)->GetTag(), QStringLiteral("7"));
}

// Three records in one stream, each read from where the one before ended. An unknown tag is no
// failure: the reader answers true, skips the block by its length and leaves the Hint. The longer
// block has 234 + 10 = 244 bytes; its known part is read, which empties the Hint, and the ten
// bytes behind are passed over. Were either skip off by a byte, the third record would not give
// its Hint.
TEST_F(ColumnRecord, WrongTagAndLongerBlocksAreSkippedWhole)
{
    source.GetColumn(1)->SetHint(QStringLiteral("second"));
    QByteArray longer = Block() + QByteArray(10, '\x7F');
    QByteArray wrongTag = Block();
    wrongTag.replace(0, 4, "XCol");
    const QByteArray second = ColumnRecordBytes(*source.GetColumn(1));
    target.GetColumn(0)->SetHint(QStringLiteral("kept"));

    MemoryStream stream(Bytes().Block(wrongTag).Block(longer).Raw(second));
    EXPECT_TRUE(ReadColumnRecord(*target.GetColumn(0), stream));
    EXPECT_EQ(target.GetColumn(0)->GetHint(), QStringLiteral("kept"));
    EXPECT_TRUE(ReadColumnRecord(*target.GetColumn(0), stream));
    EXPECT_EQ(target.GetColumn(0)->GetHint(), QString());
    EXPECT_TRUE(ReadColumnRecord(*target.GetColumn(1), stream));
    EXPECT_EQ(target.GetColumn(1)->GetHint(), QStringLiteral("second"));
    EXPECT_EQ(stream.Remaining(), 0);
}

TEST_F(ColumnRecord, ShortBlocksLeaveTheMissingGroupsAsTheyWere)
{
    TVorColumn &from = *source.GetColumn(0);
    from.SetFilterKind(3);
    from.SetGroupAscending(true);
    from.SetTrimZero(true);
    from.SetPrintable(false);
    from.SetWidth(80);
    const QByteArray full = Block();
    ASSERT_EQ(full.size(), FullBlock);

    // One cut of the full block and what the column has to hold after reading it. A value whose
    // group lies behind the cut is that of a new column.
    struct Case
    {
        int Length;
        quint8 FilterKind;
        bool GroupAscending;
        bool TrimZero;
        bool Printable;
    };
    // The cuts fall where one more group is complete. At 202, for example, the group bytes and the
    // formula type are in, so GroupAscending is true, while TrimZero and Printable come later and
    // still have the new column's values.
    const Case cases[] = {
        {EndOfStoredWidth, 0, false, false, true}, {EndOfFilterGroup, 3, false, false, true},
        {EndOfFieldName, 3, false, false, true},   {EndOfFormulaType, 3, true, false, true},
        {EndOfTrimZero, 3, true, true, true},      {FullBlock, 3, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Length);
        TSheetModel fresh;
        TVorColumn &column = *fresh.GetColumn(0);
        // 33 differs from the stored 80, so the checks can tell a unit width that was left alone
        // from one that was read.
        column.SetPhyWidth(33);
        MemoryStream stream(Bytes().Block(full.left(c.Length)));
        ASSERT_TRUE(ReadColumnRecord(column, stream));
        EXPECT_EQ(column.GetFilterKind(), c.FilterKind);
        EXPECT_EQ(column.GetGroupAscending(), c.GroupAscending);
        EXPECT_EQ(column.GetTrimZero(), c.TrimZero);
        EXPECT_EQ(column.GetPrintable(), c.Printable);
        // Without the field name the pixel widths are taken as stored and the
        // unit width is left alone; with it, outside a template load, the unit
        // width (the record's when present) sets the pixel width.
        const bool unitWidthRead = c.Length == FullBlock;
        // The || binds tighter than the ?:, so the whole condition chooses between 80 and 33.
        // Lengths 163 and 191 give 80 from the stored pixels, 195, 202 and 211 give 33 from the
        // unit width left in the column, and 234 gives 80 from the unit width in the record.
        EXPECT_EQ(column.GetWidth(), c.Length < EndOfFieldName || unitWidthRead ? 80 : 33);
        EXPECT_EQ(column.GetPhyWidth(), unitWidthRead ? 80.0 : 33.0);
    }
}

// While the sheet is loading, a version 11 block without a unit width takes it from the pixels, so
// 80 replaces the 33 set beforehand. The same cut at 195, read outside a load at the current
// version, goes the other way and ends with 33 for both widths.
TEST_F(ColumnRecord, LoadingOldVersionsTakesTheUnitWidthFromThePixels)
{
    source.GetColumn(0)->SetWidth(80);
    const QByteArray upToFieldName = Block().left(EndOfFieldName);
    target.SetLoading(true);
    {
        target.GetColumn(0)->SetPhyWidth(33);
        ASSERT_TRUE(ReadInto(Bytes().Block(upToFieldName), 0, 11));
        EXPECT_EQ(target.GetColumn(0)->GetPhyWidth(), 80.0);
    }
    {
        // Version 12 keeps the stored unit width for the loader to apply.
        QByteArray full = Block();
        // Overwrites the last eight bytes so that the two widths disagree. Both have to arrive as
        // stored, 12.5 units and 80 pixels, which shows that neither was computed from the other.
        qToLittleEndian<double>(12.5, full.data() + FullBlock - 8);
        ASSERT_TRUE(ReadInto(Bytes().Block(full), 1));
        EXPECT_EQ(target.GetColumn(1)->GetPhyWidth(), 12.5);
        EXPECT_EQ(target.GetColumn(1)->GetWidth(), 80);
    }
    target.SetLoading(false);
}

// A round trip does not keep this font name. Arial, which the fixture gives the other columns, is
// the replacement itself and passes through unchanged.
TEST_F(ColumnRecord, OldTitleFontNameBecomesArial)
{
    FontData font = source.GetColumn(0)->GetTitle()->GetFont();
    font.Name = QStringLiteral("MS Sans Serif");
    source.GetColumn(0)->GetTitle()->SetFont(font);
    ASSERT_TRUE(ReadInto(ColumnRecordBytes(*source.GetColumn(0))));
    EXPECT_EQ(target.GetColumn(0)->GetTitle()->GetFont().Name, QStringLiteral("Arial"));
}

// The cell lies in the column being read and has its own style record and items. The column takes
// the new values, as taCenter shows, but the cell must keep its alignment, colour and items and
// gain no picture. A reader that passed column values on would overwrite what belongs to the cell.
TEST_F(ColumnRecord, ReadingNeverPushesIntoTheCells)
{
    TCellInfo &cell = *target.EnsureCell(1, 0);
    cell.EnsureCellStyle();
    cell.SetItems({QStringLiteral("own")});
    SetEveryColumnAttribute(*source.GetColumn(0), 2);
    ASSERT_TRUE(ReadInto(ColumnRecordBytes(*source.GetColumn(0))));

    EXPECT_EQ(target.GetColumn(0)->GetHorAlignment(), taCenter);
    EXPECT_EQ(cell.GetHorAlignment(), taLeftJustify);
    EXPECT_EQ(cell.GetBackColor(), TColor(clWhite));
    EXPECT_EQ(cell.GetItems(), QStringList{QStringLiteral("own")});
    EXPECT_FALSE(cell.HasGraphic());
}

// An empty string in the record has two meanings: for the filter's Value1 it leaves the old text,
// for the mask it clears it. Treating both fields alike would break one of the two.
TEST_F(ColumnRecord, EmptyFilterValuesKeepTheOldOnesWhileAnEmptyMaskClears)
{
    TVorColumn &column = *target.GetColumn(0);
    column.GetCustomFilter().Value1 = QStringLiteral("old");
    column.SetMask(QStringLiteral("000"));
    ASSERT_TRUE(ReadInto(ColumnRecordBytes(*source.GetColumn(0))));
    EXPECT_EQ(column.GetCustomFilter().Value1, QStringLiteral("old"));
    EXPECT_EQ(column.GetMask(), QString());
}

TEST_F(ColumnRecord, OutOfRangeValuesFallBackToTheDefaults)
{
    QByteArray block = Block();
    // These are one-byte enumerations, listed in the order of the checks below, from the title's
    // alignment at 4 to BrushStyle at 149. The value 0xEE fits none of them, and each falls back
    // to a fixed default, whereas a cell falls back to its column.
    for (int offset : {4, 36, 37, 49, 62, 78, 83, 93, 94, 149})
        block[offset] = char(0xEE);
    // Numbers are pulled to a limit: Digits 1000 becomes 255, BiasWidth 9 becomes 3, MaxLength -5
    // becomes 0, and the width may not end up above 32767.
    qToLittleEndian<qint32>(1000, block.data() + 63);        // Digits
    qToLittleEndian<qint32>(9, block.data() + 79);           // BiasWidth
    qToLittleEndian<qint32>(-5, block.data() + 69);          // MaxLength
    qToLittleEndian<qint32>(0x7FFFFFFF, block.data() + 150); // Width
    block[EndOfFormulaType - 1] = char(0xEE);                // FormulaType

    TVorColumn &column = *target.GetColumn(0);
    SetEveryColumnAttribute(column, 3);
    ASSERT_TRUE(ReadInto(Bytes().Block(block)));
    EXPECT_EQ(column.GetTitle()->GetAlignment(), taCenter);
    EXPECT_EQ(column.GetHorAlignment(), taLeftJustify);
    EXPECT_EQ(column.GetVerAlignment(), vtaCenter);
    EXPECT_EQ(column.GetCellType(), ctEdit);
    EXPECT_EQ(column.GetValueType(), vtString);
    EXPECT_EQ(column.GetBiasDirection(), bdDown);
    EXPECT_EQ(column.GetBiasStyle(), psSolid);
    EXPECT_EQ(column.GetGraphicHorAlign(), taCenter);
    EXPECT_EQ(column.GetGraphicVerAlign(), vtaCenter);
    EXPECT_EQ(column.GetBrushStyle(), bsSolid);
    EXPECT_EQ(column.GetFormulaType(), ftNone);
    EXPECT_EQ(column.GetDigits(), 255);
    EXPECT_EQ(column.GetBiasWidth(), 3);
    EXPECT_EQ(column.GetMaxLength(), 0);
    EXPECT_LE(column.GetWidth(), 32767);
}

// The three streams hold a length of 1000 with ten bytes behind it, a length of -1, and two bytes
// that do not make up a length. The last literal is given its size because its zero byte would
// otherwise end it. The reader has to fail, use up the stream so that nobody reads on from the
// middle of a record, and leave the column's bytes as they were.
TEST_F(ColumnRecord, DamagedLengthLeavesTheColumnAlone)
{
    SetEveryColumnAttribute(*target.GetColumn(0), 4);
    const QByteArray before = ColumnRecordBytes(*target.GetColumn(0));
    for (const QByteArray &bytes : {Bytes().I32(1000).Raw(Block().left(10)).Data(), Bytes().I32(-1).Raw(Block()).Data(),
                                    QByteArray("\x05\x00", 2)}) {
        MemoryStream stream(bytes);
        EXPECT_FALSE(ReadColumnRecord(*target.GetColumn(0), stream));
        EXPECT_EQ(stream.Remaining(), 0);
    }
    EXPECT_EQ(ColumnRecordBytes(*target.GetColumn(0)), before);
}

TEST_F(ColumnRecord, EveryCutAndRandomDamageReadsWithinTheBlock)
{
    SetEveryColumnAttribute(*source.GetColumn(0), 5);
    const QByteArray full = Block();
    // The length in front matches the cut each time, so the reader has to succeed at every length,
    // even at 0. Only a length that disagrees with the stream counts as a failure.
    for (int length = 0; length <= full.size(); ++length) {
        TSheetModel fresh;
        MemoryStream stream(Bytes().Block(full.left(length)));
        ASSERT_TRUE(ReadColumnRecord(*fresh.GetColumn(0), stream)) << length;
        ASSERT_EQ(stream.Remaining(), 0) << length;
    }
    std::mt19937 random(1234);
    for (int round = 0; round < 300; ++round) {
        QByteArray damaged = full;
        for (int flips = 0; flips < 4; ++flips)
            damaged[int(random() % damaged.size())] = char(random());
        TSheetModel fresh;
        // The int32 behind the block is a marker. Exactly its four bytes must remain, whatever the
        // damaged string lengths inside the block claim; fewer would mean that the reader had run
        // into the next record.
        MemoryStream stream(Bytes().Block(damaged).I32(0x5A5A5A5A));
        ASSERT_TRUE(ReadColumnRecord(*fresh.GetColumn(0), stream));
        ASSERT_EQ(stream.Remaining(), 4);
        // Right edges are taken as stored; the loader recomputes them.
        fresh.RecalcPositions(TAxisKind::Cols, 0);
        ExpectConsistent(fresh);
    }
}

} // namespace
