#pragma once
// One render of a multielement (REE or spider) diagram, shared by the files that hold
// its steps: the order of the steps, the groups' styles and the legend rows
// (multielement_rendering.cpp), what each sample's values give (multielement_series.cpp),
// the plot, its value axis and element slots (multielement_axes.cpp), the samples'
// lines and markers (multielement_samples.cpp) and the user's notes
// (multielement_annotations.cpp).

#include "core/diagram/diagram.h"
#include "diagrams/multielement_rendering.h"
#include "diagrams/xy_rendering.h"
#include "platform/memory_allocator.h"

#include <QString>
#include <QStringList>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace varonite::detail {

// Runs work(begin, end) over [0, count) in a few stretches of at least `smallest`
// items side by side.
void in_chunks(std::size_t count, std::size_t smallest, const std::function<void(std::size_t, std::size_t)>& work);

// Room for `count` items, in large pages where that is many megabytes, faulted in at
// once: the per-sample arrays of a hundred thousand samples would otherwise be faulted
// in 4 KB at a time as they are filled. With `together`, the room joins the blocks to
// be faulted in with it instead.
template <typename T, typename Allocator>
void reserve_in_large_pages(std::vector<T, Allocator>& items, std::size_t count,
                            std::vector<PageBlock>* together = nullptr)
{
    items.reserve(count);
    const PageBlock block{items.data(), items.capacity() * sizeof(T)};
    advise_large_pages(block.data, block.size);
    if (together) together->push_back(block);
    else populate_pages(block.data, block.size);
}

// Fewer samples than this are normalised on the calling thread alone.
constexpr std::size_t kSamplesPerChunk = 4096;

// Each plotted series with where its logarithms start in the cache.
struct PlottedSeries {
    const CachedMultielementSeries* series;
    std::size_t first_log;
};

// A plotted series whose markers are drawn, and the place of its first marker.
struct MarkedSeries {
    const PlottedSeries* entry;
    std::size_t first_marker;
};

// One render of a multielement (REE or spider) diagram: the series (from the caller's
// cache when it fits), the range and plot, the legend rows, the frame (grid, axes,
// element slots, decade and minor ticks, title), the sample lines and markers, the
// polygons, legend and canvas, the user's lines and texts, then the diagnostics.
class MultielementRender {
public:
    MultielementRender(const Diagram& diagram, const QStringList& elements, const NormalizationTable& normalization,
                       const MultielementRenderOptions& options);
    MultielementRender(const MultielementRender&) = delete;
    MultielementRender& operator=(const MultielementRender&) = delete;

    RenderedMultielementDiagram run();

private:
    double canvas_width() const { return _diagram.figure_width * DISPLAY_UNITS_PER_CM; }
    double canvas_height() const { return _diagram.figure_height * DISPLAY_UNITS_PER_CM; }
    Rect original_bounds() const { return Rect{0.0, 0.0, canvas_width(), canvas_height()}; }

    // The series, from the caller's cache when it was built for these inputs; the
    // plotted ones and the extremes of their values, which alone decide the automatic range.
    void find_series();

    // Range, ticks and plot.
    void lay_out();

    void choose_styles();

    std::vector<RenderLegendEntry> legend_rows() const;

    // The axis' logarithms once per render rather than once per marker; the element
    // slots once, not once per marker.
    void prepare_scene();

    // Inline: a million samples' markers map tens of millions of values.
    double scene_y_of_log(double log_value) const
    {
        return _plot.bottom - (log_value - _log_minimum) / _log_span * (_plot.bottom - _plot.top);
    }
    double scene_y(double value) const { return scene_y_of_log(std::log10(value)); }
    double scene_x(int index) const;
    bool full_frame() const { return _diagram_style.frame_mode == FrameMode::FULL_BOX; }

    void line(const QString& kind, Point start, Point end, const QString& color, double width);
    void tick(const QString& kind, const std::pair<Point, Point>& segment);
    void add_text(const QString& kind, const QString& text, Point position, double font_size, const QString& anchor);

    // Grid, then the frame.
    void draw_frame();

    void draw_element_slots();

    // Decade ticks and their labels, then the minor ticks.
    void draw_value_ticks();

    // The end of the run of neighbouring elements that starts at `start` (a missing
    // element splits a pattern unless the style connects across it).
    std::size_t run_end(std::span<const NormalizedPoint> all, std::size_t start) const;

    // Sample lines (one polyline per run of neighbouring elements) and markers.
    void draw_samples();

    // The scene position of one of the entry's points, and its y alone.
    Point scene_point(const PlottedSeries& entry, const NormalizedPoint& p) const;
    double scene_point_y(const PlottedSeries& entry, const NormalizedPoint& p) const;

    // The series' lines, listed among the polylines, and the look of its markers, whose
    // positions start at `first_marker`; whether it draws markers. `marker_look`, when
    // given, keeps the place of the resolved style's markers' look in the markers' table
    // once its first sample has found it.
    bool draw_series(const PlottedSeries& entry, const ResolvedMarkerStyle& resolved, std::size_t first_marker,
                     std::optional<std::uint32_t>* marker_look = nullptr);
    // The place of the markers' look of samples drawn in `resolved` among the markers'
    // looks: kept in `marker_look` once found, where given.
    std::uint32_t known_marker_look(const ResolvedMarkerStyle& resolved, std::optional<std::uint32_t>* marker_look);

    // The flat lines' look of samples drawn in `resolved`.
    MultielementSampleLines::Look line_look_of(const ResolvedMarkerStyle& resolved) const;

    // draw_samples for flat lines: what each sample draws is settled in order (its
    // style, its lines' look), then owners, lines, looks and markers are written side by
    // side, each sample into the places the samples before it leave. `resolve(entry,
    // overridden)` gives a plotted sample's style (`overridden`: it has one of its own)
    // and, for a known category, where its lines' and markers' looks are kept.
    struct ResolvedSeriesStyle {
        const ResolvedMarkerStyle* resolved = nullptr;
        std::optional<std::uint32_t>* line_look = nullptr;
        std::optional<std::uint32_t>* marker_look = nullptr;
    };
    template <class Resolve>
    void draw_flat_samples(Resolve&& resolve);

    // Line, arrow and text annotations anchored to (element, value).
    void draw_point_annotations();

    // Warnings and counts over every sample.
    void count_diagnostics();

    const Diagram& _diagram;
    const QStringList& _elements;
    const NormalizationTable& _normalization;
    const MultielementRenderOptions& _options;
    const MultielementStyle _style;
    const DiagramStyle _diagram_style;
    const int _element_count;
    const double _text_scale;

    std::optional<MultielementSeriesCache> _built;
    const MultielementSeriesCache* _cache = nullptr;
    std::vector<PlottedSeries> _plotted;
    // Each cached series' legend category under the style source, read side by side.
    std::vector<QString> _categories;
    std::vector<double> _value_extremes;
    std::size_t _marker_count = 0;
    // The samples the cache's series were built from, in its order.
    std::span<const SamplePtr> _series_samples;
    bool _cached_logs = false;
    std::size_t _line_count = 0;

    std::pair<double, double> _y_range{};
    std::vector<double> _y_ticks;
    QStringList _tick_labels;
    Rect _plot{};
    GroupStyleMap _inferred;
    std::optional<PlainGroupStyles> _plain;
    const GroupStyleSource* _style_source = nullptr;
    double _log_minimum = 0.0;
    double _log_span = 0.0;
    std::vector<double> _slot_x;

    RenderedMultielementDiagram _out;
};

// Here rather than in one of the files: the plotted series' count of lines and their
// drawing both walk every pattern's runs, tens of millions of points.
inline std::size_t MultielementRender::run_end(std::span<const NormalizedPoint> all, std::size_t start) const
{
    std::size_t end = start + 1;
    while (end < all.size() && (_style.connect_across_missing_elements || all[end].index == all[end - 1].index + 1))
        ++end;
    return end;
}

}  // namespace varonite::detail
