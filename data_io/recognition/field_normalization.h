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

// The unit one header text names, or none.
std::optional<QString> unit_of_header_text(const QString& text);

// (unit, the first header text that named it) when the texts name exactly one
// distinct unit, else (none, none).
std::pair<std::optional<QString>, std::optional<QString>> detect_unit(const QStringList& header_parts);

// The distinct units the header texts name.
std::set<QString> _units_in_parts(const QStringList& header_parts);

}  // namespace varonite
