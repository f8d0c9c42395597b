#include "services/clipboard/CellBlock.h"

#include <QtEndian>

#include <climits>

#include <vector>

#include "model/SheetModel.h"
#include "platform/ByteStream.h"
#include "stream/CellRecord.h"

namespace {

constexpr char BlockTag[] = "Cells";
constexpr qsizetype TagSize = 5;
constexpr qsizetype HeaderSize = TagSize + 4 * 4;

qint32 Int32At(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<qint32>(bytes.constData() + at);
}

// Passes over count records from at, checking each; false when one reaches
// past the end of the block.
bool SkipRecords(const QByteArray &block, qsizetype &at, qint64 count)
{
    const qsizetype size = block.size();
    for (; count > 0; --count) {
        if (size - at < 4)
            return false;
        const qint32 length = qMax(0, Int32At(block, at));
        at += 4;
        if (length > size - at)
            return false;
        at += length;
    }
    return true;
}

// Where the records of the cells that land lie (offset and length, length 0
// for none), row by row over the first landedRows x landedCols cells of a
// block of rows x cols; false for a block that does not hold what it claims.
// Every record is checked, whether it lands or not; the others are passed
// over and not kept, so that what a paste keeps follows what lands, not what
// the block claims. Each landed record is shown to look(row, col, offset,
// length) on the way, while its bytes are at hand.
template <class Look>
bool IndexLandedRecords(const QByteArray &block, qint64 rows, qint64 cols, qint64 landedRows, qint64 landedCols,
                        std::vector<std::pair<qsizetype, qint32>> &records, Look look)
{
    // Every cell takes at least its length field.
    const qint64 room = (block.size() - HeaderSize) / 4;
    if (rows > room || cols > room || rows * cols > room)
        return false;
    records.reserve(size_t(landedRows * landedCols));
    qsizetype at = HeaderSize;
    for (qint64 r = 0; r < landedRows; ++r) {
        for (qint64 c = 0; c < landedCols; ++c) {
            const qsizetype start = at;
            if (!SkipRecords(block, at, 1))
                return false;
            const qint32 length = qint32(at - start - 4);
            records.emplace_back(start + 4, length);
            if (length > 0)
                look(r, c, start + 4, length);
        }
        if (!SkipRecords(block, at, cols - landedCols))
            return false;
    }
    return SkipRecords(block, at, (rows - landedRows) * cols);
}

} // namespace

QByteArray SaveCellBlock(TSheetModel &sheet, int top, int left, int cols, int rows)
{
    if (cols <= 0 || rows <= 0 || sheet.IsInvalidCell(top, left) || qint64(top) + rows > sheet.GetRows() ||
        qint64(left) + cols > sheet.GetCols())
        return QByteArray();
    MemoryStream out;
    out.WriteBuffer(BlockTag, TagSize);
    out.WriteInt32(top);
    out.WriteInt32(left);
    out.WriteInt32(top + rows - 1);
    out.WriteInt32(left + cols - 1);
    MemoryStream record;
    for (int row = top; row < top + rows; ++row) {
        for (int col = left; col < left + cols; ++col) {
            TCellInfo *cell = sheet.EnsureCell(row, col);
            WriteCellRecord(*cell, record);
            out.WriteInt32(qint32(record.Size()));
            out.WriteBytes(record.Data());
        }
    }
    return out.Data();
}

bool LoadCellBlock(TSheetModel &sheet, const QByteArray &block, int row, int col, bool applySizes, bool valuesOnly,
                   TPasteReading reading, int *readDirectly)
{
    if (readDirectly)
        *readDirectly = 0;
    if (sheet.IsInvalidCell(row, col) || block.isEmpty())
        return false;
    sheet.CloseEditors();
    if (block.size() < TagSize || !block.startsWith(QByteArrayView(BlockTag, TagSize)))
        return false;
    if (block.size() < HeaderSize)
        return false;
    const qint64 top = Int32At(block, TagSize);
    const qint64 left = Int32At(block, TagSize + 4);
    const qint64 bottom = Int32At(block, TagSize + 8);
    const qint64 right = Int32At(block, TagSize + 12);
    const qint64 rows = bottom - top + 1;
    const qint64 cols = right - left + 1;
    if (rows < 1 || cols < 1)
        return false;
    // Only the first landedRows x landedCols cells of the block fall inside
    // the sheet.
    const qint64 landedRows = qMin<qint64>(rows, sheet.GetRows() - row);
    const qint64 landedCols = qMin<qint64>(cols, sheet.GetCols() - col);
    // Straight into new cells when every record is of the kind that ends
    // there as through the setters and lands where no cell is yet: then the
    // cells a record's edge setters reach are its neighbours, pasted before
    // it or never, or the ones pasted after it, which set the shared side
    // again themselves.
    TPastedRecordReader direct(sheet);
    bool allDirect = !valuesOnly && reading == TPasteReading::Direct && direct.Enabled();
    const auto look = [&](qint64 r, qint64 c, qsizetype at, qint32 length) {
        if (allDirect)
            allDirect = !sheet.GetCell(int(row + r), int(col + c)) &&
                        direct.Takes(int(col + c), block.constData() + at, length);
    };
    // The whole block is checked before the first cell changes.
    std::vector<std::pair<qsizetype, qint32>> records;
    if (!IndexLandedRecords(block, rows, cols, landedRows, landedCols, records, look))
        return false;

    TReentryGuard::TScope cellLock(sheet.CellGuard());
    TSheetModel::TUpdateGuard bracket(sheet, TSheetModel::TUpdateGuard::TMode::End);
    // A pasted cell's name wins over the cell that held it so far. Loading
    // ends before the bracket closes.
    struct TLoadingScope
    {
        TSheetModel &Sheet;
        bool Before;
        ~TLoadingScope() { Sheet.SetLoading(Before); }
    } loading{sheet, sheet.GetLoading()};
    sheet.SetLoading(true);

    // Whether the record of block cell (r, c) lands in the sheet.
    const auto pasted = [&](qint64 r, qint64 c) {
        return r < landedRows && c < landedCols && records[size_t(r * landedCols + c)].second > 0;
    };

    size_t next = 0;
    for (qint64 r = 0; r < landedRows; ++r) {
        for (qint64 c = 0; c < landedCols; ++c) {
            const auto [at, length] = records[next++];
            if (length <= 0)
                continue;
            TCellInfo *cell = sheet.EnsureCell(int(row + r), int(col + c));
            if (!cell)
                continue;
            if (allDirect &&
                direct.Read(*cell, block.constData() + at, length, applySizes, pasted(r, c + 1), pasted(r + 1, c))) {
                if (readDirectly)
                    ++*readDirectly;
                continue;
            }
            // Read where it lies: the record readers copy what they keep.
            MemoryStream stream(QByteArray::fromRawData(block.constData() + at, length));
            if (valuesOnly)
                ReadCellTextRecord(*cell, stream);
            else
                ReadCellRecord(*cell, stream, applySizes);
        }
    }
    return true;
}
