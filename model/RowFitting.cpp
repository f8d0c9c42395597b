#include "model/RowFitting.h"

#include "model/SheetModel.h"

TRowFitting::TRowFitting(TSheetModel &sheet) : m_sheet(sheet)
{
    SetMeasure(nullptr);
}

TRowFitting::~TRowFitting() = default;

void TRowFitting::SetMeasure(TMeasure measure)
{
    if (measure) {
        m_measure = std::move(measure);
        return;
    }
    m_measure = [this](int row, int col, const QString &text) { return m_sheet.CalcCellTextHeight(row, col, text); };
}

bool TRowFitting::IsFitted(int row, int col) const
{
    if (m_sheet.IsInvalidCell(row, col))
        return false;
    if (const TCellInfo *cell = m_sheet.GetCell(row, col))
        return cell->IsShownCell() && cell->GetAutoHeight();
    const TVorColumn *column = m_sheet.GetColumn(col);
    return column && column->GetAutoHeight();
}

int TRowFitting::NeededHeight(int row, int col)
{
    QString text;
    m_sheet.GetCellTextAt(row, col, text);
    return qMax(0, m_measure(row, col, text));
}

void TRowFitting::ApplyHeight(int row, int pixels)
{
    if (m_sheet.IsRowVisible(row)) {
        m_sheet.SetRowHeight(row, pixels);
        return;
    }
    // A positive height would show the row again: only the height it will
    // show with changes.
    TAxisLine &line = m_sheet.RowAxis().RawLine(row);
    line.StoredSize = qMax(0, pixels);
    line.SavedUnits = m_sheet.PixelsToUnitsY(line.StoredSize);
}

bool TRowFitting::AutoFitRowHeight(int row)
{
    if (m_sheet.IsInvalidRow(row))
        return false;
    bool anyFitted = false;
    int tallest = 0;
    for (int col = 0; col < m_sheet.GetCols(); ++col) {
        if (!IsFitted(row, col))
            continue;
        anyFitted = true;
        tallest = qMax(tallest, NeededHeight(row, col));
    }
    if (!anyFitted || tallest == m_sheet.RowHeight(row))
        return false;
    ApplyHeight(row, tallest);
    return true;
}

bool TRowFitting::AutoFitRowsOfColumn(int col)
{
    if (m_sheet.IsInvalidCol(col))
        return false;
    // While fitting, each height is stored without layout or repaint; one
    // layout follows, also after an error.
    struct TFinishFitting
    {
        TSheetModel &Sheet;
        const bool WasFitting;
        ~TFinishFitting()
        {
            Sheet.SetAutoFitting(WasFitting);
            Sheet.RecalcPositions(TAxisKind::Rows, 0);
            Sheet.UpdatePageExtent();
        }
    } finish{m_sheet, m_sheet.GetAutoFitting()};
    m_sheet.SetAutoFitting(true);
    bool changed = false;
    for (int row = 0; row < m_sheet.GetRows(); ++row) {
        if (!IsFitted(row, col))
            continue;
        const int needed = NeededHeight(row, col);
        if (needed == m_sheet.RowHeight(row))
            continue;
        ApplyHeight(row, needed);
        changed = true;
    }
    return changed;
}

bool TSheetModel::AutoFitRowsOfColumn(int col)
{
    return TRowFitting(*this).AutoFitRowsOfColumn(col);
}
