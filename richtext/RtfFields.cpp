/*
 * Reads the target out of a HYPERLINK instruction and builds an instruction from a target.
 * HyperlinkTarget walks the arguments once, each switch deciding what the next one means.
 * HyperlinkInstruction escapes what that walk unescapes; "a#b" stays one quoted address and reads
 * back the same.
 */
#include "richtext/RtfFields_p.h"

namespace RtfFields {

QString HyperlinkTarget(const QString &instruction)
{
    const QString text = instruction.trimmed();
    static const QLatin1String name("HYPERLINK");
    // The name must end at a space or the end of the text, so "HYPERLINKS x" is refused.
    if (!text.startsWith(name, Qt::CaseInsensitive) || (text.size() > name.size() && !text[name.size()].isSpace()))
        return QString();
    QString url;
    QString place;
    bool haveUrl = false;
    // What the next argument is: \l names a place, \o and \t a tip and a
    // frame; the other switches take none.
    enum class TArgument { Url, Place, Ignored } next = TArgument::Url;
    qsizetype i = name.size();
    while (i < text.size()) {
        if (text[i].isSpace()) {
            ++i;
            continue;
        }
        // A backslash before a non-letter starts an argument instead, as in an unquoted
        // \\server\share.
        if (text[i] == u'\\' && i + 1 < text.size() && text[i + 1].isLetter()) {
            const QChar letter = text[i + 1].toLower();
            next = letter == u'l'                    ? TArgument::Place
                   : letter == u'o' || letter == u't' ? TArgument::Ignored
                                                      : TArgument::Url;
            i += 2;
            continue;
        }
        QString argument;
        if (text[i] == u'"') {
            for (++i; i < text.size() && text[i] != u'"'; ++i) {
                // Other backslashes stay: "C:\dir" is kept as written.
                if (text[i] == u'\\' && i + 1 < text.size() && (text[i + 1] == u'\\' || text[i + 1] == u'"'))
                    ++i;
                argument += text[i];
            }
            ++i;
        } else {
            for (; i < text.size() && !text[i].isSpace(); ++i)
                argument += text[i];
        }
        if (next == TArgument::Place) {
            place = argument;
        } else if (next == TArgument::Url && !haveUrl) {
            url = argument;
            haveUrl = true;
        }
        // A switch governs one argument: after \o "tip" the next one can be the address again.
        next = TArgument::Url;
    }
    return place.isEmpty() ? url : url + u'#' + place;
}

QString HyperlinkInstruction(const QString &target)
{
    const auto quoted = [](QString text) -> QString {
        // Backslashes are doubled first; the other way round, those put before the quotes would be
        // doubled too.
        return u'"' + text.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\"")) + u'"';
    };
    // A place within the document goes behind the \l switch.
    if (target.startsWith(u'#'))
        return QStringLiteral("HYPERLINK \\l ") + quoted(target.mid(1));
    return QStringLiteral("HYPERLINK ") + quoted(target);
}

} // namespace RtfFields
