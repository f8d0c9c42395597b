#pragma once

#include <QString>

#include "platform/CutCells.h"

struct TWorkbookImportResult;

// What a save, an export or an import kept only in part, told to the user:
// the file, then one line for each of the first cells (which cell, what of
// it, the limit) and how many more there are.
QString SaveCutText(const QString &path, const TCutCells &cut);
QString ExportCutText(const QString &path, const TCutCells &cut);
QString ImportCutText(const QString &path, const TCutCells &cut);

// What a damaged workbook's import read, told to the user: the file, that
// its damaged part was not read, and the first cells whose formula the
// damage took (they hold their values), and those whose value or comment
// it cut short (none of it was kept).
QString ImportDamageText(const QString &path, const TWorkbookImportResult &result);
