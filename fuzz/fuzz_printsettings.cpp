// Feeds arbitrary bytes to the print settings block reader, as a block of
// every format version's string form and inside a template's "PrnD" chunk.
// A block it accepts must write back to bytes that read again to the same
// settings. Any crash, hang, leak or unbounded allocation is a finding;
// refusals are not.

#include "model/SheetModel.h"
#include "platform/ByteStream.h"
#include "platform/Dpi.h"
#include "platform/Prompts.h"
#include "print/VorPrint.h"
#include "stream/Template.h"

#include <cstdint>
#include <cstdlib>

namespace {
class SilentPrompts : public Prompts
{
public:
    int MessageBox(QWidget *, const QString &, const QString &, int) override { return IDOK; }
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static SilentPrompts prompts;
    SetPrompts(&prompts);
    ScreenDpi::SetOverride(96, 96);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // Most inputs get the tag, so that the reader goes past it.
    if (!bytes.startsWith("PrnD") && size > 0 && data[0] % 4 != 0)
        bytes.prepend("PrnD");
    for (const int version : {8, 12}) {
        TSheetModel sheet;
        TVorPrint print;
        print.SetSheet(&sheet);
        print.SetFileVersion(version);
        MemoryStream stream(bytes);
        if (print.LoadPrintSettings(stream)) {
            const QByteArray written = print.SettingsBlock();
            TVorPrint again;
            MemoryStream back(written);
            if (!again.LoadPrintSettings(back) || again.SettingsBlock() != written)
                std::abort();
            // A read block paginates without harm.
            sheet.SetRows(3);
            sheet.SetCols(3);
            try {
                print.PageCount();
            } catch (const std::exception &) {
            }
        }
    }
    // Inside a template, as its "PrnD" chunk.
    TSheetModel sheet;
    TVorPrint print;
    print.SetSheet(&sheet);
    TSheetModel blank;
    QByteArray plain = TTemplateWriter(blank).SaveToBytes(false);
    plain.chop(7); // "Decrypt"
    MemoryStream chunk;
    chunk.WriteInt32(0);
    chunk.WriteInt32(qint32(bytes.size()));
    chunk.WriteBytes(bytes);
    TTemplateReader(sheet).LoadFromBytes(plain + chunk.Data() + QByteArray("Decrypt"));
    return 0;
}
