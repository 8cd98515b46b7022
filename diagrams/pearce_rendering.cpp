/*
 * Converts the diagram's style to and from stored records, and turns a diagram with its samples
 * into a list of drawable items. A render is one short-lived object: the axes fix the plot area,
 * samples are sorted into plotted, out of range and omitted, and drawing steps then append to one
 * shared result. The order of the steps matters, because name placement reads the markers, lines
 * and texts already appended. Styles read from records are filled up with missing labels, which
 * the drawing steps rely on when they look labels up by key.
 */
#include "diagrams/pearce_rendering.h"

#include "core/diagram/diagram.h"
#include "core/errors.h"
#include "core/style_fields_table.h"
#include "core/value_conversions.h"
#include "diagrams/annotation_rendering.h"
#include "diagrams/calibrated_template_image.h"
#include "diagrams/export_progress.h"
#include "diagrams/label_placement.h"
#include "diagrams/legend_rendering.h"
#include "diagrams/pearce_geometry.h"
#include "diagrams/xy_rendering.h"

#include <QSet>
#include <QString>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace varonite {

// ---- Style -------------------------------------------------------------------------

namespace {


// Lists the stored fields with their record keys, plus older keys that are accepted for renamed
// ones. It is built on the first call and lives as long as the process, so references to it stay
// valid. A new style field needs an entry here to be stored, and a place in operator== to count in
// comparisons.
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
                // A stored value that yields no usable label leaves the style's labels as they
                // are.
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

// The pointer only selects the overload for this style type; its value isn't read.
const StyleFamily& style_family(const PearceStyle*) { return pearce_style_table(); }

// The shared diagram style is compared by content, so two separate but equal objects match. Two
// empty pointers match as well, while one empty and one set don't.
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

// An empty rotation is written as null, which pearce_labels_from_record reads back as "follow the
// line".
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

// Gives nothing when the record is not an array or holds no usable label. Otherwise the result has
// the usable labels in stored order followed by defaults for the missing keys, so each default key
// is present and the renderer's lookups succeed.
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
        // Labels with a key outside the defaults are dropped, including those with no key at all.
        if (default_it == defaults.end()) continue;
        // The try covers one label, so a bad number costs that label and not the whole list.
        try {
            // Starting from the default lets a record with only some fields keep the default text,
            // position and size.
            PearceTemplateLabelStyle label = *default_it;
            if (const Record* v = record_find(item, "text")) label.text = to_text(*v);
            if (const Record* v = record_find(item, "x")) label.x = finite_number(*v);
            if (const Record* v = record_find(item, "y")) label.y = finite_number(*v);
            if (const Record* v = record_find(item, "font_size")) label.font_size = finite_number(*v);
            // Rotation differs from the other fields: a missing entry means "follow the line",
            // just like null, and doesn't fall back to the default's angle.
            const Record* rotation = record_find(item, "rotation");
            label.rotation = (!rotation || rotation->is_null()) ? std::nullopt
                                                                 : std::optional<double>(finite_number(*rotation));
            if (const Record* v = record_find(item, "visible")) label.visible = truth_value(*v);
            // The renderer maps label positions on log axes: a position outside the
            // domain (0 or less among them) is brought to its nearest edge, keeping the
            // label's other stored fields.
            std::tie(label.x, label.y) = clamp_pearce_label_position(label.x, label.y);
            // Reached only when the label's fields have been converted, so no half-read label
            // enters the list.
            built.push_back(std::move(label));
        } catch (const OverflowError&) {
            // An overflow goes on to the caller, whereas the handler below drops the label
            // silently.
            throw;
        } catch (const VaroniteError&) {
        }
    }
    if (built.empty()) return std::nullopt;
    // If only "oib" was stored, the result is that label followed by the other four in default
    // order.
    for (const PearceTemplateLabelStyle& d : defaults) {
        const bool present = std::any_of(built.begin(), built.end(),
                                         [&](const PearceTemplateLabelStyle& l) { return l.key == d.key; });
        if (!present) built.push_back(d);
    }
    return built;
}

Record PearceStyle::to_dict() const { return family_style_to_dict(pearce_style_table(), this); }

// Starts from a default style, so the reader fills in an object that is already complete.
PearceStyle PearceStyle::from_dict(const Record& data)
{
    PearceStyle style;
    family_style_from_dict(pearce_style_table(), &style, data);
    return style;
}

// ---- Angles ---------------------------------------------------------------------

Point geometric_midpoint(Point first, Point second)
{
    // The geometric mean is the midpoint in log space. For (0.1, 1.31) and (0.825, 10) it gives
    // about (0.287, 3.619), the default place of the volcanic arc label.
    return {std::pow(first.x * second.x, 0.5), std::pow(first.y * second.y, 0.5)};
}

// Degrees from atan2, so the direction counts: from (0, 0) to (10, 10) is 45, and the reverse is
// -135. Two equal points have no direction and give 0.
double scene_angle(Point first, Point second)
{
    const double dx = second.x - first.x;
    const double dy = second.y - first.y;
    if (dx == 0.0 && dy == 0.0) return 0.0;
    return std::atan2(dy, dx) * 180.0 / std::numbers::pi;
}

// The angle is measured after mapping to the scene because the drawn slope depends on the
// proportions of the plot area, not on the log slope alone.
double scene_line_angle(const std::pair<Point, Point>& segment, const Rect& plot)
{
    return scene_angle(data_to_scene_xy(segment.first, pearce_spec(), plot),
                       data_to_scene_xy(segment.second, pearce_spec(), plot));
}

// ---- Renderer ----------------------------------------------------------------------

namespace {

const QString ANCHOR_CENTER = QStringLiteral("center");
const QString ANCHOR_LEFT = QStringLiteral("left");

// One render of the Nb/Yb - Th/Yb diagram, in the order its items are drawn: the
// frame, the background image, the arrays, the user's polygons, lines and texts, the
// reference compositions and the placed names, the samples, the regression lines,
// then legend, warnings and canvas.
class PearceRender {
public:
    PearceRender(const Diagram& diagram, const PearceRenderOptions& options);
    PearceRender(const PearceRender&) = delete;
    PearceRender& operator=(const PearceRender&) = delete;

    // Good for one call per object: the steps append to member lists, and the result is moved out
    // at the end.
    RenderedPearceDiagram run();

private:
    // Valid only after run() has set _plot from the base rendering.
    Point to_scene(Point p) const { return data_to_scene_xy(p, _spec, _plot); }
    std::function<Point(const Point&)> to_scene_function() const;

    // Each sample's ratios once; the plotted ones in input order. A sample has ratios
    // exactly when it has no omission reason, so only the others are looked at again
    // for the warnings.
    void sort_samples();

    // The caller settles the rotation, since an empty one means the line's angle for an array name
    // but 0 for a reference name.
    void add_label(const PearceTemplateLabelStyle& label, const QString& anchor, double rotation);

    double field_line_width() const { return _style.field_boundary_line_width * _diagram_style.diagram_line_scale; }

    void add_array_line(const QString& kind, const std::pair<Point, Point>& segment);

    // The MORB-OIB array (band, bounding lines, name), then the volcanic arc array.
    void draw_arrays();

    // User polygons in log_xy data, whole or not at all.
    void draw_polygon_annotations();

    // Line, arrow and text annotations.
    void draw_point_annotations();

    // Reference compositions with their labels; one switch for both.
    void draw_references();

    // The array and reference names sit beside their lines and points, clear of the
    // array lines and of each other; the MORB-OIB name stays inside its band. A name
    // moved by the user stays where it was put.
    void place_template_labels();

    // One marker per plotted sample.
    void draw_samples(const GroupStyleSource& style_source);

    // Regression over exactly the drawn samples.
    void draw_regression(const GroupStyleSource& style_source);

    // The diagram and the options are held by reference, so both must outlive the render.
    const Diagram& _diagram;
    const PearceRenderOptions& _options;
    const XYPlotSpec& _spec;
    // A copy, because the options may carry no style and a default is then made in the
    // constructor.
    const PearceStyle _style;
    // May refer to the style record held by _style, and members are initialised in declaration
    // order, so it has to stay below _style.
    const DiagramStyle& _diagram_style;
    const double _text_scale;
    Rect _plot{};

    std::vector<SamplePtr> _input;
    // _visible_samples, _visible_points and _visible_categories run in parallel: index i means the
    // same sample in each, so they must grow together.
    std::vector<SamplePtr> _visible_samples;
    std::vector<Point> _visible_points;
    // The legend category of each input and each visible sample, worked out once per
    // draw for the legend, the markers and the regression lines.
    std::vector<QString> _input_categories;
    std::vector<QString> _visible_categories;
    std::vector<SamplePtr> _first_of_category;          // styles are inferred from these
    std::vector<SamplePtr> _first_visible_of_category;  // the legend's rows
    // Plain pointers are enough here because _input holds the samples for as long as the render
    // exists.
    std::vector<const Sample*> _omitted;

    RenderedPearceDiagram _out;
};

// When texts follow the view they shrink as it is enlarged: a view scale of 4 gives a text scale
// of 0.25. The lower bound of 1e-09 avoids a division by zero, and the absolute value drops the
// sign of a mirrored view.
PearceRender::PearceRender(const Diagram& diagram, const PearceRenderOptions& options)
    : _diagram(diagram),
      _options(options),
      _spec(pearce_spec()),
      _style(options.style.value_or(PearceStyle{})),
      _diagram_style(_style.diagram_style ? *_style.diagram_style : diagram.diagram_style()),
      _text_scale(options.scale_text_for_view ? 1.0 / std::max(std::abs(options.view_scale), 1e-09) : 1.0)
{
}

RenderedPearceDiagram PearceRender::run()
{
    // Comes first because it decides the plot area, which to_scene and the steps below depend on.
    RenderedXYBase base = render_xy_base(_diagram, _spec, _diagram_style,
                                         {.axis_color = _style.axis_color,
                                          .grid_color = _style.grid_color,
                                          .text_color = _style.text_color,
                                          .font_family = _style.font_family,
                                          .view_scale = _options.view_scale,
                                          .scale_text_for_view = _options.scale_text_for_view});
    _plot = base.plot_area;
    // Fills the category lists that the style choice and the legend rows below are built from.
    sort_samples();
    const RenderStyleChoice styles(_options.group_style_source, _options.group_styles, _first_of_category);
    // Made before anything is drawn, since the division of the canvas into areas takes the entries
    // as input. Only categories with a plotted sample get a row.
    std::vector<RenderLegendEntry> legend_entries =
        build_legend_entries(_first_visible_of_category, styles.source(), _style.sample_edge_color);
    const double canvas_width = _diagram.figure_width * DISPLAY_UNITS_PER_CM;
    const double canvas_height = _diagram.figure_height * DISPLAY_UNITS_PER_CM;
    const DiagramAreas areas = diagram_areas(canvas_width, canvas_height, _plot, _diagram_style, legend_entries);

    // The base items become the start of the output, so later steps append after the axes.
    _out.lines = std::move(base.lines);
    _out.texts = std::move(base.texts);
    _out.images = render_calibrated_template_image(_diagram, {.data_to_scene = to_scene_function()});
    draw_arrays();
    draw_polygon_annotations();
    draw_point_annotations();
    // Room for the three reference squares, the samples and the legend entries, to spare regrowth.
    _out.points.reserve(3 + _visible_samples.size() + legend_entries.size());
    // The reference points stand above the samples, and the names keep off both.
    draw_samples(styles.source());
    draw_references();
    // Has to follow the steps that add arrays, samples and reference points, because it reads the
    // lines, markers and texts collected in _out.
    place_template_labels();
    lift_names_above_samples(_out, {KIND_PEARCE_MORB_OIB_LOWER, KIND_PEARCE_MORB_OIB_UPPER, KIND_PEARCE_VOLCANIC_ARC},
                             {KIND_PEARCE_TEMPLATE_LABEL});
    // The fitted lines are appended after the names have been placed, so they have no part in the
    // placement.
    draw_regression(styles.source());

    _out.plot_area = _plot;
    // Takes over the legend entries by move; nothing below may use them.
    finish_rendered_canvas(_out, Rect{0.0, 0.0, canvas_width, canvas_height}, areas, std::move(legend_entries),
                           _diagram_style, legend_render_options(_style, _text_scale));
    // One warning per sample that lacks usable chemistry.
    for (const Sample* sample : _omitted)
        if (std::optional<QString> warning = pearce_omission_warning(*sample)) _out.warnings.push_back(*warning);
    _out.omission_summary = summarize_pearce_omissions(_omitted);
    // A member isn't moved by a plain return, so without std::move the whole result would be
    // copied.
    return std::move(_out);
}

std::function<Point(const Point&)> PearceRender::to_scene_function() const
{
    // The function keeps a pointer to this object and mustn't be called after the render is gone.
    return [this](const Point& p) { return to_scene(p); };
}

// Of five samples, one without ratios and one beyond the axes, three become visible, one is listed
// as omitted and one only raises the outside_range count. The last kind gets no omission warning,
// since its chemistry is usable.
void PearceRender::sort_samples()
{
    _input.reserve(_options.samples.size());
    // Null entries are dropped here, which lets later code dereference _input freely. Indices into
    // _input can therefore differ from those in the options.
    for (const SamplePtr& s : _options.samples)
        if (s) _input.push_back(s);
    _visible_samples.reserve(_input.size());
    _visible_points.reserve(_input.size());
    _visible_categories.reserve(_input.size());
    const GroupStyleSource* classifier = _options.group_style_source;
    StyleInferenceSamples first_of_category(classifier, _options.group_styles);
    QSet<QString> seen_visible_categories;
    // The categories of every sample at once, side by side, a group's text once.
    _input_categories = sample_legend_categories(_input, classifier);
    PearceRatioReader reader;
    for (std::size_t i = 0; i < _input.size(); ++i) {
        const SamplePtr& sample = _input[i];
        const QString& category = _input_categories[i];
        // Done before the ratio and range checks, so samples that won't be plotted still take part
        // in choosing their category's style.
        first_of_category.add(sample, category);
        const std::optional<PearceRatios> ratios = reader.ratios(*sample);
        if (!ratios) {
            _omitted.push_back(sample.get());
            continue;
        }
        const Point point{ratios->nb_yb, ratios->th_yb};
        if (!point_in_xy_domain(point, _spec)) {
            ++_out.outside_range;
            continue;
        }
        // The set is only for the lookup; the vector keeps the order in which categories first
        // appear among plotted samples, which is the order handed to the legend.
        if (!seen_visible_categories.contains(category)) {
            seen_visible_categories.insert(category);
            _first_visible_of_category.push_back(sample);
        }
        _visible_samples.push_back(sample);
        _visible_points.push_back(point);
        _visible_categories.push_back(category);
    }
    _first_of_category = first_of_category.samples();
}

void PearceRender::add_label(const PearceTemplateLabelStyle& label, const QString& anchor, double rotation)
{
    RenderText text;
    text.kind = KIND_PEARCE_TEMPLATE_LABEL;
    text.text = label.text;
    // Label positions are stored as ratios, so they go through the same log mapping as the data
    // points.
    text.position = to_scene(label.position());
    text.color = _style.text_color;
    text.font_family = _style.font_family;
    // Only the text size follows the view; the position doesn't.
    text.font_size = label.font_size * _text_scale;
    text.bold = false;
    text.anchor = anchor;
    text.rotation = rotation;
    // The tooltip names the label as drawn; its key is for the style record only.
    text.tooltip = label.text;
    // place_template_labels uses this id to find the label's style again, so it must remain the
    // key.
    text.annotation_id = label.key;
    _out.texts.push_back(std::move(text));
}

void PearceRender::add_array_line(const QString& kind, const std::pair<Point, Point>& segment)
{
    RenderPolyline line;
    line.kind = kind;
    line.points = {to_scene(segment.first), to_scene(segment.second)};
    line.color = _style.array_line_color;
    line.width = field_line_width();
    _out.polylines.push_back(std::move(line));
}

// Each array has its own switch, which governs the lines and the name together. Hiding just the
// name leaves the lines in place.
void PearceRender::draw_arrays()
{
    if (_style.show_morb_oib_array) {
        RenderPolygon band;
        band.kind = KIND_PEARCE_MORB_OIB_BAND;
        // The polygon is already clipped to the domain, so its points need only the mapping to the
        // scene.
        for (const Point& p : morb_oib_band_polygon()) band.points.push_back(to_scene(p));
        band.fill_color = _style.array_fill_color;
        band.fill_opacity = _style.array_fill_opacity;
        band.border_color = _style.array_line_color;
        band.border_width = field_line_width();
        // The negative order puts the band behind items with a higher one, such as user polygons,
        // so that it doesn't cover them.
        band.z_order = -10;
        _out.polygons.push_back(std::move(band));
        const auto lower_segment = visible_log_line_segment(morb_oib_lower());
        const auto upper_segment = visible_log_line_segment(morb_oib_upper());
        add_array_line(KIND_PEARCE_MORB_OIB_LOWER, lower_segment);
        add_array_line(KIND_PEARCE_MORB_OIB_UPPER, upper_segment);
        // Throws MissingKeyError if the style's labels lack this key. Styles read by from_dict
        // have it, but a label sequence assembled elsewhere must bring it along.
        const PearceTemplateLabelStyle& label =
            pearce_template_label(_style.template_labels, MORB_OIB_ARRAY_LABEL);
        if (label.visible)
            add_label(label, ANCHOR_CENTER,
                      label.rotation ? *label.rotation : scene_line_angle(lower_segment, _plot));
    }
    if (_style.show_volcanic_arc_array) {
        // The visible segment serves twice, as the drawn line and as the direction of a name that
        // has no rotation of its own.
        const auto segment = visible_log_line_segment(volcanic_arc_line());
        add_array_line(KIND_PEARCE_VOLCANIC_ARC, segment);
        const PearceTemplateLabelStyle& label =
            pearce_template_label(_style.template_labels, VOLCANIC_ARC_ARRAY_LABEL);
        if (label.visible)
            add_label(label, ANCHOR_CENTER,
                      label.rotation ? *label.rotation
                                     : scene_angle(to_scene(segment.first), to_scene(segment.second)));
    }
}

void PearceRender::draw_polygon_annotations()
{
    for (const PolygonAnnotation* a : polygons_by_z_order_and_id(_diagram.polygon_annotations)) {
        // Polygons in another coordinate system, hidden ones and those with fewer than three
        // vertices are passed over.
        if (a->coordinate_system != ANNOTATION_LOG_XY || !a->visible || a->vertices.size() < 3) continue;
        std::vector<Point> vertices;
        vertices.reserve(a->vertices.size());
        bool inside = true;
        for (const AnnotationPoint& v : a->vertices) {
            const Point p{annotation_number(v, 0), annotation_number(v, 1)};
            // One vertex outside the domain drops the whole polygon. There is no clipping, and a
            // value of 0 or less couldn't be placed on a log axis.
            if (!point_in_xy_domain(p, _spec)) {
                inside = false;
                break;
            }
            vertices.push_back(p);
        }
        if (!inside) continue;
        // Mapping waits until the vertices have passed the check and then reuses the same vector.
        for (Point& p : vertices) p = to_scene(p);
        _out.polygons.push_back(polygon_annotation_item(*a, std::move(vertices), 0));
    }
}

void PearceRender::draw_point_annotations()
{
    // Passes on the mapping and the domain test as functions, so the shared code needs no
    // knowledge of these axes.
    add_xy_point_annotations(
        _out, _diagram, ANNOTATION_LOG_XY, [this](Point p) { return to_scene(p); },
        [this](Point p) { return point_in_xy_domain(p, _spec); }, _style.font_family, _text_scale);
}

void PearceRender::draw_references()
{
    if (!_style.show_reference_labels) return;
    for (const PearceReferencePoint& reference : pearce_reference_points()) {
        RenderPoint marker;
        marker.kind = KIND_PEARCE_REFERENCE;
        marker.position = to_scene({reference.nb_yb, reference.th_yb});
        marker.radius = _style.reference_marker_size;
        // A ring of the canvas colour parts it from the sample markers around it.
        marker.fill_color = QStringLiteral("#000000");
        marker.edge_color = QStringLiteral("#ffffff");
        marker.edge_width = 1.0;
        marker.shape = QStringLiteral("square");
        marker.tooltip = reference.name;
        _out.points.push_back(std::move(marker));
        // The key is dereferenced without a test, which holds because reference_label_key knows
        // the three names in pearce_reference_points().
        const PearceTemplateLabelStyle& label =
            pearce_template_label(_style.template_labels, *reference_label_key(reference.name));
        // A reference name has no line to follow, so an empty rotation means level text.
        if (label.visible) add_label(label, ANCHOR_LEFT, label.rotation.value_or(0.0));
    }
}

void PearceRender::place_template_labels()
{
    std::vector<LabelPlacementItem> items;
    // Items refer to texts by index, so no text may be added or removed between this loop and the
    // place_labels call.
    for (std::size_t i = 0; i < _out.texts.size(); ++i) {
        if (_out.texts[i].kind != KIND_PEARCE_TEMPLATE_LABEL) continue;
        const QString& key = _out.texts[i].annotation_id;
        const PearceTemplateLabelStyle& label = pearce_template_label(_style.template_labels, key);
        // A label counts as held when its position differs from the default by exact comparison.
        // OIB at its default x of about 25.24 may be shifted, but once set to 30 it stays; setting
        // it back to the exact default frees it again.
        const PearceTemplateLabelStyle& asked = pearce_template_label(default_pearce_template_labels(), key);
        // Every label stays on its side of the array's lines; a reference point's name
        // also stays beside its point.
        items.push_back({.text_index = i,
                         .stay_in_field = true,
                         .held = label.x != asked.x || label.y != asked.y,
                         .stays_near = key != MORB_OIB_ARRAY_LABEL});
    }
    // Passes only the three array lines as segments, while the markers come from the samples and
    // reference points collected so far.
    place_labels(_out.texts, items, label_segments(_out, [](const QString& kind) {
                     return kind == KIND_PEARCE_MORB_OIB_LOWER || kind == KIND_PEARCE_MORB_OIB_UPPER ||
                            kind == KIND_PEARCE_VOLCANIC_ARC;
                 }),
                 {.frame = _plot, .markers = label_markers(_out.points), .halo_gap = LABEL_HALO_GAP});
}

void PearceRender::draw_samples(const GroupStyleSource& style_source)
{
    // An empty set with static lifetime, so that the reference below has something to bind to when
    // no selection is given.
    static const QSet<QString> no_selection;
    const QSet<QString>& selected = _options.selected_sample_ids ? *_options.selected_sample_ids : no_selection;
    SampleMarkerResolver markers(style_source);
    _out.points.refer_to_samples(_options.samples_owner);
    for (std::size_t i = 0; i < _visible_samples.size(); ++i) {
        // Called once per sample, so a long export can be interrupted or report progress between
        // markers.
        export_checkpoint();
        const Sample& sample = *_visible_samples[i];
        const bool is_selected = !selected.isEmpty() && selected.contains(sample.sample_id);
        // Samples refer to a stored look by number. The lambda builds a complete marker with an
        // empty position, because a look can serve several samples and the position is given on
        // its own below.
        const std::uint32_t look = markers.look_of(
            _out.points, sample, _visible_categories[i], is_selected, [&](const ResolvedMarkerStyle& marker) {
                return sample_render_point(sample, {}, marker, _diagram_style, _style.sample_edge_color, is_selected);
            });
        _out.points.push_back(to_scene(_visible_points[i]), look, sample);
    }
}

void PearceRender::draw_regression(const GroupStyleSource& style_source)
{
    // Built from the visible lists alone, so omitted and out-of-range samples don't influence the
    // fit.
    const std::vector<RegressionObservation> observations =
        regression_observations(_visible_samples, _visible_points);
    RegressionLineOptions regression;
    regression.settings = regression_settings(_diagram);
    // The full input goes in beside the observations, with its categories in the same order.
    regression.samples = _input;
    regression.sample_categories = _input_categories;
    regression.observations = observations;
    // The options keep only an address; the style source belongs to run() and is still alive
    // during this call.
    regression.group_styles = &style_source;
    regression.x_label = QStringLiteral("Nb/Yb");
    regression.y_label = QStringLiteral("Th/Yb");
    regression.data_to_scene = to_scene_function();
    // Both axes are logarithmic, so these flags must agree with pearce_spec().
    regression.x_log = true;
    regression.y_log = true;
    regression.scene_bounds = _plot;
    RegressionLines fitted = build_regression_lines(regression);
    // Appended behind the axis lines already in the list.
    append_all(_out.lines, std::move(fitted.lines));
    _out.regression_results = std::move(fitted.results);
}

}  // namespace

RenderedPearceDiagram render_pearce_diagram(const Diagram& diagram, const PearceRenderOptions& options)
{
    // The temporary lives until the result has been moved out, so the diagram and the options are
    // needed only for the length of this call.
    return PearceRender(diagram, options).run();
}

}  // namespace varonite
