/*
 * Checks how sample filters and table layouts are cleaned up, stored, looked up and applied.
 * Filter configs are built by hand or read from records, then normalised, and the tests compare
 * which ranges, bounds and predicate remain. Later cases resolve the filter a diagram gets from
 * its own settings, the project's active preset or the project's filter. The layout tests merge a
 * stored column order with the columns now available, and check that a remembered merge gives way
 * once the layout is changed. Each test builds its own objects, so none relies on another having
 * run.
 */
#include "core/errors.h"
#include "core/project.h"
#include "core/sample_filters.h"
#include "core/table_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace varonite;

TEST(SampleFilterRecords, NormalisationAndQueries)
{
    EXPECT_FALSE(SampleFilterConfig{}.has_active_filter());
    // A predicate alone makes the config active although active_filters() lists only ranges, so an
    // empty list does not mean that nothing is filtered. Switching filters_enabled off overrides
    // the predicate too.
    SampleFilterConfig only_predicate{.scientific_predicate_id = " tas:B "};
    EXPECT_TRUE(only_predicate.has_active_filter());
    EXPECT_TRUE(only_predicate.active_filters().empty());
    only_predicate.filters_enabled = false;
    EXPECT_FALSE(only_predicate.has_active_filter());

    SampleFilterConfig c;
    // Only one of these four survives. The NaN bound and the blank name are dropped, and the last
    // entry folds to the same name as the first and replaces it, keeping its own trimmed spelling.
    // Its reversed bounds 60 and 40 are swapped, so the minimum becomes 40.
    c.range_filters = {{"SiO2", 45, 52, true}, {"MgO", NAN, 3, true}, {"  ", 1, 2, true}, {QString::fromUtf16(u"sio\u2082 "), 60, 40, true}};
    const SampleFilterConfig n = c.normalized();
    ASSERT_EQ(n.range_filters.size(), 1u);
    EXPECT_EQ(n.range_filters[0].variable, QString::fromUtf16(u"sio\u2082"));
    EXPECT_EQ(n.range_filters[0].minimum, 40);
    EXPECT_EQ(n.normalized(), n);

    // The separate SiO2 fields count as a defined range even with range_filters empty, and their
    // reversed bounds are put in order as well.
    SampleFilterConfig legacy{.enabled_sio2_filter = true, .sio2_min = 60, .sio2_max = 40};
    ASSERT_EQ(legacy.defined_filters().size(), 1u);
    EXPECT_EQ(legacy.defined_filters()[0].minimum, 40);
    // Bounds that are not finite fall back to the full 0 to 100 span, one side at a time.
    SampleFilterConfig odd{.sio2_min = NAN, .sio2_max = INFINITY};
    EXPECT_EQ(odd.normalized().sio2_min, 0.0);
    EXPECT_EQ(odd.normalized().sio2_max, 100.0);

    // An infinite maximum keeps the entry out of range_filters, yet the SiO2 fields are still
    // switched on, with 100 in place of infinity.
    const auto mirrored = SampleFilterConfig::from_range_filters({{"SiO2", 40, INFINITY, true}});
    EXPECT_TRUE(mirrored.range_filters.empty());
    EXPECT_TRUE(mirrored.enabled_sio2_filter);
    EXPECT_EQ(mirrored.sio2_max, 100.0);

    // Names are compared after folding: case, spaces and punctuation go, subscript digits become
    // plain ones and accents are removed. Unit letters stay, so "SiO2 (wt%)" folds to "sio2wt" and
    // not to "sio2".
    EXPECT_EQ(_normalize_column("SiO2 (wt%)"), "sio2wt");
    EXPECT_EQ(_normalize_column(QString::fromUtf16(u"Al\u2082O\u2083 [%]")), "al2o3");
    EXPECT_EQ(_normalize_column(QString::fromUtf16(u"\u00d3xido_Mg")), "oxidomg");
    EXPECT_EQ(_float_or_default(Record(" 7 "), 1.0), 7.0);
    // A decimal comma is not read as 1.5 but gives the default, as does text that parses to NaN. A
    // boolean counts as a number, so true gives 1 and not the default 5.
    EXPECT_EQ(_float_or_default(Record("1,5"), 1.0), 1.0);
    EXPECT_EQ(_float_or_default(Record("nan"), 1.0), 1.0);
    EXPECT_EQ(_float_or_default(Record(true), 5.0), 1.0);

    Sample s{.name = "x"};
    // A NaN under the exact name ends the search: the 50 stored under the differently cased key is
    // not used in its place.
    s.chemistry["SiO2"] = NAN;
    s.chemistry["sio2"] = 50.0;
    EXPECT_FALSE(_sample_filter_value(s, "SiO2").has_value());
}

TEST(SampleFilterRecords, StoredFormsAndCatalogue)
{
    // Both range entries fold to the same name and the second is the one kept, with "max" accepted
    // for its maximum and 0 read as disabled. The bare 3 is not a record and is skipped. The
    // bounds 60 and 45 are swapped, which is why sio2_min reads as 45.
    Record older = {{"rangeFilters", {{{"variable", "SiO2"}, {"minimum", 5}}, {{"variable", "sio2"}, {"min", "1"}, {"max", 9}, {"enabled", 0}}, 3}},
                    {"sio2_min", 60}, {"sio2_max", 45}, {"filtersEnabled", false}, {"scientificPredicateId", " iugs:picrite "}};
    const SampleFilterConfig read = sample_filter_config_from_dict(older);
    ASSERT_EQ(read.range_filters.size(), 1u);
    EXPECT_EQ(read.range_filters[0].variable, "sio2");
    EXPECT_EQ(read.range_filters[0].maximum, 9);
    EXPECT_FALSE(read.range_filters[0].enabled);
    EXPECT_EQ(read.sio2_min, 45);
    EXPECT_FALSE(read.filters_enabled);
    EXPECT_EQ(read.scientific_predicate_id, "iugs:picrite");
    EXPECT_EQ(sample_filter_config_from_dict(sample_filter_config_to_dict(read)), read);
    EXPECT_EQ(sample_filter_config_from_dict(Record{{"range_filters", 1}, {"rangeFilters", {{{"variable", "x"}}}}}).range_filters.size(), 0u);
    // A preset with a blank name is refused, while one without an id takes the fallback passed in.
    EXPECT_FALSE(sample_filter_preset_from_dict(Record{{"name", " "}}, "f").has_value());
    EXPECT_EQ(sample_filter_preset_from_dict(Record{{"name", "N"}}, "f")->id, "f");

    const auto builtin = builtin_sample_filters();
    // The ids are gathered in iteration order, so this also fixes the order of the catalogue,
    // which is not alphabetical: the tas entries come before the iugs one.
    QStringList ids;
    for (const auto& [id, preset] : builtin) ids.append(id);
    EXPECT_EQ(ids, (QStringList{"builtin:tas:B", "builtin:tas:O1", "builtin:tas:O2", "builtin:tas:O3", "builtin:tas:R",
                                "builtin:iugs:picrite"}));
    EXPECT_EQ(builtin.at("builtin:tas:O1").name, QString::fromUtf16(u"Andesitas bas\u00e1lticas \u2014 TAS"));
    EXPECT_TRUE(is_builtin_sample_filter_id(QString(" builtin:tas:R ")));
    // The prefix is matched by case: "tas:" with an unknown field keeps the raw code in its label,
    // while "TAS:" gets the generic one.
    EXPECT_EQ(scientific_filter_label("tas:o1"), "Campo TAS o1");
    EXPECT_EQ(scientific_filter_label("TAS:B"), QString::fromUtf16(u"Criterio cient\u00edfico"));

    Project p;
    // A project preset stored under a built-in id does not hide the built-in. Lookup trims the id
    // but respects its case.
    p.sample_filter_presets["builtin:tas:B"] = SampleFilterPreset{.id = "builtin:tas:B", .name = "Mine"};
    EXPECT_EQ(sample_filter_definition(p, QString("builtin:tas:B"))->name, QString::fromUtf16(u"Basaltos \u2014 TAS"));
    EXPECT_FALSE(sample_filter_definition(p, QString("BUILTIN:IUGS:PICRITE")).has_value());
    EXPECT_TRUE(sample_filter_definition(p, QString(" builtin:iugs:picrite ")).has_value());
}

TEST(SampleFilterRecords, PicriteCriterion)
{
    // The rows sit on the limits: SiO2 of 30 and 52 both pass, while MgO of exactly 12 fails. In
    // the last row Na2O + K2O is 2 + 1 = 3, which also fails.
    const struct {
        double sio2, mgo, na2o, k2o;
        bool passes;
    } cases[] = {{30.0, 12.5, 1.0, 0.5, true}, {52.0, 13, 1, 1, true}, {45, 12.0, 1, 1, false}, {45, 13, 2, 1, false}};
    for (const auto& c : cases) {
        Sample s{.name = "x"};
        s.chemistry = {{"SiO2", c.sio2}, {"MgO", c.mgo}, {"Na2O", c.na2o}, {"K2O", c.k2o}};
        EXPECT_EQ(_sample_passes_scientific_predicate(s, "iugs:picrite"), c.passes) << c.sio2 << " " << c.mgo;
    }
    Sample missing{.name = "y"};
    // K2O is absent and must not count as zero; if it did, the total would be 1 and this sample
    // would pass.
    missing.chemistry = {{"SiO2", 30}, {"MgO", 13}, {"Na2O", 1}};
    EXPECT_FALSE(_sample_passes_scientific_predicate(missing, "iugs:picrite"));
    EXPECT_FALSE(_sample_passes_scientific_predicate(missing, "tas:B"));
}

TEST(SampleFilterRecords, EffectiveFilterOfADiagram)
{
    SampleFilterConfig project_filter;
    project_filter.range_filters = {{"MgO", 1, 2, true}};
    Project p({.sample_filter_config = project_filter});
    // With no active preset the project's own filter is the one resolved. Once an id is set below,
    // the preset takes precedence over it.
    p.active_sample_filter_preset_id.reset();
    p.sample_filter_config = project_filter;
    EXPECT_EQ(get_effective_sample_filter_config(p), project_filter.normalized());
    p.active_sample_filter_preset_id = QString("builtin:tas:B");
    EXPECT_EQ(get_effective_sample_filter_config(p).scientific_predicate_id, "tas:B");

    DiagramInstance local_ref{.id = "d"};
    // A local preset that cannot be found gives an empty filter, not the project's one.
    local_ref.config = {{"useLocalSampleFilter", true}, {"localSampleFilterPresetId", "gone"}};
    EXPECT_EQ(get_effective_sample_filter_config(p, &local_ref), SampleFilterConfig{});
    DiagramInstance view{.id = "v"};
    // A non-empty sourceViewId is enough to make this a view, and it follows the project's active
    // preset.
    view.config = {{"sourceViewId", "x"}};
    EXPECT_TRUE(is_view_diagram_instance(&view));
    EXPECT_EQ(get_effective_sample_filter_config(p, &view).scientific_predicate_id, "tas:B");
    DiagramInstance not_view{.id = "n"};
    not_view.config = {{"isViewDiagram", false}, {"sourceViewId", ""}};
    EXPECT_FALSE(is_view_diagram_instance(&not_view));

    SampleFilterConfig legacy{.enabled_sio2_filter = true, .sio2_min = 40, .sio2_max = 60};
    // Removing another variable still moves the SiO2 fields into range_filters, so the range is
    // kept there.
    const SampleFilterConfig without = without_sample_filter_variables(legacy, {"MgO"});
    ASSERT_EQ(without.range_filters.size(), 1u);
    EXPECT_EQ(without.range_filters[0].variable, "SiO2");
    EXPECT_TRUE(without_sample_filter_variables(legacy, {QString::fromUtf16(u"SiO\u2082")}).range_filters.empty());
    // The result tells whether anything was removed: a blank name matches nothing, while "mgo"
    // matches the stored "MgO" after folding.
    EXPECT_FALSE(remove_sample_filter_definitions_everywhere(p, {" "}));
    p.sample_filter_config = project_filter;
    EXPECT_TRUE(remove_sample_filter_definitions_everywhere(p, {"mgo"}));
    EXPECT_TRUE(p.sample_filter_config.range_filters.empty());
}

TEST(TableLayoutTest, MergeMoveAndStoredForm)
{
    const TableLayout def = TableLayout::default_layout();
    EXPECT_EQ(def.column_order, default_normal_columns());
    EXPECT_EQ(def.visible_columns.size(), 12);
    // Blank and repeated names are ignored, default columns that are not available are dropped,
    // and the new TiO2 goes last and starts visible.
    const TableLayout merged = def.merged_with_available({"Dataset", "", "Sample", "Dataset", "TiO2"});
    EXPECT_EQ(merged.column_order, (QStringList{"Dataset", "Sample", "TiO2"}));
    EXPECT_EQ(merged.visible_columns.size(), 3);

    // MgO is known but hidden, so it stays hidden; TiO2 is new to the layout, so it is shown.
    TableLayout l{.column_order = {"SiO2", "MgO", "CaO"}, .visible_columns = {"SiO2", "CaO"}};
    const TableLayout m = l.merged_with_available({"SiO2", "MgO", "CaO", "TiO2"});
    EXPECT_EQ(m.visible_columns, (QSet<QString>{"SiO2", "CaO", "TiO2"}));
    // A column missing from one merge is forgotten. MgO loses both its place and its hidden state,
    // and returns last and visible.
    const TableLayout back = l.merged_with_available({"SiO2", "CaO"}).merged_with_available({"SiO2", "MgO", "CaO"});
    EXPECT_EQ(back.column_order, (QStringList{"SiO2", "CaO", "MgO"}));
    EXPECT_TRUE(back.visible_columns.contains("MgO"));

    // Locking wins over visibility: the merge shows a locked column that was not listed as
    // visible, and set_visible cannot hide it.
    TableLayout locked{.column_order = {"A"}, .visible_columns = {}, .locked_columns = {"A"}};
    EXPECT_TRUE(locked.merged_with_available({"A"}).visible_columns.contains("A"));
    locked.set_visible("A", false);
    EXPECT_TRUE(locked.visible_columns.contains("A"));

    const struct {
        const char* column;
        int delta;
        // A move stops at either end of the list, the other columns keep their relative order, and
        // an unknown name changes nothing.
        QStringList out;
    } moves[] = {{"MgO", 1, {"SiO2", "CaO", "MgO", "TiO2"}},  {"MgO", 10, {"SiO2", "CaO", "TiO2", "MgO"}},
                 {"MgO", -10, {"MgO", "SiO2", "CaO", "TiO2"}}, {"SiO2", -1, {"SiO2", "MgO", "CaO", "TiO2"}},
                 {"Nope", 1, {"SiO2", "MgO", "CaO", "TiO2"}}};
    for (const auto& mv : moves) {
        TableLayout t{.column_order = {"SiO2", "MgO", "CaO", "TiO2"}};
        t.move(mv.column, mv.delta);
        EXPECT_EQ(t.column_order, mv.out) << mv.column << mv.delta;
    }

    // Visible columns are written in column order, which gives the set a stable stored form. TiO2
    // is left out because the order does not hold it.
    TableLayout stored{.column_order = {"MgO", "SiO2"}, .visible_columns = {"SiO2", "MgO", "TiO2"}};
    EXPECT_EQ(stored.to_dict(), (Record{{"column_order", {"MgO", "SiO2"}}, {"visible_columns", {"MgO", "SiO2"}}}));
    // Null gives the default layout, but an empty record gives an empty one.
    EXPECT_EQ(TableLayout::from_dict(Record(nullptr)), def);
    EXPECT_TRUE(TableLayout::from_dict(Record::object()).column_order.isEmpty());
    const TableLayout read = TableLayout::from_dict(Record{{"column_order", {"SiO2", "", "MgO"}}, {"visible_columns", {"MgO", ""}}});
    EXPECT_EQ(read.column_order, (QStringList{"SiO2", "MgO"}));
    EXPECT_EQ(read.visible_columns, QSet<QString>{"MgO"});
    EXPECT_THROW(TableLayout::from_dict(Record{{"column_order", 3}}), WrongTypeError);

    EXPECT_EQ(column_category("Latitude"), "Project metadata");
    EXPECT_EQ(column_category("Na2O + K2O"), "Major elements");
    EXPECT_EQ(column_category("K"), "Trace elements");
    EXPECT_EQ(column_category("(Na2O + K2O)/CaO"), "Derived variables");
    EXPECT_EQ(column_category("sio2"), "Custom imported columns");
}

// A merged layout remembers its merge; a layout changed since, through its methods or
// its lists, is merged and listed from what it holds now, as a layout that never was
// merged would be.
TEST(TableLayoutTest, ALayoutChangedAfterItsMergeIsMergedAgainFromWhatItHolds)
{
    const QStringList available = {"Dataset", "Sample", "SiO2", "MgO", "c1", "c2", "c3"};
    const TableLayout start{.column_order = {"Sample", "SiO2", "Gone"}, .visible_columns = {"Sample", "Gone"}};
    // Copies only the three public lists, so the result carries no remembered merge and serves as
    // the reference for the comparisons below.
    const auto plain = [](const TableLayout& l) {
        return TableLayout{.column_order = l.column_order, .visible_columns = l.visible_columns, .locked_columns = l.locked_columns};
    };
    const struct {
        const char* change;
        std::function<void(TableLayout&)> apply;
    } changes[] = {
        {"nothing", [](TableLayout&) {}},
        {"set_visible off", [](TableLayout& l) { l.set_visible("c2", false); }},
        {"set_visible on", [](TableLayout& l) { l.set_visible("SiO2", true); }},
        {"move", [](TableLayout& l) { l.move("c3", -5); }},
        {"order list", [](TableLayout& l) { l.column_order.swapItemsAt(0, 4); }},
        {"order list grows", [](TableLayout& l) { l.column_order.prepend("Extra"); }},
        {"visible set", [](TableLayout& l) { l.visible_columns.remove("c1"); }},
        {"visible set, same size", [](TableLayout& l) {
             // One column leaves and another enters, so the size of the set stays the same and a
             // check by count alone would miss the change.
             l.visible_columns.remove("c1");
             l.visible_columns.insert("SiO2");
         }},
        {"locked set", [](TableLayout& l) { l.locked_columns.insert("MgO"); }},
        {"replaced whole", [](TableLayout& l) { l = TableLayout::default_layout(); }},
    };
    for (const auto& c : changes) {
        TableLayout merged = start.merged_with_available(available);
        // Without a remembered merge at this point, the comparisons below would not exercise a
        // stale one.
        ASSERT_TRUE(merged.is_merged_with(available));
        c.apply(merged);
        EXPECT_EQ(merged.visible_in_order(), plain(merged).visible_in_order()) << c.change;
        const TableLayout again = merged.merged_with_available(available);
        const TableLayout expected = plain(merged).merged_with_available(available);
        EXPECT_EQ(again, expected) << c.change;
        EXPECT_EQ(again.column_order, expected.column_order) << c.change;
        EXPECT_EQ(again.visible_in_order(), expected.visible_in_order()) << c.change;
        EXPECT_TRUE(again.is_merged_with(available)) << c.change;
    }

    // Other columns of the same count are merged, not taken for the remembered ones; the
    // memo is no part of the layout's value.
    const TableLayout merged = start.merged_with_available(available);
    QStringList other = available;
    other[6] = "c4";
    EXPECT_FALSE(merged.is_merged_with(other));
    EXPECT_TRUE(merged.merged_with_available(other).column_order.contains("c4"));
    EXPECT_EQ(merged, plain(merged));
    // Columns the layout already held come first, then the rest in the order given. SiO2 is absent
    // because the starting layout hid it, and "Gone" because it is not available.
    EXPECT_EQ(merged.visible_in_order(), (QStringList{"Sample", "Dataset", "MgO", "c1", "c2", "c3"}));
}
