#pragma once

#include <QImage>
#include <QPainter>
#include <QString>

#include <memory>

class FontData;
class QPainterCanvas;
class TCellData;
class TSheetModel;

// The font attributes an override record assigns (size, styles, charset,
// face name, colour) applied to font.
void ApplyCellDataFont(const TCellData &data, FontData &font);

// Measures the height (pixels) that a position's text needs, with the cell's
// font and text attributes (the override record's where OnGetCellData assigns
// them), on an off-screen canvas of its own so that no screen is touched.
// Rows that fit their text and the painter's row fitting ask it.
class TCellTextHeight
{
public:
    explicit TCellTextHeight(TSheetModel &sheet);
    ~TCellTextHeight();
    TCellTextHeight(const TCellTextHeight &) = delete;
    TCellTextHeight &operator=(const TCellTextHeight &) = delete;

    // At least the sheet's DefaultRowHeight and the cell's MinAutoHeight;
    // DefaultRowHeight outside the sheet and for a cell whose span has no
    // width or no height. For a span over several rows, the height its first
    // row needs once the other rows' heights are taken off. Rich text is
    // measured as the plain text it shows.
    int CalcCellTextHeight(int row, int col, const QString &text);

private:
    TSheetModel &m_sheet;
    QImage m_scratch;
    QPainter m_painter;
    std::unique_ptr<QPainterCanvas> m_canvas;
};
