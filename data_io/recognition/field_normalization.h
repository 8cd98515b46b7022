#pragma once
// Field normalisation of worksheet schemas: the units that header texts name.
//
// A header text yields at most one unit: the first entry of the unit table, in table
// order, whose pattern is found anywhere in the text ("ppm/ppb" yields "ppb", "SiO2
// wt%" yields "wt.%", never "%"). detect_unit reports a unit only when the header
// texts of one field name exactly one distinct unit.

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace varonite {

struct UnitPattern {
    QString unit;
    QRegularExpression pattern;
};

// The eleven unit patterns in matching order: "wt.%", "vol.%", "meq/L", "mmol/L",
// "µg/L" (micro sign U+00B5; accepts u, µ and the Greek mu), "mg/L", "mol/L", "ppb",
// "ppm", "ppt", "%" (a percent sign without an ASCII letter right beside it).
namespace detail {
const std::vector<UnitPattern>& UNIT_PATTERNS();
}  // namespace detail

// A unit written with a negative exponent ("pmol kg-1", "mg L⁻¹", "µmol·kg^-1") in the
// quotient form the unit table reads ("pmol/kg", "mg/L", "µmol/kg"); any other text as
// it is.
QString with_units_as_quotients(const QString& text);

// A text without the basis it names, and that basis: "mg/L as CaCO3", "mg/L como
// CaCO3" and "as mg/L HCO3" give the basis after "as" (CaCO3, HCO3, SO4, NO3, NH4, PO4,
// S, N, P); "NO3-N", "Sulfate-S" and "PO4_P" the element after the ion ("NO3",
// "Sulfate", "PO4" stay). A text that names none comes back whole, with an empty basis.
std::pair<QString, QString> split_basis(const QString& text);

// A unit followed by the species its figures are of ("mg/L S" under sulphate, "mg/L Cl"
// under chloride, a units row that writes every unit with its species): the unit's
// text and the species, a formula of natural elements ("S", "Cl", "SO4", "CaCO3").
std::optional<std::pair<QString, QString>> unit_then_species(const QString& text);
// A units row's cell written species first ("SO4 mg/L", "Cl mg/L"), written again unit
// first ("mg/L SO4"); none for any other text. Only a units row writes so: a header
// "Na mg/L" is sodium in mg/L.
std::optional<QString> species_first_unit(const QString& text);

// The unit one header text names, or none; with the basis it names written after it
// ("mg/L as CaCO3"), or the basis alone ("as N") where the text gives no unit.
std::optional<QString> unit_of_header_text(const QString& text);

// (unit, the first header text that named it) when the texts name exactly one
// distinct unit, else (none, none).
std::pair<std::optional<QString>, std::optional<QString>> detect_unit(const QStringList& header_parts);

// Units found in the texts of one header, each perhaps with its basis, as the distinct
// units they name: one unit and one basis are one unit ("mg/L" and "as S" are "mg/L as
// S"); two units or two bases conflict, and each is listed.
std::set<QString> merged_units(const std::set<QString>& units_found);

// The distinct units the header texts name.
std::set<QString> _units_in_parts(const QStringList& header_parts);

}  // namespace varonite
