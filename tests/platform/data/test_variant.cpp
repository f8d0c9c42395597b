#include <gtest/gtest.h>

#include "platform/Exception.h"
#include "platform/data/Variant.h"

TEST(Variant, ConvertsBetweenKinds)
{
    EXPECT_TRUE(Variant().IsEmpty());
    EXPECT_EQ(Variant().AsDouble(), 0);
    EXPECT_EQ(Variant().AsWide(), QString());
    EXPECT_EQ(Variant::FromInteger(42).AsWide(), QStringLiteral("42"));
    EXPECT_EQ(Variant::FromDouble(0.1).AsAnsi(), QByteArray("0.1"));
    EXPECT_EQ(Variant::FromAnsi(QByteArray("\xD6\xD0")).AsWide(), QStringLiteral("中"));
    EXPECT_EQ(Variant::FromWide(QStringLiteral("中")).AsAnsi(), QByteArray("\xD6\xD0"));
    EXPECT_EQ(Variant::FromWide(QStringLiteral(" 2.5 ")).AsDouble(), 2.5);
    EXPECT_EQ(Variant::FromDouble(2.5).AsInteger(), 2); // ties to even, not truncation
    EXPECT_EQ(Variant::FromDouble(3.5).AsInteger(), 4);
    EXPECT_EQ(Variant::FromDouble(-2.5).AsInteger(), -2);
    EXPECT_EQ(Variant::FromDouble(2.7).AsInteger(), 3);
    EXPECT_THROW(Variant::FromWide(QStringLiteral("abc")).AsDouble(), EConvertError);
    EXPECT_TRUE(Variant::FromDouble(1).IsNumeric());
    EXPECT_TRUE(Variant::FromAnsi("a").IsText());
}
