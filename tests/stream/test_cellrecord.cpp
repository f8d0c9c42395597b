/*
 * Checks the byte layout of a cell record and how its readers treat whole, cut, old and damaged
 * records. A typical test sets up a cell in one sheet, turns it into bytes with CellRecordBytes,
 * perhaps edits or cuts them, and reads them into a cell of another sheet. Read goes through
 * ReadCellRecordFromFile and Paste through ReadCellRecord; the two differ in whether a plain
 * record gives the cell a style record. The literal offsets hold only while the strings before
 * them are empty, so a change of layout has to reach the constants, the field table and the offset
 * lists together.
 */
#include <gtest/gtest.h>

#include "model/SheetModel.h"
#include "platform/text/AnsiText.h"
#include "platform/ByteStream.h"
#include "platform/picture/Picture.h"
#include "platform/Prompts.h"
#include "stream/CellRecord.h"
#include "stream/StreamStrings.h"
#include "support/model/Bytes.h"
#include "support/model/Consistency.h"
#include "support/model/PictureBytes.h"
#include "support/model/PropertyTables.h"
#include "support/model/RecordFields.h"
#include "support/model/SheetFixtures.h"

#include <QtEndian>

#include <random>

namespace {

// The writer has to leave the stream at its first byte, so that whoever is handed the stream can
// read the record without seeking. The check sits here and so covers each record that the tests
// make by this route.
QByteArray CellRecordBytes(const TCellInfo &cell)
{
    MemoryStream stream;
    WriteCellRecord(cell, stream);
    EXPECT_EQ(stream.Position(), 0);
    return stream.Data();
}

// Offsets inside the record of a cell whose strings are all empty.
constexpr int FontNameAt = 36;
// An empty font name is nothing but its four-byte length, so the size follows at 36 + 4 = 40. With
// a name in the record the size would stand further back.
constexpr int FontSizeAt = 40;
// Style block 1 starts at 53 and takes 96 bytes, so it ends at 53 + 96 = 149, where the column
// width begins. A record cut here has neither the sizes nor anything behind them.
constexpr int EndOfBlock1 = 149;
// Position of the four-byte size of the rich text. The Hint stands before it, at 201, so a cell
// with a Hint would move this offset and those counted from it.
constexpr int RichTextAt = 219;
// The last field, TabNextCol, takes bytes 279 to 282. A field added to the record changes this
// number and, with it, the offsets that are counted back from the end.
constexpr int PlainRecordSize = 283;

// Two separate sheets keep the tests honest: what turns up in target after a read can come only
// from the bytes, not from state shared with source.
class CellRecord : public ::testing::Test
{
protected:
    // Reads with the file reader, then checks that no update is left open and that the cell is no
    // longer marked as loading. This matters most for cut records, where the reader leaves early
    // and still has to end both. applySizes decides whether the stored column width and row height
    // reach the sheet.
    void Read(TCellInfo &cell, const QByteArray &record, bool applySizes = false, int version = CurrentFormatVersion)
    {
        MemoryStream stream(record);
        ReadCellRecordFromFile(cell, stream, applySizes, version);
        EXPECT_EQ(source.GetUpdateCount(), 0);
        EXPECT_EQ(target.GetUpdateCount(), 0);
        EXPECT_FALSE(cell.GetLoading());
    }
    // Uses the paste reader with sizes applied. It makes no checks of its own, so a test that
    // calls it has to look at the sheet itself.
    void Paste(TCellInfo &cell, const QByteArray &record)
    {
        MemoryStream stream(record);
        ReadCellRecord(cell, stream, true);
    }

    // Declared before the sheets, so it is constructed ahead of them and destroyed after them.
    // Tests expect a call count of zero where an operation has to stay silent.
    ScriptedPrompts prompts;
    TSheetModel source;
    TSheetModel target;
};

// The four-byte tag tells whether the cell has a style record: Cel_ without one, Cell with one.
// EnsureCellStyle alone is enough to switch it, with no attribute set.
TEST_F(CellRecord, PlainCellIs283Bytes)
{
    const QByteArray record = CellRecordBytes(*source.EnsureCell(1, 1));
    EXPECT_EQ(record.size(), PlainRecordSize);
    EXPECT_EQ(record.left(4), QByteArray("Cel_"));
    source.EnsureCell(1, 2)->EnsureCellStyle();
    EXPECT_EQ(CellRecordBytes(*source.GetCell(1, 2)).left(4), QByteArray("Cell"));
}

// The writer and the reader could agree on a wrong order and still round-trip:
// fields are checked where other programs look for them. The cell's strings
// are empty, so every offset is fixed.
TEST_F(CellRecord, FieldsSitAtTheirOffsets)
{
    // Fields that sit side by side get different values, such as frame widths 2 and 3 or colours
    // 0x010203 and 0x040506, so that two exchanged fields show up as a mismatch.
    TCellInfo &c = *source.EnsureCell(1, 1);
    c.SetHorAlignment(taCenter);
    c.SetVerAlignment(vtaBottom);
    c.SetBackColor(0x112233);
    c.SetCellType(ctCombo);
    c.SetBiasColor(0x445566);
    c.SetDigits(3);
    c.SetPasswordChar('#');
    c.SetMaxLength(12);
    c.SetLeftFrameWidth(2);
    c.SetTopFrameWidth(3);
    c.SetLeftFrameColor(0x010203);
    c.SetRightFrameColor(0x040506);
    c.SetTopFrameColor(0x070809);
    c.SetBottomFrameColor(0x0A0B0C);
    c.SetTopFrameStyle(psDot);
    c.SetRightFrameStyle(psDashDot);
    c.SetBiasWidth(2);
    c.SetTransparentColor(0x00FFFF);
    c.SetComboItemHeight(20);
    c.SetGraphicLMargin(5);
    c.SetTextLMargin(9);
    c.SetImageIndex(7);
    c.SetCursor(-5);
    c.SetBrushStyle(bsCross);
    c.SetFontAngle(45);
    c.SetVerticalTextSpace(6);
    c.SetTabNextRow(3);
    c.SetTabNextCol(4);
    const QByteArray r = CellRecordBytes(c);
    ASSERT_EQ(r.size(), PlainRecordSize);
    EXPECT_EQ(r.left(4), QByteArray("Cell"));
    // The 53 bytes in front are the tag (4), six empty strings (24), the item list and the picture
    // size (4 each), the empty font name and the font size (4 each) and nine more bytes of the
    // font part.
    const int b1 = 53;  // style block 1
    const int b2 = 157; // style block 2, after the column width and row height
    const int tail = 201;
    using W = TFieldWidth;
    // Offsets behind the rich text add up from its size field: 4 bytes of size, no data and 10
    // bytes of Value put BrushStyle at 219 + 14 = 233. The two tab fields are counted back from
    // the end, at 283 - 8 = 275 and 283 - 4 = 279.
    ExpectFieldsAt(r, {
                          {"HorAlignment", b1 + 1, W::U8, taCenter},
                          {"VerAlignment", b1 + 2, W::U8, vtaBottom},
                          {"BackColor", b1 + 3, W::I32, 0x112233},
                          {"Rows", b1 + 7, W::I32, 1},
                          {"Cols", b1 + 11, W::I32, 1},
                          {"CellType", b1 + 18, W::U8, ctCombo},
                          {"BiasColor", b1 + 20, W::I32, 0x445566},
                          {"Digits", b1 + 30, W::I32, 3},
                          {"PasswordChar", b1 + 35, W::U8, '#'},
                          {"MaxLength", b1 + 36, W::I32, 12},
                          // Widths and styles run left, top, right, bottom;
                          // colours left, right, top, bottom.
                          {"LeftFrameWidth", b1 + 49, W::I32, 2},
                          {"TopFrameWidth", b1 + 53, W::I32, 3},
                          {"LeftFrameColor", b1 + 65, W::I32, 0x010203},
                          {"RightFrameColor", b1 + 69, W::I32, 0x040506},
                          {"TopFrameColor", b1 + 73, W::I32, 0x070809},
                          {"BottomFrameColor", b1 + 77, W::I32, 0x0A0B0C},
                          {"TopFrameStyle", b1 + 82, W::U8, psDot},
                          {"RightFrameStyle", b1 + 83, W::U8, psDashDot},
                          {"BiasWidth", b1 + 86, W::I32, 2},
                          {"TransparentColor", b1 + 91, W::I32, 0x00FFFF},
                          {"column width", b1 + 96, W::I32, double(source.ColWidth(1))},
                          {"row height", b1 + 100, W::I32, double(source.RowHeight(1))},
                          // Graphic margins before text margins.
                          {"ComboItemHeight", b2, W::I32, 20},
                          {"GraphicLMargin", b2 + 5, W::I32, 5},
                          {"TextLMargin", b2 + 21, W::I32, 9},
                          {"ImageIndex", b2 + 37, W::I32, 7},
                          {"Cursor", b2 + 42, W::I16, -5},
                          {"ItemIndex, after the empty Hint", tail + 4, W::I32, -1},
                          {"RichText size", RichTextAt, W::I32, 0},
                          {"BrushStyle, after Value (10 bytes)", RichTextAt + 14, W::U8, bsCross},
                          {"FontAngle, after three empty strings and TrimZero", RichTextAt + 29, W::I32, 45},
                          {"VerticalTextSpace", RichTextAt + 36, W::I32, 6},
                          {"unit width of the column", RichTextAt + 40, W::F64, source.ColWidthUnits(1)},
                          {"TabNextRow", PlainRecordSize - 8, W::I32, 3},
                          {"TabNextCol", PlainRecordSize - 4, W::I32, 4},
                      });
}

// Comparing values alone would miss a field that ExpectSameCell does not look at, so the cell read
// back is written again and has to give the same bytes. The reverse case, a value that never gets
// into the record, leaves the bytes equal and has to show in ExpectSameCell.
TEST_F(CellRecord, RoundTripKeepsEveryValueAndEveryByte)
{
    TCellInfo &a = *source.EnsureCell(2, 2);
    SetEveryCellAttribute(a);
    TCellInfo &b = *source.EnsureCell(0, 4);
    SetCornerTexts(b);
    for (TCellInfo *from : {&a, &b}) {
        SCOPED_TRACE(from->GetCol());
        const QByteArray record = CellRecordBytes(*from);
        TCellInfo &to = *target.EnsureCell(from->GetRow(), from->GetCol());
        Read(to, record);
        ExpectSameCell(*from, to);
        EXPECT_EQ(CellRecordBytes(to), record);
    }
    EXPECT_EQ(a.GetText(), QStringLiteral("乙"));
    EXPECT_EQ(prompts.CallCount(), 0);
    ExpectConsistent(target);
}

// The column's centred alignment is in the record although the cell has no style record. A
// receiving cell without style takes text, items, picture, font and rich text but not the style
// values, so it stays left aligned. A cell that already has a style record takes taCenter from the
// same bytes.
TEST_F(CellRecord, PlainRecordIntoACellWithoutStyleKeepsTheColumnDefaults)
{
    source.GetColumn(0)->SetHorAlignment(taCenter);
    TCellInfo &from = *source.EnsureCell(0, 0);
    from.SetText(QStringLiteral("正文"));
    from.SetItems({QStringLiteral("一")});
    from.GetGraphic().LoadFromBytes(BitmapBytes(2, 2));
    FontData font = source.GetFont();
    font.Size = 20;
    from.SetFont(font);
    from.SetRichTextBytes("{rtf}");
    // Text, items, picture, font and rich text must not create a style record. Otherwise the
    // record would be tagged Cell and the short path would go untested.
    ASSERT_FALSE(from.HasStyle());
    const QByteArray record = CellRecordBytes(from);

    TCellInfo &fresh = *target.EnsureCell(0, 0);
    Read(fresh, record);
    EXPECT_FALSE(fresh.HasStyle());
    EXPECT_EQ(fresh.GetHorAlignment(), taLeftJustify);
    EXPECT_EQ(fresh.GetText(), QStringLiteral("正文"));
    EXPECT_EQ(fresh.GetItems(), QStringList{QStringLiteral("一")});
    EXPECT_EQ(fresh.GetGraphic().Width(), 2);
    EXPECT_EQ(fresh.GetFont().Size, 20);
    EXPECT_EQ(fresh.GetRichText(), QByteArray("{rtf}"));

    // A cell that has a style record reads the same record whole.
    TCellInfo &styled = *target.EnsureCell(1, 0);
    styled.EnsureCellStyle();
    Read(styled, record);
    EXPECT_EQ(styled.GetHorAlignment(), taCenter);
}

// Size 30 is planted behind an empty name. The name decides: without one the whole font part is
// dropped, size included, and the cell gets no font of its own.
TEST_F(CellRecord, AnEmptyFontNameLeavesTheSheetsFont)
{
    QByteArray record = CellRecordBytes(*source.EnsureCell(0, 0));
    // Makes sure that the name length really is at 36 before the bytes behind it are overwritten;
    // if the layout had moved, the test would be changing some other field.
    ASSERT_EQ(qFromLittleEndian<qint32>(record.constData() + FontNameAt), 0);
    qToLittleEndian<qint32>(30, record.data() + FontSizeAt);
    TCellInfo &cell = *target.EnsureCell(0, 0);
    Read(cell, record);
    EXPECT_FALSE(cell.HasFont());
}

// Reading ends at byte 149, yet what block 1 held still reaches the cell. The Hint lies beyond the
// cut, so the cell keeps the one it had.
TEST_F(CellRecord, ARecordCutAfterTheFirstBlockStillAppliesAutoHeight)
{
    TCellInfo &from = *source.EnsureCell(0, 0);
    from.SetAutoHeight(true);
    from.SetTransparent(true);
    const QByteArray record = CellRecordBytes(from).left(EndOfBlock1);
    TCellInfo &cell = *target.EnsureCell(0, 0);
    cell.SetHint(QStringLiteral("kept"));
    Read(cell, record);
    EXPECT_TRUE(cell.GetAutoHeight());
    EXPECT_TRUE(cell.GetTransparent());
    EXPECT_EQ(cell.GetHint(), QStringLiteral("kept"));
}

// The template loader reads without sizes, the paste with them; a "Cel_"
// record into a cell without style takes the sizes on its short path too.
TEST_F(CellRecord, SizesApplyOnlyWhenAsked)
{
    source.SetColWidth(1, 120);
    source.SetRowHeight(1, 40);
    TCellInfo &plain = *source.EnsureCell(1, 1);
    const QByteArray plainRecord = CellRecordBytes(plain);
    plain.EnsureCellStyle();
    const QByteArray styledRecord = CellRecordBytes(plain);
    const int width = target.ColWidth(1);
    const int height = target.RowHeight(1);
    // The default sizes must not happen to be 120 and 40, or an unchanged sheet would look the
    // same as one that took the sizes.
    ASSERT_NE(width, 120);
    ASSERT_NE(height, 40);

    for (const QByteArray &record : {plainRecord, styledRecord}) {
        SCOPED_TRACE(record.left(4).toStdString());
        TSheetModel fresh;
        Read(*fresh.EnsureCell(1, 1), record, false);
        EXPECT_EQ(fresh.ColWidth(1), width);
        EXPECT_EQ(fresh.RowHeight(1), height);
        MemoryStream stream(record);
        // This second read goes into the same cell. After a Cel_ record that cell still has no
        // style, so here it is the short path that has to apply the sizes.
        ReadCellRecordFromFile(*fresh.EnsureCell(1, 1), stream, true);
        EXPECT_EQ(fresh.ColWidth(1), 120);
        EXPECT_EQ(fresh.RowHeight(1), 40);
        ExpectConsistent(fresh);
    }
    Paste(*target.EnsureCell(1, 1), plainRecord);
    EXPECT_EQ(target.ColWidth(1), 120);
    EXPECT_EQ(target.RowHeight(1), 40);
    ExpectConsistent(target);
}

// Value has ten bytes in the record and holds a number, so text is converted: abc becomes 0.0 and
// the text 12.5 becomes the number 12.5. What comes back from abc is a Double and no longer text.
TEST_F(CellRecord, AValueThatIsNoNumberIsStoredAsZero)
{
    TCellInfo &from = *source.EnsureCell(0, 0);
    from.EnsureCellStyle();
    from.GetStyleRecord()->Value = Variant::FromWide(QStringLiteral("abc"));
    TCellInfo &cell = *target.EnsureCell(0, 0);
    Read(cell, CellRecordBytes(from));
    EXPECT_EQ(cell.GetCellValue().GetKind(), Variant::Kind::Double);
    EXPECT_EQ(cell.GetCellValue().AsDouble(), 0.0);

    from.GetStyleRecord()->Value = Variant::FromWide(QStringLiteral("12.5"));
    Read(cell, CellRecordBytes(from));
    EXPECT_EQ(cell.GetCellValue().AsDouble(), 12.5);
}

// The rich text is 11 bytes long, an odd count, so code that took it for two-byte characters would
// lose or misread the last byte. The version changes how strings are read but must not touch these
// raw bytes. The cells hold no other string, which is why a record from the current writer can be
// read as version 8.
TEST_F(CellRecord, OddRichTextComesBackWholeOnBothPathsAndInEveryVersion)
{
    TCellInfo &plain = *source.EnsureCell(0, 0);
    plain.SetRichTextBytes("{\\rtf1 abc}");
    TCellInfo &styled = *source.EnsureCell(0, 1);
    styled.EnsureCellStyle();
    styled.SetRichTextBytes("{\\rtf1 abc}");
    for (int version : {8, 12}) {
        for (TCellInfo *from : {&plain, &styled}) {
            // A new sheet on each pass gives a receiving cell without style and without leftover
            // text, so the record of plain takes the short path and that of styled the full one.
            TSheetModel fresh;
            TCellInfo &cell = *fresh.EnsureCell(0, 0);
            MemoryStream stream(CellRecordBytes(*from));
            ReadCellRecordFromFile(cell, stream, false, version);
            EXPECT_EQ(cell.GetRichText(), QByteArray("{\\rtf1 abc}")) << version;
        }
    }
}

// GetGraphic creates the picture object, so HasGraphic is true although nothing was loaded. The
// writer has to go by content: the picture size at 4 + 24 + 4 = 32, behind the tag, six strings
// and the item count, is 0.
TEST_F(CellRecord, AnEmptyPictureIsWrittenAsNone)
{
    TCellInfo &cell = *source.EnsureCell(0, 0);
    cell.GetGraphic();
    ASSERT_TRUE(cell.HasGraphic());
    EXPECT_EQ(qFromLittleEndian<qint32>(CellRecordBytes(cell).constData() + 32), 0);
}

// No cell exists at this position, so the record is put together from column 1, which gives mask
// and word wrap, and from the sheet, which gives the font. Writing must not create the cell, hence
// the null check. The record is tagged Cell and carries a font name, so the reader ends up with a
// style record and a font.
TEST_F(CellRecord, AListRecordOfAnEmptyPositionGivesAStyleAndAFont)
{
    source.GetColumn(1)->SetMask(QStringLiteral("99"));
    source.GetColumn(1)->SetWordWrap(true);
    MemoryStream stream;
    WriteListCellRecord(source, 1, 1, stream);
    EXPECT_EQ(stream.Position(), 0);
    EXPECT_EQ(stream.Data().left(4), QByteArray("Cell"));
    EXPECT_EQ(source.GetCell(1, 1), nullptr);

    TCellInfo &cell = *target.EnsureCell(1, 1);
    Read(cell, stream.Data());
    EXPECT_TRUE(cell.HasStyle());
    ASSERT_TRUE(cell.HasFont());
    EXPECT_TRUE(cell.GetFont() == source.GetFont());
    EXPECT_EQ(cell.GetMask(), QStringLiteral("99"));
    EXPECT_TRUE(cell.GetWordWrap());
    EXPECT_TRUE(cell.GetPrintable());
    EXPECT_EQ(cell.GetVerticalTextSpace(), 3);
}

// The text reader is given a complete cell record but must leave the style alone: taCenter is in
// the bytes, yet the cell stays left aligned. It also has to close any update it opens.
TEST_F(CellRecord, TheTextRecordTakesOnlyTheTexts)
{
    TCellInfo &from = *source.EnsureCell(0, 0);
    SetCornerTexts(from);
    from.SetHorAlignment(taCenter);
    TCellInfo &cell = *target.EnsureCell(0, 0);
    MemoryStream stream(CellRecordBytes(from));
    ReadCellTextRecord(cell, stream);
    EXPECT_EQ(cell.GetLeftText(), QStringLiteral("左"));
    EXPECT_EQ(cell.GetRightText(), QStringLiteral("右"));
    EXPECT_EQ(cell.GetHorAlignment(), taLeftJustify);
    EXPECT_EQ(cell.GetFieldName(), QString());
    EXPECT_EQ(target.GetUpdateCount(), 0);
}

// Ctl3D is on while the cell has colours of its own and one frame switched off. A reader in which
// the flag brought its own colours or frames over the stored ones would fail here. Red and blue
// values mirror each other, so an exchange would show too.
TEST_F(CellRecord, APastedThreeDRecordKeepsItsOwnColoursAndFrames)
{
    TCellInfo &from = *source.EnsureCell(1, 1);
    from.SetCtl3D(true);
    from.SetBackColor(0x0000FF);
    from.SetLeftFrameColor(0xFF0000);
    from.SetTopFrame(false);
    const QByteArray record = CellRecordBytes(from);

    TCellInfo &cell = *target.EnsureCell(3, 3);
    Paste(cell, record);
    EXPECT_TRUE(cell.GetCtl3D());
    EXPECT_EQ(cell.GetBackColor(), TColor(0x0000FF));
    EXPECT_EQ(cell.GetLeftFrameColor(), TColor(0xFF0000));
    EXPECT_FALSE(cell.GetTopFrame());
    // The file reader does the same.
    TCellInfo &read = *target.EnsureCell(0, 0);
    Read(read, record);
    EXPECT_EQ(read.GetLeftFrameColor(), TColor(0xFF0000));
    EXPECT_FALSE(read.GetTopFrame());
}

// The paste reader creates a style record even from a Cel_ record and fills it from the bytes,
// here with the right alignment of the source column. ReadCellRecordFromFile leaves such a cell
// without a style.
TEST_F(CellRecord, PastingAPlainRecordCreatesAStyleRecord)
{
    source.GetColumn(0)->SetHorAlignment(taRightJustify);
    const QByteArray record = CellRecordBytes(*source.EnsureCell(0, 0));
    ASSERT_EQ(record.left(4), QByteArray("Cel_"));
    TCellInfo &cell = *target.EnsureCell(2, 2);
    Paste(cell, record);
    EXPECT_TRUE(cell.HasStyle());
    EXPECT_EQ(cell.GetHorAlignment(), taRightJustify);
}

// The record goes back into the sheet it came from while the first cell still holds the name, so
// the two cells compete for Total. The pasted cell wins, the first one loses its name, and no
// prompt appears. The lookup with TOTAL shows that case does not count.
TEST_F(CellRecord, PastingANamedCellMovesItsNameWithoutAMessage)
{
    TCellInfo &named = *target.EnsureCell(0, 0);
    named.SetName(QStringLiteral("Total"));
    const QByteArray record = CellRecordBytes(named);
    TCellInfo &cell = *target.EnsureCell(4, 4);
    Paste(cell, record);
    EXPECT_EQ(cell.GetName(), QStringLiteral("Total"));
    EXPECT_EQ(named.GetName(), QString());
    EXPECT_EQ(target.CellByName(QStringLiteral("TOTAL")), &cell);
    EXPECT_EQ(prompts.CallCount(), 0);
    ExpectConsistent(target);
}

// The byte 0xEE is 238, far outside these enumerations. The reader then takes the column's value,
// so the column gets values other than the defaults. Frame styles are the exception and become
// psSolid; the cell starts with psDash, which proves a reset and not an old value left in place.
TEST_F(CellRecord, OutOfRangeEnumerationsTakeTheColumnsValues)
{
    QByteArray record = CellRecordBytes(*source.EnsureCell(0, 0));
    record.replace(0, 4, "Cell");
    // HorAlignment, VerAlignment, CellType, GraphicHorAlign, ValueType, the
    // four frame styles, BiasDirection, BiasStyle, GraphicVerAlign, BrushStyle.
    for (int offset : {54, 55, 71, 72, 82, 134, 135, 136, 137, 138, 143, 161, 233})
        record[offset] = char(0xEE);
    TVorColumn &column = *target.GetColumn(0);
    column.SetHorAlignment(taCenter);
    column.SetVerAlignment(vtaTop);
    column.SetCellType(ctMemo);
    column.SetGraphicHorAlign(taRightJustify);
    column.SetValueType(vtPercent);
    column.SetBiasDirection(bdUp);
    column.SetBiasStyle(psDot);
    column.SetGraphicVerAlign(vtaBottom);
    column.SetBrushStyle(bsCross);
    TCellInfo &cell = *target.EnsureCell(0, 0);
    cell.EnsureCellStyle();
    cell.SetLeftFrameStyle(psDash);
    Read(cell, record);
    EXPECT_EQ(cell.GetHorAlignment(), taCenter);
    EXPECT_EQ(cell.GetVerAlignment(), vtaTop);
    EXPECT_EQ(cell.GetCellType(), ctMemo);
    EXPECT_EQ(cell.GetGraphicHorAlign(), taRightJustify);
    EXPECT_EQ(cell.GetValueType(), vtPercent);
    EXPECT_EQ(cell.GetLeftFrameStyle(), psSolid);
    EXPECT_EQ(cell.GetBiasDirection(), bdUp);
    EXPECT_EQ(cell.GetBiasStyle(), psDot);
    EXPECT_EQ(cell.GetGraphicVerAlign(), vtaBottom);
    EXPECT_EQ(cell.GetBrushStyle(), bsCross);
}

// Put together by hand, since WriteCellRecord takes no version. The record stops after the font
// part, before style block 1, and the reader has to manage with that. The style byte 1 comes back
// as fsBold.
TEST_F(CellRecord, StringsOfOldVersionsAreAnsi)
{
    const QByteArray record = Bytes()
                                  .Raw("Cell")
                                  .A(ToAnsi(QStringLiteral("文本")))
                                  .Zeros(5 * 4) // LeftText .. Mask
                                  .I32(0)       // Items
                                  .I32(0)       // Picture
                                  .A(ToAnsi(QStringLiteral("宋体")))
                                  .I32(12)
                                  .U8(GB2312_CHARSET)
                                  .I32(0)
                                  .U8(1)
                                  .Zeros(3);
    TCellInfo &cell = *target.EnsureCell(0, 0);
    Read(cell, record, false, 8);
    EXPECT_EQ(cell.GetText(), QStringLiteral("文本"));
    ASSERT_TRUE(cell.HasFont());
    EXPECT_EQ(cell.GetFont().Name, QStringLiteral("宋体"));
    EXPECT_EQ(cell.GetFont().Style, int(fsBold));
}

TEST_F(CellRecord, DamagedRecordsStopQuietlyInsideTheirBytes)
{
    TCellInfo &from = *source.EnsureCell(2, 2);
    SetEveryCellAttribute(from);
    const QByteArray full = CellRecordBytes(from);
    // Cuts at each length up to 400 and then in steps of 97, so 399, 400, 497. The single steps
    // end the record inside multi-byte fields as well as between them; the larger steps limit how
    // many sheets are built.
    for (int length = 0; length <= full.size(); length += (length < 400 ? 1 : 97)) {
        TSheetModel fresh;
        MemoryStream stream(full.left(length));
        ReadCellRecordFromFile(*fresh.EnsureCell(2, 2), stream, true);
        ASSERT_LE(stream.Position(), length);
        ASSERT_EQ(fresh.GetUpdateCount(), 0);
        ExpectConsistent(fresh);
    }
    // Counts that claim more than the record holds.
    for (int offset : {4, 28, 32, 36, 201, RichTextAt}) {
        QByteArray damaged = CellRecordBytes(*source.EnsureCell(0, 0));
        // Doubling 0x7FFFFFF0 for two-byte characters overflows a 32-bit int, and so does adding
        // it to a position of 16 or more. The offsets are the lengths or counts of the text,
        // items, picture, font name, Hint and rich text.
        qToLittleEndian<qint32>(0x7FFFFFF0, damaged.data() + offset);
        TSheetModel fresh;
        MemoryStream stream(damaged);
        ReadCellRecordFromFile(*fresh.EnsureCell(0, 0), stream, false);
        EXPECT_EQ(fresh.GetUpdateCount(), 0) << offset;
    }
    // The fixed seed gives the same damage on each run, as the standard defines the output of
    // mt19937, so a failing round can be repeated. These rounds go through the paste reader, while
    // the loops above go through the file reader.
    std::mt19937 random(99);
    for (int round = 0; round < 200; ++round) {
        QByteArray damaged = full;
        for (int flips = 0; flips < 3; ++flips)
            damaged[int(random() % damaged.size())] = char(random());
        TSheetModel fresh;
        MemoryStream stream(damaged);
        ReadCellRecord(*fresh.EnsureCell(2, 2), stream, true);
        ASSERT_EQ(fresh.GetUpdateCount(), 0);
        ExpectConsistent(fresh);
    }
}

} // namespace
