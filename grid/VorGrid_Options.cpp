#include "grid/VorGrids.h"

// The Options set: bit i is TVorGridOption i. Most flags are only read where
// their action happens (keys, mouse, editing); the ones below change what the
// sheet shows at once.

namespace {
constexpr TVorGridOptions AllOptions = (1u << VorGridOptionCount) - 1;

bool Changed(TVorGridOptions before, TVorGridOptions after, TVorGridOption option)
{
    return HasOption(before, option) != HasOption(after, option);
}
} // namespace

void TCustomVorGrid::SetOptions(TVorGridOptions value)
{
    value &= AllOptions;
    // Filter buttons make no sense on grouped rows.
    if (GetGrouped())
        value = WithOption(value, vgoShowFilter, false);
    if (value == m_options)
        return;
    HideEditor();
    const TVorGridOptions before = m_options;
    m_options = value;
    bool invalidate = false;

    if (Changed(before, value, vgoShadow)) {
        ResetScrollOrigin();
        UpdatePageExtent();
        UpdateLeftTop();
        RepositionEmbeddedObjects();
        invalidate = true;
    }
    if (Changed(before, value, vgoShowColIndex) || Changed(before, value, vgoShowFilter) ||
        Changed(before, value, vgoSorting))
        InvalidateColumnTitleBar();
    if (Changed(before, value, vgoShowExcelTitle)) {
        const bool shown = ::HasOption(value, vgoShowExcelTitle);
        m_titleWidth = shown ? 40 : 0;
        m_titleHeight = shown ? 20 : 0;
        ApplyTitleSizes();
    }
    if (Changed(before, value, vgoRowSelect)) {
        RedrawOldFocusCell();
        ClearSelection();
        // With whole-row selection the current row becomes the selection.
        if (::HasOption(value, vgoRowSelect) && !IsInvalidCell(m_currentRow, m_currentCol)) {
            m_selection = ExpandRangeByMerges(m_currentRow, 0, m_currentRow, m_cols - 1);
            InvalidateRange(m_selection);
        }
        invalidate = true;
    }
    if (Changed(before, value, vgoShowHintSymbol))
        invalidate = true;
    if (::HasOption(value, vgoAutoCalFormula) && !::HasOption(before, vgoAutoCalFormula)) {
        RecalcFormulas(false);
        invalidate = true;
    }
    if (invalidate)
        InvalidateGrid();
}
