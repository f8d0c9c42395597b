// What a cell shows besides its text: its graphic (picture, check mark or
// radio items; which picture: CellPictures.h), the sheet's background
// picture; and the raised edges that make a fill start one pixel further in.
// Rich text: CellRichText.cpp.

#include "render/CellPainter.h"

#include <QImage>
#include <QPainter>

#include "model/SheetModel.h"
#include "model/VorColumn.h"
#include "platform/canvas/Canvas.h"
#include "platform/picture/Picture.h"
#include "render/CellMarks.h"
#include "render/CellPainter_p.h"
#include "render/CellPictures.h"
#include "render/FocusBlend.h"

bool TCellPainter::DrawCellGraphic(Canvas &canvas, const TCellInfo *cell, const QRect &rect, QRect &markRect)
{
    markRect = QRect();
    if (!cell || rect.isEmpty())
        return false;
    const TCellData &d = *m_paintData;
    const auto pick = [&](int attr, auto overridden, auto own) { return d.IsAssigned(attr) ? overridden : own; };
    const QRect box =
        MakeRect(rect.left() + pick(cdGraphicLMargin, int(d.GraphicLMargin), cell->GetGraphicLMargin()),
                 rect.top() + pick(cdGraphicTMargin, int(d.GraphicTMargin), cell->GetGraphicTMargin()),
                 RightEdge(rect) - pick(cdGraphicRMargin, int(d.GraphicRMargin), cell->GetGraphicRMargin()),
                 BottomEdge(rect) - pick(cdGraphicBMargin, int(d.GraphicBMargin), cell->GetGraphicBMargin()));
    const int horAlign = int(pick(cdGraphicHorAlign, d.GraphicHorAlign, cell->GetGraphicHorAlign()));
    const int verAlign = int(pick(cdGraphicVerAlign, d.GraphicVerAlign, cell->GetGraphicVerAlign()));

    switch (cell->GetCellType()) {
    case ctCheckBox: {
        const QRect square = PlaceBox(box, 11, 11, horAlign, verAlign);
        markRect = square.translated(-rect.topLeft());
        DrawCheckBoxMark(canvas, square, cell->GetChecked() ? 1 : 0, true, true, false, false);
        return false;
    }
    case ctRadioButton: {
        const QRect covered = DrawRadioItems(canvas, box, cell->ShownItems(), cell->GetItemIndex());
        if (!covered.isEmpty())
            markRect = covered.translated(-rect.topLeft());
        return false;
    }
    default:
        break;
    }

    // The cell's own picture object, else its column's; then the picture of
    // the bound field, then the image of the sheet's list. A failing read of
    // the field draws nothing, and the text follows.
    const Picture *picture = cell->OwnGraphic();
    if (!picture) {
        const TVorColumn *column = m_sheet.GetColumn(cell->GetCol());
        picture = column ? &column->GetPicture() : nullptr;
    }
    TCellPictureChoice choice;
    try {
        choice = ChooseCellPicture(m_sheet, picture, cell->GetRow(), cell->GetCol(), cell->GetImageIndex());
    } catch (...) {
        // Whatever the data services throw stays inside this cell's paint.
        return false;
    }
    if (!choice.Shown)
        return false;
    TPictureLook look;
    look.Stretch = pick(cdStretch, d.Stretch, cell->GetStretch());
    look.Fine = pick(cdStretchFine, d.StretchFine, cell->GetStretchFine());
    look.Tile = pick(cdTileGraphic, d.TileGraphic, cell->GetTileGraphic());
    look.Transparent = pick(cdTransparent, d.Transparent, cell->GetTransparent());
    look.TransparentColor = pick(cdTransparentColor, d.TransparentColor, cell->GetTransparentColor());
    look.HorAlign = horAlign;
    look.VerAlign = verAlign;
    const QRect placed = DrawPictureInBox(canvas, *choice.Shown, box, look);
    if (!placed.isEmpty())
        markRect = placed.translated(-rect.topLeft());
    return choice.FromField;
}

const TCellPainter::TBackgroundCache &TCellPainter::Background()
{
    if (!m_background)
        m_background = std::make_unique<TBackgroundCache>();
    TBackgroundCache &cache = *m_background;
    const Picture &picture = m_sheet.GetBackGround();
    const TColor focus = m_sheet.GetFocusColor();
    if (!cache.Shown.IsSameAs(picture) || cache.Plain.size() != picture.Size()) {
        cache.Plain = QImage(picture.Size(), QImage::Format_RGB32);
        cache.Plain.fill(Qt::white);
        QPainter painter(&cache.Plain);
        if (picture.Draw(painter, QRectF(QPointF(0, 0), QSizeF(picture.Size()))))
            cache.Shown.Assign(picture);
        else
            cache.Shown.Clear();
        cache.FocusColor = clNone; // the blended copy follows
    }
    if (cache.FocusColor != focus) {
        // Once per picture and focus colour: highlighted cells only copy.
        cache.FocusColor = focus;
        quint8 table[3][256];
        const QColor f = ToQColor(focus);
        const int focusBytes[3] = {f.red(), f.green(), f.blue()};
        for (int channel = 0; channel < 3; ++channel)
            for (int b = 0; b < 256; ++b)
                table[channel][b] = quint8(qRound(0.4 * b + 0.6 * focusBytes[channel]));
        cache.Blended = cache.Plain.copy();
        for (int y = 0; y < cache.Blended.height(); ++y) {
            QRgb *line = reinterpret_cast<QRgb *>(cache.Blended.scanLine(y));
            for (int x = 0; x < cache.Blended.width(); ++x)
                line[x] = qRgb(table[0][qRed(line[x])], table[1][qGreen(line[x])], table[2][qBlue(line[x])]);
        }
    }
    return cache;
}

void TCellPainter::DrawBackgroundPart(Canvas &canvas, const QRect &rect, QPoint origin, bool blended, const QRect &dest)
{
    const TBackgroundCache &cache = Background();
    const QImage &image = blended ? cache.Blended : cache.Plain;
    const int w = image.width();
    const int h = image.height();
    if (w <= 0 || h <= 0) {
        canvas.FillRect(dest);
        return;
    }
    // The picture's plane, from the origin the caller gives (a view: its
    // cell area's corner, or the top-left of cell (0, 0) moving with the
    // sheet).
    const QRect source = rect.translated(-origin);
    const QPoint shift = dest.topLeft() - source.topLeft();
    if (!m_sheet.GetTileBackGround()) {
        // Once at the origin; the cell's colour around it.
        canvas.FillRect(dest);
        const QRect part = source & QRect(0, 0, w, h);
        if (!part.isEmpty())
            canvas.CopyRect(part.translated(shift), image, part);
        return;
    }
    const auto floorDiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    for (int ty = floorDiv(source.top(), h) * h; ty < source.top() + source.height(); ty += h) {
        for (int tx = floorDiv(source.left(), w) * w; tx < source.left() + source.width(); tx += w) {
            const QRect part = source & QRect(tx, ty, w, h);
            if (!part.isEmpty())
                canvas.CopyRect(part.translated(shift), image, part.translated(-tx, -ty));
        }
    }
}

// The position (row, col) shows a raised look: its cell object's, or its
// merge master's when it is covered, as the application overrides it. Asked
// through the record of layout questions, since the painting record still
// holds the cell being painted.
bool TCellPainter::IsRaised(int row, int col)
{
    const TCellInfo *cell = m_sheet.GetCell(row, col);
    if (cell && !cell->IsShownCell()) {
        if (const TCellInfo *master = m_sheet.GetCell(cell->GetMergeMasterRow(), cell->GetMergeMasterCol())) {
            cell = master;
            row = master->GetRow();
            col = master->GetCol();
        }
    }
    bool raised = cell && cell->GetCtl3D();
    if (m_sheet.Events().OnGetCellData) {
        TCellData &data = *m_layoutData;
        data.Clear();
        m_sheet.Events().OnGetCellData(m_sheet.Sender(), row, col, data);
        if (data.IsAssigned(cdCtl3D))
            raised = data.Ctl3D;
    }
    return raised;
}

bool TCellPainter::HasRaisedLeftEdge(int row, int col)
{
    if (col == 0)
        return m_sheet.GetGridType() != gtInvoice && m_sheet.GetTitleWidth() > 0;
    return !m_sheet.IsInvalidCell(row, col - 1) && IsRaised(row, col - 1);
}

bool TCellPainter::HasRaisedTopEdge(int row, int col)
{
    if (row == 0)
        return m_sheet.GetGridType() != gtInvoice && m_sheet.GetTitleHeight() > 0;
    return !m_sheet.IsInvalidCell(row - 1, col) && IsRaised(row - 1, col);
}
