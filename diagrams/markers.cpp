/*
 * Turns a marker shape name, a centre and a radius into geometry, and picks the fill and stroke
 * colours to go with it. The outline, stroke and colour functions first pass the name through
 * shape_parts, which splits it into a base shape and a hollow flag. Outlines come from the general
 * polygon builders further up, scaled per shape, while stroke shapes get plain point pairs. A
 * circle yields neither, so two empty results leave the drawing to the caller. Apart from lookup
 * sets built on first use, no state is kept between calls.
 */
#include "diagrams/markers.h"

#include "core/symbols.h"

#include <QHash>

#include <cmath>
#include <numbers>

namespace varonite {

namespace {

constexpr double PI = std::numbers::pi;

// (base shape, hollow) of a shape name. Writers ask once per drawn marker, and the
// names are nearly always already normal: look them up before normalising.
std::pair<QString, bool> shape_parts(const QString& value)
{
    // Built once, on the first call, and only read afterwards. The 7 is the length of "_hollow":
    // "square_hollow" has 13 characters, so its first 6 give "square" with hollow true.
    static const QHash<QString, std::pair<QString, bool>> known = [] {
        QHash<QString, std::pair<QString, bool>> table;
        for (const QString& name : marker_shapes()) {
            const bool hollow = name.endsWith(QLatin1String("_hollow"));
            table.insert(name, {hollow ? name.left(name.size() - 7) : name, hollow});
        }
        return table;
    }();
    if (const auto it = known.constFind(value); it != known.constEnd()) return *it;
    // A name missing even after normalising gives an empty base and false, which matches no shape
    // below and so behaves like a circle.
    return known.value(normalize_marker_shape(value));
}

}  // namespace

const QSet<QString>& filled_marker_shapes()
{
    // Holds base names only, so strip "_hollow" before a lookup. marker_polygon does not read this
    // set; a new outline shape has to be added in both places.
    static const QSet<QString> shapes = {
        QStringLiteral("square"),  QStringLiteral("triangle_up"), QStringLiteral("triangle_down"),
        QStringLiteral("triangle_left"), QStringLiteral("triangle_right"), QStringLiteral("diamond"),
        QStringLiteral("pentagon"), QStringLiteral("hexagon"), QStringLiteral("star"),
        QStringLiteral("cross_thick"), QStringLiteral("x_thick"),
    };
    return shapes;
}

const QSet<QString>& line_marker_shapes()
{
    // The colour functions decide by this set and marker_segments by its own comparisons, so the
    // two must agree.
    static const QSet<QString> shapes = {QStringLiteral("cross"), QStringLiteral("plus"), QStringLiteral("x")};
    return shapes;
}

PointList regular_polygon(Point center, double radius, int sides, double start_angle)
{
    PointList vertices;
    // Must precede reserve, where a negative count cast to size_t would become enormous.
    if (sides <= 0) return vertices;
    vertices.reserve(static_cast<size_t>(sides));
    for (int index = 0; index < sides; ++index) {
        // Canvas y grows downwards, so a start of -PI/2 puts the first vertex at the top. Three
        // sides then give -90, 30 and 150 degrees; the first vertex is not repeated at the end.
        const double angle = start_angle + ((2.0 * PI) * index) / sides;
        vertices.push_back(Point{center.x + radius * std::cos(angle), center.y + radius * std::sin(angle)});
    }
    return vertices;
}

PointList star_polygon(Point center, double outer_radius, double inner_radius)
{
    PointList vertices;
    vertices.reserve(10);
    for (int index = 0; index < 10; ++index) {
        // Even indices are tips and odd ones notches, 36 degrees apart: a tip at -90, a notch at
        // -54, a tip at -18.
        const double r = index % 2 == 0 ? outer_radius : inner_radius;
        const double angle = (-PI / 2.0) + ((index * PI) / 5.0);
        vertices.push_back(Point{center.x + r * std::cos(angle), center.y + r * std::sin(angle)});
    }
    return vertices;
}

PointList thick_cross_polygon(Point center, double radius)
{
    const double x = center.x;
    const double y = center.y;
    // Half the bar's thickness: radius 10 gives 3.8, so bars 7.6 wide and 20 long.
    const double arm = radius * 0.38;
    // The twelve corners run clockwise on the canvas from the top arm's left corner; another order
    // would make the outline cross itself.
    return {
        {x - arm, y - radius},    {x + arm, y - radius}, {x + arm, y - arm},    {x + radius, y - arm},
        {x + radius, y + arm},    {x + arm, y + arm},    {x + arm, y + radius}, {x - arm, y + radius},
        {x - arm, y + arm},       {x - radius, y + arm}, {x - radius, y - arm}, {x - arm, y - arm},
    };
}

PointList rotate_points(const PointList& points, Point center, double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    PointList turned;
    turned.reserve(points.size());
    for (const Point& p : points) {
        const double dx = p.x - center.x;
        const double dy = p.y - center.y;
        turned.push_back(Point{center.x + dx * c - dy * s, center.y + dx * s + dy * c});
    }
    return turned;
}

PointList marker_polygon(const QString& shape, Point center, double radius)
{
    const QString base = shape_parts(shape).first;
    const double x = center.x;
    const double y = center.y;
    const double r = radius;
    if (base == QLatin1String("square")) return {{x - r, y - r}, {x + r, y - r}, {x + r, y + r}, {x - r, y + r}};
    // The factor enlarges the circumscribed circle, not the height: radius 10 puts the tip 12
    // above the centre and the base 6 below.
    if (base == QLatin1String("triangle_up")) return regular_polygon(center, r * 1.2, 3, -PI / 2.0);
    if (base == QLatin1String("triangle_down")) return regular_polygon(center, r * 1.2, 3, PI / 2.0);
    if (base == QLatin1String("triangle_left")) return regular_polygon(center, r * 1.2, 3, PI);
    if (base == QLatin1String("triangle_right")) return regular_polygon(center, r * 1.2, 3, 0.0);
    if (base == QLatin1String("diamond")) return regular_polygon(center, r * 1.25, 4, -PI / 2.0);
    if (base == QLatin1String("pentagon")) return regular_polygon(center, r * 1.18, 5, -PI / 2.0);
    if (base == QLatin1String("hexagon")) return regular_polygon(center, r * 1.1, 6, PI / 6.0);
    if (base == QLatin1String("star")) return star_polygon(center, r * 1.35, r * 0.58);
    if (base == QLatin1String("cross_thick")) return thick_cross_polygon(center, r);
    // Turning keeps each corner's distance from the centre, about 1.07 times the radius.
    if (base == QLatin1String("x_thick")) return rotate_points(thick_cross_polygon(center, r), center, PI / 4.0);
    return {};
}

std::vector<Segment> marker_segments(const QString& shape, Point center, double radius)
{
    const QString base = shape_parts(shape).first;
    const double x = center.x;
    const double y = center.y;
    const double r = radius;
    if (base == QLatin1String("cross") || base == QLatin1String("plus")) {
        return {{{x - r, y}, {x + r, y}}, {{x, y - r}, {x, y + r}}};
    }
    // These diagonals span the full square, so at radius 10 each is about 28.3 long against 20 for
    // a "plus" stroke.
    if (base == QLatin1String("x")) return {{{x - r, y - r}, {x + r, y + r}}, {{x - r, y + r}, {x + r, y - r}}};
    return {};
}

std::optional<QString> marker_fill_color(const QString& shape, const QString& fill_color)
{
    const auto [base, hollow] = shape_parts(shape);
    if (hollow || line_marker_shapes().contains(base)) return std::nullopt;
    return fill_color;
}

QString marker_stroke_color(const QString& shape, const QString& fill_color, const QString& edge_color)
{
    const auto [base, hollow] = shape_parts(shape);
    // The || binds tighter than ?:, so either condition alone selects the fill colour.
    return hollow || line_marker_shapes().contains(base) ? fill_color : edge_color;
}

bool marker_shape_is_valid(const QString& shape)
{
    return marker_shapes().contains(shape);
}

QString marker_shape_or_default(const std::optional<QString>& shape)
{
    return shape ? normalize_marker_shape(*shape) : DEFAULT_MARKER_SHAPE;
}

}  // namespace varonite
