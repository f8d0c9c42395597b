#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

#include <memory>

class Picture;

// Clipboard formats a presentation can come in.
enum : quint32 { CF_METAFILEPICT = 3, CF_DIB = 8, CF_ENHMETAFILE = 14 };

// Draw aspects of an object.
enum : qint32 { DVASPECT_CONTENT = 1, DVASPECT_ICON = 4 };

// One presentation stream ("\2OlePres000" ...) of an object's storage:
// clipboard format, aspect, size in hundredths of a millimetre and the data.
struct TOlePresentationStream
{
    quint32 Format = 0; // 0: a format named by text, or none
    qint32 Aspect = 0;
    QSize SizeHundredthsMm;
    QByteArray Data;

    // False when the stream is cut short or its counts run past its end.
    static bool Parse(const QByteArray &bytes, TOlePresentationStream &stream);
    // The data as picture file bytes: a metafile behind a placeable header,
    // a device-independent bitmap behind a file header, an enhanced
    // metafile as it is; empty for other formats.
    QByteArray PictureBytes() const;
};

// What an OLE object shows without its server: the presentation its
// storage keeps, and the names of its class.
struct TOlePresentation
{
    std::shared_ptr<const Picture> Presentation; // nil: none could be read
    QSize SizeHundredthsMm; // the presentation's own size; empty when unknown
    QString ProgId;         // "Word.Document.8"
    QString UserType;       // "Microsoft Word 文档"
    QString ClassId;        // "{00020906-0000-0000-C000-000000000046}"

    // The name a placeholder shows: the program identifier, else the user
    // type, else the class identifier, else "OLE".
    QString ClassName() const;
};

// Reads a storage image (compound file bytes). Prefers a presentation of
// the given aspect, then any other the program can draw; an object saved by
// Paintbrush shows its bitmap.
TOlePresentation ReadOlePresentation(const QByteArray &storage, qint32 aspect);
