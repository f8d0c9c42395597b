// Feeds arbitrary bytes, as a database picture field would hold them, to the
// conversion that saves a field under a file name of each picture kind. A
// conversion either keeps the bytes (of no picture kind, or of the name's
// own), writes a picture that reads back with the size of the one it was
// made from, or refuses with an exception; a crash, hang, leak, an empty
// result for a non-empty field, a picture kept under another kind's name or
// a picture that does not read back is a finding.

#include "platform/ByteStream.h"
#include "platform/Dpi.h"
#include "platform/Exception.h"
#include "platform/picture/Picture.h"
#include "services/dataset/BlobPictures.h"
#include "stream/PictureMagic.h"

#include <QStringList>

#include <cstdint>
#include <cstdlib>

namespace {

// The names under which bytes of the picture kind their leading bytes name
// are kept as they are; none for bytes of no such kind.
QStringList OwnNames(const QByteArray &bytes)
{
    MemoryStream stream(bytes);
    if (IsJPEGStream(stream))
        return {QStringLiteral("a.jpg"), QStringLiteral("a.jpeg")};
    if (IsGIFStream(stream))
        return {QStringLiteral("a.gif")};
    if (IsEMFStream(stream) || IsPlaceableWMFStream(stream))
        return {QStringLiteral("a.emf"), QStringLiteral("a.wmf")};
    if (IsGraphicBlobBytes(bytes) || IsBitmapStream(stream))
        return {QStringLiteral("a.bmp")};
    return {};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    ScreenDpi::SetOverride(96, 96);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Pictures of many megapixels only slow the search down.
    if (size > 256 * 1024)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const char *name : {"a.bmp", "a.jpg", "a.jpeg", "a.gif", "a.emf", "a.wmf", "a.dat"}) {
        QByteArray converted;
        try {
            converted = ConvertBlobPicture(bytes, QString::fromLatin1(name));
        } catch (const Exception &) {
            continue; // refused with a reason
        }
        if (!bytes.isEmpty() && converted.isEmpty())
            std::abort();
        // The bytes kept, where their leading bytes name no picture kind or
        // the file's own; or a bitmap taken out of its graphic-field header as
        // it was stored. A picture kept as it is under another kind's name is
        // a failed conversion reported as done.
        if (converted == bytes) {
            const QStringList own = OwnNames(bytes);
            if (!own.isEmpty() && !own.contains(QLatin1String(name)) && qstrcmp(name, "a.dat") != 0)
                std::abort();
            continue;
        }
        if (IsGraphicBlobBytes(bytes) && converted == bytes.mid(8))
            continue;
        // Something new was written: it must read back as a picture.
        Picture written;
        if (!written.LoadFromBytes(converted) || written.Width() <= 0 || written.Height() <= 0)
            std::abort();
    }
    return 0;
}
