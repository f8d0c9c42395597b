/*
 * Converts between written cell references and 0-based indices, finds and moves the references in
 * formulas, and offers the text searches and replacements used around them. ShiftFormulaRows shows
 * the main path: SplitFormulaPieces cuts the body, FormulaPieceCell tests each piece through
 * IsCellRefText and ParseCellRef, and CellName writes the moved reference. A parsed row is 1-based
 * while CellName takes a 0-based one, so one is subtracted between the two.
 */
#include "model/CellRefs.h"

#include <climits>

#include "platform/Exception.h"
#include "platform/text/NumberText.h"

namespace {
// Plain ranges instead of isalpha, whose answer depends on the locale and which is undefined for
// negative char values.
bool IsAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Character-wise upper case: every UTF-16 unit maps to one unit, so positions
// found in the upper-cased text are positions in the original.
QString UpperCharwise(const QString &text)
{
    // QString::toUpper would turn "ß" into "SS" and shift every later position.
    QString result(text);
    for (QChar &c : result)
        c = c.toUpper();
    return result;
}

} // namespace

// The result is a view into the caller's characters, so the text must outlive it; ShiftFormulaRows
// relies on this to measure the leading blanks. A no-break space (code 160) is not trimmed.
QStringView TrimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= u' ')
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= u' ')
        --end;
    return text.mid(begin, end - begin);
}

AnsiString ColumnLetters(int column)
{
    AnsiString result;
    // The -1 makes this bijective, as there is no zero digit. Column 28: 28 % 26 = 2 gives "C", 28
    // / 26 - 1 = 0 gives "A", then 0 / 26 - 1 = -1 ends the loop with "AC".
    for (int n = column; n >= 0; n = n / 26 - 1)
        result.prepend(char('A' + n % 26));
    return result;
}

QString ColumnLettersW(int column)
{
    return QString::fromLatin1(ColumnLetters(column));
}

int ColumnIndex(const AnsiString &letters)
{
    if (letters.isEmpty())
        return -1;
    // Accumulated in 64 bits and checked after every letter: a run that leaves
    // the int range answers -1 (no column) instead of wrapping around to some
    // other column.
    qint64 value = 0;
    for (const char c : letters) {
        int code = static_cast<unsigned char>(c);
        if (code >= 'a' && code <= 'z')
            code -= 'a' - 'A';
        // "A" is code 65, so letters count 1 to 26: "AB" is 1 * 26 + 2 = 28, less 1 is column 27.
        // Bytes are not checked to be letters; those below "@" count negative, hence the lower
        // bound in the next test.
        value = value * 26 + (code - 64);
        if (value - 1 > INT_MAX || value - 1 < INT_MIN)
            return -1;
    }
    return int(value - 1);
}

QString CellName(int row, int column)
{
    if (row < 0 || column < 0)
        return QString();
    // Widened before adding 1, so that row INT_MAX does not overflow.
    return ColumnLettersW(column) + QString::number(qint64(row) + 1);
}

void ParseCellRef(const AnsiString &text, int &column, int &row)
{
    column = -1;
    row = -1;
    qsizetype letters = 0;
    while (letters < text.size() && IsAsciiLetter(text.at(letters)))
        ++letters;
    if (letters > 0)
        column = ColumnIndex(text.left(letters));
    const AnsiString rest = text.mid(letters);
    if (rest.isEmpty())
        return;
    // One non-digit leaves the row at -1 while the column stays set: "A1B" gives column 0, row -1.
    for (const char c : rest) {
        if (!IsAsciiDigit(c))
            return;
    }
    row = StrToInt(QString::fromLatin1(rest)); // throws EConvertError past the int range
}

// Looks only at the character set and both ends, so "A1B2" passes. ParseCellRef then finds no row
// in it, and FormulaPieceCell rejects it.
bool IsCellRefText(const AnsiString &text)
{
    if (text.isEmpty() || !IsAsciiLetter(text.front()) || !IsAsciiDigit(text.back()))
        return false;
    for (const char c : text) {
        if (!IsAsciiLetter(c) && !IsAsciiDigit(c))
            return false;
    }
    return true;
}

bool IsNumberText(const AnsiString &text)
{
    if (text.isEmpty())
        return false;
    bool seenPoint = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (IsAsciiDigit(c))
            continue;
        if (c == '.') {
            if (seenPoint)
                return false;
            seenPoint = true;
        } else if (c == '+' || c == '-') {
            // A sign counts only in front and not alone: "-1.5" passes, "1-5" and "-" do not.
            if (i != 0 || text.size() == 1)
                return false;
        } else {
            return false;
        }
    }
    return true;
}

bool StartsAsFormula(const QString &text)
{
    return text.size() > 1 && text.at(0) == u'=' && text.at(1) != u'=';
}

QString StripLiteralQuote(const QString &text)
{
    qsizetype quotes = 0;
    while (quotes < text.size() && text.at(quotes) == u'\'')
        ++quotes;
    if (quotes == 0 || quotes >= text.size() || text.at(quotes) != u'=')
        return text;
    // Drops exactly one quote: for "''=1" quotes is 2, so left(1) + mid(2) gives "'=1".
    return text.left(quotes - 1) + text.mid(quotes);
}

QString LiteralText(const QString &value)
{
    // Asking StripLiteralQuote itself, instead of testing the pattern again, keeps the two
    // functions inverse to each other.
    if (StartsAsFormula(value) || StripLiteralQuote(value) != value)
        return u'\'' + value;
    return value;
}

QString ShiftFormulaRows(const QString &formula, int rowOffset)
{
    if (!StartsAsFormula(formula))
        return formula;
    const QList<TFormulaPiece> pieces = SplitFormulaPieces(formula.mid(1));
    QString result = QStringLiteral("=");
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString &text = pieces[i].Text;
        int row = -1;
        int column = -1;
        bool isCell = false;
        try {
            isCell = FormulaPieceCell(pieces, i, row, column);
        } catch (const EConvertError &) {
            // A row number beyond int: kept as written.
        }
        // A reference that cannot move (above row 0, or past the rows an int
        // can number) keeps its text, so a formula never loses a reference.
        const qint64 newRow = qint64(row) - 1 + rowOffset;
        // "A0" counts as a cell with row 0, so row < 1 holds it back. newRow stops short of
        // INT_MAX because the written number is one higher and must still parse as an int.
        if (!isCell || row < 1 || newRow < 0 || newRow >= INT_MAX) {
            result += text;
            continue;
        }
        const QStringView core = TrimBlanks(text);
        // The view points into text, so the difference is the number of leading blanks: for " A1 "
        // lead is 1, the core 2 long, and the tail starts at 3. The reference is written anew:
        // "b02" moved by 1 becomes "B3".
        const qsizetype lead = core.data() - text.constData();
        result += text.left(lead) + CellName(int(newRow), column) + text.mid(lead + core.size());
    }
    return result;
}

QList<TFormulaPiece> SplitFormulaPieces(const QString &body)
{
    static const QString separators = QStringLiteral("!%&()*+,-/:^");
    QList<TFormulaPiece> pieces;
    QString operand;
    // Ends the current operand run. Neighbouring separators leave no empty piece between them.
    auto flushOperand = [&] {
        if (!operand.isEmpty())
            pieces.append({TFormulaPiece::Operand, operand});
        operand.clear();
    };
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        if (c == u'"') {
            flushOperand();
            qsizetype close = body.indexOf(u'"', i + 1);
            // An unclosed quote takes the rest of the body. A doubled quote inside a text simply
            // starts another Quoted piece: "a""b" becomes two.
            close = close < 0 ? body.size() - 1 : close;
            pieces.append({TFormulaPiece::Quoted, body.mid(i, close - i + 1)});
            i = close;
        } else if (CharOrStar(c.unicode()) == '*' || separators.contains(c)) {
            // CharOrStar turns codes from 256 up into "*", which is how wide characters end up
            // here as separators.
            flushOperand();
            pieces.append({TFormulaPiece::Separator, QString(c)});
        } else {
            operand += c;
        }
    }
    flushOperand();
    return pieces;
}

bool FormulaPieceCell(const QList<TFormulaPiece> &pieces, qsizetype index, int &row, int &column)
{
    row = column = -1;
    if (index < 0 || index >= pieces.size() || pieces[index].Kind != TFormulaPiece::Operand)
        return false;
    // A blank before the bracket belongs to the operand, so "LOG10 (x)" is recognised as a
    // function too.
    const qsizetype next = index + 1;
    if (next < pieces.size() && pieces[next].Kind == TFormulaPiece::Separator &&
        pieces[next].Text == QLatin1String("("))
        return false;
    const AnsiString text = TrimBlanks(pieces[index].Text).toLatin1();
    // Letters and digits only, so Latin-1 loses nothing that could name a cell.
    if (!IsCellRefText(text))
        return false;
    ParseCellRef(text, column, row);
    // Resets both, so that a false answer never leaves half a reference behind.
    if (column < 0 || row < 0) {
        row = column = -1;
        return false;
    }
    return true;
}

// "a;;b" split at ";" gives "a", "" and "b", while "a;" gives just "a". An empty separator is
// never found, so the whole text becomes one piece. The text must not be an element of list, which
// is cleared before the text is read.
void SplitToStrings(const QString &text, const QString &separator, QStringList &list)
{
    list.clear();
    int from = 1;
    for (;;) {
        const int found = WidePosFrom(separator, text, from);
        if (found == 0)
            break;
        list.append(text.mid(from - 1, found - from));
        from = found + int(separator.size());
    }
    const QString tail = text.mid(from - 1);
    if (!tail.isEmpty())
        list.append(tail);
}

int WidePosFrom(const QString &needle, const QString &text, int start)
{
    if (needle.isEmpty())
        return 0;
    if (start < 1)
        start = 1;
    if (start > text.size())
        return 0;
    // indexOf counts from 0 and answers -1 for no match; adding 1 gives the 1-based position, or
    // 0.
    return int(text.indexOf(needle, start - 1, Qt::CaseSensitive)) + 1;
}

// Both texts are upper-cased in full on each call, which adds up when a loop steps through a long
// text.
int WidePosFromNoCase(const QString &needle, const QString &text, int start)
{
    return WidePosFrom(UpperCharwise(needle), UpperCharwise(text), start);
}

int CharPos(char ch, const AnsiString &text)
{
    return int(text.indexOf(ch)) + 1;
}

int FindCharForward(const QString &text, const QByteArray &chars, int start)
{
    if (start < 1)
        start = 1;
    for (int i = start; i <= text.size(); ++i) {
        const char16_t code = text.at(i - 1).unicode();
        // The range test must precede the narrowing: code 0x141 cut to a byte would be 0x41 and
        // match "A".
        if (code < 256 && chars.contains(char(code)))
            return i;
    }
    return 0;
}

int FindCharBackward(const QString &text, const QByteArray &chars, int start)
{
    if (start < 1)
        start = 1;
    // A start past the end finds nothing instead of being pulled back; pass text.size() to search
    // the whole text.
    if (start > text.size())
        return 0;
    for (int i = start; i >= 1; --i) {
        const char16_t code = text.at(i - 1).unicode();
        if (code < 256 && chars.contains(char(code)))
            return i;
    }
    return 0;
}

int CharOrStar(int code)
{
    return code < 256 ? code : '*';
}

AnsiString StripCommasA(const AnsiString &text)
{
    AnsiString result(text);
    result.replace(',', QByteArray());
    return result;
}

Currency StrToCurrDefault(const AnsiString &text, Currency defaultValue)
{
    Currency value;
    return Currency::TryParse(FromAnsi(text), value) ? value : defaultValue;
}

QString WideStringReplaceAll(const QString &text, const QString &pattern, const QString &replacement)
{
    // QString::replace would insert the replacement around every character for an empty pattern.
    if (pattern.isEmpty())
        return text;
    QString result(text);
    result.replace(pattern, replacement, Qt::CaseSensitive);
    return result;
}

QString WideCopyN(const char16_t *buffer, int count)
{
    if (!buffer)
        return QString();
    qsizetype length = 0;
    // The count is tested before the character is read, so a buffer of exactly count characters
    // needs no terminator. Any negative count means all.
    while ((count < 0 || length < count) && buffer[length] != 0)
        ++length;
    return QString::fromUtf16(buffer, length);
}
