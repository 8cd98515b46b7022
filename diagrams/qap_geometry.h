#pragma once
// The QAPF double triangle for plutonic rocks as fixed data, in a frame of its own:
// A (0, 0), P (100, 0), Q (50, H) and F (50, -H) with H the altitude of a triangle
// of side 100; y grows towards Q. The renderer maps this frame onto the canvas.

#include <QString>

#include <vector>

namespace varonite {

// Kept at ten decimals rather than computed, so stored label positions and the
// table heights (rounded to eight decimals) stay consistent with each other.
inline constexpr double QAP_FRAME_HEIGHT = 86.6025403784;

struct QapPoint {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const QapPoint&) const = default;
};

struct QapBoundary {
    QapPoint start;
    QapPoint end;
    bool dashed = false;
    bool operator==(const QapBoundary&) const = default;
};

struct QapFieldLabel {
    QString id;  // key of the label's dragged offset; stored in project files
    QString text;
    QapPoint position;
    double rotation = 0.0;  // degrees, clockwise on the page
    bool operator==(const QapFieldLabel&) const = default;
};

inline const QString QAP_DIAGRAM_TYPE = QStringLiteral("QAP_STRECKEISEN_1967");
extern const QString QAP_CITATION;

// A to Q, Q to P, P to F, F to A.
const std::vector<QapBoundary>& qap_outer_boundaries();
// The 17 field boundaries; only the ratio 35 % line between Q 20 % and 60 % is dashed.
const std::vector<QapBoundary>& qap_boundaries();
// The 33 field labels; the six "qap-key-" rows name the numbered fields 1 to 6.
const std::vector<QapFieldLabel>& qap_field_labels();

}  // namespace varonite
