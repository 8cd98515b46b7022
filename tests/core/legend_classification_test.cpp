/*
 * Checks how samples get their legend categories and how legend schemes are turned into records
 * and back. The earlier tests read column values and categories for single samples, then require
 * the bulk reading of a long list to agree with them. The later ones convert schemes and compare
 * two shortcuts, moving stored entries out of a record and taking over a map already read, with
 * the plain conversion. Assignment maps carry a stamp that shows whether a map was taken over, and
 * the last test pins down when copies keep or change it. The tests share no mutable state.
 */
#include "core/legend_classification.h"
#include "core/errors.h"
#include "core/legend_config.h"
#include "core/sample.h"
#include "core/sample_assignments.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace varonite;

namespace {
// Supplies the awkward values the column cases rely on: a blank field beside an extra value of a
// matching name, padding in an extra's key and text, a NaN and a very small number.
Sample rich_sample()
{
    Sample s{.name = "M-1"};
    s.group = "Basalt";
    // Blank but not empty: the field still counts as the column's value and trims to "", so the
    // column "unidad" does not go on to the extra value "Unidad".
    s.unit = "   ";
    s.lithology = "Lava";
    s.extra_values["Unidad"] = "Extra unit";
    s.extra_values[" localidad "] = " Valle ";
    s.chemistry["SiO2"] = 50.0;
    // A measurement that is not a number must read as an empty text, not as "nan".
    s.chemistry["MgO"] = std::nan("");
    s.chemistry["La"] = 1e-05;
    return s;
}
}  // namespace

TEST(SampleColumnValue, AliasesFieldsExtrasAndChemistry)
{
    const Sample s = rich_sample();
    // Column names are trimmed and matched without regard to case before the aliases apply, so "
    // GRUPO " reaches the group field. Numbers have a fixed text form: 50.0 keeps its decimal as
    // "50.0", and 1e-05 keeps a two-digit exponent. Unknown and blank columns give an empty text.
    const struct {
        const char* column;
        const char* value;
    } cases[] = {
        {"  GRUPO ", "Basalt"},   {"groups", "Basalt"},   {"group", "Basalt"}, {"muestra", "M-1"},
        {"sample name", "M-1"},   {"unidad", ""},         {"LOCALIDAD", "Valle"}, {"Lithology", "Lava"},
        {"SOURCE_SHEET_NAME", ""}, {"sio2", "50.0"},      {"MgO", ""},         {"La", "1e-05"},
        {"   ", ""},               {"nothing", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(sample_column_value(s, QString(c.column)), c.value) << c.column;
}

// A column is found among a sample's extra names by trimmed, fully case-folded key,
// whether the name is plain ASCII (compared in place) or not (folded); a name that
// differs only where ASCII letters end ("[" against "{") is another column.
TEST(SampleColumnValue, ExtraNamesMatchByFoldedKeyInEveryForm)
{
    // Full case folding can change a text's length: the sharp s folds to "ss", so it must match
    // "STRASSE" in both directions. The Kelvin sign U+212A folds to a plain k, while the fullwidth
    // A folds to a fullwidth a and so differs from "ab". "[" and "{" differ by the same single bit
    // as an upper and lower case ASCII letter, so a comparison that ignored that bit everywhere
    // would wrongly match them.
    const struct {
        const char16_t* column;
        const char16_t* name;
        bool found;
    } cases[] = {
        {u"Localidad", u"LOCALIDAD", true},
        {u"Localidad", u" Localidad\t", true},
        {u"Localidad", u"Locali dad", false},
        {u"Localidad", u"Localidades", false},
        {u"Campa\u00f1a", u"CAMPA\u00d1A", true},
        {u"Campa\u00f1a", u"Campana", false},
        {u"Stra\u00dfe", u"STRASSE", true},
        {u"strasse", u"Stra\u00dfe", true},
        {u"\u212a", u"k", true},
        {u"\uff21b", u"ab", false},
        {u"{x}", u"[X]", false},
        {u"Age@2", u"AGE@2", true},
        {u"Sample2", u"sample2\u00a0", true},
    };
    for (const auto& c : cases) {
        const QString column = QString::fromUtf16(c.column);
        const QString name = QString::fromUtf16(c.name);
        Sample s{.name = "M-1"};
        // A second extra that must not be picked: a lookup that took whichever value came first
        // could return "no".
        s.extra_values["Other"] = "no";
        s.extra_values[name] = "yes";
        const QString expected = c.found ? QStringLiteral("yes") : QString();
        EXPECT_EQ(SampleColumnReader(column).value(s), expected) << column.toStdString() << " / " << name.toStdString();
        // The prepared reader and the one-off lookup are separate entry points and have to agree
        // on each pair of names.
        EXPECT_EQ(value_from_extra_values(s, column), expected) << column.toStdString() << " / " << name.toStdString();
        // The same matching rule holds for chemistry names. This sample has no extra values, so a
        // hit can only come from the measurement.
        Sample chemistry{.name = "M-2"};
        chemistry.chemistry[name] = 2.5;
        EXPECT_EQ(SampleColumnReader(column).value(chemistry), c.found ? QStringLiteral("2.5") : QString())
            << column.toStdString() << " / " << name.toStdString();
    }
}

TEST(LegendCategory, ColumnManualAndNoneModes)
{
    Sample empty{.name = "e"};
    empty.sample_id = "s1";
    LegendScheme groups{.id = "x", .name = "x"};
    // The fallback depends on the column: a missing group gives "Samples", while a missing value
    // in another column, such as lithology below, gives "Unclassified".
    EXPECT_EQ(get_legend_category_for_sample(empty, groups), "Samples");
    LegendScheme lith{.id = "y", .name = "y", .classification_column = "lithology"};
    EXPECT_EQ(get_legend_category_for_sample(empty, lith), "Unclassified");
    // One test decides the groups column: its normalised key.
    LegendScheme spaced{.id = "z", .name = "z", .classification_column = " Groups "};
    EXPECT_EQ(get_legend_category_for_sample(empty, spaced), "Samples");

    LegendScheme manual{.id = "m", .name = "m", .classification_mode = "manual"};
    // Manual categories are trimmed when read, and an empty assignment counts as no category,
    // which gives "Samples" again.
    manual.sample_group_assignments["s1"] = "  Dacite ";
    EXPECT_EQ(get_legend_category_for_sample(empty, manual), "Dacite");
    manual.sample_group_assignments["s1"] = "";
    EXPECT_EQ(get_legend_category_for_sample(empty, manual), "Samples");

    LegendScheme none{.id = "n", .name = "n", .classification_mode = "none"};
    none.sample_group_assignments["s1"] = "Assigned";
    EXPECT_EQ(get_legend_category_for_sample(empty, none), "Samples");
    const LegendStyleMap map(std::make_shared<LegendScheme>(none));
    // The two ways of asking differ in this mode: the free function ignores the assignment and
    // returns "Samples", whereas the style map lets an assignment win. One cannot simply be
    // swapped for the other.
    EXPECT_EQ(map.category_for_sample(empty), "Assigned");
}

TEST(LegendCategory, SupergroupFollowsTheDrawnCategory)
{
    LegendScheme scheme{.id = "u", .name = "u", .classification_column = "unit"};
    GroupStyle a = deterministic_group_style("A", 1);
    a.supergroup = "Upper";
    GroupStyle b = deterministic_group_style("B", 2);
    b.supergroup = "Lower";
    scheme.category_styles["A"] = a;
    scheme.category_styles["B"] = b;
    // The sample's unit says A but its assignment says B. The supergroup has to come from the
    // style of B, "Lower"; taking it from the unit would give "Upper" for a sample drawn as B.
    scheme.sample_group_assignments["s1"] = "B";
    Sample s{.name = "x", .sample_id = "s1", .unit = "A"};
    const LegendStyleMap map(std::make_shared<LegendScheme>(scheme));
    EXPECT_EQ(map.category_for_sample(s), "B");
    EXPECT_EQ(map.supergroup_for_sample(s), "Lower");

    // The map above was built from a copy of the scheme, so this change affects only the direct
    // call below. A blank value in the supergroup column reads as "Unclassified".
    scheme.supergroup_column = "lithology";
    Sample t{.name = "y", .sample_id = "s2", .lithology = "  "};
    EXPECT_EQ(get_legend_supergroup_for_sample(t, scheme), "Unclassified");
}

// Read side by side, a long list comes out as the samples read one by one: a column
// of extra values (trimmed, blank, missing), manual assignments over it, null samples,
// and samples without a source or under one that offers no categories.
TEST(LegendCategory, ManySamplesReadSideBySideAsOneByOne)
{
    LegendScheme scheme{.id = "l", .name = "l", .classification_column = "Localidad"};
    scheme.sample_group_assignments["s7"] = "  Dacite ";
    scheme.sample_group_assignments["s11"] = "";
    const LegendStyleMap map(std::make_shared<LegendScheme>(scheme));
    const PlainGroupStyles plain(scheme.category_styles);
    std::vector<SamplePtr> samples;
    const QString places[] = {QStringLiteral(" Valle "), QStringLiteral("Cerro"), QStringLiteral("   "), QString()};
    // Three full stretches and a short rest, so the list does not divide evenly and the last few
    // samples are covered as well.
    for (int i = 0; i < 3 * static_cast<int>(SAMPLES_PER_CATEGORY_STRETCH) + 5; ++i) {
        // A null sample keeps its place in the result with an empty text; dropping it would shift
        // the categories of the samples after it.
        if (i % 97 == 3) {
            samples.push_back(nullptr);
            continue;
        }
        Sample s{.name = QStringLiteral("M-%1").arg(i), .sample_id = QStringLiteral("s%1").arg(i)};
        s.group = i % 5 ? QStringLiteral("Basalt") : QStringLiteral(" Andesite");
        // Sample numbers cycle through a padded place, a plain one, a blank one and no extra value
        // at all. The key is in lower case, so it is found only by folded comparison with the
        // column "Localidad".
        if (i % 4 != 3) s.extra_values["localidad"] = places[i % 4];
        samples.push_back(std::make_shared<Sample>(std::move(s)));
    }
    for (const GroupStyleSource* source : std::initializer_list<const GroupStyleSource*>{&map, &plain, nullptr}) {
        const std::vector<QString> side_by_side = sample_legend_categories(samples, source);
        ASSERT_EQ(side_by_side.size(), samples.size());
        for (std::size_t i = 0; i < samples.size(); ++i)
            ASSERT_EQ(side_by_side[i], samples[i] ? sample_legend_category(*samples[i], source) : QString()) << i;
    }
    // A text of its own for every entry, the entries in another order than the samples.
    LegendScheme own_texts = scheme;
    // Entries are put in from the last sample to the first, so walking samples and entries in step
    // would not line up. Numbers divisible by 3 get no new entry and keep what the scheme gave
    // them; others, s7 and s11 included, are overwritten.
    for (std::size_t i = samples.size(); i-- > 0;)
        if (i % 3) own_texts.sample_group_assignments.insert_or_assign(QStringLiteral("s%1").arg(i), QStringLiteral(" T%1").arg(i % 4000));
    const LegendStyleMap own_map(std::make_shared<LegendScheme>(own_texts));
    const std::vector<QString> own_side_by_side = sample_legend_categories(samples, &own_map);
    ASSERT_EQ(own_side_by_side.size(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        ASSERT_EQ(own_side_by_side[i], samples[i] ? sample_legend_category(*samples[i], &own_map) : QString()) << i;
    // 4001 is not divisible by 3, so it was assigned " T" followed by 4001 % 4000 = 1, which trims
    // to "T1".
    EXPECT_EQ(own_side_by_side[4001], "T1");

    const std::vector<QString> under_map = sample_legend_categories(samples, &map);
    // Sample 7 has no place and takes its trimmed assignment. Sample 11 has an empty assignment,
    // which gives "Samples" and not the "Unclassified" that a missing column value would give.
    // Samples 0 and 2 have no assignment and show the column's own result for a padded and a blank
    // place.
    EXPECT_EQ(under_map[7], "Dacite");
    EXPECT_EQ(under_map[11], "Samples");
    EXPECT_EQ(under_map[0], "Valle");
    EXPECT_EQ(under_map[2], "Unclassified");
}

// Classified by a field, samples holding one text share its category: texts taking
// turns (more of them than are kept at once), texts to trim, a blank text, and samples
// whose field is empty, read from the next place the column names, come out as the
// samples read one by one.
TEST(LegendCategory, SamplesHoldingOneTextShareItsCategory)
{
    QStringList texts;
    for (int k = 0; k < 20; ++k) texts << QStringLiteral("Unidad %1").arg(k);
    // Two texts that differ only in padding must end in one category although they are different
    // strings, and the blank one must not take over the category of a neighbour.
    texts << QStringLiteral("  Lavas ") << QStringLiteral("Lavas") << QStringLiteral("   ");
    for (const char* column : {"Grupo", "source_file_name"}) {
        const LegendStyleMap map(
            std::make_shared<LegendScheme>(LegendScheme{.id = "l", .name = "l", .classification_column = column}));
        std::vector<SamplePtr> samples;
        for (int i = 0; i < 2 * static_cast<int>(SAMPLES_PER_CATEGORY_STRETCH) + 7; ++i) {
            Sample s{.name = QStringLiteral("M-%1").arg(i), .sample_id = QStringLiteral("s%1").arg(i)};
            // The same text object, so the same characters, for every sample of a group.
            const QString& text = texts[i % texts.size()];
            // Thirteen shares no factor with the 23 texts, so the gaps fall on different texts as
            // the list goes on. Sample 5 has an empty group, so under "Grupo" the extra value of
            // that name steps in with "De la tabla 2"; under the source file column that extra
            // does not match.
            if (i % 13 != 5) {
                s.group = text;
                s.source_file_name = text;
            }
            s.extra_values["Grupo"] = QStringLiteral("De la tabla %1").arg(i % 3);
            samples.push_back(std::make_shared<Sample>(std::move(s)));
        }
        const std::vector<QString> side_by_side = sample_legend_categories(samples, &map);
        ASSERT_EQ(side_by_side.size(), samples.size());
        for (std::size_t i = 0; i < samples.size(); ++i)
            ASSERT_EQ(side_by_side[i], sample_legend_category(*samples[i], &map)) << column << " " << i;
        // Index 20 holds "  Lavas ", and 20 % 13 is 7, so its fields are filled; the shared
        // category must be the trimmed text.
        EXPECT_EQ(side_by_side[20], "Lavas") << column;
    }
}

TEST(LegendConfig, GroupStyleAndOverrideRecords)
{
    // A null record is accepted and yields defaults, with the name passed in used for both the
    // group and its label.
    const GroupStyle def = group_style_from_config(Record(nullptr), "Basalt");
    EXPECT_EQ(def.group_name, "Basalt");
    EXPECT_EQ(def.legend_label, "Basalt");
    EXPECT_EQ(def.order, 0);
    EXPECT_TRUE(def.draw_line);

    // Reading is lenient, with its own rule for each kind of value: 2.9 is cut to 2, the text
    // "false" counts as true because it is not empty, and a blank supergroup means none. The
    // missing label comes from the name passed in, "B", not from the record's group name "A".
    Record r = {{"group_name", "A"}, {"order", 2.9}, {"visible_in_legend", "false"}, {"supergroup", "  "}};
    GroupStyle s = group_style_from_config(r, "B");
    EXPECT_EQ(s.legend_label, "B");
    EXPECT_EQ(s.order, 2);
    EXPECT_TRUE(s.visible_in_legend);
    EXPECT_FALSE(s.supergroup.has_value());
    // A boolean is not taken as a number, so true gives order 0 and not 1. Numeric text is trimmed
    // and parsed, but text that is no number throws, as does a supergroup that is not text.
    EXPECT_EQ(group_style_from_config(Record{{"order", true}}, "x").order, 0);
    EXPECT_EQ(group_style_from_config(Record{{"order", " 7 "}}, "x").order, 7);
    EXPECT_THROW(group_style_from_config(Record{{"order", "x"}}, "x"), VaroniteError);
    EXPECT_THROW(group_style_from_config(Record{{"supergroup", 5}}, "x"), VaroniteError);
    EXPECT_FALSE(group_style_from_config(Record{{"visible_in_legend", nullptr}}, "x").visible_in_legend);

    SampleStyleOverride o{.marker_shape = "  SQUARE "};
    // Comparing the whole record also shows that fields left unset are not written.
    EXPECT_EQ(sample_style_override_to_config(o), (Record{{"marker_shape", "square"}}));
    EXPECT_TRUE(sample_style_override_from_config(Record::object()).is_empty());
}

TEST(LegendConfig, SchemeRecordRoundTripAndLenientReading)
{
    LegendScheme scheme{.id = "s", .name = "Scheme", .classification_column = "unit"};
    scheme.categories = {"b", "B", "a"};
    for (const char* c : {"b", "B", "a"}) scheme.category_styles[c] = deterministic_group_style(c, 1);
    scheme.visibility_by_category["a"] = false;
    scheme.sample_group_assignments["z"] = "a";
    const Record written = legend_scheme_to_config(scheme);
    QStringList keys;
    for (auto it = written["category_styles"].begin(); it != written["category_styles"].end(); ++it)
        keys.append(QString::fromStdString(it.key()));
    // Style keys are written in character order, where capitals come before small letters, so "B"
    // precedes "a". The category list keeps its own order, and names differing only in case stay
    // separate entries.
    EXPECT_EQ(keys, (QStringList{"B", "a", "b"}));
    LegendScheme back = legend_scheme_from_config(written);
    EXPECT_EQ(back.categories, scheme.categories);
    EXPECT_EQ(back.category_styles.size(), 3u);
    EXPECT_EQ(back.visibility_by_category.at("a"), false);

    // Exercises the older camel-case keys and the leniency of lists: an empty category is dropped,
    // while duplicates and a category of one space are kept, so four entries become three. A null
    // assignment is kept as an empty text.
    Record older = {{"classificationMode", " Manual "}, {"detected_categories", {"A", "", "A", " "}},
                    {"source_scheme_id", "  "}, {"sampleGroupAssignments", {{"s1", ""}, {"s2", nullptr}, {"s3", "A"}}}};
    LegendScheme read = legend_scheme_from_config(older, "fallback");
    EXPECT_EQ(read.id, "fallback");
    EXPECT_EQ(read.name, "View legend");
    EXPECT_EQ(read.classification_mode, "manual");
    EXPECT_EQ(read.categories, (QStringList{"A", "A", " "}));
    EXPECT_EQ(read.source_scheme_id, QString());
    EXPECT_EQ(read.sample_group_assignments.at("s2"), "");
    EXPECT_THROW(legend_scheme_from_config(Record{{"categories", 3}}), VaroniteError);

    // An unknown mode is replaced by what the record's content suggests: assignments without a
    // column mean manual. Once a column is named, the column wins even though the assignments are
    // still there.
    Record unknown_mode = {{"classification_mode", "odd"}, {"sample_group_assignments", {{"s1", "A"}}}};
    EXPECT_EQ(legend_scheme_from_config(unknown_mode).classification_mode, "manual");
    unknown_mode["classification_column"] = "rock_type";
    EXPECT_EQ(legend_scheme_from_config(unknown_mode).classification_mode, "column");

    LegendScheme def{.id = "legend-scheme-groups", .name = "Groups", .is_default = true, .is_legacy_groups_scheme = true};
    def.created_at = "t0";
    // An empty id is treated like none, and the clone gets the local id. The default and legacy
    // marks must not be carried over, but the creation time is.
    const LegendScheme clone = clone_legend_scheme(def, QString(""));
    EXPECT_EQ(clone.id, "local-legend-scheme");
    EXPECT_FALSE(clone.is_default);
    EXPECT_FALSE(clone.is_legacy_groups_scheme);
    EXPECT_EQ(clone.created_at, "t0");
}

// A stored copy's entries, taken over where writing them anew gives the same record and
// written anew where not: either way the record is the one the scheme writes.
TEST(LegendConfig, StoredEntriesAreTakenOverOnlyWhereTheyAreWhatTheSchemeWrites)
{
    struct Case {
        const char* name;
        Record stored;
        bool taken;
        std::vector<std::pair<QString, QString>> assigned_since = {};  // entries the scheme took after it was read
    };
    // Entries may be taken only if writing the scheme would give them back unchanged. A null would
    // come back as "", the number 3 as something other than a number, and invalid UTF-8 does not
    // survive the trip through QString. Entries out of order would be written in sorted order. An
    // empty category and the older key name are no obstacle.
    const Case cases[] = {
        {"in order", Record{{"sample_group_assignments", {{"s1", "A"}, {"s2", "B"}, {"s3", "A"}}}}, true},
        {"none", Record{{"sample_group_assignments", Record::object()}, {"classification_mode", "manual"}}, true},
        {"older key", Record{{"sampleGroupAssignments", {{"s1", "A"}, {"s2", ""}}}}, true},
        {"accents", Record{{"sample_group_assignments", {{"a", "A"}, {"\xC3\xA9", "B"}, {"\xF0\x9F\x98\x80", "A"}}}}, true},
        {"out of order", Record{{"sample_group_assignments", {{"s2", "A"}, {"s1", "B"}}}}, false},
        {"null", Record{{"sample_group_assignments", {{"s1", "A"}, {"s2", nullptr}}}}, false},
        {"number", Record{{"sample_group_assignments", {{"s1", 3}}}}, false},
        {"not UTF-8", Record{{"sample_group_assignments", {{"s1", "A"}, {"s\xFF", "B"}}}}, false},
        {"category not UTF-8", Record{{"sample_group_assignments", {{"s1", "\xFF"}}}}, false},
        // Assignments made since the copy was read are written, never the entries as read.
        {"a sample assigned since", Record{{"sample_group_assignments", {{"s1", "A"}, {"s2", "B"}}}}, false,
         {{"s3", "C"}}},
        {"samples assigned since, one of them again", Record{{"sample_group_assignments", {{"s1", "A"}}}}, false,
         {{"s1", "B"}, {"s0", "A"}}},
    };
    for (const Case& c : cases) {
        // The shortcut may empty the entries it is given, so each case works on its own copy and
        // the table stays as it was.
        Record stored = c.stored;
        LegendScheme scheme = legend_scheme_from_config(stored, "local");
        for (const auto& [sample_id, category] : c.assigned_since) scheme.sample_group_assignments.insert_or_assign(sample_id, category);
        // The reference record is produced first and without the stored entries, so it cannot be
        // influenced by the shortcut it is compared with.
        const Record written = legend_scheme_to_config(scheme);
        // The pointer leads into the stored record itself, so that record has to stay alive and in
        // place while the pointer is used.
        Record* entries = legend_config_entries(stored);
        ASSERT_NE(entries, nullptr) << c.name;
        const Record before = *entries;
        EXPECT_EQ(legend_scheme_to_config(scheme, entries), written) << c.name;
        // Taking the entries moves them out, so a changed record is the sign that it happened. In
        // the case "none" there is nothing to move and the record looks the same either way, hence
        // the exception for empty entries.
        EXPECT_EQ(*entries == before, !c.taken || before.empty()) << c.name;
    }
    // Entries enough to be looked at a stretch at a time side by side: in order, and with
    // a fault in a later stretch or at a stretch's first entry.
    const auto many = [](const std::function<void(Record::object_t&)>& change) {
        Record entries = Record::object();
        auto& members = entries.get_ref<Record::object_t&>();
        for (int i = 0; i < 100000; ++i) {
            std::string id = std::to_string(i);
            // Ids are padded with zeros to six digits so that text order equals number order;
            // unpadded, "s10" would sort before "s2" and the list would already be out of order.
            members.emplace_back("s" + std::string(6 - id.size(), '0') + id, i % 2 ? "A" : "B");
        }
        // An empty function object tests as false, so calling this with {} yields the unchanged,
        // ordered list.
        if (change) change(members);
        return Record{{"sample_group_assignments", std::move(entries)}};
    };
    const auto swap_at = [](std::size_t at) {
        return [at](Record::object_t& members) {
            std::vector<std::pair<std::string, Record>> swapped(members.begin(), members.end());
            // Swaps an entry with the one before it, so the position must be at least 1. The swap
            // is done on a separate vector, and the object is then refilled in that new order.
            std::swap(swapped[at], swapped[at - 1]);
            members.clear();
            for (auto& member : swapped) members.emplace_back(member.first, member.second);
        };
    };
    const struct {
        const char* name;
        Record stored;
        bool taken;
    } large[] = {
        {"many, in order", many({}), true},
        {"many, two ids swapped late", many(swap_at(70001)), false},
        {"many, a category not UTF-8 last", many([](auto& m) { m.back().second = "\xFF"; }), false},
    };
    std::vector<std::pair<std::string, Record>> cut_cases;
    // The positions are the halves, thirds and quarters of 100000, with a third rounded both ways.
    // A swap at 50000 exchanges entries 49999 and 50000: if a stretch begins at 50000, both halves
    // are ordered within themselves, and only a comparison across the border finds the fault.
    for (const std::size_t at : {25000, 33333, 33334, 50000, 66667, 75000})
        cut_cases.emplace_back("many, two ids swapped where a stretch may begin: " + std::to_string(at), many(swap_at(at)));
    for (const auto& [name, stored] : cut_cases) {
        const LegendScheme scheme = legend_scheme_from_config(stored, "local");
        Record copy = stored;
        Record* entries = legend_config_entries(copy);
        ASSERT_NE(entries, nullptr) << name;
        EXPECT_EQ(legend_scheme_to_config(scheme, entries), legend_scheme_to_config(scheme)) << name;
        // Entries still present mean they were not moved out, which is the right outcome for a
        // list that is out of order.
        EXPECT_FALSE(entries->empty()) << name;
    }
    for (const auto& c : large) {
        Record stored = c.stored;
        const LegendScheme scheme = legend_scheme_from_config(stored, "local");
        const Record written = legend_scheme_to_config(scheme);
        Record* entries = legend_config_entries(stored);
        ASSERT_NE(entries, nullptr) << c.name;
        // Remembered beforehand, because empty entries afterwards prove a move only if there were
        // some to begin with.
        const bool had = !entries->empty();
        EXPECT_EQ(legend_scheme_to_config(scheme, entries), written) << c.name;
        EXPECT_EQ(had && entries->empty(), c.taken) << c.name;
    }
    Record plain = Record::object();
    // A record without assignments has no entries to point at, so callers must be ready for a null
    // pointer.
    EXPECT_EQ(legend_config_entries(plain), nullptr);
}

// A stored copy whose entries are those of a map already read takes that map (its stamp
// with it), and otherwise reads its own; either way the entries are those the record gives.
TEST(LegendConfig, AStoredCopyTakesOverTheMapOfALegendHoldingItsVeryEntries)
{
    const auto entries_of = [](const SampleAssignments& map) {
        std::vector<std::pair<QString, QString>> entries;
        for (const auto& [id, category] : map) entries.emplace_back(id, category);
        return entries;
    };
    using Entries = std::vector<std::pair<std::string, Record>>;
    // The entries cover an empty category, an accented id, an id that is not valid UTF-8 and a
    // category outside the basic plane. They are deliberately not sorted: taking over a map
    // requires the same order as the record, not a sorted one.
    const Entries base_entries = {{"s1", "A"}, {"s2", ""}, {"\xC3\xA9t\xC3\xA9", "B"}, {"s\xFF", "C"}, {"s10", "\xF0\x9F\x98\x80"}};
    const auto object_of = [](const Entries& entries) {
        Record object = Record::object();
        for (const auto& [key, value] : entries) object.get_ref<Record::object_t&>().emplace_back(key, value);
        return object;
    };
    const Record base = object_of(base_entries);
    const LegendScheme from_base = legend_scheme_from_config(Record{{"sample_group_assignments", base}});
    // Only a reference, so the scheme it belongs to has to outlive the comparisons below.
    const SampleAssignments& known = from_base.sample_group_assignments;
    SampleAssignments empty_text = known;  // "" where the record's "" reads as no category
    empty_text.insert_or_assign("s2", QString(""));
    const auto changed = [&](const std::function<void(Entries&)>& change) {
        Entries entries = base_entries;
        change(entries);
        return object_of(entries);
    };
    struct Case {
        const char* name;
        Record entries;
        bool taken;
    };
    // Each row changes one thing in the base entries. "s11" has the same length as "s10", and the
    // other accented id differs only in its last byte, so comparing lengths or first characters is
    // not enough.
    const Case cases[] = {
        {"the same entries", base, true},
        {"another category", changed([](auto& e) { e[0].second = "B"; }), false},
        {"an id of another length", changed([](auto& e) { e[0].first = "s1 "; }), false},
        {"another id of the same length", changed([](auto& e) { e[4].first = "s11"; }), false},
        {"another accented id", changed([](auto& e) { e[2].first = "\xC3\xA9t\xC3\xA8"; }), false},
        {"the ids in another order", changed([](auto& e) { std::swap(e[0], e[1]); }), false},
        {"one entry fewer", changed([](auto& e) { e.pop_back(); }), false},
        {"a null for the empty text", changed([](auto& e) { e[1].second = nullptr; }), false},
        {"a number", changed([](auto& e) { e[0].second = 1; }), false},
    };
    for (const Case& c : cases) {
        const Record stored = {{"sample_group_assignments", c.entries}};
        // The map that does not fit comes first, so the search must pass over it and go on to the
        // second one.
        const std::vector<const SampleAssignments*> maps = {&empty_text, &known};
        const LegendScheme read = legend_scheme_from_config(stored, "local", maps);
        const LegendScheme alone = legend_scheme_from_config(stored, "local");
        // Equal stamps show that the known map itself was taken over; a map read anew has another
        // stamp even if its entries are equal.
        EXPECT_EQ(read.sample_group_assignments.stamp() == known.stamp(), c.taken) << c.name;
        EXPECT_EQ(entries_of(read.sample_group_assignments), entries_of(alone.sample_group_assignments)) << c.name;
        // A null QString compares equal to an empty one, so the comparison above cannot tell them
        // apart; whether each category is null has to be checked separately.
        for (const auto& [id, category] : read.sample_group_assignments)
            EXPECT_EQ(category.isNull(), alone.sample_group_assignments.at(id).isNull()) << c.name;
    }
    // Entries enough to be compared a stretch at a time side by side: a difference in any
    // stretch, and none.
    Entries many;
    for (int i = 0; i < 100000; ++i) many.emplace_back("s" + std::to_string(i), i % 3 ? "A" : "");
    const LegendScheme from_many = legend_scheme_from_config(Record{{"sample_group_assignments", object_of(many)}});
    const std::vector<const SampleAssignments*> many_known = {&from_many.sample_group_assignments};
    // -1 stands for no change; the other positions are the first entry, two in between and the
    // last.
    for (const int at : {-1, 0, 40000, 70001, 99999}) {
        Entries entries = many;
        // The new text must differ from the old one. Entry 40000 goes from "A" to "", 70001 from
        // "A" to "B" and 99999 from "" to "B". Entry 0 is already "" and would stay the same, so
        // the next line gives it "Z".
        if (at >= 0) entries[static_cast<std::size_t>(at)].second = at % 2 ? "B" : "";
        if (at == 0) entries[0].second = "Z";
        const Record stored = {{"sample_group_assignments", object_of(entries)}};
        EXPECT_EQ(legend_scheme_from_config(stored, "local", many_known).sample_group_assignments.stamp() ==
                      from_many.sample_group_assignments.stamp(),
                  at < 0)
            << at;
    }
    // The map whose "" is a text of its own is never taken for entries that read "" as none.
    const Record stored = {{"sample_group_assignments", base}};
    // Offered alone, so there is no fitting map to fall back on and the reader has to build its
    // own.
    const std::vector<const SampleAssignments*> only_empty_text = {&empty_text};
    EXPECT_NE(legend_scheme_from_config(stored, "local", only_empty_text).sample_group_assignments.stamp(),
              empty_text.stamp());
}

// A copy of a legend's entries is the same entries until one of the two changes: every
// change lands in the map it is made to, whichever of them it is and however it is made.
TEST(SampleAssignmentsCopies, AChangeToACopyOrItsSourceReachesThatOneOnly)
{
    using Entries = std::vector<std::pair<QString, QString>>;
    const auto entries_of = [](const SampleAssignments& map) {
        Entries entries;
        for (const auto& [id, category] : map) entries.emplace_back(id, category);
        return entries;
    };
    SampleAssignments source;
    source.insert_or_assign("s1", "A");
    source.insert_or_assign("s2", "B");
    const Entries before = entries_of(source);
    struct Case {
        const char* name;
        std::function<void(SampleAssignments&)> change;
        Entries changed;
        bool restamped;
    };
    // The last column says whether the stamp must change. Erasing an id that is not there and
    // reserving room leave the entries alone, so the stamp stays and the map still counts as the
    // same one.
    const Case cases[] = {
        {"a new entry", [](SampleAssignments& m) { m.insert_or_assign("s3", "C"); }, {{"s1", "A"}, {"s2", "B"}, {"s3", "C"}}, true},
        {"another category", [](SampleAssignments& m) { m["s1"] = "Z"; }, {{"s1", "Z"}, {"s2", "B"}}, true},
        {"an entry erased", [](SampleAssignments& m) { m.erase("s1"); }, {{"s2", "B"}}, true},
        {"an id it lacks erased", [](SampleAssignments& m) { m.erase("s9"); }, {{"s1", "A"}, {"s2", "B"}}, false},
        {"every category edited", [](SampleAssignments& m) { m.edit_each([](const QString&, QString& c) { c += u'!'; }); },
         {{"s1", "A!"}, {"s2", "B!"}}, true},
        {"emptied", [](SampleAssignments& m) { m.clear(); }, {}, true},
        {"room made", [](SampleAssignments& m) { m.reserve(100); }, {{"s1", "A"}, {"s2", "B"}}, false},
    };
    for (const Case& c : cases) {
        // Both directions are needed: a change could leak from the copy into its source or the
        // other way round.
        for (const bool change_the_copy : {true, false}) {
            // Working on a copy of the source leaves that map intact for the next case, and it
            // adds a third holder of the same entries.
            SampleAssignments original = source;
            SampleAssignments copy = original;
            // Taken before the change. The copy starts with the same stamp, which is why one value
            // serves to judge either map.
            const std::uint64_t stamp = original.stamp();
            SampleAssignments& changed = change_the_copy ? copy : original;
            const SampleAssignments& other = change_the_copy ? original : copy;
            c.change(changed);
            EXPECT_EQ(entries_of(changed), c.changed) << c.name << (change_the_copy ? ", the copy" : ", the source");
            EXPECT_EQ(entries_of(other), before) << c.name << (change_the_copy ? ", the copy" : ", the source");
            EXPECT_EQ(other.stamp(), stamp) << c.name;
            EXPECT_EQ(changed.stamp() != stamp, c.restamped) << c.name;
        }
    }
    // A map moved from is empty, and its source's copies keep their entries.
    SampleAssignments copy = source;
    SampleAssignments moved = std::move(copy);
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(entries_of(moved), before);
    // A map that was moved from can be filled again, and the new entry must not appear in the map
    // that received its entries.
    copy.insert_or_assign("s5", "E");
    EXPECT_EQ(entries_of(moved), before);
    EXPECT_EQ(entries_of(source), before);
    EXPECT_EQ(entries_of(SampleAssignments()), Entries{});
}
