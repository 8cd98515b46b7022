#pragma once
// Key-value records of group styles, sample style overrides and legend schemes, as
// they are kept inside diagram configurations, Views and saved legends.

#include "core/legend_scheme.h"
#include "core/record.h"
#include "core/symbols.h"

#include <QString>

#include <optional>
#include <string>

namespace varonite {

Record group_style_to_config(const GroupStyle& style);
// Raises InvalidValueError / WrongTypeError for an unusable "order" or "supergroup".
GroupStyle group_style_from_config(const Record& value, const QString& fallback_name);
Record sample_style_override_to_config(const SampleStyleOverride& override_);
SampleStyleOverride sample_style_override_from_config(const Record& value);
Record legend_scheme_to_config(const LegendScheme& scheme);
// The same for a scheme whose entry per sample was read from `entries_read` (see
// legend_config_entries) and is unchanged since: where writing the entries anew would
// give that very record, it is taken over (left empty) instead of written again.
Record legend_scheme_to_config(const LegendScheme& scheme, Record* entries_read);
// A manual legend's entries read from their record, `category_of(value, sample_id)`
// giving each category. An entry per sample and few categories among them: an entry
// naming the text the one before it names shares that one's category.
template <typename CategoryOf>
SampleAssignments::Map assignments_from_record(const Record& entries, CategoryOf&& category_of)
{
    SampleAssignments::Map read;
    read.reserve(entries.size());
    const std::string* last_text = nullptr;
    QString category;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        const Record& assigned = it.value();
        if (!assigned.is_string() || !last_text || *last_text != assigned.template get_ref<const std::string&>()) {
            category = category_of(assigned, it.key());
            last_text = assigned.is_string() ? &assigned.template get_ref<const std::string&>() : nullptr;
        }
        read[QString::fromStdString(it.key())] = category;
    }
    return read;
}
// The record of a stored copy's entry per sample, as legend_scheme_from_config reads it.
Record* legend_config_entries(Record& value);
// Raises WrongTypeError for a list key holding a number, a flag or null.
LegendScheme legend_scheme_from_config(const Record& value,
                                       const QString& fallback_id = QStringLiteral("local-legend-scheme"));
// The same without a manual legend's entry per sample: what a stored copy shows and
// hides, its id and flags, read without going through every sample's entry.
LegendScheme legend_scheme_from_config_without_entries(const Record& value,
                                                       const QString& fallback_id = QStringLiteral("local-legend-scheme"));
// An independent copy through the key-value form; never default nor legacy.
LegendScheme clone_legend_scheme(const LegendScheme& scheme, const std::optional<QString>& scheme_id = std::nullopt,
                                 const std::optional<QString>& name = std::nullopt);

}  // namespace varonite
