// The designer's start-up and the opening of a large template, as a person
// sees them: from the program's first line to the main window's first paint,
// and from the Open command to the sheet painted with the template. Then the
// designer's commands that change a sheet in bulk, each beside the bare call
// it runs, on the same sheet contents: the workbook import (10,000 x 8),
// the paste of a 10,000 x 8 block, the sort of 10,000 rows by a click on a
// column title, the wizard's generation, and New of 10,000 x 8. The command
// and the bare call take turns, round by round, so that a busy spell of a
// shared machine falls on both alike; the figure that counts is the ratio of
// their medians (what the designer adds: the inspector, the tool bar, its
// window), not the times themselves.
//
//   bench_designer [cells]     (10,000 cells by default; offscreen unless a
//                               display is named in QT_QPA_PLATFORM)
//   bench_designer --commands  the commands alone

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "designer/FrmMain.h"
#include "designer/Program.h"
#include "inspector/TableRCForm.h"
#include "model/CellInfo.h"
#include "platform/Clipboard.h"
#include "platform/Prompts.h"
#include "print/VorPrint.h"
#include "services/clipboard/GridClipboard.h"
#include "services/workbook/WorkbookExchange.h"
#include "sheet/TitleBar.h"
#include "sheet/VorGrids.h"
#include "wizard/FStep.h"
#include "wizard/ReportGenerator.h"

namespace {

// Waits until the widget has painted once more.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QWidget *widget) : m_widget(widget) { widget->installEventFilter(this); }
    ~PaintWatch() override { m_widget->removeEventFilter(this); }
    bool Painted() const { return m_painted; }
    void Wait()
    {
        QElapsedTimer limit;
        limit.start();
        while (!m_painted && limit.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_widget && event->type() == QEvent::Paint)
            m_painted = true;
        return false;
    }

private:
    QWidget *m_widget;
    bool m_painted = false;
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Milliseconds(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

// Command and bare call in turns, each first every other round; what is set
// up before each round (untimed) is given apart.
struct TPair
{
    const char *Name;
    std::function<void()> SetUp;
    std::function<void()> Bare;
    std::function<double()> Command; // answers its own time (a dialog's script may time it)
};

void Measure(const TPair &pair, int rounds)
{
    std::vector<double> bare, command;
    for (int round = 0; round < rounds; ++round) {
        pair.SetUp();
        if (round % 2 == 1)
            command.push_back(pair.Command());
        bare.push_back(Milliseconds(pair.Bare));
        // What either left for the event loop (paints) is not the other's.
        QApplication::processEvents();
        if (round % 2 == 0)
            command.push_back(pair.Command());
        QApplication::processEvents();
    }
    const auto spread = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return std::array<double, 3>{v.front(), v[v.size() / 2], v.back()};
    };
    const auto b = spread(bare);
    const auto c = spread(command);
    std::printf("  %-30s bare %8.1f %8.1f %8.1f   command %8.1f %8.1f %8.1f   ratio %5.2f\n", pair.Name, b[0], b[1],
                b[2], c[0], c[1], c[2], c[1] / b[1]);
}

// A sheet of rows x cols texts, every row different.
void FillSheet(TVorGrid &grid, int rows, int cols)
{
    grid.BeginUpdate();
    grid.SetCols(cols);
    grid.SetRows(rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            grid.EnsureCell(r, c)->SetText(QStringLiteral("检查%1-%2").arg((r * 7919) % rows).arg(c));
    grid.EndUpdate();
}

void AtTopLeft(TVorGrid &grid)
{
    grid.ClearSelection();
    grid.SetCurrentRow(0);
    grid.SetCurrentCol(0);
}

// A left click on the title of column col.
void ClickColumnTitle(TVorGrid &grid, int col)
{
    TInnerPanel &titles = *grid.ColumnTitlePanel();
    const QPoint at = titles.TitleRect(col).center();
    const QPointF global(titles.mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&titles, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&titles, &release);
}

int Commands(TFrmMain &window, const QString &folder)
{
    constexpr int Rows = 10000;
    constexpr int Cols = 8;
    constexpr int Rounds = 5;
    ScriptedPrompts prompts;
    // Every question (none is expected) is answered by its first button.
    prompts.SetDefaultAnswer(0);

    // The bare calls run on a sheet control of the designer's sheet's size,
    // shown as it is, in the services the program starts with.
    TVorGrid bare;
    TVorPrint barePrint;
    barePrint.SetVorGrid(&bare);
    bare.resize(window.VorGrid1->size());
    bare.show();
    TVorGrid &sheet = *window.VorGrid1;
    const auto both = [&](const std::function<void(TVorGrid &)> &work) {
        work(bare);
        work(sheet);
        QApplication::processEvents();
    };

    // The same cells as a workbook, as the block the designer's own copy puts
    // on the clipboard, and as the tab-separated text another program puts
    // there.
    const QString workbook = folder + QStringLiteral("/large.xlsx");
    QByteArray block;
    QString text;
    {
        TVorGrid source;
        FillSheet(source, Rows, Cols);
        QString error;
        if (!ExportToExcel(source, workbook, {}, &error)) {
            std::fprintf(stderr, "the workbook was not written: %s\n", qPrintable(error));
            return 1;
        }
        source.SelectRange(0, 0, Rows - 1, Cols - 1);
        TGridClipboard(source).CopyToClipboard();
        block = Clipboard::Data(QStringLiteral("VorGridFormat"));
        text = Clipboard::Text();
    }
    const auto blockOnClipboard = [&] {
        Clipboard::Open();
        Clipboard::Empty();
        Clipboard::SetData(QStringLiteral("VorGridFormat"), block);
        Clipboard::Close();
    };
    const auto textOnClipboard = [&] {
        Clipboard::Open();
        Clipboard::Empty();
        Clipboard::SetText(text);
        Clipboard::Close();
    };
    // Both sheets hold the 10,000 x 8 cells, the current cell at A1.
    const auto filled = [&] {
        window.SetModified(false);
        blockOnClipboard();
        both([&](TVorGrid &grid) {
            if (grid.GetRows() != Rows || grid.GetCols() != Cols) {
                grid.BeginUpdate();
                grid.SetRows(Rows);
                grid.SetCols(Cols);
                grid.EndUpdate();
            }
            AtTopLeft(grid);
            TGridClipboard(grid).PasteFromClipboard(false);
        });
    };

    // Both sheets 10,000 x 8 without a cell, the current cell at A1.
    const auto emptied = [&] {
        window.SetModified(false);
        both([&](TVorGrid &grid) {
            grid.BeginUpdate();
            grid.ClearGrid();
            grid.SetRows(Rows);
            grid.SetCols(Cols);
            grid.EndUpdate();
            AtTopLeft(grid);
        });
    };

    std::printf("designer commands beside their bare calls, %d rounds in turns; ms (min, median, max); "
                "ratio of the medians, command / bare (%s)\n",
                Rounds, qPrintable(QGuiApplication::platformName()));

    Measure({"import 10,000 x 8 workbook", [&] { window.SetModified(false); },
             [&] { ImportWorkbook(bare, workbook, {}); },
             [&] {
                 prompts.AnswerFileName(workbook);
                 return Milliseconds([&] { window.btnImportClick(); });
             }},
            Rounds);

    Measure({"paste 10,000 x 8 cells",
             [&] {
                 emptied();
                 blockOnClipboard();
             },
             [&] { TGridClipboard(bare).PasteFromClipboard(false); },
             [&] { return Milliseconds([&] { window.btnPasteClick(); }); }},
            Rounds);

    Measure({"paste 10,000 x 8 text",
             [&] {
                 emptied();
                 textOnClipboard();
             },
             [&] { TGridClipboard(bare).PasteFromClipboard(false); },
             [&] { return Milliseconds([&] { window.btnPasteClick(); }); }},
            Rounds);

    // The title bars show on the spreadsheet layout; a click on the title of
    // the sorted column turns the direction, as the bare call does.
    filled();
    both([](TVorGrid &grid) {
        grid.SetGridType(gtExcel);
        grid.SetOptions(WithOption(grid.GetOptions(), vgoSorting, true));
    });
    bool ascending = false;
    Measure({"sort 10,000 rows (title click)",
             [&] {
                 window.SetModified(false);
                 ascending = !ascending;
             },
             [&] { bare.Model().DataMutation().SortByColumn(1, ascending ? 1 : 0); },
             [&] {
                 const double ms = Milliseconds([&] { ClickColumnTitle(sheet, 1); });
                 if (sheet.GetSortDirection() != (ascending ? 1 : 0))
                     std::fprintf(stderr, "the title click did not sort as the bare call\n");
                 return ms;
             }},
            Rounds);
    both([](TVorGrid &grid) { grid.SetGridType(gtInvoice); });

    // The wizard's 生成模板 beside the generation it runs, with the settings
    // the wizard shows at its start.
    TWizardSettings settings;
    prompts.AnswerDialog([&](QDialog &dialog) {
        settings = static_cast<TfrmStep &>(dialog).CollectSettings();
        return int(QDialog::Rejected);
    });
    window.DesignGuid();
    Measure({"wizard 生成模板", filled,
             [&] { TReportGenerator(bare.Model(), barePrint, settings).Generate(); },
             [&] {
                 double ms = 0;
                 prompts.AnswerDialog([&](QDialog &dialog) {
                     auto &wizard = static_cast<TfrmStep &>(dialog);
                     prompts.Answer(IDYES); // "应用此设置可能将会覆盖……是否继续？"
                     ms = Milliseconds([&] { wizard.btnApplyClick(); });
                     return int(QDialog::Rejected);
                 });
                 window.DesignGuid();
                 return ms;
             }},
            Rounds);

    // New from a small sheet to 10,000 x 8.
    Measure({"New 10,000 x 8",
             [&] {
                 window.SetModified(false);
                 both([](TVorGrid &grid) {
                     grid.BeginUpdate();
                     grid.SetRows(8);
                     grid.SetCols(5);
                     grid.EndUpdate();
                 });
             },
             [&] {
                 bare.BeginUpdate();
                 bare.SetRows(Rows);
                 bare.SetCols(Cols);
                 bare.EndUpdate();
             },
             [&] {
                 prompts.AnswerDialog([&](QDialog &dialog) {
                     auto &size = static_cast<TfrmTableRC &>(dialog);
                     size.edtRows->setText(QString::number(Rows));
                     size.edtCols->setText(QString::number(Cols));
                     size.btnOK->click();
                     return size.result();
                 });
                 return Milliseconds([&] { window.menFileNewClick(); });
             }},
            Rounds);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool commandsOnly = argc > 1 && std::strcmp(argv[1], "--commands") == 0;
    const int cells = argc > 1 && !commandsOnly ? std::max(1, atoi(argv[1])) : 10000;
    const double appMs = sinceStart.nsecsElapsed() / 1e6;

    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("bench.ini"));
    std::unique_ptr<TFrmMain> window = StartProgram({}, settings);
    if (commandsOnly) {
        PaintWatch watch(window->VorGrid1);
        watch.Wait();
        return Commands(*window, dir.path());
    }
    const double createdMs = sinceStart.nsecsElapsed() / 1e6;
    {
        PaintWatch watch(window->VorGrid1);
        watch.Wait();
    }
    const double paintedMs = sinceStart.nsecsElapsed() / 1e6;
    std::printf("start-up: application object %.1f ms, main window made and shown %.1f ms, "
                "first paint of the sheet %.1f ms after the program's first line (%s)\n",
                appMs, createdMs, paintedMs, qPrintable(QGuiApplication::platformName()));

    // A template of `cells` styled cells, 10 columns wide.
    const int cols = 10;
    const int rows = (cells + cols - 1) / cols;
    const QString path = dir.filePath(QStringLiteral("large.vrd"));
    {
        TVorGrid source;
        source.SetCols(cols);
        source.SetRows(rows);
        for (int i = 0; i < cells; ++i) {
            TCellInfo *cell = source.EnsureCell(i / cols, i % cols);
            cell->SetText(QStringLiteral("检查%1").arg(i));
            cell->SetBackColor(i % 3 ? clWhite : clYellow);
            cell->SetLeftFrame(true);
        }
        source.SaveToFile(path);
    }
    ScriptedPrompts prompts; // a damaged read would otherwise wait for a click
    std::vector<double> opens, painted;
    for (int run = 0; run < 7; ++run) {
        window->SetModified(false);
        PaintWatch watch(window->VorGrid1);
        QElapsedTimer timer;
        timer.start();
        if (!window->OpenTemplateFile(path)) {
            std::fprintf(stderr, "the template did not open\n");
            return 1;
        }
        opens.push_back(timer.nsecsElapsed() / 1e6);
        watch.Wait();
        painted.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("open %d cells (%d x %d): %.1f ms to read (median of 7, first %.1f ms), "
                "%.1f ms to the sheet painted (first %.1f ms)\n",
                cells, rows, cols, Median(opens), opens.front(), Median(painted), painted.front());
    return Commands(*window, dir.path());
}
