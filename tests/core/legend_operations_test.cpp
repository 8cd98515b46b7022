/*
 * Exercises the legend code of the core: default category styles, column checks, creating,
 * changing and deleting schemes, saved legends, kept summaries and sample assignments. The tests
 * build small in-memory projects through two helpers and keep the sample pointers they passed in,
 * so an edit made by the legend code shows directly on those samples. Much of the checking is by
 * position, since categories come out in order of first appearance among the samples listed. The
 * later tests compare the kept results with a plain recount or a direct lookup, and use pointer
 * identity to tell a kept result from one worked out again.
 */
#include "core/errors.h"
#include "core/legend_operations.h"
#include "core/legend_saved.h"
#include "core/project.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>

using namespace varonite;

namespace {

// The id doubles as the sample's name, so a legend classified by the "name" column yields ids as
// its categories; a later test relies on that.
SamplePtr sample(const QString& id, const QString& group = QString(), const QString& unit = QString())
{
    return make_sample(Sample{.name = id, .sample_id = id, .unit = unit, .group = group});
}

// The samples are shared, not copied: after an operation on the project the tests read the result
// from the pointers they still hold. The one dataset keeps the order of the vector, which decides
// the order of categories.
Project project_of(std::vector<SamplePtr> samples)
{
    return Project({.datasets = {make_dataset(Dataset{.name = "A", .samples = std::move(samples)})}});
}

}  // namespace

TEST(LegendDetection, DefaultStylesAndOrder)
{
    GroupStyleMap existing;
    // The existing orders leave a gap (0 and 3) to show that new categories continue after the
    // highest order, not after the count: B gets 4 and C gets 5.
    existing["Samples"] = deterministic_group_style("Samples", 0);
    existing["A"] = deterministic_group_style("A", 3);
    // The blank name stands for "Samples", which already has a style, so it adds no fifth key.
    // Existing entries come first in their own order, then B and C as listed.
    const GroupStyleMap result = apply_default_category_styles({"B", " ", "A", "C"}, &existing);
    QStringList keys;
    for (const auto& [k, v] : result) keys.append(k);
    EXPECT_EQ(keys, (QStringList{"Samples", "A", "B", "C"}));
    EXPECT_EQ(result.at("B").order, 4);
    EXPECT_EQ(result.at("C").order, 5);
    // Without existing styles A gets order 1 although it is listed first, and "Samples" has its
    // fixed blue wherever it stands in the list.
    const GroupStyleMap fresh = apply_default_category_styles({"A", "Samples", "B"});
    EXPECT_EQ(fresh.at("A").order, 1);
    EXPECT_EQ(fresh.at("Samples").marker_color, "#2563eb");
    EXPECT_EQ(fresh.at("B").marker_shape, "square");
}

TEST(LegendDetection, OrderVisibilityAndNarrowerUniverse)
{
    // The units appear as A, C, B, which differs from both the alphabetical order and the order
    // chosen below, so each expected list can come from one source only.
    auto a = sample("s1", "", "A");
    auto c = sample("s2", "", "C");
    auto b = sample("s3", "", "B");
    Project p = project_of({a, c, b});
    LegendScheme scheme{.id = "u", .name = "Units", .classification_column = "unit"};
    // The chosen order names just B and A. The update keeps that part and appends the category it
    // lacks, giving B, A, C, while `categories` stays in order of appearance.
    scheme.category_order = {"B", "A"};
    // Visibility is set before a style for A exists; the update has to carry it into the style it
    // creates.
    scheme.visibility_by_category["A"] = false;
    update_legend_scheme_categories_for_scheme(p, scheme);
    EXPECT_EQ(scheme.categories, (QStringList{"A", "C", "B"}));
    EXPECT_EQ(scheme.category_order, (QStringList{"B", "A", "C"}));
    EXPECT_FALSE(scheme.category_styles.at("A").visible_in_legend);
    // Copied by value, so that it can be compared once C has dropped out of the lists and come
    // back.
    const GroupStyle c_style = scheme.category_styles.at("C");

    // Over fewer samples the absent categories leave the lists only.
    const std::vector<SamplePtr> narrow = {a};
    update_legend_scheme_categories_for_scheme(p, scheme, &narrow);
    EXPECT_EQ(scheme.category_order, QStringList{"A"});
    ASSERT_TRUE(scheme.category_styles.find("C") != scheme.category_styles.end());
    // Back over the whole project, C must return with the very style it had, and A must still be
    // hidden. Dropping styles along with absent categories would lose a user's choices whenever a
    // narrower list was shown.
    update_legend_scheme_categories_for_scheme(p, scheme);
    EXPECT_EQ(scheme.category_styles.at("C"), c_style);
    EXPECT_FALSE(scheme.category_is_visible("A"));

    // Mode "none" does not survive an update: the scheme becomes a manual one with an assignment
    // for each of the three samples, and as they have no group they share the category "Samples".
    LegendScheme none{.id = "n", .name = "N", .classification_mode = "none"};
    update_legend_scheme_categories_for_scheme(p, none);
    EXPECT_EQ(none.classification_mode, "manual");
    EXPECT_EQ(none.categories, QStringList{"Samples"});
    EXPECT_EQ(none.sample_group_assignments.size(), 3u);
    EXPECT_THROW(update_legend_scheme_categories(p, "missing"), MissingKeyError);
}

TEST(LegendDetection, ColumnSuitabilityAndWarnings)
{
    std::vector<SamplePtr> samples;
    for (int i = 0; i < 20; ++i) {
        auto s = sample(QStringLiteral("s%1").arg(i));
        // Ten distinct numbers against eleven over the same twenty samples: the first still counts
        // as categorical and the second as continuous, which pins the limit from both sides.
        s->extra_values["Num10"] = QString::number(i % 10);
        s->extra_values["Num11"] = QString::number(i % 11);
        s->extra_values["Words"] = QStringLiteral("w%1").arg(i % 3);
        // Two samples stay without a lithology, which is the count the warning has to report.
        s->lithology = i < 2 ? QString() : QStringLiteral("L");
        s->chemistry["SiO2"] = i;
        samples.push_back(s);
    }
    Project p = project_of(samples);
    EXPECT_TRUE(legend_column_is_categorical(p, "Num10"));
    EXPECT_FALSE(legend_column_is_categorical(p, "Num11"));
    EXPECT_FALSE(legend_column_is_categorical(p, "SiO2"));
    // None of these samples is given an "Edad" or a "Nothing" value, yet the first column is
    // accepted and the second refused, so the answer does not rest on the values alone.
    EXPECT_TRUE(legend_column_is_categorical(p, "Edad"));
    EXPECT_FALSE(legend_column_is_categorical(p, "Nothing"));
    EXPECT_EQ(legend_column_warning(p, QString()), "Choose a classification column.");
    EXPECT_EQ(legend_column_warning(p, QString("Num11")), "Column 'Num11' appears to be numeric or continuous.");
    EXPECT_EQ(legend_column_warning(p, QString("Words")), "");
    EXPECT_EQ(legend_column_warning(p, QString("lithology")), "2 samples have empty values and will be shown as Unclassified.");
    // An empty group is reported under the name "Samples", where other columns say "Unclassified".
    EXPECT_EQ(legend_column_warning(p, QString("groups")), "20 samples have empty values and will be shown as Samples.");

    std::vector<SamplePtr> many;
    // Each sample gets a group of its own, so the number of categories equals the number of
    // samples: 51 gives the warning, and removing one sample leaves 50, which does not.
    for (int i = 0; i < 51; ++i) {
        auto s = sample(QStringLiteral("m%1").arg(i), QStringLiteral("G%1").arg(i));
        many.push_back(s);
    }
    Project big = project_of(many);
    EXPECT_EQ(legend_column_warning(big, QString("groups")), "Column 'groups' has 51 categories; the legend may be too large.");
    // The removal also checks that the warning is worked out from the samples now present and not
    // from an earlier answer for the same column.
    big.remove_samples({many.back()});
    EXPECT_EQ(legend_column_warning(big, QString("groups")), "");
}

TEST(LegendSchemes, CreateActivateDelete)
{
    Project p = project_of({sample("s1", "Basalt", "U1"), sample("s2", "", "U2")});
    // "Unidad" is read as the unit column, as the categories U1 and U2 show, but the spelling
    // passed in is kept for the name and enters the id.
    auto unit = create_legend_scheme_from_column(p, "Unidad");
    EXPECT_EQ(unit->name, "Unidad");
    EXPECT_EQ(unit->id, stable_project_id("legend-scheme", {"Unidad", "Unidad"}));
    EXPECT_EQ(unit->categories, (QStringList{"U1", "U2"}));
    // The first spelling of the key is present but empty. It must not hide the second one, so the
    // supergroup column ends up as "Edad".
    Record options = {{"supergroup_column", ""}, {"superGroupColumn", "Edad"}};
    EXPECT_EQ(create_legend_scheme_from_column(p, "unit", &options)->supergroup_column, QString("Edad"));
    EXPECT_EQ(create_legend_scheme_from_column(p, "")->name, "Legend scheme");

    // "ghost" belongs to no sample. Its assignment is kept, hence two entries, but its text Y
    // becomes no category; s2 has no assignment and falls under "Samples".
    OrderedMap<QString, QString> assignments = {{"s1", "X"}, {"ghost", "Y"}};
    auto manual = create_manual_legend_scheme(p, QString("  "), {.assignments = &assignments});
    EXPECT_EQ(manual->name, "Manual legend");
    EXPECT_EQ(manual->sample_group_assignments.size(), 2u);
    EXPECT_EQ(manual->categories, (QStringList{"X", "Samples"}));
    auto unclassified = create_unclassified_legend_scheme(p);
    // The accented letter is written as a UTF-16 escape, so the expected text does not depend on
    // how the compiler reads the source file's encoding.
    EXPECT_EQ(unclassified->name, QString::fromUtf16(u"Sin clasificaci\u00f3n"));
    EXPECT_EQ(unclassified->categories, QStringList{"Samples"});

    // Written as try and catch because the message is checked as well as the type. FAIL() returns
    // from the test if nothing is thrown.
    try {
        create_legend_scheme_from_current_legend(p, "  ");
        FAIL();
    } catch (const InvalidValueError& e) {
        EXPECT_EQ(e.message(), "Legend scheme name cannot be empty.");
    }
    // From a column-classified legend each sample keeps the category it is drawn with.
    p.set_active_legend_scheme(unit->id);
    p.get_legend_scheme(unit->id)->visibility_by_category["U2"] = false;
    auto frozen = create_legend_scheme_from_current_legend(p, "Frozen");
    EXPECT_EQ(frozen->classification_mode, "manual");
    EXPECT_EQ(frozen->classification_column, "Unidad");
    EXPECT_EQ(frozen->sample_group_assignments.at("s1"), "U1");
    EXPECT_EQ(frozen->sample_group_assignments.at("s2"), "U2");
    EXPECT_FALSE(frozen->visibility_by_category.at("U2"));
    // The frozen scheme must own its styles: recolouring U1 here may not reach the scheme it was
    // taken from.
    frozen->category_styles["U1"].marker_color = "#000000";
    EXPECT_NE(unit->category_styles.at("U1").marker_color, "#000000");
    // The default legend is made active again first, so the next copy is taken from it and no
    // longer from the unit legend.
    p.set_active_legend_scheme(DEFAULT_LEGEND_SCHEME_ID);
    auto copy = create_legend_scheme_from_current_legend(p, "Copy", QString(DEFAULT_LEGEND_SCHEME_ID));
    EXPECT_EQ(copy->id, stable_project_id("legend-scheme", {"Copy", "manual-groups-copy"}));

    try {
        delete_legend_scheme(p, DEFAULT_LEGEND_SCHEME_ID);
        FAIL();
    } catch (const InvalidValueError& e) {
        EXPECT_EQ(e.message(), "The compatibility Groups legend cannot be deleted");
    }
    // Deleting an unknown scheme is answered with an empty set, unlike refreshing the categories
    // of an unknown one, which throws.
    EXPECT_TRUE(delete_legend_scheme(p, "nope").isEmpty());
    // The unit legend is made the diagram's own legend and the active legend at once. Deleting it
    // has to repair both references, or the project would point at a scheme it no longer has.
    p.diagram_instances.at("tas-main")->legend_mode = LEGEND_MODE_SPECIFIC;
    p.diagram_instances.at("tas-main")->specific_legend_scheme_id = unit->id;
    p.set_active_legend_scheme(unit->id);
    // The returned set names the diagram that had to be changed. It goes back to global mode and
    // to the default scheme, which also becomes the active one.
    EXPECT_EQ(delete_legend_scheme(p, unit->id), QSet<QString>{"tas-main"});
    EXPECT_EQ(p.active_legend_scheme_id, DEFAULT_LEGEND_SCHEME_ID);
    EXPECT_EQ(p.diagram_instances.at("tas-main")->legend_mode, "global");
    EXPECT_EQ(p.diagram_instances.at("tas-main")->legend_scheme_id, DEFAULT_LEGEND_SCHEME_ID);
}

TEST(LegendSchemes, ChangeAffectsDiagram)
{
    Project p;
    Record global = {{"legend_mode", "global"}};
    Record specific = {{"legend_mode", "specific"}, {"specific_legend_scheme_id", "mine"}};
    // With an empty scheme id, a global change reaches even a diagram that has a legend of its
    // own. Two lines down the same diagram is left alone once the change names scheme "x".
    EXPECT_TRUE(legend_scheme_change_affects_diagram(p, &specific, QString(), QString("global_scheme")));
    // The kind of change is compared without regard to case or surrounding spaces.
    EXPECT_TRUE(legend_scheme_change_affects_diagram(p, &global, QString("x"), QString("  GLOBAL_SCHEME ")));
    EXPECT_FALSE(legend_scheme_change_affects_diagram(p, &specific, QString("x"), QString("global_scheme")));
    // Without a kind of change the ids decide: a specific diagram reacts to its own scheme "mine",
    // a global one to the default scheme, and neither mode borrows the other's answer.
    EXPECT_TRUE(legend_scheme_change_affects_diagram(p, &specific, QString("mine")));
    EXPECT_TRUE(legend_scheme_change_affects_diagram(p, &global, QString(DEFAULT_LEGEND_SCHEME_ID)));
    EXPECT_FALSE(legend_scheme_change_affects_diagram(p, &specific, QString(DEFAULT_LEGEND_SCHEME_ID)));
}

TEST(LegendAssignments, MaterialiseApplyAndClear)
{
    auto s1 = sample("s1", "G", "U1");
    auto s2 = sample("s2", "Keep", "U2");
    // Only s1 has an age. s2 shows what happens to a sample without a supergroup value: its
    // category U2 gets "Unclassified".
    s1->extra_values["Edad"] = "Old";
    Project p = project_of({s1, s2});
    LegendScheme scheme{.id = "u", .name = "u", .classification_column = "unit", .supergroup_column = QString("Edad")};
    update_legend_scheme_categories_for_scheme(p, scheme);
    // s1 is listed twice but gets one assignment. Becoming manual also moves the supergroups from
    // the column into the category styles, so the column can be cleared without losing them: U1
    // keeps "Old".
    materialize_legend_scheme_as_manual(scheme, {s1, s1, s2});
    EXPECT_EQ(scheme.classification_mode, "manual");
    EXPECT_EQ(scheme.classification_column, "groups");
    EXPECT_FALSE(scheme.supergroup_column.has_value());
    EXPECT_EQ(scheme.sample_group_assignments.size(), 2u);
    EXPECT_EQ(scheme.category_styles.at("U1").supergroup, QString("Old"));
    EXPECT_EQ(scheme.category_styles.at("U2").supergroup, QString("Unclassified"));

    LegendScheme partial{.id = "m", .name = "m", .classification_mode = "manual"};
    partial.sample_group_assignments["s1"] = "New";
    // Applying the assignments rewrites sample groups, so the cache generation has to rise;
    // otherwise summaries worked out from the old groups could still be handed out.
    const auto generation = p.legend_cache_generation();
    EXPECT_EQ(apply_legend_scheme_group_assignments(p, partial), QSet<QString>{"s1"});
    EXPECT_EQ(s1->group, "New");
    EXPECT_EQ(s2->group, "Keep");  // unassigned samples keep their group
    EXPECT_GT(p.legend_cache_generation(), generation);
    // The new group also needs a style in the project, which did not know "New" before.
    EXPECT_TRUE(p.group_styles.find("New") != p.group_styles.end());

    // s1 overrides shape and colour, s2 colour alone, to separate the clearing of one attribute
    // from the dropping of an override that has become empty.
    s1->set_marker_style(QString("square"), QString("#ff0000"));
    s2->set_marker_style(std::nullopt, QString("#00ff00"));
    LegendScheme groups{.id = "g", .name = "g"};
    // Both samples are passed, but only s1 is in category "New", so s2's colour must survive this
    // call. It is cleared two lines down through its own category.
    EXPECT_EQ(clear_legend_category_override_attributes({s1, s2}, groups, "New", {"marker_color"}), QSet<QString>{"s1"});
    EXPECT_EQ(*s1->style_override->marker_shape, "square");
    EXPECT_EQ(clear_legend_category_override_attributes({s1, s2}, groups, "Keep", {"marker_color"}), QSet<QString>{"s2"});
    // With its only attribute gone the whole override is removed, not left behind as an empty one.
    EXPECT_FALSE(s2->style_override.has_value());
    // Given a separate map of overrides, the call works on that map in place of the samples' own.
    // The map is empty, so no id is returned and s1 keeps its square.
    OrderedMap<QString, SampleStyleOverride> local;
    EXPECT_TRUE(clear_legend_category_override_attributes({s1}, groups, "New", {"marker_shape"}, &local).isEmpty());
    EXPECT_TRUE(s1->style_override->marker_shape.has_value());
}

TEST(LegendCategories, Deletion)
{
    auto s1 = sample("s1", "Basalt");
    auto s2 = sample("s2", "Dacite", "U1");
    Project p = project_of({s1, s2});
    // A blank category name is a no-op with an empty result, not an error.
    EXPECT_TRUE(delete_legend_scheme_category(p, DEFAULT_LEGEND_SCHEME_ID, "  ").isEmpty());
    // The name is trimmed before it is matched. Deleting a group empties the group of its samples,
    // so s1 now counts as "Samples", and as the first sample it puts that category in front of
    // "Dacite".
    EXPECT_EQ(delete_legend_scheme_category(p, DEFAULT_LEGEND_SCHEME_ID, " Basalt "), QSet<QString>{"s1"});
    EXPECT_EQ(s1->group, "");
    EXPECT_TRUE(p.group_styles.find("Basalt") == p.group_styles.end());
    EXPECT_EQ(p.legend_schemes.at(DEFAULT_LEGEND_SCHEME_ID)->categories, (QStringList{"Samples", "Dacite"}));

    OrderedMap<QString, QString> assignments = {{"s1", "X"}, {"s2", "Y"}};
    auto manual = create_manual_legend_scheme(p, QString("M"), {.assignments = &assignments});
    // In a manual scheme the deletion works on the assignments: s1 falls back to "Samples", and
    // the samples' own groups are not touched, as s2 still being "Dacite" shows.
    EXPECT_EQ(delete_legend_scheme_category(p, manual->id, "X"), QSet<QString>{"s1"});
    EXPECT_EQ(manual->categories, (QStringList{"Samples", "Y"}));
    EXPECT_EQ(s2->group, "Dacite");

    // The categories of a column legend are the column's values, so one of them cannot be deleted
    // on its own. The refusal must come before anything is changed: U1 still has its style
    // afterwards.
    auto column = create_legend_scheme_from_column(p, "unit");
    try {
        delete_legend_scheme_category(p, column->id, "U1");
        FAIL();
    } catch (const InvalidValueError& e) {
        EXPECT_EQ(e.message(), "Category 'U1' comes from the column 'unit' and cannot be deleted.");
    }
    EXPECT_TRUE(column->category_styles.find("U1") != column->category_styles.end());
    EXPECT_THROW(delete_legend_scheme_category(p, "missing", "U1"), MissingKeyError);
}

TEST(SavedLegends, RecordCreateCopyApply)
{
    Project p = project_of({sample("s1", "Basalt"), sample("s2", "")});
    // The name is trimmed before the id is derived from it, so "  Mine " and "Mine" lead to the
    // same id.
    auto saved = create_saved_legend_from_current_legend(p, "  Mine ");
    EXPECT_EQ(saved->name, "Mine");
    EXPECT_EQ(saved->id, stable_project_id("saved-legend", {"Mine"}));
    // The ungrouped s2 gets an assignment too, so the saved legend covers both samples of the
    // project.
    EXPECT_EQ(saved->legend_scheme.sample_group_assignments.size(), 2u);
    EXPECT_FALSE(saved->legend_scheme.is_default);
    EXPECT_THROW(create_saved_legend_from_scheme(p, saved->legend_scheme, " "), InvalidValueError);

    // The keys are compared as a list because their order is part of the written form. The scheme
    // is written under two spellings of its key.
    const Record written = saved_legend_to_config(*saved);
    QStringList keys;
    for (auto it = written.begin(); it != written.end(); ++it) keys.append(QString::fromStdString(it.key()));
    EXPECT_EQ(keys, (QStringList{"id", "name", "legend_scheme", "legendScheme", "sourceDiagramId", "sourceContextType",
                                 "createdAt", "updatedAt"}));
    EXPECT_EQ(saved_legend_from_config(written).id, saved->id);
    // A null record is not an error; it yields a legend with fallback ids. An empty name is
    // likewise replaced by "Saved legend".
    const SavedLegend blank = saved_legend_from_config(Record(nullptr));
    EXPECT_EQ(blank.id, "saved-legend");
    EXPECT_EQ(blank.legend_scheme.id, "saved-legend-scheme");
    EXPECT_EQ(saved_legend_from_config(Record{{"name", ""}}).name, "Saved legend");

    // The copy is fitted to the given sample ids: "new", unknown to the saved legend, still gets
    // an entry, with an empty text.
    const LegendScheme copied = legend_scheme_copy_from_saved_legend(*saved, "c", std::nullopt, QStringList{"s1", "new"});
    EXPECT_EQ(copied.sample_group_assignments.at("new"), "");
    auto [applied, changed] = apply_saved_legend_to_project(p, saved->id);
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_EQ(p.active_legend_scheme_id, applied->id);
    // Applying the same saved legend a second time must end on the same scheme id, not on a second
    // copy with another one.
    apply_saved_legend_to_project(p, saved->id);
    EXPECT_EQ(p.active_legend_scheme_id, applied->id);
    try {
        apply_saved_legend_to_project(p, "nope");
        FAIL();
    } catch (const MissingKeyError& e) {
        EXPECT_EQ(e.message(), "Unknown saved legend: nope");
    }
}

TEST(LegendTiming, MessageForm)
{
    // The time is passed in seconds and printed in milliseconds with three decimals, so 0.000412
    // becomes 0.412. The details follow as key=value pairs in the order given.
    EXPECT_EQ(core_performance_message("update legend scheme categories", 0.000412,
                                       {{"scheme", "scheme-1"}, {"categories", "4"}}),
              "update legend scheme categories: 0.412 ms scheme=scheme-1 categories=4");
    EXPECT_EQ(core_performance_message("label", 0.0), "label: 0.000 ms");
}

namespace {

// A manual scheme's summary as it was worked out at every call before it was kept:
// each listed sample's id looked up as text in the assignments, an id seen before
// skipped, categories counted in order of first appearance.
CategoryCounts counted_by_text(const std::vector<SamplePtr>& samples, const SampleAssignments& assignments)
{
    CategoryCounts counts;
    QSet<QString> seen;
    for (const SamplePtr& s : samples) {
        // Duplicates are told by id, not by pointer: two Sample objects with the same id count
        // once, at the place of the first.
        if (seen.contains(s->sample_id)) continue;
        seen.insert(s->sample_id);
        const auto it = assignments.find(s->sample_id);
        // A missing, an empty and a blank assignment all become "Samples" here, and padding is
        // removed, so "  A " counts as "A".
        const QString category = canonical_group_name(it == assignments.end() ? QString() : it->second);
        // A linear search over a plain list keeps the order of first appearance, which the callers
        // compare along with the numbers.
        const auto counted = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == category; });
        if (counted == counts.end())
            counts.emplace_back(category, 1);
        else
            ++counted->second;
    }
    return counts;
}

// Joins the ordered category list with the counts kept beside it, so one comparison covers both
// the order and the numbers.
CategoryCounts counts_of(const LegendSchemeSummary& summary)
{
    CategoryCounts counts;
    for (const QString& category : summary.categories) counts.emplace_back(category, summary.category_counts.at(category));
    return counts;
}

}  // namespace

TEST(LegendSummaries, ManualSummaryIsThePerTextOne)
{
    // Two datasets, one id in both, a padded and an empty assignment, a sample without
    // one and an assignment of no sample.
    auto s1 = sample("s1"), s2 = sample("s2"), s3 = sample("s3"), s4 = sample("s4"), s5 = sample("s5");
    // A second Sample object with the id of s1, placed in the other dataset: over the whole
    // project it must not raise the count of B.
    auto again = sample("s1"), s6 = sample("s6");
    Project p({.datasets = {make_dataset(Dataset{.name = "A", .samples = {s1, s2, s3, s4, s5}}),
                            make_dataset(Dataset{.name = "B", .samples = {again, s6}})}});
    LegendScheme scheme{.id = "m", .name = "Hand", .classification_mode = "manual"};
    for (const auto& [id, category] : std::vector<std::pair<QString, QString>>{
             {"s1", "B"}, {"s2", "  A "}, {"s3", ""}, {"ghost", "Z"}, {"s5", "B"}, {"s6", "C"}})
        scheme.sample_group_assignments.insert_or_assign(id, category);

    const std::vector<SamplePtr> all = p.all_samples();
    const struct {
        const char* name;
        std::vector<SamplePtr> samples;
    } lists[] = {
        {"every sample in order", all},
        {"backwards, fewer", {s6, s5, s4, s1}},
        {"one sample twice and an id twice", {s2, s2, again, s1, s6}},
        {"out of order", {s5, s1, s3, s2}},
        {"in order, fewer", {s1, s3, s6}},
        {"a sample without an assignment twice", {s4, s1, s4, s2}},
        {"the same, out of order", {s4, s2, s1, s4, s2, again}},
        {"none", {}},
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(list.name);
        const auto summary = legend_summary_for_scheme(p, scheme, &list.samples);
        const CategoryCounts expected = counted_by_text(list.samples, scheme.sample_group_assignments);
        EXPECT_EQ(counts_of(*summary), expected);
        // Without a supergroup column the summary still has one supergroup entry, keyed by no
        // value and holding the full counts, while the list of supergroup names stays empty.
        ASSERT_EQ(summary->supergroup_categories.size(), 1u);
        EXPECT_FALSE(summary->supergroup_categories[0].first.has_value());
        EXPECT_EQ(summary->supergroup_categories[0].second, expected);
        EXPECT_TRUE(summary->supergroups.isEmpty());
    }
    // Every sample of the project when no list is given.
    EXPECT_EQ(counts_of(*legend_summary_for_scheme(p, scheme)), counted_by_text(all, scheme.sample_group_assignments));
    // Worked out by hand, so the reference count is checked too: s1 and s5 give B, s2 gives A, s3
    // (empty) and s4 (no assignment) give "Samples", and s6 gives C. The Z of "ghost" does not
    // appear.
    EXPECT_EQ(counts_of(*legend_summary_for_scheme(p, scheme)),
              (CategoryCounts{{"B", 2}, {"A", 1}, {"Samples", 2}, {"C", 1}}));
    update_legend_scheme_categories_for_scheme(p, scheme);
    EXPECT_EQ(scheme.categories, (QStringList{"B", "A", "Samples", "C"}));
}

TEST(LegendSummaries, ManualSummaryOfManySamplesIsThePerTextOne)
{
    // Enough samples for their entries to be looked up in several stretches side by
    // side: assignments in the reverse order, some padded, some empty, some missing;
    // the list repeats samples at its end.
    std::vector<SamplePtr> samples;
    for (int i = 0; i < 140000; ++i) samples.push_back(sample(QStringLiteral("s%1").arg(i)));
    Project p = project_of(samples);
    LegendScheme scheme{.id = "m", .name = "Many", .classification_mode = "manual"};
    for (int i = 139999; i >= 0; --i) {
        // Every tenth sample has no assignment at all, which must count the same as the empty
        // texts of the next line.
        if (i % 10 == 3) continue;
        // Blocks of a thousand neighbouring samples share one of nine categories, C0 to C8. Where
        // a number divides by both 11 and 13 the text is only spaces, which is "Samples" again.
        const QString category = i % 11 == 0 ? QString() : QStringLiteral("C%1").arg((i / 1000) % 9);
        scheme.sample_group_assignments.insert_or_assign(QStringLiteral("s%1").arg(i),
                                                         i % 13 == 0 ? QStringLiteral(" %1 ").arg(category) : category);
    }
    // Reversed, the list runs the way the assignments were inserted, while `samples` runs against
    // it. The 5000 repeated at the end have been seen already and must add nothing.
    std::vector<SamplePtr> listed(samples.rbegin(), samples.rend());
    listed.insert(listed.end(), samples.begin(), samples.begin() + 5000);
    for (const std::vector<SamplePtr>* list : {&listed, &samples}) {
        const auto summary = legend_summary_for_scheme(p, scheme, list);
        EXPECT_EQ(counts_of(*summary), counted_by_text(*list, scheme.sample_group_assignments));
    }
}

TEST(LegendSummaries, KeptUntilTheSamplesTheListOrTheSchemeChange)
{
    auto s1 = sample("s1", "G1"), s2 = sample("s2", "G2"), s3 = sample("s3", "G1");
    Project p = project_of({s1, s2, s3});
    OrderedMap<QString, QString> hand{{"s1", "A"}, {"s2", "B"}, {"s3", "A"}};
    const LegendSchemePtr scheme = create_manual_legend_scheme(p, QString("Hand"), {.assignments = &hand});
    // Held for the whole test: while this pointer lives no other summary can take its address, so
    // an equal address below really means the same object.
    const auto first = legend_summary_for_scheme(p, *scheme);
    EXPECT_EQ(counts_of(*first), (CategoryCounts{{"A", 2}, {"B", 1}}));

    // The same scheme (or a copy of it) over the same samples, in a list of its own or
    // none: worked out once.
    EXPECT_EQ(legend_summary_for_scheme(p, *scheme).get(), first.get());
    const LegendScheme copy = *scheme;
    EXPECT_EQ(legend_summary_for_scheme(p, copy).get(), first.get());
    const std::vector<SamplePtr> listed = p.all_samples();
    EXPECT_EQ(legend_summary_for_scheme(p, *scheme, &listed).get(), first.get());
    // Refreshing the categories rewrites lists and styles but not the assignments, so the kept
    // summary stays valid.
    update_legend_scheme_categories_for_scheme(p, *scheme);
    EXPECT_EQ(legend_summary_for_scheme(p, *scheme).get(), first.get());

    // Another list of the same samples is another summary, and the first is still kept.
    const std::vector<SamplePtr> reversed = {s3, s2, s1};
    // Backwards the order is s3, s2, s1, which still begins with A. The categories look the same,
    // but it is asked for as a list of its own.
    EXPECT_EQ(legend_summary_for_scheme(p, *scheme, &reversed)->categories, (QStringList{"A", "B"}));
    const std::vector<SamplePtr> narrower = {s2};
    EXPECT_EQ(counts_of(*legend_summary_for_scheme(p, *scheme, &narrower)), (CategoryCounts{{"B", 1}}));
    EXPECT_EQ(legend_summary_for_scheme(p, *scheme).get(), first.get());

    // A sample added, then one removed.
    p.add_dataset(make_dataset(Dataset{.name = "More", .samples = {sample("s4")}}));
    EXPECT_EQ(counts_of(*legend_summary_for_scheme(p, *scheme)), (CategoryCounts{{"A", 2}, {"B", 1}, {"Samples", 1}}));
    // With s1 gone the first sample is s2, so B moves ahead of A although no assignment was
    // changed.
    EXPECT_EQ(p.remove_samples({s1}), 1);
    EXPECT_EQ(counts_of(*legend_summary_for_scheme(p, *scheme)), (CategoryCounts{{"B", 1}, {"A", 1}, {"Samples", 1}}));
    update_legend_scheme_categories_for_scheme(p, *scheme);
    EXPECT_EQ(scheme->categories, (QStringList{"B", "A", "Samples"}));

    // A category renamed in the scheme; a copy made before keeps what it held.
    const LegendScheme before = *scheme;
    scheme->sample_group_assignments.insert_or_assign("s3", "Renamed");
    EXPECT_EQ(counts_of(*legend_summary_for_scheme(p, *scheme)),
              (CategoryCounts{{"B", 1}, {"Renamed", 1}, {"Samples", 1}}));
    EXPECT_EQ(counts_of(*legend_summary_for_scheme(p, before)), (CategoryCounts{{"B", 1}, {"A", 1}, {"Samples", 1}}));
    // s3 loses "Renamed" and joins s4, which never had an assignment, so "Samples" rises to 2.
    delete_legend_scheme_category_for_scheme(p, *scheme, "Renamed", false);
    EXPECT_EQ(counts_of(*legend_summary_for_scheme(p, *scheme)), (CategoryCounts{{"B", 1}, {"Samples", 2}}));

    // A sample's id renamed (the table's edits say the samples changed): its assignment
    // no longer names it.
    s2->sample_id = "s2-renamed";
    // The id was written straight into the sample, so the project has to be told; the counts below
    // depend on this call. The assignment for "s2" now matches nothing, and all three samples
    // count as "Samples".
    p.invalidate_legend_caches();
    EXPECT_EQ(counts_of(*legend_summary_for_scheme(p, *scheme)), (CategoryCounts{{"Samples", 3}}));
}

TEST(LegendSummaries, ColumnSummaryOverAListFollowsTheSamples)
{
    auto s1 = sample("s1", "", "U1"), s2 = sample("s2", "", "U2"), s3 = sample("s3", "", "U1");
    Project p = project_of({s1, s2, s3});
    const LegendScheme scheme{.id = "u", .name = "Units", .classification_column = "unit"};
    // s2 is listed twice and counts once. s3 stands first, so U1 leads.
    const std::vector<SamplePtr> listed = {s3, s2, s2};
    const auto first = legend_summary_for_scheme(p, scheme, &listed);
    EXPECT_EQ(*first, _legend_scheme_summary_for_samples(listed, "unit"));
    EXPECT_EQ(counts_of(*first), (CategoryCounts{{"U1", 1}, {"U2", 1}}));
    EXPECT_EQ(legend_summary_for_scheme(p, scheme, &listed).get(), first.get());

    // A unit renamed; another column.
    s2->unit = "U1";
    // Again needed after a direct write to a sample: s2 now shares U1 with s3, which makes 2.
    p.invalidate_legend_caches();
    EXPECT_EQ(counts_of(*legend_summary_for_scheme(p, scheme, &listed)), (CategoryCounts{{"U1", 2}}));
    LegendScheme by_name = scheme;
    by_name.classification_column = "name";
    // The samples and the list are unchanged, so only the classification column tells this summary
    // from the one before. The names equal the ids, hence s3, s2.
    EXPECT_EQ(legend_summary_for_scheme(p, by_name, &listed)->categories, (QStringList{"s3", "s2"}));
}

// A column legend's summary follows its supergroup column, and a summary over a list
// holding more samples than the project is never the project's, for a column legend or
// a manual one.
TEST(LegendSummaries, ASummaryFollowsItsSupergroupColumnAndNeverCountsSamplesTheProjectDoesNotHold)
{
    auto s1 = sample("s1", "G1", "U1"), s2 = sample("s2", "G2", "U2"), s3 = sample("s3", "G1", "U1");
    Project p = project_of({s1, s2, s3});
    LegendScheme scheme{.id = "u", .name = "Units", .classification_column = "unit", .supergroup_column = QString("group")};
    const std::vector<SamplePtr> listed = {s1, s2, s3};
    // Only the supergroup column changes between rounds, and the last round returns to the first
    // column, so a summary kept for another supergroup would be noticed in either direction.
    for (const std::optional<QString>& supergroup : {std::optional<QString>("group"), std::optional<QString>("name"),
                                                     std::optional<QString>(), std::optional<QString>("group")}) {
        SCOPED_TRACE(supergroup.value_or("none").toStdString());
        scheme.supergroup_column = supergroup;
        EXPECT_EQ(*legend_summary_for_scheme(p, scheme, &listed), _legend_scheme_summary_for_samples(listed, "unit", supergroup));
        EXPECT_EQ(*legend_summary_for_scheme(p, scheme), _legend_scheme_summary_for_samples(listed, "unit", supergroup));
    }

    // This sample is never added to the project. It has a unit, and further down an assignment, so
    // both kinds of legend would give it a category of its own if it were counted.
    auto outside = sample("s9", "G3", "U3");
    std::vector<SamplePtr> more = p.all_samples();
    more.push_back(outside);
    LegendScheme hand{.id = "m", .name = "Hand", .classification_mode = "manual"};
    for (const auto& [id, category] : std::vector<std::pair<QString, QString>>{{"s1", "A"}, {"s2", "B"}, {"s3", "A"}, {"s9", "C"}})
        hand.sample_group_assignments.insert_or_assign(id, category);
    for (const LegendScheme* legend : std::vector<const LegendScheme*>{&scheme, &hand}) {
        SCOPED_TRACE(legend->id.toStdString());
        // Empties the caches so that the longer list is asked about first. That is the order in
        // which its summary could be mistaken for the project's in the next request.
        p.invalidate_legend_caches();
        const auto over_more = legend_summary_for_scheme(p, *legend, &more);
        // The sum over the categories is the number of samples counted: 4 with the outside one,
        // and 3 for the project below.
        EXPECT_EQ(std::accumulate(over_more->category_counts.begin(), over_more->category_counts.end(), 0,
                                  [](int sum, const auto& entry) { return sum + entry.second; }),
                  4);
        const auto over_project = legend_summary_for_scheme(p, *legend);
        EXPECT_EQ(std::accumulate(over_project->category_counts.begin(), over_project->category_counts.end(), 0,
                                  [](int sum, const auto& entry) { return sum + entry.second; }),
                  3);
        // Names the category that only s9 could bring in: C by hand, U3 by unit.
        EXPECT_FALSE(over_project->categories.contains(legend == &hand ? QStringLiteral("C") : QStringLiteral("U3")));
    }
}

// Every change takes a stamp of its own, the very first change of the program too: a
// map changed once never carries the empty map's stamp. Run in a process of its own,
// where no map has changed before.
TEST(SampleAssignmentsDeathTest, TheFirstChangeOfTheProgramTakesAStampOfItsOwn)
{
    // In this style the child process runs the test program again from its start and goes only
    // into this test, so the maps changed by other tests do not exist there. A plain fork would
    // inherit their stamps.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports through its exit code: 0 when the changed map has a stamp other than the
    // empty one and is not taken for equal to an empty map.
    EXPECT_EXIT(
        {
            SampleAssignments assignments;
            assignments.insert_or_assign(QStringLiteral("s1"), QStringLiteral("A"));
            const SampleAssignments empty;
            std::_Exit(assignments.stamp() != SampleAssignments::EMPTY_STAMP && !same_entries(assignments, empty) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

namespace {

// Each listed sample's entry as a lookup finds it.
void expect_places_of_lookups(const SampleEntryPlaces& found, const std::vector<SamplePtr>& samples,
                              const SampleAssignments& assignments)
{
    // Fatal checks, because the loop indexes both lists by sample; they leave this helper only,
    // and the calling test goes on.
    ASSERT_EQ(found.places.size(), samples.size());
    ASSERT_EQ(found.text_of.size(), samples.size());
    for (std::size_t k = 0; k < samples.size(); ++k) {
        // A null sample has no id to look up and is treated like a sample without an entry.
        const auto it = samples[k] ? assignments.find(samples[k]->sample_id) : assignments.end();
        if (it == assignments.end()) {
            EXPECT_EQ(found.places[k], SampleEntryPlaces::NO_ENTRY) << k;
            EXPECT_EQ(found.text_of[k], SampleEntryPlaces::NO_ENTRY) << k;
            continue;
        }
        // A place is the entry's position in the map's own order, not the sample's position in the
        // list.
        EXPECT_EQ(found.places[k], static_cast<std::uint32_t>(it - assignments.begin())) << k;
        // Checked before it is used as an index. `text_of` points into the list of distinct texts,
        // so samples with equal texts can share one.
        ASSERT_LT(found.text_of[k], found.texts.size()) << k;
        EXPECT_EQ(found.texts[found.text_of[k]], it->second) << k;
    }
}

}  // namespace

// Where each sample finds its entry: right for lists in and out of the entries' order
// (one long enough to be looked up in stretches side by side), and kept only while
// both the entries and the listed ids are the ones the places were found for.
TEST(SampleAssignments, PlacesAreTheLookupsAndFollowTheEntriesAndTheIds)
{
    std::vector<SamplePtr> samples;
    for (int i = 0; i < 70000; ++i) samples.push_back(sample(QStringLiteral("s%1").arg(i)));
    SampleAssignments assignments;
    // The entries in another order than the samples (as a file stores them), texts
    // repeated and distinct, an empty one, samples without an entry.
    for (int i = 69999; i >= 0; --i)
        if (i % 7 != 2) assignments.insert_or_assign(QStringLiteral("s%1").arg(i), i % 5 ? QStringLiteral("G%1").arg(i % 3) : QString());
    // A separate object with the id of s10, whose entry exists and holds an empty text, so "empty
    // text" and "no entry" stay distinguishable.
    const SamplePtr twin = sample("s10");
    // The entries' first ids in their order, then every sample, with null samples and
    // twins (samples of another's id) among them: long enough for the lookups of many.
    std::vector<SamplePtr> mixed;
    // Takes eight samples, s69999 down to s69991 without s69995, since 69995 % 7 is 2 and it has
    // no entry.
    for (int i = 69999; i > 69990; --i)
        if (i % 7 != 2) mixed.push_back(samples[static_cast<std::size_t>(i)]);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        mixed.push_back(i % 1000 == 3 ? nullptr : samples[i]);
        if (i % 999 == 1) mixed.push_back(sample(samples[i]->sample_id));
    }
    const struct {
        const char* name;
        std::vector<SamplePtr> samples;
    } lists[] = {
        {"every sample", samples},
        {"in the entries' order", std::vector<SamplePtr>(samples.rbegin(), samples.rend())},
        {"an id twice, a null sample, a sample without an entry", {samples[10], twin, nullptr, samples[2], samples[10]}},
        {"none", {}},
        {"in the entries' order at first, then every sample with nulls and twins", mixed},
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(list.name);
        expect_places_of_lookups(*assignments.places_of(list.samples), list.samples, assignments);
    }
    // Where ids share their tags, each lookup compares the entries of its whole run (lists
    // in an order not asked for before, so that their places are found afresh).
    detail::set_entry_index_tags_alike_for_tests(true);
    for (std::vector<SamplePtr> list : {samples, mixed}) {
        // Rotating by 12345 gives an order not used above while keeping the ids, nulls and twins
        // the same.
        std::rotate(list.begin(), list.begin() + 12345, list.end());
        expect_places_of_lookups(*assignments.places_of(list), list, assignments);
    }
    detail::set_entry_index_tags_alike_for_tests(false);
    // Each text once.
    const auto found = assignments.places_of(samples);
    // A copy, because sorting must not disturb the shared result, whose `text_of` values are
    // positions in the original order.
    std::vector<QString> texts = found->texts;
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<QString>{QString(), "G0", "G1", "G2"}));

    // The same list (or another holding the same ids) and a copy of the entries are
    // answered by the places found; a null sample's list never is.
    EXPECT_EQ(assignments.places_of(samples).get(), found.get());
    std::vector<SamplePtr> same_ids;
    // New Sample objects with the same ids: the kept places depend on the ids and not on which
    // objects carry them.
    for (const SamplePtr& s : samples) same_ids.push_back(sample(s->sample_id));
    EXPECT_EQ(assignments.places_of(same_ids).get(), found.get());
    const SampleAssignments copy = assignments;
    EXPECT_EQ(copy.places_of(samples).get(), found.get());
    const std::vector<SamplePtr> with_null = {samples[0], nullptr};
    // Both results live until the end of the comparison, so different addresses mean that two
    // results were built.
    EXPECT_NE(assignments.places_of(with_null).get(), assignments.places_of(with_null).get());

    // An id renamed where it stands, and a sample replaced by one of another id.
    samples[5]->sample_id = QStringLiteral("s69999x");
    const auto renamed = assignments.places_of(samples);
    EXPECT_NE(renamed.get(), found.get());
    EXPECT_EQ(renamed->places[5], SampleEntryPlaces::NO_ENTRY);
    // s2 has no entry (2 % 7 is 2), so the place stays empty; s3, put in next, has one, and then
    // appears twice in the list.
    samples[5] = sample("s2");
    EXPECT_EQ(assignments.places_of(samples)->places[5], SampleEntryPlaces::NO_ENTRY);
    samples[5] = sample("s3");
    expect_places_of_lookups(*assignments.places_of(samples), samples, assignments);

    // Other maps over the same list, found after this one's: the same ids in the same
    // order, the same with one entry more and one less, and the ids in another order.
    SampleAssignments same_order, one_changed, other_order;
    for (const auto& [id, category] : assignments) {
        // Same ids in the same positions but other texts, so taking over the first map's result
        // whole would give wrong texts.
        same_order.insert_or_assign(id, category + QStringLiteral("+"));
        if (id != QStringLiteral("s9")) one_changed.insert_or_assign(id, category);
    }
    one_changed.insert_or_assign(QStringLiteral("s2"), QStringLiteral("Now"));
    // 7919 shares no factor with 70000, so the product runs through every id exactly once in a
    // scattered order; the largest product still fits a 32-bit int.
    for (int i = 0; i < 70000; ++i) other_order.insert_or_assign(QStringLiteral("s%1").arg((i * 7919) % 70000), QStringLiteral("X"));
    for (const SampleAssignments* other : {&same_order, &one_changed, &other_order}) {
        // The result is dropped on purpose: the call puts this map's places in front again, so
        // that each other map is asked right after it.
        assignments.places_of(samples);
        expect_places_of_lookups(*other->places_of(samples), samples, *other);
    }

    // A changed entry: the map's own places are found again, the copy keeps its own.
    const auto before = assignments.places_of(samples);
    // s2 had no entry in this map, so this adds one, and the sample at position 2 now finds a
    // place. `copy` was taken earlier and must go on answering without it.
    assignments.insert_or_assign(QStringLiteral("s2"), QStringLiteral("New"));
    const auto after = assignments.places_of(samples);
    EXPECT_NE(after.get(), before.get());
    expect_places_of_lookups(*after, samples, assignments);
    expect_places_of_lookups(*copy.places_of(samples), samples, copy);
    SampleAssignments moved = std::move(assignments);
    // A move takes the entries along unchanged, so the places found before it still answer for the
    // new owner.
    EXPECT_EQ(moved.places_of(samples).get(), after.get());
    moved.clear();
    // After clearing, the list still gets one place per sample, each marked as having no entry,
    // rather than an empty result.
    EXPECT_EQ(moved.places_of(samples)->places, std::vector<std::uint32_t>(samples.size(), SampleEntryPlaces::NO_ENTRY));
}
