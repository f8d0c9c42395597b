#pragma once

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
