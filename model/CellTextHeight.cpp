#include "model/CellTextHeight.h"

#include "model/SheetModel.h"
#include "model/TextHelpers.h"
#include "platform/Canvas.h"
#include "platform/CanvasTypes.h"

namespace {

// Characters that vertical text lays on their side.
bool IsSidewaysChar(QChar c)
{
    switch (c.unicode()) {
    case u'(':
    case u')':
    case u'[':
    case u']':
    case u'{':
    case u'}':
    case u'<':
    case u'>':
    case u':':
    case 0xFF1A: // full-width colon
        return true;
    default:
        return false;
    }
}

// What decides the measured height of a position's text.
struct TTextAttrs
{
    int TextLMargin = 0;
    int TextTMargin = 0;
    int TextRMargin = 0;
    int TextBMargin = 0;
    TAlignment HorAlignment = taLeftJustify;
    bool VerticalText = false;
    bool ShrinkToFit = false;
    int FontAngle = 0; // degrees
    int VerticalTextSpace = 0;
};

void ApplyTextOverrides(const TCellData &data, TTextAttrs &attrs)
{
    if (data.IsAssigned(cdTextLMargin))
        attrs.TextLMargin = data.TextLMargin;
    if (data.IsAssigned(cdTextTMargin))
        attrs.TextTMargin = data.TextTMargin;
    if (data.IsAssigned(cdTextRMargin))
        attrs.TextRMargin = data.TextRMargin;
    if (data.IsAssigned(cdTextBMargin))
        attrs.TextBMargin = data.TextBMargin;
    if (data.IsAssigned(cdHorAlignment))
        attrs.HorAlignment = data.HorAlignment;
    if (data.IsAssigned(cdVerticalText))
        attrs.VerticalText = data.VerticalText;
    if (data.IsAssigned(cdShrinkToFit))
        attrs.ShrinkToFit = data.ShrinkToFit;
    if (data.IsAssigned(cdFontAngle))
        attrs.FontAngle = data.FontAngle;
    if (data.IsAssigned(cdVerticalTextSpace))
        attrs.VerticalTextSpace = data.VerticalTextSpace;
}

} // namespace

void ApplyCellDataFont(const TCellData &data, FontData &font)
{
    if (data.IsAssigned(cdFontSize))
        font.Size = data.FontSize;
    auto style = [&](int attr, bool on, TFontStyle bit) {
        if (data.IsAssigned(attr))
            font.Style = on ? (font.Style | bit) : (font.Style & ~bit);
    };
    style(cdFontBold, data.FontBold, fsBold);
    style(cdFontItalic, data.FontItalic, fsItalic);
    style(cdFontStrikeOut, data.FontStrikeOut, fsStrikeOut);
    style(cdFontUnderline, data.FontUnderline, fsUnderline);
    if (data.IsAssigned(cdFontCharset))
        font.Charset = data.FontCharset;
    if (data.IsAssigned(cdFontName))
        font.Name = data.FontName;
    if (data.IsAssigned(cdFontColor))
        font.Color = data.FontColor;
}

TCellTextHeight::TCellTextHeight(TSheetModel &sheet)
    : m_sheet(sheet), m_scratch(16, 16, QImage::Format_RGB32), m_painter(&m_scratch),
      m_canvas(std::make_unique<QPainterCanvas>(m_painter))
{
}

TCellTextHeight::~TCellTextHeight()
{
    // The canvas draws through the painter, which must end before the image.
    m_canvas.reset();
    m_painter.end();
}

int TCellTextHeight::CalcCellTextHeight(int row, int col, const QString &text)
{
    const int defaultHeight = m_sheet.GetDefaultRowHeight();
    if (m_sheet.IsInvalidCell(row, col))
        return defaultHeight;
    // The cell's span (a covered cell answers its master's), sheet offsets:
    // only its width and whether it is empty matter here.
    const QRect rect = m_sheet.CellSpanBounds(row, col);
    if (rect.width() <= 0 || rect.height() <= 0)
        return defaultHeight;

    TCellInfo *cell = m_sheet.GetCell(row, col);
    TTextAttrs attrs;
    FontData font = m_sheet.GetFont();
    if (cell) {
        font = cell->GetFont();
        attrs = {cell->GetTextLMargin(), cell->GetTextTMargin(),  cell->GetTextRMargin(),
                 cell->GetTextBMargin(), cell->GetHorAlignment(), cell->GetVerticalText(),
                 cell->GetShrinkToFit(), cell->GetFontAngle(),    cell->GetVerticalTextSpace()};
    } else if (const TVorColumn *column = m_sheet.GetColumn(col)) {
        const TColumnDefaults &d = column->GetDefaults();
        attrs = {d.TextLMargin,  d.TextTMargin, d.TextRMargin, d.TextBMargin,      d.HorAlignment,
                 d.VerticalText, d.ShrinkToFit, d.FontAngle,   d.VerticalTextSpace};
    }
    if (m_sheet.Events().OnGetCellData) {
        TCellData &data = m_sheet.GetLayoutCellData();
        data.Clear();
        m_sheet.Events().OnGetCellData(m_sheet.Sender(), row, col, data);
        ApplyCellDataFont(data, font);
        ApplyTextOverrides(data, attrs);
    }
    Canvas &canvas = *m_canvas;
    canvas.SetFont(font);

    int height = attrs.TextTMargin + attrs.TextBMargin;
    if (!attrs.VerticalText || attrs.ShrinkToFit) {
        QRect area = rect.adjusted(attrs.TextLMargin, 0, -attrs.TextRMargin, 0);
        if (attrs.FontAngle % 360 != 0) {
            const QSize extent = canvas.TextExtent(text);
            int width = extent.width();
            int boxHeight = extent.height();
            int dx = 0;
            int dy = 0;
            RotatedTextBox(width, boxHeight, attrs.FontAngle, dx, dy);
            height += boxHeight;
        } else {
            const int align = attrs.HorAlignment == taRightJustify ? DT_RIGHT
                              : attrs.HorAlignment == taCenter     ? DT_CENTER
                                                                   : DT_LEFT;
            height += canvas.DrawText(text, area, DT_CALCRECT | DT_EDITCONTROL | DT_WORDBREAK | DT_NOPREFIX | align);
        }
        if (cell && cell->GetRows() > 1) {
            for (int other = row + 1; other < row + cell->GetRows() && other < m_sheet.GetRows(); ++other)
                height -= m_sheet.RowAxis().Size(other);
        }
        if (height < 0)
            height = defaultHeight;
    } else {
        for (const QChar c : text) {
            height += attrs.VerticalTextSpace;
            if (IsSidewaysChar(c))
                height += canvas.TextWidth(QString(c)); // on its side: its width runs down
            else if (c == u' ')
                height += 1;
            else
                height += canvas.TextHeight(QString(c));
        }
        if (!text.isEmpty())
            height -= attrs.VerticalTextSpace;
    }
    height = qMax(height, defaultHeight);
    if (cell && cell->GetMinAutoHeight() > 0)
        height = qMax(height, cell->GetMinAutoHeight());
    return height;
}
