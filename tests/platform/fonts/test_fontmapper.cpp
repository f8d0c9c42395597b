#include <gtest/gtest.h>

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QStringList>

#include "platform/fonts/FontData.h"
#include "platform/fonts/FontMapper.h"

TEST(FontMapper, WindowsNamesMapToInstalledFamilies)
{
    const QStringList installed = QFontDatabase::families();
    struct Case
    {
        const char *Name;
        const char *Expected;
    };
    const Case cases[] = {
        {"宋体", "Noto Serif CJK SC"},
        {"SimSun", "Noto Serif CJK SC"},
        {"新宋体", "Noto Sans Mono CJK SC"},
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
        {"@宋体", "Noto Serif CJK SC"},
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

// Texts in the default face, Song, are set in a serif CJK face: ideographs
// a full em as with the GB fonts, Latin letters with advances of their own,
// in the GB fonts' cell one em high. The other GB faces measure as they did:
// ASCII half an em, ideographs a full em, the same cell.
TEST(FontMapper, SongFaceSetsLatinLettersProportionallyInTheOriginalCell)
{
    FontData data; // 宋体 9 pt
    const QFont font = FontMapper::ToQFont(data, 96);
    const QFontMetrics fm(font);
    EXPECT_LT(fm.horizontalAdvance("iiii"), fm.horizontalAdvance("MMMM"));
    EXPECT_LT(fm.horizontalAdvance("iiii"), 24);
    EXPECT_EQ(fm.horizontalAdvance(QString::fromUtf8("超声报告")), 48);
    FontMapper::TextMetrics m = FontMapper::MetricsOf(font);
    EXPECT_EQ(m.Height(), 12);
    EXPECT_EQ(m.Ascent, 11);
    EXPECT_EQ(m.AverageCharWidth, 6);

    data.Name = QStringLiteral("黑体");
    const QFont hei = FontMapper::ToQFont(data, 96);
    const QFontMetrics heiMetrics(hei);
    EXPECT_EQ(heiMetrics.horizontalAdvance("0123456789"), 60);
    EXPECT_EQ(heiMetrics.horizontalAdvance("ABCmw"), 30);
    EXPECT_EQ(heiMetrics.horizontalAdvance(QString::fromUtf8("超声报告")), 48);
    m = FontMapper::MetricsOf(hei);
    EXPECT_EQ(m.Height(), 12);
    EXPECT_EQ(m.Ascent, 11);
    EXPECT_EQ(m.AverageCharWidth, 6);
    // A Liberation face reports its own cell.
    data.Name = "Arial";
    const QFont arial = FontMapper::ToQFont(data, 96);
    EXPECT_EQ(FontMapper::MetricsOf(arial).Ascent, QFontMetrics(arial).ascent());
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
