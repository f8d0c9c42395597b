#include "stream/StreamStrings.h"

#include <QtEndian>

#include "platform/text/AnsiText.h"
#include "platform/ByteStream.h"
#include "platform/fonts/FontData.h"
#include "stream/Template_p.h"

namespace {
// Ends a damaged record: nothing more of it can be trusted, so the reader
// moves to the end and lets its caller's next length check stop the reading.
bool Damaged(ByteStream &stream, QString &text)
{
    text.clear();
    stream.SetPosition(stream.Size());
    return false;
}

enum class Encoding { Utf16, Ansi };

// The most bytes a stored text of MaxStreamTextLength units takes (an ANSI
// character takes one byte at least).
qint64 StoredTextBytes(Encoding encoding)
{
    return encoding == Encoding::Ansi ? MaxStreamTextLength : MaxStreamTextLength * 2;
}

bool ReadCountedText(ByteStream &stream, Encoding encoding, QString &text)
{
    text.clear();
    if (!stream.CanRead(4))
        return Damaged(stream, text);
    const qint32 count = stream.ReadInt32();
    if (count <= 0)
        return true;
    if (count > StoredTextBytes(encoding) || !stream.CanRead(count))
        return Damaged(stream, text);
    if (encoding == Encoding::Ansi) {
        text = FromAnsi(stream.ReadBytes(count));
    } else {
        // Whole characters only: an odd count leaves its last byte unread, where
        // the next field starts, as stored files have always been read.
        const QByteArray bytes = stream.ReadBytes(count / 2 * 2);
        text.resize(count / 2);
        qFromLittleEndian<char16_t>(bytes.constData(), count / 2, text.data());
    }
    return true;
}
} // namespace

void WriteWideStr(ByteStream &stream, const QString &text)
{
    const qsizetype units = StreamTextUnits(text);
    const qint32 count = qint32(units * 2);
    stream.WriteInt32(count);
    if (count > 0) {
        QByteArray bytes(count, Qt::Uninitialized);
        qToLittleEndian<char16_t>(text.utf16(), units, bytes.data());
        stream.WriteBuffer(bytes.constData(), count);
    }
}

bool ReadWideStr(ByteStream &stream, QString &text)
{
    return ReadCountedText(stream, Encoding::Utf16, text);
}

bool ReadStrByVersion(ByteStream &stream, int version, QString &text)
{
    return ReadCountedText(stream, version < 9 ? Encoding::Ansi : Encoding::Utf16, text);
}

void WriteFontToStream(const FontData &font, ByteStream &stream)
{
    const AnsiString name = ToAnsi(font.Name);
    stream.WriteInt32(qint32(name.size()));
    if (!name.isEmpty())
        stream.WriteBytes(name);
    stream.WriteInt32(font.Size);
    stream.WriteUInt8(font.Charset);
    stream.WriteInt32(font.Color);
    stream.WriteUInt8((font.Style & fsBold) ? 1 : 0);
    stream.WriteUInt8((font.Style & fsItalic) ? 1 : 0);
    stream.WriteUInt8((font.Style & fsUnderline) ? 1 : 0);
    stream.WriteUInt8((font.Style & fsStrikeOut) ? 1 : 0);
}

bool ReadFontFromStream(FontData &font, ByteStream &stream)
{
    const auto cut = [&stream] {
        stream.SetPosition(stream.Size());
        return false;
    };
    if (!stream.CanRead(4))
        return cut();
    const qint32 nameLength = stream.ReadInt32();
    if (nameLength > 0) {
        if (!stream.CanRead(nameLength))
            return cut();
        font.Name = FromAnsi(stream.ReadBytes(nameLength));
    }
    if (!stream.CanRead(4))
        return cut();
    font.Size = StoredFontSize(stream.ReadInt32());
    if (!stream.CanRead(1))
        return cut();
    font.Charset = stream.ReadUInt8();
    if (!stream.CanRead(4))
        return cut();
    font.Color = stream.ReadInt32();
    if (!stream.CanRead(4))
        return cut();
    TFontStyles style = 0;
    for (const TFontStyle flag : {fsBold, fsItalic, fsUnderline, fsStrikeOut}) {
        if (stream.ReadUInt8() != 0)
            style |= flag;
    }
    font.Style = style;
    return true;
}
