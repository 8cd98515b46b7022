/*
 * Checks the Pearce diagram from its geometry up to the written files: lines and band, template
 * labels, stored style, rendered scene, then SVG and PDF. The plot domain runs from 0.1 to 100 in
 * x and from 0.01 to 10 in y, and its lines are straight in log10 of both axes. Samples are placed
 * at Nb/Yb and Th/Yb. Tests that render or export call ensure_gui_application first, build a
 * diagram or samples with the helpers, and then pick primitives out of the result by their kind or
 * label key.
 */
#include <gtest/gtest.h>

#include "core/diagram/diagram.h"
#include "core/errors.h"
#include "core/style_fields.h"
#include "tests/support/render_points.h"
#include "diagrams/pearce_export.h"
#include "diagrams/pearce_geometry.h"
#include "diagrams/pearce_rendering.h"
#include "tests/diagrams/writer_checks.h"
#include "tests/support/gui_app.h"

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

using namespace varonite;
using varonite::testing_support::ensure_gui_application;

namespace {

// The margin scales with the expected value, so an expected 0 or a tolerance of 0 demands exact
// equality.
void expect_rel(double actual, double expected, double tolerance = 1e-12)
{
    EXPECT_NEAR(actual, expected, std::abs(expected) * tolerance) << "expected " << expected;
}

// Each coordinate is held to its own size, since x can be 100 while y is 0.01 and one absolute
// margin would be far too loose for y.
void expect_point(Point actual, Point expected, double tolerance = 1e-12)
{
    expect_rel(actual.x, expected.x, tolerance);
    expect_rel(actual.y, expected.y, tolerance);
}

SamplePtr pearce_sample(const QString& id, std::optional<double> nb, double th, double yb, const QString& group = {})
{
    Sample s;
    s.sample_id = id;
    s.name = "Sample " + id;
    s.group = group;
    // Without a value the key stays absent instead of holding 0, which is what takes the renderer
    // down its missing-Nb path.
    if (nb) s.chemistry.insert_or_assign("Nb", *nb);
    s.chemistry.insert_or_assign("Th", th);
    s.chemistry.insert_or_assign("Yb", yb);
    return make_sample(std::move(s));
}

Diagram pearce_diagram()
{
    return Diagram(DiagramFields{.id = QStringLiteral("p"), .diagram_type = PEARCE_NB_YB_TH_YB_TYPE});
}

// The result points into items, so the caller must keep that vector alive and unchanged while
// using it.
template <typename T>
std::vector<const T*> of_kind(const std::vector<T>& items, const QString& kind)
{
    std::vector<const T*> out;
    for (const T& item : items)
        if (item.kind == kind) out.push_back(&item);
    return out;
}
// Point lists take this overload, which yields optionals holding the points themselves. The arrow
// works on both results, so callers read alike.
inline std::vector<std::optional<RenderPoint>> of_kind(const RenderPointList& items, const QString& kind)
{
    return testing_support::points_of_kind(items, kind);
}

// Returns a pointer into r.texts, valid only as long as r, or null when no template label with
// that key was drawn. If a key occurs twice, the first one wins.
const RenderText* label_with_id(const RenderedPearceDiagram& r, const QString& key)
{
    for (const RenderText& t : r.texts)
        if (t.kind == KIND_PEARCE_TEMPLATE_LABEL && t.annotation_id == key) return &t;
    return nullptr;
}

}  // namespace

TEST(PearceGeometry, ReferenceLinesAndTheirVisibleParts)
{
    expect_rel(morb_oib_lower().slope, 1.051660734286, 1e-12);
    expect_rel(morb_oib_lower().intercept, -1.450108954796, 1e-12);
    // A tolerance of 0 asks for identical slopes: the two edges of the band are exactly parallel.
    expect_rel(morb_oib_upper().slope, morb_oib_lower().slope, 0.0);
    expect_rel(morb_oib_upper().intercept, -0.9834897169523, 1e-12);
    expect_rel(volcanic_arc_line().slope, 0.9632002849035, 1e-12);
    expect_rel(volcanic_arc_line().intercept, 1.080471580559, 1e-12);
    // Both band edges enter the domain through its bottom, where log10(0.01) = -2; the upper edge
    // does so at x = 0.108 and the lower one at 0.3.
    EXPECT_NEAR(morb_oib_upper().y_log(std::log10(0.108)), -2.0, 1e-12);
    EXPECT_NEAR(morb_oib_lower().y_log(std::log10(0.3)), -2.0, 1e-12);

    struct Case {
        LogLine line;
        Point first, second;
    };
    // The end with the smaller x comes first. The last line lies 5e-10 above the top edge, within
    // the tolerance, and keeps that y instead of being pulled down to 10.
    const Case cases[] = {
        {morb_oib_lower(), {0.3, 0.01}, {100.0, 4.5}},
        {morb_oib_upper(), {0.108, 0.01}, {76.9227397337, 10.0}},
        {volcanic_arc_line(), {0.1, 1.31}, {0.825, 10.0}},
        {{0.0, 0.0}, {0.1, 1.0}, {100.0, 1.0}},     // horizontal: only the side edges
        {{-1.0, 0.0}, {0.1, 10.0}, {100.0, 0.01}},  // two corners, each found twice
        {{0.0, 1.0 + 5e-10}, {0.1, std::pow(10.0, 1.0 + 5e-10)}, {100.0, std::pow(10.0, 1.0 + 5e-10)}},
    };
    for (const Case& c : cases) {
        const auto [a, b] = visible_log_line_segment(c.line);
        expect_point(a, c.first, 1e-11);
        expect_point(b, c.second, 1e-11);
    }
    // Touching one corner, wholly above, or just past the tolerance: no segment.
    for (const LogLine& miss : {LogLine{1.0, 2.0}, LogLine{0.0, 2.0}, LogLine{0.0, 1.0 + 2e-09}}) {
        // LogLine{1.0, 2.0} reaches the domain only at log point (-1, 1), the corner (0.1, 10),
        // and one point makes no segment. The last line is 2e-09 above the top, twice the
        // tolerance.
        try {
            visible_log_line_segment(miss);
            ADD_FAILURE() << "a line that misses the domain gave a segment";
        } catch (const InvalidValueError& e) {
            EXPECT_EQ(e.message(), "Log line does not cross the Pearce domain");
        }
    }
    // An x of 0 has no finite logarithm, and two points with the same x have no slope, so both
    // pairs are refused.
    EXPECT_THROW(log_line_through({0.0, 1.0}, {1.0, 1.0}), InvalidValueError);
    EXPECT_THROW(log_line_through({2.0, 1.0}, {2.0, 3.0}), InvalidValueError);
}

// The domain edges take a tolerance of 1e-09 log units, both bounds included: a
// horizontal line exactly that far beyond the top or bottom edge still crosses the
// domain; one a little further does not.
TEST(PearceGeometry, EdgeToleranceIsInclusive)
{
    const double y_max = std::log10(10.0);
    const double y_min = std::log10(0.01);
    // The exact cases depend on rounding: comparing with the edge plus the tolerance keeps them,
    // whereas subtracting the edge first could round differently and lose them.
    const struct {
        const char* name;
        double intercept;
        bool crosses;
    } cases[] = {
        {"top edge", y_max, true},
        {"exactly the tolerance above the top", y_max + 1e-09, true},
        {"past the tolerance above the top", y_max + 1.5e-09, false},
        {"bottom edge", y_min, true},
        {"exactly the tolerance below the bottom", y_min - 1e-09, true},
        {"past the tolerance below the bottom", y_min - 1.5e-09, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A miss is reported only by an exception, so the flag starts true and the handler clears
        // it.
        bool crossed = true;
        try {
            const auto [a, b] = visible_log_line_segment(LogLine{0.0, c.intercept});
            // Found on the side edges, not clamped into the domain.
            EXPECT_EQ(a.y, std::pow(10.0, c.intercept));
            EXPECT_EQ(b.y, std::pow(10.0, c.intercept));
        } catch (const InvalidValueError&) {
            crossed = false;
        }
        EXPECT_EQ(crossed, c.crosses);
    }
}

TEST(PearceGeometry, BandFollowsTheDomainEdges)
{
    // The ring is closed, its first point repeated at the end. It runs along the bottom, up the
    // lower line to x = 100, up the right side to the corner, back along the top and down the
    // upper line. Each line also gets a vertex at the x where the other one meets the domain edge:
    // 76.92 on the lower line and 0.3 on the upper.
    const std::vector<Point> expected{{0.108, 0.01},         {0.3, 0.01},
                                      {76.92273973, 3.414921793}, {100.0, 4.5},
                                      {100.0, 10.0},         {76.92273973, 10.0},
                                      {0.3, 0.02928324748},  {0.108, 0.01}};
    const std::vector<Point> band = morb_oib_band_polygon();
    ASSERT_EQ(band.size(), expected.size());
    // The expected points are written with about ten digits, so the tolerance is wider than in the
    // line tests.
    for (std::size_t i = 0; i < band.size(); ++i) expect_point(band[i], expected[i], 1e-9);
}

TEST(PearceLabels, DefaultsLookupChangeResetAndClamp)
{
    const PearceTemplateLabels& defaults = default_pearce_template_labels();
    ASSERT_EQ(defaults.size(), 5u);
    EXPECT_EQ(defaults[0].key, VOLCANIC_ARC_ARRAY_LABEL);
    // No rotation is different from a rotation of 0: the renderer turns a label without one along
    // its line, as tested for the MORB-OIB label, and leaves one with 0 level.
    EXPECT_FALSE(defaults[0].rotation.has_value());
    EXPECT_EQ(defaults[4].text, "OIB");
    EXPECT_EQ(defaults[2].rotation, 0.0);
    // A label built in code without a rotation is level, unlike one read from a stored record,
    // where a missing rotation stays empty.
    const PearceTemplateLabelStyle plain{.key = "k", .text = "t", .x = 1.0, .y = 2.0};
    EXPECT_EQ(plain.rotation, 0.0);
    EXPECT_TRUE(plain.visible);
    EXPECT_EQ(plain.position(), (Point{1.0, 2.0}));
    EXPECT_EQ(*reference_label_key("E-MORB"), E_MORB_LABEL);
    // Only the text of a reference point maps to a key; the label of an array gives none.
    EXPECT_FALSE(reference_label_key("MORB-OIB array").has_value());

    // Comparing addresses shows that the lookup returns a reference into the list it was given, so
    // that list has to outlive the result.
    EXPECT_EQ(&pearce_template_label(defaults, OIB_LABEL), &defaults[4]);
    EXPECT_THROW(pearce_template_label({}, OIB_LABEL), MissingKeyError);

    // Two labels with one key: lookup finds the first, change and reset act on both.
    PearceTemplateLabels twice{defaults[4], defaults[4]};
    twice[1].text = "second";
    EXPECT_EQ(pearce_template_label(twice, OIB_LABEL).text, "OIB");
    // Only the fields named in the change are applied, so the second label is hidden but keeps its
    // own text.
    const auto hidden = replace_pearce_template_label(twice, OIB_LABEL, {.visible = false});
    EXPECT_FALSE(hidden[0].visible);
    EXPECT_FALSE(hidden[1].visible);
    EXPECT_EQ(hidden[1].text, "second");
    // Changing an absent key returns the list as it was, whereas looking one up throws.
    EXPECT_EQ(replace_pearce_template_label(defaults, "absent", {.visible = false}), defaults);

    auto moved = replace_pearce_template_label(defaults, OIB_LABEL, {.text = "x", .x = 3.0, .y = 4.0, .font_size = 20.0});
    EXPECT_NE(moved, defaults);
    EXPECT_EQ(reset_pearce_template_label(moved, OIB_LABEL), defaults);
    // Reset needs a default to go back to, so a key without one throws. A key that has a default
    // but is not in the list, as in the next check, is neither an error nor added.
    EXPECT_THROW(reset_pearce_template_label({{.key = "mine", .text = "m", .x = 1, .y = 1}}, "mine"), MissingKeyError);
    EXPECT_EQ(reset_pearce_template_label({defaults[0]}, OIB_LABEL), PearceTemplateLabels{defaults[0]});

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Every comparison with NaN is false, so where it ends up depends on the order of the
    // comparisons; here it must land on the upper limits, 100 and 10. Infinities go to the limit
    // on their own side.
    const std::pair<std::pair<double, double>, std::pair<double, double>> clamps[] = {
        {{0.05, 20.0}, {0.1, 10.0}}, {{150.0, 0.001}, {100.0, 0.01}}, {{5.0, 0.5}, {5.0, 0.5}},
        {{0.1, 10.0}, {0.1, 10.0}},  {{nan, nan}, {100.0, 10.0}},     {{-inf, inf}, {0.1, 10.0}}};
    for (const auto& [in, expected] : clamps) EXPECT_EQ(clamp_pearce_label_position(in.first, in.second), expected);
    // The defaults must lie inside the domain, or clamping would move a label nobody had touched.
    for (const auto& label : defaults)
        EXPECT_EQ(clamp_pearce_label_position(label.x, label.y), std::make_pair(label.x, label.y));
}

TEST(PearceStyle, StoredFormReadsOlderKeysAndMergesLabels)
{
    EXPECT_EQ(PearceStyle{}, PearceStyle{});
    PearceStyle changed;
    changed.array_fill_opacity = 0.2;
    EXPECT_NE(changed, PearceStyle{});
    EXPECT_EQ(PearceStyle::from_dict(PearceStyle{}.to_dict()), PearceStyle{});
    EXPECT_FALSE(PearceStyle::from_dict(Record::object()).diagram_style);

    // The older key show_references is a fallback: it decides when show_reference_labels is
    // missing and gives way when both are stored.
    EXPECT_FALSE(PearceStyle::from_dict(Record::parse(R"({"show_references": false})")).show_reference_labels);
    EXPECT_TRUE(PearceStyle::from_dict(Record::parse(R"({"show_references": false, "show_reference_labels": true})"))
                    .show_reference_labels);
    // The older array_line_width supplies the boundary width. A value that is not a usable number
    // falls back to the default, 1.5 here and 0.55 for the opacity below.
    EXPECT_EQ(PearceStyle::from_dict(Record::parse(R"({"array_line_width": 2.5})")).field_boundary_line_width, 2.5);
    EXPECT_EQ(PearceStyle::from_dict(Record::parse(R"({"array_line_width": "thick"})")).field_boundary_line_width, 1.5);
    EXPECT_EQ(PearceStyle::from_dict(Record::parse(R"({"array_fill_opacity": "nan"})")).array_fill_opacity, 0.55);

    // One stored label over its default; rotation missing means none; the others follow.
    const PearceStyle one = PearceStyle::from_dict(Record::parse(R"({"template_labels": [{"key": "oib", "x": 30}]})"));
    ASSERT_EQ(one.template_labels.size(), 5u);
    // Stored labels come first in their stored order and the missing defaults follow, so OIB moves
    // from index 4 to 0. Find labels in a loaded style by key, not by position.
    EXPECT_EQ(one.template_labels[0].key, OIB_LABEL);
    EXPECT_EQ(one.template_labels[0].x, 30.0);
    EXPECT_EQ(one.template_labels[0].y, default_pearce_template_labels()[4].y);
    EXPECT_FALSE(one.template_labels[0].rotation.has_value());

    const PearceStyle mixed = PearceStyle::from_dict(Record::parse(R"({"template_labels": [
        3, {"key": "nope"}, {"key": "oib", "x": "wide"}, {"key": "oib", "x": -1},
        {"key": "n_morb", "rotation": "15", "visible": "false"}, {"key": "e_morb", "visible": 0}]})"));
    // A label at x = -1 is kept at the domain edge, not dropped.
    ASSERT_EQ(mixed.template_labels.size(), 5u);
    // The bare number, the unknown key and the entry with an unreadable x leave no label of their
    // own, so three stored labels remain and two defaults fill the list up to five.
    EXPECT_EQ(mixed.template_labels[0].key, OIB_LABEL);
    EXPECT_EQ(mixed.template_labels[0].x, 0.1);
    EXPECT_EQ(mixed.template_labels[1].key, N_MORB_LABEL);
    EXPECT_EQ(mixed.template_labels[1].rotation, 15.0);
    // The string "false" counts as true because it is not converted to a boolean, while the number
    // 0 counts as false. The string "15" is read as a number for the rotation.
    EXPECT_TRUE(mixed.template_labels[1].visible);
    EXPECT_FALSE(mixed.template_labels[2].visible);
    EXPECT_EQ(mixed.template_labels[3].key, VOLCANIC_ARC_ARRAY_LABEL);
    EXPECT_EQ(mixed.template_labels[4].key, MORB_OIB_ARRAY_LABEL);

    // A list without a single usable entry, an object in place of a list, and null each give the
    // full set of defaults, so a damaged record does not leave the diagram without labels.
    for (const char* kept : {R"({"template_labels": [1, 2]})", R"({"template_labels": {"key": "oib"}})",
                             R"({"template_labels": null})"})
        EXPECT_EQ(PearceStyle::from_dict(Record::parse(kept)).template_labels, default_pearce_template_labels());
}

TEST(PearceRenderer, EmptyDiagramHasTheTemplate)
{
    ensure_gui_application();
    const Diagram diagram = pearce_diagram();
    const RenderedPearceDiagram r = render_pearce_diagram(diagram);
    // A centimetre is 72 units: the default 12 by 9.2 cm gives 864 by 662.4.
    EXPECT_EQ(r.width, 864.0);
    EXPECT_NEAR(r.height, 662.4, 1e-9);
    EXPECT_EQ(r.canvas_bounds(), r.extended_canvas_bounds);
    ASSERT_EQ(of_kind(r.polygons, KIND_PEARCE_MORB_OIB_BAND).size(), 1u);
    // The band is drawn at -10, below user polygons, whose order is raised to at least 0.
    EXPECT_EQ(of_kind(r.polygons, KIND_PEARCE_MORB_OIB_BAND)[0]->z_order, -10);
    ASSERT_EQ(r.polylines.size(), 3u);
    EXPECT_EQ(r.polylines[0].kind, KIND_PEARCE_MORB_OIB_LOWER);
    EXPECT_EQ(r.polylines[2].kind, KIND_PEARCE_VOLCANIC_ARC);
    EXPECT_EQ(r.points.size(), 3u);
    EXPECT_EQ(of_kind(r.texts, KIND_PEARCE_TEMPLATE_LABEL).size(), 5u);
    EXPECT_TRUE(r.warnings.empty());
    EXPECT_EQ(r.omission_summary, PearceOmissionSummary{});

    // The MORB-OIB label follows its rising line (negative on screen), unless it has
    // a rotation of its own; reference labels stay level.
    const RenderText* morb = label_with_id(r, MORB_OIB_ARRAY_LABEL);
    // The pointer is null when the label is not drawn, so the test stops before reading through
    // it.
    ASSERT_TRUE(morb);
    EXPECT_LT(morb->rotation, 0.0);
    EXPECT_EQ(label_with_id(r, N_MORB_LABEL)->rotation, 0.0);
    EXPECT_EQ(label_with_id(r, N_MORB_LABEL)->anchor, "left");
    PearceStyle level;
    level.template_labels = replace_pearce_template_label(level.template_labels, MORB_OIB_ARRAY_LABEL,
                                                          {.rotation = std::optional<double>(0.0)});
    // The pointer refers into a temporary diagram, which lives until the end of this full
    // expression; storing the pointer for a later line would leave it dangling.
    EXPECT_EQ(label_with_id(render_pearce_diagram(diagram, {.style = level}), MORB_OIB_ARRAY_LABEL)->rotation, 0.0);

    // Switches: the array hides its label whatever the label says; references go together.
    PearceStyle off;
    off.show_morb_oib_array = false;
    off.show_reference_labels = false;
    off.template_labels = replace_pearce_template_label(off.template_labels, OIB_LABEL, {.visible = false});
    const RenderedPearceDiagram bare = render_pearce_diagram(diagram, {.style = off});
    EXPECT_TRUE(bare.polygons.empty());
    EXPECT_TRUE(bare.points.empty());
    // Of the five labels, the array switch removes one and the reference switch three, which
    // leaves the volcanic arc label.
    EXPECT_EQ(of_kind(bare.texts, KIND_PEARCE_TEMPLATE_LABEL).size(), 1u);

    // The label size field is for presets only: it changes nothing drawn.
    PearceStyle bigger;
    bigger.template_label_font_size = 30.0;
    EXPECT_EQ(render_pearce_diagram(diagram, {.style = bigger}).texts, r.texts);
}

TEST(PearceRenderer, SamplesWarningsSelectionAndTextScale)
{
    ensure_gui_application();
    const Diagram diagram = pearce_diagram();
    const std::vector<SamplePtr> samples{
        pearce_sample("in", 10.0, 1.0, 1.0, "Lavas"),   // (10, 1)
        pearce_sample("nonb", std::nullopt, 1.0, 1.0),  // missing Nb: warned and counted
        pearce_sample("far", 200.0, 1.0, 1.0),          // outside: silently left out
        pearce_sample("edge", 100.0, 0.01, 1.0),        // on the domain edge: drawn
    };
    // The renderer receives the selection by address, so the set must exist for the whole call.
    const QSet<QString> selected{"edge"};
    const RenderedPearceDiagram r =
        render_pearce_diagram(diagram, {.samples = samples, .selected_sample_ids = &selected});
    // The three reference points are in the same list, and filtering by kind leaves them out of
    // the count.
    const auto drawn = of_kind(r.points, QStringLiteral("sample"));
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0]->sample_id, "in");
    EXPECT_FALSE(drawn[0]->selected);
    EXPECT_TRUE(drawn[1]->selected);
    ASSERT_EQ(r.warnings.size(), 1u);
    // The word appears twice because the message puts "Sample" before a name that itself starts
    // with it.
    EXPECT_EQ(r.warnings[0], "Sample Sample nonb omitted from Pearce: missing Nb.");
    // The sample at x = 200 is not counted either: the summary covers the missing value, not
    // points outside the domain.
    EXPECT_EQ(r.omission_summary.total_omitted, 1);
    EXPECT_EQ(r.omission_summary.missing_nb, 1);

    // A label that follows the view is divided by the size of the scale, so 2 and -2 both turn 10
    // into 5. A scale of 0 is replaced by 1e-09 to avoid dividing by zero, and without following
    // the size stays 10.
    for (const auto& [scale, follow, expected] :
         {std::tuple{2.0, true, 5.0}, {-2.0, true, 5.0}, {2.0, false, 10.0}, {0.0, true, 10.0 / 1e-09}}) {
        const RenderedPearceDiagram scaled =
            render_pearce_diagram(diagram, {.view_scale = scale, .scale_text_for_view = follow});
        EXPECT_NEAR(label_with_id(scaled, OIB_LABEL)->font_size, expected, expected * 1e-12);
    }
}

TEST(PearceRenderer, UserPolygonsInLogSpaceOnly)
{
    ensure_gui_application();
    Diagram diagram = pearce_diagram();
    auto polygon = [](const QString& id, long long z, std::vector<Point> vertices, QString system = ANNOTATION_LOG_XY) {
        PolygonAnnotationFields a;
        a.id = id;
        a.coordinate_system = system;
        a.z_order = z;
        for (const Point& p : vertices) a.vertices.push_back({p.x, p.y});
        return PolygonAnnotation(std::move(a));
    };
    const std::vector<Point> triangle{{1, 0.1}, {10, 0.1}, {10, 1}};
    diagram.polygon_annotations = {polygon("b", -5, triangle), polygon("a", -5, triangle),
                                   polygon("two", 0, {{1, 0.1}, {10, 0.1}}),
                                   polygon("cart", 0, triangle, ANNOTATION_CARTESIAN),
                                   polygon("out", 0, {{0.05, 0.1}, {10, 0.1}, {10, 1}})};
    // Index 0 is polygon "b", stored first but drawn second, so the missing fill is looked for on
    // users[1] below.
    diagram.polygon_annotations[0].fill_enabled = false;
    const RenderedPearceDiagram r = render_pearce_diagram(diagram);
    const auto users = of_kind(r.polygons, POLYGON_ANNOTATION_KIND);
    // Three of the five are left out: one has only two vertices, one uses Cartesian coordinates
    // and one has a vertex at x = 0.05, outside the domain.
    ASSERT_EQ(users.size(), 2u);
    // Both remaining polygons have the same order, so the id decides and "a" comes before "b"
    // although it was stored after it.
    EXPECT_EQ(users[0]->annotation_id, "a");
    // The stored -5 is raised to 0, which keeps a user polygon above the template band.
    EXPECT_EQ(users[0]->z_order, 0);
    EXPECT_FALSE(users[1]->fill_color.has_value());
}

TEST(PearceRenderer, AngleHelpers)
{
    // Scene y grows downwards, so a line rising to the right has a negative angle.
    EXPECT_DOUBLE_EQ(scene_angle({0, 0}, {10, -10}), -45.0);
    EXPECT_DOUBLE_EQ(scene_angle({0, 0}, {-10, 0}), 180.0);
    // Two equal points have no direction; the helper answers 0.
    EXPECT_EQ(scene_angle({3, 3}, {3, 3}), 0.0);
    // The midpoint on log axes is the square root of the product: sqrt(1 * 100) = 10 and sqrt(0.01
    // * 1) = 0.1. An average would give 50.5 in x, well off the middle of the drawn line.
    expect_point(geometric_midpoint({1.0, 0.01}, {100.0, 1.0}), {10.0, 0.1}, 1e-15);
}

TEST(PearceExport, WritesValidFilesOfTheFigureSize)
{
    ensure_gui_application();
    QTemporaryDir dir;
    const QString svg = dir.filePath("p.svg");
    const QString pdf = dir.filePath("p.pdf");
    // The second sample has no Nb, so both exports also have to succeed with a sample that is left
    // out.
    const std::vector<SamplePtr> samples{pearce_sample("a", 10.0, 1.0, 1.0), pearce_sample("b", std::nullopt, 1, 1)};
    export_pearce_svg(svg, {.samples = samples});
    export_pearce_pdf(pdf, {.samples = samples});
    writer_checks::expect_valid_svg_file(svg);
    writer_checks::expect_valid_pdf_file(pdf);
    QFile file(svg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // No diagram is passed, so the file carries the default figure size.
    EXPECT_TRUE(text.contains("data-figure-width-cm=\"12\""));
    EXPECT_TRUE(text.contains("data-figure-height-cm=\"9.2\""));

    Diagram wide = pearce_diagram();
    wide.resize(20.0, 10.0);
    // The view box replaces only the viewBox attribute; the width still follows the figure, 20 *
    // 72 = 1440. The diagram is passed by address and must outlive the call.
    export_pearce_svg(svg, {.diagram = &wide, .view_box = std::array<double, 4>{0, 0, 100, 50}});
    QFile again(svg);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    const QByteArray wide_text = again.readAll();
    EXPECT_TRUE(wide_text.contains("data-aspect-ratio=\"2\""));
    EXPECT_TRUE(wide_text.contains("viewBox=\"0 0 100 50\""));
    EXPECT_TRUE(wide_text.contains("width=\"1440px\""));

    // A folder that does not exist: the writer's error reaches the caller.
    EXPECT_ANY_THROW(export_pearce_pdf(dir.filePath("missing/p.pdf")));
}
