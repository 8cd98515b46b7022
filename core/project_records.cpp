#include "core/project_records.h"

#if __has_include("core/diagram/diagram_style.h")
#include "core/diagram/diagram_style.h"
#else
namespace varonite {
// Stand-in until the diagram model provides its style record.
struct DiagramStyle {
    bool operator==(const DiagramStyle&) const = default;
};
}  // namespace varonite
#endif

namespace varonite {

const QSet<QString>& hydro_diagram_types()
{
    static const QSet<QString> types = {QStringLiteral("PIPER_HYDROCHEMISTRY"),
                                        QStringLiteral("STIFF_HYDROCHEMISTRY")};
    return types;
}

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

bool DiagramInstance::operator==(const DiagramInstance& o) const
{
    if (local_datasets.size() != o.local_datasets.size()) return false;
    for (size_t i = 0; i < local_datasets.size(); ++i) {
        const auto& a = local_datasets[i];
        const auto& b = o.local_datasets[i];
        if (a != b && !(a && b && *a == *b)) return false;
    }
    return id == o.id && name == o.name && diagram_type == o.diagram_type && legend_mode == o.legend_mode &&
           specific_legend_scheme_id == o.specific_legend_scheme_id && legend_scheme_id == o.legend_scheme_id &&
           style_id == o.style_id && config == o.config && dataset_ids == o.dataset_ids && filters == o.filters &&
           hidden_sample_ids == o.hidden_sample_ids && selected_sample_ids == o.selected_sample_ids &&
           created_at == o.created_at && updated_at == o.updated_at && dataset_scope_mode == o.dataset_scope_mode;
}

void View::complete()
{
    if (view_type != QLatin1String("static") && view_type != QLatin1String("dynamic"))
        view_type = QStringLiteral("dynamic");
    if (view_type != QLatin1String("static")) static_sample_ids.clear();
}

ProjectStyle::ProjectStyle() : diagram_style(std::make_shared<DiagramStyle>()) {}

bool ProjectStyle::operator==(const ProjectStyle& o) const
{
    const bool same_style = diagram_style == o.diagram_style ||
                            (diagram_style && o.diagram_style && *diagram_style == *o.diagram_style);
    return id == o.id && name == o.name && same_style && export_settings == o.export_settings;
}

}  // namespace varonite
