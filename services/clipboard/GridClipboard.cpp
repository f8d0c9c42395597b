/*
 * Moves cells between the sheet and the system clipboard, or hands the command to an open in-place
 * editor. Copy settles on one rectangle first, then writes its formats between one Open and Close.
 * Paste tries its sources in a fixed order: the private block, the editor, text split into cells,
 * and last a single cell's text or rich text. PasteWritesCells makes the same format tests as
 * PasteFromClipboard, so the two must change together.
 */
#include "services/clipboard/GridClipboard.h"

#include <QMetaObject>
#include <QWidget>

#include "model/SheetModel.h"
#include "platform/Clipboard.h"
#include "richtext/VorRichEdit.h"
#include "services/clipboard/CellBlock.h"
#include "services/clipboard/ClipboardText.h"
#include "sheet/GridEditing.h"
#include "sheet/InplaceEditor.h"
#include "sheet/VorGrids.h"

namespace {

const QString BlockFormat = QStringLiteral("VorGridFormat");
const QString CsvFormat = QStringLiteral("CSV");

// The open in-place editor's own clipboard command: the rich-text editor's
// (which keeps its formatting), else the text widget's.
bool EditorCommand(TCustomVorGrid &grid, bool paste)
{
    IInplaceEditor *editor = grid.Editing().OpenEditor();
    QWidget *widget = editor ? editor->Widget() : nullptr;
    if (!widget)
        return false;
    if (auto *rich = dynamic_cast<TVorRichEdit *>(widget)) {
        if (paste)
            rich->PasteFromClipboard();
        else
            rich->CopyToClipboard();
        return true;
    }
    // The call goes by method name, so a widget without such a slot gives false at run time.
    return QMetaObject::invokeMethod(widget, paste ? "paste" : "copy");
}

} // namespace

bool TGridClipboard::CopyToClipboard()
{
    TSheetModel &sheet = m_grid.Model();
    TGridRange block = m_grid.GetSelection();
    if (block.Top < 0 || block.Left < 0 || block.Bottom < 0 || block.Right < 0) {
        if (m_grid.GetEditorMode()) {
            EditorCommand(m_grid, false);
            return true;
        }
        const int row = m_grid.GetCurrentRow();
        const int col = m_grid.GetCurrentCol();
        if (sheet.IsInvalidCell(row, col))
            return false;
        // A covered cell is replaced by its merge master: with (2, 2) merged under (1, 1), the
        // block becomes the single cell (1, 1).
        const TCellInfo *cell = sheet.EnsureCell(row, col);
        if (cell && !cell->IsShownCell() && !sheet.IsInvalidCell(cell->GetMergeMasterRow(), cell->GetMergeMasterCol()))
            block = TGridRange{cell->GetMergeMasterRow(), cell->GetMergeMasterCol(), cell->GetMergeMasterRow(),
                               cell->GetMergeMasterCol()};
        else
            block = TGridRange{row, col, row, col};
    }
    const TClipboardTexts texts = BuildClipboardTexts(sheet, block);
    // Both corners are inclusive, hence the + 1: rows 2 to 4 are 3 rows. The texts are built first
    // because this call gives empty positions a cell object, and ExportText reads those by another
    // path.
    const QByteArray cells =
        SaveCellBlock(sheet, block.Top, block.Left, block.Right - block.Left + 1, block.Bottom - block.Top + 1);
    Clipboard::Open();
    Clipboard::Empty();
    if (!texts.Csv.isEmpty())
        Clipboard::SetData(CsvFormat, CsvBytes(texts.Csv));
    if (!texts.Unicode.isEmpty())
        Clipboard::SetText(texts.Unicode);
    // The tag and the rectangle alone hold no cell.
    if (cells.size() > 21)
        Clipboard::SetData(BlockFormat, cells);
    Clipboard::Close();
    return true;
}

void TGridClipboard::PasteFromClipboard(bool valuesOnly)
{
    TSheetModel &sheet = m_grid.Model();
    const int row = m_grid.GetCurrentRow();
    const int col = m_grid.GetCurrentCol();
    if (sheet.IsInvalidCell(row, col) || !m_grid.HasOption(vgoEditing))
        return;
    if (Clipboard::HasFormat(BlockFormat)) {
        m_grid.HideEditor();
        const QByteArray block = Clipboard::Data(BlockFormat);
        if (block.isEmpty())
            return;
        // Sizes the block brings and the block itself move the pages once.
        TSheetModel::TUpdateGuard bracket(sheet, TSheetModel::TUpdateGuard::TMode::End);
        // A refused block leaves the sheet as it was and ends the paste; the text beside it is not
        // tried.
        if (LoadCellBlock(sheet, block, row, col, !valuesOnly, valuesOnly))
            m_grid.InvalidatePageLines();
        return;
    }
    const QString text = Clipboard::Text();
    // A single copied column has line ends but no TAB in its text, so the CSV format beside it is
    // what marks it as a block.
    const bool textBlock = Clipboard::HasFormat(CsvFormat) || text.contains(QLatin1Char('\t'));
    if (m_grid.GetEditorMode()) {
        // An editor that a click opened and nothing was typed into holds no
        // edit to paste into: a block lands in the cells, as on the sheet.
        if (!textBlock || m_grid.Editing().EditorTyped()) {
            EditorCommand(m_grid, true);
            return;
        }
        m_grid.HideEditor();
    }
    if (textBlock) {
        PasteText(text);
        return;
    }
    TCellInfo *cell = sheet.EnsureCell(row, col);
    if (!cell)
        return;
    if (cell->GetCellType() == ctRichEdit) {
        PasteRichText(text);
        return;
    }
    // Without this test a clipboard that holds no text could empty the cell.
    if (Clipboard::HasText())
        cell->SetText(text);
}

bool TGridClipboard::PasteWritesCells() const
{
    return Clipboard::HasFormat(BlockFormat) || Clipboard::HasFormat(CsvFormat) ||
           Clipboard::Text().contains(QLatin1Char('\t'));
}

void TGridClipboard::PasteText(const QString &text)
{
    TSheetModel &sheet = m_grid.Model();
    const QList<QStringList> lines = SplitPastedText(text);
    TSheetModel::TUpdateGuard bracket(sheet, TSheetModel::TUpdateGuard::TMode::End);
    int row = m_grid.GetCurrentRow();
    for (const QStringList &cells : lines) {
        // The ++row below moves past the row just filled and this call picks the next visible one,
        // so a hidden row uses up no line.
        row = m_grid.NextVisibleRow(row);
        if (!sheet.IsRowVisible(row) || sheet.RowAxis().Size(row) <= 0)
            return; // a hidden row, or past the last one
        int col = m_grid.GetCurrentCol();
        for (const QString &value : cells) {
            col = m_grid.NextVisibleCol(col);
            if (sheet.IsInvalidCell(row, col)) {
                ++col; // the value has no place
                continue;
            }
            // Only the rest of this line is dropped here; the next line starts again at the
            // current column. The row test above ends the whole paste instead, keeping what was
            // written.
            if (!sheet.IsColVisible(col) || sheet.ColAxis().Size(col) <= 0)
                break;
            if (TCellInfo *cell = sheet.EnsureCell(row, col))
                cell->SetText(value);
            ++col;
        }
        ++row;
    }
}

void TGridClipboard::PasteRichText(const QString &text)
{
    TSheetModel &sheet = m_grid.Model();
    TCellInfo *cell = sheet.EnsureCell(m_grid.GetCurrentRow(), m_grid.GetCurrentCol());
    const QByteArray rtf = Clipboard::RichText();
    bool pasted = false;
    // The callback can get a null editor; pasted then stays false and the plain text is stored
    // below.
    sheet.WithCellTextRichEdit([&](ICellRichEdit *editor) {
        if (!editor)
            return;
        // Emptied first, so that loading starts from a blank document whatever the editor held
        // before.
        editor->SetPlainText(QString());
        if (!rtf.isEmpty())
            editor->LoadRtf(rtf);
        else
            editor->SetPlainText(text);
        cell->SaveRichTextFromEditor(editor);
        pasted = true;
    });
    if (!pasted)
        cell->SetText(text);
    sheet.InvalidateCellSpan(cell->GetRow(), cell->GetCol());
}
