// One page of a report template printed to PDF straight onto the printer's
// canvas, read back with pdftotext -bbox, against the screen painter's
// drawing of the same cells: the same texts, in the same order, at the same
// places relative to one another.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>

#include "model/SheetModel.h"
#include "platform/print/PrintDevice.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/RecordingCanvas.h"
#include "print/VorPrint.h"
#include "render/CellPainter.h"
#include "render/PaintTarget.h"
#include "stream/Template.h"
#include "ToolOutput.h"

namespace {

struct TWord
{
    QString Text;
    double X = 0; // screen pixels
    double Y = 0;
};

// Words in reading order: rows of words whose tops lie within a few pixels,
// left to right.
void SortWords(QList<TWord> &words)
{
    std::sort(words.begin(), words.end(), [](const TWord &a, const TWord &b) {
        if (std::abs(a.Y - b.Y) > 4)
            return a.Y < b.Y;
        return a.X < b.X;
    });
}

// A report template: hospital title over merged cells, a framed patient
// block of labels and values, findings, an amount and the signature.
QByteArray ReportTemplate()
{
    TSheetModel sheet;
    sheet.SetGridType(gtExcel);
    sheet.SetRows(12);
    sheet.SetCols(4);
    for (int c = 0; c < 4; ++c)
        sheet.SetColWidth(c, 140);
    for (int r = 0; r < 12; ++r)
        sheet.SetRowHeight(r, 28);
    sheet.MergeCells(0, 0, 0, 3);
    TCellInfo *title = sheet.GetCell(0, 0);
    title->SetText(QStringLiteral("UltrasoundReport"));
    title->SetHorAlignment(taCenter);
    FontData big;
    big.Size = 16;
    big.Style = fsBold;
    title->SetFont(big);
    const char *labels[] = {"Name", "Sex", "Age", "Ward", "Bed", "Number"};
    const char *values[] = {"ZhangSan", "Female", "42", "Cardiology", "17", "A00123"};
    for (int i = 0; i < 6; ++i) {
        const int row = 1 + i / 2;
        const int col = (i % 2) * 2;
        TCellInfo *label = sheet.EnsureCell(row, col);
        label->SetText(QString::fromLatin1(labels[i]));
        label->SetHorAlignment(taRightJustify);
        TCellInfo *value = sheet.EnsureCell(row, col + 1);
        value->SetText(QString::fromLatin1(values[i]));
        value->SetBottomFrame(true);
        value->SetBottomFrameWidth(2);
    }
    sheet.MergeCells(5, 0, 7, 3);
    TCellInfo *findings = sheet.GetCell(5, 0);
    findings->SetText(QStringLiteral("Findings:normal"));
    findings->SetVerAlignment(vtaTop);
    TCellInfo *amount = sheet.EnsureCell(9, 3);
    amount->SetText(QStringLiteral("128.50"));
    amount->SetValueType(vtFloat);
    amount->SetDigits(2);
    amount->SetHorAlignment(taRightJustify);
    sheet.EnsureCell(10, 2)->SetText(QStringLiteral("Doctor"));
    sheet.EnsureCell(10, 3)->SetText(QStringLiteral("LiSi"));
    TVorPrint print;
    print.SetSheet(&sheet);
    return TTemplateWriter(sheet).SaveToBytes();
}

} // namespace

TEST(PrintVersusScreen, APrintedPageShowsTheScreensTextsInTheSamePlaces)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    TSheetModel sheet;
    TVorPrint print;
    print.SetSheet(&sheet);
    ASSERT_TRUE(TTemplateReader(sheet).LoadFromBytes(ReportTemplate()));
    print.SetDirectToPrinter(true);
    print.SetShowProgress(false);

    // The screen's drawing of the cells, at their print rectangles.
    QList<TWord> screen;
    {
        RecordingCanvas canvas(QRect(0, 0, 4000, 4000), 96, 96);
        const TPrintGeometry geometry(sheet);
        TPaintTarget target;
        target.Geometry = &geometry;
        TCellPainter painter(sheet);
        for (int r = 0; r < sheet.GetRows(); ++r)
            for (int c = 0; c < sheet.GetCols(); ++c) {
                const TCellInfo *cell = sheet.GetCell(r, c);
                if (cell && cell->IsShownCell())
                    painter.PaintCell(canvas, cell, target);
            }
        for (const auto &call : canvas.CallsNamed(QStringLiteral("TextRect")))
            screen.append({call.Text, double(call.Point.x()), double(call.Point.y())});
    }

    const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
    PrintDevice::Select(PrintDevice::PdfFile(pdf));
    ASSERT_EQ(print.PageCount(), 1);
    print.RunPrintJob();
    PrintDevice::Select(nullptr);

    const QString html = ToolOutput(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    ASSERT_FALSE(html.isEmpty()) << "pdftotext read nothing";
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"[0-9.]+\">([^<]*)</word>"));
    QList<TWord> printed;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        // Points to screen pixels.
        printed.append({m.captured(3), m.captured(1).toDouble() * 96 / 72, m.captured(2).toDouble() * 96 / 72});
    }
    SortWords(screen);
    SortWords(printed);
    QStringList screenTexts, printedTexts;
    for (const TWord &w : screen)
        screenTexts << w.Text;
    for (const TWord &w : printed)
        printedTexts << w.Text;
    ASSERT_EQ(printedTexts, screenTexts);
    ASSERT_GE(printed.size(), 10);

    // Relative to the first word of the body font, every word lies where the
    // screen put it (a glyph's ink may start a pixel or two inside its text
    // cell); the title's larger font has its ink lower in its cell, so only
    // its x counts.
    const int origin = 1;
    for (int i = 0; i < printed.size(); ++i) {
        SCOPED_TRACE(printed[i].Text.toStdString());
        EXPECT_NEAR(printed[i].X - printed[origin].X, screen[i].X - screen[origin].X, 3.0);
        if (i > 0) {
            EXPECT_NEAR(printed[i].Y - printed[origin].Y, screen[i].Y - screen[origin].Y, 3.0);
        }
    }
}

// 宋体 sets every ASCII character half an em wide and every ideograph a full
// em, as where the templates were made, on the screen and in the PDF alike,
// in bold as well: "iiii", "MMMM" and "1234" measure two ems. Its own
// punctuation and symbols come from the Song face too.
TEST(PrintVersusScreen, SongSetsAsciiInHalfAnEmAndIdeographsInAnEmOnTheScreenAndInThePdf)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("pdffonts")).isEmpty())
        GTEST_SKIP() << "pdftotext, pdffonts (poppler-utils) not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    struct Case
    {
        const char *Text;
        double Ems;
        bool Bold;
    };
    const Case cases[] = {
        {"iiii", 2, false},     {"MMMM", 2, false},         {"1234", 2, false},
        {"超声报告", 4, false}, {"肝脏12cm", 4, false},     {"（B超）①№。", 6.5, false},
        {"iiii", 2, true},      {"MMMM", 2, true},          {"1234", 2, true},
        {"超声报告", 4, true},  {"肝脏12cm", 4, true},
    };
    constexpr int Rows = int(std::size(cases));
    constexpr int Points = 12; // 16 pixels on the screen
    TSheetModel sheet;
    sheet.SetGridType(gtExcel);
    sheet.SetRows(Rows);
    sheet.SetCols(1);
    sheet.SetColWidth(0, 200);
    for (int r = 0; r < Rows; ++r) {
        FontData song; // 宋体
        song.Size = Points;
        song.Style = cases[r].Bold ? fsBold : 0;
        TCellInfo *cell = sheet.EnsureCell(r, 0);
        cell->SetText(QString::fromUtf8(cases[r].Text));
        cell->SetFont(song);
    }

    // On the screen: the canvas measures each text, and the cell painter
    // sets a right-aligned text that many pixels left of the cell's edge.
    QImage surface(400, 100, QImage::Format_RGB32);
    QPainter painter(&surface);
    QPainterCanvas screen(painter, 96, 96);
    for (int r = 0; r < Rows; ++r) {
        SCOPED_TRACE(std::string(cases[r].Text) + (cases[r].Bold ? " bold" : ""));
        screen.SetFont(sheet.GetCell(r, 0)->GetFont());
        EXPECT_EQ(screen.TextWidth(QString::fromUtf8(cases[r].Text)), qRound(cases[r].Ems * 16));
    }
    painter.end();
    {
        for (int r = 0; r < Rows; ++r)
            sheet.GetCell(r, 0)->SetHorAlignment(taRightJustify);
        RecordingCanvas canvas(QRect(0, 0, 1000, 1000), 96, 96);
        const TPrintGeometry geometry(sheet);
        TPaintTarget target;
        target.Geometry = &geometry;
        TCellPainter cells(sheet);
        for (int r = 0; r < Rows; ++r)
            cells.PaintCell(canvas, sheet.GetCell(r, 0), target);
        const auto calls = canvas.CallsNamed(QStringLiteral("TextRect"));
        ASSERT_EQ(calls.size(), Rows);
        for (int r = 1; r < Rows; ++r)
            EXPECT_EQ(calls[0].Point.x() - calls[r].Point.x(), qRound((cases[r].Ems - cases[0].Ems) * 16))
                << cases[r].Text << (cases[r].Bold ? " bold" : "");
    }

    // In the PDF: each text is a word as wide as its ems at the size.
    TVorPrint print;
    print.SetSheet(&sheet);
    print.SetDirectToPrinter(true);
    print.SetShowProgress(false);
    const QString pdf = dir.filePath(QStringLiteral("song.pdf"));
    PrintDevice::Select(PrintDevice::PdfFile(pdf));
    ASSERT_EQ(print.PageCount(), 1);
    print.RunPrintJob();
    PrintDevice::Select(nullptr);
    const QString html = ToolOutput(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">([^<]*)</word>"));
    QList<QPair<QString, double>> widths; // points, in the order of the rows
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        widths.append({m.captured(3), m.captured(2).toDouble() - m.captured(1).toDouble()});
    }
    ASSERT_EQ(widths.size(), Rows) << html.toStdString();
    for (int r = 0; r < Rows; ++r) {
        SCOPED_TRACE(std::string(cases[r].Text) + (cases[r].Bold ? " bold" : ""));
        EXPECT_EQ(widths[r].first, QString::fromUtf8(cases[r].Text).toHtmlEscaped());
        EXPECT_NEAR(widths[r].second, cases[r].Ems * Points, 0.05);
    }
    const QString fonts = ToolOutput(QStringLiteral("pdffonts"), {pdf});
    const QStringList faces = fonts.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(faces.isEmpty()) << fonts.toStdString();
    for (const QString &face : faces)
        EXPECT_TRUE(face.contains(QStringLiteral("BousungEG-Light-GB"))) << face.toStdString();
}
