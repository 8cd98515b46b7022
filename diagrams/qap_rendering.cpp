#include "diagrams/qap_rendering.h"

#include "core/number_text.h"
#include "core/diagram/diagram.h"
#include "diagrams/afm_style_fields.h"
#include "diagrams/annotation_rendering.h"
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
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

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
constexpr double KEY_MARGIN = 16.0;  // scene units, 12 points
// A canvas (10 × 9.2 cm) on which the corner titles, the field names and the keys
// stand clear of one another at their full sizes; on a smaller one they shrink with it.
constexpr double FULL_TEXT_WIDTH = 720.0;
constexpr double FULL_TEXT_HEIGHT = 662.4;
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

namespace {

// One render of the QAPF diagram: the samples sorted into plotted and omitted, the
// outline and field boundaries, corner titles, field names and the key, the placed
// names, the user's annotations, the samples, then legend and canvas.
class QapRender {
public:
    QapRender(const Diagram& diagram, const QapRenderOptions& options);
    QapRender(const QapRender&) = delete;
    QapRender& operator=(const QapRender&) = delete;

    RenderedQapDiagram run();

private:
    static const QapStyle& default_style();

    // One pass: components, reasons and warnings are computed once per sample. A legend
    // source classifies the samples itself and brings its categories' styles.
    void sort_samples();

    // The outline, then the field boundaries.
    void draw_fields();

    // Corner titles: the gap follows the title size, not the text scale.
    void draw_corner_titles();

    // Field labels; the key to the numbered fields stands in the lower corners of the
    // canvas, clear of the corner titles.
    void draw_field_labels();
    // Where each row of the printed key stands: the rows of fields 1 and 4 stacked in
    // the lower left corner, those of fields 2, 3, 5 and 6 in the lower right one, in
    // the order of the table, top to bottom.
    std::vector<Point> key_positions(const std::vector<RenderText>& rows) const;
    double key_margin() const { return std::min({KEY_MARGIN, _canvas_width / 8.0, _canvas_height / 8.0}); }

    // Names keep clear of each other and of the lines. A field too small for its name
    // shows a number after the six of the printed key, and a second key names those.
    void place_names();

    // Markers: the upper triangle holds every sample without feldspathoid, so one with
    // neither quartz nor feldspathoid lies on the shared A-P base.
    void draw_samples(const std::vector<QString>& categories);

    const Diagram& _diagram;
    const QapRenderOptions& _options;
    const QapStyle& _style;
    const DiagramStyle& _diagram_style;
    const double _canvas_width;
    const double _canvas_height;
    const Rect _canvas;
    const std::pair<std::array<Point, 4>, Rect> _geometry;
    const std::array<Point, 4>& _vertices;
    const double _text_scale;
    // Names, titles and keys shrink together on a canvas too small for them.
    const double _figure_share;
    const double _field_width;
    const std::array<Point, 3> _upper;
    const std::array<Point, 3> _lower;
    const TriangleVertices _upper_triangle;
    const TriangleVertices _lower_triangle;

    std::vector<PlottedQap> _plotted;
    SampleWarnings _warnings{[](const Sample& sample) { return qap_omission_warning(sample).value_or(QString()); }};
    QapOmissionSummary _summary;
    std::optional<RenderStyleChoice> _styles;
    RenderedQapDiagram _out;
};

QapRender::QapRender(const Diagram& diagram, const QapRenderOptions& options)
    : _diagram(diagram),
      _options(options),
      _style(options.style ? *options.style : default_style()),
      _diagram_style(_style.diagram_style ? *_style.diagram_style : diagram.diagram_style()),
      _canvas_width(diagram.figure_width * DISPLAY_UNITS_PER_CM),
      _canvas_height(diagram.figure_height * DISPLAY_UNITS_PER_CM),
      _canvas{0.0, 0.0, _canvas_width, _canvas_height},
      _geometry(qapf_geometry(_canvas_width, _canvas_height)),
      _vertices(_geometry.first),
      _text_scale(options.scale_text_for_view ? 1.0 / std::max(options.view_scale, 1e-09) : 1.0),
      _figure_share(small_figure_text_share(_canvas_width, _canvas_height, FULL_TEXT_WIDTH, FULL_TEXT_HEIGHT)),
      _field_width(_style.field_boundary_line_width * _diagram_style.diagram_line_scale),
      _upper{_vertices[0], _vertices[1], _vertices[2]},
      _lower{_vertices[0], _vertices[3], _vertices[2]},
      _upper_triangle(to_triangle_vertices(_upper)),
      _lower_triangle(to_triangle_vertices(_lower))
{
}

RenderedQapDiagram QapRender::run()
{
    const Rect& plot = _geometry.second;
    sort_samples();
    const DrawnCategories drawn = drawn_categories(
        _plotted, [](const PlottedQap& item) -> const SamplePtr& { return item.sample; },
        _options.group_style_source);
    std::vector<RenderLegendEntry> legend_entries =
        build_legend_entries(drawn.first_of_category, _styles->source(), _style.sample_edge_color);
    const DiagramAreas areas = diagram_areas(_canvas_width, _canvas_height, plot, _diagram_style, legend_entries,
                                             {.minimum_legend_width = AFM_MIN_LEGEND_WIDTH});
    _out.triangle_vertices = _upper;
    _out.lower_triangle_vertices = _lower;

    // The markers come first so that the field names can keep off them.
    _out.points.reserve(_plotted.size() + legend_entries.size());
    draw_samples(drawn.categories);
    draw_fields();
    draw_corner_titles();
    draw_field_labels();
    place_names();
    // The user's lines, arrows, texts and polygons live in the upper triangle.
    add_ternary_user_annotations(
        _diagram,
        [this](double c0, double c1, double c2) -> std::optional<Point> {
            const auto placed = ternary_to_triangle(c0, c1, c2, _upper_triangle);
            if (!placed) return std::nullopt;
            return Point{placed->x, placed->y};
        },
        _style.font_family, _text_scale, _out.polylines, _out.texts, _out.polygons);
    lift_names_above_samples(_out, {KIND_BOUNDARY, u"qap_label_leader"}, {KIND_FIELD_LABEL, KIND_FIELD_KEY});

    _out.plot_area = plot;
    finish_rendered_canvas(_out, _canvas, areas, std::move(legend_entries), _diagram_style,
                           legend_render_options(_style, _text_scale));
    _out.warnings = std::move(_warnings);
    _out.omission_summary = _summary;
    return std::move(_out);
}

const QapStyle& QapRender::default_style()
{
    static const QapStyle style;
    return style;
}

void QapRender::sort_samples()
{
    StyleInferenceSamples first_of_category(_options.group_style_source, _options.group_styles);
    _plotted.reserve(_options.samples.size());
    for (const SamplePtr& sample : _options.samples) {
        if (!sample) continue;
        first_of_category.add(sample);
        if (std::optional<QapComponents> components = qap_components(*sample)) {
            _plotted.push_back({sample, *components});
            continue;
        }
        const QStringList reasons = qap_omission_reasons(*sample);
        ++_summary.total_omitted;
        _summary.missing_q += reasons.contains(QStringLiteral("missing_q"));
        _summary.missing_a += reasons.contains(QStringLiteral("missing_a"));
        _summary.missing_p += reasons.contains(QStringLiteral("missing_p"));
        _summary.negative_component += reasons.contains(QStringLiteral("negative_component"));
        _summary.nonpositive_total += reasons.contains(QStringLiteral("nonpositive_total"));
        _summary.q_and_f_positive += reasons.contains(QStringLiteral("q_and_f_positive"));
        _warnings.add(sample);
    }
    _styles.emplace(_options.group_style_source, _options.group_styles, first_of_category.samples());
}

void QapRender::draw_fields()
{
    for (const QapBoundary& b : qap_outer_boundaries()) {
        RenderLine line;
        line.kind = KIND_OUTLINE;
        line.start = qap_to_triangle(b.start, _vertices);
        line.end = qap_to_triangle(b.end, _vertices);
        line.color = _style.axis_color;
        line.width = _field_width;
        _out.lines.push_back(std::move(line));
    }
    for (const QapBoundary& b : qap_boundaries()) {
        RenderPolyline line;
        line.kind = KIND_BOUNDARY;
        line.points = {qap_to_triangle(b.start, _vertices), qap_to_triangle(b.end, _vertices)};
        line.color = _style.axis_color;
        line.width = _field_width;
        line.line_style = b.dashed ? QStringLiteral("dashed") : QStringLiteral("solid");
        _out.polylines.push_back(std::move(line));
    }
}

void QapRender::draw_corner_titles()
{
    const DiagramStyle& ds = _diagram_style;
    const double gap = (8.0 + 0.45 * ds.axis_title_font_size) * _figure_share;
    const double size = ds.axis_title_font_size * _text_scale * _figure_share;
    const AxisTitleTextOptions title_options{.kind = KIND_VERTEX_LABEL, .rotation = 0.0, .tooltip = {}};
    const auto& [a, q, p, f] = _vertices;
    auto& texts = _out.texts;
    // The A corner lies close to the canvas edge: where the title has no room there on
    // one line it breaks after its first word, as a printed figure's would, rather than
    // stand away from its corner.
    QString a_title = QStringLiteral("Alkali feldspar");
    if (a.x - gap - estimated_text_width(a_title, size) < key_margin()) a_title = QStringLiteral("Alkali\nfeldspar");
    texts.push_back(axis_title_text(QAP_A_TITLE, a_title, {a.x - gap, a.y + 0.85 * gap},
                                    ds, _canvas, _style.text_color, _style.font_family, size, false,
                                    QStringLiteral("right"), title_options));
    texts.push_back(axis_title_text(QAP_Q_TITLE, QStringLiteral("Quartz"), {q.x, q.y - gap}, ds, _canvas,
                                    _style.text_color, _style.font_family, size, false, CENTER, title_options));
    texts.push_back(axis_title_text(QAP_P_TITLE, QStringLiteral("Plagioclase"), {p.x + gap, p.y + 0.85 * gap}, ds,
                                    _canvas, _style.text_color, _style.font_family, size, false,
                                    QStringLiteral("left"), title_options));
    texts.push_back(axis_title_text(QAP_F_TITLE, QStringLiteral("Feldspathoid"), {f.x, f.y + gap}, ds, _canvas,
                                    _style.text_color, _style.font_family, size, false, CENTER, title_options));
}

std::vector<Point> QapRender::key_positions(const std::vector<RenderText>& rows) const
{
    std::vector<Point> out(rows.size());
    const double margin = key_margin();
    // Measured at the figure's own size, so that the rows keep their places whatever
    // the zoom of a view whose text follows it.
    const double size = _style.field_label_font_size * _figure_share * CSS_PX_PER_POINT;
    // Rows a quarter line apart, each side's block resting on the bottom margin.
    for (const bool left : {true, false}) {
        double bottom = _canvas_height - margin;
        for (std::size_t i = rows.size(); i-- > 0;) {
            if ((rows[i].anchor == QLatin1String("left")) != left) continue;
            const double height = size * SVG_TEXT_LINE_HEIGHT * static_cast<double>(rows[i].text.count(u'\n') + 1);
            out[i] = {left ? margin : _canvas_width - margin, bottom - height / 2.0};
            bottom -= height + 0.25 * size;
        }
    }
    return out;
}

void QapRender::draw_field_labels()
{
    // The printed key's rows would stand beside the A and P corners at the heights of
    // their fields, where the corner titles belong: they go to the lower corners.
    std::vector<RenderText> key_rows;
    std::vector<std::size_t> key_texts;
    for (const QapFieldLabel& label : qap_field_labels()) {
        Point default_position = qap_to_triangle(label.position, _vertices);
        QString anchor = CENTER;
        if (label.id.startsWith(QStringLiteral("qap-key-")))
            anchor = label.position.x < 50.0 ? QStringLiteral("left") : QStringLiteral("right");
        RenderText text;
        text.kind = KIND_FIELD_LABEL;
        text.text = label.text;
        text.position = default_position;
        text.color = _style.text_color;
        text.font_family = _style.font_family;
        text.font_size = _style.field_label_font_size * _text_scale * _figure_share;
        text.bold = false;
        text.anchor = anchor;
        text.rotation = label.rotation;
        text.role = QAP_FIELD_LABEL_ROLE;
        text.text_id = label.id;
        text.draggable = true;
        text.default_position = default_position;
        if (anchor != CENTER) {
            key_texts.push_back(_out.texts.size());
            key_rows.push_back(text);
        }
        _out.texts.push_back(std::move(text));
    }
    const std::vector<Point> keys = key_positions(key_rows);
    for (std::size_t i = 0; i < key_texts.size(); ++i) _out.texts[key_texts[i]].default_position = keys[i];

    for (std::size_t i = _out.texts.size() - qap_field_labels().size(); i < _out.texts.size(); ++i) {
        RenderText& text = _out.texts[i];
        const Point default_position = *text.default_position;
        PointOffset offset;
        if (const auto it = _diagram_style.qap_field_label_offsets.find(text.text_id);
            it != _diagram_style.qap_field_label_offsets.end())
            offset = it->second;
        text.position = clamped_afm_field_label_position(
            {default_position.x + offset.x, default_position.y + offset.y}, _canvas);
        text.manual_offset = {text.position.x - default_position.x, text.position.y - default_position.y};
    }
}

void QapRender::place_names()
{
    auto& texts = _out.texts;
    std::vector<LabelPlacementItem> items = label_items(
        texts,
        {{.kind = KIND_VERTEX_LABEL, .offsets = &_diagram_style.axis_title_offsets, .stay_in_field = false},
         {.kind = KIND_FIELD_LABEL, .offsets = &_diagram_style.qap_field_label_offsets, .may_be_numbered = true}});
    // The printed key's rows come first and keep their places in the lower corners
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
        _out, [](const QString& kind) { return kind == KIND_OUTLINE || kind == KIND_BOUNDARY; });
    // Names and keys keep a printed figure's margin from the canvas edge.
    const double margin = key_margin();
    const Rect frame{_canvas.left + margin, _canvas.top + margin, _canvas.right - margin, _canvas.bottom - margin};
    const std::vector<LabelMarker> markers = label_markers(_out.points);
    // The names are drawn with halos: two of them must not touch through theirs.
    const LabelPlacementOptions options{
        .frame = frame, .first_number = 7, .markers = markers, .halo_gap = LABEL_HALO_GAP};
    LabelPlacementResult placed = place_labels(texts, items, segments, options);
    add_label_leaders(_out.lines, placed,
                      {.kind = QStringLiteral("qap_label_leader"),
                       .color = _style.axis_color,
                       .width = 0.5 * _field_width});
    // A field the printed key already numbers (1 to 6) keeps its own digit where it had
    // to fall back to a number: a second number ("11  1") would send the reader to two
    // keys. The other numbers close up after it.
    std::erase_if(placed.numbered, [&](const NumberedLabel& label) {
        bool digit = false;
        label.name.toInt(&digit);
        if (digit) texts[label.text_index].text = label.name;
        return digit;
    });
    for (std::size_t i = 0; i < placed.numbered.size(); ++i) {
        NumberedLabel& label = placed.numbered[i];
        label.number = options.first_number + static_cast<int>(i);
        texts[label.text_index].text = QString::number(label.number);
    }
    // The key reads at the size the printed key's rows and the names were given.
    const RenderText key{.kind = KIND_FIELD_KEY,
                         .color = _style.text_color,
                         .font_family = _style.font_family,
                         .font_size = _style.field_label_font_size * _text_scale * _figure_share * placed.scale};
    add_label_key(texts, placed, key, segments, options);
}

// What a marker's "<name>: Q=…, A=…, P=…, F=…" tooltip is written from when read.
struct QapTooltipArgs {
    QString name;
    double q = 0.0;
    double a = 0.0;
    double p = 0.0;
    double f = 0.0;
};

QString qap_sample_tooltip(const QapTooltipArgs& args)
{
    QString tooltip;
    tooltip.reserve(args.name.size() + 48);
    tooltip += args.name;
    tooltip += u": Q=";
    append_fixed(tooltip, args.q, 2);
    tooltip += u", A=";
    append_fixed(tooltip, args.a, 2);
    tooltip += u", P=";
    append_fixed(tooltip, args.p, 2);
    tooltip += u", F=";
    append_fixed(tooltip, args.f, 2);
    return tooltip;
}

void QapRender::draw_samples(const std::vector<QString>& categories)
{
    static const QSet<QString> no_selection;
    const QSet<QString>& selected = _options.selected_sample_ids ? *_options.selected_sample_ids : no_selection;
    SampleMarkerResolver markers(_styles->source());
    auto tooltips = std::make_shared<MadeTooltips<QapTooltipArgs>>(qap_sample_tooltip);
    tooltips->reserve(_plotted.size());
    _out.points.set_tooltip_source(tooltips);
    _out.points.refer_to_samples(_options.samples_owner);
    for (std::size_t i = 0; i < _plotted.size(); ++i) {
        const Sample& sample = *_plotted[i].sample;
        const auto [q, a, p, f] = _plotted[i].components.normalized_percent();
        const bool upper_half = q > 0.0 || f == 0.0;
        const auto placed =
            ternary_to_triangle(a, upper_half ? q : f, p, upper_half ? _upper_triangle : _lower_triangle);
        if (!placed) continue;
        const bool is_selected = !selected.isEmpty() && selected.contains(sample.sample_id);
        const std::uint32_t look =
            markers.look_of(_out.points, sample, categories[i], is_selected, [&](const ResolvedMarkerStyle& marker) {
                return sample_render_point(sample, {}, marker, _diagram_style, _style.sample_edge_color, is_selected);
            });
        _out.points.push_back(Point{placed->x, placed->y}, look, tooltips->add({sample.name, q, a, p, f}), sample);
    }
}

}  // namespace

RenderedQapDiagram render_qap_diagram(const Diagram& diagram, const QapRenderOptions& options)
{
    return QapRender(diagram, options).run();
}

}  // namespace varonite
