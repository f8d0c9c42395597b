// Recalculation time against the number of formula cells.
//
// Each sheet holds numbers in column A and, row by row, two formula cells: a
// chain in column B (each cell reads the one above it and adds A) and a sum
// over up to ten cells of A in column C. The recalculation walks the formula
// list from its last entry, so the chain is first met at its bottom and every
// cell waits for the one above it.
//
// Usage: bench_recalc [formula cells ...]; without arguments 2,500, 10,000,
// 100,000 and 1,000,000. Prints the time per formula cell of a forced
// recalculation (the fastest turn's mean); the time per cell should stay flat
// as the sheet grows. The sheets are all built first and timed in turns.

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "model/CellRefs.h"
#include "sheet/VorGrids.h"

namespace {

void BuildSheet(TVorGrid &grid, int formulaCells)
{
    const int rows = formulaCells / 2;
    grid.SetCols(3);
    grid.SetRows(rows);
    grid.BeginUpdate();
    for (int r = 0; r < rows; ++r) {
        grid.EnsureCell(r, 0)->SetText(QString::number(r % 97 + 1));
        const QString chain = r == 0 ? QStringLiteral("=A1") : u'=' + CellName(r - 1, 1) + u'+' + CellName(r, 0);
        grid.EnsureCell(r, 1)->SetText(chain);
        const QString sum = QStringLiteral("=SUM(%1:%2)").arg(CellName(qMax(0, r - 9), 0), CellName(r, 0));
        grid.EnsureCell(r, 2)->SetText(sum);
    }
    grid.EndUpdate(); // the first recalculation
}

// Milliseconds per pass of `passes` forced recalculations in a row.
[[gnu::noinline]] double TimeRecalc(TVorGrid &grid, int passes)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < passes; ++i)
        grid.RecalcFormulas(true);
    return timer.nsecsElapsed() / 1e6 / passes;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        const int cells = std::atoi(argv[i]);
        if (cells >= 2)
            sizes.push_back(cells);
    }
    if (sizes.empty())
        sizes = {2500, 10000, 100000, 1000000};

    struct TSize
    {
        int Cells = 0;
        std::unique_ptr<TVorGrid> Grid;
        double Best = 1e300;
    };
    std::vector<TSize> measured;
    for (const int cells : sizes) {
        measured.push_back({cells, std::make_unique<TVorGrid>()});
        BuildSheet(*measured.back().Grid, cells);
    }
    // The sizes take turns, round after round, so that a busy spell of a
    // shared machine falls on all of them alike rather than on one size's
    // passes. A turn times about a million formula evaluations in a row (one
    // pass of the largest sheet, a hundred of a sheet of ten thousand), so
    // that every size's time is taken over as long a stretch as the others:
    // a small sheet timed pass by pass would find the short quiet moments
    // between a busy neighbour's bursts that a large sheet's pass cannot
    // fit in. A small sheet's turn thus runs with its cells in the cache, once
    // its first pass brought them back. Each size keeps its fastest turn.
    constexpr int Rounds = 8;
    constexpr int CellsPerTurn = 1000000;
    for (int round = 0; round < Rounds; ++round)
        for (TSize &size : measured)
            size.Best = std::min(size.Best, TimeRecalc(*size.Grid, std::max(1, CellsPerTurn / size.Cells)));

    std::printf("%14s %12s %14s %10s\n", "formula cells", "recalc ms", "us per cell", "vs first");
    double baseline = 0;
    std::map<int, double> perCellOf;
    for (const TSize &size : measured) {
        const double perCell = size.Best * 1000 / size.Cells;
        if (baseline == 0)
            baseline = perCell;
        perCellOf[size.Cells] = perCell;
        const int rows = size.Cells / 2;
        const double last = size.Grid->GetCell(rows - 1, 1)->GetCellValue().AsDouble();
        std::printf("%14d %12.2f %14.3f %9.2fx   (chain end %.0f)\n", size.Cells, size.Best, perCell,
                    perCell / baseline, last);
    }
    // The two figures the recalculation is held to.
    if (perCellOf.count(100000))
        std::printf("100,000 cells: %.3f us per formula cell (target: under 0.5)\n", perCellOf[100000]);
    if (perCellOf.count(10000) && perCellOf.count(1000000))
        std::printf("1,000,000 against 10,000: %.2f times the time per cell (target: 1.2 at most)\n",
                    perCellOf[1000000] / perCellOf[10000]);
    return 0;
}
