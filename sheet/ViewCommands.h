#pragma once

class TCustomVorGrid;

// What the view's title bars and menus ask of the data services that needs a
// window: the filter dialogs of a column. This base has none (nothing is
// confirmed); the data services install their own
// (TCustomVorGrid::SetViewCommands). The row changes themselves go through
// the model's TGridDataMutation.
//
// Thread contract: the user-interface thread only; a command may run modal
// dialogs (through the prompts object) with the view as their owner.
class TGridViewCommands
{
public:
    virtual ~TGridViewCommands() = default;

    // Runs the top-10 (kind 1) or custom (kind 2) filter dialog for column
    // col of grid, which stores its choices in the column; true when
    // confirmed.
    virtual bool RunFilterDialog(TCustomVorGrid &grid, int col, int kind) { return false; }
};
