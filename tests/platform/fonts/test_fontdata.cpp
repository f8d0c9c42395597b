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
