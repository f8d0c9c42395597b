#include "stream/RowRecord.h"

#include <QtEndian>

#include <cstring>

namespace {

void PutInt(char *at, qint32 value)
{
    qToLittleEndian<qint32>(value, at);
}

void PutDouble(char *at, double value)
{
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

QByteArray RowRecordToBytes(const TGridRow &row)
{
    QByteArray bytes(TGridRow::RecordSize, '\0');
    char *data = bytes.data();
    PutInt(data + 0, row.Height);
    PutInt(data + 4, row.BottomEdge);
    PutInt(data + 8, row.StoredHeight);
    data[12] = row.Visible ? 1 : 0;
    PutInt(data + 16, row.RecordNo);
    PutInt(data + 20, row.Kind);
    PutInt(data + 24, row.Level);
    PutInt(data + 28, row.Expanded);
    PutInt(data + 32, row.GroupEndLevel);
    PutDouble(data + 40, row.PhyHeight);
    PutDouble(data + 48, row.SavedPhyHeight);
    return bytes;
}

bool RowRecordFromBytes(const QByteArray &bytes, TGridRow &row)
{
    if (bytes.size() < TGridRow::RecordSize)
        return false;
    const char *data = bytes.constData();
    row.Height = GetInt(data + 0);
    row.BottomEdge = GetInt(data + 4);
    row.StoredHeight = GetInt(data + 8);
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
