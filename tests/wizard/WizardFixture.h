#pragma once

#include "model/CellInfo.h"
#include "model/SheetModel.h"
#include "print/VorPrint.h"
#include "wizard/FieldCatalogue.h"
#include "wizard/WizardSettings.h"

#include <QString>

#include <ostream>

// A catalogue built in code: `patients` visible patient fields of 2 + 4
// columns (keys P0..), one hidden; parameters grouped by site with one
// separator per site in the manual grid; three signature fields of 3 + 6.
struct CatalogueSpec
{
    int Patients = 8;
    int Sites = 2;
    int ParametersPerSite = 3;
    int Signatures = 3;
};

QByteArray CatalogueXml(const CatalogueSpec &spec);
TFieldCatalogue FixtureCatalogue(const CatalogueSpec &spec = {});
TWizardSettings FixtureSettings(const CatalogueSpec &spec = {});
// Parameter rows with a separator before each site's parameters.
QList<TFieldRow> WithSeparators(const QList<TFieldRow> &rows);

// What a cell looks like, for cell-by-cell checks: a cell object must exist.
struct CellLook
{
    QString Text;
    QString Name;
    int Cols = 1;

    bool operator==(const CellLook &) const = default;
};
void PrintTo(const CellLook &look, std::ostream *os);
CellLook Look(TSheetModel &sheet, int row, int col);
