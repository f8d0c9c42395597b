#include "platform/fonts/FontMapper.h"

#include "platform/fonts/FontData.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHash>
#include <QTextLayout>

#include <cmath>
#include <cstdlib>

namespace {

const char *const CjkSans = "Noto Sans CJK SC";
// The serif CJK face that fontconfig gives for Chinese serif text. It stands
// for Song (宋体), the face most templates are set in: ideographs a full em
// as there, Latin letters of a serif face with advances of their own.
const char *const CjkSerif = "Noto Serif CJK SC";
// The other GB2312-era faces (Hei, Kai, Fang Song, Ming, the new Song) set
// every ASCII character half an em wide and every ideograph a full em. This
// face has the same advances, so texts measure and wrap as they did where the
// templates were made. The cell of both faces is the GB faces' own: exactly
// one em high (MetricsOf).
const char *const CjkHalfWidth = "Noto Sans Mono CJK SC";
const char *const LatinSans = "Liberation Sans";
const char *const LatinSerif = "Liberation Serif";
const char *const LatinMono = "Liberation Mono";

struct Substitute
{
    const char *Name; // lower case
    const char *Family;
};

// Liberation faces share the advances and heights of the faces they stand
// for. "Default" is the dialog face templates mean by that name.
const Substitute Substitutes[] = {
    {"宋体", CjkSerif},
    {"simsun", CjkSerif},
    {"宋体-方正超大字符集", CjkSerif},
    {"新宋体", CjkHalfWidth},
    {"nsimsun", CjkHalfWidth},
    {"仿宋_gb2312", CjkHalfWidth},
    {"仿宋", CjkHalfWidth},
    {"fangsong", CjkHalfWidth},
    {"fangsong_gb2312", CjkHalfWidth},
    {"楷体_gb2312", CjkHalfWidth},
    {"楷体", CjkHalfWidth},
    {"kaiti", CjkHalfWidth},
    {"kaiti_gb2312", CjkHalfWidth},
    {"黑体", CjkHalfWidth},
    {"simhei", CjkHalfWidth},
    {"隶书", CjkHalfWidth},
    {"lisu", CjkHalfWidth},
    {"幼圆", CjkHalfWidth},
    {"youyuan", CjkHalfWidth},
    {"mingliu", CjkHalfWidth},
    {"细明体", CjkHalfWidth},
    {"ms gothic", CjkHalfWidth},
    {"ms mincho", CjkHalfWidth},
    {"华文宋体", CjkSerif},
    {"华文中宋", CjkSerif},
    {"华文仿宋", CjkSerif},
    {"华文楷体", CjkSerif},
    {"pmingliu", CjkSerif},
    {"新细明体", CjkSerif},
    {"微软雅黑", CjkSans},
    {"microsoft yahei", CjkSans},
    {"华文细黑", CjkSans},
    {"华文黑体", CjkSans},
    {"tahoma", LatinSans},
    {"ms sans serif", LatinSans},
    {"microsoft sans serif", LatinSans},
    {"ms shell dlg", LatinSans},
    {"ms shell dlg 2", LatinSans},
    {"default", LatinSans},
    {"small fonts", LatinSans},
    {"system", LatinSans},
    {"arial", LatinSans},
    {"arial narrow", LatinSans},
    {"arial black", LatinSans},
    {"helvetica", LatinSans},
    {"verdana", LatinSans},
    {"segoe ui", LatinSans},
    {"trebuchet ms", LatinSans},
    {"century gothic", LatinSans},
    {"times new roman", LatinSerif},
    {"times", LatinSerif},
    {"ms serif", LatinSerif},
    {"roman", LatinSerif},
    {"georgia", LatinSerif},
    {"book antiqua", LatinSerif},
    {"garamond", LatinSerif},
    {"courier new", LatinMono},
    {"courier", LatinMono},
    {"lucida console", LatinMono},
    {"consolas", LatinMono},
    {"fixedsys", LatinMono},
    {"terminal", LatinMono},
};

const QHash<QString, QString> &SubstituteTable()
{
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        for (const Substitute &s : Substitutes)
            t.insert(QString::fromUtf8(s.Name), QString::fromUtf8(s.Family));
        return t;
    }();
    return table;
}

// Installed families, looked up without regard to case. Built once: asking
// the font database is slow and the set does not change while we run.
const QHash<QString, QString> &InstalledFamilies()
{
    static const QHash<QString, QString> families = [] {
        QHash<QString, QString> f;
        for (const QString &family : QFontDatabase::families())
            f.insert(family.toLower(), family);
        return f;
    }();
    return families;
}

QFont BaseFont(const QString &family)
{
    QFont font(family);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferDefault | QFont::NoSubpixelAntialias));
    font.setKerning(false); // GDI text advances per character
    // Whole-pixel advances, as GDI lays out text, so that drawn lines are as
    // wide as the sum of their measured characters.
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

} // namespace

namespace FontMapper {

QString FamilyFor(const QString &name)
{
    QString key = name.trimmed();
    if (key.startsWith(QLatin1Char('@')))
        key.remove(0, 1);
    key = key.toLower();
    const auto &installed = InstalledFamilies();
    if (auto it = installed.constFind(key); it != installed.constEnd())
        return it.value();
    const auto &table = SubstituteTable();
    if (auto it = table.constFind(key); it != table.constEnd())
        return it.value();
    return QString::fromUtf8(CjkSans);
}

bool IsCjkSymbol(char16_t c)
{
    return c == 0x203B || (c >= 0x2100 && c <= 0x21FF) || (c >= 0x2460 && c <= 0x27BF) ||
           (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFFEF);
}

bool CjkCompanion(const QFont &font, QFont &companion)
{
    const QString family = font.family();
    if (family.startsWith(QLatin1String("Noto Sans CJK")) || family.startsWith(QLatin1String("Noto Serif CJK")) ||
        family.startsWith(QLatin1String("Noto Sans Mono CJK")))
        return false;
    companion = font;
    companion.setFamilies({QString::fromUtf8(CjkHalfWidth)});
    return true;
}

void FormatCjkSymbols(QTextLayout &layout, const QFont &companion)
{
    const QString text = layout.text();
    QList<QTextLayout::FormatRange> ranges;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!IsCjkSymbol(text[i].unicode()))
            continue;
        if (!ranges.isEmpty() && ranges.last().start + ranges.last().length == i) {
            ++ranges.last().length;
            continue;
        }
        QTextLayout::FormatRange range;
        range.start = int(i);
        range.length = 1;
        range.format.setFont(companion);
        ranges.append(range);
    }
    if (!ranges.isEmpty())
        layout.setFormats(ranges);
}

QFont ToQFont(const FontData &data, int dpi)
{
    QFont font = BaseFont(FamilyFor(data.Name));
    // Ideographs a Latin face lacks come from the face that stands for the
    // GB fonts, as font linking gave them on the machines the templates come
    // from, rather than from whatever face the system would pick.
    QFont cjk;
    if (CjkCompanion(font, cjk))
        font.setFamilies({font.family(), QString::fromUtf8(CjkHalfWidth)});
    font.setPixelSize(qMax(1, data.PixelsAt(dpi)));
    font.setBold(data.IsBold());
    font.setItalic(data.IsItalic());
    font.setUnderline(data.IsUnderline());
    font.setStrikeOut(data.IsStrikeOut());
    if (data.Pitch == fpFixed) {
        font.setFixedPitch(true);
        font.setStyleHint(QFont::TypeWriter);
    }
    return font;
}

QFont FromLogicalFont(const QString &faceName, int height, int weight, bool italic, bool underline, bool strikeOut,
                      bool fixedPitch)
{
    QFont font = BaseFont(FamilyFor(faceName));
    int pixels = std::abs(height);
    if (height > 0) {
        // A cell height: scale the character size by the face's em share of
        // ascent plus descent.
        QFont probe = font;
        probe.setPixelSize(100);
        const qreal cell = QFontMetricsF(probe).ascent() + QFontMetricsF(probe).descent();
        if (cell > 0)
            pixels = int(std::lround(height * 100.0 / cell));
    }
    font.setPixelSize(qMax(1, pixels == 0 ? 12 : pixels));
    font.setWeight(weight >= 600 ? QFont::Bold : QFont::Normal);
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setStrikeOut(strikeOut);
    if (fixedPitch) {
        font.setFixedPitch(true);
        font.setStyleHint(QFont::TypeWriter);
    }
    return font;
}

TextMetrics MetricsOf(const QFont &font)
{
    TextMetrics m;
    if (font.family() == QLatin1String(CjkHalfWidth) || font.family() == QLatin1String(CjkSerif)) {
        // The GB faces' cell: one em. The baseline sits where these faces'
        // ideographs, which reach nine tenths of an em above it, start at the
        // top of the cell, so text placed by its top stays inside its cell.
        const int em = font.pixelSize() > 0 ? font.pixelSize() : QFontMetrics(font).height();
        m.Ascent = int(std::lround(em * 0.9));
        m.Descent = em - m.Ascent;
        m.AverageCharWidth = em / 2;
        return m;
    }
    const QFontMetrics metrics(font);
    m.Ascent = metrics.ascent();
    m.Descent = metrics.descent();
    m.AverageCharWidth = metrics.averageCharWidth();
    return m;
}

} // namespace FontMapper
