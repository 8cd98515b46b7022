#pragma once
// Which samples get Stiff panels and in which order, where the panels lie on the
// canvas, how a polygon is filled and how numbers are written on the diagram.

#include "core/sample.h"
#include "core/symbols.h"
#include "diagrams/render_primitives.h"
#include "diagrams/sample_warnings.h"
#include "geochem/water_chemistry.h"

#include <QString>
#include <QStringList>

#include <span>
#include <utility>
#include <vector>

namespace varonite {

struct StiffPair {
    SamplePtr sample;
    StiffAnalysis analysis;
};

struct StiffSelection {
    std::vector<StiffPair> pairs;
    // Omission warnings in sample order (written when read), then the panel-limit warning.
    SampleWarnings warnings;
    // The samples that gave an analysis, drawn or not (each id once).
    std::size_t valid_samples = 0;
};

struct PanelGap {
    double minimum_gap_x = 64.0;
    double minimum_gap_y = 58.0;
    // The least margins between the panels and the canvas edges.
    double minimum_outer_x = 24.0;
    double minimum_outer_y = 30.0;
    // The least size of a panel.
    double minimum_panel_width = 40.0;
    double minimum_panel_height = 55.0;
};

namespace detail {

// The analysed samples that get panels: in the order of `selected_sample_ids` when it
// holds any (a repeated id gives its pair twice), else in sample order; a later sample
// with the same id replaces an earlier one; at most max(1, min(12, max_panels)).
StiffSelection stiff_selected_analyses(std::span<const SamplePtr> samples, const StiffConfig& config);

// One rectangle per panel, row by row from the top left; at most four columns. Panels
// keep a least size and may then run past the canvas.
std::vector<Rect> stiff_panel_rectangles(double width, double height, int count, int requested_columns,
                                         PanelGap gaps = {});

// The fill colour and opacity of a sample's polygon: the configured override, else the
// colour the sample's marker resolves to; an unusable colour becomes the default
// marker colour. The opacity is the override or `polygon_fill_opacity`, clamped to [0, 1].
std::pair<QString, double> stiff_sample_fill(const Sample& sample, const StiffConfig& config,
                                             double polygon_fill_opacity, const GroupStyleSource& group_styles);
std::pair<QString, double> stiff_sample_fill(const Sample& sample, const StiffConfig& config,
                                             double polygon_fill_opacity, const GroupStyleMap& group_styles);

// No decimals from 100, one from 10, else two with trailing zeros dropped.
QString stiff_format_value(double value);

// The extent of the rectangles; none without rectangles.
std::optional<Rect> panel_extent(const std::vector<Rect>& panels);

}  // namespace detail
}  // namespace varonite
