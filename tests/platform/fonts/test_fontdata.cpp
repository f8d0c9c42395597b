#include <gtest/gtest.h>

#include "platform/Dpi.h"
#include "platform/fonts/FontData.h"

TEST(FontData, HeightFollowsTheScreenResolution)
{
    FontData font;
    EXPECT_EQ(font.Size, 9);
    EXPECT_EQ(font.Height(), -12); // 9 pt at 96 dpi
    font.SetHeight(-16);
    EXPECT_EQ(font.Size, 12);
    ScreenDpi::SetOverride(120, 120);
    EXPECT_EQ(font.Height(), -20);
    ScreenDpi::SetOverride(96, 96);
}

// A typed size: the whole size a cell's font holds (halves up), the size to
// the half point rich text keeps, and whether a text that is no size yet may
// still become one by typing on at its end.
TEST(FontData, TypedSizes)
{
    const struct
    {
        const char *Text;
        int Whole;   // 0: none
        double Half; // rich text's
        bool MayFollow;
    } cases[] = {
        {"12", 12, 12, true},      {" 12 ", 12, 12, false},   {"+9", 9, 9, true},
        {"7.5", 8, 7.5, true},     {"7.", 7, 7, true},        {"7.4", 7, 7.5, true},
        {"7.25", 7, 7.5, true},    {"6.5", 7, 6.5, true},     {"0.5", 1, 1, true},
        {"1638", 1638, 1638, true}, {"1638.4", 1638, 1638, true},
        {"0", 0, 0, true},         {"0.", 0, 0, true},        {"+", 0, 0, true},
        {"", 0, 0, true},          {".", 0, 0, true},         {"0.4", 0, 0, false},
        {"0.0", 0, 0, false},      {"1638.5", 0, 0, false},   {"1639", 0, 0, false},
        {"16390", 0, 0, false},    {"99999999999999999999999", 0, 0, false},
        {"abc", 0, 0, false},      {"7.5.1", 0, 0, false},    {"-5", 0, 0, false},
        {"0 ", 0, 0, false},       {"1e2", 0, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        const QString text = QString::fromLatin1(c.Text);
        const std::optional<int> whole = TypedFontSize(text);
        EXPECT_EQ(whole.value_or(0), c.Whole);
        EXPECT_EQ(TypedHalfPointSize(text).value_or(0), c.Half);
        if (!whole) {
            EXPECT_EQ(FontSizeMayFollow(text), c.MayFollow);
        }
    }
    EXPECT_EQ(FontSizeRefusal(QStringLiteral("1639")), QStringLiteral("'1639' 不是有效的字号：字号应在 1 到 1638 之间"));
    EXPECT_EQ(FontSizeText(7.5), QStringLiteral("7.5"));
    EXPECT_EQ(FontSizeText(8), QStringLiteral("8"));
}
