#pragma once

#include "sheet/VorGrids.h"

// The designer's sheet: the published sheet with the clipboard service, so
// that Ctrl+C, Ctrl+V and Ctrl+X on the sheet and the designer's copy and
// paste commands carry cells through the system clipboard.
class TDesignGrid : public TVorGrid
{
public:
    explicit TDesignGrid(QWidget *parent = nullptr);

    bool CopyToClipboard() override;
    void PasteFromClipboard(bool valuesOnly) override;
};
