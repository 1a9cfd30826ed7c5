#include "figures/dot_area.h"

#include <cmath>

double DotArea(double tone, double solid, double paper) {
    if (tone == paper || solid == paper) {
        return 0;
    }
    if (tone == solid) {
        return 100;
    }
    const double f = 1 - std::pow(10.0, -(solid - paper));
    if (f == 0) {
        return 100;
    }
    return 100 * (1 - std::pow(10.0, -(tone - paper))) / f;
}
