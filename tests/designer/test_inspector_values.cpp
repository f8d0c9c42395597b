/*
 * Checks the conversions behind the inspector's rows without any widget: colour names, integer and
 * float text, and the step between a row's stored text and its typed value. TextFromValue turns a
 * host's value into the text a row keeps, TypedValue turns that text back by the row's kind, and
 * AcceptTypedText decides whether an entry may replace it. Going in is stricter than coming out
 * for some kinds, so the two directions are tested apart. Two helpers build the TProp rows for the
 * tables.
 */
#include <gtest/gtest.h>

#include "inspector/ColorNames.h"
#include "inspector/InspectorValues.h"
#include "platform/Exception.h"

using namespace InspectorValues;

namespace {

// Leaving out the values gives a row with no value array, which differs from an empty one: such a
// list works with its names as plain text.
TProp Row(TPropKinds kind, const QStringList &names = {}, std::optional<QVariantList> values = std::nullopt)
{
    TProp prop;
    prop.Kind = kind;
    prop.Names = names;
    prop.Values = std::move(values);
    return prop;
}

// Takes the row by value and returns the changed copy, so a row shared by several checks keeps its
// own text.
TProp WithText(TProp prop, const QString &text)
{
    prop.Text = text;
    return prop;
}

const QStringList Abc{"a", "b", "c"};
const QVariantList Zero12{0, 1, 2};

} // namespace

TEST(ColorNames, FortyTwoIdentifiersInTheirOrder)
{
    ASSERT_EQ(ColorNames::Count, 42);
    EXPECT_EQ(ColorNames::NameAt(0), "clWhite");
    EXPECT_EQ(ColorNames::NameAt(15), "clAqua");
    EXPECT_EQ(ColorNames::NameAt(16), "clNone");
    EXPECT_EQ(ColorNames::NameAt(17), "clScrollBar");
    EXPECT_EQ(ColorNames::NameAt(41), "clInfoBk");
    EXPECT_EQ(ColorNames::ValueAt(16), 0x1FFFFFFF);
    // The system colours follow in the platform's order: n is $FF000000 + n.
    for (int n = 0; n < 25; ++n)
        EXPECT_EQ(quint32(ColorNames::ValueAt(17 + n)), 0xFF000000u + quint32(n)) << n;
    // The lowest byte is red and the highest of the three is blue, so 0xFFFF00 is full blue and
    // green. A colour without a name gives an empty text instead of raising.
    EXPECT_EQ(ColorNames::ColorToIdent(0xFFFF00), "clAqua");
    EXPECT_EQ(ColorNames::ColorToIdent(1234), "");
    TColor color = 0;
    EXPECT_TRUE(ColorNames::IdentToColor("CLBTNFACE", color));
    EXPECT_EQ(color, clBtnFace);
    EXPECT_FALSE(ColorNames::IdentToColor("clPink", color));
}

TEST(ReadInteger, DecimalAndHexText)
{
    // Hex text may fill all 32 bits and wraps into the negative range, so $FF000005 is accepted,
    // while decimal text has to fit the signed range and 2147483648 is refused. A ninth hex digit
    // is too many.
    struct Case
    {
        const char *Text;
        bool Ok;
        qint32 Value;
    } cases[] = {
        {"12", true, 12},
        {" -7 ", true, -7},
        {"+3", true, 3},
        {"$FF", true, 255},
        {"0x1f", true, 31},
        {"$FF000005", true, qint32(0xFF000005u)},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, qint32(0x80000000u)},
        {"2147483648", false, 0},
        {"$100000000", false, 0},
        {"", false, 0},
        {"12a", false, 0},
        {"$", false, 0},
        {"1.5", false, 0},
    };
    for (const Case &c : cases) {
        qint32 value = 0;
        EXPECT_EQ(TryReadInteger(c.Text, value), c.Ok) << c.Text;
        if (c.Ok) {
            EXPECT_EQ(value, c.Value) << c.Text;
        }
    }
    EXPECT_THROW(ReadInteger("abc"), EConvertError);
}

TEST(InspectorValues, FloatTextHasTwoDecimalsAndFourSignificantDigits)
{
    // The value is rounded to four significant digits first and then written with two decimals:
    // 123.456 becomes 123.5 and reads "123.50". From 10000 on it changes to an exponent, and
    // rounding alone can get it there, as 9999.9 does. Halves go away from zero, and a negative
    // value that rounds to zero loses its sign.
    struct Case
    {
        double Value;
        const char *Text;
    } cases[] = {
        {3.14159, "3.14"},   {0, "0.00"},          {2.5, "2.50"},    {123.456, "123.50"},
        {1234.5, "1235.00"}, {999.99, "1000.00"},  {-0.004, "0.00"}, {0.125, "0.13"},
        {-12.345, "-12.35"}, {12345.6, "1.235E4"}, {9999.9, "1E4"},  {100000, "1E5"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FloatText(c.Value), c.Text) << c.Value;
}

TEST(InspectorValues, TextFromValueByKind)
{
    const TProp list = Row(pkList, Abc, Zero12);
    // Both names carry the value 5, which settles what duplicates do: the search keeps the last
    // match, "y".
    const TProp lastWins = Row(pkList, {"x", "y"}, QVariantList{5, 5});
    // Colours without a name are written in hex, padded to at least six digits: 1234 is $4D2 and
    // reads "$0004D2". A list value with no match, such as 9, is kept as its number.
    struct Case
    {
        TProp Prop;
        QVariant Value;
        const char *Text;
    } cases[] = {
        {Row(pkFloat), 3.14159, "3.14"},
        {Row(pkFloat), "2", "2.00"},
        {Row(pkBoolean), true, "True"},
        {Row(pkBoolean), "false", "False"},
        {Row(pkBoolean), "TRUE", "True"},
        {Row(pkBoolean), 7, "True"},
        {Row(pkBoolean), 0, "False"},
        {Row(pkColor), 255, "clRed"},
        {Row(pkColor), 1234, "$0004D2"},
        {Row(pkColor), qint32(0xFF00000F), "clBtnFace"},
        {Row(pkColor), qint32(0xFF000030), "$FF000030"},
        {list, 2, "c"},
        {list, 9, "9"},
        {lastWins, 5, "y"},
        {Row(pkList, Abc), 2, "2"}, // without values a list keeps the text
        {Row(pkString), "  free ", "  free "},
        {Row(pkInteger), "abc", "abc"}, // read back only when asked for
        {Row(pkEditor), "(TFont)", "(TFont)"},
        {Row(pkFloat), QVariant(), ""}, // an empty text is stored unchanged
    };
    for (const Case &c : cases)
        EXPECT_EQ(TextFromValue(c.Prop, c.Value), c.Text) << c.Text;

    EXPECT_THROW(TextFromValue(Row(pkBoolean), "maybe"), EConvertError);
    EXPECT_THROW(TextFromValue(Row(pkColor), "reddish"), EConvertError);
    EXPECT_THROW(TextFromValue(Row(pkFloat), "x"), EConvertError);
    // A list with a value array wants a number here. The name "b" is refused even though it is one
    // of the choices.
    EXPECT_THROW(TextFromValue(list, "b"), EConvertError);
}

TEST(InspectorValues, TypedValueByKind)
{
    const TProp list = Row(pkList, Abc, Zero12);
    EXPECT_EQ(TypedValue(WithText(Row(pkString), "x")), QVariant("x"));
    EXPECT_EQ(TypedValue(WithText(Row(pkList, Abc), "b")), QVariant("b"));
    EXPECT_EQ(TypedValue(WithText(Row(pkInteger), "$10")), QVariant(16));
    EXPECT_EQ(TypedValue(WithText(Row(pkFloat), "2.5")), QVariant(2.5));
    // Differs from TextFromValue, which raises for the same text: reading a float back falls back
    // to zero.
    EXPECT_EQ(TypedValue(WithText(Row(pkFloat), "x")), QVariant(0.0)); // never raises
    for (const char *falseText : {"FALSE", "false", "0", ""})
        EXPECT_EQ(TypedValue(WithText(Row(pkBoolean), falseText)), QVariant(false)) << falseText;
    for (const char *trueText : {"True", "yes", "1"})
        EXPECT_EQ(TypedValue(WithText(Row(pkBoolean), trueText)), QVariant(true)) << trueText;
    EXPECT_EQ(TypedValue(WithText(Row(pkColor), "clred")), QVariant(255));
    EXPECT_EQ(TypedValue(WithText(Row(pkColor), "$0004D2")), QVariant(1234));
    // A name is matched without regard to case and gives the value at its position, so "C" becomes
    // 2. Text that is no name is then read as a number.
    EXPECT_EQ(TypedValue(WithText(list, "C")), QVariant(2));
    EXPECT_EQ(TypedValue(WithText(list, "1")), QVariant(1));
    // These rows hold a label and no value, so the result is an invalid variant.
    EXPECT_FALSE(TypedValue(WithText(Row(pkEditor), "(TFont)")).isValid());
    EXPECT_FALSE(TypedValue(WithText(Row(pkGroup), "(Frame)")).isValid());

    EXPECT_THROW(TypedValue(WithText(Row(pkInteger), "1x")), EConvertError);
    EXPECT_THROW(TypedValue(WithText(Row(pkColor), "reddish")), EConvertError);
    EXPECT_THROW(TypedValue(WithText(list, "d")), EConvertError);
}

TEST(InspectorValues, TypedTextOfAPickListMustBeOneOfItsChoices)
{
    // The values run against the positions, so a mix-up of the two would show: "0" has to give
    // bsNone, which is second in the list.
    const TProp border = Row(pkList, {"bsSingle", "bsNone"}, QVariantList{1, 0});
    struct Case
    {
        const char *Typed;
        bool Accepted;
        const char *Becomes;
    } cases[] = {
        {"bsNone", true, "bsNone"}, {"BSSINGLE", true, "bsSingle"},
        {"0", true, "bsNone"},      {"1", true, "bsSingle"},
        {"2", false, ""},           {"-1", false, ""},
        {"bsDouble", false, ""},    {"", false, ""},
    };
    for (const Case &c : cases) {
        // The text is passed by reference and rewritten on success to the name as the list spells
        // it, so "BSSINGLE" and "1" both end as "bsSingle".
        QString text = c.Typed;
        EXPECT_EQ(AcceptTypedText(border, text), c.Accepted) << c.Typed;
        if (c.Accepted) {
            EXPECT_EQ(text, c.Becomes);
        }
    }
    // Rows without a value array take what was typed; the host checks it.
    QString free = "anything";
    EXPECT_TRUE(AcceptTypedText(Row(pkList, Abc), free));
    EXPECT_TRUE(AcceptTypedText(Row(pkInteger), free));
}
