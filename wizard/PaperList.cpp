#include "wizard/PaperList.h"

#include "platform/print/PrintDevice.h"

namespace {
constexpr int MaxPapers = 256;
}

QList<TPaperEntry> FallbackPaperEntries()
{
    // Windows paper codes: DMPAPER_A3 8, A4 9, A4SMALL 10, A5 11, B4 12,
    // B5 13, P16K 93, P32K 94.
    return {{QStringLiteral("A3"), 8},   {QStringLiteral("A4"), 9},  {QStringLiteral("A4SMALL"), 10},
            {QStringLiteral("A5"), 11},  {QStringLiteral("B4"), 12}, {QStringLiteral("B5"), 13},
            {QStringLiteral("16K"), 93}, {QStringLiteral("32K"), 94}};
}

QList<TPaperEntry> PaperEntries()
{
    const PrintDevice *device = PrintDevice::Current();
    if (!device)
        return FallbackPaperEntries();
    QList<TPaperEntry> entries;
    for (const TPrinterPaper &paper : device->Papers()) {
        if (entries.size() >= MaxPapers)
            break;
        // The page takes its size from the code alone.
        if (paper.Code > 0 && paper.Code != DMPAPER_USER)
            entries.append({paper.Name, paper.Code});
    }
    if (entries.isEmpty())
        return FallbackPaperEntries();
    entries.append({QStringLiteral("[Custom]"), DMPAPER_USER});
    return entries;
}
