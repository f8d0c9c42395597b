/*
 * Walks a stretch of UTF-16 units and stops at the first character whose Unicode direction class
 * is right to left.
 */
#include "platform/text/TextDirection.h"

bool HasRightToLeft(const QString &text, qsizetype from, qsizetype length)
{
    const qsizetype end = length < 0 ? text.size() : qMin(text.size(), from + length);
    for (qsizetype i = qMax<qsizetype>(0, from); i < end; ++i) {
        char32_t c = text.at(i).unicode();
        // Nothing before Hebrew runs right to left.
        if (c < 0x0590)
            continue;
        // Both units of a pair are consumed here; a pair cut by the range's end is looked up as a
        // lone surrogate.
        if (QChar::isHighSurrogate(c) && i + 1 < end && QChar::isLowSurrogate(text.at(i + 1).unicode()))
            c = QChar::surrogateToUcs4(char16_t(c), text.at(++i).unicode());
        switch (QChar::direction(c)) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirRLI:
            return true;
        default:
            break;
        }
    }
    return false;
}
