/*
 * Turns sheet print rectangles into rectangles on a drawing surface. SpanRect takes the merged
 * span from the cell object or, without one, the model's plain rectangle, and sends its corners
 * through Map.
 */
#include "render/PaintTarget.h"

#include "model/CellInfo.h"
#include "model/SheetModel.h"
#include "platform/canvas/CanvasTypes.h"
#include "platform/print/UnitConversions.h"

TPrintGeometry::TPrintGeometry(const TSheetModel &sheet, QPoint source, QPoint dest, double scaleX, double scaleY)
    : m_sheet(sheet), m_source(source), m_dest(dest), m_scaleX(scaleX), m_scaleY(scaleY)
{
}

QPoint TPrintGeometry::Map(QPoint sheetPoint) const
{
    return QPoint(int(RoundHalfAway((sheetPoint.x() - m_source.x()) * (long double)m_scaleX)) + m_dest.x(),
                  int(RoundHalfAway((sheetPoint.y() - m_source.y()) * (long double)m_scaleY)) + m_dest.y());
}

QRect TPrintGeometry::SpanRect(int row, int col) const
{
    const TCellInfo *cell = m_sheet.GetCell(row, col);
    const QRect sheetRect = cell ? cell->SpanRectForPrint() : m_sheet.CellRectForPrint(row, col);
    if (sheetRect.isEmpty())
        return QRect();
    // Corners are mapped, not sizes: at scale 1.5, cells 0-5 and 5-10 become 0-8 and 8-15, without
    // gap or overlap.
    const QPoint topLeft = Map(sheetRect.topLeft());
    const QPoint bottomRight = Map(QPoint(RightEdge(sheetRect), BottomEdge(sheetRect)));
    return MakeRect(topLeft.x(), topLeft.y(), bottomRight.x(), bottomRight.y());
}
