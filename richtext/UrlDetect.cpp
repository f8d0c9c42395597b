/*
 * Finds links in plain text by pattern and opens a clicked one through a replaceable opener.
 * FindUrls only reports ranges and accepts more schemes than OpenUrlText will hand on, so a marked
 * link may still be refused. The opener is shared by the whole process.
 */
#include "richtext/UrlDetect.h"

#include <QDesktopServices>
#include <QRegularExpression>
#include <QUrl>

namespace {

TUrlOpener &Opener()
{
    static TUrlOpener opener;
    return opener;
}

} // namespace

QList<TUrlRange> FindUrls(const QString &text)
{
    // Built once and kept. Ideographic punctuation and full-width forms end a link, as blanks,
    // quotes and angle brackets do.
    static const QRegularExpression pattern(
        QStringLiteral("\\b(?:(?:https?|ftp|file|mailto|news|nntp|telnet|gopher|wais|prospero):|www\\.)"
                       "[^\\s<>\"{}|\\\\^`\\x{3000}-\\x{303F}\\x{FF00}-\\x{FFEF}]+"),
        QRegularExpression::CaseInsensitiveOption);
    // Matches come left to right without overlap, so the ranges are sorted.
    QList<TUrlRange> ranges;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        int start = int(match.capturedStart());
        int end = int(match.capturedEnd());
        // Punctuation that ends a sentence is not part of the link.
        while (end > start && QStringLiteral(".,;:!?)]'").contains(text[end - 1]))
            --end;
        const QString link = text.mid(start, end - start);
        // A bare scheme ("http:") is no link.
        if (link.endsWith(u':') || link.compare(QStringLiteral("www."), Qt::CaseInsensitive) == 0)
            continue;
        ranges.append({start, end});
    }
    return ranges;
}

bool OpenUrlText(const QString &text)
{
    QString candidate = text.trimmed();
    if (candidate.startsWith(QStringLiteral("www."), Qt::CaseInsensitive))
        candidate.prepend(QStringLiteral("http://"));
    const QUrl url(candidate, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        QString host = url.host();
        while (host.endsWith(u'.'))
            host.chop(1);
        if (host.isEmpty() || host.compare(QLatin1String("www"), Qt::CaseInsensitive) == 0)
            return false;
    } else if (scheme != QLatin1String("mailto")) {
        return false;
    }
    // An empty function counts as none, so the system's handler takes over.
    if (Opener())
        return Opener()(url);
    return QDesktopServices::openUrl(url);
}

void SetUrlOpener(TUrlOpener opener)
{
    Opener() = std::move(opener);
}
