#pragma once

#include "inspector/InspectorValues.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

class TInspector;
struct TDesignContext;

// One row as a page adds it.
struct TRowSpec
{
    TRowSpec(QString name, QString caption, TPropKinds kind, QVariant value, QStringList names = {},
             std::optional<QVariantList> values = std::nullopt, std::function<void()> editor = {}, bool group = false)
        : Name(std::move(name)), Caption(std::move(caption)), Kind(kind), Value(std::move(value)),
          Names(std::move(names)), Values(std::move(values)), Editor(std::move(editor)), Group(group)
    {
    }

    QString Name;
    QString Caption; // empty: the inspector shows the name
    TPropKinds Kind = 0;
    QVariant Value;
    QStringList Names;                  // pick lists
    std::optional<QVariantList> Values; // pick lists: the value of each name
    std::function<void()> Editor;       // "..." rows
    bool Group = false;                 // added collapsed, without children

    // Dialog and group rows show a text that is no value: their default is
    // empty, so the inspector never draws them as changed.
    QVariant Default() const { return (Group || Editor) ? QVariant() : Value; }
};

void AddRow(TInspector &inspector, const TRowSpec &row);
void InsertRow(TInspector &inspector, int index, const TRowSpec &row);

// The part the four pages have in common: the inspector they fill, and
// what the groups handler asks of them.
class TInspectorPage
{
public:
    enum class TKind { Cell, Column, Grid, Report };

    TInspectorPage(TDesignContext &context, TKind kind) : m_context(context), m_kind(kind) {}
    virtual ~TInspectorPage() = default;
    TInspectorPage(const TInspectorPage &) = delete;
    TInspectorPage &operator=(const TInspectorPage &) = delete;

    TKind Kind() const { return m_kind; }
    // The page's inspector in the inspector window; null without one.
    TInspector *Inspector() const;
    // The rows the page starts with, in order.
    virtual std::vector<TRowSpec> Rows() const = 0;
    // Sets the inspector up and adds Rows(); binds OnChange to Change.
    void Build(const std::function<void(TInspector &)> &bindShared);
    // The inspector's OnChange: the row at index was edited.
    virtual void Change(int index) = 0;
    // Writes the current values of the shown object into the rows of these
    // names (the children of a group just inserted); without an object
    // nothing is written.
    virtual void LoadNames(const QStringList &names) = 0;

protected:
    // Trimmed, lower-cased name of row index, and its typed value.
    QString RowKey(int index) const;
    QVariant RowValue(int index) const;

    TDesignContext &m_context;

private:
    TKind m_kind;
};
