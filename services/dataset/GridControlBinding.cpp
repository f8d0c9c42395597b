/*
 * Connects the dataset binding to the grid control. The binding works through the TDataBindingView
 * interface, and the adapter here turns its calls into calls on the grid, while three callbacks
 * carry the binding's events to the blob viewer. BindGridControl installs the binding on the
 * grid's model and sets up both.
 */
#include "services/dataset/GridControlBinding.h"

#include "model/SheetModel.h"
#include "services/dataset/DataSetBinding.h"
#include "services/dataset/ViewBlobForm.h"
#include "sheet/GridEditing.h"
#include "sheet/VorGrids.h"

namespace {

// What the sheet control does for the binding.
class TGridControlView : public TDataBindingView
{
public:
    // Holds a plain reference, so the grid must stay alive for as long as the binding uses this
    // view.
    explicit TGridControlView(TCustomVorGrid &grid) : m_grid(grid) {}

    void SetCurrentCellQuiet(int row, int col) override
    {
        m_grid.SetCurrentCellQuiet(row, col);
        // The quiet setter is followed by a refresh so that the cell's display catches up with the
        // new position.
        m_grid.RefreshCurrentCell();
    }
    void SetCurrentRow(int row) override { m_grid.SetCurrentRow(row); }
    void SetCurrentCol(int col) override { m_grid.SetCurrentCol(col); }
    void ScrollCurrentCellIntoView() override { m_grid.ScrollCellIntoView(m_grid.GetRow(), m_grid.GetCol()); }
    void UpdateRowSelect() override { m_grid.UpdateRowSelect(); }
    void BeginEditCurrentCell() override { m_grid.BeginEditCurrentCell(); }
    void BeginEdit() override { m_grid.BeginEdit(); }
    void SaveScrollPositions() override { m_grid.SaveScrollPositions(); }
    void RestoreScrollPositions() override { m_grid.RestoreScrollPositions(); }
    QString PendingFieldText() const override { return m_grid.Editing().PendingFieldText(); }
    bool EditorOpen() const override { return m_grid.Editing().EditorMode(); }
    int CurrentRow() const override { return m_grid.GetRow(); }
    int CurrentCol() const override { return m_grid.GetCol(); }
    QWidget *DialogParent() const override { return &m_grid; }

private:
    TCustomVorGrid &m_grid;
};

} // namespace

TDataSetBinding &BindGridControl(TCustomVorGrid &grid)
{
    TDataSetBinding &binding = TDataSetBinding::Install(grid.Model());
    // The binding owns the view and one already present is kept, so binding again does not replace
    // it; the callbacks are set each time.
    if (!binding.View())
        binding.SetOwnedView(std::make_unique<TGridControlView>(grid));
    // The viewer lets go of a field whose dataset comes or goes.
    binding.OnDataReset = [] {
        // With no viewer open there is nothing to reset, and none is created for it.
        if (TfrmViewBlob *viewer = TfrmViewBlob::Instance())
            viewer->Reset();
    };
    // ... and follows the current cell.
    binding.OnCurrentCellSettled = [&binding] { UpdateBlobViewer(binding); };
    // ... and the sheet's switch.
    binding.OnAutoShowBlobField = [&binding] { FollowAutoShowBlobField(binding); };
    return binding;
}
