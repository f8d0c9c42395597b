#include "support/zip/SharedFormulaBook.h"

#include "support/zip/ZipBuilder.h"

QByteArray SharedFormulaWorkbook(int cells, int formulaChars)
{
    QByteArray formula = "A1";
    while (formula.size() + 3 <= formulaChars)
        formula += "+A1";
    QByteArray sheet = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
                       "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><f t=\"shared\" ref=\"B1:B" +
                       QByteArray::number(cells + 1) + "\" si=\"0\">" + formula + "</f></c></row>";
    // Rows and cells without a reference follow the one before: each row's
    // second cell is column B.
    const QByteArray row = "<row><c/><c><f t=\"shared\" si=\"0\"/></c></row>";
    sheet.reserve(sheet.size() + qsizetype(cells) * row.size() + 64);
    for (int i = 0; i < cells; ++i)
        sheet += row;
    sheet += "</sheetData></worksheet>";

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
