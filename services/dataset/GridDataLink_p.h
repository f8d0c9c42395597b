#pragma once

#include "platform/data/DataSource.h"

class TDataSetBinding;

// The sheet's link to one of its two data sources: the detail link feeds the
// data rows, the master link single cells. The notifications go to the
// binding, which knows the sheet.
class TVorGridDataLink : public TDataLink
{
public:
    TVorGridDataLink(TDataSetBinding &binding, bool master);
    ~TVorGridDataLink() override;

    bool IsMaster() const { return m_master; }
    // Set while a cell's edited text waits for its field.
    bool Modified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }

protected:
    // The binding also repeats it once a template was read (DataSourceActiveChanged).
    friend class TDataSetBinding;
    void ActiveChanged() override;
    void DataSetChanged() override;
    void DataSetScrolled(int distance) override;
    void FocusControl(TField *&field) override;
    void EditingChanged() override;
    void LayoutChanged() override;
    void RecordChanged(TField *field) override;
    void UpdateData() override;

private:
    TDataSetBinding &m_binding;
    bool m_master;
    bool m_modified = false;
    bool m_inEditingChanged = false;
};
