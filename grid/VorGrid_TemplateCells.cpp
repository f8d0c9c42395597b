/*
 * Picks the cells worth saving, writes them as indexed chunks and reads such a chunk back into its
 * cell. Writing walks the flat cell list by title, body and footer range and skips cells that hold
 * nothing but default values. Reading splits a chunk's index into row and column again, so the
 * sheet must already have the row and column counts of the stream's header when the first chunk
 * arrives.
 */
#include "grid/VorGrids.h"

#include "platform/ByteStream.h"
#include "platform/Picture.h"

// The template's cell chunks: which cell slots are written, in what order and
// under which index, and how a chunk reaches its cell.

bool TCustomVorGrid::CellNeedsSaving(TCellInfo *cell, int row, int col)
{
    // An empty slot has no values to compare, but its text may still come from the data set or an
    // OnGetText handler. With a handler attached, no empty slot is skipped.
    if (!cell)
        return m_dataSeam->IsDetailDataCell(row, col) || bool(OnGetText);
    if (cell->HasFont())
        return true;
    if (cell->HasItems() && !cell->GetItems().isEmpty())
        return true;
    if (cell->HasGraphic() && (cell->GetGraphic().Width() != 0 || cell->GetGraphic().Height() != 0))
        return true;
    // Any value other than these; read through the accessors, so a value the
    // cell takes from its column counts as its own.
    const TCellInfo &c = *cell;
    // The back colour is compared with the sheet's present m_color, the rest with fixed values.
    // One difference saves the cell, such as 3 digits instead of 2. A property missing from this
    // list would be lost for a cell that differs in nothing else.
    const bool plain =
        !c.GetReadOnly() && c.GetText().isEmpty() && c.GetHorAlignment() == taLeftJustify &&
        c.GetBackColor() == m_color && c.GetRows() == 1 && c.GetCols() == 1 && !c.GetFixCell() &&
        c.GetLeftText().isEmpty() && c.GetRightText().isEmpty() && c.GetName().isEmpty() && c.GetMask().isEmpty() &&
        c.GetTag().isEmpty() && c.GetHint().isEmpty() && c.GetValueChecked().isEmpty() &&
        c.GetValueUnChecked().isEmpty() && !c.GetWordWrap() && !c.GetAutoHeight() && c.GetCellType() == ctEdit &&
        c.GetBiasColor() == 0 && !c.GetChecked() && c.GetTopLine() && c.GetBottomLine() && c.GetLeftLine() &&
        c.GetRightLine() && c.GetValueType() == vtString && c.GetDigits() == 2 && c.GetThousandSept() &&
        c.GetPasswordChar() == 0 && c.GetMaxLength() == 0 && c.GetDirectInput() && !c.GetLeftFrame() &&
        !c.GetTopFrame() && !c.GetRightFrame() && !c.GetBottomFrame() && !c.GetTileGraphic() && !c.GetStretch() &&
        !c.GetStretchFine() && !c.GetVerticalText() && c.GetLeftFrameWidth() == 1 && c.GetTopFrameWidth() == 1 &&
        c.GetRightFrameWidth() == 1 && c.GetBottomFrameWidth() == 1 && c.GetLeftFrameColor() == 0 &&
        c.GetTopFrameColor() == 0 && c.GetRightFrameColor() == 0 && c.GetBottomFrameColor() == 0 &&
        c.GetLeftFrameStyle() == 0 && c.GetTopFrameStyle() == 0 && c.GetRightFrameStyle() == 0 &&
        c.GetBottomFrameStyle() == 0 && c.GetBiasDirection() == 0 && c.GetBiasWidth() == 1 &&
        c.GetBiasStyle() == 0 && c.GetVerAlignment() == vtaCenter && c.GetTransparentColor() == 0 &&
        !c.GetTransparent() && c.GetComboItemHeight() == 13 && c.GetGraphicHorAlign() == 2 &&
        c.GetGraphicVerAlign() == 2 && c.GetTextLMargin() == 3 && c.GetTextTMargin() == 2 &&
        c.GetTextRMargin() == 4 && c.GetTextBMargin() == 2 && c.GetGraphicLMargin() == 4 &&
        c.GetGraphicTMargin() == 4 && c.GetGraphicRMargin() == 4 && c.GetGraphicBMargin() == 4 &&
        c.GetImageIndex() == -1 && !c.GetCtl3D() && c.GetCursor() == 0 && c.GetItemIndex() == -1 &&
        c.GetIncrement() == 1.0L && c.GetBrushStyle() == 0 && c.GetFontAngle() == 0 && !c.GetTrimZero();
    return !plain;
}

void TCustomVorGrid::WriteCellChunks(ByteStream &out, bool withBodyRows)
{
    const int cellCount = m_cellList.GetCount();
    const int bodyStart = m_titleRows * m_cols;
    // With 10 rows of 4 columns, 2 title rows and 1 footer row, the body starts at slot 8 and the
    // footer at 36. Without body rows the shift is 4 x 3 - 40 = -28, so slot 36 is written as 8.
    const int footerStart = cellCount - m_footerRows * m_cols;
    // Without the body rows the footer rows follow the title rows directly.
    const int footerShift = withBodyRows ? 0 : m_cols * (m_footerRows + m_titleRows) - cellCount;
    // The buffer is shared by all cells and its whole content becomes the payload, so both record
    // writers must leave just the current record in it.
    MemoryStream record;
    const auto writeRange = [&](int first, int end, int shift) {
        for (int index = first; index < end; ++index) {
            // Progress counts slots, not chunks: a cell that is then skipped has been reported
            // too.
            if (OnSaveProgress)
                OnSaveProgress(this, cellCount - 1, index);
            TCellInfo *cell = m_cellList.GetItem(index);
            const int row = IndexToRow(index);
            const int col = IndexToCol(index);
            if (!CellNeedsSaving(cell, row, col))
                continue;
            if (cell)
                cell->WriteCellRecord(record);
            else
                WriteListCellRecord(row, col, record);
            out.WriteInt32(index + shift);
            out.WriteInt32(qint32(record.Size()));
            out.WriteBytes(record.Data());
        }
    };
    writeRange(0, bodyStart, 0);
    if (withBodyRows)
        writeRange(bodyStart, footerStart, 0);
    writeRange(footerStart, cellCount, footerShift);
}

void TCustomVorGrid::ReadCellChunk(int index, ByteStream &payload, int version)
{
    TCellInfo *cell = EnsureCell(IndexToRow(index), IndexToCol(index));
    if (!cell)
        return;
    // The record begins with its four-byte tag, so the cell's reader gets the payload from the
    // first byte.
    payload.SetPosition(0);
    cell->ReadCellRecordFromFile(payload, false);
    // Streams before version 6 get Arial in place of this one font name; a cell without a font of
    // its own is left alone.
    if (version < 6 && cell->HasFont() && cell->GetFont().Name == QLatin1String("MS Sans Serif")) {
        FontData font = cell->GetFont();
        font.Name = QStringLiteral("Arial");
        cell->SetFont(font);
    }
}
