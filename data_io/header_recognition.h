#pragma once
// Header recognition: which column of a table gives which variable. Fixed alias tables
// (chemistry, text fields, coordinates, the sample column) matched through one key per
// header; unit forms ("SIO2(WT%)"), a bracketed method ("[EMP (EPMA)]") and isotope
// masses ("La-139") are read here too.

#include "core/ordered_map.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace varonite {

// Canonical name -> accepted header aliases, both in matching order.
using AliasTable = std::vector<std::pair<QString, QStringList>>;

extern const QStringList SAMPLE_COLUMN_ALIASES;
extern const AliasTable CHEMISTRY_ALIASES;
extern const AliasTable TEXT_ALIASES;
extern const AliasTable COORDINATE_ALIASES;
extern const QStringList REQUIRED_CHEMISTRY;

struct ColumnMap {
    std::optional<QString> sample;
    OrderedMap<QString, QString> chemistry;    // canonical name -> trimmed header
    OrderedMap<QString, QString> text;         // "Unit", "Lithology", "Group", "Reference"
    OrderedMap<QString, QString> coordinates;  // "latitude", "longitude", "elevation"
    // Further headers that give a chemistry variable ("feot" beside "feo"), in the order
    // of the variable's aliases: a sample takes its value from the first of the
    // variable's columns that holds one.
    OrderedMap<QString, QStringList> chemistry_alternatives;
    // Headers whose whole key another header of the table has ("sio2" beside "SiO2",
    // "FeO*" beside "FeOT"): each with the header that alone gives the variable, the one
    // spelled as the variable is named or else the first. The other column is kept
    // apart, never read as that variable.
    std::vector<std::pair<QString, QString>> set_aside;
    // Headers that the rest of the table shows to be no variable of the tables although
    // an alias reads them so: a northing "Y" beside an "X", and in a table of water
    // ions the conductivity "CE" and the total alkalinity "TA"; with a northing, its
    // easting ("X").
    QStringList not_variables;
    bool operator==(const ColumnMap&) const = default;
};

// Matching key of a header: NFKD, combining marks dropped, only letters and numbers
// kept, lower-cased ("SiO₂" -> "sio2", "Sample ID" -> "sampleid"). Memoised.
QString normalize_column(const QString& text);
QStringList _normalized_alias_names(const QStringList& aliases);
OrderedMap<QString, QString> detect_alias_columns(const OrderedMap<QString, QString>& normalized_columns,
                                                  const AliasTable& aliases);
// The key a header is recognised by: its matching key, leaving out a trailing method
// in square brackets ("SIO2(WT%)[EMP (EPMA)]" is recognised as "SIO2(WT%)").
QString recognition_key(const QString& header);
// Whether one header text names a column the detector knows (the sample column, a
// variable, a text field or a coordinate).
bool names_a_column(const QString& header);
// Recognises the sample, chemistry, text and coordinate columns of one header.
ColumnMap detect_columns(const QStringList& columns);
// Whether a table of these recognised variables is one of waters: its ions, not a
// rock's oxides and elements.
bool is_water_table(const ColumnMap& map);

namespace detail {
// The four iron variables: ferrous iron, all iron as FeO, ferric iron, all iron as
// Fe2O3. The calculations take total iron from them by one rule (FeOT, else Fe2O3T
// as FeO, else FeO + Fe2O3 as FeO).
extern const QString kFeO;
extern const QString kFeOT;
extern const QString kFe2O3;
extern const QString kFe2O3T;
// A table whose only iron column is a total reads it as the iron of its samples, as
// tables always have: FeOT alone is stored as FeO, Fe2O3T alone as Fe2O3. Beside
// another iron column a total keeps its own name, so that ferrous or ferric iron and
// the total are never one variable.
void read_lone_iron_total_as_iron(ColumnMap& map);
}  // namespace detail

}  // namespace varonite
