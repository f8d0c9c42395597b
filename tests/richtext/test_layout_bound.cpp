// The bounds of what rich text lays out: documents taller than Qt's layout
// can place, longer than it should keep, or costlier than it lays out in
// good time, show their first paragraphs and keep the rest as text; every
// way a document is laid out (a shown control, its editing, measuring,
// printing) ends and stays within the bounds.

#include <gtest/gtest.h>

#include "RichInput.h"
#include "platform/ByteStream.h"
#include "richtext/LayoutBound.h"
#include "richtext/RichEditStrings.h"
#include "richtext/RtfReader.h"
#include "richtext/VorRichEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>

#include <memory>

namespace {

QByteArray Repeated(const QByteArray &head, const QByteArray &paragraph, int count)
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}" + head;
    rtf.reserve(rtf.size() + paragraph.size() * count + 1);
    for (int i = 0; i < count; ++i)
        rtf += paragraph;
    return rtf + '}';
}

// Loads RTF into a shown control as a rich-text cell's text is loaded, and
// lets its layout finish.
void Load(TVorRichEdit &edit, const QByteArray &rtf)
{
    MemoryStream stream(rtf);
    edit.Lines().SetStreamFormat(sfRichText);
    edit.Lines().LoadFromStream(stream);
    edit.document()->documentLayout()->documentSize();
}

QByteArray Repeat(const QByteArray &piece, int count)
{
    QByteArray repeated;
    repeated.reserve(piece.size() * count);
    for (int i = 0; i < count; ++i)
        repeated += piece;
    return repeated;
}

int ShownCount(const QTextDocument &document)
{
    int shown = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        shown += block.isVisible();
    return shown;
}

// The document shows the longest run of paragraphs from its first that
// stays within the bounds, and nothing after it; what it shows is laid out
// and what it does not show holds no lines.
void ExpectBounded(const QTextDocument &document)
{
    const double height = document.documentLayout()->documentSize().height();
    EXPECT_LE(height, LayoutBound::MaxHeight);
    double bound = 0, work = 0;
    int shown = 0;
    QTextBlock block = document.begin();
    for (; block.isValid() && block.isVisible(); block = block.next()) {
        bound += LayoutBound::HeightBoundOf(block);
        work += LayoutBound::WorkBoundOf(block);
        ++shown;
        ASSERT_GT(block.layout()->lineCount(), 0) << "paragraph " << block.blockNumber() << " is shown unlaid";
    }
    EXPECT_LE(bound, LayoutBound::MaxHeight);
    EXPECT_LE(work, LayoutBound::MaxWork);
    EXPECT_LE(shown, LayoutBound::MaxParagraphs);
    if (block.isValid()) {
        EXPECT_TRUE(shown == LayoutBound::MaxParagraphs ||
                    bound + LayoutBound::HeightBoundOf(block) > LayoutBound::MaxHeight ||
                    work + LayoutBound::WorkBoundOf(block) > LayoutBound::MaxWork)
            << "paragraph " << shown << " would have fitted";
    }
    for (; block.isValid(); block = block.next()) {
        ASSERT_FALSE(block.isVisible()) << "paragraph " << block.blockNumber() << " is shown after the cut";
        ASSERT_EQ(block.layout()->lineCount(), 0) << "paragraph " << block.blockNumber() << " keeps lines";
    }
}

} // namespace

// What the bounds count a paragraph as is at least what it takes, however
// wide it is laid out: with lines wrapped at any width or not at all, with
// large and raised text, objects, line separators and every kind of line
// spacing. Each paragraph is laid out twice in a row, so that the spacing
// between paragraphs counts too.
TEST(LayoutBound, NoParagraphTakesMoreThanItsBoundAtAnyWidth)
{
    const char *paragraphs[] = {
        "Plain text and \\'d6\\'d0\\'ce\\'c4 that wraps somewhere along its words\\par",
        "{\\fs200 Large} {\\fs200\\super raised} {\\fs200\\sub lowered} {\\up40 up}\\par",
        "\\sb600\\sa900 spaced apart\\par",
        "\\sl-600\\slmult0 exactly thirty pixels per line, whatever the font\\par",
        "\\sl600\\slmult0 {\\fs96 at least thirty pixels per line}\\par",
        "\\sl720\\slmult1 {\\fs48 three lines each}\\par",
        "one\\line two\\line three\\line\\par",
        "before {\\object\\objemb\\objw2000\\objh1440{\\*\\objclass Paint.Picture}} after\\par",
        "{\\fs72 \\tab tabs\\tab and\\tab more}\\par",
        "{\\fs3276 x}\\par",
        "{\\fs6 tiny}\\par",
        "\\par",
    };
    for (const char *paragraph : paragraphs) {
        for (const double width : {1.0, 37.0, 400.0, -1.0}) {
            QTextDocument document;
            QTextOption option = document.defaultTextOption();
            option.setWrapMode(width < 0 ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
            document.setDefaultTextOption(option);
            document.setDocumentMargin(0);
            const QByteArray rtf = QByteArray("{\\rtf1 ") + paragraph + "\\pard " + paragraph + '}';
            ASSERT_TRUE(ReadRtf(rtf, document));
            document.setTextWidth(width);
            const double taken = document.documentLayout()->documentSize().height();
            double bound = 0;
            for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
                bound += LayoutBound::HeightBoundOf(block);
            EXPECT_GT(taken, 0) << paragraph;
            EXPECT_LE(taken, bound) << paragraph << " at width " << width;
        }
    }
}

// A 472-byte template's cell holds the first of these: 1,800 empty
// paragraphs at the largest font and spacing, 11 million pixels tall, which
// Qt's layout never finishes. Each document here is deeper than the layout
// can reach (or longer than it keeps): a shown control lays out what its
// bounds allow, and the text and the RTF written back keep every paragraph.
TEST(LayoutBound, ATallDocumentShowsWhatItsLayoutCanTakeAndKeepsTheRest)
{
    struct Case
    {
        const char *Name;
        QByteArray Rtf;
        int Paragraphs;
    } cases[] = {
        {"largest font and paragraph spacing", Repeated("\\fs3276\\sa31680\\sb31680 ", "\\par", 1800), 1800},
        {"largest exact line spacing", Repeated("\\sl-31680\\slmult0 ", "x\\par ", 5000), 5000},
        {"largest proportional line spacing", Repeated("\\fs3276\\sl31680\\slmult1 ", "\\par", 200), 200},
        {"largest objects",
         Repeated("", "{\\object\\objemb\\objw100\\objh31680{\\*\\objclass Paint.Picture}}\\par", 5000), 5000},
        {"more paragraphs than are kept laid out", Repeated("", "\\par", LayoutBound::MaxParagraphs + 10),
         LayoutBound::MaxParagraphs + 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TVorRichEdit edit;
        edit.resize(400, 300);
        edit.show();
        Load(edit, c.Rtf);
        const QTextDocument &document = *edit.document();
        ASSERT_EQ(document.blockCount(), c.Paragraphs);
        ExpectBounded(document);
        EXPECT_LT(ShownCount(document), c.Paragraphs);
        EXPECT_GT(ShownCount(document), 0);

        EXPECT_EQ(edit.GetText().count(QStringLiteral("\r\n")), c.Paragraphs - 1);
        MemoryStream written;
        edit.Lines().SaveToStream(written);
        QTextDocument again;
        ASSERT_TRUE(ReadRtf(written.Data(), again));
        EXPECT_EQ(again.blockCount(), c.Paragraphs);
        // The measuring and printing layouts have the same bounds.
        EXPECT_LE(edit.MeasureHeight(400), LayoutBound::MaxHeight);
    }
}

// Printing a cut document prints what it shows, page by page, and ends
// where it is cut, with no page after the last it shows.
TEST(LayoutBound, PrintingACutDocumentEndsWhereItIsCut)
{
    TVorRichEdit edit;
    Load(edit, Repeated("\\fs3276\\sa31680\\sb31680 ", "x\\par ", 1800));
    int shown = 0;
    double height = 0;
    for (QTextBlock block = edit.document()->begin(); block.isValid() && block.isVisible(); block = block.next()) {
        ++shown;
        height += LayoutBound::HeightBoundOf(block);
    }
    ASSERT_LT(shown, 1800);
    // One page image, whitened and drawn over for every page: what counts
    // is how many there are, and that the last holds text.
    QImage page(400, 40000, QImage::Format_RGB32);
    int pages = 0;
    TPageFactoryTarget target([&](int) {
        ++pages;
        page.fill(Qt::white);
        return &page;
    });
    edit.Print(QStringLiteral("tall"), target);
    EXPECT_GT(pages, 1);
    EXPECT_LE(pages, int(height / page.height()) + 1);
    bool ink = false;
    for (int y = 0; y < page.height() && !ink; y += 4)
        for (int x = 0; x < page.width() && !ink; x += 4)
            ink = qGray(page.pixel(x, y)) < 128;
    EXPECT_TRUE(ink) << "the last page holds text";

    // Formatting from a paragraph past the cut formats nothing more.
    TFormatRange range;
    range.Rect = QRect(0, 0, 6000, 600000);
    range.Page = range.Rect;
    range.Min = edit.document()->findBlockByNumber(shown).position();
    EXPECT_EQ(edit.FormatRange(range), edit.TextLength());
}

// A cut document asks for the height of what it shows.
TEST(LayoutBound, ACutDocumentAsksForTheHeightOfWhatItShows)
{
    TVorRichEdit edit;
    edit.resize(400, 300);
    edit.show();
    QRect asked;
    edit.OnResizeRequest = [&](TVorCustomRichEdit *, const QRect &rect) { asked = rect; };
    Load(edit, Repeated("\\fs3276\\sa31680\\sb31680 ", "\\par", 1200));
    const double shown = edit.document()->documentLayout()->documentSize().height();
    ASSERT_LT(ShownCount(*edit.document()), 1200);
    EXPECT_GT(asked.height(), shown - 31680 / 15);
    EXPECT_LE(asked.height(), shown + 2 * edit.frameWidth() + 1);
}

// Editing a cut document keeps it bounded: text put in before the cut
// pushes paragraphs out of view, text taken out brings them back laid out,
// and typing at its hidden end changes nothing shown.
TEST(LayoutBound, EditingACutDocumentKeepsItBounded)
{
    TVorRichEdit edit;
    edit.resize(400, 300);
    edit.show();
    Load(edit, Repeated("\\fs3276\\sa31680\\sb31680 ", "\\par", 1200));
    QTextDocument &document = *edit.document();
    ExpectBounded(document);
    const int shown = ShownCount(document);
    ASSERT_LT(shown, 1200);

    edit.SetSelStart(0);
    RichInput::Type(&edit, QStringLiteral("xxxx"));
    RichInput::Key(&edit, Qt::Key_Return, QStringLiteral("\r"));
    RichInput::Type(&edit, QStringLiteral("yyyy"));
    RichInput::Key(&edit, Qt::Key_Return, QStringLiteral("\r"));
    ASSERT_EQ(document.blockCount(), 1202);
    ExpectBounded(document);
    EXPECT_LT(ShownCount(document), shown);

    QTextCursor cursor(&document);
    cursor.setPosition(0);
    cursor.setPosition(document.findBlockByNumber(12).position(), QTextCursor::KeepAnchor);
    edit.setTextCursor(cursor);
    RichInput::Key(&edit, Qt::Key_Delete);
    ASSERT_EQ(document.blockCount(), 1190);
    ExpectBounded(document);
    EXPECT_EQ(ShownCount(document), shown);

    RichInput::Key(&edit, Qt::Key_End, QString(), Qt::ControlModifier);
    RichInput::Type(&edit, QStringLiteral("end"));
    EXPECT_TRUE(edit.GetText().endsWith(QStringLiteral("end")));
    ExpectBounded(document);

    while (edit.CanUndo())
        edit.Undo();
    EXPECT_EQ(document.blockCount(), 1200);
    ExpectBounded(document);
    EXPECT_EQ(ShownCount(document), shown);
}

// Paragraphs that cost Qt's layout far more than their size (a time that
// grows with the square of their tabs or runs: a line of 20,000 tabs under a
// tab stop takes over a minute) are kept as text past the bound, with every
// paragraph after them, wherever they stand; the same shapes at a size the
// layout takes in good time are shown. What is kept as text is read, taken
// as plain text and written back whole.
TEST(LayoutBound, ParagraphsCostlierThanTheirSizeAreKeptAsText)
{
    const QByteArray object = "{\\object\\objemb\\objw15\\objh15{\\*\\objclass Paint.Picture}}";
    const struct
    {
        const char *Name;
        QByteArray Costly, Modest; // one paragraph's RTF each
        QString CostlyText, ModestText;
    } cases[] = {
        {"tabs before a tab stop beyond the width", "\\pard\\tx31680 " + Repeat("\\tab", 2500),
         "\\pard\\tx31680 " + Repeat("\\tab", 300), QString(2500, u'\t'), QString(300, u'\t')},
        {"a run without a break opportunity", "\\pard " + Repeat("x", 20000), "\\pard " + Repeat("x", 1000),
         QString(20000, u'x'), QString(1000, u'x')},
        {"a format to each character of a run", "\\pard " + Repeat("{\\b x}{\\i y}", 5000),
         "\\pard " + Repeat("{\\b x}{\\i y}", 100), QString("xy").repeated(5000), QString("xy").repeated(100)},
        {"embedded objects", "\\pard " + Repeat(object, 50000), "\\pard " + Repeat(object, 1000), QString(),
         QString()},
        {"words at the smallest font", "\\pard\\fs2 " + Repeat("abcd ", 60000), "\\pard\\fs2 " + Repeat("abcd ", 4000),
         QString("abcd ").repeated(60000), QString("abcd ").repeated(4000)},
        // Qt breaks Korean text at spaces only, Chinese between characters:
        // a paragraph of Chinese costs its characters alone.
        {"Korean without spaces", "\\pard " + Repeat("\\u44032?", 20000), "\\pard " + Repeat("\\u44032?", 1000),
         QString(20000, QChar(0xAC00)), QString(1000, QChar(0xAC00))},
        {"Chinese, which breaks between its characters", "\\pard " + Repeat("\\u20013?", 250000),
         "\\pard " + Repeat("\\u20013?", 20000), QString(250000, QChar(0x4E2D)), QString(20000, QChar(0x4E2D))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        for (const bool costly : {true, false}) {
            SCOPED_TRACE(costly ? "costly" : "modest");
            const QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard before\\par " +
                                   (costly ? c.Costly : c.Modest) + "\\par\\pard after\\par}";
            const QString text = QStringLiteral("before\r\n") + (costly ? c.CostlyText : c.ModestText) +
                                 QStringLiteral("\r\nafter");
            TVorRichEdit edit;
            edit.resize(400, 300);
            edit.show();
            Load(edit, rtf);
            const QTextDocument &document = *edit.document();
            ASSERT_EQ(document.blockCount(), 3);
            ExpectBounded(document);
            EXPECT_EQ(ShownCount(document), costly ? 1 : 3);
            // Measuring counts what is shown: the first line alone, or all.
            if (costly)
                EXPECT_LT(edit.MeasureHeight(400), 30);
            else
                EXPECT_GT(edit.MeasureHeight(400), 30);

            EXPECT_EQ(edit.GetText(), text);
            MemoryStream written;
            edit.Lines().SaveToStream(written);
            QTextDocument again;
            ASSERT_TRUE(ReadRtf(written.Data(), again));
            EXPECT_EQ(PlainTextOf(again), text);
            EXPECT_EQ(again.toRawText(), document.toRawText());
        }
    }
}

// A tab before a right or centred stop costs its layout little (the text up
// to the next tab, not the rest of the paragraph): a line of thousands of
// them is laid out, unless a left or decimal stop stands beside them.
TEST(LayoutBound, OnlyTabsThatSumTheRestOfTheirParagraphAreCostly)
{
    const struct
    {
        const char *Stops;
        bool Shown;
    } cases[] = {
        {"\\tqr\\tx31680", true},
        {"\\tqc\\tx31680", true},
        {"\\tqc\\tx20000\\tqr\\tx31680", true},
        {"\\tqdec\\tx31680", false},
        {"\\tx100\\tqr\\tx31680", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Stops);
        TVorRichEdit edit;
        edit.resize(400, 300);
        edit.show();
        Load(edit, QByteArray("{\\rtf1\\pard") + c.Stops + ' ' + Repeat("\\tab", 2500) + "\\par}");
        ExpectBounded(*edit.document());
        EXPECT_EQ(ShownCount(*edit.document()), c.Shown ? 1 : 0);
        EXPECT_EQ(edit.TextLength(), 2500);
    }
}

// The work of each paragraph follows its edits: tabs put into a paragraph
// under a tab stop until it passes the bound cut it and the paragraphs after
// it off, taking them out again, or undoing, shows them laid out again, and
// an edit elsewhere leaves it as it was.
TEST(LayoutBound, EditingAParagraphRecountsItsWork)
{
    TVorRichEdit edit;
    edit.resize(400, 300);
    edit.show();
    Load(edit, "{\\rtf1\\pard\\tx31680 " + Repeat("\\tab", 500) + "\\par\\pard after\\par}");
    QTextDocument &document = *edit.document();
    ASSERT_EQ(document.blockCount(), 2);
    ASSERT_EQ(ShownCount(document), 2);
    ASSERT_LE(LayoutBound::WorkBoundOf(document.firstBlock()), LayoutBound::MaxWork);

    edit.SetSelStart(250);
    edit.SetSelText(QString(300, u'\t'));
    ASSERT_EQ(document.firstBlock().length(), 801);
    ExpectBounded(document);
    EXPECT_EQ(ShownCount(document), 0);

    // Typing in the paragraph after it changes nothing of the cut.
    edit.SetSelStart(document.lastBlock().position());
    RichInput::Type(&edit, QStringLiteral("a"));
    EXPECT_EQ(ShownCount(document), 0);

    QTextCursor cursor(&document);
    cursor.setPosition(10);
    cursor.setPosition(410, QTextCursor::KeepAnchor);
    edit.setTextCursor(cursor);
    RichInput::Key(&edit, Qt::Key_Delete);
    ASSERT_EQ(document.firstBlock().length(), 401);
    ExpectBounded(document);
    EXPECT_EQ(ShownCount(document), 2);

    edit.Undo();
    ExpectBounded(document);
    EXPECT_EQ(ShownCount(document), 0);
    while (edit.CanUndo())
        edit.Undo();
    ASSERT_EQ(document.firstBlock().length(), 501);
    ExpectBounded(document);
    EXPECT_EQ(ShownCount(document), 2);
    EXPECT_EQ(edit.GetText(), QString(500, u'\t') + QStringLiteral("\r\nafter"));
}
