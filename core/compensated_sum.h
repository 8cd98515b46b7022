#pragma once
// Neumaier's compensated summation: the sums that results are compared on to the
// last digit go through here, in the order the values are given.

#include <cmath>
#include <span>

namespace varonite {

class CompensatedSum {
public:
    void add(double v)
    {
        const double t = _sum + v;
        if (std::fabs(_sum) >= std::fabs(v))
            _correction += (_sum - t) + v;
        else
            _correction += (v - t) + _sum;
        _sum = t;
    }
    double value() const
    {
        // Adding a non-finite correction would turn an overflowed sum into NaN.
        if (_correction != 0.0 && std::isfinite(_correction)) return _sum + _correction;
        return _sum;
    }

private:
    double _sum = 0.0;
    double _correction = 0.0;
};

inline double compensated_sum(std::span<const double> values)
{
    CompensatedSum sum;
    for (double v : values) sum.add(v);
    return sum.value();
}

}  // namespace varonite
