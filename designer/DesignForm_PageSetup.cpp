#include "designer/DesignForm.h"

#include "designer/DesignTexts.h"
#include "platform/Prompts.h"
#include "platform/print/UnitConversions.h"
#include "print/PageSetupForm.h"
#include "print/VorPrint.h"
#include "sheet/VorGrids.h"

void TDesignForm::menPrintSettingClick()
{
    // The dialog itself tells the user when there is no printer.
    if (!TfrmPageSetup::RunFor(*ReportPrint, this))
        return;
    if (VorGrid1->GetShowPagesLine()) {
        VorGrid1->SetShowPagesLine(false);
        VorGrid1->SetShowPagesLine(true);
    }
    LoadReportPage();
    m_modified = true;
}

namespace {

// Narrows the lines of one axis from the last backwards, a pixel at a time,
// until their total reaches target: first down to 1 pixel each, then, when
// that is not enough, each once more towards 0. True when the target was
// reached.
bool NarrowToTarget(int count, int total, int target, const std::function<int(int)> &size,
                    const std::function<void(int, int)> &setSize)
{
    for (int floor : {1, 0}) {
        for (int i = count - 1; i >= 0; --i) {
            int value = size(i);
            const int lowest = floor == 1 ? 1 : qMax(0, value - 1);
            while (value > lowest && total > target) {
                --value;
                --total;
            }
            if (value != size(i))
                setSize(i, value);
            if (total <= target)
                return true;
        }
    }
    return total <= target;
}

} // namespace

void TDesignForm::menGetSizeFromPrinterClick()
{
    if (VorGrid1->GetGridType() != gtInvoice) {
        ShowMessageBox(QStringLiteral("The GridType property must be gtInvoice."), PromptCaption(),
                       MB_OK | MB_ICONINFORMATION);
        return;
    }
    const TPageMargins &margins = ReportPrint->GetPageMargins();
    const int l = MMToScreenPxX(margins.Left);
    const int t = MMToScreenPxY(margins.Top);
    const int r = MMToScreenPxX(margins.Right);
    const int b = MMToScreenPxY(margins.Bottom);
    const int pw = ReportPrint->PaperWidthPx();
    const int ph = ReportPrint->PaperHeightPx();
    if (l + r >= pw || t + b >= ph) {
        ShowMessageBox(QStringLiteral("可打印区域太小"), PromptCaption(), MB_OK | MB_ICONINFORMATION);
        return;
    }
    VorGrid1->BeginUpdate();
    try {
        VorGrid1->SetLeftMargin(l);
        VorGrid1->SetTopMargin(t);
        const int width = VorGrid1->TotalColWidth();
        if (width + l + r <= pw) {
            VorGrid1->SetRightMargin(pw - width - l);
        } else {
            VorGrid1->SetRightMargin(r);
            NarrowToTarget(
                VorGrid1->GetCols(), width, pw - l - r, [this](int col) { return VorGrid1->ColWidth(col); },
                [this](int col, int value) { VorGrid1->SetColWidth(col, value); });
        }
        // The rows are fitted and the Grid page reloaded also after the
        // columns had to be narrowed.
        const int height = VorGrid1->TotalRowHeight();
        if (height + t + b <= ph) {
            VorGrid1->SetBottomMargin(ph - height - t);
        } else {
            VorGrid1->SetBottomMargin(b);
            NarrowToTarget(
                VorGrid1->GetRows(), height, ph - t - b, [this](int row) { return VorGrid1->RowHeight(row); },
                [this](int row, int value) { VorGrid1->SetRowHeight(row, value); });
        }
    } catch (...) {
        VorGrid1->EndUpdate();
        throw;
    }
    VorGrid1->EndUpdate();
    m_modified = true;
    LoadGridPage();
}
