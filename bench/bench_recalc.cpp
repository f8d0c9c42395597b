// Recalculation time against the number of formula cells, beside LibreOffice
// Calc recalculating the same formulas.
//
// Each sheet holds numbers in column A and, row by row, two formula cells: a
// chain in column B (each cell reads the one above it and adds A) and a sum
// over up to ten cells of A in column C. The recalculation walks the formula
// list from its last entry, so the chain is first met at its bottom and every
// cell waits for the one above it.
//
// Usage: bench_recalc [--no-libreoffice] [--one-core] [formula cells ...];
// without sizes 2,500, 10,000, 100,000 and 1,000,000. Prints the time per
// formula cell of a forced recalculation, and LibreOffice's hard
// recalculation (XCalculatable.calculateAll) of the same sheet written as a
// flat OpenDocument file, through bench/libreoffice_recalc.py (python3-uno).
// The two take turns, A B A B, round after round; each side's turns give the
// minimum, median and maximum, and the ratio of the medians is the figure
// held to its target (0.5 at most, at every size): it holds under load,
// where the times themselves do not. The time per cell is held to be flat:
// a million formula cells take 1.2 times as long a cell as ten thousand at
// most. Each target is printed with whether the run met it. --one-core pins
// both processes to the same processor.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "bench/Target.h"
#include "model/CellRefs.h"
#include "sheet/VorGrids.h"

namespace {

// Our time over LibreOffice's, by medians, at every size.
const TTarget RatioTarget{TTarget::AtMost, 0.5};
// The time per cell of 1,000,000 formula cells over that of 10,000.
const TTarget FlatTarget{TTarget::AtMost, 1.2};

// The three cells of a row, in the sheet's formula language and in
// OpenFormula (the flat file's), side by side so that they stay the same.
struct TRowTexts
{
    int Number = 0;
    QString Chain;
    QString Sum;
    QString ChainOf;
    QString SumOf;
};

TRowTexts RowTexts(int r)
{
    TRowTexts texts;
    texts.Number = r % 97 + 1;
    const QString a = CellName(r, 0);
    const QString first = CellName(qMax(0, r - 9), 0);
    if (r == 0) {
        texts.Chain = u'=' + a;
        texts.ChainOf = QStringLiteral("of:=[.%1]").arg(a);
    } else {
        const QString above = CellName(r - 1, 1);
        texts.Chain = u'=' + above + u'+' + a;
        texts.ChainOf = QStringLiteral("of:=[.%1]+[.%2]").arg(above, a);
    }
    texts.Sum = QStringLiteral("=SUM(%1:%2)").arg(first, a);
    texts.SumOf = QStringLiteral("of:=SUM([.%1:.%2])").arg(first, a);
    return texts;
}

void BuildSheet(TVorGrid &grid, int formulaCells)
{
    const int rows = formulaCells / 2;
    grid.SetCols(3);
    grid.SetRows(rows);
    grid.BeginUpdate();
    for (int r = 0; r < rows; ++r) {
        const TRowTexts texts = RowTexts(r);
        grid.EnsureCell(r, 0)->SetText(QString::number(texts.Number));
        grid.EnsureCell(r, 1)->SetText(texts.Chain);
        grid.EnsureCell(r, 2)->SetText(texts.Sum);
    }
    grid.EndUpdate(); // the first recalculation
}

// The same sheet as a flat OpenDocument spreadsheet.
bool WriteFlatSheet(const QString &path, int formulaCells)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
               " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
               " xmlns:of=\"urn:oasis:names:tc:opendocument:xmlns:of:1.2\" office:version=\"1.2\""
               " office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">"
               "<office:body><office:spreadsheet><table:table table:name=\"Sheet1\">\n");
    QByteArray rows;
    for (int r = 0; r < formulaCells / 2; ++r) {
        const TRowTexts texts = RowTexts(r);
        rows += "<table:table-row><table:table-cell office:value-type=\"float\" office:value=\"" +
                QByteArray::number(texts.Number) + "\"/><table:table-cell table:formula=\"" +
                texts.ChainOf.toLatin1() + "\"/><table:table-cell table:formula=\"" + texts.SumOf.toLatin1() +
                "\"/></table:table-row>\n";
        if (rows.size() > (1 << 20)) {
            file.write(rows);
            rows.clear();
        }
    }
    file.write(rows);
    file.write("</table:table></office:spreadsheet></office:body></office:document>\n");
    return file.flush();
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

// LibreOffice behind bench/libreoffice_recalc.py, asked one line at a time.
class TLibreOffice
{
public:
    bool Start(const QStringList &files, int cpu)
    {
        const QString script = QStringLiteral(VOR_BENCH_SOURCE_DIR "/libreoffice_recalc.py");
        // Debian's own interpreter holds python3-uno; another one first on
        // the path may not.
        const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                      : QStringLiteral("python3");
        QStringList arguments{script};
        if (cpu >= 0)
            arguments << QStringLiteral("--cpu") << QString::number(cpu);
        arguments << files;
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(python, arguments);
        if (!m_process.waitForStarted())
            return false;
        return Answer() == QLatin1String("ready");
    }

    ~TLibreOffice()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.write("quit\n");
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(120000))
            m_process.kill();
    }

    // Milliseconds per pass; negative when it failed.
    double Time(int file, int passes)
    {
        bool ok = false;
        const double ms = Ask(QStringLiteral("time %1 %2").arg(file).arg(passes)).toDouble(&ok);
        return ok ? ms : -1;
    }

    double Value(int file, int col, int row)
    {
        return Ask(QStringLiteral("value %1 %2 %3").arg(file).arg(col).arg(row)).toDouble();
    }

private:
    QString Ask(const QString &request)
    {
        m_process.write((request + u'\n').toLatin1());
        return Answer();
    }

    // One line of the script's output: loading a million cells takes
    // LibreOffice a while.
    QString Answer()
    {
        while (!m_process.canReadLine()) {
            if (m_process.state() == QProcess::NotRunning || !m_process.waitForReadyRead(1800000))
                return QString();
        }
        const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
        if (line.startsWith(QLatin1String("error")))
            std::fprintf(stderr, "LibreOffice: %s\n", qPrintable(line));
        return line;
    }

    QProcess m_process;
};

struct TTurns
{
    std::vector<double> Ms;
    double Min() const { return *std::min_element(Ms.begin(), Ms.end()); }
    double Max() const { return *std::max_element(Ms.begin(), Ms.end()); }
    double Median() const
    {
        std::vector<double> sorted = Ms;
        std::sort(sorted.begin(), sorted.end());
        const size_t n = sorted.size();
        return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }
};

// The last processor this process may run on.
int PinnedProcessor()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return -1;
    for (int cpu = CPU_SETSIZE - 1; cpu >= 0; --cpu)
        if (CPU_ISSET(cpu, &set))
            return cpu;
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<int> sizes;
    bool libreOffice = true;
    int cpu = -1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-libreoffice") == 0) {
            libreOffice = false;
        } else if (std::strcmp(argv[i], "--one-core") == 0) {
            cpu = PinnedProcessor();
        } else {
            const int cells = std::atoi(argv[i]);
            if (cells >= 2)
                sizes.push_back(cells);
        }
    }
    if (cpu >= 0) {
        // Before any thread starts, so that all of them stay there.
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(cpu, &set);
        sched_setaffinity(0, sizeof set, &set);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (sizes.empty())
        sizes = {2500, 10000, 100000, 1000000};

    struct TSize
    {
        int Cells = 0;
        std::unique_ptr<TVorGrid> Grid;
        TTurns Ours;
        TTurns Theirs;
    };
    std::vector<TSize> measured;
    for (const int cells : sizes) {
        measured.push_back({cells, std::make_unique<TVorGrid>(), {}, {}});
        BuildSheet(*measured.back().Grid, cells);
    }

    QTemporaryDir folder;
    std::unique_ptr<TLibreOffice> office;
    if (libreOffice) {
        QStringList files;
        for (const TSize &size : measured) {
            files << folder.filePath(QStringLiteral("sheet%1.fods").arg(size.Cells));
            if (!WriteFlatSheet(files.back(), size.Cells))
                files.clear();
        }
        office = std::make_unique<TLibreOffice>();
        if (files.isEmpty() || !office->Start(files, cpu)) {
            std::fprintf(stderr, "LibreOffice is left out: it could not be started (soffice, python3-uno)\n");
            office.reset();
        }
    }

    // The sides and the sizes take turns, round after round, so that a busy
    // spell of a shared machine falls on all of them alike. A turn times
    // about a million formula evaluations in a row (one pass of the largest
    // sheet, a hundred of a sheet of ten thousand), so that every size's time
    // is taken over as long a stretch as the others; a small sheet's turn
    // thus runs with its cells in the cache, once its first pass brought them
    // back.
    constexpr int Rounds = 8;
    constexpr int CellsPerTurn = 1000000;
    for (int round = 0; round < Rounds; ++round) {
        for (size_t i = 0; i < measured.size(); ++i) {
            TSize &size = measured[i];
            const int passes = std::max(1, CellsPerTurn / size.Cells);
            size.Ours.Ms.push_back(TimeRecalc(*size.Grid, passes));
            if (office) {
                const double ms = office->Time(int(i), passes);
                if (ms < 0) {
                    std::fprintf(stderr, "LibreOffice failed: its figures are left out\n");
                    office.reset();
                    for (TSize &other : measured)
                        other.Theirs.Ms.clear();
                } else {
                    size.Theirs.Ms.push_back(ms);
                }
            }
        }
    }

    std::printf("microseconds per formula cell, min / median / max of %d turns%s\n", Rounds,
                cpu >= 0 ? ", both on one processor" : "");
    std::printf("%14s %26s %26s %8s %8s  %s\n", "formula cells", "ours", "LibreOffice", "median", "min",
                RatioTarget.Text().c_str());
    std::map<int, double> perCellOf;
    double worstRatio = 0;
    for (size_t i = 0; i < measured.size(); ++i) {
        const TSize &size = measured[i];
        const auto perCell = [&](double ms) { return ms * 1000 / size.Cells; };
        perCellOf[size.Cells] = perCell(size.Ours.Median());
        std::printf("%14d %8.3f %8.3f %8.3f", size.Cells, perCell(size.Ours.Min()), perCell(size.Ours.Median()),
                    perCell(size.Ours.Max()));
        if (!size.Theirs.Ms.empty()) {
            const double ratio = size.Ours.Median() / size.Theirs.Median();
            worstRatio = std::max(worstRatio, ratio);
            std::printf(" %8.3f %8.3f %8.3f %8.2f %8.2f  %s", perCell(size.Theirs.Min()), perCell(size.Theirs.Median()),
                        perCell(size.Theirs.Max()), ratio, size.Ours.Min() / size.Theirs.Min(), RatioTarget.Met(ratio));
        }
        std::printf("\n");
    }
    std::printf("(median, min: our time over LibreOffice's)\n");
    for (size_t i = 0; i < measured.size(); ++i) {
        const TSize &size = measured[i];
        const int rows = size.Cells / 2;
        const double ours = size.Grid->GetCell(rows - 1, 1)->GetCellValue().AsDouble();
        std::printf("%14d chain end %.0f", size.Cells, ours);
        if (office)
            std::printf(", LibreOffice's %.0f", office->Value(int(i), 1, rows - 1));
        std::printf("\n");
    }
    // The figures the recalculation is held to.
    if (worstRatio > 0)
        std::printf("largest ratio to LibreOffice: %.2f (at every size: %s)\n", worstRatio,
                    RatioTarget.Verdict(worstRatio).c_str());
    if (perCellOf.count(10000) && perCellOf.count(1000000)) {
        const double growth = perCellOf[1000000] / perCellOf[10000];
        std::printf("1,000,000 against 10,000: %.2f times the time per cell (flat: %s)\n", growth,
                    FlatTarget.Verdict(growth).c_str());
    }
    return 0;
}
