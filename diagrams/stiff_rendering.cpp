#include "diagrams/stiff_rendering.h"

#include "core/diagram/diagram.h"
#include "core/interface_text.h"
#include "core/text_frames.h"
#include "diagrams/afm_style_fields.h"
#include "diagrams/empty_notes.h"
#include "diagrams/label_placement.h"
#include "diagrams/legend_rendering.h"
#include "diagrams/small_figure_text.h"
#include "diagrams/stiff_layout.h"
#include "diagrams/text_metrics.h"
#include "diagrams/xy_rendering.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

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
// Beside an ion name: 4 units from the panel edge and 8 clear of its row's axis.
constexpr double ION_LABEL_ROOM = 12.0;
// Kept free between a panel's name and each of its headers.
constexpr double TITLE_HEADER_GAP = 4.0;
// The default figure (12 × 9.2 cm), on which the panels' titles, headers and ion names
// stand clear of one another and of the polygons at their full sizes: on a smaller
// one they and the room kept for them shrink with it, so that the panels read as the
// default ones drawn smaller.
constexpr double FULL_TEXT_WIDTH = 864.0;
constexpr double FULL_TEXT_HEIGHT = 662.4;
// The panels' side headers are those of the published diagram, in either language (as
// Piper's "CATIONS" and "ANIONS"), so that an export reads the same whichever language
// the window speaks.
const QString STIFF_CATIONS_HEADER = QStringLiteral("Cations\n(meq/L)");
const QString STIFF_ANIONS_HEADER = QStringLiteral("Anions\n(meq/L)");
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

// Where one panel's parts sit: the rows, the scale band and the two half-axes.
struct StiffPanelGeometry {
    Rect slot{};
    double title_y = 0.0;
    double tick_y = 0.0;
    double scale_label_y = 0.0;
    double rows_bottom = 0.0;
    std::array<double, 3> row_y{};
    double axis_left = 0.0;
    double axis_right = 0.0;
    double center_x = 0.0;
    double half_axis = 1.0;
    // Where the side headers stand, on the title's line: over the ion names of their
    // side, or over the axis's end where the axis comes nearer the panel's edge.
    double cations_header_x = 0.0;
    double anions_header_x = 0.0;
    double value_size = 0.0;
};

// One render of the Stiff diagrams: the visible analyses in the slots of the layout
// analyses, each panel (axes, titles, rows, placed names, polygon, selection halo,
// charge balance), then legend and canvas.
class StiffRender {
public:
    StiffRender(const Diagram& diagram, const StiffRenderOptions& options);
    StiffRender(const StiffRender&) = delete;
    StiffRender& operator=(const StiffRender&) = delete;

    RenderedStiffDiagram run();

private:
    static const StiffConfig& default_config();
    static const StiffStyle& default_style();
    static const QSet<QString>& no_selection();

    // The visible pairs, and the reference pairs that fix slots and scale.
    void select_analyses();

    StiffPanelGeometry panel_geometry(const Rect& slot) const;

    RenderText movable(const QString& key, const QString& kind, const QString& text, Point position,
                       const QString& color, double font_size, bool bold, const QString& anchor) const;

    void draw_panel(const StiffPair& pair, const Rect& slot);

    // Axes, ticks and scale labels.
    void draw_empty_frame(const Rect& slot);
    void draw_axes(const StiffPanelGeometry& g);

    double value_font() const { return _style.value_font_size * _text_scale * _share; }
    double ion_font() const { return _style.ion_label_font_size * _text_scale * _share; }
    // A length of the panel layout, shrunk with the texts on a small figure.
    double scaled(double length) const { return length * _share; }

    // Title and headers.
    void draw_titles(const StiffPanelGeometry& g, const Sample& sample);
    double title_font() const { return _style.panel_title_font_size * _text_scale * _share; }
    // The room a panel's name has between its two headers, on their line.
    double title_room(const StiffPanelGeometry& g) const;
    // The names the drawn panels show: each cut short to its room, no two alike.
    void fit_titles();

    // Rows: labels, optional values and tooltip lines; gives the polygon's corners.
    PointList draw_rows(const StiffPanelGeometry& g, const StiffPair& pair, QString& tooltip);

    // The panel's names keep clear of each other, of its axes and of its numbers inside
    // the panel; one the user dragged stays where it was put.
    void place_panel_labels(const Rect& slot, std::size_t first_panel_line, std::size_t first_panel_text);

    // The sample's polygon, with a halo while it is selected.
    void draw_polygon(const QString& id, const PointList& corners, const QString& fill_color, double fill_opacity,
                      const QString& tooltip);

    void draw_charge_balance(const StiffPanelGeometry& g, const QString& id, double error);

    const StiffRenderOptions& _options;
    const StiffConfig& _config;
    const StiffStyle& _style;
    const DiagramStyle& _ds;
    const QSet<QString>& _selected;
    const double _width;
    const double _height;
    const Rect _canvas;
    // The panels' texts, and the room kept for them, shrink together on a canvas too
    // small for them; the legend keeps its size.
    const double _share;
    const double _layout_text_scale;
    const double _text_scale;
    // A legend source classifies the samples itself and brings its categories' styles.
    const RenderStyleChoice _styles;

    StiffSelection _visible;
    StiffSelection _layout;
    const std::vector<StiffPair>* _reference = nullptr;
    QHash<QString, const StiffPair*> _visible_by_id;
    double _scale_max = 1.0;
    std::vector<Rect> _slots;
    Rect _plot{};

    // The name each drawn panel shows, by sample id.
    QHash<QString, QString> _titles;

    std::vector<RenderLegendEntry> _legend_entries;
    RenderedStiffDiagram _out;
};

StiffRender::StiffRender(const Diagram& diagram, const StiffRenderOptions& options)
    : _options(options),
      _config(options.config ? *options.config : default_config()),
      _style(options.style ? *options.style : default_style()),
      _ds(_style.diagram_style ? *_style.diagram_style : diagram.diagram_style()),
      _selected(options.selected_sample_ids ? *options.selected_sample_ids : no_selection()),
      _width(diagram.figure_width * DISPLAY_UNITS_PER_CM),
      _height(diagram.figure_height * DISPLAY_UNITS_PER_CM),
      _canvas{0.0, 0.0, _width, _height},
      _share(small_figure_text_share(_width, _height, FULL_TEXT_WIDTH, FULL_TEXT_HEIGHT)),
      _layout_text_scale(_share / std::max(options.view_scale, 0.5)),
      _text_scale(options.scale_text_for_view ? 1.0 / std::max(options.view_scale, 1e-9) : 1.0),
      _styles(options.group_style_source, options.group_styles, options.samples)
{
}

RenderedStiffDiagram StiffRender::run()
{
    select_analyses();
    fit_titles();
    for (std::size_t index = 0; index < _reference->size() && index < _slots.size(); ++index) {
        const auto found = _visible_by_id.constFind((*_reference)[index].sample->sample_id);
        if (found == _visible_by_id.cend()) continue;  // a hidden sample keeps its slot blank
        draw_panel(**found, _slots[index]);
    }
    if (_reference->empty() && !_slots.empty()) draw_empty_frame(_slots.front());
    const DiagramAreas areas = diagram_areas(_width, _height, _plot, _ds, _legend_entries);
    _out.plot_area = _plot;
    finish_rendered_canvas(_out, _canvas, areas, std::move(_legend_entries), _ds,
                           {.axis_color = _style.axis_color,
                            .text_color = _style.text_color,
                            .font_family = _style.font_family,
                            .sample_color = DEFAULT_MARKER_COLOR,
                            .sample_edge_color = _style.polygon_border_color,
                            .sample_shape = DEFAULT_MARKER_SHAPE,
                            .text_scale = _text_scale});
    _out.undrawn_valid_samples = _visible.valid_samples - std::min(_visible.valid_samples, _visible.pairs.size());
    _out.warnings = std::move(_visible.warnings);
    _out.scale_max = _scale_max;
    return std::move(_out);
}

const StiffConfig& StiffRender::default_config()
{
    static const StiffConfig config;
    return config;
}

const StiffStyle& StiffRender::default_style()
{
    static const StiffStyle style;
    return style;
}

const QSet<QString>& StiffRender::no_selection()
{
    static const QSet<QString> none;
    return none;
}

void StiffRender::select_analyses()
{
    _visible = detail::stiff_selected_analyses(_options.samples, _config);
    const bool preserving = _config.preserve_layout_scale_when_hiding && _options.layout_samples.has_value();
    // While nothing is hidden the layout samples are the visible ones: their analyses
    // are the same, so they are made once.
    const bool same_samples = preserving && std::ranges::equal(*_options.layout_samples, _options.samples);
    if (preserving && !same_samples) _layout = detail::stiff_selected_analyses(*_options.layout_samples, _config);
    _reference = preserving && !same_samples ? &_layout.pairs : &_visible.pairs;
    for (const StiffPair& pair : _visible.pairs) _visible_by_id.insert(pair.sample->sample_id, &pair);

    if (_config.auto_scale) {
        double maximum = 1.0;
        if (!_reference->empty()) {
            maximum = _reference->front().analysis.maximum_component();
            for (const StiffPair& pair : *_reference)
                maximum = std::max(maximum, pair.analysis.maximum_component());
        }
        _scale_max = nice_stiff_scale(maximum);
    } else {
        // NaN counts as the smallest scale, like zero and negative values.
        _scale_max = std::isnan(_config.scale_max) ? 1e-9 : std::max(1e-9, _config.scale_max);
    }

    const PanelGap gaps{.minimum_gap_x =
                            std::max(scaled(64.0), _style.ion_label_font_size * _layout_text_scale * 4.8),
                        .minimum_gap_y = std::max(scaled(58.0), std::max(_style.panel_title_font_size,
                                                                 _style.value_font_size) *
                                                            _layout_text_scale * 4.1),
                        // Margins kept at full size on a small figure would narrow its
                        // panels until their names no longer stand beside their rows,
                        // and least panel sizes kept at full size would run a full grid
                        // of panels past the canvas edge.
                        .minimum_outer_x = scaled(24.0),
                        .minimum_outer_y = scaled(30.0),
                        .minimum_panel_width = scaled(40.0),
                        .minimum_panel_height = scaled(55.0)};
    // With nothing to draw, one panel's frame still stands, to carry the note that
    // says why.
    const int panel_count = std::max(1, static_cast<int>(_reference->size()));
    _slots = detail::stiff_panel_rectangles(_width, _height, panel_count, _config.panel_columns, gaps);
    _plot = detail::panel_extent(_slots).value_or(_canvas);
}

StiffPanelGeometry StiffRender::panel_geometry(const Rect& slot) const
{
    StiffPanelGeometry g;
    g.slot = slot;
    const double left = slot.left, top = slot.top, right = slot.right, bottom = slot.bottom;
    const double panel_width = right - left;
    const double panel_height = bottom - top;
    const double title_size = _style.panel_title_font_size * _layout_text_scale;
    const double header_size = _style.ion_label_font_size * _layout_text_scale;
    g.value_size = _style.value_font_size * _layout_text_scale;
    g.title_y = top + std::max(scaled(13.0), title_size * 0.9);
    const double header_band_y = top + std::max(scaled(21.0), (title_size + header_size) * 0.7);
    g.tick_y = header_band_y + std::max(scaled(24.0), header_size * 1.5 + g.value_size * 0.9);
    g.scale_label_y = g.tick_y - std::max(scaled(9.0), g.value_size * 1.15);
    const double rows_top = g.tick_y + std::max(scaled(10.0), g.value_size * 1.2);
    g.rows_bottom = bottom - std::max(scaled(9.0), g.value_size * 0.9);
    if (!(g.rows_bottom > rows_top)) g.rows_bottom = rows_top + std::max(scaled(12.0), panel_height * 0.18);
    g.row_y = {rows_top, (rows_top + g.rows_bottom) / 2.0, g.rows_bottom};
    // The gutter beside the rows holds the longest ion name ("HCO3 + CO3") where the
    // panel allows; a name still too long breaks after its "+" (draw_rows).
    double widest_ion = 0.0;
    for (const StiffRow& row : stiff_row_values(StiffAnalysis{}, _config.variant, _config.include_fluoride))
        widest_ion = std::max({widest_ion, estimated_text_width(row.cation_label, header_size),
                               estimated_text_width(row.anion_label, header_size)});
    const double label_gutter = std::max({scaled(42.0), std::min(panel_width * 0.24, scaled(92.0)),
                                          std::min(widest_ion + scaled(ION_LABEL_ROOM), panel_width * 0.3)});
    g.axis_left = left + label_gutter;
    g.axis_right = right - label_gutter;
    if (g.axis_right - g.axis_left < scaled(24.0)) {
        g.axis_left = left + scaled(8.0);
        g.axis_right = right - scaled(8.0);
    }
    g.center_x = (g.axis_left + g.axis_right) / 2.0;
    g.half_axis = std::max(1.0, (g.axis_right - g.axis_left) / 2.0);
    // The headers keep to their sides, so that the name between them has the panel's
    // middle to itself.
    const double header_side_offset = std::max(scaled(17.0), header_size * 1.45);
    const double edge = scaled(4.0);
    g.cations_header_x = std::min(g.axis_left - header_side_offset,
                                  left + edge + drawn_text_width(STIFF_CATIONS_HEADER, ion_font()) / 2.0);
    g.anions_header_x = std::max(g.axis_right + header_side_offset,
                                 right - edge - drawn_text_width(STIFF_ANIONS_HEADER, ion_font()) / 2.0);
    return g;
}

RenderText StiffRender::movable(const QString& key, const QString& kind, const QString& text, Point position,
                   const QString& color, double font_size, bool bold, const QString& anchor) const
{
    return detail::movable_stiff_text({.diagram_style = _ds,
                                       .canvas_bounds = _canvas,
                                       .key = key,
                                       .kind = kind,
                                       .text = text,
                                       .default_position = position,
                                       .color = color,
                                       .font_family = _style.font_family,
                                       .font_size = font_size,
                                       .bold = bold,
                                       .anchor = anchor});
}

void StiffRender::draw_panel(const StiffPair& pair, const Rect& slot)
{
    const Sample& sample = *pair.sample;
    const QString& id = sample.sample_id;
    _out.panel_bounds.emplace_back(id, slot);
    const auto [fill_color, fill_opacity] =
        detail::stiff_sample_fill(sample, _config, _style.polygon_fill_opacity, _styles.source());
    {
        RenderLegendEntry entry;
        entry.label = sample.name;
        entry.fill_color = fill_color;
        entry.edge_color = _style.polygon_border_color;
        entry.shape = QStringLiteral("square");
        _legend_entries.push_back(std::move(entry));
    }
    const StiffPanelGeometry g = panel_geometry(slot);
    const std::size_t first_panel_line = _out.lines.size();
    const std::size_t first_panel_text = _out.texts.size();
    draw_axes(g);
    draw_titles(g, sample);
    // The program's own words on the canvas, in the interface language.
    const QString language = active_ui_language();
    QString tooltip = sample.name + u'\n' +
                      translate_frame(QStringLiteral("Scale: \u00b1%1 meq/L"),
                                      {detail::stiff_format_value(_scale_max)}, language);
    const PointList corners = draw_rows(g, pair, tooltip);
    place_panel_labels(slot, first_panel_line, first_panel_text);
    tooltip += u'\n' + translate_frame(QStringLiteral("Charge-balance error=%1%%"),
                                       {QString::number(pair.analysis.charge_balance_error_percent, 'f', 2)}, language);
    draw_polygon(id, corners, fill_color, fill_opacity, tooltip);
    if (_style.show_charge_balance) draw_charge_balance(g, id, pair.analysis.charge_balance_error_percent);
}

void StiffRender::draw_empty_frame(const Rect& slot)
{
    const StiffPanelGeometry g = panel_geometry(slot);
    draw_axes(g);
    _out.texts.push_back(plain_text(KIND_SIDE_HEADER, STIFF_CATIONS_HEADER, {g.cations_header_x, g.title_y},
                                    _style.text_color, _style.font_family, ion_font(), CENTER));
    _out.texts.push_back(plain_text(KIND_SIDE_HEADER, STIFF_ANIONS_HEADER, {g.anions_header_x, g.title_y},
                                    _style.text_color, _style.font_family, ion_font(), CENTER));
    // Only samples that lack ions need a word: with none at all the page's banner says
    // so, and samples left out by the user's own choice are not a fault.
    const auto lacking = static_cast<qsizetype>(_visible.warnings.size());
    if (lacking == 0) return;
    RenderText note = empty_note_text(missing_ions_note(water_note_columns(_config), _options.samples, lacking),
                                      {g.center_x, (g.row_y.front() + g.row_y.back()) / 2.0},
                                      g.axis_right - g.axis_left, _style.font_family, ion_font());
    _out.texts.push_back(std::move(note));
    // Where it crosses no axis of the panel, or drawn light over them.
    place_empty_notes(_out, std::array{g.slot});
}

void StiffRender::draw_axes(const StiffPanelGeometry& g)
{
    const double axis_width = std::max(0.25, _ds.axis_line_width * _ds.diagram_line_scale);
    const double grid_width = std::max(0.2, _ds.grid_line_width * _ds.diagram_line_scale);
    _out.lines.push_back(make_line(KIND_CENTER_AXIS, {g.center_x, g.tick_y}, {g.center_x, g.rows_bottom + scaled(5.0)},
                                   _style.axis_color, axis_width));
    for (const double y : g.row_y)
        _out.lines.push_back(make_line(KIND_ION_AXIS, {g.axis_left, y}, {g.axis_right, y},
                                       _style.show_grid ? _style.grid_color : _style.axis_color,
                                       _style.show_grid ? grid_width : axis_width, _style.show_grid ? 0.65 : 1.0));
    // The scale's values are round (1, 2 or 5 times a power of ten and their halves),
    // written as tick labels are ("20", not "20.0"); when the half-way labels would
    // touch their neighbours only the ends and the centre are labelled.
    const double gap = 0.5 * points_to_display_units(value_font());
    auto label_width = [&](double f) {
        return estimated_text_width(format_tick_label(std::abs(f) * _scale_max), value_font());
    };
    const bool halves_fit =
        g.half_axis / 2.0 >= (label_width(0.5) + std::max(label_width(1.0), label_width(0.0))) / 2.0 + gap;
    for (const double f : {-1.0, -0.5, 0.0, 0.5, 1.0}) {
        const double x = g.center_x + f * g.half_axis;
        _out.lines.push_back(make_line(KIND_SCALE_TICK, {x, g.tick_y - scaled(3.0)}, {x, g.tick_y + scaled(3.0)},
                                       _style.axis_color, axis_width));
        if (std::abs(f) == 0.5 && !halves_fit) continue;
        _out.texts.push_back(plain_text(KIND_SCALE_LABEL, format_tick_label(std::abs(f) * _scale_max),
                                        {x, g.scale_label_y}, _style.text_color, _style.font_family,
                                        value_font(), CENTER));
    }
}

double StiffRender::title_room(const StiffPanelGeometry& g) const
{
    // The name stands between the two headers, on their line: a name longer than the
    // room they leave is cut short with an ellipsis and given whole in its tooltip, so
    // that it never runs into a header, and the placer need not push it down among the
    // rows' names. The room is measured as the placer and the writers measure text.
    const double title_x = (g.slot.left + g.slot.right) / 2.0;
    const double inner_left = g.cations_header_x + drawn_text_width(STIFF_CATIONS_HEADER, ion_font()) / 2.0;
    const double inner_right = g.anions_header_x - drawn_text_width(STIFF_ANIONS_HEADER, ion_font()) / 2.0;
    const double gap = scaled(TITLE_HEADER_GAP) + 1.0;
    return 2.0 * (std::min(title_x - inner_left, inner_right - title_x) - gap);
}

void StiffRender::fit_titles()
{
    QStringList names;
    QStringList ids;
    std::vector<double> rooms;
    for (std::size_t index = 0; index < _reference->size() && index < _slots.size(); ++index) {
        const auto found = _visible_by_id.constFind((*_reference)[index].sample->sample_id);
        if (found == _visible_by_id.cend()) continue;
        const Sample& sample = *(*found)->sample;
        ids.append(sample.sample_id);
        names.append(sample.name);
        rooms.push_back(title_room(panel_geometry(_slots[index])));
    }
    const QStringList shown = distinct_elided_texts(names, rooms, title_font(), true, drawn_text_width);
    for (qsizetype i = 0; i < ids.size(); ++i) _titles.insert(ids[i], shown[i]);
}

void StiffRender::draw_titles(const StiffPanelGeometry& g, const Sample& sample)
{
    const QString& id = sample.sample_id;
    const QString cations = STIFF_CATIONS_HEADER;
    const QString anions = STIFF_ANIONS_HEADER;
    const Point cations_at{g.cations_header_x, g.title_y};
    const Point anions_at{g.anions_header_x, g.title_y};
    const Point title_at{(g.slot.left + g.slot.right) / 2.0, g.title_y};
    RenderText title = movable(id + QStringLiteral(":title"), KIND_PANEL_TITLE, _titles.value(id, sample.name),
                               title_at, _style.text_color, title_font(), true, CENTER);
    if (title.text != sample.name) title.tooltip = sample.name;
    _out.texts.push_back(std::move(title));
    _out.texts.push_back(movable(id + QStringLiteral(":header:cations"), KIND_SIDE_HEADER, cations, cations_at,
                                 _style.text_color, ion_font(), false, CENTER));
    _out.texts.push_back(movable(id + QStringLiteral(":header:anions"), KIND_SIDE_HEADER, anions, anions_at,
                                 _style.text_color, ion_font(), false, CENTER));
}

PointList StiffRender::draw_rows(const StiffPanelGeometry& g, const StiffPair& pair, QString& tooltip)
{
    const QString& id = pair.sample->sample_id;
    auto cation_x = [&](double v) { return g.center_x - std::min(v, _scale_max) / _scale_max * g.half_axis; };
    auto anion_x = [&](double v) { return g.center_x + std::min(v, _scale_max) / _scale_max * g.half_axis; };
    const std::array<StiffRow, 3> rows = stiff_row_values(pair.analysis, _config.variant, _config.include_fluoride);
    std::array<Point, 3> cation_points{};
    std::array<Point, 3> anion_points{};
    for (std::size_t r = 0; r < 3; ++r) {
        const double y = g.row_y[r];
        const StiffRow& row = rows[r];
        cation_points[r] = {cation_x(row.cation_value), y};
        anion_points[r] = {anion_x(row.anion_value), y};
        const QString ion_key = id + QStringLiteral(":ion:") + QString::number(r);
        // A name too long for the gutter beside its row ("HCO3 + CO3" in a narrow
        // panel) breaks after its "+" and stays level with the row, rather than being
        // pushed above it off the axis.
        auto fitted = [&](const QString& label, double room) {
            if (estimated_text_width(label, ion_font()) <= room || !label.contains(QLatin1String(" + "))) return label;
            return QString(label).replace(QStringLiteral(" + "), QStringLiteral(" +\n"));
        };
        _out.texts.push_back(movable(ion_key + QStringLiteral(":cation"), KIND_ION_LABEL,
                                     fitted(row.cation_label, g.axis_left - g.slot.left - scaled(ION_LABEL_ROOM)),
                                     {g.slot.left + scaled(4.0), y}, _style.text_color, ion_font(), false, LEFT));
        _out.texts.push_back(movable(ion_key + QStringLiteral(":anion"), KIND_ION_LABEL,
                                     fitted(row.anion_label, g.slot.right - g.axis_right - scaled(ION_LABEL_ROOM)),
                                     {g.slot.right - scaled(4.0), y}, _style.text_color, ion_font(), false, RIGHT));
        if (_style.show_values) {
            const Point c = cation_points[r];
            const Point a = anion_points[r];
            _out.texts.push_back(plain_text(KIND_VALUE_LABEL, detail::stiff_format_value(row.cation_value),
                                            {c.x - scaled(4.0), y - scaled(10.0)}, _style.text_color, _style.font_family,
                                            value_font(), RIGHT));
            _out.texts.push_back(plain_text(KIND_VALUE_LABEL, detail::stiff_format_value(row.anion_value),
                                            {a.x + scaled(4.0), y - scaled(10.0)}, _style.text_color, _style.font_family,
                                            value_font(), LEFT));
        }
        tooltip += u'\n' + row.cation_label + u'=' + three_decimals(row.cation_value) + QStringLiteral("; ") +
                   row.anion_label + u'=' + three_decimals(row.anion_value) + QStringLiteral(" meq/L");
    }
    return PointList{cation_points[0], cation_points[1], cation_points[2],
                     anion_points[2],  anion_points[1],  anion_points[0]};
}

void StiffRender::place_panel_labels(const Rect& slot, std::size_t first_panel_line, std::size_t first_panel_text)
{
    std::vector<LabelPlacementItem> items;
    std::vector<LabelBox> numbers;
    for (std::size_t i = first_panel_text; i < _out.texts.size(); ++i) {
        const RenderText& text = _out.texts[i];
        if (text.kind == KIND_VALUE_LABEL || text.kind == KIND_SCALE_LABEL) numbers.push_back(label_box(text));
        else
            items.push_back({.text_index = i,
                             .stay_in_field = false,
                             .held = _ds.stiff_label_offsets.contains(text.text_id),
                             .level = text.kind == KIND_ION_LABEL});
    }
    std::vector<LabelSegment> axes;
    for (const RenderLine& line : std::span(_out.lines).subspan(first_panel_line))
        if (line.kind == KIND_CENTER_AXIS || line.kind == KIND_ION_AXIS) axes.push_back({line.start, line.end});
    place_labels(_out.texts, items, axes, {.frame = slot, .occupied = std::move(numbers)});
}

void StiffRender::draw_polygon(const QString& id, const PointList& corners, const QString& fill_color, double fill_opacity,
                  const QString& tooltip)
{
    RenderPolygon polygon;
    polygon.kind = KIND_SAMPLE_POLYGON;
    polygon.annotation_id = id;
    polygon.points = corners;
    polygon.fill_color = fill_color;
    polygon.fill_opacity = fill_opacity;
    polygon.border_color = _style.polygon_border_color;
    polygon.border_width = std::max(0.25, _style.polygon_border_width * _ds.diagram_line_scale);
    polygon.z_order = 10;
    polygon.tooltip = tooltip;
    _out.polygons.push_back(std::move(polygon));
    if (_selected.isEmpty() || !_selected.contains(id)) return;
    RenderPolygon halo;
    halo.kind = KIND_SELECTION_HALO;
    halo.points = corners;
    halo.fill_opacity = 0.0;
    halo.border_color = QStringLiteral("#dc2626");
    halo.border_width = std::max(2.0, _style.polygon_border_width + 1.0);
    halo.z_order = 11;
    halo.border_style = QStringLiteral("dashed");
    _out.polygons.push_back(std::move(halo));
}

void StiffRender::draw_charge_balance(const StiffPanelGeometry& g, const QString& id, double error)
{
    QString value = QString::number(error, 'f', 1);
    if (!value.startsWith(u'-')) value.prepend(u'+');
    const QString color =
        std::abs(error) > _config.charge_balance_warning_percent ? QStringLiteral("#b91c1c") : _style.text_color;
    _out.texts.push_back(movable(id + QStringLiteral(":cbe"), KIND_CHARGE_BALANCE,
                                 translate_frame(QStringLiteral("CBE %1%%"), {value}, active_ui_language()),
                                 {(g.slot.left + g.slot.right) / 2.0,
                                  g.slot.bottom + std::max(scaled(16.0), g.value_size * 1.25)},
                                 color, value_font(), false, CENTER));
}

}  // namespace

RenderedStiffDiagram render_stiff_diagram(const Diagram& diagram, const StiffRenderOptions& options)
{
    return StiffRender(diagram, options).run();
}

}  // namespace varonite
