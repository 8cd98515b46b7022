/*
 * Turns samples, two variable names and axis settings into the drawable items of an X-Y scatter
 * page, and describes those settings in field tables for stored states. A render first resolves
 * both variables for each sample, then derives ranges and ticks from the resolved values, and only
 * then decides which samples lie inside them. The drawing steps share index lists that lead from a
 * visible sample back to its resolved point and on to the input, so resolving, axis planning, the
 * frame and the visibility test have to run in that order before anything is mapped to the scene.
 * The range and tick functions hold no state and can be called on their own; a bad fixed range
 * leaves the render as an exception.
 */
#include "diagrams/generic_xy_rendering.h"

#include "core/diagram/diagram.h"
#include "core/errors.h"
#include "core/style_fields_table.h"
#include "core/text_utils.h"
#include "core/value_conversions.h"
#include "diagrams/annotation_rendering.h"
#include "diagrams/calibrated_template_image.h"
#include "diagrams/export_progress.h"
#include "diagrams/legend_rendering.h"
#include "diagrams/made_tooltips.h"
#include "diagrams/tick_layout.h"
#include "geochem/generic_xy.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

namespace varonite {

// ---- Records -----------------------------------------------------------------------

namespace {

const StyleFieldTable<GenericXYStyle>& generic_xy_style_table()
{
    // Built once, on the first call, and not deleted: references handed out by style_family stay
    // valid even while other static objects are torn down at exit.
    static const auto* table = [] {
        auto* t = new StyleFieldTable<GenericXYStyle>(QStringLiteral("GenericXYStyle"));
        t->shared_record("diagram_style", &GenericXYStyle::diagram_style);
        t->text("axis_color", &GenericXYStyle::axis_color);
        t->text("grid_color", &GenericXYStyle::grid_color);
        t->text("text_color", &GenericXYStyle::text_color);
        t->text("font_family", &GenericXYStyle::font_family);
        t->text("sample_color", &GenericXYStyle::sample_color);
        t->text("sample_edge_color", &GenericXYStyle::sample_edge_color);
        t->text("sample_shape", &GenericXYStyle::sample_shape);
        return t;
    }();
    return *table;
}

// The keys, and the older spellings of the two id keys, are also read by
// generic_xy_config_from_state. A field added or renamed here has to be changed there too, or the
// two ways of reading a configuration part.
const StyleFieldTable<GenericXYConfig>& generic_xy_config_table()
{
    static const auto* table = [] {
        auto* t = new StyleFieldTable<GenericXYConfig>(QStringLiteral("GenericXYConfig"));
        t->text("x_variable", &GenericXYConfig::x_variable);
        t->text("y_variable", &GenericXYConfig::y_variable);
        t->boolean("auto_x_range", &GenericXYConfig::auto_x_range);
        t->boolean("auto_y_range", &GenericXYConfig::auto_y_range);
        t->number("x_min", &GenericXYConfig::x_min);
        t->number("x_max", &GenericXYConfig::x_max);
        t->number("y_min", &GenericXYConfig::y_min);
        t->number("y_max", &GenericXYConfig::y_max);
        t->choice("x_scale", &GenericXYConfig::x_scale, {{AxisScale::LINEAR, "linear"}, {AxisScale::LOG10, "log10"}});
        t->choice("y_scale", &GenericXYConfig::y_scale, {{AxisScale::LINEAR, "linear"}, {AxisScale::LOG10, "log10"}});
        t->integer("x_grid_count", &GenericXYConfig::x_grid_count);
        t->integer("y_grid_count", &GenericXYConfig::y_grid_count);
        t->text("x_variable_id", &GenericXYConfig::x_variable_id).older_keys({QStringLiteral("xVariableId")});
        t->text("y_variable_id", &GenericXYConfig::y_variable_id).older_keys({QStringLiteral("yVariableId")});
        return t;
    }();
    return *table;
}

// Built at start-up, so that readers which look a family up by its class name
// (stored project states) find it before any page exists.
[[maybe_unused]] const bool kTablesRegistered = (generic_xy_style_table(), generic_xy_config_table(), true);

}  // namespace

// The pointer only selects the overload by its type; it is not read, so a null of the right type
// is enough.
const StyleFamily& style_family(const GenericXYStyle*) { return generic_xy_style_table(); }
const StyleFamily& style_family(const GenericXYConfig*) { return generic_xy_config_table(); }

bool GenericXYStyle::operator==(const GenericXYStyle& other) const
{
    // Two styles that share one diagram style record are equal without a look inside it, as are
    // two that have none. Separate records are compared by content, and a record on one side only
    // makes the styles differ.
    const bool same_diagram_style = diagram_style == other.diagram_style ||
                                    (diagram_style && other.diagram_style && *diagram_style == *other.diagram_style);
    auto fields = [](const GenericXYStyle& s) {
        // The tuple holds references, so no string is copied. A field left out here would let two
        // styles that differ in it pass as equal.
        return std::tie(s.axis_color, s.grid_color, s.text_color, s.font_family, s.sample_color, s.sample_edge_color,
                        s.sample_shape);
    };
    return same_diagram_style && fields(*this) == fields(other);
}

// ---- Ranges and ticks ----------------------------------------------------------------

std::pair<double, double> automatic_range(std::span<const double> values)
{
    // With no values there is nothing to measure, so the page still gets a usable axis from 0 to
    // 1.
    if (values.empty()) return {0.0, 1.0};
    // The search compares with the less-than operator, which gives no order to a NaN, so callers
    // have to pass values without one.
    const auto [low_it, high_it] = std::minmax_element(values.begin(), values.end());
    const double low = *low_it;
    const double high = *high_it;
    // A constant column stands in the middle of its axis, which never crosses zero for it.
    const double padding = low == high ? (low == 0.0 ? 0.5 : std::max(std::abs(low) * 0.05, std::min(0.5, std::abs(low))))
                                       : (high - low) * 0.05;
    // Values from 10 to 30 get a padding of 1 and the range 9 to 31. A constant 100 pads by 5, to
    // 95 and 105; a constant 4 pads by 0.5, to 3.5 and 4.5; a constant 0.2 pads by 0.2, so its
    // lower end stops at 0. A constant 0 gives -0.5 to 0.5.
    return {low - padding, high + padding};
}

// For 1 and 100, linear padding would be 4.95 and put the lower end at -3.95. In decades the
// values are 0 and 2, the padding is 0.1, and the range becomes 10^-0.1 to 10^2.1, about 0.79 to
// 126.
std::pair<double, double> automatic_range(std::span<const double> values, AxisScale scale)
{
    if (scale != AxisScale::LOG10) return automatic_range(values);
    // Padding in data units would push the lower end to zero or below whenever the
    // values span more than a factor of 21, so a log axis pads in decades.
    std::vector<double> decades;
    decades.reserve(values.size());
    // Zero, negative and non-finite values have no usable logarithm. They are passed over here, so
    // one such value neither fails the page nor stretches its range.
    for (double value : values)
        if (std::isfinite(value) && value > 0.0) decades.push_back(std::log10(value));
    // The linear fallback of 0 to 1 starts at zero, which a log axis cannot show, so an empty log
    // axis gets one decade instead.
    if (decades.empty()) return {1.0, 10.0};
    // The exponents go through the linear rule, constant case included: samples that all hold 100
    // give the exponent 2, a padding of 0.5 and a range of about 31.6 to 316.
    const auto [log_min, log_max] = automatic_range(decades);
    return {std::pow(10.0, log_min), std::pow(10.0, log_max)};
}

std::pair<double, double> validated_range(double minimum, double maximum)
{
    // Bounds that are not numbers compare false both ways; stored files may hold them.
    if (!std::isfinite(minimum) || !std::isfinite(maximum) || !(minimum < maximum))
        throw InvalidValueError(QStringLiteral("Axis minimum must be less than maximum"));
    return {minimum, maximum};
}

// Cuts the range into equal steps of value, with one tick more than there are divisions: 0 to 10
// with a count of 5 gives 0, 2, 4, 6, 8, 10. A count of 1 is raised to 2 and gives three ticks.
std::vector<double> linear_ticks(double minimum, double maximum, int grid_count)
{
    const int n = std::clamp(grid_count, 2, 20);
    const double spacing = (maximum - minimum) / n;
    // Written as a negated test so that a NaN spacing lands here too, along with equal or reversed
    // bounds; the two limits are then the only ticks.
    if (!(spacing > 0.0)) return {minimum, maximum};
    std::vector<double> ticks;
    ticks.reserve(static_cast<std::size_t>(n) + 1);
    // Both limits are stored as given, not computed from the spacing, so rounding cannot push the
    // last tick slightly beyond the axis.
    ticks.push_back(minimum);
    for (int i = 1; i < n; ++i) ticks.push_back(minimum + spacing * i);
    ticks.push_back(maximum);
    return ticks;
}

// ---- Stored configuration --------------------------------------------------------------

GenericXYConfig generic_xy_config_from_state(const Record& state)
{
    // Starts from the defaults and overwrites a field only when its key is present, so a partial
    // or older state still gives a complete configuration. Whether a minimum lies below its
    // maximum is not tested here: validated_range refuses such a pair at render time, and only for
    // an axis whose automatic range is off.
    GenericXYConfig config;
    const Record* entry = state.is_object() ? record_find(state, "generic_xy_config") : nullptr;
    if (!entry || !entry->is_object()) return config;
    auto find = [&](const char* key) { return record_find(*entry, key); };

    if (const Record* v = find("x_variable")) config.x_variable = to_text(*v);
    if (const Record* v = find("y_variable")) config.y_variable = to_text(*v);
    // The current key wins whenever it is present, even with an empty text; the older spelling is
    // read only in its absence.
    if (const Record* v = find("x_variable_id")) {
        config.x_variable_id = to_text(*v);
    } else if (const Record* older = find("xVariableId")) {
        config.x_variable_id = to_text(*older);
    }
    if (const Record* v = find("y_variable_id")) {
        config.y_variable_id = to_text(*v);
    } else if (const Record* older = find("yVariableId")) {
        config.y_variable_id = to_text(*older);
    }
    if (const Record* v = find("auto_x_range")) config.auto_x_range = truth_value(*v);
    if (const Record* v = find("auto_y_range")) config.auto_y_range = truth_value(*v);
    // A stored "nan" or infinity would reach the range code and make a page that cannot
    // be saved again; it keeps the default like every other state reader does.
    for (auto [key, field] : {std::pair{"x_min", &config.x_min}, std::pair{"x_max", &config.x_max},
                              std::pair{"y_min", &config.y_min}, std::pair{"y_max", &config.y_max}}) {
        if (const Record* v = find(key)) {
            const double number = to_number(*v);
            if (std::isfinite(number)) *field = number;
        }
    }
    // Exactly "log10" is logarithmic; any other stored value is linear.
    auto scale = [](const Record& v) { return to_text(v) == u"log10" ? AxisScale::LOG10 : AxisScale::LINEAR; };
    if (const Record* v = find("x_scale")) config.x_scale = scale(*v);
    if (const Record* v = find("y_scale")) config.y_scale = scale(*v);
    for (auto [key, field] : {std::pair{"x_grid_count", &config.x_grid_count},
                              std::pair{"y_grid_count", &config.y_grid_count}}) {
        const Record* v = find(key);
        if (!v) continue;
        // A non-finite number has no integer value, so the field keeps its default instead of
        // going through the conversion.
        if (v->is_number_float() && !std::isfinite(v->get<double>())) continue;
        // The same values may be stored as text. Trimming and lower case come first, so that " NaN
        // " is caught as well as "nan".
        if (v->is_string()) {
            const QString text = to_text(*v).trimmed().toLower();
            if (text == u"nan" || text == u"inf" || text == u"-inf" || text == u"+inf" || text == u"infinity" ||
                text == u"-infinity" || text == u"+infinity")
                continue;
        }
        const long long count = to_integer(*v);
        // The count is clamped to 2..20 where it is used; keep the stored sign and size
        // within what the field holds.
        *field = static_cast<int>(std::clamp<long long>(count, INT_MIN, INT_MAX));
    }
    return config;
}

// ---- Renderer --------------------------------------------------------------------------

namespace {

const QString KIND_SAMPLE = QStringLiteral("sample");
const QString KIND_LINE_ANNOTATION = QStringLiteral("line_annotation");
const QString KIND_TEXT_ANNOTATION = QStringLiteral("text_annotation");
const QString ANCHOR_CENTER = QStringLiteral("center");

// The first two components of a stored point when both are numbers.
std::optional<Point> planar_point(const AnnotationPoint& point)
{
    // A point with too few components, or with something other than a double in the first two,
    // gives no point, which makes mapped_inside reject the whole annotation. Components after the
    // second are ignored.
    if (point.size() < 2 || !std::holds_alternative<double>(point[0]) || !std::holds_alternative<double>(point[1]))
        return std::nullopt;
    return Point{std::get<double>(point[0]), std::get<double>(point[1])};
}

// Every point inside the axis ranges (limits included), or none: annotations are
// never clipped.
std::optional<PointList> mapped_inside(const std::vector<AnnotationPoint>& points, const XYPlotSpec& spec,
                                       const Rect& plot)
{
    // Works in two passes: each point is tested in data units first, and the list is converted in
    // place only when all have passed. One vertex outside the range therefore drops the whole
    // figure. An empty input would give an empty list, not a refusal, so the callers check the
    // number of points beforehand.
    PointList data;
    data.reserve(points.size());
    for (const AnnotationPoint& stored : points) {
        const std::optional<Point> p = planar_point(stored);
        if (!p || !point_in_xy_domain(*p, spec)) return std::nullopt;
        data.push_back(*p);
    }
    for (Point& p : data) p = data_to_scene_xy(p, spec, plot);
    return data;
}

// "Muestra: <name>\n<x variable>: <x .6g>\n<y variable>: <y .6g>", built in one allocation:
// it is made for every plotted sample.
QString sample_tooltip(const QString& name, const QString& x_prefix, double x, const QString& y_prefix, double y)
{
    // Six significant digits with sign, decimal point and exponent fit well within 64 characters,
    // so the conversions below cannot run out of room and their error code need not be read.
    char x_text[64];
    char y_text[64];
    // A non-finite value leaves an empty text after its label. The conversion ignores the locale:
    // 1234567 becomes 1.23457e+06, and the decimal sign is a point in each interface language.
    const auto x_end = std::isfinite(x) ? std::to_chars(x_text, x_text + sizeof x_text, x, std::chars_format::general, 6).ptr
                                        : x_text;
    const auto y_end = std::isfinite(y) ? std::to_chars(y_text, y_text + sizeof y_text, y, std::chars_format::general, 6).ptr
                                        : y_text;
    static const QString head = QStringLiteral("Muestra: ");
    const qsizetype x_size = x_end - x_text;
    const qsizetype y_size = y_end - y_text;
    // The 2 stands for the two line breaks. The characters start uninitialized, so the copies
    // below have to fill exactly this size: a part added there without its length here would write
    // past the end, and a part removed would leave garbage.
    QString tip(head.size() + name.size() + x_prefix.size() + y_prefix.size() + x_size + y_size + 2, Qt::Uninitialized);
    QChar* out = tip.data();
    auto copy = [&out](const QString& part) {
        std::copy(part.constBegin(), part.constEnd(), out);
        out += part.size();
    };
    auto copy_digits = [&out](const char* first, const char* last) {
        for (; first != last; ++first) *out++ = QLatin1Char(*first);
    };
    copy(head);
    copy(name);
    *out++ = QLatin1Char('\n');
    copy(x_prefix);
    copy_digits(x_text, x_end);
    *out++ = QLatin1Char('\n');
    copy(y_prefix);
    copy_digits(y_text, y_end);
    return tip;
}

QString reason_for(const ResolvedVariable& result, const QString& variable)
{
    return result.error_reason.isEmpty() ? QStringLiteral("missing ") + variable : result.error_reason;
}

// One render of a generic XY diagram: each axis resolved once per sample, the ranges
// and ticks, the frame, the background image, the user's polygons, lines and texts,
// the samples, the regression lines, then legend and canvas.
class GenericXYRender {
public:
    GenericXYRender(const Diagram& diagram, const GenericXYConfig& config, const GenericXYRenderOptions& options);
    // A copy would be wrong: its input span could still point into the other object's _non_null,
    // and functions made by to_scene_function hold the address of the object that made them.
    GenericXYRender(const GenericXYRender&) = delete;
    GenericXYRender& operator=(const GenericXYRender&) = delete;

    // To be called once per object: it moves the output, the specification and the warnings out of
    // the members and leaves them spent.
    RenderedGenericXYDiagram run();

private:
    static std::span<const SamplePtr> present_samples(std::span<const SamplePtr> all_samples,
                                                      std::vector<SamplePtr>& non_null);

    Point to_scene(const Point& p) const { return data_to_scene_xy(p, _spec, _plot); }
    std::function<Point(const Point&)> to_scene_function() const;
    double text_scale() const;

    // Resolution and omission, each axis once per sample. The same pass reads each
    // sample's legend category while the sample is in cache: the style inference and
    // the legend then need only the first sample of each category, which gives the
    // same result.
    void resolve_samples();

    // The ranges and the two axes. The user's range is cut in equal divisions on either
    // scale; an automatic one is ticked at round values, no more than the grid count asks.
    void plan_axes();

    // The plotted samples; gives the first plotted sample of each category.
    std::vector<SamplePtr> find_visible();

    // Polygons, then lines and arrows, then texts: each whole or not at all.
    void draw_annotations();

    // One marker per plotted sample.
    void draw_samples(const GroupStyleSource& style_source);

    // Regression over the plotted observations.
    void draw_regression(const GroupStyleSource& style_source);

    const Diagram& _diagram;
    const GenericXYConfig& _config;
    const GenericXYRenderOptions& _options;
    const GenericXYStyle _style;
    // May refer to the record held by _style, so _style has to be declared, and thus initialized,
    // before it and live as long.
    const DiagramStyle& _diagram_style;
    std::vector<SamplePtr> _non_null;  // the input without null entries, when it held any
    // Declared after _non_null because its initializer may fill that vector and then view it; the
    // other way round, the vector would be constructed after it had been used.
    const std::span<const SamplePtr> _input;

    GenericXYOmissionSummary _summary;
    std::vector<QString> _warnings;
    // This list and the two below grow together, so one position names the same sample in all
    // three. _visible holds such positions: _input[_resolved[_visible[k]]] is the k-th plotted
    // sample.
    std::vector<std::size_t> _resolved;  // indices into _input
    std::vector<Point> _resolved_points;
    std::vector<QString> _resolved_categories;
    std::vector<QString> _input_categories;  // index for index with _input, for the regression
    StyleInferenceSamples _first_of_category{_options.group_style_source, _options.group_styles};
    XYPlotSpec _spec;
    Rect _plot{};
    std::vector<std::size_t> _visible;  // indices into _resolved

    RenderedGenericXYDiagram _out;
};

GenericXYRender::GenericXYRender(const Diagram& diagram, const GenericXYConfig& config, const GenericXYRenderOptions& options)
    : _diagram(diagram),
      _config(config),
      _options(options),
      _style(options.style.value_or(GenericXYStyle{})),
      _diagram_style(_style.diagram_style ? *_style.diagram_style : diagram.diagram_style()),
      _input(present_samples(options.samples, _non_null))
{
}

RenderedGenericXYDiagram GenericXYRender::run()
{
    resolve_samples();
    plan_axes();
    // The frame refuses a log axis with a limit at or below zero.
    RenderedXYBase base = render_xy_base(_diagram, _spec, _diagram_style,
                                         {.axis_color = _style.axis_color,
                                          .grid_color = _style.grid_color,
                                          .text_color = _style.text_color,
                                          .font_family = _style.font_family,
                                          .view_scale = _options.view_scale,
                                          .scale_text_for_view = _options.scale_text_for_view});
    // Mapping to the scene reads this area, so no annotation, marker or regression line may be
    // built before it is set.
    _plot = base.plot_area;
    const std::vector<SamplePtr> first_visible_of_category = find_visible();
    // Group styles from every given sample, legend rows from the plotted ones.
    const RenderStyleChoice styles(_options.group_style_source, _options.group_styles,
                                   _first_of_category.samples());
    std::vector<RenderLegendEntry> legend_entries =
        build_legend_entries(first_visible_of_category, styles.source(), _style.sample_edge_color);
    const double canvas_width = _diagram.figure_width * DISPLAY_UNITS_PER_CM;
    const double canvas_height = _diagram.figure_height * DISPLAY_UNITS_PER_CM;
    const DiagramAreas areas = diagram_areas(canvas_width, canvas_height, _plot, _diagram_style, legend_entries);

    _out.lines = std::move(base.lines);
    _out.texts = std::move(base.texts);
    _out.images = render_calibrated_template_image(_diagram, {.data_to_scene = to_scene_function()});
    draw_annotations();
    // Makes room for the legend entries as well as the samples. It has to come before
    // finish_rendered_canvas, to which the entries are moved.
    _out.points.reserve(_visible.size() + legend_entries.size());
    draw_samples(styles.source());
    draw_regression(styles.source());

    _out.plot_area = _plot;
    finish_rendered_canvas(_out, Rect{0.0, 0.0, canvas_width, canvas_height}, areas, std::move(legend_entries),
                           _diagram_style, legend_render_options(_style, text_scale()));
    _out.warnings = std::move(_warnings);
    _out.omission_summary = _summary;
    _out.spec = std::move(_spec);
    // The move is needed because _out is a member: returning it by name alone would copy the whole
    // rendering.
    return std::move(_out);
}

// Without null entries the caller's own span is returned and nothing is copied. Otherwise the rest
// are gathered in the caller's vector, in their order, and later indices count only those. It is
// static because it runs while the object is still being constructed.
std::span<const SamplePtr> GenericXYRender::present_samples(std::span<const SamplePtr> all_samples,
                                                  std::vector<SamplePtr>& non_null)
{
    if (std::none_of(all_samples.begin(), all_samples.end(), [](const SamplePtr& s) { return !s; }))
        return all_samples;
    non_null.reserve(all_samples.size());
    for (const SamplePtr& s : all_samples)
        if (s) non_null.push_back(s);
    return non_null;
}

std::function<Point(const Point&)> GenericXYRender::to_scene_function() const
{
    // Captures this object, so the function may be used only while the render exists. It reads the
    // axes and the plot area at each call, not at its making.
    return [this](const Point& p) { return to_scene(p); };
}

double GenericXYRender::text_scale() const
{
    // The inverse of the view scale cancels the zoom: at a scale of 2, text is laid out at half
    // size and appears unchanged. The absolute value covers a mirrored view, and the small floor
    // keeps a scale of zero from dividing by zero.
    return _options.scale_text_for_view ? 1.0 / std::max(std::abs(_options.view_scale), 1e-09) : 1.0;
}

void GenericXYRender::resolve_samples()
{
    const GroupStyleSource* classifier = _options.group_style_source;
    const VariableResolver x_resolver(_config.x_variable);
    const VariableResolver y_resolver(_config.y_variable);
    _resolved.reserve(_input.size());
    _resolved_points.reserve(_input.size());
    _resolved_categories.reserve(_input.size());
    _input_categories.reserve(_input.size());
    for (std::size_t index = 0; index < _input.size(); ++index) {
        const Sample& sample = *_input[index];
        const ResolvedVariable x = x_resolver.resolve(sample);
        const ResolvedVariable y = y_resolver.resolve(sample);
        // These counts overlap. A sample that lacks both values counts under missing_x and
        // missing_y, and one with two invalid ratios counts once in invalid_ratio but in both axis
        // counts. Their sum can thus exceed total_omitted, which counts a sample once.
        if (!x.value) ++_summary.missing_x;
        if (!y.value) ++_summary.missing_y;
        if (x.invalid_ratio || y.invalid_ratio) ++_summary.invalid_ratio;
        if (x.invalid_ratio) ++_summary.invalid_x;
        if (y.invalid_ratio) ++_summary.invalid_y;
        // Read before the omission test, since _input_categories needs an entry for each input
        // sample, and group styles are inferred from omitted samples too.
        QString category = sample_legend_category(sample, classifier);
        _input_categories.push_back(category);
        _first_of_category.add(_input[index], category);
        if (!x.value || !y.value) {
            QStringList reasons;
            if (!x.value) reasons.append(reason_for(x, _config.x_variable));
            if (!y.value) reasons.append(reason_for(y, _config.y_variable));
            if (x.invalid_ratio || y.invalid_ratio) reasons.append(QStringLiteral("invalid ratio"));
            _warnings.push_back(QStringLiteral("Sample ") + sample.name +
                                QStringLiteral(" omitted from Generic XY: ") +
                                reasons.join(QStringLiteral(", ")) + QStringLiteral("."));
            continue;
        }
        // From here both values exist. The category is moved last, after its copy went to
        // _input_categories.
        _resolved.push_back(index);
        _resolved_points.push_back({*x.value, *y.value});
        _resolved_categories.push_back(std::move(category));
    }
    // Samples that resolve but fall beyond the axes are not in this number; find_visible counts
    // them in outside_range.
    _summary.total_omitted = static_cast<int>(_input.size() - _resolved.size());
}

void GenericXYRender::plan_axes()
{
    auto range = [&](bool automatic, AxisScale scale, double minimum, double maximum, double Point::*member) {
        // A fixed range that is reversed, empty or not finite throws here and ends the render
        // before anything is drawn.
        if (!automatic) return validated_range(minimum, maximum);
        // Takes every resolved point, including those the other axis may later exclude: with x
        // fixed and y automatic, the y range still covers samples that lie outside the x range.
        std::vector<double> values;
        values.reserve(_resolved_points.size());
        for (const Point& p : _resolved_points) values.push_back(p.*member);
        return automatic_range(values, scale);
    };
    const std::pair<double, double> x_range =
        range(_config.auto_x_range, _config.x_scale, _config.x_min, _config.x_max, &Point::x);
    const std::pair<double, double> y_range =
        range(_config.auto_y_range, _config.y_scale, _config.y_min, _config.y_max, &Point::y);
    auto ticks = [](std::pair<double, double> range, AxisScale scale, int count, bool automatic) {
        if (automatic) {
            std::vector<double> round =
                round_ticks(range.first, range.second, scale == AxisScale::LOG10, std::clamp(count, 2, 20));
            // Fewer than two round values would leave an axis without a readable scale, so such a
            // range falls back to equal divisions.
            if (round.size() >= 2) return round;
        }
        // The divisions are equal in value on a log axis too: 1 to 100 with a count of 4 gives 1,
        // 25.75, 50.5, 75.25 and 100, which crowd towards the upper end when drawn.
        return linear_ticks(range.first, range.second, count);
    };
    _spec.x_axis = {_config.x_variable, x_range.first, x_range.second, _config.x_scale,
                    ticks(x_range, _config.x_scale, _config.x_grid_count, _config.auto_x_range)};
    _spec.y_axis = {_config.y_variable, y_range.first, y_range.second, _config.y_scale,
                    ticks(y_range, _config.y_scale, _config.y_grid_count, _config.auto_y_range)};
}

std::vector<SamplePtr> GenericXYRender::find_visible()
{
    std::vector<SamplePtr> first_visible_of_category;
    QSet<QString> seen_visible_categories;
    _visible.reserve(_resolved.size());
    for (std::size_t i = 0; i < _resolved.size(); ++i) {
        if (!point_in_xy_domain(_resolved_points[i], _spec)) {
            ++_out.outside_range;
            continue;
        }
        _visible.push_back(i);
        // The set only answers whether a category was met before; the vector keeps the order of
        // first appearance, which the set would lose, for the legend.
        if (!seen_visible_categories.contains(_resolved_categories[i])) {
            seen_visible_categories.insert(_resolved_categories[i]);
            first_visible_of_category.push_back(_input[_resolved[i]]);
        }
    }
    return first_visible_of_category;
}

void GenericXYRender::draw_annotations()
{
    for (const PolygonAnnotation* a : stacking_order(_diagram.polygon_annotations)) {
        // A polygon must be in cartesian coordinates and have at least three vertices; the lines
        // below need two points.
        if (a->coordinate_system != ANNOTATION_CARTESIAN || !a->visible || a->vertices.size() < 3) continue;
        std::optional<PointList> mapped = mapped_inside(a->vertices, _spec, _plot);
        if (!mapped) continue;
        _out.polygons.push_back(polygon_annotation_item(*a, std::move(*mapped)));
    }
    for (const LineAnnotation* a : stacking_order(_diagram.line_annotations)) {
        if (!a->visible || a->points.size() < 2) continue;
        std::optional<PointList> mapped = mapped_inside(a->points, _spec, _plot);
        if (!mapped) continue;
        RenderPolyline item;
        item.kind = KIND_LINE_ANNOTATION;
        item.points = std::move(*mapped);
        item.color = a->line_color;
        item.width = a->line_width;
        item.line_style = a->line_style;
        item.annotation_id = a->id;
        item.tooltip = a->name.value_or(QString());
        item.arrow_head_size = a->arrow_head_size;
        _out.polylines.push_back(std::move(item));
    }
    for (const TextAnnotation* a : stacking_order(_diagram.text_annotations)) {
        if (!a->visible) continue;
        const Point data{a->x, a->y};
        // Only the anchor point is tested, so a text near the edge may reach beyond the plot area.
        if (!point_in_xy_domain(data, _spec)) continue;
        RenderText item;
        item.kind = KIND_TEXT_ANNOTATION;
        item.text = a->text;
        item.position = to_scene(data);
        item.color = a->color;
        item.font_family = _style.font_family;
        item.font_size = a->font_size * text_scale();
        item.bold = a->bold;
        item.anchor = ANCHOR_CENTER;
        item.rotation = a->rotation;
        item.tooltip = a->text;
        item.annotation_id = a->id;
        if (a->background_enabled) item.background_color = a->background_color;
        _out.texts.push_back(std::move(item));
    }
}

void GenericXYRender::draw_samples(const GroupStyleSource& style_source)
{
    static const QSet<QString> no_selection;
    // Both branches name existing sets, so the reference binds without a copy; the static empty
    // set outlives it when no selection was given.
    const QSet<QString>& selected = _options.selected_sample_ids ? *_options.selected_sample_ids : no_selection;
    SampleMarkerResolver markers(style_source);
    const QString x_prefix = _config.x_variable + QStringLiteral(": ");
    const QString y_prefix = _config.y_variable + QStringLiteral(": ");
    // A marker keeps its sample's name and data point; the tooltip is written when read.
    struct TooltipArgs {
        QString name;
        Point data;
    };
    // The prefixes are captured by value because a tooltip may be written after this render and
    // its configuration are gone.
    auto tooltips = std::make_shared<MadeTooltips<TooltipArgs>>([x_prefix, y_prefix](const TooltipArgs& args) {
        return sample_tooltip(args.name, x_prefix, args.data.x, y_prefix, args.data.y);
    });
    tooltips->reserve(_visible.size());
    _out.points.set_tooltip_source(tooltips);
    _out.points.refer_to_samples(_options.samples_owner);
    for (const std::size_t i : _visible) {
        // Inside a watched export this may throw to cancel; the half-filled output is then
        // discarded with the render object.
        export_checkpoint();
        const Sample& sample = *_input[_resolved[i]];
        const Point data = _resolved_points[i];
        const bool is_selected = !selected.isEmpty() && selected.contains(sample.sample_id);
        const std::uint32_t look = markers.look_of(
            _out.points, sample, _resolved_categories[i], is_selected, [&](const ResolvedMarkerStyle& marker) {
                return sample_render_point(sample, {}, marker, _diagram_style, _style.sample_edge_color, is_selected);
            });
        _out.points.push_back(to_scene(data), look, tooltips->add({sample.name, data}), sample);
    }
}

void GenericXYRender::draw_regression(const GroupStyleSource& style_source)
{
    // The fit uses the plotted samples only, in data units, so narrowing a fixed range changes the
    // regression. The sample pointers are borrowed from _input, which outlives this call.
    std::vector<RegressionObservation> observations;
    observations.reserve(_visible.size());
    for (const std::size_t i : _visible)
        observations.push_back({_input[_resolved[i]].get(), _resolved_points[i].x, _resolved_points[i].y});
    RegressionLineOptions regression;
    regression.settings = regression_settings(_diagram);
    regression.samples = _input;
    regression.observations = observations;
    regression.group_styles = &style_source;
    // Goes with regression.samples: both cover the whole input and have to keep the same order and
    // length, while the observations are a subset.
    regression.sample_categories = _input_categories;
    regression.x_label = _config.x_variable;
    regression.y_label = _config.y_variable;
    regression.data_to_scene = to_scene_function();
    regression.x_log = _config.x_scale == AxisScale::LOG10;
    regression.y_log = _config.y_scale == AxisScale::LOG10;
    regression.scene_bounds = _plot;
    RegressionLines fitted = build_regression_lines(regression);
    append_all(_out.lines, std::move(fitted.lines));
    _out.regression_results = std::move(fitted.results);
}

}  // namespace

RenderedGenericXYDiagram render_generic_xy_diagram(const Diagram& diagram, const GenericXYConfig& config,
                                                   const GenericXYRenderOptions& options)
{
    // The temporary lives until run has returned, which keeps the functions that refer to it valid
    // throughout the drawing.
    return GenericXYRender(diagram, config, options).run();
}

}  // namespace varonite
