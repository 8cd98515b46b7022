#pragma once
// The REE and spider writers: an SVG document (whole canvas or the current view) and
// a one-page PDF, each rendered afresh from the diagram and written atomically, so a
// render or write failure leaves an earlier file intact.

#include "diagrams/multielement_rendering.h"

#include <QString>

#include <array>
#include <memory>
#include <optional>

namespace varonite {

struct MultielementExportOptions {
    const Diagram* diagram = nullptr;  // none: a new document "<type lower-cased>-export"
    std::optional<MultielementStyle> style{};
    std::span<const SamplePtr> samples{};
    const GroupStyleMap* group_styles = nullptr;
    const GroupStyleSource* group_style_source = nullptr;
    // Exports draw every sample unselected unless a selection is given here.
    const QSet<QString>* selected_sample_ids = nullptr;
    // The spider's selection; none draws the default one. Ignored by the REE writers.
    std::shared_ptr<const SpiderConfig> config{};
    // SVG only: the region shown (x, y, width, height), the document's pixel size, and
    // the view scale the texts follow.
    std::optional<std::array<double, 4>> view_box{};
    std::optional<double> svg_width{};
    std::optional<double> svg_height{};
    double view_scale = 1.0;
    bool scale_text_for_view = false;
};

using MultielementRenderer = RenderedMultielementDiagram (*)(const Diagram&, const MultielementRenderOptions&);

void export_multielement_svg(const QString& path, const QString& diagram_type, MultielementRenderer renderer,
                             const MultielementExportOptions& options = {});
// Always the whole diagram at view scale 1, texts not following any view.
void export_multielement_pdf(const QString& path, const QString& diagram_type, MultielementRenderer renderer,
                             const MultielementExportOptions& options = {});

void export_ree_svg(const QString& path, const MultielementExportOptions& options = {});
void export_ree_pdf(const QString& path, const MultielementExportOptions& options = {});
void export_spider_svg(const QString& path, const MultielementExportOptions& options = {});
void export_spider_pdf(const QString& path, const MultielementExportOptions& options = {});

}  // namespace varonite
