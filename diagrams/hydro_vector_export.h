#pragma once
// The Piper and Stiff writers: a standalone SVG document (of the whole canvas or of
// the current view) and a one-page PDF, each rendered afresh without any selection and
// written atomically, so a failure leaves an earlier file intact.

#include "diagrams/piper_rendering.h"
#include "diagrams/stiff_rendering.h"

#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <span>

namespace varonite {

// The caller's diagram, or a new diagram of the given type with id `fallback_id`.
std::shared_ptr<const Diagram> hydro_export_diagram(const Diagram* diagram, const QString& fallback_id,
                                                    const QString& diagram_type);

struct HydroSvgView {
    // The region shown (x, y, width, height in scene units), the document's size in
    // pixels, and the view scale the texts follow when asked to.
    std::optional<std::array<double, 4>> view_box{};
    std::optional<double> svg_width{};
    std::optional<double> svg_height{};
    double view_scale = 1.0;
    bool scale_text_for_view = false;
};

struct PiperExportOptions {
    const Diagram* diagram = nullptr;  // none: a new "piper-export" diagram
    const PiperStyle* style = nullptr;
    const PiperConfig* config = nullptr;
    std::span<const SamplePtr> samples{};
    const GroupStyleMap* group_styles = nullptr;
    const GroupStyleSource* group_style_source = nullptr;  // wins over group_styles
    HydroSvgView view{};  // SVG only
};

struct StiffExportOptions {
    const Diagram* diagram = nullptr;  // none: a new "stiff-export" diagram
    const StiffStyle* style = nullptr;
    const StiffConfig* config = nullptr;
    std::span<const SamplePtr> samples{};
    std::optional<std::span<const SamplePtr>> layout_samples{};
    const GroupStyleMap* group_styles = nullptr;
    const GroupStyleSource* group_style_source = nullptr;  // wins over group_styles
    HydroSvgView view{};  // SVG only
};

// The figure a Stiff file draws. When it shows fewer waters than were given it says so,
// in the words the window's warnings use ("Stiff displays 9 of 12 valid samples; ..."),
// on a line of its own at the left under everything the figure draws: the canvas grows
// by that line where the panels reach its foot, and so does a view's box (`view`, its
// document height with it) that shows the foot of the figure; a view of a part of the
// figure gives the note its lowest free line.
RenderedStiffDiagram stiff_export_figure(const RenderedStiffDiagram& rendered, HydroSvgView* view = nullptr);

// Errors of the renderer and of the file system reach the caller; nothing is written
// when rendering fails. The PDF writers ignore the view: whole canvas at scale 1.
void export_piper_svg(const QString& path, const PiperExportOptions& options = {});
void export_piper_pdf(const QString& path, const PiperExportOptions& options = {});
void export_stiff_svg(const QString& path, const StiffExportOptions& options = {});
void export_stiff_pdf(const QString& path, const StiffExportOptions& options = {});

}  // namespace varonite
