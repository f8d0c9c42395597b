#pragma once

// Private parts of the formula evaluator: tokens, the compiled program and the
// built-in functions. Only CalcExpr*.cpp include this.

#include "calc/CalcExpr.h"

#include <span>
#include <vector>

enum TExpTokenKind : quint8 {
    tkIllegal,
    tkNumber,
    tkParenthesis,
    tkOperator,
    tkIdentifier,
    tkComma,
    tkLiteral,
};

// A token is a byte range of the parser's (trimmed) text. For a literal the
// range is what lies between the brackets.
struct TExpToken
{
    quint8 Kind = tkIllegal;
    int Start = 0;
    int Length = 0;
    int Slot = -1; // an operand supplied at run time, numbered in text order
    int List = -1; // a list of operands supplied at run time, numbered in text order
};

class TExpParser
{
public:
    // Stored trimmed of blanks and control characters at both ends.
    void SetText(const AnsiString &Text);
    // Reads the slot markers of CompileCalcSlots as operands.
    void SetSlots(bool Slots) { m_slots = Slots; }
    // Reads every token; throws ECalcError on an illegal character.
    void ReadAll();

    const AnsiString &GetText() const { return m_text; }
    const std::vector<TExpToken> &GetTokens() const { return m_tokens; }
    AnsiString TokenText(const TExpToken &Token) const { return m_text.mid(Token.Start, Token.Length); }
    char FirstChar(const TExpToken &Token) const { return m_text.at(Token.Start); }

private:
    bool NextToken();

    AnsiString m_text;
    std::vector<TExpToken> m_tokens;
    int m_pos = 0; // 0-based byte offset
    bool m_slots = false;
    int m_slotCount = 0;
    int m_listCount = 0;
};

// A code page 936 lead byte: the byte after it belongs to the same character.
inline bool IsAnsiLeadByte(unsigned char c)
{
    return c >= 0x81 && c <= 0xFE;
}

enum class CalcOp : quint8 {
    PushConst, // A: constant index
    PushSlot,  // A: slot index
    PushZero,
    Fault, // an operator node with the wrong number of operands
    Add,
    Subtract,
    Multiply,
    Divide,
    Power,
    Factorial,
    Call,     // A: call-site index, B: argument count (taken from the stack) besides its lists
    PushList, // A: list index; every value of the list
    CallList, // A: call-site index, B: list index: the list is the call's whole argument list
};

struct CalcInstr
{
    CalcOp Op;
    int A = 0;
    int B = 0;
};

struct CalcCallSite
{
    AnsiString Name; // as written
    AnsiString UpperName;
    QString WideName;
    int Builtin = -1; // index into the built-in table
    int Param = -1;   // parameter position inside a user-function body
    // Lists standing as arguments of the call: each adds its values.
    std::vector<int> Lists;
};

// A text compiled into postfix code. A text that does not parse compiles to
// its error, raised when the program is run, so a cached text fails alike.
struct CalcProgram
{
    QString Error;
    std::vector<CalcInstr> Code;
    std::vector<Variant> Constants;
    std::vector<CalcCallSite> Calls;
    int MaxStack = 0;
    int SlotCount = 0;
    int ListCount = 0;
};

// Params: upper-cased parameter names of a user-function body (empty otherwise).
// Slots: the text's slot markers are operands (CompileCalcSlots).
std::shared_ptr<const CalcProgram> CompileCalcExpression(const AnsiString &Text, const QList<AnsiString> &Params = {},
                                                         bool Slots = false);

struct CalcFunctionEntry
{
    AnsiString UpperName;
    std::shared_ptr<const TFunction> Function; // null when Error is set
    QString Error;
};

// A number as its text form reads back: a double keeps its 15 significant
// digits (FloatToStrG), an integer all of its digits, empty is 0. False for a
// double whose text is no number: INF, NAN and digits past the largest double.
// Number is not a text. This is how function arguments and the number beside
// a text operand are read, without writing the text.
bool CalcNumberThroughText(const Variant &Number, double &Value);
// The common cases inline: an integer, and a whole double below 10^15 (its
// own 15 digits; -0 reads as 0).
inline bool CalcNumberThroughTextFast(const Variant &Number, double &Value)
{
    if (Number.GetKind() == Variant::Kind::Double) {
        const double value = Number.AsDouble();
        if (value > -1e15 && value < 1e15 && double(qint64(value)) == value) {
            Value = value + 0.0;
            return true;
        }
        return CalcNumberThroughText(Number, Value);
    }
    Value = Number.AsDouble();
    return true;
}

// Operators of the evaluator (CalcExprEval.cpp).
Variant CalcBinary(CalcOp Op, const Variant &Left, const Variant &Right);
Variant CalcFactorial(const Variant &Operand);

// ROUND's rule on the value's 15 significant digits (its text): held to four
// decimals, ties to even, then halves away from zero on the first decimal;
// exact, so 1.49995 is held as 1.5000 and gives 2. Throws EConvertError when
// the whole part leaves 32 bits, and for INF and NAN.
double CalcRound(double Value);
// n! in floating point for a whole n; 1 for n <= 1, +INF once the product overflows.
double CalcFactorialOf(double N);

// Built-in functions (CalcExprFunctions.cpp). Names are upper-case ASCII.
int FindCalcBuiltin(const AnsiString &UpperName);
// False when the call has too few arguments for the function (then it counts
// as not handled and Result is untouched).
bool CallCalcBuiltin(int Index, std::span<const Variant> Args, Variant &Result);

// Upper case of identifiers (ASCII letters only; identifiers are ASCII).
AnsiString AsciiUpper(const AnsiString &Text);
// Without leading and trailing bytes up to the blank (blanks and control characters).
AnsiString TrimAnsi(const AnsiString &Text);

QString CalcMsgSyntaxTreeFault();
