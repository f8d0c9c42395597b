#pragma once

#include "sheet/VorGrids.h"

#include <functional>

// The designer's sheet: the published sheet with the clipboard service, so
// that Ctrl+C, Ctrl+V and Ctrl+X on the sheet and the designer's copy and
// paste commands carry cells through the system clipboard.
class TDesignGrid : public TVorGrid
{
public:
    explicit TDesignGrid(QWidget *parent = nullptr);

    bool CopyToClipboard() override;
    // Every paste, from the keys or from a command, runs through BulkChange.
    void PasteFromClipboard(bool valuesOnly) override;

    // While the sheet paints, rows that size themselves to their text are
    // fitted: such a change of height is the sheet's, not the user's.
    bool Painting() const { return m_painting > 0; }

    // The sheet's own keys insert and delete rows (Insert, Ctrl+Delete)
    // without any event of the sheet's: the designer learns of it here.
    std::function<void()> OnKeyChangedLines;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int m_painting = 0;
};
