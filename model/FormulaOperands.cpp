#include "model/FormulaReads_p.h"

#include "calc/CalcExpr.h"
#include "model/BoundText.h"
#include "model/CellRefs.h"
#include "model/SheetModel.h"
#include "model/VorColumn.h"
#include "platform/text/NumberText.h"
#include "platform/Prefetch.h"

#include <algorithm>

// What a referenced position contributes to a formula: the rules of reading a
// cell (hidden lines, group rows, merges, bound data, rich text, formula
// cells), and the operands kept per position so that a pass does not read the
// cells' texts again.

namespace {

// The evaluator's literals have no escape for brackets and a quoted text ends
// at the next double quote: a text holding one of those would be cut and the
// rest read as formula, so it is refused.
bool HoldsLiteralBreaker(const QString &text)
{
    return text.contains(u'[') || text.contains(u']') || text.contains(u'"');
}

void CheckTextOperand(const QString &text, int row, int col)
{
    if (HoldsLiteralBreaker(text))
        throw ECalcError(QStringLiteral("Calculate error: the text of %1 holds \"[\", \"]\" or a double quote.")
                             .arg(CellName(row, col)));
}

// A plain decimal of at most 15 significant digits ("12", "-0.25", " 3.5",
// "1,200"): its value without a general conversion. The digits as a whole
// number below 10^15 and a power of ten up to 10^22 are both exact doubles, so
// their quotient is the correctly rounded value, as the general conversion
// gives it. Commas do not count, wherever they stand (they are removed before
// a text is read). False for anything else (exponents, more digits, other
// characters, no digit at all).
bool ReadShortDecimal(const QString &text, double &value)
{
    const char16_t *p = reinterpret_cast<const char16_t *>(text.utf16());
    const char16_t *const end = p + text.size();
    const auto next = [&]() -> char16_t {
        while (p < end && *p == u',')
            ++p;
        return p < end ? *p : u'\0';
    };
    while (p < end && next() == u' ')
        ++p;
    bool negative = false;
    if (const char16_t c = next(); c == u'+' || c == u'-') {
        negative = c == u'-';
        ++p;
    }
    quint64 mantissa = 0;
    int digits = 0; // significant: from the first that is not 0
    int decimals = 0;
    bool anyDigit = false;
    bool point = false;
    for (char16_t c = next(); p < end; ++p, c = next()) {
        if (c >= u'0' && c <= u'9') {
            anyDigit = true;
            if (mantissa != 0 || c != u'0')
                ++digits;
            if (digits > 15)
                return false;
            mantissa = mantissa * 10 + quint64(c - u'0');
            decimals += point ? 1 : 0;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (!anyDigit || decimals > 22)
        return false;
    const double magnitude = double(mantissa) / powers[decimals];
    value = negative ? -magnitude : magnitude;
    return true;
}

// Whether a referenced text reads as a number: without its thousands commas,
// in code page 936, by the evaluator's number grammar. `isShort` tells that
// the value is its own 15-digit form.
bool ReadNumberText(const QString &text, double &value, bool &isShort)
{
    isShort = ReadShortDecimal(text, value);
    if (isShort)
        return true;
    // Plain ASCII needs no conversion: code page 936 keeps it as it is.
    char buffer[64];
    qsizetype length = 0;
    bool ascii = true;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80) {
            ascii = false;
            break;
        }
        if (u == u',')
            continue;
        if (length == qsizetype(sizeof buffer)) {
            ascii = false; // too long for the buffer: the general way
            break;
        }
        buffer[length++] = char(u);
    }
    if (ascii)
        return ParseCalcNumber(buffer, buffer + length, &value);
    QString withoutCommas = text;
    withoutCommas.remove(u',');
    const AnsiString number = ToAnsi(withoutCommas);
    return ParseCalcNumber(number.constData(), number.constData() + number.size(), &value);
}

// What a stored text reads as.
TStoredOperand Classify(const QString &text)
{
    TStoredOperand stored;
    if (text.isEmpty()) {
        stored.Kind = TStoredOperand::Empty;
    } else if (StartsAsFormula(text)) {
        stored.Kind = TStoredOperand::Formula;
    } else if (ReadNumberText(text, stored.Value, stored.Short)) {
        stored.Kind = TStoredOperand::Number;
    } else {
        stored.Kind = HoldsLiteralBreaker(text) ? TStoredOperand::BadText : TStoredOperand::Text;
    }
    return stored;
}

} // namespace

// --- the kept operands

void TOperandStore::Follow(const TCellList &cells, int rows)
{
    m_rows = rows;
    if (cells.Layout() == m_layout)
        return;
    NextRound();
    m_layout = cells.Layout();
}

void TOperandStore::NextRound()
{
    if (++m_round != 0)
        return;
    // After four billion rounds the oldest entries could pass for current.
    for (std::vector<TStoredOperand> &column : m_columns)
        std::fill(column.begin(), column.end(), TStoredOperand{});
    m_round = 1;
}

void TOperandStore::Forget(int row, int col)
{
    if (col < 0 || size_t(col) >= m_columns.size())
        return;
    std::vector<TStoredOperand> &column = m_columns[size_t(col)];
    if (row >= 0 && size_t(row) < column.size())
        column[size_t(row)].Kind = TStoredOperand::Unknown;
}

void TOperandStore::Clear()
{
    // The cells are all going: their room goes with them.
    m_columns.clear();
}

const TStoredOperand &TOperandStore::WorkOut(int row, int col, const QString &text)
{
    if (size_t(col) >= m_columns.size())
        m_columns.resize(size_t(col) + 1);
    std::vector<TStoredOperand> &column = m_columns[size_t(col)];
    if (size_t(row) >= column.size())
        column.resize(std::max(size_t(row) + 1, size_t(std::max(m_rows, 0))));
    TStoredOperand &stored = column[size_t(row)];
    if (stored.Kind == TStoredOperand::Unknown || stored.Round != m_round) {
        stored = Classify(text);
        stored.Round = m_round;
    }
    return stored;
}

// --- reading referenced cells

TOperandReader::TOperandReader(const TSheetModel &sheet, const TFormulaPass &pass, std::vector<TCellInfo *> &needs,
                               TOperandStore *store)
    : m_sheet(sheet), m_pass(pass), m_needs(needs), m_store(store),
      m_readsHidden(sheet.GetGrouped() || sheet.GetIncludeHiddenData())
{
    // Only the cells' own texts are kept: what a binding answers is asked
    // at every read.
    if (m_store && sheet.DataBinding().BindsFields())
        m_store = nullptr;
    if (m_store)
        m_store->Follow(sheet.GetCellList(), sheet.GetRows());
}

bool TOperandReader::ColReads(int col) const
{
    if (m_sheet.IsInvalidCol(col))
        return false;
    return m_readsHidden || m_sheet.ColAxis().Size(col) >= 1;
}

void TOperandReader::Read(int row, int col, TOperand &operand) const
{
    if (!RowReads(row) || !ColReads(col)) {
        operand.Kind = TOperand::Nothing;
        operand.PlainText = false;
        operand.Short = false;
        return;
    }
    ReadAt(row, col, operand);
}

int TOperandReader::ReadKeptShortNumbers(int first, int last, int col, TOperandList &list) const
{
    // What ReadAt and RowReads ask of every cell, asked once for
    // the run: nothing but this loop runs while it reads, and it stops at the
    // first cell that needs more.
    if (!m_store || first > last || m_sheet.IsInvalidRow(first) || m_sheet.IsInvalidRow(last) ||
        m_sheet.IsInvalidCol(col) || m_sheet.RowAxis().Count() <= last)
        return first;
    if (const TVorColumn *column = m_sheet.GetColumn(col); column && column->GetCellType() == ctRichEdit)
        return first;
    const TRowInfo *records = m_sheet.GetRowInfo(first);
    const TStoredOperand *stored = m_store->Run(col, first, last);
    if (!records || !m_sheet.GetRowInfo(last) || !stored)
        return first;
    const TAxisLine *lines = m_sheet.RowAxis().LineRun(first, last - first + 1);
    const TCellList &cells = m_sheet.GetCellList();
    const int cols = m_sheet.GetCols();
    // The walk goes up the sheet: the formula evaluated a few entries on
    // mostly reads the same range a few rows higher, whose rows are asked
    // for now.
    constexpr int RowsAbove = 8;
    if (first >= RowsAbove) {
        PrefetchObject(lines - RowsAbove);
        PrefetchObject(records - RowsAbove);
        PrefetchObject(stored - RowsAbove);
        PrefetchObject(cells.GetItem((first - RowsAbove) * cols + col));
    }
    // Sorted rows keep their cells where they were made: the cells a few
    // rows on are asked for early.
    constexpr int CellsAhead = 32;
    int index = first * cols + col;
    for (int r = first; r <= last; ++r, index += cols, ++stored, ++lines, ++records) {
        if (r + CellsAhead <= last)
            PrefetchObject(cells.GetItem(index + CellsAhead * cols));
        if ((!m_readsHidden && lines->Size < 1) || records->Kind == 1 || records->Kind == 2)
            continue;
        const TCellInfo *cell = cells.GetItem(index);
        if (!cell || cell->GetStyleRecord() || !m_store->IsCurrent(*stored) || stored->Kind != TStoredOperand::Number ||
            !stored->Short)
            return r;
        list.AddShortNumber(stored->Value);
    }
    return last + 1;
}

void TOperandReader::ReadStoredText(TCellInfo *cell, int row, int col, const TStoredOperand &stored,
                                    TOperand &operand) const
{
    const QString &text = cell->GetStoredText();
    switch (stored.Kind) {
    case TStoredOperand::Text:
        operand.Kind = TOperand::Text;
        operand.String = text;
        operand.PlainText = true;
        break;
    case TStoredOperand::BadText:
        CheckTextOperand(text, row, col);
        break;
    case TStoredOperand::Formula:
        if (m_pass.StateOf(cell) != TFormulaState::Plain)
            ReadFormulaValue(cell, operand);
        else
            ReadPlainText(text, row, col, operand);
        break;
    default:
        break;
    }
}

void TOperandReader::ReadAfresh(TCellInfo *cell, int row, int col, TOperand &operand) const
{
    if (cell && !cell->IsShownCell())
        return;
    QString shown;
    if (cell) {
        const QString &stored = cell->TextView(shown);
        if (StartsAsFormula(stored) && cell->GetCellType() != ctRichEdit &&
            m_pass.StateOf(cell) != TFormulaState::Plain) {
            ReadFormulaValue(cell, operand);
            return;
        }
        ReadPlainText(stored, row, col, operand);
    } else {
        ReadPlainText(BoundPositionText(m_sheet.DataBinding(), row, col), row, col, operand);
    }
}

void TOperandReader::ReadPlainText(const QString &text, int row, int col, TOperand &operand)
{
    if (text.isEmpty()) {
        operand.Kind = TOperand::Empty;
        return;
    }
    double value = 0;
    if (ReadNumberText(text, value, operand.Short)) {
        operand.Kind = TOperand::Number;
        operand.Value = value;
    } else {
        CheckTextOperand(text, row, col);
        operand.Kind = TOperand::Text;
        operand.String = text;
        operand.PlainText = true;
    }
}

void TOperandReader::ReadFormulaValue(TCellInfo *cell, TOperand &operand) const
{
    switch (m_pass.StateOf(cell)) {
    case TFormulaState::Done:
    case TFormulaState::Plain:
        break;
    case TFormulaState::Failed:
        m_pass.RethrowFailure(cell);
    case TFormulaState::Running:
        throw Exception(CircularReference);
    case TFormulaState::None:
        m_needs.push_back(cell);
        operand.Kind = TOperand::Number;
        operand.Value = 0;
        return;
    }
    const Variant value = cell->GetCellValue();
    if (value.IsText()) {
        const QString text = value.AsWide();
        CheckTextOperand(text, cell->GetRow(), cell->GetCol());
        operand.Kind = TOperand::Text;
        operand.String = text;
    } else {
        operand.Kind = TOperand::Number;
        operand.Value = value.AsDouble();
    }
}
