#pragma once

#include <QChar>
#include <QString>

#include <vector>

// Edit masks: the mask characters, then optionally ";" and "1" or "0" (keep
// the literal characters in the text or not) and ";" and the blank character.
// Positions count from 1, as in the mask text.
namespace EditMask {

constexpr QChar FieldSeparator = u';';
constexpr QChar NoSave = u'0';
constexpr QChar DefaultBlank = u'_';

// Whether position i is a field separator: a ";" among the last four
// characters that no single backslash escapes.
bool IsFieldSeparator(const QString &mask, int i);
// Where the mask's tail starts: the separator before the save flag, else the
// only separator, else -1.
int TailStart(const QString &mask);
// Whether the mask ends in a blank-character field.
bool HasBlankField(const QString &mask);
// Whether the text keeps the literal characters (true without a save field).
bool SavesLiterals(const QString &mask);
// The blank character, "_" without a blank-character field.
QChar Blank(const QString &mask);
// The mask characters, without the tail.
QString MaskCharacters(const QString &mask);

} // namespace EditMask

// A mask taken apart into the positions of the text it edits: literals that
// the user cannot change and places for one character of a class.
class TEditMask
{
public:
    explicit TEditMask(const QString &mask = QString());

    const QString &Mask() const { return m_mask; }
    bool IsEmpty() const { return m_positions.empty(); }
    int Length() const { return int(m_positions.size()); }
    bool IsLiteral(int index) const; // index from 0
    QChar Blank() const { return m_blank; }
    bool SavesLiterals() const { return m_saveLiterals; }

    // The text before anything is typed: the literals, blanks elsewhere.
    QString EmptyText() const;
    // Whether c may stand at index; stored is c after the case rule there.
    bool Accepts(int index, QChar c, QChar &stored) const;
    // The next place for a character at or after index, Length() when none.
    int NextInput(int index) const;
    // The text as stored: blanks as spaces, literals left out unless kept.
    QString StoredText(const QString &editText) const;
    // The way back: a stored text laid into the mask (literals in place,
    // characters a place refuses and missing ones as blanks).
    QString EditTextFor(const QString &storedText) const;

private:
    enum class CaseRule { None, Upper, Lower };
    struct Position
    {
        bool Literal = true;
        QChar Char; // the literal, or the mask character of the class
        CaseRule Case = CaseRule::None;
    };

    QString m_mask;
    std::vector<Position> m_positions;
    QChar m_blank = EditMask::DefaultBlank;
    bool m_saveLiterals = true;
};
