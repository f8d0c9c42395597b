/*
 * Checks that a rich text document survives being written as RTF and read back. One builder fills
 * a document through the Qt API; the tests write it, read the bytes into a fresh document and
 * compare dumps of the two, so a loss in the writer or in the reader shows as a difference.
 * Fixtures start from the RTF side instead, and the last tests look at the bytes themselves and at
 * the write options. The first test relies on the order and number of paragraphs the builder
 * makes.
 */
#include <gtest/gtest.h>

#include "RichTestSupport.h"
#include "RtfFixtures.h"
#include "platform/fonts/FontMapper.h"
#include "richtext/RichFormat.h"
#include "richtext/RtfReader.h"
#include "richtext/RtfWriter.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

using namespace RichTest;

namespace {

// A document made through the API with every attribute the writer keeps.
void BuildEveryAttribute(QTextDocument &document)
{
    document.setDefaultFont(QFont(QStringLiteral("宋体"), 9));
    QTextCursor cursor(&document);
    QTextCharFormat plain;
    plain.setFontFamilies(QStringList{QStringLiteral("宋体"), FontMapper::FamilyFor(QStringLiteral("宋体"))});
    plain.setProperty(RichFormat::FontCharset, 134);
    plain.setFontPointSize(10.5);
    cursor.insertText(QStringLiteral("检查所见 "), plain);

    // The formats copied from plain keep its font, charset and size, so such a run differs from
    // its neighbours just in what is set on the copy.
    QTextCharFormat effects = plain;
    effects.setFontWeight(QFont::Bold);
    effects.setFontItalic(true);
    effects.setFontUnderline(true);
    effects.setFontStrikeOut(true);
    effects.setForeground(QColor(200, 10, 20));
    effects.setBackground(QColor(255, 255, 0));
    cursor.insertText("effects", effects);

    QTextCharFormat super = plain;
    super.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    cursor.insertText("2", super);
    QTextCharFormat sub = plain;
    sub.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    cursor.insertText("3", sub);

    // Built from an empty format, not from plain, so the charset changes from 134 to 0 within the
    // paragraph. The 14 points are also what the first test looks for in the last block.
    QTextCharFormat latin;
    latin.setFontFamilies(QStringList{"Arial"});
    latin.setProperty(RichFormat::FontCharset, 0);
    latin.setProperty(RichFormat::FontPitch, 2);
    latin.setFontPointSize(14);
    // Characters code page 936 lacks, and RTF's own special characters.
    cursor.insertText(QStringLiteral(" é\U0001F600 {\\} \t\u00A0\u2011\u00AD end"), latin);

    QTextCharFormat locked = plain;
    locked.setProperty(RichFormat::Protected, true);
    cursor.insertText(QStringLiteral("锁定"), locked);

    // No paragraph break has been inserted yet, so this format lands on the block that holds all
    // the runs above. Lengths are given in twips, 1440 to the inch, and converted because Qt keeps
    // pixels. The negative indent makes the first line hang 240 twips left of the 720 margin.
    QTextBlockFormat block;
    block.setAlignment(Qt::AlignHCenter);
    block.setLeftMargin(RichFormat::TwipsToPixelsX(720));
    block.setRightMargin(RichFormat::TwipsToPixelsX(360));
    block.setTextIndent(RichFormat::TwipsToPixelsX(-240));
    block.setTopMargin(RichFormat::TwipsToPixelsY(100));
    block.setBottomMargin(RichFormat::TwipsToPixelsY(50));
    block.setLineHeight(RichFormat::TwipsToPixelsY(333), QTextBlockFormat::MinimumHeight);
    block.setTabPositions({QTextOption::Tab(RichFormat::TwipsToPixelsX(1000), QTextOption::RightTab),
                           QTextOption::Tab(RichFormat::TwipsToPixelsX(2000), QTextOption::LeftTab)});
    cursor.setBlockFormat(block);

    QTextBlockFormat justified;
    justified.setAlignment(Qt::AlignJustify);
    justified.setLineHeight(RichFormat::TwipsToPixelsY(400), QTextBlockFormat::FixedHeight);
    cursor.insertBlock(justified, plain);
    cursor.insertText("justified", plain);

    QTextBlockFormat spaced;
    spaced.setAlignment(Qt::AlignRight);
    // A proportional height is a percentage, so 125 goes in without the twips conversion the other
    // heights need.
    spaced.setLineHeight(125, QTextBlockFormat::ProportionalHeight);
    cursor.insertBlock(spaced, plain);
    cursor.insertText("right", plain);

    // The doubled styles give a list with a second item, which shows whether numbering continues;
    // the single ones after them change style at each paragraph.
    const TNumberingStyle styles[] = {nsBullet,       nsBullet,       nsArabicNumbers, nsArabicNumbers,
                                      nsLoCaseLetter, nsUpCaseLetter, nsLoCaseRoman,   nsUpCaseRoman};
    for (TNumberingStyle style : styles) {
        QTextBlockFormat item;
        item.setLeftMargin(RichFormat::TwipsToPixelsX(720));
        item.setTextIndent(RichFormat::TwipsToPixelsX(-360));
        cursor.insertBlock(item, plain);
        cursor.insertText(QStringLiteral("item %1").arg(int(style)), plain);
        // Numbering is set on a block, so this has to follow insertBlock, which makes the new
        // paragraph the cursor's current one.
        RichFormat::SetNumbering(cursor.block(), style);
    }
    cursor.insertBlock(QTextBlockFormat(), latin); // an empty line keeps its font
}

} // namespace

TEST(RtfRoundTrip, EveryAttributeSurvivesWriteAndRead)
{
    QTextDocument original;
    BuildEveryAttribute(original);
    const QByteArray rtf = WriteRtf(original);
    QTextDocument read;
    ASSERT_TRUE(ReadRtf(rtf, read));
    EXPECT_EQ(Dump(read), Dump(original)) << rtf.toStdString();
    EXPECT_EQ(Paragraphs(read), Paragraphs(original));
    EXPECT_EQ(read.lastBlock().charFormat().fontPointSize(), 14) << "the empty line's font";
    // The numbers of a list run on from item to item.
    const QTextBlock second = read.findBlockByNumber(6);
    // Blocks 0 to 2 are the aligned paragraphs, 3 and 4 the bullets, 5 and 6 the Arabic items, so
    // block 6 is the second number. itemNumber counts from zero, hence 1. A paragraph added
    // earlier in the builder moves this index.
    ASSERT_TRUE(second.textList());
    EXPECT_EQ(second.textList()->itemNumber(second), 1);
}

TEST(RtfRoundTrip, WritingTwiceGivesTheSameBytes)
{
    QTextDocument document;
    BuildEveryAttribute(document);
    // Output that followed hash order or a counter kept between calls would differ here.
    EXPECT_EQ(WriteRtf(document), WriteRtf(document));
}

// read -> write -> read keeps every attribute, and the second write gives the
// bytes of the first, for documents other programs wrote.
TEST(RtfRoundTrip, DocumentsOfOtherWordProcessors)
{
    for (const char *fixture : {RtfFixtures::WordPad, RtfFixtures::Word, RtfFixtures::LibreOffice}) {
        QTextDocument first;
        ASSERT_TRUE(ReadRtf(QByteArray(fixture), first));
        const QByteArray written = WriteRtf(first);
        QTextDocument second;
        ASSERT_TRUE(ReadRtf(written, second));
        EXPECT_EQ(Dump(second), Dump(first)) << written.toStdString();
        // Equal bytes mean the first write already reached a form that another read and write
        // leave as it is.
        EXPECT_EQ(WriteRtf(second), written);
    }
}

TEST(RtfRoundTrip, CodePage936AndUnicodeEscapes)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextCharFormat chinese;
    chinese.setFontFamilies(QStringList{QStringLiteral("宋体")});
    chinese.setProperty(RichFormat::FontCharset, 134);
    cursor.insertText(QStringLiteral("中文\U0001F600"), chinese);
    const QByteArray rtf = WriteRtf(document);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg936")) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("\\'d6\\'d0\\'ce\\'c4")) << "GBK as hex escapes";
    EXPECT_TRUE(rtf.contains("\\u-10179?\\u-8704?")) << "beyond GBK: \\uN with a fallback, one per UTF-16 unit";
    EXPECT_TRUE(rtf.contains("{\\f1\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}")) << "the font name in its code page";
}

TEST(RtfRoundTrip, PartOfADocumentAndNoObjects)
{
    QTextDocument document;
    ASSERT_TRUE(ReadRtf(QByteArray("{\\rtf1 keep {\\b bold}{\\object\\objemb{\\*\\objclass Paint.Picture}"
                                   "\\objw200\\objh100{\\*\\objdata 0102}} tail}"),
                        document));
    // The index into the raw text serves as a document position: "keep " fills 0 to 4, so the
    // range is 5 to 9 with the end exclusive. The object comes after the word and does not shift
    // it.
    const int bold = int(document.toRawText().indexOf("bold"));
    TRtfWriteOptions part;
    part.Start = bold;
    part.End = bold + 4;
    QTextDocument read;
    ASSERT_TRUE(ReadRtf(WriteRtf(document, part), read));
    EXPECT_EQ(read.toPlainText(), "bold");
    // Bold may be seen through the cursor at the block's start or through the first fragment;
    // either one is enough.
    EXPECT_TRUE(QTextCursor(read.firstBlock()).charFormat().fontWeight() >= QFont::Bold ||
                read.firstBlock().begin().fragment().charFormat().fontWeight() >= QFont::Bold);

    TRtfWriteOptions noObjects;
    noObjects.NoObjects = true;
    // This shows that the object was read and is written by default. Without it, the next check
    // would also pass on a document that had lost its object.
    EXPECT_TRUE(WriteRtf(document).contains("{\\object\\objemb"));
    EXPECT_FALSE(WriteRtf(document, noObjects).contains("\\object"));
}
