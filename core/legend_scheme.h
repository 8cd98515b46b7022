#pragma once
// Legend scheme records: a way of grouping samples into legend categories, a saved
// snapshot of one, and the two cached results of category detection.

#include "core/ordered_map.h"
#include "core/sample_assignments.h"
#include "core/symbols.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace varonite {

inline const QString DEFAULT_LEGEND_SCHEME_ID = QStringLiteral("legend-scheme-groups");
inline const QString LEGACY_GROUP_CLASSIFICATION_COLUMN = QStringLiteral("groups");
inline const QString LEGEND_MODE_GLOBAL = QStringLiteral("global");
inline const QString LEGEND_MODE_SPECIFIC = QStringLiteral("specific");
inline const QString LEGEND_CLASSIFICATION_MANUAL = QStringLiteral("manual");
inline const QString LEGEND_CLASSIFICATION_COLUMN = QStringLiteral("column");
inline const QString LEGEND_CLASSIFICATION_NONE = QStringLiteral("none");
inline const QString UNCLASSIFIED_LEGEND_CATEGORY = QStringLiteral("Unclassified");
inline const QString UNCLASSIFIED_LEGEND_SUPERGROUP = QStringLiteral("Unclassified");

// Map equality whatever the order of the entries (records compare their maps so).
template <typename K, typename V>
bool same_entries(const OrderedMap<K, V>& a, const OrderedMap<K, V>& b)
{
    if (a.size() != b.size()) return false;
    for (const auto& [key, value] : a) {
        auto it = b.find(key);
        if (it == b.end() || !(it->second == value)) return false;
    }
    return true;
}

// One stamp names one set of entries, so equal stamps need no walk.
inline bool same_entries(const SampleAssignments& a, const SampleAssignments& b)
{
    return a.stamp() == b.stamp() || same_entries(a.entries(), b.entries());
}

// The 38 measured columns that are never offered as categorical legend columns.
const QSet<QString>& continuous_legend_columns();

struct LegendScheme {
    QString id;
    QString name;
    QString classification_column = LEGACY_GROUP_CLASSIFICATION_COLUMN;
    QString classification_mode = LEGEND_CLASSIFICATION_COLUMN;
    std::optional<QString> source_scheme_id;
    std::optional<QString> supergroup_column;
    QStringList categories;
    QStringList supergroups;
    QStringList detected_categories;
    QStringList category_order;
    QStringList supergroup_order;
    GroupStyleMap category_styles;
    OrderedMap<QString, bool> visibility_by_category;
    SampleAssignments sample_group_assignments;
    bool is_default = false;
    bool is_legacy_groups_scheme = false;
    QString created_at;
    QString updated_at;

    const QString& primary_column() const { return classification_column; }
    void set_primary_column(const QString& column) { classification_column = column; }
    // The style stored under the category's canonical name.
    const GroupStyle* style_for_category(const std::optional<QString>& category) const;
    GroupStyle* style_for_category(const std::optional<QString>& category);
    bool category_is_visible(const std::optional<QString>& category) const;
    bool is_manual() const { return classification_mode == LEGEND_CLASSIFICATION_MANUAL; }
    bool is_unclassified() const { return classification_mode == LEGEND_CLASSIFICATION_NONE; }

    bool operator==(const LegendScheme& other) const;
};

// Schemes are edited in place and referred to by identity (projects, style maps).
using LegendSchemePtr = std::shared_ptr<LegendScheme>;
inline LegendSchemePtr make_legend_scheme(LegendScheme scheme)
{
    return std::make_shared<LegendScheme>(std::move(scheme));
}

struct SavedLegend {
    QString id;
    QString name;
    LegendScheme legend_scheme;
    QString source_diagram_id;
    QString source_context_type;
    QString created_at;
    QString updated_at;

    bool operator==(const SavedLegend&) const = default;
};

// Categories one column yields over the project's samples (immutable once built).
struct LegendColumnSummary {
    QString column;
    OrderedMap<QString, QString> sample_values;
    QStringList categories;
    OrderedMap<QString, int> counts;
    int empty_values = 0;
    int non_empty_count = 0;
    int numeric_count = 0;

    bool operator==(const LegendColumnSummary&) const = default;
};

using CategoryCounts = std::vector<std::pair<QString, int>>;

// Categories and supergroups of a primary column and an optional supergroup column.
// Runs `use` on the scheme with its per-sample assignments moved out (and back, also
// when `use` throws), so a copy, a comparison or a record of the scheme leaves the
// large map alone.
template <typename Use>
void with_scheme_without_assignments(LegendScheme& scheme, Use&& use)
{
    // The move leaves the scheme's map empty.
    auto per_sample = std::move(scheme.sample_group_assignments);
    try {
        use(scheme);
    } catch (...) {
        scheme.sample_group_assignments = std::move(per_sample);
        throw;
    }
    scheme.sample_group_assignments = std::move(per_sample);
}

struct LegendSchemeSummary {
    QStringList categories;
    QStringList supergroups;
    OrderedMap<QString, int> category_counts;
    OrderedMap<QString, std::optional<QString>> category_supergroups;
    // Per supergroup (no value without a supergroup column), in order of first appearance.
    std::vector<std::pair<std::optional<QString>, CategoryCounts>> supergroup_categories;

    bool operator==(const LegendSchemeSummary&) const = default;
};

}  // namespace varonite
