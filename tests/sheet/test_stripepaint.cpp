#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QThread>

#include <atomic>
#include <mutex>
#include <set>

#include "model/RichEditPool.h"
#include "model/VorColumn.h"
#include "model/DataBinding.h"
#include "platform/ParallelFor.h"
#include "platform/picture/Picture.h"
#include "sheet/VorGrids.h"
#include "support/model/PictureBytes.h"

// A full repaint shared out in stripes painted on several threads must give
// the pixels of a repaint on one thread, and must leave to the user-interface
// thread whatever belongs there. `make tsan` runs these under the thread
// checker.
namespace {

// Counts the cells painted and notes the threads that painted them.
class TStripeGrid : public TVorGrid
{
public:
    bool PaintCell(Canvas &canvas, TCellInfo *cell, int xOff, int yOff, bool blackLines) override
    {
        ++Painted;
        return TVorGrid::PaintCell(canvas, cell, xOff, yOff, blackLines);
    }
    void Scroll(int originX, int originY, int topRow, int leftCol)
    {
        SetScrollState(originX, originY, topRow, leftCol);
    }
    std::atomic<int> Painted = 0;
};

void Frame(TCellInfo &cell, int width, TColor color)
{
    cell.SetLeftFrame(true), cell.SetTopFrame(true), cell.SetRightFrame(true), cell.SetBottomFrame(true);
    cell.SetLeftFrameWidth(width), cell.SetTopFrameWidth(width);
    cell.SetRightFrameWidth(width), cell.SetBottomFrameWidth(width);
    cell.SetLeftFrameColor(color), cell.SetTopFrameColor(color);
    cell.SetRightFrameColor(color), cell.SetBottomFrameColor(color);
}

// Every kind of cell content, with frames, merges and tall rows that cross
// the edges of the stripes; a few positions stay without a cell object.
void BuildSheet(TVorGrid &grid)
{
    constexpr int Rows = 40;
    constexpr int Cols = 10;
    grid.SetCols(Cols);
    grid.SetRows(Rows);
    grid.BeginUpdate();
    for (int c = 0; c < Cols; ++c)
        grid.SetColWidth(c, 62);
    for (int r = 0; r < Rows; ++r)
        grid.SetRowHeight(r, r % 7 == 3 ? 45 : 23);
    const QByteArray picture = BitmapBytes(30, 18);
    FontData bold;
    bold.Name = QStringLiteral("黑体");
    bold.Size = 12;
    bold.Style = fsBold;
    bold.Color = clNavy;
    for (int r = 0; r < Rows; ++r) {
        for (int c = 0; c < Cols; ++c) {
            if ((r + 2 * c) % 11 == 5)
                continue; // a position without a cell object
            TCellInfo &cell = *grid.EnsureCell(r, c);
            cell.SetBackColor(TColor(0xFFFFFF - ((r + c) % 4) * 0x0F0A05));
            if (c % 4 == 1)
                cell.SetFont(bold);
            switch ((r * 7 + c) % 12) {
            case 0:
                cell.SetText(QStringLiteral("患者姓名"));
                break;
            case 1:
                cell.SetValueType(vtFloat);
                cell.SetThousandSept(true);
                cell.SetText(QString::number(r * 1234.5 + c));
                cell.SetHorAlignment(taRightJustify);
                break;
            case 2:
                cell.SetWordWrap(true);
                cell.SetText(QStringLiteral("肝脏形态大小正常，包膜光滑"));
                break;
            case 3:
                cell.SetValueType(vtCurrency);
                cell.SetText(QString::number(r * 10.25 + c));
                break;
            case 4:
                cell.SetValueType(vtChineseCurrency);
                cell.SetText(QString::number(r * 3 + c));
                break;
            case 5:
                cell.SetFontAngle(90);
                cell.SetText(QStringLiteral("90°"));
                break;
            case 6:
                cell.SetVerticalText(true);
                cell.SetText(QStringLiteral("竖排"));
                break;
            case 7:
                cell.SetLeftText(QStringLiteral("项目"));
                cell.SetRightText(QStringLiteral("日期"));
                break;
            case 8:
                cell.SetBrushStyle(bsDiagCross);
                cell.SetText(QStringLiteral("Echo %1").arg(r));
                break;
            case 9:
                cell.SetShrinkToFit(true);
                cell.SetText(QStringLiteral("缩小字体以适合单元格宽度"));
                break;
            default:
                cell.SetText(QStringLiteral("Liver %1-%2").arg(r).arg(c));
                break;
            }
            if ((r + c) % 5 == 0)
                Frame(cell, 1 + (r + c) % 3, TColor(0x203040 * ((r % 3) + 1)));
            switch ((r * 3 + c) % 13) {
            case 4:
                cell.GetGraphic().LoadFromBytes(picture);
                cell.SetStretch(true);
                break;
            case 7:
                cell.GetGraphic().LoadFromBytes(picture);
                cell.SetTileGraphic(true);
                break;
            case 9:
                cell.SetCellType(ctCheckBox);
                cell.SetChecked(r % 2 == 0);
                break;
            case 11:
                cell.SetCellType(ctRadioButton);
                cell.SetItems(QStringList{QStringLiteral("正常"), QStringLiteral("异常")});
                cell.SetItemIndex(r % 2);
                break;
            default:
                break;
            }
        }
    }
    for (int r = 2; r + 3 < Rows; r += 6)
        grid.MergeCells(r, 1 + r % 3, r + 3, 3 + r % 3);
    grid.EndUpdate();
}

class StripePaint : public ::testing::Test
{
protected:
    StripePaint()
    {
        for (TStripeGrid *grid : {&serial, &striped}) {
            BuildSheet(*grid);
            grid->resize(640, 900);
        }
        striped.SetParallelPaint(true);
    }
    // Both painted until their rows settle (a row fitting its text stops a
    // paint); the number of cells the last paint drew.
    static int PaintSettled(TStripeGrid &grid)
    {
        for (int i = 0; i < 10; ++i) {
            grid.InvalidateGrid();
            grid.Painted = 0;
            grid.PaintBackBuffer();
        }
        return grid.Painted;
    }
    TStripeGrid serial;
    TStripeGrid striped;
};

} // namespace

TEST_F(StripePaint, StripesGiveThePixelsOfOneThread)
{
    const int serialCells = PaintSettled(serial);
    const int stripedCells = PaintSettled(striped);
    ASSERT_EQ(serial.BackBuffer().size(), striped.BackBuffer().size());
    EXPECT_TRUE(serial.BackBuffer() == striped.BackBuffer());
    if (ParallelWidth() > 1) {
        // Cells that cross an edge between stripes are painted by both.
        EXPECT_GT(stripedCells, serialCells);
    }

    // Scrolled, with frozen rows and columns: each band under its own clip.
    for (TStripeGrid *grid : {&serial, &striped}) {
        grid->SetGridType(gtExcel);
        grid->SetFixRowCount(2);
        grid->SetFixColCount(1);
        grid->Scroll(grid->GetOriginX() - 124, grid->GetOriginY() - 69, 5, 3);
    }
    PaintSettled(serial);
    PaintSettled(striped);
    EXPECT_TRUE(serial.BackBuffer() == striped.BackBuffer());
}

TEST_F(StripePaint, RowsFitTheirTextOnTheUserInterfaceThread)
{
    for (TStripeGrid *grid : {&serial, &striped}) {
        for (int c = 0; c < 3; ++c) {
            TCellInfo &cell = *grid->EnsureCell(12, c);
            cell.SetWordWrap(true);
            cell.SetAutoHeight(true);
            cell.SetText(QStringLiteral("肝脏形态大小正常，包膜光滑，实质回声均匀，肝内管道结构清晰。"));
        }
    }
    PaintSettled(serial);
    PaintSettled(striped);
    EXPECT_GT(serial.RowHeight(12), 23);
    EXPECT_EQ(striped.RowHeight(12), serial.RowHeight(12));
    EXPECT_TRUE(serial.BackBuffer() == striped.BackBuffer());
}

TEST_F(StripePaint, RichTextCellsPaintOnTheUserInterfaceThread)
{
    for (TStripeGrid *grid : {&serial, &striped}) {
        TCellInfo &cell = *grid->EnsureCell(19, 8);
        cell.SetCellType(ctRichEdit);
        cell.SetText(QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\b bold\\b0 text}"));
    }
    // The view is painted on one thread at once: no cell is painted twice.
    EXPECT_EQ(PaintSettled(striped), PaintSettled(serial));
    EXPECT_TRUE(serial.BackBuffer() == striped.BackBuffer());
}

TEST_F(StripePaint, PaintEventsRunOnTheUserInterfaceThread)
{
    std::mutex mutex;
    std::set<QThread *> threads;
    striped.OnDrawCellColor = [&](TObject *, int, int, TColor &) {
        std::lock_guard lock(mutex);
        threads.insert(QThread::currentThread());
    };
    const int cells = PaintSettled(striped);
    EXPECT_EQ(cells, PaintSettled(serial));
    EXPECT_EQ(threads, std::set<QThread *>{QCoreApplication::instance()->thread()});
}

TEST_F(StripePaint, APartRepaintedGivesThePixelsOfAFullRepaint)
{
    // Frames reach two pixels beyond their cell: a part that starts right
    // below a framed cell (here at every row edge) must still draw them.
    PaintSettled(serial);
    const QImage full = serial.BackBuffer().copy();
    for (int row = 8; row < 16; ++row) {
        const QRect cell = serial.CellRect(row, 0);
        serial.PaintBackBuffer(QRegion(0, cell.top(), serial.width(), 40));
        EXPECT_TRUE(serial.BackBuffer() == full) << row;
    }
}

namespace {

// Data services whose questions are answered from fixed data: safe on
// workers. Grouped over rows 20 .. 27 with column 2 a key column; the cells
// of column 6 show bound master fields, those of column 7 detail records.
class TFixedBinding : public TGridDataBinding
{
public:
    explicit TFixedBinding(bool onWorkers) : m_onWorkers(onWorkers) {}
    bool ReadsOnWorkers() const override { return m_onWorkers; }
    bool IsGrouped() const override { return true; }
    bool GroupedRowRange(int &first, int &last) const override
    {
        first = 20;
        last = 27;
        return true;
    }
    bool IsGroupLockedCell(int row, int col) const override { return row >= 20 && row <= 27 && col == 2; }
    TDataFieldKind MasterFieldKind(int row, int col) const override
    {
        return col == 6 ? TDataFieldKind::Other : TDataFieldKind::None;
    }
    bool MasterFieldText(int row, int col, QString &text) const override
    {
        Note();
        if (col != 6)
            return false;
        text = QStringLiteral("字段 %1").arg(row);
        return true;
    }
    bool IsDetailDataCell(int row, int col) const override { return col == 7 && row % 3 == 0; }
    int RecordIndexOfRow(int row, int col) const override { return IsDetailDataCell(row, col) ? row / 3 : -1; }
    bool DetailFieldText(int row, int col, QString &text) const override
    {
        Note();
        if (!IsDetailDataCell(row, col))
            return false;
        text = QStringLiteral("记录 %1").arg(row / 3);
        return true;
    }
    std::set<QThread *> Threads() const
    {
        std::lock_guard lock(m_mutex);
        return m_threads;
    }

private:
    void Note() const
    {
        std::lock_guard lock(m_mutex);
        m_threads.insert(QThread::currentThread());
    }
    bool m_onWorkers;
    mutable std::mutex m_mutex;
    mutable std::set<QThread *> m_threads;
};

// Column 9 shows radio items that live on the column: its cells read the
// column's list (they never get one of their own); the rows of grouping and
// bound data come from the binding.
void AddColumnItemsAndData(TStripeGrid &grid, std::shared_ptr<const TGridDataBinding> binding)
{
    TVorColumn &radios = *grid.GetColumn(9);
    radios.SetCellType(ctRadioButton);
    radios.SetItems({QStringLiteral("正常"), QStringLiteral("异常"), QStringLiteral("未见")});
    for (int r = 0; r < grid.GetRows(); r += 2)
        grid.EnsureCell(r, 9)->SetItemIndex(r % 3);
    grid.Model().SetDataBinding(std::move(binding));
    grid.InvalidateGrid();
}

} // namespace

TEST_F(StripePaint, ColumnItemsGroupingAndBoundDataPaintInStripes)
{
    const auto binding = std::make_shared<TFixedBinding>(true);
    AddColumnItemsAndData(serial, binding);
    AddColumnItemsAndData(striped, binding);
    std::vector<int> readingColumn; // rows whose cell reads the column's items
    for (int r = 0; r < striped.GetRows(); ++r) {
        if (const TCellInfo *cell = striped.GetCell(r, 9); cell && !cell->HasItems())
            readingColumn.push_back(r);
    }
    ASSERT_GT(readingColumn.size(), 10u);
    const int serialCells = PaintSettled(serial);
    const int stripedCells = PaintSettled(striped);
    EXPECT_TRUE(serial.BackBuffer() == striped.BackBuffer());
    for (int r : readingColumn)
        EXPECT_FALSE(striped.GetCell(r, 9)->HasItems()) << "painting made no copy of them: " << r;
    if (ParallelWidth() > 1) {
        EXPECT_GT(stripedCells, serialCells) << "painted in stripes";
        EXPECT_GT(binding->Threads().size(), 1u) << "the binding answered on workers";
    }
}

TEST_F(StripePaint, ABindingThatReadsOnThisThreadOnlyKeepsThePaintHere)
{
    const auto binding = std::make_shared<TFixedBinding>(false);
    AddColumnItemsAndData(serial, binding);
    AddColumnItemsAndData(striped, binding);
    EXPECT_EQ(PaintSettled(striped), PaintSettled(serial));
    EXPECT_TRUE(serial.BackBuffer() == striped.BackBuffer());
    EXPECT_EQ(binding->Threads(), std::set<QThread *>{QCoreApplication::instance()->thread()});
}
