/*
 * Places a sample above or below a boundary line by comparing its total alkalis with the line's
 * value at its SiO2. The classifier fills its result step by step and returns at the first value
 * it lacks, so the fields already set show how far it came. The boundary is interpolated between
 * the stored points, which must run in rising SiO2 for the range check to hold.
 */
#include "geochem/alkalinity.h"

#include "core/sample.h"
#include "core/tas_geometry.h"
#include "geochem/derived.h"

namespace varonite {

QString to_text(AlkalinityClass value)
{
    switch (value) {
    case AlkalinityClass::SUBALKALINE: return QStringLiteral("subalkaline");
    case AlkalinityClass::ALKALINE: return QStringLiteral("alkaline");
    case AlkalinityClass::UNCLASSIFIED: return QStringLiteral("unclassified");
    }
    return {};
}

std::optional<double> irvine_baragar_boundary_total_alkalis(double sio2)
{
    const auto& line = IRVINE_BARAGAR_1971_LINE;
    if (line.empty()) return std::nullopt;
    // A NaN passes this test, as both comparisons are false, but then lies in no segment and ends
    // at the last return.
    if (sio2 < line.front().x || sio2 > line.back().x) return std::nullopt;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const double x1 = line[i].x, y1 = line[i].y, x2 = line[i + 1].x, y2 = line[i + 1].y;
        if (x1 <= sio2 && sio2 <= x2) {
            // Two points at one SiO2 would otherwise divide by zero. Between points (40, 2) and
            // (50, 4), taken as an example, SiO2 45 gives the fraction 0.5 and the boundary 3.
            if (x2 == x1) return y1;
            const double fraction = (sio2 - x1) / (x2 - x1);
            return y1 + (y2 - y1) * fraction;
        }
    }
    if (sio2 == line.back().x) return line.back().y;
    return std::nullopt;
}

AlkalinityClassification classify_alkalinity_irvine_baragar(const Sample& sample)
{
    AlkalinityClassification result;
    result.classification = AlkalinityClass::UNCLASSIFIED;
    const auto sio2 = sample.value(QStringLiteral("SiO2"));
    if (!sio2) {
        result.reason = QStringLiteral("missing_sio2");
        return result;
    }
    result.sio2 = sio2;
    auto alkalis = sample.value(TOTAL_ALKALIS);
    if (!alkalis) alkalis = total_alkalis(sample);
    if (!alkalis) {
        result.reason = QStringLiteral("missing_alkalis");
        return result;
    }
    result.total_alkalis = alkalis;
    const auto boundary = irvine_baragar_boundary_total_alkalis(*sio2);
    if (!boundary) {
        result.reason = QStringLiteral("outside_line_range");
        return result;
    }
    result.boundary_total_alkalis = boundary;
    result.classification = *alkalis <= *boundary ? AlkalinityClass::SUBALKALINE : AlkalinityClass::ALKALINE;
    return result;
}

}  // namespace varonite
