#pragma once
// Key-value records of group styles, sample style overrides and legend schemes, as
// they are kept inside diagram configurations, Views and saved legends.

#include "core/legend_scheme.h"
#include "core/record.h"
#include "core/symbols.h"
#include "platform/thread_parts.h"

#include <QString>

#include <algorithm>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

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
// A manual legend's entries read from their record (an object), `category_of(value,
// sample_id)` giving each category. Each entry keeps a text of its own: pages classify
// their samples side by side, and one text shared by a million entries would have every
// thread count on it at once. The texts are made side by side, a block at a time, and
// stored in the record's order; a failure is the one of the first entry that fails.
template <typename CategoryOf>
SampleAssignments::Map assignments_from_record(const Record& entries, CategoryOf&& category_of)
{
    const auto& members = entries.get_ref<const Record::object_t&>();
    const std::size_t count = members.size();
    SampleAssignments::Map read;
    read.reserve(count);
    constexpr std::size_t kBlock = 65536;
    using Block = std::vector<std::pair<QString, QString>>;
    const auto* const member = members.data();
    // The texts of a block, made side by side; a failure is raised as the first stretch
    // that fails meets it.
    const auto make = [&](std::size_t start, Block& block) {
        const std::size_t size = std::min(kBlock, count - start);
        block.resize(size);
        run_in_stretches(size, stretches_for(size, 8192), [&](std::size_t, std::size_t begin, std::size_t end) {
            for (std::size_t k = begin; k < end; ++k) {
                const auto& [sample_id, value] = member[start + k];
                block[k].first = QString::fromStdString(sample_id);
                block[k].second = category_of(value, sample_id);
            }
        });
    };
    // In the record's order: two keys that read as one text (as ill-formed UTF-8 may)
    // keep the first one's place and the last one's category.
    const auto store = [&](Block& block) {
        for (auto& [sample_id, category] : block) read.insert_or_assign(std::move(sample_id), std::move(category));
    };
    if (count == 0) return read;
    Block blocks[2];
    make(0, blocks[0]);
    // One thread stores a block in the map while the next block's texts are made.
    for (std::size_t start = 0, b = 0; start < count; start += kBlock, b ^= 1) {
        const std::size_t next = start + kBlock;
        std::exception_ptr stored, made;
        run_parts_on_threads(next < count ? 2 : 1, [&](std::size_t part) {
            try {
                if (part == 0)
                    store(blocks[b]);
                else
                    make(next, blocks[b ^ 1]);
            } catch (...) {
                (part == 0 ? stored : made) = std::current_exception();
            }
        });
        if (stored) std::rethrow_exception(stored);
        if (made) std::rethrow_exception(made);
    }
    return read;
}
// The record of a stored copy's entry per sample, as legend_scheme_from_config reads it.
Record* legend_config_entries(Record& value);
// Raises WrongTypeError for a list key holding a number, a flag or null.
LegendScheme legend_scheme_from_config(const Record& value,
                                       const QString& fallback_id = QStringLiteral("local-legend-scheme"));
// The same, where a map of `known` holds the very entries the record gives (as read from
// it, in its order): the scheme then takes a copy of that map, which shares its texts and
// the places its samples were found at, instead of making a million texts anew. A stored
// copy of a legend mostly holds what the legend it came from holds.
LegendScheme legend_scheme_from_config(const Record& value, const QString& fallback_id,
                                       std::span<const SampleAssignments* const> known);
// Whether reading the entries of `entries` (an object, each category read as
// legend_scheme_from_config reads it) gives `known`'s entries in `known`'s order.
bool assignments_record_gives(const Record& entries, const SampleAssignments& known);
// A stored copy's record without its entry per sample (a record that is no object as it is).
Record legend_config_without_entries(const Record& value);
// legend_scheme_from_config of that record: what a stored copy shows and hides, its
// id and flags, read without going through every sample's entry.
LegendScheme legend_scheme_from_config_without_entries(const Record& value,
                                                       const QString& fallback_id = QStringLiteral("local-legend-scheme"));
// An independent copy through the key-value form; never default nor legacy.
LegendScheme clone_legend_scheme(const LegendScheme& scheme, const std::optional<QString>& scheme_id = std::nullopt,
                                 const std::optional<QString>& name = std::nullopt);

}  // namespace varonite
