#pragma once
// Rounding of computed chart values: to the nearest whole number, a value exactly halfway
// going to the even neighbour (42.5 gives 42, 43.5 gives 44), whatever the floating-point
// rounding mode of the moment.

#include <cmath>

inline double roundHalfEven(double value) {
    const double whole = std::trunc(value);
    if (std::fabs(value - whole) == 0.5) {
        return 2.0 * std::round(value / 2.0);
    }
    return std::round(value);
}
