// What a template holds in one place: texts no longer than a stream string
// holds and chunks no longer than MaxTemplateChunkBytes, written so and read
// so, whatever a damaged file claims; chunks their readers drop are told; a
// plain body is gathered in room for the cells there are.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <malloc.h>

#include <functional>
#include <tuple>

#include "model/SheetModel.h"
#include "platform/ByteStream.h"
#include "platform/Exception.h"
#include "stream/Template.h"
#include "stream/TemplateCodec.h"
#include "support/model/Bytes.h"

namespace {

QByteArray Plain(const QByteArray &body)
{
    return body + "Decrypt";
}

// The body offset of the first chunk.
qsizetype ChunksStart(const QByteArray &body)
{
    return 12 + qFromLittleEndian<qint32>(body.constData() + 8);
}

// A wide string record of `count` units, all `unit`.
QByteArray WideRecord(qsizetype count, char16_t unit)
{
    QByteArray bytes(4 + count * 2, Qt::Uninitialized);
    qToLittleEndian<qint32>(qint32(count * 2), bytes.data());
    for (qsizetype i = 0; i < count; ++i)
        qToLittleEndian<char16_t>(unit, bytes.data() + 4 + i * 2);
    return bytes;
}

// A text longer than a stream string holds is written as its first
// MaxStreamTextLength units (a surrogate pair across the cut goes whole),
// so that the template reopens whole.
TEST(TemplateBounds, TextsLongerThanAStreamStringHoldsAreWrittenCut)
{
    const QString start(MaxStreamTextLength - 1, u'a');
    const QString pair = QStringLiteral("\U00020000");
    const struct
    {
        const char *name;
        QString text;
        QString written;
    } cases[] = {
        {"as long as it may be", start + u'b', start + u'b'},
        {"longer", start + u"bcd"_qs, start + u'b'},
        {"a pair across the cut", start + pair + u'c', start},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TSheetModel sheet;
        sheet.SetRows(2);
        sheet.SetCols(2);
        TCellInfo *cell = sheet.EnsureCell(1, 1);
        cell->SetText(c.text);
        cell->SetHint(c.text);
        for (const bool compress : {false, true}) {
            TSheetModel loaded;
            const TTemplateLoadResult result =
                TTemplateReader(loaded).LoadFromBytes(TTemplateWriter(sheet).SaveToBytes(compress));
            ASSERT_TRUE(result.Whole()) << result.DamageText().toStdString();
            ASSERT_NE(loaded.GetCell(1, 1), nullptr);
            EXPECT_TRUE(loaded.GetCell(1, 1)->GetText() == c.written);
            EXPECT_TRUE(loaded.GetCell(1, 1)->GetHint() == c.written);
        }
    }
}

// The save tells which cells it wrote cut: the title, body and footer rows'
// cells (by their own positions, also where the body rows are left out),
// once for each text of theirs that was cut; each save afresh.
TEST(TemplateBounds, TheSaveTellsTheCellsWhoseTextsItCut)
{
    const QString longer(MaxStreamTextLength + 1, u'a');
    TSheetModel sheet;
    sheet.SetRows(4);
    sheet.SetCols(2);
    sheet.SetTitleRows(1);
    sheet.SetFooterRows(1);
    sheet.EnsureCell(0, 0)->SetText(longer);
    sheet.EnsureCell(1, 1)->SetText(longer);
    sheet.EnsureCell(1, 1)->SetHint(longer);
    sheet.EnsureCell(2, 0)->SetText(QString(MaxStreamTextLength, u'b'));
    sheet.EnsureCell(3, 1)->SetTag(longer);
    using TPlaces = std::vector<std::tuple<int, int, TCutPart>>;
    const auto places = [](const TCutCells &cut) {
        TPlaces out;
        for (int part = 0; part < TCutCells::PartCount; ++part) {
            for (const TCutCell &cell : cut.Listed(TCutPart(part))) {
                EXPECT_EQ(cell.Limit, MaxStreamTextLength);
                EXPECT_EQ(cell.Kept, MaxStreamTextLength);
                out.emplace_back(cell.Row, cell.Col, cell.Part);
            }
        }
        EXPECT_EQ(cut.Count(), qint64(out.size()));
        return out;
    };
    const TPlaces all = {
        {0, 0, TCutPart::Text}, {1, 1, TCutPart::Text}, {1, 1, TCutPart::Comment}, {3, 1, TCutPart::Tag}};
    TTemplateWriter writer(sheet);
    for (int round = 0; round < 2; ++round) {
        writer.SaveToBytes(true, true);
        EXPECT_EQ(places(writer.Cut()), all) << round;
    }
    writer.SaveToBytes(false, false);
    EXPECT_EQ(places(writer.Cut()), (TPlaces{{0, 0, TCutPart::Text}, {3, 1, TCutPart::Tag}}));

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("cut.vrd"));
    EXPECT_EQ(places(TTemplateWriter(sheet).SaveToFile(path)), all);
    sheet.GetCell(0, 0)->SetText(QStringLiteral("short"));
    sheet.GetCell(1, 1)->SetText(QStringLiteral("short"));
    sheet.GetCell(1, 1)->SetHint(QString());
    sheet.GetCell(3, 1)->SetTag(QString());
    EXPECT_TRUE(TTemplateWriter(sheet).SaveToFile(path).IsEmpty());
}

// Each text of a cell that the save cuts is told as what it is, with the
// characters kept: a pair across the cut goes whole (one fewer unit), a
// text of pairs keeps half as many characters as units.
TEST(TemplateBounds, TheSaveNamesWhatOfACellItCutAndTheCharactersKept)
{
    const QString pair = QStringLiteral("\U00020000");
    const QString acrossTheCut = QString(MaxStreamTextLength - 1, u'a') + pair;
    QString pairs;
    pairs.reserve(MaxStreamTextLength + 2);
    while (pairs.size() <= MaxStreamTextLength)
        pairs += pair;
    const QString longer(MaxStreamTextLength + 3, u'a');
    using TSetter = std::function<void(TCellInfo &, const QString &)>;
    const struct
    {
        TCutPart Part;
        TSetter Set;
    } fields[] = {
        {TCutPart::Text, [](TCellInfo &c, const QString &t) { c.SetText(t); }},
        {TCutPart::LeftText, [](TCellInfo &c, const QString &t) { c.SetLeftText(t); }},
        {TCutPart::RightText, [](TCellInfo &c, const QString &t) { c.SetRightText(t); }},
        {TCutPart::Name, [](TCellInfo &c, const QString &t) { c.SetName(t); }},
        {TCutPart::Tag, [](TCellInfo &c, const QString &t) { c.SetTag(t); }},
        {TCutPart::Mask, [](TCellInfo &c, const QString &t) { c.SetMask(t); }},
        {TCutPart::Items, [](TCellInfo &c, const QString &t) { c.SetItems({t}); }},
        {TCutPart::Comment, [](TCellInfo &c, const QString &t) { c.SetHint(t); }},
        {TCutPart::CheckedValues, [](TCellInfo &c, const QString &t) { c.SetValueChecked(t); }},
        {TCutPart::FieldName, [](TCellInfo &c, const QString &t) { c.SetFieldName(t); }},
    };
    const struct
    {
        const char *Name;
        QString Text;
        qint64 Kept;
    } texts[] = {
        {"longer", longer, MaxStreamTextLength},
        {"a pair across the cut", acrossTheCut, MaxStreamTextLength - 1},
        {"pairs", pairs, MaxStreamTextLength / 2},
    };
    for (const auto &text : texts) {
        SCOPED_TRACE(text.Name);
        for (const auto &field : fields) {
            SCOPED_TRACE(int(field.Part));
            TSheetModel sheet;
            sheet.SetRows(2);
            sheet.SetCols(2);
            TCellInfo &cell = *sheet.EnsureCell(1, 0);
            field.Set(cell, text.Text);
            TTemplateWriter writer(sheet);
            writer.SaveToBytes();
            const TCutCells &cut = writer.Cut();
            ASSERT_EQ(cut.Count(), 1);
            ASSERT_EQ(cut.Listed(field.Part).size(), size_t(1));
            const TCutCell &told = cut.Listed(field.Part).front();
            EXPECT_EQ(std::make_tuple(told.Row, told.Col, told.Limit, told.Kept),
                      std::make_tuple(1, 0, MaxStreamTextLength, text.Kept));
        }
    }
}

// A formula longer than a stream string holds would be written cut and
// compute something else: the template keeps the cell's value, and says so.
TEST(TemplateBounds, AFormulaTooLongToKeepWholeIsSavedAsItsValue)
{
    QString formula = QStringLiteral("=1");
    while (formula.size() <= MaxStreamTextLength)
        formula += QStringLiteral("+1");
    TSheetModel sheet;
    sheet.SetOptions(WithOption(sheet.GetOptions(), vgoAutoCalFormula, false));
    sheet.SetRows(2);
    sheet.SetCols(2);
    TCellInfo &cell = *sheet.EnsureCell(0, 1);
    cell.SetText(formula);
    // The value the formula pass left there.
    cell.EnsureCellStyle();
    cell.GetStyleRecord()->Value = Variant::FromInteger(int(formula.size() / 2));
    sheet.EnsureCell(1, 1)->SetText(QStringLiteral("=B1+1"));
    TTemplateWriter writer(sheet);
    const QByteArray bytes = writer.SaveToBytes();
    ASSERT_EQ(writer.Cut().Count(), 1);
    ASSERT_EQ(writer.Cut().Listed(TCutPart::Formula).size(), size_t(1));
    const TCutCell &told = writer.Cut().Listed(TCutPart::Formula).front();
    EXPECT_EQ(std::make_tuple(told.Row, told.Col, told.Limit), std::make_tuple(0, 1, MaxStreamTextLength));
    TSheetModel loaded;
    ASSERT_TRUE(TTemplateReader(loaded).LoadFromBytes(bytes).Whole());
    EXPECT_EQ(loaded.GetCell(0, 1)->GetText(), QString::number(formula.size() / 2));
    EXPECT_EQ(loaded.GetCell(1, 1)->GetText(), QStringLiteral("=B1+1"));
}

// A record whose text claims more than a stream string holds is damage: the
// text's first units are kept and the rest of the record is read, whichever
// way the record would have been read; a formula that long is not kept (cut,
// it would compute something else).
TEST(TemplateBounds, ARecordWithAnOverlongTextKeepsItsStartAndTheRestOfTheRecord)
{
    const struct
    {
        const char *name;
        bool styled;
        bool formula;
    } cases[] = {{"with a style record", true, false},
                 {"read directly", false, false},
                 {"a formula", true, true},
                 {"a formula read directly", false, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TSheetModel sheet;
        sheet.SetRows(2);
        sheet.SetCols(2);
        TCellInfo *cell = sheet.EnsureCell(0, 1);
        cell->SetText(QStringLiteral("x"));
        if (c.styled)
            cell->SetHint(QStringLiteral("提示"));
        sheet.EnsureCell(1, 0)->SetText(QStringLiteral("后面"));
        QByteArray body = UnwrapTemplateBody(TTemplateWriter(sheet).SaveToBytes(false));
        // The first chunk is the cell's: index, length, tag, then its text.
        const qsizetype chunk = ChunksStart(body);
        ASSERT_EQ(qFromLittleEndian<qint32>(body.constData() + chunk), 1);
        QByteArray longText = WideRecord(MaxStreamTextLength + 100, u'y');
        if (c.formula)
            qToLittleEndian<char16_t>(u'=', longText.data() + 4);
        body.replace(chunk + 12, 6, longText);
        qToLittleEndian<qint32>(qFromLittleEndian<qint32>(body.constData() + chunk + 4) + qint32(longText.size()) - 6,
                                body.data() + chunk + 4);

        TSheetModel loaded;
        const TTemplateLoadResult result = TTemplateReader(loaded).LoadFromBytes(Plain(body));
        EXPECT_EQ(result.Status, TTemplateLoadResult::TStatus::Damaged);
        EXPECT_EQ(result.Damage, TTemplateDamage::CellRecord);
        EXPECT_FALSE(result.Stopped);
        EXPECT_EQ(result.CellsRead, 2);
        ASSERT_NE(loaded.GetCell(0, 1), nullptr);
        const QString kept = c.formula ? QString() : QString(MaxStreamTextLength, u'y');
        EXPECT_TRUE(loaded.GetCell(0, 1)->GetText() == kept);
        EXPECT_EQ(loaded.GetCell(0, 1)->GetHint(), c.styled ? QStringLiteral("提示") : QString());
        EXPECT_EQ(loaded.GetCell(1, 0)->GetText(), QStringLiteral("后面"));
    }
}

// Appends one chunk of `length` bytes, its payload `tag` then zeros.
void AddZeroChunk(TStreamCompressor &body, qint32 index, qint64 length, const QByteArray &tag)
{
    body.Add(Bytes().I32(index).I32(qint32(length)).Raw(tag).Data().constData(), 12);
    const QByteArray zeros(4 << 20, '\0');
    for (qint64 left = length - 4; left > 0; left -= zeros.size())
        body.Add(zeros.constData(), qsizetype(qMin<qint64>(left, zeros.size())));
}

// A chunk longer than any template holds costs what a small compressed file
// claims for it: it is passed over as damage, never handed to its reader,
// and the chunks after it are read.
TEST(TemplateBounds, AChunkLongerThanAnyTemplateHoldsIsPassedOver)
{
    TSheetModel source;
    source.SetRows(2);
    source.SetCols(2);
    source.EnsureCell(1, 1)->SetText(QStringLiteral("读入"));
    const QByteArray saved = UnwrapTemplateBody(TTemplateWriter(source).SaveToBytes(false));
    const qsizetype chunks = ChunksStart(saved);

    TStreamCompressor body;
    body.Add(saved.constData(), chunks);
    AddZeroChunk(body, 0, MaxTemplateChunkBytes + 1, "PrnD");
    AddZeroChunk(body, 0, MaxTemplateChunkBytes + 1, "Cell");
    body.Add(saved.constData() + chunks, saved.size() - chunks);
    const QByteArray file = WrapCompressedBody(body.Finish());
    ASSERT_LT(file.size(), 2 << 20);

    TSheetModel loaded;
    bool settingsRead = false;
    loaded.GetTemplateChunkHooks().ReadPrintSettings = [&](TSheetModel &, ByteStream &, int) {
        settingsRead = true;
        return true;
    };
    const TTemplateLoadResult result = TTemplateReader(loaded).LoadFromBytes(file);
    EXPECT_EQ(result.Status, TTemplateLoadResult::TStatus::Damaged);
    EXPECT_EQ(result.Damage, TTemplateDamage::ChunkSize);
    EXPECT_EQ(result.DamageCount, 2);
    EXPECT_FALSE(result.Stopped);
    EXPECT_FALSE(settingsRead);
    EXPECT_EQ(loaded.GetCell(0, 0), nullptr);
    ASSERT_NE(loaded.GetCell(1, 1), nullptr);
    EXPECT_EQ(loaded.GetCell(1, 1)->GetText(), QStringLiteral("读入"));
    EXPECT_EQ(result.CellsRead, 1);
}

// A save that would write a chunk longer than any template holds fails
// before anything is written, and the file keeps what it held.
TEST(TemplateBounds, AChunkLongerThanAnyTemplateHoldsIsNotSaved)
{
    TSheetModel sheet;
    sheet.EnsureCell(0, 0)->SetText(QStringLiteral("原来"));
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kept.vrd"));
    TTemplateWriter(sheet).SaveToFile(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    const QByteArray settings = QByteArray("PrnD") + QByteArray(qsizetype(MaxTemplateChunkBytes) - 3, '\0');
    sheet.GetTemplateChunkHooks().WritePrintSettings = [&](TSheetModel &) { return settings; };
    EXPECT_THROW(TTemplateWriter(sheet).SaveToBytes(false), EWriteError);
    EXPECT_THROW(TTemplateWriter(sheet).SaveToFile(path), EWriteError);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

// A print, object or chart chunk that its reader could not take is damage
// the reading steps over.
TEST(TemplateBounds, AChunkItsReaderDropsIsDamage)
{
    const struct
    {
        const char *tag;
        TTemplateDamage damage;
    } cases[] = {{"PrnD", TTemplateDamage::PrintSettings},
                 {"OleD", TTemplateDamage::OleObject},
                 {"ChtD", TTemplateDamage::Chart}};
    TSheetModel source;
    source.SetRows(2);
    source.SetCols(2);
    source.EnsureCell(1, 1)->SetText(QStringLiteral("之后"));
    const QByteArray saved = UnwrapTemplateBody(TTemplateWriter(source).SaveToBytes(false));
    const qsizetype chunks = ChunksStart(saved);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tag);
        const QByteArray body =
            saved.left(chunks) + Bytes().I32(0).Block(QByteArray(c.tag) + "????").Data() + saved.mid(chunks);
        for (const bool taken : {true, false}) {
            TSheetModel loaded;
            TTemplateChunkHooks &hooks = loaded.GetTemplateChunkHooks();
            hooks.ReadPrintSettings = [&](TSheetModel &, ByteStream &, int) { return taken; };
            hooks.ReadOleObject = [&](TSheetModel &, int, ByteStream &) { return taken; };
            hooks.ReadChart = [&](TSheetModel &, int, ByteStream &) { return taken; };
            const TTemplateLoadResult result = TTemplateReader(loaded).LoadFromBytes(Plain(body));
            EXPECT_EQ(result.Whole(), taken);
            EXPECT_EQ(result.Damage, taken ? TTemplateDamage::None : c.damage);
            EXPECT_FALSE(result.Stopped);
            EXPECT_EQ(result.DamageText().isEmpty(), taken);
            ASSERT_NE(loaded.GetCell(1, 1), nullptr);
        }
    }
}

// A plain body is gathered in room for the cell objects there are, not for
// every slot of the sheet: a sheet of a million rows with two cells asks for
// little while it is written.
TEST(TemplateBounds, APlainBodyReservesForTheCellsStored)
{
    TSheetModel sheet;
    sheet.SetRows(TSheetModel::MaxRows);
    sheet.SetCols(16);
    sheet.EnsureCell(0, 0)->SetText(QStringLiteral("头"));
    sheet.EnsureCell(1, 15)->SetText(QStringLiteral("尾"));
    const size_t mappedBefore = mallinfo2().hblkhd;
    size_t mappedWhileWriting = 0;
    sheet.Events().OnSaveProgress = [&](TObject *, int, int pos) {
        if (pos == 0)
            mappedWhileWriting = mallinfo2().hblkhd;
    };
    const QByteArray saved = TTemplateWriter(sheet).SaveToBytes(false);
    EXPECT_LT(mappedWhileWriting, mappedBefore + (size_t(64) << 20));
    sheet.Events().OnSaveProgress = nullptr;
    TSheetModel loaded;
    ASSERT_TRUE(TTemplateReader(loaded).LoadFromBytes(saved));
    EXPECT_EQ(loaded.GetRows(), TSheetModel::MaxRows);
    EXPECT_EQ(loaded.GetCell(1, 15)->GetText(), QStringLiteral("尾"));
}

} // namespace
