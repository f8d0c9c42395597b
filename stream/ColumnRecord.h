#pragma once

#include "stream/StreamStrings.h"

class ByteStream;
class TVorColumn;

// The column record: int32 N, then an N-byte block that starts with "_Col"
// (older writers: "VCol"), holding the column's title, every cell default,
// its widths, filter, binding, grouping and name.

// Appends int32 N and the N-byte column block at the stream's position.
void WriteColumnRecord(const TVorColumn &column, ByteStream &stream);
// Reads one column record from the stream's position and applies it to the
// column without pushing anything into the cells. version: the format
// version of the stream. The stream is left behind the block whatever the
// block holds; a block with a wrong tag is skipped, one that ends early
// applies what it holds. Answers false, with the stream at its end and the
// column unchanged, when the length prefix is missing or claims more bytes
// than are left. damaged, when given, tells whether the block itself was
// damaged inside (a field cut in two, a count beyond the block or below 0).
bool ReadColumnRecord(TVorColumn &column, ByteStream &stream, int version = CurrentFormatVersion,
                      bool *damaged = nullptr);
