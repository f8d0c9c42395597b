// Editing a row of the inspector's Cell page on a sheet of 100,000 cells
// (1,000 rows x 100 columns, every cell with a text) while 1,000 of them are
// selected (100 rows x 10 columns, the current cell inside). Each edit is
// typed into the row and committed as the user would; the time runs until
// the event loop has shown the result. Prints per row the median and the
// slowest of the edits in milliseconds, and the sheet's paint events per
// edit.
//
//   bench_inspector            the timings
//   bench_inspector N          N edits per row (default 9)

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "designer/pages/DesignContext.h"
#include "designer/pages/InspectorPages.h"
#include "inspector/InspForm.h"
#include "inspector/Inspector.h"
#include "model/CellInfo.h"
#include "platform/Dpi.h"
#include "sheet/VorGrids.h"

namespace {

constexpr int Rows = 1000;
constexpr int Cols = 100;

// Counts the sheet's paint events.
class TPaintCounter : public QObject
{
public:
    int Paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++Paints;
        return QObject::eventFilter(watched, event);
    }
};

void Edit(TInspector &inspector, const QString &name, const QString &text)
{
    const int index = inspector.PropNames().indexOf(name);
    inspector.SelectRow(index);
    inspector.Editor()->setText(text);
    inspector.Editor()->setModified(true);
    inspector.Commit();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ScreenDpi::SetOverride(96, 96);
    const int repeats = argc > 1 ? std::max(1, atoi(argv[1])) : 9;

    TVorGrid grid;
    grid.SetCols(Cols);
    grid.SetRows(Rows);
    grid.BeginUpdate();
    for (int row = 0; row < Rows; ++row)
        for (int col = 0; col < Cols; ++col)
            grid.EnsureCell(row, col)->SetText(QString::number(row * Cols + col));
    grid.EndUpdate();
    grid.resize(1600, 1000);
    grid.show();

    TfrmInspForm form(nullptr);
    TDesignContext context;
    context.Grid = &grid;
    context.InspForm = &form;
    TInspectorPages pages(context);
    pages.Build();

    grid.SetCurrentCellQuiet(20, 3);
    grid.SetSelectionQuiet({10, 2, 109, 11}); // 100 x 10 = 1,000 cells
    pages.LoadCellPages();
    QApplication::processEvents();

    TPaintCounter counter;
    grid.installEventFilter(&counter);
    TInspector &inspector = *form.CellInspector;

    struct Row
    {
        const char *Name;
        const char *A;
        const char *B;
    };
    const Row rows[] = {
        {"BackColor", "$00FFEEDD", "clWhite"},   {"HorAlignment", "taCenter", "taLeftJustify"},
        {"WordWrap", "True", "False"},           {"CellType", "ctCheckBox", "ctEdit"},
        {"Text", "结论", "12345"},               {"VerticalTextSpace", "5", "3"},
    };
    std::printf("sheet %d x %d (%d cells), selection 100 x 10 (1,000 cells), %d edits per row\n", Rows, Cols,
                Rows * Cols, repeats);
    std::printf("%-18s %10s %10s %14s\n", "row", "median ms", "max ms", "paints/edit");
    for (const Row &row : rows) {
        std::vector<double> times;
        counter.Paints = 0;
        for (int i = 0; i < repeats; ++i) {
            QElapsedTimer timer;
            timer.start();
            Edit(inspector, QLatin1String(row.Name), QString::fromUtf8(i % 2 ? row.B : row.A));
            QApplication::processEvents();
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        std::sort(times.begin(), times.end());
        std::printf("%-18s %10.2f %10.2f %14.2f\n", row.Name, times[times.size() / 2], times.back(),
                    double(counter.Paints) / repeats);
    }
    return 0;
}
