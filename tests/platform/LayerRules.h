#pragma once

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

// The order of the layers and the rules that keep includes and names going
// down it, shared by the check of the sources and the check of the tests.
// Every folder of the source tree is a layer that may include only the
// layers listed before it (and itself): an include that points up the list
// would tie a lower library to a higher one.
namespace LayerRules {

// Lower layers first. The inspector stands below the wizard, which publishes
// into the inspector; the designer's main window opens the wizard. The
// platform's rooms are layers of their own above the files at its root, which
// every room uses: texts and code pages, datasets, fonts, pictures (whose
// metafiles name fonts), the canvas (which draws pictures), the PDF writer
// (a canvas of its own) and the printers (which record and write PDF).
inline const QStringList &Layers()
{
    static const QStringList layers = {
        "platform",        "platform/text", "platform/data",  "platform/fonts", "platform/picture",
        "platform/canvas", "platform/pdf",  "platform/print", "calc",           "model",
        "stream",          "richtext",      "render",         "sheet",          "services",
        "print",           "inspector",     "wizard",         "designer"};
    return layers;
}

// The layer a path inside the source tree belongs to (the deepest folder of
// the list that holds it); empty for none.
inline QString LayerOf(const QString &relativePath)
{
    QString best;
    for (const QString &layer : Layers()) {
        if (relativePath.startsWith(layer + u'/') && layer.size() > best.size())
            best = layer;
    }
    return best;
}

inline int RankOf(const QString &layer)
{
    return int(Layers().indexOf(layer));
}

// A source text without its comments, and its string and character literals
// emptied ("" and ''): what is left are the names and braces the code
// holds. Read in one pass, so that a "//" inside a text or a quote inside a
// comment is what it is; a quote inside a number (1'000) separates digits.
inline QString CodeOf(const QString &text)
{
    QString code;
    code.reserve(text.size());
    const qsizetype n = text.size();
    const auto at = [&](qsizetype i) { return i < n ? text.at(i) : QChar(); };
    qsizetype i = 0;
    // Past the literal that opens at i with the quote `quote`.
    const auto skipLiteral = [&](QChar quote) {
        for (++i; i < n && text.at(i) != quote && text.at(i) != u'\n'; ++i) {
            if (text.at(i) == u'\\')
                ++i;
        }
        ++i;
    };
    while (i < n) {
        const QChar c = text.at(i);
        if (c == u'/' && at(i + 1) == u'/') {
            while (i < n && text.at(i) != u'\n')
                ++i;
        } else if (c == u'/' && at(i + 1) == u'*') {
            const qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            code += u' ';
        } else if (c == u'"') {
            skipLiteral(c);
            code += QLatin1String("\"\"");
        } else if (c == u'\'') {
            qsizetype word = code.size();
            while (word > 0 && (code.at(word - 1).isLetterOrNumber() || code.at(word - 1) == u'_'))
                --word;
            if (word < code.size() && code.at(word).isDigit()) {
                ++i; // a digit separator
            } else {
                skipLiteral(c);
                code += QLatin1String("''");
            }
        } else {
            code += c;
            ++i;
        }
    }
    return code;
}

struct TSourceFile
{
    QString Relative; // path inside the tree the check reads
    QString Layer;
    QString Text;
    QString Code; // without comments and string literals
};

inline TSourceFile MakeSourceFile(const QString &relative, const QString &layer, const QString &text)
{
    return {relative, layer, text, CodeOf(text)};
}

// "file includes target" for every quoted include of a file that points to a
// layer above the file's own; layerOfTarget places an include's target
// (empty: a sibling header of the same folder, outside every layer).
inline QStringList UpwardIncludes(const TSourceFile &file, const std::function<QString(const QString &)> &layerOfTarget)
{
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s+\"([^\"]+)\""),
                                            QRegularExpression::MultilineOption);
    QStringList violations;
    auto matches = include.globalMatch(file.Text);
    while (matches.hasNext()) {
        const QString target = matches.next().captured(1);
        const QString targetLayer = layerOfTarget(target);
        if (!targetLayer.isEmpty() && RankOf(targetLayer) > RankOf(file.Layer))
            violations.append(file.Relative + QStringLiteral(" includes ") + target);
    }
    return violations;
}

// The type and namespace names a text declares at file scope: classes,
// structs and unions it defines, enumerations, aliases and named namespaces
// (as "Name::": a namespace is named only to reach into it, and a member
// elsewhere may share its name). A forward declaration declares nothing; a
// type nested in a class or inside a named namespace is reached only
// through that class's or that namespace's name, which is what counts.
inline QSet<QString> DeclaredNames(const QString &code)
{
    static const QRegularExpression preprocessor(QStringLiteral("^\\s*#[^\\n]*"), QRegularExpression::MultilineOption);
    static const QRegularExpression classHead(
        QStringLiteral("\\b(?:class|struct|union)\\s+(?:[A-Z_]+\\s+)?(\\w+)\\s*(?:final\\s*)?(?::[^:].*)?$"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression enumHead(
        QStringLiteral("\\benum\\s+(?:(?:class|struct)\\s+)?(\\w+)\\s*(?::[^:][^{;]*)?$"));
    static const QRegularExpression aliasHead(QStringLiteral("\\busing\\s+(\\w+)\\s*=.*$"),
                                              QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression namedNamespace(QStringLiteral("\\bnamespace\\s+(\\w+)\\s*$"));
    static const QRegularExpression openScope(QStringLiteral("(?:\\bnamespace|\\bextern\\s*\"\")\\s*$"));

    const QString text = QString(code).remove(preprocessor);
    QSet<QString> names;
    // Per open brace: does it keep its contents at file scope (an unnamed
    // namespace, a linkage block)?
    QList<bool> fileScope;
    const auto atFileScope = [&] { return !fileScope.contains(false); };
    qsizetype headStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'{' && c != u';' && c != u'}')
            continue;
        const QString head = text.mid(headStart, i - headStart).trimmed();
        headStart = i + 1;
        if (c == u'}') {
            if (!fileScope.isEmpty())
                fileScope.removeLast();
            continue;
        }
        if (atFileScope()) {
            QRegularExpressionMatch match;
            if (c == u'{' && (match = classHead.match(head)).hasMatch())
                names.insert(match.captured(1));
            else if ((match = enumHead.match(head)).hasMatch())
                names.insert(match.captured(1));
            else if (c == u';' && (match = aliasHead.match(head)).hasMatch())
                names.insert(match.captured(1));
            else if (c == u'{' && (match = namedNamespace.match(head)).hasMatch())
                names.insert(match.captured(1) + QLatin1String("::"));
        }
        if (c == u'{')
            fileScope.append(openScope.match(head).hasMatch());
    }
    return names;
}

// The layer that declares each name in its headers; a name declared in
// several layers belongs to the lowest.
inline QHash<QString, int> DeclaringLayers(const QList<TSourceFile> &files)
{
    QHash<QString, int> layers;
    for (const TSourceFile &file : files) {
        if (!file.Relative.endsWith(QLatin1String(".h")))
            continue;
        const int layer = RankOf(file.Layer);
        for (const QString &name : DeclaredNames(file.Code)) {
            if (!layers.contains(name) || layers.value(name) > layer)
                layers.insert(name, layer);
        }
    }
    return layers;
}

// The names a text uses on their own: a name after ".", "->" or a
// qualifier's "::" is a member of something else. A name followed by "::"
// is listed with it as well ("Name::"), the way namespaces are declared.
inline QSet<QString> Identifiers(const QString &code)
{
    static const QRegularExpression identifier(QStringLiteral("\\b[A-Za-z_]\\w*\\b"));
    // The last character before `at` that is not white space, and where.
    const auto previous = [&code](qsizetype at) {
        while (at > 0 && code.at(at - 1).isSpace())
            --at;
        return at > 0 ? at - 1 : qsizetype(-1);
    };
    const auto charAt = [&code](qsizetype at) { return at >= 0 ? code.at(at) : QChar(); };
    QSet<QString> names;
    auto matches = identifier.globalMatch(code);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const qsizetype before = previous(match.capturedStart(0));
        const QChar last = charAt(before);
        if (last == u'.' || (last == u'>' && charAt(before - 1) == u'-'))
            continue;
        if (last == u':' && charAt(before - 1) == u':') {
            const QChar qualifier = charAt(previous(before - 1));
            if (qualifier.isLetterOrNumber() || qualifier == u'_' || qualifier == u'>')
                continue;
        }
        names.insert(match.captured(0));
        qsizetype after = match.capturedEnd(0);
        while (after < code.size() && code.at(after).isSpace())
            ++after;
        if (code.mid(after, 2) == QLatin1String("::"))
            names.insert(match.captured(0) + QLatin1String("::"));
    }
    return names;
}

// "file names X of layer" for every name a file uses that a layer above its
// own declares. A name the file declares itself (a helper in an unnamed
// namespace that shares its name with one above) is its own.
inline QStringList UpwardNames(const QList<TSourceFile> &files)
{
    const QHash<QString, int> declared = DeclaringLayers(files);
    QStringList violations;
    for (const TSourceFile &file : files) {
        const int own = RankOf(file.Layer);
        const QSet<QString> local = DeclaredNames(file.Code);
        for (const QString &name : Identifiers(file.Code)) {
            if (local.contains(name))
                continue;
            const int layer = declared.value(name, -1);
            if (layer > own)
                violations.append(file.Relative + QStringLiteral(" names ") + name + QStringLiteral(" of ") +
                                  Layers().at(layer));
        }
    }
    violations.sort();
    return violations;
}

} // namespace LayerRules
