#pragma once

#include <memory>

class IKeyboardView;
class TCustomVorGrid;

// The control's side of the keyboard's interface (VorGrid_Interaction.cpp).
std::unique_ptr<IKeyboardView> MakeKeyboardView(TCustomVorGrid &grid);
