#include "designer/pages/InspectorPage.h"

#include "designer/pages/DesignContext.h"
#include "inspector/InspForm.h"
#include "inspector/Inspector.h"

void AddRow(TInspector &inspector, const TRowSpec &row)
{
    inspector.AddProperty(row.Name, row.Value, row.Kind, row.Names, row.Values, row.Editor, row.Default(), row.Group,
                          row.Caption);
}

void InsertRow(TInspector &inspector, int index, const TRowSpec &row)
{
    inspector.InsertProperty(index, row.Name, row.Value, row.Kind, row.Names, row.Values, row.Editor, row.Default(),
                             row.Group, row.Caption);
}

TInspector *TInspectorPage::Inspector() const
{
    TfrmInspForm *form = m_context.InspForm;
    if (!form)
        return nullptr;
    switch (m_kind) {
    case TKind::Cell:
        return form->CellInspector;
    case TKind::Column:
        return form->ColumnInspector;
    case TKind::Grid:
        return form->GridInspector;
    case TKind::Report:
        return form->ReportInspector;
    }
    return nullptr;
}

void TInspectorPage::Build(const std::function<void(TInspector &)> &bindShared)
{
    TInspector *inspector = Inspector();
    if (!inspector)
        return;
    inspector->BeginUpdate();
    inspector->Clear();
    if (bindShared)
        bindShared(*inspector);
    inspector->OnChange = [this](int index) { Change(index); };
    inspector->SetNameColumnWidth(110);
    for (const TRowSpec &row : Rows())
        AddRow(*inspector, row);
    inspector->SelectRow(0);
    inspector->EndUpdate();
    inspector->Restore();
}

QString TInspectorPage::RowKey(int index) const
{
    const TInspector *inspector = Inspector();
    if (!inspector || index < 0 || index >= inspector->Count())
        return QString();
    return inspector->PropNames().at(index).trimmed().toLower();
}

QVariant TInspectorPage::RowValue(int index) const
{
    const TInspector *inspector = Inspector();
    if (!inspector || index < 0 || index >= inspector->Count())
        return QVariant();
    return inspector->GetValue(index);
}
