// The text of a cell object: the diagonal with its corner texts, and the
// display text wrapped, on one line, turned, shrunk, vertical or in currency
// digit columns.

#include "render/CellPainter.h"

#include <utility>

#include "model/SheetModel.h"
#include "platform/text/AnsiText.h"
#include "platform/canvas/Canvas.h"
#include "platform/text/NumberText.h"
#include "render/CellPainter_p.h"
#include "render/CurrencyColumns.h"
#include "render/TextLayout.h"
#include "render/TextOutput.h"

#include "model/CellRefs.h"

namespace {

// Values of these types are drawn in digit columns, so the text steps keep them from being
// wrapped, formatted or masked as ordinary text.
bool IsCurrencyType(TValueType type)
{
    return type == vtCurrency || type == vtChineseCurrency;
}

// The password character as the wide character it stands for.
QChar MaskChar(quint8 passwordChar)
{
    // Zero means no password character and gives a null QChar. Values below 0x80 are ASCII and
    // convert directly; higher ones go through the ANSI conversion, with a question mark if that
    // yields nothing.
    if (passwordChar == 0)
        return QChar();
    if (passwordChar < 0x80)
        return QChar(passwordChar);
    const QString wide = FromAnsi(QByteArray(1, char(passwordChar)));
    return wide.isEmpty() ? QChar(u'?') : wide.at(0);
}

// Decimals of an amount: the formats carry at most 18.
int AmountDecimals(int digits)
{
    // Out-of-range settings are pulled to the nearest end: 20 gives 18 and -1 gives 0.
    return qBound(0, digits, 18);
}

} // namespace

bool TCellPainter::BoundAsCheckBox(const TCellInfo *cell) const
{
    const int row = cell->GetRow();
    const int col = cell->GetCol();
    const TGridDataBinding &seam = m_sheet.DataBinding();
    const TDataFieldKind master = seam.MasterFieldKind(row, col);
    // A master field decides alone; the detail column is looked at only when there is none. A
    // field that isn't Boolean also counts as a check box once its checked and unchecked values
    // differ.
    if (master != TDataFieldKind::None)
        return master == TDataFieldKind::Boolean || cell->GetValueChecked() != cell->GetValueUnChecked();
    if (!seam.IsDetailDataCell(row, col))
        return false;
    const TVorColumn *column = m_sheet.GetColumn(col);
    return seam.ColumnFieldKind(col) == TDataFieldKind::Boolean ||
           (column && column->GetValueChecked() != column->GetValueUnChecked());
}

// The result becomes LineRect, whose top and bottom limit the currency column lines. With the left
// line and a left frame of width 3 both on, the box starts 3 pixels in; with the line off, the
// same frame takes only 1.
QRect TCellPainter::FrameBox(const TCellPaint &p) const
{
    const TCellData &d = *p.Data;
    const TCellInfo *c = p.Cell;
    // A side that shows its line and its frame gives up the frame's width,
    // any other side one pixel for the grid line.
    const auto inset = [](bool line, bool frame, int width) { return line && frame ? width : 1; };
    const int left =
        inset(p.Pick(cdLeftLine, d.LeftLine, c->GetLeftLine()), p.Pick(cdLeftFrame, d.LeftFrame, c->GetLeftFrame()),
              p.Pick(cdLeftFrameWidth, int(d.LeftFrameWidth), c->GetLeftFrameWidth()));
    const int top =
        inset(p.Pick(cdTopLine, d.TopLine, c->GetTopLine()), p.Pick(cdTopFrame, d.TopFrame, c->GetTopFrame()),
              p.Pick(cdTopFrameWidth, int(d.TopFrameWidth), c->GetTopFrameWidth()));
    const int right = inset(p.Pick(cdRightLine, d.RightLine, c->GetRightLine()),
                            p.Pick(cdRightFrame, d.RightFrame, c->GetRightFrame()),
                            p.Pick(cdRightFrameWidth, int(d.RightFrameWidth), c->GetRightFrameWidth()));
    const int bottom = inset(p.Pick(cdBottomLine, d.BottomLine, c->GetBottomLine()),
                             p.Pick(cdBottomFrame, d.BottomFrame, c->GetBottomFrame()),
                             p.Pick(cdBottomFrameWidth, int(d.BottomFrameWidth), c->GetBottomFrameWidth()));
    return MakeRect(p.R.left() + left, p.R.top() + top, RightEdge(p.R) - right, BottomEdge(p.R) - bottom);
}

// The first matching form wins: corner texts, rich text, wrapped text, then a single line. True
// means painting must stop, either because a stripe met rich text or because the view fitted the
// row.
bool TCellPainter::PaintText(Canvas &canvas, TCellPaint &p)
{
    const TCellInfo *cell = p.Cell;
    const TCellData &d = *p.Data;
    canvas.SetBrushStyle(bsClear);
    // One corner text is enough to make this a diagonal cell, and its ordinary text is then not
    // shown.
    if (!cell->GetLeftText().isEmpty() || !cell->GetRightText().isEmpty()) {
        DrawDiagonal(canvas, p);
        return false;
    }

    const QRect textBox = MakeRect(p.R.left() + p.Pick(cdTextLMargin, int(d.TextLMargin), cell->GetTextLMargin()),
                                   p.R.top() + p.Pick(cdTextTMargin, int(d.TextTMargin), cell->GetTextTMargin()),
                                   RightEdge(p.R) - p.Pick(cdTextRMargin, int(d.TextRMargin), cell->GetTextRMargin()),
                                   BottomEdge(p.R) - p.Pick(cdTextBMargin, int(d.TextBMargin), cell->GetTextBMargin()));
    const bool hidden = m_sheet.GroupingHidesText(p.Row, p.Col);
    // Rich text hidden by grouping falls through to the plain text steps, which give an empty
    // string for it.
    if (cell->GetCellType() == ctRichEdit && !hidden) {
        // The rich-text controls live on the user-interface thread.
        if (m_stripe)
            return true;
        DrawRichText(canvas, p, textBox);
        return false;
    }

    const bool shrink = p.Pick(cdShrinkToFit, d.ShrinkToFit, cell->GetShrinkToFit());
    const bool vertical = p.Pick(cdVerticalText, d.VerticalText, cell->GetVerticalText());
    const bool wrap = p.Pick(cdWordWrap, d.WordWrap, cell->GetWordWrap());
    const int angle = p.Pick(cdFontAngle, int(d.FontAngle), cell->GetFontAngle());
    const bool checkBound = BoundAsCheckBox(cell);
    // Shrunk, turned and currency texts stay out of wrapping even with word wrap on. Automatic
    // height leads here without word wrap unless the text is vertical, while word wrap leads here
    // even then. An angle of 360 counts as unturned.
    if (!shrink && angle % 360 == 0 && !IsCurrencyType(cell->GetValueType()) &&
        ((cell->GetAutoHeight() && !vertical) || wrap)) {
        // A check box shows its mark and no text beside it.
        return checkBound ? false : DrawWrappedCellText(canvas, cell, p.R, p.View);
    }

    // Fetched before the room is tested, so OnGetText is raised for a visible text even when its
    // box turns out too small to draw in.
    QString text = SingleLineText(p, hidden, checkBound);
    if (textBox.width() <= 1 || textBox.height() <= 1)
        return false;
    DrawSingleLine(canvas, p, text, textBox);
    return false;
}

QString TCellPainter::SingleLineText(TCellPaint &p, bool hidden, bool checkBound)
{
    if (hidden)
        return QString();
    const TCellInfo *cell = p.Cell;
    const TCellData &d = *p.Data;
    QString text;
    // A check box starts with an empty text, but OnGetText may still supply one.
    if (!checkBound) {
        text = cell->GetText();
        // A formula shows its computed value; any other text loses its literal quote mark.
        text = TSheetModel::IsFormulaText(text) ? cell->GetCellValue().AsWide() : StripLiteralQuote(text);
    }
    if (m_sheet.Events().OnGetText)
        m_sheet.Events().OnGetText(m_sheet.Sender(), p.Row, p.Col, text);
    const bool currency = IsCurrencyType(cell->GetValueType());
    // A currency text stays unformatted because DrawSingleLineText may still have to parse it as a
    // number.
    if (!currency)
        m_sheet.FormatCellText(cell, text, d);
    if (cell->GetNumericResult())
        TSheetModel::CutNumericResult(text, p.Pick(cdDigits, int(d.Digits), cell->GetDigits()));
    // Masking comes last so that it covers the finished text. Currency is left out, since its mask
    // is handed to the digit columns instead.
    if (cell->GetPasswordChar() != 0 && !currency)
        TSheetModel::MaskText(cell->GetPasswordChar(), text);
    return text;
}

// Takes the same steps in the same order as SingleLineText, without the check box and currency
// cases, which PaintText doesn't send here.
QString TCellPainter::WrappedText(const TCellInfo *cell, const TCellData &data, bool hidden)
{
    if (hidden)
        return QString();
    QString text = cell->GetText();
    text = TSheetModel::IsFormulaText(text) ? cell->GetCellValue().AsWide() : StripLiteralQuote(text);
    if (m_sheet.Events().OnGetText)
        m_sheet.Events().OnGetText(m_sheet.Sender(), cell->GetRow(), cell->GetCol(), text);
    m_sheet.FormatCellText(cell, text, data);
    if (cell->GetNumericResult())
        TSheetModel::CutNumericResult(text, cell->GetDigits());
    if (cell->GetPasswordChar() != 0)
        TSheetModel::MaskText(cell->GetPasswordChar(), text);
    return text;
}

bool TCellPainter::DrawWrappedCellText(Canvas &canvas, const TCellInfo *cell, const QRect &r, const TPaintView *view)
{
    // There is no TCellPaint here, so the overrides come from the member record. AskCellData must
    // have filled it for this very cell before the call.
    const TCellData &d = *m_paintData;
    const int row = cell->GetRow();
    const int col = cell->GetCol();
    const auto pick = [&](int attr, auto overridden, auto own) { return d.IsAssigned(attr) ? overridden : own; };
    const QString text = WrappedText(cell, d, m_sheet.GroupingHidesText(row, col));
    const QRect box = MakeRect(r.left() + pick(cdTextLMargin, int(d.TextLMargin), cell->GetTextLMargin()),
                               r.top() + pick(cdTextTMargin, int(d.TextTMargin), cell->GetTextTMargin()),
                               RightEdge(r) - pick(cdTextRMargin, int(d.TextRMargin), cell->GetTextRMargin()),
                               BottomEdge(r) - pick(cdTextBMargin, int(d.TextBMargin), cell->GetTextBMargin()));
    TAlignment hor = cell->GetHorAlignment();
    TVerAlignment ver = cell->GetVerAlignment();
    // The handler starts from the cell's own alignment and may change it; an assigned override
    // then replaces the handler's answer.
    if (m_sheet.Events().OnGetAlignment)
        m_sheet.Events().OnGetAlignment(m_sheet.Sender(), row, col, hor, ver);
    hor = pick(cdHorAlignment, d.HorAlignment, hor);
    ver = pick(cdVerAlignment, d.VerAlignment, ver);
    // The height decides both whether the row needs fitting and where the text is placed. A
    // difference of up to 2 is accepted: in a box 38 high, a text of 40 is drawn at once, while 41
    // asks for a fit. Without a view no row is fitted.
    const int textHeight = WrappedTextHeight(canvas, text, box, hor);

    // A row sized to its text grows or shrinks before the text is drawn,
    // driven by the row's tallest cell only. The answer is true only when the
    // height really changed, so that a refused change never stops painting.
    if (view && !text.isEmpty() && cell->GetAutoHeight() && qAbs(textHeight - box.height()) > 2 &&
        FitOrNoteRow(view, row, col, text))
        return true;
    // Also reached when the fit was refused or only noted, so the text is then drawn in the row at
    // its present height.
    DrawWrappedText(canvas, text, box, hor, ver, textHeight);
    return false;
}

bool TCellPainter::FitOrNoteRow(const TPaintView *view, int row, int col, const QString &text)
{
    // A stripe can't change row heights, so it keeps the text and answers false, which lets the
    // drawing go on. Entries aren't merged: two cells of one row leave two.
    if (m_stripe) {
        m_pendingFits.push_back({row, col, text});
        return false;
    }
    // A view without a Requests object can't fit anything; the false answer makes the caller draw
    // the text as it is.
    return view->Requests && view->Requests->FitRowToText(row, col, text);
}

std::vector<TCellPainter::TPendingFit> TCellPainter::TakePendingFits()
{
    // Leaves an empty list behind, so each noted row is handed over once.
    return std::exchange(m_pendingFits, {});
}

// Gathers all that depends on the cell object and its overrides into the look, so that
// DrawSingleLineText can work without a cell.
void TCellPainter::DrawSingleLine(Canvas &canvas, TCellPaint &p, QString text, QRect textBox)
{
    const TCellInfo *cell = p.Cell;
    const TCellData &d = *p.Data;
    TSingleLineLook look;
    look.Hor = cell->GetHorAlignment();
    look.Ver = cell->GetVerAlignment();
    if (m_sheet.Events().OnGetAlignment)
        m_sheet.Events().OnGetAlignment(m_sheet.Sender(), p.Row, p.Col, look.Hor, look.Ver);
    look.Hor = p.Pick(cdHorAlignment, d.HorAlignment, look.Hor);
    look.Ver = p.Pick(cdVerAlignment, d.VerAlignment, look.Ver);
    look.Space = p.Pick(cdVerticalTextSpace, int(d.VerticalTextSpace), cell->GetVerticalTextSpace());
    look.Shrink = p.Pick(cdShrinkToFit, d.ShrinkToFit, cell->GetShrinkToFit());
    look.Vertical = p.Pick(cdVerticalText, d.VerticalText, cell->GetVerticalText());
    look.Angle = p.Pick(cdFontAngle, int(d.FontAngle), cell->GetFontAngle());
    look.ValueType = cell->GetValueType();
    look.PasswordChar = cell->GetPasswordChar();
    look.LineRect = FrameBox(p);
    DrawSingleLineText(canvas, look, std::move(text), textBox);
}

void TCellPainter::DrawSingleLineText(Canvas &canvas, const TSingleLineLook &look, QString text, QRect textBox)
{
    // Shrinking takes precedence over vertical text. Vertical text leaves before the currency
    // steps, so an amount is then drawn as plain characters and not in columns.
    if (look.Vertical && !look.Shrink) {
        DrawVerticalText(canvas, look.Space, textBox, text, look.Hor, look.Ver);
        return;
    }
    const TValueType valueType = look.ValueType;
    // An empty text shows nothing, except the empty digit columns.
    if (text.isEmpty() && !IsCurrencyType(valueType))
        return;
    int angle = look.Angle;
    double value = 0;
    // A text that isn't a number counts as 0. The rewritten text is also the one that gets
    // measured below.
    if (IsCurrencyType(valueType) && look.FormatAmount) {
        value = StrToFloatDef(text, 0);
        text = FormatFixed(value, AmountDecimals(m_sheet.GetCurrencyDigits()));
    }
    // Must come before measuring, because it changes the canvas font. Shrunk text is always drawn
    // level, whatever its angle.
    if (look.Shrink) {
        ShrinkFontToFit(canvas, text, textBox);
        angle = 0;
    }
    // Measured in the box before it is widened, so the extra pixel on each side gives the glyphs
    // room without shifting the alignment. A box at 10 with width 30 becomes one at 9 with width
    // 32.
    const QRect block = MeasureTextBlock(canvas, text, angle, look.Ver, look.Hor, textBox);
    textBox.adjust(-1, 0, 1, 0);

    if (IsCurrencyType(valueType)) {
        TCurrencyColumns columns;
        columns.Clip = textBox;
        // Counted from the widened box, so the columns end 3 pixels right of the original text
        // box: an edge at 40 becomes 41, then 43.
        columns.Right = RightEdge(textBox) + 2;
        columns.LineTop = look.LineRect.top();
        columns.LineBottom = BottomEdge(look.LineRect);
        // Only the vertical position comes from the measured block; across, the columns are set
        // from Right.
        columns.TextY = block.top();
        columns.ColumnWidth = m_sheet.GetCurrencyCellWidth();
        columns.Decimals = m_sheet.GetCurrencyDigits();
        columns.SeparatorColor = m_sheet.GetCurrencySeparatorColor();
        columns.DecimalColor = m_sheet.GetCurrencyDecimalSeparatorColor();
        columns.ThousandColor = m_sheet.GetCurrencyThousandSeparatorColor();
        columns.Capitals = valueType == vtChineseCurrency;
        // SingleLineText leaves currency text unmasked, so the password character has to travel
        // with the columns.
        columns.Mask = MaskChar(look.PasswordChar);
        columns.Symbol = m_sheet.GetCurrencySymbol();
        DrawCurrencyDigits(canvas, columns, value, text);
    } else if (angle % 360 != 0) {
        DrawRotatedText(canvas, textBox, block.left(), block.top(), text, angle);
    } else {
        canvas.TextRect(textBox, block.left(), block.top(), text);
    }
}

// Draws the diagonal first and the two corner texts after it, so they lie on top. The direction
// decides which pair of corners is free for them.
void TCellPainter::DrawDiagonal(Canvas &canvas, const TCellPaint &p)
{
    const TCellInfo *cell = p.Cell;
    const TCellData &d = *p.Data;
    const QRect &r = p.R;
    const TBiasDirection direction = p.Pick(cdBiasDirection, d.BiasDirection, cell->GetBiasDirection());
    // DrawFrameLine takes its width from this pen. The bias colour is also the one PaintBackground
    // uses for the cell's pattern.
    canvas.SetPen({p.Pick(cdBiasColor, d.BiasColor, cell->GetBiasColor()),
                   p.Pick(cdBiasWidth, int(d.BiasWidth), cell->GetBiasWidth()),
                   p.Pick(cdBiasStyle, d.BiasStyle, cell->GetBiasStyle()), pmCopy});
    const int lMargin = p.Pick(cdTextLMargin, int(d.TextLMargin), cell->GetTextLMargin());
    const int tMargin = p.Pick(cdTextTMargin, int(d.TextTMargin), cell->GetTextTMargin());
    const int rMargin = p.Pick(cdTextRMargin, int(d.TextRMargin), cell->GetTextRMargin());
    const int bMargin = p.Pick(cdTextBMargin, int(d.TextBMargin), cell->GetTextBMargin());
    const QString leftText = cell->GetLeftText();
    const QString rightText = cell->GetRightText();
    const int right = RightEdge(r);
    const int bottom = BottomEdge(r);
    const auto draw = [&](const QString &text, int x, int y) {
        // The limit is the whole span and not the margins; margins only set where a text starts.
        if (!text.isEmpty())
            canvas.TextRect(r, x, y, text);
    };

    if (direction == bdDown) {
        // In a span from (0,0) to right 100 and bottom 30 the line runs from (1,1) to (100,28).
        // Vertical orientation sets the extra lines of a thicker pen to the left and right of it.
        DrawFrameLine(canvas, QPoint(r.left() + 1, r.top() + 1), QPoint(right, bottom - 2), TLineOrientation::Vertical);
        // The left text in the bottom-left corner, the right one in the top-right.
        const int leftX = r.left() + lMargin;
        const int leftHeight = canvas.TextHeight(leftText);
        // The text is placed upwards from the bottom by its own height: with bottom 30, a margin
        // of 1 and a height of 12 it starts at 17.
        if (right - leftX > 1 && leftHeight > 1)
            draw(leftText, leftX, bottom - bMargin - leftHeight);
        const int rightWidth = canvas.TextWidth(rightText);
        const int rightY = r.top() + tMargin;
        // An empty text has no width and drops out here. Otherwise its width sets the start: with
        // right 100, a margin of 2 and a width of 40 it begins at 58.
        if (rightWidth > 1 && bottom - rightY > 1)
            draw(rightText, right - rMargin - rightWidth, rightY);
    } else {
        // In the same 100 x 30 span this line rises from (1,29) to (99,1), and a thicker pen adds
        // its lines above and below.
        DrawFrameLine(canvas, QPoint(r.left() + 1, bottom - 1), QPoint(right - 1, r.top() + 1),
                      TLineOrientation::Horizontal);
        // The left text in the top-left corner, the right one in the bottom-right.
        const int leftX = r.left() + lMargin;
        const int leftY = r.top() + tMargin;
        // The top-left text needs no measuring, only more than one pixel of room to the right and
        // below its start.
        if (right - leftX > 1 && bottom - leftY > 1)
            draw(leftText, leftX, leftY);
        const int rightWidth = canvas.TextWidth(rightText);
        const int rightHeight = canvas.TextHeight(rightText);
        // This corner is reached from both far edges, so width and height are both needed. A text
        // wider than the span starts left of it, and its beginning is cut off.
        if (rightWidth > 1 && rightHeight > 1)
            draw(rightText, right - rMargin - rightWidth, bottom - bMargin - rightHeight);
    }
}
