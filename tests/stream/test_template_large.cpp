// Templates larger than any earlier reader took: what the program can hold it
// saves and loads again.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <zlib.h>

#include "model/SheetModel.h"
#include "stream/Template.h"
#include "stream/TemplateCodec.h"

namespace {

// A body beyond 256 MiB from a few cells of long texts (the fewest cells
// that pass it); every text differs.
TEST(LargeTemplates, ABodyOfHundredsOfMegabytesSavesAndReopens)
{
    constexpr int Cells = 40;
    constexpr qsizetype Repeats = 380000; // 9 characters each: 6.84 MB a cell
    TSheetModel source;
    source.SetRows(Cells / 4);
    source.SetCols(4);
    const auto textOf = [](int i) {
        return QStringLiteral("第%1格，长文本").arg(i, 3, 10, QLatin1Char('0')).repeated(Repeats);
    };
    for (int i = 0; i < Cells; ++i)
        source.EnsureCell(i / 4, i % 4)->SetText(textOf(i));
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.vrd"));
    TTemplateWriter(source).SaveToFile(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const qint64 bodySize = qFromLittleEndian<quint32>(file.read(4).constData());
    file.close();
    ASSERT_GT(bodySize, qint64(256) << 20);

    TSheetModel loaded;
    const TTemplateLoadResult result = TTemplateReader(loaded).LoadFromFile(path);
    ASSERT_TRUE(result.Whole()) << result.DamageText().toStdString();
    EXPECT_EQ(result.CellsRead, Cells);
    for (int i = 0; i < Cells; ++i) {
        const TCellInfo *cell = loaded.GetCell(i / 4, i % 4);
        ASSERT_NE(cell, nullptr);
        ASSERT_EQ(cell->GetText(), source.GetCell(i / 4, i % 4)->GetText()) << i;
    }
}

// A zlib stream of `zeros` zero bytes and then `tail`, made from pieces that
// deflate cut at full flushes, so that a piece of many gibibytes is one piece
// written again and again.
QByteArray ZerosThen(qint64 zeros, const QByteArray &tail)
{
    constexpr qint64 Piece = 64 << 20;
    const auto deflated = [](const QByteArray &data, int flush) {
        z_stream z{};
        deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        QByteArray out(qsizetype(deflateBound(&z, uLong(data.size())) + 64), Qt::Uninitialized);
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
        z.avail_in = uInt(data.size());
        z.next_out = reinterpret_cast<Bytef *>(out.data());
        z.avail_out = uInt(out.size());
        deflate(&z, flush);
        out.truncate(qsizetype(z.total_out));
        deflateEnd(&z);
        return out;
    };
    const QByteArray piece = deflated(QByteArray(Piece, '\0'), Z_FULL_FLUSH);
    QByteArray stream("\x78\x01", 2);
    uLong check = adler32(0, nullptr, 0);
    const uLong pieceCheck = adler32(adler32(0, nullptr, 0),
                                     reinterpret_cast<const Bytef *>(QByteArray(Piece, '\0').constData()), uInt(Piece));
    for (qint64 i = 0; i < zeros / Piece; ++i) {
        stream += piece;
        check = adler32_combine(check, pieceCheck, Piece);
    }
    const QByteArray rest = QByteArray(qsizetype(zeros % Piece), '\0') + tail;
    stream += deflated(rest, Z_FINISH);
    check = adler32_combine(
        check, adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef *>(rest.constData()), uInt(rest.size())),
        rest.size());
    QByteArray end(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(check), end.data());
    return stream + end;
}

// A body of 4 GiB or more states its size modulo 2^32, as the writer keeps
// its low 32 bits; one of 2 GiB or more states it with the sign bit set.
// The reader finds the body's end where the data ends.
TEST(LargeTemplates, BodiesBeyondTheInt32StateTheirSizeModuloTwoToThe32)
{
    const QByteArray tail("the end of the body");
    const qint64 size = (qint64(3) << 31) + 1000 + tail.size();
    const QByteArray compressed = ZerosThen(size - tail.size(), tail);
    QByteArray form(4, Qt::Uninitialized);
    qToLittleEndian<quint32>(quint32(quint64(size)), form.data());
    ASSERT_LT(qFromLittleEndian<qint32>(form.constData()), 0);
    form += compressed + "Encrypt";

    TBodyReader body(form);
    ASSERT_TRUE(body.Valid());
    EXPECT_EQ(body.Size(), size - (qint64(1) << 32));
    qint64 taken = 0;
    QByteArray end;
    while (body.Holds(1)) {
        const qint64 piece = qMin<qint64>(body.Remaining(), 1 << 20);
        const char *at = body.Take(piece);
        ASSERT_NE(at, nullptr) << taken;
        taken += piece;
        end = QByteArray(at, qsizetype(piece)).right(tail.size());
    }
    EXPECT_FALSE(body.Failed());
    EXPECT_EQ(taken, size);
    EXPECT_EQ(body.Size(), size);
    EXPECT_EQ(end, tail);
    EXPECT_TRUE(body.EndsWhole()) << "the data ends there with its check";
}

} // namespace
