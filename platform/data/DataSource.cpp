/*
 * Passes a dataset's notifications through a data source to its links, and turns state changes
 * into callbacks for each link. A change of dataset, of the enabled flag or of the dataset's state
 * ends in NotifyLinksOfState, where links compare the new state with the one they remember. Other
 * events go through DataEvent to the virtual methods of active links. Sources and links hold plain
 * pointers to each other, which SetDataSource and the destructors keep matched.
 */
#include "platform/data/DataSource.h"

#include <algorithm>

// --- data source

TDataSource::TDataSource(TDataSet *dataSet)
{
    SetDataSet(dataSet);
}

TDataSource::~TDataSource()
{
    // Cleared first, so that detaching below calls no handler on a source that is being destroyed.
    OnStateChange = nullptr;
    // A copy, because each link removes itself from m_links as it lets go.
    const std::vector<TDataLink *> links = m_links;
    for (TDataLink *link : links)
        link->SetDataSource(nullptr);
    SetDataSet(nullptr);
}

void TDataSource::SetDataSet(TDataSet *dataSet)
{
    if (dataSet == m_dataSet)
        return;
    if (m_dataSet)
        m_dataSet->RemoveDataSource(this);
    m_dataSet = dataSet;
    if (m_dataSet)
        m_dataSet->AddDataSource(this);
    NotifyLinksOfState();
}

void TDataSource::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    NotifyLinksOfState();
}

TDataSetState TDataSource::State() const
{
    return m_dataSet && m_enabled ? m_dataSet->State() : TDataSetState::dsInactive;
}

void TDataSource::Edit()
{
    // A browsing state also proves that there is a dataset, since State answers dsInactive without
    // one.
    if (m_autoEdit && State() == TDataSetState::dsBrowse)
        m_dataSet->Edit();
}

void TDataSource::DataEvent(TDataEvent event, TField *field, int info)
{
    // Handled before the inactive test below, or links would never hear that their dataset has
    // closed.
    if (event == TDataEvent::deUpdateState) {
        NotifyLinksOfState();
        return;
    }
    if (State() == TDataSetState::dsInactive)
        return;
    // A link that goes away while another one is told is not told any more.
    const std::vector<TDataLink *> links = m_links;
    for (TDataLink *link : links) {
        if (std::find(m_links.begin(), m_links.end(), link) != m_links.end())
            link->DataEvent(event, field, info);
    }
}

void TDataSource::NotifyLinksOfState()
{
    // Callbacks may attach or detach links, so the loop runs over a copy and looks each pointer up
    // before using it. A link added meanwhile has already compared its state in SetDataSource.
    const std::vector<TDataLink *> links = m_links;
    for (TDataLink *link : links) {
        if (std::find(m_links.begin(), m_links.end(), link) != m_links.end())
            link->UpdateState();
    }
    // Compared after the links were told, so the handler finds them up to date. The remembered
    // m_state keeps an unchanged state from being reported twice.
    const TDataSetState state = State();
    if (state != m_state) {
        m_state = state;
        if (OnStateChange)
            OnStateChange(*this);
    }
}

void TDataSource::AddLink(TDataLink *link)
{
    m_links.push_back(link);
}

void TDataSource::RemoveLink(TDataLink *link)
{
    m_links.erase(std::remove(m_links.begin(), m_links.end(), link), m_links.end());
}

// --- data link

TDataLink::TDataLink() = default;

TDataLink::~TDataLink()
{
    // Derived links are gone by now: the source only forgets this one.
    if (m_source)
        m_source->RemoveLink(this);
}

void TDataLink::SetDataSource(TDataSource *source)
{
    if (source == m_source)
        return;
    if (m_source)
        m_source->RemoveLink(this);
    m_source = source;
    if (m_source)
        m_source->AddLink(this);
    // Compares against the new source. Moving between two active sources that are both browsing
    // calls neither ActiveChanged nor EditingChanged.
    UpdateState();
}

TDataSet *TDataLink::DataSet() const
{
    return m_source ? m_source->DataSet() : nullptr;
}

void TDataLink::SetReadOnly(bool readOnly)
{
    if (readOnly == m_readOnly)
        return;
    m_readOnly = readOnly;
    // Read-only is part of the editing state: setting it during an edit makes Editing false and
    // calls EditingChanged.
    UpdateState();
}

void TDataLink::SetBufferCount(int count)
{
    // At least one, so that the window has room for the current record.
    m_bufferCount = qMax(1, count);
}

int TDataLink::FirstRecord() const
{
    const TDataSet *set = DataSet();
    if (!m_active || !set)
        return 0;
    const int count = set->ViewRecordCount();
    const int cursor = set->CurrentIndex();
    // The window holds the current record; while every record fits it starts
    // at the first.
    if (m_bufferCount >= count || cursor < m_bufferCount)
        return 0;
    // Puts the current record on the window's last row: with 5 rows, 20 records and cursor 7 the
    // window starts at 3 and shows 3 to 7. The second bound matters only for a cursor past the
    // last record.
    return qMin(cursor - m_bufferCount + 1, count - m_bufferCount);
}

int TDataLink::RecordCount() const
{
    const TDataSet *set = DataSet();
    if (!m_active || !set)
        return 0;
    // Fewer than BufferCount when the dataset is short: 5 rows over 3 records give 3.
    return qMin(m_bufferCount, set->ViewRecordCount() - FirstRecord());
}

int TDataLink::ActiveRecord() const
{
    const TDataSet *set = DataSet();
    if (!m_active || !set)
        return 0;
    return set->ActiveRecord() - FirstRecord();
}

void TDataLink::SetActiveRecord(int value)
{
    if (TDataSet *set = DataSet(); m_active && set)
        set->SetActiveRecord(FirstRecord() + value);
}

bool TDataLink::Edit()
{
    if (!m_readOnly && m_source)
        m_source->Edit();
    // Stays false for a read-only link even when the dataset itself is being edited.
    return m_editing;
}

void TDataLink::UpdateRecord()
{
    // While this is set, DataEvent holds back RecordChanged, so a link writing its own value is
    // not told to reload it. The local struct clears the flag even if UpdateData throws.
    m_updating = true;
    struct Reset
    {
        bool &Flag;
        ~Reset() { Flag = false; }
    } reset{m_updating};
    UpdateData();
}

void TDataLink::DataEvent(TDataEvent event, TField *field, int info)
{
    if (!m_active)
        return;
    switch (event) {
    case TDataEvent::deFieldChange:
    case TDataEvent::deRecordChange:
        if (!m_updating)
            RecordChanged(field);
        break;
    case TDataEvent::deDataSetChange:
        DataSetChanged();
        break;
    case TDataEvent::deDataSetScroll:
        DataSetScrolled(info);
        break;
    case TDataEvent::deLayoutChange:
        LayoutChanged();
        break;
    case TDataEvent::deUpdateRecord:
        UpdateRecord();
        break;
    case TDataEvent::deCheckBrowseMode:
        CheckBrowseMode();
        break;
    case TDataEvent::deFocusControl: {
        TField *asking = field;
        FocusControl(asking);
        break;
    }
    case TDataEvent::deUpdateState:
        UpdateState();
        break;
    }
}

void TDataLink::UpdateState()
{
    const bool active = m_source && m_source->State() != TDataSetState::dsInactive;
    if (active != m_active) {
        // Stored before the callback, so an override that asks Active gets the new answer.
        m_active = active;
        ActiveChanged();
    }
    // Read again, because ActiveChanged may have altered the source or its dataset. Closing during
    // an edit reports the lost activity first and the end of editing second.
    const TDataSetState state = m_source ? m_source->State() : TDataSetState::dsInactive;
    const bool editing = m_active && !m_readOnly &&
                         (state == TDataSetState::dsEdit || state == TDataSetState::dsInsert);
    if (editing != m_editing) {
        m_editing = editing;
        EditingChanged();
    }
}
