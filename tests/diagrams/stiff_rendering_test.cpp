#include <gtest/gtest.h>

#include "core/diagram/diagram.h"
#include "core/interface_text.h"
#include "diagrams/label_placement.h"
#include "diagrams/stiff_rendering.h"
#include "tests/support/gui_app.h"

#include <cmath>

using namespace varonite;

namespace {

// The interface language for one test; the one before comes back after.
class InterfaceLanguage {
public:
    explicit InterfaceLanguage(QStringView language) : _before(active_ui_language()) { set_active_ui_language(language); }
    ~InterfaceLanguage() { set_active_ui_language(_before); }
    InterfaceLanguage(const InterfaceLanguage&) = delete;
    InterfaceLanguage& operator=(const InterfaceLanguage&) = delete;

private:
    QString _before;
};

// In meq/L: Na 1 (or `sodium`), Ca 2, Mg 2, Cl `chloride`, SO4 2, HCO3 1.
SamplePtr water(const QString& id, double sodium = 1.0, double chloride = 1.0)
{
    Sample s;
    s.sample_id = id;
    s.name = "W-" + id;
    s.chemistry = {{"Na", sodium}, {"Ca", 2.0}, {"Mg", 2.0}, {"Cl", chloride}, {"SO4", 2.0}, {"HCO3", 1.0}};
    return make_sample(std::move(s));
}

StiffConfig meq()
{
    StiffConfig c;
    c.input_unit = STIFF_UNIT_MEQ_L;
    return c;
}

Diagram stiff_diagram()
{
    return Diagram(DiagramFields{.id = "s", .diagram_type = STIFF_DIAGRAM_TYPE, .figure_width = 15.0,
                                 .figure_height = 10.0});
}

std::vector<const RenderText*> of_kind(const RenderedStiffDiagram& r, const QString& kind)
{
    std::vector<const RenderText*> out;
    for (const RenderText& t : r.texts)
        if (t.kind == kind) out.push_back(&t);
    return out;
}

const RenderPolygon* polygon_of(const RenderedStiffDiagram& r, const QString& id)
{
    for (const RenderPolygon& p : r.polygons)
        if (p.kind == "stiff_sample_polygon" && p.annotation_id == id) return &p;
    return nullptr;
}

}  // namespace

TEST(StiffStyle, DefaultsAndFieldTable)
{
    const StiffStyle style;
    EXPECT_FALSE(style.diagram_style);
    EXPECT_EQ(style.axis_color, "#111827");
    EXPECT_EQ(style.text_color, "#111827");
    EXPECT_EQ(style.font_family, "Arial");
    EXPECT_EQ(style.polygon_fill_opacity, 0.55);
    EXPECT_EQ(style.polygon_border_color, "#0f172a");
    EXPECT_EQ(style.ion_label_font_size, 10.0);
    EXPECT_FALSE(style.show_values);
    EXPECT_TRUE(style.show_charge_balance && style.show_grid);
    EXPECT_EQ(style_family(static_cast<const StiffStyle*>(nullptr)).fields().size(), 27u);
    StiffStyle other;
    other.side_tick_length = 3.0;  // carried, though a Stiff drawing ignores it
    EXPECT_FALSE(other == style);
}

TEST(StiffRendering, EmptyAndScale)
{
    testing_support::ensure_gui_application();
    const Diagram diagram = stiff_diagram();
    const RenderedStiffDiagram empty = render_stiff_diagram(diagram);
    EXPECT_TRUE(empty.panel_bounds.empty());
    EXPECT_TRUE(empty.legend_entries.empty());
    EXPECT_TRUE(empty.polygons.empty());
    // One panel's frame stands with the note that says why it is empty.
    EXPECT_GT(empty.plot_area.width(), 0.0);
    EXPECT_LT(empty.plot_area.right, 1080.0);
    EXPECT_EQ(empty.scale_max, 1.0);

    StiffConfig manual = meq();
    manual.auto_scale = false;
    manual.scale_max = 0.0;
    EXPECT_EQ(render_stiff_diagram(diagram, {.config = &manual}).scale_max, 1e-9);

    // The automatic scale follows the largest plotted value.
    const StiffConfig config = meq();
    for (const auto& [largest, expected] : {std::pair{3.7, 5.0}, std::pair{10.0, 10.0}, std::pair{10.5, 20.0}}) {
        const std::vector<SamplePtr> samples{water("a", largest)};
        EXPECT_EQ(render_stiff_diagram(diagram, {.config = &config, .samples = samples}).scale_max, expected) << largest;
    }
}

TEST(StiffRendering, PanelItemsLabelsAndTooltip)
{
    testing_support::ensure_gui_application();
    const Diagram diagram = stiff_diagram();
    StiffConfig config = meq();
    config.auto_scale = false;
    config.scale_max = 10.0;
    const std::vector<SamplePtr> samples{water("a", 2.5, 1.25)};
    const RenderedStiffDiagram r = render_stiff_diagram(diagram, {.config = &config, .samples = samples});
    ASSERT_EQ(r.panel_bounds.size(), 1u);
    QStringList labels;
    for (const RenderText* t : of_kind(r, "stiff_scale_label")) labels << t->text;
    EXPECT_EQ(labels, (QStringList{"10", "5", "0", "5", "10"}));
    EXPECT_TRUE(of_kind(r, "stiff_value_label").empty());
    const RenderPolygon* polygon = polygon_of(r, "a");
    ASSERT_TRUE(polygon);
    // The tooltip's own words follow the interface language; the ions are named alike.
    const QString error = QString::number((6.5 - 4.25) / (6.5 + 4.25) * 100.0, 'f', 2);
    const QString rows = "\nNa + K=2.500; Cl=1.250 meq/L\nCa=2.000; HCO3 + CO3=1.000 meq/L\nMg=2.000; SO4=2.000 meq/L\n";
    EXPECT_EQ(polygon->tooltip, "W-a\nEscala: \u00b110.0 meq/L" + rows + "Error de balance de carga=" + error + " %");
    {
        const InterfaceLanguage english(u"en");
        const RenderedStiffDiagram in_english = render_stiff_diagram(diagram, {.config = &config, .samples = samples});
        ASSERT_TRUE(polygon_of(in_english, "a"));
        EXPECT_EQ(polygon_of(in_english, "a")->tooltip,
                  "W-a\nScale: \u00b110.0 meq/L" + rows + "Charge-balance error=" + error + "%");
    }
    EXPECT_EQ(polygon->points.size(), 6u);
    EXPECT_EQ(polygon->z_order, 10);
    EXPECT_EQ(polygon->fill_opacity, 0.55);
    // Keys of the draggable texts follow the sample id and the row index.
    QStringList keys;
    for (const RenderText& t : r.texts)
        if (t.draggable) keys << t.text_id;
    EXPECT_EQ(keys, (QStringList{"a:title", "a:header:cations", "a:header:anions", "a:ion:0:cation", "a:ion:0:anion",
                                 "a:ion:1:cation", "a:ion:1:anion", "a:ion:2:cation", "a:ion:2:anion", "a:cbe"}));

    // A value beyond a manual scale sits at the end of its half axis.
    config.scale_max = 4.0;
    const std::vector<SamplePtr> salty{water("b", 1.0, 6.0)};
    const RenderedStiffDiagram clipped = render_stiff_diagram(diagram, {.config = &config, .samples = salty});
    const RenderPolygon* p = polygon_of(clipped, "b");
    ASSERT_TRUE(p);
    const std::vector<const RenderText*> scale_labels = of_kind(clipped, "stiff_scale_label");
    EXPECT_NEAR(p->points[5].x, scale_labels.back()->position.x, 1e-9);
    EXPECT_TRUE(p->tooltip.contains("Cl=6.000"));

    // Values on, and the alternative variant moves Mg and SO4 to the middle row.
    StiffStyle values;
    values.show_values = true;
    config.variant = STIFF_USGS_ALTERNATIVE;
    const RenderedStiffDiagram alt = render_stiff_diagram(diagram, {.style = &values, .config = &config, .samples = samples});
    EXPECT_EQ(of_kind(alt, "stiff_value_label").size(), 6u);
    const std::vector<const RenderText*> ions = of_kind(alt, "stiff_ion_label");
    ASSERT_EQ(ions.size(), 6u);
    EXPECT_EQ(ions[2]->text, "Mg");
    EXPECT_EQ(ions[2]->text_id, "a:ion:1:cation");
    EXPECT_EQ(ions[5]->text, "HCO3 + CO3");
}

TEST(StiffRendering, ChargeBalanceSelectionAndOffsets)
{
    testing_support::ensure_gui_application();
    Diagram diagram = stiff_diagram();
    StiffConfig config = meq();
    // Na 1, Ca 2, Mg 2 = 5 against Cl 1, SO4 2, HCO3 1 = 4: +11.1 %.
    const std::vector<SamplePtr> samples{water("a"), water("b")};
    const QSet<QString> selected{"b"};
    const RenderedStiffDiagram r =
        render_stiff_diagram(diagram, {.config = &config, .samples = samples, .selected_sample_ids = &selected});
    const std::vector<const RenderText*> cbe = of_kind(r, "stiff_charge_balance");
    ASSERT_EQ(cbe.size(), 2u);
    // The charge balance in the interface language; the side headers are the published
    // diagram's, in either language.
    EXPECT_EQ(cbe[0]->text, "Error de balance +11.1 %");
    for (const char* language : {"es", "en"}) {
        const InterfaceLanguage in(QString::fromLatin1(language));
        const RenderedStiffDiagram drawn = render_stiff_diagram(diagram, {.config = &config, .samples = samples});
        QStringList headers;
        for (const RenderText* header : of_kind(drawn, "stiff_side_header")) headers << header->text;
        EXPECT_EQ(headers, (QStringList{"Cations\n(meq/L)", "Anions\n(meq/L)", "Cations\n(meq/L)", "Anions\n(meq/L)"}));
        if (QLatin1String(language) == QLatin1String("en")) {
            EXPECT_EQ(of_kind(drawn, "stiff_charge_balance")[0]->text, "CBE +11.1%");
        }
    }
    EXPECT_EQ(cbe[0]->color, "#b91c1c");
    int halos = 0;
    for (std::size_t i = 0; i < r.polygons.size(); ++i)
        if (r.polygons[i].kind == "stiff_selection_halo") {
            ++halos;
            EXPECT_EQ(r.polygons[i - 1].annotation_id, "b");
            EXPECT_EQ(r.polygons[i].border_style, "dashed");
            EXPECT_EQ(r.polygons[i].border_color, "#dc2626");
        }
    EXPECT_EQ(halos, 1);
    config.charge_balance_warning_percent = 12.0;
    EXPECT_EQ(of_kind(render_stiff_diagram(diagram, {.config = &config, .samples = samples}), "stiff_charge_balance")[0]
                  ->color,
              "#111827");

    // A stored offset moves that title alone.
    const RenderText plain_title = *of_kind(r, "stiff_panel_title")[0];
    diagram.diagram_style().stiff_label_offsets.insert_or_assign("a:title", PointOffset{5.0, 7.0});
    const RenderedStiffDiagram moved = render_stiff_diagram(diagram, {.config = &config, .samples = samples});
    EXPECT_EQ(of_kind(moved, "stiff_panel_title")[0]->position,
              (Point{plain_title.position.x + 5.0, plain_title.position.y + 7.0}));
    EXPECT_EQ(of_kind(moved, "stiff_panel_title")[1]->position, of_kind(r, "stiff_panel_title")[1]->position);

    // Legend off: still one entry per panel, square in the panel's fill.
    EXPECT_FALSE(r.legend_bounds);
    EXPECT_EQ(r.width, 1080.0);
    ASSERT_EQ(r.legend_entries.size(), 2u);
    EXPECT_EQ(r.legend_entries[0].shape, "square");
    EXPECT_EQ(r.legend_entries[0].fill_color, polygon_of(r, "a")->fill_color);
}

TEST(StiffRendering, PreservedLayoutKeepsSlotsAndScale)
{
    testing_support::ensure_gui_application();
    const Diagram diagram = stiff_diagram();
    const StiffConfig config = meq();
    const std::vector<SamplePtr> layout{water("A"), water("B", 30.0), water("C")};
    const std::vector<SamplePtr> visible{water("A"), water("C"), water("D")};
    const RenderedStiffDiagram full = render_stiff_diagram(diagram, {.config = &config, .samples = layout});
    const RenderedStiffDiagram hidden = render_stiff_diagram(
        diagram, {.config = &config, .samples = visible, .layout_samples = std::span<const SamplePtr>(layout)});
    EXPECT_EQ(hidden.scale_max, 50.0);
    ASSERT_EQ(hidden.panel_bounds.size(), 2u);
    EXPECT_EQ(hidden.panel_bounds[0], full.panel_bounds[0]);
    EXPECT_EQ(hidden.panel_bounds[1], full.panel_bounds[2]);
    EXPECT_EQ(hidden.plot_area, full.plot_area);
    EXPECT_EQ(hidden.legend_entries.size(), 2u);

    // An empty layout draws nothing; with preserving off the layout has no effect.
    EXPECT_TRUE(render_stiff_diagram(diagram, {.config = &config, .samples = visible,
                                               .layout_samples = std::span<const SamplePtr>()})
                    .panel_bounds.empty());
    StiffConfig free = config;
    free.preserve_layout_scale_when_hiding = false;
    const RenderedStiffDiagram unpreserved = render_stiff_diagram(
        diagram, {.config = &free, .samples = visible, .layout_samples = std::span<const SamplePtr>(layout)});
    EXPECT_EQ(unpreserved.panel_bounds.size(), 3u);
    EXPECT_EQ(unpreserved.scale_max, 2.0);
}

TEST(StiffRendering, ViewScaleSpacingAndFonts)
{
    testing_support::ensure_gui_application();
    const Diagram diagram = stiff_diagram();
    const StiffConfig config = meq();
    const std::vector<SamplePtr> samples{water("a")};
    auto render = [&](double zoom, bool scale_text) {
        return render_stiff_diagram(diagram,
                                    {.config = &config, .samples = samples, .view_scale = zoom, .scale_text_for_view = scale_text});
    };
    // Zoom below 0.5 spaces like 0.5.
    EXPECT_EQ(render(0.25, false).lines, render(0.5, false).lines);
    const RenderedStiffDiagram two = render(2.0, true);
    EXPECT_EQ(of_kind(two, "stiff_panel_title")[0]->font_size, 5.5);
    EXPECT_EQ(of_kind(render(2.0, false), "stiff_panel_title")[0]->font_size, 11.0);
}

// Every ion name stands level with the row it names, at every figure size from the
// smallest to the largest, in both row orders and with one or several panels.
TEST(StiffRendering, IonNamesStayLevelWithTheirRowsAtEverySize)
{
    testing_support::ensure_gui_application();
    const std::pair<double, double> sizes[] = {{MIN_FIGURE_WIDTH_CM, MIN_FIGURE_HEIGHT_CM},
                                               {8.0, 6.0},
                                               {DEFAULT_FIGURE_WIDTH_CM, DEFAULT_FIGURE_HEIGHT_CM},
                                               {15.0, 10.0},
                                               {20.0, 15.0},
                                               {MAX_FIGURE_WIDTH_CM, MAX_FIGURE_HEIGHT_CM}};
    const std::vector<SamplePtr> one{water("a", 2.5, 1.25)};
    const std::vector<SamplePtr> four{water("a", 2.5, 1.25), water("b"), water("c", 4.0, 3.0), water("d")};
    for (const QString& variant : {STIFF_CONVENTIONAL, STIFF_USGS_ALTERNATIVE}) {
        StiffConfig config = meq();
        config.variant = variant;
        for (const std::vector<SamplePtr>* samples : {&one, &four}) {
            for (const auto& [width, height] : sizes) {
                SCOPED_TRACE(variant.toStdString() + " at " + std::to_string(width) + " x " + std::to_string(height) +
                             " cm, " + std::to_string(samples->size()) + " panels");
                Diagram diagram = stiff_diagram();
                diagram.figure_width = width;
                diagram.figure_height = height;
                const RenderedStiffDiagram r =
                    render_stiff_diagram(diagram, {.config = &config, .samples = *samples});
                int checked = 0;
                for (const SamplePtr& sample : *samples) {
                    const RenderPolygon* polygon = polygon_of(r, sample->sample_id);
                    ASSERT_TRUE(polygon);
                    for (const RenderText* t : of_kind(r, "stiff_ion_label")) {
                        const QStringList key = t->text_id.split(u':');
                        if (key.size() != 4 || key[0] != sample->sample_id) continue;
                        const int row = key[2].toInt();
                        // The cation corners run down the rows: points 0, 1, 2.
                        EXPECT_NEAR(t->position.y, polygon->points[static_cast<std::size_t>(row)].y, 0.01)
                            << t->text.toStdString() << " is off its row " << row;
                        ++checked;
                    }
                }
                EXPECT_EQ(checked, static_cast<int>(6 * samples->size()));
            }
        }
    }
}

// A sample's name stands between its panel's two headers: one too long for the room
// they leave is cut short with an ellipsis and given whole in the tooltip, so that it
// touches neither header nor any row's name, at every size, panel count and zoom.
TEST(StiffRendering, LongNamesAreCutShortBetweenTheHeaders)
{
    testing_support::ensure_gui_application();
    const QString long_name = QStringLiteral("Pozo de observación profundo número 17 (campaña de estiaje 2023)");
    const QString one_word = QStringLiteral("POZO_OBSERVACION_PROFUNDO_NUMERO_17_CAMPANA_ESTIAJE_2023");
    auto named = [](const QString& id, const QString& name) {
        Sample s = *water(id);
        s.name = name;
        return make_sample(std::move(s));
    };
    const std::vector<SamplePtr> one{named("a", long_name)};
    const std::vector<SamplePtr> four{named("a", long_name), named("b", "W-2"), named("c", one_word),
                                      named("d", "Manantial de la Fuente Vieja")};
    const std::pair<double, double> sizes[] = {{MIN_FIGURE_WIDTH_CM, MIN_FIGURE_HEIGHT_CM},
                                               {DEFAULT_FIGURE_WIDTH_CM, DEFAULT_FIGURE_HEIGHT_CM},
                                               {15.0, 10.0},
                                               {MAX_FIGURE_WIDTH_CM, MAX_FIGURE_HEIGHT_CM}};
    const StiffConfig config = meq();
    int cut = 0;
    for (const std::vector<SamplePtr>* samples : {&one, &four}) {
        for (const auto& [width, height] : sizes) {
            for (const double zoom : {1.0, 2.0}) {
                SCOPED_TRACE(std::to_string(samples->size()) + " panels at " + std::to_string(width) + " x " +
                             std::to_string(height) + " cm, zoom " + std::to_string(zoom));
                Diagram diagram = stiff_diagram();
                diagram.figure_width = width;
                diagram.figure_height = height;
                const RenderedStiffDiagram r =
                    render_stiff_diagram(diagram, {.config = &config, .samples = *samples, .view_scale = zoom});
                std::vector<SamplePtr> renamed;
                for (const SamplePtr& sample : *samples) renamed.push_back(named(sample->sample_id, "W"));
                const RenderedStiffDiagram short_named =
                    render_stiff_diagram(diagram, {.config = &config, .samples = renamed, .view_scale = zoom});
                for (const SamplePtr& sample : *samples) {
                    const QString id = sample->sample_id;
                    const RenderText* title = nullptr;
                    std::vector<const RenderText*> others;
                    for (const RenderText& t : r.texts) {
                        if (!t.text_id.startsWith(id + u':')) continue;
                        if (t.kind == "stiff_panel_title") title = &t;
                        else if (t.kind == "stiff_side_header" || t.kind == "stiff_ion_label") others.push_back(&t);
                    }
                    ASSERT_TRUE(title);
                    ASSERT_EQ(others.size(), 8u);
                    // The headers and the rows' names stand where they stand beside a
                    // short name: none makes way for a long one (the headers were
                    // pushed down among the scale's numbers).
                    for (const RenderText* other : others) {
                        EXPECT_FALSE(label_boxes_overlap(label_box(*title), label_box(*other)))
                            << title->text.toStdString() << " touches " << other->text.toStdString();
                        const auto plain = std::ranges::find(short_named.texts, other->text_id, &RenderText::text_id);
                        ASSERT_NE(plain, short_named.texts.end());
                        EXPECT_TRUE(plain->position == other->position) << other->text.toStdString() << " moved";
                    }
                    // Nor does the name run into the next panel.
                    const auto slot = std::ranges::find(r.panel_bounds, id, [](const auto& p) { return p.first; });
                    ASSERT_NE(slot, r.panel_bounds.end());
                    const LabelBox box = label_box(*title);
                    EXPECT_GE(box[0].x, slot->second.left);
                    EXPECT_LE(box[1].x, slot->second.right);
                    if (title->text == sample->name) {
                        EXPECT_TRUE(title->tooltip.isEmpty());
                        continue;
                    }
                    ++cut;
                    EXPECT_TRUE(title->text.endsWith(QStringLiteral("\u2026"))) << title->text.toStdString();
                    EXPECT_TRUE(sample->name.startsWith(title->text.chopped(1))) << title->text.toStdString();
                    EXPECT_EQ(title->tooltip, sample->name);
                    // It still names its panel: the placer left it on the headers' line.
                    EXPECT_EQ(title->position, *title->default_position);
                }
            }
        }
    }
    EXPECT_GT(cut, 0);
    // A short name is never cut, even in the smallest panel of a full grid.
    const std::vector<SamplePtr> twelve = [&] {
        std::vector<SamplePtr> out;
        for (int i = 0; i < 12; ++i) out.push_back(named(QString::number(i), QStringLiteral("W-%1").arg(i)));
        return out;
    }();
    const RenderedStiffDiagram grid = render_stiff_diagram(stiff_diagram(), {.config = &config, .samples = twelve});
    for (const RenderText* t : of_kind(grid, "stiff_panel_title")) EXPECT_FALSE(t->text.endsWith(u'\u2026'));
}

// Two names that would read alike cut short ("Pozo profundo A" and "Pozo profundo B" both
// "Pozo profun…") keep what tells them apart, still clear of the headers, each whole in
// its tooltip.
TEST(StiffRendering, NamesCutShortStayDistinct)
{
    testing_support::ensure_gui_application();
    auto named = [](const QString& id, const QString& name) {
        Sample s = *water(id);
        s.name = name;
        return make_sample(std::move(s));
    };
    const std::vector<SamplePtr> wells{named("a", QStringLiteral("Pozo profundo A")),
                                       named("b", QStringLiteral("Pozo profundo B")),
                                       named("c", QStringLiteral("Pozo profundo C")),
                                       named("d", QStringLiteral("Pozo somero"))};
    const StiffConfig config = meq();
    int cut = 0;
    for (const double width : {MIN_FIGURE_WIDTH_CM, DEFAULT_FIGURE_WIDTH_CM, 15.0}) {
        SCOPED_TRACE(width);
        Diagram diagram = stiff_diagram();
        diagram.figure_width = width;
        diagram.figure_height = DEFAULT_FIGURE_HEIGHT_CM;
        const RenderedStiffDiagram r = render_stiff_diagram(diagram, {.config = &config, .samples = wells});
        QStringList titles;
        for (const RenderText* title : of_kind(r, "stiff_panel_title")) {
            titles << title->text;
            const QString id = title->text_id.section(u':', 0, 0);
            const auto well = std::ranges::find(wells, id, [](const SamplePtr& s) { return s->sample_id; });
            ASSERT_NE(well, wells.end());
            if (title->text != (*well)->name) {
                ++cut;
                EXPECT_EQ(title->tooltip, (*well)->name);
                EXPECT_TRUE(title->text.contains(u'\u2026'));
            }
            for (const RenderText* header : of_kind(r, "stiff_side_header")) {
                if (!header->text_id.startsWith(id + u':')) continue;
                EXPECT_FALSE(label_boxes_overlap(label_box(*title), label_box(*header))) << title->text.toStdString();
            }
        }
        ASSERT_EQ(titles.size(), 4);
        EXPECT_EQ(QSet<QString>(titles.begin(), titles.end()).size(), 4) << titles.join(u'|').toStdString();
    }
    EXPECT_GT(cut, 0);
}

// Five waters whose names begin alike, two pairs of them ending alike too: at the
// default figure and larger ones, five titles that differ, and a title cut only where
// its whole name would run into a header or out of its panel.
TEST(StiffRendering, FiveNamesGiveFiveTitlesCutOnlyForWantOfRoom)
{
    testing_support::ensure_gui_application();
    const char* names[] = {"Pozo profundo A", "Pozo profundo B", "Pozo profundo Estancia San Martín 2023-07 A",
                           "Pozo profundo Estancia San Martín 2023-07 B", "Manantial termal Quebrada del Toro norte"};
    std::vector<SamplePtr> wells;
    for (const char* name : names) {
        Sample s = *water(QString::number(wells.size() + 1));
        s.name = QString::fromUtf8(name);
        wells.push_back(make_sample(std::move(s)));
    }
    const StiffConfig config = meq();
    int whole = 0;
    for (const double width : {DEFAULT_FIGURE_WIDTH_CM, 15.0, 20.0, 30.0}) {
        SCOPED_TRACE(width);
        Diagram diagram = stiff_diagram();
        diagram.figure_width = width;
        diagram.figure_height = DEFAULT_FIGURE_HEIGHT_CM;
        const RenderedStiffDiagram r = render_stiff_diagram(diagram, {.config = &config, .samples = wells});
        QStringList titles;
        for (const RenderText* title : of_kind(r, "stiff_panel_title")) {
            titles << title->text;
            const QString id = title->text_id.section(u':', 0, 0);
            const auto well = std::ranges::find(wells, id, [](const SamplePtr& s) { return s->sample_id; });
            ASSERT_NE(well, wells.end());
            // The whole name where the title stands, with the few units a name keeps
            // clear of each header.
            RenderText full = *title;
            full.text = (*well)->name;
            const LabelBox box = grown_label_box(label_box(full), 5.0);
            bool crowded = false;
            for (const RenderText* header : of_kind(r, "stiff_side_header"))
                if (header->text_id.startsWith(id + u':')) {
                    EXPECT_FALSE(label_boxes_overlap(label_box(*title), label_box(*header))) << title->text.toStdString();
                    crowded = crowded || label_boxes_overlap(box, label_box(*header));
                }
            const auto slot = std::ranges::find(r.panel_bounds, id, [](const auto& p) { return p.first; });
            ASSERT_NE(slot, r.panel_bounds.end());
            crowded = crowded || box[0].x < slot->second.left || box[2].x > slot->second.right;
            if (title->text == full.text) ++whole;
            else EXPECT_TRUE(crowded) << title->text.toStdString() << " is cut in a panel that has its room";
        }
        ASSERT_EQ(titles.size(), 5);
        EXPECT_EQ(QSet<QString>(titles.begin(), titles.end()).size(), 5) << titles.join(u'|').toStdString();
    }
    EXPECT_GT(whole, 5);
}
