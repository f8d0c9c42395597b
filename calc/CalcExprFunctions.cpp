// The built-in functions of the formula evaluator.
//
// Argument readings: Num() is the number the argument's text reads as (a
// double keeps 15 significant digits; a text that is no number counts 0),
// Int() a 32-bit whole number by the variant's own conversion (a text that is
// no number and a value outside 32 bits raise), Text() the text form as code
// page 936 bytes. Lengths and positions count bytes; a Chinese character
// counts 2.

#include "calc/CalcExpr_p.h"

#include "platform/text/NumberText.h"

#include <QHash>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

using Args = std::span<const Variant>;

constexpr double Int32Max = 2147483647.0;
constexpr double Int32Min = -2147483648.0;

double TextNum(const Variant &v)
{
    double value = 0;
    return TryStrToFloat(v.AsWide(), value) ? value : 0;
}

// Every argument of a numeric function passes here: inline up to the texts.
inline double Num(const Variant &v)
{
    double value = 0;
    if (!v.IsText())
        return CalcNumberThroughTextFast(v, value) ? value : 0;
    return TextNum(v);
}

const char *TypeName(const Variant &v)
{
    switch (v.GetKind()) {
    case Variant::Kind::Integer:
        return "Int64";
    case Variant::Kind::Double:
        return "Double";
    case Variant::Kind::Empty:
        return "Empty";
    default:
        return "String";
    }
}

// The variant's own conversion to a 32-bit integer: the value itself (not its
// text) rounded to even. A text that is no number and a value outside 32 bits
// raise, as the conversion the formulas were written against does.
int Int(const Variant &v)
{
    const double rounded = std::nearbyint(v.AsDouble());
    if (!(rounded >= Int32Min && rounded <= Int32Max))
        throw EConvertError(QStringLiteral("Overflow while converting variant of type (%1) into type (Integer)")
                                .arg(QLatin1String(TypeName(v))));
    return int(rounded);
}

AnsiString Text(const Variant &v)
{
    return v.AsAnsi();
}

Variant Float(double value)
{
    return Variant::FromDouble(value);
}

// A whole-number result: an integer while it fits 64 bits, else a double.
Variant Whole(double value)
{
    if (value > -9.2e18 && value < 9.2e18)
        return Variant::FromInteger(qint64(value));
    return Variant::FromDouble(value);
}

[[noreturn]] void RaiseDivisionByZero()
{
    throw ECalcError(QStringLiteral("Division by zero"));
}

// Copy of `count` bytes from the 1-based `start`: a start below 1 counts as 1,
// a count past the end stops there, a start past the end or a count below 1
// gives the empty text.
AnsiString CopyBytes(const AnsiString &s, qint64 start, qint64 count)
{
    if (start < 1)
        start = 1;
    if (start > s.size() || count < 1)
        return AnsiString();
    count = std::min<qint64>(count, s.size() - start + 1);
    return s.mid(qsizetype(start - 1), qsizetype(count));
}

// Byte length of the character starting at `i`.
qsizetype CharLength(const AnsiString &s, qsizetype i)
{
    return IsAnsiLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
}

// 1-based position of `sub` in `s`, searching from the 1-based `start` (below 1
// counts as 1); 0 when absent or empty. A match starts on a character, never
// on the second byte of a Chinese character.
qint64 FindBytes(const AnsiString &sub, const AnsiString &s, qint64 start)
{
    if (sub.isEmpty())
        return 0;
    const qsizetype from = qsizetype(std::max<qint64>(start, 1) - 1);
    const qsizetype last = s.size() - sub.size();
    for (qsizetype i = 0; i <= last; i += CharLength(s, i))
        if (i >= from && std::memcmp(s.constData() + i, sub.constData(), size_t(sub.size())) == 0)
            return i + 1;
    return 0;
}

// Case mapping that keeps every character's byte length: ASCII letters
// directly, a double-byte character through its Unicode form when the mapped
// character exists in code page 936, else unchanged.
AnsiString MapCase(const AnsiString &s, bool upper)
{
    AnsiString result = s;
    for (qsizetype i = 0; i < result.size();) {
        char &c = result[i];
        const qsizetype length = CharLength(result, i);
        if (length == 1) {
            if (upper && c >= 'a' && c <= 'z')
                c = char(c - 'a' + 'A');
            else if (!upper && c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        } else {
            const QString wide = FromAnsi(result.mid(i, 2));
            const QString mapped = upper ? wide.toUpper() : wide.toLower();
            if (mapped != wide) {
                const AnsiString bytes = ToAnsi(mapped);
                if (bytes.size() == 2)
                    result.replace(i, 2, bytes);
            }
        }
        i += length;
    }
    return result;
}

double GcdOfWholes(double a, double b)
{
    // Exact on whole doubles: fmod is exact.
    while (b != 0) {
        const double r = std::fmod(a, b);
        a = b;
        b = r;
    }
    return a;
}

double DoubleFactorialOf(double n)
{
    double product = 1;
    for (double m = n; m > 1; m -= 2) {
        product *= m;
        if (std::isinf(product))
            break;
    }
    return product;
}

// ln of n! for the factorial rule (1 for n <= 1).
double LogFactorial(double n)
{
    return n <= 1 ? 0 : std::lgamma(n + 1);
}

// Fact(n) / (Fact(k) * Fact(n - k)) with the factorials of FACT.
double Combinations(double n, double k)
{
    const double a = CalcFactorialOf(n);
    const double b = CalcFactorialOf(k);
    const double c = CalcFactorialOf(n - k);
    if (std::isfinite(a) && std::isfinite(b) && std::isfinite(c))
        return a / (b * c);
    if (k >= 0 && k <= n) {
        // A binomial coefficient: the product of m ratios, each at least 2
        // while it matters, so this ends at +INF within about a thousand steps.
        const double m = std::min(k, n - k);
        double product = 1;
        for (double i = 1; i <= m && std::isfinite(product); ++i)
            product = product * (n - m + i) / i;
        return product;
    }
    return std::exp(LogFactorial(n) - LogFactorial(k) - LogFactorial(n - k));
}

double RandomBetween(double low, double highExclusive)
{
    // Whole bounds of at most 2^62 either way, so that the span fits.
    constexpr double Limit = 4.6e18;
    const qint64 lo = qint64(std::clamp(low, -Limit, Limit));
    const qint64 hi = qint64(std::clamp(highExclusive, -Limit, Limit));
    if (hi <= lo + 1)
        return double(lo);
    return double(QRandomGenerator::global()->bounded(lo, hi));
}

// One function: the minimum argument count and the body.
struct Builtin
{
    const char *Name;
    int MinArgs;
    Variant (*Body)(Args);
};

double Unary(Args a)
{
    return Num(a[0]);
}

const Builtin Builtins[] = {
    {"PI", 0, [](Args) { return Float(std::numbers::pi); }},
    {"ABS", 1, [](Args a) { return Float(std::fabs(Unary(a))); }},
    {"POWER", 2, [](Args a) { return Float(std::pow(Num(a[0]), Num(a[1]))); }},
    {"CEILING", 1,
     [](Args a) {
         const double x = Unary(a);
         const double c = std::ceil(x);
         return x < Int32Max && c >= Int32Min ? Whole(c) : Variant::FromInteger(0);
     }},
    {"FLOOR", 1,
     [](Args a) {
         const double x = Unary(a);
         return std::fabs(x) <= Int32Max ? Whole(std::floor(x)) : Variant::FromInteger(0);
     }},
    {"COMBIN", 2, [](Args a) { return Float(Combinations(std::trunc(Num(a[0])), std::trunc(Num(a[1])))); }},
    {"GCD", 1,
     [](Args a) {
         double g = 0;
         for (const Variant &v : a) {
             const double x = Num(v);
             if (!(x >= 1))
                 return Variant::FromInteger(0);
             g = GcdOfWholes(g, std::trunc(x));
         }
         return Whole(g);
     }},
    {"LCM", 1,
     [](Args a) {
         // The least multiple of the first argument's whole part divisible by
         // every other, through the GCD; its sign is the first argument's.
         double l = 0;
         for (size_t i = 0; i < a.size(); ++i) {
             const double x = std::trunc(Num(a[i]));
             if (x == 0 || std::isnan(x))
                 RaiseDivisionByZero();
             const double ax = std::fabs(x);
             l = i == 0 ? ax : l / GcdOfWholes(l, ax) * ax;
         }
         return Float(Num(a[0]) < 0 ? -l : l);
     }},
    {"INT", 1, [](Args a) { return Float(std::trunc(Unary(a))); }},
    {"FRAC", 1,
     [](Args a) {
         const double x = Unary(a);
         return Float(std::isfinite(x) ? x - std::trunc(x) : 0);
     }},
    {"FACT", 1,
     [](Args a) {
         const double p = CalcFactorialOf(std::trunc(Unary(a)));
         return p <= Int32Max ? Whole(p) : Float(p);
     }},
    {"FACTDOUBLE", 1,
     [](Args a) {
         const double p = DoubleFactorialOf(std::trunc(Unary(a)));
         return p <= Int32Max ? Whole(p) : Float(p);
     }},
    {"LOG", 1,
     [](Args a) {
         const double x = Num(a[0]);
         if (!(x > 0))
             return Float(0);
         if (a.size() < 2)
             return Float(std::log10(x));
         // A base that has no logarithms (not above 0, or 1) gives 0, as x does.
         const double base = Num(a[1]);
         if (!(base > 0) || base == 1)
             return Float(0);
         return Float(double(std::log2(static_cast<long double>(x)) / std::log2(static_cast<long double>(base))));
     }},
    {"LOG10", 1,
     [](Args a) {
         const double x = Unary(a);
         return Float(x > 0 ? std::log10(x) : 0);
     }},
    {"MOD", 2,
     [](Args a) {
         const double x = std::trunc(Num(a[0]));
         const double y = std::trunc(Num(a[1]));
         if (y == 0 || std::isnan(y))
             RaiseDivisionByZero();
         return Float(std::isfinite(x) ? std::fmod(x, y) : 0);
     }},
    {"RAND", 1, [](Args a) { return Whole(RandomBetween(0, std::trunc(Unary(a) + 1))); }},
    {"RANDBETWEEN", 2,
     [](Args a) {
         double x = Num(a[0]);
         double y = Num(a[1]);
         if (y < x)
             std::swap(x, y);
         return Whole(RandomBetween(std::trunc(x), std::trunc(y + 1)));
     }},
    {"MAX", 1,
     [](Args a) {
         double m = Num(a[0]);
         for (const Variant &v : a.subspan(1))
             m = std::max(m, Num(v));
         return Float(m);
     }},
    {"MIN", 1,
     [](Args a) {
         double m = Num(a[0]);
         for (const Variant &v : a.subspan(1))
             m = std::min(m, Num(v));
         return Float(m);
     }},
    {"RADIANS", 1, [](Args a) { return Float(Unary(a) * std::numbers::pi / 180); }},
    {"DEGREES", 1, [](Args a) { return Float(Unary(a) * 180 / std::numbers::pi); }},
    {"TAN", 1, [](Args a) { return Float(std::tan(Unary(a))); }},
    {"TANH", 1, [](Args a) { return Float(std::tanh(Unary(a))); }},
    {"ATAN", 1, [](Args a) { return Float(std::atan(Unary(a))); }},
    {"ASINH", 1, [](Args a) { return Float(std::asinh(Unary(a))); }},
    {"ATAN2", 2, [](Args a) { return Float(std::atan2(Num(a[0]), Num(a[1]))); }},
    {"ATANH", 1,
     [](Args a) {
         const double x = Unary(a);
         return Float(x >= -1 && x <= 1 ? std::atanh(x) : 0);
     }},
    {"ASIN", 1,
     [](Args a) {
         const double x = Unary(a);
         return Float(x >= -1 && x <= 1 ? std::asin(x) : 0);
     }},
    {"ACOS", 1,
     [](Args a) {
         const double x = Unary(a);
         return Float(x >= -1 && x <= 1 ? std::acos(x) : 0);
     }},
    {"COS", 1,
     [](Args a) {
         const double x = Unary(a);
         return Float(x >= -9e18 && x <= 9e18 ? std::cos(x) : 0);
     }},
    {"SIN", 1,
     [](Args a) {
         const double x = Unary(a);
         return Float(x >= -9e18 && x <= 9e18 ? std::sin(x) : 0);
     }},
    {"EXP", 1,
     [](Args a) {
         const double x = Unary(a);
         return Float(x >= -11356 && x <= 11356 ? std::exp(x) : 0);
     }},
    {"COSH", 1,
     [](Args a) {
         const double x = Unary(a);
         return Float(x >= -11356 && x <= 11356 ? std::cosh(x) : 0);
     }},
    {"SINH", 1,
     [](Args a) {
         const double x = Unary(a);
         return Float(x >= -11356 && x <= 11356 ? std::sinh(x) : 0);
     }},
    {"LN", 1,
     [](Args a) {
         const double x = Unary(a);
         return Float(x > 0 ? std::log(x) : 0);
     }},
    {"ROUND", 1,
     [](Args a) {
         const double x = Unary(a);
         return Float(x >= -1e9 && x <= 1e9 ? CalcRound(x) : 0);
     }},
    {"SQRT", 1,
     [](Args a) {
         const double x = Unary(a);
         return Float(x >= 0 ? std::sqrt(x) : 0);
     }},
    {"SQR", 1,
     [](Args a) {
         const double x = Unary(a);
         return Float(x * x);
     }},
    {"TRUNC", 1,
     [](Args a) {
         const double x = Unary(a);
         return Float(x >= -1e9 && x <= 1e9 ? std::trunc(x) : 0);
     }},
    {"ACOSH", 1,
     [](Args a) {
         const double x = Unary(a);
         return Float(x >= 1 ? std::acosh(x) : 0);
     }},
    {"SUM", 1,
     [](Args a) {
         double sum = 0;
         for (const Variant &v : a)
             sum += Num(v);
         return Float(sum);
     }},
    {"AVG", 1,
     [](Args a) {
         double sum = 0;
         for (const Variant &v : a)
             sum += Num(v);
         return Float(sum / double(a.size()));
     }},
    {"CONCATENATE", 1,
     [](Args a) {
         AnsiString joined;
         for (const Variant &v : a)
             joined += Text(v);
         return Variant::FromAnsi(joined);
     }},
    {"LEN", 1, [](Args a) { return Variant::FromInteger(Text(a[0]).size()); }},
    {"LENGTH", 1, [](Args a) { return Variant::FromInteger(Text(a[0]).size()); }},
    {"POS", 2,
     [](Args a) { return Variant::FromInteger(FindBytes(Text(a[0]), Text(a[1]), a.size() > 2 ? Int(a[2]) : 1)); }},
    {"FIND", 2,
     [](Args a) { return Variant::FromInteger(FindBytes(Text(a[0]), Text(a[1]), a.size() > 2 ? Int(a[2]) : 1)); }},
    {"SEARCH", 2,
     [](Args a) {
         return Variant::FromInteger(
             FindBytes(MapCase(Text(a[0]), true), MapCase(Text(a[1]), true), a.size() > 2 ? Int(a[2]) : 1));
     }},
    {"LEFT", 2, [](Args a) { return Variant::FromAnsi(CopyBytes(Text(a[0]), 1, Int(a[1]))); }},
    {"RIGHT", 2,
     [](Args a) {
         const AnsiString s = Text(a[0]);
         const qint64 n = Int(a[1]);
         const qint64 start = n > s.size() ? 1 : s.size() - n + 1;
         return Variant::FromAnsi(CopyBytes(s, start, n));
     }},
    {"MID", 3, [](Args a) { return Variant::FromAnsi(CopyBytes(Text(a[0]), Int(a[1]), Int(a[2]))); }},
    {"COPY", 3, [](Args a) { return Variant::FromAnsi(CopyBytes(Text(a[0]), Int(a[1]), Int(a[2]))); }},
    {"LOWER", 1, [](Args a) { return Variant::FromAnsi(MapCase(Text(a[0]), false)); }},
    {"UPPER", 1, [](Args a) { return Variant::FromAnsi(MapCase(Text(a[0]), true)); }},
    {"TEXT", 1, [](Args a) { return Variant::FromAnsi(FloatToStrG(a[0].AsDouble()).toLatin1()); }},
    {"FLOATTOSTR", 1, [](Args a) { return Variant::FromAnsi(FloatToStrG(a[0].AsDouble()).toLatin1()); }},
    {"INTTOSTR", 1, [](Args a) { return Variant::FromAnsi(AnsiString::number(Int(a[0]))); }},
    {"TRIM", 1, [](Args a) { return Variant::FromAnsi(TrimAnsi(Text(a[0]))); }},
    {"VALUE", 1, [](Args a) { return Float(Unary(a)); }},
    {"STRTOFLOAT", 1, [](Args a) { return Float(Unary(a)); }},
    {"STRTOINT", 1,
     [](Args a) {
         int value = 0;
         return Variant::FromInteger(TryStrToInt(a[0].AsWide(), value) ? value : 0);
     }},
};

} // namespace

int FindCalcBuiltin(const AnsiString &UpperName)
{
    static const QHash<AnsiString, int> index = [] {
        QHash<AnsiString, int> names;
        for (int i = 0; i < int(std::size(Builtins)); ++i)
            names.insert(AnsiString(Builtins[i].Name), i);
        return names;
    }();
    return index.value(UpperName, -1);
}

bool CallCalcBuiltin(int Index, std::span<const Variant> Args, Variant &Result)
{
    const Builtin &builtin = Builtins[Index];
    if (int(Args.size()) < builtin.MinArgs)
        return false;
    Result = builtin.Body(Args);
    return true;
}
