#pragma once
// The tholeiitic / calc-alkaline dividing line of Irvine and Baragar (1971) on the
// AFM triangle, as (A, F, M) percentages, and its literature reference.

#include <QString>

#include <array>

namespace varonite {

struct AfmPoint {
    double a = 0.0;
    double f = 0.0;
    double m = 0.0;
    bool operator==(const AfmPoint&) const = default;
};

// 18 points, M rising from 5 to 56 in steps of 3; every triple sums to 100.
extern const std::array<AfmPoint, 18> AFM_IRVINE_BARAGAR_1971_LINE;

inline const QString AFM_CITATION =
    QStringLiteral("Irvine, T.N. & Baragar, W.R.A. (1971), Canadian Journal of Earth Sciences 8, 523-548.");

}  // namespace varonite
