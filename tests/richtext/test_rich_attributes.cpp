/*
 * Sets formatting through a rich edit control's default, selection, word and paragraph attribute
 * objects and checks that it arrives. Results are read back in up to three places: the attribute
 * getters, the formats in the control's QTextDocument, and the RTF the control saves. Each test
 * builds its own controls, so no state passes between tests. Within a test the order matters: text
 * is loaded first, then the selection or caret is placed, and the attribute calls act on what is
 * selected at that moment. Sizes and indents are whole points, while RTF counts indents in twips,
 * 20 to a point.
 */
#include <gtest/gtest.h>

#include "RichInput.h"
#include "platform/ByteStream.h"
#include "richtext/RichEditStrings.h"
#include "richtext/TextAttributes.h"
#include "richtext/VorRichEdit.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

void LoadRtf(TVorCustomRichEdit &edit, const QByteArray &rtf)
{
    MemoryStream stream(rtf);
    edit.Lines().LoadFromStream(stream);
}

void Select(TVorCustomRichEdit &edit, int start, int length)
{
    edit.SetSelStart(start);
    edit.SetSelLength(length);
}

// QTextCursor::charFormat() describes the character before the cursor, hence the +1: position 0
// puts the cursor at 1 and reads the first character. The position must therefore be that of an
// existing character.
QTextCharFormat FormatAt(TVorCustomRichEdit &edit, int position)
{
    QTextCursor cursor(edit.document());
    cursor.setPosition(position + 1);
    return cursor.charFormat();
}

} // namespace

TEST(TextAttributes, DefaultAttributesFormatTextSetAfterwards)
{
    TVorRichEdit edit;
    FontData font;
    font.Name = QStringLiteral("黑体");
    font.Size = 12;
    font.Style = fsBold | fsUnderline;
    font.Color = clRed;
    font.Charset = GB2312_CHARSET;
    // The defaults are set while the control is still empty; the text set next has to pick them up
    // without being formatted itself.
    edit.DefaultTextAttributes().AssignFont(font);
    edit.Lines().SetText("abc");
    Select(edit, 1, 1);
    FontData read;
    edit.SelectionTextAttributes().AssignTo(read);
    EXPECT_EQ(read.Name, QStringLiteral("黑体"));
    EXPECT_EQ(read.Size, 12);
    EXPECT_EQ(read.Style, fsBold | fsUnderline);
    EXPECT_EQ(read.Color, clRed);
    EXPECT_EQ(read.Charset, GB2312_CHARSET);
    // And the RTF says so.
    MemoryStream saved;
    // The face name is saved as escaped bytes in the code page that \fcharset134 announces: ba da
    // for the first character, cc e5 for the second. Colour and styles go on the run, with \cf1
    // pointing at red in the colour table.
    edit.Lines().SaveToStream(saved);
    // The default font is \f0, the one font of the table.
    EXPECT_TRUE(saved.Data().contains("{\\fonttbl{\\f0\\fnil\\fcharset134 \\'ba\\'da\\'cc\\'e5;}}"))
        << saved.Data().toStdString();
    EXPECT_TRUE(saved.Data().contains("\\pard\\b\\ul\\cf1 abc\\par")) << saved.Data().toStdString();
}

TEST(TextAttributes, SelectionAttributesChangeOnlyTheSelection)
{
    TVorRichEdit edit;
    edit.Lines().SetText("one two three");
    // Covers "two", positions 4 to 6. The later checks read 5 inside it, and 0 and 8 in the words
    // on either side.
    Select(edit, 4, 3);
    TVorTextAttributes &selection = edit.SelectionTextAttributes();
    selection.SetStyle(fsItalic | fsStrikeOut);
    selection.SetSize(20);
    selection.SetName("Arial");
    selection.SetColor(clBlue);
    selection.SetBackColor(clYellow);
    selection.SetCharset(0);
    EXPECT_EQ(selection.GetStyle(), fsItalic | fsStrikeOut);
    EXPECT_EQ(selection.GetSize(), 20);
    EXPECT_EQ(selection.GetName(), "Arial");
    EXPECT_EQ(selection.GetColor(), clBlue);
    EXPECT_EQ(selection.GetCharset(), 0);
    EXPECT_EQ(FormatAt(edit, 5).background().color(), QColor(255, 255, 0));
    EXPECT_FALSE(FormatAt(edit, 0).fontItalic());
    EXPECT_FALSE(FormatAt(edit, 8).fontItalic());
    // The automatic colours.
    selection.SetColor(clWindowText);
    EXPECT_EQ(selection.GetColor(), clWindowText);
    // The window colour is stored as no background brush at all, not as a brush of that colour.
    selection.SetBackColor(clWindow);
    EXPECT_EQ(FormatAt(edit, 5).background().style(), Qt::NoBrush);
    // Red comes first so that the clDefault step has something to undo; the colour was already
    // automatic before it.
    selection.SetColor(clRed);
    selection.SetColor(clDefault);
    EXPECT_EQ(selection.GetColor(), clWindowText);
}

TEST(TextAttributes, SizeIsWholePointsAndNameIsCut)
{
    TVorRichEdit edit;
    // \fs counts half points, so 21 is a size that whole points cannot express.
    LoadRtf(edit, "{\\rtf1\\fs21 half}");
    Select(edit, 0, 2);
    EXPECT_EQ(edit.SelectionTextAttributes().GetSize(), 10) << "10.5 points: 210 twips div 20";
    // 31 characters is what a Windows font structure holds: 32 with the terminator.
    const QString longName(40, u'N');
    edit.SelectionTextAttributes().SetName(longName);
    EXPECT_EQ(edit.SelectionTextAttributes().GetName(), longName.left(31));
}

TEST(TextAttributes, PitchIsChangedOnlyWithTheWholeFont)
{
    TVorRichEdit edit;
    LoadRtf(edit, "{\\rtf1{\\fonttbl{\\f0\\fprq1 Courier New;}}\\f0 fixed}");
    Select(edit, 0, 2);
    TVorTextAttributes &selection = edit.SelectionTextAttributes();
    EXPECT_EQ(selection.GetPitch(), fpFixed);
    selection.SetPitch(fpVariable);
    EXPECT_EQ(selection.GetPitch(), fpFixed);
    // The font is read out, changed in its pitch alone and assigned back, so the other fields keep
    // their values.
    FontData font;
    selection.AssignTo(font);
    font.Pitch = fpVariable;
    selection.AssignFont(font);
    EXPECT_EQ(selection.GetPitch(), fpVariable);
}

TEST(TextAttributes, SubscriptStyleAndProtection)
{
    TVorRichEdit edit;
    edit.Lines().SetText("H2O");
    Select(edit, 1, 1);
    edit.SelectionTextAttributes().SetSubscriptStyle(TSubscriptStyle::Subscript);
    EXPECT_EQ(edit.SelectionTextAttributes().GetSubscriptStyle(), TSubscriptStyle::Subscript);
    edit.SelectionTextAttributes().SetSubscriptStyle(TSubscriptStyle::None);
    EXPECT_EQ(FormatAt(edit, 1).verticalAlignment(), QTextCharFormat::AlignNormal);
    edit.SelectionTextAttributes().SetProtected(true);
    EXPECT_TRUE(edit.SelectionTextAttributes().GetProtected());
    // Puts the caret just after the "2", where Backspace would delete it if it were not protected.
    edit.SetSelStart(2);
    RichInput::Key(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.GetText(), "H2O") << "the protected 2 stays";
}

TEST(TextAttributes, WordAttributesWidenToTheWordAtTheCaret)
{
    TVorRichEdit edit;
    edit.Lines().SetText("alpha beta gamma");
    edit.SetSelStart(8); // inside "beta"
    edit.WordTextAttributes().SetStyle(fsBold);
    EXPECT_FALSE(FormatAt(edit, 5).fontWeight() >= QFont::Bold);
    // "beta" takes positions 6 to 9. Position 5 is the blank before it and 11 the first letter of
    // "gamma"; the blank at 10 is not checked.
    for (int i = 6; i < 10; ++i)
        EXPECT_TRUE(FormatAt(edit, i).fontWeight() >= QFont::Bold) << i;
    EXPECT_FALSE(FormatAt(edit, 11).fontWeight() >= QFont::Bold);
}

TEST(TextAttributes, AssignCopiesTheWholeFormat)
{
    TVorRichEdit edit;
    LoadRtf(edit, "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red1\\green2\\blue3;}\\f0\\fs30\\b\\cf1 src} dst}");
    Select(edit, 0, 3);
    TVorRichEdit other;
    other.DefaultTextAttributes().Assign(edit.SelectionTextAttributes());
    EXPECT_EQ(other.DefaultTextAttributes().GetName(), "Arial");
    EXPECT_EQ(other.DefaultTextAttributes().GetSize(), 15);
    // A TColor holds blue in the high byte and red in the low one, so red 1, green 2, blue 3 reads
    // 0x030201.
    EXPECT_EQ(other.DefaultTextAttributes().GetColor(), TColor(0x030201));
    EXPECT_TRUE(other.DefaultTextAttributes().GetStyle() & fsBold);
}

TEST(ParaAttributes, AlignmentIncludingJustified)
{
    TVorRichEdit edit;
    edit.Lines().SetText("one\r\ntwo\r\nthree");
    // A line break counts as one position, though the text was set with two characters: "two"
    // starts at 4 and "three" at 8, so the selection runs from 5 to 9. Paragraphs that are only
    // partly selected are still aligned whole.
    Select(edit, 5, 5); // "wo" and "th": paragraphs 2 and 3
    TVorParaAttributes &paragraph = edit.ParagraphAttributes();
    // Each alignment differs from the one before it, so a setter that did nothing would fail. The
    // last is taCenter, which the block checks below rely on.
    for (TAlignment alignment : {taRightJustify, taCenter, taJustify, taLeftJustify, taCenter}) {
        paragraph.SetAlignment(alignment);
        EXPECT_EQ(paragraph.GetAlignment(), alignment);
    }
    EXPECT_EQ(edit.document()->findBlockByNumber(0).blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignLeft);
    EXPECT_EQ(edit.document()->findBlockByNumber(2).blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
}

TEST(ParaAttributes, IndentsInPoints)
{
    TVorRichEdit edit;
    LoadRtf(edit, "{\\rtf1\\pard\\li720\\fi-360\\ri200 para}");
    TVorParaAttributes &paragraph = edit.ParagraphAttributes();
    // The first line starts at 360 twips; the others 360 twips further.
    EXPECT_EQ(paragraph.GetFirstIndent(), 18);
    EXPECT_EQ(paragraph.GetLeftIndent(), 18);
    EXPECT_EQ(paragraph.GetRightIndent(), 10);
    // Now the first line starts at 720 twips and the others at 1080, since the distance between
    // them is kept.
    paragraph.SetFirstIndent(36);
    EXPECT_EQ(paragraph.GetFirstIndent(), 36);
    EXPECT_EQ(paragraph.GetLeftIndent(), 18) << "the other lines move with the first";
    paragraph.SetLeftIndent(0);
    EXPECT_EQ(paragraph.GetFirstIndent(), 36) << "the first line stays";
    EXPECT_EQ(paragraph.GetLeftIndent(), 0);
    paragraph.SetRightIndent(5);
    paragraph.SetSpaceBefore(6);
    paragraph.SetSpaceAfter(3);
    MemoryStream saved;
    edit.Lines().SaveToStream(saved);
    // With both indents at 720 twips no \fi is written. The others are points times 20: 5 gives
    // \ri100, 6 gives \sb120, 3 gives \sa60. The closing blank in the pattern makes sure no
    // further control word follows.
    EXPECT_TRUE(saved.Data().contains("\\pard\\li720\\ri100\\sb120\\sa60 ")) << saved.Data().toStdString();
}

TEST(ParaAttributes, NumberingRaisesAndClearsTheLeftIndent)
{
    TVorRichEdit edit;
    edit.Lines().SetText("a\r\nb");
    edit.SelectAll();
    TVorParaAttributes &paragraph = edit.ParagraphAttributes();
    // Starts below 10 points so that numbering has to raise the indent.
    paragraph.SetLeftIndent(4);
    paragraph.SetNumbering(nsBullet);
    EXPECT_EQ(paragraph.GetNumbering(), nsBullet);
    EXPECT_EQ(paragraph.GetLeftIndent(), 10);
    paragraph.SetLeftIndent(20);
    paragraph.SetNumbering(nsArabicNumbers);
    EXPECT_EQ(paragraph.GetLeftIndent(), 20) << "already 10 or more";
    // The two paragraphs must belong to one QTextList, as its numbering runs through its own
    // members.
    EXPECT_EQ(edit.document()->findBlockByNumber(0).textList(), edit.document()->findBlockByNumber(1).textList());
    paragraph.SetNumbering(nsNone);
    EXPECT_EQ(paragraph.GetNumbering(), nsNone);
    // Removing the numbering clears the indent even though 20 was set explicitly.
    EXPECT_EQ(paragraph.GetLeftIndent(), 0);
    EXPECT_FALSE(edit.document()->findBlockByNumber(1).textList());
}

// A tab stop set by index counts: setting tab 3 on a paragraph without tabs
// gives four stops, the last at the position set (a count left at 3 would
// drop the stop just set).
TEST(ParaAttributes, TabSetByIndexIsOneOfTheStops)
{
    TVorRichEdit edit;
    edit.Lines().SetText("a\tb");
    TVorParaAttributes &paragraph = edit.ParagraphAttributes();
    EXPECT_EQ(paragraph.GetTabCount(), 0);
    paragraph.SetTab(3, 72);
    EXPECT_EQ(paragraph.GetTabCount(), 4);
    EXPECT_EQ(paragraph.GetTab(3), 72);
    EXPECT_EQ(paragraph.GetTab(0), 0);
    // An index below the count replaces that stop and leaves the count alone.
    paragraph.SetTab(0, 36);
    EXPECT_EQ(paragraph.GetTabCount(), 4);
    EXPECT_EQ(paragraph.GetTab(0), 36);
    EXPECT_EQ(paragraph.GetTab(7), 0) << "beyond the count";
    // Valid indexes are 0 to 31, so this call changes nothing.
    paragraph.SetTab(32, 10);
    EXPECT_EQ(paragraph.GetTabCount(), 4) << "at most 32 stops";
    paragraph.SetTabCount(1);
    EXPECT_EQ(paragraph.GetTabCount(), 1);
    EXPECT_EQ(paragraph.GetTab(0), 36);
}

TEST(ParaAttributes, LineSpacingRules)
{
    TVorRichEdit edit;
    edit.Lines().SetText("x");
    TVorParaAttributes &paragraph = edit.ParagraphAttributes();
    // One paragraph takes the rules in turn, so each call has to replace the previous rule. Rules
    // 0 to 2 read back a value of 0; 3 to 5 return the value given.
    struct Case
    {
        int Rule, Value, ReadValue;
    } cases[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 300, 300}, {4, 280, 280}, {5, 25, 25}};
    for (const Case &c : cases) {
        paragraph.SetLineSpacing(c.Rule, c.Value);
        EXPECT_EQ(paragraph.GetLineSpacingRule(), c.Rule);
        EXPECT_EQ(paragraph.GetLineSpacing(), c.ReadValue) << c.Rule;
    }
}

TEST(ParaAttributes, LineSpacingOfTheWholeTextKeepsTheCaret)
{
    TVorRichEdit edit;
    edit.Lines().SetText("one\r\ntwo\r\nthree");
    edit.SetSelStart(5);
    SetRichEditLineSpacing(edit, 360);
    EXPECT_EQ(edit.GetSelStart(), 5);
    // Every block is visited, because the call must format the whole text and not just the caret's
    // paragraph. Qt keeps the height in pixels, so it is converted back to twips to compare.
    for (QTextBlock block = edit.document()->begin(); block.isValid(); block = block.next()) {
        EXPECT_EQ(block.blockFormat().lineHeightType(), QTextBlockFormat::MinimumHeight);
        EXPECT_EQ(RichFormat::PixelsToTwipsY(block.blockFormat().lineHeight()), 360);
    }
    SetRichEditLineSpacing(edit, 0);
    EXPECT_EQ(edit.ParagraphAttributes().GetLineSpacingRule(), 0);
}

TEST(ParaAttributes, AssignCopiesFormatAndNumbering)
{
    TVorRichEdit source;
    // \li400 is 20 points, and without \fi the first line starts there too, which is the first
    // indent expected below.
    LoadRtf(source, "{\\rtf1\\pard\\qc\\li400{\\*\\pn\\pnlvlblt} src}");
    TVorRichEdit target;
    target.Lines().SetText("dst");
    target.ParagraphAttributes().Assign(source.ParagraphAttributes());
    EXPECT_EQ(target.ParagraphAttributes().GetAlignment(), taCenter);
    EXPECT_EQ(target.ParagraphAttributes().GetNumbering(), nsBullet);
    EXPECT_EQ(target.ParagraphAttributes().GetFirstIndent(), 20);
}
