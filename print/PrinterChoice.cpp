/*
 * Fills a combo box with the printers on offer and turns the chosen row into a print device, its
 * device record and finally the current printer. The constructor builds the rows once and notes
 * which of them stands for the current printer; the later methods compare the box's current index
 * with that number. Device makes a device on demand and keeps it, Mode and SetMode tie an edited
 * record to one row, and Apply hands both over.
 */
#include "print/PrinterChoice.h"

#include "platform/Prompts.h"
#include "print/PrintGlyphs.h"

#include <QComboBox>
#include <QIcon>
#include <QPixmap>

namespace {
// What an entry stands for (its item data).
enum TPrinterEntry { peCurrent, peSystem, pePdf };
} // namespace

TPrinterChoice::TPrinterChoice(QComboBox &box) : m_box(box)
{
    const QIcon icon(QPixmap::fromImage(PrintGlyphs::Printer()));
    const PrintDevice *current = PrintDevice::Current();
    const QStringList names = PrintDevice::SystemPrinterNames();
    const bool withPdf = PrintDevice::PrintersInstalled();
    box.clear();
    box.setIconSize(QSize(18, 16));
    const bool currentIsPdf = current && current->AsksFileName();
    const bool currentListed =
        current && current->Kind() == PrintDevice::TKind::System && names.contains(current->Name());
    // The current printer gets a row of its own only when no other row stands for it. With A and B
    // listed and a current X, the rows are X, A, B and the PDF entry if offered; with A current, A
    // is not added twice.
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
    // default printer, or the PDF printer when there is none.
    box.setCurrentIndex(m_initialIndex >= 0 || box.count() == 0 ? m_initialIndex : 0);
}

TPrinterChoice::~TPrinterChoice() = default;

QString TPrinterChoice::PdfEntryText()
{
    return PrintDevice::PdfPrinterName();
}

PrintDevice *TPrinterChoice::Device()
{
    const int index = m_box.currentIndex();
    if (index < 0)
        return nullptr;
    // The row of the current printer yields the shared current device, so Apply edits that one in
    // place instead of selecting a new one.
    if (index == m_initialIndex)
        return PrintDevice::Current();
    // A failed attempt is remembered too: the null device stays until a different row needs one.
    // Making a device for another row destroys the previous one, so callers must not keep the
    // pointer across a change of choice.
    if (m_madeIndex != index) {
        m_made = m_box.itemData(index).toInt() == pePdf ? PrintDevice::PdfPrinter()
                                                        : PrintDevice::SystemPrinter(m_box.itemText(index));
        m_madeIndex = index;
    }
    return m_made.get();
}

TDeviceMode TPrinterChoice::Mode()
{
    // An edited record counts only for the row it was set on. Choosing another row hides it, and
    // going back brings it up again unless SetMode has replaced it meanwhile.
    if (m_mode && m_modeIndex == m_box.currentIndex())
        return *m_mode;
    const PrintDevice *device = Device();
    return device ? device->DeviceMode() : TDeviceMode();
}

void TPrinterChoice::SetMode(const TDeviceMode &mode)
{
    m_mode = std::make_unique<TDeviceMode>(mode);
    m_modeIndex = m_box.currentIndex();
}

bool TPrinterChoice::Apply(QWidget *owner)
{
    const int index = m_box.currentIndex();
    if (index < 0)
        return true;
    PrintDevice *device = Device();
    if (!device) {
        CurrentPrompts().MessageBox(owner, QStringLiteral("打印机 %1 不可用").arg(m_box.itemText(index)),
                                    QStringLiteral("提示"), MB_OK | MB_ICONINFORMATION);
        return false;
    }
    const bool edited = m_mode && m_modeIndex == index;
    // The record is written before Select, so the printer already carries it when it becomes
    // current.
    if (edited)
        device->SetDeviceMode(*m_mode);
    if (index != m_initialIndex) {
        // Device filled m_made above, as this row is not the initial one. Ownership leaves here,
        // and the index is reset so that the next Device call does not take the emptied pointer
        // for a made device.
        PrintDevice::Select(std::move(m_made));
        m_madeIndex = -1;
    }
    m_changed = m_changed || edited || index != m_initialIndex;
    return true;
}
