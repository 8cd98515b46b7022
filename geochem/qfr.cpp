/*
 * Reads a sandstone sample's quartz, feldspar, rock fragments and matrix, and names the rock by
 * the Folk or the Pettijohn scheme. Components are checked first, and naming works on their
 * percentages. Folk names come from numeric limits in this code, Pettijohn names from the polygon
 * regions of the geometry code, with the matrix choosing the set of regions in automatic mode. The
 * warnings follow the same split, so a change to the matrix limits affects mode, name and warning
 * together.
 */
#include "geochem/qfr.h"

#include "geochem/qfr_geometry.h"

#include <cmath>
#include <limits>

namespace varonite {

namespace {

constexpr double ARENITE_MATRIX_LIMIT = 15.0;  // below: arenite
constexpr double WACKE_MATRIX_LIMIT = 75.0;    // up to and including: wacke; above: mudstone

// Expects percentages that sum to 100. The tests run from high to low Q, each relying on those
// above it having failed.
QString folk_name(double q, double f, double r)
{
    if (q >= 95.0) return QStringLiteral("Quartzarenite");
    // Equal F and R count as Subarkose.
    if (q >= 75.0) return f >= r ? QStringLiteral("Subarkose") : QStringLiteral("Sublitharenite");
    // Without rock fragments the ratio is taken as infinite, which leads to Arkose. Q 40, F 45, R
    // 15 gives 3 and is still Arkose, as each limit belongs to the name above it.
    const double ratio = r == 0.0 ? std::numeric_limits<double>::infinity() : f / r;
    if (ratio >= 3.0) return QStringLiteral("Arkose");
    if (ratio >= 1.0) return QStringLiteral("Lithic arkose");
    if (ratio >= 0.3333333333333333) return QStringLiteral("Feldspathic litharenite");
    return QStringLiteral("Litharenite");
}

}  // namespace

std::array<double, 3> QfrComponents::normalized_percent() const
{
    const double total = (q + f) + r;
    return {q * 100.0 / total, f * 100.0 / total, r * 100.0 / total};
}

std::optional<QfrComponents> qfr_components(const Sample& sample, const QfrConfig& config)
{
    const auto q = sample.value(config.quartz_column);
    const auto f = sample.value(config.feldspar_column);
    const auto r = sample.value(config.rock_fragments_column);
    if (!q || !f || !r) return std::nullopt;
    for (const double v : {*q, *f, *r})
        if (!std::isfinite(v) || v < 0.0) return std::nullopt;
    // Three zeros pass the loop above but would make normalized_percent divide by zero.
    if (!((*q + *f) + *r > 0.0)) return std::nullopt;
    std::optional<double> matrix = sample.value(config.matrix_column);
    // Dropping the value makes a matrix of 120 or NaN count as missing, which matters only in
    // automatic Pettijohn mode.
    if (matrix && (!std::isfinite(*matrix) || *matrix < 0.0 || *matrix > 100.0)) matrix.reset();
    return QfrComponents{*q, *f, *r, matrix};
}

std::optional<QString> effective_pettijohn_mode(const QfrComponents& components, const QfrConfig& config)
{
    // A fixed mode wins before the matrix is looked at: under "arenite" a sample with 90 percent
    // matrix still gets an arenite name.
    if (config.pettijohn_mode != PETTIJOHN_AUTO) return config.pettijohn_mode;
    if (!components.matrix) return std::nullopt;
    if (*components.matrix < ARENITE_MATRIX_LIMIT) return PETTIJOHN_ARENITE;
    if (*components.matrix <= WACKE_MATRIX_LIMIT) return PETTIJOHN_WACKE;
    return std::nullopt;
}

std::optional<QString> qfr_classification(const QfrComponents& components, const QfrConfig& config)
{
    const auto [q, f, r] = components.normalized_percent();
    if (config.scheme == FOLK_1970) return folk_name(q, f, r);
    const auto mode = effective_pettijohn_mode(components, config);
    // An unknown fixed mode must stop here, because pettijohn_region_name would treat it as
    // arenite.
    if (mode && (*mode == PETTIJOHN_ARENITE || *mode == PETTIJOHN_WACKE))
        return pettijohn_region_name({q, f, r}, *mode);
    // In automatic mode a matrix of 15 or 75 was named as wacke above, while 80 has no mode and
    // ends here.
    if (components.matrix && *components.matrix > WACKE_MATRIX_LIMIT) return QStringLiteral("Mudstone");
    return std::nullopt;
}

std::optional<QString> qfr_warning(const Sample& sample, const QfrConfig& config)
{
    return qfr_warning(sample, qfr_components(sample, config), config);
}

std::optional<QString> qfr_warning(const Sample& sample, const std::optional<QfrComponents>& components,
                                   const QfrConfig& config)
{
    // The message is built only for a sample that has one: a render asks for every sample.
    const auto message = [&sample](const QString& tail) { return QStringLiteral("Sample ") + sample.name + tail; };
    // Has to come first, since the tests below dereference components.
    if (!components) return message(QStringLiteral(" omitted from QFR: missing or invalid Q/Fsp/R."));
    // Only this combination depends on the matrix, so a missing one is no reason for a warning
    // under Folk or a fixed mode.
    if (config.scheme != FOLK_1970 && config.pettijohn_mode == PETTIJOHN_AUTO) {
        if (!components->matrix)
            return message(QStringLiteral(" omitted from automatic Pettijohn mode: missing Matrix (%)."));
        if (*components->matrix > WACKE_MATRIX_LIMIT)
            return message(QStringLiteral(" omitted from QFR: mudstone (>75% Matrix)."));
    }
    return std::nullopt;
}

}  // namespace varonite
