#pragma once

#include <QByteArray>
#include <QString>

// The order of texts that the templates' users sort by: the order of a
// Chinese (PRC) desktop, fixed whatever this machine's locale is. Symbols,
// digits and Latin letters come first (lower case before upper case of the
// same letter), then Han characters by their pinyin reading. Texts that read
// alike in that order but differ compare by their code units last, so that
// only equal texts are equal.
namespace TextOrder {

// Negative, zero or positive.
int Compare(const QString &a, const QString &b);

// A key whose byte order (memcmp, shorter first on a common prefix) is the
// order of Compare up to that last step: texts with equal keys are then told
// apart by their code units. Built once per text when many comparisons follow.
QByteArray SortKey(const QString &text);
// Appends the key's bytes (no terminator) to out.
void AppendSortKey(const QString &text, QByteArray &out);
// The order of two keys (then of their texts when the keys are equal), as
// Compare orders the texts.
int CompareKeys(const char *keyA, int lengthA, const QString &textA, const char *keyB, int lengthB,
                const QString &textB);

} // namespace TextOrder

// The ANSI text order of the auto-filter: both texts in code page 936, ASCII
// letters compared without regard to case, every other byte by its value.
// Negative, zero or positive.
int CompareTextAnsi(const QString &a, const QString &b);
