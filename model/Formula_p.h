#pragma once

// Private parts of the cell formulas: the evaluation pass, the reading of
// referenced cells, the textual steps of the rewriting that both ways of
// evaluating share, and the compiled form of a formula. Only the formula files
// (and the cell, which owns its formula record) include this.

#include <QHash>
#include <QList>
#include <QString>
#include <QVarLengthArray>

#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/CellFormula.h"
#include "model/CellInfo.h"
#include "model/CellRec.h"
#include "model/GridTypes.h"
#include "platform/data/Variant.h"

class TCalcExpression;
class TCellInfo;
class TCellList;
class TFormulaPass;
class TSheetModel;
struct CalcProgram;
struct TFormulaTemplate;
struct TFormulaShape;
struct TOperandList;

// One cell or rectangle that a compiled formula reads, in sheet positions
// (0-based, inclusive). A reference's rectangle is its one cell; positions may
// lie outside the sheet (they then read as nothing).
struct TFormulaSlot
{
    qint32 Top = 0;
    qint32 Left = 0;
    qint32 Bottom = 0;
    qint32 Right = 0;
    bool Range = false;
};

// A formula as compiled from its cell's text: the cells it reads and the
// template shared by every formula of the same form. Valid while the cell's
// text is Source and, for a formula with "Above", while the cell stands at
// Row, Col below TitleRows title rows.
struct TCompiledFormula
{
    QString Source;
    // Some forms (a range that cannot be read, a row number past int, text
    // that would collide with the slot markers) are evaluated by rewriting
    // the text each time.
    bool TextOnly = false;
    bool UsesContext = false;
    int Row = 0;
    int Col = 0;
    int TitleRows = 0;
    std::shared_ptr<TFormulaTemplate> Template;
    // In the order the rewriting reads them: ranges as their ":" come, then
    // references as their pieces come.
    // Most formulas read one or two cells or ranges: those stay in here.
    QVarLengthArray<TFormulaSlot, 2> Slots;
    // The form of the operands last met, kept so that the next evaluation
    // usually finds its program without a lookup.
    std::shared_ptr<const TFormulaShape> LastShape;
};

// Asks for a cell's compiled formula ahead of its evaluation. The record that
// points to it lives in the companion block, which PrefetchParts asked for
// earlier.
inline void PrefetchCompiledFormula(const TCellInfo &cell)
{
    if (const TCellFormula *record = cell.FormulaRecord())
        PrefetchObject(record->Compiled.get());
}

// What one referenced position contributes to a formula.
struct TOperand
{
    enum TKind : quint8 {
        Nothing, // outside the sheet, hidden, a group title or footer row, covered by a merge
        Empty,   // an empty text: 0, or the empty text when the formula takes in a plain text
        Number,
        Text,
    };
    TKind Kind = Nothing;
    // A plain cell's text that is no number entered: empty cells read as empty texts.
    bool PlainText = false;
    // Number: the value is the double nearest to a decimal of at most 15
    // significant digits, and so its own 15-digit form.
    bool Short = false;
    double Value = 0;
    QString String;
};

// What a cell's stored text contributes when a formula reads the cell: worked
// out once per text and kept until the text changes.
struct TStoredOperand
{
    enum TKind : quint8 {
        Unknown, // not worked out yet
        Empty,
        Number,
        Text,    // a plain text
        BadText, // a plain text the evaluator's literals cannot hold
        Formula, // a formula text: the cell's result is read
    };
    double Value = 0; // Number
    // The store's round the entry was worked out in: an entry of an earlier
    // round is unknown.
    quint32 Round = 0;
    TKind Kind = Unknown;
    bool Short = false; // Number: the value is its own 15-digit form
};

// The operands of the sheet's cells by position, kept for the passes of the
// formula list. A change of a cell's stored text forgets its position (the
// cell tells the formula list), and a change of the cell list that moves or
// frees cells wholesale forgets them all (the store follows the list's
// layout count). Only the stored text is kept: everything else a read
// depends on (lines hidden, group rows, merges, cell types, field names,
// bound data) is asked at every read.
//
// Forgetting everything starts a new round rather than freeing the columns:
// a grouping that inserts rows would otherwise have the next pass build
// them again from nothing, row by row.
class TOperandStore
{
public:
    // Forgets everything when the cells moved since the operands were kept;
    // columns are sized for the sheet's rows when they are first used.
    void Follow(const TCellList &cells, int rows);
    void Forget(int row, int col);
    void Clear();
    // The operand of text, stored at (row, col); worked out when unknown.
    const TStoredOperand &Get(int row, int col, const QString &text)
    {
        if (const TStoredOperand *stored = Known(row, col))
            return *stored;
        return WorkOut(row, col, text);
    }
    // The entries of rows first .. last of a column, when the column holds
    // them all (worked out or not); null otherwise. Valid until the next
    // operand is worked out.
    const TStoredOperand *Run(int col, int first, int last) const
    {
        if (first < 0 || size_t(col) >= m_columns.size())
            return nullptr;
        const std::vector<TStoredOperand> &column = m_columns[size_t(col)];
        return size_t(last) < column.size() ? column.data() + first : nullptr;
    }
    // Whether an entry holds its position's operand.
    bool IsCurrent(const TStoredOperand &stored) const
    {
        return stored.Kind != TStoredOperand::Unknown && stored.Round == m_round;
    }
    // The operand stored at (row, col) when it is worked out; null when not.
    const TStoredOperand *Known(int row, int col) const
    {
        if (size_t(col) < m_columns.size()) {
            const std::vector<TStoredOperand> &column = m_columns[size_t(col)];
            if (size_t(row) < column.size()) {
                const TStoredOperand &stored = column[size_t(row)];
                if (stored.Kind != TStoredOperand::Unknown && stored.Round == m_round)
                    return &stored;
            }
        }
        return nullptr;
    }

private:
    void NextRound();
    const TStoredOperand &WorkOut(int row, int col, const QString &text);

    // By column, then row: a range over rows reads one stretch of memory.
    std::vector<std::vector<TStoredOperand>> m_columns;
    quint64 m_layout = 0;
    quint32 m_round = 1;
    int m_rows = 0;
};

// Reads referenced positions for a formula evaluated in a pass. A formula cell
// that the pass has not evaluated yet is noted in `needs` and reads as 0 for
// now (the caller evaluates the noted cells and reads again).
class TOperandReader
{
public:
    // store: the sheet's kept operands, used while the sheet binds no
    // field; null to read every text afresh (the text substitution, which
    // the kept operands are held to).
    TOperandReader(const TSheetModel &sheet, const TFormulaPass &pass, std::vector<TCellInfo *> &needs,
                   TOperandStore *store);
    // Throws what a referenced formula cell failed with, "循环引用" for one
    // still under evaluation, and a calculation error for a text holding "[",
    // "]" or a double quote (the evaluator's literals cannot hold them).
    void Read(int row, int col, TOperand &operand) const;
    // Whether positions on the row (column) contribute at all: inside the
    // sheet, shown unless hidden lines count, no group header or footer row.
    inline bool RowReads(int row) const;
    bool ColReads(int col) const;
    // Whether reads take the kept operands (the sheet binds no field).
    bool KeepsOperands() const { return m_store != nullptr; }
    // Read for a position whose row and column contribute. Inline
    // (FormulaReads_p.h): a range asks it once per cell.
    inline void ReadAt(int row, int col, TOperand &operand) const;
    // The common case of ReadAt over rows first .. last of one column (inside
    // the sheet, the column contributing): cells without a style record of
    // their own whose kept operand is a number of at most 15 significant
    // digits are added to the list, rows that do not contribute passed over,
    // until a cell needs ReadAt. Returns that cell's row, last + 1 when none
    // does.
    int ReadKeptShortNumbers(int first, int last, int col, TOperandList &list) const;

private:
    // The kept operand of a cell whose text is a plain text or a formula.
    void ReadStoredText(TCellInfo *cell, int row, int col, const TStoredOperand &stored, TOperand &operand) const;
    void ReadAfresh(TCellInfo *cell, int row, int col, TOperand &operand) const;
    void ReadFormulaValue(TCellInfo *cell, TOperand &operand) const;
    static void ReadPlainText(const QString &text, int row, int col, TOperand &operand);

    const TSheetModel &m_sheet;
    const TFormulaPass &m_pass;
    std::vector<TCellInfo *> &m_needs;
    TOperandStore *m_store;
    // Hidden lines count when the sheet is grouped or includes hidden data.
    bool m_readsHidden;
};

// A range read straight into the values its call takes as arguments: numbers
// as their slots would give them (the 15-digit value, with its sign as "(-x)"
// gives it), an empty text as an empty variant until the form is known. It
// holds no texts and no number without digits: the range is then read as
// operands.
struct TOperandList
{
    std::vector<Variant> Values;
    // The values read, where the one kept is not the value read, for a list
    // given back as operands.
    std::vector<std::pair<size_t, double>> Read;
    bool HasEmpty = false;

    void Clear();
    // False, with nothing added, for an operand the list cannot hold.
    // Inline (FormulaReads_p.h).
    inline bool Add(const TOperand &operand);
    // Add for a short number ReadKeptShortNumbers read.
    void AddShortNumber(double value)
    {
        // "(-x)" is 0 - x.
        const double magnitude = std::fabs(value);
        Values.push_back(Variant::FromDouble(value < 0 ? 0.0 - magnitude : magnitude));
    }
    // Appends the list's operands as they were read.
    void AppendOperands(std::vector<TOperand> &items) const;
};

// What preparing one formula for the evaluator came to.
struct TRewrite
{
    enum TOutcome { Ready, Abandoned, NeedsCells };
    TOutcome Outcome = Ready;
    bool Numeric = true;                // Ready: NumericResult once evaluated
    bool ZeroWithoutEvaluation = false; // Ready: an empty call "()": the value is 0
    std::vector<TCellInfo *> Needs;     // NeedsCells: formula cells to evaluate first
    // Ready: a compiled program and its slots' values, else the line to hand
    // the evaluator as its text.
    std::shared_ptr<const TFormulaShape> Shape;
    std::vector<Variant> Slots;
    std::vector<std::span<const Variant>> Lists;
    QString Line;
};

// --- the textual steps shared by the text substitution and the compiler

// Stands in for a referenced empty cell until the rewriting ends.
extern const QString EmptyValueMarker;
// The failure of a formula that reads itself through other cells.
extern const QString CircularReference;

// Replaces the keyword "Above" (outside double quotes) by the range over the
// cell's column from the first row below the title rows (row 0 when the cell
// is not below them) to the row above the cell, "0" in row 0.
void ReplaceAboveKeyword(QString &text, int row, int col, int titleRows);
// Whether the text holds "above" in any case (so its meaning depends on where
// the cell stands).
bool MentionsAbove(const QString &text);
// Walks the ranges of a text (each ":" outside double quotes, between the
// nearest "(", ")" or "," on either side), replacing each range text by what
// replace(rangeText, replacement) puts into replacement. False, with the text
// cut off mid-way, when a range cannot be read (no delimiter, a character
// other than ASCII letters, digits and ":") or replace answers false.
bool ReplaceRangeTexts(QString &text, const std::function<bool(const QString &, QString &)> &replace);
// The rectangle a range text names (pieces at ":", each a cell reference, the
// first no plain number). False when it names none; throws EConvertError for a
// row number past int.
bool ParseRangeText(const QString &rangeText, TGridRange &range);
// Rebuilds the text from its pieces (SplitFormulaPieces): every piece that
// names a cell becomes what replace(row, col, replacement) puts into
// replacement (row 0-based), every other operand piece is trimmed of blanks,
// separators and quoted texts stay. Throws EConvertError for a row number past int.
QString ReplaceReferenceTexts(const QString &text,
                              const std::function<void(int row, int col, QString &replacement)> &replace);
// The last steps: the empty-value markers become 0 (or empty texts when
// holdsText), quoted texts become the evaluator's literals, and an empty call
// "()" means the value 0 without evaluation.
void FinishLine(QString text, bool holdsText, TRewrite &result);
// A number and a text as they are written into a line.
QString NumberOperandText(double value);
QString TextOperandText(const QString &text);

// --- the pass

// What one call of TFormulaPass::Evaluate works with, kept with its capacity
// by the formula list for the next call and the next pass: a handler run by
// the evaluator may evaluate further cells of a pass through a nested call
// while this one's are in use, so each call takes one of its own.
struct TFormulaScratch
{
    // A cell under evaluation and the formula cells it waits for.
    struct TFrame
    {
        TCellInfo *Cell = nullptr;
        QString Text; // the formula with its "="
        // The result before this evaluation: a result that comes out the same
        // needs no repaint (a forced recalculation mostly changes nothing).
        TCellValue Before;
        bool BeforeNumeric = false;
        std::vector<TCellInfo *> Needs;
        size_t Next = 0;
    };
    std::vector<TFrame> Frames; // the first `depth` are in use
    TRewrite Rewrite;
    std::vector<TOperand> Items;
    std::vector<int> Ends;
    std::string Key;
    // The ranges read as lists, and per slot the list it was read into (-1
    // for none).
    std::vector<TOperandList> Lists;
    std::vector<int> SlotLists;
    std::vector<TOperand> Spilled;
};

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
// The pass registers itself with the formula list for its lifetime, so
// evaluations started while it runs (from an OnEvaluate handler) join it. Its
// states live on the cells, stamped with the pass.
class TFormulaPass
{
public:
    explicit TFormulaPass(TSheetModel &sheet);
    ~TFormulaPass();
    TFormulaPass(const TFormulaPass &) = delete;
    TFormulaPass &operator=(const TFormulaPass &) = delete;

    // Evaluates cell (nothing for a cell that is no formula or a rich-text
    // cell); rethrows its failure.
    void Evaluate(TCellInfo *cell);

    TFormulaState StateOf(const TCellInfo *cell) const
    {
        const TCellFormula *record = cell->FormulaRecord();
        return record && record->Pass == m_stamp ? record->State : TFormulaState::None;
    }
    // Rethrows the exception that cell failed with in this pass.
    [[noreturn]] void RethrowFailure(const TCellInfo *cell) const;

private:
    using TFrame = TFormulaScratch::TFrame;
    using TScratch = TFormulaScratch;

    // Starts cell: on the stack, style record present, value 0. False when the
    // cell is no formula (nothing happens to it).
    bool Begin(TCellInfo *cell, TFrame &frame);
    void SetState(TCellInfo *cell, TFormulaState state, std::exception_ptr error = {});
    void End(TCellInfo *cell, TFormulaState state, std::exception_ptr error);
    // The formula prepared for the evaluator, by the list's way of evaluating.
    void Prepare(TFrame &frame, TScratch &scratch);
    Variant Run(TRewrite &rewrite);
    void EvaluateWith(TCellInfo *root, TScratch &scratch);

    TSheetModel &m_sheet;
    TFormulaPass *m_outer;
    quint64 m_stamp;
    bool m_compiled;
    std::vector<std::unique_ptr<TScratch>> &m_spareScratch; // the list's
};

// --- compiled formulas (FormulaCompiled.cpp)

// The part of a compiled formula that does not depend on where its cell
// stands: the text after the rewriting's textual steps, cut where the slots'
// values go, and the programs compiled for the forms of operands met so far.
struct TFormulaTemplate
{
    // Fixed[0], slot SlotAt[0], Fixed[1], ..., Fixed[n], in text order;
    // SlotAt holds indexes into the formula's Slots.
    std::vector<QString> Fixed;
    std::vector<int> SlotAt;
    // Whether the ranges (the first slots) may be read as lists: each stands
    // as a whole argument of a call.
    bool RangesAsLists = false;
    std::unordered_map<std::string, std::shared_ptr<const TFormulaShape>> Shapes;
};

// The operands' form that a program was compiled for: for each slot the kinds
// of its contributing operands, and whether a plain text entered.
struct TFormulaShape
{
    std::string Key;
    bool ZeroWithoutEvaluation = false;
    bool Numeric = true;
    // Null when the form's line does not compile: such lines are evaluated as
    // text, so that the evaluator reports their error as it reads it.
    std::shared_ptr<const CalcProgram> Program;
    // For each program slot, the index of its operand among those read.
    std::vector<int> SlotItems;
    // For each program list, the formula's slot read into it.
    std::vector<int> ListSlots;
};

// The cell's compiled formula for its current text, compiled (or taken from
// the sheet's templates) when the text or the cell's place changed.
TCompiledFormula &CompiledFormulaOf(TSheetModel &sheet, TCellInfo &cell, const QString &text);

// Reads a compiled formula's operands in the rewriting's order and prepares
// what the evaluator runs into scratch.Rewrite.
void PrepareCompiled(TSheetModel &sheet, TCellInfo &cell, TCompiledFormula &formula, const TFormulaPass &pass,
                     TFormulaScratch &scratch);

// The sheet's templates by their text (the formula text after the textual
// steps, with a placeholder where each slot goes), shared by the cells whose
// formulas have the same form.
struct TFormulaTemplates
{
    QHash<QString, std::shared_ptr<TFormulaTemplate>> ByText;
};

// The text substitution for one formula: rewrites text (with its "=") and
// prepares the line.
void PrepareText(const TSheetModel &sheet, const TCellInfo &cell, const QString &text, const TFormulaPass &pass,
                 TRewrite &result);
