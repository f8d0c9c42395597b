#pragma once

// A small workbook that once cost gigabytes: one shared formula of about
// formulaChars characters ("A1+A1+..."), written at B1, shared by the
// given number of cells after it, each naming it by its index alone. They
// fill the columns from B on, columns to a row: B2, B3 ... with one column,
// C1, D1, B2, C2, D2 ... with three. A1 holds 1. 64,000 cells of a formula
// of 8,000 characters make a file of about 9 KB; every cell's formula,
// moved to its place, is as long or longer (from row 10 on).
#include <QByteArray>

QByteArray SharedFormulaWorkbook(int cells, int formulaChars, int columns = 1);
