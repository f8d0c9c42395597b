#include <gtest/gtest.h>

#include "richtext/RichFormat.h"
#include "richtext/RtfReader.h"
#include "richtext/RtfWriter.h"

#include <QAbstractTextDocumentLayout>
#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

#include <vector>

// Damaged RTF is read as far as it makes sense; it never crashes, hangs or
// allocates beyond the size of the input. Whatever was read writes back as
// RTF that reads again.

namespace {

QString ReadText(const QByteArray &rtf)
{
    QTextDocument document;
    EXPECT_TRUE(ReadRtf(rtf, document));
    const QByteArray again = WriteRtf(document);
    QTextDocument reread;
    EXPECT_TRUE(ReadRtf(again, reread));
    EXPECT_EQ(reread.toRawText(), document.toRawText()) << again.toStdString();
    EXPECT_EQ(WriteRtf(reread), again) << "the second write gives the bytes of the first";
    return document.toRawText();
}

} // namespace

TEST(RtfDamaged, UnbalancedGroups)
{
    EXPECT_EQ(ReadText("{\\rtf1 {\\b bold {\\i more"), "bold more") << "groups never closed";
    EXPECT_EQ(ReadText("{\\rtf1 a}}}} b"), "a") << "the root group's end ends the document";
    EXPECT_EQ(ReadText("{\\rtf1 {\\fonttbl{\\f0 Arial;} text"), "") << "a table that swallows the rest";
    EXPECT_EQ(ReadText("{\\rtf1 x{\\*\\unknown y"), "x");
}

TEST(RtfDamaged, CutEscapesAndNumbers)
{
    EXPECT_EQ(ReadText("{\\rtf1\\ansicpg936 abc\\'b"), "abc");
    EXPECT_EQ(ReadText("{\\rtf1 abc\\'"), "abc");
    EXPECT_EQ(ReadText("{\\rtf1 abc\\'zz d}"), "abczz d");
    EXPECT_EQ(ReadText("{\\rtf1 a\\"), "a");
    EXPECT_EQ(ReadText("{\\rtf1 \\u"), "");
    EXPECT_EQ(ReadText("{\\rtf1\\ansicpg936 \\'d6"), "?") << "half a GBK character";
    // Parameters far beyond 32 bits are clamped, not overflowed.
    EXPECT_EQ(ReadText("{\\rtf1\\fs99999999999999999999\\li-99999999999999 \\uc999999999 \\u65 BIG}"), "A");
    QTextDocument document;
    ASSERT_TRUE(ReadRtf(QByteArray("{\\rtf1\\fs99999999999 x}"), document));
    EXPECT_LE(document.firstBlock().begin().fragment().charFormat().fontPointSize(), 1638);
}

TEST(RtfDamaged, BinaryCountBeyondTheData)
{
    EXPECT_EQ(ReadText("{\\rtf1 x\\bin2147483647 abc}"), "x");
    EXPECT_EQ(ReadText("{\\rtf1 x\\bin999999999999 abc}"), "x");
    // A picture cut off by its \bin count is dropped, with nothing after it.
    QTextDocument document;
    ASSERT_TRUE(ReadRtf(QByteArray("{\\rtf1 x{\\pict\\pngblip\\bin500 abc}y}"), document));
    EXPECT_EQ(document.toRawText(), "x");
    // A \bin of its right size may hold braces.
    EXPECT_EQ(ReadText("{\\rtf1 x\\bin3 }{}y}"), "xy");
}

TEST(RtfDamaged, DeepNesting)
{
    const int depth = 100000;
    const QByteArray rtf = "{\\rtf1 " + QByteArray(depth, '{') + "deep" + QByteArray(depth, '}') + "tail}";
    EXPECT_EQ(ReadText(rtf), "tail") << "groups beyond the depth limit are skipped whole";
    const QByteArray open = "{\\rtf1 " + QByteArray(depth, '{') + "x";
    ReadText(open); // never closed: ends without a crash
    const QByteArray objects = "{\\rtf1 {\\object" + QByteArray(depth, '{') + QByteArray(depth, '}') + "}z}";
    EXPECT_EQ(ReadText(objects), QString(QChar::ObjectReplacementCharacter) + "z");
}

TEST(RtfDamaged, RandomBytesAfterTheHeader)
{
    QRandomGenerator random(20240611);
    const QByteArray alphabet = "{}\\'*0123456789abcdefuxbinpictobjectparfs-; \r\n\x80\xff";
    for (int round = 0; round < 300; ++round) {
        QByteArray rtf = "{\\rtf1 ";
        const int length = int(random.bounded(2000));
        for (int i = 0; i < length; ++i) {
            if (random.bounded(4) == 0)
                rtf += char(random.bounded(256));
            else
                rtf += alphabet[random.bounded(int(alphabet.size()))];
        }
        QTextDocument document;
        ASSERT_TRUE(ReadRtf(rtf, document));
        const QByteArray written = WriteRtf(document);
        QTextDocument again;
        ASSERT_TRUE(ReadRtf(written, again));
        EXPECT_EQ(again.toRawText(), document.toRawText()) << rtf.toHex().toStdString();
        EXPECT_EQ(WriteRtf(again), written) << rtf.toHex().toStdString();
    }
}

// Found by fuzzing: a NUL in a font name was written as \u0, which reads as
// nothing, so the second write differed from the first.
TEST(RtfDamaged, NulCharactersInNamesAndText)
{
    static const char withNuls[] = "{\\rtf1{\\fonttbl{\\f0\\fcharset0 A\\'00B\x01;}}\\f0 x\\u0?y\0z}";
    EXPECT_EQ(ReadText(QByteArray(withNuls, sizeof withNuls - 1)), "xyz");
    QTextDocument document;
    ASSERT_TRUE(ReadRtf(QByteArray("{\\rtf1{\\fonttbl{\\f0\\fcharset0 A\\'00B;}}\\f0 x}"), document));
    EXPECT_EQ(document.firstBlock().begin().fragment().charFormat().fontFamilies().toStringList().value(0), "AB");
}

// Found by fuzzing: Word's fallback picture joined whatever object came last
// after any picture, so the written groups joined differently when read
// again. It joins only the picture right before it.
TEST(RtfDamaged, FallbackPictureJoinsOnlyThePictureBeforeIt)
{
    const QByteArray picture = "{\\*\\shppict{\\pict\\pngblip 00}}";
    const QByteArray object = "{\\object\\objemb{\\*\\objclass X}}";
    const QByteArray fallback = "{\\nonshppict{\\pict\\wmetafile8 00}}";
    const QString three(3, QChar::ObjectReplacementCharacter);
    EXPECT_EQ(ReadText("{\\rtf1 " + picture + object + fallback + "}"), three);
    EXPECT_EQ(ReadText("{\\rtf1 " + picture + fallback + fallback + "}"),
              QString(2, QChar::ObjectReplacementCharacter));
    EXPECT_EQ(ReadText("{\\rtf1 " + picture + fallback + picture + fallback + "}"),
              QString(2, QChar::ObjectReplacementCharacter));
}

// Found by fuzzing: a no-break space in a font name was written as \~, which
// means nothing inside the font table, so the name lost it when read again;
// a ";" inside a name would end the entry.
TEST(RtfDamaged, SpecialCharactersInFontNamesSurviveTheRoundTrip)
{
    QTextDocument document;
    ASSERT_TRUE(ReadRtf(QByteArray("{\\rtf1{\\fonttbl{\\f0\\fcharset0 A\\u160?B\\u59?C\\u8232?D\\u173?E\\u8209?F;}}"
                                   "\\f0 x}"),
                        document));
    const QString name = QStringLiteral("A\u00A0B;C\u2028D\u00ADE\u2011F");
    const auto family = [](const QTextDocument &d) {
        return d.firstBlock().begin().fragment().charFormat().fontFamilies().toStringList().value(0);
    };
    ASSERT_EQ(family(document), name);
    const QByteArray written = WriteRtf(document);
    QTextDocument again;
    ASSERT_TRUE(ReadRtf(written, again));
    EXPECT_EQ(family(again), name) << written.toStdString();
    EXPECT_EQ(WriteRtf(again), written);
}

// Found by fuzzing: DEL was written as a plain byte, which the Shift-JIS
// decoder reads as another control character.
TEST(RtfDamaged, DeleteCharacterInAShiftJisRunSurvivesTheRoundTrip)
{
    QTextDocument document;
    ASSERT_TRUE(ReadRtf(QByteArray("{\\rtf1{\\fonttbl{\\f0\\fcharset128 x;}}\\f0 a\\u127?b}"), document));
    ASSERT_EQ(document.toRawText(), QStringLiteral("a\u007Fb"));
    const QByteArray written = WriteRtf(document);
    QTextDocument again;
    ASSERT_TRUE(ReadRtf(written, again));
    EXPECT_EQ(again.toRawText(), document.toRawText()) << written.toStdString();
    EXPECT_EQ(WriteRtf(again), written);
}

// Found by fuzzing: \u takes its number modulo 65536, and a number that comes
// to 0 (65536, -2147483648) was put into the text as U+0000, which the writer
// leaves out; U+FFFC stands for an object in the document and is left out
// too. Both broke the round trip.
TEST(RtfDamaged, UnicodeNumbersThatAreNoCharacterOrAnObjectMark)
{
    const struct
    {
        const char *Rtf;
        QString Text;
    } cases[] = {
        {"{\\rtf1 a\\u65536?b}", QStringLiteral("ab")},
        {"{\\rtf1 a\\u-2147483648?b}", QStringLiteral("ab")},
        {"{\\rtf1 a\\u131072?b}", QStringLiteral("ab")},
        {"{\\rtf1 a\\u65601?b}", QStringLiteral("aAb")},
        {"{\\rtf1 a\\u65532?b}", QStringLiteral("a\uFFFDb")},
        {"{\\rtf1 a\\u-4?b}", QStringLiteral("a\uFFFDb")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReadText(c.Rtf), c.Text) << c.Rtf;
    // A link's target takes the same numbers alike.
    QTextDocument document;
    ASSERT_TRUE(ReadRtf(QByteArray("{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"x\\u65536?y\"}{\\fldrslt link}}}"),
                        document));
    EXPECT_EQ(document.firstBlock().begin().fragment().charFormat().anchorHref(), "xy");
}

// Found by the undefined-behaviour checker: \dn with the lowest number was
// turned round by a multiplication that overflows. Lowered by a negative
// amount is raised.
TEST(RtfDamaged, RaisedAndLoweredByNumbersAtTheEndsOfTheRange)
{
    const struct
    {
        const char *Rtf;
        QTextCharFormat::VerticalAlignment Vertical;
    } cases[] = {
        {"{\\rtf1 {\\dn-2147483648 x}}", QTextCharFormat::AlignSuperScript},
        {"{\\rtf1 {\\dn2147483647 x}}", QTextCharFormat::AlignSubScript},
        {"{\\rtf1 {\\up-2147483648 x}}", QTextCharFormat::AlignSubScript},
        {"{\\rtf1 {\\up2147483647 x}}", QTextCharFormat::AlignSuperScript},
        {"{\\rtf1 {\\dn0 x}}", QTextCharFormat::AlignNormal},
    };
    for (const auto &c : cases) {
        QTextDocument document;
        ASSERT_TRUE(ReadRtf(QByteArray(c.Rtf), document));
        EXPECT_EQ(document.firstBlock().begin().fragment().charFormat().verticalAlignment(), c.Vertical) << c.Rtf;
    }
}

// Found by hostile inputs: each paragraph a list takes costs as much as the
// list already holds, so that 20,000 list paragraphs took seconds and the
// time grew with the square of their count. A run of paragraphs of one
// style goes on in a new list where its list is full; every paragraph keeps
// its style, and the document writes and reads back the same.
TEST(RtfDamaged, LongRunsOfListParagraphsGoOnInListsOfBoundedLength)
{
    const struct
    {
        const char *Numbering;
        TNumberingStyle Style;
        int Count;
        std::vector<int> Lists;
    } cases[] = {
        {"\\pnlvlbody\\pndec", nsArabicNumbers, 2500, {1000, 1000, 500}},
        {"\\pnlvlbody\\pnlcrm", nsLoCaseRoman, 1001, {1000, 1}},
        {"\\pnlvlblt", nsBullet, 200, {64, 64, 64, 8}},
    };
    for (const auto &c : cases) {
        QByteArray rtf = QByteArray("{\\rtf1\\pard{\\*\\pn") + c.Numbering + "}";
        for (int i = 0; i < c.Count; ++i)
            rtf += "x\\par ";
        rtf += '}';
        QTextDocument document;
        ASSERT_TRUE(ReadRtf(rtf, document));
        ASSERT_EQ(document.blockCount(), c.Count);
        std::vector<int> lists;
        const QTextList *list = nullptr;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            ASSERT_EQ(RichFormat::NumberingOf(block), c.Style) << block.blockNumber();
            if (block.textList() != list) {
                list = block.textList();
                lists.push_back(list->count());
            }
        }
        EXPECT_EQ(lists, c.Lists) << c.Numbering;
        ReadText(rtf);
    }
}

// List-table words where no list or level stands yet mean nothing; the
// levels declared after them number as they say.
TEST(RtfDamaged, ListTableWordsOutsideTheirGroups)
{
    QTextDocument document;
    ASSERT_TRUE(ReadRtf(QByteArray("{\\rtf1{\\*\\listtable\\levelnfc3\\levelstartat5"
                                   "{\\list\\levelnfc4\\levelstartat9{\\listlevel\\levelnfc2\\levelstartat3}\\listid1}}"
                                   "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}"
                                   "\\pard\\ls1 a\\par b\\par}"),
                        document));
    EXPECT_EQ(RichFormat::ItemText(document.firstBlock()), "iii.");
    EXPECT_EQ(RichFormat::ItemText(document.lastBlock()), "iv.");
}
