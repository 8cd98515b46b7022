#pragma once
// The total-alkali-silica classification template (Le Bas et al., 1986) and the
// Irvine and Baragar (1971) alkaline/subalkaline dividing line, as plain immutable
// data. x is SiO2 and y is Na2O + K2O, both in wt%.

#include "core/ordered_map.h"
#include "core/point.h"

#include <QSet>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace varonite {

// Point (x, y) is the plane point of core/point.h; here it is in data units.

// (x_min, x_max, y_min, y_max): a closed rectangle in data units.
struct Domain {
    double x_min = 0.0;
    double x_max = 0.0;
    double y_min = 0.0;
    double y_max = 0.0;
    bool operator==(const Domain&) const = default;
};

struct AxisSpec {
    QString id;
    QString label;
    double minimum = 0.0;
    double maximum = 0.0;
    double tick_step = 0.0;
    std::vector<double> tick_values;
    bool operator==(const AxisSpec&) const = default;
};

// A boundary piece between two named points. (Named apart from the marker
// geometry's Segment, a pair of points, which shares the namespace.)
struct TasSegment {
    QString id;
    QString start;
    QString end;
    bool operator==(const TasSegment&) const = default;
};

struct BoundaryRay {
    QString id;
    std::optional<std::pair<QString, QString>> through;
    std::optional<std::pair<Point, Point>> through_points;
    QString direction;
    QString note;
    bool operator==(const BoundaryRay&) const = default;
};

struct FieldLabel {
    QString id;
    QString short_text;  // the field code ("short" is a C++ keyword)
    QString full;        // lines separated by U+000A
    Point code_label_position;
    Point full_label_position;
    bool operator==(const FieldLabel&) const = default;
};

struct TasGeometry {
    AxisSpec x_axis;
    AxisSpec y_axis;
    OrderedMap<QString, Point> points;
    std::vector<TasSegment> segments;
    std::vector<BoundaryRay> rays;
    std::vector<FieldLabel> labels;
    QString citation;

    Domain default_domain() const { return {x_axis.minimum, x_axis.maximum, y_axis.minimum, y_axis.maximum}; }
    // The point under `id`; throws MissingKeyError when the template lacks it.
    Point point(const QString& id) const;
    bool operator==(const TasGeometry& other) const;
};

// The shared template, built on first use and never changed afterwards.
const TasGeometry& tas_geometry();
#define TAS_GEOMETRY (::varonite::tas_geometry())

// The 38 points of the dividing line, in strictly ascending SiO2.
const std::vector<Point>& irvine_baragar_1971_line();
#define IRVINE_BARAGAR_1971_LINE (::varonite::irvine_baragar_1971_line())

// Point ids taken from the publication and those constructed from it.
const QSet<QString>& published_point_ids();
const QSet<QString>& derived_point_ids();
#define PUBLISHED_POINT_IDS (::varonite::published_point_ids())
#define DERIVED_POINT_IDS (::varonite::derived_point_ids())

}  // namespace varonite
