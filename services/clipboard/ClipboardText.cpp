/*
 * Writes a cell range as two texts in one pass, and splits pasted text back into lines of cells
 * with a small state machine. BuildClipboardTexts asks ExportText once per cell and adds the
 * answer to both forms; CsvBytes lays out the CSV form for the clipboard. SplitPastedText knows
 * TAB and gives commas no meaning, so it reads the Unicode form, not the CSV one.
 */
#include "services/clipboard/ClipboardText.h"

#include "model/SheetModel.h"
#include "services/common/ListTexts.h"

TClipboardTexts BuildClipboardTexts(const TSheetModel &sheet, const TGridRange &block)
{
    TClipboardTexts texts;
    for (int row = block.Top; row <= block.Bottom; ++row) {
        for (int col = block.Left; col <= block.Right; ++col) {
            const QString text = ExportText(sheet, row, col);
            const bool lastCol = col == block.Right;
            texts.Unicode += text;
            texts.Unicode += lastCol ? QStringLiteral("\r\n") : QStringLiteral("\t");
            // Straight from the wide text: every character survives.
            QString quoted = text;
            // The text 17" becomes "17""" in the CSV form.
            quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
            texts.Csv += QLatin1Char('"') + quoted + QLatin1Char('"');
            texts.Csv += lastCol ? QStringLiteral("\r\n") : QStringLiteral(",");
        }
    }
    return texts;
}

QByteArray CsvBytes(const QString &csv)
{
    QByteArray bytes;
    // Each UTF-16 unit takes two bytes, low byte first on any machine.
    bytes.resize(csv.size() * 2);
    char *out = bytes.data();
    for (QChar c : csv) {
        *out++ = char(c.unicode() & 0xFF);
        *out++ = char(c.unicode() >> 8);
    }
    return bytes;
}

QList<QStringList> SplitPastedText(const QString &text)
{
    QList<QStringList> lines;
    QStringList cells;
    QString cell;
    bool cellHasText = false; // the cell's raw text is not empty (quotes count)
    bool lineHasText = false;
    bool quoted = false;
    const qsizetype n = text.size();
    const auto endCell = [&] {
        cells.append(cell);
        cell.clear();
        cellHasText = false;
    };
    const auto endLine = [&] {
        // Only a started cell is added: a line of a, TAB gives one cell, but a, TAB, "" gives two,
        // since the quotes set cellHasText. An empty line stays an empty list.
        if (cellHasText)
            endCell();
        lines.append(cells);
        cells.clear();
        cell.clear();
        cellHasText = lineHasText = false;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                    cell += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cell += c;
            }
            continue;
        }
        // After a closing quote cellHasText is still set, so a further quote is text: "a"b" gives
        // ab".
        if (c == QLatin1Char('"') && !cellHasText) {
            quoted = true;
            cellHasText = lineHasText = true;
            continue;
        }
        if (c == QLatin1Char('\t')) {
            endCell();
            lineHasText = true;
            continue;
        }
        if (c == QLatin1Char('\n') || (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))) {
            if (c == QLatin1Char('\r'))
                ++i;
            endLine();
            continue;
        }
        cell += c;
        cellHasText = lineHasText = true;
    }
    // Text ending in CR LF adds no empty line here; a quote left open runs to the end.
    if (lineHasText)
        endLine();
    return lines;
}
