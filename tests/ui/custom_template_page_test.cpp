/*
 * Builds custom-template pages as real widgets, acts on them through their controls or through
 * mouse and key events made by hand, and checks what is left in the config, the style, the diagram
 * and the template geometry. The fixture points the official template directory at the source tree
 * and replaces the warning and information boxes with recorders, then undoes both, since they are
 * process-wide. Tests that click at a data position first size and show the page and run the event
 * loop; before that the mapping from data to pixels is not settled. Drags and clicks go to the
 * view's viewport, keys to the view itself.
 */
#include "core/interface_text.h"
#include "ui/pages/custom_template_graphics_view.h"

#include "core/errors.h"
#include "core/user_settings.h"
#include "custom_templates/official_catalog.h"
#include "custom_templates/template_file.h"
#include "custom_templates/template_geometry_support.h"
#include "ui/pages/custom_template_builder.h"
#include "ui/pages/diagram_registry.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/language/language_manager.h"
#include "ui/kit/performance.h"
#include "ui/kit/polygon_style_panel.h"
#include "ui/kit/ui_text.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFormLayout>
#include <QFileInfo>
#include <QGraphicsPathItem>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <QDateTime>

#include <gtest/gtest.h>

#include <cmath>

using namespace varonite;
using namespace varonite::testing;

namespace {

// The path comes from a build-time macro, so the tests find the templates whatever directory they
// are started from.
const QString kSourceTemplates = QStringLiteral(VARONITE_SOURCE_DIR "/custom_templates/official_templates");

// A nullopt leaves the variable out of the chemistry altogether and does not store a zero. The
// page therefore counts the sample as lacking that axis instead of plotting it at 0.
SamplePtr xy_sample(const QString& id, std::optional<double> x, std::optional<double> y)
{
    Sample s;
    s.sample_id = id;
    s.name = id;
    s.group = "Basalts";
    if (x) s.chemistry.insert_or_assign("SiO2", *x);
    if (y) s.chemistry.insert_or_assign("K2O", *y);
    return make_sample(std::move(s));
}

// A user template with one field, one boundary and one label.
CustomDiagramTemplate user_template()
{
    CustomDiagramTemplate t = test_xy_template();
    // The tests below rely on this layout. The field is a triangle whose slanted side runs from
    // (1,1) to (5,10); at x = 3 that side is at y = 5.5, so the label at (3,5) lies just inside
    // it. The boundary at y = 15 is clear of both.
    t.template_geometry->polygons.push_back(test_polygon("field", {{1.0, 1.0}, {5.0, 1.0}, {5.0, 10.0}}));
    t.template_geometry->lines.push_back(test_line("boundary", {{0.0, 15.0}, {10.0, 15.0}}));
    t.template_geometry->texts.push_back(test_text("label-a", "Field A", 3, 5));
    return t;
}

// Sends the event straight to the widget and returns once it has been handled, so a test can check
// the result on its next line. `button` is the one that caused the event and is NoButton for a
// move; `buttons` is the set still held, and is therefore empty on a release.
void send(QWidget* viewport, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(at), viewport->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

void click(QWidget* viewport, QPoint at)
{
    send(viewport, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    send(viewport, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

// Outside programs are optional: a test runs its check with one only when it is found on the PATH.
bool tool_available(const char* name) { return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty(); }

// Blocks for up to 60 seconds. A crash gives -1, so it cannot be taken for the exit code 0 that
// the callers expect.
int run_tool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Both message lists start empty for each test, as gtest builds a new fixture object every time.
// Tests compare whole lists or their sizes, so an unexpected box shows up as a failure and not as
// a window waiting for a click.
class CustomTemplatePage : public ::testing::Test {
protected:
    void SetUp() override
    {
        set_official_template_directory(kSourceTemplates);
        kit_dialogs().warning = [this](QWidget*, const QString& text) { warnings << text; };
        kit_dialogs().information = [this](QWidget*, const QString& text) { informations << text; };
    }
    void TearDown() override
    {
        // The recorders hold a pointer to this fixture, so they must be removed before it is
        // destroyed.
        reset_kit_dialogs();
        set_official_template_directory(QString());
    }

    QStringList warnings;
    QStringList informations;
};

// ---- construction ------------------------------------------------------------------------

TEST_F(CustomTemplatePage, UserPageIsEditableAndShowsItsSummary)
{
    CustomTemplateDiagramWidget page(user_template());
    EXPECT_FALSE(page.is_official_template);
    EXPECT_EQ(page.diagram->diagram_type, CUSTOM_TEMPLATE_DIAGRAM_TYPE);
    // No diagram is passed in, so the page makes its own and gives it the template's id.
    EXPECT_EQ(page.diagram->id, page.diagram_template.id);
    EXPECT_TRUE(page.diagram->diagram_style().show_minor_ticks);
    EXPECT_FALSE(page.add_user_text_action->isVisible());
    ASSERT_EQ(page.template_file_actions.size(), 3);
    for (QAction* action : page.template_file_actions) EXPECT_TRUE(action->isEnabled());
    EXPECT_TRUE(page.show_image_check->isChecked());
    // The page is never shown here, so isVisible() would be false for each of its widgets.
    // isVisibleTo() asks whether the panel would appear along with the page.
    EXPECT_FALSE(page.template_labels_panel->isVisibleTo(&page));
    EXPECT_TRUE(page.style.show_template_image);
    // No caption: the line width row is left out, the control still exists.
    EXPECT_EQ(page.options_form->labelForField(page.template_line_width_scale_spin), nullptr);

    // Edit tools wait for the switch; the exclusive group leaves the newest tool.
    EXPECT_FALSE(page.add_line_action->isEnabled());
    page.enable_template_editing_check->setChecked(true);
    EXPECT_TRUE(page.add_line_action->isEnabled());
    page.add_line_action->setChecked(true);
    // Checking this action also unchecks the line action. The switch-off of the old tool must not
    // clear the new one, whichever of the two changes the view hears of last.
    page.add_polygon_action->setChecked(true);
    EXPECT_EQ(page.view->template_edit_tool, QStringLiteral("polygon"));
    EXPECT_EQ(page.view->cursor().shape(), Qt::CrossCursor);
    page.enable_template_editing_check->setChecked(false);
    EXPECT_FALSE(page.view->template_edit_tool.has_value());

    // "b" has no SiO2, so two of the three samples are plotted and one is left out, counted under
    // a missing X and not under Y.
    page.set_samples({xy_sample("a", 2, 3), xy_sample("b", std::nullopt, 3), xy_sample("c", 4, 5)});
    const QStringList lines = page.warning_label->text().split('\n');
    ASSERT_EQ(lines.size(), 5);
    // The summary in the interface language (Spanish here), the template by its name.
    EXPECT_EQ(lines[0], "Variable X: SiO2 (Lineal)");
    EXPECT_EQ(lines[2], "muestras graficadas: 2");
    EXPECT_EQ(lines[3], "1 muestra(s) omitida(s) de " + page.diagram_template.name);
    EXPECT_TRUE(lines[4].startsWith("falta X: 1; falta Y: 0"));
    EXPECT_EQ(translate_text(lines[0], u"en"), "X variable: SiO2 (Linear)");

    // The button only asks to be closed: the signal carries the page itself, and whoever listens
    // decides what to do with it.
    QSignalSpy closes(&page, &CustomTemplateDiagramWidget::close_requested);
    page.close_button->click();
    ASSERT_EQ(closes.size(), 1);
    EXPECT_EQ(closes[0][0].value<QWidget*>(), &page);
}

// Compares the number of widgets in the application before and after a page has lived. A user page
// and an official one are both tried because they show different panels and controls.
TEST_F(CustomTemplatePage, AClosedPageLeavesNoWidgetBehind)
{
    // A widget made for the page but held by none of its layouts outlives the page.
    const qsizetype before = QApplication::allWidgets().size();
    {
        const CustomTemplateDiagramWidget user_page(user_template());
    }
    EXPECT_EQ(QApplication::allWidgets().size(), before);
    const OfficialTemplateDefinition& definition = official_template_definitions().front();
    {
        const std::unique_ptr<QWidget> official_page(create_diagram_widget(definition.diagram_type));
        ASSERT_NE(qobject_cast<CustomTemplateDiagramWidget*>(official_page.get()), nullptr);
    }
    // Still compared with the count taken at the start, so a widget left by either page, or kept
    // for later use on first opening, would be noticed.
    EXPECT_EQ(QApplication::allWidgets().size(), before);
}

// Opens each catalogue entry the way the application does, through the registry, and checks that
// what belongs to editing is hidden or refused while labels and user texts stay available.
TEST_F(CustomTemplatePage, EveryOfficialPageOpensReadOnlyFromTheRegistry)
{
    for (const OfficialTemplateDefinition& definition : official_template_definitions()) {
        // Names the template in a failure message; otherwise a failing line in this loop would not
        // tell which entry it was.
        SCOPED_TRACE(definition.diagram_type.toStdString());
        std::unique_ptr<QWidget> widget(create_diagram_widget(definition.diagram_type));
        auto* page = qobject_cast<CustomTemplateDiagramWidget*>(widget.get());
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->is_official_template);
        EXPECT_EQ(page->diagram->diagram_type, definition.diagram_type);
        EXPECT_TRUE(page->diagram->diagram_style().show_minor_ticks);
        EXPECT_TRUE(page->view->template_geometry_immutable);
        // The page has not been shown, so this also proves that the template is drawn during
        // construction.
        EXPECT_NE(page->view->rendered_template(), nullptr);
        for (QAction* action : page->template_file_actions) EXPECT_FALSE(action->isVisible());
        EXPECT_FALSE(page->add_polygon_action->isVisible());
        EXPECT_TRUE(page->add_user_text_action->isVisible());
        EXPECT_FALSE(page->show_image_check->isVisibleTo(page));
        EXPECT_FALSE(page->close_button->isVisibleTo(page));
        EXPECT_TRUE(page->template_labels_panel->isVisibleTo(page));
        EXPECT_TRUE(page->official_definition_label->text().startsWith("Diagrama oficial inalterable\n"));
        // The template by its citation; its id is for files only.
        EXPECT_TRUE(page->official_definition_label->text().contains(definition.citation));
        EXPECT_FALSE(page->official_definition_label->text().contains(definition.definition_id));
        EXPECT_FALSE(get_default_diagram_config(definition.diagram_type).empty());
        // Editing can never be switched on.
        page->set_template_editing_enabled(true);
        // The request is ignored rather than answered with an error: the tool is still disabled
        // after the switch was asked for.
        EXPECT_FALSE(page->add_polygon_action->isEnabled());
    }
}

// ---- style, configuration and presets ------------------------------------------------------

TEST_F(CustomTemplatePage, OneControlWritesOneField)
{
    CustomTemplateDiagramWidget page(user_template());
    // Written past the controls to a value none of them was given. If changing the legend scale
    // stored the whole set of controls, this opacity would be overwritten by what its own control
    // shows.
    page.diagram->diagram_style().marker_opacity = 0.333;
    page.legend_scale_spin->setValue(1.5);
    EXPECT_DOUBLE_EQ(page.diagram->diagram_style().legend_scale, 1.5);
    EXPECT_DOUBLE_EQ(page.diagram->diagram_style().marker_opacity, 0.333);
    page.show_image_check->setChecked(false);
    EXPECT_FALSE(page.style.show_template_image);
    // The view holds its own style, so a change has to reach it as well as the page.
    EXPECT_FALSE(page.view->style.show_template_image);
}

TEST_F(CustomTemplatePage, ManualRangeIsCheckedAndKeptWhenInvalid)
{
    CustomTemplateDiagramWidget page(user_template());
    // A full copy, because a refused range must leave the whole config as it was and not only the
    // minimum.
    const CustomTemplateConfig before = page.config;
    // setValue() emits its change at once, so the range has been checked by the time the next line
    // runs.
    page.x_min_spin->setValue(20.0);  // above the maximum 10
    EXPECT_EQ(page.warning_label->text(), ui_text(INVALID_MANUAL_RANGE_MESSAGE));
    EXPECT_EQ(page.config, before);

    // 2 is below the maximum of 10, so the same control is accepted now. The refusal before it
    // leaves nothing behind that blocks a later valid value.
    page.x_min_spin->setValue(2.0);
    ASSERT_TRUE(page.config.x_min.has_value());
    EXPECT_DOUBLE_EQ(*page.config.x_min, 2.0);
    EXPECT_DOUBLE_EQ(page.x_min_spin->value(), 2.0);  // the drawn range
    EXPECT_EQ(page.config.y_min, before.y_min);       // the other axis is left alone
}

TEST_F(CustomTemplatePage, DesignPresetScalesLinesAndSizesLabels)
{
    CustomTemplateDiagramWidget page(user_template());
    // The line width is stored as a scale and not as a width: 3.0 comes out as 2.0, which means a
    // template width of 1.5. The label size is stored as it is, one override for each label.
    page.apply_template_design_preset({.field_line_width = 3.0, .field_label_font_size = 12.0});
    EXPECT_DOUBLE_EQ(page.config.template_line_width_scale, 2.0);
    EXPECT_DOUBLE_EQ(page.template_line_width_scale_spin->value(), 2.0);
    const TemplateLabelOverride* label = page.config.template_label_overrides.find("label-a");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->font_size, 12.0);
    EXPECT_TRUE(page.template_design_matches_preset({.field_line_width = 3.0, .field_label_font_size = 12.0}));
    // A state matches the defaults only when nothing differs from the template, so with a preset
    // applied this must be false; it turns true after the reset below.
    EXPECT_FALSE(page.template_design_matches_preset({.restore_defaults = true}));
    page.reset_template_design_preset();
    EXPECT_TRUE(page.template_design_matches_preset({.restore_defaults = true}));
    // The reset removes the overrides instead of writing the template's own sizes into them.
    EXPECT_TRUE(page.config.template_label_overrides.empty());
}

// ---- labels panel ----------------------------------------------------------------------------

TEST(CustomTemplateLabelsPanel, SizesAreClampedShownAndClearedAtTheTemplateSize)
{
    CustomDiagramTemplate t = user_template();
    // A second label, left without an override. The boxes follow the order of the template's
    // texts, so index 0 is "label-a" and index 1 is "label-b".
    t.template_geometry->texts.push_back(test_text("label-b", "Field B", 6, 5));
    TemplateLabelOverrides stored;
    stored.set("label-a", {.x = 3.5, .y = 6.0, .font_size = 12.0});
    // The group lists "label-b" first, against the template's order. Its box therefore shows 10,
    // the size of "label-b", and not the 12 stored for "label-a".
    CustomTemplateLabelsPanel panel(t, stored, {{"both", "A & B", {"label-b", "label-a"}}}, true);
    ASSERT_EQ(panel._font_size_spins.size(), 2u);
    EXPECT_DOUBLE_EQ(panel._font_size_spins[0].second->value(), 12.0);
    EXPECT_DOUBLE_EQ(panel._group_font_size_spins[0].second->value(), 10.0);  // its first label

    // A stored size of 50 is clamped by the reader and by the box.
    Record big = Record::object();
    // Given as a raw record and not as typed overrides, so the value passes through the reader: 50
    // becomes 40, the upper limit.
    big["label-b"] = Record{{"font_size", 50.0}};
    panel.set_overrides(big);
    EXPECT_DOUBLE_EQ(panel._font_size_spins[1].second->value(), 40.0);

    QSignalSpy changes(&panel, &CustomTemplateLabelsPanel::overrides_changed);
    // Setting values from code must stay silent. Only an edit made in a box is reported, so
    // loading stored overrides is not taken for a change by the user.
    panel.set_overrides(stored);
    EXPECT_EQ(changes.size(), 0);
    panel._font_size_spins[0].second->setValue(10.0);  // back to the template size
    ASSERT_EQ(changes.size(), 1);
    const TemplateLabelOverride* left = panel.overrides().find("label-a");
    ASSERT_NE(left, nullptr);
    // Choosing the template's own size clears the size override but keeps the record, because its
    // moved position is still in force.
    EXPECT_FALSE(left->font_size.has_value());
    EXPECT_EQ(left->x, 3.5);
}

TEST(CustomTemplateLabelsPanel, GroupTitlesFollowTheInterfaceLanguage)
{
    // The official catalogue names its label groups in Spanish; an English window
    // shows them in English.
    CustomDiagramTemplate t = user_template();
    // The language is set before the panel is built, and each call builds a new one, so the titles
    // are read as they come out at construction.
    auto row_labels = [&t](const QString& language) {
        set_active_ui_language(language);
        CustomTemplateLabelsPanel panel(t, {}, {{"rock-names", QString::fromUtf8("Nombres de roca"), {"label-a"}}}, false);
        QStringList texts;
        for (const QLabel* label : panel.findChildren<QLabel*>()) texts << label->text();
        return texts;
    };
    EXPECT_TRUE(row_labels(QStringLiteral("en")).contains(QStringLiteral("Rock names")));
    // Spanish comes last on purpose of order: the language is process-wide, and other tests here
    // compare with Spanish text.
    EXPECT_TRUE(row_labels(QStringLiteral("es")).contains(QString::fromUtf8("Nombres de roca")));
}

// The template file actions' texts and tool tips follow a switch both ways.
TEST_F(CustomTemplatePage, TemplateFileActionsFollowTheLanguageSwitch)
{
    set_active_ui_language(u"es");
    CustomTemplateDiagramWidget page(user_template());
    // The settings live in memory, so switching the language here does not touch stored user
    // settings.
    ApplicationLanguageManager manager{LanguageSettings(std::make_shared<MemorySettingsBackend>())};
    manager.register_root(&page);
    const auto shown = [&page] {
        QStringList texts;
        for (QAction* action : page.template_file_actions) texts << action->text() << action->toolTip();
        return texts;
    };
    manager.set_language(QStringLiteral("en"), false);
    // Two strings for each of three actions, text first and tool tip second. Only the first action
    // has a text that differs from its tip, by the trailing dots.
    EXPECT_EQ(shown(), QStringList({"Edit template...", "Edit template", "Reload template", "Reload template",
                                    "Save template changes", "Save template changes"}));
    manager.set_language(QStringLiteral("es"), false);
    // A Spanish text must come back unchanged when translated to Spanish. A string left in English
    // by the switch would be changed by the translation and so be caught.
    for (const QString& text : shown()) EXPECT_EQ(translate_text(text, u"es"), text) << text.toStdString();
    EXPECT_EQ(shown().value(1), QStringLiteral("Editar plantilla"));
    // Leaves the process-wide language in Spanish for the tests that follow.
    set_active_ui_language(u"es");
}

// ---- view: drags, user texts, failures -------------------------------------------------------

TEST_F(CustomTemplatePage, OfficialLabelDragStoresItsPosition)
{
    // Drags one label of an official page and follows the new position from the view to the page's
    // config, the view's copy of it and the labels panel. The geometry itself is read-only, so the
    // move has to be stored as an override.
    std::unique_ptr<CustomTemplateDiagramWidget> page(
        create_official_template_diagram_widget(official_template_definitions().front().diagram_type));
    page->resize(1200, 800);
    page->show();
    QApplication::processEvents();
    template_page::CustomTemplateGraphicsView* view = page->view;
    // The first template label on screen.
    QGraphicsTextItem* label = nullptr;
    // The scene also holds texts that are not template labels. Asking the view for a key at the
    // centre of each text finds one that can be dragged, even where another item might cover it.
    for (QGraphicsItem* item : view->scene()->items()) {
        auto* text = dynamic_cast<QGraphicsTextItem*>(item);
        if (!text) continue;
        const QPoint at = view->mapFromScene(text->sceneBoundingRect().center());
        if (view->_template_label_key_at(at)) {
            label = text;
            break;
        }
    }
    ASSERT_NE(label, nullptr);
    const QPoint start = view->mapFromScene(label->sceneBoundingRect().center());
    // The key and the start point are read before the drag. A redraw may replace the scene's
    // items, so `label` is not used afterwards.
    const QString key = *view->_template_label_key_at(start);
    QSignalSpy stored(page.get(), &CustomTemplateDiagramWidget::persistent_state_changed);
    send(view->viewport(), QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    // The button argument is NoButton because a move is not caused by one; the left button appears
    // only as held, which is what makes this a drag and not a hover.
    send(view->viewport(), QEvent::MouseMove, start + QPoint(30, 20), Qt::NoButton, Qt::LeftButton);
    send(view->viewport(), QEvent::MouseButtonRelease, start + QPoint(30, 20), Qt::LeftButton, Qt::NoButton);
    const TemplateLabelOverride* moved = page->config.template_label_overrides.find(key);
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(moved->x.has_value());
    EXPECT_TRUE(moved->y.has_value());
    // Press, move and release together count as one change to save.
    EXPECT_EQ(stored.size(), 1);
    EXPECT_EQ(page->view->config, page->config);
    // The labels panel shows the same record.
    EXPECT_EQ(page->template_labels_panel->overrides(), page->config.template_label_overrides);
    EXPECT_TRUE(warnings.isEmpty());
}

TEST_F(CustomTemplatePage, UserTextLandsInsideTheDomainOnly)
{
    std::unique_ptr<CustomTemplateDiagramWidget> page(
        create_official_template_diagram_widget(official_template_definitions().front().diagram_type));
    page->resize(1200, 800);
    page->show();
    QApplication::processEvents();
    template_page::CustomTemplateGraphicsView* view = page->view;
    // Stands in for the text prompt, which would otherwise wait for the user. The second value of
    // the pair says that the text was accepted.
    view->text_prompt = [](QWidget*) { return std::pair{QStringLiteral("note"), true}; };
    page->add_user_text_action->setChecked(true);
    EXPECT_EQ(view->cursor().shape(), Qt::CrossCursor);
    const std::size_t before = page->diagram->text_annotations.size();

    // A click outside adds nothing and does not end the mode, so the user can simply try again.
    click(view->viewport(), QPoint(2, 2));  // outside the plot: ignored, the mode stays
    EXPECT_EQ(page->diagram->text_annotations.size(), before);
    EXPECT_TRUE(page->add_user_text_action->isChecked());

    const Rect& plot = view->rendered()->plot_area;
    // The middle of the plot area is in scene units and is turned into viewport pixels, the unit
    // in which mouse events are sent.
    const QPoint inside = view->mapFromScene(QPointF((plot.left + plot.right) / 2, (plot.top + plot.bottom) / 2));
    QSignalSpy stored(page.get(), &CustomTemplateDiagramWidget::persistent_state_changed);
    click(view->viewport(), inside);
    EXPECT_EQ(page->diagram->text_annotations.size(), before + 1);
    // The mode serves for one text: a successful click unchecks the action and ends the mode in
    // the view too.
    EXPECT_FALSE(page->add_user_text_action->isChecked());
    EXPECT_FALSE(view->user_text_annotation_mode);
    EXPECT_EQ(stored.size(), 1);
}

TEST_F(CustomTemplatePage, TemplateLinesKeepTheirStyleAndOpacity)
{
    CustomDiagramTemplate t = user_template();
    // One line is made dashed, and the count below must be exactly one: none would mean that the
    // style was lost, more that it had spread to other paths.
    t.template_geometry->lines.front().line_style = "dashed";
    CustomTemplateDiagramWidget page(t);
    int dashed = 0;
    for (QGraphicsItem* item : page.view->scene()->items())
        if (auto* path = dynamic_cast<QGraphicsPathItem*>(item); path && path->pen().style() == Qt::DashLine) ++dashed;
    EXPECT_EQ(dashed, 1);
}

TEST_F(CustomTemplatePage, FailedRenderKeepsThePreviousPicture)
{
    CustomTemplateDiagramWidget page(user_template());
    // The address is kept, not a copy, so the check below fails if the view swaps its picture for
    // another one, even an equal one.
    const RenderedDiagram* before = page.view->rendered();
    const int items = page.view->scene()->items().size();
    QStringList errors;
    page.view->error_reporter = [&errors](const QString& message) { errors << message; };
    // Makes the next render throw. The view has to catch this, pass the message to the reporter
    // and carry on.
    page.view->render_override = []() -> RenderedCustomTemplateDiagram {
        throw CustomTemplateError(QStringLiteral("broken"));
    };
    page.view->redraw();
    EXPECT_EQ(errors, QStringList{"broken"});
    EXPECT_EQ(page.view->rendered(), before);
    // An unchanged item count shows that the scene was not cleared before the new picture was
    // ready.
    EXPECT_EQ(page.view->scene()->items().size(), items);
}

// ---- template reloads and snapshots ----------------------------------------------------------

TEST_F(CustomTemplatePage, ReloadKeepsThePageWhenTheFileIsDamagedAndSwitchesTernaryToXY)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.json");
    // save_template() returns the path it wrote, which need not be the one asked for, so the page
    // is given the returned one.
    const QString written = save_template(path, user_template());
    CustomTemplatePageOptions options;
    options.template_file_path = written;
    // The page starts with a ternary template while its file holds an XY one, so the first reload
    // has to change the type of diagram and bring the X and Y controls back.
    CustomTemplateDiagramWidget page(test_ternary_template(), options);
    EXPECT_FALSE(page.auto_x_check->isEnabled());
    EXPECT_TRUE(page.warning_label->text().startsWith(ui_text("Ternary components:") + "\nA: Ti\nB: Zr\nC: Y"));

    page.reload_template();
    EXPECT_EQ(page.diagram_template.diagram_type, CUSTOM_XY_DIAGRAM_TYPE);
    EXPECT_TRUE(page.auto_x_check->isEnabled());
    EXPECT_TRUE(page.auto_x_check->isVisibleTo(&page));

    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("{ not json");
    file.close();
    // Copied before the reload, because a file that cannot be read must not leave the page with a
    // half-replaced template.
    const CustomDiagramTemplate kept = page.diagram_template;
    page.reload_template();
    // The failure ends in one warning box, and no exception leaves reload_template().
    EXPECT_EQ(warnings.size(), 1);
    EXPECT_EQ(page.diagram_template, kept);
}

// A snapshot is accepted only when it belongs to this page's definition and its digest matches.
// Each refusal is followed by a comparison with `kept`, to show that the checks come before any
// change.
TEST_F(CustomTemplatePage, SnapshotOfAnotherDefinitionIsRefused)
{
    const QString first = official_template_definitions()[0].diagram_type;
    const QString second = official_template_definitions()[1].diagram_type;
    std::unique_ptr<CustomTemplateDiagramWidget> page(create_official_template_diagram_widget(first));
    const CustomDiagramTemplate kept = page->diagram_template;
    const CustomDiagramTemplate other = load_official_template(second);
    EXPECT_EQ(error_of<InvalidValueError>([&] {
                  // The other template is paired with its own state, so the two agree with each
                  // other and only the identity is wrong. This keeps the case apart from the
                  // digest check below.
                  page->set_official_template_snapshot(other, official_template_definition_state(second, &other));
              }),
              "Official template snapshot identity does not match this diagram.");
    EXPECT_EQ(page->diagram_template, kept);
    // A changed template under the right id fails its digest check.
    CustomDiagramTemplate altered = kept;
    // The id stays and only the name changes, so the identity matches and the digest is what gives
    // the change away.
    altered.name = "altered";
    EXPECT_THROW(page->set_official_template_snapshot(altered, page->official_definition), InvalidValueError);
    EXPECT_EQ(page->diagram_template, kept);
    CustomTemplateDiagramWidget user_page(user_template());
    EXPECT_EQ(error_of<InvalidValueError>([&] { user_page.set_official_template_snapshot(kept, Record::object()); }),
              "Only official template widgets accept official snapshots.");
    // Its own template with its own digest installs.
    page->set_official_template_snapshot(kept, official_template_definition_state(first, &kept));
    // The valid case comes last, so the refusals before it are shown to have left the page able to
    // accept a snapshot.
    EXPECT_EQ(page->diagram_template, kept);
}

// ---- canvas size and exports --------------------------------------------------------------

TEST(CustomTemplateCanvasSize, HistoricalSizeAndItsWarning)
{
    CustomDiagramTemplate t = user_template();
    t.source_image_size = ImagePixelSize{3000, 2000};
    const auto size = historical_raster_canvas_size(t);
    ASSERT_TRUE(size.has_value());
    // 40 by 27.78 is a ratio of about 1.44, while the image has 1.5, so the size is not the
    // image's shape simply scaled to 40 cm of width.
    EXPECT_DOUBLE_EQ(size->first, 40.0);
    EXPECT_NEAR(size->second, 27.78, 0.005);

    t.source_image_size = ImagePixelSize{864, 662};
    Diagram diagram(DiagramFields{.id = "d"});
    CustomTemplateConfig legacy;
    legacy.canvas_initialization_mode = CANVAS_MODE_LEGACY_UNSPECIFIED;
    // The diagram and template stay the same over these three calls, and the results are true,
    // false, true. The mode in the config decides, and passing no config counts like the legacy
    // mode.
    EXPECT_TRUE(uses_historical_raster_canvas_size(diagram, t, &legacy));
    CustomTemplateConfig conventional;
    EXPECT_FALSE(uses_historical_raster_canvas_size(diagram, t, &conventional));
    EXPECT_TRUE(uses_historical_raster_canvas_size(diagram, t));
}

TEST_F(CustomTemplatePage, ConventionalResetRestoresTheDefaultCanvas)
{
    CustomTemplateDiagramWidget page(user_template());
    // Moves the canvas away from its default first; without this the reset would have nothing to
    // restore.
    page.diagram->resize(20.0, 10.0);
    QSignalSpy stored(&page, &CustomTemplateDiagramWidget::persistent_state_changed);
    page.reset_conventional_canvas_size();
    EXPECT_DOUBLE_EQ(page.diagram->figure_width, 12.0);
    EXPECT_DOUBLE_EQ(page.diagram->figure_height, 9.2);
    EXPECT_EQ(page.config.canvas_initialization_mode, CANVAS_MODE_CONVENTIONAL);
    // The reset changes width, height and mode but reports one change, not one for each.
    EXPECT_EQ(stored.size(), 1);
    EXPECT_EQ(page.reset_conventional_canvas_button->toolTip(), "Usar 12 x 9.2 cm sin cambiar calibración ni contenido");
}

TEST_F(CustomTemplatePage, ThreeExportsWriteReadableFiles)
{
    std::unique_ptr<CustomTemplateDiagramWidget> page(
        create_official_template_diagram_widget(official_template_definitions().back().diagram_type));
    page->resize(1000, 700);
    page->show();
    QApplication::processEvents();
    QTemporaryDir dir;
    QString chosen;
    // `chosen` is captured by reference, so giving it a new value before each export answers the
    // next dialog without installing another handler.
    kit_dialogs().save_file = [&chosen](const SaveFileRequest&) { return chosen; };

    chosen = dir.filePath("whole");  // no extension typed
    page->export_svg();
    chosen = dir.filePath("view.svg");
    page->export_current_view_svg();
    chosen = dir.filePath("page.pdf");
    page->export_pdf();
    // Comparing the whole list also checks the order and that no export raised a second box.
    ASSERT_EQ(informations, (QStringList{"SVG de plantilla personalizada exportado correctamente.",
                                         "Vista de plantilla personalizada exportada correctamente.",
                                         "PDF de plantilla personalizada exportado correctamente."}));
    EXPECT_TRUE(QFileInfo(dir.filePath("whole.svg")).size() > 0);
    if (tool_available("qpdf")) {
        // qpdf gives 0 only when it finds neither errors nor warnings, so this asks for more than
        // a file that opens.
        EXPECT_EQ(run_tool("qpdf", {"--check", dir.filePath("page.pdf")}), 0);
    }
    if (tool_available("pdftoppm")) {
        // Drawing the page at a low resolution is enough to show that another program can read the
        // PDF, and it keeps the test quick.
        EXPECT_EQ(run_tool("pdftoppm", {"-png", "-r", "30", dir.filePath("page.pdf"), dir.filePath("page")}), 0);
    }
    if (tool_available("rsvg-convert")) {
        EXPECT_EQ(run_tool("rsvg-convert", {"-o", dir.filePath("whole.png"), dir.filePath("whole.svg")}), 0);
        EXPECT_EQ(run_tool("rsvg-convert", {"-o", dir.filePath("view.png"), dir.filePath("view.svg")}), 0);
    }

    // A folder that cannot be written: an error, no success box.
    chosen = QStringLiteral("/proc/varonite-no-such-dir/x.pdf");
    // The path lies under /proc, where ordinary folders and files cannot be created even with full
    // rights, so on Linux the write fails whoever runs the test.
    page->export_pdf();
    EXPECT_EQ(informations.size(), 3);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith("No se pudo completar la exportación:\n"));
}

TEST(CustomTemplatePenStyle, LineStyleKeysCompareExactly)
{
    // Keys are compared as they are, without changing case or trimming spaces: "Dashed" and "
    // dashed" are unknown keys, and these fall back to a solid line just as an empty one does.
    const std::pair<const char*, Qt::PenStyle> cases[] = {
        {"dashed", Qt::DashLine}, {"dotted", Qt::DotLine}, {"solid", Qt::SolidLine},
        {"Dashed", Qt::SolidLine}, {" dashed", Qt::SolidLine}, {"", Qt::SolidLine}};
    for (const auto& [key, expected] : cases) {
        QPen pen(QColor("#123456"), 2.5);
        // The pen starts with a style that no case expects, so a solid result must have been set
        // and not merely left alone. The width has to survive the change.
        pen.setStyle(Qt::DashDotLine);
        _apply_pen_style(pen, QString::fromLatin1(key));
        EXPECT_EQ(pen.style(), expected) << key;
        EXPECT_EQ(pen.widthF(), 2.5);
    }
}

}  // namespace

namespace {

// Selects the field by pressing on it, drags it by a valid and then an invalid distance, and
// deletes it with the key. The three steps build on each other: the drag needs the selection made
// by the press, and the deletion needs it to outlast the drag.
TEST_F(CustomTemplatePage, GeometryEditingMovesInsideTheDomainAndDeletes)
{
    CustomTemplateDiagramWidget page(user_template());
    page.resize(1200, 800);
    page.show();
    QApplication::processEvents();
    template_page::CustomTemplateGraphicsView* view = page.view;
    // The editing switch comes first, because the tools are disabled until it is on.
    page.enable_template_editing_check->setChecked(true);
    page.select_template_action->setChecked(true);

    // Goes from data values to scene units through the transform of the drawn template, then to
    // viewport pixels. The transform is a variant, hence the visit. It is read again at each call,
    // so the result follows the latest drawing.
    const auto scene_of = [view](double x, double y) {
        const TemplatePoint p = std::visit([&](const auto& t) { return t.data_to_scene(x, y); },
                                           *view->rendered_template()->transform);
        return view->mapFromScene(QPointF(p.x, p.y));
    };
    QSignalSpy selected(view, &template_page::CustomTemplateGraphicsView::template_geometry_selected);
    QSignalSpy changed(view, &template_page::CustomTemplateGraphicsView::template_geometry_changed);
    // Inside the field polygon (1,1)-(5,1)-(5,10), away from the label.
    const QPoint press = scene_of(4.5, 2.0);
    send(view->viewport(), QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0][0].toString(), "polygon");
    EXPECT_EQ(selected[0][1].toString(), "field");
    EXPECT_TRUE(page.polygon_style_panel->isEnabled());
    // One unit of X as a distance in pixels. Taking the difference of two mapped points avoids
    // assuming any zoom or margin.
    const QPoint step = scene_of(5.5, 2.0) - scene_of(4.5, 2.0);
    send(view->viewport(), QEvent::MouseMove, press + step, Qt::NoButton, Qt::LeftButton);
    const PolygonAnnotation& field = page.diagram_template.template_geometry->polygons.front();
    // The first vertex goes from x = 1 to x = 2. The tolerance allows for mouse positions being
    // whole pixels.
    EXPECT_NEAR(std::get<double>(field.vertices[0][0]), 2.0, 0.05);
    // A step that would take a vertex past X = 10 is refused: the last good place stays.
    send(view->viewport(), QEvent::MouseMove, press + step * 8, Qt::NoButton, Qt::LeftButton);
    // Eight units would put the right edge at 13 on an axis that ends at 10. The shape is not
    // pushed as far as it can go, which would put this vertex at 6; the whole step is dropped.
    EXPECT_NEAR(std::get<double>(field.vertices[0][0]), 2.0, 0.05);
    send(view->viewport(), QEvent::MouseButtonRelease, press + step * 8, Qt::LeftButton, Qt::NoButton);
    // One report for the whole gesture, even though it had two moves and ended at a refused place.
    EXPECT_EQ(changed.size(), 1);
    // The view and the page share the geometry.
    EXPECT_EQ(view->diagram_template.template_geometry, page.diagram_template.template_geometry);

    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(view, &del);
    // No new click is needed: the polygon is still selected after the drag, and deleting it is
    // reported as a change of its own.
    EXPECT_TRUE(page.diagram_template.template_geometry->polygons.empty());
    EXPECT_EQ(changed.size(), 2);

    // The cross cursor stays while hovering with a drawing tool.
    page.add_line_action->setChecked(true);
    send(view->viewport(), QEvent::MouseMove, press, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(view->cursor().shape(), Qt::CrossCursor);
}

}  // namespace

namespace {

// Draws a line, a polygon and a text with the mouse, then uses the resulting template to check
// saving: to its own file first, and then with that file made read-only.
TEST_F(CustomTemplatePage, DrawingToolsAddObjectsInsideTheDomain)
{
    CustomTemplateDiagramWidget page(user_template());
    page.resize(1200, 800);
    page.show();
    QApplication::processEvents();
    template_page::CustomTemplateGraphicsView* view = page.view;
    view->text_prompt = [](QWidget*) { return std::pair{QStringLiteral("New field"), true}; };
    const auto scene_of = [view](double x, double y) {
        const TemplatePoint p = std::visit([&](const auto& t) { return t.data_to_scene(x, y); },
                                           *view->rendered_template()->transform);
        return view->mapFromScene(QPointF(p.x, p.y));
    };
    // All later counts are read through this reference, so the tools have to change the page's
    // geometry in place and not swap it for a new object.
    CustomTemplateGeometry& geometry = *page.diagram_template.template_geometry;
    page.enable_template_editing_check->setChecked(true);

    page.add_line_action->setChecked(true);
    click(view->viewport(), scene_of(6, 20));
    // The second click completes the line; no key is needed, unlike for a polygon, which can have
    // any number of vertices from three up.
    click(view->viewport(), scene_of(9, 25));
    ASSERT_EQ(geometry.lines.size(), 2u);
    EXPECT_TRUE(geometry.lines.back().id.startsWith("line_"));

    page.add_polygon_action->setChecked(true);
    click(view->viewport(), scene_of(6, 2));
    click(view->viewport(), scene_of(9, 2));
    click(view->viewport(), view->mapFromScene(QPointF(2, 2)));  // off the frame: ignored
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(view, &enter);
    // Return with two points finishes nothing but does not discard them either: one more click and
    // the same key give a polygon of exactly three vertices. That number also shows that the click
    // off the frame was not stored.
    EXPECT_EQ(geometry.polygons.size(), 1u);  // two points are not a polygon yet
    click(view->viewport(), scene_of(9, 8));
    QApplication::sendEvent(view, &enter);
    ASSERT_EQ(geometry.polygons.size(), 2u);
    EXPECT_EQ(geometry.polygons.back().vertices.size(), 3u);

    page.add_text_action->setChecked(true);
    click(view->viewport(), scene_of(7, 12));
    ASSERT_EQ(geometry.texts.size(), 2u);
    EXPECT_EQ(geometry.texts.back().text, "New field");
    EXPECT_NEAR(geometry.texts.back().x, 7.0, 0.05);

    // Saved to its file and read back equal.
    QTemporaryDir dir;
    // The page was built without a file, so it is given a path before it can save without asking
    // for one.
    page.template_file_path = dir.filePath("drawn.varonite_template");
    page.save_template_changes();
    EXPECT_TRUE(warnings.isEmpty());
    EXPECT_EQ(load_template(*page.template_file_path), page.diagram_template);

    // A template made long ago, now read-only.
    const QString old_created_at = QStringLiteral("2020-01-01T00:00:00+00:00");
    page.diagram_template.created_at = old_created_at;
    // Writes the old date while the file can still be written. An ordinary save keeps the date, so
    // the file and the page agree on it before the file is locked.
    page.save_template_changes();

    // A read-only file is kept: the page asks, and "Save as" writes another template.
    const QString kept = *page.template_file_path;
    QFile kept_file(kept);
    ASSERT_TRUE(kept_file.open(QIODevice::ReadOnly));
    // The bytes are kept in order to compare the file itself at the end, which is stricter than
    // comparing the templates read from it.
    const QByteArray kept_bytes = kept_file.readAll();
    kept_file.close();
    ASSERT_TRUE(QFile::setPermissions(kept, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    QStringList questions;
    bool answer = false;
    // The answer is captured by reference: the first save is declined and the second accepted with
    // the same handler.
    kit_dialogs().question = [&](const TitledMessage& message) {
        questions << message.text;
        return answer;
    };
    const QString other = dir.filePath("other.varonite_template");
    kit_dialogs().save_file = [&other](const SaveFileRequest&) { return other; };
    const QString id = page.diagram_template.id;
    page.save_template_changes();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].startsWith("El archivo de la plantilla es de solo lectura, así que no se guardó:"));
    // Declining leaves the page tied to its old file, with nothing written elsewhere.
    EXPECT_EQ(page.template_file_path, kept);
    answer = true;
    page.save_template_changes();
    EXPECT_EQ(page.template_file_path, other);
    // The page goes over to the new file and also takes a new id, so the two files do not hold two
    // templates under one identity.
    EXPECT_NE(page.diagram_template.id, id);
    // The copy is a template of its own, made now, not when the original was.
    EXPECT_NE(page.diagram_template.created_at, old_created_at);
    // The new date must lie within the last ten minutes, a margin wide enough for a slow run and
    // far from the old date.
    EXPECT_GE(QDateTime::fromString(page.diagram_template.created_at, Qt::ISODateWithMs),
              QDateTime::currentDateTimeUtc().addSecs(-600));
    EXPECT_EQ(load_template(other), page.diagram_template);
    ASSERT_TRUE(kept_file.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept_file.readAll(), kept_bytes);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
}

}  // namespace

namespace {

// Checks that requests for a metric line are gathered and written once when the event loop runs,
// and that with logging off nothing is even scheduled.
TEST_F(CustomTemplatePage, ScreenMetricLogWritesOneLinePerPassOfTheEventLoop)
{
    {
        // The block ends this capture before the second one begins, so the two do not overlap.
        PerformanceLogCapture off(false);
        CustomTemplateDiagramWidget page(user_template());
        page.view->set_instance_debug_context("diagram-x", "X", "created");
        QCoreApplication::processEvents();
        EXPECT_TRUE(off.lines().empty());
        EXPECT_FALSE(page.view->_debug_metrics_scheduled);
    }
    PerformanceLogCapture capture(true);
    CustomTemplatePageOptions options;
    options.diagram = custom_template_diagram(user_template());
    // Fixed sizes make the expected line predictable: 12 / 9.2 gives the 1.30435 that it must
    // contain.
    options.diagram->figure_width = 12.0;
    options.diagram->figure_height = 9.2;
    CustomTemplateDiagramWidget page(user_template(), options);
    // Set right after construction: the one line already carries the new context.
    page.view->set_instance_debug_context("diagram-1", "Bob's field", "restored");
    // Construction, the new context and this redraw each come before the event loop runs, yet only
    // one line is written, with the values that hold at that time.
    page.view->redraw();
    QCoreApplication::processEvents();
    ASSERT_EQ(capture.lines().size(), 1u);
    const QString line = capture.lines().front();
    EXPECT_TRUE(line.contains("custom_xy_screen_metrics: 0.000 ms instance_id=diagram-1 "
                              "instance_name=\"Bob's field\" origin=restored historical_canvas=0 "
                              "figure_cm=12x9.2 canvas_aspect=1.30435 "))
        << line.toStdString();
    // The page has no samples yet, so there is no marker to measure. The line says so instead of
    // leaving the fields out.
    EXPECT_TRUE(line.contains("marker_model=missing marker_px=missing")) << line.toStdString();
    EXPECT_TRUE(line.contains("bottom_axis=model=")) << line.toStdString();
    // These numbers depend on the layout, so only their form is checked: four values without a
    // minus sign.
    EXPECT_TRUE(line.contains(QRegularExpression("extended_canvas=\\([0-9.]+, [0-9.]+, [0-9.]+, [0-9.]+\\) ")))
        << line.toStdString();

    page.set_samples({xy_sample("s1", 5.0, 10.0)});
    QCoreApplication::processEvents();
    ASSERT_EQ(capture.lines().size(), 2u);
    EXPECT_TRUE(capture.lines().back().contains(QRegularExpression("marker_px=[0-9]+x[0-9]+ "))) << capture.lines().back().toStdString();
}

TEST_F(CustomTemplatePage, EditTemplateLeavesThePageToReloadTemplate)
{
    QTemporaryDir dir;
    CustomTemplatePageOptions options;
    options.template_file_path = save_template(dir.filePath("t.varonite_template"), user_template());
    CustomTemplateDiagramWidget page(load_template(*options.template_file_path), options);
    const CustomDiagramTemplate before = page.diagram_template;
    // This local list hides the fixture's list of the same name, and the handler below replaces
    // the fixture's recorder, so the messages of this test arrive here.
    QStringList informations;
    kit_dialogs().information = [&informations](QWidget*, const QString& text) { informations << text; };

    // The builder edits a copy and saves it; the page keeps its own template (and any
    // unsaved edits of its own) until the user reloads.
    page.builder_runner = [](CustomTemplateBuilderDialog& builder) {
        // The runner takes the place of showing the dialog. It works on the builder directly and
        // gives the text prompt an answer, so nothing waits for the user.
        builder.text_prompt = [](QWidget*) { return std::pair{QStringLiteral("Saved"), true}; };
        builder.add_text_annotation("Saved", 3, 5);
        ASSERT_TRUE(builder._save_template_to_path(*builder._template_path));
    };
    page.edit_template();
    // The builder has already saved two texts to the file, while the page still has one: finishing
    // the dialog does not load the file again.
    EXPECT_EQ(page.diagram_template, before);
    EXPECT_EQ(page.diagram_template.template_geometry->texts.size(), 1u);
    EXPECT_EQ(informations.value(1), QString::fromUtf8("Edición de la plantilla terminada. Use Recargar plantilla para "
                                                      "actualizar este diagrama personalizado abierto después de guardar."));
    page.reload_template();
    EXPECT_EQ(page.diagram_template.template_geometry->texts.size(), 2u);
    // The id survives, as the builder saved the same template under the same path and did not make
    // a new one.
    EXPECT_EQ(page.diagram_template.id, before.id);
    // The recorder refers to a local list, so it is removed before that list goes out of scope.
    reset_kit_dialogs();
}

}  // namespace
