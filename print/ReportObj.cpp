/*
 * Writes and reads the records of the page sections, each class putting its own fields after those
 * of its base class. The order is the format: colour, font, then alignment and text for titles,
 * then the three side texts, and for page headers the detail font last. Loading follows the same
 * order and stops at the first part that fails, so the fields after it keep their earlier values.
 * A change to one side needs the same change on the other.
 */
#include "print/ReportObj.h"

#include "platform/ByteStream.h"
#include "stream/StreamStrings.h"

namespace {
// Templates made on machines with the old bitmap font name it; it prints as
// Arial. Only the exact spelling is replaced.
bool ReadSectionFont(FontData &font, ByteStream &stream)
{
    const bool whole = ReadFontFromStream(font, stream);
    if (font.Name == QLatin1String("MS Sans Serif"))
        font.Name = QStringLiteral("Arial");
    return whole;
}

bool ReadTexts(ByteStream &stream, int version, QString &left, QString &middle, QString &right)
{
    // The && chain keeps the stream in step: after a failed left text, the middle and right ones
    // are not read from a wrong position.
    return ReadStrByVersion(stream, version, left) && ReadStrByVersion(stream, version, middle) &&
           ReadStrByVersion(stream, version, right);
}

void WriteTexts(ByteStream &stream, const QString &left, const QString &middle, const QString &right)
{
    // No version is passed here, so the three texts read back correctly only under a format
    // version whose strings are wide.
    WriteWideStr(stream, left);
    WriteWideStr(stream, middle);
    WriteWideStr(stream, right);
}
} // namespace

FontData TSectionParams::DefaultFont()
{
    FontData font;
    font.Name = QStringLiteral("Arial");
    font.Size = 8;
    return font;
}

TSectionParams::TSectionParams() : Font(DefaultFont()) {}

void TSectionParams::SaveToStream(ByteStream &stream) const
{
    stream.WriteInt32(Color);
    WriteFontToStream(Font, stream);
}

bool TSectionParams::LoadFromStream(ByteStream &stream, int)
{
    // Checked before reading, so a block with fewer than four bytes left keeps the old colour.
    if (!stream.CanRead(4))
        return false;
    Color = stream.ReadInt32();
    return ReadSectionFont(Font, stream);
}

void TTitleParams::SaveToStream(ByteStream &stream) const
{
    TSectionParams::SaveToStream(stream);
    stream.WriteUInt8(quint8(Align));
    WriteWideStr(stream, Text);
}

bool TTitleParams::LoadFromStream(ByteStream &stream, int formatVersion)
{
    // The base record has to be consumed first; only then does the check for one byte concern the
    // alignment.
    if (!TSectionParams::LoadFromStream(stream, formatVersion) || !stream.CanRead(1))
        return false;
    const quint8 align = stream.ReadUInt8();
    Align = TAlignment(align);
    return ReadStrByVersion(stream, formatVersion, Text);
}

TPageHeaderParams::TPageHeaderParams() : DetailFont(DefaultFont()) {}

void TPageHeaderParams::SaveToStream(ByteStream &stream) const
{
    TTitleParams::SaveToStream(stream);
    WriteTexts(stream, LeftText, MiddleText, RightText);
    WriteFontToStream(DetailFont, stream);
}

bool TPageHeaderParams::LoadFromStream(ByteStream &stream, int formatVersion)
{
    // The detail font gets the same font name replacement as the main font, which the base class
    // has read by then.
    return TTitleParams::LoadFromStream(stream, formatVersion) &&
           ReadTexts(stream, formatVersion, LeftText, MiddleText, RightText) && ReadSectionFont(DetailFont, stream);
}

void TFooterParams::SaveToStream(ByteStream &stream) const
{
    TSectionParams::SaveToStream(stream);
    WriteTexts(stream, LeftText, MiddleText, RightText);
}

bool TFooterParams::LoadFromStream(ByteStream &stream, int formatVersion)
{
    return TSectionParams::LoadFromStream(stream, formatVersion) &&
           ReadTexts(stream, formatVersion, LeftText, MiddleText, RightText);
}
