#pragma once

#include "designer/pages/InspectorPage.h"

#include <QString>

#include <vector>

class Canvas;
class QRect;
class TInspector;
struct TProp;

// The handlers that the four pages share: the groups handler, which inserts
// a group's children when it is expanded and removes them when it is
// collapsed, and the pick-list picture handlers.
class TInspectorGroups
{
public:
    struct TGroup
    {
        TInspectorPage::TKind Page;
        const char *Name; // lower case
        // The children in the order they show.
        std::vector<TRowSpec> Children;
    };

    TInspectorGroups(TDesignContext &context, std::vector<TInspectorPage *> pages);

    // Binds OnExpand, OnMeasureItem and OnDrawItem of an inspector.
    void Bind(TInspector &inspector);
    // The groups of every page (editors of font rows bound to the pages').
    const std::vector<TGroup> &Groups() const { return m_groups; }

    void Expand(TInspector *sender, int index, const QString &name, bool &collapsed);
    static void MeasureItem(const QString &name, int &itemHeight, int &extraWidth);
    static void DrawItem(Canvas &canvas, const QString &name, int itemIndex, bool selected, const QRect &rect,
                         int &textOffset);

    // Font editors that the children of the Column and Report pages run.
    std::function<void()> EditColumnTitleFont;
    std::function<void()> EditPageHeaderFont;
    std::function<void()> EditPageHeaderDetailFont;
    std::function<void()> EditPageFooterFont;

private:
    void BuildGroups();
    TInspectorPage *PageOf(const TInspector *inspector) const;

    TDesignContext &m_context;
    std::vector<TInspectorPage *> m_pages;
    std::vector<TGroup> m_groups;
};
