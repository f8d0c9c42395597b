// Evaluation of compiled formula texts: the operators, the call dispatcher and
// user functions.

#include "calc/CalcExpr_p.h"

#include "platform/text/NumberText.h"

#include <cmath>

namespace {

// Programs kept per expression; past this many the cache starts afresh.
constexpr int ProgramCacheLimit = 16384;

Variant Zero()
{
    return Variant::FromInteger(0);
}

// Operand rules of the text-aware operators: a text is numeric when, without
// its thousands commas, it is empty or a whole number text. Beside a text a
// number enters as its text does (15 digits; the texts of INF and NAN are no
// numbers); between two numbers it enters as it is.
bool OperandNumber(const Variant &v, bool besideText, double &value)
{
    if (!v.IsText()) {
        if (besideText)
            return CalcNumberThroughText(v, value);
        value = v.AsDouble();
        return true;
    }
    // "1,250" reads as 1250. Commas are dropped wherever they stand, so a text of nothing but
    // commas ends up empty and counts as 0.
    AnsiString text = v.AsAnsi();
    text.replace(',', AnsiString());
    if (text.isEmpty()) {
        value = 0;
        return true;
    }
    return ParseCalcNumber(text.constData(), text.constData() + text.size(), &value);
}

// Recognises the placeholders of an empty cell, such as " " or " - ". Callers test IsText() first,
// so a number does not get here. Add turns such a text into an empty text, Subtract into "0".
bool IsBlankOrDash(const Variant &v)
{
    const AnsiString text = TrimAnsi(v.AsAnsi());
    return text.isEmpty() || text == "-";
}

bool IsIntegral(const Variant &v)
{
    return v.GetKind() == Variant::Kind::Integer || v.IsEmpty();
}

// Sums, differences and products of two integers stay integers unless they
// overflow 64 bits.
template <typename IntOp, typename FloatOp>
Variant Arithmetic(const Variant &a, const Variant &b, IntOp intOp, FloatOp floatOp)
{
    if (IsIntegral(a) && IsIntegral(b)) {
        // intOp is a checked builtin that returns true on overflow. The wrapped result is then
        // dropped and the operation is done again in doubles, so 9223372036854775807 + 1 gives a
        // double near 9.22e18, not a negative integer.
        qint64 result = 0;
        if (!intOp(a.AsInteger(), b.AsInteger(), &result))
            return Variant::FromInteger(result);
    }
    return Variant::FromDouble(floatOp(a.AsDouble(), b.AsDouble()));
}

// The message shows the left operand as it was given, before any conversion to a number, and a
// fixed 0 for the divisor, even where the divisor was an empty text that counted as 0.
[[noreturn]] void RaiseDivisionByZero(const Variant &left)
{
    throw ECalcError(QStringLiteral("Floating point division by zero \"%1 / 0\" \u3002").arg(left.AsWide()));
}

} // namespace

// Gives the value a number would have after being written out as text and read back. Returns false
// for INF and NAN, which makes the text-aware operators answer 0.
bool CalcNumberThroughText(const Variant &Number, double &Value)
{
    Value = Number.AsDouble();
    if (Number.GetKind() != Variant::Kind::Double)
        return true; // the nearest double to an integer's digits is its conversion
    // A whole number below 10^15 is its own 15 digits (-0 reads as 0).
    if (std::fabs(Value) < 1e15 && double(qint64(Value)) == Value) {
        // Adding +0.0 turns -0 into +0 and leaves other values as they are.
        Value += 0.0;
        return true;
    }
    Value = RoundTo15Digits(Value);
    return std::isfinite(Value);
}

// Multiplies 2, 3 and so on up to N in doubles. For N below 2, negative values included, the loop
// does not run and the result is 1.
double CalcFactorialOf(double N)
{
    double product = 1;
    for (double i = 2; i <= N; ++i) {
        // Without the break, the largest value CalcRound lets through would keep this loop busy
        // for some two thousand million rounds after the product has become infinite.
        product *= i;
        if (std::isinf(product))
            break; // from 171 on; stops the loop for any n
    }
    return product;
}

// Rounds in two steps: first to four decimals with ties to even, then to a whole number with
// halves away from zero. The first step can decide the second: 2.49995 is held as 2.5000 and gives
// 3, while 2.49985 is held as 2.4998 and gives 2. What does not fit a 32-bit integer throws
// EConvertError.
double CalcRound(double Value)
{
    quint64 digits = 0;
    int exponent = 0;
    // No digits are given for zero or for a value that is not finite; zero is a valid result, so
    // it is told apart here before the throw.
    if (!Get15Digits(Value, digits, exponent)) {
        if (Value == 0)
            return 0;
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(FloatToStrG(Value)));
    }
    // |Value| shows as digits x 10^exponent. Held with four decimals: a whole
    // number of ten-thousandths, ties to even, in exact integer arithmetic.
    // From 10^12 on the whole part is past 32 bits and the value is whole
    // already (15 digits), so it is its own held form.
    if (exponent > -3)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(FloatToStrG(Value)));
    // For 2.5 the digits are 250000000000000 and the exponent is -14, so drop is 10: dividing by
    // 10^10 leaves 25000 ten-thousandths. With exponent -3 drop is -1, and the digits are
    // multiplied by 10 instead.
    const int drop = -(exponent + 4); // digits below the fourth decimal
    quint64 units = digits;
    if (drop > 0) {
        // Keeps the scale within 64 bits, since 10^20 would no longer fit. With more than 16
        // digits to drop, 15 digits cannot reach half a unit, so the answer is 0 without computing
        // it.
        if (drop > 16) {
            units = 0; // below 10^-5 the value holds as 0
        } else {
            quint64 scale = 1;
            for (int i = 0; i < drop; ++i)
                scale *= 10;
            units = digits / scale;
            const quint64 rest = digits % scale;
            // A tie goes up when units is odd, which leaves the held form even.
            if (rest > scale / 2 || (rest == scale / 2 && units % 2 == 1))
                ++units;
        }
    } else {
        for (int i = 0; i < -drop; ++i)
            units *= 10; // below 10^12 x 10^4
    }
    const quint64 whole = units / 10000;
    const bool negative = Value < 0;
    // The negative side reaches one further, as the range of a signed 32-bit integer does. The
    // value named in the error is the one held to four decimals, not the one passed in.
    if (whole > (negative ? 2147483648ULL : 2147483647ULL)) {
        const double held = double(units) / 10000;
        throw EConvertError(
            QStringLiteral("'%1' is not a valid integer value").arg(FloatToStrG(negative ? -held : held)));
    }
    // The first decimal decides, halves away from zero.
    const double magnitude = double(whole + (units % 10000 >= 5000 ? 1 : 0));
    // The sign was set aside for the integer steps and comes back here; a small negative value
    // such as -0.2 has magnitude 0 and would otherwise return -0.
    return (negative ? -magnitude : magnitude) + 0.0; // no -0
}

// Applies one binary operator for Run. The kinds of the operands pick the rule: two doubles are
// computed directly, a text on either side brings in the text rules, and for "+", "-" and "*" two
// integers go through Arithmetic. Nothing here calls back into an expression.
Variant CalcBinary(CalcOp Op, const Variant &Left, const Variant &Right)
{
    // Two doubles, the usual case, take the rules below without copies.
    if (Left.GetKind() == Variant::Kind::Double && Right.GetKind() == Variant::Kind::Double) {
        const double x = Left.AsDouble();
        const double y = Right.AsDouble();
        switch (Op) {
        case CalcOp::Add:
            return Variant::FromDouble(x + y);
        case CalcOp::Subtract:
            return Variant::FromDouble(x - y);
        case CalcOp::Multiply:
            return Variant::FromDouble(x * y);
        case CalcOp::Divide:
            if (y == 0)
                RaiseDivisionByZero(Left);
            return Variant::FromDouble(x / y);
        case CalcOp::Power:
            return Variant::FromDouble(std::pow(x, y));
        default:
            break;
        }
    }
    switch (Op) {
    // A text on either side makes "+" join instead of add: 1 + "a" gives "1a". A blank or dash
    // operand becomes an empty text but stays a text, so "-" + 5 gives the text "5", not the
    // number 5.
    case CalcOp::Add: {
        Variant a = Left;
        Variant b = Right;
        if (a.IsText() && IsBlankOrDash(a))
            a = Variant::FromAnsi(AnsiString());
        if (b.IsText() && IsBlankOrDash(b))
            b = Variant::FromAnsi(AnsiString());
        if (a.IsText() || b.IsText())
            return Variant::FromAnsi(a.AsAnsi() + b.AsAnsi());
        return Arithmetic(
            a, b, [](qint64 x, qint64 y, qint64 *r) { return __builtin_add_overflow(x, y, r); },
            [](double x, double y) { return x + y; });
    }
    // Unlike "+", "-" with a text calculates: "1,200" - 200 gives 1000, a blank or "-" counts as
    // 0, and any other text that is no number makes the whole result 0.
    case CalcOp::Subtract: {
        Variant a = Left;
        Variant b = Right;
        if (a.IsText() && IsBlankOrDash(a))
            a = Variant::FromAnsi("0");
        if (b.IsText() && IsBlankOrDash(b))
            b = Variant::FromAnsi("0");
        if (a.IsText() || b.IsText()) {
            double x = 0;
            double y = 0;
            if (OperandNumber(a, true, x) && OperandNumber(b, true, y))
                return Variant::FromDouble(x - y);
            return Zero();
        }
        return Arithmetic(
            a, b, [](qint64 x, qint64 y, qint64 *r) { return __builtin_sub_overflow(x, y, r); },
            [](double x, double y) { return x - y; });
    }
    case CalcOp::Multiply:
        if (Left.IsText() || Right.IsText()) {
            double x = 0;
            double y = 0;
            if (OperandNumber(Left, true, x) && OperandNumber(Right, true, y))
                return Variant::FromDouble(x * y);
            return Zero();
        }
        return Arithmetic(
            Left, Right, [](qint64 x, qint64 y, qint64 *r) { return __builtin_mul_overflow(x, y, r); },
            [](double x, double y) { return x * y; });
    // Division works in doubles even for two integers, so 7 / 2 gives 3.5.
    case CalcOp::Divide: {
        const bool text = Left.IsText() || Right.IsText();
        double x = 0;
        double y = 0;
        // This test comes before the one for zero, so a text that is no number gives 0 even over a
        // zero divisor. An empty text as divisor does count as 0 and raises the error.
        if (!OperandNumber(Left, text, x) || !OperandNumber(Right, text, y))
            return Zero();
        if (y == 0)
            RaiseDivisionByZero(Left);
        return Variant::FromDouble(x / y);
    }
    case CalcOp::Power: {
        const bool text = Left.IsText() || Right.IsText();
        double x = 0;
        double y = 0;
        if (!OperandNumber(Left, text, x) || !OperandNumber(Right, text, y))
            return Zero();
        return Variant::FromDouble(std::pow(x, y));
    }
    default:
        break;
    }
    // Run sends every operation without a case of its own to CalcBinary. A new CalcOp therefore
    // needs a case in Run or in the switch above, because reaching this point is undefined
    // behaviour.
    Q_UNREACHABLE();
    return Zero();
}

// The operand is rounded first, so 2.5 is taken as 3 and gives 6. A text gives 0 without being
// read as a number; a number outside the 32-bit range throws from CalcRound.
Variant CalcFactorial(const Variant &Operand)
{
    if (Operand.IsText())
        return Zero();
    return Variant::FromDouble(CalcFactorialOf(CalcRound(Operand.AsDouble())));
}

// ---------------------------------------------------------------------------

TCalcExpression::TCalcExpression() : m_info("TCalcExpression: formula evaluator with built-in and user functions") {}

TCalcExpression::~TCalcExpression() = default;

AnsiString CalcPercentRewrite(const AnsiString &Text)
{
    // "50%+10%" becomes "50/100+10%": the search stops at the first sign.
    const qsizetype percent = Text.indexOf('%');
    if (percent < 0)
        return Text;
    AnsiString text = Text;
    text.replace(percent, 1, "/100");
    return text;
}

void TCalcExpression::SetText(const AnsiString &Text)
{
    // m_text holds the rewritten form. Setting back what GetText returned must change nothing;
    // without this test a "%" left in the text would be rewritten on the second pass.
    if (Text == m_text)
        return;
    m_text = CalcPercentRewrite(Text);
}

void TCalcExpression::SetFunctions(const QList<AnsiString> &Functions)
{
    m_functions = Functions;
    // The parsed lines belong to the old list and are built again at the next lookup. Compiled
    // programs can stay, because Dispatch looks up user functions by name at each call.
    m_parsedFunctions.reset();
}

Variant TCalcExpression::GetValue()
{
    Evaluate();
    return m_value;
}

void TCalcExpression::Evaluate()
{
    // A program that holds a parse error is cached like any other, and Run throws that error at
    // each read. The key is the rewritten text.
    std::shared_ptr<const CalcProgram> program = m_programs.value(m_text);
    if (!program) {
        program = CompileCalcExpression(m_text);
        if (m_programs.size() >= ProgramCacheLimit)
            m_programs.clear();
        m_programs.insert(m_text, program);
    }
    // `program` is held here: a handler may change Text and evaluate again.
    m_value = Run(*program, {});
}

Variant TCalcExpression::RunSlots(const CalcProgram &Program, std::span<const Variant> Slots,
                                  std::span<const std::span<const Variant>> Lists)
{
    // The program is not put into m_programs; the caller has to keep it, the slots and the lists
    // alive until the run ends.
    m_value = Run(Program, {}, Slots, Lists);
    return m_value;
}

// The stack machine behind GetValue, RunSlots and user functions. It walks the code once from
// start to end, with operands on a stack of its own, and returns the top value. It does not touch
// m_value, so the body of a user function leaves Value alone.
Variant TCalcExpression::Run(const CalcProgram &Program, std::span<const double> Params, std::span<const Variant> Slots,
                             std::span<const std::span<const Variant>> Lists)
{
    if (!Program.Error.isEmpty())
        throw ECalcError(Program.Error);
    // With 200 runs open the next one is refused, so a function that calls itself without end
    // gives an ECalcError instead of exhausting the thread's stack.
    if (m_depth >= MaxCallDepth)
        throw ECalcError(QStringLiteral("Calculate error: calls nested too deeply."));
    struct DepthGuard
    {
        // The count must also go down when an instruction throws; otherwise failed evaluations
        // would add up until every later one was refused.
        int &Depth;
        explicit DepthGuard(int &depth) : Depth(depth) { ++Depth; }
        ~DepthGuard() { --Depth; }
    } guard(m_depth);

    struct StackLease
    {
        std::vector<std::vector<Variant>> &Spares;
        std::vector<Variant> Stack;
        explicit StackLease(std::vector<std::vector<Variant>> &spares) : Spares(spares)
        {
            if (!Spares.empty()) {
                // The stack is moved out of the spares, so a nested run cannot get the same one.
                // Sharing would break the argument views that calls hold into it.
                Stack = std::move(Spares.back());
                Spares.pop_back();
            }
        }
        ~StackLease()
        {
            // Destroys the values but keeps the allocated memory, which is the point of handing
            // the stack back.
            Stack.clear();
            Spares.push_back(std::move(Stack));
        }
    } lease(m_spareStacks);
    std::vector<Variant> &stack = lease.Stack;
    // This spares regrowth but sets no limit: the length of a list is known only at the run, and
    // the vector grows if needed.
    stack.reserve(size_t(Program.MaxStack));
    // A list holds at least one value; should one come empty, it stands as
    // the empty argument it would leave in the text (which reads 0).
    static const Variant zero = Zero();
    const auto listAt = [&](int index) -> std::span<const Variant> {
        const std::span<const Variant> list =
            size_t(index) < Lists.size() ? Lists[size_t(index)] : std::span<const Variant>();
        return list.empty() ? std::span<const Variant>(&zero, 1) : list;
    };
    // Shared by both call instructions. Param is the position of a parameter in the user function
    // being run: with F(A, B)=A+B called as F(5), B has position 1 but one value was passed, so it
    // reads 0.
    const auto call = [&](const CalcCallSite &site, std::span<const Variant> args, Variant &result) {
        if (site.Param >= 0) {
            // A parameter reads its argument whatever arguments it is given itself.
            result = size_t(site.Param) < Params.size() ? Variant::FromDouble(Params[size_t(site.Param)]) : Zero();
        } else {
            Dispatch(site, args, result);
        }
    };
    for (const CalcInstr &instr : Program.Code) {
        switch (instr.Op) {
        case CalcOp::PushConst:
            stack.push_back(Program.Constants[size_t(instr.A)]);
            break;
        case CalcOp::PushSlot:
            stack.push_back(size_t(instr.A) < Slots.size() ? Slots[size_t(instr.A)] : Zero());
            break;
        case CalcOp::PushZero:
            stack.push_back(Zero());
            break;
        case CalcOp::Fault:
            // The fault is raised when the run reaches it, not at compile time. Calls earlier in
            // the code have been made by then, and an error from one of them comes first.
            throw ECalcError(CalcMsgSyntaxTreeFault());
        case CalcOp::Factorial:
            stack.back() = CalcFactorial(stack.back());
            break;
        case CalcOp::PushList: {
            const std::span<const Variant> list = listAt(instr.A);
            stack.insert(stack.end(), list.begin(), list.end());
            break;
        }
        case CalcOp::Call: {
            const CalcCallSite &site = Program.Calls[size_t(instr.A)];
            // instr.B counts the arguments apart from lists, and each list adds its length: two
            // plain arguments and a list of three values make argc 5.
            size_t argc = size_t(instr.B);
            for (const int list : site.Lists)
                argc += listAt(list).size();
            // A view into the stack, not a copy. The stack must not grow or shrink until the call
            // has returned, so the result goes into a local first and the arguments are removed
            // afterwards.
            const std::span<const Variant> args(stack.data() + stack.size() - argc, argc);
            Variant result;
            call(site, args, result);
            stack.resize(stack.size() - argc);
            stack.push_back(std::move(result));
            break;
        }
        case CalcOp::CallList: {
            Variant result;
            // The whole argument list is one list, so the caller's values are passed directly
            // without being copied onto the stack.
            call(Program.Calls[size_t(instr.A)], listAt(instr.B), result);
            stack.push_back(std::move(result));
            break;
        }
        default: {
            // The left operand was pushed first and lies below the right one. The result replaces
            // it in place, and the right one is then dropped.
            Variant &left = stack[stack.size() - 2];
            left = CalcBinary(instr.Op, left, stack.back());
            stack.pop_back();
            break;
        }
        }
    }
    // The value is moved out before the lease clears the stack. Code that leaves nothing on the
    // stack gives 0.
    return stack.empty() ? Zero() : std::move(stack.back());
}

void TCalcExpression::EvaluateFunction(const AnsiString &Name, std::span<const Variant> Args, Variant &Result)
{
    // Builds the call site that the compiler would otherwise have prepared, so that a call by name
    // takes the same path through Dispatch as one in a formula.
    CalcCallSite site;
    site.Name = Name;
    site.UpperName = AsciiUpper(Name);
    site.WideName = FromAnsi(Name);
    site.Builtin = FindCalcBuiltin(site.UpperName);
    Dispatch(site, Args, Result);
}

void TCalcExpression::Dispatch(const CalcCallSite &Call, std::span<const Variant> Args, Variant &Result)
{
    const int argCount = int(Args.size());
    if (m_evaluateOrder == eoEventFirst && OnEvaluate) {
        Variant value = Zero();
        bool done = false;
        OnEvaluate(this, Call.WideName, Args, argCount, value, done);
        // Without done, what the handler wrote into value is dropped, and the search goes on as if
        // it had not been asked.
        if (done) {
            Result = value;
            return;
        }
    }
    Result = Zero();
    // A built-in can decline the call by returning false, and the name then goes on to the user
    // functions. When it accepts, a user function of the same name is not reached.
    if (Call.Builtin >= 0 && CallCalcBuiltin(Call.Builtin, Args, Result))
        return;
    if (!m_functions.isEmpty()) {
        // The shared pointer keeps the function alive while its body runs, even if a handler
        // called from it replaces the function lines.
        if (const std::shared_ptr<const TFunction> function = FindFunction(Call.UpperName)) {
            Result = Variant::FromDouble(function->Evaluate(Args));
            return;
        }
    }
    if (m_evaluateOrder == eoInternalFirst && OnEvaluate) {
        Variant value = Zero();
        bool done = false; // not heeded: the handler has the last word
        OnEvaluate(this, Call.WideName, Args, argCount, value, done);
        Result = value;
    }
}

const std::vector<CalcFunctionEntry> &TCalcExpression::ParsedFunctions()
{
    if (!m_parsedFunctions) {
        // Each line is parsed once and its outcome kept, an error included, so a
        // lookup meets a bad line exactly as it would parsing the lines afresh.
        auto entries = std::make_unique<std::vector<CalcFunctionEntry>>();
        // The entries keep the order of the lines, which decides which of two functions with the
        // same name is found and which errors a lookup meets.
        for (const AnsiString &line : m_functions) {
            if (TrimAnsi(line).isEmpty())
                continue;
            auto function = std::make_shared<TFunction>(this);
            CalcFunctionEntry entry;
            try {
                function->ParseHeader(line);
                if (function->GetName().isEmpty())
                    continue; // no "=": defines nothing
                entry.UpperName = AsciiUpper(function->GetName());
                entry.Function = std::move(function);
            } catch (const ECalcError &error) {
                entry.Error = error.Message();
            }
            entries->push_back(std::move(entry));
        }
        // Stored once the loop is complete, so an exception other than ECalcError leaves no
        // half-built list and the next lookup starts again.
        m_parsedFunctions = std::move(entries);
    }
    return *m_parsedFunctions;
}

std::shared_ptr<const TFunction> TCalcExpression::FindFunction(const AnsiString &Name)
{
    const AnsiString wanted = AsciiUpper(Name);
    for (const CalcFunctionEntry &entry : ParsedFunctions()) {
        // With the lines "F(A)=A*2" and "1=2", F is found before the bad line is met, while
        // looking up G throws, even if G is not defined anywhere.
        if (!entry.Error.isEmpty())
            throw ECalcError(entry.Error);
        if (entry.UpperName == wanted)
            return entry.Function;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------

TFunction::TFunction(TCalcExpression *Owner) : m_owner(Owner) {}

TFunction::~TFunction() = default;

// Clears the old definition first and sets name, body and parameters at the very end, so a line
// that throws leaves the function without a name. The body is not compiled here; a mistake in it
// shows at the first Evaluate.
void TFunction::ParseHeader(const AnsiString &Line)
{
    m_line = Line;
    m_name.clear();
    m_body.clear();
    m_params.clear();
    m_program.reset();
    // The first "=" ends the header; any later one belongs to the body.
    const qsizetype equals = Line.indexOf('=');
    if (equals < 0)
        return;
    const AnsiString header = Line.left(equals);

    TExpParser parser;
    parser.SetText(header);
    parser.ReadAll();
    const std::vector<TExpToken> &tokens = parser.GetTokens();
    if (tokens.empty() || tokens[0].Kind != tkIdentifier)
        throw ECalcError(QStringLiteral("Function \"%1\" is not valid.").arg(FromAnsi(Line)));

    const QString headerError = QStringLiteral("Function header \"%1\" is not valid.").arg(FromAnsi(header));
    QList<AnsiString> params;
    // A header of a single identifier, as in "NAME=body", defines a function without parameters.
    if (tokens.size() > 1) {
        auto isParen = [&](const TExpToken &t, char c) { return t.Kind == tkParenthesis && parser.FirstChar(t) == c; };
        if (!isParen(tokens[1], '('))
            throw ECalcError(headerError);
        bool closed = false;
        // Set while the last token read was a parameter, so that "F(A B)=A" is refused with A
        // named in the message. It also ensures that params is not empty when the message takes
        // its last entry.
        bool afterName = false;
        for (size_t i = 2; i < tokens.size() && !closed; ++i) {
            const TExpToken &t = tokens[i];
            if (isParen(t, ')')) {
                closed = true;
            } else if (t.Kind == tkParenthesis) {
                throw ECalcError(headerError);
            } else if (t.Kind == tkComma) {
                afterName = false;
            } else if (afterName) {
                throw ECalcError(QStringLiteral("Function header \"%1\" is not valid: \",\" expected after "
                                                "parameter \"%2\".")
                                     .arg(FromAnsi(header), FromAnsi(params.last())));
            } else if (t.Kind == tkIdentifier) {
                params.append(parser.TokenText(t));
                afterName = true;
            } else {
                throw ECalcError(headerError);
            }
        }
        if (!closed)
            throw ECalcError(headerError);
    }
    m_name = parser.TokenText(tokens[0]);
    m_body = Line.mid(equals + 1);
    m_params = params;
}

double TFunction::Evaluate(std::span<const Variant> Args) const
{
    std::vector<double> values;
    values.reserve(Args.size());
    // Every argument is converted before the body runs, those beyond the declared parameters
    // included, so a text that is no number throws even where the body would not use it.
    for (const Variant &arg : Args)
        values.push_back(arg.AsDouble());
    if (!m_program) {
        QList<AnsiString> upper;
        // Names go to the compiler in upper case, in declared order; a parameter's position there
        // is its index into values.
        for (const AnsiString &param : m_params)
            upper.append(AsciiUpper(param));
        m_program = CompileCalcExpression(m_body, upper);
    }
    // A reference of its own keeps the program alive for the whole run, even if m_program is reset
    // meanwhile.
    const std::shared_ptr<const CalcProgram> program = m_program;
    return m_owner->Run(*program, values).AsDouble();
}
