#pragma once

#include <QString>

#include <string>

class TCellInfo;
class TSheetModel;
struct TCellRec;

// Every stored field of a style record, as one line.
QString DescribeStyleRecord(const TCellRec &record);

// Everything a cell holds: its stored text, whether the formula list holds
// it, its style record (every field, the temporary marks included), font,
// pick list, picture, rich text, Loading flag and user data.
QString DescribeCell(TCellInfo &cell);

// The two sheets hold the same cells (the same positions have cell objects,
// described alike), line sizes, formula list and merges, and pass the
// sheet's consistency check; every difference fails with `where`.
void ExpectSameSheets(TSheetModel &actual, TSheetModel &expected, const std::string &where);
