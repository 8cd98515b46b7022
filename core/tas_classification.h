#pragma once
// Membership of a (SiO2, Na2O + K2O) point in the basalt, basaltic andesite,
// andesite, dacite and rhyolite fields of the TAS classification. Fields are
// closed: a point on a shared boundary belongs to both fields.

#include "core/point.h"

#include <QString>

#include <utility>
#include <vector>

namespace varonite {

using TasPolygon = std::vector<Point>;

// "B", "O1", "O2", "O3", "R" -> closed polygon (the closing edge is not stored).
const std::vector<std::pair<QString, TasPolygon>>& tas_filter_field_polygons();
#define TAS_FILTER_FIELD_POLYGONS (::varonite::tas_filter_field_polygons())

// False for an unknown field id (trimmed, upper-cased first) or a non-finite coordinate.
bool tas_field_contains(const QString& field_id, double sio2, double total_alkalis);

namespace detail {
bool point_in_closed_polygon(Point point, const TasPolygon& polygon);
bool point_on_segment(Point point, Point start, Point end, double tolerance = 1e-9);
}  // namespace detail

}  // namespace varonite
