#include "grid/VorGrids.h"

#include "stream/StreamStrings.h"
#include "stream/TemplateCodec.h"
#include "stream/Template_p.h"
#include "platform/AnsiText.h"
#include "platform/ByteStream.h"
#include "platform/Exception.h"
#include "platform/Prompts.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

// The template stream: ".vrd" files and the "GridCells" form property.
//
// Body: int32 format version (12 when written), "VGRD", the header block
// (VorGrid_TemplateHeader.cpp), then chunks to the end, each int32 index,
// int32 length and a payload of that length beginning with a four-byte tag:
// "PrnD" (print settings, index 0), "Cell"/"Cel_" (a cell record, index
// Row x Cols + Col), "OleD" and "ChtD" (index: the object's ordinal). Readers
// dispatch by tag and skip chunks of other tags by their length.
// Transport: compressed (int32 size, zlib data, "Encrypt") or plain (the
// body, "Decrypt"); see TemplateCodec.h.

namespace {
const char16_t *const PromptCaption = u"提示";
const char16_t *const InvalidFormat = u"无效的数据格式";
const char16_t *const BoundRefusal = u"连接数据库时不可以加载数据。";
const QByteArray GridTag("VGRD");
const QByteArray PrintTag("PrnD");
const QByteArray CellTag("Cell");
const QByteArray PlainCellTag("Cel_");
const QByteArray OleTag("OleD");
const QByteArray ChartTag("ChtD");

// A body larger than this is refused before anything is inflated or read: it
// would hold more than half a million styled cells.
constexpr qint64 MaxTemplateBodySize = 256 * 1024 * 1024;

// The body size that a compressed form states, -1 for a plain form.
qint64 StatedBodySize(const QByteArray &data)
{
    if (data.size() < 4 || data.endsWith("Decrypt"))
        return -1;
    const qint32 stated = qFromLittleEndian<qint32>(data.constData());
    // Without a trailer only a first int32 of 11 or more means compressed.
    if (!data.endsWith("Encrypt") && stated < 11)
        return -1;
    return stated;
}

void WriteChunk(ByteStream &out, qint32 index, const QByteArray &payload)
{
    out.WriteInt32(index);
    out.WriteInt32(qint32(payload.size()));
    out.WriteBytes(payload);
}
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
    TFieldReader in(payload);
    chunk = TAnchoredObjectChunk();
    quint8 hit = 0;
    qint32 offsetX = 0;
    qint32 offsetY = 0;
    QByteArray name;
    if (!in.Skip(4) || !in.CountedBytes(chunk.Block) || !in.Byte(hit) || !in.Int32(offsetX) ||
        !in.Int32(offsetY) || !in.CountedBytes(name))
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

QByteArray TCustomVorGrid::SaveToBytes(bool compress, bool withBodyRows)
{
    MemoryStream body;
    body.WriteInt32(CurrentFormatVersion);
    body.WriteBytes(GridTag);

    m_titleRows = qBound(0, m_titleRows, m_rows);
    m_footerRows = qBound(0, m_footerRows, m_rows);
    if (m_titleRows + m_footerRows > m_rows)
        m_footerRows = m_rows - m_titleRows;

    {
        MemoryStream header;
        WriteTemplateHeader(header, withBodyRows);
        body.WriteInt32(qint32(header.Size()));
        body.WriteBytes(header.Data());
    }

    if (m_templateChunkHooks.WritePrintSettings) {
        const QByteArray settings = m_templateChunkHooks.WritePrintSettings(*this);
        if (!settings.isEmpty())
            WriteChunk(body, 0, settings);
    }

    WriteCellChunks(body, withBodyRows);

    const auto writeObjects = [&](const std::function<QList<QByteArray>(TCustomVorGrid &)> &writer) {
        if (!writer)
            return;
        const QList<QByteArray> payloads = writer(*this);
        for (int i = 0; i < payloads.size(); ++i)
            WriteChunk(body, i, payloads[i]);
    };
    writeObjects(m_templateChunkHooks.WriteOleObjects);
    writeObjects(m_templateChunkHooks.WriteCharts);

    return WrapTemplateBody(body.Data(), compress);
}

void TCustomVorGrid::SaveToStream(ByteStream &target, bool compress, bool withBodyRows)
{
    const QByteArray bytes = SaveToBytes(compress, withBodyRows);
    target.SetPosition(0);
    target.WriteBytes(bytes);
    if (auto *memory = dynamic_cast<MemoryStream *>(&target))
        memory->SetSize(bytes.size());
}

void TCustomVorGrid::SaveToFile(const QString &fileName, bool withBodyRows)
{
    const QByteArray bytes = SaveToBytes(true, withBodyRows);
    // The new content goes to a temporary file beside the target, which is
    // renamed over it only when everything was written.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EWriteError(QStringLiteral("Cannot create file \"%1\"").arg(fileName));
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw EWriteError(QStringLiteral("Cannot write file \"%1\"").arg(fileName));
}

QByteArray TCustomVorGrid::WriteGridCells()
{
    return SaveToBytes(true, !m_dataSeam->DataSetHoldsRecords());
}

// --- loading

bool TCustomVorGrid::LoadFromBytes(const QByteArray &data)
{
    return LoadTemplate(data, true);
}

bool TCustomVorGrid::LoadFromStream(ByteStream &source)
{
    source.SetPosition(0);
    // A source larger than any template is not read into memory at all; the
    // empty data is refused like any other that is no template.
    const bool fits = source.Size() <= MaxTemplateBodySize + 64;
    return LoadTemplate(fits ? source.ReadBytes(source.Size()) : QByteArray(), true);
}

bool TCustomVorGrid::LoadFromFile(const QString &fileName)
{
    if (!QFileInfo::exists(fileName))
        return false;
    FileStream file(fileName, FileStream::OpenRead);
    return LoadFromStream(file);
}

void TCustomVorGrid::Loaded()
{
    if (m_storedTemplate.isEmpty())
        return;
    const QByteArray data = std::move(m_storedTemplate);
    m_storedTemplate = QByteArray();
    // The property is applied whatever the data binding holds, and a template
    // that fails leaves the sheet as far as it was read.
    try {
        LoadTemplate(data, false);
        {
            TUpdateGuard bracket(*this, TUpdateGuard::End);
            for (int c = 0; c < m_columnList.GetCount(); ++c)
                m_columnList.Get(c)->RebindField();
        }
        UpdateLeftTop();
    } catch (const Exception &) {
    } catch (const std::exception &) {
    }
}

bool TCustomVorGrid::LoadTemplate(const QByteArray &data, bool refuseWhileBound)
{
    if (refuseWhileBound && m_dataSeam->DataSetHoldsRecords()) {
        GridMessageBox(QString::fromUtf16(BoundRefusal), QString::fromUtf16(PromptCaption),
                       MB_OK | MB_ICONINFORMATION);
        return false;
    }
    HideEditor();

    // Everything that makes the data no template is found before the sheet
    // or its name tables change.
    const auto refuse = [this] {
        GridMessageBox(QString::fromUtf16(InvalidFormat), QString::fromUtf16(PromptCaption),
                       MB_OK | MB_ICONINFORMATION);
        return false;
    };
    if (data.isEmpty() || StatedBodySize(data) > MaxTemplateBodySize)
        return refuse();
    QByteArray body;
    try {
        body = UnwrapTemplateBody(data);
    } catch (const Exception &) {
        return refuse();
    }
    MemoryStream work(body);
    if (!work.CanRead(8))
        return refuse();
    const qint32 storedVersion = work.ReadInt32();
    if (storedVersion < 1 || work.ReadBytes(4) != GridTag)
        return refuse();
    const int version = qMin<int>(storedVersion, CurrentFormatVersion);
    {
        qint64 available = work.Remaining();
        const qint64 headerStart = work.Position();
        if (version >= 4) {
            if (!work.CanRead(4))
                return refuse();
            available = work.ReadInt32();
            if (available < 8 || !work.CanRead(available))
                return refuse();
        }
        if (!work.CanRead(8))
            return refuse();
        const qint64 rows = work.ReadInt32();
        const qint64 cols = work.ReadInt32();
        available -= 8;
        if (!CountsFit(rows, cols))
            return refuse();
        const qint64 needed = version <= 4 ? (rows + cols) * 16 : cols * 4;
        if (needed > available)
            return refuse();
        work.SetPosition(headerStart);
    }

    bool whole = true;
    {
        // Left in this order on every way out: Loading falls, the format
        // version is restored, the bracket closes.
        TUpdateGuard bracket(*this, TUpdateGuard::End);
        FormatVersionScope formatVersion(version);
        struct LoadingScope
        {
            TCustomVorGrid &Grid;
            ~LoadingScope() { Grid.m_loading = false; }
        } loadingScope{*this};
        m_loading = true;
        m_cellNames->Clear();
        m_columnNames->Clear();
        ResetScrollOrigin();

        whole = ReadTemplateHeader(work, version);
        ReadTemplateChunks(work, version, whole);
        m_loading = false;

        UpdatePageExtent();
        ResetScrollOrigin();
        RefreshMerges();
        LayoutTitlePanels();
        UpdateLeftTop();
        if (m_showPagesLine)
            RefreshPageLines();
    }
    InvalidateColumnTitleBar();
    if (OnLeftTopChange)
        OnLeftTopChange(this);
    return whole;
}

void TCustomVorGrid::ReadTemplateChunks(ByteStream &in, int version, bool &whole)
{
    const qint64 cellCount = qint64(m_rows) * m_cols;
    while (in.CanRead(8)) {
        const qint32 index = in.ReadInt32();
        const qint32 length = in.ReadInt32();
        if (length < 0 || !in.CanRead(length)) {
            whole = false;
            in.SetPosition(in.Size());
            return;
        }
        MemoryStream payload(in.ReadBytes(length));
        if (length < 4)
            continue;
        const QByteArray tag = payload.Data().left(4);
        if (tag == CellTag || tag == PlainCellTag) {
            // A chunk for a slot outside the sheet belongs to no cell.
            if (index >= 0 && index < cellCount)
                ReadCellChunk(index, payload, version);
        } else if (tag == PrintTag) {
            if (m_templateChunkHooks.ReadPrintSettings)
                m_templateChunkHooks.ReadPrintSettings(*this, payload, version);
        } else if (tag == OleTag) {
            if (m_templateChunkHooks.ReadOleObject)
                m_templateChunkHooks.ReadOleObject(*this, index, payload);
        } else if (tag == ChartTag) {
            if (m_templateChunkHooks.ReadChart)
                m_templateChunkHooks.ReadChart(*this, index, payload);
        }
    }
    if (in.Remaining() > 0)
        whole = false;
}
