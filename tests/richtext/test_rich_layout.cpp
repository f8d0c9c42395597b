// The rich-text layout places every line where Qt's own document layout
// places it, for the text Qt lays out in good time: paragraph spacing,
// indents, alignment, every kind of line spacing, lists, objects, raised
// text, line separators, right-to-left text, unwrapped text; and it hits,
// measures and draws what Qt's layout would.

#include <gtest/gtest.h>

#include "RichInput.h"
#include "RtfFixtures.h"
#include "platform/canvas/Canvas.h"
#include "richtext/CellRichEdit.h"
#include "richtext/VorRichEdit.h"
#include "richtext/RichDocumentLayout.h"
#include "richtext/RichObjects.h"
#include "richtext/RtfReader.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QScrollBar>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include <memory>
#include <ostream>
#include <vector>

void PrintTo(const QSizeF &size, std::ostream *os)
{
    *os << size.width() << "x" << size.height();
}
void PrintTo(const QPointF &point, std::ostream *os)
{
    *os << "(" << point.x() << "," << point.y() << ")";
}
void PrintTo(const QRectF &rect, std::ostream *os)
{
    *os << "[" << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height() << "]";
}


namespace {

struct TDocuments
{
    QTextDocument Qt;   // laid out by Qt's own layout
    QTextDocument Ours; // laid out by the rich-text layout
};

std::unique_ptr<TDocuments> Read(const QByteArray &rtf, double width, double margin = 4)
{
    auto documents = std::make_unique<TDocuments>();
    TRichDocumentLayout::Install(documents->Ours);
    for (QTextDocument *document : {&documents->Qt, &documents->Ours}) {
        InstallObjectHandler(document);
        EXPECT_TRUE(ReadRtf(rtf, *document));
        document->setDocumentMargin(margin);
        document->setTextWidth(width);
    }
    return documents;
}

// Every block's position and every line's extent and place, and the size.
void ExpectSameLayout(TDocuments &documents, const char *name, double width)
{
    SCOPED_TRACE(testing::Message() << name << " at width " << width);
    QAbstractTextDocumentLayout &qt = *documents.Qt.documentLayout();
    QAbstractTextDocumentLayout &ours = *documents.Ours.documentLayout();
    auto *layout = dynamic_cast<TRichDocumentLayout *>(&ours);
    ASSERT_NE(layout, nullptr);
    layout->LayOutAll();
    EXPECT_EQ(ours.documentSize(), qt.documentSize());
    QTextBlock a = documents.Qt.begin(), b = documents.Ours.begin();
    for (; a.isValid() && b.isValid(); a = a.next(), b = b.next()) {
        SCOPED_TRACE(a.blockNumber());
        EXPECT_EQ(ours.blockBoundingRect(b), qt.blockBoundingRect(a));
        const QTextLayout &la = *a.layout(), &lb = *b.layout();
        EXPECT_EQ(lb.position(), la.position());
        ASSERT_EQ(lb.lineCount(), la.lineCount());
        for (int i = 0; i < la.lineCount(); ++i) {
            const QTextLine x = la.lineAt(i), y = lb.lineAt(i);
            EXPECT_EQ(y.textStart(), x.textStart()) << "line " << i;
            EXPECT_EQ(y.textLength(), x.textLength()) << "line " << i;
            EXPECT_EQ(y.y(), x.y()) << "line " << i;
            EXPECT_EQ(y.height(), x.height()) << "line " << i;
            // Where the text edit puts its caret in the line, up to the
            // line's right edge (a paragraph with tab stops and tabs may put
            // it past the edge: see below) and, as Qt holds a caret of a
            // wrapped line, not left of the layout (the blanks a
            // right-to-left line holds past its width go on to the left).
            const double right = x.x() + x.width();
            const bool wrapped = la.textOption().wrapMode() != QTextOption::NoWrap;
            for (int p = x.textStart(); p <= x.textStart() + x.textLength(); ++p) {
                const double caret = qMin(y.cursorToX(p), right);
                EXPECT_EQ(wrapped ? qMax(caret, 0.0) : caret, x.cursorToX(p)) << "line " << i << " position " << p;
            }
        }
    }
    EXPECT_FALSE(a.isValid() || b.isValid());
}

const char *const Object = "{\\object\\objemb\\objw900\\objh600{\\*\\objclass Paint.Picture}}";

// Paragraphs with tab stops of each kind and tabs, wrapped, with an object.
const char *const Tabbed =
    "{\\rtf1\\pard\\tx720\\tqr\\tx2880\\tqc\\tx3600 name\\tab value\\tab 12\\tab mid\\tab more words "
    "that wrap onto the next line\\tab and\\tab on\\par"
    "\\pard\\tqdec\\tx1440\\tx2600 price\\tab 12.50\\tab {\\b bold}\\tab{\\object\\objemb\\objw300\\objh300"
    "{\\*\\objclass Paint.Picture}}\\tab x\\par"
    "\\pard\\qc\\tx500 centred\\tab line\\tab with\\tab tabs\\tab that\\tab wraps\\tab around\\par}";

// Right to left, Qt measures a left stop as a right one.
const char *const TabbedRightToLeft =
    "{\\rtf1\\pard\\rtlpar\\tx720\\tx1800\\tqr\\tx2880 \\u1605?\\u1585?\\tab \\u1581?\\u1576?\\u1575? 12\\tab "
    "\\u1575?\\u1604?\\tab \\u1593?\\u1575?\\u1604?\\u1605? more words\\tab wrap\\tab on\\par}";

// Right to left with stops of the other kinds, indents, centred, blanks
// before and after tabs, two tabs together, Hebrew.
const char *const TabbedRightToLeftAligned =
    "{\\rtf1\\pard\\rtlpar\\qc\\tx500\\tqc\\tx1500\\tqdec\\tx2500 \\u1605?\\u1585?  \\tab\\tab \\u1581?\\u1576?\\u1575? "
    "12.5\\tab  words and more words \\tab \\u1593?\\u1575?\\u1604?\\u1605?   \\tab wrap\\par"
    "\\pard\\rtlpar\\li300\\ri200\\fi200\\tx900 first\\tab \\u1605?\\u1585?\\u1581?\\u1576?\\u1575?\\tab second "
    "words\\tab\\tab third \\u1513?\\u1500?\\u1493?\\u1501?\\tab x\\par}";

// Left to right with Arabic and Hebrew words: a line may start or end
// inside a right-to-left run.
const char *const TabbedMixed =
    "{\\rtf1\\pard\\tx720\\tx1800\\tqr\\tx2880 name\\tab \\u1605?\\u1585?\\u1581?\\u1576?\\u1575? 12\\tab value "
    "\\u1513?\\u1500?\\u1493?\\u1501? words\\tab \\u1575?\\u1604?\\u1593?\\u1575?\\u1604?\\u1605?\\tab end of it\\tab x\\par}";

} // namespace

// Widths where every character has room on its line: past a character wider
// than its line Qt's layout lets later words run past the line, which the
// rich-text layout breaks (see below).
TEST(RichLayout, PlacesEveryLineWhereQtsOwnLayoutDoes)
{
    const std::vector<double> anyWidth = {37, 120, 400, -1};
    const std::vector<double> wide = {200, 400, -1};
    std::vector<double> everyTwenty = {-1};
    for (double width = 80; width <= 480; width += 20)
        everyTwenty.push_back(width);
    const struct
    {
        const char *Name;
        QByteArray Rtf;
        std::vector<double> Widths;
    } cases[] = {
        {"tabs alone, past the line's end",
         "{\\rtf1\\pard\\tx720 " + QByteArray("\\tab").repeated(17) + "\\par after\\par}", {200, 280, 400}},
        {"words after a long run of tabs",
         "{\\rtf1\\pard\\tx720 " + QByteArray("\\tab").repeated(150) + " words\\tab that wrap " +
             QByteArray("\\tab").repeated(40) + " and more words after the tabs\\par}",
         {200, 400}},
        {"tabs to a stop past the line", "{\\rtf1\\pard\\tx31680 " + QByteArray("\\tab").repeated(9) + "\\par}",
         {200, 400}},
        {"WordPad", RtfFixtures::WordPad, wide},
        {"Word", RtfFixtures::Word, wide},
        {"LibreOffice", RtfFixtures::LibreOffice, wide},
        {"paragraph spacing and indents",
         "{\\rtf1\\pard\\sb300\\sa500\\li400\\ri200\\fi-300 Spaced and indented words that go on for a while to "
         "wrap\\par\\pard\\sb100\\sa50\\qc centred words that also wrap around the line\\par\\pard\\qr right words "
         "there\\par\\pard\\qj justified words that fill the line from one side to the other and on\\par}",
         wide},
        {"line spacing",
         "{\\rtf1\\pard\\sl-480\\slmult0 exactly twenty-four pixels a line, whatever font is used\\par"
         "\\pard\\sl480\\slmult0 {\\fs48 at least twenty-four pixels} a line\\par"
         "\\pard\\sl360\\slmult1 one and a half lines each, and more words to wrap\\par}",
         wide},
        {"raised, lowered and mixed sizes",
         "{\\rtf1\\pard x{\\super 2} + H{\\sub 2}O {\\fs60 large} {\\fs10 small} {\\up12 up}\\par}", wide},
        {"objects and line separators",
         QByteArray("{\\rtf1\\pard before ") + Object + " after " + Object + Object + "\\line next\\line\\par}", wide},
        {"lists",
         "{\\rtf1{\\*\\pn\\pnlvlbody\\pndec\\pnstart3{\\pntxta .}}\\li360 one\\par two\\par"
         "\\pard{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}\\li360 bullet\\par}",
         wide},
        {"tabs under stops",
         "{\\rtf1\\pard\\tx720\\tqr\\tx2880\\tqc\\tx4320 a\\tab b\\tab c\\tab d\\par"
         "\\pard\\tqdec\\tx2000 price\\tab 12.50\\par}",
         wide},
        {"Chinese and Korean",
         "{\\rtf1\\pard \\u20013?\\u25991?\\u20013?\\u25991?\\u20013?\\u25991? "
         "\\u44032?\\u45208?\\u45796? \\u44032?a\\u44032?a\\u44032?a\\par}",
         anyWidth},
        {"right to left",
         "{\\rtf1\\pard\\rtlpar \\u1605?\\u1585?\\u1581?\\u1576?\\u1575? 123 "
         "\\u1575?\\u1604?\\u1593?\\u1575?\\u1604?\\u1605?\\par}",
         anyWidth},
        {"runs without a break",
         "{\\rtf1\\pard " + QByteArray(300, 'x') + " " + QByteArray(200, 'y') + " words\\par\\pard " +
             QByteArray("\\u160?").repeated(100) + " {\\b a}{\\i b}{\\b c}{\\i d}{\\fs40 e}{\\i f}{\\b g}\\par}",
         anyWidth},
        {"empty paragraphs", "{\\rtf1\\pard\\par\\par\\pard\\sb200\\par}", anyWidth},
        {"tab stops of each kind, wrapped", Tabbed, {120, 200, 260, 400, -1}},
        {"tab stops, right to left", TabbedRightToLeft, everyTwenty},
        {"tab stops, right to left, aligned", TabbedRightToLeftAligned, everyTwenty},
        {"tab stops, left to right with right-to-left words", TabbedMixed, {120, 200, 260, 400, -1}},
    };
    for (const auto &c : cases) {
        for (const double width : c.Widths) {
            auto documents = Read(c.Rtf, width);
            ExpectSameLayout(*documents, c.Name, width);
        }
    }
    // A tabbed line that wraps just before a line separator, at whichever
    // width that happens, ending in a character wider than a Latin one.
    const QByteArray separated = "{\\rtf1\\pard\\tx720 a\\tab " + QByteArray("\\u20013?\\u25991?").repeated(8) +
                                 "\\line\\line b\\tab c\\par}";
    for (double width = 60; width <= 240; width += 2) {
        auto documents = Read(separated, width);
        ExpectSameLayout(*documents, "a line separator after a wrap", width);
    }
}

// A caret after a tab that runs past the line's right edge is held at the
// edge, as Qt's layout holds it, in a paragraph whose lines start alike and
// whose stops past the edge are left stops (a first line indented, an
// aligned line, or a right, centred or decimal stop past the edge may leave
// it a little further out).
TEST(RichLayout, ACaretAfterATabPastTheEdgeIsHeldThere)
{
    const QByteArray cases[] = {
        "{\\rtf1\\pard\\tx720 " + QByteArray("\\tab").repeated(17) + "\\par}",
        "{\\rtf1\\pard\\li300\\ri200\\tx720\\tx9000 a\\tab b" + QByteArray("\\tab").repeated(9) +
            " c\\tab\\tab d\\tab words after\\tab\\par}",
        // Past its last stop a tab goes to the next default stop (80 px).
        "{\\rtf1\\pard\\tx300 " + QByteArray("w\\tab ").repeated(30) + "\\par}",
    };
    for (const QByteArray &rtf : cases) {
        for (const double width : {120.0, 200.0, 280.0, 400.0}) {
            SCOPED_TRACE(testing::Message() << rtf.left(40).constData() << " at width " << width);
            auto documents = Read(rtf, width);
            ExpectSameLayout(*documents, "tabs past the edge", width);
            const QTextLayout &qt = *documents->Qt.firstBlock().layout();
            const QTextLayout &ours = *documents->Ours.firstBlock().layout();
            ASSERT_EQ(ours.lineCount(), qt.lineCount());
            int held = 0;
            for (int i = 0; i < qt.lineCount(); ++i) {
                const QTextLine x = qt.lineAt(i), y = ours.lineAt(i);
                const double right = x.x() + x.width();
                for (int p = x.textStart(); p <= x.textStart() + x.textLength(); ++p) {
                    held += x.cursorToX(p) == right;
                    // Two tabs past the edge may leave it a 64th of a pixel
                    // further.
                    EXPECT_NEAR(y.cursorToX(p), x.cursorToX(p), 1.0 / 64) << "line " << i << " position " << p;
                }
            }
            EXPECT_GT(held, 0) << "a tab runs past the edge";
        }
    }
}

// A paragraph laid out again (typed into, or at a new width) starts from its
// first line once more: its first-line indent, its spacing and its breaks are
// those of a paragraph laid out afresh.
TEST(RichLayout, AParagraphLaidOutAgainIsPlacedAsQtPlacesIt)
{
    const QByteArray rtf = "{\\rtf1\\pard\\li400\\fi-300\\sb100 hanging words that wrap onto a second line and more\\par"
                           "\\pard\\fi500 indented words that also wrap onto the next line here\\par}";
    const struct
    {
        const char *Name;
        int Position; // where a letter is typed; -1 for none
        double NewWidth;
    } cases[] = {
        {"typed into the hanging paragraph", 8, 200},
        {"typed into the indented paragraph", 70, 200},
        {"at a new width", -1, 140},
    };
    for (const auto &c : cases) {
        auto documents = Read(rtf, 200);
        ExpectSameLayout(*documents, "first", 200);
        for (QTextDocument *document : {&documents->Qt, &documents->Ours}) {
            if (c.Position >= 0) {
                QTextCursor cursor(document);
                cursor.setPosition(c.Position);
                cursor.insertText(QStringLiteral("w"));
            }
            document->setTextWidth(c.NewWidth);
        }
        ExpectSameLayout(*documents, c.Name, c.NewWidth);
    }
}

// Past a character wider than its line (a line narrower than a letter, a
// picture wider than the cell), Qt's layout lets each later word run past
// its line; here a word longer than its line still breaks where it stops
// fitting, and none reaches past the line by more than one character.
TEST(RichLayout, AWordLongerThanItsLineBreaksAfterACharacterWiderThanTheLine)
{
    const QByteArray rtf = "{\\rtf1\\pard {\\object\\objemb\\objw2400\\objh600{\\*\\objclass Paint.Picture}} " +
                           QByteArray(200, 'x') + "\\par}";
    auto documents = Read(rtf, 80, 0);
    ASSERT_NE(dynamic_cast<TRichDocumentLayout *>(documents->Ours.documentLayout()), nullptr);
    documents->Ours.documentLayout()->documentSize();
    const QTextLayout &ours = *documents->Ours.firstBlock().layout();
    documents->Ours.documentLayout()->blockBoundingRect(documents->Ours.firstBlock());
    ASSERT_GT(ours.lineCount(), 3);
    EXPECT_GT(ours.lineAt(0).naturalTextWidth(), 80) << "the object alone is wider than the line";
    for (int i = 1; i < ours.lineCount(); ++i)
        EXPECT_LE(ours.lineAt(i).naturalTextWidth(), 80) << "line " << i;
    documents->Qt.documentLayout()->documentSize();
    const QTextLayout &qt = *documents->Qt.firstBlock().layout();
    EXPECT_LT(qt.lineCount(), ours.lineCount()) << "Qt's layout runs the word past its line";
}

// Hitting a point gives the position Qt's layout gives, across lines,
// margins between paragraphs, outside the text and exactly on it.
TEST(RichLayout, HitsWhatQtsOwnLayoutHits)
{
    for (const QByteArray &rtf :
         {QByteArray(RtfFixtures::WordPad), QByteArray(Tabbed), QByteArray(TabbedRightToLeft),
          QByteArray(TabbedRightToLeftAligned), QByteArray(TabbedMixed)}) {
        auto documents = Read(rtf, 260);
        const QSizeF size = documents->Qt.documentLayout()->documentSize();
        for (double y = -5; y < size.height() + 10; y += 3) {
            for (double x = -5; x < 270; x += 7) {
                for (const Qt::HitTestAccuracy accuracy : {Qt::FuzzyHit, Qt::ExactHit}) {
                    const QPointF point(x, y);
                    EXPECT_EQ(documents->Ours.documentLayout()->hitTest(point, accuracy),
                              documents->Qt.documentLayout()->hitTest(point, accuracy))
                        << x << "," << y << (accuracy == Qt::ExactHit ? " exact" : "");
                }
            }
        }
    }
}

// Drawn, the text looks as Qt's layout draws it: the same pixels, with the
// lists' numbers and bullets, a selection and the caret.
TEST(RichLayout, DrawsWhatQtsOwnLayoutDraws)
{
    for (const QByteArray &rtf : {QByteArray(RtfFixtures::WordPad), QByteArray(Tabbed), QByteArray(TabbedRightToLeft),
                                  QByteArray(TabbedRightToLeftAligned), QByteArray(TabbedMixed)}) {
        auto documents = Read(rtf, 260);
        QImage images[2];
        int i = 0;
        for (QTextDocument *document : {&documents->Qt, &documents->Ours}) {
            QImage &image = images[i++];
            image = QImage(280, 300, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            QAbstractTextDocumentLayout::PaintContext context;
            context.cursorPosition = 12;
            QAbstractTextDocumentLayout::Selection selection;
            selection.cursor = QTextCursor(document);
            selection.cursor.setPosition(3);
            selection.cursor.setPosition(40, QTextCursor::KeepAnchor);
            selection.format.setBackground(Qt::blue);
            selection.format.setForeground(Qt::white);
            context.selections.append(selection);
            context.clip = QRectF(0, 0, 280, 300);
            document->documentLayout()->draw(&painter, context);
        }
        int differing = 0;
        for (int y = 0; y < images[0].height(); ++y)
            for (int x = 0; x < images[0].width(); ++x)
                differing += images[0].pixel(x, y) != images[1].pixel(x, y);
        EXPECT_EQ(differing, 0);
    }
}

// A paragraph's background fills its lines' box, and to the page's right
// margin when the text is not wrapped, as in Qt's own layout.
TEST(RichLayout, FillsParagraphBackgroundsAsQtsOwnLayoutDoes)
{
    for (const double width : {260.0, -1.0}) {
        SCOPED_TRACE(width);
        auto documents = Read(QByteArray(RtfFixtures::WordPad), width);
        QImage images[2];
        int i = 0;
        for (QTextDocument *document : {&documents->Qt, &documents->Ours}) {
            QTextCursor cursor(document);
            cursor.select(QTextCursor::Document);
            QTextBlockFormat shaded;
            shaded.setBackground(Qt::yellow);
            cursor.mergeBlockFormat(shaded);
            QImage &image = images[i++];
            image = QImage(600, 300, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            QAbstractTextDocumentLayout::PaintContext context;
            context.clip = QRectF(0, 0, 600, 300);
            document->documentLayout()->draw(&painter, context);
        }
        int differing = 0, yellow = 0;
        for (int y = 0; y < images[0].height(); ++y) {
            for (int x = 0; x < images[0].width(); ++x) {
                differing += images[0].pixel(x, y) != images[1].pixel(x, y);
                yellow += images[1].pixel(x, y) == qRgb(255, 255, 0);
            }
        }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(yellow, 0);
    }
}

namespace {

QByteArray Repeated(const QByteArray &piece, int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += piece;
    return out;
}

} // namespace

// Shapes whose layout was once held too costly to draw (a run with no break,
// a long Arabic word, a thousand faces), between two paragraphs, as a cell
// draws them: the cell is measured as tall as the text's length fills lines
// of its width, and every band of it down to the paragraph after them is
// drawn.
TEST(RichLayout, TextOnceHeldTooCostlyIsDrawnWhole)
{
    struct TCase
    {
        const char *Name;
        QByteArray Text;
        QByteArray Fonts;
    };
    QByteArray faces, faceRuns;
    for (int face = 1; face <= 1000; ++face) {
        faces += "{\\f" + QByteArray::number(face) + "\\fnil Face" + QByteArray::number(face) + ";}";
        faceRuns += "{\\f" + QByteArray::number(face) + " abc abcx}";
    }
    const TCase cases[] = {
        {"a run of 8,000 characters", Repeated("x", 8000), {}},
        {"40,000 Arabic letters", Repeated("\\u1605?", 40000), {}},
        {"1,000 faces", faceRuns, faces},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TCellRichEdit control;
        control.LoadRtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Sans;}" + c.Fonts +
                        "}\\pard BEFORE-MARK\\par " + c.Text + "\\par AFTER-MARK\\par}");
        const QTextDocument &document = *control.Edit().document();
        ASSERT_EQ(document.blockCount(), 3);
        const QString middle = document.findBlockByNumber(1).text();
        const QFontMetricsF metrics(document.findBlockByNumber(1).charFormat().font());
        const int width = 400;
        const int height = control.MeasureHeight(width);
        const double line = metrics.lineSpacing();
        EXPECT_GT(height, 0.5 * metrics.horizontalAdvance(middle) / width * line) << "the text's lines are counted";

        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            QPainterCanvas canvas(painter);
            control.Draw(canvas, image.rect(), true);
        }
        // Bands two lines tall, the last one at the bottom.
        const int band = int(2 * line) + 1;
        for (int top = 0; top < height; top += band) {
            const int bottom = qMin(height, top + band);
            bool inked = false;
            for (int y = top; y < bottom && !inked; ++y)
                for (int x = 0; x < width && !inked; ++x)
                    inked = qGray(image.pixel(x, y)) < 128;
            EXPECT_TRUE(inked) << "band at " << top << " of " << height;
        }
        bool afterShown = false;
        for (int y = qMax(0, height - band); y < height && !afterShown; ++y)
            for (int x = 0; x < width && !afterShown; ++x)
                afterShown = qGray(image.pixel(x, y)) < 128;
        EXPECT_TRUE(afterShown) << "the paragraph after them";
    }
}

// A paragraph deeper than a text layout can place a line (8,000 lines of
// 1,500-point text, some 19 million pixels): its lines are shown down to
// 16,000,000 pixels, the paragraph after it follows them, and its text stays
// whole.
TEST(RichLayout, AParagraphTooDeepToPlaceShowsItsLinesDownToWhereItCan)
{
    QTextDocument document;
    TRichDocumentLayout::Install(document);
    const QByteArray rtf = "{\\rtf1\\pard\\fs3000 " + Repeated("x\\line ", 8000) + "\\par\\fs20 after\\par}";
    ASSERT_TRUE(ReadRtf(rtf, document));
    document.setTextWidth(400);
    auto *layout = dynamic_cast<TRichDocumentLayout *>(document.documentLayout());
    ASSERT_NE(layout, nullptr);
    layout->LayOutAll();
    const QTextBlock deep = document.firstBlock();
    EXPECT_EQ(deep.text().count(u'x'), 8000);
    const QRectF shown = layout->blockBoundingRect(deep);
    EXPECT_GT(shown.bottom(), 15900000);
    EXPECT_LT(shown.bottom(), 16100000);
    const QRectF after = layout->blockBoundingRect(deep.next());
    EXPECT_GE(after.top(), shown.bottom());
    EXPECT_LT(after.top(), shown.bottom() + 100);
    EXPECT_LT(layout->documentSize().height(), 16100000);
    // Hit below the lines shown: the paragraph after them.
    const int hit = layout->hitTest(QPointF(10, after.center().y()), Qt::FuzzyHit);
    EXPECT_GE(hit, deep.next().position());
    EXPECT_LE(hit, deep.next().position() + deep.next().length());
}

namespace {

// A shown control of many paragraphs that wrap at one width and not at the
// other.
struct TShownParagraphs
{
    static constexpr int Count = 3000;
    TVorRichEdit Edit;
    explicit TShownParagraphs(int width)
    {
        Edit.resize(width, 200);
        TCellRichEditView(Edit).LoadRtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Sans;}}\\pard " +
                                        Repeated("alpha beta gamma delta epsilon zeta eta theta\\par ", Count) + "}");
        Edit.show();
        QApplication::processEvents();
    }
    QImage Shown()
    {
        Edit.clearFocus();
        QApplication::processEvents();
        return Edit.viewport()->grab().toImage();
    }
};

} // namespace

// Taken to its end and then given a new width, the control lays out what it
// shows and the caret's paragraph, not the thousands above them, which keep
// the heights they had in the size; scrolled back up, it shows them as a
// control opened at that width does.
TEST(RichLayout, ANewWidthLaysOutWhatIsShownAndKeepsTheHeightsAbove)
{
    constexpr int Narrow = 160, Wide = 700;
    TShownParagraphs shown(Narrow);
    QTextEdit &edit = shown.Edit;
    const QTextDocument &document = *edit.document();
    edit.setFocus();
    RichInput::Key(&edit, Qt::Key_End, QString(), Qt::ControlModifier);
    QApplication::processEvents();
    const QTextBlock first = document.firstBlock();
    const int narrowLines = first.layout()->lineCount();
    ASSERT_GT(narrowLines, 1) << "the paragraphs wrap at the narrow width";
    const double narrowHeight = document.documentLayout()->documentSize().height();

    edit.resize(Wide, 200);
    QApplication::processEvents();
    const QTextBlock last = document.lastBlock();
    EXPECT_EQ(last.layout()->lineCount(), 1) << "the caret's paragraph is laid out at the new width";
    EXPECT_EQ(first.layout()->lineCount(), narrowLines) << "the first paragraph is not laid out again";
    EXPECT_GT(document.documentLayout()->documentSize().height(), 0.9 * narrowHeight)
        << "the size keeps the heights the paragraphs had";
    const QRect caret = edit.cursorRect();
    EXPECT_GE(caret.top(), 0);
    EXPECT_LE(caret.bottom(), edit.viewport()->height()) << "the caret is in view";

    // Back to the top (the caret's move leaves the view at the caret's
    // top, a pixel down).
    RichInput::Key(&edit, Qt::Key_Home, QString(), Qt::ControlModifier);
    edit.verticalScrollBar()->setValue(0);
    QApplication::processEvents();
    EXPECT_EQ(first.layout()->lineCount(), 1);
    TShownParagraphs fresh(Wide);
    EXPECT_EQ(shown.Shown(), fresh.Shown()) << "what is shown is drawn as at the new width";
}

// In a text edit, Home and End go where they go over Qt's own layout, and
// the caret's rectangle with them; Up and Down reach the line they reach
// there (not the next character), right to left as left to right.
TEST(RichLayout, KeysInATabbedParagraphMoveAsOverQtsOwnLayout)
{
    const struct
    {
        QByteArray Rtf;
        // A line that starts with a right-to-left run after a tab held at
        // the edge of the line before: Qt's caret there counts the tab as
        // it ran past the edge.
        bool HeldTabBeforeARun;
    } cases[] = {
        {TabbedRightToLeft, false}, {TabbedRightToLeftAligned, false}, {TabbedMixed, true}, {Tabbed, false}};
    for (const auto &c : cases) {
        auto documents = Read(c.Rtf, -1);
        QTextEdit edits[2];
        edits[0].setDocument(&documents->Qt);
        edits[1].setDocument(&documents->Ours);
        for (QTextEdit &edit : edits) {
            edit.resize(300, 400);
            edit.show();
        }
        QApplication::processEvents();
        const auto lineOf = [](const QTextCursor &cursor) {
            const QTextBlock block = cursor.block();
            return std::make_pair(block.blockNumber(),
                                  block.layout()->lineForTextPosition(cursor.positionInBlock()).lineNumber());
        };
        int moved = 0;
        for (const int key : {Qt::Key_End, Qt::Key_Home, Qt::Key_Down, Qt::Key_Up}) {
            for (int start = 0; start < documents->Qt.characterCount() - 1; ++start) {
                SCOPED_TRACE(testing::Message() << c.Rtf.left(40).constData() << " key " << key << " from " << start);
                QTextCursor cursors[2];
                QRect carets[2];
                for (int i = 0; i < 2; ++i) {
                    QTextCursor cursor(edits[i].document());
                    cursor.setPosition(start);
                    edits[i].setTextCursor(cursor);
                    RichInput::Key(&edits[i], key);
                    cursors[i] = edits[i].textCursor();
                    carets[i] = edits[i].cursorRect();
                }
                moved += cursors[0].position() != start;
                if (key == Qt::Key_Up || key == Qt::Key_Down) {
                    EXPECT_EQ(lineOf(cursors[1]), lineOf(cursors[0]));
                    continue;
                }
                EXPECT_EQ(cursors[1].position(), cursors[0].position());
                if (!(c.HeldTabBeforeARun && key == Qt::Key_Home)) {
                    EXPECT_EQ(carets[1], carets[0]);
                }
            }
        }
        EXPECT_GT(moved, documents->Qt.characterCount()) << "the keys move the caret";
    }
}
