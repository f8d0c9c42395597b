#pragma once

#include "designer/pages/InspectorPage.h"

#include "model/GridTypes.h"

#include <functional>
#include <vector>

class TVorGrid;

// The page of the sheet as a whole ("表格"): colours, counts, default sizes,
// background, font, margins and spaces, and the sheet's option flags. Its
// setters write the sheet's own properties through its accessors, without a
// current cell and without an update bracket.
class TGridPage : public TInspectorPage
{
public:
    using TApply = std::function<void(TVorGrid &grid)>;
    // One sheet property: the lower-case name the dispatcher compares, the
    // name the loader writes under, how the value is read and written.
    struct TProperty
    {
        const char *Key;
        const char *LoadName;
        QVariant (*Get)(const TVorGrid &grid);
        TApply (*Make)(const QVariant &value);
    };

    explicit TGridPage(TDesignContext &context);

    std::vector<TRowSpec> Rows() const override;
    // Applies the edited row, then shows what the sheet holds in it.
    void Change(int index) override;
    void LoadNames(const QStringList &names) override;

    static const std::vector<TProperty> &Properties();
    // The option rows' names ("vgoShadow" ...), in ordinal order.
    static QString OptionName(TVorGridOption option);
    // The value of one loaded name for the sheet (options by their "vgo" names).
    static QVariant GridValue(const TVorGrid &grid, const QString &name);

    // Writes every property and every option of the sheet into the page.
    void Load();
    // Runs the setter of a lower-case name (options under the plain and the
    // "vgo" name); false for a name without one. Sets Modified after a change.
    bool Apply(const QString &name, const QVariant &value);
    // Called after the unit changed: the Cell and Column pages and this page
    // show sizes in the unit and are loaded again.
    std::function<void()> OnUnitChanged;

    void EditGridFont();
    void EditGridBackGround();

private:
    // Cols and Rows refuse a count the sheet cannot hold, naming the
    // largest it can, and ask before they clear the sheet.
    void ApplyCount(const QVariant &value, bool columns);
};
