#pragma once

#include "designer/pages/InspectorPage.h"

#include <functional>
#include <vector>

class TVorPrint;
struct FontData;

// The page of the print settings ("打印"): the print component's document
// name, repeated rows, margins and page header and footer. The wizard's
// publishing writes into it by row name (SetValueQuiet) and loads it.
class TReportPage : public TInspectorPage
{
public:
    using TApply = std::function<void(TVorPrint &print)>;
    struct TProperty
    {
        const char *Key;      // lower case, as the dispatcher compares
        const char *LoadName; // as the loader writes it
        QVariant (*Get)(const TVorPrint &print);
        TApply (*Make)(const QVariant &value);
    };

    explicit TReportPage(TDesignContext &context);

    std::vector<TRowSpec> Rows() const override;
    void Change(int index) override;
    void LoadNames(const QStringList &names) override;

    // The dispatcher's names, in its order, with their loaders.
    static const std::vector<TProperty> &Properties();
    static QVariant PrintValue(const TVorPrint &print, const QString &name);

    // Writes every setting of the print component into the page.
    void Load();
    // One value by row name, without reaching a setter.
    void SetValueQuiet(const QString &name, const QVariant &value);
    bool Apply(const QString &name, const QVariant &value);

    void EditPageHeaderFont();
    void EditPageHeaderDetailFont();
    void EditPageFooterFont();
    void EditReportTitleFont();
    void EditSummaryFont();
    void EditFooterFont();

private:
    // Runs the font dialog on one section font; on OK stores it.
    void EditSectionFont(FontData (*get)(const TVorPrint &), void (*set)(TVorPrint &, const FontData &));
};
