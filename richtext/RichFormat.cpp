#include "richtext/RichFormat.h"

#include "platform/Dpi.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>

#include <cmath>

namespace RichFormat {

namespace {

constexpr int TwipsPerInch = 1440;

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

} // namespace

double TwipsToPixelsX(int twips)
{
    return double(twips) * ScreenDpi::X() / TwipsPerInch;
}

double TwipsToPixelsY(int twips)
{
    return double(twips) * ScreenDpi::Y() / TwipsPerInch;
}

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
    if (!block.isValid() || NumberingOf(block) == style)
        return;
    if (QTextList *list = block.textList())
        list->remove(block);
    if (style == nsNone)
        return;
    const QTextBlock previous = block.previous();
    const int room = style == nsBullet ? MaxBulletItems : MaxListItems;
    if (previous.isValid() && NumberingOf(previous) == style && previous.textList()->count() < room) {
        previous.textList()->add(block);
        return;
    }
    // Lists add no indent of their own: the paragraph's indents place the
    // text, as RTF gives them.
    QTextListFormat format;
    format.setStyle(ListStyleOf(style));
    format.setIndent(0);
    QTextCursor(block).createList(format);
}

} // namespace RichFormat
