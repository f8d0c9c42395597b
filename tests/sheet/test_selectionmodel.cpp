// The view's current cell and selection are an object that others follow:
// every operation that moves them reports once, when it is done, with the
// state already in place.

#include <gtest/gtest.h>

#include "model/SheetSelection.h"
#include "sheet/VorGrids.h"

namespace {

class TFollower : public TSelectionListener
{
public:
    explicit TFollower(TCustomVorGrid &grid) : m_grid(grid) { grid.SelectionModel().AddListener(this); }
    ~TFollower() override { m_grid.SelectionModel().RemoveListener(this); }
    void CurrentCellChanged(int oldRow, int oldCol) override
    {
        Heard.append(QStringLiteral("current %1,%2 -> %3,%4")
                         .arg(oldRow)
                         .arg(oldCol)
                         .arg(m_grid.GetCurrentRow())
                         .arg(m_grid.GetCurrentCol()));
        // The index is in step when the report comes.
        EXPECT_EQ(m_grid.GetCurrentIndex(), m_grid.CellIndex(m_grid.GetCurrentRow(), m_grid.GetCurrentCol()));
    }
    void SelectionChanged(const TGridRange &) override
    {
        const TGridRange range = m_grid.GetSelection();
        Heard.append(
            QStringLiteral("range %1,%2..%3,%4").arg(range.Top).arg(range.Left).arg(range.Bottom).arg(range.Right));
    }
    QStringList Heard;

private:
    TCustomVorGrid &m_grid;
};

} // namespace

TEST(SelectionModel, MovesOfTheViewAreHeardOnceEach)
{
    TVorGrid grid; // 6 x 6
    grid.resize(500, 300);
    grid.SetCurrentCellQuiet(0, 0);
    TFollower follower(grid);

    int enteredHeard = -1;
    grid.OnAfterEnterCell = [&](TObject *, int, int) { enteredHeard = int(follower.Heard.size()); };
    grid.SetCurrentCell(2, 3);
    EXPECT_EQ(enteredHeard, 0) << "the cell events come first";
    grid.SelectRange(1, 1, 3, 2);
    grid.MergeCells(4, 4, 5, 5);
    grid.SetCurrentCell(5, 5);
    grid.InsertRows(0, 1, false);
    const QStringList expected = {
        QStringLiteral("current 0,0 -> 2,3"), QStringLiteral("current 2,3 -> 1,1"),
        QStringLiteral("range 1,1..3,2"),     QStringLiteral("current 1,1 -> 5,5"),
        QStringLiteral("range -1,-1..-1,-1"), QStringLiteral("current 5,5 -> 6,5"),
    };
    EXPECT_EQ(follower.Heard, expected);
}
