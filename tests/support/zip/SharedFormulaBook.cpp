#include "support/zip/SharedFormulaBook.h"

#include <algorithm>

#include "support/zip/ZipBuilder.h"

QByteArray SharedFormulaWorkbook(int cells, int formulaChars, int columns)
{
    columns = std::clamp(columns, 1, 25);
    QByteArray formula = "A1";
    while (formula.size() + 3 <= formulaChars)
        formula += "+A1";
    const int lastRow = (cells + 1 + columns - 1) / columns; // the master takes the first place
    const QByteArray lastColumn(1, char('A' + columns));
    QByteArray sheet = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
                       "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><f t=\"shared\" ref=\"B1:" +
                       lastColumn + QByteArray::number(lastRow) + "\" si=\"0\">" + formula + "</f></c>";
    // Rows and cells without a reference follow the one before: a row's
    // first cell is column A, left empty.
    const QByteArray child = "<c><f t=\"shared\" si=\"0\"/></c>";
    sheet.reserve(sheet.size() + qsizetype(cells) * (child.size() + 16) / columns + qsizetype(cells) * child.size());
    int inRow = 1;
    for (int i = 0; i < cells; ++i) {
        if (inRow == columns) {
            sheet += "</row><row><c/>";
            inRow = 0;
        }
        sheet += child;
        ++inRow;
    }
    sheet += "</row></sheetData></worksheet>";

    TZipBuilder zip;
    zip.Add(QStringLiteral("_rels/.rels"),
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"r\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
            "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    zip.Add(QStringLiteral("xl/workbook.xml"),
            "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
            "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"r1\"/></sheets></workbook>");
    zip.Add(QStringLiteral("xl/_rels/workbook.xml.rels"),
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"r1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
            "worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>");
    zip.Add(QStringLiteral("xl/worksheets/sheet1.xml"), sheet);
    return zip.Bytes();
}
