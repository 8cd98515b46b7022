#pragma once
// Design presets: six reusable visual recipes (line widths, font sizes, ticks, frame,
// marker metrics, legend font sizes) that restyle a diagram without touching its
// scientific geometry. A preset sets eighteen fields of the common DiagramStyle and,
// from two metrics (field line width, field label font size), the compatible fields
// of the diagram family's own style record, whatever family that is (see
// core/style_fields.h: the family's field table tells which fields it has and their
// declared defaults).

#include "core/diagram/diagram_style.h"
#include "core/ordered_map.h"
#include "core/record.h"
#include "core/style_fields.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace varonite {

inline const QString VARONITE_DEFAULT_PRESET_ID = QStringLiteral("varonite_default");
inline const QString BOLD_PUBLICATION_PRESET_ID = QStringLiteral("borrador_v3");

// Field name to value in stored form (reals, booleans, a choice as its member text).
using StyleValues = OrderedMap<QString, Record>;

struct DiagramDesignPresetVariant {
    StyleValues common{};  // replaces the preset's values of the same names
    std::optional<double> field_line_width{};
    std::optional<double> field_label_font_size{};
};

struct DiagramDesignPreset {
    QString id;
    QString name;
    QString description;
    StyleValues common;  // exactly the eighteen preset-owned fields
    double field_line_width = 0.0;
    double field_label_font_size = 0.0;
    // Keyed by a family name ("matrix", "ternary_classification", "official_template")
    // or by an exact diagram type id.
    OrderedMap<QString, DiagramDesignPresetVariant> variants{};
};

// The six presets in selector order.
const std::vector<DiagramDesignPreset>& diagram_design_presets();

// The eighteen preset-owned DiagramStyle fields with their values in a default
// style, in the order the presets apply them.
const StyleValues& _default_common_values();

// The diagram types of each family.
const QStringList& _matrix_types();
const QStringList& _ternary_classification_types();
const QStringList& _official_template_types();

// The preset with that id; MissingKeyError naming the id when there is none.
const DiagramDesignPreset& diagram_design_preset(const QString& preset_id);

// "matrix", "ternary_classification", "official_template", or none.
std::optional<QString> _diagram_family(const QString& diagram_type);

// The preset adapted to a diagram type: its own values, then the family's variant,
// then the exact type's variant, each later one winning. An empty type gives the
// preset's own values.
DiagramDesignPreset resolved_diagram_design_preset(const QString& preset_id, const QString& diagram_type = QString());

// The twenty diagram-specific field names a preset sets, with their values, in order.
StyleValues _specific_preset_candidates(const DiagramDesignPreset& preset);

// The candidates that `specific_style` has, set into a new record of its kind; with
// `restore_defaults` the fields' declared defaults instead. The same record when
// nothing changes (or when there is no record).
AnyStyle _apply_compatible_specific_values(const AnyStyle& specific_style, const DiagramDesignPreset& preset,
                                           bool restore_defaults = false);

struct ApplyDesignPresetOptions {
    AnyStyle specific_style{};
    QString diagram_type{};
};

// Writes the resolved preset's eighteen values into `common_style` and returns the
// specific style to use from now on. The default preset returns the specific style's
// compatible fields to their declared defaults. An unknown id fails before anything
// is written.
AnyStyle apply_diagram_design_preset(const QString& preset_id, DiagramStyle& common_style,
                                     const ApplyDesignPresetOptions& options = {});

// Writes the eighteen preset-owned values of `default_common_style` back into
// `common_style`, and (when both specific styles are of one kind) the compatible
// specific fields of `default_specific_style`.
AnyStyle restore_diagram_design_default(DiagramStyle& common_style, const DiagramStyle& default_common_style,
                                        const AnyStyle& specific_style = {}, const AnyStyle& default_specific_style = {});

struct MatchDesignPresetOptions {
    AnyStyle specific_style{};
    QString diagram_type{};
    // For the default preset: compare with these instead of the record defaults.
    std::optional<DiagramStyle> default_common_style{};
    AnyStyle default_specific_style{};
};

// True when every preset-owned value of the styles equals exactly what the preset
// would set (reals without tolerance).
bool diagram_design_matches_preset(const QString& preset_id, const DiagramStyle& common_style,
                                   const MatchDesignPresetOptions& options = {});

}  // namespace varonite
