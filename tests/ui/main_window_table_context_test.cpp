// The sample table's context columns in the main window: each diagram family hands its
// configuration to the table, which shows that family's columns and follows a change.

#include "main_window_test_support.h"

#include "app/main_window.h"
#include "core/project.h"
#include "core/sample.h"
#include "ui/table/geochem_table.h"
#include "ui/panels/grouped_diagram_tabs.h"
#include "ui/pages/matrix_xy_graphics_view.h"
#include "ui/pages/qfr_page.h"
#include "ui/pages/stiff_page.h"
#include "ui/table/table_column_context.h"

#include <QCheckBox>
#include <QComboBox>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace varonite;

namespace {

// Builds a sample from only the listed values; anything left out is absent, not zero. A key given
// twice keeps its last value.
SamplePtr analysed(const QString& id, std::initializer_list<std::pair<const char*, double>> values)
{
    Sample made{.name = id.toUpper(), .sample_id = id, .dataset_id = "ds"};
    for (const auto& [key, value] : values) made.chemistry.insert_or_assign(QString::fromLatin1(key), value);
    return make_sample(std::move(made));
}

class MainWindowTableContext : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Swallows whatever is printed while the window is built. The capture must be closed by
        // GetCapturedStdout before another one starts, because googletest allows only one at a
        // time.
        testing::internal::CaptureStdout();
        window = fixture.make();
        testing::internal::GetCapturedStdout();
        Dataset dataset{.name = "ds", .id = "ds"};
        // One sample with oxides and one with dissolved ions, so that both the rock and the water
        // diagrams have something to compute from.
        dataset.samples = {
            analysed("rock", {{"SiO2", 70.0}, {"Al2O3", 14.0}, {"FeO", 2.0}, {"Fe2O3", 1.0}, {"MgO", 1.0},
                              {"CaO", 2.0}, {"Na2O", 3.5}, {"K2O", 4.0}, {"P2O5", 0.1}, {"Qtz", 60.0}}),
            analysed("water", {{"Na", 46.0}, {"K", 7.8}, {"Ca", 60.1}, {"Mg", 12.2}, {"Cl", 71.0}, {"SO4", 48.0},
                               {"HCO3", 122.0}, {"CO3", 6.0}, {"F-", 1.0}})};
        window->current_project().add_datasets({make_dataset(std::move(dataset))});
        // The dataset was added directly to the project, so the tables are rebuilt by hand to pick
        // up its samples.
        window->_rebuild_sample_table_tabs();
        window->sync_table_columns_check->setChecked(true);
    }

    // Adds a page of the type and makes it the active one.
    QWidget* activate(const QString& type)
    {
        const DiagramInstancePtr instance = window->add_diagram_instance(type);
        // value() yields null for an id without a page, which the callers catch with ASSERT_TRUE.
        QWidget* page = window->instance_pages().value(instance->id);
        window->diagram_tab_widget()->setCurrentWidget(page);
        return page;
    }

    GeochemTableModel* model() const { return window->unified_table_model; }
    QStringList columns() const { return model()->columns(); }
    // The key of the context column the table shows under this label.
    QString context_key_of(const QString& label) const
    {
        // An unknown label gives an empty key, so a test fails on the comparison instead of
        // reading past the end.
        const auto it = model()->context_column_specs().find(label);
        return it == model()->context_column_specs().end() ? QString() : it->second.key;
    }

    // Declared before the window, so it is destroyed after the window it made.
    testing_support::MainWindowFixture fixture;
    std::unique_ptr<VaroniteMainWindow> window;
};

}  // namespace

TEST_F(MainWindowTableContext, EachFamilyPageShowsItsContextColumns)
{
    struct Case {
        const char* type;
        QStringList labels;       // context columns the table must show
        // Compared as a prefix, because a key may go on after it; the Stiff and Piper entries stop
        // at a colon for that reason.
        const char* derived_key;  // the key of the first label's column
        const char* sample = nullptr;  // a sample with a value in that column
    };
    // Some labels, such as MnO, TiO2 and Ga, have no value in either sample: the columns must
    // appear even when they are empty. Cases without a sample skip the cell check.
    const std::vector<Case> cases{
        {"STIFF_HYDROCHEMISTRY",
         {"Na + K (meq/L)", "Ca (meq/L)", "Cl (meq/L)", "HCO3 + CO3 (meq/L)", "CBE (%)", "HCO3"},
         "Stiff:na_k:mg/L:", "water"},
        {"PIPER_HYDROCHEMISTRY",
         {"Ca (% cations)", "Na + K (% cations)", "Cl (% anions)", "SO4 (% anions)", "Mg"},
         "Piper:calcium_percent:mg/L:", "water"},
        {"HARKER_MATRIX", {"FeO(t)", "Al2O3", "P2O5", "MnO"}, "MajorOxide:FeO(t)", "rock"},
        {"FENNER_MATRIX", {"FeO(t)", "MgO", "TiO2"}, "MajorOxide:FeO(t)", "rock"},
        {"WHALEN_1987_MATRIX", {"10000 Ga/Al", "Zr + Nb + Ce + Y", "Ga"}, "Whalen:10000 Ga/Al"},
        {"PEARCE_1984_GRANITE_MATRIX", {"Y + Nb", "Rb", "Ta"}, "Pearce1984:Y + Nb"},
        {"FROST_2001_MATRIX", {"Fe-number", "MALI", "ASI", "A/NK"}, "Frost:Fe-number:total:0", "rock"},
        {"FROST_FROST_2008_MATRIX", {"Fe-number", "MALI", "FSSI"}, "Frost:Fe-number:total:0", "rock"},
        {"QFR_SANDSTONE_CLASSIFICATION", {"Q (norm. %)", "Fsp", "Matrix"}, "QFR:Q:Q:Fsp:R"},
    };
    for (const Case& c : cases) {
        // Names the diagram type in a failure, since all cases share the same lines. A failed
        // ASSERT still ends the whole loop.
        SCOPED_TRACE(c.type);
        ASSERT_TRUE(activate(QString::fromLatin1(c.type)));
        ASSERT_TRUE(model()->context_key().has_value());
        EXPECT_EQ(model()->context_key()->diagram_type, QString::fromLatin1(c.type));
        for (const QString& label : c.labels) EXPECT_TRUE(columns().contains(label)) << label.toStdString();
        EXPECT_TRUE(context_key_of(c.labels.front()).startsWith(QString::fromLatin1(c.derived_key)))
            << context_key_of(c.labels.front()).toStdString();
        // A computed cell of the family.
        if (!c.sample) continue;
        const int row = model()->row_for_sample_id(QString::fromLatin1(c.sample));
        const int column = static_cast<int>(columns().indexOf(c.labels.front()));
        ASSERT_GE(row, 0);
        // The label check above does not stop the test, so a missing column arrives here as -1 and
        // is caught before it is used as an index.
        ASSERT_GE(column, 0);
        // Asks only that something was computed, not which number.
        EXPECT_FALSE(model()->data(model()->index(row, column)).toString().isEmpty());
    }
}

TEST_F(MainWindowTableContext, AChangedPageConfigurationRefreshesTheColumns)
{
    // Stiff: fluoride joins the chloride column and adds its own source column.
    auto* stiff = qobject_cast<StiffDiagramWidget*>(activate("STIFF_HYDROCHEMISTRY"));
    ASSERT_TRUE(stiff);
    ASSERT_TRUE(columns().contains("Cl (meq/L)"));
    stiff->include_fluoride_check->setChecked(true);
    // The column is replaced, not joined by a second one: the old label has to disappear when the
    // new one arrives.
    EXPECT_TRUE(columns().contains("Cl + F (meq/L)"));
    EXPECT_FALSE(columns().contains("Cl (meq/L)"));
    EXPECT_TRUE(columns().contains("F-"));
    EXPECT_TRUE(model()->context_key()->stiff_signature.contains("True"));

    // Frost (2001): the iron mode and the P2O5 option reach the columns' keys.
    auto* frost = qobject_cast<MatrixXYDiagramWidget*>(activate("FROST_2001_MATRIX"));
    ASSERT_TRUE(frost);
    EXPECT_EQ(context_key_of("Fe-number"), "Frost:Fe-number:total:0");
    // Looked up by the stored data, not the visible text, so the wording of the entry does not
    // matter.
    frost->iron_mode_combo->setCurrentIndex(frost->iron_mode_combo->findData(QStringLiteral("ferrous")));
    frost->missing_p2o5_zero_check->setChecked(true);
    EXPECT_EQ(model()->context_key()->matrix_iron_mode, "ferrous");
    // The last two parts of the key carry the options: total becomes ferrous and 0 becomes 1. The
    // label stays "Fe-number", so only the key shows the change.
    EXPECT_EQ(context_key_of("Fe-number"), "Frost:Fe-number:ferrous:1");

    // QFR: a remapped quartz column becomes the table's column.
    auto* qfr = qobject_cast<QfrDiagramWidget*>(activate("QFR_SANDSTONE_CLASSIFICATION"));
    ASSERT_TRUE(qfr);
    QComboBox* quartz = qfr->column_combo(QStringLiteral("Q"));
    ASSERT_TRUE(quartz);
    const int qtz = quartz->findText(QStringLiteral("Qtz"));
    // findText returns -1 when the entry is missing, and setting that index would clear the combo.
    // "Qtz" can be offered because the rock sample has a value under that key.
    ASSERT_GE(qtz, 0);
    quartz->setCurrentIndex(qtz);
    EXPECT_TRUE(columns().contains("Qtz"));
    // Only the quartz part moves, from QFR:Q:Q:Fsp:R to QFR:Q:Qtz:Fsp:R; the label and the other
    // two source columns stay as they were.
    EXPECT_EQ(context_key_of("Q (norm. %)"), "QFR:Q:Qtz:Fsp:R");
}
