/*
 * Checks that a project puts itself in order when it is built, and stays in order through later
 * changes. Construction fills in default diagrams, styles and legend schemes, makes dataset ids
 * unique, migrates older filters and legends, and redirects the references involved; running the
 * repair again must change nothing. Column lists, group styles and legend summaries are kept
 * between calls, so many tests change the samples and then ask again. In-place edits of a sample
 * must be announced through invalidate_legend_caches. The remaining tests cover copying diagrams,
 * turning them into views and emptying their sample context.
 */
#include "core/errors.h"
#include "core/legend_config.h"
#include "core/legend_operations.h"
#include "core/project.h"
#include "core/project_instances.h"
#include "support/record_printers.h"

#include <gtest/gtest.h>

using namespace varonite;

namespace {

// The id doubles as the name, so two calls with one id give separate samples that only their
// address tells apart.
SamplePtr sample(const QString& id, const QString& group = QString(), const QString& dataset_id = QString())
{
    return make_sample(Sample{.name = id, .sample_id = id, .dataset_id = dataset_id, .group = group});
}

// The name is filled in by default, so a test of unnamed datasets has to pass an empty name as
// well as an empty id.
DatasetPtr dataset(const QString& id, std::vector<SamplePtr> samples = {}, const QString& name = QStringLiteral("n"))
{
    return make_dataset(Dataset{.name = name, .id = id, .samples = std::move(samples)});
}

QStringList ids_of(const std::vector<DatasetPtr>& list)
{
    QStringList ids;
    for (const DatasetPtr& d : list) ids.append(d->id);
    return ids;
}

}  // namespace

TEST(ProjectConstruction, EmptyProjectIsCompleted)
{
    Project p;
    EXPECT_EQ(p.name, "Untitled Varonite Project");
    QStringList tabs;
    // Collecting the ids while walking the map checks the order of the tabs as well as their
    // presence.
    for (const auto& [id, instance] : p.diagram_instances) {
        tabs.append(id);
        EXPECT_EQ(instance->dataset_scope_mode, DATASET_SCOPE_ALL_ACTIVE);
        EXPECT_TRUE(instance->config.empty());
    }
    EXPECT_EQ(tabs, (QStringList{"tas-main", "afm-main", "pearce-nb-yb-th-yb-main", "generic-xy-main",
                                 "harker-matrix-main", "fenner-matrix-main", "ree-chondrite-main",
                                 "spider-primitive-mantle-main"}));
    ASSERT_EQ(p.diagram_instances.at("pearce-nb-yb-th-yb-main")->name, "Pearce Nb/Yb vs Th/Yb");
    ASSERT_TRUE(p.styles.find(DEFAULT_PROJECT_STYLE_ID) != p.styles.end());
    EXPECT_EQ(p.styles.at(DEFAULT_PROJECT_STYLE_ID).name, "Default diagram style");
    ASSERT_TRUE(p.legend_schemes.find(DEFAULT_LEGEND_SCHEME_ID) != p.legend_schemes.end());
    const LegendScheme& def = *p.legend_schemes.at(DEFAULT_LEGEND_SCHEME_ID);
    EXPECT_EQ(def.name, "Groups");
    EXPECT_EQ(def.categories, QStringList{"Samples"});
    EXPECT_EQ(p.normal_table_layout.column_order,
              (project_metadata_columns().mid(0, 5) + QStringList{"Unit", "Lithology", "Group", "Reference"}));
    // Completion twice changes nothing.
    Project copy = p;
    // Construction has already run these steps, so a difference here would mean that a repair acts
    // on its own result.
    p.ensure_project_model_defaults();
    EXPECT_TRUE(p == copy);
}

TEST(ProjectConstruction, RepairOrderGivesModelDefaultsBeforeLegendUpdate)
{
    // A "none" scheme becomes manual at its first update, which runs after the
    // repair steps; a hydro tab is isolated by the repair as well.
    LegendScheme none{.id = "s-none", .name = "Nothing", .classification_mode = "none"};
    // The type is written in capitals, and the tab must still be recognised as a hydro diagram.
    DiagramInstance piper{.id = "p", .name = "Piper", .diagram_type = "PIPER_HYDROCHEMISTRY"};
    Project p({.datasets = {dataset("A", {sample("s1", "G")})},
               .legend_schemes = {{"s-none", make_legend_scheme(none)}},
               .diagram_instances = {{"p", make_diagram_instance(piper)}}});
    // The default diagrams are added only to a project that brings none of its own.
    EXPECT_EQ(p.diagram_instances.size(), 1u);
    const Record& config = p.diagram_instances.at("p")->config;
    // Isolation gives the tab a filter of its own that starts empty, plus a version mark.
    EXPECT_EQ(config["useLocalSampleFilter"], true);
    EXPECT_EQ(config["hydroFilterIsolationVersion"], 1);
    EXPECT_EQ(config["localSampleFilterConfig"], sample_filter_config_to_dict(SampleFilterConfig{}));
    const LegendScheme& scheme = *p.legend_schemes.at("s-none");
    EXPECT_EQ(scheme.classification_mode, "manual");
    EXPECT_EQ(scheme.categories, QStringList{"Samples"});
    EXPECT_EQ(p.group_styles.at("G").order, 1);
}

TEST(ProjectDatasets, IdRepairNeverRepointsUniqueIds)
{
    // The first holder keeps its id and repeats take the next free number. Ids further down the
    // list count as taken: in A, A, A [2] the second entry becomes A [3], since A [2] belongs to
    // the third. Case and trailing blanks make ids different.
    const struct {
        QStringList in;
        QStringList out;
    } cases[] = {
        {{"A", "A", "B"}, {"A", "A [2]", "B"}},
        {{"A", "A", "A"}, {"A", "A [2]", "A [3]"}},
        {{"A", "A [2]", "A"}, {"A", "A [2]", "A [3]"}},
        {{"A", "A", "A [2]"}, {"A", "A [3]", "A [2]"}},
        {{"a", "A", "A "}, {"a", "A", "A "}},
        {{"Basalt", "Basalt", "Andesite", "Basalt"}, {"Basalt", "Basalt [2]", "Andesite", "Basalt [3]"}},
    };
    for (const auto& c : cases) {
        std::vector<DatasetPtr> list;
        for (const QString& id : c.in) list.push_back(dataset(id));
        // The ids are rewritten on the datasets in the list, which is read again afterwards.
        Project::_ensure_unique_dataset_ids(list, {});
        EXPECT_EQ(ids_of(list), c.out) << c.in.join(',').toStdString();
    }
    std::vector<DatasetPtr> unnamed = {dataset("", {}, ""), dataset("", {}, "")};
    // The returned map leads from an id to all the ids that now stand for it. Datasets with
    // neither name nor id are entered under the fallback "dataset".
    const auto expansions = Project::_ensure_unique_dataset_ids(unnamed, {});
    EXPECT_EQ(ids_of(unnamed), (QStringList{"dataset", "dataset [2]"}));
    EXPECT_EQ(expansions.at("dataset"), (QStringList{"dataset", "dataset [2]"}));
}

TEST(ProjectDatasets, ClashingIdsWidenReferences)
{
    DiagramInstance tab{.id = "t", .name = "T", .diagram_type = "TAS"};
    // Once two datasets were called A, this reference cannot say which was meant, so it is widened
    // to both and no data drops out of the diagram.
    tab.dataset_ids = {"A"};
    View view{.id = "v", .name = "V"};
    view.active_dataset_ids = {"A"};
    view.dynamic_recipe = {{"activeDatasetIds", {"A"}}};
    // The three samples cover the three cases of the back reference: naming the old id it follows,
    // being empty it is filled in, and naming some other dataset it is left alone.
    auto second = dataset("A", {sample("x1", "", "A"), sample("x2", "", ""), sample("x3", "", "Other")});
    Project p({.datasets = {dataset("A"), second, dataset("B")},
               .diagram_instances = {{"t", make_diagram_instance(tab)}},
               .views = {{"v", make_view(view)}}});
    EXPECT_EQ(ids_of(p.datasets), (QStringList{"A", "A [2]", "B"}));
    EXPECT_EQ(second->samples[0]->dataset_id, "A [2]");
    EXPECT_EQ(second->samples[1]->dataset_id, "A [2]");
    EXPECT_EQ(second->samples[2]->dataset_id, "Other");
    EXPECT_EQ(p.diagram_instances.at("t")->dataset_ids, (QStringList{"A", "A [2]"}));
    EXPECT_EQ(p.views.at("v")->active_dataset_ids, (QStringList{"A", "A [2]"}));
    // The same list is also held inside the view's recipe and must be widened there too.
    EXPECT_EQ(p.views.at("v")->dynamic_recipe["activeDatasetIds"], (Record{"A", "A [2]"}));
}

TEST(ProjectDatasets, NewGroupsTakeOrdersAfterTheLargestInTheOrderFirstSeen)
{
    Project p({.datasets = {dataset("A", {sample("s1", "G")})}});
    // An order of 7 leaves a gap after G's 1, so numbering by count or by first free number would
    // give other results than 8 onwards.
    p.group_styles.insert_or_assign("Old", normalized_group_style({.group_name = "Old", .order = 7}));
    // X comes twice and G already has a style, so neither may use up another number: X, Y and Z
    // get 8, 9 and 10.
    p.add_dataset(dataset("B", {sample("s2", "X"), sample("s3", "Y"), sample("s4", "X"), sample("s5", "G"),
                                sample("s6", "Z")}));
    EXPECT_EQ(p.group_styles.at("G").order, 1);
    EXPECT_EQ(p.group_styles.at("X").order, 8);
    EXPECT_EQ(p.group_styles.at("Y").order, 9);
    EXPECT_EQ(p.group_styles.at("Z").order, 10);
    // One style asked for alone comes after them too.
    EXPECT_EQ(p.ensure_group_style(QString("W")).order, 11);
}

TEST(ProjectDatasets, AddReplaceAndHiddenSamples)
{
    // No sample has the id "gone", so construction drops it from the hidden set.
    Project p({.datasets = {dataset("A", {sample("s1", "Basalt")})}, .hidden_sample_ids = {"s1", "gone"}});
    EXPECT_EQ(p.hidden_sample_ids, (QSet<QString>{"s1"}));
    // Remembered so that adding a dataset can be seen to move the generation on, which marks the
    // kept legend data as out of date.
    const auto generation = p.legend_cache_generation();
    // The newcomer gives way on a clash, and its sample, which named A, must follow it to A [2]
    // instead of pointing at the older dataset.
    p.add_dataset(dataset("A", {sample("s2", "Dacite", "A")}));
    EXPECT_EQ(ids_of(p.datasets), (QStringList{"A", "A [2]"}));
    EXPECT_EQ(p.datasets[1]->samples[0]->dataset_id, "A [2]");
    EXPECT_GT(p.legend_cache_generation(), generation);
    EXPECT_EQ(p.group_styles.at("Dacite").order, 2);
    EXPECT_EQ(p.hidden_sample_ids, (QSet<QString>{"s1"}));
    // The two datasets clash with each other inside one call, not with anything already in the
    // project.
    p.add_datasets({dataset("C"), dataset("C")});
    EXPECT_EQ(ids_of(p.datasets).mid(2), (QStringList{"C", "C [2]"}));
    // The new data holds a sample with the id s1 again, yet it does not inherit the hidden state.
    p.replace_datasets({dataset("A", {sample("s1")})});
    EXPECT_TRUE(p.hidden_sample_ids.isEmpty());
}

TEST(ProjectDatasets, SampleLookupAndRemovalByIdentity)
{
    auto s1 = sample("s1");
    // Same id but another object in another dataset, which separates removal by identity from
    // removal by id.
    auto twin = sample("s1");
    Project p({.datasets = {dataset("A", {s1, sample("s2")}), dataset("B", {twin})}, .hidden_sample_ids = {"s1", "s2"}});
    EXPECT_EQ(p.find_samples_by_ids({"s1"}).size(), 2u);
    // A copy with equal contents is not the project's own sample, so removing it removes nothing.
    const Sample stranger = *s1;
    EXPECT_EQ(p.remove_samples({make_sample(stranger)}), 0);
    // Passing the same sample twice counts as one removal.
    EXPECT_EQ(p.remove_samples({s1, s1}), 1);
    // The hidden id goes even though the twin still carries it, so the twin becomes visible.
    EXPECT_FALSE(p.hidden_sample_ids.contains("s1"));
    EXPECT_EQ(p.all_samples().size(), 2u);
    EXPECT_EQ(p.remove_samples_by_ids({"s1"}), 1);
    EXPECT_EQ(p.remove_samples_by_ids({"none"}), 0);
}

TEST(ProjectColumns, AvailableColumnsAndLayoutFitting)
{
    auto a = sample("s1");
    a->chemistry["SiO2"] = 1;
    a->chemistry["TiO2"] = 2;
    a->extra_values["Edad"] = "x";
    auto b = sample("s2");
    b->extra_values["Edad"] = "y";
    // The name is listed although its value is NaN: holding the key is enough.
    b->chemistry["MgO"] = std::nan("");
    // The only coordinate set on a sample here is 0.0, which is a real elevation and not a missing
    // one.
    b->elevation = 0.0;
    auto d = dataset("A", {a, b});
    // The empty header must not become a column, and SiO2 must not be listed twice.
    d->imported_columns = {"Latitude", "", "SiO2"};
    Project p({.datasets = {d}});
    EXPECT_EQ(p.available_table_columns(),
              (project_metadata_columns() + coordinate_metadata_columns() + QStringList{"SiO2", "TiO2", "Edad", "MgO"}));
    EXPECT_TRUE(p.normal_table_layout.visible_columns.contains("Edad"));
}

// Samples read from one table share their name texts; a sample with as many names as
// the one before it, but another name among them, still brings that name in.
TEST(ProjectColumns, ASampleWithAsManyNamesAsThePreviousStillAddsItsOwn)
{
    const QString silica = QStringLiteral("SiO2");
    const QString age = QStringLiteral("Edad");
    std::vector<SamplePtr> samples;
    // The third sample brings La in place of MgO, so comparing only the number of names with the
    // sample before would miss it.
    for (const char* second : {"MgO", "MgO", "La", "MgO"}) {
        auto s = sample(QStringLiteral("s%1").arg(samples.size()));
        s->chemistry[silica] = 1;
        s->chemistry[QString::fromLatin1(second)] = 2;
        // The size is read before the sample is added, so 3 means the fourth sample, the one that
        // brings Zona.
        s->extra_values[samples.size() == 3 ? QStringLiteral("Zona") : age] = "x";
        samples.push_back(s);
    }
    Project p({.datasets = {dataset("A", samples)}});
    EXPECT_EQ(p.available_table_columns(), (project_metadata_columns() + QStringList{"SiO2", "MgO", "Edad", "La", "Zona"}));
}

// Samples copied from one table's stamped names are passed over by their stamp; a copy
// that gained or lost a name, keeping as many, still shows it.
TEST(ProjectColumns, SamplesOfOneStampedTemplateAndTheirChangedCopiesGiveEveryName)
{
    SmallOrderedMap<QString, double> from_table;
    for (const char* name : {"SiO2", "MgO"}) from_table[QString::fromLatin1(name)] = 1.0;
    // Stamped once both names are in; the samples below copy the map together with its stamp.
    from_table.stamp_keys();
    SmallOrderedMap<QString, QString> texts_from_table;
    for (const char* name : {"Zona", "Pozo"}) texts_from_table[QString::fromLatin1(name)] = QStringLiteral("x");
    texts_from_table.stamp_keys();
    std::vector<SamplePtr> samples;
    for (int i = 0; i < 6; ++i) {
        auto s = sample(QStringLiteral("s%1").arg(i));
        s->chemistry = from_table;
        s->extra_values = texts_from_table;
        // One name is erased and another added in each map, so the counts stay at two and only a
        // stamp that no longer holds can reveal the change.
        if (i == 3) {
            s->chemistry.erase("MgO");
            s->chemistry[QStringLiteral("La")] = 2.0;
            s->extra_values.erase("Pozo");
            s->extra_values[QStringLiteral("Cuenca")] = QStringLiteral("y");
        }
        samples.push_back(s);
    }
    Project p({.datasets = {dataset("A", samples)}});
    // The new names come last because sample 3 is met after sample 0, which already gave the first
    // four.
    EXPECT_EQ(p.available_table_columns(),
              (project_metadata_columns() + QStringList{"SiO2", "MgO", "Zona", "Pozo", "La", "Cuenca"}));
}

// Samples of a sparse table each leave out other names; a name is known again wherever
// it was met first, whether its text is shared or a copy of its own (thousands of them
// here), and a name read from the first characters of a longer one is still its own.
TEST(ProjectColumns, SparseSamplesAndUnsharedTextsGiveEachNameOnceInOrder)
{
    // fromRawData does not copy, so these characters have to outlive every string made on them;
    // static storage sees to that.
    static const QChar letters[] = {u'L', u'a', u'Y', u'b'};
    // Both strings begin at the same address and differ only in length, so recognising a name by
    // its address alone would take "LaYb" for "La".
    const QString lanthanum = QString::fromRawData(letters, 2);  // "La", on the characters of "LaYb"
    const QString la_yb = QString::fromRawData(letters, 4);
    std::vector<SamplePtr> samples;
    for (int i = 0; i < 6000; ++i) {
        auto s = sample(QStringLiteral("s%1").arg(i));
        if (i % 3 != 1) s->chemistry[QStringLiteral("SiO2")] = 1;
        if (i % 2 == 0) s->chemistry[QStringLiteral("La")] = 2;
        // Kept texts keep the characters they are given: these two share theirs.
        if (i == 4001) s->extra_values[lanthanum] = "y";
        if (i == 4003) s->extra_values[la_yb] = "z";
        // arg() builds a new string on each pass, so equal names here have to be recognised by
        // their characters.
        s->extra_values[QStringLiteral("Zona %1").arg(i % 5 == 4 ? 1 : 0)] = "x";  // a text of its own each time
        samples.push_back(s);
    }
    Project p({.datasets = {dataset("A", samples)}});
    EXPECT_EQ(p.available_table_columns(),
              (project_metadata_columns() + QStringList{"SiO2", "La", "Zona 0", "Zona 1", "LaYb"}));
    // Confirms that the sample still holds the raw characters; had they been copied, the shared
    // start would not have been put to the test.
    EXPECT_EQ(samples[4003]->extra_values.begin()->first.constData(), letters);
}

// A large dataset's samples are scanned in stretches side by side: each name still
// stands where one pass over the samples meets it first, across the stretches' ends.
TEST(ProjectColumns, NamesOfALargeDatasetComeInTheOrderTheyAreFirstMet)
{
    std::vector<SamplePtr> samples;
    const QString silica = QStringLiteral("SiO2");
    for (int i = 0; i < 50000; ++i) {
        auto s = sample(QStringLiteral("s%1").arg(i));
        s->chemistry[silica] = 1;
        if (i == 49000) s->chemistry[QStringLiteral("Zr")] = 2;
        // Nb is met at 20000 and again at 49500. The earlier place counts, so it stands before Zr
        // from 49000.
        if (i == 20000 || i == 49500) s->chemistry[QStringLiteral("Nb")] = 3;
        // Yb and Ba are first met in neighbouring samples, so swapping even these two would show.
        if (i == 36000) s->chemistry[QStringLiteral("Yb")] = 4;
        if (i == 36001) s->chemistry[QStringLiteral("Ba")] = 5;
        if (i == 10 || i == 49999) s->extra_values[QStringLiteral("Zona")] = "x";
        samples.push_back(s);
    }
    Project p({.datasets = {dataset("A", samples)}});
    EXPECT_EQ(p.available_table_columns(),
              (project_metadata_columns() + QStringList{"SiO2", "Zona", "Nb", "Yb", "Ba", "Zr"}));

    // Small datasets around it are passed in one pass together, with the same texts.
    auto before = sample(QStringLiteral("b"));
    before->chemistry[QStringLiteral("MgO")] = 1;
    before->chemistry[silica] = 1;
    std::vector<SamplePtr> after;
    for (int i = 0; i < 3; ++i) {
        auto s = sample(QStringLiteral("a%1").arg(i));
        s->chemistry[silica] = 1;
        // Zr is already known from the large dataset, so only Cs is new here and it comes last.
        s->chemistry[i == 0 ? QStringLiteral("Zr") : QStringLiteral("Cs")] = 1;
        after.push_back(s);
    }
    Project mixed({.datasets = {dataset("B", {before}), dataset("A", samples), dataset("C", after)}});
    EXPECT_EQ(mixed.available_table_columns(),
              (project_metadata_columns() + QStringList{"MgO", "SiO2", "Zona", "Nb", "Yb", "Ba", "Zr", "Cs"}));
}

// The available columns are kept between asks; every change that can alter them must
// still show on the next ask.
TEST(ProjectColumns, KeptAvailableColumnsFollowEveryChangeOfTheSamples)
{
    const QStringList base = project_metadata_columns();
    auto a = sample("s1");
    a->chemistry["SiO2"] = 1;
    auto d = dataset("A", {a});
    Project p({.datasets = {d}});
    // The first ask fills the kept list that the following changes have to overcome.
    EXPECT_EQ(p.available_table_columns(), (base + QStringList{"SiO2"}));

    // An edit announces itself through the legend caches.
    a->chemistry["MgO"] = 2;
    p.invalidate_legend_caches();
    EXPECT_EQ(p.available_table_columns(), (base + QStringList{"SiO2", "MgO"}));

    // A sample added to or swapped inside a dataset.
    auto b = sample("s2");
    b->extra_values["Edad"] = "x";
    // No invalidation follows: the next ask must notice the longer sample list by itself.
    d->samples.push_back(b);
    EXPECT_EQ(p.available_table_columns(), (base + QStringList{"SiO2", "MgO", "Edad"}));
    auto c = sample("s2");
    c->chemistry["K2O"] = 1;
    // The number of samples stays the same, so a check of the size alone would still show Edad and
    // miss K2O.
    d->samples.back() = c;
    EXPECT_EQ(p.available_table_columns(), (base + QStringList{"SiO2", "MgO", "K2O"}));

    // The dataset's own imported columns come first; a header no sample holds (one read
    // into the samples' names or coordinates) is not listed.
    d->imported_columns = {"K2O", "Zr"};
    EXPECT_EQ(p.available_table_columns(), (base + QStringList{"K2O", "SiO2", "MgO"}));

    // Another project asked in between, then a new project on fresh datasets.
    auto other = sample("o1");
    other->chemistry["Rb"] = 1;
    Project q({.datasets = {dataset("B", {other})}});
    EXPECT_EQ(q.available_table_columns(), (base + QStringList{"Rb"}));
    EXPECT_EQ(p.available_table_columns(), (base + QStringList{"K2O", "SiO2", "MgO"}));
    // Each round's dataset is gone before the next is made, and its memory may be handed out
    // again. A list kept under the address alone could then return an earlier round's name.
    for (int round = 0; round < 3; ++round) {
        auto fresh = sample("f");
        fresh->chemistry[QStringLiteral("E%1").arg(round)] = 1;
        Project r({.datasets = {dataset("F", {fresh})}});
        EXPECT_EQ(r.available_table_columns(), (base + QStringList{QStringLiteral("E%1").arg(round)}));
    }
}

// Each name is listed once, where it first stands: a dataset's imported column that a
// later dataset's samples hold comes with the earlier dataset, a name two datasets hold
// comes with the first, a name a sample holds that is a column of the program's own is
// not listed again, and a dataset without samples lists its headers as they are.
TEST(ProjectColumns, ANameHeldByManyDatasetsStandsOnceWhereItIsFirstPlaced)
{
    const QStringList base = project_metadata_columns();
    auto a = sample("a1");
    a->chemistry["SiO2"] = 1;
    // Stored under the name of a built-in column, this value must not add that column a second
    // time.
    a->extra_values[base.front()] = "own";
    auto first = dataset("A", {a});
    // Zr is held only by the next dataset's sample, yet it takes its place here. Unheld belongs to
    // no sample and has to wait for the dataset without samples.
    first->imported_columns = {"Zr", "SiO2", "Unheld"};
    auto b = sample("b1");
    b->chemistry["MgO"] = 1;
    b->chemistry["SiO2"] = 2;
    b->chemistry["Zr"] = 3;
    auto second = dataset("B", {b});
    second->imported_columns = {"MgO", "Zr"};
    auto empty = dataset("C", {});
    empty->imported_columns = {"Unheld", "MgO", "Nota"};
    Project p({.datasets = {first, second, empty}});
    EXPECT_EQ(p.available_table_columns(), (base + QStringList{"Zr", "SiO2", "MgO", "Unheld", "Nota"}));
}

// A page's step holds the samples settled, so its parts walk every sample's group once;
// each change the step can see still brings its group in at the next call.
TEST(ProjectGroupStyles, ASettledStepWalksTheGroupsAgainWhenTheSamplesOrStylesMove)
{
    Project project;
    project.add_datasets({dataset("d", {sample("a", "G1")})});
    const auto has = [&project](const char* group) { return project.group_styles.count(QString::fromUtf8(group)) == 1; };
    // The step lasts as long as this object, so every call below runs inside it.
    const Project::SampleGroupsSettled settled(project);
    project.ensure_group_styles_for_samples();
    // Added directly to the dataset without telling the project, so the larger number of samples
    // is the only sign.
    project.datasets.front()->samples.push_back(sample("b", "G2"));
    project.ensure_group_styles_for_samples();
    EXPECT_TRUE(has("G2")) << "a sample added";
    project.datasets.front()->samples.front()->group = QStringLiteral("G3");
    project.invalidate_legend_caches();
    project.ensure_group_styles_for_samples();
    EXPECT_TRUE(has("G3")) << "a group edited, as every edit of a sample tells the project";
    // The samples have not changed here; the missing style alone must lead to a new walk.
    project.group_styles.erase(QStringLiteral("G3"));
    project.ensure_group_styles_for_samples();
    EXPECT_TRUE(has("G3")) << "a style removed";
    project.datasets.push_back(dataset("e", {sample("c", "G4")}));
    // One sample came with the new dataset and one leaves here, so the total is still two and
    // cannot serve as the sign of a change.
    project.datasets.front()->samples.pop_back();
    project.ensure_group_styles_for_samples();
    EXPECT_TRUE(has("G4")) << "a dataset added, as many samples as before";
    // An import adds its datasets inside the step: the project's own walk is the one
    // the step's later parts count on.
    project.add_datasets({dataset("f", {sample("d", "G5")})});
    EXPECT_TRUE(has("G5")) << "datasets added by the project";
    project.datasets.back()->samples.front()->group = QStringLiteral("G6");
    project.invalidate_legend_caches();
    project.ensure_group_styles_for_samples();
    EXPECT_TRUE(has("G6")) << "a group edited after the project's own walk";
}

// Hundreds of thousands of samples are walked in stretches side by side: the new
// groups still take their orders in order of first appearance, a group first met deep
// in the list, in one stretch only, or under a text equal to one met before included.
TEST(ProjectGroupStyles, ManySamplesGiveNewGroupsTheirOrdersInOrderOfFirstAppearance)
{
    std::vector<SamplePtr> samples;
    QStringList expected;
    // Most samples share these two texts, even positions Dykes and odd ones Lavas.
    const QString shared_a = QStringLiteral("Lavas"), shared_b = QStringLiteral("Dykes");
    for (int i = 0; i < 400000; ++i) {
        QString group = i % 2 ? shared_a : shared_b;
        if (i == 70000) group = QStringLiteral("Sills");
        if (i == 399999) group = QStringLiteral("Tuffs");
        if (i == 150001) group = QString(QStringLiteral("Lav")) + QStringLiteral("as");  // equal text, own copy
        // True at 7, 100010, 200013 and 300016, giving Plugs 0 and Plugs 1 in turn. The expected
        // order is therefore Dykes, Lavas, Plugs 0, Sills, Plugs 1, Tuffs.
        if (i % 100003 == 7) group = QStringLiteral("Plugs %1").arg(i / 100003 % 2);
        // Searching the list for every sample stays cheap because it never holds more than six
        // names.
        if (!expected.contains(group)) expected << group;
        samples.push_back(sample(QStringLiteral("s%1").arg(i), group));
    }
    Project project;
    project.add_datasets({dataset("d", samples)});
    project.ensure_group_styles_for_samples();
    QStringList by_order;
    std::vector<std::pair<int, QString>> orders;
    for (const auto& [name, style] : project.group_styles)
        if (name != DEFAULT_GROUP_NAME) orders.emplace_back(style.order, name);
    // Sorting by the order number makes the comparison independent of how the map itself is
    // arranged.
    std::sort(orders.begin(), orders.end());
    for (const auto& [order, name] : orders) by_order << name;
    EXPECT_EQ(by_order.join(u','), expected.join(u','));
}

TEST(ProjectFilters, MigrationOfOlderFilterConfigurations)
{
    SampleFilterConfig old;
    old.range_filters = {{"MgO", 1.0, 5.0, true}};
    DiagramInstance tab{.id = "t", .name = "Mi TAS", .diagram_type = "TAS"};
    // The tab's own filter equals the project-wide one, so both should end up with a single shared
    // preset.
    tab.config = {{"useLocalSampleFilter", true}, {"localSampleFilterConfig", sample_filter_config_to_dict(old)}};
    SampleFilterConfig off = old;
    // Switched off, so its rules must survive the migration without becoming the tab's active
    // filter.
    off.filters_enabled = false;
    off.range_filters = {{"CaO", 0.0, 2.0, true}};
    DiagramInstance other{.id = "o", .name = "", .diagram_type = "AFM"};
    other.config = {{"useLocalSampleFilter", true}, {"localSampleFilterConfig", sample_filter_config_to_dict(off)}};
    // The first two names differ only in case and count as the same; the third is blank.
    SampleFilterPreset a{.id = "p1", .name = "Same"}, b{.id = "p2", .name = "SAME"}, blank{.id = "p3", .name = "  "};
    Project p({.diagram_instances = {{"t", make_diagram_instance(tab)}, {"o", make_diagram_instance(other)}},
               .sample_filter_config = old,
               .sample_filter_presets = {{"p1", a}, {"p2", b}, {"p3", blank}}});
    // Stops the test here if there is no active preset, since the next line dereferences it.
    ASSERT_TRUE(p.active_sample_filter_preset_id.has_value());
    const SampleFilterPreset& migrated = p.sample_filter_presets.at(*p.active_sample_filter_preset_id);
    EXPECT_EQ(migrated.name, "Filtro migrado del proyecto");
    EXPECT_TRUE(migrated.id.startsWith("filter-"));
    EXPECT_EQ(p.sample_filter_presets.at("p2").name, "SAME (2)");
    EXPECT_TRUE(p.sample_filter_presets.find("p3") == p.sample_filter_presets.end());
    // The equal local configuration shares the project-wide definition.
    EXPECT_EQ(p.diagram_instances.at("t")->config["localSampleFilterPresetId"], migrated.id.toStdString());
    const Record& oc = p.diagram_instances.at("o")->config;
    // The disabled filter is remembered as the last one used, not as the one in force.
    EXPECT_FALSE(oc.contains("localSampleFilterPresetId"));
    ASSERT_TRUE(oc.contains("lastLocalSampleFilterPresetId"));
    const QString last = QString::fromStdString(oc["lastLocalSampleFilterPresetId"].get<std::string>());
    // The tab has no name, so the preset is named after the diagram type.
    EXPECT_EQ(p.sample_filter_presets.at(last).name, QString::fromUtf16(u"Filtro migrado \u2014 AFM"));
    // The rules now live in the preset, and the tab's own copy is back to an empty configuration.
    EXPECT_EQ(oc["localSampleFilterConfig"], sample_filter_config_to_dict(SampleFilterConfig{}));
    Project again = p;
    // A second run must not migrate again and leave duplicate presets behind.
    again.ensure_project_model_defaults();
    EXPECT_TRUE(again == p);
}

TEST(ProjectLegendRepair, MigrationMergesAndRenames)
{
    LegendScheme saved_scheme{.id = "snap", .name = "inner", .classification_column = "groups"};
    saved_scheme.sample_group_assignments["s1"] = "X";
    auto saved = std::make_shared<SavedLegend>(SavedLegend{.id = "old", .name = "Old legend", .legend_scheme = saved_scheme});
    Project p({.datasets = {dataset("A", {sample("s1")})}, .saved_legends = {{"old", saved}}});
    // The id is computed from the saved legend's id, so the test can name the migrated scheme in
    // advance, and a repeated repair can recognise it.
    const QString migrated_id =
        stable_project_id("legend-scheme", {"migrated-saved-legend", "old"});
    ASSERT_TRUE(p.legend_schemes.find(migrated_id) != p.legend_schemes.end());
    EXPECT_EQ(p.legend_schemes.at(migrated_id)->classification_mode, "manual");
    EXPECT_EQ(p.legend_schemes.at(migrated_id)->categories, QStringList{"X"});
    // Deleted by the user, it stays deleted.
    delete_legend_scheme(p, migrated_id);
    p.ensure_project_model_defaults();
    EXPECT_TRUE(p.legend_schemes.find(migrated_id) == p.legend_schemes.end());

    LegendScheme x{.id = "x", .name = "Basalt", .classification_column = "unit"};
    // Only the id, the creation time and the case and trailing blank of the name set y apart from
    // x, none of which keeps the two from being merged.
    LegendScheme y = x;
    y.id = "y";
    y.name = "basalt ";
    y.created_at = "later";
    // The name clashes as well, but the column differs, so merging would lose a real
    // classification.
    LegendScheme z{.id = "z", .name = "BASALT", .classification_column = "lithology"};
    DiagramInstance tab{.id = "t", .name = "T", .diagram_type = "TAS", .legend_mode = "specific",
                        .specific_legend_scheme_id = QString("x"), .legend_scheme_id = "x"};
    // The source id is written in both spellings, and each has to follow the merge.
    tab.config = {{"localLegendScheme", {{"source_scheme_id", "x"}, {"sourceSchemeId", "x"}}}};
    View view{.id = "v", .name = "V", .effective_legend_scheme_id = "x"};
    Project q({.legend_schemes = {{"x", make_legend_scheme(x)}, {"y", make_legend_scheme(y)}, {"z", make_legend_scheme(z)}},
               .diagram_instances = {{"t", make_diagram_instance(tab)}},
               .views = {{"v", make_view(view)}},
               .active_legend_scheme_id = "y"});
    // x merges into the active y; z differs and is renamed on y's trimmed name.
    EXPECT_TRUE(q.legend_schemes.find("x") == q.legend_schemes.end());
    EXPECT_EQ(q.legend_schemes.at("y")->name, "basalt ");
    EXPECT_EQ(q.legend_schemes.at("z")->name, "basalt (2)");
    // Every reference to x is checked, because one left behind would point at a scheme that no
    // longer exists.
    const DiagramInstance& moved = *q.diagram_instances.at("t");
    EXPECT_EQ(moved.specific_legend_scheme_id, QString("y"));
    EXPECT_EQ(moved.legend_scheme_id, "y");
    EXPECT_EQ(moved.config["localLegendScheme"]["source_scheme_id"], "y");
    EXPECT_EQ(moved.config["localLegendScheme"]["sourceSchemeId"], "y");
    EXPECT_EQ(q.views.at("v")->effective_legend_scheme_id, "y");
}

TEST(ProjectLegendLookups, FallbacksAndStyleMaps)
{
    Project p({.datasets = {dataset("A", {sample("s1", "Basalt"), sample("s2", "")})}});
    EXPECT_EQ(p.get_legend_scheme(QString("missing"))->id, DEFAULT_LEGEND_SCHEME_ID);
    p.active_legend_scheme_id = "dangling";
    EXPECT_EQ(p.get_legend_scheme()->id, DEFAULT_LEGEND_SCHEME_ID);
    // A plain lookup falls back to the default without touching the stored id; asking for the
    // active scheme, next, also writes the default back. The order of these calls is therefore
    // part of the test.
    EXPECT_EQ(p.active_legend_scheme_id, "dangling");
    EXPECT_EQ(p.get_active_legend_scheme()->id, DEFAULT_LEGEND_SCHEME_ID);
    EXPECT_EQ(p.active_legend_scheme_id, DEFAULT_LEGEND_SCHEME_ID);
    try {
        // Choosing an unknown scheme is an error, unlike looking one up, which falls back.
        p.set_active_legend_scheme("nope");
        FAIL();
    } catch (const MissingKeyError& e) {
        EXPECT_EQ(e.message(), "Unknown legend scheme: nope");
    }
    const LegendStyleMap map = p.active_legend_style_map();
    const auto samples = p.all_samples();
    // Resolving through a prepared style map must give the same result as asking the project for
    // each sample.
    EXPECT_EQ(resolve_sample_style(*samples[0], &map), p.get_sample_style(*samples[0]));
    EXPECT_EQ(resolve_sample_style(*samples[0], &map).marker_color, "#dc2626");
    EXPECT_EQ(resolve_sample_style(*samples[1], &map).marker_color, "#2563eb");

    auto column = create_legend_scheme_from_column(p, "unit");
    // The mode is accepted in any case and with blanks around it.
    DiagramInstance specific{.id = "d", .legend_mode = "  SPECIFIC ", .specific_legend_scheme_id = column->id};
    EXPECT_EQ(get_effective_legend_scheme(p, specific)->id, column->id);
    specific.specific_legend_scheme_id = "gone";
    EXPECT_EQ(get_effective_legend_scheme(p, specific)->id, DEFAULT_LEGEND_SCHEME_ID);
    // The first spelling is present but empty, and it still wins over the second, so the mode is
    // "global".
    Record camel = {{"legend_mode", ""}, {"legendMode", "specific"}, {"specificLegendSchemeId", column->id.toStdString()}};
    EXPECT_EQ(diagram_legend_mode(&camel), "global");

    samples[0]->set_marker_style(QString("star"));
    // Called without arguments it sets no override, so this sample is not counted below.
    samples[1]->set_marker_style();
    // An empty set means no samples, whereas leaving the argument out means all of them.
    EXPECT_EQ(p.clear_sample_style_overrides(QSet<QString>{}), 0);
    EXPECT_EQ(p.clear_sample_style_overrides(), 1);
}

TEST(ProjectLegendSummaries, CachesAndCounting)
{
    auto a = sample("s1");
    // A decimal comma counts as numeric, so two of the three values are numbers.
    a->unit = "3,5";
    auto b = sample("s2");
    b->unit = "7";
    auto c = sample("s3");
    c->unit = "abc";
    Project p({.datasets = {dataset("A", {a, b, c})}});
    auto first = p.legend_column_summary("Unit");
    EXPECT_EQ(first->non_empty_count, 3);
    EXPECT_EQ(first->numeric_count, 2);
    EXPECT_EQ(first->empty_values, 0);
    // Case and surrounding blanks do not matter to the cache: the very same summary object comes
    // back.
    EXPECT_EQ(p.legend_column_summary("  unit ").get(), first.get());
    a->unit = "changed";
    EXPECT_EQ(p.legend_column_summary("Unit").get(), first.get());  // stale until invalidated
    p.invalidate_legend_caches();
    // The old summary is still held by the variable, so its address cannot be reused and a
    // different pointer proves a new one was built.
    EXPECT_NE(p.legend_column_summary("Unit").get(), first.get());

    Project q({.datasets = {dataset("A", {sample("t1"), sample("t2", "B")})}});
    // The two column names treat the sample without a group differently: "groups" puts it in
    // "Samples", "group" in "Unclassified".
    EXPECT_EQ(q.legend_column_summary("groups")->categories, (QStringList{"Samples", "B"}));
    EXPECT_EQ(q.legend_column_summary("group")->categories, (QStringList{"Unclassified", "B"}));
    const auto scheme_summary = q.legend_scheme_summary("groups");
    ASSERT_EQ(scheme_summary->supergroup_categories.size(), 1u);
    // Without a supergroup column there is one entry, and it has no supergroup.
    EXPECT_FALSE(scheme_summary->supergroup_categories[0].first.has_value());
}

TEST(DiagramInstances, ScopeAndNames)
{
    EXPECT_EQ(normalize_dataset_scope_mode(QString(" PINNED ")), "pinned");
    // Values that are not text and near misses both become "legacy"; only the exact word is
    // accepted after trimming and lowering.
    EXPECT_EQ(normalize_dataset_scope_mode(Record(true)), "legacy");
    EXPECT_EQ(normalize_dataset_scope_mode(QString("pinned-2")), "legacy");
    EXPECT_EQ(next_duplicate_diagram_name("TAS", {}), "TAS (copia)");
    // Names in use are trimmed before comparing, so both copies count and 3 is the next free
    // number.
    EXPECT_EQ(next_duplicate_diagram_name("TAS", {"TAS (copia)", " TAS (copia 2) "}), "TAS (copia 3)");
    // The source's own copy ending is taken off first, so the base is TAS again and 2 is free.
    EXPECT_EQ(next_duplicate_diagram_name("TAS (copia 2)", {"TAS (copia)"}), "TAS (copia 2)");
    // The comparison respects case, so the capitals do not occupy the name.
    EXPECT_EQ(next_duplicate_diagram_name("TAS", {"TAS (COPIA)"}), "TAS (copia)");
    EXPECT_EQ(next_duplicate_diagram_name("TAS(copia)", {}), "TAS(copia) (copia)");
    EXPECT_EQ(next_duplicate_diagram_name("  ", {}), "Diagrama (copia)");
    // Taking the ending off would leave nothing, so the whole text serves as the base.
    EXPECT_EQ(next_duplicate_diagram_name("(copia)", {}), "(copia) (copia)");
    EXPECT_EQ(next_empty_view_diagram_name("TAS (copia)", {QString::fromUtf16(u"TAS (View vac\u00eda)")}),
              QString::fromUtf16(u"TAS (View vac\u00eda 2)"));
}

TEST(DiagramInstances, DuplicateAndConvertToView)
{
    auto s1 = sample("s1", "Basalt");
    auto s2 = sample("s2", "Dacite");
    s2->set_marker_style(std::nullopt, QString("#00ff00"));
    auto inactive = dataset("C", {sample("s3", "Basalt")});
    // An inactive dataset shows what a copy pins: the datasets active at that moment, A and B, and
    // not C.
    inactive->active = false;
    Project p({.datasets = {dataset("A", {s1}), dataset("B", {s2}), inactive}});
    DiagramInstancePtr copy = duplicate_diagram_instance(p, "tas-main");
    EXPECT_EQ(copy->name, "TAS (copia)");
    EXPECT_EQ(copy->dataset_scope_mode, "pinned");
    EXPECT_EQ(copy->dataset_ids, (QStringList{"A", "B"}));
    EXPECT_TRUE(copy->id.startsWith("diagram-"));
    const Record& local = copy->config["localLegendScheme"];
    EXPECT_EQ(local["classification_mode"], "manual");
    EXPECT_EQ(local["id"], DEFAULT_LEGEND_SCHEME_ID.toStdString());
    EXPECT_EQ(local["source_scheme_id"], DEFAULT_LEGEND_SCHEME_ID.toStdString());
    // Each visible sample's group is written into the copy, so later changes to the project's
    // groups do not regroup it. s3 is absent because its dataset is inactive.
    EXPECT_EQ(local["sample_group_assignments"], (Record{{"s1", "Basalt"}, {"s2", "Dacite"}}));
    EXPECT_EQ(duplicate_diagram_instance(p, "tas-main")->name, "TAS (copia 2)");
    EXPECT_THROW(duplicate_diagram_instance(p, "nope"), MissingKeyError);
    const DiagramInstancePtr empty_view = create_empty_view_diagram_instance(p, "tas-main");
    EXPECT_EQ(empty_view->name, QString::fromUtf16(u"TAS (View vac\u00eda)"));
    // The empty list has to be there: it says that the view holds no samples.
    EXPECT_EQ(empty_view->filters["staticSampleIds"], Record::array());
    // Making copies must leave nothing in the source diagram's configuration.
    EXPECT_TRUE(p.diagram_instances.at("tas-main")->config.empty());

    DiagramInstance& tas = *p.diagram_instances.at("tas-main");
    // The request holds a repeat and an unknown id. The result drops both and follows the order of
    // the project's samples, s1 before s2.
    EXPECT_TRUE(convert_diagram_instance_to_view(p, tas, {.selected_sample_ids = QStringList{"s2", "s1", "s2", "x"}}));
    EXPECT_EQ(tas.selected_sample_ids, (QStringList{"s1", "s2"}));
    EXPECT_EQ(tas.config["localLegendScheme"]["id"], "local-legend-tas-main");
    EXPECT_EQ(tas.config["localLegendScheme"]["name"], "TAS legend");
    // Only s2 had a style of its own, so only s2 is carried over.
    EXPECT_EQ(tas.config["localSampleStyleOverrides"], (Record{{"s2", {{"marker_color", "#00ff00"}}}}));
    EXPECT_FALSE(tas.config.contains("localSampleFilterPresetId"));
    // The diagram is a view already, so a second conversion does nothing and says so.
    EXPECT_FALSE(convert_diagram_instance_to_view(p, tas));
}

TEST(ProjectLegendSummaries, SupergroupsAndRepeatedIds)
{
    auto a = make_sample(Sample{.name = "1", .sample_id = "1", .unit = "A", .lithology = "X"});
    auto b = make_sample(Sample{.name = "2", .sample_id = "2", .unit = "B", .lithology = "Y"});
    // This sample puts category A under Y as well, after it was first met under X.
    auto c = make_sample(Sample{.name = "3", .sample_id = "3", .unit = "A", .lithology = "Y"});
    Project p({.datasets = {dataset("D", {a, b, c})}});
    const auto s = p.legend_scheme_summary("unit", QString("lithology"));
    EXPECT_EQ(s->supergroups, (QStringList{"X", "Y"}));
    // The first supergroup met stays the category's own, while the counts for Y below still
    // include the sample from A.
    EXPECT_EQ(s->category_supergroups.at("A"), QString("X"));
    ASSERT_EQ(s->supergroup_categories.size(), 2u);
    EXPECT_EQ(s->supergroup_categories[1].second, (CategoryCounts{{"B", 1}, {"A", 1}}));

    // Two samples share an id, so data kept by id can hold only one of them.
    auto first = make_sample(Sample{.name = "d1", .sample_id = "dup", .group = "A"});
    auto second = make_sample(Sample{.name = "d2", .sample_id = "dup", .group = "B"});
    Project q({.datasets = {dataset("D", {first, second})}});
    const auto column = q.legend_column_summary("groups");
    EXPECT_EQ(column->counts.at("A"), 1);
    EXPECT_EQ(column->non_empty_count, 2);
    EXPECT_EQ(column->sample_values.size(), 1u);
    // The later sample replaces the earlier one under the id, although the column's counts include
    // both.
    EXPECT_EQ(column->sample_values.at("dup"), "B");
    const auto scheme = q.legend_scheme_summary("groups");
    // The scheme summary counts by id, so only the later sample's group remains and A does not
    // appear.
    EXPECT_EQ(scheme->supergroup_categories[0].second, (CategoryCounts{{"B", 1}}));
    EXPECT_TRUE(scheme->category_supergroups.find("A") == scheme->category_supergroups.end());
}

TEST(ProjectRecords, CompletionOfDatasetsAndViews)
{
    // The name becomes the id exactly as written, blanks included.
    EXPECT_EQ(make_dataset(Dataset{.name = " Basalt "})->id, " Basalt ");
    // The type was asked for as static, but a single sample id is not enough for it; the next case
    // shows that two are.
    EXPECT_EQ(make_dataset(Dataset{.name = "A", .id = "B"})->id, "B");
    EXPECT_EQ(make_view(View{.id = "v", .name = "v", .view_type = "STATIC", .static_sample_ids = {"a"}})->view_type,
              "dynamic");
    EXPECT_EQ(make_view(View{.id = "v", .name = "v", .view_type = "static", .static_sample_ids = {"a", "b"}})
                  ->static_sample_ids.size(),
              2);
    // A view that is not static does not keep the ids it was given.
    EXPECT_TRUE(make_view(View{.id = "v", .name = "v", .static_sample_ids = {"a"}})->static_sample_ids.isEmpty());
    Sample a{.name = "a"}, b{.name = "b"};
    // Samples made without an id must not share one, since so much is keyed by it.
    EXPECT_NE(a.sample_id, b.sample_id);
    EXPECT_EQ(a.sample_id.size(), 39);
}

TEST(DiagramInstances, ResetToEmptySampleContext)
{
    DiagramInstance d{.id = "d", .name = "D", .diagram_type = "TAS"};
    // The sample keys come in two spellings, and both must go while the unrelated range stays.
    d.filters = {{"range", 1}, {"static_sample_ids", {"a"}}, {"viewExcludedSampleIds", {"b"}}};
    d.config = {{"sourceViewId", "v"}, {"keep", 2}, {"localLegendScheme", {{"id", "x"}, {"sampleGroupAssignments", {{"a", "A"}}}}}};
    d.selected_sample_ids = {"a"};
    // Copied before the reset to show that the reset changes only the diagram's own configuration.
    const Record shared_config = d.config;
    reset_diagram_instance_to_empty_sample_context(d);
    EXPECT_EQ(d.filters, (Record{{"range", 1}, {"staticSampleIds", Record::array()}}));
    EXPECT_FALSE(d.config.contains("sourceViewId"));
    EXPECT_EQ(d.config["keep"], 2);
    EXPECT_EQ(d.config["isViewDiagram"], true);
    // The legend keeps its identity, but its assignments are emptied, leaving only the underscore
    // spelling.
    EXPECT_EQ(d.config["localLegendScheme"], (Record{{"id", "x"}, {"sample_group_assignments", Record::object()}}));
    EXPECT_TRUE(d.selected_sample_ids.isEmpty());
    EXPECT_TRUE(shared_config.contains("sourceViewId"));
}
