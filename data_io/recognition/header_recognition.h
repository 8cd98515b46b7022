#pragma once
// Header recognition: which column of a table gives which variable. Fixed alias tables
// (chemistry, text fields, coordinates, the sample column) matched through one key per
// header; unit forms ("SIO2(WT%)"), a bracketed method ("[EMP (EPMA)]"), isotope
// masses ("La-139") and words of method or state around a name ("sio2_pec_wt",
// "SiO2 (wt.%, EPMA)", "PEC-corrected SiO2") are read here too. A header that gives
// an uncertainty, a limit, a count, a flag or a ratio ("SiO2_err", "Ba [DL]",
// "Na2O/K2O") names no variable, whatever name it holds.

#include "core/ordered_map.h"
#include "data_io/recognition/column_units.h"
#include "data_io/recognition/file_name_units.h"
#include "data_io/recognition/matching_key.h"
#include "data_io/recognition/phases.h"
#include "data_io/recognition/recognition_key.h"
#include "data_io/vocabulary/aliases.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace varonite {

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
    // What the reading of the header tells the user once per table (which phase of a
    // liquid-mineral pair gives the sample's variables).
    QStringList notes;
    // The headers of the phases that note keeps under their own names ("SiO2_Grt").
    QStringList phase_columns;
    // Those of `not_variables` that give a water's total hardness ("TH", "T.H"): a number,
    // kept under a name no reading takes for thorium.
    QStringList hardness;
    // Those of `notes` that say a letter was kept as text ("P" beside no other modal
    // mineral, "SM" beside a water's ions), which a recipe's table says again.
    QStringList letter_notes;
    // Headers a variable reads alone that the table reads as an element no variable
    // reads ("P" with a unit of concentration beside no other modal mineral, fluorine's
    // symbol in a rock's table): left out of `chemistry`, for the element columns.
    QStringList elements;
    // The headers of `chemistry` and `chemistry_alternatives` that give a unit other
    // than their variable's, and how their values convert.
    OrderedMap<QString, ColumnUnit> units;
    // Headers that name a variable in a unit it is not read in, in header order.
    std::vector<ColumnKeptApart> kept_apart;
    // Filled by detect_columns_and_sample_headers alone: every header whose own key is
    // a sample column's (the chosen one's too, and those the table's neighbours set
    // aside), in header order, so that a second header naming the samples is found
    // without recognising the table's headers again.
    QStringList sample_headers;
    bool operator==(const ColumnMap&) const = default;
};

// Whether one header text names a column the detector knows (the sample column, a
// variable, a text field or a coordinate).
bool names_a_column(const QString& header);
// Recognises the sample, chemistry, text and coordinate columns of one header.
// Where one variable is given in two units, the column in the variable's own unit is
// the variable and the other is kept apart; where no column is in its own unit, the
// first in header order that converts is. A unit without exact conversion keeps its
// column apart.
ColumnMap detect_columns(const QStringList& columns);
// The unit a table's units row writes under the column at a header's place, or none.
// Asked only of the few headers a context rule judges by their unit.
using RowUnit = std::function<std::optional<QString>(qsizetype column)>;
// detect_columns, each header's unit taken from its units row where its own words give
// none: a lone "P" under "ppm" is phosphorus.
ColumnMap detect_columns(const QStringList& columns, const RowUnit& row_unit);
// detect_columns, with `sample_headers` filled in.
// `texts_apart`: headers whose cells the table shows to be texts of no amount ("CL" of
// "CL-green", a colour), read as no variable.
ColumnMap detect_columns_and_sample_headers(const QStringList& columns, const RowUnit& row_unit = {},
                                            const QSet<QString>& texts_apart = {});
// The columns of a table whose headers are the names a confirmed recipe gave them, with
// `sample_headers` filled in: each name is read as it spells. No name is read otherwise
// for what stands beside it ("P" beside no other modal mineral, "Th" beside a water's
// ions): the headers the worksheet showed were read with their neighbours when the
// recipe was made, and a second reading of the names it chose would undo that one.
// `apart`: headers read as no variable (the table read them as elements).
ColumnMap detect_named_columns(const QStringList& columns, const QSet<QString>& apart = {});
// Whether a table of these recognised variables is one of waters: its ions, not a
// rock's oxides and elements.
bool is_water_table(const ColumnMap& map);
// Whether it is a rock's: two oxides at least, and no water's ion beside them.
bool is_rock_table(const ColumnMap& map);
// Whether it is a rock's or a mineral's by its variables: no water's ions beside fewer
// than two oxides, and an oxide or a trace element among them (its sodium, calcium, magnesium and chlorine are then
// its elements, in ppm).
bool gives_a_rocks_variables(const ColumnMap& map);
// Whether a table gives a water's ions that are a rock's elements too in per cent of mass
// (`in_per_cent` of a variable), no ion a water alone gives (sulfate, bicarbonate,
// nitrate), and beside them a column of an element that is no water's ion in per cent
// ("Al (%)", "Fe_pct", or "Fe" over `unit_below` "%"): a soil's or a sediment's elements,
// its sodium, calcium and magnesium read as its aluminium and iron are.
bool gives_a_solids_elements_in_per_cent(const QStringList& columns, const std::vector<QString>& variables,
                                         const std::function<bool(const QString&)>& in_per_cent,
                                         const std::function<QString(const QString&)>& unit_below);
// Whether it is a water's whose potassium is an ion: a water's table that gives no
// rock's oxides (dissolved silica alone is one).
bool water_of_ions(const ColumnMap& map);
// water_of_ions of the variables among `variables` that `held` gives, asking `held`
// only of those the answer turns on, and only until it is settled: a rock's oxides
// first (two of them settle it), then a water's major ions.
bool water_of_held_ions(const std::vector<QString>& variables, const std::function<bool(const QString&)>& held);

// Whether the elements no variable reads of a table that names no water's ions are a
// water's by their units: every unit given them (`element_units`) an amount per litre,
// and no rock's oxide or trace element read among the table's variables. A laboratory's
// sheet of metals in µg/L beside its sheet of ions is one.
bool units_of_a_water(const QStringList& element_units, const ColumnMap& map);
// Whether a table's chemistry is given per litre: `units` holds the unit of each of its
// concentration columns (its header's, its units row's or a recipe's; empty where none
// gives one), and every one is an amount per litre. Such a table is a water's (or a
// leachate's) whatever its elements: no rock is weighed by the litre.
bool chemistry_given_per_litre(const QStringList& units);
// Whether one such unit is an amount per litre (an empty one is not): a table's units
// asked in turn settle the question above at the first that is not.
bool unit_given_per_litre(const QString& unit);

QString total_hardness_note(const QStringList& headers);
// Whether a header gives a field kit's alkalinity titrated with its weak acid
// ("AlkalinityW", "Alkalinity (weak acid) (mg/L)"): an end point short of the total
// alkalinity the strong acid gives, no bicarbonate, unless its waters' balance says it
// is the one that gives their bicarbonate (the builder's judgment by the balance).
bool weak_acid_alkalinity(const QString& header);
// What the report says of such a column kept under its own name.
QString weak_acid_alkalinity_note(const QString& header);

// The unit a header's unit form names ("Ti_pct" "%", "La_ppb" "ppb", "Ca (meq/L)"
// "meq/L", "Ca_mg_kg" "mg/kg"), when the header names a variable through it, or that an
// alias written with its variable's own unit names ("La ppm" "ppm", "Na (mg/L)"
// "mg/L"); none for any other header.
std::optional<QString> unit_of_unit_form(const QString& header);

namespace detail {
// A header a reader numbered because it repeats another ("Ca (2)"): it comes after the
// columns written as their variable is.
bool is_numbered_copy(const QString& header);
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

// The key by which two headers of one variable are one header written twice: the
// matching key, leaving out the words that tell the state of a measurement
// ("Measured SiO2", "SiO2_RAW" and "PEC-corrected SiO2" are "sio2", as "sio2" is). A
// method or a unit keeps its words: "SiO2 (XRF)" beside "SiO2" is a further column of
// the variable, not the same one.
QString spelling_key(const QString& header);
// A header of several lines as the review joins them ("F | mg/L"): its first line, and
// the rest where there is more than one; a header of one line whole.
struct HeaderLines {
    QString name;
    std::optional<QString> rest;
};
HeaderLines header_lines(const QString& header);
}  // namespace detail

}  // namespace varonite
