#pragma once

// Helpers of the workbook tests: minimal ".xlsx" packages around a sheet's
// XML, and LibreOffice headless as the independent reader and writer of
// workbooks.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

#include "support/zip/ZipBuilder.h"

// The parts of a one-sheet workbook. Empty parts are left out of the
// package.
struct TXlsxParts
{
    QByteArray Sheet;                        // the <sheetData>... inside <worksheet>
    QByteArray SharedStrings;                // the <si> items
    QByteArray Styles;                       // the whole styles part
    QByteArray SheetRels;                    // the <Relationship> items of the sheet
    QList<QPair<QString, QByteArray>> Extra; // further parts by name
    QByteArray SheetPart;                    // the whole sheet part, in place of Sheet
};
QByteArray MinimalXlsx(const TXlsxParts &parts);
// The whole worksheet part around a body.
QByteArray WorksheetXml(const QByteArray &body);

// LibreOffice headless (soffice); the tests that need it skip without it.
bool LibreOfficeAvailable();
// Converts input into outDir with the filter ("csv:...", "xlsx", "xls:MS
// Excel 97"); the path of the result, empty on failure.
QString LibreOfficeConvert(const QString &input, const QString &filter, const QString &outDir);
// The cells of a workbook's first sheet as LibreOffice shows them, by way
// of a CSV file (UTF-8, quoted fields).
QList<QStringList> LibreOfficeCells(const QString &workbook, const QString &outDir);
QList<QStringList> ParseCsv(const QString &text);
