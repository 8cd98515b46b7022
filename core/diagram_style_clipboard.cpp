/*
 * Copies a diagram's style into a snapshot and pastes it onto another diagram in two halves. The
 * common half is written field by field into the target's style, guided by the style's field table
 * and the exclusion sets. The specific half is returned as a style record for the caller to store,
 * and it takes the snapshot's values only if both records are of the same kind.
 */
#include "core/diagram_style_clipboard.h"

#include <utility>
#include <vector>

namespace varonite {

const QSet<QString>& common_excluded_fields()
{
    // Whether a legend is shown is a decision about the target diagram's content.
    static const QSet<QString> fields = {QStringLiteral("show_legend")};
    return fields;
}

// The keys must match names in the style's field table, because a name not found here is pasted
// between all diagram types.
const QHash<QString, QSet<QString>>& type_scoped_common_fields()
{
    // Dragged field labels belong to the one diagram type that draws them; pasting
    // them anywhere else would wipe that type's own dragged labels.
    static const QHash<QString, QSet<QString>> fields = {
        {QStringLiteral("tas_field_label_offsets"), {QStringLiteral("TAS")}},
        {QStringLiteral("afm_field_label_offsets"), {QStringLiteral("AFM")}},
        {QStringLiteral("qap_field_label_offsets"), {QStringLiteral("QAP_STRECKEISEN_1967")}},
        {QStringLiteral("qfr_field_label_offsets"), {QStringLiteral("QFR_SANDSTONE_CLASSIFICATION")}},
        {QStringLiteral("stiff_label_offsets"), {QStringLiteral("STIFF_HYDROCHEMISTRY")}},
    };
    return fields;
}

const QHash<QString, QSet<QString>>& specific_excluded_fields_by_class()
{
    static const QHash<QString, QSet<QString>> fields = {
        {QStringLiteral("AfmStyle"), {QStringLiteral("plot_subalkaline_samples_only")}},
        {QStringLiteral("MultielementStyle"), {QStringLiteral("y_min"), QStringLiteral("y_max"), QStringLiteral("auto_y_range")}},
    };
    return fields;
}

DiagramStyleSnapshot copy_diagram_style(const QString& diagram_type, const DiagramStyle& common_style,
                                        const AnyStyle& specific_style)
{
    // The specific style is deep-copied so that the snapshot shares no record with the source
    // diagram.
    DiagramStyleSnapshot snapshot{diagram_type, common_style, specific_style.deep_copy(), QString()};
    if (specific_style.has_value()) snapshot.specific_style_class_name = specific_style.class_name();
    return snapshot;
}

void _copy_common_style_fields(const DiagramStyleSnapshot& snapshot, const QString& target_diagram_type,
                               DiagramStyle& target_style)
{
    // Both styles are DiagramStyle, so one field index addresses the same member in each.
    const StyleFamily& family = diagram_style_family();
    const auto& fields = family.fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const QString& name = fields[i].name;
        if (common_excluded_fields().contains(name)) continue;
        // Both ends must be in the field's set. From TAS to TAS the "tas_field_label_offsets" are
        // copied; from TAS to AFM they are skipped, and so are the "afm_field_label_offsets",
        // which leaves the target's own labels in place.
        auto scoped = type_scoped_common_fields().find(name);
        if (scoped != type_scoped_common_fields().end() &&
            !(scoped->contains(snapshot.source_diagram_type) && scoped->contains(target_diagram_type)))
            continue;
        const int index = static_cast<int>(i);
        family.set(&target_style, index, family.get(&snapshot.common_style, index));
    }
}

AnyStyle _compatible_specific_style(const DiagramStyleSnapshot& snapshot, const AnyStyle& target_style)
{
    const AnyStyle& source = snapshot.specific_style;
    if (!source.has_value() || !target_style.has_value()) return target_style;
    if (!source.same_kind(target_style)) return target_style;
    // The nested common style is left to the target: _copy_common_style_fields handles that half,
    // and taking it here would bring back the fields skipped there.
    QSet<QString> excluded = {QStringLiteral("diagram_style")};
    // A class without an entry yields an empty set, so nothing more is excluded.
    excluded.unite(specific_excluded_fields_by_class().value(snapshot.specific_style_class_name));
    std::vector<std::pair<QString, Record>> changes;
    for (const QString& name : source.field_names())
        if (!excluded.contains(name) && target_style.has_field(name)) changes.emplace_back(name, source.field(name));
    // Fields not listed in `changes` keep the target's values.
    return target_style.with_fields(changes);
}

AnyStyle paste_diagram_style(const DiagramStyleSnapshot& snapshot, const QString& target_diagram_type,
                             DiagramStyle& target_common_style, const AnyStyle& target_specific_style)
{
    // This half is pasted in place even when the specific kinds differ, so the target may change
    // although its specific style comes back as it was.
    _copy_common_style_fields(snapshot, target_diagram_type, target_common_style);
    return _compatible_specific_style(snapshot, target_specific_style);
}

}  // namespace varonite
