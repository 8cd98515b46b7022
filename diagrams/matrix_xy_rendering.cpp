#include "diagrams/matrix_xy_rendering.h"

#include "core/errors.h"
#include "core/style_fields_table.h"
#include "core/value_conversions.h"
#include "geochem/frost.h"
#include "geochem/major_oxides.h"
#include "geochem/pearce_granite.h"
#include "geochem/whalen.h"
#include "platform/thread_parts.h"

#include <QSet>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>

namespace varonite {

// ---- Catalogues ------------------------------------------------------------------------

namespace {

using Points = std::vector<MatrixPoint>;
struct LabelItem {
    const char* text;
    double x;
    double y;
};

std::vector<MatrixReferenceLine> whalen_lines(Points solid, Points dashed = {})
{
    std::vector<MatrixReferenceLine> lines{MatrixReferenceLine{std::move(solid)}};
    if (!dashed.empty()) lines.push_back(MatrixReferenceLine{std::move(dashed), QStringLiteral("dashed")});
    return lines;
}

std::vector<MatrixReferenceLabel> whalen_labels(std::initializer_list<LabelItem> items)
{
    std::vector<MatrixReferenceLabel> labels;
    for (const LabelItem& item : items)
        labels.push_back(MatrixReferenceLabel{QString::fromUtf8(item.text), {item.x, item.y}});
    return labels;
}

// The MALI bands climb across the panel and are narrower than a level name is long:
// their names follow the curves, as printed.
std::vector<MatrixReferenceLabel> mali_labels()
{
    std::vector<MatrixReferenceLabel> labels = whalen_labels(
        {{"alkalic", 55.0, 7.7}, {"alkali-calcic", 60.0, 3.5}, {"calc-alkalic", 60.0, 1.0}, {"calcic", 65.0, -2.0}});
    for (MatrixReferenceLabel& label : labels) label.along_lines = true;
    return labels;
}

MatrixReferenceLine solid(Points points) { return MatrixReferenceLine{std::move(points)}; }
MatrixReferenceLine dashed(Points points) { return MatrixReferenceLine{std::move(points), QStringLiteral("dashed")}; }

MatrixPanel plain_panel(const char* id, const char* x, const char* y)
{
    return MatrixPanel{.id = QString::fromLatin1(id), .x_variable = QString::fromLatin1(x),
                       .y_variable = QString::fromLatin1(y)};
}

MatrixPanel ranged_panel(const char* id, const char* x, const char* y, AxisScale scale, MatrixPoint x_range,
                         MatrixPoint y_range, std::vector<MatrixReferenceLine> lines,
                         std::vector<MatrixReferenceLabel> labels)
{
    return MatrixPanel{.id = QString::fromLatin1(id),
                       .x_variable = QString::fromLatin1(x),
                       .y_variable = QString::fromLatin1(y),
                       .x_scale = scale,
                       .y_scale = scale,
                       .x_range = x_range,
                       .y_range = y_range,
                       .reference_lines = std::move(lines),
                       .reference_labels = std::move(labels)};
}

double frost2001_fe_total(double x) { return 0.486 + (0.0046 * x); }
double frost2001_fe_ferrous(double x) { return 0.446 + (0.0046 * x); }
double frost2008_fe(double x) { return 0.46 + (0.005 * x); }
double mali_1(double x) { return (-41.86 + (1.112 * x)) - ((0.00572 * x) * x); }
double mali_2(double x) { return (-44.72 + (1.094 * x)) - ((0.00527 * x) * x); }
double mali_3(double x) { return (-45.36 + (1.0043 * x)) - ((0.00427 * x) * x); }

}  // namespace

namespace detail {

std::vector<MatrixPoint> curve_points(double start, double stop, double (*function)(double), int count)
{
    if (count < 2) throw InvalidValueError(QStringLiteral("A curve needs at least two points"));
    std::vector<MatrixPoint> points;
    points.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double x = start + ((stop - start) * i) / (count - 1);
        points.emplace_back(x, function(x));
    }
    return points;
}

std::vector<MatrixReferenceLine> mali_lines(double start, double stop)
{
    return {solid(curve_points(start, stop, mali_1)), solid(curve_points(start, stop, mali_2)),
            solid(curve_points(start, stop, mali_3))};
}

const MatrixReferenceLine& frost2001_ferrous_fe_number_line()
{
    static const MatrixReferenceLine line = solid(curve_points(50.0, 77.0, frost2001_fe_ferrous));
    return line;
}

}  // namespace detail

const std::vector<MatrixPanel>& HARKER_PANELS()
{
    static const std::vector<MatrixPanel> panels = {
        plain_panel("harker_al2o3", "SiO2", "Al2O3"), plain_panel("harker_tio2", "SiO2", "TiO2"),
        plain_panel("harker_feot", "SiO2", "FeO(t)"), plain_panel("harker_mno", "SiO2", "MnO"),
        plain_panel("harker_mgo", "SiO2", "MgO"),     plain_panel("harker_cao", "SiO2", "CaO"),
        plain_panel("harker_na2o", "SiO2", "Na2O"),   plain_panel("harker_k2o", "SiO2", "K2O"),
        plain_panel("harker_p2o5", "SiO2", "P2O5"),
    };
    return panels;
}

const std::vector<MatrixPanel>& FENNER_PANELS()
{
    static const std::vector<MatrixPanel> panels = {
        plain_panel("fenner_sio2", "MgO", "SiO2"),   plain_panel("fenner_al2o3", "MgO", "Al2O3"),
        plain_panel("fenner_tio2", "MgO", "TiO2"),   plain_panel("fenner_feot", "MgO", "FeO(t)"),
        plain_panel("fenner_mno", "MgO", "MnO"),     plain_panel("fenner_cao", "MgO", "CaO"),
        plain_panel("fenner_na2o", "MgO", "Na2O"),   plain_panel("fenner_k2o", "MgO", "K2O"),
        plain_panel("fenner_p2o5", "MgO", "P2O5"),
    };
    return panels;
}

const std::vector<MatrixPanel>& WHALEN_1987_PANELS()
{
    constexpr AxisScale LOG = AxisScale::LOG10;
    const char* ga_al = "10000 Ga/Al";
    const char* sum = "Zr + Nb + Ce + Y";
    // The Ga/Al panels share one boundary shape: a vertical at 2.6 that turns left at y.
    auto ga_al_line = [](double bottom, double top) { return whalen_lines({{2.6, bottom}, {2.6, top}, {1.0, top}}); };
    static const std::vector<MatrixPanel> panels = {
        ranged_panel("whalen_sum_feot_mgo", sum, "FeO(t)/MgO", LOG, {50.0, 5000.0}, {1.0, 500.0},
                     whalen_lines({{350.0, 1.0}, {350.0, 16.0}, {50.0, 16.0}}, {{50.0, 4.0}, {350.0, 4.0}}),
                     whalen_labels({{"A", 777.0, 13.5}, {"FG", 180.0, 8.0}, {"OTG", 130.0, 2.0}})),
        ranged_panel("whalen_sum_alkali_cao", sum, "(Na2O + K2O)/CaO", LOG, {50.0, 5000.0}, {1.0, 300.0},
                     whalen_lines({{350.0, 1.0}, {350.0, 28.0}, {50.0, 28.0}}, {{50.0, 7.0}, {350.0, 7.0}}),
                     whalen_labels({{"A", 777.0, 11.6266666667}, {"FG", 130.0, 15.0}, {"OTG", 130.0, 3.0}})),
        ranged_panel("whalen_ga_al_alkalis", ga_al, "Na2O + K2O", LOG, {1.0, 20.0}, {1.0, 20.0}, ga_al_line(1.0, 8.5),
                     whalen_labels({{"A", 3.75, 8.72}, {"I & S", 1.6, 3.0}})),
        ranged_panel("whalen_ga_al_alkali_cao", ga_al, "(Na2O + K2O)/CaO", LOG, {1.0, 20.0}, {1.0, 200.0},
                     ga_al_line(1.0, 10.0), whalen_labels({{"A", 3.75, 11.6266666667}, {"I & S", 1.6, 4.0}})),
        ranged_panel("whalen_ga_al_k2o_mgo", ga_al, "K2O/MgO", LOG, {1.0, 20.0}, {1.0, 500.0}, ga_al_line(1.0, 16.0),
                     whalen_labels({{"A", 3.75, 23.25}, {"I & S", 1.6, 4.0}})),
        ranged_panel("whalen_ga_al_feot_mgo", ga_al, "FeO(t)/MgO", LOG, {1.0, 20.0}, {1.0, 500.0},
                     ga_al_line(1.0, 10.0), whalen_labels({{"A", 3.75, 13.5}, {"I & S", 1.6, 3.0}})),
        ranged_panel("whalen_ga_al_zr", ga_al, "Zr", LOG, {1.0, 20.0}, {10.0, 5000.0}, ga_al_line(10.0, 250.0),
                     whalen_labels({{"A", 3.75, 528.0}, {"I & S", 1.6, 50.0}})),
        ranged_panel("whalen_ga_al_nb", ga_al, "Nb", LOG, {1.0, 20.0}, {1.0, 300.0}, ga_al_line(1.0, 20.0),
                     whalen_labels({{"A", 3.75, 37.0}, {"I & S", 1.6, 4.0}})),
        ranged_panel("whalen_ga_al_ce", ga_al, "Ce", LOG, {1.0, 20.0}, {1.0, 1000.0}, ga_al_line(1.0, 100.0),
                     whalen_labels({{"A", 3.75, 137.0}, {"I & S", 1.6, 10.0}})),
        ranged_panel("whalen_ga_al_y", ga_al, "Y", LOG, {1.0, 20.0}, {1.0, 300.0}, ga_al_line(1.0, 80.0),
                     whalen_labels({{"A", 3.75, 75.0}, {"I & S", 1.6, 10.0}})),
        ranged_panel("whalen_ga_al_zn", ga_al, "Zn", LOG, {1.0, 20.0}, {1.0, 1000.0}, ga_al_line(1.0, 100.0),
                     whalen_labels({{"A", 3.75, 120.0}, {"I & S", 1.6, 10.0}})),
        ranged_panel("whalen_ga_al_agpaitic", ga_al, "Agpaitic index", LOG, {1.0, 20.0}, {0.5, 2.0},
                     ga_al_line(0.5, 0.85), whalen_labels({{"A", 3.75, 0.945876873679}, {"I & S", 1.7, 0.65}})),
    };
    return panels;
}

const std::vector<MatrixPanel>& PEARCE_1984_GRANITE_PANELS()
{
    constexpr AxisScale LOG = AxisScale::LOG10;
    static const std::vector<MatrixPanel> panels = {
        ranged_panel("pearce1984_rb_y_nb", "Y + Nb", "Rb", LOG, {1.0, 2000.0}, {1.0, 2000.0},
                     {solid({{2.0, 80.0}, {55.0, 300.0}}), solid({{55.0, 300.0}, {400.0, 2000.0}}),
                      solid({{55.0, 300.0}, {51.5, 8.0}}), solid({{51.5, 8.0}, {50.0, 1.0}}),
                      solid({{51.5, 8.0}, {2000.0, 400.0}})},
                     whalen_labels({{"ORG", 500.0, 2.0}, {"VAG", 5.0, 2.0}, {"WPG", 500.0, 500.0},
                                    {"syn-COLG", 5.0, 500.0}})),
        ranged_panel("pearce1984_nb_y", "Y", "Nb", LOG, {1.0, 2000.0}, {1.0, 2000.0},
                     {solid({{1.0, 200.0}, {50.0, 10.0}}), solid({{40.0, 1.0}, {50.0, 10.0}}),
                      solid({{50.0, 10.0}, {1000.0, 100.0}}), dashed({{25.0, 25.0}, {1000.0, 400.0}})},
                     whalen_labels({{"ORG", 800.0, 3.0}, {"VAG +\nsyn-COLG", 5.0, 25.0}, {"WPG", 20.0, 200.0}})),
        ranged_panel("pearce1984_rb_yb_ta", "Yb + Ta", "Rb", LOG, {0.5, 200.0}, {1.0, 2000.0},
                     {solid({{0.5, 140.0}, {6.0, 200.0}}), solid({{6.0, 200.0}, {50.0, 2000.0}}),
                      solid({{6.0, 200.0}, {6.0, 8.0}}), solid({{6.0, 8.0}, {6.0, 1.0}}),
                      solid({{6.0, 8.0}, {200.0, 400.0}})},
                     whalen_labels({{"syn-COLG", 1.8, 800.0}, {"WPG", 50.0, 800.0}, {"VAG", 1.8, 5.0},
                                    {"ORG", 50.0, 5.0}})),
        ranged_panel("pearce1984_ta_yb", "Yb", "Ta", LOG, {0.1, 100.0}, {0.05, 100.0},
                     {solid({{0.55, 20.0}, {3.0, 2.0}}), solid({{0.1, 0.35}, {3.0, 2.0}}),
                      solid({{3.0, 2.0}, {5.0, 1.0}}), solid({{5.0, 0.05}, {5.0, 1.0}}),
                      solid({{5.0, 1.0}, {100.0, 7.0}}), dashed({{3.0, 2.0}, {100.0, 20.0}})},
                     whalen_labels({{"syn-COLG", 0.4, 4.0}, {"WPG", 5.0, 15.0}, {"VAG", 0.5, 0.3},
                                    {"ORG", 20.0, 0.3}})),
    };
    return panels;
}

const std::vector<MatrixPanel>& FROST_2001_PANELS()
{
    constexpr AxisScale LIN = AxisScale::LINEAR;
    static const std::vector<MatrixPanel> panels = {
        ranged_panel("frost2001_fe_number", "SiO2", "Fe-number", LIN, {50.0, 80.0}, {0.0, 1.0},
                     {solid(detail::curve_points(50.0, 77.0, frost2001_fe_total))},
                     whalen_labels({{"ferroan", 60.0, 0.9}, {"magnesian", 60.0, 0.6}})),
        ranged_panel("frost2001_mali", "SiO2", "MALI", LIN, {50.0, 80.0}, {-8.0, 12.0}, detail::mali_lines(50.0, 77.0),
                     mali_labels()),
        ranged_panel("frost2001_shand", "ASI", "A/NK", LIN, {0.5, 1.9}, {0.6, 3.5},
                     {solid({{0.5, 1.0}, {1.9, 1.0}}), solid({{1.0, 0.6}, {1.0, 3.5}})},
                     // "peralkaline" in the wide part of its strip, right of ASI = 1.
                     whalen_labels({{"metaluminous", 0.72, 3.3}, {"peraluminous", 1.6, 3.3},
                                    {"peralkaline", 1.45, 0.8}})),
    };
    return panels;
}

const std::vector<MatrixPanel>& FROST_FROST_2008_PANELS()
{
    constexpr AxisScale LIN = AxisScale::LINEAR;
    static const std::vector<MatrixPanel> panels = [] {
        auto fssi_labels = whalen_labels({{"silica-undersaturated", -0.5, 0.28},
                                          {"silica-saturated", 0.5, 0.28},
                                          {"metaluminous\n(rarely peraluminous)", -0.5, 0.24},
                                          {"metaluminous &\nperaluminous", 0.5, 0.24}});
        fssi_labels.push_back(MatrixReferenceLabel{QStringLiteral("peralkaline"), {0.9, -0.05}, -90.0});
        fssi_labels.push_back(MatrixReferenceLabel{QStringLiteral("meta/peraluminous"), {0.9, 0.15}, -90.0});
        return std::vector<MatrixPanel>{
            ranged_panel("frost2008_fe_number", "SiO2", "Fe-number", LIN, {48.0, 80.0}, {0.0, 1.0},
                         {solid(detail::curve_points(48.0, 75.0, frost2008_fe))},
                         whalen_labels({{"ferroan", 60.0, 0.9}, {"magnesian", 60.0, 0.6}})),
            ranged_panel("frost2008_mali", "SiO2", "MALI", LIN, {50.0, 80.0}, {-8.0, 12.0},
                         detail::mali_lines(48.0, 75.0),
                         mali_labels()),
            ranged_panel("frost2008_asi", "SiO2", "ASI", LIN, {50.0, 80.0}, {0.7, 1.3},
                         {solid({{50.0, 1.0}, {80.0, 1.0}})},
                         whalen_labels({{"metaluminous", 54.0, 0.75}, {"peraluminous", 54.0, 1.04}})),
            ranged_panel("frost2008_fssi_ai", "FSSI", "AI", LIN, {-1.0, 1.0}, {-0.1, 0.3},
                         {solid({{-1.0, 0.0}, {1.0, 0.0}}), solid({{0.0, -0.1}, {0.0, 0.3}})}, std::move(fssi_labels)),
        };
    }();
    return panels;
}

const std::vector<MatrixPanel>& matrix_panels(const QString& diagram_type)
{
    if (diagram_type == FENNER_MATRIX_TYPE) return FENNER_PANELS();
    if (diagram_type == WHALEN_1987_MATRIX_TYPE) return WHALEN_1987_PANELS();
    if (diagram_type == FROST_2001_MATRIX_TYPE) return FROST_2001_PANELS();
    if (diagram_type == FROST_FROST_2008_MATRIX_TYPE) return FROST_FROST_2008_PANELS();
    if (diagram_type == PEARCE_1984_GRANITE_MATRIX_TYPE) return PEARCE_1984_GRANITE_PANELS();
    return HARKER_PANELS();
}

const MatrixPanel* find_matrix_panel(const QString& diagram_type, const QString& panel_id)
{
    for (const MatrixPanel& panel : matrix_panels(diagram_type))
        if (panel.id == panel_id) return &panel;
    return nullptr;
}

const std::vector<MatrixReferenceLine>& matrix_panel_reference_lines(const QString& diagram_type,
                                                                     const MatrixPanel& panel,
                                                                     const QString& iron_mode)
{
    if (diagram_type == FROST_2001_MATRIX_TYPE && panel.id == u"frost2001_fe_number" &&
        iron_mode == FROST_IRON_FERROUS) {
        static const std::vector<MatrixReferenceLine> ferrous{detail::frost2001_ferrous_fe_number_line()};
        return ferrous;
    }
    return panel.reference_lines;
}

// ---- Configuration ---------------------------------------------------------------------

MatrixXYConfig default_matrix_xy_config(const QString& diagram_type)
{
    MatrixXYConfig config;
    if (diagram_type == WHALEN_1987_MATRIX_TYPE) {
        const auto& panels = WHALEN_1987_PANELS();
        for (int i = 0; i < MAX_MATRIX_PANELS && i < static_cast<int>(panels.size()); ++i)
            config.selected_panel_ids.append(panels[static_cast<std::size_t>(i)].id);
    }
    return config;
}

std::vector<const MatrixPanel*> selected_matrix_panels(const QString& diagram_type, const MatrixXYConfig* config)
{
    const auto& catalogue = matrix_panels(diagram_type);
    std::vector<const MatrixPanel*> kept;
    if (config) {
        for (const QString& id : config->selected_panel_ids) {
            if (static_cast<int>(kept.size()) >= MAX_MATRIX_PANELS) break;
            const auto it = std::find_if(catalogue.begin(), catalogue.end(),
                                         [&](const MatrixPanel& panel) { return panel.id == id; });
            if (it == catalogue.end()) continue;
            if (std::find(kept.begin(), kept.end(), &*it) != kept.end()) continue;
            kept.push_back(&*it);
        }
    }
    if (kept.empty())
        for (std::size_t i = 0; i < catalogue.size() && static_cast<int>(i) < MAX_MATRIX_PANELS; ++i)
            kept.push_back(&catalogue[i]);
    return kept;
}

MatrixPanelConfig default_matrix_panel_config(const MatrixPanel& panel, const MatrixXYConfig* config)
{
    const MatrixXYConfig defaults;
    const MatrixXYConfig& base = config ? *config : defaults;
    MatrixPanelConfig result{.panel_id = panel.id};
    if (panel.x_range) {
        result.x_auto_range = false;
        result.x_min = panel.x_range->first;
        result.x_max = panel.x_range->second;
    } else {
        result.x_auto_range = base.auto_x_range;
        result.x_min = base.x_min;
        result.x_max = base.x_max;
    }
    if (panel.y_range) {
        result.y_auto_range = false;
        result.y_min = panel.y_range->first;
        result.y_max = panel.y_range->second;
    } else {
        result.y_auto_range = true;
        result.y_min = 0.0;
        result.y_max = 1.0;
    }
    result.x_grid_count = base.x_grid_count;
    result.y_grid_count = base.y_grid_count;
    return result;
}

MatrixPanelConfig sanitize_matrix_panel_config(const MatrixPanelConfig& config, const std::optional<QString>& panel_id)
{
    MatrixPanelConfig result = config;
    std::tie(result.x_min, result.x_max) = matrix_xy::validated_range(config.x_min, config.x_max);
    std::tie(result.y_min, result.y_max) = matrix_xy::validated_range(config.y_min, config.y_max);
    result.x_grid_count = matrix_xy::validated_grid_count(config.x_grid_count);
    result.y_grid_count = matrix_xy::validated_grid_count(config.y_grid_count);
    if (panel_id && !panel_id->isEmpty()) result.panel_id = *panel_id;
    return result;
}

MatrixPanelConfigMap complete_matrix_panel_configs(const QString& diagram_type, const MatrixXYConfig* config)
{
    const MatrixXYConfig defaults;
    const MatrixXYConfig& base = config ? *config : defaults;
    MatrixPanelConfigMap result;
    for (const MatrixPanel& panel : matrix_panels(diagram_type)) {
        const auto stored = base.panel_configs.find(panel.id);
        const MatrixPanelConfig entry =
            stored != base.panel_configs.end() ? stored->second : default_matrix_panel_config(panel, &base);
        result.insert_or_assign(panel.id, sanitize_matrix_panel_config(entry, panel.id));
    }
    return result;
}

std::pair<int, int> matrix_grid_shape(int panel_count, const QString& diagram_type)
{
    const int count = std::max(1, std::min(MAX_MATRIX_PANELS, panel_count));
    if (diagram_type == FROST_2001_MATRIX_TYPE && count == 3) return {1, 3};
    if (diagram_type == FROST_FROST_2008_MATRIX_TYPE && count == 4) return {2, 2};
    if (count == 1) return {1, 1};
    if (count == 2) return {1, 2};
    if (count <= 4) return {2, 2};
    if (count <= 6) return {2, 3};
    return {3, 3};
}

// ---- Ranges and ticks ------------------------------------------------------------------

namespace matrix_xy {

int validated_grid_count(double count)
{
    if (!std::isfinite(count)) throw InvalidValueError(QStringLiteral("Grid count must be a finite number"));
    const double truncated = std::trunc(count);
    return static_cast<int>(std::clamp(truncated, 1.0, 20.0));
}

std::vector<double> linear_ticks(double minimum, double maximum, double count)
{
    const int n = validated_grid_count(count);
    const double step = (maximum - minimum) / n;
    std::vector<double> ticks;
    ticks.reserve(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) ticks.push_back(minimum + i * step);
    return ticks;
}

std::pair<double, double> automatic_range(std::span<const double> values)
{
    bool any = false;
    double low = 0.0;
    double high = 0.0;
    for (double value : values) {
        if (!std::isfinite(value)) continue;
        if (!any) {
            low = high = value;
            any = true;
        } else {
            low = std::min(low, value);
            high = std::max(high, value);
        }
    }
    if (!any) return {0.0, 1.0};
    // A constant column stands in the middle of its axis. Half a unit each side, unless
    // the value is smaller than that: a constant positive quantity (MnO at 0.15) gets no
    // negative axis, nor a constant negative one a positive axis.
    const double margin = low == high ? (low == 0.0 ? 0.5 : std::max(std::abs(low) * 0.05, std::min(0.5, std::abs(low))))
                                      : (high - low) * 0.05;
    const double lower = low - margin;
    const double upper = high + margin;
    // A span near the largest double overflows with its margin; keep the values' own
    // range rather than hand infinities to the tick rules.
    if (!std::isfinite(lower) || !std::isfinite(upper)) return low < high ? std::pair{low, high} : std::pair{0.0, 1.0};
    return {lower, upper};
}

std::pair<double, double> validated_range(double minimum, double maximum)
{
    // Stored projects may carry infinities; they would reach every tick loop, so an
    // unbounded range counts as unusable like a reversed one.
    if (std::isfinite(minimum) && std::isfinite(maximum) && minimum < maximum) return {minimum, maximum};
    return {0.0, 1.0};
}

std::pair<double, double> automatic_axis_range(std::span<const double> values, AxisScale scale)
{
    if (scale != AxisScale::LOG10) return automatic_range(values);
    std::vector<double> decades;
    decades.reserve(values.size());
    for (double value : values)
        if (std::isfinite(value) && value > 0.0) decades.push_back(std::log10(value));
    if (decades.empty()) return {1.0, 10.0};
    const auto [low, high] = automatic_range(decades);
    const double lower = std::pow(10.0, low);
    const double upper = std::pow(10.0, high);
    if (!(lower > 0.0) || !std::isfinite(upper)) return {1.0, 10.0};
    return {lower, upper};
}

std::pair<double, double> validated_axis_range(double minimum, double maximum, AxisScale scale)
{
    if (scale == AxisScale::LOG10 && (!(minimum > 0.0) || !(maximum > 0.0))) return {1.0, 10.0};
    return validated_range(minimum, maximum);
}

std::vector<double> axis_ticks(AxisScale scale, double minimum, double maximum, double grid_count)
{
    if (scale != AxisScale::LOG10) return linear_ticks(minimum, maximum, grid_count);
    if (!(minimum > 0.0) || !std::isfinite(minimum) || !std::isfinite(maximum)) return {};
    // Both exponents are bounded by the range of a double (about ±324), so the count
    // check below happens before any long loop.
    const double first = std::floor(std::log10(minimum));
    const double last = std::ceil(std::log10(maximum));
    if (last - first + 1.0 > MAX_AXIS_TICKS) return {};
    std::vector<double> ticks;
    for (double e = first; e <= last; e += 1.0) {
        const double candidate = std::pow(10.0, e);
        if (minimum <= candidate && candidate <= maximum) ticks.push_back(candidate);
    }
    if (ticks.empty()) return {minimum, maximum};
    return ticks;
}

}  // namespace matrix_xy

// ---- Data -----------------------------------------------------------------------------

bool MatrixXYDataCache::fits(const QString& type, std::span<const SamplePtr> render_samples, const QString& mode,
                             bool p2o5_as_zero) const
{
    return diagram_type == type && iron_mode == mode && missing_p2o5_as_zero == p2o5_as_zero &&
           std::equal(samples.begin(), samples.end(), render_samples.begin(), render_samples.end());
}

std::optional<double> matrix_variable_value(const QString& diagram_type, const Sample& sample,
                                            const QString& variable, const MatrixXYConfig& config)
{
    if (diagram_type == WHALEN_1987_MATRIX_TYPE) return whalen_variable_value(sample, variable);
    if (diagram_type == PEARCE_1984_GRANITE_MATRIX_TYPE) return pearce_granite_variable_value(sample, variable);
    if (diagram_type == FROST_2001_MATRIX_TYPE)
        return frost_variable_value(sample, variable, {config.iron_mode, config.missing_p2o5_as_zero});
    if (diagram_type == FROST_FROST_2008_MATRIX_TYPE)
        return frost_variable_value(sample, variable, {FROST_IRON_TOTAL, config.missing_p2o5_as_zero});
    return major_oxide_value(sample, variable);
}

MatrixXYDataCache build_matrix_xy_data_cache(const QString& diagram_type, std::span<const SamplePtr> samples,
                                             const MatrixXYConfig* config)
{
    const MatrixXYConfig fallback = config ? MatrixXYConfig{} : default_matrix_xy_config(diagram_type);
    const MatrixXYConfig& used = config ? *config : fallback;
    const auto& panels = matrix_panels(diagram_type);

    MatrixXYDataCache cache;
    cache.diagram_type = diagram_type;
    cache.samples.assign(samples.begin(), samples.end());
    cache.iron_mode = used.iron_mode;
    cache.missing_p2o5_as_zero = used.missing_p2o5_as_zero;
    cache.panels = &panels;

    auto usable = [](const std::optional<double>& v) { return v && std::isfinite(*v); };
    constexpr double unusable = std::numeric_limits<double>::quiet_NaN();
    // Harker and Fenner plot stored oxides; those columns are read in one sweep.
    const bool oxide_variables = diagram_type != WHALEN_1987_MATRIX_TYPE &&
                                 diagram_type != PEARCE_1984_GRANITE_MATRIX_TYPE &&
                                 diagram_type != FROST_2001_MATRIX_TYPE && diagram_type != FROST_FROST_2008_MATRIX_TYPE;
    const QString& legacy_variable = panels.front().x_variable;

    // Panels share variables (every Harker panel plots against SiO2): each variable is
    // computed once per sample, NaN standing for a missing or unusable value.
    QHash<QString, std::vector<double>> columns;
    std::vector<double> legacy_values;
    if (oxide_variables) {
        // Stored oxides are read in one sweep over the samples, all columns at once.
        std::vector<QString> variables;
        for (const MatrixPanel& panel : panels)
            for (const QString* variable : {&panel.x_variable, &panel.y_variable})
                if (std::find(variables.begin(), variables.end(), *variable) == variables.end())
                    variables.push_back(*variable);
        std::vector<std::vector<double>> read = major_oxide_columns(samples, variables);
        for (std::size_t i = 0; i < variables.size(); ++i) {
            if (variables[i] == legacy_variable) legacy_values = read[i];
            for (double& value : read[i])
                if (!std::isfinite(value)) value = unusable;
            // Moved in: a million values are not copied.
            columns.emplace(variables[i], std::move(read[i]));
        }
    } else {
        legacy_values = major_oxide_values(samples, legacy_variable);
    }
    cache.legacy_x_values.reserve(samples.size());
    for (double value : legacy_values)
        if (std::isfinite(value)) cache.legacy_x_values.push_back(value);

    const auto column = [&](const QString& variable) -> const std::vector<double>& {
        auto found = columns.constFind(variable);
        if (found != columns.cend()) return *found;
        std::vector<double> values;
        if (oxide_variables || diagram_type == WHALEN_1987_MATRIX_TYPE) {
            values = oxide_variables ? major_oxide_values(samples, variable) : whalen_variable_values(samples, variable);
            for (double& value : values)
                if (!std::isfinite(value)) value = unusable;
        } else if (diagram_type == PEARCE_1984_GRANITE_MATRIX_TYPE) {
            values = pearce_granite_variable_values(samples, variable);
        } else if (diagram_type == FROST_2001_MATRIX_TYPE || diagram_type == FROST_FROST_2008_MATRIX_TYPE) {
            // The 2008 page always plots total iron.
            const QString& iron = diagram_type == FROST_2001_MATRIX_TYPE ? used.iron_mode : FROST_IRON_TOTAL;
            values = frost_variable_values(samples, variable, {iron, used.missing_p2o5_as_zero});
        } else {
            values.reserve(samples.size());
            for (const SamplePtr& sample : samples) {
                const auto v = matrix_variable_value(diagram_type, *sample, variable, used);
                values.push_back(usable(v) ? *v : unusable);
            }
        }
        return *columns.emplace(variable, std::move(values));
    };

    // Every panel's columns first: a column made later could move those already made.
    for (const MatrixPanel& panel : panels) {
        column(panel.x_variable);
        column(panel.y_variable);
    }
    // The panels are then filled side by side. The omission lists name samples by
    // position in one list that they share.
    std::shared_ptr<const std::vector<SamplePtr>> shared_samples;
    std::once_flag sharing;
    std::vector<MatrixPanelData> filled(panels.size());
    run_in_stretches(panels.size(), panels.size(), [&](std::size_t, std::size_t first, std::size_t last) {
        for (std::size_t p = first; p < last; ++p) {
            const MatrixPanel& panel = panels[p];
            MatrixPanelData& data = filled[p];
            data.values.reserve(samples.size());
            const std::vector<double>& xs = *columns.constFind(panel.x_variable);
            const std::vector<double>& ys = *columns.constFind(panel.y_variable);
            std::shared_ptr<PanelOmissionWarnings::Panel> omissions;
            for (std::size_t i = 0; i < samples.size(); ++i) {
                const double x = xs[i];
                const double y = ys[i];
                const bool x_ok = !std::isnan(x);
                const bool y_ok = !std::isnan(y);
                if (x_ok && y_ok) {
                    data.values.push_back({samples[i].get(), x, y, static_cast<std::int64_t>(i)});
                    continue;
                }
                if (!x_ok) ++data.missing_x;
                if (!y_ok) ++data.missing_y;
                ++data.omitted;
                if (!omissions) {
                    std::call_once(sharing, [&] {
                        shared_samples = std::make_shared<const std::vector<SamplePtr>>(cache.samples);
                    });
                    omissions = std::make_shared<PanelOmissionWarnings::Panel>(PanelOmissionWarnings::Panel{
                        .samples = shared_samples, .id = panel.id, .x_variable = panel.x_variable,
                        .y_variable = panel.y_variable});
                }
                omissions->add(i, !x_ok, !y_ok);
            }
            if (omissions) {
                omissions->entries.shrink_to_fit();
                data.warnings.append(std::move(omissions));
            }
        }
    });
    for (std::size_t p = 0; p < panels.size(); ++p) cache.panel_data.insert_or_assign(panels[p].id, std::move(filled[p]));
    return cache;
}

// ---- Records and stored configuration --------------------------------------------------

namespace {

Record panel_config_to_record(const MatrixPanelConfig& c)
{
    Record r = Record::object();
    r["panel_id"] = c.panel_id.toStdString();
    r["x_auto_range"] = c.x_auto_range;
    r["x_min"] = c.x_min;
    r["x_max"] = c.x_max;
    r["y_auto_range"] = c.y_auto_range;
    r["y_min"] = c.y_min;
    r["y_max"] = c.y_max;
    r["x_grid_count"] = static_cast<long long>(c.x_grid_count);
    r["y_grid_count"] = static_cast<long long>(c.y_grid_count);
    return r;
}

// A stored NaN or infinity (a literal or a text such as "nan") would reach the range
// code and make a page that cannot be saved again; such a value keeps the default.
bool holds_non_finite_number(const Record& value)
{
    if (value.is_number_float()) return !std::isfinite(value.get<double>());
    if (!value.is_string()) return false;
    try {
        return !std::isfinite(to_number(value));
    } catch (const VaroniteError&) {
        return false;
    }
}

void read_number(const Record& entry, const char* key, double& field)
{
    const Record* v = record_find(entry, key);
    if (!v || holds_non_finite_number(*v)) return;
    field = to_number(*v);
}

void read_count(const Record& entry, const char* key, int& field)
{
    const Record* v = record_find(entry, key);
    if (!v || holds_non_finite_number(*v)) return;
    field = static_cast<int>(std::clamp<long long>(to_integer(*v), INT_MIN, INT_MAX));
}

void read_flag(const Record& entry, const char* key, bool& field)
{
    if (const Record* v = record_find(entry, key)) field = truth_value(*v);
}

MatrixPanelConfig panel_config_from_record(const QString& key, const Record& entry)
{
    MatrixPanelConfig c{.panel_id = key};
    if (const Record* v = record_find(entry, "panel_id")) c.panel_id = to_text(*v);
    read_flag(entry, "x_auto_range", c.x_auto_range);
    read_number(entry, "x_min", c.x_min);
    read_number(entry, "x_max", c.x_max);
    read_flag(entry, "y_auto_range", c.y_auto_range);
    read_number(entry, "y_min", c.y_min);
    read_number(entry, "y_max", c.y_max);
    read_count(entry, "x_grid_count", c.x_grid_count);
    read_count(entry, "y_grid_count", c.y_grid_count);
    return sanitize_matrix_panel_config(c, key);
}

MatrixPanelConfigMap panel_configs_from_record(const Record& value)
{
    MatrixPanelConfigMap configs;
    if (!value.is_object()) return configs;
    for (const auto& [raw_key, entry] : value.items()) {
        if (!entry.is_object()) continue;
        const QString key = QString::fromStdString(raw_key);
        try {
            configs.insert_or_assign(key, panel_config_from_record(key, entry));
        } catch (const InvalidValueError&) {
            continue;
        } catch (const WrongTypeError&) {
            continue;
        }
    }
    return configs;
}

QStringList selected_ids_from_record(const Record& value)
{
    QStringList ids;
    if (!value.is_array()) return ids;
    for (const Record& item : value) {
        const QString id = to_text(item);
        if (!ids.contains(id)) ids.append(id);
        if (ids.size() >= MAX_MATRIX_PANELS) break;
    }
    return ids;
}

const StyleFieldTable<MatrixXYStyle>& matrix_xy_style_table()
{
    static const auto* table = [] {
        auto* t = new StyleFieldTable<MatrixXYStyle>(QStringLiteral("MatrixXYStyle"));
        t->text("axis_color", &MatrixXYStyle::axis_color);
        t->text("grid_color", &MatrixXYStyle::grid_color);
        t->text("text_color", &MatrixXYStyle::text_color);
        t->text("font_family", &MatrixXYStyle::font_family);
        t->text("sample_color", &MatrixXYStyle::sample_color);
        t->text("sample_edge_color", &MatrixXYStyle::sample_edge_color);
        t->text("sample_shape", &MatrixXYStyle::sample_shape);
        t->number("reference_line_width", &MatrixXYStyle::reference_line_width);
        t->number("reference_label_font_size", &MatrixXYStyle::reference_label_font_size);
        return t;
    }();
    return *table;
}

const StyleFieldTable<MatrixXYConfig>& matrix_xy_config_table()
{
    static const auto* table = [] {
        auto* t = new StyleFieldTable<MatrixXYConfig>(QStringLiteral("MatrixXYConfig"));
        t->boolean("auto_x_range", &MatrixXYConfig::auto_x_range);
        t->number("x_min", &MatrixXYConfig::x_min);
        t->number("x_max", &MatrixXYConfig::x_max);
        t->integer("x_grid_count", &MatrixXYConfig::x_grid_count);
        t->integer("y_grid_count", &MatrixXYConfig::y_grid_count);
        t->value(
            "panel_configs", StyleFieldKind::Value,
            [](const MatrixXYConfig& c) {
                Record r = Record::object();
                for (const auto& [id, panel] : c.panel_configs) r[id.toStdString()] = panel_config_to_record(panel);
                return r;
            },
            [](MatrixXYConfig& c, const Record& v) { c.panel_configs = panel_configs_from_record(v); });
        t->value(
            "selected_panel_ids", StyleFieldKind::Value,
            [](const MatrixXYConfig& c) {
                Record r = Record::array();
                for (const QString& id : c.selected_panel_ids) r.push_back(id.toStdString());
                return r;
            },
            [](MatrixXYConfig& c, const Record& v) { c.selected_panel_ids = selected_ids_from_record(v); });
        t->text("iron_mode", &MatrixXYConfig::iron_mode);
        t->boolean("missing_p2o5_as_zero", &MatrixXYConfig::missing_p2o5_as_zero);
        return t;
    }();
    return *table;
}

// Built at start-up, so that readers which look a family up by its class name find it
// before any page exists.
[[maybe_unused]] const bool kTablesRegistered = (matrix_xy_style_table(), matrix_xy_config_table(), true);

}  // namespace

const StyleFamily& style_family(const MatrixXYStyle*) { return matrix_xy_style_table(); }
const StyleFamily& style_family(const MatrixXYConfig*) { return matrix_xy_config_table(); }

MatrixXYConfig matrix_xy_config_from_state(const Record& state)
{
    const Record* entry = state.is_object() ? record_find(state, "matrix_xy_config") : nullptr;
    if (!entry) return MatrixXYConfig{};
    if (!entry->is_object()) return MatrixXYConfig{};

    MatrixPanelConfigMap panels;
    if (const Record* v = record_find(*entry, "panel_configs")) panels = panel_configs_from_record(*v);

    MatrixXYConfig config;
    try {
        if (const Record* v = record_find(*entry, "selected_panel_ids"))
            config.selected_panel_ids = selected_ids_from_record(*v);
        if (const Record* v = record_find(*entry, "iron_mode")) {
            const QString mode = to_text(*v);
            config.iron_mode = mode == FROST_IRON_FERROUS ? FROST_IRON_FERROUS : FROST_IRON_TOTAL;
        }
        read_flag(*entry, "auto_x_range", config.auto_x_range);
        read_number(*entry, "x_min", config.x_min);
        read_number(*entry, "x_max", config.x_max);
        read_count(*entry, "x_grid_count", config.x_grid_count);
        read_count(*entry, "y_grid_count", config.y_grid_count);
        read_flag(*entry, "missing_p2o5_as_zero", config.missing_p2o5_as_zero);
    } catch (const InvalidValueError&) {
        config = MatrixXYConfig{};
    } catch (const WrongTypeError&) {
        config = MatrixXYConfig{};
    }
    config.panel_configs = std::move(panels);
    return config;
}

}  // namespace varonite
