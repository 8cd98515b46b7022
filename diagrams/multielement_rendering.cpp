// The multielement diagram's style record and the course of one render: which style
// each group takes when none is given, which samples the legend's rows stand for, how a
// small figure shrinks the profile's texts, and the elements and normalisation of the
// REE and spider presets.

#include "diagrams/multielement_rendering_detail.h"

#include "core/background_disposal.h"
#include "core/errors.h"
#include "core/normalization.h"
#include "core/style_fields_table.h"
#include "diagrams/axis_titles.h"
#include "diagrams/legend_rendering.h"
#include "diagrams/small_figure_text.h"
#include "diagrams/text_metrics.h"
#include "platform/thread_parts.h"

#include <QSet>

#include <algorithm>
#include <tuple>

namespace varonite {

// ---- Style -------------------------------------------------------------------------

namespace {

const StyleFieldTable<MultielementStyle>& multielement_style_table()
{
    static const auto* table = [] {
        using S = MultielementStyle;
        auto* t = new StyleFieldTable<S>(QStringLiteral("MultielementStyle"));
        t->shared_record("diagram_style", &S::diagram_style);
        t->number("sample_line_width", &S::sample_line_width);
        t->boolean("show_markers", &S::show_markers);
        t->boolean("show_lines", &S::show_lines);
        t->boolean("show_log_minor_ticks", &S::show_log_minor_ticks);
        t->boolean("connect_across_missing_elements", &S::connect_across_missing_elements);
        t->boolean("auto_y_range", &S::auto_y_range);
        t->number("y_min", &S::y_min);
        t->number("y_max", &S::y_max);
        t->number("y_axis_title_font_size", &S::y_axis_title_font_size);
        t->number("x_element_label_font_size", &S::x_element_label_font_size);
        t->number("y_tick_label_font_size", &S::y_tick_label_font_size);
        t->number("x_category_padding", &S::x_category_padding);
        t->text("axis_color", &S::axis_color);
        t->text("grid_color", &S::grid_color);
        t->text("text_color", &S::text_color);
        t->text("font_family", &S::font_family);
        t->text("sample_color", &S::sample_color);
        t->text("sample_edge_color", &S::sample_edge_color);
        t->text("sample_shape", &S::sample_shape);
        return t;
    }();
    return *table;
}

}  // namespace

const StyleFamily& style_family(const MultielementStyle*) { return multielement_style_table(); }

bool MultielementStyle::operator==(const MultielementStyle& other) const
{
    const bool same_diagram_style = diagram_style == other.diagram_style ||
                                    (diagram_style && other.diagram_style && *diagram_style == *other.diagram_style);
    auto fields = [](const MultielementStyle& s) {
        return std::tie(s.sample_line_width, s.show_markers, s.show_lines, s.show_log_minor_ticks,
                        s.connect_across_missing_elements, s.auto_y_range, s.y_min, s.y_max, s.y_axis_title_font_size,
                        s.x_element_label_font_size, s.y_tick_label_font_size, s.x_category_padding, s.axis_color,
                        s.grid_color, s.text_color, s.font_family, s.sample_color, s.sample_edge_color,
                        s.sample_shape);
    };
    return same_diagram_style && fields(*this) == fields(other);
}

Record MultielementStyle::to_dict() const { return family_style_to_dict(multielement_style_table(), this); }

MultielementStyle MultielementStyle::from_dict(const Record& data)
{
    MultielementStyle style;
    if (data.is_object()) family_style_from_dict(multielement_style_table(), &style, data);
    return style;
}

// ---- Renderer ----------------------------------------------------------------------

namespace {

// The first sample of each group text in order, among the samples `keep` accepts
// (asked once for every sample, in order). Where a category is the sample's group,
// these stand for all the samples when categories are listed by first appearance.
template <typename Keep>
std::vector<SamplePtr> first_sample_per_group(std::span<const SamplePtr> samples, Keep&& keep)
{
    std::vector<SamplePtr> out;
    QSet<QString> seen;
    const QString* previous = nullptr;
    for (const SamplePtr& sample : samples) {
        if (!keep(sample) || !sample) continue;
        // Neighbours mostly share their group: a repeat needs no hash.
        if (previous && *previous == sample->group) continue;
        previous = &sample->group;
        if (seen.contains(sample->group)) continue;
        seen.insert(sample->group);
        out.push_back(sample);
    }
    return out;
}

// The share of their size that a profile's names, numbers and ticks keep on a figure
// smaller than the default one, on which they stand clear of one another.
double small_figure_profile_share(const Diagram& diagram)
{
    return small_figure_text_share(diagram.figure_width * DISPLAY_UNITS_PER_CM,
                                   diagram.figure_height * DISPLAY_UNITS_PER_CM,
                                   DEFAULT_FIGURE_WIDTH_CM * DISPLAY_UNITS_PER_CM,
                                   DEFAULT_FIGURE_HEIGHT_CM * DISPLAY_UNITS_PER_CM);
}

// The profile's style with its element names, tick numbers and axis title shrunk
// together with a small figure.
MultielementStyle small_figure_profile_style(MultielementStyle style, const Diagram& diagram)
{
    const double share = small_figure_profile_share(diagram);
    if (share >= 1.0) return style;
    style.y_axis_title_font_size *= share;
    style.x_element_label_font_size *= share;
    style.y_tick_label_font_size *= share;
    return style;
}

}  // namespace

namespace detail {

MultielementRender::MultielementRender(const Diagram& diagram, const QStringList& elements, const NormalizationTable& normalization,
                   const MultielementRenderOptions& options)
    : _diagram(diagram),
      _elements(elements),
      _normalization(normalization),
      _options(options),
      _style(small_figure_profile_style(options.style.value_or(MultielementStyle{}), diagram)),
      _diagram_style(small_figure_frame_style(_style.diagram_style ? *_style.diagram_style : diagram.diagram_style(),
                                              small_figure_profile_share(diagram))),
      _element_count(static_cast<int>(elements.size())),
      _text_scale(options.scale_text_for_view ? 1.0 / std::max(std::abs(options.view_scale), 1e-09) : 1.0)
{
}

RenderedMultielementDiagram MultielementRender::run()
{
    find_series();
    lay_out();
    choose_styles();
    _categories = sample_legend_categories(_series_samples, _style_source);
    std::vector<RenderLegendEntry> legend_entries = legend_rows();
    const DiagramAreas areas =
        diagram_areas(canvas_width(), canvas_height(), _plot, _diagram_style, legend_entries);
    prepare_scene();
    draw_frame();
    draw_element_slots();
    draw_value_ticks();
    {
        // A title longer than the plot is tall (a small figure) shrinks to its height
        // rather than run off the canvas.
        const QString title = QStringLiteral("Sample / ") + _normalization.name();
        const double length = estimated_text_width(title, _style.y_axis_title_font_size * _text_scale, true);
        const double room = _plot.bottom - _plot.top;
        const double fit = length > room && room > 0.0 ? room / length : 1.0;
        const double size = _style.y_axis_title_font_size * fit;
        _out.texts.push_back(axis_title_text(
            Y_AXIS_TITLE, title, {4.0 + points_to_display_units(size) / 2.0, (_plot.top + _plot.bottom) / 2.0},
            _diagram_style, original_bounds(), _style.text_color, _style.font_family, size * _text_scale, true,
            QStringLiteral("center"), {.kind = QStringLiteral("multielement_y_axis_label"), .rotation = -90.0}));
    }
    _out.points.reserve(legend_entries.size());
    draw_samples();
    MultielementPolygonItems polygon_items =
        render_multielement_annotations(_diagram, _elements, _y_range, _plot, _style.x_category_padding);
    _out.polygons = std::move(polygon_items.polygons);
    _out.plot_area = _plot;
    finish_rendered_canvas(_out, original_bounds(), areas, std::move(legend_entries), _diagram_style,
                           legend_render_options(_style, _text_scale));
    draw_point_annotations();
    count_diagnostics();
    append_all(_out.warnings, std::move(polygon_items.warnings));
    _out.elements = _elements;
    _out.x_domain = categorical_x_domain(_element_count, _style.x_category_padding);
    _out.y_range = _y_range;
    // A category text for every sample: a million of them are given back on the
    // disposer's thread while the window goes on to show the record.
    dispose_in_background(std::move(_categories));
    // The series built for this render alone hold lists of the elements each sample
    // lacks, as many small blocks as samples: they are let go side by side, before the
    // window takes the room its pictures need.
    if (_built) {
        auto& series = _built->series;
        in_chunks(series.size(), kSamplesPerChunk, [&series](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) series[i] = CachedMultielementSeries{};
        });
        _built.reset();
    }
    return std::move(_out);
}

void MultielementRender::choose_styles()
{
    const bool infer_styles =
        !_options.group_style_source && !(_options.group_styles && !_options.group_styles->empty());
    _style_source = _options.group_style_source;
    if (_style_source) return;
    if (infer_styles) {
        // Inferred styles follow the groups in order of first appearance: the first
        // sample of each group stands for all of its samples.
        _inferred = inferred_group_styles(
            first_sample_per_group(_options.samples, [](const SamplePtr&) { return true; }));
        _plain.emplace(_inferred);
    } else {
        _plain.emplace(*_options.group_styles);
    }
    _style_source = &*_plain;
}

std::vector<RenderLegendEntry> MultielementRender::legend_rows() const
{
    if (_options.legend_entries_cache) return *_options.legend_entries_cache;
    // The cache's own pointers keep the samples alive while the legend reads them.
    std::vector<SamplePtr> visible_samples;
    auto plottable = [&](std::size_t i) {
        return _cache->series[i].is_plottable() && _series_samples[i] != nullptr;
    };
    if (!_style_source->offers_category_for_sample()) {
        // Rows follow the categories in order of first appearance, and without a
        // source of its own a category is the sample's group: one sample per group.
        std::size_t index = 0;
        visible_samples =
            first_sample_per_group(_series_samples, [&](const SamplePtr&) { return plottable(index++); });
    } else {
        // The rows follow the categories in order of first appearance: the first
        // plotted sample of each category stands for all of them. Each stretch of a
        // million samples finds its own first ones side by side; joined in order, a
        // category's first in the earliest stretch that holds it is its first of all.
        const std::size_t count = _cache->series.size();
        const std::size_t stretches = balanced_stretches_for(count, kSamplesPerChunk);
        std::vector<std::vector<std::size_t>> firsts(stretches);
        run_in_stretches(count, stretches, [&](std::size_t k, std::size_t begin, std::size_t end) {
            QSet<QString> seen;
            const QString* previous = nullptr;
            for (std::size_t i = begin; i < end; ++i) {
                if (!plottable(i)) continue;
                const QString& category = _categories[i];
                if (previous && *previous == category) continue;
                previous = &category;
                if (seen.contains(category)) continue;
                seen.insert(category);
                firsts[k].push_back(i);
            }
        });
        QSet<QString> seen;
        for (const std::vector<std::size_t>& own : firsts)
            for (const std::size_t i : own) {
                if (seen.contains(_categories[i])) continue;
                seen.insert(_categories[i]);
                visible_samples.push_back(_series_samples[i]);
            }
    }
    return build_legend_entries(visible_samples, *_style_source, _style.sample_edge_color,
                                {.represent_lines = true,
                                 .line_width = _style.sample_line_width,
                                 .line_style = QStringLiteral("solid")});
}

}  // namespace detail

RenderedMultielementDiagram render_multielement_diagram(const Diagram& diagram, const QStringList& elements,
                                                        const NormalizationTable& normalization,
                                                        const MultielementRenderOptions& options)
{
    if (elements.size() > MULTIELEMENT_MOST_ELEMENTS)
        throw InvalidValueError(QStringLiteral("A multielement diagram draws at most %1 elements, not %2.")
                                    .arg(MULTIELEMENT_MOST_ELEMENTS)
                                    .arg(elements.size()));
    return detail::MultielementRender(diagram, elements, normalization, options).run();
}

// ---- Presets -----------------------------------------------------------------------

const QStringList& ree_diagram_elements() { return REE_ELEMENTS; }

QStringList spider_diagram_elements(const SpiderConfig* config)
{
    static const SpiderConfig default_config;
    return (config ? *config : default_config).effective_elements();
}

RenderedMultielementDiagram render_ree_diagram(const Diagram& diagram, const MultielementRenderOptions& options)
{
    return render_multielement_diagram(diagram, REE_ELEMENTS, C1_CHONDRITE, options);
}

RenderedMultielementDiagram render_spider_diagram(const Diagram& diagram, const MultielementRenderOptions& options)
{
    return render_multielement_diagram(diagram, spider_diagram_elements(options.config.get()), PRIMITIVE_MANTLE,
                                       options);
}

}  // namespace varonite
