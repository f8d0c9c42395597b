#pragma once

#include <functional>

class TCustomVorGrid;

// What the view's keys, title bars and menus ask of the data services that
// needs a window: the clipboard and the filter dialogs of a column. This
// base has none (nothing is copied, pasted or confirmed); the data services
// install their own (TCustomVorGrid::SetViewCommands). The row changes
// themselves go through the model's TGridDataMutation.
//
// Thread contract: the user-interface thread only; a command may run modal
// dialogs (through the prompts object) with the view as their owner.
class TGridViewCommands
{
public:
    virtual ~TGridViewCommands() = default;

    // Copies grid's selection (or the open editor's text) to the clipboard;
    // true once it is there. A cut clears only what a copy that answered true
    // put there: without a clipboard service the copy says so and answers
    // false.
    virtual bool CopyToClipboard(TCustomVorGrid &grid);
    // Pastes the clipboard at grid's current cell (valuesOnly: the texts of
    // copied cells only).
    virtual void PasteFromClipboard(TCustomVorGrid &grid, bool valuesOnly) {}
    // Whether a paste at grid's current cell writes cells (copied cells, or
    // a block of text that is split into cells) rather than text into the
    // cell's open editor.
    virtual bool PasteWritesCells(TCustomVorGrid &grid) { return false; }
    // Runs the top-10 (kind 1) or custom (kind 2) filter dialog for column
    // col of grid, which stores its choices in the column; true when
    // confirmed.
    virtual bool RunFilterDialog(TCustomVorGrid &grid, int col, int kind) { return false; }
};

// Every sheet control receives its services from the data services, which
// sit above the sheet: they register a set-up here while the program starts
// (a program that links them needs no call of its own), and each control
// made from then on runs every set-up once it stands, to install its view
// commands and its model's data seams. A program without the data services
// has sheets without them.
using TGridServicesSetup = std::function<void(TCustomVorGrid &grid)>;
void RegisterGridServices(TGridServicesSetup setup);
// Run by the control's construction.
void SetUpGridServices(TCustomVorGrid &grid);
