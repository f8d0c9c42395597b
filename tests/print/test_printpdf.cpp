#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "model/SheetModel.h"
#include "platform/PrintDevice.h"
#include "print/VorPrint.h"
#include "stream/Template.h"
#include "ToolOutput.h"

// A template with its print settings, loaded again and printed to a PDF
// file: the pages, their size and their texts as a PDF reader sees them.
TEST(PrintToPdf, TemplatePrintsItsPagesWithSectionsAndCells)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        GTEST_SKIP() << "pdftotext/pdfinfo (poppler-utils) not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    QByteArray file;
    {
        TSheetModel sheet;
        TVorPrint print;
        print.SetSheet(&sheet);
        sheet.SetGridType(gtExcel);
        sheet.SetRows(120);
        sheet.SetCols(4);
        for (int c = 0; c < 4; ++c)
            sheet.SetColWidth(c, 150);
        for (int r = 0; r < 120; ++r)
            sheet.EnsureCell(r, 0)->SetText(QStringLiteral("Row%1").arg(r + 1));
        sheet.EnsureCell(0, 1)->SetText(QStringLiteral("超声所见"));
        print.SetTitleRows(1);
        TTitleParams title;
        title.Text = QStringLiteral("ReportTitle");
        print.SetReportTitle(title);
        TFooterParams footer;
        footer.RightText = QStringLiteral("Page [PAGE#] of [TOTALPAGES]");
        print.SetPageFooter(footer);
        print.SetDocumentName(QStringLiteral("Ultrasound"));
        file = TTemplateWriter(sheet).SaveToBytes();
    }

    TSheetModel sheet;
    TVorPrint print;
    print.SetSheet(&sheet);
    ASSERT_TRUE(TTemplateReader(sheet).LoadFromBytes(file));
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    PrintDevice::Select(PrintDevice::PdfFile(pdf));
    print.SetShowProgress(false);
    const int pages = print.PageCount();
    print.RunPrintJob();
    PrintDevice::Select(nullptr);
    ASSERT_GE(pages, 2);

    const QString info = ToolOutput(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_FALSE(info.isEmpty()) << "no readable PDF";
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages)))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts"))))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Ultrasound")));

    for (int page = 1; page <= pages; ++page) {
        const QString text = ToolOutput(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page),
                                                                QStringLiteral("-l"), QString::number(page),
                                                                QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        SCOPED_TRACE(page);
        EXPECT_TRUE(text.contains(QStringLiteral("Page %1 of %2").arg(page).arg(pages))) << text.toStdString();
        // The title row repeats on every page; the report title only on the
        // first.
        EXPECT_TRUE(text.contains(QStringLiteral("Row1 ")) || text.contains(QStringLiteral("Row1\n")));
        EXPECT_TRUE(text.contains(QStringLiteral("超声所")));
        EXPECT_EQ(text.contains(QStringLiteral("ReportTitle")), page == 1);
    }
    const QString all = ToolOutput(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(all.contains(QStringLiteral("Row120")));
}
