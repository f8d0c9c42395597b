#pragma once

#include <QByteArray>

class ByteStream;
struct TChartModel;

// The chart block of a template's "ChtD" chunk, little-endian:
//   uint16 0x3060, uint16 0x0120;
//   int32 length and the property block (appearance, titles, walls, axes,
//   legend, margins, 3-D view);
//   int32 series count, then per series an int32 length and its block (kind,
//   marks, colours, titles, formats, axis bindings);
//   the point blocks of all series in order: flags byte (1 X values, 2
//   colours, 4 labels, 8 mark positions), int32 count, then per point the
//   optional X, the main value, the optional colour, the optional label
//   (byte length, ANSI bytes), the further values of the kind and the
//   optional mark position.
// Strings are int32 byte counts and ANSI bytes; fonts int32 name length,
// name, int32 size, charset byte, int32 colour, four style bytes; pens int32
// colour, mode, style and visible bytes, int32 width.

enum class TChartBlockResult {
    NotAChart, // empty, or the first word is not 0x3060: the chart is untouched
    Whole,
    // A length or count ran past the bytes left: the chart keeps what was
    // read before it.
    Damaged,
};

// Appends the block of chart to stream.
void SaveChartToStream(const TChartModel &chart, ByteStream &stream);
QByteArray ChartBlockBytes(const TChartModel &chart);

// Reads a block from the stream's position into chart. Its series are
// replaced; its other fields keep their values where the block ends early.
// Blocks longer than their fields are kept whole (the extra bytes are written
// back). Never allocates more than the bytes left in the stream.
TChartBlockResult LoadChartFromStream(TChartModel &chart, ByteStream &stream);
