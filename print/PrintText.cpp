// The text of printed cells: diagonal headers, rich text, word-wrapped text,
// single blocks (turned or shrunk), vertical text and currency digit columns.
// Text is measured and placed on the page canvas by render/'s layout, which
// the screen uses too; vertical text is laid out in region units on a
// measuring canvas of the screen's resolution.

#include "print/PrintRenderer_p.h"

#include <QPainter>

#include "model/CellRefs.h"
#include "model/RichEditPool.h"
#include "model/SheetModel.h"
#include "model/TextHelpers.h"
#include "model/VorColumn.h"
#include "platform/canvas/Canvas.h"
#include "platform/text/NumberText.h"
#include "platform/canvas/RecordingCanvas.h"
#include "print/VorPrint.h"
#include "render/CurrencyColumns.h"
#include "render/TextLayout.h"
#include "render/TextOutput.h"

namespace {

// These two types take their own path below: they are not wrapped, keep their plain text until it
// is parsed as a number, and end in digit columns.
bool IsCurrencyType(TValueType type)
{
    return type == vtCurrency || type == vtChineseCurrency;
}

// Whether a page gives the text its display form. Amounts print digit by
// digit in their columns, and a whole negative number prints as it is
// stored, grouped or not (the screen groups its thousands).
bool PrintsDisplayForm(TValueType type)
{
    return !IsCurrencyType(type) && type != vtNegInt;
}

// Finds the mask character by masking a single space with the sheet's own routine, so amounts use
// the same character as other text. A null QChar means no mask; an empty result falls back to a
// question mark.
QChar MaskChar(quint8 passwordChar)
{
    if (passwordChar == 0)
        return QChar();
    QString one(1, QChar(u' '));
    TSheetModel::MaskText(passwordChar, one);
    return one.isEmpty() ? QChar(u'?') : one.at(0);
}

} // namespace

// One canvas is created on first use and shared by later calls. Each call selects its font anew,
// so the returned canvas fits the given font only until the next call.
Canvas &TPrintRenderer::Measure(const FontData &font, const TCellData *record)
{
    if (!m_measure)
        m_measure = std::make_unique<RecordingCanvas>(QRect(0, 0, 1, 1));
    // Sheet units: the print font at the screen's resolution.
    const bool forPrinter = m_print.m_forPrinter;
    // SelectFont sizes the font by this flag, so it is switched off for the one call and put back
    // right after, before anything else prints. The cast is needed because the renderer holds the
    // component as const. The scale 1.0 means one canvas pixel per sheet pixel.
    const_cast<TVorPrint &>(m_print).m_forPrinter = false;
    SelectFont(*m_measure, font, record, 1.0);
    const_cast<TVorPrint &>(m_print).m_forPrinter = forPrinter;
    return *m_measure;
}

// Draws the cell's RTF into textBox, given in region units. The work is split: sizes are computed
// now, while the record of this cell is current, and the editor runs later inside the deferred
// call.
void TPrintRenderer::DrawRichText(Canvas &canvas, const TCellInfo *cell, const QRect &textBox, TColor fill)
{
    const QRect t = m_map.Rect(textBox);
    // At another zoom the text is laid out at the sheet's own size and
    // stretched to the zoomed box.
    QSize unzoomed;
    if (m_sheet.GetZoomPercent() != 100) {
        const int row = cell->GetRow();
        const int col = cell->GetCol();
        const TCellData *rec1 = m_record1.get();
        const QRect s = m_sheet.CellSpanBounds(row, col);
        // The margins are taken without Z because this box is at the unzoomed size. A span of 100
        // x 40 with margins of 2 on each side gives 96 x 36. The lower limit of 1 keeps the image
        // valid and marks the size as set.
        unzoomed = QSize(qMax(1, s.width() - EffectiveTextLMargin(row, col, rec1) - EffectiveTextRMargin(row, col, rec1)),
                         qMax(1, s.height() - EffectiveTextTMargin(row, col, rec1) - EffectiveTextBMargin(row, col, rec1)));
        // Nothing can be stretched into an empty box, but the font colour is still reset, as on
        // the normal way out.
        if (t.width() <= 0 || t.height() <= 0) {
            canvas.SetFontColor(clBlack);
            return;
        }
    }
    // Laid out by an editor when drawn, which for a page record is when the
    // page is played onto the printer: the text stays text there.
    canvas.DrawDeferred([factory = TSheetModel::CellRichEditFactory(), rtf = cell->GetRichText(), t, unzoomed,
                         fill](Canvas &target) {
        // The pool lives inside the call because playback may come long after this method has
        // returned. For the same reason the text, box, size and fill are captured by value, and
        // the cell pointer is not. The lease is declared after the pool and so is released before
        // it.
        TRichEditPool pool(1);
        TRichEditPool::TLease lease = pool.Acquire(factory);
        ICellRichEdit *control = lease.Control();
        if (!control)
            return;
        // Clears what the editor may hold, so a null RTF draws as empty text.
        control->SetPlainText(QString());
        if (!rtf.isNull())
            control->LoadRtf(rtf);
        const Canvas::ClipState clip = target.SaveClip();
        target.IntersectClipRect(t);
        // A default QSize is empty, so this means the zoom is 100 percent and the editor can draw
        // straight into the box. At other zooms both sides are at least 1.
        if (unzoomed.isEmpty()) {
            control->Draw(target, t, true);
        } else {
            QImage image(unzoomed, QImage::Format_ARGB32_Premultiplied);
            // A new QImage has undefined pixels, so it is filled with the cell's colour before the
            // text goes on top.
            image.fill(ToQColor(fill));
            {
                // The inner block ends the painter before the image is stretched onto the target.
                QPainter painter(&image);
                QPainterCanvas small(painter);
                control->Draw(small, QRect(QPoint(0, 0), unzoomed), true);
            }
            target.StretchDraw(t, image);
        }
        target.RestoreClip(clip);
    });
    canvas.SetFontColor(clBlack);
}

// Draws the diagonal line and the two header texts on either side of it. A downward line puts the
// left text at the bottom left and the right text at the top right; otherwise the left text is at
// the top left and the right one at the bottom right.
void TPrintRenderer::DrawDiagonal(Canvas &canvas, const TCellInfo *cell, const QRect &spanSheet, const QRect &dest)
{
    const int row = cell->GetRow();
    const int col = cell->GetCol();
    const TCellData *rec1 = m_record1.get();
    // Selected before any placing, since TextWidth and TextHeight below measure with the canvas's
    // current font.
    SelectFont(canvas, cell->OwnFont() ? *cell->OwnFont() : m_sheet.GetFont(), rec1);
    canvas.SetPen({EffectiveBiasColor(row, col, rec1), EffectiveBiasWidth(row, col, rec1),
                   EffectiveBiasStyle(row, col, rec1), pmCopy});
    const QRect s = Region(spanSheet);
    const int left = s.left();
    const int top = s.top();
    const int right = RightEdge(s);
    const int bottom = BottomEdge(s);
    const int lm = Z(EffectiveTextLMargin(row, col, rec1));
    const int tm = Z(EffectiveTextTMargin(row, col, rec1));
    const int rm = Z(EffectiveTextRMargin(row, col, rec1));
    const int bm = Z(EffectiveTextBMargin(row, col, rec1));
    const QString leftText = cell->GetLeftText();
    const QString rightText = cell->GetRightText();
    // The text gets the whole span as its rectangle; the margins only move its starting point.
    const auto draw = [&](const QString &text, int x, int y) {
        if (!text.isEmpty())
            canvas.TextRect(dest, x, y, text);
    };
    if (EffectiveBiasDirection(row, col, rec1) == bdDown) {
        // The four zeros are the join values: a diagonal does not take part in the page's corner
        // joins.
        DrawScaledLine(canvas, {left + 1, top + 1}, {right, bottom - 2}, TPrintLineKind::Vertical, 0, 0, 0, 0);
        const int lx = left + lm;
        const int ly = bottom - bm;
        // Positions are mapped first and the text size, already in canvas pixels, is subtracted
        // after. With ly 38, a vertical scale of 4 and DstY 0, a text 50 high starts at 152 - 50 =
        // 102. The text is left out when one unit or less remains: right 20 and lx 19 leave 1.
        if (right - lx > 1)
            draw(leftText, m_map.X(lx), m_map.Y(ly) - canvas.TextHeight(leftText));
        const int rx = right - rm;
        const int ry = top + tm;
        if (bottom - ry > 1)
            draw(rightText, m_map.X(rx) - canvas.TextWidth(rightText), m_map.Y(ry));
    } else {
        DrawScaledLine(canvas, {left + 1, bottom - 1}, {right - 1, top + 1}, TPrintLineKind::Horizontal, 0, 0, 0, 0);
        const int lx = left + lm;
        const int ly = top + tm;
        if (right - lx > 1 && bottom - ly > 1)
            draw(leftText, m_map.X(lx), m_map.Y(ly));
        draw(rightText, m_map.X(right - rm) - canvas.TextWidth(rightText),
             m_map.Y(bottom - bm) - canvas.TextHeight(rightText));
    }
}

// Draws an unwrapped, horizontal-running or turned text, or an amount in digit columns. Note the
// two units: t is in canvas pixels, while inner stays in region units because the column lines are
// drawn through DrawScaledLine.
void TPrintRenderer::DrawTextBlock(Canvas &canvas, QString text, QRect t, TAlignment hor, TVerAlignment ver,
                                   int angle, bool shrink, TValueType valueType, double amount, bool linesOn,
                                   const QRect &inner, quint8 passwordChar)
{
    if (shrink) {
        // Changes the canvas's font, so it must run before the block is measured. Shrunk text is
        // not turned, whatever angle was asked for.
        ShrinkFontToFit(canvas, text, t, TShrinkStep::Pixels);
        angle = 0;
    }
    // An empty amount goes on, since its column lines may still have to be drawn.
    if (text.isEmpty() && !IsCurrencyType(valueType))
        return;
    const QRect pos = MeasureTextBlock(canvas, text, angle, ver, hor, t, TBoxRounding::Print);
    // Widened by one pixel on each side only after measuring, so alignment still follows the
    // cell's real box: x 100 and width 50 become 99 and 52.
    t.adjust(-1, 0, 1, 0);
    if (IsCurrencyType(valueType)) {
        TCurrencyColumns columns;
        columns.Clip = t;
        columns.Right = RightEdge(inner);
        // Calculated in floating point so that the division does not truncate: a width of 10 at
        // 125 percent is 12.5 and rounds to 13.
        columns.ColumnWidth =
            int(RoundHalfAway(static_cast<long double>(m_sheet.GetZoomPercent()) * m_sheet.GetCurrencyCellWidth() / 100));
        columns.TextY = pos.top();
        columns.Decimals = m_sheet.GetCurrencyDigits();
        // In black-and-white printing all three separator colours become black.
        columns.SeparatorColor = m_context.Mono ? TColor(clBlack) : m_sheet.GetCurrencySeparatorColor();
        columns.DecimalColor = m_context.Mono ? TColor(clBlack) : m_sheet.GetCurrencyDecimalSeparatorColor();
        columns.ThousandColor = m_context.Mono ? TColor(clBlack) : m_sheet.GetCurrencyThousandSeparatorColor();
        columns.Capitals = valueType == vtChineseCurrency;
        // Amounts are masked here, digit by digit; the callers leave their text unmasked so that
        // it can be read as a number.
        columns.Mask = MaskChar(passwordChar);
        columns.Symbol = m_sheet.GetCurrencySymbol();
        columns.LinesOn = linesOn;
        columns.DstX = m_context.DstX;
        columns.ScaleX = m_context.ScaleX;
        // Takes x in region units, like inner. It captures locals by reference, so it must not
        // outlive the DrawCurrencyDigits call below.
        columns.Line = [&](Canvas &c, int x) {
            c.SetPenWidth(1);
            DrawScaledLine(c, {x, inner.top() - 1}, {x, BottomEdge(inner)}, TPrintLineKind::Vertical, 0, 0, 0, 0);
        };
        // Amounts are handled before the angle is looked at, so the columns stay upright; of the
        // measured position only the top is used.
        DrawCurrencyDigits(canvas, columns, amount, text);
    } else if (angle % 360 != 0) {
        // The remainder decides, so 360 or -720 counts as unturned and takes the plain branch.
        DrawRotatedText(canvas, t, pos.left(), pos.top(), text, angle, TBoxRounding::Print);
    } else {
        canvas.TextRect(t, pos.left(), pos.top(), text);
    }
}

// Prints the text of a cell object by the first form that fits: diagonal headers, rich text,
// wrapped text, vertical text, then a single block. m_record1 must already hold this cell's
// overrides, as each attribute below is resolved through it.
void TPrintRenderer::DrawCellText(Canvas &canvas, const TCellInfo *cell, TColor fill)
{
    const int row = cell->GetRow();
    const int col = cell->GetCol();
    const TCellData *rec1 = m_record1.get();
    const QRect span = cell->SpanRectForPrint();
    const QRect dest = m_context.ToDevice(span);
    // One non-empty header text is enough to replace the cell's ordinary text, and this is decided
    // before grouping is considered.
    if (!cell->GetLeftText().isEmpty() || !cell->GetRightText().isEmpty()) {
        DrawDiagonal(canvas, cell, span, dest);
        return;
    }
    const QRect region = Region(span);
    const QRect t = MakeRect(region.left() + Z(EffectiveTextLMargin(row, col, rec1)),
                             region.top() + Z(EffectiveTextTMargin(row, col, rec1)),
                             RightEdge(region) - Z(EffectiveTextRMargin(row, col, rec1)),
                             BottomEdge(region) - Z(EffectiveTextBMargin(row, col, rec1)));
    // Hidden text does not end the method: the cell goes on with an empty string, and a hidden
    // rich text cell leaves the rich text path too.
    const bool shown = !m_sheet.GroupingHidesText(row, col);
    if (shown && cell->GetCellType() == ctRichEdit) {
        DrawRichText(canvas, cell, t, fill);
        return;
    }
    FontData font = cell->OwnFont() ? *cell->OwnFont() : m_sheet.GetFont();
    if (cell->GetCellType() == ctHyperLink)
        font.Color = clBlue;
    // Follows the hyperlink colour so that black wins in black-and-white printing.
    if (m_context.Mono)
        font.Color = clBlack;
    SelectFont(canvas, font, rec1);
    // Set again on the canvas because SelectFont applies the record's overrides, which could
    // replace the colour chosen above.
    if (m_context.Mono || cell->GetCellType() == ctHyperLink)
        canvas.SetFontColor(m_context.Mono ? TColor(clBlack) : TColor(clBlue));

    const TValueType valueType = cell->GetValueType();
    const bool shrink = EffectiveShrinkToFit(row, col, rec1);
    const bool vertical = EffectiveVerticalText(row, col, rec1);
    const int angle = EffectiveFontAngle(row, col, rec1);
    const TGridDataBinding &seam = m_sheet.DataBinding();
    const TDataFieldKind master = seam.MasterFieldKind(row, col);
    // A bound cell counts as a check box when its field is Boolean or its checked and unchecked
    // values differ. The detail test below applies the same rule with the column's values.
    const bool masterCheck =
        master != TDataFieldKind::None &&
        (master == TDataFieldKind::Boolean || cell->GetValueChecked() != cell->GetValueUnChecked());
    const TVorColumn *column = m_sheet.GetColumn(col);
    const bool detailCheck =
        seam.IsDetailDataCell(row, col) &&
        (seam.ColumnFieldKind(col) == TDataFieldKind::Boolean ||
         (column && column->GetValueChecked() != column->GetValueUnChecked()));

    // Builds the printed text in a fixed order: source text, OnGetText, display format, digit cut,
    // mask. Even a blanked cell asks OnGetText, so the handler can still supply a text.
    const auto cellText = [&](bool blank) {
        QString text;
        if (!blank) {
            text = cell->GetText();
            // A formula prints its computed value, any other text loses its literal quote.
            text = TSheetModel::IsFormulaText(text) ? cell->GetCellValue().AsWide() : StripLiteralQuote(text);
        }
        if (m_sheet.Events().OnGetText)
            m_sheet.Events().OnGetText(m_sheet.Sender(), row, col, text);
        const TCellData empty;
        // Without an OnGetCellData handler an empty record is passed, so no overrides enter the
        // format.
        if (PrintsDisplayForm(valueType))
            m_sheet.FormatCellText(cell, text, m_sheet.Events().OnGetCellData ? *rec1 : empty);
        // A computed number keeps Digits decimals; an exponent form stays whole.
        if (cell->GetNumericResult())
            TSheetModel::CutNumericResult(text, EffectiveDigits(row, col, rec1));
        // Masking comes last because formatting needs the real characters.
        if (cell->GetPasswordChar() != 0 && !IsCurrencyType(valueType))
            TSheetModel::MaskText(cell->GetPasswordChar(), text);
        return text;
    };

    TAlignment hor = EffectiveHorAlignment(row, col, rec1);
    TVerAlignment ver = EffectiveVerAlignment(row, col, rec1);
    const auto askAlignment = [&] {
        // The handler receives the effective values and has the last word here, after the record's
        // overrides.
        if (m_sheet.Events().OnGetAlignment)
            m_sheet.Events().OnGetAlignment(m_sheet.Sender(), row, col, hor, ver);
    };
    // Shrunk, turned and currency text is not wrapped. Automatic height wraps only text that is
    // not vertical, while word wrap applies to vertical cells too and so goes ahead of the
    // vertical branch.
    if (!shrink && angle % 360 == 0 && !IsCurrencyType(valueType) &&
        ((cell->GetAutoHeight() && !vertical) || EffectiveWordWrap(row, col, rec1))) {
        if (masterCheck && detailCheck)
            return;
        const QString text = shown ? cellText(false) : QString();
        askAlignment();
        const QRect d = m_map.Rect(t);
        DrawWrappedText(canvas, text, d, hor, ver, WrappedTextHeight(canvas, text, d, hor));
        return;
    }
    const QString text = shown ? cellText(masterCheck || detailCheck) : QString();
    // Comes after the text was built, so OnGetText is called even for a cell too small to print.
    if (t.width() < 2 || t.height() < 2)
        return;
    const int space = EffectiveVerticalTextSpace(row, col, rec1);
    askAlignment();
    if (vertical && !shrink) {
        // The box is passed in region units together with the map, because the layout is measured
        // at the screen's resolution and mapped to the canvas afterwards.
        DrawVerticalText(canvas, space, t, text, hor, ver,
                         &Measure(cell->OwnFont() ? *cell->OwnFont() : m_sheet.GetFont(), rec1), m_map);
        return;
    }
    QString shownText = text;
    double amount = 0;
    if (IsCurrencyType(valueType)) {
        // A text that is no number prints as the amount 0.
        amount = shownText.isEmpty() ? 0 : StrToFloatDef(shownText, 0);
        // The text is rebuilt from the number, so with 2 digits an input of 3.5 becomes 3.50. The
        // digit setting is limited to 0 to 18.
        shownText = FormatFixed(amount, qBound(0, m_sheet.GetCurrencyDigits(), 18));
    }
    // Inner: the span less its frames, where the digit columns' lines run.
    const auto inset = [](bool line, bool frame, int width) { return line && frame ? width : 1; };
    // A side with both a line and a frame moves in by the frame's width, any other side by 1. With
    // the left edge at 0 and a frame of 3, inner starts at 3; without the frame it starts at 1.
    const QRect inner =
        MakeRect(region.left() + inset(EffectiveLeftLine(row, col, rec1), EffectiveLeftFrame(row, col, rec1),
                                       EffectiveLeftFrameWidth(row, col, rec1)),
                 region.top() + inset(EffectiveTopLine(row, col, rec1), EffectiveTopFrame(row, col, rec1),
                                      EffectiveTopFrameWidth(row, col, rec1)),
                 RightEdge(region) - inset(EffectiveRightLine(row, col, rec1), EffectiveRightFrame(row, col, rec1),
                                           EffectiveRightFrameWidth(row, col, rec1)),
                 BottomEdge(region) - inset(EffectiveBottomLine(row, col, rec1),
                                            EffectiveBottomFrame(row, col, rec1),
                                            EffectiveBottomFrameWidth(row, col, rec1)));
    DrawTextBlock(canvas, shownText, m_map.Rect(t), hor, ver, angle, shrink, valueType, amount,
                  EffectivePrintCurrencyLine(row, col, rec1), inner, cell->GetPasswordChar());
}

// Prints the text of a position that has no cell object. The steps mirror DrawCellText, but text,
// type, mask and auto height come from the column and the font from the sheet.
void TPrintRenderer::DrawListText(Canvas &canvas, int row, int col, const TVorColumn &column, const QRect &sheetRect)
{
    const TCellData *rec1 = m_record1.get();
    // The record counts only when a handler exists to fill it; otherwise the column's and sheet's
    // values stand.
    const bool handler = m_sheet.Events().OnGetCellData != nullptr;
    QString text;
    m_sheet.GetListCellSourceText(row, col, text);
    SelectFont(canvas, m_sheet.GetFont(), rec1);
    const TValueType valueType = column.GetValueType();
    const QRect region = Region(sheetRect);
    const QRect t = MakeRect(region.left() + Z(EffectiveTextLMargin(row, col, rec1)),
                             region.top() + Z(EffectiveTextTMargin(row, col, rec1)),
                             RightEdge(region) - Z(EffectiveTextRMargin(row, col, rec1)),
                             BottomEdge(region) - Z(EffectiveTextBMargin(row, col, rec1)));
    const QRect inner = region.adjusted(1, 1, -1, -1);
    TAlignment hor = m_sheet.DefaultHorAlignment(row, col);
    TVerAlignment ver = column.GetVerAlignment();
    // The record is applied after OnGetAlignment and so wins over it, the reverse of the order in
    // DrawCellText.
    const auto alignment = [&] {
        if (m_sheet.Events().OnGetAlignment)
            m_sheet.Events().OnGetAlignment(m_sheet.Sender(), row, col, hor, ver);
        if (handler && rec1->IsAssigned(cdHorAlignment))
            hor = rec1->HorAlignment;
        if (handler && rec1->IsAssigned(cdVerAlignment))
            ver = rec1->VerAlignment;
    };
    const bool linesOn = EffectivePrintCurrencyLine(row, col, rec1);
    if (text.isEmpty()) {
        // An empty amount still prints its digit columns' lines.
        if (!IsCurrencyType(valueType) || !linesOn || t.width() < 2 || t.height() < 2)
            return;
        alignment();
        canvas.SetBrushStyle(bsClear);
        // The empty string, unmasked, passes DrawTextBlock's empty check only because the type is
        // a currency.
        DrawTextBlock(canvas, QString(), m_map.Rect(t), hor, ver, 0, false, valueType, 0, true, inner, 0);
        return;
    }
    // An amount keeps its source text, since formatting or masking would stop StrToFloatDef below
    // from reading it.
    if (!IsCurrencyType(valueType)) {
        const TCellData empty;
        if (PrintsDisplayForm(valueType))
            m_sheet.FormatListCellText(row, col, handler ? *rec1 : empty, text, &column);
        TSheetModel::MaskPasswordText(&column, text);
    }
    // A clear brush keeps the text output from painting a background over the cell's fill.
    canvas.SetBrushStyle(bsClear);
    if (column.GetCellType() == ctHyperLink)
        canvas.SetFontColor(clBlue);
    // Set after the hyperlink blue so that black-and-white printing overrides it.
    if (m_context.Mono)
        canvas.SetFontColor(clBlack);
    const bool shrink = EffectiveShrinkToFit(row, col, rec1);
    const bool vertical = EffectiveVerticalText(row, col, rec1);
    const int angle = EffectiveFontAngle(row, col, rec1);
    if (!shrink && angle % 360 == 0 && !IsCurrencyType(valueType) &&
        ((column.GetAutoHeight() && !vertical) || EffectiveWordWrap(row, col, rec1))) {
        alignment();
        const QRect d = m_map.Rect(t);
        DrawWrappedText(canvas, text, d, hor, ver, WrappedTextHeight(canvas, text, d, hor));
        return;
    }
    if (t.width() < 2 || t.height() < 2)
        return;
    alignment();
    if (vertical && !shrink) {
        DrawVerticalText(canvas, EffectiveVerticalTextSpace(row, col, rec1), t, text, hor, ver,
                         &Measure(m_sheet.GetFont(), rec1), m_map);
        return;
    }
    double amount = 0;
    if (IsCurrencyType(valueType)) {
        // A text that is no number counts as 0, and the digit columns then show that amount.
        amount = StrToFloatDef(text, 0);
        text = FormatFixed(amount, qBound(0, m_sheet.GetCurrencyDigits(), 18));
    }
    DrawTextBlock(canvas, text, m_map.Rect(t), hor, ver, angle, shrink, valueType, amount, linesOn, inner,
                  column.GetPasswordChar());
}
