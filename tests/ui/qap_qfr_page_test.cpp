// The QAPF and QFR pages as a user drives them: hidden and relabelled rows, the
// omission labels, the QFR scheme and column choices with their table signal, a
// restored column that survives the next change, label drags and the exports.

#include "ui/pages/qap_page.h"
#include "ui/pages/qfr_page.h"

#include "main_window_test_support.h"
#include "app/main_window.h"
#include "core/diagram/diagram_style.h"
#include "core/project.h"
#include "ui/pages/diagram_registry.h"
#include "ui/views/diagram_view_items.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/table/table_column_context.h"
#include "ui/kit/warning_tooltip.h"
#include "ui_language_guard.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolBar>

#include <any>
#include <QGraphicsLineItem>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QGroupBox>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace varonite;

namespace {

// Builds one sample whose id also serves as its name. A component left out of the list is absent
// from the chemistry, which the pages treat differently from a component given as 0, so leave a
// key out to test "missing" and write 0 to test a zero total.
SamplePtr sample(const QString& id, std::initializer_list<std::pair<const char*, double>> values,
                 const QString& group = QStringLiteral("Rocks"))
{
    Sample s;
    s.sample_id = id;
    s.name = id;
    s.group = group;
    // A key listed twice keeps its last value.
    for (const auto& [key, value] : values) s.chemistry.insert_or_assign(QString::fromUtf8(key), value);
    return make_sample(std::move(s));
}

// Returns the texts in display order, so comparing with a list checks the order and the absence of
// extra entries as well as the content. A combo without entries gives an empty list.
QStringList items(const QComboBox* combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
    return out;
}

// Returns an empty string when the row has no label item or the item is not a QLabel, so a missing
// row shows up as a failed comparison and not as a null dereference.
QString row_label(QFormLayout* form, int row)
{
    QLayoutItem* item = form->itemAt(row, QFormLayout::LabelRole);
    auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
    return label ? label->text() : QString();
}

// Delivers one mouse event straight to the viewport, which is where a graphics view receives its
// mouse input. sendEvent runs the handlers before it returns, so the caller can check the result
// on its next line. button is the one that caused the event; buttons are those held down while it
// happens.
void send(QWidget* viewport, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(at), viewport->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

// Plays a whole left-button drag: press, two moves, release. A move is caused by no button but has
// the left one held, and the release has none held any more. The halfway point gives the view an
// intermediate step: a drag by (30, 20) passes through (15, 10) first.
void drag(QWidget* viewport, QPoint from, QPoint to)
{
    send(viewport, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send(viewport, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    send(viewport, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send(viewport, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// The centre of a registered field label, in viewport pixels.
QPoint label_at(const AfmGraphicsView* view, const QString& key)
{
    // at() needs a label that has been drawn; take the key from the same map, as the drag tests
    // do.
    const Rect box = view->_afm_field_label_bounds.at(key);
    // mapFromScene rounds to whole pixels, so a drag that starts here is only nearly exact in
    // scene units. The drag tests therefore check the sign of an offset, or compare it with the
    // drawn position, and do not expect the pixel distance.
    return view->mapFromScene(QPointF((box.left + box.right) / 2.0, (box.top + box.bottom) / 2.0));
}

// Matches the role as well as the id, so another text that carries the same id is not mistaken for
// the field label. The result is a copy: a test may keep it across redraws and go on using its
// default position after the drawing it came from has been replaced.
std::optional<RenderText> rendered_label(const AfmGraphicsView* view, const QString& key)
{
    for (const RenderText& text : view->rendered()->texts)
        if (text.text_id == key && text.role == view->field_label_role()) return text;
    return std::nullopt;
}

// The sample markers the view offers to selection (legend markers are not samples).
int plotted(const AfmGraphicsView* view)
{
    // The view hands each visible sample point to the callback; the id and position are ignored
    // and only the calls are counted.
    int count = 0;
    view->iter_visible_sample_scene_points([&count](const QString&, const QPointF&) { ++count; });
    return count;
}

// A file that cannot be opened reads as empty text, so the content checks on an export fail by
// themselves when nothing was written. PDF bytes that are not UTF-8 get replaced in the decoding,
// so use the result for the ASCII header only.
QString read_text(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

// Swaps the shared dialog hooks for recorders, so that no modal box blocks a test and each message
// or save request can be checked afterwards.
class QapQfrPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kit_dialogs().warning = [this](QWidget*, const QString& text) { warnings << text; };
        kit_dialogs().information = [this](QWidget*, const QString& text) { informations << text; };
        // Reads chosen at the moment of the call, so a test sets it just before each export. While
        // it has not been set, the dialog answers as if the user had cancelled; the request is
        // recorded either way.
        kit_dialogs().save_file = [this](const SaveFileRequest& request) {
            save_requests.push_back(request);
            return chosen;
        };
    }
    // The hooks capture this, and googletest destroys the fixture after each test. Without the
    // reset they would be left pointing at a dead object.
    void TearDown() override { reset_kit_dialogs(); }

    // Held as a member so that it lasts for the whole test; the expected titles, labels and
    // messages are the English ones.
    testing_support::EnglishInterface english;
    QStringList warnings;
    QStringList informations;
    std::vector<SaveFileRequest> save_requests;
    QString chosen;
};

// Four samples, of which the default QFR mapping can place two. The third has no Q, Fsp or R, and
// the fourth has all three but they add up to 0. The third name holds markup to test escaping, and
// together the samples have five numeric columns: Q, Fsp, R, Matrix and SiO2.
std::vector<SamplePtr> sandstones()
{
    return {sample("s1", {{"Q", 95}, {"Fsp", 5}, {"R", 0}, {"Matrix", 5}, {"SiO2", 80}}),
            sample("s2", {{"Q", 60}, {"Fsp", 30}, {"R", 10}, {"Matrix", 30}, {"SiO2", 70}}),
            sample("<b>bad</b>", {{"SiO2", 70}}),
            sample("empty", {{"Q", 0}, {"Fsp", 0}, {"R", 0}})};
}

}  // namespace

// ---- QAPF ---------------------------------------------------------------------------

TEST_F(QapQfrPageTest, QapPageDefaultsRowsAndTools)
{
    // The page is made without a parent, so the unique_ptr is its only owner.
    std::unique_ptr<QapDiagramWidget> page(make_afm_page<QapDiagramWidget>());
    EXPECT_EQ(page->diagram->id, "qap-main");
    EXPECT_EQ(page->diagram->diagram_type, "QAP_STRECKEISEN_1967");
    EXPECT_EQ(page->diagram->diagram_style().axis_title_font_size, 16.0);
    // Compares addresses: the page's style and the diagram must share one text style object, or an
    // edit made through one would not show in the other.
    EXPECT_EQ(page->qap_style().diagram_style.get(), page->diagram->text_style.get());
    EXPECT_EQ(page->field_line_width_spin->value(), 1.5);
    EXPECT_EQ(page->field_label_size_spin->value(), 10.0);
    EXPECT_EQ(page->axis_title_size_spin->value(), 16.0);
    EXPECT_EQ(page->toolbar->windowTitle(), "QAPF");
    EXPECT_EQ(page->options_group->title(), "QAPF Options");
    // With nothing omitted the label is the count alone, without the reason lines.
    EXPECT_EQ(page->warning_label->text(), "0 sample(s) omitted from QAPF");
    EXPECT_TRUE(page->warning_label->toolTip().isEmpty());

    page->resize(1200, 800);
    // isVisible() is false for every child of a window that was never shown. Without show() the
    // checks for hidden rows would prove nothing and those for visible ones would fail.
    page->show();
    for (QWidget* hidden : std::initializer_list<QWidget*>{page->show_line_check, page->plot_subalkaline_only_check,
                                                            page->side_tick_length_spin, page->side_tick_width_spin,
                                                            page->side_tick_spacing_spin, page->line_width_spin}) {
        EXPECT_FALSE(hidden->isVisible());
        // Hiding only the control would leave its caption alone in the form, so the label is
        // checked too.
        if (QWidget* label = page->options_form()->labelForField(hidden)) {
            EXPECT_FALSE(label->isVisible());
        }
    }
    EXPECT_TRUE(page->field_line_width_spin->isVisible());
    EXPECT_EQ(page->form_label_text(page->field_line_width_spin), "Field line width");
    EXPECT_EQ(page->form_label_text(page->field_label_size_spin), "Rock field labels size");
    EXPECT_EQ(page->reset_afm_field_label_positions_button->text(), "Reset QAPF field labels");
    EXPECT_TRUE(page->reset_afm_field_label_positions_button->isVisible());
    // The QAPF renderer draws the user's annotations, so its tools stay.
    EXPECT_TRUE(page->add_text_action->isVisible());
    EXPECT_TRUE(page->add_polygon_action->isVisible());

    // A given diagram keeps its own title size; a hidden AFM field stays as the style holds it.
    auto given = std::make_shared<Diagram>(DiagramFields{.id = "mine", .diagram_type = "QAP_STRECKEISEN_1967"});
    // Set before the page is built, and different from the page default of 16, so a constructor
    // that overwrote the size of a given diagram would be noticed.
    given->diagram_style().axis_title_font_size = 11.0;
    std::unique_ptr<QapDiagramWidget> other(make_afm_page<QapDiagramWidget>(given));
    EXPECT_EQ(other->diagram.get(), given.get());
    EXPECT_EQ(other->axis_title_size_spin->value(), 11.0);
    // The spin box works in percent and the style in fractions: 40.0 is stored as 0.4.
    other->marker_opacity_spin->setValue(40.0);
    EXPECT_DOUBLE_EQ(given->diagram_style().marker_opacity, 0.4);
    // A second edit through another control, so the checks below look at a style that has been
    // rewritten by the controls and not at the one the page started with.
    other->legend_columns_spin->setValue(3);
    EXPECT_FALSE(other->qap_style().show_irvine_baragar_line);
    EXPECT_NE(other->qap_style().diagram_style, nullptr);
    EXPECT_NE(other->style.as<QapStyle>(), nullptr);  // a changed copy stays a QAPF style
}

TEST_F(QapQfrPageTest, QapWarningLabelCountsEveryReasonLine)
{
    // The text function accepts a null drawing and reports zero omissions for it.
    EXPECT_EQ(qap_omission_label_text(nullptr), "0 sample(s) omitted from QAPF");
    std::unique_ptr<QapDiagramWidget> page(make_afm_page<QapDiagramWidget>());
    // One sample missing Q, A and P; one with a negative component; two placed.
    page->set_samples({sample("GR-12", {{"F", 1}}), sample("<i>neg</i>", {{"Q", -1}, {"A", 20}, {"P", 30}}),
                       sample("ok1", {{"Q", 20}, {"A", 40}, {"P", 40}}), sample("ok2", {{"Q", 0}, {"A", 30}, {"P", 40}, {"F", 30}})});
    // The first line counts samples, the others count reasons. GR-12 lacks three components and
    // adds one to each of three lines, the negative sample adds one more, so two samples give four
    // reasons. ok2 has F = 30 but Q = 0, so it does not count as both positive. Reasons with a
    // count of 0 are still listed.
    EXPECT_EQ(page->warning_label->text(), "2 sample(s) omitted from QAPF:\n"
                                           "- missing Q: 1\n"
                                           "- missing A: 1\n"
                                           "- missing P: 1\n"
                                           "- negative component: 1\n"
                                           "- Q and F both positive: 0\n"
                                           "- non-positive Q + A + P + F: 0");
    const QString tip = page->warning_label->toolTip();
    EXPECT_TRUE(tip.contains("Sample GR-12 omitted from QAPF: Q (quartz), A (alkali feldspar), P (plagioclase)."));
    EXPECT_TRUE(tip.contains("&lt;i&gt;neg&lt;/i&gt;"));  // a name is shown as written
    // The two omitted samples leave no marker; ok1 and ok2 remain.
    EXPECT_EQ(plotted(page->qap_view()), 2);

    // Relabelled controls still write their own fields and redraw.
    page->field_line_width_spin->setValue(2.5);
    EXPECT_EQ(page->qap_style().field_boundary_line_width, 2.5);
    // Guards the loop below: a drawing without any boundary line would otherwise pass with nothing
    // compared.
    bool seen = false;
    for (const RenderPolyline& line : page->qap_view()->rendered()->polylines)
        if (line.kind != "arrow_annotation") {
            EXPECT_DOUBLE_EQ(line.width, 2.5);
            seen = true;
        }
    EXPECT_TRUE(seen);

    // A style restored from a project shows in the two QAPF spin boxes without a redraw.
    QapStyle restored;
    // The restored style keeps the page's own text style object, so only the two QAPF fields
    // differ from what the page shows.
    restored.diagram_style = page->diagram->text_style;
    // Deliberately above the spin box range, to tell the displayed value from the stored one.
    restored.field_boundary_line_width = 6.0;
    restored.field_label_font_size = 12.0;
    page->style = TernaryStyle(restored);
    // The view holds its own style, so both have to be replaced before the controls are
    // synchronised.
    page->view->style = page->style;
    // Kept to compare by address at the end: the same pointer means that the synchronisation did
    // not make a new drawing.
    const RenderedDiagram* before = page->view->rendered();
    page->sync_controls_from_style();
    EXPECT_EQ(page->field_line_width_spin->value(), 5.0);  // the spin box's maximum
    EXPECT_EQ(page->field_label_size_spin->value(), 12.0);
    // The spin box can only show 5.0, but that clamped value must not flow back into the style, or
    // merely opening a project would change it.
    EXPECT_EQ(page->qap_style().field_boundary_line_width, 6.0);
    EXPECT_EQ(page->view->rendered(), before);
}

TEST_F(QapQfrPageTest, AWarningTooltipListsTheFirstWarningsAndCountsTheRest)
{
    std::unique_ptr<QapDiagramWidget> page(make_afm_page<QapDiagramWidget>());
    std::vector<SamplePtr> unplaceable;
    // Seven more than the tooltip lists, so the expected remainder is 7 whatever the limit is.
    // Each sample lacks Q, A and P but produces one warning, not three.
    for (int i = 0; i < MAX_TOOLTIP_WARNINGS + 7; ++i)
        unplaceable.push_back(sample(QStringLiteral("S%1").arg(i), {{"F", 1}}));
    page->set_samples(unplaceable);
    // The label still counts every sample; its tooltip names the first ones only.
    EXPECT_TRUE(page->warning_label->text().startsWith(QString::number(unplaceable.size()) + " sample(s) omitted"));
    const QString tip = page->warning_label->toolTip();
    EXPECT_TRUE(tip.contains("Sample S0 omitted from QAPF"));
    // Numbering starts at 0, so the last name listed is the limit minus one and the first one
    // dropped is the limit itself. The word after the number keeps S1 from matching S10.
    EXPECT_TRUE(tip.contains(QStringLiteral("Sample S%1 omitted from QAPF").arg(MAX_TOOLTIP_WARNINGS - 1)));
    EXPECT_FALSE(tip.contains(QStringLiteral("Sample S%1 omitted from QAPF").arg(MAX_TOOLTIP_WARNINGS)));
    EXPECT_TRUE(tip.contains(QStringLiteral("\u2026 +7")));

    // Up to the limit every warning is listed, with no count.
    unplaceable.resize(MAX_TOOLTIP_WARNINGS);
    // Exactly at the limit, the edge case: the last sample is still named and no ellipsis appears.
    page->set_samples(unplaceable);
    EXPECT_TRUE(page->warning_label->toolTip().contains(QStringLiteral("Sample S%1 omitted").arg(MAX_TOOLTIP_WARNINGS - 1)));
    EXPECT_FALSE(page->warning_label->toolTip().contains(QStringLiteral("\u2026")));
}

TEST_F(QapQfrPageTest, QapLabelDragClampsKeepsZeroAndResets)
{
    std::unique_ptr<QapDiagramWidget> page(make_afm_page<QapDiagramWidget>());
    page->resize(1400, 900);
    page->show();
    // Lets the pending layout and paint events run, so that the view has its real size before
    // scene positions are turned into pixels.
    QApplication::processEvents();
    QapGraphicsView* view = page->qap_view();
    ASSERT_FALSE(view->_afm_field_label_bounds.empty());
    const QString key = view->_afm_field_label_bounds.begin()->first;
    // Taken before any drag, this copy supplies the default position for all the later
    // comparisons.
    const std::optional<RenderText> label = rendered_label(view, key);
    ASSERT_TRUE(label && label->default_position);
    EXPECT_EQ(label->role, "qap_field_label");

    const QPoint from = label_at(view, key);
    drag(view->viewport(), from, from + QPoint(30, 20));
    // A reference to the live map, not a copy: the checks after each further step read the current
    // offsets through it.
    const auto& offsets = page->diagram->diagram_style().qap_field_label_offsets;
    ASSERT_TRUE(offsets.contains(key));
    EXPECT_GT(offsets.at(key).x, 0.0);
    EXPECT_GT(offsets.at(key).y, 0.0);
    // The drawn position is the default position plus the stored offset, so the drag must have
    // both stored the offset and redrawn the label.
    EXPECT_NEAR(rendered_label(view, key)->position.x - label->default_position->x, offsets.at(key).x, 1e-9);

    // Far past the right edge: the label stops at the canvas edge, not in the legend area.
    const Rect canvas = view->rendered()->original_diagram_canvas_bounds;
    const QPoint now = label_at(view, key);
    // The pointer goes far beyond the canvas, but the stored offset is itself limited: default x
    // plus offset equals the right edge. The surplus is not remembered.
    drag(view->viewport(), now, now + QPoint(5000, 0));
    EXPECT_NEAR(label->default_position->x + offsets.at(key).x, canvas.right, 1e-6);

    // Back onto the default: a zero offset is kept; only the reset empties the map.
    view->_set_field_label_position(page->diagram->diagram_style(), key, *label->default_position,
                                    *label->default_position, canvas);
    // The position is set directly because a drag in whole pixels could hardly land exactly on the
    // default. QAPF keeps the entry with a zero offset, whereas the QFR view removes it.
    ASSERT_TRUE(offsets.contains(key));
    EXPECT_EQ(offsets.at(key).x, 0.0);
    page->reset_afm_field_label_positions_button->click();
    EXPECT_TRUE(offsets.empty());
}

TEST_F(QapQfrPageTest, QapExportsShowSuccessOnlyAfterAWrite)
{
    std::unique_ptr<QapDiagramWidget> page(make_afm_page<QapDiagramWidget>());
    page->resize(1000, 700);
    page->show();
    QApplication::processEvents();
    page->set_samples({sample("ok", {{"Q", 20}, {"A", 40}, {"P", 40}})});
    // The exports below run with a sample selected in the view.
    page->set_selected_sample_ids({"ok"});
    QTemporaryDir dir;

    page->export_svg();  // cancelled
    EXPECT_TRUE(informations.isEmpty());
    EXPECT_TRUE(warnings.isEmpty());
    // The cancelled export still asked for a path once, and that request carries the caption and
    // the suggested file name.
    ASSERT_EQ(save_requests.size(), 1u);
    EXPECT_EQ(save_requests[0].caption, "Export QAPF as SVG");
    EXPECT_TRUE(save_requests[0].path.endsWith("varonite-qapf.svg"));

    chosen = dir.filePath("whole");
    // The chosen path has no extension here.
    page->export_svg();
    EXPECT_TRUE(QFile::exists(chosen + ".svg"));  // the extension is added
    chosen = dir.filePath("view.svg");
    page->export_current_view_svg();
    const QString view_svg = read_text(chosen);
    // The view export takes its size from the viewport in pixels, so the expected width is read
    // from the widget rather than written as a number.
    EXPECT_TRUE(view_svg.contains(QStringLiteral("width=\"%1px\"").arg(page->view->viewport()->width())));
    chosen = dir.filePath("q.pdf");
    page->export_pdf();
    EXPECT_TRUE(read_text(chosen).startsWith("%PDF-1.4"));
    // The three messages in this order also show that each successful QAPF export reports once.
    // The QFR page reports only its whole SVG.
    EXPECT_EQ(informations, (QStringList{"QAPF SVG exported.", "QAPF view exported.", "QAPF PDF exported."}));

    // A writer failure: one warning, no success box, the earlier file untouched.
    informations.clear();
    // The parent folders do not exist in the temporary directory, so the file cannot be created.
    chosen = dir.filePath("missing/folder/q.svg");
    page->export_svg();
    EXPECT_EQ(warnings.size(), 1);
    EXPECT_TRUE(informations.isEmpty());
}

// Field boundaries and render lines are drawn as the writers draw them: dashed, dotted
// and translucent where the record says so, legend lines above the legend background.
TEST_F(QapQfrPageTest, ViewsDrawLineStyleAndOpacity)
{
    std::unique_ptr<QapDiagramWidget> page(make_afm_page<QapDiagramWidget>());
    // Counts the dashed lines twice, first in the drawing records and then among the scene items,
    // to show that the style survives the step from record to screen.
    int dashed_records = 0;
    for (const RenderPolyline& line : page->view->rendered()->polylines)
        if (line.line_style == "dashed") ++dashed_records;
    EXPECT_EQ(dashed_records, 1);  // one QAPF boundary is dashed
    int dashed_items = 0;
    for (QGraphicsItem* item : page->view->scene()->items())
        if (auto* path = qgraphicsitem_cast<QGraphicsPathItem*>(item); path && path->pen().style() == Qt::DashLine)
            ++dashed_items;
    EXPECT_EQ(dashed_items, 1);

    // One record as it goes in (kind, style, opacity) and the pen, opacity and stacking height
    // expected of its scene item.
    struct Case {
        const char* kind;
        const char* style;
        double opacity;
        Qt::PenStyle pen;
        double z;
    };
    // The two legend kinds share one height whatever their line style, and the ordinary diagram
    // line stays at 0, so the height follows from the kind.
    const Case cases[] = {{"legend_line_sample", "dashed", 0.5, Qt::DashLine, 1000001.0},
                          {"legend_frame", "solid", 1.0, Qt::SolidLine, 1000001.0},
                          {"qfr_triangle", "dotted", 0.25, Qt::DotLine, 0.0}};
    // A bare scene without a page, so each line is tested apart from any real diagram. It must
    // outlive the item pointers used in the loop.
    QGraphicsScene scene;
    for (const Case& c : cases) {
        RenderLine line;
        line.kind = c.kind;
        line.start = {0, 0};
        line.end = {10, 10};
        line.color = "#ff0000";
        line.width = 2.0;
        line.line_style = c.style;
        line.opacity = c.opacity;
        QGraphicsLineItem* item = add_render_line(&scene, line);
        // Each check prints the kind, because a failure inside the loop would not tell which case
        // it belongs to.
        EXPECT_EQ(item->pen().style(), c.pen) << c.kind;
        EXPECT_DOUBLE_EQ(item->opacity(), c.opacity) << c.kind;
        EXPECT_EQ(item->zValue(), c.z) << c.kind;
    }
}

// ---- QFR ----------------------------------------------------------------------------

TEST_F(QapQfrPageTest, QfrPageRowsToolsAndDefaults)
{
    std::unique_ptr<QfrDiagramWidget> page(make_afm_page<QfrDiagramWidget>());
    EXPECT_EQ(page->diagram->id, "qfr-main");
    EXPECT_EQ(page->diagram->diagram_type, "QFR_SANDSTONE_CLASSIFICATION");
    EXPECT_EQ(page->toolbar->windowTitle(), "QFR");
    EXPECT_EQ(page->options_group->title(), "QFR Options");
    EXPECT_EQ(page->config, QfrConfig{});
    // The page and its view each hold a configuration; the two have to agree from the start.
    EXPECT_EQ(page->qfr_view()->config, QfrConfig{});
    // Unlike the QAPF page, which shows a count of 0, this label stays empty before any samples
    // are set.
    EXPECT_TRUE(page->warning_label->text().isEmpty());
    EXPECT_NE(page->style.as<QfrStyle>(), nullptr);

    QFormLayout* form = page->options_form();
    const QStringList labels = {"Scheme", "Pettijohn mode", "Q column", "Fsp column", "Rock fragments column",
                                "Matrix column"};
    // Fixes the order as well as the texts: these six rows must come first in the form, from row 0
    // on.
    for (int row = 0; row < labels.size(); ++row) EXPECT_EQ(row_label(form, row), labels[row]) << row;
    EXPECT_EQ(items(page->scheme_combo), (QStringList{"Folk et al. (1970)", "Pettijohn (1975)"}));
    // The text is for the user; the item data is what goes into the configuration, so the wording
    // can change without touching stored values.
    EXPECT_EQ(page->scheme_combo->itemData(1).toString(), "pettijohn_1975");
    EXPECT_EQ(items(page->pettijohn_mode_combo), (QStringList{"Automatic from Matrix", "Arenite", "Wacke"}));
    // The mode only applies to the Pettijohn scheme, and the page starts with Folk.
    EXPECT_FALSE(page->pettijohn_mode_combo->isEnabled());
    // Before samples arrive, each combo offers just its default column, which has the same name as
    // its key, and cannot be opened.
    for (const auto& [key, combo] : page->column_combos) {
        EXPECT_EQ(items(combo), QStringList{key});
        EXPECT_FALSE(combo->isEnabled());
        EXPECT_FALSE(combo->isEditable());
        EXPECT_EQ(combo->toolTip(),
                  "Select a numeric sample-table column. Choices are populated from the active samples.");
    }
    EXPECT_EQ(page->form_label_text(page->field_line_width_spin), "Internal field line width");
    EXPECT_EQ(page->form_label_text(page->field_label_size_spin), "Rock field labels size");
    EXPECT_EQ(page->form_label_text(page->axis_title_size_spin), "Vertex labels size");
    EXPECT_EQ(page->reset_afm_field_label_positions_button->text(), "Reset QFR field labels");
    EXPECT_EQ(page->reset_axis_title_positions_button->text(), "Reset QFR titles / vertex labels");

    page->resize(1200, 800);
    page->show();
    EXPECT_TRUE(page->scheme_combo->isVisible());
    EXPECT_FALSE(page->show_line_check->isVisible());
    EXPECT_FALSE(page->line_width_spin->isVisible());
    // Annotations the QFR drawing never shows are not offered.
    EXPECT_FALSE(page->add_text_action->isVisible());
    EXPECT_FALSE(page->add_arrow_action->isVisible());
    EXPECT_FALSE(page->add_polygon_action->isVisible());
}

TEST_F(QapQfrPageTest, QfrColumnChoicesAndOneTableSignalPerUserChange)
{
    std::unique_ptr<QfrDiagramWidget> page(make_afm_page<QfrDiagramWidget>());
    // Counts the signal from here on. Loading samples or a configuration must leave the count
    // alone; only a change made through a control may raise it.
    QSignalSpy table(page.get(), &QfrDiagramWidget::table_context_changed);

    // Setting an empty list is not the same as never setting one: the combos stay disabled but the
    // tooltip now says why.
    page->set_samples({});
    for (const auto& [key, combo] : page->column_combos) {
        EXPECT_FALSE(combo->isEnabled());
        EXPECT_EQ(combo->toolTip(), "No alternative numeric columns are available in the active samples.");
    }
    page->set_samples({sample("a", {{"SiO2", 1}, {"Q", 2}}), sample("b", {{"Fsp", 3}})});
    // The configured column comes first, then the other numeric columns of all samples in sorted
    // order. SiO2 and Q come from the first sample, Fsp from the second.
    EXPECT_EQ(items(page->column_combo("Q")), (QStringList{"Q", "Fsp", "SiO2"}));
    EXPECT_EQ(items(page->column_combo("Fsp")), (QStringList{"Fsp", "Q", "SiO2"}));
    // R is in neither sample, yet it is listed because it is the configured column.
    EXPECT_EQ(items(page->column_combo("R")), (QStringList{"R", "Fsp", "Q", "SiO2"}));
    EXPECT_EQ(items(page->column_combo("Matrix")), (QStringList{"Matrix", "Fsp", "Q", "SiO2"}));
    for (const auto& [key, combo] : page->column_combos) {
        EXPECT_TRUE(combo->isEnabled());
        EXPECT_EQ(combo->toolTip(), "Select a numeric sample-table column.");
    }
    EXPECT_EQ(table.count(), 0);

    // The warning label counts the last drawing's omissions, names as plain text.
    page->set_samples(sandstones());
    EXPECT_EQ(page->warning_label->text(), "2 sample(s) omitted from QFR");
    // Two warnings joined by a single line break.
    EXPECT_EQ(page->warning_label->toolTip().count("<br>"), 1);
    EXPECT_TRUE(page->warning_label->toolTip().contains("&lt;b&gt;bad&lt;/b&gt;"));
    EXPECT_EQ(table.count(), 0);

    // Each user change: one new configuration, drawn, counted and signalled once.
    page->scheme_combo->setCurrentIndex(1);
    EXPECT_EQ(table.count(), 1);
    EXPECT_EQ(page->config.scheme, "pettijohn_1975");
    // Checked on the view as well as the page, since a configuration stored only in the page would
    // leave the old drawing on screen.
    EXPECT_EQ(page->qfr_view()->config.scheme, "pettijohn_1975");
    EXPECT_TRUE(page->pettijohn_mode_combo->isEnabled());
    page->pettijohn_mode_combo->setCurrentIndex(2);
    EXPECT_EQ(table.count(), 2);
    EXPECT_EQ(page->config.pettijohn_mode, "wacke");
    // On a combo that is not editable, setCurrentText selects the matching entry and does nothing
    // if there is none, so this relies on SiO2 being offered.
    page->column_combo("R")->setCurrentText("SiO2");
    EXPECT_EQ(table.count(), 3);
    EXPECT_EQ(page->qfr_view()->config.rock_fragments_column, "SiO2");
    // Still two with R read from SiO2: the third sample lacks Q and Fsp, and the fourth lacks
    // SiO2. The first is now placed from 95 + 5 + 80 = 180.
    EXPECT_EQ(page->warning_label->text(), "2 sample(s) omitted from QFR");
    // Back to Folk: the mode combo is disabled but keeps its choice in the configuration.
    page->scheme_combo->setCurrentIndex(0);
    EXPECT_EQ(table.count(), 4);
    EXPECT_FALSE(page->pettijohn_mode_combo->isEnabled());
    EXPECT_EQ(page->config.pettijohn_mode, "wacke");

    // A style change redraws but is no table change.
    page->field_line_width_spin->setValue(2.0);
    EXPECT_EQ(table.count(), 4);
    EXPECT_EQ(page->qfr_style().field_boundary_line_width, 2.0);
}

TEST_F(QapQfrPageTest, QfrRestoredColumnSurvivesTheNextSchemeChange)
{
    std::unique_ptr<QfrDiagramWidget> page(make_afm_page<QfrDiagramWidget>());
    QSignalSpy table(page.get(), &QfrDiagramWidget::table_context_changed);
    page->set_samples(sandstones());

    QfrConfig restored;
    restored.scheme = PETTIJOHN_1975;
    restored.pettijohn_mode = PETTIJOHN_ARENITE;
    // Stands for a project whose mapped column is not in the current samples.
    restored.quartz_column = "Qt_modal";  // no sample has it
    page->set_config(restored);
    // Restoring is not a user change, so no signal is sent although the view and all combos were
    // updated.
    EXPECT_EQ(table.count(), 0);
    EXPECT_EQ(page->qfr_view()->config, restored);
    EXPECT_TRUE(page->pettijohn_mode_combo->isEnabled());
    EXPECT_EQ(page->pettijohn_mode_combo->currentText(), "Arenite");
    // The absent column must be selectable. If the combo fell back to another entry, the next user
    // change would read that entry and overwrite the restored mapping.
    EXPECT_EQ(page->column_combo("Q")->currentText(), "Qt_modal");
    EXPECT_EQ(page->warning_label->text(), "4 sample(s) omitted from QFR");  // no sample has Qt_modal

    // The user changes only the scheme: the restored mapping is stored again.
    page->scheme_combo->setCurrentIndex(0);
    EXPECT_EQ(table.count(), 1);
    EXPECT_EQ(page->config.quartz_column, "Qt_modal");
    EXPECT_EQ(page->config.scheme, "folk_1970");
    // The mode outlives the switch to Folk, although its combo is now disabled.
    EXPECT_EQ(page->config.pettijohn_mode, "arenite");

    // New samples keep the configured column first and selected, without a signal.
    page->set_samples(sandstones());
    EXPECT_EQ(items(page->column_combo("Q")).front(), "Qt_modal");
    EXPECT_EQ(page->column_combo("Q")->currentText(), "Qt_modal");
    EXPECT_EQ(table.count(), 1);

    // Unknown texts stay in the configuration and never fail a drawing.
    QfrConfig odd;
    odd.scheme = "mystery";
    odd.pettijohn_mode = "?";
    page->set_config(odd);
    // An unknown text has no matching entry, so both combos show their first one while the
    // configuration keeps the text as given. The scheme is not Pettijohn, so the mode stays
    // disabled.
    EXPECT_EQ(page->scheme_combo->currentIndex(), 0);
    EXPECT_EQ(page->pettijohn_mode_combo->currentIndex(), 0);
    EXPECT_FALSE(page->pettijohn_mode_combo->isEnabled());
    EXPECT_EQ(page->qfr_view()->config.scheme, "mystery");
    EXPECT_NE(page->qfr_view()->rendered_qfr(), nullptr);
    EXPECT_TRUE(warnings.isEmpty());
}

TEST_F(QapQfrPageTest, QfrLabelDragRemovesZeroOffsetsAndSurvivesSchemeSwitch)
{
    std::unique_ptr<QfrDiagramWidget> page(make_afm_page<QfrDiagramWidget>());
    page->resize(1400, 900);
    page->show();
    QApplication::processEvents();
    page->set_samples(sandstones());
    QfrGraphicsView* view = page->qfr_view();
    ASSERT_FALSE(view->_afm_field_label_bounds.empty());
    const QString key = view->_afm_field_label_bounds.begin()->first;
    const std::optional<RenderText> label = rendered_label(view, key);
    ASSERT_TRUE(label && label->default_position);
    EXPECT_EQ(label->role, "qfr_field_label");

    const QPoint from = label_at(view, key);
    drag(view->viewport(), from, from + QPoint(-25, 15));
    // QFR offsets have a map of their own, apart from the QAPF one. This is a reference to the
    // live map.
    const auto& offsets = page->diagram->diagram_style().qfr_field_label_offsets;
    ASSERT_TRUE(offsets.contains(key));
    EXPECT_LT(offsets.at(key).x, 0.0);
    // A copy, because offsets changes along with the diagram and could not serve as its own
    // earlier value.
    const PointOffset dragged = offsets.at(key);

    // The offset outlives a scheme switch and comes back with its scheme.
    page->scheme_combo->setCurrentIndex(1);
    page->scheme_combo->setCurrentIndex(0);
    // Compared exactly: a scheme switch may redraw the label, but must not round, limit or rewrite
    // its offset.
    EXPECT_EQ(offsets.at(key), dragged);
    EXPECT_NEAR(rendered_label(view, key)->position.x, label->default_position->x + dragged.x, 1e-9);

    // Far above the top: stopped at the canvas edge.
    const Rect canvas = view->rendered()->original_diagram_canvas_bounds;
    const QPoint now = label_at(view, key);
    // A purely vertical drag: y is limited to the top edge of the canvas.
    drag(view->viewport(), now, now + QPoint(0, -5000));
    EXPECT_NEAR(label->default_position->y + offsets.at(key).y, canvas.top, 1e-6);

    // Dropped on its default position: no entry is left.
    view->_set_field_label_position(page->diagram->diagram_style(), key, *label->default_position,
                                    *label->default_position, canvas);
    // Here a zero offset is the same as no entry, unlike on the QAPF page.
    EXPECT_FALSE(offsets.contains(key));
    // Both positions are worked out before the drag begins. This creates an entry again, so the
    // reset below has something to remove.
    drag(view->viewport(), label_at(view, key), label_at(view, key) + QPoint(10, 10));
    EXPECT_FALSE(offsets.empty());
    page->reset_afm_field_label_positions_button->click();
    EXPECT_TRUE(offsets.empty());

    // No user annotation is ever listed for the hit tests; legend markers are not samples.
    EXPECT_TRUE(view->_rendered_polygons.empty());
    EXPECT_TRUE(view->_rendered_annotation_lines.empty());
    EXPECT_TRUE(view->_rendered_annotation_texts.empty());
    // Only the first two of the four sandstones can be placed.
    EXPECT_EQ(plotted(view), 2);
}

TEST_F(QapQfrPageTest, QfrExportsOnlyTheWholeSvgShowsABox)
{
    std::unique_ptr<QfrDiagramWidget> page(make_afm_page<QfrDiagramWidget>());
    page->resize(1000, 700);
    page->show();
    QApplication::processEvents();
    page->set_samples(sandstones());
    QTemporaryDir dir;

    page->export_svg();
    page->export_current_view_svg();
    page->export_pdf();  // all cancelled
    EXPECT_TRUE(informations.isEmpty());
    // Each export asks for its own path even when the answer is a cancel, so the requests line up
    // with the calls above.
    ASSERT_EQ(save_requests.size(), 3u);
    EXPECT_EQ(save_requests[0].caption, "Export QFR as SVG");
    EXPECT_TRUE(save_requests[1].path.endsWith("varonite-qfr-view.svg"));
    EXPECT_EQ(save_requests[2].filter, "PDF (*.pdf)");

    chosen = dir.filePath("qfr.svg");
    page->export_svg();
    EXPECT_TRUE(read_text(chosen).contains("<svg"));
    EXPECT_EQ(informations, QStringList{"QFR SVG exported."});
    chosen = dir.filePath("view.svg");
    page->export_current_view_svg();
    EXPECT_TRUE(read_text(chosen).contains(QStringLiteral("height=\"%1px\"").arg(page->view->viewport()->height())));
    chosen = dir.filePath("qfr");
    page->export_pdf();
    EXPECT_TRUE(read_text(chosen + ".pdf").startsWith("%PDF-1.4"));
    // Still the one message of the whole SVG: the view and PDF exports wrote their files without a
    // box.
    EXPECT_EQ(informations.size(), 1);

    // A failing writer: a warning, no success box, the earlier file untouched.
    const QString before = read_text(dir.filePath("qfr.svg"));
    chosen = dir.filePath("missing/folder/qfr.svg");
    page->export_svg();
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(informations.size(), 1);
    // Compares the contents from before and after, so a failed export that emptied or replaced the
    // earlier file would be caught.
    EXPECT_EQ(read_text(dir.filePath("qfr.svg")), before);
}

// ---- Registry and window ---------------------------------------------------------------

TEST(QapQfrRegistry, FactoriesBuildInitializedPagesAndTheWindowListensToQfr)
{
    // This is a plain TEST without the fixture, so it needs its own language object.
    testing_support::EnglishInterface english;
    for (const char* type : {"QAP_STRECKEISEN_1967", "QFR_SANDSTONE_CLASSIFICATION"}) {
        std::unique_ptr<QWidget> widget(create_diagram_widget(QString::fromUtf8(type)));
        // The pointer is borrowed from the unique_ptr. Both pages must derive from
        // AfmDiagramWidget for the cast to succeed.
        auto* page = qobject_cast<AfmDiagramWidget*>(widget.get());
        ASSERT_NE(page, nullptr) << type;
        EXPECT_TRUE(page->is_initialized());
        EXPECT_EQ(page->diagram->diagram_type, type);
    }

    testing_support::MainWindowFixture fixture;
    // Keeps whatever the window prints while starting out of the test log; the captured text is
    // dropped.
    testing::internal::CaptureStdout();
    auto window = fixture.make();
    testing::internal::GetCapturedStdout();
    Dataset dataset;
    dataset.name = "Sandstones";
    dataset.samples = sandstones();
    // Added before the diagram, so the new page finds these samples when it is created.
    window->current_project().add_dataset(make_dataset(std::move(dataset)));
    const DiagramInstancePtr instance = window->add_diagram_instance("QFR_SANDSTONE_CLASSIFICATION");
    ASSERT_TRUE(instance);
    // value() gives null for an unknown id and the cast passes null on, so the assertion below
    // covers a missing page as well as one of the wrong type.
    auto* qfr = qobject_cast<QfrDiagramWidget*>(window->instance_pages().value(instance->id));
    ASSERT_TRUE(qfr);
    EXPECT_EQ(qfr->view->samples.size(), 4u);
    EXPECT_EQ(items(qfr->column_combo("Q")).size(), 5);  // Q, Fsp, Matrix, R, SiO2
    qfr->scheme_combo->setCurrentIndex(1);  // reaches the window's table refresh without fault
    // disconnect returns true only if there was a connection to remove, which proves that the
    // window listened. It has to come last, because the page no longer reaches the window
    // afterwards.
    EXPECT_TRUE(QObject::disconnect(qfr, &QfrDiagramWidget::table_context_changed, window.get(), nullptr));

    const DiagramInstancePtr qap = window->add_diagram_instance("QAP_STRECKEISEN_1967");
    ASSERT_TRUE(qap);
    EXPECT_TRUE(qobject_cast<QapDiagramWidget*>(window->instance_pages().value(qap->id)));
}

// ---- Sample table columns ---------------------------------------------------------------

TEST(QapQfrTableColumns, ComponentColumnsFollowTheQfrMapping)
{
    const Project project;
    const TableColumnList qap = get_active_diagram_table_columns("QAP_STRECKEISEN_1967", {}, project, {});
    QStringList keys, labels;
    for (const TableColumnSpec& column : qap) {
        keys << column.key;
        labels << column.label;
    }
    // The raw columns come first, then the normalized ones. The prefix keeps the two sets of keys
    // apart.
    EXPECT_EQ(keys, (QStringList{"Q", "A", "P", "F", "QAPF:Q", "QAPF:A", "QAPF:P", "QAPF:F"}));
    EXPECT_EQ(labels.mid(4), (QStringList{"Q (norm. %)", "A (norm. %)", "P (norm. %)", "F (norm. %)"}));
    const SamplePtr granite = sample("g", {{"Q", 20}, {"A", 30}, {"P", 50}});
    const SamplePtr impossible = sample("x", {{"Q", 20}, {"A", 30}, {"P", 40}, {"F", 10}});
    const double expected[] = {20.0, 30.0, 50.0, 0.0};
    for (int i = 0; i < 4; ++i) {
        // The granite adds up to 100, so its percentages equal its raw values, and the absent F
        // counts as 0. An unresolved value would appear as -1, which no percentage can be.
        EXPECT_DOUBLE_EQ(qap[4 + i].value_resolver(*granite).value_or(-1), expected[i]);
        EXPECT_FALSE(qap[4 + i].value_resolver(*impossible));  // Q and F exclude each other
    }

    // The page's configuration names the columns; the matrix is shown but is no source.
    QfrConfig config;
    config.quartz_column = "Qtz";
    // Two roles may name the same column; it is then listed once for each role.
    config.matrix_column = "Qtz";
    const TableColumnList qfr = get_active_diagram_table_columns("QFR_SANDSTONE_CLASSIFICATION", config, project, {});
    // Four raw columns and three normalized ones: the matrix has no percentage of its own.
    ASSERT_EQ(qfr.size(), 7u);
    QStringList raw;
    for (int i = 0; i < 4; ++i) raw << qfr[i].key;
    EXPECT_EQ(raw, (QStringList{"Qtz", "Fsp", "R", "Qtz"}));
    // The key names the component and then the three source columns, so another mapping gives
    // another key. The matrix column is not part of it.
    EXPECT_EQ(qfr[4].key, "QFR:Q:Qtz:Fsp:R");
    EXPECT_EQ(qfr[6].label, "R (norm. %)");
    EXPECT_EQ(qfr[5].source_elements, (QStringList{"Qtz", "Fsp", "R"}));
    // 60 of 60 + 30 + 10 is 60 %.
    EXPECT_DOUBLE_EQ(qfr[4].value_resolver(*sample("s", {{"Qtz", 60}, {"Fsp", 30}, {"R", 10}})).value_or(-1), 60.0);
    // This sample has Q but not the configured Qtz: there is no fallback to the default column, so
    // no value results.
    EXPECT_FALSE(qfr[4].value_resolver(*sample("s", {{"Q", 60}, {"Fsp", 30}, {"R", 10}})));
    const TableColumnList defaults =
        get_active_diagram_table_columns("QFR_SANDSTONE_CLASSIFICATION", {}, project, {});
    EXPECT_EQ(defaults[4].key, "QFR:Q:Q:Fsp:R");

    // A remapped page makes a context key of its own, so the table does not reuse stale columns.
    const auto key_of = [&project](const QfrConfig& c) {
        return make_table_column_context_key("QFR_SANDSTONE_CLASSIFICATION", std::any(c), project,
                                             {.show_normalized = false, .sync_table_columns = true});
    };
    EXPECT_FALSE(key_of(QfrConfig{}) == key_of(config));
    // Keys built from equal configurations must be equal too, or the table would take every
    // refresh for a new context.
    EXPECT_TRUE(key_of(QfrConfig{}) == key_of(QfrConfig{}));
}
