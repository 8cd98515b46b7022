/*
 * Drives the Piper and Stiff diagram pages through their real widgets and compares what the
 * controls show with what ends up in the page's config, its style, the view's rendered figure and
 * the exported files. Most tests follow one path: build a page, give it small synthetic waters,
 * move a control, then read the state behind it. A change of config is expected to emit
 * table_context_changed, while a change of style alone is not. The fixture replaces the
 * application-wide message boxes with lists, so an error becomes a string to check instead of a
 * modal window. Checks on geometry, visibility or hover first give the page a size, and many also
 * show it and let events run. One plain test covers the merging of column names without a page.
 */
#include "ui/pages/piper_page.h"
#include "ui/pages/stiff_page.h"

#include "core/diagram/diagram_style.h"
#include "ui/kit/color_combo.h"
#include "ui/kit/kit_dialogs.h"
#include "ui_language_guard.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace varonite;

namespace {

// The reference water in mg/L, with extra columns the selectors offer.
SamplePtr water(const QString& id, double sodium = 22.98976928, const QString& group = "Springs")
{
    // Each ion is given one millimole per litre, so the charges are easy to follow: Ca 2, Mg 2 and
    // Na 1 make 5 meq/L of cations, while Cl 1, SO4 2 and HCO3 1 make 4 meq/L of anions. By the
    // usual formula the imbalance is 1/9, about 11 %, which is why even a complete water raises a
    // CBE warning in the tests below.
    Sample s;
    s.sample_id = id;
    // The markup in the name is deliberate: tooltips must show it escaped, and several tests look
    // for the escaped form.
    s.name = "<b>" + id + "</b>";
    s.group = group;
    s.chemistry = {{"Ca", 40.078}, {"Mg", 24.305}, {"Cl", 35.45}, {"SO4", 96.06}, {"HCO3", 61.0168}, {"pH", 7.1}};
    // NaN stands for "no sodium": the key is left out altogether instead of being stored as NaN,
    // so the sample lacks the column.
    if (!std::isnan(sodium)) s.chemistry.insert_or_assign("Na", sodium);
    return make_sample(std::move(s));
}

QStringList items(const QComboBox* combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
    return out;
}

// An empty string means either that the row has no label or that its label item is not a QLabel.
// The expected label lists rely on this and write "" for rows without a label, such as check
// boxes.
QString row_label(QFormLayout* form, int row)
{
    QLayoutItem* item = form->itemAt(row, QFormLayout::LabelRole);
    auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
    return label ? label->text() : QString();
}

// Looks the label up by its field instead of by row number, so the check still holds when rows are
// inserted above it.
QString form_label(QFormLayout* form, QWidget* field)
{
    auto* label = qobject_cast<QLabel*>(form->labelForField(field));
    return label ? label->text() : QString();
}

QWidget* row_field(QFormLayout* form, int row)
{
    QLayoutItem* item = form->itemAt(row, QFormLayout::FieldRole);
    // A widget added to the form without a label spans both columns and is found under
    // SpanningRole, not FieldRole. Without this fallback, check boxes and buttons would come back
    // as null.
    if (!item) item = form->itemAt(row, QFormLayout::SpanningRole);
    return item ? item->widget() : nullptr;
}

// GoogleTest builds a new fixture object for each test, so both message lists start empty and a
// test can check their exact size.
class HydroPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These handlers are shared by the whole process and capture this fixture, so they must
        // not outlive it. TearDown puts the defaults back, which also drops the save_file handler
        // that the export test installs with a reference to a local variable.
        kit_dialogs().warning = [this](QWidget*, const QString& text) { warnings << text; };
        kit_dialogs().information = [this](QWidget*, const QString& text) { informations << text; };
    }
    void TearDown() override { reset_kit_dialogs(); }

    testing_support::EnglishInterface english;
    QStringList warnings;
    QStringList informations;
};

}  // namespace

// ---- Piper ---------------------------------------------------------------------------

TEST_F(HydroPageTest, PiperPageRowsHiddenAndRelabelledControls)
{
    std::unique_ptr<PiperDiagramWidget> page(make_afm_page<PiperDiagramWidget>());
    EXPECT_EQ(page->diagram->id, "piper-main");
    EXPECT_EQ(page->diagram->diagram_type, "PIPER_HYDROCHEMISTRY");
    EXPECT_TRUE(page->diagram->diagram_style().show_legend);
    EXPECT_EQ(page->diagram->figure_width, 16.0);
    EXPECT_EQ(page->diagram->figure_height, 13.5);
    // Both pointers must lead to the same object, not to equal copies. A write through the Piper
    // style is then seen by code that reads the diagram's own style, as the heading size test
    // below expects.
    EXPECT_EQ(page->piper_style().diagram_style.get(), page->diagram->text_style.get());

    QFormLayout* form = page->options_form();
    // These are rows 0 to 20, the ones the Piper page adds itself. Row 21, checked further down,
    // is therefore the first row of the base page, and a row added or removed here shifts that
    // number too.
    const QStringList labels = {"Input units", "Carbonate source", "", "", "Na column", "K column", "Ca column",
                                "Mg column", "Cl column", "SO4 column", "HCO3 column", "CO3 column", "F column",
                                "", "", "", "", "CBE warning", "Projection width", "Projection opacity",
                                "Dominance guide color"};
    for (int row = 0; row < labels.size(); ++row) EXPECT_EQ(row_label(form, row), labels[row]) << row;
    EXPECT_EQ(row_field(form, 0), page->input_unit_combo);
    EXPECT_EQ(row_field(form, 13), page->show_piper_grid_check);
    EXPECT_EQ(row_field(form, 21), page->show_line_check);
    EXPECT_FALSE(form->labelForField(page->show_piper_grid_check));
    // Before samples are given there is nothing to choose from, so each selector holds one entry,
    // its default column, and is disabled.
    for (const auto& [key, combo] : page->column_combos) {
        EXPECT_FALSE(combo->isEnabled());
        EXPECT_FALSE(combo->isEditable());
        EXPECT_EQ(combo->count(), 1);
    }
    EXPECT_EQ(page->column_combo("F")->currentText(), "F-");

    // The actions are found by their visible text, so this part depends on the interface being in
    // English, which the fixture's language member provides.
    for (QAction* action : page->findChildren<QAction*>())
        if (action->text() == "Add polygon" || action->text() == "Add text" || action->text() == "Add arrow") {
            EXPECT_FALSE(action->isVisible());
        }
    EXPECT_TRUE(page->show_line_check->isHidden());
    EXPECT_TRUE(form->labelForField(page->line_color_combo)->isHidden());
    // The page's own rows drive the Piper fields; the base rows they stand for are not offered.
    EXPECT_EQ(page->form_label_text(page->dominance_width_spin), "Dominance guide width");
    EXPECT_EQ(page->form_label_text(page->component_label_size_spin), "Component label size");
    EXPECT_EQ(page->form_label_text(page->heading_size_spin), "Heading size");
    for (QWidget* base : {static_cast<QWidget*>(page->field_line_width_spin), static_cast<QWidget*>(page->field_label_size_spin),
                          static_cast<QWidget*>(page->axis_title_size_spin)}) {
        EXPECT_TRUE(base->isHidden());
    }
    for (const PageControl control : {PageControl::FieldLineWidth, PageControl::FieldLabelSize, PageControl::AxisTitleSize}) {
        EXPECT_FALSE(page->offers(control));
    }
    EXPECT_EQ(page->heading_size_spin->toolTip(), page->axis_title_size_spin->toolTip());
    // Each own row stands right below the base row it replaces, so the panel keeps its order.
    const auto row_of = [form](QWidget* control) {
        int row = -1;
        QFormLayout::ItemRole role{};
        form->getWidgetPosition(control, &row, &role);
        return row;
    };
    EXPECT_EQ(row_of(page->dominance_width_spin), row_of(page->field_line_width_spin) + 1);
    EXPECT_EQ(row_of(page->component_label_size_spin), row_of(page->field_label_size_spin) + 1);
    EXPECT_EQ(row_of(page->heading_size_spin), row_of(page->axis_title_size_spin) + 1);
    EXPECT_EQ(page->reset_axis_title_positions_button->text(), "Reset Piper label positions");
    EXPECT_EQ(page->dominance_width_spin->value(), 1.5);
    EXPECT_EQ(page->component_label_size_spin->value(), 11.0);
    EXPECT_EQ(page->heading_size_spin->value(), 12.0);
    EXPECT_EQ(page->projection_opacity_spin->value(), 45.0);
    EXPECT_EQ(page->warning_label->text(), "0 Piper warning(s)");

    // Shown, every Piper row gets room: the rows above the base rows are not squeezed.
    page->resize(1200, 800);
    // Layouts hand out final heights once the window is shown and its events have run. Measuring
    // earlier would test the widgets' initial sizes.
    page->show();
    QApplication::processEvents();
    EXPECT_GT(page->input_unit_combo->height(), 10);
    EXPECT_GT(page->column_combo("Na")->height(), 10);

    // A given diagram stays as it is.
    auto own = std::make_shared<Diagram>(DiagramFields{.id = "p", .diagram_type = PIPER_DIAGRAM_TYPE});
    std::unique_ptr<PiperDiagramWidget> given(make_afm_page<PiperDiagramWidget>(own));
    EXPECT_EQ(given->diagram, own);
    EXPECT_FALSE(own->diagram_style().show_legend);
    EXPECT_EQ(own->figure_width, 12.0);
}

TEST_F(HydroPageTest, PiperColumnsConfigurationAndRestoredMapping)
{
    std::unique_ptr<PiperDiagramWidget> page(make_afm_page<PiperDiagramWidget>());
    QSignalSpy table(page.get(), &PiperDiagramWidget::table_context_changed);
    page->set_samples({water("a"), water("b", std::nan(""))});
    // The selector's default comes first and the other keys follow in code order, where capitals
    // sort before small letters, so "pH" ends the list. Sample b lacks sodium, but "Na" is offered
    // because sample a has it.
    EXPECT_EQ(items(page->column_combo("Na")), (QStringList{"Na", "Ca", "Cl", "HCO3", "Mg", "SO4", "pH"}));
    EXPECT_TRUE(page->column_combo("Na")->isEnabled());
    // No sample has a fluoride column, yet the default stays in the list as its first entry.
    // Filling the selectors must not count as a user's change either, hence no signal below.
    EXPECT_EQ(items(page->column_combo("F")).front(), "F-");
    EXPECT_EQ(table.count(), 0);
    EXPECT_EQ(page->warning_label->text(), "2 Piper warning(s)");  // one omitted, one over the CBE limit
    EXPECT_TRUE(page->warning_label->toolTip().contains("&lt;b&gt;b&lt;/b&gt;"));
    int markers = 0;
    page->piper_view()->iter_visible_sample_scene_points([&markers](const QString&, const QPointF&) { ++markers; });
    EXPECT_EQ(markers, 3);  // the three markers of the one drawn sample, no legend marker

    // A restored mapping whose column no item names is shown and survives an unrelated change.
    PiperConfig restored;
    restored.sodium_column = "Na_mgL";
    restored.show_grid = false;
    // Applying a stored config moves several controls at once but must stay silent. A signal here
    // would report a restore as if the user had edited the page.
    page->set_config(restored);
    EXPECT_EQ(table.count(), 0);
    EXPECT_EQ(page->column_combo("Na")->currentText(), "Na_mgL");
    EXPECT_FALSE(page->show_piper_grid_check->isChecked());
    // One changed control makes the page store its other controls as well. If the sodium selector
    // had not shown "Na_mgL", this unrelated click would have replaced the restored column with
    // the selector's own choice.
    page->show_dominance_check->setChecked(false);
    EXPECT_EQ(table.count(), 1);
    EXPECT_EQ(page->config.sodium_column, "Na_mgL");
    EXPECT_FALSE(page->config.show_dominance_guides);
    EXPECT_FALSE(page->piper_view()->config.show_grid);

    // A picked column is stored without surrounding spaces; an empty one gives the default.
    page->column_combo("K")->addItem("  K_total ");
    page->column_combo("K")->setCurrentText("  K_total ");
    EXPECT_EQ(page->config.potassium_column, "K_total");
    // Clearing the list leaves the selector without a current text. The config then falls back to
    // the default column name instead of storing an empty one.
    page->column_combo("F")->clear();
    EXPECT_EQ(page->config.fluoride_column, "F-");
}

TEST_F(HydroPageTest, PiperStyleControlsWriteTheirOwnFields)
{
    std::unique_ptr<PiperDiagramWidget> page(make_afm_page<PiperDiagramWidget>());
    QSignalSpy table(page.get(), &PiperDiagramWidget::table_context_changed);
    // The control works in percent and the style in fractions: 30 is stored as 0.3. The comparison
    // allows for rounding because of the division.
    page->projection_opacity_spin->setValue(30.0);
    EXPECT_DOUBLE_EQ(page->piper_style().projection_line_opacity, 0.3);
    // One control drives two style fields, the dominance guides and the field boundaries, and both
    // must receive the value. The component label size below is paired with the field label size
    // in the same way.
    page->dominance_width_spin->setValue(2.25);
    EXPECT_EQ(page->piper_style().dominance_line_width, 2.25);
    EXPECT_EQ(page->piper_style().field_boundary_line_width, 2.25);
    page->component_label_size_spin->setValue(13.0);
    EXPECT_EQ(page->piper_style().component_label_font_size, 13.0);
    EXPECT_EQ(page->piper_style().field_label_font_size, 13.0);
    page->heading_size_spin->setValue(15.0);
    EXPECT_EQ(page->piper_style().heading_font_size, 15.0);
    // The heading size is also written to the axis title size of the diagram's general style,
    // whose own row is hidden on this page. If they drifted apart, no control on the page would
    // show the difference.
    EXPECT_EQ(page->diagram->diagram_style().axis_title_font_size, 15.0);
    page->dominance_color_combo->set_current_color("#ff0000");
    page->projection_width_spin->setValue(3.0);
    EXPECT_EQ(page->piper_style().projection_line_width, 3.0);
    // Five style controls have been changed by now without a signal, because none of them alters
    // which columns or samples are used.
    EXPECT_EQ(table.count(), 0);
    // Each change reached the view's style, so the next render shows it.
    const auto* drawn = page->piper_view()->rendered_piper();
    ASSERT_TRUE(drawn);
    for (const RenderLine& line : drawn->lines)
        if (line.kind == "piper_dominance_50") {
            EXPECT_EQ(line.width, 2.25);
        }
}

TEST_F(HydroPageTest, PiperMarkerTooltipsAreWrittenOnHover)
{
    std::unique_ptr<PiperDiagramWidget> page(make_afm_page<PiperDiagramWidget>());
    page->resize(1100, 800);
    // Three times the sodium raises b's cations from 5 to 7 meq/L and leaves its anions as they
    // are. This moves its cation and diamond markers away from those of a, so a hover can tell the
    // two samples apart.
    page->set_samples({water("a"), water("b", 3.0 * 22.98976928)});
    PiperGraphicsView* view = page->piper_view();
    const RenderedPiperDiagram* drawn = view->rendered_piper();
    ASSERT_TRUE(drawn);
    ASSERT_GE(drawn->points.size(), 6u);
    // Cation and diamond markers of the two waters lie apart (their anions coincide).
    for (const std::size_t index : {std::size_t{0}, std::size_t{3}, std::size_t{5}}) {
        const RenderPoint& target = drawn->points[index];
        // The stored point carries no tooltip. The text is filled in on the copy the hit test
        // returns, so it must be read from the hit and not from the rendered figure.
        EXPECT_TRUE(target.tooltip.isEmpty());
        const auto hit = view->_sample_point_at(view->mapFromScene(QPointF(target.position.x, target.position.y)));
        ASSERT_TRUE(hit) << index;
        EXPECT_EQ(hit->sample_id, target.sample_id);
        EXPECT_EQ(hit->tooltip, drawn->sample_tooltip(index / 3));
        EXPECT_TRUE(hit->tooltip.startsWith("<b>" + target.sample_id + "</b>\nCations: Ca="));
    }
}

TEST_F(HydroPageTest, PiperExportsAndTheirErrorBox)
{
    std::unique_ptr<PiperDiagramWidget> page(make_afm_page<PiperDiagramWidget>());
    page->set_samples({water("a")});
    QTemporaryDir dir;
    QString chosen;
    // The handler returns the current value of the variable it refers to, so each assignment below
    // decides the answer to the next save dialog. The initial empty path acts as a cancelled
    // dialog.
    kit_dialogs().save_file = [&chosen](const SaveFileRequest&) { return chosen; };
    page->export_svg();  // cancelled: nothing written, nothing shown
    EXPECT_TRUE(warnings.isEmpty());
    chosen = dir.filePath("piper");
    page->export_pdf();
    EXPECT_TRUE(QFile::exists(chosen));  // the path is used as given
    chosen = dir.filePath("view.svg");
    page->export_current_view_svg();
    EXPECT_TRUE(QFile::exists(chosen));
    // The parent folder does not exist, so the file cannot be written. The failure must arrive as
    // exactly one warning, and the exports that succeeded earlier must have shown no message of
    // their own.
    chosen = dir.filePath("missing/folder/p.svg");
    page->export_svg();
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith("Could not complete the export:\n"));
    EXPECT_TRUE(informations.isEmpty());
}

// ---- Stiff ---------------------------------------------------------------------------

TEST_F(HydroPageTest, StiffPageRowsAndRelabelledControls)
{
    std::unique_ptr<StiffDiagramWidget> page(make_afm_page<StiffDiagramWidget>());
    EXPECT_EQ(page->diagram->id, "stiff-main");
    EXPECT_FALSE(page->diagram->diagram_style().show_legend);
    EXPECT_EQ(page->diagram->figure_width, 15.0);
    EXPECT_EQ(page->diagram->figure_height, 10.0);
    QFormLayout* form = page->options_form();
    EXPECT_EQ(row_label(form, 0), "Variant");
    EXPECT_EQ(row_label(form, 13), "F column");
    EXPECT_EQ(row_field(form, 16), page->select_samples_button);
    EXPECT_EQ(row_label(form, 25), "Sample polygon");
    EXPECT_EQ(row_field(form, 29), page->reset_stiff_label_positions_button);
    EXPECT_EQ(row_field(form, 30), page->show_line_check);
    EXPECT_TRUE(page->marker_size_spin->isHidden());
    EXPECT_EQ(form_label(page->options_form(), page->polygon_border_width_spin), "Polygon border width");
    EXPECT_EQ(form_label(page->options_form(), page->ion_label_size_spin), "Ion labels size");
    EXPECT_EQ(form_label(page->options_form(), page->header_size_spin), "Header size");
    EXPECT_TRUE(page->field_line_width_spin->isHidden());
    EXPECT_TRUE(page->axis_title_size_spin->isHidden());
    EXPECT_EQ(page->polygon_border_width_spin->value(), 1.5);
    EXPECT_EQ(page->ion_label_size_spin->value(), 10.0);
    EXPECT_EQ(page->header_size_spin->value(), 11.0);
    EXPECT_EQ(page->fill_opacity_spin->value(), 55.0);
    // Manual scale is locked while automatic scaling is on, and the sample fill colour while there
    // is no sample to apply it to.
    EXPECT_FALSE(page->manual_scale_spin->isEnabled());
    EXPECT_FALSE(page->sample_fill_color_combo->isEnabled());
    page->resize(1200, 800);
    page->show();
    QApplication::processEvents();
    EXPECT_GT(page->variant_combo->height(), 10);
    EXPECT_GT(page->manual_scale_spin->height(), 10);

    // Out-of-range values are shown clamped; an unrelated change stores what is shown.
    StiffConfig restored;
    // Both values lie outside what the controls accept: 6 columns is shown as 4, and a scale of
    // 0.0001 as 0.001.
    restored.panel_columns = 6;
    restored.scale_max = 0.0001;
    restored.sodium_column = "Na (mg/L)";
    restored.selected_sample_ids = {"x"};
    page->set_config(restored);
    EXPECT_EQ(page->panel_columns_spin->value(), 4);
    EXPECT_EQ(page->column_combo("Na")->currentText(), "Na (mg/L)");
    // The spy starts after the config was restored, so it counts just the changes made from here
    // on.
    QSignalSpy table(page.get(), &StiffDiagramWidget::table_context_changed);
    // This click stores the shown state of the page, so the clamped 4 and 0.001 replace the
    // restored 6 and 0.0001. The column name and the selected id "x" survive, although no sample
    // with that id has been given.
    page->auto_scale_check->setChecked(false);
    EXPECT_EQ(table.count(), 1);
    EXPECT_TRUE(page->manual_scale_spin->isEnabled());
    EXPECT_EQ(page->config.panel_columns, 4);
    EXPECT_EQ(page->config.scale_max, 0.001);
    EXPECT_EQ(page->config.sodium_column, "Na (mg/L)");
    EXPECT_EQ(page->config.selected_sample_ids, QStringList{"x"});
    // Showing values is part of the style, so the signal count stays at the 1 reached above.
    page->show_values_check->setChecked(true);
    EXPECT_TRUE(page->stiff_style().show_values);
    EXPECT_EQ(table.count(), 1);
    page->ion_label_size_spin->setValue(12.0);
    EXPECT_EQ(page->stiff_style().ion_label_font_size, 12.0);
    page->header_size_spin->setValue(13.0);
    EXPECT_EQ(page->stiff_style().panel_title_font_size, 13.0);
    EXPECT_EQ(page->diagram->diagram_style().axis_title_font_size, 13.0);
    // A restored style reaches the page's own rows.
    StiffStyle restyled = page->stiff_style();
    restyled.polygon_border_width = 2.5;
    // The style is replaced first and the controls are then read from it. In the reverse order
    // they would still show the old border width.
    page->set_page_style(AnyStyle::of(restyled));
    page->sync_controls_from_style();
    EXPECT_EQ(page->polygon_border_width_spin->value(), 2.5);
}

TEST_F(HydroPageTest, StiffSamplesLayoutMergeAndFillOverrides)
{
    std::unique_ptr<StiffDiagramWidget> page(make_afm_page<StiffDiagramWidget>());
    // An empty sample list is valid input: it leaves no sample to override and keeps the column
    // selectors disabled.
    page->set_samples({});
    EXPECT_EQ(page->sample_override_combo->count(), 0);
    EXPECT_FALSE(page->column_combo("Na")->isEnabled());

    const SamplePtr a = water("A"), b = water("B"), c = water("C"), d = water("D");
    page->set_samples({a, b, c});
    // The layout remembers the samples already placed. Giving C and A drops B from the data but
    // keeps its slot and the order A, B, C; the later call with D and A adds D at the end instead
    // of reordering.
    page->set_samples_preserving_layout({c, a});
    auto ids = [&] {
        QStringList out;
        for (const SamplePtr& s : page->stiff_view()->layout_samples) out << s->sample_id;
        return out;
    };
    EXPECT_EQ(ids(), (QStringList{"A", "B", "C"}));
    page->set_samples_preserving_layout({d, a});
    EXPECT_EQ(ids(), (QStringList{"A", "B", "C", "D"}));
    ASSERT_TRUE(page->stiff_view()->rendered_stiff());
    EXPECT_EQ(page->stiff_view()->rendered_stiff()->panel_bounds.size(), 2u);  // A and D drawn in their slots
    EXPECT_EQ(page->sample_override_combo->count(), 2);
    EXPECT_EQ(page->sample_override_combo->currentData().toString(), "A");  // still given: stays chosen

    // Overrides: opacity then colour, each kept; clearing removes both.
    page->sample_fill_opacity_spin->setValue(35.0);
    EXPECT_DOUBLE_EQ(page->config.sample_fill_opacities.at("A"), 0.35);
    page->sample_fill_color_combo->set_current_color("#00ff00");
    // The setter is called directly as well, so the check concerns the stored override and does
    // not depend on how the colour control announces a change made from code.
    page->_set_sample_fill_color("#00ff00");
    EXPECT_EQ(page->config.sample_fill_colors.at("A"), "#00ff00");
    EXPECT_DOUBLE_EQ(page->config.sample_fill_opacities.at("A"), 0.35);
    page->clear_sample_fill_button->click();
    EXPECT_FALSE(page->config.sample_fill_colors.contains("A"));
    EXPECT_FALSE(page->config.sample_fill_opacities.contains("A"));
    // With the override gone the control goes back to the page's general opacity of 55 %. Moving
    // it from code must not be taken for an edit, or clearing would at once create a new override
    // of 0.55.
    EXPECT_EQ(page->sample_fill_opacity_spin->value(), 55.0);  // showing it created no override
    EXPECT_FALSE(page->config.sample_fill_opacities.contains("A"));
}

// Stiff draws a few panels at most: how many valid samples have none stands above the
// panels, in view whatever the window's size, and goes when every valid sample has one.
TEST_F(HydroPageTest, StiffSaysAbovePanelsHowManyValidSamplesItDoesNotDraw)
{
    std::unique_ptr<StiffDiagramWidget> page(make_afm_page<StiffDiagramWidget>());
    std::vector<SamplePtr> samples;
    for (int i = 0; i < 40; ++i) samples.push_back(water(QStringLiteral("W-%1").arg(i)));
    // Two without sodium give no analysis: they are warned of, not counted as undrawn.
    samples.push_back(water(QStringLiteral("X-1"), std::nan("")));
    samples.push_back(water(QStringLiteral("X-2"), std::nan("")));
    for (const QSize size : {QSize(1366, 768), QSize(1100, 760)}) {
        page->resize(size);
        page->show();
        // Visibility and positions mean something once the window is on screen, so the test stops
        // here if it is not exposed. The short waits after each change let pending events and
        // layout work run before the label is measured.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        page->set_samples(samples);
        QTest::qWait(20);
        QLabel* note = page->undrawn_note_label;
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->isVisible());
        // The page's own limit can be lower than the fixed maximum, and the smaller one counts.
        // The note then gives 40 minus that limit; the two samples without sodium must not raise
        // the number to 42.
        const int limit = std::min(MAX_STIFF_PANELS, page->config.max_panels);
        EXPECT_EQ(note->text(), QStringLiteral("%1 valid sample(s) without a panel: Stiff draws at most %2 panels. Choose "
                                               "them with \u201cSelect visible samples...\u201d or raise \u201cMaximum "
                                               "panels\u201d.")
                                    .arg(40 - limit)
                                    .arg(limit));
        // Above the panels, inside the page.
        const QRect on_page(note->mapTo(page.get(), QPoint(0, 0)), note->size());
        EXPECT_TRUE(page->rect().contains(on_page)) << size.width();
        // The two widgets may have different parents, so both positions are converted to page
        // coordinates before they are compared.
        EXPECT_LE(on_page.bottom(), page->view->mapTo(page.get(), QPoint(0, 0)).y());
    }
    // The panel limit raised to the most there is: fewer undrawn.
    page->max_panels_spin->setValue(MAX_STIFF_PANELS);
    QTest::qWait(20);
    // The space after the number makes it match as a whole; otherwise an expected 4 would also
    // match a text that begins with 40.
    EXPECT_TRUE(page->undrawn_note_label->text().startsWith(QString::number(40 - MAX_STIFF_PANELS) + u' '));
    // As many valid samples as panels: no note.
    page->set_samples(std::vector<SamplePtr>(samples.begin(), samples.begin() + 5));
    QTest::qWait(20);
    EXPECT_FALSE(page->undrawn_note_label->isVisible());
}

// The Stiff figure draws its selection itself, a dashed ring around the polygon: a
// selection made elsewhere (the table, another page) redraws the page.
TEST_F(HydroPageTest, StiffSelectionFromTheWindowRingsThePolygon)
{
    std::unique_ptr<StiffDiagramWidget> page(make_afm_page<StiffDiagramWidget>());
    page->resize(1200, 800);
    page->show();
    page->set_samples({water("A"), water("B"), water("C")});
    // The rendered figure is asked for again on each call, because a selection change redraws it
    // and a pointer kept from before could refer to the old figure. The comparison adds 1 for each
    // polygon of the halo kind.
    auto rings = [&] {
        qsizetype count = 0;
        if (const RenderedStiffDiagram* rendered = page->stiff_view()->rendered_stiff())
            for (const RenderPolygon& polygon : rendered->polygons)
                count += polygon.kind == QLatin1String("stiff_selection_halo");
        return count;
    };
    ASSERT_EQ(rings(), 0);
    // The steps go from one sample to two others and then to none. Since B is not in the second
    // set, its ring has to disappear for the count to be 2 and not 3.
    for (const QSet<QString>& selection : {QSet<QString>{"B"}, QSet<QString>{"A", "C"}, QSet<QString>{}}) {
        page->set_selected_sample_ids(selection);
        EXPECT_EQ(rings(), selection.size());
    }
}

TEST_F(HydroPageTest, StiffSelectionDialogAndLabelDrag)
{
    std::vector<SamplePtr> samples;
    for (int i = 0; i < 15; ++i) samples.push_back(water(QStringLiteral("S%1").arg(i)));
    {
        StiffSampleSelectionDialog dialog(samples, {}, 9);
        // With no stored selection the dialog ticks the first samples up to the maximum, here 9 of
        // 15.
        EXPECT_EQ(dialog.selected_sample_ids().size(), 9);
        EXPECT_TRUE(dialog.buttons->button(QDialogButtonBox::Ok)->isEnabled());
        EXPECT_EQ(dialog.status->text(), "9 sample(s) selected; maximum 9.");
        // Item 12 lies outside the nine ticked by default, so this makes ten. The dialog allows
        // the tick but blocks OK and colours the status line until the number is back within the
        // limit.
        dialog.list_widget->item(12)->setCheckState(Qt::Checked);
        EXPECT_FALSE(dialog.buttons->button(QDialogButtonBox::Ok)->isEnabled());
        EXPECT_EQ(dialog.status->styleSheet(), "color: #b91c1c;");
    }
    // The maximum asked for is kept between 1 and 12, so 0 becomes 1 and 20 becomes 12.
    EXPECT_EQ(StiffSampleSelectionDialog(samples, {}, 0).maximum, 1);
    EXPECT_EQ(StiffSampleSelectionDialog(samples, {}, 20).maximum, 12);
    {
        // Stored B, Z: B listed first and ticked, Z not listed.
        StiffSampleSelectionDialog dialog(samples, {"S3", "Z"}, 9);
        // S3 moves from fourth place to the top of the list. With one stored id still present, the
        // dialog does not tick further samples to reach the maximum of 9.
        EXPECT_EQ(dialog.list_widget->item(0)->data(Qt::UserRole).toString(), "S3");
        EXPECT_EQ(dialog.selected_sample_ids(), QStringList{"S3"});
    }

    std::unique_ptr<StiffDiagramWidget> page(make_afm_page<StiffDiagramWidget>());
    page->set_samples(samples);
    // Takes the place of running the dialog modally, which would block the test; returning true
    // stands for OK. Item 4 is ticked before item 1, yet the stored ids read S1, S4, because they
    // follow the list and not the order of clicking.
    page->dialog_runner = [](StiffSampleSelectionDialog& dialog) {
        for (int i = 0; i < dialog.list_widget->count(); ++i) dialog.list_widget->item(i)->setCheckState(Qt::Unchecked);
        dialog.list_widget->item(4)->setCheckState(Qt::Checked);
        dialog.list_widget->item(1)->setCheckState(Qt::Checked);
        return true;
    };
    page->select_samples_button->click();
    EXPECT_EQ(page->config.selected_sample_ids, (QStringList{"S1", "S4"}));
    ASSERT_EQ(page->stiff_view()->_stiff_sample_polygons.size(), 2u);

    // A click inside a polygon finds its sample; a dragged label is stored as an offset.
    page->resize(1200, 800);
    page->show();
    StiffGraphicsView* view = page->stiff_view();
    // A copy, not a reference, so the points stay usable if the view redraws. Index 1 is the
    // second selected sample, S4.
    const RenderPolygon polygon = view->_stiff_sample_polygons[1];
    double x = 0, y = 0;
    // The mean of the corner points serves as a position inside the polygon. It is then mapped
    // from scene to view coordinates, which is what the hit test takes.
    for (const Point& p : polygon.points) {
        x += p.x / polygon.points.size();
        y += p.y / polygon.points.size();
    }
    const auto hit = view->_sample_point_at(view->mapFromScene(QPointF(x, y)));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->sample_id, "S4");
    const Rect canvas = view->rendered()->original_diagram_canvas_bounds;
    // The offset is the end position minus the start: 110 - 100 = 10 and 95 - 100 = -5. The key
    // joins the sample id and the label's part, so labels of one sample can be moved separately.
    view->_set_field_label_position(page->diagram->diagram_style(), "S4:title", {100, 100}, {110, 95}, canvas);
    EXPECT_EQ(page->diagram->diagram_style().stiff_label_offsets.at("S4:title"), (PointOffset{10.0, -5.0}));
    view->reset_stiff_label_positions();
    EXPECT_TRUE(page->diagram->diagram_style().stiff_label_offsets.empty());
}

// A panel's name cut short in the figure is given whole when the pointer rests on it,
// as written (a name is never read as markup); over the polygon the sample's tooltip
// stays as it was.
TEST_F(HydroPageTest, StiffGivesACutNameWholeOverItsText)
{
    std::unique_ptr<StiffDiagramWidget> page(make_afm_page<StiffDiagramWidget>());
    page->resize(1200, 800);
    page->show();
    // Samples are shared through pointers, so the test changes a copy and wraps it again. The long
    // name carries a tag and an ampersand to show that both are escaped.
    Sample long_named = *water("L");
    long_named.name = QStringLiteral("<b>Pozo de observación profundo número 17 & campaña de estiaje 2023</b>");
    page->set_samples({make_sample(std::move(long_named)), water("B"), water("C")});
    QCoreApplication::processEvents();
    StiffGraphicsView* view = page->stiff_view();
    const RenderedStiffDiagram* rendered = view->rendered_stiff();
    ASSERT_TRUE(rendered);
    // These point into the rendered figure, so they are used before the samples are set again
    // further down.
    const RenderText* cut = nullptr;
    const RenderText* whole = nullptr;
    for (const RenderText& text : rendered->texts) {
        if (text.kind != QLatin1String("stiff_panel_title")) continue;
        if (text.text_id == QLatin1String("L:title")) cut = &text;
        if (text.text_id == QLatin1String("B:title")) whole = &text;
    }
    ASSERT_TRUE(cut && whole);
    ASSERT_TRUE(cut->text.endsWith(u'\u2026')) << cut->text.toStdString();
    const QPoint over_cut = view->mapFromScene(QPointF(cut->position.x, cut->position.y));
    // The outer qt tag makes Qt treat the tooltip as rich text, and the name inside is escaped.
    // The pointer therefore shows the literal tags and the ampersand as they were typed.
    EXPECT_EQ(view->tooltip_at(over_cut),
              QStringLiteral("<qt>&lt;b&gt;Pozo de observación profundo número 17 &amp; campaña de estiaje "
                             "2023&lt;/b&gt;</qt>"));
    // A name shown whole has nothing more to say.
    EXPECT_TRUE(view->tooltip_at(view->mapFromScene(QPointF(whole->position.x, whole->position.y))).isEmpty());
    const RenderPolygon& polygon = view->_stiff_sample_polygons.front();
    double x = 0, y = 0;
    for (const Point& p : polygon.points) {
        x += p.x / polygon.points.size();
        y += p.y / polygon.points.size();
    }
    // The polygon's tooltip keeps its lines, in the interface language.
    const QString tip = view->tooltip_at(view->mapFromScene(QPointF(x, y)));
    // The name's closing tag is escaped while the break after it is real markup. Finding the two
    // side by side shows that the name was escaped before the lines were joined.
    EXPECT_TRUE(tip.contains(QStringLiteral("&lt;/b&gt;<br>Scale: \u00b1"))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral(" meq/L<br>Charge-balance error="))) << tip.toStdString();
    set_active_ui_language(u"es");
    // Setting samples after the language switch gives a new drawing, so the polygon is fetched
    // again and its centre worked out afresh. The sample count has changed too, and with it
    // possibly the panel's place.
    page->set_samples({water("L"), water("B")});
    QCoreApplication::processEvents();
    const RenderPolygon& redrawn = view->_stiff_sample_polygons.front();
    x = 0;
    y = 0;
    for (const Point& p : redrawn.points) {
        x += p.x / redrawn.points.size();
        y += p.y / redrawn.points.size();
    }
    const QString spanish = view->tooltip_at(view->mapFromScene(QPointF(x, y)));
    EXPECT_TRUE(spanish.contains(QStringLiteral("<br>Escala: \u00b1"))) << spanish.toStdString();
    EXPECT_TRUE(spanish.contains(QStringLiteral(" meq/L<br>Error de balance de carga="))) << spanish.toStdString();
}

TEST(HydroColumnChoices, OfferEveryKeyOfEverySampleInCodeOrder)
{
    const auto with = [](std::initializer_list<std::pair<QString, double>> chemistry) {
        Sample s;
        s.chemistry = chemistry;
        return make_sample(std::move(s));
    };
    // Runs of samples from one table share their keys; a sample that breaks the run
    // (another order, one key more or less) still adds what it holds.
    const SamplePtr table = with({{"Na", 1.0}, {"Ca", 2.0}, {"pH", 7.0}});
    // The expected keys list each name once, in code order, so "Zn" comes before "pH". The null
    // entry in the third case must be skipped. In the fourth, the second sample has three keys
    // just like the table, so comparing counts alone would miss its "Mg".
    const struct {
        const char* name;
        std::vector<SamplePtr> samples;
        QStringList keys;
    } cases[] = {
        {"none", {}, {}},
        {"one table", {table, table, with({{"Na", 3.0}, {"Ca", 4.0}, {"pH", 6.0}})}, {"Ca", "Na", "pH"}},
        {"a key more after a run", {table, table, nullptr, with({{"Na", 1.0}, {"Ca", 2.0}, {"pH", 7.0}, {"Zn", 1.0}})},
         {"Ca", "Na", "Zn", "pH"}},
        {"another order, then a run again", {table, with({{"pH", 1.0}, {"Mg", 2.0}, {"Na", 3.0}}), table, table},
         {"Ca", "Mg", "Na", "pH"}},
        {"fewer keys, then the run", {with({{"Na", 1.0}}), table, with({{"Ba", 1.0}, {"Na", 2.0}}), table},
         {"Ba", "Ca", "Na", "pH"}},
    };
    for (const auto& c : cases) EXPECT_EQ(detail::sorted_chemistry_keys(c.samples), c.keys) << c.name;
}

// Waters that give sodium and potassium as one figure reach both pages, which say that
// the figure was read as their sodium; a page of waters with their own sodium says
// nothing of it.
TEST_F(HydroPageTest, SodiumAndPotassiumAsOneFigureAreSaidOnBothPages)
{
    Sample brine = *water("brine", std::nan(""));
    // The combined figure equals 1 meq/L read as sodium, so brine ends up with the same cation sum
    // as spring and the same CBE warning.
    brine.chemistry.insert_or_assign(QStringLiteral("Na+K"), 22.98976928);
    const std::vector<SamplePtr> samples{make_sample(brine), water("spring")};
    std::unique_ptr<PiperDiagramWidget> piper(make_afm_page<PiperDiagramWidget>());
    piper->set_samples(samples);
    // Both plotted, each over the CBE limit: no sample is left out for its sodium.
    EXPECT_TRUE(piper->warning_label->text().startsWith(QStringLiteral("2 Piper warning(s)")))
        << piper->warning_label->text().toStdString();
    // The notice is part of the label's text but does not add to the count, which stays at 2 for
    // the two CBE warnings.
    EXPECT_TRUE(piper->warning_label->text().contains(QStringLiteral("1 sample(s) give sodium and potassium as one figure")));
    std::unique_ptr<StiffDiagramWidget> stiff(make_afm_page<StiffDiagramWidget>());
    stiff->set_samples(samples);
    EXPECT_TRUE(stiff->warning_label->text().contains(QStringLiteral("(Na + K): it is read as their sodium, with K at 0")));
    // Setting samples again rebuilds the text, so the notice must go together with the sample that
    // caused it.
    piper->set_samples({water("spring")});
    EXPECT_FALSE(piper->warning_label->text().contains(QStringLiteral("Na + K")));
}
