#include "print/PrinterChoice.h"

#include "platform/PrintDevice.h"
#include "platform/Prompts.h"
#include "print/PrintGlyphs.h"

#include <QComboBox>
#include <QIcon>
#include <QPixmap>

namespace {
// What an entry stands for (its item data).
enum TPrinterEntry { peCurrent, peSystem, pePdf };
} // namespace

TPrinterChoice::TPrinterChoice(QComboBox &box, bool withPdf) : m_box(box)
{
    const QIcon icon(QPixmap::fromImage(PrintGlyphs::Printer()));
    const PrintDevice *current = PrintDevice::Current();
    const QStringList names = PrintDevice::SystemPrinterNames();
    box.clear();
    box.setIconSize(QSize(18, 16));
    const bool currentIsPdf = current && current->Kind() == PrintDevice::TKind::PdfFile;
    const bool currentListed = current && current->Kind() == PrintDevice::TKind::System && names.contains(current->Name());
    if (current && !currentListed && !(withPdf && currentIsPdf)) {
        box.addItem(icon, current->Name(), peCurrent);
        m_initialIndex = 0;
    }
    for (const QString &name : names)
        box.addItem(icon, name, peSystem);
    if (withPdf)
        box.addItem(icon, PdfEntryText(), pePdf);
    if (currentListed)
        m_initialIndex = box.findText(current->Name(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    else if (withPdf && currentIsPdf)
        m_initialIndex = box.count() - 1;
    // Without a current printer the first entry is offered: the system's
    // default printer, or the PDF file when there is none.
    box.setCurrentIndex(m_initialIndex >= 0 || box.count() == 0 ? m_initialIndex : 0);
}

QString TPrinterChoice::PdfEntryText()
{
    return QStringLiteral("打印到 PDF 文件");
}

bool TPrinterChoice::Apply(QWidget *owner, const QString &documentName)
{
    const int index = m_box.currentIndex();
    if (index < 0)
        return true;
    switch (m_box.itemData(index).toInt()) {
    case peSystem: {
        if (index == m_initialIndex)
            return true;
        std::unique_ptr<PrintDevice> printer = PrintDevice::SystemPrinter(m_box.itemText(index));
        if (!printer) {
            CurrentPrompts().MessageBox(owner, QStringLiteral("打印机 %1 不可用").arg(m_box.itemText(index)),
                                        QStringLiteral("提示"), MB_OK | MB_ICONINFORMATION);
            return false;
        }
        PrintDevice::Select(std::move(printer));
        m_changed = true;
        return true;
    }
    case pePdf: {
        // A file every time: printing again never overwrites the last one
        // unasked.
        const QString base = documentName.trimmed().isEmpty() ? QStringLiteral("报表") : documentName.trimmed();
        const QString path = CurrentPrompts().GetSaveFileName(owner, QStringLiteral("打印到文件"),
                                                              QStringLiteral("PDF 文件 (*.pdf)"), base + QStringLiteral(".pdf"));
        if (path.isEmpty())
            return false;
        PrintDevice::Select(PrintDevice::PdfFile(path));
        m_changed = true;
        return true;
    }
    default:
        return true;
    }
}
