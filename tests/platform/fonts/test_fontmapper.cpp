#include <gtest/gtest.h>

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QRawFont>
#include <QStringList>
#include <QTextLayout>

#include "platform/fonts/FontData.h"
#include "platform/fonts/FontMapper.h"
#include "platform/fonts/FontNames.h"

TEST(FontMapper, WindowsNamesMapToInstalledFamilies)
{
    const QStringList installed = QFontDatabase::families();
    struct Case
    {
        const char *Name;
        const char *Expected;
    };
    const Case cases[] = {
        {"宋体", "AR PL SungtiL GB"},
        {"SimSun", "AR PL SungtiL GB"},
        {"新宋体", "AR PL SungtiL GB"},
        {"NSimSun", "AR PL SungtiL GB"},
        {"宋体-方正超大字符集", "AR PL SungtiL GB"},
        {"SimSun-ExtB", "AR PL SungtiL GB"},
        {"华文宋体", "Noto Serif CJK SC"},
        {"黑体", "Noto Sans Mono CJK SC"},
        {"楷体_GB2312", "Noto Sans Mono CJK SC"},
        {"仿宋_GB2312", "Noto Sans Mono CJK SC"},
        {"微软雅黑", "Noto Sans CJK SC"},
        {"Tahoma", "Liberation Sans"},
        {"MS Sans Serif", "Liberation Sans"},
        {"ms sans serif", "Liberation Sans"},
        {"Arial", "Liberation Sans"},
        {"Small Fonts", "Liberation Sans"},
        {"Default", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},
        {"@宋体", "AR PL SungtiL GB"},
        {"No Such Face 123", "Noto Sans CJK SC"},
        {"", "Noto Sans CJK SC"},
    };
    for (const Case &c : cases) {
        const QString name = QString::fromUtf8(c.Name);
        const QString family = FontMapper::FamilyFor(name);
        EXPECT_TRUE(installed.contains(family)) << c.Name << " -> " << family.toStdString();
        // Names this machine happens to have stay themselves.
        if (!installed.contains(name, Qt::CaseInsensitive) && !name.startsWith('@')) {
            EXPECT_EQ(family, QString::fromUtf8(c.Expected)) << c.Name;
        }
    }
    // An installed family keeps its own name, whatever the case it is asked in.
    EXPECT_EQ(FontMapper::FamilyFor("liberation serif"), QString("Liberation Serif"));
    // A family as the font choosers give it back, without fontconfig's
    // foundry tag ("C059" for "C059 [urw]"), is drawn in that family.
    for (const QString &family : installed) {
        const QString name = FontNames::FamilyName(family);
        EXPECT_EQ(FontNames::FamilyName(FontMapper::FamilyFor(name)), name) << family.toStdString();
    }
}

TEST(FontMapper, QFontTakesSizeStylesAndThePrinterResolution)
{
    FontData data;
    data.Name = "Tahoma";
    data.Size = 9;
    data.Style = fsBold | fsItalic | fsUnderline | fsStrikeOut;
    const QFont screen = FontMapper::ToQFont(data, 96);
    EXPECT_EQ(screen.pixelSize(), 12); // 9 pt at 96 dpi, the -Height of the data
    EXPECT_EQ(screen.pixelSize(), -data.Height());
    EXPECT_TRUE(screen.bold());
    EXPECT_TRUE(screen.italic());
    EXPECT_TRUE(screen.underline());
    EXPECT_TRUE(screen.strikeOut());
    EXPECT_EQ(QFontInfo(screen).family(), QString("Liberation Sans"));

    EXPECT_EQ(FontMapper::ToQFont(data, 600).pixelSize(), 75);
    data.Size = 10;
    data.Style = 0;
    data.Pitch = fpFixed;
    const QFont fixed = FontMapper::ToQFont(data, 96);
    EXPECT_EQ(fixed.pixelSize(), 13); // 13.33 rounds down
    EXPECT_FALSE(fixed.bold());
    EXPECT_TRUE(fixed.fixedPitch());
}

// Where the templates were made, the GB faces set every ASCII character half
// an em wide and every other character of GB2312 (ideographs, CJK
// punctuation, Greek, pinyin, symbols) a full em, in a cell one em high; Song
// (宋体), the face most templates are set in, above all. Texts here measure
// as they did there, at every size: Latin letters of one advance, whatever
// their shapes.
TEST(FontMapper, GbFacesSetAsciiInHalfAnEmAndTheRestOfGb2312InAnEm)
{
    struct Text
    {
        const char *Chars;
        bool SongOnly = false; // the sans-serif face sets these proportionally
    };
    const Text texts[] = {
        {"iiii"},
        {"MMMM"},
        {"1234"},
        {"WWW.ill"},
        {"~!@#$%^&*()_+{}|:\"<>?`-=[]\\;',./ "},
        {"超声报告"},
        {"B超12cm,肝脏"},
        {"，。、：（）【】"},
        {"α°±×÷“”№※①→", true},
    };
    struct Face
    {
        const char *Name;
        bool Song; // drawn in the Song face, with Song's cell
    };
    const Face faces[] = {{"宋体", true}, {"SimSun", true}, {"新宋体", true}, {"宋体-方正超大字符集", true},
                          {"黑体", false}, {"楷体_GB2312", false}};
    for (const Face &face : faces) {
        for (const int size : {9, 11, 12, 18, 36, 72}) {
            FontData data;
            data.Name = QString::fromUtf8(face.Name);
            data.Size = size;
            const QFont font = FontMapper::ToQFont(data, 96);
            const int em = data.PixelsAt(96);
            SCOPED_TRACE(std::string(face.Name) + " at " + std::to_string(em) + " pixels");
            if (face.Song) {
                EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("AR PL SungtiL GB"));
            }
            const QFontMetrics fm(font);
            // Half an em in whole pixels, as the hinted face rounds it.
            const int half = fm.horizontalAdvance(QLatin1Char('i'));
            EXPECT_LE(std::abs(2 * half - em), 1);
            for (const Text &text : texts) {
                if (text.SongOnly && !face.Song)
                    continue;
                const QString chars = QString::fromUtf8(text.Chars);
                int width = 0;
                for (const QChar c : chars)
                    width += c.unicode() < 0x80 ? half : em;
                EXPECT_EQ(fm.horizontalAdvance(chars), width) << text.Chars;
            }
            if (em % 2 == 0) {
                for (const char *latin : {"iiii", "MMMM", "1234"})
                    EXPECT_EQ(fm.horizontalAdvance(QLatin1String(latin)), 2 * em) << latin;
            }
            const FontMapper::TextMetrics m = FontMapper::MetricsOf(font);
            EXPECT_EQ(m.Height(), em);
            EXPECT_EQ(m.AverageCharWidth, em / 2);
        }
    }

    // Ideographs of GBK beyond GB2312 (names of people and places) that the
    // Song face lacks come from the half-width face, a full em wide too.
    {
        const QFont song = FontMapper::ToQFont(FontData(), 96);
        EXPECT_EQ(QFontMetrics(song).horizontalAdvance(QStringLiteral("王\u9555基")), 36);
        QTextLayout layout(QStringLiteral("王\u9555基"), song);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        QStringList faces;
        for (const QGlyphRun &run : layout.glyphRuns())
            faces << run.rawFont().familyName();
        EXPECT_TRUE(faces.contains(QStringLiteral("AR PL SungtiL GB"))) << faces.join(", ").toStdString();
        EXPECT_TRUE(faces.contains(QStringLiteral("Noto Sans Mono CJK SC"))) << faces.join(", ").toStdString();
    }

    // At 9 pt on the screen: Song's cell of 12 pixels has its baseline 10
    // below the top, the other GB faces' 11.
    FontData song;
    EXPECT_EQ(FontMapper::MetricsOf(FontMapper::ToQFont(song, 96)).Ascent, 10);
    song.Name = QStringLiteral("黑体");
    EXPECT_EQ(FontMapper::MetricsOf(FontMapper::ToQFont(song, 96)).Ascent, 11);
    // A Liberation face reports its own cell.
    FontData arial;
    arial.Name = "Arial";
    const QFont font = FontMapper::ToQFont(arial, 96);
    EXPECT_EQ(FontMapper::MetricsOf(font).Ascent, QFontMetrics(font).ascent());
}

TEST(FontMapper, LogicalFontHeights)
{
    const QFont character = FontMapper::FromLogicalFont("Arial", -20, 700, false, false, false, false);
    EXPECT_EQ(character.pixelSize(), 20);
    EXPECT_TRUE(character.bold());
    // A positive height counts the whole cell, so the characters come out smaller.
    const QFont cell = FontMapper::FromLogicalFont("Arial", 20, 400, true, false, false, false);
    EXPECT_LT(cell.pixelSize(), 20);
    EXPECT_GT(cell.pixelSize(), 14);
    EXPECT_TRUE(cell.italic());
}
