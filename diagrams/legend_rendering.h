#pragma once
// The legend: clamped settings and row heights, the rows built from the drawn
// samples, balanced columns, placement beside the plot or at a free position (with
// the canvas growing to hold it), and the legend's render items.

#include "core/record.h"
#include "core/sample.h"
#include "core/symbols.h"
#include "diagrams/render_primitives.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <array>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace varonite {

struct DiagramStyle;
struct RenderedDiagram;

// ---- Settings and row height ---------------------------------------------------

// Each converts, takes the smaller of the value and the upper bound, then the
// larger of the lower bound and that (NaN gives the upper bound). A value that
// cannot be converted raises the conversion's error.
double normalized_legend_scale(double value);            // 0.5 .. 2.5
double normalized_legend_scale(const Record& value);
double normalized_legend_box_width_scale(double value);  // 0.1 .. 3.0
double normalized_legend_box_width_scale(const Record& value);
double normalized_legend_spacing(double value);          // 0.5 .. 2.5
double normalized_legend_spacing(const Record& value);
// Truncated toward zero, then 1 .. 20. NaN raises InvalidValueError, an infinity
// OverflowError; a text must hold an integer.
int normalized_legend_columns(double value);
int normalized_legend_columns(const Record& value);

// Unscaled height of one row: 1.5 x the header font for a header, else the larger of
// 1.5 x the entry font and 2 x the marker size.
double legend_row_height(const RenderLegendEntry& entry, const DiagramStyle& style);

// ---- Column layout -------------------------------------------------------------

struct LegendColumnLayout {
    std::vector<RenderLegendEntry> entries{};  // headers included
    double offset_x = 0.0;                   // from the content area's left edge, scaled
    double width = 0.0;                      // scaled content width
    double content_height = 0.0;             // scaled, without paddings
    bool operator==(const LegendColumnLayout&) const = default;
};

struct LegendLayout {
    std::vector<LegendColumnLayout> columns{};  // never empty
    double natural_width = 0.0;
    double height = 0.0;
    bool operator==(const LegendLayout&) const = default;
};

LegendLayout legend_layout(const std::vector<RenderLegendEntry>& entries, const DiagramStyle& style);

// Content widths at the given (unscaled) sizes. Headers are measured bold, as drawn.
double legend_column_content_width(const std::vector<RenderLegendEntry>& entries, double entry_font_size,
                                   double marker_size, double header_font_size, double padding);
double legend_columns_content_width(const std::vector<std::vector<RenderLegendEntry>>& columns,
                                    double entry_font_size, double marker_size, double header_font_size,
                                    double padding);
double legend_content_width(const std::vector<RenderLegendEntry>& entries, double entry_font_size,
                            double marker_size, double header_font_size, double padding);

// ---- Rows and placement --------------------------------------------------------

// One deterministic style per legend category of the samples: "Samples" first (order
// 0), then the new categories in order of first appearance with orders 1, 2, ...
GroupStyleMap inferred_group_styles(const std::vector<SamplePtr>& samples);

// The category styles one render draws with: the legend source when there is one, else
// the given group styles, else styles inferred from the samples (the first sample of
// each category is enough). Neither copied nor moved: the source may point into it.
class RenderStyleChoice {
public:
    RenderStyleChoice(const GroupStyleSource* legend, const GroupStyleMap* group_styles,
                      std::span<const SamplePtr> samples_to_infer_from);
    RenderStyleChoice(const RenderStyleChoice&) = delete;
    RenderStyleChoice& operator=(const RenderStyleChoice&) = delete;
    const GroupStyleSource& source() const { return *_source; }

private:
    GroupStyleMap _inferred;
    std::optional<PlainGroupStyles> _plain;
    const GroupStyleSource* _source = nullptr;
};

// The legend category of each drawn item's sample, index for index, and the first
// drawn sample of each category in drawing order (all the legend's rows need).
struct DrawnCategories {
    std::vector<QString> categories{};
    std::vector<SamplePtr> first_of_category{};
};

template <class Items, class SampleOf>
DrawnCategories drawn_categories(const Items& items, SampleOf sample_of, const GroupStyleSource* classifier)
{
    DrawnCategories drawn;
    drawn.categories.reserve(std::size(items));
    QSet<QString> seen;
    for (const auto& item : items) {
        const SamplePtr& sample = sample_of(item);
        QString category = sample_legend_category(*sample, classifier);
        if (!seen.contains(category)) {
            seen.insert(category);
            drawn.first_of_category.push_back(sample);
        }
        drawn.categories.push_back(std::move(category));
    }
    return drawn;
}

// Collects, while a renderer reads its samples once, the first sample of each
// category that RenderStyleChoice infers styles from; nothing when a legend or
// group styles are given, since then nothing is inferred.
class StyleInferenceSamples {
public:
    StyleInferenceSamples(const GroupStyleSource* legend, const GroupStyleMap* group_styles)
        : _active(!legend && !(group_styles && !group_styles->empty()))
    {
    }
    void add(const SamplePtr& sample)
    {
        if (_active) add(sample, sample_legend_category(*sample, nullptr));
    }
    // `category` is the sample's category without a legend.
    void add(const SamplePtr& sample, const QString& category)
    {
        if (!_active || _seen.contains(category)) return;
        _seen.insert(category);
        _samples.push_back(sample);
    }
    const std::vector<SamplePtr>& samples() const { return _samples; }

private:
    bool _active = false;
    QSet<QString> _seen;
    std::vector<SamplePtr> _samples;
};

struct LegendEntryOptions {
    bool represent_lines = false;
    double line_width = 1.0;
    QString line_style = QStringLiteral("solid");
};

RenderLegendEntry legend_group_entry(const GroupStyle& group_style, const QString& sample_edge_color,
                                     const LegendEntryOptions& options = {});

// Rows of the drawn categories that have a style and are visible in the legend,
// sorted by (order, case-folded name), each supergroup's block under one header
// where its first member falls.
std::vector<RenderLegendEntry> build_legend_entries(const std::vector<SamplePtr>& visible_samples,
                                                    const GroupStyleSource& group_styles,
                                                    const QString& sample_edge_color,
                                                    const LegendEntryOptions& options = {});
std::vector<RenderLegendEntry> build_legend_entries(const std::vector<SamplePtr>& visible_samples,
                                                    const GroupStyleMap& group_styles,
                                                    const QString& sample_edge_color,
                                                    const LegendEntryOptions& options = {});

struct DiagramAreas {
    std::optional<Rect> legend_bounds{};  // none while the legend is off
    Rect extended_canvas{};                // starts at (0, 0), never smaller than the plot canvas
    bool operator==(const DiagramAreas&) const = default;
};

struct DiagramAreasOptions {
    std::optional<double> minimum_legend_width{};  // none or 0.0: the style's legend_width
};

// Places the legend beside the plot ("right") or at its stored corner ("free"). The
// corner never lies above or left of the origin, so the box is never cut off.
DiagramAreas diagram_areas(double plot_canvas_width, double plot_canvas_height, const Rect& plot_area,
                           const DiagramStyle& style, const std::vector<RenderLegendEntry>& entries,
                           const DiagramAreasOptions& options = {});

// Fills the canvas fields every rendered record shares: the pre-legend canvas, the
// extended canvas and its width and height, the legend bounds, and the resize grip of
// the pre-legend canvas (a legend never moves the grip).
void apply_diagram_areas(RenderedDiagram& rendered, const Rect& original_canvas_bounds, const DiagramAreas& areas);

// ---- Render items --------------------------------------------------------------

struct LegendRenderOptions {
    QString axis_color = QStringLiteral("#111827");
    QString text_color = QStringLiteral("#111827");
    QString font_family = QStringLiteral("Arial");
    QString sample_color = DEFAULT_MARKER_COLOR;
    QString sample_edge_color = QStringLiteral("#111827");
    QString sample_shape = DEFAULT_MARKER_SHAPE;
    double text_scale = 1.0;
};

// The legend's colours, font and default marker from a family style that names them as
// every diagram style does.
template <class Style>
LegendRenderOptions legend_render_options(const Style& style, double text_scale)
{
    return {.axis_color = style.axis_color,
            .text_color = style.text_color,
            .font_family = style.font_family,
            .sample_color = style.sample_color,
            .sample_edge_color = style.sample_edge_color,
            .sample_shape = style.sample_shape,
            .text_scale = text_scale};
}

struct LegendRenderTargets {
    std::vector<RenderLine>& lines;
    std::vector<RenderText>& texts;
    RenderPointList& points;
    std::vector<RenderPolygon>& polygons;
};

// Appends the optional white background, the four frame lines, and per row a line
// sample, a marker and a text, in column order; never clears or reorders the lists.
void add_legend_render_items(const Rect& bounds, const std::vector<RenderLegendEntry>& entries,
                             const DiagramStyle& style, const LegendRenderOptions& options,
                             const LegendRenderTargets& targets);
void add_legend_render_items(const Rect& bounds, const std::vector<RenderLegendEntry>& entries,
                             const DiagramStyle& style, const LegendRenderOptions& options,
                             RenderedDiagram& rendered);

// The last step of every renderer: the legend's items (while the legend is shown),
// the canvas fields of apply_diagram_areas, the legend rows and the background.
void finish_rendered_canvas(RenderedDiagram& rendered, const Rect& original_canvas_bounds, const DiagramAreas& areas,
                            std::vector<RenderLegendEntry> legend_entries, const DiagramStyle& style,
                            const LegendRenderOptions& options);

// ---- Sample markers --------------------------------------------------------------

// Resolves the marker of each plotted sample. Without a per-sample override the marker
// depends on the legend category alone, so each category is resolved once.
class SampleMarkerResolver {
public:
    explicit SampleMarkerResolver(const GroupStyleSource& styles);
    ResolvedMarkerStyle resolve(const Sample& sample, const QString& category);
    ResolvedMarkerStyle resolve(const Sample& sample);

    // The look in `points` (one list for all of a resolver's calls) of the marker that
    // make(resolved marker) builds for the sample: where the marker follows the
    // category, resolved and found once per category and selection, so that a million
    // markers of a few looks are neither resolved nor hashed one by one.
    template <class Make>
    std::uint32_t look_of(RenderPointList& points, const Sample& sample, const QString& category, bool selected,
                          Make&& make)
    {
        if (_per_sample_overrides || sample.style_override) return points.look_of(make(resolve(sample, category)));
        std::uint32_t& known = _known_look(category, selected);
        if (known == NO_LOOK) known = points.look_of(make(resolve(sample, category)));
        return known;
    }

private:
    static constexpr std::uint32_t NO_LOOK = UINT32_MAX;
    // The place of the category's look, selected or not (NO_LOOK until found).
    std::uint32_t& _known_look(const QString& category, bool selected);

    const GroupStyleSource& _styles;
    bool _per_sample_overrides = false;
    QHash<QString, ResolvedMarkerStyle> _by_category;
    // Looks by category: the first categories met known by their text's address (the
    // samples of a group share one text, which is held here so that its address stays
    // its own), the others by their text.
    struct KnownLooks {
        QString text;
        std::size_t slot = 0;
    };
    std::vector<KnownLooks> _recent;
    QHash<QString, std::size_t> _slot_of;
    std::vector<std::array<std::uint32_t, 2>> _looks;
};

// The marker of one plotted sample as every renderer draws it: kind "sample", the
// diagram style's size, edge width and opacity, the sample's name as tooltip.
// sample_marker_look is the same without the sample's id, name and selection: the look
// that the samples drawn in one style share.
RenderPoint sample_marker_look(const ResolvedMarkerStyle& marker, const DiagramStyle& diagram_style,
                               const QString& edge_color);
RenderPoint sample_render_point(const Sample& sample, Point position, const ResolvedMarkerStyle& marker,
                                const DiagramStyle& diagram_style, const QString& edge_color, bool selected);

}  // namespace varonite
