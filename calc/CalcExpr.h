#pragma once

#include "platform/text/AnsiText.h"
#include "platform/Exception.h"
#include "platform/data/Variant.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <span>

// The formula evaluator: one line of formula text (ANSI, code page 936) in,
// one variant value out. Grammar in brief: numbers, text literals in "[...]",
// identifiers (function calls, with or without a parenthesised argument list),
// the operators + - * / ^ (binary) and ! (postfix factorial), parentheses.
// Operators bind by character, not by arithmetic custom: "+" loosest, then "-",
// "*", "/", "^", "!"; equal operators group from the left.

class TCalcExpression;
struct CalcProgram;
struct CalcCallSite;
struct CalcFunctionEntry;

enum TEvaluateOrder { eoInternalFirst, eoEventFirst };

// Asked for the value of a function name. Args holds ArgCount values. Done says
// whether the handler produced Value (only heeded with eoEventFirst).
using TOnEvaluate = std::function<void(TCalcExpression *Sender, const QString &Eval, std::span<const Variant> Args,
                                       int ArgCount, Variant &Value, bool &Done)>;
// Kept for callers that assign it; the evaluator never raises it (bare
// identifiers are function calls without arguments).
using TOnVariable = std::function<void(TCalcExpression *Sender, const QString &Variable, Variant &Value, bool &Done)>;

// Parse, compile and calculation errors of the evaluator. Conversion errors of
// the functions are the platform's EConvertError.
class ECalcError : public Exception
{
public:
    using Exception::Exception;
};

// One user-function line, "NAME(P1, P2)=body". The body sees its parameters by
// name (case-insensitive) and everything else through the owning expression.
class TFunction
{
public:
    explicit TFunction(TCalcExpression *Owner);
    ~TFunction();

    // Throws ECalcError for a malformed header. A line without "=" defines
    // nothing: GetName() stays empty.
    void ParseHeader(const AnsiString &Line);
    // Arguments are read as numbers (EConvertError for a text that is none);
    // a parameter without a passed argument reads 0. The body's value is
    // returned as a number.
    double Evaluate(std::span<const Variant> Args) const;

    const AnsiString &GetLine() const { return m_line; }
    const AnsiString &GetName() const { return m_name; }
    const AnsiString &GetBody() const { return m_body; }
    const QList<AnsiString> &GetParams() const { return m_params; }
    int GetParamCount() const { return int(m_params.size()); }

private:
    TCalcExpression *m_owner;
    AnsiString m_line;
    AnsiString m_name;
    AnsiString m_body;
    QList<AnsiString> m_params;
    // The body compiled on first use.
    mutable std::shared_ptr<const CalcProgram> m_program;
};

class TCalcExpression
{
public:
    TCalcExpression();
    ~TCalcExpression();
    TCalcExpression(const TCalcExpression &) = delete;
    TCalcExpression &operator=(const TCalcExpression &) = delete;

    // The first "%" of a new text becomes "/100" (so "50%" reads 0.5); a second
    // one stays and is refused as an illegal character when the value is read.
    const AnsiString &GetText() const { return m_text; }
    void SetText(const AnsiString &Text);

    const AnsiString &GetInfo() const { return m_info; }
    void SetInfo(const AnsiString &) {} // read-only in effect

    // User-function lines; blank lines and lines without "=" define nothing.
    const QList<AnsiString> &GetFunctions() const { return m_functions; }
    void SetFunctions(const QList<AnsiString> &Functions);

    TEvaluateOrder GetEvaluateOrder() const { return m_evaluateOrder; }
    void SetEvaluateOrder(TEvaluateOrder Order) { m_evaluateOrder = Order; }

    // Evaluates Text and returns the result. On an exception the previous
    // result stays.
    Variant GetValue();
    void Evaluate();
    // Runs a program of CompileCalcSlots with its slots' values (one per
    // slot, in the order the text has them) as GetValue runs Text: the result
    // becomes Value as well; Text stays as it is.
    // Lists holds the values of each list of the program.
    Variant RunSlots(const CalcProgram &Program, std::span<const Variant> Slots,
                     std::span<const std::span<const Variant>> Lists = {});

    // The value of one call: OnEvaluate first with eoEventFirst, then the
    // built-ins, then the user functions, then OnEvaluate with eoInternalFirst,
    // else 0. Names compare case-insensitively.
    void EvaluateFunction(const AnsiString &Name, std::span<const Variant> Args, Variant &Result);
    // The first user function of that name, or null. Throws the error of a
    // malformed line met before it. The function evaluates through this
    // expression: do not keep it past the expression's life.
    std::shared_ptr<const TFunction> FindFunction(const AnsiString &Name);

    TOnEvaluate OnEvaluate;
    TOnVariable OnVariable;

    // Calls (user functions, handlers reading Value again) nest at most this deep.
    static constexpr int MaxCallDepth = 200;

private:
    friend class TFunction;

    Variant Run(const CalcProgram &Program, std::span<const double> Params, std::span<const Variant> Slots = {},
                std::span<const std::span<const Variant>> Lists = {});
    void Dispatch(const CalcCallSite &Call, std::span<const Variant> Args, Variant &Result);
    const std::vector<CalcFunctionEntry> &ParsedFunctions();

    AnsiString m_text;
    AnsiString m_info;
    QList<AnsiString> m_functions;
    TEvaluateOrder m_evaluateOrder = eoInternalFirst;
    Variant m_value;
    int m_depth = 0;

    // Compiled programs by text, so that a text read again is not parsed again.
    QHash<AnsiString, std::shared_ptr<const CalcProgram>> m_programs;
    // Null until the lines are first looked up.
    std::unique_ptr<std::vector<CalcFunctionEntry>> m_parsedFunctions;
    // Operand stacks of finished runs, kept with their capacity: runs nest
    // (user functions, handlers), so each takes one of its own.
    std::vector<std::vector<Variant>> m_spareStacks;
};

// The evaluator's own number grammar: leading blanks, sign, digits, "." and
// digits, "E"/"e" with a sign and at least one digit; the whole text must match.
// A mantissa without any digit ("." alone) is 0. Never follows the locale.
// Cell formulas read referenced texts with it, so both agree on what a number is.
bool ParseCalcNumber(const char *Begin, const char *End, double *Value);

// A text compiled once whose operands are given at each run: the two bytes
// CalcSlotMark CalcNumberSlotKind stand where a number would be, and a literal
// holding exactly CalcSlotMark CalcTextSlotKind ("[\x7FT]") where a text
// literal would be. Each such operand is a slot, numbered from 0 in the order
// of the text. The text is read as Text would be (its first "%" is "/100"), so
// running the program with a value in each slot gives what the text gives
// with each value written in its slot's place (a number as its digits, a text
// as a literal). A text that does not parse compiles to its error
// (CalcProgramError). Programs hold no expression: any expression runs them.
//
// The two bytes CalcSlotMark CalcListSlotKind stand for a list of values
// given at each run (lists are numbered from 0 in the order of the text, apart
// from the slots). A list stands only as a whole argument of a call, where it
// gives the call one argument per value, as its values written in its place
// one after the other, separated by commas, would; anywhere else the text
// compiles to an error. A list holds at least one value: so that a range of
// any length compiles to one program.
inline constexpr char CalcSlotMark = '\x7F';
inline constexpr char CalcNumberSlotKind = 'N';
inline constexpr char CalcTextSlotKind = 'T';
inline constexpr char CalcListSlotKind = 'L';
std::shared_ptr<const CalcProgram> CompileCalcSlots(const AnsiString &Text);
// Empty when the program compiled.
QString CalcProgramError(const CalcProgram &Program);
int CalcProgramSlotCount(const CalcProgram &Program);
int CalcProgramListCount(const CalcProgram &Program);
// The text as the evaluator reads it: its first "%" becomes "/100".
AnsiString CalcPercentRewrite(const AnsiString &Text);

// Turns the double-quoted texts of a rewritten cell formula into text literals
// ("a" -> [a]) and, outside them, "&" into "+". An "&" inside quotes is text.
QString FormulaQuotesToLiterals(const QString &Formula);
