#pragma once
// The units a chemistry column may be given in: the unit each spelling stands for, the
// unit each variable is read in, how a value converts to it (molar amounts with the
// elements' atomic weights) or why its column is kept apart, and what the report says
// of either.

#include "data_io/numbers/decimal_scaling.h"
#include "data_io/recognition/matching_key.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace varonite {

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
    // A water's amount per mass (ppm, ppb, mg/kg) read per litre: its density taken as
    // 1 kg/L, which the report says once for the table.
    bool by_density = false;

    bool converts() const { return multiply.has_value(); }
    // Whether the values are the variable's as they stand (no unit, its own unit, or
    // one equal to it: mg/kg and µg/g are ppm).
    bool same_as_variable() const { return multiply == 1.0 && divide == 1.0; }
    double apply(double value) const
    {
        return same_as_variable() ? value : detail::scaled_value(value, *multiply, *divide);
    }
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
    // Kept apart beside `variable_header` for the mass it was measured at ("Ca_ppm_m44"
    // beside "Ca_ppm_m43"), in the same unit.
    bool another_mass = false;
    // That mass is an emission line ("Mg 285.213-R" beside "Mg 279.553-R").
    bool another_line = false;
    bool operator==(const ColumnKeptApart&) const = default;
};

// Whether a text is a unit and nothing more ("g/l", "g L-1", "weight %", "ppmw", "mg/L
// as S", "as mg/L HCO3"), as a bracket after a name or a units row's cell gives one.
bool is_unit_text(const QString& text);
// The unit a unit text stands for, as the import names it ("wt%" "wt.%", "ug/l"
// "µg/L", "mg/kg", "mg/l as caco3" "mg/L as CaCO3"); the trimmed text itself when it
// names no unit the import knows.
QString canonical_unit(const QString& unit);
// How a value of `variable` given in `unit` becomes a value in the unit the variable
// is read in. A variable read in no unit (the modal minerals) takes any unit as it is.
// A unit may name the species its figures are of ("mg/L as CaCO3", "mg/L as S", "as
// N"): the ion's amount by the ratio of the two (vocabulary/bases); a basis that is
// none of the ion's keeps the column apart. In a water's table (`in_water`) potassium
// is an ion, and every amount is per litre (an amount per mass by a density of 1 kg/L);
// in a rock's or a mineral's (`in_rock`: its other variables are oxides or trace
// elements) sodium, calcium, magnesium and chlorine are its elements, in ppm, as
// potassium is in any table that is no water's.
ColumnUnit column_unit(const QString& variable, const QString& unit, bool in_water = false, bool in_rock = false);
// The unit a column of `variable` headed `header` is read in, from the unit the
// strongest place gives (`stated`: its header's words, else a units row, a sheet's or a
// file's name; none: the variable's own): an alkalinity by mass is as CaCO3 unless it
// names its basis.
std::optional<QString> unit_of_column(const QString& header, const QString& variable,
                                      const std::optional<QString>& stated);

// A column whose header is a chemical element's symbol alone or with its unit ("Zn",
// "Zn (ppb)", "Cu_ppb", "ZN [ug/L]", "zn_ppm", "Li | ppb | 0.08 ppb"), or an oxide no
// variable reads ("NiO", "cr2o3", "Cr2O3(Mass%)", "LOI", "Al203" is a variable's), and the
// unit its header writes (none: a bare name). Beside the unit a header may write a method
// ("Zn (ppm, ICP-MS)"; after the unit a laboratory's code, "Au_ppb_FA", "Ag_ppm_ICP60"),
// the mass it was measured at ("Ga_ppm_m69") and words of state ("Fe_diss", "Fe, Diss
// (mg/L)"). The symbol is written as symbols are, in capitals, or in lower case before its
// unit; an oxide in any case. Any other words around it ("As received", "Zn 2SD",
// "Zn-66", "Cr2O3_Liq") make no such column; a liquid's or a glass's phase before a method
// or a unit is the rock's ("F_MI SIMS").
struct ElementHeader {
    QString symbol;  // the element's symbol, or the oxide's formula
    std::optional<QString> unit;
    // A bare symbol in capitals: "AS" or "IN" alone is a word or a code as often, an
    // element only where its own units row gives it a unit.
    bool bare_capitals = false;
    bool oxide = false;
    // Headed with the mass it was measured at and no separator ("Zn66"), with the
    // emission line it was measured on ("Zn 213.857-A", read so by the builder), or as
    // its one ion ("Br(-)"): where nothing gives its unit, its figures are in the
    // table's, as its bare symbol's are.
    bool at_mass = false;
    // Headed with a method that measures a solid and no unit ("F_SIMS", "F EPMA"): its
    // figures are in the table's unit, as its bare symbol's are.
    bool solid_method = false;
    bool operator==(const ElementHeader&) const = default;
};
// `light_masses`: a light element at the mass of one of its isotopes ("Li7", "Be9",
// "B11") is read too, which alone heads the isotope's ratio as often (the builder asks
// so beside other elements written at their masses).
std::optional<ElementHeader> element_header(const QString& header, bool light_masses = false);
// The symbol of an element a header names by its written-out name alone ("Hierro",
// "Níquel", "Boro"), which element_header does not read: beside a water's ions it is the
// element, as its bare symbol is (DatasetBuilder::settle_element_units).
std::optional<QString> element_name_alone(const QString& header);
// Whether a text is the symbol of an element found in nature, written as chemists write it.
bool is_element_symbol(const QString& text);
// An isotope written with the mass resolution it was measured at (vocabulary: "NaMR23",
// "Na23(MR)", "Na23 MR", "23Na(MR)"), as the isotope alone ("Na23"), what follows kept
// ("NaMR23 (ppm)" "Na23 (ppm)"): the mode says how the element was measured. Only an
// element's symbol at the mass of one of its isotopes found in nature is read so; any
// other header as it is.
QString isotope_without_mass_resolution(const QString& text);
// How the values of an element or an oxide that no variable of the tables reads, given
// in `unit`, become the unit the table's trace elements are stored in (an oxide's, wt.%):
// a mass fraction in ppm (a percentage of an element too, a probe's element wt.%), and in
// a water's table in mg/L, an amount per litre as it is, a molar amount by the element's
// atomic weight, an amount per mass taking the water's density as 1 kg/L. None where the
// unit is none of these (vol.%, a molar amount of an oxide, a unit the import does not
// know).
std::optional<ColumnUnit> element_column_unit(const QString& unit, bool in_water, const QString& symbol = {},
                                              bool oxide = false);
// What the report says once of a table's columns read per litre by a water's density.
QString density_note(const QStringList& headers);

// What the import report says of a column read in another unit, of one kept apart,
// and of a table of one result per line.
QString converted_column_warning(const QString& header, const QString& variable, const ColumnUnit& unit);
// How that column's values were converted: "× 10000", "÷ 1000", "× 40.078 ÷ 1000".
QString converted_column_factor(const ColumnUnit& unit);
QString kept_apart_warning(const ColumnKeptApart& column);

namespace detail {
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
UnitSplit split_by_unit(const QString& variable, const std::vector<VariableHeader>& headers, bool in_water = false,
                        bool in_rock = false);

// The unit each unit ending of a key stands for.
const std::vector<std::pair<QString, QString>>& unit_endings();
// A key that ends in a unit, and what it is without that unit.
struct UnitForm {
    QString key;   // the alias key left when the unit is taken off
    QString unit;  // the unit, as the import names it
    const QString* variable = nullptr;  // the alias table's variable the key is an alias of
};
// The key of a header whose key ends in a unit ("Na2O_pct", "calcium_mg_l") without
// that unit, when what is left names a variable of the tables.
const QHash<QString, UnitForm>& keys_with_units();
// The aliases written with their variable's own unit ("La ppm", "Na (mg/L)", "MgO
// wt%") and that unit.
const QHash<QString, QString>& alias_units();

const QString kWtPercent = QStringLiteral("wt.%");
const QString kPpm = QStringLiteral("ppm");
const QString kMgPerLitre = QStringLiteral("mg/L");

// The ion of a water a variable names, when it is one.
std::optional<QString> water_species(const QString& variable);
// Its molar mass (g/mol) and charge.
std::pair<double, double> ion_mass_and_charge(const QString& species);
// How many of a variable's ions one of a basis species stands for, and that species'
// molar mass; none where the species is no basis of the variable.
std::optional<std::pair<double, double>> ions_per_basis(const QString& variable, const QString& basis);
// A unit text as its unit and its basis ("mg/L as S": "mg/L", "S"; "as N": "", "N").
std::pair<QString, QString> unit_and_basis(const QString& unit);
bool is_oxide(const QString& variable);
// A mass fraction's unit as a multiplier and divisor to ppm.
std::optional<std::pair<double, double>> mass_fraction_in_ppm(const QString& unit);
// A molar amount's unit of an element as a multiplier and divisor to ppm.
std::optional<std::pair<double, double>> molar_fraction_in_ppm(const QString& unit, const QString& element);
}  // namespace detail

}  // namespace varonite
