/*
 * Turns a diagram and its samples into a drawable AFM ternary plot, and holds the style handling
 * and geometry helpers that this needs. A render sorts the samples into plottable pairs and
 * omissions, optionally drops those that are not subalkaline, then collects markers, frame, field
 * names, dividing line and user annotations in one output object. Steps later in that chain read
 * what earlier ones put there: label placement looks at the markers, corner titles and triangle
 * lines already collected, so the order of the drawing calls matters. The triangle's corners are
 * passed around as an array in the order A, F, M, in canvas coordinates whose y grows downwards.
 */
#include "diagrams/afm_rendering.h"

#include "core/diagram/diagram.h"
#include "core/errors.h"
#include "diagrams/afm_geometry.h"
#include "diagrams/afm_style_fields.h"
#include "diagrams/annotation_rendering.h"
#include "diagrams/axis_titles.h"
#include "diagrams/export_progress.h"
#include "diagrams/label_placement.h"
#include "diagrams/legend_rendering.h"
#include "geochem/alkalinity.h"


#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace varonite {

// ---- Style ---------------------------------------------------------------------

namespace {


// Builds the field table on first use and hands out the same one from then on. It is allocated
// once and never deleted, so a reference to it stays valid even while other static objects are
// being destroyed at exit.
const StyleFieldTable<AfmStyle>& afm_style_table()
{
    static const auto* table = [] {
        auto* t = new StyleFieldTable<AfmStyle>(QStringLiteral("AfmStyle"));
        add_afm_style_fields(*t);
        return t;
    }();
    return *table;
}

}  // namespace

// The pointer selects this overload by its type alone; it is never read, so a null pointer of the
// right type will do.
const StyleFamily& style_family(const AfmStyle*) { return afm_style_table(); }

// The nested diagram style is compared by content, not by address: two null pointers are equal, a
// null and a set one differ, and two separate objects with the same values are equal. The other
// fields are compared through the tuple below, so a field added to AfmStyle takes part in equality
// after it is listed there too.
bool AfmStyle::operator==(const AfmStyle& other) const
{
    const bool same_diagram_style = diagram_style == other.diagram_style ||
                                    (diagram_style && other.diagram_style && *diagram_style == *other.diagram_style);
    // std::tie collects references, so comparing two styles copies none of their strings or
    // colours.
    auto values = [](const AfmStyle& s) {
        return std::tie(s.axis_color, s.text_color, s.font_family, s.vertex_label_font_size,
                        s.field_boundary_line_width, s.sample_color, s.sample_edge_color, s.sample_shape,
                        s.show_irvine_baragar_line, s.irvine_baragar_line_color, s.irvine_baragar_line_width,
                        s.plot_subalkaline_samples_only, s.field_label_font_size, s.side_tick_length,
                        s.side_tick_width, s.side_tick_spacing_percent);
    };
    return same_diagram_style && values(*this) == values(other);
}

Record AfmStyle::to_dict() const { return family_style_to_dict(afm_style_table(), this); }

// Starts from a default-constructed style and lets the field table apply the record to it, the
// same table that to_dict writes from.
AfmStyle AfmStyle::from_dict(const Record& data)
{
    AfmStyle style;
    family_style_from_dict(afm_style_table(), &style, data);
    return style;
}

// Returns a new style and leaves this one unchanged; the upcast is carried over because the
// changed style replaces just the wrapped value.
TernaryStyle TernaryStyle::with_fields(const std::vector<std::pair<QString, Record>>& changes) const
{
    return TernaryStyle(_any.with_fields(changes), _upcast);
}

// A style of another kind is ignored and an unchanged copy returned, because the stored upcast is
// kept as it is and has to go with the kind already held.
TernaryStyle TernaryStyle::with_any(const AnyStyle& other) const
{
    if (!other.same_kind(_any)) return *this;
    return TernaryStyle(other, _upcast);
}

// ---- Triangle ---------------------------------------------------------------------

std::array<Point, 3> triangle_vertices(double width, double height)
{
    return {Point{0.13 * width, 0.92 * height}, Point{0.5 * width, 0.08 * height}, Point{0.87 * width, 0.92 * height}};
}

// The smallest box around the corners, as left, top, right, bottom. A canvas of 1000 by 800 has
// its corners at (130, 736), (500, 64) and (870, 736), which gives 130, 64, 870, 736.
Rect triangle_bounds(const std::array<Point, 3>& v)
{
    return {std::min({v[0].x, v[1].x, v[2].x}), std::min({v[0].y, v[1].y, v[2].y}),
            std::max({v[0].x, v[1].x, v[2].x}), std::max({v[0].y, v[1].y, v[2].y})};
}

// Converts the point type and keeps the corner order, on which the pairing of A, F and M with
// their corners rests.
TriangleVertices to_triangle_vertices(const std::array<Point, 3>& t)
{
    return {CartesianPoint{t[0].x, t[0].y}, CartesianPoint{t[1].x, t[1].y}, CartesianPoint{t[2].x, t[2].y}};
}

// Places one composition in the given triangle. The result is empty when the composition has no
// position there, and the callers here then leave out that label, line point or marker.
std::optional<Point> afm_to_scene(double a, double f, double m, const std::array<Point, 3>& triangle)
{
    const auto p = ternary_to_triangle(a, f, m, to_triangle_vertices(triangle));
    if (!p) return std::nullopt;
    return Point{p->x, p->y};
}

// ---- Field labels and side ticks --------------------------------------------------

namespace {

// The key is held by address, so filling the table copies no QString that is defined elsewhere;
// the string is first read when labels are built. The three numbers are percentages in the order
// A, F, M.
struct FieldLabelDefinition {
    const QString* key;
    const char* text;
    double a, f, m;
};

// Each position sums to 100: 26 + 62 + 12 and 52 + 20 + 28.
const FieldLabelDefinition FIELD_LABELS[] = {
    // High in the iron-rich field towards the A side, off the trend that tholeiitic
    // basalts and ferrobasalts follow at low A.
    {&AFM_FIELD_LABEL_THOLEIITIC, "Tholeiitic", 26.0, 62.0, 12.0},
    {&AFM_FIELD_LABEL_CALC_ALKALINE, "Calc-Alkaline", 52.0, 20.0, 28.0},
};

// These kinds are more than tags for the output: draw_fields picks the corner titles, field names
// and obstacle lines by them, and run names some of them when it lifts labels above the samples.
// Side ticks have a kind of their own, which keeps them out of the obstacles that labels avoid.
const QString KIND_FIELD_LABEL = QStringLiteral("afm_field_label");
const QString KIND_SIDE_TICK = QStringLiteral("afm_side_tick");
const QString KIND_TRIANGLE = QStringLiteral("afm_triangle");
const QString KIND_VERTEX_LABEL = QStringLiteral("afm_vertex_label");
const QString KIND_DIVIDING_LINE = QStringLiteral("afm_irvine_baragar_1971");
const QString CENTER = QStringLiteral("center");

RenderLine make_line(const QString& kind, Point start, Point end, const QString& color, double width)
{
    RenderLine line;
    line.kind = kind;
    line.start = start;
    line.end = end;
    line.color = color;
    line.width = width;
    return line;
}

}  // namespace

// Moves a position to the nearest point of the canvas, each axis on its own. The lower limit is
// applied last, so it wins should the bounds ever be reversed, and a NaN coordinate ends on the
// right or bottom edge instead of spreading into the layout.
Point clamped_afm_field_label_position(Point position, const Rect& canvas_bounds)
{
    auto limit = [](double value, double low, double high) {
        const double upper = value < high ? value : high;  // NaN gives the upper edge
        return upper > low ? upper : low;
    };
    return {limit(position.x, canvas_bounds.left, canvas_bounds.right),
            limit(position.y, canvas_bounds.top, canvas_bounds.bottom)};
}

// Builds the field names at their default compositions, shifted by the offsets the user's drags
// have stored in the diagram style. A name whose default position cannot be computed is left out.
std::vector<RenderText> afm_field_label_texts(const std::array<Point, 3>& triangle, const DiagramStyle& diagram_style,
                                              const Rect& canvas_bounds, const AfmStyle& style, double text_scale)
{
    std::vector<RenderText> texts;
    for (const FieldLabelDefinition& label : FIELD_LABELS) {
        const std::optional<Point> default_position = afm_to_scene(label.a, label.f, label.m, triangle);
        if (!default_position) continue;
        PointOffset offset;
        if (const auto it = diagram_style.afm_field_label_offsets.find(*label.key);
            it != diagram_style.afm_field_label_offsets.end())
            offset = it->second;
        const Point position = clamped_afm_field_label_position(
            {default_position->x + offset.x, default_position->y + offset.y}, canvas_bounds);
        RenderText text;
        text.kind = KIND_FIELD_LABEL;
        text.text = QString::fromLatin1(label.text);
        text.position = position;
        text.color = style.text_color;
        text.font_family = style.font_family;
        text.font_size = style.field_label_font_size * text_scale;
        text.bold = false;
        text.anchor = CENTER;
        text.role = AFM_FIELD_LABEL_ROLE;
        text.text_id = *label.key;
        text.draggable = true;
        text.default_position = *default_position;
        // Measured after clamping, so it is the shift really shown and can be smaller than the
        // stored one. On a canvas 1000 wide, a default x of 800 with a stored offset of 300 is
        // drawn at 1000 and reports 200, while the style keeps 300.
        text.manual_offset = {position.x - default_position->x, position.y - default_position->y};
        texts.push_back(std::move(text));
    }
    return texts;
}

// Stores a dragged name as an offset from its default position, under the key that
// afm_field_label_texts looks up. The position is clamped before the offset is taken, so a drag
// past the edge stores the distance to the edge. Returns the position the name really got.
Point set_afm_field_label_position(DiagramStyle& style, const QString& key, Point default_position,
                                   Point desired_position, const Rect& canvas_bounds)
{
    const Point position = clamped_afm_field_label_position(desired_position, canvas_bounds);
    const double dx = position.x - default_position.x;
    const double dy = position.y - default_position.y;
    // A name dropped back on its default loses its entry instead of keeping a zero offset, so it
    // no longer counts as moved. The tolerance absorbs rounding from the subtraction.
    if (std::abs(dx) < 1e-9 && std::abs(dy) < 1e-9)
        style.afm_field_label_offsets.erase(key);
    else
        style.afm_field_label_offsets.insert_or_assign(key, PointOffset{dx, dy});
    return position;
}

void reset_afm_field_label_offsets(DiagramStyle& style) { style.afm_field_label_offsets.clear(); }

// Limits the spacing to 1 to 50 percent: 0.2 becomes 1, 80 becomes 50. At 50 a side gets one tick
// in its middle; at 1 the steps run from 1 to 99 percent, subject to the cap per side.
double afm_side_tick_spacing(double spacing_percent)
{
    const double at_most = spacing_percent < 50.0 ? spacing_percent : 50.0;  // NaN gives 50
    return at_most > 1.0 ? at_most : 1.0;
}

// Ticks at equal steps from start towards end, pointing into the triangle. Both corners stay free
// of ticks: the first stands one spacing in, and the loop stops before 100 percent. A spacing of
// 30 gives ticks at 30, 60 and 90.
std::vector<RenderLine> afm_ticks_on_side(Point start, Point end, Point centroid, double length, const QString& color,
                                          double width, double spacing_percent)
{
    std::vector<RenderLine> ticks;
    const double dx = end.x - start.x;
    const double dy = end.y - start.y;
    const double side = std::sqrt(dx * dx + dy * dy);
    // The conditions are written as negated comparisons so that NaN fails them as well. The side
    // length is a divisor below, so a side of no length must leave here.
    if (!(side > 1e-9) || !(length > 0.0) || !(width > 0.0)) return ticks;
    // A spacing that is not a positive finite number would never reach the far corner.
    if (!(spacing_percent > 0.0) || !std::isfinite(spacing_percent)) return ticks;
    double nx = -dy / side;
    double ny = dx / side;
    const Point mid{(start.x + end.x) / 2.0, (start.y + end.y) / 2.0};
    // The normal may point either way, depending on the direction in which the side is walked. A
    // negative dot product with the vector from the side's middle to the centroid means that it
    // points outwards, so it is turned round.
    if ((centroid.x - mid.x) * nx + (centroid.y - mid.y) * ny < 0.0) {
        nx = -nx;
        ny = -ny;
    }
    double current = spacing_percent;
    // The limit lies just under 100 because repeated adding gathers rounding error: a sum that
    // should be 100 may come out slightly below it and would otherwise put a tick on the far
    // corner. The count is capped as well, since this function takes any positive spacing, not
    // just the limited one.
    while (current < 99.999999999 && static_cast<int>(ticks.size()) < AFM_MAX_TICKS_PER_SIDE) {
        const double fraction = current / 100.0;
        const Point point{start.x + dx * fraction, start.y + dy * fraction};
        const Point tick_end{point.x + nx * length, point.y + ny * length};
        ticks.push_back(make_line(KIND_SIDE_TICK, point, tick_end, color, width));
        current = current + spacing_percent;
    }
    return ticks;
}

// Ticks of all three sides. The line scale of the diagram style thickens the ticks but does not
// lengthen them.
std::vector<RenderLine> afm_side_ticks(const std::array<Point, 3>& t, const AfmStyle& style,
                                       const DiagramStyle& diagram_style)
{
    const double spacing = afm_side_tick_spacing(style.side_tick_spacing_percent);
    const Point centroid{(t[0].x + t[1].x + t[2].x) / 3.0, (t[0].y + t[1].y + t[2].y) / 3.0};
    // With 0.0 as the first argument, std::max gives 0 for a NaN as well as for a negative value;
    // afm_ticks_on_side then draws nothing.
    const double length = std::max(0.0, style.side_tick_length);
    const double width = std::max(0.0, style.side_tick_width) * diagram_style.diagram_line_scale;
    std::vector<RenderLine> ticks;
    // The sides are walked round the triangle, A to F, F to M, M to A, so each one starts counting
    // at the corner where the one before ended. This shows with spacings that do not divide 100
    // evenly.
    const std::pair<Point, Point> sides[] = {{t[0], t[1]}, {t[1], t[2]}, {t[2], t[0]}};
    for (const auto& [start, end] : sides) {
        std::vector<RenderLine> side = afm_ticks_on_side(start, end, centroid, length, style.axis_color, width, spacing);
        ticks.insert(ticks.end(), std::make_move_iterator(side.begin()), std::make_move_iterator(side.end()));
    }
    return ticks;
}

// ---- Subalkaline filter ------------------------------------------------------------

AfmFilterResult filter_subalkaline_afm_samples(std::vector<AfmSamplePair> pairs, AfmOmissionSummary* summary)
{
    AfmFilterResult result;
    result.kept.reserve(pairs.size());
    for (AfmSamplePair& pair : pairs) {
        const AlkalinityClassification c = classify_alkalinity_irvine_baragar(*pair.sample);
        if (summary) {
            // The counts of summarize_afm_omissions_with_alkalinity_filter.
            switch (c.classification) {
            case AlkalinityClass::SUBALKALINE: ++summary->plotted_subalkaline_samples; break;
            case AlkalinityClass::ALKALINE:
                ++summary->omitted_alkaline_samples;
                ++summary->total_omitted;
                break;
            case AlkalinityClass::UNCLASSIFIED:
                ++summary->omitted_unclassified_alkalinity_samples;
                ++summary->total_omitted;
                break;
            }
            // Each comparison adds 0 or 1. These counts break down the reasons for samples already
            // counted above, so they do not go into total_omitted a second time.
            summary->missing_sio2 += c.reason == u"missing_sio2";
            summary->missing_alkalinity_alkalis += c.reason == u"missing_alkalis";
            summary->outside_irvine_baragar_range += c.reason == u"outside_line_range";
        }
        if (c.classification == AlkalinityClass::SUBALKALINE) {
            result.kept.push_back(std::move(pair));
            continue;
        }
        // The pair was not moved from on this path, so its sample can still be named in the
        // warning. The class is tested before the reason, and an unclassified sample with any
        // other reason gets the general wording at the end.
        QString suffix;
        if (c.classification == AlkalinityClass::ALKALINE)
            suffix = QStringLiteral(" omitted from AFM subalkaline filter: alkaline by TAS Irvine & Baragar line.");
        else if (c.reason == u"missing_sio2")
            suffix = QStringLiteral(" omitted from AFM subalkaline filter: missing SiO2 for TAS classification.");
        else if (c.reason == u"missing_alkalis")
            suffix = QStringLiteral(" omitted from AFM subalkaline filter: missing Na2O + K2O for TAS classification.");
        else if (c.reason == u"outside_line_range")
            suffix =
                QStringLiteral(" omitted from AFM subalkaline filter: SiO2 outside TAS Irvine & Baragar line range.");
        else
            suffix = QStringLiteral(" omitted from AFM subalkaline filter: unclassified by TAS Irvine & Baragar line.");
        result.warnings.append(QStringLiteral("Sample ") + pair.sample->name + suffix);
    }
    return result;
}

// ---- Omission text ----------------------------------------------------------------

QString afm_omission_label_text(const AfmOmissionSummary* summary, bool subalkaline_only)
{
    // With the filter on, the full breakdown is given even when nothing was omitted, and the
    // detailed reasons are added just where their count is not zero. With the filter off, a null
    // summary and one without omissions give the same single line.
    auto count = [](int value) { return QString::number(value); };
    QStringList lines;
    if (summary && subalkaline_only) {
        const AfmOmissionSummary& s = *summary;
        lines << QStringLiteral("AFM subalkaline filter:")
              << QStringLiteral("- valid AFM samples: ") + count(s.valid_afm_samples)
              << QStringLiteral("- plotted subalkaline samples: ") + count(s.plotted_subalkaline_samples)
              << QStringLiteral("- omitted alkaline samples: ") + count(s.omitted_alkaline_samples)
              << QStringLiteral("- omitted unclassified alkalinity samples: ") +
                     count(s.omitted_unclassified_alkalinity_samples);
        if (s.missing_sio2 != 0) lines << QStringLiteral("- missing SiO2: ") + count(s.missing_sio2);
        if (s.missing_alkalinity_alkalis != 0)
            lines << QStringLiteral("- missing Na2O/K2O or alkalis: ") + count(s.missing_alkalinity_alkalis);
        if (s.outside_irvine_baragar_range != 0)
            lines << QStringLiteral("- outside TAS Irvine & Baragar line range: ") +
                         count(s.outside_irvine_baragar_range);
        if (s.missing_mgo != 0 || s.missing_iron != 0 || s.missing_alkalis != 0 || s.nonpositive_total != 0)
            lines << QStringLiteral("Base AFM omissions: MgO ") + count(s.missing_mgo) + QStringLiteral("; FeO/Fe2O3 ") +
                         count(s.missing_iron) + QStringLiteral("; Na2O/K2O ") + count(s.missing_alkalis) +
                         QStringLiteral("; non-positive ") + count(s.nonpositive_total);
        return lines.join(u'\n');
    }
    if (summary && summary->total_omitted != 0) {
        const AfmOmissionSummary& s = *summary;
        lines << count(s.total_omitted) + QStringLiteral(" sample(s) omitted from AFM:")
              << QStringLiteral("- missing MgO: ") + count(s.missing_mgo)
              << QStringLiteral("- missing FeO/Fe2O3: ") + count(s.missing_iron)
              << QStringLiteral("- missing Na2O or K2O: ") + count(s.missing_alkalis);
        if (s.nonpositive_total != 0) lines << QStringLiteral("- non-positive A + F + M: ") + count(s.nonpositive_total);
        return lines.join(u'\n');
    }
    return QStringLiteral("0 sample(s) omitted from AFM");
}

// ---- Renderer --------------------------------------------------------------------

namespace {

// One render of the AFM diagram: the plottable samples (and the warnings and
// omission counts of the others), the triangle with its ticks and corner titles,
// the field names and dividing line, the user's annotations, the samples, then
// legend and canvas.
class AfmRender {
public:
    // Keeps references to both arguments, so they must outlive the object.
    AfmRender(const Diagram& diagram, const AfmRenderOptions& options);
    AfmRender(const AfmRender&) = delete;
    AfmRender& operator=(const AfmRender&) = delete;

    // Meant to be called once: it moves the warnings and the finished output out of the members.
    RenderedAfmDiagram run();

private:
    static const AfmStyle& default_style();

    // Plottable samples and the warnings of the others. The omission summary is
    // counted in the same pass (it counts every input sample, as
    // summarize_afm_omissions does): a sample without components is omitted for the
    // reasons afm_omission_reasons gives, every other one is a valid AFM sample.
    void sort_samples();

    // Triangle outline, the side ticks, then the corner titles (whose gap follows the
    // title size, not the text scale).
    void draw_frame();

    // Field names and the tholeiitic / calc-alkaline dividing line (whose width ignores
    // the line scale). Corner and field names keep clear of each other, of the triangle
    // and of the dividing line; a name the user dragged stays where it was put.
    void draw_fields();

    // One marker per plotted sample. Without a per-sample override the marker depends
    // on the category alone, so it is resolved once per category.
    void draw_samples(const std::vector<QString>& categories);

    // Members are initialised in the order declared here, and later ones are computed from earlier
    // ones: the diagram style from the style, the canvas and triangle from the width and height.
    // Reordering them would read values not yet set.
    const Diagram& _diagram;
    const AfmRenderOptions& _options;
    const AfmStyle& _style;
    const DiagramStyle& _diagram_style;
    const double _canvas_width;
    const double _canvas_height;
    const Rect _canvas;
    const std::array<Point, 3> _triangle;
    const double _text_scale;

    std::vector<AfmSamplePair> _pairs;
    QStringList _warnings;
    AfmOmissionSummary _summary;
    // Empty until sort_samples has seen every sample, because the styles are chosen from that
    // pass. The legend and the markers dereference it unchecked.
    std::optional<RenderStyleChoice> _styles;
    RenderedAfmDiagram _out;
};

// A style that carries its own diagram style overrides the diagram's. Text is scaled against the
// view, so a view scale of 2 halves the font sizes; the lower bound keeps a scale of 0 from
// dividing by zero.
AfmRender::AfmRender(const Diagram& diagram, const AfmRenderOptions& options)
    : _diagram(diagram),
      _options(options),
      _style(options.style ? *options.style : default_style()),
      _diagram_style(_style.diagram_style ? *_style.diagram_style : diagram.diagram_style()),
      _canvas_width(diagram.figure_width * DISPLAY_UNITS_PER_CM),
      _canvas_height(diagram.figure_height * DISPLAY_UNITS_PER_CM),
      _canvas{0.0, 0.0, _canvas_width, _canvas_height},
      _triangle(triangle_vertices(_canvas_width, _canvas_height)),
      _text_scale(options.scale_text_for_view ? 1.0 / std::max(options.view_scale, 1e-09) : 1.0)
{
}

RenderedAfmDiagram AfmRender::run()
{
    // Sorting must come first: it fills the pairs and the style choice from which the legend, the
    // areas and the markers are made.
    const Rect plot = triangle_bounds(_triangle);
    sort_samples();
    // Legend: styles from every sample, entries from the plotted ones. The entries
    // need only the first plotted sample of each category, in order of appearance.
    const DrawnCategories drawn = drawn_categories(
        _pairs, [](const AfmSamplePair& pair) -> const SamplePtr& { return pair.sample; },
        _options.group_style_source);
    std::vector<RenderLegendEntry> legend_entries =
        build_legend_entries(drawn.first_of_category, _styles->source(), _style.sample_edge_color);
    // Needs the legend entries while they are still here; they are moved away when the canvas is
    // finished.
    const DiagramAreas areas = diagram_areas(_canvas_width, _canvas_height, plot, _diagram_style, legend_entries,
                                             {.minimum_legend_width = AFM_MIN_LEGEND_WIDTH});
    _out.triangle_vertices = _triangle;

    // The markers come first so that the field names can keep off them.
    _out.points.reserve(_pairs.size() + legend_entries.size());
    draw_samples(drawn.categories);
    draw_frame();
    draw_fields();
    // The user's lines, arrows, texts and polygons in ternary coordinates.
    add_ternary_user_annotations(
        _diagram,
        [this](double c0, double c1, double c2) { return afm_to_scene(c0, c1, c2, _triangle); },
        _style.font_family, _text_scale, _out.polylines, _out.texts, _out.polygons);
    // The two literal kinds are those draw_fields gives to the leaders and number keys, so they
    // must change together.
    lift_names_above_samples(_out, {KIND_DIVIDING_LINE, u"afm_label_leader"}, {KIND_FIELD_LABEL, u"afm_field_key"});

    _out.plot_area = plot;
    finish_rendered_canvas(_out, _canvas, areas, std::move(legend_entries), _diagram_style,
                           legend_render_options(_style, _text_scale));
    _out.warnings = std::move(_warnings);
    _out.omission_summary = _summary;
    // A member is not moved by a plain return, so without std::move the whole output would be
    // copied.
    return std::move(_out);
}

// The style is static because the object keeps a reference to it; a temporary would be gone after
// construction.
const AfmStyle& AfmRender::default_style()
{
    static const AfmStyle style;
    return style;
}

void AfmRender::sort_samples()
{
    StyleInferenceSamples first_of_category(_options.group_style_source, _options.group_styles);
    _pairs.reserve(_options.samples.size());
    AfmComponentReader reader;
    for (const SamplePtr& sample : _options.samples) {
        // Null entries are passed over without being counted as omitted.
        if (!sample) continue;
        // Done before the components are read, so omitted samples also take part in the style
        // choice and the look of a category does not hang on which samples can be plotted.
        first_of_category.add(sample);
        if (std::optional<AfmComponents> components = reader.components(*sample)) {
            _pairs.push_back({sample, std::move(*components)});
            continue;
        }
        // A sample can have several reasons. One that lacks both MgO and iron adds 1 to
        // total_omitted and 1 to each of the two reasons, so the reasons may sum to more than the
        // total.
        const QStringList reasons = reader.omission_reasons(*sample);
        ++_summary.total_omitted;
        _summary.missing_mgo += reasons.contains(QStringLiteral("missing_mgo"));
        _summary.missing_iron += reasons.contains(QStringLiteral("missing_iron"));
        _summary.missing_alkalis += reasons.contains(QStringLiteral("missing_alkalis"));
        _summary.nonpositive_total += reasons.contains(QStringLiteral("nonpositive_total"));
        _summary.negative_component += reasons.contains(QStringLiteral("negative_component"));
        if (std::optional<QString> warning = afm_omission_warning(*sample, reasons)) _warnings.append(std::move(*warning));
    }
    if (_style.plot_subalkaline_samples_only) {
        // Counted before the filter takes the pairs away. With 10 valid samples of which 3 are
        // alkaline, this stays 10 while 7 are plotted.
        _summary.valid_afm_samples = static_cast<int>(_pairs.size());
        AfmFilterResult filtered = filter_subalkaline_afm_samples(std::move(_pairs), &_summary);
        _pairs = std::move(filtered.kept);
        _warnings.append(filtered.warnings);
    }
    _styles.emplace(_options.group_style_source, _options.group_styles, first_of_category.samples());
}

void AfmRender::draw_frame()
{
    const auto& triangle = _triangle;
    const double triangle_width = _style.field_boundary_line_width * _diagram_style.diagram_line_scale;
    _out.lines.push_back(make_line(KIND_TRIANGLE, triangle[0], triangle[1], _style.axis_color, triangle_width));
    _out.lines.push_back(make_line(KIND_TRIANGLE, triangle[1], triangle[2], _style.axis_color, triangle_width));
    _out.lines.push_back(make_line(KIND_TRIANGLE, triangle[2], triangle[0], _style.axis_color, triangle_width));
    append_all(_out.lines, afm_side_ticks(triangle, _style, _diagram_style));

    const double axis_title_size = _diagram_style.axis_title_font_size;
    // An axis title size of 12 gives a gap of 8 + 5.4 = 13.4. The A and M titles move outwards and
    // down from their corners, F straight up.
    const double gap = 8.0 + 0.45 * axis_title_size;
    const double size = axis_title_size * _text_scale;
    const AxisTitleTextOptions title_options{.kind = KIND_VERTEX_LABEL, .rotation = 0.0, .tooltip = {}};
    const auto& [a, f, m] = triangle;
    auto title = [&](const QString& key, const char* text, Point position) {
        _out.texts.push_back(axis_title_text(key, QString::fromLatin1(text), position, _diagram_style, _canvas,
                                             _style.text_color, _style.font_family, size, true, CENTER,
                                             title_options));
    };
    title(AFM_A_TITLE, "A", {a.x - gap, a.y + 0.85 * gap});
    title(AFM_F_TITLE, "F", {f.x, f.y - gap});
    title(AFM_M_TITLE, "M", {m.x + gap, m.y + 0.85 * gap});
}

void AfmRender::draw_fields()
{
    // The names and the dividing line must be in the output before the items and segments below
    // are gathered from it. A hidden dividing line is never added, so labels are not kept away
    // from it.
    append_all(_out.texts, afm_field_label_texts(_triangle, _diagram_style, _canvas, _style, _text_scale));
    if (_style.show_irvine_baragar_line) {
        RenderPolyline line;
        line.kind = KIND_DIVIDING_LINE;
        line.points.reserve(AFM_IRVINE_BARAGAR_1971_LINE.size());
        for (const AfmPoint& p : AFM_IRVINE_BARAGAR_1971_LINE)
            if (const auto placed = afm_to_scene(p.a, p.f, p.m, _triangle)) line.points.push_back(*placed);
        line.color = _style.irvine_baragar_line_color;
        line.width = _style.irvine_baragar_line_width;
        _out.polylines.push_back(std::move(line));
    }
    const std::vector<LabelPlacementItem> items =
        label_items(_out.texts, {{.kind = KIND_VERTEX_LABEL, .offsets = &_diagram_style.axis_title_offsets},
                                 {.kind = KIND_FIELD_LABEL,
                                  .offsets = &_diagram_style.afm_field_label_offsets,
                                  .may_be_numbered = true}});
    const std::vector<LabelSegment> segments = label_segments(
        _out, [](const QString& kind) { return kind == KIND_TRIANGLE || kind == KIND_DIVIDING_LINE; });
    // Reads the markers already drawn, which is why run calls draw_samples before this method.
    const std::vector<LabelMarker> markers = label_markers(_out.points);
    place_numbered_field_labels(_out.texts, _out.lines, items, segments, {.frame = _canvas, .markers = markers, .halo_gap = LABEL_HALO_GAP},
                                {.key_kind = QStringLiteral("afm_field_key"),
                                 .leader_kind = QStringLiteral("afm_label_leader"),
                                 .text_color = _style.text_color,
                                 .font_family = _style.font_family,
                                 .font_size = _style.field_label_font_size * _text_scale,
                                 .line_color = _style.axis_color,
                                 .line_width = 0.5});
}

// The categories run parallel to the pairs, one for each index, so the pairs must not change
// between the call that derives the categories and this loop.
void AfmRender::draw_samples(const std::vector<QString>& categories)
{
    // Gives the reference something lasting to bind to when no selection was passed.
    static const QSet<QString> no_selection;
    const QSet<QString>& selected = _options.selected_sample_ids ? *_options.selected_sample_ids : no_selection;
    SampleMarkerResolver markers(_styles->source());
    _out.points.refer_to_samples(_options.samples_owner);
    for (std::size_t i = 0; i < _pairs.size(); ++i) {
        export_checkpoint();
        const Sample& sample = *_pairs[i].sample;
        const AfmComponents& c = _pairs[i].components;
        const std::optional<Point> position = afm_to_scene(c.a, c.f, c.m, _triangle);
        if (!position) continue;
        const bool is_selected = !selected.isEmpty() && selected.contains(sample.sample_id);
        const std::uint32_t look =
            markers.look_of(_out.points, sample, categories[i], is_selected, [&](const ResolvedMarkerStyle& marker) {
                // The point built here carries the look alone, so its position is left empty; the
                // real one goes in with push_back below.
                return sample_render_point(sample, {}, marker, _diagram_style, _style.sample_edge_color, is_selected);
            });
        _out.points.push_back(*position, look, sample);
    }
}

}  // namespace

// The renderer lives for this one call, and the result is moved out before it is destroyed.
RenderedAfmDiagram render_afm_diagram(const Diagram& diagram, const AfmRenderOptions& options)
{
    return AfmRender(diagram, options).run();
}

}  // namespace varonite
