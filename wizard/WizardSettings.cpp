/*
 * Turns catalogue entries into grid rows and starting settings, and offers the visible-first
 * ordering as a separate step.
 */
#include "wizard/WizardSettings.h"

QList<TFieldRow> FieldRowsOf(const QList<TCatalogueEntry> &entries, bool parameters)
{
    QList<TFieldRow> rows;
    rows.reserve(entries.size());
    for (const TCatalogueEntry &e : entries) {
        TFieldRow row;
        row.SiteName = parameters ? e.SiteName : QString();
        row.Item = e.Item;
        row.Title = e.Text;
        row.VisibleText = e.Visible ? QStringLiteral("可见") : QStringLiteral("不可见");
        row.TitleCols = e.TitleWidth;
        row.ContentCols = e.Width;
        // Parameters are keyed by ItemID, the other rows by ItemName.
        row.Key = parameters ? e.ItemID : e.ItemName;
        rows.append(row);
    }
    return rows;
}

// Two passes keep the order within each group: A visible, B hidden, C visible gives A, C, B.
QList<TFieldRow> VisibleFirst(const QList<TFieldRow> &rows)
{
    QList<TFieldRow> sorted;
    sorted.reserve(rows.size());
    for (const TFieldRow &row : rows)
        if (row.IsVisible())
            sorted.append(row);
    for (const TFieldRow &row : rows)
        if (!row.IsVisible())
            sorted.append(row);
    return sorted;
}

// Only the keys and the three row lists come from the catalogue, in its order; the other settings
// keep their defaults.
TWizardSettings SettingsFromCatalogue(const TFieldCatalogue &catalogue)
{
    TWizardSettings settings;
    settings.Keys = TFieldCatalogue::SpecialKeysOf(catalogue.OtherLabels);
    settings.PatientRows = FieldRowsOf(catalogue.TitleFields, false);
    settings.ParameterRows = FieldRowsOf(catalogue.ParaFields, true);
    settings.SummaryRows = FieldRowsOf(catalogue.SummaryFields, false);
    return settings;
}
