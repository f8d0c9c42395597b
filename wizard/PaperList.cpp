#include "wizard/PaperList.h"

#include "platform/PrintDevice.h"

#include <QPageSize>
#include <QPrinterInfo>

namespace {
constexpr int MaxPapers = 256;
}

QList<TPaperEntry> FallbackPaperEntries()
{
    // Windows paper codes: DMPAPER_A3 8, A4 9, A4SMALL 10, A5 11, B4 12,
    // B5 13, P16K 93, P32K 94.
    return {{QStringLiteral("A3"), 8},  {QStringLiteral("A4"), 9},  {QStringLiteral("A4SMALL"), 10},
            {QStringLiteral("A5"), 11}, {QStringLiteral("B4"), 12}, {QStringLiteral("B5"), 13},
            {QStringLiteral("16K"), 93}, {QStringLiteral("32K"), 94}};
}

QList<TPaperEntry> PaperEntries()
{
    const PrintDevice *device = PrintDevice::Current();
    if (!device || device->Kind() != PrintDevice::TKind::System)
        return FallbackPaperEntries();
    const QPrinterInfo info = QPrinterInfo::printerInfo(device->Name());
    QList<TPaperEntry> entries;
    for (const QPageSize &size : info.supportedPageSizes()) {
        if (entries.size() >= MaxPapers)
            break;
        const int code = size.windowsId();
        if (code > 0 && code != DMPAPER_USER)
            entries.append({size.name(), code});
    }
    if (entries.isEmpty())
        return FallbackPaperEntries();
    entries.append({QStringLiteral("[Custom]"), DMPAPER_USER});
    return entries;
}
