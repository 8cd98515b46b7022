#pragma once
// The units a file's name gives the columns whose headers give none.

#include "core/import_findings.h"
#include "data_io/recognition/column_units.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace varonite {

// The units a file's name gives ("seawater_REE_pmolkg.csv" pmol/kg, "REE_ppb.xlsx"
// ppb, "wells_mg_L.csv" mg/L), in order: the words of the name without its suffix,
// split at "_", "-", ".", white space and brackets, that spell a unit the import knows
// (two neighbouring words may spell one). Words that name other things as often
// ("PM", "nm", "vol", "ppt") give none, and neither does a unit inside a word
// ("Appmore"). An amount written without what it is per ("pmol") is per litre, unless
// the file's own headers and units row (`header_units`: their texts, asked for only
// with such a name) write that amount per one thing only ("pmol/kg" in a sibling
// column's header, of any column): then it is that.
QStringList units_of_file_name(const QString& path, const std::function<QStringList()>& header_units = {});
// What a file's or a sheet's name gives its bare columns: each unit with the group of
// variables it is tied to ("REE", "PGE", "trace", "major"; empty: any of its kind) and
// a basis the name gives with it ("aguas_mgL_as_S"). A name gives a unit only where it
// names exactly one ("meq_and_mg" gives none), or, of several, the one that stands
// beside a group ("REE_ppb_majors_wt"); "mantle_ppb_PGE" gives ppb to the
// platinum-group elements alone.
struct NameUnit {
    QString unit;
    QString group;
    QString basis;
    bool operator==(const NameUnit&) const = default;
};
using NameUnits = std::vector<NameUnit>;
NameUnits units_of_name(const QString& name, const std::function<QStringList()>& header_units = {});
NameUnits units_of_file_name_units(const QString& path, const std::function<QStringList()>& header_units = {});
// The unit a bare column of `variable` takes from a name's units: the one unit of its
// kind and group (with the name's basis where it is one of the variable's); none when
// none or more than one fits.
std::optional<QString> name_unit_for(const QString& variable, const NameUnits& units);
// The unit a bare column of an element that no variable reads (element_header) takes
// from a name's units: the one unit of the name that converts as element_column_unit
// converts it, of a group the element is in ("PGE" for the platinum-group elements).
std::optional<QString> name_unit_for_element(const QString& symbol, const NameUnits& units, bool in_water);
// The unit of `file_units` that a column of `variable` whose header gives no unit takes:
// the one unit that is a unit of the variable's kind (an oxide's mass percentage, a
// trace element's mass fraction or molar amount, an ion's amount per litre); none when
// no unit or more than one fits.
std::optional<QString> file_name_unit_for(const QString& variable, const QStringList& file_units);
// What the import report says of the columns that took the file name's unit, all
// alike converted or kept apart.
// `sheet`: the name is the sheet's.
// The same, as a finding of its code.
ImportFinding file_name_unit_finding(const QString& file_name, const ColumnUnit& unit, const QStringList& headers,
                                     bool sheet);
QString file_name_unit_warning(const QString& file_name, const ColumnUnit& unit, const QStringList& headers,
                               bool sheet = false);

}  // namespace varonite
