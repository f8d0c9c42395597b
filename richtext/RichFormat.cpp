/*
 * Converts between twips and screen pixels, and keeps paragraph numbering in Qt lists, from which
 * it also builds the label and plain text of each block. A numbering style maps to a Qt list style
 * when a list is made and is read back from the block's list later, so the document itself holds
 * all the state. What Qt's list format has no field for, the first number and the outline level,
 * is stored as extra properties, left out when they have their default value. Item labels are put
 * together from those properties, the affixes and the item's position in its list.
 */
#include "richtext/RichFormat.h"

#include "platform/Dpi.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <cmath>
#include <utility>

namespace RichFormat {

namespace {

constexpr int TwipsPerInch = 1440;

// nsBullet ends in the default branch and becomes a disc. NumberingOf goes the other way and
// reports circles and squares as nsBullet too, so the exact bullet shape does not survive a round
// trip through TNumberingStyle.
QTextListFormat::Style ListStyleOf(TNumberingStyle style)
{
    switch (style) {
    case nsArabicNumbers:
        return QTextListFormat::ListDecimal;
    case nsLoCaseLetter:
        return QTextListFormat::ListLowerAlpha;
    case nsUpCaseLetter:
        return QTextListFormat::ListUpperAlpha;
    case nsLoCaseRoman:
        return QTextListFormat::ListLowerRoman;
    case nsUpCaseRoman:
        return QTextListFormat::ListUpperRoman;
    default:
        return QTextListFormat::ListDisc;
    }
}

// Base 26 without a zero digit, hence the number - 1 in both places: 26 gives "z", 27 gives "aa",
// 28 gives "ab". Zero or less gives an empty string.
QString Letters(int number, bool upper)
{
    QString text;
    for (; number > 0; number = (number - 1) / 26)
        text.prepend(QChar(char16_t((upper ? u'A' : u'a') + (number - 1) % 26)));
    return text;
}

// Takes the largest step that still fits, again and again. The table must stay in descending order
// with the subtractive pairs in it: 1994 goes m, cm, xc, iv.
QString Roman(int number, bool upper)
{
    static const struct
    {
        int Value;
        const char *Digits;
    } steps[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
                 {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
    QString text;
    for (const auto &step : steps) {
        for (; number >= step.Value; number -= step.Value)
            text += QLatin1String(step.Digits);
    }
    return upper ? text.toUpper() : text;
}

} // namespace

double TwipsToPixelsX(int twips)
{
    return double(twips) * ScreenDpi::X() / TwipsPerInch;
}

double TwipsToPixelsY(int twips)
{
    return double(twips) * ScreenDpi::Y() / TwipsPerInch;
}

// Rounds to the nearest twip; truncating could lose one twip when a converted value comes back a
// hair below the whole number.
int PixelsToTwipsX(double pixels)
{
    return int(std::lround(pixels * TwipsPerInch / ScreenDpi::X()));
}

int PixelsToTwipsY(double pixels)
{
    return int(std::lround(pixels * TwipsPerInch / ScreenDpi::Y()));
}

bool IsObject(const QTextFormat &format)
{
    return format.objectType() == ObjectType;
}

TNumberingStyle NumberingOf(const QTextBlock &block)
{
    const QTextList *list = block.textList();
    if (!list)
        return nsNone;
    switch (list->format().style()) {
    case QTextListFormat::ListDecimal:
        return nsArabicNumbers;
    case QTextListFormat::ListLowerAlpha:
        return nsLoCaseLetter;
    case QTextListFormat::ListUpperAlpha:
        return nsUpCaseLetter;
    case QTextListFormat::ListLowerRoman:
        return nsLoCaseRoman;
    case QTextListFormat::ListUpperRoman:
        return nsUpCaseRoman;
    default:
        return nsBullet;
    }
}

void SetNumbering(QTextBlock block, TNumberingStyle style)
{
    // A block already in the style keeps its list, and with it that list's start, level and
    // affixes.
    if (!block.isValid() || NumberingOf(block) == style)
        return;
    if (QTextList *list = block.textList())
        list->remove(block);
    if (style == nsNone)
        return;
    const QTextBlock previous = block.previous();
    const int room = style == nsBullet ? MaxBulletItems : MaxListItems;
    // The style is not nsNone here, so a match means the previous block has a list and textList()
    // is not null. With 64 bullets in that list, the next block starts a new one.
    if (previous.isValid() && NumberingOf(previous) == style && previous.textList()->count() < room) {
        previous.textList()->add(block);
        return;
    }
    StartList(block, style, 0, 1);
}

QTextList *StartList(QTextBlock block, TNumberingStyle style, int level, int start, const TNumberAffixes &affixes)
{
    if (QTextList *list = block.textList())
        list->remove(block);
    // Lists add no indent of their own: the paragraph's indents place the
    // text, as RTF gives them.
    QTextListFormat format;
    format.setStyle(ListStyleOf(style));
    format.setIndent(0);
    if (level > 0)
        format.setProperty(ListOutlineLevel, level);
    // Zero is a real start and is stored; only 1 is left out.
    if (const int first = qBound(0, start, MaxListStart); first != 1)
        format.setProperty(ListFirstNumber, first);
    // Qt draws the number between these; a list that has neither shows
    // "1.", and keeps no property for it.
    if (affixes != TNumberAffixes()) {
        const TNumberAffixes fitted = FitAffixes(affixes);
        format.setNumberPrefix(fitted.Before);
        format.setNumberSuffix(fitted.After);
    }
    return QTextCursor(block).createList(format);
}

int ListStart(const QTextList &list)
{
    const QTextListFormat format = list.format();
    // A plain intProperty would give 0 for a missing property, the same as a stored start of 0.
    return format.hasProperty(ListFirstNumber) ? format.intProperty(ListFirstNumber) : 1;
}

int ListLevel(const QTextList &list)
{
    return list.format().intProperty(ListOutlineLevel);
}

TNumberAffixes NumberAffixes(const QTextList &list)
{
    const QTextListFormat format = list.format();
    TNumberAffixes affixes;
    if (format.hasProperty(QTextFormat::ListNumberPrefix))
        affixes.Before = format.numberPrefix();
    // A missing suffix leaves the default "."; one set to empty replaces it, so the number stands
    // bare.
    if (format.hasProperty(QTextFormat::ListNumberSuffix))
        affixes.After = format.numberSuffix();
    return FitAffixes(std::move(affixes));
}

TNumberAffixes FitAffixes(TNumberAffixes affixes)
{
    const auto hold = [](QString &text, qsizetype room) {
        if (text.size() <= room)
            return;
        // If the last unit kept would be the first half of a surrogate pair, it goes too. The room
        // > 0 test keeps the index valid when Before has used up all the room.
        text.truncate(room > 0 && text[room - 1].isHighSurrogate() ? room - 1 : room);
    };
    hold(affixes.Before, MaxAffixLength);
    // Must follow the cut of Before, whose final size decides what is left: 250 units before leave
    // 4 after.
    hold(affixes.After, MaxAffixLength - affixes.Before.size());
    return affixes;
}

QString NumberText(TNumberingStyle style, int number)
{
    switch (style) {
    case nsLoCaseLetter:
    case nsUpCaseLetter:
        // Letters count from a; a list starting at 0 has no letter for it.
        return number > 0 ? Letters(number, style == nsUpCaseLetter) : QString::number(number);
    case nsLoCaseRoman:
    case nsUpCaseRoman:
        // The numeral table ends at 1000, so larger numbers would only pile up m's; from 4000 on,
        // as for 0, plain digits are shown.
        return number > 0 && number < 4000 ? Roman(number, style == nsUpCaseRoman) : QString::number(number);
    default:
        return QString::number(number);
    }
}

QString ItemText(const QTextBlock &block)
{
    const QTextList *list = block.textList();
    const TNumberingStyle style = NumberingOf(block);
    if (!list || style == nsNone || style == nsBullet)
        return QString();
    const TNumberAffixes affixes = NumberAffixes(*list);
    // itemNumber counts from 0: in a lower-case roman list starting at 3, the second item is 3 +
    // 1, "iv".
    return affixes.Before + NumberText(style, ListStart(*list) + list->itemNumber(block)) + affixes.After;
}

QString ShownText(const QTextDocument &document)
{
    QString text;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // Only the first block is at position 0, so the break goes between paragraphs and none
        // trails the last.
        if (block.position() > 0)
            text += QStringLiteral("\r\n");
        if (const QTextList *list = block.textList()) {
            // The bullet Qt draws for the list's style.
            switch (NumberingOf(block) == nsBullet ? list->format().style() : QTextListFormat::ListStyleUndefined) {
            // Numbered lists arrive here because the switch swaps their style for this value.
            case QTextListFormat::ListStyleUndefined:
                text += ItemText(block);
                break;
            case QTextListFormat::ListCircle:
                text += QChar(0x25E6);
                break;
            case QTextListFormat::ListSquare:
                text += QChar(0x25AA);
                break;
            default:
                text += QChar(0x2022);
                break;
            }
            text += u' ';
        }
        AppendPlainText(text, block);
    }
    return text;
}

void AppendPlainText(QString &text, const QTextBlock &block)
{
    // A block's text has no paragraph end in it, which is why ShownText adds those breaks itself;
    // LineSeparator is a line break inside the paragraph.
    for (const QChar c : block.text()) {
        if (c == QChar::ObjectReplacementCharacter)
            continue;
        if (c == QChar::LineSeparator)
            text += QStringLiteral("\r\n");
        else
            text += c;
    }
}

} // namespace RichFormat
