#include "designer/pages/InspectorGroups.h"

#include "designer/pages/DesignContext.h"
#include "designer/pages/GridPage.h"
#include "designer/pages/PageValues.h"
#include "designer/pages/PickListPictures.h"
#include "inspector/Inspector.h"

#include <algorithm>

using namespace PageValues;
using TKind = TInspectorPage::TKind;

namespace {

const QString Indent = QStringLiteral("    ");

TRowSpec Child(const char *name, TPropKinds kind, const QVariant &value)
{
    return TRowSpec{Indent + QLatin1String(name), QString(), kind, value};
}

std::vector<TRowSpec> Four(const char *a, const char *b, const char *c, const char *d, TPropKinds kind,
                           const QVariant &value)
{
    return {Child(a, kind, value), Child(b, kind, value), Child(c, kind, value), Child(d, kind, value)};
}

std::vector<TRowSpec> Margins(const char *prefix, int b, int l, int r, int t)
{
    const QString p = QLatin1String(prefix);
    return {TRowSpec{Indent + p + QStringLiteral("BMargin"), QString(), pkInteger, b},
            TRowSpec{Indent + p + QStringLiteral("LMargin"), QString(), pkInteger, l},
            TRowSpec{Indent + p + QStringLiteral("RMargin"), QString(), pkInteger, r},
            TRowSpec{Indent + p + QStringLiteral("TMargin"), QString(), pkInteger, t}};
}

// A Report child: named section_property, captioned with the indent.
TRowSpec ReportChild(const char *section, const char *property, TPropKinds kind, const QVariant &value)
{
    return TRowSpec{QLatin1String(section) + QLatin1Char('_') + QLatin1String(property),
                    Indent + QLatin1String(property), kind, value};
}

TRowSpec FontChild(const char *name, std::function<void()> editor)
{
    return TRowSpec{Indent + QLatin1String(name), QString(), pkEditor, QStringLiteral("(TFont)"), {}, {},
                    std::move(editor)};
}

} // namespace

TInspectorGroups::TInspectorGroups(TDesignContext &context, std::vector<TInspectorPage *> pages)
    : m_context(context), m_pages(std::move(pages))
{
    BuildGroups();
}

void TInspectorGroups::BuildGroups()
{
    auto run = [](const std::function<void()> &f) {
        return [&f]() {
            if (f)
                f();
        };
    };
    std::vector<TRowSpec> options;
    for (int i = 0; i < VorGridOptionCount; ++i)
        options.push_back(TRowSpec{Indent + TGridPage::OptionName(TVorGridOption(i)), QString(), pkBoolean, false});
    std::sort(options.begin(), options.end(), [](const TRowSpec &a, const TRowSpec &b) { return a.Name < b.Name; });

    TRowSpec align = ReportChild("PageHeader", "Align", pkList, 2);
    align.Names = HorAlignNames();
    align.Values = Ordinals(3);
    TRowSpec titleAlign = Child("Alignment", pkList, 2);
    titleAlign.Names = HorAlignNames();
    titleAlign.Values = Ordinals(3);
    std::vector<TRowSpec> frameStyles = Four("BottomFrameStyle", "LeftFrameStyle", "RightFrameStyle",
                                             "TopFrameStyle", pkList, 0);
    for (TRowSpec &row : frameStyles) {
        row.Names = PenStyleNames();
        row.Values = Ordinals(7);
    }

    m_groups = {
        {TKind::Cell, "frame", Four("BottomFrame", "LeftFrame", "RightFrame", "TopFrame", pkBoolean, false)},
        {TKind::Cell, "framecolor",
         Four("BottomFrameColor", "LeftFrameColor", "RightFrameColor", "TopFrameColor", pkColor, 0)},
        {TKind::Cell, "framestyle", frameStyles},
        {TKind::Cell, "framewidth",
         Four("BottomFrameWidth", "LeftFrameWidth", "RightFrameWidth", "TopFrameWidth", pkInteger, 1)},
        {TKind::Cell, "graphicmargin", Margins("Graphic", 2, 4, 4, 2)},
        {TKind::Cell, "line", Four("BottomLine", "LeftLine", "RightLine", "TopLine", pkBoolean, true)},
        {TKind::Cell, "textmargin", Margins("Text", 2, 3, 4, 2)},
        {TKind::Column, "graphicmargin", Margins("Graphic", 2, 4, 4, 2)},
        {TKind::Column, "textmargin", Margins("Text", 2, 3, 4, 2)},
        {TKind::Column, "title",
         {titleAlign, Child("Caption", pkString, QString()), Child("Color", pkColor, qint32(clBtnFace)),
          FontChild("Font", run(EditColumnTitleFont))}},
        {TKind::Grid, "margin", Four("BottomMargin", "LeftMargin", "RightMargin", "TopMargin", pkInteger, 30)},
        {TKind::Grid, "options", options},
        {TKind::Grid, "space", Four("BottomSpace", "LeftSpace", "RightSpace", "TopSpace", pkInteger, 10)},
        {TKind::Report, "pagefooter",
         {ReportChild("PageFooter", "Color", pkColor, 0xFFFFFF), FontChild("Font", run(EditPageFooterFont)),
          ReportChild("PageFooter", "LeftText", pkString, QString()),
          ReportChild("PageFooter", "MiddleText", pkString, QString()),
          ReportChild("PageFooter", "RightText", pkString, QString())}},
        {TKind::Report, "pageheader",
         {align, ReportChild("PageHeader", "Color", pkColor, 0xFFFFFF),
          FontChild("DetailFont", run(EditPageHeaderDetailFont)), FontChild("Font", run(EditPageHeaderFont)),
          ReportChild("PageHeader", "LeftText", pkString, QString()),
          ReportChild("PageHeader", "MiddleText", pkString, QString()),
          ReportChild("PageHeader", "RightText", pkString, QString()),
          ReportChild("PageHeader", "Text", pkString, QString())}},
        {TKind::Report, "pagemargins",
         {ReportChild("PageMargins", "Bottom", pkInteger, 15), ReportChild("PageMargins", "Left", pkInteger, 15),
          ReportChild("PageMargins", "Right", pkInteger, 15), ReportChild("PageMargins", "Top", pkInteger, 15)}},
    };
}

void TInspectorGroups::Bind(TInspector &inspector)
{
    inspector.OnExpand = [this](TInspector *sender, int index, const QString &name, bool &collapsed) {
        Expand(sender, index, name, collapsed);
    };
    inspector.OnMeasureItem = [](TInspector *, const QString &name, int &itemHeight, int &extraWidth) {
        MeasureItem(name, itemHeight, extraWidth);
    };
    inspector.OnDrawItem = [](TInspector *, Canvas &canvas, const QString &name, const TProp &, int itemIndex,
                              bool selected, const QRect &rect, int &textOffset) {
        DrawItem(canvas, name, itemIndex, selected, rect, textOffset);
    };
}

TInspectorPage *TInspectorGroups::PageOf(const TInspector *inspector) const
{
    for (TInspectorPage *page : m_pages)
        if (page && page->Inspector() == inspector)
            return page;
    return nullptr;
}

void TInspectorGroups::Expand(TInspector *sender, int index, const QString &name, bool &collapsed)
{
    TInspectorPage *page = PageOf(sender);
    if (!page || !sender)
        return;
    const QString key = name.trimmed().toLower();
    const auto group = std::find_if(m_groups.begin(), m_groups.end(), [&](const TGroup &g) {
        return g.Page == page->Kind() && key == QLatin1String(g.Name);
    });
    if (group == m_groups.end())
        return;
    const int first = index + 1;
    sender->BeginUpdate();
    try {
        if (collapsed) {
            for (auto child = group->Children.rbegin(); child != group->Children.rend(); ++child)
                InsertRow(*sender, first, *child);
            QStringList names;
            for (const TRowSpec &child : group->Children)
                names << child.Name;
            // The children show the object's values of this moment; the
            // designer is writing, not the user.
            TFlagScope loading(m_context.InspectorLoading);
            page->LoadNames(names);
            collapsed = false;
        } else {
            for (size_t i = 0; i < group->Children.size(); ++i)
                sender->DeleteProperty(first);
            collapsed = true;
        }
    } catch (...) {
        sender->EndUpdate();
        throw;
    }
    sender->EndUpdate();
}

void TInspectorGroups::MeasureItem(const QString &name, int &itemHeight, int &extraWidth)
{
    PickListPictures::TListLook look;
    if (!PickListPictures::LookOfRow(name, look))
        return;
    itemHeight = look.ItemHeight;
    extraWidth = look.ExtraWidth;
}

void TInspectorGroups::DrawItem(Canvas &canvas, const QString &name, int itemIndex, bool selected, const QRect &rect,
                                int &textOffset)
{
    const int offset = PickListPictures::DrawItem(canvas, name, itemIndex, selected, rect);
    if (offset > 0)
        textOffset = offset;
}
