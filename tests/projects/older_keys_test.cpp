// Every older or alternative key name that a stored-record reader still accepts, one
// table per reader: the older key alone fills its field, and where the current key is
// present as well (or an earlier older key), that one wins.

#include <gtest/gtest.h>

#include "core/diagram/diagram.h"
#include "core/diagram/diagram_style.h"
#include "core/legend_config.h"
#include "core/legend_operations.h"
#include "core/legend_saved.h"
#include "core/legend_scheme.h"
#include "core/ordered_map.h"
#include "core/project.h"
#include "core/project_records.h"
#include "core/record.h"
#include "core/sample.h"
#include "core/sample_filters.h"
#include "core/table_filters.h"
#include "core/views.h"
#include "diagrams/afm_rendering.h"
#include "diagrams/generic_xy_rendering.h"
#include "diagrams/pearce_rendering.h"
#include "diagrams/qap_rendering.h"
#include "projects/diagram_state.h"
#include "projects/pearce_state.h"
#include "projects/project_file.h"
#include "projects/project_sections.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace varonite;

namespace {

Record json(const char* text) { return Record::parse(text); }

Record list_record(const QStringList& items)
{
    Record out = Record::array();
    for (const QString& item : items) out.push_back(item);
    return out;
}

template <typename V>
Record map_record(const OrderedMap<QString, V>& map)
{
    Record out = Record::object();
    for (auto it = map.begin(); it != map.end(); ++it) out[it->first.toStdString()] = it->second;
    return out;
}

Record optional_record(const std::optional<QString>& value) { return value ? Record(*value) : Record(nullptr); }

// One older key of a reader: `older` alone must land in the field as `older_value`;
// with the key that precedes it (`current`) present too, `current_value` must win.
template <typename R>
struct OlderKeyRow {
    const char* older;
    const char* current;
    Record older_value;
    Record current_value;
    std::function<Record(const R&)> field;
};

// Runs every row of a table through `read`, which takes the stored record.
template <typename R>
void check_older_keys(const std::vector<OlderKeyRow<R>>& rows, const std::function<R(const Record&)>& read,
                      const Record& base = Record::object())
{
    for (const OlderKeyRow<R>& row : rows) {
        SCOPED_TRACE(std::string(row.older) + " -> " + row.current);
        ASSERT_NE(row.older_value, row.current_value);

        Record only_older = base;
        only_older[row.older] = row.older_value;
        EXPECT_EQ(row.field(read(only_older)), row.older_value) << "older key alone not read";

        Record both = base;
        both[row.older] = row.older_value;
        both[row.current] = row.current_value;
        EXPECT_EQ(row.field(read(both)), row.current_value) << "the preceding key must win";
    }
}

// The older camelCase keys of the legend scheme record; the persisted form of the
// legend data and the project file's legend section accept the same names.
std::vector<OlderKeyRow<LegendScheme>> legend_scheme_rows()
{
    using Row = OlderKeyRow<LegendScheme>;
    return {
        Row{"primaryColumn", "classification_column", "Lithology", "Unit",
            [](const LegendScheme& s) { return Record(s.classification_column); }},
        Row{"classificationMode", "classification_mode", "none", "manual",
            [](const LegendScheme& s) { return Record(s.classification_mode); }},
        Row{"sourceSchemeId", "source_scheme_id", "scheme-old", "scheme-new",
            [](const LegendScheme& s) { return optional_record(s.source_scheme_id); }},
        Row{"superGroupColumn", "supergroup_column", "Region", "Area",
            [](const LegendScheme& s) { return optional_record(s.supergroup_column); }},
        Row{"detected_categories", "categories", json(R"(["A", "B"])"), json(R"(["C"])"),
            [](const LegendScheme& s) { return list_record(s.categories); }},
        Row{"superGroups", "supergroups", json(R"(["North"])"), json(R"(["South"])"),
            [](const LegendScheme& s) { return list_record(s.supergroups); }},
        Row{"categoryOrder", "category_order", json(R"(["B", "A"])"), json(R"(["A", "B"])"),
            [](const LegendScheme& s) { return list_record(s.category_order); }},
        Row{"superGroupOrder", "supergroup_order", json(R"(["North", "South"])"), json(R"(["South"])"),
            [](const LegendScheme& s) { return list_record(s.supergroup_order); }},
        Row{"visibilityByCategory", "visibility_by_category", json(R"({"A": false})"), json(R"({"B": true})"),
            [](const LegendScheme& s) { return map_record(s.visibility_by_category); }},
        Row{"sampleGroupAssignments", "sample_group_assignments", json(R"({"s1": "A"})"), json(R"({"s2": "B"})"),
            [](const LegendScheme& s) { return map_record(s.sample_group_assignments.entries()); }},
        Row{"isDefault", "is_default", true, false, [](const LegendScheme& s) { return Record(s.is_default); }},
        Row{"isLegacyGroupsScheme", "is_legacy_groups_scheme", true, false,
            [](const LegendScheme& s) { return Record(s.is_legacy_groups_scheme); }},
        Row{"createdAt", "created_at", "2020-01-01T00:00:00Z", "2021-02-02T00:00:00Z",
            [](const LegendScheme& s) { return Record(s.created_at); }},
        Row{"updatedAt", "updated_at", "2020-03-03T00:00:00Z", "2021-04-04T00:00:00Z",
            [](const LegendScheme& s) { return Record(s.updated_at); }},
    };
}

}  // namespace

TEST(OlderKeys, LegendSchemeConfigReader)
{
    check_older_keys<LegendScheme>(legend_scheme_rows(),
                                   [](const Record& r) { return legend_scheme_from_config(r, "scheme-x"); });
    // A current key that holds no value still hides its older key.
    const LegendScheme scheme = legend_scheme_from_config(
        json(R"({"source_scheme_id": null, "sourceSchemeId": "old", "sample_group_assignments": null,
                 "sampleGroupAssignments": {"s1": "A"}})"),
        "scheme-x");
    EXPECT_EQ(scheme.source_scheme_id, std::nullopt);
    EXPECT_TRUE(scheme.sample_group_assignments.empty());
}

TEST(OlderKeys, ProjectFileLegendSchemeReader)
{
    check_older_keys<LegendScheme>(legend_scheme_rows(),
                                   [](const Record& r) { return legend_scheme_from_dict(r, "scheme-x"); });
}

TEST(OlderKeys, DiagramLegendModeReader)
{
    const Record older = json(R"({"legendMode": "specific", "specificLegendSchemeId": "s-old"})");
    EXPECT_EQ(diagram_legend_mode(&older), LEGEND_MODE_SPECIFIC);
    EXPECT_EQ(diagram_specific_legend_scheme_id(&older), QStringLiteral("s-old"));

    // A present snake_case key wins even when it is empty.
    const Record both = json(R"({"legend_mode": "", "legendMode": "specific",
                                 "specific_legend_scheme_id": "", "specificLegendSchemeId": "s-old"})");
    EXPECT_EQ(diagram_legend_mode(&both), LEGEND_MODE_GLOBAL);
    EXPECT_EQ(diagram_specific_legend_scheme_id(&both), std::nullopt);
}

TEST(OlderKeys, SampleFilterConfigReader)
{
    using Row = OlderKeyRow<SampleFilterConfig>;
    check_older_keys<SampleFilterConfig>(
        {
            Row{"rangeFilters", "range_filters", json(R"([{"variable": "MgO", "minimum": 1.0, "maximum": 2.0}])"),
                json(R"([{"variable": "CaO", "minimum": 3.0, "maximum": 4.0}])"),
                [](const SampleFilterConfig& c) {
                    Record out = Record::array();
                    for (const SampleRangeFilter& rule : c.range_filters) {
                        Record item = Record::object();
                        item["variable"] = rule.variable;
                        item["minimum"] = rule.minimum;
                        item["maximum"] = rule.maximum;
                        out.push_back(item);
                    }
                    return out;
                }},
            Row{"filtersEnabled", "filters_enabled", false, true,
                [](const SampleFilterConfig& c) { return Record(c.filters_enabled); }},
            Row{"scientificPredicateId", "scientific_predicate_id", "tas:B", "tas:O1",
                [](const SampleFilterConfig& c) { return Record(c.scientific_predicate_id); }},
        },
        [](const Record& r) { return sample_filter_config_from_dict(r); });

    // The bounds of one rule.
    using RuleRow = OlderKeyRow<SampleRangeFilter>;
    const auto read_rule = [](const Record& rule) {
        Record config = Record::object();
        config["range_filters"] = Record::array({rule});
        const SampleFilterConfig read = sample_filter_config_from_dict(config);
        return read.range_filters.empty() ? SampleRangeFilter{} : read.range_filters.front();
    };
    // A rule keeps its bounds in order, so each older bound is read beside the other bound.
    check_older_keys<SampleRangeFilter>(
        {RuleRow{"min", "minimum", 2.5, 3.5, [](const SampleRangeFilter& f) { return Record(f.minimum); }}},
        read_rule, json(R"({"variable": "MgO", "maximum": 100.0})"));
    check_older_keys<SampleRangeFilter>(
        {RuleRow{"max", "maximum", 7.5, 8.5, [](const SampleRangeFilter& f) { return Record(f.maximum); }}},
        read_rule, json(R"({"variable": "MgO", "minimum": -100.0})"));

    // A present "range_filters" decides even when it is no list.
    const SampleFilterConfig not_a_list =
        sample_filter_config_from_dict(json(R"({"range_filters": 5, "rangeFilters": [{"variable": "MgO"}]})"));
    EXPECT_TRUE(not_a_list.range_filters.empty());
}

TEST(OlderKeys, SampleFilterPresetReader)
{
    using Row = OlderKeyRow<SampleFilterPreset>;
    check_older_keys<SampleFilterPreset>(
        {Row{"filter_config", "config", json(R"({"scientific_predicate_id": "tas:B"})"),
             json(R"({"scientific_predicate_id": "tas:O1"})"), [](const SampleFilterPreset& p) {
                 Record out = Record::object();
                 out["scientific_predicate_id"] = p.config.scientific_predicate_id;
                 return out;
             }}},
        [](const Record& r) { return sample_filter_preset_from_dict(r, "preset-x").value_or(SampleFilterPreset{}); },
        json(R"({"id": "p1", "name": "Preset"})"));
}

TEST(OlderKeys, TableFilterFlatShape)
{
    // The flat lists of single conditions stand in for the condition groups when the
    // groups are missing; a present group list wins.
    const auto read = [](const char* text) { return TableFilterConfig::from_dict(json(text)); };
    const char* number_rule = R"({"column": "SiO2", "operator": "less_than", "value": 50.0})";
    const char* text_rule = R"({"column": "Rock", "operator": "text_equal", "value": "Basalt"})";

    const TableFilterConfig flat = read(R"({"rules": [{"column": "SiO2", "operator": "less_than", "value": 50.0}],
                                            "text_rules": [{"column": "Rock", "operator": "text_equal", "value": "Basalt"}]})");
    ASSERT_EQ(flat.number_conditions("SiO2").size(), 1u);
    EXPECT_EQ(flat.number_conditions("SiO2")[0].to_dict(), json(number_rule));
    ASSERT_EQ(flat.text_conditions("Rock").size(), 1u);
    EXPECT_EQ(flat.text_conditions("Rock")[0].to_dict(), json(text_rule));

    const TableFilterConfig grouped = read(R"({
        "number_groups": [{"conditions": [{"column": "MgO", "operator": "greater_than", "value": 2.0}]}],
        "rules": [{"column": "SiO2", "operator": "less_than", "value": 50.0}],
        "text_groups": [{"conditions": [{"column": "Unit", "operator": "text_equal", "value": "A"}]}],
        "text_rules": [{"column": "Rock", "operator": "text_equal", "value": "Basalt"}]})");
    EXPECT_TRUE(grouped.number_conditions("SiO2").empty());
    EXPECT_EQ(grouped.number_conditions("MgO").size(), 1u);
    EXPECT_TRUE(grouped.text_conditions("Rock").empty());
    EXPECT_EQ(grouped.text_conditions("Unit").size(), 1u);
}

TEST(OlderKeys, DiagramInstanceFilterEntries)
{
    const auto with_filters = [](const Record& filters) {
        DiagramInstance instance;
        instance.filters = filters;
        return instance;
    };
    using Row = OlderKeyRow<DiagramInstance>;
    check_older_keys<DiagramInstance>(
        {
            Row{"static_sample_ids", "staticSampleIds", json(R"(["s1"])"), json(R"(["s2"])"),
                [](const DiagramInstance& d) {
                    const auto ids = _static_sample_ids_for_instance(d);
                    return ids ? list_record(*ids) : Record(nullptr);
                }},
            Row{"view_added_sample_ids", "viewAddedSampleIds", json(R"(["s1"])"), json(R"(["s2"])"),
                [](const DiagramInstance& d) { return list_record(_added_sample_ids_for_instance(d)); }},
            Row{"excluded_sample_ids", "viewExcludedSampleIds", json(R"(["s1"])"), json(R"(["s2"])"),
                [](const DiagramInstance& d) { return list_record(_excluded_sample_ids_for_instance(d)); }},
            Row{"sampleFilterConfig", "sample_filter_config", json(R"({"scientific_predicate_id": "tas:B"})"),
                json(R"({"scientific_predicate_id": "tas:O1"})"),
                [](const DiagramInstance& d) {
                    const auto config = _view_recipe_filter_config(d);
                    if (!config) return Record(nullptr);
                    Record out = Record::object();
                    out["scientific_predicate_id"] = config->scientific_predicate_id;
                    return out;
                }},
        },
        with_filters);
}

TEST(OlderKeys, LocalLegendAssignmentsOnSampleRemoval)
{
    // Removing samples from a View diagram takes the local legend's assignments from the
    // older key when the current one is missing, and writes the current key.
    const auto removed = [](const char* legend) {
        DiagramInstance instance;
        instance.config = json(R"({"isViewDiagram": true})");
        instance.config["localLegendScheme"] = json(legend);
        remove_samples_from_local_diagram_instance(instance, {QStringLiteral("s1")});
        return instance.config["localLegendScheme"];
    };
    const Record older = removed(R"({"sampleGroupAssignments": {"s1": "A", "s2": "B"}})");
    EXPECT_EQ(older["sample_group_assignments"], json(R"({"s2": "B"})"));
    EXPECT_EQ(older["sampleGroupAssignments"], json(R"({"s1": "A", "s2": "B"})"));  // left as it was

    const Record both = removed(R"({"sample_group_assignments": {"s1": "C", "s3": "D"},
                                    "sampleGroupAssignments": {"s1": "A", "s2": "B"}})");
    EXPECT_EQ(both["sample_group_assignments"], json(R"({"s3": "D"})"));
}

TEST(OlderKeys, DiagramStyleFallbackKeys)
{
    using Row = OlderKeyRow<DiagramStyle>;
    check_older_keys<DiagramStyle>(
        {
            Row{"marker_size", "legend_marker_size", 11.0, 13.0,
                [](const DiagramStyle& s) { return Record(s.legend_marker_size); }},
            Row{"legend_font_size", "legend_header_font_size", 14.0, 15.0,
                [](const DiagramStyle& s) { return Record(s.legend_header_font_size); }},
        },
        [](const Record& r) { return DiagramStyle::from_dict(r); });
}

TEST(OlderKeys, DiagramDocumentReader)
{
    using Row = OlderKeyRow<Diagram>;
    check_older_keys<Diagram>(
        {
            Row{"aspect_ratio_locked", "lock_aspect_ratio", true, false,
                [](const Diagram& d) { return Record(d.lock_aspect_ratio); }},
            Row{"text_style", "diagram_style", json(R"({"marker_size": 11.0})"), json(R"({"marker_size": 13.0})"),
                [](const Diagram& d) {
                    Record out = Record::object();
                    out["marker_size"] = d.text_style->marker_size;
                    return out;
                }},
        },
        [](const Record& r) { return Diagram::from_dict(r); }, json(R"({"id": "d1", "diagram_type": "TAS"})"));

    // The state's own lock stands in only when the document holds neither lock key.
    const Diagram state_lock = diagram_from_state(
        json(R"({"aspect_ratio_locked": true, "diagram": {"id": "d1", "diagram_type": "TAS"}})"), "TAS");
    EXPECT_TRUE(state_lock.lock_aspect_ratio);
    const Diagram document_lock = diagram_from_state(
        json(R"({"aspect_ratio_locked": true, "diagram": {"id": "d1", "diagram_type": "TAS", "aspect_ratio_locked": false}})"),
        "TAS");
    EXPECT_FALSE(document_lock.lock_aspect_ratio);
}

TEST(OlderKeys, DatasetAndProjectSections)
{
    using DatasetRow = OlderKeyRow<Dataset>;
    check_older_keys<Dataset>(
        {DatasetRow{"importRecipe", "import_recipe", json(R"({"worksheetName": "Old"})"),
                    json(R"({"worksheetName": "New"})"), [](const Dataset& d) { return d.import_recipe; }}},
        [](const Record& r) { return dataset_from_dict(r, 0); }, json(R"({"id": "d1", "name": "A"})"));

    // Project-level lists and sections.
    const auto document = [](const Record& project) {
        Record doc = Record::object();
        doc["format"] = "varonite_project";
        doc["version"] = 2;
        doc["project"] = project;
        return doc;
    };
    // Hidden ids name samples of the project; ids of no sample are dropped on loading.
    const auto with_samples = [](const char* hidden) {
        Record project = json(R"({"datasets": [{"id": "d1", "name": "A",
                                                "samples": [{"sample_id": "s1", "name": "a"}, {"sample_id": "s2", "name": "b"}]}]})");
        const Record lists = json(hidden);
        for (const auto& [key, value] : lists.items()) project[key] = value;
        return project;
    };
    Project older = project_from_dict(document(with_samples(R"({"hiddenSampleIds": ["s1"]})")));
    EXPECT_EQ(older.hidden_sample_ids, (QSet<QString>{"s1"}));
    Project both =
        project_from_dict(document(with_samples(R"({"hidden_sample_ids": ["s2"], "hiddenSampleIds": ["s1"]})")));
    EXPECT_EQ(both.hidden_sample_ids, (QSet<QString>{"s2"}));

    const auto saved = saved_legends_from_project_data(
        json(R"({"savedLegends": {"saved-1": {"name": "Old legend", "legend_scheme": {"id": "x"}}}})"));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved.begin()->second->name, QStringLiteral("Old legend"));
    const auto saved_both = saved_legends_from_project_data(
        json(R"({"saved_legends": {}, "savedLegends": {"saved-1": {"name": "Old legend"}}})"));
    EXPECT_TRUE(saved_both.empty());
}

TEST(OlderKeys, SavedLegendReaders)
{
    using Row = OlderKeyRow<SavedLegend>;
    const std::vector<Row> rows{
        Row{"legendScheme", "legend_scheme", json(R"({"id": "old", "name": "Old scheme"})"),
            json(R"({"id": "new", "name": "New scheme"})"),
            [](const SavedLegend& s) {
                Record out = Record::object();
                out["id"] = s.legend_scheme.id;
                out["name"] = s.legend_scheme.name;
                return out;
            }},
        Row{"source_diagram_id", "sourceDiagramId", "tas-old", "tas-new",
            [](const SavedLegend& s) { return Record(s.source_diagram_id); }},
        Row{"source_context_type", "sourceContextType", "project", "view",
            [](const SavedLegend& s) { return Record(s.source_context_type); }},
    };
    const Record base = json(R"({"id": "saved-1", "name": "Saved"})");
    {
        SCOPED_TRACE("core saved legend reader");
        check_older_keys<SavedLegend>(rows, [](const Record& r) { return saved_legend_from_config(r, "saved-x"); },
                                      base);
    }
    {
        SCOPED_TRACE("project file saved legend reader");
        check_older_keys<SavedLegend>(rows, [](const Record& r) { return saved_legend_from_dict(r, "saved-x"); },
                                      base);
    }
}

TEST(OlderKeys, DiagramInstanceReader)
{
    using Row = OlderKeyRow<DiagramInstance>;
    check_older_keys<DiagramInstance>(
        {
            Row{"diagramType", "diagram_type", "AFM", "TAS",
                [](const DiagramInstance& d) { return Record(d.diagram_type); }},
            Row{"type", "diagramType", "QAP_STRECKEISEN_1967", "AFM",
                [](const DiagramInstance& d) { return Record(d.diagram_type); }},
            Row{"legendMode", "legend_mode", "specific", "global",
                [](const DiagramInstance& d) { return Record(d.legend_mode); }},
            Row{"specificLegendSchemeId", "specific_legend_scheme_id", "s-old", "s-new",
                [](const DiagramInstance& d) { return optional_record(d.specific_legend_scheme_id); }},
            Row{"datasetScopeMode", "dataset_scope_mode", "pinned", "all_active",
                [](const DiagramInstance& d) { return Record(d.dataset_scope_mode); }},
        },
        [](const Record& r) { return diagram_instance_from_dict(r, "instance-x"); });
}

TEST(OlderKeys, ViewReader)
{
    using Row = OlderKeyRow<View>;
    const auto ids = [](QStringList View::* field) {
        return [field](const View& v) { return list_record(v.*field); };
    };
    const auto text = [](QString View::* field) { return [field](const View& v) { return Record(v.*field); }; };
    check_older_keys<View>(
        {
            Row{"viewType", "view_type", "static", "dynamic", text(&View::view_type)},
            Row{"sourceDiagramInstanceId", "source_diagram_instance_id", "tas-old", "tas-new",
                text(&View::source_diagram_instance_id)},
            Row{"diagram_instance_id", "sourceDiagramInstanceId", "tas-older", "tas-old",
                text(&View::source_diagram_instance_id)},
            Row{"diagramType", "diagram_type", "AFM", "TAS",
                [](const View& v) { return optional_record(v.diagram_type); }},
            Row{"diagramName", "diagram_name", "Old tab", "New tab", text(&View::diagram_name)},
            Row{"legendMode", "legend_mode", "specific", "global", text(&View::legend_mode)},
            Row{"effectiveLegendSchemeId", "effective_legend_scheme_id", "s-old", "s-new",
                text(&View::effective_legend_scheme_id)},
            Row{"legend_scheme_id", "effectiveLegendSchemeId", "s-older", "s-old",
                text(&View::effective_legend_scheme_id)},
            Row{"styleId", "style_id", "style-old", "style-new", text(&View::style_id)},
            Row{"diagramConfig", "diagram_config", json(R"({"a": 1})"), json(R"({"b": 2})"),
                [](const View& v) { return v.diagram_config; }},
            Row{"activeDatasetIds", "active_dataset_ids", json(R"(["d1"])"), json(R"(["d2"])"),
                ids(&View::active_dataset_ids)},
            Row{"dataset_ids", "activeDatasetIds", json(R"(["d0"])"), json(R"(["d1"])"),
                ids(&View::active_dataset_ids)},
            Row{"activeSheetIds", "active_sheet_ids", json(R"(["Sheet1"])"), json(R"(["Sheet2"])"),
                ids(&View::active_sheet_ids)},
            Row{"hiddenSampleIds", "hidden_sample_ids", json(R"(["s1"])"), json(R"(["s2"])"),
                ids(&View::hidden_sample_ids)},
            Row{"visibleSampleIdsAtSave", "visible_sample_ids_at_save", json(R"(["s1"])"), json(R"(["s2"])"),
                ids(&View::visible_sample_ids_at_save)},
            Row{"visible_sample_ids", "visibleSampleIdsAtSave", json(R"(["s0"])"), json(R"(["s1"])"),
                ids(&View::visible_sample_ids_at_save)},
            Row{"addedSampleIds", "added_sample_ids", json(R"(["s1"])"), json(R"(["s2"])"),
                ids(&View::added_sample_ids)},
            Row{"dynamicRecipe", "dynamic_recipe", json(R"({"a": 1})"), json(R"({"b": 2})"),
                [](const View& v) { return v.dynamic_recipe; }},
            Row{"recipe", "dynamicRecipe", json(R"({"c": 3})"), json(R"({"a": 1})"),
                [](const View& v) { return v.dynamic_recipe; }},
            Row{"createdAt", "created_at", "2020-01-01T00:00:00Z", "2021-01-01T00:00:00Z",
                text(&View::created_at)},
            Row{"updatedAt", "updated_at", "2020-01-01T00:00:00Z", "2021-01-01T00:00:00Z",
                text(&View::updated_at)},
        },
        [](const Record& r) { return view_from_dict(r, "view-x"); });

    // Static members of a static View: "staticSampleIds", then "visible_sample_ids".
    check_older_keys<View>(
        {
            Row{"staticSampleIds", "static_sample_ids", json(R"(["s1"])"), json(R"(["s2"])"),
                ids(&View::static_sample_ids)},
            Row{"visible_sample_ids", "staticSampleIds", json(R"(["s0"])"), json(R"(["s1"])"),
                ids(&View::static_sample_ids)},
        },
        [](const Record& r) { return view_from_dict(r, "view-x"); }, json(R"({"view_type": "static"})"));
}

TEST(OlderKeys, DiagramStatesSection)
{
    using Row = OlderKeyRow<Record>;
    check_older_keys<Record>(
        {Row{"diagram_type", "type", "AFM", "TAS", [](const Record& s) { return s.at("type"); }}},
        [](const Record& r) { return sanitize_diagram_state(r); });
}

TEST(OlderKeys, StyleAndConfigurationStateReaders)
{
    const Diagram diagram = diagram_from_state(Record::object(), "AFM");

    // AFM: the older name of the field boundary width; its derived styles do not map it.
    using AfmRow = OlderKeyRow<AfmStyle>;
    check_older_keys<AfmStyle>(
        {AfmRow{"triangle_line_width", "field_boundary_line_width", 2.0, 3.0,
                [](const AfmStyle& s) { return Record(s.field_boundary_line_width); }}},
        [&](const Record& entry) {
            Record state = Record::object();
            state["afm_style"] = entry;
            return style_from_state<AfmStyle>(state, u"afm_style", &diagram);
        });
    const QapStyle qap =
        style_from_state<QapStyle>(json(R"({"qap_style": {"triangle_line_width": 4.0}})"), u"qap_style", &diagram);
    EXPECT_EQ(qap.field_boundary_line_width, QapStyle{}.field_boundary_line_width);

    // Pearce: four older names.
    using PearceRow = OlderKeyRow<PearceStyle>;
    check_older_keys<PearceStyle>(
        {
            PearceRow{"show_morb_oib", "show_morb_oib_array", false, true,
                      [](const PearceStyle& s) { return Record(s.show_morb_oib_array); }},
            PearceRow{"show_volcanic_arc", "show_volcanic_arc_array", false, true,
                      [](const PearceStyle& s) { return Record(s.show_volcanic_arc_array); }},
            PearceRow{"show_references", "show_reference_labels", false, true,
                      [](const PearceStyle& s) { return Record(s.show_reference_labels); }},
            PearceRow{"array_line_width", "field_boundary_line_width", 2.5, 3.5,
                      [](const PearceStyle& s) { return Record(s.field_boundary_line_width); }},
        },
        [&](const Record& entry) {
            Record state = Record::object();
            state["pearce_style"] = entry;
            return pearce_style_from_state(state, diagram);
        });

    // Generic XY: the custom-ratio identifiers of the two axes.
    using XYRow = OlderKeyRow<GenericXYConfig>;
    check_older_keys<GenericXYConfig>(
        {
            XYRow{"xVariableId", "x_variable_id", "ratio-1", "ratio-2",
                  [](const GenericXYConfig& c) { return Record(c.x_variable_id); }},
            XYRow{"yVariableId", "y_variable_id", "ratio-3", "ratio-4",
                  [](const GenericXYConfig& c) { return Record(c.y_variable_id); }},
        },
        [](const Record& entry) {
            Record state = Record::object();
            state["generic_xy_config"] = entry;
            return generic_xy_config_from_state(state);
        });
    // A present identifier hides the older one whatever it holds.
    const GenericXYConfig empty_current =
        generic_xy_config_from_state(json(R"({"generic_xy_config": {"x_variable_id": "", "xVariableId": "r1"}})"));
    EXPECT_EQ(empty_current.x_variable_id, QString());
}
