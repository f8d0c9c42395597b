// Reading RTF: documents of many empty paragraphs and of long bulleted and
// numbered lists, each at its size and at a quarter of it, so that the
// growth shows whether the time follows the count (a reader linear in it
// grows 4 times from the quarter to the whole).
//
//   read:    ReadRtf into a document of its own, which nothing has laid out;
//   control: the same bytes loaded into a shown rich-text control through
//            its Lines, as a rich-text cell's text is, until the control has
//            laid out what it shows and told its size (the paragraphs below
//            counted a line each until they are shown).
//
// Each figure is the median of the rounds with the fastest and slowest; the
// memory is that of the first round, over what the process held before it:
// the resident memory the document or the control holds once it is done
// (VmRSS while it still lives), and the peak of it while it reads (VmHWM).
//
//   bench_rtf [rounds] [paragraphs [list items]]
//       (3 rounds; 2,000,000 empty paragraphs and 100,000 list items)

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <malloc.h>

#include "bench/ResidentMemory.h"
#include "platform/ByteStream.h"
#include "platform/Dpi.h"
#include "richtext/RichEditStrings.h"
#include "richtext/RtfReader.h"
#include "richtext/VorRichEdit.h"

namespace {

QByteArray EmptyParagraphs(int count)
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}\r\n";
    rtf.reserve(rtf.size() + qsizetype(count) * 4 + 1);
    for (int i = 0; i < count; ++i)
        rtf += "\\par";
    rtf += '}';
    return rtf;
}

// Paragraphs of one bulleted list, as \pn groups give them.
QByteArray BulletItems(int count)
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}\r\n";
    for (int i = 0; i < count; ++i)
        rtf += "{\\*\\pn\\pnlvlblt\\pnindent0{\\pntxtb\\u8226?}}\\li360 \\'cf\\'ee\\par\r\n";
    rtf += '}';
    return rtf;
}

// Paragraphs of one numbered list, through the list table.
QByteArray NumberedItems(int count)
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}\r\n"
                     "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1}\\listid7}}\r\n"
                     "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}\r\n";
    for (int i = 0; i < count; ++i)
        rtf += "\\pard\\ls1\\ilvl0\\li360 item\\par\r\n";
    rtf += '}';
    return rtf;
}

// Paragraphs read, and those a control shows (-1: no control); the
// resident memory while the document or control still lived (-1: not
// taken).
struct TCount
{
    int Blocks = 0;
    int Shown = -1;
    long long ResidentKb = -1;
};

struct TFigure
{
    double Median = 0, Fastest = 0, Slowest = 0; // seconds
    double PeakMb = -1;
    double HeldMb = -1;
    TCount Count;
};

TFigure Measure(int rounds, const std::function<TCount()> &work)
{
    std::vector<double> times;
    TFigure figure;
    for (int round = 0; round < rounds; ++round) {
        malloc_trim(0); // what earlier work freed goes back first
        const bool peakKnown = round == 0 && ResetResidentPeak();
        const long long before = StatusKilobytes("VmRSS");
        QElapsedTimer timer;
        timer.start();
        figure.Count = work();
        times.push_back(double(timer.nsecsElapsed()) / 1e9);
        const long long peak = StatusKilobytes("VmHWM");
        if (peakKnown && before >= 0 && peak >= before)
            figure.PeakMb = double(peak - before) / 1024.0;
        if (round == 0 && before >= 0 && figure.Count.ResidentKb >= 0) {
            figure.HeldMb = double(figure.Count.ResidentKb - before) / 1024.0;
            // The kernel counts resident pages in batches per thread: the
            // peak read last can fall a little short of what was held.
            if (figure.PeakMb >= 0)
                figure.PeakMb = std::max(figure.PeakMb, figure.HeldMb);
        }
    }
    std::sort(times.begin(), times.end());
    figure.Median = times[times.size() / 2];
    figure.Fastest = times.front();
    figure.Slowest = times.back();
    return figure;
}

TCount ReadIntoDocument(const QByteArray &rtf)
{
    QTextDocument document;
    ReadRtf(rtf, document);
    return {document.blockCount(), -1, StatusKilobytes("VmRSS")};
}

TCount LoadIntoControl(const QByteArray &rtf)
{
    TVorRichEdit edit;
    edit.resize(400, 300);
    edit.show();
    MemoryStream stream(rtf);
    edit.Lines().SetStreamFormat(sfRichText);
    edit.Lines().LoadFromStream(stream);
    edit.document()->documentLayout()->documentSize();
    TCount count{edit.document()->blockCount(), 0};
    for (QTextBlock block = edit.document()->begin(); block.isValid() && block.isVisible(); block = block.next())
        ++count.Shown;
    count.ResidentKb = StatusKilobytes("VmRSS");
    return count;
}

void Report(const char *what, const char *how, int count, const TFigure &whole, const TFigure &quarter, qsizetype bytes)
{
    const auto megabytes = [](double mb) {
        char text[24];
        std::snprintf(text, sizeof text, mb < 0 ? "      ?" : "%+7.1f", mb);
        return std::string(text);
    };
    std::printf("%-18s %-8s %9d: %8.3f s (%.3f .. %.3f)  %6.2f us each  holds %s MB, peak %s MB for %.1f MB of RTF;"
                "  1/4: %7.3f s  growth %.2f\n",
                what, how, count, whole.Median, whole.Fastest, whole.Slowest, whole.Median * 1e6 / count,
                megabytes(whole.HeldMb).c_str(), megabytes(whole.PeakMb).c_str(), double(bytes) / (1024.0 * 1024.0),
                quarter.Median, whole.Median / quarter.Median);
    if (whole.Count.Blocks < count)
        std::printf("  (only %d paragraphs read)\n", whole.Count.Blocks);
    if (whole.Count.Shown >= 0 && whole.Count.Shown < whole.Count.Blocks)
        std::printf("  (%d paragraphs shown, %d at a quarter: the rest lies past the layout's bounds)\n",
                    whole.Count.Shown, quarter.Count.Shown);
    std::fflush(stdout);
}

void Run(const char *what, const std::function<QByteArray(int)> &make, int count, int rounds)
{
    const QByteArray whole = make(count);
    const QByteArray quarter = make(count / 4);
    const TFigure readQuarter = Measure(rounds, [&] { return ReadIntoDocument(quarter); });
    const TFigure read = Measure(rounds, [&] { return ReadIntoDocument(whole); });
    Report(what, "read", count, read, readQuarter, whole.size());
    const TFigure loadQuarter = Measure(rounds, [&] { return LoadIntoControl(quarter); });
    const TFigure load = Measure(rounds, [&] { return LoadIntoControl(whole); });
    Report(what, "control", count, load, loadQuarter, whole.size());
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ScreenDpi::SetOverride(96, 96);
    int rounds = 3;
    int paragraphs = 2000000;
    int items = 100000;
    if (argc > 1)
        rounds = std::max(1, std::atoi(argv[1]));
    if (argc > 2)
        paragraphs = std::max(4, std::atoi(argv[2]));
    if (argc > 3)
        items = std::max(4, std::atoi(argv[3]));

    Run("empty paragraphs", EmptyParagraphs, paragraphs, rounds);
    Run("bulleted items", BulletItems, items, rounds);
    Run("numbered items", NumberedItems, items, rounds);
    return 0;
}
