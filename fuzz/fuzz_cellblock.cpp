// Feeds arbitrary bytes to the reader of the private clipboard block, whole
// records and texts only, at a cell inside a small sheet with merges and
// styled cells. Any crash, hang, leak or unbounded allocation is a finding,
// and so is a refused block that changed the sheet: a refusal must leave the
// sheet exactly as it was. The same bytes pasted where no cell is yet, where
// whole records may go straight into new cells, must give the same sheet as
// through the cells' setters, down to the edge flags of every cell (the
// table-edge marks, which a template does not keep, included).
//
// With VOR_FUZZ_SEEDS=<folder> in the environment it first writes the
// blocks of two copied rectangles into that folder, seeds to start from: one
// with a name and a merge, one of plain styled cells; and a block put
// together from cells of different sheets, whose neighbours disagree about
// the sides they share.

#include "model/CellInfo.h"
#include "platform/Dpi.h"
#include "platform/Prompts.h"
#include "services/clipboard/CellBlock.h"
#include "sheet/VorGrids.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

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

// Cells beside (1, 1) and none from it on.
void PrepareAround(TVorGrid &grid)
{
    grid.SetCols(5);
    grid.SetRows(5);
    grid.EnsureCell(0, 1)->SetText(QStringLiteral("上"));
    grid.EnsureCell(0, 1)->SetBackColor(clYellow);
    grid.EnsureCell(1, 0)->SetText(QStringLiteral("=B2"));
}

// Texts, colours, frames and lines of a few kinds, without a name or merge.
QByteArray PlainBlock()
{
    TVorGrid grid;
    grid.SetCols(3);
    grid.SetRows(3);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            TCellInfo &cell = *grid.EnsureCell(r, c);
            cell.SetText(QString::number(r * 3 + c));
            if ((r + c) % 2)
                cell.SetBackColor(clAqua);
        }
    }
    grid.GetCell(0, 0)->SetRightFrame(true);
    grid.GetCell(1, 1)->SetBottomFrameWidth(3);
    grid.GetCell(2, 2)->SetLeftLine(false);
    return SaveCellBlock(grid.Model(), 0, 0, 3, 3);
}

// 2 x 2 records of cells copied one by one: thick frames towards cells that
// have none, thin ones towards thick ones, a line switched off on one side
// only.
QByteArray DisagreeingBlock()
{
    QByteArray block("Cells");
    for (const qint32 v : {0, 0, 1, 1}) {
        char bytes[4];
        qToLittleEndian(v, bytes);
        block.append(bytes, 4);
    }
    for (int i = 0; i < 4; ++i) {
        TVorGrid grid;
        grid.SetCols(1);
        grid.SetRows(1);
        TCellInfo &cell = *grid.EnsureCell(0, 0);
        cell.SetText(QString::number(i));
        switch (i) {
        case 0:
            cell.SetRightFrame(true);
            cell.SetRightFrameWidth(3);
            cell.SetBottomFrameWidth(3);
            break;
        case 1:
            cell.SetBottomFrame(true);
            cell.SetBottomFrameWidth(3);
            break;
        case 2:
            cell.SetTopFrame(true);
            cell.SetRightFrameWidth(2);
            break;
        default:
            cell.SetTopLine(false);
            cell.SetLeftFrame(true);
            break;
        }
        const QByteArray bytes = SaveCellBlock(grid.Model(), 0, 0, 1, 1);
        block.append(bytes.mid(21));
    }
    return block;
}

// The same cell objects with the same flags (lines, frames, marks) at every
// position.
bool SameFlags(TVorGrid &a, TVorGrid &b)
{
    for (int r = 0; r < a.GetRows(); ++r) {
        for (int c = 0; c < a.GetCols(); ++c) {
            const TCellInfo *x = a.GetCell(r, c);
            const TCellInfo *y = b.GetCell(r, c);
            if (!x || !y) {
                if (x != y)
                    return false;
                continue;
            }
            if (x->HasStyle() != y->HasStyle() ||
                (x->HasStyle() && x->GetStyleRecord()->CellFlags != y->GetStyleRecord()->CellFlags))
                return false;
        }
    }
    return true;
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
        QFile plain(QDir(QString::fromLocal8Bit(folder)).filePath(QStringLiteral("block-plain")));
        if (plain.open(QIODevice::WriteOnly))
            plain.write(PlainBlock());
        QFile disagreeing(QDir(QString::fromLocal8Bit(folder)).filePath(QStringLiteral("block-disagreeing")));
        if (disagreeing.open(QIODevice::WriteOnly))
            disagreeing.write(DisagreeingBlock());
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
    TVorGrid direct;
    TVorGrid setters;
    PrepareAround(direct);
    PrepareAround(setters);
    const bool directRead = LoadCellBlock(direct.Model(), bytes, 1, 1, true, false, TPasteReading::Direct);
    const bool settersRead = LoadCellBlock(setters.Model(), bytes, 1, 1, true, false, TPasteReading::Setters);
    if (directRead != settersRead || direct.SaveToBytes(false) != setters.SaveToBytes(false) ||
        !SameFlags(direct, setters))
        std::abort(); // the two readings differ
    return 0;
}
