#pragma once
// The demo's source of numbers, shared by the job list and the measurement rows.

#include <cmath>
#include <cstdint>

namespace demo {

// splitmix64: small, fast and fully specified, so the same seed gives the same numbers
// with every compiler and standard library (the standard distributions do not promise that).
class Random {
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double uniform() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }  // [0, 1)
    int range(int lo, int hi) {
        return lo + int(next() % std::uint64_t(hi - lo + 1));
    }  // inclusive
    double normal() {
        // Box-Muller; 1 - u keeps the logarithm finite.
        const double u1 = 1.0 - uniform();
        const double u2 = uniform();
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
    }

private:
    std::uint64_t m_state;
};

}  // namespace demo
