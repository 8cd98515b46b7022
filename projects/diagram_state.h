#pragma once
// The stored state of one diagram page: its Diagram, aspect lock, legend policy and the
// style and configuration records of its type, as a JSON-ready record; and the lenient
// readers that rebuild a page's Diagram and style records from such a record.
//
// Style and configuration records travel as AnyStyle handles under their entry key
// ("tas_style", "piper_config", ...), so a diagram family plugs in by registering its
// field table; nothing here names a family's type.

#include "core/record.h"
#include "core/style_fields.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace varonite {

struct Diagram;
struct DiagramStyle;
enum class AxisScale;

// The sixteen built-in diagram type ids ("CUSTOM_TEMPLATE" is not one of them).
const QSet<QString>& fixed_diagram_types();

// The style and configuration entry keys in the order a state record holds them.
const QStringList& diagram_state_entry_keys();

// A spider page's element selection: "element_order" as given, "visible_elements" sorted.
struct SpiderConfigEntry {
    Record element_order = Record::array();
    QStringList visible_elements;
};

struct DiagramStateOptions {
    Record aspect_ratio_locked = false;           // taken by its truth value
    std::vector<std::pair<QString, AnyStyle>> entries;  // key -> style or configuration record
    std::optional<SpiderConfigEntry> spider_config;
    std::optional<QString> custom_template_path;
    Record legend_mode = "global";
    Record specific_legend_scheme_id = nullptr;
};

// A new state record. Sets the diagram's aspect lock first. An entry key that is not
// one of diagram_state_entry_keys() is a caller error (InvalidValueError).
Record diagram_state(const QString& name, Diagram& diagram, const DiagramStateOptions& options = {});

// Every field of the record in declaration order under its name, except the shared
// "diagram_style" (stored once, inside the Diagram). Null for an empty handle.
Record style_to_dict(const AnyStyle& style);

// The page's Diagram from the state's "diagram" entry, or a fresh one ("tas-main" for
// the fallback type "TAS") when that entry cannot be used. A state that is not a
// mapping fails with NotARecordError.
Diagram diagram_from_state(const Record& state, const QString& fallback_type);

// The generic record reader _dataclass_from_dict lives with the field tables
// (core/style_fields.h), so the families' own readers below this layer use it too.

// "linear" or "log10" exactly; anything else LINEAR.
AxisScale _axis_scale(const Record& value);

// Reads the style entry `key` of a state with the generic reader; the AFM entry maps
// its older "triangle_line_width". Fails only for a state that is not a mapping.
AnyStyle style_entry_from_state(const Record& state, QStringView key, const StyleFamily& family);
// Whether the style read from the entry shares the Diagram's text style.
bool style_entry_attaches_text_style(QStringView key);
std::shared_ptr<DiagramStyle> shared_text_style(const Diagram& diagram);

// The typed reader of one style entry: the record read by style_entry_from_state, with
// the Diagram's own text style attached (shared, not copied) where the entry takes it.
template <typename T>
T style_from_state(const Record& state, QStringView key, const Diagram* diagram = nullptr)
{
    const AnyStyle read = style_entry_from_state(state, key, style_family(static_cast<const T*>(nullptr)));
    T result = *read.template as<T>();
    if constexpr (requires { result.diagram_style = std::shared_ptr<DiagramStyle>(); }) {
        if (diagram && style_entry_attaches_text_style(key)) result.diagram_style = shared_text_style(*diagram);
    }
    return result;
}

}  // namespace varonite
