#pragma once

#include <QByteArray>

// The transport forms of a template stream body:
//   compressed: int32 uncompressed size, zlib data (level 9), "Encrypt"
//   plain:      the body, "Decrypt"
// The trailers are markers only; nothing is enciphered.

// int32 size followed by the zlib stream of the data.
QByteArray CompressStream(const QByteArray &data);
// Inverse of CompressStream. Throws Exception when the zlib data is damaged or
// ends before the stated size; never allocates more than the data can inflate to.
QByteArray DecompressStream(const QByteArray &data);

QByteArray WrapTemplateBody(const QByteArray &body, bool compress);
// Recognises the form by its trailer; a stream from before trailers existed is
// compressed when its first int32 is 11 or more, else plain. Throws as
// DecompressStream does.
QByteArray UnwrapTemplateBody(const QByteArray &stream);
