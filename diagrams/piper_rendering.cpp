#include "diagrams/piper_rendering.h"

#include "core/number_text.h"
#include "core/diagram/diagram.h"
#include "diagrams/afm_style_fields.h"
#include "diagrams/axis_titles.h"
#include "diagrams/label_placement.h"
#include "diagrams/legend_rendering.h"
#include "diagrams/piper_geometry.h"
#include "diagrams/resize_handle.h"

#include <QHash>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <tuple>

namespace varonite {

// ---- Style ---------------------------------------------------------------------

namespace {

const StyleFieldTable<PiperStyle>& piper_style_table()
{
    static const auto* table = [] {
        auto* t = new StyleFieldTable<PiperStyle>(QStringLiteral("PiperStyle"));
        add_afm_style_fields(*t);
        t->text("grid_color", &PiperStyle::grid_color);
        t->number("projection_line_width", &PiperStyle::projection_line_width);
        t->number("projection_line_opacity", &PiperStyle::projection_line_opacity);
        t->text("dominance_line_color", &PiperStyle::dominance_line_color);
        t->number("dominance_line_width", &PiperStyle::dominance_line_width);
        t->number("component_label_font_size", &PiperStyle::component_label_font_size);
        t->number("heading_font_size", &PiperStyle::heading_font_size);
        return t;
    }();
    return *table;
}

}  // namespace

const StyleFamily& style_family(const PiperStyle*) { return piper_style_table(); }

bool PiperStyle::operator==(const PiperStyle& other) const
{
    auto own = [](const PiperStyle& s) {
        return std::tie(s.grid_color, s.projection_line_width, s.projection_line_opacity, s.dominance_line_color,
                        s.dominance_line_width, s.component_label_font_size, s.heading_font_size);
    };
    return static_cast<const AfmStyle&>(*this) == static_cast<const AfmStyle&>(other) && own(*this) == own(other);
}

// ---- Helpers ---------------------------------------------------------------------

namespace detail {

std::pair<PiperCanvasTransform, Rect> piper_canonical_transform(double width, double height)
{
    const double margin_x = std::max(56.0, width * 0.065);
    const double margin_top = std::max(40.0, height * 0.055);
    const double margin_bottom = std::max(62.0, height * 0.09);
    const double available_width = std::max(1.0, width - 2.0 * margin_x);
    const double available_height = std::max(1.0, height - margin_top - margin_bottom);
    const double scale = std::min(available_width / 3.0, available_height / (3.0 * piper_geometry::H));
    const double rendered_width = 3.0 * scale;
    const double rendered_height = 3.0 * piper_geometry::H * scale;
    const double left = (width - rendered_width) / 2.0;
    const double top = margin_top + (available_height - rendered_height) / 2.0;
    const double bottom = top + rendered_height;
    return {PiperCanvasTransform{left, scale, bottom}, Rect{left, top, left + rendered_width, bottom}};
}

QString piper_sample_tooltip(const PiperAnalysis& a, const PiperConfig& config)
{
    return piper_sample_tooltip(a, config.include_fluoride, config.show_charge_balance_in_tooltip);
}

QString piper_sample_tooltip(const PiperAnalysis& a, bool include_fluoride, bool show_charge_balance)
{
    QString text;
    text.reserve(a.sample_name.size() + 160);
    text += a.sample_name;
    text += QLatin1StringView("\nCations: Ca=");
    append_fixed(text, a.calcium_percent, 2);
    text += QLatin1StringView("%, Mg=");
    append_fixed(text, a.magnesium_percent, 2);
    text += QLatin1StringView("%, Na+K=");
    append_fixed(text, a.sodium_potassium_percent, 2);
    text += QLatin1StringView("%\nAnions: HCO3+CO3=");
    append_fixed(text, a.bicarbonate_carbonate_percent, 2);
    text += QLatin1StringView("%, SO4=");
    append_fixed(text, a.sulfate_percent, 2);
    text += include_fluoride ? QLatin1StringView("%, Cl+F=") : QLatin1StringView("%, Cl=");
    append_fixed(text, a.chloride_percent, 2);
    text += u'%';
    if (show_charge_balance) {
        text += QLatin1StringView("\nCharge-balance error=");
        append_fixed(text, a.charge_balance_error_percent, 2, true);
        text += u'%';
    }
    return text;
}

namespace {

// "% exceeds ±<limit>%.", the end every warning of one render shares.
QString charge_balance_limit_text(double limit)
{
    QString text = QStringLiteral(u"% exceeds \u00b1");
    append_fixed(text, limit, 2);
    text += QLatin1StringView("%.");
    return text;
}

QString charge_balance_warning(const QString& name, double error, const QString& limit_text)
{
    QString text;
    text.reserve(name.size() + 24 + limit_text.size());
    text += QLatin1StringView("Sample ");
    text += name;
    text += QLatin1StringView(" Piper CBE ");
    append_fixed(text, error, 2, true);
    text += limit_text;
    return text;
}

}  // namespace

QString piper_charge_balance_warning(const QString& name, double error, double limit)
{
    return charge_balance_warning(name, error, charge_balance_limit_text(limit));
}

}  // namespace detail

// ---- Record ----------------------------------------------------------------------

QString RenderedPiperDiagram::sample_tooltip(std::size_t sample_index) const
{
    if (sample_index >= sample_analyses.size()) return QString();
    return detail::piper_sample_tooltip(sample_analyses[sample_index], include_fluoride, charge_balance_in_tooltip);
}

QString RenderedPiperDiagram::point_tooltip(std::size_t index) const
{
    if (index >= points.size()) return QString();
    if (index < 3 * sample_analyses.size()) return sample_tooltip(index / 3);
    return points[index].tooltip;
}

void RenderedPiperDiagram::write_tooltips()
{
    const std::size_t count = sample_analyses.size();
    const bool projections = polylines.size() >= 2 * count;
    for (std::size_t i = 0; i < count && 3 * i + 2 < points.size(); ++i) {
        const QString tooltip = sample_tooltip(i);
        for (std::size_t m = 0; m < 3; ++m) points[3 * i + m].tooltip = tooltip;
        if (projections && polylines[2 * i].kind == QLatin1String("piper_projection")) {
            polylines[2 * i].tooltip = tooltip;
            polylines[2 * i + 1].tooltip = tooltip;
        }
    }
}

// ---- Renderer --------------------------------------------------------------------

namespace {

const QString KIND_CATION_OUTLINE = QStringLiteral("piper_cation_outline");
const QString KIND_ANION_OUTLINE = QStringLiteral("piper_anion_outline");
const QString KIND_DIAMOND_OUTLINE = QStringLiteral("piper_diamond_outline");
const QString KIND_GRID = QStringLiteral("piper_grid");
const QString KIND_DOMINANCE = QStringLiteral("piper_dominance_50");
const QString KIND_COMPONENT_LABEL = QStringLiteral("piper_component_label");
const QString KIND_HEADING = QStringLiteral("piper_heading");
const QString KIND_TICK_LABEL = QStringLiteral("piper_tick_label");
const QString KIND_PROJECTION = QStringLiteral("piper_projection");
const QString KIND_CATION_SAMPLE = QStringLiteral("piper_cation_sample");
const QString KIND_ANION_SAMPLE = QStringLiteral("piper_anion_sample");
const QString KIND_DIAMOND_SAMPLE = QStringLiteral("piper_diamond_sample");
const QString KIND_EMPTY_STATE = QStringLiteral("piper_empty_state");
const QString CENTER = QStringLiteral("center");
const QString DASHED = QStringLiteral("dashed");

RenderLine make_line(const QString& kind, Point start, Point end, const QString& color, double width,
                     const QString& line_style = QStringLiteral("solid"), double opacity = 1.0)
{
    return RenderLine{.kind = kind, .start = start, .end = end, .color = color, .width = width,
                      .line_style = line_style, .opacity = opacity};
}

template <std::size_t N>
std::array<Point, N> mapped(const std::array<Point, N>& points, const detail::PiperCanvasTransform& transform)
{
    std::array<Point, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = transform(points[i]);
    return out;
}

struct PiperCategory {
    QString name;
    bool drawn = false;
    std::optional<ResolvedMarkerStyle> marker{};  // for samples without a marker of their own
};

struct PiperPair {
    const Sample* sample;
    std::size_t category;  // index into the render's categories
};

}  // namespace

RenderedPiperDiagram render_piper_diagram(const Diagram& diagram, const PiperRenderOptions& options)
{
    static const PiperConfig default_config;
    const PiperConfig& config = options.config ? *options.config : default_config;
    static const PiperStyle default_style;
    const PiperStyle& style = options.style ? *options.style : default_style;
    const DiagramStyle& ds = style.diagram_style ? *style.diagram_style : diagram.diagram_style();
    static const QSet<QString> no_selection;
    const QSet<QString>& selected = options.selected_sample_ids ? *options.selected_sample_ids : no_selection;

    const double width = diagram.figure_width * DISPLAY_UNITS_PER_CM;
    const double height = diagram.figure_height * DISPLAY_UNITS_PER_CM;
    const Rect canvas{0.0, 0.0, width, height};
    const std::pair<detail::PiperCanvasTransform, Rect> layout = detail::piper_canonical_transform(width, height);
    const detail::PiperCanvasTransform transform = layout.first;
    const Rect plot = layout.second;
    const auto cation = mapped(piper_geometry::CATION_VERTICES, transform);
    const auto anion = mapped(piper_geometry::ANION_VERTICES, transform);
    const auto diamond = mapped(piper_geometry::DIAMOND_VERTICES, transform);

    const double text_scale = options.scale_text_for_view ? 1.0 / std::max(options.view_scale, 1e-09) : 1.0;
    const double axis_width = std::max(0.25, ds.axis_line_width * ds.diagram_line_scale);
    const double grid_width = std::max(0.2, ds.grid_line_width * ds.diagram_line_scale);

    // Analysis: the samples that can be drawn, and a warning for each one that cannot
    // or whose charge balance is beyond the limit (that one is still drawn). Each
    // sample's legend category is resolved once, here.
    // A legend source classifies the samples itself and brings the styles of its categories.
    const GroupStyleSource* classifier = options.group_style_source;
    std::vector<PiperPair> valid;
    valid.reserve(options.samples.size());
    std::vector<PiperAnalysis> analyses;
    analyses.reserve(options.samples.size());
    QStringList warnings;
    // Categories in order of first appearance; one hash look-up per sample finds its own.
    std::vector<PiperCategory> categories;
    QHash<QString, std::size_t> category_index;
    std::vector<SamplePtr> first_of_category;
    std::vector<SamplePtr> first_drawn_of_category;
    PiperAnalyzer analyze(config);
    const QString limit_text = detail::charge_balance_limit_text(config.charge_balance_warning_percent);
    for (const SamplePtr& sample : options.samples) {
        if (!sample) continue;
        const QString name = sample_legend_category(*sample, classifier);
        const qsizetype known = category_index.size();
        std::size_t& slot = category_index[name];
        if (category_index.size() != known) {
            slot = categories.size();
            categories.push_back({name});
            first_of_category.push_back(sample);
        }
        const std::size_t category = slot;
        auto [analysis, warning] = analyze(*sample);
        if (!analysis) {
            warnings.append(warning && !warning->isEmpty()
                                ? *warning
                                : QStringLiteral("Sample ") + sample->name + QStringLiteral(" omitted from Piper."));
            continue;
        }
        const double error = analysis->charge_balance_error_percent;
        if (std::abs(error) > config.charge_balance_warning_percent)
            warnings.append(detail::charge_balance_warning(sample->name, error, limit_text));
        if (!categories[category].drawn) {
            categories[category].drawn = true;
            first_drawn_of_category.push_back(sample);
        }
        valid.push_back({sample.get(), category});
        analyses.push_back(std::move(*analysis));
    }

    // Legend: styles from every sample, entries from the drawn ones. Both need only
    // the first sample of each category, in order of appearance.
    const RenderStyleChoice styles(classifier, options.group_styles, first_of_category);
    const GroupStyleSource& style_source = styles.source();
    std::vector<RenderLegendEntry> legend_entries =
        build_legend_entries(first_drawn_of_category, style_source, style.sample_edge_color);
    const DiagramAreas areas = diagram_areas(width, height, plot, ds, legend_entries);

    RenderedPiperDiagram out;
    out.width = areas.extended_canvas.right;
    out.height = areas.extended_canvas.bottom;
    out.plot_area = plot;
    out.original_diagram_canvas_bounds = canvas;
    out.extended_canvas_bounds = areas.extended_canvas;
    out.legend_bounds = areas.legend_bounds;
    auto& lines = out.lines;
    auto& polylines = out.polylines;
    auto& texts = out.texts;
    auto& points = out.points;
    auto& polygons = out.polygons;

    // Outlines: each triangle corner to the next and back, then the diamond.
    for (std::size_t i = 0; i < 3; ++i)
        lines.push_back(make_line(KIND_CATION_OUTLINE, cation[i], cation[(i + 1) % 3], style.axis_color, axis_width));
    for (std::size_t i = 0; i < 3; ++i)
        lines.push_back(make_line(KIND_ANION_OUTLINE, anion[i], anion[(i + 1) % 3], style.axis_color, axis_width));
    for (std::size_t i = 0; i < 4; ++i)
        lines.push_back(make_line(KIND_DIAMOND_OUTLINE, diamond[i], diamond[(i + 1) % 4], style.axis_color, axis_width));

    if (config.show_grid) {
        auto add_grid = [&](const std::vector<piper_geometry::Segment>& segments) {
            for (const auto& segment : segments)
                lines.push_back(make_line(KIND_GRID, transform(segment.first), transform(segment.second),
                                          style.grid_color, grid_width, QStringLiteral("solid"), 0.75));
        };
        add_grid(piper_geometry::ternary_grid_segments(piper_geometry::CATION_VERTICES));
        add_grid(piper_geometry::ternary_grid_segments(piper_geometry::ANION_VERTICES));
        add_grid(piper_geometry::diamond_grid_segments());
    }
    if (config.show_dominance_guides) {
        const double guide_width = std::max(0.25, style.dominance_line_width * ds.diagram_line_scale);
        for (const auto& segment : piper_geometry::dominance_guide_segments())
            lines.push_back(make_line(KIND_DOMINANCE, transform(segment.first), transform(segment.second),
                                      style.dominance_line_color, guide_width, DASHED, 0.9));
    }

    // Component labels and headings, dragged as axis titles.
    const double label_size = style.component_label_font_size * text_scale;
    const double heading_size = style.heading_font_size * text_scale;
    const double gap = std::max(14.0, label_size * 1.25);
    {
        struct Label {
            const QString& key;
            QString text;
            Point position;
        };
        const Label labels[] = {
            {PIPER_LABEL_CA, QStringLiteral("Ca"), {cation[0].x - gap, cation[0].y + 0.45 * gap}},
            {PIPER_LABEL_MG, QStringLiteral("Mg"), {cation[1].x, cation[1].y - gap}},
            {PIPER_LABEL_NAK, QStringLiteral("Na + K"), {cation[2].x + 1.4 * gap, cation[2].y + 0.45 * gap}},
            {PIPER_LABEL_HCO3, QStringLiteral("HCO3 + CO3"), {anion[0].x - 2.2 * gap, anion[0].y + 0.45 * gap}},
            {PIPER_LABEL_SO4, QStringLiteral("SO4"), {anion[1].x, anion[1].y - gap}},
            {PIPER_LABEL_CL, config.include_fluoride ? QStringLiteral("Cl + F") : QStringLiteral("Cl"),
             {anion[2].x + gap, anion[2].y + 0.45 * gap}},
        };
        const AxisTitleTextOptions label_options{.kind = KIND_COMPONENT_LABEL};
        for (const Label& label : labels)
            texts.push_back(axis_title_text(label.key, label.text, label.position, ds, canvas, style.text_color,
                                            style.font_family, label_size, true, CENTER, label_options));
        const AxisTitleTextOptions heading_options{.kind = KIND_HEADING};
        const double heading_y = plot.bottom + 1.8 * gap;
        texts.push_back(axis_title_text(PIPER_CATIONS_HEADING, QStringLiteral("CATIONS"),
                                        {(cation[0].x + cation[2].x) / 2.0, heading_y}, ds, canvas, style.text_color,
                                        style.font_family, heading_size, true, CENTER, heading_options));
        texts.push_back(axis_title_text(PIPER_ANIONS_HEADING, QStringLiteral("ANIONS"),
                                        {(anion[0].x + anion[2].x) / 2.0, heading_y}, ds, canvas, style.text_color,
                                        style.font_family, heading_size, true, CENTER, heading_options));
    }

    // Percentage labels under both bases: the share of the right corner's component.
    for (const int percent : {20, 40, 60, 80}) {
        const double fraction = percent / 100.0;
        for (const double offset : {0.0, 2.0}) {
            RenderText label;
            label.kind = KIND_TICK_LABEL;
            label.text = QString::number(percent);
            label.position = transform({offset + fraction, -0.035});
            label.color = style.text_color;
            label.font_family = style.font_family;
            label.font_size = ds.tick_label_font_size * text_scale;
            label.anchor = CENTER;
            texts.push_back(std::move(label));
        }
    }

    // The corner names stand clear of the outlines, of each other and of the
    // percentage labels and headings; one the user dragged stays where it was put.
    {
        std::vector<LabelBox> taken;
        for (const RenderText& text : texts)
            if (text.kind == KIND_TICK_LABEL || text.kind == KIND_HEADING) taken.push_back(label_box(text));
        place_labels(texts, label_items(texts, {{.kind = KIND_COMPONENT_LABEL, .offsets = &ds.axis_title_offsets}}),
                     label_segments(out, [](const QString& kind) {
                         return kind == KIND_CATION_OUTLINE || kind == KIND_ANION_OUTLINE ||
                                kind == KIND_DIAMOND_OUTLINE;
                     }),
                     {.frame = canvas, .occupied = std::move(taken)});
    }

    // Samples: projection lines first in the drawing order, then three markers each.
    points.reserve(valid.size() * 3 + legend_entries.size());
    if (config.show_projection_lines) polylines.reserve(valid.size() * 2);
    const double projection_width = style.projection_line_width * ds.diagram_line_scale;
    SampleMarkerResolver markers(style_source);
    const bool own_markers = style_source.offers_style_override_for_sample();
    // Tooltips are left out here: the record writes them from its analyses on demand.
    for (std::size_t i = 0; i < valid.size(); ++i) {
        const Sample& sample = *valid[i].sample;
        const piper_geometry::PiperCoordinates coordinates = piper_geometry::piper_coordinates(analyses[i]);
        const Point cation_point = transform(coordinates.cation);
        const Point anion_point = transform(coordinates.anion);
        const Point diamond_point = transform(coordinates.diamond);
        // A category's marker is resolved once; a sample with a marker of its own is resolved alone.
        PiperCategory& category = categories[valid[i].category];
        std::optional<ResolvedMarkerStyle> own;
        if (own_markers || sample.style_override) own = markers.resolve(sample, category.name);
        else if (!category.marker) category.marker = markers.resolve(sample, category.name);
        const ResolvedMarkerStyle& marker = own ? *own : *category.marker;
        if (config.show_projection_lines) {
            for (const Point& from : {cation_point, anion_point}) {
                RenderPolyline line;
                line.kind = KIND_PROJECTION;
                line.points = {from, diamond_point};
                line.color = marker.marker_color;
                line.width = projection_width;
                line.line_style = DASHED;
                line.opacity = style.projection_line_opacity;
                line.group_id = sample.sample_id;
                polylines.push_back(std::move(line));
            }
        }
        const bool is_selected = !selected.isEmpty() && selected.contains(sample.sample_id);
        const std::pair<const QString*, Point> placed[] = {
            {&KIND_CATION_SAMPLE, cation_point}, {&KIND_ANION_SAMPLE, anion_point}, {&KIND_DIAMOND_SAMPLE, diamond_point}};
        // Built in place: three markers per sample add up to hundreds of thousands.
        for (const auto& [kind, position] : placed)
            points.push_back(RenderPoint{.kind = *kind,
                                         .sample_id = sample.sample_id,
                                         .position = position,
                                         .radius = ds.marker_size,
                                         .fill_color = marker.marker_color,
                                         .edge_color = style.sample_edge_color,
                                         .edge_width = ds.marker_edge_width,
                                         .shape = marker.marker_shape,
                                         .selected = is_selected,
                                         .opacity = ds.marker_opacity});
    }

    if (valid.empty()) {
        RenderText message;
        message.kind = KIND_EMPTY_STATE;
        message.text = QStringLiteral("No valid samples for Piper diagram");
        message.position = {(plot.left + plot.right) / 2.0, (plot.top + plot.bottom) / 2.0};
        message.color = QStringLiteral("#64748b");
        message.font_family = style.font_family;
        message.font_size = std::max(11.0, heading_size);
        message.anchor = CENTER;
        texts.push_back(std::move(message));
    }

    if (areas.legend_bounds) {
        add_legend_render_items(*areas.legend_bounds, legend_entries, ds,
                                {.axis_color = style.axis_color,
                                 .text_color = style.text_color,
                                 .font_family = style.font_family,
                                 .sample_color = DEFAULT_MARKER_COLOR,
                                 .sample_edge_color = style.sample_edge_color,
                                 .sample_shape = DEFAULT_MARKER_SHAPE,
                                 .text_scale = text_scale},
                                LegendRenderTargets{lines, texts, points, polygons});
    }

    const auto [handle_position, handle_bounds] = resize_handle_geometry(canvas);
    out.resize_handle_position = handle_position;
    out.resize_handle_bounds = handle_bounds;
    out.legend_entries = std::move(legend_entries);
    out.background_color = ds.background_color;
    out.warnings = std::move(warnings);
    out.triangle_vertices = cation;
    out.cation_triangle = cation;
    out.anion_triangle = anion;
    out.diamond_vertices = diamond;
    out.sample_analyses = std::move(analyses);
    out.include_fluoride = config.include_fluoride;
    out.charge_balance_in_tooltip = config.show_charge_balance_in_tooltip;
    return out;
}

}  // namespace varonite
