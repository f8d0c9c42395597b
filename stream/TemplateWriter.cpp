#include "stream/Template.h"

#include "model/CellRefs.h"
#include "model/SheetModel.h"
#include "stream/CellRecord.h"
#include "stream/Template_p.h"

#include "platform/ByteStream.h"
#include "platform/picture/Picture.h"

// The template's cell chunks: which cell slots are written, in what order and
// under which index, and how a chunk reaches its cell.

bool TTemplateWriter::CellNeedsSaving(const TSheetModel &sheet, TCellInfo *cell, int row, int col)
{
    if (!cell)
        return sheet.DataSeam().IsDetailDataCell(row, col) || bool(sheet.Events().OnGetText);
    if (cell->HasFont())
        return true;
    if (cell->HasItems() && !cell->GetItems().isEmpty())
        return true;
    if (cell->HasGraphic() && (cell->GetGraphic().Width() != 0 || cell->GetGraphic().Height() != 0))
        return true;
    // Any value other than these; read through the accessors, so a value the
    // cell takes from its column counts as its own.
    const TCellInfo &c = *cell;
    const bool plain =
        !c.GetReadOnly() && c.GetText().isEmpty() && c.GetHorAlignment() == taLeftJustify &&
        c.GetBackColor() == sheet.GetColor() && c.GetRows() == 1 && c.GetCols() == 1 && !c.GetFixCell() &&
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
        c.GetBottomFrameStyle() == 0 && c.GetBiasDirection() == 0 && c.GetBiasWidth() == 1 && c.GetBiasStyle() == 0 &&
        c.GetVerAlignment() == vtaCenter && c.GetTransparentColor() == 0 && !c.GetTransparent() &&
        c.GetComboItemHeight() == 13 && c.GetGraphicHorAlign() == 2 && c.GetGraphicVerAlign() == 2 &&
        c.GetTextLMargin() == 3 && c.GetTextTMargin() == 2 && c.GetTextRMargin() == 4 && c.GetTextBMargin() == 2 &&
        c.GetGraphicLMargin() == 4 && c.GetGraphicTMargin() == 4 && c.GetGraphicRMargin() == 4 &&
        c.GetGraphicBMargin() == 4 && c.GetImageIndex() == -1 && !c.GetCtl3D() && c.GetCursor() == 0 &&
        c.GetItemIndex() == -1 && c.GetIncrement() == 1.0L && c.GetBrushStyle() == 0 && c.GetFontAngle() == 0 &&
        !c.GetTrimZero();
    return !plain;
}

void TTemplateWriter::WriteCellChunks(TByteSink &out, bool withBodyRows)
{
    const int cols = m_sheet.GetCols();
    const int cellCount = m_sheet.GetCellList().GetCount();
    const int bodyStart = m_sheet.GetTitleRows() * cols;
    const int footerStart = cellCount - m_sheet.GetFooterRows() * cols;
    // Without the body rows the footer rows follow the title rows directly.
    const int footerShift = withBodyRows ? 0 : cols * (m_sheet.GetFooterRows() + m_sheet.GetTitleRows()) - cellCount;
    const TSaveProgressEvent &progress = m_sheet.Events().OnSaveProgress;
    TRecordCuts cuts;
    const auto writeRange = [&](int first, int end, int shift) {
        for (int index = first; index < end; ++index) {
            if (progress)
                progress(m_sheet.Sender(), cellCount - 1, index);
            TCellInfo *cell = m_sheet.GetCellList().GetItem(index);
            const int row = m_sheet.IndexToRow(index);
            const int col = m_sheet.IndexToCol(index);
            if (!CellNeedsSaving(m_sheet, cell, row, col))
                continue;
            // The record goes straight after its index and a length field,
            // which is filled in once the record's size is known.
            out.Int32(index + shift);
            const qsizetype lengthAt = out.Size();
            out.Int32(0);
            cuts.clear();
            if (cell)
                AppendCellRecord(*cell, out, &cuts);
            else
                AppendListCellRecord(m_sheet, row, col, out, &cuts);
            for (const TRecordCut &cut : cuts)
                m_cut.Add(row, col, cut.Part, MaxStreamTextLength, cut.Kept);
            const qint64 length = out.Size() - lengthAt - 4;
            CheckChunkLength(length, QStringLiteral("单元格 %1 ").arg(CellName(row, col)));
            out.PatchInt32(lengthAt, qint32(length));
            out.Boundary();
        }
    };
    writeRange(0, bodyStart, 0);
    if (withBodyRows)
        writeRange(bodyStart, footerStart, 0);
    writeRange(footerStart, cellCount, footerShift);
}
