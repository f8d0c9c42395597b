/*
 * Builds a one-sheet workbook in memory and turns it into an .xlsx package with libxlsxwriter when
 * it is saved. Ranges, and the font, interior and border objects that carry a range, change cells
 * of one shared TXlsxSheetData; comments and pictures are reached by index in its lists. Fonts,
 * number formats and texts are stored once there, and cells hold their indexes. Saving walks that
 * data in a fixed order: columns and rows, merges, cells, comments, pictures. Texts whose escaped
 * form the library would refuse travel as placeholders and are exchanged after the last write and
 * before the library closes the package.
 */
#include "services/workbook/WorkbookWriter.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/CutCells.h"
#include "platform/Exception.h"
#include "platform/FileSave.h"
#include "platform/data/Variant.h"
#include "services/workbook/ExcelConstants.h"
#include "services/workbook/WorkbookWriter_p.h"

// --- the look of a cell

bool TXlsxStyle::operator==(const TXlsxStyle &other) const
{
    // Compares raw bytes, so two styles are equal only if every byte is, padding included. A new
    // field must have one representation per meaning, or equal looks would count as different
    // ones.
    return std::memcmp(this, &other, sizeof(TXlsxStyle)) == 0;
}

// Hashes the very bytes that operator== compares. The two must stay in step, as QHash needs equal
// keys to have equal hashes, and TFormatTable keys its formats by style.
size_t qHash(const TXlsxStyle &style, size_t seed)
{
    return qHashBits(&style, sizeof(TXlsxStyle), seed);
}

// Width in whole pixels, rounded to the nearest by adding a half before the cast. Below one
// character the padding shrinks along with the width, so that a narrow column goes towards 0 and
// not towards the bare padding. Zero and negative widths give 0.
int XlsxColumnPixels(double characters)
{
    if (characters <= 0)
        return 0;
    if (characters < 1)
        return int(characters * (XlsxDigitWidth + XlsxColumnPadding) + 0.5);
    return int(characters * XlsxDigitWidth + 0.5) + XlsxColumnPadding;
}

// --- the sheet's data

TXlsxSheetData::TXlsxSheetData()
{
    // Index 0 is taken by the defaults, the standard font and the empty number format, because
    // TFormatTable::Make sets neither when it meets a 0. The text format "@" then gets index 1.
    m_lastFontName = QString::fromLatin1(XlsxStandardFont);
    FontNames.push_back(m_lastFontName);
    FontNameIndex.insert(m_lastFontName, 0);
    NumFormats.push_back(QString());
    NumFormatIndex.insert(QString(), 0);
    m_textFormat = InternNumFormat(QStringLiteral("@"));
}

// Only grows the table, up to the format's limits; a smaller request leaves the size alone.
// Widening comes first because Widen lays out the present rows anew. From an empty table,
// Reserve(100, 10) widens 0 rows to 10 columns and then adds 1000 cells in one step.
void TXlsxSheetData::Reserve(int rows, int cols)
{
    rows = std::clamp(rows, 0, XlsxMaxRows);
    cols = std::clamp(cols, 0, XlsxMaxCols);
    if (cols > Width)
        Widen(cols);
    // Cells lie row by row, so more rows are simply appended; no existing cell changes its index.
    if (rows > Height) {
        Height = rows;
        Cells.resize(size_t(Height) * size_t(Width));
    }
    // Resizing may have moved the cells, so the remembered one is forgotten.
    m_lastRow = -1;
}

// Cell (r, c) sits at r * Width + c, so a new width moves every row but the first: going from 4 to
// 6 columns, cell (2, 1) moves from 9 to 13. The width given must not be below the present one.
// The remembered cell is not updated here; both callers see to that after the call.
void TXlsxSheetData::Widen(int width)
{
    std::vector<TXlsxCell> wider(size_t(Height) * size_t(width));
    for (int r = 0; r < Height; ++r)
        std::copy_n(Cells.begin() + ptrdiff_t(r) * Width, Width, wider.begin() + ptrdiff_t(r) * width);
    Cells.swap(wider);
    Width = width;
}

// Expects a row and column from 0 and within the format's limits, as TXlsxRange's constructor
// ensures: growth stops at those limits, and an index beyond them would lie outside the table. At
// a width of 10, touching column 10 widens to 15, the larger of 11 and 15.
TXlsxCell &TXlsxSheetData::TouchNew(int row, int col)
{
    // The table grows by at least half of it at a time; the remembered cell
    // may move with it.
    if (col >= Width)
        Widen(std::min(XlsxMaxCols, std::max(col + 1, Width + Width / 2)));
    if (row >= Height) {
        Height = std::min(XlsxMaxRows, std::max(row + 1, Height + Height / 2));
        Cells.resize(size_t(Height) * size_t(Width));
    }
    TXlsxCell &cell = Cells[size_t(row) * size_t(Width) + size_t(col)];
    // WriteSheet writes only cells marked here; the others are mere room left by growth.
    cell.Used = true;
    m_lastRow = row;
    m_lastCol = col;
    // Taken after the growth above, since an earlier address could be stale. The reference
    // returned lasts only until the table grows again.
    m_lastCell = &cell;
    return cell;
}

// Looks at the last name found first, then in the hash, and appends only a name met for the first
// time. Calls in a row with one font thus cost a single string comparison. A newly added name is
// remembered only when it is next found.
quint16 TXlsxSheetData::InternFontName(const QString &name)
{
    if (name == m_lastFontName)
        return m_lastFontIndex;
    const auto found = FontNameIndex.constFind(name);
    if (found != FontNameIndex.constEnd()) {
        m_lastFontName = name;
        m_lastFontIndex = *found;
        return *found;
    }
    // More distinct names than a workbook can tell apart fall back to the
    // standard font.
    if (FontNames.size() >= 0xFFFF)
        return 0;
    // The size before the append is the index of the new entry, which keeps the list and the hash
    // in agreement.
    const quint16 index = quint16(FontNames.size());
    FontNames.push_back(name);
    FontNameIndex.insert(name, index);
    return index;
}

// Works as InternFontName does, over the number formats. The format is kept as given; turning
// "General" into the empty string is left to SetNumberFormatLocal.
quint16 TXlsxSheetData::InternNumFormat(const QString &format)
{
    if (format == m_lastNumFormat)
        return m_lastNumFormatIndex;
    const auto found = NumFormatIndex.constFind(format);
    if (found != NumFormatIndex.constEnd()) {
        m_lastNumFormat = format;
        m_lastNumFormatIndex = *found;
        return *found;
    }
    // With the table full, a new format falls back to index 0, for which Make sets no number
    // format at all.
    if (NumFormats.size() >= 0xFFFF)
        return 0;
    const quint16 index = quint16(NumFormats.size());
    NumFormats.push_back(format);
    NumFormatIndex.insert(format, index);
    return index;
}

namespace {

// Rows and columns of the object model (from 1) to the sheet's (from 0),
// within what the format holds.
int RowIndex(int row)
{
    // Values out of range land on the nearest valid row: 0 and 1 both give index 0.
    return std::clamp(row, 1, XlsxMaxRows) - 1;
}

int ColIndex(int col)
{
    return std::clamp(col, 1, XlsxMaxCols) - 1;
}

// Keeps the low 24 bits, with red in the lowest byte. LxwColor reverses that order at saving. A
// system colour that gets here unresolved becomes black.
quint32 RgbOf(TColor color)
{
    // A system colour has no place in a file; the caller resolves it.
    return IsSystemColor(color) ? 0u : quint32(color) & 0xFFFFFFu;
}

// What XML cannot hold: control characters but tab and line feed (a
// carriage return would read back as a line feed), U+FFFE, U+FFFF and half
// of a surrogate pair (judged by the caller).
bool Unwritable(char16_t c)
{
    return (c < 0x20 && c != u'\t' && c != u'\n') || c == 0xFFFE || c == 0xFFFF;
}

bool IsHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

// The text has the form of an escape at i ("_x" four hexadecimal digits
// "_"), which readers would take for one.
bool EscapeFormAt(QStringView text, qsizetype i)
{
    // The form takes seven units, so the one at i + 6 has to exist. "_x0041_" with i at 0 just
    // fits; without its last "_" it is plain text.
    if (i + 6 >= text.size() || text[i] != u'_' || text[i + 1] != u'x' || text[i + 6] != u'_')
        return false;
    for (qsizetype k = i + 2; k < i + 6; ++k)
        if (!IsHexDigit(text[k]))
            return false;
    return true;
}

// Whether the unit at i goes into the XML as an escape: what XML cannot
// hold, half of a pair, and the "_" of an escape's form.
bool NeedsEscape(QStringView text, qsizetype i)
{
    // XlsxTextSize and XlsxTextInto both ask here, which keeps the size counted equal to the bytes
    // written. Of an escape's form only the first "_" is escaped: "_x0041_" goes out as
    // "_x005F_x0041_", which readers turn back into the original.
    const char16_t c = text[i].unicode();
    if (Unwritable(c) || EscapeFormAt(text, i))
        return true;
    // A high half is whole only with a low half right after it, and a low half only with a high
    // one right before it. In high, high, low, the first is escaped and the other two form a pair.
    if (QChar::isHighSurrogate(c))
        return i + 1 >= text.size() || !text[i + 1].isLowSurrogate();
    if (QChar::isLowSurrogate(c))
        return i == 0 || !text[i - 1].isHighSurrogate();
    return false;
}

} // namespace

QString XlsxKeptText(const QString &text)
{
    // The format's limit counts the text's own units, whatever the escapes
    // make of them in the XML.
    if (text.size() <= XlsxMaxTextLength)
        return text;
    // If the last unit that fits opens a surrogate pair, it is left out too, so that the cut never
    // makes half a pair out of a whole one.
    return text.left(text[XlsxMaxTextLength - 1].isHighSurrogate() ? XlsxMaxTextLength - 1 : XlsxMaxTextLength);
}

// Counts the escaped text twice: in UTF-8 bytes, to size a buffer, and in characters, as the
// library counts them. "A€" gives 4 bytes and 2 characters, a lone U+0001 gives 7 of each. Its
// branches must mirror those of XlsxTextInto, which writes into the buffer without checking its
// end.
TXlsxTextSize XlsxTextSize(QStringView kept)
{
    TXlsxTextSize size;
    const qsizetype n = kept.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = kept[i].unicode();
        if (NeedsEscape(kept, i)) {
            size.Bytes += 7; // "_xHHHH_"
            size.Characters += 7;
        } else if (c < 0x80) {
            size.Bytes += 1;
            size.Characters += 1;
        } else if (c < 0x800) {
            size.Bytes += 2;
            size.Characters += 1;
        } else if (QChar::isHighSurrogate(c)) {
            // Whole pairs only: half of one is escaped.
            size.Bytes += 4;
            size.Characters += 1;
            // The low half was counted with its pair; visiting it would count it again.
            ++i;
        } else {
            size.Bytes += 3;
            size.Characters += 1;
        }
    }
    return size;
}

// Writes the escaped text as UTF-8 without a closing zero. The buffer must hold the Bytes that
// XlsxTextSize gives for the same text. "€" (U+20AC) takes the three-byte branch and becomes E2 82
// AC.
void XlsxTextInto(QStringView kept, char *out)
{
    static const char hex[] = "0123456789ABCDEF";
    const qsizetype n = kept.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = kept[i].unicode();
        if (NeedsEscape(kept, i)) {
            *out++ = '_';
            *out++ = 'x';
            *out++ = hex[(c >> 12) & 0xF];
            *out++ = hex[(c >> 8) & 0xF];
            *out++ = hex[(c >> 4) & 0xF];
            *out++ = hex[c & 0xF];
            *out++ = '_';
        } else if (c < 0x80) {
            *out++ = char(c);
        } else if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c)) {
            // Steps onto the low half while reading it. NeedsEscape has returned false, so that
            // half exists. D83D DE00 joins to U+1F600 and is written as F0 9F 98 80.
            const char32_t u = QChar::surrogateToUcs4(c, kept[++i].unicode());
            *out++ = char(0xF0 | (u >> 18));
            *out++ = char(0x80 | ((u >> 12) & 0x3F));
            *out++ = char(0x80 | ((u >> 6) & 0x3F));
            *out++ = char(0x80 | (u & 0x3F));
        } else {
            *out++ = char(0xE0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        }
    }
}

// Takes the formula without its "=". Length is judged first, so a formula that is both too long
// and has characters that cannot be written is reported as too long. One unit that would need an
// escape is enough to refuse the whole formula.
TXlsxWritten::TFormula XlsxFormulaFit(QStringView formula)
{
    if (formula.size() > XlsxMaxFormulaLength)
        return TXlsxWritten::FormulaTooLong;
    // Formulas have no escape that every reader takes back: some decode
    // "_xHHHH_" in them, others keep it as written.
    for (qsizetype i = 0; i < formula.size(); ++i)
        if (NeedsEscape(formula, i))
            return TXlsxWritten::FormulaCharacters;
    return TXlsxWritten::FormulaWritten;
}

namespace {

// Edges other than these four give -1, and TXlsxBorder's setters do nothing for a negative side.
int SideOfEdge(int edge)
{
    switch (edge) {
    case xl::EdgeLeft:
        return xsLeft;
    case xl::EdgeTop:
        return xsTop;
    case xl::EdgeRight:
        return xsRight;
    case xl::EdgeBottom:
        return xsBottom;
    default:
        return -1;
    }
}

// A typed value: "1,234.5", "-7", "12%" are numbers, anything else text.
bool ParseTypedNumber(const QString &text, double &value)
{
    // Copies the number, without sign, commas and percent sign, into a plain buffer for
    // std::from_chars, which does not depend on the locale. The value is set only when true is
    // returned, so a caller's number survives a failed attempt.
    const QStringView t = QStringView(text).trimmed();
    qsizetype i = 0;
    const qsizetype n = t.size();
    // Longer than any number a cell keeps: text.
    if (n == 0 || n > 64)
        return false;
    // Each unit of the text adds at most one character, so the 64 allowed above always fit.
    char digits[80];
    int length = 0;
    bool negative = false;
    // The sign is kept apart because std::from_chars takes no leading "+".
    if (t[i] == u'-' || t[i] == u'+') {
        negative = t[i] == u'-';
        ++i;
    }
    bool percent = false;
    qsizetype end = n;
    if (end > i && t[end - 1] == u'%') {
        percent = true;
        --end;
    }
    int wholeDigits = 0;
    // Commas must part the whole digits in threes: "1,234,567" passes, while "1,23,456" fails at
    // its second comma, where the group holds only 2 digits.
    int group = -1; // digits since the last ",", -1 before the first
    bool sawPoint = false;
    bool sawDigit = false;
    bool sawExponent = false;
    for (; i < end; ++i) {
        const char16_t c = t[i].unicode();
        if (c >= u'0' && c <= u'9') {
            digits[length++] = char(c);
            sawDigit = true;
            if (!sawPoint && !sawExponent) {
                ++wholeDigits;
                if (group >= 0)
                    ++group;
            }
        } else if (c == u',' && !sawPoint && !sawExponent && wholeDigits > 0 && (group == -1 || group == 3)) {
            // The first group may have one to three digits, so "1234,567" stays text.
            if (group == -1 && wholeDigits > 3)
                return false;
            group = 0;
        } else if (c == u'.' && !sawPoint && !sawExponent) {
            // A point or an exponent ends the whole part, so its last group has to be full by
            // then: "1,234.5" passes, "1,23.5" does not.
            if (group >= 0 && group != 3)
                return false;
            sawPoint = true;
            digits[length++] = '.';
        } else if ((c == u'e' || c == u'E') && sawDigit && !sawExponent) {
            if (group >= 0 && group != 3)
                return false;
            sawExponent = true;
            digits[length++] = 'e';
            // The sign of an exponent is taken along at once; met by the loop on its own, it would
            // make the entry text.
            if (i + 1 < end && (t[i + 1] == u'-' || t[i + 1] == u'+'))
                digits[length++] = char(t[++i].unicode());
        } else {
            return false;
        }
    }
    // Checks the last group when nothing after the whole part has done so: "1,23" and "1," stay
    // text. An entry without a digit, such as "%" or ".", ends here as well.
    if (!sawDigit || (group >= 0 && group != 3 && !sawPoint && !sawExponent))
        return false;
    double v = 0;
    const auto parsed = std::from_chars(digits, digits + length, v);
    // The whole buffer must have been read. "1e" stops before the "e" and stays text, and so does
    // "1e999", which no double can hold.
    if (parsed.ec != std::errc() || parsed.ptr != digits + length || !std::isfinite(v))
        return false;
    // The sheet keeps the fraction: "12%" is stored as 0.12.
    if (percent)
        v /= 100;
    value = negative ? -v : v;
    return true;
}

} // namespace

// --- ranges

TXlsxRange::TXlsxRange(TXlsxSheetData &sheet, int row1, int col1, int row2, int col2)
    : m_sheet(&sheet), m_row1(std::min(row1, row2)), m_col1(std::min(col1, col2)), m_row2(std::max(row1, row2)),
      m_col2(std::max(col1, col2))
{
    // The corners come in any order and are sorted before they are clamped, so Range(5, 3, 2, 1)
    // covers rows 2 to 5 and columns 1 to 3. Clamping keeps their order; from here on the first
    // row and column are never beyond the last, and all lie within the format's limits.
    m_row1 = RowIndex(m_row1) + 1;
    m_row2 = RowIndex(m_row2) + 1;
    m_col1 = ColIndex(m_col1) + 1;
    m_col2 = ColIndex(m_col2) + 1;
}

// Goes row by row and turns the range's numbers from 1 into the sheet's from 0. Touch creates
// cells that are not there yet, so even giving a look to an empty cell makes it one that is
// written. The cell passed to the callback may move once another is touched, so its address must
// not be kept.
template <typename Fn>
void TXlsxRange::ForEachCell(Fn &&fn) const
{
    for (int r = m_row1; r <= m_row2; ++r)
        for (int c = m_col1; c <= m_col2; ++c)
            fn(m_sheet->Touch(r - 1, c - 1));
}

TXlsxBorder TXlsxRange::Borders(int index) const
{
    return TXlsxBorder(*this, SideOfEdge(index));
}

TXlsxComment TXlsxRange::AddComment() const
{
    // A comment goes to the top left cell, whatever the size of the range.
    TXlsxSheetData &sheet = *m_sheet;
    const int row = m_row1 - 1;
    // Row and column share one key, the column in the low 16 bits: row 2, column 3 (from 0) gives
    // 131075.
    const int col = m_col1 - 1;
    // One comment per cell: adding again starts it afresh.
    const quint64 key = quint64(row) << 16 | quint64(col);
    const auto found = sheet.CommentAt.constFind(key);
    if (found != sheet.CommentAt.constEnd()) {
        // The entry is reset in place, so its index holds and comment objects handed out earlier
        // now speak of the new comment. Its text is emptied and it is hidden.
        sheet.Comments[size_t(*found)] = TXlsxCommentData{row, col, {}, false};
        return TXlsxComment(sheet, *found);
    }
    // The index is taken before the append and passed on in place of an address, since the list
    // may move as it grows.
    sheet.CommentAt.insert(key, int(sheet.Comments.size()));
    sheet.Comments.push_back(TXlsxCommentData{row, col, {}, false});
    return TXlsxComment(sheet, int(sheet.Comments.size() - 1));
}

void TXlsxRange::Merge() const
{
    // A single cell has nothing to merge, and the library reports an error for such a range.
    if (m_row1 == m_row2 && m_col1 == m_col2)
        return;
    const TXlsxMerge merge{m_row1 - 1, m_col1 - 1, m_row2 - 1, m_col2 - 1};
    // A merge that meets earlier ones takes their place, as merging over
    // merged cells does.
    auto meets = [&](const TXlsxMerge &m) {
        // Two rectangles meet unless one lies wholly above, below, left or right of the other.
        // Sharing a single cell is enough; lying side by side is not.
        return !(m.Row2 < merge.Row1 || m.Row1 > merge.Row2 || m.Col2 < merge.Col1 || m.Col1 > merge.Col2);
    };
    std::vector<TXlsxMerge> &merges = m_sheet->Merges;
    merges.erase(std::remove_if(merges.begin(), merges.end(), meets), merges.end());
    merges.push_back(merge);
    // The visit alone is the purpose: it creates the covered cells, so that WriteSheet finds the
    // top left one and its look.
    ForEachCell([](TXlsxCell &) {});
}

void TXlsxRange::SetHorizontalAlignment(int alignment) const
{
    TXlsxHAlign a = TXlsxHAlign::General;
    switch (alignment) {
    case xl::Left:
        a = TXlsxHAlign::Left;
        break;
    case xl::Right:
        a = TXlsxHAlign::Right;
        break;
    case xl::Center:
        a = TXlsxHAlign::Center;
        break;
    case xl::Fill:
        a = TXlsxHAlign::Fill;
        break;
    case xl::Justify:
        a = TXlsxHAlign::Justify;
        break;
    case xl::CenterAcrossSelection:
        a = TXlsxHAlign::CenterAcross;
        break;
    case xl::Distributed:
        a = TXlsxHAlign::Distributed;
        break;
    // Other values reset the cells to General; they do not keep the alignment they had.
    default:
        break;
    }
    ForEachCell([a](TXlsxCell &cell) { cell.Style.HAlign = a; });
}

void TXlsxRange::SetVerticalAlignment(int alignment) const
{
    TXlsxVAlign a = TXlsxVAlign::Default;
    switch (alignment) {
    case xl::Top:
        a = TXlsxVAlign::Top;
        break;
    case xl::Center:
        a = TXlsxVAlign::Center;
        break;
    case xl::Bottom:
        a = TXlsxVAlign::Bottom;
        break;
    case xl::Justify:
        a = TXlsxVAlign::Justify;
        break;
    case xl::Distributed:
        a = TXlsxVAlign::Distributed;
        break;
    // As with the horizontal alignment, an unknown value puts the cells back to the default.
    default:
        break;
    }
    ForEachCell([a](TXlsxCell &cell) { cell.Style.VAlign = a; });
}

void TXlsxRange::SetWrapText(bool on) const
{
    // Only the one bit changes, so wrapping and shrinking can be set in either order without
    // undoing each other.
    ForEachCell([on](TXlsxCell &cell) {
        cell.Style.Flags = on ? (cell.Style.Flags | TXlsxStyle::Wrap) : (cell.Style.Flags & ~TXlsxStyle::Wrap);
    });
}

void TXlsxRange::SetShrinkToFit(bool on) const
{
    ForEachCell([on](TXlsxCell &cell) {
        cell.Style.Flags = on ? (cell.Style.Flags | TXlsxStyle::Shrink) : (cell.Style.Flags & ~TXlsxStyle::Shrink);
    });
}

void TXlsxRange::SetNumberFormatLocal(const QString &format) const
{
    // "General" in any letter case becomes the empty format, index 0. SetValue reads that index as
    // no format chosen and may replace it for a percentage.
    const QString code = format.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0 ? QString() : format;
    const quint16 index = m_sheet->InternNumFormat(code);
    ForEachCell([index](TXlsxCell &cell) { cell.Style.NumFormat = index; });
}

namespace {

// What a text written cut kept of itself.
void NoteCut(TXlsxWritten &written, const QString &text, qsizetype keptUnits)
{
    // The kept part is a prefix of the text, so it can be counted from the original after the kept
    // copy has been made. Without a cut the result is left as it was.
    if (keptUnits < text.size()) {
        written.TextCut = true;
        written.TextKept = CharacterCount(QStringView(text).left(keptUnits));
    }
}

} // namespace

// Decides cell by cell, as the number format of each has a say: "007" stays text in a cell
// formatted as "@" and becomes 7 elsewhere. A format must therefore be set before the value. A cut
// is reported only if at least one cell took the text as text.
TXlsxWritten TXlsxRange::SetValue(const QString &text) const
{
    const quint16 textFormat = m_sheet->TextFormat();
    qint32 textIndex = -1;
    TXlsxWritten written;
    ForEachCell([&](TXlsxCell &cell) {
        // Drops the indexes of a former text or formula result before the new kind is chosen.
        cell.Text = cell.Result = -1;
        if (text.isEmpty()) {
            cell.Kind = TXlsxKind::Blank;
            return;
        }
        double number = 0;
        // The test for the text format comes first, so such cells are never parsed.
        if (cell.Style.NumFormat != textFormat && ParseTypedNumber(text, number)) {
            cell.Kind = TXlsxKind::Number;
            cell.Number = number;
            // A typed percentage shows as one.
            if (cell.Style.NumFormat == 0 && QStringView(text).trimmed().endsWith(u'%'))
                cell.Style.NumFormat = m_sheet->InternNumFormat(QStringLiteral("0%"));
            return;
        }
        // The text is added when the first cell needs it, and later cells share its index: a range
        // of 1000 cells stores one copy, and a range of numbers none.
        if (textIndex < 0) {
            QString kept = XlsxKeptText(text);
            NoteCut(written, text, kept.size());
            textIndex = m_sheet->AddText(std::move(kept));
        }
        cell.Kind = TXlsxKind::Text;
        cell.Text = textIndex;
    });
    return written;
}

// Gives every cell of the range the same formula, without shifting its references from cell to
// cell. The result is stored beside it, to be shown before a program calculates the sheet. If the
// formula cannot be written, the cells take the result alone and the return value tells why.
TXlsxWritten TXlsxRange::SetFormula(const QString &formula, const Variant &result) const
{
    // Just one leading "=" is dropped, as formulas are stored without it.
    const QStringView body = formula.startsWith(u'=') ? QStringView(formula).mid(1) : QStringView(formula);
    const TXlsxWritten::TFormula fit = XlsxFormulaFit(body);
    if (fit != TXlsxWritten::FormulaWritten) {
        // The result as a constant, as it is: a text stays a text.
        TXlsxWritten written;
        if (result.IsNumeric()) {
            const double number = result.AsDouble();
            ForEachCell([&](TXlsxCell &cell) {
                // A cell cannot hold infinity or NaN as a number, so such a result leaves it
                // blank.
                cell.Kind = std::isfinite(number) ? TXlsxKind::Number : TXlsxKind::Blank;
                cell.Text = cell.Result = -1;
                cell.Number = number;
            });
        } else {
            // A result that is neither number nor text counts as empty, and empty leaves the cells
            // blank.
            const QString text = result.IsText() ? result.AsWide() : QString();
            qint32 index = -1;
            if (!text.isEmpty()) {
                QString kept = XlsxKeptText(text);
                NoteCut(written, text, kept.size());
                index = m_sheet->AddText(std::move(kept));
            }
            // Unlike SetValue, this does not parse the text, so a result "12%" is not turned into
            // 0.12.
            ForEachCell([&](TXlsxCell &cell) {
                cell.Kind = index < 0 ? TXlsxKind::Blank : TXlsxKind::Text;
                cell.Text = index;
                cell.Result = -1;
            });
        }
        written.Formula = fit;
        return written;
    }
    // Nothing in it needs an escape.
    const qint32 bodyIndex = m_sheet->AddText(body.toString());
    // An index of -1 stands for no text result; StringOf turns it into an empty string at saving.
    const qint32 shown = result.IsText() ? m_sheet->AddText(XlsxKeptText(result.AsWide())) : -1;
    double number = 0;
    if (result.IsNumeric()) {
        number = result.AsDouble();
        // The formula itself is still written, with 0 shown in place of infinity or NaN.
        number = std::isfinite(number) ? number : 0;
    }
    ForEachCell([&](TXlsxCell &cell) {
        cell.Kind = TXlsxKind::Formula;
        cell.Text = bodyIndex;
        cell.Result = shown;
        // Picks the library call in WriteSheet: with a number as the result, or with a text.
        cell.NumericResult = result.IsNumeric();
        cell.Number = number;
    });
    return TXlsxWritten();
}

// Remembers the top left cell only. InsertPicture anchors its picture there, so the selection has
// to be made before the picture is inserted.
void TXlsxRange::Select() const
{
    m_sheet->SelectedRow = m_row1 - 1;
    m_sheet->SelectedCol = m_col1 - 1;
}

// --- font, interior, borders, comments

void TXlsxFont::SetName(const QString &name)
{
    // An empty name means the standard font, which is index 0 and so leaves the library's own font
    // in place.
    const quint16 index =
        m_range.m_sheet->InternFontName(name.isEmpty() ? QString::fromLatin1(XlsxStandardFont) : name);
    m_range.ForEachCell([index](TXlsxCell &cell) { cell.Style.FontName = index; });
}

void TXlsxFont::SetSize(double points)
{
    // The format's font sizes run from 1 to 409 points.
    const quint16 size = quint16(std::lround(std::clamp(std::isfinite(points) ? points : 11.0, 1.0, 409.0) * 100));
    m_range.ForEachCell([size](TXlsxCell &cell) { cell.Style.FontSize = size; });
}

void TXlsxFont::SetColor(TColor color)
{
    const quint32 rgb = RgbOf(color);
    m_range.ForEachCell([rgb](TXlsxCell &cell) { cell.Style.FontColor = rgb; });
}

void TXlsxFont::SetBold(bool on)
{
    // Bold, italic and strikethrough are separate bits of one field, so setting one leaves the
    // others alone.
    m_range.ForEachCell([on](TXlsxCell &cell) {
        cell.Style.FontFlags =
            on ? (cell.Style.FontFlags | TXlsxStyle::FontBold) : (cell.Style.FontFlags & ~TXlsxStyle::FontBold);
    });
}

void TXlsxFont::SetItalic(bool on)
{
    m_range.ForEachCell([on](TXlsxCell &cell) {
        cell.Style.FontFlags =
            on ? (cell.Style.FontFlags | TXlsxStyle::FontItalic) : (cell.Style.FontFlags & ~TXlsxStyle::FontItalic);
    });
}

void TXlsxFont::SetStrikethrough(bool on)
{
    m_range.ForEachCell([on](TXlsxCell &cell) {
        cell.Style.FontFlags =
            on ? (cell.Style.FontFlags | TXlsxStyle::FontStrike) : (cell.Style.FontFlags & ~TXlsxStyle::FontStrike);
    });
}

void TXlsxFont::SetUnderline(int style)
{
    TXlsxUnderline u = TXlsxUnderline::None;
    switch (style) {
    case xl::UnderlineStyleSingle:
        u = TXlsxUnderline::Single;
        break;
    case xl::UnderlineStyleDouble:
        u = TXlsxUnderline::Double;
        break;
    case xl::UnderlineStyleSingleAccounting:
        u = TXlsxUnderline::SingleAccounting;
        break;
    case xl::UnderlineStyleDoubleAccounting:
        u = TXlsxUnderline::DoubleAccounting;
        break;
    // An unknown style takes the underline away.
    default:
        break;
    }
    m_range.ForEachCell([u](TXlsxCell &cell) { cell.Style.SetUnderline(u); });
}

void TXlsxInterior::SetColor(TColor color)
{
    // Giving a colour fills the cells, as it does in the object model.
    const quint32 rgb = RgbOf(color);
    m_range.ForEachCell([rgb](TXlsxCell &cell) {
        cell.Style.FillColor = rgb;
        cell.Style.Solid = 1;
    });
}

void TXlsxInterior::SetPattern(int pattern)
{
    // Every pattern but none is written as a solid fill. The colour is not touched, so switching
    // the pattern off and on again brings the former colour back.
    const quint8 solid = pattern == xl::PatternNone ? 0 : 1;
    m_range.ForEachCell([solid](TXlsxCell &cell) { cell.Style.Solid = solid; });
}

void TXlsxBorder::SetColor(TColor color)
{
    if (m_side < 0)
        return;
    // The colour is stored even while the side has no line; Make passes it on only for a side that
    // is drawn.
    const quint32 rgb = RgbOf(color);
    const int side = m_side;
    m_range.ForEachCell([rgb, side](TXlsxCell &cell) { cell.Style.BorderColor[side] = rgb; });
}

void TXlsxBorder::SetLineStyle(int style)
{
    if (m_side < 0)
        return;
    TXlsxLine line = TXlsxLine::None;
    switch (style) {
    case xl::Continuous:
        line = TXlsxLine::Continuous;
        break;
    case xl::Dash:
        line = TXlsxLine::Dash;
        break;
    case xl::Dot:
        line = TXlsxLine::Dot;
        break;
    case xl::DashDot:
        line = TXlsxLine::DashDot;
        break;
    case xl::DashDotDot:
        line = TXlsxLine::DashDotDot;
        break;
    case xl::SlantDashDot:
        line = TXlsxLine::SlantDashDot;
        break;
    case xl::Double:
        line = TXlsxLine::Double;
        break;
    // An unknown style removes the line.
    default:
        break;
    }
    const int side = m_side;
    m_range.ForEachCell([line, side](TXlsxCell &cell) { cell.Style.Line[side] = line; });
}

void TXlsxBorder::SetWeight(int weight)
{
    if (m_side < 0)
        return;
    TXlsxWeight w;
    switch (weight) {
    case xl::Hairline:
        w = TXlsxWeight::Hairline;
        break;
    case xl::Thin:
        w = TXlsxWeight::Thin;
        break;
    case xl::Medium:
        w = TXlsxWeight::Medium;
        break;
    case xl::Thick:
        w = TXlsxWeight::Thick;
        break;
    // Unlike an unknown line style, an unknown weight changes nothing.
    default:
        return;
    }
    // A weight draws nothing by itself: with no line on that side, BorderType gives no border
    // whatever the weight.
    const int side = m_side;
    m_range.ForEachCell([w, side](TXlsxCell &cell) { cell.Style.Weight[side] = w; });
}

void TXlsxComment::SetVisible(bool on)
{
    m_sheet->Comments[size_t(m_index)].Visible = on;
}

TXlsxWritten TXlsxComment::SetText(const QString &text)
{
    // A comment's text is cut by the same rule as a cell's, and a second call replaces the first
    // text.
    QString kept = XlsxKeptText(text);
    TXlsxWritten written;
    NoteCut(written, text, kept.size());
    m_sheet->Comments[size_t(m_index)].Text = std::move(kept);
    return written;
}

// Moves add up, in points from the picture's anchor cell. WriteSheet rounds the sum to pixels
// once, so many small moves do not gather rounding errors.
void TXlsxPicture::IncrementLeft(double points)
{
    m_sheet.Pictures[size_t(m_index)].LeftPoints += points;
}

void TXlsxPicture::IncrementTop(double points)
{
    m_sheet.Pictures[size_t(m_index)].TopPoints += points;
}

// --- the worksheet

TXlsxWorksheet::TXlsxWorksheet() : m_data(std::make_unique<TXlsxSheetData>()) {}

TXlsxWorksheet::~TXlsxWorksheet() = default;

void TXlsxWorksheet::SetColumnWidth(int col, double characters)
{
    // Widths are kept from the first column up to the furthest one set, with -1 for those never
    // set. Setting column 3 first makes three entries, the first two at -1. A width of 0 hides the
    // column at saving, and a width that is not finite counts as 0.
    const int index = ColIndex(col);
    if (size_t(index) >= m_data->ColumnWidths.size())
        m_data->ColumnWidths.resize(size_t(index) + 1, -1);
    if (!std::isfinite(characters))
        characters = 0;
    m_data->ColumnWidths[size_t(index)] = std::clamp(characters, 0.0, XlsxMaxColumnWidth);
}

double TXlsxWorksheet::ColumnWidth(int col) const
{
    const size_t index = size_t(ColIndex(col));
    if (index < m_data->ColumnWidths.size() && m_data->ColumnWidths[index] >= 0)
        return m_data->ColumnWidths[index];
    // libxlsxwriter's default column.
    return 8.43;
}

double TXlsxWorksheet::ColumnWidthPoints(int col) const
{
    // The width is rounded to whole pixels first and then turned into points, 96 pixels or 72
    // points to the inch: 64 pixels are 48 points.
    return XlsxColumnPixels(ColumnWidth(col)) * 72.0 / 96.0;
}

void TXlsxWorksheet::SetRowHeight(int row, double points)
{
    // Follows SetColumnWidth: -1 fills the gap before a new row, and 0 hides the row at saving.
    const int index = RowIndex(row);
    if (size_t(index) >= m_data->RowHeights.size())
        m_data->RowHeights.resize(size_t(index) + 1, -1);
    if (!std::isfinite(points))
        points = 0;
    m_data->RowHeights[size_t(index)] = std::clamp(points, 0.0, XlsxMaxRowHeight);
}

double TXlsxWorksheet::RowHeight(int row) const
{
    const size_t index = size_t(RowIndex(row));
    if (index < m_data->RowHeights.size() && m_data->RowHeights[index] >= 0)
        return m_data->RowHeights[index];
    // The library's default row height, for rows never set.
    return 15;
}

// Optional: it spares the repeated copying by which the table would otherwise grow cell by cell.
void TXlsxWorksheet::ReserveCells(int rows, int cols)
{
    m_data->Reserve(rows, cols);
}

// The range points into this sheet's data, so it must not be used after the worksheet is gone.
TXlsxRange TXlsxWorksheet::Range(int row1, int col1, int row2, int col2)
{
    return TXlsxRange(*m_data, row1, col1, row2, col2);
}

TXlsxPicture TXlsxWorksheet::InsertPicture(const QImage &image)
{
    // The image is encoded as PNG at once, so later changes to it do not reach the workbook. An
    // image that cannot be encoded leaves the data empty; it still gets an entry, so the returned
    // object works, and WriteSheet passes over it.
    TXlsxPictureData picture;
    picture.Row = m_data->SelectedRow;
    picture.Col = m_data->SelectedCol;
    QBuffer buffer(&picture.Png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    m_data->Pictures.push_back(std::move(picture));
    return TXlsxPicture(*m_data, int(m_data->Pictures.size() - 1));
}

// --- saving

namespace {

quint8 BorderType(TXlsxLine line, TXlsxWeight weight)
{
    // The format has one border type where the object model has a line and a weight. Dashed lines
    // have a medium form, used here for both Medium and Thick; dotted, slanted and double lines
    // ignore the weight.
    const bool heavy = weight == TXlsxWeight::Medium || weight == TXlsxWeight::Thick;
    switch (line) {
    case TXlsxLine::None:
        return LXW_BORDER_NONE;
    case TXlsxLine::Continuous:
        switch (weight) {
        case TXlsxWeight::Hairline:
            return LXW_BORDER_HAIR;
        case TXlsxWeight::Thin:
            return LXW_BORDER_THIN;
        case TXlsxWeight::Medium:
            return LXW_BORDER_MEDIUM;
        case TXlsxWeight::Thick:
            return LXW_BORDER_THICK;
        }
        // Reached only by a weight outside the four above.
        return LXW_BORDER_THIN;
    case TXlsxLine::Dash:
        return heavy ? LXW_BORDER_MEDIUM_DASHED : LXW_BORDER_DASHED;
    case TXlsxLine::Dot:
        return LXW_BORDER_DOTTED;
    case TXlsxLine::DashDot:
        return heavy ? LXW_BORDER_MEDIUM_DASH_DOT : LXW_BORDER_DASH_DOT;
    case TXlsxLine::DashDotDot:
        return heavy ? LXW_BORDER_MEDIUM_DASH_DOT_DOT : LXW_BORDER_DASH_DOT_DOT;
    case TXlsxLine::SlantDashDot:
        return LXW_BORDER_SLANT_DASH_DOT;
    case TXlsxLine::Double:
        return LXW_BORDER_DOUBLE;
    }
    return LXW_BORDER_NONE;
}

// libxlsxwriter counts colours as 0xRRGGBB.
lxw_color_t LxwColor(quint32 bgr)
{
    // The outer bytes change places and green stays: red goes from 0x0000FF to 0xFF0000.
    return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
}

// Gives every distinct look one library format, shared by all cells that have it. The formats
// belong to the workbook, which frees them when it is closed, so the table may go before that.
class TFormatTable
{
public:
    TFormatTable(lxw_workbook *workbook, const TXlsxSheetData &sheet) : m_workbook(workbook)
    {
        // Names and formats are turned into UTF-8 once, in the sheet's own order, so that a
        // style's indexes fit here too. The sheet must not gain new ones while the table is in
        // use.
        m_names.reserve(sheet.FontNames.size());
        for (const QString &name : sheet.FontNames)
            m_names.push_back(name.toUtf8());
        m_formats.reserve(sheet.NumFormats.size());
        for (const QString &format : sheet.NumFormats)
            m_formats.push_back(format.toUtf8());
    }

    lxw_format *Of(const TXlsxStyle &style)
    {
        // Runs of equal looks are the common case: one comparison.
        if (m_last && style == m_lastStyle)
            return m_last;
        // A look met for the first time gets a null entry, filled through this reference. That
        // holds because Make does not touch the table.
        lxw_format *&format = m_table[style];
        if (!format)
            format = Make(style);
        m_lastStyle = style;
        m_last = format;
        return format;
    }

private:
    // Sets only what differs from the library's own defaults: font index 0, a size of 1100 (11
    // points), the automatic colour and number format 0 are passed over.
    lxw_format *Make(const TXlsxStyle &s)
    {
        lxw_format *f = workbook_add_format(m_workbook);
        if (s.FontName != 0)
            format_set_font_name(f, m_names[s.FontName].constData());
        if (s.FontSize != 1100)
            format_set_font_size(f, s.FontSize / 100.0);
        if (s.FontColor != TXlsxStyle::AutoColor)
            format_set_font_color(f, LxwColor(s.FontColor));
        if (s.FontFlags & TXlsxStyle::FontBold)
            format_set_bold(f);
        if (s.FontFlags & TXlsxStyle::FontItalic)
            format_set_italic(f);
        if (s.FontFlags & TXlsxStyle::FontStrike)
            format_set_font_strikeout(f);
        switch (s.Underline()) {
        case TXlsxUnderline::None:
            break;
        case TXlsxUnderline::Single:
            format_set_underline(f, LXW_UNDERLINE_SINGLE);
            break;
        case TXlsxUnderline::Double:
            format_set_underline(f, LXW_UNDERLINE_DOUBLE);
            break;
        case TXlsxUnderline::SingleAccounting:
            format_set_underline(f, LXW_UNDERLINE_SINGLE_ACCOUNTING);
            break;
        case TXlsxUnderline::DoubleAccounting:
            format_set_underline(f, LXW_UNDERLINE_DOUBLE_ACCOUNTING);
            break;
        }
        // Indexed by the value of TXlsxHAlign, so the entries must follow the order of its
        // enumerators. A new enumerator needs an entry here.
        static const quint8 hAligns[] = {LXW_ALIGN_NONE,          LXW_ALIGN_LEFT,       LXW_ALIGN_CENTER,
                                         LXW_ALIGN_RIGHT,         LXW_ALIGN_FILL,       LXW_ALIGN_JUSTIFY,
                                         LXW_ALIGN_CENTER_ACROSS, LXW_ALIGN_DISTRIBUTED};
        if (s.HAlign != TXlsxHAlign::General)
            format_set_align(f, hAligns[int(s.HAlign)]);
        // Follows the order of TXlsxVAlign in the same way.
        static const quint8 vAligns[] = {LXW_ALIGN_NONE,
                                         LXW_ALIGN_VERTICAL_TOP,
                                         LXW_ALIGN_VERTICAL_CENTER,
                                         LXW_ALIGN_VERTICAL_BOTTOM,
                                         LXW_ALIGN_VERTICAL_JUSTIFY,
                                         LXW_ALIGN_VERTICAL_DISTRIBUTED};
        if (s.VAlign != TXlsxVAlign::Default)
            format_set_align(f, vAligns[int(s.VAlign)]);
        if (s.Flags & TXlsxStyle::Wrap)
            format_set_text_wrap(f);
        if (s.Flags & TXlsxStyle::Shrink)
            format_set_shrink(f);
        if (s.NumFormat != 0)
            format_set_num_format(f, m_formats[s.NumFormat].constData());
        // For a solid fill the library takes the background colour as the colour of the fill.
        if (s.Solid) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, LxwColor(s.FillColor));
        }
        const quint8 left = BorderType(s.Line[xsLeft], s.Weight[xsLeft]);
        const quint8 top = BorderType(s.Line[xsTop], s.Weight[xsTop]);
        const quint8 right = BorderType(s.Line[xsRight], s.Weight[xsRight]);
        const quint8 bottom = BorderType(s.Line[xsBottom], s.Weight[xsBottom]);
        if (left != LXW_BORDER_NONE) {
            format_set_left(f, left);
            format_set_left_color(f, LxwColor(s.BorderColor[xsLeft]));
        }
        if (top != LXW_BORDER_NONE) {
            format_set_top(f, top);
            format_set_top_color(f, LxwColor(s.BorderColor[xsTop]));
        }
        if (right != LXW_BORDER_NONE) {
            format_set_right(f, right);
            format_set_right_color(f, LxwColor(s.BorderColor[xsRight]));
        }
        if (bottom != LXW_BORDER_NONE) {
            format_set_bottom(f, bottom);
            format_set_bottom_color(f, LxwColor(s.BorderColor[xsBottom]));
        }
        return f;
    }

    lxw_workbook *m_workbook;
    std::vector<QByteArray> m_names;
    std::vector<QByteArray> m_formats;
    QHash<TXlsxStyle, lxw_format *> m_table;
    // Means something only while m_last is set; Of tests that pointer first.
    TXlsxStyle m_lastStyle;
    lxw_format *m_last = nullptr;
};

// Collects the first error of a run of libxlsxwriter calls.
class TLxwErrors
{
public:
    void Note(lxw_error error, const char *what)
    {
        // Later errors are dropped, as they often follow from the first. The text names the step,
        // such as "cell", before the library's own message.
        if (error != LXW_NO_ERROR && m_first.isEmpty())
            m_first = QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(lxw_strerror(error)));
    }
    const QString &First() const { return m_first; }

private:
    QString m_first;
};

// Texts the library refuses though a workbook holds them: it counts what
// it is given, where an escape "_x0000_" of a character XML cannot hold
// counts seven, and refuses more than 32,767; the workbook's readers count
// the one character it stands for. Such a text goes in under a placeholder
// that no written text can be (it starts with a control character, which
// every written text has escaped), and takes the placeholder's place in the
// library's shared strings and comments once every cell is written, just
// before the package is: escaped then, one at a time, straight into memory
// the library takes over (and frees with the rest of its strings), so that
// no escaped text is held twice. The placeholders taken out are freed once
// the library has written the package (its cells still point at them).
class TLongTexts
{
public:
    TLongTexts() = default;
    // Not to be copied: two copies would both free the placeholders taken out.
    TLongTexts(const TLongTexts &) = delete;
    TLongTexts &operator=(const TLongTexts &) = delete;
    ~TLongTexts()
    {
        for (char *placeholder : m_takenOut)
            std::free(placeholder);
    }

    // Whether the library would refuse the text's escaped form.
    static bool Refused(const TXlsxTextSize &size)
    {
        // A character takes at least one byte, so the count of characters decides. 20,000 "€" take
        // 60,000 bytes and still pass; 5,000 control characters count 35,000 and are refused.
        return size.Bytes > XlsxMaxTextLength && size.Characters > XlsxMaxTextLength;
    }
    // The placeholder that stands for text (kept, which outlives the save).
    QByteArray Placeholder(const QString &text, qsizetype bytes)
    {
        // Texts are told apart by address, not by content, so the sheet's strings must not move or
        // change during the save. Cells that share a text share its placeholder, and with it one
        // entry of the library's shared strings.
        const auto found = m_index.constFind(&text);
        if (found != m_index.constEnd())
            return PlaceholderOf(*found);
        m_index.insert(&text, int(m_texts.size()));
        m_texts.push_back(TText{&text, bytes});
        return PlaceholderOf(int(m_texts.size() - 1));
    }

    // Puts the texts in their placeholders' places.
    void PutInPlace(lxw_workbook *workbook, lxw_worksheet *ws)
    {
        // To be called after the last write, because the library finds repeated strings by
        // comparing them, which strings exchanged too early would upset.
        if (m_texts.empty())
            return;
        if (workbook->sst) {
            sst_element *element = nullptr;
            STAILQ_FOREACH(element, workbook->sst->order_list, sst_order_pointers)
            Replace(element->string);
        }
        // Comments: rows of cells, each a tree of the library's own.
        std::vector<lxw_row *> rows;
        if (ws->comments && RB_ROOT(ws->comments))
            rows.push_back(RB_ROOT(ws->comments));
        // Walks the tree with a list of nodes still to visit. The order does not matter, since
        // each comment is treated by itself.
        while (!rows.empty()) {
            lxw_row *row = rows.back();
            rows.pop_back();
            for (lxw_row *child : {RB_LEFT(row, tree_pointers), RB_RIGHT(row, tree_pointers)})
                if (child)
                    rows.push_back(child);
            std::vector<lxw_cell *> cells;
            if (row->cells && RB_ROOT(row->cells))
                cells.push_back(RB_ROOT(row->cells));
            while (!cells.empty()) {
                lxw_cell *cell = cells.back();
                cells.pop_back();
                for (lxw_cell *child : {RB_LEFT(cell, tree_pointers), RB_RIGHT(cell, tree_pointers)})
                    if (child)
                        cells.push_back(child);
                if (cell->comment)
                    Replace(cell->comment->text);
            }
        }
    }

private:
    struct TText
    {
        // Points at the sheet's own string and does not own it.
        const QString *Kept;
        qsizetype Bytes; // of its escaped form
    };
    // Index 12 gives the byte 1 followed by "12", short enough for the library to take.
    static QByteArray PlaceholderOf(int index) { return "\x01" + QByteArray::number(index); }

    void Replace(char *&string)
    {
        if (!string || string[0] != '\x01')
            return;
        // Only a placeholder of ours starts so: every written text has its
        // control characters escaped.
        const qulonglong index = QByteArray(string + 1).toULongLong();
        if (index >= m_texts.size())
            return;
        // The number after the control character leads back to the text and to the size counted
        // for it earlier, so the text need not be measured again.
        const TText &text = m_texts[size_t(index)];
        // The library frees its strings with free().
        char *escaped = static_cast<char *>(std::malloc(size_t(text.Bytes) + 1));
        if (!escaped)
            return; // the placeholder stays: better than no package
        XlsxTextInto(*text.Kept, escaped);
        // XlsxTextInto writes no closing zero, hence the extra byte allocated above.
        escaped[text.Bytes] = '\0';
        // The old string is kept and not freed here, as cells of the library still use it.
        m_takenOut.push_back(string);
        string = escaped;
    }

    std::vector<TText> m_texts;
    QHash<const QString *, int> m_index;
    std::vector<char *> m_takenOut;
};

// Passes the whole sheet to the library. An error does not stop it: the first is kept in errors,
// and SaveAs reads it after closing the workbook.
void WriteSheet(lxw_workbook *workbook, lxw_worksheet *ws, const TXlsxSheetData &sheet, TLongTexts &longTexts,
                TLxwErrors &errors)
{
    // Columns: runs of equal widths in one record each.
    const std::vector<double> &widths = sheet.ColumnWidths;
    // Widths 10, 10, 12 give two records, for columns 0 to 1 and for column 2. Columns never set
    // form runs of -1, which get no record and so keep the default.
    for (size_t first = 0; first < widths.size();) {
        size_t last = first;
        while (last + 1 < widths.size() && widths[last + 1] == widths[first])
            ++last;
        if (widths[first] >= 0) {
            lxw_row_col_options options = {};
            options.hidden = widths[first] == 0;
            errors.Note(
                worksheet_set_column_opt(ws, lxw_col_t(first), lxw_col_t(last), widths[first], nullptr, &options),
                "column");
        }
        first = last + 1;
    }
    for (size_t row = 0; row < sheet.RowHeights.size(); ++row) {
        const double height = sheet.RowHeights[row];
        if (height < 0)
            continue;
        lxw_row_col_options options = {};
        // A hidden row is passed with the default height, and the option alone hides it.
        options.hidden = height == 0;
        errors.Note(
            worksheet_set_row_opt(ws, lxw_row_t(row), height == 0 ? LXW_DEF_ROW_HEIGHT : height, nullptr, &options),
            "row");
    }

    TFormatTable formats(workbook, sheet);
    // A text escaped as the library takes it, which copies what it is
    // given; one the library would refuse goes in under its placeholder.
    auto Escaped = [&](const QString &kept) -> QByteArray {
        const TXlsxTextSize size = XlsxTextSize(kept);
        // The placeholder remembers the address of this string, so the function must be given the
        // sheet's own string and not a temporary copy.
        if (TLongTexts::Refused(size))
            return longTexts.Placeholder(kept, size.Bytes);
        QByteArray out(size.Bytes, Qt::Uninitialized);
        XlsxTextInto(kept, out.data());
        return out;
    };
    auto StringOf = [&](qint32 index) -> QByteArray {
        // An index of -1 gives an empty array, whose constData() is still a valid empty string for
        // the library.
        return index >= 0 && size_t(index) < sheet.Texts.size() ? Escaped(sheet.Texts[size_t(index)]) : QByteArray();
    };
    // Merged ranges first: the cells written afterwards keep their own looks.
    for (const TXlsxMerge &m : sheet.Merges) {
        // The merged area takes the look of its top left cell. It is merged with an empty text, as
        // the loop below writes that cell's value.
        const TXlsxCell *first = sheet.Find(m.Row1, m.Col1);
        lxw_format *format = formats.Of(first ? first->Style : TXlsxStyle());
        errors.Note(worksheet_merge_range(ws, lxw_row_t(m.Row1), lxw_col_t(m.Col1), lxw_row_t(m.Row2),
                                          lxw_col_t(m.Col2), "", format),
                    "merge");
    }
    for (int r = 0; r < sheet.Height; ++r) {
        for (int c = 0; c < sheet.Width; ++c) {
            const TXlsxCell &cell = *sheet.Find(r, c);
            if (!cell.Used)
                continue;
            lxw_format *format = formats.Of(cell.Style);
            const lxw_row_t row = lxw_row_t(r);
            const lxw_col_t col = lxw_col_t(c);
            switch (cell.Kind) {
            case TXlsxKind::Blank:
                errors.Note(worksheet_write_blank(ws, row, col, format), "cell");
                break;
            case TXlsxKind::Number:
                errors.Note(worksheet_write_number(ws, row, col, cell.Number, format), "cell");
                break;
            case TXlsxKind::Text:
                // The array returned by StringOf lives until the end of the call, which is long
                // enough for a library that copies.
                errors.Note(worksheet_write_string(ws, row, col, StringOf(cell.Text).constData(), format), "cell");
                break;
            case TXlsxKind::Formula:
                if (cell.NumericResult)
                    errors.Note(worksheet_write_formula_num(ws, row, col, StringOf(cell.Text).constData(), format,
                                                            cell.Number),
                                "formula");
                else
                    errors.Note(worksheet_write_formula_str(ws, row, col, StringOf(cell.Text).constData(), format,
                                                            StringOf(cell.Result).constData()),
                                "formula");
                break;
            }
        }
    }
    for (const TXlsxCommentData &comment : sheet.Comments) {
        lxw_comment_options options = {};
        options.visible = comment.Visible ? LXW_COMMENT_DISPLAY_VISIBLE : LXW_COMMENT_DISPLAY_HIDDEN;
        const QByteArray text = Escaped(comment.Text);
        errors.Note(
            worksheet_write_comment_opt(ws, lxw_row_t(comment.Row), lxw_col_t(comment.Col), text.constData(), &options),
            "comment");
    }
    for (const TXlsxPictureData &picture : sheet.Pictures) {
        // Left empty by an image that could not be encoded.
        if (picture.Png.isEmpty())
            continue;
        // Points become whole pixels: a move of 36 points is 48 pixels.
        lxw_image_options options = {};
        // Offsets in pixels of 96 per inch.
        options.x_offset = int32_t(std::lround(picture.LeftPoints * 96.0 / 72.0));
        options.y_offset = int32_t(std::lround(picture.TopPoints * 96.0 / 72.0));
        errors.Note(worksheet_insert_image_buffer_opt(ws, lxw_row_t(picture.Row), lxw_col_t(picture.Col),
                                                      reinterpret_cast<const unsigned char *>(picture.Png.constData()),
                                                      size_t(picture.Png.size()), &options),
                    "picture");
    }
}

// Whether the file ends with the record that closes a zip archive (the
// library writes no archive comment, so it is the last 22 bytes): a
// package that the disk cut short does not. Read through a descriptor of
// its own, as the library wrote it; a file that cannot be read throws its
// cause.
bool EndsAsAZipArchive(const QString &fileName, const QString &path)
{
    const int fd = OpenFileBeingSaved(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw EFileSaveError(fileName, errno);
    // A read cut short (the file cut meanwhile) leaves no record: no archive.
    struct stat written = {};
    char tail[4] = {};
    // A file under 22 bytes is not read at all; it counts as read without an error and fails the
    // test at the end.
    const bool read =
        ::fstat(fd, &written) == 0 && (written.st_size < 22 || ::pread(fd, tail, 4, written.st_size - 22) >= 0);
    // Taken before close(), which may change errno.
    const int error = errno;
    ::close(fd);
    if (!read)
        throw EFileSaveError(fileName, error);
    // The record begins with this signature, so its four bytes are found 22 bytes before the end.
    return written.st_size >= 22 && std::memcmp(tail, "PK\x05\x06", 4) == 0;
}

} // namespace

TXlsxWorkbook::TXlsxWorkbook() = default;

TXlsxWorkbook::~TXlsxWorkbook() = default;

void TXlsxWorkbook::SaveAs(const QString &fileName)
{
    // The workbook is made beside the old file under a name of its own and
    // takes the old one's place only once it is complete and on the disk.
    SaveFileThrough(fileName, [&](const QString &tempName) {
        lxw_workbook_options options = {};
        // Nothing is written to the file yet; the library gathers the sheet and makes the package
        // in workbook_close.
        lxw_workbook *workbook = workbook_new_opt(QFile::encodeName(tempName).constData(), &options);
        if (!workbook)
            throw EFileSaveError(fileName, errno);
        TLxwErrors errors;
        // Outlives the library's writing of the package.
        TLongTexts longTexts;
        lxw_worksheet *ws = workbook_add_worksheet(workbook, nullptr);
        if (ws) {
            WriteSheet(workbook, ws, m_sheet.Data(), longTexts, errors);
            longTexts.PutInPlace(workbook, ws);
        } else {
            // Noted as an error so that the save fails with a cause, although there was no sheet
            // to write.
            errors.Note(LXW_ERROR_MEMORY_MALLOC_FAILED, "sheet");
        }
        // Cleared so that a value found after the close comes from the close and not from an
        // earlier call.
        errno = 0;
        // Called even after errors, because closing also frees the workbook; an exception thrown
        // before it would leak it.
        const lxw_error closed = workbook_close(workbook);
        const int closeErrno = errno;
        // An error from filling the sheet goes before one from closing, as it names the step that
        // failed first.
        if (!errors.First().isEmpty())
            throw EWriteError(QStringLiteral("无法写入文件“%1”（%2）").arg(fileName, errors.First()));
        // The library tells only that the file could not be written; the
        // system's error it met (a full disk) is left in errno.
        if (closed != LXW_NO_ERROR)
            throw EFileSaveError(fileName, closeErrno);
        // The library wrote the package whole, yet the file lacks its end:
        // the cause is the file's, not an error a call of the library met
        // (errno holds whatever its successful calls left there).
        if (!EndsAsAZipArchive(fileName, tempName))
            throw EWriteError(QStringLiteral("写出的工作簿在磁盘上不完整，文件没有保存。"));
    });
}

TXlsxApplication::TXlsxApplication() = default;

TXlsxApplication::~TXlsxApplication() = default;

TXlsxWorkbook &TXlsxApplication::AddWorkbook()
{
    // The application holds one workbook at a time. Adding another destroys the former, and
    // references to it must not be used any more.
    m_workbook = std::make_unique<TXlsxWorkbook>();
    return *m_workbook;
}

QString TXlsxApplication::StandardFont() const
{
    return QString::fromLatin1(XlsxStandardFont);
}

double TXlsxApplication::StandardFontSize() const
{
    return XlsxStandardFontSize;
}

void TXlsxApplication::CloseWorkbooks()
{
    // Drops the workbook without saving it; the reference that AddWorkbook returned is invalid
    // afterwards.
    m_workbook.reset();
}
