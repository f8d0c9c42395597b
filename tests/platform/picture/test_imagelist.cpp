#include <gtest/gtest.h>

#include <QImage>

#include <memory>

#include "platform/picture/ImageList.h"
#include "platform/picture/Picture.h"

// The image list: images of one size, its change links, its end; and the
// bitmap pictures made of pixels that show its images.
namespace {

// width x height in one colour.
QImage Solid(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Counts what a link hears.
struct Listener
{
    explicit Listener(TImageList *list = nullptr)
    {
        link.OnChange = [this](TImageList &) { ++changes; };
        link.OnFreed = [this](TImageList &sender) {
            ++freed;
            senderAtFree = link.Sender();
            freedList = &sender;
        };
        if (list)
            list->RegisterChanges(link);
    }
    TChangeLink link;
    int changes = 0;
    int freed = 0;
    TImageList *senderAtFree = reinterpret_cast<TImageList *>(1);
    TImageList *freedList = nullptr;
};

} // namespace

TEST(ImageList, ImagesAreKeptAtTheListsSize)
{
    TImageList list(4, 3);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(list.GetBitmap(0).isNull());

    // A strip of three images: one per four pixels from the left; the two
    // pixels left over make no image.
    QImage strip(14, 3, QImage::Format_RGB32);
    strip.fill(Qt::red);
    for (int y = 0; y < 3; ++y)
        for (int x = 4; x < 8; ++x)
            strip.setPixelColor(x, y, Qt::blue);
    EXPECT_EQ(list.Add(strip), 0);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.GetBitmap(1).pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(list.GetBitmap(2).pixelColor(3, 2), QColor(Qt::red));

    // Smaller images are padded with transparent pixels, larger ones cut.
    EXPECT_EQ(list.Add(Solid(2, 2, Qt::green)), 3);
    const QImage padded = list.GetBitmap(3);
    EXPECT_EQ(padded.size(), QSize(4, 3));
    EXPECT_EQ(padded.pixelColor(1, 1), QColor(Qt::green));
    EXPECT_EQ(padded.pixelColor(3, 2).alpha(), 0);
    EXPECT_EQ(list.Add(Solid(3, 10, Qt::yellow)), 4);
    EXPECT_EQ(list.GetBitmap(4).size(), QSize(4, 3));
    EXPECT_EQ(list.Add(QImage()), -1);
    EXPECT_EQ(list.Count(), 5);

    EXPECT_TRUE(list.Replace(0, Solid(8, 8, Qt::cyan)));
    EXPECT_EQ(list.GetBitmap(0).pixelColor(3, 2), QColor(Qt::cyan));
    list.Delete(1);
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.GetBitmap(1).pixelColor(0, 0), QColor(Qt::red)) << "the images after it move up";

    // A new size empties the list; sizes it cannot hold are ignored.
    list.SetSize(16, 16);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.GetWidth(), 16);
    for (QSize bad : {QSize(0, 16), QSize(16, -1), QSize(TImageList::MaxSide + 1, 16)}) {
        list.SetSize(bad.width(), bad.height());
        EXPECT_EQ(QSize(list.GetWidth(), list.GetHeight()), QSize(16, 16)) << bad.width() << "x" << bad.height();
    }
}

TEST(ImageList, IndexesOutsideTheListChangeNothing)
{
    TImageList list(4, 4);
    list.Add(Solid(4, 4, Qt::red));
    Listener listener(&list);
    for (int index : {-1, 1, 100}) {
        EXPECT_FALSE(list.Replace(index, Solid(4, 4, Qt::blue))) << index;
        list.Delete(index);
        EXPECT_TRUE(list.GetBitmap(index).isNull()) << index;
    }
    EXPECT_FALSE(list.Replace(0, QImage()));
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetBitmap(0).pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(listener.changes, 0);
}

TEST(ImageList, EveryLinkHearsEachChangeUntilItLeaves)
{
    TImageList list(4, 4);
    Listener a(&list), b(&list);
    list.Add(Solid(4, 4, Qt::red));
    list.Replace(0, Solid(4, 4, Qt::blue));
    list.Add(Solid(4, 4, Qt::red));
    list.Delete(0);
    list.Clear();
    list.Clear(); // already empty: no change
    list.SetSize(8, 8);
    list.SetSize(8, 8);
    EXPECT_EQ(a.changes, 6);
    EXPECT_EQ(b.changes, 6);

    list.UnRegisterChanges(a.link);
    EXPECT_EQ(a.link.Sender(), nullptr);
    {
        Listener c(&list);
        EXPECT_EQ(c.link.Sender(), &list);
    } // destroying a link takes it out of the list
    list.Add(Solid(8, 8, Qt::red));
    EXPECT_EQ(a.changes, 6);
    EXPECT_EQ(b.changes, 7);

    // A link registered with another list moves there.
    TImageList other;
    other.RegisterChanges(b.link);
    EXPECT_EQ(b.link.Sender(), &other);
    list.Clear();
    other.Add(Solid(16, 16, Qt::red));
    EXPECT_EQ(b.changes, 8);
}

TEST(ImageList, ALinkMayLeaveWhileItHears)
{
    TImageList list(4, 4);
    auto doomed = std::make_unique<Listener>(&list);
    Listener first;
    // The first link to hear destroys the second one, which then hears
    // nothing; the list goes on.
    first.link.OnChange = [&](TImageList &) {
        ++first.changes;
        doomed.reset();
    };
    list.UnRegisterChanges(doomed->link);
    list.RegisterChanges(first.link);
    list.RegisterChanges(doomed->link);
    list.Add(Solid(4, 4, Qt::red));
    EXPECT_EQ(first.changes, 1);
    EXPECT_EQ(doomed, nullptr);
    list.Add(Solid(4, 4, Qt::red));
    EXPECT_EQ(first.changes, 2);
}

TEST(ImageList, ADestroyedListLetsEveryLinkGo)
{
    Listener a, b;
    TImageList *gone = nullptr;
    {
        TImageList list;
        list.RegisterChanges(a.link);
        list.RegisterChanges(b.link);
        gone = &list;
    }
    for (const Listener *l : {&a, &b}) {
        EXPECT_EQ(l->freed, 1);
        EXPECT_EQ(l->freedList, gone);
        EXPECT_EQ(l->senderAtFree, nullptr) << "out of the list before it hears";
        EXPECT_EQ(l->link.Sender(), nullptr);
    }
    // The links outlive the list and can join another.
    TImageList next;
    next.RegisterChanges(a.link);
    next.Add(Solid(16, 16, Qt::red));
    EXPECT_EQ(a.changes, 1);
}

TEST(Picture, AnImageBecomesABitmapWithFileBytes)
{
    Picture picture;
    int changes = 0;
    picture.OnChange = [&] { ++changes; };
    QImage image(5, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.setPixelColor(4, 2, Qt::blue);
    picture.AssignImage(image);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(picture.GetKind(), Picture::Kind::Bitmap);
    EXPECT_EQ(picture.Size(), QSize(5, 3));
    EXPECT_EQ(picture.Image().pixelColor(4, 2), QColor(Qt::blue));

    // Its bytes are a bitmap file of the same pixels, read back as one.
    const QByteArray bytes = picture.Bytes();
    ASSERT_TRUE(bytes.startsWith("BM"));
    Picture reread;
    ASSERT_TRUE(reread.LoadFromBytes(bytes));
    EXPECT_EQ(reread.Size(), QSize(5, 3));
    EXPECT_EQ(reread.Image().pixelColor(4, 2), QColor(Qt::blue));
    EXPECT_EQ(reread.Image().pixelColor(0, 0), QColor(Qt::red));

    picture.AssignImage(QImage());
    EXPECT_TRUE(picture.IsEmpty());
    EXPECT_TRUE(picture.Bytes().isEmpty());
    EXPECT_EQ(changes, 2);
}
