// Feeds arbitrary bytes, as a database picture field would hold them, to the
// conversion that saves a field under a file name of each picture kind. A
// conversion either keeps the bytes, writes a picture that reads back with
// the size of the one it was made from, or refuses with an exception; a crash,
// hang, leak, an empty result for a non-empty field or a picture that does
// not read back is a finding.

#include "platform/Dpi.h"
#include "platform/Exception.h"
#include "platform/picture/Picture.h"
#include "services/dataset/BlobPictures.h"
#include "stream/PictureMagic.h"

#include <cstdint>
#include <cstdlib>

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
        // The bytes kept, or a bitmap taken out of its graphic-field header
        // as it was stored.
        if (converted == bytes || (IsGraphicBlobBytes(bytes) && converted == bytes.mid(8)))
            continue;
        // Something new was written: it must read back as a picture.
        Picture written;
        if (!written.LoadFromBytes(converted) || written.Width() <= 0 || written.Height() <= 0)
            std::abort();
    }
    return 0;
}
