#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPageSize>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "ToolOutput.h"
#include "platform/canvas/Canvas.h"
#include "platform/print/PrintDevice.h"

namespace {
QByteArray Contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A document of pages with a line of text each.
void PrintPages(PrintDevice &device, int pages)
{
    device.BeginDoc();
    for (int page = 1; page <= pages; ++page) {
        if (page > 1)
            device.NewPage();
        device.GetCanvas().TextOut(100, 100, QStringLiteral("Page %1").arg(page));
    }
}

// Everything in a folder but the files named.
QStringList Others(const QTemporaryDir &dir, const QStringList &named)
{
    QStringList others = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : named)
        others.removeAll(name);
    return others;
}
} // namespace

// A paper of one's own needs both its width and its length; a record
// without them, or with a code no paper has, prints on A4.
TEST(PrintDevicePaper, PaperSizesFromTheDeviceRecord)
{
    struct Case
    {
        const char *name;
        int code, widthTenths, lengthTenths;
        QSizeF expectedMM;
    };
    const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Millimeter);
    const Case cases[] = {
        {"custom 100 x 200 mm", DMPAPER_USER, 1000, 2000, {100, 200}},
        {"custom with width and no length", DMPAPER_USER, 1000, 0, a4},
        {"custom with length and no width", DMPAPER_USER, 0, 1000, a4},
        {"custom with a negative width", DMPAPER_USER, -5, 1000, a4},
        {"A5 by its code", 11, 0, 0, {148, 210}},
        {"a code no paper has", 9999, 0, 0, a4},
    };
    QTemporaryDir dir;
    std::unique_ptr<PrintDevice> device = PrintDevice::PdfFile(dir.filePath(QStringLiteral("x.pdf")));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TDeviceMode mode;
        mode.PaperSize = qint16(c.code);
        mode.PaperWidth = qint16(c.widthTenths);
        mode.PaperLength = qint16(c.lengthTenths);
        mode.Fields = DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH | DM_ORIENTATION;
        device->SetDeviceMode(mode);
        const QSize px = device->PageSizePx();
        EXPECT_NEAR(px.width(), c.expectedMM.width() / 25.4 * 600, 1);
        EXPECT_NEAR(px.height(), c.expectedMM.height() / 25.4 * 600, 1);
    }
}

// A PDF file is written whole or not at all: an aborted document leaves no
// file, and a file it would have replaced stays as it was; no scratch file
// is left beside it.
TEST(PrintDevicePdf, AbortingRemovesItsFileAndKeepsTheOneItWouldReplace)
{
    QTemporaryDir dir;
    const QString fresh = dir.filePath(QStringLiteral("fresh.pdf"));
    std::unique_ptr<PrintDevice> device = PrintDevice::PdfFile(fresh);
    PrintPages(*device, 2);
    device->Abort();
    EXPECT_FALSE(QFile::exists(fresh));
    EXPECT_EQ(Others(dir, {}), QStringList());

    const QString kept = dir.filePath(QStringLiteral("kept.pdf"));
    {
        QFile old(kept);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the previous report");
    }
    device = PrintDevice::PdfFile(kept);
    PrintPages(*device, 2);
    device->Abort();
    EXPECT_EQ(Contents(kept), QByteArray("the previous report"));
    EXPECT_EQ(Others(dir, {QStringLiteral("kept.pdf")}), QStringList());

    PrintPages(*device, 3);
    EXPECT_TRUE(device->EndDoc());
    EXPECT_TRUE(Contents(kept).startsWith("%PDF"));
    const QString info = ToolOutput(QStringLiteral("pdfinfo"), {kept});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n")))) << info.toStdString();
}

// A file that cannot be made stops the document before it begins; one that
// cannot take its name at the end fails the document, said in ErrorText.
TEST(PrintDevicePdf, AFileThatCannotBeWrittenFailsTheDocument)
{
    QTemporaryDir dir;
    std::unique_ptr<PrintDevice> device = PrintDevice::PdfFile(dir.filePath(QStringLiteral("no/such/folder/x.pdf")));
    EXPECT_THROW(device->BeginDoc(), EPrinterError);
    EXPECT_FALSE(device->Printing());

    device = PrintDevice::PdfFile(dir.path());
    EXPECT_THROW(device->BeginDoc(), EPrinterError) << "a folder is no file";

    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    const QString inSub = dir.filePath(QStringLiteral("sub/x.pdf"));
    device = PrintDevice::PdfFile(inSub);
    PrintPages(*device, 1);
    ASSERT_TRUE(QDir(dir.filePath(QStringLiteral("sub"))).removeRecursively());
    EXPECT_FALSE(device->EndDoc());
    EXPECT_TRUE(device->ErrorText().contains(inSub)) << device->ErrorText().toStdString();
    EXPECT_FALSE(device->Printing());
}

// The PDF printer takes a file per document and forgets it after, so that
// every job asks anew; without a file it cannot start.
TEST(PrintDevicePdf, ThePdfPrinterTakesAFileForOneDocument)
{
    const bool installed = PrintDevice::PrintersInstalled();
    PrintDevice::SetPrintersInstalled(true);
    std::unique_ptr<PrintDevice> printer = PrintDevice::PdfPrinter();
    PrintDevice::SetPrintersInstalled(installed);
    ASSERT_NE(printer, nullptr);
    EXPECT_TRUE(printer->AsksFileName());
    EXPECT_EQ(printer->Name(), PrintDevice::PdfPrinterName());
    EXPECT_THROW(printer->BeginDoc(), EPrinterError);

    QTemporaryDir dir;
    for (const QString &name : {QStringLiteral("one.pdf"), QStringLiteral("two.pdf")}) {
        SCOPED_TRACE(name.toStdString());
        printer->SetFileName(dir.filePath(name));
        PrintPages(*printer, 1);
        printer->SetFileName(dir.filePath(QStringLiteral("ignored while printing.pdf")));
        EXPECT_TRUE(printer->EndDoc());
        EXPECT_TRUE(QFile::exists(dir.filePath(name)));
        EXPECT_TRUE(printer->FileName().isEmpty());
    }
    EXPECT_EQ(Others(dir, {QStringLiteral("one.pdf"), QStringLiteral("two.pdf")}), QStringList());
}

// A machine without printers: no queue, not even the PDF printer.
TEST(PrintDevicePdf, WithoutPrintersNothingCanBeMade)
{
    const bool installed = PrintDevice::PrintersInstalled();
    PrintDevice::SetPrintersInstalled(false);
    EXPECT_TRUE(PrintDevice::SystemPrinterNames().isEmpty());
    EXPECT_EQ(PrintDevice::PdfPrinter(), nullptr);
    EXPECT_EQ(PrintDevice::DefaultPrinter(), nullptr);
    EXPECT_EQ(PrintDevice::SystemPrinter(), nullptr);
    PrintDevice::SetPrintersInstalled(installed);
}

// The property dialog of a file offers its papers and orientation; the
// answers become the paper fields of the record, and the record's options
// are carried over whole.
TEST(PrintDeviceOptions, PaperAndOrientationOfAFile)
{
    QTemporaryDir dir;
    std::unique_ptr<PrintDevice> device = PrintDevice::PdfFile(dir.filePath(QStringLiteral("x.pdf")));
    TDeviceMode mode = device->DeviceMode();
    mode.Options = {{"sides", "one-sided"}};
    const QList<TPrinterOption> options = device->Options(mode);
    ASSERT_EQ(options.size(), 2);
    EXPECT_EQ(options[0].Name, QByteArray("media"));
    EXPECT_EQ(options[0].Current, QByteArray("A4"));
    QStringList papers;
    for (const auto &choice : options[0].Choices)
        papers << choice.second;
    EXPECT_EQ(papers, (QStringList{u"A3"_qs, u"A4"_qs, u"A5"_qs, u"B4"_qs, u"B5"_qs, u"16K"_qs, u"32K"_qs, u"Letter"_qs,
                                   u"Legal"_qs}));
    EXPECT_EQ(options[1].Name, QByteArray("orientation-requested"));
    EXPECT_EQ(options[1].Current, QByteArray("3"));

    const TDeviceMode chosen = device->WithOptions(mode, {{"media", "A5"}, {"orientation-requested", "4"}});
    EXPECT_EQ(chosen.PaperSize, 11);
    EXPECT_EQ(chosen.Orientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(chosen.Options, mode.Options);
    device->SetDeviceMode(chosen);
    EXPECT_EQ(device->DeviceMode(), chosen);
    EXPECT_EQ(device->PageSizePx(), QSize(4961, 3496)) << "A5 turned";
}
