// The designer's start-up and the opening of a large template, as a person
// sees them: from the program's first line to the main window's first paint,
// and from the Open command to the sheet painted with the template. Then the
// designer's commands that change a sheet in bulk, each beside the calls it
// makes on the sheet and the print component, on the same contents: the
// workbook import (10,000 x 8), the paste of a 10,000 x 8 block as cells and
// as text, the sort of 10,000 rows by a click on a column title, the wizard's
// generation, New of 10,000 x 8, 插入多行 of 4,000 rows into the demo template
// and into a sheet of texts and merges, 删除行 on the grown demo template, and
// the column commands on 10,000 x 8 cells. Besides: the demo template's
// insert against the one into texts and merges (it must stay within 3 times
// it), and the paste of 10,000 x 8 cells against reading the same cells from
// a template (the cost per cell of the two readers).
//
// The two sides of a pair take turns, round by round, each first every other
// round, so that a busy spell of a shared machine falls on both alike; the
// figure that counts is the ratio (what the designer adds to the calls: the
// inspector, the tool bar, its window), not the times themselves. Rounds go
// on until the ratio is known to within 10% (the 95% interval of the median
// of the rounds' ratios), at least 7 and at most 41 of them, a minute of
// rounds at most per pair. The output starts with the machine and its load,
// and ends with the load again.
//
//   bench_designer [cells]          (10,000 cells by default; offscreen
//                                    unless a display is named in
//                                    QT_QPA_PLATFORM)
//   bench_designer --commands [S]   the commands alone; with S, only the
//                                    pairs whose name holds S
//   bench_designer --insert-rows [rounds]
//                                    插入多行 of 900,000 rows into a
//                                    100,000 x 8 sheet through the designer's
//                                    command beside InsertRows on a sheet
//                                    control of its own, each round of each
//                                    side in a process of its own (its time,
//                                    the growth of its resident peak, and for
//                                    the command how often the window let
//                                    events through and its longest wait);
//                                    of 225,000 rows too, for the growth of
//                                    the time with the count; then 删除行,
//                                    插入多列 and 删除列 on the sheet it
//                                    makes, and DeleteRows of its 900,000
//                                    new rows, with their longest waits
//   bench_designer --line-commands [rounds]
//                                    those line commands alone

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "bench/PaintWatch.h"
#include "bench/ResidentMemory.h"
#include "bench/Target.h"
#include "designer/FrmMain.h"
#include "designer/Program.h"
#include "inspector/InsertCountForm.h"
#include "inspector/TableRCForm.h"
#include "model/CellInfo.h"
#include "platform/ByteStream.h"
#include "platform/Clipboard.h"
#include "platform/Prompts.h"
#include "print/VorPrint.h"
#include "services/clipboard/GridClipboard.h"
#include "services/workbook/WorkbookExchange.h"
#include "sheet/TitleBar.h"
#include "sheet/VorGrids.h"
#include "tests/designer/TableSizeAnswer.h"
#include "wizard/FStep.h"
#include "wizard/ReportGenerator.h"

namespace {

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Milliseconds(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

// --- the machine and its load

QString FirstLineWith(const QString &path, const QString &key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(key.toLatin1())) {
            const int colon = line.indexOf(':');
            return QString::fromUtf8(colon >= 0 ? line.mid(colon + 1) : line).trimmed();
        }
    }
    return QString();
}

QString LoadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    const QList<QByteArray> fields = file.readAll().split(' ');
    return fields.size() >= 3 ? QStringLiteral("%1 %2 %3 (1, 5, 15 minutes)")
                                    .arg(QString::fromLatin1(fields[0]), QString::fromLatin1(fields[1]),
                                         QString::fromLatin1(fields[2]))
                              : QStringLiteral("unknown");
}

void PrintMachine()
{
    std::printf("machine: %s, %d logical cores, %s; %s\n",
                qPrintable(FirstLineWith(QStringLiteral("/proc/cpuinfo"), QStringLiteral("model name"))),
                QThread::idealThreadCount(), qPrintable(QSysInfo::prettyProductName()),
                qPrintable(QDateTime::currentDateTime().toString(Qt::ISODate)));
    std::printf("load average at the start: %s\n", qPrintable(LoadAverage()));
}

// --- pairs measured in turns

// One side of a pair: what is set up before it (untimed) and what is timed;
// Run answers its own time (a dialog's script may time it).
struct TSide
{
    const char *Label;
    std::function<void()> SetUp;
    std::function<double()> Run;
};

struct TPair
{
    const char *Name;
    TSide Measured;
    TSide Against;
    // Printed beside the ratio when the pair has a goal.
    const char *Goal = nullptr;
    double GoalRatio = 0;
};

constexpr int MinRounds = 7;
constexpr int MaxRounds = 41;
constexpr double WantedSpread = 0.10;
constexpr qint64 RoundsBudgetMs = 60000;

// The median of the rounds' ratios and its 95% interval, from the order
// statistics (the rounds' ratios are not assumed to follow any law).
struct TRatio
{
    double Median = 0, Low = 0, High = 0;
    double Spread() const { return Median > 0 ? (High - Low) / 2 / Median : 0; }
};

TRatio RatioOf(std::vector<double> ratios)
{
    std::sort(ratios.begin(), ratios.end());
    const double n = double(ratios.size());
    const int k = std::max(0, int(std::floor((n - 1.96 * std::sqrt(n)) / 2)));
    return TRatio{Median(ratios), ratios[size_t(k)], ratios[ratios.size() - 1 - size_t(k)]};
}

void PrintSide(const TSide &side, const std::vector<double> &ms)
{
    const auto [least, most] = std::minmax_element(ms.begin(), ms.end());
    std::printf("    %-34s %9.2f ms  [%.2f .. %.2f]\n", side.Label, Median(ms), *least, *most);
}

void Measure(const TPair &pair)
{
    std::vector<double> measured, against, ratios;
    QElapsedTimer spent;
    spent.start();
    const auto run = [](const TSide &side, std::vector<double> &into) {
        side.SetUp();
        into.push_back(side.Run());
        // What either left for the event loop (paints) is not the other's.
        QApplication::processEvents();
    };
    for (int round = 0; round < MaxRounds; ++round) {
        if (round % 2 == 0) {
            run(pair.Measured, measured);
            run(pair.Against, against);
        } else {
            run(pair.Against, against);
            run(pair.Measured, measured);
        }
        ratios.push_back(measured.back() / std::max(against.back(), 1e-6));
        if (round + 1 >= MinRounds && (RatioOf(ratios).Spread() < WantedSpread || spent.elapsed() > RoundsBudgetMs))
            break;
    }
    const TRatio ratio = RatioOf(ratios);
    std::printf("  %s, %d rounds\n", pair.Name, int(ratios.size()));
    PrintSide(pair.Measured, measured);
    PrintSide(pair.Against, against);
    std::printf("    ratio %.2f (rounds' ratios: median %.2f, 95%% interval %.2f .. %.2f, spread %.1f%%%s)",
                Median(measured) / Median(against), ratio.Median, ratio.Low, ratio.High, 100 * ratio.Spread(),
                ratio.Spread() < WantedSpread ? "" : ", over 10% within the rounds allowed");
    if (pair.Goal)
        std::printf("; goal %s: %s", pair.Goal, ratio.Median < pair.GoalRatio ? "met" : "NOT met");
    std::printf("\n");
    std::fflush(stdout);
}

// A command beside the bare calls it makes, both after the same set-up.
TPair CommandPair(const char *name, const char *bareLabel, std::function<void()> setUp, std::function<double()> command,
                  std::function<void()> bare)
{
    return TPair{name, TSide{"command", setUp, std::move(command)},
                 TSide{bareLabel, setUp, [bare = std::move(bare)] { return Milliseconds(bare); }}};
}

// --- sheets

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

// 9 x 7 texts, two merges in every row: the demo template's size.
QByteArray TextsAndMerges()
{
    TVorGrid grid;
    grid.BeginUpdate();
    grid.SetCols(7);
    grid.SetRows(9);
    for (int r = 0; r < 9; ++r) {
        for (int c = 0; c < 7; ++c)
            grid.EnsureCell(r, c)->SetText(QStringLiteral("所见%1-%2").arg(r).arg(c));
        grid.MergeCells(r, 1, r, 2);
        grid.MergeCells(r, 4, r, 5);
    }
    grid.EndUpdate();
    return grid.SaveToBytes(false);
}

// The demo template as `make demo` writes it, through bench_paint beside
// this program; empty when that cannot run.
QByteArray DemoTemplate(const QString &folder)
{
    const QString path = folder + QStringLiteral("/demo.vrd");
    QProcess paint;
    paint.start(QCoreApplication::applicationDirPath() + QStringLiteral("/bench_paint"),
                {QStringLiteral("--save-demo"), path});
    if (!paint.waitForFinished(60000) || paint.exitCode() != 0)
        return QByteArray();
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The sheet the designer starts with, as it keeps it to start New and
// imports from (before its print component is bound).
QByteArray DesignerSheetDefaults()
{
    TVorGrid grid;
    grid.SetDefaultRowHeight(28);
    grid.SetDefaultColWidth(28);
    grid.SetCols(24);
    grid.SetRows(24);
    return grid.SaveToBytes(false);
}

// What the designer's New and import do to the print component.
void ResetPrintSettings(TVorPrint &print)
{
    print.RestoreDefaultSettings();
    TPageMargins margins = print.GetPageMargins();
    margins.Left = 0;
    margins.Top = 10;
    margins.Right = 6;
    print.SetPageMargins(margins);
}

void AtCell(TVorGrid &grid, int row, int col)
{
    grid.ClearSelection();
    grid.SetCurrentRow(row);
    grid.SetCurrentCol(col);
}

// A left click on the title of column col.
void ClickColumnTitle(TVorGrid &grid, int col)
{
    TInnerPanel &titles = *grid.ColumnTitlePanel();
    const QPoint at = titles.TitleRect(col).center();
    const QPointF global(titles.mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&titles, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&titles, &release);
}

int Commands(TFrmMain &window, const QString &folder, const QString &only)
{
    constexpr int Rows = 10000;
    constexpr int Cols = 8;
    constexpr int InsertedRows = 4000;
    ScriptedPrompts prompts;
    // Every question (none is expected) is answered by its first button.
    prompts.SetDefaultAnswer(0);

    // The bare calls run on a sheet control of the designer's sheet's size,
    // shown as it is, in the services the program starts with, with a print
    // component of the designer's settings.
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
    const auto samePrintSettings = [&] {
        MemoryStream settings(window.ReportPrint->SettingsBlock());
        barePrint.LoadPrintSettings(settings);
    };
    const QByteArray sheetDefaults = DesignerSheetDefaults();

    // The same cells as a workbook, as the block the designer's own copy puts
    // on the clipboard, and as the tab-separated text another program puts
    // there; the cells with a style of their own, as a block and as a
    // template.
    const QString workbook = folder + QStringLiteral("/large.xlsx");
    QByteArray block;
    QString text;
    QByteArray styledBlock;
    QByteArray styledTemplate;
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
        for (int r = 0; r < Rows; ++r)
            for (int c = 0; c < Cols; ++c)
                source.GetCell(r, c)->SetBackColor((r + c) % 3 ? clWhite : clYellow);
        TGridClipboard(source).CopyToClipboard();
        styledBlock = Clipboard::Data(QStringLiteral("VorGridFormat"));
        styledTemplate = source.SaveToBytes(false);
    }
    const auto onClipboard = [&](const QByteArray &cells) {
        Clipboard::Open();
        Clipboard::Empty();
        Clipboard::SetData(QStringLiteral("VorGridFormat"), cells);
        Clipboard::Close();
    };
    const auto blockOnClipboard = [&] { onClipboard(block); };
    const auto textOnClipboard = [&] {
        Clipboard::Open();
        Clipboard::Empty();
        Clipboard::SetText(text);
        Clipboard::Close();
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
            AtCell(grid, 0, 0);
        });
    };
    // Both sheets hold the 10,000 x 8 cells, the current cell at (row, col).
    const auto filled = [&](int row, int col) {
        emptied();
        blockOnClipboard();
        both([&](TVorGrid &grid) {
            TGridClipboard(grid).PasteFromClipboard(false);
            AtCell(grid, row, col);
        });
        window.SetModified(false);
    };
    // Both sheets hold the template, the current cell at (row, col).
    const auto opened = [&](const QByteArray &bytes, int row, int col) {
        both([&](TVorGrid &grid) {
            grid.LoadFromBytes(bytes);
            AtCell(grid, row, col);
        });
        window.SetModified(false);
    };
    const auto selected = [&](const char *name) { return only.isEmpty() || QString::fromUtf8(name).contains(only); };
    const auto measure = [&](const TPair &pair) {
        if (selected(pair.Name))
            Measure(pair);
    };

    std::printf("designer commands beside the calls they make (%s), in turns, each side first every other round; "
                "rounds until the 95%% interval of the rounds' ratios is within 10%% of their median (%d to %d "
                "rounds, about a minute at most); each side's median [fastest .. slowest]; ratio: of the medians\n",
                qPrintable(QGuiApplication::platformName()), MinRounds, MaxRounds);

    measure(CommandPair(
        "文件 > 导入 of a 10,000 x 8 workbook", "ImportWorkbook",
        [&] {
            window.SetModified(false);
            samePrintSettings();
        },
        [&] {
            prompts.AnswerFileName(workbook);
            return Milliseconds([&] { window.btnImportClick(); });
        },
        [&] {
            TWorkbookImportOptions options;
            options.PrepareSheet = [&] { bare.LoadFromBytes(sheetDefaults); };
            ImportWorkbook(bare, workbook, options);
            ResetPrintSettings(barePrint);
        }));

    measure(CommandPair(
        "粘贴 of 10,000 x 8 cells", "PasteFromClipboard",
        [&] {
            emptied();
            blockOnClipboard();
        },
        [&] { return Milliseconds([&] { window.btnPasteClick(); }); },
        [&] { TGridClipboard(bare).PasteFromClipboard(false); }));

    measure(CommandPair(
        "粘贴 of 10,000 x 8 cells as text", "PasteFromClipboard",
        [&] {
            emptied();
            textOnClipboard();
        },
        [&] { return Milliseconds([&] { window.btnPasteClick(); }); },
        [&] { TGridClipboard(bare).PasteFromClipboard(false); }));

    // The paste's reader against the template's on the same styled cells,
    // each into a sheet without cells: both are bare calls, so the ratio is
    // that of their costs per cell.
    measure(TPair{"10,000 x 8 styled cells pasted against read from a template",
                  TSide{"paste (PasteFromClipboard)",
                        [&] {
                            emptied();
                            onClipboard(styledBlock);
                        },
                        [&] { return Milliseconds([&] { TGridClipboard(bare).PasteFromClipboard(false); }); }},
                  TSide{"template read (LoadFromBytes)", emptied,
                        [&] { return Milliseconds([&] { bare.LoadFromBytes(styledTemplate); }); }}});

    // The title bars show on the spreadsheet layout; a click on the title of
    // the sorted column turns the direction, as the bare call does.
    if (selected("sort")) {
        filled(0, 0);
        both([](TVorGrid &grid) {
            grid.SetGridType(gtExcel);
            grid.SetOptions(WithOption(grid.GetOptions(), vgoSorting, true));
        });
        bool ascending = false;
        // Each side turns the direction of its own sheet.
        bool bareAscending = false;
        measure(TPair{"sort 10,000 rows by a click on a column title",
                      TSide{"command (title click)", [&] { window.SetModified(false); },
                            [&] {
                                ascending = !ascending;
                                const double ms = Milliseconds([&] { ClickColumnTitle(sheet, 1); });
                                if (sheet.GetSortDirection() != (ascending ? 1 : 0))
                                    std::fprintf(stderr, "the title click did not sort as the bare call\n");
                                return ms;
                            }},
                      TSide{"SortByColumn", [] {},
                            [&] {
                                bareAscending = !bareAscending;
                                return Milliseconds(
                                    [&] { bare.Model().DataMutation().SortByColumn(1, bareAscending ? 1 : 0); });
                            }}});
        both([](TVorGrid &grid) { grid.SetGridType(gtInvoice); });
    }

    // The wizard's 生成模板 beside the generation it runs on a sheet and print
    // component like the designer's, with the settings the wizard shows at
    // its start.
    if (selected("生成模板")) {
        TWizardSettings settings;
        prompts.AnswerDialog([&](QDialog &dialog) {
            settings = static_cast<TfrmStep &>(dialog).CollectSettings();
            return int(QDialog::Rejected);
        });
        window.DesignGuid();
        measure(CommandPair(
            "the wizard's 生成模板", "Generate, page lines shown",
            [&] {
                filled(0, 0);
                samePrintSettings();
            },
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
            },
            [&] {
                TReportGenerator generator(bare.Model(), barePrint, settings);
                // As the wizard lets events through while it generates.
                generator.ProcessMessages = TReportGenerator::MessagesNowAndThen();
                generator.Generate();
                bare.SetShowPagesLine(true);
            }));
    }

    // New to 10,000 x 8: the sheet starts again from the designer's
    // defaults, takes the size, and the print settings start afresh. From a
    // sheet of another size the designer also makes its wizard afresh, for
    // the new size; from one of that size it does not.
    const auto newCommand = [&] {
        prompts.AnswerDialog([&](QDialog &dialog) {
            auto &size = static_cast<TfrmTableRC &>(dialog);
            size.edtRows->setText(QString::number(Rows));
            size.edtCols->setText(QString::number(Cols));
            size.btnOK->click();
            return size.result();
        });
        return Milliseconds([&] { window.menFileNewClick(); });
    };
    const auto newBare = [&] {
        bare.BeginUpdate();
        bare.LoadFromBytes(sheetDefaults);
        bare.SetRows(Rows);
        bare.SetCols(Cols);
        bare.EndUpdate();
        ResetPrintSettings(barePrint);
    };
    const auto sized = [&](int rows, int cols) {
        window.SetModified(false);
        both([&](TVorGrid &grid) {
            grid.BeginUpdate();
            grid.SetRows(rows);
            grid.SetCols(cols);
            grid.EndUpdate();
        });
    };
    if (selected("新建")) {
        // The wizard, which New makes afresh, is there.
        prompts.AnswerDialog([](QDialog &) { return int(QDialog::Rejected); });
        window.DesignGuid();
    }
    measure(CommandPair(
        "新建 of 10,000 x 8 over 8 x 5 (the wizard made afresh)", "defaults, SetRows, SetCols, print reset",
        [&] { sized(8, 5); }, newCommand, newBare));
    measure(CommandPair(
        "新建 of 10,000 x 8 over 10,000 x 8", "defaults, SetRows, SetCols, print reset", [&] { sized(Rows, Cols); },
        newCommand, newBare));

    // Rows and columns. The demo template gets 4,000 rows at its fourth row,
    // as does a sheet of texts and merges of its size.
    const QByteArray demo = DemoTemplate(folder);
    const QByteArray texts = TextsAndMerges();
    if (demo.isEmpty())
        std::printf("  (the demo template's pairs need bench_paint beside this program)\n");
    const auto insertRowsCommand = [&] {
        prompts.AnswerDialog(InsertCount(InsertedRows));
        return Milliseconds([&] { window.menInsertRowsClick(); });
    };
    if (!demo.isEmpty()) {
        measure(CommandPair(
            "插入多行 of 4,000 rows at the demo template's fourth row", "InsertRows", [&] { opened(demo, 3, 0); },
            insertRowsCommand, [&] { bare.InsertRows(3, InsertedRows, true); }));
    }
    measure(CommandPair(
        "插入多行 of 4,000 rows at the fourth row of 9 x 7 texts and merges", "InsertRows",
        [&] { opened(texts, 3, 0); }, insertRowsCommand, [&] { bare.InsertRows(3, InsertedRows, true); }));
    if (!demo.isEmpty()) {
        TPair goal{"插入多行 of 4,000 rows: the demo template against texts and merges",
                   TSide{"into the demo template", [&] { opened(demo, 3, 0); }, insertRowsCommand},
                   TSide{"into texts and merges", [&] { opened(texts, 3, 0); }, insertRowsCommand}};
        goal.Goal = "under 3";
        goal.GoalRatio = 3;
        measure(goal);

        // Each 删除行 moves the 4,000 rows below.
        constexpr int Deletes = 100;
        measure(CommandPair(
            "删除行 x 100 at the fourth row of the demo template grown by 4,000 rows", "DeleteRow x 100",
            [&] {
                opened(demo, 3, 0);
                both([&](TVorGrid &grid) { grid.InsertRows(3, InsertedRows, true); });
                both([](TVorGrid &grid) { AtCell(grid, 3, 0); });
            },
            [&] {
                return Milliseconds([&] {
                    for (int i = 0; i < Deletes; ++i)
                        window.btnDelRowClick();
                });
            },
            [&] {
                for (int i = 0; i < Deletes; ++i)
                    bare.DeleteRow(3);
            }));
    }

    // The column commands on the 10,000 x 8 cells, at the second column.
    constexpr int InsertedCols = 8;
    measure(CommandPair(
        "插入列 at the second of 10,000 x 8 cells", "InsertCols", [&] { filled(0, 1); },
        [&] { return Milliseconds([&] { window.btnInsertColClick(); }); }, [&] { bare.InsertCols(1, 1); }));
    measure(CommandPair(
        "插入多列 of 8 at the second of 10,000 x 8 cells", "InsertCols", [&] { filled(0, 1); },
        [&] {
            prompts.AnswerDialog(InsertCount(InsertedCols));
            return Milliseconds([&] { window.menInsertColsClick(); });
        },
        [&] { bare.InsertCols(1, InsertedCols); }));
    measure(CommandPair(
        "追加列 to 10,000 x 8 cells", "AppendCols", [&] { filled(0, 1); },
        [&] { return Milliseconds([&] { window.btnAppendColClick(); }); }, [&] { bare.AppendCols(1, true); }));
    measure(CommandPair(
        "追加多列 of 8 to 10,000 x 8 cells", "AppendCols", [&] { filled(0, 1); },
        [&] {
            prompts.AnswerDialog(InsertCount(InsertedCols));
            return Milliseconds([&] { window.menAddColsClick(); });
        },
        [&] { bare.AppendCols(InsertedCols, true); }));
    constexpr int DeletedCols = 4;
    measure(CommandPair(
        "删除列 x 4 at the second of 10,000 x 8 cells", "DeleteCol x 4", [&] { filled(0, 1); },
        [&] {
            return Milliseconds([&] {
                for (int i = 0; i < DeletedCols; ++i)
                    window.btnDelColClick();
            });
        },
        [&] {
            for (int i = 0; i < DeletedCols; ++i)
                bare.DeleteCol(1);
        }));

    std::printf("load average at the end: %s\n", qPrintable(LoadAverage()));
    return 0;
}

// --- 插入多行 of 900,000 rows, each side in a process of its own

constexpr int InsertBaseRows = 100000;
constexpr int InsertCols = 8;
constexpr int InsertedRows = 900000;

// A timer that fires whenever events go through: how often a command's
// window answered while it worked, and the longest wait between two turns
// of the event loop (from Start to the first, and from the last to Stop,
// included).
struct TEventBeat
{
    int Events = 0;
    qint64 LongestGap = 0;
    QElapsedTimer SinceEvents;
    QTimer Beat;

    TEventBeat()
    {
        Beat.setInterval(5);
        QObject::connect(&Beat, &QTimer::timeout, [this] {
            ++Events;
            LongestGap = std::max(LongestGap, SinceEvents.restart());
        });
    }
    void Start()
    {
        SinceEvents.start();
        Beat.start();
    }
    void Stop()
    {
        LongestGap = std::max(LongestGap, SinceEvents.elapsed());
        Beat.stop();
    }
};

// The 100,000 x 8 sheet rows are inserted into: texts alone (a text is no
// look: the new rows hold none), or texts on colours, framed (each new row
// holds eight cells of that look).
QByteArray InsertBase(bool styled)
{
    TVorGrid grid;
    grid.BeginUpdate();
    grid.SetCols(InsertCols);
    grid.SetRows(InsertBaseRows);
    for (int r = 0; r < InsertBaseRows; ++r) {
        for (int c = 0; c < InsertCols; ++c) {
            TCellInfo *cell = grid.EnsureCell(r, c);
            cell->SetText(QStringLiteral("检查%1-%2").arg(r).arg(c));
            if (styled) {
                cell->SetBackColor((r + c) % 3 ? clWhite : clYellow);
                cell->SetLeftFrame(true);
            }
        }
    }
    grid.EndUpdate();
    return grid.SaveToBytes(false);
}

// One side of one round, in this process: "command" or "call"; prints
// "ms peakKB rows events longestGapMs".
int InsertRowsSide(const QString &side, const QString &templatePath, int count, const QString &folder)
{
    QFile file(templatePath);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray bytes = file.readAll();
    ScriptedPrompts prompts;
    prompts.SetDefaultAnswer(0);
    std::unique_ptr<TFrmMain> window;
    std::unique_ptr<TVorGrid> bare;
    std::unique_ptr<TVorPrint> barePrint;
    TVorGrid *grid = nullptr;
    if (side == QLatin1String("command")) {
        window = StartProgram({}, folder + QStringLiteral("/insert.ini"));
        PaintWatch watch(window->VorGrid1);
        watch.Wait(10000);
        grid = window->VorGrid1;
    } else {
        // A sheet control of the designer's sheet's size, shown, with a print
        // component, in the services the program starts with.
        window = StartProgram({}, folder + QStringLiteral("/insert.ini"));
        bare = std::make_unique<TVorGrid>();
        barePrint = std::make_unique<TVorPrint>();
        barePrint->SetVorGrid(bare.get());
        bare->resize(window->VorGrid1->size());
        bare->show();
        grid = bare.get();
    }
    grid->LoadFromBytes(bytes);
    grid->ClearSelection();
    grid->SetCurrentRow(InsertBaseRows / 2);
    grid->SetCurrentCol(0);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();

    TEventBeat beat;
    prompts.AnswerDialog(InsertCount(count));
    const long long before = StatusKilobytes("VmRSS");
    ResetResidentPeak();
    QElapsedTimer timer;
    timer.start();
    beat.Start();
    if (window && !bare)
        window->Action(QStringLiteral("menInsertMoreRow"))->trigger();
    else
        grid->InsertRows(grid->GetRow(), count, true);
    const double ms = timer.nsecsElapsed() / 1e6;
    beat.Stop();
    const long long peak = StatusKilobytes("VmHWM") - before;
    std::printf("%.1f %lld %d %d %lld\n", ms, peak, grid->GetRows(), beat.Events, beat.LongestGap);
    if (window)
        window->SetModified(false);
    return 0;
}

// The other commands over whole lines on the sheet 插入多行 makes (the
// 100,000 x 8 texts with 900,000 empty rows amid them): 删除行 of the row in
// the middle and 插入多列 of 4 and 删除列 at the second column through the
// designer's commands, and DeleteRows of the 900,000 rows (the call a
// grouping makes; no command deletes them at once). One in this process;
// prints "ms rows cols events longestGapMs".
int LineCommandSide(const QString &command, const QString &templatePath, const QString &folder)
{
    QFile file(templatePath);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    ScriptedPrompts prompts;
    prompts.SetDefaultAnswer(0);
    std::unique_ptr<TFrmMain> window = StartProgram({}, folder + QStringLiteral("/lines.ini"));
    {
        PaintWatch watch(window->VorGrid1);
        watch.Wait(10000);
    }
    TVorGrid &grid = *window->VorGrid1;
    grid.LoadFromBytes(file.readAll());
    grid.InsertRows(InsertBaseRows / 2, InsertedRows, false);
    grid.ClearSelection();
    grid.SetCurrentRow(InsertBaseRows / 2);
    grid.SetCurrentCol(1);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    TEventBeat beat;
    prompts.AnswerDialog(InsertCount(4));
    QElapsedTimer timer;
    timer.start();
    beat.Start();
    if (command == QLatin1String("delete-row"))
        window->Action(QStringLiteral("menDeleteRow"))->trigger();
    else if (command == QLatin1String("delete-rows"))
        grid.Model().DeleteRows(InsertBaseRows / 2, InsertedRows);
    else if (command == QLatin1String("insert-cols"))
        window->Action(QStringLiteral("menInsertMoreCol"))->trigger();
    else
        window->Action(QStringLiteral("menDeleteCol"))->trigger();
    const double ms = timer.nsecsElapsed() / 1e6;
    beat.Stop();
    std::printf("%.1f %d %d %d %lld\n", ms, grid.GetRows(), grid.GetCols(), beat.Events, beat.LongestGap);
    window->SetModified(false);
    return 0;
}

struct TInsertRound
{
    double Ms = 0;
    double PeakKb = 0;
    int Rows = 0;
    int Events = 0;
    double LongestGapMs = 0;
};

TInsertRound RunInsertSide(const QString &side, const QString &templatePath, int count, const QString &folder)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--insert-rows-side"), side, templatePath,
                                                        QString::number(count), folder});
    TInsertRound round;
    if (!child.waitForFinished(30 * 60 * 1000) || child.exitCode() != 0)
        return round;
    const QStringList fields = QString::fromLatin1(child.readAllStandardOutput()).trimmed().split(u'\n').last().split(u' ');
    if (fields.size() == 5) {
        round.Ms = fields[0].toDouble();
        round.PeakKb = fields[1].toDouble();
        round.Rows = fields[2].toInt();
        round.Events = fields[3].toInt();
        round.LongestGapMs = fields[4].toDouble();
    }
    return round;
}

bool LineCommands(const QString &folder, int rounds);

// The longest a command's window may go without answering: a few turns of
// its event loop a second.
const TTarget EventGapTarget{TTarget::AtMost, 200, " ms"};

int InsertRows(const QString &folder, int rounds)
{
    PrintMachine();
    std::printf("插入多行 into a %d x %d sheet at its middle row, through the designer's command (menu 编辑 > 插入行 > "
                "插入多行) beside InsertRows on a shown sheet control of the same size; each side of each round in a "
                "process of its own, taking turns; median of %d rounds [fastest .. slowest]; peak: the growth of the "
                "resident peak during the insert\n",
                InsertBaseRows, InsertCols, rounds);
    const TTarget ratioTarget{TTarget::AtMost, 1.3, "x"};
    // A row of the sheet costs its record, its sizes and cumulative edges
    // and its eight cell slots: some hundred bytes. A cell with a look of its
    // own costs its object and its style record: some 220 bytes.
    const TTarget emptyRowTarget{TTarget::AtMost, 256, " B"};
    const TTarget styledRowTarget{TTarget::AtMost, 256 + 8 * 256, " B"};
    const TTarget growthTarget{TTarget::AtMost, 4 * 1.3, "x"};
    for (const bool styled : {false, true}) {
        const QString path = folder + (styled ? QStringLiteral("/styled.vrd") : QStringLiteral("/texts.vrd"));
        {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(InsertBase(styled)) < 0)
                return 1;
        }
        std::printf("  %s\n", styled ? "texts on colours, framed: each new row holds 8 cells of that look"
                                     : "texts alone: the new rows hold no cell");
        std::vector<double> commandMs, callMs, commandPeak, callPeak, gaps, quarterMs;
        std::vector<int> events;
        bool whole = true;
        for (int round = 0; round < rounds; ++round) {
            const auto command = [&] {
                const TInsertRound r = RunInsertSide(QStringLiteral("command"), path, InsertedRows, folder);
                whole = whole && r.Rows == InsertBaseRows + InsertedRows;
                commandMs.push_back(r.Ms);
                commandPeak.push_back(r.PeakKb);
                gaps.push_back(r.LongestGapMs);
                events.push_back(r.Events);
            };
            const auto call = [&] {
                const TInsertRound r = RunInsertSide(QStringLiteral("call"), path, InsertedRows, folder);
                whole = whole && r.Rows == InsertBaseRows + InsertedRows;
                callMs.push_back(r.Ms);
                callPeak.push_back(r.PeakKb);
            };
            if (round % 2 == 0) {
                command();
                call();
            } else {
                call();
                command();
            }
            quarterMs.push_back(RunInsertSide(QStringLiteral("call"), path, InsertedRows / 4, folder).Ms);
        }
        if (!whole) {
            std::printf("    a side did not insert the %d rows\n", InsertedRows);
            return 1;
        }
        const auto range = [](const std::vector<double> &v) { return std::minmax_element(v.begin(), v.end()); };
        const auto [cmdLeast, cmdMost] = range(commandMs);
        const auto [callLeast, callMost] = range(callMs);
        std::printf("    command (插入多行)   %9.1f ms  [%.1f .. %.1f]  peak +%.1f MB\n", Median(commandMs), *cmdLeast,
                    *cmdMost, Median(commandPeak) / 1024);
        std::printf("    InsertRows          %9.1f ms  [%.1f .. %.1f]  peak +%.1f MB\n", Median(callMs), *callLeast,
                    *callMost, Median(callPeak) / 1024);
        const double ratio = Median(commandMs) / std::max(Median(callMs), 1e-6);
        std::printf("    ratio %.2f (%s)\n", ratio, ratioTarget.Verdict(ratio).c_str());
        const double commandPerRow = Median(commandPeak) * 1024 / InsertedRows;
        const double callPerRow = Median(callPeak) * 1024 / InsertedRows;
        const TTarget &rowTarget = styled ? styledRowTarget : emptyRowTarget;
        std::printf("    peak per inserted row: command %.0f B (%s), InsertRows %.0f B (%s)\n", commandPerRow,
                    rowTarget.Verdict(commandPerRow).c_str(), callPerRow, rowTarget.Verdict(callPerRow).c_str());
        const double longest = *std::max_element(gaps.begin(), gaps.end());
        std::printf("    the command's window let events through %d times (median), the longest wait %.0f ms (%s)\n",
                    events[events.size() / 2], longest, EventGapTarget.Verdict(longest).c_str());
        const double growth = Median(callMs) / std::max(Median(quarterMs), 1e-6);
        std::printf("    InsertRows of %d rows %.1f ms: 900,000 rows take %.2f times as long (%s)\n", InsertedRows / 4,
                    Median(quarterMs), growth, growthTarget.Verdict(growth).c_str());
        std::fflush(stdout);
    }
    return LineCommands(folder, rounds) ? 0 : 1;
}

// The line commands of LineCommandSide, each round in a process of its own;
// false when one did not leave the sheet it should.
bool LineCommands(const QString &folder, int rounds)
{
    const QString texts = folder + QStringLiteral("/texts.vrd");
    if (!QFile::exists(texts)) {
        PrintMachine();
        QFile file(texts);
        if (!file.open(QIODevice::WriteOnly) || file.write(InsertBase(false)) < 0)
            return false;
    }
    std::printf("  the other line commands on the sheet 插入多行 makes (1,000,000 x 8: 100,000 rows of texts, "
                "900,000 empty amid them), each in a process of its own; median of %d rounds\n",
                rounds);
    // The side that runs it, its name, and the sheet's size it leaves.
    struct TLineCommand
    {
        const char *Side, *Name;
        int Rows, Cols;
    };
    const TLineCommand commands[] = {
        {"delete-row", "删除行 of the middle row", InsertBaseRows + InsertedRows - 1, InsertCols},
        {"delete-rows", "DeleteRows of the 900,000 rows (no command)", InsertBaseRows, InsertCols},
        {"insert-cols", "插入多列 of 4 at the second column", InsertBaseRows + InsertedRows, InsertCols + 4},
        {"delete-col", "删除列 of the second column", InsertBaseRows + InsertedRows, InsertCols - 1},
    };
    for (const auto &command : commands) {
        std::vector<double> ms, gaps;
        for (int round = 0; round < rounds; ++round) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--line-command-side"), QString::fromLatin1(command.Side), texts, folder});
            if (!child.waitForFinished(30 * 60 * 1000) || child.exitCode() != 0)
                return false;
            const QStringList fields =
                QString::fromLatin1(child.readAllStandardOutput()).trimmed().split(u'\n').last().split(u' ');
            if (fields.size() != 5 || fields[1].toInt() != command.Rows || fields[2].toInt() != command.Cols) {
                std::printf("    %s did not leave %d x %d\n", command.Name, command.Rows, command.Cols);
                return false;
            }
            ms.push_back(fields[0].toDouble());
            gaps.push_back(fields[4].toDouble());
        }
        const double longest = *std::max_element(gaps.begin(), gaps.end());
        std::printf("    %-44s %9.1f ms, the longest wait between events %.0f ms (%s)\n", command.Name, Median(ms),
                    longest, EventGapTarget.Verdict(longest).c_str());
    }
    std::printf("load average at the end: %s\n", qPrintable(LoadAverage()));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 5 && std::strcmp(argv[1], "--insert-rows-side") == 0)
        return InsertRowsSide(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), atoi(argv[4]),
                              QString::fromLocal8Bit(argv[5]));
    if (argc > 4 && std::strcmp(argv[1], "--line-command-side") == 0)
        return LineCommandSide(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                               QString::fromLocal8Bit(argv[4]));
    if (argc > 1 && std::strcmp(argv[1], "--line-commands") == 0) {
        QTemporaryDir folder;
        return LineCommands(folder.path(), argc > 2 ? std::max(1, atoi(argv[2])) : 3) ? 0 : 1;
    }
    if (argc > 1 && std::strcmp(argv[1], "--insert-rows") == 0) {
        QTemporaryDir folder;
        return InsertRows(folder.path(), argc > 2 ? std::max(1, atoi(argv[2])) : 3);
    }
    const bool commandsOnly = argc > 1 && std::strcmp(argv[1], "--commands") == 0;
    const QString only = commandsOnly && argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const int cells = argc > 1 && !commandsOnly ? std::max(1, atoi(argv[1])) : 10000;
    const double appMs = sinceStart.nsecsElapsed() / 1e6;

    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("bench.ini"));
    std::unique_ptr<TFrmMain> window = StartProgram({}, settings);
    if (commandsOnly) {
        PrintMachine();
        PaintWatch watch(window->VorGrid1);
        watch.Wait(10000);
        return Commands(*window, dir.path(), only);
    }
    const double createdMs = sinceStart.nsecsElapsed() / 1e6;
    {
        PaintWatch watch(window->VorGrid1);
        watch.Wait(10000);
    }
    const double paintedMs = sinceStart.nsecsElapsed() / 1e6;
    PrintMachine();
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
        watch.Wait(10000);
        painted.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("open %d cells (%d x %d): %.1f ms to read (median of 7, first %.1f ms), "
                "%.1f ms to the sheet painted (first %.1f ms)\n",
                cells, rows, cols, Median(opens), opens.front(), Median(painted), painted.front());
    return Commands(*window, dir.path(), QString());
}
