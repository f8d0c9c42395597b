// Feeds arbitrary bytes to the template reader, as a whole template (the
// transport forms included, the sheet then painted) and as a bare body behind
// the plain trailer, then to the cell and column record readers. Any crash, hang, leak or unbounded
// allocation is a finding; refusals and early stops are not.

#include "platform/ByteStream.h"
#include "platform/Dpi.h"
#include "platform/Prompts.h"
#include "sheet/VorGrids.h"
#include "stream/CellRecord.h"
#include "stream/ColumnRecord.h"
#include "stream/Template.h"

#include <cstdint>
#include <memory>

namespace {
// Answers every message box at once (the refusals show one).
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
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        TVorGrid grid;
        grid.ReadTemplateBytes(bytes);
        // Whatever was read must save again, and paint in a moment: values a
        // damaged file gives to sizes and frames are bounded on reading.
        grid.SaveToBytes(false);
        grid.resize(320, 240);
        grid.PaintBackBuffer();
    }
    {
        TVorGrid grid;
        grid.ReadTemplateBytes(bytes + "Decrypt");
    }
    {
        TVorGrid grid;
        MemoryStream cellRecord(bytes);
        ReadCellRecordFromFile(*grid.EnsureCell(1, 1), cellRecord, true);
        MemoryStream pasted(bytes);
        ReadCellRecord(*grid.EnsureCell(2, 2), pasted, true);
        MemoryStream columnRecord(bytes);
        ReadColumnRecord(*grid.GetColumn(0), columnRecord);
    }
    return 0;
}
