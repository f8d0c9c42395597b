/*
 * Orders texts in two independent ways. The first goes through one shared ICU collator, either
 * directly or over byte keys built from it beforehand, and both routes end in the same code unit
 * tie-break so that they agree. The second compares bytes of the ANSI code page and does not touch
 * the collator.
 */
#include "platform/text/TextOrder.h"

#include "platform/text/AnsiText.h"

#include <unicode/ucol.h>

#include <cstring>
#include <memory>

namespace {

struct TCollatorClose
{
    void operator()(UCollator *collator) const { ucol_close(collator); }
};

// The PRC collation (pinyin for Han) without its reordering of scripts: Han
// characters then follow the Latin letters, as on the desktop the order comes
// from. Three levels: letters, accents, case.
UCollator *Collator()
{
    // Built on the first call, once even when several threads arrive together, and closed at
    // program exit.
    static const std::unique_ptr<UCollator, TCollatorClose> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        UCollator *c = ucol_open("zh", &status);
        // The root collator stands in when the Chinese one fails to open. The status is reset
        // first, because ICU functions return at once when handed a failed one.
        if (U_FAILURE(status))
            c = ucol_open("", &(status = U_ZERO_ERROR));
        const int32_t noReordering[] = {UCOL_REORDER_CODE_NONE};
        status = U_ZERO_ERROR;
        ucol_setReorderCodes(c, noReordering, 1, &status);
        status = U_ZERO_ERROR;
        ucol_setStrength(c, UCOL_TERTIARY);
        return std::unique_ptr<UCollator, TCollatorClose>(c);
    }();
    return collator.get();
}

const UChar *Chars(const QString &text)
{
    // ICU reads the QString's own buffer, so the pointer holds only while the text lives
    // unchanged.
    return reinterpret_cast<const UChar *>(text.utf16());
}

// The last step of the text order: equal in the collation, yet different.
int CodeUnitOrder(const QString &a, const QString &b)
{
    const int order = a.compare(b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

bool IsAscii(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() > 0x7F)
            return false;
    return true;
}

} // namespace

namespace TextOrder {

int Compare(const QString &a, const QString &b)
{
    switch (ucol_strcoll(Collator(), Chars(a), int32_t(a.size()), Chars(b), int32_t(b.size()))) {
    case UCOL_LESS:
        return -1;
    case UCOL_GREATER:
        return 1;
    default:
        return CodeUnitOrder(a, b);
    }
}

int CompareKeys(const char *keyA, int lengthA, const QString &textA, const char *keyB, int lengthB,
                const QString &textB)
{
    const int n = qMin(lengthA, lengthB);
    // An empty key skips memcmp, as its pointer need not be valid.
    const int bytes = n > 0 ? std::memcmp(keyA, keyB, size_t(n)) : 0;
    if (bytes != 0)
        return bytes < 0 ? -1 : 1;
    if (lengthA != lengthB)
        return lengthA < lengthB ? -1 : 1;
    return CodeUnitOrder(textA, textB);
}

void AppendSortKey(const QString &text, QByteArray &out)
{
    // Bytes already in out stay, so several keys can share one buffer, each starting at the old
    // end.
    const qsizetype start = out.size();
    // Keys run a few bytes per character; one retry covers the rest.
    int32_t room = int32_t(text.size()) * 4 + 16;
    out.resize(start + room);
    int32_t needed = ucol_getSortKey(Collator(), Chars(text), int32_t(text.size()),
                                     reinterpret_cast<uint8_t *>(out.data() + start), room);
    // ICU returns the full length needed, terminator included, even when the room was too small.
    if (needed > room) {
        out.resize(start + needed);
        needed = ucol_getSortKey(Collator(), Chars(text), int32_t(text.size()),
                                 reinterpret_cast<uint8_t *>(out.data() + start), needed);
    }
    // The key's terminating zero is left out.
    out.resize(start + qMax(0, needed - 1));
}

QByteArray SortKey(const QString &text)
{
    QByteArray key;
    AppendSortKey(text, key);
    return key;
}

} // namespace TextOrder

int CompareTextAnsi(const QString &a, const QString &b)
{
    // Folds to upper case, which places the signs between the two alphabets: 'a' counts as 65, so
    // '_' (95) sorts after the letters.
    const auto fold = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : int(c); };
    // ASCII has the same single bytes in code page 936, so such texts need no conversion.
    if (IsAscii(a) && IsAscii(b)) {
        const qsizetype n = qMin(a.size(), b.size());
        for (qsizetype i = 0; i < n; ++i) {
            const int d = fold(uchar(a.at(i).unicode())) - fold(uchar(b.at(i).unicode()));
            if (d != 0)
                return d;
        }
        return int(a.size() - b.size());
    }
    const AnsiString x = ToAnsi(a);
    const AnsiString y = ToAnsi(b);
    const qsizetype n = qMin(x.size(), y.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int d = fold(uchar(x.at(i))) - fold(uchar(y.at(i)));
        if (d != 0)
            return d;
    }
    return int(x.size() - y.size());
}
