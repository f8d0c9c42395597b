#pragma once

#include "model/SheetModel.h"

// Switches one option of the sheet, leaving the others as they are.
inline void SetOption(TSheetModel &sheet, TVorGridOption option, bool on)
{
    sheet.SetOptions(WithOption(sheet.GetOptions(), option, on));
}
