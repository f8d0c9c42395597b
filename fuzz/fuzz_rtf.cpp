// Feeds arbitrary bytes to the RTF reader: as they come and behind an RTF
// header (so that every input reaches the parser), as a whole document and
// inserted at a cursor. What was read must write, read back to the same text
// and write again to the same bytes, and lay out. Any crash, hang, leak,
// unbounded allocation or broken round trip is a finding; refusals are not.

#include "platform/Dpi.h"
#include "richtext/RtfReader.h"
#include "richtext/RtfWriter.h"

#include <QAbstractTextDocumentLayout>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>

namespace {

void CheckRoundTrip(const QTextDocument &document)
{
    const QByteArray written = WriteRtf(document);
    QTextDocument again;
    if (!ReadRtf(written, again))
        std::abort(); // our own output must be RTF
    if (again.toRawText() != document.toRawText())
        std::abort(); // the text must survive
    if (WriteRtf(again) != written)
        std::abort(); // and the second write must give the same bytes
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    ScreenDpi::SetOverride(96, 96);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray headed = "{\\rtf1\\ansi\\ansicpg936 " + bytes;
    for (const QByteArray &rtf : {bytes, headed}) {
        QTextDocument document;
        if (!ReadRtf(rtf, document))
            continue;
        CheckRoundTrip(document);
        document.setTextWidth(400);
        document.documentLayout()->documentSize();

        QTextDocument host;
        host.setPlainText("before after");
        QTextCursor cursor(&host);
        cursor.setPosition(7);
        InsertRtf(rtf, cursor);
    }
    return 0;
}
