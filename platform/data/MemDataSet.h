#pragma once

#include <QVariantList>

#include <functional>

#include "platform/data/DataSet.h"

// A dataset over a table in memory: the fields are added before opening, the
// rows appended at any time (an open dataset sees rows appended while closed
// when it opens next). Posted records go into the table; a validator can play
// a database's constraints.
class TMemDataSet : public TDataSet
{
public:
    TMemDataSet() = default;
    ~TMemDataSet() override;

    // One value per data field, in field order (missing values are null).
    void AppendRow(const QVariantList &values);
    int TableRowCount() const { return int(m_table.size()); }
    // The stored value of a table row; null outside.
    QVariant TableValue(int row, const QString &fieldName) const;

    void SetUnidirectional(bool value) { m_unidirectional = value; }
    bool IsUnidirectional() const override { return m_unidirectional; }

    // Called with a record's values (slot order) before it is stored; raises
    // EDatabaseError to refuse it as a database constraint would.
    std::function<void(const TMemDataSet &, const TRecordBuffer &)> Validator;

protected:
    void InternalOpen(TRecordTable &records) override;
    void InternalPost(TRecordBuffer &record, const TRecordBuffer *original) override;
    void InternalDelete(const TRecordBuffer &record) override;

private:
    int TableIndexOf(quint64 id) const;

    std::vector<TRecordBuffer> m_table;
    bool m_unidirectional = false;
};
