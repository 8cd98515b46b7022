#include "diagrams/qap_rendering.h"

#include "core/number_text.h"
#include "core/diagram/diagram.h"
#include "diagrams/afm_style_fields.h"
#include "diagrams/annotation_rendering.h"
#include "diagrams/axis_titles.h"
#include "diagrams/label_placement.h"
#include "diagrams/legend_rendering.h"
#include "diagrams/resize_handle.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <tuple>

namespace varonite {

namespace {

const StyleFieldTable<QapStyle>& qap_style_table()
{
    static const auto* table = [] {
        auto* t = new StyleFieldTable<QapStyle>(QStringLiteral("QapStyle"));
        add_afm_style_fields(*t);
        return t;
    }();
    return *table;
}

const QString KIND_OUTLINE = QStringLiteral("qapf_outline");
const QString KIND_BOUNDARY = QStringLiteral("qap_field_boundary");
const QString KIND_VERTEX_LABEL = QStringLiteral("qap_vertex_label");
const QString KIND_FIELD_LABEL = QStringLiteral("qap_field_label");
const QString KIND_FIELD_KEY = QStringLiteral("qap_field_key");
const QString CENTER = QStringLiteral("center");

struct PlottedQap {
    SamplePtr sample;
    QapComponents components;
};

}  // namespace

const StyleFamily& style_family(const QapStyle*) { return qap_style_table(); }

std::pair<std::array<Point, 4>, Rect> qapf_geometry(double width, double height)
{
    const double side = 0.66 * width;
    const double altitude = 0.41 * height;
    const double cx = 0.5 * width;
    const double cy = 0.5 * height;
    const Point a{cx - side / 2.0, cy};
    const Point q{cx, cy - altitude};
    const Point p{cx + side / 2.0, cy};
    const Point f{cx, cy + altitude};
    return {{a, q, p, f}, Rect{a.x, q.y, p.x, f.y}};
}

Point qap_to_triangle(const QapPoint& point, const std::array<Point, 4>& vertices)
{
    const Point& a = vertices[0];
    const double side = vertices[2].x - a.x;
    const double altitude = a.y - vertices[1].y;
    return {a.x + point.x * side / 100.0, a.y - point.y * altitude / QAP_FRAME_HEIGHT};
}

Point set_qap_field_label_position(DiagramStyle& style, const QString& key, Point default_position,
                                   Point scene_position, const Rect& canvas_bounds)
{
    const Point clamped = clamped_afm_field_label_position(scene_position, canvas_bounds);
    style.qap_field_label_offsets.insert_or_assign(
        key, PointOffset{clamped.x - default_position.x, clamped.y - default_position.y});
    return clamped;
}

void reset_qap_field_label_offsets(DiagramStyle& style) { style.qap_field_label_offsets.clear(); }

RenderedQapDiagram render_qap_diagram(const Diagram& diagram, const QapRenderOptions& options)
{
    static const QapStyle default_style;
    const QapStyle& style = options.style ? *options.style : default_style;
    const DiagramStyle& diagram_style = style.diagram_style ? *style.diagram_style : diagram.diagram_style();
    static const QSet<QString> no_selection;
    const QSet<QString>& selected = options.selected_sample_ids ? *options.selected_sample_ids : no_selection;

    const double canvas_width = diagram.figure_width * DISPLAY_UNITS_PER_CM;
    const double canvas_height = diagram.figure_height * DISPLAY_UNITS_PER_CM;
    const Rect canvas{0.0, 0.0, canvas_width, canvas_height};
    const auto [vertices, plot] = qapf_geometry(canvas_width, canvas_height);
    const double text_scale = options.scale_text_for_view ? 1.0 / std::max(options.view_scale, 1e-09) : 1.0;

    // One pass: components, reasons and warnings are computed once per sample.
    const std::span<const SamplePtr> all_samples = options.samples;
    // A legend source classifies the samples itself and brings its categories' styles.
    const GroupStyleSource* classifier = options.group_style_source;
    const bool infer_styles = !classifier && !(options.group_styles && !options.group_styles->empty());
    std::vector<PlottedQap> plotted;
    plotted.reserve(all_samples.size());
    std::vector<SamplePtr> first_of_category;
    QSet<QString> seen_categories;
    QStringList warnings;
    QapOmissionSummary summary;
    for (const SamplePtr& sample : all_samples) {
        if (!sample) continue;
        if (infer_styles) {
            const QString category = sample_legend_category(*sample, nullptr);
            if (!seen_categories.contains(category)) {
                seen_categories.insert(category);
                first_of_category.push_back(sample);
            }
        }
        if (std::optional<QapComponents> components = qap_components(*sample)) {
            plotted.push_back({sample, *components});
            continue;
        }
        const QStringList reasons = qap_omission_reasons(*sample);
        ++summary.total_omitted;
        summary.missing_q += reasons.contains(QStringLiteral("missing_q"));
        summary.missing_a += reasons.contains(QStringLiteral("missing_a"));
        summary.missing_p += reasons.contains(QStringLiteral("missing_p"));
        summary.negative_component += reasons.contains(QStringLiteral("negative_component"));
        summary.nonpositive_total += reasons.contains(QStringLiteral("nonpositive_total"));
        summary.q_and_f_positive += reasons.contains(QStringLiteral("q_and_f_positive"));
        if (std::optional<QString> warning = qap_omission_warning(*sample)) warnings.append(std::move(*warning));
    }

    const RenderStyleChoice styles(classifier, options.group_styles, first_of_category);
    const GroupStyleSource& style_source = styles.source();
    std::vector<QString> categories;
    categories.reserve(plotted.size());
    std::vector<SamplePtr> first_visible_of_category;
    QSet<QString> seen_visible;
    for (const PlottedQap& item : plotted) {
        QString category = sample_legend_category(*item.sample, classifier);
        if (!seen_visible.contains(category)) {
            seen_visible.insert(category);
            first_visible_of_category.push_back(item.sample);
        }
        categories.push_back(std::move(category));
    }
    std::vector<RenderLegendEntry> legend_entries =
        build_legend_entries(first_visible_of_category, style_source, style.sample_edge_color);
    const DiagramAreas areas = diagram_areas(canvas_width, canvas_height, plot, diagram_style, legend_entries,
                                             {.minimum_legend_width = AFM_MIN_LEGEND_WIDTH});

    const std::array<Point, 3> upper{vertices[0], vertices[1], vertices[2]};
    const std::array<Point, 3> lower{vertices[0], vertices[3], vertices[2]};
    const TriangleVertices upper_triangle = to_triangle_vertices(upper);
    const TriangleVertices lower_triangle = to_triangle_vertices(lower);
    auto upper_scene = [&](double c0, double c1, double c2) -> std::optional<Point> {
        const auto placed = ternary_to_triangle(c0, c1, c2, upper_triangle);
        if (!placed) return std::nullopt;
        return Point{placed->x, placed->y};
    };

    RenderedQapDiagram out;
    out.width = areas.extended_canvas.right;
    out.height = areas.extended_canvas.bottom;
    out.plot_area = plot;
    out.original_diagram_canvas_bounds = canvas;
    out.extended_canvas_bounds = areas.extended_canvas;
    out.legend_bounds = areas.legend_bounds;
    out.triangle_vertices = upper;
    out.lower_triangle_vertices = lower;
    auto& lines = out.lines;
    auto& polylines = out.polylines;
    auto& texts = out.texts;
    auto& points = out.points;
    auto& polygons = out.polygons;

    const double field_width = style.field_boundary_line_width * diagram_style.diagram_line_scale;
    for (const QapBoundary& b : qap_outer_boundaries()) {
        RenderLine line;
        line.kind = KIND_OUTLINE;
        line.start = qap_to_triangle(b.start, vertices);
        line.end = qap_to_triangle(b.end, vertices);
        line.color = style.axis_color;
        line.width = field_width;
        lines.push_back(std::move(line));
    }
    for (const QapBoundary& b : qap_boundaries()) {
        RenderPolyline line;
        line.kind = KIND_BOUNDARY;
        line.points = {qap_to_triangle(b.start, vertices), qap_to_triangle(b.end, vertices)};
        line.color = style.axis_color;
        line.width = field_width;
        line.line_style = b.dashed ? QStringLiteral("dashed") : QStringLiteral("solid");
        polylines.push_back(std::move(line));
    }

    // Corner titles: the gap follows the title size, not the text scale.
    {
        const double gap = 8.0 + 0.45 * diagram_style.axis_title_font_size;
        const double size = diagram_style.axis_title_font_size * text_scale;
        const AxisTitleTextOptions title_options{.kind = KIND_VERTEX_LABEL, .rotation = 0.0, .tooltip = {}};
        const auto& [a, q, p, f] = vertices;
        texts.push_back(axis_title_text(QAP_A_TITLE, QStringLiteral("Alkali feldspar"), {a.x - gap, a.y + 0.85 * gap},
                                        diagram_style, canvas, style.text_color, style.font_family, size, false,
                                        QStringLiteral("right"), title_options));
        texts.push_back(axis_title_text(QAP_Q_TITLE, QStringLiteral("Quartz"), {q.x, q.y - gap}, diagram_style, canvas,
                                        style.text_color, style.font_family, size, false, CENTER, title_options));
        texts.push_back(axis_title_text(QAP_P_TITLE, QStringLiteral("Plagioclase"), {p.x + gap, p.y + 0.85 * gap},
                                        diagram_style, canvas, style.text_color, style.font_family, size, false,
                                        QStringLiteral("left"), title_options));
        texts.push_back(axis_title_text(QAP_F_TITLE, QStringLiteral("Feldspathoid"), {f.x, f.y + gap}, diagram_style,
                                        canvas, style.text_color, style.font_family, size, false, CENTER,
                                        title_options));
    }

    // Field labels; the key to the numbered fields stands at the canvas edges.
    for (const QapFieldLabel& label : qap_field_labels()) {
        Point default_position = qap_to_triangle(label.position, vertices);
        QString anchor = CENTER;
        if (label.id.startsWith(QStringLiteral("qap-key-"))) {
            if (label.position.x < 50.0) {
                default_position.x = 8.0;
                anchor = QStringLiteral("left");
            } else {
                default_position.x = canvas_width - 8.0;
                anchor = QStringLiteral("right");
            }
        }
        PointOffset offset;
        if (const auto it = diagram_style.qap_field_label_offsets.find(label.id);
            it != diagram_style.qap_field_label_offsets.end())
            offset = it->second;
        const Point position = clamped_afm_field_label_position(
            {default_position.x + offset.x, default_position.y + offset.y}, canvas);
        RenderText text;
        text.kind = KIND_FIELD_LABEL;
        text.text = label.text;
        text.position = position;
        text.color = style.text_color;
        text.font_family = style.font_family;
        text.font_size = style.field_label_font_size * text_scale;
        text.bold = false;
        text.anchor = anchor;
        text.rotation = label.rotation;
        text.role = QAP_FIELD_LABEL_ROLE;
        text.text_id = label.id;
        text.draggable = true;
        text.default_position = default_position;
        text.manual_offset = {position.x - default_position.x, position.y - default_position.y};
        texts.push_back(std::move(text));
    }

    // Names keep clear of each other and of the lines. A field too small for its name
    // shows a number after the six of the printed key, and a second key names those.
    {
        std::vector<LabelPlacementItem> items = label_items(
            texts, {{.kind = KIND_VERTEX_LABEL, .offsets = &diagram_style.axis_title_offsets, .stay_in_field = false},
                    {.kind = KIND_FIELD_LABEL, .offsets = &diagram_style.qap_field_label_offsets, .may_be_numbered = true}});
        // The printed key's rows come first and keep their places at the canvas edges
        // unless a line runs through one there; the corner titles (which belong to no
        // field and may step past a corner), then the field names, make room around them.
        auto is_key = [&](const LabelPlacementItem& item) {
            return texts[item.text_index].text_id.startsWith(QStringLiteral("qap-key-"));
        };
        for (LabelPlacementItem& item : items) {
            if (!is_key(item)) continue;
            item.may_be_numbered = false;
            item.stay_in_field = false;
        }
        std::stable_partition(items.begin(), items.end(), is_key);
        const std::vector<LabelSegment> segments = label_segments(
            out, [](const QString& kind) { return kind == KIND_OUTLINE || kind == KIND_BOUNDARY; });
        place_numbered_field_labels(texts, lines, items, segments, {.frame = canvas, .first_number = 7},
                                    {.key_kind = KIND_FIELD_KEY,
                                     .leader_kind = QStringLiteral("qap_label_leader"),
                                     .text_color = style.text_color,
                                     .font_family = style.font_family,
                                     .font_size = style.field_label_font_size * text_scale,
                                     .line_color = style.axis_color,
                                     .line_width = 0.5 * field_width});
    }

    // The user's lines, arrows, texts and polygons live in the upper triangle.
    add_ternary_user_annotations(diagram, upper_scene, style.font_family, text_scale, polylines, texts, polygons);

    // Markers: the upper triangle holds every sample without feldspathoid, so one
    // with neither quartz nor feldspathoid lies on the shared A-P base.
    points.reserve(plotted.size() + legend_entries.size());
    SampleMarkerResolver markers(style_source);
    for (std::size_t i = 0; i < plotted.size(); ++i) {
        const Sample& sample = *plotted[i].sample;
        const auto [q, a, p, f] = plotted[i].components.normalized_percent();
        const bool upper_half = q > 0.0 || f == 0.0;
        const auto placed =
            ternary_to_triangle(a, upper_half ? q : f, p, upper_half ? upper_triangle : lower_triangle);
        if (!placed) continue;
        RenderPoint point =
            sample_render_point(sample, Point{placed->x, placed->y}, markers.resolve(sample, categories[i]),
                                diagram_style, style.sample_edge_color,
                                !selected.isEmpty() && selected.contains(sample.sample_id));
        QString tooltip;
        tooltip.reserve(sample.name.size() + 48);
        tooltip += sample.name;
        tooltip += u": Q=";
        append_fixed(tooltip, q, 2);
        tooltip += u", A=";
        append_fixed(tooltip, a, 2);
        tooltip += u", P=";
        append_fixed(tooltip, p, 2);
        tooltip += u", F=";
        append_fixed(tooltip, f, 2);
        point.tooltip = std::move(tooltip);
        points.push_back(std::move(point));
    }

    if (areas.legend_bounds) {
        add_legend_render_items(*areas.legend_bounds, legend_entries, diagram_style,
                                {.axis_color = style.axis_color,
                                 .text_color = style.text_color,
                                 .font_family = style.font_family,
                                 .sample_color = style.sample_color,
                                 .sample_edge_color = style.sample_edge_color,
                                 .sample_shape = style.sample_shape,
                                 .text_scale = text_scale},
                                LegendRenderTargets{lines, texts, points, polygons});
    }

    const auto [handle_position, handle_bounds] = resize_handle_geometry(canvas);
    out.resize_handle_position = handle_position;
    out.resize_handle_bounds = handle_bounds;
    out.legend_entries = std::move(legend_entries);
    out.background_color = diagram_style.background_color;
    out.warnings = std::move(warnings);
    out.omission_summary = summary;
    return out;
}

}  // namespace varonite
