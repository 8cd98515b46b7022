#pragma once
// Records of the open project besides samples, datasets and legend schemes: diagram
// tabs, saved Views and named diagram styles, with the constants they share.

#include "core/legend_scheme.h"
#include "core/record.h"
#include "core/sample.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace varonite {

struct DiagramStyle;

// Equality of two key-value values whatever the order of map entries.
bool same_record_content(const Record& a, const Record& b);

inline const QString DEFAULT_PROJECT_STYLE_ID = QStringLiteral("style-default");
inline const QString DATASET_SCOPE_ALL_ACTIVE = QStringLiteral("all_active");
inline const QString DATASET_SCOPE_PINNED = QStringLiteral("pinned");
inline const QString DATASET_SCOPE_LEGACY = QStringLiteral("legacy");
inline const QString HYDRO_FILTER_ISOLATION_VERSION_KEY = QStringLiteral("hydroFilterIsolationVersion");
// "PIPER_HYDROCHEMISTRY" and "STIFF_HYDROCHEMISTRY".
const QSet<QString>& hydro_diagram_types();

struct FixedDiagramInstanceType {
    QString instance_id;
    QString name;
    QString diagram_type;
};
// The eight diagram tabs a project without any tab receives, in tab order.
const std::vector<FixedDiagramInstanceType>& fixed_diagram_instance_types();

// One diagram tab with its own sample context.
struct DiagramInstance {
    QString id;
    QString name;
    QString diagram_type;
    QString legend_mode = LEGEND_MODE_GLOBAL;
    std::optional<QString> specific_legend_scheme_id;
    QString legend_scheme_id = DEFAULT_LEGEND_SCHEME_ID;
    QString style_id = DEFAULT_PROJECT_STYLE_ID;
    Record config = Record::object();
    QStringList dataset_ids;
    Record filters = Record::object();
    QStringList hidden_sample_ids;
    QStringList selected_sample_ids;
    std::vector<DatasetPtr> local_datasets;
    QString created_at;
    QString updated_at;
    QString dataset_scope_mode = DATASET_SCOPE_LEGACY;

    bool operator==(const DiagramInstance& other) const;
};
using DiagramInstancePtr = std::shared_ptr<DiagramInstance>;
inline DiagramInstancePtr make_diagram_instance(DiagramInstance instance)
{
    return std::make_shared<DiagramInstance>(std::move(instance));
}

// One saved View. Build through make_view (or call complete()) so that the view type
// is normalised as construction does.
struct View {
    QString id;
    QString name;
    QString view_type = QStringLiteral("dynamic");
    QString source_diagram_instance_id;
    std::optional<QString> diagram_type;
    QString diagram_name;
    QString legend_mode = LEGEND_MODE_GLOBAL;
    QString effective_legend_scheme_id = DEFAULT_LEGEND_SCHEME_ID;
    Record filters = Record::object();
    QString style_id = DEFAULT_PROJECT_STYLE_ID;
    Record diagram_config = Record::object();
    QStringList active_dataset_ids;
    QStringList active_sheet_ids;
    QStringList hidden_sample_ids;
    QStringList visible_sample_ids_at_save;
    QStringList static_sample_ids;
    QStringList added_sample_ids;
    Record dynamic_recipe = Record::object();
    QString created_at;
    QString updated_at;
    QString notes;

    // A view type other than exactly "static" or "dynamic" becomes "dynamic"; a
    // dynamic View keeps no static sample ids.
    void complete();
    bool operator==(const View& other) const;
};
using ViewPtr = std::shared_ptr<View>;
inline ViewPtr make_view(View view)
{
    view.complete();
    return std::make_shared<View>(std::move(view));
}

// One named diagram style of the project.
struct ProjectStyle {
    QString id = DEFAULT_PROJECT_STYLE_ID;
    QString name = QStringLiteral("Default diagram style");
    // Never null; a new style holds a default-built DiagramStyle.
    std::shared_ptr<DiagramStyle> diagram_style;
    Record export_settings = Record::object();

    ProjectStyle();
    bool operator==(const ProjectStyle& other) const;
};

}  // namespace varonite
