// A sheet's kind as the review judges it from its fields, as the import judges a table's
// headers: a water's, a rock's or a mineral's, or neither.

#include "data_io/review/sheet_kind.h"

#include "data_io/recognition/column_units.h"
#include "data_io/recognition/header_recognition.h"

#include <algorithm>

namespace varonite {

// Whether a sheet's fields are a soil's or a sediment's elements: its sodium and calcium
// in per cent beside its aluminium and iron, as the import judges a table's headers.
static bool solids_elements_in_per_cent(const std::vector<SheetKindField>& fields, const ColumnMap& variables)
{
    QStringList columns;
    QHash<QString, QString> units;
    // A field's unit, or its header's last line where a units row gave it.
    const auto unit_of = [](const SheetKindField& field) {
        if (field.unit) return *field.unit;
        return field.header_parts.size() > 1 ? field.header_parts.back() : QString();
    };
    const auto name_of = [](const SheetKindField& field) {
        return field.header_parts.isEmpty() ? field.display_name : field.header_parts.front();
    };
    for (const SheetKindField& field : fields) {
        columns.append(name_of(field));
        if (const QString unit = unit_of(field); !unit.isEmpty()) units.insert(name_of(field), unit);
    }
    std::vector<QString> names;
    for (const auto& [canonical, header] : variables.chemistry) names.push_back(canonical);
    const auto per_cent = [](const QString& unit) {
        const QString given = canonical_unit(unit);
        return given == u"%" || given == detail::kWtPercent;
    };
    return gives_a_solids_elements_in_per_cent(
        columns, names,
        [&](const QString& canonical) {
            bool any = false;
            for (const SheetKindField& field : fields) {
                if (field.canonical_name != canonical && name_of(field).trimmed() != canonical) continue;
                if (!per_cent(unit_of(field))) return false;
                any = true;
            }
            return any;
        },
        [&](const QString& column) { return units.value(column); });
}

// Whether a soil's or a sediment's fields are a water's by its ions, as the import judges
// a table's headers: an ion every field of which is in per cent of mass ("Ca" over "%")
// is a solid's element and makes no water of the sheet.
static bool water_of_ions_of_fields(const std::vector<SheetKindField>& fields, const ColumnMap& variables)
{
    const auto per_cent = [](const SheetKindField& field) {
        const QString unit = field.unit                        ? *field.unit
                             : field.header_parts.size() > 1 ? field.header_parts.back()
                                                             : QString();
        const QString given = canonical_unit(unit);
        return given == u"%" || given == detail::kWtPercent;
    };
    ColumnMap present;
    for (const auto& [canonical, header] : variables.chemistry) {
        bool any = false;
        bool all_per_cent = true;
        for (const SheetKindField& field : fields) {
            const QString name = field.header_parts.isEmpty() ? field.display_name : field.header_parts.front();
            if (field.canonical_name != canonical && name.trimmed() != canonical) continue;
            any = true;
            all_per_cent = all_per_cent && per_cent(field);
        }
        if (!any || !all_per_cent) present.chemistry.insert_or_assign(canonical, header);
    }
    return water_of_ions(present);
}

// A sheet's kind as the import judges a table's: a water's by its ions or by every
// chemistry field's unit per litre; else a rock's by a rock's variables or a solid's
// elements in per cent.
std::pair<bool, bool> water_or_rock_sheet(const std::vector<SheetKindField>& fields, const ColumnMap& variables)
{
    const bool solid = solids_elements_in_per_cent(fields, variables);
    QStringList units;
    for (const SheetKindField& field : fields)
        if (std::any_of(variables.chemistry.begin(), variables.chemistry.end(),
                        [&](const auto& entry) { return entry.second == field.display_name; }))
            units.append(field.unit                        ? *field.unit
                         : field.header_parts.size() > 1 ? field.header_parts.back()
                                                         : QString());
    const bool water = (solid ? water_of_ions_of_fields(fields, variables) : water_of_ions(variables))
                       || chemistry_given_per_litre(units);
    return {water, !water && (gives_a_rocks_variables(variables) || solid)};
}

}  // namespace varonite
