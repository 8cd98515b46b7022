/*
 * Turns one diagram page into a JSON-ready record and reads such a record back. A single rule
 * table drives both directions: it fixes which entry keys are accepted when writing, the order
 * they are written in, and which styles take the Diagram's text style when read. Writing refuses
 * unknown keys, while reading falls back to defaults or a fresh Diagram when an entry is unusable,
 * and throws for a state that is not an object. Style fields pass through the family's field
 * table, so just the Pearce and AFM entries need code of their own here.
 */
#include "projects/diagram_state.h"

#include "core/diagram/diagram.h"
#include "core/errors.h"
#include "core/legend_operations.h"
#include "core/text_utils.h"
#include "core/value_conversions.h"
#include "diagrams/pearce_rendering.h"
#include "diagrams/xy_rendering.h"

#include <algorithm>
#include <cmath>

namespace varonite {

namespace {

const char* const kDiagramStyleKey = "diagram_style";

struct EntryRule {
    const char* key;
    bool attaches_text_style;
};

// Every style and configuration entry in record order; "spider_config" is written by
// its own rule at its place.
const std::vector<EntryRule>& entry_rules()
{
    // Row order is the stored order: moving a row changes both diagram_state_entry_keys() and the
    // written record. A key without a row is refused on writing. The "spider_config" row has to
    // stay although that key is refused among the entries, because the writing loop emits the
    // spider record on reaching it.
    static const std::vector<EntryRule> rules = {
        {"tas_style", true},          {"afm_style", true},          {"qap_style", true},
        {"qfr_style", true},          {"qfr_config", false},        {"stiff_style", true},
        {"stiff_config", false},      {"piper_style", true},        {"piper_config", false},
        {"pearce_style", true},       {"generic_xy_style", true},   {"generic_xy_config", false},
        {"matrix_xy_style", false},   {"matrix_xy_config", false},  {"multielement_style", true},
        {"spider_config", false},     {"custom_template_style", false}, {"custom_template_config", false},
    };
    return rules;
}

}  // namespace

const QSet<QString>& fixed_diagram_types()
{
    static const QSet<QString> types = {
        QStringLiteral("TAS"),
        QStringLiteral("AFM"),
        QStringLiteral("QAP_STRECKEISEN_1967"),
        QStringLiteral("QFR_SANDSTONE_CLASSIFICATION"),
        QStringLiteral("STIFF_HYDROCHEMISTRY"),
        QStringLiteral("PIPER_HYDROCHEMISTRY"),
        QStringLiteral("PEARCE_NB_YB_TH_YB"),
        QStringLiteral("GENERIC_XY"),
        QStringLiteral("HARKER_MATRIX"),
        QStringLiteral("FENNER_MATRIX"),
        QStringLiteral("WHALEN_1987_MATRIX"),
        QStringLiteral("FROST_2001_MATRIX"),
        QStringLiteral("FROST_FROST_2008_MATRIX"),
        QStringLiteral("PEARCE_1984_GRANITE_MATRIX"),
        QStringLiteral("REE_CHONDRITE"),
        QStringLiteral("SPIDER_PRIMITIVE_MANTLE"),
    };
    return types;
}

const QStringList& diagram_state_entry_keys()
{
    static const QStringList keys = [] {
        QStringList list;
        for (const EntryRule& rule : entry_rules()) list.append(QString::fromLatin1(rule.key));
        return list;
    }();
    return keys;
}

Record style_to_dict(const AnyStyle& style)
{
    if (!style) return Record(nullptr);
    const StyleFamily& family = *style.family();
    const auto& fields = family.fields();
    Record result = Record::object();
    result.get_ref<Record::object_t&>().reserve(fields.size());
    // The index ties a field's name to its value: family.get() takes the position in fields(), so
    // a skipped field must still advance i.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].name == QLatin1String(kDiagramStyleKey)) continue;
        result[fields[i].name.toStdString()] = family.get(style.raw(), static_cast<int>(i));
    }
    return result;
}

Record diagram_state(const QString& name, Diagram& diagram, const DiagramStateOptions& options)
{
    // Checked before the Diagram is touched, so an unknown key throws with its aspect lock
    // unchanged. "spider_config" is refused here because it travels in options.spider_config.
    for (const auto& [key, style] : options.entries) {
        if (key == QStringLiteral("spider_config") || !diagram_state_entry_keys().contains(key))
            throw InvalidValueError(QStringLiteral("Unknown diagram state entry: ") + quoted_text(key));
    }
    // Must precede to_dict() below, so that the nested record is made from the Diagram with its
    // new lock.
    diagram.lock_aspect_ratio = truth_value(options.aspect_ratio_locked);
    const QString mode = normalize_legend_mode(&options.legend_mode);
    // A false value and a text that is blank after trimming both end as an empty string, which is
    // stored as null.
    const QString scheme_id =
        truth_value(options.specific_legend_scheme_id) ? trim_text(to_text(options.specific_legend_scheme_id)) : QString();

    // The 8 counts the seven members written unconditionally plus custom_template_path; with the
    // 18 entry keys that makes room for 26. Another fixed member needs a larger 8.
    Record state = Record::object();
    // Members sit in a vector whose growth copies them: make room for every entry.
    state.get_ref<Record::object_t&>().reserve(8 + static_cast<std::size_t>(diagram_state_entry_keys().size()));
    state["id"] = diagram.id.toStdString();
    state["type"] = diagram.diagram_type.toStdString();
    state["name"] = name.toStdString();
    state["aspect_ratio_locked"] = diagram.lock_aspect_ratio;
    state["legend_mode"] = mode.toStdString();
    state["specific_legend_scheme_id"] = scheme_id.isEmpty() ? Record(nullptr) : Record(scheme_id.toStdString());
    state["diagram"] = diagram.to_dict();

    // Walking the rules rather than the entries makes the order independent of the caller: entries
    // given as piper_config, tas_style are written tas_style first. Empty handles leave no member,
    // and of two entries with one key the last non-empty one stands.
    for (const EntryRule& rule : entry_rules()) {
        const QString key = QString::fromLatin1(rule.key);
        if (key == QStringLiteral("spider_config")) {
            if (!options.spider_config) continue;
            // Sorted in a copy, since the options are const and the caller's selection keeps its
            // order.
            QStringList visible = options.spider_config->visible_elements;
            std::stable_sort(visible.begin(), visible.end(),
                             [](const QString& a, const QString& b) { return code_point_less(a, b); });
            Record spider = Record::object();
            spider["element_order"] = options.spider_config->element_order;
            Record visible_list = Record::array();
            for (const QString& element : visible) visible_list.push_back(element.toStdString());
            spider["visible_elements"] = std::move(visible_list);
            state["spider_config"] = std::move(spider);
            continue;
        }
        for (const auto& [entry_key, style] : options.entries)
            if (entry_key == key && style) state[rule.key] = style_to_dict(style);
    }
    if (options.custom_template_path) state["custom_template_path"] = options.custom_template_path->toStdString();
    return state;
}

Diagram diagram_from_state(const Record& state, const QString& fallback_type)
{
    if (!state.is_object()) throw NotARecordError(QStringLiteral("A diagram state must be a key-value record."));
    const Record* locked = record_find(state, "aspect_ratio_locked");
    const bool lock = locked && truth_value(*locked);
    if (const Record* stored = record_find(state, "diagram"); stored && stored->is_object()) {
        try {
            Diagram diagram = Diagram::from_dict(*stored);
            // The page's lock applies just where the nested record names none under either key;
            // otherwise the value from_dict() gave stands.
            if (!record_find(*stored, "lock_aspect_ratio") && !record_find(*stored, "aspect_ratio_locked"))
                diagram.lock_aspect_ratio = lock;
            return diagram;
        } catch (const WrongTypeError&) {
        } catch (const InvalidValueError&) {
        } catch (const MissingKeyError&) {
        }
    }
    const Record* id = record_find(state, "id");
    const Record* type = record_find(state, "type");
    DiagramFields fields;
    // The id is built from the fallback type, not from the stored one: a state holding only type
    // "AFM", read with fallback "TAS", gives id "tas-main" and type "AFM".
    fields.id = is_set(id) ? to_text(*id) : fallback_type.toLower() + QStringLiteral("-main");
    fields.diagram_type = is_set(type) ? to_text(*type) : fallback_type;
    fields.lock_aspect_ratio = lock;
    return Diagram(std::move(fields));
}

AxisScale _axis_scale(const Record& value)
{
    const QString text = to_text(value);
    // The match is exact and case-sensitive, so "Log10" reads as LINEAR.
    return text == QStringLiteral("log10") ? AxisScale::LOG10 : AxisScale::LINEAR;
}

bool style_entry_attaches_text_style(QStringView key)
{
    for (const EntryRule& rule : entry_rules())
        if (key == QLatin1String(rule.key)) return rule.attaches_text_style;
    return false;
}

// Defined here because the header only forward-declares Diagram, so its template cannot reach the
// member itself. The returned pointer shares ownership: a change made through the style shows in
// the Diagram too.
std::shared_ptr<DiagramStyle> shared_text_style(const Diagram& diagram) { return diagram.text_style; }

AnyStyle style_entry_from_state(const Record& state, QStringView key, const StyleFamily& family)
{
    if (!state.is_object()) throw NotARecordError(QStringLiteral("A diagram state must be a key-value record."));
    const Record* stored = record_find(state, key.toString());
    // A missing or non-object entry is read as an empty record, for "pearce_style" as well, which
    // then bypasses PearceStyle::from_dict().
    if (!stored || !stored->is_object()) return _dataclass_from_dict(family, Record::object());
    // The Pearce style's own reader maps its older key names and merges the template labels.
    if (key == u"pearce_style") return AnyStyle::of(PearceStyle::from_dict(*stored));
    // When both names are stored the newer one wins: field_boundary_line_width 2.0 beside
    // triangle_line_width 1.5 reads as 2.0, and the older key is dropped before the generic reader
    // runs.
    if (key == u"afm_style" && stored->contains("triangle_line_width")) {
        // The older name of the field boundary width; the stored record stays as it is.
        Record copy = *stored;
        if (!copy.contains("field_boundary_line_width")) copy["field_boundary_line_width"] = copy["triangle_line_width"];
        copy.erase("triangle_line_width");
        return _dataclass_from_dict(family, copy);
    }
    return _dataclass_from_dict(family, *stored);
}

}  // namespace varonite
