#pragma once

// Where a writer put the fields of a record: a writer and a reader could
// agree on a wrong order and still round-trip, so the fields are checked at
// the offsets other programs read them from.

#include <QByteArray>

#include <initializer_list>

enum class TFieldWidth : quint8 { U8, I16, I32, F64 };

// One little-endian field: its name (for the failure), its offset in the
// record and its width, and the value expected there (integers are exact in a
// double).
struct TFieldAt
{
    const char *Field;
    int Offset;
    TFieldWidth Width;
    double Expected;
};

// The field at offset; NaN when the record ends before it.
double ReadField(const QByteArray &record, int offset, TFieldWidth width);

void ExpectFieldsAt(const QByteArray &record, std::initializer_list<TFieldAt> fields);
