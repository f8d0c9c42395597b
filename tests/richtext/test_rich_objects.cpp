/*
 * Builds RTF groups for objects and pictures in code and checks what becomes of them at three
 * levels: the group parser alone, reading and writing a bare document, and a control drawn into an
 * image. The drawing tests compare no exact images; they count pixels near an expected colour and
 * ask for a minimum. Sizes tie the levels together: groups give them in twips, and the image is
 * drawn at 15 twips to the pixel.
 */
#include <gtest/gtest.h>

#include "RichTestSupport.h"
#include "platform/ByteStream.h"
#include "richtext/RichEditStrings.h"
#include "richtext/RichObjects.h"
#include "richtext/RtfReader.h"
#include "richtext/RtfWriter.h"
#include "richtext/VorRichEdit.h"

#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtEndian>

using namespace RichTest;

// Embedded objects keep their RTF group byte for byte and show a
// placeholder: their presentation picture when it can be decoded, else their
// class name in a frame.

namespace {

// The result goes in just before the closing brace and may be empty, which gives an object without
// a presentation. The size is fixed at 480 twips, or 32 pixels, each way.
QByteArray ObjectGroup(const QByteArray &className, const QByteArray &result)
{
    return "{\\object\\objemb{\\*\\objclass " + className + "}\\objw480\\objh480{\\*\\objdata 01050000020000000f}" +
           result + "}";
}

// The goal size equals the object size of ObjectGroup, so the 4 x 4 bitmap is stretched to the
// full 32 x 32 pixels.
QByteArray DibResult(quint32 rgb)
{
    return "{\\result{\\pict\\dibitmap0\\picw4\\pich4\\picwgoal480\\pichgoal480 " + Hex(SolidDib(4, 4, rgb)) + "}}";
}

// A Windows metafile (no placeable header) that fills its 100 x 100 window
// with one solid brush.
QByteArray FilledMetafile(quint32 colorRef)
{
    QList<quint16> words;
    // Appends one metafile record. Its size counts 16-bit words and includes the three words of
    // size and function, so RECTANGLE with four parameters has size 7. The size is stored low word
    // first.
    auto record = [&](quint16 function, QList<quint16> params) {
        const quint32 size = 3 + quint32(params.size());
        words << quint16(size & 0xFFFF) << quint16(size >> 16) << function << params;
    };
    record(0x020B, {0, 0});                                                      // SETWINDOWORG
    record(0x020C, {100, 100});                                                  // SETWINDOWEXT
    record(0x02FC, {0, quint16(colorRef & 0xFFFF), quint16(colorRef >> 16), 0}); // CREATEBRUSHINDIRECT
    // Index 0 is the brush created just before, the first object of the file. It must be selected
    // before the rectangle is drawn, since the current brush fills it.
    record(0x012D, {0});                                                         // SELECTOBJECT
    // The parameters run backwards from the call: bottom, right, top, left.
    record(0x041B, {100, 100, 0, 0});                                            // RECTANGLE
    record(0x0000, {});                                                          // EOF
    // Also in words: 9 for the header and 31 for the six records make 40.
    const quint32 total = 9 + quint32(words.size());
    QList<quint16> header{1, 9, 0x0300, quint16(total & 0xFFFF), quint16(total >> 16), 1, 10, 0, 0};
    QByteArray bytes;
    // Each word is written low byte first, whatever the byte order of the machine.
    for (quint16 w : header + words) {
        bytes += char(w & 0xFF);
        bytes += char(w >> 8);
    }
    return bytes;
}

// Draws the control's text onto a white 300 x 100 image at screen size.
QImage Render(TVorCustomRichEdit &edit)
{
    QImage image(300, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    TFormatRange range;
    range.Painter = &painter;
    // The range is measured in twips, so 300 x 100 pixels become 4500 x 1500.
    range.Rect = QRect(0, 0, 300 * 15, 100 * 15);
    range.Page = range.Rect;
    edit.FormatRange(range);
    return image;
}

// Compares each channel on its own, so blended edge pixels may still count. With the default
// tolerance, pure red accepts a red of 215 or more with green and blue up to 40; the white
// background does not match.
int CountColor(const QImage &image, QRgb rgb, int tolerance = 40)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qAbs(qRed(p) - qRed(rgb)) <= tolerance && qAbs(qGreen(p) - qGreen(rgb)) <= tolerance &&
                qAbs(qBlue(p) - qBlue(rgb)) <= tolerance)
                ++count;
        }
    }
    return count;
}

void Load(TVorCustomRichEdit &edit, const QByteArray &rtf)
{
    MemoryStream stream(rtf);
    edit.Lines().LoadFromStream(stream);
}

} // namespace

TEST(RichObjects, ObjectGroupIsKeptByteForByte)
{
    const QByteArray group = ObjectGroup("Paint.Picture", DibResult(0xFF0000));
    QTextDocument document;
    ASSERT_TRUE(ReadRtf(QByteArray("{\\rtf1 a" + group + "b}"), document));
    EXPECT_EQ(document.toRawText(), QStringLiteral("a\uFFFCb"));
    QTextCursor cursor(&document);
    // A cursor reports the format of the character before it. The object is the second character,
    // so position 2 is needed; position 1 would give the format of the "a".
    cursor.setPosition(2); // after the object character
    const TRichObject object = ObjectOf(cursor.charFormat());
    EXPECT_EQ(object.Group, group);
    EXPECT_EQ(object.ClassName, "Paint.Picture");
    EXPECT_EQ(object.WidthTwips, 480);
    EXPECT_EQ(object.HeightTwips, 480);
    EXPECT_TRUE(object.Presentation.startsWith("BM")) << "the DIB became a bitmap file";

    const QByteArray written = WriteRtf(document);
    EXPECT_TRUE(written.contains(group));
    QTextDocument again;
    ASSERT_TRUE(ReadRtf(written, again));
    // Compared with the first output and not with the input, because the writer may frame the text
    // differently. What matters is that a second round changes nothing more.
    EXPECT_EQ(WriteRtf(again), written);
}

TEST(RichObjects, PresentationPictureIsDrawn)
{
    TVorRichEdit edit;
    Load(edit, "{\\rtf1 " + ObjectGroup("Paint.Picture", DibResult(0xFF0000)) + "}");
    // The minimum of 900 out of 1024 pixels leaves room for softened edges.
    const QImage image = Render(edit);
    // 480 twips square: 32 x 32 screen pixels of red.
    EXPECT_GE(CountColor(image, qRgb(255, 0, 0)), 30 * 30);
}

TEST(RichObjects, MetafilePresentationIsDrawnAsAPicture)
{
    const QByteArray wmf = FilledMetafile(0x00FF0000); // a COLORREF: blue
    TVorRichEdit edit;
    // The picture's own size agrees with its goal: 1058 hundredths of a millimetre are 1058 * 1440
    // / 2540, or about 600 twips.
    Load(edit, "{\\rtf1 {\\object\\objemb{\\*\\objclass Equation.3}\\objw600\\objh600{\\*\\objdata 00}"
               "{\\result{\\pict\\wmetafile8\\picw1058\\pich1058\\picwgoal600\\pichgoal600 " +
                   Hex(wmf) + "}}}}");
    const QImage image = Render(edit);
    EXPECT_GE(CountColor(image, qRgb(0, 0, 255)), 30 * 30) << "600 twips: 40 x 40 pixels";
}

TEST(RichObjects, PngPictureIsDrawn)
{
    TVorRichEdit edit;
    // The goal of 450 twips makes 30 x 30 pixels, of which the last check wants at least 28 x 28.
    Load(edit, "{\\rtf1 {\\*\\shppict{\\pict\\pngblip\\picw3\\pich3\\picwgoal450\\pichgoal450 " +
                   Hex(SolidPng(3, 3, 0x00C000)) + "}}{\\nonshppict{\\pict\\wmetafile8 0100}}x}");
    EXPECT_EQ(edit.ObjectCount(), 1) << "Word's fallback picture stays with its picture";
    EXPECT_TRUE(edit.Lines().GetText() == "x");
    MemoryStream saved;
    edit.Lines().SaveToStream(saved);
    EXPECT_TRUE(saved.Data().contains("{\\nonshppict{\\pict\\wmetafile8 0100}}"));
    EXPECT_GE(CountColor(Render(edit), qRgb(0, 192, 0)), 28 * 28);
}

TEST(RichObjects, ObjectWithoutPictureShowsItsClassNameInAFrame)
{
    TVorRichEdit edit;
    Load(edit, "{\\rtf1 " + ObjectGroup("Excel.Sheet.8", "{\\result{\\pict\\macpict 0000}}") + "}");
    const QImage image = Render(edit);
    // The outline of a 32 x 32 square, one pixel wide, has 124 pixels, so more than 112 needs all
    // four sides. The small tolerance keeps most blended text pixels out of the count.
    EXPECT_GT(CountColor(image, QColor(Qt::darkGray).rgb(), 10), 4 * 28) << "a frame of four sides";
    EXPECT_EQ(CountColor(image, qRgb(255, 0, 0)), 0);
    // The frame holds text: dark pixels inside it.
    int inside = 0;
    // Starts four pixels in from the edges so that the frame is not counted. Each comparison adds
    // 0 or 1.
    for (int y = 4; y < 28; ++y)
        for (int x = 4; x < 28; ++x)
            inside += qGray(image.pixel(x, y)) < 128;
    EXPECT_GT(inside, 0);
}

TEST(RichObjects, SizesFromPictureFieldsAndLimits)
{
    // Expected sizes are in twips. For the metafile, 2540 hundredths of a millimetre are one inch,
    // or 1440 twips, and 1270 are half of that. Scaling is in percent and applies to the goal: 300
    // at 50 gives 150, and 200 at 200 gives 400.
    struct Case
    {
        QByteArray Group;
        int Width, Height;
    } cases[] = {
        // \picw/\pich of a bitmap are pixels (15 twips each at 96 dpi).
        {"{\\pict\\dibitmap0\\picw4\\pich2 " + Hex(SolidDib(4, 2, 0)) + "}", 60, 30},
        // ... of a metafile hundredths of a millimetre.
        {"{\\pict\\emfblip\\picw2540\\pich1270 00}", 1440, 720},
        {"{\\pict\\pngblip\\picwgoal300\\pichgoal200\\picscalex50\\picscaley200 00}", 150, 400},
        // Sizes beyond a page are cut to 22 inches, and nothing gives a default.
        {"{\\object\\objw99999999\\objh1 }", MaxObjectTwips, 15},
        {"{\\object}", 720, 720},
    };
    for (const Case &c : cases) {
        // The limits work both ways: a height of 1 twip is raised to 15, one pixel, while an
        // object without any size gets 720, half an inch.
        const TRichObject object = ParseObjectGroup(c.Group);
        // The group is cut to 60 characters because the hex data would swamp the message.
        EXPECT_EQ(object.WidthTwips, c.Width) << c.Group.left(60).toStdString();
        EXPECT_EQ(object.HeightTwips, c.Height) << c.Group.left(60).toStdString();
    }
}

TEST(RichObjects, SelectionTypeAndTheObjectsThatCannotBeActivated)
{
    TVorRichEdit edit;
    // Each object takes one position, so "ab" is at 0 and 1 and the objects are at 2 and 3.
    Load(edit, "{\\rtf1 ab" + ObjectGroup("A", "") + ObjectGroup("B", "") + "}");
    EXPECT_EQ(edit.ObjectCount(), 2);
    edit.SetSelStart(2);
    edit.SetSelLength(1);
    EXPECT_EQ(edit.SelectionType(), stObject);
    edit.SetSelStart(0);
    edit.SetSelLength(4);
    // Two characters and two objects are selected, so both kinds also report their multiple flag.
    EXPECT_EQ(edit.SelectionType(), stText | stMultiChar | stObject | stMultiObject);
    // An empty selection has no type, even in a text that holds objects.
    edit.SetSelLength(0);
    EXPECT_EQ(edit.SelectionType(), 0);
    EXPECT_FALSE(edit.InsertObjectDialog());
    EXPECT_FALSE(edit.ObjectPropertiesDialog());
    EXPECT_EQ(edit.GetText(), "ab") << "objects are no text";
}
