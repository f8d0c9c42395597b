#pragma once

#include <QtGlobal>

#include <exception>
#include <memory>

struct TCompiledFormula;

// Where a cell stands in the pass under way.
// Plain: asked for as a formula, but its text was no formula when its turn came
// (bound data can change between two reads); read as a plain cell for the rest
// of the pass, so no formula waits for it twice.
enum class TFormulaState : quint8 { None, Running, Done, Failed, Plain };

// What the formula code keeps on a cell: its membership of the formula list,
// its state in the pass under way (valid while Pass is that pass's stamp), and
// its compiled formula. It lives in the cell's companion block, which a pass
// reads anyway: one block fewer to fetch per formula on a large sheet.
struct TCellFormula
{
    TCellFormula();
    ~TCellFormula(); // where the compiled formula is known
    TCellFormula(const TCellFormula &) = delete;
    TCellFormula &operator=(const TCellFormula &) = delete;

    bool Listed = false;
    TFormulaState State = TFormulaState::None;
    quint64 Pass = 0;
    std::exception_ptr Error; // Failed: what it failed with
    std::unique_ptr<TCompiledFormula> Compiled;
};
