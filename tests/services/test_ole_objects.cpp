// OLE objects: the object block is kept whole and written back unchanged,
// damaged blocks are refused, and the object shows the presentation its
// storage keeps or a placeholder with its class name.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <climits>

#include "platform/ByteStream.h"
#include "platform/canvas/Canvas.h"
#include "platform/Exception.h"
#include "platform/picture/Picture.h"
#include "platform/canvas/RecordingCanvas.h"
#include "services/ole/OlePresentation.h"
#include "services/ole/VorOleContainer.h"
#include "test_ole_fixtures.h"

namespace {

// The literal is split because a hex escape takes every hex digit after it: "\x01CompObj" would
// read the C as part of the number and give the character 0x1C followed by "ompObj". The names
// below need no split, since O is no hex digit.
const QString StreamCompObj = QStringLiteral("\x01") + QStringLiteral("CompObj");
const QString StreamPresentation0 = QStringLiteral("\x02OlePres000");
const QString StreamPresentation1 = QStringLiteral("\x02OlePres001");
const QString StreamNative = QStringLiteral("\x01Ole10Native");

// Draws the object into the whole image. The grey ground matches neither the black border nor a
// colour the tests use for a presentation, so a pixel the object leaves unpainted fails the
// comparison.
QImage Draw(const TCustomOleContainer &object, QSize size = QSize(121, 121))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QPainter painter(&image);
    QPainterCanvas canvas(painter);
    object.DrawOn(canvas, QRect(QPoint(0, 0), size), 1, 1);
    return image;
}

// Errors from LoadFromStream pass through to the caller; the test of damaged blocks catches them
// by type.
void Load(TCustomOleContainer &object, const QByteArray &block)
{
    MemoryStream stream(block);
    object.LoadFromStream(stream);
}

} // namespace

TEST(OleObjects, TheObjectBlockIsWrittenBackUnchanged)
{
    // The storage holds a content presentation while the block around it says DVASPECT_ICON, so
    // Iconic() below can only be true if it follows the block's aspect and not the stream's.
    const QByteArray storage = OleBytes::CompoundFile(
        {{StreamCompObj, OleBytes::CompObj("Bitmap Image", "Paint.Picture")},
         {StreamPresentation0, OleBytes::Presentation(CF_DIB, DVASPECT_CONTENT, 2000, 1000, OleBytes::Dib(255, 0, 0))}});
    const QByteArray block = OleBytes::Block(storage, DVASPECT_ICON);
    TVorOleContainer object;
    EXPECT_EQ(object.GetState(), 0);
    // The block inside a longer stream: only the block is read.
    MemoryStream stream(block + QByteArray("next"));
    object.LoadFromStream(stream);
    // The block is a signature, an aspect and a length of four bytes each, then the storage.
    // Reading has to stop after the length given, or whatever follows the object in a stream would
    // be swallowed; here the four bytes "next" must remain.
    EXPECT_EQ(stream.Position(), block.size());
    EXPECT_EQ(object.GetState(), 1);
    EXPECT_TRUE(object.Iconic());
    EXPECT_EQ(object.Block(), block);
    MemoryStream out;
    object.SaveToStream(out);
    EXPECT_EQ(out.Data(), block);

    // A chunk's block keeps bytes that follow the storage too.
    object.LoadFromBlock(block + QByteArray("tail"));
    // The container already held an object, so this also shows that a second load replaces the
    // first. Unlike LoadFromStream, which stops at the stored length, LoadFromBlock takes the
    // whole array, and the four extra bytes must come out again.
    MemoryStream again;
    object.SaveToStream(again);
    EXPECT_EQ(again.Data(), block + QByteArray("tail"));
}

TEST(OleObjects, DamagedBlocksAndEmptyContainersAreRefused)
{
    struct Case
    {
        // The expected message also selects the expected exception: a text means EOleError with
        // exactly that text, an empty one means EReadError, whose own text is not compared.
        const char *name;
        QByteArray block;
        QString message; // empty: a read error
    };
    // The header is complete and announces an empty storage, so the signature is the one thing
    // left to refuse.
    Bytes wrongSignature;
    wrongSignature.Raw("XDOC").I32(1).I32(0);
    // The length promises 1000 bytes and five follow.
    Bytes longSize;
    longSize.Raw("BDOC").I32(1).I32(1000).Raw("short");
    // A negative length has to end as a read error too, and not be taken as a size to allocate or
    // as an empty storage.
    Bytes negativeSize;
    negativeSize.Raw("BDOC").I32(1).I32(-5);
    // The last block is five bytes long, because QByteArray built from a C string stops at the
    // first zero: the signature is whole, but only one of the aspect's four bytes is there.
    const Case cases[] = {
        {"another signature", wrongSignature, QStringLiteral("Invalid stream format")},
        {"a storage longer than the block", longSize, QString()},
        {"a negative storage size", negativeSize, QString()},
        {"a header cut short", QByteArray("BDOC\1\0"), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TVorOleContainer object;
        try {
            Load(object, c.block);
            // Reached only when nothing was thrown. An exception of a type not caught below leaves
            // the loop and fails the test.
            ADD_FAILURE() << "loaded";
        } catch (const EOleError &e) {
            EXPECT_EQ(e.Message(), c.message);
        } catch (const EReadError &) {
            EXPECT_TRUE(c.message.isEmpty());
        }
        // A refused block must leave a new container empty, with no half-read object that could be
        // drawn or saved later.
        EXPECT_FALSE(object.HasObject());
    }
    TVorOleContainer empty;
    MemoryStream out;
    try {
        empty.SaveToStream(out);
        ADD_FAILURE() << "saved";
    } catch (const EOleError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Operation not allowed on an empty OLE container"));
    }
    // The refusal has to come before the first byte is written; a signature without an object
    // would damage the stream being saved.
    EXPECT_EQ(out.Size(), 0);
}

TEST(OleObjects, TheStoredPresentationIsShown)
{
    // A bitmap file as Paintbrush keeps it in its native data.
    const QByteArray bitmap = Bytes().Raw("BM").I32(14 + 56).I32(0).I32(54).Raw(OleBytes::Dib(0, 160, 0));
    struct Case
    {
        const char *name;
        OleBytes::Streams streams;
        qint32 aspect;
        QColor colour;
        // A side of 2000 hundredths of a millimetre is about 75 pixels, so (30, 30) lies well
        // inside. The 2 x 2 bitmap is drawn at its pixel size and needs a probe of its own.
        QPoint probe = QPoint(30, 30); // inside the presentation at its own size
    };
    // The metafile's colour is a COLORREF, which keeps blue in the high byte: 0x00FF0000 is blue,
    // not red. In the aspect case the red content stream comes first, so taking the first
    // presentation found would give red instead of the icon's blue. The native stream is a
    // four-byte length followed by a bitmap file of 70 bytes: 14 of file header, 40 of bitmap
    // header and two rows of 8.
    const Case cases[] = {
        {"a bitmap",
         {{StreamPresentation0, OleBytes::Presentation(CF_DIB, DVASPECT_CONTENT, 2000, 2000, OleBytes::Dib(255, 0, 0))}},
         DVASPECT_CONTENT,
         QColor(255, 0, 0)},
        {"a metafile",
         {{StreamPresentation0,
           OleBytes::Presentation(CF_METAFILEPICT, DVASPECT_CONTENT, 2000, 2000, OleBytes::Metafile(0x00FF0000))}},
         DVASPECT_CONTENT,
         QColor(0, 0, 255)},
        {"the aspect's own presentation first",
         {{StreamPresentation0, OleBytes::Presentation(CF_DIB, DVASPECT_CONTENT, 2000, 2000, OleBytes::Dib(255, 0, 0))},
          {StreamPresentation1, OleBytes::Presentation(CF_DIB, DVASPECT_ICON, 2000, 2000, OleBytes::Dib(0, 0, 255))}},
         DVASPECT_ICON,
         QColor(0, 0, 255)},
        {"Paintbrush's bitmap (2 x 2 pixels)", {{StreamNative, Bytes().I32(qint32(bitmap.size())).Raw(bitmap).Data()}},
         1, QColor(0, 160, 0), QPoint(1, 1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TVorOleContainer object;
        Load(object, OleBytes::Block(OleBytes::CompoundFile(c.streams), c.aspect));
        ASSERT_TRUE(object.Presentation().Presentation);
        const QImage image = Draw(object);
        EXPECT_EQ(image.pixelColor(c.probe), c.colour);
        // The probe is on the left edge, halfway down the 121 pixels.
        EXPECT_EQ(image.pixelColor(0, 60), QColor(Qt::black)) << "the single border";
    }
}

// A stored size far beyond any page, up to the largest a stream can hold,
// is held to one that can be drawn: the presentation still covers the
// object from its corner.
TEST(OleObjects, AHugeStoredSizeStillDrawsThePresentation)
{
    // 2000 hundredths of a millimetre are 75 pixels; the huge side reaches
    // past the object's far edge.
    const struct
    {
        QSize size;
        QPoint farProbe;
    } cases[] = {
        {QSize(1056965608, 2000), QPoint(110, 30)},
        {QSize(2000, 1056965608), QPoint(30, 110)},
        {QSize(INT_MAX, INT_MAX), QPoint(110, 110)},
    };
    // With a width of 1056965608 and a height of 2000 the picture is about 75 pixels high and
    // wider than the object, so (110, 30) must be red; with the sides swapped it is (30, 110).
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size.width());
        TVorOleContainer object;
        Load(object, OleBytes::Block(OleBytes::CompoundFile(
                         {{StreamPresentation0, OleBytes::Presentation(CF_DIB, DVASPECT_CONTENT, c.size.width(),
                                                                       c.size.height(), OleBytes::Dib(255, 0, 0))}})));
        // Parsing keeps the size as stored; it is held back only for drawing.
        ASSERT_EQ(object.Presentation().SizeHundredthsMm, c.size);
        const QImage image = Draw(object);
        EXPECT_EQ(image.pixelColor(30, 30), QColor(255, 0, 0));
        EXPECT_EQ(image.pixelColor(c.farProbe), QColor(255, 0, 0));
    }
}

TEST(OleObjects, WithoutAPresentationAPlaceholderShowsTheClassName)
{
    // The length is given because the bytes contain zeros, and CompoundFile sets a class
    // identifier only when it has 16 bytes. The first three fields of a GUID are stored low byte
    // first, so 06 09 02 00 reads as 00020906.
    const QByteArray classId("\x06\x09\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16);
    struct Case
    {
        const char *name;
        QByteArray storage;
        QString shown;
    };
    // The cases follow the order in which a name is looked for: program identifier, user type,
    // class identifier, then the fixed text "OLE". The first storage has both of the first two,
    // and the program identifier wins. Bytes that are no compound file still load, since only the
    // block around them is checked.
    const Case cases[] = {
        {"a program identifier",
         OleBytes::CompoundFile({{StreamCompObj, OleBytes::CompObj("Microsoft Word Document", "Word.Document.8")}}),
         QStringLiteral("Word.Document.8")},
        {"a user type only", OleBytes::CompoundFile({{StreamCompObj, OleBytes::CompObj("Package", "")}}),
         QStringLiteral("Package")},
        {"a class identifier only", OleBytes::CompoundFile({{QStringLiteral("CONTENTS"), "x"}}, classId),
         QStringLiteral("{00020906-0000-0000-C000-000000000046}")},
        {"no compound file", QByteArray("not a storage"), QStringLiteral("OLE")},
        {"a presentation of a kind we cannot draw",
         OleBytes::CompoundFile(
             {{StreamCompObj, OleBytes::CompObj("Chart", "MSGraph.Chart.8")},
              {StreamPresentation0, OleBytes::Presentation(2, DVASPECT_CONTENT, 100, 100, QByteArray(40, '\0'))}}),
         QStringLiteral("MSGraph.Chart.8")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TVorOleContainer object;
        Load(object, OleBytes::Block(c.storage));
        EXPECT_FALSE(object.Presentation().Presentation);
        RecordingCanvas canvas;
        // The rectangle starts at (10, 10), so text placed from the canvas origin instead of the
        // object's corner can fall outside it and fail the last check.
        object.DrawOn(canvas, QRect(10, 10, 121, 121), 1, 1);
        const QList<RecordingCanvas::Call> texts = canvas.CallsNamed("DrawText");
        ASSERT_EQ(texts.size(), 1);
        EXPECT_EQ(texts[0].Text, c.shown);
        EXPECT_TRUE(QRect(10, 10, 121, 121).contains(texts[0].Rect));
    }
}

TEST(OleObjects, APresentationStreamCutShortIsNoPresentation)
{
    const QByteArray whole =
        OleBytes::Presentation(CF_DIB, DVASPECT_CONTENT, 2000, 2000, OleBytes::Dib(255, 0, 0));
    TOlePresentationStream stream;
    ASSERT_TRUE(TOlePresentationStream::Parse(whole, stream));
    EXPECT_EQ(stream.SizeHundredthsMm, QSize(2000, 2000));
    // The whole stream has 96 bytes: nine numbers of four bytes, the data length and a bitmap of
    // 56. The cuts run from 0 to 95, through header, length and pixels, and the last lacks a
    // single byte.
    for (int cut = 0; cut < whole.size(); cut += 5)
        EXPECT_FALSE(TOlePresentationStream::Parse(whole.left(cut), stream)) << cut;
    // A target device larger than the stream.
    Bytes device;
    // The third number is the size of the target device, 4 when there is none. At 0x7FFFFFFF,
    // adding it to a position in 32 bits would overflow, so the bound must hold without such a
    // sum.
    device.I32(-1).I32(CF_DIB).I32(0x7FFFFFFF);
    EXPECT_FALSE(TOlePresentationStream::Parse(device, stream));
}
