// The active sample context controller with a real project and a fake window: selection
// per context, gestures, hidden samples with per-page generations, and the filter line.

#include "app/sample_context_controller.h"

#include "core/legend_config.h"
#include "core/legend_scheme.h"
#include "core/project.h"
#include "core/sample_filters.h"

#include <QObject>

#include <gtest/gtest.h>

#include <map>

using namespace varonite;

namespace {

// The two masks share no bit, so CTRL | SHIFT stands for both keys held and 0 for no key. The
// controller takes modifiers as a plain int, which lets these tests run without real key events.
constexpr int CTRL = 0x04000000;
constexpr int SHIFT = 0x02000000;

// The name is the upper-cased id, so "a" is named "A". The dataset id is just a field here: the
// sample belongs to a dataset once the caller puts it in that dataset's samples.
SamplePtr sample(const QString& id, const QString& dataset)
{
    return std::make_shared<Sample>(Sample{.name = id.toUpper(), .sample_id = id, .dataset_id = dataset});
}

// Stands in for the window: it answers the controller from plain fields that a test sets, and
// records what the controller asks for. Records are kept per page, so a test can tell the active
// page from the others.
class FakeHost : public SampleContextHost {
public:
    QObject* page = nullptr;
    std::map<QObject*, DiagramInstancePtr> instances;
    bool split = false;
    QSet<QString> sheet_ids;       // rows of the visible table
    QSet<QString> table_selected;  // its selected rows
    std::map<QObject*, QSet<QString>> highlights;
    // Counts calls of set_page_samples alone. A new highlight through set_page_selection leaves
    // the count as it is, so redraws and highlights can be checked apart.
    std::map<QObject*, int> redraws;
    // One entry per write, in order, so last() is the newest write and an empty list proves the
    // controller never wrote to the table.
    QList<QSet<QString>> table_writes;
    int legend_clears = 0;
    // Null until a test sets it, and then handed out whatever instance is asked about.
    LegendSchemePtr local_scheme;

    QObject* active_page() const override { return page; }
    // Uses find because the method is const and operator[] would insert. A page without an entry
    // gives null, which is how a test presents a page that has no diagram instance.
    DiagramInstancePtr instance_for_page(QObject* p) const override
    {
        const auto it = instances.find(p);
        return it == instances.end() ? nullptr : it->second;
    }
    void set_page_selection(QObject* p, const QSet<QString>& ids) override { highlights[p] = ids; }
    // The samples themselves are not kept, so tests can check that a page was redrawn and with
    // which selection, but not what was drawn. The result is always true.
    bool set_page_samples(QObject* p, std::vector<SamplePtr>, const QSet<QString>& selection) override
    {
        ++redraws[p];
        highlights[p] = selection;
        return true;
    }
    bool table_split_mode() const override { return split; }
    QSet<QString> visible_table_sample_ids() const override { return sheet_ids; }
    QSet<QString> selected_table_sample_ids() const override { return table_selected; }
    bool table_has_selection() const override { return !table_selected.isEmpty(); }
    // Also stores the ids as the selected rows, so later reads of the table agree with the write,
    // as they would with a real table. The ids are not checked against sheet_ids, and the returned
    // list is always empty.
    QList<int> select_table_rows(const QSet<QString>& ids, bool) override
    {
        table_writes.append(ids);
        table_selected = ids;
        return {};
    }
    void clear_group_legend_selection() override { ++legend_clears; }
    LegendSchemePtr local_legend_scheme(const DiagramInstancePtr&) override { return local_scheme; }
};

// Gives each test a fresh project, host and controller. The controller is declared last, so it is
// destroyed first, while the host and the pages it was given still exist.
struct SampleContext : ::testing::Test {
    std::shared_ptr<Project> project;
    FakeHost host;
    // Bare objects are enough, since a page is used here just as an identity: its address is the
    // key into the host's maps and the controller's stamps.
    QObject ordinary_page, view_page, other_view_page;
    DiagramInstancePtr view, other_view;
    std::unique_ptr<SampleContextController> controller;

    void SetUp() override
    {
        ProjectFields fields;
        // Four samples with distinct ids: "a" and "b" in S1, "c" and "x" in S2. Many expected
        // counts and sets below rest on this split.
        fields.datasets = {
            make_dataset(Dataset{.name = "S1", .id = "S1", .samples = {sample("a", "S1"), sample("b", "S1")}}),
            make_dataset(Dataset{.name = "S2", .id = "S2", .samples = {sample("c", "S2"), sample("x", "S2")}})};
        project = std::make_shared<Project>(std::move(fields));
        // Registers the instance in the project and returns the same pointer, so a test that edits
        // view or other_view edits what the controller sees. Just the Views carry the
        // isViewDiagram mark, and the dataset list sets which samples each one covers.
        auto add_instance = [this](const QString& id, bool is_view, QStringList datasets) {
            DiagramInstance instance{.id = id, .name = id, .diagram_type = "TAS"};
            if (is_view) instance.config["isViewDiagram"] = true;
            instance.dataset_ids = std::move(datasets);
            instance.dataset_scope_mode = "explicit";
            DiagramInstancePtr made = make_diagram_instance(std::move(instance));
            project->diagram_instances.insert_or_assign(id, made);
            return made;
        };
        host.instances[&ordinary_page] = add_instance("tas", false, {});
        view = add_instance("view1", true, {"S1"});
        // Covers both datasets, so "c" and "x" are valid here but not in view1. Tests use the
        // difference to show that each View checks ids against its own samples.
        other_view = add_instance("view2", true, {"S1", "S2"});
        host.instances[&view_page] = view;
        host.instances[&other_view_page] = other_view;
        host.page = &ordinary_page;
        controller = std::make_unique<SampleContextController>(project, host);
    }
};

}  // namespace

TEST_F(SampleContext, ViewSelectionIsStoredSortedAndLimitedToItsTable)
{
    ASSERT_EQ(controller->valid_ids_for_instance(*view), (QSet<QString>{"a", "b"}));
    // Ordinary page: the shared set, written unchecked.
    controller->set_current_selection({"zz", "a"});
    EXPECT_EQ(controller->current_selection(), (QSet<QString>{"zz", "a"}));

    host.page = &view_page;
    EXPECT_TRUE(controller->current_selection().isEmpty());
    // "x" exists in the project but lies in S2, outside view1, so it is dropped. The remaining "b"
    // and "a" are stored in sorted order.
    controller->set_current_selection({"b", "x", "a"});
    EXPECT_EQ(view->selected_sample_ids, (QStringList{"a", "b"}));
    // Each View keeps its own selection; the shared set is untouched.
    EXPECT_TRUE(controller->selection_for_page(&other_view_page).isEmpty());
    EXPECT_EQ(controller->shared_selection(), (QSet<QString>{"zz", "a"}));

    // A stored id the table no longer lists is left out of every read.
    view->selected_sample_ids = {"a", "c"};
    EXPECT_EQ(controller->current_selection(), (QSet<QString>{"a"}));
    // The read filters its result but does not repair the stored list: "c" is still in it
    // afterwards.
    EXPECT_EQ(view->selected_sample_ids, (QStringList{"a", "c"}));
}

TEST_F(SampleContext, TableSelectionMerge)
{
    // Unified: the table's selected rows are the whole selection.
    controller->set_current_selection({"a", "c"});
    host.table_selected = {"a", "b"};
    // "c" was selected before but is not among the table's rows, so it goes. With split mode off
    // there is no other sheet whose selection would have to be kept.
    EXPECT_EQ(controller->merged_table_selection({"b"}, {}, 0), (QSet<QString>{"a", "b"}));

    struct Case {
        const char* name;
        QSet<QString> now_selected, selected, deselected;
        int modifiers;
        QSet<QString> expected;
    };
    // Each case starts from {"a", "x"} with "a" and "b" on the visible sheet, so "x" stands for
    // another sheet's selection. A plain click keeps "x" and adds the rows now selected: {"x"}
    // plus {"b"}. With Ctrl the change is applied to the old selection: {"a", "x"} minus {"a"}
    // leaves {"x"}.
    const Case cases[] = {
        {"plain click keeps other sheets", {"b"}, {"b"}, {"a"}, 0, {"b", "x"}},
        {"shift alone acts as plain", {"a", "b"}, {"b"}, {}, SHIFT, {"a", "b", "x"}},
        {"ctrl deselects", {}, {}, {"a"}, CTRL, {"x"}},
        {"ctrl and shift remove nothing", {}, {}, {"a"}, CTRL | SHIFT, {"a", "x"}},
    };
    host.split = true;
    host.sheet_ids = {"a", "b"};
    for (const Case& c : cases) {
        // Set again for each case, so that no case depends on the result of the one before.
        controller->set_current_selection({"a", "x"});
        host.table_selected = c.now_selected;
        EXPECT_EQ(controller->merged_table_selection(c.selected, c.deselected, c.modifiers), c.expected) << c.name;
    }
}

TEST_F(SampleContext, TableGestureSetsTargetAndHighlightsActivePageOnly)
{
    host.table_selected = {"a"};
    // The fake table does not react to gestures, so its rows are set first to their state after
    // the click. The arguments carry just the change: rows newly selected, rows deselected,
    // modifiers.
    controller->selection_from_table({"a"}, {}, 0);
    EXPECT_EQ(controller->style_target(), ContextStyleTarget::SAMPLE_SELECTION);
    EXPECT_EQ(host.highlights[&ordinary_page], (QSet<QString>{"a"}));
    // Asks with contains because operator[] would insert an empty entry, and a page never touched
    // would look like one whose highlight was emptied.
    EXPECT_FALSE(host.highlights.contains(&view_page));
    EXPECT_TRUE(host.table_writes.isEmpty());  // the table is the source

    host.table_selected = {};
    // Here the change itself empties the selection, so the sample target is dropped. The later
    // call with nothing selected before or after must not do that to a target set elsewhere.
    controller->selection_from_table({}, {"a"}, 0);
    EXPECT_EQ(controller->style_target(), ContextStyleTarget::NONE);
    // An empty table change leaves another target alone.
    controller->set_style_target(ContextStyleTarget::OTHER);
    controller->selection_from_table({}, {}, 0);
    EXPECT_EQ(controller->style_target(), ContextStyleTarget::OTHER);
}

TEST_F(SampleContext, ClicksToggleAndReachTable)
{
    controller->set_current_selection({"b", "c"});
    // A click without the toggle flag replaces the selection, so "b" and "c" both go. Unlike a
    // table gesture, it must also write to the table, which is not the source this time.
    controller->sample_clicked("a", false);
    EXPECT_EQ(controller->current_selection(), (QSet<QString>{"a"}));
    EXPECT_EQ(host.table_writes.last(), (QSet<QString>{"a"}));
    EXPECT_EQ(host.highlights[&ordinary_page], (QSet<QString>{"a"}));
    EXPECT_EQ(controller->style_target(), ContextStyleTarget::SAMPLE_SELECTION);

    controller->sample_clicked("b", true);
    EXPECT_EQ(controller->current_selection(), (QSet<QString>{"a", "b"}));
    // Toggling an id already selected removes it: {"a", "b"} becomes {"b"}, then empty. Losing the
    // last sample also resets the target.
    controller->sample_clicked("a", true);
    controller->sample_clicked("b", true);
    EXPECT_TRUE(controller->current_selection().isEmpty());
    EXPECT_EQ(controller->style_target(), ContextStyleTarget::NONE);
}

TEST_F(SampleContext, RubberBandModifiersAndContext)
{
    struct Case {
        const char* name;
        QSet<QString> band;
        int modifiers;
        QSet<QString> expected;
    };
    // Each case starts from {"c"}. Ctrl flips each id in the band: "a" comes in and "c" goes out,
    // leaving {"a"}, and adding Shift does not alter that. The unknown "ghost" is ignored, so with
    // Shift the old {"c"} remains.
    const Case cases[] = {
        {"plain replaces", {"a", "b"}, 0, {"a", "b"}},
        {"shift adds", {"a", "b"}, SHIFT, {"a", "b", "c"}},
        {"ctrl toggles", {"a", "c"}, CTRL, {"a"}},
        {"ctrl wins over shift", {"a", "c"}, CTRL | SHIFT, {"a"}},
        {"foreign ids ignored", {"ghost"}, SHIFT, {"c"}},
        {"empty band clears", {}, 0, {}},
    };
    for (const Case& c : cases) {
        controller->set_current_selection({"c"});
        controller->rubber_band_selected(c.band, c.modifiers);
        EXPECT_EQ(controller->current_selection(), c.expected) << c.name;
        EXPECT_EQ(host.table_selected, c.expected) << c.name;
        // The target follows the resulting selection and not the band: with "ghost" the band adds
        // nothing, yet the target is still the samples because "c" stays selected.
        EXPECT_EQ(controller->style_target(),
                  c.expected.isEmpty() ? ContextStyleTarget::NONE : ContextStyleTarget::SAMPLE_SELECTION)
            << c.name;
    }
    // In a View, samples outside its table are not part of the context.
    host.page = &view_page;
    // "c" is in the project but not in view1, so a band over both keeps just "a".
    controller->rubber_band_selected({"a", "c"}, 0);
    EXPECT_EQ(view->selected_sample_ids, (QStringList{"a"}));
}

TEST_F(SampleContext, ClearDoesNothingWhenNothingIsSelected)
{
    controller->clear_selection();
    // Neither map nor list has an entry, which shows the controller returned before calling the
    // host, and did not merely write an empty selection.
    EXPECT_TRUE(host.highlights.empty());
    EXPECT_TRUE(host.table_writes.isEmpty());

    controller->sample_clicked("a", false);
    // The click made the samples the target, so it is moved away first. Clearing must then empty
    // the selection and the table but keep the target that belongs to something else.
    controller->set_style_target(ContextStyleTarget::OTHER);
    controller->clear_selection();
    EXPECT_TRUE(controller->current_selection().isEmpty());
    EXPECT_TRUE(host.table_selected.isEmpty());
    EXPECT_EQ(controller->style_target(), ContextStyleTarget::OTHER);
}

TEST_F(SampleContext, HiddenChangesRedrawOnlyTheActivePageAndStaleOnesOnce)
{
    // Both pages start with the current generation, 0. A page without a stamp reads as -1, so the
    // stamps are what makes the later staleness of the View page come from the hiding alone.
    controller->stamp_page(&ordinary_page);
    controller->stamp_page(&view_page);
    EXPECT_FALSE(controller->refresh_active_page_if_stale());  // generation 0

    // The result holds the ids whose state changed: "ghost" is no sample and is left out. Two
    // samples were hidden by one call, and the generation moves by one, not by two.
    EXPECT_EQ(controller->set_samples_hidden({"c", "a", "ghost"}, true, "table_cell"), (QSet<QString>{"a", "c"}));
    EXPECT_EQ(project->hidden_sample_ids, (QSet<QString>{"a", "c"}));
    EXPECT_EQ(controller->hidden_generation(), 1);
    EXPECT_EQ(host.redraws[&ordinary_page], 1);
    EXPECT_EQ(host.redraws[&view_page], 0);

    // Hiding twice changes nothing.
    EXPECT_TRUE(controller->set_samples_hidden({"a"}, true, "table_cell").isEmpty());
    EXPECT_EQ(controller->hidden_generation(), 1);

    // A View page is stale and is redrawn once when it becomes active.
    host.page = &view_page;
    // The redraw also stamps the page with the current generation, which is why the second call
    // finds nothing to do and the count stays at 1.
    EXPECT_TRUE(controller->refresh_active_page_if_stale());
    EXPECT_FALSE(controller->refresh_active_page_if_stale());
    EXPECT_EQ(host.redraws[&view_page], 1);

    // The View's own hidden set is a sorted list; the project's set stays.
    controller->set_samples_hidden({"b", "a"}, true, "table_cell");
    EXPECT_EQ(view->hidden_sample_ids, (QStringList{"a", "b"}));
    EXPECT_EQ(project->hidden_sample_ids, (QSet<QString>{"a", "c"}));

    controller->clear_hidden_samples();
    EXPECT_TRUE(view->hidden_sample_ids.isEmpty());
    // Read after the first clear, which did change something, so the comparison covers just the
    // second call.
    const int generation = controller->hidden_generation();
    controller->clear_hidden_samples();  // nothing hidden: nothing happens
    EXPECT_EQ(controller->hidden_generation(), generation);
}

TEST_F(SampleContext, NewPageAtAReusedAddressStartsStale)
{
    auto* first = new QObject;
    controller->stamp_page(first);
    controller->set_samples_hidden({"a"}, true, "table_cell");
    // The page is not the active one, so hiding a sample moved the generation on without redrawing
    // it. The new stamp brings it up to date before it is destroyed.
    controller->stamp_page(first);
    EXPECT_FALSE(controller->page_is_stale(first));
    // Kept as a lookup key and never dereferenced after the delete. If the old stamp outlived its
    // page, a new page given the same address would pass for up to date and miss its redraw.
    QObject* const address = first;
    delete first;
    // Whatever lands at the same address later has no stamp.
    EXPECT_EQ(controller->page_generation(address), -1);
}

TEST_F(SampleContext, PlotOnlySelection)
{
    controller->set_current_selection({"a", "ghost"});
    // Hides the complement of the selection: of "a", "b", "c" and "x", all but "a". The unknown
    // "ghost" is dropped from the selection along the way because a real sample is left beside it.
    controller->plot_only_selected_samples();
    EXPECT_EQ(project->hidden_sample_ids, (QSet<QString>{"b", "c", "x"}));
    EXPECT_EQ(controller->current_selection(), (QSet<QString>{"a"}));

    // Already exactly the visible set: only the table is re-selected.
    const int generation = controller->hidden_generation();
    controller->plot_only_selected_samples();
    EXPECT_EQ(controller->hidden_generation(), generation);
    EXPECT_EQ(host.table_writes.last(), (QSet<QString>{"a"}));

    // Foreign ids do nothing at all.
    controller->set_current_selection({"ghost"});
    host.table_selected.clear();
    controller->plot_only_selected_samples();
    // With no real sample selected, going on would hide the whole project. The method stops before
    // that, and so does not trim the unknown id either.
    EXPECT_EQ(controller->current_selection(), (QSet<QString>{"ghost"}));
}

TEST_F(SampleContext, PlotOnlySelectionInAViewCanShowASampleHiddenBefore)
{
    host.page = &view_page;
    controller->set_samples_hidden({"b"}, true, "table_cell");
    controller->set_current_selection({"b"});
    // The hidden set is replaced, not added to: it was {"b"} and becomes {"a"}. Merely adding the
    // complement would have left "b" hidden and the plot empty.
    controller->plot_only_selected_samples();
    EXPECT_EQ(view->hidden_sample_ids, (QStringList{"a"}));
}

TEST_F(SampleContext, FilterSummaryCountsTheContextsSamples)
{
    EXPECT_EQ(controller->filter_summary_text(nullptr), QStringLiteral("Sin filtro (4 muestras)"));
    controller->set_samples_hidden({"a"}, true, "table_cell");
    EXPECT_EQ(controller->filter_summary_text(nullptr), QStringLiteral("Sin filtro (3 muestras)"));
    // The View counts its own two S1 samples. "a" is hidden in the project's set but not in the
    // View's list, so it still counts here.
    EXPECT_EQ(controller->filter_summary_text(view.get()), QStringLiteral("Sin filtro (2 muestras)"));
}

TEST_F(SampleContext, FilterSummaryFollowsEditsOfTheRulesTheValuesAndTheSamples)
{
    double mgo = 1.0;
    // Values follow the project's sample order, so the last sample gets 4. A limit of 2.5 then
    // omits two samples and a limit of 3.5 omits one.
    for (const SamplePtr& s : project->all_samples()) s->chemistry.insert_or_assign("MgO", mgo++);  // 1 to 4
    // The values were written straight into the samples, so the project has to be told that they
    // changed.
    project->invalidate_legend_caches();
    const auto rule_up_to = [this](double maximum) {
        project->sample_filter_config = SampleFilterConfig::from_range_filters({{"MgO", 0, maximum}});
    };
    rule_up_to(2.5);
    EXPECT_EQ(controller->filter_summary_text(nullptr), QStringLiteral("1 criterio: 2 omitidas; 2/4 graficadas"));
    // Asked again with nothing changed, the text must be the same as the first time.
    EXPECT_EQ(controller->filter_summary_text(nullptr), QStringLiteral("1 criterio: 2 omitidas; 2/4 graficadas"));
    // Just the rule changes, with no call to invalidate anything, and the next summary must
    // already follow it: 4 is the one value above 3.5.
    rule_up_to(3.5);
    EXPECT_EQ(controller->filter_summary_text(nullptr), QStringLiteral("1 criterio: 1 omitidas; 3/4 graficadas"));
    // A value edited as the table edits it (the project's edit generation moves on).
    project->all_samples().back()->chemistry.insert_or_assign("MgO", 3.0);
    project->invalidate_legend_caches();
    EXPECT_EQ(controller->filter_summary_text(nullptr), QStringLiteral("1 criterio: 0 omitidas; 4/4 graficadas"));
    // A View in between (its own copy, of the global definition: none), then the page again.
    EXPECT_EQ(controller->filter_summary_text(view.get()), QStringLiteral("Sin filtro (2 muestras)"));
    EXPECT_EQ(controller->filter_summary_text(nullptr), QStringLiteral("1 criterio: 0 omitidas; 4/4 graficadas"));
    // A sample put straight into a dataset, and one hidden.
    SamplePtr added = sample("n", "S1");
    added->chemistry.insert_or_assign("MgO", 9.0);
    // Goes round the project's own methods and invalidates nothing. The value 9 is above 3.5, so
    // the total rises from 4 to 5 and the new sample is the one omitted.
    project->datasets.front()->samples.push_back(added);
    EXPECT_EQ(controller->filter_summary_text(nullptr), QStringLiteral("1 criterio: 1 omitidas; 4/5 graficadas"));
    // "a" passes the rule, so hiding it lowers both numbers, from 4/5 to 3/4. The omitted count
    // stays at 1 because hidden samples are not counted as omitted.
    controller->set_samples_hidden({"a"}, true, "table_cell");
    EXPECT_EQ(controller->filter_summary_text(nullptr), QStringLiteral("1 criterio: 1 omitidas; 3/4 graficadas"));
    // Taken straight out again: the samples left are the start of the ones counted before.
    project->datasets.front()->samples.pop_back();
    EXPECT_EQ(controller->filter_summary_text(nullptr), QStringLiteral("1 criterio: 0 omitidas; 3/3 graficadas"));
    // One replaced in place by another with the same id and a value the rule omits.
    SamplePtr& last = project->datasets.back()->samples.back();
    SamplePtr replacement = sample(last->sample_id, last->dataset_id);
    replacement->chemistry.insert_or_assign("MgO", 9.0);
    // Assigns through the reference, so the dataset's own slot now holds the new object. Ids and
    // the number of samples are as before, so neither is enough to notice the change: the count
    // must go from 3/3 to 2/3.
    last = replacement;
    EXPECT_EQ(controller->filter_summary_text(nullptr), QStringLiteral("1 criterio: 1 omitidas; 2/3 graficadas"));
}

TEST_F(SampleContext, RefreshPruningKeepsAViewsLocalCopiesSelected)
{
    view->local_datasets = {
        make_dataset(Dataset{.name = "local", .id = "local", .samples = {sample("L1", "local")}})};
    view->selected_sample_ids = {"L1", "a", "gone"};
    // "c" is valid here through S2, while view1 would not list it. Pruning has to judge each View
    // by its own samples.
    other_view->selected_sample_ids = {"c", "gone"};
    // "L1" is a real sample, but one that only view1 holds, so it is pruned here and kept in that
    // View's selection.
    controller->set_shared_selection({"a", "gone", "L1"});
    controller->prune_selections_to_existing();
    EXPECT_EQ(view->selected_sample_ids, (QStringList{"L1", "a"}));
    EXPECT_EQ(other_view->selected_sample_ids, (QStringList{"c"}));
    // The shared selection belongs to the project's samples only.
    EXPECT_EQ(controller->shared_selection(), (QSet<QString>{"a"}));
}

TEST_F(SampleContext, FilterComboOrder)
{
    std::vector<SampleFilterComboEntry> entries = sample_filter_combo_entries(*project, u"es");
    // One entry without a filter, a separator, and the entries at 2 to 7. The user's presets later
    // add a second separator and four entries, which makes 13.
    ASSERT_EQ(entries.size(), 8u);
    EXPECT_EQ(entries[0].text, QStringLiteral("Sin filtro"));
    EXPECT_FALSE(entries[0].filter_id.has_value());
    EXPECT_TRUE(entries[1].separator);
    EXPECT_EQ(entries[2].filter_id, BUILTIN_TAS_BASALT);
    EXPECT_EQ(entries[7].filter_id, BUILTIN_IUGS_PICRITE);

    for (const auto& [id, name] : {std::pair{"u1", "zeta"}, {"u2", "Alpha"}, {"u3", "beta"}, {"u4", "alpha"}})
        project->sample_filter_presets.insert_or_assign(id, SampleFilterPreset{.id = id, .name = name});
    // The entries are built anew on each call, so they must be fetched again after the presets
    // change.
    entries = sample_filter_combo_entries(*project, u"es");
    ASSERT_EQ(entries.size(), 13u);
    EXPECT_TRUE(entries[8].separator);
    QStringList user;
    for (std::size_t i = 9; i < entries.size(); ++i) user.append(entries[i].text);
    // Case-folded order; equal keys keep the catalogue's order.
    EXPECT_EQ(user, (QStringList{"Alpha", "alpha", "beta", "zeta"}));
}

TEST_F(SampleContext, SharedPagesColourTheTableOnlyWithAManualSchemeOfTheirOwn)
{
    // The default scheme leaves the table with the project's styles and no overrides.
    SampleTableContext context = controller->table_context_for_active_page();
    EXPECT_FALSE(context.instance_id);
    EXPECT_FALSE(context.legend_scheme);
    EXPECT_FALSE(context.overrides);
    EXPECT_FALSE(context.hidden_ids);
    EXPECT_TRUE(context.datasets.empty());

    const auto add_scheme = [this](const QString& id, const QString& mode) {
        auto scheme = std::make_shared<LegendScheme>(LegendScheme{.id = id, .name = id, .classification_mode = mode});
        project->legend_schemes.insert_or_assign(id, scheme);
        return scheme;
    };
    const LegendSchemePtr manual = add_scheme("manual-a", LEGEND_CLASSIFICATION_MANUAL);
    const LegendSchemePtr own_manual = add_scheme("manual-b", LEGEND_CLASSIFICATION_MANUAL);
    add_scheme("by-column", LEGEND_CLASSIFICATION_COLUMN);
    project->active_legend_scheme_id = "manual-a";
    EXPECT_EQ(controller->table_context_for_active_page().legend_scheme, manual);

    // A diagram in "specific" mode uses its own scheme, manual or not.
    DiagramInstance& tas = *host.instances[&ordinary_page];
    tas.legend_mode = LEGEND_MODE_SPECIFIC;
    tas.specific_legend_scheme_id = "manual-b";
    EXPECT_EQ(controller->table_context_for_active_page().legend_scheme, own_manual);
    // The diagram's own scheme is not manual, so the table gets none. It must not fall back to the
    // project's active scheme, although that one is manual.
    tas.specific_legend_scheme_id = "by-column";
    EXPECT_FALSE(controller->table_context_for_active_page().legend_scheme);

    // A page without an instance (the map) follows the project's active scheme.
    QObject map_page;
    host.page = &map_page;
    EXPECT_EQ(controller->table_context_for_active_page().legend_scheme, manual);
}

TEST_F(SampleContext, AViewGivesTheTableFilteredCopiesItsLegendOverridesAndHiddenIds)
{
    DatasetPtr source = project->datasets.front();
    // Gives the source something that the View's copy must not carry, checked further down.
    source->import_recipe["sheet"] = "Hoja1";
    view->local_datasets = {
        make_dataset(Dataset{.name = "local", .id = "local", .samples = {sample("L1", "local")}})};
    view->hidden_sample_ids = {"b"};
    Record overrides = Record::object();
    // Overrides are stored in the config by sample id, in their serialised form, and the
    // controller has to read them back into style objects.
    overrides["a"] = sample_style_override_to_config(SampleStyleOverride{.marker_color = "#112233"});
    view->config["localSampleStyleOverrides"] = overrides;
    host.page = &view_page;

    // Without a local legend the overrides stay away from the table.
    SampleTableContext context = controller->table_context_for_active_page();
    EXPECT_FALSE(context.overrides);

    // The overrides have not changed since the last call. The local scheme from the host is what
    // lets them through to the table.
    host.local_scheme = std::make_shared<LegendScheme>(LegendScheme{.id = "local-legend-view1"});
    context = controller->table_context_for_active_page();
    EXPECT_EQ(context.instance_id, QStringLiteral("view1"));
    EXPECT_EQ(context.legend_scheme, host.local_scheme);
    ASSERT_TRUE(context.overrides);
    ASSERT_EQ(context.overrides->size(), 1u);
    EXPECT_EQ(context.overrides->begin()->second.marker_color, QStringLiteral("#112233"));
    EXPECT_EQ(context.hidden_ids, (QSet<QString>{"b"}));

    // The project's dataset first, then the local one; S2 holds none of the View's samples.
    ASSERT_EQ(context.datasets.size(), 2u);
    EXPECT_EQ(context.datasets[0]->id, QStringLiteral("S1"));
    EXPECT_EQ(context.datasets[1]->id, QStringLiteral("local"));
    // A different dataset object, so trimming its sample list for the View leaves the project's
    // dataset whole.
    EXPECT_NE(context.datasets[0], source);
    // The same sample objects, so a table edit reaches the project; no import recipe.
    EXPECT_EQ(context.datasets[0]->samples, source->samples);
    EXPECT_EQ(context.datasets[0]->import_recipe, Record::object());

    // Only the wanted samples, in the source's order.
    const std::vector<DatasetPtr> copies =
        filtered_datasets_for_samples(*project, {project->datasets[1]->samples[1], source->samples[0]}, {});
    ASSERT_EQ(copies.size(), 2u);
    // The wanted samples were given as "x", then "a", but the result follows the project's
    // datasets: S1 with "a", then S2 with "x". "b" was not asked for and is left out.
    EXPECT_EQ(copies[0]->samples, (std::vector<SamplePtr>{source->samples[0]}));
    EXPECT_EQ(copies[1]->samples.front()->sample_id, QStringLiteral("x"));
    // Datasets with no wanted sample are left out altogether, so no samples gives no datasets and
    // not two empty ones.
    EXPECT_TRUE(filtered_datasets_for_samples(*project, {}, {}).empty());
}

TEST(SampleContextOverrides, OnlyALocalContextReadsItsOverrides)
{
    DiagramInstance instance{.id = "d"};
    Record overrides = Record::object();
    overrides["s1"] = sample_style_override_to_config(SampleStyleOverride{.draw_line = true});
    overrides[""] = sample_style_override_to_config(SampleStyleOverride{.draw_line = true});
    overrides["s2"] = Record::object();
    instance.config["localSampleStyleOverrides"] = overrides;
    // The overrides are stored already, but nothing marks the instance as local yet, so they are
    // ignored. Setting isIndependentDiagramCopy below is the one change that makes them readable.
    EXPECT_TRUE(local_sample_style_overrides(&instance).empty());
    EXPECT_TRUE(local_sample_style_overrides(nullptr).empty());
    instance.config["isIndependentDiagramCopy"] = true;
    const auto read = local_sample_style_overrides(&instance);
    // Empty overrides are read as stored; an empty id is skipped.
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read.at("s1").draw_line, std::optional<bool>(true));
    EXPECT_TRUE(read.at("s2").is_empty());
}

TEST_F(SampleContext, AViewKeepsTheGlobalFilterItFirstSaw)
{
    project->active_sample_filter_preset_id = BUILTIN_TAS_BASALT;
    // Both the preset id and its rules are set, because the View takes a copy of each.
    project->sample_filter_config = sample_filter_config_for_id(*project, BUILTIN_TAS_BASALT);
    host.page = &view_page;
    controller->refresh_page(&view_page);
    EXPECT_EQ(view->config.value(USE_LOCAL_SAMPLE_FILTER_KEY.toStdString(), false), true);
    EXPECT_EQ(view->config.value(LOCAL_SAMPLE_FILTER_PRESET_ID_KEY.toStdString(), std::string()),
              BUILTIN_TAS_BASALT.toStdString());
    // A copy by value, taken before the global filter is reset, so the later comparison would show
    // any rewrite of the View's config.
    const Record copy = view->config.at(LOCAL_SAMPLE_FILTER_CONFIG_KEY.toStdString());

    // A later global choice reaches ordinary pages only.
    project->active_sample_filter_preset_id.reset();
    project->sample_filter_config = SampleFilterConfig();
    // The View already has its local filter, so this refresh must leave it alone. Copying again
    // would replace its rules with the empty global ones.
    controller->refresh_page(&view_page);
    EXPECT_EQ(view->config.at(LOCAL_SAMPLE_FILTER_CONFIG_KEY.toStdString()), copy);
    EXPECT_EQ(get_effective_sample_filter_config(*project, view.get()),
              sample_filter_config_for_id(*project, BUILTIN_TAS_BASALT));

    // Ordinary diagrams get nothing written.
    DiagramInstance& tas = *host.instances[&ordinary_page];
    ensure_instance_sample_filter_scope(*project, &tas);
    EXPECT_FALSE(tas.config.contains(USE_LOCAL_SAMPLE_FILTER_KEY.toStdString()));
    // A View without a global definition takes an empty copy and no id.
    ensure_instance_sample_filter_scope(*project, other_view.get());
    // other_view is first handled after the global filter was reset, so it gets a config but no
    // preset id, while view1 still holds the earlier choice.
    EXPECT_TRUE(other_view->config.contains(LOCAL_SAMPLE_FILTER_CONFIG_KEY.toStdString()));
    EXPECT_FALSE(other_view->config.contains(LOCAL_SAMPLE_FILTER_PRESET_ID_KEY.toStdString()));
}

namespace {

// Categories by sample id; anything else falls in no category (empty text).
class CategoryLookup : public GroupStyleSource {
public:
    // Names are returned as stored, blanks included, so trimming " Basalt " is left to the
    // function under test.
    std::map<QString, QString> categories;
    const GroupStyle* style_for(const QString&) const override { return nullptr; }
    // Says that category_for_sample can be asked. A source that does not override this, like
    // NoLookup below, yields no ids at all, even for "Samples".
    bool offers_category_for_sample() const override { return true; }
    QString category_for_sample(const Sample& sample) const override
    {
        const auto it = categories.find(sample.sample_id);
        return it == categories.end() ? QString() : it->second;
    }
};

}  // namespace

TEST_F(SampleContext, LegendCategorySelectsItsSamplesInTheActiveContext)
{
    CategoryLookup lookup;
    lookup.categories = {{"a", " Basalt "}, {"b", "Andesite"}, {"c", "Basalt"}};
    const std::vector<SamplePtr> listed = project->all_samples();
    // Canonical names on both sides: blanks do not count, no category is "Samples".
    EXPECT_EQ(sample_ids_in_legend_category(listed, lookup, "Basalt"), (QSet<QString>{"a", "c"}));
    EXPECT_EQ(sample_ids_in_legend_category(listed, lookup, ""), (QSet<QString>{"x"}));
    // With an empty lookup none of the four samples has a category, so they all fall under
    // "Samples".
    EXPECT_EQ(sample_ids_in_legend_category(listed, CategoryLookup{}, "Samples").size(), 4);
    struct NoLookup : GroupStyleSource {
        const GroupStyle* style_for(const QString&) const override { return nullptr; }
    };
    EXPECT_TRUE(sample_ids_in_legend_category(listed, NoLookup{}, "Samples").isEmpty());

    // Nothing to select leaves everything as it was.
    controller->set_shared_selection({"b"});
    // The false result comes with no side effects: the old selection is kept and the legend row
    // stays selected.
    EXPECT_FALSE(controller->select_legend_category_samples({}));
    EXPECT_EQ(controller->shared_selection(), (QSet<QString>{"b"}));
    EXPECT_EQ(host.legend_clears, 0);

    // In a View only its own samples are selected; the legend row goes, the table follows.
    host.page = &view_page;
    // "c" lies outside view1 and is dropped. The result is true because "a" remains to be
    // selected.
    EXPECT_TRUE(controller->select_legend_category_samples({"a", "c"}));
    EXPECT_EQ(view->selected_sample_ids, (QStringList{"a"}));
    EXPECT_EQ(controller->shared_selection(), (QSet<QString>{"b"}));
    EXPECT_EQ(host.legend_clears, 1);
    EXPECT_EQ(host.table_writes.last(), (QSet<QString>{"a"}));
    EXPECT_EQ(host.highlights[&view_page], (QSet<QString>{"a"}));
    EXPECT_EQ(controller->style_target(), ContextStyleTarget::SAMPLE_SELECTION);
}

TEST(SampleContextRows, ConsecutiveRowRuns)
{
    using Runs = std::vector<std::pair<int, int>>;
    // Each pair holds the first and last row of a run, both inclusive, so 3, 4, 5 becomes {3, 5}.
    EXPECT_EQ(consecutive_row_runs({3, 4, 5, 9, 10}), (Runs{{3, 5}, {9, 10}}));
    // Input may be unsorted and hold duplicates: 10, 9, 3, 3 is read as 3, 9, 10, and a single row
    // gives a run that starts and ends on itself.
    EXPECT_EQ(consecutive_row_runs({10, 9, 3, 3}), (Runs{{3, 3}, {9, 10}}));
    EXPECT_TRUE(consecutive_row_runs({}).empty());
}

TEST_F(SampleContext, AViewsValidIdsFollowItsSamplesBetweenOperations)
{
    host.page = &view_page;
    controller->set_current_selection({"a", "L1"});
    EXPECT_EQ(view->selected_sample_ids, (QStringList{"a"}));
    // A local copy joins the View: the next operation sees it.
    view->local_datasets = {
        make_dataset(Dataset{.name = "local", .id = "local", .samples = {sample("L1", "local")}})};
    // The same call as before now keeps "L1", although nothing told the controller that the View
    // had gained a dataset. Valid ids remembered from the first call would have dropped it.
    controller->set_current_selection({"a", "L1"});
    EXPECT_EQ(view->selected_sample_ids, (QStringList{"L1", "a"}));
    // A sample whose id changes in place is looked up by its new id.
    view->local_datasets.front()->samples.front()->sample_id = QStringLiteral("L2");
    EXPECT_EQ(controller->valid_ids_for_instance(*view), (QSet<QString>{"a", "b", "L2"}));
    // Another View resolves its own samples.
    EXPECT_EQ(controller->valid_ids_for_instance(*other_view), (QSet<QString>{"a", "b", "c", "x"}));
    // Asked again after another View, to show that the answer for other_view does not stand in for
    // this one.
    EXPECT_EQ(controller->valid_ids_for_instance(*view), (QSet<QString>{"a", "b", "L2"}));
}
