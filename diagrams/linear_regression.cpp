/*
 * Fits a straight line by least squares to the points of each legend category and turns the fits
 * into drawable lines and result records. build_regression_lines files the samples under
 * categories, gathers each category's usable observations in axis units (log10 where an axis is
 * logarithmic), sorts the categories, fits them and then resolves their styles. A category's line
 * is converted back to data values, mapped to the scene and clipped there. A result is reported
 * for a category even when it has no fit or no line, and its equation and summary texts are built
 * from that record on request.
 */
#include "diagrams/linear_regression.h"

#include "core/diagram/diagram.h"
#include "core/errors.h"
#include "core/number_text.h"
#include "core/symbols.h"
#include "core/text_utils.h"
#include "core/value_conversions.h"
#include "platform/thread_parts.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace varonite {

// ---------------------------------------------------------------------------
// Numeric core

namespace {

// Running Neumaier sum: the low-order part lost at each addition is collected apart
// and added once at the end.


}  // namespace


// Centres the pairs on their means, takes the slope from the centred products, then measures the
// residuals in a further pass. For (1, 2), (2, 4), (3, 7) the means are 2 and 4.3333, the centred
// sums 2 and 5, so the slope is 2.5 and the intercept -0.6667; residual 0.1667 against total
// 12.6667 gives an R² of about 0.987.
std::optional<LeastSquaresFit> ordinary_least_squares(std::span<const std::pair<double, double>> values)
{
    // The finite pairs, in input order; every sum below runs over them in that order.
    std::vector<std::pair<double, double>> kept;
    kept.reserve(values.size());
    for (const auto& pair : values)
        if (std::isfinite(pair.first) && std::isfinite(pair.second)) kept.push_back(pair);
    const std::size_t n = kept.size();
    // Two points would fit any line exactly and report a perfect R², so at least three finite
    // pairs are required.
    if (n < 3) return std::nullopt;
    // 0.0 and -0.0 are one value.
    const double first_x = kept.front().first;
    // Tested on the values themselves, not only through the variance below: a rounded mean can
    // differ slightly from identical x values and leave a tiny positive variance, hence a
    // meaningless slope.
    if (std::all_of(kept.begin(), kept.end(), [&](const auto& p) { return p.first == first_x; })) return std::nullopt;

    const double count = static_cast<double>(n);
    CompensatedSum sum_x, sum_y;
    for (const auto& [x, y] : kept) {
        sum_x.add(x);
        sum_y.add(y);
    }
    const double mean_x = sum_x.value() / count;
    const double mean_y = sum_y.value() / count;

    // Sums of deviations from the mean lose less precision than raw sums of squares when the
    // values are large beside their spread.
    CompensatedSum squares_x, products;
    for (const auto& [x, y] : kept) {
        const double d = x - mean_x;
        squares_x.add(d * d);
        products.add((x - mean_x) * (y - mean_y));
    }
    const double variance_x = squares_x.value();
    // Distinct x values can still be so close that their squared deviations underflow to zero. The
    // negated comparison also turns away NaN.
    if (!(variance_x > 0.0) || !std::isfinite(variance_x)) return std::nullopt;
    const double slope = products.value() / variance_x;
    // The fitted line passes through the point of the two means.
    const double intercept = mean_y - slope * mean_x;

    CompensatedSum residual_sum, total_sum;
    double x_min = first_x;
    double x_max = first_x;
    for (const auto& [x, y] : kept) {
        const double r = y - (slope * x + intercept);
        residual_sum.add(r * r);
        const double d = y - mean_y;
        total_sum.add(d * d);
        if (x < x_min) x_min = x;
        if (x > x_max) x_max = x;
    }
    const double residual = residual_sum.value();
    const double total = total_sum.value();
    // Magnitudes near the top of the double range overflow the sums: no usable fit.
    if (!std::isfinite(slope) || !std::isfinite(intercept) || !std::isfinite(residual) || !std::isfinite(total))
        return std::nullopt;

    // When y is practically constant the total is near zero and cannot be a divisor: a line that
    // matches it counts as 1, one that does not as 0.
    double r_squared;
    if (total <= 1e-30 && residual <= 1e-30)
        r_squared = 1.0;
    else if (total <= 1e-30)
        r_squared = 0.0;
    else
        r_squared = 1.0 - residual / total;
    // Rounding can make the residual slightly larger than the total and so the share slightly
    // negative; the result is held within 0 to 1.
    r_squared = r_squared < 1.0 ? r_squared : 1.0;
    r_squared = r_squared > 0.0 ? r_squared : 0.0;
    return LeastSquaresFit{slope, intercept, r_squared, x_min, x_max};
}

// Treats the segment as start + t * (end - start) with t from 0 to 1, and narrows that range
// against one side of the rectangle after another. From (0, 5) to (10, 5) with left 2, right 8,
// top 0 and bottom 10, the left side raises `entering` to 0.2 and the right side lowers `leaving`
// to 0.8, giving (2, 5) to (8, 5).
std::optional<std::pair<Point, Point>> clip_segment_to_rect(const Point& start, const Point& end, const Rect& rect)
{
    const double x0 = start.x;
    const double y0 = start.y;
    const double dx = end.x - x0;
    const double dy = end.y - y0;
    double entering = 0.0;
    double leaving = 1.0;
    // In each pair the first number is the rate of movement out across that side, and the second
    // the start's distance inside it, negative when the start is outside.
    const std::pair<double, double> boundaries[] = {
        {-dx, x0 - rect.left}, {dx, rect.right - x0}, {-dy, y0 - rect.top}, {dy, rect.bottom - y0}};
    for (const auto& [p, q] : boundaries) {
        // The segment runs parallel to this side, so there is no crossing to divide for: it is
        // wholly outside if its start is, and otherwise this side cuts nothing.
        if (std::fabs(p) <= 1e-15) {
            if (q < 0.0) return std::nullopt;
            continue;
        }
        // A negative p means the segment moves inward across the side, so the crossing limits
        // where it enters; a positive p limits where it leaves.
        const double ratio = q / p;
        if (p < 0.0)
            entering = std::max(entering, ratio);
        else
            leaving = std::min(leaving, ratio);
        // Equality passes, so a segment that only touches a corner comes back with zero length
        // rather than as nothing.
        if (entering > leaving) return std::nullopt;
    }
    return std::pair<Point, Point>{Point{x0 + entering * dx, y0 + entering * dy},
                                   Point{x0 + leaving * dx, y0 + leaving * dy}};
}

// ---------------------------------------------------------------------------
// Result texts

namespace {

QString regression_number(double value) { return format_general(value, 5); }

}  // namespace

QString RegressionResult::equation() const
{
    // The coefficients are dereferenced below, so each must be present as well as the flag set.
    if (!available || !slope || !intercept || !r_squared) return QStringLiteral("no disponible");
    // On a logarithmic axis the coefficients belong to the logarithm of the value, and the
    // equation has to name that quantity to be true.
    const QString x_name = x_log ? QStringLiteral("log10(") + x_label + u')' : x_label;
    const QString y_name = y_log ? QStringLiteral("log10(") + y_label + u')' : y_label;
    // The intercept's sign is written as an operator between spaces and its magnitude follows
    // through fabs, so -3 reads as a minus sign and then 3, not as a plus followed by a negative
    // number.
    const QString sign = *intercept >= 0.0 ? QStringLiteral("+") : QStringLiteral("\u2212");
    return y_name + QStringLiteral(" = ") + regression_number(*slope) + QStringLiteral("\u00b7") + x_name + u' ' +
           sign + u' ' + regression_number(std::fabs(*intercept)) + QStringLiteral("; R\u00b2 = ") +
           regression_number(*r_squared) + QStringLiteral("; n = ") + QString::number(sample_count);
}

QString RegressionResult::summary() const
{
    QString text;
    if (!panel_name.isEmpty()) text = panel_name + QStringLiteral(" \u2014 ");
    return text + group_name + QStringLiteral(": ") + equation();
}

// ---------------------------------------------------------------------------
// Styles

const Record* RegressionSettings::entry_for(const QString& category) const
{
    // Null stands for no styles, no entry under this name or an entry that is not an object;
    // regression_style answers it with defaults. A returned pointer refers into the styles map and
    // is valid only as long as that entry.
    if (!styles) return nullptr;
    const auto it = styles->find(category);
    return it != styles->end() && it->second.is_object() ? &it->second : nullptr;
}

RegressionSettings regression_settings(const Diagram& diagram)
{
    // The settings point at the diagram's own styles rather than copying them, so they must not
    // outlive the diagram.
    return {.enabled = diagram.linear_regression_enabled, .styles = &diagram.linear_regression_styles};
}

namespace {

// These two overloads let observations_at read owning and plain pointers alike. The observations
// borrow the samples, which must stay alive while they are used.
const Sample* sample_of(const SamplePtr& sample) { return sample.get(); }
const Sample* sample_of(const Sample* sample) { return sample; }

template <class Entry>
std::vector<RegressionObservation> observations_at(std::span<const Entry> samples, std::span<const Point> points)
{
    std::vector<RegressionObservation> observations;
    observations.reserve(samples.size());
    // Sample i pairs with point i, and the longer list's surplus is ignored. A null sample still
    // yields an observation, which build_regression_lines passes over.
    for (std::size_t i = 0; i < samples.size() && i < points.size(); ++i)
        observations.push_back({sample_of(samples[i]), points[i].x, points[i].y});
    return observations;
}

}  // namespace

std::vector<RegressionObservation> regression_observations(std::span<const SamplePtr> samples,
                                                           std::span<const Point> points)
{
    return observations_at(samples, points);
}

std::vector<RegressionObservation> regression_observations(std::span<const Sample* const> samples,
                                                           std::span<const Point> points)
{
    return observations_at(samples, points);
}

RegressionStyle regression_style(const Diagram& diagram, const QString& group_name,
                                 const GroupStyleSource* group_styles)
{
    return regression_style(regression_settings(diagram).entry_for(group_name), group_name, group_styles);
}

RegressionStyle regression_style(const Record* entry, const QString& group_name, const GroupStyleSource* group_styles)
{
    // The colour is settled in order of preference: the entry's own, then the marker colour of the
    // group's style, then one derived from the group's name.
    const GroupStyle* own = group_styles ? group_styles->style_for(group_name) : nullptr;
    const QString inherited_color = own ? own->marker_color : deterministic_group_style(group_name, 0).marker_color;

    // A shared empty object stands in for an absent entry, so the lookups below need no separate
    // case for it.
    static const Record empty_entry = Record::object();
    const Record& e = entry && entry->is_object() ? *entry : empty_entry;

    RegressionStyle style;
    const Record* visible = record_find(e, "visible");
    // A line is shown unless its entry says otherwise.
    style.visible = visible ? truth_value(*visible) : true;

    const Record* color = record_find(e, "color");
    style.color = is_set(color) ? to_text(*color) : inherited_color;

    double width = DEFAULT_REGRESSION_LINE_WIDTH;
    // A width that cannot be read as a number falls back to the default instead of failing the
    // whole diagram.
    if (const Record* w = record_find(e, "line_width")) {
        try {
            width = to_number(*w);
        } catch (const VaroniteError&) {
            width = DEFAULT_REGRESSION_LINE_WIDTH;
        }
    }
    // Upper limit first, so a NaN width ends at the upper limit.
    width = width < 20.0 ? width : 20.0;
    // With both limits applied, a width of 50 becomes 20 and one of 0 becomes 0.1.
    width = width > 0.1 ? width : 0.1;
    style.width = width;
    return style;
}

// ---------------------------------------------------------------------------
// Lines and results

RegressionLines build_regression_lines(const RegressionLineOptions& options)
{
    struct Category {
        QString name;
        // Categories without a group style keep this value and so sort after those with a lower
        // order.
        int order = 10000;
        QString folded;
        std::vector<std::pair<double, double>> points;
    };

    // Categories are few (a legend's worth) while samples may be many: a short scan
    // beats hashing every name until the list grows long.
    std::vector<Category> categories;
    // Stays empty until there are 33 categories; add_category then files them all at once.
    std::unordered_map<QString, int> index_of_name;
    int last_hit = -1;  // consecutive samples mostly share their category
    const auto find_category = [&](const QString& name) -> int {
        if (last_hit >= 0 && categories[static_cast<std::size_t>(last_hit)].name == name) return last_hit;
        // This limit and the 33 in add_category belong together: were the map consulted before it
        // is filled, known names would be missed and added twice.
        if (categories.size() <= 32) {
            for (std::size_t i = 0; i < categories.size(); ++i)
                if (categories[i].name == name) return static_cast<int>(i);
            return -1;
        }
        const auto it = index_of_name.find(name);
        return it == index_of_name.end() ? -1 : it->second;
    };
    const auto add_category = [&](const QString& name) -> int {
        const int index = static_cast<int>(categories.size());
        Category c;
        c.name = name;
        // The group style supplies only the sort order here; colour and width are resolved later.
        if (options.group_styles)
            if (const GroupStyle* style = options.group_styles->style_for(name)) c.order = style->order;
        c.folded = casefold(name);
        categories.push_back(std::move(c));
        if (categories.size() == 33)
            for (std::size_t i = 0; i < categories.size(); ++i)
                index_of_name.emplace(categories[i].name, static_cast<int>(i));
        else if (categories.size() > 33)
            index_of_name.emplace(name, index);
        return index;
    };

    // The category of every sample, in sample order.
    std::vector<int> sample_category(options.samples.size(), -1);
    // Names or indices count only when there is one for each sample. Names take precedence over
    // indices, and with neither the category is worked out from the sample.
    const bool categories_given = options.sample_categories.size() == options.samples.size();
    const bool indices_given = !categories_given && options.sample_category_indices.size() == options.samples.size();
    // With indices, each of the caller's categories is looked up once.
    std::vector<int> category_of_index(indices_given ? options.category_names.size() : 0, -1);
    for (std::size_t i = 0; i < options.samples.size(); ++i) {
        const SamplePtr& sample = options.samples[i];
        if (!sample) continue;
        if (indices_given) {
            const std::uint32_t given = options.sample_category_indices[i];
            // An index past the end of the names falls through to the category worked out from the
            // sample itself.
            if (given < category_of_index.size()) {
                int& known = category_of_index[given];
                if (known < 0) {
                    const QString& name = options.category_names[given];
                    const int found = find_category(name);
                    // Repeated names share one category: with the names A, B, A, indices 0 and 2
                    // resolve to the same entry. Names that no sample uses create none.
                    known = found >= 0 ? found : add_category(name);
                }
                sample_category[i] = last_hit = known;
                continue;
            }
        }
        const QString name = categories_given ? options.sample_categories[i]
                                              : sample_legend_category(*sample, options.group_styles);
        const int found = find_category(name);
        sample_category[i] = last_hit = found >= 0 ? found : add_category(name);
    }

    // Observations usually follow the samples' order, leaving out the samples a page
    // cannot place (those without its values): the next few samples are looked at, and
    // the samples indexed by identity only when the observation is none of them.
    constexpr std::size_t kSamplesLookedAhead = 64;
    std::unordered_map<const Sample*, std::size_t> position_of_sample;
    bool identity_index_built = false;
    std::size_t cursor = 0;
    // Finds a sample's category by identity, trying the cursor's place, then the 63 places after
    // it, then the index of all samples. The cursor moves just past a match, so observations in
    // the samples' order cost one comparison each.
    const auto category_of = [&](const Sample* sample) -> int {
        if (cursor < options.samples.size() && options.samples[cursor].get() == sample)
            return sample_category[cursor++];
        for (std::size_t at = cursor + 1, last = std::min(options.samples.size(), cursor + kSamplesLookedAhead);
             at < last; ++at)
            if (options.samples[at].get() == sample) {
                cursor = at + 1;
                return sample_category[at];
            }
        if (!identity_index_built) {
            position_of_sample.reserve(options.samples.size());
            // Should a sample be listed more than once, emplace keeps its first position.
            for (std::size_t i = 0; i < options.samples.size(); ++i)
                if (options.samples[i]) position_of_sample.emplace(options.samples[i].get(), i);
            identity_index_built = true;
        }
        if (const auto it = position_of_sample.find(sample); it != position_of_sample.end()) {
            cursor = it->second + 1;
            return sample_category[it->second];
        }
        // A sample outside `samples`: its points join its category when the samples
        // have that category.
        return find_category(sample_legend_category(*sample, options.group_styles));
    };

    // Each observation's category first, and each category's count: its points then go
    // into a list of their number, rather than one grown (and copied) as they come, a
    // million points for a legend of a few.
    std::vector<int> observation_category(options.observations.size(), -1);
    for (std::size_t i = 0; i < options.observations.size(); ++i) {
        const RegressionObservation& obs = options.observations[i];
        if (!obs.sample) continue;
        // Looked up before the value checks, so that the cursor keeps pace with the samples even
        // when the observation is dropped. The index may be -1 for a sample outside the list whose
        // category is unknown.
        const int index = category_of(obs.sample);
        if (!std::isfinite(obs.x) || !std::isfinite(obs.y)) continue;
        // Zero and negative values have no finite logarithm, so they are left out of the fit on a
        // logarithmic axis.
        if (options.x_log && obs.x <= 0.0) continue;
        if (options.y_log && obs.y <= 0.0) continue;
        observation_category[i] = index;
    }
    std::vector<std::size_t> counts(categories.size(), 0);
    for (const int index : observation_category)
        if (index >= 0) ++counts[static_cast<std::size_t>(index)];
    for (std::size_t c = 0; c < categories.size(); ++c) categories[c].points.reserve(counts[c]);
    for (std::size_t i = 0; i < options.observations.size(); ++i) {
        const int index = observation_category[i];
        if (index < 0) continue;
        const RegressionObservation& obs = options.observations[i];
        // Fitting happens in the axis's own units: on a logarithmic axis a value of 100 enters as
        // 2.
        const double fx = options.x_log ? std::log10(obs.x) : obs.x;
        const double fy = options.y_log ? std::log10(obs.y) : obs.y;
        categories[static_cast<std::size_t>(index)].points.emplace_back(fx, fy);
    }

    std::vector<const Category*> ordered;
    ordered.reserve(categories.size());
    // The pointers refer into `categories`, which must not grow or be reordered from here on.
    for (const Category& c : categories) ordered.push_back(&c);
    // Names that differ only in case fold to the same text; the stable sort then keeps them in the
    // order they were first met.
    std::stable_sort(ordered.begin(), ordered.end(), [](const Category* a, const Category* b) {
        if (a->order != b->order) return a->order < b->order;
        return compare_code_points(a->folded, b->folded) < 0;
    });

    // The categories' fits are apart from one another: made side by side, each over its
    // own points in their order (a few thousand points are fitted sooner on this thread
    // than handed out).
    constexpr std::size_t kPointsFittedSideBySide = 65536;
    std::size_t points = 0;
    for (const Category& c : categories) points += c.points.size();
    // Sized before the work is shared out, so that each stretch writes only its own elements and
    // needs no lock.
    std::vector<std::optional<LeastSquaresFit>> fits(ordered.size());
    run_in_stretches(ordered.size(), points < kPointsFittedSideBySide ? 1 : balanced_stretches_for(ordered.size(), 1),
                     [&](std::size_t, std::size_t begin, std::size_t end) {
                         for (std::size_t c = begin; c < end; ++c) fits[c] = ordinary_least_squares(ordered[c]->points);
                     });

    RegressionLines out;
    out.results.reserve(ordered.size());
    for (std::size_t c = 0; c < ordered.size(); ++c) {
        const Category* category = ordered[c];
        // Resolved even for a category without a fit, since its result carries the visibility,
        // colour and width too.
        const RegressionStyle style =
            regression_style(options.settings.entry_for(category->name), category->name, options.group_styles);
        const std::optional<LeastSquaresFit>& fit = fits[c];

        // These conditions hold back only the drawn line; the result below is recorded regardless.
        if (fit && options.settings.enabled && style.visible) {
            // Undoes the logarithm for the ends of the line. With both axes logarithmic, slope 2,
            // intercept 1 and x from 0 to 1, the ends are (1, 10) and (10, 1000).
            const auto to_data = [](double v, bool log) { return log ? std::pow(10.0, v) : v; };
            const Point data_start{to_data(fit->x_min, options.x_log),
                                   to_data(fit->slope * fit->x_min + fit->intercept, options.y_log)};
            const Point data_end{to_data(fit->x_max, options.x_log),
                                 to_data(fit->slope * fit->x_max + fit->intercept, options.y_log)};
            std::optional<std::pair<Point, Point>> segment =
                std::pair<Point, Point>{options.data_to_scene(data_start), options.data_to_scene(data_end)};
            // Clipping works in scene coordinates, after the mapping, and may leave nothing to
            // draw.
            if (options.scene_bounds)
                segment = clip_segment_to_rect(segment->first, segment->second, *options.scene_bounds);
            if (segment) {
                RenderLine line;
                line.kind = QStringLiteral("linear_regression");
                line.start = segment->first;
                line.end = segment->second;
                line.color = style.color;
                line.width = style.width;
                out.lines.push_back(std::move(line));
            }
        }

        RegressionResult result;
        result.group_name = category->name;
        result.panel_name = options.panel_name;
        result.x_label = options.x_label;
        result.y_label = options.y_label;
        // Without a fit the coefficients stay unset and equation() gives its text for an
        // unavailable result.
        if (fit) {
            result.slope = fit->slope;
            result.intercept = fit->intercept;
            result.r_squared = fit->r_squared;
        }
        // Counts the points handed to the fit, not the category's samples: observations dropped
        // for a missing or unusable value are not in it.
        result.sample_count = static_cast<int>(category->points.size());
        result.available = fit.has_value();
        result.visible = style.visible;
        result.color = style.color;
        result.line_width = style.width;
        result.x_log = options.x_log;
        result.y_log = options.y_log;
        out.results.push_back(std::move(result));
    }
    return out;
}

}  // namespace varonite
