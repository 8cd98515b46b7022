/*
 * Turns the stored, loosely typed settings of a custom template into a typed configuration and
 * writes that configuration back out as a record. Reading starts in
 * custom_template_config_from_state, which takes simple fields directly and passes the per-id maps
 * to the normalize functions. Those share one loop, normalize_map, and differ in the rule that
 * accepts, adjusts or rejects an entry. Bad input is dropped, clamped or replaced by a default
 * instead of failing the load. to_dict writes the same keys that the reader looks up, so a key
 * renamed on one side must be renamed on the other.
 */
#include "diagrams/custom_template_config.h"

#include "core/errors.h"
#include "core/number_text.h"
#include "core/text_utils.h"
#include "core/value_conversions.h"

#include <algorithm>
#include <cmath>

namespace varonite {

namespace {

// A NaN would come out as hi, because both comparisons with it are false. Callers therefore pass
// values through usable_number first.
double clamp_to(double value, double lo, double hi) { return std::max(lo, std::min(hi, value)); }

// Booleans, numbers and decimal texts; nothing else.
std::optional<double> read_number(const Record& value)
{
    if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
    if (value.is_number()) return value.get<double>();
    if (value.is_string())
        return parse_number_text(record_string(value), {.allow_underscores = false, .allow_unicode_digits = false});
    return std::nullopt;
}

// Adds the finiteness test to read_number, so NaN and infinity count as missing and never reach a
// clamp or a stored field.
std::optional<double> usable_number(const Record& value)
{
    const auto number = read_number(value);
    if (!number || !std::isfinite(*number)) return std::nullopt;
    return number;
}

// Applies rule to each member of an object and keeps the results under trimmed ids. A rule returns
// nullopt to drop its own entry, which leaves the other entries untouched. A value that is not an
// object gives an empty map.
template <class T, class Rule>
OrderedTextMap<T> normalize_map(const Record& value, Rule&& rule)
{
    OrderedTextMap<T> result;
    if (!value.is_object()) return result;
    for (auto it = value.begin(); it != value.end(); ++it) {
        // Trimming comes before the empty test, so a key made only of spaces is dropped too. Keys
        // such as "a" and " a " end up as the same id and are both passed to set.
        const QString id = trim_text(QString::fromStdString(it.key()));
        if (id.isEmpty()) continue;
        if (std::optional<T> cleaned = rule(it.value())) result.set(id, std::move(*cleaned));
    }
    return result;
}

// Stricter than read_number: text is refused, and a number must be exactly 0 or 1. So 1.0 means
// true, while 2 and "1" drop the entry.
std::optional<bool> visibility_rule(const Record& value)
{
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) {
        const double number = value.get<double>();
        if (number == 0.0) return false;
        if (number == 1.0) return true;
    }
    return std::nullopt;
}

const Record& empty_object()
{
    // Static storage keeps the returned reference valid after the call, which callers rely on when
    // they bind it in place of a missing value.
    static const Record value = Record::object();
    return value;
}

}  // namespace

double normalize_template_line_width_scale(const Record& value)
{
    const auto number = usable_number(value);
    // 9 becomes 5.0, "0.02" becomes 0.1, and a value that is no usable number becomes 1.0.
    return number ? clamp_to(*number, 0.1, 5.0) : 1.0;
}

OrderedTextMap<TemplateLabelOverride> normalize_template_label_overrides(const Record& value)
{
    return normalize_map<TemplateLabelOverride>(value, [](const Record& entry) -> std::optional<TemplateLabelOverride> {
        if (!entry.is_object()) return std::nullopt;
        TemplateLabelOverride cleaned;
        // A missing key and an unusable value both give nullopt, so one bad field does not discard
        // the rest of the label.
        auto read = [&](const char* key) -> std::optional<double> {
            const Record* stored = record_find(entry, key);
            return stored ? usable_number(*stored) : std::nullopt;
        };
        cleaned.x = read("x");
        cleaned.y = read("y");
        // Only the font size is limited; x and y keep any finite value. For example, {"x": "12",
        // "font_size": 60} gives x 12, no y and size 40.
        if (const auto size = read("font_size")) cleaned.font_size = clamp_to(*size, 5.0, 40.0);
        // A label with nothing usable overrides nothing, so its id is left out of the map.
        if (!cleaned.x && !cleaned.y && !cleaned.font_size) return std::nullopt;
        return cleaned;
    });
}

OrderedTextMap<bool> normalize_schematic_overlay_visibility(const Record& value)
{
    return normalize_map<bool>(value, visibility_rule);
}

OrderedTextMap<bool> normalize_scientific_overlay_visibility(const Record& value)
{
    return normalize_schematic_overlay_visibility(value);
}

OrderedTextMap<QString> normalize_scientific_overlay_colors(const Record& value)
{
    return normalize_map<QString>(value, [](const Record& entry) -> std::optional<QString> {
        if (!entry.is_string()) return std::nullopt;
        const QString colour = trim_text(record_string(entry));
        // The length test must come first, since it guards colour[0] here and the indexes up to 6
        // in the loop. Short forms such as "#fff" are dropped.
        if (colour.size() != 7 || colour[0] != QLatin1Char('#')) return std::nullopt;
        for (qsizetype i = 1; i < 7; ++i) {
            const QChar c = colour[i];
            const bool hex = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                             (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
                             (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
            if (!hex) return std::nullopt;
        }
        // Lower case gives one spelling per colour: " #A1B2C3 " is stored as "#a1b2c3".
        return colour.toLower();
    });
}

OrderedTextMap<double> normalize_scientific_overlay_widths(const Record& value)
{
    return normalize_map<double>(value, [](const Record& entry) -> std::optional<double> {
        const auto number = usable_number(entry);
        if (!number) return std::nullopt;
        // Out-of-range widths are kept at the nearest limit, so 12 becomes 8.0 and false, read as
        // 0, becomes 0.5.
        return clamp_to(*number, 0.5, 8.0);
    });
}

OrderedTextMap<std::pair<double, double>> normalize_schematic_overlay_offsets(const Record& value)
{
    return normalize_map<std::pair<double, double>>(
        value, [](const Record& entry) -> std::optional<std::pair<double, double>> {
            if (!entry.is_array() || entry.size() != 2) return std::nullopt;
            const auto x = usable_number(entry[0]);
            const auto y = usable_number(entry[1]);
            // An offset needs both coordinates; unlike a label override, it is dropped whole when
            // one is unusable.
            if (!x || !y) return std::nullopt;
            return std::make_pair(*x, *y);
        });
}

Record CustomTemplateConfig::to_dict() const
{
    // An unset bound is written as null, so its key is present in the output. The reader accepts
    // only numbers as bounds and so treats that null as unset.
    auto optional_number = [](const std::optional<double>& value) {
        return value ? Record(*value) : Record(nullptr);
    };
    Record r = Record::object();
    r["auto_x_range"] = auto_x_range;
    r["auto_y_range"] = auto_y_range;
    r["x_min"] = optional_number(x_min);
    r["x_max"] = optional_number(x_max);
    r["y_min"] = optional_number(y_min);
    r["y_max"] = optional_number(y_max);
    r["x_grid_count"] = x_grid_count;
    r["y_grid_count"] = y_grid_count;
    r["canvas_initialization_mode"] = canvas_initialization_mode;
    Record labels = Record::object();
    for (const auto& [id, label] : template_label_overrides.entries) {
        Record inner = Record::object();
        // Unset label fields are omitted here, not written as null as the bounds are.
        if (label.x) inner["x"] = *label.x;
        if (label.y) inner["y"] = *label.y;
        if (label.font_size) inner["font_size"] = *label.font_size;
        labels[id.toStdString()] = std::move(inner);
    }
    r["template_label_overrides"] = std::move(labels);
    auto simple_map = [](const auto& map) {
        Record out = Record::object();
        for (const auto& [id, value] : map.entries) out[id.toStdString()] = value;
        return out;
    };
    r["schematic_overlay_visibility"] = simple_map(schematic_overlay_visibility);
    Record offsets = Record::object();
    for (const auto& [id, offset] : schematic_overlay_offsets.entries)
        offsets[id.toStdString()] = Record::array({offset.first, offset.second});
    r["schematic_overlay_offsets"] = std::move(offsets);
    r["scientific_overlay_visibility"] = simple_map(scientific_overlay_visibility);
    r["scientific_overlay_colors"] = simple_map(scientific_overlay_colors);
    r["scientific_overlay_widths"] = simple_map(scientific_overlay_widths);
    r["template_line_width_scale"] = template_line_width_scale;
    return r;
}

CustomTemplateConfig custom_template_config_from_state(const Record& state)
{
    const Record* stored_value = record_find(state, "custom_template_config");
    // A stored value that is not an object is handled like a missing one: each lookup below then
    // runs on an empty object.
    const Record& stored = (stored_value && stored_value->is_object()) ? *stored_value : empty_object();
    const bool mapping = stored_value && stored_value->is_object();
    CustomTemplateConfig config;
    auto find = [&](const char* key) { return record_find(stored, key); };

    // The lenient record reader: a failed conversion keeps the default.
    if (const Record* value = find("auto_x_range")) config.auto_x_range = truth_value(*value);
    if (const Record* value = find("auto_y_range")) config.auto_y_range = truth_value(*value);
    // Bounds: only a finite number is a bound; anything else is the calibrated bound.
    for (auto [key, field] : {std::pair{"x_min", &config.x_min}, std::pair{"x_max", &config.x_max},
                              std::pair{"y_min", &config.y_min}, std::pair{"y_max", &config.y_max}}) {
        const Record* value = find(key);
        // The type test is narrower than usable_number: a boolean or a text such as "5" does not
        // set a bound.
        if (value && value->is_number() && std::isfinite(value->get<double>())) *field = value->get<double>();
    }
    for (auto [key, field] : {std::pair{"x_grid_count", &config.x_grid_count}, std::pair{"y_grid_count", &config.y_grid_count}}) {
        const Record* value = find(key);
        if (!value) continue;
        // NaN and infinity are unusable like any other non-number: the default stays.
        try {
            *field = to_integer(*value);
        } catch (const VaroniteError&) {
        }
    }

    // For this and the other maps, a missing key goes through the normalizer as an empty object
    // and gives an empty map.
    const Record* labels = find("template_label_overrides");
    config.template_label_overrides = normalize_template_label_overrides(labels ? *labels : empty_object());
    const Record* schematic_visibility = find("schematic_overlay_visibility");
    config.schematic_overlay_visibility =
        normalize_schematic_overlay_visibility(schematic_visibility ? *schematic_visibility : empty_object());
    const Record* offsets = find("schematic_overlay_offsets");
    config.schematic_overlay_offsets = normalize_schematic_overlay_offsets(offsets ? *offsets : empty_object());
    const Record* scientific_visibility = find("scientific_overlay_visibility");
    config.scientific_overlay_visibility =
        normalize_scientific_overlay_visibility(scientific_visibility ? *scientific_visibility : empty_object());
    const Record* colours = find("scientific_overlay_colors");
    config.scientific_overlay_colors = normalize_scientific_overlay_colors(colours ? *colours : empty_object());
    const Record* widths = find("scientific_overlay_widths");
    config.scientific_overlay_widths = normalize_scientific_overlay_widths(widths ? *widths : empty_object());
    const Record* scale = find("template_line_width_scale");
    config.template_line_width_scale = scale ? normalize_template_line_width_scale(*scale) : 1.0;

    const Record* mode = find("canvas_initialization_mode");
    // A missing mode and an unrecognised one are kept apart. Without a stored mode the result is
    // CANVAS_MODE_LEGACY_UNSPECIFIED, while a mode that is present but unknown, or not text, falls
    // to CANVAS_MODE_CUSTOM below.
    if (!mapping || !mode) {
        config.canvas_initialization_mode = CANVAS_MODE_LEGACY_UNSPECIFIED;
        return config;
    }
    const QString text = mode->is_string() ? record_string(*mode) : QString();
    const bool known = mode->is_string() &&
                       (text == CANVAS_MODE_LEGACY_UNSPECIFIED || text == CANVAS_MODE_CUSTOM ||
                        text == CANVAS_MODE_CONVENTIONAL || text == CANVAS_MODE_LEGACY_RASTER);
    config.canvas_initialization_mode = known ? text : CANVAS_MODE_CUSTOM;
    return config;
}

}  // namespace varonite
