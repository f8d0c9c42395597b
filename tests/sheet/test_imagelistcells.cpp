#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <memory>
#include <stdexcept>

#include "model/DataBinding.h"
#include "model/VorColumn.h"
#include "platform/picture/ImageList.h"
#include "platform/picture/Picture.h"
#include "sheet/VorGrids.h"
#include "support/DamageLog.h"

// Cells showing an image of the sheet's image list or the picture of their
// bound database field, read from the back buffer at 96 dpi. Cells are
// 40 x 40 on a lime background with graphic margins of 2: the graphic box
// is (2, 2, 36, 36) inside the cell.
namespace {

// 8 x 4: red on the left half, blue on the right.
QImage RedBlue()
{
    // Two halves of different colour reveal position, scaling and tile phase, which a plain image
    // would hide.
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    for (int y = 0; y < 4; ++y)
        for (int x = 4; x < 8; ++x)
            image.setPixelColor(x, y, Qt::blue);
    return image;
}

// BMP keeps the pixels exactly, so the tests can compare colours for equality after loading.
QByteArray BitmapFile(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

QByteArray SolidBitmapFile(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return BitmapFile(image);
}

// The field behind every position holds Bytes; or reading it fails.
class FieldSeam : public TGridDataBinding
{
public:
    // The position is ignored, so every cell sees the same field. Empty Bytes report that there is
    // no BLOB, which is a different outcome from the exception.
    bool CellBlobBytes(int, int, QByteArray &bytes) const override
    {
        if (Throws)
            throw std::runtime_error("dataset closed");
        bytes = Bytes;
        return !Bytes.isEmpty();
    }
    QByteArray Bytes;
    bool Throws = false;
};

class ImageListCells : public ::testing::Test
{
protected:
    ImageListCells()
    {
        grid.SetCols(4);
        grid.SetRows(4);
        // Margins are set on the columns, so they also hold for positions that have no cell
        // object: 40 - 2 - 2 leaves a box of 36 x 36.
        for (int i = 0; i < 4; ++i) {
            grid.SetColWidth(i, 40);
            grid.SetRowHeight(i, 40);
            TVorColumn *column = grid.GetColumn(i);
            column->SetBackColor(clLime);
            column->SetGraphicLMargin(2);
            column->SetGraphicTMargin(2);
            column->SetGraphicRMargin(2);
            column->SetGraphicBMargin(2);
        }
        grid.resize(300, 300);
        // Keeps the current cell away from the positions in rows 1 and 2 that the tests read.
        grid.SetCurrentCellQuiet(3, 3);
        images.Add(RedBlue());
        grid.SetImages(&images);
        auto owned = std::make_unique<FieldSeam>();
        // The model takes over the binding; this plain pointer stays so that tests can change its
        // answer, and is valid while the model keeps it.
        seam = owned.get();
        grid.Model().SetDataSeams(std::move(owned));
    }
    // The inside of the position's cell (its grid lines left out) as painted.
    QImage Shown(int row, int col)
    {
        // Invalidating first makes the paint renew the whole buffer, so the copy shows the present
        // settings and not an earlier paint.
        grid.InvalidateGrid();
        grid.PaintBackBuffer();
        return grid.BackBuffer().copy(grid.CellRect(row, col).adjusted(1, 1, -1, -1));
    }
    // The pixels of colour in the position's cell, in cell coordinates.
    QRect Where(int row, int col, QColor color)
    {
        return WhereMatching(row, col, [&](QColor c) { return c == color; });
    }
    template <class Match>
    QRect WhereMatching(int row, int col, Match match)
    {
        // The copy lacks the cell's outermost pixel on each side, so its (0, 0) is (1, 1) in the
        // cell; hence the + 1 below. The result is the bounding box of the matches, empty if there
        // are none, and says nothing about gaps inside it.
        const QImage inside = Shown(row, col);
        QRect found;
        for (int y = 0; y < inside.height(); ++y)
            for (int x = 0; x < inside.width(); ++x)
                if (match(inside.pixelColor(x, y)))
                    found |= QRect(x + 1, y + 1, 1, 1);
        return found;
    }
    // The ink of text, smoothed or not: nothing else in these cells is dark.
    QRect TextInk(int row, int col)
    {
        // All three channels must be below 128. Lime, red, blue, cyan and yellow each have a
        // channel at 255, so neither background nor pictures count as text.
        return WhereMatching(row, col, [](QColor c) { return c.red() < 128 && c.green() < 128 && c.blue() < 128; });
    }

    // Members are destroyed in reverse order, so the list goes before the grid that shows it. This
    // relies on the grid letting go of a dying list.
    TVorGrid grid;
    TImageList images{8, 4};
    FieldSeam *seam = nullptr;
};

struct Look
{
    const char *Name;
    bool Stretch, Fine, Tile;
    TAlignment Hor;
    TVerAlignment Ver;
};

// The tests pick entries by index (0, 2, 3 and 4), so the order matters. The name is used in
// failure messages.
const Look Looks[] = {
    {"centred", false, false, false, taCenter, vtaCenter},
    {"right, bottom", false, false, false, taRightJustify, vtaBottom},
    {"stretched in proportion", true, true, false, taLeftJustify, vtaCenter},
    {"stretched", true, false, false, taCenter, vtaCenter},
    {"tiled", false, false, true, taLeftJustify, vtaTop},
};

// Sets all five properties, so nothing of the previous look remains. The overload for columns has
// to stay in step with this one.
void ApplyLook(TCellInfo *cell, const Look &look)
{
    cell->SetStretch(look.Stretch);
    cell->SetStretchFine(look.Fine);
    cell->SetTileGraphic(look.Tile);
    cell->SetGraphicHorAlign(look.Hor);
    cell->SetGraphicVerAlign(look.Ver);
}

void ApplyLook(TVorColumn *column, const Look &look)
{
    column->SetStretch(look.Stretch);
    column->SetStretchFine(look.Fine);
    column->SetTileGraphic(look.Tile);
    column->SetGraphicHorAlign(look.Hor);
    column->SetGraphicVerAlign(look.Ver);
}

} // namespace

TEST_F(ImageListCells, AnImageIsPlacedStretchedAndTiledAsAPictureIs)
{
    // Cell (1, 1) shows image 0; cell (1, 2) the same pixels as its picture.
    TCellInfo *imageCell = grid.EnsureCell(1, 1);
    imageCell->SetImageIndex(0);
    TCellInfo *pictureCell = grid.EnsureCell(1, 2);
    pictureCell->GetGraphic().LoadFromBytes(BitmapFile(RedBlue()));
    for (const Look &look : Looks) {
        ApplyLook(imageCell, look);
        ApplyLook(pictureCell, look);
        const QImage image = Shown(1, 1);
        // Both paths must give the same pixels under each look, so a change to how pictures are
        // placed has to reach list images too.
        EXPECT_EQ(image, Shown(1, 2)) << look.Name;
        EXPECT_NE(image.pixelColor(image.width() / 2, image.height() / 2), QColor(Qt::white)) << look.Name;
    }

    // Where it went, in cell coordinates.
    ApplyLook(imageCell, Looks[0]);
    // Centred in the box: (36 - 8) / 2 = 14 across and (36 - 4) / 2 = 16 down, each added to the
    // margin of 2. Blue follows 4 pixels further right.
    EXPECT_EQ(Where(1, 1, Qt::red), QRect(2 + 14, 2 + 16, 4, 4));
    EXPECT_EQ(Where(1, 1, Qt::blue), QRect(2 + 18, 2 + 16, 4, 4));
    ApplyLook(imageCell, Looks[2]); // 36 x 18 at the vertical centre
    // The width limits the scale: 36 / 8 = 4.5, so the height is 4 x 4.5 = 18 and (36 - 18) / 2 =
    // 9 is left above.
    EXPECT_EQ(Where(1, 1, Qt::red), QRect(2, 2 + 9, 18, 18));
    EXPECT_EQ(Where(1, 1, Qt::blue), QRect(20, 2 + 9, 18, 18));
    ApplyLook(imageCell, Looks[3]); // the whole box
    EXPECT_EQ(Where(1, 1, Qt::red), QRect(2, 2, 18, 36));
    ApplyLook(imageCell, Looks[4]); // 8 x 4 tiles, cut at the box's edge
    const QImage tiled = Shown(1, 1);
    // Takes cell coordinates; the - 1 undoes the pixel that Shown cuts off.
    const auto at = [&](int x, int y) { return tiled.pixelColor(x - 1, y - 1); };
    EXPECT_EQ(at(2, 2), QColor(Qt::red));
    EXPECT_EQ(at(6, 2), QColor(Qt::blue));
    // Tiles start at the box corner (2, 2), so (10, 6) is the first pixel of the tile one step
    // right and down. Pixel 37 is 35 into the box, 3 into the fifth tile, whose blue half is cut
    // away.
    EXPECT_EQ(at(10, 6), QColor(Qt::red));
    EXPECT_EQ(at(37, 37), QColor(Qt::red));
    EXPECT_EQ(at(38, 38), QColor(Qt::green)) << "lime around the box";
}

TEST_F(ImageListCells, PositionsWithoutCellObjectsShowTheirColumnsImage)
{
    grid.GetColumn(1)->SetImageIndex(0);
    grid.GetColumn(2)->GetPicture().LoadFromBytes(BitmapFile(RedBlue()));
    // Makes sure that the column's settings are what is painted, with no cell object in between.
    ASSERT_EQ(grid.GetCell(2, 1), nullptr);
    for (const Look &look : Looks) {
        ApplyLook(grid.GetColumn(1), look);
        ApplyLook(grid.GetColumn(2), look);
        EXPECT_EQ(Shown(2, 1), Shown(2, 2)) << look.Name;
        EXPECT_FALSE(Where(2, 1, Qt::red).isEmpty()) << look.Name;
    }
}

TEST_F(ImageListCells, IndexesOutsideTheListAndMissingListsDrawNothing)
{
    TCellInfo *cell = grid.EnsureCell(1, 1);
    // The list holds one image, so 0 is the one valid index and 1 is just past the end.
    for (int index : {-1, 1, 5}) {
        cell->SetImageIndex(index);
        grid.GetColumn(2)->SetImageIndex(index);
        EXPECT_TRUE(Where(1, 1, Qt::red).isEmpty()) << index;
        EXPECT_TRUE(Where(1, 2, Qt::red).isEmpty()) << index;
    }
    // Shows that the cell does paint red with a valid index, so that the empty result after
    // removing the list means something.
    cell->SetImageIndex(0);
    ASSERT_FALSE(Where(1, 1, Qt::red).isEmpty());
    grid.SetImages(nullptr);
    EXPECT_TRUE(Where(1, 1, Qt::red).isEmpty());
}

TEST_F(ImageListCells, ThePictureWinsOverTheFieldAndTheFieldOverTheImage)
{
    TCellInfo *cell = grid.EnsureCell(1, 1);
    cell->SetImageIndex(0);
    // The text at the top, above the pictures.
    cell->SetHorAlignment(taLeftJustify);
    cell->SetVerAlignment(vtaTop);
    cell->SetText(QStringLiteral("WW"));
    grid.GetColumn(2)->SetImageIndex(0);
    grid.GetColumn(2)->SetVerAlignment(vtaTop);
    // Position (1, 2) gets no cell object in this test, so its text has to come from the handler;
    // (1, 1) has text of its own.
    grid.OnGetText = [](TObject *, int row, int col, QString &text) {
        if (row == 1 && col == 2)
            text = QStringLiteral("WW");
    };
    seam->Bytes = SolidBitmapFile(6, 6, Qt::cyan);
    ASSERT_FALSE(Where(1, 1, Qt::red).isEmpty());
    ASSERT_FALSE(TextInk(1, 1).isEmpty()) << "the text";
    ASSERT_TRUE(Where(1, 1, Qt::cyan).isEmpty()) << "the field is shown only with AutoShowBlobField";

    // The field's picture stands instead of the image and the text.
    grid.SetAutoShowBlobField(true);
    for (int col : {1, 2}) {
        // The 6 x 6 field picture is centred: (36 - 6) / 2 = 15 plus the margin. The 4 x 4 picture
        // further down gives 16 in the same way.
        EXPECT_EQ(Where(1, col, Qt::cyan), QRect(2 + 15, 2 + 15, 6, 6)) << col;
        EXPECT_TRUE(Where(1, col, Qt::red).isEmpty()) << col;
        EXPECT_TRUE(TextInk(1, col).isEmpty()) << col;
    }

    // A picture of the cell wins over both; the text shows again.
    cell->GetGraphic().LoadFromBytes(SolidBitmapFile(4, 4, Qt::yellow));
    grid.GetColumn(2)->GetPicture().LoadFromBytes(SolidBitmapFile(4, 4, Qt::yellow));
    for (int col : {1, 2}) {
        EXPECT_EQ(Where(1, col, Qt::yellow), QRect(2 + 16, 2 + 16, 4, 4)) << col;
        EXPECT_TRUE(Where(1, col, Qt::cyan).isEmpty()) << col;
        EXPECT_FALSE(TextInk(1, col).isEmpty()) << col;
    }
}

TEST_F(ImageListCells, AFailingFieldReadShowsTheTextAndNoPicture)
{
    TCellInfo *cell = grid.EnsureCell(1, 1);
    cell->SetImageIndex(0);
    cell->SetHorAlignment(taLeftJustify);
    cell->SetText(QStringLiteral("WW"));
    grid.GetColumn(2)->SetImageIndex(0);
    grid.OnGetText = [](TObject *, int, int, QString &text) { text = QStringLiteral("WW"); };
    grid.SetAutoShowBlobField(true);
    struct Case
    {
        const char *Name;
        QByteArray Bytes;
        bool Throws;
        bool ImageShown;
    };
    // A failed read suppresses the image as well, whereas a missing BLOB or bytes that do not load
    // as a picture fall back to it. The text shows in all four cases.
    const Case cases[] = {
        {"the dataset fails", QByteArray(), true, false},
        {"no BLOB behind the position", QByteArray(), false, true},
        {"bytes of no picture", QByteArray(64, 'x'), false, true},
        {"a damaged header", QByteArray::fromHex("0100000110000000") + SolidBitmapFile(6, 6, Qt::cyan), false, true},
    };
    for (const Case &c : cases) {
        // Both fields are set for each case, so no answer is left over from the one before.
        seam->Bytes = c.Bytes;
        seam->Throws = c.Throws;
        for (int col : {1, 2}) {
            EXPECT_FALSE(TextInk(1, col).isEmpty()) << c.Name << col;
            EXPECT_TRUE(Where(1, col, Qt::cyan).isEmpty()) << c.Name << col;
            EXPECT_EQ(Where(1, col, Qt::red).isEmpty(), !c.ImageShown) << c.Name << col;
        }
    }
}

TEST_F(ImageListCells, ChangesOfTheListRepaintTheSheet)
{
    // Returns the count of whole-grid repaints and clears the log, so each call reports what
    // happened since the last one.
    const auto whole = [&] {
        const int count = DamageOf(grid).Damage().WholeGrid;
        DamageOf(grid).Clear();
        return count;
    };
    DamageOf(grid).Clear();
    images.Add(RedBlue());
    EXPECT_EQ(whole(), 1);
    images.Replace(0, RedBlue());
    EXPECT_EQ(whole(), 1);
    grid.SetImages(&images);
    EXPECT_EQ(whole(), 0) << "the same list";

    // Inside an update bracket the closing EndUpdate repaints once.
    grid.BeginUpdate();
    images.Delete(1);
    EXPECT_EQ(whole(), 0);
    grid.EndUpdate();
    EXPECT_EQ(whole(), 1);

    // Another list: the old one's changes no longer concern the sheet.
    TImageList other(8, 4);
    grid.SetImages(&other);
    EXPECT_EQ(grid.GetImages(), &other);
    EXPECT_EQ(whole(), 1);
    // The sheet must stop listening to the list it gave up; otherwise this change would repaint a
    // sheet that no longer shows it.
    images.Add(RedBlue());
    EXPECT_EQ(whole(), 0);
    other.Add(RedBlue());
    EXPECT_EQ(whole(), 1);
    grid.SetImages(&images);
    whole();

    // The image index repaints only where an image can show.
    TCellInfo *cell = grid.EnsureCell(1, 1);
    DamageOf(grid).Clear();
    // The list has two images again at this point, so index 1 is valid. A cell's index repaints
    // that cell, a column's index the whole grid.
    cell->SetImageIndex(1);
    EXPECT_EQ(DamageOf(grid).Damage().Cells, (QList<QPoint>{QPoint(1, 1)}));
    grid.GetColumn(2)->SetImageIndex(1);
    EXPECT_EQ(whole(), 1);
    images.Clear();
    whole();
    grid.GetColumn(2)->SetImageIndex(0);
    EXPECT_EQ(whole(), 0) << "an empty list shows nothing";
    grid.SetImages(nullptr);
    whole();
    cell->SetImageIndex(0);
    // Checks the complete log and not just the whole-grid count, since a cell's change would be
    // logged under Cells.
    EXPECT_TRUE(DamageOf(grid).Damage().IsEmpty()) << "no list: nothing to repaint";

    // Switching the field's pictures on or off repaints.
    grid.SetAutoShowBlobField(true);
    EXPECT_EQ(whole(), 1);
    grid.SetAutoShowBlobField(true);
    EXPECT_EQ(whole(), 0);
}

TEST_F(ImageListCells, ADestroyedListLeavesTheSheetWithoutOne)
{
    grid.EnsureCell(1, 1)->SetImageIndex(0);
    auto list = std::make_unique<TImageList>(8, 4);
    list->Add(RedBlue());
    grid.SetImages(list.get());
    ASSERT_FALSE(Where(1, 1, Qt::red).isEmpty());
    DamageOf(grid).Clear();
    // Destroying the list must clear the sheet's pointer and repaint once, or the next paint would
    // read a dead list.
    list.reset();
    EXPECT_EQ(grid.GetImages(), nullptr);
    EXPECT_EQ(DamageOf(grid).Damage().WholeGrid, 1);
    EXPECT_TRUE(Where(1, 1, Qt::red).isEmpty());

    // A sheet that goes first leaves the list without a listener.
    TImageList survivor(8, 4);
    {
        TVorGrid other;
        other.SetImages(&survivor);
    }
    // Adding notifies whoever still listens, so a registration left by the destroyed sheet would
    // be called here. The result is the index of the first image.
    EXPECT_EQ(survivor.Add(RedBlue()), 0);
}
