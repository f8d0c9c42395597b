#pragma once

#include <QString>

#include <vector>

// The text a workbook cell shows: its value under the cell's number format
// code (the codes of the ".xlsx" format: up to four sections for positive,
// negative, zero and text, with conditions, colours and locale tags, digit
// placeholders 0 # ?, grouping, scaling, percent, exponents, literal texts
// and dates and times). Colours, fill characters and widths are dropped:
// only the characters are made. Number text never follows the machine's
// locale.
class TNumberFormat
{
public:
    TNumberFormat();
    explicit TNumberFormat(const QString &code);
    ~TNumberFormat();
    TNumberFormat(const TNumberFormat &);
    TNumberFormat &operator=(const TNumberFormat &);

    // date1904: the workbook counts days from 1904-01-01.
    QString Format(double value, bool date1904 = false) const;
    QString FormatText(const QString &text) const;
    // The format shows dates or times (its first section does).
    bool IsDateTime() const;

    struct TSection;

private:
    std::vector<TSection> m_sections;
};

// The code of a built-in format number (0 .. 58 as the format assigns them,
// with the Chinese forms of the locale-dependent ones and "yyyy-mm-dd" as
// the short date); "General" for numbers without one.
QString BuiltinNumberFormat(int id);
