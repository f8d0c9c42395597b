// The edit cycle serves any view that answers its interface: on a sheet
// model that no control shows, an edit runs its events (naming the model as
// their sender), writes the cell, keeps the formula list and asks the view
// only for its focus look.

#include <gtest/gtest.h>

#include <stdexcept>

#include "model/SheetModel.h"
#include "sheet/GridEditing.h"
#include "sheet/GridSelection.h"

namespace {

// A view without a window: no scroller, no rectangles, and an editor never
// shows on it (so none is ever made).
class TBareView final : public ISelectionView, public IEditingView
{
public:
    explicit TBareView(TSheetModel &model) : m_model(model) {}

    TSheetModel &Model() override { return m_model; }
    const TSheetModel &Model() const override { return m_model; }
    TGridSelection &CellSelection() override { return Selection; }
    TGridScroller &Scroller() override { throw std::logic_error("a bare view has no scroller"); }
    const TGridScroller &Scroller() const override { throw std::logic_error("a bare view has no scroller"); }
    int GetTopRow() const override { return 0; }
    int GetLeftCol() const override { return 0; }
    QRect CellRect(int, int) const override { return QRect(); }
    QRect CellSpanRect(int, int) const override { return QRect(); }
    QRect ClientRect() const override { return QRect(); }
    bool InvalidateClientRect(const QRect &, bool) override { return false; }
    void HideEditor() override {}
    void BeginEdit() override {}
    void RedrawOldFocusCell() override { Calls.push_back("RedrawOldFocusCell"); }
    void DrawFocusCell() override { Calls.push_back("DrawFocusCell"); }
    void CellEntered() override {}
    bool IsReadOnlyAt(int, int) override { return false; }
    bool EditorMayShow() const override { return false; }
    void TakeFocus() override { Calls.push_back("TakeFocus"); }
    std::unique_ptr<IInplaceEditor> MakeEditor(const TInplaceEditorFactory *) override
    {
        Calls.push_back("MakeEditor");
        return nullptr;
    }

    TGridSelection Selection{static_cast<ISelectionView &>(*this)};
    std::vector<std::string> Calls;

private:
    TSheetModel &m_model;
};

TEST(EditingViewTest, AnEditOnAModelWithoutAControlRunsItsEventsAndFormulas)
{
    TSheetModel model;
    model.SetOptions(WithOption(model.GetOptions(), vgoEditing, true));
    // The editing object owns its view, and with it the view's selection.
    auto owned = std::make_unique<TBareView>(model);
    TBareView &view = *owned;
    TGridEditing editing{std::move(owned)};

    std::vector<std::string> events;
    const auto log = [&](const char *name) {
        return [&events, &model, name](TObject *sender, int row, int col) {
            EXPECT_EQ(sender, &model) << name;
            events.push_back(std::string(name) + " " + std::to_string(row) + "," + std::to_string(col));
        };
    };
    model.Events().OnShowEditor = log("ShowEditor");
    model.Events().OnUpdateData = log("UpdateData");
    model.Events().OnAfterEdit = log("AfterEdit");
    model.Events().OnSetText = [&](TObject *sender, int row, int col, QString &text) {
        EXPECT_EQ(sender, &model);
        events.push_back("SetText " + std::to_string(row) + "," + std::to_string(col) + " " + text.toStdString());
    };

    view.Selection.SetCurrentQuiet(2, 1);
    editing.BeginEditCurrentCell();
    ASSERT_TRUE(editing.EditorMode());
    EXPECT_FALSE(editing.CanShowEditor());
    editing.SetCellText(1, 2, false, QStringLiteral("=1+2"));
    editing.HideEditor();

    EXPECT_FALSE(editing.EditorMode());
    EXPECT_EQ(events,
              (std::vector<std::string>{"ShowEditor 2,1", "SetText 2,1 =1+2", "UpdateData 2,1", "AfterEdit 2,1"}));
    const TCellInfo *cell = model.GetCell(2, 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->GetText(), QStringLiteral("=1+2"));
    EXPECT_EQ(model.Formulas().Cells().IndexOf(cell), 0) << "the formula joined the list";
    // No window: the view is asked for its focus and focus look, never for
    // an editor.
    EXPECT_EQ(view.Calls,
              (std::vector<std::string>{"RedrawOldFocusCell", "TakeFocus", "RedrawOldFocusCell", "DrawFocusCell"}));
}

} // namespace
