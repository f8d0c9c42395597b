// Recalculation time against the number of formula cells.
//
// Each sheet holds numbers in column A and, row by row, two formula cells: a
// chain in column B (each cell reads the one above it and adds A) and a sum
// over up to ten cells of A in column C. The recalculation walks the formula
// list from its last entry, so the chain is first met at its bottom and every
// cell waits for the one above it. Sizes 2,500, 5,000 and 10,000 formula cells;
// the time per cell should stay flat as the sheet grows.

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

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

// Milliseconds of the fastest of `rounds` forced recalculations.
double TimeRecalc(TVorGrid &grid, int rounds)
{
    double best = 1e300;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        grid.RecalcFormulas(true);
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    std::printf("%14s %12s %14s %10s\n", "formula cells", "recalc ms", "us per cell", "vs 2,500");
    double baseline = 0;
    for (const int cells : {2500, 5000, 10000}) {
        TVorGrid grid;
        BuildSheet(grid, cells);
        const double ms = TimeRecalc(grid, 5);
        if (baseline == 0)
            baseline = ms;
        const int rows = cells / 2;
        const double last = grid.GetCell(rows - 1, 1)->GetCellValue().AsDouble();
        std::printf("%14d %12.2f %14.2f %9.2fx   (chain end %.0f)\n", cells, ms, ms * 1000 / cells, ms / baseline,
                    last);
    }
    return 0;
}
