#pragma once
// Per-category linear regression of XY-type diagrams: an ordinary least-squares fit
// per legend category, drawn as one straight line clipped to the plot area, and one
// result record per category with its equation text.
//
// Every XY-type renderer calls build_regression_lines with its own plotted
// observations, its data-to-scene mapping and its plot area.

#include "core/compensated_sum.h"
#include "core/ordered_map.h"
#include "core/record.h"
#include "core/sample.h"
#include "diagrams/render_primitives.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace varonite {

class GroupStyleSource;
struct Diagram;

inline constexpr double DEFAULT_REGRESSION_LINE_WIDTH = 2.0;

// ---------------------------------------------------------------------------
// Least-squares fit and segment clipping (pure, usable on any thread)

struct LeastSquaresFit {
    double slope = 0.0;
    double intercept = 0.0;
    double r_squared = 0.0;  // limited to 0..1
    double x_min = 0.0;      // extent of the points that entered the fit
    double x_max = 0.0;
    bool operator==(const LeastSquaresFit&) const = default;
};

// Fits y = slope * x + intercept. Pairs with a non-finite component are dropped;
// fewer than three points, fewer than two distinct x values or no spread in x give
// no fit. Sums are compensated. Values so large that the sums overflow give no fit.
std::optional<LeastSquaresFit> ordinary_least_squares(std::span<const std::pair<double, double>> values);

// Liang-Barsky: the part of the segment inside `rect` (left < right, top < bottom),
// in the direction from `start` to `end`, or none when nothing of it is inside.
// A segment that only touches the rectangle comes back with zero length.
std::optional<std::pair<Point, Point>> clip_segment_to_rect(const Point& start, const Point& end, const Rect& rect);

// ---------------------------------------------------------------------------
// Per-category lines and results

struct RegressionResult {
    QString group_name{};
    QString panel_name{};
    QString x_label{};
    QString y_label{};
    std::optional<double> slope{};
    std::optional<double> intercept{};
    std::optional<double> r_squared{};
    int sample_count = 0;
    bool available = false;
    bool visible = true;
    QString color{};
    double line_width = DEFAULT_REGRESSION_LINE_WIDTH;
    bool x_log = false;
    bool y_log = false;

    // "K2O = 0.5·SiO2 − 5.5; R² = 0.9; n = 12", or "no disponible" without a fit.
    QString equation() const;
    // The equation prefixed with the category (and the panel, when there is one).
    QString summary() const;

    bool operator==(const RegressionResult&) const = default;
};

struct RegressionStyle {
    bool visible = true;
    QString color{};
    double width = DEFAULT_REGRESSION_LINE_WIDTH;
    bool operator==(const RegressionStyle&) const = default;
};

// Resolves one category's regression style from its stored entry (the diagram's
// `linear_regression_styles` value for that category, or none) and the category's
// group style, whose marker colour is inherited when the entry names no colour.
// Unreadable entry values fall back to their defaults; nothing here raises.
RegressionStyle regression_style(const Record* entry, const QString& group_name,
                                 const GroupStyleSource* group_styles);

using RegressionStyleMap = OrderedMap<QString, Record>;

// What the fit needs of the diagram: its switch (`linear_regression_enabled`) and its
// per-category style entries (`linear_regression_styles`).
struct RegressionSettings {
    bool enabled = false;
    // Category name -> style entry (a key-value record); entries that are no
    // key-value record are treated as absent.
    const RegressionStyleMap* styles = nullptr;

    const Record* entry_for(const QString& category) const;
};

// The settings of a diagram; the diagram must outlive them.
RegressionSettings regression_settings(const Diagram& diagram);

// The style of one category of a diagram (the regression dialog fills its rows with it).
RegressionStyle regression_style(const Diagram& diagram, const QString& group_name,
                                 const GroupStyleSource* group_styles);

struct RegressionObservation {
    const Sample* sample = nullptr;
    double x = 0.0;  // data units (plain values also on a log axis)
    double y = 0.0;
};

// The observations of drawn samples at their data points, index for index.
std::vector<RegressionObservation> regression_observations(std::span<const SamplePtr> samples,
                                                           std::span<const Point> points);
std::vector<RegressionObservation> regression_observations(std::span<const Sample* const> samples,
                                                           std::span<const Point> points);

struct RegressionLineOptions {
    RegressionSettings settings{};
    std::span<const SamplePtr> samples{};
    std::span<const RegressionObservation> observations{};
    const GroupStyleSource* group_styles = nullptr;
    // The legend category of each of `samples`, index for index, when the caller has
    // already worked them out for this draw with the same styles (entries of null
    // samples are ignored); empty: worked out here.
    std::span<const QString> sample_categories{};
    // The same as indices into `category_names`, which spares a text per sample; used
    // when sample_categories is empty.
    std::span<const std::uint32_t> sample_category_indices{};
    std::span<const QString> category_names{};
    QString x_label{};
    QString y_label{};
    // The caller's data-to-scene mapping (data units, not logarithms).
    std::function<Point(const Point&)> data_to_scene;
    bool x_log = false;
    bool y_log = false;
    QString panel_name{};
    std::optional<Rect> scene_bounds{};
};

struct RegressionLines {
    std::vector<RenderLine> lines{};         // kind "linear_regression", category order
    std::vector<RegressionResult> results{};  // one per category of the samples
};

// Fit visible plotted observations by their effective legend category.
RegressionLines build_regression_lines(const RegressionLineOptions& options);

}  // namespace varonite
