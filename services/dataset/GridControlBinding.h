#pragma once

class TCustomVorGrid;
class TDataSetBinding;

// Binds a sheet control: the binding of its model (installed when it has
// none), with the control moving its current cell, its editor and its scroll
// position for the binding. The binding keeps the control's part for its
// lifetime.
TDataSetBinding &BindGridControl(TCustomVorGrid &grid);
