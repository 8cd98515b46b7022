#pragma once
// Normalised element-pattern diagrams (REE and spider) as a display list: the style
// and rendered records, the element-slot frame, the log value axis, the series cache,
// the polygon annotations and render_multielement_diagram.

#include "core/boxed_optional.h"
#include "core/diagram/diagram_style.h"
#include "core/filled_later.h"
#include "core/sample.h"
#include "core/symbols.h"
#include "core/warm_pages.h"
#include "diagrams/compact_markers.h"
#include "diagrams/line_points.h"
#include "diagrams/render_primitives.h"
#include "diagrams/spider_config.h"
#include "geochem/multielement.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace varonite {

struct Diagram;
struct PolygonAnnotation;
class NormalizationTable;
class StyleFamily;

inline const QString MULTIELEMENT_Y_RANGE_ERROR = QStringLiteral("Multielement Y range must be positive and increasing");
// The most elements one render draws; a longer list raises InvalidValueError.
inline constexpr int MULTIELEMENT_MOST_ELEMENTS = 65536;

// Immutable by contract: a change is a copy. diagram_style none means the diagram's own.
struct MultielementStyle {
    std::shared_ptr<DiagramStyle> diagram_style;
    double sample_line_width = 1.5;
    bool show_markers = true;
    bool show_lines = true;
    bool show_log_minor_ticks = true;
    bool connect_across_missing_elements = false;
    bool auto_y_range = true;
    double y_min = 0.1;
    double y_max = 1000.0;
    double y_axis_title_font_size = 12.0;
    double x_element_label_font_size = 9.0;
    double y_tick_label_font_size = 9.0;
    double x_category_padding = 0.5;
    QString axis_color = QStringLiteral("#111827");
    QString grid_color = QStringLiteral("#dde2e8");
    QString text_color = QStringLiteral("#111827");
    QString font_family = QStringLiteral("Arial");
    QString sample_color = QStringLiteral("#2563eb");
    QString sample_edge_color = QStringLiteral("#111827");
    QString sample_shape = DEFAULT_MARKER_SHAPE;

    // Compares values, the diagram style by content.
    bool operator==(const MultielementStyle& other) const;

    // Every field but diagram_style under its own name.
    Record to_dict() const;
    // Lenient: missing or unusable entries keep their defaults; diagram_style stays none.
    static MultielementStyle from_dict(const Record& data);
};

// The field table of MultielementStyle, for presets, the clipboard and the state records.
const StyleFamily& style_family(const MultielementStyle*);

struct MultielementDiagnostics {
    int total_samples = 0;
    int omitted_samples = 0;
    int missing_values = 0;
    int nonpositive_values = 0;
    int missing_normalization_values = 0;
    int invalid_normalization_values = 0;
    // Of the omitted samples, those left out because their usable values are
    // below-detection substitutes: limits alone draw no pattern.
    int below_detection_samples = 0;
    bool operator==(const MultielementDiagnostics&) const = default;
};

// One sample's series as a cache keeps it: its points lie in the cache's one array.
struct CachedMultielementSeries {
    // What the series left out and why, kept only where it left something out: a
    // million series that left out nothing hold a pointer each, not five lists.
    struct LeftOut {
        QStringList missing_elements;
        QStringList nonpositive_elements;
        QStringList missing_normalization;
        QStringList invalid_normalization;
        // The elements of `points` whose values stand in for a below-detection reading
        // (the substitute of a limit, not a measurement), in point order.
        QStringList below_detection_elements;
        bool empty() const
        {
            return missing_elements.isEmpty() && nonpositive_elements.isEmpty() && missing_normalization.isEmpty()
                   && invalid_normalization.isEmpty() && below_detection_elements.isEmpty();
        }
    };

    const Sample* sample = nullptr;  // the caller's sample, not a copy
    std::span<const NormalizedPoint> points;
    BoxedOptional<LeftOut> left_out;

    // The lists, empty where the series left out nothing.
    const LeftOut& lists() const
    {
        static const LeftOut none;
        return left_out ? *left_out : none;
    }

    // Two measured points at least, neighbours or not. The substitutes of limits are
    // drawn beside measured values but make no pattern of their own: a sample whose
    // values are all limits would show the laboratory's detection limits as its REE.
    bool is_plottable() const
    {
        return points.size() >= 2 + static_cast<std::size_t>(lists().below_detection_elements.size());
    }
    // Omitted only because too few of its usable values were measured.
    bool omitted_for_limits() const { return !is_plottable() && points.size() >= 2; }
};

// One normalisation of a sample set for one element list and one table (keyed by its
// name only). Each series points into the sample it was built from, which the cache
// keeps alive (unless built for one render, while the caller holds the samples), and
// its points into one array with room for every element of every series, shared by the
// cache's copies: a hundred thousand series are written side by side into memory
// faulted in at once, rather than into as many blocks of the heap.
struct MultielementSeriesCache {
    QStringList elements;
    QString normalization_name;
    std::vector<SamplePtr> samples;
    // A million series are a hundred megabytes: their pages are handed on when let go.
    std::vector<CachedMultielementSeries, WarmAllocator<CachedMultielementSeries>> series;
    std::shared_ptr<const void> point_room;
    // log10 of every point's value at the point's place in the room: series i's point k
    // at i × elements + k. A render maps these to the axis instead of taking the
    // logarithms again. Ignored unless it has a place for every element of every series.
    FilledLater<double> log_values;

    // Whether log_values holds the logarithms for these series.
    bool has_log_values() const
    {
        return log_values.size() == series.size() * static_cast<std::size_t>(elements.size());
    }

    // Same samples (identity first, then value), same elements in order, same table name.
    bool matches(std::span<const SamplePtr> samples, const QStringList& elements,
                 const QString& normalization_name) const;
};

// The sample markers of a render, kept flat: one run per drawn sample (its id, name,
// selection and the place of its look), the looks that the samples of one style share
// (kind, colours, shape, size), and a height, value and element per marker: a marker
// stands at its element's place (`slot_x`) and its height. A marker's tooltip,
// "<name>: <element> = <value>", is written when asked for.
class MultielementMarkers final : public CompactMarkers {
public:
    struct Run {
        QString sample_id;
        QString name;           // the start of its markers' tooltips
        std::size_t first = 0;  // index of the run's first marker
        std::uint32_t look = 0;  // its place in `looks`
        bool selected = false;
        bool operator==(const Run&) const = default;
    };
    QStringList elements;
    // No position, sample id, tooltip or selection: those are the runs' and markers'.
    std::vector<RenderPoint> looks;
    std::vector<Run> runs;
    // The scene x of each element's place, one per element of `elements`.
    std::vector<double> slot_x;
    // Sized for every marker of a render, then written side by side. A marker's element
    // is its place in `elements` (a render draws MULTIELEMENT_MOST_ELEMENTS at most): tens
    // of millions of markers keep two bytes each for it, not four, and its scene y alone,
    // its x being its element's.
    FilledLater<double> ys;
    FilledLater<double> values;
    FilledLater<std::uint16_t> element_indices;

    std::size_t size() const override { return ys.size(); }
    Point position(std::size_t index) const { return {slot_x[element_indices[index]], ys[index]}; }
    // Markers [first, first + count) as the points of a line.
    LinePoints points(std::size_t first, std::size_t count) const
    {
        return {ys.data() + first, element_indices.data() + first, slot_x.data(), count};
    }
    void for_each(bool with_tooltips, const std::function<void(const RenderPoint&)>& visit) const override;
    // The run that marker `index` belongs to.
    std::size_t run_of(std::size_t index) const;
    // Run `run`'s look as a full item: the sample's id, its name as the tooltip, its
    // selection; no position.
    RenderPoint run_look(std::size_t run) const;
    QString tooltip(std::size_t index) const;
    // Marker `index` as a full item, tooltip included.
    RenderPoint at(std::size_t index) const;
    // The look's place in `looks`, where it is added unless it is the last look asked
    // for or the table holds it among a few: a render draws a few looks, but a look may
    // stand twice.
    std::uint32_t look_index(const RenderPoint& look);

private:
    std::uint32_t _last_look = 0;
};

// The sample lines of a render, kept flat for views that draw a hundred thousand of
// them: one owner per sample (its look, and where its texts are), a span of points per
// line, and no point or text held twice: a line of a sample whose markers are drawn
// runs through those markers' positions and is named by their run, the others through
// `points`, named in `texts`. RenderedMultielementDiagram reads a line's points and
// texts and makes its full item.
class MultielementSampleLines {
public:
    struct Look {
        QString color;
        double width = 0.0;
        QString line_style;
        double opacity = 1.0;
        bool operator==(const Look&) const = default;
    };
    struct Texts {
        QString sample_id;
        QString name;
    };
    struct Owner {
        std::uint32_t look = 0;
        // Its place in `texts` where it has points of its own, else its markers' run's.
        std::uint32_t texts = 0;
        // Its lines' points are in `points` and its texts in `texts`, else its points are
        // among the markers' positions and its texts its markers' run's.
        bool own_points = false;
    };
    struct Line {
        std::uint32_t first = 0;
        std::uint32_t count = 0;
        std::uint32_t owner = 0;
    };

    std::vector<Look> looks;
    std::vector<Owner> owners;
    std::vector<Texts> texts;
    FilledLater<Line> lines;
    FilledLater<Point> points;

    std::size_t size() const { return lines.size(); }
    const Owner& owner(std::size_t line) const { return owners[lines[line].owner]; }
    const Look& look(std::size_t line) const { return looks[owner(line).look]; }

    // Starts a new owner of its own points and texts, whose look is found in (or added
    // to) the table.
    void add_owner(const QString& sample_id, const QString& name, const Look& look);
    // The look's place in the table, where it is added if it is not there.
    std::uint32_t look_index(const Look& look);
    // A line of the last owner: `count` points from `first` in the array the owner reads.
    void add_line(std::uint32_t first, std::uint32_t count);
};

struct RenderedMultielementDiagram : RenderedDiagram {
    bool draws_samples() const override
    {
        return sample_markers.size() > 0 || sample_lines.size() > 0 || RenderedDiagram::draws_samples();
    }
    // Sample markers, drawn before `points` (which holds the legend's markers).
    MultielementMarkers sample_markers;
    // Sample lines, filled instead of `polylines` when the render was asked for flat lines.
    MultielementSampleLines sample_lines;

    LinePoints sample_line_points(std::size_t line) const;
    // The sample id and name of owner `owner` of the sample lines, and of line `line`'s.
    const QString& sample_lines_owner_id(std::size_t owner) const;
    const QString& sample_lines_owner_name(std::size_t owner) const;
    const QString& sample_line_id(std::size_t line) const
    {
        return sample_lines_owner_id(sample_lines.lines[line].owner);
    }
    // Line `line` as the full item a render without flat lines lists among its polylines.
    RenderPolyline sample_line(std::size_t line) const;
    std::vector<QString> warnings;
    MultielementDiagnostics diagnostics;
    QStringList elements;
    std::pair<double, double> x_domain{};
    std::pair<double, double> y_range{};
};

// ---- Element-slot frame ----------------------------------------------------------

std::pair<double, double> categorical_x_domain(int element_count, double padding = 0.5);
double element_to_scene_x(int index, int element_count, const Rect& plot, double padding = 0.5);
// Linear in log10(value); not clamped. A value or bound <= 0 raises InvalidValueError.
double normalized_to_scene_y(double value, const std::pair<double, double>& y_range, const Rect& plot);
// None for an element not in `elements` (exact match, first position) or a value <= 0.
std::optional<Point> multielement_data_to_scene(const QString& element, double value, const QStringList& elements,
                                                const std::pair<double, double>& y_range, const Rect& plot,
                                                double padding = 0.5);
struct MultielementDataPoint {
    QString element;
    double value = 0.0;
    bool operator==(const MultielementDataPoint&) const = default;
};
// None for no elements, outside the plot when require_inside, a degenerate plot, and a
// value that under- or overflows.
std::optional<MultielementDataPoint> scene_to_multielement_data(Point point, const QStringList& elements,
                                                                const std::pair<double, double>& y_range,
                                                                const Rect& plot, double padding = 0.5,
                                                                bool require_inside = true);
Rect multielement_plot_rect(double width, double height, const MultielementStyle* style = nullptr,
                            const QStringList& y_tick_labels = {}, const DiagramStyle* diagram_style = nullptr);
double element_label_y(int index, double plot_bottom, double font_size, double major_tick_length,
                       double additional_row_spacing = 0.0);

// ---- Log value axis --------------------------------------------------------------

// Whole decades around the values; (0.1, 10) for none. Values must be finite and > 0.
std::pair<double, double> automatic_log_range(const std::vector<double>& values);
// InvalidValueError MULTIELEMENT_Y_RANGE_ERROR unless 0 < minimum < maximum, both finite.
std::pair<double, double> validated_log_range(double minimum, double maximum);
// Powers of ten inside the range, bounds included.
std::vector<double> logarithmic_ticks(double minimum, double maximum);
// 2..9 times each power of ten strictly inside the range. Unlike the Cartesian log
// axis' minor ticks, the bounds themselves never carry one.
std::vector<double> multielement_log_minor_ticks(double minimum, double maximum);
// "%g": six significant digits, trailing zeros dropped.
QString format_log_value(double value);

// ---- Series ----------------------------------------------------------------------

// With `for_one_render` the cache holds no pointer to the samples (its `samples` stay
// empty) and no logarithms: a cache used once, while the caller holds the samples, maps
// each point once from its value, and a million pointers and tens of millions of
// logarithms are neither made nor let go.
MultielementSeriesCache build_multielement_series_cache(std::span<const SamplePtr> samples,
                                                        const QStringList& elements,
                                                        const NormalizationTable& normalization,
                                                        bool for_one_render = false);
std::vector<std::vector<NormalizedPoint>> multielement_line_runs(const std::vector<NormalizedPoint>& points,
                                                                 bool connect_across_missing_elements);
// "Sample <name>: <issues>." or empty when there is nothing to report.
QString series_warning(const MultielementSeries& series);
QString series_warning(const CachedMultielementSeries& series);

// ---- Polygon annotations ---------------------------------------------------------

struct MultielementPolygonItems {
    std::vector<RenderPolygon> polygons;
    std::vector<QString> warnings;
};
MultielementPolygonItems render_multielement_annotations(const Diagram& diagram, const QStringList& elements,
                                                         const std::pair<double, double>& y_range, const Rect& plot,
                                                         double padding = 0.5);
// Moves by whole element steps and a common factor; all or nothing. False leaves the
// annotation untouched.
bool move_multielement_polygon(PolygonAnnotation& annotation, const MultielementDataPoint& start,
                               const MultielementDataPoint& current, const QStringList& elements,
                               const std::optional<std::pair<double, double>>& y_range = std::nullopt);

// ---- Renderer ----------------------------------------------------------------------

struct MultielementRenderOptions {
    std::optional<MultielementStyle> style{};
    std::span<const SamplePtr> samples{};
    // None or an empty map: styles inferred from all the samples.
    const GroupStyleMap* group_styles = nullptr;
    const GroupStyleSource* group_style_source = nullptr;
    const QSet<QString>* selected_sample_ids = nullptr;
    double view_scale = 1.0;
    bool scale_text_for_view = false;
    const MultielementSeriesCache* series_cache = nullptr;
    // Used unchanged when given, even empty.
    const std::vector<RenderLegendEntry>* legend_entries_cache = nullptr;
    // Read by the spider preset only; none means the default selection. Shared, so a
    // page, its view and its exports hold one configuration.
    std::shared_ptr<const SpiderConfig> config{};
    // Sample lines go to `sample_lines` instead of `polylines`: the interactive view
    // asks for these; the writers take the polylines.
    bool flat_sample_lines = false;
};

// A manual range that is not positive and increasing, and more than
// MULTIELEMENT_MOST_ELEMENTS elements, raise InvalidValueError.
RenderedMultielementDiagram render_multielement_diagram(const Diagram& diagram, const QStringList& elements,
                                                        const NormalizationTable& normalization,
                                                        const MultielementRenderOptions& options = {});

// ---- Presets -----------------------------------------------------------------------

// The 14 REE against the C1 chondrite.
RenderedMultielementDiagram render_ree_diagram(const Diagram& diagram, const MultielementRenderOptions& options = {});
// The configuration's effective elements (all 28 by default) against the primitive mantle.
RenderedMultielementDiagram render_spider_diagram(const Diagram& diagram,
                                                  const MultielementRenderOptions& options = {});
// The element list each preset draws, for building a matching series cache.
const QStringList& ree_diagram_elements();
QStringList spider_diagram_elements(const SpiderConfig* config);

}  // namespace varonite
