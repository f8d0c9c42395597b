#include "designer/pages/InspectorPages.h"

#include "inspector/InspForm.h"
#include "inspector/Inspector.h"
#include "designer/pages/CellPage.h"
#include "designer/pages/ColumnPage.h"
#include "designer/pages/GridPage.h"
#include "designer/pages/InspectorGroups.h"
#include "designer/pages/ReportPage.h"
#include "designer/pages/DesignContext.h"
#include "model/CellInfo.h"
#include "model/VorColumn.h"
#include "sheet/VorGrids.h"

#include <QComboBox>
#include <QScopeGuard>
#include <QTabWidget>

TInspectorPages::TInspectorPages(TDesignContext &context)
    : m_context(context), m_cell(std::make_unique<TCellPage>(context)),
      m_column(std::make_unique<TColumnPage>(context)), m_grid(std::make_unique<TGridPage>(context)),
      m_report(std::make_unique<TReportPage>(context)),
      m_groups(std::make_unique<TInspectorGroups>(
          context, std::vector<TInspectorPage *>{m_cell.get(), m_column.get(), m_grid.get(), m_report.get()}))
{
    m_groups->EditColumnTitleFont = [this] { m_column->EditColumnTitleFont(); };
    m_groups->EditPageHeaderFont = [this] { m_report->EditPageHeaderFont(); };
    m_groups->EditPageHeaderDetailFont = [this] { m_report->EditPageHeaderDetailFont(); };
    m_groups->EditPageFooterFont = [this] { m_report->EditPageFooterFont(); };
    m_grid->OnUnitChanged = [this] {
        LoadCellPages();
        LoadGridPage();
    };
}

TInspectorPages::~TInspectorPages()
{
    // The inspector window may outlive the pages: its inspectors must not
    // call into them afterwards.
    QObject::disconnect(m_pageChange);
    if (m_form) {
        for (TInspector *inspector :
             {m_form->CellInspector, m_form->ColumnInspector, m_form->GridInspector, m_form->ReportInspector}) {
            if (!inspector)
                continue;
            inspector->OnChange = nullptr;
            inspector->OnExpand = nullptr;
            inspector->OnMeasureItem = nullptr;
            inspector->OnDrawItem = nullptr;
        }
    }
}

void TInspectorPages::Build()
{
    m_form = m_context.InspForm;
    const auto bindShared = [this](TInspector &inspector) { m_groups->Bind(inspector); };
    m_cell->Build(bindShared);
    m_column->Build(bindShared);
    m_grid->Build(bindShared);
    m_report->Build(bindShared);
    if (TfrmInspForm *form = m_context.InspForm) {
        if (QTabWidget *tabs = form->PageControl1) {
            tabs->setTabText(tabs->indexOf(form->TabCell), QStringLiteral("单元格"));
            tabs->setTabText(tabs->indexOf(form->TabGrid), QStringLiteral("表格"));
            tabs->setTabText(tabs->indexOf(form->TabReport), QStringLiteral("打印"));
            // The column page stays loaded but is never reached by the user.
            tabs->setTabVisible(tabs->indexOf(form->TabColumn), false);
            m_pageChange =
                QObject::connect(tabs, &QTabWidget::currentChanged, tabs, [this] { RefreshObjectBox(); });
        }
    }
}

void TInspectorPages::LoadCellPages()
{
    if (m_context.Grid)
        AfterSelectCell(m_context.Grid->GetRow(), m_context.Grid->GetCol());
}

void TInspectorPages::AfterSelectCell(int row, int col)
{
    if (m_bulkDepth > 0) {
        m_cellPagesBehind = true;
        return;
    }
    m_cellPagesBehind = false;
    RefreshObjectBox();
    TVorGrid *grid = m_context.Grid;
    if (!grid || row < 0 || col < 0 || grid->IsInvalidCell(row, col))
        return;
    QString cellName;
    {
        TFlagScope loading(m_context.InspectorLoading);
        // Looking at an empty position creates no cell.
        std::unique_ptr<TCellInfo> temporary;
        TCellInfo *cell = grid->GetCell(row, col);
        if (!cell) {
            temporary = std::make_unique<TCellInfo>(&grid->Model(), row, col);
            cell = temporary.get();
        }
        if (m_context.SyncToolbar)
            m_context.SyncToolbar(cell);
        m_cell->Load(*cell);
        cellName = cell->GetName();
        {
            TFlagScope sizing(m_context.SizeBoxUpdating);
            if (m_context.SetSizeBoxes) {
                if (grid->GetUnitType() != utPixel)
                    m_context.SetSizeBoxes(QString::asprintf("%.2f", grid->RowHeightUnits(row)),
                                           QString::asprintf("%.2f", grid->ColWidthUnits(col)));
                else
                    m_context.SetSizeBoxes(QString::number(grid->RowHeight(row)), QString::number(grid->ColWidth(col)));
            }
        }
        if (TInspector *inspector = m_cell->Inspector())
            inspector->RefreshRows();
        if (const TVorColumn *column = grid->GetColumn(col)) {
            m_column->Load(*column);
            if (TInspector *inspector = m_column->Inspector())
                inspector->RefreshRows();
        }
    }
    if (m_context.SelectFieldName)
        m_context.SelectFieldName(cellName);
}

void TInspectorPages::SheetSizeChanged()
{
    m_context.MarkModified();
    // The load at the bulk command's end shows the width and the sizes too.
    if (m_bulkDepth > 0) {
        m_cellPagesBehind = true;
        return;
    }
    TVorGrid *grid = m_context.Grid;
    if (!grid || grid->GetRow() < 0 || grid->GetCol() < 0)
        return;
    const TVorColumn *column = grid->GetColumn(grid->GetCol());
    if (!column)
        return;
    {
        TFlagScope loading(m_context.InspectorLoading);
        if (TInspector *inspector = m_column->Inspector()) {
            inspector->SetValueByName(QStringLiteral("Width"), column->GetWidth());
            inspector->RefreshRows();
        }
    }
    TFlagScope sizing(m_context.SizeBoxUpdating);
    if (!m_context.SetSizeBoxes)
        return;
    if (grid->GetUnitType() != utPixel)
        m_context.SetSizeBoxes(QString::asprintf("%.2f", grid->RowHeightUnits(grid->GetRow())),
                               QString::asprintf("%.2f", column->GetPhyWidth()));
    else
        m_context.SetSizeBoxes(QString::number(grid->RowHeight(grid->GetRow())), QString::number(column->GetWidth()));
}

TInspectorPages::TBulkScope::TBulkScope(TInspectorPages &pages) : m_pages(pages)
{
    ++m_pages.m_bulkDepth;
}

TInspectorPages::TBulkScope::~TBulkScope()
{
    if (m_open)
        --m_pages.m_bulkDepth;
}

void TInspectorPages::TBulkScope::End()
{
    if (!m_open)
        return;
    m_open = false;
    if (--m_pages.m_bulkDepth == 0)
        m_pages.LoadWaitingPages();
}

void TInspectorPages::LoadWaitingPages()
{
    if (!m_cellPagesBehind)
        return;
    const int depth = m_bulkDepth;
    m_bulkDepth = 0;
    const auto restore = qScopeGuard([this, depth] { m_bulkDepth = depth; });
    LoadCellPages();
}

void TInspectorPages::LoadGridPage()
{
    m_grid->Load();
}

void TInspectorPages::LoadReportPage()
{
    m_report->Load();
}

void TInspectorPages::SetReportValue(const char *name, const QVariant &value)
{
    m_report->SetValueQuiet(QString::fromUtf8(name), value);
}

void TInspectorPages::RefreshObjectBox()
{
    TfrmInspForm *form = m_context.InspForm;
    if (!form || !form->cbbObject)
        return;
    form->cbbObject->clear();
    TVorGrid *grid = m_context.Grid;
    if (grid && grid->GetRow() >= 0 && grid->GetCol() >= 0) {
        QWidget *page = form->PageControl1 ? form->PageControl1->currentWidget() : nullptr;
        if (page == form->TabCell)
            form->cbbObject->addItem(QStringLiteral("Cells(%1,%2)").arg(grid->GetRow()).arg(grid->GetCol()));
        else if (page == form->TabColumn)
            form->cbbObject->addItem(QStringLiteral("Columns(%1)").arg(grid->GetCol()));
    }
    if (form->cbbObject->count() > 0)
        form->cbbObject->setCurrentIndex(0);
}
