// The display text of a position without a cell object: its bound field's
// text (or what OnGetText makes of it), formatted by its column's value type,
// wrapped or on one line as the column and the application's overrides say.

#include "render/CellPainter.h"

#include "model/SheetModel.h"
#include "model/TextHelpers.h"
#include "model/VorColumn.h"
#include "platform/canvas/Canvas.h"
#include "render/CellPainter_p.h"
#include "render/TextLayout.h"

namespace {

bool IsCurrencyType(TValueType type)
{
    return type == vtCurrency || type == vtChineseCurrency;
}

// The column's text margins, each replaced by the record's when assigned.
QRect ListTextBox(const TCellData &d, const TVorColumn &column, const QRect &r)
{
    const auto pick = [&](int attr, int overridden, int own) { return d.IsAssigned(attr) ? overridden : own; };
    return MakeRect(r.left() + pick(cdTextLMargin, d.TextLMargin, column.GetTextLMargin()),
                    r.top() + pick(cdTextTMargin, d.TextTMargin, column.GetTextTMargin()),
                    RightEdge(r) - pick(cdTextRMargin, d.TextRMargin, column.GetTextRMargin()),
                    BottomEdge(r) - pick(cdTextBMargin, d.TextBMargin, column.GetTextBMargin()));
}

} // namespace

bool TCellPainter::PaintListText(Canvas &canvas, int row, int col, const QRect &r, const TPaintView *view)
{
    const TVorColumn *column = m_sheet.GetColumn(col);
    if (!column)
        return false;
    const TCellData &d = *m_paintData;
    const auto pick = [&](int attr, auto overridden, auto own) { return d.IsAssigned(attr) ? overridden : own; };
    const TValueType valueType = column->GetValueType();

    QString text;
    m_sheet.GetListCellSourceText(row, col, text);
    const QRect textBox = ListTextBox(d, *column, r);

    canvas.SetBrushStyle(bsClear);
    FontData font = m_sheet.GetFont();
    ApplyFontOverrides(d, font);
    if (column->GetCellType() == ctHyperLink)
        font.Color = clBlue;
    canvas.SetFont(font);

    if (text.isEmpty() && !IsCurrencyType(valueType))
        return false;
    if (!text.isEmpty() && !IsCurrencyType(valueType)) {
        m_sheet.FormatListCellText(row, col, d, text, column);
        TSheetModel::MaskPasswordText(column, text);
    }

    const bool vertical = pick(cdVerticalText, d.VerticalText, column->GetVerticalText());
    const bool shrink = pick(cdShrinkToFit, d.ShrinkToFit, column->GetShrinkToFit());
    const bool wrap = pick(cdWordWrap, d.WordWrap, column->GetWordWrap());
    const int angle = pick(cdFontAngle, int(d.FontAngle), column->GetFontAngle());
    const TAlignment hor = m_sheet.DefaultHorAlignment(row, col);
    if (!text.isEmpty() && !shrink && angle % 360 == 0 && !IsCurrencyType(valueType) &&
        ((column->GetAutoHeight() && !vertical) || wrap))
        return DrawListCellText(canvas, row, col, hor, r, text, view);

    if (textBox.width() <= 1 || textBox.height() <= 1)
        return false;
    TSingleLineLook look;
    look.Hor = hor;
    look.Ver = column->GetVerAlignment();
    if (m_sheet.Events().OnGetAlignment)
        m_sheet.Events().OnGetAlignment(m_sheet.Sender(), row, col, look.Hor, look.Ver);
    look.Hor = pick(cdHorAlignment, d.HorAlignment, look.Hor);
    look.Ver = pick(cdVerAlignment, d.VerAlignment, look.Ver);
    look.Space = pick(cdVerticalTextSpace, int(d.VerticalTextSpace), column->GetVerticalTextSpace());
    look.Shrink = shrink;
    look.Vertical = vertical;
    look.Angle = angle;
    look.ValueType = valueType;
    look.PasswordChar = column->GetPasswordChar();
    // A position has no frame of its own: the digit columns' lines run over
    // its whole rectangle.
    look.LineRect = r;
    if (text.isEmpty()) {
        // An empty amount still shows its digit columns, with no digits.
        look.Vertical = false;
        look.PasswordChar = 0;
        look.FormatAmount = false;
    }
    DrawSingleLineText(canvas, look, text, textBox);
    return false;
}

bool TCellPainter::DrawListCellText(Canvas &canvas, int row, int col, TAlignment horAlignment, const QRect &r,
                                    const QString &text, const TPaintView *view)
{
    const TVorColumn *column = m_sheet.GetColumn(col);
    if (!column)
        return false;
    const TCellData &d = *m_paintData;
    const QRect box = ListTextBox(d, *column, r);
    TAlignment hor = horAlignment;
    TVerAlignment ver = column->GetVerAlignment();
    if (m_sheet.Events().OnGetAlignment)
        m_sheet.Events().OnGetAlignment(m_sheet.Sender(), row, col, hor, ver);
    if (d.IsAssigned(cdHorAlignment))
        hor = d.HorAlignment;
    if (d.IsAssigned(cdVerAlignment))
        ver = d.VerAlignment;
    const int textHeight = WrappedTextHeight(canvas, text, box, hor);

    // As for cell objects: only the row's tallest position fits the row, and
    // only a height that really changed stops the paint.
    if (view && !text.isEmpty() && column->GetAutoHeight() && qAbs(textHeight - box.height()) > 2 &&
        FitOrNoteRow(view, row, col, text))
        return true;
    DrawWrappedText(canvas, text, box, hor, ver, textHeight);
    return false;
}
