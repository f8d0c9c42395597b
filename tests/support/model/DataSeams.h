#pragma once

// Data binding answers for sheets without a dataset.

#include "model/DataBinding.h"

// The rows are grouped (the services that group refuse structural changes).
class GroupedSeam : public TGridDataBinding
{
public:
    bool IsGrouped() const override { return true; }
};

// Grouped over the rows First .. Last, inclusive.
class GroupedRowsSeam : public TGridDataBinding
{
public:
    GroupedRowsSeam(int first, int last) : First(first), Last(last) {}
    int First;
    int Last;
    bool IsGrouped() const override { return true; }
    bool GroupedRowRange(int &first, int &last) const override
    {
        first = First;
        last = Last;
        return true;
    }
};

// An active dataset that holds records feeds the sheet.
class BoundSeam : public TGridDataBinding
{
public:
    bool HasActiveDataSet() const override { return true; }
    bool DataSetHoldsRecords() const override { return true; }
};
