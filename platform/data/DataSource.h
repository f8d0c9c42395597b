#pragma once

#include <functional>
#include <vector>

#include "platform/data/DataSet.h"

class TDataLink;

// Connects data links to a dataset: every notification of the dataset goes on
// to the links. A disabled source shows its links an inactive dataset.
class TDataSource
{
public:
    explicit TDataSource(TDataSet *dataSet = nullptr);
    // Links let go of the source first (they hear their dataset go inactive).
    ~TDataSource();
    TDataSource(const TDataSource &) = delete;
    TDataSource &operator=(const TDataSource &) = delete;

    TDataSet *DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet *dataSet);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    // Edit puts the dataset into edit state only with AutoEdit.
    bool AutoEdit() const { return m_autoEdit; }
    void SetAutoEdit(bool autoEdit) { m_autoEdit = autoEdit; }
    // The dataset's state; dsInactive without a dataset or while disabled.
    TDataSetState State() const;
    void Edit();

    std::function<void(TDataSource &)> OnStateChange;

private:
    friend class TDataSet;
    friend class TDataLink;

    void DataEvent(TDataEvent event, TField *field, int info);
    // Every link compares its active and editing state with what it knew.
    void NotifyLinksOfState();
    void AddLink(TDataLink *link);
    void RemoveLink(TDataLink *link);

    TDataSet *m_dataSet = nullptr;
    bool m_enabled = true;
    bool m_autoEdit = true;
    TDataSetState m_state = TDataSetState::dsInactive;
    std::vector<TDataLink *> m_links;
};

// A control's connection to a data source. The notifications arrive
// synchronously inside the dataset's operations; a link keeps a window of
// BufferCount records around the current record, and ActiveRecord counts
// from the window's first record.
class TDataLink
{
public:
    TDataLink();
    virtual ~TDataLink();
    TDataLink(const TDataLink &) = delete;
    TDataLink &operator=(const TDataLink &) = delete;

    TDataSource *DataSource() const { return m_source; }
    void SetDataSource(TDataSource *source);
    // The source's dataset; nil without one.
    TDataSet *DataSet() const;
    // The source is enabled and its dataset active.
    bool Active() const { return m_active; }
    // The dataset is in edit or insert state (as far as this link knows).
    bool Editing() const { return m_editing; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);

    int BufferCount() const { return m_bufferCount; }
    void SetBufferCount(int count);
    // Records inside the window.
    int RecordCount() const;
    // The dataset's active record, counted from the window's first record.
    int ActiveRecord() const;
    // Makes the record at that place of the window the dataset's active
    // record (no cursor moves, no notification).
    void SetActiveRecord(int value);
    // The record index of the window's first record.
    int FirstRecord() const;

    // Puts the dataset into edit state (through the source's AutoEdit);
    // answers whether it is editing.
    bool Edit();
    // Lets UpdateData run now (the dataset asks for it before posting).
    void UpdateRecord();

protected:
    virtual void ActiveChanged() {}
    virtual void CheckBrowseMode() {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled(int /*distance*/) {}
    // field: the field asking for the focus; a link that takes it clears it.
    virtual void FocusControl(TField *& /*field*/) {}
    virtual void EditingChanged() {}
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void RecordChanged(TField * /*field*/) {}
    virtual void UpdateData() {}

private:
    friend class TDataSource;

    void DataEvent(TDataEvent event, TField *field, int info);
    // Compares active and editing with the source's state and reports a
    // change.
    void UpdateState();

    TDataSource *m_source = nullptr;
    bool m_active = false;
    bool m_editing = false;
    bool m_readOnly = false;
    bool m_updating = false;
    int m_bufferCount = 1;
};
