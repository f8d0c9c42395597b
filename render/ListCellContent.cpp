// What a position without a cell object shows besides its text, by its
// column's cell type: a check box, radio items or a picture (the column's,
// its bound field's, or an image of the sheet's list: CellPictures.h). A
// check box shows unchecked, and the type is always the column's: the
// positions' field kinds are not consulted here.

#include "render/CellPainter.h"

#include "model/CellData.h"
#include "model/SheetModel.h"
#include "model/TextHelpers.h"
#include "model/VorColumn.h"
#include "platform/canvas/Canvas.h"
#include "platform/picture/Picture.h"
#include "render/CellMarks.h"
#include "render/CellPictures.h"

TCellType TCellPainter::DrawListCellContent(Canvas &canvas, int row, int col, const QRect &r, QRect &placement,
                                            bool &blobShown)
{
    placement = QRect();
    blobShown = false;
    const TVorColumn *column = m_sheet.GetColumn(col);
    if (!column)
        return ctEdit;
    const TCellData &d = *m_paintData;
    const auto pick = [&](int attr, auto overridden, auto own) { return d.IsAssigned(attr) ? overridden : own; };
    const QRect box =
        MakeRect(r.left() + pick(cdGraphicLMargin, int(d.GraphicLMargin), column->GetGraphicLMargin()),
                 r.top() + pick(cdGraphicTMargin, int(d.GraphicTMargin), column->GetGraphicTMargin()),
                 RightEdge(r) - pick(cdGraphicRMargin, int(d.GraphicRMargin), column->GetGraphicRMargin()),
                 BottomEdge(r) - pick(cdGraphicBMargin, int(d.GraphicBMargin), column->GetGraphicBMargin()));
    const int horAlign = int(pick(cdGraphicHorAlign, d.GraphicHorAlign, column->GetGraphicHorAlign()));
    const int verAlign = int(pick(cdGraphicVerAlign, d.GraphicVerAlign, column->GetGraphicVerAlign()));
    const TCellType type = column->GetCellType();
    switch (type) {
    case ctCheckBox: {
        const QRect square = PlaceBox(box, 11, 11, horAlign, verAlign);
        DrawCheckBoxMark(canvas, square, 0, true, true, false, false);
        placement = square.translated(-r.topLeft());
        return type;
    }
    case ctRadioButton: {
        FontData font = m_sheet.GetFont();
        ApplyFontOverrides(d, font);
        canvas.SetFont(font);
        // Positions are never chosen: no item is checked.
        const QRect covered = DrawRadioItems(canvas, box, column->GetItems(), -1);
        if (!covered.isEmpty())
            placement = covered.translated(-r.topLeft());
        return type;
    }
    default:
        break;
    }
    TPictureLook look;
    look.Stretch = pick(cdStretch, d.Stretch, column->GetStretch());
    look.Fine = pick(cdStretchFine, d.StretchFine, column->GetStretchFine());
    look.Tile = pick(cdTileGraphic, d.TileGraphic, column->GetTileGraphic());
    look.Transparent = pick(cdTransparent, d.Transparent, column->GetTransparent());
    look.TransparentColor = pick(cdTransparentColor, d.TransparentColor, column->GetTransparentColor());
    look.HorAlign = horAlign;
    look.VerAlign = verAlign;
    TCellPictureChoice choice;
    try {
        choice = ChooseCellPicture(m_sheet, &column->GetPicture(), row, col, column->GetImageIndex());
    } catch (...) {
        // A failing read of the field shows no picture; the text follows.
        return type;
    }
    if (!choice.Shown)
        return type;
    blobShown = choice.FromField;
    const QRect placed = DrawPictureInBox(canvas, *choice.Shown, box, look);
    if (!placed.isEmpty())
        placement = placed.translated(-r.topLeft());
    return type;
}
