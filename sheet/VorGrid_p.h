#pragma once

#include <memory>

class IEditingView;
class IKeyboardView;
class IMouseView;
class TCustomVorGrid;

// The control's side of the interfaces of its keyboard, mouse and editing
// (VorGrid_Interaction.cpp).
std::unique_ptr<IKeyboardView> MakeKeyboardView(TCustomVorGrid &grid);
std::unique_ptr<IMouseView> MakeMouseView(TCustomVorGrid &grid);
std::unique_ptr<IEditingView> MakeEditingView(TCustomVorGrid &grid);
