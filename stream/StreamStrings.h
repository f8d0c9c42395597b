#pragma once

#include <QString>

class ByteStream;
struct FontData;

// Texts and fonts inside template streams, clipboard blocks and the print
// settings block (all integers little-endian).
//
// Wide string record: int32 byte count n (2 per character), then n bytes of
// UTF-16LE, no terminator. Streams older than format version 9 store a string as
// an int32 byte count followed by that many CP936 bytes.
// Font record (always CP936, whatever the version): int32 name length, the name,
// int32 size in points, charset byte, int32 colour, then one byte each for bold,
// italic, underline and strike-out.

// The format version that writers write. Readers are told the version of
// the stream they read.
constexpr int CurrentFormatVersion = 12;

// The longest text a stream string holds, in UTF-16 units (8 MiB in a wide
// record; an ANSI record of older versions holds as many bytes). Writers
// keep a longer text's first units, never cutting a surrogate pair; readers
// take a longer record as damage. Far more than a cell shows or its editors
// take, and few enough that a damaged file claiming gigabytes of text costs
// no more than this.
constexpr qsizetype MaxStreamTextLength = qsizetype(4) << 20;

// How many of text's units a stream string keeps: all of them, or its first
// MaxStreamTextLength (one fewer where the cut would split a surrogate pair).
inline qsizetype StreamTextUnits(const QString &text)
{
    if (text.size() <= MaxStreamTextLength)
        return text.size();
    return text.at(MaxStreamTextLength - 1).isHighSurrogate() ? MaxStreamTextLength - 1 : MaxStreamTextLength;
}

// Writes the units StreamTextUnits keeps.
void WriteWideStr(ByteStream &stream, const QString &text);

// The readers never raise and never allocate more than the stream holds. A
// count of 0 or less is an empty text (only the count is consumed). A record
// that the stream cannot hold - fewer than four bytes for the count, a count
// beyond the bytes left or beyond a text of MaxStreamTextLength units - is
// damage: the text is empty, the stream is left at its end (so a tolerant
// record reader stops at its next check) and the reader answers false. True
// otherwise. An odd UTF-16 byte count reads count / 2 characters and leaves
// the last byte unread.
bool ReadWideStr(ByteStream &stream, QString &text);
bool ReadStrByVersion(ByteStream &stream, int version, QString &text);

void WriteFontToStream(const FontData &font, ByteStream &stream);

// Fields are applied one by one as they are read (the name only when its length
// is above 0); when the stream ends inside the record the fields read so far
// stay applied, the rest keep their values, the stream is left at its end and
// the reader answers false.
bool ReadFontFromStream(FontData &font, ByteStream &stream);
