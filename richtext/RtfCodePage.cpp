/*
 * Chooses a code page for the bytes of RTF text and turns them into a QString. The page that
 * OfCharset finds for a font's charset is the one the reader hands to Decode. CharsetOfCodePage is
 * no full inverse: 932 gives DefaultCharset, which OfCharset resolves to the document's code page
 * again.
 */
#include "richtext/RtfCodePage_p.h"

#include "platform/text/AnsiText.h"

#include <QStringDecoder>

namespace RtfCodePage {

int OfCharset(int charset, int documentCodePage)
{
    switch (charset) {
    case AnsiCharset:
        return 1252;
    case 128:
        return 932;
    case 129:
        return 949;
    case GB2312Charset:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    default:
        // The reader's -1 for a font without \fcharset lands here too, as does SymbolCharset.
        return documentCodePage;
    }
}

int CharsetOfCodePage(int codePage)
{
    switch (codePage) {
    case 936:
        return GB2312Charset;
    case 1252:
        return AnsiCharset;
    default:
        return DefaultCharset;
    }
}

QString Decode(QByteArrayView bytes, int codePage)
{
    if (bytes.isEmpty())
        return QString();
    // The switch below has no case for 936; without this branch such bytes would be read as
    // windows-1252.
    if (codePage == 936)
        return FromAnsi(bytes.toByteArray());
    const char *name = nullptr;
    switch (codePage) {
    case 932:
        name = "Shift_JIS";
        break;
    case 949:
        name = "CP949";
        break;
    case 950:
        name = "Big5";
        break;
    case 874:
        name = "windows-874";
        break;
    case 1250:
        name = "windows-1250";
        break;
    case 1251:
        name = "windows-1251";
        break;
    case 1253:
        name = "windows-1253";
        break;
    case 1254:
        name = "windows-1254";
        break;
    case 1255:
        name = "windows-1255";
        break;
    case 1256:
        name = "windows-1256";
        break;
    case 1257:
        name = "windows-1257";
        break;
    case 1258:
        name = "windows-1258";
        break;
    default:
        name = "windows-1252";
        break;
    }
    QStringDecoder decoder(name);
    // Which names Qt can decode depends on its build. Latin-1 keeps one character per byte, so a
    // double-byte character then becomes two.
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

} // namespace RtfCodePage
