/*
 * Plays the storage behind a dataset with a vector of records. Opening copies the rows into the
 * dataset's own table, and posts and deletions come back here to change m_table. The two sides are
 * matched by record id, not by position, since their orders can differ.
 */
#include "platform/data/MemDataSet.h"

TMemDataSet::~TMemDataSet()
{
    // Closed here while this class's overrides can still be called; in the base destructor they no
    // longer could.
    Close();
}

void TMemDataSet::AppendRow(const QVariantList &values)
{
    TRecordBuffer row;
    row.Id = NewRecordId();
    int slot = 0;
    for (int i = 0; i < FieldCount(); ++i) {
        const TField *field = Field(i);
        if (field->FieldKind() != TFieldKind::fkData)
            continue;
        // slot counts data fields only: with a data, a calculated and a data field, the second
        // value goes to the third field. Surplus values are ignored.
        row.Values.push_back(slot < values.size() ? field->Normalized(values.at(slot)) : QVariant());
        ++slot;
    }
    m_table.push_back(std::move(row));
}

QVariant TMemDataSet::TableValue(int row, const QString &fieldName) const
{
    const TField *field = FindField(fieldName);
    if (!field || field->FieldKind() != TFieldKind::fkData || row < 0 || row >= TableRowCount())
        return QVariant();
    int slot = 0;
    for (int i = 0; i < field->Index(); ++i)
        slot += Field(i)->FieldKind() == TFieldKind::fkData ? 1 : 0;
    return m_table[size_t(row)].Values[size_t(slot)];
}

int TMemDataSet::TableIndexOf(quint64 id) const
{
    for (size_t i = 0; i < m_table.size(); ++i) {
        if (m_table[i].Id == id)
            return int(i);
    }
    return -1;
}

void TMemDataSet::InternalOpen(TRecordTable &records)
{
    records.Reserve(TableRowCount());
    for (TRecordBuffer row : m_table) {
        // Pads the copy with nulls when the row has fewer values than there are slots, as Append
        // expects one for each slot.
        row.Values.resize(size_t(records.Slots()));
        records.Append(row);
    }
}

void TMemDataSet::InternalPost(TRecordBuffer &record, const TRecordBuffer *original)
{
    // Runs before the table changes, so a refusal leaves it as it was.
    if (Validator)
        Validator(*this, record);
    if (!original) {
        // New records go to the end, wherever the dataset shows them.
        m_table.push_back(record);
        return;
    }
    const int index = TableIndexOf(original->Id);
    if (index < 0)
        throw EDatabaseError(QStringLiteral("找不到记录，或记录已被其他用户修改"));
    m_table[size_t(index)] = record;
}

void TMemDataSet::InternalDelete(const TRecordBuffer &record)
{
    const int index = TableIndexOf(record.Id);
    if (index < 0)
        throw EDatabaseError(QStringLiteral("找不到记录，或记录已被其他用户修改"));
    m_table.erase(m_table.begin() + index);
}
