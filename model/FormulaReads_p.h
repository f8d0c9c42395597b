#pragma once

// The reads of referenced positions that a range repeats for every cell,
// inline: the operand reader's common paths and a list's number. Only the
// formula files include this.

#include <cmath>

#include "model/Formula_p.h"
#include "model/SheetModel.h"
#include "model/VorColumn.h"
#include "platform/text/NumberText.h"

// What a number's 15-digit text reads back as, as the evaluator reads its
// digits (the sign stands outside them). Whole numbers below 10^15 and short
// decimals read from texts are their own 15-digit form.
inline double OperandMagnitude(const TOperand &operand)
{
    const double magnitude = std::fabs(operand.Value);
    if (operand.Short || (magnitude < 1e15 && double(qint64(magnitude)) == magnitude))
        return magnitude;
    return RoundTo15Digits(magnitude);
}

inline bool TOperandReader::RowReads(int row) const
{
    if (m_sheet.IsInvalidRow(row))
        return false;
    if (!m_readsHidden && m_sheet.RowAxis().Size(row) < 1)
        return false;
    const TRowInfo *record = m_sheet.GetRowInfo(row);
    return !record || (record->Kind != 1 && record->Kind != 2);
}

inline void TOperandReader::ReadAt(int row, int col, TOperand &operand) const
{
    operand.Kind = TOperand::Nothing;
    operand.PlainText = false;
    operand.Short = false;
    TCellInfo *cell = m_sheet.GetCell(row, col);
    if (!m_store) {
        ReadAfresh(cell, row, col, operand);
        return;
    }
    // A sheet that binds no field: a position without a cell reads as empty,
    // a cell shows its own text (nothing when it names a field), and its
    // type is its own or its column's.
    if (!cell) {
        operand.Kind = TOperand::Empty;
        return;
    }
    if (!cell->IsShownCell())
        return;
    TCellType type;
    if (const TCellRec *rec = cell->GetStyleRecord()) {
        if (rec->HasFieldName()) {
            operand.Kind = TOperand::Empty;
            return;
        }
        type = TCellType(rec->Format(fmCellType));
    } else {
        const TVorColumn *column = m_sheet.GetColumn(col);
        type = column ? column->GetCellType() : ctEdit;
    }
    if (type == ctRichEdit) {
        ReadAfresh(cell, row, col, operand);
        return;
    }
    const TStoredOperand &stored = m_store->Get(row, col, cell->GetStoredText());
    switch (stored.Kind) {
    case TStoredOperand::Unknown:
    case TStoredOperand::Empty:
        operand.Kind = TOperand::Empty;
        return;
    case TStoredOperand::Number:
        operand.Kind = TOperand::Number;
        operand.Value = stored.Value;
        operand.Short = stored.Short;
        return;
    case TStoredOperand::Text:
    case TStoredOperand::BadText:
    case TStoredOperand::Formula:
        break;
    }
    ReadStoredText(cell, row, col, stored, operand);
}

inline bool TOperandList::Add(const TOperand &operand)
{
    switch (operand.Kind) {
    case TOperand::Nothing:
        return true;
    case TOperand::Empty:
        Values.emplace_back();
        HasEmpty = true;
        return true;
    case TOperand::Number: {
        const double magnitude = OperandMagnitude(operand);
        if (!std::isfinite(magnitude))
            return false;
        if (magnitude != std::fabs(operand.Value))
            Read.emplace_back(Values.size(), operand.Value);
        // "(-x)" is 0 - x.
        Values.push_back(Variant::FromDouble(operand.Value < 0 ? 0.0 - magnitude : magnitude));
        return true;
    }
    case TOperand::Text:
        break;
    }
    return false;
}
