// Layout, panel frames and the renderer of the matrix XY diagrams.

#include "core/diagram/diagram.h"
#include "core/errors.h"
#include "core/text_utils.h"
#include "diagrams/annotation_rendering.h"
#include "diagrams/empty_notes.h"
#include "diagrams/export_progress.h"
#include "diagrams/label_placement.h"
#include "diagrams/legend_rendering.h"
#include "diagrams/made_tooltips.h"
#include "diagrams/matrix_xy_rendering.h"
#include "diagrams/small_figure_text.h"
#include "diagrams/text_metrics.h"
#include "diagrams/tick_layout.h"
#include "geochem/frost.h"
#include "geochem/pearce_granite.h"
#include "geochem/whalen.h"

#include <QSet>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <optional>
#include <span>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace varonite {

// ---- Layout ----------------------------------------------------------------------------

double matrix_tick_label_padding(double font_size)
{
    return std::max(4.0, 0.25 * points_to_display_units(font_size));
}

double matrix_axis_label_padding(double font_size)
{
    return std::max(6.0, 0.35 * points_to_display_units(font_size));
}

double matrix_text_height(double font_size) { return 1.35 * points_to_display_units(font_size); }

double matrix_estimated_tick_label_width(double font_size, int max_characters)
{
    return points_to_display_units(font_size) * 0.62 * max_characters;
}

double matrix_tick_label_width(std::span<const double> values, double font_size)
{
    qsizetype characters = values.empty() ? 1 : 0;
    for (double value : values) characters = std::max(characters, format_tick_label(value).size());
    return matrix_estimated_tick_label_width(font_size, static_cast<int>(characters));
}

namespace {

struct Blocks {
    double tick_length;
    double tick_padding;
    double title_padding;
    double tick_extent;
    double title_extent;
    double y_text_block;
    double x_text_block;
    double x_tick_block;
};

Blocks layout_blocks(const DiagramStyle& style, int y_tick_characters)
{
    Blocks b{};
    b.tick_length = std::max(4.0, style.major_tick_length);
    b.tick_padding = matrix_tick_label_padding(style.tick_label_font_size);
    b.title_padding = matrix_axis_label_padding(style.axis_title_font_size);
    b.tick_extent = matrix_text_height(style.tick_label_font_size);
    b.title_extent = matrix_text_height(style.axis_title_font_size);
    const double y_tick_width =
        matrix_estimated_tick_label_width(style.tick_label_font_size, std::max(7, y_tick_characters));
    b.y_text_block = b.tick_length + b.tick_padding + y_tick_width + b.title_padding + b.title_extent;
    b.x_text_block = b.tick_length + b.tick_padding + b.tick_extent + b.title_padding + b.title_extent;
    b.x_tick_block = b.tick_length + b.tick_padding + b.tick_extent;
    return b;
}

}  // namespace

Rect matrix_plot_area(double width, double height, const DiagramStyle& diagram_style, int y_tick_characters)
{
    const Blocks b = layout_blocks(diagram_style, y_tick_characters);
    double left = std::max(0.08 * width, b.y_text_block + 10.0);
    double top = std::max(0.06 * height, 0.45 * b.tick_extent + 4.0);
    double right = width - std::max(0.04 * width, 0.5 * b.tick_extent + 8.0);
    double bottom = height - std::max(0.10 * height, b.x_text_block + 10.0);
    const double min_inner_width = 0.45 * width;
    const double min_inner_height = 0.45 * height;
    if (right - left < min_inner_width) {
        const double centre = (left + right) / 2.0;
        left = centre - min_inner_width / 2.0;
        right = centre + min_inner_width / 2.0;
    }
    if (bottom - top < min_inner_height) {
        const double centre = (top + bottom) / 2.0;
        top = centre - min_inner_height / 2.0;
        bottom = centre + min_inner_height / 2.0;
    }
    return Rect{left, top, right, bottom};
}

bool matrix_panel_titles_own_x(std::span<const MatrixPanel* const> panels, std::size_t index, int columns)
{
    const std::size_t step = static_cast<std::size_t>(std::max(1, columns));
    std::size_t foot = index;
    while (foot + step < panels.size()) foot += step;
    return foot == index || panels[index]->x_variable != panels[foot]->x_variable;
}

std::vector<Rect> matrix_panel_rects(const Rect& area, const DiagramStyle& diagram_style, int panel_count,
                                     const QString& diagram_type, int y_tick_characters, bool inner_x_titles)
{
    const auto [rows, columns] = matrix_grid_shape(panel_count, diagram_type);
    const Blocks b = layout_blocks(diagram_style, y_tick_characters);
    const double width = area.right - area.left;
    const double height = area.bottom - area.top;
    const double gap_x = columns > 1 ? std::max(0.055 * width, b.y_text_block + 8.0) : 0.0;
    double gap_y = 0.0;
    if (rows > 1) {
        const double room = diagram_type == PEARCE_1984_GRANITE_MATRIX_TYPE || inner_x_titles
                                ? b.x_tick_block + b.title_padding + b.title_extent + 8.0
                                : b.x_tick_block + 8.0;
        gap_y = std::max(0.07 * height, room);
    }
    const double panel_width = (width - gap_x * (columns - 1)) / columns;
    const double panel_height = (height - gap_y * (rows - 1)) / rows;
    std::vector<Rect> rects;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            if (static_cast<int>(rects.size()) >= panel_count) return rects;
            const double x0 = area.left + column * (panel_width + gap_x);
            const double y0 = area.top + row * (panel_height + gap_y);
            rects.push_back(Rect{x0, y0, x0 + panel_width, y0 + panel_height});
        }
    }
    return rects;
}

// ---- Panel frame -----------------------------------------------------------------------

std::vector<RenderLine> panel_lines(const Rect& plot, const XYPlotSpec& spec, const MatrixXYStyle& style,
                                    const DiagramStyle& diagram_style, double axis_width, double tick_width,
                                    double grid_width)
{
    std::vector<RenderLine> lines;
    auto x_at = [&](double v) { return data_to_scene_xy({v, spec.y_axis.minimum}, spec, plot).x; };
    auto y_at = [&](double v) { return data_to_scene_xy({spec.x_axis.minimum, v}, spec, plot).y; };
    auto add = [&lines](const char* kind, Point a, Point b, const QString& color, double width) {
        lines.push_back(RenderLine{.kind = QString::fromLatin1(kind), .start = a, .end = b, .color = color,
                                   .width = width});
    };
    if (diagram_style.show_grid) {
        for (double v : spec.x_axis.major_ticks)
            add("matrix_grid", {x_at(v), plot.top}, {x_at(v), plot.bottom}, style.grid_color, grid_width);
        for (double v : spec.y_axis.major_ticks)
            add("matrix_grid", {plot.left, y_at(v)}, {plot.right, y_at(v)}, style.grid_color, grid_width);
    }
    const bool full = diagram_style.frame_mode == FrameMode::FULL_BOX;
    add("matrix_axis", {plot.left, plot.bottom}, {plot.right, plot.bottom}, style.axis_color, axis_width);
    add("matrix_axis", {plot.left, plot.bottom}, {plot.left, plot.top}, style.axis_color, axis_width);
    if (full) {
        add("matrix_opposite_axis", {plot.left, plot.top}, {plot.right, plot.top}, style.axis_color, axis_width);
        add("matrix_opposite_axis", {plot.right, plot.bottom}, {plot.right, plot.top}, style.axis_color, axis_width);
    }
    auto ticks = [&](const std::vector<double>& xs, const std::vector<double>& ys, double length, const char* kind,
                     const char* opposite_kind) {
        for (double v : xs) {
            const auto [a, b] = tick_segment({x_at(v), plot.bottom}, {0.0, 1.0}, length, diagram_style.tick_direction);
            add(kind, a, b, style.axis_color, tick_width);
            if (full) {
                const auto [c, d] = tick_segment({x_at(v), plot.top}, {0.0, -1.0}, length, diagram_style.tick_direction);
                add(opposite_kind, c, d, style.axis_color, tick_width);
            }
        }
        for (double v : ys) {
            const auto [a, b] = tick_segment({plot.left, y_at(v)}, {-1.0, 0.0}, length, diagram_style.tick_direction);
            add(kind, a, b, style.axis_color, tick_width);
            if (full) {
                const auto [c, d] = tick_segment({plot.right, y_at(v)}, {1.0, 0.0}, length, diagram_style.tick_direction);
                add(opposite_kind, c, d, style.axis_color, tick_width);
            }
        }
    };
    ticks(spec.x_axis.major_ticks, spec.y_axis.major_ticks, diagram_style.major_tick_length, "matrix_tick",
          "matrix_opposite_tick");
    if (diagram_style.show_minor_ticks)
        ticks(axis_minor_ticks(spec.x_axis), axis_minor_ticks(spec.y_axis), diagram_style.minor_tick_length,
              "matrix_minor_tick", "matrix_opposite_minor_tick");
    return lines;
}

std::vector<RenderText> panel_texts(const Rect& plot, const XYPlotSpec& spec, const MatrixXYStyle& style,
                                    double axis_label_size, double tick_label_size, double tick_outside_extent,
                                    bool show_x_label)
{
    const double tick_padding = matrix_tick_label_padding(tick_label_size);
    const double title_padding = matrix_axis_label_padding(axis_label_size);
    const double tick_extent = matrix_text_height(tick_label_size);
    const double title_extent = matrix_text_height(axis_label_size);
    const double y_tick_width = matrix_tick_label_width(spec.y_axis.major_ticks, tick_label_size);
    const double tick_gap = tick_outside_extent + tick_padding;
    const double y_title_gap =
        tick_gap + y_tick_width + title_padding + MATRIX_Y_AXIS_LABEL_EXTRA_PADDING + title_extent / 2.0;
    const double x_title_gap = tick_gap + tick_extent + title_padding;

    std::vector<RenderText> texts;
    auto add = [&](const char* kind, const QString& text, Point position, const char* anchor, double rotation,
                   double size) {
        RenderText t;
        t.kind = QString::fromLatin1(kind);
        t.text = text;
        t.position = position;
        t.color = style.text_color;
        t.font_family = style.font_family;
        t.font_size = size;
        t.anchor = QString::fromLatin1(anchor);
        t.rotation = rotation;
        texts.push_back(std::move(t));
    };
    for (double v : spec.x_axis.major_ticks) {
        const double x = data_to_scene_xy({v, spec.y_axis.minimum}, spec, plot).x;
        add("matrix_tick_label", format_tick_label(v), {x, plot.bottom + tick_gap}, "top", 0.0, tick_label_size);
    }
    for (double v : spec.y_axis.major_ticks) {
        const double y = data_to_scene_xy({spec.x_axis.minimum, v}, spec, plot).y;
        add("matrix_tick_label", format_tick_label(v), {plot.left - tick_gap, y}, "right", 0.0, tick_label_size);
    }
    add("matrix_axis_label", spec.y_axis.label, {plot.left - y_title_gap, (plot.top + plot.bottom) / 2.0}, "center",
        -90.0, axis_label_size);
    if (show_x_label)
        add("matrix_axis_label", spec.x_axis.label, {(plot.left + plot.right) / 2.0, plot.bottom + x_title_gap}, "top",
            0.0, axis_label_size);
    return texts;
}

// ---- Renderer --------------------------------------------------------------------------

bool point_in_panel_spec(double x, double y, const XYPlotSpec& spec)
{
    return spec.x_axis.minimum <= x && x <= spec.x_axis.maximum && spec.y_axis.minimum <= y &&
           y <= spec.y_axis.maximum;
}

namespace {

// data_to_scene_xy for many points of one panel: the axis limits and spans are worked
// out once, with the same operations in the same order for each point. Limits that
// data_to_scene_xy refuses send every point to it, so the same error is raised.
class PanelSceneMapping {
public:
    PanelSceneMapping(const XYPlotSpec& spec, const Rect& plot) : _spec(spec), _plot(plot)
    {
        try {
            std::tie(_x0, _x1) = transformed_limits(spec.x_axis);
            std::tie(_y0, _y1) = transformed_limits(spec.y_axis);
        } catch (const VaroniteError&) {
            return;
        }
        _x_span = _x1 - _x0;
        _y_span = _y1 - _y0;
        _direct = _x_span != 0.0 && _y_span != 0.0;
    }

    Point operator()(Point point) const
    {
        if (!_direct) return data_to_scene_xy(point, _spec, _plot);
        const double tx = transform_axis_value(point.x, _spec.x_axis);
        const double ty = transform_axis_value(point.y, _spec.y_axis);
        return Point{_plot.left + (tx - _x0) / _x_span * (_plot.right - _plot.left),
                     _plot.bottom - (ty - _y0) / _y_span * (_plot.bottom - _plot.top)};
    }

private:
    const XYPlotSpec& _spec;
    const Rect& _plot;
    double _x0 = 0.0;
    double _x1 = 0.0;
    double _y0 = 0.0;
    double _y1 = 0.0;
    double _x_span = 0.0;
    double _y_span = 0.0;
    bool _direct = false;
};

}  // namespace

RenderPoint RenderedMatrixXYDiagram::sample_marker_point(const MatrixSampleMarker& marker, bool with_tooltip) const
{
    RenderPoint point = marker.look < sample_marker_looks.size() ? sample_marker_looks[marker.look] : RenderPoint{};
    point.kind = QStringLiteral("sample");
    point.position = marker.position;
    point.selected = marker.sample < marker_sample_selected.size() && marker_sample_selected[marker.sample];
    const Sample* sample = marker.sample < marker_samples.size() ? marker_samples[marker.sample].get() : nullptr;
    point.sample_id = sample ? sample->sample_id : QString();
    point.tooltip = QString();
    if (with_tooltip && sample && !sample_markers.empty() && &marker >= sample_markers.data() &&
        &marker < sample_markers.data() + sample_markers.size()) {
        if (const std::optional<std::size_t> at = panel_of_marker(static_cast<std::size_t>(&marker - sample_markers.data()))) {
            const MatrixPanel& panel = panels[*at].panel;
            point.tooltip = sample->name + QStringLiteral(" (") + panel.y_variable + QStringLiteral(" vs ") +
                            panel.x_variable + QStringLiteral(")");
        }
    }
    return point;
}

std::optional<std::size_t> RenderedMatrixXYDiagram::panel_of_marker(std::size_t index) const
{
    // Panels hold consecutive ranges in drawing order.
    const auto after = std::upper_bound(panels.begin(), panels.end(), index, [](std::size_t at, const RenderedMatrixPanel& p) {
        return at < p.first_marker;
    });
    if (after == panels.begin()) return std::nullopt;
    const RenderedMatrixPanel& panel = *(after - 1);
    if (index >= panel.first_marker + panel.marker_count) {
        // An empty panel may share its start with the next one: look back for the holder.
        for (auto it = after - 1; it != panels.begin();) {
            --it;
            if (index >= it->first_marker && index < it->first_marker + it->marker_count)
                return static_cast<std::size_t>(it - panels.begin());
        }
        return std::nullopt;
    }
    return static_cast<std::size_t>((after - 1) - panels.begin());
}

std::vector<QString> RenderedMatrixXYDiagram::plotted_sample_ids(std::size_t panel_index) const
{
    std::vector<QString> ids;
    if (panel_index >= panels.size()) return ids;
    const RenderedMatrixPanel& panel = panels[panel_index];
    auto id_of = [this](std::uint32_t at) {
        const Sample* sample = at < marker_samples.size() ? marker_samples[at].get() : nullptr;
        return sample ? sample->sample_id : QString();
    };
    ids.reserve(panel.plotted_samples.size() + panel.marker_count);
    for (std::uint32_t at : panel.plotted_samples) ids.push_back(id_of(at));
    for (std::size_t i = panel.first_marker; i < panel.first_marker + panel.marker_count && i < sample_markers.size(); ++i)
        ids.push_back(id_of(sample_markers[i].sample));
    return ids;
}

Point panel_data_to_scene(const RenderedMatrixPanel& panel, double x, double y)
{
    return data_to_scene_xy({x, y}, panel.spec, panel.plot_area);
}

std::optional<MatrixPanelPoint> scene_to_panel_data(const RenderedMatrixXYDiagram& rendered, const Point& scene_point)
{
    for (const RenderedMatrixPanel& panel : rendered.panels) {
        const Rect& r = panel.plot_area;
        if (!(r.left <= scene_point.x && scene_point.x <= r.right && r.top <= scene_point.y &&
              scene_point.y <= r.bottom))
            continue;
        const Point data = scene_to_data_xy(scene_point, panel.spec, panel.plot_area);
        return MatrixPanelPoint{panel.panel.id, data.x, data.y};
    }
    return std::nullopt;
}

std::optional<QString> hit_test_matrix_panel(const RenderedMatrixXYDiagram& rendered, const Point& scene_point)
{
    const std::optional<MatrixPanelPoint> hit = scene_to_panel_data(rendered, scene_point);
    if (!hit) return std::nullopt;
    return hit->panel_id;
}

const RenderedMatrixPanel* find_rendered_panel(const RenderedMatrixXYDiagram& rendered, const QString& panel_id)
{
    for (const RenderedMatrixPanel& panel : rendered.panels)
        if (panel.panel.id == panel_id) return &panel;
    return nullptr;
}

namespace {

// The canvas (10 × 7.5 cm) below which a matrix's frame shrinks with the figure.
constexpr double FULL_FRAME_WIDTH = 720.0;
constexpr double FULL_FRAME_HEIGHT = 540.0;

// The legend without any sample's own style: the look a category's samples share, so a
// category never takes the own style of whichever sample happens to come first.
class CategoryLooks final : public GroupStyleSource {
public:
    explicit CategoryLooks(const GroupStyleSource& legend) : _legend(legend) {}
    const GroupStyle* style_for(const QString& category) const override { return _legend.style_for(category); }
    bool offers_category_for_sample() const override { return _legend.offers_category_for_sample(); }
    QString category_for_sample(const Sample& sample) const override { return _legend.category_for_sample(sample); }
    bool offers_style_override_for_sample() const override { return true; }
    const SampleStyleOverride* style_override_for_sample(const Sample&) const override { return nullptr; }

private:
    const GroupStyleSource& _legend;
};

// The panel all points name and their scene positions, when every point is a
// (panel, x, y) triple of one drawn panel inside its current ranges; annotations are
// drawn whole or not at all.
std::optional<std::pair<const RenderedMatrixPanel*, PointList>> panel_points(
    const std::vector<AnnotationPoint>& points, const std::vector<RenderedMatrixPanel>& panels)
{
    if (points.empty()) return std::nullopt;
    QString panel_id;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (points[i].size() != 3) return std::nullopt;
        const QString id = annotation_text(points[i], 0);
        if (i == 0) panel_id = id;
        else if (id != panel_id) return std::nullopt;
    }
    const auto it = std::find_if(panels.begin(), panels.end(),
                                 [&](const RenderedMatrixPanel& p) { return p.panel.id == panel_id; });
    if (it == panels.end()) return std::nullopt;
    PointList scene;
    scene.reserve(points.size());
    for (const AnnotationPoint& point : points) {
        const double x = annotation_number(point, 1);
        const double y = annotation_number(point, 2);
        if (!point_in_panel_spec(x, y, it->spec)) return std::nullopt;
        scene.push_back(data_to_scene_xy({x, y}, it->spec, it->plot_area));
    }
    return std::pair{&*it, std::move(scene)};
}
// The grid counts that a panel's round ticks keep to.
struct AutomaticAxes {
    int x_count = 0;
    int y_count = 0;
};

// Each sample's category and marker are found once, not once per panel: a marker is
// a copy of its category's prototype with the sample's id and position. A sample
// with a style of its own is resolved where it is drawn.
struct SampleLook {
    int category = -1;
    bool own_marker = false;
};

// The samples a style choice infers from: the first of each category, and only when
// neither a legend nor group styles are given.
std::vector<SamplePtr> samples_to_infer_styles_from(const MatrixXYRenderOptions& options,
                                                    const std::vector<SamplePtr>& samples)
{
    std::vector<SamplePtr> first_of_category;
    if (options.group_style_source || (options.group_styles && !options.group_styles->empty()))
        return first_of_category;
    QSet<QString> seen;
    for (const SamplePtr& s : samples) {
        QString category = sample_legend_category(*s);
        if (seen.contains(category)) continue;
        seen.insert(std::move(category));
        first_of_category.push_back(s);
    }
    return first_of_category;
}

std::vector<SamplePtr> present_samples(std::span<const SamplePtr> given)
{
    std::vector<SamplePtr> samples;
    samples.reserve(given.size());
    for (const SamplePtr& s : given)
        if (s) samples.push_back(s);
    return samples;
}

// The turn, in degrees clockwise on the canvas, of the segment nearest to `p`: a name
// laid along it reads left to right (none: level).
double slope_of_nearest(const std::vector<LabelSegment>& segments, Point p)
{
    double best = INFINITY;
    double angle = 0.0;
    for (const LabelSegment& s : segments) {
        const double dx = s.end.x - s.start.x;
        const double dy = s.end.y - s.start.y;
        const double length2 = dx * dx + dy * dy;
        if (!(length2 > 0.0)) continue;
        const double t = std::clamp(((p.x - s.start.x) * dx + (p.y - s.start.y) * dy) / length2, 0.0, 1.0);
        const double distance = std::hypot(s.start.x + t * dx - p.x, s.start.y + t * dy - p.y);
        if (distance < best) {
            best = distance;
            angle = std::atan2(dy, dx) * 180.0 / std::numbers::pi;
        }
    }
    if (angle > 90.0) angle -= 180.0;
    if (angle <= -90.0) angle += 180.0;
    return angle;
}

// One render of a matrix diagram, in the order its items are drawn: the inputs with
// their defaults, the panels' ranges and layout, each panel (frame, reference lines
// and labels, samples, regression), the user's annotations, then legend and canvas.
class MatrixRender {
public:
    MatrixRender(const Diagram& diagram, const MatrixXYRenderOptions& options);
    MatrixRender(const MatrixRender&) = delete;
    MatrixRender& operator=(const MatrixRender&) = delete;

    RenderedMatrixXYDiagram run();

private:
    static const QSet<QString>& no_selection();

    // Per-panel values, reused when the cache was built for these inputs.
    const MatrixXYDataCache* data_cache();

    // The panels to draw and their ranges and ticks.
    void plan_panels();

    // The plot area, the panels' rectangles, the line and text sizes; then round ticks
    // thin out until their labels stand apart on the panel's axes.
    void lay_out_panels();

    void find_sample_looks();

    // A value names its sample's position in the cache, which holds these samples in
    // this order; anything else is found by identity.
    std::size_t look_of(const MatrixPanelValue& v);

    void reserve_markers();

    void draw_panel(std::size_t index);

    // Reference lines clipped to the panel, then their labels; a label whose anchor lies
    // outside the current ranges would be drawn over a neighbouring panel, so it is left
    // out. They keep to their fields inside the panel, clear of the lines and of each other.
    QStringList panel_columns(const QString& variable) const;
    void draw_empty_note(const MatrixPanel& panel, const Rect& plot, const MatrixPanelData& data);
    void draw_outside_note(const Rect& plot, int outside);
    void draw_references(const MatrixPanel& panel, const Rect& plot, const XYPlotSpec& spec);

    // The reference labels of every panel, placed once all panels are drawn: each
    // panel's in its own plot, all at one size.
    void place_reference_labels();
    // On a figure smaller than the default the panels shrink faster than the figure
    // (their frame texts keep their size), and the names in them shrink with the figure
    // so that they still find room, as numbers with a key where names do not.
    double reference_label_share() const
    {
        return small_figure_text_share(_canvas_width, _canvas_height, DEFAULT_FIGURE_WIDTH_CM * DISPLAY_UNITS_PER_CM,
                                       DEFAULT_FIGURE_HEIGHT_CM * DISPLAY_UNITS_PER_CM);
    }
    // A title longer than its panel's side (a long ratio beside a panel of a small
    // figure) would run past the panels beside it and off the canvas: the axis titles of
    // every panel shrink together, to the size at which the longest fits its side.
    double axis_title_share() const;

    // The samples inside the panel's ranges; gives the observations a regression fits.
    std::vector<RegressionObservation> draw_samples(std::size_t index, const MatrixPanelData& data,
                                                    RenderedMatrixPanel& rendered);

    void draw_regression(const MatrixPanel& panel, const Rect& plot, const XYPlotSpec& spec,
                         const std::vector<RegressionObservation>& observations);

    // User polygons, lines, arrows and texts in panel coordinates.
    void add_annotations();

    void finish();

    const Diagram& _diagram;
    const MatrixXYRenderOptions& _options;
    const QString _type;
    const MatrixXYConfig _default_config;
    const MatrixXYConfig& _config;
    const MatrixXYStyle _style;
    const DiagramStyle& _diagram_style;
    // The diagram style with the frame's texts and ticks at the size this figure gives
    // them (see lay_out_panels).
    DiagramStyle _frame_style;
    const QSet<QString>& _selected;
    const std::vector<SamplePtr> _samples;
    const double _text_scale;
    std::optional<MatrixXYDataCache> _fresh;
    const MatrixXYDataCache* _cache;
    const RenderStyleChoice _styles;
    const GroupStyleSource& _style_source;
    SampleMarkerResolver _markers;

    std::vector<const MatrixPanel*> _drawn;
    int _columns = 1;
    std::vector<XYPlotSpec> _specs;
    std::vector<AutomaticAxes> _automatic_axes;
    // The longest Y tick label: automatic ranges are not rounded, so a label can be
    // longer than the seven characters the layout keeps by default.
    qsizetype _y_tick_characters = 7;

    double _canvas_width = 0.0;
    double _canvas_height = 0.0;
    Rect _area{};
    std::vector<Rect> _rects;
    double _line_scale = 1.0;
    double _axis_width = 0.0;
    double _tick_width = 0.0;
    double _grid_width = 0.0;
    double _axis_label_size = 0.0;
    double _tick_label_size = 0.0;
    double _tick_outside = 0.0;
    bool _every_x_title = false;

    std::vector<SampleLook> _looks;
    std::vector<RenderPoint> _prototypes;
    // The points' look index of each prototype, unselected and selected (NO_LOOK until
    // first drawn): a million markers in a few looks are not each hashed to find theirs.
    static constexpr std::uint32_t NO_LOOK = UINT32_MAX;
    std::vector<std::uint32_t> _prototype_looks;
    // A marker's tooltip, its sample's name and its panel's pair of variables, is written
    // when read (an export writes each once); a render for the page makes none. The
    // source keeps the call's samples alive with it.
    struct MarkerTooltip {
        const Sample* sample = nullptr;
        std::uint32_t panel = 0;
    };
    std::shared_ptr<std::vector<QString>> _tooltip_tails;
    std::shared_ptr<MadeTooltips<MarkerTooltip>> _tooltips;
    std::vector<char> _category_visible;
    std::unordered_map<const Sample*, std::size_t> _position_of_sample;
    std::vector<SamplePtr> _extra_samples;  // owners of the looks past `_samples`
    // The legend needs the first drawn sample of each category, in drawing order.
    std::vector<SamplePtr> _visible_samples;

    // The reference labels of each panel and the lines they keep clear of.
    struct PanelLabels {
        Rect plot{};
        std::vector<LabelPlacementItem> items{};
        std::vector<LabelSegment> segments{};
    };
    std::vector<PanelLabels> _panel_labels;

    RenderedMatrixXYDiagram _out;
    MatrixXYOmissionSummary _summary;
};

MatrixRender::MatrixRender(const Diagram& diagram, const MatrixXYRenderOptions& options)
    : _diagram(diagram),
      _options(options),
      _type(options.diagram_type.isEmpty() ? diagram.diagram_type : options.diagram_type),
      _default_config(options.config ? MatrixXYConfig{} : default_matrix_xy_config(_type)),
      _config(options.config ? *options.config : _default_config),
      _style(options.style.value_or(MatrixXYStyle{})),
      _diagram_style(diagram.diagram_style()),
      _selected(options.selected_sample_ids ? *options.selected_sample_ids : no_selection()),
      _samples(present_samples(options.samples)),
      _text_scale(options.scale_text_for_view ? 1.0 / std::max(std::abs(options.view_scale), 1e-09) : 1.0),
      _cache(data_cache()),
      _styles(options.group_style_source, options.group_styles, samples_to_infer_styles_from(options, _samples)),
      _style_source(_styles.source()),
      _markers(_style_source)
{
}

RenderedMatrixXYDiagram MatrixRender::run()
{
    plan_panels();
    lay_out_panels();
    find_sample_looks();
    reserve_markers();
    for (std::size_t index = 0; index < _drawn.size() && index < _rects.size(); ++index) draw_panel(index);
    // Room was kept for every panel value, and the markers are those inside the ranges;
    // the record lives as long as the page, so it lets go of a sizeable spare.
    if (_out.sample_markers.capacity() - _out.sample_markers.size() > _out.sample_markers.size() / 16)
        _out.sample_markers.shrink_to_fit();
    place_reference_labels();
    add_annotations();
    // A blank panel's note goes where it hides no reference line or name.
    std::vector<Rect> plots;
    for (const RenderedMatrixPanel& panel : _out.panels) plots.push_back(panel.plot_area);
    place_empty_notes(_out, plots);
    finish();
    return std::move(_out);
}

const QSet<QString>& MatrixRender::no_selection()
{
    static const QSet<QString> none;
    return none;
}

const MatrixXYDataCache* MatrixRender::data_cache()
{
    const MatrixXYDataCache* cache = _options.data_cache;
    if (cache && cache->fits(_type, _samples, _config.iron_mode, _config.missing_p2o5_as_zero)) return cache;
    _fresh = build_matrix_xy_data_cache(_type, _samples, &_config);
    return &*_fresh;
}

void MatrixRender::plan_panels()
{
    _drawn = selected_matrix_panels(_type, &_config);
    _columns = matrix_grid_shape(static_cast<int>(_drawn.size()), _type).second;
    const bool use_panel_configs = !_config.panel_configs.empty() || _type == WHALEN_1987_MATRIX_TYPE ||
                                   _type == PEARCE_1984_GRANITE_MATRIX_TYPE || _type == FROST_2001_MATRIX_TYPE ||
                                   _type == FROST_FROST_2008_MATRIX_TYPE;
    const std::pair<double, double> shared_x = _config.auto_x_range
                                                   ? matrix_xy::automatic_range(_cache->legacy_x_values)
                                                   : matrix_xy::validated_range(_config.x_min, _config.x_max);
    const MatrixPanelConfigMap panel_configs = complete_matrix_panel_configs(_type, &_config);
    const std::size_t panel_count = std::min(_drawn.size(), static_cast<std::size_t>(MAX_MATRIX_PANELS));
    _specs.reserve(panel_count);
    _automatic_axes.reserve(panel_count);
    std::vector<double> xs;
    std::vector<double> ys;
    for (std::size_t index = 0; index < panel_count; ++index) {
        const MatrixPanel& panel = *_drawn[index];
        const MatrixPanelData& data = _cache->panel_data.at(panel.id);
        const MatrixPanelConfig& pc = panel_configs.at(panel.id);
        xs.clear();
        ys.clear();
        xs.reserve(data.values.size());
        ys.reserve(data.values.size());
        for (const MatrixPanelValue& v : data.values) {
            xs.push_back(v.x);
            ys.push_back(v.y);
        }
        std::pair<double, double> x_range = shared_x;
        if (use_panel_configs)
            x_range = pc.x_auto_range ? matrix_xy::automatic_axis_range(xs, panel.x_scale)
                                      : matrix_xy::validated_axis_range(pc.x_min, pc.x_max, panel.x_scale);
        const std::pair<double, double> y_range =
            pc.y_auto_range ? matrix_xy::automatic_axis_range(ys, panel.y_scale)
                            : matrix_xy::validated_axis_range(pc.y_min, pc.y_max, panel.y_scale);
        // Every range, automatic or fixed, keeps its ends and is ticked at round values
        // inside it, no more than the grid count asks: equal divisions of a fixed range
        // such as 45 to 78 would print 51.6, 58.2, 64.8.
        auto ticks = [](AxisScale scale, std::pair<double, double> range, double count) {
            std::vector<double> round = round_ticks(range.first, range.second, scale == AxisScale::LOG10,
                                                    matrix_xy::validated_grid_count(count));
            if (round.size() >= 2) return round;
            return matrix_xy::axis_ticks(scale, range.first, range.second, count);
        };
        XYPlotSpec spec;
        spec.x_axis = {panel.x_variable, x_range.first, x_range.second, panel.x_scale,
                       ticks(panel.x_scale, x_range, pc.x_grid_count)};
        spec.y_axis = {panel.y_variable, y_range.first, y_range.second, panel.y_scale,
                       ticks(panel.y_scale, y_range, pc.y_grid_count)};
        _automatic_axes.push_back({matrix_xy::validated_grid_count(pc.x_grid_count),
                                   matrix_xy::validated_grid_count(pc.y_grid_count)});
        for (double tick : spec.y_axis.major_ticks)
            _y_tick_characters = std::max(_y_tick_characters, format_tick_label(tick).size());
        _specs.push_back(std::move(spec));
    }
}

void MatrixRender::lay_out_panels()
{
    _canvas_width = _diagram.figure_width * DISPLAY_UNITS_PER_CM;
    _canvas_height = _diagram.figure_height * DISPLAY_UNITS_PER_CM;
    // Below 10 × 7.5 cm the axis titles, tick labels and ticks of a full-size frame would
    // leave the panels next to no room: they shrink with the figure, so that a small
    // matrix reads as a larger one drawn smaller.
    const double frame_share = small_figure_text_share(_canvas_width, _canvas_height, FULL_FRAME_WIDTH,
                                                       FULL_FRAME_HEIGHT);
    _frame_style = _diagram_style;
    _frame_style.axis_title_font_size *= frame_share;
    _frame_style.tick_label_font_size *= frame_share;
    _frame_style.major_tick_length *= frame_share;
    const int y_tick_room = static_cast<int>(std::min<qsizetype>(_y_tick_characters, 64));
    _area = matrix_plot_area(_canvas_width, _canvas_height, _frame_style, y_tick_room);
    bool inner_x_titles = false;
    for (std::size_t index = 0; index < _drawn.size(); ++index)
        inner_x_titles = inner_x_titles || (static_cast<int>(index) + _columns < static_cast<int>(_drawn.size()) &&
                                            matrix_panel_titles_own_x(_drawn, index, _columns));
    _rects = matrix_panel_rects(_area, _frame_style, static_cast<int>(_drawn.size()), _type, y_tick_room,
                                inner_x_titles);

    _line_scale = _diagram_style.diagram_line_scale;
    _axis_width = _diagram_style.axis_line_width * _line_scale;
    _tick_width = _diagram_style.tick_line_width * _line_scale;
    _grid_width = _diagram_style.grid_line_width * _line_scale;
    _axis_label_size = _frame_style.axis_title_font_size * _text_scale;
    _tick_label_size = _frame_style.tick_label_font_size * _text_scale;
    _tick_outside = outside_tick_extent(_frame_style.major_tick_length, _frame_style.tick_direction);
    _every_x_title = _type == PEARCE_1984_GRANITE_MATRIX_TYPE;
    _axis_label_size *= axis_title_share();

    for (std::size_t index = 0; index < _specs.size() && index < _rects.size(); ++index) {
        XYPlotSpec& spec = _specs[index];
        const AutomaticAxes& automatic = _automatic_axes[index];
        const double gap = 0.5 * points_to_display_units(_tick_label_size);
        auto thin = [&](XYAxisSpec& axis, int count, double length, const TickLabelExtent& extent) {
            std::vector<double> fitted = fitting_round_ticks(
                axis.minimum, axis.maximum, axis.scale == AxisScale::LOG10, count, length, extent, gap);
            if (fitted.size() >= 2) axis.major_ticks = std::move(fitted);
        };
        thin(spec.x_axis, automatic.x_count, _rects[index].width(),
             [&](double v) { return estimated_text_width(format_tick_label(v), _tick_label_size); });
        const double height = matrix_text_height(_tick_label_size);
        thin(spec.y_axis, automatic.y_count, _rects[index].height(), [&](double) { return height; });
    }
}

double MatrixRender::axis_title_share() const
{
    double share = 1.0;
    auto fit = [&](const QString& title, double room) {
        if (title.isEmpty() || !(room > 0.0)) return;
        RenderText text;
        text.text = title;
        text.font_family = _style.font_family;
        text.font_size = _axis_label_size;
        const double length = unturned_text_extent(text).width;
        if (length > room) share = std::min(share, room / length);
    };
    const auto columns = static_cast<std::size_t>(std::max(1, _columns));
    for (std::size_t index = 0; index < _specs.size() && index < _rects.size(); ++index) {
        // A Y title may reach into half the gap above and below its panel (the X
        // titles there stand under their own panels, clear of it), or to the canvas edge.
        const Rect& plot = _rects[index];
        const double above = index >= columns ? (plot.top - _rects[index - columns].bottom) / 2.0 : plot.top;
        const double below =
            index + columns < _rects.size() ? (_rects[index + columns].top - plot.bottom) / 2.0 : _canvas_height - plot.bottom;
        fit(_specs[index].y_axis.label, plot.height() + 2.0 * std::max(0.0, std::min(above, below) - 2.0));
        if (_every_x_title || matrix_panel_titles_own_x(_drawn, index, _columns))
            fit(_specs[index].x_axis.label, _rects[index].width());
    }
    return share;
}

void MatrixRender::find_sample_looks()
{
    _looks.resize(_samples.size());
    std::unordered_map<QString, int> category_ids;
    const bool per_sample = _style_source.offers_style_override_for_sample();
    const CategoryLooks category_looks(_style_source);
    for (std::size_t i = 0; i < _samples.size(); ++i) {
        export_checkpoint();
        const Sample& sample = *_samples[i];
        QString category = sample_legend_category(sample, &_style_source);
        auto found = category_ids.find(category);
        if (found == category_ids.end()) {
            RenderPoint prototype = sample_render_point(sample, {}, resolve_sample_style(sample, &category_looks),
                                                        _diagram_style, _style.sample_edge_color, false);
            prototype.sample_id = QString();
            prototype.tooltip = QString();
            _prototypes.push_back(std::move(prototype));
            found = category_ids.emplace(std::move(category), static_cast<int>(_prototypes.size() - 1)).first;
        }
        // Only a sample with a style of its own needs a look of its own.
        const bool own = per_sample ? _style_source.style_override_for_sample(sample) != nullptr
                                    : sample.style_override.has_value();
        _looks[i] = {found->second, own};
    }
    _category_visible.assign(_prototypes.size(), 0);
}

std::size_t MatrixRender::look_of(const MatrixPanelValue& v)
{
    const auto at = static_cast<std::size_t>(v.sample_index);
    if (v.sample_index >= 0 && at < _samples.size() && _samples[at].get() == v.sample) return at;
    if (_position_of_sample.empty())
        for (std::size_t i = 0; i < _samples.size(); ++i) _position_of_sample.emplace(_samples[i].get(), i);
    const auto it = _position_of_sample.find(v.sample);
    if (it != _position_of_sample.end()) return it->second;
    // A sample the call does not hold: give it a look of its own.
    _position_of_sample.emplace(v.sample, _looks.size());
    QString category = sample_legend_category(*v.sample, &_style_source);
    RenderPoint prototype = sample_render_point(*v.sample, {}, _markers.resolve(*v.sample, category),
                                                _diagram_style, _style.sample_edge_color, false);
    _prototypes.push_back(std::move(prototype));
    _category_visible.push_back(0);
    _looks.push_back({static_cast<int>(_prototypes.size() - 1), true});
    SamplePtr owner;
    for (const SamplePtr& held : _cache->samples)
        if (held.get() == v.sample) owner = held;
    _extra_samples.push_back(owner);
    _out.marker_sample_selected.push_back(0);
    return _looks.size() - 1;
}

void MatrixRender::reserve_markers()
{
    // Panels name their samples by index in either form; samples met past the call's
    // are added once the panels are drawn (finish).
    const std::vector<SamplePtr>& shared = _options.shared_samples;
    _out.marker_samples = !shared.empty() && shared == _samples ? _options.shared_samples : SampleList(_samples);
    _out.marker_sample_selected.assign(_samples.size(), 0);
    // Category looks first: a marker's look index is its category's.
    if (_options.compact_sample_markers) _out.sample_marker_looks = _prototypes;
    std::size_t total = 0;
    for (const MatrixPanel* panel : _drawn) total += _cache->panel_data.at(panel->id).values.size();
    if (_options.compact_sample_markers) {
        _out.sample_markers.reserve(total);
        _out.points.reserve(64);
    } else {
        _out.points.reserve(total + 64);
        // Each marker then reads its sample's id (and name) from the sample, eight bytes
        // a marker instead of a copy of its texts.
        _out.points.refer_to_samples(_out.marker_samples.owner());
    }
}

void MatrixRender::draw_panel(std::size_t index)
{
    const MatrixPanel& panel = *_drawn[index];
    const Rect& plot = _rects[index];
    const MatrixPanelData& data = _cache->panel_data.at(panel.id);
    const XYPlotSpec& spec = _specs[index];

    // A panel with no panel below it carries the X title, so that the last row of a
    // partly filled grid is not the only one labelled; so does one whose X variable
    // is not the one titled at the foot of its column.
    append_all(_out.lines, panel_lines(plot, spec, _style, _frame_style, _axis_width, _tick_width, _grid_width));
    const bool show_x_label = _every_x_title || matrix_panel_titles_own_x(_drawn, index, _columns);
    append_all(_out.texts,
               panel_texts(plot, spec, _style, _axis_label_size, _tick_label_size, _tick_outside, show_x_label));
    draw_references(panel, plot, spec);

    RenderedMatrixPanel rendered{.panel = panel, .index = static_cast<int>(index),
                                 .row = static_cast<int>(index) / _columns,
                                 .column = static_cast<int>(index) % _columns, .plot_area = plot, .spec = spec,
                                 .missing_x = data.missing_x, .missing_y = data.missing_y};
    std::vector<RegressionObservation> observations = draw_samples(index, data, rendered);
    // With no sample at all the page's banner says so once, not in every panel.
    if (data.values.empty() && !_cache->samples.empty()) draw_empty_note(panel, plot, data);
    else if (rendered.outside_range > 0 && rendered.plotted_samples.empty() && rendered.marker_count == 0)
        draw_outside_note(plot, rendered.outside_range);
    _summary.plotted_points += static_cast<int>(rendered.plotted_samples.size() + rendered.marker_count);
    _out.outside_range += rendered.outside_range;
    if (_diagram.linear_regression_enabled) draw_regression(panel, plot, spec, observations);

    _summary.total_panel_omissions += data.omitted;
    _summary.missing_x += data.missing_x;
    _summary.missing_y += data.missing_y;
    _out.warnings.append(data.warnings);
    _out.panels.push_back(std::move(rendered));
}

QStringList MatrixRender::panel_columns(const QString& variable) const
{
    if (_type == WHALEN_1987_MATRIX_TYPE) return whalen_variable_sources(variable);
    if (_type == PEARCE_1984_GRANITE_MATRIX_TYPE) return pearce_granite_variable_sources(variable);
    if (_type == FROST_2001_MATRIX_TYPE) return frost_variable_sources(variable, _config.iron_mode);
    if (_type == FROST_FROST_2008_MATRIX_TYPE) return frost_variable_sources(variable);
    return {variable};
}

void MatrixRender::draw_empty_note(const MatrixPanel& panel, const Rect& plot, const MatrixPanelData& data)
{
    // Which columns the panel reads and how many samples lack one of them, so that a
    // blank panel is not taken for a broken one.
    QStringList columns = panel_columns(panel.x_variable);
    for (const QString& column : panel_columns(panel.y_variable))
        if (!columns.contains(column)) columns << column;
    const QString text =
        missing_columns_note(columns, data.omitted, static_cast<qsizetype>(_cache->samples.size()));
    RenderText note = empty_note_text(text, {(plot.left + plot.right) / 2.0, (plot.top + plot.bottom) / 2.0},
                                      0.9 * plot.width(), _style.font_family, _tick_label_size);
    _out.texts.push_back(std::move(note));
}

void MatrixRender::draw_outside_note(const Rect& plot, int outside)
{
    // Every sample the panel could place lies beyond its fixed ranges: a blank panel
    // says so rather than look broken.
    const QString text = nothing_drawn_note({}, 0, outside, static_cast<qsizetype>(_cache->samples.size()));
    _out.texts.push_back(empty_note_text(text, {(plot.left + plot.right) / 2.0, (plot.top + plot.bottom) / 2.0},
                                         0.9 * plot.width(), _style.font_family, _tick_label_size));
}

void MatrixRender::draw_references(const MatrixPanel& panel, const Rect& plot, const XYPlotSpec& spec)
{
    auto to_scene = [&spec, &plot](const Point& p) { return data_to_scene_xy(p, spec, plot); };
    std::vector<LabelSegment> reference_segments;
    for (const MatrixReferenceLine& line : matrix_panel_reference_lines(_type, panel, _config.iron_mode)) {
        for (std::size_t i = 1; i < line.points.size(); ++i) {
            const Point a = to_scene({line.points[i - 1].first, line.points[i - 1].second});
            const Point b = to_scene({line.points[i].first, line.points[i].second});
            const auto clipped = clip_segment_to_rect(a, b, plot);
            if (!clipped) continue;
            reference_segments.push_back({clipped->first, clipped->second});
            _out.lines.push_back(RenderLine{.kind = QStringLiteral("matrix_reference"),
                                            .start = clipped->first,
                                            .end = clipped->second,
                                            .color = _style.axis_color,
                                            .width = _style.reference_line_width * _line_scale,
                                            .line_style = line.line_style});
        }
    }
    std::vector<LabelPlacementItem> reference_items;
    for (const MatrixReferenceLabel& label : panel.reference_labels) {
        if (!point_in_panel_spec(label.position.first, label.position.second, spec)) continue;
        RenderText t;
        t.kind = QStringLiteral("matrix_reference_label");
        t.text = label.text;
        t.position = to_scene({label.position.first, label.position.second});
        t.color = _style.text_color;
        t.font_family = _style.font_family;
        t.font_size = _style.reference_label_font_size * _text_scale * reference_label_share();
        t.anchor = label.anchor;
        t.rotation = label.along_lines ? slope_of_nearest(reference_segments, t.position) : label.rotation;
        reference_items.push_back({.text_index = _out.texts.size(), .may_be_numbered = true, .may_turn = true});
        _out.texts.push_back(std::move(t));
    }
    if (!reference_items.empty())
        _panel_labels.push_back({plot, std::move(reference_items), std::move(reference_segments)});
}

void MatrixRender::place_reference_labels()
{
    // The size every panel's names fit at, then each panel at that size; a panel's
    // numbers have their key in that panel.
    if (_panel_labels.empty()) return;
    const std::vector<LabelMarker> point_markers = label_markers(_out.points);
    // A compact render keeps its markers apart from the points: they are weighed where
    // they are (millions over the panels), each look's reach taken once.
    std::vector<double> look_reach;
    look_reach.reserve(_out.sample_marker_looks.size());
    for (const RenderPoint& look : _out.sample_marker_looks)
        look_reach.push_back(look.radius + std::max(look.edge_width, 0.0) / 2.0);
    // The size every panel's names fit at comes from where the lines and names leave
    // room, which the markers do not change.
    double scale = 1.0;
    for (const PanelLabels& panel : _panel_labels) {
        std::vector<RenderText> trial = _out.texts;
        scale = std::min(scale, place_labels(trial, panel.items, panel.segments,
                                                  {.frame = panel.plot, .halo_gap = LABEL_HALO_GAP})
                                         .scale);
    }
    std::vector<LabelMarker> in_panel;
    for (const PanelLabels& panel : _panel_labels) {
        const RenderText& first = _out.texts[panel.items.front().text_index];
        // Only the panel's own markers bear on its names.
        in_panel.clear();
        const auto keep = [&](const LabelMarker& m) {
            if (m.centre.x + m.radius >= panel.plot.left && m.centre.x - m.radius <= panel.plot.right &&
                m.centre.y + m.radius >= panel.plot.top && m.centre.y - m.radius <= panel.plot.bottom)
                in_panel.push_back(m);
        };
        for (const LabelMarker& m : point_markers) keep(m);
        for (const MatrixSampleMarker& marker : _out.sample_markers)
            keep({marker.position, look_reach.at(marker.look)});
        place_numbered_field_labels(_out.texts, _out.lines, panel.items, panel.segments,
                                    {.frame = panel.plot,
                                     .fixed_scale = scale,
                                     .markers = in_panel,
                                     .halo_gap = LABEL_HALO_GAP},
                                    {.key_kind = QStringLiteral("matrix_reference_key"),
                                     .leader_kind = QStringLiteral("matrix_reference_leader"),
                                     .text_color = first.color,
                                     .font_family = first.font_family,
                                     .font_size = first.font_size * scale,
                                     .line_color = _style.axis_color,
                                     .line_width = 0.5 * _line_scale});
    }
}

std::vector<RegressionObservation> MatrixRender::draw_samples(std::size_t index, const MatrixPanelData& data,
                                                RenderedMatrixPanel& rendered)
{
    const MatrixPanel& panel = *_drawn[index];
    const XYPlotSpec& spec = _specs[index];
    const Rect& plot = _rects[index];
    const bool regression_enabled = _diagram.linear_regression_enabled;
    if (_options.compact_sample_markers) rendered.first_marker = _out.sample_markers.size();
    else rendered.plotted_samples.reserve(data.values.size());
    std::vector<RegressionObservation> observations;
    if (regression_enabled) observations.reserve(data.values.size());
    const bool tooltips = !_options.compact_sample_markers && _options.marker_tooltips;
    if (tooltips) {
        if (!_tooltips) {
            _tooltip_tails = std::make_shared<std::vector<QString>>();
            _tooltips = std::make_shared<MadeTooltips<MarkerTooltip>>(
                [tails = _tooltip_tails, owner = _out.marker_samples.owner()](const MarkerTooltip& t) {
                    return t.sample->name + (*tails)[t.panel];
                });
            _out.points.set_tooltip_source(_tooltips);
        }
        _tooltip_tails->resize(std::max(_tooltip_tails->size(), index + 1));
        (*_tooltip_tails)[index] =
            QStringLiteral(" (") + panel.y_variable + QStringLiteral(" vs ") + panel.x_variable + QStringLiteral(")");
        _tooltips->reserve(_out.points.size() + data.values.size());
    }
    if (_prototype_looks.size() < 2 * _prototypes.size()) _prototype_looks.resize(2 * _prototypes.size(), NO_LOOK);
    auto& points = _out.points;
    const PanelSceneMapping to_scene(spec, plot);
    for (const MatrixPanelValue& v : data.values) {
        // An export's window answers while a million markers are laid out.
        export_checkpoint();
        if (!point_in_panel_spec(v.x, v.y, spec)) {
            ++rendered.outside_range;
            continue;
        }
        const Sample& sample = *v.sample;
        const std::size_t look_index = look_of(v);
        const SampleLook& look = _looks[look_index];
        if (!_category_visible[static_cast<std::size_t>(look.category)]) {
            _category_visible[static_cast<std::size_t>(look.category)] = 1;
            _visible_samples.push_back(look_index < _samples.size()
                                           ? _samples[look_index]
                                           : _extra_samples[look_index - _samples.size()]);
        }
        const bool is_selected = !_selected.isEmpty() && _selected.contains(sample.sample_id);
        if (look_index < _out.marker_sample_selected.size()) _out.marker_sample_selected[look_index] = is_selected ? 1 : 0;
        const Point position = to_scene({v.x, v.y});
        if (regression_enabled) observations.push_back({v.sample, v.x, v.y});
        if (_options.compact_sample_markers) {
            std::uint32_t look_slot = static_cast<std::uint32_t>(look.category);
            if (look.own_marker) {
                _out.sample_marker_looks.push_back(sample_render_point(
                    sample, {}, _markers.resolve(sample), _diagram_style, _style.sample_edge_color, false));
                look_slot = static_cast<std::uint32_t>(_out.sample_marker_looks.size() - 1);
            }
            _out.sample_markers.push_back(MatrixSampleMarker{
                .position = position, .sample = static_cast<std::uint32_t>(look_index), .look = look_slot});
            ++rendered.marker_count;
            continue;
        }
        rendered.plotted_samples.push_back(static_cast<std::uint32_t>(look_index));
        std::uint32_t marker_look = NO_LOOK;
        if (look.own_marker) {
            marker_look = points.look_of(sample_render_point(sample, position, _markers.resolve(sample),
                                                             _diagram_style, _style.sample_edge_color, is_selected));
        } else {
            const std::size_t slot = 2 * static_cast<std::size_t>(look.category) + (is_selected ? 1 : 0);
            if (slot >= _prototype_looks.size()) _prototype_looks.resize(2 * _prototypes.size(), NO_LOOK);
            std::uint32_t& kept = _prototype_looks[slot];
            if (kept == NO_LOOK) {
                RenderPoint prototype = _prototypes[static_cast<std::size_t>(look.category)];
                prototype.selected = is_selected;
                kept = points.look_of(prototype);
            }
            marker_look = kept;
        }
        if (look_index < _samples.size()) {
            // The record holds the call's samples (refer_to_samples in reserve_markers).
            if (tooltips)
                points.push_back(position, marker_look, _tooltips->add({&sample, static_cast<std::uint32_t>(index)}),
                                 sample);
            else
                points.push_back(position, marker_look, sample, false);
            continue;
        }
        // A sample the call does not hold keeps copies of its texts.
        RenderPoint marker = points.look_at_place(marker_look);
        marker.position = position;
        marker.sample_id = sample.sample_id;
        if (tooltips) marker.tooltip = sample.name + (*_tooltip_tails)[index];
        points.push_back(marker);
    }
    return observations;
}

void MatrixRender::draw_regression(const MatrixPanel& panel, const Rect& plot, const XYPlotSpec& spec,
                     const std::vector<RegressionObservation>& observations)
{
    RegressionLineOptions regression;
    regression.settings = regression_settings(_diagram);
    regression.samples = _samples;
    regression.observations = observations;
    regression.group_styles = &_style_source;
    regression.x_label = panel.x_variable;
    regression.y_label = panel.y_variable;
    regression.data_to_scene = [&spec, &plot](const Point& p) { return data_to_scene_xy(p, spec, plot); };
    regression.x_log = panel.x_scale == AxisScale::LOG10;
    regression.y_log = panel.y_scale == AxisScale::LOG10;
    regression.panel_name = panel.y_variable + QStringLiteral(" vs ") + panel.x_variable;
    regression.scene_bounds = plot;
    RegressionLines fitted = build_regression_lines(regression);
    append_all(_out.lines, std::move(fitted.lines));
    append_all(_out.regression_results, std::move(fitted.results));
}

void MatrixRender::add_annotations()
{
    const auto& panels = _out.panels;
    for (const PolygonAnnotation* a : stacking_order(_diagram.polygon_annotations)) {
        if (a->coordinate_system != MATRIX_POLYGON_COORDINATE_SYSTEM || !a->visible || a->vertices.size() < 3)
            continue;
        auto placed = panel_points(a->vertices, panels);
        if (!placed) continue;
        _out.polygons.push_back(polygon_annotation_item(*a, std::move(placed->second)));
    }
    for (const LineAnnotation* a : stacking_order(_diagram.line_annotations)) {
        if (a->coordinate_system != MATRIX_POLYGON_COORDINATE_SYSTEM || !a->visible || a->points.size() < 2)
            continue;
        auto placed = panel_points(a->points, panels);
        if (!placed) continue;
        RenderPolyline item;
        item.kind =
            a->arrow_head_size > 0.0 ? QStringLiteral("arrow_annotation") : QStringLiteral("line_annotation");
        item.points = std::move(placed->second);
        item.color = a->line_color;
        item.width = a->line_width;
        item.line_style = a->line_style;
        item.annotation_id = a->id;
        item.tooltip = a->name.value_or(QString());
        item.arrow_head_size = a->arrow_head_size;
        _out.polylines.push_back(std::move(item));
    }
    for (const TextAnnotation* a : stacking_order(_diagram.text_annotations)) {
        if (a->coordinate_system != MATRIX_POLYGON_COORDINATE_SYSTEM || !a->visible) continue;
        if (!a->data_position || a->data_position->size() != 3) continue;
        auto placed = panel_points({*a->data_position}, panels);
        if (!placed) continue;
        RenderText item;
        item.kind = QStringLiteral("text_annotation");
        item.text = a->text;
        item.position = placed->second.front();
        item.color = a->color;
        item.font_family = _style.font_family;
        item.font_size = a->font_size * _text_scale;
        item.bold = a->bold;
        item.anchor = a->anchor;
        item.rotation = a->rotation;
        item.tooltip = a->text;
        item.annotation_id = a->id;
        if (a->background_enabled) item.background_color = a->background_color;
        _out.texts.push_back(std::move(item));
    }
}

void MatrixRender::finish()
{
    lift_names_above_samples(_out, {u"matrix_reference", u"matrix_reference_leader"},
                             {u"matrix_reference_label", u"matrix_reference_key"});
    std::vector<RenderLegendEntry> legend_entries =
        _options.legend_entries_cache
            ? *_options.legend_entries_cache
            : build_legend_entries(_visible_samples, _style_source, _style.sample_edge_color);
    const DiagramAreas areas = diagram_areas(_canvas_width, _canvas_height, _area, _diagram_style, legend_entries);
    _out.plot_area = _area;
    finish_rendered_canvas(_out, Rect{0.0, 0.0, _canvas_width, _canvas_height}, areas, std::move(legend_entries),
                           _diagram_style, legend_render_options(_style, _text_scale));
    _out.omission_summary = _summary;
    if (!_extra_samples.empty()) {
        std::vector<SamplePtr> named = _out.marker_samples;
        named.insert(named.end(), _extra_samples.begin(), _extra_samples.end());
        _out.marker_samples = SampleList(std::move(named));
    }
}

}  // namespace

RenderedMatrixXYDiagram render_matrix_xy_diagram(const Diagram& diagram, const MatrixXYRenderOptions& options)
{
    return MatrixRender(diagram, options).run();
}

}  // namespace varonite
