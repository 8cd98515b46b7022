// The golden project: a fixture in which every field of every record the project file
// holds has a distinctive, non-default value. Loading it must give exactly these
// values (written out below, independently of the writer), and so must saving and
// loading again: a field that the writer drops, empties or renames fails here.

#include "core/custom_ratios.h"
#include "core/diagram/diagram_style.h"
#include "core/errors.h"
#include "core/json_io.h"
#include "core/project.h"
#include "projects/project_file.h"

#include "data_io/qstring_printer.h"
#include "support/record_printers.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>

namespace varonite {
namespace {

// Checks the project reader and writer field by field, using expected values kept as literals in
// the code. The first test passes one fixture to expect_golden twice, first as loaded and then
// after save_project and a reload: a failure in the first pass points to reading, and a failure in
// the second alone points to writing. expect_golden hands the dataset to expect_samples and the
// group styles to expect_group_style, and reaches nested interface state through at_path. The
// second test loads a separate file with older key names and checks what the reader makes of it,
// without saving.
const QString GOLDEN = QStringLiteral(VARONITE_FIXTURES_DIR "/projects/golden.varonite");
const QString OLDER_KEYS = QStringLiteral(VARONITE_FIXTURES_DIR "/projects/older_keys.varonite");

// Follows the keys one level at a time and returns a pointer into the record passed in, so the
// result is usable only while that record lives unchanged. A missing key, or a value on the way
// that is not an object, gives nullptr; an empty key list gives the record itself. Callers assert
// on the pointer before they read through it.
const Record* at_path(const Record& record, std::initializer_list<const char*> keys)
{
    const Record* current = &record;
    for (const char* key : keys) {
        // Checked before the indexing at every step, so the square brackets are applied only to an
        // object that has the key.
        if (!current->is_object() || !current->contains(key)) return nullptr;
        current = &(*current)[key];
    }
    return current;
}

// An ASSERT that fails here returns from this helper alone: expect_golden carries on with the
// group styles, and the samples' remaining fields go unchecked in that pass.
void expect_samples(const Dataset& dataset)
{
    // Guards the indexing of samples 0 and 1 below. Their order matters too, since each is
    // identified by its position.
    ASSERT_EQ(dataset.samples.size(), 2u);
    const Sample& first = *dataset.samples[0];
    EXPECT_EQ(first.sample_id, "smp-1");
    // The ñ tests text outside ASCII, as the Ω in the project's name does: a wrong decoding or
    // encoding on either side of the file changes the string.
    EXPECT_EQ(first.name, QStringLiteral("LV-01 ñ"));
    EXPECT_EQ(first.dataset_id, "ds-golden");
    EXPECT_EQ(first.unit, "Unit C");
    EXPECT_EQ(first.group, "Trachyte");
    EXPECT_EQ(first.lithology, "trachyte flow");
    EXPECT_EQ(first.reference, "Field book 7, p. 12");
    // The exact count catches a variable that was added, which the lookups by name below would not
    // notice.
    ASSERT_EQ(first.chemistry.size(), 4u);
    // Compared without a tolerance. The decimals in this fixture's figures are sums of powers of
    // two (61.25 is 61 + 1/4, 5.125 is 5 + 1/8), so a double holds them exactly and a save and
    // load has no rounding to excuse.
    EXPECT_EQ(first.chemistry.at(QStringLiteral("SiO2")), 61.25);
    EXPECT_EQ(first.chemistry.at(QStringLiteral("Na2O")), 6.5);
    EXPECT_EQ(first.chemistry.at(QStringLiteral("K2O")), 5.125);
    EXPECT_EQ(first.chemistry.at(QStringLiteral("Th")), 0.25);
    ASSERT_EQ(first.extra_values.size(), 2u);
    EXPECT_EQ(first.extra_values.at(QStringLiteral("Site")), "North rim");
    EXPECT_EQ(first.extra_values.at(QStringLiteral("Collector")), "A. B.");
    ASSERT_EQ(first.censored_values.size(), 1u);
    const CensoredMeasurement& th = first.censored_values.at(QStringLiteral("Th"));
    EXPECT_EQ(th.raw_text, "<0.5");
    EXPECT_EQ(th.qualifier, "<");
    EXPECT_EQ(th.limit, 0.5);
    EXPECT_EQ(th.handling, "half_limit");
    // The censored record and the chemistry have to agree: half of the limit 0.5 is 0.25, the same
    // figure that chemistry holds for Th above.
    EXPECT_EQ(th.effective_value, 0.25);
    EXPECT_EQ(th.source_column, "Th ppm");
    EXPECT_EQ(first.latitude, -33.4375);
    EXPECT_EQ(first.longitude, 151.0625);
    EXPECT_EQ(first.elevation, 812.5);
    EXPECT_EQ(first.coordinate_source, "GNSS");
    // Colour, shape and both flags differ from the style of the sample's group, Trachyte, which
    // has #7c3aed, triangle_down, false and false. Values taken from the group instead of the
    // sample would fail here.
    EXPECT_EQ(first.marker_color(), QStringLiteral("#0f766e"));
    EXPECT_EQ(first.marker_shape(), QStringLiteral("diamond"));
    ASSERT_TRUE(first.style_override);
    EXPECT_EQ(first.style_override->draw_line, true);
    EXPECT_EQ(first.style_override->hide_point_symbol, true);

    const Sample& second = *dataset.samples[1];
    EXPECT_EQ(second.sample_id, "smp-2");
    EXPECT_EQ(second.group, "Phonolite");
    EXPECT_EQ(second.unit, "Unit D");
    EXPECT_EQ(second.lithology, "phonolite dome");
    // NaN is unequal to everything, itself included, so EXPECT_EQ could not test this. The lookup
    // also needs the key to be present: a missing value keeps its entry.
    EXPECT_TRUE(std::isnan(second.chemistry.at(QStringLiteral("Na2O"))));  // stored as null: missing
    EXPECT_EQ(second.chemistry.at(QStringLiteral("Th")), 12.0);
    // Absent coordinates must stay absent; a reader that filled in 0 would place the sample at a
    // real point on the map.
    EXPECT_FALSE(second.latitude.has_value());
    EXPECT_FALSE(second.has_style_override());
}

// Uses EXPECT throughout, so one call reports every field that differs. The three bools stand side
// by side as draw_line, hide_symbol, visible, and a swapped pair still compiles, so check their
// order when adding a call. The text arguments are decoded as UTF-8.
void expect_group_style(const GroupStyle& style, const char* name, const char* label, const char* shape,
                        const char* color, bool draw_line, bool hide_symbol, bool visible, int order, const char* supergroup)
{
    EXPECT_EQ(style.group_name, QString::fromUtf8(name));
    EXPECT_EQ(style.legend_label, QString::fromUtf8(label));
    EXPECT_EQ(style.marker_shape, QString::fromUtf8(shape));
    EXPECT_EQ(style.marker_color, QString::fromUtf8(color));
    EXPECT_EQ(style.draw_line, draw_line);
    EXPECT_EQ(style.hide_point_symbol, hide_symbol);
    EXPECT_EQ(style.visible_in_legend, visible);
    EXPECT_EQ(style.order, order);
    EXPECT_EQ(style.supergroup, QString::fromUtf8(supergroup));
}

// Sections run in order, and a failed ASSERT in this function ends the pass there, leaving the
// later sections unchecked. A field added to the fixture needs its expected value here to be
// covered by both passes.
void expect_golden(const Project& project)
{
    EXPECT_EQ(project.name, QStringLiteral("Golden survey Ω"));

    // --- datasets and samples
    ASSERT_EQ(project.datasets.size(), 1u);
    const Dataset& dataset = *project.datasets[0];
    EXPECT_EQ(dataset.id, "ds-golden");
    EXPECT_EQ(dataset.name, "Lavas 2019");
    EXPECT_EQ(dataset.source_file_name, "lavas_2019.xlsx");
    EXPECT_EQ(dataset.source_path, "/archive/lavas_2019.xlsx");
    EXPECT_EQ(dataset.source_sheet_name, "Majors");
    // The extra parentheses keep the braced list as one macro argument; without them the
    // preprocessor would split it at the commas.
    EXPECT_EQ(dataset.imported_columns, (QStringList{"SiO2", "Na2O", "K2O", "Th"}));
    EXPECT_FALSE(dataset.active);
    EXPECT_EQ(dataset.import_recipe, parse_json(R"({"header_row": 3, "sheet": "Majors"})"));
    expect_samples(dataset);

    // --- group styles
    ASSERT_TRUE(project.group_styles.contains(QStringLiteral("Trachyte")));
    expect_group_style(project.group_styles.at(QStringLiteral("Trachyte")), "Trachyte", "Trachytes (2019)",
                       "triangle_down", "#7c3aed", false, false, false, 7, "Alkaline");

    // --- table layout, filters and presets
    // The stored order leads; the columns it lacks follow, shown.
    EXPECT_EQ(project.normal_table_layout.column_order.mid(0, 3), (QStringList{"Th", "SiO2", "Na2O"}));
    EXPECT_TRUE(project.normal_table_layout.visible_columns.contains(QStringLiteral("Th")));
    EXPECT_TRUE(project.normal_table_layout.visible_columns.contains(QStringLiteral("SiO2")));
    // Na2O keeps its place in the column order above although it is hidden: order and visibility
    // are separate.
    EXPECT_FALSE(project.normal_table_layout.visible_columns.contains(QStringLiteral("Na2O")));
    const SampleFilterConfig& filters = project.sample_filter_config;
    EXPECT_TRUE(filters.enabled_sio2_filter);
    EXPECT_EQ(filters.sio2_min, 45.5);
    EXPECT_EQ(filters.sio2_max, 63.25);
    ASSERT_EQ(filters.range_filters.size(), 1u);
    // This range, 1.5 to 9.75, differs from the 4.0 to 12.5 of preset-k, which is the active
    // preset. Loading must therefore leave the project's own filter as stored and not overwrite it
    // from the preset.
    EXPECT_EQ(filters.range_filters[0], (SampleRangeFilter{QStringLiteral("K2O"), 1.5, 9.75, false}));
    EXPECT_FALSE(filters.filters_enabled);
    EXPECT_EQ(filters.scientific_predicate_id, "tas:Trachyte");
    ASSERT_TRUE(project.sample_filter_presets.contains(QStringLiteral("preset-k")));
    const SampleFilterPreset& preset = project.sample_filter_presets.at(QStringLiteral("preset-k"));
    EXPECT_EQ(preset.name, "Potassic");
    EXPECT_EQ(preset.description, "K2O over 4");
    EXPECT_EQ(preset.citation, "Golden et al. 2001");
    ASSERT_EQ(preset.config.range_filters.size(), 1u);
    EXPECT_EQ(preset.config.range_filters[0], (SampleRangeFilter{QStringLiteral("K2O"), 4.0, 12.5, true}));
    EXPECT_EQ(project.active_sample_filter_preset_id, QStringLiteral("preset-k"));

    // --- custom ratios, hidden samples, legend
    ASSERT_EQ(project.custom_derived_variables.size(), 1u);
    // Taken from the start of the map because its key is not part of the check; the size asserted
    // above makes begin() valid.
    const CustomTraceElementRatio& ratio = project.custom_derived_variables.begin()->second;
    EXPECT_EQ(ratio.numerator, "Th");
    EXPECT_EQ(ratio.denominator, "Yb");
    EXPECT_FALSE(ratio.normalization_table_id.has_value());
    // The tab below hides smp-1 instead, so a mix-up between the project's hidden samples and the
    // tab's would show.
    EXPECT_EQ(project.hidden_sample_ids, (QSet<QString>{"smp-2"}));
    EXPECT_EQ(project.active_legend_scheme_id, "scheme-lith");

    ASSERT_TRUE(project.legend_schemes.contains(QStringLiteral("scheme-lith")));
    const LegendScheme& scheme = *project.legend_schemes.at(QStringLiteral("scheme-lith"));
    EXPECT_EQ(scheme.name, "Lithology map");
    EXPECT_EQ(scheme.classification_column, "lithology");
    EXPECT_EQ(scheme.classification_mode, "column");
    EXPECT_EQ(scheme.source_scheme_id, QStringLiteral("legend-scheme-groups"));
    EXPECT_EQ(scheme.supergroup_column, QStringLiteral("unit"));
    EXPECT_EQ(scheme.categories, (QStringList{"trachyte flow", "phonolite dome"}));
    EXPECT_EQ(scheme.supergroups, (QStringList{"Unit C", "Unit D"}));
    EXPECT_EQ(scheme.detected_categories, (QStringList{"trachyte flow", "phonolite dome"}));
    // The reverse of categories, as supergroup_order is of supergroups: an order rebuilt from
    // those lists, and not read from the file, would fail.
    EXPECT_EQ(scheme.category_order, (QStringList{"phonolite dome", "trachyte flow"}));
    EXPECT_EQ(scheme.supergroup_order, (QStringList{"Unit D", "Unit C"}));
    ASSERT_TRUE(scheme.category_styles.contains(QStringLiteral("trachyte flow")));
    expect_group_style(scheme.category_styles.at(QStringLiteral("trachyte flow")), "trachyte flow", "Trachyte flows",
                       "square", "#b45309", true, true, true, 2, "Unit C");
    EXPECT_EQ(scheme.visibility_by_category.at(QStringLiteral("phonolite dome")), false);
    EXPECT_EQ(scheme.visibility_by_category.at(QStringLiteral("trachyte flow")), true);
    EXPECT_FALSE(scheme.is_default);
    EXPECT_FALSE(scheme.is_legacy_groups_scheme);
    // Both times must come back as stored; a save that stamped the current time on the scheme
    // would fail the second pass.
    EXPECT_EQ(scheme.created_at, "2026-03-01T10:00:00Z");
    EXPECT_EQ(scheme.updated_at, "2026-03-02T11:30:00Z");

    // --- tab and its local samples
    ASSERT_TRUE(project.diagram_instances.contains(QStringLiteral("tab-tas")));
    const DiagramInstance& tab = *project.diagram_instances.at(QStringLiteral("tab-tas"));
    EXPECT_EQ(tab.name, "TAS of the lavas");
    EXPECT_EQ(tab.diagram_type, "TAS");
    EXPECT_EQ(tab.legend_mode, "specific");
    EXPECT_EQ(tab.specific_legend_scheme_id, QStringLiteral("scheme-lith"));
    EXPECT_EQ(tab.style_id, "style-print");
    EXPECT_EQ(tab.config, parse_json(R"({"zoom": 1.5})"));
    EXPECT_EQ(tab.dataset_ids, (QStringList{"ds-golden"}));
    EXPECT_EQ(tab.dataset_scope_mode, DATASET_SCOPE_PINNED);
    EXPECT_EQ(tab.filters, parse_json(R"({"sio2": [45, 60]})"));
    EXPECT_EQ(tab.hidden_sample_ids, (QStringList{"smp-1"}));
    EXPECT_EQ(tab.created_at, "2026-03-03T08:00:00Z");
    EXPECT_EQ(tab.updated_at, "2026-03-04T09:15:00Z");
    ASSERT_EQ(tab.local_datasets.size(), 1u);
    EXPECT_EQ(tab.local_datasets[0]->name, "Local copy");
    ASSERT_EQ(tab.local_datasets[0]->samples.size(), 1u);
    EXPECT_EQ(tab.local_datasets[0]->samples[0]->name, "Copy of LV-01");
    // The tab's copy has 61.0 where the dataset's LV-01 has 61.25, so a tab whose local sample was
    // replaced by the shared one would fail.
    EXPECT_EQ(tab.local_datasets[0]->samples[0]->chemistry.at(QStringLiteral("SiO2")), 61.0);

    // --- the View
    ASSERT_TRUE(project.views.contains(QStringLiteral("view-static")));
    const View& view = *project.views.at(QStringLiteral("view-static"));
    EXPECT_EQ(view.name, "Picked lavas");
    EXPECT_EQ(view.view_type, "static");
    EXPECT_EQ(view.source_diagram_instance_id, "tab-tas");
    EXPECT_EQ(view.diagram_type, QStringLiteral("TAS"));
    EXPECT_EQ(view.diagram_name, "TAS of the lavas");
    EXPECT_EQ(view.legend_mode, "specific");
    EXPECT_EQ(view.effective_legend_scheme_id, "scheme-lith");
    EXPECT_EQ(view.style_id, "style-print");
    // The view has its own zoom of 2.25 beside the 1.5 of tab-tas, so its configuration cannot
    // have been taken from its source tab.
    EXPECT_EQ(view.diagram_config, parse_json(R"({"zoom": 2.25})"));
    EXPECT_EQ(view.active_dataset_ids, (QStringList{"ds-golden"}));
    EXPECT_EQ(view.active_sheet_ids, (QStringList{"Majors"}));
    EXPECT_EQ(view.filters, parse_json(R"({"k2o": true})"));
    EXPECT_EQ(view.hidden_sample_ids, (QStringList{"smp-2"}));
    EXPECT_EQ(view.visible_sample_ids_at_save, (QStringList{"smp-1"}));
    EXPECT_EQ(view.added_sample_ids, (QStringList{"local-1"}));
    // Here the visible smp-1 comes first and the added local-1 follows, but each of the three
    // lists is checked by itself.
    EXPECT_EQ(view.static_sample_ids, (QStringList{"smp-1", "local-1"}));
    EXPECT_EQ(view.dynamic_recipe, parse_json(R"({"step": 4})"));
    EXPECT_EQ(view.created_at, "2026-03-05T12:00:00Z");
    EXPECT_EQ(view.updated_at, "2026-03-06T13:45:00Z");
    // The line break inside the text has to survive being written to JSON and read back.
    EXPECT_EQ(view.notes, "Check LV-01 against the 2018 run.\nSecond line.");

    // --- named style
    ASSERT_TRUE(project.styles.contains(QStringLiteral("style-print")));
    const ProjectStyle& style = project.styles.at(QStringLiteral("style-print"));
    EXPECT_EQ(style.name, "Print style");
    ASSERT_TRUE(style.diagram_style);
    EXPECT_EQ(style.diagram_style->marker_size, 9.5);
    EXPECT_EQ(style.diagram_style->marker_opacity, 0.625);
    EXPECT_EQ(style.diagram_style->legend_columns, 3);
    EXPECT_EQ(style.export_settings, parse_json(R"({"dpi": 600})"));

    // --- interface state: panels and the tab groups with their captions
    const Record& ui = project.ui_state;
    // In each of these calls the fallback differs from the expected value (false against true, 0
    // against 333, true against false), so a key missing from the record fails instead of passing
    // by default.
    EXPECT_EQ(ui.value("samples_panel_overlay_enabled", false), true);
    EXPECT_EQ(ui.value("samples_panel_overlay_height", 0), 333);
    EXPECT_EQ(ui.value("samples_panel_visible", true), false);
    EXPECT_EQ(ui.value("sample_table_view_mode", std::string()), "split");
    EXPECT_EQ(ui.value("sample_table_active_dataset_id", std::string()), "ds-golden");
    EXPECT_EQ(ui.value("sample_table_sheet_tab_offset", 0), 2);
    EXPECT_EQ(ui.value("sample_table_show_only_plotted", false), true);
    EXPECT_EQ(ui.value("sample_table_apply_filters_to_plotted", false), true);
    const Record* group = at_path(ui, {"diagram_tab_organization", "groups", "group-majors"});
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(*group, parse_json(R"({"name": "Major elements", "children": ["tab-tas", "tab-piper"],
                                     "activeChild": "tab-piper"})"));
    const Record* top = at_path(ui, {"diagram_tab_organization", "topLevel"});
    ASSERT_NE(top, nullptr);
    // An array is compared in sequence, so the group has to come before the tab.
    EXPECT_EQ(*top, parse_json(R"([{"kind": "group", "id": "group-majors"}, {"kind": "tab", "id": "tab-afm"}])"));

    // --- page states
    ASSERT_EQ(project.diagram_states.size(), 2u);
    const Record& tas = project.diagram_states[0];
    EXPECT_EQ(tas.value("name", std::string()), "TAS of the lavas");
    EXPECT_EQ(tas.value("aspect_ratio_locked", false), true);
    EXPECT_EQ(tas.value("legend_mode", std::string()), "specific");
    EXPECT_EQ(tas.value("specific_legend_scheme_id", std::string()), "scheme-lith");
    // The whole style record is compared, so a default added beside the two stored keys would fail
    // as well as a lost one.
    EXPECT_EQ(tas["tas_style"], parse_json(R"({"show_field_labels": false, "field_line_width": 2.75})"));
    const Record& piper = project.diagram_states[1];
    EXPECT_EQ(piper.value("name", std::string()), "Piper of the springs");
    EXPECT_EQ(piper["piper_style"], parse_json(R"({"marker_size": 11.5})"));
}

TEST(GoldenProject, EveryFieldReadsAndSurvivesASaveAndLoad)
{
    {
        // The braces limit this label to the first load, so that a failure message names the pass
        // it came from.
        SCOPED_TRACE("as read from the fixture");
        expect_golden(load_project(GOLDEN));
    }
    QTemporaryDir dir;
    Project project = load_project(GOLDEN);
    // The name passed has no extension, so the file is reopened through the path that save_project
    // returns. The temporary directory must outlive that reload, as it is deleted with dir.
    const QString saved = save_project(dir.filePath(QStringLiteral("golden")), project);
    {
        SCOPED_TRACE("after a save and load");
        expect_golden(load_project(saved));
    }
}

// A version 2 file written with the older key names: each value is read under its
// newer name.
TEST(GoldenProject, OlderKeyNamesAreRead)
{
    const Project project = load_project(OLDER_KEYS);
    EXPECT_EQ(project.hidden_sample_ids, (QSet<QString>{"old-2"}));
    ASSERT_TRUE(project.legend_schemes.contains(QStringLiteral("scheme-old")));
    const LegendScheme& scheme = *project.legend_schemes.at(QStringLiteral("scheme-old"));
    EXPECT_EQ(scheme.classification_column, "rock");
    EXPECT_EQ(scheme.classification_mode, "manual");
    // In this manual scheme the category is tied to a sample id; the golden scheme classifies by
    // column, and its checks do not cover assignments.
    EXPECT_EQ(scheme.sample_group_assignments.at(QStringLiteral("old-1")), "Dacite");
    EXPECT_EQ(scheme.source_scheme_id, QStringLiteral("legend-scheme-groups"));
    EXPECT_EQ(scheme.supergroup_column, QStringLiteral("suite"));
    EXPECT_EQ(scheme.visibility_by_category.at(QStringLiteral("Dacite")), false);
    EXPECT_EQ(scheme.created_at, "2020-01-01T00:00:00Z");
    ASSERT_TRUE(project.views.contains(QStringLiteral("view-old")));
    const View& view = *project.views.at(QStringLiteral("view-old"));
    EXPECT_EQ(view.view_type, "static");
    EXPECT_EQ(view.source_diagram_instance_id, "tab-old");
    EXPECT_EQ(view.diagram_type, QStringLiteral("AFM"));
    EXPECT_EQ(view.diagram_name, "Old AFM");
    EXPECT_EQ(view.legend_mode, "specific");
    EXPECT_EQ(view.effective_legend_scheme_id, "scheme-old");
    EXPECT_EQ(view.style_id, "style-old");
    EXPECT_EQ(view.diagram_config, parse_json(R"({"zoom": 3})"));
    EXPECT_EQ(view.active_dataset_ids, (QStringList{"ds-old"}));
    EXPECT_EQ(view.active_sheet_ids, (QStringList{"Sheet9"}));
    EXPECT_EQ(view.hidden_sample_ids, (QStringList{"old-2"}));
    EXPECT_EQ(view.visible_sample_ids_at_save, (QStringList{"old-1"}));
    EXPECT_EQ(view.static_sample_ids, (QStringList{"old-1"}));
    // Hidden, static and added samples have different ids here (old-2, old-1, old-3), so a list
    // read from another one's key would show.
    EXPECT_EQ(view.added_sample_ids, (QStringList{"old-3"}));
    EXPECT_EQ(view.dynamic_recipe, parse_json(R"({"step": 9})"));
    EXPECT_EQ(view.created_at, "2020-02-02T00:00:00Z");
    EXPECT_EQ(view.updated_at, "2020-03-03T00:00:00Z");
    ASSERT_TRUE(project.diagram_instances.contains(QStringLiteral("tab-old")));
    const DiagramInstance& tab = *project.diagram_instances.at(QStringLiteral("tab-old"));
    EXPECT_EQ(tab.diagram_type, "AFM");
    EXPECT_EQ(tab.legend_mode, "specific");
    EXPECT_EQ(tab.specific_legend_scheme_id, QStringLiteral("scheme-old"));
    EXPECT_EQ(tab.dataset_scope_mode, DATASET_SCOPE_PINNED);
    // A project filter without an active preset becomes a preset of its own.
    const SampleFilterPreset* migrated = nullptr;
    // Found by name because the test does not know the preset's id. The name must match the
    // loader's text exactly; otherwise the pointer stays null and the assertion below stops the
    // test. The binding is a reference, so the pointer leads into the project's own map.
    for (const auto& [id, preset] : project.sample_filter_presets)
        if (preset.name == QStringLiteral("Filtro migrado del proyecto")) migrated = &preset;
    ASSERT_NE(migrated, nullptr);
    ASSERT_EQ(migrated->config.range_filters.size(), 1u);
    EXPECT_EQ(migrated->config.range_filters[0], (SampleRangeFilter{QStringLiteral("K2O"), 2.5, 7.25, true}));
    // Stored as switched off ("filtersEnabled"): the preset is kept but not made active.
    EXPECT_FALSE(project.active_sample_filter_preset_id.has_value());
    // The predicate has to move into the preset together with the range.
    EXPECT_EQ(migrated->config.scientific_predicate_id, "tas:Trachyte");
}

}  // namespace
}  // namespace varonite
