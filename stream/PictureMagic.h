#pragma once

#include <QByteArray>
#include <QString>

class ByteStream;
class Picture;

// Pictures travel inside streams and database fields as the graphic's own file
// bytes, without a name; these tests tell the kind by the leading bytes.
//
// Every test leaves the stream position where it found it. The bitmap, JPEG, GIF
// and icon tests look at the stream from its start; the metafile tests look at
// it from the current position. Streams too short for a kind are not of it.

bool IsBitmapStream(ByteStream &stream);       // more than 14 bytes, "BM"
bool IsJPEGStream(ByteStream &stream);         // more than 2 bytes, FF D8
bool IsGIFStream(ByteStream &stream);          // at least 7 bytes, "GIF" in any case
bool IsEMFStream(ByteStream &stream);          // more than 100 bytes left, header record with " EMF"
bool IsPlaceableWMFStream(ByteStream &stream); // more than 22 bytes left, key and header checksum
bool IsIconStream(ByteStream &stream);         // at least 6 bytes, type word 0 or 1

// The database graphic-field form: at least 8 bytes, the words 1 and 0x0100,
// then an int32 equal to the number of bytes that follow it.
bool IsGraphicBlobBytes(const QByteArray &bytes);

// ".bmp", ".jpg", ".gif", ".emf", ".wmf" or ".ico" for the first kind that the
// whole stream (looked at from position 0) matches, tried in this order; empty
// when none does. The stream position is left as it was.
QString PictureExtensionOf(ByteStream &stream);

// Reads `count` picture bytes from the stream's position into the picture
// when their kind is recognised (PictureExtensionOf) and their headers read
// (Picture::LoadFromBytes: nothing is decoded until the picture is drawn);
// the stream is then behind the bytes and the answer is true.
// A count of 0 reads nothing. A negative count or one beyond the bytes left is
// damage: nothing is allocated and the stream is left at its end. In every
// case that answers false the picture keeps what it held.
bool LoadPictureFromStream(ByteStream &stream, qint64 count, Picture &picture);
