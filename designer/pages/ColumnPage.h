#pragma once

#include "designer/pages/InspectorPage.h"

#include <functional>
#include <vector>

class TVorColumn;

// The page of the current cell's column: the column's default cell
// attributes, width, visibility, title and data binding. Its tab is never
// shown, yet the designer keeps it loaded; its dispatcher changes the current
// column and every column the selection spans.
class TColumnPage : public TInspectorPage
{
public:
    enum class TScope : quint8 {
        Family,      // the current column, then every selected column, in one update bracket
        NoBracket,   // the same columns without the bracket
        Current,     // the current column only
        CheckFamily, // Family, after the current-cell check
        None,        // accepted, does nothing
    };
    using TApply = std::function<void(TVorColumn &column)>;
    struct TSetter
    {
        const char *Name;
        TScope Scope;
        TApply (*Make)(const QVariant &value);
    };
    struct TLoadedValue
    {
        const char *Name;
        QVariant (*Get)(const TVorColumn &column);
    };

    explicit TColumnPage(TDesignContext &context);

    std::vector<TRowSpec> Rows() const override;
    void Change(int index) override;
    void LoadNames(const QStringList &names) override;

    static const std::vector<TSetter> &Setters();
    static const std::vector<TLoadedValue> &LoadedValues();
    static QVariant ColumnValue(const TVorColumn &column, const QString &name);

    // Writes the column's attributes into the page (no repaint).
    void Load(const TVorColumn &column);
    // Runs the setter of a lower-case name; false for a name without one.
    bool Apply(const QString &name, const QVariant &value);

    void EditColumnTitleFont();
    void EditColumnItems();
    void EditColumnGraphic();
    void EditColumnMask();
    void PickColumnFieldName();

private:
    bool RequireCurrentCell();
    TVorColumn *CurrentColumn() const;
    void Walk(bool bracket, const TApply &apply);
};
