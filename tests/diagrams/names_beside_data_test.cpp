// Field names over many analyses, on every family that names its fields: a name stands
// beside the data where its field leaves room, never over half of a marker then, and
// never outside its field or on a boundary to avoid the data.
//
// With VARONITE_NAME_COVER_SURVEY set, NamesBesideData.Survey prints, per family and at
// the reference analyses, 500, 10,000 and 100,000 generated ones, how many markers the
// names hide and how many names stand over markers while their field has room.

#include <gtest/gtest.h>

#include "core/diagram/diagram.h"
#include "support/rendered_families.h"
#include "core/sample.h"
#include "custom_templates/official_catalog.h"
#include "diagrams/afm_rendering.h"
#include "diagrams/custom_template_rendering.h"
#include "diagrams/empty_notes.h"
#include "diagrams/label_placement.h"
#include "diagrams/line_casings.h"
#include "diagrams/matrix_xy_rendering.h"
#include "diagrams/pearce_geometry.h"
#include "diagrams/pearce_rendering.h"
#include "diagrams/piper_rendering.h"
#include "diagrams/qap_geometry.h"
#include "diagrams/qap_rendering.h"
#include "diagrams/qfr_config.h"
#include "diagrams/qfr_rendering.h"
#include "diagrams/stiff_rendering.h"
#include "diagrams/tas_rendering.h"
#include "diagrams/text_metrics.h"
#include "diagrams/vector_export.h"
#include "tests/support/generated_analyses.h"
#include "tests/support/reference_analyses.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <unordered_map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace varonite;

namespace {

Diagram diagram_of(const QString& type) { return Diagram(DiagramFields{.id = "d", .diagram_type = type}); }

using testing_support::boxed;
using testing_support::pettijohn_auto_config;

struct Family {
    std::string name;
    std::function<std::unique_ptr<RenderedDiagram>(std::span<const SamplePtr>)> render;
};

std::vector<Family> named_families()
{
    std::vector<Family> out = {
        {"TAS", [](auto xs) { return boxed(render_tas_diagram(diagram_of("TAS"), {.samples = xs})); }},
        {"AFM", [](auto xs) { return boxed(render_afm_diagram(diagram_of("AFM"), {.samples = xs})); }},
        {"QAPF", [](auto xs) { return boxed(render_qap_diagram(diagram_of(QAP_DIAGRAM_TYPE), {.samples = xs})); }},
        {"QFR Folk", [](auto xs) { return boxed(render_qfr_diagram(diagram_of(QFR_DIAGRAM_TYPE), {.samples = xs})); }},
        {"QFR Pettijohn",
         [](auto xs) {
             return boxed(render_qfr_diagram(diagram_of(QFR_DIAGRAM_TYPE),
                                             {.config = &pettijohn_auto_config(), .samples = xs}));
         }},
        {"Pearce 2008",
         [](auto xs) { return boxed(render_pearce_diagram(diagram_of(PEARCE_NB_YB_TH_YB_TYPE), {.samples = xs})); }},
        {"Stiff", [](auto xs) { return boxed(render_stiff_diagram(diagram_of(STIFF_DIAGRAM_TYPE), {.samples = xs})); }},
    };
    const std::pair<const char*, QString> matrices[] = {{"Whalen 1987", WHALEN_1987_MATRIX_TYPE},
                                                        {"Frost 2001", FROST_2001_MATRIX_TYPE},
                                                        {"Frost & Frost 2008", FROST_FROST_2008_MATRIX_TYPE},
                                                        {"Pearce 1984", PEARCE_1984_GRANITE_MATRIX_TYPE}};
    for (const auto& [name, type] : matrices)
        out.push_back({name, [type](auto xs) {
                           return boxed(render_matrix_xy_diagram(diagram_of(type), {.samples = xs}));
                       }});
    for (const OfficialTemplateDefinition& definition : official_template_definitions()) {
        const QString type = definition.diagram_type;
        out.push_back({definition.resource_name.section(u'.', 0, 0).toStdString(), [type](auto xs) {
                           const CustomDiagramTemplate loaded = load_official_template(type);
                           return boxed(render_custom_template_diagram(diagram_of(CUSTOM_TEMPLATE_DIAGRAM_TYPE),
                                                                       loaded, {.samples = xs}));
                       }});
    }
    return out;
}

// The generated analyses with their titanium in ppm beside the oxide, as the trace
// element diagrams read it.
std::vector<SamplePtr> with_titanium(const std::vector<SamplePtr>& samples)
{
    std::vector<SamplePtr> out;
    out.reserve(samples.size());
    for (const SamplePtr& sample : samples) {
        Sample s = *sample;
        const auto oxide = s.chemistry.find(QStringLiteral("TiO2"));
        if (oxide != s.chemistry.end()) s.chemistry.insert_or_assign(QStringLiteral("Ti"), oxide->second * 5995.0);
        out.push_back(make_sample(std::move(s)));
    }
    return out;
}

// The names of the fields and series: the haloed texts, the keys to numbers left out.
bool is_name(const RenderText& text)
{
    return text.halo && !is_legend_kind(text.kind) && !text.text.trimmed().isEmpty() &&
           !text.kind.endsWith(QLatin1String("_key"));
}

// The box of the letters as the drawing family prints them, turned with the text.
LabelBox letters_box(const RenderText& text)
{
    const Rect r = anchored_text_bounds(text, text.position, drawn_text_extent(text));
    LabelBox box{Point{r.left, r.top}, Point{r.right, r.top}, Point{r.right, r.bottom}, Point{r.left, r.bottom}};
    if (text.rotation == 0.0) return box;
    const double a = text.rotation * 3.141592653589793 / 180.0;
    for (Point& p : box) {
        const double dx = p.x - text.position.x, dy = p.y - text.position.y;
        p = {text.position.x + dx * std::cos(a) - dy * std::sin(a), text.position.y + dx * std::sin(a) + dy * std::cos(a)};
    }
    return box;
}

// The ink and, where it is opaque, the halo of a name.
LabelBox drawn_box(const RenderText& text)
{
    const double halo = text.halo && text.halo_opacity >= 1.0 ? text_halo_width(text.font_size) / 2.0 : 0.0;
    return grown_label_box(letters_box(text), halo);
}

// The lines a name must not sit on: every line and polyline of the plot but the grid,
// the legend's and the casings.
std::vector<LabelSegment> boundaries(const RenderedDiagram& rendered)
{
    return label_segments(rendered, [](const QString& kind) {
        return !is_legend_kind(kind) && !kind.contains(QLatin1String("grid")) && !kind.endsWith(QLatin1String("_casing")) &&
               !kind.contains(QLatin1String("leader"));
    });
}

// The markers filed by cells, so that a box asks only those near it.
class Markers {
public:
    explicit Markers(const RenderedDiagram& rendered) : _all(label_markers(rendered.points))
    {
        for (std::size_t i = 0; i < _all.size(); ++i) {
            const Point c = _all[i].centre;
            if (!std::isfinite(c.x) || !std::isfinite(c.y)) continue;
            _cells[key(cell(c.x), cell(c.y))].push_back(i);
            _reach = std::max(_reach, _all[i].radius);
        }
    }
    const std::vector<LabelMarker>& all() const { return _all; }
    // The markers whose disc may meet the rectangle.
    template <typename Visit>
    void near(double left, double top, double right, double bottom, Visit visit) const
    {
        for (long y = cell(top - _reach); y <= cell(bottom + _reach); ++y)
            for (long x = cell(left - _reach); x <= cell(right + _reach); ++x) {
                const auto found = _cells.find(key(x, y));
                if (found == _cells.end()) continue;
                for (std::size_t i : found->second) visit(i, _all[i]);
            }
    }
    // Whether the box covers any marker at all, asking until one is found.
    bool covers(const LabelBox& box) const
    {
        double l = INFINITY, t = INFINITY, r = -INFINITY, b = -INFINITY;
        for (const Point& p : box) {
            l = std::min(l, p.x);
            t = std::min(t, p.y);
            r = std::max(r, p.x);
            b = std::max(b, p.y);
        }
        for (long y = cell(t - _reach); y <= cell(b + _reach); ++y)
            for (long x = cell(l - _reach); x <= cell(r + _reach); ++x) {
                const auto found = _cells.find(key(x, y));
                if (found == _cells.end()) continue;
                for (std::size_t i : found->second)
                    if (marker_cover(box, _all[i]) > 0.0) return true;
            }
        return false;
    }
    double cover(const LabelBox& box) const
    {
        double total = 0.0;
        near_box(box, [&](std::size_t, const LabelMarker& m) { total += marker_cover(box, m); });
        return total;
    }
    template <typename Visit>
    void near_box(const LabelBox& box, Visit visit) const
    {
        double l = INFINITY, t = INFINITY, r = -INFINITY, b = -INFINITY;
        for (const Point& p : box) {
            l = std::min(l, p.x);
            t = std::min(t, p.y);
            r = std::max(r, p.x);
            b = std::max(b, p.y);
        }
        near(l, t, r, b, visit);
    }

private:
    static constexpr double CELL = 8.0;
    static long cell(double v) { return static_cast<long>(std::floor(v / CELL)); }
    static long long key(long x, long y) { return static_cast<long long>(x) * 1000003LL + y; }
    std::vector<LabelMarker> _all;
    std::unordered_map<long long, std::vector<std::size_t>> _cells;
    double _reach = 0.0;
};

struct NameOverData {
    std::string name;
    double worst = 0.0;      // the largest share of one marker it hides
    bool room = false;       // its field has a place where it would cover no marker
};

struct Survey {
    int hidden = 0;   // markers half or more under names
    int quarter = 0;  // a quarter or more
    std::vector<NameOverData> over;  // names over a quarter of a marker or more
    std::vector<std::string> astray;  // names on a boundary or beside their field
    int over_with_room() const
    {
        return static_cast<int>(std::ranges::count_if(over, [](const NameOverData& n) { return n.room; }));
    }
};

// Whether the bounds of the two point sets meet: the cheap test before the exact one.
bool bounds_meet(std::initializer_list<Point> a, std::initializer_list<Point> b)
{
    auto bounds = [](std::initializer_list<Point> ps) {
        Rect r{INFINITY, INFINITY, -INFINITY, -INFINITY};
        for (const Point& p : ps) r = {std::min(r.left, p.x), std::min(r.top, p.y), std::max(r.right, p.x), std::max(r.bottom, p.y)};
        return r;
    };
    const Rect x = bounds(a), y = bounds(b);
    return x.left <= y.right && y.left <= x.right && x.top <= y.bottom && y.top <= x.bottom;
}

bool crosses_any(const LabelBox& box, const std::vector<LabelSegment>& lines)
{
    return std::ranges::any_of(lines, [&](const LabelSegment& s) {
        return bounds_meet({box[0], box[1], box[2], box[3]}, {s.start, s.end}) && label_box_crosses(box, s);
    });
}

bool open_segments_cross(Point a, Point b, Point c, Point d)
{
    auto side = [](Point o, Point p, Point q) { return (p.x - o.x) * (q.y - o.y) - (p.y - o.y) * (q.x - o.x); };
    const double d1 = side(c, d, a), d2 = side(c, d, b), d3 = side(a, b, c), d4 = side(a, b, d);
    return ((d1 > 0) != (d2 > 0)) && d1 != 0 && d2 != 0 && ((d3 > 0) != (d4 > 0)) && d3 != 0 && d4 != 0;
}

// Whether the name has a place in its field (reached from where it stands without
// crossing a line) where its drawn box crosses no line, meets no other text and covers
// no marker: a coarse scan of the plot.
std::optional<Point> room_in_field(const RenderedDiagram& rendered, std::size_t index,
                                   const std::vector<LabelSegment>& lines, const Markers& markers)
{
    RenderText moved = rendered.texts[index];
    const Point from = moved.position;
    // A matrix's names keep to their own panel.
    Rect plot = rendered.plot_area;
    if (const auto* matrix = dynamic_cast<const RenderedMatrixXYDiagram*>(&rendered))
        for (const RenderedMatrixPanel& panel : matrix->panels)
            if (from.x >= panel.plot_area.left && from.x <= panel.plot_area.right && from.y >= panel.plot_area.top &&
                from.y <= panel.plot_area.bottom)
                plot = panel.plot_area;
    // A boundary that stops short of every other line and of the frame (a curve ending
    // inside a triangle) ends its field with it: the field stops at the line's straight
    // continuation beyond that free end.
    std::vector<LabelSegment> continuations;
    auto near_point = [](Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y) < 0.5; };
    const double far = 2.0 * (plot.width() + plot.height());
    for (const LabelSegment& line : lines)
        for (const auto& [end, other] : {std::pair{line.start, line.end}, std::pair{line.end, line.start}}) {
            const bool on_frame = std::abs(end.x - plot.left) < 1.0 || std::abs(end.x - plot.right) < 1.0 ||
                                  std::abs(end.y - plot.top) < 1.0 || std::abs(end.y - plot.bottom) < 1.0;
            const int meeting = static_cast<int>(std::ranges::count_if(lines, [&](const LabelSegment& o) {
                return near_point(o.start, end) || near_point(o.end, end);
            }));
            const double length = std::hypot(end.x - other.x, end.y - other.y);
            if (on_frame || meeting != 1 || !(length > 0.0)) continue;
            continuations.push_back(
                {end, {end.x + (end.x - other.x) / length * far, end.y + (end.y - other.y) / length * far}});
        }
    auto passes_close = [&](Point a, Point b) {
        return std::ranges::any_of(continuations,
                                   [&](const LabelSegment& ray) { return open_segments_cross(a, b, ray.start, ray.end); });
    };
    std::vector<LabelBox> others;
    for (std::size_t i = 0; i < rendered.texts.size(); ++i)
        if (i != index && !rendered.texts[i].text.trimmed().isEmpty() && !is_legend_kind(rendered.texts[i].kind))
            others.push_back(letters_box(rendered.texts[i]));
    constexpr double STEP = 3.0;
    for (double y = plot.top; y <= plot.bottom; y += STEP)
        for (double x = plot.left; x <= plot.right; x += STEP) {
            moved.position = {x, y};
            moved.halo_opacity = 1.0;
            const LabelBox box = drawn_box(moved);
            // Room to spare, not a pinhole between markers or against the frame that
            // one step further misses.
            if (!std::ranges::all_of(grown_label_box(box, 2.0), [&](const Point& p) {
                    return p.x >= plot.left && p.x <= plot.right && p.y >= plot.top && p.y <= plot.bottom;
                }))
                continue;
            if (markers.covers(grown_label_box(box, 2.0))) continue;
            // The placer keeps half a unit clear of lines and texts.
            const LabelBox padded = grown_label_box(box, 0.6);
            if (std::ranges::any_of(others, [&](const LabelBox& o) { return label_boxes_overlap(padded, o); }))
                continue;
            if (std::ranges::any_of(lines, [&](const LabelSegment& s) {
                    return bounds_meet({from, moved.position}, {s.start, s.end}) &&
                           open_segments_cross(from, moved.position, s.start, s.end);
                }))
                continue;
            if (crosses_any(padded, lines)) continue;
            if (passes_close(from, moved.position)) continue;
            return moved.position;
        }
    return std::nullopt;
}

bool field_has_room(const RenderedDiagram& rendered, std::size_t index, const std::vector<LabelSegment>& lines,
                    const Markers& markers)
{
    return room_in_field(rendered, index, lines, markers).has_value();
}

Survey survey(const RenderedDiagram& rendered, bool look_for_room)
{
    Survey out;
    const Markers markers(rendered);
    const std::vector<LabelSegment> lines = boundaries(rendered);
    std::vector<double> covered(markers.all().size(), 0.0);
    for (std::size_t t = 0; t < rendered.texts.size(); ++t) {
        const RenderText& text = rendered.texts[t];
        if (!is_name(text)) continue;
        const LabelBox box = drawn_box(text);
        double worst = 0.0;
        markers.near_box(box, [&](std::size_t i, const LabelMarker& m) {
            const double share = marker_cover(box, m);
            covered[i] += share;
            worst = std::max(worst, share);
        });
        if (crosses_any(letters_box(text), lines)) out.astray.push_back(single_line_label(text.text).toStdString());
        if (worst >= 0.25) {
            NameOverData n{single_line_label(text.text).toStdString(), worst, false};
            if (look_for_room) n.room = field_has_room(rendered, t, lines, markers);
            out.over.push_back(n);
        }
    }
    for (double c : covered) {
        if (c >= 0.5) ++out.hidden;
        if (c >= 0.25) ++out.quarter;
    }
    return out;
}


// ---- Boundaries and texts over the data ----------------------------------------------

double polyline_length(const PointList& points)
{
    double length = 0.0;
    for (std::size_t i = 1; i < points.size(); ++i)
        length += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    return length;
}

struct BoundaryShare {
    std::string kind;
    double whole = 0.0;  // the casing's length over no markers
    double kept = 0.0;   // what the markers leave of it
};

// Each boundary drawn over the markers, with the share of its casing that stands clear
// of the markers around it, as the writers draw it.
std::vector<BoundaryShare> boundary_shares(const RenderedDiagram& rendered)
{
    std::vector<BoundaryShare> out;
    if (!draws_line_casings(rendered)) return out;
    const CasingGaps gaps(rendered);
    for (const RenderLine& line : rendered.lines) {
        if (!line.above_samples || is_legend_kind(line.kind)) continue;
        const RenderLine whole = line_casing(line, rendered.background_color);
        BoundaryShare share{line.kind.toStdString(), std::hypot(whole.end.x - whole.start.x, whole.end.y - whole.start.y)};
        for (const RenderLine& piece : casing_pieces(line, rendered.background_color, gaps))
            share.kept += std::hypot(piece.end.x - piece.start.x, piece.end.y - piece.start.y);
        out.push_back(share);
    }
    for (const RenderPolyline& line : rendered.polylines) {
        if (!line.above_samples) continue;
        BoundaryShare share{line.kind.toStdString(),
                            polyline_length(line_casing(line, rendered.background_color).points)};
        for (const RenderPolyline& piece : casing_pieces(line, rendered.background_color, gaps))
            share.kept += polyline_length(piece.points);
        out.push_back(share);
    }
    return out;
}

// A note on the figure: a blank panel's, an omission count's, a file's.
bool is_note(const RenderText& text)
{
    return text.kind.contains(QLatin1String("note")) || text.kind.contains(QLatin1String("omission"));
}

// The pairs of texts where a name or a note meets another text: the letters of one
// under the other's letters or opaque halo.
std::vector<std::string> texts_meeting(const RenderedDiagram& rendered)
{
    std::vector<std::string> out;
    std::vector<std::size_t> shown;
    for (std::size_t i = 0; i < rendered.texts.size(); ++i) {
        const RenderText& text = rendered.texts[i];
        if (!text.text.trimmed().isEmpty() && !is_legend_kind(text.kind) && !is_screen_only_kind(text.kind))
            shown.push_back(i);
    }
    for (std::size_t a = 0; a < shown.size(); ++a)
        for (std::size_t b = a + 1; b < shown.size(); ++b) {
            const RenderText& x = rendered.texts[shown[a]];
            const RenderText& y = rendered.texts[shown[b]];
            if (!is_name(x) && !is_name(y) && !is_note(x) && !is_note(y)) continue;
            if (label_boxes_overlap(letters_box(x), drawn_box(y)) || label_boxes_overlap(drawn_box(x), letters_box(y)))
                out.push_back("\"" + single_line_label(x.text).toStdString() + "\" meets \"" +
                              single_line_label(y.text).toStdString() + "\"");
        }
    return out;
}

}  // namespace

TEST(NamesBesideData, Survey)
{
    if (qEnvironmentVariableIsEmpty("VARONITE_NAME_COVER_SURVEY")) GTEST_SKIP() << "set VARONITE_NAME_COVER_SURVEY";
    set_official_template_directory(QStringLiteral(VARONITE_SOURCE_DIR "/custom_templates/official_templates"));
    const std::vector<std::pair<std::string, std::vector<SamplePtr>>> sets = {
        {"reference", testing_support::reference_analyses()},
        {"500", testing_support::generated_analyses(500)},
        {"10,000", testing_support::generated_analyses(10000)},
        {"100,000", testing_support::generated_analyses(100000)}};
    std::printf("family | set | hidden | quarter | names over markers with room | names on a line\n");
    std::vector<int> hidden(sets.size()), quarter(sets.size()), room(sets.size());
    for (const Family& family : named_families()) {
        for (std::size_t k = 0; k < sets.size(); ++k) {
            const Survey s = survey(*family.render(sets[k].second), true);
            hidden[k] += s.hidden;
            quarter[k] += s.quarter;
            room[k] += s.over_with_room();
            std::string names;
            for (const NameOverData& n : s.over)
                if (n.room) names += " \"" + n.name + "\"";
            std::string astray;
            for (const std::string& n : s.astray) astray += " \"" + n + "\"";
            std::printf("%s | %s | %d | %d | %d%s | %s\n", family.name.c_str(), sets[k].first.c_str(), s.hidden,
                        s.quarter, s.over_with_room(), names.c_str(), astray.c_str());
        }
    }
    for (std::size_t k = 0; k < sets.size(); ++k)
        std::printf("all | %s | %d | %d | %d\n", sets[k].first.c_str(), hidden[k], quarter[k], room[k]);
    set_official_template_directory(QString());
}

// Over 500 and 10,000 analyses, on every family that names its fields: no name sits on
// a boundary, an axis or a tick, and none hides half of a marker or more while its
// field has a free place for it; no name or note meets another text; and every
// boundary drawn over the markers keeps most of its casing, so that it still reads
// over the cloud.
TEST(NamesBesideData, EveryFamilyKeepsItsNamesInTheirFieldsAndBesideTheData)
{
    set_official_template_directory(QStringLiteral(VARONITE_SOURCE_DIR "/custom_templates/official_templates"));
    for (int count : {500, 10000}) {
        const std::vector<SamplePtr> samples = testing_support::generated_analyses(count);
        for (const Family& family : named_families()) {
            SCOPED_TRACE(family.name + " at " + std::to_string(count));
            const std::unique_ptr<RenderedDiagram> rendered = family.render(samples);
            const Survey s = survey(*rendered, false);
            for (const std::string& name : s.astray) ADD_FAILURE() << "\"" << name << "\" sits on a line";
            for (const std::string& meeting : texts_meeting(*rendered)) ADD_FAILURE() << meeting;
            // The boundaries keep their casings over the cloud: each along seven tenths
            // of it or more (a marker alone on it still opens it, which on a short line
            // is a good part of it), all of them together along most of their length.
            double whole = 0.0, kept = 0.0;
            for (const BoundaryShare& share : boundary_shares(*rendered)) {
                whole += share.whole;
                kept += share.kept;
                if (share.whole > 0.0) {
                    EXPECT_GE(share.kept / share.whole, 0.7) << share.kind << " of " << share.whole << " units";
                }
            }
            if (whole > 0.0) {
                EXPECT_GE(kept / whole, count < 10000 ? 0.85 : 0.95);
            }
            const Markers markers(*rendered);
            const std::vector<LabelSegment> lines = boundaries(*rendered);
            for (std::size_t t = 0; t < rendered->texts.size(); ++t) {
                const RenderText& text = rendered->texts[t];
                if (!is_name(text)) continue;
                // A reference composition's name stays beside its point.
                if (text.kind == QLatin1String("pearce_template_label") &&
                    text.annotation_id != QLatin1String("morb_oib_array"))
                    continue;
                double worst = 0.0;
                const LabelBox box = drawn_box(text);
                markers.near_box(box, [&](std::size_t, const LabelMarker& m) {
                    worst = std::max(worst, marker_cover(box, m));
                });
                if (worst < 0.5) continue;
                const std::optional<Point> room = room_in_field(*rendered, t, lines, markers);
                EXPECT_FALSE(room) << "\"" << single_line_label(text.text).toStdString() << "\" at "
                                   << text.position.x << ", " << text.position.y << " hides " << worst * 100.0
                                   << " % of a marker while its field has room at " << room->x << ", " << room->y;
            }
        }
    }
    set_official_template_directory(QString());
}

// With VARONITE_NAME_PICTURES_DIR naming a folder, every family's figure over 10,000
// generated analyses is written there as SVG, to be looked at.
TEST(NamesBesideData, Pictures)
{
    const QString folder = qEnvironmentVariable("VARONITE_NAME_PICTURES_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "set VARONITE_NAME_PICTURES_DIR";
    set_official_template_directory(QStringLiteral(VARONITE_SOURCE_DIR "/custom_templates/official_templates"));
    const int count = qEnvironmentVariableIntValue("VARONITE_NAME_PICTURES_COUNT");
    const std::vector<SamplePtr> samples = with_titanium(testing_support::generated_analyses(count > 0 ? count : 10000));
    for (const Family& family : named_families()) {
        QString file = QString::fromStdString(family.name);
        file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
        const std::unique_ptr<RenderedDiagram> rendered = family.render(samples);
        QFile out(folder + u'/' + file + QStringLiteral(".svg"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(rendered_svg_document(*rendered, {12.0, 9.2}));
    }
    set_official_template_directory(QString());
}

namespace {

// The share of the name's letters inside the outline.
double letters_inside(const RenderText& text, const PointList& outline)
{
    const LabelBox box = letters_box(text);
    int in = 0, all = 0;
    for (int i = 0; i <= 20; ++i)
        for (int j = 0; j <= 6; ++j) {
            const double u = i / 20.0, v = j / 6.0;
            const Point top{box[0].x + (box[1].x - box[0].x) * u, box[0].y + (box[1].y - box[0].y) * u};
            const Point bottom{box[3].x + (box[2].x - box[3].x) * u, box[3].y + (box[2].y - box[3].y) * u};
            const Point p{top.x + (bottom.x - top.x) * v, top.y + (bottom.y - top.y) * v};
            bool inside = false;
            for (std::size_t a = 0, b = outline.size() - 1; a < outline.size(); b = a++)
                if ((outline[a].y > p.y) != (outline[b].y > p.y) &&
                    p.x < outline[b].x + (p.y - outline[b].y) * (outline[a].x - outline[b].x) / (outline[a].y - outline[b].y))
                    inside = !inside;
            ++all;
            in += inside;
        }
    return static_cast<double>(in) / all;
}

}  // namespace

// A template's name over dense data keeps most of its letters inside the field it
// names: over 10,000 analyses (with VARONITE_NAME_COVER_SURVEY, 100,000 too).
TEST(NamesBesideData, TemplateNamesKeepMostOfTheirLettersInTheirFields)
{
    set_official_template_directory(QStringLiteral(VARONITE_SOURCE_DIR "/custom_templates/official_templates"));
    // Names whose field's id is not their own.
    const std::unordered_map<QString, QString> field_of = {
        {"label-adakites", "field-adakites"},
        {"label-quartz-diorite-granodiorite", "field-quartz-diorite"},
        {"label-gabbro-lower", "field-gabbro"},
        {"label-gabbro-upper", "field-gabbro"},
        {"label-syeno-diorite", "field-syenodiorite"},
        {"label-syenite-upper-right", "field-syenite"},
        {"label-syenite-central", "field-syenite"},
    };
    std::vector<int> counts{10000};
    if (!qEnvironmentVariableIsEmpty("VARONITE_NAME_COVER_SURVEY")) counts.push_back(100000);
    for (int count : counts) {
        const std::vector<SamplePtr> samples = with_titanium(testing_support::generated_analyses(count));
        for (const OfficialTemplateDefinition& definition : official_template_definitions()) {
            SCOPED_TRACE(definition.resource_name.toStdString() + " at " + std::to_string(count));
            const CustomDiagramTemplate loaded = load_official_template(definition.diagram_type);
            const RenderedCustomTemplateDiagram rendered =
                render_custom_template_diagram(diagram_of(CUSTOM_TEMPLATE_DIAGRAM_TYPE), loaded, {.samples = samples});
            std::unordered_map<QString, const RenderPolygon*> fields;
            for (const RenderPolygon& polygon : rendered.polygons) fields[polygon.annotation_id] = &polygon;
            for (const RenderText& text : rendered.texts) {
                if (text.kind != QLatin1String("custom_template_text") || !text.annotation_id.startsWith(u"label-"))
                    continue;
                // Pearce & Norry print their names beside the fields.
                if (definition.resource_name.startsWith(u"pearce_norry_1979")) continue;
                const auto mapped = field_of.find(text.annotation_id);
                const auto field = fields.find(mapped != field_of.end() ? mapped->second
                                                                        : QStringLiteral("field-") + text.annotation_id.mid(6));
                if (field == fields.end()) continue;
                const double share = letters_inside(text, field->second->points);
                EXPECT_GE(share, 0.5) << "\"" << single_line_label(text.text).toStdString() << "\" has "
                                      << share * 100.0 << " % of its letters in its field";
            }
        }
    }
    set_official_template_directory(QString());
}

// Pearce (1996)'s fields are drawn as fills, and at Nb/Y = 50 the fill of "phonolite"
// and "tephriphonolite" ends with no line: filled with analyses, those fields still keep
// their names inside them, never in the free room beyond the fill's edge.
TEST(NamesBesideData, ATemplateNameStaysInItsFieldWhereItsEdgeIsNotDrawn)
{
    set_official_template_directory(QStringLiteral(VARONITE_SOURCE_DIR "/custom_templates/official_templates"));
    std::vector<SamplePtr> samples;
    for (int i = 0; i < 70; ++i)
        for (int j = 0; j < 70; ++j) {
            const double nb_y = 3.0 * std::pow(50.0 / 3.0, i / 69.0);
            const double zr_ti = 0.02 * std::pow(100.0, j / 69.0);
            Sample s;
            s.sample_id = QStringLiteral("f%1-%2").arg(i).arg(j);
            s.name = s.sample_id;
            s.chemistry = {{"Nb", 10.0 * nb_y}, {"Y", 10.0}, {"Zr", 10000.0 * zr_ti}, {"Ti", 10000.0}};
            samples.push_back(make_sample(std::move(s)));
        }
    const CustomDiagramTemplate loaded = load_official_template(PEARCE_1996_NB_Y_ZR_TI_TYPE);
    const RenderedCustomTemplateDiagram rendered =
        render_custom_template_diagram(diagram_of(CUSTOM_TEMPLATE_DIAGRAM_TYPE), loaded, {.samples = samples});
    std::unordered_map<QString, const RenderPolygon*> fields;
    for (const RenderPolygon& polygon : rendered.polygons) fields[polygon.annotation_id] = &polygon;
    int checked = 0;
    for (const RenderText& text : rendered.texts) {
        if (text.annotation_id != u"label-phonolite" && text.annotation_id != u"label-tephriphonolite") continue;
        const auto field = fields.find(QStringLiteral("field-") + text.annotation_id.mid(6));
        ASSERT_NE(field, fields.end());
        ++checked;
        EXPECT_GE(letters_inside(text, field->second->points), 0.9) << single_line_label(text.text).toStdString();
    }
    EXPECT_EQ(checked, 2);
    set_official_template_directory(QString());
}

namespace {

// A dozen sandstones' frameworks (Q, Fsp, R, Matrix in %) across Folk's and
// Pettijohn's fields, several where the names are asked to stand.
std::vector<SamplePtr> dozen_sandstones()
{
    const std::array<std::array<double, 4>, 12> frameworks{{{97, 2, 1, 3},
                                                            {88, 9, 3, 4},
                                                            {84, 2, 14, 5},
                                                            {80, 5, 15, 8},
                                                            {60, 30, 10, 6},
                                                            {55, 10, 35, 5},
                                                            {40, 38, 22, 10},
                                                            {35, 22, 43, 12},
                                                            {75, 12.5, 12.5, 5},
                                                            {30, 55, 15, 8},
                                                            {86, 7, 7, 20},
                                                            {62, 6, 32, 25}}};
    std::vector<SamplePtr> out;
    for (std::size_t i = 0; i < frameworks.size(); ++i) {
        Sample s;
        s.sample_id = QStringLiteral("S%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        s.name = s.sample_id;
        const auto& [q, f, r, m] = frameworks[i];
        s.chemistry = {{"Q", q}, {"Fsp", f}, {"R", r}, {"Matrix", m}};
        out.push_back(make_sample(std::move(s)));
    }
    return out;
}

}  // namespace

// On the reference analyses (with a dozen sandstones), every family that names its
// fields puts its names where they cover no analysis: a small set leaves room enough.
TEST(NamesBesideData, NamesOnTheReferenceSetCoverNoAnalysis)
{
    set_official_template_directory(QStringLiteral(VARONITE_SOURCE_DIR "/custom_templates/official_templates"));
    std::vector<SamplePtr> samples = with_titanium(testing_support::reference_analyses());
    for (const SamplePtr& s : dozen_sandstones()) samples.push_back(s);
    for (const Family& family : named_families()) {
        SCOPED_TRACE(family.name);
        const std::unique_ptr<RenderedDiagram> rendered = family.render(samples);
        const Markers markers(*rendered);
        for (const RenderText& text : rendered->texts) {
            if (!is_name(text)) continue;
            const LabelBox box = drawn_box(text);
            markers.near_box(box, [&](std::size_t, const LabelMarker& m) {
                const double share = marker_cover(box, m);
                EXPECT_EQ(share, 0.0) << "\"" << single_line_label(text.text).toStdString() << "\" covers "
                                      << share * 100.0 << " % of the analysis at " << m.centre.x << ", " << m.centre.y;
            });
        }
        for (const std::string& meeting : texts_meeting(*rendered)) ADD_FAILURE() << meeting;
        const QString folder = qEnvironmentVariable("VARONITE_NAME_PICTURES_DIR");
        if (!folder.isEmpty()) {
            QString file = QString::fromStdString(family.name);
            file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
            QFile out(folder + QStringLiteral("/reference_") + file + QStringLiteral(".svg"));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(rendered_svg_document(*rendered, {12.0, 9.2}));
        }
    }
    set_official_template_directory(QString());
}
