// Exporting and importing a workbook of 100,000 styled cells (10,000 rows of
// 10 columns; every cell has a text, an alignment, a fill, a number format,
// and every other row a frame; the first column has a bold font of its own).
//
// Prints, each the fastest of three rounds measured in this run:
//   export: the time of ExportToExcel, and its ratio to libxlsxwriter
//           writing the same cells with the same formats directly (the floor:
//           the work the export cannot avoid);
//   import: the time of ImportFromExcel of that workbook into a sheet, the
//           time of our reader alone, and the ratio of LibreOffice's
//           conversion of the same file to CSV (headless: its load plus a
//           trivial write) to the import.
// LibreOffice is timed once after one warm-up run; without soffice, or with
// the argument --no-libreoffice, its figures are left out.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "platform/Dpi.h"
#include "services/workbook/WorkbookExchange.h"
#include "services/workbook/WorkbookReader.h"
#include "sheet/VorGrids.h"

namespace {

constexpr int Rows = 10000;
constexpr int Cols = 10;
constexpr int Rounds = 3;

TColor Fill(int r)
{
    return TColor(0xF0F0F0 - (r % 5) * 0x080808);
}

QString CellText(int r, int c)
{
    return c == 0 ? QStringLiteral("第%1行").arg(r + 1) : QString::number((r * 7 + c) % 1000 + 0.25);
}

void BuildSheet(TVorGrid &grid)
{
    grid.SetCols(Cols);
    grid.SetRows(Rows);
    grid.BeginUpdate();
    for (int r = 0; r < Rows; ++r) {
        for (int c = 0; c < Cols; ++c) {
            TCellInfo &cell = *grid.EnsureCell(r, c);
            cell.SetText(CellText(r, c));
            cell.SetHorAlignment(c == 0 ? taLeftJustify : taRightJustify);
            cell.SetBackColor(Fill(r));
            cell.SetValueType(c == 0 ? vtString : vtFloat);
            cell.SetBottomFrame(r % 2 == 0);
            if (c == 0) {
                FontData font = grid.GetFont();
                font.Style = fsBold;
                cell.SetFont(font);
            }
        }
    }
    grid.EndUpdate();
}

// libxlsxwriter colours are 0xRRGGBB.
lxw_color_t Rgb(TColor bgr)
{
    return lxw_color_t(((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF));
}

// The same cells and looks, written by libxlsxwriter directly: one format
// per look, made once.
void WriteDirectly(const QString &path, const FontData &font)
{
    lxw_workbook *workbook = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet *ws = workbook_add_worksheet(workbook, nullptr);
    const QByteArray fontName = font.Name.toUtf8();
    QHash<int, lxw_format *> formats;
    worksheet_set_column(ws, 0, Cols - 1, 7.86, nullptr);
    for (int r = 0; r < Rows; ++r) {
        worksheet_set_row(ws, lxw_row_t(r), 13.5, nullptr);
        for (int c = 0; c < Cols; ++c) {
            const int key = (c == 0 ? 1 : 0) | (r % 5) << 1 | (r % 2) << 4;
            lxw_format *&format = formats[key];
            if (!format) {
                format = workbook_add_format(workbook);
                format_set_font_name(format, fontName.constData());
                format_set_font_size(format, font.Size);
                format_set_font_color(format, 0);
                if (c == 0)
                    format_set_bold(format);
                format_set_align(format, c == 0 ? LXW_ALIGN_LEFT : LXW_ALIGN_RIGHT);
                format_set_align(format, LXW_ALIGN_VERTICAL_CENTER);
                format_set_num_format(format, c == 0 ? "@" : "0.00");
                format_set_pattern(format, LXW_PATTERN_SOLID);
                format_set_bg_color(format, Rgb(Fill(r)));
                if (r % 2 == 0) {
                    format_set_bottom(format, LXW_BORDER_THIN);
                    format_set_bottom_color(format, 0);
                }
            }
            if (c == 0)
                worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), CellText(r, c).toUtf8().constData(), format);
            else
                worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), (r * 7 + c) % 1000 + 0.25, format);
        }
    }
    workbook_close(workbook);
}

// Milliseconds of the fastest of the rounds.
double Fastest(const std::function<void()> &work)
{
    double best = 1e300;
    for (int round = 0; round < Rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

// Milliseconds of LibreOffice converting the workbook to CSV; negative
// without soffice.
double LibreOfficeMs(const QString &workbook, const QString &folder)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        return -1;
    const QString profile = QStringLiteral("-env:UserInstallation=file://") + QDir(folder).filePath("profile");
    auto convert = [&] {
        QProcess process;
        process.start(soffice, {profile, QStringLiteral("--headless"), QStringLiteral("--norestore"),
                                QStringLiteral("--convert-to"), QStringLiteral("csv"), QStringLiteral("--outdir"),
                                folder, workbook});
        process.waitForFinished(600000);
    };
    convert(); // the profile's first start
    QElapsedTimer timer;
    timer.start();
    convert();
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ScreenDpi::SetOverride(96, 96);
    QTemporaryDir folder;
    const QString exported = folder.filePath(QStringLiteral("exported.xlsx"));
    const QString direct = folder.filePath(QStringLiteral("direct.xlsx"));

    TVorGrid grid;
    BuildSheet(grid);
    const double exportMs = Fastest([&] {
        if (!ExportToExcel(grid, exported))
            std::fprintf(stderr, "export failed\n");
    });
    const double floorMs = Fastest([&] { WriteDirectly(direct, grid.GetFont()); });

    const double importMs = Fastest([&] {
        TVorGrid target;
        if (!ImportFromExcel(target, exported))
            std::fprintf(stderr, "import failed\n");
    });
    const double readMs = Fastest([&] {
        auto workbook = TReadWorkbook::Open(exported);
        TReadWorksheet &ws = *workbook->Sheets(1);
        qsizetype characters = 0;
        for (int r = 1; r <= Rows; ++r)
            for (int c = 1; c <= Cols; ++c)
                characters += ws.Cells(r, c).Text().size();
        if (characters == 0)
            std::fprintf(stderr, "nothing read\n");
    });
    const bool office = !QCoreApplication::arguments().contains(QStringLiteral("--no-libreoffice"));
    const double officeMs = office ? LibreOfficeMs(exported, folder.path()) : -1;

    std::printf("workbook of %d styled cells (%d rows x %d columns)\n", Rows * Cols, Rows, Cols);
    std::printf("export: %8.1f ms   libxlsxwriter directly: %8.1f ms   ratio %.2f (target <= 1.5)\n", exportMs, floorMs,
                exportMs / floorMs);
    std::printf("import: %8.1f ms   (reader alone %.1f ms)\n", importMs, readMs);
    if (officeMs >= 0) {
        std::printf("LibreOffice headless to CSV: %8.1f ms   its ratio to the import %.2f (target >= 3)\n", officeMs,
                    officeMs / importMs);
        std::printf("LibreOffice to CSV beside the export: %.2f\n", officeMs / exportMs);
    } else {
        std::printf("LibreOffice headless to CSV: not timed\n");
    }
    return 0;
}
