/*
 * Converts a row record to and from its byte image; both directions spell out the same offsets by
 * hand, so a field moved in one must move in the other.
 */
#include "model/GridRow.h"

#include <QtEndian>

#include <cstring>

namespace {

void PutInt(char *at, qint32 value)
{
    qToLittleEndian<qint32>(value, at);
}

void PutDouble(char *at, double value)
{
    // The double's bit pattern travels as an integer, so byte order is handled without converting
    // the value.
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    qToLittleEndian<quint64>(bits, at);
}

qint32 GetInt(const char *at)
{
    return qFromLittleEndian<qint32>(at);
}

double GetDouble(const char *at)
{
    const quint64 bits = qFromLittleEndian<quint64>(at);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

QByteArray TGridRow::ToBytes() const
{
    // Zero filling settles the gaps no field writes, bytes 13 to 15 and 36 to 39.
    QByteArray bytes(RecordSize, '\0');
    char *data = bytes.data();
    PutInt(data + 0, Height);
    PutInt(data + 4, BottomEdge);
    PutInt(data + 8, StoredHeight);
    data[12] = Visible ? 1 : 0;
    PutInt(data + 16, RecordNo);
    PutInt(data + 20, Kind);
    PutInt(data + 24, Level);
    PutInt(data + 28, Expanded);
    PutInt(data + 32, GroupEndLevel);
    PutDouble(data + 40, PhyHeight);
    PutDouble(data + 48, SavedPhyHeight);
    return bytes;
}

bool TGridRow::FromBytes(const QByteArray &bytes, TGridRow &row)
{
    // Short input leaves row untouched; bytes past the record are ignored.
    if (bytes.size() < RecordSize)
        return false;
    const char *data = bytes.constData();
    row.Height = GetInt(data + 0);
    row.BottomEdge = GetInt(data + 4);
    row.StoredHeight = GetInt(data + 8);
    // Any nonzero byte reads as true, so 2 would be written back as 1.
    row.Visible = data[12] != 0;
    row.RecordNo = GetInt(data + 16);
    row.Kind = GetInt(data + 20);
    row.Level = GetInt(data + 24);
    row.Expanded = GetInt(data + 28);
    row.GroupEndLevel = GetInt(data + 32);
    row.PhyHeight = GetDouble(data + 40);
    row.SavedPhyHeight = GetDouble(data + 48);
    return true;
}
