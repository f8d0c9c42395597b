// The designer's start-up and the opening of a large template, as a person
// sees them: from the program's first line to the main window's first paint,
// and from the Open command to the sheet painted with the template.
//
//   bench_designer [cells]   (10,000 cells by default; offscreen unless a
//                             display is named in QT_QPA_PLATFORM)

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "designer/FrmMain.h"
#include "designer/Program.h"
#include "model/CellInfo.h"
#include "platform/Prompts.h"
#include "sheet/VorGrids.h"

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

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int cells = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    const double appMs = sinceStart.nsecsElapsed() / 1e6;

    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("bench.ini"));
    std::unique_ptr<TFrmMain> window = StartProgram({}, settings);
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
    return 0;
}
