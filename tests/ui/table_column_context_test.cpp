// Context columns of the sample table: column specs, the value cache, the builders of
// each diagram's list, the context key and the column cache.

#include "core/normalization.h"
#include "core/project.h"
#include "custom_templates/model.h"
#include "diagrams/generic_xy_rendering.h"
#include "diagrams/matrix_xy_rendering.h"
#include "diagrams/spider_config.h"
#include "geochem/multielement.h"
#include "geochem/piper_analysis.h"
#include "geochem/qfr.h"
#include "geochem/water_chemistry.h"
#include "ui/table/table_column_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <memory>
#include <limits>
#include <stdexcept>

using namespace varonite;

namespace {

// Builds a sample holding just the given values. The default id "s" is shared by the samples that
// name none, so tests that depend on identity, such as those of the value cache, pass their own
// ids.
Sample chem(std::initializer_list<std::pair<const char*, double>> values, const QString& id = "s")
{
    Sample s{.sample_id = id};
    for (const auto& [k, v] : values) s.chemistry.insert_or_assign(QString(k), v);
    return s;
}

// Keeps the order and any duplicates, so a comparison with the result pins the sequence of the
// columns and shows a column listed twice.
QStringList keys(const TableColumnList& columns)
{
    QStringList out;
    for (const TableColumnSpec& c : columns) out.append(c.key);
    return out;
}

QStringList labels(const TableColumnList& columns)
{
    QStringList out;
    for (const TableColumnSpec& c : columns) out.append(c.label);
    return out;
}

// Wraps the samples in one dataset of a new project. The vector is taken by value and its samples
// are moved out, so the caller's samples stay usable. Passing `active` as false builds a project
// whose only dataset is switched off.
Project project_with(std::vector<Sample> samples, bool active = true)
{
    std::vector<SamplePtr> ptrs;
    for (Sample& s : samples) ptrs.push_back(make_sample(std::move(s)));
    ProjectFields fields;
    fields.datasets.push_back(make_dataset(Dataset{.name = "d", .id = "d", .samples = ptrs, .active = active}));
    return Project(std::move(fields));
}

// A value that is stored but is not a number. It never compares equal, not even to itself, so the
// tests ask `has_value()` instead of comparing.
const double kNan = std::numeric_limits<double>::quiet_NaN();

}  // namespace

// --- specs and the value cache ------------------------------------------------------------------

TEST(TableColumnSpecs, RawDerivedAndNormalizedColumns)
{
    const TableColumnSpec sio2 = raw_column("SiO2");
    // A signature is the key, the label, the kind and the source elements. The resolver stays out
    // of it, which is why two separate calls to `raw_column` can give equal signatures.
    EXPECT_EQ(sio2.signature(), (TableColumnSignature{"SiO2", "SiO2", ColumnKind::Raw, {"SiO2"}}));
    EXPECT_TRUE(sio2.editable());
    EXPECT_EQ(sio2.signature(), raw_column("SiO2").signature());
    EXPECT_EQ(sio2.value_resolver(chem({{"SiO2", 50.0}})), 50.0);
    EXPECT_FALSE(sio2.value_resolver(chem({{"SiO2", kNan}})).has_value());
    EXPECT_FALSE(derived_column("k", "l", {}, nullptr).editable());
    // Editing depends on the kind, not on the resolver: a metadata column without one is still
    // editable, while a derived column is not.
    EXPECT_TRUE((TableColumnSpec{"m", "m", ColumnKind::Metadata, {}, nullptr}.editable()));

    const TableColumnSpec la = normalized_column("La", C1_CHONDRITE, "C1");
    // The key carries the table name, the element and the divisor, so a table with another value
    // for La gives another key and cached results are not mixed.
    EXPECT_EQ(la.key, "normalized:C1 chondrite:La:0.237");
    EXPECT_EQ(la.label, "La / C1");
    EXPECT_FALSE(la.editable());
    // 23.7 / 0.237 = 100.
    EXPECT_EQ(la.value_resolver(chem({{"La", 23.7}})), 100.0);
    // Zero, negative and NaN inputs give no value. 1e308 is a valid double, but dividing it by
    // 0.237 exceeds the largest double, about 1.8e308, so the overflowing result is dropped too.
    for (double bad : {0.0, -1.0, kNan, 1e308})
        EXPECT_FALSE(la.value_resolver(chem({{"La", bad}})).has_value()) << bad;
    EXPECT_FALSE(la.value_resolver(chem({})).has_value());
    // The table has no Zz: the key says None in place of the divisor, and the column stays empty
    // even though the sample holds 3.0.
    const TableColumnSpec lacking = normalized_column("Zz", C1_CHONDRITE, "C1");
    EXPECT_EQ(lacking.key, "normalized:C1 chondrite:Zz:None");
    EXPECT_FALSE(lacking.value_resolver(chem({{"Zz", 3.0}})).has_value());
    // Pins how numbers are written in keys: a whole number keeps its ".0" and a very small one
    // uses the exponent form with two digits.
    const NormalizationTable whole("T", std::vector<std::pair<QString, double>>{{"K", 250.0}, {"Lu", 1e-05}}, "src");
    EXPECT_EQ(normalized_column("K", whole, "x").key, "normalized:T:K:250.0");
    EXPECT_EQ(normalized_column("Lu", whole, "x").key, "normalized:T:Lu:1e-05");
}

TEST(TableValueCache, LazyVersionedPerSample)
{
    int runs = 0;
    // Makes resolvers that count their runs in `runs`, so a test can tell a cached answer from a
    // computed one. The value is captured by copy, and nullopt stands for a column with no result.
    auto counting = [&](std::optional<double> value) {
        return [&runs, value](const Sample&) {
            ++runs;
            return value;
        };
    };
    TableValueCache cache;
    const Sample a = chem({}, "a");
    const Sample b = chem({}, "b");

    // Raw columns always run their resolver and are neither cached nor counted.
    const TableColumnSpec raw{"SiO2", "SiO2", ColumnKind::Raw, {"SiO2"}, counting(1.0)};
    cache.resolve(a, raw);
    cache.resolve(a, raw);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(cache.metrics(), TableValueCacheMetrics{});

    const TableColumnSpec derived = derived_column("k", "K", {}, counting(std::nullopt));
    runs = 0;
    EXPECT_FALSE(cache.resolve(a, derived).has_value());
    EXPECT_FALSE(cache.resolve(a, derived).has_value());  // no value is cached too
    cache.resolve(b, derived);
    // Sample a ran once and was then served from the cache, and b ran once: two runs, two misses
    // and one hit.
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(cache.metrics().cache_hits, 1);
    EXPECT_EQ(cache.metrics().cache_misses, 2);
    EXPECT_GE(cache.metrics().resolution_seconds, 0.0);

    // Another column with the same key shares the entries.
    const TableColumnSpec twin = derived_column("k", "Other", {}, counting(9.0));
    EXPECT_FALSE(cache.resolve(a, twin).has_value());
    EXPECT_EQ(runs, 2);

    // Invalidating one sample raises its version and touches only its entries.
    cache.invalidate_samples({"a", "never"});
    EXPECT_EQ(cache.chemistry_version("a"), 1);
    EXPECT_EQ(cache.chemistry_version("never"), 1);
    EXPECT_EQ(cache.entry_count("a"), 0);
    EXPECT_EQ(cache.entry_count("b"), 1);
    // With the old entry gone the resolver of `twin` runs at last, and its 9.0 replaces the stored
    // "no value".
    EXPECT_EQ(cache.resolve(a, twin), 9.0);
    // An empty set means no samples, not all of them: the version of a stays at 1.
    cache.invalidate_samples({});
    EXPECT_EQ(cache.chemistry_version("a"), 1);

    // Removing differs from invalidating: the version is forgotten and reads 0 again instead of
    // rising to 2.
    cache.remove_samples({"a"});
    EXPECT_EQ(cache.chemistry_version("a"), 0);
    // The resolver throws, the exception reaches the caller, and neither the counters nor the
    // entries change. A failed column is therefore not stored as "no value", and b keeps just its
    // entry for "k".
    const auto before = cache.metrics();
    const TableColumnSpec failing =
        derived_column("f", "F", {}, [](const Sample&) -> std::optional<double> { throw std::runtime_error("x"); });
    EXPECT_THROW(cache.resolve(b, failing), std::runtime_error);
    EXPECT_EQ(cache.metrics(), before);
    EXPECT_EQ(cache.entry_count("b"), 1);

    // Resetting the metrics keeps the stored values, so the next lookup is a hit. `clear()` below
    // drops both.
    cache.reset_metrics();
    cache.resolve(b, derived);
    EXPECT_EQ(cache.metrics().cache_hits, 1);
    cache.clear();
    EXPECT_EQ(cache.metrics(), TableValueCacheMetrics{});
    EXPECT_EQ(cache.entry_count("b"), 0);
}

// --- builders -------------------------------------------------------------------------------------

TEST(ContextColumnBuilders, VariableSourcesAndProjectNames)
{
    // Lower-case element names get their usual spelling, so the source columns match the chemistry
    // names.
    EXPECT_EQ(_variable_sources("th/yb"), (QStringList{"Th", "Yb"}));
    // The trailing c after the bracket is not taken for a source, and neither is the divisor 2 in
    // the next line.
    EXPECT_EQ(_variable_sources("(Ce/Yb)c"), (QStringList{"Ce", "Yb"}));
    EXPECT_EQ(_variable_sources("SiO2/2"), QStringList{"SiO2"});
    EXPECT_EQ(_variable_sources("Zr + Nb"), (QStringList{"Zr", "Nb"}));
    // The prime is part of the name, so the variable remains one source and is not shortened to
    // Nb.
    EXPECT_EQ(_variable_sources("Nb\u2032"), QStringList{"Nb\u2032"});

    // With no samples to look at, the ratio still gets the element spelling, while a single name
    // is returned as typed.
    EXPECT_EQ(_project_variable_name("la/nb", project_with({})), "La/Nb");
    EXPECT_EQ(_project_variable_name("sio2", project_with({})), "sio2");
    // Names are matched without regard to case, and the first matching sample decides the
    // spelling: SIO2 from sample 1 wins over SiO2 from sample 2.
    EXPECT_EQ(_project_variable_name("sio2", project_with({chem({{"SIO2", 1}}, "1"), chem({{"SiO2", 1}}, "2")})),
              "SIO2");
}

TEST(ContextColumnBuilders, GenericXYAndTemplates)
{
    struct Case {
        QString x, y;
        QStringList keys;
    };
    // A computed variable is preceded by its source columns, and a key already listed is not added
    // again. For La/Yb against Yb the sources La and Yb come first, then the ratio, and the y
    // variable adds nothing. The leading space in " SiO2" makes it a variable of its own, read
    // from SiO2.
    const std::vector<Case> cases{
        {"SiO2", "MgO", {"SiO2", "MgO"}},
        {"La/Yb", "Yb", {"La", "Yb", "La/Yb"}},
        {"Na2O + K2O", "Na2O + K2O", {"Na2O", "K2O", "Na2O + K2O"}},
        {"Yb(n)", "Yb", {"Yb", "Yb(n)"}},
        {" SiO2", "SiO2", {"SiO2", " SiO2"}},
    };
    for (const Case& c : cases) EXPECT_EQ(keys(_generic_xy_columns(c.x, c.y)), c.keys) << c.x.toStdString();
    EXPECT_EQ(_generic_xy_columns("La/Yb", "Yb")[2].kind, ColumnKind::Derived);
    // Nb is missing, so the sum has no value; it must not fall back to the 1.0 of Zr alone.
    EXPECT_FALSE(_generic_xy_columns("Zr + Nb", "Zr")[2].value_resolver(chem({{"Zr", 1.0}})).has_value());

    const Project project = project_with({chem({{"SiO2", 50}, {"Th", 2}, {"Yb", 4}})});
    // A page may have no template at all, so a null pointer is valid input and gives no columns.
    EXPECT_TRUE(_custom_template_columns(nullptr, project).empty());
    CustomDiagramTemplate xy;
    xy.x_axis = CustomAxisCalibration{.variable = "sio2"};
    EXPECT_TRUE(_custom_template_columns(&xy, project).empty());  // one axis only
    xy.y_axis = CustomAxisCalibration{.variable = "Th/Yb"};
    const TableColumnList columns = _custom_template_columns(&xy, project);
    // Unlike the generic XY list, a template shows only its own variables, without adding Th and
    // Yb as columns. The name "sio2" takes the spelling found in the project.
    EXPECT_EQ(keys(columns), (QStringList{"SiO2", "Th/Yb"}));
    EXPECT_EQ(columns[0].kind, ColumnKind::Raw);
    EXPECT_EQ(columns[1].kind, ColumnKind::Derived);
    EXPECT_EQ(columns[1].value_resolver(chem({{"Th", 2}, {"Yb", 4}})), 0.5);
    CustomDiagramTemplate ternary = xy;
    // A ternary calibration takes precedence over the x and y axes that the copy still carries.
    // The empty component is skipped and the repeated MgO is listed once.
    ternary.ternary_calibration = CustomTernaryCalibration{.component_variables = {"MgO", "", "MgO"}};
    EXPECT_EQ(keys(_custom_template_columns(&ternary, project)), QStringList{"MgO"});
}

TEST(ContextColumnBuilders, MatrixPanels)
{
    // SiO2 is on the x axis of every panel but appears once. FeO(t) is keyed under MajorOxide
    // because it is computed, which keeps it apart from a raw column of that name.
    const std::vector<PanelVariables> harker{{"SiO2", "Al2O3"}, {"SiO2", "TiO2"}, {"SiO2", "FeO(t)"},
                                             {"SiO2", "MnO"},   {"SiO2", "MgO"},  {"SiO2", "CaO"},
                                             {"SiO2", "Na2O"},  {"SiO2", "K2O"},  {"SiO2", "P2O5"}};
    EXPECT_EQ(keys(_matrix_xy_columns(harker)), (QStringList{"SiO2", "Al2O3", "TiO2", "MajorOxide:FeO(t)", "MnO",
                                                              "MgO", "CaO", "Na2O", "K2O", "P2O5"}));

    // Sources come before the variable made from them, panel by panel, and what an earlier panel
    // listed is not repeated. The third panel adds nothing: 10000 Ga/Al came with the second and
    // Zr with the first. Aluminium is read from Al2O3, and FeO(t) brings in FeO and Fe2O3.
    const std::vector<PanelVariables> whalen{{"Zr + Nb + Ce + Y", "FeO(t)/MgO"}, {"10000 Ga/Al", "Na2O + K2O"},
                                             {"10000 Ga/Al", "Zr"}};
    EXPECT_EQ(keys(_whalen_matrix_columns(whalen)),
              (QStringList{"Zr", "Nb", "Ce", "Y", "Whalen:Zr + Nb + Ce + Y", "FeO", "Fe2O3", "MgO",
                           "Whalen:FeO(t)/MgO", "Ga", "Al2O3", "Whalen:10000 Ga/Al", "Na2O", "K2O",
                           "Whalen:Na2O + K2O"}));
    EXPECT_EQ(keys(_pearce_granite_matrix_columns({{"Y + Nb", "Rb"}})), (QStringList{"Y", "Nb", "Pearce1984:Y + Nb", "Rb"}));

    const std::vector<PanelVariables> frost{{"SiO2", "Fe-number"}, {"SiO2", "MALI"}, {"ASI", "A/NK"}};
    // The iron mode and the P2O5 switch, written as 1, are part of each computed key. The ferrous
    // Fe-number needs FeO and MgO only, so Fe2O3 is not listed; the later panels add just the
    // oxides not yet shown.
    EXPECT_EQ(keys(_frost_matrix_columns("FROST_2001_MATRIX", frost, "ferrous", true)),
              (QStringList{"SiO2", "FeO", "MgO", "Frost:Fe-number:ferrous:1", "Na2O", "K2O", "CaO",
                           "Frost:MALI:ferrous:1", "Al2O3", "P2O5", "Frost:ASI:ferrous:1", "Frost:A/NK:ferrous:1"}));
    // The same panel with the same arguments, but the 2008 matrix uses total iron whatever mode it
    // is given: Fe2O3 joins the sources and the key says total.
    EXPECT_EQ(keys(_frost_matrix_columns("FROST_FROST_2008_MATRIX", {frost[0]}, "ferrous", true)),
              (QStringList{"SiO2", "FeO", "Fe2O3", "MgO", "Frost:Fe-number:total:1"}));

    // The last argument chooses between raw columns and columns divided by the table's values.
    EXPECT_EQ(keys(_multielement_columns({"La", "Ce"}, C1_CHONDRITE, "C1", false)), (QStringList{"La", "Ce"}));
    EXPECT_EQ(labels(_multielement_columns({"La", "Ce"}, C1_CHONDRITE, "C1", true)), (QStringList{"La / C1", "Ce / C1"}));
}

TEST(ContextColumnBuilders, HydroListsKeepEverySettingInTheirKeys)
{
    // Answers every field with 1.0. This test is about labels and keys, so the values need only be
    // easy to tell apart from the 2.0 used at its end.
    auto stub = [](const QString&) { return ColumnValueResolver([](const Sample&) { return 1.0; }); };
    HydroColumnSettings settings;
    const TableColumnList stiff = _hydro_context_columns("Stiff", settings, stiff_derived_fields(false), stub);
    // Eight raw ions come first, so index 8 is the first computed column in the checks that
    // follow.
    EXPECT_EQ(labels(stiff), (QStringList{"Na", "K", "Ca", "Mg", "Cl", "SO4", "HCO3", "CO3", "Na + K (meq/L)",
                                          "Ca (meq/L)", "Mg (meq/L)", "Cl (meq/L)", "HCO3 + CO3 (meq/L)",
                                          "SO4 (meq/L)", "CBE (%)"}));
    // The key is made of the diagram, the field, the unit, the carbonate mode, the missing-as-zero
    // switch as 1, and then the column read for each ion.
    EXPECT_EQ(stiff[8].key, "Stiff:na_k:mg/L:species:1:Na:K:Ca:Mg:Cl:SO4:HCO3:CO3");
    EXPECT_EQ(labels(_hydro_context_columns("Piper", settings, piper_derived_fields(false), stub)).mid(8, 1),
              QStringList{"Ca (% cations)"});

    HydroColumnSettings fluoride = settings;
    fluoride.include_fluoride = true;
    // Two ions now share one column, so K disappears from the raw list and Na is shown once.
    // Fluoride adds F-, which brings the count back to eight: the computed columns still start at
    // 8 and chloride is at 11.
    fluoride.ion_columns[1] = "Na";  // potassium read from the sodium column
    const TableColumnList with_f = _hydro_context_columns("Stiff", fluoride, stiff_derived_fields(true), stub);
    EXPECT_EQ(labels(with_f).mid(0, 8), (QStringList{"Na", "Ca", "Mg", "Cl", "SO4", "HCO3", "CO3", "F-"}));
    EXPECT_EQ(with_f[11].label, "Cl + F (meq/L)");
    EXPECT_TRUE(with_f[11].key.endsWith(":F-"));

    // The carbonate mode and the missing-as-zero switch change the values, so they
    // change the keys: the value cache never serves a value computed under the other.
    HydroColumnSettings alkalinity = settings;
    alkalinity.carbonate_mode = "alkalinity_as_caco3";
    HydroColumnSettings strict = settings;
    strict.optional_missing_as_zero = false;
    const QString base = stiff[8].key;
    EXPECT_NE(_hydro_context_columns("Stiff", alkalinity, stiff_derived_fields(false), stub)[8].key, base);
    EXPECT_NE(_hydro_context_columns("Stiff", strict, stiff_derived_fields(false), stub)[8].key, base);
    TableValueCache cache;
    const Sample s = chem({}, "w");
    // Stores 1.0 under the key of the default settings. The lookup for the same sample through the
    // strict column must then run its own resolver and give 2.0.
    cache.resolve(s, stiff[8]);
    const auto other = _hydro_context_columns("Stiff", strict, stiff_derived_fields(false), [](const QString&) {
        return ColumnValueResolver([](const Sample&) { return 2.0; });
    });
    EXPECT_EQ(cache.resolve(s, other[8]), 2.0);
}

// --- dispatch and layout ---------------------------------------------------------------------------------

TEST(ActiveDiagramColumns, FixedLists)
{
    const Project plain = project_with({chem({{"FeO", 5}, {"MgO", 3}})});
    EXPECT_EQ(keys(get_active_diagram_table_columns("TAS", {}, plain)), (QStringList{"SiO2", "Na2O", "K2O", "Na2O + K2O"}));
    EXPECT_EQ(keys(get_active_diagram_table_columns("PEARCE_NB_YB_TH_YB", {}, plain)),
              (QStringList{"Nb", "Yb", "Th", "Pearce:Nb/Yb", "Pearce:Th/Yb"}));
    // Diagram types are matched with their exact case; an unknown one gives an empty list instead
    // of an error.
    EXPECT_TRUE(get_active_diagram_table_columns("tas", {}, plain).empty());

    // The project's only sample gives FeO directly, so no Fe2O3 column is added between FeO and
    // MgO.
    TableColumnList afm = get_active_diagram_table_columns("AFM", {}, plain);
    EXPECT_EQ(keys(afm), (QStringList{"Na2O", "K2O", "AFM:Na2O + K2O", "FeO", "MgO", "AFM:A", "AFM:F", "AFM:M"}));
    // The alkalis sum to 2.0, and with FeO 5.0 and MgO 3.0 the total is 10. The shares of A, F and
    // M are therefore 0.2, 0.5 and 0.3.
    const Sample point = chem({{"Na2O", 1.5}, {"K2O", 0.5}, {"FeO", 5.0}, {"MgO", 3.0}});
    EXPECT_DOUBLE_EQ(*afm[5].value_resolver(point), 0.2);
    EXPECT_DOUBLE_EQ(*afm[6].value_resolver(point), 0.5);
    EXPECT_DOUBLE_EQ(*afm[7].value_resolver(point), 0.3);
    const Sample no_mgo = chem({{"Na2O", 1.5}, {"K2O", 0.5}, {"FeO", 5.0}});
    // A share needs all three corners, so without MgO even A is empty. The alkali sum does not
    // depend on MgO and still gives 1.5 + 0.5 = 2.0.
    EXPECT_FALSE(afm[5].value_resolver(no_mgo).has_value());
    EXPECT_EQ(afm[2].value_resolver(no_mgo), 2.0);

    // One sample of an inactive dataset that takes its iron from Fe2O3 adds the column.
    Project fallback = project_with({chem({{"FeO", kNan}, {"Fe2O3", 4}})}, false);
    afm = get_active_diagram_table_columns("AFM", {}, fallback);
    EXPECT_EQ(labels(afm).mid(3, 3), (QStringList{"FeO", "Fe2O3", "MgO"}));
    // F is total iron: the columns it is formed from are shown, a stated total among them.
    Project totals = project_with({chem({{"FeO", 7}, {"Fe2O3", 3}}), chem({{"FeO", 7}, {"FeOT", 9.7}})});
    afm = get_active_diagram_table_columns("AFM", {}, totals);
    EXPECT_EQ(labels(afm).mid(3, 4), (QStringList{"FeO", "FeOT", "Fe2O3", "MgO"}));

    // With normalization on, the list holds the normalized columns from its first entry. TAS has
    // nothing to normalize and keeps its four columns.
    EXPECT_EQ(get_active_diagram_table_columns("REE_CHONDRITE", {}, plain, {.show_normalized = true}).front().key,
              "normalized:C1 chondrite:La:0.237");
    EXPECT_EQ(keys(get_active_diagram_table_columns("TAS", {}, plain, {.show_normalized = true})).size(), 4);

    EXPECT_TRUE(get_active_diagram_table_columns("CUSTOM_TEMPLATE", {}, plain).empty());
    CustomDiagramTemplate xy;
    xy.x_axis = CustomAxisCalibration{.variable = "FeO"};
    xy.y_axis = CustomAxisCalibration{.variable = "MgO"};
    // A template passed as the state replaces the element list of this page, while the fixed list
    // of TAS ignores it and keeps four columns.
    EXPECT_EQ(keys(get_active_diagram_table_columns("REE_CHONDRITE", std::any(xy), plain)), (QStringList{"FeO", "MgO"}));
    EXPECT_EQ(keys(get_active_diagram_table_columns("TAS", std::any(xy), plain)).size(), 4);
}

TEST(ActiveDiagramColumns, HydroListsFollowThePageConfiguration)
{
    const Project plain = project_with({});
    // A complete analysis with all eight ions, so each computed column has a value to compare.
    const Sample water = chem({{"Na", 46.0}, {"K", 7.8}, {"Ca", 60.1}, {"Mg", 12.2}, {"Cl", 71.0}, {"SO4", 48.0},
                               {"HCO3", 122.0}, {"CO3", 6.0}});
    const QStringList ions{"Na", "K", "Ca", "Mg", "Cl", "SO4", "HCO3", "CO3"};

    // Without a state of its own each list follows the default configuration.
    const TableColumnList stiff = get_active_diagram_table_columns("STIFF_HYDROCHEMISTRY", {}, plain);
    ASSERT_EQ(labels(stiff), (ions + QStringList{"Na + K (meq/L)", "Ca (meq/L)", "Mg (meq/L)", "Cl (meq/L)",
                                                 "HCO3 + CO3 (meq/L)", "SO4 (meq/L)", "CBE (%)"}));
    // The expected numbers come from the analysis function itself, so the test holds the table to
    // the same results without fixing the figures by hand.
    const StiffAnalysis expected = *stiff_analysis(water, StiffConfig{}).first;
    const std::vector<double> stiff_values{expected.na_k,     expected.calcium,
                                           expected.magnesium, expected.chloride,
                                           expected.bicarbonate_carbonate, expected.sulfate,
                                           expected.charge_balance_error_percent};
    // `stiff_values` must follow the column order checked above, because entry i is compared with
    // column 8 + i, the first eight being the raw ions.
    for (size_t i = 0; i < stiff_values.size(); ++i) {
        SCOPED_TRACE(stiff[8 + i].label.toStdString());
        EXPECT_EQ(stiff[8 + i].kind, ColumnKind::Derived);
        // The whole ion list is named as the source even for a column such as Ca, which agrees
        // with the next check: calcium has no value when the analysis is incomplete.
        EXPECT_EQ(stiff[8 + i].source_elements, ions);
        EXPECT_DOUBLE_EQ(*stiff[8 + i].value_resolver(water), stiff_values[i]);
    }
    EXPECT_FALSE(stiff[9].value_resolver(chem({{"Na", 1.0}})).has_value());

    const TableColumnList piper = get_active_diagram_table_columns("PIPER_HYDROCHEMISTRY", {}, plain);
    // Eight ions, six percentages and the balance error. The size is asserted first because the
    // loop indexes up to 14.
    ASSERT_EQ(piper.size(), 15u);
    EXPECT_EQ(labels(piper).mid(8), (QStringList{"Ca (% cations)", "Mg (% cations)", "Na + K (% cations)",
                                                 "HCO3 + CO3 (% anions)", "SO4 (% anions)", "Cl (% anions)",
                                                 "CBE (%)"}));
    const PiperAnalysis shares = *piper_analysis(water, PiperConfig{}).first;
    const std::vector<double> piper_values{shares.calcium_percent,  shares.magnesium_percent,
                                           shares.sodium_potassium_percent, shares.bicarbonate_carbonate_percent,
                                           shares.sulfate_percent,  shares.chloride_percent,
                                           shares.charge_balance_error_percent};
    for (size_t i = 0; i < piper_values.size(); ++i) {
        SCOPED_TRACE(piper[8 + i].label.toStdString());
        EXPECT_DOUBLE_EQ(*piper[8 + i].value_resolver(water), piper_values[i]);
        EXPECT_TRUE(piper[8 + i].key.startsWith("Piper:"));
    }

    // The page's configuration: fluoride, another unit, a remapped column.
    StiffConfig stiff_config;
    // Fluoride adds a ninth raw column, so the computed ones start at 9 and the total is 9 + 6 + 1
    // = 16. Chloride, the fourth computed column, is at 12.
    stiff_config.include_fluoride = true;
    stiff_config.input_unit = STIFF_UNIT_MEQ_L;
    stiff_config.calcium_column = "Ca2+";
    const TableColumnList configured = get_active_diagram_table_columns("STIFF_HYDROCHEMISTRY", stiff_config, plain);
    ASSERT_EQ(configured.size(), 16u);
    EXPECT_EQ(labels(configured).mid(0, 9), (QStringList{"Na", "K", "Ca2+", "Mg", "Cl", "SO4", "HCO3", "CO3", "F-"}));
    EXPECT_EQ(configured[12].label, "Cl + F (meq/L)");
    EXPECT_TRUE(configured[9].key.startsWith("Stiff:na_k:meq/L:"));
    // The remapped calcium column appears in the key in place of Ca, so values read from one
    // column are not served for the other.
    EXPECT_TRUE(configured[9].key.endsWith(":Ca2+:Mg:Cl:SO4:HCO3:CO3:F-"));
    EXPECT_EQ(configured[9].label, "Na + K (meq/L)");

    PiperConfig piper_config;
    piper_config.include_fluoride = true;
    // In the Piper list chloride is the last of the six percentages: with nine raw columns in
    // front it is at 9 + 5 = 14.
    EXPECT_EQ(get_active_diagram_table_columns("PIPER_HYDROCHEMISTRY", piper_config, plain)[14].label,
              "Cl + F (% anions)");
    // The record type decides: a Stiff configuration on the Piper page, or on the QFR
    // page, is no configuration of theirs.
    EXPECT_EQ(keys(get_active_diagram_table_columns("PIPER_HYDROCHEMISTRY", stiff_config, plain)), keys(piper));
    EXPECT_EQ(keys(get_active_diagram_table_columns("QFR_SANDSTONE_CLASSIFICATION", stiff_config, plain)),
              keys(get_active_diagram_table_columns("QFR_SANDSTONE_CLASSIFICATION", QfrConfig{}, plain)));
}

TEST(ActiveDiagramColumns, MatrixListsFollowThePageConfiguration)
{
    const Project plain = project_with({});
    // The shared x variable leads each list: SiO2 for Harker and MgO for Fenner. The rest follow
    // in panel order.
    const QStringList harker{"SiO2", "Al2O3", "TiO2", "MajorOxide:FeO(t)", "MnO", "MgO", "CaO", "Na2O", "K2O", "P2O5"};
    const QStringList fenner{"MgO", "SiO2", "Al2O3", "TiO2", "MajorOxide:FeO(t)", "MnO", "CaO", "Na2O", "K2O", "P2O5"};
    MatrixXYConfig one_panel;
    // A selection of one panel, used to show that it does not shorten these two lists.
    one_panel.selected_panel_ids = {"harker_mgo"};
    // Harker and Fenner list their whole panel table, whatever the page shows.
    for (const std::any& state : {std::any(), std::any(one_panel)}) {
        EXPECT_EQ(keys(get_active_diagram_table_columns("HARKER_MATRIX", state, plain)), harker);
        EXPECT_EQ(keys(get_active_diagram_table_columns("FENNER_MATRIX", state, plain)), fenner);
    }

    MatrixXYConfig whalen;
    whalen.selected_panel_ids = {"whalen_ga_al_alkalis", "whalen_ga_al_zr"};
    // Only the two chosen panels contribute. They share 10000 Ga/Al, so the second adds Zr alone.
    EXPECT_EQ(keys(get_active_diagram_table_columns("WHALEN_1987_MATRIX", whalen, plain)),
              (QStringList{"Ga", "Al2O3", "Whalen:10000 Ga/Al", "Na2O", "K2O", "Whalen:Na2O + K2O", "Zr"}));
    // No selection shows every panel of the diagram.
    EXPECT_TRUE(keys(get_active_diagram_table_columns("WHALEN_1987_MATRIX", {}, plain)).contains("Whalen:K2O/MgO"));

    MatrixXYConfig pearce;
    pearce.selected_panel_ids = {"pearce1984_nb_y"};
    // Both axes of this panel are plain elements, so the list has raw columns only, x before y.
    EXPECT_EQ(keys(get_active_diagram_table_columns("PEARCE_1984_GRANITE_MATRIX", pearce, plain)),
              (QStringList{"Y", "Nb"}));

    MatrixXYConfig frost;
    frost.selected_panel_ids = {"frost2001_fe_number"};
    frost.iron_mode = "ferrous";
    frost.missing_p2o5_as_zero = true;
    EXPECT_EQ(keys(get_active_diagram_table_columns("FROST_2001_MATRIX", frost, plain)),
              (QStringList{"SiO2", "FeO", "MgO", "Frost:Fe-number:ferrous:1"}));
    // The mode is still ferrous from above, yet the 2008 matrix reports total iron. The P2O5
    // switch remains in the key as 1 although this panel does not list P2O5.
    frost.selected_panel_ids = {"frost2008_fe_number"};
    EXPECT_EQ(keys(get_active_diagram_table_columns("FROST_FROST_2008_MATRIX", frost, plain)),
              (QStringList{"SiO2", "FeO", "Fe2O3", "MgO", "Frost:Fe-number:total:1"}));
    // The default configuration: total iron, P2O5 not replaced.
    EXPECT_EQ(keys(get_active_diagram_table_columns("FROST_2001_MATRIX", {}, plain)).mid(0, 5),
              (QStringList{"SiO2", "FeO", "Fe2O3", "MgO", "Frost:Fe-number:total:0"}));
    // The column reads the sample under the page's iron mode.
    const Sample rock = chem({{"SiO2", 70.0}, {"FeO", 2.0}, {"Fe2O3", 1.0}, {"MgO", 2.0}});
    frost.selected_panel_ids = {"frost2001_fe_number"};
    const TableColumnList ferrous = get_active_diagram_table_columns("FROST_2001_MATRIX", frost, plain);
    // Three sources and the Fe-number; the size is asserted because the next line reads index 3.
    ASSERT_EQ(ferrous.size(), 4u);
    EXPECT_DOUBLE_EQ(*ferrous[3].value_resolver(rock), 0.5);
}

TEST(ActiveDiagramColumns, Layout)
{
    // With no context columns the table falls back to the base columns and locks none of them.
    const TableLayout empty = diagram_table_layout({});
    EXPECT_EQ(empty.column_order, diagram_context_base_columns());
    EXPECT_TRUE(empty.locked_columns.isEmpty());
    const QString base = diagram_context_base_columns().front();
    // SiO2 is given twice and `base` is already among the base columns. The order gains SiO2 once
    // and does not repeat `base`, but both are locked, since a base column the diagram uses counts
    // as one of its columns.
    const TableLayout layout = diagram_table_layout({raw_column("SiO2"), raw_column(base), raw_column("SiO2")});
    EXPECT_EQ(layout.column_order, diagram_context_base_columns() + QStringList{"SiO2"});
    EXPECT_EQ(layout.locked_columns, (QSet<QString>{"SiO2", base}));
    EXPECT_EQ(layout.visible_columns.size(), layout.column_order.size());
}

// --- context key and column cache ---------------------------------------------------------------------------

TEST(TableColumnContext, KeysFollowTheSettingsThatDecideTheColumns)
{
    const Project project = project_with({chem({{"FeO", 1}})});
    const TableColumnContextKey tas = make_table_column_context_key("TAS", {}, project, {false, true});
    // Built from defaults plus the two fields that matter to TAS. Equality shows that nothing else
    // is filled in, not even iron columns, although the project holds FeO.
    TableColumnContextKey expected{.diagram_type = "TAS"};
    expected.sync_table_columns = true;
    EXPECT_EQ(tas, expected);

    // FeO belongs to the AFM list in any case, so it is not recorded. Only the additional iron
    // columns enter the key, as Fe2O3 does for sample b below.
    EXPECT_TRUE(make_table_column_context_key("AFM", {}, project, {false, true}).afm_iron_columns.isEmpty());
    const Project fallback = project_with({chem({{"FeO", 1}}, "a"), chem({{"Fe2O3", 2}}, "b")}, false);
    EXPECT_EQ(make_table_column_context_key("AFM", {}, fallback, {false, true}).afm_iron_columns,
              QStringList{"Fe2O3"});
    EXPECT_TRUE(make_table_column_context_key("afm", {}, fallback, {false, true}).afm_iron_columns.isEmpty());

    CustomDiagramTemplate t;
    t.id = "tpl";
    // With a ternary calibration the key holds the components and leaves the x variable empty.
    // "feo" takes the project's spelling, while "x" matches nothing there and stays as written.
    t.ternary_calibration = CustomTernaryCalibration{.component_variables = {"feo", "x"}};
    const TableColumnContextKey k = make_table_column_context_key("CUSTOM_TEMPLATE", std::any(t), project, {false, true});
    EXPECT_EQ(k.custom_template_id, "tpl");
    EXPECT_TRUE(k.custom_template_x_variable.isEmpty());
    EXPECT_EQ(k.custom_template_component_variables, (QStringList{"FeO", "x"}));

    // A generic XY page's configuration decides its key and its columns.
    const GenericXYConfig generic{.x_variable = "La/Yb", .y_variable = "Yb"};
    const TableColumnContextKey g = make_table_column_context_key("GENERIC_XY", std::any(generic), project, {false, true});
    EXPECT_EQ(g.generic_xy_x_variable, "La/Yb");
    EXPECT_EQ(g.generic_xy_y_variable, "Yb");
    EXPECT_EQ(keys(get_active_diagram_table_columns("GENERIC_XY", std::any(generic), project)),
              (QStringList{"La", "Yb", "La/Yb"}));

    HydroColumnSettings settings;
    // The Stiff signature has one entry more than the Piper one, for the variant that only Stiff
    // takes.
    EXPECT_EQ(stiff_context_signature("conventional", settings).size(), 14);
    EXPECT_EQ(piper_context_signature(settings).size(), 13);
}

TEST(TableColumnContext, HydroAndMatrixKeysHoldTheirColumnDecidingSettings)
{
    const Project project = project_with({});
    // Builds a key for a page type and its state, with normalization off and syncing on, so that
    // two keys differ only through those two arguments.
    const auto key_of = [&project](const char* type, const std::any& state) {
        return make_table_column_context_key(type, state, project, {.show_normalized = false, .sync_table_columns = true});
    };

    const StiffConfig stiff;
    const TableColumnContextKey stiff_key = key_of("STIFF_HYDROCHEMISTRY", stiff);
    // The order is variant, unit, carbonate mode, the eight ion columns, the fluoride column, the
    // fluoride switch and the missing-as-zero switch: 14 entries. The name F- is present even
    // while fluoride is switched off.
    EXPECT_EQ(stiff_key.stiff_signature,
              (QStringList{stiff.variant, "mg/L", stiff.carbonate_mode, "Na", "K", "Ca", "Mg", "Cl", "SO4", "HCO3",
                           "CO3", "F-", "False", "True"}));
    EXPECT_TRUE(stiff_key.piper_signature.isEmpty());
    EXPECT_TRUE(stiff_key.matrix_panel_ids.isEmpty());
    // Display settings leave the key; what decides the columns changes it.
    StiffConfig display = stiff;
    display.panel_columns = 5;
    display.auto_scale = false;
    display.selected_sample_ids = {"a"};
    EXPECT_EQ(key_of("STIFF_HYDROCHEMISTRY", display), stiff_key);
    StiffConfig fluoride = stiff;
    fluoride.include_fluoride = true;
    EXPECT_NE(key_of("STIFF_HYDROCHEMISTRY", fluoride), stiff_key);
    StiffConfig variant = stiff;
    variant.variant = "other";
    EXPECT_NE(key_of("STIFF_HYDROCHEMISTRY", variant), stiff_key);

    const PiperConfig piper;
    const TableColumnContextKey piper_key = key_of("PIPER_HYDROCHEMISTRY", piper);
    // The defaults of the two diagrams agree, so the Piper signature equals the Stiff one without
    // its leading variant.
    EXPECT_EQ(piper_key.piper_signature, stiff_key.stiff_signature.mid(1));
    EXPECT_TRUE(piper_key.stiff_signature.isEmpty());
    PiperConfig piper_display = piper;
    piper_display.show_grid = false;
    piper_display.charge_balance_warning_percent = 3.0;
    EXPECT_EQ(key_of("PIPER_HYDROCHEMISTRY", piper_display), piper_key);
    PiperConfig remapped = piper;
    // Reading sodium from another column changes the values, so it has to change the key, unlike
    // the grid and the warning limit above.
    remapped.sodium_column = "Na+";
    EXPECT_NE(key_of("PIPER_HYDROCHEMISTRY", remapped), piper_key);

    MatrixXYConfig matrix;
    matrix.selected_panel_ids = {"frost2001_mali", "frost2001_fe_number"};
    matrix.iron_mode = "ferrous";
    matrix.missing_p2o5_as_zero = true;
    const TableColumnContextKey matrix_key = key_of("FROST_2001_MATRIX", matrix);
    // The ids keep the order of the selection, which is not sorted: mali was named first.
    EXPECT_EQ(matrix_key.matrix_panel_ids, (QStringList{"frost2001_mali", "frost2001_fe_number"}));
    EXPECT_EQ(matrix_key.matrix_iron_mode, "ferrous");
    EXPECT_TRUE(matrix_key.matrix_missing_p2o5_as_zero);
    // Axis ranges and grid counts change the drawing but not the columns, so they are left out of
    // the key.
    MatrixXYConfig ranges = matrix;
    ranges.x_max = 80.0;
    ranges.x_grid_count = 3;
    EXPECT_EQ(key_of("FROST_2001_MATRIX", ranges), matrix_key);
    // By record type alone, whatever the diagram type.
    EXPECT_EQ(key_of("TAS", matrix).matrix_iron_mode, "ferrous");
    // A Stiff record on a matrix page supplies no matrix settings, so the field stays empty
    // instead of taking a default mode.
    EXPECT_TRUE(key_of("FROST_2001_MATRIX", stiff).matrix_iron_mode.isEmpty());
}

TEST(TableColumnContext, SpiderColumnsAndKeysFollowItsSelection)
{
    const Project project = project_with({chem({{"La", 1}})});
    // No selection: all 28 elements in the default order.
    EXPECT_EQ(keys(get_active_diagram_table_columns("SPIDER_PRIMITIVE_MANTLE", {}, project)),
              SPIDER_DEFAULT_ELEMENT_ORDER);
    // Selects two elements. The columns come out as Nb, La because they follow the element order,
    // while the key lists the visible elements as La, Nb and holds the order in a separate field.
    const SpiderConfig chosen(SPIDER_DEFAULT_ELEMENT_ORDER, {"La", "Nb"});
    const auto shared = std::make_shared<const SpiderConfig>(chosen);
    // The state may hold the configuration itself or a shared pointer to a constant one; both must
    // lead to the same columns and key.
    for (const std::any& state : {std::any(chosen), std::any(shared)}) {
        EXPECT_EQ(keys(get_active_diagram_table_columns("SPIDER_PRIMITIVE_MANTLE", state, project)),
                  (QStringList{"Nb", "La"}));
        const TableColumnContextKey key = make_table_column_context_key("SPIDER_PRIMITIVE_MANTLE", state, project, {});
        EXPECT_EQ(key.spider_visible_elements, (QStringList{"La", "Nb"}));
        EXPECT_EQ(key.spider_element_order, SPIDER_DEFAULT_ELEMENT_ORDER);
    }
    // Another order of the same visible set is another key.
    QStringList reversed = SPIDER_DEFAULT_ELEMENT_ORDER;
    // Reversing the order would put La before Nb in the table, so the order has to count in the
    // key even with the same elements visible.
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_FALSE(make_table_column_context_key("SPIDER_PRIMITIVE_MANTLE", std::any(chosen), project, {}) ==
                 make_table_column_context_key("SPIDER_PRIMITIVE_MANTLE", std::any(SpiderConfig(reversed, {"La", "Nb"})),
                                               project, {}));
}

TEST(TableColumnContext, CacheBuildsOncePerKey)
{
    const Project project = project_with({});
    int builds = 0;
    // The builder counts its runs before doing anything else, so a run that throws is counted too.
    // The type name selects the outcome: failure, an empty list, or one column named after the
    // type.
    ActiveTableColumnCache cache([&](const QString& type, const std::any&, const Project&, bool) {
        ++builds;
        if (type == "FAIL") throw std::runtime_error("builder failed");
        return type == "EMPTY" ? TableColumnList{} : TableColumnList{raw_column(type)};
    });
    TableColumnContextKey key{.diagram_type = "TAS"};
    // Even with syncing off the result is a valid pointer to an empty list, so callers can
    // dereference it.
    EXPECT_TRUE(cache.resolve(key, {}, project)->empty());  // syncing off: nothing built or stored
    EXPECT_EQ(builds, 0);
    EXPECT_EQ(cache.size(), 0u);

    key.sync_table_columns = true;
    const SharedColumnList first = cache.resolve(key, {}, project);
    // The state passed is a plain number that fits no page. It does no harm because a hit is
    // decided by the key alone, which is why a setting that changes the columns must be part of
    // the key.
    EXPECT_EQ(cache.resolve(key, std::any(42), project), first);  // the same stored list
    EXPECT_EQ(builds, 1);

    // A remapped QFR column changes the key, so the list is rebuilt.
    TableColumnContextKey qfr{.diagram_type = "QFR_SANDSTONE_CLASSIFICATION"};
    qfr.sync_table_columns = true;
    qfr.qfr_signature = qfr_context_signature("folk", "off", "Q", "Fsp", "R", "Matrix");
    TableColumnContextKey remapped = qfr;
    remapped.qfr_signature = qfr_context_signature("folk", "off", "Qtz", "Fsp", "R", "Matrix");
    // Unequal keys may share a hash in general; the check shows that the QFR signature takes part
    // in the hash.
    EXPECT_NE(TableColumnContextKeyHash()(qfr), TableColumnContextKeyHash()(remapped));
    cache.resolve(qfr, {}, project);
    cache.resolve(remapped, {}, project);
    // One build for TAS and one for each of the two QFR keys.
    EXPECT_EQ(builds, 3);

    TableColumnContextKey empty{.diagram_type = "EMPTY"};
    empty.sync_table_columns = true;
    // An empty list is a stored result like any other, so the second call does not build again.
    cache.resolve(empty, {}, project);
    cache.resolve(empty, {}, project);
    EXPECT_EQ(builds, 4);

    TableColumnContextKey failing{.diagram_type = "FAIL"};
    failing.sync_table_columns = true;
    // This is the fifth build. It throws and stores nothing, so the size stays at four: TAS, the
    // two QFR keys and EMPTY.
    EXPECT_THROW(cache.resolve(failing, {}, project), std::runtime_error);
    EXPECT_EQ(cache.size(), 4u);
    cache.clear();
    cache.resolve(key, {}, project);
    // Clearing drops the TAS list, so asking for it again is the sixth build.
    EXPECT_EQ(builds, 6);
}

TEST(TableColumnContext, KeysIgnoreTheDecimalCommaLocale)
{
    // Copied into a string because the pointer returned by setlocale may become invalid at the
    // next call, and the name is needed to restore the locale at the end.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // A failed call leaves the locale as it was, so skipping at this point has nothing to restore.
    if (!std::setlocale(LC_ALL, "es_ES.UTF-8")) GTEST_SKIP() << "es_ES.UTF-8 locale is not installed";
    // With a decimal comma in force, locale-dependent formatting would write 0,237 and the key
    // would no longer match the one built under another locale.
    EXPECT_EQ(normalized_column("La", C1_CHONDRITE, "C1").key, "normalized:C1 chondrite:La:0.237");
    EXPECT_EQ(normalized_column("Ce", PRIMITIVE_MANTLE, "PM").key, "normalized:Primitive mantle:Ce:1.775");
    // The checks above are EXPECTs, which do not leave the test on failure, so this line is still
    // reached and later tests get their own locale back.
    std::setlocale(LC_ALL, saved.c_str());
}

// Total iron is one variable on every page: the generic XY table shows the value the
// diagram uses, a template's FeO(t) cell is computed and never open to an edit, and a
// formula over it is read from the iron columns.
TEST(ContextColumnBuilders, TotalIronColumnsShowTheDiagramsValue)
{
    // FeOT given; else 0.8998 x Fe2O3T; else FeO + 0.8998 x Fe2O3.
    const Sample stated = chem({{"FeO", 3.0}, {"Fe2O3", 4.0}, {"FeOT", 10.0}, {"MgO", 5.0}});
    const Sample ferric_total = chem({{"Fe2O3T", 11.0}, {"MgO", 5.0}});
    const Sample parts = chem({{"FeO", 6.0}, {"Fe2O3", 3.0}, {"MgO", 5.0}});
    struct Case {
        QString x, y;
        QStringList keys;
    };
    // No project is passed, so FeO(t) lists the default sources FeO and Fe2O3. They are placed
    // before the variable, and MgO in a formula counts as a source as well. The 2 in FeO(t)/2 is a
    // number and adds no column.
    const std::vector<Case> cases{
        {"SiO2", "FeO(t)", {"SiO2", "FeO", "Fe2O3", "FeO(t)"}},
        {"FeO(t)/MgO", "MgO", {"FeO", "Fe2O3", "MgO", "FeO(t)/MgO"}},
        {"FeO(t) + MgO", "SiO2", {"FeO", "Fe2O3", "MgO", "FeO(t) + MgO", "SiO2"}},
        {"FeO(t)/2", "MgO", {"FeO", "Fe2O3", "FeO(t)/2", "MgO"}},
    };
    for (const Case& c : cases) EXPECT_EQ(keys(_generic_xy_columns(c.x, c.y)), c.keys) << c.x.toStdString();
    const TableColumnList columns = _generic_xy_columns("SiO2", "FeO(t)");
    // A reference into `columns`, which therefore has to stay alive for the checks below.
    const TableColumnSpec& iron = columns.back();
    EXPECT_EQ(iron.kind, ColumnKind::Derived);
    EXPECT_FALSE(iron.editable());
    EXPECT_DOUBLE_EQ(*iron.value_resolver(stated), 10.0);
    EXPECT_DOUBLE_EQ(*iron.value_resolver(ferric_total), 0.8998 * 11.0);
    EXPECT_DOUBLE_EQ(*iron.value_resolver(parts), 6.0 + 0.8998 * 3.0);
    // Taken as a copy because the list it comes from is a temporary that ends with this statement.
    const TableColumnSpec ratio = _generic_xy_columns("FeO(t)/MgO", "MgO").back();
    EXPECT_DOUBLE_EQ(*ratio.value_resolver(stated), 10.0 / 5.0);
    // (6.0 + 2.6994) / 5.0 = 1.73988: the total is formed first and then divided.
    EXPECT_DOUBLE_EQ(*ratio.value_resolver(parts), (6.0 + 0.8998 * 3.0) / 5.0);
    // Index 3 follows the sources FeO, Fe2O3 and MgO. The value is 9.8978 + 5.0 = 14.8978.
    EXPECT_DOUBLE_EQ(*_generic_xy_columns("FeO(t) + MgO", "SiO2")[3].value_resolver(ferric_total), 0.8998 * 11.0 + 5.0);

    const Project project = project_with({stated, parts});
    CustomDiagramTemplate xy;
    xy.x_axis = CustomAxisCalibration{.variable = "MgO"};
    xy.y_axis = CustomAxisCalibration{.variable = "FeO(t)"};
    const TableColumnList template_columns = _custom_template_columns(&xy, project);
    // A template does not add source columns, so FeO(t) stands alone beside MgO and takes its
    // value from the iron columns of the sample.
    ASSERT_EQ(keys(template_columns), (QStringList{"MgO", "FeO(t)"}));
    EXPECT_FALSE(template_columns[1].editable());
    EXPECT_DOUBLE_EQ(*template_columns[1].value_resolver(stated), 10.0);
}

// The source columns of total iron are the columns the rule reads in the project's
// samples: a FeOT or Fe2O3T table names those, not FeO and Fe2O3; on every page that
// shows FeO(t) or a variable made from it, and the context key changes with them.
TEST(ContextColumnBuilders, TotalIronSourcesNameTheColumnsItIsReadFrom)
{
    // Fe2O3 is present too, but the rule stops at FeOT, so this sample contributes only FeOT to
    // the sources.
    const Sample stated = chem({{"SiO2", 50.0}, {"FeOT", 10.0}, {"Fe2O3", 4.0}, {"MgO", 5.0}}, "a");
    const Sample ferric_total = chem({{"SiO2", 52.0}, {"Fe2O3T", 11.0}, {"MgO", 5.0}}, "b");
    const Sample parts = chem({{"SiO2", 54.0}, {"FeO", 6.0}, {"Fe2O3", 3.0}, {"MgO", 5.0}}, "c");
    struct Case {
        const char* what;
        std::vector<Sample> samples;
        QStringList iron;
    };
    // The sources of all samples are merged in a fixed order: the "all" case passes parts first
    // and stated last, yet FeOT comes second. Without any iron the list falls back to FeO and
    // Fe2O3, so the table still offers columns to fill in.
    const std::vector<Case> cases{
        {"totals", {stated, ferric_total}, {"FeOT", "Fe2O3T"}},
        {"parts", {parts}, {"FeO", "Fe2O3"}},
        {"all", {parts, ferric_total, stated}, {"FeO", "FeOT", "Fe2O3", "Fe2O3T"}},
        {"no iron", {chem({{"SiO2", 50.0}})}, {"FeO", "Fe2O3"}},
    };
    const GenericXYConfig generic{.x_variable = "SiO2", .y_variable = "FeO(t)"};
    MatrixXYConfig whalen;
    whalen.selected_panel_ids = {"whalen_ga_al_feot_mgo"};
    MatrixXYConfig frost;
    frost.selected_panel_ids = {"frost2001_fe_number"};
    CustomDiagramTemplate xy;
    xy.x_axis = CustomAxisCalibration{.variable = "FeO(t)/MgO"};
    xy.y_axis = CustomAxisCalibration{.variable = "SiO2"};
    for (const Case& c : cases) {
        const Project project = project_with(c.samples);
        EXPECT_EQ(_total_iron_sources(project), c.iron) << c.what;
        // The generic page shows the sources as columns of their own, between SiO2 and the
        // computed total.
        EXPECT_EQ(keys(get_active_diagram_table_columns("GENERIC_XY", generic, project)),
                  QStringList{"SiO2"} + c.iron + QStringList{"FeO(t)"})
            << c.what;
        const TableColumnList harker = get_active_diagram_table_columns("HARKER_MATRIX", {}, project);
        // Harker does not list the sources as columns, so they are read from `source_elements` of
        // the computed column, found by its key.
        const auto iron = std::find_if(harker.begin(), harker.end(),
                                       [](const TableColumnSpec& s) { return s.key == "MajorOxide:FeO(t)"; });
        ASSERT_NE(iron, harker.end()) << c.what;
        EXPECT_EQ(iron->source_elements, c.iron) << c.what;
        // The selected panel has FeO(t)/MgO on its y axis, so that variable is the last column,
        // with MgO following the iron sources.
        EXPECT_EQ(get_active_diagram_table_columns("WHALEN_1987_MATRIX", whalen, project).back().source_elements,
                  c.iron + QStringList{"MgO"})
            << c.what;
        EXPECT_EQ(keys(get_active_diagram_table_columns("FROST_2001_MATRIX", frost, project)),
                  QStringList{"SiO2"} + c.iron + QStringList({"MgO", "Frost:Fe-number:total:0"}))
            << c.what;
        const TableColumnList template_columns = _custom_template_columns(&xy, project);
        ASSERT_FALSE(template_columns.empty()) << c.what;
        EXPECT_EQ(template_columns.front().source_elements, c.iron + QStringList{"MgO"}) << c.what;
    }
    // The ferrous Fe-number reads FeO alone, whatever the samples hold.
    frost.iron_mode = "ferrous";
    // The sample has FeOT and no FeO, and the ferrous list still names FeO: in this mode the
    // sources are fixed and not taken from the data.
    EXPECT_EQ(keys(get_active_diagram_table_columns("FROST_2001_MATRIX", frost, project_with({stated}))),
              (QStringList{"SiO2", "FeO", "MgO", "Frost:Fe-number:ferrous:0"}));

    // Both keys use the same page and configuration and differ only in the iron columns of the
    // samples. If they were equal, the column cache would return the list built for the other
    // project.
    const TableColumnContextKey with_totals =
        make_table_column_context_key("GENERIC_XY", std::any(generic), project_with({stated}), {false, true});
    const TableColumnContextKey with_parts =
        make_table_column_context_key("GENERIC_XY", std::any(generic), project_with({parts}), {false, true});
    EXPECT_NE(with_totals, with_parts);
    EXPECT_NE(TableColumnContextKeyHash{}(with_totals), TableColumnContextKeyHash{}(with_parts));
}
