#pragma once

#include <memory>

class IEditingView;
class IKeyboardView;
class IMouseView;
class TCustomVorGrid;
class TSheetObserver;

// The control's side of the interfaces of its keyboard, mouse and editing
// (VorGrid_Interaction.cpp).
std::unique_ptr<IKeyboardView> MakeKeyboardView(TCustomVorGrid &grid);
std::unique_ptr<IMouseView> MakeMouseView(TCustomVorGrid &grid);
// listener: the grid as its sheet's listener.
std::unique_ptr<IEditingView> MakeEditingView(TCustomVorGrid &grid, TSheetObserver &listener);
