#pragma once
// The Stiff diagram as a display list: its style (the AFM ternary style plus the
// Stiff settings), its render record, and render_stiff_diagram, a pure function that
// draws one polygon panel per analysed sample (at most 12) on one shared meq/L scale.

#include "core/symbols.h"
#include "diagrams/afm_rendering.h"
#include "diagrams/sample_warnings.h"
#include "diagrams/stiff_labels.h"
#include "geochem/water_chemistry.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace varonite {

struct Diagram;

inline const QString STIFF_DIAGRAM_TYPE = QStringLiteral("STIFF_HYDROCHEMISTRY");
inline const QString STIFF_CITATION =
    QStringLiteral("Stiff, H.A. Jr. (1951), The Interpretation of Chemical Water Analysis by Means of Patterns. "
                   "Journal of Petroleum Technology 3(10). DOI: 10.2118/951376-G");

struct StiffStyle : AfmStyle {
    QString grid_color = QStringLiteral("#d7dce2");
    double polygon_fill_opacity = 0.55;
    double polygon_border_width = 1.5;
    QString polygon_border_color = QStringLiteral("#0f172a");
    double ion_label_font_size = 10.0;
    double panel_title_font_size = 11.0;
    double value_font_size = 8.0;
    bool show_values = false;
    bool show_charge_balance = true;
    bool show_grid = true;

    bool operator==(const StiffStyle& other) const;
};
const StyleFamily& style_family(const StiffStyle*);

struct RenderedStiffDiagram : RenderedDiagram {
    SampleWarnings warnings{};
    std::vector<std::pair<QString, Rect>> panel_bounds{};  // sample id and slot of each drawn panel
    double scale_max = 1.0;
    // Samples with a usable analysis that have no panel (beyond the panel limit, or
    // left out of the chosen ones).
    std::size_t undrawn_valid_samples = 0;
};

struct StiffRenderOptions {
    const StiffStyle* style = nullptr;    // none: the defaults with the diagram's style
    const StiffConfig* config = nullptr;  // none: every default
    std::span<const SamplePtr> samples{};
    // Legend category styles: a plain map or a source that can also classify samples
    // (the source wins). None or an empty map: styles inferred from the samples.
    const GroupStyleMap* group_styles = nullptr;
    const GroupStyleSource* group_style_source = nullptr;
    const QSet<QString>* selected_sample_ids = nullptr;
    // The samples shown before some were hidden: while the configuration preserves the
    // layout, they fix the panel slots and the automatic scale. None: not preserving.
    std::optional<std::span<const SamplePtr>> layout_samples{};
    double view_scale = 1.0;
    bool scale_text_for_view = false;
};

RenderedStiffDiagram render_stiff_diagram(const Diagram& diagram, const StiffRenderOptions& options = {});

}  // namespace varonite
