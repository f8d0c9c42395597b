#include "grid/VorGrids.h"

#include "platform/Color.h"
#include "platform/UnitConversions.h"

// Layout settings (grid type, spaces, title bars, frozen rows and columns)
// and the look settings that only store a value and repaint. Every setter
// compares first; repaints requested inside an update bracket are dropped,
// because the closing EndUpdate repaints the whole sheet.

namespace {
// The invoice page's margins and the space around it, in pixels, given when a
// sheet turns into the invoice layout.
constexpr int InvoiceMargin = 30;
constexpr int InvoiceSpace = 10;
} // namespace

void TCustomVorGrid::ResetScrollOrigin()
{
    SetScrollPosition(0, 0);
    SetScrollPosition(0, 1);
    m_originX = m_leftSpace;
    m_originY = m_topSpace;
}

// The common tail of a layout change: what is in view, a full repaint, and
// the embedded objects follow the cells.
void TCustomVorGrid::LayoutChanged()
{
    UpdateLeftTop();
    InvalidateGrid();
    RepositionEmbeddedObjects();
}

// --- grid type

void TCustomVorGrid::SetGridType(TGridType value)
{
    if (value == m_gridType)
        return;
    const TGridType oldType = m_gridType;
    m_gridType = value;
    SetScrollPosition(0, 0);
    SetScrollPosition(0, 1);
    if (value == gtInvoice) {
        if (oldType != gtInvoice) {
            m_backColor = clAppWorkSpace;
            m_leftMargin = m_topMargin = m_rightMargin = m_bottomMargin = InvoiceMargin;
            m_leftMarginUnits = m_rightMarginUnits = PixelsToUnitsX(InvoiceMargin);
            m_topMarginUnits = m_bottomMarginUnits = PixelsToUnitsY(InvoiceMargin);
            m_leftSpace = m_topSpace = m_rightSpace = m_bottomSpace = InvoiceSpace;
        }
        m_originX = m_leftSpace;
        m_originY = m_topSpace;
        // No title bars on an invoice page.
        m_rowTitleBarRect = QRect(m_rowTitleBarRect.topLeft(), QSize(0, m_rowTitleBarRect.height()));
        m_columnTitleBarRect = QRect(m_columnTitleBarRect.topLeft(), QSize(0, m_columnTitleBarRect.height()));
    } else {
        if (oldType == gtInvoice)
            m_backColor = clWhite;
        m_leftMargin = m_topMargin = m_rightMargin = m_bottomMargin = 0;
        m_leftMarginUnits = m_topMarginUnits = m_rightMarginUnits = m_bottomMarginUnits = 0;
        // The title bars take the place of the space around the page.
        m_leftSpace = m_titleWidth;
        m_rightSpace = 0;
        m_topSpace = m_titleHeight;
        m_bottomSpace = 0;
        m_originX = m_titleWidth;
        m_originY = m_titleHeight;
    }
    UpdatePageExtent();
    LayoutTitlePanels();
    LayoutChanged();
}

// --- spaces around the invoice page

void TCustomVorGrid::SetLeftSpace(int pixels)
{
    if (m_gridType != gtInvoice || pixels < 0 || pixels == m_leftSpace)
        return;
    m_leftSpace = pixels;
    m_originX = pixels;
    SetScrollPosition(0, 0);
    UpdatePageExtent();
    LayoutTitlePanels();
    LayoutChanged();
}

void TCustomVorGrid::SetTopSpace(int pixels)
{
    if (m_gridType != gtInvoice || pixels < 0 || pixels == m_topSpace)
        return;
    m_topSpace = pixels;
    m_originY = pixels;
    SetScrollPosition(0, 1);
    UpdatePageExtent();
    LayoutTitlePanels();
    LayoutChanged();
}

void TCustomVorGrid::SetRightSpace(int pixels)
{
    if (m_gridType != gtInvoice || pixels < 0 || pixels == m_rightSpace)
        return;
    m_rightSpace = pixels;
    UpdatePageExtent();
    LayoutChanged();
}

void TCustomVorGrid::SetBottomSpace(int pixels)
{
    if (m_gridType != gtInvoice || pixels < 0 || pixels == m_bottomSpace)
        return;
    m_bottomSpace = pixels;
    UpdatePageExtent();
    LayoutChanged();
}

// --- title bars

void TCustomVorGrid::SetTitleWidth(int pixels)
{
    if (pixels == m_titleWidth)
        return;
    m_titleWidth = qMax(0, pixels);
    ApplyTitleSizes();
}

void TCustomVorGrid::SetTitleHeight(int pixels)
{
    if (pixels == m_titleHeight)
        return;
    m_titleHeight = qMax(0, pixels);
    ApplyTitleSizes();
}

void TCustomVorGrid::ApplyTitleSizes()
{
    if (m_gridType == gtInvoice)
        return;
    m_leftSpace = m_titleWidth;
    m_rightSpace = 0;
    m_topSpace = m_titleHeight;
    m_bottomSpace = 0;
    ResetScrollOrigin();
    const bool suppressed = m_suppressScrollSync;
    m_suppressScrollSync = true;
    UpdateScrollBars();
    m_suppressScrollSync = suppressed;
    LayoutTitlePanels();
    LayoutChanged();
}

// --- frozen rows and columns, mouse-resize links

void TCustomVorGrid::SetFixRowCount(int value)
{
    if (value < 0 || value == m_fixRowCount)
        return;
    m_fixRowCount = value;
    if (m_gridType == gtInvoice)
        return;
    ResetScrollOrigin();
    LayoutChanged();
}

void TCustomVorGrid::SetFixColCount(int value)
{
    if (value < 0 || value == m_fixColCount)
        return;
    m_fixColCount = value;
    if (m_gridType == gtInvoice)
        return;
    ResetScrollOrigin();
    LayoutChanged();
}

void TCustomVorGrid::SetResizeColOnRow(int value)
{
    m_resizeColOnRow = qMax(0, value);
}

void TCustomVorGrid::SetResizeRowOnCol(int value)
{
    m_resizeRowOnCol = qMax(0, value);
}

// --- colours and currency look

void TCustomVorGrid::SetLineColor(TColor color)
{
    if (color == m_lineColor)
        return;
    m_lineColor = color;
    InvalidateGrid();
}

void TCustomVorGrid::SetBackColor(TColor color)
{
    if (color == m_backColor)
        return;
    m_backColor = color;
    InvalidateGrid();
}

void TCustomVorGrid::SetShadowColor(TColor color)
{
    if (color == m_shadowColor)
        return;
    m_shadowColor = color;
    InvalidateGrid();
}

void TCustomVorGrid::SetColor(TColor color)
{
    if (color == m_color)
        return;
    m_color = color;
    InvalidateColumnTitleBar();
    InvalidateGrid();
}

void TCustomVorGrid::SetTitleColor(TColor color)
{
    if (color == m_titleColor)
        return;
    m_titleColor = color;
    {
        // One title-bar repaint for all columns, not one per title.
        TUpdateGuard lock(*this, TUpdateGuard::Lower);
        for (int c = 0; c < m_columnList.GetCount(); ++c)
            m_columnList.Get(c)->GetTitle()->SetColor(color);
    }
    InvalidateColumnTitleBar();
    InvalidateGrid();
}

void TCustomVorGrid::SetTitleLineColor(TColor color)
{
    m_titleLineColor = color;
    InvalidateColumnTitleBar();
}

void TCustomVorGrid::SetFont(const FontData &font)
{
    m_font = font;
    {
        TUpdateGuard lock(*this, TUpdateGuard::Lower);
        for (int c = 0; c < m_columnList.GetCount(); ++c)
            m_columnList.Get(c)->GetTitle()->SetFont(font);
    }
    InvalidateColumnTitleBar();
    InvalidateGrid();
}

void TCustomVorGrid::SetFocusColor(TColor color)
{
    m_focusColor = color;
    // The blend works on the colour as shown: a system colour is resolved first.
    const quint32 rgb = quint32(ColorToRGB(color));
    m_focusRed = quint8(rgb & 0xFF);
    m_focusGreen = quint8((rgb >> 8) & 0xFF);
    m_focusBlue = quint8((rgb >> 16) & 0xFF);
    if (m_updateCount > 0)
        return;
    if (m_selection.IsEmpty() && m_currentRow >= 0 && m_currentCol >= 0)
        InvalidateCellSpan(m_currentRow, m_currentCol);
    else if (!m_selection.IsEmpty())
        InvalidateGrid();
}

void TCustomVorGrid::SetCurrencySymbol(const QString &symbol)
{
    if (symbol == m_currencySymbol)
        return;
    m_currencySymbol = symbol;
    InvalidateGrid();
}

void TCustomVorGrid::SetCurrencyDecimalSeparatorColor(TColor color)
{
    if (color == m_currencyDecimalSeparatorColor)
        return;
    m_currencyDecimalSeparatorColor = color;
    InvalidateGrid();
}

void TCustomVorGrid::SetCurrencyThousandSeparatorColor(TColor color)
{
    if (color == m_currencyThousandSeparatorColor)
        return;
    m_currencyThousandSeparatorColor = color;
    InvalidateGrid();
}

void TCustomVorGrid::SetCurrencySeparatorColor(TColor color)
{
    if (color == m_currencySeparatorColor)
        return;
    m_currencySeparatorColor = color;
    InvalidateGrid();
}

void TCustomVorGrid::SetCurrencyCellWidth(int value)
{
    if (value == m_currencyCellWidth)
        return;
    m_currencyCellWidth = value;
    InvalidateGrid();
}

void TCustomVorGrid::SetCurrencyDigits(int value)
{
    if (value == m_currencyDigits)
        return;
    m_currencyDigits = value;
    InvalidateGrid();
}

void TCustomVorGrid::SetTileBackGround(bool value)
{
    // The background bitmaps are built from this flag when the sheet paints.
    m_tileBackGround = value;
}

void TCustomVorGrid::SetLockBackGround(bool value)
{
    if (value == m_lockBackGround)
        return;
    m_lockBackGround = value;
    InvalidateGrid();
}
