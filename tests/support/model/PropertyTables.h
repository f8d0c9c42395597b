#pragma once

// Round trips compare two sheets, cells or columns property by property. Each
// class has one table of its stored properties, (name, getter) pairs, and one
// generic comparison walks it: a failure names the property that differs.

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>
#include <string>
#include <vector>

class TCellInfo;
class TSheetModel;
class TVorColumn;

// One stored property: its name and its value in one text form, so that one
// table holds properties of every type. Getters create nothing on the object
// they read.
template <class T>
struct TProperty
{
    const char *Name;
    std::function<std::string(const T &)> Get;
};

// The sheet's settings that a template stores (its lines and columns are
// compared by ExpectSameSheet).
const std::vector<TProperty<TSheetModel>> &SheetSettingProperties();
// Everything a cell record stores of a cell.
const std::vector<TProperty<TCellInfo>> &CellProperties();
// Everything a column record stores of a column; its right edge belongs to the
// sheet's layout (ExpectSameSheet compares it).
const std::vector<TProperty<TVorColumn>> &ColumnProperties();

template <class T>
void ExpectSameProperties(const std::vector<TProperty<T>> &table, const T &expected, const T &actual)
{
    for (const TProperty<T> &property : table)
        EXPECT_EQ(property.Get(actual), property.Get(expected)) << property.Name;
}

// The names of the properties in which the two objects differ, in table order.
template <class T>
QStringList DifferingProperties(const std::vector<TProperty<T>> &table, const T &a, const T &b)
{
    QStringList names;
    for (const TProperty<T> &property : table) {
        if (property.Get(a) != property.Get(b))
            names.append(QString::fromLatin1(property.Name));
    }
    return names;
}

void ExpectSameCell(const TCellInfo &expected, const TCellInfo &actual);
void ExpectSameColumn(const TVorColumn &expected, const TVorColumn &actual);
// Sizes, row records (but their record numbers), columns with their right
// edges, and every setting.
void ExpectSameSheet(const TSheetModel &expected, const TSheetModel &actual);
