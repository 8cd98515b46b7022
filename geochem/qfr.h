#pragma once
// The QFR sandstone diagram's configuration and, for one sample, its quartz,
// feldspar and rock-fragment components (from configurable columns) with the
// optional matrix percentage, its Pettijohn mode, its Folk or Pettijohn rock name
// and the warning of a sample that the diagram leaves out.

#include "core/sample.h"

#include <QString>

#include <array>
#include <optional>

namespace varonite {

// Any text is accepted in every field: unknown schemes count as Pettijohn and
// unknown modes are passed through, so a hand-edited project never fails a render.
struct QfrConfig {
    QString scheme = QStringLiteral("folk_1970");
    QString pettijohn_mode = QStringLiteral("auto");
    QString quartz_column = QStringLiteral("Q");
    QString feldspar_column = QStringLiteral("Fsp");
    QString rock_fragments_column = QStringLiteral("R");
    QString matrix_column = QStringLiteral("Matrix");
    bool operator==(const QfrConfig&) const = default;
};

struct QfrComponents {
    double q = 0.0;
    double f = 0.0;
    double r = 0.0;
    std::optional<double> matrix;  // percent of the whole rock, within 0..100
    // q, f and r as percentages of q + f + r; needs a positive total, which every
    // record of qfr_components has.
    std::array<double, 3> normalized_percent() const;
    bool operator==(const QfrComponents&) const = default;
};

// No value when Q, F or R is missing, negative or all three are zero. A matrix
// outside 0..100 is dropped, never the sample.
std::optional<QfrComponents> qfr_components(const Sample& sample, const QfrConfig& config);
// A fixed mode (any text but "auto") is returned as it stands; under "auto" the
// matrix decides: below 15 arenite, 15..75 wacke, otherwise (or none) no value.
std::optional<QString> effective_pettijohn_mode(const QfrComponents& components, const QfrConfig& config);
std::optional<QString> qfr_classification(const QfrComponents& components, const QfrConfig& config);
std::optional<QString> qfr_warning(const Sample& sample, const QfrConfig& config);
// The same warning from components already read (the renderer reads each sample once).
std::optional<QString> qfr_warning(const Sample& sample, const std::optional<QfrComponents>& components,
                                   const QfrConfig& config);

}  // namespace varonite
