/*
 * Decodes little-endian numbers of four widths to double, so one table of expectations covers them
 * all.
 */
#include "support/model/RecordFields.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <cmath>

double ReadField(const QByteArray &record, int offset, TFieldWidth width)
{
    const int size = width == TFieldWidth::U8 ? 1 : width == TFieldWidth::I16 ? 2 : width == TFieldWidth::I32 ? 4 : 8;
    // The field's end counts: an I32 at offset 6 of a 9-byte record needs 10 bytes, so it gives
    // NaN, which equals nothing and fails the check.
    if (offset < 0 || offset + size > record.size())
        return std::nan("");
    const char *at = record.constData() + offset;
    switch (width) {
    case TFieldWidth::U8:
        // Without the cast a byte of 0xFF could read as -1.
        return quint8(*at);
    case TFieldWidth::I16:
        return qFromLittleEndian<qint16>(at);
    case TFieldWidth::I32:
        return qFromLittleEndian<qint32>(at);
    case TFieldWidth::F64:
        return qFromLittleEndian<double>(at);
    }
    return std::nan("");
}

void ExpectFieldsAt(const QByteArray &record, std::initializer_list<TFieldAt> fields)
{
    for (const TFieldAt &field : fields)
        EXPECT_EQ(ReadField(record, field.Offset, field.Width), field.Expected)
            << field.Field << " at " << field.Offset;
}
