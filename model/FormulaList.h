#pragma once

#include <memory>

#include "model/ObjList.h"

class TCalcExpression;
class TCellInfo;
class TFormulaPass;
class TSheetModel;

// How the lines of a sheet moved, for the rewriting of formula references.
enum class TReferenceShift : quint8 { RowsInserted, ColsInserted, RowsDeleted, ColsDeleted };

// The sheet's formula cells: the list of cells whose text is a formula, the
// recalculation pass over it, the evaluator the pass uses, and the rewriting
// of references when rows or columns move. Rows and columns are 0-based;
// written references carry 1-based rows.
class TFormulaList
{
public:
    explicit TFormulaList(TSheetModel &sheet);
    ~TFormulaList();
    TFormulaList(const TFormulaList &) = delete;
    TFormulaList &operator=(const TFormulaList &) = delete;

    // Membership is a flag on the cell as well, so adding and removing need no
    // list search on every formula text stored.
    void Add(TCellInfo *cell);
    void Remove(TCellInfo *cell);
    // Forgets every entry (the cells are going).
    void Clear();
    const TTypedObjList<TCellInfo> &Cells() const { return m_cells; }
    // The chain of formula cells under evaluation (empty between evaluations).
    const TTypedObjList<TCellInfo> &Stack() const { return m_stack; }

    // The sheet's one evaluator, created on first use; its OnEvaluate hands
    // every call on to the sheet's OnEvaluate.
    TCalcExpression &Expression();

    // One walk of the list (the sheet decides when: RecalcFormulas). A walk
    // asked for while one runs (from an event handler) does not start.
    void RunPass();
    int PassCount() const { return m_passCount; }
    // Evaluates one cell's formula, inside the running pass when there is
    // one. Raises the evaluator's errors and "循环引用".
    void Evaluate(TCellInfo *cell);

    // Rewrites the references of every listed formula after `count` lines
    // were inserted at `start` or deleted from `start`; clampOnly instead
    // pulls row references below the data area (above the footer rows) back
    // to its last row. Recalculates afterwards when `recalc` is set and a
    // reference changed.
    void ShiftReferences(TReferenceShift shift, int start, int count, bool clampOnly, bool recalc);

    // The pass under way registers itself here for its lifetime.
    TFormulaPass *CurrentPass() const { return m_pass; }
    void SetCurrentPass(TFormulaPass *pass) { m_pass = pass; }
    void PushEvaluating(TCellInfo *cell) { m_stack.Add(cell); }
    void PopEvaluating(TCellInfo *cell);

private:
    TSheetModel &m_sheet;
    TTypedObjList<TCellInfo> m_cells;
    TTypedObjList<TCellInfo> m_stack;
    std::unique_ptr<TCalcExpression> m_expression;
    TFormulaPass *m_pass = nullptr;
    int m_passCount = 0;
};
