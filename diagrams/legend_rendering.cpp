#include "diagrams/legend_rendering.h"

#include "core/interface_text.h"

#include "core/compensated_sum.h"

#include "core/diagram/diagram_style.h"
#include "core/errors.h"
#include "core/text_utils.h"
#include "core/value_conversions.h"
#include "diagrams/resize_handle.h"
#include "diagrams/text_metrics.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>

namespace varonite {

namespace {

double bounded(double value, double lower, double upper)
{
    // The upper bound first, so that NaN yields it.
    return std::max(lower, std::min(upper, value));
}


const QString HEADER_KIND = QStringLiteral("header");
const QString ENTRY_KIND = QStringLiteral("entry");

bool is_header(const RenderLegendEntry& entry)
{
    return entry.kind == HEADER_KIND;
}

bool is_entry(const RenderLegendEntry& entry)
{
    return entry.kind == ENTRY_KIND;
}

using HeaderMap = QHash<QString, RenderLegendEntry>;

struct LegendMetrics {
    double scale;
    double spacing;
    double gap;

    explicit LegendMetrics(const DiagramStyle& style)
        : scale(normalized_legend_scale(style.legend_scale)),
          spacing(normalized_legend_spacing(style.legend_spacing)),
          gap(style.legend_entry_gap * scale * spacing)
    {
    }
};

RenderLegendEntry header_for(const HeaderMap& headers, const QString& group)
{
    const auto it = headers.constFind(group);
    return it != headers.constEnd() ? *it : RenderLegendEntry::header(group);
}

// Separates the header rows from the others and gives every other row its group.
std::pair<std::vector<RenderLegendEntry>, HeaderMap> logical_legend_entries(
    const std::vector<RenderLegendEntry>& entries)
{
    const bool explicit_supergroups = std::any_of(entries.begin(), entries.end(), [](const RenderLegendEntry& e) {
        return is_entry(e) && e.supergroup_label.has_value();
    });
    std::vector<RenderLegendEntry> logical;
    HeaderMap headers;
    std::optional<QString> legacy_header;
    for (const RenderLegendEntry& row : entries) {
        if (is_header(row)) {
            legacy_header = row.label;
            headers.insert(row.label, row);
            continue;
        }
        const std::optional<QString> group = explicit_supergroups ? row.supergroup_label : legacy_header;
        RenderLegendEntry kept = row;
        if (group && !kept.supergroup_label) kept.supergroup_label = group;
        if (kept.supergroup_label && !headers.contains(*kept.supergroup_label)) {
            headers.insert(*kept.supergroup_label, RenderLegendEntry::header(*kept.supergroup_label));
        }
        if (!kept.supergroup_label) legacy_header.reset();
        logical.push_back(std::move(kept));
    }
    return {std::move(logical), std::move(headers)};
}

// The rows of one column as shown: a header at the top of every run of one group.
std::vector<RenderLegendEntry> decorate_legend_slice(std::vector<RenderLegendEntry>::const_iterator first,
                                                     std::vector<RenderLegendEntry>::const_iterator last,
                                                     const HeaderMap& headers)
{
    std::vector<RenderLegendEntry> decorated;
    std::optional<QString> active_group;
    for (auto it = first; it != last; ++it) {
        const std::optional<QString>& group = it->supergroup_label;
        if (group && group != active_group) decorated.push_back(header_for(headers, *group));
        decorated.push_back(*it);
        active_group = group;
    }
    return decorated;
}

// (end, height) of every column that could begin at `start`, headers included.
std::vector<std::pair<size_t, double>> legend_slice_height_candidates(const std::vector<RenderLegendEntry>& entries,
                                                                      const HeaderMap& headers, size_t start,
                                                                      const DiagramStyle& style,
                                                                      const LegendMetrics& metrics)
{
    std::optional<QString> active_group;
    int row_count = 0;
    double height = 0.0;
    const auto append_row = [&](const RenderLegendEntry& row) {
        if (row_count > 0) {
            height = height + metrics.gap;
            if (is_header(row)) height = height + metrics.gap;
        }
        height = height + legend_row_height(row, style) * metrics.scale;
        ++row_count;
    };
    std::vector<std::pair<size_t, double>> candidates;
    candidates.reserve(entries.size() - start);
    for (size_t index = start; index < entries.size(); ++index) {
        const RenderLegendEntry& row = entries[index];
        const std::optional<QString>& group = row.supergroup_label;
        if (group && group != active_group) append_row(header_for(headers, *group));
        append_row(row);
        active_group = group;
        candidates.emplace_back(index + 1, height);
    }
    return candidates;
}

// Greedy split: each column aims at an equal share of the height still to place; at
// a tie the shorter column wins.
std::vector<std::vector<RenderLegendEntry>> balanced_legend_columns(const std::vector<RenderLegendEntry>& entries,
                                                                    const HeaderMap& headers, int column_count,
                                                                    const DiagramStyle& style,
                                                                    const LegendMetrics& metrics)
{
    if (entries.empty()) return {{}};
    const size_t count = std::min(static_cast<size_t>(std::max(1, column_count)), entries.size());
    std::vector<std::vector<RenderLegendEntry>> result;
    size_t start = 0;
    for (size_t column = 0; column < count; ++column) {
        const size_t remaining_columns = count - column;
        size_t end = entries.size();
        if (remaining_columns != 1) {
            const size_t max_end = entries.size() - (remaining_columns - 1);
            const auto candidates = legend_slice_height_candidates(entries, headers, start, style, metrics);
            const double target = candidates.back().second / static_cast<double>(remaining_columns);
            double best_distance = std::numeric_limits<double>::infinity();
            size_t best_end = 0;
            for (const auto& [candidate_end, height] : candidates) {
                if (candidate_end > max_end) continue;
                const double distance = std::abs(height - target);
                if (best_end == 0 || distance < best_distance) {
                    best_distance = distance;
                    best_end = candidate_end;
                }
            }
            end = best_end;
        }
        result.push_back(decorate_legend_slice(entries.begin() + static_cast<std::ptrdiff_t>(start),
                                               entries.begin() + static_cast<std::ptrdiff_t>(end), headers));
        start = end;
    }
    return result;
}

double legend_column_height(const std::vector<RenderLegendEntry>& column, const DiagramStyle& style,
                            const LegendMetrics& metrics)
{
    if (column.empty()) return 0.0;
    std::vector<double> heights;
    heights.reserve(column.size());
    for (const RenderLegendEntry& row : column) heights.push_back(legend_row_height(row, style) * metrics.scale);
    double height = compensated_sum(heights);
    height = height + static_cast<double>(column.size() - 1) * metrics.gap;
    for (size_t i = 1; i < column.size(); ++i) {
        if (is_header(column[i])) height = height + metrics.gap;
    }
    return height;
}

double common_sample_width(const std::vector<RenderLegendEntry>& entries, double marker_size)
{
    std::optional<double> widest;
    for (const RenderLegendEntry& row : entries) {
        if (!is_entry(row)) continue;
        const double width = marker_size * (row.draw_line ? 3.0 : 2.0);
        widest = widest ? std::max(*widest, width) : width;
    }
    return widest.value_or(marker_size * 2.0);
}

}  // namespace

// ---- Settings ------------------------------------------------------------------

double normalized_legend_scale(double value)
{
    return bounded(value, 0.5, 2.5);
}

double normalized_legend_scale(const Record& value)
{
    return normalized_legend_scale(to_number(value));
}

double normalized_legend_box_width_scale(double value)
{
    return bounded(value, 0.1, 3.0);
}

double normalized_legend_box_width_scale(const Record& value)
{
    return normalized_legend_box_width_scale(to_number(value));
}

double normalized_legend_spacing(double value)
{
    return bounded(value, 0.5, 2.5);
}

double normalized_legend_spacing(const Record& value)
{
    return normalized_legend_spacing(to_number(value));
}

int normalized_legend_columns(double value)
{
    if (std::isnan(value)) throw InvalidValueError(QStringLiteral("cannot convert float NaN to integer"));
    if (std::isinf(value)) throw OverflowError(QStringLiteral("cannot convert float infinity to integer"));
    const double truncated = std::trunc(value);
    return static_cast<int>(bounded(truncated, MIN_LEGEND_COLUMNS, MAX_LEGEND_COLUMNS));
}

int normalized_legend_columns(const Record& value)
{
    if (value.is_number_float()) return normalized_legend_columns(value.get<double>());
    const long long integer = to_integer(value);
    return static_cast<int>(std::max<long long>(MIN_LEGEND_COLUMNS, std::min<long long>(MAX_LEGEND_COLUMNS, integer)));
}

double legend_row_height(const RenderLegendEntry& entry, const DiagramStyle& style)
{
    if (is_header(entry)) return style.legend_header_font_size * 1.5;
    return std::max(style.legend_font_size * 1.5, style.legend_marker_size * 2.0);
}

// ---- Column layout -------------------------------------------------------------

double legend_column_content_width(const std::vector<RenderLegendEntry>& entries, double entry_font_size,
                                   double marker_size, double header_font_size, double padding)
{
    const double sample_width = common_sample_width(entries, marker_size);
    double widest = 0.0;
    for (const RenderLegendEntry& row : entries) {
        const double width = is_header(row)
                                 ? estimated_text_width(row.label, header_font_size, true)
                                 : sample_width + padding + estimated_text_width(row.label, entry_font_size);
        widest = std::max(widest, width);
    }
    return widest;
}

double legend_columns_content_width(const std::vector<std::vector<RenderLegendEntry>>& columns,
                                    double entry_font_size, double marker_size, double header_font_size,
                                    double padding)
{
    std::vector<double> widths;
    for (const auto& column : columns) {
        widths.push_back(legend_column_content_width(column, entry_font_size, marker_size, header_font_size, padding));
    }
    if (widths.empty()) widths.push_back(0.0);
    const double gaps = static_cast<double>(widths.size() - 1);
    return (padding * 2.0 + compensated_sum(widths)) + (gaps * padding) * 2.0;
}

double legend_content_width(const std::vector<RenderLegendEntry>& entries, double entry_font_size,
                            double marker_size, double header_font_size, double padding)
{
    const double sample_width = common_sample_width(entries, marker_size);
    double widest = padding * 2.0;
    for (const RenderLegendEntry& row : entries) {
        const double width = is_header(row)
                                 ? padding * 2.0 + estimated_text_width(row.label, header_font_size, true)
                                 : (padding * 3.0 + sample_width) + estimated_text_width(row.label, entry_font_size);
        widest = std::max(widest, width);
    }
    return widest;
}

LegendLayout legend_layout(const std::vector<RenderLegendEntry>& entries, const DiagramStyle& style)
{
    const LegendMetrics metrics(style);
    const double vertical_padding = style.legend_padding * metrics.scale * metrics.spacing;
    const auto [logical, headers] = logical_legend_entries(entries);
    const int effective_columns = std::min<long long>(normalized_legend_columns(static_cast<double>(style.legend_columns)),
                                                      std::max<long long>(static_cast<long long>(logical.size()), 1));
    const auto column_entries = balanced_legend_columns(logical, headers, effective_columns, style, metrics);

    const double column_gap = style.legend_padding * 2.0 * metrics.scale;
    LegendLayout layout;
    std::vector<double> scaled_widths;
    double offset = 0.0;
    for (const auto& column : column_entries) {
        const double unscaled_width = legend_column_content_width(
            column, style.legend_font_size, style.legend_marker_size, style.legend_header_font_size, style.legend_padding);
        const double content_height = legend_column_height(column, style, metrics);
        layout.columns.push_back(LegendColumnLayout{column, offset, unscaled_width * metrics.scale, content_height});
        scaled_widths.push_back(unscaled_width * metrics.scale);
        offset = offset + (unscaled_width * metrics.scale + column_gap);
    }
    double natural_width = style.legend_padding * 2.0 * metrics.scale + compensated_sum(scaled_widths);
    natural_width = natural_width + static_cast<double>(layout.columns.size() - 1) * column_gap;

    double tallest = 0.0;
    if (!logical.empty()) {
        for (const LegendColumnLayout& column : layout.columns) tallest = std::max(tallest, column.content_height);
    } else {
        tallest = std::max(style.legend_font_size * 1.5, style.legend_marker_size * 2.0) * metrics.scale;
    }
    layout.natural_width = natural_width;
    layout.height = vertical_padding * 2.0 + tallest;
    return layout;
}

// ---- Rows ----------------------------------------------------------------------

namespace {

GroupStyleMap infer_group_styles(std::span<const SamplePtr> samples)
{
    GroupStyleMap styles;
    styles.insert({DEFAULT_GROUP_NAME, deterministic_group_style(DEFAULT_GROUP_NAME, 0)});
    int largest_order = styles.begin()->second.order;
    for (const SamplePtr& sample : samples) {
        if (!sample) continue;
        const QString name = canonical_group_name(sample_legend_category(*sample));
        if (styles.find(name) != styles.end()) continue;
        const int order = largest_order + 1;
        const GroupStyle style = deterministic_group_style(name, order);
        largest_order = std::max(largest_order, style.order);
        styles.insert({name, style});
    }
    return styles;
}

}  // namespace

GroupStyleMap inferred_group_styles(const std::vector<SamplePtr>& samples) { return infer_group_styles(samples); }

RenderStyleChoice::RenderStyleChoice(const GroupStyleSource* legend, const GroupStyleMap* group_styles,
                                     std::span<const SamplePtr> samples_to_infer_from)
    : _source(legend)
{
    if (_source) return;
    if (group_styles && !group_styles->empty()) {
        _plain.emplace(*group_styles);
    } else {
        _inferred = infer_group_styles(samples_to_infer_from);
        _plain.emplace(_inferred);
    }
    _source = &*_plain;
}

RenderLegendEntry legend_group_entry(const GroupStyle& group_style, const QString& sample_edge_color,
                                     const LegendEntryOptions& options)
{
    RenderLegendEntry entry;
    // The category of samples without one is drawn under the program's name for it, in
    // the interface language; a label the user gave is drawn as written.
    entry.label = group_style.legend_label == DEFAULT_GROUP_NAME
                      ? translate_text(DEFAULT_GROUP_NAME, active_ui_language())
                      : group_style.legend_label;
    entry.fill_color = group_style.marker_color;
    entry.edge_color = sample_edge_color;
    entry.shape = group_style.marker_shape;
    entry.kind = ENTRY_KIND;
    entry.draw_line = options.represent_lines && group_style.draw_line;
    entry.hide_point_symbol = options.represent_lines && group_style.hide_point_symbol;
    entry.line_color = group_style.marker_color;
    entry.line_width = std::max(0.1, options.line_width);
    entry.line_style = options.line_style;
    entry.supergroup_label = normalize_supergroup(group_style.supergroup);
    return entry;
}

std::vector<RenderLegendEntry> build_legend_entries(const std::vector<SamplePtr>& visible_samples,
                                                    const GroupStyleSource& group_styles,
                                                    const QString& sample_edge_color,
                                                    const LegendEntryOptions& options)
{
    // Present categories in order of first appearance, which also settles the order
    // of styles that tie on both sort keys.
    QStringList present;
    QSet<QString> seen;
    for (const SamplePtr& sample : visible_samples) {
        if (!sample) continue;
        const QString name = canonical_group_name(sample_legend_category(*sample, &group_styles));
        if (!seen.contains(name)) {
            seen.insert(name);
            present.push_back(name);
        }
    }
    struct Sorted {
        const GroupStyle* style;
        QString folded_name;
        std::optional<QString> supergroup;
    };
    std::vector<Sorted> ordered;
    for (const QString& name : present) {
        const GroupStyle* style = group_styles.style_for(name);
        if (style == nullptr || !style->visible_in_legend) continue;
        ordered.push_back({style, casefold(style->group_name), normalize_supergroup(style->supergroup)});
    }
    std::stable_sort(ordered.begin(), ordered.end(), [](const Sorted& a, const Sorted& b) {
        if (a.style->order != b.style->order) return a.style->order < b.style->order;
        return compare_code_points(a.folded_name, b.folded_name) < 0;
    });

    std::vector<RenderLegendEntry> items;
    QSet<QString> emitted_supergroups;
    for (const Sorted& current : ordered) {
        if (!current.supergroup) {
            items.push_back(legend_group_entry(*current.style, sample_edge_color, options));
            continue;
        }
        if (emitted_supergroups.contains(*current.supergroup)) continue;
        emitted_supergroups.insert(*current.supergroup);
        items.push_back(RenderLegendEntry::header(*current.supergroup));
        for (const Sorted& candidate : ordered) {
            if (candidate.supergroup == current.supergroup) {
                items.push_back(legend_group_entry(*candidate.style, sample_edge_color, options));
            }
        }
    }
    return items;
}

std::vector<RenderLegendEntry> build_legend_entries(const std::vector<SamplePtr>& visible_samples,
                                                    const GroupStyleMap& group_styles,
                                                    const QString& sample_edge_color,
                                                    const LegendEntryOptions& options)
{
    const PlainGroupStyles source(group_styles);
    return build_legend_entries(visible_samples, source, sample_edge_color, options);
}

// ---- Placement -----------------------------------------------------------------

DiagramAreas diagram_areas(double plot_canvas_width, double plot_canvas_height, const Rect& plot_area,
                           const DiagramStyle& style, const std::vector<RenderLegendEntry>& entries,
                           const DiagramAreasOptions& options)
{
    const double W = plot_canvas_width;
    const double H = plot_canvas_height;
    // A legend with nothing to list is left out, frame and all: an empty box beside
    // the figure reads as a fault.
    if (!style.show_legend || entries.empty()) return DiagramAreas{std::nullopt, Rect{0.0, 0.0, W, H}};

    const double scale = normalized_legend_scale(style.legend_scale);
    const LegendLayout layout = legend_layout(entries, style);
    const double legend_height = layout.height;

    double legend_left, legend_top;
    if (style.legend_position == LegendPosition::FREE) {
        legend_left = style.legend_x + style.legend_offset_x;
        legend_top = style.legend_y + style.legend_offset_y;
    } else {
        legend_left = W + style.legend_gap + style.legend_offset_x;
        legend_top = plot_area.top + style.legend_offset_y;
    }
    // The extended canvas starts at (0, 0): a corner above or left of it would put part
    // of the legend where no view or export shows it.
    legend_left = std::max(0.0, legend_left);
    legend_top = std::max(0.0, legend_top);

    const double configured_minimum = options.minimum_legend_width && *options.minimum_legend_width != 0.0
                                          ? *options.minimum_legend_width
                                          : style.legend_width;
    std::vector<std::vector<RenderLegendEntry>> columns;
    columns.reserve(layout.columns.size());
    for (const LegendColumnLayout& column : layout.columns) columns.push_back(column.entries);
    const double current_content_width = legend_columns_content_width(
        columns, style.legend_font_size, style.legend_marker_size, style.legend_header_font_size, style.legend_padding);
    const double default_content_width =
        legend_columns_content_width(columns, DEFAULT_LEGEND_FONT_SIZE, DEFAULT_LEGEND_MARKER_SIZE,
                                     DEFAULT_LEGEND_HEADER_FONT_SIZE, style.legend_padding);
    const double adaptive_minimum = configured_minimum * current_content_width / std::max(default_content_width, 1e-09);
    const double base_legend_width = std::max(current_content_width, adaptive_minimum);
    const double minimum_box_width = std::max(1.0, style.legend_padding * 2.0 * scale);
    const double effective_legend_width =
        std::max(base_legend_width * scale * normalized_legend_box_width_scale(style.legend_box_width_scale),
                 minimum_box_width);

    const Rect legend{legend_left, legend_top, legend_left + effective_legend_width, legend_top + legend_height};
    const Rect extended{0.0, 0.0, std::max(W, legend.right + style.legend_gap),
                        std::max(H, legend.bottom + style.legend_gap)};
    return DiagramAreas{legend, extended};
}

void apply_diagram_areas(RenderedDiagram& rendered, const Rect& original_canvas_bounds, const DiagramAreas& areas)
{
    rendered.original_diagram_canvas_bounds = original_canvas_bounds;
    rendered.extended_canvas_bounds = areas.extended_canvas;
    rendered.width = areas.extended_canvas.right - areas.extended_canvas.left;
    rendered.height = areas.extended_canvas.bottom - areas.extended_canvas.top;
    rendered.legend_bounds = areas.legend_bounds;
    const auto [anchor, grip] = resize_handle_geometry(original_canvas_bounds);
    rendered.resize_handle_position = anchor;
    rendered.resize_handle_bounds = grip;
}

// ---- Render items --------------------------------------------------------------

void add_legend_render_items(const Rect& bounds, const std::vector<RenderLegendEntry>& entries,
                             const DiagramStyle& style, const LegendRenderOptions& options,
                             const LegendRenderTargets& targets)
{
    const double left = bounds.left, top = bounds.top, right = bounds.right, bottom = bounds.bottom;
    if (style.legend_white_background) {
        RenderPolygon background;
        background.points = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
        background.fill_color = QStringLiteral("#ffffff");
        background.fill_opacity = 1.0;
        background.border_color = QStringLiteral("#ffffff");
        background.border_width = 0.0;
        background.z_order = 1000000;
        background.kind = QStringLiteral("legend_background");
        targets.polygons.push_back(std::move(background));
    }

    const double s = normalized_legend_scale(style.legend_scale);
    const double k = normalized_legend_spacing(style.legend_spacing);
    const double frame_width = style.frame_line_width * style.diagram_line_scale * s;
    const double p = style.legend_padding * s;
    const double vertical_padding = style.legend_padding * s * k;
    const double g = style.legend_entry_gap * s * k;
    const double m = style.legend_marker_size * s;

    const QString frame_kind = QStringLiteral("legend_frame");
    const std::pair<Point, Point> edges[4] = {
        {{left, top}, {right, top}},
        {{right, top}, {right, bottom}},
        {{right, bottom}, {left, bottom}},
        {{left, bottom}, {left, top}},
    };
    for (const auto& [start, end] : edges) {
        targets.lines.push_back(RenderLine{frame_kind, start, end, options.axis_color, frame_width});
    }

    const LegendLayout layout = legend_layout(entries, style);
    const auto present = [](const std::optional<QString>& value) { return value && !value->isEmpty(); };
    const QString line_sample_kind = QStringLiteral("legend_line_sample");
    const QString marker_kind = QStringLiteral("legend_marker");
    const QString header_kind = QStringLiteral("legend_header");
    const QString label_kind = QStringLiteral("legend_label");
    const QString left_anchor = QStringLiteral("left");

    for (const LegendColumnLayout& column : layout.columns) {
        const double x0 = left + p + column.offset_x;
        const double column_sample_width = common_sample_width(column.entries, m);
        const double xt = x0 + column_sample_width + p;
        double y = top + vertical_padding;
        for (size_t i = 0; i < column.entries.size(); ++i) {
            const RenderLegendEntry& row = column.entries[i];
            const bool header = is_header(row);
            if (header && i > 0) y += g;
            const double h = legend_row_height(row, style) * s;
            const double cy = y + h / 2.0;
            const double w = row.draw_line ? m * 3.0 : m * 2.0;
            const double xm = x0 + w / 2.0;
            if (is_entry(row) && row.draw_line) {
                const QString color = present(row.line_color)   ? *row.line_color
                                      : present(row.fill_color) ? *row.fill_color
                                                                : options.sample_color;
                targets.lines.push_back(RenderLine{line_sample_kind, {x0, cy}, {x0 + w, cy}, color,
                                                   std::max(0.1, row.line_width) * s, row.line_style,
                                                   style.marker_opacity});
            }
            if (is_entry(row) && !row.hide_point_symbol) {
                RenderPoint marker;
                marker.kind = marker_kind;
                marker.position = {xm, cy};
                marker.radius = m * options.text_scale;
                marker.fill_color = present(row.fill_color) ? *row.fill_color : options.sample_color;
                marker.edge_color = present(row.edge_color) ? *row.edge_color : options.sample_edge_color;
                marker.edge_width = style.marker_edge_width * s * options.text_scale;
                marker.shape = present(row.shape) ? *row.shape : options.sample_shape;
                marker.opacity = style.marker_opacity;
                targets.points.push_back(std::move(marker));
            }
            RenderText text;
            text.kind = header ? header_kind : label_kind;
            text.text = row.label;
            text.position = header ? Point{x0, cy} : Point{xt, cy};
            text.color = options.text_color;
            text.font_family = options.font_family;
            text.font_size = header ? style.legend_header_font_size * s * options.text_scale
                                    : style.legend_font_size * s * options.text_scale;
            text.bold = header;
            text.anchor = left_anchor;
            targets.texts.push_back(std::move(text));
            y += h;
            if (i + 1 < column.entries.size()) y += g;
        }
    }
}

void add_legend_render_items(const Rect& bounds, const std::vector<RenderLegendEntry>& entries,
                             const DiagramStyle& style, const LegendRenderOptions& options,
                             RenderedDiagram& rendered)
{
    add_legend_render_items(bounds, entries, style, options,
                            LegendRenderTargets{rendered.lines, rendered.texts, rendered.points, rendered.polygons});
}

void finish_rendered_canvas(RenderedDiagram& rendered, const Rect& original_canvas_bounds, const DiagramAreas& areas,
                            std::vector<RenderLegendEntry> legend_entries, const DiagramStyle& style,
                            const LegendRenderOptions& options)
{
    if (areas.legend_bounds) add_legend_render_items(*areas.legend_bounds, legend_entries, style, options, rendered);
    apply_diagram_areas(rendered, original_canvas_bounds, areas);
    rendered.legend_entries = std::move(legend_entries);
    rendered.background_color = style.background_color;
}

// ---- Sample markers --------------------------------------------------------------

SampleMarkerResolver::SampleMarkerResolver(const GroupStyleSource& styles)
    : _styles(styles), _per_sample_overrides(styles.offers_style_override_for_sample())
{
}

ResolvedMarkerStyle SampleMarkerResolver::resolve(const Sample& sample, const QString& category)
{
    if (_per_sample_overrides || sample.style_override) return resolve_sample_style(sample, &_styles, category);
    if (const auto it = _by_category.constFind(category); it != _by_category.cend()) return *it;
    ResolvedMarkerStyle marker = resolve_sample_style(sample, &_styles, category);
    _by_category.insert(category, marker);
    return marker;
}

std::uint32_t& SampleMarkerResolver::_known_look(const QString& category, bool selected)
{
    const auto& text = category.data_ptr();
    for (const KnownLooks& known : _recent)
        if (known.text.data_ptr().data() == text.data() && known.text.size() == text.size)
            return _looks[known.slot][selected ? 1 : 0];
    auto found = _slot_of.constFind(category);
    if (found == _slot_of.cend()) {
        found = _slot_of.insert(category, _looks.size());
        _looks.push_back({NO_LOOK, NO_LOOK});
    }
    // A few dozen categories are recalled by address; past that, by their text.
    constexpr std::size_t kRecalled = 32;
    if (_recent.size() < kRecalled) _recent.push_back({category, *found});
    return _looks[*found][selected ? 1 : 0];
}

ResolvedMarkerStyle SampleMarkerResolver::resolve(const Sample& sample)
{
    if (_per_sample_overrides || sample.style_override) return resolve_sample_style(sample, &_styles);
    return resolve(sample, sample_legend_category(sample, &_styles));
}

namespace {

// The fields of a sample's marker that the samples drawn in one style share. Drawn into
// its callers: a renderer makes a marker a sample, a million at a time.
[[gnu::always_inline]] inline void set_marker_look(RenderPoint& point, const ResolvedMarkerStyle& marker, const DiagramStyle& diagram_style,
                     const QString& edge_color)
{
    point.kind = QStringLiteral("sample");
    point.radius = diagram_style.marker_size;
    point.fill_color = marker.marker_color;
    point.edge_color = edge_color;
    point.edge_width = diagram_style.marker_edge_width;
    point.shape = marker.marker_shape;
    point.opacity = diagram_style.marker_opacity;
}

}  // namespace

RenderPoint sample_marker_look(const ResolvedMarkerStyle& marker, const DiagramStyle& diagram_style,
                               const QString& edge_color)
{
    RenderPoint point;
    set_marker_look(point, marker, diagram_style, edge_color);
    return point;
}

RenderPoint sample_render_point(const Sample& sample, Point position, const ResolvedMarkerStyle& marker,
                                const DiagramStyle& diagram_style, const QString& edge_color, bool selected)
{
    RenderPoint point;
    set_marker_look(point, marker, diagram_style, edge_color);
    point.sample_id = sample.sample_id;
    point.position = position;
    point.selected = selected;
    point.tooltip = sample.name;
    return point;
}

}  // namespace varonite
