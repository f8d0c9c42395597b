#include "platform/fonts/FontMapper.h"

#include "platform/fonts/FontData.h"
#include "platform/fonts/FontNames.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QHash>
#include <QTextLayout>

#include <cmath>
#include <cstdlib>

namespace {

const char *const CjkSans = "Noto Sans CJK SC";
// The serif CJK face, for the Song and Ming faces of other makers (the 华文
// faces, PMingLiU), whose Latin letters have advances of their own.
const char *const CjkSerif = "Noto Serif CJK SC";
// The GB2312-era faces set every ASCII character half an em wide and every
// other character of GB2312 (ideographs, punctuation, Greek, Cyrillic, pinyin)
// a full em. Song (宋体), the face most templates are set in, is drawn in a
// Song face of those very advances at every size, hinted or not; the other GB
// faces (Hei, Kai, Fang Song, Ming) in a sans-serif face whose ASCII and
// ideographs have the same advances. So texts measure, wrap and paginate as
// they did where the templates were made. The cell of both is the GB faces'
// own: exactly one em high (MetricsOf).
const char *const CjkSong = "AR PL SungtiL GB";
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
    // The new Song is the Song with a fixed-pitch flag: the same glyphs.
    {"宋体", CjkSong},
    {"simsun", CjkSong},
    {"宋体-方正超大字符集", CjkSong},
    {"simsun-extb", CjkSong},
    {"新宋体", CjkSong},
    {"nsimsun", CjkSong},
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
        // The font choosers give a family back without its foundry tag
        // ("C059" for "C059 [urw]").
        for (const QString &family : QFontDatabase::families()) {
            const QString name = FontNames::FamilyName(family).toLower();
            if (!f.contains(name))
                f.insert(name, family);
        }
        return f;
    }();
    return families;
}

// The Noto CJK faces hold every character Chinese text uses.
bool IsNotoCjk(const QString &family)
{
    return family.startsWith(QLatin1String("Noto Sans CJK")) || family.startsWith(QLatin1String("Noto Serif CJK")) ||
           family.startsWith(QLatin1String("Noto Sans Mono CJK"));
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

// The last touches of a font in the Song face.
void FinishSongFont(QFont &font)
{
    if (font.family() != QLatin1String(CjkSong))
        return;
    // Its hinting is made for black and white at small sizes (its own table
    // asks for no grey up to 18 pixels), where the faces it stands for are
    // drawn in black and white too; smoothed, its strokes spill a pixel out
    // of the cell.
    if (font.pixelSize() <= 18)
        font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::NoAntialias));
    // It has no bold: the text engine emboldens it, and widens each glyph
    // by a pixel or more at screen sizes but not at a printer's. Bold GB text
    // keeps the advances of the regular face, on the screen and on paper
    // alike, as the other GB faces' bold faces do: letter spacing takes the
    // widening back.
    if (!font.bold())
        return;
    QFont regular = font;
    regular.setBold(false);
    const int widening =
        QFontMetrics(font).horizontalAdvance(QLatin1Char('M')) - QFontMetrics(regular).horizontalAdvance(QLatin1Char('M'));
    if (widening != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, -widening);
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
    if (IsNotoCjk(family) || family == QLatin1String(CjkSong))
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
    // Ideographs a Latin face lacks, and those of GBK beyond GB2312 that the
    // Song face lacks, come from the face that stands for the GB fonts, as
    // font linking gave them on the machines the templates come from, rather
    // than from whatever face the system would pick.
    if (!IsNotoCjk(font.family()))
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
    FinishSongFont(font);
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
    FinishSongFont(font);
    return font;
}

QRawFont MissingGlyphFace(const QGlyphRun &run, const QFont &font)
{
    const QRawFont face = run.rawFont();
    const QList<quint32> glyphs = run.glyphIndexes();
    if (!glyphs.contains(0u) || face.familyName() != QLatin1String(CjkSong))
        return QRawFont();
    QFont fallback = font;
    if (fallback.family() == QLatin1String(CjkSong))
        fallback.setFamilies({QString::fromUtf8(CjkHalfWidth)});
    const QRawFont box = QRawFont::fromFont(fallback);
    return box.isValid() && box.familyName() != QLatin1String(CjkSong) ? box : QRawFont();
}

QList<QGlyphRun> ShowMissingGlyphs(const QGlyphRun &run, const QFont &font)
{
    const QRawFont box = MissingGlyphFace(run, font);
    if (!box.isValid())
        return {run};
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    QList<quint32> ownGlyphs, missingGlyphs;
    QList<QPointF> ownPositions, missingPositions;
    for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
        (glyphs[i] == 0 ? missingGlyphs : ownGlyphs).append(glyphs[i]);
        (glyphs[i] == 0 ? missingPositions : ownPositions).append(positions[i]);
    }
    QList<QGlyphRun> parts;
    if (!ownGlyphs.isEmpty()) {
        QGlyphRun own = run;
        own.setGlyphIndexes(ownGlyphs);
        own.setPositions(ownPositions);
        parts.append(own);
    }
    QGlyphRun missing = run;
    missing.setRawFont(box);
    missing.setGlyphIndexes(missingGlyphs);
    missing.setPositions(missingPositions);
    missing.setUnderline(false);
    missing.setOverline(false);
    missing.setStrikeOut(false);
    parts.append(missing);
    return parts;
}

TextMetrics MetricsOf(const QFont &font)
{
    TextMetrics m;
    const QString family = font.family();
    const bool song = family == QLatin1String(CjkSong);
    if (song || family == QLatin1String(CjkHalfWidth) || family == QLatin1String(CjkSerif)) {
        // The GB faces' cell: one em. The baseline of the Song face sits
        // where Song's own does, 220 of its 256 units below the top, which
        // keeps its ideographs and descenders inside the cell. The other
        // faces' ideographs reach nine tenths of an em above the baseline, so
        // theirs sits there.
        const int em = font.pixelSize() > 0 ? font.pixelSize() : QFontMetrics(font).height();
        m.Ascent = int(std::lround(em * (song ? 220.0 / 256 : 0.9)));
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
