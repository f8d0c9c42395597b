/*
 * Checks how the rich edit control lays out and draws its text for paper. FormatRange fits whole
 * lines from Min into a rectangle given in twips and answers the position where the next range
 * starts; feeding that answer back as Min walks through the text. Print does this page after page,
 * on paint devices that a target hands out for each page. Page heights are built from the measured
 * height of one line, so the expected page counts hold for whatever default font is in use. The
 * drawn pages are judged by where their dark pixels lie.
 */
#include <gtest/gtest.h>

#include "platform/ByteStream.h"
#include "richtext/RichEditStrings.h"
#include "richtext/VorRichEdit.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {

constexpr int TwipsPerPixel = 15; // at 96 dpi

// Pages as white images, kept for the test to look at.
class ImagePages
{
public:
    ImagePages(int width, int height, int dpi = 96) : m_width(width), m_height(height), m_dpi(dpi) {}

    // The target's function keeps a pointer to this object, so the ImagePages must outlive the
    // target and stay where it is. It hands out plain pointers, while Pages goes on owning the
    // images.
    TPageFactoryTarget Target()
    {
        return TPageFactoryTarget([this](int) {
            auto image = std::make_unique<QImage>(m_width, m_height, QImage::Format_RGB32);
            image->fill(Qt::white);
            // A QImage states its resolution in dots per metre: 96 dpi is 96 / 0.0254, rounded to
            // 3780.
            const int dotsPerMetre = qRound(m_dpi / 0.0254);
            image->setDotsPerMeterX(dotsPerMetre);
            image->setDotsPerMeterY(dotsPerMetre);
            // After the move the local pointer is null, so the address is taken from the vector.
            // Each image is allocated on its own, and its address stays valid when the vector
            // grows for later pages.
            Pages.push_back(std::move(image));
            return Pages.back().get();
        });
    }

    std::vector<std::unique_ptr<QImage>> Pages;

private:
    int m_width, m_height, m_dpi;
};

// The rows of a page that hold ink.
QRect InkBounds(const QImage &image)
{
    // Starts null, and uniting a null rectangle with another gives the other one, so a page
    // without ink comes back as an empty rectangle.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 160)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

QString Lines(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("line %1").arg(i);
    // The breaks stand between lines only, so the last line is not followed by an empty one, and a
    // count of 0 gives an empty text.
    return lines.join("\r\n");
}

// The height of one line of the control's default text, in pixels.
int LineHeight()
{
    TVorRichEdit probe;
    probe.SetText("x");
    return probe.MeasureHeight(1000);
}

} // namespace

TEST(RichPrint, FormatRangeFitsWholeLinesAndAnswersTheNext)
{
    TVorRichEdit edit;
    edit.SetText(Lines(5));
    const int line = LineHeight();
    TFormatRange range;
    // Two and a half lines high: the third line would be cut and has to wait for the next range,
    // and the spare half keeps rounding from pushing out the second.
    range.Rect = QRect(0, 0, 3000, (2 * line + line / 2) * TwipsPerPixel);
    range.Page = range.Rect;
    // Two lines fit: the next range starts at line 3 ("line 1\r" is 7 characters).
    EXPECT_EQ(edit.FormatRange(range), 14);
    range.Min = 14;
    EXPECT_EQ(edit.FormatRange(range), 28);
    range.Min = 28;
    EXPECT_EQ(edit.FormatRange(range), edit.TextLength());
    // From the start again, with room for all five lines, so that only the end of the text, and
    // then Max, ends the range.
    range.Min = 0;
    range.Rect.setHeight(100000);
    EXPECT_EQ(edit.FormatRange(range), edit.TextLength());
    range.Max = 10;
    EXPECT_EQ(edit.FormatRange(range), 10) << "never past Max";
}

TEST(RichPrint, LineTallerThanTheRectangleStillMovesOn)
{
    TVorRichEdit edit;
    // \fs144 is 72 points, 96 pixels at 96 dpi, against a rectangle of 10 pixels. "big" and its
    // paragraph end are 4 characters, so taking one line a call gives 4 and then 8. An answer
    // equal to Min would leave a caller's loop on the same line.
    MemoryStream stream(QByteArray("{\\rtf1\\fs144 big\\par big\\par big}"));
    edit.Lines().LoadFromStream(stream);
    TFormatRange range;
    range.Rect = QRect(0, 0, 3000, 10 * TwipsPerPixel);
    range.Page = range.Rect;
    EXPECT_EQ(edit.FormatRange(range), 4);
    range.Min = 4;
    EXPECT_EQ(edit.FormatRange(range), 8);
}

TEST(RichPrint, DrawsAtTheDevicesResolution)
{
    TVorRichEdit edit;
    edit.SetText("Print");
    QImage screen(200, 60, QImage::Format_RGB32), fine(400, 120, QImage::Format_RGB32);
    QRect inks[2];
    int i = 0;
    for (QImage *image : {&screen, &fine}) {
        image->fill(Qt::white);
        QPainter painter(image);
        TFormatRange range;
        range.Painter = &painter;
        // The rectangle stays in twips for both devices; only the resolution changes. Its left
        // edge of 150 twips is pixel 10 at 96 dpi and pixel 20 at 192.
        range.DpiX = range.DpiY = image == &screen ? 96 : 192;
        range.Rect = QRect(10 * TwipsPerPixel, 5 * TwipsPerPixel, 180 * TwipsPerPixel, 50 * TwipsPerPixel);
        range.Page = range.Rect;
        EXPECT_EQ(edit.FormatRange(range), 5);
        // The painter has to be finished before the pixels of its image are read.
        painter.end();
        inks[i++] = InkBounds(*image);
    }
    ASSERT_FALSE(inks[0].isEmpty());
    EXPECT_GE(inks[0].left(), 10);
    EXPECT_GE(inks[0].top(), 5);
    // Glyphs are rasterised separately at each size, so the doubled ink may differ by a few
    // pixels.
    EXPECT_NEAR(inks[1].width(), 2 * inks[0].width(), 4);
    EXPECT_NEAR(inks[1].height(), 2 * inks[0].height(), 4);
    EXPECT_NEAR(inks[1].left(), 2 * inks[0].left(), 3);
}

// Pages break between ranges only: a text that fills its pages exactly ends
// on its last page, with no blank page after it.
TEST(RichPrint, NewPageOnlyBetweenRanges)
{
    const int line = LineHeight();
    struct Case
    {
        int Lines;
        int Pages;
    } cases[] = {{7, 3}, {6, 2}, {3, 1}, {1, 1}, {0, 1}};
    for (const Case &c : cases) {
        TVorRichEdit edit;
        edit.SetText(Lines(c.Lines));
        ImagePages pages(300, 3 * line + line / 2);
        TPageFactoryTarget target = pages.Target();
        edit.Print("Report", target);
        ASSERT_EQ(int(pages.Pages.size()), c.Pages) << c.Lines << " lines";
        EXPECT_EQ(target.Title(), "Report");
        if (c.Lines > 0) {
            for (const auto &page : pages.Pages)
                EXPECT_FALSE(InkBounds(*page).isEmpty()) << c.Lines << " lines: every page has text";
        }
    }
}

// The counterpart of a line too tall for its rectangle: there the range takes the line anyway,
// here the rectangle has no height at all and the range cannot advance, so Print has to give up
// after its first page.
TEST(RichPrint, StopsWhenARangeDoesNotMoveOn)
{
    // A printable area without height: nothing ever fits.
    class FlatTarget : public TPageFactoryTarget
    {
    public:
        using TPageFactoryTarget::TPageFactoryTarget;
        QRect PageRect() const override { return QRect(0, 0, 300, 0); }
    };
    TVorRichEdit edit;
    edit.SetText(Lines(4));
    QImage image(300, 100, QImage::Format_RGB32);
    int pages = 0;
    FlatTarget target([&](int) {
        ++pages;
        // Every page is the same image, since only the calls are counted. From the 100th call on
        // there is no page to hand out.
        return pages < 100 ? &image : nullptr;
    });
    edit.Print("flat", target);
    EXPECT_EQ(pages, 1);
}

TEST(RichPrint, PageRectPlacesTheText)
{
    TVorRichEdit edit;
    edit.SetText(Lines(2));
    // In pixels of the page: the text has to stay between row 40 and row 140, which is 40 + 100.
    edit.SetPageRect(QRect(50, 40, 200, 100));
    ImagePages pages(300, 200);
    TPageFactoryTarget target = pages.Target();
    edit.Print("placed", target);
    ASSERT_EQ(pages.Pages.size(), 1u);
    const QRect ink = InkBounds(*pages.Pages[0]);
    EXPECT_GE(ink.left(), 50);
    EXPECT_GE(ink.top(), 40);
    EXPECT_LE(ink.bottom(), 140);
}

TEST(RichPrint, PicturePagesAndPdf)
{
    const int line = LineHeight();
    TVorRichEdit edit;
    edit.SetText(Lines(5));
    std::vector<std::unique_ptr<QPicture>> pictures;
    TPageFactoryTarget target([&](int) {
        pictures.push_back(std::make_unique<QPicture>());
        return pictures.back().get();
    });
    // A QPicture has no size of its own: the page comes from PageRect.
    edit.SetPageRect(QRect(0, 0, 300, 2 * line + line / 2));
    edit.Print("pictures", target);
    EXPECT_EQ(pictures.size(), 3u);
    for (const auto &picture : pictures)
        EXPECT_GT(picture->size(), 0u);

    QTemporaryDir dir;
    const QString path = dir.filePath("text.pdf");
    {
        QPdfWriter writer(path);
        writer.setResolution(300);
        // Takes back the rectangle that was set for the pictures, so that it does not shape the
        // PDF page. The block around the writer ends before the file is read, because the PDF is
        // complete only once the writer has let go of it.
        edit.SetPageRect(QRect());
        TPagedDeviceTarget pdf(writer);
        edit.Print(QStringLiteral("报告"), pdf);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("%PDF"));
}

TEST(RichPrint, MeasureHeightFollowsTheWidth)
{
    TVorRichEdit edit;
    edit.SetText("a few words that wrap when the width is small");
    const int wide = edit.MeasureHeight(2000);
    // Sixty pixels hold only a word or two of this sentence, so it wraps to more than three lines.
    const int narrow = edit.MeasureHeight(60);
    EXPECT_EQ(wide, LineHeight());
    EXPECT_GT(narrow, 3 * wide);
}
