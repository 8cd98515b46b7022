#include "diagrams/piper_rendering.h"

#include "core/number_text.h"
#include "core/diagram/diagram.h"
#include "diagrams/afm_style_fields.h"
#include "diagrams/axis_titles.h"
#include "diagrams/empty_notes.h"
#include "diagrams/label_placement.h"
#include "diagrams/legend_rendering.h"
#include "diagrams/piper_geometry.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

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
        for (std::size_t m = 0; m < 3; ++m) points.set_tooltip(3 * i + m, tooltip);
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
    // The points' looks of such samples, by triangle or diamond and selected or not, once
    // found: a million samples' three markers each are not hashed look by look.
    static constexpr std::uint32_t NO_LOOK = UINT32_MAX;
    std::array<std::array<std::uint32_t, 2>, 3> looks{{{NO_LOOK, NO_LOOK}, {NO_LOOK, NO_LOOK}, {NO_LOOK, NO_LOOK}}};
};

struct PiperPair {
    const Sample* sample;
    std::size_t category;  // index into the render's categories
};


// One render of the Piper diagram: the analysable samples (and the warnings), the
// outlines, grid and dominance guides, the component names, headings and percentage
// labels, the samples with their projection lines, then legend and canvas.
class PiperRender {
public:
    PiperRender(const Diagram& diagram, const PiperRenderOptions& options);
    PiperRender(const PiperRender&) = delete;
    PiperRender& operator=(const PiperRender&) = delete;

    RenderedPiperDiagram run();

private:
    static const PiperConfig& default_config();
    static const PiperStyle& default_style();

    // The samples that can be drawn, and a warning for each one that cannot or whose
    // charge balance is beyond the limit (that one is still drawn). Each sample's
    // legend category is resolved once, here: a legend source classifies the samples
    // itself and brings the styles of its categories.
    void analyse_samples();

    // Outlines (each triangle corner to the next and back, then the diamond), the grid
    // and the dominance guides.
    void draw_frame();

    double heading_size() const { return _style.heading_font_size * _text_scale; }

    // Component labels and headings, dragged as axis titles; the percentage labels
    // under both bases. The corner names stand clear of the outlines, of each other and
    // of the percentage labels and headings; one the user dragged stays where it was put.
    void draw_names();

    // Samples: projection lines first in the drawing order, then three markers each;
    // without any sample, a message in the middle of the plot. Tooltips are left out
    // here: the record writes them from its analyses on demand.
    void draw_samples(const GroupStyleSource& style_source);

    const PiperRenderOptions& _options;
    const PiperConfig& _config;
    const PiperStyle& _style;
    const DiagramStyle& _ds;
    const double _width;
    const double _height;
    const Rect _canvas;
    const std::pair<detail::PiperCanvasTransform, Rect> _layout;
    const detail::PiperCanvasTransform _transform;
    const Rect _plot;
    const std::array<Point, 3> _cation;
    const std::array<Point, 3> _anion;
    const std::array<Point, 4> _diamond;
    const double _text_scale;

    std::vector<PiperPair> _valid;
    std::vector<PiperAnalysis> _analyses;
    SampleWarnings _warnings;
    // The samples left out for an ion they lack: a water whose chloride or sulphate was
    // never measured cannot balance its charges, and is no point on an edge.
    qsizetype _lacking = 0;
    std::vector<PiperCategory> _categories;
    std::vector<SamplePtr> _first_of_category;
    std::vector<SamplePtr> _first_drawn_of_category;
    RenderedPiperDiagram _out;
};

PiperRender::PiperRender(const Diagram& diagram, const PiperRenderOptions& options)
    : _options(options),
      _config(options.config ? *options.config : default_config()),
      _style(options.style ? *options.style : default_style()),
      _ds(_style.diagram_style ? *_style.diagram_style : diagram.diagram_style()),
      _width(diagram.figure_width * DISPLAY_UNITS_PER_CM),
      _height(diagram.figure_height * DISPLAY_UNITS_PER_CM),
      _canvas{0.0, 0.0, _width, _height},
      _layout(detail::piper_canonical_transform(_width, _height)),
      _transform(_layout.first),
      _plot(_layout.second),
      _cation(mapped(piper_geometry::CATION_VERTICES, _transform)),
      _anion(mapped(piper_geometry::ANION_VERTICES, _transform)),
      _diamond(mapped(piper_geometry::DIAMOND_VERTICES, _transform)),
      _text_scale(options.scale_text_for_view ? 1.0 / std::max(options.view_scale, 1e-09) : 1.0)
{
}

RenderedPiperDiagram PiperRender::run()
{
    analyse_samples();
    // Legend: styles from every sample, entries from the drawn ones. Both need only
    // the first sample of each category, in order of appearance.
    const RenderStyleChoice styles(_options.group_style_source, _options.group_styles, _first_of_category);
    std::vector<RenderLegendEntry> legend_entries =
        build_legend_entries(_first_drawn_of_category, styles.source(), _style.sample_edge_color);
    const DiagramAreas areas = diagram_areas(_width, _height, _plot, _ds, legend_entries);

    draw_frame();
    draw_names();
    _out.points.reserve(_valid.size() * 3 + legend_entries.size());
    draw_samples(styles.source());
    // The grid and the 50 % guides carry the water types: a dense cloud never hides them.
    lift_names_above_samples(_out, {KIND_GRID, KIND_DOMINANCE}, {});

    _out.plot_area = _plot;
    finish_rendered_canvas(_out, _canvas, areas, std::move(legend_entries), _ds,
                           {.axis_color = _style.axis_color,
                            .text_color = _style.text_color,
                            .font_family = _style.font_family,
                            .sample_color = DEFAULT_MARKER_COLOR,
                            .sample_edge_color = _style.sample_edge_color,
                            .sample_shape = DEFAULT_MARKER_SHAPE,
                            .text_scale = _text_scale});
    _out.warnings = std::move(_warnings);
    _out.triangle_vertices = _cation;
    _out.cation_triangle = _cation;
    _out.anion_triangle = _anion;
    _out.diamond_vertices = _diamond;
    _out.sample_analyses = std::move(_analyses);
    _out.include_fluoride = _config.include_fluoride;
    _out.charge_balance_in_tooltip = _config.show_charge_balance_in_tooltip;
    return std::move(_out);
}

const PiperConfig& PiperRender::default_config()
{
    static const PiperConfig config;
    return config;
}

const PiperStyle& PiperRender::default_style()
{
    static const PiperStyle style;
    return style;
}

void PiperRender::analyse_samples()
{
    const GroupStyleSource* classifier = _options.group_style_source;
    _valid.reserve(_options.samples.size());
    _analyses.reserve(_options.samples.size());
    // Categories in order of first appearance; one hash look-up per sample finds its own.
    QHash<QString, std::size_t> category_index;
    PiperAnalyzer analyze(_config);
    // The maker keeps its own copy of the configuration: the lines outlive the render.
    // A line with a detail warns of the sample's charge balance (the detail ends it),
    // one without says why the sample was left out; both are written when read, from
    // the sample's analysis, which comes out the same every time.
    _warnings = SampleWarnings([config = _config](const Sample& sample, const QString& limit_text) {
        const PiperAnalysisResult result = piper_analysis(sample, config);
        if (!limit_text.isEmpty() && result.first)
            return detail::charge_balance_warning(sample.name, result.first->charge_balance_error_percent, limit_text);
        const std::optional<QString>& warning = result.second;
        return warning && !warning->isEmpty() ? *warning
                                               : QStringLiteral("Sample ") + sample.name + QStringLiteral(" omitted from Piper.");
    });
    const QString limit_text = detail::charge_balance_limit_text(_config.charge_balance_warning_percent);
    for (const SamplePtr& sample : _options.samples) {
        if (!sample) continue;
        const QString name = sample_legend_category(*sample, classifier);
        const qsizetype known = category_index.size();
        std::size_t& slot = category_index[name];
        if (category_index.size() != known) {
            slot = _categories.size();
            _categories.push_back({name});
            _first_of_category.push_back(sample);
        }
        const std::size_t category = slot;
        auto [analysis, warning] = analyze(*sample);
        if (!analysis) {
            _warnings.add(sample);
            if (warning && warning->contains(QStringLiteral(": missing "))) ++_lacking;
            continue;
        }
        const double error = analysis->charge_balance_error_percent;
        if (std::abs(error) > _config.charge_balance_warning_percent)
            _warnings.add(sample, limit_text);
        if (!_categories[category].drawn) {
            _categories[category].drawn = true;
            _first_drawn_of_category.push_back(sample);
        }
        _valid.push_back({sample.get(), category});
        _analyses.push_back(std::move(*analysis));
    }
}

void PiperRender::draw_frame()
{
    auto& lines = _out.lines;
    const double axis_width = std::max(0.25, _ds.axis_line_width * _ds.diagram_line_scale);
    for (std::size_t i = 0; i < 3; ++i)
        lines.push_back(
            make_line(KIND_CATION_OUTLINE, _cation[i], _cation[(i + 1) % 3], _style.axis_color, axis_width));
    for (std::size_t i = 0; i < 3; ++i)
        lines.push_back(
            make_line(KIND_ANION_OUTLINE, _anion[i], _anion[(i + 1) % 3], _style.axis_color, axis_width));
    for (std::size_t i = 0; i < 4; ++i)
        lines.push_back(
            make_line(KIND_DIAMOND_OUTLINE, _diamond[i], _diamond[(i + 1) % 4], _style.axis_color, axis_width));

    if (_config.show_grid) {
        const double grid_width = std::max(0.2, _ds.grid_line_width * _ds.diagram_line_scale);
        auto add_grid = [&](const std::vector<piper_geometry::Segment>& segments) {
            for (const auto& segment : segments)
                lines.push_back(make_line(KIND_GRID, _transform(segment.first), _transform(segment.second),
                                          _style.grid_color, grid_width, QStringLiteral("solid"), 0.75));
        };
        add_grid(piper_geometry::ternary_grid_segments(piper_geometry::CATION_VERTICES));
        add_grid(piper_geometry::ternary_grid_segments(piper_geometry::ANION_VERTICES));
        add_grid(piper_geometry::diamond_grid_segments());
    }
    if (_config.show_dominance_guides) {
        const double guide_width = std::max(0.25, _style.dominance_line_width * _ds.diagram_line_scale);
        for (const auto& segment : piper_geometry::dominance_guide_segments())
            lines.push_back(make_line(KIND_DOMINANCE, _transform(segment.first), _transform(segment.second),
                                      _style.dominance_line_color, guide_width, DASHED, 0.9));
    }
}

void PiperRender::draw_names()
{
    auto& texts = _out.texts;
    const double label_size = _style.component_label_font_size * _text_scale;
    const double gap = std::max(14.0, label_size * 1.25);
    struct Label {
        const QString& key;
        QString text;
        Point position;
    };
    const Label labels[] = {
        {PIPER_LABEL_CA, QStringLiteral("Ca"), {_cation[0].x - gap, _cation[0].y + 0.45 * gap}},
        {PIPER_LABEL_MG, QStringLiteral("Mg"), {_cation[1].x, _cation[1].y - gap}},
        {PIPER_LABEL_NAK, QStringLiteral("Na + K"), {_cation[2].x + 1.4 * gap, _cation[2].y + 0.45 * gap}},
        {PIPER_LABEL_HCO3, QStringLiteral("HCO3 + CO3"), {_anion[0].x - 2.2 * gap, _anion[0].y + 0.45 * gap}},
        {PIPER_LABEL_SO4, QStringLiteral("SO4"), {_anion[1].x, _anion[1].y - gap}},
        {PIPER_LABEL_CL, _config.include_fluoride ? QStringLiteral("Cl + F") : QStringLiteral("Cl"),
         {_anion[2].x + gap, _anion[2].y + 0.45 * gap}},
    };
    const AxisTitleTextOptions label_options{.kind = KIND_COMPONENT_LABEL};
    for (const Label& label : labels)
        texts.push_back(axis_title_text(label.key, label.text, label.position, _ds, _canvas, _style.text_color,
                                        _style.font_family, label_size, true, CENTER, label_options));
    const AxisTitleTextOptions heading_options{.kind = KIND_HEADING};
    const double heading_y = _plot.bottom + 1.8 * gap;
    texts.push_back(axis_title_text(PIPER_CATIONS_HEADING, QStringLiteral("CATIONS"),
                                    {(_cation[0].x + _cation[2].x) / 2.0, heading_y}, _ds, _canvas,
                                    _style.text_color, _style.font_family, heading_size(), true, CENTER,
                                    heading_options));
    texts.push_back(axis_title_text(PIPER_ANIONS_HEADING, QStringLiteral("ANIONS"),
                                    {(_anion[0].x + _anion[2].x) / 2.0, heading_y}, _ds, _canvas,
                                    _style.text_color, _style.font_family, heading_size(), true, CENTER,
                                    heading_options));

    // The share of the right corner's component.
    for (const int percent : {20, 40, 60, 80}) {
        const double fraction = percent / 100.0;
        for (const double offset : {0.0, 2.0}) {
            RenderText label;
            label.kind = KIND_TICK_LABEL;
            label.text = QString::number(percent);
            label.position = _transform({offset + fraction, -0.035});
            label.color = _style.text_color;
            label.font_family = _style.font_family;
            label.font_size = _ds.tick_label_font_size * _text_scale;
            label.anchor = CENTER;
            texts.push_back(std::move(label));
        }
    }

    std::vector<LabelBox> taken;
    for (const RenderText& text : texts)
        if (text.kind == KIND_TICK_LABEL || text.kind == KIND_HEADING) taken.push_back(label_box(text));
    place_labels(texts, label_items(texts, {{.kind = KIND_COMPONENT_LABEL, .offsets = &_ds.axis_title_offsets}}),
                 label_segments(_out, [](const QString& kind) {
                     return kind == KIND_CATION_OUTLINE || kind == KIND_ANION_OUTLINE ||
                            kind == KIND_DIAMOND_OUTLINE;
                 }),
                 {.frame = _canvas, .occupied = std::move(taken)});
}

void PiperRender::draw_samples(const GroupStyleSource& style_source)
{
    static const QSet<QString> no_selection;
    const QSet<QString>& selected = _options.selected_sample_ids ? *_options.selected_sample_ids : no_selection;
    if (_config.show_projection_lines) _out.polylines.reserve(_valid.size() * 2);
    const double projection_width = _style.projection_line_width * _ds.diagram_line_scale;
    SampleMarkerResolver markers(style_source);
    const bool own_markers = style_source.offers_style_override_for_sample();
    _out.points.refer_to_samples(_options.samples_owner);
    for (std::size_t i = 0; i < _valid.size(); ++i) {
        const Sample& sample = *_valid[i].sample;
        const piper_geometry::PiperCoordinates coordinates = piper_geometry::piper_coordinates(_analyses[i]);
        const Point cation_point = _transform(coordinates.cation);
        const Point anion_point = _transform(coordinates.anion);
        const Point diamond_point = _transform(coordinates.diamond);
        // A category's marker is resolved once; a sample with a marker of its own is resolved alone.
        PiperCategory& category = _categories[_valid[i].category];
        std::optional<ResolvedMarkerStyle> own;
        if (own_markers || sample.style_override) own = markers.resolve(sample, category.name);
        else if (!category.marker) category.marker = markers.resolve(sample, category.name);
        const ResolvedMarkerStyle& marker = own ? *own : *category.marker;
        if (_config.show_projection_lines) {
            for (const Point& from : {cation_point, anion_point}) {
                RenderPolyline line;
                line.kind = KIND_PROJECTION;
                line.points = {from, diamond_point};
                line.color = marker.marker_color;
                line.width = projection_width;
                line.line_style = DASHED;
                line.opacity = _style.projection_line_opacity;
                line.group_id = sample.sample_id;
                _out.polylines.push_back(std::move(line));
            }
        }
        const bool is_selected = !selected.isEmpty() && selected.contains(sample.sample_id);
        const std::pair<const QString*, Point> placed[] = {{&KIND_CATION_SAMPLE, cation_point},
                                                           {&KIND_ANION_SAMPLE, anion_point},
                                                           {&KIND_DIAMOND_SAMPLE, diamond_point}};
        // Three markers per sample add up to millions: each look is built and found once
        // per category, unless the sample has a marker of its own.
        for (std::size_t k = 0; k < std::size(placed); ++k) {
            std::uint32_t* known = own ? nullptr : &category.looks[k][is_selected ? 1 : 0];
            std::uint32_t look = known ? *known : PiperCategory::NO_LOOK;
            if (look == PiperCategory::NO_LOOK) {
                look = _out.points.look_of(RenderPoint{.kind = *placed[k].first,
                                                       .radius = _ds.marker_size,
                                                       .fill_color = marker.marker_color,
                                                       .edge_color = _style.sample_edge_color,
                                                       .edge_width = _ds.marker_edge_width,
                                                       .shape = marker.marker_shape,
                                                       .selected = is_selected,
                                                       .opacity = _ds.marker_opacity});
                if (known) *known = look;
            }
            _out.points.push_back(placed[k].second, look, sample, false);
        }
    }
    // With no sample at all the page's banner says so; the frame stands alone.
    if (_options.samples.empty()) return;
    // The frame stays, with a note in the middle that says what the samples lack, and
    // so, where others are drawn, does a note that counts the waters left out for an ion
    // they lack; the note is for the screen and never reaches an exported figure.
    const auto total = static_cast<qsizetype>(_options.samples.size());
    if (!_valid.empty() && _lacking == 0) return;
    const qsizetype lacking = _valid.empty() ? total : _lacking;
    RenderText note = empty_note_text(missing_ions_note(water_note_columns(_config), _options.samples, lacking),
                                      {(_plot.left + _plot.right) / 2.0, (_plot.top + _plot.bottom) / 2.0},
                                      0.6 * (_plot.right - _plot.left), _style.font_family,
                                      std::max(12.0, heading_size()));
    _out.texts.push_back(std::move(note));
    // Beside the triangles and the diamond where there is room, not over their lines.
    place_empty_notes(_out, std::array{_plot});
}

}  // namespace

RenderedPiperDiagram render_piper_diagram(const Diagram& diagram, const PiperRenderOptions& options)
{
    return PiperRender(diagram, options).run();
}

}  // namespace varonite
