#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QtEndian>

#include <memory>
#include <stdexcept>

#include "model/DataBinding.h"
#include "model/SheetModel.h"
#include "platform/picture/ImageList.h"
#include "platform/picture/Picture.h"
#include "render/CellPictures.h"

// Which picture a cell shows, and the pictures that the bytes of database
// fields hold.
namespace {

QByteArray Encode(int width, int height, QColor color, const char *format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return bytes;
}

// The database's graphic-field form: the words 1 and 0x0100, then the count
// of the bytes after the header (as given, to damage it).
QByteArray WithGraphicHeader(const QByteArray &picture, qint64 count)
{
    QByteArray header(8, '\0');
    auto *u = reinterpret_cast<uchar *>(header.data());
    qToLittleEndian<quint16>(1, u);
    qToLittleEndian<quint16>(0x0100, u + 2);
    qToLittleEndian<quint32>(quint32(count), u + 4);
    return header + picture;
}

QByteArray WithGraphicHeader(const QByteArray &picture)
{
    return WithGraphicHeader(picture, picture.size());
}

// A 1 x 1 GIF whose only pixel is colour 0 of its table (red).
const QByteArray TinyGif = QByteArray::fromHex("474946383961010001008000"
                                               "00ff0000000000"
                                               "2c00000000010001000002024401003b");

// An enhanced metafile of 100 x 50 pixels at 96 dpi with no drawing records.
QByteArray EmptyEnhancedMetafile()
{
    QByteArray bytes(88 + 20, '\0');
    auto *u = reinterpret_cast<uchar *>(bytes.data());
    const auto put = [&](int offset, quint32 value) { qToLittleEndian<quint32>(value, u + offset); };
    put(0, 1);   // the header record
    put(4, 88);  // its size
    put(16, 99); // bounds, device pixels: right, bottom
    put(20, 49);
    put(32, 2645); // frame, hundredths of a millimetre: right, bottom
    put(36, 1322);
    put(40, 0x464D4520); // " EMF"
    put(44, 0x10000);
    put(48, 108);  // bytes
    put(52, 2);    // records
    put(56, 1);    // handles
    put(72, 1024); // the device: 1024 x 768 pixels, 270 x 203 mm (96 dpi)
    put(76, 768);
    put(80, 270);
    put(84, 203);
    put(88, 14); // the end record
    put(92, 20);
    put(100, 16);
    put(104, 20);
    return bytes;
}

// A placeable metafile of one inch by half an inch with no drawing records.
QByteArray EmptyPlaceableMetafile()
{
    QByteArray bytes(22 + 18 + 6, '\0');
    auto *u = reinterpret_cast<uchar *>(bytes.data());
    qToLittleEndian<quint32>(0x9AC6CDD7, u);
    const quint16 frame[] = {0, 0, 1440, 720, 1440}; // left, top, right, bottom, units per inch
    for (int i = 0; i < 5; ++i)
        qToLittleEndian<quint16>(frame[i], u + 6 + 2 * i);
    quint16 checksum = 0;
    for (int i = 0; i < 10; ++i)
        checksum ^= qFromLittleEndian<quint16>(u + 2 * i);
    qToLittleEndian<quint16>(checksum, u + 20);
    uchar *header = u + 22;
    qToLittleEndian<quint16>(1, header);          // in memory
    qToLittleEndian<quint16>(9, header + 2);      // header words
    qToLittleEndian<quint16>(0x0300, header + 4); // version
    qToLittleEndian<quint32>(quint32(bytes.size() - 22) / 2, header + 6);
    qToLittleEndian<quint32>(3, header + 12); // largest record
    qToLittleEndian<quint32>(3, u + 40);      // the end record: 3 words, function 0
    return bytes;
}

// Answers the bytes of every position's field, or throws as a failing
// dataset does.
class BlobSeam : public TGridDataBinding
{
public:
    bool CellBlobBytes(int row, int col, QByteArray &bytes) const override
    {
        ++Asked;
        if (Throws)
            throw std::runtime_error("dataset closed");
        if (!Bound)
            return false;
        bytes = Bytes;
        return true;
    }
    QByteArray Bytes;
    bool Bound = true;
    bool Throws = false;
    mutable int Asked = 0;
};

} // namespace

TEST(BlobFieldPicture, KindsByHeaderAndLeadingBytes)
{
    const QByteArray bmp = Encode(6, 4, Qt::red, "BMP");
    const QByteArray jpeg = Encode(6, 4, Qt::red, "JPG");
    const QByteArray gif = TinyGif;
    struct Case
    {
        const char *Name;
        QByteArray Bytes;
        Picture::Kind Kind; // None: no picture
        QSize Size;
    };
    const Case cases[] = {
        {"graphic header", WithGraphicHeader(bmp), Picture::Kind::Bitmap, {6, 4}},
        {"header counting one byte more", WithGraphicHeader(bmp, bmp.size() + 1), Picture::Kind::None, {}},
        {"header counting one byte less", WithGraphicHeader(bmp, bmp.size() - 1), Picture::Kind::None, {}},
        {"header counting 2 GB", WithGraphicHeader(bmp, 0x7FFFFFFF), Picture::Kind::None, {}},
        {"header over a JPEG", WithGraphicHeader(jpeg), Picture::Kind::None, {}},
        {"header alone", WithGraphicHeader(QByteArray()), Picture::Kind::None, {}},
        {"JPEG", jpeg, Picture::Kind::Jpeg, {6, 4}},
        {"GIF", gif, Picture::Kind::Gif, {1, 1}},
        {"enhanced metafile", EmptyEnhancedMetafile(), Picture::Kind::Emf, {100, 50}},
        {"bitmap", bmp, Picture::Kind::Bitmap, {6, 4}},
        {"placeable metafile", EmptyPlaceableMetafile(), Picture::Kind::Wmf, {96, 48}},
        {"icon", Encode(6, 4, Qt::red, "ICO"), Picture::Kind::None, {}},
        {"PNG", Encode(6, 4, Qt::red, "PNG"), Picture::Kind::None, {}},
        {"garbage", QByteArray(300, '\x5a'), Picture::Kind::None, {}},
        {"empty", QByteArray(), Picture::Kind::None, {}},
        {"bitmap cut after its headers", bmp.left(40), Picture::Kind::None, {}},
        {"bitmap magic alone", QByteArray("BM"), Picture::Kind::None, {}},
        {"JPEG cut after its magic", jpeg.left(10), Picture::Kind::None, {}},
        {"GIF cut after its magic", gif.left(8), Picture::Kind::None, {}},
        {"metafile cut before its end", EmptyPlaceableMetafile().chopped(6), Picture::Kind::None, {}},
        {"enhanced metafile cut before its end", EmptyEnhancedMetafile().chopped(20), Picture::Kind::None, {}},
    };
    for (const Case &c : cases) {
        const std::unique_ptr<Picture> picture = BlobFieldPicture(c.Bytes);
        if (c.Kind == Picture::Kind::None) {
            EXPECT_EQ(picture, nullptr) << c.Name;
            continue;
        }
        ASSERT_NE(picture, nullptr) << c.Name;
        EXPECT_EQ(picture->GetKind(), c.Kind) << c.Name;
        EXPECT_EQ(picture->Size(), c.Size) << c.Name;
    }
    // The header is not part of the picture.
    EXPECT_EQ(BlobFieldPicture(WithGraphicHeader(bmp))->Bytes(), bmp);
}

TEST(BlobFieldPicture, EqualBytesAreDecodedOnceAndShareTheirPixels)
{
    // A field's picture is asked for on every paint of its cell: the decoded
    // form is kept, so later pictures of equal bytes share its pixels
    // instead of decoding them again.
    const QByteArray bmp = Encode(7, 5, Qt::blue, "BMP");
    const std::unique_ptr<Picture> first = BlobFieldPicture(bmp);
    ASSERT_NE(first, nullptr);
    const QByteArray copy(bmp.constData(), bmp.size()); // equal bytes, not shared ones
    for (int paint = 0; paint < 3; ++paint) {
        const std::unique_ptr<Picture> again = BlobFieldPicture(copy);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->Image().constBits(), first->Image().constBits());
        EXPECT_EQ(again->Size(), QSize(7, 5));
    }
    const std::unique_ptr<Picture> other = BlobFieldPicture(Encode(7, 5, Qt::red, "BMP"));
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other->Image().constBits(), first->Image().constBits());
    EXPECT_EQ(other->Image().pixelColor(0, 0), QColor(Qt::red));
    // Bytes that hold no picture stay without one.
    for (int paint = 0; paint < 2; ++paint)
        EXPECT_EQ(BlobFieldPicture(QByteArray(300, '\x5a')), nullptr);
}

TEST(CellBlobPicture, OnlyWithAutoShowBlobFieldAndBytesFromTheSeam)
{
    TSheetModel sheet;
    auto owned = std::make_unique<BlobSeam>();
    BlobSeam &seam = *owned;
    sheet.SetDataSeams(std::move(owned));
    seam.Bytes = Encode(6, 4, Qt::red, "BMP");

    EXPECT_EQ(CellBlobPicture(sheet, 1, 1), nullptr);
    EXPECT_EQ(seam.Asked, 0) << "the field is not read while AutoShowBlobField is off";

    sheet.SetAutoShowBlobField(true);
    const std::unique_ptr<Picture> picture = CellBlobPicture(sheet, 1, 1);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Size(), QSize(6, 4));

    seam.Bound = false;
    EXPECT_EQ(CellBlobPicture(sheet, 1, 1), nullptr) << "a failing read";
    seam.Bound = true;
    seam.Throws = true;
    EXPECT_THROW(CellBlobPicture(sheet, 1, 1), std::runtime_error) << "the caller decides what a failure draws";
}

TEST(ChooseCellPicture, PictureThenFieldThenImage)
{
    TSheetModel sheet;
    auto owned = std::make_unique<BlobSeam>();
    BlobSeam &seam = *owned;
    sheet.SetDataSeams(std::move(owned));
    seam.Bytes = Encode(6, 4, Qt::cyan, "BMP");
    TImageList images(5, 5);
    QImage half(5, 5, QImage::Format_ARGB32);
    half.fill(Qt::transparent);
    for (int y = 0; y < 5; ++y)
        half.setPixelColor(0, y, Qt::red);
    images.Add(half);
    sheet.SetImages(&images);
    Picture picture;
    picture.LoadFromBytes(Encode(7, 3, Qt::yellow, "BMP"));
    Picture empty;

    // The picture wins; the field is not even read.
    sheet.SetAutoShowBlobField(true);
    TCellPictureChoice choice = ChooseCellPicture(sheet, &picture, 1, 1, 0);
    EXPECT_EQ(choice.Shown, &picture);
    EXPECT_FALSE(choice.FromField);
    EXPECT_EQ(seam.Asked, 0);

    // Without one, the field's picture wins over the image.
    choice = ChooseCellPicture(sheet, &empty, 1, 1, 0);
    ASSERT_NE(choice.Shown, nullptr);
    EXPECT_TRUE(choice.FromField);
    EXPECT_EQ(choice.Shown->Size(), QSize(6, 4));

    // Then the image: a bitmap of the list's size, white where the image is
    // transparent.
    seam.Bound = false;
    choice = ChooseCellPicture(sheet, nullptr, 1, 1, 0);
    ASSERT_NE(choice.Shown, nullptr);
    EXPECT_FALSE(choice.FromField);
    EXPECT_EQ(choice.Shown->GetKind(), Picture::Kind::Bitmap);
    EXPECT_EQ(choice.Shown->Size(), QSize(5, 5));
    EXPECT_EQ(choice.Shown->Image().pixelColor(0, 2), QColor(Qt::red));
    EXPECT_EQ(choice.Shown->Image().pixelColor(3, 2), QColor(Qt::white));

    sheet.SetAutoShowBlobField(false);
    seam.Bound = true;
    const int asked = seam.Asked;
    EXPECT_FALSE(ChooseCellPicture(sheet, &empty, 1, 1, 0).FromField);
    EXPECT_EQ(seam.Asked, asked) << "AutoShowBlobField off: the field is not read";

    // An index outside the list, or no list: nothing.
    for (int index : {-1, 1, 7})
        EXPECT_EQ(ChooseCellPicture(sheet, nullptr, 1, 1, index).Shown, nullptr) << index;
    sheet.SetImages(nullptr);
    EXPECT_EQ(ChooseCellPicture(sheet, nullptr, 1, 1, 0).Shown, nullptr);

    // A failing dataset is the caller's to handle.
    sheet.SetAutoShowBlobField(true);
    seam.Throws = true;
    EXPECT_THROW(ChooseCellPicture(sheet, nullptr, 1, 1, 0), std::runtime_error);
}
