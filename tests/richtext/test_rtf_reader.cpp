#include <gtest/gtest.h>

#include "RichTestSupport.h"
#include "RtfFixtures.h"
#include "richtext/RichFormat.h"
#include "richtext/RtfReader.h"

#include <QAbstractTextDocumentLayout>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <stdexcept>

using namespace RichTest;

namespace {

QTextDocument *Read(QTextDocument &document, const QByteArray &rtf)
{
    EXPECT_TRUE(ReadRtf(rtf, document));
    return &document;
}

// The format of the character at position in the document.
QTextCharFormat FormatAt(const QTextDocument &document, int position)
{
    QTextCursor cursor(const_cast<QTextDocument *>(&document));
    cursor.setPosition(position + 1);
    return cursor.charFormat();
}

int Find(const QTextDocument &document, const QString &text)
{
    return int(document.toRawText().indexOf(text));
}

} // namespace

TEST(RtfReader, WordPadDocument)
{
    QTextDocument document;
    Read(document, RtfFixtures::WordPad);
    EXPECT_EQ(Paragraphs(document), QStringList({QStringLiteral("中文 Arial bold italic under gone"), "centred red",
                                                 "first bullet", "second bullet", "x2 + H2O"}));
    const QStringList dump = Dump(document);
    // Paragraph formats: spacing after and 1.15 lines, centre, bullets with
    // a hanging indent and a tab, indents on both sides.
    EXPECT_EQ(dump[0], "P align=left li=0 ri=0 fi=0 sb=0 sa=200 sl=115% tabs=[] numbering=0");
    EXPECT_TRUE(dump.contains("P align=center li=0 ri=0 fi=0 sb=0 sa=0 sl=single tabs=[] numbering=0"));
    EXPECT_EQ(dump.count("P align=left li=720 ri=0 fi=-360 sb=0 sa=0 sl=single tabs=[720/0] numbering=1"), 2)
        << dump.join('\n').toStdString();
    EXPECT_TRUE(dump.contains("P align=left li=1440 ri=720 fi=0 sb=0 sa=0 sl=single tabs=[] numbering=0"));

    // Character formats: the GB2312 font and its text, then each effect.
    EXPECT_TRUE(dump.contains(QStringLiteral("  R '中文' font=宋体 charset=134 pitch=2 size=11 b=0 i=0 u=0 s=0 p=0 "
                                             "v=normal fg=auto bg=auto")))
        << dump.join('\n').toStdString();
    EXPECT_TRUE(FormatAt(document, Find(document, "bold")).fontWeight() >= QFont::Bold);
    EXPECT_TRUE(FormatAt(document, Find(document, "italic")).fontItalic());
    EXPECT_TRUE(FormatAt(document, Find(document, "under")).fontUnderline());
    EXPECT_TRUE(FormatAt(document, Find(document, "gone")).fontStrikeOut());
    EXPECT_EQ(FormatAt(document, Find(document, "Arial")).fontFamilies().toStringList().value(0), "Arial");
    const QTextCharFormat red = FormatAt(document, Find(document, "centred"));
    EXPECT_EQ(red.foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(red.fontPointSize(), 14);
    EXPECT_EQ(FormatAt(document, Find(document, "first")).foreground().color(), QColor(0, 0, 255));
    EXPECT_EQ(FormatAt(document, Find(document, "x2") + 1).verticalAlignment(), QTextCharFormat::AlignSuperScript);
    EXPECT_EQ(FormatAt(document, Find(document, "H2O") + 1).verticalAlignment(), QTextCharFormat::AlignSubScript);
    EXPECT_EQ(FormatAt(document, Find(document, "H2O") + 2).verticalAlignment(), QTextCharFormat::AlignNormal);
}

TEST(RtfReader, WordDocumentWithDestinationsAndListTable)
{
    QTextDocument document;
    Read(document, RtfFixtures::Word);
    // Style sheet, info, themes, data store, field instructions and list
    // fallbacks leave no text behind; the field's result stays.
    EXPECT_EQ(Paragraphs(document), QStringList({QStringLiteral("超声提示Boldlink"), "Item", "Number"}));
    const QStringList dump = Dump(document);
    EXPECT_EQ(dump[0], "P align=justify li=0 ri=0 fi=0 sb=0 sa=0 sl=single tabs=[] numbering=0");
    EXPECT_TRUE(dump.contains(QStringLiteral("  R '超声提示' font=宋体 charset=134 pitch=2 size=10.5 b=0 i=0 u=0 s=0 "
                                             "p=0 v=normal fg=auto bg=auto")))
        << dump.join('\n').toStdString();
    EXPECT_TRUE(dump.contains("  R 'Bold' font=Times New Roman charset=0 pitch=2 size=10.5 b=1 i=0 u=0 s=0 p=0 "
                              "v=normal fg=auto bg=auto"));
    EXPECT_TRUE(dump.contains("  R 'link' font=Times New Roman charset=0 pitch=2 size=10.5 b=0 i=0 u=1 s=0 p=0 "
                              "v=normal fg=#0000ff bg=auto link=http://example.com/"));
    // \ls1 is a bullet list (\levelnfc23), \ls2 a numbered one (\levelnfc0).
    EXPECT_EQ(RichFormat::NumberingOf(document.findBlockByNumber(1)), nsBullet);
    EXPECT_EQ(RichFormat::NumberingOf(document.findBlockByNumber(2)), nsArabicNumbers);
    EXPECT_EQ(dump.count("P align=justify li=420 ri=0 fi=-420 sb=0 sa=0 sl=single tabs=[420/0] numbering=1"), 1);
}

TEST(RtfReader, LibreOfficeDocument)
{
    QTextDocument document;
    Read(document, RtfFixtures::LibreOffice);
    EXPECT_EQ(Paragraphs(document), QStringList({QStringLiteral("Plain bold green 中文"), "right italic"}));
    const QStringList dump = Dump(document);
    EXPECT_TRUE(dump.contains("  R 'Plain ' font=Liberation Serif charset=0 pitch=2 size=12 b=0 i=0 u=0 s=0 p=0 "
                              "v=normal fg=auto bg=auto"))
        << dump.join('\n').toStdString();
    EXPECT_TRUE(FormatAt(document, Find(document, "bold")).fontWeight() >= QFont::Bold);
    EXPECT_EQ(FormatAt(document, Find(document, "green")).foreground().color(), QColor(0, 128, 0));
    // \uN with its "\'3f" fallback: the fallback is skipped.
    EXPECT_EQ(FormatAt(document, Find(document, QStringLiteral("中"))).fontFamilies().toStringList().value(0),
              QStringLiteral("宋体"));
    EXPECT_EQ(dump[dump.indexOf(QRegularExpression("^P align=right.*"))],
              "P align=right li=567 ri=0 fi=0 sb=0 sa=0 sl=150% tabs=[] numbering=0");
    EXPECT_TRUE(FormatAt(document, Find(document, "right")).fontItalic());
}

TEST(RtfReader, CodePagesOfFontsAndUnicodeFallbacks)
{
    struct Case
    {
        const char *Rtf;
        const char16_t *Text;
    } cases[] = {
        // \'hh is GBK in a charset 134 font, even split over a plain trail byte.
        {R"({\rtf1\ansi\ansicpg936{\fonttbl{\f0\fcharset134 x;}}\f0 \'d6\'d0\'b2@})", u"中睝"},
        // ... Latin-1 (code page 1252) in a charset 0 font ...
        {R"({\rtf1\ansi\ansicpg936{\fonttbl{\f0\fcharset0 Arial;}}\f0 caf\'e9 \'80})", u"café €"},
        // ... and the document's code page without a font table.
        {R"({\rtf1\ansi\ansicpg936 \'ba\'da})", u"黑"},
        {R"({\rtf1\ansi \'ba\'da})", u"黑"}, // no \ansicpg: code page 936
        // \uN skips \ucN fallback characters; \'hh and control words count one.
        {R"({\rtf1\uc2 a\u20013\'d6\'d0b\u25991 xyc})", u"a中b文c"},
        {R"({\rtf1\uc1 \u-10179?\u-8704?})", u"\U0001F600"}, // a surrogate pair, signed
        {R"({\rtf1 {\uc3 \u20013}abc})", u"中abc"},          // a closing brace ends the fallback
        {R"({\rtf1\uc0 \u20013\u25991 end})", u"中文end"},     // \uc0: no fallback at all
        // Shift-JIS in a charset 128 font.
        {R"({\rtf1\ansi\ansicpg936{\fonttbl{\f0\fcharset128 x;}}\f0 \'82\'a0\'83\'4a})", u"あカ"},
        // Escapes and special characters.
        {R"({\rtf1 a\{b\}c\\d\tab e\~f\_g\emdash\bullet})", u"a{b}c\\d\te\u00A0f\u2011g\u2014\u2022"},
        {"{\\rtf1 line\\line next}", u"line\u2028next"},
    };
    for (const Case &c : cases) {
        QTextDocument document;
        ASSERT_TRUE(ReadRtf(QByteArray(c.Rtf), document)) << c.Rtf;
        EXPECT_EQ(document.toRawText(), QString::fromUtf16(c.Text)) << c.Rtf;
    }
}

TEST(RtfReader, FontNamesInTheirCodePageAndColourTableWithAutomaticEntry)
{
    QTextDocument document;
    // "ＭＳ 明朝" in Shift-JIS: a Japanese face name (charset 128).
    Read(document, "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fnil\\fcharset134 " + Gbk(QStringLiteral("黑体")) +
                       ";}{\\f1 Courier New;}{\\f2\\fcharset128 \\'82\\'6c\\'82\\'72 \\'96\\'be\\'92\\'a9;}}"
                       "{\\colortbl;\\red10\\green20\\blue30;}"
                       "\\f0\\cf1 a\\cf0 b\\f1\\cf7 c\\f2 d}");
    EXPECT_EQ(FormatAt(document, 0).fontFamilies().toStringList().value(0), QStringLiteral("黑体"));
    EXPECT_EQ(FormatAt(document, 3).fontFamilies().toStringList().value(0), QStringLiteral("ＭＳ 明朝"));
    EXPECT_EQ(FormatAt(document, 0).foreground().color(), QColor(10, 20, 30));
    EXPECT_FALSE(FormatAt(document, 1).hasProperty(QTextFormat::ForegroundBrush)) << "\\cf0 is automatic";
    EXPECT_FALSE(FormatAt(document, 2).hasProperty(QTextFormat::ForegroundBrush)) << "an index beyond the table";
    EXPECT_EQ(FormatAt(document, 2).fontFamilies().toStringList().value(0), "Courier New");
}

TEST(RtfReader, ParagraphPropertiesAndLineSpacingRules)
{
    QTextDocument document;
    Read(document, "{\\rtf1\\pard\\sl-300\\slmult0 exact\\par"
                   "\\pard\\sl300\\slmult0 atleast\\par"
                   "\\pard\\sl480\\slmult1\\sb120\\sa60 double\\par"
                   "\\pard\\tqr\\tx2000\\tqc\\tx3000\\tqdec\\tx4000\\tx5000 tabs\\par"
                   "\\pard\\qj\\ri200 justified}");
    const QStringList dump = Dump(document);
    EXPECT_EQ(dump[0], "P align=left li=0 ri=0 fi=0 sb=0 sa=0 sl=exactly300 tabs=[] numbering=0");
    EXPECT_EQ(dump[2], "P align=left li=0 ri=0 fi=0 sb=0 sa=0 sl=atleast300 tabs=[] numbering=0");
    EXPECT_EQ(dump[4], "P align=left li=0 ri=0 fi=0 sb=120 sa=60 sl=200% tabs=[] numbering=0");
    EXPECT_EQ(dump[6], "P align=left li=0 ri=0 fi=0 sb=0 sa=0 sl=single tabs=[2000/1,3000/2,4000/3,5000/0] "
                       "numbering=0");
    EXPECT_EQ(dump[8], "P align=justify li=0 ri=200 fi=0 sb=0 sa=0 sl=single tabs=[] numbering=0");
}

TEST(RtfReader, NumberingStylesOfPnGroups)
{
    QTextDocument document;
    Read(document, "{\\rtf1"
                   "\\pard{\\*\\pn\\pnlvlbody\\pndec}one\\par two\\par"
                   "\\pard{\\*\\pn\\pnlvlbody\\pnlcltr}a\\par"
                   "\\pard{\\*\\pn\\pnlvlbody\\pnucrm}I\\par"
                   "\\pard plain\\par}");
    ASSERT_EQ(document.blockCount(), 5);
    EXPECT_EQ(RichFormat::NumberingOf(document.findBlockByNumber(0)), nsArabicNumbers);
    EXPECT_EQ(RichFormat::NumberingOf(document.findBlockByNumber(1)), nsArabicNumbers);
    EXPECT_EQ(document.findBlockByNumber(0).textList(), document.findBlockByNumber(1).textList())
        << "one list: the numbers run on";
    EXPECT_EQ(RichFormat::NumberingOf(document.findBlockByNumber(2)), nsLoCaseLetter);
    EXPECT_EQ(RichFormat::NumberingOf(document.findBlockByNumber(3)), nsUpCaseRoman);
    EXPECT_EQ(RichFormat::NumberingOf(document.findBlockByNumber(4)), nsNone);
}

TEST(RtfReader, ParagraphMarksAndTheLastPar)
{
    struct Case
    {
        const char *Rtf;
        QStringList Paragraphs;
    } cases[] = {
        {"{\\rtf1 abc\\par}", {"abc"}}, // the last \par ends the last paragraph
        {"{\\rtf1 abc}", {"abc"}},        {"{\\rtf1 abc\\par\\par}", {"abc", ""}},
        {"{\\rtf1 \\par}", {""}},         {"{\\rtf1 a\\par b\\sect c\\page d\\row e}", {"a", "b", "c", "d", "e"}},
        {"{\\rtf1 a\\\nb}", {"a", "b"}}, // a backslash before a line break is \par
        {"{\\rtf1 a\\cell b}", {"a\tb"}},
    };
    for (const Case &c : cases) {
        QTextDocument document;
        ASSERT_TRUE(ReadRtf(QByteArray(c.Rtf), document));
        EXPECT_EQ(Paragraphs(document), c.Paragraphs) << c.Rtf;
    }
}

TEST(RtfReader, ProtectedText)
{
    QTextDocument document;
    Read(document, "{\\rtf1 open {\\protect locked} open}");
    EXPECT_FALSE(FormatAt(document, 0).boolProperty(RichFormat::Protected));
    EXPECT_TRUE(FormatAt(document, Find(document, "locked")).boolProperty(RichFormat::Protected));
    EXPECT_FALSE(FormatAt(document, Find(document, "locked") + 7).boolProperty(RichFormat::Protected));
}

TEST(RtfReader, TextThatIsNoRtfIsRefusedAndLeavesTheDocument)
{
    QTextDocument document;
    document.setPlainText("keep");
    for (const char *bytes : {"", "plain text", "{\\rtx1 x}", "\\rtf1 x", "{rtf1}"}) {
        EXPECT_FALSE(ReadRtf(QByteArray(bytes), document)) << bytes;
        EXPECT_EQ(document.toPlainText(), "keep");
    }
    EXPECT_TRUE(IsRtf("  \r\n{\\rtf1}"));
}

TEST(RtfReader, InsertAtACursorReplacesTheSelection)
{
    QTextDocument document;
    document.setPlainText("before after");
    QTextCursor cursor(&document);
    cursor.setPosition(7);
    cursor.setPosition(12, QTextCursor::KeepAnchor);
    ASSERT_TRUE(InsertRtf("{\\rtf1 {\\b new}}", cursor));
    EXPECT_EQ(document.toPlainText(), "before new");
    EXPECT_EQ(cursor.position(), 10);
    EXPECT_TRUE(FormatAt(document, 8).fontWeight() >= QFont::Bold);
}

// A document with a layout lays out every change; one that nothing has laid
// out yet is read without one, and draws its objects once it has one.
TEST(RtfReader, ADocumentIsReadWithoutALayoutAndDrawsItsObjectsOnceItHasOne)
{
    QTextDocument document;
    Read(document, "{\\rtf1 a{\\object\\objemb{\\*\\objclass Paint.Picture}}b}");
    EXPECT_EQ(document.findChild<QAbstractTextDocumentLayout *>(), nullptr);
    EXPECT_NE(document.documentLayout()->handlerForObject(RichFormat::ObjectType), nullptr);
    // Read again: the handler stays the one layout's.
    Read(document, "{\\rtf1 c}");
    EXPECT_EQ(document.findChildren<QAbstractTextDocumentLayout *>().size(), 1);
    EXPECT_NE(document.documentLayout()->handlerForObject(RichFormat::ObjectType), nullptr);
}

// A document that has a layout (a control's) lays out every change. Text
// read into it is laid out when the reading ends, the document as a whole:
// the first part at once, the rest as it is asked for, never each part as
// it was read (which costs far more as the text grows).
TEST(RtfReader, ADocumentWithALayoutIsLaidOutWholeWhenTheReadingEnds)
{
    QTextDocument document;
    document.setTextWidth(300);
    document.documentLayout();
    QByteArray rtf = "{\\rtf1 ";
    for (int i = 0; i < 5000; ++i)
        rtf += "line\\par ";
    rtf += '}';
    Read(document, rtf);
    ASSERT_EQ(document.blockCount(), 5000);
    EXPECT_EQ(document.pageSize().width(), 300) << "the page is back";
    EXPECT_GT(document.firstBlock().layout()->lineCount(), 0) << "the first part at once";
    EXPECT_EQ(document.lastBlock().layout()->lineCount(), 0) << "the rest when it is asked for";
    const double height = document.documentLayout()->documentSize().height();
    EXPECT_GT(document.lastBlock().layout()->lineCount(), 0);
    EXPECT_GT(height, 5000 * 10.0);

    // Inserted text alike.
    QTextCursor cursor(&document);
    ASSERT_TRUE(InsertRtf(rtf, cursor));
    EXPECT_EQ(document.lastBlock().layout()->lineCount(), 0);
    EXPECT_GT(document.documentLayout()->documentSize().height(), 1.9 * height);
}

// Reading replaces the text: nothing to undo is left of the old text, and no
// record of every insertion is kept; undo stays as it was for what follows.
TEST(RtfReader, ReadingLeavesNoUndoStepsAndUndoAsItWas)
{
    QTextDocument document;
    document.setPlainText("old");
    QTextCursor(&document).insertText("typed ");
    ASSERT_TRUE(document.isUndoAvailable());
    Read(document, "{\\rtf1 a\\par b\\par c}");
    EXPECT_FALSE(document.isUndoAvailable());
    EXPECT_TRUE(document.isUndoRedoEnabled());
    QTextCursor(&document).insertText("x");
    document.undo();
    EXPECT_EQ(document.toPlainText(), "a\nb\nc");
}

// A document that refuses to make lists fails a reading of numbered RTF half
// way. The failure goes on to the caller, and the document is left taking
// edits as before: undo on, the reading's edit closed, its page back.
TEST(RtfReader, AReadingThatFailsLeavesTheDocumentAsItTakesEdits)
{
    class TDocumentWithoutLists : public QTextDocument
    {
    protected:
        QTextObject *createObject(const QTextFormat &format) override
        {
            if (format.isListFormat())
                throw std::runtime_error("no lists");
            return QTextDocument::createObject(format);
        }
    };
    TDocumentWithoutLists document;
    document.setTextWidth(300);
    document.documentLayout();
    ASSERT_TRUE(document.isUndoRedoEnabled());
    EXPECT_THROW(ReadRtf("{\\rtf1 before\\par{\\*\\pn\\pnlvlbody\\pndec}item\\par after}", document),
                 std::runtime_error);
    EXPECT_TRUE(document.isUndoRedoEnabled());
    EXPECT_EQ(document.pageSize().width(), 300);
    const QString read = document.toPlainText();
    int changes = 0;
    QObject::connect(&document, &QTextDocument::contentsChanged, [&] { ++changes; });
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral(" typed"));
    EXPECT_EQ(document.toPlainText(), read + QStringLiteral(" typed"));
    EXPECT_EQ(changes, 1) << "the change is told";
    ASSERT_TRUE(document.isUndoAvailable());
    document.undo();
    EXPECT_EQ(document.toPlainText(), read);
}
