#pragma once

// A small workbook that once cost gigabytes: one shared formula of about
// formulaChars characters ("A1+A1+..."), written at B1, shared by the
// given number of cells below it (B2, B3, ...), each naming it by its index
// alone. 64,000 cells of a formula of 8,000 characters make a file of about
// 9 KB; every cell's formula, moved to its row, is twice as long.
#include <QByteArray>

QByteArray SharedFormulaWorkbook(int cells, int formulaChars);
