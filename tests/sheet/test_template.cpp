/*
 * Checks that a sheet survives being saved as a binary template and loaded again, and that older,
 * damaged or foreign data is handled without harm to the sheet. A saved body holds a version, the
 * tag VGRD, a header with its length, and then chunks of index, length and payload; a transport
 * form wraps that body, compressed or plain. Tests either compare a source sheet with a loaded one
 * and save again for a byte comparison, or patch a body at fixed offsets, or build an old one with
 * OldTemplateWriter. After a load they check that the update count and the loading flag are back
 * at rest, and the prompts recorded by the fixture show whether the user was told of a refusal.
 */
#include "test_template.h"

#include "platform/Exception.h"
#include "platform/Prompts.h"
#include "stream/StreamStrings.h"
#include "stream/TemplateCodec.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace templatetest;

namespace {

// Compared word for word with what a refused load passes to the prompt, so new wording in the
// reader has to be repeated here.
const QString InvalidFormat = QStringLiteral("无效的数据格式");
// Shared by both kinds of refusal: broken data and a sheet bound to a data set.
const QString Caption = QStringLiteral("提示");

// Reaches the sheet's stored settings that have no setter of their own.
class Sheet : public TVorGrid
{
public:
    // Every setting away from its default, on the invoice layout (which has
    // margins and spaces of its own).
    void SetEverySetting()
    {
        SetOptions(0x1ABCDEF);
        SetColor(0xEEEEEE);
        SetCtl3D(false);
        SetFixRowCount(1);
        SetFixColCount(2);
        // The four margins differ from each other, and so do the four spaces below, so a writer
        // and reader that disagree on their order cannot cancel out unseen.
        SetLeftMargin(31);
        SetTopMargin(32);
        SetRightMargin(33);
        SetBottomMargin(34);
        SetBackColor(0x102030);
        SetLineColor(0x405060);
        SetBorderStyle(bsNone);
        SetLeftSpace(11);
        SetTopSpace(12);
        SetRightSpace(13);
        SetBottomSpace(14);
        SetShadowColor(0x333333);
        SetResizeColOnRow(2);
        SetResizeRowOnCol(3);
        // Column 1 gets an empty caption between filled ones, so an empty string has to keep its
        // place in the stored data too.
        for (int c = 0; c < GetCols(); ++c)
            GetColumn(c)->GetTitle()->SetCaption(c == 1 ? QString() : QStringLiteral("列%1").arg(c));
        SetColumnTitleAlign(taRightJustify);
        // Differs from the sheet font below in name, size and style; mixing up the two stored
        // fonts makes the comparison fail.
        FontData titleFont;
        titleFont.Name = QStringLiteral("黑体");
        titleFont.Size = 14;
        titleFont.Style = fsItalic;
        SetColumnTitleFont(titleFont);
        Model().SetSortRows(1, 3);
        SetShowHint(false);
        FontData font;
        font.Name = QStringLiteral("宋体");
        font.Size = 12;
        font.Charset = GB2312_CHARSET;
        font.Color = 0x0000FF;
        // Two style bits at once, so the style has to travel as a set of flags and not as one
        // choice.
        font.Style = fsBold | fsStrikeOut;
        Model().SetFontQuiet(font);
        SetFooterRows(1);
        SetTitleRows(1);
        SetSortIndicatorCol(2);
        Model().SetSortDirection(0);
        SetDefaultColWidth(70);
        SetRTFLineSpace(2.5);
        Model().SetShowGroupFooter(false);
        Model().SetShowPagesLine(true);
        Model().SetAutoShowBlobField(true);
        GetBackGround().LoadFromBytes(ImageBytes(4, 3));
        SetColumnsSetByUser(true);
        SetIncludeHiddenData(true);
        // The group range is set although the sheet is marked as not grouped; ExpectSameSheet
        // still expects rows 1 and 2 after loading.
        Model().SetStoredGrouped(false, 1, 2);
        SetCurrencySymbol(QStringLiteral("$"));
        SetCurrencyCellWidth(15);
        SetCurrencyDigits(3);
        SetCurrencyDecimalSeparatorColor(1);
        SetCurrencyThousandSeparatorColor(2);
        SetCurrencySeparatorColor(3);
        SetTitleColor(0x00FFFF);
        SetTitleHeight(22);
        SetTitleWidth(44);
        SetTileBackGround(true);
        SetFocusColor(0x0000FF);
        SetLockBackGround(false);
        SetHorzScrollTracking(true);
        SetVertScrollTracking(true);
        SetMoveDirEnter(mdRight);
        SetTitleLineColor(0x010101);
    }
};

// Uses EXPECT throughout, so one run reports each field that differs instead of stopping at the
// first.
void ExpectSameFont(const FontData &a, const FontData &b)
{
    EXPECT_EQ(a.Name, b.Name);
    EXPECT_EQ(a.Size, b.Size);
    EXPECT_EQ(a.Charset, b.Charset);
    EXPECT_EQ(a.Color, b.Color);
    EXPECT_EQ(a.Style, b.Style);
}

// The order of the arguments matters: a is the source and b the loaded sheet, because the row
// records are compared one-sidedly. Cells are not looked at here; the cell tests add
// ExpectSameCell for those. A setting added to the template needs a line here and one in
// SetEverySetting, otherwise only the byte comparison of a second save can notice its loss.
void ExpectSameSheet(Sheet &a, Sheet &b)
{
    // The loops below index b with the counts of a, so differing sizes must end the comparison
    // first. ASSERT leaves just this helper; the calling test goes on.
    ASSERT_EQ(a.GetRows(), b.GetRows());
    ASSERT_EQ(a.GetCols(), b.GetCols());
    for (int r = 0; r < a.GetRows(); ++r) {
        // Works on a copy, so the source stays as it is. The record number is not expected to
        // survive a save: the loaded row must hold 0 whatever the source had.
        TGridRow ra = a.GetRowRecord(r);
        ra.RecordNo = 0;
        EXPECT_EQ(ra, b.GetRowRecord(r)) << "row " << r;
    }
    for (int c = 0; c < a.GetCols(); ++c) {
        SCOPED_TRACE(c);
        ExpectSameColumn(*a.GetColumn(c), *b.GetColumn(c));
        // Edges are running sums of the widths, for example 120 for the second of two columns 50
        // and 70 wide, so they show whether the layout was worked out again after loading.
        EXPECT_EQ(a.GetColumn(c)->GetRightEdge(), b.GetColumn(c)->GetRightEdge());
    }
    EXPECT_EQ(a.GetGridType(), b.GetGridType());
    EXPECT_EQ(a.GetColor(), b.GetColor());
    EXPECT_EQ(a.GetCtl3D(), b.GetCtl3D());
    EXPECT_EQ(a.GetFixRowCount(), b.GetFixRowCount());
    EXPECT_EQ(a.GetFixColCount(), b.GetFixColCount());
    EXPECT_EQ(a.GetLeftMargin(), b.GetLeftMargin());
    EXPECT_EQ(a.GetTopMargin(), b.GetTopMargin());
    EXPECT_EQ(a.GetRightMargin(), b.GetRightMargin());
    EXPECT_EQ(a.GetBottomMargin(), b.GetBottomMargin());
    // The same margins in the unit of the sheet. They are kept beside the pixel values and can
    // drift from them, for instance when a millimetre sheet converts only one of the two.
    EXPECT_EQ(a.GetLeftMarginUnits(), b.GetLeftMarginUnits());
    EXPECT_EQ(a.GetTopMarginUnits(), b.GetTopMarginUnits());
    EXPECT_EQ(a.GetRightMarginUnits(), b.GetRightMarginUnits());
    EXPECT_EQ(a.GetBottomMarginUnits(), b.GetBottomMarginUnits());
    EXPECT_EQ(a.GetBackColor(), b.GetBackColor());
    EXPECT_EQ(a.GetLineColor(), b.GetLineColor());
    EXPECT_EQ(a.GetBorderStyle(), b.GetBorderStyle());
    EXPECT_EQ(a.GetLeftSpace(), b.GetLeftSpace());
    EXPECT_EQ(a.GetTopSpace(), b.GetTopSpace());
    EXPECT_EQ(a.GetRightSpace(), b.GetRightSpace());
    EXPECT_EQ(a.GetBottomSpace(), b.GetBottomSpace());
    EXPECT_EQ(a.GetShadowColor(), b.GetShadowColor());
    EXPECT_EQ(a.GetResizeColOnRow(), b.GetResizeColOnRow());
    EXPECT_EQ(a.GetResizeRowOnCol(), b.GetResizeRowOnCol());
    EXPECT_EQ(a.GetOptions(), b.GetOptions());
    EXPECT_EQ(a.GetColumnTitleAlign(), b.GetColumnTitleAlign());
    ExpectSameFont(a.GetColumnTitleFont(), b.GetColumnTitleFont());
    EXPECT_EQ(a.GetSortBeginRow(), b.GetSortBeginRow());
    EXPECT_EQ(a.GetSortEndRow(), b.GetSortEndRow());
    EXPECT_EQ(a.GetShowHint(), b.GetShowHint());
    ExpectSameFont(a.GetFont(), b.GetFont());
    EXPECT_EQ(a.GetFooterRows(), b.GetFooterRows());
    EXPECT_EQ(a.GetTitleRows(), b.GetTitleRows());
    EXPECT_EQ(a.GetSortIndicatorCol(), b.GetSortIndicatorCol());
    EXPECT_EQ(a.GetSortDirection(), b.GetSortDirection());
    EXPECT_EQ(a.GetDefaultRowHeight(), b.GetDefaultRowHeight());
    EXPECT_EQ(a.GetDefaultColWidth(), b.GetDefaultColWidth());
    EXPECT_EQ(a.GetRTFLineSpace(), b.GetRTFLineSpace());
    EXPECT_EQ(a.GetShowGroupFooter(), b.GetShowGroupFooter());
    EXPECT_EQ(a.GetShowPagesLine(), b.GetShowPagesLine());
    EXPECT_EQ(a.GetAutoShowBlobField(), b.GetAutoShowBlobField());
    // Compares the stored bytes, not the decoded picture: a background encoded anew while loading
    // would look the same but break the byte-for-byte save.
    EXPECT_EQ(a.GetBackGround().Bytes(), b.GetBackGround().Bytes());
    EXPECT_EQ(a.GetColumnsSetByUser(), b.GetColumnsSetByUser());
    EXPECT_EQ(a.GetIncludeHiddenData(), b.GetIncludeHiddenData());
    EXPECT_EQ(a.Model().GetGroupFirstRow(), b.Model().GetGroupFirstRow());
    EXPECT_EQ(a.Model().GetGroupLastRow(), b.Model().GetGroupLastRow());
    EXPECT_EQ(a.GetCurrencySymbol(), b.GetCurrencySymbol());
    EXPECT_EQ(a.GetCurrencyCellWidth(), b.GetCurrencyCellWidth());
    EXPECT_EQ(a.GetCurrencyDigits(), b.GetCurrencyDigits());
    EXPECT_EQ(a.GetCurrencyDecimalSeparatorColor(), b.GetCurrencyDecimalSeparatorColor());
    EXPECT_EQ(a.GetCurrencyThousandSeparatorColor(), b.GetCurrencyThousandSeparatorColor());
    EXPECT_EQ(a.GetCurrencySeparatorColor(), b.GetCurrencySeparatorColor());
    EXPECT_EQ(a.GetTitleColor(), b.GetTitleColor());
    EXPECT_EQ(a.GetTitleHeight(), b.GetTitleHeight());
    EXPECT_EQ(a.GetTitleWidth(), b.GetTitleWidth());
    EXPECT_EQ(a.GetTileBackGround(), b.GetTileBackGround());
    EXPECT_EQ(a.GetFocusColor(), b.GetFocusColor());
    EXPECT_EQ(a.GetLockBackGround(), b.GetLockBackGround());
    EXPECT_EQ(a.GetHorzScrollTracking(), b.GetHorzScrollTracking());
    EXPECT_EQ(a.GetVertScrollTracking(), b.GetVertScrollTracking());
    EXPECT_EQ(a.GetMoveDirEnter(), b.GetMoveDirEnter());
    EXPECT_EQ(a.GetTitleLineColor(), b.GetTitleLineColor());
    EXPECT_EQ(a.GetUnitType(), b.GetUnitType());
}

// Wraps a body in the uncompressed transport form, which is just the body and its trailer, with no
// size in front. A test can therefore patch a body and load it without compressing it again.
QByteArray Plain(const QByteArray &body)
{
    return body + "Decrypt";
}

// Takes the size, the compression and the trailer off a saved template, so that offsets in the
// result count from the version number.
QByteArray BodyOf(const QByteArray &saved)
{
    return UnwrapTemplateBody(saved);
}

// GoogleTest builds a new fixture for each test, so the prompt count starts afresh and a test that
// expects no message can simply compare with 0.
class Template : public ::testing::Test
{
protected:
    // Prints the problems the sheet reports about itself, which says more than a bare failure. It
    // catches derived state, such as edges, that a load left out of step.
    void ExpectConsistent(TCustomVorGrid &grid)
    {
        const QStringList problems = grid.CheckConsistency();
        EXPECT_TRUE(problems.isEmpty()) << problems.join("; ").toStdString();
    }
    // A load raises the update count and the loading flag while it reads. Both must be back at
    // rest however it ends: by success, by refusal or by an exception.
    void ExpectRestored(TCustomVorGrid &grid)
    {
        EXPECT_EQ(grid.GetUpdateCount(), 0);
        EXPECT_FALSE(grid.GetLoading());
    }

    // Records the messages the sheet raises, so a test can count them and read the text, caption
    // and flags of the last one.
    ScriptedPrompts prompts;
};

// Pins the fixed offsets that the patching tests below rely on: version at 0, tag at 4, header
// length at 8, header from 12 on.
TEST_F(Template, EmptySheetIsVersionTagHeaderAndTrailer)
{
    Sheet sheet;
    const QByteArray saved = sheet.SaveToBytes();
    EXPECT_TRUE(saved.endsWith("Encrypt"));
    const QByteArray body = BodyOf(saved);
    // The number in front of the compressed data is the size of the body once unpacked, not the
    // size of what follows it.
    EXPECT_EQ(qFromLittleEndian<qint32>(saved.constData()), body.size());
    EXPECT_EQ(qFromLittleEndian<qint32>(body.constData()), 12);
    EXPECT_EQ(body.mid(4, 4), QByteArray("VGRD"));
    // With no cells and no changed rows there are no chunks, so the body ends exactly where its
    // header ends.
    EXPECT_EQ(body.size(), 12 + qFromLittleEndian<qint32>(body.constData() + 8));
    EXPECT_EQ(sheet.SaveToBytes(false), body + "Decrypt");
}

// Covers the settings and the columns; cells have a round trip of their own further down.
TEST_F(Template, SheetSettingsRoundTripByteForByte)
{
    Sheet source;
    source.SetEverySetting();
    SetEveryColumnAttribute(*source.GetColumn(0), 1);
    SetEveryColumnAttribute(*source.GetColumn(3), 2);
    source.GetColumn(4)->SetWidth(90);
    const QByteArray saved = source.SaveToBytes();

    Sheet loaded;
    ASSERT_TRUE(loaded.LoadFromBytes(saved));
    ExpectSameSheet(source, loaded);
    // Saving the loaded sheet again also covers whatever ExpectSameSheet does not compare, and
    // shows that repeated saving does not change a template step by step.
    EXPECT_EQ(loaded.SaveToBytes(), saved);
    ExpectRestored(loaded);
    ExpectConsistent(loaded);
    EXPECT_EQ(prompts.CallCount(), 0);
}

// The reader has to tell the forms apart by the data alone, since the caller does not say which
// one it passes. A missing trailer is accepted for compressed as well as for plain data.
TEST_F(Template, EveryTransportFormLoads)
{
    Sheet source;
    source.SetEverySetting();
    const QByteArray body = BodyOf(source.SaveToBytes());
    OldTemplateWriter v10;
    v10.Version = 10;
    // The title row count stands for the whole header: reading it correctly shows that the right
    // form was recognised and the body was found at the right place.
    const struct
    {
        const char *Name;
        QByteArray Data;
        int TitleRows;
    } cases[] = {
        {"compressed", source.SaveToBytes(true), 1},
        {"plain", source.SaveToBytes(false), 1},
        {"compressed without trailer", CompressStream(body), 1},
        {"plain version 10 without trailer", v10.Body(), 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Sheet loaded;
        EXPECT_TRUE(loaded.LoadFromBytes(c.Data));
        EXPECT_EQ(loaded.GetTitleRows(), c.TitleRows);
        ExpectRestored(loaded);
    }
    EXPECT_EQ(prompts.CallCount(), 0);
}

TEST_F(Template, RowRecordsAreWrittenOnlyWhenTheyDifferFromTheDefault)
{
    Sheet sheet;
    QByteArray body = BodyOf(sheet.SaveToBytes());
    // Each written row brings its own RowD tag, so counting the tag counts the rows that were
    // stored.
    EXPECT_FALSE(body.contains("RowD"));

    // One field away from its default is enough for an entry, and the other rows still get none.
    sheet.GetRowInfo(2)->Kind = 1;
    body = BodyOf(sheet.SaveToBytes());
    EXPECT_EQ(body.count("RowD"), 1);
    // The reader steps back onto the first column record behind the entries.
    Sheet loaded;
    ASSERT_TRUE(loaded.LoadFromBytes(sheet.SaveToBytes()));
    EXPECT_EQ(loaded.GetRowRecord(2).Kind, 1);
    // 60 is the width of an untouched column. If the first column record were swallowed while
    // looking for further row entries, the columns would be read out of step.
    EXPECT_EQ(loaded.GetColumn(0)->GetWidth(), 60);

    // A sheet in millimetres writes every row.
    OldTemplateWriter mm;
    mm.UnitType = utMillimeter;
    Sheet inMillimetres;
    ASSERT_TRUE(inMillimetres.LoadFromBytes(Plain(mm.Body())));
    ASSERT_EQ(inMillimetres.GetUnitType(), utMillimeter);
    // The row count of the writer is expected although none of these rows was changed after
    // loading.
    EXPECT_EQ(BodyOf(inMillimetres.SaveToBytes()).count("RowD"), mm.Rows);
}

// The second argument of SaveToBytes leaves the body out. Of 13 rows the title rows 0 and 1 and
// the footer row 12 remain, and the footer moves up to row 2, taking its row entry along.
TEST_F(Template, WithoutBodyRowsOnlyTitleAndFooterRowsAreKept)
{
    Sheet sheet;
    sheet.SetRows(13);
    sheet.SetTitleRows(2);
    sheet.SetFooterRows(1);
    sheet.GetRowInfo(12)->Kind = 2; // the footer row gets an entry
    sheet.GetRowInfo(5)->Kind = 1;  // a body row that is left out
    Sheet loaded;
    ASSERT_TRUE(loaded.LoadFromBytes(sheet.SaveToBytes(true, false)));
    EXPECT_EQ(loaded.GetRows(), 3);
    EXPECT_EQ(loaded.GetTitleRows(), 2);
    EXPECT_EQ(loaded.GetFooterRows(), 1);
    EXPECT_EQ(loaded.GetRowRecord(2).Kind, 2);
    // Kind 1 of the dropped row 5 must not turn up on a row that was kept.
    EXPECT_EQ(loaded.GetRowRecord(1).Kind, 0);
}

// Chunk hooks let other parts store data of their own in a template. The writing hooks return
// whole payloads including the four-letter tag, by which the reader picks the hook to call.
TEST_F(Template, UnknownChunksAreSkippedAndHooksGetTheirs)
{
    Sheet source;
    TTemplateChunkHooks &out = source.GetTemplateChunkHooks();
    out.WritePrintSettings = [](TSheetModel &) { return QByteArray("PrnD-settings"); };
    TAnchoredObjectChunk ole;
    ole.Block = "BDOC-block";
    ole.NativeHitTest = true;
    ole.OffsetX = 5;
    ole.OffsetY = -3;
    ole.Name = QStringLiteral("对象1");
    ole.Width = 100;
    ole.Height = 50;
    ole.AnchorRow = 2;
    ole.AnchorCol = 1;
    // Captures the chunk by reference, so it must stay alive until the sheet has been saved.
    out.WriteOleObjects = [&](TSheetModel &) {
        return QList<QByteArray>{ole.ToPayload("OleD"), ole.ToPayload("OleD")};
    };
    out.WriteCharts = [](TSheetModel &) { return QList<QByteArray>{QByteArray("ChtD-one")}; };
    QByteArray body = BodyOf(source.SaveToBytes());
    // A chunk of a kind this reader does not know, after the print settings.
    body.append(Bytes().I32(7).Block("Xyz_unknown").Data());

    QStringList seen;
    Sheet loaded;
    TTemplateChunkHooks &in = loaded.GetTemplateChunkHooks();
    // The payload still starts with its tag: reading the full size gives "PrnD-settings", not just
    // the part behind the tag.
    in.ReadPrintSettings = [&](TSheetModel &, ByteStream &payload, int version) {
        seen << QStringLiteral("PrnD v%1 %2").arg(version).arg(QString::fromLatin1(payload.ReadBytes(payload.Size())));
    };
    in.ReadOleObject = [&](TSheetModel &, int index, ByteStream &payload) {
        TAnchoredObjectChunk chunk;
        // A failure here leaves only the lambda, so the entry for this object is then missing from
        // the list checked at the end.
        ASSERT_TRUE(TAnchoredObjectChunk::FromPayload(payload, chunk));
        EXPECT_EQ(chunk.Block, ole.Block);
        EXPECT_EQ(chunk.Name, ole.Name);
        EXPECT_EQ(chunk.OffsetY, -3);
        EXPECT_EQ(chunk.AnchorCol, 1);
        seen << QStringLiteral("OleD %1").arg(index);
    };
    // Charts are numbered apart from the other objects: the first chart gets 0 although two
    // objects came before it.
    in.ReadChart = [&](TSheetModel &, int index, ByteStream &) { seen << QStringLiteral("ChtD %1").arg(index); };
    ASSERT_TRUE(loaded.LoadFromBytes(Plain(body)));
    // Checks the order as well as the calls. The unknown chunk adds no entry and does not make the
    // load fail.
    EXPECT_EQ(seen, (QStringList{"PrnD v12 PrnD-settings", "OleD 0", "OleD 1", "ChtD 0"}));
}

// The fields at the end of an object chunk are optional when read. They are absent, not zero, if
// the payload stops before them, and the caller can tell the difference.
TEST_F(Template, ObjectChunkWithoutTheTrailingAnchorFields)
{
    TAnchoredObjectChunk full;
    full.Block = "BDOC";
    full.Name = QStringLiteral("Chart1");
    full.Width = 185;
    full.Height = 105;
    const QByteArray payload = full.ToPayload("ChtD");
    for (int cut : {0, 4, 8, 12}) {
        MemoryStream stream(payload.chopped(cut));
        TAnchoredObjectChunk chunk;
        ASSERT_TRUE(TAnchoredObjectChunk::FromPayload(stream, chunk));
        EXPECT_EQ(chunk.Name, QStringLiteral("Chart1"));
        EXPECT_EQ(chunk.Width.has_value(), cut <= 12);
        // The anchor column is the last field and four bytes long, so cutting four bytes already
        // removes it, while the width lies ahead of the last twelve.
        EXPECT_EQ(chunk.AnchorCol.has_value(), cut == 0);
    }
    // The name is not optional: a payload that ends before it is no valid chunk.
    MemoryStream beforeName(payload.left(20));
    TAnchoredObjectChunk chunk;
    EXPECT_FALSE(TAnchoredObjectChunk::FromPayload(beforeName, chunk));
}

// Data must be checked before anything in the sheet is changed. A reader that cleared the names or
// resized the grid first would pass the return value check but fail the comparisons at the end.
TEST_F(Template, RefusedDataLeavesTheSheetAndItsNamesAlone)
{
    Sheet sheet;
    sheet.SetEverySetting();
    sheet.GetColumn(1)->SetName(QStringLiteral("Kept"));
    sheet.EnsureCell(1, 1)->SetName(QStringLiteral("KeptCell"));
    const QByteArray before = sheet.SaveToBytes();

    QByteArray wrongTag = BodyOf(before);
    wrongTag.replace(4, 4, "VGRX");
    QByteArray hugeRows = BodyOf(before);
    // The header starts with the row count. Such a number has to be refused before rows are
    // allocated for it.
    qToLittleEndian<qint32>(0x7FFFFFF0, hugeRows.data() + 12);
    QByteArray longHeader = BodyOf(before);
    // The header starts at offset 12, so a length equal to the whole body makes it end 12 bytes
    // behind the data.
    qToLittleEndian<qint32>(longHeader.size(), longHeader.data() + 8);
    // Each entry breaks another check: tag, row count, header length, version, compressed data,
    // stated size, no data at all, and a trailer with nothing before it.
    const QByteArray cases[] = {
        Plain(wrongTag),
        Plain(hugeRows),
        Plain(longHeader),
        Plain(Bytes().I32(0).Raw("VGRD")),                             // version 0
        before.left(before.size() / 2) + "Encrypt",                    // cut compressed data
        Bytes().I32(0x7FFFFFFF).Raw("\x78\xDA").Raw("Encrypt").Data(), // stated size beyond any template
        QByteArray(),
        QByteArray("Decrypt"),
    };
    for (const QByteArray &data : cases) {
        // Forgets the prompt of the previous case, so the count of 1 below belongs to this one.
        prompts.Reset();
        EXPECT_FALSE(sheet.LoadFromBytes(data));
        ASSERT_EQ(prompts.CallCount(), 1);
        EXPECT_EQ(prompts.LastCall().Text, InvalidFormat);
        EXPECT_EQ(prompts.LastCall().Caption, Caption);
        EXPECT_EQ(prompts.LastCall().Flags, MB_OK | MB_ICONINFORMATION);
        ExpectRestored(sheet);
    }
    // Compared after the whole series, so not one of the refused loads may have left a trace.
    EXPECT_EQ(sheet.SaveToBytes(), before);
    // Found in spite of the different case, which shows that the name index still holds the cell.
    EXPECT_EQ(sheet.CellByName(QStringLiteral("keptcell")), sheet.GetCell(1, 1));
    // The column name is still taken.
    sheet.GetColumn(2)->SetName(QStringLiteral("KEPT"));
    // "KEPT" clashes with "Kept" of column 1 because names are compared without regard to case, so
    // the column stays without a name.
    EXPECT_EQ(sheet.GetColumn(2)->GetName(), QString());
}

// The least a sheet needs to count as bound to data: an active data set that holds records.
class BoundSeam : public TGridDataSeam
{
public:
    bool HasActiveDataSet() const override { return true; }
    bool DataSetHoldsRecords() const override { return true; }
};

// Loading by hand is refused while bound, since it would replace rows that belong to the data. The
// form property has to work all the same, because it restores the sheet as it was designed.
TEST_F(Template, ABoundSheetRefusesLoadingButTheFormPropertyLoads)
{
    Sheet source;
    source.SetRows(4);
    source.SetTitleRows(1);
    const QByteArray saved = source.SaveToBytes();

    Sheet bound;
    bound.SetDataSeam(std::make_unique<BoundSeam>());
    EXPECT_FALSE(bound.LoadFromBytes(saved));
    ASSERT_EQ(prompts.CallCount(), 1);
    EXPECT_EQ(prompts.LastCall().Text, QStringLiteral("连接数据库时不可以加载数据。"));
    EXPECT_EQ(prompts.LastCall().Caption, Caption);
    // Still the six rows of a new sheet, so the refused template with its four rows was not
    // applied.
    EXPECT_EQ(bound.GetRows(), 6);

    // The form property takes two steps: the bytes are handed over first, and Loaded finishes the
    // job. Afterwards no stored template may remain, or it could be applied a second time.
    bound.ReadGridCells(saved);
    bound.Loaded();
    EXPECT_EQ(bound.GetRows(), 4);
    EXPECT_EQ(bound.GetTitleRows(), 1);
    EXPECT_FALSE(bound.HasStoredTemplate());
    ExpectRestored(bound);
    // Written without body rows while bound.
    Sheet reloaded;
    ASSERT_TRUE(reloaded.LoadFromBytes(bound.WriteGridCells()));
    // Four rows with one title row and no footer: without the body, the title row alone is
    // written.
    EXPECT_EQ(reloaded.GetRows(), 1);
}

// A save that fails halfway must leave the previous file intact, so new content may take its place
// only once it is complete.
TEST_F(Template, FilesAreReplacedOnlyByACompleteSave)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("模板.vrd"));
    Sheet sheet;
    sheet.SetRows(9);
    sheet.SaveToFile(path);

    Sheet loaded;
    EXPECT_TRUE(loaded.LoadFromFile(path));
    EXPECT_EQ(loaded.GetRows(), 9);
    // A missing file gives false and no exception, and the sheet keeps the nine rows it had.
    EXPECT_FALSE(loaded.LoadFromFile(dir.filePath(QStringLiteral("missing.vrd"))));
    EXPECT_EQ(loaded.GetRows(), 9);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    // The same QFile is opened again below, which works only after it has been closed.
    file.close();
    // Throws in the middle of the save, when the sheet is already being turned into bytes.
    sheet.GetTemplateChunkHooks().WritePrintSettings = [](TSheetModel &) -> QByteArray {
        throw Exception(QStringLiteral("printer gone"));
    };
    EXPECT_THROW(sheet.SaveToFile(path), Exception);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    // One file in the folder means that no half-written temporary file was left beside the
    // template.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
    // Without the hook, the exception expected next can come only from the missing folder.
    sheet.GetTemplateChunkHooks().WritePrintSettings = nullptr;
    EXPECT_THROW(sheet.SaveToFile(dir.filePath(QStringLiteral("no/such/folder.vrd"))), Exception);
}

// The new template is shorter than the old content. Bytes left behind it would hide the trailer,
// which the reader looks for at the end of the data.
TEST_F(Template, SavingIntoALongerStreamCutsItBehindTheTemplate)
{
    Sheet sheet;
    MemoryStream stream(QByteArray(200000, 'x'));
    sheet.SaveToStream(stream);
    EXPECT_EQ(stream.Data(), sheet.SaveToBytes());
    Sheet loaded;
    // No seek stands between saving and loading, so the load has to succeed from wherever the save
    // leaves the stream.
    EXPECT_TRUE(loaded.LoadFromStream(stream));
}

TEST_F(Template, OlderVersionsUpgradeTheirOptions)
{
    // Options that came with a later version are switched on when an older template is read, since
    // it could not store them. The added set shrinks with the version: five options for 6, four
    // for 8, two for 10, one for 11 and none for 12.
    const struct
    {
        int Version;
        TVorGridOptions Added;
    } cases[] = {
        {6, 1u << vgoAutoCalFormula | 1u << vgoAutoSelectRow | 1u << vgoAutoSelectCol | 1u << vgoShowHintSymbol |
                1u << vgoShowSizeInfo},
        {8, 1u << vgoAutoSelectRow | 1u << vgoAutoSelectCol | 1u << vgoShowHintSymbol | 1u << vgoShowSizeInfo},
        {10, 1u << vgoShowHintSymbol | 1u << vgoShowSizeInfo},
        {11, 1u << vgoShowSizeInfo},
        {12, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Version);
        OldTemplateWriter writer;
        writer.Version = c.Version;
        writer.Options = 0x00004104;
        Sheet sheet;
        ASSERT_TRUE(sheet.LoadFromBytes(Plain(writer.Body())));
        // The stored bits stay and the new ones are added to them; with version 11 just the size
        // information joins 0x4104.
        EXPECT_EQ(sheet.GetOptions(), 0x00004104u | c.Added);
        ExpectRestored(sheet);
    }
}

// Templates of version 11 hold sizes in pixels only, so the sizes in the unit of the sheet have to
// be worked out while loading. The same data is read once as a pixel sheet and once in
// millimetres.
TEST_F(Template, OlderVersionsTakeUnitSizesFromThePixels)
{
    OldTemplateWriter writer;
    writer.Version = 11;
    // Row 1 is visible and 30 high. Row 2 is hidden: its height is 0, and 24 is what it returns to
    // when shown.
    writer.RowEntries = {{1, 30, 30, true}, {2, 0, 24, false}};
    writer.ColumnWidths = {96, 48};
    {
        Sheet sheet;
        ASSERT_TRUE(sheet.LoadFromBytes(Plain(writer.Body())));
        EXPECT_EQ(sheet.GetRowRecord(1).PhyHeight, 30.0);
        EXPECT_EQ(sheet.GetRowRecord(2).SavedPhyHeight, 24.0);
        // Row 0 has the default height 18 and row 1 has 30; the hidden row 2 adds nothing, so its
        // bottom edge is at 48.
        EXPECT_EQ(sheet.GetRowRecord(2).BottomEdge, 18 + 30);
        EXPECT_EQ(sheet.GetColumn(0)->GetPhyWidth(), 96.0);
        // The unit margins follow the pixel margins.
        EXPECT_EQ(sheet.GetLeftMarginUnits(), 21.0);
        EXPECT_EQ(sheet.GetBottomMarginUnits(), 24.0);
    }
    writer.UnitType = utMillimeter;
    Sheet sheet;
    ASSERT_TRUE(sheet.LoadFromBytes(Plain(writer.Body())));
    // 96 pixels are an inch at 96 dpi.
    EXPECT_NEAR(sheet.GetColumn(0)->GetPhyWidth(), 25.4, 1e-9);
    // The conversion must not feed back into the pixels: 96 stays 96 although the width is now
    // also kept as 25.4 millimetres.
    EXPECT_EQ(sheet.GetColumn(0)->GetWidth(), 96);
    EXPECT_EQ(sheet.GetRowRecord(1).PhyHeight, sheet.PixelsToMMY(30));
    // 21 pixels give 21 * 25.4 / 96, about 5.56 millimetres.
    EXPECT_NEAR(sheet.GetLeftMarginUnits(), 21 * 25.4 / 96, 1e-9);
    EXPECT_EQ(sheet.GetLeftMargin(), 21);
}

TEST_F(Template, HiddenColumnsOfAMillimetreSheetCanBeShownAgain)
{
    OldTemplateWriter writer;
    writer.Version = 11;
    writer.UnitType = utMillimeter;
    Sheet sheet;
    ASSERT_TRUE(sheet.LoadFromBytes(Plain(writer.Body())));
    // Hiding the column before saving makes its current width 0, so the template has to carry the
    // width to return to as well.
    sheet.GetColumn(1)->SetVisible(false);
    const QByteArray saved = sheet.SaveToBytes();
    Sheet loaded;
    ASSERT_TRUE(loaded.LoadFromBytes(saved));
    EXPECT_EQ(loaded.GetColumn(1)->GetWidth(), 0);
    loaded.GetColumn(1)->SetVisible(true);
    // Showing the column brings back 60. Had only the current width been stored, it would stay at
    // 0.
    EXPECT_EQ(loaded.GetColumn(1)->GetWidth(), 60);
}

// The default height may fill in only those rows that have no entry of their own.
TEST_F(Template, StoredRowHeightsSurviveTheDefaultHeight)
{
    OldTemplateWriter writer;
    writer.Version = 5;
    // Row 2 is stored with 18, the usual height of a row. A reader that took this for "not set"
    // would wrongly stretch it to 25.
    writer.RowEntries = {{1, 40, 40, true}, {2, 18, 18, true}};
    writer.DefaultRowHeight = 25;
    Sheet sheet;
    ASSERT_TRUE(sheet.LoadFromBytes(Plain(writer.Body())));
    EXPECT_EQ(sheet.GetRowRecord(0).Height, 25);
    EXPECT_EQ(sheet.GetRowRecord(1).Height, 40);
    EXPECT_EQ(sheet.GetRowRecord(2).Height, 18);
    EXPECT_EQ(sheet.GetDefaultRowHeight(), 25);
    // 25 from the default, then 40 and 18 from the entries: the third row ends at 83.
    EXPECT_EQ(sheet.GetRowRecord(2).BottomEdge, 25 + 40 + 18);
    ExpectConsistent(sheet);
}

// Version 4 keeps the captions as one text in the header, a line for each column. With three
// columns and two lines the last caption is empty, but that column still gets the title alignment
// and font.
TEST_F(Template, VersionFourTakesColumnTitlesFromTheHeader)
{
    OldTemplateWriter writer;
    writer.Version = 4;
    writer.Cols = 3;
    writer.ColumnTitles = QStringLiteral("姓名\r\n年龄\r\n");
    Sheet sheet;
    // Set beforehand so that a left-aligned column after the load proves that the columns were
    // reset and did not keep what the sheet had.
    sheet.GetColumn(0)->SetHorAlignment(taCenter);
    ASSERT_TRUE(sheet.LoadFromBytes(Plain(writer.Body())));
    EXPECT_EQ(sheet.GetColumn(0)->GetTitle()->GetCaption(), QStringLiteral("姓名"));
    EXPECT_EQ(sheet.GetColumn(1)->GetTitle()->GetCaption(), QStringLiteral("年龄"));
    EXPECT_EQ(sheet.GetColumn(2)->GetTitle()->GetCaption(), QString());
    EXPECT_EQ(sheet.GetColumn(2)->GetTitle()->GetAlignment(), taRightJustify);
    EXPECT_EQ(sheet.GetColumn(2)->GetTitle()->GetFont().Name, QStringLiteral("Title Font"));
    EXPECT_EQ(sheet.GetGridType(), gtGrid);
    EXPECT_EQ(sheet.GetColumn(0)->GetHorAlignment(), taLeftJustify);
    EXPECT_EQ(sheet.GetColumn(0)->GetBackColor(), TColor(0x00F0F0F0));
}

// A header may end early, here after item 29. Settings up to that point come from the data, and
// those behind it keep the values of the sheet, not the defaults.
TEST_F(Template, ShortHeadersLeaveTheLaterSettingsAsTheSheetHadThem)
{
    OldTemplateWriter writer;
    writer.Version = 8;
    writer.LastItem = 29;
    Sheet sheet;
    sheet.SetEverySetting();
    // Turned off first, so that finding it on afterwards can only be the work of the load.
    sheet.SetColumnsSetByUser(false);
    ASSERT_TRUE(sheet.LoadFromBytes(Plain(writer.Body())));
    EXPECT_EQ(sheet.GetDefaultColWidth(), 70);
    EXPECT_EQ(sheet.GetRTFLineSpace(), 2.5);
    EXPECT_EQ(sheet.GetCurrencySymbol(), QStringLiteral("$"));
    EXPECT_EQ(sheet.GetTitleWidth(), 44);
    EXPECT_FALSE(sheet.GetBackGround().IsEmpty());
    EXPECT_TRUE(sheet.GetColumnsSetByUser());
    // Read up to there: the old sheet font name is renamed in every version.
    EXPECT_EQ(sheet.GetFont().Name, QStringLiteral("Arial"));
    // Italic comes from the template; the sheet had bold and strikeout. The font therefore lies in
    // the part of the header that was read.
    EXPECT_EQ(sheet.GetFont().Style, int(fsItalic));
    EXPECT_EQ(sheet.GetTitleRows(), 1);
}

// The same Chinese texts are written the way each version stores strings and must come back alike.
// They expose a wrong decoding that plain ASCII could hide.
TEST_F(Template, StringsFollowTheVersion)
{
    for (int version : {8, 9}) {
        SCOPED_TRACE(version);
        OldTemplateWriter writer;
        writer.Version = version;
        writer.FontName = QStringLiteral("宋体");
        writer.CurrencySymbol = QStringLiteral("￥元");
        Sheet sheet;
        ASSERT_TRUE(sheet.LoadFromBytes(Plain(writer.Body())));
        EXPECT_EQ(sheet.GetFont().Name, QStringLiteral("宋体"));
        EXPECT_EQ(sheet.GetCurrencySymbol(), QStringLiteral("￥元"));
    }
}

// Background data that cannot be used costs the background alone: the load succeeds and the other
// settings arrive.
TEST_F(Template, ABackgroundOfNoKnownKindIsDropped)
{
    OldTemplateWriter writer;
    writer.BackGround = QByteArray("no picture at all, just text");
    Sheet sheet;
    // Gives the sheet a picture first, so that an empty background shows the old one was removed
    // and not just left alone.
    sheet.GetBackGround().LoadFromBytes(ImageBytes(2, 2));
    ASSERT_TRUE(sheet.LoadFromBytes(Plain(writer.Body())));
    EXPECT_TRUE(sheet.GetBackGround().IsEmpty());
    EXPECT_EQ(sheet.GetCurrencySymbol(), QStringLiteral("¥"));

    writer.BackGround = ImageBytes(5, 4, "PNG"); // decodable, but not a kind templates carry
    ASSERT_TRUE(sheet.LoadFromBytes(Plain(writer.Body())));
    EXPECT_TRUE(sheet.GetBackGround().IsEmpty());
    // The counterpart to the PNG: a bitmap is accepted, so the emptiness before was due to the
    // kind of picture and not to a load that drops them all.
    writer.BackGround = ImageBytes(5, 4, "BMP");
    ASSERT_TRUE(sheet.LoadFromBytes(Plain(writer.Body())));
    EXPECT_EQ(sheet.GetBackGround().Width(), 5);
}

// Versions 1 and 3 bring the size of the grid, its rows and its columns. Margins, currency and
// title rows are not in them and must stay as set on the sheet.
TEST_F(Template, OldestVersionsKeepEverySettingBesideTheSizes)
{
    for (int version : {1, 3}) {
        SCOPED_TRACE(version);
        OldTemplateWriter writer;
        writer.Version = version;
        writer.Rows = 4;
        writer.RowEntries = {{3, 33, 33, true}};
        writer.ColumnWidths = {50, 70};
        Sheet sheet;
        sheet.SetEverySetting();
        ASSERT_TRUE(sheet.LoadFromBytes(Plain(writer.Body())));
        EXPECT_EQ(sheet.GetRows(), 4);
        EXPECT_EQ(sheet.GetCols(), 2);
        // Three rows of the default height 18 and then the stored 33 put the bottom edge at 87.
        EXPECT_EQ(sheet.GetRowRecord(3).BottomEdge, 18 * 3 + 33);
        EXPECT_EQ(sheet.GetColumn(1)->GetRightEdge(), 120);
        EXPECT_EQ(sheet.GetLeftMargin(), 31);
        EXPECT_EQ(sheet.GetCurrencySymbol(), QStringLiteral("$"));
        EXPECT_EQ(sheet.GetTitleRows(), 1);
        ExpectConsistent(sheet);
    }
}

// The file has three rows, two of them footers. If the eight title rows of the old sheet still
// counted while the footers are set, there would be no room for them, so the title count of the
// file has to take effect first.
TEST_F(Template, LoadingIntoASheetWithTitleRowsKeepsTheFootersOfTheFile)
{
    Sheet source;
    source.SetRows(3);
    source.SetFooterRows(2);
    Sheet sheet;
    sheet.SetRows(10);
    sheet.SetTitleRows(8);
    ASSERT_TRUE(sheet.LoadFromBytes(source.SaveToBytes()));
    EXPECT_EQ(sheet.GetTitleRows(), 0);
    EXPECT_EQ(sheet.GetFooterRows(), 2);
}

// (index, tag) of every chunk of a body.
QList<QPair<int, QByteArray>> ChunksOf(const QByteArray &body)
{
    // The first chunk follows the header, which starts at 12 and has its length stored at 8. Each
    // chunk is an index, a length and the payload, whose first four bytes are the tag.
    QList<QPair<int, QByteArray>> chunks;
    int at = 12 + qFromLittleEndian<qint32>(body.constData() + 8);
    while (at + 8 <= body.size()) {
        const qint32 index = qFromLittleEndian<qint32>(body.constData() + at);
        const qint32 length = qFromLittleEndian<qint32>(body.constData() + at + 4);
        chunks.append({index, body.mid(at + 8, 4)});
        // The length counts the payload without the eight bytes of index and length, so a chunk of
        // length 20 takes 28 bytes.
        at += 8 + length;
    }
    return chunks;
}

TEST_F(Template, CellsRoundTripByteForByteAndValueForValue)
{
    Sheet source;
    source.SetEverySetting();
    source.SetRows(8);
    SetEveryCellAttribute(*source.EnsureCell(2, 2));
    SetCornerTexts(*source.EnsureCell(0, 4));
    source.EnsureCell(7, 5)->SetText(QStringLiteral("页脚"));
    source.EnsureCell(5, 0)->SetText(QStringLiteral("=A1+1"));
    source.EnsureCell(6, 1); // a cell object with nothing of its own
    const QByteArray saved = source.SaveToBytes();

    Sheet loaded;
    ASSERT_TRUE(loaded.LoadFromBytes(saved));
    ExpectSameSheet(source, loaded);
    for (int r = 0; r < source.GetRows(); ++r) {
        for (int c = 0; c < source.GetCols(); ++c) {
            TCellInfo *a = source.GetCell(r, c);
            // A cell object that holds nothing of its own is not written, so the loaded sheet may
            // have none there and a comparison would fail without reason.
            if (!a || !source.CellNeedsSaving(a, r, c))
                continue;
            SCOPED_TRACE(QStringLiteral("cell %1,%2").arg(r).arg(c).toStdString());
            ASSERT_NE(loaded.GetCell(r, c), nullptr);
            ExpectSameCell(*a, *loaded.GetCell(r, c));
        }
    }
    EXPECT_EQ(loaded.SaveToBytes(), saved);
    // Found by name in the loaded sheet, so loading has to enter the names into the index and not
    // just store them in the cells.
    EXPECT_EQ(loaded.CellByName(QStringLiteral("金额")), loaded.GetCell(2, 2));
    ExpectRestored(loaded);
    ExpectConsistent(loaded);
    EXPECT_EQ(prompts.CallCount(), 0);
}

// A cell chunk finds its place by row * columns + column. The row must be counted as in the
// shortened sheet: kept as row 12, the footer would get index 25, far outside the three rows that
// are stored.
TEST_F(Template, FooterCellsFollowTheTitleRowsWithoutTheBody)
{
    Sheet sheet;
    sheet.SetRows(13);
    sheet.SetCols(2);
    sheet.SetTitleRows(2);
    sheet.SetFooterRows(1);
    sheet.EnsureCell(0, 1)->SetText(QStringLiteral("标题"));
    sheet.EnsureCell(6, 0)->SetText(QStringLiteral("正文"));
    sheet.EnsureCell(12, 1)->SetText(QStringLiteral("合计"));
    const auto chunks = ChunksOf(BodyOf(sheet.SaveToBytes(true, false)));
    // The title and the footer cell; the text in row 6 belongs to the body and is left out.
    ASSERT_EQ(chunks.size(), 2);
    EXPECT_EQ(chunks[0].first, 1);
    EXPECT_EQ(chunks[1].first, 2 * 2 + 1); // row 2, column 1

    Sheet loaded;
    ASSERT_TRUE(loaded.LoadFromBytes(sheet.SaveToBytes(true, false)));
    EXPECT_EQ(loaded.GetCell(2, 1)->GetText(), QStringLiteral("合计"));
}

TEST_F(Template, SaveProgressVisitsEverySlot)
{
    Sheet sheet;
    sheet.SetRows(3);
    sheet.SetCols(2);
    sheet.EnsureCell(1, 1)->SetText(QStringLiteral("x"));
    QList<QPair<int, int>> calls;
    sheet.OnSaveProgress = [&](TCustomVorGrid *, int count, int pos) { calls.append({count, pos}); };
    sheet.SaveToBytes();
    // Three rows of two columns are six positions, and each is reported although only one has a
    // cell. The first argument is the last position, 5, not the number of positions, so position
    // and count are equal at the end.
    ASSERT_EQ(calls.size(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(calls[i], qMakePair(5, i));
}

TEST_F(Template, OldCellFontsAndChunksOutsideTheSheet)
{
    // One record for both versions: the layout is the same, and only the treatment of the font
    // name depends on the version.
    const QByteArray record =
        Bytes().Raw("Cell").A("x").Zeros(5 * 4 + 8).A("MS Sans Serif").I32(9).U8(1).I32(0).Zeros(4);
    for (int version : {5, 6}) {
        SCOPED_TRACE(version);
        OldTemplateWriter writer;
        writer.Version = version;
        // Index 1 is row 0, column 1 in a sheet of two columns. The two indexes outside the sheet
        // have to be skipped with their whole payload, without making the load fail.
        writer.Chunks = Bytes().I32(1).Block(record).I32(6).Block(record).I32(-1).Block(record);
        Sheet sheet;
        ASSERT_TRUE(sheet.LoadFromBytes(Plain(writer.Body())));
        ASSERT_NE(sheet.GetCell(0, 1), nullptr);
        EXPECT_EQ(sheet.GetCell(0, 1)->GetText(), QStringLiteral("x"));
        // Below version 6 the old font name is replaced by Arial; from 6 on it is taken as stored.
        EXPECT_EQ(sheet.GetCell(0, 1)->GetFont().Name,
                  version < 6 ? QStringLiteral("Arial") : QStringLiteral("MS Sans Serif"));
        // Indexes 6 and -1 lie outside a sheet of 3 x 2.
        int cells = 0;
        for (int i = 0; i < sheet.GetCellList().GetCount(); ++i)
            cells += sheet.GetCellList().GetItem(i) != nullptr;
        EXPECT_EQ(cells, 1);
    }
}

// Neighbouring cells share an edge, so setting a frame on one normally changes the other too.
// While loading this must not happen: the covered cell (1, 2) is read after its master and would
// put its old colour back on the master's right side.
TEST_F(Template, ACoveredCellDoesNotOverwriteTheFramesOfItsMaster)
{
    Sheet source;
    TCellInfo &master = *source.EnsureCell(1, 1);
    // The cell right of (1, 1) takes the frame colour on its left side...
    master.SetRightFrame(true);
    master.SetRightFrameColor(0x0000FF);
    // ...and keeps it when the merge covers it and the edge moves on.
    master.SetCols(2);
    master.SetRightFrameColor(0x00FF00);
    // The test means something only if the covered cell really holds another colour than its
    // master, so this is checked first.
    ASSERT_EQ(source.GetCell(1, 2)->GetLeftFrameColor(), TColor(0x0000FF));

    Sheet loaded;
    ASSERT_TRUE(loaded.LoadFromBytes(source.SaveToBytes()));
    EXPECT_EQ(loaded.GetCell(1, 1)->GetRightFrameColor(), TColor(0x00FF00));
    // The merge covers columns 1 and 2, so the cell beyond its right edge is now the one in column
    // 3.
    EXPECT_EQ(loaded.GetCell(1, 3)->GetLeftFrameColor(), TColor(0x00FF00));
    EXPECT_EQ(loaded.SaveToBytes(), source.SaveToBytes());
}

// Setting the text, type or digits of a cell by hand may format its text. A load has to take the
// text as stored: an empty one stays empty and does not become a zero, and "12" with four digits
// stays "12".
TEST_F(Template, LoadingDoesNotRewriteTheTextOfANumberCell)
{
    Sheet source;
    TCellInfo &cell = *source.EnsureCell(0, 0);
    cell.SetValueType(vtFloat);
    cell.SetDigits(3);
    cell.SetText(QString());
    source.EnsureCell(0, 1)->SetValueType(vtCurrency);
    source.EnsureCell(0, 1)->SetDigits(4);
    source.EnsureCell(0, 1)->SetText(QStringLiteral("12"));
    Sheet loaded;
    ASSERT_TRUE(loaded.LoadFromBytes(source.SaveToBytes()));
    EXPECT_EQ(loaded.GetCell(0, 0)->GetText(), QString());
    EXPECT_EQ(loaded.GetCell(0, 1)->GetText(), QStringLiteral("12"));
    EXPECT_EQ(loaded.GetCell(0, 1)->GetDigits(), 4);
}

// With title bars, the left and top spaces follow the width and height of the bars, 50 and 25
// here, and the left margin is 0. Loading must arrive at the same layout whatever the order in
// which it applies these settings.
TEST_F(Template, SheetsWithTitleBarsKeepTheirLayout)
{
    Sheet source;
    source.SetGridType(gtExcel);
    source.SetTitleWidth(50);
    source.SetTitleHeight(25);
    source.SetFixRowCount(1);
    Sheet loaded;
    ASSERT_TRUE(loaded.LoadFromBytes(source.SaveToBytes()));
    ExpectSameSheet(source, loaded);
    EXPECT_EQ(loaded.GetLeftSpace(), 50);
    EXPECT_EQ(loaded.GetTopSpace(), 25);
    EXPECT_EQ(loaded.GetLeftMargin(), 0);
    EXPECT_EQ(loaded.SaveToBytes(), source.SaveToBytes());
}

// Errors thrown by a hook are not the same as refused data: LoadFromBytes passes them on to the
// caller instead of returning false, yet must still clean up on the way out.
TEST_F(Template, AnErrorWhileReadingRestoresTheReadersState)
{
    Sheet source;
    source.GetTemplateChunkHooks().WritePrintSettings = [](TSheetModel &) { return QByteArray("PrnD...."); };
    source.EnsureCell(0, 0)->SetText(QStringLiteral("a"));
    const QByteArray saved = source.SaveToBytes();

    Sheet sheet;
    sheet.GetTemplateChunkHooks().ReadPrintSettings = [](TSheetModel &grid, ByteStream &, int version) {
        EXPECT_EQ(version, CurrentFormatVersion);
        // The flag has to be up while hooks run, so that code called from them can tell loading
        // from editing.
        EXPECT_TRUE(grid.GetLoading());
        throw Exception(QStringLiteral("broken settings"));
    };
    EXPECT_THROW(sheet.LoadFromBytes(saved), Exception);
    ExpectRestored(sheet);
    // The form property swallows it; what was read before stays.
    sheet.ReadGridCells(saved);
    sheet.Loaded();
    ExpectRestored(sheet);
    EXPECT_EQ(sheet.GetRows(), source.GetRows());
}

// A version above the newest known one is no reason to refuse a template. It is read by the rules
// of version 12, and hooks are told 12 as well, so they need not deal with numbers they do not
// know.
TEST_F(Template, NewerVersionsReadAsTheNewestKnown)
{
    Sheet source;
    source.EnsureCell(1, 1)->SetText(QStringLiteral("新"));
    QByteArray body = BodyOf(source.SaveToBytes());
    // Overwrites the version at the start of the body; the rest stays as version 12 wrote it.
    qToLittleEndian<qint32>(15, body.data());
    int seenVersion = 0;
    Sheet sheet;
    sheet.GetTemplateChunkHooks().ReadPrintSettings = [&](TSheetModel &, ByteStream &, int version) {
        seenVersion = version;
    };
    // A payload of nothing but the tag is enough to have the hook called, which then notes the
    // version it is given.
    body.append(Bytes().I32(0).Block("PrnD").Data());
    ASSERT_TRUE(sheet.LoadFromBytes(Plain(body)));
    EXPECT_EQ(sheet.GetCell(1, 1)->GetText(), QStringLiteral("新"));
    EXPECT_EQ(seenVersion, 12);
}

} // namespace
