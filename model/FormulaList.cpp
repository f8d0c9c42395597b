#include "model/FormulaList.h"

#include "calc/CalcExpr.h"
#include "model/CellRefs.h"
#include "model/Formula_p.h"
#include "model/SheetModel.h"
#include "platform/Exception.h"
#include "platform/Prefetch.h"

#include <climits>
#include <vector>

// The formula-cell list, its recalculation walk and evaluator, and the
// rewriting of references when rows or columns are inserted or deleted.

namespace {

// How many entries ahead the walk asks for a cell, its parts, its compiled
// formula and the cell its formula reads first (that cell's text is read
// from the kept operands, not from the cell). Each step reads what the one
// before asked for, so they stand at least two entries apart: of two, one is
// often a formula already evaluated, passed over at once.
constexpr int PrefetchCells = 16;
constexpr int PrefetchParts = 12;
constexpr int PrefetchCompiled = 8;
constexpr int PrefetchOperand = 4;

// The cell that the formula of cell reads first, by the formula as last
// compiled; a guess for the prefetches only, as the compiled formula may be
// out of date (it is checked against the text when the cell is evaluated).
// A sum over the rows above meets a new cell at the far end of its range on
// every row, and on a large sheet that cell and its text come from memory.
const TCellInfo *FirstOperandGuess(const TSheetModel &sheet, const TCellInfo *cell)
{
    const TCellFormula *record = cell ? cell->FormulaRecord() : nullptr;
    if (!record || !record->Compiled || record->Compiled->Slots.isEmpty())
        return nullptr;
    const TFormulaSlot &slot = record->Compiled->Slots.front();
    return sheet.GetCell(slot.Top, slot.Left);
}

// Written in place of a reference whose cells were deleted: the evaluator
// refuses "#", so the formula fails instead of reading a neighbour.
const QString DeletedReference = QStringLiteral("#REF!");

struct TShiftRule
{
    int Start = 0;
    int Count = 0;
    TReferenceShift Kind = TReferenceShift::RowsInserted;
    bool ClampOnly = false;
    int LastDataRow = -1; // ClampOnly: rows below it are pulled back to it
};

// A piece of the formula that names a cell, 0-based.
struct TPieceCell
{
    bool IsCell = false;
    int Row = 0;
    int Col = 0;
};

// The piece's text with its reference (the text between the blanks around it)
// replaced.
QString ReplaceCore(const QString &piece, const QString &replacement)
{
    qsizetype begin = 0;
    qsizetype end = piece.size();
    while (begin < end && piece.at(begin).unicode() <= u' ')
        ++begin;
    while (end > begin && piece.at(end - 1).unicode() <= u' ')
        --end;
    return piece.left(begin) + replacement + piece.mid(end);
}

// A moved position, or -1 when it would leave the numbers a reference can
// carry (then the reference stays as written).
int Moved(int position, int by)
{
    const qint64 moved = qint64(position) + by;
    return moved < 0 || moved >= INT_MAX ? -1 : int(moved);
}

// One reference or range ("A1", "A1:B3", "A1:B3:C2": references joined by ":")
// of pieces first .. last (every second piece a ":"), shifted by rule.
//
// Deleting rows (columns) s .. e: a reference after them moves up (left) by
// Count; a single reference into them becomes #REF!; a range keeps what is left
// of it: an end inside the deleted block moves to the nearest row (column) of
// the range that remains, and a range that lies wholly inside becomes #REF!.
QString ShiftReference(const QList<TFormulaPiece> &pieces, const std::vector<TPieceCell> &cells, qsizetype first,
                       qsizetype last, const TShiftRule &rule)
{
    const bool deleting = rule.Kind == TReferenceShift::RowsDeleted || rule.Kind == TReferenceShift::ColsDeleted;
    const bool alongRows = rule.Kind == TReferenceShift::RowsInserted || rule.Kind == TReferenceShift::RowsDeleted;
    const int blockFirst = rule.Start;
    const int blockLast = int(qMin<qint64>(qint64(rule.Start) + rule.Count - 1, INT_MAX));
    int low = INT_MAX;
    int high = INT_MIN;
    for (qsizetype i = first; i <= last; i += 2) {
        const int v = alongRows ? cells[size_t(i)].Row : cells[size_t(i)].Col;
        low = qMin(low, v);
        high = qMax(high, v);
    }
    if (!rule.ClampOnly && deleting && low >= blockFirst && high <= blockLast)
        return ReplaceCore(pieces[first].Text, DeletedReference);

    QString result;
    for (qsizetype i = first; i <= last; ++i) {
        const QString &text = pieces[i].Text;
        if (pieces[i].Kind != TFormulaPiece::Operand) {
            result += text; // the ":" between two ends
            continue;
        }
        int row = cells[size_t(i)].Row;
        int col = cells[size_t(i)].Col;
        int &v = alongRows ? row : col;
        if (rule.ClampOnly) {
            if (row > rule.LastDataRow && rule.LastDataRow >= 0)
                row = rule.LastDataRow;
        } else if (!deleting) {
            if (v >= rule.Start)
                v = Moved(v, rule.Count);
        } else if (v > blockLast) {
            v = Moved(v, -rule.Count);
        } else if (v >= blockFirst) {
            v = low < blockFirst ? blockFirst - 1 : blockFirst;
        }
        result += row < 0 || col < 0 ? text : ReplaceCore(text, CellName(row, col));
    }
    return result;
}

// A formula body with its references shifted by rule.
QString ShiftBody(const QString &body, const TShiftRule &rule)
{
    const QList<TFormulaPiece> pieces = SplitFormulaPieces(body);
    std::vector<TPieceCell> cells(size_t(pieces.size()));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        int row = -1;
        int col = -1;
        bool isCell = false;
        try {
            isCell = FormulaPieceCell(pieces, i, row, col);
        } catch (const EConvertError &) {
            // A row number beyond int names no cell: the text stays.
        }
        // "A0" names no cell either.
        if (isCell && row >= 1)
            cells[size_t(i)] = TPieceCell{true, row - 1, col};
    }
    QString result;
    result.reserve(body.size());
    for (qsizetype i = 0; i < pieces.size();) {
        if (!cells[size_t(i)].IsCell) {
            result += pieces[i].Text;
            ++i;
            continue;
        }
        qsizetype last = i;
        while (last + 2 < pieces.size() && pieces[last + 1].Kind == TFormulaPiece::Separator &&
               pieces[last + 1].Text == QLatin1String(":") && cells[size_t(last + 2)].IsCell)
            last += 2;
        result += ShiftReference(pieces, cells, i, last, rule);
        i = last + 1;
    }
    return result;
}

} // namespace

TFormulaList::TFormulaList(TSheetModel &sheet) : m_sheet(sheet), m_operands(std::make_unique<TOperandStore>()) {}

TFormulaList::~TFormulaList() = default;

TFormulaTemplates &TFormulaList::Templates()
{
    if (!m_templates)
        m_templates = std::make_unique<TFormulaTemplates>();
    return *m_templates;
}

void TFormulaList::Add(TCellInfo *cell)
{
    if (cell && !cell->IsInFormulaList()) {
        m_cells.Add(cell);
        cell->MarkInFormulaList(true);
    }
}

void TFormulaList::Remove(TCellInfo *cell)
{
    if (!cell->IsInFormulaList())
        return;
    cell->MarkInFormulaList(false);
    const int index = m_cells.LastIndexOf(cell);
    if (index >= 0)
        m_cells.Delete(index);
    // A cell that leaves while it is evaluated (it is being freed) leaves the
    // chain too.
    PopEvaluating(cell);
}

void TFormulaList::OperandChanged(int row, int col)
{
    m_operands->Forget(row, col);
}

void TFormulaList::Clear()
{
    for (int i = 0; i < m_cells.GetCount(); ++i)
        m_cells.Get(i)->MarkInFormulaList(false);
    m_cells.Clear();
    m_operands->Clear();
    // Working space sized for the sheet that goes (what is in use is not here).
    m_spareScratch.clear();
}

void TFormulaList::PopEvaluating(TCellInfo *cell)
{
    const int index = m_stack.LastIndexOf(cell);
    if (index >= 0)
        m_stack.Delete(index);
}

TCalcExpression &TFormulaList::Expression()
{
    if (!m_expression) {
        m_expression = std::make_unique<TCalcExpression>();
        // The sender stays the evaluator.
        m_expression->OnEvaluate = [this](TCalcExpression *sender, const QString &eval, std::span<const Variant> args,
                                          int argCount, Variant &value, bool &done) {
            done = false;
            if (const TOnEvaluate &handler = m_sheet.Events().OnEvaluate)
                handler(sender, eval, args, argCount, value, done);
        };
    }
    return *m_expression;
}

void TFormulaList::RunPass(std::span<TCellInfo *const> first)
{
    // A handler of the running recalculation changed a cell: the running one
    // goes on, no second walk starts inside it.
    if (m_pass)
        return;
    ++m_passCount;
    TFormulaPass pass(m_sheet);
    for (TCellInfo *cell : first) {
        if (!cell->IsInFormulaList())
            continue;
        try {
            pass.Evaluate(cell);
        } catch (const Exception &) {
            // Kept with the cell, as in the walk below.
        }
    }
    for (int i = m_cells.GetCount() - 1; i >= 0; --i) {
        if (i >= m_cells.GetCount())
            continue; // a handler shortened the list
        // On a large sheet the walk waits for memory more than it computes:
        // the cells a few entries ahead are asked for early, then their parts
        // and what their formulas read first. An entry the pass evaluated
        // already is passed over: what its formula reads is not asked for.
        if (i >= PrefetchCells)
            PrefetchObject(m_cells.Get(i - PrefetchCells));
        if (i >= PrefetchParts)
            if (const TCellInfo *ahead = m_cells.Get(i - PrefetchParts))
                ahead->PrefetchParts();
        if (i >= PrefetchCompiled)
            if (const TCellInfo *ahead = m_cells.Get(i - PrefetchCompiled);
                ahead && pass.StateOf(ahead) != TFormulaState::Done)
                PrefetchCompiledFormula(*ahead);
        if (i >= PrefetchOperand)
            if (const TCellInfo *ahead = m_cells.Get(i - PrefetchOperand);
                ahead && pass.StateOf(ahead) != TFormulaState::Done)
                PrefetchObject(FirstOperandGuess(m_sheet, ahead));
        TCellInfo *cell = m_cells.Get(i);
        // A formula met earlier in the walk read this cell and evaluated it,
        // as a formula: its entry is passed over. On a large sheet its text
        // and style record have long left the cache, and reading them again
        // to find it still a formula costs more than the cell's evaluation.
        // Should a handler have made it plain since, the next walk drops it.
        if (cell && pass.StateOf(cell) == TFormulaState::Done)
            continue;
        bool stale = true;
        try {
            QString shown;
            stale = !cell || cell->GetCellType() == ctRichEdit || !StartsAsFormula(cell->TextView(shown));
        } catch (const Exception &) {
            // The data seam could not give a bound cell's text: the entry is
            // dropped.
        }
        if (stale) {
            if (cell)
                cell->MarkInFormulaList(false);
            m_cells.Delete(i);
            continue;
        }
        try {
            pass.Evaluate(cell);
        } catch (const Exception &) {
            // A formula that fails (its evaluator's error, a cycle, a text
            // that is no number, an error a handler reported) keeps the value
            // 0 and stays listed: once what it reads is fixed (a divisor typed
            // in, a cycle broken), the next walk evaluates it again. Anything
            // else (no memory, a handler's foreign exception) ends the walk.
        }
    }
}

void TFormulaList::ShiftReferences(TReferenceShift shift, int start, int count, bool clampOnly, bool recalc)
{
    TShiftRule rule;
    rule.Start = start;
    rule.Count = count;
    rule.Kind = shift;
    rule.ClampOnly = clampOnly;
    rule.LastDataRow = m_sheet.GetRows() - m_sheet.GetFooterRows() - 1;
    if (!clampOnly && count <= 0)
        return;

    bool changed = false;
    for (int i = m_cells.GetCount() - 1; i >= 0; --i) {
        TCellInfo *cell = m_cells.Get(i);
        QString text;
        try {
            if (cell && cell->GetCellType() == ctRichEdit)
                continue;
            if (cell)
                text = cell->GetText();
        } catch (const Exception &) {
            // The data seam could not give a bound cell's text: the entry is
            // dropped, as the recalculation walk drops it.
            cell = nullptr;
        }
        if (!cell) {
            m_cells.Delete(i);
            continue;
        }
        if (!StartsAsFormula(text))
            continue;
        const QString shifted = u'=' + ShiftBody(text.mid(1), rule);
        if (shifted != text) {
            cell->SetFormulaTextQuiet(shifted);
            changed = true;
        }
    }
    // Inserts recalculate too: the insert itself may have recalculated while
    // the references still named the cells' old places.
    if (recalc && changed)
        m_sheet.RecalcFormulas(false);
}
