#pragma once
// The Piper diagram as a display list: its style (the AFM ternary style plus the
// Piper settings), its render record, and render_piper_diagram, a pure function from
// (diagram, style, configuration, samples, group styles, selection, view scale) to an
// immutable RenderedPiperDiagram. Every analysed sample gets three markers: in the
// cation triangle, the anion triangle and the diamond.

#include "core/symbols.h"
#include "diagrams/afm_rendering.h"
#include "diagrams/sample_warnings.h"
#include "geochem/piper_analysis.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace varonite {

struct Diagram;

inline const QString PIPER_DIAGRAM_TYPE = QStringLiteral("PIPER_HYDROCHEMISTRY");
inline const QString PIPER_CITATION =
    QStringLiteral("Piper, A.M. (1944), A graphic procedure in the geochemical interpretation of water-analyses. "
                   "DOI: 10.1029/TR025i006p00914");

// The component labels and headings are dragged as axis titles under these keys.
inline const QString PIPER_LABEL_CA = QStringLiteral("piper_ca");
inline const QString PIPER_LABEL_MG = QStringLiteral("piper_mg");
inline const QString PIPER_LABEL_NAK = QStringLiteral("piper_nak");
inline const QString PIPER_LABEL_HCO3 = QStringLiteral("piper_hco3");
inline const QString PIPER_LABEL_SO4 = QStringLiteral("piper_so4");
inline const QString PIPER_LABEL_CL = QStringLiteral("piper_cl");
inline const QString PIPER_CATIONS_HEADING = QStringLiteral("piper_cations_heading");
inline const QString PIPER_ANIONS_HEADING = QStringLiteral("piper_anions_heading");

struct PiperStyle : AfmStyle {
    QString grid_color = QStringLiteral("#d7dce2");
    double projection_line_width = 1.0;
    double projection_line_opacity = 0.45;
    QString dominance_line_color = QStringLiteral("#64748b");
    double dominance_line_width = 1.5;
    double component_label_font_size = 11.0;
    double heading_font_size = 12.0;

    bool operator==(const PiperStyle& other) const;
};
const StyleFamily& style_family(const PiperStyle*);

struct RenderedPiperDiagram : RenderedDiagram {
    // Omitted samples (written when read) and charge-balance warnings, in sample order.
    SampleWarnings warnings{};
    std::array<Point, 3> triangle_vertices{};  // the cation triangle, for the ternary view tools
    std::array<Point, 3> cation_triangle{};    // Ca, Mg, Na + K
    std::array<Point, 3> anion_triangle{};     // HCO3 + CO3, SO4, Cl
    std::array<Point, 4> diamond_vertices{};   // bottom, right, top, left

    // The drawn samples' analyses in drawing order: sample i owns the markers
    // points[3i .. 3i + 2] and, with projection lines, polylines[2i] and [2i + 1].
    // Their tooltips are written from these only when asked for (a hover, an SVG
    // export), so a render of many samples builds no tooltip text.
    std::vector<PiperAnalysis> sample_analyses{};
    bool include_fluoride = false;            // the tooltip names "Cl+F"
    bool charge_balance_in_tooltip = true;    // the tooltip's last line

    // The tooltip of the i-th drawn sample; empty past the end.
    QString sample_tooltip(std::size_t sample_index) const;
    // The tooltip of points[index]: its sample's for a sample marker, else the point's own.
    QString point_tooltip(std::size_t index) const;
    // Writes every sample marker's and projection line's tooltip into the record.
    void write_tooltips();
};

struct PiperRenderOptions {
    const PiperStyle* style = nullptr;    // none: the defaults with the diagram's style
    const PiperConfig* config = nullptr;  // none: every default
    std::span<const SamplePtr> samples{};
    // What holds `samples`, when the caller shares it: the record's sample markers then
    // refer to their samples rather than copying each one's id and name.
    std::shared_ptr<const void> samples_owner{};
    // Legend category styles: a plain map or a source that can also classify samples
    // (the source wins). None or an empty map: styles inferred from the samples.
    const GroupStyleMap* group_styles = nullptr;
    const GroupStyleSource* group_style_source = nullptr;
    const QSet<QString>* selected_sample_ids = nullptr;
    double view_scale = 1.0;
    bool scale_text_for_view = false;
};

RenderedPiperDiagram render_piper_diagram(const Diagram& diagram, const PiperRenderOptions& options = {});

namespace detail {

// Maps the geometry frame (x right, y up, 3 by 3·H) onto the canvas, centred between
// the margins and keeping its proportions.
struct PiperCanvasTransform {
    double left = 0.0;
    double scale = 1.0;
    double bottom = 0.0;
    Point operator()(const Point& p) const { return {left + p.x * scale, bottom - p.y * scale}; }
};
std::pair<PiperCanvasTransform, Rect> piper_canonical_transform(double width, double height);

QString piper_sample_tooltip(const PiperAnalysis& analysis, const PiperConfig& config);
QString piper_sample_tooltip(const PiperAnalysis& analysis, bool include_fluoride, bool show_charge_balance);
// "Sample <name> Piper CBE +12.50% exceeds ±10.00%."
QString piper_charge_balance_warning(const QString& name, double error, double limit);

}  // namespace detail
}  // namespace varonite
