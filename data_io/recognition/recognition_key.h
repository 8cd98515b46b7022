#pragma once
// The key a header is recognised by: its matching key once a unit form, a method, an
// isotope mass, a phase, a description in words or words of state are read off it.

#include "data_io/vocabulary/phases.h"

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

// The key a header is recognised by: its matching key, leaving out a trailing method
// in square brackets ("SIO2(WT%)[EMP (EPMA)]" is recognised as "SIO2(WT%)").
QString recognition_key(const QString& header);
// A header that describes its column in words, as laboratory databases export them
// ("pore water chemistry::Na concentration: IC [mM]::number"): the variable and its
// bracketed unit in the short form a header would give them ("Na mmol/L"). None for
// any other header.
std::optional<QString> named_in_description(const QString& header);
// Whether a header may name its variable with a phase (phases.h) or in a description:
// a cheap test for callers that skip texts without an alias key.
bool may_name_in_other_form(QStringView header);

namespace detail {
// The phases written after a variable, by their matching key.
const QHash<QString, PhaseKind>& phase_words();
// The header split into what precedes its phase, the phase as written and a bracketed
// unit after it ("SiO2_Liq (wt%)"): no check of the variable yet.
struct PhaseSplit {
    QString variable_header;
    QString phase;
    PhaseKind kind;
};
// A phase form whose variable is a chemistry variable (not a modal mineral).
std::optional<std::pair<PhaseSplit, QString>> chemistry_phase_form(const QString& header);
// The key a header has as it stands, before any phase or description is read from it.
bool recognised_as_it_stands(const QString& header, const QString& key);
}  // namespace detail

}  // namespace varonite
