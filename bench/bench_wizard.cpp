// The report wizard: generation and fitting of a template from a catalogue,
// the default fixture and the largest one that still makes a one-page
// report (24 patient fields, 36 parameters under six separators laid out by
// hand, six signature fields, every result section), without a printer and
// with a 600-dpi PDF printer.
//
// Prints, each the fastest of five rounds: the time of one whole generation
// (page set-up, blocks, fitting), the paginations it ran, and the rows and
// pages of the result. Then the wizard's check before it changes the sheet,
// beside the generation, on catalogues of 2,000 to 20,000 patient and
// signature fields, with the check's growth from a quarter of the fields
// (--long prints this part alone).
//
// With --screenshot DIR (run under Xvfb with QT_QPA_PLATFORM=xcb) it writes
// wizard.png (the wizard on its item page), template.png (a generated
// template in a sheet control with its page lines) and preview.png (its print
// preview).

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QDir>
#include <QElapsedTimer>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "model/SheetModel.h"
#include "platform/Dpi.h"
#include "platform/print/PrintDevice.h"
#include "print/VorPreview.h"
#include "print/VorPrint.h"
#include "sheet/VorGrids.h"
#include "Target.h"
#include "wizard/FStep.h"
#include "wizard/ReportGenerator.h"

namespace {
constexpr int Rounds = 5;

QByteArray Catalogue(int patients, int sites, int perSite, int signatures)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ReportField><TitleField>");
    for (int i = 0; i < patients; ++i)
        xml += QStringLiteral("<F><Item>项%1</Item><Text>标题%1：</Text><Visible>1</Visible><TitleWidth>2</TitleWidth>"
                              "<Width>4</Width><ItemName>P%1</ItemName></F>")
                   .arg(i);
    xml += QStringLiteral("</TitleField><OtherLabel><L><Item>检查图像</Item><ItemName>Img</ItemName></L>"
                          "<L><Item>检查参数</Item><ItemName>Para</ItemName></L>"
                          "<L><Item>检查所见</Item><ItemName>See</ItemName></L>"
                          "<L><Item>检查提示</Item><ItemName>Hint</ItemName></L>"
                          "<L><Item>手术过程</Item><ItemName>Surg</ItemName></L>"
                          "<L><Item>病理结果</Item><ItemName>Path</ItemName></L></OtherLabel><ParaField>");
    for (int s = 0; s < sites; ++s)
        for (int p = 0; p < perSite; ++p)
            xml += QStringLiteral("<P><SiteName>部位%1</SiteName><Item>M%1_%2</Item><Text>参数%1_%2</Text>"
                                  "<Visible>1</Visible><TitleWidth>2</TitleWidth><Width>2</Width>"
                                  "<ItemID>Q%1_%2</ItemID></P>")
                       .arg(s)
                       .arg(p);
    xml += QStringLiteral("</ParaField><SummaryField>");
    for (int i = 0; i < signatures; ++i)
        xml += QStringLiteral("<F><Item>签%1</Item><Text>医生%1：</Text><Visible>1</Visible><TitleWidth>3</TitleWidth>"
                              "<Width>6</Width><ItemName>S%1</ItemName></F>")
                   .arg(i);
    xml += QStringLiteral("</SummaryField></ReportField>");
    return xml.toUtf8();
}

QList<TFieldRow> WithSeparators(const QList<TFieldRow> &rows)
{
    QList<TFieldRow> out;
    QString site;
    for (const TFieldRow &row : rows) {
        if (row.SiteName != site) {
            site = row.SiteName;
            TFieldRow separator = row;
            separator.Item = QStringLiteral("分隔符");
            separator.Title = site;
            separator.Key.clear();
            out.append(separator);
        }
        out.append(row);
    }
    return out;
}

TWizardSettings Settings(bool largest)
{
    const TFieldCatalogue catalogue =
        largest ? TFieldCatalogue::Parse(Catalogue(24, 6, 6, 6)) : TFieldCatalogue::Parse(Catalogue(8, 2, 3, 3));
    TWizardSettings s = SettingsFromCatalogue(catalogue);
    if (largest) {
        s.AutoParameters = false;
        s.ParameterRows = WithSeparators(s.ParameterRows);
        s.Surgery = s.Pathology = true;
    }
    return s;
}

void Measure(const char *label, bool largest)
{
    const TWizardSettings settings = Settings(largest);
    double best = 1e30;
    int paginations = 0, rows = 0, pages = 0;
    for (int round = 0; round < Rounds; ++round) {
        TSheetModel sheet;
        TVorPrint print;
        print.SetSheet(&sheet);
        TReportGenerator generator(sheet, print, settings);
        QElapsedTimer timer;
        timer.start();
        generator.Generate();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
        paginations = generator.Paginations();
        rows = sheet.GetRows();
        print.InvalidatePages();
        pages = print.PageCount();
    }
    std::printf("%-44s %8.2f ms  %4d paginations  %3d rows  %d page(s)\n", label, best, paginations, rows, pages);
}

// The wizard's check before it changes the sheet, and the generation it
// guards, on catalogues of n patient and n signature fields (one sheet row a
// signature, one to four patient fields): the check must grow with the rows
// it lays out, 4 times the rows in at most 5 times the time. The generation,
// which also names every data cell, replaces the template a first one made,
// as a second 生成模板 does.
const TTarget GrowthTarget{TTarget::AtMost, 5, "x"};

struct TLongTimes
{
    double Check = 1e30;
    double Generation = 1e30;
    int Rows = 0;
};

TLongTimes MeasureLong(int n, int rounds)
{
    const TWizardSettings s = SettingsFromCatalogue(TFieldCatalogue::Parse(Catalogue(n, 2, 3, n)));
    TSheetModel sheet;
    TVorPrint print;
    print.SetSheet(&sheet);
    TReportGenerator generator(sheet, print, s);
    generator.Rebuild();
    TLongTimes best;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        generator.Validate();
        best.Check = std::min(best.Check, timer.nsecsElapsed() / 1e6);
        timer.restart();
        generator.Rebuild();
        best.Generation = std::min(best.Generation, timer.nsecsElapsed() / 1e6);
    }
    best.Rows = sheet.GetRows();
    return best;
}

void MeasureLongCatalogues()
{
    std::printf("\nthe check before the sheet changes, beside the generation (fastest of 3; growth %s)\n",
                GrowthTarget.Text().c_str());
    std::printf("%-26s %10s %12s %8s\n", "patient + signature fields", "check", "generation", "rows");
    const int sizes[] = {2000, 8000, 5000, 20000};
    TLongTimes times[4];
    for (int i = 0; i < 4; ++i) {
        times[i] = MeasureLong(sizes[i], 3);
        std::printf("%12d + %-11d %7.1f ms %9.1f ms %8d\n", sizes[i], sizes[i], times[i].Check, times[i].Generation,
                    times[i].Rows);
    }
    for (int i = 0; i < 4; i += 2) {
        const double check = times[i + 1].Check / times[i].Check;
        const double generation = times[i + 1].Generation / times[i].Generation;
        std::printf("%d -> %d fields: check %.2fx (%s), generation %.2fx\n", sizes[i], sizes[i + 1], check,
                    GrowthTarget.Met(check), generation);
    }
}

int Screenshots(const QString &dir)
{
    QDir().mkpath(dir);
    QTemporaryDir temp;
    const QString catalogue = temp.filePath(QStringLiteral("ReportTemplate.xml"));
    {
        QFile f(catalogue);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(Catalogue(8, 2, 3, 3));
    }
    TVorGrid grid;
    grid.resize(1100, 900);
    TVorPrint print;
    print.SetVorGrid(&grid);
    TfrmStep wizard(nullptr, catalogue);
    wizard.SetTarget(&grid, &print);
    wizard.chkSurgery->setChecked(true);
    wizard.CurrentStep = 4;
    wizard.ShowStep(4);
    wizard.show();
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QThread::msleep(20);
    }
    wizard.grab().save(dir + QStringLiteral("/wizard.png"));

    TWizardSettings settings = wizard.CollectSettings();
    TReportGenerator(grid.Model(), print, settings).Generate();
    grid.SetShowPagesLine(true);
    wizard.hide();
    grid.show();
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QThread::msleep(20);
    }
    grid.grab().save(dir + QStringLiteral("/template.png"));

    TfrmVorPreview preview;
    preview.Bind(print);
    preview.resize(1000, 900);
    preview.show();
    preview.Repaginate();
    for (int i = 0; i < 30; ++i) {
        QApplication::processEvents();
        QThread::msleep(20);
    }
    preview.grab().save(dir + QStringLiteral("/preview.png"));
    std::printf("screenshots in %s\n", qPrintable(dir));
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ScreenDpi::SetOverride(96, 96);
    if (argc == 3 && std::strcmp(argv[1], "--screenshot") == 0)
        return Screenshots(QString::fromLocal8Bit(argv[2]));
    if (argc == 2 && std::strcmp(argv[1], "--long") == 0) {
        MeasureLongCatalogues();
        return 0;
    }

    // A machine without printers: the component finds none to select.
    PrintDevice::SetPrintersInstalled(false);
    PrintDevice::Select(nullptr);
    Measure("default fixture, no printer", false);
    Measure("largest one-page fixture, no printer", true);
    PrintDevice::SetPrintersInstalled(true);
    QTemporaryDir dir;
    PrintDevice::Select(PrintDevice::PdfFile(dir.filePath(QStringLiteral("bench.pdf"))));
    Measure("default fixture, 600-dpi PDF printer", false);
    Measure("largest one-page fixture, 600-dpi PDF printer", true);
    PrintDevice::Select(nullptr);
    MeasureLongCatalogues();
    return 0;
}
