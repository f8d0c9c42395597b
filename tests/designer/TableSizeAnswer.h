#pragma once

#include "inspector/InsertCountForm.h"
#include "inspector/TableRCForm.h"
#include "platform/Prompts.h"

#include <QLineEdit>
#include <QPushButton>

// Answers the new-sheet dialog (新建) with a size, as the user types it.
inline ScriptedPrompts::DialogScript TableSize(int rows, int cols)
{
    return [rows, cols](QDialog &dialog) {
        auto &size = static_cast<TfrmTableRC &>(dialog);
        size.edtRows->setText(QString::number(rows));
        size.edtCols->setText(QString::number(cols));
        size.btnOK->click();
        return size.result();
    };
}

// Answers the count dialog of 插入多行 and the other several-lines commands
// with a count, as the user types it.
inline ScriptedPrompts::DialogScript InsertCount(int count)
{
    return [count](QDialog &dialog) {
        auto &ask = static_cast<TdlgInsertCount &>(dialog);
        ask.edtCount->setText(QString::number(count));
        ask.btnOK->click();
        return ask.result();
    };
}
