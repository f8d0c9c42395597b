#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "platform/text/AnsiText.h"
#include "platform/text/Currency.h"

// Cell references and small text routines shared by the formula code, row and
// column moves, display and the template and print services. None keeps state.
//
// Rows and columns are 0-based everywhere except in a written reference, whose
// row number is 1-based ("A1" is row 0, column 0). Column letters count in
// bijective base 26: "A" is 0, "Z" 25, "AA" 26, "ZZ" 701, "AAA" 702.
// Positions in texts (WidePosFrom, CharPos, FindChar*) are 1-based, 0 = none.

// Column letters of a 0-based column; empty for a negative column.
// Blanks and control characters removed at both ends, as formulas are trimmed.
QStringView TrimBlanks(QStringView text);

AnsiString ColumnLetters(int column);
QString ColumnLettersW(int column);

// The 0-based column of a letter run (letters are upper-cased); -1 for the empty
// text, and -1 as well for a run too long to fit an int (see the .cpp).
int ColumnIndex(const AnsiString &letters);

// "A1"-style name of a 0-based cell; empty when either index is negative.
QString CellName(int row, int column);

// Splits a reference into its leading ASCII letter run (column) and the rest
// (row, 1-based as written: "B12" gives column 1, row 12). Both results are -1
// when their part is missing or malformed. A row number too large for an int
// raises EConvertError.
void ParseCellRef(const AnsiString &text, int &column, int &row);

bool IsCellRefText(const AnsiString &text);
bool IsNumberText(const AnsiString &text);

// A formula: longer than one character, starts with "=" but not with "==".
bool StartsAsFormula(const QString &text);

// The display form of a text protected from formula reading by a leading "'":
// "'=1" shows as "=1", "''=1" as "'=1"; other texts come back unchanged.
QString StripLiteralQuote(const QString &text);

// The text a cell holds to show value exactly as it is, never read as a
// formula: StripLiteralQuote gives value back from it. A value that would be
// read as a formula ("=A1*2"), or whose leading "'" before "=" the display
// would drop ("'=1"), gains one "'" in front; any other value is its own text.
// For a value that stands in a formula's place (a formula a file could not
// carry) and for texts that come from outside as texts.
QString LiteralText(const QString &value);

// The formula with every cell reference moved down by rowOffset rows; a text
// that is no formula comes back unchanged. References that would move above row
// 0 (or past the largest row), function names and quoted texts are left as
// written; blanks around a reference stay where they were.
QString ShiftFormulaRows(const QString &formula, int rowOffset);

// A formula body (the text after "=") cut for reference work. Each of the
// characters ! % & ( ) * + , - / : ^ and every character above code 255 is a
// Separator piece of its own; a double-quoted text, quotes included, is one
// Quoted piece (an unclosed one runs to the end) and never names a cell; the
// text between is an Operand piece, blanks included. Joining the pieces gives
// the body back.
struct TFormulaPiece
{
    enum TKind : quint8 { Operand, Separator, Quoted };
    TKind Kind = Operand;
    QString Text;
};
QList<TFormulaPiece> SplitFormulaPieces(const QString &body);

// Whether pieces[index] names a cell: an Operand whose text without the blanks
// around it is a cell reference (IsCellRefText) whose column and row both
// parse, and which is no function name (a "(" does not follow it: LOG10(x)).
// The row comes back 1-based as written (0 for "A0"). Throws EConvertError for
// a row number beyond int, as ParseCellRef does.
bool FormulaPieceCell(const QList<TFormulaPiece> &pieces, qsizetype index, int &row, int &column);

// Clears the list, then adds every piece before an occurrence of the separator
// (empty pieces included) and the piece after the last one when it is not empty.
void SplitToStrings(const QString &text, const QString &separator, QStringList &list);

int WidePosFrom(const QString &needle, const QString &text, int start);
int WidePosFromNoCase(const QString &needle, const QString &text, int start);
int CharPos(char ch, const AnsiString &text);

// First (last) position at or after (at or before) start whose character is one
// of the bytes of `chars`; start below 1 counts as 1; 0 when none or when start
// lies beyond the end. Characters above code 255 never match.
int FindCharForward(const QString &text, const QByteArray &chars, int start);
int FindCharBackward(const QString &text, const QByteArray &chars, int start);

// The code itself below 256, else '*' (42).
int CharOrStar(int code);

AnsiString StripCommasA(const AnsiString &text);
Currency StrToCurrDefault(const AnsiString &text, Currency defaultValue);
QString WideStringReplaceAll(const QString &text, const QString &pattern, const QString &replacement);

// The first `count` characters of a zero-terminated buffer (all of it for -1);
// never reads past the terminator.
QString WideCopyN(const char16_t *buffer, int count);
