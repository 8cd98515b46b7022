#pragma once
// Header recognition: which column of a table gives which variable. Fixed alias tables
// (chemistry, text fields, coordinates, the sample column) matched through one key per
// header; unit forms ("SIO2(WT%)"), a bracketed method ("[EMP (EPMA)]"), isotope
// masses ("La-139") and words of method or state around a name ("sio2_pec_wt",
// "SiO2 (wt.%, EPMA)", "PEC-corrected SiO2") are read here too. A header that gives
// an uncertainty, a limit, a count, a flag or a ratio ("SiO2_err", "Ba [DL]",
// "Na2O/K2O") names no variable, whatever name it holds.

#include "core/ordered_map.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>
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

// The unit a chemistry column's header gives its values in, against the unit its
// variable is read in (oxides in wt.%, trace elements in ppm, the ions of a water in
// mg/L; potassium, both a trace element and an ion, in either).
struct ColumnUnit {
    QString unit;           // as the header gives it: "ppb", "%", "meq/L", "mg/kg"
    QString variable_unit;  // "wt.%", "ppm" or "mg/L"; empty for a variable without one
    // A value times `multiply`, divided by `divide`, is in the variable's unit. Both
    // none where no exact conversion exists (a mass fraction of a water ion, µg/L of a
    // trace element, vol.%, a unit the import does not know).
    std::optional<double> multiply;
    std::optional<double> divide;

    bool converts() const { return multiply.has_value(); }
    // Whether the values are the variable's as they stand (no unit, its own unit, or
    // one equal to it: mg/kg and µg/g are ppm).
    bool same_as_variable() const { return multiply == 1.0 && divide == 1.0; }
    double apply(double value) const { return same_as_variable() ? value : value * *multiply / *divide; }
    // Whether the report says what was read: a unit given that is not the variable's
    // own ("%" is an oxide's wt.%).
    bool named_apart() const
    {
        return !unit.isEmpty() && !variable_unit.isEmpty() && unit != variable_unit
               && !(variable_unit == u"wt.%" && unit == u"%");
    }
    bool operator==(const ColumnUnit&) const = default;
};

// A header that names a variable but is not read as it: its unit has no exact
// conversion, or another column gives the variable in the variable's own unit.
struct ColumnKeptApart {
    QString header;
    QString variable;
    ColumnUnit unit;
    // The column read as the variable and its unit; empty when the column is kept
    // apart because its unit does not convert.
    QString variable_header;
    QString variable_header_unit;
    bool operator==(const ColumnKeptApart&) const = default;
};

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
    // The headers of `chemistry` and `chemistry_alternatives` that give a unit other
    // than their variable's, and how their values convert.
    OrderedMap<QString, ColumnUnit> units;
    // Headers that name a variable in a unit it is not read in, in header order.
    std::vector<ColumnKeptApart> kept_apart;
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
// Where one variable is given in two units, the column in the variable's own unit is
// the variable and the other is kept apart; where no column is in its own unit, the
// first in header order that converts is. A unit without exact conversion keeps its
// column apart.
ColumnMap detect_columns(const QStringList& columns);
// Whether a table of these recognised variables is one of waters: its ions, not a
// rock's oxides and elements.
bool is_water_table(const ColumnMap& map);

// A variable given for one phase of the analysis ("SiO2_Liq", "Na2O Amp", "MgO (glass)")
// or as a normalised copy ("SiO2_Norm"): the header without the phase, and the phase as
// written. None for a header that names a column as it stands.
struct PhaseForm {
    QString variable_header;
    QString phase;
};
std::optional<PhaseForm> phase_form(const QString& header);
// Which phase columns of one table give its samples' variables. A liquid (glass, melt,
// whole rock) is the rock's; a table of one phase gives that phase. A variable that a
// header also gives as measured, without a phase, is read from that header. Every
// other phase column is set aside: kept under its own header, never the variable.
struct PhaseReading {
    QStringList set_aside;  // trimmed headers
    QString note;           // one line for the report; empty when no header names a phase
};
PhaseReading read_phases(const QStringList& headers);
// A header that describes its column in words, as laboratory databases export them
// ("pore water chemistry::Na concentration: IC [mM]::number"): the variable and its
// bracketed unit in the short form a header would give them ("Na mmol/L"). None for
// any other header.
std::optional<QString> named_in_description(const QString& header);
// Whether a header may name its variable in one of the two forms above: a cheap test
// for callers that skip texts without an alias key.
bool may_name_in_other_form(QStringView header);
// The unit a header's unit form names ("Ti_pct" "%", "La_ppb" "ppb", "Ca (meq/L)"
// "meq/L", "Ca_mg_kg" "mg/kg"), when the header names a variable through it, or that an
// alias written with its variable's own unit names ("La ppm" "ppm", "Na (mg/L)"
// "mg/L"); none for any other header.
std::optional<QString> unit_of_unit_form(const QString& header);
// The unit a unit text stands for, as the import names it ("wt%" "wt.%", "ug/l"
// "µg/L", "mg/kg"); the trimmed text itself when it names no unit the import knows.
QString canonical_unit(const QString& unit);
// How a value of `variable` given in `unit` becomes a value in the unit the variable
// is read in. A variable read in no unit (the modal minerals) takes any unit as it is.
ColumnUnit column_unit(const QString& variable, const QString& unit);

// What the import report says of a column read in another unit, of one kept apart,
// and of a table of one result per line.
QString converted_column_warning(const QString& header, const QString& variable, const ColumnUnit& unit);
QString kept_apart_warning(const ColumnKeptApart& column);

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
// The unit of `file_units` that a column of `variable` whose header gives no unit takes:
// the one unit that is a unit of the variable's kind (an oxide's mass percentage, a
// trace element's mass fraction or molar amount, an ion's amount per litre); none when
// no unit or more than one fits.
std::optional<QString> file_name_unit_for(const QString& variable, const QStringList& file_units);
// What the import report says of the columns that took the file name's unit, all
// alike converted or kept apart.
QString file_name_unit_warning(const QString& file_name, const ColumnUnit& unit, const QStringList& headers);

// A table of one result per line: which columns name the analyte, the result, its
// unit and the sample. Such a table is read as it stands, never turned.
struct LongTableColumns {
    QString analyte;
    QString result;
    std::optional<QString> unit;
    std::optional<QString> sample;
};
std::optional<LongTableColumns> long_table_columns(const QStringList& header);
QString long_table_warning(const LongTableColumns& columns);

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

// One header of a variable and the unit it gives (none: the variable's own).
struct VariableHeader {
    QString header;
    std::optional<QString> unit;
    qsizetype position = 0;  // in the table's header order
};
// Which of a variable's headers give it and which are kept apart, by the rule of
// detect_columns; `headers` in the order the variable's columns are tried.
struct UnitSplit {
    std::vector<std::size_t> read;  // indices into `headers`, in their order
    std::vector<std::pair<std::size_t, ColumnKeptApart>> kept_apart;
};
UnitSplit split_by_unit(const QString& variable, const std::vector<VariableHeader>& headers);
// The key by which two headers of one variable are one header written twice: the
// matching key, leaving out the words that tell the state of a measurement
// ("Measured SiO2", "SiO2_RAW" and "PEC-corrected SiO2" are "sio2", as "sio2" is). A
// method or a unit keeps its words: "SiO2 (XRF)" beside "SiO2" is a further column of
// the variable, not the same one.
QString spelling_key(const QString& header);
// The keys of the unit forms that name a variable ("tipct", "cameql").
const QSet<QString>& unit_form_keys();
}  // namespace detail

}  // namespace varonite
