// Feeds arbitrary bytes to the field catalogue reader, as they are and behind
// an XML declaration in the Chinese code page and in GB18030. A catalogue it accepts must
// give the main window's lists and the special keys without trouble. Any
// crash, hang, leak or unbounded allocation is a finding; refusals are not.

#include "wizard/FieldCatalogue.h"

#include <cstdint>
#include <cstdlib>

namespace {
void Read(const QByteArray &bytes)
{
    try {
        const TFieldCatalogue c = TFieldCatalogue::Parse(bytes);
        const TSpecialKeys keys = TFieldCatalogue::SpecialKeysOf(c.OtherLabels);
        qsizetype total = keys.ImageKey.size();
        for (auto section : {TCatalogueSection::TitleField, TCatalogueSection::OtherLabel,
                             TCatalogueSection::ParaField, TCatalogueSection::SummaryField})
            for (const TCatalogueEntry &e : c.Section(section))
                total += e.Item.size() + e.Text.size() + e.ItemName.size() + e.ItemID.size();
        if (total < 0)
            std::abort();
    } catch (const ECatalogueError &) {
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    Read(bytes);
    Read(QByteArray("<?xml version=\"1.0\" encoding=\"GB2312\"?>") + bytes);
    Read(QByteArray("<?xml version=\"1.0\" encoding=\"GB18030\"?>") + bytes);
    return 0;
}
