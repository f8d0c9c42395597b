#pragma once

#include "designer/pages/InspectorPage.h"

#include <functional>
#include <vector>

class TCellInfo;

// The page of the sheet's current cell ("单元格"): its rows, the values
// written into them, the dispatcher that turns an edited row into a change of
// the current cell or of every selected cell, and the font, picture and
// item-list editors.
class TCellPage : public TInspectorPage
{
public:
    // Which cells a setter reaches.
    enum class TScope : quint8 {
        Family,     // the current cell, then every selected cell, in one update bracket
        NoBracket,  // the same cells without the bracket (each repaints itself)
        Current,    // the current cell only, never the selection
        ImageIndex, // Family, with the bracket only while the sheet has an image list
    };
    // A setter converts the row's value once (EConvertError before anything
    // changes) and answers what to do to each cell.
    using TApply = std::function<void(TCellInfo &cell)>;
    struct TSetter
    {
        const char *Name; // lower case, as compared with the row's name
        TScope Scope;
        TApply (*Make)(const QVariant &value);
    };
    // A property written into the page by the loader.
    struct TLoadedValue
    {
        const char *Name;
        QVariant (*Get)(TCellInfo &cell);
    };

    explicit TCellPage(TDesignContext &context);

    std::vector<TRowSpec> Rows() const override;
    void Change(int index) override;
    void LoadNames(const QStringList &names) override;

    // The dispatcher's table, in its comparison order.
    static const std::vector<TSetter> &Setters();
    // What the loader writes, in its order (Text twice).
    static const std::vector<TLoadedValue> &LoadedValues();
    // The value of one loaded property of a cell (invalid for other names).
    static QVariant CellValue(TCellInfo &cell, const QString &name);

    // Writes every property of cell into the page (no repaint).
    void Load(TCellInfo &cell);
    // Runs the setter of a lower-case property name with value; false for a
    // name without a setter. Does nothing while InspectorLoading is set.
    bool Apply(const QString &name, const QVariant &value);

    // The "..." editors of the Font, Graphic and Items rows.
    void EditCellFont();
    void EditCellGraphic();
    void EditCellItems();

private:
    // The current cell, or the box "必须选择一个或多个单元格" and null.
    bool RequireCurrentCell();
    // Runs apply on the cells the scope reaches; afterCurrent runs once the
    // current cell has its value (the tool bar follows the alignment).
    void Walk(TScope scope, const TApply &apply, const std::function<void()> &afterCurrent = {});
};
