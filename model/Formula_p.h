#pragma once

// Private parts of the cell formulas: the evaluation pass. Only the formula
// files include this.

#include <QHash>
#include <QList>
#include <QString>

#include <exception>

#include "model/GridTypes.h"

class TCellInfo;
class TSheetModel;

// One evaluation of formula cells: every formula cell is evaluated at most
// once; a later reference to it takes the value (or the failure) it came to.
//
// A formula's referenced formula cells are evaluated before it, in the order
// in which its text names them, by a loop over an explicit stack of cells,
// never by recursion: a chain of ten thousand cells each naming the one above
// needs no deeper native stack than a single cell. A cell that names a cell
// still on that stack closes a cycle and fails with "循环引用", and so does
// every cell on the stack above the one it names (they wait for it).
//
// The pass registers itself with the formula list for its lifetime, so evaluations
// started while it runs (from an OnEvaluate handler) join it.
class TFormulaPass
{
public:
    // Plain: asked for as a formula, but its text was no formula when its turn
    // came (bound data can change between two reads); read as a plain cell for
    // the rest of the pass, so no formula waits for it twice.
    enum class TState : quint8 { None, Running, Done, Failed, Plain };

    explicit TFormulaPass(TSheetModel &sheet);
    ~TFormulaPass();
    TFormulaPass(const TFormulaPass &) = delete;
    TFormulaPass &operator=(const TFormulaPass &) = delete;

    // Evaluates cell (nothing for a cell that is no formula or a rich-text
    // cell); rethrows its failure.
    void Evaluate(TCellInfo *cell);

    TState StateOf(const TCellInfo *cell) const;
    // Rethrows the exception that cell failed with in this pass.
    [[noreturn]] void RethrowFailure(const TCellInfo *cell) const;

private:
    struct TEntry
    {
        TState State = TState::None;
        std::exception_ptr Error;
    };
    // A cell under evaluation and the formula cells it waits for.
    struct TFrame
    {
        TCellInfo *Cell = nullptr;
        QString Body; // the formula without its "="
        QList<TCellInfo *> Needs;
        qsizetype Next = 0;
    };

    // Starts cell: on the stack, style record present, value 0. False when the
    // cell is no formula (nothing happens to it).
    bool Begin(TCellInfo *cell, TFrame &frame);
    void End(TCellInfo *cell, TState state, std::exception_ptr error);

    TSheetModel &m_sheet;
    TFormulaPass *m_outer;
    QHash<const TCellInfo *, TEntry> m_entries;
};
