#include "model/Formula_p.h"

#include "calc/CalcExpr.h"
#include "model/CellRefs.h"
#include "model/SheetModel.h"
#include "platform/NumberText.h"

#include <vector>

// Evaluation of a cell's formula. The text after "=" is rewritten into a line
// the evaluator can read: the keyword "Above" becomes the range over the cell's
// column, every range becomes the list of its cells' values, every reference
// the referenced cell's value. Numbers go in as their general float text
// (negative ones in parentheses, since the evaluator refuses "2*-3"), texts in
// double quotes, which become the evaluator's "[...]" literals at the end.
//
// Double-quoted texts of the formula are literal text throughout: no keyword,
// range or reference is looked for inside them, and their blanks stay.
//
// Positions are 0-based rows and columns; references are written with 1-based
// rows ("A1" is row 0, column 0).

namespace {

// Stands in for a referenced empty cell until the rewriting ends: it becomes 0,
// or the empty text when the formula takes in a text of a plain cell.
const QString EmptyValueMarker = QStringLiteral("\\*_*\\");
const QString CircularReference = QStringLiteral("循环引用");

bool IsAsciiAlnum(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

bool IsRangeDelimiter(QChar c)
{
    return c == u'(' || c == u')' || c == u',';
}

// "Above", ignoring the case of its ASCII letters, at position i.
bool AboveAt(const QString &text, qsizetype i)
{
    static const char keyword[] = "above";
    if (i + 5 > text.size())
        return false;
    for (int k = 0; k < 5; ++k) {
        char16_t c = text.at(i + k).unicode();
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + (u'a' - u'A'));
        if (c != char16_t(keyword[k]))
            return false;
    }
    return true;
}

QString NumberOperand(double value)
{
    const QString text = FloatToStrG(value);
    return value < 0 ? u'(' + text + u')' : text;
}

// A text becomes a "[...]" literal of the evaluator, which has no escape for
// brackets and ends a quoted text at the next double quote: a text holding one
// of those would be cut and the rest read as formula, so it is refused.
QString TextOperand(const QString &text, int row, int col)
{
    if (text.contains(u'[') || text.contains(u']') || text.contains(u'"'))
        throw ECalcError(QStringLiteral("Calculate error: the text of %1 holds \"[\", \"]\" or a double quote.")
                             .arg(CellName(row, col)));
    return u'"' + text + u'"';
}

// The formula with its double-quoted texts left out (an unclosed one runs to
// the end).
QString WithoutQuotedTexts(const QString &text)
{
    QString result;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted)
            result += c;
    }
    return result;
}

bool HoldsEmptyCall(const QString &text)
{
    return text.contains(QLatin1String("()")) || text.contains(QLatin1String("( )"));
}

// What rewriting one formula came to.
struct TRewrite
{
    enum TOutcome { Ready, Abandoned, NeedsCells };
    TOutcome Outcome = Ready;
    QString Line;                       // Ready: the evaluator's line
    bool Numeric = true;                // Ready: NumericResult once evaluated
    bool ZeroWithoutEvaluation = false; // Ready: an empty call "()": the value is 0
    QList<TCellInfo *> Needs;           // NeedsCells: formula cells to evaluate first
};

// Rewrites one formula. A referenced formula cell that the pass has not
// evaluated yet does not stop the rewriting: it is noted (in reference order)
// and stands as 0, and the outcome then asks for those cells; the caller
// evaluates them and rewrites again. So that the cells are evaluated in the
// order in which the text reaches them, a failure or an abandoned range after
// such a cell waits for the second rewriting.
class TFormulaRewriter
{
public:
    TFormulaRewriter(const TCellInfo &cell, const TFormulaPass &pass)
        : m_cell(cell), m_sheet(*cell.GetSheet()), m_pass(pass)
    {
    }

    TRewrite Run(QString text)
    {
        TRewrite result;
        try {
            ReplaceAbove(text);
            if (!ReplaceRanges(text)) {
                result.Outcome = TRewrite::Abandoned;
            } else {
                text = ReplaceReferences(text);
                Finish(text, result);
            }
        } catch (...) {
            if (m_needs.isEmpty())
                throw;
        }
        if (!m_needs.isEmpty()) {
            result.Outcome = TRewrite::NeedsCells;
            result.Needs = m_needs;
        }
        return result;
    }

private:
    void ReplaceAbove(QString &text) const
    {
        const int row = m_cell.GetRow();
        const int col = m_cell.GetCol();
        QString range = QStringLiteral("0");
        if (row > 0) {
            const int titleRows = m_sheet.GetTitleRows();
            const int top = row > titleRows ? titleRows : 0;
            range = CellName(top, col) + u':' + CellName(row - 1, col);
        }
        bool quoted = false;
        for (qsizetype i = 0; i < text.size();) {
            const QChar c = text.at(i);
            if (c == u'"') {
                quoted = !quoted;
                ++i;
                continue;
            }
            if (!quoted && AboveAt(text, i)) {
                const bool startOk = i == 0 || text.at(i - 1) == u' ' || IsRangeDelimiter(text.at(i - 1));
                const qsizetype after = i + 5;
                const bool endOk = after == text.size() || text.at(after) == u' ' || text.at(after) == u'"' ||
                                   text.at(after) == u')' || text.at(after) == u',';
                if (startOk && endOk) {
                    text.replace(i, 5, range);
                    i += range.size();
                    continue;
                }
            }
            ++i;
        }
    }

    // False when a range cannot be read: the evaluation is abandoned.
    bool ReplaceRanges(QString &text)
    {
        bool quoted = false;
        for (qsizetype pos = 0; pos < text.size();) {
            const QChar c = text.at(pos);
            if (c == u'"')
                quoted = !quoted;
            if (quoted || c != u':') {
                ++pos;
                continue;
            }
            // The range text runs from after the nearest "(", ")" or "," before
            // the colon to before the nearest one after it, and holds only
            // letters, digits and colons: any other character on the way means
            // no range can be read.
            qsizetype before = pos - 1;
            while (before >= 0 && (IsAsciiAlnum(text.at(before)) || text.at(before) == u':'))
                --before;
            qsizetype after = pos + 1;
            while (after < text.size() && (IsAsciiAlnum(text.at(after)) || text.at(after) == u':'))
                ++after;
            if (before < 0 || after >= text.size() || !IsRangeDelimiter(text.at(before)) ||
                !IsRangeDelimiter(text.at(after)))
                return false;
            QString values;
            if (!RangeValues(text.mid(before + 1, after - before - 1), values))
                return false;
            text.replace(before + 1, after - before - 1, values);
            // The values hold balanced quotes only: the scan goes on unquoted.
            pos = before + 1 + values.size();
        }
        return true;
    }

    bool RangeValues(const QString &rangeText, QString &values)
    {
        const QStringList pieces = rangeText.split(u':');
        if (IsNumberText(pieces.first().toLatin1()))
            return false;
        qint64 top = 0, bottom = 0, left = 0, right = 0;
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            int col = -1;
            int row = -1;
            ParseCellRef(pieces[i].toLatin1(), col, row);
            if (col < 0 || row < 0)
                return false;
            const qint64 r = qint64(row) - 1;
            if (i == 0) {
                top = bottom = r;
                left = right = col;
            } else {
                top = qMin(top, r);
                bottom = qMax(bottom, r);
                left = qMin<qint64>(left, col);
                right = qMax<qint64>(right, col);
            }
        }
        TGridRange range{int(top), int(left), int(bottom), int(right)};
        if (bottom > top && right > left)
            range = m_sheet.Merges().Grow(range);
        // Positions outside the sheet contribute nothing: only the part inside
        // is walked.
        const int rowFrom = qMax(range.Top, 0);
        const int rowTo = qMin(range.Bottom, m_sheet.GetRows() - 1);
        const int colFrom = qMax(range.Left, 0);
        const int colTo = qMin(range.Right, m_sheet.GetCols() - 1);
        QString operand;
        for (int r = rowFrom; r <= rowTo; ++r) {
            for (int c = colFrom; c <= colTo; ++c) {
                if (!ValueOf(r, c, operand))
                    continue;
                if (!values.isEmpty())
                    values += u',';
                values += operand;
            }
        }
        return true;
    }

    QString ReplaceReferences(const QString &text)
    {
        const QList<TFormulaPiece> pieces = SplitFormulaPieces(text);
        QString result;
        result.reserve(text.size());
        QString operand;
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            const TFormulaPiece &piece = pieces[i];
            if (piece.Kind != TFormulaPiece::Operand) {
                result += piece.Text;
                continue;
            }
            int row = -1;
            int col = -1;
            if (!FormulaPieceCell(pieces, i, row, col)) {
                result += TrimBlanks(piece.Text).toString();
                continue;
            }
            if (ValueOf(row - 1, col, operand))
                result += operand;
        }
        return result;
    }

    // Empty markers, quotes to literals, and the decision whether to evaluate.
    void Finish(QString text, TRewrite &result) const
    {
        text.replace(EmptyValueMarker, m_holdsText ? QStringLiteral("\"\"") : QStringLiteral("0"));
        if (text.contains(u'"')) {
            text = TrimBlanks(text).toString();
            result.Line = FormulaQuotesToLiterals(text);
            result.ZeroWithoutEvaluation = HoldsEmptyCall(WithoutQuotedTexts(text));
            result.Numeric = result.ZeroWithoutEvaluation;
        } else {
            result.ZeroWithoutEvaluation = HoldsEmptyCall(text);
            result.Line = TrimBlanks(text).toString();
            result.Numeric = true;
        }
    }

    // The operand that position (row, col) contributes; false when it
    // contributes nothing (outside the sheet, hidden, a group title or
    // footer row, covered by a merge).
    bool ValueOf(int row, int col, QString &operand)
    {
        if (m_sheet.IsInvalidCell(row, col))
            return false;
        const TRowInfo *record = m_sheet.GetRowInfo(row);
        if (!m_sheet.GetGrouped() && !m_sheet.GetIncludeHiddenData() &&
            (m_sheet.RowAxis().Size(row) < 1 || m_sheet.ColAxis().Size(col) < 1))
            return false;
        if (record && (record->Kind == 1 || record->Kind == 2))
            return false;
        TCellInfo *cell = m_sheet.GetCell(row, col);
        if (cell && !cell->IsShownCell())
            return false;

        QString text;
        if (cell) {
            text = cell->GetText();
            if (cell->GetCellType() != ctRichEdit && StartsAsFormula(text) &&
                m_pass.StateOf(cell) != TFormulaPass::TState::Plain) {
                operand = FormulaOperand(cell);
                return true;
            }
        } else {
            text = DataText(row, col);
        }
        if (text.isEmpty()) {
            operand = EmptyValueMarker;
            return true;
        }
        QString withoutCommas = text;
        withoutCommas.remove(u',');
        const AnsiString number = ToAnsi(withoutCommas);
        double value = 0;
        if (ParseCalcNumber(number.constData(), number.constData() + number.size(), &value)) {
            operand = NumberOperand(value);
        } else {
            operand = TextOperand(text, row, col);
            m_holdsText = true;
        }
        return true;
    }

    QString FormulaOperand(TCellInfo *cell)
    {
        switch (m_pass.StateOf(cell)) {
        case TFormulaPass::TState::Done:
        case TFormulaPass::TState::Plain:
            break;
        case TFormulaPass::TState::Failed:
            m_pass.RethrowFailure(cell);
        case TFormulaPass::TState::Running:
            throw Exception(CircularReference);
        case TFormulaPass::TState::None:
            m_needs.append(cell);
            return QStringLiteral("0");
        }
        const Variant value = cell->GetCellValue();
        if (value.IsText())
            return TextOperand(value.AsWide(), cell->GetRow(), cell->GetCol());
        return NumberOperand(value.AsDouble());
    }

    // The text of a position without a cell object: the bound master field,
    // else the detail record's field, else nothing.
    QString DataText(int row, int col) const
    {
        const TGridDataSeam &seam = m_sheet.DataSeam();
        QString text;
        if (seam.MasterFieldText(row, col, text))
            return text;
        text.clear();
        if (seam.RecordIndexOfRow(row, col) != -1 && seam.DetailFieldText(row, col, text))
            return text;
        return QString();
    }

    const TCellInfo &m_cell;
    const TSheetModel &m_sheet;
    const TFormulaPass &m_pass;
    // A plain cell's text (no number) entered the formula: empty cells become
    // empty texts instead of 0.
    bool m_holdsText = false;
    QList<TCellInfo *> m_needs;
};

} // namespace

// --- the pass

TFormulaPass::TFormulaPass(TSheetModel &sheet) : m_sheet(sheet), m_outer(sheet.Formulas().CurrentPass())
{
    sheet.Formulas().SetCurrentPass(this);
}

TFormulaPass::~TFormulaPass()
{
    m_sheet.Formulas().SetCurrentPass(m_outer);
}

TFormulaPass::TState TFormulaPass::StateOf(const TCellInfo *cell) const
{
    const auto found = m_entries.constFind(cell);
    return found == m_entries.cend() ? TState::None : found->State;
}

void TFormulaPass::RethrowFailure(const TCellInfo *cell) const
{
    const auto found = m_entries.constFind(cell);
    if (found != m_entries.cend() && found->Error)
        std::rethrow_exception(found->Error);
    throw Exception(CircularReference);
}

bool TFormulaPass::Begin(TCellInfo *cell, TFrame &frame)
{
    if (cell->GetCellType() == ctRichEdit)
        return false;
    const QString text = cell->GetText();
    if (!StartsAsFormula(text))
        return false;
    m_entries.insert(cell, TEntry{TState::Running, {}});
    m_sheet.Formulas().PushEvaluating(cell);
    cell->EnsureCellStyle();
    cell->GetStyleRecord()->Value = Variant::FromInteger(0);
    frame.Cell = cell;
    frame.Body = text.mid(1);
    return true;
}

void TFormulaPass::End(TCellInfo *cell, TState state, std::exception_ptr error)
{
    m_entries.insert(cell, TEntry{state, std::move(error)});
    m_sheet.Formulas().PopEvaluating(cell);
}

void TFormulaPass::Evaluate(TCellInfo *root)
{
    switch (StateOf(root)) {
    case TState::Done:
    case TState::Plain:
        return;
    case TState::Failed:
        RethrowFailure(root);
    case TState::Running:
        throw Exception(CircularReference);
    case TState::None:
        break;
    }
    std::vector<TFrame> frames(1);
    if (!Begin(root, frames.back()))
        return;

    while (!frames.empty()) {
        TFrame &frame = frames.back();
        TCellInfo *cell = frame.Cell;
        try {
            // The cells the formula waits for, in the order its text names them.
            if (frame.Next < frame.Needs.size()) {
                TCellInfo *needed = frame.Needs[frame.Next];
                switch (StateOf(needed)) {
                case TState::Done:
                case TState::Plain:
                    ++frame.Next;
                    continue;
                case TState::Failed:
                    RethrowFailure(needed);
                case TState::Running:
                    throw Exception(CircularReference);
                case TState::None:
                    break;
                }
                TFrame next;
                if (!Begin(needed, next)) {
                    m_entries.insert(needed, TEntry{TState::Plain, {}});
                    ++frame.Next;
                    continue;
                }
                frames.push_back(std::move(next)); // `frame` is not used after this
                continue;
            }

            TRewrite rewrite = TFormulaRewriter(*cell, *this).Run(frame.Body);
            if (rewrite.Outcome == TRewrite::NeedsCells) {
                frame.Needs = std::move(rewrite.Needs);
                frame.Next = 0;
                continue;
            }
            if (rewrite.Outcome == TRewrite::Ready) {
                Variant value = Variant::FromInteger(0);
                if (!rewrite.ZeroWithoutEvaluation) {
                    TCalcExpression &expression = m_sheet.Formulas().Expression();
                    expression.SetText(ToAnsi(rewrite.Line));
                    value = expression.GetValue();
                }
                TCellRec *rec = cell->GetStyleRecord();
                rec->Value = value;
                rec->SetStyleFlag(csNumericResult, rewrite.Numeric);
            }
            End(cell, TState::Done, {});
            frames.pop_back();
            // An abandoned formula keeps the value 0 and is not repainted.
            if (rewrite.Outcome == TRewrite::Ready)
                cell->CellChanged();
        } catch (...) {
            End(cell, TState::Failed, std::current_exception());
            frames.pop_back();
        }
    }
    if (StateOf(root) == TState::Failed)
        RethrowFailure(root);
}

// --- the list's entry

void TFormulaList::Evaluate(TCellInfo *cell)
{
    if (m_pass) {
        m_pass->Evaluate(cell);
        return;
    }
    TFormulaPass pass(m_sheet);
    pass.Evaluate(cell);
}
