#pragma once

#include <QMetaObject>
#include <QPointer>

#include "inspector/InspForm.h"

#include <memory>

class QVariant;
class TCellPage;
class TColumnPage;
class TGridPage;
class TInspectorGroups;
class TReportPage;
struct TDesignContext;

// The four pages of the inspector window (cell, column, sheet, print) and
// the handlers they share. The designer window makes one after its sheet,
// print component and inspector window exist, calls Build() once, and calls
// the loaders from its sheet's handlers when what a page shows may have
// changed.
class TInspectorPages
{
public:
    explicit TInspectorPages(TDesignContext &context);
    ~TInspectorPages();
    TInspectorPages(const TInspectorPages &) = delete;
    TInspectorPages &operator=(const TInspectorPages &) = delete;

    // Adds the rows of all four pages and binds the inspectors' events. Once.
    void Build();

    // The Cell and Column pages (and the tool bar's size boxes) from the
    // sheet's current cell; the object box first. Nothing more without a
    // current cell.
    void LoadCellPages();
    // The same for a given position (the sheet's cell event). Inside a bulk
    // command only noted: the command's end loads the current cell.
    void AfterSelectCell(int row, int col);
    // A row or column was resized, shown, hidden, moved or sorted. Inside a
    // bulk command the template is marked modified and the rest waits for
    // the command's end.
    void SheetSizeChanged();

    // A command that changes cells or moves the current cell by the
    // thousand (a workbook import, a paste, the wizard's generation, New)
    // raises the sheet's cell events at each change, and loading the Cell and
    // Column pages for each would cost many times the command itself. While
    // a bulk scope is open the loads only note that the pages are behind; the
    // end of the outermost scope loads them once, for the current cell.
    // Scopes nest.
    class TBulkScope
    {
    public:
        explicit TBulkScope(TInspectorPages &pages);
        // Without End (an error is leaving the command) the scope only
        // closes: the pages stay behind until the next load, and the error
        // that ends the command is the one the user hears of.
        ~TBulkScope();
        TBulkScope(const TBulkScope &) = delete;
        TBulkScope &operator=(const TBulkScope &) = delete;

        // The command's normal end: closes the scope, and the outermost
        // loads the pages that wait. An error of that load goes to the
        // caller, with the scope closed.
        void End();

    private:
        TInspectorPages &m_pages;
        bool m_open = true;
    };
    // Loads the Cell and Column pages now when a load waits, also inside a
    // bulk scope: what a bulk command made shows while its scope stays open
    // (the wizard stays on screen after it generated a template).
    void LoadWaitingPages();
    // The Grid page from the sheet.
    void LoadGridPage();
    // The Report page from the print component; also what the wizard's
    // publishing calls after it changed the print settings.
    void LoadReportPage();
    // Writes one value into the Report page by row name without reaching
    // any setter (the wizard's publishing); a name without a row is ignored.
    void SetReportValue(const char *name, const QVariant &value);
    // The inspector window's object box for the page that shows; the window's
    // page change calls it too.
    void RefreshObjectBox();

    TCellPage &CellPage() { return *m_cell; }
    TColumnPage &ColumnPage() { return *m_column; }
    TGridPage &GridPage() { return *m_grid; }
    TReportPage &ReportPage() { return *m_report; }
    TInspectorGroups &Groups() { return *m_groups; }

private:
    TDesignContext &m_context;
    std::unique_ptr<TCellPage> m_cell;
    std::unique_ptr<TColumnPage> m_column;
    std::unique_ptr<TGridPage> m_grid;
    std::unique_ptr<TReportPage> m_report;
    // Declared last: it keeps pointers to the pages.
    std::unique_ptr<TInspectorGroups> m_groups;
    QMetaObject::Connection m_pageChange;
    QPointer<TfrmInspForm> m_form; // the window the pages were built into
    int m_bulkDepth = 0;           // bulk scopes open
    bool m_cellPagesBehind = false; // a load waits for the bulk command's end
};
