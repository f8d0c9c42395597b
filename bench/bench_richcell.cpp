// A rich-text cell of one paragraph of tabs under a tab stop beyond the
// cell's width (\pard\tx31680 and n \tab), opened in the cell's editor as a
// double click opens it and its text selected, for n = 2,500, 5,000,
// 10,000, 20,000 and 100,000: the time from the press until the editor has
// laid out and painted what it shows (the median of three rounds), and the
// growth from the count before (a time in proportion to n grows k times
// when n does), and 100,000 held to a target; then the editing figures
// below. Qt lays such a line out in a time that grows with the square of
// its tabs.
//
//   bench_richcell [counts...]           (offscreen unless QT_QPA_PLATFORM
//                                         names a display)
//   bench_richcell --editing             800,000 empty paragraphs and
//       100,000 one-line paragraphs in the shown control: the first open,
//       Ctrl+End, then the time of a key typed and of a step of a resize
//       (each until painted), held to a target.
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
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "bench/PaintWatch.h"
#include "bench/Target.h"
#include "designer/FrmMain.h"
#include "designer/Program.h"
#include "model/CellInfo.h"
#include "platform/Dpi.h"
#include "platform/Prompts.h"
#include "platform/print/PrintDevice.h"
#include "print/VorPrint.h"
#include "richtext/CellRichEdit.h"
#include "richtext/VorRichEdit.h"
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

// A sheet of one wrapped rich-text cell, its first, in a column 400 pixels
// wide, shown and painted.
void ShowCell(TVorGrid &grid, const QByteArray &rtf)
{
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
}

TOpened OpenCell(const QByteArray &rtf)
{
    TVorGrid grid;
    ShowCell(grid, rtf);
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
    const TTarget opens{TTarget::Under, 0.2, " s"};
    std::printf("a cell of one paragraph: \\pard\\tx31680 and n \\tab, double-clicked into its editor (100,000 "
                "tabs: %s)\n",
                opens.Text().c_str());
    double lastSeconds = 0;
    int lastCount = 0;
    double firstSeconds = 0;
    int firstCount = 0;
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
        if (count == 100000)
            std::printf("  %s", opens.Verdict(opened.Seconds).c_str());
        if (firstCount > 0 && count != firstCount)
            std::printf("  (%.1f times %d tabs)", opened.Seconds / firstSeconds, firstCount);
        std::printf("\n");
        if (firstCount == 0) {
            firstCount = count;
            firstSeconds = opened.Seconds;
        }
        std::fflush(stdout);
        lastSeconds = opened.Seconds;
        lastCount = count;
    }
    return 0;
}

// The shapes of text whose layout costs most, each at two sizes four times
// apart: RTF of a cell of one paragraph of that many characters.
struct TShape
{
    const char *Name;
    std::function<QByteArray(int characters)> Rtf;
};

QByteArray Repeated(const QByteArray &piece, qsizetype count)
{
    QByteArray out;
    out.reserve(piece.size() * count);
    for (qsizetype i = 0; i < count; ++i)
        out += piece;
    return out;
}

QByteArray Paragraph(const QByteArray &format, const QByteArray &text, const QByteArray &fonts = {})
{
    return "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}" + fonts +
           "}\\pard" + format + ' ' + text + "\\par}";
}

// Pieces of n characters each, as many as make the count.
std::function<QByteArray(int)> Pieces(const QByteArray &format, const QByteArray &piece, int charactersEach)
{
    return [format, piece, charactersEach](int characters) {
        return Paragraph(format, Repeated(piece, characters / charactersEach));
    };
}

std::vector<TShape> Shapes()
{
    std::vector<TShape> shapes = {
        {"no-break spaces U+00A0", Pieces("", "\\u160?", 1)},
        {"figure spaces U+2007", Pieces("", "\\u8199?", 1)},
        {"narrow no-break spaces U+202F", Pieces("", "\\u8239?", 1)},
        {"Hangul with Latin", Pieces("", "\\u44032?a", 2)},
        {"a run without a break", Pieces("", "x", 1)},
        {"bold and plain letters", Pieces("", "{\\b x}y", 2)},
        {"Arabic and Hebrew with digits",
         Pieces("", "\\u1605?\\u1585?\\u1581?\\u1576?\\u1575? 123 \\u1513?\\u1500?\\u1493?\\u1501? 45 ", 20)},
        {"Thai without spaces", Pieces("", "\\u3616?\\u3634?\\u3625?\\u3634?\\u3652?\\u3607?\\u3618?", 7)},
        {"combining marks", Pieces("", "e\\u769?", 2)},
        {"emoji", Pieces("", "\\u-10179?\\u-8704?", 2)},
        {"tabs under a left stop", Pieces("\\tx720", "x\\tab ", 2)},
        {"tabs under a centred stop", Pieces("\\tqc\\tx720", "x\\tab ", 2)},
        {"tabs under a right stop", Pieces("\\tqr\\tx720", "x\\tab ", 2)},
        {"tabs under a decimal stop", Pieces("\\tqdec\\tx720", "x\\tab ", 2)},
        {"tabs under a stop past the line", Pieces("\\tx31680", "\\tab ", 1)},
        {"embedded objects", Pieces("", "{\\object\\objemb\\objw150\\objh150{\\*\\objclass Paint.Picture}}", 1)},
    };
    // A thousand runs, each in a face of its own.
    shapes.push_back({"1,000 faces", [](int characters) {
                          QByteArray fonts, text;
                          const int each = qMax(1, characters / 1000);
                          for (int face = 1; face <= 1000; ++face) {
                              fonts += "{\\f" + QByteArray::number(face) + "\\fnil Face" + QByteArray::number(face) + ";}";
                              text += "{\\f" + QByteArray::number(face) + ' ' + Repeated("abc ", each / 4) +
                                      QByteArray(each % 4, 'x') + '}';
                          }
                          return Paragraph("", text, fonts);
                      }});
    return shapes;
}

// The median of three rounds of a timed step, in seconds.
double Median3(const std::function<double()> &round)
{
    double times[3] = {round(), round(), round()};
    std::sort(times, times + 3);
    return times[1];
}

double Seconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// The layout call: the text laid out whole at a cell's width, as a cell is
// measured or printed (TVorCustomRichEdit::MeasureHeight lays it out with
// layouts of its own).
double LayoutSeconds(const QByteArray &rtf, int &characters)
{
    TVorRichEdit edit;
    TCellRichEditView(edit).LoadRtf(rtf);
    characters = edit.TextLength();
    return Median3([&] {
        QElapsedTimer timer;
        timer.start();
        edit.MeasureHeight(400);
        return Seconds(timer);
    });
}

// The control's own layout, shown at a cell's width: what the cell's editor
// lays out when the caret goes to the text's end.
double EditorSeconds(const QByteArray &rtf)
{
    return Median3([&] {
        TVorRichEdit edit;
        edit.resize(400, 300);
        edit.show();
        QApplication::processEvents();
        TCellRichEditView(edit).LoadRtf(rtf);
        QElapsedTimer timer;
        timer.start();
        edit.moveCursor(QTextCursor::End);
        edit.ensureCursorVisible();
        return Seconds(timer);
    });
}

// The user's path through a cell of the text: the sheet painted, the
// cell's editor opened by a double click, the sheet printed to a PDF file.
struct TUserPath
{
    double Paint = 0, Editor = 0, Pdf = 0;
};

TUserPath UserPath(const QByteArray &rtf)
{
    TUserPath path;
    TVorGrid grid;
    QElapsedTimer timer;
    timer.start();
    ShowCell(grid, rtf);
    path.Paint = Seconds(timer);

    QTemporaryDir dir;
    TVorPrint print;
    print.SetVorGrid(&grid);
    print.SetShowProgress(false);
    PrintDevice::Select(PrintDevice::PdfFile(dir.filePath(QStringLiteral("cell.pdf"))));
    timer.restart();
    print.RunPrintJob();
    path.Pdf = Seconds(timer);
    PrintDevice::Select(nullptr);

    const QPoint at = grid.CellSpanRect(0, 0).center();
    Mouse(&grid, QEvent::MouseButtonPress, at, 1);
    Mouse(&grid, QEvent::MouseButtonRelease, at, 2);
    QApplication::processEvents();
    timer.restart();
    OpenByDoubleClick(grid, 0, 0);
    path.Editor = Seconds(timer);
    return path;
}

// Each shape at two sizes four times apart: the time a character takes to
// lay out, the growth from the smaller size to the larger, and the user's
// path at the larger.
int RunShapes(int smaller, const char *only)
{
    const int larger = 4 * smaller;
    const TTarget growth{TTarget::AtMost, 5, "x"};
    const TTarget second{TTarget::AtMost, 1, " s"};
    std::printf("each shape as one paragraph of %d and %d characters in a cell 400 pixels wide: the layout call (the "
                "text laid out whole, median of three), its time per character, its growth for 4 times the "
                "characters (%s), the larger in a second or less (%s); the control's own layout taking the caret to "
                "the text's end; and the user's path at the larger: the sheet painted, the PDF printed, the editor "
                "opened by a double click\n",
                smaller, larger, growth.Text().c_str(), second.Text().c_str());
    bool allMet = true;
    for (const TShape &shape : Shapes()) {
        if (only && !std::strstr(shape.Name, only))
            continue;
        if (std::getenv("BENCH_PATH_ONLY")) {
            const TUserPath path = UserPath(shape.Rtf(larger));
            std::printf("%s: paint %.1f ms pdf %.1f ms editor %.1f ms\n", shape.Name, path.Paint * 1e3, path.Pdf * 1e3,
                        path.Editor * 1e3);
            continue;
        }
        int characters[2] = {0, 0};
        double layout[2], editor[2];
        for (int size = 0; size < 2; ++size) {
            const QByteArray rtf = shape.Rtf(size == 0 ? smaller : larger);
            layout[size] = LayoutSeconds(rtf, characters[size]);
            editor[size] = EditorSeconds(rtf);
        }
        // Per character, so that sizes that are not quite 4 times apart
        // compare fairly.
        const double ratio = (layout[1] / characters[1]) / (layout[0] / characters[0]) * 4;
        const double perLarger = layout[1] * larger / characters[1];
        const TUserPath path = UserPath(shape.Rtf(larger));
        std::printf("%-34s %7d: %8.1f ms %6.3f us/char | %7d: %8.1f ms %6.3f us/char | growth %5.2fx %-7s | "
                    "%7d in %6.3f s %-7s | editor %7.1f ms, %7.1f ms | path: paint %6.1f ms, pdf %6.1f ms, "
                    "editor %7.1f ms\n",
                    shape.Name, characters[0], layout[0] * 1e3, layout[0] * 1e6 / characters[0], characters[1],
                    layout[1] * 1e3, layout[1] * 1e6 / characters[1], ratio, growth.Met(ratio), larger, perLarger,
                    second.Met(perLarger), editor[0] * 1e3, editor[1] * 1e3, path.Paint * 1e3, path.Pdf * 1e3,
                    path.Editor * 1e3);
        std::fflush(stdout);
        allMet = allMet && growth.MetBy(ratio) && second.MetBy(perLarger);
    }
    std::printf("all shapes: %s\n", allMet ? "met" : "not met");
    return 0;
}

// A key typed into a shown control, as the window system delivers it.
void Type(QWidget *widget, int key, const QString &text, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

// The median of the steps, each timed until the control has painted.
double MedianStep(QWidget *painted, int steps, const std::function<void(int)> &step)
{
    std::vector<double> times;
    for (int i = 0; i < steps; ++i) {
        PaintWatch watch(painted);
        QElapsedTimer timer;
        timer.start();
        step(i);
        watch.Wait(60000);
        times.push_back(Seconds(timer));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// A long document in the control shown at a cell editor's size, the caret
// taken to its end (Ctrl+End): the time of the first open, of a key typed
// there and of a step of a resize, each until the control has painted.
int RunEditing()
{
    const TTarget perStep{TTarget::Under, 20, " ms"};
    std::printf("a document in the shown control (400 x 300), Ctrl+End, then keys typed and the control resized a "
                "pixel a step (median of 9, each until painted; %s):\n",
                perStep.Text().c_str());
    struct TDocument
    {
        const char *Name;
        QByteArray Rtf;
    };
    const TDocument documents[] = {
        {"800,000 empty paragraphs", "{\\rtf1\\ansi " + Repeated("\\par", 800000) + '}'},
        {"100,000 one-line paragraphs", "{\\rtf1\\ansi " + Repeated("a line of text\\par ", 100000) + '}'},
    };
    bool allMet = true;
    for (const TDocument &document : documents) {
        TVorRichEdit edit;
        edit.resize(400, 300);
        QElapsedTimer timer;
        timer.start();
        TCellRichEditView(edit).LoadRtf(document.Rtf);
        {
            PaintWatch watch(edit.viewport());
            edit.show();
            watch.Wait();
        }
        const double open = Seconds(timer);
        edit.setFocus(Qt::OtherFocusReason);
        timer.restart();
        {
            PaintWatch watch(edit.viewport());
            Type(&edit, Qt::Key_End, QString(), Qt::ControlModifier);
            watch.Wait();
        }
        const double end = Seconds(timer);
        const int before = edit.TextLength();
        const double key = MedianStep(edit.viewport(), 9, [&](int) { Type(&edit, Qt::Key_X, QStringLiteral("x")); });
        if (edit.TextLength() != before + 9 || edit.textCursor().position() != edit.document()->characterCount() - 1) {
            std::fprintf(stderr, "%s: the keys did not go to the text's end\n", document.Name);
            return 1;
        }
        const double resize =
            MedianStep(edit.viewport(), 9, [&](int i) { edit.resize(399 - i, 300); });
        std::printf("%-28s open %7.1f ms, Ctrl+End %7.1f ms | a key %6.1f ms %-7s | a resize step %6.1f ms %s\n",
                    document.Name, open * 1e3, end * 1e3, key * 1e3, perStep.Met(key * 1e3), resize * 1e3,
                    perStep.Met(resize * 1e3));
        std::fflush(stdout);
        allMet = allMet && perStep.MetBy(key * 1e3) && perStep.MetBy(resize * 1e3);
    }
    std::printf("editing: %s\n", allMet ? "met" : "not met");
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
        return RunShapes(argc > 2 ? std::max(100, std::atoi(argv[2])) : 50000, argc > 3 ? argv[3] : nullptr);
    if (argc > 2 && std::strcmp(argv[1], "--save-template") == 0) {
        WriteTemplate(QString::fromLocal8Bit(argv[2]), argc > 3 ? std::max(1, std::atoi(argv[3])) : 100000);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--editing") == 0)
        return RunEditing();
    if (argc > 1 && std::strcmp(argv[1], "--designer") == 0)
        return RunDesigner(argc > 2 ? std::max(1, std::atoi(argv[2])) : 100000);
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::max(1, std::atoi(argv[i])));
    if (counts.empty()) {
        counts = {2500, 5000, 10000, 20000, 100000};
        const int failed = RunCounts(counts);
        return failed ? failed : RunEditing();
    }
    return RunCounts(counts);
}
