// A compressed save passes its body to deflate in pieces, never holding it
// whole. The pieces must not show in the file: the bytes equal those of the
// whole body compressed at once, however the body is cut.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "model/SheetModel.h"
#include "platform/Exception.h"
#include "stream/Template.h"
#include "stream/TemplateCodec.h"

namespace {

// Compressible but not trivially: repeated phrases with changing numbers.
QByteArray MixedBody(int size)
{
    QByteArray body;
    body.reserve(size);
    quint32 state = 12345;
    while (body.size() < size) {
        state = state * 1103515245u + 12345u;
        body += "Cell";
        body += QByteArray::number(state % 977);
        body += char(state >> 24);
        if (state % 7 == 0)
            body += QByteArray(int(state % 300), 'x');
    }
    body.truncate(size);
    return body;
}

QByteArray CompressInPieces(const QByteArray &body, const std::vector<qsizetype> &pieces, bool beside = false)
{
    TStreamCompressor compressor(beside);
    qsizetype at = 0;
    for (size_t i = 0; at < body.size(); ++i) {
        const qsizetype count = std::min(pieces[i % pieces.size()], body.size() - at);
        compressor.Add(body.constData() + at, count);
        at += count;
    }
    return compressor.Finish();
}

// About 3 MB of cell chunks: the body passes through the buffer many times.
void FillLargeSheet(TSheetModel &sheet)
{
    sheet.SetRows(1000);
    sheet.SetCols(10);
    sheet.SetTitleRows(1);
    sheet.SetFooterRows(1);
    sheet.BeginUpdate();
    for (int r = 0; r < 1000; ++r)
        for (int c = 0; c < 10; ++c) {
            TCellInfo &cell = *sheet.EnsureCell(r, c);
            cell.SetText(QStringLiteral("第%1行 %2").arg(r).arg(c * 1.25));
            cell.SetBackColor(TColor(0xF0F0F0 - (r % 5) * 0x080808));
            if (r % 97 == 0)
                cell.SetHint(QString(500 + r, QChar(u'注')));
        }
    sheet.EndUpdate();
}

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The body's length at the end of the first count pieces.
qint64 PiecesEnd(int count)
{
    qint64 end = 0;
    for (int i = 0; i < count; ++i)
        end += TStreamCompressor::PieceLength(i);
    return end;
}

// The body back from CompressStream's form by zlib alone: one inflate of the
// whole stream, which checks its Adler-32.
QByteArray PlainInflate(const QByteArray &compressed)
{
    const qint32 size = qFromLittleEndian<qint32>(compressed.constData());
    QByteArray body(size, Qt::Uninitialized);
    uLongf length = uLongf(size);
    if (uncompress(reinterpret_cast<Bytef *>(body.data()), &length,
                   reinterpret_cast<const Bytef *>(compressed.constData() + 4), uLong(compressed.size() - 4)) != Z_OK)
        return "not inflated";
    body.truncate(qsizetype(length));
    return body;
}

// Clears the compression fault however the test ends.
struct TCompressionFaultGuard
{
    ~TCompressionFaultGuard() { SetCompressionFault({}); }
};

} // namespace

TEST(TemplateStreamedSave, CompressingInPiecesGivesTheBytesOfCompressingAtOnce)
{
    const QByteArray body = MixedBody(3 * 1024 * 1024 + 17);
    const QByteArray whole = CompressStream(body);
    const std::vector<std::vector<qsizetype>> cuts = {
        {qsizetype(body.size())}, {1, 7, 4096}, {65536}, {256 * 1024 + 3, 11}, {100000, 1, 333333}};
    for (const auto &pieces : cuts)
        EXPECT_EQ(CompressInPieces(body, pieces), whole) << "first piece " << pieces.front();
    // Deflated by a thread beside the caller.
    EXPECT_EQ(CompressInPieces(body, {1, 7, 4096}, true), whole);
    EXPECT_EQ(CompressInPieces(body, {256 * 1024 + 3, 11}, true), whole);
    // One given up half-way ends its thread.
    {
        TStreamCompressor abandoned(true);
        for (int i = 0; i < 20; ++i)
            abandoned.Add(body.constData(), 100000);
    }

    // An empty body and one smaller than any buffer.
    EXPECT_EQ(TStreamCompressor().Finish(), CompressStream(QByteArray()));
    EXPECT_EQ(CompressInPieces("VGRD", {1}), CompressStream("VGRD"));
    EXPECT_EQ(UnwrapTemplateBody(WrapCompressedBody(CompressInPieces(body, {4099}))), body);
}

// However the body is cut into pieces, the file holds one zlib stream of the
// body, hardly larger than the body deflated at once.
TEST(TemplateStreamedSave, PlainZlibInflatesTheBodyWhateverItsPieces)
{
    const struct
    {
        const char *Name;
        qint64 Size;
    } bodies[] = {
        {"one piece", 40000},
        {"exactly five pieces", PiecesEnd(5)},
        {"many pieces", PiecesEnd(6) + 17},
    };
    for (const auto &entry : bodies) {
        SCOPED_TRACE(entry.Name);
        const QByteArray body = MixedBody(int(entry.Size));
        const QByteArray compressed = CompressInPieces(body, {100000, 1, 333333}, true);
        EXPECT_EQ(qFromLittleEndian<qint32>(compressed.constData()), body.size());
        EXPECT_EQ(PlainInflate(compressed), body);
        if (entry.Size > PiecesEnd(5)) {
            uLongf once = compressBound(uLong(body.size()));
            QByteArray deflated(qsizetype(once), Qt::Uninitialized);
            ASSERT_EQ(compress2(reinterpret_cast<Bytef *>(deflated.data()), &once,
                                reinterpret_cast<const Bytef *>(body.constData()), uLong(body.size()), 9),
                      Z_OK);
            EXPECT_LE(double(compressed.size() - 4), double(once) * 1.01);
        }
    }

    // A saved template, large and small.
    TSheetModel sheet;
    FillLargeSheet(sheet);
    TTemplateWriter writer(sheet);
    for (const bool withBodyRows : {true, false}) {
        const QByteArray file = writer.SaveToBytes(true, withBodyRows);
        ASSERT_TRUE(file.endsWith("Encrypt"));
        EXPECT_EQ(PlainInflate(file.chopped(7)), writer.SaveToBytes(false, withBodyRows).chopped(7));
    }
}

// The body's pieces are deflated apart, by the caller and threads beside
// it: each piece asks the fault once, on the thread that deflates it.
TEST(TemplateStreamedSave, ABodyOfManyPiecesIsDeflatedOnSeveralThreads)
{
    TCompressionFaultGuard guard;
    std::mutex mutex;
    std::vector<std::thread::id> deflaters;
    SetCompressionFault([&] {
        std::lock_guard lock(mutex);
        deflaters.push_back(std::this_thread::get_id());
        return false;
    });
    const QByteArray body = MixedBody(int(PiecesEnd(8) + 5));
    const QByteArray compressed = CompressInPieces(body, {4096, 300000}, true);
    EXPECT_EQ(deflaters.size(), 9u);
    EXPECT_GE(std::set<std::thread::id>(deflaters.begin(), deflaters.end()).size(), 2u);
    // The last piece is the caller's.
    EXPECT_NE(std::find(deflaters.begin(), deflaters.end(), std::this_thread::get_id()), deflaters.end());
    EXPECT_EQ(PlainInflate(compressed), body);
}

TEST(TemplateStreamedSave, SheetLargerThanTheBufferSavesAsItsWholeBodyCompressed)
{
    TSheetModel sheet;
    FillLargeSheet(sheet);

    TTemplateWriter writer(sheet);
    const QByteArray plain = writer.SaveToBytes(false);
    ASSERT_TRUE(plain.endsWith("Decrypt"));
    const QByteArray body = plain.chopped(7);
    ASSERT_GT(body.size(), 2 * 1024 * 1024);
    EXPECT_EQ(writer.SaveToBytes(true), WrapTemplateBody(body, true));

    // Without the body rows as well.
    const QByteArray titleAndFooter = writer.SaveToBytes(false, false).chopped(7);
    EXPECT_EQ(writer.SaveToBytes(true, false), WrapTemplateBody(titleAndFooter, true));
}

// Deflate failing on its thread, at the first piece, half-way or at the last,
// fails the save whole: the save throws, the old file keeps its bytes, a new
// name stays absent, nothing else is left in the folder, and the next save
// writes the template.
TEST(TemplateStreamedSave, ADeflateFailureOnItsThreadFailsTheSaveWhole)
{
    TSheetModel sheet;
    FillLargeSheet(sheet);
    TTemplateWriter writer(sheet);
    const QByteArray expected = writer.SaveToBytes(true);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString oldPath = dir.filePath(QStringLiteral("旧模板.vrd"));
    const QString newPath = dir.filePath(QStringLiteral("new.vrd"));
    const QByteArray oldBytes("old template bytes");
    {
        QFile file(oldPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(oldBytes);
    }

    TCompressionFaultGuard guard;
    std::atomic<int> pieces{0};
    SetCompressionFault([&] {
        ++pieces;
        return false;
    });
    writer.SaveToBytes(true);
    const int total = pieces.load();
    ASSERT_GT(total, 4) << "the body must pass in several pieces";

    for (const int failing : {1, total / 2, total}) {
        SCOPED_TRACE(failing);
        for (const QString &path : {oldPath, newPath}) {
            std::atomic<int> seen{0};
            SetCompressionFault([&] { return ++seen == failing; });
            try {
                writer.SaveToFile(path, true);
                ADD_FAILURE() << "the save succeeded";
            } catch (const Exception &error) {
                EXPECT_EQ(error.Message(), QStringLiteral("模板数据压缩失败"));
            }
        }
        EXPECT_EQ(ReadAll(oldPath), oldBytes);
        EXPECT_FALSE(QFile::exists(newPath));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("旧模板.vrd")});
    }

    SetCompressionFault({});
    writer.SaveToFile(oldPath, true);
    EXPECT_EQ(ReadAll(oldPath), expected);
}
