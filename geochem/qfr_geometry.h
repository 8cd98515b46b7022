#pragma once
// The two sandstone classifications of the QFR diagram as fixed data: the Folk
// (1970) and Pettijohn (1975) field boundaries and labels on the triangle of
// quartz (Q), feldspar (F) and rock fragments (R), and the Pettijohn fields as
// closed regions, with the test that names the region holding a point.

#include <QString>

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace varonite {

using QfrPoint = std::array<double, 3>;  // (Q, F, R) in percent

struct QfrBoundary {
    QfrPoint start;
    QfrPoint end;
    bool operator==(const QfrBoundary&) const = default;
};

struct QfrLabel {
    QString id;    // key of the label's dragged offset
    QString text;  // may hold line feeds
    QfrPoint position;
    bool operator==(const QfrLabel&) const = default;
};

struct QfrRegion {
    QString id;
    QString label;  // the rock name returned for a point inside
    std::vector<QfrPoint> vertices;
    bool operator==(const QfrRegion&) const = default;
};

inline const QString QFR_DIAGRAM_TYPE = QStringLiteral("QFR_SANDSTONE_CLASSIFICATION");
inline const QString FOLK_1970 = QStringLiteral("folk_1970");
inline const QString PETTIJOHN_1975 = QStringLiteral("pettijohn_1975");
inline const QString PETTIJOHN_AUTO = QStringLiteral("auto");
inline const QString PETTIJOHN_ARENITE = QStringLiteral("arenite");
inline const QString PETTIJOHN_WACKE = QStringLiteral("wacke");

const std::vector<QfrBoundary>& folk_boundaries();
const std::vector<QfrLabel>& folk_labels();
const std::vector<QfrBoundary>& pettijohn_arenite_boundaries();
const std::vector<QfrLabel>& pettijohn_arenite_labels();
const std::vector<QfrBoundary>& pettijohn_wacke_boundaries();
const std::vector<QfrLabel>& pettijohn_wacke_labels();
// In table order; the order decides which region a shared edge belongs to.
const std::vector<QfrRegion>& pettijohn_arenite_regions();
const std::vector<QfrRegion>& pettijohn_wacke_regions();

struct QfrCartesian {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const QfrCartesian&) const = default;
};

// Unit equilateral triangle: F (0, 0), R (1, 0), Q (0.5, sqrt(3)/2). Not normalised.
QfrCartesian qfl_to_cartesian(const QfrPoint& point);
// Inside by the even-odd rule, with the boundary itself counted as inside.
bool qfr_region_contains(const QfrRegion& region, const QfrPoint& point);
// "wacke" tests the wacke regions, any other mode the arenite regions.
std::optional<QString> pettijohn_region_name(const QfrPoint& point, const QString& mode);

struct QfrTemplate {
    const std::vector<QfrBoundary>& boundaries;
    const std::vector<QfrLabel>& labels;
};
// Folk ignores the mode; any other scheme is Pettijohn, wacke tables only for "wacke".
QfrTemplate qfr_template(const QString& scheme, const QString& pettijohn_mode);

namespace qfr_detail {
// Exposed for tests: on the segment within an absolute tolerance, ends included.
bool point_on_segment(QfrCartesian p, QfrCartesian s, QfrCartesian e, double tolerance = 1e-9);
}  // namespace qfr_detail

}  // namespace varonite
