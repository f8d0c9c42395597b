// What printed cells show besides text: pictures placed, stretched and tiled
// at the printer's scale, check boxes and radio items, pictures of zero
// size, black-and-white pictures, OnDrawCell through a recorded page, and the
// raised look.

#include <gtest/gtest.h>

#include <QImage>

#include "model/SheetModel.h"
#include "model/VorColumn.h"
#include "platform/canvas/CanvasTypes.h"
#include "platform/picture/Picture.h"
#include "platform/canvas/RecordingCanvas.h"
#include "print/PrintRenderer_p.h"
#include "print/VorPrint.h"
#include "render/CellMarks.h"
#include "sheet/VorGrids.h"

#include <QWidget>

namespace {

QImage Solid(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image;
}

class PrintContent : public ::testing::Test
{
protected:
    PrintContent()
    {
        sheet.SetGridType(gtExcel);
        sheet.SetCols(3);
        sheet.SetRows(3);
        for (int c = 0; c < 3; ++c)
            sheet.SetColWidth(c, 48);
        for (int r = 0; r < 3; ++r)
            sheet.SetRowHeight(r, 44);
        print.SetSheet(&sheet);
    }
    // A cell (0, 0) whose picture box is 40 x 40 (margins 4, 2, 4, 2).
    TCellInfo *PictureCell(const QImage &image)
    {
        TCellInfo *cell = sheet.EnsureCell(0, 0);
        cell->GetGraphic().AssignImage(image);
        cell->SetGraphicLMargin(4);
        cell->SetGraphicRMargin(4);
        cell->SetGraphicTMargin(2);
        cell->SetGraphicBMargin(2);
        cell->SetGraphicHorAlign(taLeftJustify);
        cell->SetGraphicVerAlign(vtaTop);
        return cell;
    }
    void Draw(int row, int col, double scaleX = 1.0, double scaleY = 1.0, bool mono = false)
    {
        canvas.ClearCalls();
        TPrintRenderer renderer(print, sheet, {0, 0, 0, 0, scaleX, scaleY, mono});
        if (const TCellInfo *cell = sheet.GetCell(row, col))
            renderer.DrawCell(canvas, cell);
        else
            renderer.DrawListCell(canvas, row, col);
    }
    QList<RecordingCanvas::Call> Named(const char *name) const
    {
        return canvas.CallsNamed(QString::fromLatin1(name));
    }

    TSheetModel sheet;
    TVorPrint print;
    RecordingCanvas canvas{QRect(0, 0, 20000, 20000), 96, 96};
};

} // namespace

TEST_F(PrintContent, PicturesArePlacedStretchedAndFittedAtTheScale)
{
    TCellInfo *cell = PictureCell(Solid(100, 50));
    struct Case
    {
        bool Stretch;
        bool Fine;
        double Scale;
        QRect Expected;
    };
    const Case cases[] = {
        {false, false, 1.0, QRect(4, 2, 100, 50)},               // its own size, cut by the box
        {true, false, 1.0, QRect(4, 2, 40, 40)},                 // fills the box
        {true, true, 1.0, QRect(4, 2, 40, 20)},                  // keeps its proportions
        {true, true, 6.25, MakeRect(25, 13, 275, 138)},          // each edge scaled on its own
        {false, false, 6.25, MakeRect(25, 13, 650, 325)},
    };
    for (const Case &c : cases) {
        cell->SetStretch(c.Stretch);
        cell->SetStretchFine(c.Fine);
        Draw(0, 0, c.Scale, c.Scale);
        const auto pictures = Named("DrawPicture");
        ASSERT_EQ(pictures.size(), 1) << c.Stretch << c.Fine << c.Scale;
        EXPECT_EQ(pictures[0].Rect, c.Expected) << c.Stretch << c.Fine << c.Scale;
        if (!c.Stretch || c.Fine) { // placed pictures are cut by the box
            EXPECT_EQ(pictures[0].ClipBox, MakeRect(int(4 * c.Scale + 0.5), int(2 * c.Scale + 0.5),
                                                    int(44 * c.Scale + 0.5), int(42 * c.Scale + 0.5)));
        }
    }
    // Tiles are composed once at the box's size and stretched onto the page.
    cell->SetStretch(false);
    cell->SetTileGraphic(true);
    cell->GetGraphic().AssignImage(Solid(30, 20));
    Draw(0, 0, 6.25, 6.25);
    const auto tiles = Named("StretchDraw");
    ASSERT_EQ(tiles.size(), 1);
    EXPECT_EQ(tiles[0].Rect, MakeRect(25, 13, 275, 263));
}

TEST_F(PrintContent, ZeroSizedPicturesBoxesAndTilesDrawNothing)
{
    TCellInfo *cell = PictureCell(Solid(30, 20));
    // A box with no room: the margins eat the whole cell.
    cell->SetGraphicLMargin(30);
    cell->SetGraphicRMargin(30);
    for (bool tile : {false, true}) {
        cell->SetTileGraphic(tile);
        cell->SetStretch(true);
        cell->SetStretchFine(true);
        Draw(0, 0);
        EXPECT_TRUE(Named("DrawPicture").isEmpty()) << tile;
        EXPECT_TRUE(Named("StretchDraw").isEmpty()) << tile;
        EXPECT_TRUE(Named("Draw").isEmpty()) << tile;
    }
    // A picture of no size counts as none; tiles of no size are never laid.
    Picture empty;
    RecordingCanvas direct(QRect(0, 0, 200, 200), 96, 96);
    DrawGraphicTiled(direct, cell->GetGraphic(), QRect(0, 0, 100, 50), 0, 20);
    DrawGraphicTiled(direct, cell->GetGraphic(), QRect(0, 0, 100, 50), 30, -5);
    DrawGraphicTiled(direct, empty, QRect(0, 0, 100, 50), 30, 20);
    TPictureLook look;
    look.Tile = true;
    look.Stretch = true;
    look.Fine = true;
    DrawPictureInBox(direct, cell->GetGraphic(), QRect(0, 0, 0, 50), look);
    EXPECT_TRUE(direct.Calls().isEmpty());
}

TEST_F(PrintContent, BlackAndWhiteLeavesOutCellPicturesButNotColumnPictures)
{
    PictureCell(Solid(30, 20));
    sheet.GetColumn(1)->GetPicture().AssignImage(Solid(30, 20));
    for (bool mono : {false, true}) {
        Draw(0, 0, 1.0, 1.0, mono);
        EXPECT_EQ(Named("DrawPicture").size(), mono ? 0 : 1);
        Draw(0, 1, 1.0, 1.0, mono);
        EXPECT_EQ(Named("DrawPicture").size(), 1) << mono;
    }
}

TEST_F(PrintContent, CheckBoxesStaySquareAndRadioItemsScale)
{
    TCellInfo *box = sheet.EnsureCell(0, 0);
    box->SetCellType(ctCheckBox);
    box->SetGraphicHorAlign(taLeftJustify);
    box->SetGraphicVerAlign(vtaTop);
    box->SetChecked(true);
    Draw(0, 0, 6.25, 3.125);
    const auto marks = Named("DrawFrameControl");
    ASSERT_FALSE(marks.isEmpty());
    EXPECT_EQ(marks[0].Rect.width() - 2, marks[0].Rect.height() - 2); // flat: drawn 1 larger on each side
    EXPECT_TRUE(marks[0].Flags & DFCS_CHECKED);

    TCellInfo *radio = sheet.EnsureCell(1, 0);
    radio->SetCellType(ctRadioButton);
    radio->SetItems(QStringList({"甲", "乙"}));
    radio->SetItemIndex(1);
    radio->SetText(QStringLiteral("never"));
    radio->SetGraphicTMargin(0);
    for (double scale : {1.0, 6.25}) {
        Draw(1, 0, scale, scale);
        const auto buttons = Named("DrawFrameControl");
        ASSERT_EQ(buttons.size(), 2) << scale;
        EXPECT_EQ(buttons[0].Rect.height(), int(12 * scale + 0.5));
        // One every 15 units, the second one checked.
        EXPECT_EQ(buttons[1].Rect.top() - buttons[0].Rect.top(), int(12 * scale + 0.5) + int(3 * scale + 0.5));
        EXPECT_FALSE(buttons[0].Flags & DFCS_CHECKED);
        EXPECT_TRUE(buttons[1].Flags & DFCS_CHECKED);
        // Radio cells print their items, never their text.
        QStringList texts;
        for (const auto &call : Named("TextOut"))
            texts << call.Text;
        EXPECT_EQ(texts, QStringList({"甲", "乙"}));
        EXPECT_TRUE(Named("TextRect").isEmpty());
    }
}

TEST_F(PrintContent, OnDrawCellDrawsOnARecordedPageStretchedOverTheCell)
{
    sheet.EnsureCell(1, 1)->SetText(QStringLiteral("text"));
    QRect given;
    bool handle = true;
    sheet.Events().OnDrawCell = [&](TObject *, int, int, Canvas &c, const QRect &r, bool &handled) {
        given = r;
        c.FillRect(r);
        handled = handle;
    };
    Draw(1, 1, 6.25, 6.25);
    // The handler sees the cell's size in sheet pixels.
    EXPECT_EQ(given, QRect(0, 0, 48, 44));
    const auto images = Named("Draw");
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(images[0].Point, QPoint(300, 275));
    // Handled: only the borders follow; otherwise the usual painting too.
    EXPECT_TRUE(Named("TextRect").isEmpty());
    EXPECT_EQ(Named("LineTo").size(), 4);
    handle = false;
    Draw(1, 1, 6.25, 6.25);
    EXPECT_EQ(Named("TextRect").size(), 1);
}

TEST_F(PrintContent, RaisedCellsPrintABoxInsteadOfLinesAndStartInsideRaisedNeighbours)
{
    sheet.EnsureCell(0, 0)->SetCtl3D(true);
    sheet.EnsureCell(0, 1)->SetCtl3D(true);
    Draw(0, 1, 6.25, 6.25);
    const auto fills = Named("FillRect");
    ASSERT_FALSE(fills.isEmpty());
    // The raised box starts one scaled unit right of the raised left neighbour.
    EXPECT_EQ(fills.last().Rect.left(), 300 + 6);
    // White left and top edges, grey right and bottom ones; no grid lines.
    const auto lines = Named("LineTo");
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0].Pen.Color, TColor(clWhite));
    EXPECT_EQ(lines[3].Pen.Color, TColor(clGray));
    EXPECT_EQ(lines[3].Pen.Width, 1);
}

TEST(PrintControls, EmbeddedControlsPrintAtTheirCellsUnlessTheApplicationSaysNo)
{
    TVorGrid grid(nullptr);
    grid.resize(600, 400);
    TSheetModel &sheet = grid.Model();
    sheet.SetGridType(gtExcel);
    sheet.SetCols(4);
    sheet.SetRows(4);
    for (int c = 0; c < 4; ++c)
        sheet.SetColWidth(c, 80);
    for (int r = 0; r < 4; ++r)
        sheet.SetRowHeight(r, 30);
    TVorPrint print;
    print.SetVorGrid(&grid);
    // A control 10, 5 inside cell (1, 1), 40 x 20.
    auto *control = new QWidget(&grid);
    control->resize(40, 20);
    const QRect cell = grid.CellSpanRect(1, 1);
    grid.AddEmbeddedControl(control, cell.left() + 10, cell.top() + 5, true);
    control->move(cell.topLeft() + QPoint(10, 5));

    RecordingCanvas canvas(QRect(0, 0, 5000, 5000), 96, 96);
    const auto printed = [&](double scale) {
        canvas.ClearCalls();
        TPrintRenderer renderer(print, sheet, {0, 0, 0, 0, scale, scale, false});
        renderer.RenderControls(canvas, 320, 120);
        return canvas.CallsNamed(QStringLiteral("StretchDraw"));
    };
    auto images = printed(1.0);
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(images[0].Rect, QRect(90, 35, 40, 20));
    images = printed(6.25);
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(images[0].Rect, MakeRect(563, 219, 813, 344));

    print.OnPrintUserControl = [](TVorPrint *, QWidget *, bool &needPrint) { needPrint = false; };
    EXPECT_TRUE(printed(1.0).isEmpty());
    print.SetVorGrid(nullptr);
}

// At another print zoom a control keeps its offset inside its cell, zoomed;
// a control that lies in no cell zooms its own place from the top-left of
// the sheet, whatever cell lies nearest.
TEST(PrintControls, AtAZoomControlsInNoCellZoomTheirOwnPlace)
{
    TVorGrid grid(nullptr);
    grid.resize(600, 400);
    TSheetModel &sheet = grid.Model();
    sheet.SetGridType(gtExcel);
    sheet.SetCols(4);
    sheet.SetRows(4);
    for (int c = 0; c < 4; ++c)
        sheet.SetColWidth(c, 35);
    for (int r = 0; r < 4; ++r)
        sheet.SetRowHeight(r, 30);
    TVorPrint print;
    print.SetVorGrid(&grid);
    const QPoint origin = grid.CellSpanRect(0, 0).topLeft();
    struct Case
    {
        const char *Name;
        QPoint Sheet; // the control's top-left, sheet pixels at 100 %
        QRect Printed;
    };
    // Column 2 starts at 70 (104 at 150 %: 52 pixels a column), row 1 at 30 (45).
    const Case cases[] = {
        {"inside cell (1, 2)", {81, 37}, QRect(104 + 16, 45 + 10, 60, 30)},
        {"right of the last column", {143, 37}, QRect(214, 55, 60, 30)},
        {"below the last row", {81, 127}, QRect(121, 190, 60, 30)},
    };
    RecordingCanvas canvas(QRect(0, 0, 5000, 5000), 96, 96);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        auto *control = new QWidget(&grid);
        control->resize(40, 20);
        grid.AddEmbeddedControl(control, origin.x() + c.Sheet.x(), origin.y() + c.Sheet.y(), true);
        control->move(origin + c.Sheet);
        print.SetPrintZoom(150);
        canvas.ClearCalls();
        TPrintRenderer renderer(print, sheet, {0, 0, 0, 0, 1.0, 1.0, false});
        renderer.RenderControls(canvas, 1000, 1000);
        const auto images = canvas.CallsNamed(QStringLiteral("StretchDraw"));
        ASSERT_EQ(images.size(), 1);
        EXPECT_EQ(images[0].Rect, c.Printed);
        print.SetPrintZoom(100);
        delete control;
    }
    print.SetVorGrid(nullptr);
}

TEST_F(PrintContent, TheBackgroundTilesUnderACellAtTheScaleAndNeverTilesNothing)
{
    sheet.SetGridType(gtInvoice); // the background moves with the sheet
    sheet.SetTileBackGround(true);
    sheet.GetBackGround().AssignImage(Solid(30, 20));
    sheet.EnsureCell(1, 1)->SetText(QStringLiteral("x")); // x 48..96, y 44..88
    for (double scale : {1.0, 6.25}) {
        Draw(1, 1, scale, scale);
        // Tiles from the plane's origin that meet the cell: columns 1..3, rows 2..4.
        QList<RecordingCanvas::Call> tiles = Named(scale == 1.0 ? "Draw" : "StretchDraw");
        ASSERT_EQ(tiles.size(), 9) << scale;
        const QPoint first = scale == 1.0 ? tiles[0].Point : tiles[0].Rect.topLeft();
        EXPECT_EQ(first, QPoint(int(30 * scale + 0.5), int(40 * scale + 0.5))) << scale;
        if (scale != 1.0) {
            EXPECT_EQ(tiles[0].Rect.size(), QSize(int(60 * scale + 0.5) - int(30 * scale + 0.5),
                                                  int(60 * scale + 0.5) - int(40 * scale + 0.5)));
        }
        EXPECT_TRUE(Named("FillRect").isEmpty()); // the picture is the fill
    }
    // A picture that the print zoom shrinks to nothing fills the cell with its
    // colour instead of tiling forever.
    sheet.GetBackGround().AssignImage(Solid(1, 1));
    sheet.Zoom(50);
    Draw(1, 1);
    EXPECT_TRUE(Named("Draw").isEmpty());
    EXPECT_EQ(Named("FillRect").size(), 1);
}
