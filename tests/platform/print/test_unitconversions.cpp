#include <gtest/gtest.h>

#include "platform/print/PrintDevice.h"

#include <cmath>
#include <limits>

#include "platform/Dpi.h"
#include "platform/print/UnitConversions.h"

namespace {
// Runs a check on a screen of another resolution and puts the tests' 96 back.
class ScreenDpiFixture : public ::testing::Test
{
protected:
    void TearDown() override { ScreenDpi::SetOverride(96, 96); }
};
} // namespace

TEST(ScreenUnits, AtNinetySixDpi)
{
    EXPECT_EQ(MMToScreenPxX(25.4), 96);
    EXPECT_DOUBLE_EQ(ScreenPxToMMX(96), 25.4);
    EXPECT_NEAR(ScreenPxToMMX(100), 26.458333, 1e-6); // not rounded
    EXPECT_EQ(ScreenPxToMMY(100), 26.0);              // rounded
    EXPECT_DOUBLE_EQ(ScreenPxToInchX(48), 0.5);
    EXPECT_DOUBLE_EQ(ScreenPxToInchY(144), 1.5);
    EXPECT_EQ(InchToScreenPxX(1.0), 96);
    EXPECT_EQ(MMToScreenPxY(10), 38); // 37.795...
}

TEST_F(ScreenDpiFixture, TiesGoToEvenButMMToScreenPxRoundGoesAway)
{
    // At 128 dpi these lengths are exact half pixels.
    ScreenDpi::SetOverride(128, 128);
    const struct
    {
        double inches;
        int even;
    } cases[] = {{0.5 / 128, 0}, {1.5 / 128, 2}, {2.5 / 128, 2}, {-0.5 / 128, 0}, {-1.5 / 128, -2}};
    for (const auto &c : cases) {
        EXPECT_EQ(InchToScreenPxX(c.inches), c.even) << c.inches * 128;
        EXPECT_EQ(InchToScreenPxY(c.inches), c.even) << c.inches * 128;
    }
    // At 254 dpi a millimetre is 10 pixels: 0.25 mm is 2.5 pixels.
    ScreenDpi::SetOverride(254, 254);
    EXPECT_EQ(MMToScreenPxX(0.25), 2);
    EXPECT_EQ(MMToScreenPxY(0.25), 2);
    EXPECT_EQ(MMToScreenPxRound(0.25), 3);
    EXPECT_EQ(MMToScreenPxRound(-0.25), -3);
    ScreenDpi::SetOverride(96, 96);
    EXPECT_EQ(ScreenPxToMMY(-30), -8.0); // -7.9375
    EXPECT_EQ(ScreenPxToMMY(15), 4.0);   // 3.96875
}

TEST(ScreenUnits, OutOfRangeLengthsSaturateInsteadOfOverflowing)
{
    EXPECT_EQ(MMToScreenPxX(1e300), std::numeric_limits<int>::max());
    EXPECT_EQ(InchToScreenPxY(-1e300), std::numeric_limits<int>::min());
    EXPECT_EQ(MMToScreenPxX(std::nan("")), 0);
    EXPECT_EQ(MMToScreenPxRound(1e300), std::numeric_limits<int>::max());
}

TEST_F(ScreenDpiFixture, FollowTheScreenResolutionOnEveryCall)
{
    ScreenDpi::SetOverride(120, 144);
    EXPECT_EQ(MMToScreenPxX(25.4), 120);
    EXPECT_EQ(MMToScreenPxY(25.4), 144);
    EXPECT_DOUBLE_EQ(ScreenPxToInchX(120), 1.0);
    EXPECT_DOUBLE_EQ(ScreenPxToInchY(72), 0.5);
    EXPECT_DOUBLE_EQ(PrinterScaleX(nullptr), 0.8);
    EXPECT_NEAR(PrinterScaleY(nullptr), 96.0 / 144, 1e-12);
}

TEST(RoundHalfAway, FourDecimalsFirstThenHalvesAwayFromZero)
{
    const struct
    {
        long double value;
        qint64 rounded;
    } cases[] = {
        {2.5L, 3},
        {-2.5L, -3},
        {2.4L, 2},
        {2.49996L, 3},
        {2.49994L, 2},
        {-2.49996L, -3},
        {-0.5L, -1},
        {0.49L, 0},
        {0.0L, 0},
        {-0.4L, 0},
        {377.95275590551181L, 378},
        {1e12L + 0.5L, 1000000000001},
        {2e15L + 0.5L, 2000000000000001}, // beyond the four-decimal range: still half away
    };
    for (const auto &c : cases)
        EXPECT_EQ(RoundHalfAway(c.value), c.rounded) << double(c.value);
    EXPECT_EQ(RoundHalfAway(1e30L), std::numeric_limits<qint64>::max());
    EXPECT_EQ(RoundHalfAway(-1e30L), std::numeric_limits<qint64>::min());
    EXPECT_EQ(RoundHalfAway(std::numeric_limits<long double>::quiet_NaN()), 0);
}

TEST(PrinterMetrics, WithoutAPrinter)
{
    EXPECT_EQ(PrinterHandle(), nullptr);
    EXPECT_EQ(PrinterDpiX(PrinterHandle()), 96);
    EXPECT_EQ(PrinterDpiY(PrinterHandle()), 96);
    EXPECT_DOUBLE_EQ(PrinterScaleX(PrinterHandle()), 1.0);
    EXPECT_EQ(PrinterOffsetX(), 0);
    EXPECT_EQ(PrinterOffsetY(), 0);
    EXPECT_EQ(PrinterPageWidthPx(), 793);
    EXPECT_EQ(PrinterPageHeightPx(), 1122);
    EXPECT_EQ(PrinterPxPer100MMX(), 378);
    EXPECT_EQ(PrinterPxPer100MMY(), 378);
    EXPECT_EQ(MMToPrinterPxX(10), 38); // 37.8
    EXPECT_EQ(MMToPrinterPxY(25), 95); // 94.5 goes away from zero
    EXPECT_EQ(MMToPrinterPxY(-25), -95);
}

TEST(PrinterMetrics, GivenPrinterAnswersWithItsResolution)
{
    const RecordingPrintDevice printer(300);
    EXPECT_EQ(PrinterDpiX(&printer), 300);
    EXPECT_EQ(PrinterDpiY(&printer), 300);
    EXPECT_DOUBLE_EQ(PrinterScaleX(&printer), 300.0 / 96);
}
