#include "model/FormulaReads_p.h"

#include "calc/CalcExpr.h"
#include "model/SheetModel.h"
#include "platform/Exception.h"
#include "platform/text/NumberText.h"
#include "platform/Prefetch.h"

#include <algorithm>
#include <cmath>
#include <iterator>

// Compiled formulas: the value the text substitution (FormulaPass.cpp) gives,
// reached without writing or parsing text on every evaluation.
//
// Compiling runs the textual steps of the substitution once, with a
// placeholder where the substitution would write the values of a range or a
// reference, and notes the rectangle or cell each placeholder reads: the
// formula's slots. Evaluating reads the slots' cells exactly as the
// substitution reads them (same order, same rules, same failures) into
// operands. What the substitution would then write depends on the operands
// only through their form: for each slot how many operands it gives and of
// which kind (empty, number, negative number, text), and whether a plain text
// entered. Numbers and texts are written as single tokens of the evaluator
// (numbers "(-x)" when negative), so their values never change how the line
// parses. The line for one form is therefore written once with slot markers in
// place of the values and compiled into a program whose slots take the values
// at each run: a number as the double its 15-digit text reads back as, a text
// as its code page 936 bytes.
//
// A range that stands as a whole argument of a call (as in "SUM(A1:A9)") is
// one list of the program whatever its length: its numbers and empty texts
// are read straight into the values the call takes, so that the program of a
// range over a million rows is the program of one over ten, and the form has
// one entry for it. A range that brings a text, a number without digits, or
// empty texts beside a plain text is read as operands one by one instead.
//
// Whatever the program cannot stand for is evaluated by writing the line as
// the substitution does: a text holding "%" (the evaluator reads the line's
// first "%" as "/100"), a number that has no digits (infinite, not a number),
// and a line that does not compile (so that the evaluator reports the error
// it reads, positions included). A formula whose textual steps fail or read
// past int (an unreadable range, a row number past int) or whose text holds
// a placeholder or a slot mark is rewritten as text every time.
//
// A compiled formula is valid for the cell text it was compiled from and, when
// it holds "Above", for the cell's place and the title rows; everything else
// (cells, hidden lines, merges, grouping, bound data) is read anew at every
// evaluation, so no change to the sheet can leave it stale.

TCellFormula::TCellFormula() = default;
TCellFormula::~TCellFormula() = default;

namespace {

// Stand where a range's values and a reference's value go in a template.
// Characters above code 255 are pieces of their own to the reference split,
// so a placeholder never joins the text beside it.
constexpr char16_t RangePlaceholder = 0xE000;
constexpr char16_t ReferencePlaceholder = 0xE001;
// Past this many, a table starts afresh (formulas keep what they use).
constexpr int MaxTemplates = 4096;
constexpr size_t MaxShapesPerTemplate = 64;

// Key codes of one operand.
constexpr char KeyEmpty = 'e';
constexpr char KeyNumber = 'n';
constexpr char KeyNegative = 'm';
constexpr char KeyText = 't';

bool CollidesWithMarks(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == char16_t(CalcSlotMark) || u == RangePlaceholder || u == ReferencePlaceholder)
            return true;
    }
    return false;
}

const QString &NumberMark()
{
    static const QString mark = QString(QChar(char16_t(CalcSlotMark))) + QChar(char16_t(CalcNumberSlotKind));
    return mark;
}

const QString &ListMark()
{
    static const QString mark = QString(QChar(char16_t(CalcSlotMark))) + QChar(char16_t(CalcListSlotKind));
    return mark;
}

// Whether every range of the template (slots below rangeCount) stands as a
// whole argument of a call, so that its values can be given as a list: the
// line with a list in each range's place and a number in each reference's
// compiles. What the operands are does not change where a range stands: a
// number, a text and a negative number "(-x)" are one argument each, and a
// reference that gives nothing leaves only a gap where a lone operand stood.
bool RangesStandAsArguments(const TFormulaTemplate &form, int rangeCount)
{
    QString line;
    for (size_t i = 0; i < form.SlotAt.size(); ++i)
        line += form.Fixed[i] + (form.SlotAt[i] < rangeCount ? ListMark() : NumberMark());
    line += form.Fixed.back();
    TRewrite finished;
    FinishLine(line, false, finished);
    if (finished.ZeroWithoutEvaluation)
        return false;
    const std::shared_ptr<const CalcProgram> program = CompileCalcSlots(ToAnsi(finished.Line));
    return CalcProgramError(*program).isEmpty() && CalcProgramListCount(*program) == rangeCount;
}

std::unique_ptr<TCompiledFormula> Compile(TSheetModel &sheet, const TCellInfo &cell, const QString &text)
{
    auto formula = std::make_unique<TCompiledFormula>();
    formula->Source = text;
    QString body = text.mid(1);
    if (CollidesWithMarks(body)) {
        formula->TextOnly = true;
        return formula;
    }
    formula->UsesContext = MentionsAbove(body);
    formula->Row = cell.GetRow();
    formula->Col = cell.GetCol();
    formula->TitleRows = sheet.GetTitleRows();
    ReplaceAboveKeyword(body, formula->Row, formula->Col, formula->TitleRows);

    std::vector<TFormulaSlot> ranges;
    std::vector<TFormulaSlot> references;
    try {
        const bool read = ReplaceRangeTexts(body, [&](const QString &rangeText, QString &replacement) {
            TGridRange range;
            if (!ParseRangeText(rangeText, range))
                return false;
            ranges.push_back({range.Top, range.Left, range.Bottom, range.Right, true});
            replacement = QString(QChar(RangePlaceholder));
            return true;
        });
        if (!read) {
            formula->TextOnly = true;
            return formula;
        }
        body = ReplaceReferenceTexts(body, [&](int row, int col, QString &replacement) {
            references.push_back({row, col, row, col, false});
            replacement = QString(QChar(ReferencePlaceholder));
        });
    } catch (const EConvertError &) {
        // A row number past the int range: the text substitution reports it
        // when the formula runs.
        formula->TextOnly = true;
        return formula;
    }
    formula->Slots.append(ranges.data(), qsizetype(ranges.size()));
    formula->Slots.append(references.data(), qsizetype(references.size()));

    TFormulaTemplates &templates = sheet.Formulas().Templates();
    std::shared_ptr<TFormulaTemplate> &shared = templates.ByText[body];
    if (!shared) {
        auto made = std::make_shared<TFormulaTemplate>();
        // Ranges are read before references, each kind in text order.
        int nextRange = 0;
        int nextReference = int(std::count_if(formula->Slots.begin(), formula->Slots.end(),
                                              [](const TFormulaSlot &slot) { return slot.Range; }));
        QString fixed;
        for (const QChar c : body) {
            if (c.unicode() == RangePlaceholder || c.unicode() == ReferencePlaceholder) {
                made->Fixed.push_back(fixed);
                made->SlotAt.push_back(c.unicode() == RangePlaceholder ? nextRange++ : nextReference++);
                fixed.clear();
            } else {
                fixed += c;
            }
        }
        made->Fixed.push_back(fixed);
        made->RangesAsLists = ranges.size() > 0 && RangesStandAsArguments(*made, int(ranges.size()));
        shared = made;
    }
    formula->Template = shared;
    if (templates.ByText.size() > MaxTemplates)
        templates.ByText.clear();
    return formula;
}

// Where each slot's operands lie among those read: slot k has items
// [ends[k - 1], ends[k]).
struct TSlotItems
{
    const std::vector<TOperand> &Items;
    const std::vector<int> &Ends;
    const std::vector<int> &Lists; // per slot, its list or -1
    int Begin(int slot) const { return slot == 0 ? 0 : Ends[size_t(slot) - 1]; }
    int End(int slot) const { return Ends[size_t(slot)]; }
    bool IsList(int slot) const { return Lists[size_t(slot)] >= 0; }
};

// The line the substitution writes for these operands, or for their form
// with slot marks in place of the numbers' and texts' values (marks), and a
// list mark in place of each list. shape receives the item of each slot mark
// and the slot of each list mark in the order of the line. Without marks, no
// slot is a list.
QString WriteLine(const TFormulaTemplate &form, const TSlotItems &slots, bool marks, TFormulaShape *shape)
{
    const QString &numberMark = NumberMark();
    static const QString textMark =
        u'"' + QString(QChar(char16_t(CalcSlotMark))) + QChar(char16_t(CalcTextSlotKind)) + u'"';
    QString line;
    for (size_t i = 0; i < form.SlotAt.size(); ++i) {
        line += form.Fixed[i];
        const int slot = form.SlotAt[i];
        if (marks && slots.IsList(slot)) {
            line += ListMark();
            shape->ListSlots.push_back(slot);
            continue;
        }
        for (int item = slots.Begin(slot); item < slots.End(slot); ++item) {
            if (item > slots.Begin(slot))
                line += u',';
            const TOperand &operand = slots.Items[size_t(item)];
            switch (operand.Kind) {
            case TOperand::Nothing: // not kept among the items
            case TOperand::Empty:
                line += EmptyValueMarker;
                break;
            case TOperand::Number:
                if (!marks) {
                    line += NumberOperandText(operand.Value);
                } else {
                    line += operand.Value < 0 ? QStringLiteral("(-") + numberMark + u')' : numberMark;
                    shape->SlotItems.push_back(item);
                }
                break;
            case TOperand::Text:
                if (!marks) {
                    line += TextOperandText(operand.String);
                } else {
                    line += textMark;
                    shape->SlotItems.push_back(item);
                }
                break;
            }
        }
    }
    line += form.Fixed.back();
    return line;
}

std::shared_ptr<const TFormulaShape> MakeShape(const TFormulaTemplate &form, const TSlotItems &slots, bool holdsText,
                                               const std::string &key)
{
    auto shape = std::make_shared<TFormulaShape>();
    shape->Key = key;
    TRewrite finished;
    FinishLine(WriteLine(form, slots, true, shape.get()), holdsText, finished);
    shape->ZeroWithoutEvaluation = finished.ZeroWithoutEvaluation;
    shape->Numeric = finished.Numeric;
    if (!shape->ZeroWithoutEvaluation) {
        std::shared_ptr<const CalcProgram> program = CompileCalcSlots(ToAnsi(finished.Line));
        // A program that does not take every value in its slot (an operand
        // dropped from a fragment the evaluator reads as 0) would still be
        // right, but the count is the check that the marks were read as the
        // values are.
        if (CalcProgramError(*program).isEmpty() && CalcProgramSlotCount(*program) == int(shape->SlotItems.size()) &&
            CalcProgramListCount(*program) == int(shape->ListSlots.size()))
            shape->Program = std::move(program);
    }
    return shape;
}

// Keys are a few bytes, compared once per evaluation: in place rather than
// through a library call.
bool SameKey(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

} // namespace

TCompiledFormula &CompiledFormulaOf(TSheetModel &sheet, TCellInfo &cell, const QString &text)
{
    TCellFormula &record = cell.EnsureFormulaRecord();
    if (TCompiledFormula *formula = record.Compiled.get()) {
        // The same buffer is the same text: a shared text cannot change.
        bool same = formula->Source.constData() == text.constData() && formula->Source.size() == text.size();
        if (!same && formula->Source == text) {
            formula->Source = text;
            same = true;
        }
        if (same && (!formula->UsesContext || (formula->Row == cell.GetRow() && formula->Col == cell.GetCol() &&
                                               formula->TitleRows == sheet.GetTitleRows())))
            return *formula;
    }
    record.Compiled = Compile(sheet, cell, text);
    return *record.Compiled;
}

void TOperandList::Clear()
{
    Values.clear();
    Read.clear();
    HasEmpty = false;
}

void TOperandList::AppendOperands(std::vector<TOperand> &items) const
{
    auto read = Read.begin();
    for (size_t i = 0; i < Values.size(); ++i) {
        TOperand &operand = items.emplace_back();
        if (Values[i].IsEmpty()) {
            operand.Kind = TOperand::Empty;
            continue;
        }
        operand.Kind = TOperand::Number;
        if (read != Read.end() && read->first == i) {
            operand.Value = read->second;
            ++read;
        } else {
            // Its own 15-digit form, and the value read but for the sign of 0.
            operand.Value = Values[i].AsDouble();
            operand.Short = true;
        }
    }
}

namespace {

// Every list read back into the operands of its slot, in slot order.
void SpillLists(TFormulaScratch &scratch)
{
    std::vector<TOperand> &items = scratch.Items;
    std::vector<TOperand> &spilled = scratch.Spilled;
    spilled.clear();
    int begin = 0;
    for (size_t slot = 0; slot < scratch.Ends.size(); ++slot) {
        const int end = scratch.Ends[slot];
        std::move(items.begin() + begin, items.begin() + end, std::back_inserter(spilled));
        if (const int list = scratch.SlotLists[slot]; list >= 0) {
            scratch.Lists[size_t(list)].AppendOperands(spilled);
            scratch.SlotLists[slot] = -1;
        }
        begin = end;
        scratch.Ends[slot] = int(spilled.size());
    }
    items.swap(spilled);
}

} // namespace

void PrepareCompiled(TSheetModel &sheet, TCellInfo &cell, TCompiledFormula &formula, const TFormulaPass &pass,
                     TFormulaScratch &scratch)
{
    constexpr int CellsAhead = 32; // rows
    constexpr int TextsAhead = 16;
    std::vector<TOperand> &items = scratch.Items;
    std::vector<int> &ends = scratch.Ends;
    std::vector<int> &slotLists = scratch.SlotLists;
    std::string &key = scratch.Key;
    TRewrite &result = scratch.Rewrite;
    result.Outcome = TRewrite::Ready;
    result.Needs.clear();
    result.Shape.reset();
    items.clear();
    ends.clear();
    slotLists.clear();
    size_t listsUsed = 0;
    const TFormulaTemplate &form = *formula.Template;
    const TOperandReader reader(sheet, pass, result.Needs, &sheet.Formulas().Operands());
    TOperand operand;
    QVarLengthArray<bool, 16> colReads;
    try {
        for (const TFormulaSlot &slot : formula.Slots) {
            int listIndex = -1;
            if (!slot.Range) {
                // References come after the ranges: once one waits for a
                // cell, the rest are read when the formula is prepared again,
                // and meet their own waits in the same order then. On a long
                // chain this spares reading every other operand twice.
                if (!result.Needs.empty())
                    break;
                items.emplace_back();
                reader.Read(slot.Top, slot.Left, items.back());
                if (items.back().Kind == TOperand::Nothing)
                    items.pop_back();
            } else {
                TGridRange range{slot.Top, slot.Left, slot.Bottom, slot.Right};
                if (range.Bottom > range.Top && range.Right > range.Left)
                    range = sheet.Merges().Grow(range);
                const int rowTo = qMin(range.Bottom, sheet.GetRows() - 1);
                const int colTo = qMin(range.Right, sheet.GetCols() - 1);
                const int colFrom = qMax(range.Left, 0);
                const int rowFrom = qMax(range.Top, 0);
                // A range that stands as an argument is read as a list, its
                // values as the evaluator takes them, until an operand comes
                // that a list cannot hold.
                TOperandList *list = nullptr;
                if (form.RangesAsLists) {
                    if (listsUsed == scratch.Lists.size())
                        scratch.Lists.emplace_back();
                    listIndex = int(listsUsed++);
                    list = &scratch.Lists[size_t(listIndex)];
                    list->Clear();
                }
                // One step of growth for the whole range: a long range would
                // otherwise move every operand read so far many times over.
                if (rowTo >= rowFrom && colTo >= colFrom) {
                    const size_t count = size_t(rowTo - rowFrom + 1) * size_t(colTo - colFrom + 1);
                    if (list) {
                        list->Values.reserve(count);
                    } else if (const size_t wanted = items.size() + count; wanted > items.capacity()) {
                        items.reserve(std::max(wanted, 2 * items.capacity()));
                    }
                }
                // Reading kept operands runs no handler of the application,
                // so whether a column contributes cannot change while the
                // range is read: asked once per column, not once per cell.
                // Bound texts are asked of the data seam: there every cell
                // asks again, as the text substitution does.
                colReads.clear();
                for (int c = colFrom; c <= colTo; ++c)
                    colReads.push_back(reader.ColReads(c));
                const bool colsFixed = reader.KeepsOperands();
                // Rows that were sorted keep their cells where they were
                // made: the cells a few rows on are asked for early, then
                // their style records and texts.
                const bool oneCol = colFrom == colTo;
                const bool runs = oneCol && colsFixed && !colReads.isEmpty() && colReads[0];
                int nextRun = rowFrom;
                for (int r = rowFrom; r <= rowTo; ++r) {
                    if (list && runs && r >= nextRun) {
                        const int stop = reader.ReadKeptShortNumbers(r, rowTo, colFrom, *list);
                        // A run that stops at once is tried again some rows
                        // on: a column of formulas or texts would otherwise
                        // pay for it at every row.
                        nextRun = stop == r ? r + 16 : stop + 1;
                        r = stop;
                        if (r > rowTo)
                            break;
                    }
                    if (oneCol) {
                        if (r + CellsAhead <= rowTo)
                            if (const int index = sheet.CellIndex(r + CellsAhead, colFrom); index >= 0)
                                PrefetchObject(sheet.GetCellList().GetItem(index));
                        if (r + TextsAhead <= rowTo)
                            if (const TCellInfo *ahead = sheet.GetCell(r + TextsAhead, colFrom))
                                ahead->PrefetchParts();
                    }
                    if (!reader.RowReads(r))
                        continue;
                    for (int c = colFrom; c <= colTo; ++c) {
                        if (!(colsFixed ? colReads[c - colFrom] : reader.ColReads(c)))
                            continue;
                        if (list) {
                            reader.ReadAt(r, c, operand);
                            if (list->Add(operand))
                                continue;
                            list->AppendOperands(items);
                            list = nullptr;
                            listIndex = -1;
                            --listsUsed;
                            if (operand.Kind != TOperand::Nothing)
                                items.push_back(std::move(operand));
                            continue;
                        }
                        items.emplace_back();
                        reader.ReadAt(r, c, items.back());
                        if (items.back().Kind == TOperand::Nothing)
                            items.pop_back();
                    }
                }
                // An empty list would leave no argument where the text
                // leaves an empty call: it is read as no operands.
                if (list && list->Values.empty()) {
                    listIndex = -1;
                    --listsUsed;
                }
            }
            ends.push_back(int(items.size()));
            slotLists.push_back(listIndex);
        }
    } catch (...) {
        // Put off, not swallowed, as in the text substitution (PrepareText):
        // the operands are read again after the cells still needed.
        if (result.Needs.empty())
            throw;
    }
    if (!result.Needs.empty()) {
        result.Outcome = TRewrite::NeedsCells;
        return;
    }

    // The form: whether a plain text entered, then per slot its count (four
    // bytes) and kinds; a list is its count -1 alone, whatever its length.
    bool holdsText = false;
    bool writeLine = false;
    bool lists = false;
    bool listsHoldEmpty = false;
    for (;;) {
        holdsText = false;
        writeLine = false;
        lists = false;
        listsHoldEmpty = false;
        key.clear();
        key.push_back('0');
        for (size_t slot = 0, item = 0; slot < ends.size(); ++slot) {
            const int end = ends[slot];
            if (const int list = slotLists[slot]; list >= 0) {
                const qint32 count = -1;
                key.append(reinterpret_cast<const char *>(&count), sizeof count);
                lists = true;
                listsHoldEmpty = listsHoldEmpty || scratch.Lists[size_t(list)].HasEmpty;
                continue;
            }
            const qint32 count = end - int(item);
            key.append(reinterpret_cast<const char *>(&count), sizeof count);
            for (; int(item) < end; ++item) {
                const TOperand &operand = items[item];
                holdsText = holdsText || operand.PlainText;
                switch (operand.Kind) {
                case TOperand::Nothing:
                case TOperand::Empty:
                    key.push_back(KeyEmpty);
                    break;
                case TOperand::Number:
                    key.push_back(operand.Value < 0 ? KeyNegative : KeyNumber);
                    writeLine = writeLine || !std::isfinite(OperandMagnitude(operand));
                    break;
                case TOperand::Text:
                    key.push_back(KeyText);
                    writeLine = writeLine || operand.String.contains(u'%');
                    break;
                }
            }
        }
        if (holdsText)
            key[0] = '1';
        // Empty texts that enter as texts, and a line to be written, take the
        // lists' operands one by one.
        if (lists && (writeLine || (holdsText && listsHoldEmpty))) {
            SpillLists(scratch);
            continue;
        }

        const TSlotItems slots{items, ends, slotLists};
        if (!formula.LastShape || !SameKey(formula.LastShape->Key, key)) {
            std::shared_ptr<const TFormulaShape> &known = formula.Template->Shapes[key];
            if (!known)
                known = MakeShape(form, slots, holdsText, key);
            formula.LastShape = known;
            if (formula.Template->Shapes.size() > MaxShapesPerTemplate)
                formula.Template->Shapes.clear();
        }
        if (lists && !formula.LastShape->Program && !formula.LastShape->ZeroWithoutEvaluation) {
            SpillLists(scratch);
            continue;
        }
        break;
    }

    const TFormulaShape &shape = *formula.LastShape;
    result.ZeroWithoutEvaluation = shape.ZeroWithoutEvaluation;
    result.Numeric = shape.Numeric;
    if (shape.ZeroWithoutEvaluation)
        return;
    if (writeLine || !shape.Program) {
        TRewrite written;
        FinishLine(WriteLine(form, TSlotItems{items, ends, slotLists}, false, nullptr), holdsText, written);
        result.Line = std::move(written.Line);
        return;
    }
    result.Shape = formula.LastShape;
    result.Slots.resize(shape.SlotItems.size());
    for (size_t i = 0; i < shape.SlotItems.size(); ++i) {
        const TOperand &operand = items[size_t(shape.SlotItems[i])];
        if (operand.Kind == TOperand::Number)
            result.Slots[i] = Variant::FromDouble(OperandMagnitude(operand));
        else
            result.Slots[i] = Variant::FromAnsi(ToAnsi(operand.String));
    }
    result.Lists.resize(shape.ListSlots.size());
    for (size_t i = 0; i < shape.ListSlots.size(); ++i) {
        TOperandList &list = scratch.Lists[size_t(slotLists[size_t(shape.ListSlots[i])])];
        // Without a plain text, an empty text enters as the number 0.
        if (list.HasEmpty) {
            for (Variant &value : list.Values)
                if (value.IsEmpty())
                    value = Variant::FromDouble(0);
            list.HasEmpty = false;
        }
        result.Lists[i] = list.Values;
    }
}
