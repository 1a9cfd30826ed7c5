#include "figures/dot_area.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// 10^e, remembered: a run's dot areas take the same few hundred densities again and again,
// and the same e gives the same value, so the result does not change.
double tenToThe(double e) {
    struct Slot {
        double e = std::numeric_limits<double>::quiet_NaN();  // never equal: empty
        double value = 0;
    };
    thread_local std::array<Slot, 4096> slots;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &e, sizeof bits);
    Slot& slot = slots[(bits ^ (bits >> 23) ^ (bits >> 41)) & 4095u];
    if (slot.e != e) {
        slot = {e, std::pow(10.0, e)};
    }
    return slot.value;
}

}  // namespace

double DotArea(double tone, double solid, double paper) {
    if (tone == paper || solid == paper) {
        return 0;
    }
    if (tone == solid) {
        return 100;
    }
    const double f = 1 - tenToThe(-(solid - paper));
    if (f == 0) {
        return 100;
    }
    return 100 * (1 - tenToThe(-(tone - paper))) / f;
}
