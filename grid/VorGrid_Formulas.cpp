#include "grid/VorGrids.h"

#include "model/CellRefs.h"
#include "grid/Formula_p.h"

#include <climits>
#include <vector>

// The sheet's side of formulas: its evaluator, the recalculation walk over the
// formula-cell list, and the rewriting of references when rows or columns are
// inserted or deleted. Rows and columns are 0-based; written references carry
// 1-based rows.

namespace {

// The reference kinds of ShiftFormulaReferences.
enum TShiftKind { skRowsInserted = 1, skColsInserted = 2, skRowsDeleted = 3, skColsDeleted = 4 };

// Written in place of a reference whose cells were deleted: the evaluator
// refuses "#", so the formula fails instead of reading a neighbour.
const QString DeletedReference = QStringLiteral("#REF!");

struct TShiftRule
{
    int Start = 0;
    int Count = 0;
    int Kind = 0;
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
QString ShiftReference(const QList<TFormulaPiece> &pieces, const std::vector<TPieceCell> &cells,
                       qsizetype first, qsizetype last, const TShiftRule &rule)
{
    const bool deleting = rule.Kind == skRowsDeleted || rule.Kind == skColsDeleted;
    const bool alongRows = rule.Kind == skRowsInserted || rule.Kind == skRowsDeleted;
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

TGridRange GrowRangeByMerges(const TCustomVorGrid &grid, TGridRange range)
{
    const TTypedObjList<TCellInfo> &masters = grid.GetMergeList();
    // Taking in one merged range can make the range touch another: repeat until
    // a whole walk changes nothing.
    for (bool grown = true; grown;) {
        grown = false;
        for (int i = 0; i < masters.GetCount(); ++i) {
            const TCellInfo *master = masters.Get(i);
            const int top = master->GetRow();
            const int left = master->GetCol();
            const int bottom = top + master->GetRows() - 1;
            const int right = left + master->GetCols() - 1;
            if (bottom < range.Top || top > range.Bottom || right < range.Left || left > range.Right)
                continue;
            const TGridRange wider{qMin(range.Top, top), qMin(range.Left, left), qMax(range.Bottom, bottom),
                                   qMax(range.Right, right)};
            if (wider != range) {
                range = wider;
                grown = true;
            }
        }
    }
    return range;
}

TCalcExpression &TCustomVorGrid::GetExpression()
{
    if (!m_expression) {
        m_expression = std::make_unique<TCalcExpression>();
        // The sender stays the evaluator.
        m_expression->OnEvaluate = [this](TCalcExpression *sender, const QString &eval,
                                          std::span<const Variant> args, int argCount, Variant &value,
                                          bool &done) {
            done = false;
            if (OnEvaluate)
                OnEvaluate(sender, eval, args, argCount, value, done);
        };
    }
    return *m_expression;
}

void TCustomVorGrid::SetIncludeHiddenData(bool value)
{
    if (value == m_includeHiddenData)
        return;
    m_includeHiddenData = value;
    RecalcFormulas(false);
}

void TCustomVorGrid::RunFormulaPass()
{
    // A handler of the running recalculation changed a cell: the running one
    // goes on, no second walk starts inside it.
    if (m_formulaPass)
        return;
    TFormulaPass pass(*this);
    for (int i = m_formulaCells.GetCount() - 1; i >= 0; --i) {
        if (i >= m_formulaCells.GetCount())
            continue; // a handler shortened the list
        TCellInfo *cell = m_formulaCells.Get(i);
        bool stale = true;
        try {
            stale = !cell || cell->GetCellType() == ctRichEdit || !StartsAsFormula(cell->GetText());
        } catch (...) {
            // A text that cannot be read drops the entry.
        }
        if (stale) {
            if (cell)
                cell->m_inFormulaList = false;
            m_formulaCells.Delete(i);
            continue;
        }
        try {
            pass.Evaluate(cell);
        } catch (...) {
            // The cell keeps the value 0 and stays listed: once what it reads is
            // fixed (a divisor typed in, a cycle broken), the next walk
            // evaluates it again.
        }
    }
}

void TCustomVorGrid::ShiftFormulaReferences(int start, int count, int kind, bool clampOnly, bool recalc)
{
    TShiftRule rule;
    rule.Start = start;
    rule.Count = count;
    rule.Kind = kind;
    rule.ClampOnly = clampOnly;
    rule.LastDataRow = m_rows - m_footerRows - 1;
    if (!clampOnly && (count <= 0 || kind < skRowsInserted || kind > skColsDeleted))
        return;

    bool changed = false;
    for (int i = m_formulaCells.GetCount() - 1; i >= 0; --i) {
        TCellInfo *cell = m_formulaCells.Get(i);
        QString text;
        try {
            if (cell && cell->GetCellType() == ctRichEdit)
                continue;
            if (cell)
                text = cell->GetText();
        } catch (...) {
            cell = nullptr;
        }
        if (!cell) {
            m_formulaCells.Delete(i);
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
        RecalcFormulas(false);
}
