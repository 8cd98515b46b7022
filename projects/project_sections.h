#pragma once
// The records of a project document and the readers of its sections. Readers are
// strict: the first wrong value throws ProjectFileError naming it by its path.
// Writers never fail for a model that holds the model's own types.

#include "core/project.h"
#include "core/record.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace varonite {

class JsonArrayReader;
class JsonTextWriter;

inline const QString DIAGRAM_TAB_ORGANIZATION_UI_KEY = QStringLiteral("diagram_tab_organization");

// --- datasets and samples -----------------------------------------------------
Record dataset_to_dict(const Dataset& dataset);
Record sample_to_dict(const Sample& sample);
// The dataset's record with an empty "samples" array in place of its samples, which
// write_samples_json writes straight into the text.
Record dataset_to_dict_without_samples(const Dataset& dataset);
// The text dump_json gives the "samples" array of dataset_to_dict at nesting `level`,
// written without building the sample records.
void write_samples_json(JsonTextWriter& out, const Dataset& dataset, int level);
// `index` only names the dataset in messages ("project.datasets[<index>]").
Dataset dataset_from_dict(const Record& value, long long index);
// The same, dropping each sample record of `value` once it is read (a loader that
// owns the document and reads it once).
// `samples`, when given, is the reader made by make_sample_array_reader that read the
// document's samples while it was parsed.
// `between_batches`, when given, runs after every SAMPLE_READ_BATCH samples taken.
Dataset dataset_from_released_dict(Record& value, long long index, JsonArrayReader* samples = nullptr,
                                   const std::function<void()>& between_batches = {});
// Reads the samples of a project document's datasets straight from its text while it
// is parsed (JsonReadOptions::array_reader); dataset_from_released_dict takes them.
// `after_each_batch`, when given, runs after every SAMPLE_READ_BATCH samples read.
inline constexpr std::size_t SAMPLE_READ_BATCH = 2048;
std::unique_ptr<JsonArrayReader> make_sample_array_reader(std::function<void()> after_each_batch = {});
Sample sample_from_dict(const Record& value, const QString& dataset_id, const QString& source_path,
                        const QString& source_name, const QString& source_sheet, long long dataset_index,
                        long long sample_index);
// The text after the last "/" or "\" once trailing separators are dropped.
QString last_path_component(const QString& path);

// --- group styles, legend schemes, saved legends ------------------------------
Record group_style_to_dict(const GroupStyle& style);
GroupStyle group_style_from_dict(const Record& value, const QString& fallback_name);
Record legend_scheme_to_dict(const LegendScheme& scheme);
LegendScheme legend_scheme_from_dict(const Record& value, const QString& fallback_id);
Record saved_legend_to_dict(const SavedLegend& saved);
SavedLegend saved_legend_from_dict(const Record& value, const QString& fallback_id);

// --- diagram instances, Views, project styles ---------------------------------
Record diagram_instance_to_dict(const DiagramInstance& instance);
DiagramInstance diagram_instance_from_dict(const Record& value, const QString& fallback_id);
Record view_to_dict(const View& view);
View view_from_dict(const Record& value, const QString& fallback_id);
Record project_style_to_dict(const ProjectStyle& style);
ProjectStyle project_style_from_dict(const Record& value, const QString& fallback_id);

// --- interface state and diagram states ---------------------------------------
// The fixed shape of the interface state, used for writing and reading alike.
Record ui_state_to_dict(const Record& ui_state);
Record diagram_tab_organization_to_dict(const Record& value);
// How the sample table's column filters are normalised inside the interface state:
// read by the table-filter rules and written back in their stored form (anything but
// a mapping reads as the empty configuration). Tests may install another rule;
// nullptr restores this one.
using TableFilterNormalizer = Record (*)(const Record& stored);
void set_table_filter_normalizer(TableFilterNormalizer normalizer);
Record normalize_table_filters(const Record& stored);

// Settles "id", "type", "name" and "aspect_ratio_locked"; a one-level copy.
Record sanitize_diagram_state(Record state);

// --- section readers (`project_data` is the "project" object) -----------------
Record ui_state_from_project_data(const Record& project_data);
TableLayout table_layout_from_project_data(const Record& project_data);
std::vector<Record> diagram_states_from_project_data(const Record& project_data);
OrderedMap<QString, LegendSchemePtr> legend_schemes_from_project_data(const Record& project_data);
OrderedMap<QString, SavedLegendPtr> saved_legends_from_project_data(const Record& project_data);
OrderedMap<QString, DiagramInstancePtr> diagram_instances_from_project_data(const Record& project_data,
                                                                           const QStringList& active_dataset_ids = {});
OrderedMap<QString, ViewPtr> views_from_project_data(const Record& project_data);
OrderedMap<QString, ProjectStyle> project_styles_from_project_data(const Record& project_data);
SampleFilterPresetMap sample_filter_presets_from_project_data(const Record& project_data);

}  // namespace varonite
