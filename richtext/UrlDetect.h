#pragma once

#include <QList>
#include <QString>

#include <functional>

class QUrl;

// Links in rich text: what the control recognises as one, and the one way a
// click may open one.
struct TUrlRange
{
    int Start; // character positions in the text searched, End exclusive
    int End;
    bool operator==(const TUrlRange &) const = default;
};

// The links of a text: scheme-prefixed ones (http:, https:, ftp:, file:,
// mailto:, news:, ...) and "www." names; trailing punctuation is not part
// of a link.
QList<TUrlRange> FindUrls(const QString &text);

// Opens a link's text with the system's handler, but only for http, https and
// mailto links ("www." names open as http); anything else is refused, so a
// click never runs a program or opens a local file. Answers whether it
// was handed on.
bool OpenUrlText(const QString &text);

// The opener behind OpenUrlText; tests replace it. nullptr restores the
// system's (QDesktopServices).
using TUrlOpener = std::function<bool(const QUrl &url)>;
void SetUrlOpener(TUrlOpener opener);
