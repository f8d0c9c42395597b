/*
 * Exercises moving blocks of rows and columns within a sheet, and placing rows by lists of sources
 * and targets. A test fills a sheet, calls MoveRows, MoveCols or PlaceRows, then compares texts,
 * sizes, merges, frames or rewritten formulas with values worked out beforehand. The plain index
 * mapping has a test of its own, because the random test uses that mapping to follow lines through
 * many moves. The support checks ExpectConsistent and ExpectMergesExact look at the model as a
 * whole beside those specific values.
 */
#include <gtest/gtest.h>

#include "model/SheetModel.h"
#include "platform/Prompts.h"
#include "support/model/Consistency.h"

#include <algorithm>
#include <random>

namespace {

// Counts what the model tells its observers about moves.
class TMoveLog : public TSheetObserver
{
public:
    // Registers here and unregisters in the destructor, so a log must not outlive its sheet. The
    // tests keep it as a local, which goes before the fixture that owns the sheet.
    explicit TMoveLog(TSheetModel &sheet) : m_sheet(sheet) { sheet.AddObserver(this); }
    ~TMoveLog() override { m_sheet.RemoveObserver(this); }
    void LinesMoved(TAxisKind axis, int from, int count, int to) override
    {
        // Flattens a move to {axis, from, count, to}, with 1 for rows and 0 for columns, so that a
        // whole history compares with one nested list.
        Moves.append({axis == TAxisKind::Rows ? 1 : 0, from, count, to});
    }
    QList<QList<int>> Moves;

private:
    TSheetModel &m_sheet;
};

// GoogleTest builds a new fixture for each test, so nothing carries over between them. Tests that
// set no size rely on the six rows and six columns of a new sheet.
class LineMovesTest : public ::testing::Test
{
protected:
    // Declared before the sheet, so it is constructed earlier and destroyed later than the sheet.
    ScriptedPrompts prompts;
    TSheetModel sheet;

    void SetText(int row, int col, const QString &text) { sheet.EnsureCell(row, col)->SetText(text); }
    QString Text(int row, int col) const
    {
        // A position without a cell object reads as an empty text. Where the difference matters, a
        // test has to check GetCell against null as well.
        const TCellInfo *cell = sheet.GetCell(row, col);
        return cell ? cell->GetText() : QString();
    }
    // The texts of one row (or one column), in order.
    QStringList RowTexts(int row) const
    {
        QStringList texts;
        // Runs over the current column count, so the length of the list also shows that no column
        // was added or dropped.
        for (int c = 0; c < sheet.GetCols(); ++c)
            texts << Text(row, c);
        return texts;
    }
    QStringList ColTexts(int col) const
    {
        QStringList texts;
        for (int r = 0; r < sheet.GetRows(); ++r)
            texts << Text(r, col);
        return texts;
    }
};

} // namespace

// To is where the leading edge of the block ends up: moving to higher indexes its last line lands
// there, moving to lower ones its first line does. Moving 1 and 2 to 4 gives 3 and 4, while 3 and
// 4 close up to 1 and 2.
TEST(AdjustIndexForMove, MapsEveryIndexOfBothDirections)
{
    struct Case
    {
        int From, Count, To, Index, Expected;
    };
    // One line each way, then a block of two each way. For the single lines, indexes 1 and 6 lie
    // just outside the stretch from 2 to 5 and must stay as they are.
    const Case cases[] = {
        {2, 1, 5, 2, 5}, {2, 1, 5, 3, 2}, {2, 1, 5, 4, 3}, {2, 1, 5, 5, 4}, {2, 1, 5, 1, 1},
        {2, 1, 5, 6, 6}, {5, 1, 2, 5, 2}, {5, 1, 2, 2, 3}, {5, 1, 2, 3, 4}, {5, 1, 2, 4, 5},
        {5, 1, 2, 1, 1}, {5, 1, 2, 6, 6}, {1, 2, 4, 1, 3}, {1, 2, 4, 2, 4}, {1, 2, 4, 3, 1},
        {1, 2, 4, 4, 2}, {3, 2, 1, 3, 1}, {3, 2, 1, 4, 2}, {3, 2, 1, 1, 3}, {3, 2, 1, 2, 4},
    };
    for (const Case &c : cases) {
        // The mapping rewrites its argument in place, so it gets a copy and the case keeps its
        // index for the message.
        int index = c.Index;
        TSheetModel::AdjustIndexForMove(c.From, c.Count, c.To, index);
        EXPECT_EQ(index, c.Expected) << c.From << "," << c.Count << "->" << c.To << " of " << c.Index;
    }
}

TEST_F(LineMovesTest, BlocksOfColumnsMoveBothWaysWithTheirLinesAndColumnObjects)
{
    sheet.SetCols(5);
    for (int c = 0; c < 5; ++c) {
        // Text, width and caption each carry the original index, so a column that moved only in
        // part shows which piece was left behind.
        SetText(0, c, QString(QChar(u'A' + c)));
        sheet.SetColWidth(c, 40 + c);
        sheet.GetColumn(c)->GetTitle()->SetCaption(QString(QChar(u'a' + c)));
    }
    // B and C travel until C lands on 4, and D and E close up to 1 and 2. Width 43 at index 1 is
    // therefore D's, and 41 at index 3 is B's.
    ASSERT_TRUE(sheet.MoveCols(1, 2, 4));
    EXPECT_EQ(RowTexts(0), (QStringList{"A", "D", "E", "B", "C"}));
    EXPECT_EQ(sheet.ColWidth(1), 43);
    EXPECT_EQ(sheet.ColWidth(3), 41);
    EXPECT_EQ(sheet.GetColumn(3)->GetTitle()->GetCaption(), "b");
    // The column object travels with its caption, but the index it stores has to be renewed.
    EXPECT_EQ(sheet.GetColumn(3)->GetIndex(), 3);
    // The sum of 210 is the same in any order, so this shows that no width was lost or counted
    // twice.
    EXPECT_EQ(sheet.ColRight(4), 40 + 41 + 42 + 43 + 44) << "edges follow the moved widths";
    ExpectConsistent(sheet);

    // Moving back: the block of two at 3 goes before column 1.
    ASSERT_TRUE(sheet.MoveCols(3, 2, 1));
    EXPECT_EQ(RowTexts(0), (QStringList{"A", "B", "C", "D", "E"}));
    EXPECT_EQ(sheet.GetColumn(1)->GetTitle()->GetCaption(), "b");
    ExpectConsistent(sheet);

    // The other example: the block at 3 of two moved to 1.
    ASSERT_TRUE(sheet.MoveCols(3, 2, 1));
    // The same arguments as before, but on the restored order: this time they take D and E in
    // front of B.
    EXPECT_EQ(RowTexts(0), (QStringList{"A", "D", "E", "B", "C"}));
}

TEST_F(LineMovesTest, RowsMoveWithHeightsAndRecordsAndKeepTheirNames)
{
    for (int r = 0; r < 6; ++r) {
        SetText(r, 0, QString::number(r));
        sheet.SetRowHeight(r, 20 + r);
    }
    // Named before the move: the lookup must then find the cell in its new row, not whichever cell
    // took over row 4.
    sheet.GetCell(4, 0)->SetName(QStringLiteral("Four"));
    // Row 4 goes up to 1, rows 1 to 3 slide down by one and row 5 is untouched. So 24 is found at
    // row 1, and row 3's height of 23 at row 4.
    ASSERT_TRUE(sheet.MoveRows(4, 1, 1));
    EXPECT_EQ(ColTexts(0), (QStringList{"0", "4", "1", "2", "3", "5"}));
    EXPECT_EQ(sheet.RowHeight(1), 24);
    EXPECT_EQ(sheet.RowHeight(4), 23);
    EXPECT_EQ(sheet.CellByName(QStringLiteral("Four")), sheet.GetCell(1, 0));
    ExpectConsistent(sheet);
}

TEST_F(LineMovesTest, TrivialAndRefusedMovesChangeNothing)
{
    for (int r = 0; r < 6; ++r)
        SetText(r, 0, QString::number(r));
    TMoveLog log(sheet);
    int moved = 0;
    sheet.Events().OnRowMoved = [&](TObject *, int) { ++moved; };
    // A line moved onto its own place counts as success, although nothing happens and no event is
    // raised. The calls after it are refused with false.
    EXPECT_TRUE(sheet.MoveRows(2, 1, 2));
    EXPECT_FALSE(sheet.MoveRows(2, 2, 3)) << "target inside the block";
    EXPECT_FALSE(sheet.MoveRows(2, 0, 4));
    EXPECT_FALSE(sheet.MoveRows(5, 2, 0)) << "block past the last row";
    // With six rows the highest valid target is 5, moving down as well as up.
    EXPECT_FALSE(sheet.MoveRows(1, 1, 6));
    EXPECT_FALSE(sheet.MoveRows(-1, 1, 3));
    EXPECT_FALSE(sheet.MoveCols(0, 1, 6));
    EXPECT_EQ(ColTexts(0), (QStringList{"0", "1", "2", "3", "4", "5"}));
    // Checked once after all the calls, so an event from either the accepted or a refused move
    // would show here.
    EXPECT_EQ(moved, 0);
    EXPECT_TRUE(log.Moves.isEmpty());
}

TEST_F(LineMovesTest, MovesRaiseTheirEventOnceAndTellTheObservers)
{
    TMoveLog log(sheet);
    QList<int> colMoves;
    QList<int> rowMoves;
    sheet.Events().OnColMoved = [&](TObject *, int index) { colMoves << index; };
    sheet.Events().OnRowMoved = [&](TObject *, int index) { rowMoves << index; };
    ASSERT_TRUE(sheet.MoveCols(4, 2, 0));
    ASSERT_TRUE(sheet.MoveRows(1, 1, 3));
    // A block of two raises one event, which carries only the first index the block had. The
    // observers get the axis, the start, the count and the target.
    EXPECT_EQ(colMoves, QList<int>{4});
    EXPECT_EQ(rowMoves, QList<int>{1});
    EXPECT_EQ(log.Moves, (QList<QList<int>>{{0, 4, 2, 0}, {1, 1, 1, 3}}));
    // Zero means that each update bracket opened by the moves was closed again.
    EXPECT_EQ(sheet.GetUpdateCount(), 0);
}

TEST_F(LineMovesTest, TheSortIndicatorFollowsAColumnMoveAndARowMoveEndsIt)
{
    sheet.SetSortIndicatorCol(2);
    // The indicator's own column moves, so it goes along to 4.
    sheet.MoveCols(2, 1, 4);
    EXPECT_EQ(sheet.GetSortIndicatorCol(), 4);
    sheet.MoveCols(0, 1, 3);
    EXPECT_EQ(sheet.GetSortIndicatorCol(), 4) << "a column outside the moved stretch keeps its index";
    // Column 5 goes to the front and pushes columns 0 to 4 one to the right, so the indicator goes
    // from 4 to 5 without its column being the one moved.
    sheet.MoveCols(5, 1, 0);
    EXPECT_EQ(sheet.GetSortIndicatorCol(), 5);
    // Rows moved by hand need no longer be in sorted order, so the indicator is reset to -1.
    sheet.MoveRows(0, 1, 2);
    EXPECT_EQ(sheet.GetSortIndicatorCol(), -1);
}

TEST_F(LineMovesTest, FormulaReferencesKeepNamingTheSameCells)
{
    sheet.SetCols(8);
    struct Case
    {
        const char *Formula;
        int From, Count, To;
        const char *Expected;
        // Chooses whether From, Count and To are given to MoveRows or to MoveCols.
        bool Rows;
    };
    // Each reference follows its cell. In the first case column B goes from 1 to 3 and reads D1,
    // while C closes up and reads B1. In the SUM over A1:D1 column B leaves for index 5, so the
    // end at D slides to C and the range is one column shorter.
    const Case cases[] = {
        {"=B1+C1", 1, 1, 3, "=D1+B1", false},
        {"=SUM(B1:C1)", 1, 2, 4, "=SUM(D1:E1)", false},
        {"=A1&B1", 1, 1, 4, "=A1&E1", false},
        {"=SUM(A1:D1)", 1, 1, 5, "=SUM(A1:C1)", false}, // the range lost a column
        {"=SUM(B1:E1)", 0, 1, 6, "=SUM(A1:D1)", false}, // a range behind the block moves with it
        {"=A2*A5", 4, 1, 1, "=A3*A2", true},
        {"=SUM(A2:A3)", 1, 2, 4, "=SUM(A4:A5)", true},
        {"= B1 + \"B1\"", 1, 1, 2, "= C1 + \"B1\"", false}, // blanks and quoted texts stay
    };
    for (const Case &c : cases) {
        // A model of its own for each case, so that one case's move cannot rewrite the formula of
        // another. The furthest target is 6, which leaves index 7 undisturbed for the formula.
        TSheetModel model;
        model.SetCols(8);
        model.SetRows(8);
        TCellInfo *cell = model.EnsureCell(7, 7);
        cell->SetText(QString::fromUtf8(c.Formula));
        ASSERT_TRUE(c.Rows ? model.MoveRows(c.From, c.Count, c.To) : model.MoveCols(c.From, c.Count, c.To));
        // The formula cell itself sits outside the moved stretch.
        EXPECT_EQ(model.GetCell(7, 7)->GetText(), QString::fromUtf8(c.Expected)) << c.Formula;
    }
}

TEST_F(LineMovesTest, AReferenceThatDoesNotParseStaysAndTheMoveCompletes)
{
    // Regression: a row number beyond the integers made the rewrite raise
    // half way, leaving later formulas unrewritten and the bracket open.
    SetText(0, 5, QStringLiteral("=B99999999999+B1"));
    // A second formula one row further on shows that the rewrite carried on: column C slides from
    // 2 to 1, so C2 has to become B2.
    SetText(1, 5, QStringLiteral("=C2"));
    SetText(0, 1, QStringLiteral("x"));
    ASSERT_TRUE(sheet.MoveCols(1, 1, 3));
    // Only the reference that cannot be read is left alone. B1 in the same formula still follows
    // its column to D1.
    EXPECT_EQ(Text(0, 5), QStringLiteral("=B99999999999+D1"));
    EXPECT_EQ(Text(1, 5), QStringLiteral("=B2"));
    EXPECT_EQ(Text(0, 3), QStringLiteral("x"));
    EXPECT_EQ(sheet.GetUpdateCount(), 0);
    ExpectConsistent(sheet);
}

TEST_F(LineMovesTest, AColumnMovedIntoAMergeSplitsItAndStaysShown)
{
    // Regression: the merge at the place the block went to kept its span, so
    // the moved cell ended up covered by it.
    sheet.SetCols(8);
    sheet.MergeCells(0, 1, 1, 4); // B1:E2
    SetText(0, 6, QStringLiteral("moved"));
    // Column 6 lands on 3 and the old columns 3 and 4 shift to 4 and 5. The merge over 1 to 4 is
    // cut between 2 and 3, so its left piece stays at 1 to 2 and its right piece is found at 4 to
    // 5.
    ASSERT_TRUE(sheet.MoveCols(6, 1, 3)); // before D
    EXPECT_EQ(Text(0, 3), QStringLiteral("moved"));
    ASSERT_NE(sheet.GetCell(0, 3), nullptr);
    EXPECT_TRUE(sheet.GetCell(0, 3)->IsShownCell());
    // The size rules out further pieces, and the two lookups after it leave their order in the
    // list open.
    EXPECT_EQ(MergeRanges(sheet).size(), 2);
    EXPECT_TRUE(MergeRanges(sheet).contains(TGridRange{0, 1, 1, 2}));
    EXPECT_TRUE(MergeRanges(sheet).contains(TGridRange{0, 4, 1, 5}));
    ExpectMergesExact(sheet);

    // Moving right: the block goes after the target, splitting at target + 1.
    TSheetModel other;
    other.SetCols(8);
    other.MergeCells(2, 3, 2, 6); // D3:G3
    other.EnsureCell(2, 0)->SetText(QStringLiteral("moved"));
    // Column 0 lands on 4 and columns 1 to 4 shift one to the left. The merge over 3 to 6 is cut
    // between 4 and 5: its first half ends at 2 to 3, its second stays at 5 to 6.
    ASSERT_TRUE(other.MoveCols(0, 1, 4)); // after E
    EXPECT_EQ(other.GetCell(2, 4)->GetText(), QStringLiteral("moved"));
    EXPECT_TRUE(other.GetCell(2, 4)->IsShownCell());
    EXPECT_EQ(MergeRanges(other), (QList<TGridRange>{{2, 2, 2, 3}, {2, 5, 2, 6}}));
    ExpectMergesExact(other);
}

TEST_F(LineMovesTest, AMergeBesideTheMovedLinesKeepsItsNeighboursSingle)
{
    // A border on a merge's own edge cuts nothing: the cells beyond it keep
    // their 1 x 1 span, whether the border comes from a move or is asked for.
    sheet.SetRows(6);
    sheet.SetCols(6);
    sheet.MergeCells(0, 0, 1, 1); // A1:B2
    SetText(0, 2, QStringLiteral("right"));
    SetText(2, 0, QStringLiteral("below"));
    // Columns 2 and 3 change places, so the border of the move runs directly behind the merge,
    // whose last column is 1.
    ASSERT_TRUE(sheet.MoveCols(2, 1, 3));
    sheet.DetachMergeCellsAtCol(2);
    sheet.DetachMergeCellsAtRow(2);
    ASSERT_TRUE(sheet.MoveRows(2, 1, 3));
    EXPECT_EQ(MergeRanges(sheet), (QList<TGridRange>{{0, 0, 1, 1}}));
    for (int r = 0; r < sheet.GetRows(); ++r) {
        for (int c = 0; c < sheet.GetCols(); ++c) {
            const TCellInfo *cell = sheet.GetCell(r, c);
            // Only the master at (0, 0) carries the span. The cells it covers are not skipped, as
            // they too must hold 1 x 1.
            if (!cell || (r == 0 && c == 0))
                continue;
            EXPECT_EQ(cell->GetRows(), 1) << r << "," << c;
            EXPECT_EQ(cell->GetCols(), 1) << r << "," << c;
        }
    }
    EXPECT_EQ(Text(0, 3), QStringLiteral("right"));
    EXPECT_EQ(Text(3, 0), QStringLiteral("below"));
    ExpectMergesExact(sheet);
}

TEST_F(LineMovesTest, AMergeAroundTheBlockIsCutIntoPiecesThatTravel)
{
    sheet.SetCols(8);
    sheet.MergeCells(0, 0, 0, 7);
    sheet.MergeCells(2, 2, 4, 3); // C3:D5, the block itself
    // Columns 2 to 3 and 4 to 5 change places, which puts borders at 2, 4 and 6. The merge across
    // the whole first row falls into four pairs, and the pair found at 2 to 3 is the former 4 to
    // 5.
    ASSERT_TRUE(sheet.MoveCols(2, 2, 5));
    const QList<TGridRange> merges = MergeRanges(sheet);
    EXPECT_TRUE(merges.contains(TGridRange{0, 0, 0, 1}));
    EXPECT_TRUE(merges.contains(TGridRange{0, 2, 0, 3}));
    EXPECT_TRUE(merges.contains(TGridRange{0, 4, 0, 5}));
    EXPECT_TRUE(merges.contains(TGridRange{0, 6, 0, 7}));
    EXPECT_TRUE(merges.contains(TGridRange{2, 4, 4, 5})) << "a merge inside the block moves whole";
    ExpectMergesExact(sheet);
}

TEST_F(LineMovesTest, FramesReachTheNewNeighbours)
{
    sheet.SetCols(6);
    TCellInfo *framed = sheet.EnsureCell(1, 1);
    framed->SetRightFrame(true);
    framed->SetBottomFrame(true);
    ASSERT_TRUE(sheet.MoveCols(1, 1, 4));
    // Compares addresses: the move has to carry the cell object itself, so that a pointer taken
    // before it still names the same cell.
    ASSERT_EQ(sheet.GetCell(1, 4), framed);
    // The neighbour needs a cell object to hold its side of the edge, hence the null check before
    // its frame is read.
    ASSERT_NE(sheet.GetCell(1, 5), nullptr);
    EXPECT_TRUE(sheet.GetCell(1, 5)->GetLeftFrame()) << "the shared edge is on both sides again";
    ASSERT_NE(sheet.GetCell(2, 4), nullptr);
    EXPECT_TRUE(sheet.GetCell(2, 4)->GetTopFrame());
    ExpectConsistent(sheet);

    // Along the rows too, among unstyled cells that move with it.
    sheet.SetRows(7);
    sheet.EnsureCell(2, 1)->SetText(QStringLiteral("plain"));
    sheet.EnsureCell(3, 1);
    TCellInfo *low = sheet.EnsureCell(2, 2);
    low->SetBottomFrame(true);
    low->SetRightFrame(true);
    // Rows 2 and 3 land on 4 and 5. The neighbour below the framed cell belongs to the same block,
    // so it is looked for in row 5.
    ASSERT_TRUE(sheet.MoveRows(2, 2, 5));
    ASSERT_EQ(sheet.GetCell(4, 2), low);
    ASSERT_NE(sheet.GetCell(5, 2), nullptr);
    EXPECT_TRUE(sheet.GetCell(5, 2)->GetTopFrame());
    ASSERT_NE(sheet.GetCell(4, 3), nullptr);
    EXPECT_TRUE(sheet.GetCell(4, 3)->GetLeftFrame());
    EXPECT_EQ(sheet.GetCell(4, 1)->GetText(), QStringLiteral("plain"));
    ExpectConsistent(sheet);
}

TEST_F(LineMovesTest, RandomMovesKeepEveryCellAndEveryMergeSound)
{
    // A fixed seed, so that a failing step can be repeated.
    std::mt19937 random(7);
    sheet.SetRows(9);
    sheet.SetCols(9);
    for (int r = 0; r < 9; ++r) {
        for (int c = 0; c < 9; ++c)
            SetText(r, c, QStringLiteral("%1.%2").arg(r).arg(c));
    }
    // Where each original row and column is now.
    std::vector<int> rowAt(9), colAt(9);
    for (int i = 0; i < 9; ++i)
        rowAt[size_t(i)] = colAt[size_t(i)] = i;
    // Yields 0 to below - 1, so the bound must be positive. The smallest one used here is 2.
    const auto pick = [&](int below) { return int(random() % unsigned(below)); };
    for (int step = 0; step < 60; ++step) {
        if (step % 4 == 0) {
            // The corner is at most 7 and the extent reaches at most to 8, so the range stays
            // inside the sheet. Both extents may come out as 0, which asks for a single cell and
            // merges nothing.
            const int top = pick(8);
            const int left = pick(8);
            sheet.MergeCells(top, left, top + pick(9 - top), left + pick(9 - left));
        }
        const bool rows = pick(2) == 0;
        const int count = 1 + pick(3);
        // At most 9 - count, so the block never reaches past the last line.
        const int from = pick(9 - count + 1);
        int to = pick(9);
        // A target within a longer block can be refused, which would trip the assertion below, and
        // a block moved onto itself has nothing to map.
        if (to >= from && to <= from + count - 1)
            continue;
        // Merged ranges may hide texts: only the mapping is checked.
        ASSERT_TRUE(rows ? sheet.MoveRows(from, count, to) : sheet.MoveCols(from, count, to));
        std::vector<int> &at = rows ? rowAt : colAt;
        // Applies the same move to every tracked position, so entry i keeps telling where the
        // original line i is now.
        for (int &line : at)
            TSheetModel::AdjustIndexForMove(from, count, to, line);
        ExpectConsistent(sheet);
        ExpectMergesExact(sheet);
    }
    for (int r = 0; r < 9; ++r) {
        for (int c = 0; c < 9; ++c) {
            // A row move leaves the columns alone and the other way round, so the two maps combine
            // freely. Cells covered by a merge must still have their object and text.
            const TCellInfo *cell = sheet.GetCell(rowAt[size_t(r)], colAt[size_t(c)]);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->GetText(), QStringLiteral("%1.%2").arg(r).arg(c));
        }
    }
}

TEST_F(LineMovesTest, PlacedRowsTakeTheirCellsSizesRecordsAndSingleReferences)
{
    // A long list placed by a permutation of many cycles: rows with and
    // without cells, their own heights and records; each row's formula reads
    // its own row, and a total below the list names one cell of it.
    constexpr int Rows = 300;
    sheet.SetRows(Rows + 1);
    sheet.SetCols(3);
    for (int r = 0; r < Rows; ++r) {
        // Rows 3, 10, 17 and so on get no cells, so a placement also has to leave a row empty
        // where it held cells before.
        if (r % 7 != 3) {
            SetText(r, 0, QStringLiteral("v%1").arg(r));
            SetText(r, 1, QStringLiteral("=A%1").arg(r + 1));
        }
        sheet.SetRowHeight(r, 10 + r % 40);
        sheet.GetRowInfo(r)->RecordNo = r + 1;
    }
    // Names row 42, which does have cells, as 42 % 7 is 0.
    SetText(Rows, 2, QStringLiteral("=A%1").arg(42 + 1));
    std::vector<int> sources(Rows);
    for (int i = 0; i < Rows; ++i)
        sources[size_t(i)] = i;
    // The order that std::shuffle makes from a seed may differ between standard libraries, so the
    // expected values are read from the list instead of being written down.
    std::shuffle(sources.begin(), sources.end(), std::mt19937(11));
    std::vector<int> targets(Rows);
    for (int i = 0; i < Rows; ++i)
        targets[size_t(i)] = i;
    // The targets are simply 0 to 299 in order, so row k receives what was in row sources[k].
    sheet.PlaceRows(sources, targets);
    for (int k = 0; k < Rows; ++k) {
        const int from = sources[size_t(k)];
        SCOPED_TRACE(k);
        EXPECT_EQ(Text(k, 0), from % 7 != 3 ? QStringLiteral("v%1").arg(from) : QString());
        // The formula read its own row before, so after the placement it has to name row k and not
        // the row it came from.
        EXPECT_EQ(Text(k, 1), from % 7 != 3 ? QStringLiteral("=A%1").arg(k + 1) : QString());
        EXPECT_EQ(sheet.RowHeight(k), 10 + from % 40);
        EXPECT_EQ(sheet.GetRowInfo(k)->RecordNo, from + 1);
    }
    // Because the targets are in order, the position of 42 among the sources is its new row.
    const int at42 = int(std::find(sources.begin(), sources.end(), 42) - sources.begin());
    EXPECT_EQ(Text(Rows, 2), QStringLiteral("=A%1").arg(at42 + 1));
    // Reordering leaves the total height as it was: 300 times 10, seven full runs of 0 to 39 at
    // 780 each, and 190 for the last twenty rows, 8650 together.
    EXPECT_EQ(sheet.RowBottom(Rows - 1), [&] {
        int sum = 0;
        for (int r = 0; r < Rows; ++r)
            sum += 10 + r % 40;
        return sum;
    }());
    ExpectConsistent(sheet);
}

TEST_F(LineMovesTest, APlacementAfterAWiderAndLongerOneMovesOnlyItsOwnRows)
{
    // Placing keeps its working arrays from one call to the next: a later,
    // smaller placement on a narrower sheet must take nothing of the last.
    const auto fill = [&](int rows, int cols) {
        sheet.SetCols(cols);
        sheet.SetRows(rows);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c)
                SetText(r, c, QStringLiteral("%1:%2").arg(r).arg(c));
            sheet.SetRowHeight(r, 10 + r);
        }
    };
    fill(200, 3);
    std::vector<int> sources(200);
    std::vector<int> targets(200);
    for (int i = 0; i < 200; ++i) {
        sources[size_t(i)] = 199 - i;
        targets[size_t(i)] = i;
    }
    sheet.PlaceRows(sources, targets);
    // Makes sure that the large placement took effect, since the second half of the test builds on
    // it.
    EXPECT_EQ(Text(0, 2), QStringLiteral("199:2"));

    fill(12, 2);
    // A single cycle of three: row 8 goes to 3, row 5 to 8 and row 3 to 5.
    sheet.PlaceRows({8, 5, 3}, {3, 8, 5});
    // Entry r is the row whose contents end up in row r. Only entries 3, 5 and 8 differ from their
    // index.
    const std::vector<int> from = {0, 1, 2, 8, 4, 3, 6, 7, 5, 9, 10, 11};
    for (int r = 0; r < 12; ++r) {
        SCOPED_TRACE(r);
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(Text(r, c), QStringLiteral("%1:%2").arg(from[size_t(r)]).arg(c));
        EXPECT_EQ(sheet.RowHeight(r), 10 + from[size_t(r)]);
    }
    // Column 2 existed in the wider sheet, and the placement must not bring a cell of it back.
    EXPECT_EQ(sheet.GetCell(11, 2), nullptr);
    ExpectConsistent(sheet);
}

TEST_F(LineMovesTest, PlacedBlockStartsMoveAndTheRowsBetweenStay)
{
    // Blocks of two rows: only their first rows are named; the second rows
    // keep their places.
    sheet.SetRows(8);
    for (int r = 0; r < 8; ++r)
        SetText(r, 0, QString::number(r));
    // Row 6 goes to 0, row 0 to 2 and row 2 to 6, while row 4 is named but stays. The odd rows
    // appear in neither list.
    sheet.PlaceRows({6, 0, 4, 2}, {0, 2, 4, 6});
    EXPECT_EQ(ColTexts(0), (QStringList{"6", "1", "0", "3", "4", "5", "2", "7"}));
    ExpectConsistent(sheet);
}

TEST_F(LineMovesTest, ListsThatAreNoPermutationPlaceNothing)
{
    struct Case
    {
        const char *What;
        std::vector<int> Sources;
        std::vector<int> Targets;
    };
    // The sheet has six rows. The pair of 0 and 6 is a proper exchange in itself and fails only
    // because 5 is the last row.
    const std::vector<Case> cases = {
        {"a source named twice", {0, 0, 2}, {1, 2, 0}},
        {"a target named twice", {0, 1, 2}, {1, 1, 0}},
        {"a target that is no source", {0, 1}, {1, 2}},
        {"a source that is no target", {0, 3}, {3, 4}},
        {"a row past the end", {0, 6}, {6, 0}},
        {"a negative row", {-1, 0}, {0, -1}},
        {"lists of two lengths", {0, 1}, {1}},
    };
    for (int r = 0; r < 6; ++r)
        SetText(r, 0, QString::number(r));
    // The sheet is shared by all cases and never refilled, so every check also relies on the cases
    // before it having changed nothing.
    for (const Case &c : cases) {
        sheet.PlaceRows(c.Sources, c.Targets);
        EXPECT_EQ(ColTexts(0), (QStringList{"0", "1", "2", "3", "4", "5"})) << c.What;
        ExpectConsistent(sheet);
    }
}
