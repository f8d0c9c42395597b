#include "designer/DesignForm.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "designer/DesignGrid.h"
#include "designer/DesignTexts.h"
#include "inspector/GraphiEdit.h"
#include "inspector/InsertCountForm.h"
#include "designer/pages/CellPage.h"
#include "designer/pages/EntityStyleForm.h"
#include "designer/pages/InspectorPages.h"
#include "designer/pages/PageValues.h"
#include "platform/picture/Picture.h"
#include "platform/Prompts.h"
#include "sheet/AnchoredControls.h"
#include "model/CellInfo.h"
#include "model/SheetModel.h"
#include "sheet/VorGrids.h"

namespace {

// BeginUpdate .. EndUpdate, closed on every way out.
class UpdateBracket
{
public:
    explicit UpdateBracket(TCustomVorGrid &grid) : m_grid(grid) { m_grid.BeginUpdate(); }
    ~UpdateBracket() { m_grid.EndUpdate(); }

private:
    TCustomVorGrid &m_grid;
};

} // namespace

void TDesignForm::ForEachSelected(const std::function<void(TCellInfo *)> &fn)
{
    const TGridRange selection = VorGrid1->GetSelection();
    if (selection.IsEmpty())
        return;
    // A step a row; the callers keep the sheet's update bracket open, so
    // the sheet shows what it showed before until the last row is done.
    const int width = selection.Right - selection.Left + 1;
    TWorkProgress::TWork work(qint64(selection.Bottom - selection.Top + 1) * width);
    for (int row = selection.Top; row <= selection.Bottom; ++row) {
        for (int col = selection.Left; col <= selection.Right; ++col)
            if (TCellInfo *cell = VorGrid1->EnsureCell(row, col))
                fn(cell);
        work.Step(width);
    }
}

void TDesignForm::RefreshGridSizeRows()
{
    // The Grid page shows the sheet's size.
    LoadGridPage();
}

void TDesignForm::btnCopyClick()
{
    VorGrid1->CopyToClipboard();
}

void TDesignForm::btnPasteClick()
{
    // The paste's own catching up and this load make one.
    TInspectorPages::TBulkScope bulk(*m_pages);
    VorGrid1->PasteFromClipboard(false);
    VorGrid1AfterSelectCell(VorGrid1->GetRow(), VorGrid1->GetCol());
    MarkModified();
    bulk.End();
}

std::optional<int> TDesignForm::AskCount(int labelId, int captionId, bool columns)
{
    TdlgInsertCount dialog(this);
    dialog.lblCount->setText(DesignText(labelId));
    dialog.setWindowTitle(DesignText(captionId));
    // The sheet refuses more lines than it holds without a word: the dialog
    // refuses them and names how many it takes.
    const int rows = VorGrid1->GetRows();
    const int cols = VorGrid1->GetCols();
    const int largest = std::max(0, columns ? PageValues::MostCols(rows) - cols : PageValues::MostRows(cols) - rows);
    const QString lines = columns ? QStringLiteral("列") : QStringLiteral("行");
    dialog.SetLargestCount(largest, QStringLiteral("表格最多还能增加 %1 %2。").arg(largest).arg(lines));
    if (dialog.ShowModal() != IDOK)
        return std::nullopt;
    // The box takes digits only and OK takes no count too large: a text
    // that does not convert is empty, a count of one; "0" asks for no line.
    bool ok = false;
    const int count = dialog.edtCount->text().toInt(&ok);
    return ok ? count : 1;
}

QString TDesignForm::SheetLimitsText()
{
    return QStringLiteral("表格最多 %1 行、%2 列，共 %3 个单元格")
        .arg(TVorGrid::MaxRows)
        .arg(TVorGrid::MaxCols)
        .arg(TVorGrid::MaxCells);
}

bool TDesignForm::RoomForOneMore(bool column)
{
    const qint64 rows = VorGrid1->GetRows() + (column ? 0 : 1);
    const qint64 cols = VorGrid1->GetCols() + (column ? 1 : 0);
    if (TSheetModel::CountsFit(rows, cols))
        return true;
    // The sheet would refuse the line without a word.
    ShowMessageBox(QStringLiteral("表格不能再增加%1：%2。").arg(column ? QStringLiteral("列") : QStringLiteral("行"),
                                                              SheetLimitsText()),
                   PromptCaption(), MB_OK | MB_ICONINFORMATION);
    return false;
}

void TDesignForm::btnInsertRowClick()
{
    const int row = VorGrid1->GetRow();
    if (row < 0 || !RoomForOneMore(false))
        return;
    VorGrid1->InsertRows(row, 1, true);
    RefreshGridSizeRows();
    MarkModified();
}

void TDesignForm::btnAppendRowClick()
{
    if (!RoomForOneMore(false))
        return;
    VorGrid1->AppendRows(1, true);
    RefreshGridSizeRows();
    m_modified = true;
}

void TDesignForm::btnDelRowClick()
{
    const int row = VorGrid1->GetRow();
    if (row < 0)
        return;
    VorGrid1->DeleteRow(row);
    RefreshGridSizeRows();
    m_modified = true;
}

void TDesignForm::btnInsertColClick()
{
    const int col = VorGrid1->GetCol();
    if (col < 0 || !RoomForOneMore(true))
        return;
    VorGrid1->InsertCols(col, 1);
    RefreshGridSizeRows();
    MarkModified();
}

void TDesignForm::btnAppendColClick()
{
    if (!RoomForOneMore(true))
        return;
    VorGrid1->AppendCols(1, true);
    RefreshGridSizeRows();
    m_modified = true;
}

void TDesignForm::btnDelColClick()
{
    const int col = VorGrid1->GetCol();
    if (col < 0)
        return;
    VorGrid1->DeleteCol(col);
    RefreshGridSizeRows();
    // Deleting the last column leaves no current cell, yet the template changed.
    m_modified = true;
}

void TDesignForm::menInsertRowsClick()
{
    const std::optional<int> count = AskCount(65163, 65159, false);
    if (!count || VorGrid1->GetRow() < 0)
        return;
    {
        // Thousands of lines take a while, letting no events through.
        TLongCommand busy(*this);
        VorGrid1->InsertRows(VorGrid1->GetRow(), *count, true);
    }
    RefreshGridSizeRows();
    MarkModified();
}

void TDesignForm::menAddRowsClick()
{
    const std::optional<int> count = AskCount(65163, 65160, false);
    if (!count)
        return;
    {
        TLongCommand busy(*this);
        VorGrid1->AppendRows(*count, true);
    }
    RefreshGridSizeRows();
    // Appended rows are saved with the template, current cell or not.
    m_modified = true;
}

void TDesignForm::menInsertColsClick()
{
    const std::optional<int> count = AskCount(65164, 65161, true);
    if (!count || VorGrid1->GetCol() < 0)
        return;
    {
        TLongCommand busy(*this);
        VorGrid1->InsertCols(VorGrid1->GetCol(), *count);
    }
    RefreshGridSizeRows();
    MarkModified();
}

void TDesignForm::menAddColsClick()
{
    const std::optional<int> count = AskCount(65164, 65162, true);
    if (!count)
        return;
    {
        TLongCommand busy(*this);
        VorGrid1->AppendCols(*count, true);
    }
    RefreshGridSizeRows();
    m_modified = true;
}

void TDesignForm::btnMergeClick()
{
    if (!HasSelection())
        return;
    VorGrid1->MergeSelection();
    m_modified = true;
}

void TDesignForm::menUnMergeClick()
{
    const int row = VorGrid1->GetRow();
    const int col = VorGrid1->GetCol();
    if (row < 0 || col < 0 || !VorGrid1->HasCellObject(row, col))
        return;
    TCellInfo *cell = VorGrid1->GetCell(row, col);
    if (cell->GetRows() > 1) {
        cell->SetRows(1);
        MarkModified();
    }
    if (cell->GetCols() >= 2) {
        cell->SetCols(1);
        MarkModified();
    }
}

namespace {

void SetAllEdges(TCellInfo *cell, bool frames, bool lines)
{
    if (frames) {
        cell->SetLeftFrame(true);
        cell->SetRightFrame(true);
        cell->SetTopFrame(true);
        cell->SetBottomFrame(true);
    }
    if (lines) {
        cell->SetLeftLine(true);
        cell->SetRightLine(true);
        cell->SetTopLine(true);
        cell->SetBottomLine(true);
    }
}

void ClearFrames(TCellInfo *cell)
{
    cell->SetLeftFrame(false);
    cell->SetRightFrame(false);
    cell->SetTopFrame(false);
    cell->SetBottomFrame(false);
}

} // namespace

void TDesignForm::btnAllFrameClick()
{
    if (!HasCurrentCell())
        return;
    TCellInfo *current = VorGrid1->EnsureCell(VorGrid1->GetRow(), VorGrid1->GetCol());
    if (!HasSelection()) {
        SetAllEdges(current, true, true);
    } else {
        UpdateBracket bracket(*VorGrid1);
        SetAllEdges(current, true, true);
        ForEachSelected([](TCellInfo *cell) { SetAllEdges(cell, true, true); });
    }
    VorGrid1AfterSelectCell(VorGrid1->GetRow(), VorGrid1->GetCol());
    MarkModified();
}

void TDesignForm::btnFrameClick()
{
    if (!HasCurrentCell())
        return;
    const TGridRange selection = VorGrid1->GetSelection();
    if (selection.IsEmpty()) {
        SetAllEdges(VorGrid1->EnsureCell(VorGrid1->GetRow(), VorGrid1->GetCol()), true, true);
        VorGrid1AfterSelectCell(VorGrid1->GetRow(), VorGrid1->GetCol());
        MarkModified();
        return;
    }
    MarkModified();
    UpdateBracket bracket(*VorGrid1);
    const auto frame = [&](int row, int col) {
        TCellInfo *cell = VorGrid1->EnsureCell(row, col);
        if (!cell)
            return;
        if (col == selection.Left) {
            cell->SetLeftFrame(true);
            cell->SetLeftLine(true);
        }
        if (col == selection.Right) {
            cell->SetRightFrame(true);
            cell->SetRightLine(true);
        }
        if (row == selection.Top) {
            cell->SetTopFrame(true);
            cell->SetTopLine(true);
        }
        if (row == selection.Bottom) {
            cell->SetBottomFrame(true);
            cell->SetBottomLine(true);
        }
    };
    // Only the cells along the block's edges change: the inner ones are
    // passed over, and get no cell of their own.
    TWorkProgress::TWork work(selection.Bottom - selection.Top + 1);
    for (int row = selection.Top; row <= selection.Bottom; ++row) {
        if (row == selection.Top || row == selection.Bottom) {
            for (int col = selection.Left; col <= selection.Right; ++col)
                frame(row, col);
        } else {
            frame(row, selection.Left);
            if (selection.Right != selection.Left)
                frame(row, selection.Right);
        }
        work.Step();
    }
}

void TDesignForm::btnNoFrameClick()
{
    if (!HasCurrentCell())
        return;
    TCellInfo *current = VorGrid1->EnsureCell(VorGrid1->GetRow(), VorGrid1->GetCol());
    if (!HasSelection()) {
        ClearFrames(current);
    } else {
        UpdateBracket bracket(*VorGrid1);
        ClearFrames(current);
        ForEachSelected(ClearFrames);
    }
    VorGrid1AfterSelectCell(VorGrid1->GetRow(), VorGrid1->GetCol());
    MarkModified();
}

void TDesignForm::menInsertGraphicClick()
{
    // The Cell page's picture editor; without a current cell it says so.
    m_pages->CellPage().EditCellGraphic();
}

void TDesignForm::menInsertOleClick()
{
    if (!HasCurrentCell()) {
        ShowMessageBox(DesignText(65110), PromptCaption(), MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (VorGrid1->Anchored().InsertOleObject(VorGrid1->GetRow(), VorGrid1->GetCol(), QString(), true))
        m_modified = true;
}

void TDesignForm::menDeleteOleClick()
{
    const int index = VorGrid1->Anchored().FocusedOleObjectIndex();
    if (index == -1)
        return;
    VorGrid1->Anchored().DeleteOleObject(index);
    // The object goes out of the saved template too.
    m_modified = true;
}

void TDesignForm::RunCellFormat(bool columnMode)
{
    // Without a current cell there is neither a cell nor a column to read.
    if (!HasCurrentCell()) {
        ShowMessageBox(DesignText(65110), PromptCaption(), MB_OK | MB_ICONINFORMATION);
        return;
    }
    TfrmEntityStyle dialog(this);
    if (columnMode)
        dialog.EditColumn(VorGrid1->GetColumn(VorGrid1->GetCol()), VorGrid1);
    else
        dialog.EditCell(VorGrid1->GetRow(), VorGrid1->GetCol(), VorGrid1);
    if (dialog.ShowModal() != IDOK)
        return;
    m_modified = true;
    VorGrid1AfterSelectCell(VorGrid1->GetRow(), VorGrid1->GetCol());
}

void TDesignForm::menCellStyleClick()
{
    RunCellFormat(false);
}

void TDesignForm::menColumnStyleClick()
{
    RunCellFormat(true);
}

void TDesignForm::cbbFieldTitleChange(int index)
{
    if (index < 0)
        return;
    cbbFieldName->setCurrentIndex(index);
    TCellInfo *cell = VorGrid1->CurrentCell();
    if (!cell) {
        CurrentPrompts().MessageBox(this, QStringLiteral("请先选中放报告字段的单元格！"),
                                    QApplication::applicationName(), MB_OK);
        return;
    }
    const QString chosen = cbbFieldName->currentText();
    const QString present = cell->GetName();
    if (!present.isEmpty()) {
        const QString question =
            QStringLiteral("要填写的单元格已经存在字段: (%1),确定删除并填写新字段吗？").arg(present);
        if (ShowMessageBox(question, PromptCaption(), MB_ICONQUESTION | MB_YESNO) != IDYES) {
            const int shown = cbbFieldName->findText(present);
            cbbFieldTitle->setCurrentIndex(shown);
            cbbFieldName->setCurrentIndex(shown);
            return;
        }
        cell->SetHint(QString());
        cell->SetName(QString());
        m_modified = true;
    }
    if (TCellInfo *other = VorGrid1->CellByName(chosen); other && other != cell) {
        if (ShowMessageBox(QStringLiteral("报告模板中已经存在该字段，您确定重置该字段吗？"), PromptCaption(),
                           MB_ICONQUESTION | MB_YESNO) != IDYES)
            return;
        other->SetName(QString());
    }
    cell->SetName(chosen);
    // The field's name is saved with the template.
    m_modified = true;
    VorGrid1AfterSelectCell(VorGrid1->GetRow(), VorGrid1->GetCol());
}

// --- the inspector pages

void TDesignForm::LoadGridPage()
{
    m_pages->LoadGridPage();
}

void TDesignForm::LoadReportPage()
{
    m_pages->LoadReportPage();
}

void TDesignForm::VorGrid1AfterSelectCell(int row, int col)
{
    // The Cell and Column pages, the tool bar, the size boxes and the
    // report-field lists.
    m_pages->AfterSelectCell(row, col);
}

void TDesignForm::SheetSizeChanged()
{
    // Rows fitted to their text as the sheet paints them change nothing of
    // the user's: the shown sizes follow, the template stays unmodified.
    const bool modified = m_modified;
    m_pages->SheetSizeChanged();
    if (static_cast<const TDesignGrid *>(VorGrid1)->Painting())
        m_modified = modified;
}
