#include "diagrams/pearce_rendering.h"

#include "core/diagram/diagram.h"
#include "core/errors.h"
#include "core/style_fields_table.h"
#include "core/value_conversions.h"
#include "diagrams/annotation_rendering.h"
#include "diagrams/calibrated_template_image.h"
#include "diagrams/label_placement.h"
#include "diagrams/legend_rendering.h"
#include "diagrams/pearce_geometry.h"
#include "diagrams/resize_handle.h"
#include "diagrams/xy_rendering.h"


#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>
#include <tuple>

namespace varonite {

// ---- Style -------------------------------------------------------------------------

namespace {


const StyleFieldTable<PearceStyle>& pearce_style_table()
{
    static const auto* table = [] {
        auto* t = new StyleFieldTable<PearceStyle>(QStringLiteral("PearceStyle"));
        t->shared_record("diagram_style", &PearceStyle::diagram_style);
        t->text("axis_color", &PearceStyle::axis_color);
        t->text("grid_color", &PearceStyle::grid_color);
        t->text("text_color", &PearceStyle::text_color);
        t->text("font_family", &PearceStyle::font_family);
        t->text("sample_color", &PearceStyle::sample_color);
        t->text("sample_edge_color", &PearceStyle::sample_edge_color);
        t->text("sample_shape", &PearceStyle::sample_shape);
        t->boolean("show_morb_oib_array", &PearceStyle::show_morb_oib_array).older_keys({QStringLiteral("show_morb_oib")});
        t->boolean("show_volcanic_arc_array", &PearceStyle::show_volcanic_arc_array)
            .older_keys({QStringLiteral("show_volcanic_arc")});
        t->boolean("show_reference_labels", &PearceStyle::show_reference_labels)
            .older_keys({QStringLiteral("show_references")});
        t->text("array_fill_color", &PearceStyle::array_fill_color);
        t->number("array_fill_opacity", &PearceStyle::array_fill_opacity);
        t->text("array_line_color", &PearceStyle::array_line_color);
        t->number("field_boundary_line_width", &PearceStyle::field_boundary_line_width)
            .older_keys({QStringLiteral("array_line_width")});
        t->number("template_label_font_size", &PearceStyle::template_label_font_size);
        t->number("reference_marker_size", &PearceStyle::reference_marker_size);
        t->value(
            "template_labels", StyleFieldKind::Value,
            [](const PearceStyle& s) { return pearce_labels_to_record(s.template_labels); },
            [](PearceStyle& s, const Record& v) {
                if (auto labels = pearce_labels_from_record(v)) s.template_labels = std::move(*labels);
            });
        return t;
    }();
    return *table;
}

// Number conversion that keeps a stored non-finite value from entering a style the
// next save would refuse.
double finite_number(const Record& value)
{
    const double number = to_number(value);
    if (!std::isfinite(number)) throw InvalidValueError(QStringLiteral("A label number must be finite."));
    return number;
}

}  // namespace

const StyleFamily& style_family(const PearceStyle*) { return pearce_style_table(); }

bool PearceStyle::operator==(const PearceStyle& other) const
{
    const bool same_diagram_style = diagram_style == other.diagram_style ||
                                    (diagram_style && other.diagram_style && *diagram_style == *other.diagram_style);
    auto fields = [](const PearceStyle& s) {
        return std::tie(s.axis_color, s.grid_color, s.text_color, s.font_family, s.sample_color, s.sample_edge_color,
                        s.sample_shape, s.show_morb_oib_array, s.show_volcanic_arc_array, s.show_reference_labels,
                        s.array_fill_color, s.array_fill_opacity, s.array_line_color, s.field_boundary_line_width,
                        s.template_label_font_size, s.reference_marker_size, s.template_labels);
    };
    return same_diagram_style && fields(*this) == fields(other);
}

Record pearce_labels_to_record(const PearceTemplateLabels& labels)
{
    Record list = Record::array();
    for (const PearceTemplateLabelStyle& label : labels) {
        Record item = Record::object();
        item["key"] = label.key;
        item["text"] = label.text;
        item["x"] = label.x;
        item["y"] = label.y;
        item["font_size"] = label.font_size;
        item["rotation"] = label.rotation ? Record(*label.rotation) : Record(nullptr);
        item["visible"] = label.visible;
        list.push_back(std::move(item));
    }
    return list;
}

std::optional<PearceTemplateLabels> pearce_labels_from_record(const Record& stored)
{
    if (!stored.is_array()) return std::nullopt;
    const PearceTemplateLabels& defaults = default_pearce_template_labels();
    PearceTemplateLabels built;
    for (const Record& item : stored) {
        if (!item.is_object()) continue;
        const Record* key_value = record_find(item, "key");
        const QString key = key_value ? to_text(*key_value) : QString();
        const auto default_it = std::find_if(defaults.begin(), defaults.end(),
                                             [&](const PearceTemplateLabelStyle& d) { return d.key == key; });
        if (default_it == defaults.end()) continue;
        try {
            PearceTemplateLabelStyle label = *default_it;
            if (const Record* v = record_find(item, "text")) label.text = to_text(*v);
            if (const Record* v = record_find(item, "x")) label.x = finite_number(*v);
            if (const Record* v = record_find(item, "y")) label.y = finite_number(*v);
            if (const Record* v = record_find(item, "font_size")) label.font_size = finite_number(*v);
            const Record* rotation = record_find(item, "rotation");
            label.rotation = (!rotation || rotation->is_null()) ? std::nullopt
                                                                 : std::optional<double>(finite_number(*rotation));
            if (const Record* v = record_find(item, "visible")) label.visible = truth_value(*v);
            // The renderer maps label positions on log axes: a position outside the
            // domain (0 or less among them) is brought to its nearest edge, keeping the
            // label's other stored fields.
            std::tie(label.x, label.y) = clamp_pearce_label_position(label.x, label.y);
            built.push_back(std::move(label));
        } catch (const OverflowError&) {
            throw;
        } catch (const VaroniteError&) {
        }
    }
    if (built.empty()) return std::nullopt;
    for (const PearceTemplateLabelStyle& d : defaults) {
        const bool present = std::any_of(built.begin(), built.end(),
                                         [&](const PearceTemplateLabelStyle& l) { return l.key == d.key; });
        if (!present) built.push_back(d);
    }
    return built;
}

Record PearceStyle::to_dict() const { return family_style_to_dict(pearce_style_table(), this); }

PearceStyle PearceStyle::from_dict(const Record& data)
{
    PearceStyle style;
    family_style_from_dict(pearce_style_table(), &style, data);
    return style;
}

// ---- Angles ---------------------------------------------------------------------

Point geometric_midpoint(Point first, Point second)
{
    return {std::pow(first.x * second.x, 0.5), std::pow(first.y * second.y, 0.5)};
}

double scene_angle(Point first, Point second)
{
    const double dx = second.x - first.x;
    const double dy = second.y - first.y;
    if (dx == 0.0 && dy == 0.0) return 0.0;
    return std::atan2(dy, dx) * 180.0 / std::numbers::pi;
}

double scene_line_angle(const std::pair<Point, Point>& segment, const Rect& plot)
{
    return scene_angle(data_to_scene_xy(segment.first, pearce_spec(), plot),
                       data_to_scene_xy(segment.second, pearce_spec(), plot));
}

// ---- Renderer ----------------------------------------------------------------------

namespace {

const QString ANCHOR_CENTER = QStringLiteral("center");
const QString ANCHOR_LEFT = QStringLiteral("left");

}  // namespace

RenderedPearceDiagram render_pearce_diagram(const Diagram& diagram, const PearceRenderOptions& options)
{
    const XYPlotSpec& spec = pearce_spec();

    // 1-2: inputs and canvas.
    const PearceStyle style = options.style.value_or(PearceStyle{});
    const DiagramStyle& diagram_style = style.diagram_style ? *style.diagram_style : diagram.diagram_style();
    static const QSet<QString> no_selection;
    const QSet<QString>& selected = options.selected_sample_ids ? *options.selected_sample_ids : no_selection;
    const double canvas_width = diagram.figure_width * DISPLAY_UNITS_PER_CM;
    const double canvas_height = diagram.figure_height * DISPLAY_UNITS_PER_CM;

    // 3-4: frame and text scale.
    RenderedXYBase base = render_xy_base(diagram, spec, diagram_style,
                                         {.axis_color = style.axis_color,
                                          .grid_color = style.grid_color,
                                          .text_color = style.text_color,
                                          .font_family = style.font_family,
                                          .view_scale = options.view_scale,
                                          .scale_text_for_view = options.scale_text_for_view});
    const Rect plot = base.plot_area;
    const double text_scale =
        options.scale_text_for_view ? 1.0 / std::max(std::abs(options.view_scale), 1e-09) : 1.0;
    auto to_scene = [&](Point p) { return data_to_scene_xy(p, spec, plot); };

    // 5-6: each sample's ratios once; the plotted ones in input order.
    const std::span<const SamplePtr> all_samples = options.samples;
    std::vector<SamplePtr> input;
    input.reserve(all_samples.size());
    for (const SamplePtr& s : all_samples)
        if (s) input.push_back(s);
    std::vector<SamplePtr> visible_samples;
    std::vector<Point> visible_points;
    visible_samples.reserve(input.size());
    visible_points.reserve(input.size());
    // A sample has ratios exactly when it has no omission reason, so only the others
    // are looked at again for the warnings.
    std::vector<const Sample*> omitted;
    for (const SamplePtr& sample : input) {
        const std::optional<PearceRatios> ratios = pearce_ratios(*sample);
        if (!ratios) {
            omitted.push_back(sample.get());
            continue;
        }
        const Point point{ratios->nb_yb, ratios->th_yb};
        if (!point_in_xy_domain(point, spec)) continue;
        visible_samples.push_back(sample);
        visible_points.push_back(point);
    }

    // 7-9: group styles, legend rows and areas.
    const RenderStyleChoice styles(options.group_style_source, options.group_styles, input);
    const GroupStyleSource* style_source = &styles.source();
    std::vector<RenderLegendEntry> legend_entries =
        build_legend_entries(visible_samples, *style_source, style.sample_edge_color);
    const DiagramAreas areas = diagram_areas(canvas_width, canvas_height, plot, diagram_style, legend_entries);

    // 10: the lists.
    RenderedPearceDiagram out;
    auto& lines = out.lines;
    auto& polylines = out.polylines;
    auto& texts = out.texts;
    auto& polygons = out.polygons;
    auto& points = out.points;
    lines = std::move(base.lines);
    texts = std::move(base.texts);

    // 11: calibrated background image.
    out.images = render_calibrated_template_image(diagram, {.data_to_scene = to_scene});

    // 12: array line width.
    const double field_line_width = style.field_boundary_line_width * diagram_style.diagram_line_scale;

    auto label_text = [&](const PearceTemplateLabelStyle& label, const QString& anchor, double rotation) {
        RenderText text;
        text.kind = KIND_PEARCE_TEMPLATE_LABEL;
        text.text = label.text;
        text.position = to_scene(label.position());
        text.color = style.text_color;
        text.font_family = style.font_family;
        text.font_size = label.font_size * text_scale;
        text.bold = false;
        text.anchor = anchor;
        text.rotation = rotation;
        text.tooltip = label.key;
        text.annotation_id = label.key;
        texts.push_back(std::move(text));
    };
    auto array_line = [&](const QString& kind, const std::pair<Point, Point>& segment) {
        RenderPolyline line;
        line.kind = kind;
        line.points = {to_scene(segment.first), to_scene(segment.second)};
        line.color = style.array_line_color;
        line.width = field_line_width;
        polylines.push_back(std::move(line));
    };

    // 13: the MORB-OIB array.
    if (style.show_morb_oib_array) {
        RenderPolygon band;
        band.kind = KIND_PEARCE_MORB_OIB_BAND;
        for (const Point& p : morb_oib_band_polygon()) band.points.push_back(to_scene(p));
        band.fill_color = style.array_fill_color;
        band.fill_opacity = style.array_fill_opacity;
        band.border_color = style.array_line_color;
        band.border_width = field_line_width;
        band.z_order = -10;
        polygons.push_back(std::move(band));
        const auto lower_segment = visible_log_line_segment(morb_oib_lower());
        const auto upper_segment = visible_log_line_segment(morb_oib_upper());
        array_line(KIND_PEARCE_MORB_OIB_LOWER, lower_segment);
        array_line(KIND_PEARCE_MORB_OIB_UPPER, upper_segment);
        const PearceTemplateLabelStyle& label = pearce_template_label(style.template_labels, MORB_OIB_ARRAY_LABEL);
        if (label.visible)
            label_text(label, ANCHOR_CENTER, label.rotation ? *label.rotation : scene_line_angle(lower_segment, plot));
    }

    // 14: the volcanic arc array.
    if (style.show_volcanic_arc_array) {
        const auto segment = visible_log_line_segment(volcanic_arc_line());
        array_line(KIND_PEARCE_VOLCANIC_ARC, segment);
        const PearceTemplateLabelStyle& label =
            pearce_template_label(style.template_labels, VOLCANIC_ARC_ARRAY_LABEL);
        if (label.visible)
            label_text(label, ANCHOR_CENTER,
                       label.rotation ? *label.rotation : scene_angle(to_scene(segment.first), to_scene(segment.second)));
    }

    // 15: user polygons in log_xy data, whole or not at all.
    {
        std::vector<const PolygonAnnotation*> sorted;
        for (const PolygonAnnotation& a : diagram.polygon_annotations) sorted.push_back(&a);
        std::stable_sort(sorted.begin(), sorted.end(), [](const PolygonAnnotation* a, const PolygonAnnotation* b) {
            return std::tie(a->z_order, a->id) < std::tie(b->z_order, b->id);
        });
        for (const PolygonAnnotation* a : sorted) {
            if (a->coordinate_system != ANNOTATION_LOG_XY || !a->visible || a->vertices.size() < 3) continue;
            std::vector<Point> vertices;
            vertices.reserve(a->vertices.size());
            bool inside = true;
            for (const AnnotationPoint& v : a->vertices) {
                const Point p{annotation_number(v, 0), annotation_number(v, 1)};
                if (!point_in_xy_domain(p, spec)) {
                    inside = false;
                    break;
                }
                vertices.push_back(p);
            }
            if (!inside) continue;
            RenderPolygon item;
            item.annotation_id = a->id;
            item.points.reserve(vertices.size());
            for (const Point& p : vertices) item.points.push_back(to_scene(p));
            if (a->fill_enabled) item.fill_color = a->fill_color;
            item.fill_opacity = a->fill_opacity;
            item.border_color = a->border_color;
            item.border_width = a->border_width;
            item.border_style = a->border_style;
            item.fill_pattern = a->fill_pattern;
            item.fill_pattern_scale = a->fill_pattern_scale;
            item.z_order = static_cast<int>(std::clamp<long long>(a->z_order, 0, INT_MAX));
            item.tooltip = a->name.value_or(QString());
            polygons.push_back(std::move(item));
        }
    }

    // 16: line, arrow and text annotations.
    {
        auto data_point = [](const AnnotationDataPoint& p) {
            return Point{annotation_number(p, 0), annotation_number(p, 1)};
        };
        PointAnnotationItems annotations = render_diagram_point_annotations(
            diagram, {.coordinate_system = ANNOTATION_LOG_XY,
                      .data_to_scene = [&](const AnnotationDataPoint& p) -> std::optional<Point> {
                          return to_scene(data_point(p));
                      },
                      .point_visible = [&](const AnnotationDataPoint& p) {
                          return point_in_xy_domain(data_point(p), spec);
                      },
                      .font_family = style.font_family,
                      .text_scale = text_scale});
        polylines.insert(polylines.end(), std::make_move_iterator(annotations.polylines.begin()),
                         std::make_move_iterator(annotations.polylines.end()));
        texts.insert(texts.end(), std::make_move_iterator(annotations.texts.begin()),
                     std::make_move_iterator(annotations.texts.end()));
    }

    // 17: reference compositions with their labels; one switch for both.
    points.reserve(3 + visible_samples.size() + legend_entries.size());
    if (style.show_reference_labels) {
        for (const PearceReferencePoint& reference : pearce_reference_points()) {
            RenderPoint marker;
            marker.kind = KIND_PEARCE_REFERENCE;
            marker.position = to_scene({reference.nb_yb, reference.th_yb});
            marker.radius = style.reference_marker_size;
            marker.fill_color = QStringLiteral("#000000");
            marker.edge_color = QStringLiteral("#000000");
            marker.edge_width = 1.0;
            marker.shape = QStringLiteral("square");
            marker.tooltip = reference.name;
            points.push_back(std::move(marker));
            const PearceTemplateLabelStyle& label =
                pearce_template_label(style.template_labels, *reference_label_key(reference.name));
            if (label.visible) label_text(label, ANCHOR_LEFT, label.rotation.value_or(0.0));
        }
    }

    // The array and reference names sit beside their lines and points, clear of the
    // array lines and of each other; the MORB-OIB name stays inside its band. A name
    // moved by the user stays where it was put.
    {
        std::vector<LabelPlacementItem> items;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (texts[i].kind != KIND_PEARCE_TEMPLATE_LABEL) continue;
            const QString& key = texts[i].annotation_id;
            const PearceTemplateLabelStyle& label = pearce_template_label(style.template_labels, key);
            const PearceTemplateLabelStyle& asked = pearce_template_label(default_pearce_template_labels(), key);
            items.push_back({.text_index = i,
                             .stay_in_field = key == MORB_OIB_ARRAY_LABEL,
                             .held = label.x != asked.x || label.y != asked.y});
        }
        place_labels(texts, items, label_segments(out, [](const QString& kind) {
                         return kind == KIND_PEARCE_MORB_OIB_LOWER || kind == KIND_PEARCE_MORB_OIB_UPPER ||
                                kind == KIND_PEARCE_VOLCANIC_ARC;
                     }),
                     {.frame = plot});
    }

    // 18: one marker per plotted sample.
    SampleMarkerResolver markers(*style_source);
    for (std::size_t i = 0; i < visible_samples.size(); ++i) {
        const Sample& sample = *visible_samples[i];
        points.push_back(sample_render_point(sample, to_scene(visible_points[i]), markers.resolve(sample),
                                             diagram_style, style.sample_edge_color,
                                             !selected.isEmpty() && selected.contains(sample.sample_id)));
    }

    // 19: regression over exactly the drawn samples.
    {
        std::vector<RegressionObservation> observations;
        observations.reserve(visible_samples.size());
        for (std::size_t i = 0; i < visible_samples.size(); ++i)
            observations.push_back({visible_samples[i].get(), visible_points[i].x, visible_points[i].y});
        RegressionLineOptions regression;
        regression.settings = {.enabled = diagram.linear_regression_enabled,
                               .styles = &diagram.linear_regression_styles};
        regression.samples = all_samples;
        regression.observations = observations;
        regression.group_styles = style_source;
        regression.x_label = QStringLiteral("Nb/Yb");
        regression.y_label = QStringLiteral("Th/Yb");
        regression.data_to_scene = to_scene;
        regression.x_log = true;
        regression.y_log = true;
        regression.scene_bounds = plot;
        RegressionLines fitted = build_regression_lines(regression);
        lines.insert(lines.end(), std::make_move_iterator(fitted.lines.begin()),
                     std::make_move_iterator(fitted.lines.end()));
        out.regression_results = std::move(fitted.results);
    }

    // 20: legend.
    if (areas.legend_bounds) {
        add_legend_render_items(*areas.legend_bounds, legend_entries, diagram_style,
                                legend_render_options(style, text_scale),
                                LegendRenderTargets{lines, texts, points, polygons});
    }

    // 21: one warning per sample that lacks usable chemistry.
    for (const Sample* sample : omitted)
        if (std::optional<QString> warning = pearce_omission_warning(*sample)) out.warnings.push_back(*warning);
    out.omission_summary = summarize_pearce_omissions(omitted);

    // 22-23: grip at the figure's own corner, and the record.
    const Rect original_bounds{0.0, 0.0, canvas_width, canvas_height};
    const auto [handle_position, handle_bounds] = resize_handle_geometry(original_bounds);
    out.width = areas.extended_canvas.right;
    out.height = areas.extended_canvas.bottom;
    out.plot_area = plot;
    out.original_diagram_canvas_bounds = original_bounds;
    out.extended_canvas_bounds = areas.extended_canvas;
    out.legend_bounds = areas.legend_bounds;
    out.resize_handle_position = handle_position;
    out.resize_handle_bounds = handle_bounds;
    out.legend_entries = std::move(legend_entries);
    out.background_color = diagram_style.background_color;
    return out;
}

}  // namespace varonite
