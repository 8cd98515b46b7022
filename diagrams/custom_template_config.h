#pragma once
// The per-diagram settings of a custom template diagram (CustomTemplateConfig), the
// seven normalisers that turn any raw value of its user-edited settings into a clean
// value of the declared shape, and the reader that rebuilds the record from a
// stored diagram state.
//
// The normalisers never fail, never change their input and always return a new
// value; the renderers normalise again before use, so a record built any other way
// still renders.

#include "core/record.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace varonite {

// Insertion-ordered map with text keys: storing under an existing key replaces the
// value in place.
template <class T>
struct OrderedTextMap {
    std::vector<std::pair<QString, T>> entries{};

    void set(const QString& key, T value)
    {
        for (auto& entry : entries)
            if (entry.first == key) {
                entry.second = std::move(value);
                return;
            }
        entries.emplace_back(key, std::move(value));
    }
    const T* find(const QString& key) const
    {
        for (const auto& entry : entries)
            if (entry.first == key) return &entry.second;
        return nullptr;
    }
    bool empty() const { return entries.empty(); }
    std::size_t size() const { return entries.size(); }
    bool operator==(const OrderedTextMap&) const = default;
};

// "x", "y", "font_size" (each optional, at least one present), in that order.
struct TemplateLabelOverride {
    std::optional<double> x{};
    std::optional<double> y{};
    std::optional<double> font_size{};
    bool operator==(const TemplateLabelOverride&) const = default;
};

inline const QString CANVAS_MODE_CONVENTIONAL = QStringLiteral("conventional");
inline const QString CANVAS_MODE_CUSTOM = QStringLiteral("custom");
inline const QString CANVAS_MODE_LEGACY_RASTER = QStringLiteral("legacy_raster");
inline const QString CANVAS_MODE_LEGACY_UNSPECIFIED = QStringLiteral("legacy_unspecified");

struct CustomTemplateConfig {
    bool auto_x_range = false;
    bool auto_y_range = false;
    std::optional<double> x_min{};
    std::optional<double> x_max{};
    std::optional<double> y_min{};
    std::optional<double> y_max{};
    long long x_grid_count = 5;
    long long y_grid_count = 5;
    QString canvas_initialization_mode = CANVAS_MODE_CONVENTIONAL;
    OrderedTextMap<TemplateLabelOverride> template_label_overrides{};
    OrderedTextMap<bool> schematic_overlay_visibility{};
    OrderedTextMap<std::pair<double, double>> schematic_overlay_offsets{};
    OrderedTextMap<bool> scientific_overlay_visibility{};
    OrderedTextMap<QString> scientific_overlay_colors{};
    OrderedTextMap<double> scientific_overlay_widths{};
    double template_line_width_scale = 1.0;

    // One key per field under the field's name; offsets as two-item lists.
    Record to_dict() const;

    bool operator==(const CustomTemplateConfig&) const = default;
};

double normalize_template_line_width_scale(const Record& value);
OrderedTextMap<TemplateLabelOverride> normalize_template_label_overrides(const Record& value);
OrderedTextMap<bool> normalize_schematic_overlay_visibility(const Record& value);
OrderedTextMap<bool> normalize_scientific_overlay_visibility(const Record& value);
OrderedTextMap<QString> normalize_scientific_overlay_colors(const Record& value);
OrderedTextMap<double> normalize_scientific_overlay_widths(const Record& value);
OrderedTextMap<std::pair<double, double>> normalize_schematic_overlay_offsets(const Record& value);

// Rebuilds the configuration from a diagram state record's "custom_template_config"
// entry. A stored bound that is not a finite number reads as absent, so a restored
// page renders and saves; the canvas mode is "legacy_unspecified" when not stored
// and "custom" for an unknown stored value. Never fails: NaN and infinity are
// unusable values in every field (an infinite grid count keeps the default).
CustomTemplateConfig custom_template_config_from_state(const Record& state);

}  // namespace varonite
