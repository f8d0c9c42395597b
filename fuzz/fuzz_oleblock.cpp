// Feeds arbitrary bytes to the OLE object readers: the object block (as it
// comes and with an object-block header put in front, so that every input
// reaches the compound-file reader), the presentation streams and the
// pictures made of them; whatever loads is drawn. The block must be written
// back unchanged. Any crash, hang, leak or unbounded allocation is a
// finding; refusals are not.

#include "platform/ByteStream.h"
#include "platform/canvas/Canvas.h"
#include "platform/Dpi.h"
#include "platform/Exception.h"
#include "platform/picture/Picture.h"
#include "platform/canvas/RecordingCanvas.h"
#include "services/ole/OlePresentation.h"
#include "services/ole/VorOleContainer.h"

#include <glib.h>

#include <QImage>
#include <QPainter>
#include <QtEndian>

#include <cstdint>
#include <cstdlib>

namespace {

QByteArray WithBlockHeader(const QByteArray &storage)
{
    QByteArray header("BDOC\1\0\0\0\0\0\0\0", 12);
    qToLittleEndian<qint32>(qint32(storage.size()), header.data() + 8);
    return header + storage;
}

void LoadBlock(const QByteArray &block)
{
    TVorOleContainer object;
    try {
        object.LoadFromBlock(block);
    } catch (const Exception &) {
        if (object.HasObject())
            std::abort(); // a refused block leaves the container empty
        return;
    }
    MemoryStream out;
    object.SaveToStream(out);
    if (out.Data() != block)
        std::abort(); // the block is written back unchanged
    RecordingCanvas recording(QRect(0, 0, 200, 200));
    object.DrawOn(recording, QRect(0, 0, 121, 121), 1, 1);
    QImage image(64, 64, QImage::Format_RGB32);
    QPainter painter(&image);
    QPainterCanvas canvas(painter);
    object.DrawOn(canvas, QRect(0, 0, 64, 64), 0.5, 0.5);
}

void ReadPresentation(const QByteArray &bytes)
{
    TOlePresentationStream stream;
    if (!TOlePresentationStream::Parse(bytes, stream))
        return;
    Picture picture;
    if (picture.LoadFromBytes(stream.PictureBytes())) {
        QImage image(32, 32, QImage::Format_RGB32);
        QPainter painter(&image);
        picture.Draw(painter, QRectF(0, 0, 32, 32));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    ScreenDpi::SetOverride(96, 96);
    // libgsf reports every damaged compound file on stderr: quiet, so that
    // the fuzzer runs at speed.
    g_log_set_default_handler([](const gchar *, GLogLevelFlags, const gchar *, gpointer) {}, nullptr);
    g_set_printerr_handler([](const gchar *) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    LoadBlock(bytes);
    LoadBlock(WithBlockHeader(bytes));
    ReadPresentation(bytes);
    return 0;
}
