/*
 * Checks writing sheets as templates and reading them back. A template is a version, a tag, a
 * header and indexed chunks, stored plain or compressed behind a trailer word. Current templates
 * come from TTemplateWriter and are compared after a round trip, mostly by saving the loaded sheet
 * again and matching the bytes. Older versions are built with OldTemplateWriter, and damaged ones
 * by patching a valid body at known offsets. Several tests load into a sheet that already has
 * settings, to show which of them a load replaces and which it keeps.
 */
#include <gtest/gtest.h>

#include "model/SheetModel.h"
#include "platform/ByteStream.h"
#include "platform/Exception.h"
#include "platform/picture/Picture.h"
#include "platform/Prompts.h"
#include "stream/StreamStrings.h"
#include "stream/Template.h"
#include "stream/TemplateCodec.h"
#include "support/model/Bytes.h"
#include "support/model/Consistency.h"
#include "support/model/OldTemplateWriter.h"
#include "support/model/PictureBytes.h"
#include "support/model/PropertyTables.h"
#include "support/model/SheetFixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

// The refusal text expected for data that is not a template; it reads "invalid data format".
const QString InvalidFormat = QStringLiteral("无效的数据格式");

// The trailer names the form of what precedes it: Decrypt follows a plain body, Encrypt a
// compressed one.
QByteArray Plain(const QByteArray &body)
{
    return body + "Decrypt";
}

QByteArray BodyOf(const QByteArray &saved)
{
    return UnwrapTemplateBody(saved);
}

QByteArray Save(TSheetModel &sheet, bool compress = true, bool withBodyRows = true)
{
    return TTemplateWriter(sheet).SaveToBytes(compress, withBodyRows);
}

// Reduces the result to Whole(). Tests that need the status, the kind of damage or the counts call
// the reader directly.
bool Load(TSheetModel &sheet, const QByteArray &data)
{
    return TTemplateReader(sheet).LoadFromBytes(data).Whole();
}

class Template : public ::testing::Test
{
protected:
    // The reader's state is undone on every way out.
    void ExpectRestored(const TSheetModel &sheet)
    {
        EXPECT_EQ(sheet.GetUpdateCount(), 0);
        EXPECT_FALSE(sheet.GetLoading());
    }

    // The test framework builds a new fixture for each test, so each has prompts of its own to
    // count calls on.
    ScriptedPrompts prompts;
};

TEST_F(Template, EmptySheetIsVersionTagHeaderAndTrailer)
{
    TSheetModel sheet;
    const QByteArray saved = Save(sheet);
    EXPECT_TRUE(saved.endsWith("Encrypt"));
    const QByteArray body = BodyOf(saved);
    // The compressed form starts with the size of the unpacked body. The body itself holds the
    // version at offset 0, the tag at 4, the header length at 8 and the header from 12. With no
    // chunks behind the header, 12 plus that length is the whole body.
    EXPECT_EQ(qFromLittleEndian<qint32>(saved.constData()), body.size());
    EXPECT_EQ(qFromLittleEndian<qint32>(body.constData()), 12);
    EXPECT_EQ(body.mid(4, 4), QByteArray("VGRD"));
    EXPECT_EQ(body.size(), 12 + qFromLittleEndian<qint32>(body.constData() + 8));
    EXPECT_EQ(Save(sheet, false), body + "Decrypt");
}

TEST_F(Template, SheetSettingsRoundTripByteForByte)
{
    TSheetModel source;
    SetEverySetting(source);
    SetEveryColumnAttribute(*source.GetColumn(0), 1);
    SetEveryColumnAttribute(*source.GetColumn(3), 2);
    source.GetColumn(4)->SetWidth(90);
    const QByteArray saved = Save(source);

    TSheetModel loaded;
    ASSERT_TRUE(Load(loaded, saved));
    ExpectSameSheet(source, loaded);
    // Saving again and comparing bytes also catches a stored setting that the sheet comparison
    // might not look at.
    EXPECT_EQ(Save(loaded), saved);
    ExpectRestored(loaded);
    ExpectConsistent(loaded);
    EXPECT_EQ(prompts.CallCount(), 0);
}

TEST_F(Template, EveryTransportFormLoads)
{
    TSheetModel source;
    SetEverySetting(source);
    const QByteArray body = BodyOf(Save(source));
    OldTemplateWriter v10;
    v10.Version = 10;
    // Two of the forms have no trailer, so the reader has to tell compressed from plain data by
    // the data itself.
    const struct
    {
        const char *Name;
        QByteArray Data;
        int TitleRows;
    } cases[] = {
        {"compressed", Save(source, true), 1},
        {"plain", Save(source, false), 1},
        {"compressed without trailer", CompressStream(body), 1},
        {"plain version 10 without trailer", v10.Body(), 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TSheetModel loaded;
        EXPECT_TRUE(Load(loaded, c.Data));
        EXPECT_EQ(loaded.GetTitleRows(), c.TitleRows);
        ExpectRestored(loaded);
    }
    EXPECT_EQ(prompts.CallCount(), 0);
}

TEST_F(Template, RowRecordsAreWrittenOnlyWhenTheyDifferFromTheDefault)
{
    TSheetModel sheet;
    QByteArray body = BodyOf(Save(sheet));
    EXPECT_FALSE(body.contains("RowD"));

    // One changed field is enough to make this row differ, and it alone gets a record.
    sheet.GetRowInfo(2)->Kind = 1;
    body = BodyOf(Save(sheet));
    EXPECT_EQ(body.count("RowD"), 1);
    // The reader steps back onto the first column record behind the entries.
    TSheetModel loaded;
    ASSERT_TRUE(Load(loaded, Save(sheet)));
    EXPECT_EQ(loaded.GetRowRecord(2).Kind, 1);
    EXPECT_EQ(loaded.GetColumn(0)->GetWidth(), 60);

    // A sheet in millimetres writes every row.
    OldTemplateWriter mm;
    // The unit comes in through a loaded file here, built by the old writer, and the sheet is then
    // saved by the current one.
    mm.UnitType = utMillimeter;
    TSheetModel inMillimetres;
    ASSERT_TRUE(Load(inMillimetres, Plain(mm.Body())));
    ASSERT_EQ(inMillimetres.GetUnitType(), utMillimeter);
    EXPECT_EQ(BodyOf(Save(inMillimetres)).count("RowD"), mm.Rows);
}

TEST_F(Template, WithoutBodyRowsOnlyTitleAndFooterRowsAreKept)
{
    TSheetModel sheet;
    sheet.SetRows(13);
    sheet.SetTitleRows(2);
    sheet.SetFooterRows(1);
    // Without body rows, the 13 rows shrink to 2 title rows and 1 footer row, so row 12 is stored
    // as row 2. The entry of row 5 must vanish rather than turn up at one of the kept rows.
    sheet.GetRowInfo(12)->Kind = 2; // the footer row gets an entry
    sheet.GetRowInfo(5)->Kind = 1;  // a body row that is left out
    TSheetModel loaded;
    ASSERT_TRUE(Load(loaded, Save(sheet, true, false)));
    EXPECT_EQ(loaded.GetRows(), 3);
    EXPECT_EQ(loaded.GetTitleRows(), 2);
    EXPECT_EQ(loaded.GetFooterRows(), 1);
    EXPECT_EQ(loaded.GetRowRecord(2).Kind, 2);
    EXPECT_EQ(loaded.GetRowRecord(1).Kind, 0);
}

TEST_F(Template, UnknownChunksAreSkippedAndHooksGetTheirs)
{
    TSheetModel source;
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
    // The lambda holds a reference to the local chunk, which must therefore live until the save
    // below is done. Returning two payloads gives two chunks of the same kind.
    out.WriteOleObjects = [&](TSheetModel &) {
        return QList<QByteArray>{ole.ToPayload("OleD"), ole.ToPayload("OleD")};
    };
    out.WriteCharts = [](TSheetModel &) { return QList<QByteArray>{QByteArray("ChtD-one")}; };
    QByteArray body = BodyOf(Save(source));
    // A chunk of a kind this reader does not know, after the print settings.
    body.append(Bytes().I32(7).Block("Xyz_unknown").Data());

    QStringList seen;
    TSheetModel loaded;
    TTemplateChunkHooks &in = loaded.GetTemplateChunkHooks();
    in.ReadPrintSettings = [&](TSheetModel &, ByteStream &payload, int version) {
        // The payload seen by a hook begins with the chunk's own tag, and its size ends with the
        // chunk, so reading all of it gives exactly what the write hook returned.
        seen << QStringLiteral("PrnD v%1 %2").arg(version).arg(QString::fromLatin1(payload.ReadBytes(payload.Size())));
        return true;
    };
    // The index counts the objects of one kind: the two OLE objects get 0 and 1, and the chart
    // starts at 0 again.
    in.ReadOleObject = [&](TSheetModel &, int index, ByteStream &payload) {
        TAnchoredObjectChunk chunk;
        const bool read = TAnchoredObjectChunk::FromPayload(payload, chunk);
        EXPECT_TRUE(read);
        EXPECT_EQ(chunk.Block, ole.Block);
        EXPECT_EQ(chunk.Name, ole.Name);
        EXPECT_EQ(chunk.OffsetY, -3);
        EXPECT_EQ(chunk.AnchorCol, 1);
        seen << QStringLiteral("OleD %1").arg(index);
        return read;
    };
    in.ReadChart = [&](TSheetModel &, int index, ByteStream &) {
        seen << QStringLiteral("ChtD %1").arg(index);
        return true;
    };
    ASSERT_TRUE(Load(loaded, Plain(body)));
    // Comparing the whole list fails on a wrong order as well as on an additional call, for
    // instance one for the unknown chunk.
    EXPECT_EQ(seen, (QStringList{"PrnD v12 PrnD-settings", "OleD 0", "OleD 1", "ChtD 0"}));
}

TEST_F(Template, ObjectChunkWithoutTheTrailingAnchorFields)
{
    TAnchoredObjectChunk full;
    full.Block = "BDOC";
    full.Name = QStringLiteral("Chart1");
    full.Width = 185;
    full.Height = 105;
    const QByteArray payload = full.ToPayload("ChtD");
    // Width, height, anchor row and anchor column close the payload with 4 bytes each. Cutting 4
    // loses the column, and cutting 12 leaves only the width. Fields that are cut off stay without
    // a value, and the chunk is still accepted.
    for (int cut : {0, 4, 8, 12}) {
        MemoryStream stream(payload.chopped(cut));
        TAnchoredObjectChunk chunk;
        ASSERT_TRUE(TAnchoredObjectChunk::FromPayload(stream, chunk));
        EXPECT_EQ(chunk.Name, QStringLiteral("Chart1"));
        EXPECT_EQ(chunk.Width.has_value(), cut <= 12);
        EXPECT_EQ(chunk.AnchorCol.has_value(), cut == 0);
    }
    // The optional fields begin behind the name, so a payload that ends before the name is
    // complete is refused.
    MemoryStream beforeName(payload.left(20));
    TAnchoredObjectChunk chunk;
    EXPECT_FALSE(TAnchoredObjectChunk::FromPayload(beforeName, chunk));
}

TEST_F(Template, RefusedDataLeavesTheSheetAndItsNamesAlone)
{
    TSheetModel sheet;
    SetEverySetting(sheet);
    sheet.GetColumn(1)->SetName(QStringLiteral("Kept"));
    sheet.EnsureCell(1, 1)->SetName(QStringLiteral("KeptCell"));
    const QByteArray before = Save(sheet);

    // The tag sits at offset 4, behind the version.
    QByteArray wrongTag = BodyOf(before);
    wrongTag.replace(4, 4, "VGRX");
    QByteArray hugeRows = BodyOf(before);
    // Offset 12 is the start of the header, where the row count stands.
    qToLittleEndian<qint32>(0x7FFFFFF0, hugeRows.data() + 12);
    QByteArray longHeader = BodyOf(before);
    // The header starts at offset 12, so a length equal to the whole body makes it end 12 bytes
    // past the data.
    qToLittleEndian<qint32>(longHeader.size(), longHeader.data() + 8);
    // Each case must be refused before anything is applied. The same sheet goes through all of
    // them, and its bytes are compared once at the end, so a change made by any single case would
    // show there.
    const QByteArray cases[] = {
        Plain(wrongTag),
        Plain(hugeRows),
        Plain(longHeader),
        Plain(Bytes().I32(0).Raw("VGRD")),                             // version 0
        before.left(40) + "Encrypt",                                   // compressed data cut inside the header
        Bytes().I32(0x7FFFFFFF).Raw("\x78\xDA").Raw("Encrypt").Data(), // stated size beyond any template
        QByteArray(),
        QByteArray("Decrypt"),
    };
    for (const QByteArray &data : cases) {
        const TTemplateLoadResult result = TTemplateReader(sheet).LoadFromBytes(data);
        EXPECT_EQ(result.Status, TTemplateLoadResult::TStatus::NotATemplate);
        EXPECT_EQ(result.RefusalText(), InvalidFormat);
        ExpectRestored(sheet);
    }
    // The reader itself shows nothing.
    EXPECT_EQ(prompts.CallCount(), 0);
    EXPECT_EQ(Save(sheet), before);
    // The name was given as KeptCell, so the lookup ignores case, and it must still lead to the
    // same cell object.
    EXPECT_EQ(sheet.CellByName(QStringLiteral("keptcell")), sheet.GetCell(1, 1));
    // The column name is still taken.
    sheet.GetColumn(2)->SetName(QStringLiteral("KEPT"));
    EXPECT_EQ(sheet.GetColumn(2)->GetName(), QString());
}

TEST_F(Template, FilesAreReplacedOnlyByACompleteSave)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("模板.vrd"));
    TSheetModel sheet;
    sheet.SetRows(9);
    TTemplateWriter(sheet).SaveToFile(path);

    TSheetModel loaded;
    EXPECT_TRUE(TTemplateReader(loaded).LoadFromFile(path));
    EXPECT_EQ(loaded.GetRows(), 9);
    // A file that cannot be opened gives false, and the sheet keeps the rows from the load before.
    EXPECT_FALSE(TTemplateReader(loaded).LoadFromFile(dir.filePath(QStringLiteral("missing.vrd"))));
    EXPECT_EQ(loaded.GetRows(), 9);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    // The exception is raised while the template is being put together, so the save is abandoned
    // halfway.
    sheet.GetTemplateChunkHooks().WritePrintSettings = [](TSheetModel &) -> QByteArray {
        throw Exception(QStringLiteral("printer gone"));
    };
    EXPECT_THROW(TTemplateWriter(sheet).SaveToFile(path), Exception);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    // A single file in the folder shows that the failed save left no partial or temporary file
    // next to the template.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
    // The hook has to go first, otherwise the next save would fail because of it and not because
    // of the missing folder.
    sheet.GetTemplateChunkHooks().WritePrintSettings = nullptr;
    EXPECT_THROW(TTemplateWriter(sheet).SaveToFile(dir.filePath(QStringLiteral("no/such/folder.vrd"))), Exception);
}

TEST_F(Template, SavingIntoALongerStreamCutsItBehindTheTemplate)
{
    TSheetModel sheet;
    MemoryStream stream(QByteArray(200000, 'x'));
    TTemplateWriter(sheet).SaveToStream(stream);
    EXPECT_EQ(stream.Data(), Save(sheet));
    TSheetModel loaded;
    // The test does not rewind the stream between saving and loading.
    EXPECT_TRUE(TTemplateReader(loaded).LoadFromStream(stream));
}

namespace {

// A stream over memory that cannot be cut, as a device cannot.
class UncuttableStream : public MemoryStream
{
public:
    using MemoryStream::MemoryStream;
    bool Truncate() override { return false; }
};

} // namespace

// A file opened over an older, longer template keeps nothing of it: the
// reader looks for the trailer at the very end. A target that cannot be cut
// fails the save when it would keep old bytes.
TEST_F(Template, SavingIntoALongerFileCutsItBehindTheTemplate)
{
    TSheetModel old;
    old.SetRows(60);
    // The differing texts keep the old template long even when compressed. The test depends on
    // that, because only a longer old file has a tail to cut.
    for (int row = 0; row < 60; ++row)
        old.EnsureCell(row, 1)->SetText(QStringLiteral("旧%1").arg(row * 7919));
    TSheetModel sheet;
    sheet.SetRows(3);
    sheet.EnsureCell(2, 0)->SetText(QStringLiteral("new"));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("模板.vrd"));
    for (const bool compress : {true, false}) {
        SCOPED_TRACE(compress ? "compressed" : "plain");
        const QByteArray older = Save(old, compress);
        ASSERT_GT(older.size(), Save(sheet, compress).size());
        {
            // The block closes the file, which flushes the old bytes to disk before the target
            // stream opens the same path.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(older);
        }
        {
            // Opening for reading and writing keeps the old content, unlike the truncating open
            // above, so it is the save that has to shorten the file. The stream is closed again
            // before the file is read back.
            FileStream target(path, FileStream::OpenReadWrite);
            TTemplateWriter(sheet).SaveToStream(target, compress);
            EXPECT_EQ(target.Size(), Save(sheet, compress).size());
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), Save(sheet, compress));
        TSheetModel loaded;
        EXPECT_TRUE(TTemplateReader(loaded).LoadFromFile(path));
        EXPECT_EQ(loaded.GetRows(), 3);
        EXPECT_EQ(loaded.GetCell(2, 0)->GetText(), QStringLiteral("new"));
    }

    UncuttableStream longer(QByteArray(200000, 'x'));
    EXPECT_THROW(TTemplateWriter(sheet).SaveToStream(longer), EWriteError);
    // Nothing old can remain behind the template here, so the save succeeds although Truncate
    // reports failure.
    UncuttableStream empty;
    TTemplateWriter(sheet).SaveToStream(empty);
    EXPECT_EQ(empty.Data(), Save(sheet));
}

TEST_F(Template, OlderVersionsUpgradeTheirOptions)
{
    // A version gets the options it did not know yet switched on: version 10 gains two, version 11
    // one, and version 12 keeps its options as they are stored.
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
        // Bits 2, 8 and 14 are set in the file and must still be set after the upgrade, which only
        // adds bits.
        writer.Options = 0x00004104;
        TSheetModel sheet;
        ASSERT_TRUE(Load(sheet, Plain(writer.Body())));
        EXPECT_EQ(sheet.GetOptions(), 0x00004104u | c.Added);
        ExpectRestored(sheet);
    }
}

TEST_F(Template, OlderVersionsTakeUnitSizesFromThePixels)
{
    OldTemplateWriter writer;
    writer.Version = 11;
    // An entry holds the row, its height, its stored height and whether it is visible. Row 2 is
    // hidden with height 0 and keeps 24 as the height to return to.
    writer.RowEntries = {{1, 30, 30, true}, {2, 0, 24, false}};
    writer.ColumnWidths = {96, 48};
    {
        TSheetModel sheet;
        ASSERT_TRUE(Load(sheet, Plain(writer.Body())));
        EXPECT_EQ(sheet.GetRowRecord(1).PhyHeight, 30.0);
        EXPECT_EQ(sheet.GetRowRecord(2).SavedPhyHeight, 24.0);
        // Row 0 has no entry and is 18 high, row 1 adds 30 and the hidden row 2 adds nothing, so
        // the edge is at 48.
        EXPECT_EQ(sheet.GetRowRecord(2).BottomEdge, 18 + 30);
        EXPECT_EQ(sheet.GetColumn(0)->GetPhyWidth(), 96.0);
        // The unit margins follow the pixel margins.
        EXPECT_EQ(sheet.GetLeftMarginUnits(), 21.0);
        EXPECT_EQ(sheet.GetBottomMarginUnits(), 24.0);
    }
    writer.UnitType = utMillimeter;
    TSheetModel sheet;
    ASSERT_TRUE(Load(sheet, Plain(writer.Body())));
    // 96 pixels are an inch at 96 dpi.
    EXPECT_NEAR(sheet.GetColumn(0)->GetPhyWidth(), 25.4, 1e-9);
    // The conversion to millimetres must not feed back into the pixel width, which stays as
    // stored.
    EXPECT_EQ(sheet.GetColumn(0)->GetWidth(), 96);
    EXPECT_EQ(sheet.GetRowRecord(1).PhyHeight, sheet.PixelsToMMY(30));
    // The 21 pixels of the margin become 21 * 25.4 / 96, about 5.556 mm. The division is not exact
    // in binary, hence the tolerance.
    EXPECT_NEAR(sheet.GetLeftMarginUnits(), 21 * 25.4 / 96, 1e-9);
    EXPECT_EQ(sheet.GetLeftMargin(), 21);
}

TEST_F(Template, HiddenColumnsOfAMillimetreSheetCanBeShownAgain)
{
    OldTemplateWriter writer;
    writer.Version = 11;
    writer.UnitType = utMillimeter;
    TSheetModel sheet;
    ASSERT_TRUE(Load(sheet, Plain(writer.Body())));
    sheet.GetColumn(1)->SetVisible(false);
    const QByteArray saved = Save(sheet);
    TSheetModel loaded;
    ASSERT_TRUE(Load(loaded, saved));
    // A hidden column has a width of 0 pixels. Its former width of 60 must travel through the file
    // separately, or showing the column again would have nothing to restore.
    EXPECT_EQ(loaded.GetColumn(1)->GetWidth(), 0);
    loaded.GetColumn(1)->SetVisible(true);
    EXPECT_EQ(loaded.GetColumn(1)->GetWidth(), 60);
}

TEST_F(Template, StoredRowHeightsSurviveTheDefaultHeight)
{
    OldTemplateWriter writer;
    writer.Version = 5;
    // Row 2 has an entry of 18 although the default of this file is 25. An explicit entry wins
    // even so, and only row 0, which has none, takes the default. The edge of row 2 is then 25 +
    // 40 + 18 = 83.
    writer.RowEntries = {{1, 40, 40, true}, {2, 18, 18, true}};
    writer.DefaultRowHeight = 25;
    TSheetModel sheet;
    ASSERT_TRUE(Load(sheet, Plain(writer.Body())));
    EXPECT_EQ(sheet.GetRowRecord(0).Height, 25);
    EXPECT_EQ(sheet.GetRowRecord(1).Height, 40);
    EXPECT_EQ(sheet.GetRowRecord(2).Height, 18);
    EXPECT_EQ(sheet.GetDefaultRowHeight(), 25);
    EXPECT_EQ(sheet.GetRowRecord(2).BottomEdge, 25 + 40 + 18);
    ExpectConsistent(sheet);
}

TEST_F(Template, VersionFourTakesColumnTitlesFromTheHeader)
{
    OldTemplateWriter writer;
    writer.Version = 4;
    writer.Cols = 3;
    // Each line is the title of the column at the same position. There are two lines for three
    // columns, and the closing line break does not count as a title, so column 2 gets an empty
    // caption.
    writer.ColumnTitles = QStringLiteral("姓名\r\n年龄\r\n");
    TSheetModel sheet;
    // This alignment is set before the load so that the left alignment found afterwards can only
    // come from the load.
    sheet.GetColumn(0)->SetHorAlignment(taCenter);
    ASSERT_TRUE(Load(sheet, Plain(writer.Body())));
    EXPECT_EQ(sheet.GetColumn(0)->GetTitle()->GetCaption(), QStringLiteral("姓名"));
    EXPECT_EQ(sheet.GetColumn(1)->GetTitle()->GetCaption(), QStringLiteral("年龄"));
    EXPECT_EQ(sheet.GetColumn(2)->GetTitle()->GetCaption(), QString());
    EXPECT_EQ(sheet.GetColumn(2)->GetTitle()->GetAlignment(), taRightJustify);
    EXPECT_EQ(sheet.GetColumn(2)->GetTitle()->GetFont().Name, QStringLiteral("Title Font"));
    EXPECT_EQ(sheet.GetGridType(), gtGrid);
    EXPECT_EQ(sheet.GetColumn(0)->GetHorAlignment(), taLeftJustify);
    EXPECT_EQ(sheet.GetColumn(0)->GetBackColor(), TColor(0x00F0F0F0));
}

TEST_F(Template, ShortHeadersLeaveTheLaterSettingsAsTheSheetHadThem)
{
    OldTemplateWriter writer;
    writer.Version = 8;
    // The header stops after this item. Settings stored behind it are absent from the file, and
    // the sheet must keep its own values for them.
    writer.LastItem = 29;
    TSheetModel sheet;
    SetEverySetting(sheet);
    // Cleared first, so that the true value below is known to be set by the load.
    sheet.SetColumnsSetByUser(false);
    ASSERT_TRUE(Load(sheet, Plain(writer.Body())));
    EXPECT_EQ(sheet.GetDefaultColWidth(), 70);
    EXPECT_EQ(sheet.GetRTFLineSpace(), 2.5);
    EXPECT_EQ(sheet.GetCurrencySymbol(), QStringLiteral("$"));
    EXPECT_EQ(sheet.GetTitleWidth(), 44);
    EXPECT_FALSE(sheet.GetBackGround().IsEmpty());
    EXPECT_TRUE(sheet.GetColumnsSetByUser());
    // Read up to there: the old sheet font name is renamed in every version.
    EXPECT_EQ(sheet.GetFont().Name, QStringLiteral("Arial"));
    EXPECT_EQ(sheet.GetFont().Style, int(fsItalic));
    // The title rows come from the part of the header that is present, so they are replaced by the
    // file's value.
    EXPECT_EQ(sheet.GetTitleRows(), 1);
}

TEST_F(Template, StringsFollowTheVersion)
{
    // The two versions lie on either side of the change from ANSI to UTF-16 strings; the same
    // texts must come out of both.
    for (int version : {8, 9}) {
        SCOPED_TRACE(version);
        OldTemplateWriter writer;
        writer.Version = version;
        writer.FontName = QStringLiteral("宋体");
        writer.CurrencySymbol = QStringLiteral("￥元");
        TSheetModel sheet;
        ASSERT_TRUE(Load(sheet, Plain(writer.Body())));
        EXPECT_EQ(sheet.GetFont().Name, QStringLiteral("宋体"));
        EXPECT_EQ(sheet.GetCurrencySymbol(), QStringLiteral("￥元"));
    }
}

TEST_F(Template, ABackgroundOfNoKnownKindIsDropped)
{
    OldTemplateWriter writer;
    writer.BackGround = QByteArray("no picture at all, just text");
    TSheetModel sheet;
    // The sheet starts with a picture, so an empty background afterwards means that the load
    // removed it.
    sheet.GetBackGround().LoadFromBytes(BitmapBytes(2, 2));
    ASSERT_TRUE(Load(sheet, Plain(writer.Body())));
    EXPECT_TRUE(sheet.GetBackGround().IsEmpty());
    // The load is still whole and this setting is right, so the unknown picture bytes did not
    // throw the reader out of step.
    EXPECT_EQ(sheet.GetCurrencySymbol(), QStringLiteral("¥"));

    writer.BackGround = ImageBytes(5, 4, "PNG"); // decodable, but not a kind templates carry
    ASSERT_TRUE(Load(sheet, Plain(writer.Body())));
    EXPECT_TRUE(sheet.GetBackGround().IsEmpty());
    // A bitmap of the same size is taken, so it was the kind of picture that mattered in the
    // refusal before.
    writer.BackGround = ImageBytes(5, 4, "BMP");
    ASSERT_TRUE(Load(sheet, Plain(writer.Body())));
    EXPECT_EQ(sheet.GetBackGround().Width(), 5);
}

TEST_F(Template, OldestVersionsKeepEverySettingBesideTheSizes)
{
    for (int version : {1, 3}) {
        SCOPED_TRACE(version);
        OldTemplateWriter writer;
        writer.Version = version;
        writer.Rows = 4;
        writer.RowEntries = {{3, 33, 33, true}};
        writer.ColumnWidths = {50, 70};
        TSheetModel sheet;
        SetEverySetting(sheet);
        ASSERT_TRUE(Load(sheet, Plain(writer.Body())));
        EXPECT_EQ(sheet.GetRows(), 4);
        EXPECT_EQ(sheet.GetCols(), 2);
        // Rows 0 to 2 have no entry and are 18 high each, and row 3 has 33, which gives 54 + 33 =
        // 87.
        EXPECT_EQ(sheet.GetRowRecord(3).BottomEdge, 18 * 3 + 33);
        // The right edge adds up the widths so far: 50 + 70 = 120.
        EXPECT_EQ(sheet.GetColumn(1)->GetRightEdge(), 120);
        // These versions store no margin, so the value given by SetEverySetting has to remain.
        EXPECT_EQ(sheet.GetLeftMargin(), 31);
        EXPECT_EQ(sheet.GetCurrencySymbol(), QStringLiteral("$"));
        EXPECT_EQ(sheet.GetTitleRows(), 1);
        ExpectConsistent(sheet);
    }
}

TEST_F(Template, LoadingIntoASheetWithTitleRowsKeepsTheFootersOfTheFile)
{
    TSheetModel source;
    source.SetRows(3);
    source.SetFooterRows(2);
    TSheetModel sheet;
    sheet.SetRows(10);
    // The sheet has 8 title rows, but the file has only 3 rows in all, 2 of them footers. Were the
    // old title rows still counted while the file's footers are applied, no room would be left for
    // them.
    sheet.SetTitleRows(8);
    ASSERT_TRUE(Load(sheet, Save(source)));
    EXPECT_EQ(sheet.GetTitleRows(), 0);
    EXPECT_EQ(sheet.GetFooterRows(), 2);
}

// (index, tag) of every chunk of a body.
QList<QPair<int, QByteArray>> ChunksOf(const QByteArray &body)
{
    QList<QPair<int, QByteArray>> chunks;
    // The first chunk starts right behind the header, whose length is stored at offset 8.
    int at = 12 + qFromLittleEndian<qint32>(body.constData() + 8);
    // A chunk has 8 bytes of index and length before its payload. The lengths are used as they
    // stand, so the function expects a body that the writer produced.
    while (at + 8 <= body.size()) {
        const qint32 index = qFromLittleEndian<qint32>(body.constData() + at);
        const qint32 length = qFromLittleEndian<qint32>(body.constData() + at + 4);
        chunks.append({index, body.mid(at + 8, 4)});
        // The tag is part of the payload and already counted in length, so only the 8 leading
        // bytes are added.
        at += 8 + length;
    }
    return chunks;
}

TEST_F(Template, CellsRoundTripByteForByteAndValueForValue)
{
    TSheetModel source;
    SetEverySetting(source);
    source.SetRows(8);
    SetEveryCellAttribute(*source.EnsureCell(2, 2));
    SetCornerTexts(*source.EnsureCell(0, 4));
    source.EnsureCell(7, 5)->SetText(QStringLiteral("页脚"));
    source.EnsureCell(5, 0)->SetText(QStringLiteral("=A1+1"));
    source.EnsureCell(6, 1); // a cell object with nothing of its own
    const QByteArray saved = Save(source);

    TSheetModel loaded;
    ASSERT_TRUE(Load(loaded, saved));
    ExpectSameSheet(source, loaded);
    for (int r = 0; r < source.GetRows(); ++r) {
        for (int c = 0; c < source.GetCols(); ++c) {
            TCellInfo *a = source.GetCell(r, c);
            // Cells that the writer leaves out, such as the bare one at (6, 1), need not exist in
            // the loaded sheet and are not compared.
            if (!a || !TTemplateWriter::CellNeedsSaving(source, a, r, c))
                continue;
            SCOPED_TRACE(QStringLiteral("cell %1,%2").arg(r).arg(c).toStdString());
            ASSERT_NE(loaded.GetCell(r, c), nullptr);
            ExpectSameCell(*a, *loaded.GetCell(r, c));
        }
    }
    EXPECT_EQ(Save(loaded), saved);
    // The lookup by name has to lead to the new cell, so loading must register names and not just
    // store them in the cells.
    EXPECT_EQ(loaded.CellByName(QStringLiteral("金额")), loaded.GetCell(2, 2));
    ExpectRestored(loaded);
    ExpectConsistent(loaded);
    EXPECT_EQ(prompts.CallCount(), 0);
}

TEST_F(Template, FooterCellsFollowTheTitleRowsWithoutTheBody)
{
    TSheetModel sheet;
    sheet.SetRows(13);
    sheet.SetCols(2);
    sheet.SetTitleRows(2);
    sheet.SetFooterRows(1);
    sheet.EnsureCell(0, 1)->SetText(QStringLiteral("标题"));
    sheet.EnsureCell(6, 0)->SetText(QStringLiteral("正文"));
    sheet.EnsureCell(12, 1)->SetText(QStringLiteral("合计"));
    const auto chunks = ChunksOf(BodyOf(Save(sheet, true, false)));
    ASSERT_EQ(chunks.size(), 2);
    // A cell's chunk index is its row times the column count plus its column, counted in the rows
    // that are kept. The body cell at row 6 has no chunk.
    EXPECT_EQ(chunks[0].first, 1);
    EXPECT_EQ(chunks[1].first, 2 * 2 + 1); // row 2, column 1

    TSheetModel loaded;
    ASSERT_TRUE(Load(loaded, Save(sheet, true, false)));
    EXPECT_EQ(loaded.GetCell(2, 1)->GetText(), QStringLiteral("合计"));
}

TEST_F(Template, SaveProgressVisitsEverySlot)
{
    TSheetModel sheet;
    sheet.SetRows(3);
    sheet.SetCols(2);
    sheet.EnsureCell(1, 1)->SetText(QStringLiteral("x"));
    QList<QPair<int, int>> calls;
    sheet.Events().OnSaveProgress = [&](TObject *, int count, int pos) { calls.append({count, pos}); };
    Save(sheet);
    // Three rows of two columns make 6 slots, and each is reported, filled or not. The count
    // passed is the last position, 5, so a progress display ends at 5 of 5.
    ASSERT_EQ(calls.size(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(calls[i], qMakePair(5, i));
}

TEST_F(Template, OldCellFontsAndChunksOutsideTheSheet)
{
    // Behind the tag and the text come 28 zero bytes and then a font record of name, size,
    // charset, colour and four style bytes.
    const QByteArray record =
        Bytes().Raw("Cell").A("x").Zeros(5 * 4 + 8).A("MS Sans Serif").I32(9).U8(1).I32(0).Zeros(4);
    for (int version : {5, 6}) {
        SCOPED_TRACE(version);
        OldTemplateWriter writer;
        writer.Version = version;
        writer.Chunks = Bytes().I32(1).Block(record).I32(6).Block(record).I32(-1).Block(record);
        TSheetModel sheet;
        // Chunks for positions outside the sheet are damage that is stepped
        // over.
        const TTemplateLoadResult result = TTemplateReader(sheet).LoadFromBytes(Plain(writer.Body()));
        EXPECT_EQ(result.Status, TTemplateLoadResult::TStatus::Damaged);
        EXPECT_EQ(result.Damage, TTemplateDamage::CellIndex);
        // The indexes 6 and -1 are each counted as damage, while the chunk with index 1 is read
        // into row 0, column 1. Damage of this kind does not stop the load.
        EXPECT_EQ(result.DamageCount, 2);
        EXPECT_FALSE(result.Stopped);
        EXPECT_EQ(result.CellsRead, 1);
        ASSERT_NE(sheet.GetCell(0, 1), nullptr);
        EXPECT_EQ(sheet.GetCell(0, 1)->GetText(), QStringLiteral("x"));
        // Before version 6 this cell font is replaced by Arial; from version 6 on the stored name
        // stays.
        EXPECT_EQ(sheet.GetCell(0, 1)->GetFont().Name,
                  version < 6 ? QStringLiteral("Arial") : QStringLiteral("MS Sans Serif"));
        // Indexes 6 and -1 lie outside a sheet of 3 x 2.
        int cells = 0;
        for (int i = 0; i < sheet.GetCellList().GetCount(); ++i)
            cells += sheet.GetCellList().GetItem(i) != nullptr;
        EXPECT_EQ(cells, 1);
    }
}

TEST_F(Template, ACoveredCellDoesNotOverwriteTheFramesOfItsMaster)
{
    TSheetModel source;
    TCellInfo &master = *source.EnsureCell(1, 1);
    // The cell right of (1, 1) takes the frame colour on its left side...
    master.SetRightFrame(true);
    master.SetRightFrameColor(0x0000FF);
    // ...and keeps it when the merge covers it and the edge moves on.
    master.SetCols(2);
    master.SetRightFrameColor(0x00FF00);
    // The covered cell still has the old colour on the edge it shares with its master. Both cells
    // are in the file, so a reader that passed the covered cell's left frame on to its neighbour
    // would give the master the old colour back.
    ASSERT_EQ(source.GetCell(1, 2)->GetLeftFrameColor(), TColor(0x0000FF));

    TSheetModel loaded;
    ASSERT_TRUE(Load(loaded, Save(source)));
    EXPECT_EQ(loaded.GetCell(1, 1)->GetRightFrameColor(), TColor(0x00FF00));
    // The merge spans columns 1 and 2, so the cell at column 3 is the one that borders on the
    // master's right edge.
    EXPECT_EQ(loaded.GetCell(1, 3)->GetLeftFrameColor(), TColor(0x00FF00));
    EXPECT_EQ(Save(loaded), Save(source));
}

TEST_F(Template, LoadingDoesNotRewriteTheTextOfANumberCell)
{
    TSheetModel source;
    TCellInfo &cell = *source.EnsureCell(0, 0);
    cell.SetValueType(vtFloat);
    cell.SetDigits(3);
    // An empty text in a number cell must stay empty instead of becoming a formatted zero.
    cell.SetText(QString());
    source.EnsureCell(0, 1)->SetValueType(vtCurrency);
    source.EnsureCell(0, 1)->SetDigits(4);
    // Formatting the text again with the cell's 4 digits would change 12, so getting it back
    // unaltered shows that the load stores the text as it is.
    source.EnsureCell(0, 1)->SetText(QStringLiteral("12"));
    TSheetModel loaded;
    ASSERT_TRUE(Load(loaded, Save(source)));
    EXPECT_EQ(loaded.GetCell(0, 0)->GetText(), QString());
    EXPECT_EQ(loaded.GetCell(0, 1)->GetText(), QStringLiteral("12"));
    EXPECT_EQ(loaded.GetCell(0, 1)->GetDigits(), 4);
}

TEST_F(Template, SheetsWithTitleBarsKeepTheirLayout)
{
    TSheetModel source;
    source.SetGridType(gtExcel);
    source.SetTitleWidth(50);
    source.SetTitleHeight(25);
    source.SetFixRowCount(1);
    TSheetModel loaded;
    ASSERT_TRUE(Load(loaded, Save(source)));
    ExpectSameSheet(source, loaded);
    // The space on the left and at the top equals the title width and height that were set, while
    // the left margin of such a sheet is 0.
    EXPECT_EQ(loaded.GetLeftSpace(), 50);
    EXPECT_EQ(loaded.GetTopSpace(), 25);
    EXPECT_EQ(loaded.GetLeftMargin(), 0);
    EXPECT_EQ(Save(loaded), Save(source));
}

TEST_F(Template, NewerVersionsReadAsTheNewestKnown)
{
    TSheetModel source;
    source.EnsureCell(1, 1)->SetText(QStringLiteral("新"));
    QByteArray body = BodyOf(Save(source));
    // The version is the first number of the body, so overwriting it makes a file of version 15
    // with current content.
    qToLittleEndian<qint32>(15, body.data());
    int seenVersion = 0;
    TSheetModel sheet;
    sheet.GetTemplateChunkHooks().ReadPrintSettings = [&](TSheetModel &, ByteStream &, int version) {
        seenVersion = version;
        return true;
    };
    // The additional chunk is there so that the hook is called and can record the version it is
    // given: 12, not the 15 in the file.
    body.append(Bytes().I32(0).Block("PrnD").Data());
    ASSERT_TRUE(Load(sheet, Plain(body)));
    EXPECT_EQ(sheet.GetCell(1, 1)->GetText(), QStringLiteral("新"));
    EXPECT_EQ(seenVersion, 12);
}

} // namespace

// A sheet whose formulas were evaluated reads the loaded cells afterwards.
TEST_F(Template, FormulasReadTheLoadedCells)
{
    const auto fill = [](TSheetModel &sheet, const char *first, const char *second) {
        // Automatic calculation is switched off, so the test brings the values up to date through
        // the explicit call below.
        sheet.SetOptions(WithOption(sheet.GetOptions(), vgoAutoCalFormula, false));
        sheet.EnsureCell(0, 0)->SetText(QString::fromLatin1(first));
        sheet.EnsureCell(1, 0)->SetText(QString::fromLatin1(second));
        sheet.EnsureCell(0, 1)->SetText(QStringLiteral("=A1*10+A2"));
        sheet.RecalcFormulas(true);
    };
    TSheetModel saved;
    fill(saved, "3", "4");
    TSheetModel sheet;
    fill(sheet, "1", "2");
    // Evaluating before the load matters: the formula has now read the old cells as 1 * 10 + 2 =
    // 12. If anything from that evaluation outlived the load, the result would not become 3 * 10 +
    // 4 = 34.
    ASSERT_EQ(sheet.GetCell(0, 1)->GetCellValue().AsDouble(), 12);
    ASSERT_TRUE(Load(sheet, Save(saved)));
    sheet.RecalcFormulas(true);
    EXPECT_EQ(sheet.GetCell(0, 1)->GetCellValue().AsDouble(), 34);
}
