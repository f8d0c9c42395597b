#include "support/model/Consistency.h"

#include <gtest/gtest.h>

#include <QSet>

#include "model/SheetModel.h"

void ExpectConsistent(const TSheetModel &sheet)
{
    const QStringList problems = sheet.CheckConsistency();
    EXPECT_TRUE(problems.isEmpty()) << problems.join("; ").toStdString();
}

QList<TGridRange> MergeRanges(const TSheetModel &sheet)
{
    QList<TGridRange> merges;
    const TTypedObjList<TCellInfo> &list = sheet.Merges().Masters();
    for (int i = 0; i < list.GetCount(); ++i) {
        const TCellInfo *m = list.Get(i);
        merges.append(
            TGridRange{m->GetRow(), m->GetCol(), m->GetRow() + m->GetRows() - 1, m->GetCol() + m->GetCols() - 1});
    }
    return merges;
}

void ExpectMergesExact(const TSheetModel &sheet, bool allowStaleSingles)
{
    ExpectConsistent(sheet);
    const TTypedObjList<TCellInfo> &list = sheet.Merges().Masters();
    QSet<const TCellInfo *> listed;
    for (int i = 0; i < list.GetCount(); ++i) {
        const TCellInfo *entry = list.Get(i);
        if (allowStaleSingles && entry->GetRows() * entry->GetCols() <= 1)
            continue;
        listed.insert(entry);
    }
    for (int r = 0; r < sheet.GetRows(); ++r) {
        for (int c = 0; c < sheet.GetCols(); ++c) {
            const TCellInfo *cell = sheet.GetCell(r, c);
            if (!cell)
                continue;
            EXPECT_TRUE(cell->GetRows() >= 1 && cell->GetCols() >= 1)
                << "(" << r << ", " << c << ") spans " << cell->GetRows() << " x " << cell->GetCols();
            const bool master = cell->IsShownCell() && cell->GetRows() * cell->GetCols() > 1;
            EXPECT_EQ(master, listed.contains(cell)) << "(" << r << ", " << c << ")";
            if (cell->IsShownCell())
                continue;
            const TCellInfo *owner = sheet.GetCell(cell->GetMergeMasterRow(), cell->GetMergeMasterCol());
            ASSERT_TRUE(owner && listed.contains(owner)) << "(" << r << ", " << c << ") has no listed master";
            EXPECT_TRUE(owner->GetRow() + owner->GetRows() > r && owner->GetCol() + owner->GetCols() > c)
                << "(" << r << ", " << c << ") lies outside its master's span";
        }
    }
}
