#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "model/GridTypes.h"

class TSheetModel;

// The two text forms of copied cells, row by row: the Unicode text (cells
// separated by TAB) and the CSV text (each cell in double quotes, a double
// quote inside doubled, cells separated by ","); every row, the last one
// too, ends in CR LF.
struct TClipboardTexts
{
    QString Unicode;
    QString Csv;
};
TClipboardTexts BuildClipboardTexts(const TSheetModel &sheet, const TGridRange &block);

// The CSV form's bytes: UTF-16LE without a byte-order mark.
QByteArray CsvBytes(const QString &csv);

// Pasted text as lines of cells. A line ends at CR LF (or a lone LF) outside
// quotes, a cell at a TAB outside quotes. A double quote at the start of a
// cell opens a quoted cell, in which a doubled quote is one quote and TAB,
// CR and LF are text; the quote after it closes it. A double quote anywhere
// else is text (17" stays 17"). The text after the last line end is a line
// when it is not empty, the text after a line's last TAB a cell when it is
// not empty.
QList<QStringList> SplitPastedText(const QString &text);
