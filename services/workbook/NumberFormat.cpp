/*
 * Turns spreadsheet number format codes into token lists and uses them to print numbers, dates and
 * text. The constructor splits a code at its semicolons and parses each piece into a section;
 * Format and FormatText then only read those sections. Format picks a section by condition or by
 * sign, then sends the value down the date, General, literal or digit placeholder path, the last
 * of which tries a fraction layout first. The parser settles what is ambiguous, such as m for
 * month or minute and a comma for grouping, scaling or text, so the printing code depends on its
 * later passes having run. BuiltinNumberFormat stands apart and maps numeric ids to codes the
 * constructor can take.
 */
#include "services/workbook/NumberFormat.h"

#include <QDate>
#include <QStringList>

#include <algorithm>
#include <cmath>

#include "platform/text/NumberText.h"

namespace {

// A run of m is first stored as Month, and only the second pass of ParseSection turns some of them
// into Minute. Comma tokens still present after parsing mark grouping or scaling and print nothing
// themselves.
enum class TTok : quint8 {
    Literal,
    Digit, // 0 # ?  (Ch holds which)
    Point,
    Comma,
    Percent,
    Exponent, // Ch '+' or '-'
    Text,     // @
    General,
    Year,
    Month,
    Day,
    Hour,
    Minute,
    Second,
    SubSecond, // Count: digits
    AmPm,      // Count: 1 A/P, 2 AM/PM, 3 上午/下午
    ElapsedHours,
    ElapsedMinutes,
    ElapsedSeconds,
};

// Which fields count depends on Kind: Text is filled for literals, Count holds a letter run or
// digit length, and Ch keeps the source character where the printing code or a later change to a
// literal needs it.
struct TToken
{
    TTok Kind = TTok::Literal;
    QChar Ch;
    int Count = 0;
    QString Text;
};

} // namespace

// The flags summarise the tokens so that Format can choose a path without scanning them. Whoever
// adds a token kind has to keep the matching flag in step.
struct TNumberFormat::TSection
{
    std::vector<TToken> Tokens;
    bool HasCondition = false;
    QString Op;
    double Bound = 0;
    bool IsDate = false;
    bool HasNumber = false; // digit placeholders
    bool HasGeneral = false;
    bool HasText = false;
    bool Thousands = false;
    int Scale = 0; // commas after the last integer placeholder: / 1000 each
    int Percents = 0;
    bool Exponent = false;
    // Set when parsing leaves no token, as for an empty piece or one holding just a colour. Format
    // then returns an empty string, which is how the code ;;; hides numbers.
    bool Empty = true;

    // Meaningful only when HasCondition is set: with an empty Op it would compare for equality
    // with 0, so Format tests the flag first. The operator "=" has no branch of its own and
    // reaches the last return.
    bool Matches(double v) const
    {
        if (Op == QLatin1String("<"))
            return v < Bound;
        if (Op == QLatin1String("<="))
            return v <= Bound;
        if (Op == QLatin1String(">"))
            return v > Bound;
        if (Op == QLatin1String(">="))
            return v >= Bound;
        if (Op == QLatin1String("<>"))
            return v != Bound;
        return v == Bound;
    }
};

namespace {

using TSection = TNumberFormat::TSection;

bool IsDateLetter(QChar c)
{
    switch (c.toLower().unicode()) {
    case 'y':
    case 'm':
    case 'd':
    case 'h':
    case 's':
        return true;
    default:
        return false;
    }
}

// Adjacent literals are merged into one token. FormatFractionSection relies on this: in "# ?/8"
// the slash and the 8 end up in a single literal "/8", from which it reads the fixed denominator.
void AddLiteral(std::vector<TToken> &tokens, const QString &text)
{
    if (text.isEmpty())
        return;
    if (!tokens.empty() && tokens.back().Kind == TTok::Literal)
        tokens.back().Text += text;
    else
        tokens.push_back(TToken{TTok::Literal, QChar(), 0, text});
}

// "[...]" of a section: condition, colour, locale or elapsed time.
void ReadBracket(TSection &section, const QString &inner)
{
    const QString lower = inner.toLower();
    // The number of letters becomes the minimum width, so [hh] pads to two digits. The comparison
    // is with the whole bracket text, so a colour name that merely contains such a letter is not
    // taken for a time.
    if (lower == QLatin1String("h") || lower == QLatin1String("hh")) {
        section.Tokens.push_back(TToken{TTok::ElapsedHours, QChar(), int(lower.size()), {}});
        section.IsDate = true;
        return;
    }
    if (lower == QLatin1String("m") || lower == QLatin1String("mm")) {
        section.Tokens.push_back(TToken{TTok::ElapsedMinutes, QChar(), int(lower.size()), {}});
        section.IsDate = true;
        return;
    }
    if (lower == QLatin1String("s") || lower == QLatin1String("ss")) {
        section.Tokens.push_back(TToken{TTok::ElapsedSeconds, QChar(), int(lower.size()), {}});
        section.IsDate = true;
        return;
    }
    if (inner.startsWith(u'$')) {
        // [$text-locale]: the text shows (a currency sign), the locale not.
        const qsizetype dash = inner.indexOf(u'-');
        // For "$¥-804" the dash is at index 2, so one character is taken and "¥" is printed. For
        // "$-409" the length is 0 and no token is added. Without a dash, -1 takes all that follows
        // the dollar sign.
        AddLiteral(section.Tokens, inner.mid(1, dash < 0 ? -1 : dash - 1));
        return;
    }
    // The two-character operators must come first. Otherwise "<=5" would match "<" and leave "=5",
    // which does not parse as a number, and the condition would be lost.
    static const char *ops[] = {"<=", ">=", "<>", "<", ">", "="};
    for (const char *op : ops) {
        const QLatin1String o(op);
        if (inner.startsWith(o)) {
            bool ok = false;
            const double bound = inner.mid(o.size()).trimmed().toDouble(&ok);
            // A bound that is not a number leaves the section without a condition, so it takes
            // part in the choice like a plain one.
            if (ok) {
                section.HasCondition = true;
                section.Op = o;
                section.Bound = bound;
            }
            return;
        }
    }
    // Colours and everything else change no character.
}

// Works in passes: the characters become tokens, then m is settled as month or minute, then commas
// are given their meaning or, in a date section, number symbols become plain text. The order of
// the branches matters, since the first one that fits consumes the characters.
TSection ParseSection(const QString &code)
{
    TSection s;
    std::vector<TToken> &t = s.Tokens;
    const qsizetype n = code.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = code[i];
        const char16_t u = c.unicode();
        if (u == u'"') {
            // Without a closing quote the rest of the code is literal text, and setting i to n
            // ends the loop. An unclosed bracket is treated the same way below.
            const qsizetype close = code.indexOf(u'"', i + 1);
            AddLiteral(t, code.mid(i + 1, (close < 0 ? n : close) - i - 1));
            i = close < 0 ? n : close;
        } else if (u == u'\\') {
            // The next character is taken as it stands, whatever it would mean otherwise. A
            // backslash at the very end adds nothing.
            if (i + 1 < n)
                AddLiteral(t, QString(code[++i]));
        } else if (u == u'_') {
            ++i; // a space as wide as the next character
            AddLiteral(t, QStringLiteral(" "));
        } else if (u == u'*') {
            ++i; // fills the column: nothing of its own
        } else if (u == u'[') {
            const qsizetype close = code.indexOf(u']', i + 1);
            ReadBracket(s, code.mid(i + 1, (close < 0 ? n : close) - i - 1));
            i = close < 0 ? n : close;
        } else if (code.mid(i, 7).compare(QLatin1String("General"), Qt::CaseInsensitive) == 0) {
            t.push_back(TToken{TTok::General, QChar(), 0, {}});
            s.HasGeneral = true;
            i += 6;
        } else if (u == u'0' || u == u'#' || u == u'?') {
            t.push_back(TToken{TTok::Digit, c, 0, {}});
            s.HasNumber = true;
        } else if (u == u'.') {
            // After seconds: fractions of a second.
            if (!t.empty() && (t.back().Kind == TTok::Second || t.back().Kind == TTok::ElapsedSeconds)) {
                // The point is swallowed here, so the SubSecond token has to print it itself.
                // "ss.00" gives Second and then SubSecond with Count 2. At most three zeros are
                // taken, which limits the precision to milliseconds.
                int digits = 0;
                while (i + 1 < n && code[i + 1] == u'0' && digits < 3) {
                    ++i;
                    ++digits;
                }
                if (digits > 0)
                    t.push_back(TToken{TTok::SubSecond, QChar(), digits, {}});
                else
                    AddLiteral(t, QStringLiteral("."));
            } else {
                t.push_back(TToken{TTok::Point, c, 0, {}});
            }
        } else if (u == u',') {
            t.push_back(TToken{TTok::Comma, c, 0, {}});
        } else if (u == u'%') {
            t.push_back(TToken{TTok::Percent, c, 0, {}});
            ++s.Percents;
        } else if ((u == u'E' || u == u'e') && i + 1 < n && (code[i + 1] == u'+' || code[i + 1] == u'-')) {
            // An E counts as an exponent only with a sign right after it; otherwise it falls
            // through to literal text. Ch keeps the sign, because "E+" prints a plus for exponents
            // that are not negative and "E-" does not.
            t.push_back(TToken{TTok::Exponent, code[i + 1], 0, {}});
            s.Exponent = true;
            ++i;
        } else if (u == u'@') {
            t.push_back(TToken{TTok::Text, c, 0, {}});
            s.HasText = true;
        } else if (code.mid(i, 5).compare(QLatin1String("AM/PM"), Qt::CaseInsensitive) == 0) {
            // The marker is consumed whole. Left to the later branches, its A and P would become
            // literals and each M a month.
            t.push_back(TToken{TTok::AmPm, QChar(), 2, {}});
            i += 4;
            s.IsDate = true;
        } else if (code.mid(i, 3).compare(QLatin1String("A/P"), Qt::CaseInsensitive) == 0) {
            // Ch keeps the first letter so that "a/p" prints in lower case and "A/P" in upper
            // case.
            t.push_back(TToken{TTok::AmPm, c, 1, {}});
            i += 2;
            s.IsDate = true;
        } else if (code.mid(i, 5) == QStringLiteral("上午/下午")) {
            t.push_back(TToken{TTok::AmPm, QChar(), 3, {}});
            i += 4;
            s.IsDate = true;
        } else if (IsDateLetter(c)) {
            const QChar lower = c.toLower();
            int count = 1;
            // A run of the same letter, in either case, is one token, and its length selects the
            // style: m, mm, mmm and mmmm are four different month forms.
            while (i + 1 < n && code[i + 1].toLower() == lower) {
                ++i;
                ++count;
            }
            TTok kind = TTok::Year;
            switch (lower.unicode()) {
            case 'y':
                kind = TTok::Year;
                break;
            case 'm':
                kind = TTok::Month;
                break;
            case 'd':
                kind = TTok::Day;
                break;
            case 'h':
                kind = TTok::Hour;
                break;
            default:
                kind = TTok::Second;
                break;
            }
            t.push_back(TToken{kind, QChar(), count, {}});
            s.IsDate = true;
        } else {
            AddLiteral(t, QString(c));
        }
    }

    // "m" after hours or before seconds counts minutes.
    for (size_t i = 0; i < t.size(); ++i) {
        // Three or more letters can only be a month name.
        if (t[i].Kind != TTok::Month || t[i].Count > 2)
            continue;
        bool minute = false;
        // Looks at the nearest token on the left that is not a literal, so the colon in "h:mm" or
        // a quoted word between them does not matter.
        for (size_t j = i; j-- > 0;) {
            if (t[j].Kind == TTok::Literal)
                continue;
            minute = t[j].Kind == TTok::Hour || t[j].Kind == TTok::ElapsedHours;
            break;
        }
        // The token on the right is consulted only if the left one did not decide. In "yyyy-mm-dd
        // h:mm" the first mm stands between Year and Day and stays a month, while the second
        // follows Hour and becomes minutes.
        for (size_t j = i + 1; !minute && j < t.size(); ++j) {
            if (t[j].Kind == TTok::Literal)
                continue;
            minute = t[j].Kind == TTok::Second || t[j].Kind == TTok::ElapsedSeconds;
            break;
        }
        if (minute)
            t[i].Kind = TTok::Minute;
    }

    if (!s.IsDate) {
        // Commas between integer placeholders group thousands; those right
        // after the last placeholder before the point scale by 1000.
        int lastDigitBeforePoint = -1;
        // Stops at the point or exponent, so only placeholders of the integer part are considered.
        for (size_t i = 0; i < t.size(); ++i) {
            if (t[i].Kind == TTok::Point || t[i].Kind == TTok::Exponent)
                break;
            if (t[i].Kind == TTok::Digit)
                lastDigitBeforePoint = int(i);
        }
        bool seenDigit = false;
        for (size_t i = 0; i < t.size(); ++i) {
            if (t[i].Kind == TTok::Point || t[i].Kind == TTok::Exponent)
                break;
            if (t[i].Kind == TTok::Digit)
                seenDigit = true;
            if (t[i].Kind != TTok::Comma)
                continue;
            // For "#,##0," the last placeholder is token 4. The comma at 1 lies before it and
            // turns on grouping; the comma at 5 lies after it and adds one to Scale, so 1234567
            // prints as 1,235. A comma before the first placeholder is ordinary text.
            if (seenDigit && int(i) < lastDigitBeforePoint)
                s.Thousands = true;
            else if (seenDigit && int(i) > lastDigitBeforePoint)
                ++s.Scale;
            else
                t[i] = TToken{TTok::Literal, QChar(), 0, QStringLiteral(",")};
        }
        // Commas after the point were not reached by the loop above. With neither grouping nor
        // scaling in force they become visible text.
        for (TToken &token : t)
            if (token.Kind == TTok::Comma && !s.Thousands && s.Scale == 0)
                token = TToken{TTok::Literal, QChar(), 0, QStringLiteral(",")};
    } else {
        // In a date these symbols have no numeric meaning, so each turns into its own character,
        // taken from Ch.
        for (TToken &token : t) {
            if (token.Kind == TTok::Comma || token.Kind == TTok::Point || token.Kind == TTok::Percent)
                token = TToken{TTok::Literal, QChar(), 0, QString(token.Ch)};
            else if (token.Kind == TTok::Digit)
                token = TToken{TTok::Literal, QChar(), 0, QString(token.Ch)};
        }
        s.HasNumber = false;
    }
    s.Empty = t.empty();
    return s;
}

// Cuts the code at semicolons outside quotes and brackets, and returns between one and four
// sections. Even an empty code gives one empty section.
std::vector<TSection> ParseSections(const QString &code)
{
    std::vector<TSection> sections;
    QString current;
    bool quoted = false;
    int bracket = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'"' && bracket == 0)
            quoted = !quoted;
        else if (!quoted && c == u'[')
            ++bracket;
        else if (!quoted && c == u']' && bracket > 0)
            --bracket;
        else if (!quoted && bracket == 0 && c == u'\\' && i + 1 < code.size()) {
            // Both characters are copied together, so an escaped semicolon does not split the code
            // and an escaped quote does not open a quoted run. The backslash is kept because
            // ParseSection still has to interpret it.
            current += c;
            current += code[++i];
            continue;
        } else if (!quoted && bracket == 0 && c == u';') {
            sections.push_back(ParseSection(current));
            current.clear();
            // Anything after the fourth section is dropped.
            if (sections.size() == 4)
                return sections;
            continue;
        }
        current += c;
    }
    sections.push_back(ParseSection(current));
    return sections;
}

// --- numbers

// The integer and fraction digits of v >= 0 rounded to `decimals` decimals.
void SplitDigits(double v, int decimals, QString &whole, QString &fraction)
{
    const QString fixed = FormatFixed(v, std::clamp(decimals, 0, 18));
    const qsizetype point = fixed.indexOf(u'.');
    whole = point < 0 ? fixed : fixed.left(point);
    fraction = point < 0 ? QString() : fixed.mid(point + 1);
    // A zero integer part becomes an empty string, so the placeholders decide what shows: 0.5
    // prints as ".5" under "#.0" and as "0.5" under "0.0", where the placeholder supplies the
    // zero.
    if (whole == QLatin1String("0"))
        whole.clear();
    // The request above is capped at 18 decimals, but callers index one digit per placeholder, so
    // the string is padded to the full length.
    while (fraction.size() < decimals)
        fraction += u'0';
}

QString GroupThousands(const QString &digits)
{
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A comma goes in wherever the number of digits still to come is a multiple of three. For
        // "1234567" that is before indexes 1 and 4, giving 1,234,567.
        if (i > 0 && (n - i) % 3 == 0)
            out += u',';
        out += digits[i];
    }
    return out;
}

// "# ?/?" and its kind: a whole part (when the format has one before a
// blank), then the nearest fraction whose denominator has as many digits as
// the placeholders after "/" (or the fixed denominator written there).
bool FormatFractionSection(const TSection &s, double value, bool sign, QString &out)
{
    // Returning false means the section is not a fraction, and FormatNumberSection goes on with
    // its ordinary layout. Out is touched only once the layout has been accepted.
    const std::vector<TToken> &t = s.Tokens;
    size_t slash = t.size();
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].Kind == TTok::Literal && t[i].Text.contains(u'/')) {
            slash = i;
            break;
        }
    }
    if (slash == t.size() || slash == 0)
        return false;
    // Placeholders before "/": [whole] literal [numerator].
    std::vector<size_t> before;
    for (size_t i = 0; i < slash; ++i)
        if (t[i].Kind == TTok::Digit)
            before.push_back(i);
    if (before.empty())
        return false;
    size_t numeratorFirst = before.front();
    for (size_t k = before.size(); k-- > 1;) {
        bool gap = false;
        for (size_t i = before[k - 1] + 1; i < before[k]; ++i)
            gap = gap || t[i].Kind == TTok::Literal;
        if (gap) {
            numeratorFirst = before[k];
            break;
        }
    }
    const bool hasWhole = numeratorFirst != before.front();
    int denominatorDigits = 0;
    long long fixedDenominator = 0;
    size_t after = slash + 1;
    const QString slashText = t[slash].Text.mid(t[slash].Text.indexOf(u'/') + 1);
    if (!slashText.isEmpty() && slashText[0].isDigit())
        fixedDenominator = slashText.toLongLong();
    for (; after < t.size() && t[after].Kind == TTok::Digit; ++after)
        ++denominatorDigits;
    if (fixedDenominator <= 0 && denominatorDigits == 0)
        return false;

    // The sign is set aside so that floor splits -1.25 into 1 and 0.25; it is written back in
    // front at the end.
    double v = std::fabs(value);
    long long whole = hasWhole ? (long long)std::floor(v) : 0;
    double rest = v - double(whole);
    long long num = 0, den = 1;
    if (fixedDenominator > 0) {
        den = fixedDenominator;
        num = std::llround(rest * double(den));
    } else {
        // One placeholder allows denominators up to 9, two up to 99. The cap at four keeps the
        // search below 10000 steps.
        const long long maxDen = (long long)std::pow(10.0, std::min(denominatorDigits, 4)) - 1;
        double best = 2;
        for (long long d = 1; d <= maxDen; ++d) {
            const long long n = std::llround(rest * double(d));
            const double err = std::fabs(rest - double(n) / double(d));
            // Asking for a real improvement keeps the smallest denominator among equals, so 0.5
            // gives 1/2 and not 2/4. For 0.25 with one placeholder the error falls from 0.25 at d
            // = 1 to about 0.083 at 3 and 0 at 4, giving 1/4.
            if (err < best - 1e-12) {
                best = err;
                num = n;
                den = d;
            }
        }
    }
    // Rounding can fill the fraction up. Under "# ?/?" the value 0.99 gives 1/1, which is carried
    // into the whole part and prints as 1.
    if (hasWhole && num == den) {
        ++whole;
        num = 0;
    }
    out.clear();
    if (sign && value < 0)
        out += u'-';
    for (size_t i = 0; i < before.front(); ++i)
        if (t[i].Kind == TTok::Literal)
            out += t[i].Text;
    QStringList parts;
    // A zero whole part is left out beside a fraction, so 0.25 prints as 1/4, but a value of 0
    // still prints as 0. When both parts exist they are joined by one blank.
    if (hasWhole && (whole != 0 || num == 0))
        parts.append(QString::number(whole));
    if (num != 0 || !hasWhole)
        parts.append(QString::number(num) + u'/' + QString::number(den));
    out += parts.join(u' ');
    for (size_t i = after; i < t.size(); ++i)
        if (t[i].Kind == TTok::Literal)
            out += t[i].Text;
    return true;
}

QString FormatNumberSection(const TSection &s, double value, bool sign)
{
    {
        // The slash is an ordinary literal to the parser, so a fraction can only be recognised
        // here by its layout.
        QString fraction;
        if (!s.Exponent && FormatFractionSection(s, value, sign, fraction))
            return fraction;
    }
    const std::vector<TToken> &t = s.Tokens;
    double v = std::fabs(value);
    for (int i = 0; i < s.Percents; ++i)
        v *= 100;
    for (int i = 0; i < s.Scale; ++i)
        v /= 1000;

    // Placeholders of the integer part, the fraction and the exponent.
    std::vector<size_t> intSlots, fracSlots, expSlots;
    // Starts past the last token, so without an exponent no placeholder is taken for an exponent
    // digit.
    size_t exponentAt = t.size();
    bool afterPoint = false;
    bool afterExponent = false;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].Kind == TTok::Point && !afterExponent)
            afterPoint = true;
        else if (t[i].Kind == TTok::Exponent) {
            afterExponent = true;
            exponentAt = i;
        } else if (t[i].Kind == TTok::Digit) {
            (afterExponent ? expSlots : afterPoint ? fracSlots : intSlots).push_back(i);
        }
    }
    const int decimals = int(fracSlots.size());

    int exponent = 0;
    // Zero is excluded because its logarithm is minus infinity; it keeps exponent 0.
    if (s.Exponent && v != 0 && std::isfinite(v)) {
        exponent = int(std::floor(std::log10(v)));
        const int width = std::max<int>(1, int(intSlots.size()));
        bool engineering = false;
        for (size_t slot : intSlots)
            engineering = engineering || t[slot].Ch == u'#';
        // A # in an integer part wider than one makes the exponent a multiple of that width: under
        // "##0.0E+0", 12345 becomes 12.3E+3. The division is floored and not truncated, so 0.05
        // with exponent -2 goes to -3 and prints as 50.0E-3.
        if (engineering && width > 1)
            exponent = int(std::floor(double(exponent) / width)) * width;
        else
            exponent -= width - 1;
        v /= std::pow(10.0, exponent);
        // Rounding may carry the mantissa past its width.
        QString w, f;
        SplitDigits(v, decimals, w, f);
        // Under "0.00E+00", 9.999 would round to 10.00, one digit too many. The exponent goes up
        // to 1 and the mantissa down to 0.9999, which the next split rounds to 1.00, giving
        // 1.00E+01.
        if (w.size() > (engineering ? width : std::max<qsizetype>(1, qsizetype(intSlots.size())))) {
            exponent += engineering ? width : 1;
            v /= engineering ? std::pow(10.0, width) : 10.0;
        }
    }

    QString whole, fraction;
    SplitDigits(v, decimals, whole, fraction);
    // Fraction: trailing zeros under "#" go, under "?" become blanks.
    std::vector<QString> fracOut(fracSlots.size());
    {
        // Runs from the right and stops dropping zeros at the first digit that must stay. Under
        // "0.0##", 1.5 has the fraction digits 500, and the two last zeros vanish.
        bool trailing = true;
        for (size_t k = fracSlots.size(); k-- > 0;) {
            const QChar d = fraction[qsizetype(k)];
            const QChar ph = t[fracSlots[k]].Ch;
            if (trailing && d == u'0' && ph != u'0')
                fracOut[k] = ph == u'?' ? QStringLiteral(" ") : QString();
            else {
                trailing = false;
                fracOut[k] = QString(d);
            }
        }
    }

    // Integer part: digits fill the placeholders from the right; what does
    // not fit goes in front of the first one.
    std::vector<QString> intOut(intSlots.size());
    if (!intSlots.empty()) {
        // Grouped output is built as one string, which cannot be spread around text standing
        // between the placeholders, so such a section takes the digit by digit branch.
        bool literalBetween = false;
        for (size_t i = intSlots.front(); i < intSlots.back(); ++i)
            literalBetween = literalBetween || t[i].Kind == TTok::Literal;
        const size_t slots = intSlots.size();
        if (s.Thousands && !literalBetween) {
            // Pad to the placeholders that force digits, then group.
            QString digits = whole;
            QString blanks;
            // Under "0,000" the value 5 is first padded to 0005 and then grouped to 0,005. Padding
            // has to come before grouping so that the added zeros receive their commas as well.
            for (size_t k = 0; k < slots; ++k) {
                const size_t pos = slots - 1 - k; // digit position from the right
                if (qsizetype(pos) < digits.size())
                    continue;
                const QChar ph = t[intSlots[k]].Ch;
                if (ph == u'0') {
                    digits = QString(qsizetype(pos) + 1 - digits.size(), u'0') + digits;
                } else if (ph == u'?' && digits.isEmpty()) {
                    blanks += u' ';
                }
            }
            // The whole grouped text sits in the first slot; the others stay empty and print
            // nothing.
            intOut[0] = blanks + GroupThousands(digits);
        } else {
            // Under "000-0000", 15551234 has one digit more than there are slots, so the first
            // slot gets "15" and the result is 1555-1234. Slots without a digit print a zero, a
            // blank or nothing according to their placeholder.
            const qsizetype extra = whole.size() - qsizetype(slots);
            for (size_t k = 0; k < slots; ++k) {
                const qsizetype pos = qsizetype(slots - 1 - k);
                QString out;
                if (k == 0 && extra > 0)
                    out = whole.left(extra);
                if (pos < whole.size())
                    out += whole[whole.size() - 1 - pos];
                else if (t[intSlots[k]].Ch == u'0')
                    out += u'0';
                else if (t[intSlots[k]].Ch == u'?')
                    out += u' ';
                intOut[k] = out;
            }
        }
    }

    // The sign goes in front of everything, literal text too ("-$1" for
    // "$0").
    QString out;
    if (sign && value < 0)
        out += u'-';
    // The slot lists hold token indexes in ascending order, so one running counter for each list
    // is enough to match a placeholder with its prepared text.
    size_t intK = 0, fracK = 0, expK = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        const TToken &token = t[i];
        switch (token.Kind) {
        case TTok::Literal:
            out += token.Text;
            break;
        case TTok::Digit:
            if (i > exponentAt) {
                // Exponent digits are filled after this loop.
                out += QChar(0xFFFF);
                ++expK;
            } else if (intK < intSlots.size() && intSlots[intK] == i) {
                out += intOut[intK++];
            } else if (fracK < fracSlots.size() && fracSlots[fracK] == i) {
                out += fracOut[fracK++];
            }
            break;
        case TTok::Point:
            out += u'.';
            break;
        case TTok::Percent:
            out += u'%';
            break;
        case TTok::Exponent:
            out += u'E';
            if (exponent < 0)
                out += u'-';
            else if (token.Ch == u'+')
                out += u'+';
            break;
        case TTok::Text:
        case TTok::General:
            break;
        default:
            break;
        }
    }
    // The exponent is written as one number where the first marker stood, and its placeholders
    // only set a minimum width: with "E+00", 4 becomes 04 while 100 stays whole. The position must
    // be read before the markers are removed.
    if (expK > 0) {
        QString digits = QString::number(std::abs(exponent));
        if (digits.size() < qsizetype(expK))
            digits = QString(qsizetype(expK) - digits.size(), u'0') + digits;
        const qsizetype first = out.indexOf(QChar(0xFFFF));
        out.remove(QChar(0xFFFF));
        out.insert(first, digits);
    }
    return out;
}

// --- dates

const char *const MonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};
// Starts with Monday to agree with QDate::dayOfWeek, which counts Monday as 1; the callers
// subtract one.
const char *const DayNames[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

// The width is a minimum: longer numbers are kept whole, which elapsed hours depend on.
QString Pad(qint64 value, int width)
{
    QString text = QString::number(value);
    while (text.size() < width)
        text.prepend(u'0');
    return text;
}

bool FormatDateSection(const TSection &s, double serial, bool date1904, QString &out)
{
    // On failure out is left alone and Format shows a row of # signs. This also covers negative
    // serials, since Format passes the value on with its sign.
    if (!std::isfinite(serial) || serial < 0 || serial > 2958465.99999)
        return false;
    int subDigits = 0;
    bool hasAmPm = false;
    for (const TToken &token : s.Tokens) {
        if (token.Kind == TTok::SubSecond)
            subDigits = std::max(subDigits, token.Count);
        hasAmPm = hasAmPm || token.Kind == TTok::AmPm;
    }
    // The time rounded to what the format shows.
    const double unit = std::pow(10.0, subDigits);
    // All date and time fields come from this one rounded count, so a carry reaches each of them.
    // 1.999999 is 172799.91 seconds, rounds to 172800 and becomes day 2 at 0:00:00. Rounding the
    // seconds alone could show 60. Minutes are not rounded: 10:29:59 under "h:mm" shows 10:29.
    qint64 ticks = qint64(std::llround(serial * 86400.0 * unit));
    const qint64 perDay = qint64(86400 * unit);
    qint64 day = ticks / perDay;
    const qint64 inDay = ticks % perDay;
    const qint64 secondsOfDay = inDay / qint64(unit);
    const qint64 sub = inDay % qint64(unit);
    const int hour = int(secondsOfDay / 3600);
    const int minute = int(secondsOfDay / 60 % 60);
    const int second = int(secondsOfDay % 60);

    // Day 60 of the 1900 system is the 29th of February 1900, a day that
    // never was but that the format keeps.
    int year = 1900, month = 2, dayOfMonth = 29, weekday = 2; // 1900-02-29 "was" a Wednesday
    // In the 1904 system day 0 is the 1st of January 1904, and no day needs special treatment.
    if (date1904) {
        const QDate d = QDate(1904, 1, 1).addDays(day);
        year = d.year();
        month = d.month();
        dayOfMonth = d.day();
        weekday = d.dayOfWeek() - 1;
    } else if (day != 60) {
        // The base moves by one day to make room for day 60: day 59 counted from 1899-12-31 is the
        // 28th of February, and day 61 counted from 1899-12-30 is the 1st of March.
        const QDate d = day < 60 ? QDate(1899, 12, 31).addDays(day) : QDate(1899, 12, 30).addDays(day);
        year = d.year();
        month = d.month();
        dayOfMonth = d.day();
        weekday = d.dayOfWeek() - 1;
    }

    out.clear();
    for (const TToken &token : s.Tokens) {
        switch (token.Kind) {
        case TTok::Literal:
            out += token.Text;
            break;
        case TTok::Year:
            out += token.Count <= 2 ? Pad(year % 100, 2) : Pad(year, 4);
            break;
        case TTok::Month:
            // One or two letters print the number, three the short name, four the full name, and
            // five or more just the first letter.
            if (token.Count <= 2)
                out += Pad(month, token.Count);
            else if (token.Count == 3)
                out += QLatin1String(MonthNames[month - 1]).left(3);
            else if (token.Count == 4)
                out += QLatin1String(MonthNames[month - 1]);
            else
                out += QLatin1String(MonthNames[month - 1]).left(1);
            break;
        case TTok::Day:
            if (token.Count <= 2)
                out += Pad(dayOfMonth, token.Count);
            else if (token.Count == 3)
                out += QLatin1String(DayNames[weekday]).left(3);
            else
                out += QLatin1String(DayNames[weekday]);
            break;
        case TTok::Hour: {
            int h = hour;
            if (hasAmPm) {
                // Any half-day marker in the section switches every Hour token to the 12-hour
                // clock, wherever the marker stands. Hour 0 becomes 12 and hour 13 becomes 1.
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out += Pad(h, std::min(token.Count, 2));
            break;
        }
        case TTok::Minute:
            out += Pad(minute, std::min(token.Count, 2));
            break;
        case TTok::Second:
            out += Pad(second, std::min(token.Count, 2));
            break;
        case TTok::SubSecond:
            // Sub is counted in the finest unit of the section, so a shorter token drops the
            // surplus digits: 456 with three digits at most and Count 1 gives ".4".
            out += u'.' + Pad(sub / qint64(std::pow(10.0, subDigits - token.Count)), token.Count);
            break;
        case TTok::AmPm:
            if (token.Count == 3)
                out += hour < 12 ? QStringLiteral("上午") : QStringLiteral("下午");
            else if (token.Count == 2)
                out += hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            else
                out += hour < 12 ? (token.Ch.isUpper() ? QStringLiteral("A") : QStringLiteral("a"))
                                 : (token.Ch.isUpper() ? QStringLiteral("P") : QStringLiteral("p"));
            break;
        case TTok::ElapsedHours:
            // Elapsed units include the whole days and do not wrap: serial 1.5 is one day and 12
            // hours, so [h] prints 36.
            out += Pad(day * 24 + hour, token.Count);
            break;
        case TTok::ElapsedMinutes:
            out += Pad((day * 24 + hour) * 60 + minute, token.Count);
            break;
        case TTok::ElapsedSeconds:
            out += Pad(((day * 24 + hour) * 60 + minute) * 60 + second, token.Count);
            break;
        default:
            break;
        }
    }
    return true;
}

QString GeneralText(double value)
{
    return FloatToStrG(value);
}

} // namespace

TNumberFormat::TNumberFormat() : TNumberFormat(QString()) {}

TNumberFormat::TNumberFormat(const QString &code)
{
    // An empty code would parse to an empty section that prints nothing, so it is replaced by
    // General.
    m_sections = ParseSections(code.isEmpty() ? QStringLiteral("General") : code);
}

// TSection is a complete type only from its definition above, so the members that destroy or copy
// the sections are defined here and not in the class.
TNumberFormat::~TNumberFormat() = default;
TNumberFormat::TNumberFormat(const TNumberFormat &) = default;
TNumberFormat &TNumberFormat::operator=(const TNumberFormat &) = default;

bool TNumberFormat::IsDateTime() const
{
    // Looks at the first section only; Format decides again for the section it actually picks.
    return !m_sections.empty() && m_sections.front().IsDate;
}

QString TNumberFormat::Format(double value, bool date1904) const
{
    // Infinities and NaN match no sensible section and would spoil the digit arithmetic, so they
    // go out before the choice.
    if (!std::isfinite(value))
        return GeneralText(value);
    // The section: by the conditions when there are any, else by sign.
    const size_t numeric = std::min<size_t>(m_sections.size(), 3);
    // The first section is the default: it serves positive values, zeros when there are fewer than
    // three sections, and negatives when there is just one. A fourth section is for text and is
    // left out of the count.
    size_t index = 0;
    bool conditional = false;
    for (size_t i = 0; i < numeric; ++i)
        conditional = conditional || m_sections[i].HasCondition;
    if (conditional) {
        index = numeric; // none matched
        for (size_t i = 0; i < numeric; ++i) {
            // With conditions present the order decides. The first section that matches or has no
            // condition wins, so a plain section acts as the "else" for those before it.
            if (!m_sections[i].HasCondition || m_sections[i].Matches(value)) {
                index = i;
                break;
            }
        }
        if (index == numeric)
            return QString(8, u'#');
    } else if (value < 0 && numeric >= 2) {
        index = 1;
    } else if (value == 0 && numeric >= 3) {
        index = 2;
    }
    // Under "0;(0)" the value -5 takes section 1 and prints as (5), the brackets standing in for
    // the minus. The first section normally keeps the sign, but "[<0](0)" is already made for
    // negatives and drops it, while "[<100]0" also covers positive values and prints -5.
    const TSection &s = m_sections[index];
    // A section of its own for negatives shows them without a sign.
    const bool sign =
        index == 0 && value < 0 && !(conditional && s.HasCondition && s.Bound <= 0 && (s.Op.startsWith(u'<')));
    if (s.Empty)
        return QString();
    // Dates are tested before the other kinds because parsing has already turned their digit
    // placeholders into text.
    if (s.IsDate) {
        QString out;
        if (FormatDateSection(s, value, date1904, out))
            return out;
        return QString(8, u'#');
    }
    // Both flags can arise beside other tokens; here only literals and the value itself are
    // printed.
    if (s.HasGeneral || (s.HasText && !s.HasNumber)) {
        // A number under a text format shows as in General, where the
        // format has its "@".

        QString out;
        for (const TToken &token : s.Tokens) {
            if (token.Kind == TTok::Literal)
                out += token.Text;
            else if (token.Kind == TTok::General || token.Kind == TTok::Text)
                out += GeneralText(sign ? value : std::fabs(value));
        }
        return out;
    }
    if (!s.HasNumber) {
        // Literal text only ("-", "zero"): the sign still shows.
        QString out;
        for (const TToken &token : s.Tokens)
            if (token.Kind == TTok::Literal)
                out += token.Text;
            else if (token.Kind == TTok::Percent)
                out += u'%';
        return sign && value < 0 ? u'-' + out : out;
    }
    return FormatNumberSection(s, value, sign);
}

QString TNumberFormat::FormatText(const QString &text) const
{
    // Text uses the fourth section if there is one, else a first section containing @. With
    // neither it comes back unchanged. An empty fourth section yields an empty string, so ;;;
    // hides text as well.
    const TSection *section = nullptr;
    if (m_sections.size() >= 4)
        section = &m_sections[3];
    else if (!m_sections.empty() && m_sections.front().HasText)
        section = &m_sections.front();
    if (!section)
        return text;
    QString out;
    for (const TToken &token : section->Tokens) {
        if (token.Kind == TTok::Literal)
            out += token.Text;
        else if (token.Kind == TTok::Text)
            out += text;
    }
    return out;
}

// Several ids share a code through stacked case labels, and an id not listed gets General.
QString BuiltinNumberFormat(int id)
{
    switch (id) {
    case 0:
        return QStringLiteral("General");
    case 1:
        return QStringLiteral("0");
    case 2:
        return QStringLiteral("0.00");
    case 3:
        return QStringLiteral("#,##0");
    case 4:
        return QStringLiteral("#,##0.00");
    case 5:
        // A second section drops the sign, so the code writes its own: the escaped minus after the
        // currency sign makes -5 print as ¥-5.
        return QStringLiteral("\"¥\"#,##0;\"¥\"\\-#,##0");
    case 6:
        return QStringLiteral("\"¥\"#,##0;[Red]\"¥\"\\-#,##0");
    case 7:
        return QStringLiteral("\"¥\"#,##0.00;\"¥\"\\-#,##0.00");
    case 8:
        return QStringLiteral("\"¥\"#,##0.00;[Red]\"¥\"\\-#,##0.00");
    case 9:
        return QStringLiteral("0%");
    case 10:
        return QStringLiteral("0.00%");
    case 11:
        return QStringLiteral("0.00E+00");
    case 12:
        return QStringLiteral("# ?/?");
    case 13:
        return QStringLiteral("# ?\?/?\?");
    case 14:
        return QStringLiteral("yyyy-mm-dd");
    case 15:
        return QStringLiteral("d-mmm-yy");
    case 16:
        return QStringLiteral("d-mmm");
    case 17:
        return QStringLiteral("mmm-yy");
    case 18:
        return QStringLiteral("h:mm AM/PM");
    case 19:
        return QStringLiteral("h:mm:ss AM/PM");
    case 20:
        return QStringLiteral("h:mm");
    case 21:
        return QStringLiteral("h:mm:ss");
    case 22:
        return QStringLiteral("yyyy-mm-dd h:mm");
    case 27:
    case 36:
    case 50:
    case 52:
    case 57:
        return QStringLiteral("yyyy\"年\"m\"月\"");
    case 28:
    case 29:
    case 51:
    case 53:
    case 54:
    case 58:
        return QStringLiteral("m\"月\"d\"日\"");
    case 30:
        return QStringLiteral("m-d-yy");
    case 31:
        return QStringLiteral("yyyy\"年\"m\"月\"d\"日\"");
    case 32:
        return QStringLiteral("h\"时\"mm\"分\"");
    case 33:
        return QStringLiteral("h\"时\"mm\"分\"ss\"秒\"");
    case 34:
    case 55:
        return QStringLiteral("上午/下午h\"时\"mm\"分\"");
    case 35:
    case 56:
        return QStringLiteral("上午/下午h\"时\"mm\"分\"ss\"秒\"");
    case 37:
        return QStringLiteral("#,##0 ;(#,##0)");
    case 38:
        return QStringLiteral("#,##0 ;[Red](#,##0)");
    case 39:
        return QStringLiteral("#,##0.00;(#,##0.00)");
    case 40:
        return QStringLiteral("#,##0.00;[Red](#,##0.00)");
    case 41:
        // Each underscore pair prints a blank and the star with its blank prints nothing, so 1234
        // comes out as " 1,234 " and -1234 as " (1,234)". Zero takes the third section and shows a
        // dash.
        return QStringLiteral("_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)");
    case 42:
        return QStringLiteral("_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)");
    case 43:
        return QStringLiteral("_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"?\?_);_(@_)");
    case 44:
        return QStringLiteral("_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"?\?_);_(@_)");
    case 45:
        // The mm is read as minutes because Second follows it across the colon; alone it would be
        // the month.
        return QStringLiteral("mm:ss");
    case 46:
        return QStringLiteral("[h]:mm:ss");
    case 47:
        return QStringLiteral("mm:ss.0");
    case 48:
        return QStringLiteral("##0.0E+0");
    case 49:
        return QStringLiteral("@");
    default:
        return QStringLiteral("General");
    }
}
