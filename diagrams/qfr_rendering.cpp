#include "diagrams/qfr_rendering.h"

#include "core/number_text.h"
#include "core/diagram/diagram.h"
#include "diagrams/afm_style_fields.h"
#include "diagrams/axis_titles.h"
#include "diagrams/label_placement.h"
#include "diagrams/legend_rendering.h"
#include "diagrams/made_tooltips.h"
#include "diagrams/small_figure_text.h"
#include "diagrams/text_metrics.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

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
constexpr double KEY_MARGIN = 16.0;  // scene units, 12 points
// A canvas on which the names, corner titles, panel titles and the key stand clear of
// one another at their full sizes, 6 × 4.5 cm for one triangle and 8 × 6 cm for the
// arenite and wacke triangles side by side; on a smaller one they shrink with it.
constexpr double FULL_TEXT_WIDTH = 432.0;
constexpr double FULL_TEXT_HEIGHT = 324.0;
constexpr double FULL_TEXT_WIDTH_TWO_PANELS = 576.0;
constexpr double FULL_TEXT_HEIGHT_TWO_PANELS = 432.0;
const QString KIND_VERTEX_LABEL = QStringLiteral("qfr_vertex_label");
const QString CENTER = QStringLiteral("center");

bool shows_two_panels(const QfrConfig& config)
{
    return config.scheme != FOLK_1970 && config.pettijohn_mode == PETTIJOHN_AUTO;
}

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
    return shows_two_panels(config) ? double_layout(width, height, fsp_width, regular_r, compact_r, s)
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

namespace {

// What a marker's "<name>: Q=…, Fsp=…, R=…[, Matrix=…%]; <field>" tooltip is
// written from when read.
struct QfrTooltipArgs {
    QString name;
    double q = 0.0;
    double f = 0.0;
    double r = 0.0;
    std::optional<double> matrix;
    QString classification;
};

QString qfr_sample_tooltip(const QfrTooltipArgs& args);

// A sample placed on the diagram and its components.
struct QfrPlotted {
    SamplePtr sample;
    QfrComponents components;
};

// One render of the QFR diagram: the samples sorted into plotted and warned, each
// triangle (sides, field boundaries, field names, panel title, corner names), the
// placed names, the samples, then legend and canvas.
class QfrRender {
public:
    QfrRender(const Diagram& diagram, const QfrRenderOptions& options);
    QfrRender(const QfrRender&) = delete;
    QfrRender& operator=(const QfrRender&) = delete;

    RenderedQfrDiagram run();

private:
    static const QfrStyle& default_style();
    static const QfrConfig& default_config();

    // Components and warnings once per sample: a sample is plotted or warned about.
    // A legend source classifies the samples itself and brings its categories' styles.
    void sort_samples();

    // The triangle's sides and the field boundaries.
    void draw_fields(const QfrTriangle& triangle, const QfrTemplate& tables);

    void draw_field_labels(const QfrTriangle& triangle, const QfrTemplate& tables);

    // The corner titles' size on this figure, before any view scale.
    double axis_title_size() const { return _ds.axis_title_font_size * _share; }
    double top_label_gap() const { return 10.0 + axis_title_size(); }

    void draw_panel_title(std::size_t i, const QString& mode);

    void draw_vertex_labels(std::size_t i, const QString& mode);

    // Field and corner names keep clear of each other and of the lines; a field too
    // small for its name shows a number, which a key in a free corner names.
    void place_names();

    void draw_samples(const std::vector<QString>& categories);

    // The classification a sample's tooltip names: its field, or "Unclassified".
    QString classification_of(const QfrComponents& c) const;

    const QfrRenderOptions& _options;
    const QfrStyle& _style;
    const QfrConfig& _config;
    const DiagramStyle& _ds;
    const double _width;
    const double _height;
    const Rect _canvas;
    // Names, titles and the key shrink together on a canvas too small for them.
    const double _share;
    const QfrLayout _layout;
    const bool _two;
    const double _scale;
    const double _field_width;
    Rect _plot{};

    std::vector<QfrPlotted> _visible;
    SampleWarnings _warnings;
    std::optional<RenderStyleChoice> _styles;
    RenderedQfrDiagram _out;
};

QfrRender::QfrRender(const Diagram& diagram, const QfrRenderOptions& options)
    : _options(options),
      _style(options.style ? *options.style : default_style()),
      _config(options.config ? *options.config : default_config()),
      _ds(_style.diagram_style ? *_style.diagram_style : diagram.diagram_style()),
      _width(diagram.figure_width * DISPLAY_UNITS_PER_CM),
      _height(diagram.figure_height * DISPLAY_UNITS_PER_CM),
      _canvas{0.0, 0.0, _width, _height},
      _share(shows_two_panels(_config)
                 ? small_figure_text_share(_width, _height, FULL_TEXT_WIDTH_TWO_PANELS, FULL_TEXT_HEIGHT_TWO_PANELS)
                 : small_figure_text_share(_width, _height, FULL_TEXT_WIDTH, FULL_TEXT_HEIGHT)),
      _layout(qfr_layout(_width, _height, _config, axis_title_size())),
      _two(_layout.triangles.size() == 2),
      _scale(options.scale_text_for_view ? 1.0 / std::max(options.view_scale, 1e-09) : 1.0),
      _field_width(_style.field_boundary_line_width * _ds.diagram_line_scale)
{
    const auto& first = _layout.triangles[0];
    _plot = Rect{first[0].x, first[1].y, first[2].x, first[0].y};
    for (const QfrTriangle& t : _layout.triangles) {
        _plot.left = std::min(_plot.left, t[0].x);
        _plot.top = std::min(_plot.top, t[1].y);
        _plot.right = std::max(_plot.right, t[2].x);
        _plot.bottom = std::max(_plot.bottom, t[0].y);
    }
}

RenderedQfrDiagram QfrRender::run()
{
    sort_samples();
    const DrawnCategories drawn = drawn_categories(
        _visible, [](const QfrPlotted& item) -> const SamplePtr& { return item.sample; },
        _options.group_style_source);
    std::vector<RenderLegendEntry> legend_entries =
        build_legend_entries(drawn.first_of_category, _styles->source(), _style.sample_edge_color);
    const DiagramAreas areas = diagram_areas(_width, _height, _plot, _ds, legend_entries,
                                             {.minimum_legend_width = AFM_MIN_LEGEND_WIDTH});
    _out.triangle_vertices = _layout.triangles[0];

    // The markers come first so that the field names can keep off them.
    _out.points.reserve(_visible.size() + legend_entries.size());
    draw_samples(drawn.categories);
    std::vector<QString> modes;
    if (_two)
        modes = {PETTIJOHN_ARENITE, PETTIJOHN_WACKE};
    else
        modes = {_config.pettijohn_mode == PETTIJOHN_AUTO ? PETTIJOHN_ARENITE : _config.pettijohn_mode};
    for (std::size_t i = 0; i < _layout.triangles.size(); ++i) {
        const QfrTriangle& triangle = _layout.triangles[i];
        const QfrTemplate tables = qfr_template(_config.scheme, modes[i]);
        draw_fields(triangle, tables);
        draw_field_labels(triangle, tables);
        draw_panel_title(i, modes[i]);
        draw_vertex_labels(i, modes[i]);
    }
    place_names();
    lift_names_above_samples(_out, {KIND_BOUNDARY, u"qfr_label_leader"}, {KIND_FIELD_LABEL, KIND_FIELD_KEY});

    _out.plot_area = _plot;
    finish_rendered_canvas(_out, _canvas, areas, std::move(legend_entries), _ds,
                           legend_render_options(_style, _scale));
    _out.warnings = std::move(_warnings);
    return std::move(_out);
}

const QfrStyle& QfrRender::default_style()
{
    static const QfrStyle style;
    return style;
}

const QfrConfig& QfrRender::default_config()
{
    static const QfrConfig config;
    return config;
}

void QfrRender::sort_samples()
{
    _warnings = SampleWarnings([config = _config](const Sample& sample) {
        return qfr_warning(sample, config).value_or(QString());
    });
    StyleInferenceSamples first_of_category(_options.group_style_source, _options.group_styles);
    _visible.reserve(_options.samples.size());
    for (const SamplePtr& sample : _options.samples) {
        if (!sample) continue;
        first_of_category.add(sample);
        std::optional<QfrComponents> components = qfr_components(*sample, _config);
        if (qfr_warning(*sample, components, _config)) {
            _warnings.add(sample);
            continue;
        }
        if (components) _visible.push_back({sample, std::move(*components)});
    }
    _styles.emplace(_options.group_style_source, _options.group_styles, first_of_category.samples());
}

void QfrRender::draw_fields(const QfrTriangle& triangle, const QfrTemplate& tables)
{
    auto side = [&](Point a, Point b) {
        RenderLine line;
        line.kind = KIND_TRIANGLE;
        line.start = a;
        line.end = b;
        line.color = _style.axis_color;
        line.width = _field_width;
        _out.lines.push_back(std::move(line));
    };
    side(triangle[0], triangle[1]);
    side(triangle[1], triangle[2]);
    side(triangle[2], triangle[0]);
    for (const QfrBoundary& b : tables.boundaries) {
        RenderPolyline line;
        line.kind = KIND_BOUNDARY;
        if (const auto start = qfr_to_scene(b.start, triangle)) line.points.push_back(*start);
        if (const auto end = qfr_to_scene(b.end, triangle)) line.points.push_back(*end);
        line.color = _style.axis_color;
        line.width = _field_width;
        _out.polylines.push_back(std::move(line));
    }
}

void QfrRender::draw_field_labels(const QfrTriangle& triangle, const QfrTemplate& tables)
{
    for (const QfrLabel& label : tables.labels) {
        const std::optional<Point> default_position = qfr_to_scene(label.position, triangle);
        if (!default_position) continue;
        PointOffset offset;
        if (const auto it = _ds.qfr_field_label_offsets.find(label.id); it != _ds.qfr_field_label_offsets.end())
            offset = it->second;
        const Point position = clamped_afm_field_label_position(
            {default_position->x + offset.x, default_position->y + offset.y}, _canvas);
        RenderText text;
        text.kind = KIND_FIELD_LABEL;
        text.text = label.text;
        text.position = position;
        text.color = _style.text_color;
        text.font_family = _style.font_family;
        text.font_size = _style.field_label_font_size * _share * _scale;
        text.bold = false;
        text.anchor = CENTER;
        text.role = QFR_FIELD_LABEL_ROLE;
        text.text_id = label.id;
        text.draggable = true;
        text.default_position = *default_position;
        text.manual_offset = {position.x - default_position->x, position.y - default_position->y};
        _out.texts.push_back(std::move(text));
    }
}

void QfrRender::draw_panel_title(std::size_t i, const QString& mode)
{
    QString title;
    if (_two)
        title = i == 0 ? QStringLiteral("Arenites (Matrix < 15%)") : QStringLiteral("Wackes (Matrix 15-75%)");
    else if (_config.scheme != FOLK_1970)
        title = mode == PETTIJOHN_ARENITE ? QStringLiteral("Pettijohn (1975) - Arenites")
                                          : QStringLiteral("Pettijohn (1975) - Wackes");
    if (title.isEmpty()) return;
    const Rect& panel = _layout.panel_bounds[i];
    const Point& q = _layout.triangles[i][1];
    const double title_gap = top_label_gap() + 34.0 * _share;
    const double label_padding = std::max(5.0, axis_title_size() * 0.4);
    const double title_font_size = 11.0 * _share * _scale;
    const double available = (panel.right - panel.left) - label_padding * 2.0;
    if (estimated_text_width(title, title_font_size, true) > available)
        title.replace(QStringLiteral(" ("), QStringLiteral("\n("));
    _out.texts.push_back(axis_title_text(qfr_panel_title_key(mode), title, {q.x, std::max(10.0, q.y - title_gap)},
                                         _ds, panel, _style.text_color, _style.font_family, title_font_size, true,
                                         CENTER, {.kind = KIND_PANEL_TITLE, .rotation = 0.0, .tooltip = {}}));
}

void QfrRender::draw_vertex_labels(std::size_t i, const QString& mode)
{
    const QfrTriangle& triangle = _layout.triangles[i];
    const Point& f = triangle[0];
    const Point& q = triangle[1];
    const Point& r = triangle[2];
    const Rect& panel = _layout.panel_bounds[i];
    const double bottom_label_gap = 10.0 + axis_title_size() * 0.65;
    const bool left_of_two = _two && i == 0;
    const bool right_of_two = _two && i == 1;
    const QString r_text = left_of_two ? _layout.inner_r_text : _layout.outer_r_text;
    const double f_label_x = f.x - (right_of_two ? _layout.inner_label_padding : _layout.outer_label_padding);
    const double r_label_x = r.x + (left_of_two ? _layout.inner_label_padding : _layout.outer_label_padding);
    const double separator = _layout.central_separator.value_or(_width / 2.0);
    const Rect f_bounds = right_of_two ? Rect{separator, 0.0, _width, _height} : panel;
    const Rect r_bounds = left_of_two ? Rect{0.0, 0.0, separator, _height} : panel;
    const double size = axis_title_size() * _scale;
    const AxisTitleTextOptions vertex_options{.kind = KIND_VERTEX_LABEL, .rotation = 0.0, .tooltip = {}};
    _out.texts.push_back(axis_title_text(qfr_vertex_label_key(_config, mode, QStringLiteral("q")),
                                         QStringLiteral("Q\nQuartz"), {q.x, q.y - top_label_gap()}, _ds, panel,
                                         _style.text_color, _style.font_family, size, false, CENTER,
                                         vertex_options));
    _out.texts.push_back(axis_title_text(qfr_vertex_label_key(_config, mode, QStringLiteral("fsp")), FSP_TEXT,
                                         {f_label_x, f.y + bottom_label_gap}, _ds, f_bounds, _style.text_color,
                                         _style.font_family, size, false, QStringLiteral("right"),
                                         vertex_options));
    _out.texts.push_back(axis_title_text(qfr_vertex_label_key(_config, mode, QStringLiteral("r")), r_text,
                                         {r_label_x, r.y + bottom_label_gap}, _ds, r_bounds, _style.text_color,
                                         _style.font_family, size, false, QStringLiteral("left"),
                                         vertex_options));
}

void QfrRender::place_names()
{
    const std::vector<LabelPlacementItem> items = label_items(
        _out.texts,
        {{.kind = KIND_PANEL_TITLE, .offsets = &_ds.axis_title_offsets, .stay_in_field = false},
         {.kind = KIND_VERTEX_LABEL, .offsets = &_ds.axis_title_offsets},
         {.kind = KIND_FIELD_LABEL, .offsets = &_ds.qfr_field_label_offsets, .may_be_numbered = true}});
    const std::vector<LabelSegment> segments = label_segments(
        _out, [](const QString& kind) { return kind == KIND_TRIANGLE || kind == KIND_BOUNDARY; });
    // Names and the key keep a printed figure's margin from the canvas edge.
    const double margin = std::min({KEY_MARGIN, _width / 8.0, _height / 8.0});
    const Rect frame{_canvas.left + margin, _canvas.top + margin, _canvas.right - margin, _canvas.bottom - margin};
    const std::vector<LabelMarker> markers = label_markers(_out.points);
    // The field names are drawn with halos: two of them must not touch through theirs.
    place_numbered_field_labels(_out.texts, _out.lines, items, segments,
                                {.frame = frame, .markers = markers, .halo_gap = LABEL_HALO_GAP},
                                {.key_kind = KIND_FIELD_KEY,
                                 .leader_kind = QStringLiteral("qfr_label_leader"),
                                 .text_color = _style.text_color,
                                 .font_family = _style.font_family,
                                 .font_size = _style.field_label_font_size * _share * _scale,
                                 .line_color = _style.axis_color,
                                 .line_width = 0.5 * _field_width});
}

void QfrRender::draw_samples(const std::vector<QString>& categories)
{
    static const QSet<QString> no_selection;
    const QSet<QString>& selected = _options.selected_sample_ids ? *_options.selected_sample_ids : no_selection;
    SampleMarkerResolver markers(_styles->source());
    auto tooltips = std::make_shared<MadeTooltips<QfrTooltipArgs>>(qfr_sample_tooltip);
    tooltips->reserve(_visible.size());
    _out.points.set_tooltip_source(tooltips);
    _out.points.refer_to_samples(_options.samples_owner);
    for (std::size_t i = 0; i < _visible.size(); ++i) {
        const Sample& sample = *_visible[i].sample;
        const QfrComponents& c = _visible[i].components;
        const std::optional<QString> mode =
            _config.scheme != FOLK_1970 ? effective_pettijohn_mode(c, _config) : std::nullopt;
        const auto [q, f, r] = c.normalized_percent();
        const QfrTriangle& triangle =
            _two && mode == PETTIJOHN_WACKE ? _layout.triangles[1] : _layout.triangles[0];
        const std::optional<Point> position = qfr_to_scene({q, f, r}, triangle);
        if (!position) continue;
        const bool is_selected = !selected.isEmpty() && selected.contains(sample.sample_id);
        const std::uint32_t look =
            markers.look_of(_out.points, sample, categories[i], is_selected, [&](const ResolvedMarkerStyle& marker) {
                return sample_render_point(sample, {}, marker, _ds, _style.sample_edge_color, is_selected);
            });
        _out.points.push_back(*position, look, tooltips->add({sample.name, q, f, r, c.matrix, classification_of(c)}),
                              sample);
    }
}

QString QfrRender::classification_of(const QfrComponents& c) const
{
    const std::optional<QString> name = qfr_classification(c, _config);
    return name && !name->isEmpty() ? *name : QStringLiteral("Unclassified");
}

QString qfr_sample_tooltip(const QfrTooltipArgs& args)
{
    QString tooltip;
    tooltip.reserve(args.name.size() + args.classification.size() + 64);
    tooltip += args.name;
    tooltip += u": Q=";
    append_fixed(tooltip, args.q, 2);
    tooltip += u", Fsp=";
    append_fixed(tooltip, args.f, 2);
    tooltip += u", R=";
    append_fixed(tooltip, args.r, 2);
    if (args.matrix) {
        tooltip += u", Matrix=";
        append_fixed(tooltip, *args.matrix, 2);
        tooltip += u'%';
    }
    tooltip += u"; ";
    tooltip += args.classification;
    return tooltip;
}

}  // namespace

RenderedQfrDiagram render_qfr_diagram(const Diagram& diagram, const QfrRenderOptions& options)
{
    return QfrRender(diagram, options).run();
}

}  // namespace varonite
