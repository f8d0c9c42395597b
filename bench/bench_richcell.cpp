// A rich-text cell of one paragraph of tabs under a tab stop beyond the
// cell's width (\pard\tx31680 and n \tab), opened in the cell's editor as a
// double click opens it and its text selected, for n = 2,500, 5,000,
// 10,000, 20,000 and 100,000: the time from the press until the editor has
// laid out and painted what it shows (the median of three rounds), and the
// growth from the count before (a time in proportion to n grows k times
// when n does). Qt lays such a line out in a time that grows with the
// square of its tabs; the layout's bounds (richtext/LayoutBound.h) leave a
// paragraph past them unlaid.
//
//   bench_richcell [counts...]           (offscreen unless QT_QPA_PLATFORM
//                                         names a display)
//   bench_richcell --designer [count]    the same through the designer: a
//       template of one such cell (100,000 tabs) written, opened with the
//       designer's command and the cell double-clicked; prints the
//       template's size and the time of each step.
//   bench_richcell --save-template path [count]   writes that template
//       (100,000 tabs unless told), to open in the program by hand.
//   bench_richcell --shapes              each kind of paragraph the bounds
//       count as costly, at sizes up to the largest they show and past it:
//       the time a double click takes, and whether the paragraph is shown.

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/PaintWatch.h"
#include "designer/FrmMain.h"
#include "designer/Program.h"
#include "model/CellInfo.h"
#include "platform/Dpi.h"
#include "platform/Prompts.h"
#include "richtext/CellRichEdit.h"
#include "sheet/GridEditing.h"
#include "sheet/InplaceRichEdit.h"
#include "sheet/VorGrids.h"

namespace {

QByteArray TabsRtf(int count)
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}"
                     "\\pard\\tx31680 ";
    rtf.reserve(rtf.size() + qsizetype(count) * 4 + 8);
    for (int i = 0; i < count; ++i)
        rtf += "\\tab";
    return rtf + "\\par}";
}

void Mouse(QWidget *widget, QEvent::Type type, QPoint at, ulong time)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::LeftButton, held, Qt::NoModifier);
    event.setTimestamp(time);
    QApplication::sendEvent(widget, &event);
}

// A double click on the current cell as the window system delivers it:
// press and release on the sheet, which open the editor over the cell; the
// second press, as a double click, and its release on what is under the
// mouse then, the editor, which selects the word there.
void DoubleClick(TVorGrid &grid, int row, int col)
{
    const QPoint at = grid.CellSpanRect(row, col).center();
    static ulong time = 1000;
    time += 10000;
    Mouse(&grid, QEvent::MouseButtonPress, at, time);
    Mouse(&grid, QEvent::MouseButtonRelease, at, time + 1);
    QWidget *under = grid.childAt(at);
    if (!under)
        under = &grid;
    const QPoint there = under->mapFrom(&grid, at);
    Mouse(under, QEvent::MouseButtonDblClick, there, time + 100);
    Mouse(under, QEvent::MouseButtonRelease, there, time + 101);
}

// Double-clicks the cell, selects the editor's text and waits until the
// editor is laid out and painted; the editor, or none when it did not open.
TInplaceRichEdit *OpenByDoubleClick(TVorGrid &grid, int row, int col)
{
    DoubleClick(grid, row, col);
    auto *editor = dynamic_cast<TInplaceRichEdit *>(grid.ActiveRichEditor());
    if (!grid.GetEditorMode() || !editor)
        return nullptr;
    PaintWatch watch(editor->viewport());
    editor->SelectAll();
    editor->document()->documentLayout()->documentSize();
    watch.Wait();
    return editor;
}

struct TOpened
{
    double Seconds = 0;
    int Selected = 0;
    int Length = 0;
    bool Shown = false; // the paragraph is laid out
};

TOpened OpenCell(const QByteArray &rtf)
{
    TVorGrid grid;
    grid.SetRows(3);
    grid.SetCols(3);
    grid.SetColWidth(0, 400);
    grid.SetRowHeight(0, 100);
    TCellInfo *cell = grid.EnsureCell(0, 0);
    cell->SetCellType(ctRichEdit);
    cell->SetWordWrap(true);
    cell->SetRichTextBytes(rtf);
    grid.resize(900, 500);
    grid.show();
    QApplication::setActiveWindow(&grid);
    grid.activateWindow();
    grid.setFocus(Qt::OtherFocusReason);
    PaintWatch(&grid).Wait();
    // The cell made current by a click first, as a double click finds it.
    const QPoint at = grid.CellSpanRect(0, 0).center();
    Mouse(&grid, QEvent::MouseButtonPress, at, 1);
    Mouse(&grid, QEvent::MouseButtonRelease, at, 2);
    QApplication::processEvents();

    TOpened opened;
    QElapsedTimer timer;
    timer.start();
    TInplaceRichEdit *editor = OpenByDoubleClick(grid, 0, 0);
    opened.Seconds = double(timer.nsecsElapsed()) / 1e9;
    if (editor) {
        opened.Selected = editor->GetSelLength();
        opened.Length = editor->TextLength();
        opened.Shown = editor->document()->firstBlock().isVisible();
    }
    return opened;
}

// The median of three rounds.
TOpened Measure(const QByteArray &rtf, double &fastest, double &slowest)
{
    std::vector<TOpened> rounds;
    for (int round = 0; round < 3; ++round)
        rounds.push_back(OpenCell(rtf));
    std::sort(rounds.begin(), rounds.end(), [](const TOpened &a, const TOpened &b) { return a.Seconds < b.Seconds; });
    fastest = rounds.front().Seconds;
    slowest = rounds.back().Seconds;
    return rounds[1];
}

int RunCounts(const std::vector<int> &counts)
{
    std::printf("a cell of one paragraph: \\pard\\tx31680 and n \\tab, double-clicked into its editor\n");
    double lastSeconds = 0;
    int lastCount = 0;
    for (const int count : counts) {
        double fastest = 0, slowest = 0;
        const TOpened opened = Measure(TabsRtf(count), fastest, slowest);
        if (opened.Length != count) {
            std::fprintf(stderr, "%d tabs: the editor holds %d characters\n", count, opened.Length);
            return 1;
        }
        std::printf("%8d tabs: %8.3f s (%.3f .. %.3f)  %7.2f us a tab  (%d selected%s)", count, opened.Seconds,
                    fastest, slowest, opened.Seconds * 1e6 / count, opened.Selected,
                    opened.Shown ? ", laid out" : "");
        if (lastCount > 0)
            std::printf("  growth %.2f for %.1f times the tabs", opened.Seconds / lastSeconds,
                        double(count) / lastCount);
        std::printf("\n");
        std::fflush(stdout);
        lastSeconds = opened.Seconds;
        lastCount = count;
    }
    return 0;
}

// The kinds of paragraph the bounds count as costly, each at sizes around
// the largest it shows.
int RunShapes()
{
    const QByteArray head = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}\\pard ";
    const auto repeated = [](const QByteArray &piece, int count) {
        QByteArray out;
        out.reserve(piece.size() * count);
        for (int i = 0; i < count; ++i)
            out += piece;
        return out;
    };
    const struct
    {
        const char *Name;
        QByteArray Head, Piece;
        int CharactersEach;
        std::vector<int> Counts;
    } shapes[] = {
        {"tabs under a tab stop", "\\tx31680 ", "\\tab", 1, {250, 500, 1000, 1100, 2000}},
        {"tabs under a right tab stop", "\\tqr\\tx31680 ", "\\tab", 1, {1000, 2000, 4000, 8000}},
        {"a run without a break", "", "x", 1, {1000, 2000, 4000, 6000, 12000}},
        {"a format to each character", "", "{\\b x}{\\i y}", 2, {250, 500, 1000, 2000}},
        {"objects", "", "{\\object\\objemb\\objw15\\objh15{\\*\\objclass Paint.Picture}}", 1,
         {5000, 10000, 30000, 40000}},
        {"Chinese characters", "", "\\'d6\\'d0", 1, {20000, 50000, 100000, 200000, 400000}},
    };
    for (const auto &shape : shapes) {
        std::printf("%s, double-clicked into its editor:\n", shape.Name);
        for (const int count : shape.Counts) {
            double fastest = 0, slowest = 0;
            const TOpened opened = Measure(head + shape.Head + repeated(shape.Piece, count) + "\\par}", fastest, slowest);
            const int characters = count * shape.CharactersEach;
            if (opened.Length != characters && std::strcmp(shape.Name, "objects") != 0) {
                std::fprintf(stderr, "%d characters: the editor holds %d\n", characters, opened.Length);
                return 1;
            }
            std::printf("%8d: %8.3f s (%.3f .. %.3f)  %s\n", count, opened.Seconds, fastest, slowest,
                        opened.Shown ? "laid out" : "kept as text");
            std::fflush(stdout);
        }
    }
    return 0;
}

// A template of one such cell, its first, in a column 400 pixels wide.
void WriteTemplate(const QString &path, int count)
{
    TVorGrid source;
    source.SetRows(3);
    source.SetCols(3);
    source.SetColWidth(0, 400);
    source.SetRowHeight(0, 100);
    TCellInfo *cell = source.EnsureCell(0, 0);
    cell->SetCellType(ctRichEdit);
    cell->SetWordWrap(true);
    cell->SetRichTextBytes(TabsRtf(count));
    source.SaveToFile(path);
}

// The same through the designer: the template written, opened with the
// designer's command, and its cell double-clicked.
int RunDesigner(int count)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tabs.vrd"));
    WriteTemplate(path, count);
    std::printf("a template of one rich-text cell of %d tabs: %lld bytes\n", count, QFileInfo(path).size());
    std::unique_ptr<TFrmMain> window = StartProgram({}, dir.filePath(QStringLiteral("vorlix.ini")));
    PaintWatch(window->VorGrid1).Wait();
    ScriptedPrompts prompts;
    QElapsedTimer timer;
    timer.start();
    {
        PaintWatch watch(window->VorGrid1);
        if (!window->OpenTemplateFile(path))
            return 1;
        watch.Wait();
    }
    std::printf("opened with the designer's command: %.3f s\n", double(timer.nsecsElapsed()) / 1e9);
    std::fflush(stdout);
    TVorGrid &grid = *window->VorGrid1;
    QApplication::setActiveWindow(window.get());
    window->activateWindow();
    grid.setFocus(Qt::OtherFocusReason);
    grid.SetCurrentCell(0, 0);
    QApplication::processEvents();
    timer.restart();
    TInplaceRichEdit *editor = OpenByDoubleClick(grid, 0, 0);
    if (!editor) {
        std::fprintf(stderr, "the double click opened no rich-text editor\n");
        return 1;
    }
    std::printf("double-clicked into the cell's editor: %.3f s (%d of %d characters selected)\n",
                double(timer.nsecsElapsed()) / 1e9, editor->GetSelLength(), editor->TextLength());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ScreenDpi::SetOverride(96, 96);
    InstallCellRichEditFactory();
    InstallMultiLineEditors();
    if (argc > 1 && std::strcmp(argv[1], "--shapes") == 0)
        return RunShapes();
    if (argc > 2 && std::strcmp(argv[1], "--save-template") == 0) {
        WriteTemplate(QString::fromLocal8Bit(argv[2]), argc > 3 ? std::max(1, std::atoi(argv[3])) : 100000);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--designer") == 0)
        return RunDesigner(argc > 2 ? std::max(1, std::atoi(argv[2])) : 100000);
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::max(1, std::atoi(argv[i])));
    if (counts.empty())
        counts = {2500, 5000, 10000, 20000, 100000};
    return RunCounts(counts);
}
