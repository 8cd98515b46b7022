#pragma once
// The matching key of a header, by which it is looked up among the aliases, and the
// look-ups over the alias tables that every other reading of a header shares.

#include "core/ordered_map.h"
#include "data_io/vocabulary/aliases.h"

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

// Matching key of a header: NFKD, combining marks dropped, only letters and numbers
// kept, lower-cased ("SiO₂" -> "sio2", "Sample ID" -> "sampleid"). Memoised.
QString normalize_column(const QString& text);
QStringList _normalized_alias_names(const QStringList& aliases);
OrderedMap<QString, QString> detect_alias_columns(const OrderedMap<QString, QString>& normalized_columns,
                                                  const AliasTable& aliases);

namespace detail {
// Whether a text gives a ratio of two chemical names ("La/Yb", "Na2O/K2O", "Eu/Eu*",
// "87Sr/86Sr", "(La/Yb)N"): a number computed from two variables, never either of them
// nor a variable whose name their letters spell ("Na2O/K2O" is no total of alkalis).
bool names_a_ratio(const QString& text);
// Whether a text marks an uncertainty: a plus-minus sign, or its ASCII spelling.
bool marks_an_uncertainty(const QString& text);
// Every key an alias of a recognised column has.
const QSet<QString>& alias_keys();
// The modal and normative minerals: they take no unit form and are read in no unit.
const QSet<QString>& mineral_variables();
// The modal and normative minerals: a phase written after one of them would read a
// mineral's amount as a composition.
bool is_modal_mineral(const QString& canonical);
// The chemistry variable of each alias key, the first variable that has the key.
const QHash<QString, QString>& chemistry_of_key();
}  // namespace detail

}  // namespace varonite
