#include "support/zip/ZipBuilder.h"

#include <zlib.h>

namespace {

void Put16(QByteArray &out, quint32 v)
{
    out.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
}

void Put32(QByteArray &out, quint32 v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

QByteArray RawDeflate(const QByteArray &data)
{
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&z, uLong(data.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.truncate(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

} // namespace

void TZipBuilder::Add(const QString &name, const QByteArray &data, bool deflate, qint64 declaredSize)
{
    TEntry entry;
    entry.Name = name.toUtf8();
    entry.Crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
    entry.Size = quint32(declaredSize >= 0 ? declaredSize : data.size());
    entry.Method = deflate ? 8 : 0;
    entry.Stored = deflate ? RawDeflate(data) : data;
    m_entries.push_back(entry);
}

QByteArray TZipBuilder::Bytes() const
{
    // From "version needed" to the name's length, the local header and the
    // directory entry agree.
    const auto common = [](QByteArray &to, const TEntry &e) {
        Put16(to, 20);
        Put16(to, 0);
        Put16(to, e.Method);
        Put16(to, 0);
        Put16(to, 0x21);
        Put32(to, e.Crc);
        Put32(to, quint32(e.Stored.size()));
        Put32(to, e.Size);
        Put16(to, quint32(e.Name.size()));
    };
    QByteArray out;
    QByteArray directory;
    for (const TEntry &e : m_entries) {
        const quint32 offset = quint32(out.size());
        Put32(out, 0x04034b50);
        common(out, e);
        Put16(out, 0);
        out.append(e.Name).append(e.Stored);

        Put32(directory, 0x02014b50);
        Put16(directory, 20);
        common(directory, e);
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, 0);
        Put32(directory, 0);
        Put32(directory, offset);
        directory.append(e.Name);
    }
    const quint32 directoryOffset = quint32(out.size());
    out.append(directory);
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, quint32(m_entries.size()));
    Put16(out, quint32(m_entries.size()));
    Put32(out, quint32(directory.size()));
    Put32(out, directoryOffset);
    Put16(out, 0);
    return out;
}

QByteArray StoredZip(const std::vector<std::pair<QByteArray, QByteArray>> &entries)
{
    TZipBuilder zip;
    for (const auto &[name, data] : entries)
        zip.Add(QString::fromUtf8(name), data, false);
    return zip.Bytes();
}
