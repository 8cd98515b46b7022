/*
 * Keeps a catalogue of visual presets, built on first use, and applies one to a diagram's styles,
 * restores defaults or tests for a match. An id leads to a catalogue entry, which is copied and
 * overlaid with the variants for the diagram type. The result supplies the common fields directly
 * and, through _specific_preset_candidates, names and values for the family-specific record. Names
 * that a style family lacks are dropped when writing. The common style is changed in place, but
 * the specific style comes back as the return value, so a caller must keep that value.
 */
#include "core/diagram_style_presets.h"

#include "core/errors.h"
#include "core/value_conversions.h"

#include <initializer_list>
#include <utility>

namespace varonite {

namespace {

// Position matters here: column_values pairs these names with an array by index. A new field needs
// an entry at the same place in this list, in Column, in that array and in every braced column
// below. A column left one value short still compiles, and its last member silently becomes 0.
const char* const kPresetOwnedFields[] = {
    "diagram_line_scale", "axis_title_font_size", "tick_label_font_size", "axis_line_width", "tick_line_width",
    "show_minor_ticks",   "major_tick_length",    "minor_tick_length",    "tick_direction",  "frame_mode",
    "frame_line_width",   "grid_line_width",      "marker_size",          "marker_edge_width", "marker_opacity",
    "legend_font_size",   "legend_marker_size",   "legend_header_font_size"};

// One preset column of the values table, in the order of kPresetOwnedFields.
struct Column {
    // The braced columns fill these members by position. In the bold column, 21.0 becomes
    // axis_title_font_size and 23.0 becomes tick_label_font_size; two swapped numbers would
    // compile without a warning.
    double diagram_line_scale, axis_title_font_size, tick_label_font_size, axis_line_width, tick_line_width;
    bool show_minor_ticks;
    double major_tick_length, minor_tick_length;
    const char* tick_direction;
    const char* frame_mode;
    double frame_line_width, grid_line_width, marker_size, marker_edge_width, marker_opacity, legend_font_size,
        legend_marker_size, legend_header_font_size;
};

StyleValues column_values(const Column& c)
{
    StyleValues v;
    // Must hold as many items as kPresetOwnedFields. The loop takes its bound from the name list
    // alone, so a shorter array would be read past its end.
    const Record values[] = {c.diagram_line_scale, c.axis_title_font_size, c.tick_label_font_size, c.axis_line_width,
                             c.tick_line_width,    c.show_minor_ticks,     c.major_tick_length,    c.minor_tick_length,
                             c.tick_direction,     c.frame_mode,           c.frame_line_width,     c.grid_line_width,
                             c.marker_size,        c.marker_edge_width,    c.marker_opacity,       c.legend_font_size,
                             c.legend_marker_size, c.legend_header_font_size};
    for (std::size_t i = 0; i < std::size(kPresetOwnedFields); ++i)
        v.insert_or_assign(QString::fromLatin1(kPresetOwnedFields[i]), values[i]);
    return v;
}

StyleValues values(std::initializer_list<std::pair<const char*, double>> entries)
{
    StyleValues v;
    for (const auto& [name, value] : entries) v.insert_or_assign(QString::fromLatin1(name), Record(value));
    return v;
}

// An overlay of thirteen fields, not a complete preset. Line scale, the minor tick switch, tick
// direction, frame mode and frame line width stay those of the bold preset beneath it.
const StyleValues& bold_compact_common()
{
    static const StyleValues v = values({{"axis_title_font_size", 13.0}, {"tick_label_font_size", 9.0},
                                         {"axis_line_width", 2.2},       {"tick_line_width", 1.5},
                                         {"grid_line_width", 0.75},      {"major_tick_length", 6.0},
                                         {"minor_tick_length", 3.5},     {"marker_size", 6.5},
                                         {"marker_edge_width", 1.4},     {"marker_opacity", 0.82},
                                         {"legend_font_size", 9.0},      {"legend_marker_size", 5.5},
                                         {"legend_header_font_size", 10.5}});
    return v;
}

// An overlay of ten fields. It leaves out the legend sizes, so a diagram using it keeps the bold
// preset's 9.0, 6.5 and 11.0 there. Its users differ only in the axis title, 16.0 or 17.0.
StyleValues bold_wide_common(double axis_title_font_size)
{
    return values({{"axis_title_font_size", axis_title_font_size}, {"tick_label_font_size", 12.0},
                   {"axis_line_width", 3.0},   {"tick_line_width", 2.0},   {"grid_line_width", 0.9},
                   {"major_tick_length", 9.0}, {"minor_tick_length", 5.0}, {"marker_size", 8.0},
                   {"marker_edge_width", 1.7}, {"marker_opacity", 0.82}});
}

struct Catalogue {
    std::vector<DiagramDesignPreset> presets;
    // Holds positions in presets, not pointers, so entries stay valid when the vector grows or the
    // catalogue is moved.
    OrderedMap<QString, std::size_t> by_id;
};

const Catalogue& catalogue()
{
    // The language guarantees one build even when several threads arrive first together. The
    // catalogue is const afterwards, so references to its presets stay valid until the program's
    // statics are destroyed.
    static const Catalogue built = [] {
        Catalogue c;
        // The returned reference points into the vector and may dangle after the next call,
        // because push_back can reallocate.
        auto add = [&](QString id, const char* name, const char* description, StyleValues common, double line_width,
                       double label_size) -> DiagramDesignPreset& {
            c.presets.push_back(DiagramDesignPreset{std::move(id), QString::fromUtf8(name), QString::fromUtf8(description),
                                                    std::move(common), line_width, label_size, {}});
            return c.presets.back();
        };
        add(VARONITE_DEFAULT_PRESET_ID, "Varonite default",
            "Restore the standard visual metrics for the active diagram family.", _default_common_values(), 1.5, 10.0);
        // All variants must be attached through this reference before the next add call below,
        // which may move the presets elsewhere.
        DiagramDesignPreset& bold = add(
            BOLD_PUBLICATION_PRESET_ID, "Bold publication",
            "Strong, high-contrast publication style adapted to each diagram family.",
            column_values({1.0, 21.0, 23.0, 4.4, 3.95, true, 13.0, 8.0, "inside", "full_box", 1.4, 3.75, 10.0, 2.1, 0.7,
                           9.0, 6.5, 11.0}),
            5.0, 16.0);
        // Works on a copy, so the shared compact values stay unchanged for the matrix variant. Six
        // values are then replaced, for example the axis title from 13.0 to 14.0 and the marker
        // size from 6.5 to 7.0.
        StyleValues stiff = bold_compact_common();
        for (const auto& [name, value] : values({{"axis_title_font_size", 14.0}, {"tick_label_font_size", 10.0},
                                                 {"axis_line_width", 2.4},       {"tick_line_width", 1.6},
                                                 {"marker_size", 7.0},           {"marker_edge_width", 1.5}}))
            stiff.insert_or_assign(name, value);
        const StyleValues bold_official = bold_wide_common(17.0);
        auto variant = [&](const char* key, StyleValues common, std::optional<double> width,
                           std::optional<double> label) {
            bold.variants.insert_or_assign(QString::fromLatin1(key), DiagramDesignPresetVariant{std::move(common), width, label});
        };
        variant("matrix", bold_compact_common(), 2.4, 9.0);
        variant("ternary_classification", bold_wide_common(16.0), 2.8, 10.5);
        // This type and the next are in none of the family lists, so no family variant is laid
        // down before theirs. Each must therefore carry all the common values it needs.
        variant("STIFF_HYDROCHEMISTRY", stiff, 2.5, 10.0);
        variant("PIPER_HYDROCHEMISTRY", bold_official, 3.0, 12.0);
        variant("official_template", bold_official, 3.0, 11.5);
        // The empty common values are deliberate in effect: this type is also in the official
        // template list, so that variant has already set them. It resolves to an axis title of
        // 17.0 from the family, with width 2.7 and label size 10.0 replacing 3.0 and 11.5.
        variant("EWART_1982_SIO2_K2O", {}, 2.7, 10.0);
        add(QStringLiteral("editorial_balanced"), "Balanced editorial",
            "Moderate line hierarchy and readable typography for reports and articles.",
            column_values({1.0, 15.0, 11.0, 1.6, 1.05, true, 7.0, 4.0, "outside", "full_box", 1.1, 0.7, 5.5, 0.9, 0.85,
                           9.5, 6.0, 11.0}),
            1.6, 11.0);
        add(QStringLiteral("minimal_clean"), "Clean minimal",
            "Light axes and compact labels for uncluttered diagrams with many data points.",
            column_values({1.0, 13.0, 10.0, 1.05, 0.75, false, 5.0, 3.0, "outside", "left_bottom", 0.9, 0.45, 4.5, 0.65,
                           0.8, 8.5, 5.0, 10.0}),
            1.0, 9.5);
        add(QStringLiteral("presentation"), "Presentation",
            "Large text, markers, and boundaries intended for projected slides.",
            column_values({1.0, 22.0, 16.0, 2.8, 2.0, true, 10.0, 6.0, "inside", "full_box", 1.5, 1.0, 8.0, 1.5, 0.9,
                           13.0, 8.0, 15.0}),
            2.7, 15.0);
        add(QStringLiteral("technical_dense"), "Dense technical",
            "Compact but high-contrast styling for multipanel and information-rich figures.",
            column_values({1.0, 12.0, 9.0, 1.8, 1.25, true, 6.0, 3.5, "inside", "full_box", 1.1, 0.8, 4.0, 0.85, 0.9,
                           8.0, 4.5, 9.5}),
            1.8, 9.0);
        // Runs after the last add, so every preset is indexed. If two presets had the same id, the
        // later one would win.
        for (std::size_t i = 0; i < c.presets.size(); ++i) c.by_id.insert_or_assign(c.presets[i].id, i);
        return c;
    }();
    return built;
}

double real(const StyleValues& values, const char* name) { return to_number(values.at(QString::fromLatin1(name))); }

// max(floor, value): the floor unless the value compares greater.
double at_least(double floor, double value) { return value > floor ? value : floor; }

const StyleFamily& common_family() { return diagram_style_family(); }

void set_common_field(DiagramStyle& style, const QString& name, const Record& value)
{
    // A name the style does not have gives a negative index and is skipped without an error.
    const int index = common_family().index_of(name);
    if (index >= 0) common_family().set(&style, index, value);
}

Record common_field(const DiagramStyle& style, const QString& name)
{
    // A missing field yields a null record, which callers cannot tell from a stored null; the
    // match test therefore checks has_field first.
    const int index = common_family().index_of(name);
    return index < 0 ? Record(nullptr) : common_family().get(&style, index);
}

bool specific_matches(const AnyStyle& style, const StyleValues& expected)
{
    // Only the expected names are compared, so an empty expectation matches any style.
    for (const auto& [name, value] : expected)
        if (style.field(name) != value) return false;
    return true;
}

}  // namespace

const StyleValues& _default_common_values()
{
    // The values are read from a default-constructed DiagramStyle, so changing a default there
    // also changes the default preset. catalogue() calls this during its own build; calling
    // catalogue() from here would re-enter that initialisation, which is undefined behaviour.
    static const StyleValues values = [] {
        const DiagramStyle defaults;
        StyleValues v;
        for (const char* name : kPresetOwnedFields) {
            const QString key = QString::fromLatin1(name);
            v.insert_or_assign(key, common_field(defaults, key));
        }
        return v;
    }();
    return values;
}

const std::vector<DiagramDesignPreset>& diagram_design_presets() { return catalogue().presets; }

const QStringList& _matrix_types()
{
    static const QStringList types = {
        QStringLiteral("FENNER_MATRIX"),  QStringLiteral("FROST_2001_MATRIX"),
        QStringLiteral("FROST_FROST_2008_MATRIX"), QStringLiteral("HARKER_MATRIX"),
        QStringLiteral("PEARCE_1984_GRANITE_MATRIX"), QStringLiteral("WHALEN_1987_MATRIX")};
    return types;
}

const QStringList& _ternary_classification_types()
{
    static const QStringList types = {QStringLiteral("QAP_STRECKEISEN_1967"), QStringLiteral("QFR_SANDSTONE_CLASSIFICATION")};
    return types;
}

const QStringList& _official_template_types()
{
    static const QStringList types = {
        QStringLiteral("EWART_1982_SIO2_K2O"),      QStringLiteral("GORTON_SCHANDL_2000_TA_YB_TH_YB"),
        QStringLiteral("HANSEN_2002_LA_YB_N_YB_N"), QStringLiteral("HANSEN_2002_SR_Y_Y"),
        QStringLiteral("HOLLOCHER_LA_YB_NB_PRIME_LA"), QStringLiteral("HOLLOCHER_LA_YB_TH_NB_PRIME"),
        QStringLiteral("PEARCE_1996_NB_Y_ZR_TI"),   QStringLiteral("PEARCE_CANN_1973_TI_ZR_SR"),
        QStringLiteral("PEARCE_CANN_1973_TI_ZR_Y"), QStringLiteral("PEARCE_NORRY_ZR_ZR_Y"),
        QStringLiteral("PECCERILLO_TAYLOR_1976_SIO2_K2O"), QStringLiteral("WILSON_1989_PLUTONIC_ROCKS"),
        QStringLiteral("WOOD_1980_HF_3_TH_TA")};
    return types;
}

// The reference leads into the shared catalogue, so a caller that wants to adapt the preset has to
// copy it first.
const DiagramDesignPreset& diagram_design_preset(const QString& preset_id)
{
    const Catalogue& c = catalogue();
    auto it = c.by_id.find(preset_id);
    if (it == c.by_id.end()) throw MissingKeyError(QStringLiteral("Unknown design preset: ") + preset_id);
    return c.presets[it->second];
}

// Matching is exact and case-sensitive. The three lists share no type, so the order of the tests
// has no effect now; a type put in two lists would get the family tested first.
std::optional<QString> _diagram_family(const QString& diagram_type)
{
    if (_matrix_types().contains(diagram_type)) return QStringLiteral("matrix");
    if (_ternary_classification_types().contains(diagram_type)) return QStringLiteral("ternary_classification");
    if (_official_template_types().contains(diagram_type)) return QStringLiteral("official_template");
    return std::nullopt;
}

DiagramDesignPreset resolved_diagram_design_preset(const QString& preset_id, const QString& diagram_type)
{
    // A copy, because the overlays below must not reach the catalogue.
    DiagramDesignPreset resolved = diagram_design_preset(preset_id);
    QStringList keys;
    // The family goes in before the exact type so that the more specific variant is applied last
    // and wins.
    if (auto family = _diagram_family(diagram_type)) keys.append(*family);
    if (!diagram_type.isEmpty()) keys.append(diagram_type);
    for (const QString& key : keys) {
        auto it = resolved.variants.find(key);
        if (it == resolved.variants.end()) continue;
        const DiagramDesignPresetVariant& variant = it->second;
        // Only names present in the variant are replaced. For the bold preset and HARKER_MATRIX,
        // the matrix variant turns the axis title from 21.0 to 13.0 and the field line width from
        // 5.0 to 2.4, while tick_direction stays "inside".
        for (const auto& [name, value] : variant.common) resolved.common.insert_or_assign(name, value);
        if (variant.field_line_width) resolved.field_line_width = *variant.field_line_width;
        if (variant.field_label_font_size) resolved.field_label_font_size = *variant.field_label_font_size;
    }
    return resolved;
}

StyleValues _specific_preset_candidates(const DiagramDesignPreset& preset)
{
    const double w = preset.field_line_width;
    const double l = preset.field_label_font_size;
    const StyleValues& c = preset.common;
    const double axis_title = real(c, "axis_title_font_size");
    const double tick_labels = real(c, "tick_label_font_size");
    // Names from many diagram families stand together here; users filter them by what a style
    // really has. The floors keep derived sizes legible: for the clean minimal preset,
    // sample_line_width would be 1.05 * 0.7 = 0.735 and becomes 0.8, while value_font_size is 10.0
    // * 0.8 = 8.0 and stays above 7.0.
    const std::pair<const char*, Record> entries[] = {
        {"field_boundary_line_width", w},
        {"field_label_font_size", l},
        {"template_label_font_size", l},
        {"reference_line_width", w},
        {"reference_label_font_size", l},
        {"irvine_baragar_line_width", w},
        {"side_tick_width", real(c, "tick_line_width")},
        {"polygon_border_width", w},
        {"ion_label_font_size", l},
        {"panel_title_font_size", axis_title},
        {"value_font_size", at_least(7.0, tick_labels * 0.8)},
        {"projection_line_width", at_least(0.5, w * 0.6)},
        {"dominance_line_width", w},
        {"component_label_font_size", l},
        {"heading_font_size", axis_title},
        {"sample_line_width", at_least(0.8, real(c, "axis_line_width") * 0.7)},
        {"y_axis_title_font_size", axis_title},
        {"x_element_label_font_size", tick_labels},
        {"y_tick_label_font_size", tick_labels},
        {"show_log_minor_ticks", truth_value(c.at(QStringLiteral("show_minor_ticks")))},
    };
    StyleValues candidates;
    for (const auto& [name, value] : entries) candidates.insert_or_assign(QString::fromLatin1(name), value);
    return candidates;
}

AnyStyle _apply_compatible_specific_values(const AnyStyle& specific_style, const DiagramDesignPreset& preset,
                                           bool restore_defaults)
{
    // Has to come before the next line, which dereferences the family of the record.
    if (!specific_style.has_value()) return specific_style;
    const StyleFamily& family = *specific_style.family();
    std::vector<std::pair<QString, Record>> changes;
    for (const auto& [name, value] : _specific_preset_candidates(preset)) {
        const int index = family.index_of(name);
        if (index < 0) continue;
        // When restoring defaults, the candidates serve only as a list of names; their values are
        // ignored.
        if (!restore_defaults) {
            changes.emplace_back(name, value);
            continue;
        }
        // A field without a declared default keeps its current value.
        const auto& declared = family.fields()[static_cast<std::size_t>(index)].default_value;
        if (declared) changes.emplace_back(name, *declared);
    }
    if (changes.empty()) return specific_style;
    return specific_style.with_fields(changes);
}

AnyStyle apply_diagram_design_preset(const QString& preset_id, DiagramStyle& common_style,
                                     const ApplyDesignPresetOptions& options)
{
    // Resolved before the first write, so an unknown id throws while common_style is still
    // untouched.
    const DiagramDesignPreset resolved = resolved_diagram_design_preset(preset_id, options.diagram_type);
    for (const auto& [name, value] : resolved.common) set_common_field(common_style, name, value);
    // The comparison selects restore mode, so for the default preset the metrics 1.5 and 10.0 do
    // not reach the specific style.
    return _apply_compatible_specific_values(options.specific_style, resolved, preset_id == VARONITE_DEFAULT_PRESET_ID);
}

AnyStyle restore_diagram_design_default(DiagramStyle& common_style, const DiagramStyle& default_common_style,
                                        const AnyStyle& specific_style, const AnyStyle& default_specific_style)
{
    // Only the names are used; the values come from the style passed in, which may differ from a
    // default-constructed one.
    for (const auto& [name, value] : _default_common_values())
        set_common_field(common_style, name, common_field(default_common_style, name));
    // The common fields are already restored at this point, even when the specific style is
    // returned unchanged. Being of one kind is what allows the loop below to check a field on
    // specific_style alone and then read it from the default.
    if (!specific_style.has_value() || !default_specific_style.has_value() ||
        !specific_style.same_kind(default_specific_style))
        return specific_style;
    std::vector<std::pair<QString, Record>> changes;
    for (const auto& [name, value] : _specific_preset_candidates(diagram_design_preset(VARONITE_DEFAULT_PRESET_ID)))
        if (specific_style.has_field(name)) changes.emplace_back(name, default_specific_style.field(name));
    if (changes.empty()) return specific_style;
    return specific_style.with_fields(changes);
}

bool diagram_design_matches_preset(const QString& preset_id, const DiagramStyle& common_style,
                                   const MatchDesignPresetOptions& options)
{
    const bool default_preset = preset_id == VARONITE_DEFAULT_PRESET_ID;
    StyleValues expected_common;
    std::optional<DiagramDesignPreset> resolved;
    // The supplied defaults take the place of the preset's own values here, and resolving is put
    // off. Any other id is resolved at once, so an unknown one throws MissingKeyError.
    if (default_preset && options.default_common_style) {
        for (const auto& [name, value] : _default_common_values())
            expected_common.insert_or_assign(name, common_field(*options.default_common_style, name));
    } else {
        resolved = resolved_diagram_design_preset(preset_id, options.diagram_type);
        expected_common = resolved->common;
    }
    for (const auto& [name, value] : expected_common) {
        // A field missing from the style counts as a mismatch, although set_common_field would
        // skip it.
        if (!common_family().has_field(name) || common_field(common_style, name) != value) return false;
    }
    const AnyStyle& specific = options.specific_style;
    // Without a specific record, the common fields alone decide.
    if (!specific.has_value()) return true;
    StyleValues expected_specific;
    if (default_preset && options.default_specific_style.has_value()) {
        // No test of kind is made here, so both records are asked for the field and only names
        // they share are compared.
        for (const auto& [name, value] : _specific_preset_candidates(diagram_design_preset(VARONITE_DEFAULT_PRESET_ID)))
            if (specific.has_field(name) && options.default_specific_style.has_field(name))
                expected_specific.insert_or_assign(name, options.default_specific_style.field(name));
    } else {
        // Still empty if the common values came from the supplied defaults; otherwise the earlier
        // result is reused.
        if (!resolved) resolved = resolved_diagram_design_preset(preset_id, options.diagram_type);
        for (const auto& [name, value] : _specific_preset_candidates(*resolved))
            if (specific.has_field(name)) expected_specific.insert_or_assign(name, value);
    }
    return specific_matches(specific, expected_specific);
}

}  // namespace varonite
