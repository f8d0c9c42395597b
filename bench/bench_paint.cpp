// Painting a full 1920 x 1080 view of a styled sheet: mixed fonts and sizes,
// coloured cells, wrapped, turned and vertical text, frames, currency digit
// columns, capital amounts, dates and merged ranges. Prints milliseconds per
// full frame (the back buffer rendered and copied to the window), the back
// buffer's rendering timed alone twice: in a loop of renders only (caches
// warm from the render before) and between frames shown, as a real frame
// renders it after the copy of the last one; and per frame after one cell's
// text changed (which repaints only that cell's rectangle: the rectangle and
// the cells painted are printed too). Last, a one-line cell of 2,000,000
// characters placed left, centred and right is repainted after each change
// of its text: painting costs what shows of a long text, not the whole text.
//
// The measures take turns round by round (a round times 100 frames of each,
// and 500 one-cell changes), so that a machine busy with other work slows
// them alike; each is printed as the median of the rounds in wall-clock time
// with the fastest and slowest round, and the processor time of the painting
// thread (the workers that paint stripes of a full frame not counted).
//
//   bench_paint [rounds]         the timings (6 rounds by default)
//   bench_paint --grab F         the timings, then the view saved as an image F
//   bench_paint --save-demo F    writes a small demo template to F and ends
//   bench_paint --render-only N  renders the back buffer N times, for profilers

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "platform/Dpi.h"
#include "platform/picture/Picture.h"
#include "sheet/VorGrids.h"

namespace {

constexpr int Rows = 120;
constexpr int Cols = 40;

// Counts the cells painted, to show what a one-cell change repaints (a cell
// that crosses the edge of two stripes of a full repaint counts twice).
class TCountingGrid : public TVorGrid
{
public:
    bool PaintCell(Canvas &canvas, TCellInfo *cell, int xOff, int yOff, bool blackLines) override
    {
        ++Painted;
        return TVorGrid::PaintCell(canvas, cell, xOff, yOff, blackLines);
    }
    // Counted from the threads that paint stripes of the view.
    std::atomic<int> Painted = 0;
};

FontData Font(const char16_t *name, int size, int style = 0, TColor color = clBlack)
{
    FontData font;
    font.Name = QString::fromUtf16(name);
    font.Size = size;
    font.Style = style;
    font.Color = color;
    return font;
}

// A small picture: a colour gradient with a dark ring, as BMP bytes.
QByteArray PictureBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(255 * x / width, 128 + 127 * y / height, 200));
    QPainter painter(&image);
    painter.setPen(QPen(Qt::darkBlue, 2));
    painter.drawEllipse(QRect(2, 2, width - 5, height - 5));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

void Frame(TCellInfo &cell, int width, TColor color)
{
    cell.SetLeftFrame(true);
    cell.SetTopFrame(true);
    cell.SetRightFrame(true);
    cell.SetBottomFrame(true);
    cell.SetLeftFrameWidth(width);
    cell.SetTopFrameWidth(width);
    cell.SetRightFrameWidth(width);
    cell.SetBottomFrameWidth(width);
    cell.SetLeftFrameColor(color);
    cell.SetTopFrameColor(color);
    cell.SetRightFrameColor(color);
    cell.SetBottomFrameColor(color);
}

// Every cell has a text and a look of its own; one cell in six is framed,
// one column holds amounts in digit columns, blocks of 2 x 3 cells are merged.
void BuildStyledSheet(TVorGrid &grid)
{
    grid.SetGridType(gtExcel);
    grid.SetCols(Cols);
    grid.SetRows(Rows);
    grid.BeginUpdate();
    const QByteArray picture = PictureBytes(32, 20);
    const FontData fonts[] = {Font(u"宋体", 9), Font(u"黑体", 12, fsBold, clNavy), Font(u"Arial", 10, fsItalic),
                              Font(u"楷体_GB2312", 11, 0, clMaroon), Font(u"Times New Roman", 9, fsBold)};
    for (int r = 0; r < Rows; ++r) {
        for (int c = 0; c < Cols; ++c) {
            TCellInfo &cell = *grid.EnsureCell(r, c);
            const int kind = (r * 7 + c) % 10;
            cell.SetBackColor(TColor(0xFFFFFF - ((r + c) % 4) * 0x0F0A05));
            if (c % 5 == 1)
                cell.SetFont(fonts[(r + c) % 5]);
            switch (kind) {
            case 0:
                cell.SetText(QStringLiteral("患者姓名"));
                break;
            case 1:
                cell.SetValueType(vtFloat);
                cell.SetThousandSept(true);
                cell.SetText(QString::number(r * 1234.5 + c));
                cell.SetHorAlignment(taRightJustify);
                break;
            case 2:
                cell.SetWordWrap(true);
                cell.SetText(QStringLiteral("肝脏形态大小正常，包膜光滑"));
                break;
            case 3:
                cell.SetValueType(vtCurrency);
                cell.SetText(QString::number(r * 10.25 + c));
                break;
            case 4:
                cell.SetValueType(vtChineseShortCurr);
                cell.SetText(QString::number(r * 3 + c));
                break;
            case 5:
                cell.SetValueType(vtChineseDate);
                cell.SetText(QStringLiteral("2009-09-08"));
                break;
            case 6:
                cell.SetText(QStringLiteral("Echo %1").arg(r));
                cell.SetHorAlignment(taCenter);
                break;
            case 7:
                cell.SetFontAngle(90);
                cell.SetText(QStringLiteral("90°"));
                break;
            case 8:
                cell.SetValueType(vtPercent);
                cell.SetText(QString::number((r % 100) / 100.0));
                break;
            default:
                cell.SetText(QStringLiteral("Liver %1-%2").arg(r).arg(c));
                break;
            }
            if ((r + c) % 6 == 0)
                Frame(cell, 1 + (r + c) % 3, TColor(0x203040 * ((r % 3) + 1)));
            // Pictures, check boxes and radio items among the texts.
            switch ((r * 3 + c) % 17) {
            case 4:
                cell.GetGraphic().LoadFromBytes(picture);
                cell.SetStretch(true);
                cell.SetStretchFine(r % 2 == 0);
                break;
            case 9:
                cell.SetCellType(ctCheckBox);
                cell.SetChecked(r % 2 == 0);
                break;
            case 13:
                cell.SetCellType(ctRadioButton);
                cell.SetItems(QStringList{QStringLiteral("正常"), QStringLiteral("异常")});
                cell.SetItemIndex(r % 2);
                break;
            default:
                break;
            }
        }
    }
    for (int r = 2; r + 1 < Rows; r += 10)
        for (int c = 3; c + 2 < Cols; c += 12)
            grid.MergeCells(r, c, r + 1, c + 2);
    grid.EndUpdate();
}

// A small report-like template: merged title, wrapped findings, a turned
// label, vertical text, amounts in digit columns and in capital numerals.
void BuildDemoTemplate(TVorGrid &grid)
{
    grid.SetCols(7);
    grid.SetRows(9);
    grid.BeginUpdate();
    for (int c = 0; c < 7; ++c)
        grid.SetColWidth(c, c == 6 ? 150 : 110);
    grid.SetRowHeight(0, 40);
    grid.SetRowHeight(3, 60);
    grid.SetRowHeight(4, 90);
    grid.MergeCells(0, 0, 0, 6);
    TCellInfo &title = *grid.EnsureCell(0, 0);
    title.SetText(QStringLiteral("超声诊断报告单"));
    title.SetFont(Font(u"黑体", 18, fsBold, clNavy));
    title.SetHorAlignment(taCenter);
    title.SetBackColor(TColor(0xF5E6D8));

    const QStringList labels = {QStringLiteral("姓名"), QStringLiteral("张三"),     QStringLiteral("性别"),
                                QStringLiteral("男"),   QStringLiteral("检查日期"), QStringLiteral("2009-09-08")};
    for (int c = 0; c < labels.size(); ++c) {
        TCellInfo &cell = *grid.EnsureCell(1, c);
        cell.SetText(labels[c]);
        if (c % 2 == 0)
            cell.SetBackColor(TColor(0xEEEEEE));
    }
    grid.EnsureCell(1, 5)->SetValueType(vtChineseDate);

    TCellInfo &amountLabel = *grid.EnsureCell(2, 0);
    amountLabel.SetText(QStringLiteral("金额"));
    TCellInfo &amount = *grid.EnsureCell(2, 1);
    grid.MergeCells(2, 1, 2, 2);
    amount.SetValueType(vtCurrency);
    amount.SetText(QStringLiteral("12345.67"));
    TCellInfo &capitals = *grid.EnsureCell(2, 3);
    grid.MergeCells(2, 3, 2, 4);
    capitals.SetValueType(vtChineseCurrency);
    capitals.SetText(QStringLiteral("12345.67"));
    TCellInfo &words = *grid.EnsureCell(2, 5);
    grid.MergeCells(2, 5, 2, 6);
    words.SetValueType(vtChineseShortCurr);
    words.SetText(QStringLiteral("12345.67"));

    TCellInfo &turned = *grid.EnsureCell(3, 0);
    turned.SetFontAngle(45);
    turned.SetText(QStringLiteral("转角 45°"));
    TCellInfo &upright = *grid.EnsureCell(3, 1);
    upright.SetVerticalText(true);
    upright.SetVerticalTextSpace(0);
    upright.SetText(QStringLiteral("竖排(文字)"));
    TCellInfo &diagonal = *grid.EnsureCell(3, 2);
    diagonal.SetLeftText(QStringLiteral("项目"));
    diagonal.SetRightText(QStringLiteral("日期"));
    TCellInfo &shrunk = *grid.EnsureCell(3, 3);
    shrunk.SetShrinkToFit(true);
    shrunk.SetText(QStringLiteral("缩小字体以适合单元格宽度"));
    TCellInfo &percent = *grid.EnsureCell(3, 4);
    percent.SetValueType(vtPercent);
    percent.SetText(QStringLiteral("0.256"));

    TCellInfo &findingsLabel = *grid.EnsureCell(4, 0);
    findingsLabel.SetText(QStringLiteral("超声所见"));
    findingsLabel.SetVerAlignment(vtaTop);
    grid.MergeCells(4, 1, 6, 6);
    TCellInfo &findings = *grid.EnsureCell(4, 1);
    findings.SetWordWrap(true);
    findings.SetVerAlignment(vtaTop);
    findings.SetText(QStringLiteral("肝脏形态大小正常，包膜光滑，实质回声均匀，肝内管道结构清晰。"
                                    "胆囊大小正常，壁光滑，腔内未见异常回声。The liver is normal in size "
                                    "and shape, with a smooth capsule and an even echo texture."));
    Frame(findings, 2, TColor(0x804000));

    // The first rows as a table in a 2-pixel navy frame, merged cells inside.
    for (int c = 0; c < 7; ++c) {
        TCellInfo &top = *grid.EnsureCell(1, c);
        top.SetTopFrame(true), top.SetTopFrameWidth(2), top.SetTopFrameColor(clNavy);
        TCellInfo &bottom = *grid.EnsureCell(3, c);
        bottom.SetBottomFrame(true), bottom.SetBottomFrameWidth(2), bottom.SetBottomFrameColor(clNavy);
    }
    for (int r = 1; r <= 3; ++r) {
        TCellInfo &left = *grid.EnsureCell(r, 0);
        left.SetLeftFrame(true), left.SetLeftFrameWidth(2), left.SetLeftFrameColor(clNavy);
        TCellInfo &right = *grid.EnsureCell(r, 6);
        right.SetRightFrame(true), right.SetRightFrameWidth(2), right.SetRightFrameColor(clNavy);
    }
    // Frames of every width crossing, marks and a picture.
    grid.SetRowHeight(7, 50);
    grid.SetRowHeight(8, 70);
    const TColor colours[3] = {clRed, clBlue, TColor(0x008000)};
    for (int w = 1; w <= 3; ++w) {
        TCellInfo &framed = *grid.EnsureCell(7, w - 1);
        framed.SetText(QStringLiteral("%1 像素").arg(w));
        framed.SetHorAlignment(taCenter);
        Frame(framed, w, colours[w - 1]);
    }
    TCellInfo &checked = *grid.EnsureCell(7, 3);
    checked.SetCellType(ctCheckBox);
    checked.SetChecked(true);
    TCellInfo &unchecked = *grid.EnsureCell(8, 3);
    unchecked.SetCellType(ctCheckBox);
    TCellInfo &radio = *grid.EnsureCell(7, 4);
    radio.SetCellType(ctRadioButton);
    radio.SetItems(QStringList{QStringLiteral("正常"), QStringLiteral("异常")});
    radio.SetItemIndex(0);
    radio.SetGraphicHorAlign(taLeftJustify);
    radio.SetGraphicVerAlign(vtaTop);
    grid.MergeCells(8, 0, 8, 2);
    TCellInfo &picture = *grid.EnsureCell(8, 0);
    picture.GetGraphic().LoadFromBytes(PictureBytes(96, 48));
    picture.SetStretch(true);
    picture.SetStretchFine(true);
    Frame(picture, 3, TColor(0x008000));
    TCellInfo &tiled = *grid.EnsureCell(8, 5);
    grid.MergeCells(8, 5, 8, 6);
    tiled.GetGraphic().LoadFromBytes(PictureBytes(24, 16));
    tiled.SetTileGraphic(true);
    Frame(tiled, 1, clBlack);
    grid.EndUpdate();
}

// Processor time of this thread: on a busy machine the wall clock also counts
// the time other work took the processor away.
double ThreadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Milliseconds per repetition of each round, wall clock and processor.
struct TRounds
{
    std::vector<double> Wall;
    std::vector<double> Processor;

    static double Median(std::vector<double> v)
    {
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    // Times `repeat` runs of work as one round.
    void Time(int repeat, const std::function<void()> &work)
    {
        QElapsedTimer timer;
        const double processor = ThreadMilliseconds();
        timer.start();
        for (int i = 0; i < repeat; ++i)
            work();
        Wall.push_back(double(timer.nsecsElapsed()) / 1e6 / repeat);
        Processor.push_back((ThreadMilliseconds() - processor) / repeat);
    }
    // "median ms (min .., max ..)"
    std::string Text() const
    {
        char text[96];
        std::snprintf(text, sizeof text, "%.3f ms (min %.3f, max %.3f)", Median(Wall),
                      *std::min_element(Wall.begin(), Wall.end()), *std::max_element(Wall.begin(), Wall.end()));
        return text;
    }
    double ProcessorMs() const { return Median(Processor); }
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ScreenDpi::SetOverride(96, 96);
    Picture::SetDecoderLimit();

    const QStringList arguments = app.arguments();
    if (arguments.size() > 2 && arguments.at(1) == QLatin1String("--save-demo")) {
        TVorGrid demo;
        BuildDemoTemplate(demo);
        demo.SaveToFile(arguments.at(2));
        std::printf("demo template written to %s\n", qPrintable(arguments.at(2)));
        return 0;
    }

    TCountingGrid grid;
    // As the designer paints.
    grid.SetParallelPaint(!qEnvironmentVariableIsSet("BENCH_SERIAL"));
    BuildStyledSheet(grid);
    grid.resize(1920, 1080);
    grid.show();
    QApplication::processEvents();

    // Full frames: the whole view rendered and shown.
    for (int i = 0; i < 5; ++i)
        grid.repaint();
    if (arguments.size() > 2 && arguments.at(1) == QLatin1String("--render-only")) {
        // For profilers: only the back buffer, the given number of times.
        for (int i = 0, n = arguments.at(2).toInt(); i < n; ++i)
            grid.PaintBackBuffer();
        return 0;
    }
    const int rounds = arguments.size() == 2 ? qMax(1, arguments.at(1).toInt()) : 6;
    constexpr int Frames = 100;
    constexpr int CellChanges = 500;
    // One cell changes: the repaint record hands its rectangle to the
    // widget, and the paint that follows renders only that.
    QRect damaged;
    grid.RepaintRecord().AddListener([&](const TRepaintEntry &entry) { damaged |= entry.Rect; });
    TCellInfo *cell = grid.GetCell(10, 8);
    int change = 0;
    int cellsPerFrame = 0;
    double cellsPerChange = 0;
    TRounds full, loop, between, one;
    for (int round = 0; round < rounds; ++round) {
        grid.Painted = 0;
        full.Time(Frames, [&] { grid.repaint(); });
        cellsPerFrame = grid.Painted / Frames;
        // The back buffer rendered over and over with nothing in between.
        loop.Time(Frames, [&] { grid.PaintBackBuffer(); });
        // The back buffer rendered each time after a frame was shown, as the
        // next frame finds the caches; the shown frames are not timed.
        QElapsedTimer timer;
        qint64 renderNs = 0;
        double renderProcessor = 0;
        for (int i = 0; i < Frames; ++i) {
            grid.repaint();
            const double processor = ThreadMilliseconds();
            timer.start();
            grid.PaintBackBuffer();
            renderNs += timer.nsecsElapsed();
            renderProcessor += ThreadMilliseconds() - processor;
        }
        between.Wall.push_back(double(renderNs) / 1e6 / Frames);
        between.Processor.push_back(renderProcessor / Frames);
        grid.Painted = 0;
        one.Time(CellChanges, [&] {
            damaged = QRect();
            cell->SetText(QString::number(change++));
            grid.repaint(damaged);
        });
        cellsPerChange = double(grid.Painted) / CellChanges;
    }

    if (arguments.size() > 2 && arguments.at(1) == QLatin1String("--grab"))
        grid.BackBuffer().save(arguments.at(2));

    const QRect oneDamaged = damaged;
    // A one-line cell of a very long text, its first character changed
    // before each repaint (the part that shows changes where it is placed
    // left or centred).
    constexpr qsizetype LongTextLength = 2000000;
    const QString longText =
        QStringLiteral("检查所见 Long line 0123456789 ").repeated(LongTextLength / 20 + 1).left(LongTextLength);
    TCellInfo *longCell = grid.GetCell(12, 3);
    longCell->SetFontAngle(0);
    longCell->SetWordWrap(false);
    longCell->SetAutoHeight(false);
    longCell->SetValueType(vtString);
    const TAlignment placements[] = {taLeftJustify, taCenter, taRightJustify};
    TRounds longRounds[3];
    int longChange = 0;
    for (int round = 0; round < rounds; ++round) {
        for (int p = 0; p < 3; ++p) {
            longCell->SetHorAlignment(placements[p]);
            longRounds[p].Time(10, [&] {
                damaged = QRect();
                longCell->SetText(QString(QChar(u'A' + longChange++ % 26)) + longText.mid(1));
                grid.repaint(damaged);
            });
        }
    }

    std::printf("view 1920 x 1080, %d x %d cells, %d cells painted per full frame, %d rounds\n", Rows, Cols,
                cellsPerFrame, rounds);
    std::printf("full frame:      %s, processor %.3f ms\n", full.Text().c_str(), full.ProcessorMs());
    std::printf("back buffer:     %s rendered between shown frames, %s rendered in a loop of renders\n",
                between.Text().c_str(), loop.Text().c_str());
    std::printf("one-cell change: %s, processor %.3f ms (repaints %d x %d pixels, %.1f cells)\n", one.Text().c_str(),
                one.ProcessorMs(), oneDamaged.width(), oneDamaged.height(), cellsPerChange);
    const char *const placementNames[] = {"left", "centred", "right"};
    for (int p = 0; p < 3; ++p)
        std::printf("long one-line text (%lld characters, %s): %s per change and repaint\n",
                    static_cast<long long>(LongTextLength), placementNames[p], longRounds[p].Text().c_str());
    return 0;
}
