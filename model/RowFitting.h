#pragma once

#include <QString>

#include <functional>
#include <memory>

class TSheetModel;

// Rows whose cells have AutoHeight grow or shrink to the height of their
// text. A position is fitted when it has a cell object that is not covered
// by a merge and has AutoHeight (its own, else its column's), or when it has
// no cell object and its column has AutoHeight.
//
// A row that grouping or filtering hid stays hidden: fitting only changes the
// height it will show with again.
class TRowFitting
{
public:
    // Pixels that the text of a position needs in its cell.
    using TMeasure = std::function<int(int row, int col, const QString &text)>;

    // Measures with a text-height measurer of its own until SetMeasure
    // gives another (the sheet's text layout).
    explicit TRowFitting(TSheetModel &sheet);
    ~TRowFitting();
    TRowFitting(const TRowFitting &) = delete;
    TRowFitting &operator=(const TRowFitting &) = delete;

    void SetMeasure(TMeasure measure);

    bool IsFitted(int row, int col) const;
    // The height the fitted position needs: its display text measured,
    // negative answers counting as 0.
    int NeededHeight(int row, int col);
    // Sets the row's height to the tallest needed height of its fitted
    // positions; true when the height changed. Nothing without a fitted
    // position.
    bool AutoFitRowHeight(int row);
    // Every row whose position in column col is fitted gets that position's
    // needed height; the rows are laid out once at the end (also after an
    // error). True when any height changed.
    bool AutoFitRowsOfColumn(int col);

private:
    // Applies a fitted height: a shown row through the sheet's height setter,
    // a hidden one by its stored height alone.
    void ApplyHeight(int row, int pixels);

    TSheetModel &m_sheet;
    TMeasure m_measure;
};
