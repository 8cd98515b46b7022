#pragma once
// Header recognition: which column of a table gives which variable. Fixed alias tables
// (chemistry, text fields, coordinates, the sample column) matched through one key per
// header; unit forms ("SIO2(WT%)"), a bracketed method ("[EMP (EPMA)]") and isotope
// masses ("La-139") are read here too.

#include "core/ordered_map.h"

#include <QString>
#include <QStringList>
#include <QStringView>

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

struct ColumnMap {
    std::optional<QString> sample;
    OrderedMap<QString, QString> chemistry;    // canonical name -> trimmed header
    OrderedMap<QString, QString> text;         // "Unit", "Lithology", "Group", "Reference"
    OrderedMap<QString, QString> coordinates;  // "latitude", "longitude", "elevation"
    // Further headers that give a chemistry variable ("feot" beside "feo"), in the order
    // of the variable's aliases: a sample takes its value from the first of the
    // variable's columns that holds one.
    OrderedMap<QString, QStringList> chemistry_alternatives;
    // What the reading of the header tells the user once per table (which phase of a
    // liquid-mineral pair gives the sample's variables).
    QStringList notes;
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
