#include "diagrams/qfr_rendering.h"

#include "core/number_text.h"
#include "core/diagram/diagram.h"
#include "diagrams/afm_style_fields.h"
#include "diagrams/axis_titles.h"
#include "diagrams/label_placement.h"
#include "diagrams/legend_rendering.h"
#include "diagrams/resize_handle.h"
#include "diagrams/text_metrics.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace varonite {

namespace {

const StyleFieldTable<QfrStyle>& qfr_style_table()
{
    static const auto* table = [] {
        auto* t = new StyleFieldTable<QfrStyle>(QStringLiteral("QfrStyle"));
        add_afm_style_fields(*t);
        return t;
    }();
    return *table;
}

const QString FSP_TEXT = QStringLiteral("Fsp\nFeldspar");
const QString REGULAR_R_TEXT = QStringLiteral("R\nRock fragments");
const QString COMPACT_R_TEXT = QStringLiteral("R\nRock\nfragments");
const QString KIND_TRIANGLE = QStringLiteral("qfr_triangle");
const QString KIND_BOUNDARY = QStringLiteral("qfr_field_boundary");
const QString KIND_FIELD_LABEL = QStringLiteral("qfr_field_label");
const QString KIND_PANEL_TITLE = QStringLiteral("qfr_panel_title");
const QString KIND_FIELD_KEY = QStringLiteral("qfr_field_key");
const QString KIND_VERTEX_LABEL = QStringLiteral("qfr_vertex_label");
const QString CENTER = QStringLiteral("center");

QfrLayout single_layout(double width, double height, double fsp_width, double regular_r, double compact_r, double s)
{
    const double spacious = std::max(12.0, 0.8 * s);
    double left_margin = fsp_width + spacious;
    double right_margin = regular_r + spacious;
    QString outer_r_text = REGULAR_R_TEXT;
    if (left_margin + right_margin + 32.0 > width) {
        right_margin = compact_r + spacious;
        outer_r_text = COMPACT_R_TEXT;
    }
    if (left_margin + right_margin + 16.0 > width) {
        const double available = std::max(0.0, width - 16.0);
        const double desired = left_margin + right_margin;
        const double scale = std::min(1.0, available / std::max(desired, 1e-9));
        left_margin *= scale;
        right_margin *= scale;
    }
    const double r_width = outer_r_text == COMPACT_R_TEXT ? compact_r : regular_r;
    const double outer_padding =
        std::max(0.0, std::min({spacious, left_margin - fsp_width, right_margin - r_width}));
    const double available_side = std::max(16.0, width - left_margin - right_margin);
    const double side = std::min(0.72 * width, available_side);
    const double surplus = std::max(0.0, width - left_margin - right_margin - side);
    left_margin += surplus / 2.0;
    QfrLayout out;
    out.triangles = {qfr_triangle(left_margin + side / 2.0, 0.1 * height, side, 0.72 * height)};
    out.panel_bounds = {Rect{0.0, 0.0, width, height}};
    out.inner_r_text = REGULAR_R_TEXT;
    out.outer_r_text = outer_r_text;
    out.inner_label_padding = 0.0;
    out.outer_label_padding = outer_padding;
    return out;
}

QfrLayout double_layout(double width, double height, double fsp_width, double regular_r, double compact_r, double s)
{
    const double padding = std::max(5.0, 0.4 * s);
    const double minimum_side = std::max(24.0, 3.0 * s);
    const double spacious = std::max(12.0, 0.8 * s);
    const double central_clearance = std::max(64.0, 4.0 * s);
    const double regular_gap = fsp_width + regular_r + 2.0 * spacious + central_clearance;
    const double compact_gap = fsp_width + compact_r + 2.0 * spacious + central_clearance;
    const double regular_left = fsp_width + spacious;
    const double regular_right = regular_r + spacious;

    QfrLayout out;
    double panel_gap = 0.0, left_margin = 0.0, right_margin = 0.0, r_width = 0.0;
    if (regular_left + regular_right + regular_gap + 2.0 * minimum_side <= width) {
        panel_gap = regular_gap;
        left_margin = regular_left;
        right_margin = regular_right;
        out.inner_r_text = out.outer_r_text = REGULAR_R_TEXT;
        r_width = regular_r;
        out.inner_label_padding = out.outer_label_padding = spacious;
    } else {
        const double compact_left = fsp_width + spacious;
        const double compact_right = compact_r + spacious;
        const double minimum_compact_gap = fsp_width + compact_r + 2.0 * padding + 1.0;
        out.inner_r_text = out.outer_r_text = COMPACT_R_TEXT;
        r_width = compact_r;
        if (compact_left + compact_right + compact_gap + 32.0 <= width) {
            panel_gap = compact_gap;
            left_margin = compact_left;
            right_margin = compact_right;
        } else {
            panel_gap = std::min(compact_gap, std::max(minimum_compact_gap, width - 32.0));
            const double available = std::max(0.0, width - panel_gap - 32.0);
            const double desired = compact_left + compact_right;
            const double scale = std::min(1.0, available / std::max(desired, 1e-9));
            left_margin = compact_left * scale;
            right_margin = compact_right * scale;
        }
        const double free_gap = panel_gap - fsp_width - compact_r;
        out.inner_label_padding = std::min(spacious, std::max(padding, (free_gap - 1.0) / 2.0));
        out.outer_label_padding =
            std::max(0.0, std::min({spacious, left_margin - fsp_width, right_margin - compact_r}));
    }
    const double side = std::max(16.0, (width - left_margin - right_margin - panel_gap) / 2.0);
    const double altitude = 0.66 * height;
    const QfrTriangle first = qfr_triangle(left_margin + side / 2.0, 0.14 * height, side, altitude);
    const QfrTriangle second =
        qfr_triangle(left_margin + side + panel_gap + side / 2.0, 0.14 * height, side, altitude);
    const double first_text_right = first[2].x + out.inner_label_padding + r_width;
    const double second_text_left = second[0].x - out.inner_label_padding - fsp_width;
    out.triangles = {first, second};
    out.panel_bounds = {Rect{0.0, 0.0, width / 2.0, height}, Rect{width / 2.0, 0.0, width, height}};
    out.central_separator = (first_text_right + second_text_left) / 2.0;
    return out;
}

}  // namespace

const StyleFamily& style_family(const QfrStyle*) { return qfr_style_table(); }

QfrTriangle qfr_triangle(double cx, double top, double side, double altitude)
{
    return {Point{cx - side / 2.0, top + altitude}, Point{cx, top}, Point{cx + side / 2.0, top + altitude}};
}

std::optional<Point> qfr_to_scene(const QfrPoint& point, const QfrTriangle& triangle)
{
    const auto placed = ternary_to_triangle(point[1], point[0], point[2], to_triangle_vertices(triangle));
    if (!placed) return std::nullopt;
    return Point{placed->x, placed->y};
}

QString qfr_vertex_label_key(const QfrConfig& config, const QString& mode, const QString& vertex)
{
    const QString scheme_part =
        config.scheme == FOLK_1970 ? QStringLiteral("folk") : QStringLiteral("pettijohn-") + mode;
    return QStringLiteral("qfr-") + scheme_part + u'-' + vertex + QStringLiteral("-vertex");
}

QString qfr_panel_title_key(const QString& mode)
{
    return QStringLiteral("qfr-pettijohn-") + mode + QStringLiteral("-panel-title");
}

QfrLayout qfr_layout(double width, double height, const QfrConfig& config, double vertex_label_font_size)
{
    const double s = vertex_label_font_size;
    const double fsp_width = estimated_text_width(FSP_TEXT, s);
    const double regular_r = estimated_text_width(REGULAR_R_TEXT, s);
    const double compact_r = estimated_text_width(COMPACT_R_TEXT, s);
    const bool automatic = config.scheme != FOLK_1970 && config.pettijohn_mode == PETTIJOHN_AUTO;
    return automatic ? double_layout(width, height, fsp_width, regular_r, compact_r, s)
                     : single_layout(width, height, fsp_width, regular_r, compact_r, s);
}

Point set_qfr_field_label_position(DiagramStyle& style, const QString& key, Point default_position,
                                   Point scene_position, const Rect& canvas_bounds)
{
    const Point clamped = clamped_afm_field_label_position(scene_position, canvas_bounds);
    const double dx = clamped.x - default_position.x;
    const double dy = clamped.y - default_position.y;
    if (std::abs(dx) < 1e-9 && std::abs(dy) < 1e-9)
        style.qfr_field_label_offsets.erase(key);
    else
        style.qfr_field_label_offsets.insert_or_assign(key, PointOffset{dx, dy});
    return clamped;
}

void reset_qfr_field_label_offsets(DiagramStyle& style) { style.qfr_field_label_offsets.clear(); }

RenderedQfrDiagram render_qfr_diagram(const Diagram& diagram, const QfrRenderOptions& options)
{
    static const QfrStyle default_style;
    static const QfrConfig default_config;
    const QfrStyle& style = options.style ? *options.style : default_style;
    const QfrConfig& config = options.config ? *options.config : default_config;
    const DiagramStyle& ds = style.diagram_style ? *style.diagram_style : diagram.diagram_style();
    static const QSet<QString> no_selection;
    const QSet<QString>& selected = options.selected_sample_ids ? *options.selected_sample_ids : no_selection;

    const double width = diagram.figure_width * DISPLAY_UNITS_PER_CM;
    const double height = diagram.figure_height * DISPLAY_UNITS_PER_CM;
    const Rect canvas{0.0, 0.0, width, height};
    const QfrLayout layout = qfr_layout(width, height, config, ds.axis_title_font_size);
    const bool two = layout.triangles.size() == 2;
    Rect plot{layout.triangles[0][0].x, layout.triangles[0][1].y, layout.triangles[0][2].x, layout.triangles[0][0].y};
    for (const QfrTriangle& t : layout.triangles) {
        plot.left = std::min(plot.left, t[0].x);
        plot.top = std::min(plot.top, t[1].y);
        plot.right = std::max(plot.right, t[2].x);
        plot.bottom = std::max(plot.bottom, t[0].y);
    }

    // Components and warnings once per sample: a sample is plotted or warned about.
    // A legend source classifies the samples itself and brings its categories' styles.
    const GroupStyleSource* classifier = options.group_style_source;
    const bool infer_styles = !classifier && !(options.group_styles && !options.group_styles->empty());
    struct Plotted {
        SamplePtr sample;
        QfrComponents components;
    };
    std::vector<Plotted> visible;
    visible.reserve(options.samples.size());
    std::vector<SamplePtr> first_of_category;
    QSet<QString> seen_categories;
    QStringList warnings;
    for (const SamplePtr& sample : options.samples) {
        if (!sample) continue;
        if (infer_styles) {
            const QString category = sample_legend_category(*sample, nullptr);
            if (!seen_categories.contains(category)) {
                seen_categories.insert(category);
                first_of_category.push_back(sample);
            }
        }
        std::optional<QfrComponents> components = qfr_components(*sample, config);
        if (std::optional<QString> warning = qfr_warning(*sample, components, config)) {
            warnings.append(std::move(*warning));
            continue;
        }
        if (components) visible.push_back({sample, std::move(*components)});
    }

    const RenderStyleChoice styles(classifier, options.group_styles, first_of_category);
    const GroupStyleSource& style_source = styles.source();
    std::vector<QString> categories;
    categories.reserve(visible.size());
    std::vector<SamplePtr> first_visible_of_category;
    QSet<QString> seen_visible;
    for (const Plotted& item : visible) {
        QString category = sample_legend_category(*item.sample, classifier);
        if (!seen_visible.contains(category)) {
            seen_visible.insert(category);
            first_visible_of_category.push_back(item.sample);
        }
        categories.push_back(std::move(category));
    }
    std::vector<RenderLegendEntry> legend_entries =
        build_legend_entries(first_visible_of_category, style_source, style.sample_edge_color);
    const DiagramAreas areas =
        diagram_areas(width, height, plot, ds, legend_entries, {.minimum_legend_width = AFM_MIN_LEGEND_WIDTH});

    const double scale = options.scale_text_for_view ? 1.0 / std::max(options.view_scale, 1e-09) : 1.0;
    const double field_width = style.field_boundary_line_width * ds.diagram_line_scale;

    RenderedQfrDiagram out;
    out.width = areas.extended_canvas.right;
    out.height = areas.extended_canvas.bottom;
    out.plot_area = plot;
    out.original_diagram_canvas_bounds = canvas;
    out.extended_canvas_bounds = areas.extended_canvas;
    out.legend_bounds = areas.legend_bounds;
    out.triangle_vertices = layout.triangles[0];
    auto& lines = out.lines;
    auto& polylines = out.polylines;
    auto& texts = out.texts;
    auto& points = out.points;
    auto& polygons = out.polygons;

    std::vector<QString> modes;
    if (two)
        modes = {PETTIJOHN_ARENITE, PETTIJOHN_WACKE};
    else
        modes = {config.pettijohn_mode == PETTIJOHN_AUTO ? PETTIJOHN_ARENITE : config.pettijohn_mode};

    const double axis_title_size = ds.axis_title_font_size;
    const double top_label_gap = 10.0 + axis_title_size;
    const double bottom_label_gap = 10.0 + axis_title_size * 0.65;
    const double title_gap = top_label_gap + 34.0;
    const double label_padding = std::max(5.0, axis_title_size * 0.4);

    for (std::size_t i = 0; i < layout.triangles.size(); ++i) {
        const QfrTriangle& triangle = layout.triangles[i];
        const Point& f = triangle[0];
        const Point& q = triangle[1];
        const Point& r = triangle[2];
        const QString& mode = modes[i];
        const Rect& panel = layout.panel_bounds[i];

        auto side = [&](Point a, Point b) {
            RenderLine line;
            line.kind = KIND_TRIANGLE;
            line.start = a;
            line.end = b;
            line.color = style.axis_color;
            line.width = field_width;
            lines.push_back(std::move(line));
        };
        side(f, q);
        side(q, r);
        side(r, f);

        const QfrTemplate tables = qfr_template(config.scheme, mode);
        for (const QfrBoundary& b : tables.boundaries) {
            RenderPolyline line;
            line.kind = KIND_BOUNDARY;
            if (const auto start = qfr_to_scene(b.start, triangle)) line.points.push_back(*start);
            if (const auto end = qfr_to_scene(b.end, triangle)) line.points.push_back(*end);
            line.color = style.axis_color;
            line.width = field_width;
            polylines.push_back(std::move(line));
        }
        for (const QfrLabel& label : tables.labels) {
            const std::optional<Point> default_position = qfr_to_scene(label.position, triangle);
            if (!default_position) continue;
            PointOffset offset;
            if (const auto it = ds.qfr_field_label_offsets.find(label.id); it != ds.qfr_field_label_offsets.end())
                offset = it->second;
            const Point position = clamped_afm_field_label_position(
                {default_position->x + offset.x, default_position->y + offset.y}, canvas);
            RenderText text;
            text.kind = KIND_FIELD_LABEL;
            text.text = label.text;
            text.position = position;
            text.color = style.text_color;
            text.font_family = style.font_family;
            text.font_size = style.field_label_font_size * scale;
            text.bold = false;
            text.anchor = CENTER;
            text.role = QFR_FIELD_LABEL_ROLE;
            text.text_id = label.id;
            text.draggable = true;
            text.default_position = *default_position;
            text.manual_offset = {position.x - default_position->x, position.y - default_position->y};
            texts.push_back(std::move(text));
        }

        QString title;
        if (two)
            title = i == 0 ? QStringLiteral("Arenites (Matrix < 15%)") : QStringLiteral("Wackes (Matrix 15-75%)");
        else if (config.scheme != FOLK_1970)
            title = mode == PETTIJOHN_ARENITE ? QStringLiteral("Pettijohn (1975) - Arenites")
                                              : QStringLiteral("Pettijohn (1975) - Wackes");
        if (!title.isEmpty()) {
            const double title_font_size = 11.0 * scale;
            const double available = (panel.right - panel.left) - label_padding * 2.0;
            if (estimated_text_width(title, title_font_size, true) > available)
                title.replace(QStringLiteral(" ("), QStringLiteral("\n("));
            texts.push_back(axis_title_text(qfr_panel_title_key(mode), title, {q.x, std::max(10.0, q.y - title_gap)},
                                            ds, panel, style.text_color, style.font_family, title_font_size, true,
                                            CENTER, {.kind = KIND_PANEL_TITLE, .rotation = 0.0, .tooltip = {}}));
        }

        const bool left_of_two = two && i == 0;
        const bool right_of_two = two && i == 1;
        const QString r_text = left_of_two ? layout.inner_r_text : layout.outer_r_text;
        const double f_label_x = f.x - (right_of_two ? layout.inner_label_padding : layout.outer_label_padding);
        const double r_label_x = r.x + (left_of_two ? layout.inner_label_padding : layout.outer_label_padding);
        const double separator = layout.central_separator.value_or(width / 2.0);
        const Rect f_bounds = right_of_two ? Rect{separator, 0.0, width, height} : panel;
        const Rect r_bounds = left_of_two ? Rect{0.0, 0.0, separator, height} : panel;
        const double size = axis_title_size * scale;
        const AxisTitleTextOptions vertex_options{.kind = KIND_VERTEX_LABEL, .rotation = 0.0, .tooltip = {}};
        texts.push_back(axis_title_text(qfr_vertex_label_key(config, mode, QStringLiteral("q")),
                                        QStringLiteral("Q\nQuartz"), {q.x, q.y - top_label_gap}, ds, panel,
                                        style.text_color, style.font_family, size, false, CENTER, vertex_options));
        texts.push_back(axis_title_text(qfr_vertex_label_key(config, mode, QStringLiteral("fsp")), FSP_TEXT,
                                        {f_label_x, f.y + bottom_label_gap}, ds, f_bounds, style.text_color,
                                        style.font_family, size, false, QStringLiteral("right"), vertex_options));
        texts.push_back(axis_title_text(qfr_vertex_label_key(config, mode, QStringLiteral("r")), r_text,
                                        {r_label_x, r.y + bottom_label_gap}, ds, r_bounds, style.text_color,
                                        style.font_family, size, false, QStringLiteral("left"), vertex_options));
    }

    // Field and corner names keep clear of each other and of the lines; a field too
    // small for its name shows a number, which a key in a free corner names.
    {
        const std::vector<LabelPlacementItem> items = label_items(
            texts, {{.kind = KIND_PANEL_TITLE, .offsets = &ds.axis_title_offsets, .stay_in_field = false},
                    {.kind = KIND_VERTEX_LABEL, .offsets = &ds.axis_title_offsets},
                    {.kind = KIND_FIELD_LABEL, .offsets = &ds.qfr_field_label_offsets, .may_be_numbered = true}});
        const std::vector<LabelSegment> segments = label_segments(
            out, [](const QString& kind) { return kind == KIND_TRIANGLE || kind == KIND_BOUNDARY; });
        place_numbered_field_labels(texts, lines, items, segments, {.frame = canvas},
                                    {.key_kind = KIND_FIELD_KEY,
                                     .leader_kind = QStringLiteral("qfr_label_leader"),
                                     .text_color = style.text_color,
                                     .font_family = style.font_family,
                                     .font_size = style.field_label_font_size * scale,
                                     .line_color = style.axis_color,
                                     .line_width = 0.5 * field_width});
    }

    points.reserve(visible.size() + legend_entries.size());
    SampleMarkerResolver markers(style_source);
    for (std::size_t i = 0; i < visible.size(); ++i) {
        const Sample& sample = *visible[i].sample;
        const QfrComponents& c = visible[i].components;
        const std::optional<QString> mode =
            config.scheme != FOLK_1970 ? effective_pettijohn_mode(c, config) : std::nullopt;
        const auto [q, f, r] = c.normalized_percent();
        const QfrTriangle& triangle = two && mode == PETTIJOHN_WACKE ? layout.triangles[1] : layout.triangles[0];
        const std::optional<Point> position = qfr_to_scene({q, f, r}, triangle);
        if (!position) continue;
        const std::optional<QString> name = qfr_classification(c, config);
        const QString classification = name && !name->isEmpty() ? *name : QStringLiteral("Unclassified");
        RenderPoint point = sample_render_point(sample, *position, markers.resolve(sample, categories[i]), ds,
                                                style.sample_edge_color,
                                                !selected.isEmpty() && selected.contains(sample.sample_id));
        QString tooltip;
        tooltip.reserve(sample.name.size() + classification.size() + 64);
        tooltip += sample.name;
        tooltip += u": Q=";
        append_fixed(tooltip, q, 2);
        tooltip += u", Fsp=";
        append_fixed(tooltip, f, 2);
        tooltip += u", R=";
        append_fixed(tooltip, r, 2);
        if (c.matrix) {
            tooltip += u", Matrix=";
            append_fixed(tooltip, *c.matrix, 2);
            tooltip += u'%';
        }
        tooltip += u"; ";
        tooltip += classification;
        point.tooltip = std::move(tooltip);
        points.push_back(std::move(point));
    }

    if (areas.legend_bounds) {
        add_legend_render_items(*areas.legend_bounds, legend_entries, ds,
                                {.axis_color = style.axis_color,
                                 .text_color = style.text_color,
                                 .font_family = style.font_family,
                                 .sample_color = style.sample_color,
                                 .sample_edge_color = style.sample_edge_color,
                                 .sample_shape = style.sample_shape,
                                 .text_scale = scale},
                                LegendRenderTargets{lines, texts, points, polygons});
    }

    const auto [handle_position, handle_bounds] = resize_handle_geometry(canvas);
    out.resize_handle_position = handle_position;
    out.resize_handle_bounds = handle_bounds;
    out.legend_entries = std::move(legend_entries);
    out.background_color = ds.background_color;
    out.warnings = std::move(warnings);
    return out;
}

}  // namespace varonite
