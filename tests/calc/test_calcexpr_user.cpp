// User-function lines, the OnEvaluate hook and the order in which calls are resolved.

#include "test_calcexpr.h"

namespace {

// Checks who answers a call: a built-in, a user-function line or the OnEvaluate handler. Lines go
// in through SetFunctions, and CheckAll then runs a list of cases on that one expression, errors
// among them. For the handler, EventLog and Handler work as a pair: Handler returns a callback
// with a fixed answer that writes what it received into the log, and the test reads the log after
// the evaluation. By default a built-in is tried before the handler; eoEventFirst turns this
// round, and the handler's done flag then decides whether the others follow.
const char *NestedTooDeeply = "Calculate error: calls nested too deeply.";

// The cases share the expression and run in the order given, so a case after an error also shows
// that the expression still works.
void CheckAll(TCalcExpression &expression, std::initializer_list<CalcCase> cases)
{
    for (const CalcCase &c : cases)
        CheckCalc(expression, c);
}

TEST(CalcUserFunctions, LinesDefineFunctions)
{
    TCalcExpression expression;
    // Lines without "=" are passed over and give no error. The broken body of BAD fails only its
    // own call: LOOP, defined after it, is still found, unlike after a broken header.
    expression.SetFunctions({
        "SQ(X)=X*X",
        "",
        "   ",
        "no equals sign here",
        "ADD(A, B)=A+B",
        "TWICE(X)=ADD(X,X)",
        "SUM(X)=X*100", // the built-in wins
        "F(PI)=PI*2",   // a parameter hides the built-in inside the body
        "P(X)=X(5)",    // a parameter reads its argument whatever it is given
        "ANSWER=42",
        "T(X)=[a]",
        "BAD(X)=X+)",
        "LOOP(X)=LOOP(X)+1",
        "PING(X)=PONG(X)",
        "PONG(X)=PING(X)",
    });
    // Arguments and results are numbers: "[4]" is read as 4, while "[x]" and the text that T
    // returns fail. A missing argument counts as 0, so ADD(2) is 2 + 0; TWICE(4) calls ADD(4,4)
    // and gives 8.
    CheckAll(expression, {
                             {"SQ(3)", Num(9)},
                             {"SQ(3)+1", Num(10)},
                             {"sq(1.5)", Num(2.25)},
                             {"SQ", Num(0)}, // a parameter without an argument reads 0
                             {"ADD(2,3)", Num(5)},
                             {"ADD(2)", Num(2)},
                             {"TWICE(4)", Num(8)},
                             {"SUM(2)", Num(2)},
                             {"F(3)", Num(6)},
                             {"P(2)", Num(2)},
                             {"ANSWER", Num(42)},
                             {"ANSWER(1)*2", Num(84)},
                             {"SQ([4])", Num(16)},
                             {"SQ([x])", Err(NotAFloat)},
                             {"T(1)", Err(NotAFloat)},
                             {"BAD(1)", Err("Compile error: parenthesis mismatch.")},
                             {"LOOP(1)", Err(NestedTooDeeply)},
                             {"PING(1)", Err(NestedTooDeeply)},
                             {"SQ(3)", Num(9)}, // still usable after the errors
                         });
    // The lookup ignores case, while GetName keeps the spelling of the line.
    const std::shared_ptr<const TFunction> add = expression.FindFunction("add");
    ASSERT_TRUE(add);
    EXPECT_EQ(add->GetName(), AnsiString("ADD"));
    // The blank after the comma in "ADD(A, B)" is not part of the second name.
    EXPECT_EQ(add->GetParams(), (QList<AnsiString>{"A", "B"}));
    EXPECT_EQ(add->GetBody(), AnsiString("A+B"));
    EXPECT_FALSE(expression.FindFunction("NONE"));
}

// Lines are looked up in order: a malformed line fails every lookup that
// reaches it, but not the built-ins nor the functions before it.
TEST(CalcUserFunctions, AMalformedLineFailsTheLookupsThatReachIt)
{
    const char *missingComma = "Function header \"F(X Y)\" is not valid: \",\" expected after parameter \"X\".";
    // Without a valid name at its start the line is quoted whole, as for "=5" and "1F=2"; when the
    // header is not valid, only the part before "=" is quoted.
    const struct
    {
        const char *Line;
        const char *Message;
    } cases[] = {
        {"F(X Y)=X", missingComma},
        {"=5", "Function \"=5\" is not valid."},
        {"1F=2", "Function \"1F=2\" is not valid."},
        {"F)X(=1", "Function header \"F)X(\" is not valid."},
        {"F(X(=1", "Function header \"F(X(\" is not valid."},
        {"F(X=1", "Function header \"F(X\" is not valid."},
        {"F X=1", "Function header \"F X\" is not valid."},
        {"F(1)=1", "Function header \"F(1)\" is not valid."},
        {"F(%)=1", "Parse error: illegal character \"%\" at position 3."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Line);
        TCalcExpression expression;
        // The malformed line stands between two good ones: BEFORE is found without reaching it,
        // AFTER only past it.
        expression.SetFunctions({"BEFORE(X)=X+1", c.Line, "AFTER(X)=X+2"});
        CheckAll(expression, {
                                 {"BEFORE(1)", Num(2)},
                                 {"SUM(1,2)", Num(3)},
                                 {"AFTER(1)", Err(c.Message)},
                                 {"NOSUCH(1)", Err(c.Message)},
                             });
    }
    // The header ends at its ")"; what follows is ignored.
    TCalcExpression expression;
    expression.SetFunctions({"G(X) junk=X*3", "H()=7"});
    // H has no parameters, and the argument in H(1) is ignored.
    CheckAll(expression, {{"G(2)", Num(6)}, {"H(1)", Num(7)}});
}

TEST(CalcUserFunctions, SettingTheLinesReplacesThem)
{
    TCalcExpression expression;
    expression.SetFunctions({"F(X)=X+1"});
    // Evaluated once before the lines change, so that anything kept from the first F would show as
    // 2 where 11 is expected.
    CheckCalc(expression, {"F(1)", Num(2)});
    expression.SetFunctions({"F(X)=X+10"});
    CheckCalc(expression, {"F(1)", Num(11)});
    EXPECT_EQ(expression.GetFunctions(), (QList<AnsiString>{"F(X)=X+10"}));
}

// Name, Args, ArgCount and Sender hold the last call only; Calls adds up until the log is reset.
struct EventLog
{
    int Calls = 0;
    QString Name;
    QList<Variant> Args;
    // -1 until a call is recorded, as 0 is a valid count.
    int ArgCount = -1;
    TCalcExpression *Sender = nullptr;
};

// The callback keeps a reference to log, so the log must outlive its use, and assigning {} to it
// resets it for a handler already installed. The answer and done are copied.
TOnEvaluate Handler(EventLog &log, Variant value, bool done)
{
    return [&log, value, done](TCalcExpression *sender, const QString &name, std::span<const Variant> args,
                               int argCount, Variant &result, bool &isDone) {
        ++log.Calls;
        log.Name = name;
        // Copied, because the span only refers to values owned elsewhere.
        log.Args = QList<Variant>(args.begin(), args.end());
        log.ArgCount = argCount;
        log.Sender = sender;
        EXPECT_FALSE(isDone);
        EXPECT_EQ(result.AsDouble(), 0);
        result = value;
        isDone = done;
    };
}

TEST(CalcEvaluateEvent, AnswersWhatNothingElseKnowsByDefault)
{
    TCalcExpression expression;
    EventLog log;
    expression.OnEvaluate = Handler(log, Variant::FromInteger(42), false);

    CheckCalc(expression, {"foo(1,[b])+1", Num(43)}); // Done is not heeded here
    EXPECT_EQ(log.Calls, 1);
    EXPECT_EQ(log.Name, QStringLiteral("foo"));
    EXPECT_EQ(log.ArgCount, 2);
    EXPECT_EQ(log.Args, (QList<Variant>{Variant::FromDouble(1), Variant::FromAnsi("b")}));
    EXPECT_EQ(log.Sender, &expression);

    log = {};
    CheckCalc(expression, {"SUM(1,2)", Num(3)}); // a built-in never asks
    EXPECT_EQ(log.Calls, 0);
    // The count goes from 0 to 1: the built-in leaves the call to the handler instead of raising
    // an error.
    CheckCalc(expression, {"POWER(2)", Num(42)}); // too few arguments for the built-in
    EXPECT_EQ(log.Calls, 1);

    expression.OnEvaluate = Handler(log, Variant::FromAnsi("x"), false);
    CheckCalc(expression, {"NAME+1", Txt("x1")});
    // "$", "#", "@", digits and "." continue a name.
    CheckCalc(expression, {"a#1.b$@2", Txt("x")});
    EXPECT_EQ(log.Name, QStringLiteral("a#1.b$@2"));
    EXPECT_EQ(log.ArgCount, 0);
}

TEST(CalcEvaluateEvent, ComesFirstWhenAskedTo)
{
    TCalcExpression expression;
    expression.SetEvaluateOrder(eoEventFirst);
    expression.SetFunctions({"MINE(X)=X*2"});
    EventLog log;

    expression.OnEvaluate = Handler(log, Variant::FromInteger(99), true);
    // Without the handler these would be 3 from the built-in and 2 from the line.
    CheckAll(expression, {{"SUM(1,2)", Num(99)}, {"MINE(1)", Num(99)}});

    // Without Done the usual order follows and the handler's value is dropped;
    // a name nothing knows is 0 (the handler is not asked twice).
    log = {};
    expression.OnEvaluate = Handler(log, Variant::FromInteger(99), false);
    CheckAll(expression, {{"SUM(1,2)", Num(3)}, {"MINE(4)", Num(8)}, {"OTHER", Num(0)}});
    EXPECT_EQ(log.Calls, 3);
}

TEST(CalcEvaluateEvent, CanEvaluateAgainInsideAHandler)
{
    TCalcExpression expression;
    expression.OnEvaluate = [&](TCalcExpression *sender, const QString &name, std::span<const Variant> args, int,
                                Variant &value, bool &) {
        if (name == QLatin1String("INNER")) {
            // SUM(2,1) gives 3, and the outer "*10" then goes on to 30 although the expression's
            // text has been replaced meanwhile.
            sender->SetText("SUM(" + args[0].AsAnsi() + ",1)");
            value = sender->GetValue();
        } else if (name == QLatin1String("FOREVER")) {
            // Evaluating this text asks the handler again, so the nesting ends only at the depth
            // limit, whose error passes out through the open handler calls.
            sender->SetText("FOREVER");
            value = sender->GetValue();
        }
    };
    CheckCalc(expression, {"INNER(2)*10", Num(30)});
    CheckCalc(expression, {"FOREVER", Err(NestedTooDeeply)});
    CheckCalc(expression, {"2+2", Num(4)});
}

} // namespace
