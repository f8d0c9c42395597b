#include "platform/fonts/FontNames.h"

#include "platform/fonts/FontMapper.h"

#include <QFontDatabase>
#include <QHash>

#include <algorithm>

namespace FontNames {

const QStringList &TemplateFaces()
{
    static const QStringList faces{
        QStringLiteral("宋体"),      QStringLiteral("新宋体"),         QStringLiteral("黑体"),
        QStringLiteral("楷体_GB2312"), QStringLiteral("仿宋_GB2312"),    QStringLiteral("隶书"),
        QStringLiteral("幼圆"),      QStringLiteral("Arial"),          QStringLiteral("Tahoma"),
        QStringLiteral("Times New Roman"), QStringLiteral("Courier New"), QStringLiteral("MS Sans Serif")};
    return faces;
}

QString FamilyName(const QString &family)
{
    const qsizetype tag = family.indexOf(QLatin1String(" ["));
    return tag > 0 && family.endsWith(QLatin1Char(']')) ? family.left(tag) : family;
}

QList<Face> Offered()
{
    QHash<QString, int> seen; // lower-case names
    QList<Face> faces;
    const auto add = [&](const QString &name, const QString &family) {
        const QString key = name.toLower();
        if (name.isEmpty() || seen.contains(key))
            return;
        seen.insert(key, 0);
        faces.append({name, QFontDatabase::isSmoothlyScalable(family) ? TRUETYPE_FONTTYPE : 0});
    };
    for (const QString &family : QFontDatabase::families())
        add(FamilyName(family), family);
    for (const QString &face : TemplateFaces())
        add(face, FontMapper::FamilyFor(face));
    std::sort(faces.begin(), faces.end(),
              [](const Face &a, const Face &b) { return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0; });
    return faces;
}

} // namespace FontNames
