/*
 * Runs the linear regression switch, dialog and summary against a fake host view, then checks the
 * file paths suggested for the documents folder. The fake owns the diagram, group styles and
 * results, and its redraw counts itself and refreshes the summary label, so a test can follow a
 * control change through to the text. Tests that need an answer from a dialog install a runner or
 * colour chooser that acts on it and returns the choice. Those hooks outlive a single test, so the
 * fixture resets them on teardown.
 */
#include "ui/kit/file_dialog_paths.h"
#include "ui/views/linear_regression_controls.h"

#include "core/diagram/diagram.h"
#include "core/symbols.h"

#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace varonite;

namespace {

class FakeView : public QWidget, public LinearRegressionHost {
public:
    FakeView() : diagram(DiagramFields{.id = "d", .diagram_type = "TAS"}), styles(group_styles) {}
    QWidget* regression_dialog_parent() override { return this; }
    // The interface asks a const method for a mutable diagram, and the member is const in here.
    // The cast is valid because the tests create their views as non-const objects.
    Diagram* regression_diagram() const override { return const_cast<Diagram*>(&diagram); }
    std::vector<SamplePtr> regression_samples() const override { return samples; }
    const GroupStyleSource* regression_group_styles() const override { return &styles; }
    QStringList regression_group_style_names() const override
    {
        QStringList names;
        for (const auto& [name, style] : group_styles) names << name;
        return names;
    }
    void regression_redraw() override
    {
        ++redraws;
        update_linear_regression_summary(this, results);
    }

    Diagram diagram;
    // Must stay declared before styles, which is constructed from it: members are initialised in
    // declaration order.
    GroupStyleMap group_styles;
    PlainGroupStyles styles;
    std::vector<SamplePtr> samples;
    std::vector<RegressionResult> results;
    int redraws = 0;
};

struct RegressionFixture : ::testing::Test {
    // The installed lambdas capture test locals by reference, so one left in place would hold
    // dangling references when the next test runs.
    void TearDown() override
    {
        reset_regression_dialog_runner();
        LinearRegressionDialog::reset_color_chooser();
    }
};

}  // namespace

TEST_F(RegressionFixture, SwitchWritesTheFlagAndTheSummaryFollowsTheRedraw)
{
    FakeView view;
    QFormLayout form;
    auto [check, button, label] = install_linear_regression_controls(&form, &view, &view.diagram);
    EXPECT_EQ(view.regression_enabled_check, check);
    EXPECT_EQ(form.rowCount(), 2);
    EXPECT_EQ(label->text(), "Regresión lineal: desactivada");
    // Set before the switch is flipped, because the redraw it triggers reads these results to
    // write the label.
    view.results = {RegressionResult{.group_name = "Basalt", .available = false, .visible = false}};
    check->setChecked(true);
    EXPECT_TRUE(view.diagram.linear_regression_enabled);
    EXPECT_EQ(view.redraws, 1);
    EXPECT_EQ(label->text(), "Regresión lineal:\nSin categorías visibles");
    // Changing a result does not touch the label until a redraw. The group is still unavailable
    // here, so being visible is enough to get its summary listed.
    view.results[0].visible = true;
    view.regression_redraw();
    EXPECT_EQ(label->text(), "Regresión lineal:\n" + view.results[0].summary());
}

TEST_F(RegressionFixture, DialogRowsSizeAndDefaultsDropOnOk)
{
    FakeView view;
    // Without any group styles the dialog still offers one row, named "Samples".
    EXPECT_EQ(regression_dialog_categories(view), QStringList{"Samples"});
    for (const char* name : {"basalt", "Andesite", "Écume"}) {
        view.group_styles.insert_or_assign(name, normalized_group_style(GroupStyle{.group_name = name}));
    }
    EXPECT_EQ(regression_dialog_categories(view), (QStringList{"Andesite", "basalt", "Écume"}));

    // Four cases for OK: a record holding just the default is dropped, a width of 25 is stored as
    // 20, a group without a row keeps its record, and an entry that is not a record is removed.
    view.diagram.linear_regression_styles.insert_or_assign("Andesite", Record{{"visible", true}});
    view.diagram.linear_regression_styles.insert_or_assign("basalt", Record{{"line_width", 25}});
    view.diagram.linear_regression_styles.insert_or_assign("Unlisted", Record{{"visible", false}});
    view.diagram.linear_regression_styles.insert_or_assign("Broken", Record("text"));
    int sizes = 0;
    regression_dialog_runner() = [&](LinearRegressionDialog& dialog) {
        sizes = dialog.height();
        EXPECT_EQ(dialog.rows.value("basalt").width_spin->value(), 20.0);
        return int(QDialog::Accepted);
    };
    configure_regressions(&view, &view.diagram);
    // Three categories give 150 + 156 = 306 pixels.
    EXPECT_EQ(sizes, 150 + 52 * 3);
    const RegressionStyleMap& stored = view.diagram.linear_regression_styles;
    EXPECT_FALSE(stored.contains("Andesite"));
    EXPECT_FALSE(stored.contains("Broken"));
    EXPECT_EQ(stored.at("Unlisted"), (Record{{"visible", false}}));
    EXPECT_EQ(stored.at("basalt")["line_width"], 20.0);
    EXPECT_EQ(view.redraws, 1);
}

TEST_F(RegressionFixture, CancelRestoresTheStylesAfterLivePreviews)
{
    FakeView view;
    view.diagram.linear_regression_styles.insert_or_assign("Samples", Record{{"visible", true}, {"color", "#ff0000"}});
    // A copy, not a reference: the previews write straight into the diagram's map, so a reference
    // would compare the map with itself.
    const RegressionStyleMap before = view.diagram.linear_regression_styles;
    regression_dialog_runner() = [&](LinearRegressionDialog& dialog) {
        dialog.rows.value("Samples").check->setChecked(false);
        EXPECT_EQ(view.diagram.linear_regression_styles.at("Samples")["visible"], false);
        EXPECT_EQ(view.redraws, 1);  // each change previews at once
        return int(QDialog::Rejected);
    };
    configure_regressions(&view, &view.diagram);
    EXPECT_EQ(view.diagram.linear_regression_styles, before);
}

TEST_F(RegressionFixture, ColourChooserPreviewsAndCancelRestoresInheritance)
{
    FakeView view;
    view.group_styles.insert_or_assign("Basalt", normalized_group_style(GroupStyle{.group_name = "Basalt",
                                                                                    .marker_color = "#16a34a"}));
    LinearRegressionDialog dialog(&view.diagram, &view.styles, {"Basalt"}, [&] { ++view.redraws; });
    QPushButton* button = dialog.rows.value("Basalt").color_button;
    EXPECT_EQ(button->text(), "#16a34a");

    // Previews a colour and then returns false for cancel, so the dialog has to undo a change
    // already shown.
    LinearRegressionDialog::color_chooser() = [](QWidget*, const QString&, const auto& on_change) {
        on_change("#123456");
        return false;
    };
    dialog._choose_color(button);
    EXPECT_EQ(button->text(), "#16a34a");
    // Cancel leaves no record at all, rather than one holding "#16a34a", so the colour still comes
    // from the group's marker.
    EXPECT_FALSE(view.diagram.linear_regression_styles.contains("Basalt"));

    LinearRegressionDialog::color_chooser() = [](QWidget*, const QString&, const auto& on_change) {
        on_change("#123456");
        return true;
    };
    dialog._choose_color(button);
    EXPECT_EQ(view.diagram.linear_regression_styles.at("Basalt")["color"], "#123456");
    dialog._reset_color(button, "Basalt");
    EXPECT_EQ(button->text(), "#16a34a");
    EXPECT_FALSE(view.diagram.linear_regression_styles.contains("Basalt"));
}

TEST(FileDialogPaths, SuggestionsStayInsideTheDocumentsFolder)
{
    const QString documents = documents_directory();
    EXPECT_FALSE(documents.isEmpty());
    EXPECT_EQ(document_file_path("varonite-tas.svg"), QDir::toNativeSeparators(QDir(documents).filePath("varonite-tas.svg")));
    // Folder parts of the suggested name are discarded and the last component is kept, so "../"
    // cannot lead out of the documents folder.
    EXPECT_EQ(document_file_path("../../etc/passwd"), QDir::toNativeSeparators(QDir(documents).filePath("passwd")));
    EXPECT_EQ(document_file_path("Lab\\A/Project.varonite"),
              QDir::toNativeSeparators(QDir(documents).filePath("Project.varonite")));
    EXPECT_EQ(document_file_path(""), QDir::toNativeSeparators(documents));
}
