#pragma once

// Zip archives built by hand for the readers' tests, fuzz seeds and
// benchmarks: whole, or lying about their sizes.

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

class TZipBuilder
{
public:
    // deflate: compressed (raw deflate), else stored. declaredSize, when not
    // negative, is written as the entry's uncompressed size instead of the
    // real one.
    void Add(const QString &name, const QByteArray &data, bool deflate = true, qint64 declaredSize = -1);
    QByteArray Bytes() const;

private:
    struct TEntry
    {
        QByteArray Name;
        QByteArray Stored;
        quint32 Crc;
        quint32 Size;
        quint16 Method;
    };
    std::vector<TEntry> m_entries;
};

// A zip archive of the entries, stored (not compressed).
QByteArray StoredZip(const std::vector<std::pair<QByteArray, QByteArray>> &entries);
