#include "model/Formula_p.h"

#include "calc/CalcExpr.h"
#include "model/CellRefs.h"
#include "model/DataBinding.h"
#include "model/SheetModel.h"
#include "platform/text/NumberText.h"

#include <vector>

// Evaluation of a cell's formula. The text after "=" is rewritten into a line
// the evaluator can read: the keyword "Above" becomes the range over the cell's
// column, every range becomes the list of its cells' values, every reference
// the referenced cell's value. Numbers go in as their general float text
// (negative ones in parentheses, since the evaluator refuses "2*-3"), texts in
// double quotes, which become the evaluator's "[...]" literals at the end.
// That text substitution is the definition of a formula's value; the compiled
// way (FormulaCompiled.cpp) reaches the same values without writing the line.
//
// Double-quoted texts of the formula are literal text throughout: no keyword,
// range or reference is looked for inside them, and their blanks stay.
//
// Positions are 0-based rows and columns; references are written with 1-based
// rows ("A1" is row 0, column 0).

const QString EmptyValueMarker = QStringLiteral("\\*_*\\");
const QString CircularReference = QStringLiteral("循环引用");

namespace {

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

// The text with its double-quoted texts left out (an unclosed one runs to the
// end).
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

} // namespace

// --- textual steps

QString NumberOperandText(double value)
{
    const QString text = FloatToStrG(value);
    return value < 0 ? u'(' + text + u')' : text;
}

QString TextOperandText(const QString &text)
{
    return u'"' + text + u'"';
}

bool MentionsAbove(const QString &text)
{
    for (qsizetype i = 0; i + 5 <= text.size(); ++i)
        if (AboveAt(text, i))
            return true;
    return false;
}

void ReplaceAboveKeyword(QString &text, int row, int col, int titleRows)
{
    QString range = QStringLiteral("0");
    if (row > 0) {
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

bool ReplaceRangeTexts(QString &text, const std::function<bool(const QString &, QString &)> &replace)
{
    bool quoted = false;
    QString replacement;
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
        replacement.clear();
        if (!replace(text.mid(before + 1, after - before - 1), replacement))
            return false;
        text.replace(before + 1, after - before - 1, replacement);
        // Replacements hold balanced quotes only: the scan goes on unquoted.
        pos = before + 1 + replacement.size();
    }
    return true;
}

bool ParseRangeText(const QString &rangeText, TGridRange &range)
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
    range = TGridRange{int(top), int(left), int(bottom), int(right)};
    return true;
}

QString ReplaceReferenceTexts(const QString &text,
                              const std::function<void(int row, int col, QString &replacement)> &replace)
{
    const QList<TFormulaPiece> pieces = SplitFormulaPieces(text);
    QString result;
    result.reserve(text.size());
    QString replacement;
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
        replacement.clear();
        replace(row - 1, col, replacement);
        result += replacement;
    }
    return result;
}

void FinishLine(QString text, bool holdsText, TRewrite &result)
{
    text.replace(EmptyValueMarker, holdsText ? QStringLiteral("\"\"") : QStringLiteral("0"));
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

// --- the text substitution

// A referenced formula cell that the pass has not evaluated yet does not stop
// the rewriting: it is noted (in reference order) and stands as 0, and the
// outcome then asks for those cells; the caller evaluates them and rewrites
// again. So that the cells are evaluated in the order in which the text
// reaches them, a failure or an abandoned range after such a cell waits for
// the second rewriting.
void PrepareText(const TSheetModel &sheet, const TCellInfo &cell, const QString &formula, const TFormulaPass &pass,
                 TRewrite &result)
{
    result.Outcome = TRewrite::Ready;
    result.Needs.clear();
    result.Shape.reset();
    const TOperandReader reader(sheet, pass, result.Needs, nullptr);
    bool holdsText = false;
    TOperand operand;
    // The text one position contributes; false for nothing.
    const auto valueText = [&](int row, int col, QString &text) {
        reader.Read(row, col, operand);
        switch (operand.Kind) {
        case TOperand::Nothing:
            return false;
        case TOperand::Empty:
            text = EmptyValueMarker;
            break;
        case TOperand::Number:
            text = NumberOperandText(operand.Value);
            break;
        case TOperand::Text:
            text = TextOperandText(operand.String);
            break;
        }
        holdsText = holdsText || operand.PlainText;
        return true;
    };
    try {
        QString text = formula.mid(1);
        ReplaceAboveKeyword(text, cell.GetRow(), cell.GetCol(), sheet.GetTitleRows());
        const bool read = ReplaceRangeTexts(text, [&](const QString &rangeText, QString &values) {
            TGridRange range;
            if (!ParseRangeText(rangeText, range))
                return false;
            if (range.Bottom > range.Top && range.Right > range.Left)
                range = sheet.Merges().Grow(range);
            // Positions outside the sheet contribute nothing: only the part
            // inside is walked.
            const int rowTo = qMin(range.Bottom, sheet.GetRows() - 1);
            const int colTo = qMin(range.Right, sheet.GetCols() - 1);
            QString value;
            for (int r = qMax(range.Top, 0); r <= rowTo; ++r) {
                for (int c = qMax(range.Left, 0); c <= colTo; ++c) {
                    if (!valueText(r, c, value))
                        continue;
                    if (!values.isEmpty())
                        values += u',';
                    values += value;
                }
            }
            return true;
        });
        if (!read) {
            result.Outcome = TRewrite::Abandoned;
        } else {
            text = ReplaceReferenceTexts(text, [&](int row, int col, QString &value) {
                if (!valueText(row, col, value))
                    value.clear();
            });
            FinishLine(text, holdsText, result);
        }
    } catch (...) {
        // Nothing is swallowed here, only put off: with cells still to
        // evaluate, the rewriting is done again after them and meets the same
        // failure then. Every kind is caught because the failure may be one a
        // handler of the application raised (the data seam, OnGetText,
        // OnEvaluate, a user function), passed on from the cell it failed in.
        if (result.Needs.empty())
            throw;
    }
    if (!result.Needs.empty())
        result.Outcome = TRewrite::NeedsCells;
}

// --- the pass

TFormulaPass::TFormulaPass(TSheetModel &sheet)
    : m_sheet(sheet), m_outer(sheet.Formulas().CurrentPass()), m_stamp(sheet.Formulas().NextPassStamp()),
      m_compiled(sheet.Formulas().GetEvaluation() == TFormulaEvaluation::Compiled),
      m_spareScratch(sheet.Formulas().SpareScratch())
{
    sheet.Formulas().SetCurrentPass(this);
}

TFormulaPass::~TFormulaPass()
{
    m_sheet.Formulas().SetCurrentPass(m_outer);
}

void TFormulaPass::RethrowFailure(const TCellInfo *cell) const
{
    const TCellFormula *record = cell->FormulaRecord();
    if (record && record->Pass == m_stamp && record->Error)
        std::rethrow_exception(record->Error);
    throw Exception(CircularReference);
}

void TFormulaPass::SetState(TCellInfo *cell, TFormulaState state, std::exception_ptr error)
{
    TCellFormula &record = cell->EnsureFormulaRecord();
    record.Pass = m_stamp;
    record.State = state;
    record.Error = std::move(error);
}

bool TFormulaPass::Begin(TCellInfo *cell, TFrame &frame)
{
    if (cell->GetCellType() == ctRichEdit)
        return false;
    // Without bound fields a cell shows its own text, nothing when it names
    // a field: the general way asks the binding three times for that.
    static const QString none;
    QString bound;
    const QString *text = &none;
    if (m_sheet.DataBinding().BindsFields()) {
        bound = cell->GetText();
        text = &bound;
    } else {
        const TCellRec *rec = cell->GetStyleRecord();
        if (!rec || !rec->HasFieldName())
            text = &cell->GetStoredText();
    }
    if (!StartsAsFormula(*text))
        return false;
    // A frame mostly meets the cell it held in the last pass, text unchanged:
    // the same buffer is the same text (a shared text cannot change), kept
    // without touching its count.
    if (frame.Text.constData() != text->constData() || frame.Text.size() != text->size())
        frame.Text = *text;
    SetState(cell, TFormulaState::Running);
    m_sheet.Formulas().PushEvaluating(cell);
    cell->EnsureCellStyle();
    TCellRec *rec = cell->GetStyleRecord();
    frame.Before = std::move(rec->Value);
    frame.BeforeNumeric = rec->StyleFlag(csNumericResult);
    rec->Value = Variant::FromInteger(0);
    frame.Cell = cell;
    return true;
}

void TFormulaPass::End(TCellInfo *cell, TFormulaState state, std::exception_ptr error)
{
    SetState(cell, state, std::move(error));
    m_sheet.Formulas().PopEvaluating(cell);
}

void TFormulaPass::Prepare(TFrame &frame, TScratch &scratch)
{
    if (m_compiled) {
        TCompiledFormula &formula = CompiledFormulaOf(m_sheet, *frame.Cell, frame.Text);
        if (!formula.TextOnly) {
            PrepareCompiled(m_sheet, *frame.Cell, formula, *this, scratch);
            return;
        }
    }
    PrepareText(m_sheet, *frame.Cell, frame.Text, *this, scratch.Rewrite);
}

Variant TFormulaPass::Run(TRewrite &rewrite)
{
    TCalcExpression &expression = m_sheet.Formulas().Expression();
    if (rewrite.Shape) {
        // Held here: a handler may change the cell, and with it the formula.
        const std::shared_ptr<const TFormulaShape> shape = rewrite.Shape;
        return expression.RunSlots(*shape->Program, rewrite.Slots, rewrite.Lists);
    }
    expression.SetText(ToAnsi(rewrite.Line));
    return expression.GetValue();
}

void TFormulaPass::Evaluate(TCellInfo *root)
{
    switch (StateOf(root)) {
    case TFormulaState::Done:
    case TFormulaState::Plain:
        return;
    case TFormulaState::Failed:
        RethrowFailure(root);
    case TFormulaState::Running:
        throw Exception(CircularReference);
    case TFormulaState::None:
        break;
    }
    std::unique_ptr<TScratch> scratch;
    if (m_spareScratch.empty()) {
        scratch = std::make_unique<TScratch>();
    } else {
        scratch = std::move(m_spareScratch.back());
        m_spareScratch.pop_back();
    }
    struct TReturn
    {
        std::vector<std::unique_ptr<TScratch>> &Spares;
        std::unique_ptr<TScratch> &Scratch;
        ~TReturn() { Spares.push_back(std::move(Scratch)); }
    } giveBack{m_spareScratch, scratch};
    EvaluateWith(root, *scratch);
}

namespace {

// The frames below `depth` are evaluated next, one after the other, and a long
// chain left their cells long ago: they are asked for from memory a few frames
// ahead, then their parts, then their compiled formulas.
void PrefetchWaiting(const std::vector<TFormulaScratch::TFrame> &frames, size_t depth)
{
    constexpr size_t CellsAhead = 12;
    constexpr size_t PartsAhead = 6;
    constexpr size_t RecordsAhead = 2;
    if (depth > CellsAhead)
        PrefetchObject(frames[depth - 1 - CellsAhead].Cell);
    if (depth > PartsAhead)
        frames[depth - 1 - PartsAhead].Cell->PrefetchParts();
    if (depth > RecordsAhead)
        PrefetchCompiledFormula(*frames[depth - 1 - RecordsAhead].Cell);
}

} // namespace

void TFormulaPass::EvaluateWith(TCellInfo *root, TScratch &scratch)
{
    std::vector<TFrame> &frames = scratch.Frames;
    size_t depth = 0;
    // The frame at depth, reused with the capacity of its list.
    const auto frameAt = [&](size_t index) -> TFrame & {
        if (index == frames.size())
            frames.emplace_back();
        TFrame &frame = frames[index];
        frame.Needs.clear();
        frame.Next = 0;
        return frame;
    };
    if (!Begin(root, frameAt(0)))
        return;
    depth = 1;

    TRewrite &rewrite = scratch.Rewrite;
    while (depth > 0) {
        TFrame &frame = frames[depth - 1];
        TCellInfo *cell = frame.Cell;
        try {
            // The cells the formula waits for, in the order its text names them.
            if (frame.Next < frame.Needs.size()) {
                TCellInfo *needed = frame.Needs[frame.Next];
                switch (StateOf(needed)) {
                case TFormulaState::Done:
                case TFormulaState::Plain:
                    ++frame.Next;
                    continue;
                case TFormulaState::Failed:
                    RethrowFailure(needed);
                case TFormulaState::Running:
                    throw Exception(CircularReference);
                case TFormulaState::None:
                    break;
                }
                // `frame` is not used after this: the next may move the frames.
                if (!Begin(needed, frameAt(depth))) {
                    SetState(needed, TFormulaState::Plain);
                    ++frames[depth - 1].Next;
                    continue;
                }
                ++depth;
                continue;
            }

            Prepare(frame, scratch);
            if (rewrite.Outcome == TRewrite::NeedsCells) {
                frame.Needs.swap(rewrite.Needs);
                frame.Next = 0;
                continue;
            }
            bool changed = false;
            if (rewrite.Outcome == TRewrite::Ready) {
                Variant value = Variant::FromInteger(0);
                if (!rewrite.ZeroWithoutEvaluation)
                    value = Run(rewrite);
                changed = !frame.Before.SameAs(value) || frame.BeforeNumeric != rewrite.Numeric;
                TCellRec *rec = cell->GetStyleRecord();
                rec->Value = std::move(value);
                rec->SetStyleFlag(csNumericResult, rewrite.Numeric);
            }
            End(cell, TFormulaState::Done, {});
            --depth;
            // An abandoned formula keeps the value 0 and is not repainted.
            if (changed)
                cell->CellChanged();
            PrefetchWaiting(frames, depth);
        } catch (...) {
            // Not swallowed: the failure is kept with the cell and raised
            // again, unchanged, to whoever reads the cell in this pass and at
            // the root. Every kind is caught because the frames and the list
            // of cells under evaluation must be unwound whatever an
            // application's handler threw.
            End(cell, TFormulaState::Failed, std::current_exception());
            --depth;
        }
    }
    if (StateOf(root) == TFormulaState::Failed)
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
