#pragma once
// Words around a variable's name in a header: a method or a state ("sio2_pec_wt",
// "SiO2 (wt.%, EPMA)", "PEC-corrected SiO2"), a bracketed method ("[EMP (EPMA)]"), the
// mass an element was measured at ("La-139"), and the words that say a column holds
// no value of its variable (an uncertainty, a limit, a flag: "SiO2_err", "Ba [DL]").

#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace varonite {

namespace detail {
// A header that gives a variable with qualifiers around it and perhaps its unit:
// "sio2_pec_wt", "ce_ppm_la_icpms", "SiO2 (wt.%, EPMA)", "La (ppm; LA-ICP-MS)",
// "Micro-probe SiO2", "PEC-corrected SiO2", "SiO2_RAW", "Measured SiO2". `plain` is the
// header as the variable and its unit alone ("SiO2 wtpct"); `spelling` keeps all but
// the words of state, by which two headers are the same one written twice.
struct QualifiedForm {
    QString plain;
    QString spelling;
};
std::optional<QualifiedForm> qualified_form(const QString& header);
// A header without a trailing method in square brackets ("SIO2(WT%)[EMP (EPMA)]").
QString without_method(const QString& header);
// An element with the mass it was measured at, as laser-ablation exports head their
// columns ("La-139", "Ca43", "139La"): the element, lower-cased.
std::optional<QString> measured_element(const QString& header);
// The letters and the mass of a header written as one or two ASCII letters and one to
// three digits, either first, with a hyphen, an underscore or a space between them at
// most ("La-139", "139La", "Ca43"); none for any other header. Read by hand: a header
// line of a million columns passes here once a column.
std::optional<std::pair<QString, int>> element_and_mass(const QString& header);
// An element with the emission line it was measured on, as an optical emission
// spectrometer heads it ("Ca 315.887-R*", "Mg 279.553 nm", "Al308.215{Axial}",
// vocabulary/instrument_families): the element's symbol as written, the wavelength as
// written, and what follows the line and its view (a unit, "cps"), trimmed.
struct EmissionLine {
    QString symbol;
    QString wavelength;
    QString rest;
};
std::optional<EmissionLine> emission_line(const QString& header);
// A header whose first word is an element with the mass it was measured at ("La139_ppm")
// written with the mass as a word of its own ("La m139_ppm"), an element on its emission
// line as the element and what follows the line ("Ca 315.887-R* (mg/L)" "Ca (mg/L)"), a
// unit with a negative exponent as its quotient; any other header as it is.
QString in_plain_form(const QString& header);
// An isotope as an instrument's export heads it, of any element found in nature at one
// of its isotopes' masses ("51  V  [ He ]", "54  Fe  [ He ] Conc. [ ppm ]"): the element
// and the unit the header gives (none: the table's). None for a column of counts, an
// uncertainty or an internal standard, and for any other header.
struct InstrumentElement {
    QString symbol;
    std::optional<QString> unit;
};
std::optional<InstrumentElement> instrument_element(const QString& header);
// Whether a header's words (or a bracket's) say its column holds something other than a
// value: an uncertainty, a limit, counts, a flag ("Conc. RSD", "CPS", "2SE", "[DL]").
bool says_no_value(QStringView text);
}  // namespace detail

}  // namespace varonite
