#pragma once

#include <QByteArray>

#include "model/GridRow.h"

// The 56-byte row record of template files (layout in model/GridRow.h).
QByteArray RowRecordToBytes(const TGridRow &row);
// Reads the first 56 bytes of data; false (row unchanged) when fewer are given.
bool RowRecordFromBytes(const QByteArray &data, TGridRow &row);
