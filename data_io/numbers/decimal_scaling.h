#pragma once
// A figure times a factor, as a value given in another unit is converted. Where the
// factor is a power of ten (ppb to ppm, g/L to mg/L), the figure's shortest decimal is
// shifted instead of the binary number being divided, so that 1.566 ppb is 0.001566 ppm
// to the last digit as written, not the double one unit of the last place beside it
// that 1.566 / 1000 gives. A factor of another kind (a molar mass) times a figure is
// their exact product as written, rounded once.

namespace varonite::detail {

// `value` × `multiply` ÷ `divide`.
double scaled_value(double value, double multiply, double divide);

}  // namespace varonite::detail
