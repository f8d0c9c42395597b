#include <gtest/gtest.h>

#include "platform/Color.h"

#include <QColor>

TEST(Color, SystemColoursResolveThroughTheFixedPalette)
{
    EXPECT_EQ(ColorToRGB(clRed), 0x0000FF);
    EXPECT_EQ(ToQColor(clRed), QColor(255, 0, 0));
    EXPECT_EQ(ToQColor(clNavy), QColor(0, 0, 128));
    EXPECT_TRUE(IsSystemColor(clBtnFace));
    EXPECT_FALSE(IsSystemColor(clNone));
    EXPECT_EQ(ColorToRGB(clWindow), clWhite);
    EXPECT_EQ(ColorToRGB(clWindowText), clBlack);
    EXPECT_EQ(ToQColor(clBtnFace), QColor(0xD4, 0xD0, 0xC8));
    EXPECT_EQ(ColorToRGB(SystemColor(200)), clBlack); // unknown index
    // The high bit alone marks a system colour; its low byte is the index.
    EXPECT_TRUE(IsSystemColor(TColor(0x80000005u)));
    EXPECT_EQ(ColorToRGB(TColor(0x80000005u)), clWhite);
    EXPECT_EQ(ColorToRGB(TColor(0x80000118u)), ColorToRGB(clInfoBk));
    EXPECT_FALSE(IsSystemColor(0x7FFFFFFF));
    EXPECT_EQ(FromQColor(QColor(1, 2, 3)), 0x030201);
}
