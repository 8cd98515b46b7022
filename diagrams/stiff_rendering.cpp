#include "diagrams/stiff_rendering.h"

#include "core/diagram/diagram.h"
#include "diagrams/afm_style_fields.h"
#include "diagrams/label_placement.h"
#include "diagrams/legend_rendering.h"
#include "diagrams/resize_handle.h"
#include "diagrams/stiff_layout.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <tuple>

namespace varonite {

// ---- Style ---------------------------------------------------------------------

namespace {

const StyleFieldTable<StiffStyle>& stiff_style_table()
{
    static const auto* table = [] {
        auto* t = new StyleFieldTable<StiffStyle>(QStringLiteral("StiffStyle"));
        add_afm_style_fields(*t);
        t->text("grid_color", &StiffStyle::grid_color);
        t->number("polygon_fill_opacity", &StiffStyle::polygon_fill_opacity);
        t->number("polygon_border_width", &StiffStyle::polygon_border_width);
        t->text("polygon_border_color", &StiffStyle::polygon_border_color);
        t->number("ion_label_font_size", &StiffStyle::ion_label_font_size);
        t->number("panel_title_font_size", &StiffStyle::panel_title_font_size);
        t->number("value_font_size", &StiffStyle::value_font_size);
        t->boolean("show_values", &StiffStyle::show_values);
        t->boolean("show_charge_balance", &StiffStyle::show_charge_balance);
        t->boolean("show_grid", &StiffStyle::show_grid);
        return t;
    }();
    return *table;
}

}  // namespace

const StyleFamily& style_family(const StiffStyle*) { return stiff_style_table(); }

bool StiffStyle::operator==(const StiffStyle& other) const
{
    auto own = [](const StiffStyle& s) {
        return std::tie(s.grid_color, s.polygon_fill_opacity, s.polygon_border_width, s.polygon_border_color,
                        s.ion_label_font_size, s.panel_title_font_size, s.value_font_size, s.show_values,
                        s.show_charge_balance, s.show_grid);
    };
    return static_cast<const AfmStyle&>(*this) == static_cast<const AfmStyle&>(other) && own(*this) == own(other);
}

// ---- Renderer --------------------------------------------------------------------

namespace {

const QString KIND_CENTER_AXIS = QStringLiteral("stiff_center_axis");
const QString KIND_ION_AXIS = QStringLiteral("stiff_ion_axis");
const QString KIND_SCALE_TICK = QStringLiteral("stiff_scale_tick");
const QString KIND_SCALE_LABEL = QStringLiteral("stiff_scale_label");
const QString KIND_PANEL_TITLE = QStringLiteral("stiff_panel_title");
const QString KIND_SIDE_HEADER = QStringLiteral("stiff_side_header");
const QString KIND_ION_LABEL = QStringLiteral("stiff_ion_label");
const QString KIND_VALUE_LABEL = QStringLiteral("stiff_value_label");
const QString KIND_SAMPLE_POLYGON = QStringLiteral("stiff_sample_polygon");
const QString KIND_SELECTION_HALO = QStringLiteral("stiff_selection_halo");
const QString KIND_CHARGE_BALANCE = QStringLiteral("stiff_charge_balance");
const QString CENTER = QStringLiteral("center");
const QString LEFT = QStringLiteral("left");
const QString RIGHT = QStringLiteral("right");

RenderLine make_line(const QString& kind, Point start, Point end, const QString& color, double width,
                     double opacity = 1.0)
{
    RenderLine line;
    line.kind = kind;
    line.start = start;
    line.end = end;
    line.color = color;
    line.width = width;
    line.opacity = opacity;
    return line;
}

RenderText plain_text(const QString& kind, const QString& text, Point position, const QString& color,
                      const QString& font_family, double font_size, const QString& anchor)
{
    RenderText item;
    item.kind = kind;
    item.text = text;
    item.position = position;
    item.color = color;
    item.font_family = font_family;
    item.font_size = font_size;
    item.anchor = anchor;
    return item;
}

QString three_decimals(double value) { return QString::number(value, 'f', 3); }

}  // namespace

RenderedStiffDiagram render_stiff_diagram(const Diagram& diagram, const StiffRenderOptions& options)
{
    static const StiffConfig default_config;
    const StiffConfig& config = options.config ? *options.config : default_config;
    static const StiffStyle default_style;
    const StiffStyle& style = options.style ? *options.style : default_style;
    const DiagramStyle& ds = style.diagram_style ? *style.diagram_style : diagram.diagram_style();
    static const QSet<QString> no_selection;
    const QSet<QString>& selected = options.selected_sample_ids ? *options.selected_sample_ids : no_selection;

    const double width = diagram.figure_width * DISPLAY_UNITS_PER_CM;
    const double height = diagram.figure_height * DISPLAY_UNITS_PER_CM;
    const Rect canvas{0.0, 0.0, width, height};

    // Selection: the visible pairs, and the reference pairs that fix slots and scale.
    StiffSelection visible = detail::stiff_selected_analyses(options.samples, config);
    const bool preserving = config.preserve_layout_scale_when_hiding && options.layout_samples.has_value();
    StiffSelection layout;
    if (preserving) layout = detail::stiff_selected_analyses(*options.layout_samples, config);
    const std::vector<StiffPair>& reference = preserving ? layout.pairs : visible.pairs;
    QHash<QString, const StiffPair*> visible_by_id;
    for (const StiffPair& pair : visible.pairs) visible_by_id.insert(pair.sample->sample_id, &pair);

    double scale_max = 1.0;
    if (config.auto_scale) {
        double maximum = 1.0;
        if (!reference.empty()) {
            maximum = reference.front().analysis.maximum_component();
            for (const StiffPair& pair : reference) maximum = std::max(maximum, pair.analysis.maximum_component());
        }
        scale_max = nice_stiff_scale(maximum);
    } else {
        // NaN counts as the smallest scale, like zero and negative values.
        scale_max = std::isnan(config.scale_max) ? 1e-9 : std::max(1e-9, config.scale_max);
    }

    const double layout_text_scale = 1.0 / std::max(options.view_scale, 0.5);
    const double text_scale = options.scale_text_for_view ? 1.0 / std::max(options.view_scale, 1e-9) : 1.0;

    const PanelGap gaps{
        .minimum_gap_x = std::max(64.0, style.ion_label_font_size * layout_text_scale * 4.8),
        .minimum_gap_y =
            std::max(58.0, std::max(style.panel_title_font_size, style.value_font_size) * layout_text_scale * 4.1)};
    const std::vector<Rect> slots = detail::stiff_panel_rectangles(width, height, static_cast<int>(reference.size()),
                                                                   config.panel_columns, gaps);
    const Rect plot = detail::panel_extent(slots).value_or(canvas);

    // A legend source classifies the samples itself and brings its categories' styles.
    const GroupStyleSource* classifier = options.group_style_source;
    const RenderStyleChoice styles(classifier, options.group_styles, options.samples);
    const GroupStyleSource& active_styles = styles.source();
    const double axis_width = std::max(0.25, ds.axis_line_width * ds.diagram_line_scale);
    const double grid_width = std::max(0.2, ds.grid_line_width * ds.diagram_line_scale);
    const double border_width = std::max(0.25, style.polygon_border_width * ds.diagram_line_scale);

    RenderedStiffDiagram out;
    auto& lines = out.lines;
    auto& texts = out.texts;
    auto& polygons = out.polygons;
    auto& points = out.points;
    std::vector<RenderLegendEntry> legend_entries;

    const double title_font = style.panel_title_font_size * text_scale;
    const double ion_font = style.ion_label_font_size * text_scale;
    const double value_font = style.value_font_size * text_scale;

    for (std::size_t index = 0; index < reference.size() && index < slots.size(); ++index) {
        const auto found = visible_by_id.constFind(reference[index].sample->sample_id);
        if (found == visible_by_id.cend()) continue;  // a hidden sample keeps its slot blank
        const StiffPair& pair = **found;
        const Sample& sample = *pair.sample;
        const StiffAnalysis& analysis = pair.analysis;
        const Rect& slot = slots[index];
        const QString& id = sample.sample_id;
        out.panel_bounds.emplace_back(id, slot);
        const auto [fill_color, fill_opacity] =
            detail::stiff_sample_fill(sample, config, style.polygon_fill_opacity, active_styles);
        {
            RenderLegendEntry entry;
            entry.label = sample.name;
            entry.fill_color = fill_color;
            entry.edge_color = style.polygon_border_color;
            entry.shape = QStringLiteral("square");
            legend_entries.push_back(std::move(entry));
        }

        // Panel geometry.
        const double left = slot.left, top = slot.top, right = slot.right, bottom = slot.bottom;
        const double panel_width = right - left;
        const double panel_height = bottom - top;
        const double title_size = style.panel_title_font_size * layout_text_scale;
        const double header_size = style.ion_label_font_size * layout_text_scale;
        const double value_size = style.value_font_size * layout_text_scale;
        const double title_y = top + std::max(13.0, title_size * 0.9);
        const double header_band_y = top + std::max(21.0, (title_size + header_size) * 0.7);
        const double tick_y = header_band_y + std::max(24.0, header_size * 1.5 + value_size * 0.9);
        const double scale_label_y = tick_y - std::max(9.0, value_size * 1.15);
        const double rows_top = tick_y + std::max(10.0, value_size * 1.2);
        double rows_bottom = bottom - std::max(9.0, value_size * 0.9);
        if (!(rows_bottom > rows_top)) rows_bottom = rows_top + std::max(12.0, panel_height * 0.18);
        const double row_y[3] = {rows_top, (rows_top + rows_bottom) / 2.0, rows_bottom};
        const double label_gutter = std::max(42.0, std::min(panel_width * 0.24, 92.0));
        double axis_left = left + label_gutter;
        double axis_right = right - label_gutter;
        if (axis_right - axis_left < 24.0) {
            axis_left = left + 8.0;
            axis_right = right - 8.0;
        }
        const double center_x = (axis_left + axis_right) / 2.0;
        const double half_axis = std::max(1.0, (axis_right - axis_left) / 2.0);
        const double header_side_offset = std::max(17.0, header_size * 1.45);
        auto cation_x = [&](double v) { return center_x - std::min(v, scale_max) / scale_max * half_axis; };
        auto anion_x = [&](double v) { return center_x + std::min(v, scale_max) / scale_max * half_axis; };
        const std::array<StiffRow, 3> rows = stiff_row_values(analysis, config.variant, config.include_fluoride);

        auto movable = [&](const QString& key, const QString& kind, const QString& text, Point position,
                           const QString& color, double font_size, bool bold, const QString& anchor) {
            return detail::movable_stiff_text({.diagram_style = ds,
                                               .canvas_bounds = canvas,
                                               .key = key,
                                               .kind = kind,
                                               .text = text,
                                               .default_position = position,
                                               .color = color,
                                               .font_family = style.font_family,
                                               .font_size = font_size,
                                               .bold = bold,
                                               .anchor = anchor});
        };

        // Axes, ticks and scale labels.
        const std::size_t first_panel_line = lines.size();
        const std::size_t first_panel_text = texts.size();
        lines.push_back(make_line(KIND_CENTER_AXIS, {center_x, tick_y}, {center_x, rows_bottom + 5.0},
                                  style.axis_color, axis_width));
        for (const double y : row_y)
            lines.push_back(make_line(KIND_ION_AXIS, {axis_left, y}, {axis_right, y},
                                      style.show_grid ? style.grid_color : style.axis_color,
                                      style.show_grid ? grid_width : axis_width, style.show_grid ? 0.65 : 1.0));
        for (const double f : {-1.0, -0.5, 0.0, 0.5, 1.0}) {
            const double x = center_x + f * half_axis;
            lines.push_back(make_line(KIND_SCALE_TICK, {x, tick_y - 3.0}, {x, tick_y + 3.0}, style.axis_color,
                                      axis_width));
            texts.push_back(plain_text(KIND_SCALE_LABEL, detail::stiff_format_value(std::abs(f) * scale_max),
                                       {x, scale_label_y}, style.text_color, style.font_family, value_font, CENTER));
        }

        // Title and headers.
        texts.push_back(movable(id + QStringLiteral(":title"), KIND_PANEL_TITLE, sample.name,
                                {(left + right) / 2.0, title_y}, style.text_color, title_font, true, CENTER));
        texts.push_back(movable(id + QStringLiteral(":header:cations"), KIND_SIDE_HEADER,
                                QStringLiteral("Cations\n(meq/L)"), {axis_left - header_side_offset, title_y},
                                style.text_color, ion_font, false, CENTER));
        texts.push_back(movable(id + QStringLiteral(":header:anions"), KIND_SIDE_HEADER,
                                QStringLiteral("Anions\n(meq/L)"), {axis_right + header_side_offset, title_y},
                                style.text_color, ion_font, false, CENTER));

        // Rows: labels, optional values, tooltip lines and the polygon's corners.
        QString tooltip = sample.name + QStringLiteral("\nScale: \u00b1") + detail::stiff_format_value(scale_max) +
                          QStringLiteral(" meq/L");
        std::array<Point, 3> cation_points{};
        std::array<Point, 3> anion_points{};
        for (int r = 0; r < 3; ++r) {
            const double y = row_y[r];
            const StiffRow& row = rows[static_cast<std::size_t>(r)];
            cation_points[static_cast<std::size_t>(r)] = {cation_x(row.cation_value), y};
            anion_points[static_cast<std::size_t>(r)] = {anion_x(row.anion_value), y};
            const QString ion_key = id + QStringLiteral(":ion:") + QString::number(r);
            texts.push_back(movable(ion_key + QStringLiteral(":cation"), KIND_ION_LABEL, row.cation_label,
                                    {left + 4.0, y}, style.text_color, ion_font, false, LEFT));
            texts.push_back(movable(ion_key + QStringLiteral(":anion"), KIND_ION_LABEL, row.anion_label,
                                    {right - 4.0, y}, style.text_color, ion_font, false, RIGHT));
            if (style.show_values) {
                const Point c = cation_points[static_cast<std::size_t>(r)];
                const Point a = anion_points[static_cast<std::size_t>(r)];
                texts.push_back(plain_text(KIND_VALUE_LABEL, detail::stiff_format_value(row.cation_value),
                                           {c.x - 4.0, y - 10.0}, style.text_color, style.font_family, value_font,
                                           RIGHT));
                texts.push_back(plain_text(KIND_VALUE_LABEL, detail::stiff_format_value(row.anion_value),
                                           {a.x + 4.0, y - 10.0}, style.text_color, style.font_family, value_font,
                                           LEFT));
            }
            tooltip += u'\n' + row.cation_label + u'=' + three_decimals(row.cation_value) + QStringLiteral("; ") +
                       row.anion_label + u'=' + three_decimals(row.anion_value) + QStringLiteral(" meq/L");
        }
        // The panel's names keep clear of each other, of its axes and of its numbers
        // inside the panel; one the user dragged stays where it was put.
        {
            std::vector<LabelPlacementItem> items;
            std::vector<LabelBox> numbers;
            for (std::size_t i = first_panel_text; i < texts.size(); ++i) {
                const RenderText& text = texts[i];
                if (text.kind == KIND_VALUE_LABEL || text.kind == KIND_SCALE_LABEL) numbers.push_back(label_box(text));
                else
                    items.push_back({.text_index = i,
                                     .stay_in_field = false,
                                     .held = ds.stiff_label_offsets.contains(text.text_id)});
            }
            std::vector<LabelSegment> axes;
            for (const RenderLine& line : std::span(lines).subspan(first_panel_line))
                if (line.kind == KIND_CENTER_AXIS || line.kind == KIND_ION_AXIS) axes.push_back({line.start, line.end});
            place_labels(texts, items, axes, {.frame = slot, .occupied = std::move(numbers)});
        }

        tooltip += QStringLiteral("\nCharge-balance error=") +
                   QString::number(analysis.charge_balance_error_percent, 'f', 2) + u'%';

        const PointList corners{cation_points[0], cation_points[1], cation_points[2],
                                anion_points[2],  anion_points[1],  anion_points[0]};
        {
            RenderPolygon polygon;
            polygon.kind = KIND_SAMPLE_POLYGON;
            polygon.annotation_id = id;
            polygon.points = corners;
            polygon.fill_color = fill_color;
            polygon.fill_opacity = fill_opacity;
            polygon.border_color = style.polygon_border_color;
            polygon.border_width = border_width;
            polygon.z_order = 10;
            polygon.tooltip = tooltip;
            polygons.push_back(std::move(polygon));
        }
        if (!selected.isEmpty() && selected.contains(id)) {
            RenderPolygon halo;
            halo.kind = KIND_SELECTION_HALO;
            halo.points = corners;
            halo.fill_opacity = 0.0;
            halo.border_color = QStringLiteral("#dc2626");
            halo.border_width = std::max(2.0, style.polygon_border_width + 1.0);
            halo.z_order = 11;
            halo.border_style = QStringLiteral("dashed");
            polygons.push_back(std::move(halo));
        }
        if (style.show_charge_balance) {
            const double error = analysis.charge_balance_error_percent;
            QString value = QString::number(error, 'f', 1);
            if (!value.startsWith(u'-')) value.prepend(u'+');
            const QString color =
                std::abs(error) > config.charge_balance_warning_percent ? QStringLiteral("#b91c1c") : style.text_color;
            texts.push_back(movable(id + QStringLiteral(":cbe"), KIND_CHARGE_BALANCE,
                                    QStringLiteral("CBE ") + value + u'%',
                                    {(left + right) / 2.0, bottom + std::max(16.0, value_size * 1.25)}, color,
                                    value_font, false, CENTER));
        }
    }

    const DiagramAreas areas = diagram_areas(width, height, plot, ds, legend_entries);
    if (areas.legend_bounds) {
        add_legend_render_items(*areas.legend_bounds, legend_entries, ds,
                                {.axis_color = style.axis_color,
                                 .text_color = style.text_color,
                                 .font_family = style.font_family,
                                 .sample_color = DEFAULT_MARKER_COLOR,
                                 .sample_edge_color = style.polygon_border_color,
                                 .sample_shape = DEFAULT_MARKER_SHAPE,
                                 .text_scale = text_scale},
                                LegendRenderTargets{lines, texts, points, polygons});
    }
    const auto [handle_position, handle_bounds] = resize_handle_geometry(canvas);
    out.width = areas.extended_canvas.right;
    out.height = areas.extended_canvas.bottom;
    out.plot_area = plot;
    out.original_diagram_canvas_bounds = canvas;
    out.extended_canvas_bounds = areas.extended_canvas;
    out.legend_bounds = areas.legend_bounds;
    out.resize_handle_position = handle_position;
    out.resize_handle_bounds = handle_bounds;
    out.legend_entries = std::move(legend_entries);
    out.background_color = ds.background_color;
    out.warnings = std::move(visible.warnings);
    out.scale_max = scale_max;
    return out;
}

}  // namespace varonite
