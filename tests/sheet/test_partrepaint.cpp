#include <gtest/gtest.h>

#include <QImage>

#include "platform/Picture.h"
#include "sheet/VorGrids.h"
#include "support/model/PictureBytes.h"

// Repainting part of the view gives the pixels a full repaint gives: the
// cells whose frames reach into the part are painted again too.
namespace {

void Frame(TCellInfo &cell, int width, TColor color)
{
    cell.SetLeftFrame(true), cell.SetTopFrame(true), cell.SetRightFrame(true), cell.SetBottomFrame(true);
    cell.SetLeftFrameWidth(width), cell.SetTopFrameWidth(width);
    cell.SetRightFrameWidth(width), cell.SetBottomFrameWidth(width);
    cell.SetLeftFrameColor(color), cell.SetTopFrameColor(color);
    cell.SetRightFrameColor(color), cell.SetBottomFrameColor(color);
}

// Every kind of cell content, with frames of every width, merges and tall
// rows; a few positions stay without a cell object.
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

} // namespace

TEST(PartRepaint, APartRepaintedGivesThePixelsOfAFullRepaint)
{
    TVorGrid grid;
    BuildSheet(grid);
    grid.resize(640, 900);
    // Painted until no row changes its height to fit its text.
    for (int i = 0; i < 3; ++i) {
        grid.InvalidateGrid();
        grid.PaintBackBuffer();
    }
    const QImage full = grid.BackBuffer().copy();
    // Frames reach two pixels beyond their cell: a part that starts right
    // below a framed cell (here at every row edge) must still draw them.
    for (int row = 8; row < 16; ++row) {
        const QRect cell = grid.CellRect(row, 0);
        grid.PaintBackBuffer(QRegion(0, cell.top(), grid.width(), 40));
        EXPECT_TRUE(grid.BackBuffer() == full) << row;
    }
}
