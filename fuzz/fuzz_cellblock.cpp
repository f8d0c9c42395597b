// Feeds arbitrary bytes to the reader of the private clipboard block, whole
// records and texts only, at a cell inside a small sheet with merges and
// styled cells. Any crash, hang, leak or unbounded allocation is a finding,
// and so is a refused block that changed the sheet: a refusal must leave the
// sheet exactly as it was.
//
// With VOR_FUZZ_SEEDS=<folder> in the environment it first writes the block
// of a copied rectangle into that folder, a seed to start from.

#include "platform/Dpi.h"
#include "platform/Prompts.h"
#include "services/clipboard/CellBlock.h"
#include "sheet/VorGrids.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>

namespace {
class SilentPrompts : public Prompts
{
public:
    int MessageBox(QWidget *, const QString &, const QString &, int) override { return IDOK; }
};

void Prepare(TVorGrid &grid)
{
    grid.SetCols(4);
    grid.SetRows(4);
    grid.EnsureCell(0, 0)->SetText(QStringLiteral("名"));
    grid.EnsureCell(0, 0)->SetName(QStringLiteral("Title"));
    grid.EnsureCell(1, 1)->SetCols(2);
    grid.EnsureCell(2, 0)->SetText(QStringLiteral("=A1"));
    grid.EnsureCell(3, 3)->SetBottomFrame(true);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static SilentPrompts prompts;
    SetPrompts(&prompts);
    ScreenDpi::SetOverride(96, 96);
    if (const QByteArray folder = qgetenv("VOR_FUZZ_SEEDS"); !folder.isEmpty()) {
        TVorGrid grid;
        Prepare(grid);
        QFile seed(QDir(QString::fromLocal8Bit(folder)).filePath(QStringLiteral("block")));
        if (seed.open(QIODevice::WriteOnly))
            seed.write(SaveCellBlock(grid.Model(), 0, 0, 3, 3));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const bool valuesOnly : {false, true}) {
        TVorGrid grid;
        Prepare(grid);
        const QByteArray before = grid.SaveToBytes(false);
        if (!LoadCellBlock(grid.Model(), bytes, 1, 1, true, valuesOnly) && grid.SaveToBytes(false) != before)
            std::abort(); // refused, yet changed
        // Whatever was read must save again.
        grid.SaveToBytes(false);
    }
    return 0;
}
