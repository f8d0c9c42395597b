#pragma once

// OLE object storages for the OLE tests: compound files made with libgsf's
// writer, presentation and class streams, bitmaps and metafiles written
// byte by byte.

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-output.h>
#include <gsf/gsf-utils.h>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include "support/model/Bytes.h"

namespace OleBytes {

using Streams = QList<QPair<QString, QByteArray>>;

inline QByteArray CompoundFile(const Streams &streams, const QByteArray &classId = QByteArray())
{
    gsf_init();
    GsfOutput *sink = gsf_output_memory_new();
    GsfOutfile *file = gsf_outfile_msole_new(sink);
    if (classId.size() == 16)
        gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(file), reinterpret_cast<const guint8 *>(classId.constData()));
    for (const auto &[name, bytes] : streams) {
        GsfOutput *child = gsf_outfile_new_child(file, name.toUtf8().constData(), FALSE);
        gsf_output_write(child, size_t(bytes.size()), reinterpret_cast<const guint8 *>(bytes.constData()));
        gsf_output_close(child);
        g_object_unref(child);
    }
    gsf_output_close(GSF_OUTPUT(file));
    g_object_unref(file);
    const QByteArray out(reinterpret_cast<const char *>(gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink))),
                         qsizetype(gsf_output_size(sink)));
    g_object_unref(sink);
    return out;
}

// A presentation stream: clipboard format, no target device, aspect, size
// in hundredths of a millimetre, the data.
inline QByteArray Presentation(quint32 format, qint32 aspect, int width, int height, const QByteArray &data)
{
    Bytes b;
    b.I32(-1).I32(qint32(format)).I32(4).I32(aspect).I32(-1).I32(0).I32(0).I32(width).I32(height);
    return b.Block(data);
}

// The class stream: header, user type, no clipboard format, program id.
inline QByteArray CompObj(const QByteArray &userType, const QByteArray &progId)
{
    Bytes b;
    b.I32(0x00020001).I32(0x00000A03).Zeros(20);
    b.Block(userType + '\0').I32(0).Block(progId + '\0');
    return b;
}

// A device-independent bitmap of 2 x 2 pixels of one colour (24 bits).
inline QByteArray Dib(quint8 red, quint8 green, quint8 blue)
{
    Bytes b;
    b.I32(40).I32(2).I32(2).I16(1).I16(24).I32(0).I32(16).I32(2835).I32(2835).I32(0).I32(0);
    for (int row = 0; row < 2; ++row)
        b.U8(blue).U8(green).U8(red).U8(blue).U8(green).U8(red).Zeros(2);
    return b;
}

// A metafile without placeable header that fills its 100 x 100 window with
// one colour.
inline QByteArray Metafile(quint32 colorRef)
{
    Bytes records;
    records.I32(5).I16(0x020B).I16(0).I16(0);      // SetWindowOrg
    records.I32(5).I16(0x020C).I16(100).I16(100);  // SetWindowExt
    records.I32(7).I16(0x02FC).I16(0).I32(qint32(colorRef)).I16(0); // CreateBrushIndirect
    records.I32(4).I16(0x012D).I16(0);             // SelectObject
    records.I32(7).I16(0x041B).I16(100).I16(100).I16(0).I16(0); // Rectangle
    records.I32(3).I16(0);                          // end
    Bytes b;
    b.I16(1).I16(9).I16(0x0300).I32(qint32(9 + records.Size() / 2)).I16(1).I32(7).I16(0);
    return b.Raw(records);
}

// The object block: "BDOC", aspect, size and the storage.
inline QByteArray Block(const QByteArray &storage, qint32 aspect = 1)
{
    Bytes b;
    b.Raw("BDOC").I32(aspect);
    return b.Block(storage);
}

} // namespace OleBytes
