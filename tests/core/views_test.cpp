// Sample filter evaluation, diagram sample resolution, saved Views and the local sample
// contexts of View diagrams and independent copies.

#include "core/errors.h"
#include "core/legend_config.h"
#include "core/project.h"
#include "core/sample_filters.h"
#include "core/views.h"
#include "support/record_printers.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace varonite;

namespace {

// Na2O and K2O are the same for every sample, so only SiO2 and MgO can separate them in a filter.
// The id doubles as the name. Pass dataset_id when the sample goes into a dataset other than d1,
// as s5 does with "d2", so that the sample and its dataset agree.
SamplePtr sample(const QString& id, double sio2, double mgo, const QString& dataset_id = "d1")
{
    Sample s{.name = id, .sample_id = id, .dataset_id = dataset_id};
    s.chemistry.insert_or_assign("SiO2", sio2);
    s.chemistry.insert_or_assign("MgO", mgo);
    s.chemistry.insert_or_assign("Na2O", 3.0);
    s.chemistry.insert_or_assign("K2O", 1.0);
    return make_sample(std::move(s));
}

// d1 (active): s1..s4; d2 (inactive): s5.
Project make_project()
{
    // Later tests depend on these values and on this order. A SiO2 range of 49 to 61, for
    // instance, keeps s1 (50) and s2 (60) but not s3 (45) or s4 (70), and "project order" means s1
    // to s5 as listed here.
    ProjectFields fields;
    fields.datasets.push_back(make_dataset(Dataset{
        .name = "One", .id = "d1",
        .samples = {sample("s1", 50, 5), sample("s2", 60, 2), sample("s3", 45, 9), sample("s4", 70, 1)},
        .source_sheet_name = "Sheet1"}));
    fields.datasets.push_back(make_dataset(Dataset{
        .name = "Two", .id = "d2", .samples = {sample("s5", 52, 4, "d2")}, .source_sheet_name = "Sheet1",
        .active = false}));
    return Project(std::move(fields));
}

DiagramInstance plain_instance(const QString& id = "plain")
{
    return DiagramInstance{.id = id, .name = "Plain", .diagram_type = "TAS"};
}

// Apart from its id and name this differs from plain_instance only by the isViewDiagram flag. That
// flag gives the diagram a local context: its own hidden marks, added samples, removals and
// imported datasets, where a plain diagram falls back on the project or is refused.
DiagramInstance view_instance(const QString& id = "local")
{
    DiagramInstance instance{.id = id, .name = "Local", .diagram_type = "TAS"};
    instance.config["isViewDiagram"] = true;
    return instance;
}

QStringList ids(const ViewResolution& r) { return r.sample_ids(); }

// Both anchors are needed, since the tests cut off a known prefix with mid() and the rest must be
// exactly 32 lowercase hex digits. The cuts are 5 for "view-", 8 for "diagram-" and 12 for
// "view-legend-"; a changed prefix needs a changed cut.
const QRegularExpression kHex32("^[0-9a-f]{32}$");

}  // namespace

// --- filter evaluation ----------------------------------------------------------------------------

TEST(SampleFilterEvaluation, CountsEveryTestAndWritesTheSummaryLine)
{
    std::vector<SamplePtr> samples;
    for (int i = 0; i < 12; ++i) samples.push_back(sample(QString("x%1").arg(i), 40.0 + i * 2, 5));
    // SiO2 40..62: 45 to 52 keeps 46, 48, 50, 52 (4 of 12); the bounds are inclusive.
    const SampleFilterConfig rule = SampleFilterConfig::from_range_filters({{"SiO2", 45.0, 52.0, true}});
    auto [kept, summary] = filter_samples(samples, rule);
    EXPECT_EQ(kept.size(), 4u);
    EXPECT_EQ(summary.removed_by_sio2, 8);
    EXPECT_EQ(summary.missing_sio2, 0);
    EXPECT_EQ(sample_filter_summary_line(summary, rule), "1 criterio: 8 omitidas; 4/12 graficadas");
    // The criterion count is taken from the configuration and not from the summary: this summary
    // has an empty rule list, yet the line still begins with "1 criterio".
    const SampleFilterSummary twelve{12, 3, 0, 9, {}};
    EXPECT_EQ(sample_filter_summary_line(twelve, rule), "1 criterio: 3 omitidas; 9/12 graficadas");

    // A sample without SiO2 and with MgO outside its range counts once per failed test.
    auto odd = make_sample(Sample{.sample_id = "odd"});
    odd->chemistry.insert_or_assign("MgO", 99.0);
    const SampleFilterConfig two =
        SampleFilterConfig::from_range_filters({{"SiO\u2082", 0, 100, true}, {"MgO", 0, 10, true}}, true, "tas:B");
    auto [none, s2] = filter_samples({odd}, two);
    EXPECT_TRUE(none.empty());
    ASSERT_EQ(s2.rule_summaries.size(), 3u);
    // The field criterion is reported ahead of the ranges. It counts a sample without SiO2 as
    // outside the field (0, 1), whereas the SiO2 range counts the same sample as missing (1, 0).
    EXPECT_EQ(s2.rule_summaries[0], (SampleRangeFilterSummary{"Campo TAS B", 0, 1}));
    EXPECT_EQ(s2.rule_summaries[1], (SampleRangeFilterSummary{"SiO\u2082", 1, 0}));
    EXPECT_EQ(s2.rule_summaries[2], (SampleRangeFilterSummary{"MgO", 0, 1}));
    // A missing value also counts as removed, so both SiO2 totals are 1 for the same sample. It
    // fails three tests but is one omitted sample, which is why the line below reads 3 criteria
    // and 1 omitted.
    EXPECT_EQ(s2.removed_by_sio2, 1);
    EXPECT_EQ(s2.missing_sio2, 1);
    EXPECT_EQ(s2.omitted_samples(), 1);
    EXPECT_EQ(sample_filter_summary_line(s2, two), "3 criterios: 1 omitidas; 0/1 graficadas");

    // The first chemistry entry whose key matches decides, whatever its spelling.
    auto spelled = make_sample(Sample{.sample_id = "sp"});
    spelled->chemistry.insert_or_assign("sio2", 48.0);
    spelled->chemistry.insert_or_assign("SiO2", 10.0);
    // 48.0 lies within 45 to 52 and 10.0 does not, so the sample is kept only if the entry
    // inserted first is the one read. The chemistry container therefore has to keep insertion
    // order; sorted by key, "SiO2" would come before "sio2" and the sample would be dropped.
    EXPECT_EQ(filter_samples({spelled}, rule).first.size(), 1u);

    // The single-sample check and the list filter must give the same verdict. All 12 samples pass
    // the SiO2 and MgO ranges of this configuration, so the TAS field is the only criterion that
    // can tell them apart.
    for (const SamplePtr& s : samples)
        EXPECT_EQ(sample_passes_global_filters(*s, two), !filter_samples({s}, two).first.empty());
}

TEST(SampleFilterEvaluation, SuspendedAndEmptyConfigurations)
{
    const std::vector<SamplePtr> samples{sample("a", 50, 5), sample("b", 60, 5)};
    // The range of 0 to 1 would drop both samples, whose MgO is 5. Suspending the whole
    // configuration keeps them and leaves no rule summaries, because the rules are not run.
    SampleFilterConfig suspended = SampleFilterConfig::from_range_filters({{"MgO", 0, 1, true}}, false);
    auto [kept, summary] = filter_samples(samples, suspended);
    EXPECT_EQ(kept.size(), 2u);
    EXPECT_TRUE(summary.rule_summaries.empty());
    EXPECT_EQ(sample_filter_summary_line(summary, suspended), "Configuraci\u00f3n suspendida (2 muestras)");
    // Here the configuration is active but its one range is switched off. The outcome is the same
    // as for a suspended one, yet the text differs: no filter, as opposed to a suspended
    // configuration.
    const SampleFilterConfig disabled = SampleFilterConfig::from_range_filters({{"MgO", 0, 1, false}});
    EXPECT_EQ(sample_filter_summary_line(filter_samples(samples, disabled).second, disabled),
              "Sin filtro (2 muestras)");
    // An unknown criterion keeps nothing.
    const SampleFilterConfig unknown = SampleFilterConfig::from_range_filters({}, true, "tas:ZZ");
    EXPECT_TRUE(filter_samples(samples, unknown).first.empty());
}

// --- readers and resolution ---------------------------------------------------------------------------

TEST(DiagramSampleLists, StoredListReaders)
{
    DiagramInstance d = plain_instance();
    EXPECT_FALSE(_static_sample_ids_for_instance(d).has_value());
    // The camelCase key decides as soon as it is present, even when it holds null. The snake_case
    // list with "x" is not used as a fallback, so the diagram counts as having no stored list.
    d.filters = Record::parse(R"({"staticSampleIds":null,"static_sample_ids":["x"]})");
    EXPECT_FALSE(_static_sample_ids_for_instance(d).has_value());
    // The two readers clean up differently. The static list comes back exactly as stored, with its
    // empty and repeated ids, while the added list loses the empty id but keeps the repeat.
    d.filters = Record::parse(R"({"staticSampleIds":["a","","a"],"viewAddedSampleIds":["a","","a"]})");
    EXPECT_EQ(*_static_sample_ids_for_instance(d), (QStringList{"a", "", "a"}));
    EXPECT_EQ(_added_sample_ids_for_instance(d), (QStringList{"a", "a"}));
    // A stored value that is not a list reads as an empty list, which is not the same as no list:
    // without one, a diagram takes its samples from the datasets. The snake_case key is honoured
    // here because its camelCase twin is absent.
    d.filters = Record::parse(R"({"staticSampleIds":5,"excluded_sample_ids":["x"]})");
    EXPECT_TRUE(_static_sample_ids_for_instance(d)->isEmpty());
    EXPECT_EQ(_excluded_sample_ids_for_instance(d), QStringList{"x"});
    // Filters that are not an object at all must not throw; the readers then report nothing
    // stored.
    d.filters = Record::parse("[1]");
    EXPECT_FALSE(_static_sample_ids_for_instance(d).has_value());
    EXPECT_FALSE(_view_recipe_filter_config(d).has_value());
    // The first list keeps its order and the new ids follow in the order given: "a" and "b" are
    // already there, the empty id is skipped, and only "c" is appended.
    EXPECT_EQ(_append_unique_ids({"b", "a"}, {"a", "", "c", "b"}), (QStringList{"b", "a", "c"}));
    const QString stamp = utc_timestamp();
    // Twenty characters ending in Z fit the form YYYY-MM-DDTHH:MM:SSZ, which leaves no room for
    // fractions of a second.
    EXPECT_EQ(stamp.size(), 20);
    EXPECT_TRUE(stamp.endsWith('Z'));
}

TEST(DiagramSampleResolution, OrderAndWarnings)
{
    Project project = make_project();
    DiagramInstance d = view_instance();
    d.filters["staticSampleIds"] = Record::parse(R"(["s3","gone1","s1","gone2"])");
    d.filters["viewAddedSampleIds"] = Record::parse(R"(["s5","s2","s3"])");  // s5 is in an inactive dataset
    d.local_datasets.push_back(make_dataset(Dataset{.name = "L", .id = "L", .samples = {sample("loc", 50, 5, "L")}}));
    d.filters["viewExcludedSampleIds"] = Record::parse(R"(["s1"])");
    d.hidden_sample_ids = {"s2"};
    d.legend_mode = "specific";
    d.specific_legend_scheme_id = "deleted";

    // Traced through: the static list yields s3 and s1, the added list yields s2 and s5 since s3
    // is already present, and the local dataset yields loc. Exclusion is applied to the joined
    // list, so s1 goes although the static list names it.
    const ViewResolution listed = resolve_table_samples_for_diagram(project, d);
    // static order, then added in project order, then local samples; the excluded id goes.
    EXPECT_EQ(ids(listed), (QStringList{"s3", "s2", "s5", "loc"}));
    EXPECT_EQ(listed.warnings, QStringList{"Missing static sample ids omitted: gone1, gone2."});

    // The table list ignores hidden marks and the legend, so s2 is still in it and no legend
    // warning appears. The plotted list starts from the same samples, takes s2 away and puts the
    // legend warning after those of the table.
    const ViewResolution plotted = resolve_visible_samples_for_diagram(project, d);
    EXPECT_EQ(ids(plotted), (QStringList{"s3", "s5", "loc"}));
    EXPECT_EQ(plotted.warnings, (QStringList{"Missing static sample ids omitted: gone1, gone2.",
                                             "Saved legend scheme was not found; global legend was used."}));

    DiagramInstance dynamic = plain_instance();
    dynamic.dataset_scope_mode = "pinned";
    // The order of these ids has no effect on the result, and only an id that matches no dataset
    // produces a warning.
    dynamic.dataset_ids = {"d2", "nowhere", "d1"};
    const ViewResolution scoped = resolve_table_samples_for_diagram(project, dynamic);
    EXPECT_EQ(ids(scoped), (QStringList{"s1", "s2", "s3", "s4"}));  // the inactive d2 is skipped silently
    EXPECT_EQ(scoped.warnings, QStringList{"Missing dataset ids omitted: nowhere."});
    EXPECT_EQ(resolve_all_sample_ids_for_diagram(project, dynamic), (QSet<QString>{"s1", "s2", "s3", "s4"}));

    // Project hidden marks apply to ordinary diagrams only; a recipe filter spares added samples.
    project.hidden_sample_ids = {"s4"};
    EXPECT_EQ(ids(resolve_visible_samples_for_diagram(project, dynamic)), (QStringList{"s1", "s2", "s3"}));
    DiagramInstance recipe = view_instance();
    // Of the active samples, 49 to 61 lets through s1 (50) and s2 (60). s3 has 45 and would fail,
    // but it is listed as added and so bypasses the range. s4 has 70 and is not added, so it stays
    // out.
    recipe.filters["sample_filter_config"] =
        sample_filter_config_to_dict(SampleFilterConfig::from_range_filters({{"SiO2", 49, 61, true}}));
    recipe.filters["viewAddedSampleIds"] = Record::parse(R"(["s3"])");
    EXPECT_EQ(ids(resolve_table_samples_for_diagram(project, recipe)), (QStringList{"s1", "s2", "s3"}));
    EXPECT_EQ(ids(resolve_visible_samples_for_diagram(project, recipe)), (QStringList{"s1", "s2", "s3"}));
}

// --- saving and opening Views ----------------------------------------------------------------------------

TEST(SavedViews, SavingFillsTheViewAndAddsNothingToTheProject)
{
    Project project = make_project();
    // The counts are taken first because creating a View must only return it. Putting it into
    // project.views is left to the caller, and the comparison at the end of the test would catch a
    // View, diagram or legend scheme stored on the way.
    const auto views_before = project.views.size();
    const auto instances_before = project.diagram_instances.size();
    const auto schemes_before = project.legend_schemes.size();
    DiagramInstance d = plain_instance();
    d.hidden_sample_ids = {"s2"};

    const CreatedView dynamic = create_view_from_diagram_instance(project, d, {.name = "  ", .view_type = "dynamic"});
    const View& v = *dynamic.view;
    EXPECT_TRUE(v.id.startsWith("view-"));
    EXPECT_TRUE(kHex32.match(v.id.mid(5)).hasMatch());
    // The requested name was only blanks, so the name of the diagram is used instead.
    EXPECT_EQ(v.name, "Plain");
    EXPECT_EQ(v.view_type, VIEW_TYPE_DYNAMIC);
    EXPECT_TRUE(v.static_sample_ids.isEmpty());
    QStringList keys;
    for (auto it = v.dynamic_recipe.begin(); it != v.dynamic_recipe.end(); ++it) keys.append(QString::fromStdString(it.key()));
    // The keys are compared in iteration order, so adding, dropping or reordering a recipe key
    // fails here. The mixed camelCase and snake_case spelling is part of the stored form and must
    // not be made uniform on one side only.
    EXPECT_EQ(keys, (QStringList{"kind", "diagramType", "activeDatasetIds", "filters", "respectHiddenSamples",
                                 "legend_mode", "effective_legend_scheme_id"}));
    EXPECT_EQ(v.dynamic_recipe["kind"], "diagram_instance_visible_samples");
    // s2 is hidden and s5 sits in an inactive dataset, so neither is in the list. A dynamic View
    // still records what was visible when it was saved, although its static list stays empty.
    EXPECT_EQ(v.visible_sample_ids_at_save, (QStringList{"s1", "s3", "s4"}));
    EXPECT_EQ(v.hidden_sample_ids, QStringList{"s2"});
    EXPECT_EQ(v.active_sheet_ids, QStringList{"Sheet1"});
    EXPECT_EQ(v.created_at, v.updated_at);
    const Record& legend = v.diagram_config["localLegendScheme"];
    const QString legend_id = QString::fromStdString(legend["id"].get<std::string>());
    EXPECT_TRUE(legend_id.startsWith("view-legend-"));
    EXPECT_TRUE(kHex32.match(legend_id.mid(12)).hasMatch());
    EXPECT_EQ(legend["name"], "Plain legend");
    // The source was a plain diagram without this flag or a stored filter. Saving adds both, so
    // that the View opens as a local diagram with a filter of its own.
    EXPECT_TRUE(v.diagram_config["isViewDiagram"].get<bool>());
    EXPECT_TRUE(v.filters.contains("sample_filter_config"));
    EXPECT_TRUE(dynamic.local_sample_ids.isEmpty());

    for (const char* type : {" Static ", "STATIC", "static"}) {
        // The type is trimmed and compared without regard to case. With respect_hidden_samples
        // off, the hidden s2 is back in the static list and the View stores no hidden marks. A
        // static View has an empty recipe, the reverse of the dynamic one above.
        const CreatedView s = create_view_from_diagram_instance(project, d, {.name = "S", .view_type = type,
                                                                             .respect_hidden_samples = false});
        EXPECT_EQ(s.view->view_type, VIEW_TYPE_STATIC);
        EXPECT_EQ(s.view->static_sample_ids, (QStringList{"s1", "s2", "s3", "s4"}));
        EXPECT_TRUE(s.view->dynamic_recipe.empty());
        EXPECT_TRUE(s.view->hidden_sample_ids.isEmpty());
    }
    EXPECT_EQ(project.views.size(), views_before);
    EXPECT_EQ(project.diagram_instances.size(), instances_before);
    EXPECT_EQ(project.legend_schemes.size(), schemes_before);
}

TEST(SavedViews, SavingAViewDiagramReportsItsLocalCopies)
{
    Project project = make_project();
    DiagramInstance d = view_instance();
    d.filters["staticSampleIds"] = Record::parse(R"(["s1"])");
    d.local_datasets.push_back(
        make_dataset(Dataset{.name = "L", .id = "L", .samples = {sample("view-local:x:1", 50, 5, "L")}}));
    const CreatedView created = create_view_from_diagram_instance(project, d, {.name = "V", .view_type = "static"});
    // The View keeps what it can refer to; the copies it cannot keep are reported.
    EXPECT_EQ(created.view->static_sample_ids, (QStringList{"s1", "view-local:x:1"}));
    // The copy's id appears in the static list as well as here. A caller can tell from this result
    // that the View names a sample which no project dataset holds.
    EXPECT_EQ(created.local_sample_ids, QStringList{"view-local:x:1"});
}

TEST(SavedViews, OpeningResolvesStaticAndDynamicViews)
{
    Project project = make_project();
    View stat = *make_view(View{.id = "v1", .name = "", .view_type = "static", .diagram_name = ""});
    // Resolution drops the repeated s1, appends s4 from the added list and skips the s1 there as
    // already present. "gone" matches no sample and only produces a warning.
    stat.static_sample_ids = {"s1", "s2", "s1", "s3", "gone"};
    stat.added_sample_ids = {"s4", "s1"};
    const ViewResolution r = resolve_view_sample_ids(project, stat);
    EXPECT_EQ(ids(r), (QStringList{"s1", "s2", "s3", "s4"}));
    EXPECT_EQ(r.warnings, QStringList{"Missing static sample ids omitted: gone."});

    const DiagramInstancePtr opened = diagram_instance_for_opened_view(stat);
    // Both the View's name and its diagram name are empty, so each half of the title falls back to
    // its default word.
    EXPECT_EQ(opened->name, "View - Diagram");
    EXPECT_TRUE(opened->id.startsWith("diagram-"));
    EXPECT_TRUE(kHex32.match(opened->id.mid(8)).hasMatch());
    EXPECT_EQ(opened->config["sourceViewId"], "v1");
    EXPECT_TRUE(opened->config["useLocalSampleFilter"].get<bool>());
    EXPECT_TRUE(opened->config["localSampleFilterConfig"].is_object());
    EXPECT_TRUE(opened->config.contains("localLegendScheme"));
    // An id passed in is used as it stands; without one, a "diagram-" id is made.
    // diagram_instance_from_view instead derives its id from that of the View, so the same View
    // gives the same id each time.
    EXPECT_EQ(diagram_instance_for_opened_view(stat, QString("given"))->id, "given");
    EXPECT_EQ(diagram_instance_from_view(stat).id, "view-open-v1");

    View dyn = *make_view(View{.id = "v2", .name = "Dyn"});
    dyn.diagram_config["isViewDiagram"] = true;
    dyn.hidden_sample_ids = {"s2"};
    project.hidden_sample_ids = {"s3"};  // the View's own marks replace the project's
    EXPECT_EQ(ids(resolve_view_sample_ids(project, dyn)), (QStringList{"s1", "s3", "s4"}));
    EXPECT_THROW(create_dataset_from_view(project, "v2", "new"), NotImplementedError);
}

// --- adding samples -------------------------------------------------------------------------------------------

TEST(AddingSamples, ChecksComeFirstAndChangeNothing)
{
    Project project = make_project();
    auto source = make_diagram_instance(plain_instance("src"));
    auto dest = make_diagram_instance(view_instance("dst"));
    // twin is a separate object with the same id as dest, which lets the calls below tell a clash
    // of ids apart from the same object met twice.
    auto twin = make_diagram_instance(view_instance("dst"));
    project.diagram_instances.insert_or_assign("src", source);
    project.diagram_instances.insert_or_assign("dst", dest);
    auto refused = make_diagram_instance(view_instance("refused"));
    refused->config["acceptsAddedSamples"] = false;

    // Turns the error into one string, so that each check covers the error kind and the text
    // together. The "no error" result lets the same helper check calls that must succeed.
    auto message = [&](auto action) {
        try {
            action();
        } catch (const VaroniteError& e) {
            return QString(e.kind_name()) + ": " + e.message();
        }
        return QString("no error");
    };
    EXPECT_EQ(message([&] { add_samples_to_local_diagram_instance(project, "nope", "dst", {"s1"}); }),
              "MissingKeyError: Diagram instance does not exist: nope");
    // The project holds dest and the extra list holds twin, so "dst" names two different objects
    // and the call refuses to choose.
    EXPECT_EQ(message([&] { add_samples_to_local_diagram_instance(project, "src", "dst", {"s1"}, {twin}); }),
              "InvalidValueError: Diagram instance id is ambiguous: dst");
    EXPECT_EQ(message([&] { add_samples_to_local_diagram_instance(project, "src", "dst", {"s1"}, {dest}); }),
              "no error");  // the same object in both places is one candidate
    // The two pointers differ but the ids are equal, and the call is still refused. Source and
    // destination are therefore told apart by id, not by address.
    EXPECT_EQ(message([&] { add_samples_to_local_diagram_instance(project, dest, twin, {"s1"}); }),
              "InvalidValueError: Source and destination diagram instances must differ");
    EXPECT_EQ(message([&] { add_samples_to_local_diagram_instance(project, source, refused, {"s1"}); }),
              "InvalidValueError: Destination diagram instance does not accept added samples");
    // An untouched filters object shows that the refusal came before any write to the destination.
    EXPECT_EQ(refused->filters, Record::object());

    DiagramInstance plain = plain_instance();
    EXPECT_FALSE(diagram_instance_accepts_added_samples(plain));
    plain.config["acceptsAddedSamples"] = true;
    EXPECT_TRUE(diagram_instance_accepts_added_samples(plain));
    DiagramInstance numeric = view_instance();
    numeric.config["acceptsAddedSamples"] = 1;  // not a flag: the local-context test decides
    EXPECT_TRUE(diagram_instance_accepts_added_samples(numeric));
}

TEST(AddingSamples, ProjectSamplesByReferenceLocalSamplesAsCopies)
{
    Project project = make_project();
    auto source = make_diagram_instance(view_instance("src"));
    source->dataset_ids = {"d1"};
    source->local_datasets.push_back(make_dataset(
        Dataset{.name = "L", .id = "L", .samples = {sample("la", 50, 5, "L"), sample("lb", 50, 5, "L")}}));
    auto dest = make_diagram_instance(view_instance("dst"));
    dest->filters["staticSampleIds"] = Record::parse(R"(["s1"])");
    dest->filters["viewExcludedSampleIds"] = Record::parse(R"(["s4","s3","s4"])");

    // Each id takes a different path: s3 is a project sample and is added by reference, s1 is
    // already listed, la exists only in the source and is copied, and ghost is in neither. The
    // empty id and the second s3 are dropped before any of this.
    const AddSamplesResult r =
        add_samples_to_local_diagram_instance(project, source, dest, {"s3", "", "s1", "s3", "la", "ghost"});
    EXPECT_EQ(r.requested_sample_ids, (QStringList{"s3", "s1", "la", "ghost"}));
    EXPECT_EQ(r.added_project_sample_ids, QStringList{"s3"});
    EXPECT_EQ(r.already_present_sample_ids, QStringList{"s1"});
    EXPECT_EQ(r.not_found_sample_ids, QStringList{"ghost"});
    ASSERT_EQ(r.copied_local_sample_ids.size(), 1);
    EXPECT_TRUE(r.copied_local_sample_ids[0].startsWith("view-local:dst:"));
    EXPECT_EQ(r.local_id_map, (std::vector<std::pair<QString, QString>>{{"la", r.copied_local_sample_ids[0]}}));
    EXPECT_EQ(r.added_count(), 2);
    EXPECT_EQ(dest->filters["staticSampleIds"], Record::parse(R"(["s1","s3"])"));
    // Adding s3 must also lift its exclusion, because exclusions are applied last and would take
    // it straight out again. The rewritten list loses the repeated s4 as well.
    EXPECT_EQ(dest->filters["viewExcludedSampleIds"], Record::parse(R"(["s4"])"));
    ASSERT_EQ(dest->local_datasets.size(), 1u);
    const SamplePtr copy = dest->local_datasets[0]->samples.at(0);
    EXPECT_EQ(copy->dataset_id, dest->local_datasets[0]->id);
    // The copy has a new id, so these two values are what ties it to sample la of instance src.
    // Keep them on the copy if the way ids are built changes.
    EXPECT_EQ(copy->extra_values.at("varonite_source_instance_id"), "src");
    EXPECT_EQ(copy->extra_values.at("varonite_source_local_sample_id"), "la");
    EXPECT_FALSE(dest->updated_at.isEmpty());

    // The same local sample again: already present, no copy, nothing touched.
    dest->updated_at = "before";
    const AddSamplesResult again = add_samples_to_local_diagram_instance(project, source, dest, {"la"});
    EXPECT_EQ(again.already_present_sample_ids, QStringList{"la"});
    EXPECT_EQ(again.added_count(), 0);
    EXPECT_EQ(dest->updated_at, "before");
}

TEST(AddingSamples, AnIdTheSourceDoesNotListIsOnlyNotFound)
{
    Project project = make_project();
    auto source = make_diagram_instance(view_instance("src"));
    source->filters["staticSampleIds"] = Record::parse(R"(["s2"])");
    auto dest = make_diagram_instance(view_instance("dst"));  // lists every sample of d1
    const AddSamplesResult r = add_samples_to_local_diagram_instance(project, source, dest, {"s2", "s1"});
    // The destination does show s1, but the source does not list it. Membership of the source is
    // checked first, so s1 is reported as not found and not as already present.
    EXPECT_EQ(r.not_found_sample_ids, QStringList{"s1"});
    EXPECT_EQ(r.already_present_sample_ids, QStringList{"s2"});
    // Each requested id is counted once, 1 + 1 for two ids, so not_added_count() leaves out those
    // already present.
    EXPECT_EQ(r.already_present_count() + r.not_added_count(), 2);
}

TEST(AddingSamples, SavedViewsGrowAllOrNothing)
{
    Project project = make_project();
    auto stat = make_view(View{.id = "v", .name = "V", .view_type = "static"});
    stat->static_sample_ids = {"s1"};
    stat->visible_sample_ids_at_save = {"s1"};
    stat->updated_at = "before";
    project.views.insert_or_assign("v", stat);
    // The View is looked up before the list is examined, so an unknown View is an error even with
    // nothing to add.
    EXPECT_THROW(add_samples_to_view_diagram(project, "none", {}), MissingKeyError);
    // s1 is already in the View, the empty id is ignored and ghost is unknown. With nothing to
    // add, the call returns an empty list and leaves the time stamp alone.
    EXPECT_TRUE(add_samples_to_view_diagram(project, "v", {"s1", "", "ghost"}).isEmpty());
    EXPECT_EQ(stat->updated_at, "before");

    // New ids are returned and stored in project order, not in the order requested, and the second
    // s3 is dropped.
    EXPECT_EQ(add_samples_to_view_diagram(project, "v", {"s3", "s2", "s3"}), (QStringList{"s2", "s3"}));
    EXPECT_EQ(stat->static_sample_ids, (QStringList{"s1", "s2", "s3"}));
    EXPECT_EQ(stat->visible_sample_ids_at_save, (QStringList{"s1", "s2", "s3"}));
    EXPECT_NE(stat->updated_at, "before");

    // A stored local legend that cannot be read fails the call and leaves the View as it was.
    stat->diagram_config["localLegendScheme"] = Record::parse(R"({"id":"x","categories":5})");
    // Taken by value after the broken legend is in place. Comparing whole Views then shows that s4
    // reached neither sample list and that the time stamp did not move.
    const View before = *stat;
    EXPECT_THROW(add_samples_to_view_diagram(project, "v", {"s4"}), WrongTypeError);
    EXPECT_EQ(*stat, before);

    // A column legend records the sample's own group; an existing assignment stays.
    stat->diagram_config["localLegendScheme"] =
        Record::parse(R"({"id":"","classification_mode":"column","sample_group_assignments":{"s1":"keep"}})");
    // Index 3 is s4, as the samples come in project order. The group has to be set before the
    // call, which copies it into the legend's assignments.
    project.all_samples()[3]->group = "G4";
    EXPECT_EQ(add_samples_to_view_diagram(project, "v", {"s4", "s1"}), QStringList{"s4"});
    const Record& legend = stat->diagram_config["localLegendScheme"];
    // The stored legend is written back on success, and its empty id is replaced by one built from
    // the View's id.
    EXPECT_EQ(legend["id"], "view-legend-v");
    EXPECT_EQ(legend["sample_group_assignments"]["s4"], "G4");
    EXPECT_EQ(legend["sample_group_assignments"]["s1"], "keep");
}

// --- hidden samples, removal, local datasets --------------------------------------------------------------------

TEST(HiddenSamples, PerContextWritesAndChangedIds)
{
    Project project = make_project();
    DiagramInstance local = view_instance();
    // The result holds only ids whose state changed: ghost is not a sample of this diagram, so it
    // is neither marked nor reported.
    EXPECT_EQ(set_samples_hidden_for_context(project, &local, {"s3", "ghost"}, true), QSet<QString>{"s3"});
    EXPECT_EQ(set_samples_hidden_for_context(project, &local, {"s1"}, true), QSet<QString>{"s1"});
    // The stored marks are sorted, as s3 was hidden before s1. Hiding s1 a second time changes
    // nothing, so the next call returns an empty set.
    EXPECT_EQ(local.hidden_sample_ids, (QStringList{"s1", "s3"}));
    EXPECT_TRUE(set_samples_hidden_for_context(project, &local, {"s1"}, true).isEmpty());
    EXPECT_TRUE(project.hidden_sample_ids.isEmpty());

    // A mark of a sample the table no longer lists is dropped and reported.
    local.filters["viewExcludedSampleIds"] = Record::parse(R"(["s3"])");
    EXPECT_EQ(set_samples_hidden_for_context(project, &local, {"s2"}, false), QSet<QString>{"s3"});
    EXPECT_EQ(local.hidden_sample_ids, QStringList{"s1"});

    DiagramInstance plain = plain_instance();
    plain.hidden_sample_ids = {"s4"};
    // For a plain diagram the marks go to the project, and the diagram's own list with s4 is left
    // alone. s5 can be marked although its dataset is inactive.
    EXPECT_EQ(set_samples_hidden_for_context(project, &plain, {"s2", "s5"}, true), (QSet<QString>{"s2", "s5"}));
    EXPECT_EQ(project.hidden_sample_ids, (QSet<QString>{"s2", "s5"}));
    EXPECT_EQ(plain.hidden_sample_ids, QStringList{"s4"});
    // A null diagram selects the project's marks, and an empty list clears them. The result is
    // empty although s2 and s5 have just lost their marks, so unlike the call above it does not
    // report the changed ids.
    EXPECT_TRUE(replace_hidden_sample_ids_for_context(project, nullptr, {}).isEmpty());
    EXPECT_TRUE(project.hidden_sample_ids.isEmpty());
}

TEST(RemovingSamples, LocalRemovalAndPurge)
{
    DiagramInstance plain = plain_instance();
    // Empty ids are discarded before the context is checked, so a request with nothing left
    // returns quietly even on a diagram that refuses removal.
    EXPECT_TRUE(remove_samples_from_local_diagram_instance(plain, {"", ""}).isEmpty());
    try {
        remove_samples_from_local_diagram_instance(plain, {"s1"});
        // Without this line the test would pass if the call did not throw at all.
        ADD_FAILURE() << "no error";
    } catch (const InvalidValueError& e) {
        EXPECT_EQ(e.message(), "Local sample removal requires a View or independent diagram instance");
    }

    DiagramInstance local = view_instance();
    local.local_datasets.push_back(make_dataset(Dataset{.name = "L", .id = "L", .samples = {sample("loc", 1, 1, "L")}}));
    local.filters["viewExcludedSampleIds"] = Record::parse(R"(["z","b","z"])");
    local.filters["viewAddedSampleIds"] = Record::parse(R"(["s1","s2"])");
    local.selected_sample_ids = {"s1", "loc", "s9"};
    local.config["localSampleStyleOverrides"] = Record::parse(R"({"s1":{},"s9":{}})");
    local.config["localLegendScheme"] = Record::parse(R"({"sampleGroupAssignments":{"s1":"A","s9":"B"}})");
    const QSet<QString> removed = remove_samples_from_local_diagram_instance(local, {"s1", "loc", "nothing"});
    EXPECT_EQ(removed, (QSet<QString>{"s1", "loc", "nothing"}));
    EXPECT_TRUE(local.local_datasets[0]->samples.empty());
    // Exclusions come back sorted and without repeats. s1 and the unknown id are added to them,
    // but loc is not: it was deleted from the local dataset itself, so there is nothing left to
    // exclude.
    EXPECT_EQ(local.filters["viewExcludedSampleIds"], Record::parse(R"(["b","nothing","s1","z"])"));
    EXPECT_EQ(local.filters["viewAddedSampleIds"], Record::parse(R"(["s2"])"));
    EXPECT_EQ(local.selected_sample_ids, QStringList{"s9"});
    EXPECT_EQ(local.config["localSampleStyleOverrides"], Record::parse(R"({"s9":{}})"));
    // The assignments are read from the camelCase key and the reduced map is written under the
    // snake_case one, while the camelCase entry keeps its old content.
    EXPECT_EQ(local.config["localLegendScheme"]["sample_group_assignments"], Record::parse(R"({"s9":"B"})"));
    EXPECT_EQ(local.config["localLegendScheme"]["sampleGroupAssignments"], Record::parse(R"({"s1":"A","s9":"B"})"));

    DiagramInstance purged = plain_instance();
    // Purging needs no local context and works on a plain diagram. A stored list is rewritten as
    // strings, so the number 1 becomes "1"; a value that is not a list stays as it is, and so does
    // the snake_case twin of a key that is present.
    purged.filters = Record::parse(R"({"staticSampleIds":[1,"s1"],"viewAddedSampleIds":"s1","static_sample_ids":["s1"]})");
    purge_sample_ids_from_diagram_instance(purged, {"s1"});
    EXPECT_EQ(purged.filters, Record::parse(R"({"staticSampleIds":["1"],"viewAddedSampleIds":"s1","static_sample_ids":["s1"]})"));

    Project project = make_project();
    EXPECT_THROW(remove_samples_from_view(project, "nope", {"s1"}), MissingKeyError);
}

TEST(LocalDatasets, AppendCopiesUnderNewIds)
{
    DiagramInstance copy_only = plain_instance();
    copy_only.config["isIndependentDiagramCopy"] = true;
    const std::vector<DatasetPtr> given{
        make_dataset(Dataset{.name = "W", .id = "w", .samples = {sample("a", 1, 1, "w"), sample("b", 1, 1, "w")}}),
        make_dataset(Dataset{.name = "E", .id = "e"})};
    // An independent copy has a local context of its own, yet importing datasets is reserved for
    // View diagrams. The refusal must leave local_datasets empty.
    try {
        append_local_datasets_to_diagram_instance(copy_only, given);
        ADD_FAILURE() << "no error";
    } catch (const InvalidValueError& e) {
        EXPECT_EQ(e.message(), "Local Excel import requires a View diagram instance");
    }
    EXPECT_TRUE(copy_only.local_datasets.empty());

    DiagramInstance view = view_instance("vd");
    view.config["localLegendScheme"] =
        Record::parse(R"({"classification_mode":"manual","sample_group_assignments":{},"sampleGroupAssignments":{}})");
    // Two datasets and two samples are reported: the empty one is imported too and adds no
    // samples. A second import of the same data is not merged but makes new copies, hence four
    // datasets afterwards.
    EXPECT_EQ(append_local_datasets_to_diagram_instance(view, given), std::make_pair(2, 2));
    EXPECT_EQ(append_local_datasets_to_diagram_instance(view, given), std::make_pair(2, 2));
    ASSERT_EQ(view.local_datasets.size(), 4u);
    // Both are copies of w, at positions 0 and 2, so an id cannot be built from the source id
    // alone.
    EXPECT_NE(view.local_datasets[0]->id, view.local_datasets[2]->id);
    EXPECT_TRUE(view.local_datasets[0]->id.startsWith("view-local:vd:dataset:"));
    EXPECT_EQ(view.local_datasets[0]->samples[0]->dataset_id, view.local_datasets[0]->id);
    EXPECT_EQ(given[0]->samples[0]->sample_id, "a");  // the given datasets keep their ids
    const Record& legend = view.config["localLegendScheme"];
    // Two samples imported twice give four assignments, because each copy is entered under its new
    // id. Under the old ids the second import would overwrite the first and leave two.
    EXPECT_EQ(legend["sample_group_assignments"].size(), 4u);
    EXPECT_EQ(legend["id"], "local-legend-vd");
    EXPECT_FALSE(legend.contains("sampleGroupAssignments"));

    Project project = make_project();
    EXPECT_THROW(import_excel_into_view(project, "nope", given), MissingKeyError);
}

// A category hidden in the legend takes its samples off the diagram; with nothing
// hidden every sample stays.
TEST(ViewResolution, LegendHiddenCategoriesDropTheirSamples)
{
    Project project = make_project();
    project.datasets[0]->samples[0]->group = "A";
    project.datasets[0]->samples[2]->group = "A";
    const DiagramInstance d = plain_instance();
    // Call this after the groups are set, since set_visible requires a style entry for each
    // category it changes. s1 and s3 are in A; s2 and s4 have no group and fall under "Samples".
    project.ensure_group_styles_for_samples();
    const auto set_visible = [&](const QString& category, bool visible) {
        // ASSERT_TRUE returns from the enclosing function, so the lambda has to return void. A
        // failure leaves only the lambda, before at() is reached, and the test goes on.
        ASSERT_TRUE(project.group_styles.contains(category));
        project.group_styles.at(category).visible_in_legend = visible;
    };
    EXPECT_EQ(ids(resolve_visible_samples_for_diagram(project, d)), (QStringList{"s1", "s2", "s3", "s4"}));
    set_visible("A", false);
    EXPECT_EQ(ids(resolve_visible_samples_for_diagram(project, d)), (QStringList{"s2", "s4"}));
    set_visible("A", true);
    EXPECT_EQ(ids(resolve_visible_samples_for_diagram(project, d)), (QStringList{"s1", "s2", "s3", "s4"}));
    set_visible("Samples", false);
    EXPECT_EQ(ids(resolve_visible_samples_for_diagram(project, d)), (QStringList{"s1", "s3"}));
}

// A View's stored legend copy drops the samples of the categories it hides, whatever
// its entries assign, and none where it hides none, on its page and in a saved View of
// it: hidden by its visibility, by a style (unless its visibility shows it), a category
// no style knows, the project's own groups legend stored as the copy.
TEST(ViewResolution, AViewsStoredLegendDropsOnlyTheCategoriesItHides)
{
    struct Case {
        // Holds only what a case adds; the loop lays its top-level keys over the shared entries,
        // so each case still has the assignments of s1 to s4.
        const char* legend;
        QStringList shown;
    };
    const char* entries = R"({"classification_mode": "manual",
        "sample_group_assignments": {"s1": "A", "s2": "B", "s3": "A", "s4": "D"}})";
    // Hiding A removes s1 and s3, and hiding D removes s4 although no style describes D. Hiding C
    // removes nothing, because no sample is assigned to it. Both spellings of the visibility key
    // are read, and where style and visibility disagree about A the visibility wins.
    const Case cases[] = {
        {"{}", {"s1", "s2", "s3", "s4"}},
        {R"({"visibility_by_category": {"A": true, "B": true}})", {"s1", "s2", "s3", "s4"}},
        {R"({"visibility_by_category": {"A": false}})", {"s2", "s4"}},
        {R"({"visibilityByCategory": {"B": false}})", {"s1", "s3", "s4"}},
        {R"({"category_styles": {"B": {"group_name": "B", "visible_in_legend": false}}})", {"s1", "s3", "s4"}},
        {R"({"category_styles": {"A": {"group_name": "A", "visible_in_legend": false}},
             "visibility_by_category": {"A": true}})",
         {"s1", "s2", "s3", "s4"}},
        {R"({"visibility_by_category": {"C": false}})", {"s1", "s2", "s3", "s4"}},
        {R"({"visibility_by_category": {"D": false}})", {"s1", "s2", "s3"}},
        {R"({"is_legacy_groups_scheme": true})", {"s1", "s2", "s3", "s4"}},
    };
    for (const Case& c : cases) {
        Project project = make_project();
        DiagramInstance view = view_instance();
        Record legend = Record::parse(entries);
        // Kept in a named variable because items() only refers to the object; called on a
        // temporary, it could be left pointing at a destroyed value during the loop.
        const Record shown = Record::parse(c.legend);
        for (const auto& [key, value] : shown.items()) legend[key] = value;
        view.config["localLegendScheme"] = legend;
        EXPECT_EQ(ids(resolve_visible_samples_for_diagram(project, view)), c.shown) << c.legend;
        // A saved dynamic View of that page resolves the same.
        View saved = *make_view(View{.id = "v", .name = "Saved"});
        // The copied configuration carries the isViewDiagram flag along with the legend, so the
        // saved View resolves in the same kind of local context as the page.
        saved.diagram_config = view.config;
        EXPECT_EQ(ids(resolve_view_sample_ids(project, saved)), c.shown) << c.legend;
        // Resolving must only read the stored legend, not normalise it or write it back.
        EXPECT_EQ(saved.diagram_config, view.config);
    }
}
