#include <gtest/gtest.h>

#include "model/SheetModel.h"
#include "platform/ByteStream.h"
#include "platform/picture/Picture.h"
#include "platform/Prompts.h"
#include "stream/CellRecord.h"
#include "stream/StreamStrings.h"
#include "stream/Template.h"
#include "stream/TemplateCodec.h"
#include "support/model/Bytes.h"
#include "support/model/Consistency.h"
#include "support/model/OldTemplateWriter.h"
#include "support/model/PictureBytes.h"
#include "support/model/SheetFixtures.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QtEndian>

#include "TestPaths.h"
#include <climits>
#include <random>

namespace {

const QString InvalidFormat = QStringLiteral("无效的数据格式");

QByteArray Plain(const QByteArray &body)
{
    return body + "Decrypt";
}

// A small sheet with a bit of everything: a styled, merged, named cell with a
// picture, a cell with corner texts, a styled column, a row record and a
// background.
QByteArray SmallTemplateBody()
{
    TSheetModel sheet;
    sheet.SetRows(4);
    sheet.SetCols(3);
    SetEveryCellAttribute(*sheet.EnsureCell(0, 0));
    SetCornerTexts(*sheet.EnsureCell(3, 2));
    SetEveryColumnAttribute(*sheet.GetColumn(2), 1);
    sheet.GetRowInfo(2)->Kind = 1;
    sheet.GetBackGround().LoadFromBytes(BitmapBytes(2, 2));
    return UnwrapTemplateBody(TTemplateWriter(sheet).SaveToBytes());
}

int HeaderEnd(const QByteArray &body)
{
    return 12 + qFromLittleEndian<qint32>(body.constData() + 8);
}

// Damaged templates by name. "refused-": no template at all, refused with
// the message; "partial-": read up to the damage; "read-": damage the reader
// steps over, the rest is read.
QMap<QString, QByteArray> DamagedTemplates()
{
    const QByteArray body = SmallTemplateBody();
    const int chunks = HeaderEnd(body);
    QMap<QString, QByteArray> out;
    const auto plain = [](QByteArray b) { return b + "Decrypt"; };

    QByteArray b = body;
    b.replace(4, 4, "VGRd");
    out["refused-tag.vrd"] = plain(b);
    out["refused-cut-compressed.vrd"] = CompressStream(body).left(200) + "Encrypt";
    b = body;
    qToLittleEndian<qint32>(0x40000000, b.data() + 12);
    out["refused-rows.vrd"] = plain(b);
    b = body;
    qToLittleEndian<qint32>(0x7FFF0000, b.data() + 8);
    out["refused-header-length.vrd"] = plain(b);
    out["refused-stated-size.vrd"] = Bytes().I32(0x7FFFFFF0).Raw(CompressStream(body).mid(4)).Raw("Encrypt");
    out["refused-version.vrd"] = plain(Bytes().I32(-3).Raw(body.mid(4)));

    out["partial-cut-in-chunk.vrd"] = plain(body.left(chunks + 100));
    // Every stated byte inflates, but the data does not end with its check.
    out["partial-compressed-without-check.vrd"] = CompressStream(body).chopped(4) + "Encrypt";
    out["partial-compressed-cut-by-11.vrd"] = QByteArray(CompressStream(body) + "Encrypt").chopped(11);
    b = body;
    qToLittleEndian<qint32>(0x3FFFFFFF, b.data() + chunks + 4);
    out["partial-chunk-length.vrd"] = plain(b);
    b = body;
    // The first column record's length, right behind the row entry.
    const int firstColumn = body.indexOf("_Col") - 4;
    qToLittleEndian<qint32>(0x0FFFFFFF, b.data() + firstColumn);
    out["partial-column-length.vrd"] = plain(b);

    b = body;
    const int rowEntry = body.indexOf("RowD") - 4;
    qToLittleEndian<qint32>(1000, b.data() + rowEntry);
    out["read-row-index.vrd"] = plain(b);
    b = body;
    qToLittleEndian<qint32>(-7, b.data() + chunks);
    out["read-cell-index.vrd"] = plain(b);
    b = body;
    // The first cell record's Text count.
    qToLittleEndian<qint32>(0x7FFFFFF0, b.data() + chunks + 12);
    out["read-cell-text-count.vrd"] = plain(b);
    b = body;
    // A cell record of nothing but damage behind the good ones: its text
    // claims more than the record holds.
    b.append(Bytes().I32(0).Block(QByteArray("Cell") + QByteArray(40, '\x7E')).Data());
    out["read-short-cell.vrd"] = plain(b);
    return out;
}

class TemplateDamage : public ::testing::Test
{
protected:
    // Loads data into a fresh sheet; checks that every exit leaves the sheet
    // whole and the reader's state restored.
    bool Load(const QByteArray &data, TSheetModel &sheet)
    {
        const bool whole = TTemplateReader(sheet).LoadFromBytes(data).Whole();
        EXPECT_EQ(sheet.GetUpdateCount(), 0);
        EXPECT_FALSE(sheet.GetLoading());
        ExpectConsistent(sheet);
        // Whatever was read saves and reads again.
        TSheetModel again;
        EXPECT_TRUE(TTemplateReader(again).LoadFromBytes(TTemplateWriter(sheet).SaveToBytes()));
        return whole;
    }

    ScriptedPrompts prompts;
};

TEST_F(TemplateDamage, CommittedDamagedFilesLoadAsTheirNamesSay)
{
    const QDir dir(QStringLiteral(VOR_TEST_DATA "/damaged"));
    // Regenerates the files from the damage table above.
    if (qEnvironmentVariableIsSet("VOR_WRITE_DAMAGED_TEMPLATES")) {
        QDir().mkpath(dir.path());
        const QMap<QString, QByteArray> damaged = DamagedTemplates();
        for (auto it = damaged.begin(); it != damaged.end(); ++it) {
            QFile file(dir.filePath(it.key()));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(it.value());
        }
    }
    const QStringList names = dir.entryList({QStringLiteral("*.vrd")}, QDir::Files);
    ASSERT_GE(names.size(), 10);
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        TSheetModel sheet;
        sheet.EnsureCell(1, 1)->SetName(QStringLiteral("Before"));
        const QString path = dir.filePath(name);
        const TTemplateLoadResult result = TTemplateReader(sheet).LoadFromFile(path);
        EXPECT_EQ(sheet.GetUpdateCount(), 0);
        if (name.startsWith(QLatin1String("refused-"))) {
            EXPECT_EQ(result.Status, TTemplateLoadResult::TStatus::NotATemplate);
            EXPECT_EQ(result.RefusalText(), InvalidFormat);
            EXPECT_EQ(sheet.GetRows(), 6);
            EXPECT_EQ(sheet.CellByName(QStringLiteral("Before")), sheet.GetCell(1, 1));
        } else {
            // Every damaged file says so: "partial-" ones stop at their
            // damage, "read-" ones step over it and read the rest.
            EXPECT_EQ(result.Status, TTemplateLoadResult::TStatus::Damaged);
            EXPECT_NE(result.Damage, TTemplateDamage::None);
            EXPECT_FALSE(result.DamageText().isEmpty());
            EXPECT_EQ(result.Stopped, name.startsWith(QLatin1String("partial-")));
            EXPECT_EQ(result.Rows, 4);
            EXPECT_EQ(sheet.GetRows(), 4);
            EXPECT_EQ(sheet.CellByName(QStringLiteral("Before")), nullptr);
        }
        ExpectConsistent(sheet);
    }
    // The reader shows nothing itself.
    EXPECT_EQ(prompts.CallCount(), 0);
}

TEST_F(TemplateDamage, EveryCutOfABodyReadsWhatItHolds)
{
    const QByteArray body = SmallTemplateBody();
    const int header = HeaderEnd(body);
    for (int length = 0; length < body.size(); length += length < header + 64 ? 3 : 41) {
        SCOPED_TRACE(length);
        TSheetModel sheet;
        const bool whole = Load(body.left(length) + "Decrypt", sheet);
        EXPECT_FALSE(whole && length < header);
    }
    TSheetModel sheet;
    EXPECT_TRUE(Load(body + "Decrypt", sheet));
    EXPECT_EQ(sheet.GetCell(0, 0)->GetName(), QStringLiteral("金额"));
}

TEST_F(TemplateDamage, RandomDamageNeverBreaksTheSheet)
{
    const QByteArray body = SmallTemplateBody();
    std::mt19937 random(20240611);
    for (int round = 0; round < 250; ++round) {
        QByteArray damaged = body;
        const int flips = 1 + int(random() % 6);
        for (int i = 0; i < flips; ++i)
            damaged[int(random() % damaged.size())] = char(random());
        TSheetModel sheet;
        Load(damaged + "Decrypt", sheet);
    }
    // Bytes that are no template at all.
    for (int round = 0; round < 50; ++round) {
        QByteArray noise(int(random() % 300), '\0');
        for (char &c : noise)
            c = char(random());
        TSheetModel sheet;
        Load(noise, sheet);
        Load(Bytes().I32(12).Raw("VGRD").Raw(noise).Raw("Decrypt"), sheet);
    }
}

// The body is inflated while it is read: compressed data cut behind the
// header loads the cells before the cut, and says where it stopped.
TEST_F(TemplateDamage, CompressedDataCutBehindTheHeaderKeepsWhatCameBefore)
{
    TSheetModel source;
    source.SetRows(400);
    source.SetCols(3);
    for (int row = 0; row < 400; ++row)
        for (int col = 0; col < 3; ++col)
            source.EnsureCell(row, col)->SetText(QStringLiteral("第%1行%2列").arg(row).arg(col * 7919 % 13));
    const QByteArray whole = TTemplateWriter(source).SaveToBytes(true);
    const QByteArray cut = whole.left(whole.size() / 2) + "Encrypt";
    TSheetModel sheet;
    const TTemplateLoadResult result = TTemplateReader(sheet).LoadFromBytes(cut);
    EXPECT_EQ(result.Status, TTemplateLoadResult::TStatus::Damaged);
    EXPECT_EQ(result.Damage, TTemplateDamage::Compressed);
    EXPECT_TRUE(result.Stopped);
    EXPECT_EQ(sheet.GetRows(), 400);
    EXPECT_GT(result.CellsRead, 0);
    EXPECT_LT(result.CellsRead, 1200);
    // The cells before the cut are the file's, the ones behind it are not there.
    EXPECT_EQ(sheet.GetCell(0, 0)->GetText(), QStringLiteral("第0行0列"));
    EXPECT_EQ(sheet.GetCell(399, 2), nullptr);
    EXPECT_EQ(sheet.GetUpdateCount(), 0);
    ExpectConsistent(sheet);
}

// Compressed data that gives every stated byte but does not end there with
// its check is damage, told as such, with every cell it gave kept: the check
// removed, the file cut by 11 bytes (the check and the trailer), a bit
// flipped near the end with the check removed.
TEST_F(TemplateDamage, CompressedDataWithoutItsEndIsDamageWithTheCellsKept)
{
    TSheetModel source;
    source.SetRows(200);
    source.SetCols(3);
    for (int row = 0; row < 200; ++row)
        for (int col = 0; col < 3; ++col)
            source.EnsureCell(row, col)->SetText(QStringLiteral("第%1行%2列").arg(row).arg(col * 7919 % 13));
    const QByteArray whole = TTemplateWriter(source).SaveToBytes(true);
    const QByteArray compressed = whole.chopped(7);
    QByteArray flipped = compressed.chopped(4);
    flipped[flipped.size() - 30] = char(flipped[flipped.size() - 30] ^ 0x10);
    const struct
    {
        const char *Name;
        QByteArray Bytes;
        bool EveryCell;
    } cases[] = {
        {"check removed", compressed.chopped(4) + "Encrypt", true},
        {"cut by 11 bytes", whole.chopped(11), true},
        {"a bit flipped 30 bytes before the end, check removed", flipped + "Encrypt", false},
    };
    {
        TSheetModel sheet;
        ASSERT_TRUE(TTemplateReader(sheet).LoadFromBytes(whole).Whole());
    }
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TSheetModel sheet;
        const TTemplateLoadResult result = TTemplateReader(sheet).LoadFromBytes(c.Bytes);
        EXPECT_EQ(result.Status, TTemplateLoadResult::TStatus::Damaged);
        EXPECT_EQ(result.Damage, TTemplateDamage::Compressed);
        EXPECT_EQ(result.DamageText(), QStringLiteral("压缩数据损坏或不完整"));
        EXPECT_EQ(sheet.GetRows(), 200);
        if (c.EveryCell) {
            EXPECT_EQ(result.CellsRead, 600);
            EXPECT_EQ(sheet.GetCell(199, 2)->GetText(), source.GetCell(199, 2)->GetText());
        }
        EXPECT_EQ(sheet.GetCell(0, 0)->GetText(), QStringLiteral("第0行0列"));
        EXPECT_EQ(sheet.GetUpdateCount(), 0);
        ExpectConsistent(sheet);
    }
}

TEST_F(TemplateDamage, HeaderCountsBeyondTheBlockStopTheHeader)
{
    OldTemplateWriter writer;
    writer.Version = 12;
    writer.LastItem = 31;
    const QByteArray body = writer.Body();
    const QByteArray header = body.mid(12, qFromLittleEndian<qint32>(body.constData() + 8));
    // The background's size claims more than the block holds.
    const QByteArray damaged =
        Bytes().I32(12).Raw("VGRD").Block(header + Bytes().I32(0x7FFFFF00).Raw("BM").Data()).Raw("Decrypt");
    TSheetModel sheet;
    EXPECT_FALSE(Load(damaged, sheet));
    EXPECT_EQ(sheet.GetRows(), 3);
    EXPECT_EQ(sheet.GetRTFLineSpace(), 1.5);
    EXPECT_TRUE(sheet.GetBackGround().IsEmpty());
    EXPECT_EQ(prompts.CallCount(), 0);
}

TEST_F(TemplateDamage, DamageInTheHeaderStopsBeforeTheCells)
{
    const QByteArray body = SmallTemplateBody();
    // A column block that claims more than the header holds, and an option
    // count beyond the block: either way no cell chunk behind the header is
    // read.
    QByteArray columnDamage = body;
    qToLittleEndian<qint32>(0x0FFFFFFF, columnDamage.data() + body.indexOf("_Col") - 4);
    QByteArray optionDamage = body;
    // The option count follows the last column block: its int32 length, the
    // block, then 67 bytes of settings.
    const int lastColumn = body.lastIndexOf("_Col") - 4;
    const int optionCount = lastColumn + 4 + qFromLittleEndian<qint32>(body.constData() + lastColumn) + 67;
    ASSERT_EQ(qFromLittleEndian<qint32>(body.constData() + optionCount), 4);
    qToLittleEndian<qint32>(0x7FFFFF00, optionDamage.data() + optionCount);
    for (const QByteArray &damaged : {columnDamage, optionDamage}) {
        TSheetModel sheet;
        EXPECT_FALSE(Load(damaged + "Decrypt", sheet));
        EXPECT_EQ(sheet.GetRows(), 4);
        EXPECT_EQ(sheet.GetCell(0, 0), nullptr);
        EXPECT_EQ(sheet.CellByName(QStringLiteral("金额")), nullptr);
    }
    TSheetModel sheet;
    EXPECT_TRUE(Load(body + "Decrypt", sheet));
    EXPECT_EQ(sheet.CellByName(QStringLiteral("金额")), sheet.GetCell(0, 0));
}

// Older writers stored some empty texts with a count below 0: the text is
// empty and the record goes on, whichever way the records are read. A count
// beyond the record stays damage.
TEST_F(TemplateDamage, ANegativeCountIsAnEmptyValueAndTheRecordGoesOn)
{
    TSheetModel source;
    source.SetRows(2);
    source.SetCols(2);
    TCellInfo &cell = *source.EnsureCell(1, 1);
    cell.SetBackColor(0x123456);
    cell.SetFontAngle(45);
    cell.SetTabNextCol(1);
    const auto recordOf = [](const TCellInfo &of) {
        MemoryStream stream;
        WriteCellRecord(of, stream);
        return stream.Data();
    };
    const QByteArray record = recordOf(cell);
    const QByteArray body = UnwrapTemplateBody(TTemplateWriter(source).SaveToBytes(false));
    const int payload = HeaderEnd(body) + 8;
    ASSERT_EQ(body.mid(payload, record.size()), record);
    // The counts of a record whose texts are empty: Text, LeftText,
    // RightText, Name, Tag, Mask, the pick list, the picture, the font name,
    // Hint, the rich text, ValueChecked, ValueUnChecked, FieldName.
    const int rich = 219;
    for (const int at : {4, 8, 12, 16, 20, 24, 28, 32, 36, 201, rich, rich + 16, rich + 20, rich + 24}) {
        ASSERT_EQ(qFromLittleEndian<qint32>(record.constData() + at), 0) << at;
        for (const qint32 count : {-1, INT_MIN, 0x7FFFFFF0}) {
            for (const bool direct : {true, false}) {
                SCOPED_TRACE(testing::Message() << "count at " << at << " = " << count << (direct ? ", direct" : ""));
                QByteArray damaged = body;
                qToLittleEndian<qint32>(count, damaged.data() + payload + at);
                TSheetModel sheet;
                TTemplateReader reader(sheet);
                reader.SetDirectCells(direct);
                const TTemplateLoadResult result = reader.LoadFromBytes(Plain(damaged));
                if (count > 0) {
                    EXPECT_EQ(result.Damage, TTemplateDamage::CellRecord);
                    continue;
                }
                EXPECT_TRUE(result.Whole());
                ASSERT_NE(sheet.GetCell(1, 1), nullptr);
                EXPECT_EQ(recordOf(*sheet.GetCell(1, 1)), record);
            }
        }
    }
}

TEST_F(TemplateDamage, RowEntriesOutsideTheRowsAreSkippedAndTheRestIsRead)
{
    // An index at the row count, one past it, far past it or below 0 names no
    // row: its record is passed over (nothing lands beyond the row list) and
    // the load is told as damaged, while the entries around it still give
    // their rows.
    for (const int index : {3, 4, -1, 1000, INT_MIN}) {
        SCOPED_TRACE(index);
        OldTemplateWriter writer;
        writer.Version = 12;
        writer.Rows = 3;
        writer.RowEntries = {{1, 30, 30, true}, {index, 44, 44, false}, {2, 31, 31, true}};
        TSheetModel sheet;
        EXPECT_FALSE(Load(Plain(writer.Body()), sheet));
        ASSERT_EQ(sheet.GetRows(), 3);
        EXPECT_EQ(sheet.RowHeight(0), 18);
        EXPECT_EQ(sheet.RowHeight(1), 30);
        EXPECT_EQ(sheet.RowHeight(2), 31);
        for (int r = 0; r < 3; ++r)
            EXPECT_TRUE(sheet.IsRowVisible(r)) << r;
        EXPECT_EQ(sheet.GetRowRecord(2).BottomEdge, 18 + 30 + 31);
        EXPECT_EQ(prompts.CallCount(), 0);
    }
}

TEST_F(TemplateDamage, ASortIndicatorOutsideTheColumnsIsNotTaken)
{
    const int cols = 4;
    const struct
    {
        qint32 Stored;
        int Loaded;
    } cases[] = {{-1, -1}, {0, 0}, {cols - 1, cols - 1}, {cols, -1}, {cols + 1, -1}, {-2, -1}, {INT_MIN, -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Stored);
        OldTemplateWriter writer;
        writer.Version = 12;
        writer.Cols = cols;
        writer.SortIndicatorCol = c.Stored;
        TSheetModel sheet;
        sheet.SetCols(cols);
        sheet.SetSortIndicatorCol(2);
        EXPECT_TRUE(Load(Plain(writer.Body()), sheet));
        EXPECT_EQ(sheet.GetSortIndicatorCol(), c.Loaded);
        // The direction after it is still read, and so is the rest.
        EXPECT_EQ(sheet.GetSortDirection(), 1);
        EXPECT_EQ(sheet.GetRTFLineSpace(), 1.5);
    }
}

TEST_F(TemplateDamage, HugeSizesNeverOverflowTheSheetsExtent)
{
    OldTemplateWriter writer;
    writer.Version = 12;
    writer.Rows = 200000;
    writer.Cols = 1;
    writer.DefaultRowHeight = 0x7FFFFFF0;
    writer.RowEntries = {{0, 0x7FFFFFF0, 0x7FFFFFF0, true}, {1, 40000, 40000, true}};
    writer.ColumnWidths = {0x7FFFFFF0};
    for (qint32 &margin : writer.Margins)
        margin = 0x7FFFFFF0;
    writer.UnitType = utMillimeter;
    for (double &margin : writer.UnitMargins)
        margin = 1e300;
    TSheetModel sheet;
    ASSERT_TRUE(TTemplateReader(sheet).LoadFromBytes(Plain(writer.Body())));
    const qint64 bottom = sheet.GetRowRecord(sheet.GetRows() - 1).BottomEdge;
    EXPECT_GT(bottom, 0);
    EXPECT_LE(bottom, qint64(1) << 29);
    EXPECT_GT(sheet.GetPageHeight(), bottom);
    EXPECT_GT(sheet.GetPageWidth(), 0);
    EXPECT_LE(sheet.GetColumn(0)->GetWidth(), 32767);
    EXPECT_LE(sheet.GetLeftMargin(), 32767);
    ExpectConsistent(sheet);
}

} // namespace
