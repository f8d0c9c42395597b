/*
 * Reads a position's text in two ways and turns texts into numbers. ListText and ListTextView
 * serve walks over rows: they take a cell object's text, or ListSlotText's answer where there is
 * none, and report covered positions apart from empty ones. ExportText serves what leaves the
 * sheet, adding list labels through ShownCellText and passing the result to OnGetText.
 * ReadListNumber classes a text by ReadNumber, which scans plain numbers itself and leaves the
 * rest to TryStrToFloat.
 */
#include "services/common/ListTexts.h"

#include "model/SheetModel.h"
#include "platform/text/NumberText.h"
#include "platform/Prefetch.h"
#include "richtext/RichFormat.h"
#include "richtext/RtfReader.h"
#include "richtext/VorRichEdit.h"

#include <QTextDocument>

#include <charconv>

namespace {

// A position without a cell object.
QString ListSlotText(const TSheetModel &sheet, int row, int col)
{
    QString text;
    const TGridDataBinding &seam = sheet.DataBinding();
    if (seam.IsDetailDataCell(row, col) && seam.DetailFieldText(row, col, text))
        return text;
    // A failed field read may have touched text, so the handler starts from an empty one.
    text.clear();
    if (const TTextEvent &getText = sheet.Events().OnGetText)
        getText(sheet.Sender(), row, col, text);
    return text;
}

} // namespace

QString ListText(const TSheetModel &sheet, int row, int col, bool &covered)
{
    covered = false;
    const TCellInfo *cell = sheet.GetCell(row, col);
    if (!cell)
        return ListSlotText(sheet, row, col);
    if (!cell->IsShownCell()) {
        covered = true;
        return QString();
    }
    return cell->GetText();
}

const QString &ListTextView(const TSheetModel &sheet, int row, int col, QString &text, bool &covered)
{
    covered = false;
    const TCellInfo *cell = sheet.GetCell(row, col);
    if (!cell) {
        text = ListSlotText(sheet, row, col);
        return text;
    }
    if (!cell->IsShownCell()) {
        covered = true;
        text.clear();
        return text;
    }
    return cell->TextView(text);
}

void PrefetchListCell(const TSheetModel &sheet, int row, int col)
{
    const int index = sheet.CellIndex(row, col);
    if (index >= 0)
        PrefetchObject(sheet.GetCellList().GetItem(index));
}

void PrefetchListText(const TSheetModel &sheet, int row, int col)
{
    // This reads the cell object itself, so it pays off only once PrefetchListCell has brought
    // that object in.
    if (const TCellInfo *cell = sheet.GetCell(row, col))
        cell->PrefetchText();
}

QString ExportText(const TSheetModel &sheet, int row, int col)
{
    QString text;
    if (const TCellInfo *cell = sheet.GetCell(row, col)) {
        text = ShownCellText(*cell, cell->GetText());
    } else {
        const TGridDataBinding &seam = sheet.DataBinding();
        if (!seam.IsDetailDataCell(row, col) || !seam.DetailFieldText(row, col, text))
            text.clear();
    }
    // Here the handler sees the text whatever its source, a cell's own included, and can replace
    // it; ListSlotText asks it only when neither a cell nor a field gave one.
    if (const TTextEvent &getText = sheet.Events().OnGetText)
        getText(sheet.Sender(), row, col, text);
    return text;
}

QString ShownCellText(const TCellInfo &cell, const QString &text)
{
    if (cell.GetCellType() != ctRichEdit || !cell.HasRichText())
        return text;
    const QByteArray rtf = cell.GetRichText();
    // Lists come of these words alone: a text without them reads no further.
    if (!rtf.contains("\\pn") && !rtf.contains("\\ls"))
        return text;
    // Parsing the whole RTF is the costly part, so it waits until the tests above have passed.
    QTextDocument document;
    if (!ReadRtf(rtf, document))
        return text;
    // Where the cell gives another text than its rich text's (a field's it
    // is bound to), that text is what leaves it.
    if (PlainTextOf(document) != text)
        return text;
    return RichFormat::ShownText(document);
}

bool ReadNumber(const QString &text, double &value)
{
    // Texts of digits, signs, points and exponents alone are read here; the
    // others (blanks around, other characters) by the general reader.
    constexpr qsizetype Room = 64;
    const qsizetype n = text.size();
    if (n == 0 || n > Room)
        return TryStrToFloat(text, value);
    char chars[Room];
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E'))
            return TryStrToFloat(text, value);
        chars[i] = char(c);
    }
    // [sign] digits [. digits] (digits on one side at least) [e [sign] digits]
    const char *end = chars + n;
    const char *p = chars;
    // std::from_chars takes a leading minus but no plus, so a plus is remembered and skipped
    // later: +1.5e3 is read from 1.5e3 as 1500.
    const bool plus = *p == '+';
    if (*p == '+' || *p == '-')
        ++p;
    const auto digits = [&] {
        const char *start = p;
        while (p < end && *p >= '0' && *p <= '9')
            ++p;
        return p > start;
    };
    bool mantissa = digits();
    if (p < end && *p == '.') {
        ++p;
        // digits() must stand first, so that p moves past the fraction even when the whole part
        // had digits. Both 5. and .5 pass, a lone point does not.
        mantissa = digits() || mantissa;
    }
    if (!mantissa)
        return false;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < end && (*p == '+' || *p == '-'))
            ++p;
        // An exponent needs digits: 1e and 1e+ are no numbers.
        if (!digits())
            return false;
    }
    // Characters left over, as in 1-2, refuse the text.
    if (p != end)
        return false;
    const auto result = std::from_chars(plus ? chars + 1 : chars, end, value);
    if (result.ec == std::errc() && result.ptr == end)
        return true;
    return TryStrToFloat(text, value); // out of range: as the general reader decides
}

TListNumber ReadListNumber(const QString &text, double &value)
{
    // Empty is settled before ReadNumber, so it is never classed as NotNumber.
    if (text.isEmpty()) {
        value = 0;
        return TListNumber::Empty;
    }
    if (ReadNumber(text, value))
        return TListNumber::Number;
    value = 0;
    return TListNumber::NotNumber;
}
