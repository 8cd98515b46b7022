#pragma once
// The column families of an instrument's export: for each element a concentration
// with, beside it, its uncertainty, its limit, the calibration the user applied and the
// compound it was reported as ("Mg Concentration", "Mg Error1s", "Mg User Factor
// Slope", "Mg Compound"), and the column that gives the unit of each row ("Units").
// Read from the headers alone (vocabulary/instrument_families): a concentration is one
// of a family only where another member of its element stands in the table, so that a
// lone "Fe Conc" is read as any header is. An export may head each concentration with
// the element's bare symbol alone ("Mg" beside "Mg Err"): a family too, where three
// elements at least are written so.

#include "data_io/vocabulary/instrument_families.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace varonite {

struct InstrumentFamilyColumn {
    QString symbol;  // the element's symbol, as the header writes it
    FamilyMember member = FamilyMember::concentration;
    std::optional<QString> unit;  // the unit its own header writes ("Mg Concentration (ppm)")
};

struct InstrumentFamilies {
    // Every member of a family, by its trimmed header.
    QHash<QString, InstrumentFamilyColumn> columns;
    // Of each concentration (by header), the header of its uncertainty and of its limit.
    QHash<QString, QString> uncertainty_of;
    QHash<QString, QString> limit_of;
    // The column that gives the unit of each row's concentrations, where the table has one.
    std::optional<QString> units_column;
    bool empty() const { return columns.isEmpty(); }
    // The member a header is in its family; none for a header of no family.
    std::optional<FamilyMember> member(const QString& header) const;
};

// The families of a table's headers (trimmed as compared; empty where none stands).
InstrumentFamilies instrument_families(const QStringList& headers);

}  // namespace varonite
