#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <memory>
#include <vector>

#include "model/RichEditPool.h"
#include "model/RowFitting.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/RecordingCanvas.h"
#include "render/CellPainter.h"
#include "richtext/CellRichEdit.h"
#include "sheet/VorGrids.h"
#include "support/ViewPaint.h"

// Rich-text cells painted and measured through the real rich-text control.
// Cells are 100 x 40 with the default text margins (left 3, top 2, right 4,
// bottom 2); the text is red so that its ink tells itself apart from the
// grid lines and the focus colour.
namespace {

QByteArray RedRtf(const QStringList &paragraphs)
{
    QByteArray rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}\\f0\\fs20\\cf1 ";
    for (int i = 0; i < paragraphs.size(); ++i) {
        if (i > 0)
            rtf += "\\par ";
        rtf += paragraphs[i].toLatin1();
    }
    return rtf + "}";
}

bool IsRed(const QColor &c)
{
    return c.red() > 150 && c.green() < 130 && c.blue() < 130;
}

QRect RedInk(const QImage &image, const QRect &area)
{
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (IsRed(image.pixelColor(x, y)))
                ink |= QRect(x, y, 1, 1);
    return ink;
}

// The real control for every sheet while a test runs, counting the
// controls made.
struct RealRichEditInstalled
{
    int Created = 0;
    RealRichEditInstalled()
    {
        TSheetModel::SetCellRichEditFactory([this] {
            ++Created;
            return std::make_unique<TCellRichEdit>();
        });
    }
    ~RealRichEditInstalled() { TSheetModel::SetCellRichEditFactory(nullptr); }
};

class RichTextCells : public ::testing::Test
{
protected:
    RichTextCells()
    {
        grid.SetFont(FontData());
        grid.SetCols(3);
        grid.SetRows(3);
        for (int c = 0; c < 3; ++c)
            grid.SetColWidth(c, 100);
        for (int r = 0; r < 3; ++r)
            grid.SetRowHeight(r, 40);
        grid.resize(420, 240);
    }
    TCellInfo *RichCell(int row, int col, const QStringList &paragraphs)
    {
        TCellInfo *cell = grid.EnsureCell(row, col);
        cell->SetCellType(ctRichEdit);
        cell->SetRichTextBytes(RedRtf(paragraphs));
        return cell;
    }
    QRect TextBox(int row, int col)
    {
        const QRect r = grid.CellRect(row, col);
        return MakeRect(r.left() + 3, r.top() + 2, r.left() + r.width() - 4, r.top() + r.height() - 2);
    }
    QRect InkOf(int row, int col)
    {
        grid.PaintBackBuffer();
        return RedInk(grid.BackBuffer(), grid.CellRect(row, col));
    }

    RealRichEditInstalled installed;
    TVorGrid grid;
};

} // namespace

TEST_F(RichTextCells, PaintedTextStaysInItsTextBox)
{
    RichCell(1, 1, {QStringLiteral("HHH")});
    const QRect ink = InkOf(1, 1);
    ASSERT_FALSE(ink.isEmpty()) << "the rich text is drawn";
    EXPECT_TRUE(TextBox(1, 1).contains(ink)) << "inside the margins";
    EXPECT_LE(ink.left() - TextBox(1, 1).left(), 3) << "from the left of the box";
    EXPECT_TRUE(RedInk(grid.BackBuffer(), grid.CellRect(1, 2)).isEmpty()) << "nothing spills over";

    // Without a rich-text control installed nothing is drawn, and nothing
    // fails.
    TSheetModel::SetCellRichEditFactory(nullptr);
    grid.InvalidateGrid();
    EXPECT_TRUE(InkOf(1, 1).isEmpty());
}

TEST_F(RichTextCells, LinesWrapOnlyWithWordWrapOrAutoHeight)
{
    TCellInfo *cell = RichCell(1, 1, {QStringLiteral("HHHH HHHH HHHH HHHH HHHH HHHH")});
    cell->SetAutoHeight(false);
    cell->SetWordWrap(false);
    const QRect single = InkOf(1, 1);
    ASSERT_FALSE(single.isEmpty());
    EXPECT_LE(single.height(), 14) << "one line";
    EXPECT_GE(single.right(), TextBox(1, 1).right() - 6) << "running on to the box's edge";
    EXPECT_TRUE(TextBox(1, 1).contains(single)) << "and cut off there";

    cell->SetWordWrap(true);
    const QRect wrapped = InkOf(1, 1);
    EXPECT_GT(wrapped.height(), single.height() + 8) << "a second line";
    EXPECT_TRUE(TextBox(1, 1).contains(wrapped));

    cell->SetWordWrap(false);
    cell->SetAutoHeight(true);
    grid.PaintBackBuffer(); // fits the row to its text and stops; the next paint shows it
    EXPECT_GT(InkOf(1, 1).height(), single.height() + 8) << "automatic height wraps too";
}

TEST_F(RichTextCells, OtherSurfacesGetTheTextScaled)
{
    TCellInfo *cell = RichCell(0, 0, {QStringLiteral("HHH")});
    // The same cell box on canvases of the screen's resolution and of twice
    // it (a page): the text is laid out the same and drawn twice as large.
    const auto paintAt = [&](int dpi) {
        QImage image(400, 200, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QPainterCanvas canvas(painter, dpi, dpi);
        const TPrintGeometry page(grid.Model());
        TPaintTarget target;
        target.Geometry = &page;
        grid.CellPainter().PaintCell(canvas, cell, target);
        painter.end();
        return RedInk(image, image.rect());
    };
    const QRect screen = paintAt(96);
    const QRect page = paintAt(192);
    ASSERT_FALSE(screen.isEmpty());
    ASSERT_FALSE(page.isEmpty());
    EXPECT_NEAR(double(page.height()) / screen.height(), 2.0, 0.35);
    EXPECT_NEAR(double(page.width()) / screen.width(), 2.0, 0.35);
}

TEST_F(RichTextCells, CanvasWithoutPainterGetsAnImageOfTheTextBox)
{
    TCellInfo *cell = RichCell(1, 1, {QStringLiteral("HHH")});
    RecordingCanvas canvas(QRect(0, 0, 1000, 1000), 96, 96);
    grid.CellPainter().PaintCell(canvas, cell, TViewPaint(grid).Target);
    QList<QRect> images;
    for (const RecordingCanvas::Call &call : canvas.Calls())
        if (call.Name == QLatin1String("Draw"))
            images.append(call.Rect);
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(images[0], TextBox(1, 1));
    EXPECT_EQ(canvas.GetFont().Color, clBlack) << "the font colour is left black";
}

TEST_F(RichTextCells, SixthSimultaneousPainterGetsATemporaryControl)
{
    TRichEditPool &pool = grid.CellPainter().PaintRichEditPool();
    const TRichEditPool::TMaker maker = TSheetModel::CellRichEditFactory();
    std::vector<TRichEditPool::TLease> held;
    for (int i = 0; i < 5; ++i) {
        held.push_back(pool.Acquire(maker));
        ASSERT_NE(held.back().Control(), nullptr);
        EXPECT_FALSE(held.back().IsTemporary());
    }
    EXPECT_EQ(pool.Kept(), 5);

    // A paint nested inside five others still draws, with a control made
    // for it alone and freed afterwards.
    RichCell(1, 1, {QStringLiteral("HHH")});
    const int before = installed.Created;
    EXPECT_FALSE(InkOf(1, 1).isEmpty());
    EXPECT_EQ(installed.Created, before + 1);
    EXPECT_EQ(pool.Temporaries(), 0);
    EXPECT_EQ(pool.Kept(), 5);

    {
        TRichEditPool::TLease sixth = pool.Acquire(maker);
        EXPECT_TRUE(sixth.IsTemporary());
        EXPECT_EQ(pool.Temporaries(), 1);
    }
    EXPECT_EQ(pool.Temporaries(), 0) << "freed with its lease";

    // A control given back is the next one taken; nothing new is made.
    ICellRichEdit *third = held[2].Control();
    held[2] = TRichEditPool::TLease();
    EXPECT_EQ(pool.InUse(), 4);
    const int made = installed.Created;
    TRichEditPool::TLease again = pool.Acquire(maker);
    EXPECT_EQ(again.Control(), third);
    EXPECT_EQ(installed.Created, made);
}

TEST_F(RichTextCells, CellTextPoolKeepsThreeControls)
{
    TRichEditPool &pool = grid.Model().CellTextRichEditPool();
    EXPECT_EQ(pool.Limit(), 3);
    const TRichEditPool::TMaker maker = TSheetModel::CellRichEditFactory();
    std::vector<TRichEditPool::TLease> held;
    for (int i = 0; i < 3; ++i)
        held.push_back(pool.Acquire(maker));
    // Converting a cell while all three are taken uses a temporary control.
    TCellInfo *cell = grid.EnsureCell(0, 0);
    cell->SetText(QStringLiteral("plain"));
    cell->SetCellType(ctRichEdit);
    EXPECT_TRUE(cell->HasRichText());
    EXPECT_EQ(pool.Kept(), 3);
    EXPECT_EQ(pool.Temporaries(), 0);
    cell->SetCellType(ctEdit);
    EXPECT_EQ(cell->GetText(), QStringLiteral("plain")) << "back to plain text";
}

TEST_F(RichTextCells, MeasuredByTheirLaidOutHeight)
{
    TSheetModel &sheet = grid.Model();
    sheet.SetDefaultRowHeight(18);
    RichCell(1, 1, {QStringLiteral("H")});
    const int oneLine = sheet.CalcCellTextHeight(1, 1, QString());
    EXPECT_EQ(oneLine, 18) << "one short line: the default height";

    RichCell(1, 1, {"1", "2", "3", "4", "5", "6"});
    const int six = sheet.CalcCellTextHeight(1, 1, QString());
    EXPECT_GT(six, 6 * 12) << "six paragraphs";
    EXPECT_LT(six, 6 * 24);

    // A long paragraph takes more lines in a narrower column.
    RichCell(1, 1, {QStringLiteral("HHHH HHHH HHHH HHHH HHHH HHHH HHHH HHHH")});
    const int wide = sheet.CalcCellTextHeight(1, 1, QString());
    grid.SetColWidth(1, 50);
    const int narrow = sheet.CalcCellTextHeight(1, 1, QString());
    EXPECT_GT(narrow, wide);

    grid.EnsureCell(1, 1)->SetMinAutoHeight(300);
    EXPECT_EQ(sheet.CalcCellTextHeight(1, 1, QString()), 300);
    EXPECT_EQ(sheet.CellTextRichEditPool().InUse(), 0) << "every control given back";
}

TEST_F(RichTextCells, RowFittingUsesTheLaidOutHeight)
{
    TCellInfo *cell = RichCell(1, 1, {"1", "2", "3", "4", "5", "6"});
    cell->SetAutoHeight(true);
    TSheetModel &sheet = grid.Model();
    const int needed = sheet.CalcCellTextHeight(1, 1, QString());
    ASSERT_GT(needed, 40);
    TRowFitting fitting(sheet);
    EXPECT_TRUE(fitting.AutoFitRowHeight(1));
    EXPECT_EQ(sheet.RowAxis().Size(1), needed);
}
