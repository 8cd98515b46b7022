#include "custom_templates/model.h"

#include "core/number_text.h"
#include "core/text_utils.h"
#include "core/value_conversions.h"

#include <QDateTime>
#include <QUuid>

#include <chrono>
#include <cmath>

namespace varonite {

namespace {

[[noreturn]] void fail(const QString& message) { throw CustomTemplateError(message); }

QString min_axis_length_text() { return format_general(MIN_AXIS_LENGTH, 6); }

double euclidean_distance(const TemplatePoint& a, const TemplatePoint& b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

// One stored coordinate as a number: numbers stay, a numeric text is read, and
// anything else (a name) can be no coordinate at all.
double coordinate_value(const AnnotationValue& value, const QString& label)
{
    if (const double* number = std::get_if<double>(&value)) return *number;
    const auto parsed = parse_number_text(std::get<QString>(value));
    if (!parsed) fail(label + QStringLiteral(" coordinates must be finite numbers."));
    return *parsed;
}

// A stored annotation point as a checked (x, y) point.
TemplatePoint annotation_point(const AnnotationPoint& point, const QString& label)
{
    if (point.size() != 2) fail(label + QStringLiteral(" must contain two coordinates."));
    const double pair[2] = {coordinate_value(point[0], label), coordinate_value(point[1], label)};
    return validated_point(pair, 2, label);
}

// Map equality as the template records need it: key order of objects does not
// matter, numbers compare by value whatever their stored kind.
bool records_equal(const Record& a, const Record& b)
{
    if (a.is_object() && b.is_object()) {
        if (a.size() != b.size()) return false;
        for (auto it = a.begin(); it != a.end(); ++it) {
            auto other = b.find(it.key());
            if (other == b.end() || !records_equal(it.value(), *other)) return false;
        }
        return true;
    }
    if (a.is_array() && b.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!records_equal(a[i], b[i])) return false;
        return true;
    }
    return a == b;
}

}  // namespace

PointInput point_input(const TemplatePoint& point) { return {point.x, point.y}; }

SideInput side_input(const TemplateSide& side) { return {point_input(side.start), point_input(side.end)}; }

QString to_text(CustomAxisScale scale)
{
    return scale == CustomAxisScale::LOG ? QStringLiteral("log") : QStringLiteral("linear");
}

std::optional<CustomAxisScale> parse_custom_axis_scale(const QString& text)
{
    if (text == QLatin1String("linear")) return CustomAxisScale::LINEAR;
    if (text == QLatin1String("log")) return CustomAxisScale::LOG;
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// Shared validators

void validate_axis_range(double min_value, double max_value, CustomAxisScale scale)
{
    if (!std::isfinite(min_value) || !std::isfinite(max_value))
        fail(QStringLiteral("Axis range values must be finite numbers."));
    if (min_value >= max_value) fail(QStringLiteral("Axis minimum must be smaller than its maximum."));
    if (scale == CustomAxisScale::LOG && (min_value <= 0.0 || max_value <= 0.0))
        fail(QStringLiteral("Logarithmic axes require positive minimum and maximum values."));
}

std::optional<double> validated_tick_interval(std::optional<double> value, CustomAxisScale scale,
                                              const QString& label)
{
    if (!value) return std::nullopt;
    const double number = *value;
    if (!std::isfinite(number) || number <= 0.0) fail(label + QStringLiteral(" must be a positive finite number."));
    if (scale != CustomAxisScale::LINEAR) fail(label + QStringLiteral(" is supported only for linear axes."));
    return number;
}

std::optional<double> validated_tick_origin(std::optional<double> value, CustomAxisScale scale)
{
    if (!value) return std::nullopt;
    const double number = *value;
    if (!std::isfinite(number)) fail(QStringLiteral("tick_origin must be a finite number."));
    if (scale != CustomAxisScale::LINEAR) fail(QStringLiteral("tick_origin is supported only for linear axes."));
    return number;
}

TemplatePoint validated_point(const double* values, std::size_t count, const QString& label)
{
    if (count != 2) fail(label + QStringLiteral(" must contain two coordinates."));
    const double x = values[0];
    const double y = values[1];
    if (!std::isfinite(x) || !std::isfinite(y)) fail(label + QStringLiteral(" coordinates must be finite numbers."));
    return {x, y};
}

// ---------------------------------------------------------------------------
// Axis calibration

CustomAxisCalibration CustomAxisCalibration::from_points(const AxisFromPointsOptions& options)
{
    CustomAxisScale scale = CustomAxisScale::LINEAR;
    if (const auto* member = std::get_if<CustomAxisScale>(&options.scale)) {
        scale = *member;
    } else {
        const QString& text = std::get<QString>(options.scale);
        const auto parsed = parse_custom_axis_scale(text);
        if (!parsed) fail(QStringLiteral("Unsupported custom axis scale: ") + quoted_text(text) + u'.');
        scale = *parsed;
    }

    const TemplatePoint origin = validated_point(options.origin_scene_point, QStringLiteral("origin_scene_point"));
    const TemplatePoint end = validated_point(options.end_scene_point, QStringLiteral("end_scene_point"));
    const double dx = end.x - origin.x;
    const double dy = end.y - origin.y;
    const double length = std::hypot(dx, dy);
    if (length < options.minimum_length || !(length > 0.0))
        fail(QStringLiteral("Axis line must be at least ") + min_axis_length_text() +
             QStringLiteral(" scene units long."));

    validate_axis_range(options.min_value, options.max_value, scale);
    const auto major = validated_tick_interval(options.major_tick_interval, scale, QStringLiteral("major_tick_interval"));
    const auto minor = validated_tick_interval(options.minor_tick_interval, scale, QStringLiteral("minor_tick_interval"));
    const auto tick_origin = validated_tick_origin(options.tick_origin, scale);

    CustomAxisCalibration axis;
    axis.label = options.label;
    axis.variable = options.variable;
    axis.min_value = options.min_value;
    axis.max_value = options.max_value;
    axis.scale = scale;
    axis.origin_scene_point = origin;
    axis.end_scene_point = end;
    axis.unit_vector = {dx / length, dy / length};
    axis.length = length;
    axis.angle_degrees = std::atan2(dy, dx) * (180.0 / M_PI);
    axis.major_tick_interval = major;
    axis.minor_tick_interval = minor;
    axis.tick_origin = tick_origin;
    return axis;
}

void CustomAxisCalibration::validate(double minimum_length) const
{
    validate_axis_range(min_value, max_value, scale);
    const double expected_length = euclidean_distance(origin_scene_point, end_scene_point);
    if (expected_length < minimum_length || !(expected_length > 0.0))
        fail(QStringLiteral("Axis line must be at least ") + min_axis_length_text() +
             QStringLiteral(" scene units long."));
    // Also refuses a NaN stored length: a comparison with NaN is never "close".
    if (!(std::fabs(expected_length - length) <= 1e-06))
        fail(QStringLiteral("Axis length does not match its endpoints."));
    validated_tick_interval(major_tick_interval, scale, QStringLiteral("major_tick_interval"));
    validated_tick_interval(minor_tick_interval, scale, QStringLiteral("minor_tick_interval"));
    validated_tick_origin(tick_origin, scale);
}

// ---------------------------------------------------------------------------
// Ternary calibration

TemplateSide validated_side(const SideInput& value, const QString& label)
{
    if (value.size() != 2) fail(label + QStringLiteral(" must contain two points."));
    const TemplatePoint start = validated_point(value[0], label + QStringLiteral(".start"));
    const TemplatePoint end = validated_point(value[1], label + QStringLiteral(".end"));
    if (euclidean_distance(start, end) < MIN_AXIS_LENGTH)
        fail(QStringLiteral("Each ternary side must be at least ") + min_axis_length_text() +
             QStringLiteral(" scene units long."));
    return {start, end};
}

TemplatePoint line_intersection(const TemplateSide& first, const TemplateSide& second, const QString& vertex_label)
{
    const double x1 = first.start.x, y1 = first.start.y, x2 = first.end.x, y2 = first.end.y;
    const double x3 = second.start.x, y3 = second.start.y, x4 = second.end.x, y4 = second.end.y;
    const double denominator = (x1 - x2) * (y3 - y4) - (y1 - y2) * (x3 - x4);
    if (!(std::fabs(denominator) >= 1e-09))
        fail(QStringLiteral("Traced ternary sides are parallel near vertex ") + vertex_label + u'.');
    const double determinant_1 = x1 * y2 - y1 * x2;
    const double determinant_2 = x3 * y4 - y3 * x4;
    const double x = (determinant_1 * (x3 - x4) - (x1 - x2) * determinant_2) / denominator;
    const double y = (determinant_1 * (y3 - y4) - (y1 - y2) * determinant_2) / denominator;
    return {x, y};
}

namespace {

struct DerivedTriangle {
    TemplateSide ab, bc, ca;
    std::array<TemplatePoint, 3> vertices;
};

DerivedTriangle derive_triangle(const SideInput& ab, const SideInput& bc, const SideInput& ca)
{
    DerivedTriangle t;
    t.ab = validated_side(ab, QStringLiteral("side_ab"));
    t.bc = validated_side(bc, QStringLiteral("side_bc"));
    t.ca = validated_side(ca, QStringLiteral("side_ca"));
    t.vertices[0] = line_intersection(t.ab, t.ca, QStringLiteral("A"));
    t.vertices[1] = line_intersection(t.ab, t.bc, QStringLiteral("B"));
    t.vertices[2] = line_intersection(t.bc, t.ca, QStringLiteral("C"));
    return t;
}

QStringList trimmed_entries(const QStringList& texts)
{
    QStringList out;
    out.reserve(texts.size());
    for (const QString& t : texts) out.append(trim_text(t));
    return out;
}

}  // namespace

CustomTernaryCalibration CustomTernaryCalibration::from_sides(const TernaryFromSidesOptions& options)
{
    const DerivedTriangle triangle = derive_triangle(options.side_ab, options.side_bc, options.side_ca);

    double total = 0.0;
    try {
        total = to_number(options.total);
    } catch (const VaroniteError&) {
        // A total that holds no number at all is refused like any unusable total.
        fail(QStringLiteral("Ternary total must be a positive finite number."));
    }

    CustomTernaryCalibration calibration;
    calibration.component_labels = trimmed_entries(options.component_labels);
    calibration.component_variables = trimmed_entries(options.component_variables);
    calibration.side_ab = triangle.ab;
    calibration.side_bc = triangle.bc;
    calibration.side_ca = triangle.ca;
    calibration.vertices = triangle.vertices;
    calibration.total = total;
    calibration.validate();
    return calibration;
}

void CustomTernaryCalibration::validate() const
{
    if (component_labels.size() != 3 || component_variables.size() != 3)
        fail(QStringLiteral("Ternary calibration requires exactly three components."));
    for (const QString& label : component_labels)
        if (label.isEmpty()) fail(QStringLiteral("Every ternary component requires a visible label."));
    for (const QString& variable : component_variables)
        if (variable.isEmpty()) fail(QStringLiteral("Every ternary component requires a variable or formula."));
    if (!std::isfinite(total) || total <= 0.0) fail(QStringLiteral("Ternary total must be a positive finite number."));

    const DerivedTriangle expected = derive_triangle(side_input(side_ab), side_input(side_bc), side_input(side_ca));
    for (std::size_t i = 0; i < 3; ++i) {
        // NaN stored vertices never match.
        if (!(euclidean_distance(vertices[i], expected.vertices[i]) <= 1e-06))
            fail(QStringLiteral("Ternary vertices do not match the traced sides."));
    }

    const TemplatePoint& a = vertices[0];
    const TemplatePoint& b = vertices[1];
    const TemplatePoint& c = vertices[2];
    const double doubled_area = std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
    if (doubled_area < 1e-06) fail(QStringLiteral("Ternary sides must define a non-degenerate triangle."));
}

// ---------------------------------------------------------------------------
// Geometry checks

namespace {

void check_log_axes(const TemplatePoint& p, const CustomAxisCalibration& x_axis, const CustomAxisCalibration& y_axis,
                    const QString& label)
{
    if (x_axis.scale == CustomAxisScale::LOG && p.x <= 0.0)
        fail(label + QStringLiteral(" has a non-positive X value on a log axis."));
    if (y_axis.scale == CustomAxisScale::LOG && p.y <= 0.0)
        fail(label + QStringLiteral(" has a non-positive Y value on a log axis."));
}

void validate_data_point(const TemplatePoint& p, const CustomAxisCalibration& x_axis,
                         const CustomAxisCalibration& y_axis, const QString& label)
{
    const bool inside = x_axis.min_value <= p.x && p.x <= x_axis.max_value && y_axis.min_value <= p.y &&
                        p.y <= y_axis.max_value;
    if (!inside) fail(label + QStringLiteral(" is outside the calibrated custom template domain."));
    check_log_axes(p, x_axis, y_axis, label);
}

void validate_ternary_pair(const TemplatePoint& p, const CustomTernaryCalibration& calibration, const QString& label)
{
    const double tolerance = std::max(1e-9, calibration.total * 1e-9);
    const double c = calibration.total - p.x - p.y;
    if (p.x < -tolerance || p.y < -tolerance || c < -tolerance)
        fail(label + QStringLiteral(" is outside the calibrated ternary domain."));
}

// A polygon vertex is read as its first two entries; a vertex with fewer entries
// cannot be placed and is reported like any malformed point.
TemplatePoint polygon_vertex(const AnnotationPoint& vertex, const QString& label)
{
    if (vertex.size() < 2) fail(label + QStringLiteral(" must contain two coordinates."));
    const double pair[2] = {coordinate_value(vertex[0], label), coordinate_value(vertex[1], label)};
    return validated_point(pair, 2, label);
}

QString line_count_message(const QString& id)
{
    return QStringLiteral("Line ") + id + QStringLiteral(" requires at least two points.");
}

QString polygon_count_message(const QString& id)
{
    return QStringLiteral("Polygon ") + id + QStringLiteral(" requires at least three vertices.");
}

}  // namespace

void CustomTemplateGeometry::validate_against_axes(const CustomAxisCalibration& x_axis,
                                                   const CustomAxisCalibration& y_axis) const
{
    for (const auto& line : lines) {
        if (line.points.size() < 2) fail(line_count_message(line.id));
        const QString label = QStringLiteral("line ") + line.id;
        for (const auto& point : line.points) check_log_axes(annotation_point(point, label), x_axis, y_axis, label);
    }
    for (const auto& polygon : polygons) {
        if (polygon.coordinate_system != QLatin1String("cartesian"))
            fail(QStringLiteral("Custom template polygons must use cartesian data coordinates."));
        if (polygon.vertices.size() < 3) fail(polygon_count_message(polygon.id));
        const QString label = QStringLiteral("polygon ") + polygon.id;
        for (const auto& vertex : polygon.vertices)
            validate_data_point(polygon_vertex(vertex, label), x_axis, y_axis, label);
    }
    for (const auto& text : texts) {
        const QString label = QStringLiteral("text ") + text.id;
        const double pair[2] = {text.x, text.y};
        validate_data_point(validated_point(pair, 2, label), x_axis, y_axis, label);
    }
}

void CustomTemplateGeometry::validate_against_ternary(const CustomTernaryCalibration& calibration) const
{
    for (const auto& line : lines) {
        if (line.points.size() < 2) fail(line_count_message(line.id));
        const QString label = QStringLiteral("line ") + line.id;
        for (const auto& point : line.points) validate_ternary_pair(annotation_point(point, label), calibration, label);
    }
    for (const auto& polygon : polygons) {
        if (polygon.coordinate_system != QLatin1String("cartesian"))
            fail(QStringLiteral("Custom ternary template polygons use reduced two-component coordinates."));
        if (polygon.vertices.size() < 3) fail(polygon_count_message(polygon.id));
        const QString label = QStringLiteral("polygon ") + polygon.id;
        for (const auto& vertex : polygon.vertices)
            validate_ternary_pair(polygon_vertex(vertex, label), calibration, label);
    }
    for (const auto& text : texts) {
        const QString label = QStringLiteral("text ") + text.id;
        const double pair[2] = {text.x, text.y};
        validate_ternary_pair(validated_point(pair, 2, label), calibration, label);
    }
}

bool CustomTemplateGeometry::operator==(const CustomTemplateGeometry& other) const
{
    return lines == other.lines && polygons == other.polygons && texts == other.texts;
}

// ---------------------------------------------------------------------------
// Template record

QString utc_timestamp_now()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const auto micros_total = duration_cast<microseconds>(now.time_since_epoch()).count();
    long long seconds = micros_total / 1000000;
    long long micros = micros_total % 1000000;
    if (micros < 0) {  // before 1970: floor, so the fraction stays positive
        micros += 1000000;
        seconds -= 1;
    }
    const QDateTime when = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    QString text = when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (micros != 0) text += u'.' + QStringLiteral("%1").arg(micros, 6, 10, QLatin1Char('0'));
    return text + QStringLiteral("+00:00");
}

CustomDiagramTemplate CustomDiagramTemplate::create(const NewTemplateOptions& options)
{
    CustomDiagramTemplate t;
    t.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    t.name = options.name;
    t.diagram_type = options.diagram_type;
    t.source_image_path = options.source_image_path;
    t.source_image_size = options.source_image_size;
    t.x_axis = options.x_axis;
    t.y_axis = options.y_axis;
    t.ternary_calibration = options.ternary_calibration;
    if (options.template_geometry) t.template_geometry = options.template_geometry;
    return t;
}

const CustomTemplateGeometry& CustomDiagramTemplate::geometry() const
{
    static const CustomTemplateGeometry empty;
    return template_geometry ? *template_geometry : empty;
}

void CustomDiagramTemplate::validate_complete() const
{
    if (diagram_type != CUSTOM_XY_DIAGRAM_TYPE && diagram_type != CUSTOM_TERNARY_DIAGRAM_TYPE)
        fail(QStringLiteral("Unsupported custom template type: ") + quoted_text(diagram_type) + u'.');
    if (name.isEmpty()) fail(QStringLiteral("Template name is required."));

    if (diagram_type == CUSTOM_TERNARY_DIAGRAM_TYPE) {
        if (!ternary_calibration) fail(QStringLiteral("Custom ternary templates require three traced sides."));
        ternary_calibration->validate();
        geometry().validate_against_ternary(*ternary_calibration);
        return;
    }

    if (!x_axis || !y_axis) fail(QStringLiteral("Custom XY templates require both X and Y axis calibrations."));
    x_axis->validate();
    y_axis->validate();
    geometry().validate_against_axes(*x_axis, *y_axis);
}

bool CustomDiagramTemplate::operator==(const CustomDiagramTemplate& other) const
{
    return id == other.id && name == other.name && diagram_type == other.diagram_type &&
           source_image_path == other.source_image_path && source_image_size == other.source_image_size &&
           x_axis == other.x_axis && y_axis == other.y_axis && ternary_calibration == other.ternary_calibration &&
           geometry() == other.geometry() && created_at == other.created_at &&
           records_equal(metadata, other.metadata);
}

// ---------------------------------------------------------------------------
// Placeholder variable warning

QString generic_axis_variable_warning(const CustomDiagramTemplate& template_record)
{
    QStringList letters;
    if (template_record.diagram_type == CUSTOM_TERNARY_DIAGRAM_TYPE) {
        const auto& calibration = template_record.ternary_calibration;
        if (!calibration) return {};
        static const char* const names[] = {"A", "B", "C"};
        const auto& variables = calibration->component_variables;
        for (qsizetype i = 0; i < 3 && i < variables.size(); ++i) {
            const QString folded = casefold(trim_text(variables[i]));
            if (folded == QLatin1String("a") || folded == QLatin1String("b") || folded == QLatin1String("c"))
                letters.append(QLatin1String(names[i]));
        }
        if (letters.isEmpty()) return {};
        return QStringLiteral("La variable ") + letters.join(u'/') +
               QStringLiteral(" parece ser solo un nombre generico. Debe escribir la variable quimica o formula de "
                              "cada componente.");
    }

    const std::pair<const std::optional<CustomAxisCalibration>*, const char*> axes[] = {
        {&template_record.x_axis, "X"}, {&template_record.y_axis, "Y"}};
    for (const auto& [axis, letter] : axes) {
        if (!*axis) continue;
        const QString folded = casefold(trim_text((*axis)->variable));
        if (folded == QLatin1String("x") || folded == QLatin1String("y")) letters.append(QLatin1String(letter));
    }
    if (letters.isEmpty()) return {};
    return QStringLiteral("La variable ") + letters.join(u'/') +
           QStringLiteral(" parece ser solo un nombre generico. Debe escribir la variable quimica o razon, por "
                          "ejemplo Y/Nb o Yb/Ta.");
}

}  // namespace varonite
