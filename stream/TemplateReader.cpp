#include "stream/Template.h"

#include "model/SheetModel.h"
#include "platform/text/AnsiText.h"
#include "platform/ByteStream.h"
#include "platform/Exception.h"
#include "platform/FileSave.h"
#include "stream/CellRecord.h"
#include "stream/CellRecord_p.h"
#include "stream/StreamStrings.h"
#include "stream/TemplateCodec.h"
#include "stream/Template_p.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <optional>

// Saving and loading the template as a whole: the body's frame, the chunks,
// the transport, files. The header block is in TemplateHeader.cpp, the cell
// chunks' selection in TemplateWriter.cpp.

namespace {
const char16_t *const InvalidFormat = u"无效的数据格式";
const char16_t *const BoundRefusal = u"连接数据库时不可以加载数据。";
const QByteArray GridTag("VGRD");
const QByteArray PrintTag("PrnD");
const QByteArray CellTag("Cell");
const QByteArray PlainCellTag("Cel_");
const QByteArray OleTag("OleD");
const QByteArray ChartTag("ChtD");

} // namespace

// --- object chunk frame

QByteArray TAnchoredObjectChunk::ToPayload(const QByteArray &tag) const
{
    MemoryStream out;
    out.WriteBytes(tag.left(4));
    out.WriteInt32(qint32(Block.size()));
    out.WriteBytes(Block);
    out.WriteBool(NativeHitTest);
    out.WriteInt32(OffsetX);
    out.WriteInt32(OffsetY);
    const AnsiString name = ToAnsi(Name);
    out.WriteInt32(qint32(name.size()));
    out.WriteBytes(name);
    for (const std::optional<qint32> &value : {Width, Height, AnchorRow, AnchorCol})
        out.WriteInt32(value.value_or(0));
    return out.Data();
}

bool TAnchoredObjectChunk::FromPayload(ByteStream &payload, TAnchoredObjectChunk &chunk)
{
    payload.SetPosition(0);
    TFieldReader in(payload, CurrentFormatVersion);
    chunk = TAnchoredObjectChunk();
    quint8 hit = 0;
    qint32 offsetX = 0;
    qint32 offsetY = 0;
    QByteArray name;
    if (!in.Skip(4) || !in.CountedBytes(chunk.Block) || !in.Byte(hit) || !in.Int32(offsetX) || !in.Int32(offsetY) ||
        !in.CountedBytes(name))
        return false;
    chunk.NativeHitTest = hit != 0;
    chunk.OffsetX = offsetX;
    chunk.OffsetY = offsetY;
    chunk.Name = FromAnsi(name);
    for (std::optional<qint32> *field : {&chunk.Width, &chunk.Height, &chunk.AnchorRow, &chunk.AnchorCol}) {
        qint32 value = 0;
        if (!in.Int32(value))
            break;
        *field = value;
    }
    return true;
}

// --- saving

QByteArray TTemplateWriter::SaveToBytes(bool compress, bool withBodyRows)
{
    m_cut = TCutCells();
    m_sheet.SetTitleAndFooterRowsQuiet(m_sheet.GetTitleRows(), m_sheet.GetFooterRows());

    MemoryStream header;
    WriteHeader(header, withBodyRows);

    // A compressed body passes to deflate through one small buffer that is
    // written again and again (fresh pages for a whole body cost more than
    // writing it), and is deflated beside the writing of the next piece; a
    // plain body is gathered whole, reserved for the usual size of a styled
    // cell's chunk.
    constexpr qsizetype DrainThreshold = 256 * 1024;
    std::optional<TStreamCompressor> compressor;
    QByteArray body;
    if (compress) {
        compressor.emplace(true);
        body.reserve(DrainThreshold + 64 * 1024);
    } else {
        // For the cell objects there are, not for every slot: a sheet of
        // millions of slots may hold a handful of cells.
        const TCellList &cells = m_sheet.GetCellList();
        qsizetype stored = 0;
        for (int index = 0, count = cells.GetCount(); index < count; ++index)
            stored += cells.GetItem(index) ? 1 : 0;
        body.reserve(qsizetype(header.Size()) + 64 + stored * 320);
    }
    {
        TByteSink out(body);
        if (compressor)
            out.SetDrain([&](const char *data, qsizetype count) { compressor->Add(data, count); }, DrainThreshold);
        out.Int32(CurrentFormatVersion);
        out.Bytes(GridTag);
        out.Int32(qint32(header.Size()));
        out.Bytes(header.Data());
        out.Boundary();

        const auto writeChunk = [&](qint32 index, const QByteArray &payload, const QString &what) {
            CheckChunkLength(payload.size(), what);
            out.Int32(index);
            out.Int32(qint32(payload.size()));
            out.Bytes(payload);
            out.Boundary();
        };
        const TTemplateChunkHooks &hooks = m_sheet.GetTemplateChunkHooks();
        if (hooks.WritePrintSettings) {
            const QByteArray settings = hooks.WritePrintSettings(m_sheet);
            if (!settings.isEmpty())
                writeChunk(0, settings, QStringLiteral("打印设置"));
        }

        WriteCellChunks(out, withBodyRows);

        const auto writeObjects = [&](const std::function<QList<QByteArray>(TSheetModel &)> &writer,
                                      const QString &kind) {
            if (!writer)
                return;
            const QList<QByteArray> payloads = writer(m_sheet);
            for (int i = 0; i < payloads.size(); ++i)
                writeChunk(i, payloads[i], QStringLiteral("第 %1 个%2").arg(i + 1).arg(kind));
        };
        writeObjects(hooks.WriteOleObjects, QStringLiteral("OLE 对象"));
        writeObjects(hooks.WriteCharts, QStringLiteral("图表"));
        if (compressor)
            out.Drain();
    }

    return compressor ? WrapCompressedBody(compressor->Finish()) : WrapTemplateBody(body, false);
}

void TTemplateWriter::CheckChunkLength(qint64 length, const QString &what)
{
    if (length > MaxTemplateChunkBytes)
        throw EWriteError(QStringLiteral("%1的数据超过 %2 MB").arg(what).arg(MaxTemplateChunkBytes >> 20));
}

void TTemplateWriter::SaveToStream(ByteStream &target, bool compress, bool withBodyRows)
{
    const QByteArray bytes = SaveToBytes(compress, withBodyRows);
    target.SetPosition(0);
    target.WriteBytes(bytes);
    // An older, longer template's tail must go: a reader looks for the
    // trailer at the very end. A target that keeps one cannot hold this
    // template.
    if (!target.Truncate() && target.Size() > bytes.size())
        throw EWriteError();
}

TCutCells TTemplateWriter::SaveToFile(const QString &fileName, bool withBodyRows)
{
    SaveFileWhole(fileName, SaveToBytes(true, withBodyRows));
    return m_cut;
}

QByteArray TTemplateWriter::WriteGridCells()
{
    return SaveToBytes(true, !m_sheet.DataSeam().DataSetHoldsRecords());
}

// --- load results

QString TTemplateLoadResult::RefusalText() const
{
    switch (Status) {
    case TStatus::NotATemplate:
        return QString::fromUtf16(InvalidFormat);
    case TStatus::BoundToData:
        return QString::fromUtf16(BoundRefusal);
    default:
        return QString();
    }
}

QString TTemplateLoadResult::DamageText() const
{
    switch (Damage) {
    case TTemplateDamage::None:
        return QString();
    case TTemplateDamage::HeaderSettings:
        return QStringLiteral("表格设置不完整");
    case TTemplateDamage::RowEntry:
        return QStringLiteral("行记录损坏");
    case TTemplateDamage::ColumnRecord:
        return QStringLiteral("列记录损坏");
    case TTemplateDamage::CellRecord:
        return QStringLiteral("单元格记录损坏");
    case TTemplateDamage::CellIndex:
        return QStringLiteral("单元格的位置超出表格");
    case TTemplateDamage::ChunkLength:
        return QStringLiteral("数据块的长度超出文件");
    case TTemplateDamage::BodyEnd:
        return QStringLiteral("文件在数据块中间结束");
    case TTemplateDamage::Compressed:
        return QStringLiteral("压缩数据损坏或不完整");
    case TTemplateDamage::ChunkSize:
        return QStringLiteral("数据块超过 %1 MB，没有读入").arg(MaxTemplateChunkBytes >> 20);
    case TTemplateDamage::PrintSettings:
        return QStringLiteral("打印设置无法读入");
    case TTemplateDamage::OleObject:
        return QStringLiteral("OLE 对象无法读入");
    case TTemplateDamage::Chart:
        return QStringLiteral("图表无法读入");
    }
    return QString();
}

ETemplateDamaged::ETemplateDamaged(const TTemplateLoadResult &result)
    : EReadError(QStringLiteral("模板已损坏：%1").arg(result.DamageText())), m_result(result)
{
}

// --- loading

TTemplateLoadResult TTemplateReader::LoadFromStream(ByteStream &source)
{
    source.SetPosition(0);
    return LoadFromBytes(source.ReadBytes(source.Size()), true);
}

TTemplateLoadResult TTemplateReader::LoadFromFile(const QString &fileName)
{
    if (!QFileInfo(fileName).isFile()) {
        TTemplateLoadResult missing;
        missing.Status = TTemplateLoadResult::TStatus::NoFile;
        return missing;
    }
    FileStream file(fileName, FileStream::OpenRead);
    return LoadFromStream(file);
}

void TTemplateReader::NoteDamage(TTemplateDamage damage, qint64 offset, bool stops)
{
    // The damage that ended the reading is the one to tell, else the first.
    if (m_result.DamageCount++ == 0 || (stops && !m_result.Stopped)) {
        m_result.Damage = damage;
        m_result.DamageOffset = offset;
    }
    m_result.Status = TTemplateLoadResult::TStatus::Damaged;
    m_result.Stopped = m_result.Stopped || stops;
}

TTemplateLoadResult TTemplateReader::LoadFromBytes(const QByteArray &data, bool refuseWhileBound)
{
    m_result = TTemplateLoadResult();
    const auto refuse = [](TTemplateLoadResult::TStatus status) {
        TTemplateLoadResult refused;
        refused.Status = status;
        return refused;
    };
    if (refuseWhileBound && m_sheet.DataSeam().DataSetHoldsRecords())
        return refuse(TTemplateLoadResult::TStatus::BoundToData);

    // Everything that makes the data no template is found before the sheet
    // or its name tables change: the frame and the whole header, inflated
    // as far as that.
    const auto notATemplate = [&] { return refuse(TTemplateLoadResult::TStatus::NotATemplate); };
    // The body is read through a window whatever its size; what it makes is
    // bounded by the sheet's own limits (rows, columns, cells) as it is read.
    if (data.isEmpty())
        return notATemplate();
    TBodyReader body(data);
    if (!body.Valid())
        return notATemplate();
    const char *at = body.Take(8);
    if (!at)
        return notATemplate();
    const qint32 storedVersion = qFromLittleEndian<qint32>(at);
    if (storedVersion < 1 || QByteArray::fromRawData(at + 4, 4) != GridTag)
        return notATemplate();
    const int version = qMin<int>(storedVersion, CurrentFormatVersion);
    QByteArray header;
    if (version >= 4) {
        at = body.Take(4);
        if (!at)
            return notATemplate();
        const qint32 length = qFromLittleEndian<qint32>(at);
        if (length < 8 || !body.Holds(length))
            return notATemplate();
        m_headerOffset = body.Position();
        at = body.Take(length);
        if (!at)
            return notATemplate();
        header = QByteArray(at, length);
    } else {
        m_headerOffset = body.Position();
        at = body.Take(8);
        if (!at)
            return notATemplate();
        header = QByteArray(at, 8);
    }
    const qint64 rows = qFromLittleEndian<qint32>(header.constData());
    const qint64 cols = qFromLittleEndian<qint32>(header.constData() + 4);
    if (!TSheetModel::CountsFit(rows, cols))
        return notATemplate();
    if (version >= 4) {
        // Version 4 keeps legacy row and column records; later ones at least
        // a length for every column record.
        const qint64 needed = version == 4 ? (rows + cols) * 16 : cols * 4;
        if (needed > header.size() - 8)
            return notATemplate();
    } else {
        // The legacy row and column records follow the sizes.
        const qint64 records = (rows + cols) * 16;
        if (!body.Holds(records))
            return notATemplate();
        at = body.Take(records);
        if (!at)
            return notATemplate();
        header.append(at, qsizetype(records));
    }

    m_version = version;
    {
        // Left in this order on every way out: Loading falls, the bracket
        // closes.
        TSheetModel::TUpdateGuard bracket(m_sheet, TSheetModel::TUpdateGuard::TMode::End);
        struct LoadingScope
        {
            TSheetModel &Sheet;
            ~LoadingScope() { Sheet.SetLoading(false); }
        } loadingScope{m_sheet};
        m_sheet.SetLoading(true);
        m_sheet.CellNames().Clear();
        m_sheet.ColumnNames().Clear();
        m_sheet.NotifyLayout(TLayoutChange::ScrollOrigin);

        MemoryStream block(header);
        header = QByteArray();
        // Damage in the header stops the reading there, as anywhere else:
        // cells read against damaged columns or settings would not be the
        // file's.
        if (ReadHeader(block))
            ReadChunks(body);
        m_sheet.SetLoading(false);

        m_sheet.UpdatePageExtent();
        m_sheet.NotifyLayout(TLayoutChange::ScrollOrigin);
        m_sheet.Merges().Refresh();
        m_sheet.NotifyLayout(TLayoutChange::TitleBars);
    }
    m_sheet.InvalidateColumnTitleBar();
    if (m_sheet.Events().OnLeftTopChange)
        m_sheet.Events().OnLeftTopChange(m_sheet.Sender());
    m_result.Rows = m_sheet.GetRows();
    m_result.Cols = m_sheet.GetCols();
    return m_result;
}

void TTemplateReader::ReadChunks(TBodyReader &body)
{
    const qint64 cellCount = qint64(m_sheet.GetRows()) * m_sheet.GetCols();
    const TTemplateChunkHooks &hooks = m_sheet.GetTemplateChunkHooks();
    TDirectCellReader direct(m_sheet, m_version);
    const bool readDirectly = m_directCells && direct.Enabled();
    // The chunks are read where they lie in the body's window; only a
    // payload handed to a reader that takes a stream is copied.
    for (;;) {
        const qint64 start = body.Position();
        if (!body.Holds(8)) {
            if (body.Remaining() > 0)
                NoteDamage(TTemplateDamage::BodyEnd, start, true);
            else if (!body.EndsWhole())
                NoteDamage(TTemplateDamage::Compressed, start, true);
            return;
        }
        const char *frame = body.Take(8);
        if (!frame) {
            NoteDamage(TTemplateDamage::Compressed, start, true);
            return;
        }
        const qint32 index = qFromLittleEndian<qint32>(frame);
        const qint32 length = qFromLittleEndian<qint32>(frame + 4);
        if (length < 0 || !body.Holds(length)) {
            NoteDamage(TTemplateDamage::ChunkLength, start, true);
            return;
        }
        // More than any template holds: a small file would claim that much
        // memory for it. The chunk is passed over without being held.
        if (length > MaxTemplateChunkBytes) {
            if (!SkipBody(body, length)) {
                NoteDamage(TTemplateDamage::Compressed, start, true);
                return;
            }
            NoteDamage(TTemplateDamage::ChunkSize, start, false);
            continue;
        }
        const char *payload = body.Take(length);
        if (!payload) {
            NoteDamage(TTemplateDamage::Compressed, start, true);
            return;
        }
        if (length < 4)
            continue;
        const QByteArray tag = QByteArray::fromRawData(payload, 4);
        if (tag == CellTag || tag == PlainCellTag) {
            // A chunk for a slot outside the sheet belongs to no cell.
            if (index < 0 || index >= cellCount)
                NoteDamage(TTemplateDamage::CellIndex, start, false);
            else if (!ReadCellChunk(index, payload, length, readDirectly ? &direct : nullptr))
                NoteDamage(TTemplateDamage::CellRecord, start, false);
        } else if (tag == PrintTag) {
            if (hooks.ReadPrintSettings) {
                MemoryStream stream(QByteArray(payload, length));
                if (!hooks.ReadPrintSettings(m_sheet, stream, m_version))
                    NoteDamage(TTemplateDamage::PrintSettings, start, false);
            }
        } else if (tag == OleTag) {
            if (hooks.ReadOleObject) {
                MemoryStream stream(QByteArray(payload, length));
                if (!hooks.ReadOleObject(m_sheet, index, stream))
                    NoteDamage(TTemplateDamage::OleObject, start, false);
            }
        } else if (tag == ChartTag) {
            if (hooks.ReadChart) {
                MemoryStream stream(QByteArray(payload, length));
                if (!hooks.ReadChart(m_sheet, index, stream))
                    NoteDamage(TTemplateDamage::Chart, start, false);
            }
        }
    }
}

bool TTemplateReader::SkipBody(TBodyReader &body, qint64 length)
{
    // Pieces no larger than the window keep it from growing.
    constexpr qint64 Piece = 256 * 1024;
    for (qint64 left = length; left > 0;) {
        const qint64 piece = qMin(left, Piece);
        if (!body.Take(piece))
            return false;
        left -= piece;
    }
    return true;
}

bool TTemplateReader::ReadCellChunk(int index, const char *payload, qint32 length, TDirectCellReader *direct)
{
    const int row = m_sheet.IndexToRow(index);
    const int col = m_sheet.IndexToCol(index);
    const bool fresh = !m_sheet.GetCell(row, col);
    TCellInfo *cell = m_sheet.EnsureCell(row, col);
    if (!cell)
        return true;
    if (fresh)
        ++m_result.CellsRead;
    if (fresh && direct && direct->Read(*cell, payload, length)) {
        ++m_result.CellsReadDirectly;
        return true;
    }
    // Read where it lies: the record reader copies what it keeps.
    MemoryStream stream(QByteArray::fromRawData(payload, length));
    const bool whole = ReadCellRecordFromFile(*cell, stream, false, m_version);
    if (m_version < 6 && cell->HasFont() && cell->GetFont().Name == QLatin1String("MS Sans Serif")) {
        FontData font = cell->GetFont();
        font.Name = QStringLiteral("Arial");
        cell->SetFont(font);
    }
    return whole;
}
