#pragma once
// The QFR writers: a standalone SVG document (whole canvas or current view) and a
// one-page PDF, each rendered afresh without any selection.

#include "diagrams/qfr_rendering.h"

#include <QString>

#include <array>
#include <memory>
#include <optional>

namespace varonite {

// The caller's diagram unchanged, or a new "qfr-export" QFR diagram with every
// default (its axis-title size stays the shared default).
std::shared_ptr<const Diagram> qfr_export_diagram(const Diagram* diagram);

struct QfrExportOptions {
    const Diagram* diagram = nullptr;
    const QfrStyle* style = nullptr;
    const QfrConfig* config = nullptr;
    std::span<const SamplePtr> samples{};
    const GroupStyleMap* group_styles = nullptr;
    const GroupStyleSource* group_style_source = nullptr;  // wins over group_styles
    // SVG only.
    std::optional<std::array<double, 4>> view_box{};
    std::optional<double> svg_width{};
    std::optional<double> svg_height{};
    double view_scale = 1.0;
    bool scale_text_for_view = false;
};

void export_qfr_svg(const QString& path, const QfrExportOptions& options = {});
void export_qfr_pdf(const QString& path, const QfrExportOptions& options = {});

}  // namespace varonite
