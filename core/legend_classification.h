#pragma once
// A sample's value in a named table column, its legend category and supergroup under
// a scheme, and the style maps through which renderers receive a scheme's styles.

#include "core/legend_scheme.h"
#include "core/sample.h"
#include "core/symbols.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace varonite {

struct ColumnAlias {
    QString key;
    QString target;  // a Sample text field name, or "extra_values"
};
// The 22 column keys whose values live in a known field of a Sample.
const std::vector<ColumnAlias>& sample_column_aliases();
bool is_sample_column_alias_key(const QString& key);

// Trimmed and fully case-folded; absent gives empty text.
QString normalize_column_key(const std::optional<QString>& column);
inline QString normalize_column_key(const QString& column) { return normalize_column_key(std::optional<QString>(column)); }
QString value_from_extra_values(const Sample& sample, const std::optional<QString>& column);
QString sample_column_value(const Sample& sample, const std::optional<QString>& column);

// Reads one column of many samples: the column's key, alias targets and the key of every
// variable or extra-value name met are worked out once.
class SampleColumnReader {
public:
    explicit SampleColumnReader(const std::optional<QString>& column);
    QString value(const Sample& sample) const;
    // The sample's text that value() reads, where that text alone makes the value (the
    // first field looked at, holding something): samples holding one text share it, so
    // its value is worked out once. None otherwise.
    const QString* deciding_text(const Sample& sample) const;
    const QString& key() const { return _key; }
    const QString& column() const { return _column; }

private:
    // Whether the name's key is this column's key.
    bool names_column(const QString& name) const;
    QString extra_value(const Sample& sample) const;

    QString _column;
    QString _key;
    bool _key_is_ascii = true;
    // Alias targets: a text field of Sample, or null for the extra values.
    std::vector<const QString Sample::*> _alias_targets;
    const QString Sample::*_direct_field = nullptr;
    // The keys of names that are not plain ASCII, made once each.
    mutable QHash<QString, QString> _keys;
};

// True for the column that stands for the sample's own group: its key is "groups".
bool is_legacy_group_column(const std::optional<QString>& column);

QString get_legend_category_for_sample(const Sample& sample, const LegendScheme& scheme);
std::optional<QString> get_legend_supergroup_for_sample(const Sample& sample, const LegendScheme& scheme);

// The category-to-style map of one scheme, able to classify samples under it.
class LegendStyleMap : public GroupStyleSource {
public:
    explicit LegendStyleMap(std::shared_ptr<const LegendScheme> scheme);

    const GroupStyle* style_for(const QString& category) const override;
    bool offers_category_for_sample() const override { return true; }
    QString category_for_sample(const Sample& sample) const override;
    // Side by side, each thread reading the classification column on its own.
    std::vector<QString> legend_categories(std::span<const SamplePtr> samples) const override;
    std::optional<QString> supergroup_for_sample(const Sample& sample) const;

    const GroupStyleMap& styles() const { return _styles; }
    const std::shared_ptr<const LegendScheme>& scheme() const { return _scheme; }
    qsizetype size() const { return static_cast<qsizetype>(_styles.size()); }
    bool contains(const QString& category) const { return _styles.find(category) != _styles.end(); }

private:
    // category_for_sample, reading the classification column through `reader`.
    QString category_with(const Sample& sample, const SampleColumnReader& reader) const;

    std::shared_ptr<const LegendScheme> _scheme;
    GroupStyleMap _styles;
    mutable std::shared_ptr<SampleColumnReader> _reader;
};

// A scheme's style map together with the per-sample overrides of a View or an
// independent diagram; those overrides are then the only ones consulted.
class LocalLegendStyleMap final : public LegendStyleMap {
public:
    explicit LocalLegendStyleMap(std::shared_ptr<const LegendScheme> scheme,
                                 OrderedMap<QString, SampleStyleOverride> sample_style_overrides = {});
    bool offers_style_override_for_sample() const override { return true; }
    const SampleStyleOverride* style_override_for_sample(const Sample& sample) const override;

    OrderedMap<QString, SampleStyleOverride> sample_style_overrides;
};

using ResolvedLegendEntry = std::pair<std::optional<QString>, GroupStyle>;
OrderedMap<QString, ResolvedLegendEntry> resolve_legend_for_samples(const std::vector<SamplePtr>& samples,
                                                                    const LegendScheme& scheme);

}  // namespace varonite
