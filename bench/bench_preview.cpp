// The print preview: opening it on a template of 10,000 rows until its first
// page is on screen, turning to page 500, and following a large paste.
//
// Prints, each the fastest of three rounds:
//   open: binding a new preview, counting the pages and painting page 1 into
//     its panel (the pagination alone beside it);
//   turn to page 500: painting a page not yet shown and putting it on screen,
//     at the view scale 100 % and 200 %;
//   turn back: a page shown before (from the preview's cache);
//   follow a paste: a preview open beside 200,000 rows x 8 when a paste
//     writes every cell, from the paste's end until the page shown is laid
//     out and painted anew (the pagination and the painting beside it).
// With --screenshot FILE [TAG] it instead shows the preview of a three-page
// report template at the scale menu's item TAG (default 100) on the current
// display and writes the window's picture to FILE.

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <ctime>

#include "model/SheetModel.h"
#include "platform/canvas/Canvas.h"
#include "platform/Dpi.h"
#include "print/VorPreview.h"
#include "print/VorPrint.h"
#include "stream/Template.h"

namespace {
constexpr int Rounds = 3;
constexpr int Cols = 8;

void BuildSheet(TSheetModel &sheet, int rows)
{
    sheet.SetGridType(gtExcel);
    sheet.SetCols(Cols);
    sheet.SetRows(rows);
    sheet.BeginUpdate();
    for (int c = 0; c < Cols; ++c)
        sheet.SetColWidth(c, 80);
    for (int r = 0; r < rows; ++r) {
        sheet.SetRowHeight(r, 50);
        for (int c = 0; c < Cols; ++c) {
            TCellInfo &cell = *sheet.EnsureCell(r, c);
            cell.SetText(c == 0 ? QStringLiteral("第%1行").arg(r + 1) : QString::number((r * 7 + c) % 1000 + 0.25));
            cell.SetHorAlignment(c == 0 ? taLeftJustify : taRightJustify);
            cell.SetBottomFrame(true);
            cell.SetLeftFrame(true);
        }
    }
    sheet.EndUpdate();
}

void SetSections(TVorPrint &print)
{
    TPageHeaderParams header;
    header.LeftText = QStringLiteral("禾曦医院 超声科");
    header.RightText = QStringLiteral("检查日期：2024-05-06");
    print.SetPageHeader(header);
    TFooterParams footer;
    footer.MiddleText = QStringLiteral("第[PAGE#]页 共[TOTALPAGES]页");
    print.SetPageFooter(footer);
}

double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// The fastest round's wall time; cpu gets the least processor time of this
// thread in a round (a busy machine lengthens the first, not the second).
// first gets the first round's wall time (caches of text pictures cold).
double Fastest(const std::function<void()> &work, double *cpu = nullptr, double *first = nullptr)
{
    double best = 1e300;
    double bestCpu = 1e300;
    for (int round = 0; round < Rounds; ++round) {
        QElapsedTimer timer;
        const double cpuStart = ThreadCpuMs();
        timer.start();
        work();
        const double ms = timer.nsecsElapsed() / 1e6;
        if (round == 0 && first)
            *first = ms;
        best = std::min(best, ms);
        bestCpu = std::min(bestCpu, ThreadCpuMs() - cpuStart);
    }
    if (cpu)
        *cpu = bestCpu;
    return best;
}

// An ultrasound report of about three pages: a title, a header, item rows
// with their results, units and reference ranges, framed.
void BuildReport(TSheetModel &sheet, TVorPrint &print)
{
    const int rows = 120;
    sheet.SetGridType(gtExcel);
    sheet.SetCols(5);
    sheet.SetRows(rows);
    const int widths[] = {150, 130, 80, 150, 150};
    sheet.BeginUpdate();
    for (int c = 0; c < 5; ++c)
        sheet.SetColWidth(c, widths[c]);
    const QString titles[] = {QStringLiteral("检查项目"), QStringLiteral("结果"), QStringLiteral("单位"),
                              QStringLiteral("参考值"), QStringLiteral("备注")};
    const QString organs[] = {QStringLiteral("肝脏"), QStringLiteral("胆囊"), QStringLiteral("胰腺"),
                              QStringLiteral("脾脏"), QStringLiteral("左肾"), QStringLiteral("右肾")};
    for (int r = 0; r < rows; ++r) {
        sheet.SetRowHeight(r, r == 0 ? 28 : 24);
        for (int c = 0; c < 5; ++c) {
            TCellInfo &cell = *sheet.EnsureCell(r, c);
            cell.SetLeftFrame(true);
            cell.SetTopFrame(true);
            cell.SetRightFrame(c == 4);
            cell.SetBottomFrame(r == rows - 1);
            if (r == 0) {
                cell.SetText(titles[c]);
                cell.SetHorAlignment(taCenter);
                cell.SetBackColor(TColor(0xEEDDCC));
                continue;
            }
            switch (c) {
            case 0:
                cell.SetText(QStringLiteral("%1 测量%2").arg(organs[(r - 1) % 6]).arg((r - 1) / 6 + 1));
                break;
            case 1:
                cell.SetText(QString::number(10 + (r * 37) % 90 + 0.5));
                cell.SetHorAlignment(taRightJustify);
                break;
            case 2:
                cell.SetText(QStringLiteral("mm"));
                cell.SetHorAlignment(taCenter);
                break;
            case 3:
                cell.SetText(QStringLiteral("%1 - %2").arg(10 + r % 20).arg(60 + r % 30));
                cell.SetHorAlignment(taCenter);
                break;
            default:
                cell.SetText(r % 7 == 0 ? QStringLiteral("偏高，建议复查") : QString());
                break;
            }
        }
    }
    sheet.EndUpdate();
    TTitleParams title;
    title.Text = QStringLiteral("超声检查报告");
    title.Font.Size = 16;
    print.SetReportTitle(title);
    SetSections(print);
    print.SetTitleRows(1);
}

// A preview open beside a sheet of 200,000 rows x 8 when a paste writes all
// of them: the time from the paste's end until the preview shows the page it
// was on, laid out again and painted anew; beside it, after the same paste,
// the pagination and the painting of that page called directly.
void FollowAPaste()
{
    constexpr int Rows = 200000;
    TSheetModel sheet;
    TVorPrint print;
    print.SetSheet(&sheet);
    sheet.SetGridType(gtExcel);
    sheet.SetCols(Cols);
    sheet.SetRows(Rows);
    TfrmVorPreview preview;
    preview.resize(1280, 900);
    preview.Bind(print);
    preview.show();
    QCoreApplication::processEvents();
    preview.ShowPage(preview.PageTotal());
    const int shown = preview.PageNo();
    int pasted = 0;
    // What a paste does: every cell written under one update bracket, new
    // texts each time.
    const auto paste = [&] {
        sheet.BeginUpdate();
        for (int r = 0; r < Rows; ++r)
            for (int c = 0; c < Cols; ++c)
                sheet.EnsureCell(r, c)->SetText(QStringLiteral("贴%1-%2").arg(pasted).arg(r));
        sheet.EndUpdate();
        ++pasted;
    };
    // The fastest of three rounds from the paste's end: wall and processor
    // time of this thread.
    const auto fastest = [&](const std::function<void()> &work, double &cpu) {
        double best = 1e300;
        cpu = 1e300;
        for (int round = 0; round < Rounds; ++round) {
            paste();
            QElapsedTimer timer;
            const double cpuStart = ThreadCpuMs();
            timer.start();
            work();
            best = std::min(best, timer.nsecsElapsed() / 1e6);
            cpu = std::min(cpu, ThreadCpuMs() - cpuStart);
        }
        return best;
    };
    double followCpu = 0, directCpu = 0;
    const double follow = fastest([&] {
        while (preview.Stale())
            QCoreApplication::processEvents();
    }, followCpu);
    double paginate = 1e300;
    QImage shownBefore;
    const double direct = fastest([&] {
        QElapsedTimer timer;
        timer.start();
        print.InvalidatePages();
        print.PageCount();
        paginate = std::min(paginate, timer.nsecsElapsed() / 1e6);
        // A new picture, as the preview paints each page into one while it
        // still shows the one before.
        QImage page(preview.PaperSize(), QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        QPainterCanvas canvas(painter);
        canvas.SetTextImages(false);
        print.PaintPage(shown, canvas, page.rect());
        shownBefore = page;
    }, directCpu);
    std::printf("follow a paste of %d x %d: %7.2f ms (%.2f ms processor time) until page %d of %d shows the pasted "
                "cells; called directly: %7.2f ms (%.2f), of which the pagination %.2f ms\n",
                Rows, Cols, follow, followCpu, shown, preview.PageTotal(), direct, directCpu, paginate);
}

int Screenshot(const char *file, int tag)
{
    TSheetModel sheet;
    TVorPrint print;
    print.SetSheet(&sheet);
    BuildReport(sheet, print);
    TfrmVorPreview preview;
    preview.Bind(print);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        preview.setGeometry(screen->availableGeometry());
    preview.show();
    QCoreApplication::processEvents();
    preview.ApplyScale(tag);
    QTimer::singleShot(500, &preview, [&] {
        const bool saved = preview.grab().save(QString::fromLocal8Bit(file));
        std::printf("%s: %d pages, page %d at view scale %.3f, %s\n", file, preview.PageTotal(), preview.PageNo(),
                    preview.ViewScale(), saved ? "saved" : "NOT saved");
        QCoreApplication::exit(saved ? 0 : 1);
    });
    return QCoreApplication::exec();
}
} // namespace

int main(int argc, char **argv)
{
    const bool screenshot = argc > 2 && std::strcmp(argv[1], "--screenshot") == 0;
    if (!screenshot)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ScreenDpi::SetOverride(96, 96);
    if (screenshot)
        return Screenshot(argv[2], argc > 3 ? std::atoi(argv[3]) : 100);

    TSheetModel sheet;
    TVorPrint print;
    print.SetSheet(&sheet);
    {
        TSheetModel built;
        BuildSheet(built, 10000);
        TTemplateReader(sheet).LoadFromBytes(TTemplateWriter(built).SaveToBytes());
    }
    SetSections(print);

    int pages = 0;
    const double paginate = Fastest([&] {
        print.InvalidatePages();
        pages = print.PageCount();
    });

    // Paint events that reached a page panel: the page is on screen once one
    // did after it was set.
    struct TPaintCounter : QObject
    {
        int Paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                ++Paints;
            return false;
        }
    } counter;
    const auto onScreen = [&](TfrmVorPreview &preview) {
        const int before = counter.Paints;
        preview.PagePanel->repaint();
        for (int spin = 0; counter.Paints == before && spin < 1000; ++spin)
            QCoreApplication::processEvents();
    };

    double openCpu = 0, openFirst = 0;
    const double open = Fastest([&] {
        print.InvalidatePages();
        TfrmVorPreview preview;
        preview.PagePanel->installEventFilter(&counter);
        preview.resize(1280, 900);
        preview.Bind(print);
        preview.show();
        onScreen(preview);
    }, &openCpu, &openFirst);
    std::printf("open preview of 10000 rows (%d pages): %7.2f ms to page 1 on screen (%.2f ms processor time; "
                "the first time %.2f ms; pagination %5.2f ms)\n",
                pages, open, openCpu, openFirst, paginate);

    TfrmVorPreview preview;
    preview.PagePanel->installEventFilter(&counter);
    preview.resize(1280, 900);
    preview.Bind(print);
    preview.show();
    onScreen(preview);
    int target = 500;
    double turnCpu = 0, backCpu = 0, turnAt200Cpu = 0;
    const double turn = Fastest([&] {
        preview.ShowPage(target++);
        onScreen(preview);
    }, &turnCpu);
    const double back = Fastest([&] {
        preview.ShowPage(500);
        onScreen(preview);
    }, &backCpu);
    preview.ApplyScale(200);
    target = 300;
    const double turnAt200 = Fastest([&] {
        preview.ShowPage(target++);
        onScreen(preview);
    }, &turnAt200Cpu);
    std::printf("turn to page 500: %7.2f ms (%.2f ms processor time) to a page not shown before, %7.2f ms (%.2f) back "
                "to a page shown before; at a view scale of 200%%: %7.2f ms (%.2f)\n",
                turn, turnCpu, back, backCpu, turnAt200, turnAt200Cpu);
    if (preview.PageNo() != 302)
        std::printf("(page %d shown instead of 302)\n", preview.PageNo());
    FollowAPaste();
    return 0;
}
