#pragma once

#include <QString>

class TCustomVorGrid;

// Copy and paste of a sheet control's cells through the system clipboard.
// One copy puts three formats at once: the cells' texts as Unicode text, the
// "CSV" form and the private cell block ("VorGridFormat", CellBlock.h).
// Pasting prefers the private block, then splits text into cells. While an
// in-place editor is open, copy and paste act on the editor (the paste only
// when no private block waits).
class TGridClipboard
{
public:
    explicit TGridClipboard(TCustomVorGrid &grid) : m_grid(grid) {}

    // Copies the selection, else the current cell (a covered cell's merge
    // master), else nothing; true when something went to the clipboard.
    bool CopyToClipboard();
    // Pastes at the current cell; nothing without one or without vgoEditing.
    // valuesOnly: only the texts of private-block records (else whole
    // records, column widths and row heights included).
    void PasteFromClipboard(bool valuesOnly);
    // The clipboard holds copied cells or a block of text to split into
    // cells: pasted, it writes cells, even over an editor that a click
    // opened and nothing was typed into.
    bool PasteWritesCells() const;

private:
    void PasteText(const QString &text);
    void PasteRichText(const QString &text);

    TCustomVorGrid &m_grid;
};
