/*
 * Supplies two constant tables for diagram tabs and compares tabs, saved Views and project styles
 * by value. The comparisons pass their Record fields through same_record_content, so a different
 * key order alone does not make two records unequal, whereas string lists must agree in order.
 * Objects held by shared pointer are compared by content when the pointers differ. Comparison does
 * not normalise anything: a View is brought into its regular form by complete(), which make_view
 * runs before sharing it.
 */
#include "core/project_records.h"

#include "core/diagram/diagram_style.h"

namespace varonite {

const QSet<QString>& hydro_diagram_types()
{
    static const QSet<QString> types = {QStringLiteral("PIPER_HYDROCHEMISTRY"),
                                        QStringLiteral("STIFF_HYDROCHEMISTRY")};
    return types;
}

// The instance ids are constants, so projects that receive these tabs share the same ids for them.
const std::vector<FixedDiagramInstanceType>& fixed_diagram_instance_types()
{
    static const std::vector<FixedDiagramInstanceType> types = {
        {"tas-main", "TAS", "TAS"},
        {"afm-main", "AFM", "AFM"},
        {"pearce-nb-yb-th-yb-main", "Pearce Nb/Yb vs Th/Yb", "PEARCE_NB_YB_TH_YB"},
        {"generic-xy-main", "Generic XY", "GENERIC_XY"},
        {"harker-matrix-main", "Harker Matrix", "HARKER_MATRIX"},
        {"fenner-matrix-main", "Fenner Matrix", "FENNER_MATRIX"},
        {"ree-chondrite-main", "REE Chondrite", "REE_CHONDRITE"},
        {"spider-primitive-mantle-main", "Spider Primitive Mantle", "SPIDER_PRIMITIVE_MANTLE"},
    };
    return types;
}

// Recurses because == on an ordered record also compares the order of keys. {"a":1,"b":2} equals
// {"b":2,"a":1} here, but [1,2] and [2,1] differ, as array positions count.
bool same_record_content(const Record& a, const Record& b)
{
    if (a.is_object() && b.is_object()) {
        // With equal sizes, finding each key of a in b is enough; no second pass from b to a is
        // needed.
        if (a.size() != b.size()) return false;
        for (auto it = a.begin(); it != a.end(); ++it) {
            auto other = b.find(it.key());
            if (other == b.end() || !same_record_content(it.value(), *other)) return false;
        }
        return true;
    }
    if (a.is_array() && b.is_array()) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!same_record_content(a[i], b[i])) return false;
        return true;
    }
    return a == b;
}

bool View::operator==(const View& o) const
{
    return id == o.id && name == o.name && view_type == o.view_type &&
           source_diagram_instance_id == o.source_diagram_instance_id && diagram_type == o.diagram_type &&
           diagram_name == o.diagram_name && legend_mode == o.legend_mode &&
           effective_legend_scheme_id == o.effective_legend_scheme_id && same_record_content(filters, o.filters) &&
           style_id == o.style_id && same_record_content(diagram_config, o.diagram_config) &&
           active_dataset_ids == o.active_dataset_ids && active_sheet_ids == o.active_sheet_ids &&
           hidden_sample_ids == o.hidden_sample_ids && visible_sample_ids_at_save == o.visible_sample_ids_at_save &&
           static_sample_ids == o.static_sample_ids && added_sample_ids == o.added_sample_ids &&
           same_record_content(dynamic_recipe, o.dynamic_recipe) && created_at == o.created_at &&
           updated_at == o.updated_at && notes == o.notes;
}

bool DiagramInstance::operator==(const DiagramInstance& o) const
{
    if (local_datasets.size() != o.local_datasets.size()) return false;
    for (size_t i = 0; i < local_datasets.size(); ++i) {
        const auto& a = local_datasets[i];
        const auto& b = o.local_datasets[i];
        // Datasets are compared position by position. Two null pointers are equal, a null and a
        // non-null one are not, and distinct objects are equal when their contents are.
        if (a != b && !(a && b && *a == *b)) return false;
    }
    return id == o.id && name == o.name && diagram_type == o.diagram_type && legend_mode == o.legend_mode &&
           specific_legend_scheme_id == o.specific_legend_scheme_id && legend_scheme_id == o.legend_scheme_id &&
           style_id == o.style_id && same_record_content(config, o.config) && dataset_ids == o.dataset_ids &&
           same_record_content(filters, o.filters) &&
           hidden_sample_ids == o.hidden_sample_ids && selected_sample_ids == o.selected_sample_ids &&
           created_at == o.created_at && updated_at == o.updated_at && dataset_scope_mode == o.dataset_scope_mode;
}

void View::complete()
{
    // The match is case-sensitive, so "Static" becomes "dynamic". This must precede the clearing
    // below, which then also empties the static ids of a View whose type was unknown.
    if (view_type != QLatin1String("static") && view_type != QLatin1String("dynamic"))
        view_type = QStringLiteral("dynamic");
    if (view_type != QLatin1String("static")) static_sample_ids.clear();
}

ProjectStyle::ProjectStyle() : diagram_style(std::make_shared<DiagramStyle>()) {}

bool ProjectStyle::operator==(const ProjectStyle& o) const
{
    // The pointer test comes first, so a shared style needs no deep comparison and two null styles
    // count as equal.
    const bool same_style = diagram_style == o.diagram_style ||
                            (diagram_style && o.diagram_style && *diagram_style == *o.diagram_style);
    return id == o.id && name == o.name && same_style && same_record_content(export_settings, o.export_settings);
}

}  // namespace varonite
