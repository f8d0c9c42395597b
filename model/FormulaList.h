#pragma once

#include <memory>
#include <span>
#include <vector>

#include "model/ObjList.h"

class TCalcExpression;
class TCellInfo;
class TFormulaPass;
class TOperandStore;
class TSheetModel;
struct TFormulaScratch;
struct TFormulaTemplates;

// How the lines of a sheet moved, for the rewriting of formula references.
enum class TReferenceShift : quint8 { RowsInserted, ColsInserted, RowsDeleted, ColsDeleted };

// How formulas come to their values. Both give the same values and failures.
enum class TFormulaEvaluation : quint8 {
    // Each formula compiled once (again when its text changes or, holding
    // "Above", its cell moves); an evaluation reads the cells and runs.
    Compiled,
    // Each evaluation writes the formula as a line of values and hands the
    // evaluator the text: the definition the compiled way is checked against.
    TextSubstitution,
};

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

    // What a formula reads at (row, col) may have changed: the cell there
    // got another stored text, came or went. Every change of a cell's
    // stored text reports here.
    void OperandChanged(int row, int col);
    // The operands kept for the passes (model/Formula_p.h).
    TOperandStore &Operands() { return *m_operands; }

    // The sheet's one evaluator, created on first use; its OnEvaluate hands
    // every call on to the sheet's OnEvaluate.
    TCalcExpression &Expression();

    TFormulaEvaluation GetEvaluation() const { return m_evaluation; }
    void SetEvaluation(TFormulaEvaluation evaluation) { m_evaluation = evaluation; }
    // Forms of compiled formulas, shared by the cells that have them.
    TFormulaTemplates &Templates();

    // One walk of the list (the sheet decides when: RecalcFormulas). A walk
    // asked for while one runs (from an event handler) does not start.
    // `first` (formulas a change just wrote) are evaluated before the walk,
    // in their order: where each comes after the formulas its range holds, a
    // long range is read once, not once to find what it waits for and once
    // more after them.
    void RunPass(std::span<TCellInfo *const> first = {});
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

    // The pass under way registers itself here for its lifetime; each pass
    // stamps the states it leaves on cells with a number of its own.
    TFormulaPass *CurrentPass() const { return m_pass; }
    void SetCurrentPass(TFormulaPass *pass) { m_pass = pass; }
    quint64 NextPassStamp() { return ++m_passStamp; }
    void PushEvaluating(TCellInfo *cell) { m_stack.Add(cell); }
    void PopEvaluating(TCellInfo *cell);
    // Working space of evaluations not under way, kept for the next ones so
    // that a pass does not build its stack of frames anew.
    std::vector<std::unique_ptr<TFormulaScratch>> &SpareScratch() { return m_spareScratch; }

private:
    TSheetModel &m_sheet;
    TTypedObjList<TCellInfo> m_cells;
    TTypedObjList<TCellInfo> m_stack;
    std::unique_ptr<TCalcExpression> m_expression;
    std::unique_ptr<TFormulaTemplates> m_templates;
    std::unique_ptr<TOperandStore> m_operands;
    TFormulaPass *m_pass = nullptr;
    int m_passCount = 0;
    quint64 m_passStamp = 0;
    TFormulaEvaluation m_evaluation = TFormulaEvaluation::Compiled;
    std::vector<std::unique_ptr<TFormulaScratch>> m_spareScratch;
};
