#pragma once
// The fixed geometry of the Th/Yb versus Nb/Yb discrimination diagram. Every position
// is a data point (Nb/Yb, Th/Yb) of two positive ratios; the reference lines are
// straight in log10 space.

#include "diagrams/render_primitives.h"
#include "diagrams/xy_rendering.h"

#include <QString>

#include <array>
#include <utility>
#include <vector>

namespace varonite {

inline const QString PEARCE_NB_YB_TH_YB_TYPE = QStringLiteral("PEARCE_NB_YB_TH_YB");

// y_log = slope * x_log + intercept, with x_log = log10(Nb/Yb), y_log = log10(Th/Yb).
struct LogLine {
    double slope = 0.0;
    double intercept = 0.0;

    double y_log(double x_log) const { return slope * x_log + intercept; }
    bool operator==(const LogLine&) const = default;
};

struct PearceReferencePoint {
    QString name;
    double nb_yb = 0.0;
    double th_yb = 0.0;
};

// The line through two data points in log space. Both points need positive ratios
// and different Nb/Yb; otherwise InvalidValueError.
LogLine log_line_through(Point first, Point second);

const XYPlotSpec& pearce_spec();
const LogLine& morb_oib_lower();
const LogLine& morb_oib_upper();
const LogLine& volcanic_arc_line();
const std::array<PearceReferencePoint, 3>& pearce_reference_points();
inline constexpr Point MORB_OIB_LABEL_POSITION{20.0, 0.55};

// The two ends of the part of `line` inside the domain, smaller Nb/Yb first. A line
// that misses the domain or only touches it raises InvalidValueError.
std::pair<Point, Point> visible_log_line_segment(const LogLine& line);

// The MORB-OIB band between its two lines, clipped to the domain: lower line left to
// right, then upper line right to left.
std::vector<Point> morb_oib_band_polygon();

}  // namespace varonite
